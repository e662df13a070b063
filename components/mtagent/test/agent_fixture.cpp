#include "agent_fixture.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <log4cplus/consoleappender.h>
#include <log4cplus/logger.h>

#include <chrono>

#include "adp/agentadp_ins.h"
#include "agent/agent_app.h"
#include "mtagent/start.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicetest/service_fixture.h"
#include "structcfg.pb.h"
#include "zur/post.h"

namespace agenttest {

namespace {

// What the terminal service's modules take from the agent.
const char* const kAgtFxSvcNames[] = {
    ev::Ev_MT_AgentLogInResult_Ntf,
    ev::Ev_MT_AgentLogOutResult_Ntf,
    ev::Ev_MT_Agent_PackLog_Ntf,
    ev::Ev_MT_GetStartNetCapture_Cmd,
    ev::Ev_MT_StopNetCapture_Cmd,
    ev::Ev_MT_Agent_DevicePerformance_Ntf,
    ev::Ev_MT_Agent_ReportDevicePerformance_Rsp,
    ev::Ev_MT_Agent_Report_Exception_Time_Ntf,
    ev::Ev_MT_Agent_StartUploadLog_Rsp,
    ev::Ev_MT_Agent_PackFileState_Rsp,
    ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Req,
    ev::Ev_MT_GetSianal_Req,
    ev::Ev_MT_Agent_PfmCodecStatistic_Req,
    ev::Ev_MT_Agent_CodecStatistic_Req,
    ev::Ev_MT_BLL_SetFECCfg_Cmd,
    ev::Ev_MT_BLL_SetAudioPrecedenceCfg_Cmd,
    ev::Ev_MT_BLL_SetLostPktResendCfg_Cmd,
    ev::Ev_MT_BLL_SetLoadAdaptiveVideoCfg_Cmd,
    ev::Ev_MT_BLL_HD_SetHDResOutputCfg_Cmd,
    ev::Ev_MT_SetAPSListCfg_Cmd,
};

// What the RTC media bridge takes from the agent and the guard.
const char* const kAgtFxMediaNames[] = {
    ev::Ev_MT_Agent_GetCameraList_Cmd,
    ev::Ev_MT_Agent_GetMicphoneList_Cmd,
    ev::Ev_MT_SetMediaCollectConfig_Cmd,
    ev::Ev_MT_GetOpsCollectData_Cmd,
    ev::Ev_MT_Agent_RtcCodecStatistic_Req,
};

const char* const kAgtFxMgrNames[] = {
    ev::Ev_MT_SrvStartResult_Ntf,
    ev::Ev_MT_SrvKeepAlive_Ntf,
    ev::Ev_MT_SrvEndtResult_Ntf,
};

template <size_t N>
void AgtFxSubscribe(mtbustest::FakePeer& peer, const char* const (&names)[N]) {
  // FakePeer::Subscribe takes a list: one subscription per name keeps it simple.
  for (const char* name : names) peer.Subscribe({name});
}

}  // namespace

// ---- log

AgentLog::AgentLog()
    : capture_(std::make_unique<mtlogtest::DebugLogCapture>(
          ::testing::TempDir() + "/agent_test.log",
          std::initializer_list<mtlogtest::LogModule>{{kAgentModule, "agent"}, {kAgtAdpModule, "agentadp"}})) {
  // The records go to the capture only: a test asserts the ERROR lines it
  // expects there; the console would show them as faults.
  log4cplus::Logger root = log4cplus::Logger::getRoot();
  for (const log4cplus::SharedAppenderPtr& appender : root.getAllAppenders()) {
    if (dynamic_cast<log4cplus::ConsoleAppender*>(appender.get()) != nullptr) root.removeAppender(appender);
  }
}

AgentLog::~AgentLog() = default;

void AgentLog::Stop() { capture_->Stop(); }

size_t AgentLog::Count(const std::string& part) const {
  size_t n = 0;
  for (const std::string& record : mtlogtest::Records(capture_->Text())) n += record.find(part) != std::string::npos;
  return n;
}

std::string AgentLog::Text() const { return capture_->Text(); }

std::string AgentLog::Errors() const { return capture_->Errors(); }

void AgentLog::ExpectError(const std::string& part) { expected_.push_back(part); }

std::string AgentLog::Unexpected() const {
  return mtlogtest::RecordsWithout(capture_->Errors(), expected_);
}

// ---- fixture

AgentFixture::AgentFixture(const AgentOptions& options) : options_(options) {
  if (options_.adapter == AdapterKind::kReal) {
    EXPECT_TRUE(nms_.Start()) << "the fake NMS did not start";
  }
  fx_ = std::make_unique<mtservicetest::ServiceFixture>(mtservicetest::ServiceOptions{.model = options_.model});
  svc_ = Bus().Fake("mtservice");
  media_ = Bus().Fake("MtRtcMp");
  mgr_ = Bus().Fake("MtSysCtrl");
  AgtFxSubscribe(svc_, kAgtFxSvcNames);
  AgtFxSubscribe(media_, kAgtFxMediaNames);
  AgtFxSubscribe(mgr_, kAgtFxMgrNames);
  Bus().RunUntilIdle();
  if (options_.adapter == AdapterKind::kReal) {
    mt::TMtNMSAddr nms;
    nms.set_port(nms_.TcpPort());
    Write("emMt_Cfg_NMS", nms);
    Bus().Start("agent", &AgentStart, &AgentStop);
  } else {
    adp_ = Bus().Fake(kMtAgentAdpApp);
    Bus().Start("agent", [] { return AgentStartApps(); }, [] { return AgentStopApps(); });
  }
}

AgentFixture::~AgentFixture() {
  scenario_.reset();
  (void)fx_->StopNow("agent");
  log_.Stop();
  EXPECT_EQ(log_.Unexpected(), "") << "ERROR lines no test expected";
  fx_.reset();
}

mtbustest::BusHarness& AgentFixture::Bus() { return fx_->Bus(); }

mtbustest::Scenario& AgentFixture::Scenario() {
  if (!scenario_) {
    scenario_ = std::make_unique<mtbustest::Scenario>(Bus());
    scenario_->Add(svc_);
    scenario_->Add(media_);
    scenario_->Add(mgr_);
    if (options_.adapter == AdapterKind::kFake) scenario_->Add(adp_);
    fx_->AddStores(*scenario_);
  }
  return *scenario_;
}

std::vector<uint32_t> AgentFixture::AgentKeepAlives() {
  Bus().RunUntilIdle();
  const std::string agentKey = std::to_string(kAgentIid) + "*0";
  std::vector<uint32_t> out;
  for (const std::string& name : mgr_.PendingNames()) {
    if (name != ev::Ev_MT_SrvKeepAlive_Ntf) continue;
    mtbustest::Expectation ka = mgr_.Prepone(ev::Ev_MT_SrvKeepAlive_Ntf);
    if (ka.Found() && ka.Msg().GetSessionId() == agentKey) out.push_back(ka.Msg().GetBodyCount());
  }
  return out;
}

void AgentFixture::Write(const std::string& key, const google::protobuf::Message& record) {
  mtservicetest::WriteRecord(key, record);
}

void AgentFixture::ReadInto(const std::string& key, google::protobuf::Message* record) {
  (void)mtservicetest::ReadRecordInto(key, record);
}

mt::TNMSLogInCfg AgentFixture::LoginCfg() const {
  mt::TNMSLogInCfg cfg;
  cfg.mutable_server_addr()->set_ip_type(mt::emIpV4);
  cfg.mutable_server_addr()->set_ip(inet_addr("127.0.0.1"));
  cfg.set_model(static_cast<mt::EmMtModel>(1));
  cfg.set_dev_id("dev-1");
  cfg.mutable_net_info()->set_ip("192.0.2.10");
  cfg.mutable_net_info()->set_dns("192.0.2.53");
  cfg.mutable_net_info()->set_gateway("192.0.2.1");
  cfg.set_dev_ver("5.0.1.2");
  cfg.set_dev_name("meeting room");
  cfg.set_oem("oem-a");
  cfg.mutable_hw_info()->set_os("Linux");
  cfg.mutable_hw_info()->set_cpu_type("x86_64");
  cfg.mutable_hw_info()->set_cpu_freq(2400);
  cfg.mutable_hw_info()->set_memory(8192);
  cfg.mutable_hw_info()->set_cpu_num(4);
  cfg.mutable_aps_addr()->set_domain("aps.example.org");
  cfg.mutable_aps_addr()->set_aps_login_ip(inet_addr("10.1.2.3"));
  return cfg;
}

mt::TMTAgentCameraInfolist AgentFixture::Cameras() {
  mt::TMTAgentCameraInfolist list;
  for (int i = 0; i < 2; ++i) {
    mt::TMTAgentCameraInfo* cam = list.add_camera();
    cam->set_id("cam-" + std::to_string(i));
    cam->set_name(i == 0 ? "Front camera" : "Room camera");
    cam->set_type("usb");
    cam->set_sn("SN-C" + std::to_string(i));
    cam->set_ver("1.0");
    cam->set_ver_eqp("2.0");
    cam->set_status(true);
  }
  return list;
}

mt::TMTAgentMicrophoneList AgentFixture::Microphones() {
  mt::TMTAgentMicrophoneList list;
  mt::TMTAgentMicrophoneInfo* mic = list.add_micinfo();
  mic->set_id("mic-0");
  mic->set_name("Desk microphone");
  mic->set_type("usb");
  mic->set_sn("SN-M0");
  mic->set_ver("3.1");
  mic->set_ver_eqp("4.2");
  mic->set_status(true);
  return list;
}

std::optional<nmstest::NmsFrame> AgentFixture::LogIn() { return LogIn(LoginCfg()); }

std::optional<nmstest::NmsFrame> AgentFixture::LogIn(const mt::TNMSLogInCfg& cfg) {
  svc_.Send(ev::Ev_MT_AgentLogIn_Cmd, cfg);
  Bus().RunUntilIdle();
  if (!media_.Prepone(ev::Ev_MT_Agent_GetCameraList_Cmd).Found()) return std::nullopt;
  if (!media_.Prepone(ev::Ev_MT_Agent_GetMicphoneList_Cmd).Found()) return std::nullopt;
  media_.Send(ev::Ev_MT_Agent_GetCameraList_Ntf, Cameras());
  media_.Send(ev::Ev_MT_Agent_GetMicphoneList_Ntf, Microphones());
  Bus().RunUntilIdle();
  if (options_.adapter == AdapterKind::kFake) return std::nullopt;
  std::optional<nmstest::NmsFrame> reg = nms_.WaitFrame("EV_REG_REQ");
  if (!reg) return std::nullopt;
  if (!svc_.Await(ev::Ev_MT_AgentLogInResult_Ntf).Found()) return std::nullopt;
  return reg;
}

std::vector<std::vector<uint8_t>> AgentFixture::AdpGot(uint16_t event) const {
  std::vector<std::vector<uint8_t>> out;
  for (const mtbustest::RawReceived& r : adp_.RawMessages()) {
    if (r.event == event) out.push_back(r.content);
  }
  return out;
}

std::vector<uint8_t> AgentFixture::AdpLast(uint16_t event) const {
  std::vector<std::vector<uint8_t>> got = AdpGot(event);
  EXPECT_FALSE(got.empty()) << "the adapter got no event " << event;
  return got.empty() ? std::vector<uint8_t>{} : got.back();
}

std::vector<uint16_t> AgentFixture::AdpNew() {
  Bus().RunUntilIdle();
  const std::vector<mtbustest::RawReceived> all = adp_.RawMessages();
  std::vector<uint16_t> out;
  for (size_t i = adpSeen_; i < all.size(); ++i) out.push_back(all[i].event);
  adpSeen_ = all.size();
  return out;
}

void AgentFixture::FromAdp(uint16_t event, const void* content, uint16_t len) {
  if (options_.adapter == AdapterKind::kFake) {
    EXPECT_EQ(adp_.PostRaw(kAgentIid, event, content, len), 0);
  } else {
    EXPECT_EQ(ZurPost(kAgentIid, event, content, len, 0, kAgentAdpIid, 0, kAgentPostTimeoutMs), 0);
  }
  Bus().RunUntilIdle();
}

void AgentFixture::PostMsgTo(mtbustest::FakePeer& from, uint32_t dstIid, const CMtMsg& msg) {
  std::string bytes;
  ASSERT_TRUE(msg.Encode(bytes));
  ASSERT_EQ(from.PostRaw(dstIid, EV_MTMSG, bytes.data(), static_cast<uint16_t>(bytes.size())), 0);
}

void AgentFixture::MediaToGuard(const CMtMsg& msg) {
  PostMsgTo(media_, kGuardIid, msg);
  Bus().RunUntilIdle();
}

}  // namespace agenttest
