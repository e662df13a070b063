// The model's events as the page takes them: what reaches the visible board
// and the hidden boards, the tabs, the hints and the input layer.
#include <QImage>
#include <QPushButton>

#include "mtc/platform/dispatch.h"
#include "wb/whiteboardview.h"
#include "wbqt/boardsurface.h"
#include "wbqt/qtboardimages.h"
#include "wbwindow_fixture.h"
#include "whiteboard/window/whiteboardviewcontroller.h"

namespace wbevents_model_test {

// Each test brings the page to a known state, sends it events through the fixture's Feed helpers
// or a direct handler call, and then reads the result. Boards are judged by their pixels: the
// visible board and the hidden boards are all rendered at the page's board size, so two images can
// be compared whole. Events that go through queues need drain() before the check.
class WbEventsModelTest : public wbwintest::WbWindowFixture {
 protected:
  // The container on transparent at the visible board's size.
  QImage Render(const wb::WhiteBoardView& view) const {
    const QSize size = page->boardSize();
    return wb::BoardSurface::render(view, size.width(), size.height(), 1, false);
  }
  // Works on the transparent render alone: with an opaque background every pixel has alpha and
  // would count as ink.
  static int InkPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) != 0 ? 1 : 0;
    }
    return n;
  }
  bool IsSaved(const std::string& tab) const {
    for (const orb::BoardPtr& b : model->boardsArray())
      if (b && b->tabId == tab) return b->isSaved;
    // An unknown tab fails the test here, so an EXPECT_FALSE on the returned false cannot pass by
    // mistake.
    ADD_FAILURE() << "no board " << tab;
    return false;
  }
  // A fresh container with the page list of the model drawn once.
  std::vector<uint8_t> FreshPng(const orb::OperationList& ops) const {
    wb::WhiteBoardView fresh(std::make_shared<wb::QtBoardImages>());
    const QSize size = page->boardSize();
    // The frame takes the page's board size before anything is drawn, so the bytes can be compared
    // with those of Png().
    fresh.setFrameSize({static_cast<double>(size.width()), static_cast<double>(size.height())});
    fresh.drawOperations(ops);
    return wb::BoardSurface::renderPng(fresh, size.width(), size.height(), 1, true);
  }
  std::vector<uint8_t> Png(const wb::WhiteBoardView& view) const {
    const QSize size = page->boardSize();
    return wb::BoardSurface::renderPng(view, size.width(), size.height(), 1, true);
  }
  // The tests that join with index 0 start with T1 as the current board; T2 and T3 are then the
  // hidden ones.
  const std::vector<dmtest::BoardSpec> three_ = {dmtest::Board("T1", 1), dmtest::Board("T2", 2),
                                                 dmtest::Board("T3", 3)};
};

TEST_F(WbEventsModelTest, ARemoteLineOnTheCurrentBoardDrawsIntoBothBoardsAndMarksItUnsaved) {
  JoinWithBoards(three_, 0);
  // Both flags are set first, so a false one afterwards can come from the line alone, and T2's
  // staying true shows that its board was left alone.
  ASSERT_TRUE(model->setBoardSaved("T1", true));
  ASSERT_TRUE(model->setBoardSaved("T2", true));
  FeedLine({"T1", 0, 5, false}, "L1", dmtest::Px(20, 20), dmtest::Px(400, 300));
  drain();
  const QImage visible = Render(*page->whiteBoardView());
  EXPECT_GT(InkPixels(visible), 100);
  ASSERT_NE(page->perTabView("T1"), nullptr);
  EXPECT_EQ(Render(*page->perTabView("T1")), visible);
  EXPECT_EQ(InkPixels(Render(*page->perTabView("T2"))), 0);
  EXPECT_FALSE(IsSaved("T1"));
  EXPECT_TRUE(IsSaved("T2"));
}

