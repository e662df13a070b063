// The data-meeting window's two sizes and its close button, the page's
// board area, the hidden board of every tab, hints and clearing.
#include <QPointer>
#include <QResizeEvent>

#include "base/ndalertviewcontroller.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "wb/whiteboardview.h"
#include "wbqt/boardwidget.h"
#include "wbwindow_fixture.h"
#include "whiteboard/window/whiteboardalerts.h"
#include "whiteboard/window/whiteboardviewcontroller.h"

namespace wbcore_window_test {

using orbui::DataMeeingWindowController;

// Adds access to the page's two per-tab maps, one of hidden windows and one of their view
// controllers, and a resize that has settled before the checks run.
class WbCoreWindowTest : public wbwintest::WbWindowFixture {
 protected:
  // Collects the keys in the map's own iteration order. The tests compare them with vectors such
  // as T1, T3, T4, so they check that order as well as the contents.
  std::vector<std::string> Keys(bool windows) const {
    std::vector<std::string> keys;
    if (windows) {
      for (const auto& [k, v] : page->whiteboardWindowArraysDictionary) keys.push_back(k);
    } else {
      for (const auto& [k, v] : page->whiteboardViewControllerArraysDictionary) keys.push_back(k);
    }
    return keys;
  }
  // The user drags the window's edge (or the window system gives it a size).
  void ResizeTo(QSize size) {
    // The window may answer a resize with another size, so the queue is drained before a test
    // reads the size that finally holds.
    window->resize(size);
    drain();
  }
};

// ---- the size rule

struct WbCoreSizeCase {
  const char* what;
  QSize proposed;
  QSize expected;
};

TEST_F(WbCoreWindowTest, TheSizeRuleKeeps1080By720OrTheScreensSize) {
  const QSize screen(1920, 1080);
  const std::vector<WbCoreSizeCase> cases = {
      {"smaller", QSize(800, 600), QSize(1080, 720)},
      {"larger", QSize(1500, 900), QSize(1080, 720)},
      {"one point narrower than the screen", QSize(1919, 1080), QSize(1080, 720)},
      {"one point lower than the screen", QSize(1920, 1079), QSize(1080, 720)},
      {"the screen's", QSize(1920, 1080), QSize(1920, 1080)},
      {"its own", QSize(1080, 720), QSize(1080, 720)},
      {"empty", QSize(0, 0), QSize(1080, 720)},
  };
  for (const WbCoreSizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The same proposal is made from two current sizes, 1080 by 720 and 1300 by 800, to show that
    // the answer depends on the proposal and the screen, not on the present size. 1500 by 900
    // gives 1080 by 720 both times; 1920 by 1080 passes through.
    EXPECT_EQ(DataMeeingWindowController::windowWillResize(c.proposed, QSize(1080, 720), screen), c.expected);
    EXPECT_EQ(DataMeeingWindowController::windowWillResize(c.proposed, QSize(1300, 800), screen), c.expected);
  }
  EXPECT_TRUE(DataMeeingWindowController::isScreenSized(QSize(1920, 1080), screen));
  EXPECT_FALSE(DataMeeingWindowController::isScreenSized(QSize(1919, 1080), screen));
  // Two empty sizes are equal, yet they must not count as screen-sized; otherwise a screen without
  // a size would make an empty window full screen.
  EXPECT_FALSE(DataMeeingWindowController::isScreenSized(QSize(0, 0), QSize(0, 0)));
}

// ---- where the window opens

struct WbCoreOpeningCase {
  const char* what;
  QRect screen;
  QSize frame;
  QRect keepClear;
  QPoint expected;
  // An expected result, not an input: false marks the cases where the limits of the screen or the
  // tool bar win over the speaker window.
  bool clear;  // the frame then lies clear of keepClear
  QRect keepInSight = {};
};

TEST_F(WbCoreWindowTest, TheWindowOpensAboveTheScreensMiddleClearOfTheSpeakerWindowAndOnTheScreen) {
  // The speaker window's place on each screen: 260 from the right, 64 to 100 below the top.
  const QRect speaker1280 = orbui::MeetingSpeakerWindowController::frameOnScreen(QRect(0, 0, 1280, 1024));
  ASSERT_EQ(speaker1280, QRect(1020, 64, 248, 36));
  const QRect speaker1920 = orbui::MeetingSpeakerWindowController::frameOnScreen(QRect(0, 0, 1920, 1080));
  // The frame is centred across the screen, and its top lies 120 above the centred place, though
  // not above the screen. On 1280 by 1024 that gives x (1280 - 1080) / 2 = 100 and y 152 - 120 =
  // 32. A speaker window from 64 to 100 pushes it to 108. The one moved to 700 would push it to
  // 744, but the screen's bottom allows 1024 - 720 = 304. A tool bar at 740 lifts it to 740 - 8 -
  // 720 = 12.
  const std::vector<WbCoreOpeningCase> cases = {
      // Wide enough: the speaker window stands right of the board.
      {"1920 x 1080", QRect(0, 0, 1920, 1080), QSize(1080, 720), speaker1920, QPoint(420, 60), true},
      {"nothing to keep clear", QRect(0, 0, 1280, 1024), QSize(1080, 720), QRect(), QPoint(100, 32), true},
      // Its top bar would lie under the speaker window: the frame starts 8 below it.
      {"1280 x 1024", QRect(0, 0, 1280, 1024), QSize(1080, 720), speaker1280, QPoint(100, 108), true},
      {"with its title bar", QRect(0, 0, 1280, 1024), QSize(1080, 744), speaker1280, QPoint(100, 108), true},
      {"the speaker window moved down", QRect(0, 0, 1280, 1024), QSize(1080, 720), QRect(1100, 150, 248, 36),
       QPoint(100, 194), true},
      // Lowered no further than the screen's bottom; never above its top.
      {"moved far down", QRect(0, 0, 1280, 1024), QSize(1080, 720), QRect(1100, 700, 248, 36), QPoint(100, 304),
       false},
      {"1366 x 768", QRect(0, 0, 1366, 768), QSize(1080, 720), QRect(), QPoint(143, 0), true},
      {"lower than the window", QRect(0, 0, 1280, 600), QSize(1080, 720), QRect(), QPoint(100, 0), true},
      {"a second screen", QRect(1920, 0, 1280, 1024), QSize(1080, 720),
       orbui::MeetingSpeakerWindowController::frameOnScreen(QRect(1920, 0, 1280, 1024)), QPoint(2020, 108), true},
      // The meeting's tool bar below stays in sight: the board goes up, 8 above it, as far as the screen's top.
      {"the tool bar in sight", QRect(0, 0, 1280, 1024), QSize(1080, 720), QRect(), QPoint(100, 12), true,
       QRect(168, 740, 944, 77)},
      {"the tool bar before the speaker window", QRect(0, 0, 1280, 1024), QSize(1080, 720), speaker1280,
       QPoint(100, 30), false, QRect(168, 758, 944, 77)},
      {"the tool bar too high", QRect(0, 0, 1600, 1000), QSize(1080, 742), QRect(), QPoint(260, 0), true,
       QRect(328, 700, 944, 77)},
      {"the tool bar clear already", QRect(0, 0, 1920, 1080), QSize(1080, 720), speaker1920, QPoint(420, 60), true,
       QRect(488, 900, 944, 77)},
  };
  for (const WbCoreOpeningCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QPoint origin = DataMeeingWindowController::openingOrigin(c.screen, c.frame, c.keepClear, c.keepInSight);
    EXPECT_EQ(origin, c.expected);
    // A null QRect intersects nothing, so the cases with no speaker window expect clear to be true
    // wherever the frame lands.
    EXPECT_EQ(!QRect(origin, c.frame).intersects(c.keepClear), c.clear);
  }
}

TEST_F(WbCoreWindowTest, DraggingTheEdgeKeepsTheWindowAt1080By720) {
  // The sizes go past the fixed one in both directions, by a single point in the last case, and
  // one misses the full screen by a point in width alone.
  for (const QSize size : {QSize(1200, 800), QSize(900, 500), QSize(1919, 1080), QSize(1081, 720)}) {
    SCOPED_TRACE(size.width());
    ResizeTo(size);
    EXPECT_EQ(window->size(), QSize(1080, 720));
    EXPECT_FALSE(window->isFullScreen);
    // The page has to follow the corrected size; a page left at the dragged size would not fit its
    // window.
    EXPECT_EQ(page->size(), QSize(1080, 720));
  }
}

TEST_F(WbCoreWindowTest, TheScreensSizeIsFullScreenAndOnePointLessIsNot) {
  JoinWithBoards({dmtest::Board("T1", 1), dmtest::Board("T2", 2)});
  ResizeTo(QSize(1920, 1080));
  EXPECT_EQ(window->size(), QSize(1920, 1080));
  EXPECT_TRUE(window->isFullScreen);
  // The hidden boards follow the board area.
  const QSize fullArea = page->boardSize();
  // Only the width is compared with the screen, because the board begins below the top bar and its
  // height is not the window's.
  EXPECT_EQ(fullArea.width(), 1920);
  for (const std::string tab : {"T1", "T2"}) {
    // at() throws for a tab without an entry, so a missing hidden board fails the test here
    // instead of being added as an empty entry.
    orbui::WhiteboardWindowController* w = page->whiteboardWindowArraysDictionary.at(tab);
    EXPECT_EQ(w->frame().size(), fullArea) << tab;
    EXPECT_EQ(page->perTabViewController(tab)->boardSize(), fullArea) << tab;
  }

  // Starts from full screen, so this also covers the way back: one point less than the screen
  // drops the window to 1080 by 720 rather than leaving it nearly full.
  ResizeTo(QSize(1919, 1080));
  EXPECT_EQ(window->size(), QSize(1080, 720));
  EXPECT_FALSE(window->isFullScreen);
  for (const std::string tab : {"T1", "T2"}) {
    EXPECT_EQ(page->whiteboardWindowArraysDictionary.at(tab)->frame().size(), page->boardSize()) << tab;
    // The hidden windows take over the data-meeting window's corner as well as the board's size,
    // so both have to be replaced when the window changes.
    EXPECT_EQ(page->whiteboardWindowArraysDictionary.at(tab)->frame().topLeft(), window->geometry().topLeft());
  }
}

// ---- the board area

TEST_F(WbCoreWindowTest, TheBoardLiesUnderTheTopBarWithTheInputLayerExactlyOverIt) {
  ASSERT_NE(page->whiteBoardWidget, nullptr);
  ASSERT_NE(page->drawingView, nullptr);
  EXPECT_EQ(page->whiteBoardWidget->objectName(), QStringLiteral("whiteBoardView"));
  EXPECT_EQ(find<wb::BoardWidget>("whiteBoardView"), page->whiteBoardWidget);
  EXPECT_EQ(page->whiteBoardWidget->view(), page->whiteBoardView());
  EXPECT_EQ(page->drawingView->geometry(), page->whiteBoardWidget->geometry());
  // QRect::bottom() is the last row inside the rectangle, top + height - 1. The board therefore
  // starts at bottom() + 1, and its own last row is height() - 1; a gap or an overlap of one row
  // would fail here.
  EXPECT_EQ(page->whiteBoardWidget->geometry().top(), page->topBarView->geometry().bottom() + 1);
  EXPECT_EQ(page->whiteBoardWidget->geometry().bottom(), page->height() - 1);
  // The cast turns the page into the delegate base's pointer, the type the view stores, before the
  // two are compared.
  EXPECT_EQ(page->drawingView->delegate, static_cast<orbui::DrawingViewDelegate*>(page));
  EXPECT_EQ(page->drawingView->drawingType, orbui::DrawingPencil);
  // The container's frame is the widget's size.
  const wb::BoardSize size = page->whiteBoardView()->frameSize();
  EXPECT_EQ(size.width, page->whiteBoardWidget->width());
  EXPECT_EQ(size.height, page->whiteBoardWidget->height());
  EXPECT_EQ(page->boardSize(), page->whiteBoardWidget->size());
  EXPECT_EQ(page->dataMeetingWindow(), window);
}

// ---- the close button

TEST_F(WbCoreWindowTest, CloseShowsTheLeaveDialogAndTheWindowStays) {
  JoinWithBoards({dmtest::Board("T1", 1)});
  // QWidget::close() returns false when the close event is refused, so the window itself turned
  // the request down.
  EXPECT_FALSE(window->close());
  drain();
  EXPECT_TRUE(window->isVisible());
  // Any of the three leave dialogs will do. Which one appears is left open here; the rule is that
  // the user gets asked.
  const bool dialog = orbui::OrbViewController::shareInstance<orbui::NDAlertViewController>()->isShown() ||
                      orbui::SaveDataMeetingAlertViewController::shareInstance()->isShown() ||
                      orbui::ManagerExitDataMeetingAlertViewController::shareInstance()->isShown();
  EXPECT_TRUE(dialog) << "no leave dialog over the page";
  // Pressing the close button must not leave the conference yet, so no quit request may have gone
  // out while the question is still open.
  EXPECT_TRUE(forwarders->RequestsOf("DCSQuitConfReq").empty());
  // The dialogs are shared instances and could stay up beyond this test, so all three are put away
  // whichever one was shown.
  orbui::OrbViewController::shareInstance<orbui::NDAlertViewController>()->disminssNDAlertViewController();
  orbui::SaveDataMeetingAlertViewController::shareInstance()->clearView();
  orbui::ManagerExitDataMeetingAlertViewController::shareInstance()->clearView();

  // The meeting window closes it.
  window->closeWindow();
  drain();
  EXPECT_FALSE(window->isVisible());
}

// ---- the hidden boards

TEST_F(WbCoreWindowTest, ThreeBoardsGiveThreeKeysInBothDictionariesAndADeletedOneGoesFromBoth) {
  JoinWithBoards({dmtest::Board("T1", 1), dmtest::Board("T2", 2), dmtest::Board("T3", 3)});
  const std::vector<std::string> all = {"T1", "T2", "T3"};
  EXPECT_EQ(Keys(true), all);
  EXPECT_EQ(Keys(false), all);
  EXPECT_EQ(page->boardsCount(), 3u);
  for (const std::string& tab : all) {
    ASSERT_NE(page->perTabView(tab), nullptr) << tab;
    // The per-tab view is a separate object from the view on screen, so a board that is not
    // current has a container of its own to draw into.
    EXPECT_NE(page->perTabView(tab), page->whiteBoardView());
    // The two maps must agree: the window stored for a tab shows the very controller stored for
    // that tab.
    EXPECT_EQ(page->whiteboardWindowArraysDictionary.at(tab)->contentViewController(), page->perTabViewController(tab));
    EXPECT_EQ(page->whiteboardWindowArraysDictionary.at(tab)->frame(),
              QRect(window->geometry().topLeft(), page->boardSize()));
  }

  // Taken before the deletion, because afterwards the map has no entry to reach the window
  // through.
  QPointer<orbui::WhiteboardWindowController> t2 = page->whiteboardWindowArraysDictionary.at("T2");
  FeedDelBoard("T2");
  drain();
  EXPECT_EQ(Keys(true), (std::vector<std::string>{"T1", "T3"}));
  EXPECT_EQ(Keys(false), (std::vector<std::string>{"T1", "T3"}));
  EXPECT_EQ(page->perTabView("T2"), nullptr);
  // Either outcome is accepted, a window already destroyed or one that is closed and still alive.
  // The null test comes first, so isClosed() is not called through a null pointer.
  EXPECT_TRUE(t2.isNull() || t2->isClosed()) << "the deleted board's window stays open";

  // A tab without an entry changes nothing.
  page->deleteWhiteboardWindowByTabId("T9");
  // An empty id is treated like an unknown one; it must not match an entry or clear the maps.
  page->deleteWhiteboardWindowByTabId("");
  EXPECT_EQ(Keys(true), (std::vector<std::string>{"T1", "T3"}));
  EXPECT_EQ(Keys(false), (std::vector<std::string>{"T1", "T3"}));

  // A new board adds its own.
  FeedNewBoard(dmtest::Board("T4", 4));
  drain();
  EXPECT_EQ(Keys(false), (std::vector<std::string>{"T1", "T3", "T4"}));
  EXPECT_EQ(Keys(true), (std::vector<std::string>{"T1", "T3", "T4"}));
}

TEST_F(WbCoreWindowTest, ASecondFullListKeepsOneHiddenBoardPerListedBoard) {
  JoinWithBoards({dmtest::Board("T1", 1), dmtest::Board("T2", 2), dmtest::Board("T3", 3)});
  // The new list replaces the old one instead of being merged with it: T1 stays, T2 and T3 go and
  // T4 comes. A merge would leave four keys.
  FeedAllBoards({dmtest::Board("T1", 1), dmtest::Board("T4", 4)});
  drain();
  EXPECT_EQ(Keys(true), (std::vector<std::string>{"T1", "T4"}));
  EXPECT_EQ(Keys(false), (std::vector<std::string>{"T1", "T4"}));
}

TEST_F(WbCoreWindowTest, ReplacingTheWindowsWithoutBoardsOnlyRefreshesTheTracking) {
  // The counter is read first and compared by difference, since the set-up may already have
  // refreshed the tracking. Two calls give exactly two more, whichever way the full-screen flag
  // points.
  const uint64_t refreshes = page->trackingAreaRefreshes;
  page->updateWhiteboardWindowByIsFullScreen(true);
  page->updateWhiteboardWindowByIsFullScreen(false);
  EXPECT_EQ(page->trackingAreaRefreshes, refreshes + 2);
  EXPECT_TRUE(page->whiteboardWindowArraysDictionary.empty());
  EXPECT_TRUE(page->whiteboardViewControllerArraysDictionary.empty());
}

TEST_F(WbCoreWindowTest, AHiddenBoardsPictureIsItsContainerOnWhiteAtTheBoardsSize) {
  JoinWithBoards({dmtest::Board("T1", 1)});
  orbui::WhiteboardViewController* t1 = page->perTabViewController("T1");
  ASSERT_NE(t1, nullptr);
  const std::vector<uint8_t> png = t1->getCurrentWhiteBoardImage();
  ASSERT_FALSE(png.empty());
  QImage image;
  // Naming the format makes the load fail for bytes that are not a PNG, so the test checks the
  // encoding along with the picture.
  ASSERT_TRUE(image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
  EXPECT_EQ(image.size(), page->boardSize());
  // Nothing was drawn on T1, so a point inside it shows the background; a picture rendered without
  // the white fill would differ here.
  EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::white));
  // A zero size gives no picture.
  t1->setBoardSize(0, 0);
  EXPECT_TRUE(t1->getCurrentWhiteBoardImage().empty());
}

