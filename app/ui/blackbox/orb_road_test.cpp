// The black-box road: the real orb (build/bin/orb --demo) on the demo
// platform (tools/demo/orb_demo.py, as run.sh starts it), on a private
// desktop session, driven only from outside: AT-SPI and XTest for the
// input, accessible texts, root-window shots and the fakes' own counts for
// what happened.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "screen_fixture.h"
#include "session_fixture.h"

namespace orbbb {
namespace {
namespace orbroad {

constexpr char kLoginTitle[] = "QuorvanOrb通用版";
// What a login, a call and a first picture may take on a loaded machine.
constexpr double kRoadStep = 60;

class OrbRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session_.Start());
    // The demo platform as run.sh starts it; its folder (and logs) under the session's.
    ASSERT_TRUE(StartDemoPlatform(demo_, session_, {}, &profilePath_, &profile_));
    password_ = profile_["account"]["password"].asString();
    ASSERT_FALSE(password_.empty());
    ASSERT_TRUE(driver_.Start());
  }

  void TearDown() override {
    if (HasFailure()) {
      // What the address server made of the requests (its verdicts).
      std::string seen;
      (void)RunToEnd({"timeout", "10", "curl", "-s", "http://127.0.0.1:" + profile_["aps"]["http_port"].asString() +
                                                         "/__fake/log"},
                     &seen);
      std::cerr << "---- the address server's requests ----\n" << seen.substr(0, 6000) << "\n";
      const std::string folder = profile_["services"]["folder"].asString();
      for (const char* log : {"rtc.log", "aps.log", "web.log", "dcs.log"}) {
        // The lines of the road's steps (registration, calls, verdicts), shortened.
        std::istringstream lines(ReadFile(folder + "/" + log));
        std::string shown;
        for (std::string line; std::getline(lines, line);) {
          if (line.find("sdp") != std::string::npos && line.size() > 300) line = line.substr(0, 300) + "...";
          if (line.size() > 600) line = line.substr(0, 600) + "...";
          shown += line + "\n";
        }
        std::cerr << "---- " << log << " ----\n" << (shown.size() > 20000 ? shown.substr(shown.size() - 20000) : shown);
      }
    }
  }

  bool StartOrb() { return orb_.StartWhen({ORBBB_ORB_BIN, "--demo", profilePath_}, [] { return true; }); }

