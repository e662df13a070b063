// The RTC service's test environment.

#include "rtcsvc_env.h"

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtmsg/msgnames.h"
#include "mtrtccall.h"
#include "mtrtccommon.h"
#include "mtrtcconfctrl.h"
#include "mtrtcreg.h"
#include "mtrtcserviceins.h"
#include "mtrtcservice/start.h"
#include "mtutils/mtutils.h"
#include "rtcframework/rtcframework.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace rtcsvctest {

void RtcEnv::UpServerSdp(uint16_t type, std::string_view transId, std::initializer_list<std::string_view> streamIds,
                         std::string sdp, int32_t restartIce) {
  TRtcSdpClientParam rec{};
  SetText(rec.m_achTransportId, transId);
  rec.m_strSdp = std::move(sdp);
  rec.m_bRestartIce = restartIce;
  int mid = 0;
  for (std::string_view id : streamIds) {
    TRtcStreamRids rids{};
    SetText(rids.m_achMid, std::to_string(mid++));
    SetText(rids.m_achStreamId, id);
    rec.m_vStreamExtras.push_back(rids);
  }
  UpConf(type, rec);
}

void RtcEnv::Drain() {
  svc_.Clear();
  if (fakeBridge_) mp_.Clear();
  adp_->ClearCalls();
}

void RtcEnv::PostServerRecord(std::string_view name, const void* rec, size_t len, int hCall) {
  mt::TStackHandle handle;
  handle.set_call(hCall == -2 ? CallHandle() : hCall);
  if (Call() != nullptr) handle.set_app_call(Call()->AppCallHandle());
  mt::TBytes bytes;
  bytes.set_value(rec == nullptr ? std::string() : std::string(static_cast<const char*>(rec), len));
  PostToService(Msg(name, {&handle, &bytes}));
}

namespace {

constexpr char kEnvServerIp[] = "127.0.0.1";
constexpr uint32_t kEnvServerPort = 7961;
constexpr char kEnvOwnE164[] = "1234567";
constexpr char kEnvCalledE164[] = "7654321";
constexpr uint16_t kEnvTermNumberAssign = 3;  // termnumber_assign

}  // namespace

RtcEnv::RtcEnv(const RtcEnvOptions& options) {
  // The fake first: the service binds the adapter table at its start.
  adp_ = std::make_unique<FakeAdapter>();
  mtservicetest::ServiceOptions fxOptions;
  fxOptions.manualClock = options.manualClock;
  fxOptions.model = options.model;
  fx_ = std::make_unique<mtservicetest::ServiceFixture>(fxOptions);
  svc_ = fx_->Bus().Fake("mtservice");
  for (const std::string& name : SvcNames()) svc_.Subscribe({name});
  fakeBridge_ = options.fakeBridge;
  if (fakeBridge_) {
    mp_ = fx_->Bus().Fake("MtRtcMp");
    for (const std::string& name : MpNames()) mp_.Subscribe({name});
  } else {
    // Before the engine exists: the library's test audio device and host
    // candidates on loopback.
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
    rtcf::SetLoopbackCandidatesAllowed(true);
    StartRealBridge(fx_->Bus(), camera_, "env-camera", "Env Camera");
  }
  fx_->Bus().RunUntilIdle();
  if (options.startService) StartService();
}

RtcEnv::~RtcEnv() {
  StopService();
  fx_.reset();
  adp_.reset();
  camera_.reset();
}

void RtcEnv::StartService() {
  if (started_) return;
  StartRtcService(fx_->Bus());
  started_ = true;
  // Every start reports itself to the service manager through the bus; the
  // fake terminal service takes that report here so that tests begin with
  // an empty inbox (a test of the report watches it with a peer of its own).
  (void)svc_.Allow(ev::Ev_MT_SrvStartResult_Ntf);
}

void RtcEnv::StopService() {
  if (!started_) return;
  started_ = false;
  (void)fx_->Bus().Stop("mtrtcservice");
}

void RtcEnv::Run() { (void)fx_->Bus().RunUntilIdle(); }

void RtcEnv::Advance(uint32_t ms) {
  fx_->Bus().AdvanceBy(std::chrono::milliseconds(ms));
  Run();
}

void RtcEnv::PostToService(const CMtMsg& msg) {
  // From the service's own instance, as its own steps and the adapter
  // binding post (names only the binding posts are taken from there only).
  ASSERT_TRUE(RtcPostToSelf(msg)) << msg.GetMsgId();
  Run();
}

namespace {

// The application handle the service gave its last registration handle.
int EnvAppRegHandle(const FakeAdapter& adp) {
  const auto made = adp.Calls("zrtCreateNewRegist");
  return made.empty() ? 0 : made.back().handle;
}

}  // namespace

