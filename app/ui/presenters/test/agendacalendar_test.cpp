/*
 * Checks the agenda calendar's date functions: the month grid, the choosable range, the deadline,
 * the parsing of a start time, the picker's rows and the day arithmetic. Most tests run tables of
 * cases, with SCOPED_TRACE naming the case that fails. The grid tests rely on one fixed layout:
 * items 0 to 6 are the weekday titles and items 7 to 48 are six weeks of days. The expected
 * indexes are therefore worked out from the weekday of the month's first day.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "meetingpresenters/agendacalendarpresenter.h"
#include "meetingpresenters/createagendapresenter.h"

namespace agendacalendar_test {

namespace mp = meetingpresenters;
using Day = mp::AgendaCalendarDay;
using Area = mp::AgendaCalendarArea;

// The day numbers of the 42 day items (after the titles).
std::vector<std::string> calendarTestDayTexts(const std::vector<mp::AgendaCalendarItem>& grid) {
  std::vector<std::string> texts;
  // Starts at 7 to pass over the weekday titles.
  for (size_t i = 7; i < grid.size(); ++i) texts.push_back(grid[i].dayText);
  return texts;
}

TEST(AgendaCalendarGrid, TitlesComeFirstAndAreNeverChoosable) {
  // Today and the deadline leave many days of this grid choosable, so the titles are refused for
  // being titles and not for lying out of range.
  const auto grid = mp::agendaCalendarGrid(2025, 3, Day{2025, 3, 10}, "", Day{2025, 4, 30});
  // Seven titles and 42 days. Asserted, because the indexing below would run past a shorter grid.
  ASSERT_EQ(grid.size(), 49u);
  const char* titles[] = {"日", "一", "二", "三", "四", "五", "六"};
  for (size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(grid[i].dayText, titles[i]);
    EXPECT_EQ(grid[i].area, Area::Title);
    EXPECT_TRUE(grid[i].dateString.empty());
    EXPECT_FALSE(grid[i].isSelectable);
    EXPECT_FALSE(grid[i].isCurrentDate);
    EXPECT_FALSE(grid[i].isSelected);
  }
}

TEST(AgendaCalendarGrid, MonthsLaidOutSundayFirstWithTheNeighbourMonths) {
  struct Case {
    const char* name;
    int year, month;
    int firstIndex;          // the item of day 1
    std::string before;      // the first day item's text
    int lastDay;             // the month's last day number
    std::string afterFirst;  // the item after the last day
    Day lastItem;            // the day of item 48
  };
  // The first index is 7 plus the days from Sunday to day 1. March 2025 starts on a Saturday, so 7
  // + 6 = 13, and six February days come before it, from 23 to 28. Item 48 lies 35 days after item
  // 13, which is 5 April.
  const Case cases[] = {
      // 1 June 2025 is a Sunday: day 1 in the first cell after the titles.
      {"Sunday first", 2025, 6, 7, "1", 30, "1", Day{2025, 7, 12}},
      // 1 March 2025 is a Saturday: 23-28 February before it.
      {"March 2025", 2025, 3, 13, "23", 31, "1", Day{2025, 4, 5}},
      {"leap February", 2024, 2, 11, "28", 29, "1", Day{2024, 3, 9}},
      {"plain February", 2025, 2, 13, "26", 28, "1", Day{2025, 3, 8}},
      // February 2015 fits four weeks exactly; the grid still shows six.
      {"February 2015", 2015, 2, 7, "1", 28, "1", Day{2015, 3, 14}},
      {"year's turn", 2026, 12, 9, "29", 31, "1", Day{2027, 1, 9}},
      {"new year", 2027, 1, 12, "27", 31, "1", Day{2027, 2, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Today and the deadline lie far from the months tested, as only the layout matters here.
    const auto grid = mp::agendaCalendarGrid(c.year, c.month, Day{2000, 1, 1}, "", Day{2000, 1, 1});
    ASSERT_EQ(grid.size(), 49u);
    EXPECT_EQ(grid[7].dayText, c.before);
    EXPECT_EQ(grid[static_cast<size_t>(c.firstIndex)].dayText, "1");
    EXPECT_EQ(grid[static_cast<size_t>(c.firstIndex)].area, Area::ShownMonth);
    for (int i = 7; i < c.firstIndex; ++i) EXPECT_EQ(grid[static_cast<size_t>(i)].area, Area::PreviousMonth) << i;
    // For March 2025 this is 13 + 31 - 1 = 43, so 1 April is item 44.
    const size_t last = static_cast<size_t>(c.firstIndex + c.lastDay - 1);
    EXPECT_EQ(grid[last].dayText, std::to_string(c.lastDay));
    EXPECT_EQ(grid[last].area, Area::ShownMonth);
    ASSERT_LT(last + 1, grid.size());
    EXPECT_EQ(grid[last + 1].dayText, c.afterFirst);
    EXPECT_EQ(grid[last + 1].area, Area::NextMonth);
    // The last item proves that six full weeks are filled, across the year's end too.
    EXPECT_EQ(grid[48].dateString, mp::agendaCalendarDateString(c.lastItem));
  }
}

TEST(AgendaCalendarGrid, DateStringsNameTheirOwnMonth) {
  const auto grid = mp::agendaCalendarGrid(2025, 3, Day{2000, 1, 1}, "", Day{2000, 1, 1});
  // A neighbour month's days carry their own month: item 7 on March's grid is in February, and
  // item 44 is in April.
  EXPECT_EQ(grid[7].dateString, "2025 年 02 月 23 日");
  EXPECT_EQ(grid[13].dateString, "2025 年 03 月 01 日");
  EXPECT_EQ(grid[43].dateString, "2025 年 03 月 31 日");
  EXPECT_EQ(grid[44].dateString, "2025 年 04 月 01 日");
  const std::vector<std::string> texts = calendarTestDayTexts(grid);
  EXPECT_EQ(texts.front(), "23");
  // The last of the 42 days is 5 April.
  EXPECT_EQ(texts.back(), "5");
}

TEST(AgendaCalendarGrid, ChoosableFromTodayThroughTheDeadlineDay) {
  // Today 10 March 2025, deadline 2 April 2025, March on display.
  const Day today{2025, 3, 10};
  const Day deadline{2025, 4, 2};
  // With 1 March at item 13, today is item 13 + 9 = 22. April starts at item 44, so the deadline
  // day is item 45.
  const auto grid = mp::agendaCalendarGrid(2025, 3, today, "", deadline);
  struct Case {
    const char* name;
    int index;
    bool selectable;
    bool current;
  };
  // Both ends of the range are tested with their neighbours: items 21 and 22 around today, 45 and
  // 46 around the deadline. Item 45 also shows that a day in the next month's part can be chosen.
  const Case cases[] = {
      {"a past day of the previous month", 7, false, false},
      {"yesterday", 21, false, false},
      {"today", 22, true, true},
      {"tomorrow", 23, true, false},
      {"the month's last day", 43, true, false},
      {"the deadline day (next month's part)", 45, true, false},
      {"the day after the deadline", 46, false, false},
      {"far after", 48, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& item = grid[static_cast<size_t>(c.index)];
    EXPECT_EQ(item.isSelectable, c.selectable);
    EXPECT_EQ(item.isCurrentDate, c.current);
    // An empty chosen string selects nothing, not even today.
    EXPECT_FALSE(item.isSelected);
  }
  EXPECT_EQ(grid[22].dateString, "2025 年 03 月 10 日");
  EXPECT_EQ(grid[45].dateString, "2025 年 04 月 02 日");
}

TEST(AgendaCalendarGrid, TodayInANeighbourPartIsNeitherCurrentNorChoosable) {
  // Today 30 March 2025 seen on April's grid (30 March is its first day item).
  const auto april = mp::agendaCalendarGrid(2025, 4, Day{2025, 3, 30}, "2025 年 03 月 30 日", Day{2025, 5, 1});
  // 1 April 2025 is a Tuesday and so item 9, which leaves items 7 and 8 to 30 and 31 March.
  EXPECT_EQ(april[7].dateString, "2025 年 03 月 30 日");
  EXPECT_FALSE(april[7].isCurrentDate);
  EXPECT_FALSE(april[7].isSelectable);
  // The chosen mark depends only on the date, so it shows even where the day can be neither
  // current nor choosable.
  EXPECT_TRUE(april[7].isSelected);
  EXPECT_TRUE(april[8].isSelectable);  // 31 March
}

TEST(AgendaCalendarGrid, ChosenDayWhereverItLies) {
  const Day today{2025, 3, 10};
  struct Case {
    const char* name;
    std::string selected;
    int index;  // -1: none chosen
  };
  // 20 March is item 13 + 19 = 32 and 1 April is item 44. 1 June is not on March's grid, so no
  // item may be marked.
  const Case cases[] = {
      {"none", "", -1},
      {"today", "2025 年 03 月 10 日", 22},
      {"another day", "2025 年 03 月 20 日", 32},
      {"in the next month's part", "2025 年 04 月 01 日", 44},
      {"in another month", "2025 年 06 月 01 日", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto grid = mp::agendaCalendarGrid(2025, 3, today, c.selected, Day{2025, 4, 30});
    // All 49 items are compared, so a second marked item fails as well. An index of -1 matches
    // none of them.
    for (int i = 0; i < 49; ++i) EXPECT_EQ(grid[static_cast<size_t>(i)].isSelected, i == c.index) << i;
    // Chosen and current at once (the cell shows the chosen look).
    if (c.index == 22) {
      EXPECT_TRUE(grid[22].isCurrentDate);
    }
  }
}

TEST(AgendaCalendarDeadline, MissingOrUnreadableOffersThirtyDays) {
  const Day today{2025, 3, 10};
  struct Case {
    const char* deadline;
    Day last;
  };
  // The fallback is today plus 30 days: 21 days reach 31 March and 9 more give 9 April. It applies
  // to an empty text, missing zero padding, other separators, days or months that do not exist,
  // and anything after the date.
  const Case cases[] = {
      {"2025-04-02", Day{2025, 4, 2}},
      {"2025-03-10", Day{2025, 3, 10}},
      {"", Day{2025, 4, 9}},
      {"2025-4-2", Day{2025, 4, 9}},
      {"2025/04/02", Day{2025, 4, 9}},
      {"2025-02-30", Day{2025, 4, 9}},
      {"2025-13-01", Day{2025, 4, 9}},
      {"2025-04-02T00:00:00+08:00", Day{2025, 4, 9}},
      {"abcd-ef-gh", Day{2025, 4, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deadline);
    EXPECT_EQ(mp::agendaCalendarLastDay(today, c.deadline), c.last);
    // The picker names the day it offers last.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.last.year, c.last.month, c.last.day);
    // The expected text is built from the resulting day, so an unreadable deadline must show the
    // fallback date and not its own text.
    EXPECT_EQ(mp::agendaCalendarDeadlineText(today, c.deadline), text);
  }
  // Today stays choosable even with a deadline before it.
  const auto grid = mp::agendaCalendarGrid(2025, 3, today, "", mp::agendaCalendarLastDay(today, "2025-03-01"));
  // The deadline of 1 March is readable and so is used as it stands; today is let through in spite
  // of it, but tomorrow is not.
  EXPECT_TRUE(grid[22].isSelectable);
  EXPECT_FALSE(grid[23].isSelectable);
  // The thirtieth day after today is the last one offered.
  const Day last = mp::agendaCalendarLastDay(today, "");
  EXPECT_TRUE(mp::agendaCalendarSelectable(Day{2025, 4, 9}, today, last));
  EXPECT_FALSE(mp::agendaCalendarSelectable(Day{2025, 4, 10}, today, last));
}

TEST(AgendaCalendarStart, ReadOnlyInItsFixedForm) {
  struct Case {
    const char* text;
    bool ok;
    Day day;
    int hour, minute;
  };
  // The form is matched in full: a T between date and time, missing seconds or a trailing blank is
  // refused, as are hour 24, minute 60 and 29 February in a plain year. Seconds must be there but
  // are not returned, so 23:45:59 gives 23:45.
  const Case cases[] = {
      {"2024-05-31 09:15:00", true, Day{2024, 5, 31}, 9, 15},
      {"2024-02-29 23:45:59", true, Day{2024, 2, 29}, 23, 45},
      {"2025-02-29 10:00:00", false, {}, 0, 0},
      {"2024-05-31 24:00:00", false, {}, 0, 0},
      {"2024-05-31 09:60:00", false, {}, 0, 0},
      {"2024-05-31T09:15:00", false, {}, 0, 0},
      {"2024-05-31 09:15", false, {}, 0, 0},
      {"2024-05-31 09:15:00 ", false, {}, 0, 0},
      {"", false, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto start = mp::agendaCalendarParseStart(c.text);
    // Asserted before the value is read, since an empty optional must not be dereferenced.
    ASSERT_EQ(start.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(start->day, c.day);
    EXPECT_EQ(start->hour, c.hour);
    EXPECT_EQ(start->minute, c.minute);
  }
}

TEST(AgendaCalendarTimes, MinuteRowsAndTheFinalString) {
  struct Case {
    int minute, previous, row;
  };
  // A quarter hour picks its own row whatever was chosen before. Other minutes are not rounded but
  // keep the previous row: 10 with row 2 stays at 2, and 59 with row 1 stays at 1.
  const Case cases[] = {{0, 3, 0}, {15, 0, 1}, {30, 0, 2}, {45, 0, 3}, {10, 2, 2}, {59, 1, 1}, {14, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(mp::agendaCalendarMinuteRow(c.minute, c.previous), c.row) << c.minute;

  // The size is asserted first because fixed positions are read below.
  ASSERT_EQ(mp::createAgendaPickerHours().size(), 24u);
  EXPECT_EQ(mp::createAgendaPickerHours().front(), "00");
  EXPECT_EQ(mp::createAgendaPickerHours()[9], "09");
  EXPECT_EQ(mp::createAgendaPickerHours()[10], "10");
  EXPECT_EQ(mp::createAgendaPickerHours().back(), "23");
  EXPECT_EQ(mp::createAgendaPickerMinutes(), (std::vector<std::string>{"00", "15", "30", "45"}));

  // The hour is passed as a number and the minute as a row: 9 and row 1 give 09:15, and row 3
  // gives minute 45.
  EXPECT_EQ(mp::agendaCalendarFinalString("2024 年 05 月 31 日", 9, 1), "2024-05-31 09:15:00");
  EXPECT_EQ(mp::agendaCalendarFinalString("2025 年 12 月 01 日", 23, 3), "2025-12-01 23:45:00");
  // An unusable part gives an empty string instead of a wrong time: no date, a date in another
  // form, hour 24 or row -1.
  EXPECT_EQ(mp::agendaCalendarFinalString("", 9, 1), "");
  EXPECT_EQ(mp::agendaCalendarFinalString("2024-05-31", 9, 1), "");
  EXPECT_EQ(mp::agendaCalendarFinalString("2024 年 05 月 31 日", 24, 1), "");
  EXPECT_EQ(mp::agendaCalendarFinalString("2024 年 05 月 31 日", 9, -1), "");
}

TEST(AgendaCalendarArithmetic, DaysMonthsAndWeekdays) {
  // Weekdays count from 1 for Sunday to 7 for Saturday; 1 January 1970 was a Thursday, hence 5.
  EXPECT_EQ(mp::agendaCalendarWeekday(Day{1970, 1, 1}), 5);
  EXPECT_EQ(mp::agendaCalendarWeekday(Day{2025, 3, 1}), 7);
  EXPECT_EQ(mp::agendaCalendarWeekday(Day{2025, 6, 1}), 1);
  EXPECT_EQ(mp::agendaCalendarWeekday(Day{2000, 2, 29}), 3);
  EXPECT_EQ(mp::agendaCalendarDaysInMonth(2024, 2), 29);
  // A century year is a leap year only when 400 divides it, so 1900 has 28 days in February and
  // 2000 has 29.
  EXPECT_EQ(mp::agendaCalendarDaysInMonth(1900, 2), 28);
  EXPECT_EQ(mp::agendaCalendarDaysInMonth(2000, 2), 29);
  EXPECT_EQ(mp::agendaCalendarAddDays(Day{2024, 12, 31}, 1), (Day{2025, 1, 1}));
  EXPECT_EQ(mp::agendaCalendarAddDays(Day{2024, 3, 1}, -1), (Day{2024, 2, 29}));
  // Adding months lands on the first of the month, so 31 January less one month gives 1 December
  // and no day can overflow a shorter month.
  EXPECT_EQ(mp::agendaCalendarAddMonths(Day{2025, 1, 31}, -1), (Day{2024, 12, 1}));
  EXPECT_EQ(mp::agendaCalendarAddMonths(Day{2025, 12, 15}, 1), (Day{2026, 1, 1}));
  // Choosing a day in a neighbour's part turns the calendar to that month; a day of the shown
  // month leaves it where it is.
  EXPECT_EQ(mp::agendaCalendarMonthAfterChoosing(Day{2025, 3, 1}, Area::PreviousMonth), (Day{2025, 2, 1}));
  EXPECT_EQ(mp::agendaCalendarMonthAfterChoosing(Day{2025, 3, 1}, Area::NextMonth), (Day{2025, 4, 1}));
  EXPECT_EQ(mp::agendaCalendarMonthAfterChoosing(Day{2025, 3, 1}, Area::ShownMonth), (Day{2025, 3, 1}));
  // 2025-03-10 20:00 UTC at +08:00 is already the 11th there.
  EXPECT_EQ(mp::agendaCalendarDayOfSeconds(1741636800, 0), (Day{2025, 3, 10}));
  // The offset is in seconds and is added before the day is taken: 20:00 plus 8 hours is 04:00 on
  // the next day.
  EXPECT_EQ(mp::agendaCalendarDayOfSeconds(1741636800, 8 * 3600), (Day{2025, 3, 11}));
  EXPECT_EQ(mp::agendaCalendarParseDateString("2025 年 03 月 10 日"), (Day{2025, 3, 10}));
  // The month must have two digits, as in the strings the grid produces.
  EXPECT_FALSE(mp::agendaCalendarParseDateString("2025 年 3 月 10 日").has_value());
  EXPECT_EQ(mp::agendaCalendarMonthTitle(2025, 3), "2025 年 03 月");
}

}  // namespace agendacalendar_test
