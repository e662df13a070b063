// The board container: routing of the operation records to its two layers,
// the forwarded operations, the drag-screen gesture and painting the page.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "picture_images_fixture.h"
#include "recording_painter_fixture.h"
#include "wb/whiteboardview.h"

namespace wbtest_container {

using orb::Affine;
using wb::BoardPoint;
using wb::Rect;
using wb::Vector;
using wb::WhiteBoardView;
using wbtest::PainterCall;
using wbtest::RecordingPainter;
using wbtest_pictures::BoardMatrix;
using wbtest_pictures::PictureInsert;
using wbtest_pictures::PictureMatrices;
using wbtest_pictures::SameAffine;
using wbtest_pictures::SameRect;
using wbtest_pictures::StandInImages;

// The code is a plain number so that a line record can also carry a code that is not a line's. The
// id is made of the code and the whole part of the begin x, so lines of one code need different
// begin x values to count as different: x 0 ends in "-0", x 20 in "-20".
std::shared_ptr<orb::LineOperateData> ContainerLine(int32_t code, BoardPoint b, BoardPoint e,
                                                    uint32_t color = 0xFF000000) {
  auto op = std::make_shared<orb::LineOperateData>();
  op->tabId = "tab-1";
  op->operateType = code;
  op->beginPoint = b;
  op->endPoint = e;
  op->lineWidth = 4;
  op->color = color;
  op->entityId = "line-" + std::to_string(code) + "-" + std::to_string(static_cast<int>(b.x));
  return op;
}

// A record without any data of its own. It serves the codes that need none, and also checks what
// the board does when a code arrives on a record of the wrong type.
std::shared_ptr<orb::BaseOperateData> ContainerPlain(int32_t code) {
  auto op = std::make_shared<orb::BaseOperateData>();
  op->tabId = "tab-1";
  op->operateType = code;
  return op;
}

// The zoom is in percent: 150 becomes a zoom value of 1.5.
std::shared_ptr<orb::ZoomOperateData> ContainerZoom(uint32_t percent) {
  auto op = std::make_shared<orb::ZoomOperateData>();
  op->operateType = orb::kWbZoom;
  op->zoom = percent;
  return op;
}

// Names no removed strokes and no created pieces; it is enough to leave one entry in the canvas's
// local paths.
std::shared_ptr<orb::BlackboardOperateData> ContainerRegionErase() {
  auto op = std::make_shared<orb::BlackboardOperateData>();
  op->tabId = "tab-1";
  op->operateType = orb::kWbRegionErase;
  op->width = 20;
  op->height = 20;
  op->pointsArray = orb::PointList({{10, 10}, {40, 40}});
  return op;
}

class ContainerViewTest : public ::testing::Test {
 protected:
  // The image is added after the board was built, which works because both hold the same
  // StandInImages object.
  ContainerViewTest() {
    images_->add("/data/pictures/P.png", 300, 200);
    board_.setFrameSize({800, 600});
  }

  // What a record did: the update count, the canvas's paths, the pictures.
  struct Effect {
    uint64_t updates;
    int64_t paths;
    int64_t pictures;
    uint64_t canvasGeneration;
    uint64_t pictureGeneration;
  };
  // Taken before and after a step and compared field by field, to show that the step changed
  // nothing.
  [[nodiscard]] Effect effect() const {
    return Effect{board_.updateCount(), board_.getBoardOperationCount(), board_.getPictureViewArrayCount(),
                  board_.canvas().generation(), board_.pictureGeneration()};
  }

