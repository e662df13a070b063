// Conference control messages the RTC service sends in every meeting
// (conference-information subscription, terminal information requests and
// custom messages) leave the adapter and reach the server.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace e2e {
namespace {

// Adds nothing to E2eTest. The suite gets its own name, and the inherited SetUp and TearDown run
// around its test.
class ConfSendE2eTest : public E2eTest {};

TEST_F(ConfSendE2eTest, ServiceControlMessagesReachTheServer) {
  ASSERT_TRUE(fake_.Start());
  InitAdapter();
  const int hCall = ConnectedCall(fake_, "confsend-call", 9);
  ASSERT_GE(hCall, 0);
  ASSERT_FALSE(OpenTransport(hCall).empty());
  // Emptied after the call and the transport are up, so the two log checks at the end judge what
  // the sends below wrote and not the set-up.
  AdapterLog::Clear();

  TRtcConfSubscribe subscribe{};
  subscribe.m_nConfSubStatus = 1;
  subscribe.m_nConfSubMsgType = 2;
  TRtcTermInfoCmdList terminals{};
  terminals.m_wNum = 1;
  terminals.m_atCmd[0].m_tLabel = TRtcLabel{1, 3};
  TRtcTypeValue custom{};
  SetText(custom.m_achType, "GetRangeTerlistReq");
  SetText(custom.m_achValue, "{\"begin\":0,\"count\":64}");
  // The three records have different types, so a row holds an untyped pointer and the matching
  // sizeof. The pointers refer to the locals above, which must stay in scope for the loop.
  struct Row {
    uint16_t type;
    const char* msgid;
    const void* rec;
    size_t len;
  } const rows[] = {
      {68, "confSubscribe_cmd", &subscribe, sizeof subscribe},
      {69, "terminalInfo_cmd", &terminals, sizeof terminals},
      {82, "custom_msg", &custom, sizeof custom},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.msgid);
    EXPECT_EQ(SendConf(hCall, row.type, row.rec, row.len), 0);
    const std::vector<Json::Value> got = fake_.Wait(row.msgid);
    // Stops the test on a missing message, since the checks below index got[0].
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["callid"], "confsend-call");
    EXPECT_EQ(got[0]["msgid"], row.msgid);
    EXPECT_FALSE(got[0].isMember("branch")) << "no transaction";
  }
  EXPECT_FALSE(AdapterLog::Contains("not supported yet"));
  EXPECT_FALSE(AdapterLog::Contains("leave, error"));
}

}  // namespace
}  // namespace e2e