void RtcEnv::UpReg(uint16_t type, const void* data, uint16_t len, int hReg) {
  if (hReg == -2) hReg = Reg() != nullptr ? Reg()->RegHandle() : -1;
  EXPECT_TRUE(adp_->UpReg(EnvAppRegHandle(*adp_), hReg, type, data, len)) << "no registration up-call installed";
  Run();
}

void RtcEnv::UpCall(uint16_t type, const void* data, uint16_t len, int hCall) {
  const int hApp = Call() != nullptr ? Call()->AppCallHandle() : 0;
  if (hCall == -2) hCall = CallHandle();
  EXPECT_TRUE(adp_->UpCall(hApp, hCall, type, data, len)) << "no call up-call installed";
  Run();
}

void RtcEnv::UpConf(uint16_t type, const void* data, uint16_t len, int hCall) {
  const int hApp = Call() != nullptr ? Call()->AppCallHandle() : 0;
  if (hCall == -2) hCall = CallHandle();
  EXPECT_TRUE(adp_->UpConf(hApp, hCall, type, data, len)) << "no conference up-call installed";
  Run();
}

void RtcEnv::Register(uint32_t ttl) {
  mt::TU32 protocol;
  protocol.set_value(mt::emrtc);
  mt::TMtRegistReq req;
  mt::TMtAlias* alias = req.mutable_alias()->add_alias();
  alias->set_type(mt::emE164);
  alias->set_alias(kEnvOwnE164);
  req.set_time_live(ttl);
  req.mutable_rtc_addr()->set_ip(NetIp(kEnvServerIp));
  req.mutable_rtc_addr()->set_port(kEnvServerPort);
  mt::TBOOL32 flag;
  svc_.Send(Msg(ev::Ev_Mtpa_RegistReq_Cmd, {&protocol, &req, &flag}));
  Run();
  const auto sent = adp_->Sends(kReg, emRtcRegisterReq);
  ASSERT_FALSE(sent.empty()) << "no register_req";
  TRtcRegRsp rsp{};
  std::memcpy(rsp.m_achCallId, sent.back().As<TRtcRegReq>().m_achCallId, sizeof(rsp.m_achCallId));
  rsp.m_emResult = emRtcAuthSuccess;
  rsp.m_nExpires = static_cast<int32_t>(ttl);
  UpReg(emRtcRegisterRsp, rsp);
}

void RtcEnv::Connect(uint32_t callRate) {
  mt::TMtCallParam param;
  param.set_conf_protocol(mt::emrtc);
  param.set_call_rate(callRate);
  mt::TMtAlias* called = param.mutable_called_alias()->add_alias();
  called->set_type(mt::emE164);
  called->set_alias(kEnvCalledE164);
  svc_.Send(ev::Ev_Mtpa_MakeCall_Cmd, param);
  Run();
  const auto setup = adp_->Sends(kCall, emRtcCallSetup);
  ASSERT_FALSE(setup.empty()) << "no setup";
  const TRtcCallParam record = setup.back().As<TRtcCallParam>();
  UpCall(emRtcCallConnect, record);
}

void RtcEnv::Assign(uint16_t mcu, uint16_t ter, uint32_t ssrc) {
  TRtcTermNumber number{};
  number.m_wMcu = mcu;
  number.m_wMt = ter;
  number.m_dwSsrc = ssrc;
  UpConf(kEnvTermNumberAssign, number);
}

int RtcEnv::CallHandle() const {
  const CMtRtcCall* call = Call();
  return call != nullptr && call->IsCallidUsed() ? call->CallHandle() : -1;
}

CMtRtcServiceIns* RtcEnv::Ins() const { return RtcServiceIns(); }
CMtRtcReg* RtcEnv::Reg() const { return Ins() != nullptr ? Ins()->Reg() : nullptr; }
CMtRtcCall* RtcEnv::Call() const { return Ins() != nullptr ? Ins()->Call() : nullptr; }
CMtRtcConfCtrl* RtcEnv::Conf() const { return Call() != nullptr ? Call()->ConfCtrl() : nullptr; }

