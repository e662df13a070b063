// The agent module on the real bus, between a fake NMS agent and a fake
// desktop side: its 20 mapped names (renamed, routed by their mode, bodies
// kept, entry lines), the 17 subscribed names in their order, the servers
// the desktop side wants kept, the pack-log confirmation, the capture-device
// changes, the exception time stored through the configuration module, the
// WebRTC statistics completed with the conference's and the terminal's
// numbers, and the capture answer.

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "conf/mtcall.h"
#include "conf/mtconfctrl.h"
#include "agent_env.h"
#include "modules/mtserviceagenthandler.h"
#include "mtabstractinstance/mtapps.h"
#include "mtbustest/bus_harness.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgfamilies.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservicehandlermgr.h"
#include "service_test_util.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

namespace agent_module_test {
namespace {

using mtbustest::FakePeer;
using mtpbtest::Bool;
using mtpbtest::Str;
using mtpbtest::U32;
using svctest::FromText;
using svctest::WriteKey;

using svctest::kServiceIid;
// The session a receiver sees: the bus names the poster (the service); an
// emptied session reaches the subscribers only, not the one who sent.
using svctest::kServiceKey;

std::string Escaped(const std::string& s) { return std::regex_replace(s, std::regex(R"([\[\]\.\(\)\*])"), R"(\$&)"); }

// The INFO entry line of a handler, with this module's file and a line.
bool HasEntryLine(const std::string& text, const std::string& method) {
  const std::string line = "[CMtServiceAgentHandler::" + method + "]...\n";
  return std::regex_search(text, std::regex(R"(\(mtserviceagenthandler\.cpp:\d+\))" + Escaped(line)));
}

// The service with the NMS agent (under its app id), the desktop side, the
// media side and a watcher of whatever a test subscribes.
class AgentModuleEnv : public agenttest::AgentEnv {
 public:
  AgentModuleEnv() : agenttest::AgentEnv({.agentApp = kMtAgentApp, .mediaAndWatch = true}) {}
};

// ---------------------------------------------------------------- the map

// How a row's message goes out.
enum class Way {
  kForward,  // forward mode: to the subscribers, the path as it came
  kRequest,  // request mode: the desktop session becomes the path's last hop
  kReply,    // reply mode: back along the request's path
  kOwn,      // a handler of its own (tested on its own below)
};

struct AgentRow {
  const char* incoming;
  const char* outgoing;
  uint32_t mode;
  const char* method;
  Way way;
};

// clang-format off
const AgentRow kAgentRows[] = {
    {ev::Ev_MT_BLL_Agent_Report_Exception_Log_Cmd, ev::Ev_MT_Agent_Report_Exception_Log_Cmd, 2, "OnExceptionLogCmd", Way::kForward},
    {ev::Ev_MT_BLL_Agent_Report_ShouldConSrvs_Cmd, ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd, 2, "OnShouldConSrvsCmd", Way::kForward},
    {ev::Ev_MT_Agent_CodecStatistic_Req, ev::Ev_MT_Agent_CodecStatistic_Rsp, 1, "OnAgentGetCodecStatisticReq", Way::kOwn},
    {ev::Ev_MT_Agent_PfmCodecStatistic_Req, ev::Ev_MT_Agent_PfmCodecStatistic_Rsp, 1, "OnAgentGetCodecStatisticReq", Way::kOwn},
    {ev::Ev_MT_Agent_Report_Exception_Time_Ntf, ev::Ev_MT_SetNewExceptionTimeCfg_Cmd, 2, "OnAgentReportExceptionTimeNtf", Way::kOwn},
    {ev::Ev_MT_BLL_Agent_MTPFMInfo_Ntf, ev::Ev_MT_Agent_MTPFMInfo_Ntf, 2, "OnAgentUIMTPFMInfoNtf", Way::kForward},
    {ev::Ev_MT_Agent_PackLog_Ntf, ev::Ev_MT_BLL_Agent_PackLog_Ntf, 2, "OnAgentPackLogNtf", Way::kForward},
    {ev::Ev_MT_BLL_Agent_SetPackLogInfo_Cmd, ev::Ev_MT_Agent_SetPackLogInfo_Cmd, 2, "OnAgentSetPackLogInfoCmd", Way::kOwn},
    {ev::Ev_MT_BLL_Agent_StartUploadLog_Req, ev::Ev_MT_Agent_StartUploadLog_Req, 0, "OnAgentStartUploadLogReq", Way::kRequest},
    {ev::Ev_MT_Agent_StartUploadLog_Rsp, ev::Ev_MT_BLL_Agent_StartUploadLog_Rsp, 1, "OnAgentStartUploadLogRsp", Way::kReply},
    {ev::Ev_MT_Agent_DevicePerformance_Ntf, ev::Ev_MT_BLL_Agent_DevicePerformance_Ntf, 2, "OnAgentDevicePerformanceNtf", Way::kForward},
    {ev::Ev_MT_BLL_Agent_ReportDevicePerformance_Req, ev::Ev_MT_Agent_ReportDevicePerformance_Req, 0, "OnAgentReportDevicePerformanceReq", Way::kRequest},
    {ev::Ev_MT_Agent_ReportDevicePerformance_Rsp, ev::Ev_MT_BLL_Agent_ReportDevicePerformance_Rsp, 1, "OnAgentReportDevicePerformanceRsp", Way::kReply},
    {ev::Ev_MT_BLL_Agent_PackFileState_Req, ev::Ev_MT_Agent_PackFileState_Req, 0, "OnAgentPackFileStateReq", Way::kRequest},
    {ev::Ev_MT_Agent_PackFileState_Rsp, ev::Ev_MT_BLL_Agent_PackFileState_Rsp, 1, "OnAgentPackFileStateRsp", Way::kReply},
    {ev::Ev_MT_Agent_AudCapDevChange_Ntf, ev::Ev_MT_Agent_UpgradeAudCapDevList_Cmd, 2, "OnAgentAudCapDevChangeNtf", Way::kOwn},
    {ev::Ev_MT_Agent_VidCapDevChange_Ntf, ev::Ev_MT_Agent_UpgradeVidCapDevList_Cmd, 2, "OnAgentVidCapDevChangeNtf", Way::kOwn},
    {ev::Ev_MT_WebRtcStatis_Ntf, ev::Ev_MT_Agent_WebRtcStatis_Ntf, 2, "OnWebRtcStatisNtf", Way::kOwn},
    {ev::Ev_MT_GetStartNetCapture_Cmd, ev::Ev_MT_BLL_GetStartNetCapture_Cmd, 2, "GetStartNetCapture_Cmd", Way::kForward},
    {ev::Ev_MT_BLL_GetStartNetCapture_Ntf, ev::Ev_MT_StartNetCapture_Cmd, 2, "GetStartNetCapture_Ntf", Way::kOwn},
};
// clang-format on

const std::vector<std::string> kAgentSubscription = {
    ev::Ev_MT_BLL_Agent_Report_Exception_Log_Cmd,
    ev::Ev_MT_BLL_Agent_Report_ShouldConSrvs_Cmd,
    ev::Ev_MT_Agent_CodecStatistic_Req,
    ev::Ev_MT_Agent_Report_Exception_Time_Ntf,
    ev::Ev_MT_BLL_Agent_MTPFMInfo_Ntf,
    ev::Ev_MT_Agent_PackLog_Ntf,
    ev::Ev_MT_BLL_Agent_SetPackLogInfo_Cmd,
    ev::Ev_MT_BLL_Agent_StartUploadLog_Req,
    ev::Ev_MT_Agent_DevicePerformance_Ntf,
    ev::Ev_MT_BLL_Agent_ReportDevicePerformance_Req,
    ev::Ev_MT_BLL_Agent_PackFileState_Req,
    ev::Ev_MT_Agent_AudCapDevChange_Ntf,
    ev::Ev_MT_Agent_VidCapDevChange_Ntf,
    ev::Ev_MT_WebRtcStatis_Ntf,
    ev::Ev_MT_Agent_PfmCodecStatistic_Req,
    ev::Ev_MT_GetStartNetCapture_Cmd,
    ev::Ev_MT_BLL_GetStartNetCapture_Ntf,
};

// Whether the desktop side (else the agent) sends the incoming name.
bool FromDesktop(const AgentRow& row) { return std::string_view(row.incoming).starts_with(ev::family::kMtBll); }

TEST(AgentModuleMap, TwentyNamesNineteenHandlersAndTheirRoutes) {
  const auto rows = CMtServiceAgentHandler::Rows();
  ASSERT_EQ(rows.size(), std::size(kAgentRows));
  std::set<std::string> methods;
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(kAgentRows[i].incoming);
    EXPECT_STREQ(rows[i].incoming, kAgentRows[i].incoming);
    EXPECT_STREQ(rows[i].outgoing, kAgentRows[i].outgoing);
    EXPECT_EQ(rows[i].mode, kAgentRows[i].mode);
    EXPECT_EQ(rows[i].post, EmBridgePost::kDispatch);
    EXPECT_STREQ(rows[i].method, kAgentRows[i].method);
    // The codec statistics write two DEBUG lines and the WebRTC statistics
    // none instead of the entry line.
    const std::string method = kAgentRows[i].method;
    const bool quiet = method == "OnAgentGetCodecStatisticReq" || method == "OnWebRtcStatisNtf";
    EXPECT_EQ(rows[i].log, quiet ? EmBridgeLog::kNone : EmBridgeLog::kInfo);
    methods.insert(method);
  }
  EXPECT_EQ(methods.size(), 19u);

