// The zoom of a shared screen in the big video on the real meeting model:
// the wheel's zoom step (from fit by the stream's zoom at fit, between the
// fixed zooms, the half-second lock shared with the paging), the scale list
// over the name logo and its rows, the history table's rows, the tone of a
// short message, and a toolbar tag of no button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "base/ndaudioutil.h"
#include "meeting/meetinghistorytablecellview.h"
#include "keyboard_controls.h"
#include "meeting_paging_fixture.h"
#include "meetingpanels/menuextendviewcontroller.h"

namespace orbuitest {
namespace meeting_zoom_test_local {

// Drives the meeting view's zoom with synthetic wheel turns, clicks and keys, then reads the
// result back from the view's own fields and list rows. The tests start from a played share where
// zoom matters, set a starting row, zoom value or fit scale by hand, and send one input. The row
// index, the zoom value and the marked row are separate state, so a step has to bring all three
// into line. A wheel step also takes a timed lock, so a test that turns the wheel again must first
// advance the clock past it.
class MeetingZoomTest : public MeetingPagingFixture {
 protected:
  // A received share is the big video's stream (others played after it).
  void PlayAShare(int members = 3) {
    SetMembers(members);
    // The share stands first because the big video takes the first stream. With members = 3 the
    // list is the share from 2, then the cameras 2 and 3, so the stream count equals the member
    // count.
    std::vector<orb::RtcStreamDataPtr> played{Stream(2, true)};
    for (int i = 1; i < members; ++i) played.push_back(Stream(static_cast<uint32_t>(i + 1)));
    SetPlayed(played);
    model->setIsRtcPlayAssistantStream(true);
    Reload();
    // A failed ASSERT returns from this helper only; the calling test runs on with the failure
    // recorded.
    ASSERT_TRUE(view->bigVideoViewData && view->bigVideoViewData->isAssistant());
  }
  // The row marked with the selection image ("" when none, "many" when
  // more than one).
  QString MarkedRow() {
    QString marked;
    for (int row = 0; row < view->assistantScaleTableView->count(); ++row) {
      QWidget* cell = view->assistantScaleTableView->itemWidget(view->assistantScaleTableView->item(row));
      if (cell == nullptr) continue;
      // isHidden() reads the label's own state. isVisible() would be false for every row while the
      // list is closed, and the wheel tests read the mark without opening it.
      if (!cell->findChild<QLabel*>(QStringLiteral("selectedImageView"))->isHidden()) {
        if (!marked.isEmpty()) return QStringLiteral("many");
        marked = cell->findChild<QLabel*>(QStringLiteral("deviceNameLabel"))->text();
      }
    }
    return marked;
  }
  // at() throws on an index outside the list, so a bad row shows up as a failed test and not as a
  // stray read.
  QString SelectedText() const { return view->assistantScaleArary.at(static_cast<size_t>(view->selectedItemIndex)); }
};

// One wheel step from the fit row: the scale the share has at fit, the wheel delta (positive
// enlarges), then the expected row text and zoom value. A zoom of 0 stands for fit.
struct MeetingZoomFitCase {
  const char* name;
  float fitScale;
  int dy;
  const char* selected;
  float zoom;
};

class MeetingZoomFitTest : public MeetingZoomTest, public ::testing::WithParamInterface<MeetingZoomFitCase> {};

TEST_P(MeetingZoomFitTest, OneWheelStepFromFit) {
  const MeetingZoomFitCase& c = GetParam();
  PlayAShare();
  ASSERT_EQ(view->selectedItemIndex, 0);
  // Set after the share is loaded, so the step starts from the case's scale and not from one left
  // by the reload.
  view->adjustStreamScale = c.fitScale;
  Wheel(view, InBigVideo(), c.dy);
  EXPECT_EQ(SelectedText(), QString::fromUtf8(c.selected));
  // Exact comparison works here because 0, 0.5, 0.75 and 1 have exact float forms.
  EXPECT_EQ(view->assistantScaleValue, c.zoom);
  EXPECT_EQ(MarkedRow(), QString::fromUtf8(c.selected));
  // The lock is taken even when the step changes nothing, as in halfDownStaysFit.
  EXPECT_TRUE(view->isScrollWheel);
  advance(500);
  EXPECT_FALSE(view->isScrollWheel);
}

// The results are not simply the nearest fixed zoom: 0.6 goes to 75% or 50%, but 0.5 goes up to
// 100%, and 2.4 lands on 100% in both directions. The case names become part of the test names, so
// they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeetingZoomFitTest,
    ::testing::Values(MeetingZoomFitCase{"pointSixUp", 0.6f, 120, "75%", 0.75f},
                      MeetingZoomFitCase{"pointSixDown", 0.6f, -120, "50%", 0.5f},
                      MeetingZoomFitCase{"halfUp", 0.5f, 120, "100%  (原始大小)", 1.0f},
                      MeetingZoomFitCase{"halfDownStaysFit", 0.5f, -120, "自适应", 0.0f},
                      MeetingZoomFitCase{"twoPointFourUp", 2.4f, 120, "100%  (原始大小)", 1.0f},
                      MeetingZoomFitCase{"twoPointFourDown", 2.4f, -120, "100%  (原始大小)", 1.0f}),
    [](const ::testing::TestParamInfo<MeetingZoomFitCase>& info) { return std::string(info.param.name); });

TEST_F(MeetingZoomTest, AtTheEndsTheStepKeepsTheZoomAndTakesTheLock) {
  PlayAShare();
  // Only the row is set, while the zoom value still means fit. The 0.5 expected below therefore
  // shows that the step applies the end row's value although the row cannot move.
  view->selectedItemIndex = 1;  // 50%
  Wheel(view, InBigVideo(), -120);
  EXPECT_EQ(SelectedText(), QStringLiteral("50%"));
  EXPECT_EQ(view->assistantScaleValue, 0.5f);
  EXPECT_TRUE(view->isScrollWheel);
  // Without this wait the lock of the first step would swallow the second one.
  advance(500);
  view->selectedItemIndex = 6;  // 300%
  Wheel(view, InBigVideo(), 120);
  EXPECT_EQ(SelectedText(), QStringLiteral("300%"));
  EXPECT_EQ(view->assistantScaleValue, 3.0f);
  EXPECT_TRUE(view->isScrollWheel);
}

TEST_F(MeetingZoomTest, TwoStepsWithinTheLockZoomOnce) {
  PlayAShare();
  view->selectedItemIndex = 2;
  Wheel(view, InBigVideo(), 120);
  advance(300);
  // This turn comes 300 ms into the lock and is dropped. It must not restart the lock either: the
  // next turn, 500 ms after the first, already moves from row 3 to row 4.
  Wheel(view, InBigVideo(), 120);
  EXPECT_EQ(SelectedText(), QStringLiteral("100%  (原始大小)"));
  advance(200);
  Wheel(view, InBigVideo(), 120);
  EXPECT_EQ(SelectedText(), QStringLiteral("150%"));
}

TEST_F(MeetingZoomTest, AfterTheModelWentBackToFitTheSelectedRowSteps) {
  PlayAShare();
  view->selectedItemIndex = 4;    // 150%
  view->assistantScaleValue = 0;  // the share's size changed: fit again
  // If the step started from this scale it would not reach 200%. Row 4 is still selected, so it
  // goes on to row 5.
  view->adjustStreamScale = 0.3f;
  Wheel(view, InBigVideo(), 120);
  EXPECT_EQ(SelectedText(), QStringLiteral("200%"));
  EXPECT_EQ(view->assistantScaleValue, 2.0f);
}

TEST_F(MeetingZoomTest, OutsideTheBigVideoOrWithoutAShareFirstNothingChanges) {
  PlayAShare();
  view->adjustStreamScale = 0.6f;
  // Over the title bar.
  Wheel(view, QPoint(10, 10), 120);
  EXPECT_EQ(view->selectedItemIndex, 0);
  EXPECT_FALSE(view->isScrollWheel);
  // A camera stream first.
  SetPlayed({Stream(3), Stream(2, true)});
  // Playing page 0 again brings the new order into the view; with the camera first, the big video
  // no longer holds the share.
  model->rtcPlayCurrentPage(0);
  drain();
  Wheel(view, InBigVideo(), 120);
  EXPECT_EQ(view->selectedItemIndex, 0);
  // A turn that is not taken as a zoom leaves the lock free, unlike a step at either end of the
  // list.
  EXPECT_FALSE(view->isScrollWheel);
  EXPECT_EQ(view->assistantScaleValue, 0.0f);
}

TEST_F(MeetingZoomTest, WithOnePageTheZoomTakesTheEventWithMoreThePagingDoes) {
  PlayAShare(3);  // one page
  ASSERT_EQ(view->speakerViewTotalPage, 1);
  view->adjustStreamScale = 0.6f;
  Wheel(view, InBigVideo(), 120);
  EXPECT_EQ(SelectedText(), QStringLiteral("75%"));
  EXPECT_EQ(view->speakerViewCurrentPage, 0);
  // Paging uses the same lock, so it has to run out before the wheel can turn a page below.
  advance(500);

  view->selectedItemIndex = 0;
  view->assistantScaleValue = 0;
  // The arrows show while the pointer is over the list.
  view->isMouseInSmallListView = true;
  PlayAShare(12);  // the share and 11 others: more pages
  ASSERT_GE(view->speakerViewTotalPage, 2);
  ASSERT_FALSE(List()->bottomPageControlView->isHidden());
  // The same scale and pointer position as in the one-page half, where the turn gave 75%; the page
  // count and the arrows make the difference.
  view->adjustStreamScale = 0.6f;
  Wheel(view, InBigVideo(), 120);
  EXPECT_EQ(view->speakerViewCurrentPage, 1) << "the next page";
  EXPECT_EQ(view->selectedItemIndex, 0) << "the zoom skipped";
}

TEST_F(MeetingZoomTest, AZoomedShareTakesTheWheelFromItsScrollViewAndPanelsKeepTheirs) {
  PlayAShare();
  view->selectedItemIndex = 5;  // 200%
  // Setting the index alone does not resize the picture; this call applies the selected row.
  view->adjustAssistantStreamAction();
  drain();
  ASSERT_FALSE(view->bigVideoScrollView->isHidden()) << "zoomed past the big video: scrolled";
  QWidget* viewport = view->bigVideoScrollView->viewport();
  // The turn goes to the viewport, since a Qt scroll area gets its wheel events there and would
  // otherwise scroll.
  Wheel(viewport, viewport->rect().center(), 120);
  EXPECT_EQ(SelectedText(), QStringLiteral("300%"));
  EXPECT_EQ(view->assistantScaleValue, 3.0f);
  // With the lock run out, the unchanged 300% below is due to the panel and not to a lock still
  // held.
  advance(500);

  // Over the open history panel the wheel is the panel's.
  view->historyButton->click();
  drain();
  const QPoint inHistory = view->meetingHistoryView->geometry().center();
  Wheel(view, inHistory, -120);
  EXPECT_EQ(SelectedText(), QStringLiteral("300%"));
  EXPECT_FALSE(view->isScrollWheel);
}

TEST_F(MeetingZoomTest, TheScaleListOpensAtTheLogoWithThePresentZoomMarked) {
  PlayAShare();
  ASSERT_FALSE(view->showAssitantScaleButton->isHidden());
  view->meetingManageView->show();
  // Only the value is set; opening the list has to find row 3 from it.
  view->assistantScaleValue = 1.0f;
  view->showAssitantScaleButton->click();
  drain();
  EXPECT_FALSE(view->assistantScaleView->isHidden());
  EXPECT_TRUE(view->meetingManageView->isHidden());
  EXPECT_EQ(view->assistantScaleTableView->count(), 7);
  EXPECT_EQ(view->numberOfRowsInTableView(view->assistantScaleTableView), 7);
  EXPECT_EQ(view->selectedItemIndex, 3);
  EXPECT_EQ(MarkedRow(), QStringLiteral("100%  (原始大小)"));
  EXPECT_EQ(view->tableViewHeightOfRow(view->assistantScaleTableView, 2), 27.0);
  const QRect logo = view->bigVideoLogoView->geometry();
  EXPECT_EQ(view->assistantScaleViewLeadingConstraint.constant, logo.x() + logo.width());
  // The logo's geometry is relative to its parent, so its right edge is mapped into the view
  // before the two positions are compared.
  const QPoint logoRight = view->bigVideoLogoView->mapTo(view, QPoint(logo.width(), 0));
  EXPECT_EQ(view->assistantScaleView->mapTo(view, QPoint(0, 0)).x(), logoRight.x());

  // A click on "150%": the zoom, the mark, the panel stays.
  QListWidget* table = view->assistantScaleTableView;
  // Item views take mouse events on the viewport, and visualItemRect() uses its coordinates.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualItemRect(table->item(4)).center());
  drain();
  EXPECT_EQ(view->selectedItemIndex, 4);
  EXPECT_EQ(view->assistantScaleValue, 1.5f);
  EXPECT_EQ(MarkedRow(), QStringLiteral("150%"));
  EXPECT_FALSE(view->assistantScaleView->isHidden());
  EXPECT_TRUE(table->selectedItems().isEmpty()) << "no selection drawn";

  // Another zoom value leaves the marked row as it is; the button closes.
  view->assistantScaleValue = 1.25f;
  view->showAssitantScaleButton->click();
  EXPECT_TRUE(view->assistantScaleView->isHidden());
  EXPECT_EQ(view->selectedItemIndex, 4);
}

// The scale list by the keyboard: it has the focus (with the mark) while
// it shows, Up and Down pick the row above or below (no further than the
// ends), Escape closes it.
TEST_F(MeetingZoomTest, TheKeyboardPicksAScaleAndEscapeClosesTheList) {
  namespace kc = keyboardcontrols;
  PlayAShare();
  ASSERT_TRUE(kc::ActivateForKeys(window));
  kc::KeyTo(window, Qt::Key_F20);
  view->assistantScaleValue = 1.0f;
  view->showAssitantScaleButton->click();
  drain();
  ASSERT_FALSE(view->assistantScaleView->isHidden());
  QListWidget* table = view->assistantScaleTableView;
  ASSERT_EQ(QApplication::focusWidget(), table) << "the scale list opens without the keyboard";
  QWidget* ring = orbui::keyboardaccess::focusRing();
  EXPECT_TRUE(ring != nullptr && ring->isVisible()) << "no mark around the list";
  KeyToTheWindow(Qt::Key_Down);
  EXPECT_EQ(view->selectedItemIndex, 4);
  EXPECT_EQ(view->assistantScaleValue, 1.5f);
  EXPECT_EQ(MarkedRow(), QStringLiteral("150%"));
  // Four presses lead from row 4 to row 0; the other two must stay there.
  for (int i = 0; i < 6; ++i) KeyToTheWindow(Qt::Key_Up);
  EXPECT_EQ(view->selectedItemIndex, 0) << "Up goes past the first row";
  // Six presses reach the last row and three more press against the end.
  for (int i = 0; i < 9; ++i) KeyToTheWindow(Qt::Key_Down);
  EXPECT_EQ(view->selectedItemIndex, 6) << "Down goes past the last row";
  EXPECT_TRUE(table->selectedItems().isEmpty()) << "no selection drawn";
  KeyToTheWindow(Qt::Key_Escape);
  EXPECT_TRUE(view->assistantScaleView->isHidden()) << "Escape leaves the scale list up";
  EXPECT_NE(QApplication::focusWidget(), table);
}

TEST_F(MeetingZoomTest, HistoryRowsAreAsHighAsTheirTextAndCannotBeSelected) {
  model->addMeetingHistoryData("the first line");
  model->addMeetingHistoryData("the second line");
  const std::vector<orb::MeetingHistoryDataPtr> lines = model->meetingHistoryArray();
  ASSERT_EQ(lines.size(), 2u);
  view->historyButton->click();
  drain();
  QListWidget* table = view->meetingHistoryTableView;
  ASSERT_EQ(table->count(), 2);
  for (int row = 0; row < 2; ++row) {
    // The table shows rows in the order of the model's array, so one index serves both.
    EXPECT_EQ(view->tableViewHeightOfRow(table, row), lines[static_cast<size_t>(row)]->messageHeight());
    EXPECT_EQ(table->item(row)->sizeHint().height(),
              static_cast<int>(lines[static_cast<size_t>(row)]->messageHeight()));
    QWidget* cell = table->itemWidget(table->item(row));
    ASSERT_NE(cell, nullptr);
    EXPECT_NE(qobject_cast<orbui::MeetingHistoryTableCellView*>(cell), nullptr);
    EXPECT_EQ(cell->findChild<QLabel*>(QStringLiteral("historyMessageLabel"))->text(),
              QString::fromStdString(lines[static_cast<size_t>(row)]->historyMessageText()));
    EXPECT_EQ(cell->findChild<QLabel*>(QStringLiteral("historyTimeLabel"))->text(),
              QString::fromStdString(lines[static_cast<size_t>(row)]->historyTimeText()));
    // Plain text keeps markup in a message from being rendered.
    EXPECT_EQ(cell->findChild<QLabel*>(QStringLiteral("historyMessageLabel"))->textFormat(), Qt::PlainText);
  }
  EXPECT_EQ(table->itemWidget(table->item(0))->findChild<QLabel*>(QStringLiteral("historyMessageLabel"))->text(),
            QStringLiteral("the second line"))
      << "the newest first";
  EXPECT_FALSE(view->tableViewShouldSelectRow(table, 0));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualItemRect(table->item(1)).center());
  EXPECT_TRUE(table->selectedItems().isEmpty());
  // The view handles both tables, so a click on history row 1 must not pick 50%.
  EXPECT_EQ(view->selectedItemIndex, 0) << "the zoom's row is not the history's";

