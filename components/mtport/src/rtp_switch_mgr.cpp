// The switch table of the media RPC server over one data-switch instance.

#include "rtp_switch_mgr.h"

#include <netinet/in.h>

#include <cstring>
#include <string>

#include "structcommon.pb.h"
#include "zur/log.h"
#include "zur/os.h"

namespace rtp_switch_mgr {

// Rule types of the RTP/RTCP methods. Sums of the rule-type bits: 1 RTP,
// 2 RTCP, 4 down, 8 up, 128 broadcast, 256 pass-through of hole packets. The
// mod address does not enter them.
struct TRuleTypeRow {
  bool rtp;
  bool srcGiven;
  bool option1;
  uint64_t add;
  uint64_t remove;
};
constexpr TRuleTypeRow kRuleTypes[] = {
    {true, false, false, 1, 1},
    {true, false, true, 9, 9},
    {true, true, false, 1, 5},
    {true, true, true, 133, 133},
    {false, false, false, 2, 2},
    {false, false, true, 10, 10},
    {false, true, false, 258, 262},
    {false, true, true, 390, 390},
};

// An endpoint with nothing set: id 0, the address all zero, no interface.
TDSNetAddr EmptyEp() {
  TDSNetAddr ep;
  std::memset(&ep, 0, sizeof ep);
  ep.ifindex = -1;
  return ep;
}

}  // namespace rtp_switch_mgr

using rtp_switch_mgr::EmptyEp;

uint64_t RtpRtcpRuleType(bool add, int bRtp, int bSrc, int option) {
  for (const auto& row : rtp_switch_mgr::kRuleTypes) {
    if (row.rtp == (bRtp != 0) && row.srcGiven == (bSrc != 0) && row.option1 == (option == 1))
      return add ? row.add : row.remove;
  }
  return 0;  // not reached: the rows cover every case
}

uint64_t PlainSwitchRuleType(uint64_t ruleType) { return ruleType & ~uint64_t{DS_RULE_DOWN | DS_RULE_UP}; }

void NetAddrToSockAddr(const mt::TNetAddr& addr, sockaddr_storage* out) {
  std::memset(out, 0, sizeof *out);
  const auto port = htons(static_cast<uint16_t>(addr.port() & 0xFFFFu));
  if (addr.ip_type() == mt::emIpV6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(out);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = port;
    in6_addr parsed{};
    // The text may carry no terminator of its own.
    const std::string text = addr.ip_v6();
    if (!text.empty() && ZurInetPton(AF_INET6, text.c_str(), &parsed)) in6->sin6_addr = parsed;
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(out);
    in4->sin_family = AF_INET;
    in4->sin_port = port;
    in4->sin_addr.s_addr = addr.ip();
  }
}

bool SameSockAddr(const sockaddr_storage& a, const sockaddr_storage& b) {
  if (a.ss_family != b.ss_family) return false;
  if (a.ss_family == AF_INET) {
    const auto& x = reinterpret_cast<const sockaddr_in&>(a);
    const auto& y = reinterpret_cast<const sockaddr_in&>(b);
    return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
  }
  if (a.ss_family == AF_INET6) {
    const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
    const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
    return x.sin6_port == y.sin6_port && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
  }
  return std::memcmp(&a, &b, sizeof a) == 0;  // no fields of ours to compare
}

const char* GetAddrFamilyName(int family) {
  switch (family) {
    case AF_UNSPEC:
      return "AF_UNSPEC";
    case AF_INET6:
      return "AF_INET6";
    case AF_INET:
      return "AF_INET";
    default:
      return "Unknown";
  }
}

void PrintSockAddr(const char* prefix, const sockaddr_storage& addr) {
  char text[INET6_ADDRSTRLEN] = {};
  int port = 0;
  if (addr.ss_family == AF_INET) {
    const auto& in4 = reinterpret_cast<const sockaddr_in&>(addr);
    ZurInetNtop(AF_INET, &in4.sin_addr, text, sizeof text);
    port = ntohs(in4.sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(addr);
    ZurInetNtop(AF_INET6, &in6.sin6_addr, text, sizeof text);
    port = ntohs(in6.sin6_port);
  }
  ZurPrintf(1, 0, "%s (addr=%s, port=%d, family=%s) \n", prefix ? prefix : "", text, port,
            GetAddrFamilyName(addr.ss_family));
}

// ---- CRtpSwitchMgr ----------------------------------------------------------------

CRtpSwitchMgr& CRtpSwitchMgr::Instance() {
  static auto* mgr = new CRtpSwitchMgr();  // lives to process exit
  return *mgr;
}

int CRtpSwitchMgr::Create() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_dsId == -1) m_dsId = dsCreate();
  return m_dsId != -1 ? 1 : 0;
}

