// The agent's NMS session on the bus (virtual clock): the login with its two
// device lists and the registration request, the registration results, the
// logout; the start (subscription, start result, end report, a refused
// kernel). End to end through the real adapter to the fake NMS, and with a
// fake adapter where the exact record and the raw events matter.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "agent/agent_app.h"
#include "agent/agent_handler.h"
#include "agent_fixture.h"
#include "mtagent/start.h"
#include "mtbustest/bus_harness.h"
#include "mtbustest/no_kernel.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "nms/agt_records.h"
#include "nms/nms_events.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zur/app.h"
#include "zur/shell.h"
#include "zurtest/telnet_capture.h"

namespace {

using namespace std::chrono_literals;
using agenttest::AdapterKind;
using agenttest::AgentFixture;

constexpr char kSessGuardResult[] = "[CMtGuardIns::OnAgentLogInResultNtf]bLogInOk->";

mt::TNMSLogInResult SessResult(bool ok, mt::EmNmsLoginResult reason) {
  mt::TNMSLogInResult r;
  r.set_login_ok(ok);
  r.set_reason(reason);
  return r;
}

std::vector<uint8_t> SessU32(uint32_t value) {
  std::vector<uint8_t> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// The service's login and the media side's two lists, as the stack runs them.
void SessLogInWithLists(AgentFixture& fx) {
  fx.Svc().Send(ev::Ev_MT_AgentLogIn_Cmd, fx.LoginCfg());
  fx.Media().Expect(ev::Ev_MT_Agent_GetCameraList_Cmd).WithBodyCount(0);
  fx.Media().Expect(ev::Ev_MT_Agent_GetMicphoneList_Cmd).WithBodyCount(0);
  fx.Media().Send(ev::Ev_MT_Agent_GetCameraList_Ntf, AgentFixture::Cameras());
  fx.Media().Send(ev::Ev_MT_Agent_GetMicphoneList_Ntf, AgentFixture::Microphones());
  fx.Bus().RunUntilIdle();
}

// Puts one entry into the handler's server table (the bus is idle).
void SessFillServerTable() {
  mt::TServerInfo* info = CMtAgentMsgHandler::GetInstance()->m_cSvrInfos.add_svr_infos();
  info->set_svr_type(mt::emAPS);
  info->set_svr_ip("172.16.0.10");
  info->set_is_svr_con(true);
}

// What the platform's screen print writes while the object lives.
using SessScreen = zurtest::TelnetCapture;

int SessServerTableSize() { return CMtAgentMsgHandler::GetInstance()->m_cSvrInfos.svr_infos_size(); }

// ---- end to end

TEST(AgentSession, LogInRegistersTheFilledRecordAtTheNms) {
  AgentFixture fx;
  SessLogInWithLists(fx);
  const std::optional<nmstest::NmsFrame> reg = fx.Nms().WaitFrame("EV_REG_REQ");
  ASSERT_TRUE(reg) << "no EV_REG_REQ at the fake NMS";
  const Json::Value& j = reg->json;
  EXPECT_EQ(j["devtype"].asString(), "ORB for Windows") << reg->text;
  EXPECT_EQ(j["devid"].asString(), "dev-1");
  const Json::Value& info = j["mt_info"];
  EXPECT_EQ(info["netinfo"]["ip"].asString(), "192.0.2.10");
  EXPECT_EQ(info["netinfo"]["dns"].asString(), "192.0.2.53");
  EXPECT_EQ(info["netinfo"]["gateway"].asString(), "192.0.2.1");
  EXPECT_EQ(info["aps_addr"]["domain"].asString(), "aps.example.org");
  EXPECT_EQ(info["aps_addr"]["ip"].asString(), "10.1.2.3");
  EXPECT_EQ(info["devname"].asString(), "meeting room");
  ASSERT_EQ(info["cameras"].size(), 2u) << reg->text;
  EXPECT_EQ(info["cameras"][0]["id"].asString(), "cam-0");
  EXPECT_EQ(info["cameras"][1]["name"].asString(), "Room camera");
  ASSERT_EQ(info["microphones"].size(), 1u) << reg->text;
  EXPECT_EQ(info["microphones"][0]["id"].asString(), "mic-0");

  fx.Svc().Await(ev::Ev_MT_AgentLogInResult_Ntf).With(SessResult(true, mt::emNmsLogin_Success));
  // The guard got the same result.
  EXPECT_TRUE(fx.Bus().RunUntil([&] { return fx.Log().Count(std::string(kSessGuardResult) + "1") == 1; }))
      << "the guard did not log the result";
  fx.Svc().ExpectNothingElse();
}

struct SessNmsAnswerRow {
  const char* name;
  nmstest::NmsRegAnswer answer;
  uint32_t reasoncode;
  bool closeAfter;  // the NMS ends the connection after the registration
  mt::TNMSLogInResult expected;
  const char* error;  // the ERROR line the row expects, or null
};

TEST(AgentSession, TheNmsAnswerReachesTheService) {
  const SessNmsAnswerRow rows[] = {
      {"refused: wrong device type", nmstest::NmsRegAnswer::kNack, 3, false,
       SessResult(false, mt::emNmsLogin_ErrorDevType), nullptr},
      {"refused: an unknown code reads as a wrong device id", nmstest::NmsRegAnswer::kNack, 7, false,
       SessResult(false, mt::emNmsLogin_ErrorID), "[ConverNmsLoginErrToMtRes] dwErrCode:7"},
      {"registered, then the NMS closes: disconnected", nmstest::NmsRegAnswer::kAck, 0, true,
       SessResult(false, mt::emNmsLogin_DisConnect), nullptr},
  };
  for (const SessNmsAnswerRow& row : rows) {
    SCOPED_TRACE(row.name);
    AgentFixture fx;
    if (row.error != nullptr) fx.Log().ExpectError(row.error);
    ASSERT_TRUE(fx.Nms().SetRegAnswer(row.answer, row.reasoncode));
    SessLogInWithLists(fx);
    ASSERT_TRUE(fx.Nms().WaitFrame("EV_REG_REQ"));
    if (row.closeAfter) {
      fx.Svc().Await(ev::Ev_MT_AgentLogInResult_Ntf).With(SessResult(true, mt::emNmsLogin_Success));
      ASSERT_TRUE(fx.Nms().Close());
    }
    fx.Svc().Await(ev::Ev_MT_AgentLogInResult_Ntf).With(row.expected);
    if (row.error != nullptr) {
      EXPECT_EQ(fx.Log().Count(row.error), 1u);
    }
    fx.Svc().ExpectNothingElse();
  }
}

TEST(AgentSession, LogOutEndsTheNmsSession) {
  AgentFixture fx;
  ASSERT_TRUE(fx.LogIn());
  // The first heartbeat's answer is in: a later one would find the session gone.
  ASSERT_TRUE(fx.Bus().RunUntil([&] { return fx.Log().Count("[CAgentAdpIns::OnHeartBeatAck]") >= 1; }));
  SessFillServerTable();
  fx.Svc().Send(ev::Ev_MT_AgentLogOut_Cmd);
  fx.Bus().RunUntilIdle();
  EXPECT_TRUE(fx.Nms().WaitFrame("EV_LOGOUT_REQ")) << "no EV_LOGOUT_REQ at the fake NMS";
  fx.Svc().Await(ev::Ev_MT_AgentLogOutResult_Ntf).With(mtpbtest::Bool(true));
  EXPECT_EQ(SessServerTableSize(), 0);
  fx.Svc().ExpectNothingElse();
}

// ---- the registration record (fake adapter)

struct SessRecordRow {
  const char* name;
  bool stored;  // the settings below are in the data store
  uint32_t stateSecret;
  const char* videoFormat;
  const char* sipLink;
  uint32_t fec;
  const char* sipAddr;
};

TEST(AgentSession, RegistrationRecordFields) {
  const SessRecordRow rows[] = {
      {"settings stored", true, 1, "720P_60fps", "tcp", 1, "10.0.0.5"},
      // An unreadable SIP connection type reads as 0: "udp".
      {"nothing stored", false, 0, "", "udp", 0, ""},
  };
  for (const SessRecordRow& row : rows) {
    SCOPED_TRACE(row.name);
    AgentFixture fx({.adapter = AdapterKind::kFake});
    auto terminal = AgentFixture::Read<mt::TTerminalInfo>("emMt_Rt_TerlInfo");
    terminal.set_serial_num("SN-TERMINAL-0042");
    AgentFixture::Write("emMt_Rt_TerlInfo", terminal);
    if (row.stored) {
      AgentFixture::Write("emMt_Cfg_EnableSecure", mtpbtest::Bool(true));
      mt::TMTVideoOutPortMode output;
      output.set_first_priom_video_res(mt::emVOM_HD_720p_60fps);
      AgentFixture::Write("emHD_Cfg_HDResOutput", output);
      mt::TU32 sipConnection;
      sipConnection.set_value(1);
      AgentFixture::Write("emMt_Cfg_SipConnection", sipConnection);
      mt::TMTFecInfo fec;
      fec.set_is_enable(true);
      AgentFixture::Write("emMt_Cfg_FEC", fec);
      AgentFixture::Write("emMt_Rt_IsSipRigisted", mtpbtest::Bool(true));
      mt::TMtSipSvrAddr sip;
      sip.set_ip(inet_addr("10.0.0.5"));
      AgentFixture::Write("emMt_Cfg_SipSvr", sip);
    }
    SessLogInWithLists(fx);
    ASSERT_EQ(fx.AdpNew(), std::vector<uint16_t>{EV_REG_REQ});
    ASSERT_EQ(fx.AdpLast(EV_REG_REQ).size(), sizeof(TAgtRegReq));
    const auto req = fx.AdpRecord<TAgtRegReq>(EV_REG_REQ);
    EXPECT_EQ(req.m_tNmsAddr.m_dwNmsIp, inet_addr("127.0.0.1"));
    EXPECT_EQ(req.m_tNmsAddr.m_dwNmsPort, 1727u) << "no NMS port configured";
    EXPECT_EQ(req.m_tNmsAddr.m_bIpv6, 0u);
    const TAgtDevRegInfo& reg = req.m_tDevRegInfo;
    EXPECT_STREQ(reg.m_achDevId, "dev-1");
    EXPECT_STREQ(reg.m_achDevType, "ORB for Windows");
    EXPECT_STREQ(reg.m_achLocalIp, "192.0.2.10");
    EXPECT_STREQ(reg.m_achApsIp, "10.1.2.3");
    EXPECT_STREQ(reg.m_achOs, "Linux");
    EXPECT_EQ(reg.m_byCpuNum, 4);
    EXPECT_EQ(reg.m_dwMemory, 8192u);
    EXPECT_STREQ(reg.m_achSN, "SN-TERMINAL-0042");
    EXPECT_EQ(reg.m_bStateSecret, row.stateSecret);
    EXPECT_STREQ(reg.m_achVideoFormat, row.videoFormat);
    EXPECT_STREQ(reg.m_achSipLinkProtocol, row.sipLink);
    EXPECT_EQ(reg.m_tNetworkCfg.m_bFec, row.fec);
    EXPECT_STREQ(reg.m_achSipAddr, row.sipAddr);
    EXPECT_STREQ(reg.m_achGkAddr, "");
    ASSERT_EQ(reg.m_tCameras.m_byCount, 2);
    EXPECT_STREQ(reg.m_tCameras.m_atDevice[0].m_achId, "cam-0");
    EXPECT_STREQ(reg.m_tCameras.m_atDevice[1].m_achName, "Room camera");
    ASSERT_EQ(reg.m_tMicrophones.m_byCount, 1);
    EXPECT_STREQ(reg.m_tMicrophones.m_atDevice[0].m_achName, "Desk microphone");
  }
}

// ---- the collection of the device lists (fake adapter)

enum class SessAct { kLogIn, kLogInNoBody, kCameras, kMics, kLogOut, kAdvance };

struct SessStep {
  SessAct act;
  size_t regs;  // EV_REG_REQ posted so far, after the step
  int ms = 0;   // kAdvance
};

struct SessCollectCase {
  const char* name;
  std::vector<SessStep> steps;
  uint8_t cameras = 0;  // counts of the last request
  uint8_t mics = 0;
  const char* error = nullptr;
};

void SessRunStep(AgentFixture& fx, const SessStep& step) {
  switch (step.act) {
    case SessAct::kLogIn:
      fx.Svc().Send(ev::Ev_MT_AgentLogIn_Cmd, fx.LoginCfg());
      fx.Media().Expect(ev::Ev_MT_Agent_GetCameraList_Cmd);
      fx.Media().Expect(ev::Ev_MT_Agent_GetMicphoneList_Cmd);
      break;
    case SessAct::kLogInNoBody:
      fx.Svc().Send(ev::Ev_MT_AgentLogIn_Cmd);
      fx.Media().ExpectNone(ev::Ev_MT_Agent_GetCameraList_Cmd);
      break;
    case SessAct::kCameras:
      fx.Media().Send(ev::Ev_MT_Agent_GetCameraList_Ntf, AgentFixture::Cameras());
      break;
    case SessAct::kMics:
      fx.Media().Send(ev::Ev_MT_Agent_GetMicphoneList_Ntf, AgentFixture::Microphones());
      break;
    case SessAct::kLogOut:
      fx.Svc().Send(ev::Ev_MT_AgentLogOut_Cmd);
      break;
    case SessAct::kAdvance:
      fx.Bus().AdvanceBy(std::chrono::milliseconds(step.ms));
      break;
  }
  fx.Bus().RunUntilIdle();
}

TEST(AgentSession, DeviceListCollection) {
  using A = SessAct;
  const std::vector<SessCollectCase> cases = {
      {"a camera list alone waits 10 s, then goes without microphones",
       {{A::kLogIn, 0}, {A::kCameras, 0}, {A::kAdvance, 0, 9900}, {A::kAdvance, 1, 200}, {A::kAdvance, 1, 30000}},
       2, 0},
      {"no list: both sections empty after 10 s", {{A::kLogIn, 0}, {A::kAdvance, 0, 9900}, {A::kAdvance, 1, 200}}, 0, 0},
      {"camera then microphone: at once, the timer stopped",
       {{A::kLogIn, 0}, {A::kCameras, 0}, {A::kMics, 1}, {A::kAdvance, 1, 20000}}, 2, 1},
      {"microphone then camera: at once, the timer stopped",
       {{A::kLogIn, 0}, {A::kMics, 0}, {A::kCameras, 1}, {A::kAdvance, 1, 20000}}, 2, 1},
      {"lists after the request start a new collection, without a timer",
       {{A::kLogIn, 0}, {A::kCameras, 0}, {A::kMics, 1}, {A::kMics, 1}, {A::kAdvance, 1, 20000}, {A::kCameras, 2},
        {A::kAdvance, 2, 20000}},
       2, 1},
      {"a second login restarts the wait",
       {{A::kLogIn, 0}, {A::kAdvance, 0, 6000}, {A::kLogIn, 0}, {A::kAdvance, 0, 9900}, {A::kAdvance, 1, 200}}, 0, 0},
      {"a logout during the wait sends no request",
       {{A::kLogIn, 0}, {A::kCameras, 0}, {A::kLogOut, 0}, {A::kAdvance, 0, 20000}, {A::kMics, 0}}},
      {"lists after a logout register nothing",
       {{A::kLogIn, 0}, {A::kCameras, 0}, {A::kMics, 1}, {A::kLogOut, 1}, {A::kCameras, 1}, {A::kMics, 1},
        {A::kAdvance, 1, 20000}},
       2, 1},
      {"lists before any login register nothing", {{A::kCameras, 0}, {A::kMics, 0}, {A::kAdvance, 0, 20000}}},
      {"a login without its record asks for nothing",
       {{A::kLogInNoBody, 0}, {A::kAdvance, 0, 20000}},
       0, 0, "[CMtAgentMsgHandler::OnLogInCmd]no TNMSLogInCfg body"},
  };
  for (const SessCollectCase& c : cases) {
    SCOPED_TRACE(c.name);
    AgentFixture fx({.adapter = AdapterKind::kFake});
    if (c.error != nullptr) fx.Log().ExpectError(c.error);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      SessRunStep(fx, c.steps[i]);
      EXPECT_EQ(fx.AdpCount(EV_REG_REQ), c.steps[i].regs);
    }
    if (fx.AdpCount(EV_REG_REQ) != 0) {
      const auto req = fx.AdpRecord<TAgtRegReq>(EV_REG_REQ);
      EXPECT_EQ(req.m_tDevRegInfo.m_tCameras.m_byCount, c.cameras);
      EXPECT_EQ(req.m_tDevRegInfo.m_tMicrophones.m_byCount, c.mics);
      EXPECT_STREQ(req.m_tDevRegInfo.m_achDevId, "dev-1");
    }
    if (c.error != nullptr) {
      EXPECT_EQ(fx.Log().Count(c.error), 1u);
    }
    fx.Media().ExpectNothingElse();
  }
}

// The waits and the time-out say which lists had arrived.
TEST(AgentSession, TheWaitAndTheTimeOutAreLogged) {
  using A = SessAct;
  AgentFixture fx({.adapter = AdapterKind::kFake});
  for (const SessStep& step : {SessStep{A::kLogIn, 0}, SessStep{A::kCameras, 0}, SessStep{A::kAdvance, 1, 10200}}) {
    SessRunStep(fx, step);
  }
  EXPECT_EQ(fx.Log().Count("[CMtAgentMsgHandler::OnAgentLogin]wait msg"), 1u);
  EXPECT_EQ(fx.Log().Count("[CMtAgentMsgHandler::OnAgentLogin]...m_wRspFlag[1]"), 1u) << fx.Log().Text();
  EXPECT_EQ(fx.AdpCount(EV_REG_REQ), 1u);
}

// ---- the results (fake adapter)

struct SessResultRow {
  const char* name;
  uint16_t event;
  std::vector<uint8_t> content;
  mt::TNMSLogInResult expected;
  const char* error = nullptr;
};

TEST(AgentSession, EveryResultReachesServiceAndGuardAndClearsTheServerTable) {
  const std::vector<SessResultRow> rows = {
      {"registered", EV_REG_ACK, {}, SessResult(true, mt::emNmsLogin_Success)},
      {"refused: wrong device id", EV_REG_NACK, SessU32(1), SessResult(false, mt::emNmsLogin_ErrorID)},
      {"refused: repeated login", EV_REG_NACK, SessU32(2), SessResult(false, mt::emNmsLogin_RepeatLogin)},
      {"refused: wrong device type", EV_REG_NACK, SessU32(3), SessResult(false, mt::emNmsLogin_ErrorDevType)},
      {"refused: disconnected", EV_REG_NACK, SessU32(255), SessResult(false, mt::emNmsLogin_DisConnect)},
      {"refused: an unknown code reads as 1", EV_REG_NACK, SessU32(7), SessResult(false, mt::emNmsLogin_ErrorID),
       "[ConverNmsLoginErrToMtRes] dwErrCode:7"},
      {"refused without content reads as 1", EV_REG_NACK, {}, SessResult(false, mt::emNmsLogin_ErrorID)},
      {"refused with code 0 is no success", EV_REG_NACK, SessU32(0), SessResult(false, mt::emNmsLogin_ErrorID)},
      {"a short content is read as far as it came", EV_REG_NACK, {0x02}, SessResult(false, mt::emNmsLogin_RepeatLogin)},
      {"a longer content gives its first u32", EV_REG_NACK, {3, 0, 0, 0, 9, 9, 9, 9},
       SessResult(false, mt::emNmsLogin_ErrorDevType)},
      {"disconnected", EV_DISCONNECTED_IND, {}, SessResult(false, mt::emNmsLogin_DisConnect)},
  };
  AgentFixture fx({.adapter = AdapterKind::kFake});
  for (const SessResultRow& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.error != nullptr) fx.Log().ExpectError(row.error);
    SessFillServerTable();
    const std::string guardLine = std::string(kSessGuardResult) + (row.expected.login_ok() ? "1" : "0");
    const size_t guardBefore = fx.Log().Count(guardLine);
    fx.FromAdp(row.event, row.content.data(), static_cast<uint16_t>(row.content.size()));
    fx.Svc().Expect(ev::Ev_MT_AgentLogInResult_Ntf).With(row.expected).WithBodyCount(1);
    EXPECT_EQ(SessServerTableSize(), 0) << "the server table is not cleared";
    EXPECT_EQ(fx.Log().Count(guardLine), guardBefore + 1) << "the guard did not get the result";
    if (row.error != nullptr) {
      EXPECT_EQ(fx.Log().Count(row.error), 1u);
    }
  }
  fx.Svc().ExpectNothingElse();
  EXPECT_TRUE(fx.AdpNew().empty()) << "a result posts nothing to the adapter";
}

