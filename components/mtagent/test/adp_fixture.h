#pragma once
// Test support of the NMS adapter's tests: record and text contents, the
// events the adapter posts (to itself and to the agent) as rows, the
// adapter's log lines, the agent's registration request, and the adapter as
// its own application on the bus harness. The NMS peer of the tests is the
// fake NMS (nmstest/fake_nms.h), whose FakeNms::Frame writes a frame.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "mtbustest/bus_harness.h"
#include "nms/agt_records.h"
#include "nms/nms_events.h"
#include "nmstest/fake_nms.h"

namespace mtlogtest {
class DebugLogCapture;
}

namespace adptest {

// The bytes of a record (or a number) as the agent posts it.
template <class T>
std::vector<uint8_t> RecordBytes(const T& rec) {
  const auto* p = reinterpret_cast<const uint8_t*>(&rec);
  return {p, p + sizeof(T)};
}

// The bytes of a text, without a NUL.
inline std::vector<uint8_t> TextBytes(std::string_view text) { return {text.begin(), text.end()}; }

// One event the adapter posted: to its own instance or to the agent.
struct Posted {
  bool toSelf = false;
  uint16_t event = 0;
  std::vector<uint8_t> content;

  static Posted Self(uint16_t event, std::vector<uint8_t> content = {}) { return {true, event, std::move(content)}; }
  static Posted Agent(uint16_t event, std::vector<uint8_t> content = {}) { return {false, event, std::move(content)}; }
  bool operator==(const Posted&) const = default;
};
void PrintTo(const Posted& p, std::ostream* os);

// A bus harness (manual clock) with fakes in place of the adapter (124) and
// the agent (108): what the receive path posts is collected, the adapter's
// posts first, then the agent's.
class PostSinks {
 public:
  PostSinks();
  ~PostSinks();
  // Runs the bus until idle; the posts that arrived since the last call.
  std::vector<Posted> Collect();

 private:
  mtbustest::BusHarness bus_;
  mtbustest::FakePeer self_;
  mtbustest::FakePeer agent_;
  size_t selfSeen_ = 0;
  size_t agentSeen_ = 0;
};

// Every log record while the object lives (DEBUG on), kept for the test
// and written to a file of the test's temporary directory, not the screen.
class AdpLog {
 public:
  AdpLog();
  ~AdpLog();
  AdpLog(const AdpLog&) = delete;
  AdpLog& operator=(const AdpLog&) = delete;
  // Ends the capture (and the log client) now; the records stay readable.
  // End it while the platform still runs: its end waits for the log file's
  // task.
  void Stop();
  // Records of MDL_AGENTADP that hold `part`.
  size_t Count(const std::string& part) const;
  std::string Text() const;
  // The ERROR records ("" when none).
  std::string Errors() const;

 private:
  std::unique_ptr<mtlogtest::DebugLogCapture> capture_;
};

// The registration request's content as the agent sends it: the NMS address
// block and the device record (6196 bytes).
std::vector<uint8_t> RegReq(const std::string& host, uint16_t port, const char* devid = "dev-1");

// The adapter as its own application on a bus harness (virtual clock): a
// fake agent (108) posts the raw events the agent posts and reads what the
// adapter posts back; the fake NMS on loopback is its peer. Start the fake
// first (Nms().Start()), then the adapter.
//
// What the adapter sends is on the wire once the bus is idle (its task
// writes each frame whole); what the fake sends is seen once the adapter or
// the agent got it (the receive task posts it). "Nothing was sent before"
// is told by a marker: a report the adapter sends at once while it has a
// connection; once the fake has it, every earlier frame has arrived.
//
// The fake outlives the adapter (whose stop closes the link); the capture
// of the log ends while the platform still runs (its end flushes the log
// file).
class AdpOnTheBus {
 public:
  static constexpr uint16_t kMarkEvent = EV_PACKETCAPTURE_START_ACK;
  static constexpr char kMark[] = "EV_PACKETCAPTURE_START_ACK";

  AdpOnTheBus();
  ~AdpOnTheBus();
  AdpOnTheBus(const AdpOnTheBus&) = delete;
  AdpOnTheBus& operator=(const AdpOnTheBus&) = delete;

  // A new bus harness with the fake agent, and the adapter's application
  // started on it.
  void StartAdapter(const mtbustest::BusHarnessOptions& options = {});

  nmstest::FakeNms& Nms() { return nms_; }
  mtbustest::BusHarness& Bus() { return *bus_; }
  AdpLog& Log() { return log_; }

  // The state of the adapter's instance.
  uint32_t State() const;
  // The agent's raw events of that kind so far, and the first one's content.
  size_t AgentGot(uint16_t event) const;
  std::vector<uint8_t> AgentContent(uint16_t event) const;
  // Work of the receive task is seen once it posts.
  bool WaitAgent(uint16_t event, size_t n = 1);
  // Runs the bus until the adapter's log holds `part` n times.
  bool WaitLog(const std::string& part, size_t n = 1);
  // Posts an event to the adapter as the agent does; the bus runs until idle.
  void PostToAdp(uint16_t event, const std::vector<uint8_t>& content = {});
  // The marker report, awaited at the fake.
  void Mark();
  // The "eventid" of every frame the fake received, oldest first.
  std::vector<std::string> NmsIds();
  // The same after the marker: everything sent so far is among them.
  std::vector<std::string> NmsIdsAfterMark();
  size_t NmsCount(const std::string& eventid);

 protected:
  nmstest::FakeNms nms_;
  std::unique_ptr<mtbustest::BusHarness> bus_;
  mtbustest::FakePeer agent_;
  AdpLog log_;
};

}  // namespace adptest
