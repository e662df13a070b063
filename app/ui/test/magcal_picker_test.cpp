// The scheduling form's date and time picker on the real window stack
// (offscreen, TZ=UTC): prepared from the form's start and the platform's
// booking deadline, the 49-item grid of the month, the choosable days from
// today (the platform's time) through the deadline day, choosing days in the
// neighbour months' parts, the month buttons, the hour and quarter-hour
// lists and the chosen start read back.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdint>
#include <string>

#include "golden.h"
#include "gui_fixture.h"
#include "magcal_fixture.h"
#include "magcal_picker_host.h"
#include "meetinglist/creatagendameetingtimecell.h"
#include "meetinglist/meetingagendacalendarviewcontroller.h"
#include "orb/orbmodel.h"

namespace magcal_picker_test {

using orbui::MeetingAgendaCalendarCollectionViewItem;
using orbui::CreatAgendaMeetingTimeTableCellView;
using orbui::MeetingAgendaCalendarViewController;

using magcal_fixture::magcalPlatformTime;

// The pinned platform time is the "today" for the tests that do not set their own. March 2025
// suits the grid arithmetic: the 1st is a Saturday, so the month starts in the last column of its
// first week and the grid has room for five days of April at its end.
class MagcalPickerTest : public magcal_fixture::MagcalPickerFixture {
 protected:
  // 10 March 2025, 10:00 in Beijing: 02:00 UTC, the 10th here too.
  MagcalPickerTest() : MagcalPickerFixture(magcalPlatformTime("2025-03-10T10:00:00+08:00")) {}
};

TEST_F(MagcalPickerTest, PreparedFromTheFormsStartAndReadBackUnchanged) {
  // Set before the picker is prepared, because the current day and the choosable range follow from
  // it. With the fixture's own March 2025 the whole of May 2024 would lie in the past and the 20th
  // would not be the current day.
  orb::OrbModel::setServerTime(magcalPlatformTime("2024-05-20T09:00:00+08:00"));
  picker->setCalendarViewWithTimeString(QStringLiteral("2024-05-31 09:15:00"), QStringLiteral("2024-06-30"));
  drain();
  EXPECT_EQ(picker->dateTitleLabel->text(), QStringLiteral("2024 年 05 月"));
  EXPECT_EQ(picker->timeTitleLabel->text(), QStringLiteral("09:15"));
  EXPECT_EQ(picker->deadlineLabel->text(), QStringLiteral("最晚可预定到2024-06-30"));
  EXPECT_EQ(picker->selectHourRow, 9);
  // The row is the quarter's place in the list, so 15 minutes is row 1 and 45 would be row 3.
  EXPECT_EQ(picker->selectMinuteRow, 1);
  EXPECT_EQ(picker->selectedDateString, QStringLiteral("2024 年 05 月 31 日"));
  EXPECT_EQ(picker->deadlineString, QStringLiteral("2024-06-30"));
  EXPECT_EQ(picker->getFinalTimeString(), QStringLiteral("2024-05-31 09:15:00"));
  // Weekdays count from Sunday as 1, which makes Wednesday 4. Day d of the shown month then stands
  // at item 7 + (firstWeekDay - 1) + (d - 1), after the seven titles: 31 May is item 7 + 3 + 30 =
  // 40.
  EXPECT_EQ(picker->firstWeekDay, 4u);  // 1 May 2024 was a Wednesday
  EXPECT_EQ(picker->daysInMonth, 31u);

  // The chosen rows in the chosen colours, the hour scrolled into view.
  for (int row = 0; row < 24; ++row)
    EXPECT_EQ(picker->meetingHourTableView->cellAtRow(row)->isShownSelected(), row == 9) << row;
  for (int row = 0; row < 4; ++row)
    EXPECT_EQ(picker->meetingMinuteTableView->cellAtRow(row)->isShownSelected(), row == 1) << row;
  CreatAgendaMeetingTimeTableCellView* nine = picker->meetingHourTableView->cellAtRow(9);
  EXPECT_EQ(nine->timeText(), QStringLiteral("09"));
  EXPECT_EQ(nine->timeLabel->palette().color(QPalette::Window), QColor(30, 148, 218));
  EXPECT_EQ(nine->timeLabel->palette().color(QPalette::WindowText), QColor(Qt::white));
  EXPECT_EQ(picker->meetingHourTableView->cellAtRow(8)->timeLabel->palette().color(QPalette::WindowText),
            QColor(26, 26, 26));
  const int top = picker->meetingHourScrollView->verticalScrollBar()->value();
  const int height = picker->meetingHourScrollView->viewport()->height();
  // Rows are 30 high. Row 9 starts at 270, and 90 above it leaves room for three rows, so the view
  // starts at 180 and shows rows 6 to 12.
  EXPECT_EQ(top, 9 * 30 - 90);  // the chosen hour in the middle of the seven rows shown
  EXPECT_EQ(height, 7 * 30);
  // At the ends of the list as far as it goes.
  picker->setCalendarViewWithTimeString(QStringLiteral("2024-05-31 01:15:00"), QStringLiteral("2024-06-30"));
  // Hour 1 would ask for 30 - 90 = -60, which ends at the top of the list.
  EXPECT_EQ(picker->meetingHourScrollView->verticalScrollBar()->value(), 0);
  picker->setCalendarViewWithTimeString(QStringLiteral("2024-05-31 23:15:00"), QStringLiteral("2024-06-30"));
  // Hour 23 would ask for 690 - 90 = 600, but the list is 720 high and the view 210, so the scroll
  // bar stops at 510.
  EXPECT_EQ(picker->meetingHourScrollView->verticalScrollBar()->value(), 24 * 30 - 7 * 30);
  picker->setCalendarViewWithTimeString(QStringLiteral("2024-05-31 09:15:00"), QStringLiteral("2024-06-30"));
  drain();

  // The 31st chosen in the grid; today (the 20th) current.
  const int chosen = indexOf(QStringLiteral("2024 年 05 月 31 日"));
  // A day that is not in the grid must stop the test here, before its index is used to fetch an
  // item.
  ASSERT_GE(chosen, 0);
  EXPECT_TRUE(item(chosen)->isSelected);
  EXPECT_TRUE(item(chosen)->selectedImageView->isVisible());
  const int today = indexOf(QStringLiteral("2024 年 05 月 20 日"));
  EXPECT_TRUE(item(today)->isCurrentDate);
  EXPECT_TRUE(item(today)->currentDayImageView->isVisible());
  EXPECT_EQ(item(today)->dayTextColor(), QColor(30, 148, 218));
}

// The title and the value read back come from different sources. The title repeats the time in the
// start, while getFinalTimeString() is built from the chosen rows, so they differ when the minute
// is not one of the four in the list. 11:10 after 10:30 moves the hour row to 11, leaves the
// minute row at 2, shows "11:10" and reads back 11:30.
TEST_F(MagcalPickerTest, StartMinuteOutsideTheQuartersKeepsThePreviousMinuteRow) {
  struct Case {
    const char* start;
    int minuteRow;
    const char* title;
    const char* finalString;
  };
  // One after the other: each opening starts from the previous one's rows.
  const Case cases[] = {
      {"2025-03-12 10:30:00", 2, "10:30", "2025-03-12 10:30:00"},
      {"2025-03-12 11:10:00", 2, "11:10", "2025-03-12 11:30:00"},
      {"2025-03-13 12:45:00", 3, "12:45", "2025-03-13 12:45:00"},
      {"2025-03-13 13:59:00", 3, "13:59", "2025-03-13 13:45:00"},
      {"2025-03-14 00:00:00", 0, "00:00", "2025-03-14 00:00:00"},
  };
  // The cases share one picker and cannot be reordered: 13:59 reads back as 13:45 just because the
  // case before it left the minute row at 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    picker->setCalendarViewWithTimeString(QString::fromLatin1(c.start), QStringLiteral("2025-04-09"));
    drain();
    EXPECT_EQ(picker->selectMinuteRow, c.minuteRow);
    EXPECT_EQ(picker->timeTitleLabel->text(), QString::fromLatin1(c.title));
    EXPECT_EQ(picker->getFinalTimeString(), QString::fromLatin1(c.finalString));
    EXPECT_TRUE(picker->meetingMinuteTableView->cellAtRow(c.minuteRow)->isShownSelected());
  }
}