TEST_F(WbEventsModelTest, ARecordOfAnotherTabReachesOnlyItsOwnHiddenBoard) {
  JoinWithBoards(three_, 0);
  FeedLine({"T1", 0, 5, false}, "L1", dmtest::Px(20, 20), dmtest::Px(400, 300));
  drain();
  const orb::OperationList ops = model->currentPageOperationArray();
  ASSERT_EQ(ops.size(), 1u);
  const auto* line = dynamic_cast<const orb::LineOperateData*>(ops[0].get());
  ASSERT_NE(line, nullptr);
  // The same stroke as the model hands out a board's picture files: for a
  // board that is not shown.
  auto other = std::make_shared<orb::LineOperateData>(*line);
  // The record is a copy, so the new tab and begin point leave the model's own list as it was. The
  // moved begin point matters too: the same line drawn again over T1's would hardly change the
  // picture, and a leak onto the visible board could go unseen.
  other->tabId = "T2";
  other->beginPoint = {30, 300};
  const QImage before = Render(*page->whiteBoardView());
  // Set after the first line was drained, since that line marks T1 unsaved.
  ASSERT_TRUE(model->setBoardSaved("T2", true));
  ASSERT_TRUE(model->setBoardSaved("T1", true));
  // Handed straight to the page, past the model, whose current page still holds one record.
  page->handleDataOperate(other);
  drain();
  EXPECT_EQ(Render(*page->whiteBoardView()), before) << "another board's record reached the visible board";
  EXPECT_GT(InkPixels(Render(*page->perTabView("T2"))), 100);
  EXPECT_FALSE(IsSaved("T2"));
  EXPECT_TRUE(IsSaved("T1"));
}

TEST_F(WbEventsModelTest, AFullRedrawAfterLiveRecordsShowsEveryStrokeOnce) {
  JoinWithBoards({dmtest::Board("T1", 1)});
  // Live parts of one pencil stroke and a line.
  FeedPencil({"T1", 0, 5, false}, "P1", {dmtest::Px(10, 10), dmtest::Px(200, 40), dmtest::Px(60, 300)}, false);
  // Takes the first part all the way to the boards; what is fed after this is still on its way
  // when the redraw comes.
  drain();
  FeedLine({"T1", 0, 6, false}, "L1", dmtest::Px(500, 20), dmtest::Px(700, 400));
  // The next part is filed by the model, its callback still queued when the
  // full redraw comes: the redraw's list holds it already.
  FeedPencil({"T1", 0, 7, false}, "P1", {dmtest::Px(300, 300), dmtest::Px(350, 100)}, true);
  // Runs the model's queues until a pass finds nothing, because one block may queue another. The
  // main queue is not run here, so the page's callbacks stay waiting; a drain() in this place
  // would deliver them before the redraw and the test would lose its point.
  while (mtc::platform::DispatchQueue::drainAll() != 0) {
  }
  page->handleBoardOperationsUpdate(true);
  // Now the late callbacks arrive, for records the redraw has already drawn.
  drain();
  const orb::OperationList ops = model->currentPageOperationArray();
  ASSERT_FALSE(ops.empty());
  const std::vector<uint8_t> fresh = FreshPng(ops);
  // A byte comparison finds a stroke drawn twice even where it covers itself: its half-covered
  // edge pixels would come out darker than in the board drawn once.
  EXPECT_EQ(Png(*page->whiteBoardView()), fresh);
  EXPECT_EQ(Png(*page->perTabView("T1")), fresh);
}

TEST_F(WbEventsModelTest, AFullListOfThreeMakesThreeHiddenBoardsAndReloadsTheTabsOnce) {
  // The setup is done by hand instead of with JoinWithBoards, so that the reload counter can be
  // read before the board list arrives.
  page->initDataMeetingView();
  if (model->meetingE164().empty()) model->initMeetingModel();
  drain();
  // Read after the drain, so reloads queued by the setup are not counted. Three boards must then
  // add 1, not 3.
  const uint64_t reloads = page->tabListReloads;
  FeedAllBoards(three_);
  drain();
  EXPECT_EQ(page->whiteboardViewControllerArraysDictionary.size(), 3u);
  EXPECT_EQ(page->whiteboardWindowArraysDictionary.size(), 3u);
  EXPECT_EQ(page->tabListReloads, reloads + 1);
  EXPECT_EQ(page->collectionItems.size(), 3u);
}

TEST_F(WbEventsModelTest, DeletingTheLastBoardRemovesEveryHiddenBoardWithoutASecondReload) {
  JoinWithBoards({dmtest::Board("T1", 1)});
  // Read after the join, whose own reloads are thereby left out.
  const uint64_t reloads = page->tabListReloads;
  FeedDelBoard("T1");
  drain();
  EXPECT_TRUE(model->boardsArray().empty());
  EXPECT_TRUE(page->whiteboardViewControllerArraysDictionary.empty());
  EXPECT_TRUE(page->whiteboardWindowArraysDictionary.empty());
  // Once, by the current board's event; the board list's event adds none.
  EXPECT_EQ(page->tabListReloads, reloads + 1);
  EXPECT_TRUE(page->collectionItems.empty());
}

