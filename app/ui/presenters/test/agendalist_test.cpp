/*
 * Checks the rules behind the meeting list: the heights of rows and container, the texts of a row
 * and of a copied invitation, which meetings clash, and what the join button and the menu offer.
 * The current time is an argument, so no result depends on the clock. Some functions build on each
 * other's values: agendaEndDaysLater gives the day count that agendaRowTimeText writes out, and
 * the total list height is what agendaListGeometry places. agendaHoverButtons and agendaJoinAction
 * are checked on the same cases, because the button's state and its action have to fit together.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "meetingpresenters/agendalistpresenter.h"

namespace agendalist_test {

namespace mp = meetingpresenters;

// Only the distance from this value matters in the cases below.
constexpr int64_t kStart = 1'800'000'000;

// The flag is true for a day heading, which is 24 high at the top of the list and 40 further down.
// Meeting rows are 32 wherever they stand.
TEST(AgendaListRows, HeightsByKindAndPlace) {
  EXPECT_EQ(mp::agendaRowHeight(true, 0), 24);
  EXPECT_EQ(mp::agendaRowHeight(true, 1), 40);
  EXPECT_EQ(mp::agendaRowHeight(true, 7), 40);
  EXPECT_EQ(mp::agendaRowHeight(false, 0), 32);
  EXPECT_EQ(mp::agendaRowHeight(false, 3), 32);
  EXPECT_EQ(mp::agendaListHeight({}), 0);
  // One meeting on the first day, three on the second: 24 32 40 32 32 32.
  EXPECT_EQ(mp::agendaListHeight({true, false, true, false, false, false}), 192);
}

TEST(AgendaListRows, ContainerGeometry) {
  struct Case {
    const char* name;
    bool empty;
    double total;
    std::optional<double> top;
    double height;
    bool scrolls;
  };
  // The list is centred on 326 and its top is held at 187 or below: 192 gives 326 - 96 = 230 and
  // 56 gives 298, while 300 would give 176 and is held at 187. The height stops at 397, and from
  // 398 on the list scrolls. An empty list has no top and a fixed height of 336, whatever the
  // total.
  const Case cases[] = {
      {"empty", true, 192, std::nullopt, 336, false}, {"empty whatever the rows", true, 0, std::nullopt, 336, false},
      {"192 high", false, 192, 230, 192, false},      {"small list keeps 187 at least", false, 56, 298, 56, false},
      {"278 gives 187", false, 278, 187, 278, false}, {"300 below 187 is held", false, 300, 187, 300, false},
      {"397 fits", false, 397, 187, 397, false},      {"398 scrolls", false, 398, 187, 397, true},
      {"1000 scrolls", false, 1000, 187, 397, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const mp::AgendaListGeometry g = mp::agendaListGeometry(c.empty, c.total);
    EXPECT_EQ(g.empty, c.empty);
    EXPECT_EQ(g.top, c.top);
    EXPECT_EQ(g.height, c.height);
    EXPECT_EQ(g.scrolls, c.scrolls);
  }
}

// The width goes with the kind of text: 84 for two clock times, 100 when the end is 手动结束.
TEST(AgendaListTexts, RowTimeAndWidth) {
  const mp::AgendaTimeText withEnd = mp::agendaRowTimeText("09:00", "10:30");
  EXPECT_EQ(withEnd.text, "09:00-10:30");
  EXPECT_EQ(withEnd.width, 84);
  const mp::AgendaTimeText manual = mp::agendaRowTimeText("09:00", "");
  EXPECT_EQ(manual.text, "09:00-手动结束");
  EXPECT_EQ(manual.width, 100);
}

// An end on a later day is marked, whatever the month or year it falls in.
TEST(AgendaListTexts, AnEndOnALaterDayIsMarked) {
  const struct {
    const char* start;
    const char* end;
    // Calendar days from start to end, and 0 when the end needs no mark.
    int days;
    // One day later is written as 次日 before the end time, more days as a count after it. February
    // 28 to March 1 is two days because 2028 is a leap year. An end before the start, or a date
    // written with slashes, counts as 0 and gives the plain text.
    const char* text;
  } kCases[] = {
      {"2027-01-05T23:00:00+08:00", "2027-01-06T01:00:00+08:00", 1, "23:00-次日01:00"},
      {"2027-01-31T22:00:00+08:00", "2027-02-01T00:30:00+08:00", 1, "22:00-次日00:30"},
      {"2027-12-31T23:30:00+08:00", "2028-01-01T00:15:00+08:00", 1, "23:30-次日00:15"},
      {"2028-02-28T20:00:00+08:00", "2028-03-01T08:00:00+08:00", 2, "20:00-08:00(+2天)"},
      {"2027-01-05T09:00:00+08:00", "2027-01-05T10:30:00+08:00", 0, "09:00-10:30"},
      {"2027-01-06T09:00:00+08:00", "2027-01-05T10:30:00+08:00", 0, "09:00-10:30"},
      {"2027-01-05T09:00:00+08:00", "2027/01/06T10:30:00+08:00", 0, "09:00-10:30"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.start) + " " + c.end);
    EXPECT_EQ(mp::agendaEndDaysLater(c.start, c.end), c.days);
    const std::string start(c.start);
    const std::string end(c.end);
    // Characters 11 to 15 are the hour and minute. This also holds for the end with slashes, whose
    // parts have the same lengths.
    const mp::AgendaTimeText t = mp::agendaRowTimeText(start.substr(11, 5), end.substr(11, 5), c.days);
    EXPECT_EQ(t.text, c.text);
    EXPECT_EQ(t.width, c.days > 0 ? 116 : 84);
  }
}

TEST(AgendaListTexts, CopiedTimeAndText) {
  EXPECT_EQ(mp::agendaShareTimeText("05-07 09:00", "05-07 10:30"), "05-07 09:00-05-07 10:30");
  EXPECT_EQ(mp::agendaShareTimeText("05-07 09:00", ""), "05-07 09:00-手动结束");
  // Each of the four lines ends with a line break, the last one too.
  EXPECT_EQ(mp::agendaShareText("周会A", "05-07 09:00-05-07 10:30", "1234567", "https://x/y"),
            "会议名称 周会A\n会议时间 05-07 09:00-05-07 10:30\n会议号码 1234567\n会议链接 https://x/y\n");
  // A link not yet arrived: the fourth line carries what the record holds.
  EXPECT_EQ(mp::agendaShareText("A", "t", "1", ""), "会议名称 A\n会议时间 t\n会议号码 1\n会议链接 \n");
}

TEST(AgendaListClashes, PairsInListOrder) {
  // One hour in seconds. The cases count from 0, which stands for 09:00 in their names.
  const int64_t h = 3600;
  using In = mp::AgendaClashInput;
  struct Case {
    const char* name;
    std::vector<In> meetings;
    // One flag for each meeting, in the order of the input.
    std::vector<bool> clash;
  };
  // Two meetings clash when one starts before the other's end; a start exactly at the end does not
  // count. With an open end, nothing can start within that meeting, but its own start may still
  // fall within another. Status 3 and 4 are left out, and so is a meeting without a readable
  // start. Order in the list doesn't matter, and neighbours aren't enough: the third meeting can
  // clash with the first and leave the second alone.
  const Case cases[] = {
      {"09:00-10:00 and 09:30-11:00", {In{0, h, 1}, In{h / 2, 2 * h, 1}}, {true, true}},
      {"10:00 right after an end at 10:00", {In{0, h, 1}, In{h, 2 * h, 1}}, {false, false}},
      {"same start", {In{0, h, 1}, In{0, h, 2}}, {true, true}},
      {"third one clashes with the first",
       {In{0, 3 * h, 2}, In{3 * h, 4 * h, 1}, In{h, 2 * h, 1}},
       {true, false, true}},
      {"ended meetings do not count", {In{0, h, 3}, In{h / 2, h, 1}}, {false, false}},
      {"status 4 does not count", {In{0, h, 1}, In{h / 2, h, 4}}, {false, false}},
      {"nothing starts within a manual end", {In{0, std::nullopt, 2}, In{h / 2, h, 1}}, {false, false}},
      {"a manual end starting within another", {In{0, h, 2}, In{h / 2, std::nullopt, 1}}, {true, true}},
      {"an unreadable start clashes with nothing", {In{std::nullopt, h, 1}, In{0, h, 1}}, {false, false}},
      {"an earlier start later in the list", {In{h, 2 * h, 1}, In{0, 3 * h, 1}}, {true, true}},
      {"apart", {In{0, h, 1}, In{2 * h, 3 * h, 1}}, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mp::agendaClashes(c.meetings), c.clash);
  }
}

// The mark takes room in front of the name, so the name moves from 15 to 70 when it shows.
TEST(AgendaListStatus, InProgressMark) {
  EXPECT_TRUE(mp::agendaRowStatus(2).showStatus);
  EXPECT_EQ(mp::agendaRowStatus(2).nameLeading, 70);
  for (uint32_t s : {0u, 1u, 3u, 7u}) {
    EXPECT_FALSE(mp::agendaRowStatus(s).showStatus) << s;
    EXPECT_EQ(mp::agendaRowStatus(s).nameLeading, 15) << s;
  }
}

TEST(AgendaListHover, JoinButtonAndEarlyStartLimit) {
  struct Case {
    const char* name;
    bool video;
    uint32_t status;
    bool organizer;
    std::optional<int64_t> start;
    int64_t now;
    bool showJoin, enabled;
    mp::AgendaJoinAction action;
  };
  using A = mp::AgendaJoinAction;
  // Others may start from exactly 1800 seconds before, and 1801 is too early; the organizer may
  // start even when the start can't be read. The limit applies to status 1 only: status 2 joins a
  // day ahead, and status 5 stays enabled although its action is kNone. Without video the button
  // is not shown, yet joinEnabled remains true and the action is kNone.
  const Case cases[] = {
      {"31 minutes before, another organizer", true, 1, false, kStart, kStart - 31 * 60, true, false, A::kNone},
      {"1801 s before", true, 1, false, kStart, kStart - 1801, true, false, A::kNone},
      {"exactly 30 minutes before", true, 1, false, kStart, kStart - 1800, true, true, A::kConfirmStart},
      {"after the start", true, 1, false, kStart, kStart + 10, true, true, A::kConfirmStart},
      {"organizer a day before", true, 1, true, kStart, kStart - 86400, true, true, A::kConfirmStart},
      {"unreadable start, another organizer", true, 1, false, std::nullopt, kStart, true, false, A::kNone},
      {"unreadable start, organizer", true, 1, true, std::nullopt, kStart, true, true, A::kConfirmStart},
      {"in progress joins", true, 2, false, kStart, kStart - 86400, true, true, A::kJoin},
      {"other status: no limit, no action", true, 5, false, kStart, kStart - 86400, true, true, A::kNone},
      {"not video: no join button", false, 1, false, kStart, kStart - 86400, false, true, A::kNone},
      {"not video in progress", false, 2, true, kStart, kStart, false, true, A::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const mp::AgendaHoverButtons b = mp::agendaHoverButtons(c.video, c.status, c.organizer, c.start, c.now);
    EXPECT_EQ(b.showJoin, c.showJoin);
    EXPECT_TRUE(b.showMore);
    EXPECT_EQ(b.joinEnabled, c.enabled);
    // The tip gives the 30-minute limit as the reason for a disabled button.
    EXPECT_EQ(b.joinToolTip, c.enabled ? "" : "最早可提前30分钟召开会议");
    // This function takes status before video, the other way round from agendaHoverButtons. A bool
    // and a number convert into each other, so a swap would compile.
    EXPECT_EQ(mp::agendaJoinAction(c.status, c.video, c.organizer, c.start, c.now), c.action);
  }
}

TEST(AgendaListMenu, VersionNumbers) {
  struct Case {
    const char* text;
    double value;
  };
  // The number is read from the front up to a second dot or a letter, so 8.0.0.4.0 is 8.0. Leading
  // spaces are skipped, and a text without a number gives 0.
  const Case cases[] = {{"8.0.0.4.0", 8.0}, {"7.5.0.0", 7.5}, {"8.1", 8.1}, {"10", 10}, {"", 0},
                        {"abc", 0},         {" 9.2x", 9.2}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(mp::agendaVersionNumber(c.text), c.value) << c.text;
}

TEST(AgendaListMenu, EntriesByOrganizerStatusAndVersion) {
  struct Case {
    const char* name;
    bool video, organizer;
    uint32_t status;
    const char* version;
    std::vector<std::string> titles;
  };
  // Cancelling needs the organizer and a meeting not yet in progress. Editing also needs a version
  // of at least 8.0, so 7.5 and an empty version, which reads as 0, go without it. Copying depends
  // on video alone.
  const Case cases[] = {
      {"not video", false, true, 1, "8.1", {"查看详情"}},
      {"another organizer", true, false, 1, "8.1", {"查看详情", "复制会议信息"}},
      {"organizer, in progress", true, true, 2, "8.1", {"查看详情", "复制会议信息"}},
      {"organizer, 7.5.0.0", true, true, 1, "7.5.0.0", {"查看详情", "复制会议信息", "取消会议"}},
      {"organizer, 8.0.0.4.0", true, true, 1, "8.0.0.4.0", {"查看详情", "复制会议信息", "编辑会议", "取消会议"}},
      {"organizer, 8.1", true, true, 1, "8.1", {"查看详情", "复制会议信息", "编辑会议", "取消会议"}},
      {"organizer, no version", true, true, 1, "", {"查看详情", "复制会议信息", "取消会议"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> titles;
    for (const mp::AgendaMenuEntry& e : mp::agendaMenuEntries(c.video, c.organizer, c.status, c.version)) {
      titles.push_back(e.title);
    }
    EXPECT_EQ(titles, c.titles);
  }
  const auto all = mp::agendaMenuEntries(true, true, 1, "8.1");
  // Stops the test before the indexing below if an entry is missing.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_STREQ(all[0].objectName, "checkAgendaInformation");
  EXPECT_STREQ(all[1].objectName, "shareMeeting");
  EXPECT_STREQ(all[2].objectName, "editMeeting");
  EXPECT_STREQ(all[3].objectName, "cancelMeeting");
}

}  // namespace agendalist_test
