// The scheduling road: the real orb (build/bin/orb --demo) on the demo
// platform with its meeting platform and the room of terminal 3 (one media
// peer), on a private desktop session, driven from outside only: AT-SPI and
// XTest for the input, accessible texts, a root-window shot, and the meeting
// platform's own state for what was booked, cancelled and started.
//
// The platform starts with two bookings of another organizer (Bob): one 40
// minutes ahead, one 20 minutes ahead. The user books "周会A" (with a
// password) and "周会B" from the home page, cancels "周会B" from its row's
// menu, starts "周会A" early from its row, sees the meeting and the meetings
// tab, leaves, looks at Bob's two rows and quits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "screen_fixture.h"
#include "session_fixture.h"

namespace orbbb {
namespace {
namespace orbscheduleroad {

constexpr char kScheduleLoginTitle[] = "QuorvanOrb通用版";
// What a login, a booking's answer, a call or a first picture may take on a
// loaded machine (seconds).
constexpr double kScheduleStep = 60;
// The booking password of "周会A" (digits: the form's password field takes them).
constexpr char kBookingPassword[] = "5291374";

// Local "HH:mm" of a time.
std::string ClockText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[8];
  std::strftime(text, sizeof text, "%H:%M", &local);
  return text;
}

// The form's start as its field shows it: "yyyy-M-d  星期X  H:mm" ends in the
// hour without its leading zero.
std::string ShortClockText(std::time_t when) {
  const std::string t = ClockText(when);
  return t[0] == '0' ? t.substr(1) : t;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The booking form's default start for a form opened at `now`: the next
// quarter hour, or the one after when the next is less than three minutes
// away.
std::time_t NearNowStart(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  const int intoQuarter = (local.tm_min % 15) * 60 + local.tm_sec;
  std::time_t next = now - intoQuarter + 15 * 60;
  if (next - now < 3 * 60) next += 15 * 60;
  return next;
}

// The home list's header of the local day a meeting starts on, seen at
// `now`: "今天  MM-dd" for the day of now, "明天  MM-dd" for the next (a
// booking made shortly before midnight starts tomorrow).
std::string DayHeader(std::time_t start, std::time_t now) {
  std::tm day{};
  std::tm today{};
  localtime_r(&start, &day);
  localtime_r(&now, &today);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d", &day);
  const bool sameDay = day.tm_year == today.tm_year && day.tm_yday == today.tm_yday;
  return std::string(sameDay ? "今天  " : "明天  ") + text;
}

// A platform time ("2027-01-03T00:32:19+00:00"); 0 when unreadable.
std::time_t PlatformTime(const std::string& text) {
  std::tm tm{};
  const char* rest = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
  if (rest == nullptr) return 0;
  std::time_t t = timegm(&tm);
  int hours = 0;
  int minutes = 0;
  if ((rest[0] == '+' || rest[0] == '-') && std::sscanf(rest + 1, "%d:%d", &hours, &minutes) == 2) {
    t -= (rest[0] == '+' ? 1 : -1) * (hours * 3600 + minutes * 60);
  }
  return t;
}

bool HasState(const Json::Value& object, const std::string& state) {
  for (const Json::Value& s : object["states"]) {
    if (s.asString() == state) return true;
  }
  return false;
}

class OrbScheduleRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session_.Start());
    // Bob's two bookings, 40 and 20 minutes ahead.
    Json::Value seeds(Json::arrayValue);
    for (const auto& [name, minutes] : std::vector<std::pair<std::string, int>>{{"周会C", 40}, {"周会D", 20}}) {
      Json::Value b;
      b["name"] = name;
      b["start_in_minutes"] = minutes;
      b["duration"] = 60;
      b["creator"]["name"] = "Bob";
      b["creator"]["account"] = "bob";
      b["creator"]["account_type"] = 1;
      b["creator"]["telephone"] = "010-5550101";
      b["creator"]["mobile"] = "13900000101";
      b["chairman"] = b["creator"];
      seeds.append(b);
    }
    const std::string seedPath = session_.Root() + "/seed-bookings.json";
    {
      std::ofstream out(seedPath);
      Json::StreamWriterBuilder writer;
      writer["emitUTF8"] = true;
      out << Json::writeString(writer, seeds);
    }
    ::chmod(seedPath.c_str(), 0600);
    ASSERT_TRUE(StartDemoPlatform(demo_, session_, {"--seed-bookings", seedPath}, &profilePath_, &profile_));
    ASSERT_EQ(profile_["services"]["seeded_bookings"].size(), 2u) << profilePath_;
    password_ = profile_["account"]["password"].asString();
    ASSERT_FALSE(password_.empty());
    ASSERT_TRUE(driver_.Start());
  }