TEST_F(MagcalPickerTest, UnreadableStartKeepsThePreviousChoice) {
  // A first, readable opening gives the picker the choice that the bad starts below must leave
  // alone.
  picker->setCalendarViewWithTimeString(QStringLiteral("2025-03-12 10:30:00"), QStringLiteral("2025-04-09"));
  // A start can fail by its layout (a T where a space belongs) or by its value: 2025-02-30
  // 10:00:00 has the right layout, but February has no 30th. It must not be half used either, so
  // the title stays at 10:30 and does not take over the 10:00.
  for (const char* start : {"", "2025-03-12T10:30:00", "2025-02-30 10:00:00", "garbage"}) {
    SCOPED_TRACE(start);
    picker->setCalendarViewWithTimeString(QString::fromLatin1(start), QStringLiteral("2025-04-09"));
    drain();
    EXPECT_EQ(picker->getFinalTimeString(), QStringLiteral("2025-03-12 10:30:00"));
    EXPECT_EQ(picker->timeTitleLabel->text(), QStringLiteral("10:30"));
  }
}

TEST_F(MagcalPickerTest, TodayIsCurrentAndChoosingItShowsTheChosenLook) {
  picker->setCalendarViewWithTimeString(QStringLiteral("2025-03-12 10:30:00"), QStringLiteral("2025-04-09"));
  drain();
  const int today = indexOf(QStringLiteral("2025 年 03 月 10 日"));
  // 1 March 2025 is a Saturday, weekday 7, so the 10th is item 7 + 6 + 9 = 22 and the 12th, chosen
  // at first, is item 24.
  ASSERT_EQ(today, 22);
  EXPECT_TRUE(item(today)->isCurrentDate);
  EXPECT_FALSE(item(today)->isSelected);
  EXPECT_TRUE(item(today)->currentDayImageView->isVisible());
  EXPECT_FALSE(item(today)->selectedImageView->isVisible());
  EXPECT_EQ(item(today)->dayTextColor(), QColor(30, 148, 218));

  ASSERT_TRUE(clickItem(today));
  EXPECT_EQ(picker->selectedDateString, QStringLiteral("2025 年 03 月 10 日"));
  // Being today and being chosen are separate flags and both hold now. Only one mark may show, and
  // the chosen one wins: its image replaces the current-day image and the text turns from blue to
  // white.
  EXPECT_TRUE(item(today)->isCurrentDate);
  EXPECT_TRUE(item(today)->isSelected);
  EXPECT_TRUE(item(today)->selectedImageView->isVisible());
  EXPECT_FALSE(item(today)->currentDayImageView->isVisible());
  EXPECT_EQ(item(today)->dayTextColor(), QColor(Qt::white));
  // The 12th is no longer chosen.
  EXPECT_FALSE(item(24)->isSelected);
  EXPECT_FALSE(item(24)->selectedImageView->isVisible());
  EXPECT_EQ(item(24)->dayTextColor(), QColor(26, 26, 26));
  // Choosing a day replaces the date part alone; the time from the opening is kept.
  EXPECT_EQ(picker->getFinalTimeString(), QStringLiteral("2025-03-10 10:30:00"));
}

