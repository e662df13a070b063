// The join as a user sees it: the real orb (build/bin/orb --demo) on the
// demo platform (tools/demo/orb_demo.py, terminal 3 in the room, the call's
// set-up answered at once: --setup-delay-ms 0) on a private desktop session
// (Xvfb, the buses, the keyring, a sound server). Per round orb starts, logs
// in, opens "会议号入会" and types the meeting's number; then, timed, the
// join button is clicked through XTest and the root window is grabbed on
// every change of the screen (XDamage) until the big tile of terminal 3
// shows its quadrants pattern (red, green, blue and white quarters). orb
// leaves the meeting and quits at the end of the round. From the click to
// the paint the accessibility driver does not listen to orb's events, as
// with no screen reader attached.
//
// The floor: mtrtcmp_first_frames_bench's bare pair (two bare peer
// connections of the media library, offer to the first decoded frame of any
// simulcast layer: the tile paints one picture), run as a child before each
// round while orb is down (app/mtrtcmp/testing/bare_pair_floor.h). Each round has a session
// and a demo platform of its own: every join is a first start's first
// join.
//
// Aim: the median join, click to painted pattern, takes at most 1.2 times
// the median bare pair, over 9 rounds (on a loaded machine one join in
// five may stall, and a median of five moved with it); the program exits
// with 1 when a round failed or the aim is missed. The first round only
// finds the tile through the accessibility tree and is not counted.
//
// The join is clicked at least --click-after-ms (1200) after the number was
// typed: the calling window's close waits for the camera and the ringing
// that typing the number started when it comes sooner, a stall apart from
// the join road (--click-after-ms=0 measures it with the road). That close
// (the camera's and the ringing's stop) also holds the main thread when the
// meeting answers at once, the camera having started at the click: each
// round prints how long (from orb's log) and the end the median of the
// joins less it, apart from the aim.
//
//   taskset -c 0-3 build/bin/orbui_join_paint_bench [--rounds=9] [--click-after-ms=1200]
//
// ORB_JOIN_PERF=<folder>: each timed round's orb (and its bridge) runs
// under `perf record --call-graph dwarf`, its data in <folder>/round-N.data,
// and the round's click and paint times (CLOCK_MONOTONIC, seconds) are
// printed for `perf report --time`; the round's log files of orb's profile
// and of the demo platform are kept in <folder>/round-N-logs
// (ORB_JOIN_LOGS=<folder>: the logs alone, without perf). Not run by CI: it needs a quiet machine
// to mean anything.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bare_pair_floor.h"
#include "orb_meeting_road_fixture.h"
#include "screen_fixture.h"
#include "zurtest/bench_aim.h"

// X11's names (None, Bool, ...) are macros: after every other header.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace orbbb {
namespace join_paint_bench {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The median join over the median bare pair, at most.
constexpr double kJoinAim = 1.2;

int g_rounds = 9;
int g_clickAfterMs = 1200;

// What the rounds found: the big tile's extents (the first round's), the
// timed joins and their floors.
int g_round = 0;
std::vector<int> g_tile;
std::vector<double> g_joins;
std::vector<double> g_bares;
// The joins less the calling window's close (where orb's log shows it).
std::vector<double> g_joinsLessClose;

using zurtest::bench::Median;

double MonotonicSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// A left click at (x, y) of the screen through XTest, as a hand on the mouse
// gives it; the time the X server had taken the release, or nothing.
std::optional<Clock::time_point> ClickThroughXTest(const std::string& display, int x, int y) {
  Display* dpy = XOpenDisplay(display.c_str());
  if (dpy == nullptr) return std::nullopt;
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) {
    XCloseDisplay(dpy);
    return std::nullopt;
  }
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  XSync(dpy, False);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XSync(dpy, False);
  const Clock::time_point at = Clock::now();
  XCloseDisplay(dpy);
  return at;
}

bool Quartered(const Shot& shot) { return QuadrantsMismatch(Picture(shot)).empty(); }

