// TimeUtil: the conversions and display texts as tables of cases, under
// TZ=UTC in the zh_CN locale (the views' locale), with en_US and
// Asia/Shanghai where the calendar or the zone makes the difference.

#include <gtest/gtest.h>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "orb/timeutil.h"
#include "orb/utilconsole.h"
#include "zurtest/scoped_env.h"

namespace orb {
namespace timeutil_test {

// Saturday 2024-03-16 10:00:00 UTC.
constexpr double kNow = 1710583200;
// Tuesday 2024-03-05 09:07:41 UTC.
constexpr double kStamp = 1709629661;

// Runs TimeUtil over tables of texts and stamps in a fixed zone and locale. The fixture saves
// ICU's process-wide defaults, sets UTC and zh_CN before each test and puts the saved ones back
// afterwards; a test that needs another calendar or zone switches with UseLocale or UseZone.
// Functions that depend on the present get it as an argument, mostly kNow, so results do not vary
// with the clock. ConsoleLines gathers what the console hook receives, in a function static
// because the hook's lambda captures nothing, and is emptied in SetUp.
std::vector<std::string>& ConsoleLines() {
  static std::vector<std::string> lines;
  return lines;
}

class TimeUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedLocale_ = icu::Locale::getDefault();
    // createDefault hands over a copy that the caller owns, so it stays valid when the default is
    // replaced below.
    savedZone_.reset(icu::TimeZone::createDefault());
    // The local zone as the host tells it: TZ.
    env_.Set("TZ", "UTC");
    // TZ must be set before this line, because detectHostTimeZone looks at the host's settings at
    // the time of the call. adoptDefault takes ownership of the zone, so it is not deleted here.
    icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
    UseLocale("zh_CN");
    ConsoleLines().clear();
    SetUtilConsoleHookForTest([](const char* line) { ConsoleLines().push_back(line); });
  }
  void TearDown() override {
    SetUtilConsoleHookForTest(nullptr);
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(savedLocale_, status);
    // Unlike adoptDefault, setDefault copies, so savedZone_ keeps its own object and frees it with
    // the fixture.
    icu::TimeZone::setDefault(*savedZone_);
  }
  // The change lasts until the next call or TearDown and leaves the zone alone. A test can
  // therefore call it midway to compare two locales.
  static void UseLocale(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name), status);
    ASSERT_TRUE(U_SUCCESS(status)) << name;
  }
  static void UseZone(const char* id) { icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(id)); }

 private:
  zurtest::ScopedEnv env_;
  icu::Locale savedLocale_;
  std::unique_ptr<icu::TimeZone> savedZone_;
};

TEST_F(TimeUtilTest, TheLocalZoneIsTz) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  // The raw offset is in milliseconds east of UTC, without daylight saving time.
  EXPECT_EQ(zone->getRawOffset(), 0);
  EXPECT_EQ(TimeUtil::timeStringWithStamp(0, 4), "1970-01-01 00:00:00");
}

TEST_F(TimeUtilTest, PatternsAndTextsByType) {
  // The quarter second shows that shorter patterns cut the fraction off while .SSS prints it as
  // 250. Type 6 writes a zero offset as Z. Numbers outside 0 to 13 have an empty pattern and give
  // an empty text.
  const struct {
    int32_t type;
    const char* pattern;
    const char* text;  // kStamp + 0.25 s in that pattern
  } cases[] = {
      {0, "yyyy-MM", "2024-03"},
      {1, "yyyy-MM-dd", "2024-03-05"},
      {2, "yyyy-MM-dd HH", "2024-03-05 09"},
      {3, "yyyy-MM-dd HH:mm", "2024-03-05 09:07"},
      {4, "yyyy-MM-dd HH:mm:ss", "2024-03-05 09:07:41"},
      {5, "yyyy-MM-dd HH:mm:ss.SSS", "2024-03-05 09:07:41.250"},
      {6, "yyyy-MM-dd'T'HH:mm:ssXXX", "2024-03-05T09:07:41Z"},
      {7, "MM-dd", "03-05"},
      {8, "MM-dd HH", "03-05 09"},
      {9, "MM-dd HH:mm", "03-05 09:07"},
      {10, "MM-dd HH:mm:ss", "03-05 09:07:41"},
      {11, "MM-dd HH:mm:ss.SSS", "03-05 09:07:41.250"},
      {12, "HH:mm", "09:07"},
      {13, "yyyyMMddHHmmss", "20240305090741"},
      {14, "", ""},
      {-1, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimeUtil::dateFormatWithType(c.type), c.pattern) << c.type;
    EXPECT_EQ(TimeUtil::timeStringWithStamp(kStamp + 0.25, c.type), c.text) << c.type;
    // The same result is expected from the function that takes the type first and the time second.
    EXPECT_EQ(TimeUtil::getCurrentLocalTime(c.type, kStamp + 0.25), c.text) << c.type;
  }
}

