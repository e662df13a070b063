// The canvas: dispatch, the drawing kinds, painting, colours, the
// generation and the reset.
#include <gtest/gtest.h>

#include <limits>

#include "canvas_ops_fixture.h"
#include "recording_painter_fixture.h"
#include "wb/boardcanvasview.h"

namespace canvas_draw_test {

using canvastest::Content;
using canvastest::Draw;
using canvastest::Pencil;
using canvastest::Plain;
using canvastest::Shape;
using orb::BoardPoint;
using wb::BoardCanvasView;
using wbtest::PainterCall;
using wbtest::RecordingPainter;

// Covers five drawing kinds in one batch. Sequence numbers follow arrival and match the index in
// pathsArray, which holds as long as nothing has been removed.
TEST(CanvasDraw, EachKindMakesOneRecordInArrivalOrder) {
  BoardCanvasView canvas({800, 600});
  Draw(canvas,
       {Shape(orb::kWbLine, {0, 0}, {10, 10}, "L", 3, 0xFF112233u), Shape(orb::kWbCircle, {0, 0}, {20, 20}, "O"),
        Shape(orb::kWbRectangle, {5, 5}, {25, 15}, "R"), Pencil("P", {{1, 1}, {2, 2}, {3, 1}}, 5),
        canvastest::Curve("C", {{4, 4}, {5, 5}}, 7, 0x80FF0000u, orb::kWbColorPen)});
  EXPECT_EQ(Content(canvas), "L O R P C");
  const auto& paths = canvas.pathsArray();
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(paths[i]->sequence, i);
    EXPECT_EQ(paths[i]->pathType, wb::kPathStroke);
  }
  // The counter holds the next number to hand out: records 0 to 4 leave it at 5.
  EXPECT_EQ(canvas.pathDataSequence(), 5u);
  // the line: round join and cap, the operation's width and colour
  EXPECT_EQ(paths[0]->lineColor, 0xFF112233u);
  EXPECT_EQ(paths[0]->bezierPath.lineWidth, 3);
  EXPECT_EQ(paths[0]->bezierPath.lineJoin, wb::LineJoin::Round);
  EXPECT_EQ(paths[0]->bezierPath.lineCap, wb::LineCap::Round);
  EXPECT_EQ(paths[0]->lineWidth, 0u);  // set only for pencil strokes
  // the oval and rectangle keep the default join and cap
  EXPECT_EQ(paths[1]->bezierPath.lineJoin, wb::LineJoin::Miter);
  EXPECT_EQ(paths[2]->bezierPath.lineCap, wb::LineCap::Butt);
  // The operation gives two corners, (5, 5) and (25, 15); the bounds hold origin and size, hence
  // 20 x 10.
  EXPECT_EQ(paths[2]->bezierPath.bounds(), (wb::Rect{5, 5, 20, 10}));
  // pencil: a polyline, the width in the record too; colour pen: only the path's width
  EXPECT_EQ(paths[3]->bezierPath.elements().size(), 3u);
  EXPECT_EQ(paths[3]->lineWidth, 5u);
  EXPECT_EQ(paths[3]->pointsArray.size(), 3u);
  EXPECT_EQ(paths[4]->lineWidth, 0u);
  EXPECT_EQ(paths[4]->bezierPath.lineWidth, 7);
  EXPECT_EQ(canvas.getBoardOperationCount(), 5);
  EXPECT_FALSE(canvas.getBoardOperationIsNull());
}

TEST(CanvasDraw, KindsOutOfRangeChangeNothingButEmptyTheLocalTrail) {
  // Each kind gets a fresh canvas, so a leftover from one cannot hide a failure in the next.
  for (const int32_t kind : {12, 13, 20, 21, 1000, -1, -12}) {
    BoardCanvasView canvas;
    canvas.drawOperation(Shape(orb::kWbLine, {0, 0}, {1, 1}, "L"));
    // A local region erase adds an entry to the local trail, which the unknown kind is then
    // expected to empty.
    canvas.drawLocalOperation(canvastest::RegionErase({}, {}));
    ASSERT_EQ(canvas.localPathsArray().size(), 1u);
    // Read after the local erase, so the later comparison shows that emptying the trail alone does
    // not raise the generation.
    const uint64_t generation = canvas.generation();
    canvas.drawOperation(Plain(kind));
    EXPECT_EQ(Content(canvas), "L") << kind;
    EXPECT_TRUE(canvas.localPathsArray().empty()) << kind;
    EXPECT_EQ(canvas.generation(), generation) << kind;
  }
  // a record whose class does not fit its code is ignored
  BoardCanvasView canvas;
  // Plain carries the line code without the line's data, so there is nothing to draw and no record
  // may appear.
  canvas.drawOperation(Plain(orb::kWbLine));
  canvas.drawOperation(nullptr);
  EXPECT_EQ(canvas.getBoardOperationCount(), 0);
}