  // The close button hides the panel.
  view->closeHistoryViewButton->click();
  EXPECT_TRUE(view->meetingHistoryView->isHidden());
}

TEST_F(MeetingZoomTest, AShortMessagesTonePlaysSmsOnce) {
  struct Played {
    QString name, type;
    bool loop;
  };
  // Shared with the factory's lambda, so the record lives as long as either holder.
  auto played = std::make_shared<std::vector<Played>>();
  class SilentPlayer : public orbui::NDAudioPlayer {
   public:
    void play() override {}
    void stop() override {}
  };
  orbui::NDAudioUtil::setPlayerFactory([played](const QString& name, const QString& type, bool loop) {
    played->push_back(Played{name, type, loop});
    return std::unique_ptr<orbui::NDAudioPlayer>(new SilentPlayer());
  });
  view->plyaSmsAudioTone();
  // The factory is reset before the ASSERT below, which could leave the test early and pass the
  // silent player on to later tests.
  orbui::NDAudioUtil::setPlayerFactory(nullptr);
  ASSERT_EQ(played->size(), 1u);
  EXPECT_EQ(played->front().name, QStringLiteral("Sms"));
  EXPECT_EQ(played->front().type, QStringLiteral("wav"));
  EXPECT_FALSE(played->front().loop);
  orbui::OrbViewController::shareInstance<orbui::NDAudioUtil>()->stopPlaySound();
}

TEST_F(MeetingZoomTest, TagOneHundredTenDoesNothing) {
  PlayAShare();
  // Loading the share may post messages of its own; they are dropped so that the last check sees
  // only what the tag caused.
  ClearPosted();
  view->meetingTabBarViewController(view->meetingTabbarViewController, 0, 110);
  drain();
  EXPECT_TRUE(view->assistantScaleView->isHidden());
  EXPECT_TRUE(view->meetingHistoryView->isHidden());
  EXPECT_EQ(view->selectedItemIndex, 0);
  EXPECT_EQ(view->speakerViewCurrentPage, 0);
  EXPECT_TRUE(PostedNames().empty());
}

}  // namespace meeting_zoom_test_local
}  // namespace orbuitest
