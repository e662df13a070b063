// The data-switch API: every call turns its arguments into one command record
// for the task of the instance it names and returns the acknowledged result;
// a few calls work on caller memory or process-wide values only.
#include <endian.h>
#include <netinet/in.h>

#include <cstring>

#include "ds_internal.h"

namespace {

// Group creation returns this value on failure, and the bind removal commands carry it as the
// partner id to name no partner. Zero can't play that part, because dsApiInstOfId accepts id 0 as
// belonging to instance 0.
constexpr uint32_t kDsNoId = 0xFFFFFFFFu;
// The high 16 bits of a switch id are the instance index, so the largest id is 0x3FFFFF: 0x3FFFFF
// >> 16 is 63, the last of the 64 instances. A change of DS_MAX_INSTANCES needs a matching change
// here.
constexpr uint32_t kDsMaxSwitchId = 0x3FFFFF;

// Instance index of a DsId; -1 outside 1..64.
int32_t dsApiInstOf(int32_t DsId) {
  // DsIds count from 1 and indices from 0: DsId 1 gives index 0, 64 gives 63, and 0 or 65 gives
  // -1.
  return DsId >= 1 && DsId <= static_cast<int32_t>(DS_MAX_INSTANCES) ? DsId - 1 : -1;
}

// Instance index of a switch id (its high 16 bits); -1 for ids naming none.
int32_t dsApiInstOfId(uint32_t id) {
  // Id 0x00020005 gives instance index 2; 0x00400000 lies above the limit and gives -1. Only the
  // range is checked, not whether the instance is live or the group exists.
  return id == kDsNoId || id > kDsMaxSwitchId ? -1 : static_cast<int32_t>(id >> 16);
}

// A null endpoint leaves the command's field as dsCmdInit set it, so callers can pass optional
// endpoints straight through.
void dsApiEp(const TDSNetAddr* ep, TDSCmdNetAddr* out) {
  if (ep != nullptr) dsNetAddrToCmd(ep, out);
}

// A modified source may name a port only together with the wildcard address:
// the rule then sends from that port of any local address.
bool dsApiModHasAddrAndPort(const sockaddr_storage* a) {
  // Both fields are compared with zero only, so neither needs a byte-order conversion. A set
  // address with port 5000 gives true; the wildcard with port 5000, or a set address with port 0,
  // gives false.
  if (a->ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(a);
    return in->sin_addr.s_addr != 0 && in->sin_port != 0;
  }
  if (a->ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a);
    return !IN6_IS_ADDR_UNSPECIFIED(&in6->sin6_addr) && in6->sin6_port != 0;
  }
  // Any other family, including the 0 of a zeroed address, counts as naming nothing, so the add
  // calls let it through.
  return false;
}

// The common way out for commands other than the bind pause and the statistics queries. A negative
// index fails here with 0, which lets callers such as dsDestroy and dsFlush pass the result of
// dsApiInstOf on unchecked.
uint32_t dsApiSend(int32_t instIdx, TDSCommand* cmd, const TDSUserDataExt* ext = nullptr) {
  if (instIdx < 0) return 0;
  return dsSendCmd(instIdx, cmd, ext);
}

// Rule calls need at least one endpoint, whichever it is. The parameters are untyped so that RTP
// and SIP-mode endpoints share the test.
bool dsApiNoEp(const void* src, const void* mod, const void* dst) {
  return src == nullptr && mod == nullptr && dst == nullptr;
}

// A command to the instance DsId names (instance index idx, -1 for none),
// with its local address and type word where given.
uint32_t dsApiInstSend(int32_t idx, int32_t DsId, uint32_t code, const sockaddr_storage* local = nullptr,
                       uint32_t type = 0) {
  TDSCommand cmd;
  dsCmdInit(&cmd, code);
  cmd.DsId = DsId;
  // The type word has more than one use: dsCreateRtpSwitch puts the group type in it,
  // dsReleaseSocket the socket to release.
  cmd.type = type;
  if (local) cmd.Local = *local;
  return dsApiSend(idx, &cmd);
}

// Group creation: the group's id, or 0xFFFFFFFF.
uint32_t dsApiCreateGrp(int32_t DsId, uint32_t code, const sockaddr_storage* local, uint32_t type) {
  const int32_t idx = dsApiInstOf(DsId);
  // Bad arguments and a dead instance are answered here with 0xFFFFFFFF, not with the 0 that
  // dsApiSend returns for a bad index, because 0 would pass dsApiInstOfId as an id of instance 0.
  if (idx < 0 || local == nullptr || !dsInstLive(idx)) return kDsNoId;
  return dsApiInstSend(idx, DsId, code, local, type);
}

