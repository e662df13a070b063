// The agent's debug commands, run as the shell runs them: the sample each
// puts on the bus and its return to the agent's own handler (scenario
// rows), the help and version texts, and the dumps of the agent and the
// guard, printed on those applications' own tasks.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "agent/agent_app.h"
#include "agent/agent_handler.h"
#include "agent_fixture.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtbustest/scenario.h"
#include "mtcommon/mthelpers.h"
#include "mtmsg/msgnames.h"
#include "nms/agt_records.h"
#include "nms/nms_events.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "zur/app.h"
#include "zur/dump.h"
#include "zur/shell.h"
#include "zur/zur.h"
#include "zurtest/telnet_capture.h"

namespace {

using agenttest::AdapterKind;
using agenttest::AgentFixture;

// What the platform's screen print (ZurPrintf, and mtPrintf through it)
// writes while the object lives.
using AgtCmdScreen = zurtest::TelnetCapture;

// Runs one shell line on the test's thread, as the shell's task runs it.
void AgtCmdRun(AgentFixture& fx, const std::string& line) {
  int result = -1;
  ASSERT_EQ(ZurShellRunLine(line.c_str(), &result), 0) << line;
  EXPECT_EQ(result, 0) << line;
  fx.Bus().RunUntilIdle();
}

// The agent's instance received `name` last, and its handler routes it.
void AgtCmdTakenByAgent(const char* name) {
  CAppRef app(kMtAgentApp);
  ASSERT_TRUE(app);
  const auto* ins = dynamic_cast<const CAbstractIns*>(app->GetInstance(1));
  ASSERT_NE(ins, nullptr);
  ASSERT_FALSE(ins->GetLastMsgs().empty());
  EXPECT_EQ(ins->GetLastMsgs().back(), name) << "the agent did not get it back";
  EXPECT_TRUE(CMtAgentMsgHandler::GetInstance()->IsMsgRegistered(name)) << name;
}

// The name of the thread that printed the line holding `marker` (mtPrintf
// puts the kernel thread id in front of the text); "" when none did.
std::string AgtCmdPrintingThread(const std::string& screen, const std::string& marker) {
  const size_t at = screen.find(marker);
  if (at == std::string::npos) return "";
  const size_t lineStart = screen.rfind('\n', at);
  const std::string head = screen.substr(lineStart == std::string::npos ? 0 : lineStart + 1,
                                         at - (lineStart == std::string::npos ? 0 : lineStart + 1));
  std::smatch m;
  if (!std::regex_search(head, m, std::regex(R"(\[(\d+)\] $)"))) return "";
  // The platform's task registry names the task of a kernel thread id as the
  // console stamps it (the id /proc would show can differ where the tests
  // run in a process-id namespace of their own).
  const uint32_t tid = static_cast<uint32_t>(std::stoul(m[1].str()));
  for (int i = 0; i < ZurTaskInfoCount(); ++i) {
    ZurTaskInfo info{};
    if (ZurTaskInfoAt(i, &info) && info.tid == tid) return info.name;
  }
  return "";
}

class AgentCmdTest : public ::testing::Test {
 protected:
  void SetUp() override { AgentRegCommands(); }
  AgentFixture fx_{{.adapter = AdapterKind::kFake}};
};

TEST_F(AgentCmdTest, EachSampleGoesOnTheBusAndBackToTheAgent) {
  mtbustest::FakePeer watch = fx_.Bus().Fake("agtcmdwatch");
  for (const char* name : {ev::Ev_MT_AgentLogIn_Cmd, ev::Ev_MT_AgentLogOut_Cmd, ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd,
                           ev::Ev_MT_Agent_Report_ConSrvs_Cmd, ev::Ev_MT_Agent_Report_Alarm_Cmd,
                           ev::Ev_MT_Agent_Report_IsRecommandVer_Cmd, ev::Ev_MT_Agent_Report_Exception_Log_Cmd,
                           ev::Ev_MT_Agent_ConfStatus_Cmd, ev::Ev_MT_Agent_Bandwidth_Cmd, ev::Ev_MT_Agent_NetInfo_Cmd}) {
    watch.Subscribe({name});
  }
  // The sample's exception log is the terminal's log file.
  char logPath[256] = {};
  ASSERT_EQ(MtGetSysFilePath(9, logPath, sizeof logPath, 1), 1);
  {
    std::ofstream(logPath, std::ios::app) << "agent sample exception\n";
  }
  std::string logHead;
  {
    std::ifstream in(logPath);
    std::getline(in, logHead);
  }
  ASSERT_FALSE(logHead.empty()) << logPath;
  // The exception time the terminal had before the sample's.
  mt::TString before;
  before.set_value("2014/01/01:00:00:00");
  AgentFixture::Write("emMt_Cfg_NewExceptionTime", before);
  fx_.Bus().RunUntilIdle();
  mtbustest::Scenario& scenario = fx_.Scenario();
  scenario.Add(watch);
  auto run = [&](const char* line) { return [this, line] { AgtCmdRun(fx_, line); }; };
  auto taken = [](const char* name) { return [name] { AgtCmdTakenByAgent(name); }; };
  using namespace mtbustest::rows;
  const mtbustest::Row table[] = {
      Step("agentrptconfstatus 1", run("agentrptconfstatus 1")),
      Expect("agtcmdwatch", ev::Ev_MT_Agent_ConfStatus_Cmd,
             {{"mt.TAgentConfStatus", R"pb(conf_status: emCallP2P mt_e164: "1234567890124" conf_e164: "1234567890123" bitrate: 512)pb"}}),
      Step("taken", taken(ev::Ev_MT_Agent_ConfStatus_Cmd)),
      Step("agentrptconfstatus 0", run("agentrptconfstatus 0")),
      Expect("agtcmdwatch", ev::Ev_MT_Agent_ConfStatus_Cmd, {{"mt.TAgentConfStatus", "conf_status: emCallIdle bitrate: 512"}}),
      Step("agentrptconfstatus 2", run("agentrptconfstatus 2")),
      Expect("agtcmdwatch", ev::Ev_MT_Agent_ConfStatus_Cmd, {{"mt.TAgentConfStatus", "conf_status: emCallIdle"}}),
      Step("agentrptbw", run("agentrptbw")),
      Expect("agtcmdwatch", ev::Ev_MT_Agent_Bandwidth_Cmd,
             {{"mt.TMTNetStatus", "is_timeout: false up_bandwidth_info { band_width: 512 drop_rate: 3 } "
                                  "down_bandwidth_info { band_width: 1024 drop_rate: 10 }"}}),
      Step("taken", taken(ev::Ev_MT_Agent_Bandwidth_Cmd)),
      Step("agentrptsconsvr", run("agentrptsconsvr")),
      Expect("agtcmdwatch", ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd,
             {{"mt.TServerTypes", "svr_type: emAPS svr_type: emStdH323 svr_type: emSUS"}}),
      Step("taken", taken(ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd)),
      Step("agentrptconsvr 1", run("agentrptconsvr 1")),
      Expect("agtcmdwatch", ev::Ev_MT_Agent_Report_ConSrvs_Cmd,
             {{"mt.TServerInfos", "svr_infos { svr_type: emAPS is_svr_con: true } "
                                  "svr_infos { svr_type: emStdH323 is_svr_con: true } "
                                  "svr_infos { svr_type: emSUS is_svr_con: true }"}}),
      Step("taken", taken(ev::Ev_MT_Agent_Report_ConSrvs_Cmd)),
      Step("agentrptconsvr 0", run("agentrptconsvr 0")),
      Expect("agtcmdwatch", ev::Ev_MT_Agent_Report_ConSrvs_Cmd,
             {{"mt.TServerInfos", "svr_infos { is_svr_con: false } svr_infos { is_svr_con: false } "
                                  "svr_infos { is_svr_con: false }"}}),
      Step("agentrptalarm 1006 1", run("agentrptalarm 1006 1")),
      Expect("agtcmdwatch", ev::Ev_MT_Agent_Report_Alarm_Cmd, {{"mt.TAlarmTrap", "alarm_code: 1006 alarm_state: true"}}),
      Step("taken", taken(ev::Ev_MT_Agent_Report_Alarm_Cmd)),
      // The status is a byte: 256 is 0.
      Step("agentrptalarm 1007 256", run("agentrptalarm 1007 256")),
      Expect("agtcmdwatch", ev::Ev_MT_Agent_Report_Alarm_Cmd, {{"mt.TAlarmTrap", "alarm_code: 1007 alarm_state: false"}}),
      Step("agentrptver 1", run("agentrptver 1")),
      Expect("agtcmdwatch", ev::Ev_MT_Agent_Report_IsRecommandVer_Cmd, {{"mt.TBOOL32", "value: true"}}),
      Step("taken", taken(ev::Ev_MT_Agent_Report_IsRecommandVer_Cmd)),
      Step("agentrptver 0", run("agentrptver 0")),
      Expect("agtcmdwatch", ev::Ev_MT_Agent_Report_IsRecommandVer_Cmd, {{"mt.TBOOL32", "value: false"}}),
      Step("agentrpteptlog", run("agentrpteptlog")),
      Expect("agtcmdwatch", ev::Ev_MT_Agent_Report_Exception_Log_Cmd,
             {{"mt.TExceptionFileReportData", R"pb(exception_time: "2014/05/08:12:08:08")pb"}}),
      Step("taken", taken(ev::Ev_MT_Agent_Report_Exception_Log_Cmd)),
      // A new exception time: the handler tells the service.
      Step("the log to the adapter, the new time to the service",
           [&] {
             const auto file = fx_.AdpRecord<TAgtExceptionFile>(EV_EXCEPTION_FILE);
             EXPECT_EQ(std::string(file.m_achExceptionFile).rfind(logHead, 0), 0u) << file.m_achExceptionFile;
             EXPECT_TRUE(fx_.Svc().Prepone(ev::Ev_MT_Agent_Report_Exception_Time_Ntf).Found());
           }),
      Step("agentrptnet", run("agentrptnet")),
      Expect("agtcmdwatch", ev::Ev_MT_Agent_NetInfo_Cmd, {{"mt.TNMSNetInfo", R"pb(ip: "192.168.1.100" dns: "192.168.1.1")pb"}}),
      Step("taken", taken(ev::Ev_MT_Agent_NetInfo_Cmd)),
      // The login runs the handler's login: both list requests.
      Step("agentlogin", run("agentlogin")),
      Expect("agtcmdwatch", ev::Ev_MT_AgentLogIn_Cmd,
             {{"mt.TNMSLogInCfg", "server_addr { ip_type: emIpV4 port: 1727 } model: emLumalink"}}),
      Expect("MtRtcMp", ev::Ev_MT_Agent_GetCameraList_Cmd),
      Expect("MtRtcMp", ev::Ev_MT_Agent_GetMicphoneList_Cmd),
      Step("agentlogout", run("agentlogout")),
      Expect("agtcmdwatch", ev::Ev_MT_AgentLogOut_Cmd),
      Step("the logout goes to the adapter", [this] { EXPECT_EQ(fx_.AdpCount(EV_LOGOUT_REQ), 1u); }),
  };
  EXPECT_TRUE(scenario.Run(table));
  watch.ExpectNothingElse();
}

TEST_F(AgentCmdTest, HelpAndVersion) {
  AgtCmdScreen screen;
  AgtCmdRun(fx_, "mtagenthelp");
  const std::string help = screen.Take();
  const std::string lines =
      "mtagentver():print version of mtagent\n"
      "agentlogin():login nms\n"
      "agentlogout():logout nms\n"
      "agentrptsconsvr():report should conneted servers\n"
      "agentrptconsvr( BOOL32 bCon ):report connected/disconnected servers\n"
      "agentrptalarm( u32 dwCodeId, u8 byStatus ):report alarm\n"
      "agentrptver( BOOL32 bIsRecommand ):report is or not recommand version\n"
      "agentrpteptlog():report exception log\n"
      "agentrptconfstatus( BOOL32 bConfStatus ):report conference status\n"
      "agentrptbw( ):report bandwidth status\n"
      "agentshow( ):show agent info\n"
      "guardshow( ):show guard info\n";
  EXPECT_NE(help.find(lines), std::string::npos) << help;
  AgtCmdRun(fx_, "mtagentver");
  const std::string version = screen.Take();
  EXPECT_NE(version.find("version: mtagent-1.1.20140317   compile time: "), std::string::npos) << version;
}

TEST_F(AgentCmdTest, AgentShowPrintsOnTheAgentsTask) {
  CMtAgentMsgHandler* handler = CMtAgentMsgHandler::GetInstance();
  ASSERT_NE(handler, nullptr);
  // The handler's state, set while the bus is idle.
  for (mt::EmServerType type : {mt::emAPS, mt::emStdH323, mt::emSUS}) handler->m_tShouldConSrvTypes.add_svr_type(type);
  mt::TServerInfo* info = handler->m_cSvrInfos.add_svr_infos();
  info->set_svr_type(mt::emSUS);
  info->set_svr_ip("172.16.0.12");
  info->set_is_svr_con(true);
  handler->m_tPfmUsage = {50, 60, 70};
  handler->m_bStartNetCap = 1;

  AgtCmdScreen screen;
  AgtCmdRun(fx_, "agentshow");
  const std::string out = screen.Take();
  for (const char* line : {"show should connect server type:/nemAPS,emStdH323,emSUS,\n", "show server report status:\n",
                           "emSUS,172.16.0.12,1\n", "now mt pfm info——cpu_userate:50,dist_userate:60,mem_userate:70\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\nin:\n" << out;
  }
  EXPECT_EQ(AgtCmdPrintingThread(out, "show server report status:"), "agent") << out;
  EXPECT_EQ(handler->m_bStartNetCap, 0u) << "the dump clears the packet-capture flag";

  // The platform's own dump of the instance (a task of the agent's posts
  // the request) ends on the agent's task too.
  ZurInstDump(kMtAgentApp, 1, kAgentDumpParam);
  std::string again;
  EXPECT_TRUE(fx_.Bus().RunUntil([&] {
    again += screen.Take();
    return again.find("now mt pfm info") != std::string::npos;
  })) << again;
  EXPECT_EQ(AgtCmdPrintingThread(again, "show server report status:"), "agent") << again;
}

TEST_F(AgentCmdTest, GuardShowPrintsOnTheGuardsTask) {
  AgtCmdScreen screen;
  AgtCmdRun(fx_, "guardshow");
  std::string out;
  EXPECT_TRUE(fx_.Bus().RunUntil([&] {
    out += screen.Take();
    return out.find("now conf info is:\n") != std::string::npos;
  })) << out;
  EXPECT_EQ(AgtCmdPrintingThread(out, "now conf info is:"), "guard") << out;
}

}  // namespace