class JoinPaintBench : public orbmeetingroad::OrbMeetingRoad {
 protected:
  JoinPaintBench() { demoArgs_ = {"--setup-delay-ms", "0", "--room", "terminal"}; }

  // orb started, under perf when asked.
  bool StartOrbOfRound(int round) {
    const char* perf = std::getenv("ORB_JOIN_PERF");
    if (perf == nullptr || *perf == '\0' || round == 0) return StartOrb();
    perfData_ = std::string(perf) + "/round-" + std::to_string(round) + ".data";
    return orb_.StartWhen({"perf", "record", "-q", "-k", "CLOCK_MONOTONIC", "--call-graph", "dwarf,16384", "-F",
                           "1999", "-o", perfData_, "--", ORBBB_ORB_BIN, "--demo", profilePath_},
                          [] { return true; });
  }

  // The login window with the demo account (its password filled in), the
  // login, up to the main window.
  bool LogIn() {
    if (driver_.Wait({{"name", "QuorvanOrb通用版"}, {"window", "true"}}, orbmeetingroad::kMeetingRoadStep).isNull()) {
      return false;
    }
    if (driver_.Wait({{"name", profile_["account"]["user"].asString()}, {"role", "text"}}).isNull()) return false;
    if (!driver_.Click({{"name", "登录"}, {"role", "push button"}})) return false;
    return !driver_.Wait({{"name", "加入会议"}, {"role", "push button"}}, orbmeetingroad::kMeetingRoadStep).isNull();
  }

  // One round: orb up and logged in, the number typed, the join clicked,
  // the pattern painted; the click-to-paint time, or nothing (with a failure).
  std::optional<double> Round(int round) {
    if (!StartOrbOfRound(round)) {
      ADD_FAILURE() << "orb did not start";
      return std::nullopt;
    }
    if (!LogIn()) return std::nullopt;
    if (!driver_.Click({{"name", "加入会议"}, {"role", "push button"}})) return std::nullopt;
    if (!driver_.Click({{"name", "会议号入会"}, {"role", "push button"}})) return std::nullopt;
    const std::string meeting = profile_["meeting"].asString();
    if (!driver_.Type({{"name", "会议号"}, {"role", "text"}}, meeting)) return std::nullopt;
    if (driver_.Wait({{"name", meeting}, {"role", "text"}}).isNull()) return std::nullopt;
    const Clock::time_point typed = Clock::now();
    const Json::Value button =
        driver_.Wait({{"name", "加入会议"}, {"role", "push button"}, {"near_name", "会议号"}, {"near_role", "text"}});
    const Json::Value& b = button["extents"];
    if (b.size() != 4) {
      ADD_FAILURE() << "the join button has no extents: " << button;
      return std::nullopt;
    }
    // The click comes as late as a user's who reads the number back (see the
    // head of the file); bounded, nothing is waited for but the time.
    std::this_thread::sleep_until(typed + std::chrono::milliseconds(g_clickAfterMs));
    // From the click to the paint nobody listens to orb's accessibility
    // events, as for a user without a screen reader: the driver's listening
    // made orb send, and the driver read, every change of the opening
    // meeting window on the pinned cores the join had.
    if (!driver_.Listen(false)) return std::nullopt;
    const std::optional<Clock::time_point> clicked =
        ClickThroughXTest(session_.DisplayName(), b[0].asInt() + b[2].asInt() / 2, b[1].asInt() + b[3].asInt() / 2);
    if (!clicked) {
      ADD_FAILURE() << "no XTest click";
      return std::nullopt;
    }
    const double clickedAt = MonotonicSeconds();
    if (g_tile.empty()) {
      // The first round: the big tile found through the accessibility tree.
      const Json::Value tile = driver_.Wait({{"name", "terminal 3"}, {"role", "image"}, {"largest", "true"}},
                                            orbmeetingroad::kMeetingRoadStep);
      const Json::Value& e = tile["extents"];
      if (e.size() != 4) {
        ADD_FAILURE() << "no big tile of terminal 3: " << tile << "\n" << Texts();
        return std::nullopt;
      }
      for (const Json::Value& v : e) g_tile.push_back(v.asInt());
    }
    Clock::time_point painted{};
    const Shot shot = GrabUntil(
        session_.DisplayName(), g_tile[0], g_tile[1], g_tile[2], g_tile[3],
        [&](const Shot& s) {
          painted = Clock::now();
          return Quartered(s);
        },
        60s);
    if (!Quartered(shot)) {
      ADD_FAILURE() << "terminal 3's tile shows no quarters: " << QuadrantsMismatch(Picture(shot));
      return std::nullopt;
    }
    if (!driver_.Listen(true)) return std::nullopt;
    const double ms = MsBetween(*clicked, painted);
    if (!perfData_.empty()) {
      std::printf("round %d: perf %s, clicked at %.6f, painted at %.6f (CLOCK_MONOTONIC)\n", round, perfData_.c_str(),
                  clickedAt, clickedAt + ms / 1000.0);
    }
    lastClose_ = CallingWindowCloseMs();
    if (!LeaveAndQuitQuietly()) return std::nullopt;
    for (const char* keep : {"ORB_JOIN_PERF", "ORB_JOIN_LOGS"}) {
      const char* folder = std::getenv(keep);
      if (folder != nullptr && *folder != '\0' && round > 0) {
        KeepTheLogs(std::string(folder) + "/round-" + std::to_string(round) + "-logs");
        break;
      }
    }
    return ms;
  }

