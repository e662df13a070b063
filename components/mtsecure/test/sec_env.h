#pragma once
// The security service's test environment: the service fixture (a
// temporary configuration base, the data store, the bus on the virtual
// clock), every log record into <base>/log/mtlog.txt, the secure-key
// settings in the environment (none unless given), and a fake terminal
// service ("mtservice") subscribed to every name mtsec sends.
//
//   sectest::SecEnv env({.busiSec = false});
//   env.Svc().Send(ev::Ev_MT_SecbizTest_Req);
//   env.Svc().Expect(ev::Ev_MT_SecbizTestResult_Rsp).With(mtpbtest::Bool(true));
//
// ERROR lines fail the test at its end unless it takes them (TakeErrors).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mtbustest/bus_harness.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/mtmsg.h"
#include "mtservicetest/service_fixture.h"
#include "zurtest/scoped_env.h"

namespace sectest {

struct SecEnvOptions {
  bool busiSec = false;   // emMt_Rt_IsBusiSecMt
  bool mfgTest = false;   // emHD_Rt_IsMfgTest
  bool startSec = true;   // MtSecureStart in the constructor
  std::string base{};     // a given configuration base (kept), else a temporary one
  // Settings in the environment (MTSTACK_SEC_* names); every other
  // MTSTACK_SEC_* name is removed for the test.
  std::vector<std::pair<std::string, std::string>> settings{};
};

class SecEnv {
 public:
  explicit SecEnv(const SecEnvOptions& options = {});
  ~SecEnv();
  SecEnv(const SecEnv&) = delete;
  SecEnv& operator=(const SecEnv&) = delete;

  mtbustest::BusHarness& Bus() { return fx_->Bus(); }
  mtbustest::FakePeer& Svc() { return svc_; }
  const std::string& Base() const { return fx_->Base(); }
  std::string Conf(const std::string& rel) const { return Base() + "/conf/" + rel; }
  std::string LogFile() const { return Base() + "/log/mtlog.txt"; }

  void StartSec();
  int StopSec();
  void Run() { (void)Bus().RunUntilIdle(); }

  // Every name mtsec broadcasts.
  static const std::vector<std::string>& OutNames();

  // The ERROR lines since the last call (they no longer fail the test); the
  // whole log so far.
  std::string TakeErrors();
  std::string Log();
  // The log file's bytes (after draining the log client).
  std::string LogFileText();

 private:
  std::unique_ptr<zurtest::ScopedEnv> env_;
  std::unique_ptr<mtservicetest::ServiceFixture> fx_;
  std::unique_ptr<mtlogtest::DebugLogCapture> log_;
  mtbustest::FakePeer svc_;
  std::string taken_;
  bool started_ = false;
};

// The settings of a business-security terminal on the software token: its
// driver, both PINs and the device authentication key.
std::vector<std::pair<std::string, std::string>> SoftTokenSettings();

// A message with the bodies in order.
CMtMsg Msg(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies = {});
// Runs a shell command on the test thread, as the debug shell does.
int RunCommand(const std::string& line);
// Runs `openssl <args>` (words without blanks) in `dir` (the test's own
// directory when empty), its output appended to `log`; true when it succeeded.
bool Openssl(const std::string& args, const std::string& dir = "", const std::string& log = "/dev/null");
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes, int mode = 0644);

}  // namespace sectest
