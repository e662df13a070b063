// The duration drop-down on its own: the rows, the selection's colours and
// the duration read back.
#include <QApplication>
#include <QTableWidget>
#include <QTest>

#include "gui_fixture.h"
#include "keyboard_controls.h"
#include "meetinglist/creatagendameetingtimecell.h"
#include "meetinglist/creatagendameetingtimecontroller.h"

namespace magformpickertest {

using orbui::CreatAgendaMeetingTimeController;
using orbui::CreatAgendaMeetingTimeTableCellView;

// Shows a new duration drop-down for each test, without the form around it. The tests set a
// duration by the init call, by clicks or by keys, then check that the row colours and the hour
// and minute read back tell the same story. Hours and minutes are separate tables, each with its
// own selection. Events are drained after a change and before positions or colours are read.
class MagFormPickerTest : public orbuitest::GuiTest {
 protected:
  void SetUp() override {
    orbuitest::GuiTest::SetUp();
    if (HasFatalFailure()) return;
    picker = orbui::OrbViewController::newInstance<CreatAgendaMeetingTimeController>();
    picker->resize(CreatAgendaMeetingTimeController::kViewWidth, CreatAgendaMeetingTimeController::kViewHeight);
    picker->show();
    drain();
  }
  void TearDown() override {
    picker->hide();
    orbuitest::GuiTest::TearDown();
  }
  // Tells a selected row by its label's colours: white on blue when selected, dark on white when
  // not. A row without a cell gives false and records no failure.
  bool Blue(QTableWidget* table, int row) {
    CreatAgendaMeetingTimeTableCellView* cell = picker->cellAt(table, row);
    if (cell == nullptr) return false;
    const QPalette p = cell->timeLabel->palette();
    const bool blue = p.color(QPalette::Window) == QColor(30, 148, 218) && p.color(QPalette::WindowText) == Qt::white;
    const bool white =
        p.color(QPalette::Window) == QColor(Qt::white) && p.color(QPalette::WindowText) == QColor(26, 26, 26);
    // Both looks cannot hold at once, so equal values mean neither does, as with a blue background
    // under dark text. That fails here instead of passing as unselected.
    EXPECT_TRUE(blue != white) << row;
    return blue;
  }
  void ClickRow(QTableWidget* table, int row) {
    // visualItemRect is in viewport coordinates, so a row scrolled out of sight would put the
    // click outside the viewport.
    table->scrollToItem(table->item(row, 0));
    drain();
    // The viewport is the widget that takes a table's mouse events, so the click goes there and
    // not to the table.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row, 0)).center());
    drain();
  }

