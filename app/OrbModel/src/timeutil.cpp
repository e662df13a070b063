// TimeUtil (see timeutil.h): ICU's SimpleDateFormat for the texts and
// Calendar for the fields, in the default locale and time zone unless an
// operation fixes en_US. The formatters and the calendar are costly to make:
// each thread keeps the ones it made while the default locale and time zone
// stay those they were made in.

#include "orb/timeutil.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "orb/utilconsole.h"

namespace orb {

namespace timetext {

// Turns date texts into instants and back, and builds the labels for meetings and chats. Text goes
// through Parse to milliseconds since 1970, and from there through Format or FieldsOf, which take
// their ICU objects from a cache held by each thread. Methods that need the current time get it as
// an argument in seconds. The build stamp setters work without ICU and store their results under a
// mutex. A pattern's index here is the type number callers pass, so existing entries must keep
// their places.
constexpr const char* kPatterns[] = {
    "yyyy-MM",                    // 0
    "yyyy-MM-dd",                 // 1
    "yyyy-MM-dd HH",              // 2
    "yyyy-MM-dd HH:mm",           // 3
    "yyyy-MM-dd HH:mm:ss",        // 4
    "yyyy-MM-dd HH:mm:ss.SSS",    // 5
    "yyyy-MM-dd'T'HH:mm:ssXXX",   // 6
    "MM-dd",                      // 7
    "MM-dd HH",                   // 8
    "MM-dd HH:mm",                // 9
    "MM-dd HH:mm:ss",             // 10
    "MM-dd HH:mm:ss.SSS",         // 11
    "HH:mm",                      // 12
    "yyyyMMddHHmmss",             // 13
};
constexpr int32_t kTypeCount = static_cast<int32_t>(sizeof kPatterns / sizeof kPatterns[0]);

// Starts with Sunday, as ICU's weekday numbers do; those count from 1, so weekdayName subtracts 1.
constexpr const char* kWeekdays[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
constexpr char kToday[] = "今天";
constexpr char kTomorrow[] = "明天";
constexpr char kYesterday[] = "昨天";
constexpr double kDaySeconds = 86400;

// An unknown type gives nullptr, which Parse and Format turn into an empty result.
const char* PatternOf(int32_t type) { return type >= 0 && type < kTypeCount ? kPatterns[type] : nullptr; }

icu::UnicodeString U(std::string_view text) {
  // ICU lengths are int32_t, so a longer text is treated as empty rather than having its length
  // cut by the cast.
  if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return {};
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string S(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Characters [start, start + length) of the text (UTF-16 positions, as the
// views count them), clipped to the text.
std::string Sub(const icu::UnicodeString& text, int32_t start, int32_t length) {
  if (start >= text.length()) return {};
  // tempSubString clips the length: from "2024-01-05", start 5 and length 20 give "01-05".
  return S(text.tempSubString(start, length));
}

// The leading integer of a text: blanks skipped, an optional sign, the digits
// up to the first other character; 0 when there are none.
long IntValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Tested before multiplying, because signed overflow is undefined. Numbers at or very near the
    // limit settle on the limit.
    if (value > (std::numeric_limits<long>::max() - 9) / 10) {
      return negative ? std::numeric_limits<long>::min() : std::numeric_limits<long>::max();
    }
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

struct Locale {
  bool enUs = false;  // en_US instead of the user's locale
  bool utc = false;   // UTC instead of the local time zone
};

// The thread's formatters (by pattern and where) and calendar, dropped when
// the default locale or time zone changes.
struct Made {
  // The name of the default locale the cached objects belong to; together with the zone, it
  // decides whether they are still good.
  std::string locale;
  std::unique_ptr<icu::TimeZone> zone;
  std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> formats;
  // Shared by the thread's FieldsOf calls, each of which sets the time before reading fields.
  std::unique_ptr<icu::Calendar> calendar;
  // Chat times read lately (text: its instant, or none when unreadable).
  std::unordered_map<std::string, std::optional<UDate>> chatTimes;
};
constexpr size_t kChatTimesKept = 512;

// Goes before every use of the cache. A change of default locale or zone destroys the cached
// formatters, so a pointer from Formatter must not be kept across a later call.
Made& MadeNow() {
  thread_local Made made;
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  const char* locale = icu::Locale::getDefault().getName();
  // The first call on a thread also lands here, since no zone is stored yet. A failed zone lookup
  // counts as a change too.
  if (!made.zone || !zone || !(*made.zone == *zone) || made.locale != locale) {
    made.formats.clear();
    made.calendar.reset();
    made.chatTimes.clear();
    made.zone = std::move(zone);
    made.locale = locale;
  }
  return made;
}

const icu::SimpleDateFormat* Formatter(const char* pattern, Locale where = {}) {
  Made& made = MadeNow();
  // The key holds the pattern and both choices: "HH:mm" becomes "HH:mm||" by default and
  // "HH:mm|us|utc" for en_US in UTC.
  std::string key = pattern;
  key += where.enUs ? "|us" : "|";
  key += where.utc ? "|utc" : "|";
  auto found = made.formats.find(key);
  if (found != made.formats.end()) return found->second.get();
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = where.enUs ? icu::Locale::getUS() : icu::Locale::getDefault();
  // US_INV takes the pattern's characters as plain ASCII, so patterns passed here must not hold
  // others.
  auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern, -1, US_INV), locale, status);
  // A failure is not cached, so the next call tries again.
  if (U_FAILURE(status)) return nullptr;
  // Strict reading refuses "2024-02-30" instead of rolling it over into March.
  format->setLenient(false);
  // The formatter takes ownership of the new zone.
  if (where.utc) format->adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
  return made.formats.emplace(std::move(key), std::move(format)).first->second.get();
}

// The instant (ms since 1970) of the whole text read with the pattern.
std::optional<UDate> Parse(std::string_view text, const char* pattern, Locale where = {}) {
  if (pattern == nullptr || text.empty()) return std::nullopt;
  const icu::SimpleDateFormat* format = Formatter(pattern, where);
  if (!format) return std::nullopt;
  const icu::UnicodeString u = U(text);
  icu::ParsePosition position(0);
  const UDate date = format->parse(u, position);
  // The date alone cannot show failure, since 0 is a valid instant. ICU also stops happily after a
  // matching beginning, so the end position is checked: "2024-01-05 10:00" is refused for
  // "yyyy-MM-dd".
  if (position.getErrorIndex() >= 0 || position.getIndex() != u.length()) return std::nullopt;
  return date;
}

std::string Format(UDate date, const char* pattern, Locale where = {}) {
  if (pattern == nullptr) return {};
  const icu::SimpleDateFormat* format = Formatter(pattern, where);
  if (!format) return {};
  icu::UnicodeString out;
  format->format(date, out);
  return S(out);
}

UDate Ms(double seconds) { return seconds * 1000.0; }

// The calendar fields the comparisons use, in the user's calendar.
struct Fields {
  long year = 0, month = 0, day = 0, hour = 0, minute = 0, weekday = 0, week = 0, weekYear = 0;
  // Stays false when the calendar could not be made or a field could not be read; callers check it
  // before using the numbers.
  bool ok = false;
  bool sameDay(const Fields& o) const { return year == o.year && month == o.month && day == o.day; }
  // Uses the year the week belongs to, not the calendar year: 2024-12-30 and 2025-01-02 lie in one
  // week although their years differ.
  bool sameWeek(const Fields& o) const { return weekYear == o.weekYear && week == o.week; }
};

Fields FieldsOf(UDate date) {
  Fields f;
  UErrorCode status = U_ZERO_ERROR;
  Made& made = MadeNow();
  if (!made.calendar) made.calendar.reset(icu::Calendar::createInstance(status));
  icu::Calendar* calendar = made.calendar.get();
  if (U_FAILURE(status) || calendar == nullptr) return f;
  calendar->setTime(date, status);
  f.year = calendar->get(UCAL_YEAR, status);
  // ICU counts months from 0.
  f.month = calendar->get(UCAL_MONTH, status) + 1;
  f.day = calendar->get(UCAL_DATE, status);
  f.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
  f.minute = calendar->get(UCAL_MINUTE, status);
  // 1 is Sunday and 7 is Saturday, whichever day the locale starts its week on.
  f.weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
  // The locale decides where a week begins and which week is the first of the year, so sameWeek
  // can differ between users.
  f.week = calendar->get(UCAL_WEEK_OF_YEAR, status);
  f.weekYear = calendar->get(UCAL_YEAR_WOY, status);
  f.ok = U_SUCCESS(status);
  return f;
}

// The result holds at most 255 bytes; longer text is cut. Arguments must match the format, as for
// snprintf, so a std::string has to be passed through c_str().
template <typename... Args>
std::string Printf(const char* format, Args... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// The chat texts' input: a month-day form gets the year 2013, a form
// without seconds gets ":00"; 19 characters read as type 4, others as 5.
// The lists read the same few times on every refresh: each text is read
// once per locale and time zone (the thread's formatters' lifetime).
std::optional<UDate> ParseChatTime(std::string_view value) {
  Made& made = MadeNow();
  const std::string key(value);
  // A stored nullopt is a hit as well, so an unreadable text is not parsed again.
  if (auto found = made.chatTimes.find(key); found != made.chatTimes.end()) return found->second;
  icu::UnicodeString text = U(value);
  // The year goes on first, because the next step counts the new length: "12-21 16:58" has 11
  // characters, becomes "2013-12-21 16:58" with 16, and then gets ":00" to reach 19. With seconds
  // and milliseconds, 18 characters become 23 and are read as type 5.
  if (text.length() == 11 || text.length() == 18) text = icu::UnicodeString(u"2013-") + text;
  if (text.length() == 16) text += u":00";
  const std::optional<UDate> date = Parse(S(text), text.length() == 19 ? kPatterns[4] : kPatterns[5]);
  // At the limit the whole map is emptied, which bounds memory without tracking which entries were
  // used last.
  if (made.chatTimes.size() >= kChatTimesKept) made.chatTimes.clear();
  // Parse may have emptied the cache through MadeNow, but the reference stays good because the
  // struct itself belongs to the thread.
  made.chatTimes.emplace(key, date);
  return date;
}

// The stored build values.
std::mutex g_build_mu;
// Guarded by g_build_mu, like the date below. Empty until a setter has run, and again after a
// stamp that could not be read.
std::string g_compile_time;  // "HHmmss"
std::string g_compile_date;  // "yyyyMMdd"

// "Dec  1 2023" (as the compiler records a one-digit day) -> "Dec 1 2023".
std::string SingleBlanks(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

std::optional<UDate> CompileDate(std::string_view recorded) {
  // The month names are English whatever the user's locale. UTC must match the zone used for
  // writing the date back, or the day could shift.
  return Parse(SingleBlanks(recorded), "MMM d yyyy", {.enUs = true, .utc = true});
}

// The compiler's stamps read by hand (the launch reads them before any
// other date, and the calendar's first use costs more than the window): a
// number of 1 to `digits` digits up to `most`, or -1.
int StampNumber(std::string_view text, size_t digits, int most) {
  // The digit limit also keeps the sum below from overflowing; callers allow at most 4.
  if (text.empty() || text.size() > digits) return -1;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= most ? value : -1;
}

// The fields are views into the text, which must outlive them. Empty fields are kept, so "a::b"
// gives three, and even an empty text gives one.
std::vector<std::string_view> StampFields(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  size_t from = 0;
  while (true) {
    const size_t at = text.find(separator, from);
    fields.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return fields;
    from = at + 1;
  }
}

// "16:58:27" -> "165827"; "" for anything else.
std::string CompileTimeDigits(std::string_view recorded) {
  const std::vector<std::string_view> f = StampFields(recorded, ':');
  if (f.size() != 3) return {};
  const int h = StampNumber(f[0], 2, 23);
  const int m = StampNumber(f[1], 2, 59);
  const int sec = StampNumber(f[2], 2, 59);
  // StampNumber answers -1 for a bad field, so one bad field refuses the whole stamp.
  if (h < 0 || m < 0 || sec < 0) return {};
  return Printf("%02d%02d%02d", h, m, sec);
}

// "Dec 21 2023" (or "Dec  1 2023", as the compiler pads the day) ->
// "20231221"; "" for anything else.
std::string CompileDateDigits(std::string_view recorded) {
  static constexpr const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                            "jul", "aug", "sep", "oct", "nov", "dec"};
  // Needs a variable of its own, because the fields below point into it.
  const std::string single = SingleBlanks(recorded);
  const std::vector<std::string_view> f = StampFields(single, ' ');
  if (f.size() != 3 || f[0].size() != 3) return {};
  int month = 0;
  // The month doubles as the stop flag: it stays 0 until a name matches, and 0 after the loop
  // means there was none.
  for (int i = 0; i < 12 && month == 0; ++i) {
    bool same = true;
    for (size_t k = 0; k < 3; ++k) same = same && char(std::tolower(static_cast<unsigned char>(f[0][k]))) == kMonths[i][k];
    if (same) month = i + 1;
  }
  const int day = StampNumber(f[1], 2, 31);
  // The year needs exactly four digits. "Dec  1 2023" gives month 12, day 1 and year 2023, so the
  // result is "20231201".
  const int year = f[2].size() == 4 ? StampNumber(f[2], 4, 9999) : -1;
  if (month == 0 || day < 1 || year < 0) return {};
  return Printf("%04d%02d%02d", year, month, day);
}

}  // namespace timetext

TimeUtil::Seconds TimeUtil::systemNow() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string TimeUtil::weekdayName(long weekday) {
  return weekday >= 1 && weekday <= 7 ? timetext::kWeekdays[weekday - 1] : "";
}

// 0 stands for unreadable text, an unknown type, a time before 1970 or one past the 32-bit range,
// so it cannot be told apart from the epoch itself.
uint32_t TimeUtil::timeStampWithString(std::string_view text, int32_t type) {
  const std::optional<UDate> date = timetext::Parse(text, timetext::PatternOf(type));
  if (!date) return 0;
  const double seconds = std::floor(*date / 1000.0);
  // The range is tested before the cast, since converting a double that does not fit is undefined.
  if (seconds < 0 || seconds > std::numeric_limits<uint32_t>::max()) return 0;
  return static_cast<uint32_t>(seconds);
}

std::string TimeUtil::timeStringWithStamp(double seconds, int32_t type) {
  return timetext::Format(timetext::Ms(seconds), timetext::PatternOf(type));
}

std::string TimeUtil::dateFormatWithType(int32_t type) {
  const char* pattern = timetext::PatternOf(type);
  return pattern != nullptr ? pattern : "";
}

std::string TimeUtil::getCurrentLocalTime(Seconds now) {
  return timetext::Format(timetext::Ms(now), timetext::kPatterns[4]);
}

std::string TimeUtil::getCurrentLocalTime(int32_t type, Seconds now) {
  return timetext::Format(timetext::Ms(now), timetext::PatternOf(type));
}

TimeUtil::Seconds TimeUtil::getCurrentLocalTimeStamp(Seconds now) { return now; }

std::string TimeUtil::getCurrentPreciseSystemTime(Seconds now) {
  return timetext::Format(timetext::Ms(now), timetext::kPatterns[5]);
}

std::optional<TimeUtil::Seconds> TimeUtil::nsstringToDate(std::string_view text) {
  // The pattern has no year, so ICU fills in 1970. en_US fixes the locale, while the zone is still
  // the local one.
  const std::optional<UDate> date = timetext::Parse(text, timetext::kPatterns[10], {.enUs = true});
  if (!date) return std::nullopt;
  return *date / 1000.0;
}

bool TimeUtil::isTodayFromTimeString(std::string_view text, Seconds now) {
  const icu::UnicodeString u = timetext::U(text);
  // Something must follow the date: a bare "2024-01-05" has 10 characters and gives false. Beyond
  // that, only the first ten characters are read.
  if (u.length() < 11) return false;
  const std::optional<UDate> date = timetext::Parse(timetext::Sub(u, 0, 10), timetext::kPatterns[1]);
  if (!date) return false;
  const timetext::Fields day = timetext::FieldsOf(*date);
  return day.ok && day.sameDay(timetext::FieldsOf(timetext::Ms(now)));
}

bool TimeUtil::isSameDayWithFirstTimeString(std::string_view first, std::string_view second) {
  const std::optional<UDate> a = timetext::Parse(first, timetext::kPatterns[4]);
  // Each text must be a full "yyyy-MM-dd HH:mm:ss"; if either is unreadable, the answer is false.
  const std::optional<UDate> b = timetext::Parse(second, timetext::kPatterns[4]);
  if (!a || !b) return false;
  const timetext::Fields fa = timetext::FieldsOf(*a);
  return fa.ok && fa.sameDay(timetext::FieldsOf(*b));
}

std::string TimeUtil::setCompileTime() { return setCompileTime(__TIME__); }

std::string TimeUtil::setCompileTime(std::string_view recorded) {
  // The stamp is read before the lock is taken, so the lock covers only the store.
  const std::string text = timetext::CompileTimeDigits(recorded);
  std::lock_guard lock(timetext::g_build_mu);
  timetext::g_compile_time = text;
  return text;
}

std::string TimeUtil::currentCompileTime() {
  std::lock_guard lock(timetext::g_build_mu);
  return timetext::g_compile_time;
}

std::string TimeUtil::setCompileDate() { return setCompileDate(__DATE__); }

std::string TimeUtil::setCompileDate(std::string_view recorded) {
  const std::string text = timetext::CompileDateDigits(recorded);
  std::lock_guard lock(timetext::g_build_mu);
  timetext::g_compile_date = text;
  return text;
}

std::string TimeUtil::currentCompileDate() {
  std::lock_guard lock(timetext::g_build_mu);
  return timetext::g_compile_date;
}

std::string TimeUtil::getCurrentDate() {
  const std::optional<UDate> date = timetext::CompileDate(__DATE__);
  // Written in UTC, as it was read, so the day stays the one the compiler recorded.
  return date ? timetext::Format(*date, timetext::kPatterns[1], {.enUs = true, .utc = true}) : std::string();
}

std::string TimeUtil::getTimeStringWithDurationSeconds(int64_t seconds) {
  // The seconds added to 00:00:00 of a day (a negative duration counts back
  // into the day before).
  const int64_t of_day = ((seconds % 86400) + 86400) % 86400;
  // The double modulo brings negative durations into range: -1 becomes 86399 and prints as
  // "23:59:59".
  const int hours = static_cast<int>(of_day / 3600);
  const int minutes = static_cast<int>(of_day / 60 % 60);
  const int rest = static_cast<int>(of_day % 60);
  std::string text = timetext::Printf("%02d:%02d:%02d", hours, minutes, rest);
  // From one day on, the two hour digits are replaced by the total hours: 90000 seconds give
  // "01:00:00" first and then "25:00:00".
  if (seconds >= 86400) text = timetext::Printf("%lld", static_cast<long long>(seconds / 3600)) + text.substr(2);
  return text;
}

std::string TimeUtil::getHourAndMinuteFormatWithSeconds(uint32_t seconds) {
  // The minutes wrap at 60 because the hours are put in front below: 3725 gives "02:05" and then
  // "01:02:05".
  const std::string minutes = timetext::Printf("%02u:%02u", seconds / 60 % 60, seconds % 60);
  if (seconds < 3600) return minutes;
  return timetext::Printf("%02u:%s", seconds / 3600, minutes.c_str());
}

std::string TimeUtil::convertTime(int64_t seconds) {
  return timetext::Format(timetext::Ms(static_cast<double>(seconds)), seconds < 3600 ? "mm:ss" : "HH:mm:ss");
}

std::string TimeUtil::convertTimeToPersonalLanguage(std::string_view hms) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t colon = hms.find(':', start);
    // The first pass adds a part even for an empty text, so parts[0] below exists.
    parts.push_back(hms.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  // Missing parts count as 0.
  const long hours = timetext::IntValue(parts[0]);
  const long minutes = parts.size() > 1 ? timetext::IntValue(parts[1]) : 0;
  const long seconds = parts.size() > 2 ? timetext::IntValue(parts[2]) : 0;
  std::string text;
  // Parts that are zero are left out: "1:00:05" becomes "1时5秒".
  if (hours > 0) text += timetext::Printf("%ld时", hours);
  if (minutes > 0) text += timetext::Printf("%ld分钟", minutes);
  if (seconds > 0) text += timetext::Printf("%ld秒", seconds);
  if (hours == 0 && minutes == 0 && seconds == 0) text = "0秒";
  return text;
}

std::string TimeUtil::getHourAndMinuteFormatWithMeetingAgenda(std::string_view text) {
  const icu::UnicodeString u = timetext::U(text);
  // Takes characters 11 to 15, so "2024-01-05 09:30:00" gives "09:30". The text is cut by position
  // and not checked as a date.
  return u.length() >= 16 ? timetext::Sub(u, 11, 5) : std::string();
}

std::string TimeUtil::getMonthAndDayFormatWithMeetingAgenda(std::string_view text) {
  const icu::UnicodeString u = timetext::U(text);
  // A text too short to hold a full date comes back unchanged.
  if (u.length() <= 9) return std::string(text);
  // Going through a number drops the leading zero: "2024-01-05" gives "1月5日".
  const long month = timetext::IntValue(timetext::Sub(u, 5, 2));
  const long day = timetext::IntValue(timetext::Sub(u, 8, 2));
  return timetext::Printf("%d月%d日", static_cast<int>(month), static_cast<int>(day));
}

std::string TimeUtil::getYYYYMMDDDateTypeWithMeetingTime(std::string_view text) {
  const std::optional<UDate> date = timetext::Parse(text, timetext::kPatterns[4]);
  return date ? timetext::Format(*date, timetext::kPatterns[1]) : std::string();
}

std::string TimeUtil::getYYYYMMDateTypeWithChatTime(std::string_view text) {
  const std::optional<UDate> date = timetext::Parse(text, timetext::kPatterns[4]);
  return date ? timetext::Format(*date, timetext::kPatterns[0]) : std::string();
}

std::string TimeUtil::getQuarterMinuteFormatForCreateAgenda(std::string_view text) {
  const std::optional<UDate> date = timetext::Parse(text, timetext::kPatterns[4]);
  if (!date) return {};
  UErrorCode status = U_ZERO_ERROR;
  // This calendar is altered below, so the call makes its own instead of using the thread's.
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
  if (U_FAILURE(status) || !calendar) return {};
  calendar->setTime(*date, status);
  const int32_t minute = calendar->get(UCAL_MINUTE, status);
  // Seconds are dropped before rounding and do not push the time up: 10:15:40 gives 10:15.
  calendar->set(UCAL_SECOND, 0);
  calendar->set(UCAL_MILLISECOND, 0);
  // Minutes 46 to 59 go to the next full hour, while 45 is already a quarter and stays.
  if (minute > 45) {
    calendar->set(UCAL_MINUTE, 0);
    calendar->add(UCAL_HOUR_OF_DAY, 1, status);  // past 23: 00 of the next day
  } else {
    // Rounds up to a quarter: 0 stays 0, 1 gives 15, 15 stays 15 and 16 gives 30.
    calendar->set(UCAL_MINUTE, (minute + 14) / 15 * 15);
  }
  // The fields are read again after the changes, so a carry reaches the date: 2024-12-31 23:50
  // becomes 2025-01-01 00:00:00.
  const long year = calendar->get(UCAL_YEAR, status);
  const long month = calendar->get(UCAL_MONTH, status) + 1;
  const long day = calendar->get(UCAL_DATE, status);
  const long hour = calendar->get(UCAL_HOUR_OF_DAY, status);
  const long minutes = calendar->get(UCAL_MINUTE, status);
  if (U_FAILURE(status)) return {};
  return timetext::Printf("%ld-%02ld-%02ld %02ld:%02ld:00", year, month, day, hour, minutes);
}

std::string TimeUtil::getMeetingEndTimeFrom(std::string_view startHHmm, int32_t remainMinutes) {
  if (startHHmm.empty()) return {};
  const icu::UnicodeString u = timetext::U(startHHmm);
  const long h = timetext::IntValue(timetext::Sub(u, 0, 2));
  const long m = timetext::IntValue(timetext::Sub(u, 3, 2));
  // Whole hours and the rest, counted back for a negative remaining time so
  // the end is still a time of day.
  const long r = remainMinutes;
  // The rest is kept from 0 to 59 and the hours take the sign: -30 gives rest 30 and hours -1, so
  // from "09:50" the end is "09:20".
  const long rest = ((r % 60) + 60) % 60;
  const long hours = (r - rest) / 60;
  long minute = m + rest;
  long carry = 0;
  // Both minute values are below 60 for a proper start time, so one carry is enough: "09:50" plus
  // 75 gives 50 + 15 = 65, hence 5 with a carry, and "11:05".
  if (minute >= 60) {
    minute -= 60;
    carry = 1;
  }
  // Wraps around midnight in both directions: "23:30" plus 45 gives hour 24, which becomes 0, and
  // "00:15".
  const long hour = (((h + hours + carry) % 24) + 24) % 24;
  const std::string minute_text = minute > 9 ? timetext::Printf("%ld", minute) : timetext::Printf("0%ld", minute);
  const std::string hour_text = hour >= 10 ? timetext::Printf("%ld", hour) : timetext::Printf("0%ld", hour);
  return hour_text + ":" + minute_text;
}

std::string TimeUtil::getMeetingAgendaFormatWithTimeString(std::string_view text) {
  const std::optional<UDate> date = timetext::Parse(text, timetext::kPatterns[4]);
  if (!date) return {};
  const timetext::Fields f = timetext::FieldsOf(*date);
  const std::string weekday = weekdayName(f.weekday);
  if (!f.ok || weekday.empty()) return {};
  // Only the minutes are padded: 2024-01-05 09:05:00 reads "2024-1-5  星期五  9:05".
  return timetext::Printf("%ld-%ld-%ld  %s  %ld:%02ld", f.year, f.month, f.day, weekday.c_str(), f.hour, f.minute);
}

std::string TimeUtil::getMeetingAgendaListHeaderTimeFormatWithTimeString(std::string_view text, Seconds now) {
  // This form carries its own zone offset, so the day compared and shown below is the one in the
  // user's zone.
  const std::optional<UDate> date = timetext::Parse(text, timetext::kPatterns[6]);
  if (!date) {
    // The length is passed along because a string_view need not end in a null byte.
    UtilConsolePrint("%.*s formatter error", static_cast<int>(text.size()), text.data());
    return {};
  }
  const timetext::Fields f = timetext::FieldsOf(*date);
  if (!f.ok) return {};
  std::string label;
  if (f.sameDay(timetext::FieldsOf(timetext::Ms(now)))) {
    label = timetext::kToday;
  } else if (f.sameDay(timetext::FieldsOf(timetext::Ms(now + timetext::kDaySeconds)))) {
    label = timetext::kTomorrow;
  } else if (f.sameDay(timetext::FieldsOf(timetext::Ms(now - timetext::kDaySeconds)))) {
    label = timetext::kYesterday;
  } else {
    label = weekdayName(f.weekday);
    if (label.empty()) return {};
  }
  return timetext::Printf("%s  %02ld-%02ld", label.c_str(), f.month, f.day);
}

bool TimeUtil::isSelectedDate(std::string_view date, std::string_view time, std::string_view current) {
  // The day comes from the first text and the clock time from characters 11 to 18 of the second,
  // so the second must have a full date in front too.
  const std::string selected = timetext::Sub(timetext::U(date), 0, 10) + " " + timetext::Sub(timetext::U(time), 11, 8);
  const std::optional<UDate> at = timetext::Parse(selected, timetext::kPatterns[4]);
  const std::optional<UDate> now = timetext::Parse(current, timetext::kPatterns[4]);
  // Strictly later: equal times give false, as does an unreadable text.
  return at && now && *now > *at;
}

bool TimeUtil::isSelectedDate(std::string_view selected, std::string_view deadlineDate) {
  const std::optional<UDate> at = timetext::Parse(selected, timetext::kPatterns[4]);
  // The deadline counts through 23:59:00 of its day; a selection at 23:59:01 is already past it.
  const std::string last_minute = std::string(deadlineDate) + " 23:59:00";
  const std::optional<UDate> deadline = timetext::Parse(last_minute, timetext::kPatterns[4]);
  return at && deadline && *at > *deadline;
}

double TimeUtil::compareStartString(std::string_view start, std::string_view end) {
  // A "yyyy-MM-dd HH:mm" text gets its seconds; a full one stays as it is
  // (a ":00" behind full seconds would make it unreadable).
  std::string a(start), b(end);
  if (timetext::U(a).length() == 16) a += ":00";
  if (timetext::U(b).length() == 16) b += ":00";
  const std::optional<UDate> from = timetext::Parse(a, timetext::kPatterns[4]);
  const std::optional<UDate> to = timetext::Parse(b, timetext::kPatterns[4]);
  // 0 is returned for unreadable input as well as for equal times.
  if (!from || !to) return 0;
  // Milliseconds to hours, with sign: 09:00 to 10:30 gives 1.5, and an end before the start gives
  // a negative number.
  return (*to - *from) / 1000.0 / 3600.0;
}

bool TimeUtil::judgeStartTimeIsRight(std::string_view text) {
  const icu::UnicodeString u = timetext::U(text);
  const long hour = timetext::IntValue(timetext::Sub(u, 11, 2));
  const long minute = timetext::IntValue(timetext::Sub(u, 14, 2));
  // Accepts 08:00 through 21:00 inclusive: 20:59 and 21:00 pass, 21:01 does not. A text too short
  // to hold the hour reads as 0 and is refused.
  return (hour >= 8 && hour <= 20) || (hour == 21 && minute == 0);
}

std::string TimeUtil::sendMessageTimeString(std::string_view text, Seconds now) {
  if (text.empty()) return {};
  const std::optional<UDate> date = timetext::ParseChatTime(text);
  if (!date) return {};
  const timetext::Fields m = timetext::FieldsOf(*date);
  const timetext::Fields today = timetext::FieldsOf(timetext::Ms(now));
  const timetext::Fields yesterday = timetext::FieldsOf(timetext::Ms(now - timetext::kDaySeconds));
  if (!m.ok || !today.ok || !yesterday.ok) return {};
  // The cases run from nearest to farthest, and the first match wins; today must come before the
  // week test, which could match it too.
  if (m.sameDay(today)) return timetext::Printf("%ld:%02ld", m.hour, m.minute);
  if (m.sameDay(yesterday)) return timetext::kYesterday;
  // Compared with yesterday's week, not today's: where weeks start on Monday, a Monday still shows
  // last week's days by name.
  if (m.sameWeek(yesterday)) {
    // Sunday is shown as month and day instead of by name.
    if (m.weekday == 1) return timetext::Printf("%ld-%ld", m.month, m.day);
    return weekdayName(m.weekday);
  }
  if (m.year == today.year) return timetext::Printf("%ld-%ld", m.month, m.day);
  // The year appears only when it differs from the current one.
  return timetext::Printf("%ld-%ld-%ld", m.year, m.month, m.day);
}

std::string TimeUtil::displayChatMessageTimeString(std::string_view text, Seconds now) {
  if (text.empty()) return {};
  const std::optional<UDate> date = timetext::ParseChatTime(text);
  if (!date) {
    UtilConsolePrint("%.*s formatter error", static_cast<int>(text.size()), text.data());
    return {};
  }
  const timetext::Fields m = timetext::FieldsOf(*date);
  const timetext::Fields today = timetext::FieldsOf(timetext::Ms(now));
  const timetext::Fields yesterday = timetext::FieldsOf(timetext::Ms(now - timetext::kDaySeconds));
  if (!m.ok || !today.ok || !yesterday.ok) return {};
  if (m.sameDay(today)) return timetext::Printf("%ld:%02ld", m.hour, m.minute);
  if (m.sameDay(yesterday)) return timetext::Printf("%s %ld:%02ld", timetext::kYesterday, m.hour, m.minute);
  // The week is again yesterday's. A Sunday fails this test and falls through to the full date.
  if (m.sameWeek(yesterday) && m.weekday != 1) {
    return timetext::Printf("%s %ld:%02ld", weekdayName(m.weekday).c_str(), m.hour, m.minute);
  }
  // Unlike the shorter text of sendMessageTimeString, this one includes the year even for the
  // current year, and the clock time as well.
  return timetext::Printf("%ld-%ld-%ld %ld:%02ld", m.year, m.month, m.day, m.hour, m.minute);
}

}  // namespace orb
