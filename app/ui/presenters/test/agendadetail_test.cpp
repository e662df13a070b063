/*
 * Checks the functions behind a meeting's detail page: reading and writing its times, choosing the
 * state of the join button, and filling and sizing the rows. Most tests walk a table of cases. The
 * current time is passed in as a number, so the button results don't depend on the clock. The row
 * tests share one flow: a measuring function fills an AgendaDetailRowState, agendaDetailCell and
 * agendaDetailRowHeight read it, and agendaDetailToggleFold changes it. A cell is a snapshot, so
 * it has to be built again after a toggle.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "meetingpresenters/agendadetailpresenter.h"

namespace agendadetail_test {

namespace mp = meetingpresenters;

// 2023-05-07 10:00:00 +08:00.
constexpr const char* kStartText = "2023-05-07T10:00:00+08:00";
// The instant of kStartText in Unix seconds, 02:00:00 UTC. The button cases pair the text with
// offsets from this number, so the two have to change together.
constexpr int64_t kStart = 1683424800;

// Measures by table: a text's width and wrapped height as listed (else 0).
struct TableMeasure {
  // Both maps are keyed by the exact text. If the presenter measures a string built differently,
  // it gets 0 and the expected fold or height no longer comes out.
  std::map<std::string, double> widths;
  std::map<std::string, double> heights;
  // The wrap width of each height request, in call order, so that a test can check both the width
  // used and the number of requests.
  std::vector<double> heightWidths;
  // The callbacks capture this, so the table must stay alive and in place for as long as the
  // returned measure is used. Entries added after this call are still seen.
  mp::AgendaDetailMeasure measure() {
    mp::AgendaDetailMeasure m;
    m.width = [this](const std::string& t) { return widths.count(t) ? widths.at(t) : 0.0; };
    m.height = [this](const std::string& t, double w) {
      heightWidths.push_back(w);
      return heights.count(t) ? heights.at(t) : 0.0;
    };
    return m;
  }
};

// ---- times

TEST(AgendaDetailTimes, PlatformTimesReadOnlyInTheirFixedForm) {
  struct Case {
    const char* text;
    // Empty when the text must be refused.
    std::optional<int64_t> seconds;
  };
  // The first four texts are one instant: 21:00 on the 6th at -05:00 is 02:00 UTC on the 7th, and
  // so is 10:00 at +08:00. February 29 is taken in 2024 and refused in 2023, so the day is checked
  // against the year. The refused texts each break the form in one way, such as a space for the T,
  // an offset without its colon, hour 25 or a trailing space.
  const Case cases[] = {
      {kStartText, kStart},
      {"2023-05-07T02:00:00Z", kStart},
      {"2023-05-07T02:00:00+00:00", kStart},
      {"2023-05-06T21:00:00-05:00", kStart},
      {"2024-02-29T00:00:00+00:00", 1709164800},
      {"2023-02-29T00:00:00+00:00", std::nullopt},
      {"2023-05-07 10:00:00", std::nullopt},
      {"2023-05-07T10:00:00+0800", std::nullopt},
      {"2023-05-07T25:00:00+08:00", std::nullopt},
      {"2023-05-07T10:00:00+08:00 ", std::nullopt},
      {"", std::nullopt},
      {"abcd-ef-ghTij:kl:mn+08:00", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(mp::agendaDetailParseTime(c.text), c.seconds) << c.text;
}

// These texts follow the date and clock written in the string, without moving them to another
// zone.
TEST(AgendaDetailTimes, DayTimeAndWeekdayTexts) {
  EXPECT_EQ(mp::agendaDetailMonthDay("2023-05-07T22:00:00+08:00"), "5月7日");
  EXPECT_EQ(mp::agendaDetailMonthDay("2023-12-25"), "12月25日");
  // A text too short to hold a date comes back unchanged, whereas a missing clock time gives an
  // empty text.
  EXPECT_EQ(mp::agendaDetailMonthDay("short"), "short");
  EXPECT_EQ(mp::agendaDetailHourMinute("2023-05-07T22:00:00+08:00"), "22:00");
  EXPECT_EQ(mp::agendaDetailHourMinute("2023-05-07"), "");
  EXPECT_EQ(mp::agendaDetailWeekday("2023-05-07T22:00:00+08:00"), "周日");
  // This instant is still Sunday, 17:00, in UTC. Monday is expected because the weekday belongs to
  // the written date.
  EXPECT_EQ(mp::agendaDetailWeekday("2023-05-08T01:00:00+08:00"), "周一");
  EXPECT_EQ(mp::agendaDetailWeekday("2024-02-29T01:00:00+08:00"), "周四");
  EXPECT_EQ(mp::agendaDetailWeekday("2023-05-07T22:00"), "周日");       // 16 characters
  EXPECT_EQ(mp::agendaDetailWeekday("2023-05-07T22:0"), std::nullopt);  // 15: none
}

TEST(AgendaDetailTimes, HeaderTimeTexts) {
  struct Case {
    const char* start;
    const char* end;
    bool combined;
    const char* date;
    const char* time;
    const char* dateAndTime;
  };
  // An end on the same day keeps date and time apart. An end on another day sets combined and
  // fills only dateAndTimeText, with a date on both sides. An empty end means the meeting is ended
  // by hand, and the words 手动结束 take the place of the end time.
  const Case cases[] = {
      {"2023-05-07T09:00:00+08:00", "2023-05-07T10:30:00+08:00", false, "5月7日 周日", "09:00-10:30", ""},
      {"2023-05-07T22:00:00+08:00", "2023-05-08T01:00:00+08:00", true, "", "", "5月7日 22:00-5月8日 01:00"},
      {"2023-05-07T22:00:00+08:00", "", false, "5月7日 周日", "22:00-手动结束", ""},
  };
  for (const Case& c : cases) {
    const mp::AgendaDetailTimeTexts t = mp::agendaDetailTimeTexts(c.start, c.end);
    EXPECT_EQ(t.combined, c.combined) << c.start;
    EXPECT_EQ(t.dateText, c.date) << c.start;
    EXPECT_EQ(t.timeText, c.time) << c.start;
    EXPECT_EQ(t.dateAndTimeText, c.dateAndTime) << c.start;
  }
}

// The copied form pads month and day to two digits, 05-07 where the header has 5月7日, and leaves
// out the weekday.
TEST(AgendaDetailTimes, CopiedTime) {
  EXPECT_EQ(mp::agendaDetailShareTime("2023-05-07T22:00:00+08:00", "2023-05-08T01:00:00+08:00"),
            "05-07 22:00-05-08 01:00");
  EXPECT_EQ(mp::agendaDetailShareTime("2023-05-07T22:00:00+08:00", ""), "05-07 22:00-手动结束");
}

// ---- buttons

TEST(AgendaDetailButtons, ByOrganizerStateAndTime) {
  using Img = mp::AgendaDetailButtonImage;
  struct Case {
    const char* name;
    bool organizer;
    uint32_t status;
    bool running;
    bool inThis;
    const char* start;
    int64_t now;
    bool enabled;
    const char* title;
    bool organizerView;
    Img image;
    // When the button has to be worked out again. It is set only while someone other than the
    // organizer waits for the 30-minute limit to pass.
    std::optional<int64_t> recheck;
  };
  // The limit is inclusive: at kStart - 1801 the button is still disabled and names 09:30, at
  // kStart - 1800 it is enabled. The title stays 马上召开 at the start itself and has become 加入会议 five
  // minutes later. An unreadable start keeps others out, with no time in the title and no recheck,
  // since waiting would not help. The organizer has no limit, and the organizer view shows only
  // before the meeting runs or ends.
  const Case cases[] = {
      {"other, 09:00", false, 1, false, false, kStartText, kStart - 3600, false, "09:30提前召开", false, Img::kJoin,
       kStart - 1800},
      {"other, 09:29:59", false, 1, false, false, kStartText, kStart - 1801, false, "09:30提前召开", false, Img::kJoin,
       kStart - 1800},
      {"other, 09:30:00", false, 1, false, false, kStartText, kStart - 1800, true, "马上召开", false, Img::kJoin,
       std::nullopt},
      {"other, 10:00:00", false, 1, false, false, kStartText, kStart, true, "马上召开", false, Img::kJoin,
       std::nullopt},
      {"other, 10:05", false, 1, false, false, kStartText, kStart + 300, true, "加入会议", false, Img::kJoin,
       std::nullopt},
      {"other, running", false, 2, true, false, kStartText, kStart - 3600, true, "加入会议", false, Img::kJoin,
       std::nullopt},
      {"other, ended", false, 3, false, false, kStartText, kStart - 3600, true, "加入会议", false, Img::kJoin,
       std::nullopt},
      {"other, unreadable start", false, 1, false, false, "2023-05-07 10:00:00", kStart, false, "马上召开", false,
       Img::kJoin, std::nullopt},
      {"organizer, 09:00", true, 1, false, false, kStartText, kStart - 3600, true, "马上召开", true, Img::kJoin,
       std::nullopt},
      {"organizer, running", true, 2, true, false, kStartText, kStart + 60, true, "加入会议", false, Img::kJoin,
       std::nullopt},
      {"organizer, ended", true, 3, false, false, kStartText, kStart + 60, true, "加入会议", false, Img::kJoin,
       std::nullopt},
      {"in this meeting", false, 2, true, true, kStartText, kStart + 60, true, "返回会议", false, Img::kBack,
       std::nullopt},
  };
  for (const Case& c : cases) {
    mp::AgendaDetailButtonInput in;
    in.isOrganizer = c.organizer;
    in.status = c.status;
    in.isRealInMeeting = c.running;
    in.isInThisMeeting = c.inThis;
    in.startTime = c.start;
    in.now = c.now;
    const mp::AgendaDetailButtonState s = mp::agendaDetailButtons(in);
    EXPECT_TRUE(s.touchAgendaButton) << c.name;
    EXPECT_EQ(s.agendaButtonEnabled, c.enabled) << c.name;
    EXPECT_EQ(s.agendaButtonTitle, c.title) << c.name;
    EXPECT_EQ(s.organizerButtonViewShown, c.organizerView) << c.name;
    // The title is checked only while the view shows; its value in the other cases is left open.
    if (c.organizerView) {
      EXPECT_EQ(s.organizerButtonTitle, "马上召开") << c.name;
    }
    EXPECT_EQ(s.agendaButtonImage, c.image) << c.name;
    EXPECT_EQ(s.recheckAt, c.recheck) << c.name;
    EXPECT_FALSE(s.agendaButtonHidden) << c.name;
  }
}

// Half an hour is taken off the clock as written. 00:10 wraps past midnight to 23:40, and a start
// in Z gives the same 09:30 as one at +08:00. A start that can't be read gives an empty title.
TEST(AgendaDetailButtons, EarlyStartTitleIsInTheStartsOwnClock) {
  EXPECT_EQ(mp::agendaDetailEarlyStartTitle("2023-05-07T10:00:00+08:00"), "09:30提前召开");
  EXPECT_EQ(mp::agendaDetailEarlyStartTitle("2023-05-07T00:10:00+08:00"), "23:40提前召开");
  EXPECT_EQ(mp::agendaDetailEarlyStartTitle("2023-05-07T10:00:00Z"), "09:30提前召开");
  EXPECT_EQ(mp::agendaDetailEarlyStartTitle("bad"), "");
}

// The table above covers status 1, 2 and 3, where the button is not hidden.
TEST(AgendaDetailButtons, StatusFourHidesTheJoinButton) {
  mp::AgendaDetailButtonInput in;
  in.status = 4;
  in.startTime = kStartText;
  in.now = kStart;
  EXPECT_TRUE(mp::agendaDetailButtons(in).agendaButtonHidden);
}

// With touchAgendaButton false, the join button is to be left as it is. The conference room view
// shows instead, and sharing and editing are hidden.
TEST(AgendaDetailButtons, MeetingWithoutVideoLeavesTheJoinButton) {
  mp::AgendaDetailButtonInput in;
  in.isVideoMeeting = false;
  in.startTime = kStartText;
  const mp::AgendaDetailButtonState s = mp::agendaDetailButtons(in);
  EXPECT_FALSE(s.touchAgendaButton);
  EXPECT_TRUE(s.conferenceRoomViewShown);
  EXPECT_TRUE(s.shareAndEditHidden);
  EXPECT_FALSE(s.organizerButtonViewShown);
}

// The badge follows isRealInMeeting; status keeps its default value throughout. A meeting without
// video that isn't running has the same text as one with video.
TEST(AgendaDetailButtons, Badge) {
  mp::AgendaDetailButtonInput in;
  in.startTime = kStartText;
  in.isRealInMeeting = true;
  EXPECT_EQ(mp::agendaDetailButtons(in).badgeText, "进行中");
  EXPECT_TRUE(mp::agendaDetailButtons(in).badgeRunning);
  in.isRealInMeeting = false;
  EXPECT_EQ(mp::agendaDetailButtons(in).badgeText, "未开始");
  in.isVideoMeeting = false;
  EXPECT_EQ(mp::agendaDetailButtons(in).badgeText, "未开始");
}

// ---- rows

TEST(AgendaDetailRows, RowsAndTitles) {
  struct Case {
    bool video, audience;
    std::vector<std::string> titles;
  };
  // A video meeting has seven rows and one without video has three, so an index means different
  // rows in the two: the participants are at 2 in the first and at 1 in the second. The audience
  // flag changes their title to 互动方 only when there is video.
  const Case cases[] = {
      {true, false, {"会议号码", "发起方", "与会方", "会议地址", "会议密码", "会议链接", "会议概要"}},
      {true, true, {"会议号码", "发起方", "互动方", "会议地址", "会议密码", "会议链接", "会议概要"}},
      {false, true, {"发起方", "与会方", "会议地址"}},
  };
  for (const Case& c : cases) {
    mp::AgendaDetailCellInput in;
    in.isVideoMeeting = c.video;
    in.isEnableAudience = c.audience;
    const std::vector<mp::AgendaDetailRow> rows = mp::agendaDetailRows(c.video);
    ASSERT_EQ(rows.size(), c.titles.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(mp::agendaDetailCell({}, in, static_cast<int>(i)).title, c.titles[i]) << i;
    }
  }
  // 7 is one past the last video row. An index outside the rows gives no row, on either side.
  EXPECT_EQ(mp::agendaDetailRowAt(true, 7), std::nullopt);
  EXPECT_EQ(mp::agendaDetailRowAt(false, -1), std::nullopt);
}

TEST(AgendaDetailRows, ParticipantsFoldAt251) {
  struct Case {
    double width;
    bool folds;
  };
  // The limit works on whole units: 250 still fits, while 250.4 counts as 251 and folds.
  const Case cases[] = {{250, false}, {250.4, true}, {251, true}, {120, false}};
  for (const Case& c : cases) {
    TableMeasure t;
    t.widths["张三、李四 共2人"] = c.width;
    // The height is asked for with " 查看" appended to the text, so the fold button's word is part
    // of what gets wrapped. 33.2 is rounded up to 34.
    t.heights["张三、李四 共2人 查看"] = 33.2;
    mp::AgendaDetailRowState s;
    mp::agendaDetailMeasureMembers(s, {"张三", "李四"}, t.measure());
    EXPECT_EQ(s.allMeetingMemberName, "张三、李四");
    EXPECT_EQ(s.allMeetingMemberCountName, "张三、李四 共2人");
    EXPECT_EQ(s.isDisplayCheckButton, c.folds) << c.width;
    mp::AgendaDetailCellInput in;
    const mp::AgendaDetailCellState cell = mp::agendaDetailCell(s, in, 2);
    // A folded row is as high as one that needs no folding.
    EXPECT_EQ(mp::agendaDetailRowHeight(s, true, 2), 40);
    // Without folding no height is stored, and the whole text with its count stands in the detail
    // label.
    if (!c.folds) {
      EXPECT_EQ(s.allMeetingMemberNameHeight, 0);
      EXPECT_FALSE(cell.foldButtonShown);
      EXPECT_TRUE(cell.detailShown);
      EXPECT_EQ(cell.detail, "张三、李四 共2人");
      continue;
    }
    EXPECT_EQ(s.allMeetingMemberNameHeight, 34);
    // One request, wrapped at the same 251 that decides the folding.
    EXPECT_EQ(t.heightWidths, std::vector<double>{251});
    EXPECT_TRUE(cell.foldButtonShown);
    EXPECT_EQ(cell.foldButtonTitle, "查看");
    // The tag is the row's index, the value that agendaDetailToggleFold takes.
    EXPECT_EQ(cell.foldButtonTag, 2);
    EXPECT_FALSE(cell.detailShown);
    EXPECT_TRUE(cell.memberLabelsShown);
    EXPECT_EQ(cell.memberName, "张三、李四");
    // While folded, names and count sit in separate labels, and the count reads 等2人 where the full
    // text has 共2人.
    EXPECT_EQ(cell.memberCount, "等2人");
    // Unfolded.
    ASSERT_TRUE(mp::agendaDetailToggleFold(s, true, 2));
    // The cell built before the toggle keeps its folded values, so a new one is needed here.
    const mp::AgendaDetailCellState open = mp::agendaDetailCell(s, in, 2);
    EXPECT_EQ(open.foldButtonTitle, "收起");
    EXPECT_TRUE(open.detailShown);
    EXPECT_FALSE(open.memberLabelsShown);
    EXPECT_EQ(open.detail, "张三、李四 共2人");
    EXPECT_EQ(open.detailHeight, 34);
    // The stored text height plus 23 for the space around it, 57 here.
    EXPECT_EQ(mp::agendaDetailRowHeight(s, true, 2), 34 + 23);
  }
}

// Without names the state holds empty texts, with no count of zero, and the cell turns that into
// 无. The table of measures is empty because nothing here needs a size.
TEST(AgendaDetailRows, NoParticipantsShowsNone) {
  TableMeasure t;
  mp::AgendaDetailRowState s;
  mp::agendaDetailMeasureMembers(s, {}, t.measure());
  EXPECT_EQ(s.allMeetingMemberName, "");
  EXPECT_EQ(s.allMeetingMemberCountName, "");
  const mp::AgendaDetailCellState cell = mp::agendaDetailCell(s, {}, 2);
  EXPECT_EQ(cell.detail, "无");
  EXPECT_FALSE(cell.foldButtonShown);
}

TEST(AgendaDetailRows, SummaryHeights) {
  struct Case {
    const char* brief;
    double height;
    bool button;
    double rowFolded;
    const char* foldTitle;
    double detailHeight;
    double rowUnfolded;
  };
  // A row is the text height plus 23, with the text at least 17 high, so 12 and 17 both give 40.
  // Up to 80 the summary is shown whole, in a row of 103. 80.3 rounds up to 81 and passes the
  // limit: the text is cut at 80 and the row gets 10 more for the button, 113. Unfolded it is 81 +
  // 23 = 104.
  const Case cases[] = {
      {"eighty", 80, false, 103, "", 80, 103}, {"eighty-one", 80.3, true, 113, "展开", 80, 81 + 23},
      {"one line", 17, false, 40, "", 17, 40}, {"thin", 12, false, 40, "", 17, 40},
      {"", 0, false, 40, "", 17, 40},
  };
  for (const Case& c : cases) {
    TableMeasure t;
    t.heights[c.brief] = c.height;
    mp::AgendaDetailRowState s;
    mp::agendaDetailMeasureBrief(s, c.brief, t.measure());
    EXPECT_EQ(s.isDisplayBriefButton, c.button) << c.brief;
    EXPECT_EQ(mp::agendaDetailRowHeight(s, true, 6), c.rowFolded) << c.brief;
    mp::AgendaDetailCellInput in;
    in.brief = c.brief;
    const mp::AgendaDetailCellState cell = mp::agendaDetailCell(s, in, 6);
    EXPECT_EQ(cell.detail, *c.brief ? std::string(c.brief) : std::string("无")) << c.brief;
    EXPECT_EQ(cell.foldButtonShown, c.button) << c.brief;
    EXPECT_EQ(cell.foldButtonTitle, c.foldTitle) << c.brief;
    EXPECT_EQ(cell.detailHeight, c.detailHeight) << c.brief;
    EXPECT_EQ(cell.foldButtonBottom, c.button ? 10 : 0) << c.brief;
    // One case in the table folds, so the 81 below can be a fixed number. A second folding case
    // with another height would need its own column.
    if (c.button) {
      ASSERT_TRUE(mp::agendaDetailToggleFold(s, true, 6));
      EXPECT_EQ(mp::agendaDetailRowHeight(s, true, 6), c.rowUnfolded) << c.brief;
      const mp::AgendaDetailCellState open = mp::agendaDetailCell(s, in, 6);
      EXPECT_EQ(open.foldButtonTitle, "收起");
      EXPECT_EQ(open.detailHeight, 81);
      EXPECT_EQ(open.foldButtonBottom, 0);
    }
  }
}

// An empty summary leaves the state as it was, here a height of 120 and the button flag. A state
// used again for another meeting would therefore keep the earlier values.
TEST(AgendaDetailRows, AnEmptyBriefChangesNothing) {
  TableMeasure t;
  mp::AgendaDetailRowState s;
  s.meetingBriefHeight = 120;
  s.isDisplayBriefButton = true;
  mp::agendaDetailMeasureBrief(s, "", t.measure());
  EXPECT_EQ(s.meetingBriefHeight, 120);
  EXPECT_TRUE(s.isDisplayBriefButton);
}

TEST(AgendaDetailRows, PasswordWidthAndCopyButton) {
  struct Case {
    bool has;
    double width;
    const char* detail;
    bool shown;
    double leading;
  };
  // The copy button stands 34 after the password: 40 gives 74 and 57 gives 91. The detail stays
  // empty when there is a password, which has its own label; without one the detail is 无 and the
  // leading is 0.
  const Case cases[] = {{true, 40, "", true, 74}, {true, 57, "", true, 91}, {false, 0, "无", false, 0}};
  for (const Case& c : cases) {
    mp::AgendaDetailCellInput in;
    in.hasPassword = c.has;
    in.passwordWidth = c.width;
    const mp::AgendaDetailCellState cell = mp::agendaDetailCell({}, in, 4);
    EXPECT_EQ(cell.detail, c.detail);
    EXPECT_EQ(cell.passwordShown, c.shown);
    EXPECT_EQ(cell.copyButtonShown, c.shown);
    EXPECT_EQ(cell.passwordWidth, c.width);
    EXPECT_EQ(cell.copyButtonLeading, c.leading);
    if (c.shown) {
      EXPECT_EQ(cell.copyButtonTag, 4);
    }
    EXPECT_EQ(mp::agendaDetailRowHeight({}, true, 4), 40);
  }
}

TEST(AgendaDetailRows, NumberPlaceOrganizerAndLink) {
  mp::AgendaDetailCellInput in;
  // The number is handled as text, so its leading zeros must survive.
  in.meetingE164 = "0001234";
  in.organizer = "Org";
  in.rooms = "A,B";
  const mp::AgendaDetailCellState number = mp::agendaDetailCell({}, in, 0);
  EXPECT_EQ(number.detail, "0001234");
  EXPECT_TRUE(number.copyButtonShown);
  EXPECT_EQ(number.copyButtonTag, 0);
  // No measured width is passed in for this row, unlike the password row, where the button moves
  // with the text.
  EXPECT_EQ(number.copyButtonLeading, 60);
  EXPECT_EQ(mp::agendaDetailCell({}, in, 1).detail, "Org");
  EXPECT_EQ(mp::agendaDetailCell({}, in, 3).detail, "A,B");
  // The link row: "无" without a link, 76 high either way.
  const mp::AgendaDetailCellState none = mp::agendaDetailCell({}, in, 5);
  EXPECT_EQ(none.detail, "无");
  EXPECT_EQ(none.detailHeight, 17);
  EXPECT_FALSE(none.linkButtonShown);
  EXPECT_EQ(mp::agendaDetailRowHeight({}, true, 5), 76);
  in.shareConfLinkString = "https://m.example/j/1";
  const mp::AgendaDetailCellState link = mp::agendaDetailCell({}, in, 5);
  EXPECT_EQ(link.detail, "https://m.example/j/1");
  // A link gets a taller label, 36 where 无 has 17. The row height doesn't depend on it.
  EXPECT_EQ(link.detailHeight, 36);
  EXPECT_TRUE(link.linkButtonShown);
  in.rooms.clear();
  EXPECT_EQ(mp::agendaDetailCell({}, in, 3).detail, "无");
  // Rooms are joined with a plain comma, names with the Chinese 、 mark.
  EXPECT_EQ(mp::agendaDetailJoinRooms({"A", "B", "C"}), "A,B,C");
  EXPECT_EQ(mp::agendaDetailJoinNames({"张三", "李四"}), "张三、李四");
}

TEST(AgendaDetailRows, MeetingWithoutVideoFoldsByTagOne) {
  TableMeasure t;
  // 300 is over the limit of 251, so the row can fold.
  t.widths["a、b 共2人"] = 300;
  t.heights["a、b 共2人 查看"] = 40;
  mp::AgendaDetailRowState s;
  mp::agendaDetailMeasureMembers(s, {"a", "b"}, t.measure());
  mp::AgendaDetailCellInput in;
  in.isVideoMeeting = false;
  const mp::AgendaDetailCellState cell = mp::agendaDetailCell(s, in, 1);
  EXPECT_EQ(cell.title, "与会方");
  EXPECT_EQ(cell.foldButtonTag, 1);
  // Without video, 2 is the address row and 6 is no row. Both are refused and leave the fold
  // alone, so the toggle by tag 1 is the one that opens the row.
  EXPECT_FALSE(mp::agendaDetailToggleFold(s, false, 2));
  EXPECT_FALSE(mp::agendaDetailToggleFold(s, false, 6));
  EXPECT_TRUE(mp::agendaDetailToggleFold(s, false, 1));
  // The measured 40 plus 23.
  EXPECT_EQ(mp::agendaDetailRowHeight(s, false, 1), 63);
  EXPECT_EQ(mp::agendaDetailRowHeight(s, false, 2), 40);
  EXPECT_FALSE(mp::agendaDetailToggleFold(s, true, 0));
}

}  // namespace agendadetail_test