  std::vector<std::string> subscription(CMtServiceAgentHandler::Subscription().begin(),
                                        CMtServiceAgentHandler::Subscription().end());
  EXPECT_EQ(subscription, kAgentSubscription);
  // The agent's three answers are mapped but not subscribed.
  std::set<std::string> unsubscribed;
  for (const AgentRow& row : kAgentRows) unsubscribed.insert(row.incoming);
  for (const std::string& name : kAgentSubscription) EXPECT_EQ(unsubscribed.erase(name), 1u) << name;
  EXPECT_EQ(unsubscribed, (std::set<std::string>{ev::Ev_MT_Agent_StartUploadLog_Rsp,
                                                 ev::Ev_MT_Agent_ReportDevicePerformance_Rsp,
                                                 ev::Ev_MT_Agent_PackFileState_Rsp}));

  // The running module maps exactly these names.
  AgentModuleEnv env;
  std::set<std::string> want;
  for (const AgentRow& row : kAgentRows) want.insert(row.incoming);
  const std::vector<std::string> names = AgentModuleEnv::Agent()->GetMsgNames();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), want);
  EXPECT_EQ(names.size(), 20u);
}

// The module's own Init on a bus that is a fake: one subscription command,
// the names in the list's order.
TEST(AgentModuleMap, InitSubscribesTheListInItsOrder) {
  mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{true, false});
  FakePeer dispatch = bus.Fake(kMtDispatchApp);
  CMtServiceAgentHandler* agent = CMtServiceAgentHandler::GetInstance();
  bus.Call([&] { agent->Init(); });
  mt::TSubsMsgID want;
  for (const std::string& name : kAgentSubscription) want.add_msgid(name);
  dispatch.Expect(ev::Ev_MT_Subscribe_Cmd).WithSession("").WithBodyCount(1).With(want);
  dispatch.ExpectNothingElse();
  EXPECT_TRUE(bus.Call([&] { return agent->m_tShouldConSrvs.svr_type().empty(); }));
  bus.Call([&] { agent->Exit(); });
}