  // How long the calling window's close held the main thread in this join:
  // from its "closeMeetingCallingView" line to the called window's close
  // that follows it on the same thread (orb's log, milliseconds); nothing
  // when the log does not show both.
  std::optional<double> CallingWindowCloseMs() const {
    std::istringstream lines(ReadFile(DemoHome() + "/data/orb/Config/log/mtlog.txt"));
    std::optional<double> closing;
    for (std::string line; std::getline(lines, line);) {
      // "2027/01/02 22:37:54,355 [...": the time of day in milliseconds.
      int h = 0, m = 0, sec = 0, ms = 0;
      if (line.size() < 23 || std::sscanf(line.c_str() + 11, "%d:%d:%d,%d", &h, &m, &sec, &ms) != 4) continue;
      const double at = ((h * 60.0 + m) * 60.0 + sec) * 1000.0 + ms;
      if (line.find("closeMeetingCallingView") != std::string::npos) {
        closing = at;
      } else if (closing && line.find("closeMeetingCalledView") != std::string::npos) {
        return at - *closing;
      }
    }
    return std::nullopt;
  }

  // The log files of orb's profile and of the demo platform (their time
  // stamps place the join's steps) copied into `folder`.
  void KeepTheLogs(const std::string& folder) {
    std::error_code error;
    const std::string platform = profile_["services"]["folder"].asString();
    for (const char* log : {"rtc.log", "web.log"}) {
      std::filesystem::create_directories(folder, error);
      std::filesystem::copy_file(platform + "/" + log, folder + "/" + log,
                                 std::filesystem::copy_options::overwrite_existing, error);
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(DemoHome(), error)) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_regular_file(error) || (name.find(".log") == std::string::npos && name.find(".txt") == std::string::npos)) {
        continue;
      }
      const std::filesystem::path to = folder / std::filesystem::relative(entry.path(), DemoHome(), error);
      std::filesystem::create_directories(to.parent_path(), error);
      std::filesystem::copy_file(entry.path(), to, std::filesystem::copy_options::overwrite_existing, error);
    }
  }

  // "离开会议", "确定", the room's bye, the main window, "退出" and orb's end.
  bool LeaveAndQuitQuietly() {
    if (!driver_.Click({{"name", "离开会议"},
                        {"role", "push button"},
                        {"near_contains", "与会方("},
                        {"near_role", "push button"}})) {
      return false;
    }
    if (driver_.Wait({{"name", "确定要离开会议吗？"}, {"role", "label"}}).isNull()) return false;
    if (!driver_.Click(
            {{"name", "确定"}, {"role", "push button"}, {"near_name", "确定要离开会议吗？"}, {"near_role", "label"}})) {
      return false;
    }
    Json::Value bye;
    bye["cmd"] = "wait";
    bye["msgid"] = "bye";
    bye["timeout"] = 30;
    if (!Rtc(bye, 40000)["ok"].asBool()) {
      ADD_FAILURE() << "the room saw no bye";
      return false;
    }
    if (driver_.Wait({{"name", "首页"}, {"role", "push button"}}, orbmeetingroad::kMeetingRoadStep).isNull()) {
      return false;
    }
    if (!driver_.Click({{"name", "退出"}, {"role", "menu item"}, {"showing", "false"}})) return false;
    const std::optional<int> status = orb_.WaitExit(30s);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
      ADD_FAILURE() << "orb did not end well after 退出";
      return false;
    }
    perfData_.clear();
    return true;
  }

  std::string perfData_;

 public:
  std::optional<double> lastClose_;
};