// Pieces with the same id join the stroke already there: 2 + 2 + 1 points make one path of a
// MoveTo and four further elements. Had a later piece begun a new subpath, the stroke would show a
// gap.
TEST(CanvasDraw, PencilPiecesMakeOneStroke) {
  BoardCanvasView canvas;
  Draw(canvas, {Shape(orb::kWbLine, {0, 0}, {1, 1}, "L"), Pencil("P", {{0, 0}, {1, 0}}), Pencil("P", {{2, 0}, {3, 1}}),
                Pencil("P", {{4, 4}})});
  EXPECT_EQ(Content(canvas), "L P");
  const wb::BezierPathData& p = *canvas.pathsArray()[1];
  EXPECT_EQ(p.sequence, 1u);
  EXPECT_EQ(p.pointsArray, (std::vector<BoardPoint>{{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 4}}));
  ASSERT_EQ(p.bezierPath.elements().size(), 5u);
  EXPECT_EQ(p.bezierPath.elements()[0].kind, wb::PathElement::MoveTo);
  EXPECT_EQ(p.bezierPath.elements()[4].p, (BoardPoint{4, 4}));
  // Later pieces take no sequence number: the line and the stroke use 0 and 1, leaving 2 as the
  // next.
  EXPECT_EQ(canvas.pathDataSequence(), 2u);
}

TEST(CanvasDraw, PencilContinuationRules) {
  // the last record whatever its kind
  {
    BoardCanvasView canvas;
    // An id match with the newest record is enough, even for a line: its two elements grow to
    // three and no new record appears.
    Draw(canvas, {Shape(orb::kWbLine, {0, 0}, {1, 1}, "X"), Pencil("X", {{5, 5}})});
    EXPECT_EQ(Content(canvas), "X");
    EXPECT_EQ(canvas.pathsArray()[0]->bezierPath.elements().size(), 3u);
  }
  // the backward search considers pencil strokes only
  {
    BoardCanvasView canvas;
    // With Y on top, X is no longer the newest record, and the search further back skips it as a
    // line, so the pencil piece starts a stroke of its own.
    Draw(canvas,
         {Shape(orb::kWbLine, {0, 0}, {1, 1}, "X"), Shape(orb::kWbLine, {0, 0}, {1, 1}, "Y"), Pencil("X", {{5, 5}})});
    EXPECT_EQ(Content(canvas), "X Y X");
  }
  {
    BoardCanvasView canvas;
    // Here the older X is a pencil stroke, so the search finds it behind Y and the piece is added
    // to it.
    Draw(canvas, {Pencil("X", {{0, 0}}), Shape(orb::kWbLine, {0, 0}, {1, 1}, "Y"), Pencil("X", {{5, 5}})});
    EXPECT_EQ(Content(canvas), "X Y");
    EXPECT_EQ(canvas.pathsArray()[0]->pointsArray.size(), 2u);
  }
  // no id: always a new stroke; colour pen: never continued
  {
    BoardCanvasView canvas;
    // Two empty ids must not count as equal, or unrelated strokes would merge into one.
    Draw(canvas, {Pencil("", {{0, 0}}), Pencil("", {{1, 1}}),
                  canvastest::Curve("C", {{0, 0}}, 2, 0xFF000000u, orb::kWbColorPen),
                  canvastest::Curve("C", {{1, 1}}, 2, 0xFF000000u, orb::kWbColorPen)});
    EXPECT_EQ(canvas.getBoardOperationCount(), 4);
  }
}