const std::vector<std::string>& RtcEnv::SvcNames() {
  static const std::vector<std::string> names = {
      // registration
      ev::Ev_Mtpa_RegResult_Ntf,
      ev::Ev_Mtpa_UnRegResult_Ntf,
      ev::Ev_Mtpa_KeepaliveRegResult_Ntf,
      ev::Ev_MT_SetRtcCallidCfg_Cmd,
      // the call
      ev::Ev_Mtpa_CallIncoming_Ntf,
      ev::Ev_Mtpa_CallConnected_Ntf,
      ev::Ev_Mtpa_CallDisconnected_Ntf,
      ev::Ev_Mt_StartChangeMeeting_Ntf,
      ev::Ev_Mt_ChangeMeetingComplete_Ntf,
      // the conference
      ev::Ev_MT_MeetingType_Ntf,
      ev::Ev_Mtpa_AssignTerId_Ntf,
      ev::Ev_MT_BLL_Conf_CallEncrypt_Ntf,
      ev::Ev_Rtc_SendAssState_Ntf,
      ev::Ev_Rtc_RecvAssState_Ntf,
      ev::Ev_Mtpa_Hint_Ntf,
      ev::Ev_MT_RtcStreamList_Ntf,
      ev::Ev_MT_RtcStreamAdded_Ntf,
      ev::Ev_MT_RtcStreamLeft_Ntf,
      ev::Ev_MT_RtcPlay_Ntf,
      ev::Ev_MT_PlayStream_Cmd,
      // in-meeting control
      ev::Ev_MT_ConfStatus_Rsp,
      ev::Ev_MtRtc_MianConfTerminalInfo_Rsp,
      ev::Ev_Mtpa_ChangeTerminalInfo_Ntf,
      ev::Ev_Mtpa_GetMtListStatus_Rsp,
      ev::Ev_Mtpa_GetTerminalInfo_Rsp,
      ev::Ev_Mtpa_ModifyConf_Rsp,
      ev::Ev_Mtpa_TerLeft_Ntf,
      ev::Ev_Rtc_SetParticipantsCountSubMode_Ntf,
      ev::Ev_Mtpa_Broadcast_Rsp,
      ev::Ev_Mtpa_CancelSeenByAll_Ntf,
      ev::Ev_Mtpa_ChairApply_Ntf,
      ev::Ev_Mtpa_ChairInviteFailed_Ntf,
      ev::Ev_Mtpa_ChairPos_Rsp,
      ev::Ev_Mtpa_ConfWillEnd_Ntf,
      ev::Ev_Mtpa_MakeMeChair_Rsp,
      ev::Ev_Mtpa_SeenByAll_Ntf,
      ev::Ev_Mtpa_TerApplySpeak_Ntf,
      ev::Ev_Mtpa_WithdrawChair_Ntf,
      ev::Ev_MT_ChangeMeetingTypeRjk_Ntf,
      ev::Ev_MT_ConfWaterMark_Ntf,
      ev::Ev_Mtpa_ConfDelay_Ntf,
      ev::Ev_Mtpa_GetConfInfo_Rsp,
      ev::Ev_Mtpa_GetCustomVMPParamResult_Ntf,
      ev::Ev_Mtpa_McGetTerPwd_Req,
      ev::Ev_Mtpa_McInfoTerVip_Ntf,
      ev::Ev_Mtpa_ReqProlong_Rsp,
      ev::Ev_Mtpa_SimpleConfInfo_Ntf,
      ev::Ev_Mtpa_ApplyChimeIn_Ntf,
      ev::Ev_Mtpa_CancelTerMute_Ntf,
      ev::Ev_Mtpa_ChimeInState_Ntf,
      ev::Ev_Mtpa_MakeTerMute_Ntf,
      ev::Ev_Mtpa_MakeTerQuiet_Ntf,
      ev::Ev_Mtpa_McGetTerStatus_Req,
      ev::Ev_Mtpa_McSetAudioVolume_Cmd,
      ev::Ev_Mtpa_TerGetTerStatus_Rsp,
      ev::Ev_MT_MixStreamLabelChange_Ntf,
      ev::Ev_Mtpa_FeccMsg_Ntf,
      ev::Ev_Mtpa_SMS_Ntf,
      ev::Ev_Mtpa_SendThisTer_Ntf,
      ev::Ev_Mtpa_TerGetTerAlias_Rsp,
      ev::Ev_Mtpa_VideoAlias_Req,
      // the debug commands
      ev::Ev_MT_SetRtcEnableTlsCfg_Cmd,
      ev::Ev_Mtpa_SetConfDumb_Req,
      ev::Ev_Mtpa_SetWaterMark_Req,
      ev::Ev_Mtpa_GetConfInfo_Req,
      // the service manager's side
      ev::Ev_MT_SrvStartResult_Ntf,
  };
  return names;
}

const std::vector<std::string>& RtcEnv::MpNames() {
  static const std::vector<std::string> names = {
      ev::Ev_MT_GetOffer_Cmd,      ev::Ev_MT_SetAnswer_Cmd,     ev::Ev_MT_SetOffer_Cmd,
      ev::Ev_MT_UnPub_Cmd,         ev::Ev_MT_SetStunAddr_Cmd,   ev::Ev_MT_GetFingerPrint_Cmd,
  };
  return names;
}

void StartRtcService(mtbustest::BusHarness& bus) { bus.Start("mtrtcservice", &MtRtcServiceStart, &MtRtcServiceStop); }

uint32_t NetIp(const char* text) {
  uint32_t ip = 0;
  (void)mtStrToNetIp(text, &ip);
  return ip;
}

}  // namespace rtcsvctest
