#pragma once
// BoardCanvasView: the vector layer of one whiteboard page. Every drawing
// operation of the data conference (the user's own as echoed, and everybody
// else's) arrives as a model record through drawOperation and becomes a
// stored path record (BezierPathData) kept in arrival order:
// - drawing: line, circle or oval, rectangle, pencil (continued by entity
//   id), colour pen;
// - erasing: erase (removes the strokes a rectangle touches), rectangle
//   erase (clears its pixels when painted), region erase (removes the graphs
//   the conference names and adds the pieces it made);
// - undo, redo, clear screen: each erase, region-erase and clear record keeps
//   the group of records it removed; undo puts back exactly that group, redo
//   removes the same records again;
// - view transforms: the operator's (matrix screen, moves and zooms with the
//   operator flag) and the local one; stored paths are in view coordinates
//   and every view change maps them once.
//
// Painting strokes each path record with its colour, width, join and cap and
// fills a rectangle erase in the Clear blend, inside the layer the container
// opens. generation() changes with every change of what is painted;
// deltaSince() tells a widget whether only paths were appended since a
// generation it painted, so it paints those (paintPaths) over what it kept.
//
// One thread at a time (the main thread, or a peer's own thread).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "orb/whiteboard/whiteboardrecords.h"
#include "wb/baseboardview.h"
#include "wb/viewrecords.h"

namespace wb {

// A colour as four components in [0, 1] (sRGB).
struct BoardColor {
  double red = 0, green = 0, blue = 0, alpha = 0;
  friend bool operator==(const BoardColor&, const BoardColor&) = default;
};

// What changed on a canvas since a generation a widget painted.
struct CanvasDelta {
  uint64_t generation = 0;  // the canvas's generation now
  bool appendOnly = false;  // only new paths were appended at the end since then
  size_t firstNewPath = 0;  // with appendOnly: the index of the first of them
};

class BoardCanvasView : public BaseBoardView {
 public:
  // The operation code of an erase (removes the strokes a rectangle touches).
  static constexpr int32_t kEraseOperateType = 5;
  // A stroke keeps at most this many points; later points are dropped.
  static constexpr size_t kMaxStrokePoints = 30000;

  explicit BoardCanvasView(BoardSize frame = {});  // initWithFrame:

  // ---- the page's operations
  void updateBoardView() override;
  void clearBoardView() override;
  void drawOperation(const orb::OperationPtr& op) override;
  void drawLocalOperation(const orb::OperationPtr& op) override;
  void moveAllContents(Vector vector, bool isOperator) override;
  void zoomAllContents(double scale, bool isOperator) override;
  void clearLocalMovedTransform() override {}
  [[nodiscard]] int64_t getBoardOperationCount() const override;
  [[nodiscard]] bool getBoardOperationIsNull() const override;
  [[nodiscard]] Affine boardViewTransform() const override;

  // ---- painting
  void paint(BoardPainter& painter) const override;  // every path, in order
  // The paths from index `first` on (paint is paintPaths(painter, 0)).
  void paintPaths(BoardPainter& painter, size_t first) const;
  // paintPaths(painter, 0) in parts, for a caller that takes the paths a
  // slice at a time: beginPaths, the ranges [first, last) in order, then
  // endPaths paint what it paints.
  void beginPaths(BoardPainter& painter) const;
  void paintPathRange(BoardPainter& painter, size_t first, size_t last) const;
  void endPaths(BoardPainter& painter) const;
  [[nodiscard]] size_t pathCount() const { return pathsArray_.size(); }
  [[nodiscard]] uint64_t generation() const { return generation_; }
  [[nodiscard]] CanvasDelta deltaSince(uint64_t generation) const;
  // The paths from index `first` on as paintPaths paints them, except that a
  // polyline stroke of more than `piece` segments is stroked in pieces of at
  // most `piece` segments, each starting where the last ended: far quicker
  // for a long stroke (a single outline of tens of thousands of points takes
  // the rasterizer hundreds of milliseconds), the same pixels but where the
  // pieces meet or cross (the edges' antialiasing). For a screen's cached
  // layer; renders and saved boards use paint.
  void paintPathsInPieces(BoardPainter& painter, size_t first, size_t piece) const;
  // The path record at `index` from its element `from` - 1 on (the stroke
  // that grew past `from` elements), in pieces as above. False, and nothing
  // painted, when that record is not a polyline stroke longer than `from`.
  bool paintStrokeGrowth(BoardPainter& painter, size_t index, size_t from, size_t piece) const;
  // Counts the changes that reshape stored paths in place (the view's
  // transforms map them all) other than a pencil stroke growing at its end:
  // a cached layer holding the same records with the same element counts
  // under the same count shows them as they are.
  [[nodiscard]] uint64_t reshapes() const { return reshapes_; }

