// Time from a program's start to the first map of its first window, for orb
// on the demo platform against a bare Qt Widgets window.
//
// - orb: `orb --demo PROFILE` with the profile of the demo platform
//   (tools/demo/orb_demo.py, as ./run.sh starts it; it runs once for the
//   whole benchmark), timed from just before the program is spawned to the
//   X server's MapNotify of the login window (the top-level window titled
//   "QuorvanOrb通用版"). With --launcher the program is orb-launch, as
//   ./run.sh runs it (it execs orb).
// - floor: orbui_start_bench_bare (bench/start_bare_window.cpp), one
//   QApplication and one plain QWidget shown, timed the same way to the map
//   of its window.
// Both run on one private Xvfb (no window manager), with a private session
// bus and the same environment, ten times each, alternating, after one
// run of each that is not counted (it lays the profile's folders down and
// warms the file cache). The watcher is this program's own X connection,
// selecting SubstructureNotify on the root window. Between runs the
// program's process group is stopped (SIGTERM, then SIGKILL after 20 s)
// and reaped.
// Target: orb's median at most twice the floor's median (the floor's median
// over orb's at least 0.5). Prints every run and the medians; exits 1 on a
// miss or a run that did not map its window.
//
// Not part of CI. Run pinned:
//   taskset -c 4-7 build/bin/orbui_start_bench [--runs N] [--launcher | --orb PATH] [--split]
// (--orb: that program in orb's place, given the same arguments; `--orb
// build/bin/orbui_start_bench_libs` times the bare window linked with orb's
// shared libraries, the part of orb's start its libraries' load takes).
// --split: both programs run with the stamp (bench/start_stamp.c,
// LD_PRELOAD), and the medians of each start's parts are printed as well:
// spawn to main (the shared libraries loaded and initialised, then the
// program's own static initialisers: "of which the program's initialisers"
// is the C library's start to main) and main to the map.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "zurtest/bench_aim.h"

extern char** environ;

namespace start_bench {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kLoginTitle = "QuorvanOrb通用版";
constexpr const char* kBareTitle = "start_bench bare window";
constexpr auto kMapWithin = 30s;
constexpr auto kStopWithin = 20s;

void Say(const std::string& text) { std::fprintf(stderr, "start_bench: %s\n", text.c_str()); }

// ---- processes

struct Child {
  pid_t pid = -1;
  int out = -1;  // its stdout (and stderr) when piped, else -1
};

// Spawns argv in a process group of its own; its output to `log` (a file)
// or, with pipe, to a pipe this program reads.
std::optional<Child> Spawn(const std::vector<std::string>& argv, const std::string& log, bool pipe) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  int fds[2] = {-1, -1};
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (pipe) {
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Child child;
  const int rc = posix_spawn(&child.pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (pipe) ::close(fds[1]);
  if (rc != 0) {
    if (pipe) ::close(fds[0]);
    Say("cannot start " + argv[0] + ": " + std::strerror(rc));
    return std::nullopt;
  }
  child.out = pipe ? fds[0] : -1;
  return child;
}

// One line of the child's output within `within` (without its newline).
std::optional<std::string> ReadLine(int fd, Clock::duration within) {
  const Clock::time_point deadline = Clock::now() + within;
  std::string line;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    const int n = ::poll(&p, 1, int(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    char c = 0;
    const ssize_t got = ::read(fd, &c, 1);
    if (got <= 0) return std::nullopt;
    if (c == '\n') return line;
    line.push_back(c);
  }
}

bool Reaped(pid_t pid, Clock::duration within) {
  const Clock::time_point deadline = Clock::now() + within;
  while (Clock::now() < deadline) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    // Nothing to wait on but the child: a short poll of nothing.
    ::poll(nullptr, 0, 5);
  }
  return false;
}

// Ends the child's whole process group and reaps the child; every member
// gone before it returns (or after SIGKILL).
void Stop(Child& child) {
  if (child.pid <= 0) return;
  ::kill(-child.pid, SIGTERM);
  if (!Reaped(child.pid, kStopWithin)) {
    Say("pid " + std::to_string(child.pid) + " did not end on SIGTERM: killed");
    ::kill(-child.pid, SIGKILL);
    (void)Reaped(child.pid, kStopWithin);
  }
  // What is left of the group (the media bridge) goes too.
  ::kill(-child.pid, SIGKILL);
  if (child.out >= 0) ::close(child.out);
  child = Child{};
}

// ---- the X server and its watcher

class MapWatcher {
 public:
  ~MapWatcher() {
    if (conn_ != nullptr) xcb_disconnect(conn_);
  }
  bool Connect(const std::string& display) {
    conn_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(conn_) != 0) return false;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t c = xcb_change_window_attributes_checked(conn_, root_, XCB_CW_EVENT_MASK, &mask);
    if (xcb_generic_error_t* e = xcb_request_check(conn_, c)) {
      std::free(e);
      return false;
    }
    netWmName_ = Atom("_NET_WM_NAME");
    utf8_ = Atom("UTF8_STRING");
    return true;
  }
  // Events of earlier runs dropped.
  void Flush() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) std::free(e);
  }
  // The time of the first map of a top-level window titled `title`, or
  // nothing within `within` or once `gone()` tells the program ended.
  template <class Gone>
  std::optional<Clock::time_point> WaitMap(const std::string& title, Clock::duration within, Gone gone) {
    const Clock::time_point deadline = Clock::now() + within;
    const int fd = xcb_get_file_descriptor(conn_);
    while (Clock::now() < deadline) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) {
        const Clock::time_point at = Clock::now();
        const bool map = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
        xcb_window_t window = 0;
        bool override = false;
        if (map) {
          auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
          window = m->window;
          override = m->override_redirect != 0;
        }
        std::free(e);
        if (map && !override && TitleOf(window) == title) return at;
      }
      if (xcb_connection_has_error(conn_) != 0) return std::nullopt;
      if (gone()) return std::nullopt;
      pollfd p{fd, POLLIN, 0};
      (void)::poll(&p, 1, 20);
    }
    return std::nullopt;
  }

 private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r != nullptr ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
  }
  std::string Property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, window, name, type, 0, 1024), nullptr);
    std::string text;
    if (r != nullptr) {
      text.assign(static_cast<const char*>(xcb_get_property_value(r)), size_t(xcb_get_property_value_length(r)));
      std::free(r);
    }
    return text;
  }
  std::string TitleOf(xcb_window_t window) {
    std::string title = Property(window, netWmName_, utf8_);
    if (title.empty()) title = Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    return title;
  }

  xcb_connection_t* conn_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_atom_t netWmName_ = XCB_ATOM_NONE;
  xcb_atom_t utf8_ = XCB_ATOM_NONE;
};

