#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <vector>

#include "base/ndcalendarviewcontroller.h"

namespace {

using orbui::NDCalendarViewController;
using orbui::NDCalenderViewControllerDelegate;
using orbui::NDDayCollectionViewItem;

// A page that answers by a rule and records what it heard.
class CalendarTestPage : public NDCalenderViewControllerDelegate {
 public:
  bool implementsSelectable = true;
  bool answer = true;
  std::vector<QString> asked;
  std::vector<QString> picked;
  std::vector<QString> months;

  bool calendarDelegateImplements(Method method) const override {
    return method != Method::setSelectableWithCalendarDate || implementsSelectable;
  }
  bool setSelectableWithCalendarDate(const QString& dayKey) override {
    asked.push_back(dayKey);
    return answer;
  }
  void selectCalendarWithDate(const QString& dayKey) override { picked.push_back(dayKey); }
  void updateCalendarWithMonth(const QString& monthKey) override { months.push_back(monthKey); }
};

class CalendarPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NDCalendarViewController::setTodayForTest([] { return QDate(2025, 3, 7); });
    calendar_ = new NDCalendarViewController();
    calendar_->setDelegate(&page_);
  }
  void TearDown() override {
    delete calendar_;
    NDCalendarViewController::setTodayForTest(nullptr);
  }
  void showMonth(int year, int month) {
    calendar_->currentDate = QDate(year, month, 15);
    calendar_->updateCalenderView();
  }
  QString label(int index) const { return calendar_->dayCollectionView->itemAtIndex(index)->dayLabel->text(); }
  NDDayCollectionViewItem* item(int index) const { return calendar_->dayCollectionView->itemAtIndex(index); }
  QPoint centreOf(int index) const { return QPoint((index % 7) * 30 + 15, (index / 7) * 30 + 15); }
  void clickItem(int index) {
    QTest::mouseClick(calendar_->dayCollectionView, Qt::LeftButton, Qt::NoModifier, centreOf(index));
  }

  CalendarTestPage page_;
  NDCalendarViewController* calendar_ = nullptr;
};

TEST_F(CalendarPickerTest, MonthsOfEveryLengthAndFirstWeekday) {
  struct Case {
    int year, month;
    uint64_t firstWeekDay, days, weeks;
    const char* firstRowStart;  // the label of grid index 7
  };
  const Case cases[] = {
      {2015, 2, 1, 28, 4, "1"},   // a Sunday, 28 days: no neighbour days at all
      {2024, 2, 5, 29, 5, "28"},  // leap February from a Thursday
      {2025, 4, 3, 30, 5, "30"},  // 30 days from a Tuesday
      {2025, 3, 7, 31, 6, "23"},  // 31 days from a Saturday
      {2026, 8, 7, 31, 6, "26"},
  };
  for (const Case& c : cases) {
    showMonth(c.year, c.month);
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month);
    EXPECT_EQ(calendar_->firstWeekDay, c.firstWeekDay);
    EXPECT_EQ(calendar_->daysInMonth, c.days);
    EXPECT_EQ(calendar_->weeksInMonth, c.weeks);
    EXPECT_EQ(calendar_->dayCollectionView->numberOfItems(), static_cast<int>(c.weeks * 7 + 7));
    EXPECT_EQ(label(7), QString::fromLatin1(c.firstRowStart));
    const QStringList titles = {"日", "一", "二", "三", "四", "五", "六"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(label(i), titles[i]);
    // The month's days carry their keys; the neighbours' none.
    int dated = 0;
    for (int i = 7; i < calendar_->dayCollectionView->numberOfItems(); ++i) dated += !item(i)->dateString.isEmpty();
    EXPECT_EQ(dated, static_cast<int>(c.days));
  }
  // February 2015: 35 items, the 1st in the first cell, the 28th in the last.
  showMonth(2015, 2);
  EXPECT_EQ(label(34), QStringLiteral("28"));
  EXPECT_EQ(item(7)->dateString, QStringLiteral("2015 年 02 月 01 日"));
  // March 2025: February 23-28 then March 1; last row 30, 31, April 1-5.
  showMonth(2025, 3);
  QStringList first, last;
  for (int i = 7; i < 14; ++i) first << label(i);
  for (int i = 42; i < 49; ++i) last << label(i);
  EXPECT_EQ(first, QStringList({"23", "24", "25", "26", "27", "28", "1"}));
  EXPECT_EQ(last, QStringList({"30", "31", "1", "2", "3", "4", "5"}));
  EXPECT_EQ(item(13)->dateString, QStringLiteral("2025 年 03 月 01 日"));
  EXPECT_TRUE(item(12)->dateString.isEmpty());
  EXPECT_EQ(calendar_->dateHeaderLabel->text(), QStringLiteral("2025 年 03 月"));
}

