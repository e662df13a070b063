// The agent's device performance report (three parts, one report, one
// answer), its temperature status, and the media-data collection (settings
// during a call, the poll at the NMS's interval, every collected buffer to the
// adapter): with a fake in the adapter's place for the records, and end to
// end through the real adapter to the fake NMS.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "adp/agentadp_ins.h"
#include "adp_fixture.h"
#include "agent/agent_app.h"
#include "agent/agent_handler.h"
#include "agent_fixture.h"
#include "enum.pb.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtabstractinstance/mtapps.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "nms/agt_records.h"
#include "nms/agt_report_records.h"
#include "nms/nms_events.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "zur/app.h"
#include "zur/post.h"
#include "zur/step.h"

namespace {

using namespace std::chrono_literals;
using agenttest::AdapterKind;
using agenttest::AgentFixture;

const std::string kPerfAgentKey = std::to_string(kAgentIid) + "*0";

// The ready mask lives as long as the process: every test starts from 0.
struct PerfMaskAtZero {
  PerfMaskAtZero() { g_wPfmReadyMask = 0; }
};

// A fixture whose agent starts with the ready mask at 0.
struct PerfEnv {
  explicit PerfEnv(AdapterKind kind) : fx({.adapter = kind}) {}
  PerfMaskAtZero mask;
  AgentFixture fx;
};

// The guard's place taken by a fake for as long as the object lives: the
// real guard is stopped first, and the fake is gone before the fixture
// stops the agent. Declare it after the fixture.
class PerfFakeGuard {
 public:
  explicit PerfFakeGuard(AgentFixture& fx) {
    CApp* real = nullptr;
    {
      CAppRef ref(kMtGuardApp);
      real = ref.get();
    }
    EXPECT_EQ(QuitApp(real), 1) << "the guard did not stop";
    peer_ = fx.Bus().Fake(kMtGuardApp);
  }
  ~PerfFakeGuard() {
    CApp* app = nullptr;
    {
      CAppRef ref(kMtGuardApp);
      app = ref.get();
    }
    (void)ZurPost(ZurMakeIID(kMtGuardApp, CINSTANCE_DAEMON), ZUR_QUIT, nullptr, 0, 0, ZurMakeIID(0, CINSTANCE_ALIAS), 0,
                  MT_POST_TIMEOUT_MS);
    EXPECT_TRUE(ZurAppWaitEnded(kMtGuardApp, app, 5000)) << "the fake guard did not end";
  }
  PerfFakeGuard(const PerfFakeGuard&) = delete;
  PerfFakeGuard& operator=(const PerfFakeGuard&) = delete;

  mtbustest::FakePeer& Peer() { return peer_; }
  // Posts a bus message to the agent as the guard does (event 29302 to
  // 0x6C0001).
  void ToAgent(const CMtMsg& msg) { AgentFixture::PostMsgTo(peer_, kAgentIid, msg); }

