// The tool bar's drag by its grip and the pointer's shape over the page.

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <string>
#include <vector>

#include "base/ndalertviewcontroller.h"
#include "golden.h"
#include "wb/whiteboardview.h"
#include "wbactions_fixture.h"
#include "wbqt/boardwidget.h"
#include "whiteboard/window/drawingview.h"
#include "whiteboard/window/whiteboardimages.h"

namespace wbactionspointertest {

using Grip = orbui::DataMeetingViewController::GripState;

// Adds readings of the pointer's shape and of a widget's centre. The centre is given in the page's
// coordinates, because mouseMoved takes its point in them.
class WbActionsPointerTest : public wbactionstest::WbActionsFixture {
 protected:
  Qt::CursorShape PageShape() const { return page->cursor().shape(); }
  // The pencil's pointer (the tool bar's image "鼠标-画笔").
  static Qt::CursorShape Pencil() { return orbui::whiteboardPencilCursor().shape(); }
  QPointF CentreOf(const QWidget* w) const { return QPointF(w->mapTo(page, w->rect().center())); }
};

TEST_F(WbActionsPointerTest, TheToolBarStopsAtTheEdges) {
  JoinT1();
  ASSERT_NE(page->toolBarView, nullptr);
  // The limits are worked out from the sizes the page and the bar really have after the join, so
  // the cases hold for any window size that leaves the bar room to move.
  const double viewW = page->width(), viewH = page->height();
  struct Case {
    const char* what;
    QPointF translation;
    QPointF want;  // leading, top
  };
  const QPoint start(200, 60);
  const double barW = page->toolBarView->width(), barH = page->toolBarView->height();
  // The start (200, 60) plus the translation is held inside the page: (-500, 10) would give (-300,
  // 70) and becomes (0, 70). At the bottom a strip of 32 stays free under the bar, while the right
  // edge may be touched.
  const std::vector<Case> cases = {
      {"inside", {30, 40}, {230, 100}},
      {"beyond the left edge", {-500, 10}, {0, 70}},
      {"beyond the top", {10, -500}, {210, 0}},
      {"beyond the right edge", {5000, 0}, {viewW - barW, 60}},
      {"beyond the bottom", {0, 5000}, {200, viewH - barH - 32}},
      {"beyond both", {-5000, 5000}, {0, viewH - barH - 32}},
  };
  for (const Case& c : cases) {
    // The widget itself is moved, not the two constraints, so the check after Began shows that the
    // drag starts from where the bar really stands.
    page->toolBarView->move(start);
    page->panGesture(Grip::Began, QPointF(0, 0));
    EXPECT_EQ(page->toolBarViewBeginPoint, QPointF(start)) << c.what;
    page->panGesture(Grip::Changed, c.translation);
    EXPECT_EQ(page->toolBarViewLeadingConstraint, c.want.x()) << c.what;
    EXPECT_EQ(page->toolBarViewTopConstraint, c.want.y()) << c.what;
    // The end moves nothing more.
    page->panGesture(Grip::Ended, c.translation * 2);
    // Had the end been applied with its doubled translation, the inside case would stand at (260,
    // 140).
    EXPECT_EQ(page->toolBarViewLeadingConstraint, c.want.x()) << c.what;
    EXPECT_EQ(page->toolBarViewTopConstraint, c.want.y()) << c.what;
  }
}

TEST_F(WbActionsPointerTest, TheGripDragsTheToolBarWithTheMouse) {
  JoinT1();
  QLabel* grip = EnsureGrip();
  page->toolBarView->move(200, 60);
  SendMouse(grip, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(page->isDraggingToolBar());
  // From (5, 5) to (35, 45) is a way of (30, 40), which takes the bar from (200, 60) to (230,
  // 100).
  SendMouse(grip, QEvent::MouseMove, QPoint(35, 45), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(page->toolBarViewLeadingConstraint, 230);
  EXPECT_EQ(page->toolBarViewTopConstraint, 100);
  // The release repeats the last point; the checks after the next move cover it too, since the bar
  // must still be at (230, 100).
  SendMouse(grip, QEvent::MouseButtonRelease, QPoint(35, 45), Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(page->isDraggingToolBar());
  // A move without the button held drags nothing.
  SendMouse(grip, QEvent::MouseMove, QPoint(300, 300), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(page->toolBarViewLeadingConstraint, 230);
  EXPECT_EQ(page->toolBarViewTopConstraint, 100);
}

TEST_F(WbActionsPointerTest, ThePointerFollowsTheToolAwayFromTheControls) {
  JoinT1();
  // A point clear of the tool bar and the pop-ups, so that the chosen tool alone decides the
  // shape.
  const QPointF board(700, 400);
  struct Case {
    uint64_t tag;
    Qt::CursorShape want;
  };
  for (const Case c : {Case{1001, Pencil()}, Case{1003, Qt::CrossCursor}, Case{1004, Qt::CrossCursor},
                       Case{1007, Qt::OpenHandCursor}, Case{1010, Qt::ArrowCursor}}) {
    // The tag is set directly instead of clicking the button, which keeps pop-ups closed and
    // leaves the pointer rule as the one thing under test.
    page->lastOperationButtonTag = c.tag;
    page->mouseMoved(board);
    EXPECT_EQ(PageShape(), c.want) << c.tag;
    // The drawing view lies over the page, and a child with a cursor of its own hides its
    // parent's, so both must carry the shape.
    EXPECT_EQ(page->drawingView->cursor().shape(), c.want) << c.tag;
  }
  // Another tag leaves the pointer as it was.
  page->lastOperationButtonTag = 1007;
  // The loop ended on the arrow. The hand is set first, so that a tag without a shape can be told
  // from one that falls back to the arrow.
  page->mouseMoved(board);
  page->lastOperationButtonTag = 1005;
  page->mouseMoved(board);
  EXPECT_EQ(PageShape(), Qt::OpenHandCursor);
  // Leaving the page: the arrow.
  page->mouseExited();
  EXPECT_EQ(PageShape(), Qt::ArrowCursor);
}

TEST_F(WbActionsPointerTest, TheArrowOverBarsShownPopupsAndAlertsEvenWithThePencil) {
  JoinT1();
  // With the pencil as the tool, an arrow can only come from the control under the pointer.
  page->lastOperationButtonTag = 1001;
  QWidget* popups[] = {page->shapePopupView, page->erasePopupView, page->lineWidthPopupView, page->chooseColorPopupView,
                       page->scalePopupView};
  for (QWidget* popup : popups) {
    ASSERT_NE(popup, nullptr);
    // At (400, 200) of the page, wherever the tool bar keeps it.
    popup->resize(160, 48);
    // The parent may be the page or a widget inside it, and move() counts from the parent, so the
    // page's point is converted first.
    popup->move(popup->parentWidget()->mapFrom(page, QPoint(400, 200)));
    popup->raise();
    popup->show();
    // The middle of the pop-up: 400 + 160 / 2 and 200 + 48 / 2.
    page->mouseMoved(QPointF(480, 224));
    EXPECT_EQ(PageShape(), Qt::ArrowCursor) << popup->objectName().toStdString();
    popup->hide();
    page->mouseMoved(QPointF(480, 224));
    // The pop-up keeps its place when hidden, so the rule must ask whether it is shown and not
    // just where it lies.
    EXPECT_EQ(PageShape(), Pencil()) << popup->objectName().toStdString() << " hidden";
  }
  // Over the tool bar.
  page->mouseMoved(CentreOf(page->toolBarView));
  EXPECT_EQ(PageShape(), Qt::ArrowCursor);
  // Over a shown alert.
  page->mouseMoved(QPointF(540, 360));
  // Shows that the pencil is in force before the alert opens, so the arrow seen later is the
  // alert's doing.
  ASSERT_EQ(PageShape(), Pencil());
  auto* alert = orbui::OrbViewController::shareInstance<orbui::NDAlertViewController>();
  alert->showInView(page);
  drain();
  ASSERT_TRUE(alert->isShown());
  page->mouseMoved(QPointF(alert->mapTo(page, alert->rect().center())));
  EXPECT_EQ(PageShape(), Qt::ArrowCursor);
  // The alert is one shared object; left open, it would still be there for the tests that follow.
  alert->disminssNDAlertViewController();
  drain();
}

TEST_F(WbActionsPointerTest, MovesOverTheChildrenReachThePointerRules) {
  JoinT1();
  // JoinT1 has refreshed the tracking already, so the count is compared with its value here and
  // not with zero.
  const uint64_t before = page->trackingAreaRefreshes;
  page->refreshTrackingArea();
  EXPECT_EQ(page->trackingAreaRefreshes, before + 1);
  EXPECT_TRUE(page->trackingArea);
  // Without tracking, Qt reports moves over a widget only while a button is held.
  EXPECT_TRUE(page->drawingView->hasMouseTracking());

  page->lastOperationButtonTag = 1007;
  // The move is sent to the child and not to the page: the hand appears on both only if the page
  // also learns of moves over its children.
  SendMouse(page->drawingView, QEvent::MouseMove, QPoint(300, 300), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(PageShape(), Qt::OpenHandCursor);
  EXPECT_EQ(page->drawingView->cursor().shape(), Qt::OpenHandCursor);
}

TEST_F(WbActionsPointerTest, ABoardWithAChosenPictureAndItsDeleteButton) {
  JoinT1();
  auto line = std::make_shared<orb::LineOperateData>();
  line->tabId = "T1";
  line->operateType = orb::kWbLine;
  line->beginPoint = {420, 120};
  line->endPoint = {700, 330};
  line->lineWidth = 4;
  line->color = 0xFFFFD000;
  line->entityId = "LINE-1";
  page->whiteBoardView()->drawOperation(line);
  const QRectF picture(480, 150, 160, 100);
  // The picture file has the size of its frame, so it is drawn without scaling, which would blur
  // the comparison.
  AddPicture("PIC-1", picture, WritePng("sky.png", 160, 100));
  page->drawingView->drawingType = orbui::DrawingChooseImage;
  // The middle of the picture: 480 + 80 and 150 + 50.
  page->drawingViewTouchesAtPoint(page->drawingView, QPointF(560, 200));
  ASSERT_EQ(ChosenEntity(), "PIC-1");
  page->whiteBoardWidget->boardChanged();
  drain();

  // The cut takes the board from (400, 100) to (720, 300). That holds the picture and the button
  // from y = 258 down, while the line runs out of it on its way to y = 330. Mapping through the
  // page keeps the cut right wherever the board widget lies.
  const QPoint origin = page->whiteBoardWidget->mapTo(page, QPoint(400, 100));
  const QImage shot = orbuitest::grabWidget(page).copy(QRect(origin, QSize(320, 200)));
  orbuitest::expectMatchesGolden(shot, "wb_board_chosen_picture");
}

}  // namespace wbactionspointertest