TEST_F(CalendarPickerTest, BackFromJanuaryIsDecemberOfTheYearBefore) {
  showMonth(2025, 1);
  page_.months.clear();
  calendar_->lastMonthButtonClicked();
  EXPECT_EQ(calendar_->dateHeaderLabel->text(), QStringLiteral("2024 年 12 月"));
  ASSERT_EQ(page_.months.size(), 1u);
  EXPECT_EQ(page_.months[0], QStringLiteral("2024-12"));
  calendar_->nextMonthButtonClicked();
  calendar_->nextMonthButtonClicked();
  EXPECT_EQ(page_.months.back(), QStringLiteral("2025-02"));
  // Showing the calendar again returns to the present month.
  calendar_->viewWillAppear();
  EXPECT_EQ(calendar_->dateHeaderLabel->text(), QStringLiteral("2025 年 03 月"));
  EXPECT_EQ(page_.months.back(), QStringLiteral("2025-03"));
}

TEST_F(CalendarPickerTest, SelectableDaysAndPicking) {
  // Without the question every day of the month can be picked.
  page_.implementsSelectable = false;
  calendar_->resize(240, 260);
  calendar_->show();
  showMonth(2025, 3);
  EXPECT_TRUE(page_.asked.empty());
  for (int i = 13; i < 44; ++i) EXPECT_TRUE(item(i)->isSelectable) << i;
  EXPECT_FALSE(item(12)->isSelectable);  // February 28
  EXPECT_FALSE(item(44)->isSelectable);  // April 1
  clickItem(19);                         // March 7
  clickItem(3);                          // a title
  clickItem(12);                         // February 28
  clickItem(45);                         // April 2
  ASSERT_EQ(page_.picked.size(), 1u);
  EXPECT_EQ(page_.picked[0], QStringLiteral("2025 年 03 月 07 日"));

  // Answering NO for every day: no click reaches the page.
  page_.implementsSelectable = true;
  page_.answer = false;
  page_.picked.clear();
  page_.asked.clear();
  calendar_->updateDayCollectionView();
  EXPECT_EQ(page_.asked.size(), 31u);
  EXPECT_EQ(page_.asked.front(), QStringLiteral("2025 年 03 月 01 日"));
  for (int i = 7; i < 49; ++i) clickItem(i);
  EXPECT_TRUE(page_.picked.empty());
  EXPECT_EQ(item(13)->labelColor(), QColor(166, 166, 166));
  page_.answer = true;
  calendar_->updateDayCollectionView();
  EXPECT_EQ(item(13)->labelColor(), QColor(51, 51, 51));
}

TEST_F(CalendarPickerTest, TodayIsAFilledAccentCircleEvenWhenNotSelectable) {
  page_.answer = false;
  showMonth(2025, 3);
  NDDayCollectionViewItem* today = item(19);
  ASSERT_EQ(today->dateString, QStringLiteral("2025 年 03 月 07 日"));
  EXPECT_TRUE(today->isCurrentDate);
  EXPECT_FALSE(today->isSelectable);
  EXPECT_EQ(today->fillColor(), QColor(30, 148, 218));
  EXPECT_EQ(today->labelColor(), QColor(Qt::white));
  EXPECT_EQ(today->cornerRadius(), 15);
  EXPECT_FALSE(item(20)->isCurrentDate);
  EXPECT_EQ(item(20)->cornerRadius(), 0);
  // Another month has no today.
  showMonth(2025, 4);
  for (int i = 7; i < calendar_->dayCollectionView->numberOfItems(); ++i) EXPECT_FALSE(item(i)->isCurrentDate);
}

TEST_F(CalendarPickerTest, HoverRings) {
  showMonth(2025, 3);
  const auto ringed = [this](int index) {
    return item(index)->isHovered() && item(index)->borderColor() == QColor(30, 148, 218) &&
           item(index)->cornerRadius() == 15;
  };
  calendar_->mouseMovedInGrid(centreOf(20));  // March 8
  EXPECT_TRUE(ringed(20));
  EXPECT_EQ(calendar_->selectIndex, 20u);
  calendar_->mouseMovedInGrid(centreOf(21));  // March 9: the ring moves
  EXPECT_FALSE(ringed(20));
  EXPECT_EQ(item(20)->cornerRadius(), 0);
  EXPECT_TRUE(ringed(21));
  calendar_->mouseMovedInGrid(centreOf(2));  // a title: no ring, the old one gone
  EXPECT_FALSE(ringed(21));
  EXPECT_FALSE(item(2)->isHovered());
  calendar_->mouseMovedInGrid(centreOf(21));
  calendar_->mouseMovedInGrid(centreOf(10));  // February 26: no ring either
  EXPECT_FALSE(item(10)->isHovered());
  EXPECT_FALSE(ringed(21));
  // Today keeps its filled circle under the pointer.
  calendar_->mouseMovedInGrid(centreOf(19));
  EXPECT_EQ(item(19)->fillColor(), QColor(30, 148, 218));
  EXPECT_FALSE(item(19)->isHovered());
  // Leaving removes the ring.
  calendar_->mouseMovedInGrid(centreOf(25));
  EXPECT_TRUE(ringed(25));
  calendar_->mouseExitedGrid();
  EXPECT_FALSE(ringed(25));
  EXPECT_EQ(calendar_->selectIndex, 0u);
  // A day outside the allowed range gets no ring.
  page_.answer = false;
  calendar_->updateDayCollectionView();
  calendar_->mouseMovedInGrid(centreOf(26));
  EXPECT_FALSE(item(26)->isHovered());
}

}  // namespace
