// The data-conference service's test environment (see dcs_env.h).

#include "dcs_env.h"

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>


#include "mtdcs/start.h"
#include "mtdcs_handler.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structdcs.pb.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace dcstest {

namespace {

// What the bridge sends to the service: every other Ev_MT_DCS_ name is the
// service's (or its result callback's) to post.

}  // namespace

DcsEnv::DcsEnv(const DcsEnvOptions& options) : options_(options) {
  temp_ = std::make_unique<zurtest::TempDir>("mtdcs");
  base_ = temp_->path();
  EXPECT_FALSE(base_.empty()) << "no temporary directory";
  // The fake is a process of its own: started before the platform's tasks.
  if (options_.startFake) {
    EXPECT_TRUE(fake_.Start()) << "the fake data-conference server did not start";
    env_ = std::make_unique<zurtest::ScopedEnv>(
        std::initializer_list<std::pair<std::string, std::string>>{{"MTSTACK_DCS_CA_FILE", fake_.CaFile()}},
        std::initializer_list<std::string>{"MTSTACK_DCS_ALLOW_WS"});
  } else {
    env_ = std::make_unique<zurtest::ScopedEnv>(std::initializer_list<std::pair<std::string, std::string>>{},
                                                std::initializer_list<std::string>{"MTSTACK_DCS_ALLOW_WS"});
  }
  bus_ = std::make_unique<mtbustest::BusHarness>(mtbustest::BusHarnessOptions{.manualClock = options_.manualClock});
  uint16_t port = 0;  // any free loopback port
  const int dss = InitDSS(&port, nullptr);
  EXPECT_EQ(dss, 1) << "the data store did not start";
  if (dss == 1) {
    InitMtDsc(port);
    dataStoreUp_ = true;
  }
  if (options_.captureLog) {
    debug_ = std::make_unique<mtlogtest::DebugLogCapture>(base_ + "/mtdcs.log",
                                                          std::initializer_list<mtlogtest::LogModule>{{kMdlMtDcs, "MtDcs"}},
                                                          [this] { (void)bus_->RunUntilIdle(); });
  } else {
    errors_ = std::make_unique<mtlogtest::ErrorLogCapture>(base_ + "/mtdcs.log");
  }
  if (options_.loginParam) {
    mt::TMtApsLoginParam login;
    login.set_username(kDcsEnvUser);
    login.set_password(kDcsEnvPassword);
    Write("emMt_Cfg_ApsLoginParam", login);
  }
  svc_ = bus_->Fake("mtservice");
  for (const std::string& name : ResultNames()) svc_.Subscribe({name});
  Run();
  if (options_.startDcs) StartDcs();
}

DcsEnv::~DcsEnv() {
  (void)StopDcs();
  const std::string rest = TakeErrors();
  EXPECT_EQ(rest, "") << "ERROR lines the test did not expect";
  if (debug_ != nullptr) debug_->Stop();
  debug_.reset();
  if (errors_ != nullptr) errors_->Stop();
  errors_.reset();
  bus_.reset();
  if (dataStoreUp_) {
    mtDscQuit();
    QuitDSS();
    dataStoreUp_ = false;
  }
  fake_.Stop();
  env_.reset();
}

void DcsEnv::StartDcs() {
  if (dcsStarted_) return;
  bus_->Start("MtDcs", &StartMtDcs);
  dcsStarted_ = true;
}

int DcsEnv::StopDcs() {
  if (!dcsStarted_) return 1;
  dcsStarted_ = false;
  return bus_->Call([] { return StopMtDcs(); });
}

void DcsEnv::Run() { (void)bus_->RunUntilIdle(); }

uint32_t DcsEnv::LoginState() {
  uint32_t login = 0xFFFFFFFFu;
  uint32_t conf = 0xFFFFFFFFu;
  (void)CMtDcsMsgHandler::ReadStates(&login, &conf);
  return login;
}

uint32_t DcsEnv::ConfState() {
  uint32_t login = 0xFFFFFFFFu;
  uint32_t conf = 0xFFFFFFFFu;
  (void)CMtDcsMsgHandler::ReadStates(&login, &conf);
  return conf;
}

bool DcsEnv::WaitLoginState(uint32_t state, std::chrono::milliseconds limit) {
  return bus_->RunUntil([&] { return LoginState() == state; }, limit);
}

