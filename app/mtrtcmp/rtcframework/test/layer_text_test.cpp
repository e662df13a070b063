// The layer's process set-up: SDP masking, the log hand-over, field trials.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "rtc_base/logging.h"
#include "rtcframework/rtcframework.h"
#include "system_wrappers/include/field_trial.h"

namespace {

// Feeds the library's process-wide helpers and reads the effect back: text through MaskSdpSecrets,
// RTC_LOG lines through a CallbackLogger into LayerLogLines, and field trials through the lookups
// in webrtc::field_trial. The tests share the state of one process, so those that set field trials
// end with an empty dictionary and the logger test ends with Stop.
struct LayerMaskCase {
  const char* name;
  const char* sdp;
  const char* masked;
};

// The rows fix where a password starts and ends. After "a=ice-pwd:", "pwd: " or "pwd=" it runs to
// a space, line break or end of text; in "Cand[...]" it is the field behind the ufrag, which an
// IPv6 address with its own colons must not shift. An empty password stays empty, and "pwd" as a
// ufrag value is no trigger.
const LayerMaskCase kLayerMaskCases[] = {
    {"crlf", "v=0\r\na=ice-ufrag:abcd\r\na=ice-pwd:s3cr3tPassw0rd\r\na=fingerprint:sha-256 AA\r\n",
     "v=0\r\na=ice-ufrag:abcd\r\na=ice-pwd:***\r\na=fingerprint:sha-256 AA\r\n"},
    {"lf", "a=ice-pwd:one\na=ice-pwd:two\n", "a=ice-pwd:***\na=ice-pwd:***\n"},
    {"at end without line break", "m=audio 9\r\na=ice-pwd:tail", "m=audio 9\r\na=ice-pwd:***"},
    {"empty value stays empty", "a=ice-pwd:\r\nx", "a=ice-pwd:\r\nx"},
    {"inside a log line", "set remote: a=ice-pwd:zz extra\r\n", "set remote: a=ice-pwd:*** extra\r\n"},
    {"the library's own transport line", "Set ICE ufrag: Ab12 pwd: Zx9+/q on transport 0",
     "Set ICE ufrag: Ab12 pwd: *** on transport 0"},
    {"key=value form", "ice_params ufrag=Ab12 pwd=Zx9+/q", "ice_params ufrag=Ab12 pwd=***"},
    {"the library's candidate, IPv6",
     "Gathered candidate: Cand[:3962010738:1:udp:2122265343:[fd00:0:0:x:x]:53880:local::0:ehcG:Pmo+QGP/9:2:0:0] x",
     "Gathered candidate: Cand[:3962010738:1:udp:2122265343:[fd00:0:0:x:x]:53880:local::0:ehcG:***:2:0:0] x"},
    {"two candidates, IPv4",
     "Cand[:1:1:udp:2:127.0.0.1:5000:local::0:uf:pw1:1:0:0] Cand[:1:1:udp:2:127.0.0.1:5001:host:1.2.3.4:9:uf:pw2:1:10:0]",
     "Cand[:1:1:udp:2:127.0.0.1:5000:local::0:uf:***:1:0:0] Cand[:1:1:udp:2:127.0.0.1:5001:host:1.2.3.4:9:uf:***:1:10:0]"},
    {"a candidate without a password", "Cand[:1:1:udp:2:127.0.0.1:5000:local::0:uf::1:0:0]",
     "Cand[:1:1:udp:2:127.0.0.1:5000:local::0:uf::1:0:0]"},
    {"an unclosed candidate", "Cand[:1:1:udp", "Cand[:1:1:udp"},
    {"nothing to mask", "a=ice-ufrag:pwd\r\na=ice-pwdx\r\n", "a=ice-ufrag:pwd\r\na=ice-pwdx\r\n"},
    {"empty text", "", ""},
};

TEST(LayerText, MaskSdpSecretsHidesEveryIcePassword) {
  for (const LayerMaskCase& c : kLayerMaskCases) {
    EXPECT_EQ(rtcf::MaskSdpSecrets(c.sdp), c.masked) << c.name;
  }
}

TEST(LayerText, SdpTypeNames) {
  // Compares the characters, as the function hands out C strings and their addresses say nothing.
  EXPECT_STREQ(rtcf::SdpTypeName(rtcf::SessionDescription::Type::kOffer), "offer");
  EXPECT_STREQ(rtcf::SdpTypeName(rtcf::SessionDescription::Type::kPrAnswer), "pranswer");
  EXPECT_STREQ(rtcf::SdpTypeName(rtcf::SessionDescription::Type::kAnswer), "answer");
  EXPECT_STREQ(rtcf::SdpTypeName(rtcf::SessionDescription::Type::kRollback), "rollback");
}

struct LayerLogLines {
  // Held by the callback and the readers alike, since library threads may log while the test
  // reads.
  std::mutex mutex;
  std::vector<std::pair<rtcf::LogSeverity, std::string>> lines;