// The command goes to the instance found in the group id's high bits. DsId must be within 1 to 64
// and travels along in the record, but it does not choose the instance.
uint32_t dsApiDestroyGrp(int32_t DsId, uint32_t code, uint32_t id) {
  const int32_t idx = dsApiInstOfId(id);
  if (dsApiInstOf(DsId) < 0 || idx < 0) return 0;
  TDSCommand cmd;
  dsCmdInit(&cmd, code);
  cmd.DsId = DsId;
  cmd.RtpId = id;
  return dsApiSend(idx, &cmd);
}

// An RTP rule command: the group's id, the endpoints given and the rule type.
void dsApiRtpCmd(TDSCommand* cmd, uint32_t code, int32_t DsId, uint32_t dsRtpSId, const TDSNetAddr* src,
                 const TDSNetAddr* mod, const TDSNetAddr* dst, uint64_t ruleType) {
  dsCmdInit(cmd, code);
  cmd->DsId = DsId;
  cmd->RtpId = dsRtpSId;
  dsApiEp(src, &cmd->Src);
  dsApiEp(mod, &cmd->Mod);
  dsApiEp(dst, &cmd->Dst);
  cmd->ruleType = ruleType;
}

// Shared by the three RTP add calls, which differ only in the rule type. The result is 0, with no
// command sent, for an id naming no instance, for no endpoint at all, or for a modified source
// with both address and port.
uint32_t dsApiAddRtp(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst,
                     uint32_t priority, uint64_t ruleType) {
  const int32_t idx = dsApiInstOfId(dsRtpSId);
  if (idx < 0 || dsApiNoEp(src, mod, dst)) return 0;
  if (mod != nullptr && dsApiModHasAddrAndPort(&mod->addr)) return 0;
  TDSCommand cmd;
  // DsId is -1 because the group id alone names the target; the mute and silent calls put the
  // instance index there instead.
  dsApiRtpCmd(&cmd, DSCMD_ADD_RTPSWITCH, -1, dsRtpSId, src, mod, dst, ruleType);
  cmd.Priority = priority;
  return dsApiSend(idx, &cmd);
}

// Unlike the add path, this does not test the modified source's address and port, so such a
// request still reaches the task.
uint32_t dsApiRemoveRtp(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst,
                        uint64_t ruleType) {
  const int32_t idx = dsApiInstOfId(dsRtpSId);
  if (idx < 0 || dsApiNoEp(src, mod, dst)) return 0;
  TDSCommand cmd;
  dsApiRtpCmd(&cmd, DSCMD_DEL_RTPSWITCH, -1, dsRtpSId, src, mod, dst, ruleType);
  return dsApiSend(idx, &cmd);
}

// A null src is allowed here, unlike in dsApiRemoveRtp, and goes out as an absent source:
// dsRemoveAllSwitchIn relies on that.
uint32_t dsApiRemoveAllIn(uint32_t dsRtpSId, const TDSNetAddr* src, uint64_t ruleType) {
  const int32_t idx = dsApiInstOfId(dsRtpSId);
  if (idx < 0) return 0;
  TDSCommand cmd;
  dsApiRtpCmd(&cmd, DSCMD_DEL_ALLRTPSWITCHIN, -1, dsRtpSId, src, nullptr, nullptr, ruleType);
  return dsApiSend(idx, &cmd);
}

// A SIP-mode rule command.
uint32_t dsApiSip(uint32_t code, uint32_t SipId, const TDSSipAddr* src, const TDSSipAddr* mod, const TDSSipAddr* dst,
                  uint32_t priority) {
  const int32_t idx = dsApiInstOfId(SipId);
  if (idx < 0 || dsApiNoEp(src, mod, dst)) return 0;
  TDSCommand cmd;
  // Adding and removing share this record and differ in the code; a removal passes priority 0. The
  // SIP group id travels in RtpId, the same field RTP groups use.
  dsCmdInit(&cmd, code);
  cmd.DsId = -1;
  cmd.RtpId = SipId;
  // SIP-mode endpoints are copied whole by assignment, while RTP endpoints go through
  // dsNetAddrToCmd. An absent one keeps what dsCmdInit put there.
  if (src) cmd.SipSrc = *src;
  if (mod) cmd.SipMod = *mod;
  if (dst) cmd.SipDst = *dst;
  cmd.Priority = priority;
  return dsApiSend(idx, &cmd);
}

// The four endpoints of a bind command.
struct TDSApiBindEps {
  const TDSNetAddr* bindEp;
  const TDSNetAddr* src;
  const TDSNetAddr* mod;
  const TDSNetAddr* dst;
};