 private:
  mtbustest::FakePeer peer_;
};

// The agent logged in and the adapter registered at the fake NMS.
bool PerfRegister(AgentFixture& fx) { return fx.LogIn().has_value(); }

// ---- records

struct PerfNamed {
  std::string name;
  bool status;
};

mt::TMTAgentDevicePFMInfo PerfDevice(uint32_t seed, const std::vector<PerfNamed>& mics = {{"Desk mic", true}},
                                     const std::vector<PerfNamed>& speakers = {{"Ceiling speaker", false}}) {
  mt::TMTAgentDevicePFMInfo d;
  d.set_cpu_use_rate(seed);
  d.set_mem_use_rate(seed + 1);
  for (const PerfNamed& m : mics) {
    mt::TMTAgentMicStatus* s = d.add_mic_status();
    s->set_name(m.name);
    s->set_status(m.status);
  }
  for (const PerfNamed& m : speakers) {
    mt::TMTAgentLoudspeakerStatus* s = d.add_loudspeaker_status();
    s->set_name(m.name);
    s->set_status(m.status);
  }
  return d;
}

mt::TU32 PerfU32(uint32_t v) {
  mt::TU32 r;
  r.set_value(v);
  return r;
}

mt::TAgentCodecStatistic PerfStatistic() {
  mt::TAgentCodecStatistic s;
  mt::TAgentAudEncStatistic* a = s.add_audenc_statics();
  a->set_index(0);
  a->set_bitrate(64);
  a->set_enc_start(true);
  return s;
}

mt::TMtCallLinkSate PerfCall(mt::EmMtCallState state, mt::EmConfProtocol protocol = mt::emsip) {
  mt::TMtCallLinkSate c;
  c.set_call_state(state);
  c.set_conf_protocol(protocol);
  return c;
}

TAgtMediaCollectCfg PerfCollectCfg(uint32_t start, int32_t interval) {
  TAgtMediaCollectCfg c{};
  c.m_bStart = start;
  std::strcpy(c.m_achMedia, "video");
  std::strcpy(c.m_achCodec, "H264");
  std::strcpy(c.m_achRawText, "{\"eventid\":\"EV_MEDIA_COLLECT_CONFIG_CMD\"}");
  c.m_nInterval = interval;
  return c;
}

// ---- the three parts

enum class PerfPart { kDevice, kRunTime, kPfmCodec, kRtcCodec };

const char* PerfPartName(PerfPart p) {
  switch (p) {
    case PerfPart::kDevice: return ev::Ev_MT_Agent_ReportDevicePerformance_Req;
    case PerfPart::kRunTime: return ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Rsp;
    case PerfPart::kPfmCodec: return ev::Ev_MT_Agent_PfmCodecStatistic_Rsp;
    case PerfPart::kRtcCodec: return ev::Ev_MT_Agent_GetRtcCodecStatistic_Rsp;
  }
  return "";
}

// A part as its component sends it: the device data as a request the agent
// subscribed, the answers addressed to the agent's session; `path` is the
// route the answer to the report must take back. Without a body when asked.
CMtMsg PerfPartMsg(PerfPart part, uint32_t seed, const std::vector<std::string>& path = {}, bool withBody = true) {
  CMtMsg m;
  m.SetMsgId(PerfPartName(part));
  m.SetReqPath(path);
  if (part != PerfPart::kDevice) m.SetSessionId(kPerfAgentKey);
  if (!withBody) return m;
  switch (part) {
    case PerfPart::kDevice: m.AddBody(PerfDevice(seed)); break;
    case PerfPart::kRunTime: m.AddBody(PerfU32(seed + 2)); break;
    case PerfPart::kPfmCodec:
    case PerfPart::kRtcCodec: m.AddBody(PerfStatistic()); break;
  }
  return m;
}

void PerfSendAll(AgentFixture& fx, uint32_t seed) {
  for (PerfPart p : {PerfPart::kDevice, PerfPart::kRunTime, PerfPart::kPfmCodec}) fx.Svc().Send(PerfPartMsg(p, seed));
  fx.Bus().RunUntilIdle();
}

// Every answer to a report the peer holds (the named session's and, for a
// subscriber, its own copy).
std::vector<std::vector<std::string>> PerfTakeAnswers(mtbustest::FakePeer& peer) {
  std::vector<std::vector<std::string>> paths;
  for (const std::string& name : peer.PendingNames()) {
    if (name != ev::Ev_MT_Agent_ReportDevicePerformance_Rsp) continue;
    mtbustest::Expectation rsp = peer.Prepone(ev::Ev_MT_Agent_ReportDevicePerformance_Rsp);
    rsp.With(PerfU32(0)).WithBodyCount(1).WithSession(kPerfAgentKey);
    if (rsp.Found()) paths.push_back(rsp.Msg().GetReqPath());
  }
  return paths;
}

// ---- performance report

TEST(AgentPerfReport, AnyOrderOfThePartsSendsOneReportAnsweredAlongTheLastPartsRoute) {
  PerfEnv env(AdapterKind::kFake);
  AgentFixture& fx = env.fx;
  mtbustest::FakePeer asker = fx.Bus().Fake("perfasker");
  const std::vector<std::string> route = {"7209985*0", "api*3"};
  struct Row {
    const char* name;
    std::vector<PerfPart> order;
  };
  const std::vector<Row> rows = {
      {"device, run time, codec", {PerfPart::kDevice, PerfPart::kRunTime, PerfPart::kPfmCodec}},
      {"device, codec, run time", {PerfPart::kDevice, PerfPart::kPfmCodec, PerfPart::kRunTime}},
      {"run time, device, codec", {PerfPart::kRunTime, PerfPart::kDevice, PerfPart::kPfmCodec}},
      {"run time, codec, device", {PerfPart::kRunTime, PerfPart::kPfmCodec, PerfPart::kDevice}},
      {"codec, device, run time", {PerfPart::kPfmCodec, PerfPart::kDevice, PerfPart::kRunTime}},
      {"RTC codec, run time, device", {PerfPart::kRtcCodec, PerfPart::kRunTime, PerfPart::kDevice}},
  };
  (void)fx.AdpNew();
  uint32_t seed = 10;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    seed += 10;
    fx.Svc().Send(PerfPartMsg(row.order[0], seed));
    fx.Svc().Send(PerfPartMsg(row.order[1], seed));
    fx.Bus().RunUntilIdle();
    EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{}) << "two parts send nothing";
    EXPECT_TRUE(PerfTakeAnswers(fx.Svc()).empty());

    asker.Send(PerfPartMsg(row.order[2], seed, route));
    fx.Bus().RunUntilIdle();
    EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{EV_PFMINFO_MSG});
    ASSERT_EQ(fx.AdpLast(EV_PFMINFO_MSG).size(), sizeof(TAgtPfmInfo));
    const auto pfm = fx.AdpRecord<TAgtPfmInfo>(EV_PFMINFO_MSG);
    EXPECT_EQ(pfm.m_dwCpuUseRate, seed);
    EXPECT_EQ(pfm.m_dwMemUseRate, seed + 1);
    EXPECT_EQ(pfm.m_dwRunTime, seed + 2);
    EXPECT_EQ(g_wPfmReadyMask, 0) << "the mask starts again";

    // The asker named no one: the answer goes back on its session with its path.
    EXPECT_EQ(PerfTakeAnswers(asker), std::vector<std::vector<std::string>>{route});
    for (const std::vector<std::string>& path : PerfTakeAnswers(fx.Svc())) EXPECT_EQ(path, route) << "subscriber copy";
    asker.ExpectNothingElse();
    fx.Svc().ExpectNothingElse();
  }
}

