// The approval panels' rows and buttons on the real meeting model and window
// (requests fed by number through the adapters): rows of 52 with the
// requester's name (the number for a nameless cooperation request), the
// rows' own agree and reject buttons, reject-all, the close button and its
// hover image, and the window's side: refresh in place, the minute's
// time-out, the chair's agree closing the cooperation panel.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "meeting/meetingviewcontroller.h"
#include "meeting_approvals_fixture.h"
#include "meetingpanels/approvespeakercell.h"
#include "meetingpanels/approvespeakerviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"

namespace orbuitest {
namespace panel_approve_local {

using orbui::ApprovalPanelViewController;
using orbui::ApproveManagerViewController;
using orbui::ApproveOperaterViewController;
using orbui::ApproveSpeakerCell;
using orbui::ApproveSpeakerViewController;

// The tests click the panels' real buttons and then compare up to three places that must agree:
// the panel's rows, the model's request list and the window's own record of the open panel. Clicks
// are followed by drain() so that queued work has run before the results are read.
class PanelApproveTest : public MeetingApprovalsFixture {
 protected:
  // Terminal 5 gets a name of 120 letters, which the row test reads back whole to show that length
  // changes neither the label's text nor the row's height.
  void SetUp() override { SetUpApprovals({{5, std::string(120, 'W')}}); }