// A bind command: the rule it goes to, the partner rule and the endpoints.
void dsApiBindCmd(TDSCommand* cmd, uint32_t code, const TDSApiBindEps& eps, uint32_t rtpId, uint32_t bindRtpSId) {
  // The record is initialised anew each time, so dsAddBindRule can reuse one TDSCommand for all
  // its steps. A field outside this function's parameters must be set after the call.
  dsCmdInit(cmd, code);
  cmd->DsId = -1;
  dsApiEp(eps.bindEp, &cmd->BindEp);
  dsApiEp(eps.src, &cmd->Src);
  dsApiEp(eps.mod, &cmd->Mod);
  dsApiEp(eps.dst, &cmd->Dst);
  // rtpId is the rule the command is addressed to and bindRtpSId its partner, so the two ids
  // change places between commands for the binding and the bound side.
  cmd->RtpId = rtpId;
  cmd->dsBindRtpSId = bindRtpSId;
}

// An IPv4 address of the legacy calls; unset when absent.
struct TDSApiV4 {
  // Tells an absent address from one given as all zeros: a default-made TDSApiV4 is skipped by
  // dsApiLegacy, while dsApiV4(0, 0) is still written as an IPv4 address.
  bool set = false;
  uint32_t ip = 0;
  uint16_t port = 0;
};
TDSApiV4 dsApiV4(uint32_t ip, uint16_t port) { return TDSApiV4{true, ip, port}; }

// The address arrives in network order and is stored as it is; the port arrives in host order and
// needs htons. Clearing the whole storage first leaves no stale bytes behind the shorter
// sockaddr_in.
void dsApiSetV4(sockaddr_storage* out, const TDSApiV4& v) {
  memset(out, 0, sizeof *out);
  auto* in = reinterpret_cast<sockaddr_in*>(out);
  in->sin_family = AF_INET;
  in->sin_addr.s_addr = v.ip;
  in->sin_port = htons(v.port);
}

// The legacy calls' record: Local, Src and Dst as IPv4 addresses.
uint32_t dsApiLegacy(int32_t DsId, uint32_t code, const TDSApiV4& local, const TDSApiV4& src, const TDSApiV4& dst,
                     int32_t dstIfIndex, bool srcIfIsLocal, uint32_t flags, const TDSUserDataExt* ext = nullptr) {
  const int32_t idx = dsApiInstOf(DsId);
  if (idx < 0) return 0;
  TDSCommand cmd;
  dsCmdInit(&cmd, code);
  cmd.DsId = DsId;
  if (local.set) dsApiSetV4(&cmd.Local, local);
  if (src.set) dsApiSetV4(&cmd.Src.addr, src);
  if (dst.set) {
    // The interface index belongs to the destination, so dstIfIndex is ignored when no destination
    // is given, as in dsAddDump, which passes -1.
    dsApiSetV4(&cmd.Dst.addr, dst);
    cmd.Dst.ifindex = dstIfIndex;
  }
  // For the calls that ask for it, the source's interface field carries the local IPv4 address as
  // a 32-bit pattern in network order, not an interface number. It is filled even when no source
  // address is given.
  if (srcIfIsLocal && local.set) cmd.Src.ifindex = static_cast<int32_t>(local.ip);
  cmd.Flags = flags;
  return dsApiSend(idx, &cmd, ext);
}

// The print flags of a statistics query: to the screen with log bit 0x40.
uint64_t dsApiStatFlags() {
  // Only the current value of the bit matters and no other data is published with it, so a relaxed
  // load is enough.
  return (__atomic_load_n(&g_dsLogMask, __ATOMIC_RELAXED) & 0x40) ? DS_CTRL_SCREEN : DS_CTRL_NO_PRINT;
}

// A statistics query: the task fills the buffers through the pointers stored
// in the instance record while the caller holds its semaphore.
uint32_t dsApiStatQuery(int32_t idx, TDSCommand* cmd, TDSStatis* out1, TDSStatis* out2) {
  // The semaphore is held from before the pointers are stored until after they are cleared, so two
  // queries on one instance can't mix their buffers. That is why the command goes through
  // dsSendCmdHeld, the variant for a caller that already holds it.
  if (!dsTakeInstSem(idx)) return 0;
  CSockSwitch* inst = &DsInstances()[idx];
  inst->statOutSrc = out1;
  inst->statOutDst = out2;
  const uint32_t result = dsSendCmdHeld(idx, cmd);
  // Cleared before the semaphore is given back, since the buffers belong to the caller and the
  // record must not keep pointing at them after the return.
  inst->statOutSrc = nullptr;
  inst->statOutDst = nullptr;
  dsGiveInstSem(idx);
  // A result of 2 is reported as plain success, so that callers see 1; other values pass through
  // unchanged.
  return result == 2 ? 1 : result;
}

}  // namespace