  // ---- drawing (called by drawOperation)
  void drawLine(const orb::LineOperateData& op);
  void drawCircle(const orb::LineOperateData& op);
  void drawRectangle(const orb::LineOperateData& op);
  void drawPencilCurve(const orb::CurveOperateData& op);
  void drawColorPenCurve(const orb::CurveOperateData& op);

  // ---- erasing
  void drawErase(const orb::LineOperateData& op);
  // Moves the strokes the erase record's rectangle touches into its group.
  void erasePaths(const BezierPathPtr& eraseRecord);
  [[nodiscard]] bool isBeizierPathInEraseArea(const BezierPathData& record, const Rect& area) const;
  // The shape tests: the path's two points (a line's end points; the other
  // shapes' bounds corners) and the area's two opposite corners, in single
  // precision.
  [[nodiscard]] static bool isLineDataInArea(BoardPoint p1, BoardPoint p2, BoardPoint a1, BoardPoint a2);
  [[nodiscard]] static bool isCircleDataInArea(BoardPoint p1, BoardPoint p2, BoardPoint a1, BoardPoint a2);
  [[nodiscard]] static bool isOvalDataInArea(BoardPoint p1, BoardPoint p2, BoardPoint a1, BoardPoint a2);
  [[nodiscard]] static bool isRectangleDataInArea(BoardPoint p1, BoardPoint p2, BoardPoint a1, BoardPoint a2);
  [[nodiscard]] static bool isCurveDataInArea(BoardPoint p1, BoardPoint p2, BoardPoint a1, BoardPoint a2);
  // The same tests in rectangle form (a line as its rectangle's diagonal).
  [[nodiscard]] static bool isLinePathInEraseArea(const Rect& path, const Rect& area);
  [[nodiscard]] static bool isCirclePathInEraseArea(const Rect& path, const Rect& area);
  [[nodiscard]] static bool isRectanglePathInEraseArea(const Rect& path, const Rect& area);
  void drawRectangleErase(const orb::LineOperateData& op);
  void drawBlackboardErase(const orb::BlackboardOperateData& op);
  // Moves the graphs the operation names into the record's group.
  void blackboardErasePaths(const orb::BlackboardOperateData& op, BezierPathData& record);
  void drawEraseCreateGraphsWithBlackboardErase(const orb::BlackboardOperateData& op, const BezierPathPtr& record);
  static void updateBlackboardEraseCreateGraphsArrayWithBlackboardEraseData(BezierPathData& record, const Affine& t);
  void drawLocalBlackboardErase(const orb::BlackboardOperateData& op);
  // A stroke piece as the conference describes created graphs (a new UUID).
  [[nodiscard]] static std::shared_ptr<orb::CurveOperateData> getCurveOperateDataWithBezierPathData(
      const BezierPathData& record, const std::vector<BoardPoint>& points);

  // ---- undo, redo, clear screen
  void operateUndo(const orb::BaseOperateData& op);
  void operateRedo(const orb::BaseOperateData& op);
  void operateClearScreen(const orb::BaseOperateData& op);