TEST_F(TimeUtilTest, TimeStampsOfTexts) {
  // 0 stands for every failure, and for 1970-01-01 00:00:00 UTC as well, so callers cannot tell
  // the two apart. The pattern must cover the whole text: trailing words or a missing time fail,
  // and month 13 is not carried into the next year. An offset in the text beats the local zone:
  // 09:07:41+08:00 is 8 * 3600 seconds earlier than 09:07:41 UTC.
  const struct {
    const char* text;
    int32_t type;
    uint32_t expected;
  } cases[] = {
      {"2024-03-05 09:07:41", 4, 1709629661},
      {"2024-03-05 09:07:41.999", 5, 1709629661},  // fraction dropped
      {"2024-03-05", 1, 1709596800},
      {"2024-03-05T09:07:41+08:00", 6, 1709629661 - 8 * 3600},
      {"2024-03-05T09:07:41Z", 6, 1709629661},
      {"20240305090741", 13, 1709629661},
      {"2024-03-05 09:07", 3, 1709629620},
      {"not a time", 4, 0},
      {"2024-03-05 09:07:41 and more", 4, 0},
      {"2024-13-05 09:07:41", 4, 0},
      {"2024-03-05", 4, 0},
      {"", 4, 0},
      {"2024-03-05 09:07:41", 14, 0},
      {"1969-12-31 23:59:59", 4, 0},  // before 1970: no unsigned value
  };
  for (const auto& c : cases) EXPECT_EQ(TimeUtil::timeStampWithString(c.text, c.type), c.expected) << c.text;
}

TEST_F(TimeUtilTest, TextsReadInTheLocalZone) {
  UseZone("Asia/Shanghai");
  // 08:00 in Shanghai, 8 hours ahead of UTC, is midnight UTC of the same day.
  EXPECT_EQ(TimeUtil::timeStampWithString("2024-03-05 08:00:00", 4), 1709596800u);
  EXPECT_EQ(TimeUtil::timeStringWithStamp(1709596800, 4), "2024-03-05 08:00:00");
  // From an hour upwards the seconds are shown as a local time of day counted from 1970: one hour
  // after midnight UTC is 09:00:00 here. Below an hour only minutes and seconds appear, so 65
  // gives 01:05 without the zone's 8 hours.
  EXPECT_EQ(TimeUtil::convertTime(3600), "09:00:00");
  EXPECT_EQ(TimeUtil::convertTime(65), "01:05");
}

// A text read again after the default zone or locale changed is read in the
// new ones, not in those of the first reading.
TEST_F(TimeUtilTest, ReadingsFollowAChangedZoneAndLocale) {
  // UTC comes first and last, so a formatter kept from an earlier zone would give a wrong answer
  // on the second or the third turn. The two stamps lie 28800 seconds, 8 hours, apart.
  const struct {
    const char* zone;
    uint32_t expected;
  } zones[] = {{"UTC", 1709625600u}, {"Asia/Shanghai", 1709596800u}, {"UTC", 1709625600u}};
  for (const auto& z : zones) {
    UseZone(z.zone);
    EXPECT_EQ(TimeUtil::timeStampWithString("2024-03-05 08:00:00", 4), z.expected) << z.zone;
    EXPECT_EQ(TimeUtil::timeStringWithStamp(z.expected, 4), "2024-03-05 08:00:00") << z.zone;
  }
  // The week's first day is the locale's: Monday in zh_CN, Sunday in en_US.
  const double now = 1704103200;  // Monday 2024-01-01 10:00
  // The week that counts is the one holding yesterday, Sunday 2023-12-31. Counted from Monday it
  // includes Saturday the 30th, which gets its weekday name; counted from Sunday it has only just
  // begun, so the 30th gets its date, with the year because that differs from the current one.
  const struct {
    const char* locale;
    const char* expected;
  } locales[] = {{"zh_CN", "星期六"}, {"en_US", "2023-12-30"}, {"zh_CN", "星期六"}};
  for (const auto& l : locales) {
    UseLocale(l.locale);
    EXPECT_EQ(TimeUtil::sendMessageTimeString("2023-12-30 08:00:00", now), l.expected) << l.locale;
  }
}