  // Each accessor returns the one shared panel of its request kind, so a test can still ask for
  // rowCount() or isViewInSuperview() after the panel has closed.
  static ApproveSpeakerViewController* Speak() { return ApproveSpeakerViewController::shareInstance(); }
  static ApproveManagerViewController* Chair() { return ApproveManagerViewController::shareInstance(); }
  static ApproveOperaterViewController* Operate() { return ApproveOperaterViewController::shareInstance(); }
  // The names the rows' cells show, in order.
  static QStringList CellNames(ApprovalPanelViewController* panel) {
    QStringList names;
    for (int row = 0; row < panel->numberOfRowsInTableView(); ++row) {
      ApproveSpeakerCell* cell = panel->cellAtRow(row);
      names << (cell != nullptr ? cell->meetingMemberNameLabel->text() : QStringLiteral("<none>"));
    }
    return names;
  }
  // A click on a row's own button, as the user gives it.
  static void ClickRow(ApprovalPanelViewController* panel, int row, bool agree) {
    ApproveSpeakerCell* cell = panel->cellAtRow(row);
    // A failed ASSERT leaves only this helper, not the calling test, whose later checks still run
    // without the click.
    ASSERT_NE(cell, nullptr) << row;
    (agree ? cell->agreeButton : cell->rejectButton)->click();
  }
};

TEST_F(PanelApproveTest, RowsAre52HighWithTheNameWhateverItsLength) {
  // The numbers are out of order on purpose: rows follow the order of asking, so terminal 5 stands
  // between 2 and 3.
  for (uint32_t ter : {2u, 5u, 3u}) AskToSpeak(ter);
  ApproveSpeakerViewController* panel = Speak();
  ASSERT_TRUE(panel->isViewInSuperview());
  EXPECT_EQ(CellNames(panel),
            (QStringList{QStringLiteral("Bob"), QString(120, QLatin1Char('W')), QStringLiteral("Carol")}));
  for (int row = 0; row < 3; ++row) {
    ApproveSpeakerCell* cell = panel->cellAtRow(row);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(panel->tableViewHeightOfRow(row), 52);
    EXPECT_EQ(cell->height(), 52) << row;
    // The rows are stacked without gaps: rows 0, 1 and 2 start at 0, 52 and 104.
    EXPECT_EQ(cell->y(), row * 52) << row;
    EXPECT_EQ(cell->objectName(), QStringLiteral("ApproveSpeakerCell"));
    // Plain text keeps a name that contains markup characters from being rendered as rich text.
    EXPECT_EQ(cell->meetingMemberNameLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(cell->delegate(), panel);
    // rowForView() is the inverse of cellAtRow(): it leads from a cell back to its row number.
    EXPECT_EQ(panel->rowForView(cell), row);
  }
  // With three requests the valid rows are 0 to 2; one past the end gives no cell, and a null view
  // gives -1 instead of a row.
  EXPECT_EQ(panel->cellAtRow(3), nullptr);
  EXPECT_EQ(panel->rowForView(nullptr), -1);
  // The outlets by their names.
  EXPECT_NE(panel->findChild<QScrollArea*>(QStringLiteral("applySpeakerTableView")), nullptr);
  EXPECT_NE(panel->findChild<QPushButton*>(QStringLiteral("rejectAllButton")), nullptr);
  EXPECT_NE(panel->findChild<QPushButton*>(QStringLiteral("closeViewButton")), nullptr);
  EXPECT_NE(panel->findChild<QWidget*>(QStringLiteral("titleView")), nullptr);
  EXPECT_EQ(panel->closeViewButton->accessibleName(), QStringLiteral("关闭"));
}

TEST_F(PanelApproveTest, AgreeingToTheSecondOfThreeByItsButtonClosesThePanelAndClearsTheList) {
  for (uint32_t ter : {2u, 3u, 4u}) AskToSpeak(ter);
  // Row 1 is terminal 3. Agreeing to it also drops the waiting requests of terminals 2 and 4,
  // which is why the whole list is empty afterwards.
  ClickRow(Speak(), 1, true);
  drain();
  EXPECT_TRUE(model->applySpeakMemberArray().empty());
  EXPECT_FALSE(Speak()->isViewInSuperview());
  // Index 1 is the speaking requests' panel; the chair requests' panel is at index 0.
  EXPECT_EQ(view->approvalPanelWindow(1), nullptr);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_ChairAssignSpeak_Cmd), 1);
  // The panel closed let go of its rows.
  EXPECT_EQ(Speak()->rowCount(), 0);
}

// One rejection per case: "rejected" is the zero-based row clicked, rowsLeft is asked minus one,
// and the panel stays open exactly when rowsLeft is above zero.
struct PanelApproveRejectCase {
  const char* what;
  int asked;  // requests listed
  int rejected;
  bool open;
  int rowsLeft;
};

TEST_F(PanelApproveTest, RejectingTheLastClosesRejectingOneOfSeveralKeepsTheRest) {
  const PanelApproveRejectCase cases[] = {
      {"the only one", 1, 0, false, 0},
      {"the first of three", 3, 0, true, 2},
      {"the last of two", 2, 1, true, 1},
  };
  for (const PanelApproveRejectCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < c.asked; ++i) AskToSpeak(static_cast<uint32_t>(2 + i));
    ASSERT_EQ(Speak()->rowCount(), c.asked);
    ClickRow(Speak(), c.rejected, false);
    drain();
    EXPECT_EQ(Speak()->isViewInSuperview(), c.open);
    EXPECT_EQ(Speak()->rowCount(), c.rowsLeft);
    EXPECT_EQ(static_cast<int>(model->applySpeakMemberArray().size()), c.rowsLeft);
    // A refusal sends nothing to the conference.
    EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_ChairAssignSpeak_Cmd), 0);
    // The cases share one model, so each must end with an empty list. Otherwise the two requests
    // left by the second case would upset the third case's expected count of 2.
    if (c.open) Speak()->rejectAllButton->click();
    drain();
    ASSERT_FALSE(Speak()->isViewInSuperview());
    ASSERT_TRUE(model->applySpeakMemberArray().empty());
  }
}

TEST_F(PanelApproveTest, ANewRequestRefreshesTheOpenPanelAndTheMinuteStartsOver) {
  AskToSpeak(2);
  QWidget* first = view->approvalPanelWindow(1);
  ASSERT_NE(first, nullptr);
  advance(40000);
  AskToSpeak(3);
  // The same window pointer shows that the open panel was refreshed in place and not replaced.
  EXPECT_EQ(view->approvalPanelWindow(1), first);
  // Filled again: both requests, in their order.
  EXPECT_EQ(CellNames(Speak()), (QStringList{QStringLiteral("Bob"), QStringLiteral("Carol")}));
  EXPECT_EQ(Speak()->rowCount(), 2);
  // The minute counts from the second request.
  advance(40000);
  // This is 80 seconds after the first request but only 40 after the second; a minute still
  // counted from the first would have emptied the list by now.
  EXPECT_EQ(Speak()->rowCount(), 2);
  EXPECT_TRUE(Speak()->isViewInSuperview());
  // These 20 seconds complete the minute since the second request, and the time-out drops both
  // requests, not just the older one.
  advance(20000);
  drain();
  EXPECT_TRUE(model->applySpeakMemberArray().empty());
  EXPECT_FALSE(Speak()->isViewInSuperview());
  EXPECT_EQ(view->approvalPanelWindow(1), nullptr);
}