  // One command of the RTC server's control channel.
  Json::Value Rtc(const Json::Value& command, int timeoutMs = 30000) {
    Json::Value failed;
    failed["ok"] = false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(profile_["services"]["rtc_control_port"].asUInt()));
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      if (fd >= 0) ::close(fd);
      failed["error"] = "no control connection";
      return failed;
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    const std::string line = Json::writeString(writer, command) + "\n";
    (void)!::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (answer.find('\n') == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      pollfd p{fd, POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
      char buf[4096];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      answer.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    const Json::Value parsed = ParseJson(answer);
    return parsed.isObject() ? parsed : failed;
  }

  Json::Value RoomPeer(const Json::Value& request, int timeoutMs = 30000) {
    Json::Value cmd;
    cmd["cmd"] = "peer";
    cmd["label"] = profile_["services"]["room_terminal"].asString();
    cmd["request"] = request;
    cmd["timeout"] = timeoutMs / 1000.0;
    return Rtc(cmd, timeoutMs + 5000)["reply"];
  }

  // The login window with the demo account, the login (with "保存密码"
  // ticked when asked), up to the main window.
  void LogIn(bool savePassword) {
    ASSERT_FALSE(driver_.Wait({{"name", kLoginTitle}, {"window", "true"}}, kRoadStep).isNull());
    const std::string user = profile_["account"]["user"].asString();
    if (driver_.Wait({{"name", user}, {"role", "text"}}).isNull()) {
      ADD_FAILURE() << "the login page does not hold the demo account";
      // The rest of the road all the same: the account typed in.
      ASSERT_TRUE(driver_.Type({{"role", "text"}, {"index", "0"}}, user));
      ASSERT_TRUE(driver_.Type({{"role", "password text"}}, password_));
    }
    if (savePassword) {
      ASSERT_TRUE(driver_.Click({{"name", "保存密码"}, {"role", "check box"}}));
      const Json::Value box = driver_.Wait({{"name", "保存密码"}, {"role", "check box"}});
      bool checked = false;
      for (const Json::Value& state : box["states"]) checked = checked || state.asString() == "checked";
      ASSERT_TRUE(checked) << box;
    }
    ASSERT_TRUE(driver_.Click({{"name", "登录"}, {"role", "push button"}}));
    ASSERT_FALSE(driver_.Wait({{"name", "加入会议"}, {"role", "push button"}}, kRoadStep).isNull())
        << "the main window after the login";
  }

  // "退出" from the application menu; orb's exit status within 10 s.
  std::optional<int> Quit() {
    const int pid = orb_.pid();
    if (!driver_.Click({{"name", "退出"}, {"role", "menu item"}, {"showing", "false"}})) return std::nullopt;
    const std::optional<int> status = orb_.WaitExit(10s);
    EXPECT_TRUE(status.has_value()) << "orb still runs 10 s after 退出";
    if (status) {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
      EXPECT_EQ(GroupMembers(pid), std::vector<int>{}) << "a process is left in orb's group";
    }
    return status;
  }

  std::string DemoHome() const { return session_.Home() + "/.local/state/orb-demo"; }

  Session session_;
  zurtest::PeerProcess demo_;
  Driver driver_;
  zurtest::PeerProcess orb_;
  std::string profilePath_;
  Json::Value profile_;
  std::string password_;
};

TEST_F(OrbRoad, LogInJoinByNumberSeeTerminal3LeaveAndQuit) {
  ASSERT_TRUE(StartOrb());
  LogIn(false);
  ASSERT_FALSE(HasFatalFailure());

  // The meeting by its number, through the meetings page's strip.
  ASSERT_TRUE(driver_.Click({{"name", "加入会议"}, {"role", "push button"}}));
  ASSERT_TRUE(driver_.Click({{"name", "会议号入会"}, {"role", "push button"}}));
  const std::string meeting = profile_["meeting"].asString();
  ASSERT_TRUE(driver_.Type({{"name", "会议号"}, {"role", "text"}}, meeting));
  ASSERT_FALSE(driver_.Wait({{"name", meeting}, {"role", "text"}}).isNull());
  // The calling window may show only for a moment: watched from before the click.
  ASSERT_TRUE(driver_.Watch("calling", {{"contains", "正在呼叫"}}));
  ASSERT_TRUE(driver_.Click(
      {{"name", "加入会议"}, {"role", "push button"}, {"near_name", "会议号"}, {"near_role", "text"}}));
  const Json::Value calling = driver_.Seen("calling", kRoadStep);
  EXPECT_TRUE(calling["name"].asString() == "正在呼叫“" + meeting + "”" ||
              calling["text"].asString() == "正在呼叫“" + meeting + "”")
      << "the calling window: " << calling;

  // The meeting window with terminal 3's moving picture in the big tile.
  ASSERT_FALSE(driver_.Wait({{"name", "terminal 3"}, {"role", "image"}}, kRoadStep).isNull());
  // The big tile: the largest of terminal 3's pictures.
  const Json::Value tile = driver_.Wait({{"name", "terminal 3"}, {"role", "image"}, {"largest", "true"}});
  ASSERT_FALSE(tile.isNull());
  EXPECT_FALSE(driver_.Wait({{"name", "terminal 3"}, {"role", "label"}}).isNull()) << "the tile's name label";
  const int bridgePid = [&] {
    const std::vector<int> bridges = ChildrenRunning(orb_.pid(), "mtrtcmp");
    return bridges.empty() ? -1 : bridges.front();
  }();
  EXPECT_GT(bridgePid, 0) << "the media bridge runs as orb's child";
  const Json::Value& e = tile["extents"];
  ASSERT_EQ(e.size(), 4u) << tile;
  const auto quartered = [](const Shot& s) {
    const Shot p = Picture(s);
    return QuadrantsMismatch(p).empty() && BarColumn(p) >= 0;
  };
  const Shot first = Picture(GrabUntil(session_.DisplayName(), e[0].asInt(), e[1].asInt(), e[2].asInt(),
                                       e[3].asInt(), quartered, 30s));
  ASSERT_EQ(QuadrantsMismatch(first), "") << "the big tile's quarters";
  const int firstBar = BarColumn(first);
  const Shot second = Picture(GrabUntil(
      session_.DisplayName(), e[0].asInt(), e[1].asInt(), e[2].asInt(), e[3].asInt(),
      [&](const Shot& s) { return quartered(s) && BarColumn(Picture(s)) != firstBar; }, 20s));
  EXPECT_EQ(QuadrantsMismatch(second), "");
  EXPECT_NE(BarColumn(second), firstBar) << "the bar moved between the two shots";

  // Terminal 3 decodes what orb sends: its frame count goes on.
  Json::Value frames;
  frames["cmd"] = "frames";
  const Json::Value counted = RoomPeer(frames);
  std::string layer;
  uint64_t count = 0;
  for (const std::string& key : counted["frames"].getMemberNames()) {
    if (counted["frames"][key]["frames"].asUInt64() > count) {
      layer = key;
      count = counted["frames"][key]["frames"].asUInt64();
    }
  }
  Json::Value wait;
  wait["cmd"] = "wait";
  wait["frames"][layer.empty() ? "0" : layer] = static_cast<Json::UInt64>(count + 10);
  wait["timeout_ms"] = 20000;
  const Json::Value waited = RoomPeer(wait, 25000);
  EXPECT_TRUE(waited.get("ok", false).asBool()) << "terminal 3 counts no more of orb's frames: " << counted << waited;

  // Leave: the participant's prompt, back to the main window; the RTC server saw the bye.
  ASSERT_TRUE(driver_.Click({{"name", "离开会议"},
                             {"role", "push button"},
                             {"in_window_of_name", "terminal 3"},
                             {"in_window_of_role", "image"},
                             {"near_name", "terminal 3"},
                             {"near_role", "image"}}));
  ASSERT_TRUE(driver_.Click({{"name", "确定"}, {"role", "push button"}}));
  EXPECT_TRUE(driver_.Gone({{"name", "terminal 3"}, {"role", "image"}}, kRoadStep)) << "the meeting window closes";
  EXPECT_FALSE(driver_.Wait({{"name", "首页"}, {"role", "push button"}}).isNull()) << "the main window";
  Json::Value bye;
  bye["cmd"] = "wait";
  bye["msgid"] = "bye";
  bye["timeout"] = 20;
  EXPECT_TRUE(Rtc(bye, 30000)["ok"].asBool()) << "the RTC server saw no bye";

  // Quit: orb, its group and the bridge end; no file of its homes holds a secret.
  ASSERT_TRUE(Quit().has_value());
  if (bridgePid > 0) {
    EXPECT_FALSE(ProcessAlive(bridgePid)) << "the bridge outlived orb";
  }
  EXPECT_EQ(FilesHolding(DemoHome(), password_), std::vector<std::string>{});
  for (const auto& [user, secret] : std::map<std::string, std::string>{
           {"alice", profile_["services"]["xmpp_accounts"]["alice"].asString()}}) {
    EXPECT_EQ(FilesHolding(DemoHome(), secret), std::vector<std::string>{}) << user << "'s IM password";
  }
}

TEST_F(OrbRoad, ASavedPasswordIsWhereSecretToolFindsItAndInNoFile) {
  ASSERT_TRUE(StartOrb());
  LogIn(true);
  ASSERT_FALSE(HasFatalFailure());
  std::string output;
  const std::string user = profile_["account"]["user"].asString();
  const std::string server = profile_["aps"]["address"].asString();
  EXPECT_EQ(RunToEnd({"timeout", "20", "secret-tool", "lookup", "server", server, "user", user}, &output), 0)
      << output;
  EXPECT_EQ(output, password_) << "the saved password under server " << server << " and user " << user;
  ASSERT_TRUE(Quit().has_value());
  EXPECT_EQ(FilesHolding(DemoHome(), password_), std::vector<std::string>{});
}

// A clean quit, then orb again in the same home: the saved account shows at
// once in a form that is disabled until the stack has started; then it is
// enabled and its login goes out up to the main window.
TEST_F(OrbRoad, OrbStartedAgainAfterACleanQuitLogsInOnceMore) {
  ASSERT_TRUE(StartOrb());
  LogIn(false);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(Quit().has_value());
  ASSERT_FALSE(HasFatalFailure());

  ASSERT_TRUE(StartOrb());
  ASSERT_FALSE(driver_.Wait({{"name", kLoginTitle}, {"window", "true"}}, kRoadStep).isNull());
  // The saved account shows at once; the form is enabled once the stack has
  // started and the demo account is filled in.
  const Json::Value button =
      driver_.Wait({{"name", "登录"}, {"role", "push button"}, {"state", "enabled"}}, kRoadStep);
  ASSERT_FALSE(button.isNull()) << "the login button stays disabled";
  LogIn(false);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(Quit().has_value());
}

TEST_F(OrbRoad, ASecondOrbHandsOverAndExitsLeavingOneWindowSet) {
  ASSERT_TRUE(StartOrb());
  ASSERT_FALSE(driver_.Wait({{"name", kLoginTitle}, {"window", "true"}}, kRoadStep).isNull());
  const auto windows = [&] {
    std::multiset<std::string> names;
    for (const Json::Value& f : driver_.Frames()) {
      if (f["showing"].asBool()) names.insert(f["name"].asString());
    }
    return names;
  };
  const std::multiset<std::string> before = windows();
  EXPECT_EQ(before.count(kLoginTitle), 1u);

  zurtest::PeerProcess second;
  ASSERT_TRUE(second.StartWhen({ORBBB_ORB_BIN}, [] { return true; }));
  const std::optional<int> status = second.WaitExit(10s);
  ASSERT_TRUE(status.has_value()) << "the second orb still runs after 10 s";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status << "\n" << second.Log();
  // One application, one window set: the first orb's.
  Json::Value apps;
  apps["cmd"] = "apps";
  apps["name"] = "orb";
  apps["count"] = 1;
  apps["timeout"] = 10;
  const Json::Value listed = driver_.Call(apps);
  EXPECT_TRUE(listed["ok"].asBool()) << listed;
  int orbs = 0;
  for (const Json::Value& name : listed["apps"]) orbs += name.asString() == "orb" ? 1 : 0;
  EXPECT_EQ(orbs, 1) << listed;
  EXPECT_EQ(windows(), before);
  ASSERT_TRUE(Quit().has_value());
}

}  // namespace orbroad
}  // namespace
}  // namespace orbbb
