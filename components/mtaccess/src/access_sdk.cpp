// The session-slot table of the access gateway and its session-key ciphers.

#include "access_sdk.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "access_log.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtaccess/mtaccess.h"
#include "mtdsc/mtdsc.h"
#include "mtutils/mtcrypto.h"
#include "mtutils/mtutils.h"
#include "structcommon.pb.h"
#include "zur/node.h"

namespace {

// Keeps the gateway's sessions in a fixed array of slots and finds them through an ordered map
// from the packed node-and-id key to a slot index. AllocSdk takes a slot, the lookups hand out
// pointers into the array, and OnHandleZurDisconnect sends the leaving session's notices before it
// frees the slot. The used flag, the map entry and the saved peer address have to change together,
// or a key would lead to a free slot. The session ciphers keep no state of their own: key and
// algorithm come from the slot passed in.
CConnectSdkMng* g_pcSdkMng = nullptr;

constexpr uint32_t kEncAes = 2;  // EmEncryptArithmetic emAES
constexpr uint32_t kEncSm4 = 4;  // emSM4
constexpr uint32_t kAppOrbShare = 2;
constexpr uint32_t kAppOrbMtc = 4;
constexpr uint32_t kStreamStatusBusy = 20;

// The peer address in network order: lowest byte first is the first part.
std::string IpText(uint32_t ip) {
  // The longest text, four parts of three digits with three dots, is 15 characters plus the NUL.
  char text[16];
  // 0x04030201 gives the parts 1, 2, 3 and 4 in that order.
  std::snprintf(text, sizeof(text), "%u.%u.%u.%u", ip & 0xFF, (ip >> 8) & 0xFF, (ip >> 16) & 0xFF,
                (ip >> 24) & 0xFF);
  return text;
}

std::string NodeIpText(uint32_t node) { return IpText(node == 0 ? 0 : ZurNodeIpGet(node)); }

}  // namespace

CConnectSdkMng* CConnectSdkMng::GetInstance() {
  if (!g_pcSdkMng) g_pcSdkMng = new CConnectSdkMng();
  return g_pcSdkMng;
}

void CConnectSdkMng::DestroyInstance() {
  // Slot pointers handed out earlier point into this object and die with it; the next GetInstance
  // starts with an empty table.
  delete g_pcSdkMng;
  g_pcSdkMng = nullptr;
}

void CConnectSdkMng::InitSdkTable() {
  for (auto& slot : m_atSdk) slot.Reset();
  for (auto& ip : m_adwPeerIp) ip = 0;
  m_mapKey.clear();
}

int CConnectSdkMng::AllocSdk(uint32_t srcId, uint32_t srcNode) {
  const auto it = m_mapKey.find(Key(srcId, srcNode));
  // A known key returns before InitSlot, so its login and session key survive; a caller that wants
  // a new session has to call RestartSdk itself, as OnHandShakeReq does.
  if (it != m_mapKey.end()) return it->second;
  for (int i = 0; i < static_cast<int>(kSdkNum); ++i) {
    if (m_atSdk[i].used != 0) continue;
    InitSlot(i, srcId, srcNode);
    m_adwPeerIp[i] = srcNode == 0 ? 0 : ZurNodeIpGet(srcNode);
    m_mapKey.emplace(Key(srcId, srcNode), i);
    return i;
  }
  return -1;
}

int CConnectSdkMng::FindSdkIdx(uint32_t srcId, uint32_t srcNode) const {
  if (srcId != 0) {
    const auto it = m_mapKey.find(Key(srcId, srcNode));
    return it == m_mapKey.end() ? -1 : it->second;
  }
  // Keys are ordered by node first: the first key of the node.
  const auto it = m_mapKey.lower_bound(Key(0, srcNode));
  // lower_bound can land on a later node: with keys of nodes 3 and 7, a search for node 5 stops at
  // node 7, and comparing the upper half turns it down.
  if (it == m_mapKey.end() || static_cast<uint32_t>(it->first >> 32) != srcNode) return -1;
  return it->second;
}

TSdkInfo* CConnectSdkMng::GetSdk(uint32_t srcId, uint32_t srcNode) {
  const auto it = m_mapKey.find(Key(srcId, srcNode));
  if (it == m_mapKey.end()) return nullptr;
  // The pointer goes into the table itself, so once the slot is freed it may describe another
  // session.
  return &m_atSdk[it->second];
}