// ------------------------------------------------------ instances and groups

void dsDestroy(int32_t DsId) { dsApiInstSend(dsApiInstOf(DsId), DsId, DSCMD_DESTORY); }

uint32_t dsCreateRtpSwitch(int32_t DsId, const sockaddr_storage* local, uint32_t type) {
  return dsApiCreateGrp(DsId, DSCMD_CREATE_RTPSWITCH, local, type);
}

uint32_t dsDestroyRtpSwitch(int32_t DsId, uint32_t dsRtpSId) {
  return dsApiDestroyGrp(DsId, DSCMD_DESTORY_RTPSWITCH, dsRtpSId);
}

uint32_t dsCreateSipSwitch(int32_t DsId, const sockaddr_storage* local) {
  return dsApiCreateGrp(DsId, DSCMD_CREATE_SIPSWITCH, local, 0);
}

uint32_t dsDestroySipSwitch(int32_t DsId, uint32_t SipId) { return dsApiDestroyGrp(DsId, DSCMD_DESTORY_SIPSWITCH, SipId); }

int32_t dsCreateSocket(int32_t DsId, const sockaddr_storage* local) {
  const int32_t idx = dsApiInstOf(DsId);
  // Failure is -1 here, not the 0xFFFFFFFF of the unsigned group calls.
  if (idx < 0 || local == nullptr) return -1;
  const uint32_t r = dsApiInstSend(idx, DsId, DSCMD_CREATE_SOCKET, local);
  // 0, 1 and 2 are never a media socket; 0xFFFFFFFF is the task's failure.
  if (r < 2 || r > 0x7FFFFFFFu) return -1;
  // The upper bound checked above is the largest int32_t, so the cast keeps the value and the
  // result can't turn negative.
  return static_cast<int32_t>(r);
}

uint32_t dsReleaseSocket(int32_t DsId, int32_t sock) {
  // The socket travels in the type word as unsigned; the local address is left out.
  return dsApiInstSend(dsApiInstOf(DsId), DsId, DSCMD_RELEASE_SOCKET, nullptr, static_cast<uint32_t>(sock));
}

uint32_t dsFlush(int32_t DsId) { return dsApiInstSend(dsApiInstOf(DsId), DsId, DSCMD_FLUSH); }

// ------------------------------------------------------------------ RTP rules

uint32_t dsAddRtpSwitch(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst,
                        uint32_t priority) {
  return dsApiAddRtp(dsRtpSId, src, mod, dst, priority, DS_RULE_RTP);
}

uint32_t dsAddRtcpSwitch(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst,
                         uint32_t priority) {
  return dsApiAddRtp(dsRtpSId, src, mod, dst, priority, DS_RULE_RTCP);
}

uint32_t dsAddRtpRtcpSwitch(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst,
                            uint32_t priority, uint64_t ruleType) {
  return dsApiAddRtp(dsRtpSId, src, mod, dst, priority, ruleType);
}

uint32_t dsRemoveRtpSwitch(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst) {
  return dsApiRemoveRtp(dsRtpSId, src, mod, dst, DS_RULE_RTP);
}

uint32_t dsRemoveRtcpSwitch(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst) {
  return dsApiRemoveRtp(dsRtpSId, src, mod, dst, DS_RULE_RTCP);
}

uint32_t dsRemoveRtpRtcpSwitch(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst,
                               uint64_t ruleType) {
  return dsApiRemoveRtp(dsRtpSId, src, mod, dst, ruleType);
}

uint32_t dsRemoveAllRtpSwitchIn(uint32_t dsRtpSId, const TDSNetAddr* src) {
  return dsApiRemoveAllIn(dsRtpSId, src, DS_RULE_RTP);
}

uint32_t dsRemoveAllRtcpSwitchIn(uint32_t dsRtpSId, const TDSNetAddr* src) {
  return dsApiRemoveAllIn(dsRtpSId, src, DS_RULE_RTCP);
}

uint32_t dsRemoveAllSwitchIn(uint32_t dsRtpSId) {
  // Both rule type bits with no source: the request covers RTP and RTCP rules and names no
  // particular endpoint.
  return dsApiRemoveAllIn(dsRtpSId, nullptr, DS_RULE_RTP | DS_RULE_RTCP);
}