TEST_F(TimeUtilTest, Now) {
  EXPECT_EQ(TimeUtil::getCurrentLocalTime(kNow), "2024-03-16 10:00:00");
  EXPECT_EQ(TimeUtil::getCurrentPreciseSystemTime(kNow + 0.5), "2024-03-16 10:00:00.500");
  EXPECT_EQ(TimeUtil::getCurrentLocalTimeStamp(kNow + 0.5), kNow + 0.5);
  // The system clock by default.
  const double before = TimeUtil::systemNow();
  const double stamp = TimeUtil::getCurrentLocalTimeStamp();
  // The clock moves between the calls, so the stamp is only bounded: not before the first reading
  // and less than a minute after it.
  EXPECT_GE(stamp, before);
  EXPECT_LT(stamp - before, 60.0);
  // The text itself changes with the clock; 19 is the length of yyyy-MM-dd HH:mm:ss.
  EXPECT_EQ(TimeUtil::getCurrentLocalTime().size(), 19u);
}

TEST_F(TimeUtilTest, MonthDayTimeInEnUs) {
  const std::optional<double> date = TimeUtil::nsstringToDate("03-05 09:07:41");
  ASSERT_TRUE(date);
  // The text has no year, so the date is compared by formatting it again with the yearless pattern
  // 10 rather than by its number.
  EXPECT_EQ(TimeUtil::timeStringWithStamp(*date, 10), "03-05 09:07:41");
  EXPECT_FALSE(TimeUtil::nsstringToDate(""));
  EXPECT_FALSE(TimeUtil::nsstringToDate("2024-03-05 09:07:41"));
}

TEST_F(TimeUtilTest, TodayAndSameDay) {
  // The first ten characters are compared with today's date, and something must follow them. What
  // follows is not checked, which is why a lone x is enough.
  const struct {
    const char* text;
    bool today;
  } today[] = {
      {"2024-03-16", false},  // the date alone: 10 characters
      {"2024-03-16 00:00:01", true},
      {"2024-03-16 23:59:59", true},
      {"2024-03-16x", true},  // any time behind it
      {"2024-03-15 10:00:00", false},
      {"2024/03/16 10:00:00", false},
      {"", false},
  };
  for (const auto& c : today) EXPECT_EQ(TimeUtil::isTodayFromTimeString(c.text, kNow), c.today) << c.text;

  // Both texts need date and time: the same day given once without a time does not count, nor do
  // two empty texts.
  const struct {
    const char* first;
    const char* second;
    bool same;
  } days[] = {
      {"2024-03-05 00:00:00", "2024-03-05 23:59:59", true},
      {"2024-03-05 23:59:59", "2024-03-06 00:00:00", false},
      {"2024-03-05 10:00:00", "2023-03-05 10:00:00", false},
      {"2024-03-05 10:00:00", "2024-03-05", false},
      {"", "", false},
  };
  for (const auto& c : days) {
    EXPECT_EQ(TimeUtil::isSameDayWithFirstTimeString(c.first, c.second), c.same) << c.first << " / " << c.second;
  }
}

