#pragma once
// Test support of the agent's tests: the agent and the guard on the service
// fixture (data store, bus harness on the virtual clock), with fake peers in
// the places of the terminal service ("mtservice": its agent, diagnose and
// configuration modules), the RTC media bridge ("MtRtcMp") and the service
// manager ("MtSysCtrl"), and either
//   - the real NMS adapter with the fake NMS on loopback as its peer (the
//     configured emMt_Cfg_NMS port points at the fake), or
//   - a fake in the adapter's place (124), which records the raw events and
//     records the agent and the guard post to it.
//
//   agenttest::AgentFixture fx;                       // real adapter
//   ASSERT_TRUE(fx.LogIn());                          // registered at the fake
//   fx.Svc().Send(ev::Ev_MT_Agent_Bandwidth_Cmd, status);
//   auto frame = fx.Nms().WaitFrame("EV_BANDWIDTH_MSG");
//
//   agenttest::AgentFixture fx({.adapter = agenttest::AdapterKind::kFake});
//   fx.Svc().Send(ev::Ev_MT_Agent_Report_Alarm_Cmd, trap);
//   auto alarm = fx.AdpRecord<TAlarmInfo>(EV_ALARM_MSG);
//
// The fakes subscribe the names the agent and the guard post to them (the
// tables at the top of agent_fixture.cpp); the start report and keep-alives
// go to the manager fake. Every log record of the agent and the adapter is
// captured (AgentLog); a test that expects an ERROR line asserts it there,
// and the fixture's end checks that no other ERROR line was logged.

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "mtbustest/bus_harness.h"
#include "mtbustest/scenario.h"
#include "nms/agt_content.h"
#include "nmstest/fake_nms.h"
#include "structagent.pb.h"

namespace mtlogtest {
class DebugLogCapture;
}
namespace mtservicetest {
class ServiceFixture;
}

namespace agenttest {

enum class AdapterKind { kReal, kFake };

struct AgentOptions {
  AdapterKind adapter = AdapterKind::kReal;
  uint32_t model = 1;  // terminal model in the data store
};

// Every log record while the object lives (DEBUG on), kept for the test and
// written to a file of the test's temporary directory, not the screen.
class AgentLog {
 public:
  AgentLog();
  ~AgentLog();
  AgentLog(const AgentLog&) = delete;
  AgentLog& operator=(const AgentLog&) = delete;
  void Stop();
  // Records (of any module) that hold `part`.
  size_t Count(const std::string& part) const;
  std::string Text() const;
  // The ERROR records ("" when none).
  std::string Errors() const;
  // ERROR records that hold `part` are expected: Unexpected() leaves them out.
  void ExpectError(const std::string& part);
  std::string Unexpected() const;

 private:
  std::unique_ptr<mtlogtest::DebugLogCapture> capture_;
  std::vector<std::string> expected_;
};

class AgentFixture {
 public:
  AgentFixture() : AgentFixture(AgentOptions{}) {}
  explicit AgentFixture(const AgentOptions& options);
  // Stops the agent (and the adapter), the fakes and the store; then fails
  // the test when an ERROR line was logged that no ExpectError named.
  ~AgentFixture();
  AgentFixture(const AgentFixture&) = delete;
  AgentFixture& operator=(const AgentFixture&) = delete;

  mtbustest::BusHarness& Bus();
  mtbustest::FakePeer& Svc() { return svc_; }      // the terminal service
  mtbustest::FakePeer& Media() { return media_; }  // the RTC media bridge
  mtbustest::FakePeer& Mgr() { return mgr_; }      // the service manager
  mtbustest::FakePeer& Adp() { return adp_; }      // kFake only
  nmstest::FakeNms& Nms() { return nms_; }         // kReal only (started)
  AgentLog& Log() { return log_; }
  // A scenario over the bus with the three fakes added (and the adapter's
  // under kFake) and the "ds" store.
  mtbustest::Scenario& Scenario();

  // Takes every keep-alive the manager fake holds and returns the body
  // counts of those the agent sent (the bus sends its own).
  std::vector<uint32_t> AgentKeepAlives();

  // ---- data store (from the test thread)
  static void Write(const std::string& key, const google::protobuf::Message& record);
  template <class T>
  static T Read(const std::string& key) {
    T record;
    ReadInto(key, &record);
    return record;
  }
  static void ReadInto(const std::string& key, google::protobuf::Message* record);

  // ---- the login
  // The login configuration of the tests: the fake's address (127.0.0.1),
  // model 1, device id "dev-1", version, name, net info, hardware, APS.
  mt::TNMSLogInCfg LoginCfg() const;
  static mt::TMTAgentCameraInfolist Cameras();      // two cameras
  static mt::TMTAgentMicrophoneList Microphones();  // one microphone
  // The service sends Ev_MT_AgentLogIn_Cmd (LoginCfg unless given), the media
  // fake answers both list requests. kReal: waits for "EV_REG_REQ" at the
  // fake and Ev_MT_AgentLogInResult_Ntf at the service (taken), and returns
  // the request's frame. kFake: returns nothing, EV_REG_REQ is at Adp().
  std::optional<nmstest::NmsFrame> LogIn();
  std::optional<nmstest::NmsFrame> LogIn(const mt::TNMSLogInCfg& cfg);

  // ---- the adapter's place (kFake)
  // The raw events of that number the fake adapter got, oldest first.
  std::vector<std::vector<uint8_t>> AdpGot(uint16_t event) const;
  size_t AdpCount(uint16_t event) const { return AdpGot(event).size(); }
  // The newest such event's content as a record (zeroed, at most its size);
  // a test failure when none arrived.
  template <class T>
  T AdpRecord(uint16_t event) const {
    const std::vector<uint8_t> c = AdpLast(event);
    return AgtAdpContent<T>(c.data(), static_cast<uint16_t>(c.size()));
  }
  std::vector<uint8_t> AdpLast(uint16_t event) const;
  // Events the adapter's fake got since the last call (numbers, in order).
  std::vector<uint16_t> AdpNew();
  // Posts an event to the agent as the adapter does (from 0x7C0001), then
  // runs the bus until idle.
  void FromAdp(uint16_t event, const void* content = nullptr, uint16_t len = 0);
  template <class T>
  void FromAdpRecord(uint16_t event, const T& rec) {
    FromAdp(event, &rec, static_cast<uint16_t>(sizeof rec));
  }

  // ---- straight posts
  // A bus message `from` posts straight to instance dstIid (event 29302, as
  // the agent and the guard post to each other); the bus does not run.
  static void PostMsgTo(mtbustest::FakePeer& from, uint32_t dstIid, const CMtMsg& msg);
  // A bus message posted by the media fake straight to the guard (as the
  // RTC bridge answers its statistics request), then the bus runs.
  void MediaToGuard(const CMtMsg& msg);

 private:
  AgentOptions options_;
  AgentLog log_;
  nmstest::FakeNms nms_;
  std::unique_ptr<mtservicetest::ServiceFixture> fx_;
  mtbustest::FakePeer svc_;
  mtbustest::FakePeer media_;
  mtbustest::FakePeer mgr_;
  mtbustest::FakePeer adp_;
  std::unique_ptr<mtbustest::Scenario> scenario_;
  size_t adpSeen_ = 0;
};

}  // namespace agenttest