// Two bodies a row carries through unchanged, of the types its name
// carries where the names' table fixes them.
std::vector<std::shared_ptr<google::protobuf::Message>> RowBodies(const std::string& name) {
  auto one = [](auto record) {
    return std::vector<std::shared_ptr<google::protobuf::Message>>{
        std::make_shared<decltype(record)>(std::move(record))};
  };
  if (name == ev::Ev_MT_BLL_Agent_Report_Exception_Log_Cmd) {
    return one(FromText<mt::TExceptionFileReportData>(
        R"(exception_time: "2026-12-20 08:30:00" exception_ver: "6.1.0" exception_log: "core.txt")"));
  }
  if (name == ev::Ev_MT_BLL_Agent_Report_ShouldConSrvs_Cmd) {
    return one(FromText<mt::TServerTypes>("svr_type: emXNU svr_type: emSIP"));
  }
  if (name == ev::Ev_MT_BLL_Agent_MTPFMInfo_Ntf) {
    return one(FromText<mt::TMtPfmInfo>("cpu_userate: 41 disk_userate: 52 mem_userate: 63"));
  }
  if (name == ev::Ev_MT_BLL_Agent_ReportDevicePerformance_Req) {
    return one(FromText<mt::TMTAgentDevicePFMInfo>("cpu_use_rate: 17 mem_use_rate: 70"));
  }
  if (name == ev::Ev_MT_BLL_Agent_PackFileState_Req) {
    mt::TMTAgentPackFileState state;
    state.set_empackstate(static_cast<mt::EmAgentPackFileState>(1));
    return one(state);
  }
  if (name.ends_with("_Rsp")) return one(U32(5));
  return {std::make_shared<mt::TString>(Str("body of " + name)), std::make_shared<mt::TU32>(U32(9))};
}

