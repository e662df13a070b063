#pragma once
// The running service for the call-protocol stack tests: the desktop side
// ("ui") that sends the changes and conference control's stack command, the
// configuration service ("cfgsrv") subscribed to every announcement of these
// changes, and the protocol side ("mtpa") subscribed to the stack command.
// The log is captured from the start; every ERROR record apart, so that a
// test can tell the refusals it provokes from a fault.
//
//   cfgstacktest::StackFixture f;                 // model emOrbWindows
//   f.SetStand(false);                            // the non-standard form
//   f.SetStack(true);                             // conference control's command
//   f.ExpectStack(false);                         // off at once
//   f.Bus().AdvanceBy(1000ms);
//   f.ExpectStack(true);
//   EXPECT_EQ(f.Errors(), "");

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mtbustest/bus_harness.h"
#include "mtlogtest/log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtserviceins.h"
#include "mtservicetest/service_fixture.h"
#include "service_test_util.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace cfgstacktest {

using namespace std::chrono_literals;
using mtpbtest::Bool;
using mtpbtest::U16;
using mtpbtest::U32;
using svctest::WriteKey;

// The stack's "on" follows its "off" after 1000 ms on a platform timer, which
// fires in a slot of 100 ms at or after its time: advancing this far shows it.
inline constexpr std::chrono::milliseconds kStackOnWithin{1100};

// What the changes of the call-protocol stack announce.
inline const std::vector<std::string>& Announcements() {
  static const std::vector<std::string> names = {
      ev::Ev_MT_SetTForceSet323StackCfg_Cmd, ev::Ev_MT_SetH323PxyCfg_Cmd,       ev::Ev_MT_SetLoginPlatformSrvCfg_Cmd,
      ev::Ev_MT_SetCallProtocolCfg_Cmd,      ev::Ev_MT_SetEnableSecureCfg_Cmd,  ev::Ev_MT_SetSipConnectionCfg_Cmd,
      ev::Ev_MT_SetEncryptTypeCfg_Cmd,       ev::Ev_MT_SetCSUCfg_Cmd,
  };
  return names;
}

class StackFixture {
 public:
  // manualClock false: platform time runs (see NonStandardPortFromTheRange).
  explicit StackFixture(uint32_t model = 1, bool manualClock = true)
      : fx_(mtservicetest::ServiceOptions{.manualClock = manualClock,
                                          .model = model,
                                          .components = {{"mtservice", &MtServiceStart, &MtServiceStop}}}),
        ui_(fx_.Bus().Fake("ui")),
        cfgsrv_(fx_.Bus().Fake("cfgsrv")),
        pa_(fx_.Bus().Fake("mtpa")),
        log_(fx_.Base() + "/cfg_stack.log"),
        errors_(new mtlogtest::LogCapture(log4cplus::ERROR_LOG_LEVEL)),
        errorsRef_(errors_) {
    log4cplus::Logger::getRoot().addAppender(errorsRef_);
    mt::TSubsMsgID ids;
    for (const std::string& n : Announcements()) ids.add_msgid(n);
    cfgsrv_.Send(ev::Ev_MT_Subscribe_Cmd, ids);
    pa_.Subscribe({ev::Ev_Mtpa_StackOnOff_Cmd});
    fx_.Bus().RunUntilIdle();
  }
  ~StackFixture() { StopLog(); }
  StackFixture(const StackFixture&) = delete;
  StackFixture& operator=(const StackFixture&) = delete;

  mtservicetest::ServiceFixture& Service() { return fx_; }
  mtbustest::BusHarness& Bus() { return fx_.Bus(); }
  mtbustest::FakePeer& Ui() { return ui_; }
  mtbustest::FakePeer& Cfgsrv() { return cfgsrv_; }
  mtbustest::FakePeer& Pa() { return pa_; }

  // The stored stack form and the stored form and calling port.
  static void SetStand(bool standard) { WriteKey("emMt_Rt_IsH323StackStand", Bool(standard)); }
  // (An unset form reads as non-standard, as the service reads it.)
  static bool Stand() {
    mt::TBOOL32 stand;
    return svctest::ReadKey("emMt_Rt_IsH323StackStand", &stand) && stand.value();
  }
  static bool HasPort() {
    mt::TU16 port;
    return svctest::ReadKey("emMt_Rt_H323CallingPort", &port);
  }
  static uint32_t Port() { return svctest::ReadKey<mt::TU16>("emMt_Rt_H323CallingPort").value(); }

  // A call in progress (a conference) or none.
  static void SetCall(bool inCall) {
    mt::TMtCallLinkSate link;
    link.set_call_state(inCall ? mt::emCallMCC : mt::emCallIdle);
    WriteKey("emMt_Rt_CallInfo", link);
  }
  static void SetLogin(bool on) { WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(on)); }
  static void SetProxy(bool on) {
    mt::TMtH323PxyCfg pxy;
    pxy.set_is_enable(on);
    pxy.set_srv_port(2776);
    WriteKey("emMt_Cfg_H323Pxy", pxy);
  }
  static void SetOwnPorts(bool used) {
    mt::TMTPortCfg ports;
    ports.set_is_used(used);
    ports.set_tcp_base_port(60010);
    ports.set_udp_base_port(60040);
    WriteKey("emMt_Cfg_Port", ports);
  }

  // Conference control's stack command for H.323 (protocol 1).
  void SetStack(bool standard, uint32_t protocol = 1) {
    ui_.Send(svctest::Msg(ev::Ev_MT_BLL_Conf_SetStack_Cmd, U32(protocol), Bool(standard)));
    fx_.Bus().RunUntilIdle();
  }

  // The next stack command at the protocol side: H.323, on or off, to it.
  void ExpectStack(bool on, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    SCOPED_TRACE(::testing::Message() << file << ":" << line << ": stack " << (on ? "on" : "off"));
    pa_.Expect(ev::Ev_Mtpa_StackOnOff_Cmd).With(U32(1)).WithBody(1, Bool(on)).WithBodyCount(2).WithUserData(
        "mtpa*0*0");
  }

  // What the service took last (the change commands answered 1 are taken).
  static std::string LastTaken() {
    const auto& h = CMtServiceIns::Running()->GetHistory();
    return h.empty() ? "" : h.back();
  }
  static size_t Taken() { return CMtServiceIns::Running()->GetHistory().size(); }

  std::string Log() { return log_.Text(); }
  std::string Errors() { return errors_->Text(); }
  void StopLog() {
    if (stopped_) return;
    stopped_ = true;
    log4cplus::Logger::getRoot().removeAppender(errorsRef_);
    log_.Stop();
  }
  void ExpectQuiet() {
    Bus().RunUntilIdle();
    pa_.ExpectNothingElse();
    cfgsrv_.ExpectNothingElse();
  }

 private:
  mtservicetest::ServiceFixture fx_;
  mtbustest::FakePeer ui_;
  mtbustest::FakePeer cfgsrv_;
  mtbustest::FakePeer pa_;
  svctest::ServiceLogCapture log_;
  mtlogtest::LogCapture* errors_;  // owned through errorsRef_
  log4cplus::SharedAppenderPtr errorsRef_;
  bool stopped_ = false;
};

}  // namespace cfgstacktest
