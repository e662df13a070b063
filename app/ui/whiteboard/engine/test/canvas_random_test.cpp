// The canvas under seeded random sequences of every operation kind: the
// lists stay consistent and a widget painting only the appended paths
// paints what a full repaint paints.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "canvas_ops_fixture.h"
#include "recording_painter_fixture.h"
#include "wb/boardcanvasview.h"

namespace canvas_random_test {

using orb::BoardPoint;
using orb::OperationPtr;
using wb::BoardCanvasView;

// Source of operations for one seed. The library's distributions are not specified bit for bit, so
// a failing seed is sure to repeat only with the same toolchain.
class RandomOps {
 public:
  explicit RandomOps(uint32_t seed) : rng_(seed) {}

  // The 16 slots set the weights: strokes get three, shapes and undo two each, redo only one, so
  // the undone list tends to fill.
  OperationPtr next() {
    switch (pick(16)) {
      case 0:
      case 1:
        return canvastest::Shape(static_cast<int32_t>(pick(3)), point(), point(), newId(), 1 + pick(8), color());
      case 2:
      case 3:
      case 4: {
        // a new stroke or the next piece of a recent one
        const std::string id = ids_.empty() || pick(2) == 0 ? newId() : ids_[pick(ids_.size())];
        return canvastest::Pencil(id, points(1 + pick(6)), 1 + pick(8), color());
      }
      case 5:
        return canvastest::Curve(newId(), points(1 + pick(5)), 2, color(), orb::kWbColorPen);
      case 6:
        return canvastest::Erase(point(), point());
      case 7:
        return canvastest::RectangleErase(point(), point());
      case 8: {
        std::vector<std::string> named;
        // Up to two names, possibly the same twice or one that is gone. They are chosen before the
        // graphs below get their ids, so an erase never names a graph it creates itself.
        for (size_t i = pick(3); i-- > 0 && !ids_.empty();) named.push_back(ids_[pick(ids_.size())]);
        std::vector<std::shared_ptr<const orb::CurveOperateData>> graphs;
        // pick(4) may be 0, which gives a created graph without points.
        for (size_t i = pick(3); i-- > 0;) graphs.push_back(canvastest::Curve(newId(), points(pick(4)), 3, color()));
        return canvastest::RegionErase(named, graphs, points(1 + pick(3)), pick(20), pick(20));
      }
      case 9:
      case 10:
        return canvastest::Plain(orb::kWbUndo);
      case 11:
        return canvastest::Plain(orb::kWbRedo);
      case 12:
        return canvastest::Plain(orb::kWbClearScreen);
      case 13:
        // Each axis is scaled by 0.5, 1, 1.5 or 2 on its own, so the matrix can be inverted but is
        // often not uniform.
        return canvastest::Matrix(
            orb::Affine{0.5 + pick(4) * 0.5, 0, 0, 0.5 + pick(4) * 0.5, coord() / 4, coord() / 4});
      default:
        // Bare base records with the type numbers 12 to 21, carrying no fields beyond the type.
        return canvastest::Plain(static_cast<int32_t>(12 + pick(10)));
    }
  }

  // Returns 0 to n - 1. n must not be 0: n - 1 would wrap to the largest size_t. Public, so that
  // the test draws its own choices from the same seeded sequence.
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

 private:
  double coord() { return std::uniform_real_distribution<double>(-20, 220)(rng_); }
  BoardPoint point() { return {coord(), coord()}; }
  std::vector<BoardPoint> points(size_t n) {
    std::vector<BoardPoint> out;
    for (size_t i = 0; i < n; ++i) out.push_back(point());
    return out;
  }
  uint32_t color() { return 0xFF000000u | static_cast<uint32_t>(pick(0xFFFFFF)); }
  std::string newId() {
    // The size before the push is the number, giving g0, g1 and so on. Ids are never removed, so
    // none repeats.
    ids_.push_back("g" + std::to_string(ids_.size()));
    return ids_.back();
  }

