#pragma once
// The media RPC server's switch table: one data-switch instance, the RTP
// switches (receive groups) made on it by local address, and the
// destinations added through each switch. An RTP switch lives from the first
// rule added on its local address until the last destination added through
// it is removed.
//
// Threads: Create runs on the starting thread before the server task,
// the rule operations on the server task, Destroy on the stopping thread
// after the task ended. A task a stop gave up on (a method still running
// past the bound) may still be inside a rule operation while a later start
// or stop creates or destroys the instance, or a new task serves rules: one
// lock keeps every operation whole.

#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "dataswitch/dataswitch.h"

namespace mt {
class TNetAddr;
}

// The server's socket address of a schema address: IPv6 (emIpV6) from the
// text of ip_v6 (the any address when it is empty or no address), else IPv4
// with ip as it stands; the port is the low 16 bits of port, in network
// order. scopid is not used. The rest of *out is zero.
void NetAddrToSockAddr(const mt::TNetAddr& addr, sockaddr_storage* out);
// Equal family, address and port (the rest of the storage is not looked at).
bool SameSockAddr(const sockaddr_storage& a, const sockaddr_storage& b);

// Debugging helpers (no caller in the product): "AF_UNSPEC", "AF_INET6",
// "AF_INET" or "Unknown"; and "<prefix> (addr=..., port=..., family=...) ".
const char* GetAddrFamilyName(int family);
void PrintSockAddr(const char* prefix, const sockaddr_storage& addr);

// The rule type the RTP/RTCP methods hand the data switch, from the table of
// rule types: RTP (bRtp non-zero) or RTCP, a source given or not, option 1
// or another.
uint64_t RtpRtcpRuleType(bool add, int bRtp, int bSrc, int option);
// The type a rule of the method's type takes on the switches made here. They
// are plain receive groups (dsCreateRtpSwitch type 0), and the data switch
// takes the down and up bits on mux groups only (it refuses them on a plain
// group): they are left out, so 9 is added as 1 and 262 removed as 258.
uint64_t PlainSwitchRuleType(uint64_t ruleType);

// The priority of every rule added through the server.
inline constexpr uint32_t kRtpSwitchRulePriority = 100;
// "No RTP switch".
inline constexpr uint32_t kNoRtpSwitch = 0xFFFFFFFFu;

class CRtpSwitchMgr {
 public:
  // One data-switch call on a rule, as the observer sees it.
  struct TRuleCall {
    bool add;           // an add (else a remove)
    bool rtpRtcp;       // dsAdd/RemoveRtpRtcpSwitch (else the RTP or RTCP call)
    uint32_t rtpSId;    // the RTP switch
    uint64_t ruleType;  // the method's rule type (1 or 2 for the RTP and RTCP calls)
    uint64_t dsType;    // the type handed to the data switch (ruleType without direction bits)
    uint32_t result;    // the data switch's answer
  };
  using RuleCallObserver = std::function<void(const TRuleCall&)>;

  static CRtpSwitchMgr& Instance();

  // Creates the data-switch instance (keeps one that exists). 1, or 0 when
  // the data switch cannot make one.
  int Create();
  // Destroys the instance and forgets its switches.
  void Destroy();

  // Forgets every destination of the switch equal to dst (family, address,
  // port); when none is left, destroys the switch on the data switch and
  // drops its local address.
  void RemoveDstRecord(uint32_t rtpSId, const TDSNetAddr& dst);

  // The rule operations: non-zero when the data switch took (removed) the rule.
  int AddSwitch(const mt::TNetAddr& local, const mt::TNetAddr& dst, int bRtp, int bSrc, int bMod,
                const mt::TNetAddr& src, const mt::TNetAddr& mod);
  int RemoveSwitch(const mt::TNetAddr& local, const mt::TNetAddr& dst, int bRtp, int bSrc, int bMod,
                   const mt::TNetAddr& src, const mt::TNetAddr& mod);
  int AddRtpRtcpSwitch(const mt::TNetAddr& local, const mt::TNetAddr& dst, int bRtp, int bSrc, int bMod,
                       const mt::TNetAddr& src, const mt::TNetAddr& mod, int option);
  int RemoveRtpRtcpSwitch(const mt::TNetAddr& local, const mt::TNetAddr& dst, int bRtp, int bSrc, int bMod,
                          const mt::TNetAddr& src, const mt::TNetAddr& mod, int option);

  // What the table holds (for the debug view and the tests).
  size_t SwitchCount() const;
  // The RTP switch recorded for `local`, if any.
  std::optional<uint32_t> SwitchOf(const sockaddr_storage& local) const;
  size_t DstCount(uint32_t rtpSId) const;

  // Tests: sees every rule call after the data switch answered (null: none),
  // on the thread of the call, under the table's lock (it must not call
  // back into the table).
  void SetRuleCallObserver(RuleCallObserver observer);

 private:
  CRtpSwitchMgr() = default;
  // The parts of the operations; the caller holds m_lock.
  //
  // The RTP switch made on `local`, creating it on the data switch when none
  // is. kNoRtpSwitch when the data switch could not make one (nothing is
  // recorded then).
  uint32_t FindOrCreateSwitch(const sockaddr_storage& local);
  // The three endpoints of a rule (source and mod only when given, else
  // empty) and the RTP switch of `local`, found or (with create) made.
  // false when there is none.
  bool MakeRuleAddrs(const mt::TNetAddr& local, const mt::TNetAddr& dst, int bSrc, int bMod, const mt::TNetAddr& src,
                     const mt::TNetAddr& mod, bool create, uint32_t* rtpSId, TDSNetAddr* srcRec, TDSNetAddr* modRec,
                     TDSNetAddr* dstRec);
  std::optional<uint32_t> FindSwitch(const sockaddr_storage& local) const;
  void ForgetDst(uint32_t rtpSId, const TDSNetAddr& dst);
  int AddRule(bool rtpRtcp, const mt::TNetAddr& local, const mt::TNetAddr& dst, int bRtp, int bSrc, int bMod,
              const mt::TNetAddr& src, const mt::TNetAddr& mod, uint64_t ruleType);
  int RemoveRule(bool rtpRtcp, const mt::TNetAddr& local, const mt::TNetAddr& dst, int bRtp, int bSrc, int bMod,
                 const mt::TNetAddr& src, const mt::TNetAddr& mod, uint64_t ruleType);
  void Observe(const TRuleCall& call) const;

  int32_t m_dsId = -1;
  std::map<uint32_t, sockaddr_storage> m_addrs;     // RTP switch -> its local address
  std::map<uint32_t, std::list<TDSNetAddr>> m_dsts;  // RTP switch -> destinations added through it
  RuleCallObserver m_observer;
  mutable std::mutex m_lock;  // every member above
};
