#pragma once
// The data-switch calls the media RPC server's switch table makes on rules,
// as its task reports them, from construction to destruction of a
// RuleCalls (one at a time in a program).
//
//   mtporttest::RuleCalls calls;
//   ... RPC_AddRtpRtcpSwitch(...) ...
//   const auto made = calls.Take();   // made[0].ruleType, made[0].result ...

#include <cstdint>
#include <mutex>
#include <vector>

namespace mtporttest {

// One data-switch call on a rule.
struct TRuleCall {
  bool add = false;       // an add (else a remove)
  bool rtpRtcp = false;   // the RTP-RTCP call (else the RTP or RTCP call)
  uint32_t rtpSId = 0;    // the RTP switch
  uint64_t ruleType = 0;  // the method's rule type (1 or 2 for the RTP and RTCP calls)
  uint64_t dsType = 0;    // the type handed to the data switch (without the direction bits)
  uint32_t result = 0;    // the data switch's answer
};

class RuleCalls {
 public:
  RuleCalls();
  ~RuleCalls();
  RuleCalls(const RuleCalls&) = delete;
  RuleCalls& operator=(const RuleCalls&) = delete;
  // The calls since the last Take (or construction).
  std::vector<TRuleCall> Take();

 private:
  std::mutex mu_;
  std::vector<TRuleCall> calls_;
};

}  // namespace mtporttest
