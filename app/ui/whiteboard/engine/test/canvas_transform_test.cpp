// The canvas: the view transforms, matrix screen, zoom and move.
#include <gtest/gtest.h>

#include <limits>

#include "canvas_ops_fixture.h"
#include "wb/boardcanvasview.h"

namespace canvas_transform_test {

using canvastest::Content;
using canvastest::Curve;
using canvastest::Draw;
using canvastest::Erase;
using canvastest::Matrix;
using canvastest::Pencil;
using canvastest::Plain;
using canvastest::RegionErase;
using canvastest::Shape;
using orb::Affine;
using orb::BoardPoint;
using wb::BoardCanvasView;

// The tolerance absorbs the rounding of paths that are mapped again and again. Tests that expect
// no remapping at all compare exactly.
void ExpectPointNear(BoardPoint got, BoardPoint want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}

// Every stored point of the two paths within a small distance.
void ExpectSamePath(const wb::BoardPath& got, const wb::BoardPath& want, const char* what) {
  // Must hold before the loop indexes both lists. Only the points and the width are compared, not
  // the kinds of the elements.
  ASSERT_EQ(got.elements().size(), want.elements().size()) << what;
  for (size_t i = 0; i < got.elements().size(); ++i) ExpectPointNear(got.elements()[i].p, want.elements()[i].p, what);
  EXPECT_NEAR(got.lineWidth, want.lineWidth, 1e-9) << what;
}

// The record must exist and its path must have at least one element.
BoardPoint FirstPoint(const BoardCanvasView& canvas, size_t index) {
  return canvas.pathsArray()[index]->bezierPath.elements()[0].p;
}

// Traced for (1, 1): the local scale gives (2, 2), the operator's shift (12, 2), the offset (12,
// 7). Shifting before scaling would give x = 22.
TEST(CanvasTransform, CanvasTransformIsLocalThenOperatorThenOffset) {
  BoardCanvasView canvas;
  canvas.setLocalMovedTransform(Affine::Scale(2, 2));
  canvas.setOperatorMovedTransform(Affine::Translation(10, 0));
  canvas.setOffsetVector({0, 5});
  EXPECT_EQ(canvas.canvasTransform().apply({1, 1}), (BoardPoint{12, 7}));
  EXPECT_EQ(canvas.boardViewTransform(), (Affine{2, 0, 0, 2, 10, 0}));  // without the offset
  canvas.setLocalMovedTransform(Affine::Identity());
  EXPECT_EQ(canvas.boardViewTransform(), Affine::Translation(10, 0));
  // with one of them the identity both orders agree
  const Affine op{1.5, 0, 0, 1.5, 3, 4};
  EXPECT_EQ(Affine::Concat(Affine::Identity(), op), Affine::Concat(op, Affine::Identity()));
}

// A is drawn first and remapped by the zoom; B is mapped when drawn. Both ways must end in the
// same path.
TEST(CanvasTransform, NewPathsAreMappedAndWidthsScaled) {
  BoardCanvasView canvas;
  canvas.drawOperation(Shape(orb::kWbLine, {0, 0}, {10, 0}, "A", 3));
  canvas.zoomAllContents(2, true);
  canvas.drawOperation(Shape(orb::kWbLine, {0, 0}, {10, 0}, "B", 3));
  // before and after the zoom: the same line, twice as wide on screen
  ExpectSamePath(canvas.pathsArray()[0]->bezierPath, canvas.pathsArray()[1]->bezierPath, "zoom 2");
  EXPECT_EQ(canvas.pathsArray()[1]->bezierPath.lineWidth, 6);
  EXPECT_EQ(canvas.pathsArray()[1]->bezierPath.elements()[1].p, (BoardPoint{20, 0}));
  // board points stay board points
  canvas.drawOperation(Pencil("P", {{1, 1}}));
  // pointsArray keeps the coordinates as received, and only bezierPath is in view coordinates.
  // Mapping both would scale a point twice.
  EXPECT_EQ(canvas.pathsArray()[2]->pointsArray[0], (BoardPoint{1, 1}));
  EXPECT_EQ(canvas.pathsArray()[2]->bezierPath.elements()[0].p, (BoardPoint{2, 2}));
}

// An operator zoom sets an absolute scale, so repeating it is a no-op: 3 and 3 stay 3, not 9.
TEST(CanvasTransform, TwoOperatorZoomsOfOneScale) {
  BoardCanvasView canvas;
  canvas.drawOperation(Shape(orb::kWbRectangle, {1, 1}, {5, 5}, "R", 2));
  canvas.zoomAllContents(3, true);
  const wb::BoardPath once = canvas.pathsArray()[0]->bezierPath;
  // The corners (1, 1) and (5, 5) go to (3, 3) and (15, 15), hence a size of 12.
  EXPECT_EQ(once.bounds(), (wb::Rect{3, 3, 12, 12}));
  EXPECT_EQ(once.lineWidth, 6);
  canvas.zoomAllContents(3, true);
  EXPECT_EQ(canvas.pathsArray()[0]->bezierPath.geometry(), once.geometry());  // not even remapped
  EXPECT_EQ(canvas.operatorMovedTransform(), Affine::Scale(3, 3));
}

// A local zoom is relative to the current view, unlike the operator's: 2 and 2 make 4, so x = 1
// goes to 4 and width 1 to 4.
TEST(CanvasTransform, TwoLocalZoomsMultiply) {
  BoardCanvasView canvas;
  canvas.drawOperation(Shape(orb::kWbLine, {1, 0}, {2, 0}, "A", 1));
  canvas.zoomAllContents(2, false);
  canvas.zoomAllContents(2, false);
  EXPECT_EQ(canvas.localMovedTransform(), Affine::Scale(4, 4));
  EXPECT_TRUE(canvas.operatorMovedTransform().isIdentity());
  EXPECT_EQ(FirstPoint(canvas, 0), (BoardPoint{4, 0}));
  EXPECT_EQ(canvas.pathsArray()[0]->bezierPath.lineWidth, 4);
}

TEST(CanvasTransform, AnOperatorZoomDiscardsTheOperatorsDrag) {
  BoardCanvasView canvas;
  canvas.drawOperation(Shape(orb::kWbLine, {1, 1}, {2, 2}, "A", 1));
  canvas.moveAllContents({30, 40}, true);
  EXPECT_EQ(FirstPoint(canvas, 0), (BoardPoint{31, 41}));
  canvas.zoomAllContents(2, true);
  // The operator's transform is replaced, not combined, so the shift by (30, 40) is gone. Scaling
  // on top of the drag would put the point at (62, 82).
  EXPECT_EQ(canvas.operatorMovedTransform(), Affine::Scale(2, 2));
  ExpectPointNear(FirstPoint(canvas, 0), {2, 2}, "moved back and scaled");
}

// The geometry is compared exactly, so mapping there and back with a rounding error would fail.
// Index 0 is the line, as a matrix operation leaves no record in the content.
TEST(CanvasTransform, MatrixScreenEqualToTheViewChangesNothing) {
  BoardCanvasView canvas;
  canvas.drawOperation(Matrix(Affine{2, 0, 0, 2, 5, 5}));
  canvas.drawOperation(Shape(orb::kWbLine, {1, 1}, {2, 2}, "A", 1));
  const wb::BoardPath before = canvas.pathsArray()[0]->bezierPath;
  canvas.drawOperation(Matrix(Affine{2, 0, 0, 2, 5, 5}));
  EXPECT_EQ(canvas.pathsArray()[0]->bezierPath.geometry(), before.geometry());
  EXPECT_EQ(canvas.pathsArray()[0]->bezierPath.lineWidth, before.lineWidth);
}

TEST(CanvasTransform, MatrixScreenShowsExactlyTheOperatorsView) {
  const Affine m{1.5, 0, 0, 1.5, -20, 10};
  const orb::OperationPtr line = Shape(orb::kWbLine, {10, 10}, {40, 30}, "A", 2);
  const orb::OperationPtr pencil = Pencil("P", {{5, 5}, {6, 9}, {8, 2}}, 3);
  // reference: the operator's view from the start
  BoardCanvasView reference;
  Draw(reference, {Matrix(m), line, pencil});
  // local zoom and drag, operator drag, then the matrix
  BoardCanvasView canvas;
  canvas.setOffsetVector({7, -3});
  reference.setOffsetVector({7, -3});
  // This canvas has the offset before anything is drawn and sees only the matrix, so its paths are
  // mapped once. It is what the comparison below uses.
  BoardCanvasView fresh;
  fresh.setOffsetVector({7, -3});
  Draw(fresh, {Matrix(m), line, pencil});
  // Builds a view that mixes operator and local changes before drawing. None of it may remain
  // after the matrix.
  canvas.moveAllContents({12, 0}, true);
  canvas.zoomAllContents(3, false);
  canvas.moveAllContents({-4, 9}, false);
  Draw(canvas, {line, pencil});
  canvas.drawOperation(Matrix(m));
  // The local transform is reset and the operator's becomes the matrix itself, so the viewer's own
  // zoom and drag are given up.
  EXPECT_TRUE(canvas.localMovedTransform().isIdentity());
  EXPECT_EQ(canvas.operatorMovedTransform(), m);
  for (size_t i = 0; i < 2; ++i) {
    ExpectSamePath(canvas.pathsArray()[i]->bezierPath, fresh.pathsArray()[i]->bezierPath, "after the matrix");
  }
}

TEST(CanvasTransform, LocalAndOperatorViewsStayConsistentWithNewPaths) {
  // Paths drawn before and after each change land where a path drawn now would.
  BoardCanvasView canvas;
  const orb::OperationPtr line = Shape(orb::kWbLine, {3, 4}, {30, 17}, "", 2);
  // The oldest path has been through every remap so far, while the newest was mapped once with the
  // current view. An error in any single remap would therefore stay visible in all later
  // comparisons.
  auto drawAndCompare = [&](const char* what) {
    canvas.drawOperation(line);
    const auto& paths = canvas.pathsArray();
    ExpectSamePath(paths.front()->bezierPath, paths.back()->bezierPath, what);
  };
  canvas.drawOperation(line);
  canvas.moveAllContents({5, 5}, true);
  drawAndCompare("operator move");
  canvas.zoomAllContents(2, false);
  drawAndCompare("local zoom over an operator move");
  canvas.moveAllContents({-3, 8}, false);
  drawAndCompare("local move under an operator transform");
  canvas.drawOperation(Matrix(Affine{0.5, 0, 0, 0.5, 40, -7}));
  drawAndCompare("matrix screen");
  canvas.zoomAllContents(1.25, false);
  // The matrix has cleared the earlier local changes, so the local 1.25 is all that lies under
  // this operator zoom.
  canvas.zoomAllContents(4, true);
  drawAndCompare("operator zoom over a local zoom");
}

// Puts one line in each place where a record can live: A in the content, C in the undone list by
// the undo, B in the erase's group. A move that skipped one of them would show only once that line
// came back.
TEST(CanvasTransform, AMoveShiftsEveryStoredRecord) {
  BoardCanvasView canvas({100, 100});
  Draw(canvas, {Shape(orb::kWbLine, {0, 0}, {1, 0}, "A", 2), Shape(orb::kWbLine, {0, 50}, {1, 50}, "B", 2),
                Shape(orb::kWbLine, {0, 80}, {1, 80}, "C", 2), Plain(orb::kWbUndo), Erase({-1, 49}, {2, 51})});
  // The erase after an undo does not empty the undone list, so C can still be redone.
  ASSERT_EQ(Content(canvas), "A [erase]");
  ASSERT_EQ(canvastest::Labels(canvas.undoPathsArray()), "C");
  canvas.moveAllContents({10, 0}, false);
  EXPECT_EQ(FirstPoint(canvas, 0), (BoardPoint{10, 0}));
  EXPECT_EQ(canvas.undoPathsArray()[0]->bezierPath.elements()[0].p, (BoardPoint{10, 80}));
  EXPECT_EQ(canvas.pathsArray()[0]->bezierPath.lineWidth, 2);  // widths unchanged
  // the erased one, brought back by an undo
  canvas.drawOperation(Plain(orb::kWbUndo));
  ASSERT_EQ(Content(canvas), "A B");
  EXPECT_EQ(FirstPoint(canvas, 1), (BoardPoint{10, 50}));
  // the undone one, brought back by a redo (after the erase is redone)
  canvas.drawOperation(Plain(orb::kWbRedo));
  canvas.drawOperation(Plain(orb::kWbRedo));
  ASSERT_EQ(Content(canvas), "A [erase] C");
  EXPECT_EQ(FirstPoint(canvas, 2), (BoardPoint{10, 80}));
}

// After the undo A1 is neither in the content nor an entry of the undone list itself; it hangs on
// the undone region erase. The zoom has to reach it there.
TEST(CanvasTransform, CreatedGraphsOutsideTheContentFollowTheView) {
  BoardCanvasView canvas;
  Draw(canvas, {Shape(orb::kWbLine, {0, 0}, {10, 0}, "A", 2), RegionErase({"A"}, {Curve("A1", {{0, 0}, {4, 0}}, 2)}),
                Plain(orb::kWbUndo)});
  ASSERT_EQ(Content(canvas), "A");
  canvas.zoomAllContents(2, true);
  canvas.drawOperation(Plain(orb::kWbRedo));
  ASSERT_EQ(Content(canvas), "A1 [region]");
  // The end point 4 and the width 2 both double under the zoom.
  EXPECT_EQ(canvas.pathsArray()[0]->bezierPath.elements()[1].p, (BoardPoint{8, 0}));
  EXPECT_EQ(canvas.pathsArray()[0]->bezierPath.lineWidth, 4);
  // mapped once, even when held by a clear group too
  canvas.drawOperation(Plain(orb::kWbClearScreen));
  canvas.moveAllContents({1, 0}, true);
  canvas.drawOperation(Plain(orb::kWbUndo));
  // One shift by 1 takes 8 to 9. Moving it once for each holder would give 10.
  EXPECT_EQ(canvas.pathsArray()[0]->bezierPath.elements()[1].p, (BoardPoint{9, 0}));
}

// The first piece is remapped by the zoom, the second mapped on arrival and joined to it by the
// shared id. The result must equal a stroke drawn in one go.
TEST(CanvasTransform, PencilPiecesAfterAZoomEqualAStrokeDrawnWhole) {
  BoardCanvasView pieces, whole;
  pieces.setOffsetVector({3, 3});
  whole.setOffsetVector({3, 3});
  pieces.drawOperation(Pencil("P", {{1, 1}, {2, 3}}));
  pieces.zoomAllContents(2.5, true);
  pieces.drawOperation(Pencil("P", {{4, 4}, {7, 1}}));
  whole.zoomAllContents(2.5, true);
  whole.drawOperation(Pencil("P", {{1, 1}, {2, 3}, {4, 4}, {7, 1}}));
  ExpectSamePath(pieces.pathsArray()[0]->bezierPath, whole.pathsArray()[0]->bezierPath, "pieces");
  // and an erase around one of its points hits it (both mapped into the view)
  pieces.drawOperation(Erase({3.9, 3.9}, {4.1, 4.1}));
  EXPECT_EQ(Content(pieces), "[erase]");
}

// A refused value leaves the view untouched. Remapping stored paths needs the old view undone, so
// a transform that cannot be inverted would lose them for good.
TEST(CanvasTransform, RefusedScalesAndMatrices) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  BoardCanvasView canvas;
  canvas.drawOperation(Shape(orb::kWbLine, {1, 1}, {2, 2}, "A", 1));
  const wb::BoardPath before = canvas.pathsArray()[0]->bezierPath;
  for (const double s : {0.0, -1.0, -0.0, nan, inf}) {
    for (const bool op : {true, false}) canvas.zoomAllContents(s, op);
  }
  // In order: all zero; determinant 1 * 4 - 2 * 2 = 0; a determinant of 1e-12, too small though
  // not zero; a NaN scale; an infinite shift. Each is tried through the operation and both
  // setters.
  for (const Affine& m : {Affine{0, 0, 0, 0, 0, 0}, Affine{1, 2, 2, 4, 0, 0}, Affine{1e-6, 0, 0, 1e-6, 0, 0},
                          Affine{nan, 0, 0, 1, 0, 0}, Affine{1, 0, 0, 1, inf, 0}}) {
    canvas.drawOperation(Matrix(m));
    canvas.setOperatorMovedTransform(m);
    canvas.setLocalMovedTransform(m);
  }
  canvas.moveAllContents({nan, 1}, true);
  EXPECT_TRUE(canvas.localMovedTransform().isIdentity());
  EXPECT_TRUE(canvas.operatorMovedTransform().isIdentity());
  // An exact comparison: not even a remap with the identity's rounding is allowed.
  EXPECT_EQ(canvas.pathsArray()[0]->bezierPath.geometry(), before.geometry());
  // still working afterwards
  canvas.zoomAllContents(2, true);
  EXPECT_EQ(FirstPoint(canvas, 0), (BoardPoint{2, 2}));
}

}  // namespace canvas_transform_test

namespace canvas_transform_test {

// The x axis is scaled by -2, so (1, 1) lands at (98, 2) and (5, 1) at (90, 2). The width follows
// the size of the scale and not its sign: 3 becomes 6, both for the remapped line and for the one
// drawn afterwards.
TEST(CanvasTransform, AMirroredViewKeepsWidthsPositive) {
  BoardCanvasView canvas;
  canvas.drawOperation(Shape(orb::kWbLine, {1, 1}, {5, 1}, "A", 3));
  canvas.drawOperation(Matrix(Affine{-2, 0, 0, 2, 100, 0}));
  canvas.drawOperation(Shape(orb::kWbLine, {1, 1}, {5, 1}, "B", 3));
  EXPECT_EQ(canvas.pathsArray()[0]->bezierPath.lineWidth, 6);
  EXPECT_EQ(canvas.pathsArray()[1]->bezierPath.lineWidth, 6);
  ExpectSamePath(canvas.pathsArray()[0]->bezierPath, canvas.pathsArray()[1]->bezierPath, "mirrored");
}

}  // namespace canvas_transform_test
