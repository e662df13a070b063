/*
 * Does the date arithmetic, texts and cell layout of a month calendar for choosing a day, then
 * joins the chosen day and two time rows into one start text. Days pass through a day number
 * counted from 1970-01-01, which turns adding days, finding weekdays and applying a UTC offset
 * into integer sums. agendaCalendarGrid writes its date strings with agendaCalendarDateString, and
 * agendaCalendarFinalString reads such a string back with agendaCalendarParseDateString, so writer
 * and parser must keep the same spelling. Nothing is remembered between calls: today, the last day
 * and the selection come in as arguments.
 */
#include "meetingpresenters/agendacalendarpresenter.h"

#include <cstdio>

#include "meetingpresenters/createagendapresenter.h"

namespace meetingpresenters {

namespace agendacalendar_local {

// Days since 1970-01-01 of a civil day (proleptic Gregorian).
int64_t calendarDaysFromCivil(int year, int month, int day) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day falls at the year's end, where it shifts no other month. 1970-01-01 becomes y 1969, era 4,
  // yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
  const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (month + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Inverse of calendarDaysFromCivil: splits the day number into eras of 400 years (146097 days),
// then into the year, the March-based month and the day.
AgendaCalendarDay calendarCivilFromDays(int64_t z) {
  z += 719468;
  // Subtracting 146096 first makes the division round down for negative numbers, so doe stays
  // within 0..146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last term is 1 just for doe 146096, the
  // leap day that ends an era, and keeps yoe at 399 there instead of 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

bool calendarIsRealDay(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= agendaCalendarDaysInMonth(year, month);
}

// Reads count ASCII digits at text[at]; -1 when one is missing.
int calendarDigits(std::string_view text, size_t at, size_t count) {
  // Checked before the loop, so a short text gives -1 and is not read past its end.
  if (at + count > text.size()) return -1;
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool calendarLiteralAt(std::string_view text, size_t at, std::string_view literal) {
  // The size test has to come first, because substr throws when at lies past the end.
  return text.size() >= at + literal.size() && text.substr(at, literal.size()) == literal;
}

std::string calendarTwoDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

std::string calendarFourDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d", value);
  return buffer;
}

}  // namespace agendacalendar_local

// ---- Gregorian arithmetic

bool agendaCalendarIsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int agendaCalendarDaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && agendaCalendarIsLeapYear(year)) return 29;
  return kDays[month - 1];
}

int agendaCalendarWeekday(const AgendaCalendarDay& day) {
  // 1970-01-01 was a Thursday (5 in 1 = Sunday numbering).
  const int64_t days = agendacalendar_local::calendarDaysFromCivil(day.year, day.month, day.day);
  // The second remainder keeps the result in 0..6 for days before 1970. Day -1 gives 6, then (6 +
  // 4) % 7 + 1 = 4, a Wednesday.
  const int64_t fromThursday = ((days % 7) + 7) % 7;
  return static_cast<int>((fromThursday + 4) % 7) + 1;
}

AgendaCalendarDay agendaCalendarAddDays(const AgendaCalendarDay& day, int days) {
  return agendacalendar_local::calendarCivilFromDays(
      agendacalendar_local::calendarDaysFromCivil(day.year, day.month, day.day) + days);
}

// Counts in whole months and returns the first of the month, whatever day came in, so no day can
// overrun a shorter month. 2024-01-15 with -1 gives index 24287, year 2023, month 12: 2023-12-01.
AgendaCalendarDay agendaCalendarAddMonths(const AgendaCalendarDay& day, int months) {
  const int64_t index = static_cast<int64_t>(day.year) * 12 + (day.month - 1) + months;
  const int64_t year = index >= 0 ? index / 12 : (index - 11) / 12;
  return {static_cast<int>(year), static_cast<int>(index - year * 12) + 1, 1};
}

AgendaCalendarDay agendaCalendarDayOfSeconds(int64_t seconds, int64_t utcOffsetSeconds) {
  const int64_t local = seconds + utcOffsetSeconds;
  // Rounds down, so a moment before 1970 falls on the day it lies in: local -1 gives day -1
  // (1969-12-31), where plain division would give day 0.
  const int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  return agendacalendar_local::calendarCivilFromDays(days);
}

// ---- texts

std::string agendaCalendarMonthTitle(int year, int month) {
  using namespace agendacalendar_local;
  return calendarFourDigits(year) + " 年 " + calendarTwoDigits(month) + " 月";
}

std::string agendaCalendarDateString(const AgendaCalendarDay& day) {
  return agendaCalendarMonthTitle(day.year, day.month) + " " + agendacalendar_local::calendarTwoDigits(day.day) +
         " 日";
}

std::optional<AgendaCalendarDay> agendaCalendarParseDateString(std::string_view text) {
  using namespace agendacalendar_local;
  // "yyyy 年 MM 月 dd 日": 年, 月 and 日 are three bytes each in UTF-8.
  constexpr std::string_view kYear = " 年 ", kMonth = " 月 ", kDay = " 日";
  const int year = calendarDigits(text, 0, 4);
  if (year < 0 || !calendarLiteralAt(text, 4, kYear)) return std::nullopt;
  size_t at = 4 + kYear.size();
  const int month = calendarDigits(text, at, 2);
  at += 2;
  if (month < 0 || !calendarLiteralAt(text, at, kMonth)) return std::nullopt;
  at += kMonth.size();
  const int day = calendarDigits(text, at, 2);
  at += 2;
  // The text has to end right after 日; anything following it is refused.
  if (day < 0 || !calendarLiteralAt(text, at, kDay) || at + kDay.size() != text.size()) return std::nullopt;
  // The digits may still spell a day such as 02 月 30 日, which is refused here.
  if (!calendarIsRealDay(year, month, day)) return std::nullopt;
  return AgendaCalendarDay{year, month, day};
}

std::optional<AgendaCalendarDay> agendaCalendarParseDeadline(std::string_view text) {
  using namespace agendacalendar_local;
  // The length is tested first, so the fixed positions read below exist.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const int year = calendarDigits(text, 0, 4);
  const int month = calendarDigits(text, 5, 2);
  const int day = calendarDigits(text, 8, 2);
  if (year < 0 || month < 0 || day < 0 || !calendarIsRealDay(year, month, day)) return std::nullopt;
  return AgendaCalendarDay{year, month, day};
}

std::optional<AgendaCalendarStart> agendaCalendarParseStart(std::string_view text) {
  using namespace agendacalendar_local;
  if (text.size() != 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':') return std::nullopt;
  // The date part goes through the deadline parser, which also checks the two dashes and that the
  // day exists.
  const std::optional<AgendaCalendarDay> day = agendaCalendarParseDeadline(text.substr(0, 10));
  if (!day) return std::nullopt;
  const int hour = calendarDigits(text, 11, 2);
  const int minute = calendarDigits(text, 14, 2);
  const int second = calendarDigits(text, 17, 2);
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
  return AgendaCalendarStart{*day, hour, minute, second};
}

// ---- the choosable days

AgendaCalendarDay agendaCalendarLastDay(const AgendaCalendarDay& today, std::string_view deadline) {
  // An empty or unreadable deadline falls through to the default number of days after today.
  if (const std::optional<AgendaCalendarDay> day = agendaCalendarParseDeadline(deadline)) return *day;
  return agendaCalendarAddDays(today, kAgendaCalendarDefaultBookingDays);
}

std::string agendaCalendarDeadlineText(const AgendaCalendarDay& today, std::string_view deadline) {
  using namespace agendacalendar_local;
  if (agendaCalendarParseDeadline(deadline)) return std::string(deadline);
  const AgendaCalendarDay last = agendaCalendarLastDay(today, deadline);
  return calendarFourDigits(last.year) + "-" + calendarTwoDigits(last.month) + "-" + calendarTwoDigits(last.day);
}

bool agendaCalendarSelectable(const AgendaCalendarDay& day, const AgendaCalendarDay& today,
                              const AgendaCalendarDay& lastDay) {
  // Today itself is refused here and lastDay is included; agendaCalendarGrid makes its own
  // exception for today.
  return day > today && day <= lastDay;
}

// ---- the grid

const std::array<std::string, 7>& agendaCalendarWeekTitles() {
  static const std::array<std::string, 7> kTitles = {"日", "一", "二", "三", "四", "五", "六"};
  return kTitles;
}

std::vector<AgendaCalendarItem> agendaCalendarGrid(int year, int month, const AgendaCalendarDay& today,
                                                   std::string_view selectedDateString,
                                                   const AgendaCalendarDay& lastDay) {
  const AgendaCalendarDay first{year, month, 1};
  const AgendaCalendarDay previous = agendaCalendarAddMonths(first, -1);
  const AgendaCalendarDay next = agendaCalendarAddMonths(first, 1);
  // fd is 1 for Sunday to 7 for Saturday, so fd - 1 cells of the previous month come before the
  // first.
  const int fd = agendaCalendarWeekday(first);
  const int dm = agendaCalendarDaysInMonth(year, month);
  const int previousDays = agendaCalendarDaysInMonth(previous.year, previous.month);
  std::vector<AgendaCalendarItem> items(kAgendaCalendarItems);
  for (int i = 0; i < kAgendaCalendarItems; ++i) {
    AgendaCalendarItem& item = items[static_cast<size_t>(i)];
    if (i < 7) {
      item.dayText = agendaCalendarWeekTitles()[static_cast<size_t>(i)];
      continue;
    }
    // c counts day cells from 0 after the seven weekday titles. For May 2024 fd is 4, dm 31 and
    // previousDays 30: cell 7 shows April 28, cell 10 May 1, cell 40 May 31 and cell 41 June 1.
    const int c = i - 7;
    AgendaCalendarDay day;
    if (c < fd - 1) {
      item.area = AgendaCalendarArea::PreviousMonth;
      day = {previous.year, previous.month, i + previousDays - fd - 5};
    } else if (c <= fd + dm - 2) {
      item.area = AgendaCalendarArea::ShownMonth;
      day = {year, month, i - fd - 5};
    } else {
      item.area = AgendaCalendarArea::NextMonth;
      day = {next.year, next.month, i - fd - dm - 5};
    }
    item.dayText = std::to_string(day.day);
    item.dateString = agendaCalendarDateString(day);
    const bool chosen = !selectedDateString.empty() && selectedDateString == item.dateString;
    // Today can be chosen in its own month even when lastDay is earlier. Shown as a neighbour
    // month's cell it goes to the else branch and cannot be chosen, since it is not later than
    // itself.
    if (item.area == AgendaCalendarArea::ShownMonth && day == today) {
      item.isCurrentDate = true;
      item.isSelectable = true;
    } else {
      item.isSelectable = agendaCalendarSelectable(day, today, lastDay);
    }
    item.isSelected = chosen;
  }
  return items;
}

// Choosing a day of a neighbour month turns the page to that month, as its first day; otherwise
// shown comes back unchanged, with its day.
AgendaCalendarDay agendaCalendarMonthAfterChoosing(const AgendaCalendarDay& shown, AgendaCalendarArea area) {
  switch (area) {
    case AgendaCalendarArea::PreviousMonth:
      return agendaCalendarAddMonths(shown, -1);
    case AgendaCalendarArea::NextMonth:
      return agendaCalendarAddMonths(shown, 1);
    default:
      return shown;
  }
}

// ---- the time lists

int agendaCalendarMinuteRow(int minute, int previousRow) { return createAgendaPickerMinuteRow(minute).value_or(previousRow); }

std::string agendaCalendarFinalString(std::string_view selectedDateString, int hourRow, int minuteRow) {
  using namespace agendacalendar_local;
  const std::optional<AgendaCalendarDay> day = agendaCalendarParseDateString(selectedDateString);
  const auto& hours = createAgendaPickerHours();
  const auto& minutes = createAgendaPickerMinutes();
  // Both rows are checked before they index the lists; a bad row or an unreadable date gives an
  // empty string, not a partial time.
  if (!day || hourRow < 0 || hourRow >= static_cast<int>(hours.size()) || minuteRow < 0 ||
      minuteRow >= static_cast<int>(minutes.size()))
    return {};
  return calendarFourDigits(day->year) + "-" + calendarTwoDigits(day->month) + "-" + calendarTwoDigits(day->day) +
         " " + hours[static_cast<size_t>(hourRow)] + ":" + minutes[static_cast<size_t>(minuteRow)] + ":00";
}

}  // namespace meetingpresenters