uint32_t dsSetRtpEpMute(uint32_t dsRtpSId, const TDSNetAddr* ep, uint64_t ruleType, uint32_t on) {
  const int32_t idx = dsApiInstOfId(dsRtpSId);
  // The endpoint is required here and is sent as the command's source, whichever side of a rule it
  // stands for.
  if (idx < 0 || ep == nullptr) return 0;
  TDSCommand cmd;
  // DsId: the instance index, as the task expects it here.
  dsApiRtpCmd(&cmd, DSCMD_SET_RTP_EP_MUTE, idx, dsRtpSId, ep, nullptr, nullptr, ruleType);
  cmd.Flags = on;
  return dsApiSend(idx, &cmd);
}

uint32_t dsSetRtpEpSilent(uint32_t dsRtpSId, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst,
                          uint64_t ruleType, uint32_t on) {
  const int32_t idx = dsApiInstOfId(dsRtpSId);
  if (idx < 0 || dsApiNoEp(src, mod, dst)) return 0;
  TDSCommand cmd;
  dsApiRtpCmd(&cmd, DSCMD_SET_RTP_EP_SILENT, idx, dsRtpSId, src, mod, dst, ruleType);
  // The on value travels in Flags unchanged, as in dsSetRtpEpMute; the command code tells the two
  // requests apart.
  cmd.Flags = on;
  return dsApiSend(idx, &cmd);
}

// ------------------------------------------------------------- SIP-mode rules

uint32_t dsAddSipSwitch(uint32_t SipId, const TDSSipAddr* src, const TDSSipAddr* mod, const TDSSipAddr* dst,
                        uint32_t priority) {
  // The same limit as for RTP rules, tested only when adding, so that dsRemoveSipSwitch passes any
  // modified source on.
  if (mod != nullptr && dsApiModHasAddrAndPort(&mod->addr)) return 0;
  return dsApiSip(DSCMD_ADD_SIPSWITCH, SipId, src, mod, dst, priority);
}

uint32_t dsRemoveSipSwitch(uint32_t SipId, const TDSSipAddr* src, const TDSSipAddr* mod, const TDSSipAddr* dst) {
  return dsApiSip(DSCMD_DEL_SIPSWITCH, SipId, src, mod, dst, 0);
}

// ---------------------------------------------------------------------- binds

uint32_t dsAddBindRule(uint32_t bindingId, const TDSNetAddr* bindEp, uint32_t boundId, const TDSNetAddr* src,
                       const TDSNetAddr* mod, const TDSNetAddr* dst) {
  // The two rules may belong to different instances, and each command goes to the task of the rule
  // it names. With bindingId 0x00020005 and boundId 0x00000003, steps 1, 3 and 5 go to instance
  // index 0 and steps 2 and 4 to index 2.
  const int32_t bindingIdx = dsApiInstOfId(bindingId);
  const int32_t boundIdx = dsApiInstOfId(boundId);
  // Both ids and all endpoints are checked before the first command, so a bad argument never
  // leaves the bound rule paused.
  if (bindingIdx < 0 || boundIdx < 0 || bindEp == nullptr || dsApiNoEp(src, mod, dst)) return 0;
  const TDSApiBindEps eps{bindEp, src, mod, dst};

  // 1. Pause the bound rule and take its destination record.
  TDSCommand cmd;
  // The pause must come first: it delivers the destination record that step 2 hands to the binding
  // rule, and it goes through its own send function because the answer includes a pointer as well
  // as a result.
  dsApiBindCmd(&cmd, DSCMD_BIND_PAUSE_DST, eps, boundId, bindingId);
  TDSBindRtpDstInfo* dstInfo = nullptr;
  const uint32_t paused = dsSendBindPauseCmd(boundIdx, &cmd, &dstInfo);
  // Any result but 1 goes back to the caller as it is. Nothing has been handed over yet, so
  // neither the undo nor the continue command follows.
  if (paused != 1) return paused;

  // 2. The binding rule takes the destination over.
  dsApiBindCmd(&cmd, DSCMD_BIND_RULE_SRC, eps, bindingId, boundId);
  // Set after dsApiBindCmd, which initialises the record first. This is the only step that carries
  // the pointer.
  cmd.pBindRtpDstInfo = dstInfo;
  const uint32_t srcDone = dsApiSend(bindingIdx, &cmd);

  if (srcDone == 1) {
    // 3. The bound rule becomes the bind destination.
    dsApiBindCmd(&cmd, DSCMD_BIND_RULE_DST, eps, boundId, bindingId);
    // The only successful way out. The continue command of step 5 is not sent in this case; it
    // belongs to the failure path.
    if (dsApiSend(boundIdx, &cmd) == 1) return 1;

    // 4. Undo step 2.
    dsApiBindCmd(&cmd, DSCMD_BIND_RULE_SRC_RMV, eps, bindingId, kDsNoId);
    // The result is ignored: the call has already failed, and step 5 must run whatever the undo
    // answers. The undo comes before it, so the binding rule is told to let go before the bound
    // rule resumes.
    dsApiSend(bindingIdx, &cmd);
  }

  // 5. The bound rule goes on as before.
  dsApiBindCmd(&cmd, DSCMD_BIND_CONTINUE_DST, eps, boundId, bindingId);
  // Reached when step 2 fails, and also when step 3 fails after the undo. The caller gets 0 even
  // if this command succeeds, since the bind itself was not made.
  dsApiSend(boundIdx, &cmd);
  return 0;
}

