// The scheduling form's date picker once more (offscreen, TZ=UTC): choosing
// a day in a neighbour month's part across the turn of the year, and the
// cells that cannot be chosen leaving the month, the day and the time alone.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLabel>

#include <cstdint>

#include "gui_fixture.h"
#include "magcal_fixture.h"
#include "magcal_picker_host.h"
#include "meetinglist/meetingagendacalendarviewcontroller.h"
#include "orb/orbmodel.h"

namespace review_cal_test {

using orbui::MeetingAgendaCalendarCollectionViewItem;
using orbui::MeetingAgendaCalendarViewController;

class ReviewCalPickerTest : public magcal_fixture::MagcalPickerFixture {};

TEST_F(ReviewCalPickerTest, NeighbourPartsAcrossTheTurnOfTheYear) {
  orb::OrbModel::setServerTime(magcal_fixture::magcalPlatformTime("2025-12-20T10:00:00+08:00"));
  picker->setCalendarViewWithTimeString(QStringLiteral("2026-01-05 10:00:00"), QStringLiteral("2026-02-10"));
  drain();
  ASSERT_EQ(picker->dateTitleLabel->text(), QStringLiteral("2026 年 01 月"));
  // 1 January 2026 is a Thursday: 28-31 December before it.
  ASSERT_EQ(item(10)->dateString, QStringLiteral("2025 年 12 月 31 日"));
  ASSERT_TRUE(item(10)->isSelectable);
  ASSERT_TRUE(clickItem(10));
  EXPECT_EQ(picker->dateTitleLabel->text(), QStringLiteral("2025 年 12 月"));
  EXPECT_EQ(picker->getFinalTimeString(), QStringLiteral("2025-12-31 10:00:00"));
  // 1 December 2025 is a Monday: the 31st at item 38, then 1, 2 January.
  ASSERT_EQ(item(38)->dateString, QStringLiteral("2025 年 12 月 31 日"));
  EXPECT_TRUE(item(38)->isSelected);
  ASSERT_EQ(item(40)->dateString, QStringLiteral("2026 年 01 月 02 日"));
  ASSERT_TRUE(clickItem(40));
  EXPECT_EQ(picker->dateTitleLabel->text(), QStringLiteral("2026 年 01 月"));
  EXPECT_EQ(picker->getFinalTimeString(), QStringLiteral("2026-01-02 10:00:00"));
  EXPECT_TRUE(item(12)->isSelected);
}

TEST_F(ReviewCalPickerTest, CellsThatCannotBeChosenChangeNothing) {
  // Today 2 January 2026, deadline the 31st: December's days are past, February's after the deadline.
  orb::OrbModel::setServerTime(magcal_fixture::magcalPlatformTime("2026-01-02T10:00:00+08:00"));
  struct Case {
    const char* name;
    int index;
  };
  const Case cases[] = {
      {"a weekday title", 2},
      {"a past day in the previous month's part", 8},
      {"yesterday", 11},
      {"a day after the deadline in the next month's part", 46},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    picker->setCalendarViewWithTimeString(QStringLiteral("2026-01-20 15:45:00"), QStringLiteral("2026-01-31"));
    drain();
    ASSERT_FALSE(item(c.index)->isSelectable);
    ASSERT_TRUE(clickItem(c.index));
    EXPECT_EQ(picker->dateTitleLabel->text(), QStringLiteral("2026 年 01 月"));
    EXPECT_EQ(picker->selectedDateString, QStringLiteral("2026 年 01 月 20 日"));
    EXPECT_EQ(picker->getFinalTimeString(), QStringLiteral("2026-01-20 15:45:00"));
    EXPECT_FALSE(item(c.index)->isSelected);
  }
}

}  // namespace review_cal_test
