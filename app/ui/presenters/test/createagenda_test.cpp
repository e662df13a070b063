/*
 * Pins the free functions that shape a new agenda form: the proposed start time, the duration and
 * brief texts, the confirm checks and the time picker rows. The tests share no state, and most
 * walk a table of inputs with literal results, so a change of a threshold or a wording shows up as
 * a named row. The start time test passes the clock in as a number, so no result depends on when
 * it runs.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "meetingpresenters/createagendapresenter.h"

namespace createagenda_test {

namespace mp = meetingpresenters;

// Taking off the remainder makes the value a multiple of 900 s whatever base is written here. This
// base already is one, since 1'800'000'000 / 900 = 2'000'000, so nothing is taken off.
constexpr int64_t kQuarter = 1'800'000'000 - 1'800'000'000 % 900;  // a quarter hour

// The distance between start and now counts in both directions and includes 180 s: at 180 the
// start moves on by 900, at 181 it stays. The clock times in the names are illustrations; kQuarter
// stands for a different quarter from row to row. In the last row now is a whole day later, so
// comparing times of day alone would see a distance of 0 and move the start wrongly.
TEST(CreateAgendaPresenter, NearNowStartsMoveOnByAQuarter) {
  struct Case {
    const char* name;
    int64_t start, now, expected;
  };
  const Case cases[] = {
      {"10:10:00 gives 10:15 (300 s away)", kQuarter, kQuarter - 300, kQuarter},
      {"10:12:30 gives 10:30 (150 s away)", kQuarter, kQuarter - 150, kQuarter + 900},
      {"10:00:20 on the quarter gives 10:15", kQuarter, kQuarter + 20, kQuarter + 900},
      {"10:11:59 gives 10:15 (181 s away)", kQuarter, kQuarter - 181, kQuarter},
      {"exactly 180 s ahead moves", kQuarter, kQuarter - 180, kQuarter + 900},
      {"exactly 180 s behind moves", kQuarter, kQuarter + 180, kQuarter + 900},
      {"181 s behind stays", kQuarter, kQuarter + 181, kQuarter},
      {"23:44 gives 00:00 next day (23:45 near)", kQuarter, kQuarter - 60, kQuarter + 900},
      {"23:50 gives 00:00 (600 s away)", kQuarter, kQuarter - 600, kQuarter},
      {"far past stays (no wrap)", kQuarter, kQuarter + 86'400, kQuarter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mp::createAgendaNormalStart(c.start, c.now), c.expected);
  }
}

// The manual flag replaces the text whatever the hours and minutes are, while the acceptance check
// is not given the flag at all. Zero hours and minutes still have a text, "0小时", so refusing that
// choice rests on createAgendaDurationAccepted alone.
TEST(CreateAgendaPresenter, DurationTextsAndTheZeroRefusal) {
  struct Case {
    bool manual;
    uint32_t h, m;
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {false, 4, 0, "4小时", true},         {false, 0, 45, "45分钟", true}, {false, 2, 0, "2小时", true},
      {false, 1, 30, "1小时 30分钟", true}, {false, 0, 0, "0小时", false},  {true, 1, 30, "手动结束", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(mp::createAgendaDurationText(c.manual, c.h, c.m), c.text);
    EXPECT_EQ(mp::createAgendaDurationAccepted(c.h, c.m), c.accepted);
  }
  // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
  // addresses.
  EXPECT_STREQ(mp::kCreateAgendaShortestDurationText, "会议时长最小15分钟");
}

// The rows fix three heights for a text height h. The first is h held between 20 and 160, plus 8;
// the second is that held value plus 305, but at least 370; the third is h with a floor of 20 and
// no cap. For h = 66 this gives 74, 371 and 66, and for h = 200 it gives 168, 465 and 200. The
// pair 65 and 66 brackets the point where the second height starts to grow.
TEST(CreateAgendaPresenter, BriefHeights) {
  struct Case {
    int h;
    mp::CreateAgendaBriefHeights heights;
  };
  const Case cases[] = {
      {0, {28, 370, 20}},     {19, {28, 370, 20}},    {20, {28, 370, 20}},    {64, {72, 370, 64}},
      {65, {73, 370, 65}},    {66, {74, 371, 66}},    {100, {108, 405, 100}}, {159, {167, 464, 159}},
      {160, {168, 465, 160}}, {200, {168, 465, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h);
    EXPECT_EQ(mp::createAgendaBriefHeights(c.h), c.heights);
  }
  // The offset is negative: 160 - 200 = -40. An unchanged height of 200 gives no value, which is
  // different from an offset of 0.
  EXPECT_EQ(mp::createAgendaBriefScrollY(200, 160), std::optional<int>(-40));
  EXPECT_EQ(mp::createAgendaBriefScrollY(200, 200), std::nullopt);
  EXPECT_EQ(mp::createAgendaBriefScrollY(100, 20), std::nullopt);  // below 160 the box grows instead
  EXPECT_EQ(mp::createAgendaBriefCounterText(500), "500/500");
}

TEST(CreateAgendaPresenter, Texts) {
  EXPECT_EQ(mp::createAgendaParticipantsButtonText(3), "添加 (3)");
  EXPECT_EQ(mp::createAgendaRoomsText({}), "");
  EXPECT_EQ(mp::createAgendaRoomsText({"A"}), "A");
  EXPECT_EQ(mp::createAgendaRoomsText({"A", "B", "C"}), "A,B,C");
  EXPECT_EQ(mp::createAgendaDefaultSubject("Alice"), "Alice的会议");
}

// Each refused row leaves the flags of the later checks set as well, so the expected refusal can
// come only from the order of the checks. Reordering them makes a row report a different reason.
TEST(CreateAgendaPresenter, ConfirmChecksInTheirOrder) {
  using R = mp::CreateAgendaConfirmRefusal;
  struct Case {
    mp::CreateAgendaConfirmFacts facts;
    R refusal;
    const char* message;
  };
  const Case cases[] = {
      {{false, true, true, true, true}, R::kNoNetwork, "网络异常，请检查网络设置。"},
      {{true, true, true, true, true}, R::kListRefreshing, "正在连接中，请稍后再试"},
      {{true, false, true, true, true}, R::kNoSubject, "请输入会议名称"},
      {{true, false, false, true, true}, R::kConnecting, "正在连接服务器，请稍候再试 "},
      {{true, false, false, false, true}, R::kStartInPast, "开始时间早于当前时间，请重新选择"},
      {{true, false, false, false, false}, R::kNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(mp::createAgendaConfirmCheck(c.facts), c.refusal);
    // Messages are compared exactly, including the trailing space of the kConnecting text.
    EXPECT_EQ(mp::createAgendaConfirmMessage(c.refusal), c.message);
  }
  // Without a network the supplied text "x" is dropped. With one, the supplied text wins, and an
  // absent and an empty text both fall back to the general message, so the user never gets a blank
  // one.
  EXPECT_EQ(mp::createAgendaBookingFailureText(false, std::string("x")), "网络异常，请检查网络设置。");
  EXPECT_EQ(mp::createAgendaBookingFailureText(true, std::string("会议室已被占用")), "会议室已被占用");
  EXPECT_EQ(mp::createAgendaBookingFailureText(true, std::nullopt), "预约失败，请稍候再试");
  EXPECT_EQ(mp::createAgendaBookingFailureText(true, std::string()), "预约失败，请稍候再试");
}

TEST(CreateAgendaPresenter, PickerRows) {
  const std::vector<std::string>& hours = mp::createAgendaPickerHours();
  // ASSERT stops the test on a wrong size, because the indexing below would otherwise read past
  // the end of the vector.
  ASSERT_EQ(hours.size(), 24u);
  EXPECT_EQ(hours[0], "00");
  EXPECT_EQ(hours[9], "09");
  EXPECT_EQ(hours[10], "10");
  EXPECT_EQ(hours[23], "23");
  EXPECT_EQ(mp::createAgendaPickerMinutes(), (std::vector<std::string>{"00", "15", "30", "45"}));
  struct Case {
    int64_t minutes;
    std::optional<int> row;
  };
  // A minute value needs an exact row: 20 is not rounded to 15, and -15 has none although it is a
  // multiple of 15.
  for (const Case& c :
       {Case{0, 0}, Case{15, 1}, Case{30, 2}, Case{45, 3}, Case{20, std::nullopt}, Case{-15, std::nullopt}}) {
    EXPECT_EQ(mp::createAgendaPickerMinuteRow(c.minutes), c.row) << c.minutes;
  }
  // The way back has no empty result. Row 4 gives 0 rather than 60, and so does -1, so a row out
  // of range can't be told from row 0.
  for (int64_t row : {0, 1, 2, 3, 4, -1}) {
    EXPECT_EQ(mp::createAgendaPickerMinutesOfRow(row), row >= 1 && row <= 3 ? 15 * row : 0) << row;
  }
}

}  // namespace createagenda_test