  // Must stay declared before board_: members are initialized in declaration order, and board_ is
  // built from this pointer.
  std::shared_ptr<StandInImages> images_ = std::make_shared<StandInImages>();
  WhiteBoardView board_{images_};
};

// ---- routing

TEST_F(ContainerViewTest, DrawOperationsRedrawsOnceEvenWhenEmptyAndNotForNoList) {
  board_.drawOperations(std::optional<orb::OperationList>());
  EXPECT_EQ(board_.updateCount(), 0u);
  const uint64_t display = board_.displayGeneration();
  board_.drawOperations(orb::OperationList{});
  EXPECT_EQ(board_.updateCount(), 1u);
  EXPECT_GT(board_.displayGeneration(), display);
  board_.drawOperations(orb::OperationList{ContainerLine(orb::kWbLine, {0, 0}, {10, 10}),
                                           ContainerLine(orb::kWbRectangle, {20, 20}, {30, 30}),
                                           PictureInsert("P", 0, 0, 100, 100)});
  EXPECT_EQ(board_.updateCount(), 2u);
  EXPECT_EQ(board_.getBoardOperationCount(), 2);
  EXPECT_EQ(board_.getPictureViewArrayCount(), 1);
  board_.drawOperation(nullptr);
  board_.drawOperations(orb::OperationList{nullptr});
  // The single null record asks for nothing; the list holding a null counts as one call, which
  // takes the count from 2 to 3.
  EXPECT_EQ(board_.updateCount(), 3u);
}

// The expected counts are absolute, as each case gets its own board.
struct ContainerRouteCase {
  const char* name;
  orb::OperationPtr op;
  uint64_t updates;  // redraws the record asks for
  int64_t paths;     // canvas paths after it
  int64_t pictures;  // pictures after it
};

// Routing goes by the code, and the record's type is checked as well where a layer needs its data.
// Canvas codes redraw even when they change nothing, such as undo on an empty board or code 11 on
// a plain record. Picture, zoom and page codes do not raise the container's count. A line record
// under code 25 draws nothing, because the code decides before the type is looked at.
TEST_F(ContainerViewTest, RecordsGoToTheirLayerAndOnlyCanvasKindsRedraw) {
  const ContainerRouteCase cases[] = {
      {"line", ContainerLine(orb::kWbLine, {0, 0}, {10, 10}), 1, 1, 0},
      {"circle", ContainerLine(orb::kWbCircle, {0, 0}, {10, 10}), 1, 1, 0},
      {"rectangle erase", ContainerLine(orb::kWbRectangleErase, {0, 0}, {10, 10}), 1, 1, 0},
      {"clear screen", ContainerPlain(orb::kWbClearScreen), 1, 1, 0},
      {"undo (nothing to undo)", ContainerPlain(orb::kWbUndo), 1, 0, 0},
      {"picture", PictureInsert("P", 0, 0, 100, 100), 0, 0, 1},
      {"picture transform of none", PictureMatrices(orb::kWbPictureMatrix, {{"x", Affine::Identity()}}), 0, 0, 0},
      {"picture deletion of none", PictureMatrices(orb::kWbPictureDelete, {{"x", {}}}), 0, 0, 0},
      {"zoom", ContainerZoom(150), 0, 0, 0},
      {"add sub-page", ContainerPlain(orb::kWbAddSubPage), 0, 0, 0},
      {"rotate left", ContainerPlain(orb::kWbRotateLeft), 0, 0, 0},
      {"rotate right", ContainerPlain(orb::kWbRotateRight), 0, 0, 0},
      {"scroll", ContainerPlain(orb::kWbScroll), 0, 0, 0},
      {"picture choice", ContainerPlain(21), 0, 0, 0},
      {"code 12 on a record that is no picture", ContainerPlain(orb::kWbPicture), 0, 0, 0},
      {"code 13 on a record that is no zoom", ContainerPlain(orb::kWbZoom), 0, 0, 0},
      {"code 11 on a record that is no matrix", ContainerPlain(orb::kWbMatrixScreen), 1, 0, 0},
      {"code 25", ContainerPlain(25), 0, 0, 0},
      {"a negative code", ContainerPlain(-1), 0, 0, 0},
      {"a line record under code 25", ContainerLine(25, {0, 0}, {10, 10}), 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new board per case, so that no case sees the paths or the update count of the one before.
    WhiteBoardView board(images_);
    const uint64_t canvasBefore = board.canvas().generation();
    const uint64_t picturesBefore = board.pictureGeneration();
    board.drawOperation(c.op);
    EXPECT_EQ(board.updateCount(), c.updates);
    EXPECT_EQ(board.getBoardOperationCount(), c.paths);
    EXPECT_EQ(board.getPictureViewArrayCount(), c.pictures);
    // Codes outside 0 to 21 must not even reach a layer, so both generations stay as they were.
    // For codes inside the range only the counts are checked.
    if (c.op->operateType > 21 || c.op->operateType < 0) {
      EXPECT_EQ(board.canvas().generation(), canvasBefore);
      EXPECT_EQ(board.pictureGeneration(), picturesBefore);
    }
  }
}

// The matrix doubles and then shifts x by 10, so the picture's x goes from 10 to 2 * 10 + 10 = 30,
// its y from 20 to 40 and its sides from 100 to 200. Both layers must end with the same matrix, or
// strokes and pictures would drift apart.
TEST_F(ContainerViewTest, MatrixScreenReachesBothLayersThenRedraws) {
  board_.drawOperation(PictureInsert("P", 10, 20, 100, 100));
  const Affine n{2, 0, 0, 2, 10, 0};
  board_.drawOperation(BoardMatrix(n));
  // The inserted picture asked for no redraw, so the one counted here comes from the matrix
  // record.
  EXPECT_EQ(board_.updateCount(), 1u);
  EXPECT_TRUE(SameAffine(board_.canvas().operatorMovedTransform(), n));
  EXPECT_TRUE(SameAffine(board_.pictures().operatorMovedTransform(), n));
  EXPECT_TRUE(SameAffine(board_.boardViewTransform(), n));
  EXPECT_TRUE(SameRect(board_.pictures().pictureWithEntityId("P")->frame, Rect{30, 40, 200, 200}));
}

// The local path accepts only the region erase. The same line, undo and picture records that work
// through drawOperation are dropped here, and so are null and the unknown code.
TEST_F(ContainerViewTest, LocalOperationsOtherThanARegionEraseChangeNothing) {
  const orb::OperationPtr others[] = {ContainerLine(orb::kWbLine, {0, 0}, {10, 10}), ContainerPlain(orb::kWbUndo),
                                      PictureInsert("P", 0, 0, 10, 10), ContainerPlain(25)};
  const Effect before = effect();
  for (const auto& op : others) board_.drawLocalOperation(op);
  board_.drawLocalOperation(nullptr);
  const Effect after = effect();
  EXPECT_EQ(after.updates, before.updates);
  EXPECT_EQ(after.paths, before.paths);
  EXPECT_EQ(after.pictures, before.pictures);
  // The generation is compared too, since equal path counts alone would not show a change made
  // inside the canvas.
  EXPECT_EQ(after.canvasGeneration, before.canvasGeneration);
  EXPECT_TRUE(board_.canvas().localPathsArray().empty());

  board_.drawLocalOperation(ContainerRegionErase());
  EXPECT_EQ(board_.updateCount(), before.updates + 1);
  // The region erase lands in the list of local paths, apart from the paths that
  // getBoardOperationCount counts.
  EXPECT_EQ(board_.canvas().localPathsArray().size(), 1u);
}

// The record's percentage is divided by 100 and stored as it comes, so 0 is accepted and gives 0.
// A later record replaces the value; it does not multiply it.
TEST_F(ContainerViewTest, ZoomRecordSetsTheZoomValue) {
  EXPECT_FLOAT_EQ(board_.zoomValue(), 1.0f);
  board_.drawOperation(ContainerZoom(150));
  EXPECT_FLOAT_EQ(board_.zoomValue(), 1.5f);
  board_.drawOperation(ContainerZoom(0));
  EXPECT_FLOAT_EQ(board_.zoomValue(), 0.0f);
  board_.clearBoardView();  // not touched by clearing
  board_.drawOperation(ContainerZoom(250));
  board_.clearBoardView();
  // Clearing empties the layers but leaves the zoom, so the value set just before is still 2.5.
  EXPECT_FLOAT_EQ(board_.zoomValue(), 2.5f);
}

// A board without an image source must still keep the picture's record, frame and choice. Even
// after the file has arrived the image stays null, so nothing is drawn for it but the outline.
TEST_F(ContainerViewTest, WithoutADecoderPicturesTakeTheirPlaceWithoutImages) {
  WhiteBoardView board(nullptr);
  board.drawOperation(PictureInsert("P", 10, 20, 100, 100, true, true));
  board.drawOperation(wbtest_pictures::PictureArrived("P", "/data/pictures/P.png"));
  EXPECT_EQ(board.getPictureViewArrayCount(), 1);
  // The picture was inserted as the chosen one, so there is an operation to look at here without a
  // call to choose it.
  EXPECT_FALSE(board.getChosenOperation()->image);
  RecordingPainter painter;
  board.paint(painter);
  EXPECT_EQ(painter.count(PainterCall::DrawImage), 0u);
  EXPECT_EQ(painter.count(PainterCall::StrokePath), 1u);  // the outline
}

// ---- the forwarded operations

TEST_F(ContainerViewTest, ChoosingGoesToThePictures) {
  board_.drawOperation(PictureInsert("P", 10, 10, 100, 100));
  // Choosing returns the frame of the picture hit, the same one getChosenOperationFrame gives
  // afterwards.
  EXPECT_TRUE(SameRect(board_.chooseOperationAtPoint({50, 50}), Rect{10, 10, 100, 100}));
  ASSERT_TRUE(board_.getChosenOperation());
  EXPECT_EQ(board_.getChosenOperation()->entityId, "P");
  EXPECT_TRUE(SameRect(board_.getChosenOperationFrame(), Rect{10, 10, 100, 100}));
  board_.moveChosenOperation({5, 0});
  // After the move by 5 the picture spans x 15 to 115. The point at x 112 lies inside it, but
  // would be outside the old frame, which ended at 110.
  EXPECT_TRUE(board_.validateChosenOperationAtPoint({112, 12}));
  board_.zoomChosenImage(2, true);
  // Deleting returns the id of the removed picture, so the caller can tell which one went.
  EXPECT_EQ(board_.deleteChosenOperation(), "P");
  EXPECT_EQ(board_.getPictureViewArrayCount(), 0);
  // With no picture left, even a box over a large part of the board finds nothing and the answer
  // is the null rectangle.
  EXPECT_TRUE(board_.touchesChooseImageWithBeginPoint({0, 0}, {500, 500}).isNull());
  EXPECT_FALSE(board_.getBackgroundImage());
  EXPECT_TRUE(board_.getBoardViewEraseGraphsIdArray().empty());  // the canvas keeps the base's answer
  EXPECT_TRUE(board_.getBoardViewEraseCreateGraphsArray().empty());
}

// The scale is about the origin, so position and size both double: (10, 20) becomes (20, 40) and
// 100 becomes 200. Both layers take the factor, which keeps strokes aligned with the pictures
// below them.
TEST_F(ContainerViewTest, ZoomOfEverythingReachesBothLayers) {
  board_.drawOperation(PictureInsert("P", 10, 20, 100, 100));
  board_.drawOperation(ContainerLine(orb::kWbLine, {10, 20}, {110, 20}));
  board_.zoomAllContents(2, true);
  EXPECT_TRUE(SameAffine(board_.canvas().operatorMovedTransform(), Affine::Scale(2, 2)));
  EXPECT_TRUE(SameAffine(board_.pictures().operatorMovedTransform(), Affine::Scale(2, 2)));
  EXPECT_TRUE(SameRect(board_.pictures().pictureWithEntityId("P")->frame, Rect{20, 40, 200, 200}));
  // A scale of 0 would flatten everything to a point and could not be reversed, so the earlier
  // transform has to remain on both layers.
  board_.zoomAllContents(0, true);  // refused by both
  EXPECT_TRUE(SameAffine(board_.canvas().operatorMovedTransform(), Affine::Scale(2, 2)));
  EXPECT_TRUE(SameAffine(board_.pictures().operatorMovedTransform(), Affine::Scale(2, 2)));
}

// Sets up a moved frame, content on both layers and a finished pan, so that each of them has
// something to reset. The frame's origin returns to (0, 0) while its size stays.
TEST_F(ContainerViewTest, ClearBoardViewEmptiesBothLayersAndThePan) {
  board_.setFrame(Rect{30, 40, 800, 600});
  board_.drawOperation(PictureInsert("P", 10, 20, 100, 100, true, true));
  board_.drawOperation(ContainerLine(orb::kWbLine, {10, 20}, {110, 20}));
  board_.touchesBeganAtPoint({0, 0});
  board_.touchesEndedAtPoint({50, 0}, true);
  board_.clearBoardView();
  EXPECT_EQ(board_.getBoardOperationCount(), 0);
  EXPECT_EQ(board_.getPictureViewArrayCount(), 0);
  EXPECT_TRUE(SameRect(board_.frame(), Rect{0, 0, 800, 600}));
  EXPECT_TRUE(SameAffine(board_.boardViewTransform(), Affine::Identity()));
  EXPECT_TRUE(SameAffine(board_.pictures().operatorMovedTransform(), Affine::Identity()));
  // The choice outlives the picture: the count is 0, yet a chosen operation is still returned.
  // Code that runs after a clear cannot take a chosen operation as proof that the picture is on
  // the board.
  EXPECT_TRUE(board_.getChosenOperation());  // the picture view keeps its choice
}

// Setting the size on the container passes it to both layers.
TEST_F(ContainerViewTest, FrameSizeIsTheLayersSize) {
  EXPECT_EQ(board_.frameSize(), (orb::BoardSize{800, 600}));
  EXPECT_EQ(board_.canvas().frameSize(), (orb::BoardSize{800, 600}));
  EXPECT_EQ(board_.pictures().frameSize(), (orb::BoardSize{800, 600}));
  board_.layoutSubviews();
  // The layers cover three pages in each direction with the visible one in the middle: they start
  // one page to the left and above, at (-800, -600), and measure 3 * 800 by 3 * 600.
  EXPECT_TRUE(SameRect(board_.layerFrame(), Rect{-800, -600, 2400, 1800}));
}

// ---- the drag-screen gesture

struct ContainerPanStep {
  BoardPoint at;
  Vector answer;
};

// The moves of one case run in order on one board, as each accepted point changes what the next is
// compared with.
struct ContainerPanCase {
  const char* name;
  BoardPoint begin;
  std::vector<ContainerPanStep> moves;
};

// A point is rejected when it is less than 10 away on both axes from either of the last two
// accepted points; 10 on one axis is enough to pass. From (50, 50), (59.9, 59.9) fails and (60,
// 50) passes. In the last case (35, 35) is 25 from the last point but only 5 from the one before,
// so it fails, while (45, 45) is 15 from both. A stored (0, 0) means no point yet, so (1, 1)
// passes right after it.
TEST_F(ContainerViewTest, PanFilter) {
  const ContainerPanCase cases[] = {
      {"the first move is accepted however close", {100, 100}, {{{101, 101}, {1, 1}}}},
      {"the next compared with the first accepted only",
       {100, 100},
       {{{101, 101}, {1, 1}}, {{105, 105}, {}}, {{111, 101}, {11, 1}}, {{101, 111}, {1, 11}}, {{103, 104}, {}}}},
      {"9.9 on both axes rejected, 10 on one accepted",
       {0, 5},
       {{{50, 50}, {50, 45}}, {{59.9, 59.9}, {}}, {{40.1, 40.1}, {}}, {{60, 50}, {60, 45}}}},
      {"a point at (0, 0) counts as none",
       {20, 20},
       {{{0, 0}, {-20, -20}}, {{1, 1}, {-19, -19}}, {{2, 2}, {}}, {{0.5, 0.5}, {}}}},
      {"two points back: rejected near the last but one",
       {0, 0},
       {{{30, 30}, {30, 30}}, {{60, 60}, {60, 60}}, {{35, 35}, {}}, {{45, 45}, {45, 45}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WhiteBoardView board(images_);
    // Starting a gesture forgets the accepted points, which is why the first move passes however
    // small it is.
    board.touchesBeganAtPoint(c.begin);
    for (size_t i = 0; i < c.moves.size(); ++i) {
      SCOPED_TRACE(i);
      const Vector v = board.touchesMovedAtPoint(c.moves[i].at);
      EXPECT_DOUBLE_EQ(v.dx, c.moves[i].answer.dx);
      EXPECT_DOUBLE_EQ(v.dy, c.moves[i].answer.dy);
    }
  }
}

// Only accepted points are remembered. If (105, 105) were stored, a slow drag would be compared
// with its own rejected steps and might never move on.
TEST_F(ContainerViewTest, RejectedPointsChangeNoState) {
  board_.touchesBeganAtPoint({0, 0});
  board_.touchesMovedAtPoint({50, 50});
  board_.touchesMovedAtPoint({100, 100});
  board_.touchesMovedAtPoint({105, 105});  // rejected
  EXPECT_EQ(board_.lastMovedPoint(), (BoardPoint{100, 100}));
  EXPECT_EQ(board_.lastLastMovedPoint(), (BoardPoint{50, 50}));
  board_.touchesBeganAtPoint({7, 7});
  EXPECT_EQ(board_.beginPoint(), (BoardPoint{7, 7}));
  // A new begin resets both remembered points to (0, 0), the value that stands for none, so the
  // old gesture cannot reject the first move of the new one.
  EXPECT_EQ(board_.lastMovedPoint(), (BoardPoint{}));
  EXPECT_EQ(board_.lastLastMovedPoint(), (BoardPoint{}));
}

// The end point is not filtered. The move to (105, 104) is rejected, being 2 and 1 away from (103,
// 103), but ending there still shifts the board by (5, 4), measured from the begin point. Using
// the last accepted move would give (3, 3) and lose the rest of the drag.
TEST_F(ContainerViewTest, GestureEndMovesBothLayersByTheWholeVector) {
  board_.drawOperation(PictureInsert("P", 10, 20, 100, 100));
  board_.touchesBeganAtPoint({100, 100});
  board_.touchesMovedAtPoint({103, 103});
  EXPECT_EQ(board_.touchesMovedAtPoint({105, 104}).dx, 0);  // rejected
  board_.touchesEndedAtPoint({105, 104}, true);
  EXPECT_TRUE(SameAffine(board_.canvas().operatorMovedTransform(), Affine::Translation(5, 4)));
  EXPECT_TRUE(SameAffine(board_.pictures().operatorMovedTransform(), Affine::Translation(5, 4)));
  EXPECT_TRUE(SameRect(board_.pictures().pictureWithEntityId("P")->frame, Rect{15, 24, 100, 100}));
  // Without the flag: the local transforms.
  board_.touchesBeganAtPoint({0, 0});
  // The flag picks the transform that takes the vector: true adds to the operator transform, false
  // to the local one. The operator transform must still be (5, 4) after this second gesture.
  board_.touchesEndedAtPoint({-5, 0}, false);
  EXPECT_TRUE(SameAffine(board_.canvas().localMovedTransform(), Affine::Translation(-5, 0)));
  EXPECT_TRUE(SameAffine(board_.pictures().localMovedTransform(), Affine::Translation(-5, 0)));
  EXPECT_TRUE(SameAffine(board_.canvas().operatorMovedTransform(), Affine::Translation(5, 4)));
  board_.clearLocalMovedTransform();  // nothing, on both layers
  // The call leaves the local shift in place, so callers cannot count on it to reset the layers.
  EXPECT_TRUE(SameAffine(board_.pictures().localMovedTransform(), Affine::Translation(-5, 0)));
}

// The frame is set only if its origin has moved. A needless set would show in the count even
// though the frame looks the same.
TEST_F(ContainerViewTest, ClearPanScreenSetsTheFrameOnlyWhenPanned) {
  const uint64_t sets = board_.frameSetCount();
  board_.clearPanScreen();
  EXPECT_EQ(board_.frameSetCount(), sets);
  board_.setFrame(Rect{-40, 10, 800, 600});
  board_.clearPanScreen();
  // One set comes from the test's own setFrame, the other from clearPanScreen moving the origin
  // back.
  EXPECT_EQ(board_.frameSetCount(), sets + 2);
  EXPECT_TRUE(SameRect(board_.frame(), Rect{0, 0, 800, 600}));
}

// ---- painting

TEST_F(ContainerViewTest, PaintsPicturesAndOutlineThenTheCanvasAsOneLayer) {
  images_->add("/data/pictures/Q.png", 40, 40);
  board_.drawOperation(PictureInsert("P", 10, 20, 300, 200, true, true));  // stretched: 300 x 200 into itself
  board_.drawOperation(PictureInsert("Q", 400, 0, 50, 80));
  board_.drawOperation(PictureInsert("R", 0, 0, 10, 10));  // no file: nothing painted
  board_.drawOperation(ContainerLine(orb::kWbLine, {0, 0}, {500, 500}));
  board_.drawOperation(ContainerLine(orb::kWbRectangleErase, {100, 100}, {200, 200}));

  RecordingPainter painter;
  board_.paint(painter);
  const std::vector<PainterCall>& calls = painter.calls;
  // Stops here if calls are missing, because the checks below index up to calls[8].
  ASSERT_GE(calls.size(), 9u) << painter.text();
  EXPECT_EQ(calls[0].kind, PainterCall::DrawImage) << painter.text();
  EXPECT_TRUE(SameRect(calls[0].rect, Rect{10, 20, 300, 200}));
  EXPECT_EQ(calls[0].image->width(), 300);
  EXPECT_EQ(calls[1].kind, PainterCall::DrawImage);
  EXPECT_TRUE(SameRect(calls[1].rect, Rect{400, 0, 50, 80}));
  // The outline of the chosen picture, over the pictures.
  EXPECT_EQ(calls[2].kind, PainterCall::Save);
  EXPECT_EQ(calls[3].kind, PainterCall::SetBlend);
  EXPECT_EQ(calls[3].blend, wb::Blend::SourceOver);
  EXPECT_EQ(calls[4].kind, PainterCall::SetDash);
  EXPECT_EQ(calls[4].dash, (std::vector<double>{6, 2}));
  EXPECT_EQ(calls[5].kind, PainterCall::SetStroke);
  EXPECT_EQ(calls[5].argb, 0xFF1E94DAu);
  EXPECT_EQ(calls[5].width, 2);
  EXPECT_EQ(calls[6].kind, PainterCall::StrokePath);
  // The outline runs 3.5 outside the frame on each side: 10 - 3.5 = 6.5, and 300 + 7 = 307.
  EXPECT_TRUE(SameRect(calls[6].path.bounds(), Rect{6.5, 16.5, 307, 207}));
  EXPECT_EQ(calls[7].kind, PainterCall::Restore);
  // Then the canvas in its own layer: the line, then the erase in the Clear blend.
  EXPECT_EQ(calls[8].kind, PainterCall::BeginLayer);
  EXPECT_EQ(calls.back().kind, PainterCall::EndLayer);
  EXPECT_EQ(painter.count(PainterCall::BeginLayer), 1u);
  EXPECT_EQ(painter.count(PainterCall::DrawImage), 2u);
  // Drops the eight picture calls and BeginLayer at the front, and EndLayer at the back, leaving
  // just what the canvas painted.
  const std::vector<PainterCall> canvasCalls(calls.begin() + 9, calls.end() - 1);
  size_t strokes = 0, clears = 0;
  for (const PainterCall& c : canvasCalls) {
    EXPECT_NE(c.kind, PainterCall::DrawImage);
    // Each comparison adds 0 or 1. The line gives the one stroke, the rectangle erase the one
    // Clear blend.
    strokes += c.kind == PainterCall::StrokePath;
    clears += c.kind == PainterCall::SetBlend && c.blend == wb::Blend::Clear;
  }
  EXPECT_EQ(strokes, 1u) << painter.text();
  EXPECT_EQ(clears, 1u) << painter.text();

  // paintPictures and paintCanvas are the two halves.
  RecordingPainter pictures, canvas;
  board_.paintPictures(pictures);
  board_.paintCanvas(canvas);
  EXPECT_EQ(pictures.calls.size(), 8u);
  // paintCanvas issues the same calls without the layer around them: paint opens and closes the
  // layer itself. A caller that uses the halves separately has to keep the canvas apart from the
  // pictures on its own.
  EXPECT_EQ(canvas.calls.size(), canvasCalls.size());
}

// The images have different widths, 10 for A and 20 for B, so the painted order can be read from
// the recorded calls.
TEST_F(ContainerViewTest, PaintOrderFollowsTheViewsNotTheRecords) {
  images_->add("/data/pictures/A.png", 10, 10);
  images_->add("/data/pictures/B.png", 20, 20);
  board_.drawOperation(PictureInsert("A", 0, 0, 100, 100));
  board_.drawOperation(PictureInsert("B", 50, 50, 100, 100));
  board_.drawOperation(PictureMatrices(orb::kWbPictureMatrix, {{"A", Affine::Translation(1, 0)}}));
  // (140, 140) lies in B, which reaches to 150, and outside A, which ends at 101 after its shift.
  // Only B can be chosen here.
  board_.chooseOperationAtPoint({140, 140});  // B raised, its record last
  board_.clearChosenOperation();
  board_.drawOperation(PictureMatrices(orb::kWbPictureMatrix, {{"A", Affine::Translation(2, 0)}}));  // A's view raised
  RecordingPainter painter;
  board_.paintPictures(painter);
  const auto images = painter.of(PainterCall::DrawImage);
  // A transform raises the picture's view without moving its record to the end, so A is painted
  // last although B's record is the last one.
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].image->width(), 20);  // B below
  EXPECT_EQ(images[1].image->width(), 10);  // A on top
}

// The generation tells a caller whether the pictures need painting again. It must change with
// everything visible, the outline included, and stay the same for canvas strokes, a repeated
// choice or a transform that matches no picture.
TEST_F(ContainerViewTest, PictureGenerationFollowsWhatThePicturesPaint) {
  uint64_t g = board_.pictureGeneration();
  // Compares with the value from the previous step and then takes the new one as the base, so each
  // check covers just the operation right before it. The steps therefore depend on their order.
  const auto changes = [&](const char* what, bool expected) {
    SCOPED_TRACE(what);
    const uint64_t now = board_.pictureGeneration();
    EXPECT_EQ(now != g, expected);
    g = now;
  };
  board_.drawOperation(ContainerLine(orb::kWbLine, {0, 0}, {10, 10}));
  changes("a line", false);
  board_.drawOperation(PictureInsert("P", 0, 0, 100, 100));
  changes("a picture", true);
  board_.chooseOperationAtPoint({10, 10});
  changes("its outline", true);
  board_.chooseOperationAtPoint({10, 10});
  changes("chosen again", false);
  board_.moveChosenOperation({1, 1});
  changes("moved", true);
  board_.drawOperation(PictureMatrices(orb::kWbPictureMatrix, {{"none", Affine::Identity()}}));
  changes("a transform of no picture", false);
  board_.touchesBeganAtPoint({0, 0});
  board_.touchesEndedAtPoint({3, 3}, true);
  changes("a pan", true);
  board_.clearBoardView();
  changes("cleared", true);
}

// The container must hand on the canvas's own delta, compared here field by field. The start
// generation is taken before the first line, so the delta covers both lines.
TEST_F(ContainerViewTest, CanvasDeltaAndPathsComeFromTheCanvas) {
  const auto start = board_.canvasDeltaSince(0);
  board_.drawOperation(ContainerLine(orb::kWbLine, {0, 0}, {10, 10}));
  board_.drawOperation(ContainerLine(orb::kWbLine, {20, 0}, {30, 10}));
  const auto delta = board_.canvasDeltaSince(start.generation);
  const auto fromCanvas = board_.canvas().deltaSince(start.generation);
  EXPECT_EQ(delta.generation, fromCanvas.generation);
  EXPECT_EQ(delta.appendOnly, fromCanvas.appendOnly);
  EXPECT_EQ(delta.firstNewPath, fromCanvas.firstNewPath);
  EXPECT_TRUE(delta.appendOnly);
  // The canvas was empty at the start, so the new paths begin at index 0 and nothing older has to
  // be painted again.
  EXPECT_EQ(delta.firstNewPath, 0u);
  RecordingPainter from1;
  // Painting from index 1 skips the first line, which leaves a single stroke.
  board_.paintCanvasPaths(from1, 1);
  EXPECT_EQ(from1.count(PainterCall::StrokePath), 1u);
  // A picture changes nothing of the canvas's delta.
  const auto afterLines = board_.canvasDeltaSince(delta.generation);
  board_.drawOperation(PictureInsert("P", 0, 0, 10, 10));
  // An unchanged canvas generation lets a caller keep the painted strokes when only a picture was
  // added.
  EXPECT_EQ(board_.canvasDeltaSince(afterLines.generation).generation, afterLines.generation);
}

}  // namespace wbtest_container
