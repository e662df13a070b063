#pragma once
// Test support: a peer program (a Python fake, a Debian server) run for one
// test on free loopback ports, and stopped with all its children at the end.
//
//   zurtest::PeerProcess peer;
//   ASSERT_TRUE(peer.Start(zurtest::PythonPeer("https_echo.py", {"--tls-cert", cert, "--tls-key", key})));
//   uint16_t port = peer.Port();                 // from the peer's ready line
//
//   zurtest::PeerProcess proxy;                  // a program without a ready line
//   ASSERT_TRUE(proxy.StartWhenAccepting({"microsocks", "-i", "127.0.0.1", "-p", "{port}"}));
//
//   zurtest::PeerProcess server;                 // ready by a check of the test's own
//   server.set_environment({"HOME=" + dir});     // and run with exactly this environment
//   ASSERT_TRUE(server.StartWhen({"/usr/bin/pulseaudio", ...}, [] { return Answers(); }));
//
//   zurtest::PeerProcess script;                 // a peer the test talks with
//   script.set_stdin_pipe(true);                 // its stdin a pipe, its later lines kept
//   ASSERT_TRUE(script.Start({zurtest::kPeerPython, "script.py"}));
//   ASSERT_TRUE(script.WriteLine("move 1 2"));
//   EXPECT_EQ(script.WaitLine(), "OK");          // the next line it printed
//
// Start() waits for the ready line the peer prints on stdout once it listens:
//
//   READY port=43211 tls_port=43212
//
// ("READY", then space-separated key=value pairs; the fakes in
// zur/testing/peers print it through fakepeer.py). Its values are read with
// Value() and Port(). Everything the peer writes on stdout and stderr goes to
// a log file in a temporary directory; when the test has failed, the log is
// printed and kept (its path named) at the end, otherwise it is removed.
//
// A program that is not installed, or a peer that exits (or stays silent)
// before it is ready, fails the test with the reason and the peer's output;
// Start() then returns false. Waits are bounded in real time and block on the
// peer's pipe and its pid file descriptor, never on sleeps.
//
// The peer runs in a process group of its own and dies with the thread that
// started it (PR_SET_PDEATHSIG): start peers from the test's thread. Stop()
// (and the destructor) sends SIGTERM (and SIGCONT, for a stopped peer) to the
// group, waits a bounded time for the peer to exit, then sends SIGKILL to
// what is left of the group and reaps the peer.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "zurtest/temp_dir.h"

#ifndef ZURTEST_PEERS_DIR
#error "ZURTEST_PEERS_DIR (the folder of the fake peers) is defined by the zurtest target"
#endif

namespace zurtest {

// The interpreter of the Python fakes: Debian's, which has the python3-aiohttp
// and python3-websockets packages (tools/install-deps.sh), whatever python3
// comes first on PATH.
inline constexpr const char* kPeerPython = "/usr/bin/python3";

// The path of a fake peer in zur/testing/peers.
inline std::string PeerScript(const std::string& name) { return std::string(ZURTEST_PEERS_DIR) + "/" + name; }

// The command line of a Python fake in zur/testing/peers with its arguments.
inline std::vector<std::string> PythonPeer(const std::string& script, std::vector<std::string> args = {}) {
  std::vector<std::string> argv = {kPeerPython, PeerScript(script)};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// A free TCP port on 127.0.0.1 at the time of the call (bound, then released;
// 0 when no socket could be bound).
inline uint16_t PickFreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  ::close(fd);
  return port;
}

class PeerProcess {
 public:
  static constexpr std::chrono::milliseconds kReadyWithin{20000};
  static constexpr std::chrono::milliseconds kStopWithin{5000};
  // The argument StartWhenAccepting() replaces with the chosen port.
  static constexpr const char* kPortArg = "{port}";

  PeerProcess() = default;
  ~PeerProcess() { Finish(); }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // Starts argv (argv[0] is looked up on PATH unless it holds a '/') and
  // waits up to `within` for its ready line. False (and the test failed) when
  // it is not installed, exits or says nothing in time.
  bool Start(std::vector<std::string> argv, std::chrono::milliseconds within = kReadyWithin) {
    if (!Launch(argv)) return false;
    std::string why;
    if (WaitReadyLine(within, &why)) return true;
    FailStart(why);
    return false;
  }