TEST_F(TimeUtilTest, CompileTimeAndDate) {
  EXPECT_EQ(TimeUtil::setCompileTime("16:58:27"), "165827");
  // The set functions also store their result, and the current functions return what was stored
  // last.
  EXPECT_EQ(TimeUtil::currentCompileTime(), "165827");
  EXPECT_EQ(TimeUtil::setCompileDate("Dec 21 2023"), "20231221");
  EXPECT_EQ(TimeUtil::currentCompileDate(), "20231221");
  EXPECT_EQ(TimeUtil::setCompileDate("Dec  1 2023"), "20231201");  // a one-digit day as the compiler writes it
  EXPECT_EQ(TimeUtil::setCompileDate("21.12.2023"), "");
  EXPECT_EQ(TimeUtil::setCompileTime("late"), "");
  // Stamps that are no time or date of the day give nothing.
  const std::pair<const char*, const char*> times[] = {
      {"00:00:00", "000000"}, {"23:59:59", "235959"}, {"24:00:00", ""}, {"12:60:00", ""},
      {"16:58", ""},          {"16:58:27:01", ""},   {"1a:58:27", ""}, {"", ""},
  };
  for (const auto& [recorded, digits] : times) EXPECT_EQ(TimeUtil::setCompileTime(recorded), digits) << recorded;
  // Month names match in lower case too, the day has to lie in the month's range, and the year
  // needs four digits. Anything else gives an empty text instead of a partly filled one.
  const std::pair<const char*, const char*> dates[] = {
      {"Jan 1 2027", "20270101"}, {"sep 30 2024", "20240930"}, {"Dec 32 2023", ""}, {"Dec 0 2023", ""},
      {"Foo 1 2023", ""},         {"Dec 1 23", ""},             {"Dec 1", ""},       {"", ""},
  };
  for (const auto& [recorded, digits] : dates) EXPECT_EQ(TimeUtil::setCompileDate(recorded), digits) << recorded;

  // The build's own record.
  const std::string time = TimeUtil::setCompileTime();
  EXPECT_EQ(time.size(), 6u);
  EXPECT_EQ(TimeUtil::currentCompileTime(), time);
  const std::string date = TimeUtil::setCompileDate();
  // Fatal because substr(4, 2) on an empty text would throw. getCurrentDate is expected to give
  // the stored build date with dashes, not today's.
  ASSERT_EQ(date.size(), 8u);
  EXPECT_EQ(TimeUtil::getCurrentDate(), date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2));
}

TEST_F(TimeUtilTest, Durations) {
  // Hours run on past a day: 90061 = 25 * 3600 + 61 gives 25:01:01, and from 100 hours the field
  // grows to three digits. -1 reads as the last second of a day.
  const struct {
    int64_t seconds;
    const char* duration;
  } durations[] = {
      {0, "00:00:00"},      {59, "00:00:59"},      {3725, "01:02:05"},       {86399, "23:59:59"},
      {86400, "24:00:00"},  {90000, "25:00:00"},   {90061, "25:01:01"},      {360000, "100:00:00"},
      {-1, "23:59:59"},
  };
  for (const auto& c : durations) {
    EXPECT_EQ(TimeUtil::getTimeStringWithDurationSeconds(c.seconds), c.duration) << c.seconds;
  }

  // The hour field appears only from 3600 seconds on: 3599 is 59:59 and 3600 is 01:00:00. Hours
  // are not wrapped at 24 here either.
  const struct {
    uint32_t seconds;
    const char* text;
  } hourMinute[] = {
      {0, "00:00"}, {59, "00:59"}, {3599, "59:59"}, {3600, "01:00:00"}, {3725, "01:02:05"}, {360000, "100:00:00"},
  };
  for (const auto& c : hourMinute) {
    EXPECT_EQ(TimeUtil::getHourAndMinuteFormatWithSeconds(c.seconds), c.text) << c.seconds;
  }

  // In contrast to the durations above, this one wraps at a day: 90061 - 86400 = 3661 seconds,
  // shown as 01:01:01.
  const struct {
    int64_t seconds;
    const char* text;
  } timeOfDay[] = {
      {65, "01:05"}, {3599, "59:59"}, {3600, "01:00:00"}, {86399, "23:59:59"}, {90061, "01:01:01"},
  };
  for (const auto& c : timeOfDay) EXPECT_EQ(TimeUtil::convertTime(c.seconds), c.text) << c.seconds;

  // The parts between colons are hours, minutes and seconds in that order; missing ones count as
  // zero, so "5" is five hours. Zero parts are left out and leading zeros dropped, and when
  // nothing remains the text is zero seconds rather than empty.
  const struct {
    const char* hms;
    const char* text;
  } personal[] = {
      {"1:0:5", "1时5秒"},   {"0:0:0", "0秒"},          {"01:30:00", "1时30分钟"}, {"0:0:9", "9秒"},
      {"2:3:4", "2时3分钟4秒"}, {"00:45:00", "45分钟"}, {"", "0秒"},              {"5", "5时"},
  };
  for (const auto& c : personal) EXPECT_EQ(TimeUtil::convertTimeToPersonalLanguage(c.hms), c.text) << c.hms;
}

