// The hidden board of every tab against what a fresh container drawing the
// model's page shows: after the board is registered anew, after a switch,
// and after the user's own picture was chosen on the visible board.
#include <QImage>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orb/whiteboard/datameetingmodel.h"
#include "wb/whiteboardview.h"
#include "wbqt/boardsurface.h"
#include "wbqt/qtboardimages.h"
#include "wbwindow_fixture.h"
#include "whiteboard/window/whiteboardviewcontroller.h"

namespace review_core_test {

class ReviewCoreHiddenBoardsTest : public wbwintest::WbWindowFixture {
 protected:
  std::vector<uint8_t> PngOf(const wb::WhiteBoardView& view) const {
    const QSize size = page->boardSize();
    return wb::BoardSurface::renderPng(view, size.width(), size.height(), 1, true);
  }
  // A fresh container with the model's page of the tab drawn once.
  std::vector<uint8_t> FreshPngOf(const std::string& tab) const {
    const std::optional<orb::OperationList> ops = model->getCurrentPageOperationArrayByTabId(tab);
    wb::WhiteBoardView fresh(std::make_shared<wb::QtBoardImages>());
    const QSize size = page->boardSize();
    fresh.setFrameSize({static_cast<double>(size.width()), static_cast<double>(size.height())});
    if (ops) fresh.drawOperations(*ops);
    return wb::BoardSurface::renderPng(fresh, size.width(), size.height(), 1, true);
  }
  std::vector<uint8_t> BlankPng() const {
    wb::WhiteBoardView blank(std::make_shared<wb::QtBoardImages>());
    const QSize size = page->boardSize();
    blank.setFrameSize({static_cast<double>(size.width()), static_cast<double>(size.height())});
    return wb::BoardSurface::renderPng(blank, size.width(), size.height(), 1, true);
  }
};

TEST_F(ReviewCoreHiddenBoardsTest, ABoardRegisteredAnewKeepsItsDrawing) {
  const std::vector<dmtest::BoardSpec> boards = {dmtest::Board("T1", 1), dmtest::Board("T2", 2)};
  JoinWithBoards(boards, 0);
  // A coloured line: a white one would equal the blank board on white.
  FeedEvent(8065, dmtest::Content({"T1", 0, 5, false}, 0),
            dmtest::LineInfo("T1", "L1", dmtest::Px(20, 20), dmtest::Px(400, 300), 4, 0xFF0000FF));
  drain();
  const orbui::WhiteboardViewController* before = page->perTabViewController("T1");
  ASSERT_NE(before, nullptr);
  ASSERT_NE(PngOf(*page->perTabView("T1")), BlankPng()) << "the line never reached the hidden board";

  // The conference lists every board again: each is registered anew.
  FeedAllBoards(boards);
  drain();
  ASSERT_NE(page->perTabView("T1"), nullptr);
  EXPECT_NE(page->perTabViewController("T1"), before) << "T1 was not registered anew";
  EXPECT_NE(PngOf(*page->perTabView("T1")), BlankPng());
  EXPECT_EQ(PngOf(*page->perTabView("T1")), FreshPngOf("T1"));
  EXPECT_EQ(PngOf(*page->perTabView("T2")), FreshPngOf("T2"));
  // The visible board is left as it was.
  EXPECT_EQ(PngOf(*page->whiteBoardView()), FreshPngOf("T1"));
}

// The model reports live drawing of the current board only: a peer's line on
// a board not shown is in that board's picture all the same.
TEST_F(ReviewCoreHiddenBoardsTest, APeersDrawingOnABoardNotShownIsInItsPicture) {
  const std::vector<dmtest::BoardSpec> boards = {dmtest::Board("T1", 1), dmtest::Board("T2", 2)};
  JoinWithBoards(boards, 0);
  FeedEvent(8065, dmtest::Content({"T2", 0, 7, false}, 0),
            dmtest::LineInfo("T2", "L2", dmtest::Px(40, 40), dmtest::Px(500, 200), 5, 0xFF00AA00));
  drain();
  ASSERT_TRUE(model->getCurrentPageOperationArrayByTabId("T2").has_value());
  const std::vector<uint8_t> picture = page->getWhiteBoardImageDataByTabId("T2");
  EXPECT_FALSE(picture.empty());
  EXPECT_EQ(picture, FreshPngOf("T2"));
  EXPECT_NE(FreshPngOf("T2"), BlankPng());
  // The visible board (T1) is left as it was.
  EXPECT_EQ(PngOf(*page->whiteBoardView()), FreshPngOf("T1"));
}

TEST_F(ReviewCoreHiddenBoardsTest, AfterASwitchEveryHiddenBoardShowsItsOwnPage) {
  const std::vector<dmtest::BoardSpec> boards = {dmtest::Board("T1", 1), dmtest::Board("T2", 2)};
  JoinWithBoards(boards, 0);
  FeedEvent(8065, dmtest::Content({"T1", 0, 5, false}, 0),
            dmtest::LineInfo("T1", "L1", dmtest::Px(20, 20), dmtest::Px(400, 300), 4, 0xFF0000FF));
  drain();
  MakeCurrent(boards[1]);
  drain();
  FeedEvent(8065, dmtest::Content({"T2", 0, 6, false}, 0),
            dmtest::LineInfo("T2", "L2", dmtest::Px(600, 40), dmtest::Px(100, 500), 6, 0xFF00FF00));
  drain();
  for (const char* tab : {"T1", "T2"}) {
    SCOPED_TRACE(tab);
    ASSERT_NE(page->perTabView(tab), nullptr);
    EXPECT_NE(PngOf(*page->perTabView(tab)), BlankPng());
    EXPECT_EQ(PngOf(*page->perTabView(tab)), FreshPngOf(tab));
  }
  EXPECT_EQ(PngOf(*page->whiteBoardView()), FreshPngOf("T2"));
  EXPECT_NE(PngOf(*page->perTabView("T1")), PngOf(*page->perTabView("T2")));
}

TEST_F(ReviewCoreHiddenBoardsTest, ASelfInsertedPictureIsChosenOnTheVisibleBoardOnly) {
  JoinWithBoards({dmtest::Board("T1", 1)}, 0);
  auto picture = std::make_shared<orb::ImageOperateData>();
  picture->tabId = "T1";
  picture->operateType = orb::kWbPicture;
  picture->isSelfOperated = true;
  picture->isInsert = true;
  picture->beginPoint = {300, 150};
  picture->width = 120;
  picture->height = 80;
  picture->entityId = "PIC-1";
  page->handleDataOperate(picture);
  drain();
  const auto chosen = page->whiteBoardView()->getChosenOperation();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->entityId, "PIC-1");
  ASSERT_NE(page->perTabView("T1"), nullptr);
  EXPECT_FALSE(page->perTabView("T1")->getChosenOperation()) << "the hidden board shows a chosen outline";
  EXPECT_EQ(page->perTabView("T1")->getPictureViewArrayCount(), 1);

  // A full redraw of a page holding the inserted picture: still no choice
  // on the hidden board.
  page->handleBoardOperationsUpdate(true);
  drain();
  EXPECT_FALSE(page->perTabView("T1")->getChosenOperation());
}

}  // namespace review_core_test