// What a completed report takes from the store through the fillers: the
// registered SIP and GK addresses, the port block, the registration
// protocol's text (at most 7 characters); and the record is zeroed after
// each report, so nothing of one report stays in the next.
TEST(AgentPerfReport, ACompletedReportCarriesTheStoredAddressesPortsAndProtocol) {
  PerfEnv env(AdapterKind::kFake);
  AgentFixture& fx = env.fx;
  mt::TMtSipSvrAddr sip;
  sip.set_ip(inet_addr("10.0.0.5"));
  AgentFixture::Write("emMt_Cfg_SipSvr", sip);
  mt::TMtCSUAddr gk;
  gk.set_ip(inet_addr("10.0.0.8"));
  AgentFixture::Write("emMt_Cfg_GK", gk);
  mt::TMTPortCfg ports;
  ports.set_is_used(true);
  ports.set_tcp_base_port(50000);
  ports.set_udp_base_port(60000);
  AgentFixture::Write("emMt_Cfg_Port", ports);
  mt::TU16 calling;
  calling.set_value(1720);
  AgentFixture::Write("emMt_Rt_H323CallingPort", calling);

  struct Row {
    const char* name;
    bool sipReg;
    bool gkReg;
    mt::EmConfProtocol protocol;
    const char* sipAddr;
    const char* gkAddr;
    const char* regProtocol;
  };
  const Row rows[] = {
      {"SIP registered, protocol sip", true, false, mt::emsip, "10.0.0.5", "", "sip"},
      {"GK registered, protocol h323", false, true, mt::em323, "", "10.0.0.8", "h323"},
      {"both registered, protocol rtc", true, true, mt::emrtc, "10.0.0.5", "10.0.0.8", "rtc"},
      {"none registered, no protocol", false, false, mt::emProtocolBegin, "", "", ""},
  };
  uint32_t seed = 100;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    mt::TBOOL32 flag;
    flag.set_value(row.sipReg);
    AgentFixture::Write("emMt_Rt_IsSipRigisted", flag);
    flag.set_value(row.gkReg);
    AgentFixture::Write("emMt_Rt_IsGkRigisted", flag);
    mt::TMTCallerProtocol protocol;
    protocol.set_protocol(row.protocol);
    AgentFixture::Write("emMt_Cfg_CallProtocol", protocol);
    (void)fx.AdpNew();
    seed += 10;
    PerfSendAll(fx, seed);
    ASSERT_EQ(fx.AdpNew(), std::vector<uint16_t>{EV_PFMINFO_MSG});
    const auto pfm = fx.AdpRecord<TAgtPfmInfo>(EV_PFMINFO_MSG);
    EXPECT_STREQ(pfm.m_achSipAddr, row.sipAddr);
    EXPECT_STREQ(pfm.m_achGkAddr, row.gkAddr);
    EXPECT_STREQ(pfm.m_achRegProtocol, row.regProtocol);
    EXPECT_EQ(pfm.m_achRegProtocol[7], '\0') << "at most 7 characters";
    EXPECT_EQ(pfm.m_dwSipPort, 5060u);
    EXPECT_EQ(pfm.m_nRandomPort, 1);
    EXPECT_EQ(pfm.m_wTcpPortStart, 50000u);
    EXPECT_EQ(pfm.m_wUdpPortStart, 60000u);
    EXPECT_EQ(pfm.m_dwH225Port, 1720u);
    EXPECT_EQ(pfm.m_dwCpuUseRate, seed);
    (void)PerfTakeAnswers(fx.Svc());

    // After the report the record is all zero again.
    const auto& kept = CMtAgentMsgHandler::GetInstance()->m_tPerfInfo;
    const TAgtPfmInfo zero{};
    EXPECT_EQ(std::memcmp(&kept, &zero, sizeof zero), 0);
  }
}

TEST(AgentPerfReport, APartTwiceOverwritesAndAMissingPartHoldsTheReportBack) {
  PerfEnv env(AdapterKind::kFake);
  AgentFixture& fx = env.fx;
  (void)fx.AdpNew();
  fx.Svc().Send(PerfPartMsg(PerfPart::kDevice, 30));
  fx.Svc().Send(PerfPartMsg(PerfPart::kDevice, 40));
  fx.Svc().Send(PerfPartMsg(PerfPart::kRunTime, 40));
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{});
  EXPECT_EQ(g_wPfmReadyMask, 3);
  EXPECT_EQ(fx.Log().Count("[CMtAgentMsgHandler::OnReportDevicePerformanceReq] not Ready To Send"), 3u);

  fx.Svc().Send(PerfPartMsg(PerfPart::kPfmCodec, 0));
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{EV_PFMINFO_MSG});
  EXPECT_EQ(fx.AdpRecord<TAgtPfmInfo>(EV_PFMINFO_MSG).m_dwCpuUseRate, 40u) << "the second device part";
  // The completing part came from the service without a route: it gets the
  // answer as the named session and as a subscriber.
  EXPECT_EQ(PerfTakeAnswers(fx.Svc()), (std::vector<std::vector<std::string>>{{}, {}}));
}