TEST_F(WbEventsModelTest, ANewCurrentBoardClearsTheVisibleBoardAndMovesTheSelectedTab) {
  JoinWithBoards(three_, 0);
  FeedLine({"T1", 0, 5, false}, "L1", dmtest::Px(20, 20), dmtest::Px(400, 300));
  drain();
  ASSERT_TRUE(page->collectionItems.at(0)->isSelectedStyle());
  FeedSwitchBoard(dmtest::Board("T3", 3));
  // A replay with no records between its begin and its finish, so T3 has nothing to draw and the
  // visible board must end blank.
  FeedElementBegin("T3");
  FeedElementFinish("T3");
  drain();
  EXPECT_EQ(InkPixels(Render(*page->whiteBoardView())), 0);
  // Stops the test before the indexing below could run past the end of a shorter tab list.
  ASSERT_EQ(page->collectionItems.size(), 3u);
  EXPECT_FALSE(page->collectionItems[0]->isSelectedStyle());
  EXPECT_TRUE(page->collectionItems[2]->isSelectedStyle());
  // The board left keeps its drawing on its hidden board.
  EXPECT_GT(InkPixels(Render(*page->perTabView("T1"))), 100);
}

TEST_F(WbEventsModelTest, AnotherBoardsReplayDrawsItsHiddenBoardButTheCurrentOnesIsLeftToTheRedraw) {
  JoinWithBoards(three_, 0);
  FeedLine({"T1", 0, 5, false}, "L1", dmtest::Px(20, 20), dmtest::Px(400, 300));
  drain();
  // The current tab: this handler draws nothing into its hidden board.
  page->perTabView("T1")->clearBoardView();
  page->handleDownloadElementOperFinish("T1");
  drain();
  EXPECT_EQ(InkPixels(Render(*page->perTabView("T1"))), 0);
  // Another tab: its page as the model keeps it.
  const std::optional<orb::OperationList> t2 = model->getCurrentPageOperationArrayByTabId("T2");
  page->handleDownloadElementOperFinish("T2");
  drain();
  // Compared when the model has a list for T2; an empty optional skips the check.
  if (t2) EXPECT_EQ(Png(*page->perTabView("T2")), FreshPng(*t2));
  // A tab without a hidden board: nothing.
  page->handleDownloadElementOperFinish("T9");
  drain();
}

// ---- the input layer's preview

struct WbEventsPreviewCase {
  const char* what;
  bool self;
  // 3 builds a curve, any other value a line; the number is also the record's operateType.
  int32_t type;
  // Read for curves alone; in the line rows it has no effect.
  bool finished;
  bool strokeOpen;  // a new pencil stroke is being drawn
  // Whether the input layer still has a preview path after the record.
  bool kept;
};

// The rows amount to one rule: the preview stays while a pencil stroke is open, or when the record
// is our own unfinished pencil part; otherwise it goes. Our own finished pencil thus clears it
// with no stroke open (row 2) but keeps it once the next stroke has begun (row 3), which would
// otherwise vanish under the user's hand.
TEST_F(WbEventsModelTest, TheInputLayersPreviewIsClearedByTheRecordsThatEndIt) {
  const std::vector<WbEventsPreviewCase> cases = {
      {"own unfinished pencil", true, 3, false, false, true},
      {"own finished pencil", true, 3, true, false, false},
      {"own finished pencil while a new stroke is drawn", true, 3, true, true, true},
      {"a remote line (no region erase of ours is ever in progress)", false, 0, false, false, false},
      {"a remote pencil", false, 3, true, false, false},
      {"a remote line while a pencil stroke is drawn", false, 0, false, true, true},
  };
  JoinWithBoards({dmtest::Board("T1", 1)});
  ASSERT_EQ(model->localOperateData(), nullptr);
  orbui::DrawingView* input = page->drawingView;
  ASSERT_NE(input, nullptr);
  for (const WbEventsPreviewCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared before and after each row, so no preview carries over into the next one.
    input->clearDrawingView();
    input->show();
    if (c.strokeOpen) {
      input->drawingType = orbui::DrawingPencil;
      input->drawBeginPoint(QPointF(40, 40));
      input->addTimer();
      input->drawMovedPoint(QPointF(80, 90));
      // Checks that the row's state was really reached: begin point, timer and move leave a pencil
      // stroke open, while the line branch gives a preview without one.
      ASSERT_TRUE(input->isDrawingPencil());
    } else {
      input->drawingType = orbui::DrawingLine;
      input->drawBeginPoint(QPointF(40, 40));
      input->drawMovedPoint(QPointF(200, 120));
      ASSERT_FALSE(input->isDrawingPencil());
    }
    // Without a preview to begin with, the rows that expect it cleared would pass without testing
    // anything.
    ASSERT_NE(input->previewPath(), nullptr);
    std::shared_ptr<orb::BaseOperateData> record;
    if (c.type == 3) {
      auto curve = std::make_shared<orb::CurveOperateData>();
      curve->pointsArray = orb::PointList(std::vector<orb::BoardPoint>{{10, 10}, {30, 50}, {60, 20}});
      curve->isFinished = c.finished;
      curve->entityId = "P1";
      curve->lineWidth = 2;
      curve->color = 0xFF0000FFu;
      record = curve;
    } else {
      auto line = std::make_shared<orb::LineOperateData>();
      line->beginPoint = {10, 10};
      line->endPoint = {90, 90};
      line->entityId = "L1";
      line->lineWidth = 2;
      line->color = 0xFF0000FFu;
      record = line;
    }
    record->tabId = "T1";
    record->operateType = c.type;
    record->isSelfOperated = c.self;
    page->handleDataOperate(record);
    // Checked right after the call, with no drain: the handler must settle the preview before it
    // returns.
    EXPECT_EQ(input->previewPath() != nullptr, c.kept);
    input->clearDrawingView();
  }
  input->drawingType = orbui::DrawingPencil;
}

