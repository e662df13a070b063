// The adapter's debug commands, run as the shell runs them: what each posts,
// to the adapter (124) or the agent (108), as rows.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "adp/agentadp_cmd.h"
#include "adp/agentadp_ins.h"
#include "adp_fixture.h"
#include "zur/shell.h"

namespace {

using adptest::Posted;
using adptest::RecordBytes;
using adptest::TextBytes;

struct AdpCmdRow {
  const char* name;
  const char* line;
  std::vector<Posted> posts;
};

TAlarmInfo CmdAlarm(uint32_t code, int32_t status) {
  TAlarmInfo a{};
  a.m_dwCodeId = code;
  a.m_nStatus = status;
  std::strcpy(a.m_achReportTime, "2014/05/08:12:08:08");
  return a;
}

TAgtBandwidth CmdBandwidth() {
  TAgtBandwidth b{};
  b.m_dwSendBandwidth = 512;
  b.m_wSendDropRate = 8;
  b.m_dwRecvBandwidth = 256;
  b.m_wRecvDropRate = 6;
  return b;
}

std::vector<AdpCmdRow> AdpCmdRows() {
  const uint32_t pfm[3] = {50, 75, 85};
  return {
      {"VerTwoPostsZero", "mtagentadprptver 2", {Posted::Self(EV_VERSION_MSG, RecordBytes(uint32_t{0}))}},
      {"VerOnePostsOne", "mtagentadprptver 1", {Posted::Self(EV_VERSION_MSG, RecordBytes(uint32_t{1}))}},
      {"StartCapOther", "mtagentadpstartcap 7", {Posted::Agent(EV_PACKETCAPTURE_START_REQ, TextBytes("E1"))}},
      {"StartCapOne", "mtagentadpstartcap 1", {Posted::Agent(EV_PACKETCAPTURE_START_REQ, TextBytes("eth1"))}},
      {"StartCapZero", "mtagentadpstartcap 0", {Posted::Agent(EV_PACKETCAPTURE_START_REQ, TextBytes("eth0"))}},
      {"RegPostsNothing", "mtagentadpreg", {}},
      {"HelpPostsNothing", "mtagentadphelp", {}},
      {"Logout", "mtagentadplogout", {Posted::Self(EV_LOGOUT_REQ)}},
      {"Alarm", "mtagentadprptalarm 1001 1", {Posted::Self(EV_ALARM_MSG, RecordBytes(CmdAlarm(1001, 1)))}},
      {"PfmInfo", "mtagentadprptpfminfo", {Posted::Self(EV_PFMINFO_MSG, RecordBytes(pfm))}},
      {"Bandwidth", "mtagentadpbw", {Posted::Self(EV_BANDWIDTH_MSG, RecordBytes(CmdBandwidth()))}},
      {"ExportLog", "mtagentadpexportlog", {Posted::Agent(EV_GETLOG_REQ)}},
      {"GetLog", "mtagentadpgetlog", {Posted::Agent(EV_GETLOG_REQ)}},
      {"StopCap", "mtagentadpstopcap", {Posted::Agent(EV_PACKETCAPTURE_STOP_REQ)}},
      {"PerfRequest", "mtagentadprptdev", {Posted::Agent(EV_PFMINFO_REQ, TextBytes("dev"))}},
  };
}

class AdpCmdTest : public ::testing::TestWithParam<AdpCmdRow> {
 protected:
  static void SetUpTestSuite() { AgentAdpRegCommands(); }
  adptest::PostSinks sinks_;
};

TEST_P(AdpCmdTest, Posts) {
  const AdpCmdRow& row = GetParam();
  int result = -1;
  ASSERT_EQ(ZurShellRunLine(row.line, &result), 0) << row.line;
  EXPECT_EQ(result, 0);
  EXPECT_EQ(sinks_.Collect(), row.posts);
}

INSTANTIATE_TEST_SUITE_P(Rows, AdpCmdTest, ::testing::ValuesIn(AdpCmdRows()),
                         [](const auto& info) { return std::string(info.param.name); });

// The records of the report commands: their size, and the values the agent's side reads.
TEST(AdpCmd, ReportRecords) {
  adptest::PostSinks sinks;
  AgentAdpRegCommands();
  int result = -1;
  for (const char* line : {"mtagentadprptsconsvr", "mtagentadprptconsvr", "mtagentadprptconfinfo 1", "mtagentadpnet"}) {
    ASSERT_EQ(ZurShellRunLine(line, &result), 0) << line;
  }
  const std::vector<Posted> got = sinks.Collect();
  ASSERT_EQ(got.size(), 4u);
  ASSERT_EQ(got[0].content.size(), sizeof(TAgtSrvTypeList));
  TAgtSrvTypeList types;
  std::memcpy(&types, got[0].content.data(), sizeof types);
  EXPECT_EQ(types.m_byCount, 3);
  EXPECT_STREQ(types.m_aachSrvType[2], "SUS");
  ASSERT_EQ(got[1].content.size(), sizeof(TAgtSrvStateList));
  ASSERT_EQ(got[2].event, EV_CONF_INFO);
  TAgtConfInfo conf;
  ASSERT_EQ(got[2].content.size(), sizeof conf);
  std::memcpy(&conf, got[2].content.data(), sizeof conf);
  EXPECT_EQ(conf.m_byMtState, 2);
  EXPECT_EQ(conf.m_dwBitrate, 328u);
  EXPECT_EQ(std::strlen(conf.m_achConfE164), 13u);
  EXPECT_EQ(got[3].event, EV_NETINFO_MSG);
}

}  // namespace

// The status dump of the real adapter: the shell's call returns at once (the
// platform holds the application while it calls the dump) and the status
// prints on the adapter's own task.
TEST(AdpCmd, ShowPrintsTheStatusFromTheAdaptersTask) {
  AgentAdpRegCommands();
  adptest::AdpOnTheBus fx;
  ASSERT_TRUE(fx.Nms().Start());
  fx.StartAdapter();
  ::testing::internal::CaptureStdout();
  int result = -1;
  ASSERT_EQ(ZurShellRunLine("mtagentadpshow", &result), 0);
  EXPECT_EQ(result, 0);
  std::string printed;
  const bool shown = fx.Bus().RunUntil([&] {
    printed += ::testing::internal::GetCapturedStdout();
    const bool done = printed.find("CurStatus is ") != std::string::npos;
    if (!done) ::testing::internal::CaptureStdout();
    return done;
  });
  if (!shown) printed += ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(shown) << printed;
}
