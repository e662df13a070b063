#pragma once
// The diagnose module at the bus: the real service with a fake desktop side
// ("ui", plus a second session "other") and the codec (subscribed to the
// ribbon test), every log record captured from before the service starts
// and the ERROR records apart. When asked, the media RPC server with its
// port pool starts before the service (so that the module reads the UDP
// base at construction), and a hook stores what the module must find when
// it is built.
//
//   diagtest::DiagEnv env;                                  // model 1
//   diagtest::DiagEnv env({.model = 9, .rpc = MediaRpcOptions{}});
//   const size_t mark = env.LogMark();
//   ... env.LogSince(mark) ...

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "chan_rpc_fixture.h"
#include "modules/mtservicediagnosehandler.h"
#include "mtbustest/bus_harness.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtservice/start.h"
#include "mtservicehandlermgr.h"
#include "mtservicetest/service_fixture.h"
#include "service_test_util.h"

namespace diagtest {

// IPv4 in network order: the first octet in the lowest byte.
constexpr uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a | b << 8 | c << 16 | d << 24; }

struct DiagEnvOptions {
  uint32_t model = 1;
  // The media RPC server with the port pool, started before the service.
  std::optional<chantest::MediaRpcOptions> rpc{};
  // Runs after the server started and before the service starts.
  std::function<void()> beforeService{};
};

class DiagEnv {
 public:
  DiagEnv() : DiagEnv(DiagEnvOptions{}) {}
  explicit DiagEnv(const DiagEnvOptions& options) : fx_({.model = options.model}) {
    log_ = std::make_unique<svctest::ServiceLogCapture>(fx_.Base() + "/diag.log");
    errors_ = std::make_unique<mtlogtest::ErrorLogCapture>();
    if (options.rpc.has_value()) {
      rpc_ = std::make_unique<chantest::MediaRpc>(*options.rpc);
      EXPECT_TRUE(rpc_->Started());
    }
    if (options.beforeService) options.beforeService();
    fx_.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
    ui = fx_.Bus().Fake("ui");
    other = fx_.Bus().Fake("other");
    codec = fx_.Bus().Fake("codec");
    codec.Subscribe({ev::Ev_MT_CodecRibbonTest_Cmd});
    fx_.Bus().RunUntilIdle();
  }
  DiagEnv(const DiagEnv&) = delete;
  DiagEnv& operator=(const DiagEnv&) = delete;

  mtbustest::BusHarness& Bus() { return fx_.Bus(); }
  mtservicetest::ServiceFixture& Fixture() { return fx_; }
  static CMtServiceDiagnoseHandler* Module() {
    return static_cast<CMtServiceDiagnoseHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleDiagnose));
  }
  // Every ERROR record since the start ("<module> <text>\n" each).
  std::string Errors() { return errors_->Text(); }
  // The whole log since the start, and what came after a mark.
  std::string Log() { return log_->Text(); }
  size_t LogMark() { return Log().size(); }
  std::string LogSince(size_t mark) {
    const std::string text = Log();
    return mark < text.size() ? text.substr(mark) : std::string();
  }
  void ExpectQuiet() {
    Bus().RunUntilIdle();
    for (mtbustest::FakePeer* p : {&ui, &other, &codec}) p->ExpectNothingElse();
  }

 private:
  mtservicetest::ServiceFixture fx_;
  std::unique_ptr<svctest::ServiceLogCapture> log_;
  std::unique_ptr<mtlogtest::ErrorLogCapture> errors_;
  std::unique_ptr<chantest::MediaRpc> rpc_;  // after the fixture: ends while the data store runs

 public:
  mtbustest::FakePeer ui;
  mtbustest::FakePeer other;
  mtbustest::FakePeer codec;
};

}  // namespace diagtest
