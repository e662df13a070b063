// The library's field trials the engine installs: the bandwidth estimator's
// second loss-based controller stays off. In this library its estimate has
// no ceiling: on a connection that sends only probes (a screen share whose
// capture gives no pictures) it grows until the rate overflows and the
// library aborts the process (seen minutes into such a share through the
// bridge program, its check "value >= 0" failing in the loss-based
// controller's candidates).

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "webrtchelper.h"

namespace coretrialstest {

TEST(CoreTrials, TheSecondLossBasedEstimatorIsOffAndEveryTrialIsNamedOnce) {
  std::map<std::string, std::string> trials;
  for (const auto& [name, value] : mtrtcmp::WebRTCHelper::fieldTrials()) {
    EXPECT_TRUE(trials.emplace(name, value).second) << name << " given twice";
  }
  ASSERT_EQ(trials.count("WebRTC-Bwe-LossBasedBweV2"), 1u);
  EXPECT_EQ(trials["WebRTC-Bwe-LossBasedBweV2"], "Enabled:false");
}

}  // namespace coretrialstest