void CRtpSwitchMgr::Destroy() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_dsId != -1) dsDestroy(m_dsId);
  m_dsId = -1;
  // The switches went with their instance: a later instance hands out its
  // own ids, which must not meet these.
  m_addrs.clear();
  m_dsts.clear();
}

std::optional<uint32_t> CRtpSwitchMgr::SwitchOf(const sockaddr_storage& local) const {
  std::lock_guard<std::mutex> lock(m_lock);
  return FindSwitch(local);
}

std::optional<uint32_t> CRtpSwitchMgr::FindSwitch(const sockaddr_storage& local) const {
  for (const auto& [id, addr] : m_addrs) {
    if (SameSockAddr(addr, local)) return id;
  }
  return std::nullopt;
}

size_t CRtpSwitchMgr::SwitchCount() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_addrs.size();
}

size_t CRtpSwitchMgr::DstCount(uint32_t rtpSId) const {
  std::lock_guard<std::mutex> lock(m_lock);
  const auto it = m_dsts.find(rtpSId);
  return it == m_dsts.end() ? 0 : it->second.size();
}

uint32_t CRtpSwitchMgr::FindOrCreateSwitch(const sockaddr_storage& local) {
  if (const auto found = FindSwitch(local)) return *found;
  const uint32_t id = dsCreateRtpSwitch(m_dsId, &local, 0);
  // Only a switch the data switch made is recorded: a failed create must not
  // stand for the address from now on.
  if (id != kNoRtpSwitch) m_addrs[id] = local;
  return id;
}

bool CRtpSwitchMgr::MakeRuleAddrs(const mt::TNetAddr& local, const mt::TNetAddr& dst, int bSrc, int bMod,
                                  const mt::TNetAddr& src, const mt::TNetAddr& mod, bool create, uint32_t* rtpSId,
                                  TDSNetAddr* srcRec, TDSNetAddr* modRec, TDSNetAddr* dstRec) {
  *srcRec = EmptyEp();
  *modRec = EmptyEp();
  *dstRec = EmptyEp();
  NetAddrToSockAddr(dst, &dstRec->addr);
  if (bSrc) NetAddrToSockAddr(src, &srcRec->addr);
  if (bMod) NetAddrToSockAddr(mod, &modRec->addr);
  sockaddr_storage localAddr;
  NetAddrToSockAddr(local, &localAddr);
  *rtpSId = create ? FindOrCreateSwitch(localAddr) : FindSwitch(localAddr).value_or(kNoRtpSwitch);
  return *rtpSId != kNoRtpSwitch;
}

void CRtpSwitchMgr::RemoveDstRecord(uint32_t rtpSId, const TDSNetAddr& dst) {
  std::lock_guard<std::mutex> lock(m_lock);
  ForgetDst(rtpSId, dst);
}

void CRtpSwitchMgr::ForgetDst(uint32_t rtpSId, const TDSNetAddr& dst) {
  auto& list = m_dsts[rtpSId];
  list.remove_if([&dst](const TDSNetAddr& rec) { return SameSockAddr(rec.addr, dst.addr); });
  if (!list.empty()) return;
  m_dsts.erase(rtpSId);
  dsDestroyRtpSwitch(m_dsId, rtpSId);
  std::erase_if(m_addrs, [rtpSId](const auto& entry) { return entry.first == rtpSId; });
}

void CRtpSwitchMgr::SetRuleCallObserver(RuleCallObserver observer) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_observer = std::move(observer);
}

void CRtpSwitchMgr::Observe(const TRuleCall& call) const {
  if (m_observer) m_observer(call);
}

