#pragma once
// Test support of the NMS adapter's tests: frames, the events the adapter
// posts (to itself and to the agent) as rows, the adapter's log lines, and
// the agent's registration request. The NMS peer of the tests is the fake
// NMS (nmstest/fake_nms.h).

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "mtbustest/bus_harness.h"
#include "nms/agt_records.h"

namespace mtlogtest {
class DebugLogCapture;
}

namespace adptest {

// A frame: 4 big-endian length bytes, then the text.
std::string Frame(const std::string& text);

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

}  // namespace adptest
