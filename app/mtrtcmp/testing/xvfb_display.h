#pragma once
// Test support for screen capture: a private X server (Xvfb) per test and
// windows of known colours on it (xwindows.py, python3-xlib).
//
//   xvfbtest::XvfbDisplay display(640, 480);     // black root window, the X cursor
//   ASSERT_TRUE(display.Start());                // a free display (-displayfd), ready
//   display.UseAsDisplay();                      // DISPLAY=:N until Stop() (optional)
//   xvfbtest::XWindows windows;
//   ASSERT_TRUE(windows.Start(display.name(), {{100, 50, 200, 120, 0xff0000}}));
//   uint64_t id = windows.ids()[0];
//   ASSERT_TRUE(windows.Command("warp 10 10"));  // answered once the server has done it
//
// Nothing global is changed unless asked (UseAsDisplay). Both programs run in
// a process group of their own and die with the thread that started them
// (PR_SET_PDEATHSIG): start them from the test's thread. Stop() (and the
// destructor) ends the group and reaps it. Every wait is bounded and blocks
// on a pipe or the child's pid file descriptor, never on a sleep. A start
// that fails fails the test with the program's output.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace xvfbtest {

inline constexpr const char* kXvfbProgram = "/usr/bin/Xvfb";
// Debian's interpreter, which has python3-xlib, whatever python3 comes first
// on PATH.
inline constexpr const char* kPython = "/usr/bin/python3";

// The folder of xwindows.py.
inline std::string TestingDir() {
#ifdef MTRTCMP_TESTING_DIR
  return MTRTCMP_TESTING_DIR;
#else
  return std::filesystem::path(__FILE__).parent_path().string();
#endif
}

namespace detail {

using Clock = std::chrono::steady_clock;

inline int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// A child program with a pipe on its stdin (optional), one from a descriptor
// of its own (its stdout, or a further descriptor such as Xvfb's -displayfd),
// and stderr (and stdout when it is not the pipe) in a log file.
class Child {
 public:
  static constexpr std::chrono::milliseconds kStopWithin{5000};

  Child() = default;
  ~Child() {
    Stop();
    if (!log_path_.empty()) std::remove(log_path_.c_str());
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // `out_fd` is the child's descriptor the pipe is put on (1: stdout).
  bool Launch(const std::vector<std::string>& argv, int out_fd, bool with_stdin) {
    Stop();
    if (log_path_.empty()) {
      std::string pattern = "/tmp/xvfbtest_XXXXXX";
      const int fd = ::mkstemp(pattern.data());
      if (fd < 0) {
        ADD_FAILURE() << "cannot make a log file for " << argv[0] << ": " << std::strerror(errno);
        return false;
      }
      ::close(fd);
      log_path_ = pattern;
    }
    if (::access(argv[0].c_str(), X_OK) != 0) {
      ADD_FAILURE() << argv[0] << " is not installed; tools/install-deps.sh installs it";
      return false;
    }
    int out[2] = {-1, -1};
    int in[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0 || (with_stdin && ::pipe2(in, O_CLOEXEC) != 0)) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      for (int fd : {out[0], out[1], in[0], in[1]}) {
        if (fd >= 0) ::close(fd);
      }
      return false;
    }
    const int log = ::open(log_path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The child of a threaded process: async-signal-safe calls only.
      ::setpgid(0, 0);
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(126);
      if (with_stdin) {
        ::dup2(in[0], 0);
      } else {
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) ::dup2(null, 0);
      }
      if (log >= 0) {
        ::dup2(log, 1);
        ::dup2(log, 2);
      }
      if (out[1] == out_fd) {
        ::fcntl(out_fd, F_SETFD, 0);  // already in place: keep it across exec
      } else {
        ::dup2(out[1], out_fd);  // the copy does not close on exec
      }
      ::execv(args[0], args.data());
      static constexpr char kExecFailed[] = "exec failed\n";
      (void)!::write(2, kExecFailed, sizeof kExecFailed - 1);
      ::_exit(127);
    }
    if (log >= 0) ::close(log);
    ::close(out[1]);
    if (with_stdin) ::close(in[0]);
    if (pid < 0) {
      ::close(out[0]);
      if (with_stdin) ::close(in[1]);
      ADD_FAILURE() << "fork: " << std::strerror(errno);
      return false;
    }
    ::setpgid(pid, pid);
    pid_ = pid;
    out_ = out[0];
    in_ = with_stdin ? in[1] : -1;
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    pending_.clear();
    return true;
  }

