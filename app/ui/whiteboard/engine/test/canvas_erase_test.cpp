// The canvas: the hit tests, erase, rectangle erase, region erase and the
// local eraser trail.
#include <gtest/gtest.h>

#include "canvas_ops_fixture.h"
#include "recording_painter_fixture.h"
#include "wb/boardcanvasview.h"

namespace canvas_erase_test {

using canvastest::Content;
using canvastest::Curve;
using canvastest::Draw;
using canvastest::Erase;
using canvastest::Pencil;
using canvastest::Plain;
using canvastest::RegionErase;
using canvastest::Shape;
using orb::BoardPoint;
using wb::BoardCanvasView;

// One row of the table below: a shape, an erase rectangle and whether the shape must be gone
// afterwards. The name goes only into the failure message.
struct HitCase {
  const char* name;
  orb::OperationPtr shape;
  BoardPoint a1, a2;  // the erase rectangle
  bool erased;
};

// Every row goes through drawOperation, not through the static tests directly, so the choice of
// hit test by shape kind is covered as well as its geometry.
TEST(CanvasEraseHit, Table) {
  // Two misses traced. The falling line from (0, 100) to (100, 0) holds x + y = 100, while the
  // area up to (20, 20) reaches only 40, although it lies in the line's box. The circle in the 100
  // box has centre (50, 50) and radius 50: at y = 10 its half chord is sqrt(2500 - 1600) = 30, so
  // it spans x from 20 to 80 and the area ending at x = 10 stays outside.
  const HitCase cases[] = {
      // lines: the segment itself, not its bounds
      {"line through the area", Shape(orb::kWbLine, {0, 0}, {100, 100}, "X"), {40, 40}, {60, 60}, true},
      {"line's box, off the line", Shape(orb::kWbLine, {0, 100}, {100, 0}, "X"), {5, 5}, {20, 20}, false},
      {"falling line through the area", Shape(orb::kWbLine, {0, 100}, {100, 0}, "X"), {45, 45}, {55, 55}, true},
      {"line end touching the area", Shape(orb::kWbLine, {0, 0}, {10, 0}, "X"), {10, -5}, {20, 5}, true},
      {"line beside the area", Shape(orb::kWbLine, {0, 0}, {10, 0}, "X"), {11, -5}, {20, 5}, false},
      {"vertical line crossing", Shape(orb::kWbLine, {50, 0}, {50, 100}, "X"), {0, 40}, {100, 60}, true},
      {"line inside the area", Shape(orb::kWbLine, {45, 45}, {46, 46}, "X"), {0, 0}, {100, 100}, true},
      {"a point line in the area", Shape(orb::kWbLine, {5, 5}, {5, 5}, "X"), {0, 0}, {10, 10}, true},
      // rectangles: the outline
      {"rectangle, area straddling a side",
       Shape(orb::kWbRectangle, {0, 0}, {100, 100}, "X"),
       {90, 40},
       {110, 60},
       true},
      {"rectangle, area strictly inside", Shape(orb::kWbRectangle, {0, 0}, {100, 100}, "X"), {40, 40}, {60, 60}, false},
      {"rectangle inside the area", Shape(orb::kWbRectangle, {40, 40}, {60, 60}, "X"), {0, 0}, {100, 100}, true},
      {"rectangle, area touching its edge",
       Shape(orb::kWbRectangle, {0, 0}, {100, 100}, "X"),
       {100, 40},
       {110, 60},
       true},
      {"rectangle far away", Shape(orb::kWbRectangle, {0, 0}, {10, 10}, "X"), {40, 40}, {60, 60}, false},
      // circles and ovals: the disc by the horizontal edges
      {"circle hit from inside", Shape(orb::kWbCircle, {0, 0}, {100, 100}, "X"), {40, 40}, {60, 60}, true},
      {"circle, area over its outline", Shape(orb::kWbCircle, {0, 0}, {100, 100}, "X"), {95, 45}, {110, 55}, true},
      {"circle, area in the box's corner", Shape(orb::kWbCircle, {0, 0}, {100, 100}, "X"), {0, 0}, {10, 10}, false},
      {"circle inside the area", Shape(orb::kWbCircle, {40, 40}, {60, 60}, "X"), {0, 0}, {100, 100}, true},
      {"circle far away", Shape(orb::kWbCircle, {0, 0}, {10, 10}, "X"), {40, 40}, {60, 60}, false},
      {"oval hit from inside", Shape(orb::kWbCircle, {0, 0}, {200, 100}, "X"), {90, 40}, {110, 60}, true},
      {"oval, area in the box's corner", Shape(orb::kWbCircle, {0, 0}, {200, 100}, "X"), {0, 0}, {20, 10}, false},
      {"oval, area over its outline", Shape(orb::kWbCircle, {0, 0}, {200, 100}, "X"), {195, 45}, {210, 55}, true},
      // pen strokes: only their stored points
      {"stroke with a point inside", Pencil("X", {{0, 0}, {50, 50}, {100, 0}}), {45, 45}, {55, 55}, true},
      {"stroke across a narrow area, no point in it", Pencil("X", {{0, 50}, {100, 50}}), {49, 0}, {51, 100}, false},
      {"stroke far away", Pencil("X", {{0, 0}, {1, 1}}), {40, 40}, {60, 60}, false},
      {"colour pen point on the edge",
       Curve("X", {{40, 50}, {30, 50}}, 2, 0xFF000000u, orb::kWbColorPen),
       {40, 40},
       {60, 60},
       true},
  };
  for (const HitCase& c : cases) {
    // The second pass swaps the two corners of the erase rectangle, as when a drag ends above and
    // left of its start. The answer must not change.
    for (const bool reversed : {false, true}) {
      // A fresh canvas for each pass, since the erase leaves its own record and may have removed
      // the shape.
      BoardCanvasView canvas;
      canvas.drawOperation(c.shape);
      canvas.drawOperation(reversed ? Erase(c.a2, c.a1) : Erase(c.a1, c.a2));
      // An erase adds its record whether or not it hit, so a miss reads "X [erase]" and never
      // plain "X".
      EXPECT_EQ(Content(canvas), c.erased ? "[erase]" : "X [erase]") << c.name << (reversed ? " (reversed)" : "");
    }
  }
}

// Calls the static tests directly and checks only that equivalent corner pairs agree. Whether the
// answer itself is right is the table's concern.
TEST(CanvasEraseHit, CornersInAnyOrderGiveTheSameAnswer) {
  const BoardPoint p1{0, 0}, p2{100, 100};
  const BoardPoint areas[][2] = {{{40, 40}, {60, 60}}, {{95, 45}, {110, 55}}, {{0, 0}, {10, 10}}};
  for (const auto& a : areas) {
    // The braced list compiles only because all four functions have one signature. A line test
    // would not fit the second check below: the other diagonal of a line's box is a different
    // segment.
    for (auto test : {&BoardCanvasView::isCircleDataInArea, &BoardCanvasView::isOvalDataInArea,
                      &BoardCanvasView::isRectangleDataInArea, &BoardCanvasView::isCurveDataInArea}) {
      // The answer for ordered corners is the reference for both checks that follow.
      const bool want = test(p1, p2, a[0], a[1]);
      EXPECT_EQ(test(p2, p1, a[1], a[0]), want);
      // Same boxes, given by their other diagonals. The area (95, 45), (110, 55) becomes (95, 55),
      // (110, 45), so neither point is the minimum or the maximum in both coordinates.
      EXPECT_EQ(test({0, 100}, {100, 0}, {a[0].x, a[1].y}, {a[1].x, a[0].y}), want);
    }
  }
}

// These overloads take x, y, width and height instead of two corners: {90, 40, 20, 20} is the area
// from (90, 40) to (110, 60), the straddling case of the table.
TEST(CanvasEraseHit, RectangleForms) {
  EXPECT_TRUE(BoardCanvasView::isRectanglePathInEraseArea({0, 0, 100, 100}, {90, 40, 20, 20}));
  EXPECT_FALSE(BoardCanvasView::isRectanglePathInEraseArea({0, 0, 100, 100}, {40, 40, 20, 20}));
  EXPECT_TRUE(BoardCanvasView::isCirclePathInEraseArea({0, 0, 100, 100}, {40, 40, 20, 20}));
  EXPECT_TRUE(BoardCanvasView::isCirclePathInEraseArea({0, 0, 200, 100}, {90, 40, 20, 20}));
  EXPECT_TRUE(BoardCanvasView::isLinePathInEraseArea({0, 0, 100, 100}, {45, 45, 10, 10}));
  // Tells the two diagonals of the box apart. The area spans x 80 to 90 and y 5 to 15, which the
  // line y = x misses, but the diagonal x + y = 100 would cross it, for instance at (90, 10).
  EXPECT_FALSE(BoardCanvasView::isLinePathInEraseArea({0, 0, 100, 100}, {80, 5, 10, 10}));
}

// Pins which test is chosen when a box is square in double but not in float. The numbers are
// picked for their rounding, so changing any of them can lose the case.
TEST(CanvasEraseHit, ACircleOnlyBySinglePrecisionUnevenIsTestedAsACircleAndMissed) {
  // Square in double, uneven once rounded to single precision.
  const double x = 13.436, y = 84.743, side = 38.425;
  BoardCanvasView canvas;
  canvas.drawOperation(Shape(orb::kWbCircle, {x, y}, {x + side, y + side}, "X"));
  const wb::Rect b = canvas.pathsArray()[0]->bezierPath.bounds();
  // The premise, in two halves: equal sides as doubles, and unequal sides once the edges are
  // rounded to float and subtracted. Both are ASSERTs because the result below means nothing if
  // either stops holding.
  ASSERT_EQ(b.width, b.height);
  ASSERT_NE(static_cast<float>(static_cast<float>(b.x + b.width) - static_cast<float>(b.x)),
            static_cast<float>(static_cast<float>(b.y + b.height) - static_cast<float>(b.y)));
  // The area runs from 15 to 25 within a side of 38.425, so it even contains the centre at about
  // 19.2.
  canvas.drawOperation(Erase({x + 15, y + 15}, {x + 25, y + 25}));  // strictly inside
  EXPECT_EQ(Content(canvas), "X [erase]");
  // the oval test would have hit it
  EXPECT_TRUE(BoardCanvasView::isOvalDataInArea({b.x, b.y}, {b.x + b.width, b.y + b.height}, {x + 15, y + 15},
                                                {x + 25, y + 25}));
}

// A group is the list of records one erase took out. It is kept beside the content so that an undo
// can bring them back.
TEST(CanvasErase, AGroupPerEraseThatRemovedSomething) {
  BoardCanvasView canvas;
  // The area holds (5, 5) and (6, 6) but not (50, 50), so the removed records are not neighbours
  // in the content: B stays from between them.
  Draw(canvas, {Pencil("A", {{5, 5}}), Pencil("B", {{50, 50}}), Pencil("C", {{6, 6}}), Erase({0, 0}, {10, 10})});
  EXPECT_EQ(Content(canvas), "B [erase]");
  // An ASSERT, because the next line indexes the first group.
  ASSERT_EQ(canvas.erasePathsArray().size(), 1u);
  EXPECT_EQ(canvastest::Labels(*canvas.erasePathsArray()[0]), "A C");
  const wb::BezierPathData& e = *canvas.pathsArray()[1];
  EXPECT_EQ(e.pathType, wb::kPathEraseArea);
  EXPECT_EQ(e.operateType, BoardCanvasView::kEraseOperateType);
  // Sequences count from 0: A, B and C took 0 to 2.
  EXPECT_EQ(e.sequence, 3u);
  // Compares pointers: the erase record and the canvas's list of groups share one group object.
  EXPECT_EQ(e.eraseGroup, canvas.erasePathsArray()[0]);
  // an erase that touched nothing pushes no group, but adds its record
  canvas.drawOperation(Erase({200, 200}, {210, 210}));
  EXPECT_EQ(Content(canvas), "B [erase] [erase]");
  EXPECT_EQ(canvas.erasePathsArray().size(), 1u);
  // erase on an empty board adds its record
  BoardCanvasView empty;
  empty.drawOperation(Erase({0, 0}, {1, 1}));
  EXPECT_EQ(Content(empty), "[erase]");
  EXPECT_TRUE(empty.erasePathsArray().empty());
}

// The last erase covers -100 to 500 and so contains the corners and points of all the records
// before it. They must survive nonetheless, since undo and redo work through these records.
TEST(CanvasErase, RecordsOfErasesAndClearsAreNeverErased) {
  BoardCanvasView canvas({100, 100});
  Draw(canvas, {Plain(orb::kWbClearScreen), canvastest::RectangleErase({0, 0}, {50, 50}), Erase({0, 0}, {50, 50}),
                RegionErase({}, {}, {{5, 5}, {6, 6}}), Erase({-100, -100}, {500, 500})});
  EXPECT_EQ(Content(canvas), "[clear] [rect] [erase] [region] [erase]");
}

// A region erase does no hit test of its own here: the operation names the graphs to remove and
// brings the pieces that replace them. A is cut at x = 50 into 0 to 40 and 60 to 100. The unknown
// id and the empty one match nothing and do no harm.
TEST(CanvasRegionErase, RemovesTheNamedGraphsAndAddsTheCreatedOnes) {
  BoardCanvasView canvas;
  Draw(canvas,
       {Pencil("A", {{0, 0}, {100, 0}}, 4, 0xFF0000FFu), Pencil("B", {{0, 50}, {100, 50}}),
        RegionErase({"A", "A", "nobody", ""},
                    {Curve("A1", {{0, 0}, {40, 0}}, 4, 0xFF0000FFu), Curve("A2", {{60, 0}, {100, 0}}, 4, 0xFF0000FFu)},
                    {{50, -5}, {50, 5}}, 12, 20)});
  // The pieces go to the end of the content, not to the place of A, and the erase's record follows
  // them.
  EXPECT_EQ(Content(canvas), "B A1 A2 [region]");
  ASSERT_EQ(canvas.erasePathsArray().size(), 1u);
  EXPECT_EQ(canvastest::Labels(*canvas.erasePathsArray()[0]), "A");  // named twice, removed once
  const auto& paths = canvas.pathsArray();
  const wb::BezierPathData& k = *paths[3];
  EXPECT_EQ(k.pathType, wb::kPathBlackboardErase);
  EXPECT_EQ(k.bezierPath.lineWidth, 20);  // the larger of width and height
  EXPECT_EQ(k.pointsArray.size(), 2u);
  // A and B took 0 and 1.
  EXPECT_EQ(k.sequence, 2u);
  ASSERT_EQ(k.eraseCreateGraphsArray.size(), 2u);
  // Index i is the place in the content, behind B at 0, so the same piece is at i - 1 in the erase
  // record's own array.
  for (size_t i : {1u, 2u}) {
    const wb::BezierPathData& g = *paths[i];
    EXPECT_TRUE(g.isEraseCreateGraph);
    // The pieces carry the sequence of the erase that made them, which ties them to it as one
    // step.
    EXPECT_EQ(g.sequence, k.sequence);
    EXPECT_EQ(g.lineColor, 0xFF0000FFu);
    EXPECT_EQ(g.lineWidth, 4u);
    EXPECT_EQ(g.bezierPath.lineWidth, 4);
    EXPECT_EQ(g.operateType, orb::kWbPencil);
    // The same pointer in both places, not a copy: whatever remaps a piece through one list is
    // seen through the other.
    EXPECT_EQ(k.eraseCreateGraphsArray[i - 1], paths[i]);
  }
  // Three operations were drawn and the next number is 3, so the two pieces used up no numbers of
  // their own.
  EXPECT_EQ(canvas.pathDataSequence(), 3u);
  // the eraser's own path is never painted
  wbtest::RecordingPainter painter;
  canvas.paint(painter);
  // One stroke each for B, A1 and A2.
  EXPECT_EQ(painter.count(wbtest::PainterCall::StrokePath), 3u);
}

// A piece is a full graph for later erases. The first canvas removes it by its id, the second by
// an area erase around its stored point (0, 0).
TEST(CanvasRegionErase, ACreatedGraphCanBeErasedLater) {
  BoardCanvasView canvas;
  Draw(canvas, {Pencil("A", {{0, 0}, {100, 0}}), RegionErase({"A"}, {Curve("A1", {{0, 0}, {40, 0}})})});
  canvas.drawOperation(RegionErase({"A1"}, {}));
  EXPECT_EQ(Content(canvas), "[region] [region]");
  BoardCanvasView other;
  Draw(other, {Pencil("A", {{0, 0}, {100, 0}}), RegionErase({"A"}, {Curve("A1", {{0, 0}, {40, 0}})}),
               Erase({-1, -1}, {1, 1})});
  EXPECT_EQ(Content(other), "[region] [erase]");
}

// With no ids the operation only adds. The graph without points keeps its place in the content
// with an empty path, so the content matches what the operation listed.
TEST(CanvasRegionErase, NothingNamedPushesNoGroupAndAGraphWithoutPointsIsStillAdded) {
  BoardCanvasView canvas;
  Draw(canvas, {Pencil("A", {{0, 0}}), RegionErase({}, {Curve("E", {})})});
  EXPECT_EQ(Content(canvas), "A E [region]");
  EXPECT_TRUE(canvas.erasePathsArray().empty());
  EXPECT_TRUE(canvas.pathsArray()[1]->bezierPath.isEmpty());
}

// The local trail is the preview of an eraser gesture still in progress. It is held apart from the
// content.
TEST(CanvasLocalTrail, KeepsTheGestureUntilTheNextOperation) {
  BoardCanvasView canvas;
  canvas.drawLocalOperation(nullptr);
  canvas.drawLocalOperation(Pencil("P", {{0, 0}}));  // other kinds are ignored
  EXPECT_TRUE(canvas.localPathsArray().empty());
  canvas.drawLocalOperation(RegionErase({}, {}, {{0, 0}, {1, 1}}, 8, 6));
  // The gesture is sent again with all its points so far: two, then four. Appending blindly would
  // give six points, and a second trail would break the size check below.
  canvas.drawLocalOperation(RegionErase({}, {}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 8, 6));
  ASSERT_EQ(canvas.localPathsArray().size(), 1u);
  const wb::BezierPathData& trail = *canvas.localPathsArray()[0];
  EXPECT_EQ(trail.pointsArray.size(), 4u);  // only the points it did not hold
  EXPECT_EQ(trail.bezierPath.lineWidth, 8);
  EXPECT_EQ(trail.pathType, wb::kPathBlackboardErase);
  // The trail is not a board operation, so it must not show in the count.
  EXPECT_EQ(canvas.getBoardOperationCount(), 0);
  wbtest::RecordingPainter painter;
  canvas.paint(painter);
  // No painter call at all, not even a save or restore, for a canvas that holds only a trail.
  EXPECT_TRUE(painter.calls.empty());
  // Any operation kind could serve here; the stroke stands for the next regular drawOperation,
  // which drops the trail.
  canvas.drawOperation(Pencil("P", {{0, 0}}));
  EXPECT_TRUE(canvas.localPathsArray().empty());
}

// The record takes its style from the existing path and its points from the argument, as needed
// when a region erase cuts a stroke into pieces.
TEST(CanvasEraseHelpers, CurveRecordFromAPath) {
  BoardCanvasView canvas;
  canvas.drawOperation(Pencil("P", {{0, 0}, {1, 1}}, 6, 0x80102030u));
  const auto c = BoardCanvasView::getCurveOperateDataWithBezierPathData(*canvas.pathsArray()[0], {{7, 7}, {8, 8}});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->pointsArray.toVector(), (std::vector<BoardPoint>{{7, 7}, {8, 8}}));
  EXPECT_EQ(c->lineWidth, 6u);
  // The colour has an alpha of 0x80, so a conversion that forced it opaque would show.
  EXPECT_EQ(c->color, 0x80102030u);
  EXPECT_TRUE(c->isFinished);
  EXPECT_EQ(c->operateType, orb::kWbPencil);
  // The id is a UUID in text form: 32 hex digits and 4 hyphens. Index 14 follows 8 digits, a
  // hyphen, 4 digits and a hyphen, and holds the version, 4 for random ones.
  EXPECT_EQ(c->entityId.size(), 36u);
  EXPECT_EQ(c->entityId[14], '4');
  // The id is new on each call and not copied from the source path. Pieces with a common id could
  // not be named one by one by a later region erase.
  EXPECT_NE(c->entityId, BoardCanvasView::getCurveOperateDataWithBezierPathData(*canvas.pathsArray()[0], {})->entityId);
}

}  // namespace canvas_erase_test
