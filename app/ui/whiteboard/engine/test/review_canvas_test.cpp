// The canvas against what a peer may send: views whose scale overflows,
// coordinates that are not finite or huge, and erase rectangles given from
// either corner.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "canvas_ops_fixture.h"
#include "recording_painter_fixture.h"
#include "wb/boardcanvasview.h"

namespace review_canvas_local {

using canvastest::Draw;
using canvastest::Erase;
using canvastest::Matrix;
using canvastest::Pencil;
using canvastest::Plain;
using canvastest::Shape;
using orb::Affine;
using orb::BoardPoint;
using wb::BoardCanvasView;

bool AllFinite(const wb::BoardPath& path) {
  for (const wb::PathElement& e : path.elements()) {
    if (!std::isfinite(e.p.x) || !std::isfinite(e.p.y)) return false;
  }
  return std::isfinite(path.lineWidth);
}

// ---- views that overflow

TEST(ReviewCanvasTransform, AViewWhoseScaleOverflowsIsRefusedAndThePathsStay) {
  struct Case {
    const char* name;
    std::vector<Affine> matrices;  // received in order; then back to the identity
  };
  const Case cases[] = {
      // the determinant overflows: the way back would be all zeros
      {"determinant", {Affine{1e160, 0, 0, 1e160, 0, 0}}},
      // each view is fine, the change from one to the other overflows
      {"change", {Affine{1e-300, 0, 0, 1e300, 0, 0}, Affine{1e300, 0, 0, 1e-300, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardCanvasView canvas({200, 200});
    canvas.drawOperation(Pencil("A", {{10, 10}, {20, 20}}));
    for (const Affine& m : c.matrices) canvas.drawOperation(Matrix(m));
    for (const wb::BezierPathPtr& r : canvas.pathsArray()) EXPECT_TRUE(AllFinite(r->bezierPath));
    canvas.drawOperation(Matrix(Affine::Identity()));
    ASSERT_EQ(canvas.getBoardOperationCount(), 1);
    EXPECT_EQ(canvas.pathsArray()[0]->bezierPath.bounds(), (wb::Rect{10, 10, 10, 10}));
    EXPECT_EQ(canvas.canvasTransform(), Affine::Identity());
  }
  // a zoom that would overflow is refused as well
  BoardCanvasView canvas({200, 200});
  canvas.drawOperation(Pencil("A", {{10, 10}, {20, 20}}));
  canvas.zoomAllContents(1e160, true);
  canvas.zoomAllContents(1, true);
  EXPECT_EQ(canvas.pathsArray()[0]->bezierPath.bounds(), (wb::Rect{10, 10, 10, 10}));
  // and a large but sound view is still taken, and left again
  canvas.drawOperation(Matrix(Affine{1e6, 0, 0, 1e6, 0, 0}));
  EXPECT_EQ(canvas.pathsArray()[0]->bezierPath.bounds(), (wb::Rect{1e7, 1e7, 1e7, 1e7}));
  canvas.drawOperation(Matrix(Affine::Identity()));
  EXPECT_EQ(canvas.pathsArray()[0]->bezierPath.bounds(), (wb::Rect{10, 10, 10, 10}));
}

// ---- coordinates a peer should not send

TEST(ReviewCanvasPeer, NonFiniteAndHugeCoordinatesNeverCrash) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {nan, inf, -inf, 1e308, -1e308, std::numeric_limits<double>::denorm_min()};
  for (const double v : values) {
    SCOPED_TRACE(v);
    BoardCanvasView canvas({300, 200});
    const BoardPoint odd{v, 5}, odder{5, v}, both{v, v};
    std::vector<BoardPoint> stroke = {{0, 0}, odd, {10, 10}, odder, both};
    Draw(canvas, {Shape(orb::kWbLine, odd, {10, 10}, "L"), Shape(orb::kWbLine, both, both, "L2"),
                  Shape(orb::kWbCircle, odd, odder, "C"), Shape(orb::kWbCircle, both, {v, -v}, "C2"),
                  Shape(orb::kWbRectangle, odder, both, "R"), Pencil("P", stroke), Pencil("P", {both, {1, 1}}),
                  canvastest::Curve("Q", stroke, 2, 0xFF000000u, orb::kWbColorPen), Erase(odd, {50, 50}),
                  canvastest::RectangleErase(both, {20, 20}),
                  canvastest::RegionErase({"L"}, {canvastest::Curve("L9", stroke)}, stroke)});
    // an ordinary stroke among them is still erased, undone and redone
    canvas.drawOperation(Pencil("N", {{100, 100}, {110, 110}}));
    canvas.drawOperation(Erase({105, 95}, {95, 105}));
    EXPECT_EQ(canvas.pathsArray().back()->pathType, wb::kPathEraseArea);
    for (const wb::BezierPathPtr& r : canvas.pathsArray()) EXPECT_NE(r->entityId, "N");
    canvas.drawOperation(Plain(orb::kWbUndo));
    EXPECT_EQ(canvas.pathsArray().back()->entityId, "N");
    canvas.drawOperation(Plain(orb::kWbRedo));
    EXPECT_EQ(canvas.pathsArray().back()->pathType, wb::kPathEraseArea);
    // erases over everything, view changes, undo of it all and a repaint
    Draw(canvas, {Erase({-inf, -inf}, {inf, inf}), Erase({-1e300, -1e300}, {1e300, 1e300}), Erase(both, both)});
    canvas.zoomAllContents(2, true);
    canvas.moveAllContents({v, v}, true);
    canvas.moveAllContents({3, 4}, false);
    canvas.drawOperation(Matrix(Affine{1, 0, 0, 1, v, v}));
    for (int i = 0; i < 50; ++i) canvas.drawOperation(Plain(orb::kWbUndo));
    EXPECT_TRUE(canvas.getBoardOperationIsNull());
    for (int i = 0; i < 50; ++i) canvas.drawOperation(Plain(orb::kWbRedo));
    EXPECT_TRUE(canvas.undoPathsArray().empty());
    canvas.drawOperation(Plain(orb::kWbClearScreen));
    canvas.drawOperation(Plain(orb::kWbUndo));
    // every stroke with a path is painted once
    size_t strokes = 0;
    for (const wb::BezierPathPtr& r : canvas.pathsArray()) {
      strokes += r->pathType == wb::kPathStroke && !r->bezierPath.isEmpty();
    }
    wbtest::RecordingPainter painter;
    canvas.paint(painter);
    EXPECT_EQ(painter.count(wbtest::PainterCall::StrokePath), strokes);
    canvas.clearBoardView();
    EXPECT_TRUE(canvas.getBoardOperationIsNull());
  }
}

// ---- erase rectangles from either corner

TEST(ReviewCanvasErase, AnEraseFromEitherCornerErasesTheSameStrokes) {
  // Each stroke kind, some touched by the area, some not.
  const std::vector<orb::OperationPtr> board = {
      Shape(orb::kWbLine, {0, 0}, {100, 100}, "line-through"),
      Shape(orb::kWbLine, {0, 90}, {10, 100}, "line-beside"),
      Shape(orb::kWbCircle, {30, 30}, {70, 70}, "circle-around"),
      Shape(orb::kWbRectangle, {45, 45}, {80, 80}, "rect-across"),
      Shape(orb::kWbRectangle, {0, 0}, {200, 200}, "rect-around"),
      Pencil("pencil-in", {{48, 52}, {90, 90}}),
      Pencil("pencil-over", {{40, 50}, {60, 50}}),
  };
  const BoardPoint corners[][2] = {
      {{45, 45}, {55, 55}}, {{55, 55}, {45, 45}}, {{45, 55}, {55, 45}}, {{55, 45}, {45, 55}}};
  std::string first;
  for (const auto& c : corners) {
    BoardCanvasView canvas({300, 300});
    Draw(canvas, board);
    canvas.drawOperation(Erase(c[0], c[1]));
    const std::string erased = canvastest::Labels(*canvas.erasePathsArray().at(0));
    if (first.empty()) first = erased;
    EXPECT_EQ(erased, first);
  }
  EXPECT_EQ(first, "line-through circle-around rect-across pencil-in");
}

// ---- redo of an erase

TEST(ReviewCanvasRedo, AnEraseRedoneRemovesOnlyItsRecordsStillShown) {
  BoardCanvasView canvas({300, 300});
  Draw(canvas, {Pencil("A", {{5, 5}}), Pencil("B", {{50, 50}}), Pencil("C", {{6, 6}}), Pencil("D", {{7, 7}}),
                Erase({0, 0}, {10, 10})});
  EXPECT_EQ(canvastest::Content(canvas), "B [erase]");
  canvas.drawOperation(Plain(orb::kWbUndo));
  EXPECT_EQ(canvastest::Content(canvas), "A B C D");
  // C goes by a region erase before the erase is redone
  canvas.drawOperation(canvastest::RegionErase({"C"}, {}));
  canvas.drawOperation(Plain(orb::kWbRedo));
  EXPECT_EQ(canvastest::Content(canvas), "B [region] [erase]");
  const wb::BezierPathData& erase = *canvas.pathsArray().back();
  ASSERT_TRUE(erase.eraseGroup);
  EXPECT_EQ(canvastest::Labels(*erase.eraseGroup), "A D");  // in the group's order
  EXPECT_EQ(canvas.erasePathsArray().back(), erase.eraseGroup);
  // undone again: A and D in place; then the region erase's C
  canvas.drawOperation(Plain(orb::kWbUndo));
  EXPECT_EQ(canvastest::Content(canvas), "A B D [region]");
  canvas.drawOperation(Plain(orb::kWbUndo));
  EXPECT_EQ(canvastest::Content(canvas), "A B C D");
}

}  // namespace review_canvas_local