  // The next line from the pipe, waiting at most until `deadline`; nullopt
  // at the pipe's end or the deadline (`*timed_out` tells which).
  std::optional<std::string> ReadLine(Clock::time_point deadline, bool* timed_out = nullptr) {
    if (timed_out != nullptr) *timed_out = false;
    for (;;) {
      const size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      if (out_ < 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      const int left = RemainingMs(deadline);
      const int rc = left == 0 ? 0 : ::poll(&p, 1, left);
      if (rc < 0 && errno == EINTR) continue;
      if (rc <= 0) {
        if (timed_out != nullptr) *timed_out = true;
        return std::nullopt;
      }
      char buf[1024];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      pending_.append(buf, static_cast<size_t>(n));
    }
  }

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

  // Closes the child's stdin (a child that runs until it ends then exits)
  // and waits a bounded time for it to go by itself before Stop().
  void CloseInput(std::chrono::milliseconds within) {
    if (in_ < 0) return;
    ::close(in_);
    in_ = -1;
    if (pidfd_ >= 0) {
      pollfd p{pidfd_, POLLIN, 0};
      const auto deadline = Clock::now() + within;
      while (::poll(&p, 1, RemainingMs(deadline)) < 0 && errno == EINTR) {
      }
    }
  }

  // Ends the child's process group and reaps the child.
  void Stop() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
    if (pid_ > 0) {
      ::kill(-pid_, SIGTERM);
      ::kill(-pid_, SIGCONT);
      if (pidfd_ >= 0) {
        pollfd p{pidfd_, POLLIN, 0};
        const auto deadline = Clock::now() + kStopWithin;
        while (::poll(&p, 1, RemainingMs(deadline)) < 0 && errno == EINTR) {
        }
      }
      ::kill(-pid_, SIGKILL);
      while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
    }
    if (out_ >= 0) ::close(out_);
    out_ = -1;
    if (pidfd_ >= 0) ::close(pidfd_);
    pidfd_ = -1;
  }

  bool running() const { return pid_ > 0; }
  std::string Log() const {
    std::ifstream in(log_path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
  int pidfd_ = -1;
  std::string pending_;
  std::string log_path_;
};

}  // namespace detail

class XvfbDisplay {
 public:
  static constexpr std::chrono::milliseconds kReadyWithin{20000};
  // The descriptor the server writes its display number to.
  static constexpr int kDisplayFd = 3;

  explicit XvfbDisplay(int width = 640, int height = 480) : width_(width), height_(height) {}
  ~XvfbDisplay() { Stop(); }
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  // Starts a server of one screen width x height x 24 with a black root
  // window on the first free display (-displayfd) and waits until it is
  // ready. False, with the test failed and the server's output shown, when it
  // is not within kReadyWithin.
  bool Start() {
    Stop();
    const std::string screen = std::to_string(width_) + "x" + std::to_string(height_) + "x24";
    if (!server_.Launch({kXvfbProgram, "-displayfd", std::to_string(kDisplayFd), "-screen", "0", screen, "-nolisten",
                         "tcp", "-br", "-noreset"},
                        kDisplayFd, false)) {
      return false;
    }
    // The server writes its number once it accepts connections.
    bool timed_out = false;
    const auto line = server_.ReadLine(detail::Clock::now() + kReadyWithin, &timed_out);
    char* end = nullptr;
    const long number = line ? std::strtol(line->c_str(), &end, 10) : -1;
    if (!line || line->empty() || *end != '\0' || number < 0) {
      ADD_FAILURE() << "Xvfb " << (timed_out ? "named no display within 20 s" : "ended before it named its display")
                    << "; its output:\n"
                    << server_.Log();
      server_.Stop();
      return false;
    }
    name_ = ":" + std::to_string(number);
    return true;
  }

  // Ends the server (and puts DISPLAY back when UseAsDisplay() changed it).
  void Stop() {
    env_.clear();
    server_.Stop();
    name_.clear();
  }

