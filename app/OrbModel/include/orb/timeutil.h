// TimeUtil: time texts, time stamps and durations turned into each other and
// into the short display texts of the chat, meeting and agenda views (ICU date
// formats and calendars). Class operations only; every call builds its own
// formatter and calendar, so any thread may call. Texts are UTF-8.
//
// "Now" is injected: each operation that looks at the current time takes it as
// its last argument (seconds since 1970-01-01 00:00 UTC, with fraction), which
// defaults to the system clock. The user's locale, calendar and time zone are
// ICU's defaults (from LANG/LC_* and TZ unless the program sets others).
// "Nothing" is the empty text (or std::nullopt where a value is returned).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orb {

class TimeUtil {
 public:
  TimeUtil() = delete;

  // Seconds since 1970-01-01 00:00 UTC.
  using Seconds = double;
  // The system clock, the default "now" of the operations below.
  static Seconds systemNow();

  // Weekday names for weekday numbers 1-7 (1 = Sunday); empty outside 1-7.
  static std::string weekdayName(long weekday);

  // Time stamps and texts by format type (0-13, see dateFormatWithType).
  static uint32_t timeStampWithString(std::string_view text, int32_t type);  // 0: does not parse
  static std::string timeStringWithStamp(double seconds, int32_t type);
  static std::string dateFormatWithType(int32_t type);  // empty for an unknown type
  static std::string getCurrentLocalTime(Seconds now = systemNow());  // type 4
  static std::string getCurrentLocalTime(int32_t type, Seconds now = systemNow());
  static Seconds getCurrentLocalTimeStamp(Seconds now = systemNow());
  static std::string getCurrentPreciseSystemTime(Seconds now = systemNow());  // type 5
  // "MM-dd HH:mm:ss" in en_US; nullopt for no text or a text that does not parse.
  static std::optional<Seconds> nsstringToDate(std::string_view text);
  static bool isTodayFromTimeString(std::string_view text, Seconds now = systemNow());
  static bool isSameDayWithFirstTimeString(std::string_view first, std::string_view second);

  // The build's compile time and date (stored once at launch).
  static std::string setCompileTime();                           // from the build's record
  static std::string setCompileTime(std::string_view recorded);  // "16:58:27" -> "165827"
  static std::string currentCompileTime();
  static std::string setCompileDate();                           // from the build's record
  static std::string setCompileDate(std::string_view recorded);  // "Dec 21 2023" -> "20231221"
  static std::string currentCompileDate();
  static std::string getCurrentDate();  // the compile date as "yyyy-MM-dd"

  // Durations.
  static std::string getTimeStringWithDurationSeconds(int64_t seconds);
  static std::string getHourAndMinuteFormatWithSeconds(uint32_t seconds);
  static std::string convertTime(int64_t seconds);
  static std::string convertTimeToPersonalLanguage(std::string_view hms);

  // Meeting and agenda texts.
  static std::string getHourAndMinuteFormatWithMeetingAgenda(std::string_view text);
  static std::string getMonthAndDayFormatWithMeetingAgenda(std::string_view text);
  static std::string getYYYYMMDDDateTypeWithMeetingTime(std::string_view text);
  static std::string getYYYYMMDateTypeWithChatTime(std::string_view text);
  static std::string getQuarterMinuteFormatForCreateAgenda(std::string_view text);
  static std::string getMeetingEndTimeFrom(std::string_view startHHmm, int32_t remainMinutes);
  static std::string getMeetingAgendaFormatWithTimeString(std::string_view text);
  static std::string getMeetingAgendaListHeaderTimeFormatWithTimeString(std::string_view text,
                                                                        Seconds now = systemNow());
  static bool isSelectedDate(std::string_view date, std::string_view time, std::string_view current);
  static bool isSelectedDate(std::string_view selected, std::string_view deadlineDate);
  static double compareStartString(std::string_view start, std::string_view end);
  static bool judgeStartTimeIsRight(std::string_view text);

  // Chat texts.
  static std::string sendMessageTimeString(std::string_view text, Seconds now = systemNow());
  static std::string displayChatMessageTimeString(std::string_view text, Seconds now = systemNow());
};

}  // namespace orb