TSdkInfo* CConnectSdkMng::GetSdkByIdx(int idx) {
  if (idx < 0 || idx >= static_cast<int>(kSdkNum)) return nullptr;
  return m_atSdk[idx].used ? &m_atSdk[idx] : nullptr;
}

void CConnectSdkMng::InitSlot(int idx, uint32_t srcId, uint32_t srcNode) {
  TSdkInfo& slot = m_atSdk[idx];
  mtWipeBytes(slot.encKey, sizeof slot.encKey);
  mtWipeBytes(slot.priKey, sizeof slot.priKey);
  slot.Reset();
  // Set after Reset, which puts used back to 0.
  slot.used = 1;
  slot.srcId = srcId;
  slot.srcNod = srcNode;
}

void CConnectSdkMng::RestartSdk(int idx) {
  const TSdkInfo* slot = GetSdkByIdx(idx);
  // Id and node are passed by value, so they outlast the Reset of the very slot they are read
  // from. The map entry and the saved peer address stay untouched.
  if (slot) InitSlot(idx, slot->srcId, slot->srcNod);
}

void CConnectSdkMng::GetSdkBaseInfo(const TSdkInfo* slot, mt::TMtcBaseInfo& info) const {
  // A null slot leaves info as it came in; callers that look up a free index get an empty record
  // this way.
  if (!slot) return;
  uint32_t ip = slot->srcNod == 0 ? 0 : ZurNodeIpGet(slot->srcNod);
  const ptrdiff_t idx = slot - m_atSdk;
  // The saved address steps in when the node is 0 or no longer gives its address.
  if (ip == 0 && idx >= 0 && idx < static_cast<ptrdiff_t>(kSdkNum)) ip = m_adwPeerIp[idx];
  info.set_ip(IpText(ip));
  info.set_app_type(static_cast<mt::EmClientAppType>(slot->emAppType));
  info.set_auth_type(static_cast<mt::EmAuthType>(slot->emAuthType));
  // The bounded length keeps the read inside the array even if the name has no NUL.
  info.set_user_name(std::string(slot->username, strnlen(slot->username, kSdkUserMax)));
}

void CConnectSdkMng::GetAllSdkBaseInfo(mt::TMtcBaseInfoList& list) const {
  for (const auto& [key, idx] : m_mapKey) {
    if (m_atSdk[idx].used) GetSdkBaseInfo(&m_atSdk[idx], *list.add_mtc_list());
  }
}

uint32_t CConnectSdkMng::CountSubMtList() const {
  uint32_t n = 0;
  for (const auto& [key, idx] : m_mapKey) {
    if (m_atSdk[idx].subMtList) ++n;
  }
  return n;
}

void CConnectSdkMng::ClearSubMtList() {
  for (const auto& [key, idx] : m_mapKey) m_atSdk[idx].subMtList = 0;
}

bool CConnectSdkMng::HasSessionKey(const TSdkInfo* slot) {
  return slot && slot->used && slot->enKeyLen != 0 && slot->encType != 0;
}

namespace {

bool SessionCipher(const TSdkInfo* slot, const uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t& outLen,
                   int direction) {
  // outLen is room on the way in and result on the way out: the room is saved first, then zeroed
  // so that each refusal below leaves 0.
  const uint32_t room = outLen;
  outLen = 0;
  if (!slot || !in || !out || inLen == 0 || slot->enKeyLen == 0) return false;
  uint32_t produced = room;
  int ok = 0;
  if (slot->encType == kEncSm4) {
    // The cipher gets a bare key pointer, so the length is checked here: 16 bytes are enough for
    // SM4, while the same slot set to AES would be refused for having fewer than 32.
    if (slot->enKeyLen < 16) return false;
    ok = encrypt::mtGenSM4Code(slot->encKey, in, inLen, out, &produced, direction);
  } else if (slot->encType == kEncAes) {
    if (slot->enKeyLen < 32) return false;
    ok = mtAesCbcCode(slot->encKey, in, inLen, out, &produced, direction);
  } else {
    return false;
  }
  if (ok != 1 || produced > room) return false;
  outLen = produced;
  return true;
}

}  // namespace

bool CConnectSdkMng::EncryptMsg(const TSdkInfo* slot, const uint8_t* in, uint32_t inLen, uint8_t* out,
                                uint32_t& outLen) {
  return SessionCipher(slot, in, inLen, out, outLen, 1);
}