TEST(AgentPerfReport, APartWithoutItsBodyCountsButKeepsTheDataCollected) {
  PerfEnv env(AdapterKind::kFake);
  AgentFixture& fx = env.fx;
  (void)fx.AdpNew();
  fx.Svc().Send(PerfPartMsg(PerfPart::kDevice, 50));
  fx.Svc().Send(PerfPartMsg(PerfPart::kRunTime, 50));
  fx.Bus().RunUntilIdle();
  fx.Svc().Send(PerfPartMsg(PerfPart::kDevice, 0, {}, false));
  fx.Svc().Send(PerfPartMsg(PerfPart::kRunTime, 0, {}, false));
  fx.Svc().Send(PerfPartMsg(PerfPart::kPfmCodec, 0, {}, false));
  fx.Bus().RunUntilIdle();
  // The body-less codec part completed the mask but was not taken: no report yet.
  EXPECT_EQ(g_wPfmReadyMask, 7);
  EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{});

  fx.Svc().Send(PerfPartMsg(PerfPart::kPfmCodec, 0));
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{EV_PFMINFO_MSG});
  const auto pfm = fx.AdpRecord<TAgtPfmInfo>(EV_PFMINFO_MSG);
  EXPECT_EQ(pfm.m_dwCpuUseRate, 50u);
  EXPECT_EQ(pfm.m_dwRunTime, 52u);
  EXPECT_EQ(pfm.m_dwMicCount, 1u);
}

TEST(AgentPerfReport, DevicePartFillsAtMostFiveNamedEntriesWithTheStatusInverted) {
  PerfEnv env(AdapterKind::kFake);
  AgentFixture& fx = env.fx;
  const std::string longMic(20, 'm');
  const std::string longSpeaker(80, 's');
  struct Row {
    const char* name;
    std::vector<PerfNamed> mics;
    std::vector<PerfNamed> speakers;
    std::vector<PerfNamed> wantMics;  // name and the reported status as a flag
    std::vector<PerfNamed> wantSpeakers;
  };
  std::vector<PerfNamed> seven;
  for (int i = 0; i < 7; ++i) seven.push_back({"mic-" + std::to_string(i), i % 2 == 0});
  const std::vector<Row> rows = {
      {"seven microphones report five",
       seven,
       {},
       {{"mic-0", false}, {"mic-1", true}, {"mic-2", false}, {"mic-3", true}, {"mic-4", false}},
       {}},
      {"a faulty device reports 1, a working one 0",
       {{"a", false}, {"b", true}},
       {{"c", true}, {"d", false}},
       {{"a", true}, {"b", false}},
       {{"c", false}, {"d", true}}},
      {"names are cut to 16 and 64 characters",
       {{longMic, true}},
       {{longSpeaker, true}},
       {{longMic.substr(0, 16), false}},
       {{longSpeaker.substr(0, 64), false}}},
      {"no devices", {}, {}, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CMtMsg device;
    device.SetMsgId(ev::Ev_MT_Agent_ReportDevicePerformance_Req);
    device.AddBody(PerfDevice(1, row.mics, row.speakers));
    fx.Svc().Send(device);
    fx.Svc().Send(PerfPartMsg(PerfPart::kRunTime, 1));
    fx.Svc().Send(PerfPartMsg(PerfPart::kPfmCodec, 1));
    fx.Bus().RunUntilIdle();
    const auto pfm = fx.AdpRecord<TAgtPfmInfo>(EV_PFMINFO_MSG);
    ASSERT_EQ(pfm.m_dwMicCount, row.wantMics.size());
    for (size_t i = 0; i < row.wantMics.size(); ++i) {
      EXPECT_STREQ(pfm.m_atMic[i].m_achName, row.wantMics[i].name.c_str()) << i;
      EXPECT_EQ(pfm.m_atMic[i].m_nStatus, row.wantMics[i].status ? 1 : 0) << i;
    }
    ASSERT_EQ(pfm.m_dwSpeakerCount, row.wantSpeakers.size());
    for (size_t i = 0; i < row.wantSpeakers.size(); ++i) {
      EXPECT_STREQ(pfm.m_atSpeaker[i].m_achName, row.wantSpeakers[i].name.c_str()) << i;
      EXPECT_EQ(pfm.m_atSpeaker[i].m_nStatus, row.wantSpeakers[i].status ? 1 : 0) << i;
    }
    fx.Svc().Clear();
  }
}

// The NMS's request: the three part requests, the codec request to the guard
// for an RTC call (also without a call up), the conference report request
// only during a call.
TEST(AgentPerfReport, RequestAsksTheThreePartsAndTheGuardWhereTheCallSaysSo) {
  PerfEnv env(AdapterKind::kFake);
  AgentFixture& fx = env.fx;
  PerfFakeGuard guard(fx);
  struct Row {
    const char* name;
    bool store;  // emMt_Rt_CallInfo written (else none stored yet)
    mt::TMtCallLinkSate call;
    const char* devid;  // the request's content ("" none)
    bool codecToGuard;
    bool confReport;
  };
  const std::vector<Row> rows = {
      {"no call information", false, {}, "dev-1", false, false},
      {"a request without content", false, {}, "", false, false},
      {"SIP point-to-point call", true, PerfCall(mt::emCallP2P, mt::emsip), "dev-1", false, true},
      {"H.323 in the connected state", true, PerfCall(mt::emCallConnected, mt::em323), "dev-1", false, false},
      {"RTC without a call", true, PerfCall(mt::emCallIdle, mt::emrtc), "dev-1", true, false},
      {"RTC multipoint conference", true, PerfCall(mt::emCallMCC, mt::emrtc), "dev-1", true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.store) AgentFixture::Write("emMt_Rt_CallInfo", row.call);
    fx.FromAdp(EV_PFMINFO_REQ, row.devid, static_cast<uint16_t>(std::strlen(row.devid)));
    fx.Svc().Expect(ev::Ev_MT_Agent_DevicePerformance_Ntf).WithBodyCount(0);
    fx.Svc().Expect(ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Req).WithBodyCount(0);
    if (!row.codecToGuard) fx.Svc().Expect(ev::Ev_MT_Agent_PfmCodecStatistic_Req).WithBodyCount(0);
    if (row.codecToGuard) {
      guard.Peer().Expect(ev::Ev_MT_Agent_GetRtcCodecStatistic_Req).WithBodyCount(0).From(kAgentIid);
    }
    if (row.confReport) guard.Peer().Expect(ev::Ev_MT_Agent_ReportConfInfo_Cmd).WithBodyCount(0).From(kAgentIid);
    fx.Svc().ExpectNothingElse();
    guard.Peer().ExpectNothingElse();
    fx.Media().ExpectNothingElse();
  }
  EXPECT_EQ(fx.Log().Count("[CMtAgentMsgHandler::OnPfmInfoReq] state[emCallMCC] "), 1u);
}

// The RTC codec statistics travel agent -> guard -> media bridge -> guard ->
// agent; the guard's side is played here.
TEST(AgentPerfReport, RtcCodecStatisticsComeBackThroughTheGuard) {
  PerfEnv env(AdapterKind::kFake);
  AgentFixture& fx = env.fx;
  PerfFakeGuard guard(fx);
  AgentFixture::Write("emMt_Rt_CallInfo", PerfCall(mt::emCallP2P, mt::emrtc));
  (void)fx.AdpNew();
  fx.FromAdp(EV_PFMINFO_REQ, "dev-1", 5);
  fx.Svc().Clear();
  ASSERT_TRUE(guard.Peer().Expect(ev::Ev_MT_Agent_GetRtcCodecStatistic_Req).Found());
  guard.Peer().Expect(ev::Ev_MT_Agent_ReportConfInfo_Cmd);
  guard.Peer().Send(ev::Ev_MT_Agent_RtcCodecStatistic_Req);
  fx.Bus().RunUntilIdle();
  ASSERT_TRUE(fx.Media().Expect(ev::Ev_MT_Agent_RtcCodecStatistic_Req).Found());
  CMtMsg answer;
  answer.SetMsgId(ev::Ev_MT_Agent_RtcCodecStatistic_Rsp);
  answer.AddBody(PerfStatistic());
  fx.MediaToGuard(answer);
  mtbustest::Expectation got = guard.Peer().Expect(ev::Ev_MT_Agent_RtcCodecStatistic_Rsp).With(PerfStatistic());
  ASSERT_TRUE(got.Found());

  fx.Svc().Send(PerfPartMsg(PerfPart::kDevice, 70));
  fx.Svc().Send(PerfPartMsg(PerfPart::kRunTime, 70));
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{});
  CMtMsg renamed;
  renamed.SetMsgId(ev::Ev_MT_Agent_GetRtcCodecStatistic_Rsp);
  renamed.AddBody(PerfStatistic());
  guard.ToAgent(renamed);
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{EV_PFMINFO_MSG});
  EXPECT_EQ(fx.AdpRecord<TAgtPfmInfo>(EV_PFMINFO_MSG).m_dwRunTime, 72u);
  EXPECT_EQ(fx.Log().Count("strMsgId = Ev_MT_Agent_GetRtcCodecStatistic_Rsp"), 1u);
  EXPECT_EQ(PerfTakeAnswers(fx.Svc()).size(), 1u);
}