  void TearDown() override {
    if (!HasFailure()) return;
    std::cerr << "---- the meeting platform ----\n" << CompactJson(Platform()).substr(0, 20000) << "\n";
    const std::string folder = profile_["services"]["folder"].asString();
    for (const char* log : {"web.log", "rtc.log"}) {
      std::istringstream lines(ReadFile(folder + "/" + log));
      std::string shown;
      for (std::string line; std::getline(lines, line);) {
        if (line.size() > 400) line = line.substr(0, 400) + "...";
        shown += line + "\n";
      }
      std::cerr << "---- " << log << " ----\n" << (shown.size() > 20000 ? shown.substr(shown.size() - 20000) : shown);
    }
    const std::string orbLog = orb_.Log();
    std::cerr << "---- orb ----\n" << (orbLog.size() > 20000 ? orbLog.substr(orbLog.size() - 20000) : orbLog);
  }

  // The meeting platform's memory (its control endpoint; passwords masked).
  Json::Value Platform() {
    std::string out;
    const std::string url =
        "https://127.0.0.1:" + profile_["services"]["web_port"].asString() + "/__fake/platform/state";
    if (RunToEnd({"timeout", "20", "curl", "-s", "--cacert", profile_["ca_file"].asString(), url}, &out) != 0) {
      return Json::Value();
    }
    return ParseJson(out);
  }

  // The platform's bookings named `name`.
  std::vector<Json::Value> BookingsNamed(const std::string& name) {
    std::vector<Json::Value> out;
    const Json::Value state = Platform();
    for (const Json::Value& b : state["bookings"]) {
      if (b["name"].asString() == name) out.push_back(b);
    }
    return out;
  }

  bool StartOrb() { return orb_.StartWhen({ORBBB_ORB_BIN, "--demo", profilePath_}, [] { return true; }); }

  void LogIn() {
    ASSERT_FALSE(driver_.Wait({{"name", kScheduleLoginTitle}, {"window", "true"}}, kScheduleStep).isNull());
    const std::string user = profile_["account"]["user"].asString();
    ASSERT_FALSE(driver_.Wait({{"name", user}, {"role", "text"}}).isNull()) << "the login page holds the demo account";
    ASSERT_TRUE(driver_.Click({{"name", "登录"}, {"role", "push button"}}));
    ASSERT_FALSE(driver_.Wait({{"name", "预约会议"}, {"role", "push button"}}, kScheduleStep).isNull())
        << "the main window after the login";
  }

  // The pointer moved onto the middle of an object, as a hand on the mouse
  // moves it (two steps, so that the widget below sees it arrive).
  bool PointerOnto(const Json::Value& object) {
    const Json::Value& e = object["extents"];
    if (e.size() != 4u) {
      ADD_FAILURE() << "no extents: " << CompactJson(object);
      return false;
    }
    const int x = e[0].asInt() + e[2].asInt() / 2;
    const int y = e[1].asInt() + e[3].asInt() / 2;
    return RunToEnd({"timeout", "10", "xdotool", "mousemove", std::to_string(x - 4), std::to_string(y - 2),
                     "mousemove", std::to_string(x), std::to_string(y)}) == 0;
  }