  // For a program that prints no ready line: a free port is picked first and
  // put in place of every "{port}" argument, and the peer is ready when a
  // socket of its own process group listens on that port of 127.0.0.1.
  // Between the pick and the peer's bind another process may take the port:
  // the peer then cannot listen (some servers, prosody among them, log it and
  // run on), and the start is tried again on another port (up to `attempts`
  // times). Port() (key "port") is the chosen port.
  bool StartWhenAccepting(std::vector<std::string> argv, std::chrono::milliseconds within = kReadyWithin,
                          int attempts = 5) {
    std::string why;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
      const uint16_t port = port_picker_ ? port_picker_() : PickFreeLoopbackPort();
      if (port == 0) {
        why = "no free loopback port";
        continue;
      }
      std::vector<std::string> args = argv;
      for (std::string& a : args) {
        if (a == kPortArg) a = std::to_string(port);
      }
      if (!Launch(args)) return false;
      values_ = {{"port", std::to_string(port)}};
      bool exited = false;
      const std::string on = " on port " + std::to_string(port);
      const pid_t group = pid_;
      Listener who = Listener::kNone;
      const auto listens = [&] {
        who = ListenerOn(port, group);
        return who != Listener::kNone;
      };
      if (WaitUntil(listens, {"accept" + on, "accepted" + on}, within, &exited, &why)) {
        if (who == Listener::kPeer) return true;
        why = "found port " + std::to_string(port) + " taken by another process";
        if (attempt == attempts) break;
        Note("port " + std::to_string(port) + " is taken by another process; trying another port");
        StopProcess();
        continue;
      }
      if (!exited || attempt == attempts) break;
      Note("exited before it listened on port " + std::to_string(port) + "; trying another port");
      StopProcess();
    }
    FailStart(why);
    return false;
  }

  // For a program that is ready when `ready` (called between short waits on
  // the peer) says so, while the peer still runs.
  bool StartWhen(std::vector<std::string> argv, const std::function<bool()>& ready,
                 std::chrono::milliseconds within = kReadyWithin) {
    if (!Launch(argv)) return false;
    std::string why;
    bool exited = false;
    if (WaitUntil(ready, {"become ready", "was ready"}, within, &exited, &why)) return true;
    FailStart(why);
    return false;
  }

  // For a program whose ready line is not "READY ...": ready once a line
  // arrives that `is_ready` takes (its text is ready_line(); no values).
  bool StartWhenLine(std::vector<std::string> argv, const std::function<bool(const std::string&)>& is_ready,
                     std::chrono::milliseconds within = kReadyWithin) {
    if (!Launch(argv)) return false;
    std::string why;
    if (WaitReadyLine(within, &why, is_ready)) return true;
    FailStart(why);
    return false;
  }

  // Who listens for connections to 127.0.0.1 on a port: nobody, the peer
  // (its process group) alone, or (also) another process.
  enum class Listener { kNone, kPeer, kOther };

  // Once started: who listens on `port` (another port the peer serves),
  // waiting up to `within` while nobody does; kNone when nobody listened in
  // time or the peer has ended.
  Listener WaitListener(uint16_t port, std::chrono::milliseconds within = kReadyWithin) const {
    const auto deadline = Clock::now() + within;
    for (;;) {
      if (pid_ <= 0) return Listener::kNone;
      const Listener who = ListenerOn(port, pid_);
      if (who != Listener::kNone) return who;
      const int left = RemainingMs(deadline);
      if (left == 0) return Listener::kNone;
      pollfd p{pidfd_, POLLIN, 0};
      if (::poll(&p, pidfd_ >= 0 ? 1 : 0, std::min(left, 10)) > 0) return Listener::kNone;  // it ended
    }
  }

  // From the next start, the peer's stdin is a pipe for WriteLine(), and the
  // lines it prints once ready are kept (besides going to the log) for
  // WaitLine(). Without it stdin is /dev/null and nothing is kept.
  void set_stdin_pipe(bool on) { stdin_pipe_ = on; }

