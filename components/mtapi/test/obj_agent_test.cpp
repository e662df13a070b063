// The agent member of a session's base function set through the real API of
// this process: the management side's requests and the agent's answers
// become observer events; the desktop's reports and answers post their
// records to the access application.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "mtagent.h"
#include "mtapi/apistruct_structagent.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_features.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "obj_fixture.h"
#include "structagent.pb.h"

namespace obj_agent_test {

using objtest::ObjEvent;

class ObjAgentTest : public objtest::ObjApiTest {};

void AgentNoData(const ObjEvent& e) {
  EXPECT_FALSE(e.has1);
  EXPECT_FALSE(e.has2);
  EXPECT_EQ(e.len1, 0u);
  EXPECT_EQ(e.len2, 0u);
}

std::function<void(const ObjEvent&)> AgentValue(uint32_t v) {
  return [v](const ObjEvent& e) {
    EXPECT_EQ(objtest::U32Of(e.data1), v);
    EXPECT_FALSE(e.has2);
    EXPECT_EQ(e.len2, 0u);
  };
}

TEST_F(ObjAgentTest, EveryNotificationOfTheMapWithItsEdges) {
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_Agent_PackLog_Ntf, {}, 1597, AgentNoData},
      {ev::Ev_MT_BLL_Agent_SetPackLogInfo_Ntf, {{"mt.TU32", "value: 0"}}, 1595, AgentValue(0)},
      {ev::Ev_MT_BLL_Agent_SetPackLogInfo_Ntf, {{"mt.TU32", "value: 7"}}, 1595, AgentValue(7)},
      {ev::Ev_MT_BLL_Agent_SetPackLogInfo_Ntf, {}, 0, {}},
      {ev::Ev_MT_BLL_Agent_SetPackLogInfo_Ntf, {{"mt.TBOOL32", "value: true"}}, 0, {}},
      {ev::Ev_MT_BLL_Agent_StartUploadLog_Rsp, {{"mt.TU32", "value: 3"}}, 1596, AgentValue(3)},
      {ev::Ev_MT_BLL_Agent_StartUploadLog_Rsp, {}, 0, {}},
      {ev::Ev_MT_BLL_Agent_DevicePerformance_Ntf, {}, 1598, AgentNoData},
      {ev::Ev_MT_BLL_Agent_ReportDevicePerformance_Rsp, {{"mt.TU32", "value: 0"}}, 1599, AgentValue(0)},
      {ev::Ev_MT_BLL_Agent_ReportDevicePerformance_Rsp, {}, 0, {}},
      {ev::Ev_MT_BLL_Agent_PackFileState_Rsp, {}, 1602, AgentNoData},
      {ev::Ev_MT_BLL_Agent_PackFileState_Rsp, {{"mt.TU32", "value: 2"}}, 1602, AgentNoData},
      {ev::Ev_MT_BLL_GetStartNetCapture_Cmd, {{"mt.TBOOL32", "value: true"}}, 1700, AgentNoData},
      {ev::Ev_MT_BLL_GetStartNetCapture_Cmd, {}, 1700, AgentNoData},
  };
  RunNtfRows(rows);
}

// The two notifications without data log their lines through their rows.
TEST_F(ObjAgentTest, NotificationsLogTheirLines) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "obj_agent_ntf_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  Deliver(ev::Ev_MT_BLL_Agent_PackLog_Ntf, {});
  Deliver(ev::Ev_MT_BLL_Agent_DevicePerformance_Ntf, {});
  log.Stop();
  EXPECT_EQ(EventsOf(1597).size(), 1u);
  EXPECT_EQ(EventsOf(1598).size(), 1u);
  const std::string text = log.Text();
  EXPECT_TRUE(objtest::HasLogRecord(text, "[CMtAgent::OnAgentPackLogNtf]")) << text;
  EXPECT_TRUE(objtest::HasLogRecord(text, "[CMtAgent::OnAgentDevicePerformanceNtf]")) << text;
  EXPECT_EQ(log.Errors(), "");
}

void AgentDeviceCounts(const CMtMsg& m, int mics, int speakers) {
  const auto* r = m.GetBody<mt::TMTAgentDevicePFMInfo>(0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->mic_status_size(), mics);
  EXPECT_EQ(r->loudspeaker_status_size(), speakers);
}