uint32_t dsRemoveBindRule(uint32_t bindingId, const TDSNetAddr* bindEp, uint32_t boundId, const TDSNetAddr* src,
                          const TDSNetAddr* mod, const TDSNetAddr* dst) {
  const int32_t bindingIdx = dsApiInstOfId(bindingId);
  const int32_t boundIdx = dsApiInstOfId(boundId);
  if (bindingIdx < 0 || boundIdx < 0 || bindEp == nullptr || dsApiNoEp(src, mod, dst)) return 0;
  const TDSApiBindEps eps{bindEp, src, mod, dst};

  TDSCommand cmd;
  dsApiBindCmd(&cmd, DSCMD_BIND_RULE_SRC_RMV, eps, bindingId, kDsNoId);
  // The binding side is told to let go first, the same order as the undo in dsAddBindRule. Its
  // result is dropped, so the bound side is still asked when this command fails; the call's result
  // is that of the second command alone.
  dsApiSend(bindingIdx, &cmd);

  dsApiBindCmd(&cmd, DSCMD_BIND_RULE_DST_RMV, eps, boundId, kDsNoId);
  // The partner field holds the no-partner value in this command, so the binding rule's id travels
  // in the type word.
  cmd.type = bindingId;
  return dsApiSend(boundIdx, &cmd);
}

// ----------------------------------------------------------------- statistics

uint32_t dsGetStatistics(int32_t DsId, TDSStatis* srcOut, TDSStatis* dstOut) {
  const int32_t idx = dsApiInstOf(DsId);
  // Both buffers are required, and a call refused here leaves them untouched.
  if (idx < 0 || srcOut == nullptr || dstOut == nullptr) return 0;
  // Zeroed before the query, so a query that fails without being filled leaves zeros, not the
  // caller's old contents.
  memset(srcOut, 0, sizeof *srcOut);
  memset(dstOut, 0, sizeof *dstOut);
  TDSCommand cmd;
  dsCmdInit(&cmd, DSCMD_GET_DS_STATIS);
  cmd.DsId = DsId;
  cmd.ctrlFlags = dsApiStatFlags();
  return dsApiStatQuery(idx, &cmd, srcOut, dstOut);
}

uint32_t dsGetRtpRtcpSwitchStatistics(uint32_t dsRtpSId, TDSStatis* out, TDSStatis* out2) {
  const int32_t idx = dsApiInstOfId(dsRtpSId);
  // Only the first buffer is required; out2 may be null and is then stored as a null pointer in
  // the instance record.
  if (idx < 0 || out == nullptr) return 0;
  memset(out, 0, sizeof *out);
  if (out2) memset(out2, 0, sizeof *out2);
  TDSCommand cmd;
  dsCmdInit(&cmd, DSCMD_GET_RTPRTCP_SWITCH_STATIS);
  // The instance index counted from 0, whereas dsGetStatistics puts the DsId counted from 1 in the
  // same field.
  cmd.DsId = idx;
  cmd.RtpId = dsRtpSId;
  cmd.ctrlFlags = dsApiStatFlags();
  return dsApiStatQuery(idx, &cmd, out, out2);
}

// --------------------------------------------------------------- legacy calls

uint32_t dsAdd(int32_t DsId, uint32_t localIp, uint16_t localPort, uint32_t, uint32_t dstIp, uint16_t dstPort,
               int32_t dstIfIndex, uint32_t flags) {
  // The empty braces make an unset source, so only the local and destination addresses go into the
  // record; the unnamed fourth parameter is accepted and dropped.
  return dsApiLegacy(DsId, DSCMD_ADD, dsApiV4(localIp, localPort), {}, dsApiV4(dstIp, dstPort), dstIfIndex, true,
                     flags);
}