// The clear hides the stroke but keeps it for undo. A late piece with its id still reaches the
// hidden stroke instead of starting a visible one, so the board stays blank until the undo brings
// back all 2 + 2 points.
TEST(CanvasDraw, PencilAfterAClearScreenExtendsTheClearedStroke) {
  BoardCanvasView canvas({100, 100});
  Draw(canvas, {Pencil("P", {{0, 0}, {1, 1}}), Plain(orb::kWbClearScreen), Pencil("P", {{2, 2}, {3, 3}})});
  EXPECT_EQ(Content(canvas), "[clear]");
  RecordingPainter painter;
  canvas.paint(painter);
  EXPECT_EQ(painter.count(PainterCall::StrokePath), 0u);
  canvas.drawOperation(Plain(orb::kWbUndo));
  EXPECT_EQ(Content(canvas), "P");
  EXPECT_EQ(canvas.pathsArray()[0]->pointsArray.size(), 4u);
}

// The second piece is cut at the limit, adding 10000 of its 20000 points, and the third adds none.
// Points and path elements must stop together, otherwise the stored stroke and the painted one
// would differ.
TEST(CanvasDraw, AStrokeKeepsAtMostThirtyThousandPoints) {
  BoardCanvasView canvas;
  std::vector<BoardPoint> many(20000, BoardPoint{1, 1});
  Draw(canvas, {Pencil("P", many), Pencil("P", many), Pencil("P", {{9, 9}})});
  ASSERT_EQ(canvas.getBoardOperationCount(), 1);
  EXPECT_EQ(canvas.pathsArray()[0]->pointsArray.size(), BoardCanvasView::kMaxStrokePoints);
  EXPECT_EQ(canvas.pathsArray()[0]->bezierPath.elements().size(), BoardCanvasView::kMaxStrokePoints);
  // The limit also holds for a single oversized first piece, not just for continuations.
  std::vector<BoardPoint> tooMany(40000, BoardPoint{2, 2});
  canvas.drawOperation(Pencil("Q", tooMany));
  EXPECT_EQ(canvas.pathsArray()[1]->pointsArray.size(), BoardCanvasView::kMaxStrokePoints);
}

// Swapped corners must give the same rectangle, here 30 x 20 at (10, 10), and the same point
// order. Comparing element by element would catch an oval that starts elsewhere or runs the other
// way round.
TEST(CanvasDraw, CircleFromBottomRightIsTheSameOval) {
  BoardCanvasView canvas;
  Draw(canvas, {Shape(orb::kWbCircle, {10, 10}, {40, 30}, "A"), Shape(orb::kWbCircle, {40, 30}, {10, 10}, "B")});
  const auto& a = canvas.pathsArray()[0]->bezierPath;
  const auto& b = canvas.pathsArray()[1]->bezierPath;
  EXPECT_EQ(a.bounds(), (wb::Rect{10, 10, 30, 20}));
  ASSERT_EQ(a.elements().size(), b.elements().size());
  for (size_t i = 0; i < a.elements().size(); ++i) EXPECT_EQ(a.elements()[i].p, b.elements()[i].p);
}

// An erase is painted in its place among the strokes: it clears what A left between x = 5 and 15,
// while B, drawn later, crosses the same area untouched.
TEST(CanvasPaint, StrokesThenClearsOnlyWhatCameBefore) {
  BoardCanvasView canvas;
  Draw(canvas, {Shape(orb::kWbLine, {0, 5}, {20, 5}, "A", 4, 0xFF000000u), canvastest::RectangleErase({5, 0}, {15, 10}),
                Shape(orb::kWbLine, {0, 6}, {20, 6}, "B", 2, 0x00FF0000u)});
  // The save and restore around the erase keep its clear blend from reaching B. Blend and dash are
  // set once up front, and the stroke settings again for each stroke.
  RecordingPainter painter;
  canvas.paint(painter);
  std::vector<std::string> want = {
      "save",
      "setBlend sourceOver",
      "setDash phase=0",
      "setStroke FF000000 w=4 j=1 c=1",
      "strokePath 2 elements bounds (0, 5, 20, 0) w=4",
      "save",
      "setBlend clear",
      "fillPath 5 elements bounds (5, 0, 10, 10) w=1 FF000000",
      "restore",
      "setStroke 00FF0000 w=2 j=1 c=1",  // alpha 0: handed on as it is (paints nothing visible)
      "strokePath 2 elements bounds (0, 6, 20, 0) w=2",
      "restore",
  };
  // The size check is an ASSERT because the loop below indexes painter.calls and would run past
  // its end if calls were missing.
  ASSERT_EQ(painter.calls.size(), want.size()) << painter.text();
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(painter.calls[i].text(), want[i]) << i;
}