  bool Has(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& line : lines) {
      if (line.second.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST(LayerText, CallbackLoggerHandsOutMaskedLinesAtItsSeverity) {
  LayerLogLines got;
  rtcf::CallbackLogger logger(rtcf::LogSeverity::kWarning);
  logger.Start([&got](rtcf::LogSeverity severity, const std::string& line) {
    std::lock_guard<std::mutex> lock(got.mutex);
    got.lines.emplace_back(severity, line);
  });
  RTC_LOG(LS_INFO) << "layer-test below the level";
  // One message of two lines: the mask must stop at the line break, and the final '0' checked
  // below shows that the rest survived.
  RTC_LOG(LS_WARNING) << "layer-test remote a=ice-pwd:hunter2\r\na=mid:0";
  // Checked with no wait, so the callback must have run before the logging statement ends.
  EXPECT_FALSE(got.Has("below the level"));
  EXPECT_TRUE(got.Has("a=ice-pwd:***"));
  EXPECT_FALSE(got.Has("hunter2"));
  {
    // The block frees the lock before the next RTC_LOG, whose callback takes the same mutex and
    // would otherwise deadlock.
    std::lock_guard<std::mutex> lock(got.mutex);
    ASSERT_FALSE(got.lines.empty());
    EXPECT_EQ(got.lines.back().first, rtcf::LogSeverity::kWarning);
    EXPECT_EQ(got.lines.back().second.back(), '0');  // no trailing line break
  }

  // Takes effect on the running logger, without another Start.
  logger.set_severity(rtcf::LogSeverity::kError);
  RTC_LOG(LS_WARNING) << "layer-test raised level";
  EXPECT_FALSE(got.Has("raised level"));

  logger.set_severity(rtcf::LogSeverity::kInfo);
  // Started again without a Stop in between, after the level was lowered; an info line has to come
  // through now.
  logger.Start([&got](rtcf::LogSeverity severity, const std::string& line) {
    std::lock_guard<std::mutex> lock(got.mutex);
    got.lines.emplace_back(severity, line);
  });
  RTC_LOG(LS_INFO) << "layer-test now above the level";
  EXPECT_TRUE(got.Has("now above the level"));

  logger.Stop();
  RTC_LOG(LS_ERROR) << "layer-test after stop";
  EXPECT_FALSE(got.Has("after stop"));
}

TEST(LayerText, ProcessSetUpMayBeRepeated) {
  EXPECT_TRUE(rtcf::InitializeSSL());
  rtcf::SetupInternalTracer();
  rtcf::SetupInternalTracer();  // the library itself takes it once only
  EXPECT_TRUE(rtcf::CleanupSSL());
  // Leaves SSL set up again for tests that run later in the process.
  EXPECT_TRUE(rtcf::InitializeSSL());
}

TEST(LayerText, FieldTrialsReachTheLibrary) {
  // The slash separates names and values in the library's trial string. Taken as it is, the second
  // entry would give "Bad/Name/x/", which reads as trial "Bad" with value "Name"; the lookup of
  // "Bad" proves that it was dropped.
  rtcf::InitFieldTrialDictionary({{"WebRTC-LayerTestTrial", "Enabled"}, {"Bad/Name", "x"}});
  EXPECT_EQ(webrtc::field_trial::FindFullName("WebRTC-LayerTestTrial"), "Enabled");
  EXPECT_EQ(webrtc::field_trial::FindFullName("Bad"), "");
  rtcf::InitFieldTrialDictionary({});
  EXPECT_EQ(webrtc::field_trial::FindFullName("WebRTC-LayerTestTrial"), "");
}

TEST(LayerText, OneFieldTrialIsAddedChangedAndTakenOutBesideTheOthers) {
  rtcf::InitFieldTrialDictionary({{"WebRTC-LayerKept", "Enabled"}});
  rtcf::SetFieldTrial("WebRTC-LayerOne", "Enabled-1");
  EXPECT_EQ(webrtc::field_trial::FindFullName("WebRTC-LayerOne"), "Enabled-1");
  rtcf::SetFieldTrial("WebRTC-LayerOne", "Enabled-2");
  EXPECT_EQ(webrtc::field_trial::FindFullName("WebRTC-LayerOne"), "Enabled-2");
  EXPECT_EQ(webrtc::field_trial::FindFullName("WebRTC-LayerKept"), "Enabled");
  // An empty value takes the trial out. The full string checked below shows that no leftover such
  // as "WebRTC-LayerOne//" stays behind.
  rtcf::SetFieldTrial("WebRTC-LayerOne", "");
  EXPECT_EQ(webrtc::field_trial::FindFullName("WebRTC-LayerOne"), "");
  EXPECT_EQ(webrtc::field_trial::FindFullName("WebRTC-LayerKept"), "Enabled");
  EXPECT_STREQ(webrtc::field_trial::GetFieldTrialString(), "WebRTC-LayerKept/Enabled/");
  rtcf::SetFieldTrial("Bad/Name", "x");  // refused as the dictionary refuses it
  EXPECT_STREQ(webrtc::field_trial::GetFieldTrialString(), "WebRTC-LayerKept/Enabled/");
  rtcf::InitFieldTrialDictionary({});
}

}  // namespace