bool DcsEnv::WaitConfState(uint32_t state, std::chrono::milliseconds limit) {
  return bus_->RunUntil([&] { return ConfState() == state; }, limit);
}

mt::TDCSRegInfo DcsEnv::RegInfo(const std::string& ip, uint32_t port, uint32_t mttype) {
  mt::TDCSRegInfo reg;
  reg.set_ip(ip);
  reg.set_port(port);
  reg.set_mttype(static_cast<mt::EmMtDcsType>(mttype));
  return reg;
}

bool DcsEnv::LoginToFake() {
  svc_.Send(ev::Ev_MT_DCS_LoginSrv_Req, RegInfo(kDcsEnvHost, fake_.TlsPort()));
  mtbustest::Expectation rsp = svc_.Await(ev::Ev_MT_DCS_LoginSrv_Rsp);
  if (!rsp.Found()) return false;
  const auto* result = rsp.Msg().GetBody<mt::TMTDCSResult>(0);
  const bool ok = result != nullptr && result->success();
  EXPECT_TRUE(ok) << "login answer: " << (result != nullptr ? mtbustest::DescribeWhole(*result) : "no body");
  Run();
  svc_.Clear();
  return ok;
}

std::optional<mt::TDCSCreateConfResult> DcsEnv::JoinConfOnFake(const std::string& e164) {
  mt::TDCSCreateConf create;
  create.set_conftype(mt::emConfTypeMCC);
  create.set_confe164(e164);
  create.set_confname(kDcsEnvConfName);
  create.set_confmode(mt::emConfModeManage);
  svc_.Send(ev::Ev_MT_DCS_CreateConf_Req, create);
  mtbustest::Expectation rsp = svc_.Await(ev::Ev_MT_DCS_CreateConf_Rsp);
  if (!rsp.Found()) return std::nullopt;
  const auto* result = rsp.Msg().GetBody<mt::TDCSCreateConfResult>(0);
  if (result == nullptr) {
    ADD_FAILURE() << ev::Ev_MT_DCS_CreateConf_Rsp << " without its body";
    return std::nullopt;
  }
  mt::TDCSCreateConfResult out = *result;
  if (out.success()) {
    EXPECT_TRUE(WaitConfState(emDcsConfJoined)) << "the handler did not join";
  }
  Run();
  svc_.Clear();
  return out;
}

