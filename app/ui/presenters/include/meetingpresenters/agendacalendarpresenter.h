#pragma once
// The scheduling form's date picker without its widgets: the month grid of
// 49 items (7 weekday titles, then 6 weeks, Sunday first, the neighbour
// months' days filling the first and last weeks), which days may be booked
// (today up to the booking deadline, inclusive), the start text read and the
// chosen start written back. Days are plain Gregorian civil days; the caller
// turns "now" into today's day in the user's time zone.
//
//   auto grid = meetingpresenters::agendaCalendarGrid(2025, 3, today, selected, deadline);
//   grid[7].dayText == "23"   // Sunday 23 February 2025 before Saturday 1 March

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meetingpresenters {

struct AgendaCalendarDay {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  friend bool operator==(const AgendaCalendarDay&, const AgendaCalendarDay&) = default;
  friend auto operator<=>(const AgendaCalendarDay&, const AgendaCalendarDay&) = default;
};

// ---- Gregorian arithmetic
bool agendaCalendarIsLeapYear(int year);
int agendaCalendarDaysInMonth(int year, int month);
// 1 = Sunday through 7 = Saturday.
int agendaCalendarWeekday(const AgendaCalendarDay& day);
AgendaCalendarDay agendaCalendarAddDays(const AgendaCalendarDay& day, int days);
// The first day of the month months away from the day's month.
AgendaCalendarDay agendaCalendarAddMonths(const AgendaCalendarDay& day, int months);
// The civil day of a moment (seconds since 1970) at utcOffsetSeconds east of UTC.
AgendaCalendarDay agendaCalendarDayOfSeconds(int64_t seconds, int64_t utcOffsetSeconds);

// ---- texts
// "yyyy 年 MM 月" and "yyyy 年 MM 月 dd 日".
std::string agendaCalendarMonthTitle(int year, int month);
std::string agendaCalendarDateString(const AgendaCalendarDay& day);
// The day of a "yyyy 年 MM 月 dd 日" text; nullopt when it is not one.
std::optional<AgendaCalendarDay> agendaCalendarParseDateString(std::string_view text);
// The day of a "yyyy-MM-dd" text (exactly that form, a real day); nullopt otherwise.
std::optional<AgendaCalendarDay> agendaCalendarParseDeadline(std::string_view text);

// A start text "yyyy-MM-dd HH:mm:ss" read (exactly that form, a real day and time).
struct AgendaCalendarStart {
  AgendaCalendarDay day;
  int hour = 0;
  int minute = 0;
  int second = 0;
};
std::optional<AgendaCalendarStart> agendaCalendarParseStart(std::string_view text);

// ---- the choosable days
// Days offered when the platform gave no deadline, or one that cannot be read.
inline constexpr int kAgendaCalendarDefaultBookingDays = 30;
// The last day that may be booked: the deadline read, or today + 30 days.
AgendaCalendarDay agendaCalendarLastDay(const AgendaCalendarDay& today, std::string_view deadline);
// The deadline the picker names: the platform's text when it reads as a day,
// otherwise the last day offered in its place ("yyyy-MM-dd").
std::string agendaCalendarDeadlineText(const AgendaCalendarDay& today, std::string_view deadline);
// Whether a day other than today's cell of the month shown may be chosen: its
// start is not earlier than now (a day after today) and it is not after the
// last day. Today's own cell is always choosable; today met in a neighbour
// month's part of the grid is not.
bool agendaCalendarSelectable(const AgendaCalendarDay& day, const AgendaCalendarDay& today,
                              const AgendaCalendarDay& lastDay);

// ---- the grid
inline constexpr int kAgendaCalendarItems = 49;

enum class AgendaCalendarArea { Title, PreviousMonth, ShownMonth, NextMonth };

struct AgendaCalendarItem {
  std::string dayText;     // a weekday title or the day's number
  AgendaCalendarArea area = AgendaCalendarArea::Title;
  std::string dateString;  // "yyyy 年 MM 月 dd 日"; empty for the titles
  bool isSelectable = false;
  bool isCurrentDate = false;
  bool isSelected = false;
};

// "日", "一", ... "六".
const std::array<std::string, 7>& agendaCalendarWeekTitles();

// The 49 items of the month shown. selectedDateString may be empty (none chosen).
std::vector<AgendaCalendarItem> agendaCalendarGrid(int year, int month, const AgendaCalendarDay& today,
                                                   std::string_view selectedDateString,
                                                   const AgendaCalendarDay& lastDay);

// The month on display after a choosable item of the grid was chosen: one back
// for the previous month's part, one forward for the next month's part.
AgendaCalendarDay agendaCalendarMonthAfterChoosing(const AgendaCalendarDay& shown, AgendaCalendarArea area);

// ---- the time lists
// The hour and minute lists are the form's picker lists (createAgendaPickerHours,
// createAgendaPickerMinutes of createagendapresenter.h).
// The minute row of a start minute: 0-3 for 0, 15, 30 and 45; any other minute
// keeps the previous row.
int agendaCalendarMinuteRow(int minute, int previousRow);

// The chosen start "yyyy-MM-dd HH:mm:00" from the chosen day
// ("yyyy 年 MM 月 dd 日") and the rows of the two lists; empty while no day is
// chosen or a row lies outside its list.
std::string agendaCalendarFinalString(std::string_view selectedDateString, int hourRow, int minuteRow);

}  // namespace meetingpresenters