bool CConnectSdkMng::DecryptMsg(const TSdkInfo* slot, const uint8_t* in, uint32_t inLen, uint8_t* out,
                                uint32_t& outLen) {
  return SessionCipher(slot, in, inLen, out, outLen, 0);
}

int CConnectSdkMng::OnHandleZurDisconnect(int idx) {
  TSdkInfo* slot = GetSdkByIdx(idx);
  if (!slot) return 1;
  mt::TMtcBaseInfo leaving;
  // Taken while the slot is still filled, as the notices below carry it after the node has gone.
  GetSdkBaseInfo(slot, leaving);
  MT_LOG_INFO(kMdlAccess, "[CConnectSdkMng::OnHandleZurDisconnect] mtc_type = %d disconnect",
              static_cast<int>(slot->emAppType));

  if (slot->emAppType == kAppOrbShare) {
    mt::TMtcBaseInfoList all;
    GetAllSdkBaseInfo(all);
    bool share = false;
    for (const auto& info : all.mtc_list()) {
      // The leaving session is still in the list, because its map entry goes last; the address
      // comparison keeps it, and others at the same address, from counting.
      if (info.app_type() == static_cast<mt::EmClientAppType>(kAppOrbShare) && info.ip() != leaving.ip()) {
        share = true;
      }
    }
    CMtMsg ntf;
    ntf.SetMsgId(ev::Ev_MT_BLL_MTCOrbShareLoginState_Ntf);
    mt::TBOOL32 state;
    state.set_value(share);
    ntf.AddBody(state);
    MtAccessPostDown(ntf);
    MT_LOG_INFO(kMdlAccess, "[CConnectSdkMng::OnHandleZurDisconnect] tInfoList: %s ",
                AccessRecordText(all).c_str());
  }
  if (slot->emAppType == kAppOrbShare || slot->emAppType == kAppOrbMtc) {
    CMtMsg pc;
    pc.SetMsgId(ev::Ev_MT_BLL_Conf_PcAssStream_Cmd);
    mt::TBOOL32 off;
    off.set_value(false);
    pc.AddBody(off);
    pc.AddBody(mt::TNetAddr());
    pc.AddBody(leaving);
    MtAccessPostToDispatch(pc);

    mt::TU32 status;
    const bool have = mtDscGetData("emHD_Rt_MtStreamStatus", &status) == 0;
    // A status that cannot be read counts as not busy, so the stop command is still sent.
    if (!have || status.value() != kStreamStatusBusy) {
      CMtMsg play;
      play.SetMsgId(ev::Ev_MT_BLL_Conf_PlayStream_Cmd);
      play.AddBody(off);
      play.AddBody(mt::TNetAddr());
      mt::TU32 kind;
      kind.set_value(7);
      play.AddBody(kind);
      play.AddBody(mt::TU32());
      MtAccessPostToDispatch(play);
    }
  }
  // The key is built from the slot's own fields, so this has to come before Reset; afterwards the
  // entry would no longer be found and would stay behind.
  m_mapKey.erase(Key(slot->srcId, slot->srcNod));
  slot->Reset();
  m_adwPeerIp[idx] = 0;
  return 1;
}

void CConnectSdkMng::ShowAllSdk() const {
  for (uint32_t i = 0; i < kSdkNum; ++i) {
    const TSdkInfo& s = m_atSdk[i];
    if (!s.used) continue;
    mtPrintf("dwIdx=%d:\n", static_cast<int>(i));
    // The address is looked up live here, without the fallback to the saved one that
    // GetSdkBaseInfo has.
    mtPrintf("emAppType=%d, emAuthType=%d, username=%s, bLogin=%d,srcId=%d, srcNod=%d, sdkip=%s\n",
             static_cast<int>(s.emAppType), static_cast<int>(s.emAuthType), s.username, static_cast<int>(s.bLogin),
             static_cast<int>(s.srcId), static_cast<int>(s.srcNod), NodeIpText(s.srcNod).c_str());
    mtPrintf("digest=%d, encType=%d, pubpritype=%d, enKeyLen=%d, ", static_cast<int>(s.digest),
             static_cast<int>(s.encType), static_cast<int>(s.pubpritype), static_cast<int>(s.enKeyLen));
    // The key bytes themselves are never shown.
    mtPrintf("encKey:");
    mtPrintf("\n");
  }
}