  // Makes this server the session's display for this process until Stop():
  // DISPLAY=:N, and WAYLAND_DISPLAY and XDG_SESSION_TYPE removed.
  void UseAsDisplay() {
    Save("DISPLAY");
    Save("WAYLAND_DISPLAY");
    Save("XDG_SESSION_TYPE");
    ::setenv("DISPLAY", name_.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("XDG_SESSION_TYPE");
  }

  const std::string& name() const { return name_; }  // ":N" ("" when not running)
  int width() const { return width_; }
  int height() const { return height_; }
  bool running() const { return server_.running(); }
  std::string Log() const { return server_.Log(); }

 private:
  // An environment variable as it was, put back when dropped.
  struct SavedEnv {
    std::string name;
    std::optional<std::string> value;
    SavedEnv(std::string n, std::optional<std::string> v) : name(std::move(n)), value(std::move(v)) {}
    SavedEnv(SavedEnv&& other) noexcept : name(std::move(other.name)), value(std::move(other.value)) {
      other.name.clear();
    }
    SavedEnv& operator=(SavedEnv&&) = delete;
    ~SavedEnv() {
      if (name.empty()) return;
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  };

  void Save(const std::string& name) {
    for (const SavedEnv& saved : env_) {
      if (saved.name == name) return;
    }
    const char* old = ::getenv(name.c_str());
    env_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
  }

  int width_;
  int height_;
  std::string name_;
  detail::Child server_;
  std::vector<SavedEnv> env_;
};

// One window: its place on the screen and its colour (0xRRGGBB).
struct XWindow {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  uint32_t rgb = 0;
};

// Windows of known colours, drawn by xwindows.py (override-redirect, so
// they stand exactly where asked with no window manager). They stay until
// Stop() closes the script's stdin.
class XWindows {
 public:
  static constexpr std::chrono::milliseconds kReadyWithin{20000};

  XWindows() = default;
  ~XWindows() { Stop(); }
  XWindows(const XWindows&) = delete;
  XWindows& operator=(const XWindows&) = delete;

  // Opens the windows on `display` (":N") and waits until they are mapped.
  bool Start(const std::string& display, const std::vector<XWindow>& windows) {
    Stop();
    std::vector<std::string> argv = {kPython, TestingDir() + "/xwindows.py", "--display", display};
    for (const XWindow& w : windows) {
      char window_arg[96];
      std::snprintf(window_arg, sizeof window_arg, "%d,%d,%d,%d,%06x", w.x, w.y, w.width, w.height, w.rgb & 0xffffffu);
      argv.push_back(window_arg);
    }
    if (!script_.Launch(argv, 1, true)) return false;
    bool timed_out = false;
    const auto line = script_.ReadLine(detail::Clock::now() + kReadyWithin, &timed_out);
    if (!line || line->rfind("READY", 0) != 0) {
      ADD_FAILURE() << "xwindows.py " << (timed_out ? "was not ready within 20 s" : "ended before it was ready")
                    << "; its output:\n"
                    << script_.Log();
      script_.Stop();
      return false;
    }
    ids_.clear();
    const size_t eq = line->find("windows=");
    if (eq != std::string::npos) {
      std::stringstream list(line->substr(eq + 8));
      std::string id;
      while (std::getline(list, id, ',')) {
        if (!id.empty()) ids_.push_back(std::strtoull(id.c_str(), nullptr, 0));
      }
    }
    if (ids_.size() != windows.size()) {
      ADD_FAILURE() << "xwindows.py named " << ids_.size() << " windows for " << windows.size() << ": " << *line;
      return false;
    }
    return true;
  }

  // Sends one command and waits for its "OK" (the X server has done it):
  //   warp X Y          the pointer to X, Y on the screen
  //   move ID X Y       a window to X, Y
  //   raise ID          a window above the others
  //   hide ID / show ID unmaps / maps a window
  bool Command(const std::string& command, std::chrono::milliseconds within = kReadyWithin) {
    if (!script_.WriteLine(command)) {
      ADD_FAILURE() << "xwindows.py takes no command (\"" << command << "\")";
      return false;
    }
    const auto line = script_.ReadLine(detail::Clock::now() + within);
    if (!line || *line != "OK") {
      ADD_FAILURE() << "xwindows.py: \"" << command << "\" answered \"" << line.value_or("(nothing)")
                    << "\"; its output:\n"
                    << script_.Log();
      return false;
    }
    return true;
  }

  // The windows' ids, in the order given.
  const std::vector<uint64_t>& ids() const { return ids_; }

  // Closes the windows: the script's stdin ends, it exits (or is ended).
  void Stop() {
    script_.CloseInput(std::chrono::milliseconds(5000));
    script_.Stop();
  }

 private:
  detail::Child script_;
  std::vector<uint64_t> ids_;
};

}  // namespace xvfbtest
