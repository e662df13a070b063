#pragma once
// Test support shared by the service's test fixtures: the service's bus
// address, the data store by key, records from their text form, messages
// from their bodies, the automatic call setting and the link-state
// notification the desktop side got next.
//
//   peer.Expect(name).From(svctest::kServiceIid).WithSession(svctest::kServiceKey);
//   svctest::WriteKey("emMt_Rt_IsRtcRigisted", mtpbtest::Bool(true));
//   auto param = svctest::FromText<mt::TMtCallParam>("conf_protocol: emsip");
//   peer.Send(svctest::Msg(ev::Ev_Mtpa_CallDisconnected_Ntf, U32(1), U32(2)));
//   peer.Send(svctest::Msg(name, bodies));  // a vector of pointers to records
//   auto& session = svctest::LoggedInSession(fx, 1, kInnerPwd);  // through access
//   svctest::ServiceLogCapture log(fx.Base() + "/x.log");           // log lines
//   svctest::LevelLogCapture levels(fx.Base() + "/x.log");          // all / INFO and up
//   svctest::AllLogText(fx.Base(), log.Text());                     // every log file and the capture

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>
#include <log4cplus/logger.h>

#include "mtabstractinstance/mtapps.h"
#include "mtapitest/api_session.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/logclient.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "mtservicetest/service_fixture.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace svctest {

// The service's instance on the bus, and the session a receiver of its
// posts sees (the bus names the poster).
inline constexpr uint32_t kServiceIid = MtAppInsId(kMtServiceApp);
inline const std::string kServiceKey = std::to_string(kServiceIid) + "*0";

// Stores `record` under `key` (a fatal test failure when the store refuses).
inline void WriteKey(const std::string& key, const google::protobuf::MessageLite& record) {
  ASSERT_EQ(mtDscSetData(key, &record), 0) << key;
}

// Reads the record stored under `key` into *record; false when there is
// none or it does not parse as the record.
[[nodiscard]] inline bool ReadKey(const std::string& key, google::protobuf::MessageLite* record) {
  return mtDscGetData(key, record) == 0;
}

// The record stored under `key` (a test failure when it cannot be read).
template <class T>
T ReadKey(const std::string& key) {
  T record;
  EXPECT_TRUE(ReadKey(key, &record)) << key;
  return record;
}

// A record from its text form (a test failure when the text does not parse).
template <class T>
T FromText(const std::string& text) {
  T record;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &record)) << text;
  return record;
}

// A message with any number of bodies (user data empty, as the protocol side
// and the desktop side send it to the service).
template <class... Bodies>
CMtMsg Msg(std::string_view name, const Bodies&... bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  (msg.AddBody(bodies), ...);
  return msg;
}

// The same with the bodies in a list of pointers to records (shared_ptr or
// plain), in the list's order.
template <class Ptr>
CMtMsg Msg(std::string_view name, const std::vector<Ptr>& bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const auto& body : bodies) msg.AddBody(*body);
  return msg;
}

// The automatic call setting (emMt_Cfg_AutoCall; the rate only when not 0)
// and, when given, the preferred protocol (emMt_Cfg_CallProtocol).
inline void SetAutoCall(bool enable, const std::string& name, uint32_t rate,
                        std::optional<uint32_t> protocol = std::nullopt) {
  mt::TMTAutoCall autoCall;
  autoCall.set_enable(enable);
  autoCall.set_called_ter_name(name);
  if (rate != 0) autoCall.set_callrate(rate);
  WriteKey("emMt_Cfg_AutoCall", autoCall);
  if (!protocol) return;
  mt::TMTCallerProtocol callerProtocol;
  callerProtocol.set_protocol(static_cast<mt::EmConfProtocol>(*protocol));
  WriteKey("emMt_Cfg_CallProtocol", callerProtocol);
}