TEST_F(TimeUtilTest, MeetingAndAgendaTexts) {
  EXPECT_EQ(TimeUtil::getHourAndMinuteFormatWithMeetingAgenda("2024-03-05 09:07:41"), "09:07");
  EXPECT_EQ(TimeUtil::getHourAndMinuteFormatWithMeetingAgenda("2024-03-05 09:07"), "09:07");
  // Sixteen characters, up to the last digit of the minute, are the least that is accepted; this
  // text has fifteen.
  EXPECT_EQ(TimeUtil::getHourAndMinuteFormatWithMeetingAgenda("2024-03-05 09:0"), "");

  // Ten characters are needed to find month and day. A shorter text is handed back as it came,
  // unlike in the neighbouring functions, which answer with an empty one.
  const struct {
    const char* text;
    const char* expected;
  } monthDay[] = {
      {"2024-03-05", "3月5日"},
      {"2024-12-25 10:00:00", "12月25日"},
      {"2024-3-5", "2024-3-5"},  // 8 characters: unchanged
      {"", ""},
  };
  for (const auto& c : monthDay) EXPECT_EQ(TimeUtil::getMonthAndDayFormatWithMeetingAgenda(c.text), c.expected);

  EXPECT_EQ(TimeUtil::getYYYYMMDDDateTypeWithMeetingTime("2024-03-05 09:07:41"), "2024-03-05");
  // A date alone is refused even though it already is the wanted result: the input has to be a
  // full date and time.
  EXPECT_EQ(TimeUtil::getYYYYMMDDDateTypeWithMeetingTime("2024-03-05"), "");
  EXPECT_EQ(TimeUtil::getYYYYMMDateTypeWithChatTime("2024-03-05 09:07:41"), "2024-03");
  EXPECT_EQ(TimeUtil::getYYYYMMDateTypeWithChatTime("bad"), "");

  // Month, day and hour lose their leading zero while the minute keeps it: 09:05 becomes 9:05.
  EXPECT_EQ(TimeUtil::getMeetingAgendaFormatWithTimeString("2024-03-05 09:05:00"), "2024-3-5  星期二  9:05");
  EXPECT_EQ(TimeUtil::getMeetingAgendaFormatWithTimeString("2024-03-10 21:30:00"), "2024-3-10  星期日  21:30");
  EXPECT_EQ(TimeUtil::getMeetingAgendaFormatWithTimeString(""), "");
  EXPECT_EQ(TimeUtil::getMeetingAgendaFormatWithTimeString("2024-03-05"), "");
}

TEST_F(TimeUtilTest, QuarterHourForANewAgenda) {
  // The seconds are dropped first, then the minute goes up to the next quarter unless it is on
  // one. So 10:15:59 stays at 10:15, 10:16:00 becomes 10:30, and 09:07:41 becomes 09:15. Past
  // minute 45 the hour carries over, and with it the day, month and year: 23:59 on 29 February
  // 2024 gives midnight on 1 March.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"2024-03-05 09:07:41", "2024-03-05 09:15:00"},
      {"2024-03-05 10:00:30", "2024-03-05 10:00:00"},
      {"2024-03-05 10:01:00", "2024-03-05 10:15:00"},
      {"2024-03-05 10:15:59", "2024-03-05 10:15:00"},
      {"2024-03-05 10:16:00", "2024-03-05 10:30:00"},
      {"2024-03-05 10:31:00", "2024-03-05 10:45:00"},
      {"2024-03-05 10:45:59", "2024-03-05 10:45:00"},
      {"2024-03-05 10:46:00", "2024-03-05 11:00:00"},
      {"2024-03-05 23:50:10", "2024-03-06 00:00:00"},
      {"2024-02-29 23:59:00", "2024-03-01 00:00:00"},
      {"2024-12-31 23:59:00", "2025-01-01 00:00:00"},
      {"2024-03-05", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeUtil::getQuarterMinuteFormatForCreateAgenda(c.text), c.expected) << c.text;
}

TEST_F(TimeUtilTest, MeetingEndTime) {
  // The minutes are added on a 24-hour circle without a date. 23:30 + 45 is 1410 + 45 = 1455, less
  // 1440 leaves 15, so 00:15. A negative rest goes backwards: 00:10 - 20 is -10, plus 1440 is
  // 1430, so 23:50.
  const struct {
    const char* start;
    int32_t remain;
    const char* expected;
  } cases[] = {
      {"09:50", 25, "10:15"}, {"23:30", 45, "00:15"}, {"09:00", 0, "09:00"},  {"08:05", 125, "10:10"},
      {"22:00", 180, "01:00"}, {"09:50", -25, "09:25"}, {"00:10", -20, "23:50"}, {"", 30, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimeUtil::getMeetingEndTimeFrom(c.start, c.remain), c.expected) << c.start << " + " << c.remain;
  }
}

