// The canvas: undo, redo and clear screen; each erase, region-erase and
// clear record keeps its own group of removed records.
#include <gtest/gtest.h>

#include "canvas_ops_fixture.h"
#include "recording_painter_fixture.h"
#include "wb/boardcanvasview.h"

namespace canvas_undo_test {

using canvastest::Content;
using canvastest::Curve;
using canvastest::Draw;
using canvastest::Erase;
using canvastest::Pencil;
using canvastest::Plain;
using canvastest::RegionErase;
using canvastest::Shape;
using orb::OperationPtr;
using wb::BoardCanvasView;

// Each helper builds a fresh record at every call, so a sequence that undoes twice holds two
// separate undo records.
OperationPtr Undo() { return Plain(orb::kWbUndo); }
OperationPtr Redo() { return Plain(orb::kWbRedo); }
OperationPtr Clear() { return Plain(orb::kWbClearScreen); }
// Horizontal stroke from x 0 to x 10 at height y. The tests use y to decide which strokes an erase
// box reaches: the box (-1, -1) to (11, 1) covers a line at y 0 and misses one at y 50.
OperationPtr Line(const char* id, double y = 0) { return Shape(orb::kWbLine, {0, y}, {10, y}, id); }

// One row runs all its records on a new board. content is the labels of the paths left on the
// board in order, undone the labels of the undo list with the latest undone record last; redo
// takes from that end.
struct UndoCase {
  const char* name;
  std::vector<OperationPtr> ops;
  const char* content;
  const char* undone;
};

// Undo moves the last record to the undo list and redo appends it again. A, B, undo, undo leaves
// the list as "B A", so one redo brings back A and leaves B. Drawing something new does not empty
// that list.
TEST(CanvasUndoTable, Sequences) {
  // Redo of an erase works on the group it removed before, not on a new hit test: D lies inside
  // the same box, yet stays. Redo of a clear takes whatever is on the board by then, B included.
  // An erase that touched nothing still owns an empty group; without it, undoing it would bring
  // back A from the earlier erase. A second clear takes the first clear record into its own group,
  // which is why one record remains and why undo shows "[clear] B" again.
  const UndoCase cases[] = {
      {"undo on an empty board", {Undo()}, "", ""},
      {"redo with nothing undone", {Line("A"), Redo()}, "A", ""},
      {"undo a stroke", {Line("A"), Line("B"), Undo()}, "A", "B"},
      {"undo, redo", {Line("A"), Line("B"), Undo(), Redo()}, "A B", ""},
      {"undo twice, redo once", {Line("A"), Line("B"), Undo(), Undo(), Redo()}, "A", "B"},
      {"a new drawing keeps the undone list", {Line("A"), Undo(), Line("B")}, "B", "A"},
      {"redo after a new drawing appends", {Line("A"), Undo(), Line("B"), Redo()}, "B A", ""},
      {"undo of a pencil stroke made of pieces",
       {Line("A"), Pencil("P", {{0, 0}}), Pencil("P", {{1, 1}}), Pencil("P", {{2, 2}}), Undo()},
       "A",
       "P"},
      {"undo an erase puts its group back in place",
       {Line("A", 0), Line("B", 50), Line("C", 0), Erase({-1, -1}, {11, 1}), Undo()},
       "A B C",
       "[erase]"},
      {"redo an erase removes the same records",
       {Line("A", 0), Line("B", 50), Erase({-1, -1}, {11, 1}), Undo(), Line("D", 0), Redo()},
       "B D [erase]",
       ""},
      {"undo an erase that touched nothing brings back nothing",
       {Line("A", 0), Erase({-1, -1}, {11, 1}), Line("B", 50), Erase({100, 100}, {101, 101}), Undo()},
       "[erase] B",
       "[erase]"},
      {"undo a rectangle erase", {Line("A"), canvastest::RectangleErase({0, 0}, {5, 5}), Undo()}, "A", "[rect]"},
      {"redo a rectangle erase appends it after later strokes",
       {Line("A"), canvastest::RectangleErase({0, 0}, {5, 5}), Undo(), Line("B"), Redo()},
       "A B [rect]",
       ""},
      {"clear, undo", {Line("A"), Line("B"), Clear(), Undo()}, "A B", "[clear]"},
      {"clear, undo, redo", {Line("A"), Line("B"), Clear(), Undo(), Redo()}, "[clear]", ""},
      {"clear, undo, draw, redo clears it too", {Line("A"), Clear(), Undo(), Line("B"), Redo()}, "[clear]", ""},
      {"two clears in a row leave one record", {Line("A"), Clear(), Clear()}, "[clear]", ""},
      {"clear, draw, clear, undo twice",
       {Line("A"), Clear(), Line("B"), Clear(), Undo(), Undo()},
       "[clear]",
       "[clear] B"},
      {"clear, draw, clear, undo three times",
       {Line("A"), Clear(), Line("B"), Clear(), Undo(), Undo(), Undo()},
       "A",
       "[clear] B [clear]"},
  };
  for (const UndoCase& c : cases) {
    BoardCanvasView canvas({100, 100});
    Draw(canvas, c.ops);
    // The case name is printed on failure, since all rows share these two checks.
    EXPECT_EQ(Content(canvas), c.content) << c.name;
    EXPECT_EQ(canvastest::Labels(canvas.undoPathsArray()), c.undone) << c.name;
  }
}

// Pieces with the same id grow one path, so a single undo takes the stroke away and a single redo
// returns it. The pieces bring 1 and 2 points, and all 3 must survive the trip in both the point
// list and the drawn path.
TEST(CanvasUndo, PencilStrokeComesBackWhole) {
  BoardCanvasView canvas;
  Draw(canvas, {Pencil("P", {{0, 0}}), Pencil("P", {{1, 1}, {2, 2}}), Undo(), Redo()});
  ASSERT_EQ(Content(canvas), "P");
  EXPECT_EQ(canvas.pathsArray()[0]->pointsArray.size(), 3u);
  EXPECT_EQ(canvas.pathsArray()[0]->bezierPath.elements().size(), 3u);
}

// A clear record is stored and counted, but does not count as content: the board reports itself
// null while its count is 1. It also gets a group even with nothing to remove, so that groups and
// erase records stay paired for undo.
TEST(CanvasUndo, ClearScreenOnAnEmptyBoard) {
  BoardCanvasView canvas({320, 200});
  EXPECT_TRUE(canvas.getBoardOperationIsNull());
  canvas.drawOperation(Clear());
  EXPECT_TRUE(canvas.getBoardOperationIsNull());
  EXPECT_EQ(canvas.getBoardOperationCount(), 1);
  ASSERT_EQ(canvas.erasePathsArray().size(), 1u);
  EXPECT_TRUE(canvas.erasePathsArray()[0]->empty());
  const wb::BezierPathData& c = *canvas.pathsArray()[0];
  EXPECT_EQ(c.pathType, wb::kPathClearScreen);
  EXPECT_EQ(c.operateType, orb::kWbClearScreen);
  // The clear record's path is the whole frame, so it depends on the size given to the canvas.
  EXPECT_EQ(c.bezierPath.bounds(), (wb::Rect{0, 0, 320, 200}));
  // undo: the board is empty again
  canvas.drawOperation(Undo());
  EXPECT_EQ(canvas.getBoardOperationCount(), 0);
  EXPECT_TRUE(canvas.getBoardOperationIsNull());
  EXPECT_TRUE(canvas.erasePathsArray().empty());
}

// The rectangle erase is an ordinary record here and must return between A and B; put back
// elsewhere it would cut a different set of strokes.
TEST(CanvasUndo, ClearThenUndoShowsThePreviousContentInOrder) {
  BoardCanvasView canvas({100, 100});
  Draw(canvas, {Line("A"), canvastest::RectangleErase({0, 0}, {5, 5}), Line("B"), Clear()});
  EXPECT_TRUE(canvas.getBoardOperationIsNull());
  canvas.drawOperation(Undo());
  EXPECT_EQ(Content(canvas), "A [rect] B");
  EXPECT_FALSE(canvas.getBoardOperationIsNull());
  // After the restore each record's sequence equals its index again.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(canvas.pathsArray()[i]->sequence, i);
  // redo clears again into a new group, the clear record last
  canvas.drawOperation(Redo());
  EXPECT_EQ(Content(canvas), "[clear]");
  ASSERT_EQ(canvas.erasePathsArray().size(), 1u);
  EXPECT_EQ(canvastest::Labels(*canvas.erasePathsArray()[0]), "A [rect] B");
}

// The rectangle erase paints as a fill and the line as a stroke. After undo the fill is gone and
// the stroke remains, so the pixels return because the erase is no longer painted, not because the
// line is drawn twice.
TEST(CanvasUndo, RectangleEraseUndoShowsThePixelsAgain) {
  BoardCanvasView canvas;
  Draw(canvas, {Line("A"), canvastest::RectangleErase({0, 0}, {5, 5})});
  wbtest::RecordingPainter before;
  canvas.paint(before);
  EXPECT_EQ(before.count(wbtest::PainterCall::FillPath), 1u);
  canvas.drawOperation(Undo());
  wbtest::RecordingPainter after;
  canvas.paint(after);
  EXPECT_EQ(after.count(wbtest::PainterCall::FillPath), 0u);
  EXPECT_EQ(after.count(wbtest::PainterCall::StrokePath), 1u);
}

// A region erase removes the listed strokes and appends the replacement pieces followed by its own
// record. Undo reverses all of that in one step: B returns to its place between A and C, and the
// pieces go.
TEST(CanvasUndoRegionErase, ACutStrokeComesBackInPlace) {
  BoardCanvasView canvas;
  Draw(canvas, {Line("A", 0), Line("B", 50), Line("C", 80),
                RegionErase({"B"}, {Curve("B1", {{0, 50}, {4, 50}}), Curve("B2", {{6, 50}, {10, 50}})})});
  ASSERT_EQ(Content(canvas), "A C B1 B2 [region]");
  canvas.drawOperation(Undo());
  EXPECT_EQ(Content(canvas), "A B C");
  // Only the erase record is in the undo list; the pieces are not undo steps of their own, yet
  // redo must produce them again.
  EXPECT_EQ(canvastest::Labels(canvas.undoPathsArray()), "[region]");
  EXPECT_TRUE(canvas.erasePathsArray().empty());
  // redo: the pieces and the erase record again, the cut stroke removed again
  canvas.drawOperation(Redo());
  EXPECT_EQ(Content(canvas), "A C B1 B2 [region]");
  ASSERT_EQ(canvas.erasePathsArray().size(), 1u);
  EXPECT_EQ(canvastest::Labels(*canvas.erasePathsArray()[0]), "B");
  // and once more
  canvas.drawOperation(Undo());
  EXPECT_EQ(Content(canvas), "A B C");
}

// The small box touches only the start of A1, which spans x 0 to 4. A1 must return ahead of the
// region record, so that the next undo still finds that record last and can swap A1 for A.
TEST(CanvasUndoRegionErase, AnErasedPieceComesBackBeforeItsEraseRecord) {
  BoardCanvasView canvas;
  Draw(canvas, {Line("A", 0), RegionErase({"A"}, {Curve("A1", {{0, 0}, {4, 0}})})});
  // an erase of the piece, undone: the piece is back before its erase record
  Draw(canvas, {Erase({-1, -1}, {1, 1}), Undo()});
  EXPECT_EQ(Content(canvas), "A1 [region]");
  canvas.drawOperation(Undo());
  EXPECT_EQ(Content(canvas), "A");
  EXPECT_EQ(canvastest::Labels(canvas.undoPathsArray()), "[erase] [region]");
}

// With no replacement pieces, undo must still restore from the group instead of depending on
// pieces to replace.
TEST(CanvasUndoRegionErase, WithoutCreatedGraphsTheRemovedOnesComeBack) {
  BoardCanvasView canvas;
  Draw(canvas, {Line("A", 0), Line("B", 50), RegionErase({"A"}, {})});
  ASSERT_EQ(Content(canvas), "B [region]");
  canvas.drawOperation(Undo());
  EXPECT_EQ(Content(canvas), "A B");
  canvas.drawOperation(Redo());
  EXPECT_EQ(Content(canvas), "B [region]");
}

// Pieces of one cut must keep the order A1 A2 A3, whether the whole board is put back or just one
// of them.
TEST(CanvasUndoRegionErase, EqualNumbersKeepTheirOrderWhenPutBack) {
  BoardCanvasView canvas({100, 100});
  Draw(canvas, {Line("A", 0),
                RegionErase({"A"}, {Curve("A1", {{0, 0}, {2, 0}}), Curve("A2", {{3, 0}, {5, 0}}),
                                    Curve("A3", {{6, 0}, {9, 0}})}),
                Clear(), Undo()});
  EXPECT_EQ(Content(canvas), "A1 A2 A3 [region]");
  // a group holding only some of them goes back between the others
  Draw(canvas, {Erase({2.5, -1}, {5.5, 1}), Undo()});
  EXPECT_EQ(Content(canvas), "A1 A2 A3 [region]");
}

// Undo must pair the last erase record with the last group. If the groups were mixed up, the first
// undo would show A instead of B.
TEST(CanvasUndoGroups, EachRecordRestoresExactlyItsOwnGroup) {
  // Two erases, the second undone first, then the first: each brings back its own strokes.
  BoardCanvasView canvas;
  Draw(canvas, {Line("A", 0), Line("B", 50), Erase({-1, -1}, {11, 1}), Erase({-1, 49}, {11, 51})});
  EXPECT_EQ(Content(canvas), "[erase] [erase]");
  canvas.drawOperation(Undo());
  // B was drawn before the first erase, so it goes in front of that record.
  EXPECT_EQ(Content(canvas), "B [erase]");
  canvas.drawOperation(Undo());
  EXPECT_EQ(Content(canvas), "A B");
  EXPECT_TRUE(canvas.erasePathsArray().empty());
  // redo both: the same records removed again
  Draw(canvas, {Redo(), Redo()});
  EXPECT_EQ(Content(canvas), "[erase] [erase]");
  EXPECT_EQ(canvas.erasePathsArray().size(), 2u);
}

}  // namespace canvas_undo_test
