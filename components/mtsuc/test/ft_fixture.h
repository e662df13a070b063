#pragma once
// Test support of the file transfer: the receiving side started with the
// parameters of a test, a notify application played by the test, nodes over
// loopback (to ft_peer, or from this process to itself), files in a
// temporary folder and the second process ft_peer.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <thread>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "filetransfer/filetransfer.h"
#include "ft_raw_sender.h"
#include "zurtest/peer_process.h"
#include "zurtest/temp_dir.h"

namespace fttest {

inline constexpr uint16_t kNotifyApp = 4002;
inline constexpr uint32_t kNotifyIid = ZurMakeIID(kNotifyApp, 1);

// How the notify application answers FT_UPLOAD_FILE_REQ.
enum class Decision { kAck, kAckPath, kNack, kSilent };

struct UploadReq {
  uint32_t node = 0;
  std::string name;
  uint32_t srcIid = 0;
};

struct NotifyLog {
  std::mutex mu;
  std::condition_variable cv;
  Decision decision = Decision::kAck;
  std::string ackPath;  // kAckPath: the path given
  std::vector<UploadReq> requests;
  std::vector<TTransFileState> progress;
  std::vector<TTransFileState> results;

  void Reset(Decision d, const std::string& path = {}) {
    std::lock_guard<std::mutex> lock(mu);
    decision = d;
    ackPath = path;
    requests.clear();
    progress.clear();
    results.clear();
  }
  template <class Pred>
  bool WaitFor(Pred pred, int ms = 20000) {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return pred(*this); });
  }
  // Waits for the next result; nullopt when none comes in time.
  std::optional<TTransFileState> WaitResult(size_t index = 0, int ms = 20000) {
    if (!WaitFor([&](NotifyLog& n) { return n.results.size() > index; }, ms)) return std::nullopt;
    std::lock_guard<std::mutex> lock(mu);
    return results[index];
  }
};
NotifyLog& TheNotify();

// Starts the platform applications of the tests once (notify application,
// raw sender, a listening node of this process) and opens the receiving
// side to accepted nodes.
void EnsureTestApps();

// (Re)starts the receiving side with these parameters and waits until its
// receive threads exist.
bool StartReceiver(uint8_t threads, bool withNotify, bool resume, const std::string& dir);
// Quits the receiving side and waits until its applications have ended.
void StopReceiver();

// A node from this process to itself (loopback): what is posted to it
// arrives here as from a remote node. Heartbeat off.
uint32_t SelfNode();
// A node to 127.0.0.1:port, heartbeat off; 0 on failure.
uint32_t ConnectLoopback(uint16_t port);

// True when the application handles no message and has none waiting.
bool AppSettled(uint16_t appId);

// Moves the manual platform clock by ms in steps the timer wheel takes in
// one run each, running the timers after every step.
void AdvanceClock(uint64_t ms);

// Files.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed);
void WriteFile(const std::string& path, const std::vector<uint8_t>& data);
std::vector<uint8_t> ReadFile(const std::string& path);
bool FileExists(const std::string& path);
std::string ReadText(const std::string& path);

// Waits (bounded, real time) until pred holds; true when it did.
template <class Pred>
bool PollUntil(Pred pred, int ms = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
    struct timespec ts {0, 1000000};
    nanosleep(&ts, nullptr);
  }
  return true;
}

// The second process: FileSend and a raw sender behind a listening node.
class FtPeer {
 public:
  // Starts ft_peer, connects a node to it and learns its node number there.
  bool Start();
  uint32_t node() const { return node_; }          // our node to the peer
  uint32_t peerNode() const { return peerNode_; }  // the peer's node to us
  // Writes a command and waits for its "OK".
  bool Command(const std::string& line);
  // The next line starting with prefix (others skipped); nullopt in time.
  std::optional<std::string> WaitPrefix(const std::string& prefix, int ms = 30000);
  void Kill();  // SIGKILL, as a crash
  zurtest::PeerProcess& process() { return peer_; }

 private:
  zurtest::PeerProcess peer_;
  uint32_t node_ = 0;
  uint32_t peerNode_ = 0;
  std::deque<std::string> pending_;
};

// A state-callback event of ft_peer: "PROGRESS|RESULT size trans node result path".
struct PeerEvent {
  bool result = false;
  uint32_t size = 0, trans = 0, node = 0, code = 0;
  std::string path;
};
bool ParsePeerEvent(const std::string& line, PeerEvent* ev);

// The state callback of FileSend in this process records here.
struct SendLog {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::pair<uint16_t, TTransFileState>> events;
  void Reset() {
    std::lock_guard<std::mutex> lock(mu);
    events.clear();
  }
  std::optional<TTransFileState> WaitResult(int ms = 20000);
};
SendLog& TheSendLog();
bool EnsureFileSend();

}  // namespace fttest