TEST_F(ObjAgentTest, CommandsPostTheirRecords) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "obj_agent_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  TMtPfmInfo_Api pfm{30, 40, 50};
  auto crash = std::make_unique<TExceptionFileReportData_Api>();
  std::memset(crash.get(), 0, sizeof *crash);
  std::strcpy(crash->achExceptionLog, "SIGSEGV in mtservice");
  std::strcpy(crash->achExceptionVer, "7.0.1");
  std::strcpy(crash->achExceptionTime, "2026-12-20 16:00:00");
  const uint32_t servers[] = {0, 3, 77, 5};
  const uint32_t endMarker[] = {18, 1};  // 18 ends the enumeration: no server type
  TAgentPackLogInfo_Api pack{};
  std::strcpy(pack.achFileName, "mtlog.zip");
  std::strcpy(pack.achFilePath, "/var/log/mt");
  auto dev = std::make_unique<TMTAgentDevicePFMInfo_Api>();
  std::memset(dev.get(), 0, sizeof *dev);
  dev->dwCpuUseRate = 12;
  dev->dwMemUseRate = 34;
  dev->dwMicStatusNum = 7;
  for (int i = 0; i < 5; ++i) std::snprintf(dev->atMicStatus[i].achName, 65, "mic%d", i);
  dev->atMicStatus[0].bStatus = 3;
  dev->atMicStatus[1].bStatus = 0;
  auto both = std::make_unique<TMTAgentDevicePFMInfo_Api>(*dev);
  both->dwMicStatusNum = 1;
  both->dwLoudspeakerStatusNum = 2;
  std::strcpy(both->atLoudspeakerStatus[0].achName, "spk0");
  both->atLoudspeakerStatus[0].bStatus = 1;
  TMTAgentPackFileState_Api error{2};
  TMTAgentPackFileState_Api bad{9};

  const objtest::CmdRow rows[] = {
      {"performance summary", [&] { return ZrtMt_AgentMTPFMInfoNtf(&pfm, 1); }, 0, ev::Ev_MT_BLL_Agent_MTPFMInfo_Ntf,
       {{"mt.TMtPfmInfo", "cpu_userate: 30 disk_userate: 40 mem_userate: 50"}}, 1, {}},
      {"exception report", [&] { return ZrtMt_AgentReportExceptionLogCmd(crash.get(), 1); }, 0,
       ev::Ev_MT_BLL_Agent_Report_Exception_Log_Cmd,
       {{"mt.TExceptionFileReportData",
         "exception_log: \"SIGSEGV in mtservice\" exception_ver: \"7.0.1\" exception_time: \"2026-12-20 16:00:00\""}},
       1, {}},
      {"servers to connect: one that is no server type left out",
       [&] { return ZrtMt_AgentReportShouldConSrvsCmd(servers, 4, 1); }, 0, ev::Ev_MT_BLL_Agent_Report_ShouldConSrvs_Cmd,
       {{"mt.TServerTypes", "svr_type: [emAPS, emNMS, emSIP]"}}, 1, {}},
      {"servers to connect: the end marker 18 left out",
       [&] { return ZrtMt_AgentReportShouldConSrvsCmd(endMarker, 2, 1); }, 0,
       ev::Ev_MT_BLL_Agent_Report_ShouldConSrvs_Cmd, {{"mt.TServerTypes", "svr_type: [emXNU]"}}, 1,
       [](const CMtMsg& m) { EXPECT_EQ(m.GetBody<mt::TServerTypes>(0)->svr_type_size(), 1); }},
      {"servers to connect: count 0", [&] { return ZrtMt_AgentReportShouldConSrvsCmd(servers, 0, 1); }, 0,
       ev::Ev_MT_BLL_Agent_Report_ShouldConSrvs_Cmd, {{"mt.TServerTypes", ""}}, 1,
       [](const CMtMsg& m) {
         ASSERT_NE(m.GetBody<mt::TServerTypes>(0), nullptr);
         EXPECT_EQ(m.GetBody<mt::TServerTypes>(0)->svr_type_size(), 0);
       }},
      {"servers to connect: no array for 3 entries", [] { return ZrtMt_AgentReportShouldConSrvsCmd(nullptr, 3, 1); }, 1,
       "", {}, -1, {}},
      {"pack information: two texts, the name first", [&] { return ZrtMt_AgentSetPackLogInfoCmd(&pack, 1); }, 0,
       ev::Ev_MT_BLL_Agent_SetPackLogInfo_Cmd,
       {{"mt.TString", "value: \"mtlog.zip\""}, {"mt.TString", "value: \"/var/log/mt\""}}, 2, {}},
      {"log upload", [] { return ZrtMt_AgentStartUploadLogReq(1); }, 0, ev::Ev_MT_BLL_Agent_StartUploadLog_Req, {}, 0, {}},
      {"device performance: 7 microphones send 5, none of the loudspeakers",
       [&] { return ZrtMt_AgentReportDevicePerformanceReq(dev.get(), 1); }, 0,
       ev::Ev_MT_BLL_Agent_ReportDevicePerformance_Req,
       {{"mt.TMTAgentDevicePFMInfo",
         "cpu_use_rate: 12 mem_use_rate: 34 mic_status { name: \"mic0\" status: true } "
         "mic_status { name: \"mic1\" status: false } mic_status { name: \"mic2\" } mic_status { name: \"mic3\" } "
         "mic_status { name: \"mic4\" }"}},
       1, [](const CMtMsg& m) { AgentDeviceCounts(m, 5, 0); }},
      {"device performance: both lists", [&] { return ZrtMt_AgentReportDevicePerformanceReq(both.get(), 1); }, 0,
       ev::Ev_MT_BLL_Agent_ReportDevicePerformance_Req,
       {{"mt.TMTAgentDevicePFMInfo",
         "mic_status { name: \"mic0\" status: true } loudspeaker_status { name: \"spk0\" status: true } "
         "loudspeaker_status { status: false }"}},
       1, [](const CMtMsg& m) { AgentDeviceCounts(m, 1, 2); }},
      {"packing failed", [&] { return ZrtMt_AgentPackFileErrorReq(&error, 1); }, 0, ev::Ev_MT_BLL_Agent_PackFileState_Req,
       {{"mt.TMTAgentPackFileState", "emPackState: emPackError"}}, 1, {}},
      {"a pack state out of the enumeration is not sent", [&] { return ZrtMt_AgentPackFileErrorReq(&bad, 1); }, 1, "", {}, -1, {}},
      {"capture on with flag 2", [] { return ZrtMt_StartNetCaptureCmd(2, 1); }, 0, ev::Ev_MT_BLL_GetStartNetCapture_Ntf,
       {{"mt.TBOOL32", "value: true"}}, 1, {}},
      {"capture off", [] { return ZrtMt_StartNetCaptureCmd(0, 1); }, 0, ev::Ev_MT_BLL_GetStartNetCapture_Ntf,
       {{"mt.TBOOL32", "value: false"}}, 1,
       [](const CMtMsg& m) { EXPECT_TRUE(m.GetBody<mt::TBOOL32>(0)->has_value()); }},
  };
  RunCmdRows(rows);
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtAgent::AgentSetPackLogInfoCmd] name[mtlog.zip]path[/var/log/mt]"), std::string::npos);
  EXPECT_NE(text.find("[CMtAgent::StartNetCaptureCmd] bStart:1"), std::string::npos);
  EXPECT_NE(text.find("[CMtAgent::AgentReportShouldConSrvsCmd] entry 2: 77 is no server type, left out"),
            std::string::npos);
  EXPECT_NE(text.find("[CMtAgent::AgentPackFileErrorReq] 9 is no value of"), std::string::npos);
  EXPECT_NE(text.find("[CMtAgent::AgentReportShouldConSrvsCmd] entry 0: 18 is no server type, left out"),
            std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(ObjAgentTest, EntryFunctionsOnAnUnknownSessionCallNothing) {
  TMtPfmInfo_Api pfm{};
  TAgentPackLogInfo_Api pack{};
  TMTAgentPackFileState_Api state{};
  const uint32_t servers[] = {0};
  auto crash = std::make_unique<TExceptionFileReportData_Api>();
  auto dev = std::make_unique<TMTAgentDevicePFMInfo_Api>();
  const objtest::CmdRow rows[] = {
      {"summary", [&] { return ZrtMt_AgentMTPFMInfoNtf(&pfm, 5); }, 1, "", {}, -1, {}},
      {"exception", [&] { return ZrtMt_AgentReportExceptionLogCmd(crash.get(), 5); }, 1, "", {}, -1, {}},
      {"servers", [&] { return ZrtMt_AgentReportShouldConSrvsCmd(servers, 0, 5); }, 1, "", {}, -1, {}},
      {"pack info", [&] { return ZrtMt_AgentSetPackLogInfoCmd(&pack, 5); }, 1, "", {}, -1, {}},
      {"upload", [] { return ZrtMt_AgentStartUploadLogReq(5); }, 1, "", {}, -1, {}},
      {"device", [&] { return ZrtMt_AgentReportDevicePerformanceReq(dev.get(), 5); }, 1, "", {}, -1, {}},
      {"pack state", [&] { return ZrtMt_AgentPackFileErrorReq(&state, 5); }, 1, "", {}, -1, {}},
      {"capture", [] { return ZrtMt_StartNetCaptureCmd(1, 5); }, 1, "", {}, -1, {}},
  };
  RunCmdRows(rows);
}

// After the base API ended, the entry functions find no session at all.
TEST_F(ObjAgentTest, EntryFunctionsBeforeTheApiIsUpAnswerOne) {
  ASSERT_EQ(bus_.Call([] { return ZrtMt_BSUninit(); }), 0u);
  bus_.RunUntilIdle();
  ASSERT_EQ(ZrtMt_IsBSInited(), 0u);
  EXPECT_EQ(ZrtMt_AgentStartUploadLogReq(1), 1u);
  EXPECT_EQ(ZrtMt_StartNetCaptureCmd(1, 1), 1u);
  EXPECT_EQ(ZrtMt_GetSessionNum(), 0u);
  ExpectNothingPosted();
}

}  // namespace obj_agent_test