  // The ports StartWhenAccepting() tries, in place of PickFreeLoopbackPort()
  // (for tests of the retry).
  void set_port_picker(std::function<uint16_t()> pick) { port_picker_ = std::move(pick); }

  // Writes `line` and a line end to the peer's stdin; false without the pipe
  // or when the peer no longer reads it.
  bool WriteLine(const std::string& line) {
    if (in_ < 0) return false;
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // The next line the peer printed once ready (without its line end),
  // waiting up to `within`; nullopt when none came in time or the peer's
  // output ended.
  std::optional<std::string> WaitLine(std::chrono::milliseconds within = kReadyWithin) {
    std::unique_lock<std::mutex> lock(lines_mutex_);
    if (!lines_changed_.wait_for(lock, within, [this] { return !lines_.empty() || output_ended_; }) ||
        lines_.empty()) {
      return std::nullopt;
    }
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
  }

  // One command of a peer driven by line commands on its stdin (the fakes):
  // writes `line`, then reads the answer within `within`: lines "= <output>"
  // (kept in `lines` when given; other lines are the peer's log, which
  // shares the pipe), closed by "OK" or "ERR <why>".
  struct CommandAnswer {
    enum Kind { kOk, kErr, kNotSent, kNoAnswer } kind = kNoAnswer;
    std::string err;  // the "ERR ..." line
  };
  CommandAnswer Command(const std::string& line, std::vector<std::string>* lines, std::chrono::milliseconds within) {
    if (!WriteLine(line)) return {CommandAnswer::kNotSent, {}};
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      std::optional<std::string> answer = WaitLine(std::max(left, std::chrono::milliseconds(0)));
      if (!answer) return {CommandAnswer::kNoAnswer, {}};
      if (*answer == "OK") return {CommandAnswer::kOk, {}};
      if (answer->rfind("ERR", 0) == 0) return {CommandAnswer::kErr, std::move(*answer)};
      if (lines != nullptr && answer->rfind("= ", 0) == 0) lines->push_back(answer->substr(2));
    }
  }

  // Command, recording a test failure named after `who` ("fake NMS") unless
  // the peer answered "OK"; an "ERR" answer fails the test only with failOnErr.
  bool CommandChecked(const std::string& who, const std::string& line, std::vector<std::string>* lines,
                      std::chrono::milliseconds within, bool failOnErr = true) {
    const CommandAnswer answer = Command(line, lines, within);
    switch (answer.kind) {
      case CommandAnswer::kOk:
        return true;
      case CommandAnswer::kErr:
        if (failOnErr) ADD_FAILURE() << who << ": " << answer.err << " (command " << line.substr(0, 80) << ")";
        return false;
      case CommandAnswer::kNotSent:
        ADD_FAILURE() << who << ": cannot send the command " << line.substr(0, 80);
        return false;
      case CommandAnswer::kNoAnswer:
        ADD_FAILURE() << who << ": no answer to " << line.substr(0, 80);
        return false;
    }
    return false;
  }