  CreatAgendaMeetingTimeController* picker = nullptr;
};

TEST_F(MagFormPickerTest, RowsAndTheirTexts) {
  ASSERT_EQ(picker->meetingHourTableView->rowCount(), 24);
  ASSERT_EQ(picker->meetingMinuteTableView->rowCount(), 4);
  EXPECT_EQ(picker->cellAt(picker->meetingHourTableView, 4)->timeText(), QStringLiteral("04"));
  EXPECT_EQ(picker->cellAt(picker->meetingHourTableView, 23)->timeText(), QStringLiteral("23"));
  // The minute rows go in quarters, so row 3 is 3 x 15 = 45.
  EXPECT_EQ(picker->cellAt(picker->meetingMinuteTableView, 3)->timeText(), QStringLiteral("45"));
  EXPECT_EQ(picker->meetingHourTableView->rowHeight(0), 30);
  // One past the last hour gives null, the case Blue guards against.
  EXPECT_EQ(picker->cellAt(picker->meetingHourTableView, 24), nullptr);
}

TEST_F(MagFormPickerTest, OpeningWithFourHoursHighlightsAndShowsTheRow) {
  // Starts far down the list on purpose. At 30 pixels a row, row 20 begins at 600 and row 4 at
  // 120, so the second call has to scroll back up, not merely find its row already in view.
  picker->initCreatAgendaMeetingTimeViewWithHour(20, 30);
  drain();
  picker->initCreatAgendaMeetingTimeViewWithHour(4, 0);
  drain();
  QTableWidget* hours = picker->meetingHourTableView;
  // Checks all the rows, so a highlight left behind on row 20 would fail too.
  for (int row = 0; row < 24; ++row) EXPECT_EQ(Blue(hours, row), row == 4) << row;
  for (int row = 0; row < 4; ++row) EXPECT_EQ(Blue(picker->meetingMinuteTableView, row), row == 0) << row;
  const QRect row4 = hours->visualItemRect(hours->item(4, 0));
  EXPECT_GE(row4.top(), 0) << row4.top();
  EXPECT_LE(row4.bottom(), hours->viewport()->height()) << row4.bottom();
  EXPECT_EQ(picker->getSelectedMeetingHour(), 4);
  EXPECT_EQ(picker->getSelectedMeetingMinute(), 0);
}

TEST_F(MagFormPickerTest, AnOddMinuteKeepsThePreviousMinuteRow) {
  picker->initCreatAgendaMeetingTimeViewWithHour(2, 30);
  // 20 is not on a quarter, so no minute row matches it: the hour moves to 1 while the minutes
  // stay on row 2, and the duration reads 1:30.
  picker->initCreatAgendaMeetingTimeViewWithHour(1, 20);
  drain();
  EXPECT_TRUE(Blue(picker->meetingHourTableView, 1));
  EXPECT_TRUE(Blue(picker->meetingMinuteTableView, 2));
  EXPECT_EQ(picker->getSelectedMeetingHour(), 1);
  EXPECT_EQ(picker->getSelectedMeetingMinute(), 30);
}

TEST_F(MagFormPickerTest, ClickingARowMovesTheSelection) {
  picker->initCreatAgendaMeetingTimeViewWithHour(4, 0);
  drain();
  ClickRow(picker->meetingMinuteTableView, 3);
  EXPECT_FALSE(Blue(picker->meetingMinuteTableView, 0));
  EXPECT_TRUE(Blue(picker->meetingMinuteTableView, 3));
  EXPECT_EQ(picker->getSelectedMeetingMinute(), 45);
  // 00 and 00: zero hours and zero minutes (the form refuses that).
  ClickRow(picker->meetingHourTableView, 0);
  ClickRow(picker->meetingMinuteTableView, 0);
  // Picking a new hour must also take the blue off the old one.
  EXPECT_FALSE(Blue(picker->meetingHourTableView, 4));
  EXPECT_TRUE(Blue(picker->meetingHourTableView, 0));
  EXPECT_EQ(picker->getSelectedMeetingHour(), 0);
  EXPECT_EQ(picker->getSelectedMeetingMinute(), 0);
}

// By the keyboard: the hours have the focus while it shows (with the mark),
// Up and Down select the row above or below (no further than the ends),
// Tab goes to the minutes and back, Return and Escape ask the form to close it.
TEST_F(MagFormPickerTest, TheKeyboardSelectsTheRowsAndClosesIt) {
  namespace kc = orbuitest::keyboardcontrols;
  int closes = 0;
  picker->keyboardClose = [&closes] { ++closes; };
  // SetUp has already shown the picker. Hiding it and showing it again after the init call lets
  // the test see where the focus goes on showing.
  picker->hide();
  picker->initCreatAgendaMeetingTimeViewWithHour(1, 0);
  picker->show();
  ASSERT_TRUE(kc::ActivateForKeys(picker));
  QTableWidget* hours = picker->meetingHourTableView;
  QTableWidget* minutes = picker->meetingMinuteTableView;
  ASSERT_EQ(QApplication::focusWidget(), hours) << "the hours have no focus";
  kc::KeyTo(picker, Qt::Key_Down);
  EXPECT_EQ(picker->getSelectedMeetingHour(), 2);
  EXPECT_TRUE(Blue(hours, 2));
  EXPECT_FALSE(Blue(hours, 1));
  // One press more than needed: from 2 the hour goes 1, 0 and then stays at 0.
  for (int i = 0; i < 3; ++i) kc::KeyTo(picker, Qt::Key_Up);
  EXPECT_EQ(picker->getSelectedMeetingHour(), 0) << "Up goes past the first hour";
  QWidget* ring = orbui::keyboardaccess::focusRing();
  EXPECT_TRUE(ring != nullptr && ring->isVisible()) << "no mark around the hours";
  kc::KeyTo(picker, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), minutes);
  // From row 0 the presses give 1, 2, 3, 3, 3, so the last two must change nothing.
  for (int i = 0; i < 5; ++i) kc::KeyTo(picker, Qt::Key_Down);
  EXPECT_EQ(picker->getSelectedMeetingMinute(), 45) << "Down goes past the last minute";
  EXPECT_TRUE(Blue(minutes, 3));
  kc::KeyTo(picker, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), hours) << "Tab leaves the drop-down";
  kc::KeyTo(picker, Qt::Key_Return);
  EXPECT_EQ(closes, 1);
  kc::KeyTo(picker, Qt::Key_Escape);
  EXPECT_EQ(closes, 2);
  // The handler holds a reference to the local counter, and TearDown still uses the picker after
  // that counter is gone.
  picker->keyboardClose = nullptr;
}

}  // namespace magformpickertest