TEST_F(TimeUtilTest, SelectedDatesAndStartTimes) {
  // The day comes from the first text and the time of day from the second, whose own date is
  // ignored: 2024-03-05 and 09:30 make the moment compared with the current time. True means that
  // this moment has passed.
  const struct {
    const char* date;
    const char* time;
    const char* current;
    bool earlier;
  } selected[] = {
      {"2024-03-05 00:00:00", "1970-01-01 09:30:00", "2024-03-05 09:30:01", true},
      {"2024-03-05 00:00:00", "1970-01-01 09:30:00", "2024-03-05 09:30:00", false},  // strictly later only
      {"2024-03-05 00:00:00", "1970-01-01 09:30:00", "2024-03-04 23:00:00", false},
      {"2024-03-05 00:00:00", "09:30", "2024-03-06 00:00:00", false},  // too short a time text
  };
  for (const auto& c : selected) {
    EXPECT_EQ(TimeUtil::isSelectedDate(c.date, c.time, c.current), c.earlier) << c.current;
  }

  // The form with two arguments compares with the end of the deadline's day, taken as 23:59:00.
  // One second after that is already later, and without a deadline nothing is.
  const struct {
    const char* selected;
    const char* deadline;
    bool later;
  } deadlines[] = {
      {"2024-03-05 23:59:01", "2024-03-05", true},
      {"2024-03-05 23:59:00", "2024-03-05", false},
      {"2024-03-06 00:00:00", "2024-03-05", true},
      {"2024-03-04 10:00:00", "2024-03-05", false},
      {"2024-03-06 00:00:00", "", false},
  };
  for (const auto& c : deadlines) EXPECT_EQ(TimeUtil::isSelectedDate(c.selected, c.deadline), c.later) << c.selected;

  // The result is end minus start in hours, negative when the end comes first. 0.0 is returned
  // both for equal times and for a text that cannot be read.
  const struct {
    const char* start;
    const char* end;
    double hours;
  } spans[] = {
      {"2024-03-05 09:00", "2024-03-05 10:30", 1.5},
      {"2024-03-05 09:00:00", "2024-03-05 08:00:00", -1.0},
      {"2024-03-05 09:00", "2024-03-05 10:30:00", 1.5},  // each form read as it is
      {"2024-03-05 09:00:00", "later", 0.0},
  };
  for (const auto& c : spans) EXPECT_DOUBLE_EQ(TimeUtil::compareStartString(c.start, c.end), c.hours) << c.end;

  // Start times are right from 08:00 up to and including 21:00; the first minute after 21:00 is
  // refused, as is a text too short to hold a time.
  const struct {
    const char* text;
    bool right;
  } starts[] = {
      {"2024-03-05 21:00:00", true},  {"2024-03-05 21:01:00", false}, {"2024-03-05 07:59:00", false},
      {"2024-03-05 08:00:00", true},  {"2024-03-05 20:59:59", true},  {"2024-03-05 22:00:00", false},
      {"2024", false},
  };
  for (const auto& c : starts) EXPECT_EQ(TimeUtil::judgeStartTimeIsRight(c.text), c.right) << c.text;
}

struct ChatCase {
  const char* text;
  const char* conversationList;
  const char* messageHead;
};

// Each text goes through both functions with the same present, so the short form of the
// conversation list and the longer one above a message are checked side by side.
void ExpectChatTexts(const ChatCase* begin, const ChatCase* end, double now) {
  for (const ChatCase* c = begin; c != end; ++c) {
    EXPECT_EQ(TimeUtil::sendMessageTimeString(c->text, now), c->conversationList) << c->text;
    EXPECT_EQ(TimeUtil::displayChatMessageTimeString(c->text, now), c->messageHead) << c->text;
  }
}