TEST(AgentPerfReport, NmsRequestThroughTheAdapterGetsTheReport) {
  PerfEnv env(AdapterKind::kReal);
  AgentFixture& fx = env.fx;
  ASSERT_TRUE(PerfRegister(fx));
  ASSERT_TRUE(fx.Nms().SendRequest("EV_PFMINFO_REQ"));
  ASSERT_TRUE(fx.Svc().Await(ev::Ev_MT_Agent_DevicePerformance_Ntf).Found());
  fx.Svc().Prepone(ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Req);
  fx.Svc().Prepone(ev::Ev_MT_Agent_PfmCodecStatistic_Req);

  CMtMsg device;
  device.SetMsgId(ev::Ev_MT_Agent_ReportDevicePerformance_Req);
  device.AddBody(PerfDevice(33, {{"Desk mic", true}, {"Room mic", false}}, {{"Ceiling speaker", false}}));
  fx.Svc().Send(device);
  fx.Svc().Send(PerfPartMsg(PerfPart::kRunTime, 33));
  fx.Svc().Send(PerfPartMsg(PerfPart::kPfmCodec, 33));
  fx.Bus().RunUntilIdle();

  std::optional<nmstest::NmsFrame> report = fx.Nms().WaitFrame("EV_PFMINFO_MSG");
  ASSERT_TRUE(report);
  const Json::Value& pfm = report->json["pfm_info"];
  EXPECT_EQ(pfm["cpu_userate"].asUInt(), 33u);
  EXPECT_EQ(pfm["mem_userate"].asUInt(), 34u);
  EXPECT_EQ(pfm["run_time"].asUInt(), 35u);
  ASSERT_EQ(pfm["microphones"].size(), 2u);
  EXPECT_EQ(pfm["microphones"][0]["name"].asString(), "Desk mic");
  EXPECT_EQ(pfm["microphones"][0]["status"].asInt(), 0);
  EXPECT_EQ(pfm["microphones"][1]["status"].asInt(), 1);
  ASSERT_EQ(pfm["loudspeakers"].size(), 1u);
  EXPECT_EQ(pfm["loudspeakers"][0]["name"].asString(), "Ceiling speaker");
  EXPECT_EQ(pfm["loudspeakers"][0]["status"].asInt(), 1);
  // To the service as the completing part's session and as a subscriber.
  EXPECT_EQ(PerfTakeAnswers(fx.Svc()).size(), 2u);
}