CMtMsg RowMsg(const std::string& name) { return svctest::Msg(name, RowBodies(name)); }

void ExpectBodies(mtbustest::Expectation& got, const std::string& sentName) {
  const auto bodies = RowBodies(sentName);
  got.WithBodyCount(static_cast<uint32_t>(bodies.size()));
  for (uint32_t i = 0; i < bodies.size(); ++i) got.WithBody(i, *bodies[i]);
}

TEST(AgentModuleRoad, ForwardingRowsRenameRouteByTheirModeAndKeepTheBodies) {
  AgentModuleEnv env;
  svctest::ServiceLogCapture log(env.Fixture().Base() + "/agent_rows.log", log4cplus::INFO_LOG_LEVEL);
  for (const AgentRow& row : kAgentRows) {
    if (row.way == Way::kForward || row.way == Way::kRequest) {
      (FromDesktop(row) ? env.agent : env.ui).Subscribe({row.outgoing});
    }
  }
  env.Bus().RunUntilIdle();

  for (const AgentRow& row : kAgentRows) {
    SCOPED_TRACE(row.incoming);
    FakePeer& from = FromDesktop(row) ? env.ui : env.agent;
    FakePeer& to = FromDesktop(row) ? env.agent : env.ui;
    if (row.way == Way::kForward) {
      // A command or notification: the subscribers get it, the path as it
      // came, the session emptied (nobody else is addressed).
      CMtMsg msg = RowMsg(row.incoming);
      msg.SetReqPath({"12*0"});
      from.Send(msg);
      auto got = to.Expect(row.outgoing).From(kServiceIid).WithSession(kServiceKey).WithPath({"12*0"});
      ExpectBodies(got, row.incoming);
    } else if (row.way == Way::kRequest) {
      // A desktop request: the asking session becomes the path's last hop;
      // the agent answers along it and only the asker gets the answer.
      env.ui.Send(RowMsg(row.incoming));
      auto req = env.agent.Expect(row.outgoing).From(kServiceIid).WithSession(kServiceKey).WithPath({env.ui.Key()});
      ExpectBodies(req, row.incoming);
      ASSERT_TRUE(req.Found());
      const AgentRow* answer = &row + 1;  // the answer's row follows its request's
      ASSERT_EQ(answer->way, Way::kReply);
      const mt::TU32 result = U32(5);
      env.agent.Reply(req, answer->incoming, {result});
      auto rsp = env.ui.Expect(answer->outgoing).From(kServiceIid).WithSession(kServiceKey).WithPath({});
      ExpectBodies(rsp, answer->incoming);
    }
    env.ExpectQuiet();
  }

  log.Stop();
  const std::string text = log.Text();
  for (const AgentRow& row : kAgentRows) {
    if (row.way == Way::kOwn) continue;
    EXPECT_TRUE(HasEntryLine(text, row.method)) << row.method;
  }
}