uint32_t dsAddManyToOne(int32_t DsId, uint32_t localIp, uint16_t localPort, uint32_t, uint32_t dstIp,
                        uint16_t dstPort, int32_t dstIfIndex, uint32_t flags) {
  return dsApiLegacy(DsId, DSCMD_ADD_M2ONE, dsApiV4(localIp, localPort), {}, dsApiV4(dstIp, dstPort), dstIfIndex,
                     true, flags);
}

uint32_t dsRemove(int32_t DsId, uint32_t dstIp, uint16_t dstPort) {
  return dsApiLegacy(DsId, DSCMD_REMOVE, {}, {}, dsApiV4(dstIp, dstPort), -1, false, 0);
}

uint32_t dsRemoveManyToOne(int32_t DsId, uint32_t localIp, uint16_t localPort, uint32_t dstIp, uint16_t dstPort) {
  return dsApiLegacy(DsId, DSCMD_RM_M2ONE, dsApiV4(localIp, localPort), {}, dsApiV4(dstIp, dstPort), -1, false, 0);
}

uint32_t dsRemoveAllManyToOne(int32_t DsId, uint32_t dstIp, uint16_t dstPort) {
  return dsApiLegacy(DsId, DSCMD_RM_ALLM2ONE, {}, {}, dsApiV4(dstIp, dstPort), -1, false, 0);
}

uint32_t dsAddSrcManyToOne(int32_t DsId, uint32_t localIp, uint16_t localPort, uint32_t, uint32_t srcIp,
                           uint16_t srcPort, uint32_t dstIp, uint16_t dstPort, int32_t dstIfIndex, uint32_t flags) {
  return dsApiLegacy(DsId, DSCMD_ADD_SRC_M2ONE, dsApiV4(localIp, localPort), dsApiV4(srcIp, srcPort),
                     dsApiV4(dstIp, dstPort), dstIfIndex, true, flags);
}

uint32_t dsRemoveSrcManyToOne(int32_t DsId, uint32_t localIp, uint16_t localPort, uint32_t srcIp, uint16_t srcPort,
                              uint32_t dstIp, uint16_t dstPort) {
  return dsApiLegacy(DsId, DSCMD_RM_SRC_M2ONE, dsApiV4(localIp, localPort), dsApiV4(srcIp, srcPort),
                     dsApiV4(dstIp, dstPort), -1, false, 0);
}

uint32_t dsRemoveAllSrcManyToOne(int32_t DsId, uint32_t localIp, uint16_t localPort, uint32_t srcIp,
                                 uint16_t srcPort) {
  return dsApiLegacy(DsId, DSCMD_RM_SRC_ALLM2ONE, dsApiV4(localIp, localPort), dsApiV4(srcIp, srcPort), {}, -1, false,
                     0);
}

uint32_t dsAddDump(int32_t DsId, uint32_t localIp, uint16_t localPort) {
  return dsApiLegacy(DsId, DSCMD_ADD_DUMP, dsApiV4(localIp, localPort), {}, {}, -1, true, 0);
}

uint32_t dsRemoveDump(int32_t DsId, uint32_t localIp, uint16_t localPort) {
  return dsApiLegacy(DsId, DSCMD_RM_DUMP, dsApiV4(localIp, localPort), {}, {}, -1, false, 0);
}

uint32_t dsSetUserData(int32_t DsId, uint32_t localIp, uint16_t localPort, uint32_t, uint32_t srcIp,
                       uint16_t srcPort, uint32_t dstIp, uint16_t dstPort, int32_t dstIfIndex, uint32_t userValue,
                       const void* data, uint32_t len) {
  // The length is checked before the copy into the fixed array of ext. A null pointer is accepted
  // with length 0, which sends the value with no data.
  if (len > kDsUserDataMax || (data == nullptr && len != 0)) return 0;
  TDSUserDataExt ext;
  // Cleared whole, so the bytes behind a short payload go out as zeros and not as leftovers of the
  // stack.
  memset(&ext, 0, sizeof ext);
  ext.size = sizeof ext;
  ext.value = userValue;
  ext.len = len;
  if (len) memcpy(ext.data, data, len);
  // The record's Flags are 0; userValue travels in the extension. The extension lives on this
  // stack frame, so it must not be used after the send returns.
  return dsApiLegacy(DsId, DSCMD_SET_USERDATA, dsApiV4(localIp, localPort), dsApiV4(srcIp, srcPort),
                     dsApiV4(dstIp, dstPort), dstIfIndex, true, 0, &ext);
}

// -------------------------------------------------------- process-wide calls