// The oldest link-state notification not yet taken at `ui` (an empty record
// when none came).
inline mt::TMtCallLinkSate NextLinkRecord(mtbustest::FakePeer& ui) {
  auto got = ui.Prepone(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
  const auto* ls = got.Found() ? got.Msg().GetBody<mt::TMtCallLinkSate>(0) : nullptr;
  return ls != nullptr ? *ls : mt::TMtCallLinkSate();
}

// A desktop session of this process logged in at the fixture's access
// gateway with the inner password (set with MtAccessSetInnerPwd before);
// the hand-shake and the login are test failures when they do not succeed.
inline mtapitest::ApiSession& LoggedInSession(mtservicetest::ServiceFixture& fx, uint16_t sessionNo,
                                              const std::string& innerPwd) {
  mtapitest::ApiSessionOptions opt;
  opt.sessionNo = sessionNo;
  opt.appType = 9;   // a client in this process that logs in for real
  opt.authType = 1;  // inner password
  opt.password = innerPwd;
  mtapitest::ApiSession& session = fx.Session(opt);
  EXPECT_TRUE(session.HandShake());
  EXPECT_TRUE(session.Login());
  return session;
}

// The log records of at least `least` while the object lives; the log is set
// up first (into `logFile`) when it is not yet, with every module on.
class ServiceLogCapture {
 public:
  explicit ServiceLogCapture(const std::string& logFile, log4cplus::LogLevel least = log4cplus::ALL_LOG_LEVEL)
      : capture_(new mtlogtest::LogCapture(least)), ref_(capture_) {
    (void)mtLogInit(logFile.c_str(), 0, "");  // may already run
    mtLogRegModule(kMdlMtService, "mtservice", 0);
    mtLogEnableAll(1);
    log4cplus::Logger::getRoot().addAppender(ref_);
  }
  ~ServiceLogCapture() { Stop(); }
  ServiceLogCapture(const ServiceLogCapture&) = delete;
  ServiceLogCapture& operator=(const ServiceLogCapture&) = delete;

  // Switches the log off and detaches the capture (once); Text keeps what
  // came until then.
  void Stop() {
    if (stopped_) return;
    stopped_ = true;
    mtLogEnableAll(0);
    log4cplus::Logger::getRoot().removeAppender(ref_);
    mtLogStop();
  }
  std::string Text() { return capture_->Text(); }

 private:
  mtlogtest::LogCapture* capture_;  // owned through ref_
  log4cplus::SharedAppenderPtr ref_;
  bool stopped_ = false;
};

// Every log record and, apart, those of INFO and up, while the object
// lives, with DEBUG output on for every module: what a test needs to tell an
// INFO line from a DEBUG one.
class LevelLogCapture {
 public:
  explicit LevelLogCapture(const std::string& logFile)
      : all_(logFile), info_(new mtlogtest::LogCapture(log4cplus::INFO_LOG_LEVEL)), infoRef_(info_) {
    log4cplus::Logger::getRoot().addAppender(infoRef_);
    (void)lcdbgon(0);  // DEBUG lines of every module reach the appenders
  }
  ~LevelLogCapture() { Stop(); }
  LevelLogCapture(const LevelLogCapture&) = delete;
  LevelLogCapture& operator=(const LevelLogCapture&) = delete;

  // Switches DEBUG output and the log off (once); the texts keep what came.
  void Stop() {
    if (stopped_) return;
    stopped_ = true;
    (void)lcdbgoff(0);
    log4cplus::Logger::getRoot().removeAppender(infoRef_);
    all_.Stop();
  }
  std::string All() { return all_.Text(); }
  std::string InfoUp() { return info_->Text(); }

 private:
  ServiceLogCapture all_;
  mtlogtest::LogCapture* info_;  // owned through infoRef_
  log4cplus::SharedAppenderPtr infoRef_;
  bool stopped_ = false;
};

// What the capture kept, then every log file under the base directory (any
// file whose name holds "log", the data store's files excepted): the text a
// secret must not appear in.
inline std::string AllLogText(const std::string& base, const std::string& captured) {
  std::string logs = captured;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(base)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.find("log") != std::string::npos && name.find(".db") == std::string::npos) {
      std::ifstream f(entry.path(), std::ios::binary);
      logs.append(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
  }
  return logs;
}

}  // namespace svctest