  // Closes the peer's stdin (a peer that reads it to its end then exits).
  void CloseInput() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }

  // The environment of the next start, exactly ("NAME=value" each); without
  // it the peer inherits the test's.
  void set_environment(std::vector<std::string> env) { env_ = std::move(env); }

  // Sends a signal to the peer's process group (SIGSTOP: a peer that hangs;
  // SIGCONT: it goes on).
  void Signal(int signal_number) {
    if (pid_ > 0) ::kill(-pid_, signal_number);
  }

  // The peer's pid (-1 when not running).
  pid_t pid() const { return pid_; }
  // Its ready line as read, without the line end.
  const std::string& ready_line() const { return ready_line_; }
  // A value of the ready line ("" when absent).
  std::string Value(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
  }
  // A port of the ready line; 0 (and the test failed) when absent or invalid.
  uint16_t Port(const std::string& key = "port") const {
    const std::string text = Value(key);
    char* end = nullptr;
    const unsigned long port = text.empty() ? 0 : std::strtoul(text.c_str(), &end, 10);
    if (port == 0 || port > 65535 || *end != '\0') {
      ADD_FAILURE() << "peer " << name_ << ": no port \"" << key << "\" in its ready line \"" << ready_line_ << "\"";
      return 0;
    }
    return static_cast<uint16_t>(port);
  }
  // The log file of the peer's output.
  const std::string& log_path() const { return log_path_; }
  // Everything the peer wrote so far.
  std::string Log() const {
    std::ifstream in(log_path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // How long Stop() waits after SIGTERM before SIGKILL.
  void set_stop_within(std::chrono::milliseconds within) { stop_within_ = within; }

  // Stops the peer and every process of its group, and reaps it. Returns the
  // peer's wait status (-1 when it was not running).
  int Stop() { return StopProcess(); }

  // Waits (real time, at most `within`) for the peer to exit by itself and
  // reaps it: its wait status, or nullopt while it still runs.
  std::optional<int> WaitExit(std::chrono::milliseconds within) {
    if (pid_ <= 0 || pidfd_ < 0) return std::nullopt;
    pollfd p{pidfd_, POLLIN, 0};
    const auto deadline = Clock::now() + within;
    int rc;
    do {
      rc = ::poll(&p, 1, RemainingMs(deadline));
    } while (rc < 0 && errno == EINTR);
    if (rc <= 0) return std::nullopt;
    int status = 0;
    pid_t reaped;
    do {
      reaped = ::waitpid(pid_, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    if (reaped != pid_) return std::nullopt;
    pid_ = -1;
    return status;
  }

 private:
  using Clock = std::chrono::steady_clock;

  static int PidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

  // argv[0] as a path: itself when it holds a '/', else the first executable
  // of that name on PATH ("" when there is none).
  static std::string ResolveProgram(const std::string& program) {
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0 ? program : "";
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
      const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
  }

  // Runs argv with stdout and stderr on a pipe; false (test failed) when it
  // cannot be started.
  bool Launch(const std::vector<std::string>& argv) {
    if (pid_ > 0 || out_ >= 0) StopProcess();  // started again
    if (argv.empty()) {
      ADD_FAILURE() << "PeerProcess: no program to start";
      return false;
    }
    if (name_.empty()) {
      name_ = std::filesystem::path(argv.size() > 1 && argv[0] == kPeerPython ? argv[1] : argv[0]).stem().string();
      dir_ = MakeTempDir("peer_" + name_);
      if (dir_.empty()) {
        ADD_FAILURE() << "peer " << name_ << ": cannot make a temporary directory for its log";
        return false;
      }
      log_path_ = dir_ + "/" + name_ + ".log";
    }
    const std::string program = ResolveProgram(argv[0]);
    if (program.empty()) {
      ADD_FAILURE() << "peer program \"" << argv[0] << "\" is not installed (not found"
                    << (argv[0].find('/') == std::string::npos ? " on PATH" : "")
                    << "); tools/install-deps.sh installs the test peers";
      return false;
    }
    if (!log_.is_open()) log_.open(log_path_, std::ios::binary | std::ios::app);
    std::string line = "$";
    for (const std::string& a : argv) line += " " + a;
    Note(line);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env_) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "peer " << name_ << ": pipe: " << std::strerror(errno);
      return false;
    }
    int in[2] = {-1, -1};
    if (stdin_pipe_ && ::pipe2(in, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "peer " << name_ << ": pipe: " << std::strerror(errno);
      ::close(out[0]);
      ::close(out[1]);
      return false;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The child of a threaded process: async-signal-safe calls only.
      ::setpgid(0, 0);
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(126);  // the test is already gone
      if (in[0] >= 0) {
        ::dup2(in[0], 0);
      } else {
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) ::dup2(null, 0);
      }
      ::dup2(out[1], 1);
      ::dup2(out[1], 2);
      if (env_.empty()) {
        ::execv(program.c_str(), args.data());
      } else {
        ::execve(program.c_str(), args.data(), envp.data());
      }
      static constexpr char kExecFailed[] = "PeerProcess: exec failed\n";
      (void)!::write(2, kExecFailed, sizeof kExecFailed - 1);
      ::_exit(127);
    }
    ::close(out[1]);
    if (in[0] >= 0) ::close(in[0]);
    if (pid < 0) {
      ::close(out[0]);
      if (in[1] >= 0) ::close(in[1]);
      ADD_FAILURE() << "peer " << name_ << ": fork: " << std::strerror(errno);
      return false;
    }
    ::setpgid(pid, pid);  // also here, so that the group exists before any kill
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    pid_ = pid;
    out_ = out[0];
    in_ = in[1];
    pidfd_ = PidfdOpen(pid);
    ready_line_.clear();
    values_.clear();
    pending_.clear();
    keep_lines_ = stdin_pipe_;
    std::lock_guard<std::mutex> lock(lines_mutex_);
    lines_.clear();
    partial_.clear();
    output_ended_ = false;
    return true;
  }

  // Appends what the pipe holds now to the log (and to the line buffer while
  // waiting for the ready line, or to the kept lines after it). False at the
  // pipe's end.
  bool Drain(bool collectLines = false) {
    char buf[4096];
    ssize_t n;
    std::string kept;
    for (;;) {
      n = ::read(out_, buf, sizeof buf);
      if (n > 0) {
        {
          std::lock_guard<std::mutex> lock(log_mutex_);
          log_.write(buf, n);
        }
        if (collectLines) {
          pending_.append(buf, static_cast<size_t>(n));
        } else if (keep_lines_) {
          kept.append(buf, static_cast<size_t>(n));
        }
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    {
      std::lock_guard<std::mutex> lock(log_mutex_);
      log_.flush();
    }
    // A line handed to WaitLine() is in the log already.
    if (!kept.empty()) KeepLines(kept);
    if (n == 0) EndLines();
    return n != 0;
  }

  // Adds the complete lines of `text` to the kept lines.
  void KeepLines(std::string_view text) {
    std::lock_guard<std::mutex> lock(lines_mutex_);
    partial_.append(text);
    size_t end;
    while ((end = partial_.find('\n')) != std::string::npos) {
      std::string line = partial_.substr(0, end);
      partial_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines_.push_back(std::move(line));
    }
    lines_changed_.notify_all();
  }

  void EndLines() {
    std::lock_guard<std::mutex> lock(lines_mutex_);
    output_ended_ = true;
    lines_changed_.notify_all();
  }

  static bool IsReadyLine(const std::string& line) { return line == "READY" || line.rfind("READY ", 0) == 0; }

  // True when a complete ready line has arrived (the values of a "READY ..."
  // line parsed).
  bool TakeReadyLine(const std::function<bool(const std::string&)>& is_ready) {
    size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!is_ready(line)) continue;
      ready_line_ = line;
      if (!IsReadyLine(line)) return true;
      std::istringstream fields(line.substr(5));
      std::string field;
      while (fields >> field) {
        const size_t eq = field.find('=');
        if (eq != std::string::npos) values_[field.substr(0, eq)] = field.substr(eq + 1);
      }
      return true;
    }
    return false;
  }

  int RemainingMs(Clock::time_point deadline) const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
  }

  bool WaitReadyLine(std::chrono::milliseconds within, std::string* why,
                     const std::function<bool(const std::string&)>& is_ready = IsReadyLine) {
    const auto deadline = Clock::now() + within;
    for (;;) {
      pollfd p{out_, POLLIN, 0};
      const int rc = ::poll(&p, 1, RemainingMs(deadline));
      if (rc < 0 && errno == EINTR) continue;
      if (rc == 0) {
        *why = "printed no ready line within " + std::to_string(within.count()) + " ms";
        return false;
      }
      const bool open = Drain(true);
      if (TakeReadyLine(is_ready)) {
        // What came after the ready line is the first of the kept lines.
        if (keep_lines_) KeepLines(pending_);
        pending_.clear();
        StartDrainer();
        return true;
      }
      if (!open) {
        *why = "closed its output before its ready line (" + ExitText() + ")";
        return false;
      }
    }
  }

  // What a wait is for, in the failure texts: "did not <doing>", "exited
  // before it <done>".
  struct WaitText {
    std::string doing;
    std::string done;
  };

  // Waits until `ready` holds while the peer runs.
  bool WaitUntil(const std::function<bool()>& ready, const WaitText& what, std::chrono::milliseconds within,
                 bool* exited, std::string* why) {
    const auto deadline = Clock::now() + within;
    for (;;) {
      if (ready()) {
        // Still running: what answered is most likely the peer, not a
        // process that took its port while the peer failed to bind.
        pollfd p{pidfd_, POLLIN, 0};
        if (pidfd_ < 0 || ::poll(&p, 1, 0) == 0) {
          StartDrainer();
          return true;
        }
      }
      // Wait for output or the peer's end, at most a short retry step.
      pollfd p[2] = {{out_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
      const int left = RemainingMs(deadline);
      if (left == 0) {
        *why = "did not " + what.doing + " within " + std::to_string(within.count()) + " ms";
        return false;
      }
      if (::poll(p, pidfd_ >= 0 ? 2 : 1, std::min(left, 10)) < 0) continue;
      if (p[0].revents != 0) Drain();
      if (pidfd_ >= 0 && p[1].revents != 0) {
        Drain();
        *exited = true;
        *why = "exited before it " + what.done + " (" + ExitText() + ")";
        return false;
      }
    }
  }

  // Who listens for connections to 127.0.0.1:`port` (bound to it, or to a
  // wildcard address): nobody, only sockets of process group `group`, or
  // (also) another process. Read from the kernel's socket tables and the
  // group's open descriptors.
  static Listener ListenerOn(uint16_t port, pid_t group) {
    static const char* const kTakesLoopback[] = {
        "0100007F", "00000000",                                                 // 127.0.0.1, 0.0.0.0
        "00000000000000000000000000000000",                                     // ::
        "0000000000000000FFFF00000100007F", "0000000000000000FFFF000000000000"  // ::ffff:127.0.0.1, ::ffff:0.0.0.0
    };
    std::vector<std::string> listening;  // socket inodes
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
      std::ifstream in(table);
      std::string line;
      std::getline(in, line);  // the header
      while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
              inode)) {
          continue;
        }
        const size_t colon = local.find(':');
        if (state != "0A" || colon == std::string::npos) continue;  // 0A: LISTEN
        if (std::strtoul(local.c_str() + colon + 1, nullptr, 16) != port) continue;
        const std::string address = local.substr(0, colon);
        if (std::find(std::begin(kTakesLoopback), std::end(kTakesLoopback), address) != std::end(kTakesLoopback)) {
          listening.push_back("socket:[" + inode + "]");
        }
      }
    }
    if (listening.empty()) return Listener::kNone;
    std::vector<bool> own(listening.size(), false);
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
      const fs::directory_entry& entry = *it;
      const std::string pid = entry.path().filename().string();
      if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string text;
      std::getline(stat, text);
      const size_t close = text.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream after(text.substr(close + 1));
      std::string state;
      long ppid = 0;
      long pgrp = 0;
      if (!(after >> state >> ppid >> pgrp) || pgrp != group) continue;
      std::error_code fd_ec;
      for (fs::directory_iterator fd(entry.path() / "fd", fd_ec); !fd_ec && fd != end; fd.increment(fd_ec)) {
        std::error_code link_ec;
        const std::string target = fs::read_symlink(fd->path(), link_ec).string();
        if (link_ec) continue;
        for (size_t i = 0; i < listening.size(); ++i) own[i] = own[i] || listening[i] == target;
      }
    }
    return std::find(own.begin(), own.end(), false) == own.end() ? Listener::kPeer : Listener::kOther;
  }

  // How the peer ended, reaping it once it has exited (it has closed its
  // output or its pidfd is readable, so it is on its way).
  std::string ExitText() {
    if (pidfd_ >= 0) {
      pollfd p{pidfd_, POLLIN, 0};
      while (::poll(&p, 1, 2000) < 0 && errno == EINTR) {
      }
      if (p.revents == 0) return "still running";
    }
    int status = 0;
    pid_t rc;
    do {
      rc = ::waitpid(pid_, &status, 0);
    } while (rc < 0 && errno == EINTR);
    pid_ = -1;
    if (rc < 0) return "not reaped";
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by ") + ::strsignal(WTERMSIG(status));
    return "wait status " + std::to_string(status);
  }

  // After the ready line a thread keeps copying the peer's output to the
  // log, so that a talkative peer never blocks on a full pipe.
  void StartDrainer() {
    if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) return;
    drainer_ = std::thread([this] {
      for (;;) {
        pollfd p[2] = {{out_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
        if (p[0].revents != 0 && !Drain()) return;
        if (p[1].revents != 0) return;  // the peer is reaped
      }
    });
  }

  void StopDrainer() {
    if (drainer_.joinable()) {
      (void)!::write(stop_pipe_[1], "x", 1);
      drainer_.join();
    }
    for (int& fd : stop_pipe_) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }

  int StopProcess() {
    int status = -1;
    CloseInput();
    if (pid_ > 0) {
      ::kill(-pid_, SIGTERM);
      ::kill(-pid_, SIGCONT);  // a stopped peer takes the SIGTERM only once it runs
      if (pidfd_ >= 0) {
        pollfd p{pidfd_, POLLIN, 0};
        const auto deadline = Clock::now() + stop_within_;
        int rc;
        do {
          rc = ::poll(&p, 1, RemainingMs(deadline));
        } while (rc < 0 && errno == EINTR);
      }
      // The peer has exited (a zombie still holds its pid and so its group's
      // id) or it ignored SIGTERM: kill what is left of the group, then reap.
      ::kill(-pid_, SIGKILL);
      pid_t rc;
      do {
        rc = ::waitpid(pid_, &status, 0);
      } while (rc < 0 && errno == EINTR);
      pid_ = -1;
    }
    StopDrainer();
    if (out_ >= 0) {
      Drain();  // what the group left in the pipe
      ::close(out_);
    }
    out_ = -1;
    if (pidfd_ >= 0) ::close(pidfd_);
    pidfd_ = -1;
    return status;
  }

  // The drainer thread of a peer still running may write the log meanwhile.
  void Note(const std::string& text) {
    std::lock_guard<std::mutex> lock(log_mutex_);
    if (!log_.is_open()) return;
    log_ << "[PeerProcess] " << text << "\n";
    log_.flush();
  }

  // The end of the log, for failure messages.
  std::string LogTail(size_t limit = 16384) const {
    std::string text = Log();
    if (text.size() > limit) text = "...\n" + text.substr(text.size() - limit);
    return text;
  }

  void FailStart(const std::string& why) {
    if (pid_ > 0) {
      set_stop_within(std::chrono::milliseconds(500));
      StopProcess();
    } else {
      StopDrainer();
      if (out_ >= 0) ::close(out_);
      out_ = -1;
      if (pidfd_ >= 0) ::close(pidfd_);
      pidfd_ = -1;
    }
    start_failed_ = true;
    ADD_FAILURE() << "peer " << name_ << " " << why << "; its output (" << log_path_ << "):\n" << LogTail();
  }

  void Finish() {
    StopProcess();
    log_.close();
    if (dir_.empty()) return;
    if (::testing::Test::HasFailure()) {
      if (!start_failed_) {  // else the failure has shown the output already
        std::cerr << "---- output of peer " << name_ << " (kept in " << log_path_ << ") ----\n"
                  << LogTail() << "---- end of peer " << name_ << " ----\n";
      }
      return;  // the log stays for a look
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string name_;
  std::string dir_;
  std::string log_path_;
  std::ofstream log_;
  std::mutex log_mutex_;  // the drainer's writes and the notes
  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;  // the peer's stdin, with set_stdin_pipe()
  int pidfd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::thread drainer_;
  std::string pending_;
  std::string ready_line_;
  std::map<std::string, std::string> values_;
  std::vector<std::string> env_;
  std::chrono::milliseconds stop_within_ = kStopWithin;
  std::function<uint16_t()> port_picker_;  // PickFreeLoopbackPort unless set
  bool start_failed_ = false;
  bool stdin_pipe_ = false;
  bool keep_lines_ = false;  // for the peer now running
  // The lines printed once ready, kept by the drainer for WaitLine().
  std::mutex lines_mutex_;
  std::condition_variable lines_changed_;
  std::deque<std::string> lines_;
  std::string partial_;
  bool output_ended_ = false;
};

}  // namespace zurtest
