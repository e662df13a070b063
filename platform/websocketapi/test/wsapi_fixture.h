#pragma once
// Test support for the WebSocket client library: recorders of each
// callback's events with bounded waits, a capture of the library's log lines
// (every ERROR line must be expected by the test), and Debian's
// libwebsockets-test-server as the mirror peer (plain or TLS).

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "websocketapi/websocketapi.h"
#include "zurtest/peer_process.h"
#include "zurtest/threads.h"

namespace wsapitest {

inline constexpr std::chrono::milliseconds kWait{20000};
inline constexpr int kLogError = 40000;
inline constexpr int kLogInfo = 20000;

// One event as a callback saw it.
struct Event {
  uint32_t event = 0;
  uint64_t id = 0;  // events 1 and 3
  std::string host;
  uint16_t port = 0;
  uint32_t type = 0;
  std::string data;  // event 2
};

// The events of one callback.
class Recorder {
 public:
  void Add(const Event& event);
  std::vector<Event> All() const;
  // Events of kind `event` so far.
  std::vector<Event> Of(uint32_t event) const;
  // Waits until there are at least `count` events of kind `event`.
  bool WaitFor(uint32_t event, size_t count = 1, std::chrono::milliseconds within = kWait) const;
  // Runs on the socket task for each event, before it is recorded. It
  // captures what it uses by value: it may run after the test's body.
  void SetHook(std::function<void(const Event&)> hook);
  void Clear();

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::vector<Event> events_;
  std::function<void(const Event&)> hook_;
};

// The option of a plain-ws initialisation.
TWsInitOption PlainOption();

// The recorders behind the callbacks Callback(0) ... Callback(3).
Recorder& Rec(int index);
PfWsUserCallBack Callback(int index);

// The library's log lines since the fixture started.
struct LogLine {
  int level = 0;
  std::string text;
};
std::vector<LogLine> LogLines();
bool LogHas(const std::string& part);
// Waits for a log line that contains `part`.
bool WaitLog(const std::string& part, std::chrono::milliseconds within = kWait);

// Debian's mirror server on a free loopback port.
class MirrorServer {
 public:
  bool Start(bool tls = false);
  uint16_t Port() const { return peer_.Port(); }
  void Stop() { peer_.Stop(); }

 private:
  zurtest::PeerProcess peer_;
};

// Installs the log capture; at the end, tears the library down and fails on
// an ERROR line that no ExpectError() allowed.
class WsApiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Allows ERROR lines that contain `part`.
  void ExpectError(const std::string& part) { allowed_.push_back(part); }
  // Init (plain ws), connect with callback `index` and wait for event 1;
  // the session id (0 on failure).
  uint64_t ConnectAndWait(const std::string& host, uint16_t port, int type, int index);

  std::vector<std::string> allowed_;
};

// The running threads of a name, now and once at a count (zurtest/threads.h).
using zurtest::CountThreadsNamed;
using zurtest::ThreadsNamedOnceAt;

}  // namespace wsapitest

namespace wsapitest {

// The fragmenting echo peer of this folder (ws_fragment_peer.py).
class FragmentPeer {
 public:
  bool Start();
  uint16_t Port() const { return peer_.Port(); }

 private:
  zurtest::PeerProcess peer_;
};

}  // namespace wsapitest

namespace wsapitest {

// Holds the socket task inside a callback, so that what a test does
// meanwhile cannot be overtaken by the network: Hook() goes to a recorder,
// blocks on the first event of kind `event` until Release() (or kWait).
class WorkerBlocker {
 public:
  WorkerBlocker();
  ~WorkerBlocker() { Release(); }
  std::function<void(const Event&)> Hook(uint32_t event);
  // Waits until the socket task is held.
  bool WaitHeld();
  void Release();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace wsapitest