TEST_F(PanelApproveTest, AgreeingToAChairRequestClosesTheCooperationPanelToo) {
  AskToCooperate("3001", "Erin");
  ASSERT_TRUE(Operate()->isViewInSuperview());
  AskForTheChair(2);
  AskForTheChair(3);
  ASSERT_EQ(CellNames(Chair()), (QStringList{QStringLiteral("Bob"), QStringLiteral("Carol")}));
  // Row 1 is Carol, terminal 3. Nobody touches the cooperation panel, yet it must close together
  // with this one.
  ClickRow(Chair(), 1, true);
  drain();
  EXPECT_FALSE(Chair()->isViewInSuperview());
  EXPECT_FALSE(Operate()->isViewInSuperview());
  EXPECT_TRUE(model->applyChairMemberArray().empty());
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_ChairTransfer_Cmd), 1);
}

TEST_F(PanelApproveTest, ANamelessCooperationRequestShowsTheNumber) {
  AskToCooperate("3001", "Erin");
  AskToCooperate("3002", "");
  EXPECT_EQ(CellNames(Operate()), (QStringList{QStringLiteral("Erin"), QStringLiteral("3002")}));
  EXPECT_NE(Operate()->findChild<QScrollArea*>(QStringLiteral("applyOperaterTableView")), nullptr);
  // Row 1 is the nameless 3002. Unlike a refused request to speak, a refused cooperation request
  // does post a command.
  ClickRow(Operate(), 1, false);
  drain();
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_DCS_RejectOperator_Cmd), 1);
  EXPECT_EQ(CellNames(Operate()), QStringList{QStringLiteral("Erin")});
  Operate()->rejectAllButton->click();
  drain();
  EXPECT_FALSE(Operate()->isViewInSuperview());
}

TEST_F(PanelApproveTest, TheCloseButtonClosesThePanelAndShowsItsHoverImage) {
  AskForTheChair(2);
  ApproveManagerViewController* panel = Chair();
  ASSERT_NE(panel->findChild<QScrollArea*>(QStringLiteral("applyManagerTableview")), nullptr);
  EXPECT_EQ(panel->closeButtonImageName(), QStringLiteral("弹框面板-关闭"));
  // geometry() is relative to the button's parent, so the point passed here is in those
  // coordinates too.
  panel->mouseMoved(panel->closeViewButton->geometry().center());
  EXPECT_EQ(panel->closeButtonImageName(), QStringLiteral("弹框面板-关闭-hover"));
  // A point outside the button must bring the normal image back.
  panel->mouseMoved(QPoint(4, 4));
  EXPECT_EQ(panel->closeButtonImageName(), QStringLiteral("弹框面板-关闭"));
  // The pointer's moves over the title bar do the same.
  QMouseEvent move(QEvent::MouseMove, QPointF(panel->closeViewButton->geometry().center()),
                   QPointF(panel->titleView->mapToGlobal(panel->closeViewButton->geometry().center())), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  // sendEvent() delivers the event before it returns, so the image can be checked without drain().
  QCoreApplication::sendEvent(panel->titleView, &move);
  EXPECT_EQ(panel->closeButtonImageName(), QStringLiteral("弹框面板-关闭-hover"));
  panel->closeViewButton->click();
  drain();
  EXPECT_FALSE(panel->isViewInSuperview());
  EXPECT_EQ(view->approvalPanelWindow(0), nullptr);
  // The request stays with the model: the next one lists both.
  EXPECT_EQ(model->applyChairMemberArray().size(), 1u);
  AskForTheChair(3);
  EXPECT_EQ(CellNames(panel), (QStringList{QStringLiteral("Bob"), QStringLiteral("Carol")}));
  // The panel was closed while the hover image showed; opened again, it must start with the normal
  // one.
  EXPECT_EQ(panel->closeButtonImageName(), QStringLiteral("弹框面板-关闭"));
}

}  // namespace panel_approve_local
}  // namespace orbuitest
