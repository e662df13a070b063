// The participant panel's row cell and pointer: the cell's name, status and
// microphone operations and its delegate; the chair's highlight, the menu's
// item highlight, the name tips and their band (the name column of the
// layout), the close button's hover picture, the outside-click rule; and
// the golden picture of a chair's panel with the menu open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "golden.h"
#include "panel_member_fixture.h"

namespace orbuitest {

// ---- the cell on its own

struct PanelMemberCellRecorder : orbui::MeetingMemberCellDelegate {
  void tableViewMicrophoneButtonClick(int64_t row, bool isMute) override {
    rows.push_back(row);
    mutes.push_back(isMute);
  }
  void tableViewMoreButtonClicked() override { ++more; }
  std::vector<int64_t> rows;
  std::vector<bool> mutes;
  int more = 0;
};

class PanelMemberCellTest : public GuiTest {};

TEST_F(PanelMemberCellTest, NameAndStatusLine) {
  orbui::MeetingMemberCell cell;
  cell.setMembersName(std::nullopt, std::nullopt);
  EXPECT_TRUE(cell.meetingMemberNameLabel->text().isEmpty());
  EXPECT_TRUE(cell.meetingMemberStatusLabel->isHidden());
  EXPECT_EQ(cell.nameLabelTopConstraint(), 13);
  EXPECT_EQ(cell.meetingMemberNameLabel->y(), 13);
  cell.setMembersName(QStringLiteral("<b>张三</b>"), QStringLiteral("管理方"));
  EXPECT_EQ(cell.meetingMemberNameLabel->text(), QStringLiteral("<b>张三</b>"));
  EXPECT_EQ(cell.meetingMemberNameLabel->textFormat(), Qt::PlainText);
  EXPECT_FALSE(cell.meetingMemberStatusLabel->isHidden());
  EXPECT_EQ(cell.nameLabelTopConstraint(), 5);
  EXPECT_EQ(cell.meetingMemberNameLabel->y(), 5);
  EXPECT_EQ(cell.backgroundColor(), QColor(46, 46, 46));
}

TEST_F(PanelMemberCellTest, MicrophoneStatesAndTheDelegate) {
  orbui::MeetingMemberCell cell;
  PanelMemberCellRecorder recorder;
  cell.setDelegate(&recorder);
  cell.microphoneButton->setProperty("tag", 103);
  cell.microphoneButton->show();
  struct Case {
    bool muted, hover;
    const char* button;
    const char* mark;
  };
  const Case cases[] = {
      {true, false, "取消静音-与会方列表-normal", "深色-麦克风关闭-与会方列表"},
      {true, true, "取消静音-与会方列表-hover", "深色-麦克风关闭-与会方列表"},
      {false, false, "静音-与会方列表-normal", "深色-麦克风开启-与会方列表"},
      {false, true, "静音-与会方列表-hover", "深色-麦克风开启-与会方列表"},
  };
  for (const Case& c : cases) {
    cell.isMicrophoneButtonHover = c.hover;
    cell.showMemberStateIsMute(c.muted);
    EXPECT_EQ(cell.microphoneButton->property("imageName").toString(), QString::fromUtf8(c.button));
    EXPECT_EQ(cell.microphoneImageView->property("imageName").toString(), QString::fromUtf8(c.mark));
    EXPECT_EQ(cell.microphoneButton->isChecked(), !c.muted);
  }
  // Muted: state off; a click switches it on and asks to unmute.
  cell.showMemberStateIsMute(true);
  cell.microphoneButton->click();
  EXPECT_TRUE(cell.microphoneButton->isChecked());
  ASSERT_EQ(recorder.rows.size(), 1u);
  EXPECT_EQ(recorder.rows[0], 3);
  EXPECT_FALSE(recorder.mutes[0]);
  cell.microphoneButton->click();
  EXPECT_TRUE(recorder.mutes[1]);
  cell.moreButton->show();
  cell.moreButton->click();
  EXPECT_EQ(recorder.more, 1);
  EXPECT_EQ(cell.moreButton->property("imageName").toString(), QStringLiteral("更多-与会方列表-down"));
}

TEST_F(PanelMemberCellTest, ADelegateWithoutTheOperationsGetsNothing) {
  orbui::MeetingMemberCell cell;
  orbui::MeetingMemberCellDelegate plain;
  cell.setDelegate(&plain);
  cell.moreButton->show();
  cell.moreButton->click();
  EXPECT_EQ(cell.moreButton->property("imageName").toString(), QStringLiteral("更多-与会方列表-down"));
  cell.microphoneButton->show();
  cell.microphoneButton->click();
  cell.setDelegate(nullptr);
  cell.microphoneButton->click();
  cell.moreButton->click();
  SUCCEED();
}

// ---- the pointer over the panel

class PanelMemberTrackingTest : public PanelMemberFixture {
 protected:
  void ShowChair() {
    Detail().setIsManager(true);
    PutMembers({{3, "terminal 3", "terminal3", "t3"},
                {4, "terminal 4", "terminal4", "t4"},
                {5, "terminal 5", "terminal5", "t5"}});
    ShowPanel();
    Refresh();
  }
  QWidget* Tip() { return Panel()->tipWindowController; }
  int BandLeft() { return Panel()->tipBand().first; }
  // A point of the row at x in the panel window's coordinates.
  QPoint AtWindowX(int row, int windowX) {
    const QPoint inPanel = RowPoint(row);
    const QPoint inWindow = Panel()->mapTo(Panel()->window(), inPanel);
    return Panel()->mapFrom(Panel()->window(), QPoint(windowX, inWindow.y()));
  }
};

TEST_F(PanelMemberTrackingTest, AViewerGetsNoHighlightTipOrHover) {
  Detail().setIsbEnableAudience(true);
  Detail().setIsAudience(true);
  Detail().setTotalMemberNum(9);
  PutMembers({{3, "terminal 3", "terminal3", "t3"}}, false);
  ShowPanel();
  Refresh();
  Panel()->setIsShowCloseButton(true);
  Panel()->mouseMovedAt(RowPoint(2));
  EXPECT_EQ(Panel()->selectRow, 999);
  EXPECT_EQ(Panel()->mouseMovedRow, 999);
  EXPECT_FALSE(Tip()->isVisible());
  const QPoint close = Panel()->closeViewButton->geometry().center();
  Panel()->mouseMovedAt(Panel()->meetingMemberTitleView->mapTo(Panel(), close));
  EXPECT_EQ(ImageOf(Panel()->closeViewButton), QStringLiteral("弹框面板-关闭"));
}

TEST_F(PanelMemberTrackingTest, TheChairsHighlightFollowsThePointer) {
  ShowChair();
  Panel()->mouseMovedAt(RowPoint(1));
  EXPECT_EQ(Panel()->selectRow, 1);
  EXPECT_EQ(Cell(1)->backgroundColor(), QColor(55, 55, 55));
  EXPECT_FALSE(Cell(1)->moreButton->isHidden());
  Panel()->mouseMovedAt(RowPoint(2));
  EXPECT_EQ(Panel()->selectRow, 2);
  EXPECT_EQ(Cell(1)->backgroundColor(), QColor(46, 46, 46));
  EXPECT_TRUE(Cell(1)->moreButton->isHidden());
  // Over the microphone button: the hover picture.
  const QPoint mic = Cell(2)->microphoneButton->geometry().center();
  Panel()->mouseMovedAt(Cell(2)->mapTo(Panel(), mic));
  EXPECT_TRUE(Cell(2)->isMicrophoneButtonHover);
  EXPECT_EQ(ImageOf(Cell(2)->microphoneButton), QStringLiteral("静音-与会方列表-hover"));
  // The own row has no more button.
  Panel()->mouseMovedAt(RowPoint(0));
  EXPECT_TRUE(Cell(0)->moreButton->isHidden());
  EXPECT_FALSE(Cell(0)->microphoneButton->isHidden());
  // Over no row: no highlight.
  Panel()->mouseMovedAt(QPoint(10, 10));
  EXPECT_EQ(Panel()->selectRow, 999);
  EXPECT_EQ(Cell(0)->backgroundColor(), QColor(46, 46, 46));
}

TEST_F(PanelMemberTrackingTest, MovingInTheOpenMenuKeepsItsRow) {
  ShowChair();
  Panel()->mouseMovedAt(RowPoint(2));
  Cell(2)->moreButton->click();
  ASSERT_FALSE(Panel()->moreView->isHidden());
  const QPoint item = Panel()->deleteTerminalBackgroundView->geometry().center();
  Panel()->mouseMovedAt(Panel()->moreView->mapTo(Panel(), item));
  EXPECT_EQ(Panel()->selectRow, 2);
  EXPECT_EQ(Panel()->deleteTerminalBackgroundView->property("backgroundColor").value<QColor>(), QColor(50, 50, 50));
  EXPECT_EQ(Panel()->setManagerBackgroundView->property("backgroundColor").value<QColor>(), QColor(66, 66, 66));
  EXPECT_EQ(Cell(2)->backgroundColor(), QColor(55, 55, 55));
  // Over another row while the menu is open: still row 2.
  Panel()->mouseMovedAt(RowPoint(0));
  EXPECT_EQ(Panel()->selectRow, 2);
  // The tip is left as it was (row 2's).
  EXPECT_EQ(Panel()->nameTipLabel->text(), QStringLiteral("terminal 4"));
}

TEST_F(PanelMemberTrackingTest, TheTipStaysInTheNameColumnOnly) {
  ShowChair();
  const int left = BandLeft();
  // Inside the band: shown once and stays.
  Panel()->mouseMovedAt(AtWindowX(1, left + 30));
  ASSERT_TRUE(Tip()->isVisible());
  EXPECT_TRUE(Panel()->isShowTipWindow);
  EXPECT_EQ(Panel()->nameTipLabel->text(), QStringLiteral("terminal 3"));
  const QRect first = Tip()->geometry();
  EXPECT_EQ(first.height(), 28);
  Panel()->mouseMovedAt(AtWindowX(1, left + 40));
  EXPECT_TRUE(Tip()->isVisible());
  EXPECT_EQ(Tip()->geometry(), first);  // not shown again
  // Outside the band: closed.
  Panel()->mouseMovedAt(AtWindowX(1, Panel()->tipBand().second + 20));
  EXPECT_FALSE(Tip()->isVisible());
  EXPECT_FALSE(Panel()->isShowTipWindow);
  // Back in the band on the same row: shown again.
  Panel()->mouseMovedAt(AtWindowX(1, left + 10));
  EXPECT_TRUE(Tip()->isVisible());
  // Scrolling closes it.
  Panel()->boundsDidChangeNotification();
  EXPECT_FALSE(Tip()->isVisible());
  EXPECT_FALSE(Panel()->isShowTipWindow);
}

TEST_F(PanelMemberTrackingTest, TheBandFollowsTheNameColumnWhereverThePanelIs) {
  ShowChair();
  // In the column: the band starts at the rows' name labels.
  ASSERT_NE(Cell(1), nullptr);
  const QPoint nameLeft = Cell(1)->meetingMemberNameLabel->mapTo(Panel()->window(), QPoint(0, 0));
  EXPECT_EQ(BandLeft(), nameLeft.x());
  EXPECT_EQ(Panel()->tipBand().second - BandLeft(), Cell(1)->meetingMemberNameLabel->width());
  // In a window of its own 400 wide.
  QWidget host;
  host.resize(400, 610);
  Panel()->removeFromSuperview();
  Panel()->addToView(&host);
  Panel()->setGeometry(0, 0, 400, 610);
  host.show();
  drain();
  Panel()->meetingMemberTableview->reloadData();
  ASSERT_NE(Cell(1), nullptr);
  EXPECT_EQ(BandLeft(), Cell(1)->meetingMemberNameLabel->mapTo(&host, QPoint(0, 0)).x());
  Panel()->mouseMovedAt(AtWindowX(1, BandLeft() + 5));
  EXPECT_TRUE(Tip()->isVisible());
  Panel()->removeFromSuperview();
}

TEST_F(PanelMemberTrackingTest, AnInviteeWithoutNameShowsTheNumber) {
  PutInvitees({{"", "1110091"}});
  ShowChair();
  Panel()->notMeetingMemberButton->click();
  Panel()->mouseMovedAt(AtWindowX(0, BandLeft() + 10));
  ASSERT_TRUE(Tip()->isVisible());
  EXPECT_EQ(Panel()->nameTipLabel->text(), QStringLiteral("1110091"));
  // No buttons on the not-joined tab.
  EXPECT_TRUE(Cell(0)->moreButton->isHidden());
  EXPECT_TRUE(Cell(0)->microphoneButton->isHidden());
}

TEST_F(PanelMemberTrackingTest, AParticipantsTipAndTheCloseHover) {
  PutMembers({{3, "terminal 3", "terminal3", "t3"}});
  ShowPanel();
  Panel()->setIsShowCloseButton(true);
  Panel()->mouseMovedAt(AtWindowX(1, BandLeft() + 10));
  EXPECT_EQ(Panel()->mouseMovedRow, 1);
  EXPECT_EQ(Panel()->selectRow, 999);
  EXPECT_TRUE(Tip()->isVisible());
  EXPECT_TRUE(Cell(1)->moreButton->isHidden());
  const QPoint close = Panel()->closeViewButton->geometry().center();
  Panel()->mouseMovedAt(Panel()->meetingMemberTitleView->mapTo(Panel(), close));
  EXPECT_EQ(ImageOf(Panel()->closeViewButton), QStringLiteral("弹框面板-关闭-hover"));
  EXPECT_FALSE(Tip()->isVisible());
  EXPECT_EQ(Panel()->mouseMovedRow, 999);
  Panel()->clearTipWindowView();
  EXPECT_FALSE(Tip()->isVisible());
}

TEST_F(PanelMemberTrackingTest, ClicksOutsideCloseTheMenuButNotInTheWatermarksView) {
  ShowChair();
  QWidget extend;
  extend.setGeometry(1500, 100, 200, 120);
  extend.show();
  drain();
  Panel()->setWaterMarkExtendView(&extend);
  Panel()->mouseMovedAt(RowPoint(2));
  Cell(2)->moreButton->click();
  ASSERT_FALSE(Panel()->moreView->isHidden());
  // Left and right clicks in the watermark's view: the menu stays.
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
    QTest::mousePress(&extend, button, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseRelease(&extend, button, Qt::NoModifier, QPoint(20, 20));
    EXPECT_FALSE(Panel()->moreView->isHidden());
  }
  // In the menu: stays.
  QTest::mousePress(Panel()->moreView, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  EXPECT_FALSE(Panel()->moreView->isHidden());
  // Every press gets its release: a button left down keeps the pointer grabbed by this window after the test.
  QTest::mouseRelease(Panel()->moreView, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  EXPECT_FALSE(Panel()->moreView->isHidden());
  // Anywhere else: closed, and a watermark view opened by the command goes.
  Panel()->isShowWaterMarkButton = true;
  QTest::mousePress(Panel()->meetingMemberTitleLabel, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
  EXPECT_TRUE(Panel()->moreView->isHidden());
  QTest::mouseRelease(Panel()->meetingMemberTitleLabel, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
  EXPECT_FALSE(Panel()->isShowWaterMarkButton);
  EXPECT_FALSE(extend.isVisible());
  Panel()->setWaterMarkExtendView(nullptr);
}

TEST_F(PanelMemberTrackingTest, RealPointerMovesReachThePanel) {
  ShowChair();
  QWidget* port = Panel()->meetingMemberTableview->viewport();
  const QPoint p = port->mapFrom(Panel(), RowPoint(1));
  QTest::mouseMove(port, p);
  QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(port->mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(Cell(1) != nullptr ? static_cast<QWidget*>(Cell(1)) : port, &move);
  EXPECT_EQ(Panel()->selectRow, 1);
}

TEST_F(PanelMemberTrackingTest, GoldenChairPanelWithTheMenuOpen) {
  Detail().setTotalMemberNum(4);
  ShowChair();
  Panel()->resize(300, 620);
  drain();
  Panel()->mouseMovedAt(RowPoint(2, 40));
  Cell(2)->moreButton->click();
  drain();
  ASSERT_FALSE(Panel()->moreView->isHidden());
  expectMatchesGolden(Panel(), "panel_member_chair_menu");
}

}  // namespace orbuitest