// ---- the rights' answers

struct WbEventsHintCase {
  int code;
  // UTF-8 text; empty for a code that has no hint.
  const char* hint;
};

TEST_F(WbEventsModelTest, EveryRightsAnswerShowsItsHintReenablesTheButtonAndResetsTheTitle) {
  const std::vector<WbEventsHintCase> cases = {
      {0, "您已成为协作方"},
      {1, "管理员拒绝了您的请求"},
      {2, "申请数据协作方失败，当前协作方已达上限"},
      {3, "申请数据协作方失败"},
      {4, "您被管理方请出数据协作超过3次，申请协作方失败"},
      {5, "您被管理方请出数据协作，如需加入请重新申请"},
      {6, ""},
      {-1, ""},
  };
  for (const WbEventsHintCase& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(orbui::DataMeetingViewController::applyOperationHint(c.code), QString::fromUtf8(c.hint));
    // Title, button and timer are first put into the waiting state, so that each reset can be
    // seen.
    window->setWindowTitle(QStringLiteral("申请中"));
    if (page->applyOperationButton != nullptr) page->applyOperationButton->setEnabled(false);
    int ticks = 0;
    // The counter lives for one pass of the loop and the timer's callback refers to it, so the
    // handler has to stop the timer within that pass.
    page->applyOperateTimer.startRepeating(1000, page, [&ticks] { ++ticks; });
    page->handleApplyOperationResult(c.code);
    drain();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("电子白板"));
    if (page->applyOperationButton != nullptr) EXPECT_TRUE(page->applyOperationButton->isEnabled());
    EXPECT_FALSE(page->applyOperateTimer.isActive());
    // Two intervals of 1,000 ms: a timer still running would have ticked by now.
    advance(2'000);
    EXPECT_EQ(ticks, 0);
    if (*c.hint != '\0') EXPECT_EQ(ToastText(), QString::fromUtf8(c.hint));
    // Takes the toast away, so the next code cannot be checked against this one's text.
    Toast()->dismissNow();
  }
}

TEST_F(WbEventsModelTest, RightsWithdrawnByTheManagerShowTheirHint) {
  JoinWithBoards({dmtest::Board("T1", 1)});
  GrantRights();
  EXPECT_EQ(ToastText(), QStringLiteral("您已成为协作方"));
  Toast()->dismissNow();
  GrantRights(false);
  EXPECT_FALSE(model->isEnableOperate());
  // The same text as answer 5 in the table above.
  EXPECT_EQ(ToastText(), QStringLiteral("您被管理方请出数据协作，如需加入请重新申请"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("电子白板"));
}

// ---- download failures

TEST_F(WbEventsModelTest, ADownloadFailureShowsItsHintOnlyWhileThePageIsInItsWindow) {
  JoinWithBoards({dmtest::Board("T1", 1)});
  page->handleDownloadFileFailed();
  drain();
  EXPECT_EQ(ToastText(), QStringLiteral("无法获取已共享内容"));
  // Needed for the empty text expected below, which a toast still showing would spoil.
  Toast()->dismissNow();
  // Out of its window: nothing.
  window->setContentViewController(nullptr);
  ASSERT_EQ(page->parentWidget(), nullptr);
  page->handleDownloadFileFailed();
  drain();
  EXPECT_EQ(ToastText(), QString());
  // Puts the page back, so the test ends with the window as it found it.
  window->setContentViewController(page);
}

}  // namespace wbevents_model_test
