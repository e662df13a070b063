// The roads of a newcomer's first runs on the platform ./run.sh starts (the
// demo's plain room), driven from outside only:
//   - a fresh profile's first login is as quick as the next one (no
//     registration left to a retry), and a clean quit leaves no file of the
//     data store behind (its token and port);
//   - a crash of the last run is told in the window at the next start when
//     no mail program takes the report, and the report never reaches the
//     terminal;
//   - a meeting leaves a bridge log with one line per event and a quiet
//     terminal at the quit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "orb_meeting_road_fixture.h"

namespace orbbb {
namespace orbmeetingroad {
namespace orbfreshprofileroad {

constexpr char kLoginTitle[] = "QuorvanOrb通用版";
// A login on the demo takes well under a second; the registration's retry
// that the first login of a fresh profile waited for came after 6 s.
constexpr auto kQuickLogin = std::chrono::milliseconds(4000);

class OrbFreshProfileRoad : public OrbMeetingRoad {
 protected:
  OrbFreshProfileRoad() { demoArgs_.clear(); }

  // The login window with the demo account and its button enabled (the
  // stack runs); then the login, timed from the click to the main window.
  std::chrono::milliseconds TimedLogIn() {
    EXPECT_FALSE(driver_.Wait({{"name", kLoginTitle}, {"window", "true"}}, kMeetingRoadStep).isNull());
    EXPECT_FALSE(driver_.Wait({{"name", "登录"}, {"role", "push button"}, {"state", "enabled"}}, kMeetingRoadStep)
                     .isNull())
        << "the login button stays disabled";
    const auto clicked = std::chrono::steady_clock::now();
    EXPECT_TRUE(driver_.Click({{"name", "登录"}, {"role", "push button"}}));
    EXPECT_FALSE(driver_.Wait({{"name", "加入会议"}, {"role", "push button"}}, kMeetingRoadStep).isNull())
        << "the main window after the login";
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - clicked);
  }

  // "退出" from the application menu: orb ends with 0 within 10 s.
  void Quit() {
    ASSERT_TRUE(driver_.Click({{"name", "退出"}, {"role", "menu item"}, {"showing", "false"}}));
    const std::optional<int> status = orb_.WaitExit(10s);
    ASSERT_TRUE(status.has_value()) << "orb still runs 10 s after 退出";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
  }