// ---- the run

using zurtest::bench::Median;

std::string Figures(const std::vector<double>& v) {
  std::string s;
  char buf[32];
  for (double x : v) {
    std::snprintf(buf, sizeof buf, "%s%.1f", s.empty() ? "" : " ", x);
    s += buf;
  }
  return s;
}

struct Program {
  std::string what;
  std::vector<std::string> argv;
  std::string title;
  std::vector<double> ms;
  // With --split: spawn to main, the C library's start to main, main to
  // the map.
  std::vector<double> toMain, initialisers, mainToMap;
};

// The stamp file of --split ("" without it).
std::string g_stampFile;

long long Ns(Clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

// One start: spawned, timed to its window's map, stopped.
bool TimeOne(MapWatcher& watcher, Program& program, const std::string& log, bool counted) {
  watcher.Flush();
  if (!g_stampFile.empty()) ::unlink(g_stampFile.c_str());
  const Clock::time_point start = Clock::now();
  std::optional<Child> child = Spawn(program.argv, log, false);
  if (!child) return false;
  bool exited = false;
  const std::optional<Clock::time_point> mapped = watcher.WaitMap(program.title, kMapWithin, [&] {
    int status = 0;
    if (::waitpid(child->pid, &status, WNOHANG) == child->pid) exited = true;
    return exited;
  });
  Stop(*child);
  if (!mapped) {
    Say(program.what + ": no window titled \"" + program.title + "\" was mapped" +
        (exited ? " (the program ended)" : " within the bound") + "; its output is in " + log);
    return false;
  }
  const double ms = std::chrono::duration<double, std::milli>(*mapped - start).count();
  if (counted) program.ms.push_back(ms);
  if (!g_stampFile.empty() && counted) {
    std::ifstream stamp(g_stampFile);
    long long pid = 0, libcStart = 0, atMain = 0;
    if (!(stamp >> pid >> libcStart >> atMain)) {
      Say(program.what + ": no stamp of its start (" + g_stampFile + ")");
      return false;
    }
    program.toMain.push_back(double(atMain - Ns(start)) / 1e6);
    program.initialisers.push_back(double(atMain - libcStart) / 1e6);
    program.mainToMap.push_back(double(Ns(*mapped) - atMain) / 1e6);
  }
  return true;
}

int Main(int argc, char** argv) {
  int runs = 10;
  bool split = false;
  std::string orbProgram = START_BENCH_BUILD_DIR "/bin/orb";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--orb" && i + 1 < argc) {
      orbProgram = std::filesystem::absolute(argv[++i]).string();
    } else if (a == "--launcher") {
      orbProgram = START_BENCH_BUILD_DIR "/bin/orb-launch";
    } else if (a == "--split") {
      split = true;
    } else {
      Say("usage: orbui_start_bench [--runs N] [--launcher | --orb PATH] [--split]");
      return 2;
    }
  }

  // The folder of the run: HOME, the runtime folder, the logs.
  std::string pattern = (std::filesystem::temp_directory_path() / "orb-start-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    Say("cannot make the run's folder");
    return 1;
  }
  const std::string root = pattern;
  const std::string home = root + "/home";
  const std::string runtime = root + "/run";
  for (const std::string& d : {home, home + "/.config", home + "/.local/share", home + "/.local/state",
                               home + "/.cache", runtime}) {
    std::filesystem::create_directories(d);
    ::chmod(d.c_str(), 0700);
  }
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("XDG_SESSION_TYPE");
  ::unsetenv("QT_QPA_PLATFORM");
  // No system bus of the machine's: its sleep notices are not ours.
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + runtime + "/no-system-bus").c_str(), 1);

  std::vector<Child> services;
  auto endAll = [&] {
    for (auto it = services.rbegin(); it != services.rend(); ++it) Stop(*it);
    services.clear();
  };

  // The X server: its number once it accepts connections.
  std::optional<Child> x = Spawn({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten",
                                  "tcp", "-noreset"},
                                 root + "/xvfb.log", true);
  if (!x) return 1;
  services.push_back(*x);
  const std::optional<std::string> number = ReadLine(x->out, 15s);
  if (!number || number->empty()) {
    Say("Xvfb did not start (see " + root + "/xvfb.log)");
    endAll();
    return 1;
  }
  const std::string display = ":" + *number;
  ::setenv("DISPLAY", display.c_str(), 1);

  // A session bus of its own.
  std::optional<Child> bus =
      Spawn({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}, root + "/dbus.log", true);
  if (!bus) {
    endAll();
    return 1;
  }
  services.push_back(*bus);
  const std::optional<std::string> address = ReadLine(bus->out, 15s);
  if (!address || address->empty()) {
    Say("dbus-daemon did not start");
    endAll();
    return 1;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);

  // The demo platform as run.sh starts it: READY and its profile.
  std::optional<Child> demo = Spawn({"/usr/bin/python3", std::string(START_BENCH_SOURCE_DIR) + "/tools/demo/orb_demo.py",
                                     "--build", START_BENCH_BUILD_DIR, "--dir", root, "--keep"},
                                    root + "/demo.log", true);
  if (!demo) {
    endAll();
    return 1;
  }
  services.push_back(*demo);
  std::optional<std::string> ready;
  while (true) {
    ready = ReadLine(demo->out, 120s);
    if (!ready || ready->rfind("READY ", 0) == 0) break;
  }
  if (!ready) {
    Say("the demo platform did not start (see " + root + "/demo.log)");
    endAll();
    return 1;
  }
  const std::string profile = ready->substr(6);

  MapWatcher watcher;
  if (!watcher.Connect(display)) {
    Say("cannot watch the X server " + display);
    endAll();
    return 1;
  }

  if (split) {
    // From here on every program spawned (the timed ones) carries the stamp.
    g_stampFile = root + "/stamp";
    ::setenv("START_BENCH_STAMP_FILE", g_stampFile.c_str(), 1);
    ::setenv("LD_PRELOAD", START_BENCH_STAMP, 1);
  }
  Program orb{"orb --demo", {orbProgram, "--demo", profile}, kLoginTitle, {}, {}, {}, {}};
  Program bare{"bare QWidget window", {START_BENCH_BARE}, kBareTitle, {}, {}, {}, {}};
  Say("orb: " + orbProgram + ", X server " + display + ", " + std::to_string(runs) + " runs each");
  bool ok = TimeOne(watcher, orb, root + "/orb.log", false) && TimeOne(watcher, bare, root + "/bare.log", false);
  for (int i = 0; ok && i < runs; ++i) {
    ok = TimeOne(watcher, orb, root + "/orb.log", true) && TimeOne(watcher, bare, root + "/bare.log", true);
  }
  endAll();

  if (!ok) {
    zurtest::bench::CaseFailed("a start that mapped no window (logs kept in " + root + ")");
    return zurtest::bench::ExitCode();
  }
  const double orbMedian = Median(orb.ms);
  const double bareMedian = Median(bare.ms);
  std::printf("start to the first map, ms (%d runs each; %s)\n", runs, orbProgram.c_str());
  std::printf("  orb --demo, login window : median %7.1f  [%s]\n", orbMedian, Figures(orb.ms).c_str());
  std::printf("  bare QWidget window      : median %7.1f  [%s]\n", bareMedian, Figures(bare.ms).c_str());
  std::printf("  orb / bare               : %.2fx (aim: at most 2x)\n", orbMedian / bareMedian);
  if (split) {
    for (const Program* p : {&orb, &bare}) {
      std::printf("  %-25s: spawn to main %6.1f (of which the program's initialisers %4.1f), main to map %6.1f\n",
                  p == &orb ? "orb, medians" : "bare window, medians", Median(p->toMain), Median(p->initialisers),
                  Median(p->mainToMap));
    }
  }
  std::fflush(stdout);
  (void)zurtest::bench::CheckRatio("start to the login window's map: the bare window's median over orb's",
                                   bareMedian / orbMedian, 0.5);
  std::filesystem::remove_all(root);
  return zurtest::bench::ExitCode();
}

}  // namespace start_bench

int main(int argc, char** argv) { return start_bench::Main(argc, argv); }