// ---- temperature

TEST(AgentPerfReport, DeviceWarningSetsTheTemperatureStatusOfTheNextReport) {
  PerfEnv env(AdapterKind::kFake);
  AgentFixture& fx = env.fx;
  struct Row {
    const char* name;
    int warn;  // -1: no warning; -2: a warning without a body; -3: a body of another type
    int32_t want;
    bool nullLine;
  };
  const std::vector<Row> rows = {
      {"temperature bit", 1, 1, false},
      {"the report after it has no status", -1, 0, false},
      {"temperature with the CPU bit", 5, 1, false},
      {"CPU only", 4, 0, false},
      {"without a body", -2, 0, true},
      {"a body whose first field is no 32-bit value", -3, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const size_t nullLines = fx.Log().Count("[CMtAgentMsgHandler::OnDeviceWarnNtf]ptTemperatureWarn is null");
    if (row.warn >= 0) fx.Svc().Send(ev::Ev_MT_DeviceWarn_Ntf, PerfU32(static_cast<uint32_t>(row.warn)));
    if (row.warn == -2) fx.Svc().Send(ev::Ev_MT_DeviceWarn_Ntf);
    if (row.warn == -3) {
      mt::TBOOL32 on;
      on.set_value(true);
      fx.Svc().Send(ev::Ev_MT_DeviceWarn_Ntf, on);
    }
    PerfSendAll(fx, 1);
    EXPECT_EQ(fx.AdpRecord<TAgtPfmInfo>(EV_PFMINFO_MSG).m_nTemperatureStatus, row.want);
    EXPECT_EQ(fx.Log().Count("[CMtAgentMsgHandler::OnDeviceWarnNtf]ptTemperatureWarn is null") - nullLines,
              row.nullLine ? 1u : 0u);
    fx.Svc().Clear();
  }
  EXPECT_EQ(fx.Log().Count("[CMtAgentMsgHandler::OnDeviceWarnNtf]m_tPerfInfo.m_bExceptionTempStatus[5]"), 1u);
}

// ---- media-data collection

mtbustest::Body PerfCallBody(const char* state) { return {"mt.TMtCallLinkSate", std::string("call_state: ") + state}; }

// The fixture of the case being run (the rows' steps reach it).
struct PerfCollectHolder {
  AgentFixture* fx = nullptr;
};

// The platform's timers run in 100 ms slots: a 5 s poll comes 5.0 or 5.1 s
// after the timer started, so the rows look at windows around each period.
struct PerfCollectCase {
  const char* name;
  std::vector<mtbustest::Row> rows;
  const char* expectedError;  // "" none
};

std::vector<PerfCollectCase> PerfCollectCases(PerfCollectHolder& h) {
  using namespace mtbustest::rows;
  auto nms = [&h](uint32_t start, int32_t interval) {
    return Step("NMS media-collect command", [&h, start, interval] {
      h.fx->FromAdpRecord(EV_MEDIA_COLLECT_CONFIG_CMD, PerfCollectCfg(start, interval));
    });
  };
  auto noPoll = [&h] { return Step("no poll", [&h] { h.fx->Media().ExpectNone(ev::Ev_MT_GetOpsCollectData_Cmd); }); };
  const char* kSet = ev::Ev_MT_SetMediaCollectConfig_Cmd;
  const char* kPoll = ev::Ev_MT_GetOpsCollectData_Cmd;
  const char* kLink = ev::Ev_MT_BLL_Conf_CallLinkState_Ntf;
  const mtbustest::Body on = {"mt.TMTMediaCollectConfig",
                              "start: true media: \"video\" codec: \"H264\" "
                              "json_config: \"{\\\"eventid\\\":\\\"EV_MEDIA_COLLECT_CONFIG_CMD\\\"}\" interval: 5"};
  const mtbustest::Body off = {"mt.TMTMediaCollectConfig", "start: false"};
  const char* kZero = "[CMtAgentMsgHandler::OnConfCallLinkStateNtf] m_dwCollectDataTimer = 0 !";
  return {
      {"point-to-point call polls every interval until idle",
       {nms(1, 5), noPoll(), Send("mtservice", kLink, {PerfCallBody("emCallP2P")}), Expect("MtRtcMp", kSet, {on}),
        Advance(4900ms), noPoll(), Advance(200ms), Expect("MtRtcMp", kPoll), Advance(4800ms), noPoll(), Advance(400ms),
        Expect("MtRtcMp", kPoll), Send("mtservice", kLink, {PerfCallBody("emCallIdle")}),
        Expect("MtRtcMp", kSet, {off}), Advance(20s), noPoll()},
       ""},
      {"multipoint call the same; a connected state changes nothing",
       {nms(1, 5), Send("mtservice", kLink, {PerfCallBody("emCallMCC")}), Expect("MtRtcMp", kSet, {on}),
        Send("mtservice", kLink, {PerfCallBody("emCallConnected")}), Advance(5100ms), Expect("MtRtcMp", kPoll),
        Send("mtservice", kLink, {PerfCallBody("emCallIdle")}), Expect("MtRtcMp", kSet, {off}), Advance(10s), noPoll()},
       ""},
      {"a command during a call sets the media side, the next state the poll",
       {Send("mtservice", kLink, {PerfCallBody("emCallP2P")}), Expect("MtRtcMp", kSet, {off}), nms(1, 5),
        Expect("MtRtcMp", kSet, {on}), nms(1, 5), Advance(10s), noPoll(),
        Send("mtservice", kLink, {PerfCallBody("emCallP2P")}), Expect("MtRtcMp", kSet, {on}), Advance(5100ms),
        Expect("MtRtcMp", kPoll), nms(0, 5), Expect("MtRtcMp", kSet, {off}), Advance(5100ms), Expect("MtRtcMp", kPoll),
        Send("mtservice", kLink, {PerfCallBody("emCallP2P")}), Expect("MtRtcMp", kSet, {off}), Advance(10s), noPoll()},
       ""},
      {"no call: the command sends nothing",
       {nms(1, 5), Send("mtservice", kLink, {PerfCallBody("emCallConnected")}), nms(0, 5), nms(1, 5), Advance(10s)},
       ""},
      {"interval 0 sends the settings and runs no poll",
       {nms(1, 0), Send("mtservice", kLink, {PerfCallBody("emCallP2P")}),
        Expect("MtRtcMp", kSet, {{"mt.TMTMediaCollectConfig", "start: true interval: 0"}}), Advance(60s), noPoll()},
       kZero},
      {"a negative interval counts as none",
       {nms(1, -5), Send("mtservice", kLink, {PerfCallBody("emCallP2P")}),
        Expect("MtRtcMp", kSet, {{"mt.TMTMediaCollectConfig", "start: true interval: 0"}}), Advance(60s), noPoll()},
       kZero},
      {"an interval too long for the timer does not wrap to a short period",
       {nms(1, 4294968), Send("mtservice", kLink, {PerfCallBody("emCallP2P")}),
        Expect("MtRtcMp", kSet, {{"mt.TMTMediaCollectConfig", "start: true interval: 4294968"}}), Advance(3s),
        noPoll()},
       ""},
  };
}

TEST(AgentMediaCollect, FollowsTheCallStateAndTheNmsCommand) {
  PerfCollectHolder h;
  for (const PerfCollectCase& c : PerfCollectCases(h)) {
    SCOPED_TRACE(c.name);
    PerfEnv env(AdapterKind::kFake);
    h.fx = &env.fx;
    const bool error = *c.expectedError != '\0';
    if (error) env.fx.Log().ExpectError(c.expectedError);
    EXPECT_TRUE(env.fx.Scenario().Run(c.rows));
    env.fx.Media().ExpectNothingElse();
    if (error) {
      EXPECT_EQ(env.fx.Log().Count(c.expectedError), 1u);
    }
    h.fx = nullptr;
  }
}

// The NMS's command through the adapter, the poll, and a collected buffer
// back to the NMS unchanged.
TEST(AgentMediaCollect, NmsCommandThroughTheAdapterAndTheDataBackToTheNms) {
  PerfEnv env(AdapterKind::kReal);
  AgentFixture& fx = env.fx;
  ASSERT_TRUE(PerfRegister(fx));
  fx.Svc().Send(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf, PerfCall(mt::emCallMCC));
  fx.Bus().RunUntilIdle();
  ASSERT_TRUE(fx.Media().Prepone(ev::Ev_MT_SetMediaCollectConfig_Cmd).Found());

  ASSERT_TRUE(fx.Nms().SendRequest("EV_MEDIA_COLLECT_CONFIG_CMD"));  // start, video, H264, interval "30"
  mtbustest::Expectation set = fx.Media().Await(ev::Ev_MT_SetMediaCollectConfig_Cmd);
  ASSERT_TRUE(set.Found());
  const auto* cfg = set.Msg().GetBody<mt::TMTMediaCollectConfig>(0);
  ASSERT_NE(cfg, nullptr);
  EXPECT_TRUE(cfg->start());
  EXPECT_EQ(cfg->media(), "video");
  EXPECT_EQ(cfg->codec(), "H264");
  EXPECT_EQ(cfg->interval(), 30u);
  EXPECT_NE(cfg->json_config().find("\"EV_MEDIA_COLLECT_CONFIG_CMD\""), std::string::npos) << cfg->json_config();

  fx.Svc().Send(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf, PerfCall(mt::emCallMCC));
  fx.Bus().RunUntilIdle();
  fx.Media().Prepone(ev::Ev_MT_SetMediaCollectConfig_Cmd);
  fx.Bus().AdvanceBy(30100ms);
  ASSERT_TRUE(fx.Media().Prepone(ev::Ev_MT_GetOpsCollectData_Cmd).Found());

  const std::string text = "{\"eventid\":\"EV_COLLECT_DATA_MSG\",\"stats\":[1,2,3]}";
  mt::TMTCollectBufList list;
  mt::TMTCollectBuf* buf = list.add_buf_list();
  buf->set_len(static_cast<uint32_t>(text.size()));
  buf->set_body(text);
  fx.Media().Send(ev::Ev_MT_GetOpsCollectData_Ntf, list);
  fx.Bus().RunUntilIdle();
  std::optional<nmstest::NmsFrame> data = fx.Nms().WaitFrame("EV_COLLECT_DATA_MSG");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->text, text);
}

