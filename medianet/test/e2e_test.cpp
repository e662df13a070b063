// The library end to end, the way an application uses it: pairs of handles
// over 127.0.0.1 through the seeded lossy relay, driven only through the
// public handle API (and the binding where a case says so). Each case is a
// row of one table, runs in a process of its own, is bounded in time, and
// prints one line of its figures ("[e2e <case>] ...") so that a failure
// says what fell short. Each case lives in e2e_case_<name>.h.

#include <gtest/gtest.h>

#include "source/core/mnet_webrtc_wrapper.h"
#include "test/e2e_case_audio.h"
#include "test/e2e_case_avsync.h"
#include "test/e2e_case_bandwidth.h"
#include "test/e2e_case_binding.h"
#include "test/e2e_case_bwtest.h"
#include "test/e2e_case_legacy.h"
#include "test/e2e_case_srtp.h"
#include "test/e2e_case_video.h"
#include "test/e2e_kit.h"

namespace e2e_test {

struct Case {
  const char* name;
  void (*run)();
};

const Case kCases[] = {
    {"VideoWithNackAndFecThroughLoss", RunVideoCase},
    {"BandwidthEstimateFollowsLoss", RunBandwidthCase},
    {"AudioThroughJitterAndLoss", RunAudioCase},
    {"LegacyFramesWithFecAndResend", RunLegacyCase},
    {"AudioVideoSyncThroughSkew", RunAvSyncCase},
    {"VideoThroughTheBinding", RunBindingCase},
    {"BandwidthTestAgainstThrottledServer", RunBandwidthTestCase},
    {"VideoWithSrtpThroughBitFlips", RunSrtpCase},
};

class E2e : public ::testing::TestWithParam<Case> {
 protected:
  // The cases read the library's log lines as well as its file: the
  // library's start opens the log only on its first call in the process,
  // so a case after tests that stopped it opens it again (in its default
  // folder, as the first start in a fresh process does).
  void SetUp() override {
    if (!mnet_log_inited()) ASSERT_EQ(mnet_log_init(), 0);
  }
  static void TearDownTestSuite() {
    mnet_log_uninit();
    webrtc_wrapper_fini();
  }
};

TEST_P(E2e, Case) { GetParam().run(); }

INSTANTIATE_TEST_SUITE_P(Library, E2e, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace e2e_test