TEST_F(MagcalPickerTest, ChoosableFromTodayThroughTheDeadlineDay) {
  // The deadline falls in April, so the upper edge of the range is checked on items of the next
  // month's part while March is shown.
  picker->setCalendarViewWithTimeString(QStringLiteral("2025-03-12 10:30:00"), QStringLiteral("2025-04-02"));
  drain();
  struct Case {
    const char* name;
    const char* day;
    bool choosable;
  };
  const Case cases[] = {
      {"a day of February", "2025 年 02 月 23 日", false},
      {"yesterday", "2025 年 03 月 09 日", false},
      {"today", "2025 年 03 月 10 日", true},
      {"tomorrow", "2025 年 03 月 11 日", true},
      {"the deadline day", "2025 年 04 月 02 日", true},
      {"the day after the deadline", "2025 年 04 月 03 日", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int index = indexOf(QString::fromUtf8(c.day));
    // Items 0 to 6 hold the weekday titles, so a real day cannot have an index below 7.
    ASSERT_GE(index, 7);
    EXPECT_EQ(item(index)->isSelectable, c.choosable);
    const bool isToday = std::string(c.name) == "today";
    // Blue for today, dark for the other days that can be chosen, light grey for the rest. Today
    // is tested first because it is choosable as well.
    const QColor text = isToday ? QColor(30, 148, 218) : c.choosable ? QColor(26, 26, 26) : QColor(204, 204, 204);
    EXPECT_EQ(item(index)->dayTextColor(), text);
    // Today's start lies before now: only its own cell offers it.
    const QDate day = QDate::fromString(QString::fromUtf8(c.day), QStringLiteral("yyyy 年 MM 月 dd 日"));
    ASSERT_TRUE(day.isValid());
    EXPECT_EQ(picker->setSelectableWithCalendarDate(day), c.choosable && !isToday);
    // A click on a day that cannot be chosen does nothing.
    ASSERT_TRUE(clickItem(index));
    // A refused click leaves the 12th from the opening as the chosen day.
    EXPECT_EQ(picker->selectedDateString,
              c.choosable ? QString::fromUtf8(c.day) : QStringLiteral("2025 年 03 月 12 日"));
    // Prepared again for the next case: a click that was accepted has changed the choice, and the
    // one on 2 April has also turned the grid to April, where the days of the next case stand at
    // other items or are missing.
    picker->setCalendarViewWithTimeString(QStringLiteral("2025-03-12 10:30:00"), QStringLiteral("2025-04-02"));
    drain();
  }
  // The titles are never choosable, grey, and a click on them does nothing.
  for (int i = 0; i < 7; ++i) {
    EXPECT_FALSE(item(i)->isSelectable);
    EXPECT_EQ(item(i)->dayTextColor(), QColor(204, 204, 204));
  }
  ASSERT_TRUE(clickItem(3));
  EXPECT_EQ(picker->getFinalTimeString(), QStringLiteral("2025-03-12 10:30:00"));
}

// Without a usable deadline the range ends 30 days after today: 10 March plus 21 days is the 31st,
// and 9 more give 9 April. The label shows this derived day, while deadlineString keeps the text
// as it was passed in, even when it is empty or names a day that does not exist.
TEST_F(MagcalPickerTest, MissingOrUnreadableDeadlineOffersTodayAndThirtyDays) {
  for (const char* deadline : {"", "2025/04/30", "2025-04-31", "tomorrow"}) {
    SCOPED_TRACE(deadline);
    picker->setCalendarViewWithTimeString(QStringLiteral("2025-03-12 10:30:00"), QString::fromLatin1(deadline));
    drain();
    EXPECT_EQ(picker->deadlineLabel->text(), QStringLiteral("最晚可预定到2025-04-09"));
    EXPECT_EQ(picker->deadlineString, QString::fromLatin1(deadline));
    EXPECT_TRUE(item(indexOf(QStringLiteral("2025 年 03 月 10 日")))->isSelectable);
    EXPECT_TRUE(item(indexOf(QStringLiteral("2025 年 03 月 31 日")))->isSelectable);
    // March's grid ends with 5 April at item 48, so the edge between the 9th and the 10th can be
    // seen only after turning to April. The opening at the top of the loop brings March back for
    // the next text.
    ASSERT_TRUE(click(QStringLiteral("nextMonthButton")));
    EXPECT_EQ(picker->dateTitleLabel->text(), QStringLiteral("2025 年 04 月"));
    EXPECT_TRUE(item(indexOf(QStringLiteral("2025 年 04 月 09 日")))->isSelectable);
    EXPECT_FALSE(item(indexOf(QStringLiteral("2025 年 04 月 10 日")))->isSelectable);
  }
}

TEST_F(MagcalPickerTest, ChoosingInTheNextMonthsPartMovesTheMonth) {
  orb::OrbModel::setServerTime(magcalPlatformTime("2025-03-25T10:00:00+08:00"));
  picker->setCalendarViewWithTimeString(QStringLiteral("2025-03-26 14:00:00"), QStringLiteral("2025-04-30"));
  drain();
  const int april1 = indexOf(QStringLiteral("2025 年 04 月 01 日"));
  // 1 April follows the 31 days of March: 7 + 6 + 31 = 44.
  ASSERT_EQ(april1, 44);
  ASSERT_TRUE(item(april1)->isSelectable);
  ASSERT_TRUE(clickItem(april1));
  EXPECT_EQ(picker->dateTitleLabel->text(), QStringLiteral("2025 年 04 月"));
  EXPECT_EQ(picker->selectedDateString, QStringLiteral("2025 年 04 月 01 日"));
  // Looked up again, because the grid now shows April and the same day has moved from item 44 to
  // item 9.
  const int shown = indexOf(QStringLiteral("2025 年 04 月 01 日"));
  EXPECT_EQ(shown, 9);  // 1 April 2025 is a Tuesday
  EXPECT_TRUE(item(shown)->isSelected);
  EXPECT_EQ(picker->getFinalTimeString(), QStringLiteral("2025-04-01 14:00:00"));

  // And back through the previous month's part (the 31st of March, item 8).
  ASSERT_EQ(item(8)->dateString, QStringLiteral("2025 年 03 月 31 日"));
  ASSERT_TRUE(clickItem(8));
  EXPECT_EQ(picker->dateTitleLabel->text(), QStringLiteral("2025 年 03 月"));
  EXPECT_EQ(picker->getFinalTimeString(), QStringLiteral("2025-03-31 14:00:00"));
  EXPECT_TRUE(item(indexOf(QStringLiteral("2025 年 03 月 31 日")))->isSelected);

  // Today met in April's part for March is neither current nor choosable.
  ASSERT_TRUE(click(QStringLiteral("nextMonthButton")));
  EXPECT_EQ(item(7)->dateString, QStringLiteral("2025 年 03 月 30 日"));
  // Moving the platform time makes the 30th, item 7 here, today. The view is updated directly,
  // since opening the picker again would turn it back to the month of the start, where the 30th is
  // an ordinary day of March. In April's grid it stays off although it lies between today and the
  // deadline.
  orb::OrbModel::setServerTime(magcalPlatformTime("2025-03-30T10:00:00+08:00"));
  picker->updateCalenderView();
  EXPECT_FALSE(item(7)->isCurrentDate);
  EXPECT_FALSE(item(7)->isSelectable);
}

TEST_F(MagcalPickerTest, MonthButtonsAndTheirNames) {
  picker->setCalendarViewWithTimeString(QStringLiteral("2025-03-12 10:30:00"), QStringLiteral("2025-04-09"));
  drain();
  EXPECT_EQ(picker->lastMonthButton->accessibleName(), QStringLiteral("上个月"));
  EXPECT_EQ(picker->nextMonthButton->accessibleName(), QStringLiteral("下个月"));
  struct Case {
    const char* button;
    const char* title;
    const char* firstItem;
  };
  // The cases are steps of one walk from March: back to January, then forward to April, so each
  // depends on the month before it. The last column is the Sunday on or before the 1st, shown
  // right after the titles: 1 January 2025 is a Wednesday, so January starts with 29 December.
  const Case cases[] = {
      {"lastMonthButton", "2025 年 02 月", "26"},  // 1 February 2025 is a Saturday
      {"lastMonthButton", "2025 年 01 月", "29"},
      {"nextMonthButton", "2025 年 02 月", "26"},
      {"nextMonthButton", "2025 年 03 月", "23"},
      {"nextMonthButton", "2025 年 04 月", "30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " " + c.title);
    ASSERT_TRUE(click(QString::fromLatin1(c.button)));
    EXPECT_EQ(picker->dateTitleLabel->text(), QString::fromUtf8(c.title));
    EXPECT_EQ(item(7)->dayLabel->text(), QString::fromLatin1(c.firstItem));
  }
  // Moving months changes no choice.
  EXPECT_EQ(picker->getFinalTimeString(), QStringLiteral("2025-03-12 10:30:00"));
}

TEST_F(MagcalPickerTest, GridShapes) {
  struct Case {
    const char* name;
    const char* start;
    int firstIndex;     // the item of day 1
    int lastIndex;      // the item of the month's last day
    const char* after;  // the day after it
  };
  const Case cases[] = {
      // June 2025 begins on a Sunday: day 1 right after the titles, July 1, 2, ... at the end.
      {"Sunday first", "2025-06-10 10:00:00", 7, 36, "2025 年 07 月 01 日"},
      {"leap February", "2024-02-10 10:00:00", 11, 39, "2024 年 03 月 01 日"},
  };
  // Put before both months, so their days are not in the past.
  orb::OrbModel::setServerTime(magcalPlatformTime("2024-01-05T10:00:00+08:00"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    picker->setCalendarViewWithTimeString(QString::fromLatin1(c.start), QStringLiteral("2025-12-31"));
    drain();
    // Seven titles and six full weeks: 7 + 42 = 49, whatever the month's length. June 2025 fills
    // 30 of the 42 days and July the other 12.
    EXPECT_EQ(picker->calendarCollectionView->numberOfItems(), 49);
    EXPECT_EQ(item(c.firstIndex)->dayLabel->text(), QStringLiteral("1"));
    EXPECT_EQ(item(c.lastIndex)->dayLabel->text(), QString::number(picker->daysInMonth));
    EXPECT_EQ(item(c.lastIndex + 1)->dateString, QString::fromUtf8(c.after));
    // The second item after the month's end shows that the next month goes on counting and does
    // not repeat its first day.
    EXPECT_EQ(item(c.lastIndex + 2)->dayLabel->text(), QStringLiteral("2"));
  }
  // The picker still shows the last case here, so leap February has to stay last in the table.
  EXPECT_EQ(picker->daysInMonth, 29u);
}

TEST_F(MagcalPickerTest, ChoosingHoursAndMinutes) {
  picker->setCalendarViewWithTimeString(QStringLiteral("2025-03-12 10:30:00"), QStringLiteral("2025-04-09"));
  drain();
  ASSERT_TRUE(clickRow(picker->meetingHourTableView, 14));
  EXPECT_EQ(picker->selectHourRow, 14);
  EXPECT_TRUE(picker->meetingHourTableView->cellAtRow(14)->isShownSelected());
  EXPECT_FALSE(picker->meetingHourTableView->cellAtRow(10)->isShownSelected());
  // The title is put together again from both rows after a click in either list, so the half hour
  // of the opening stays next to the new hour.
  EXPECT_EQ(picker->timeTitleLabel->text(), QStringLiteral("14:30"));
  ASSERT_TRUE(clickRow(picker->meetingMinuteTableView, 3));
  EXPECT_EQ(picker->selectMinuteRow, 3);
  EXPECT_TRUE(picker->meetingMinuteTableView->cellAtRow(3)->isShownSelected());
  EXPECT_FALSE(picker->meetingMinuteTableView->cellAtRow(2)->isShownSelected());
  EXPECT_EQ(picker->timeTitleLabel->text(), QStringLiteral("14:45"));
  EXPECT_EQ(picker->getFinalTimeString(), QStringLiteral("2025-03-12 14:45:00"));
  ASSERT_TRUE(clickRow(picker->meetingHourTableView, 23));
  ASSERT_TRUE(clickRow(picker->meetingMinuteTableView, 0));
  EXPECT_EQ(picker->getFinalTimeString(), QStringLiteral("2025-03-12 23:00:00"));
  // One method answers for both lists and tells them apart by the view it is given.
  EXPECT_EQ(picker->numberOfRowsInTableView(picker->meetingHourTableView), 24);
  EXPECT_EQ(picker->numberOfRowsInTableView(picker->meetingMinuteTableView), 4);
  // Each opening resets the lists from the form's start.
  picker->setCalendarViewWithTimeString(QStringLiteral("2025-03-12 10:30:00"), QStringLiteral("2025-04-09"));
  // The hour list was left at 23 and the minutes at 00, so a row kept from the last use would show
  // up below.
  drain();
  EXPECT_TRUE(picker->meetingHourTableView->cellAtRow(10)->isShownSelected());
  EXPECT_FALSE(picker->meetingHourTableView->cellAtRow(23)->isShownSelected());
  EXPECT_EQ(picker->getFinalTimeString(), QStringLiteral("2025-03-12 10:30:00"));
}

TEST_F(MagcalPickerTest, NowIsThePlatformsTimeInTheUsersZone) {
  // 20:00 UTC on the 10th is already the 11th in Beijing; here (UTC) it is the 10th.
  orb::OrbModel::setServerTime(magcalPlatformTime("2025-03-11T04:00:00+08:00"));
  // The date is taken after converting to the local zone. A date read straight from the Beijing
  // text would give the 11th.
  EXPECT_EQ(MeetingAgendaCalendarViewController::today(), QDate(2025, 3, 10));
  // Without a platform time the machine's clock.
  orb::OrbModel::setServerTime(0);
  EXPECT_EQ(MeetingAgendaCalendarViewController::today(), QDateTime::currentDateTime().date());
}

TEST_F(MagcalPickerTest, SetUpAndOutlets) {
  EXPECT_EQ(picker->size(), QSize(342, 292));
  // The titles start with Sunday, in step with firstWeekDay counting Sunday as 1. Changing one
  // without the other would put the days under the wrong names.
  EXPECT_EQ(picker->weekTitles, (QStringList{"日", "一", "二", "三", "四", "五", "六"}));
  ASSERT_EQ(picker->hoursArray.size(), 24);
  EXPECT_EQ(picker->hoursArray.front(), QStringLiteral("00"));
  EXPECT_EQ(picker->hoursArray[9], QStringLiteral("09"));
  EXPECT_EQ(picker->hoursArray.back(), QStringLiteral("23"));
  EXPECT_EQ(picker->minutesArray, (QStringList{"00", "15", "30", "45"}));
  // The four separator lines share one colour; the object name in the message tells which one
  // differs.
  for (QWidget* line : {picker->topLineView, picker->bottomLineView, picker->dateLineView, picker->timeLineView})
    EXPECT_EQ(line->palette().color(QPalette::Window), QColor(230, 230, 230)) << line->objectName().toStdString();
  // The widgets are looked up by name, and other tests here pass such names to click(), so
  // renaming a widget in the picker breaks them too.
  for (const char* name : {"dateTitleLabel", "timeTitleLabel", "deadlineLabel", "calendarCollectionView",
                           "meetingHourScrollView", "meetingHourTableView", "meetingMinuteScrollView",
                           "meetingMinuteTableView", "topLineView", "bottomLineView", "dateLineView", "timeLineView",
                           "lastMonthButton", "nextMonthButton"})
    EXPECT_NE(find<QWidget>(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(MagcalPickerTest, GoldenMarch2025) {
  picker->setCalendarViewWithTimeString(QStringLiteral("2025-03-18 14:30:00"), QStringLiteral("2025-04-09"));
  drain();
  // Checked before the picture is compared, so a wrong month is reported as such and not as a
  // difference of pixels. The picture holds today (the 10th), the chosen 18th and days on both
  // sides of today.
  ASSERT_EQ(item(7)->dayLabel->text(), QStringLiteral("23"));
  orbuitest::expectMatchesGolden(picker, "magcal_march2025");
}

}  // namespace magcal_picker_test