TEST_F(JoinPaintBench, ClickToThePaintedPatternAgainstTheBarePair) {
  const int round = g_round++;
  if (round > 0) {
    const std::optional<double> bare =
        mtrtcmp_testing::BarePairFirstFramesMs(mtrtcmp_testing::BarePairWait::kFirstFrame);
    ASSERT_TRUE(bare.has_value()) << "the bare pair's floor";
    g_bares.push_back(*bare);
  }
  const std::optional<double> join = Round(round);
  ASSERT_TRUE(join.has_value()) << "round " << round;
  const std::string close = lastClose_ ? std::to_string(static_cast<int>(*lastClose_)) + " ms" : "unknown";
  if (round == 0) {
    std::printf("round 0: join %.1f ms (finds the tile; not counted), the calling window's close %s\n", *join,
                close.c_str());
  } else {
    std::printf("round %d: join %.1f ms, bare pair %.1f ms; the calling window's close %s\n", round, *join,
                g_bares.back(), close.c_str());
    g_joins.push_back(*join);
    if (lastClose_) g_joinsLessClose.push_back(*join - *lastClose_);
  }
  std::fflush(stdout);
}

// The verdict over the rounds.
void CheckTheAim() {
  if (g_joins.size() != static_cast<size_t>(g_rounds) || g_bares.size() != g_joins.size()) {
    zurtest::bench::CaseFailed("the join rounds: " + std::to_string(g_joins.size()) + " of " +
                               std::to_string(g_rounds) + " timed");
    return;
  }
  const double join = Median(g_joins);
  const double bare = Median(g_bares);
  std::printf("join, click to the painted pattern: median %.1f ms of %zu; bare pair median %.1f ms: %.2fx (at most "
              "%.2fx)\n",
              join, g_joins.size(), bare, join / bare, kJoinAim);
  if (!g_joinsLessClose.empty()) {
    // Apart, not the aim's figure: what the road takes beside the stall.
    std::printf("join less the calling window's close: median %.1f ms of %zu: %.2fx the bare pair\n",
                Median(g_joinsLessClose), g_joinsLessClose.size(), Median(g_joinsLessClose) / bare);
  }
  (void)zurtest::bench::CheckRatio("join to the painted pattern, bare pair / join", bare / join, 1.0 / kJoinAim);
}

}  // namespace join_paint_bench
}  // namespace orbbb

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
      orbbb::join_paint_bench::g_rounds = std::max(1, std::atoi(argv[i] + 9));
    } else if (std::strncmp(argv[i], "--click-after-ms=", 17) == 0) {
      orbbb::join_paint_bench::g_clickAfterMs = std::clamp(std::atoi(argv[i] + 17), 0, 10000);
    } else {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return 1;
    }
  }
  // One run of the test per round (a fresh fixture each), the first one untimed.
  GTEST_FLAG_SET(repeat, orbbb::join_paint_bench::g_rounds + 1);
  GTEST_FLAG_SET(break_on_failure, false);
  const int tests = RUN_ALL_TESTS();
  if (tests != 0) zurtest::bench::CaseFailed("a round of the join");
  orbbb::join_paint_bench::CheckTheAim();
  return zurtest::bench::ExitCode();
}
