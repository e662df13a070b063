#pragma once
// The black box's desktop session: everything a user's session gives a
// program, private to one test, so that the real orb runs as on a desktop
// and nothing of the machine's own session is reached.
//
//   orbbb::Session session;                 // a temporary HOME and runtime folder
//   ASSERT_TRUE(session.Start());           // X, buses, accessibility, keyring, sound
//   orbbb::Driver driver;                   // atspi_driver.py on the session's buses
//   ASSERT_TRUE(driver.Start());
//   driver.Wait({{"name", "登录"}, {"role", "push button"}});
//
// Session::Start brings up, in this order and each within a bound:
//   - an X server of its own (xvfbtest::XvfbDisplay, 1280x1024) as DISPLAY;
//   - a private system bus (dbus-daemon, DBUS_SYSTEM_BUS_ADDRESS): the
//     machine's is never reached (logind's sleep signal among it);
//   - a private session bus (DBUS_SESSION_BUS_ADDRESS) and on it the
//     accessibility bus (at-spi-bus-launcher, which starts the registry) and
//     the Secret Service (gnome-keyring-daemon --unlock, with a password of
//     the run on its stdin), each waited for by its bus name;
//   - a PulseAudio server with one null sink (pulsetest::PulseServer).
// The environment of this process is set for the session's children (HOME,
// XDG_*, the buses, QT_QPA_PLATFORM=xcb and Qt's accessibility switches)
// and put back at the end; every process ends with its process group and
// is reaped (zurtest::PeerProcess), then the folder goes.

#include <json/json.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pulse_server_fixture.h"
#include "xvfb_display.h"
#include "zurtest/peer_process.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace orbbb {

using namespace std::chrono_literals;

// The source tree and the build (the programs under test).
std::string SourceDir();
std::string BuildDir();

// Reads a whole file ("" when it cannot be read).
std::string ReadFile(const std::string& path);

// One process as its /proc/<pid>/stat shows it.
struct ProcStat {
  int pid = 0;
  std::string state;  // "R", "S", "Z", ...
  int ppid = 0;
  int pgrp = 0;
};
// Every process of the machine, zombies (state "Z") too; one that ends while
// the table is read is left out.
std::vector<ProcStat> ProcessTable();

// The processes of a process group (state Z excluded).
std::vector<int> GroupMembers(int pgid);
// The children of a process whose program is `program` (a base name).
std::vector<int> ChildrenRunning(int parent, const std::string& program);
// The process runs (it exists and is no zombie).
bool ProcessAlive(int pid);
// Regular files under root whose bytes hold `secret`.
std::vector<std::string> FilesHolding(const std::string& root, const std::string& secret);
// The lines of the log files under root (names holding ".log" or ".txt")
// that hold one of the words, the last `most` of them, each after its file's
// name: what a program under test wrote about a step that failed.
std::string LogLinesHolding(const std::string& root, const std::vector<std::string>& words, size_t most = 200);

// Runs a program to its end (stdout and stderr into *output when given);
// its exit code, -1 when it did not run or died of a signal. The program
// bounds its own time (gdbus wait --timeout, timeout(1)).
int RunToEnd(const std::vector<std::string>& argv, std::string* output = nullptr);

class Session {
 public:
  static constexpr int kScreenWidth = 1280;
  static constexpr int kScreenHeight = 1024;

  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Everything up; false (with the test failed, naming the part) otherwise.
  bool Start();
  // The X server's screen, kScreenWidth x kScreenHeight unless set before Start().
  void SetScreenSize(int width, int height) { display_.SetSize(width, height); }
  int ScreenWidth() const { return display_.width(); }
  int ScreenHeight() const { return display_.height(); }

  const std::string& Home() const { return home_; }
  const std::string& RuntimeDir() const { return runtime_; }
  const std::string& Root() const { return root_.path(); }
  const std::string& DisplayName() const { return display_.name(); }
  // The keyring's bus name is owned (the Secret Service answers).
  bool KeyringUp() const;
  // A window manager on the session's X server, as a desktop has one:
  // openbox with its packaged configuration (click to focus, new windows
  // focused), up once it runs its start-up command. For the roads where
  // focus, stacking or the frames matter; false (with a failure) otherwise.
  bool StartWindowManager();

 private:
  bool StartBus(zurtest::PeerProcess& bus, const std::string& type, const std::string& socket, std::string* address);
  bool WaitName(const std::string& name);

  zurtest::TempDir root_{"orbbb"};
  std::string home_;
  std::string runtime_;
  zurtest::ScopedEnv env_;
  xvfbtest::XvfbDisplay display_{kScreenWidth, kScreenHeight};
  zurtest::PeerProcess systemBus_;
  zurtest::PeerProcess sessionBus_;
  zurtest::PeerProcess a11y_;
  zurtest::PeerProcess keyring_;
  zurtest::PeerProcess windowManager_;
  std::unique_ptr<pulsetest::PulseTestEnv> pulseEnv_;
  std::unique_ptr<pulsetest::PulseServer> pulse_;
};

// The AT-SPI and XTest driver (app/ui/testing/atspi_driver.py): one JSON
// command, one JSON answer.
class Driver {
 public:
  explicit Driver(std::string app = "orb") : app_(std::move(app)) { peer_.set_stdin_pipe(true); }
  bool Start();
  // The answer ("ok" false with "error" when the driver could not do it, or
  // did not answer within `within`: the command's own timeout and a margin).
  Json::Value Call(const Json::Value& command, std::chrono::milliseconds within = 40s);

  // Shorthands; each records a test failure naming the match when it fails.
  // A match is the driver's ("name", "contains", "role", "showing",
  // "window", "largest", "index"), with "in_window_of_name" / "in_window_of_role" for
  // its "in_window_of" and "near_name" / "near_role" for its "near".
  using Match = std::vector<std::pair<std::string, std::string>>;
  Json::Value Wait(const Match& match, double timeoutSeconds = 20);
  bool Gone(const Match& match, double timeoutSeconds = 20);
  bool Click(const Match& match, const std::string& via = "action");
  bool Type(const Match& match, const std::string& text);
  bool Key(const std::string& keys);
  // From now on the driver notes the first showing object of `match`
  // (checked on every accessibility event: for what shows only briefly);
  // Seen waits until it has, and answers it (null, with a failure, if not).
  bool Watch(const std::string& id, const Match& match);
  Json::Value Seen(const std::string& id, double timeoutSeconds = 20);
  // The driver off the application's accessibility events (false: nobody
  // asks the application for them, as with no screen reader; waits poll,
  // watches see nothing) or on them again (true).
  bool Listen(bool on);
  // The application's top-level windows ({"role", "name", "showing", "extents"}).
  Json::Value Frames();
  // Every showing object's texts, one per line (for failure messages).
  std::string Texts();

 private:
  static Json::Value MatchObject(const Match& match);
  std::string app_;
  zurtest::PeerProcess peer_;
};

// A JSON text parsed (null when it is not JSON).
Json::Value ParseJson(const std::string& text);
// A value as one line of JSON (UTF-8 kept as it is): a command line of the drivers and peers.
std::string CompactJson(const Json::Value& value);

// The demo platform as run.sh starts it, its folder (and logs) kept under the
// session's, with the extra arguments; once it is READY, the profile it names
// (its path, and the parsed object). False when it did not start or its
// profile is no JSON object (a gtest failure says which).
bool StartDemoPlatform(zurtest::PeerProcess& demo, const Session& session, const std::vector<std::string>& extra,
                       std::string* profilePath, Json::Value* profile);

}  // namespace orbbb
