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
// Nothing global is changed unless asked (UseAsDisplay). Both programs run as
// zurtest::PeerProcess peers: in a process group of their own, dying with the
// thread that started them (start them from the test's thread), ended with
// their group and reaped by Stop() (and the destructor), every wait bounded.
// A start that fails fails the test with the program's output.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "zurtest/peer_process.h"
#include "zurtest/scoped_env.h"

namespace xvfbtest {

inline constexpr const char* kXvfbProgram = "/usr/bin/Xvfb";

// The folder of xwindows.py.
inline std::string TestingDir() {
#ifdef MTRTCMP_TESTING_DIR
  return MTRTCMP_TESTING_DIR;
#else
  return std::filesystem::path(__FILE__).parent_path().string();
#endif
}

class XvfbDisplay {
 public:
  static constexpr std::chrono::milliseconds kReadyWithin = zurtest::PeerProcess::kReadyWithin;

  explicit XvfbDisplay(int width = 640, int height = 480) : width_(width), height_(height) {}
  // A server with these arguments added (e.g. {"-extension", "Composite"}:
  // one without Composite).
  XvfbDisplay(int width, int height, std::vector<std::string> extra_args)
      : width_(width), height_(height), extra_args_(std::move(extra_args)) {}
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
    // The server writes its number on its stdout once it accepts connections.
    const auto display_number = [](const std::string& line) {
      return !line.empty() && line.size() < 10 && line.find_first_not_of("0123456789") == std::string::npos;
    };
    std::vector<std::string> argv = {kXvfbProgram, "-displayfd", "1",   "-screen", "0",
                                     screen,       "-nolisten",  "tcp", "-br",     "-noreset"};
    argv.insert(argv.end(), extra_args_.begin(), extra_args_.end());
    if (!server_.StartWhenLine(argv, display_number, kReadyWithin)) {
      return false;
    }
    name_ = ":" + std::to_string(std::strtol(server_.ready_line().c_str(), nullptr, 10));
    return true;
  }

  // Ends the server (and puts DISPLAY back when UseAsDisplay() changed it).
  void Stop() {
    env_.reset();
    server_.Stop();
    name_.clear();
  }

  // Makes this server the session's display for this process until Stop():
  // DISPLAY=:N, and WAYLAND_DISPLAY and XDG_SESSION_TYPE removed.
  void UseAsDisplay() {
    if (!env_) env_.emplace();
    env_->Set("DISPLAY", name_);
    env_->Unset("WAYLAND_DISPLAY");
    env_->Unset("XDG_SESSION_TYPE");
  }

  // The screen of the next Start() (a running server keeps its own).
  void SetSize(int width, int height) {
    width_ = width;
    height_ = height;
  }

  const std::string& name() const { return name_; }  // ":N" ("" when not running)
  int width() const { return width_; }
  int height() const { return height_; }
  bool running() const { return server_.pid() > 0; }
  std::string Log() const { return server_.Log(); }

 private:
  int width_;
  int height_;
  std::vector<std::string> extra_args_;
  std::string name_;
  zurtest::PeerProcess server_;
  std::optional<zurtest::ScopedEnv> env_;  // while UseAsDisplay() holds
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
// Stop().
class XWindows {
 public:
  static constexpr std::chrono::milliseconds kReadyWithin = zurtest::PeerProcess::kReadyWithin;

  XWindows() { script_.set_stdin_pipe(true); }
  ~XWindows() { Stop(); }
  XWindows(const XWindows&) = delete;
  XWindows& operator=(const XWindows&) = delete;

  // Opens the windows on `display` (":N") and waits until they are mapped.
  bool Start(const std::string& display, const std::vector<XWindow>& windows) {
    Stop();
    std::vector<std::string> argv = {zurtest::kPeerPython, TestingDir() + "/xwindows.py", "--display", display};
    for (const XWindow& w : windows) {
      char window_arg[96];
      std::snprintf(window_arg, sizeof window_arg, "%d,%d,%d,%d,%06x", w.x, w.y, w.width, w.height, w.rgb & 0xffffffu);
      argv.push_back(window_arg);
    }
    // Ready once every window is mapped: "READY windows=0x200001,0x200003".
    if (!script_.Start(argv, kReadyWithin)) return false;
    ids_.clear();
    std::stringstream list(script_.Value("windows"));
    std::string id;
    while (std::getline(list, id, ',')) {
      if (!id.empty()) ids_.push_back(std::strtoull(id.c_str(), nullptr, 0));
    }
    if (ids_.size() != windows.size()) {
      ADD_FAILURE() << "xwindows.py named " << ids_.size() << " windows for " << windows.size() << ": "
                    << script_.ready_line();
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
    const auto line = script_.WaitLine(within);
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

  // Closes the windows: the script's stdin ends and it is ended.
  void Stop() { script_.Stop(); }

 private:
  zurtest::PeerProcess script_;
  std::vector<uint64_t> ids_;
};

}  // namespace xvfbtest