// ---- hints, the request timer, clearing

TEST_F(WbCoreWindowTest, AHintIsCentredOnTheDataMeetingWindow) {
  page->showHintViewWithHintString(QStringLiteral("白板数量已达到上限"));
  drain();
  ASSERT_EQ(ToastText(), QStringLiteral("白板数量已达到上限"));
  const QRect toast = Toast()->geometry();
  const QRect frame = window->geometry();
  // The division is on integers and rounds down for an odd remainder, and the expected value is
  // worked out the same way. A toast 201 wide over 1080 starts 439 from the window's left edge,
  // not 439.5.
  EXPECT_EQ(toast.x(), frame.x() + (frame.width() - toast.width()) / 2);
  EXPECT_EQ(toast.y(), frame.y() + (frame.height() - toast.height()) / 2);
  // Moves the test's clock on by three seconds, after which the hint has gone and its text reads
  // as empty.
  advance(3'000);
  EXPECT_EQ(ToastText(), QString());
}

TEST_F(WbCoreWindowTest, DeletingTheRequestTimerWithoutOneDoesNothing) {
  EXPECT_FALSE(page->applyOperateTimer.isActive());
  page->deleteApplyOperateTimer();
  EXPECT_FALSE(page->applyOperateTimer.isActive());
  int ticks = 0;
  // The callback holds a reference to the local counter, so the timer has to be stopped before the
  // test returns.
  page->applyOperateTimer.startRepeating(1000, page, [&ticks] { ++ticks; });
  page->deleteApplyOperateTimer();
  // Three periods pass, so a timer still running would have counted to 3.
  advance(3'000);
  EXPECT_EQ(ticks, 0);
}

TEST_F(WbCoreWindowTest, ClearingEmptiesTheModelTheBoardsAndTheTabs) {
  JoinWithBoards({dmtest::Board("T1", 1), dmtest::Board("T2", 2)});
  FeedLine({"T1", 0, 5, false}, "L1", dmtest::Px(10, 10), dmtest::Px(300, 200));
  drain();
  // Checks that there is something to lose; without the line on the shown board, the emptiness
  // checked after the clearing would prove nothing.
  ASSERT_FALSE(page->whiteBoardView()->getBoardOperationIsNull());
  ASSERT_EQ(page->collectionItems.size(), 2u);
  const uint64_t reloads = page->tabListReloads;

  page->clearViewController();
  drain();
  EXPECT_TRUE(model->boardsArray().empty());
  EXPECT_EQ(model->currentBoardData(), nullptr);
  EXPECT_TRUE(page->whiteBoardView()->getBoardOperationIsNull());
  EXPECT_TRUE(page->whiteboardWindowArraysDictionary.empty());
  EXPECT_TRUE(page->whiteboardViewControllerArraysDictionary.empty());
  EXPECT_TRUE(page->collectionItems.empty());
  // Clearing two boards reloads the tab list once in total, not once for each board.
  EXPECT_EQ(page->tabListReloads, reloads + 1);
  // A later data meeting starts afresh in the same page.
  JoinWithBoards({dmtest::Board("U1", 1)});
  EXPECT_EQ(Keys(false), (std::vector<std::string>{"U1"}));
  EXPECT_EQ(page->collectionItems.size(), 1u);
}

TEST_F(WbCoreWindowTest, TheModelsEventsAfterThePageWentDoNothing) {
  JoinWithBoards({dmtest::Board("T1", 1)});
  // Takes the page away while the model is still fed, the order in which a callback holding a bare
  // pointer to the page would reach a destroyed object.
  ReleaseDataMeetingWindow();
  // The model lives on (the fixture holds it); its callbacks find no page.
  FeedNewBoard(dmtest::Board("T2", 2));
  FeedLine({"T1", 0, 6, false}, "L1", dmtest::Px(1, 1), dmtest::Px(50, 50));
  drain();
  // T2 still arrives in the model, so the events were really handled and not simply dropped along
  // with the page.
  EXPECT_EQ(dmtest::TabIds(model->boardsArray()), (std::vector<std::string>{"T1", "T2"}));
}

}  // namespace wbcore_window_test
