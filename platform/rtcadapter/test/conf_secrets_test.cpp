// Conference passwords never reach the adapter's frame log: the received
// frames' log line and the text of every sent frame show them masked.

#include <gtest/gtest.h>

#include <atomic>

#include <string>
#include <vector>

#include "adapter_state.h"
#include "conf_fixture.h"
#include "rtcadaptertest/receive_bench.h"
#include "rtc_log.h"
#include "transport_client.h"

namespace {

using conftest::ConfFixture;
using conftest::SetText;

// A frame of the server for the bench's call with the given "data" text.
std::string SecretsFrame(const char* msgid, const std::string& data) {
  return std::string("{\"callid\":\"") + rtcadaptertest::kBenchCallId + "\",\"cseq\":4,\"data\":" + data +
         ",\"from\":\"" + rtcadaptertest::kBenchServer + "\",\"msgid\":\"" + msgid + "\",\"to\":\"" +
         rtcadaptertest::kBenchLocal + "\"}\n";
}

// Received: the log line every frame gets at detail level.
TEST(ConfSecretsReceived, ConferencePasswordsAreMaskedInTheFrameLog) {
  ASSERT_TRUE(rtcadaptertest::ReceiveBenchUp());
  rtcadaptertest::ReceiveBenchReset();
  const std::vector<std::string> received = {
      SecretsFrame("confinfo_ind", "{\"confname\":\"weekly\",\"confpwd\":\"cinfo-secret\",\"duration\":60}"),
      SecretsFrame("modifyConfInfo_req", "{\"password\":\"modify-secret\",\"type\":3}"),
      SecretsFrame("confPassword_rsp", "{\"confpwd\":\"rsp-secret\"}"),
  };
  // The worker reads both while it logs: stored as the debug commands do.
  std::atomic_ref<int32_t> level(g_tRtcAdapter.LogLevel);
  std::atomic_ref<int32_t> filter(g_tRtcAdapter.LogFilter);
  const int32_t saved_level = level.load();
  const int32_t saved_filter = filter.load();
  level.store(LOG_DETAIL);
  filter.store(2);  // stdout
  testing::internal::CaptureStdout();
  for (const std::string& frame : received) rtcadaptertest::ReceiveBenchText(frame.data(), frame.size());
  const std::string out = testing::internal::GetCapturedStdout();
  level.store(saved_level);
  filter.store(saved_filter);
  EXPECT_EQ(rtcadaptertest::ReceiveBenchUpCalls(), (std::vector<std::string>{"conf:63", "conf:42", "conf:53"}));
  rtcadaptertest::ReceiveBenchDown();
  for (const char* secret : {"cinfo-secret", "modify-secret", "rsp-secret"}) {
    EXPECT_EQ(out.find(secret), std::string::npos) << secret;
  }
  EXPECT_NE(out.find("\"confname\":\"weekly\""), std::string::npos) << "the frame itself is logged";
  EXPECT_NE(out.find(std::string("\"confpwd\":\"") + RtcMasked() + "\""), std::string::npos);
}

// Sent: what the log shows of a frame sent.
class ConfSecretsSent : public ConfFixture {};

TEST_F(ConfSecretsSent, SentFramesShowNoPassword) {
  TRtcModifyConfInfo modify{};
  modify.m_nType = kRtcModPassword;
  SetText(modify.m_achPassword, "new-secret");
  TRtcConfInfo info{};
  SetText(info.m_achConfPwd, "info-secret");
  const std::string pwd = "answer-secret";
  ASSERT_EQ(Send(42, &modify), 0);
  ASSERT_EQ(Send(63, &info), 0);
  ASSERT_EQ(Send(emRtcConfConfPasswordRsp, reinterpret_cast<const uint8_t*>(pwd.c_str()),
                 static_cast<uint16_t>(pwd.size() + 1)),
            0);
  std::vector<std::string> sent = Sent(tp_);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_NE(sent[2].find("answer-secret"), std::string::npos) << "the peer gets the password";
  // The bodies of the two requests as their members stand on the wire.
  sent.push_back(SecretsFrame("modifyConfInfo_req", "{\"password\":\"new-secret\",\"type\":3}"));
  sent.push_back(SecretsFrame("confinfo_ind", "{\"confpwd\":\"info-secret\",\"dualmod\":0}"));
  for (const std::string& frame : sent) {
    const std::string shown = RtcTpMaskedText(frame.data(), frame.size());
    for (const char* secret : {"new-secret", "info-secret", "answer-secret"}) {
      EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
    }
  }
}

}  // namespace