// An answer of the agent without a path (nobody asked through the
// service): the desktop side's subscribers get it.
TEST(AgentModuleRoad, AnAnswerWithoutAPathReachesTheSubscribers) {
  AgentModuleEnv env;
  env.ui.Subscribe({ev::Ev_MT_BLL_Agent_PackFileState_Rsp});
  env.Bus().RunUntilIdle();
  CMtMsg rsp = svctest::Msg(ev::Ev_MT_Agent_PackFileState_Rsp, U32(2));
  // Addressed to the service by its session, as an answer comes back.
  rsp.SetSessionId(kServiceKey);
  env.agent.Send(rsp);
  env.ui.Expect(ev::Ev_MT_BLL_Agent_PackFileState_Rsp).WithPath({}).WithBodyCount(1).With(U32(2));
  env.ExpectQuiet();
}

// ---------------------------------------------------------------- rows with handlers of their own

TEST(AgentModuleRoad, ShouldConnectServersAreForwardedAndTheLastListKept) {
  AgentModuleEnv env;
  env.agent.Subscribe({ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd});
  env.Bus().RunUntilIdle();
  CMtServiceAgentHandler* agent = AgentModuleEnv::Agent();
  // The member belongs to the service's side: read through the harness.
  const auto kept = [&] { return env.Bus().Call([&] { return agent->m_tShouldConSrvs.SerializeAsString(); }); };
  EXPECT_EQ(kept(), "");  // none sent yet

  const mt::TServerTypes first = FromText<mt::TServerTypes>("svr_type: emXNU svr_type: emSIP svr_type: emNMS");
  const mt::TServerTypes second = FromText<mt::TServerTypes>("svr_type: emDCS");
  struct Case {
    const char* name;
    std::vector<std::shared_ptr<google::protobuf::Message>> bodies;
    mt::TServerTypes kept;
  } const cases[] = {
      {"a list", {std::make_shared<mt::TServerTypes>(first)}, first},
      {"a shorter one replaces it", {std::make_shared<mt::TServerTypes>(second)}, second},
      {"no body: forwarded, the list kept", {}, second},
      {"another record type: the list kept", {std::make_shared<mt::TU32>(U32(3))}, second},
      {"an empty list empties it", {std::make_shared<mt::TServerTypes>()}, mt::TServerTypes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env.ui.Send(svctest::Msg(ev::Ev_MT_BLL_Agent_Report_ShouldConSrvs_Cmd, c.bodies));
    auto got = env.agent.Expect(ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd)
                   .From(kServiceIid)
                   .WithBodyCount(static_cast<uint32_t>(c.bodies.size()));
    if (!c.bodies.empty()) got.With(*c.bodies[0]);
    env.ExpectQuiet();
    EXPECT_EQ(kept(), c.kept.SerializeAsString());
  }

  // What the reports after an NMS login send.
  env.ui.Send(ev::Ev_MT_BLL_Agent_Report_ShouldConSrvs_Cmd, first);
  env.agent.Expect(ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd).With(first);
  env.Bus().Call([&] { agent->ReportSrvsAfterLogIn(); });
  env.agent.Expect(ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd).WithBodyCount(1).With(first);
  env.ExpectQuiet();
}

TEST(AgentModuleRoad, PackLogSettingsAreForwardedThenConfirmedWithZero) {
  AgentModuleEnv env;
  // One watcher of both names sees their order.
  env.watch.Subscribe({ev::Ev_MT_Agent_SetPackLogInfo_Cmd, ev::Ev_MT_BLL_Agent_SetPackLogInfo_Ntf});
  env.Bus().RunUntilIdle();
  svctest::ServiceLogCapture log(env.Fixture().Base() + "/agent_packlog.log", log4cplus::INFO_LOG_LEVEL);
  CMtMsg msg = svctest::Msg(ev::Ev_MT_BLL_Agent_SetPackLogInfo_Cmd, Str("/var/log/mt"), Str("2026-12-20"));
  msg.SetReqPath({"12*0"});
  env.ui.Send(msg);
  env.watch.Expect(ev::Ev_MT_Agent_SetPackLogInfo_Cmd)
      .From(kServiceIid)
      .WithPath({"12*0"})
      .WithBodyCount(2)
      .WithBody(0, Str("/var/log/mt"))
      .WithBody(1, Str("2026-12-20"));
  env.watch.Expect(ev::Ev_MT_BLL_Agent_SetPackLogInfo_Ntf).From(kServiceIid).WithPath({}).WithBodyCount(1).With(
      U32(0));
  env.ExpectQuiet();
  log.Stop();
  EXPECT_TRUE(HasEntryLine(log.Text(), "OnAgentSetPackLogInfoCmd"));
}

TEST(AgentModuleRoad, CaptureDeviceChangesBecomeBareListUpdates) {
  AgentModuleEnv env;
  env.watch.Subscribe({ev::Ev_MT_Agent_UpgradeAudCapDevList_Cmd, ev::Ev_MT_Agent_UpgradeVidCapDevList_Cmd});
  env.Bus().RunUntilIdle();
  svctest::ServiceLogCapture log(env.Fixture().Base() + "/agent_capdev.log", log4cplus::INFO_LOG_LEVEL);
  const struct {
    const char* in;
    const char* out;
    const char* method;
  } cases[] = {
      {ev::Ev_MT_Agent_AudCapDevChange_Ntf, ev::Ev_MT_Agent_UpgradeAudCapDevList_Cmd, "OnAgentAudCapDevChangeNtf"},
      {ev::Ev_MT_Agent_VidCapDevChange_Ntf, ev::Ev_MT_Agent_UpgradeVidCapDevList_Cmd, "OnAgentVidCapDevChangeNtf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    CMtMsg msg = svctest::Msg(c.in, Str("usb camera 2"));
    msg.SetReqPath({"12*0"});
    env.agent.Send(msg);
    // A new message: no bodies, no path of the notification's.
    env.watch.Expect(c.out).From(kServiceIid).WithPath({}).WithBodyCount(0);
    env.ExpectQuiet();
  }
  log.Stop();
  for (const auto& c : cases) EXPECT_TRUE(HasEntryLine(log.Text(), c.method)) << c.method;
}

TEST(AgentModuleRoad, ExceptionTimeIsStoredAndAnnouncedByTheConfigurationModule) {
  AgentModuleEnv env;
  env.watch.Subscribe({ev::Ev_MT_SetNewExceptionTimeCfg_Cmd});
  env.Bus().RunUntilIdle();
  svctest::ServiceLogCapture log(env.Fixture().Base() + "/agent_exctime.log", log4cplus::INFO_LOG_LEVEL);
  env.agent.Send(ev::Ev_MT_Agent_Report_Exception_Time_Ntf, Str("2026-12-20 08:30:00"));
  env.watch.Expect(ev::Ev_MT_SetNewExceptionTimeCfg_Cmd).From(kServiceIid).WithBodyCount(1).With(
      Str("2026-12-20 08:30:00"));
  env.ExpectQuiet();
  EXPECT_EQ(svctest::ReadKey<mt::TString>("emMt_Cfg_NewExceptionTime").value(), "2026-12-20 08:30:00");
  log.Stop();
  EXPECT_TRUE(HasEntryLine(log.Text(), "OnAgentReportExceptionTimeNtf"));

  // Nothing stored and nothing announced, the message handled all the same:
  // no body; a number for the time (the configuration module refuses it with
  // its ERROR line); no configuration module.
  struct Case {
    const char* name;
    CMtMsg msg;
    bool withoutCfg;
    const char* error;  // the one ERROR record expected; null: none
  };
  Case cases[] = {
      {"no body", svctest::Msg(ev::Ev_MT_Agent_Report_Exception_Time_Ntf), false, nullptr},
      {"a TU32 body", svctest::Msg(ev::Ev_MT_Agent_Report_Exception_Time_Ntf, U32(20261221)), false,
       "MDL_MTSERVICE [CMtServiceCfgHandler::OnSetNewExceptionTimeCfgCmd] Ev_MT_Agent_Report_Exception_Time_Ntf "
       "carries mt.TU32, emMt_Cfg_NewExceptionTime takes mt.TString: nothing written\n\n"},
      {"no configuration module", svctest::Msg(ev::Ev_MT_Agent_Report_Exception_Time_Ntf, Str("2026-12-21 09:00:00")),
       true, nullptr},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    mtlogtest::ErrorLogCapture errors(env.Fixture().Base() + "/agent_exctime_bad.log");
    const uint32_t handled = env.Bus().Call([&] {
      CMtServiceAbstractHandler* cfg = CMtServiceModulesMgr::GetModule(emMtModuleCfg);
      if (c.withoutCfg) CMtServiceModulesMgr::SetModuleForTest(emMtModuleCfg, nullptr);
      const uint32_t r = AgentModuleEnv::Agent()->HandleMsg(&c.msg, 0, 0);
      if (c.withoutCfg) CMtServiceModulesMgr::SetModuleForTest(emMtModuleCfg, cfg);
      return r;
    });
    EXPECT_EQ(handled, 1u);
    env.ExpectQuiet();
    EXPECT_EQ(svctest::ReadKey<mt::TString>("emMt_Cfg_NewExceptionTime").value(), "2026-12-20 08:30:00");
    EXPECT_EQ(errors.Text(), c.error != nullptr ? c.error : "");
    if (c.error != nullptr) {
      EXPECT_EQ(errors.NewLines("MDL_MTSERVICE"), c.error);
    }
  }
}

// ---------------------------------------------------------------- WebRTC statistics

mt::TAgentWebRtcStatis WebRtcStat() {
  return FromText<mt::TAgentWebRtcStatis>(
      R"(mt_e164: "from media" conf_e164: "from media" timestamp: 1766219400000 mediatype: "video" direct: "recv")");
}

TEST(AgentModuleRoad, WebRtcStatisticsGetTheConferenceAndTheTerminalNumber) {
  struct Case {
    const char* name;
    const char* e164;  // the terminal's number; null: no terminal name stored
    const char* mtE164;
  } const cases[] = {
      {"the terminal's E.164 number", "0512000001", "0512000001"},
      {"no number: the SIP validation name", "", "sip-user-7"},
      {"no terminal name stored: the SIP validation name", nullptr, "sip-user-7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AgentModuleEnv env;
    env.agent.Subscribe({ev::Ev_MT_Agent_WebRtcStatis_Ntf});
    env.Bus().RunUntilIdle();
    if (c.e164 != nullptr) {
      mt::TMtTerminalName name;
      name.set_e164(c.e164);
      name.set_alias("Desk 7");
      WriteKey("emMt_Cfg_TerminalName", name);
    }
    mt::TMtSipSvrAddr sip;
    sip.set_validate_name("sip-user-7");
    sip.set_auth_name("auth-7");
    WriteKey("emMt_Cfg_SipSvrManu", sip);
    // Conference control's record belongs to the service's side.
    const bool set = env.Bus().Call([&] {
      CMtCall* call = CMtCall::PeekInstance();
      if (call == nullptr || call->m_pcConfCtrl == nullptr) return false;
      call->m_pcConfCtrl->m_tConfInfo.set_conf_e164("7770001");
      return true;
    });
    ASSERT_TRUE(set) << "call control or conference control missing";
    svctest::ServiceLogCapture log(env.Fixture().Base() + "/agent_webrtc.log");

    CMtMsg msg = svctest::Msg(ev::Ev_MT_WebRtcStatis_Ntf, Str("{\"bitrate\":512}"), WebRtcStat());
    msg.SetReqPath({"12*0"});
    env.media.Send(msg);
    mt::TAgentWebRtcStatis want = WebRtcStat();
    want.set_conf_e164("7770001");
    want.set_mt_e164(c.mtE164);
    env.agent.Expect(ev::Ev_MT_Agent_WebRtcStatis_Ntf)
        .From(kServiceIid)
        .WithPath({})
        .WithBodyCount(2)
        .WithBody(0, Str("{\"bitrate\":512}"))
        .WithBody(1, want);
    env.ExpectQuiet();
    log.Stop();
    EXPECT_EQ(log.Text().find("CMtServiceAgentHandler"), std::string::npos) << log.Text();
  }
}

TEST(AgentModuleRoad, WebRtcStatisticsWithoutBothBodiesPostNothing) {
  AgentModuleEnv env;
  env.agent.Subscribe({ev::Ev_MT_Agent_WebRtcStatis_Ntf});
  env.Bus().RunUntilIdle();
  struct Case {
    const char* name;
    CMtMsg msg;
  };
  Case cases[] = {
      {"no body", svctest::Msg(ev::Ev_MT_WebRtcStatis_Ntf)},
      {"only the text", svctest::Msg(ev::Ev_MT_WebRtcStatis_Ntf, Str("{}"))},
      {"only the statistic", svctest::Msg(ev::Ev_MT_WebRtcStatis_Ntf, WebRtcStat())},
      {"the bodies swapped", svctest::Msg(ev::Ev_MT_WebRtcStatis_Ntf, WebRtcStat(), Str("{}"))},
      {"a number for the text", svctest::Msg(ev::Ev_MT_WebRtcStatis_Ntf, U32(1), WebRtcStat())},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    env.media.Send(c.msg);
    env.ExpectQuiet();
    // Handled all the same: nobody else is offered it.
    EXPECT_EQ(env.Bus().Call([&] { return AgentModuleEnv::Agent()->HandleMsg(&c.msg, 0, 0); }), 1u);
    env.ExpectQuiet();
  }
}

// ---------------------------------------------------------------- the capture answer

TEST(AgentModuleRoad, CaptureAnswerStartsTheCaptureOrReportsFailureSeven) {
  AgentModuleEnv env;
  env.agent.Subscribe({ev::Ev_MT_StartNetCapture_Cmd, ev::Ev_MT_NetCaptureState_Ntf});
  env.ui.Subscribe({ev::Ev_MT_BLL_GetStartNetCapture_Cmd});
  env.Bus().RunUntilIdle();
  svctest::ServiceLogCapture log(env.Fixture().Base() + "/agent_capture.log", log4cplus::INFO_LOG_LEVEL);

  // The agent asks, the desktop side is asked.
  env.agent.Send(ev::Ev_MT_GetStartNetCapture_Cmd);
  env.ui.Expect(ev::Ev_MT_BLL_GetStartNetCapture_Cmd).From(kServiceIid).WithBodyCount(0);
  env.ExpectQuiet();

  // Agreed: a bare command, nothing of the answer's header.
  CMtMsg yes = svctest::Msg(ev::Ev_MT_BLL_GetStartNetCapture_Ntf, Bool(true), Str("extra"));
  yes.SetReqPath({"12*0"});
  yes.SetUserData("ud");
  yes.SetSeqId(41);
  env.ui.Send(yes);
  auto started =
      env.agent.Expect(ev::Ev_MT_StartNetCapture_Cmd).From(kServiceIid).WithSession(kServiceKey).WithPath({}).WithUserData("").WithBodyCount(0);
  if (started.Found()) {
    EXPECT_EQ(started.Msg().GetSeqId(), 0u);
  }
  env.ExpectQuiet();

  // Refused: failure code 7.
  env.ui.Send(ev::Ev_MT_BLL_GetStartNetCapture_Ntf, Bool(false));
  env.agent.Expect(ev::Ev_MT_NetCaptureState_Ntf).From(kServiceIid).WithPath({}).WithBodyCount(1).With(U32(7));
  env.ExpectQuiet();

  // No answer to read: nothing posted, handled all the same (on the bus and
  // offered directly).
  struct Bad {
    const char* name;
    CMtMsg msg;
  };
  Bad bad[] = {
      {"no body", svctest::Msg(ev::Ev_MT_BLL_GetStartNetCapture_Ntf)},
      {"a number for the answer", svctest::Msg(ev::Ev_MT_BLL_GetStartNetCapture_Ntf, U32(1))},
      {"the answer not first", svctest::Msg(ev::Ev_MT_BLL_GetStartNetCapture_Ntf, U32(1), Bool(true))},
  };
  for (Bad& c : bad) {
    SCOPED_TRACE(c.name);
    env.ui.Send(c.msg);
    env.ExpectQuiet();
    EXPECT_EQ(env.Bus().Call([&] { return AgentModuleEnv::Agent()->HandleMsg(&c.msg, 0, 0); }), 1u);
    env.ExpectQuiet();
  }
  log.Stop();
  EXPECT_TRUE(HasEntryLine(log.Text(), "GetStartNetCapture_Cmd"));
  EXPECT_TRUE(HasEntryLine(log.Text(), "GetStartNetCapture_Ntf"));
}

}  // namespace
}  // namespace agent_module_test
