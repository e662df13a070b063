#pragma once
// Test support for the PulseAudio audio device: a private PulseAudio server
// per test and a small client to listen to its sinks.
//
//   pulsetest::PulseTestEnv env;              // PULSE_SERVER -> <dir>/native, restored at the end
//   pulsetest::PulseServer server(env);
//   ASSERT_TRUE(server.Start({{"pulsetest", "PulseTest"}}));   // null sink, its monitor the default source
//   pulsetest::RecordSource("pulsetest.monitor", 20s, [](const std::vector<int16_t>& s) { ... });
//   ASSERT_TRUE(pulsetest::Pactl({"set-default-sink", "pulsetest"}));
//   EXPECT_TRUE(pulsetest::WaitPlaybackStreams(1, 10s));
//
// The server runs in a temporary directory of its own (runtime, state and
// configuration), reads no system configuration, listens on a unix socket
// only and never spawns another. It is a child of the test's thread in a
// process group of its own; Stop() (and the destructor) ends the group and
// reaps it, and it dies with the test (PR_SET_PDEATHSIG).

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zurtest/peer_process.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace pulsetest {

// The directory of a test's server and this process's client settings:
// PULSE_SERVER points at the directory's socket, PULSE_COOKIE and
// PULSE_CLIENTCONFIG into the directory (no autospawn). The environment is
// restored and the directory removed at the end.
class PulseTestEnv {
 public:
  PulseTestEnv();
  PulseTestEnv(const PulseTestEnv&) = delete;
  PulseTestEnv& operator=(const PulseTestEnv&) = delete;

  bool ok() const { return !dir_.path().empty(); }
  const std::string& dir() const { return dir_.path(); }
  std::string socket_path() const { return dir() + "/native"; }
  std::string server() const { return "unix:" + socket_path(); }
  // Points PULSE_SERVER elsewhere (a dead socket, say).
  void UseServer(const std::string& server) { env_.Set("PULSE_SERVER", server); }

 private:
  zurtest::TempDir dir_{"pulsetest"};
  zurtest::ScopedEnv env_;
};

struct NullSink {
  std::string name;         // the sink's name; its monitor source is <name>.monitor
  std::string description;  // one word
};

class PulseServer {
 public:
  static constexpr std::chrono::milliseconds kReadyWithin{20000};

  explicit PulseServer(const PulseTestEnv& env) : env_(env) {}
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  // Starts the server on the environment's socket with these null sinks (the
  // first is the default sink, its monitor the default source) and waits
  // (bounded) until it answers. False, with the test failed and the server's
  // log shown, when it does not.
  bool Start(const std::vector<NullSink>& sinks);
  // Ends the server's process group and reaps it.
  void Stop();
  bool running() const { return server_.pid() > 0; }
  // Sends a signal to the server's process group (SIGSTOP: a server that
  // hangs; SIGCONT: it goes on).
  void Signal(int signal_number);

 private:
  const PulseTestEnv& env_;
  zurtest::PeerProcess server_;  // its output is shown when the test fails
};

// True when the server PULSE_SERVER names answers within `within`.
bool ServerAnswers(std::chrono::milliseconds within);

// Runs pactl with these arguments against the PULSE_SERVER server; true
// when it exits with 0 (else its output goes to the test's log).
bool Pactl(const std::vector<std::string>& args);

// The PULSE_SERVER server's playback streams (sink inputs) now; -1 when
// the server does not tell within `within`.
int PlaybackStreams(std::chrono::milliseconds within);

// Waits until the PULSE_SERVER server has `count` playback streams: it
// counts them anew whenever the server reports a change of one. False when
// that does not happen within `within` or the server fails.
bool WaitPlaybackStreams(int count, std::chrono::milliseconds within);

// Records mono 16-bit 48 kHz audio from `source` of the PULSE_SERVER server
// until `enough` (called with everything recorded so far) says so. False
// when that does not happen within `within` or the server fails.
bool RecordSource(const std::string& source, std::chrono::milliseconds within,
                  const std::function<bool(const std::vector<int16_t>&)>& enough);

// The largest absolute sample.
int Peak(const int16_t* samples, size_t count);

}  // namespace pulsetest
