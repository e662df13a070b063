#pragma once
// End-to-end support: the adapter in client mode, driven through its zrt* API
// only, against the fake RTC signalling server (testing/fake_rtc_server.py)
// on 127.0.0.1.
//
//   E2eTest          the fixture: platform up, up-calls recorded, adapter
//                    torn down and the manual clock released at the end
//   FakeServer       one fake (rtcadaptertest::FakeRtcServer): started on a
//                    free port by zurtest's peer helper, driven through its
//                    control channel
//   UpCalls          every up-call of the four classes, waited for with
//                    bounded real-time waits
//   AdapterLog       the adapter's log texts (through LogCallBack)
//   zurtest::FaultCerts  certificates that must be refused (wrong CA,
//                    wrong host, expired) and a good one, all under one CA
//
// Waits are bounded in real time and block on condition variables or on the
// fake's control channel, never on sleeps; time-outs of the adapter run on
// the manual platform clock.

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rtcadapter/rtcadapter.h"
#include "rtcadapter/rtcbodies.h"
#include "rtcadaptertest/fake_rtc_server.h"

namespace e2e {

using namespace std::chrono_literals;

// Up-call classes (the message classes).
enum UpClass { kReg = 1, kCall = 2, kConf = 3, kWithoutCall = 4 };

// One up-call, with what the tests look at copied out of its record (the
// record lives only for the call).
struct UpEvent {
  int cls = 0;
  int hApp = -1;
  int handle = -1;
  uint16_t type = 0;
  uint16_t len = 0;
  int32_t value = 0;     // register_rsp result; unregister/loss/bye reason; list counts; tp reason
  std::string callid;    // registration or call id of the record
  std::string tpid;      // transport id of a conference record
  std::string sdp;       // SDP text of an SDP record
  int32_t restart = 0;   // m_bRestartIce of an SDP record
  std::vector<TRtcStreamRids> extras;  // stream extras of an SDP record
  std::vector<uint8_t> raw;  // the record's bytes (fixed-layout records only: registration, call, conf, without call)
};

class UpCalls {
 public:
  static UpCalls& Get();
  // Installs the four recording up-calls.
  static void Install();

  // Waits for an up-call of the class and type; takes it out of the record.
  bool WaitFor(int cls, uint16_t type, UpEvent* out = nullptr, std::chrono::milliseconds within = 15s);
  // The recorded up-calls of the class and type, not taken. Count only after
  // something proves the adapter has dealt with what it should not hand up.
  size_t Count(int cls, uint16_t type);
  // The same for every type of the class.
  size_t Count(int cls);
  std::vector<UpEvent> Take();
  void Push(UpEvent ev);

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<UpEvent> events_;
};

// The adapter's log texts.
class AdapterLog {
 public:
  static void Callback(const char* text, uint32_t length);
  static size_t Count(const std::string& part);
  static bool Contains(const std::string& part) { return Count(part) > 0; }
  // Waits (real time) until a text with part was logged.
  static bool WaitFor(const std::string& part, std::chrono::milliseconds within = 15s);
  static void Clear();
};

// The fake and how it serves (rtcadaptertest).
using FakeServer = rtcadaptertest::FakeRtcServer;
using rtcadaptertest::FakeTls;
using rtcadaptertest::Plain;

// An IPv4 address record of 127.0.0.1.
tagPFC_IPADDR Loopback(uint16_t port);

// Copies text into a fixed character array (cut, NUL-terminated).
template <size_t N>
void SetText(char (&field)[N], const std::string& text) {
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  text.copy(field, n);
  field[n] = '\0';
}

using rtcadaptertest::ParseJson;
// Number of m-sections of an SDP text.
size_t CountMediaSections(const std::string& sdp);

class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Client mode over wss (trusting ca_file, else the test CA) or ws; the up-calls recorded.
  void InitAdapter(bool tls = true, const std::string& ca_file = "");
  void DestroyAdapter();

  // A digest registration of user 1001 at the fake; its hReg. Does not wait.
  // A registration address port other than 0 binds the connection's source.
  int StartRegister(uint16_t server_port, const std::string& callid, const std::string& password = "secret",
                    int hAppReg = 5, uint16_t regaddr_port = 0);
  // The same, waiting for register_rsp; its result in *result.
  int Register(uint16_t server_port, const std::string& callid, int32_t* result,
               const std::string& password = "secret", int hAppReg = 5);
  // Unregisters and waits for unregister_rsp; true when it came with Success.
  bool Unregister(int hReg, const std::string& callid);

  // Places a call from 1001 to 2002 at the fake; its hCall. Does not wait.
  int PlaceCall(uint16_t server_port, const std::string& callid, int hAppCall = 9);
  // Places a call and waits for the fake's connect; -1 on failure.
  int ConnectedCall(FakeServer& fake, const std::string& callid, int hAppCall = 9);
  int SendCall(int hCall, uint16_t type, const void* rec = nullptr, size_t len = 0);
  int SendConf(int hCall, uint16_t type, const void* rec, size_t len);
  // Opens a conference transport on the call; its transport id ("" on failure).
  std::string OpenTransport(int hCall);

  // Advances the manual clock a second at a time until the up-call arrives.
  bool AdvanceUntil(int cls, uint16_t type, UpEvent* ev, int max_steps = 40);

  FakeServer fake_;
};

}  // namespace e2e