  // A row's hover button: the pointer over the row's subject, then the
  // button nearest to it once it shows.
  Json::Value HoverButton(const std::string& subject, const std::string& button) {
    const Json::Value row = driver_.Wait({{"name", subject}, {"role", "label"}}, kScheduleStep);
    if (row.isNull() || !PointerOnto(row)) return Json::Value();
    // The row's own button shows once the row has taken the pointer; until
    // then the nearest one is another's (the page's own "加入会议", left of
    // the list): the button is the row's when it stands across the subject's
    // line, after the subject.
    const int line = row["extents"][1].asInt() + row["extents"][3].asInt() / 2;
    const int after = row["extents"][0].asInt();
    const auto across = [line, after](const Json::Value& b) {
      const Json::Value& e = b["extents"];
      return e.size() == 4u && e[0].asInt() > after && e[1].asInt() <= line && line < e[1].asInt() + e[3].asInt();
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(kScheduleStep));
    Json::Value found;
    do {
      found = driver_.Wait({{"name", button}, {"role", "push button"}, {"near_name", subject}, {"near_role", "label"}});
      if (!found.isNull() && across(found)) return found;
    } while (std::chrono::steady_clock::now() < until);
    ADD_FAILURE() << subject << "'s " << button << " never stood across its line; the nearest: " << CompactJson(found);
    return Json::Value();
  }

  // The form opened from the home page's "预约会议"; the subject set (as
  // EditableText), a password when given, "预约" → "预约会议成功".
  void Book(const std::string& subject, const std::string& password) {
    ASSERT_TRUE(driver_.Click({{"name", "预约会议"}, {"role", "push button"}}));
    ASSERT_FALSE(driver_.Wait({{"name", "会议主题"}, {"role", "text"}}, kScheduleStep).isNull());
    Json::Value type;
    type["cmd"] = "type";
    type["match"]["name"] = "会议主题";
    type["match"]["role"] = "text";
    type["text"] = subject;
    type["via"] = "atspi";
    ASSERT_TRUE(driver_.Call(type)["ok"].asBool()) << driver_.Texts();
    ASSERT_FALSE(driver_.Wait({{"name", subject}, {"role", "text"}}).isNull()) << "the subject as set";
    if (!password.empty()) {
      // A click of the hand: the switch opens the field on its click.
      ASSERT_TRUE(driver_.Click({{"name", "会议密码"}, {"role", "check box"}}, "xtest"));
      ASSERT_TRUE(driver_.Type({{"name", "会议密码"}, {"role", "password text"}}, password));
    }
    ASSERT_TRUE(driver_.Watch("booked", {{"name", "预约会议成功"}}));
    ASSERT_TRUE(driver_.Click({{"name", "预约"}, {"role", "push button"}}));
    ASSERT_FALSE(driver_.Seen("booked", kScheduleStep).isNull()) << "no \"预约会议成功\"";
    ASSERT_TRUE(driver_.Gone({{"name", "会议主题"}, {"role", "text"}})) << "the form closed";
  }

  Session session_;
  zurtest::PeerProcess demo_;
  Driver driver_;
  zurtest::PeerProcess orb_;
  std::string profilePath_;
  Json::Value profile_;
  std::string password_;
};