  std::string StoreFile(const char* name) const { return DemoHome() + "/data/orb/Config/conf/" + name; }
};

TEST_F(OrbFreshProfileRoad, TheFirstLoginIsAsQuickAsTheNextAndACleanQuitLeavesNoDataStoreFiles) {
  ASSERT_TRUE(StartOrb());
  const std::chrono::milliseconds first = TimedLogIn();
  ASSERT_FALSE(HasFailure());
  EXPECT_LT(first, kQuickLogin) << "the first login of a fresh profile took " << first.count() << " ms";
  // The data store's token and port, for the owner's tools, while it runs.
  EXPECT_TRUE(std::filesystem::exists(StoreFile("mtdss.token")));
  EXPECT_TRUE(std::filesystem::exists(StoreFile("mtdss.port")));
  ASSERT_NO_FATAL_FAILURE(Quit());
  EXPECT_FALSE(std::filesystem::exists(StoreFile("mtdss.token"))) << "the token outlived a clean quit";
  EXPECT_FALSE(std::filesystem::exists(StoreFile("mtdss.port"))) << "the port outlived a clean quit";

  // The next start of the same profile.
  ASSERT_TRUE(StartOrb());
  const std::chrono::milliseconds next = TimedLogIn();
  ASSERT_FALSE(HasFatalFailure());
  std::cerr << "login of the fresh profile: " << first.count() << " ms, the next one: " << next.count() << " ms\n";
  EXPECT_LT(first, next + std::chrono::milliseconds(2000))
      << "the first login (" << first.count() << " ms) against the next (" << next.count() << " ms)";
  ASSERT_NO_FATAL_FAILURE(Quit());
}

// orb dies of a fault (SIGSEGV): at the next start the report is offered
// by mail; the session has no mail program, so the window says so, with the
// support address, and the report stays off the terminal.
TEST_F(OrbFreshProfileRoad, ACrashOfTheLastRunIsToldInTheWindowAndStaysOffTheTerminal) {
  ASSERT_TRUE(StartOrb());
  ASSERT_FALSE(driver_.Wait({{"name", "登录"}, {"role", "push button"}, {"state", "enabled"}}, kMeetingRoadStep)
                   .isNull());
  ASSERT_EQ(::kill(orb_.pid(), SIGSEGV), 0);
  const std::optional<int> crashed = orb_.WaitExit(20s);
  ASSERT_TRUE(crashed.has_value()) << "orb outlived its SIGSEGV";
  EXPECT_TRUE(WIFSIGNALED(*crashed) && WTERMSIG(*crashed) == SIGSEGV) << "wait status " << *crashed;

  zurtest::PeerProcess again;
  ASSERT_TRUE(again.StartWhen({ORBBB_ORB_BIN, "--demo", profilePath_}, [] { return true; }));
  const Json::Value notice = driver_.Wait({{"name", "程序上次异常退出"}}, kMeetingRoadStep);
  ASSERT_FALSE(notice.isNull()) << "no notice of the crash:\n" << Texts() << "\n" << again.Log();
  EXPECT_FALSE(driver_.Wait({{"contains", "orb-support@quorvan.com"}}).isNull()) << Texts();
  EXPECT_FALSE(driver_.Wait({{"contains", "CrashFile.txt"}}).isNull()) << "where the report is kept\n" << Texts();
  // The notice answers Return.
  ASSERT_TRUE(driver_.Key("Return"));
  EXPECT_TRUE(driver_.Gone({{"name", "程序上次异常退出"}}));

  ASSERT_TRUE(driver_.Click({{"name", "退出"}, {"role", "menu item"}, {"showing", "false"}}));
  const std::optional<int> status = again.WaitExit(10s);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
  const std::string terminal = again.Log();
  EXPECT_EQ(terminal.find("mailto:"), std::string::npos) << "the mail link on orb's terminal";
  EXPECT_EQ(terminal.find("异常崩溃报告"), std::string::npos) << "the report on orb's terminal";
  EXPECT_LT(terminal.size(), 2048u) << terminal.substr(0, 2048);
}

// The texts of a log line after its stamp, level and module, by the module
// ("MDL_MTRTCMP", ...) the line went under.
std::map<std::string, std::set<std::string>> TextsByModule(const std::string& log) {
  std::map<std::string, std::set<std::string>> out;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const size_t open = line.find('[');
    const size_t close = line.find(']', open == std::string::npos ? 0 : open);
    const size_t dash = line.find(" - ", close == std::string::npos ? 0 : close);
    if (open == std::string::npos || close == std::string::npos || dash == std::string::npos) continue;
    std::string module = line.substr(open + 1, close - open - 1);
    while (!module.empty() && module.back() == ' ') module.pop_back();
    std::string text = line.substr(dash + 3);
    // The engine writer's source tag ("(RtcConst:16)") is not the event.
    if (text.rfind("(RtcConst:16)", 0) == 0) text = text.substr(13);
    out[module].insert(text);
  }
  return out;
}

// A meeting with the camera on: the bridge's log holds each event once
// (not under its own module and again under the engine's), the camera's
// start before its call's source is one line, and the quit leaves orb's
// terminal quiet.
TEST_F(OrbFreshProfileRoad, AMeetingLeavesOneBridgeLineForEachEventAndAQuietQuit) {
  JoinTheMeeting();
  ASSERT_FALSE(HasFatalFailure());
  // The room's picture in the window: the call's media runs, the camera with it.
  ASSERT_FALSE(driver_.Wait({{"name", "terminal 3"}, {"role", "image"}}, kMeetingRoadStep).isNull()) << Texts();
  LeaveAndQuit(false);
  ASSERT_FALSE(HasFatalFailure());

  const std::string log = ReadFile(DemoHome() + "/data/orb/Config/RtcLog/mtrtcmp.txt");
  ASSERT_FALSE(log.empty()) << "no bridge log";
  const auto byModule = TextsByModule(log);
  const auto bridge = byModule.find("MDL_MTRTCMP");
  const auto engine = byModule.find("MDL_MTAPI_BS");
  ASSERT_NE(bridge, byModule.end()) << "no line of the bridge application";
  ASSERT_NE(engine, byModule.end()) << "no line of the engine";
  std::string twice;
  for (const std::string& text : bridge->second) {
    if (engine->second.count(text) != 0) twice += "  " + text + "\n";
  }
  EXPECT_EQ(twice, "") << "events written under both modules";
  size_t withoutSource = 0;
  for (size_t at = log.find("captureOutput self.delegate==nil"); at != std::string::npos;
       at = log.find("captureOutput self.delegate==nil", at + 1)) {
    ++withoutSource;
  }
  // Once for each run of the camera before its source (its start, a restart).
  EXPECT_LE(withoutSource, 2u) << "the camera's pictures without a source, one line each";
  EXPECT_EQ(orb_.Log().find("QThreadStorage"), std::string::npos) << orb_.Log();
}

}  // namespace orbfreshprofileroad
}  // namespace orbmeetingroad
}  // namespace orbbb
