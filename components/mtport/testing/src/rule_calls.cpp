#include "mtporttest/rule_calls.h"

#include <utility>

#include "rtp_switch_mgr.h"

namespace mtporttest {

RuleCalls::RuleCalls() {
  CRtpSwitchMgr::Instance().SetRuleCallObserver([this](const CRtpSwitchMgr::TRuleCall& c) {
    std::lock_guard lock(mu_);
    calls_.push_back(TRuleCall{c.add, c.rtpRtcp, c.rtpSId, c.ruleType, c.dsType, c.result});
  });
}

RuleCalls::~RuleCalls() { CRtpSwitchMgr::Instance().SetRuleCallObserver(nullptr); }

std::vector<TRuleCall> RuleCalls::Take() {
  std::lock_guard lock(mu_);
  return std::exchange(calls_, {});
}

}  // namespace mtporttest