struct PerfBuf {
  uint32_t len;
  size_t bodySize;
};

mt::TMTCollectBufList PerfBufList(const std::vector<PerfBuf>& bufs) {
  mt::TMTCollectBufList list;
  for (size_t i = 0; i < bufs.size(); ++i) {
    mt::TMTCollectBuf* b = list.add_buf_list();
    b->set_len(bufs[i].len);
    std::string body(bufs[i].bodySize, '\0');
    for (size_t k = 0; k < body.size(); ++k) body[k] = static_cast<char>('a' + (i + k) % 26);
    b->set_body(body);
  }
  return list;
}

TEST(AgentMediaCollect, EachBufferGoesToTheAdapterCutToWhatItHoldsAndTheLimit) {
  PerfEnv env(AdapterKind::kFake);
  AgentFixture& fx = env.fx;
  struct Row {
    const char* name;
    PerfBuf buf;
    size_t forwarded;
  };
  const std::vector<Row> rows = {
      {"30,000 bytes are cut to 20,480", {30000, 30000}, 20480},
      {"a short buffer whole", {100, 100}, 100},
      {"a length beyond the body: the body", {500, 10}, 10},
      {"a length short of the body: the length", {5, 100}, 5},
      {"length 0: nothing", {0, 10}, 0},
      {"no body: nothing", {10, 0}, 0},
  };
  std::vector<PerfBuf> bufs;
  for (const Row& r : rows) bufs.push_back(r.buf);
  const mt::TMTCollectBufList list = PerfBufList(bufs);
  (void)fx.AdpNew();
  fx.Media().Send(ev::Ev_MT_GetOpsCollectData_Ntf, list);
  fx.Bus().RunUntilIdle();
  const std::vector<std::vector<uint8_t>> got = fx.AdpGot(EV_COLLECT_DATA_MSG);
  ASSERT_EQ(got.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    ASSERT_EQ(got[i].size(), rows[i].forwarded);
    EXPECT_EQ(std::string(got[i].begin(), got[i].end()),
              list.buf_list(static_cast<int>(i)).body().substr(0, rows[i].forwarded));
    EXPECT_EQ(fx.Log().Count("[CMtAgentMsgHandler::OnGetOpsCollectDataNtf]byIdx[" + std::to_string(i) + "]len[" +
                             std::to_string(rows[i].buf.len) + "]"),
              1u);
  }
}

