#pragma once
// The APS client's test environment: the service fixture (data store, bus on
// the virtual clock unless told otherwise), the client itself ("mtaps",
// started by its own start function, stopped at the end so every test starts
// afresh) and a fake terminal service ("mtservice") that subscribes every
// name the client sends.
//
//   apstest::ApsEnv env;
//   env.Write("emMt_Cfg_APSList", list);
//   env.Svc().Send(ev::Ev_MT_LoginApsSvr_Cmd, param);      // as the login module does
//   env.Bus().RunUntilIdle();
//   env.PostToAps(apstest::Notify(ev::Ev_MT_ApsPlatInfo_Ntf, apstest::HttpParam(200, body)));
//   env.Svc().Expect(ev::Ev_MT_Svr_State_Ntf).WithBody(1, mtpbtest::U32(3));
//
//   apstest::ApsLogCapture log(env.Fx().Base() + "/aps.log");   // every log line, DEBUG included

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <log4cplus/logger.h>

#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/mtmsg.h"
#include "mtservicetest/service_fixture.h"
#include "structcommon.pb.h"

namespace Json {
class Value;
}
struct TApsReqContext;

namespace apstest {

struct ApsEnvOptions {
  bool manualClock = true;  // the platform's virtual clock
  bool startAps = true;     // start the client (MtApsStart), stop it at the end
  bool cfgsrv = false;      // the configuration service too
  uint32_t model = 1;       // terminal model in the data store (1: emOrbWindows)
};

class ApsEnv {
 public:
  explicit ApsEnv(const ApsEnvOptions& options = {});
  ~ApsEnv();
  ApsEnv(const ApsEnv&) = delete;
  ApsEnv& operator=(const ApsEnv&) = delete;

  mtservicetest::ServiceFixture& Fx() { return *fx_; }
  mtbustest::BusHarness& Bus() { return fx_->Bus(); }
  // The fake terminal service; subscribes OutNames().
  mtbustest::FakePeer& Svc() { return svc_; }

  // Starts the client now (when the options did not); stops it (MtApsStop).
  void StartAps();
  void StopAps();

  // Posts msg straight to the client's instance (the road of its own
  // steps), then runs until idle.
  void PostToAps(const CMtMsg& msg);

  // Every name the client sends on the bus.
  static const std::vector<std::string>& OutNames();

 private:
  std::unique_ptr<mtservicetest::ServiceFixture> fx_;
  mtbustest::FakePeer svc_;
  bool apsStarted_ = false;
};

// Data store access from the test thread (a failure fails the test).
void Write(const std::string& key, const google::protobuf::Message& record);
template <class T>
T Read(const std::string& key) {
  T record;
  EXPECT_EQ(mtDscGetData(key, &record), 0) << key;
  return record;
}

// The configured address servers (emMt_Cfg_APSList, automatic choice): a
// default entry per IPv4 text, in order; and the login ports
// (emMt_Cfg_ServerLoginPort) unless both are 0.
void WriteApsConfig(const std::vector<std::string>& hosts, uint16_t httpPort = 0, uint16_t httpsPort = 0);
// The MD5 of a text as 32 lower-case hex digits.
std::string Md5Hex(const std::string& text);

// A record from its protobuf text form (a parse failure fails the test).
bool ParseText(const std::string& text, google::protobuf::Message* record);
template <class T>
T Text(const std::string& text) {
  T record;
  (void)ParseText(text, &record);
  return record;
}
// A JSON document (a parse failure fails the test).
Json::Value JsonOf(const std::string& text);
// Expects two records to be equal field by field, printing both when not.
void ExpectSame(const google::protobuf::Message& want, const google::protobuf::Message& got, const std::string& what);

// A message with one body (none for a null body).
CMtMsg Notify(std::string_view name, const google::protobuf::Message* body = nullptr);
CMtMsg Notify(std::string_view name, const google::protobuf::Message& body);
// A THttpCBParam as the HTTP binding builds it: body and header set only
// when not empty, their lengths, the context's 16 bytes when given.
mt::THttpCBParam HttpParam(uint32_t code, const std::string& body, const std::string& header = "",
                           const TApsReqContext* context = nullptr, int error = 0);

// Every log record while the object lives, DEBUG output on for every
// module (the client's "MDL_MTAPS" and "MDL_MICROBLOG" lines included).
class ApsLogCapture : public mtlogtest::DebugLogCapture {
 public:
  explicit ApsLogCapture(const std::string& logFile);
};

}  // namespace apstest