TEST_F(OrbScheduleRoad, BookCancelStartEarlyAndTheOtherOrganizersLimit) {
  ASSERT_TRUE(StartOrb());
  LogIn();
  ASSERT_FALSE(HasFatalFailure());
  const Json::Value platformUser = Platform()["user"];
  const std::string account = platformUser["account"].asString();  // the user's niid
  const std::string userName = platformUser["name"].asString();
  ASSERT_FALSE(account.empty());
  ASSERT_FALSE(userName.empty());

  // 1. The form's defaults: "<name>的会议", the near-now start, "4小时".
  const std::time_t openedAt = std::time(nullptr);
  ASSERT_TRUE(driver_.Click({{"name", "预约会议"}, {"role", "push button"}}));
  ASSERT_FALSE(driver_.Wait({{"name", "预约会议"}, {"role", "label"}}, kScheduleStep).isNull()) << "the form's title";
  ASSERT_FALSE(driver_.Wait({{"name", userName + "的会议"}, {"role", "text"}}).isNull()) << "the default subject";
  const std::time_t shownAt = std::time(nullptr);
  // The window reads the platform's time (its time at login and the time
  // since), which may trail this clock by a few seconds: across a quarter's
  // three-minute mark the two pick neighbouring quarters.
  const std::string startEarly = "  " + ShortClockText(NearNowStart(openedAt - 10));
  const std::string startLate = "  " + ShortClockText(NearNowStart(shownAt));
  bool startShown = false;
  {
    Json::Value texts;
    texts["cmd"] = "texts";
    const Json::Value shown = driver_.Call(texts);
    for (const Json::Value& o : shown["objects"]) {
      for (const std::string& t : {o["name"].asString(), o["text"].asString()}) {
        if (o["role"].asString() == "label" && t.find("星期") != std::string::npos &&
            (EndsWith(t, startEarly) || EndsWith(t, startLate))) {
          startShown = true;
        }
      }
    }
  }
  EXPECT_TRUE(startShown) << "a start at " << startEarly << " (or " << startLate << ")\n" << driver_.Texts();
  EXPECT_FALSE(driver_.Wait({{"name", "4小时"}, {"role", "label"}}).isNull()) << "the default duration";
  ASSERT_TRUE(driver_.Click({{"name", "关闭"}, {"role", "push button"}, {"near_name", "会议主题"}, {"near_role", "text"}}));
  ASSERT_TRUE(driver_.Gone({{"name", "会议主题"}, {"role", "text"}}));

  // 2. "周会A" with a password: booked, the user its organizer, listed today.
  Book("周会A", kBookingPassword);
  ASSERT_FALSE(HasFatalFailure());
  std::vector<Json::Value> a = BookingsNamed("周会A");
  ASSERT_EQ(a.size(), 1u) << CompactJson(Platform());
  EXPECT_EQ(a[0]["creator"]["account"].asString(), account) << CompactJson(a[0]);
  EXPECT_EQ(a[0]["password"].asString(), "***") << "a password was booked";
  const Json::Value rowA = driver_.Wait({{"name", "周会A"}, {"role", "label"}}, kScheduleStep);
  ASSERT_FALSE(rowA.isNull()) << "the home list's row";
  const std::time_t startA = PlatformTime(a[0]["start_time"].asString());
  ASSERT_NE(startA, 0) << CompactJson(a[0]);
  EXPECT_FALSE(driver_.Wait({{"contains", DayHeader(startA, shownAt)}, {"role", "label"}}).isNull())
      << "the day's header";
  EXPECT_FALSE(driver_.Wait({{"contains", "-"}, {"role", "label"}, {"near_name", "周会A"}, {"near_role", "label"}})
                   .isNull())
      << "the row's times";

  // 3. "周会B" booked, then cancelled from its row's menu.
  Book("周会B", "");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(BookingsNamed("周会B").size(), 1u);
  ASSERT_FALSE(HoverButton("周会B", "更多").isNull()) << "the row's \"更多\" under the pointer";
  ASSERT_TRUE(driver_.Click({{"name", "更多"}, {"role", "push button"}, {"near_name", "周会B"}, {"near_role", "label"}},
                            "xtest"));
  // Qt leaves popup windows out of the application's accessible children:
  // the menu is reached from the keyboard, as a hand does it. With no entry
  // current, Up takes the last one: "取消会议", the organizer's last entry.
  ASSERT_TRUE(driver_.Key("Up"));
  ASSERT_TRUE(driver_.Key("Return"));
  // The prompt is the details page's; the row's menu cancels that booking.
  const std::string prompt = "确定要取消预约会议吗？";
  ASSERT_FALSE(driver_.Wait({{"name", prompt}}).isNull());
  ASSERT_TRUE(driver_.Click({{"name", "取消会议"}, {"role", "push button"}, {"near_name", prompt}}));
  ASSERT_TRUE(driver_.Gone({{"name", "周会B"}, {"role", "label"}}, kScheduleStep)) << "the row gone";
  EXPECT_EQ(BookingsNamed("周会B").size(), 0u) << "the booking gone from the platform";

  // 4. "周会A" started early from its row: the prompt, the calling window, the meeting.
  a = BookingsNamed("周会A");
  ASSERT_EQ(a.size(), 1u);
  const std::string number = a[0]["conf_id"].asString();
  const std::string meetingId = a[0]["meeting_id"].asString();
  ASSERT_GT(number.size(), 3u);
  ASSERT_FALSE(HoverButton("周会A", "加入会议").isNull()) << "the row's \"加入会议\" under the pointer";
  ASSERT_TRUE(
      driver_.Click({{"name", "加入会议"}, {"role", "push button"}, {"near_name", "周会A"}, {"near_role", "label"}}));
  ASSERT_FALSE(driver_.Wait({{"contains", "是否提前召开预约会议"}}).isNull());
  ASSERT_TRUE(driver_.Watch("calling", {{"contains", "正在呼叫"}}));
  ASSERT_TRUE(driver_.Click(
      {{"name", "确定"}, {"role", "push button"}, {"near_contains", "是否提前召开预约会议"}}));
  const Json::Value calling = driver_.Seen("calling", kScheduleStep);
  EXPECT_TRUE(calling["name"].asString() == "正在呼叫“周会A”" || calling["text"].asString() == "正在呼叫“周会A”")
      << "the calling window: " << CompactJson(calling);
  const std::string title = "周会A(" + number.substr(0, 3) + " " + number.substr(3) + ")";
  // The meeting window's title bar.
  const Json::Value meetingTitle = driver_.Wait({{"name", title}, {"role", "label"}}, kScheduleStep);
  ASSERT_FALSE(meetingTitle.isNull()) << "the meeting window titled " << title;
  // Terminal 3's quarters in the big tile: the largest picture of the
  // meeting window (its name follows the member's, which may come later
  // than the picture), once it is laid out at the big tile's size (on a
  // loaded machine a smaller picture is the largest a moment before).
  Json::Value tile;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(kScheduleStep));
  while (std::chrono::steady_clock::now() < until) {
    tile = driver_.Wait({{"role", "image"}, {"largest", "true"}, {"in_window_of_name", title}}, kScheduleStep);
    if (tile.isNull() || (tile["extents"].size() == 4u && tile["extents"][2].asInt() >= 320 &&
                          tile["extents"][3].asInt() >= 180)) {
      break;
    }
  }
  ASSERT_FALSE(tile.isNull());
  const Json::Value& e = tile["extents"];
  ASSERT_EQ(e.size(), 4u) << CompactJson(tile);
  const Shot shot = Picture(GrabUntil(
      session_.DisplayName(), e[0].asInt(), e[1].asInt(), e[2].asInt(), e[3].asInt(),
      [](const Shot& s) { return QuadrantsMismatch(Picture(s)).empty(); }, 60s));
  EXPECT_EQ(QuadrantsMismatch(shot), "") << "the peer's quarters";
  // The platform made the conference from the booking.
  bool fromBooking = false;
  const Json::Value made = Platform()["conf_log"];
  for (const Json::Value& conference : made) {
    fromBooking = fromBooking || (conference["from_booking"].asBool() &&
                                  conference["meeting_id"].asString() == meetingId &&
                                  conference["conf_id"].asString() == number);
  }
  EXPECT_TRUE(fromBooking) << CompactJson(made);
  // Leave: a participant's "确定要离开会议吗？", or the chair's choice.
  ASSERT_TRUE(driver_.Click({{"name", "离开会议"}, {"role", "push button"}, {"in_window_of_name", title}}));
  Json::Value chairAsked;
  chairAsked["cmd"] = "wait";
  chairAsked["match"]["name"] = "结束会议还是离开会议？";
  chairAsked["match"]["role"] = "label";
  chairAsked["timeout"] = 5;
  if (driver_.Call(chairAsked)["ok"].asBool()) {
    ASSERT_TRUE(driver_.Click({{"name", "离开会议"},
                               {"role", "push button"},
                               {"near_name", "结束会议还是离开会议？"},
                               {"near_role", "label"}}));
  } else {
    ASSERT_TRUE(driver_.Click(
        {{"name", "确定"}, {"role", "push button"}, {"near_name", "确定要离开会议吗？"}, {"near_role", "label"}}));
  }
  ASSERT_TRUE(driver_.Gone({{"name", title}, {"role", "label"}}, kScheduleStep)) << "the meeting window closed";

  // The main window again (it stays hidden during the meeting): the meetings
  // tab, refreshed, lists 周会A, still going on without the user.
  ASSERT_FALSE(driver_.Wait({{"name", "会议"}, {"role", "push button"}}, kScheduleStep).isNull());
  ASSERT_TRUE(driver_.Click({{"name", "会议"}, {"role", "push button"}}));
  // The list's own "刷新" (the page behind the columns has one too, first in the tree).
  ASSERT_TRUE(driver_.Click({{"name", "刷新"}, {"role", "push button"}, {"index", "-1"}}));
  const Json::Value listed = driver_.Wait({{"name", "周会A"}, {"role", "label"}}, kScheduleStep);
  ASSERT_FALSE(listed.isNull()) << "the meetings tab lists 周会A";
  // The first row is selected: its information says it goes on.
  EXPECT_FALSE(driver_.Wait({{"name", "进行中"}, {"role", "label"}, {"near_name", "周会A"}, {"near_role", "label"}})
                   .isNull())
      << "周会A shown as going on";
  EXPECT_EQ(Platform()["confs"].size(), 1u) << "the conference goes on";

  // 5. Bob's bookings: 40 minutes ahead, too early to start; 20 minutes ahead, startable.
  ASSERT_TRUE(driver_.Click({{"name", "首页"}, {"role", "push button"}}));
  const Json::Value early = HoverButton("周会C", "加入会议");
  ASSERT_FALSE(early.isNull()) << "周会C's join button under the pointer";
  EXPECT_FALSE(HasState(early, "sensitive")) << CompactJson(early);
  EXPECT_EQ(early["description"].asString(), "最早可提前30分钟召开会议") << CompactJson(early);
  const Json::Value soon = HoverButton("周会D", "加入会议");
  ASSERT_FALSE(soon.isNull()) << "周会D's join button under the pointer";
  EXPECT_TRUE(HasState(soon, "sensitive")) << CompactJson(soon);

  // 6. Quit: exit 0; the booking password in no file of orb's home and not in its output.
  const int pid = orb_.pid();
  ASSERT_TRUE(driver_.Click({{"name", "退出"}, {"role", "menu item"}, {"showing", "false"}}));
  const std::optional<int> status = orb_.WaitExit(10s);
  ASSERT_TRUE(status.has_value()) << "orb still runs 10 s after 退出";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
  EXPECT_EQ(GroupMembers(pid), std::vector<int>{}) << "a process is left in orb's group";
  EXPECT_EQ(FilesHolding(session_.Home(), kBookingPassword), std::vector<std::string>{});
  EXPECT_EQ(orb_.Log().find(kBookingPassword), std::string::npos) << "the booking password in orb's output";
  EXPECT_EQ(FilesHolding(session_.Home(), password_), std::vector<std::string>{});
}

}  // namespace orbscheduleroad
}  // namespace
}  // namespace orbbb