const std::vector<std::string>& DcsEnv::ResultNames() {
  // What the service and its result callback post: the results of the
  // server, the service's own steps, the drawn entities, the domain query,
  // the answer to new API sessions and the server state.
  static const std::vector<std::string> names = {
      ev::Ev_MT_DCS_LoginSrv_Rsp,
      ev::Ev_MT_DCS_RetryLogin_Cmd,
      ev::Ev_MT_DCS_Logout_Rsp,
      ev::Ev_MT_DCS_CreateConf_Result_Rsp,
      ev::Ev_MT_DCS_InviteUser_Cmd,
      ev::Ev_MT_DCS_CreateConf_Rsp,
      ev::Ev_MT_DCS_JoinConf_Result_Rsp,
      ev::Ev_MT_DCS_QuitConf_Rsp,
      ev::Ev_MT_DCS_ReleaseConf_Rsp,
      ev::Ev_MT_DCS_AddMember_Rsp,
      ev::Ev_MT_DCS_DelMember_Rsp,
      ev::Ev_MT_DCS_SetConfInfo_Rsp,
      ev::Ev_MT_DCS_AddOperator_Rsp,
      ev::Ev_MT_DCS_DelOperator_Rsp,
      ev::Ev_MT_DCS_ApplyOper_Rsp,
      ev::Ev_MT_DCS_CancelOper_Rsp,
      ev::Ev_MT_DCS_GetUserList_Rsp,
      ev::Ev_MT_DCS_NewWhiteBoard_Rsp,
      ev::Ev_MT_DCS_DelWhiteBoard_Rsp,
      ev::Ev_MT_DCS_DelAllWhiteBoard_Rsp,
      ev::Ev_MT_DCS_GetAllWhiteBoard_Rsp,
      ev::Ev_MT_DCS_GetWhiteBoard_Rsp,
      ev::Ev_MT_DCS_GetCurWhiteBoard_Rsp,
      ev::Ev_MT_DCS_Switch_Rsp,
      ev::Ev_MT_DCS_UserJoinConf_Ntf,
      ev::Ev_MT_DCS_UserQuitConf_Ntf,
      ev::Ev_MT_DCS_ReleaseConf_Ntf,
      ev::Ev_MT_DCS_AddUserFail_Ntf,
      ev::Ev_MT_DCS_DelUserFail_Ntf,
      ev::Ev_MT_DCS_UpdateConfInfo_Ntf,
      ev::Ev_MT_DCS_AddOperator_Ntf,
      ev::Ev_MT_DCS_DelOperator_Ntf,
      ev::Ev_MT_DCS_UserApplyOper_Ntf,
      ev::Ev_MT_DCS_NewWhiteBoard_Ntf,
      ev::Ev_MT_DCS_DelWhiteBoard_Ntf,
      ev::Ev_MT_DCS_DelAllWhiteBoard_Ntf,
      ev::Ev_MT_DCS_Switch_Ntf,
      ev::Ev_MT_DCS_GetConfAddr_Rsp,
      ev::Ev_MT_DCS_RejectOper_Ntf,
      ev::Ev_MT_DCS_DropConfCall_Ntf,
      ev::Ev_MT_DCS_JoinCascadeConf_Ntf,
      ev::Ev_MT_DCS_Cascade_DelAllWhiteBoard_Ntf,
      ev::Ev_MT_DCS_DataSync_Ntf,
      ev::Ev_MT_DCS_LoginResult_Ntf,
      ev::Ev_MT_DCS_ConfResult_Ntf,
      ev::Ev_MT_DCS_CurrentWhiteBoard_Ntf,
      ev::Ev_MT_DCS_DownloadImage_Rsp,
      ev::Ev_MT_DCS_UploadImage_Rsp,
      ev::Ev_MT_DCS_DownloadImage_Ntf,
      ev::Ev_MT_DCS_UploadImage_Ntf,
      ev::Ev_MT_DCS_Oper_Ntf,
      ev::Ev_MT_DCS_Oper_Rsp,
      ev::Ev_MT_DCS_JoinConf_Domain_Req,
      ev::Ev_MT_DCS_GetConfInfo_Ntf,
      ev::Ev_MT_ServerState_Ntf,
  };
  return names;
}

std::string DcsEnv::TakeErrors() {
  std::string all;
  if (debug_ != nullptr) all = debug_->Errors();
  if (errors_ != nullptr) all = errors_->Text();
  std::string fresh = all.size() > takenErrors_.size() ? all.substr(takenErrors_.size()) : std::string();
  takenErrors_ = all;
  return fresh;
}

std::string DcsEnv::Log() { return debug_ != nullptr ? debug_->Text() : std::string(); }

std::vector<std::string> DcsEnv::Requests(const std::string& msgtype) {
  std::vector<std::string> out;
  for (const mtdcstest::DcsFrame& frame : fake_.FramesOf(msgtype)) out.push_back(frame.text);
  return out;
}

bool DcsEnv::WaitRequests(const std::string& msgtype, size_t count) {
  return bus_->RunUntilEvery([&] { return Requests(msgtype).size() >= count; }, std::chrono::seconds(10),
                             std::chrono::milliseconds(20));
}

void Write(const std::string& key, const google::protobuf::Message& record) {
  std::unique_ptr<google::protobuf::Message> held(record.New());
  EXPECT_EQ(mtDscUpdateData(key, held.get(),
                            [&](google::protobuf::MessageLite& r) {
                              r.Clear();
                              r.CheckTypeAndMergeFrom(record);
                              return true;
                            }),
            0)
      << key;
}

bool ReadInto(const std::string& key, google::protobuf::Message* record) {
  const int ret = mtDscGetData(key, record);
  EXPECT_EQ(ret, 0) << key;
  return ret == 0;
}

bool ParseText(const std::string& text, google::protobuf::Message* record) {
  const bool ok = google::protobuf::TextFormat::ParseFromString(text, record);
  EXPECT_TRUE(ok) << record->GetTypeName() << ": " << text;
  return ok;
}

void ExpectSame(const google::protobuf::Message& want, const google::protobuf::Message& got, const std::string& what) {
  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(want, got))
      << what << "\n want: " << mtbustest::DescribeWhole(want) << "\n  got: " << mtbustest::DescribeWhole(got);
}

CMtMsg Msg(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const google::protobuf::Message* body : bodies)
    if (body != nullptr) msg.AddBody(*body);
  return msg;
}

}  // namespace dcstest