TEST(AgentSession, LogOutAsksTheAdapterAndEachOfItsResultsIsReported) {
  AgentFixture fx({.adapter = AdapterKind::kFake});
  SessFillServerTable();
  fx.Svc().Send(ev::Ev_MT_AgentLogOut_Cmd);
  EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{EV_LOGOUT_REQ});
  EXPECT_TRUE(fx.AdpLast(EV_LOGOUT_REQ).empty());
  EXPECT_EQ(SessServerTableSize(), 0);
  // The adapter's answer to the logout, then one after a lost heartbeat.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    SessFillServerTable();
    fx.FromAdp(EV_LOGOUT_RESULT_IND);
    fx.Svc().Expect(ev::Ev_MT_AgentLogOutResult_Ntf).With(mtpbtest::Bool(true)).WithBodyCount(1);
    EXPECT_EQ(SessServerTableSize(), 0);
  }
  fx.Svc().ExpectNothingElse();
}

// ---- start and stop

TEST(AgentStartStop, SubscriptionInOrderBeforeTheStartResult) {
  agenttest::AgentLog log;
  {
    // The test plays the bus: it gets every bus message the agent posts.
    mtbustest::BusHarness bus({.manualClock = true, .startDispatch = false});
    mtbustest::FakePeer dispatch = bus.Fake(kMtDispatchApp);
    bus.Start("agent", [] { return AgentStartApps(); }, [] { return AgentStopApps(); });
    mt::TSubsMsgID subs;
    for (const char* name : kAgentSubscribed) subs.add_msgid(name);
    ASSERT_EQ(subs.msgid_size(), 36);
    EXPECT_EQ(subs.msgid(0), ev::Ev_MT_AgentLogIn_Cmd);
    EXPECT_EQ(subs.msgid(35), ev::Ev_MT_Agent_ReportConfInfo_Cmd);
    dispatch.Expect(ev::Ev_MT_Subscribe_Cmd).With(subs).WithBodyCount(1).From(kAgentIid);
    dispatch.Expect(ev::Ev_MT_SrvStartResult_Ntf).From(kAgentIid);
    dispatch.ExpectNothingElse();
    // The stop reports the end.
    EXPECT_EQ(bus.Stop("agent"), 1);
    mt::TU32 app;
    app.set_value(108);
    dispatch.Expect(ev::Ev_MT_SrvEndtResult_Ntf).With(mtpbtest::Bool(false)).With(app);
    dispatch.ExpectNothingElse();
    // Stopped, the agent dumps nothing: the shell's command says so.
    AgentRegCommands();
    SessScreen screen;
    int result = -1;
    ASSERT_EQ(ZurShellRunLine("agentshow", &result), 0);
    bus.RunUntilIdle();
    const std::string out = screen.Take();
    EXPECT_NE(out.find("[agentshow]application 108 is not running"), std::string::npos) << out;
    EXPECT_EQ(out.find("show server report status:"), std::string::npos) << out;
  }
  log.Stop();
  EXPECT_EQ(log.Unexpected(), "");
}

TEST(AgentStartStop, ARefusedKernelStartsNothing) {
  agenttest::AgentLog log;
  log.ExpectError("[AgentStart]connect to kernel failed!");
  {
    mtbustest::BusHarness bus;
    const mtbustest::NoKernel kernel;
    ASSERT_NE(kernel.port(), 0);
    int32_t flag = 1;  // a TCP node to the kernel
    EXPECT_EQ(bus.Call([&] { return AgentStart(&flag); }), 0);
    for (uint16_t app : {kMtAgentApp, kMtGuardApp, kMtAgentAdpApp}) {
      EXPECT_FALSE(CAppRef(app)) << "application " << app << " exists";
    }
  }
  log.Stop();
  EXPECT_EQ(log.Count("[AgentStart]connect to kernel failed!"), 1u);
  EXPECT_EQ(log.Unexpected(), "");
}

}  // namespace