// The first form that fits is used: the time for today, then the word for yesterday, then the
// weekday, then the date. The list shows only that and drops the year if it is the current one.
// The message head adds the time to the later forms and keeps the year in every date, so 03-10 is
// 3-10 in the list and 2024-3-10 9:05 at the head.
TEST_F(TimeUtilTest, ChatTimesInZhCn) {
  // Now Saturday 2024-03-16 10:00; yesterday Friday 03-15; zh_CN weeks run
  // Monday to Sunday, so yesterday's week is 03-11 to 03-17.
  const ChatCase cases[] = {
      {"2024-03-16 09:05:00", "9:05", "9:05"},
      {"2024-03-16 09:05", "9:05", "9:05"},              // ":00" added
      {"2024-03-16 09:05:00.123", "9:05", "9:05"},       // read with milliseconds
      {"2024-03-15 23:59:59", "昨天", "昨天 23:59"},
      {"2024-03-13 08:30:00", "星期三", "星期三 8:30"},
      {"2024-03-11 08:30:00", "星期一", "星期一 8:30"},
      {"2024-03-17 09:05:00", "3-17", "2024-3-17 9:05"},  // a Sunday in yesterday's week: the date forms
      {"2024-03-10 09:05:00", "3-10", "2024-3-10 9:05"},  // last week
      {"2024-01-02 08:00:00", "1-2", "2024-1-2 8:00"},
      {"2023-12-31 08:00:00", "2023-12-31", "2023-12-31 8:00"},
      {"03-05 09:07", "2013-3-5", "2013-3-5 9:07"},       // read as 2013-03-05 09:07:00
      {"03-16 09:05:00.123", "2013-3-16", "2013-3-16 9:05"},
      {"", "", ""},
  };
  ExpectChatTexts(std::begin(cases), std::end(cases), kNow);
  // Trying a second or third pattern must not be reported as an error, and neither must an empty
  // text.
  EXPECT_TRUE(ConsoleLines().empty());
}

TEST_F(TimeUtilTest, ChatTimesAcrossTheYearInZhCnAndEnUs) {
  // Now Monday 2024-01-01 10:00; yesterday Sunday 2023-12-31.
  const double now = 1704103200;
  const ChatCase zh[] = {
      {"2023-12-30 08:00:00", "星期六", "星期六 8:00"},  // Monday-first: the week of 12-25 to 12-31
  };
  ExpectChatTexts(std::begin(zh), std::end(zh), now);
  // Switched after the first table has run; from here on the same present is judged by weeks
  // starting on Sunday.
  UseLocale("en_US");
  // Yesterday is tested before the week, so 12-31 keeps its word although it opens a new week.
  const ChatCase us[] = {
      {"2023-12-30 08:00:00", "2023-12-30", "2023-12-30 8:00"},  // Sunday-first: 12-31 starts a new week
      {"2023-12-31 08:00:00", "昨天", "昨天 8:00"},
  };
  ExpectChatTexts(std::begin(us), std::end(us), now);
}

TEST_F(TimeUtilTest, ChatTimesOfASundayInEnUs) {
  // Now Tuesday 2024-03-12 10:00; yesterday Monday 03-11; en_US weeks run
  // Sunday to Saturday, so Sunday 03-10 is in yesterday's week.
  UseLocale("en_US");
  const double now = 1710237600;
  // Sunday 03-10 gets its date although it lies in yesterday's week, just like the Sunday in the
  // zh_CN table. Saturday 03-09 gets one because its week is over.
  const ChatCase cases[] = {
      {"2024-03-10 09:05:00", "3-10", "2024-3-10 9:05"},
      {"2024-03-11 09:05:00", "昨天", "昨天 9:05"},
      {"2024-03-09 09:05:00", "3-9", "2024-3-9 9:05"},
  };
  ExpectChatTexts(std::begin(cases), std::end(cases), now);
}

TEST_F(TimeUtilTest, ChatTimeThatDoesNotParse) {
  EXPECT_EQ(TimeUtil::sendMessageTimeString("yesterday", kNow), "");
  EXPECT_EQ(TimeUtil::displayChatMessageTimeString("yesterday", kNow), "");
  // Both calls fail on the text, but exactly one line is expected, so reporting from both
  // functions would break this.
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"yesterday formatter error"}));
}