  // ---- view transforms
  // Board to view coordinates: local, then operator, then the offset.
  [[nodiscard]] Affine canvasTransform() const;
  // A non-finite or singular matrix is refused (logged).
  void operateMatrixScreen(const orb::MatrixOperateData& op);

  // ---- colours
  [[nodiscard]] static BoardColor colorFromValue(uint32_t value);
  // Each component times 255, truncated (clamped to 0..255).
  [[nodiscard]] static uint32_t valueFromColor(const BoardColor& color);

  // ---- state
  [[nodiscard]] uint64_t pathDataSequence() const { return pathDataSequence_; }
  [[nodiscard]] const BezierPathList& pathsArray() const { return pathsArray_; }
  [[nodiscard]] const BezierPathList& localPathsArray() const { return localPathsArray_; }
  [[nodiscard]] const BezierPathList& undoPathsArray() const { return undoPathsArray_; }
  [[nodiscard]] const std::vector<EraseGroupPtr>& erasePathsArray() const { return erasePathsArray_; }
  [[nodiscard]] Affine localMovedTransform() const { return localMovedTransform_; }
  [[nodiscard]] Affine operatorMovedTransform() const { return operatorMovedTransform_; }
  // Replace a transform without touching the paths.
  void setLocalMovedTransform(const Affine& t);
  void setOperatorMovedTransform(const Affine& t);
  [[nodiscard]] const std::vector<std::string>& eraseGraphsIdArray() const { return eraseGraphsIdArray_; }
  [[nodiscard]] const BezierPathList& eraseCreateGraphsArray() const { return eraseCreateGraphsArray_; }

 private:
  // Maps a new record by the canvas transform, numbers and appends it.
  void finishNewPath(const BezierPathPtr& record, bool scaleWidth);
  void appendPath(BezierPathPtr record);  // at the end: an append-only change
  void contentChanged();                  // any other change of what is painted
  // One record as paintPaths paints it; a polyline stroke of more than
  // `piece` segments (piece > 0) in pieces.
  static void paintRecord(BoardPainter& painter, const BezierPathData& r, size_t piece);
  // Elements [from, to) of a polyline stroke in pieces of at most `piece` segments.
  static void strokePieces(BoardPainter& painter, const BezierPathData& r, size_t from, size_t to, size_t piece);
  // Moves the content into a new group (clear screen and its redo).
  EraseGroupPtr clearPaths();
  // Puts the record's own group back in place (undo).
  void undoErasePath(BezierPathData& record);
  // Removes the records of the record's group from the content again (redo).
  void removeGroupAgain(BezierPathData& record);
  void pushGroup(BezierPathData& record, EraseGroupPtr group, bool evenEmpty);
  void dropGroup(const EraseGroupPtr& group);
  bool removeFromPaths(const BezierPathData* record);
  // Maps every stored path (content, undone, erased, created graphs) once.
  void applyChange(const Affine& change);
  // Takes the view to new transforms and the stored paths with it; refuses
  // a view that cannot be inverted.
  bool changeView(const Affine& newLocal, const Affine& newOperator, const char* what);

  uint64_t pathDataSequence_ = 0;
  BezierPathList pathsArray_;
  BezierPathList localPathsArray_;
  BezierPathList undoPathsArray_;
  std::vector<EraseGroupPtr> erasePathsArray_;
  Affine localMovedTransform_;
  Affine operatorMovedTransform_;
  std::vector<std::string> eraseGraphsIdArray_;
  BezierPathList eraseCreateGraphsArray_;

  // generation_ counts changes of what is painted. Every change since
  // appendBase_ appended exactly one path, so the path count at generation
  // appendBase_ + k is appendBaseCount_ + k.
  uint64_t generation_ = 0;
  uint64_t reshapes_ = 0;
  uint64_t appendBase_ = 0;
  size_t appendBaseCount_ = 0;
};

}  // namespace wb
