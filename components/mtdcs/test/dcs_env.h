#pragma once
// The data-conference service's test environment: the real "MtDcs"
// (StartMtDcs/StopMtDcs) on the bus harness with the platform's virtual
// clock, the data store with the platform login (emMt_Cfg_ApsLoginParam:
// "dcs-user" / "dcs-secret-1"), the fake data-conference server over wss
// (MTSTACK_DCS_CA_FILE = its CA, set before the service starts) and a fake
// terminal service ("mtservice", application 131) standing for the
// data-conference bridge, subscribed to every name the service posts.
//
//   dcstest::DcsEnv env;
//   ASSERT_TRUE(env.LoginToFake());                        // Ev_MT_DCS_LoginSrv_Req → _Rsp success
//   auto joined = env.JoinConfOnFake("1234567");           // create, address, connect, join
//   ASSERT_TRUE(joined.has_value());
//   env.Svc().Send(ev::Ev_MT_DCS_GetUserList_Req, dcstest::Text<mt::TString>("value: '1234567'"));
//   env.Svc().Await(ev::Ev_MT_DCS_GetUserList_Rsp);        // posted from the socket thread
//   env.Advance(std::chrono::seconds(10));                 // the service's timers fire in order
//   std::vector<mtdcstest::DcsFrame> frames = env.Fake().WaitFrames(3);
//
// The service's results come from the WebSocket client's socket thread:
// wait for them with Svc().Await (bounded in real time); what the MtDcs task
// does with them is done once the bus is idle again (Run()).
//
// No ERROR line may be logged by a test unless it takes it with
// TakeErrors(); the rest fails the test at its end.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mtbustest/bus_harness.h"
#include "mtdcstest/fake_dcs.h"
#include "mtmsg/mtmsg.h"

namespace google::protobuf {
class Message;
}
namespace mt {
class TDCSCreateConfResult;
class TDCSRegInfo;
class TMTDCSResult;
}  // namespace mt
namespace zurtest {
class ScopedEnv;
class TempDir;
}  // namespace zurtest
namespace mtlogtest {
class ErrorLogCapture;
class DebugLogCapture;
}  // namespace mtlogtest

namespace dcstest {

using namespace std::chrono_literals;

// The platform login the data store holds.
inline constexpr char kDcsEnvUser[] = "dcs-user";
inline constexpr char kDcsEnvPassword[] = "dcs-secret-1";
inline constexpr char kDcsEnvHost[] = "127.0.0.1";
inline constexpr char kDcsEnvConfName[] = "dcs-env-conf";

struct DcsEnvOptions {
  bool manualClock = true;
  bool startFake = true;   // the fake server (and MTSTACK_DCS_CA_FILE)
  bool startDcs = true;    // StartMtDcs in the constructor (stopped at the end)
  bool loginParam = true;  // emMt_Cfg_ApsLoginParam written before the start
  // Every log record (DEBUG included) kept for Log(); otherwise only the
  // ERROR records are.
  bool captureLog = false;
};

class DcsEnv {
 public:
  explicit DcsEnv(const DcsEnvOptions& options = {});
  ~DcsEnv();
  DcsEnv(const DcsEnv&) = delete;
  DcsEnv& operator=(const DcsEnv&) = delete;

  mtbustest::BusHarness& Bus() { return *bus_; }
  // The fake bridge; subscribed to ResultNames().
  mtbustest::FakePeer& Svc() { return svc_; }
  mtdcstest::FakeDcs& Fake() { return fake_; }
  // The log directory of the test (removed at the end).
  const std::string& Base() const { return base_; }

  // StartMtDcs through the harness (when not running); StopMtDcs (its
  // result; 1 when it was not running).
  void StartDcs();
  int StopDcs();
  bool DcsRunning() const { return dcsStarted_; }

  void Run();
  void Advance(std::chrono::milliseconds d) { bus_->AdvanceBy(d); }
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    return bus_->RunUntil(done, limit);
  }

  // The handler's two state fields (read while the bus is idle); 0xFFFFFFFF
  // while no handler exists.
  uint32_t LoginState();
  uint32_t ConfState();
  // Runs the bus until the login / conference state is `state` (bounded in
  // real time); false when it did not get there.
  bool WaitLoginState(uint32_t state, std::chrono::milliseconds limit = 10s);
  bool WaitConfState(uint32_t state, std::chrono::milliseconds limit = 10s);

  // Ev_MT_DCS_LoginSrv_Req for the fake's wss port (127.0.0.1, TlsPort,
  // emTypeLumalink); waits for Ev_MT_DCS_LoginSrv_Rsp and returns whether it
  // came with success. Then empties the bridge's inbox (the connection
  // result and the server state of the login included).
  bool LoginToFake();
  // Ev_MT_DCS_CreateConf_Req (multi-party, managed, kDcsEnvConfName, no
  // members) as the bridge sends it; waits for Ev_MT_DCS_CreateConf_Rsp and,
  // when it came with success, until the handler has joined. Its result
  // (nothing when none came); the bridge's inbox is emptied.
  std::optional<mt::TDCSCreateConfResult> JoinConfOnFake(const std::string& e164);

  // The registration the bridge sends for a server.
  static mt::TDCSRegInfo RegInfo(const std::string& ip, uint32_t port, uint32_t mttype = 1);
  // Every name the service (and its result callback) posts to the bridge.
  static const std::vector<std::string>& ResultNames();

  // The ERROR lines since the last call (they no longer fail the test).
  std::string TakeErrors();
  // Every record so far (with captureLog only; "" otherwise).
  std::string Log();

  // The texts of one request (its "msgtype") the fake received, oldest first.
  std::vector<std::string> Requests(const std::string& msgtype);
  // Runs the bus until the fake received `count` of a request (real time,
  // bounded; one look at the fake every 20 ms).
  bool WaitRequests(const std::string& msgtype, size_t count);

 private:
  DcsEnvOptions options_;
  std::unique_ptr<zurtest::TempDir> temp_;
  std::string base_;
  mtdcstest::FakeDcs fake_;
  std::unique_ptr<zurtest::ScopedEnv> env_;
  std::unique_ptr<mtbustest::BusHarness> bus_;
  bool dataStoreUp_ = false;
  std::unique_ptr<mtlogtest::ErrorLogCapture> errors_;
  std::unique_ptr<mtlogtest::DebugLogCapture> debug_;
  std::string takenErrors_;
  mtbustest::FakePeer svc_;
  bool dcsStarted_ = false;
};

// Data store access from the test thread (a failure fails the test). Write
// goes through an update (the store keeps no node for an empty new value).
void Write(const std::string& key, const google::protobuf::Message& record);
bool ReadInto(const std::string& key, google::protobuf::Message* record);

// A record from its protobuf text form (a parse failure fails the test).
bool ParseText(const std::string& text, google::protobuf::Message* record);
template <class T>
T Text(const std::string& text) {
  T record;
  (void)ParseText(text, &record);
  return record;
}
// Expects two records to be equal field by field, printing both when not.
void ExpectSame(const google::protobuf::Message& want, const google::protobuf::Message& got,
                const std::string& what = "");

// A message with the bodies in order.
CMtMsg Msg(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies = {});

}  // namespace dcstest