TEST(CanvasPaint, RecordsOfErasesAndClearsAreNotPainted) {
  BoardCanvasView canvas({50, 50});
  // These records still count as operations, three in all, though none of them puts anything on
  // the painter. The local erase that follows is not part of that count.
  Draw(canvas, {Plain(orb::kWbClearScreen), canvastest::Erase({0, 0}, {1, 1}), canvastest::RegionErase({}, {})});
  canvas.drawLocalOperation(canvastest::RegionErase({}, {}));
  EXPECT_EQ(canvas.getBoardOperationCount(), 3);
  RecordingPainter painter;
  canvas.paint(painter);
  EXPECT_EQ(painter.count(PainterCall::StrokePath) + painter.count(PainterCall::FillPath), 0u) << painter.text();
}

// Follows a caller that caches its painting: it keeps a generation, asks deltaSince for the
// changes, and may paint just the new paths while appendOnly holds. Any change to a path already
// painted has to turn appendOnly off, or the cached picture would be stale.
TEST(CanvasPaint, GenerationTellsWhatWasAppended) {
  BoardCanvasView canvas({100, 100});
  const uint64_t g0 = canvas.generation();
  canvas.drawOperation(Shape(orb::kWbLine, {0, 0}, {1, 1}, "A"));
  const uint64_t g1 = canvas.generation();
  canvas.drawOperation(canvastest::RectangleErase({0, 0}, {5, 5}));
  canvas.drawOperation(Pencil("P", {{1, 1}, {2, 2}}));
  const uint64_t g3 = canvas.generation();
  EXPECT_GT(g1, g0);
  // appends: the first new path since each generation
  auto d = canvas.deltaSince(g0);
  EXPECT_TRUE(d.appendOnly);
  EXPECT_EQ(d.firstNewPath, 0u);
  EXPECT_EQ(d.generation, g3);
  d = canvas.deltaSince(g1);
  EXPECT_TRUE(d.appendOnly);
  // A sits at index 0 and was already there at g1, so the first new path is the rectangle erase at
  // index 1.
  EXPECT_EQ(d.firstNewPath, 1u);
  d = canvas.deltaSince(g3);
  EXPECT_TRUE(d.appendOnly);
  // Equal to the number of paths, which means nothing is new: painting from index 3 paints no
  // path.
  EXPECT_EQ(d.firstNewPath, 3u);
  RecordingPainter painter;
  // Starting at index 1 skips A and leaves the rectangle erase, a fill, and P, a stroke.
  canvas.paintPaths(painter, 1);
  EXPECT_EQ(painter.count(PainterCall::FillPath), 1u);
  EXPECT_EQ(painter.count(PainterCall::StrokePath), 1u);
  // a pencil piece that extends a stroke is not an append
  canvas.drawOperation(Pencil("P", {{3, 3}}));
  const uint64_t g4 = canvas.generation();
  EXPECT_GT(g4, g3);
  EXPECT_FALSE(canvas.deltaSince(g3).appendOnly);
  // nor an undo, a clear screen, a transform, an erase that removed something
  for (const orb::OperationPtr& op :
       {Plain(orb::kWbUndo), Plain(orb::kWbClearScreen), canvastest::Matrix(orb::Affine::Scale(2, 2))}) {
    // Taken anew in each round, so that each operation is judged alone and not by the change
    // before it.
    const uint64_t before = canvas.generation();
    canvas.drawOperation(op);
    EXPECT_GT(canvas.generation(), before);
    EXPECT_FALSE(canvas.deltaSince(before).appendOnly) << op->operateType;
  }
  // Gives the next erase something to remove, since the clear screen above emptied the board.
  canvas.drawOperation(Shape(orb::kWbLine, {0, 0}, {1, 1}, "E"));
  const uint64_t beforeErase = canvas.generation();
  canvas.drawOperation(canvastest::Erase({0, 0}, {500, 500}));
  EXPECT_FALSE(canvas.deltaSince(beforeErase).appendOnly);
  // an erase that touched nothing only appended its record
  const uint64_t beforeMiss = canvas.generation();
  // Far from all content, so existing paths stay as they were and a cached painting can be kept.
  canvas.drawOperation(canvastest::Erase({900, 900}, {901, 901}));
  EXPECT_TRUE(canvas.deltaSince(beforeMiss).appendOnly);
  // a generation from the future repaints all
  EXPECT_FALSE(canvas.deltaSince(canvas.generation() + 5).appendOnly);
  // A reset must not look like an append, even though the canvas is now empty; the old painting
  // has to go.
  const uint64_t beforeReset = canvas.generation();
  canvas.clearBoardView();
  EXPECT_FALSE(canvas.deltaSince(beforeReset).appendOnly);
}