  std::mt19937 rng_;
  std::vector<std::string> ids_;
};

// The drawing calls only (the save/restore frame of each paint differs).
std::vector<std::string> Drawing(const wbtest::RecordingPainter& painter) {
  std::vector<std::string> out;
  for (const wbtest::PainterCall& c : painter.calls) {
    if (c.kind == wbtest::PainterCall::SetStroke || c.kind == wbtest::PainterCall::StrokePath ||
        c.kind == wbtest::PainterCall::FillPath) {
      out.push_back(c.text());
    }
  }
  return out;
}

// ASSERT leaves only this function, so the caller has to check HasFailure itself.
void ExpectConsistent(const BoardCanvasView& canvas, const std::string& where) {
  // Compares addresses, not ids, and serves both loops: a record may be in one list only, and
  // there only once.
  std::set<const wb::BezierPathData*> seen;
  for (const wb::BezierPathPtr& r : canvas.pathsArray()) {
    ASSERT_NE(r, nullptr) << where;
    EXPECT_TRUE(seen.insert(r.get()).second) << where << ": a record twice in the content";
  }
  for (const wb::BezierPathPtr& r : canvas.undoPathsArray()) {
    ASSERT_NE(r, nullptr) << where;
    EXPECT_TRUE(seen.insert(r.get()).second) << where << ": a record in the content and the undone list";
    EXPECT_FALSE(r->isEraseCreateGraph && r->pathType != wb::kPathStroke) << where;
  }
  for (const wb::BezierPathPtr& r : canvas.pathsArray()) {
    for (const wb::BezierPathPtr& g : r->eraseCreateGraphsArray) EXPECT_EQ(g->sequence, r->sequence) << where;
    EXPECT_LE(r->pointsArray.size(), BoardCanvasView::kMaxStrokePoints) << where;
  }
  EXPECT_EQ(canvas.getBoardOperationCount(), static_cast<int64_t>(canvas.pathsArray().size()));
}

// Plays a widget that keeps its old picture and asks after each step whether painting the new
// paths is enough. After every step its accumulated calls must equal a full repaint.
TEST(CanvasRandom, ListsStayConsistentAndAppendedPaintingEqualsARepaint) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    RandomOps ops(seed);
    BoardCanvasView canvas({240, 240});
    std::vector<std::string> widget;  // what an incremental widget has painted
    // The empty canvas counts as already painted, which matches the empty widget list.
    uint64_t painted = canvas.generation();
    size_t appended = 0;
    for (int step = 0; step < 120; ++step) {
      const OperationPtr op = ops.next();
      canvas.drawOperation(op);
      // One step in ten also zooms, and the next line moves likewise, so a delta can span up to
      // three changes.
      if (ops.pick(10) == 0) canvas.zoomAllContents(0.5 + ops.pick(4) * 0.5, ops.pick(2) == 0);
      if (ops.pick(10) == 0) canvas.moveAllContents({3.0 * ops.pick(5), -2.0 * ops.pick(5)}, ops.pick(2) == 0);
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      ExpectConsistent(canvas, where);
      if (HasFailure()) return;
      // Taken after all changes of the step, against the generation the widget painted last.
      const wb::CanvasDelta delta = canvas.deltaSince(painted);
      wbtest::RecordingPainter part;
      if (delta.appendOnly) {
        canvas.paintPaths(part, delta.firstNewPath);
        ++appended;
      } else {
        // Not append-only: something already painted changed or went away, so the old calls are
        // dropped before the full paint.
        widget.clear();
        canvas.paint(part);
      }
      const std::vector<std::string> more = Drawing(part);
      widget.insert(widget.end(), more.begin(), more.end());
      // Without this the next delta would start too early and appended paths would be painted
      // twice.
      painted = delta.generation;
      wbtest::RecordingPainter full;
      canvas.paint(full);
      ASSERT_EQ(widget, Drawing(full)) << where;
    }
    // Guards the test itself: if no step were append-only, it would only compare repaints with
    // repaints.
    EXPECT_GT(appended, 0u);
  }
}

}  // namespace canvas_random_test