int32_t dsGetIfIndexByAddr(const sockaddr_storage* addr) {
  if (addr == nullptr) return -1;
  // The stored counts are capped at 3 interfaces, and below at 16 addresses each, so a larger
  // number in the table can't lead the loops past those limits.
  const uint32_t count = g_dsIfTable.count < 3 ? g_dsIfTable.count : 3;
  for (uint32_t i = 0; i < count; ++i) {
    const TDSIfEntry& e = g_dsIfTable.entries[i];
    const uint32_t n = e.IpNum < 16 ? e.IpNum : 16;
    for (uint32_t k = 0; k < n; ++k) {
      // The port plays no part, and the first match in table order wins. The result is the entry's
      // own Id, not its position in the table.
      if (e.addrs[k].ss_family == addr->ss_family && dsAddrEqualNoPort(&e.addrs[k], addr)) return e.Id;
    }
  }
  return -1;
}

uint32_t dsSetExFlag(uint32_t value) {
  g_dsExFlag = value;
  return 1;
}

namespace {

bool dsApiIsRtcp(const uint8_t* data, uint32_t len) {
  // More than 3 bytes are needed for the RTCP common header, whose length word dsSetRtcpSdesNote
  // reads next. The top two bits 10 are protocol version 2.
  return data != nullptr && len > 3 && (data[0] & 0xC0) == 0x80 && dsIsRtcpPt(data[1]);
}

// The RTP header (CSRCs and extension) lies inside the packet. The receive
// path's ParseRtpHdr makes the same checks but logs a short header as an
// error, and a caller's buffer is no received datagram.
bool dsApiRtpHeaderFits(const uint8_t* data, uint32_t len) {
  // Reads data[0] unchecked, so the caller must have tested the length first, as dsGetPacketType
  // does. The low four bits count the CSRCs, four bytes each.
  uint32_t off = 12 + 4u * (data[0] & 0x0F);
  if (len < off) return false;
  if (data[0] & 0x10) {
    if (len < off + 4) return false;
    // The extension's length word counts 32-bit words without its own 4-byte header. With first
    // byte 0x92 there are 2 CSRCs, so off is 20; a length word of 3 makes it 20 + 4 + 12 = 36, and
    // the packet needs at least 36 bytes. The largest sum is far below the 32-bit limit.
    off += 4 + 4u * ((static_cast<uint32_t>(data[off + 2]) << 8) | data[off + 3]);
    if (len < off) return false;
  }
  return true;
}

}  // namespace

uint32_t dsGetPacketType(const uint8_t* data, uint32_t len) {
  if (data == nullptr || len <= 3 || (data[0] & 0xC0) != 0x80) return 0;
  // RTCP is tested first because its second byte would otherwise also read as an RTP marker bit
  // and payload type. It needs only 4 bytes, while RTP needs the full 12-byte header.
  if (dsIsRtcpPt(data[1])) return 4;
  if (len > 11 && dsApiRtpHeaderFits(data, len)) return 3;
  return 0;
}

uint32_t dsSetRtcpSdesNote(uint8_t* data, uint32_t len, uint32_t value, uint16_t value2) {
  if (!dsApiIsRtcp(data, len)) return 0;
  uint32_t off = 0;
  while (off + 4 <= len) {
    // The RTCP length field counts 32-bit words minus one: 9 means 4 * 10 = 40 bytes. The size is
    // therefore at least 4, so the walk moves forward on each round and ends.
    const uint32_t size = 4u * (((static_cast<uint32_t>(data[off + 2]) << 8) | data[off + 3]) + 1);
    // Compared with the remaining bytes, so the sum can't overflow. A packet running past the end
    // stops the walk, but notes already written in earlier packets stay.
    if (size > len - off) break;
    // SDES whose first item is a 30-byte NOTE: header, SSRC, type, length, text.
    if (data[off + 1] == 202 && size >= 8 + 2 + 30 && data[off + 8] == 7 && data[off + 9] == 30) {
      // The item's text starts at offset 10, so its first two bytes are kept; value fills offsets
      // 12 to 15 and value2 16 and 17. Both are stored in the host's byte order, so a caller
      // wanting network order converts first. The size test above keeps the writes inside the
      // packet.
      memcpy(data + off + 12, &value, sizeof value);
      memcpy(data + off + 16, &value2, sizeof value2);
    }
    off += size;
  }
  // Success means the buffer passed as RTCP, not that a note was found or written.
  return 1;
}

// On a little-endian host this swaps the bytes, turning 1 into 0x0100000000000000; on a big-endian
// host the value stays as it is.
uint64_t dsHton64(uint64_t v) { return htobe64(v); }
uint64_t dsNtoh64(uint64_t v) { return be64toh(v); }