// The display generation counts refresh requests, apart from the content generation. One
// zoomAllContents call raises it by exactly one, so it refreshes the view without a separate
// updateBoardView.
TEST(CanvasPaint, UpdateBoardViewRaisesTheDisplayGeneration) {
  BoardCanvasView canvas;
  const uint64_t before = canvas.displayGeneration();
  canvas.updateBoardView();
  EXPECT_EQ(canvas.displayGeneration(), before + 1);
  canvas.zoomAllContents(2, true);
  EXPECT_EQ(canvas.displayGeneration(), before + 2);
}

TEST(CanvasDraw, ClearBoardViewReturnsToTheStart) {
  BoardCanvasView canvas({100, 100});
  // The erase, undo, matrix and zoom give the undo list, the erase list and the transforms a
  // chance to hold something before the reset.
  Draw(canvas, {Shape(orb::kWbLine, {0, 0}, {1, 1}, "A"), canvastest::Erase({0, 0}, {2, 2}), Plain(orb::kWbUndo),
                canvastest::Matrix(orb::Affine::Translation(5, 5))});
  canvas.zoomAllContents(2, false);
  canvas.clearBoardView();
  EXPECT_EQ(canvas.getBoardOperationCount(), 0);
  EXPECT_TRUE(canvas.undoPathsArray().empty());
  EXPECT_TRUE(canvas.erasePathsArray().empty());
  EXPECT_EQ(canvas.pathDataSequence(), 0u);
  EXPECT_TRUE(canvas.localMovedTransform().isIdentity());
  EXPECT_TRUE(canvas.operatorMovedTransform().isIdentity());
  // Numbering starts again at 0 after the reset, as on a new canvas.
  canvas.drawOperation(Shape(orb::kWbLine, {0, 0}, {1, 1}, "B"));
  EXPECT_EQ(canvas.pathsArray()[0]->sequence, 0u);
}

// The value holds alpha in the top byte, then red, green and blue: 0x12345678 has alpha 0x12 and
// red 0x34. The colour lists red first and alpha last, each as a fraction of 255.
struct ColorCase {
  uint32_t value;
  wb::BoardColor color;
};

TEST(CanvasColor, ValuesAndComponents) {
  const ColorCase cases[] = {
      {0xFF000000u, {0, 0, 0, 1}},
      {0x00000000u, {0, 0, 0, 0}},
      {0xFFFFFFFFu, {1, 1, 1, 1}},
      {0x80FF0000u, {1, 0, 0, 128 / 255.0}},
      {0x12345678u, {0x34 / 255.0, 0x56 / 255.0, 0x78 / 255.0, 0x12 / 255.0}},
  };
  for (const ColorCase& c : cases) {
    EXPECT_EQ(BoardCanvasView::colorFromValue(c.value), c.color) << std::hex << c.value;
    EXPECT_EQ(BoardCanvasView::valueFromColor(c.color), c.value) << std::hex << c.value;
  }
  // every value survives the round trip
  for (uint32_t v = 0; v < 256; ++v) {
    // Each byte value passes through every channel, with green running the opposite way so that
    // swapped channels show up: v = 1 gives 0x0101FE01. As the way back truncates, a product just
    // under a whole number would lose one step.
    const uint32_t value = v << 24 | v << 16 | (255 - v) << 8 | v;
    EXPECT_EQ(BoardCanvasView::valueFromColor(BoardCanvasView::colorFromValue(value)), value) << v;
  }
  // components are truncated, never rounded; out of range clamped
  EXPECT_EQ(BoardCanvasView::valueFromColor({0.999 / 255.0, 127.99 / 255.0, 1, 1}), 0xFF007FFFu);
  // Red -1 is raised to 0, green 2 is lowered to 1 (0xFF), and a NaN blue comes out as 0.
  EXPECT_EQ(BoardCanvasView::valueFromColor({-1, 2, std::numeric_limits<double>::quiet_NaN(), 1}), 0xFF00FF00u);
}

}  // namespace canvas_draw_test