// A buffer with nothing to copy prints the copy's own line and goes out
// empty; a buffer with bytes prints none.
TEST(AgentMediaCollect, AnEmptyBufferPrintsTheCopysLine) {
  PerfEnv env(AdapterKind::kFake);
  AgentFixture& fx = env.fx;
  struct Row {
    const char* name;
    PerfBuf buf;
    bool line;
  };
  const Row rows[] = {
      {"length 0", {0, 10}, true},
      {"no body", {10, 0}, true},
      {"eight bytes", {8, 8}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    (void)fx.AdpNew();
    ::testing::internal::CaptureStdout();
    fx.Media().Send(ev::Ev_MT_GetOpsCollectData_Ntf, PerfBufList({row.buf}));
    fx.Bus().RunUntilIdle();
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(console.find("SAFE_MEMCPY Invalid Param(pDst:") != std::string::npos, row.line) << console;
    const std::vector<std::vector<uint8_t>> got = fx.AdpGot(EV_COLLECT_DATA_MSG);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().size(), row.line ? 0u : 8u);
  }
}

// A list of more than 255 buffers: the first 255 go out, the rest are
// dropped with one line.
TEST(AgentMediaCollect, AListOfThreeHundredBuffersForwardsTheFirst255) {
  PerfEnv env(AdapterKind::kFake);
  AgentFixture& fx = env.fx;
  const mt::TMTCollectBufList list = PerfBufList(std::vector<PerfBuf>(300, PerfBuf{8, 8}));
  fx.Media().Send(ev::Ev_MT_GetOpsCollectData_Ntf, list);
  fx.Bus().RunUntilIdle();
  const std::vector<std::vector<uint8_t>> got = fx.AdpGot(EV_COLLECT_DATA_MSG);
  ASSERT_EQ(got.size(), 255u);
  EXPECT_EQ(std::string(got.back().begin(), got.back().end()), list.buf_list(254).body());
  EXPECT_EQ(fx.Log().Count("[CMtAgentMsgHandler::OnGetOpsCollectDataNtf]dropped[45]"), 1u);
  EXPECT_EQ(fx.Log().Count("[CMtAgentMsgHandler::OnGetOpsCollectDataNtf]byIdx["), 255u);
}

}  // namespace