TEST_F(TimeUtilTest, AgendaListHeaders) {
  // The offset in the text is applied first, and the day is then taken in the local zone:
  // 02:00+08:00 on the 16th is 18:00 UTC on the 15th, hence yesterday. The year counts in the
  // comparison, so 16 March 2025 is not today, although the header shows only month and day.
  // Weekday names are not limited to the current week here.
  const struct {
    const char* text;
    const char* header;
  } cases[] = {
      {"2024-03-16T09:00:00+00:00", "今天  03-16"},
      {"2024-03-16T23:59:59Z", "今天  03-16"},
      {"2024-03-17T01:00:00Z", "明天  03-17"},
      {"2024-03-15T23:00:00Z", "昨天  03-15"},
      {"2024-03-16T02:00:00+08:00", "昨天  03-15"},  // 03-15 18:00 in the local zone
      {"2024-03-20T08:00:00+08:00", "星期三  03-20"},
      {"2025-03-16T10:00:00Z", "星期日  03-16"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimeUtil::getMeetingAgendaListHeaderTimeFormatWithTimeString(c.text, kNow), c.header) << c.text;
  }
  // Checked before the failing call, so that the exact comparison below sees that call's line
  // alone.
  EXPECT_TRUE(ConsoleLines().empty());
  // A text without an offset does not fit the pattern; it gives an empty header and is reported on
  // the console.
  EXPECT_EQ(TimeUtil::getMeetingAgendaListHeaderTimeFormatWithTimeString("2024-03-16 09:00:00", kNow), "");
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"2024-03-16 09:00:00 formatter error"}));
}

TEST_F(TimeUtilTest, WeekdayNames) {
  // Days are numbered from Sunday = 1 to Saturday = 7. The entries at 0 and 8 stand for numbers
  // out of range, which give an empty name.
  const char* names[] = {"", "星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", ""};
  for (long day = 0; day <= 8; ++day) EXPECT_EQ(TimeUtil::weekdayName(day), names[day]) << day;
}

TEST_F(TimeUtilTest, AnyThreadMayCall) {
  std::vector<std::thread> threads;
  std::mutex mu;
  std::vector<std::string> wrong;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // Every thread works on its own 200 days (t * 200 + i), so a formatter shared without
        // protection would mix up visibly different dates. The largest stamp, 799 days after
        // kStamp, still fits 32 bits.
        const double stamp = kStamp + 86400.0 * (t * 200 + i);
        const std::string text = TimeUtil::timeStringWithStamp(stamp, 4);
        if (TimeUtil::timeStampWithString(text, 4) != static_cast<uint32_t>(stamp)) {
          // The mutex guards only the list of failures, not the calls under test.
          std::lock_guard lock(mu);
          wrong.push_back(text);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // front() is evaluated only when the check fails, and then the list has an entry.
  EXPECT_TRUE(wrong.empty()) << wrong.front();
}

TEST_F(TimeUtilTest, AChatTimeReadAgainFollowsTheTimeZoneAndLocale) {
  // The lists read the same texts on every refresh: a text read again
  // answers as the first time, and after a change of the time zone or of
  // the locale it is read in the new one.
  const char* text = "2024-03-16 01:30:00";
  for (int time = 0; time < 3; ++time) {
    EXPECT_EQ(TimeUtil::displayChatMessageTimeString(text, kNow), "1:30") << time;
    EXPECT_EQ(TimeUtil::sendMessageTimeString(text, kNow), "1:30") << time;
  }
  // Asked twice, because a text that could not be read must stay unreadable when it is read again;
  // hour 99 is not carried into later days.
  EXPECT_EQ(TimeUtil::displayChatMessageTimeString("2024-03-16 99:30:00", kNow), "");
  EXPECT_EQ(TimeUtil::displayChatMessageTimeString("2024-03-16 99:30:00", kNow), "");
  // UTC+14: now is the 17th at midnight, the text the 16th at 1:30 there.
  UseZone("Pacific/Kiritimati");
  EXPECT_EQ(TimeUtil::displayChatMessageTimeString(text, kNow), "昨天 1:30");
  // Going back to UTC must bring back the first answer, not the one just given for the other zone.
  UseZone("UTC");
  EXPECT_EQ(TimeUtil::displayChatMessageTimeString(text, kNow), "1:30");
  UseLocale("en_US");
  EXPECT_EQ(TimeUtil::displayChatMessageTimeString(text, kNow), "1:30");
  // A text without a year is read in 2013 under this locale as well.
  EXPECT_EQ(TimeUtil::displayChatMessageTimeString("03-16 01:30", kNow), "2013-3-16 1:30");
}

}  // namespace timeutil_test
}  // namespace orb