int CRtpSwitchMgr::AddRule(bool rtpRtcp, const mt::TNetAddr& local, const mt::TNetAddr& dst, int bRtp, int bSrc,
                           int bMod, const mt::TNetAddr& src, const mt::TNetAddr& mod, uint64_t ruleType) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_dsId == -1) return 0;
  uint32_t id = kNoRtpSwitch;
  TDSNetAddr srcRec, modRec, dstRec;
  if (!MakeRuleAddrs(local, dst, bSrc, bMod, src, mod, /*create=*/true, &id, &srcRec, &modRec, &dstRec)) return 0;
  uint32_t res;
  if (rtpRtcp)
    res = dsAddRtpRtcpSwitch(id, &srcRec, &modRec, &dstRec, kRtpSwitchRulePriority, PlainSwitchRuleType(ruleType));
  else if (bRtp)
    res = dsAddRtpSwitch(id, &srcRec, &modRec, &dstRec, kRtpSwitchRulePriority);
  else
    res = dsAddRtcpSwitch(id, &srcRec, &modRec, &dstRec, kRtpSwitchRulePriority);
  Observe({true, rtpRtcp, id, ruleType, rtpRtcp ? PlainSwitchRuleType(ruleType) : ruleType, res});
  // Kept whether or not the data switch took the rule: the switch goes only
  // once every destination added through it was removed again.
  TDSNetAddr kept;
  std::memset(&kept, 0, sizeof kept);
  kept.addr = dstRec.addr;
  m_dsts[id].push_back(kept);
  return res == 1 ? 1 : 0;
}

int CRtpSwitchMgr::RemoveRule(bool rtpRtcp, const mt::TNetAddr& local, const mt::TNetAddr& dst, int bRtp, int bSrc,
                              int bMod, const mt::TNetAddr& src, const mt::TNetAddr& mod, uint64_t ruleType) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_dsId == -1) return 0;
  uint32_t id = kNoRtpSwitch;
  TDSNetAddr srcRec, modRec, dstRec;
  if (!MakeRuleAddrs(local, dst, bSrc, bMod, src, mod, /*create=*/false, &id, &srcRec, &modRec, &dstRec)) return 0;
  uint32_t res;
  if (rtpRtcp)
    res = dsRemoveRtpRtcpSwitch(id, &srcRec, &modRec, &dstRec, PlainSwitchRuleType(ruleType));
  else if (bRtp)
    res = dsRemoveRtpSwitch(id, &srcRec, &modRec, &dstRec);
  else
    res = dsRemoveRtcpSwitch(id, &srcRec, &modRec, &dstRec);
  Observe({false, rtpRtcp, id, ruleType, rtpRtcp ? PlainSwitchRuleType(ruleType) : ruleType, res});
  ForgetDst(id, dstRec);
  return res == 1 ? 1 : 0;
}

int CRtpSwitchMgr::AddSwitch(const mt::TNetAddr& local, const mt::TNetAddr& dst, int bRtp, int bSrc, int bMod,
                             const mt::TNetAddr& src, const mt::TNetAddr& mod) {
  return AddRule(false, local, dst, bRtp, bSrc, bMod, src, mod, bRtp ? DS_RULE_RTP : DS_RULE_RTCP);
}

int CRtpSwitchMgr::RemoveSwitch(const mt::TNetAddr& local, const mt::TNetAddr& dst, int bRtp, int bSrc, int bMod,
                                const mt::TNetAddr& src, const mt::TNetAddr& mod) {
  return RemoveRule(false, local, dst, bRtp, bSrc, bMod, src, mod, bRtp ? DS_RULE_RTP : DS_RULE_RTCP);
}

int CRtpSwitchMgr::AddRtpRtcpSwitch(const mt::TNetAddr& local, const mt::TNetAddr& dst, int bRtp, int bSrc, int bMod,
                                    const mt::TNetAddr& src, const mt::TNetAddr& mod, int option) {
  return AddRule(true, local, dst, bRtp, bSrc, bMod, src, mod, RtpRtcpRuleType(true, bRtp, bSrc, option));
}

int CRtpSwitchMgr::RemoveRtpRtcpSwitch(const mt::TNetAddr& local, const mt::TNetAddr& dst, int bRtp, int bSrc,
                                       int bMod, const mt::TNetAddr& src, const mt::TNetAddr& mod, int option) {
  return RemoveRule(true, local, dst, bRtp, bSrc, bMod, src, mod, RtpRtcpRuleType(false, bRtp, bSrc, option));
}
