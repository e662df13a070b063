// The security service's test environment (see sec_env.h).

#include "sec_env.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtsecmanger.h"
#include "mtsecure/start.h"
#include "structbase.pb.h"
#include "zur/shell.h"
#include "zurtest/run_program.h"

namespace sectest {

namespace {

const char* const kSettingNames[] = {"MTSTACK_SEC_USER_PIN",     "MTSTACK_SEC_ADMIN_PIN",
                                     "MTSTACK_SEC_DEVICE_AUTH_KEY", "MTSTACK_SEC_KEY_PASSWORD",
                                     "MTSTACK_SEC_PWD_FILE_KEY", "MTSTACK_SEC_KEY_DRIVER"};

void WriteBool(const std::string& key, bool value) {
  mt::TBOOL32 record;
  record.set_value(value);
  mtservicetest::WriteRecord(key, record);
}

}  // namespace

SecEnv::SecEnv(const SecEnvOptions& options) {
  env_ = std::make_unique<zurtest::ScopedEnv>();
  for (const char* name : kSettingNames) env_->Unset(name);
  for (const auto& [name, value] : options.settings) env_->Set(name, value);
  mtservicetest::ServiceOptions fxOptions;
  fxOptions.base = options.base;
  fx_ = std::make_unique<mtservicetest::ServiceFixture>(fxOptions);
  log_ = std::make_unique<mtlogtest::DebugLogCapture>(LogFile(), std::initializer_list<mtlogtest::LogModule>{{kMdlMtSec, "mtsec"}},
                                                      [this] { (void)Bus().RunUntilIdle(); });
  WriteBool("emMt_Rt_IsBusiSecMt", options.busiSec);
  WriteBool("emHD_Rt_IsMfgTest", options.mfgTest);
  svc_ = Bus().Fake("mtservice");
  for (const std::string& name : OutNames()) svc_.Subscribe({name});
  Run();
  if (options.startSec) StartSec();
}

SecEnv::~SecEnv() {
  (void)StopSec();
  EXPECT_EQ(TakeErrors(), "") << "ERROR lines the test did not expect";
  log_->Stop();
  log_.reset();
  fx_.reset();
  env_.reset();
}

void SecEnv::StartSec() {
  if (started_) return;
  Bus().Start("mtsec", &MtSecureStart);
  started_ = true;
}

int SecEnv::StopSec() {
  if (!started_) return 1;
  started_ = false;
  return Bus().Call([] { return MtSecureStop(); });
}

const std::vector<std::string>& SecEnv::OutNames() {
  // The broadcasts: the replies reach the requester by its session.
  static const std::vector<std::string> names = {
      ev::Ev_MT_ImportSecCert_Ntf,      ev::Ev_MT_GetDynPwdInfo_Rsp,        ev::Ev_MT_PeerNeedAuth_Cmd,
      ev::Ev_MT_ParseSecInfoResult_Ntf, ev::Ev_MT_PeerCancelAuth_Ntf,       ev::Ev_MT_GetPeerAutXML_Rsp,
      ev::Ev_MT_GetCancelAuthXml_Rsp,   ev::Ev_MT_GmAndRandomNumSelfTest_Ntf,
  };
  return names;
}

std::string SecEnv::TakeErrors() {
  const std::string all = log_->Errors();
  std::string fresh = all.size() > taken_.size() ? all.substr(taken_.size()) : std::string();
  taken_ = all;
  return fresh;
}

std::string SecEnv::Log() { return log_->Text(); }

std::string SecEnv::LogFileText() {
  Run();
  return ReadFile(LogFile());
}

CMtMsg Msg(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const google::protobuf::Message* body : bodies) msg.AddBody(*body);
  return msg;
}

int RunCommand(const std::string& line) {
  int result = -1;
  EXPECT_EQ(ZurShellRunLine(line.c_str(), &result), 0) << line;
  return result;
}

std::vector<std::pair<std::string, std::string>> SoftTokenSettings() {
  return {{"MTSTACK_SEC_KEY_DRIVER", "zrtsecsoftskf"},
          {"MTSTACK_SEC_USER_PIN", "user-Pin-5581"},
          {"MTSTACK_SEC_ADMIN_PIN", "admin-Pin-5582"},
          {"MTSTACK_SEC_DEVICE_AUTH_KEY", "AuthKey-16chars!"}};
}

bool Openssl(const std::string& args, const std::string& dir, const std::string& log) {
  std::vector<std::string> argv = {"openssl"};
  std::istringstream words(args);
  for (std::string word; words >> word;) argv.push_back(word);
  return zurtest::RunProgram(argv, log, true, dir).ok();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes, int mode) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  EXPECT_EQ(::chmod(path.c_str(), static_cast<mode_t>(mode)), 0) << path;
}

}  // namespace sectest
