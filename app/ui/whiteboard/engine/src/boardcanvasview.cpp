// The canvas: dispatch, the drawing kinds, painting, the generation and the
// reset.
#include "wb/boardcanvasview.h"

#include <algorithm>
#include <cmath>

#include "mtlog/mtlog.h"
#include "wb/boardpainter.h"

namespace wb {

namespace canvas_draw_local {

// Turns whiteboard operations into stored records and paints those records in list order.
// drawOperation picks a handler by kind; a drawing handler builds its path in the operation's
// coordinates, then finishNewPath maps it into the current view, numbers it and appends it to
// pathsArray_. A generation counter follows that list: a plain append adds one, while
// contentChanged marks a change that painting the new tail cannot show. deltaSince answers from
// this state, so code that alters stored records in place has to call contentChanged afterwards.
// The paint methods only read the list, whole, by range or in short pieces.
constexpr const char* kLogModule = "MDL_MTAPI_BS";

BezierPathPtr NewRecord(int32_t pathType, int32_t operateType) {
  auto r = std::make_shared<BezierPathData>();
  r->pathType = pathType;
  r->operateType = operateType;
  return r;
}

// A polyline through the first `count` points.
void AddPolyline(BoardPath& path, const BoardPoint* points, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (i == 0) {
      path.moveTo(points[i]);
    } else {
      path.lineTo(points[i]);
    }
  }
}

// The rectangle spanned from begin to end (either size may be negative).
Rect SpannedRect(BoardPoint begin, BoardPoint end) {
  // A drag from (10, 10) to (4, 2) first gives sizes -6 and -8; standardized turns that into
  // origin (4, 2) with size 6 by 8, so the drag direction does not matter.
  return Rect{begin.x, begin.y, end.x - begin.x, end.y - begin.y}.standardized();
}

// One subpath of straight lines: a move, then lines only.
bool IsPolyline(const std::vector<PathElement>& e) {
  if (e.empty() || e.front().kind != PathElement::MoveTo) return false;
  for (size_t i = 1; i < e.size(); ++i) {
    if (e[i].kind != PathElement::LineTo) return false;
  }
  return true;
}

}  // namespace canvas_draw_local

BoardCanvasView::BoardCanvasView(BoardSize frame) : BaseBoardView(frame) {}

// ---- the generation

void BoardCanvasView::appendPath(BezierPathPtr record) {
  // The list and the generation grow by one together. deltaSince relies on this when it turns a
  // difference of generations into an index.
  pathsArray_.push_back(std::move(record));
  ++generation_;
}

void BoardCanvasView::contentChanged() {
  // Call this once the list has its new size, as the base count is read here. Generations handed
  // out earlier fall below the new base, so deltaSince refuses them.
  ++generation_;
  appendBase_ = generation_;
  appendBaseCount_ = pathsArray_.size();
}

CanvasDelta BoardCanvasView::deltaSince(uint64_t generation) const {
  // With the base at generation 5 and 3 records, two appends lead to generation 7; a caller that
  // last saw 6 is told to start at index 3 + (6 - 5) = 4. A generation from before the base, or
  // one not reached yet, gets false, as no tail describes the difference.
  if (generation > generation_ || generation < appendBase_) return {generation_, false, 0};
  return {generation_, true, appendBaseCount_ + static_cast<size_t>(generation - appendBase_)};
}

// ---- the page's operations

void BoardCanvasView::updateBoardView() { setNeedsDisplay(); }

void BoardCanvasView::clearBoardView() {
  pathDataSequence_ = 0;
  // Swapping with a temporary also gives up the list's storage, which clear() would keep.
  BezierPathList().swap(pathsArray_);
  BezierPathList().swap(undoPathsArray_);
  std::vector<EraseGroupPtr>().swap(erasePathsArray_);
  BezierPathList().swap(localPathsArray_);
  std::vector<std::string>().swap(eraseGraphsIdArray_);
  BezierPathList().swap(eraseCreateGraphsArray_);
  localMovedTransform_ = Affine::Identity();
  operatorMovedTransform_ = Affine::Identity();
  // The generation keeps rising across a reset instead of restarting, so a number from the old
  // page cannot pass for a current one. It has to follow the swaps, so that the base count becomes
  // 0.
  contentChanged();
  setNeedsDisplay();
}

void BoardCanvasView::drawOperation(const orb::OperationPtr& op) {
  if (!op) return;
  // The local eraser trail ends with the next operation of whatever kind, even one that the switch
  // then ignores.
  localPathsArray_.clear();
  eraseGraphsIdArray_.clear();
  eraseCreateGraphsArray_.clear();
  // Compared as unsigned: a negative kind is out of range too.
  switch (static_cast<uint32_t>(op->operateType)) {
    case orb::kWbLine:
      if (const auto* line = orb::OperationAs<orb::LineOperateData>(op)) drawLine(*line);
      break;
    case orb::kWbCircle:
      if (const auto* line = orb::OperationAs<orb::LineOperateData>(op)) drawCircle(*line);
      break;
    case orb::kWbRectangle:
      if (const auto* line = orb::OperationAs<orb::LineOperateData>(op)) drawRectangle(*line);
      break;
    case orb::kWbPencil:
      if (const auto* curve = orb::OperationAs<orb::CurveOperateData>(op)) drawPencilCurve(*curve);
      break;
    case orb::kWbColorPen:
      if (const auto* curve = orb::OperationAs<orb::CurveOperateData>(op)) drawColorPenCurve(*curve);
      break;
    case kEraseOperateType:
      if (const auto* line = orb::OperationAs<orb::LineOperateData>(op)) drawErase(*line);
      break;
    case orb::kWbRectangleErase:
      if (const auto* line = orb::OperationAs<orb::LineOperateData>(op)) drawRectangleErase(*line);
      break;
    case orb::kWbRegionErase:
      if (const auto* erase = orb::OperationAs<orb::BlackboardOperateData>(op)) drawBlackboardErase(*erase);
      break;
    case orb::kWbUndo:
      operateUndo(*op);
      break;
    case orb::kWbRedo:
      operateRedo(*op);
      break;
    case orb::kWbClearScreen:
      operateClearScreen(*op);
      break;
    case orb::kWbMatrixScreen:
      if (const auto* matrix = orb::OperationAs<orb::MatrixOperateData>(op)) operateMatrixScreen(*matrix);
      break;
    default:
      break;
  }
}

int64_t BoardCanvasView::getBoardOperationCount() const { return static_cast<int64_t>(pathsArray_.size()); }

bool BoardCanvasView::getBoardOperationIsNull() const {
  // Records before a clear screen do not count here: the page is null as soon as the last record
  // is a clear screen, although the count above is not 0.
  return pathsArray_.empty() || pathsArray_.back()->pathType == kPathClearScreen;
}

// ---- drawing

void BoardCanvasView::finishNewPath(const BezierPathPtr& record, bool scaleWidth) {
  // The path and its line width must be complete before this call, since both are mapped here and
  // the record is then in the list.
  const Affine t = canvasTransform();
  if (!t.isIdentity()) {
    record->bezierPath = record->bezierPath.transformed(t);
    // The absolute value keeps the width positive when the view mirrors x: with a = -2 a width of
    // 3 becomes 6.
    if (scaleWidth) record->bezierPath.lineWidth *= std::fabs(t.a);
  }
  record->sequence = pathDataSequence_++;
  appendPath(record);
}

void BoardCanvasView::drawLine(const orb::LineOperateData& op) {
  auto r = canvas_draw_local::NewRecord(kPathStroke, op.operateType);
  r->lineColor = op.color;
  r->bezierPath.lineJoin = LineJoin::Round;
  r->bezierPath.lineCap = LineCap::Round;
  r->bezierPath.lineWidth = op.lineWidth;
  r->bezierPath.moveTo(op.beginPoint);
  // The end points are stored as drawn, not as a standardized rectangle, because the erase test
  // needs the real slope of the line.
  r->bezierPath.lineTo(op.endPoint);
  r->entityId = op.entityId;
  finishNewPath(r, true);
}

void BoardCanvasView::drawCircle(const orb::LineOperateData& op) {
  auto r = canvas_draw_local::NewRecord(kPathStroke, op.operateType);
  const double width = op.lineWidth;
  r->bezierPath = BoardPath::Oval(canvas_draw_local::SpannedRect(op.beginPoint, op.endPoint));
  // The assignment above replaces the whole path, so the width can only be set after it.
  r->bezierPath.lineWidth = width;
  r->lineColor = op.color;
  r->entityId = op.entityId;
  finishNewPath(r, true);
}

void BoardCanvasView::drawRectangle(const orb::LineOperateData& op) {
  auto r = canvas_draw_local::NewRecord(kPathStroke, op.operateType);
  const double width = op.lineWidth;
  r->bezierPath = BoardPath::Rectangle(canvas_draw_local::SpannedRect(op.beginPoint, op.endPoint));
  r->bezierPath.lineWidth = width;
  r->lineColor = op.color;
  r->entityId = op.entityId;
  finishNewPath(r, true);
}

void BoardCanvasView::drawPencilCurve(const orb::CurveOperateData& op) {
  // The record this piece continues: the last one (or, right after a clear
  // screen, the stroke that was being drawn when it came), else the latest
  // pencil stroke of the same entity.
  BezierPathPtr target;
  // Without an entity id there is nothing to match, so such a piece starts a stroke of its own.
  if (!op.entityId.empty() && !pathsArray_.empty()) {
    BezierPathPtr candidate = pathsArray_.back();
    if (candidate->pathType == kPathClearScreen && candidate->eraseGroup && !candidate->eraseGroup->empty()) {
      candidate = candidate->eraseGroup->back();
    }
    if (candidate->entityId == op.entityId) {
      target = candidate;
    } else {
      // Records of other entities may have been added between two pieces of a stroke, hence the
      // search from the newest backwards. The decrement inside the condition lets the unsigned
      // index stop at 0.
      for (size_t i = pathsArray_.size(); i-- > 0;) {
        const BezierPathPtr& r = pathsArray_[i];
        if (r->operateType == orb::kWbPencil && r->entityId == op.entityId) {
          target = r;
          break;
        }
      }
    }
  }

  if (target) {
    // The new points, mapped into the view the stored path is in.
    const size_t room = kMaxStrokePoints - std::min(kMaxStrokePoints, target->pointsArray.size());
    // Points past kMaxStrokePoints are dropped. Once the stroke is full, room is 0 and the piece
    // is ignored: no new record, no new generation.
    const size_t n = std::min(room, op.pointsArray.size());
    if (n == 0) return;
    const Affine t = canvasTransform();
    for (size_t i = 0; i < n; ++i) {
      const BoardPoint p = op.pointsArray[i];
      // pointsArray keeps the operation's own coordinates while bezierPath is in view coordinates;
      // the erase test maps the points itself and would map them twice if they were stored mapped.
      target->pointsArray.push_back(p);
      target->bezierPath.lineTo(t.apply(p));
    }
    // The record grew in place, so the list has no new tail for deltaSince to report.
    contentChanged();
    return;
  }

  auto r = canvas_draw_local::NewRecord(kPathStroke, op.operateType);
  r->lineColor = op.color;
  r->bezierPath.lineJoin = LineJoin::Round;
  r->bezierPath.lineCap = LineCap::Round;
  // This copy stays unscaled, while finishNewPath scales the path's own width with the view.
  r->lineWidth = op.lineWidth;
  r->bezierPath.lineWidth = op.lineWidth;
  r->entityId = op.entityId;
  const size_t n = std::min(kMaxStrokePoints, op.pointsArray.size());
  r->pointsArray.assign(op.pointsArray.begin(), op.pointsArray.begin() + n);
  canvas_draw_local::AddPolyline(r->bezierPath, r->pointsArray.data(), n);
  finishNewPath(r, true);
}

void BoardCanvasView::drawColorPenCurve(const orb::CurveOperateData& op) {
  // Unlike the pencil, a piece is not joined to an earlier stroke of the same entity: each
  // operation makes its own record.
  auto r = canvas_draw_local::NewRecord(kPathStroke, op.operateType);
  r->lineColor = op.color;
  r->bezierPath.lineJoin = LineJoin::Round;
  r->bezierPath.lineCap = LineCap::Round;
  r->bezierPath.lineWidth = op.lineWidth;  // the record's lineWidth stays 0
  r->entityId = op.entityId;
  const size_t n = std::min(kMaxStrokePoints, op.pointsArray.size());
  r->pointsArray.assign(op.pointsArray.begin(), op.pointsArray.begin() + n);
  canvas_draw_local::AddPolyline(r->bezierPath, r->pointsArray.data(), n);
  finishNewPath(r, true);
}

// ---- painting

void BoardCanvasView::paint(BoardPainter& painter) const {
  mtLogDebug(canvas_draw_local::kLogModule, "BoardCanvasView drawRect");
  paintPaths(painter, 0);
}

void BoardCanvasView::paintPaths(BoardPainter& painter, size_t first) const {
  if (first >= pathsArray_.size()) return;
  painter.save();
  painter.setBlend(Blend::SourceOver);
  painter.setDash({}, 0);
  for (size_t i = first; i < pathsArray_.size(); ++i) paintRecord(painter, *pathsArray_[i], 0);
  painter.restore();
}

void BoardCanvasView::beginPaths(BoardPainter& painter) const {
  // Opens the state that paintPathRange needs and leaves it open, so that a long list can be
  // painted in several ranges. endPaths must follow on the same painter to balance the save.
  painter.save();
  painter.setBlend(Blend::SourceOver);
  painter.setDash({}, 0);
}

void BoardCanvasView::paintPathRange(BoardPainter& painter, size_t first, size_t last) const {
  last = std::min(last, pathsArray_.size());
  for (size_t i = first; i < last; ++i) paintRecord(painter, *pathsArray_[i], 0);
}

void BoardCanvasView::endPaths(BoardPainter& painter) const { painter.restore(); }

void BoardCanvasView::paintPathsInPieces(BoardPainter& painter, size_t first, size_t piece) const {
  if (first >= pathsArray_.size()) return;
  painter.save();
  painter.setBlend(Blend::SourceOver);
  painter.setDash({}, 0);
  for (size_t i = first; i < pathsArray_.size(); ++i) paintRecord(painter, *pathsArray_[i], piece);
  painter.restore();
}

bool BoardCanvasView::paintStrokeGrowth(BoardPainter& painter, size_t index, size_t from, size_t piece) const {
  // from is the number of path elements already painted. It cannot be 0, because the growth starts
  // at element from - 1.
  if (index >= pathsArray_.size() || from == 0) return false;
  const BezierPathData& r = *pathsArray_[index];
  const std::vector<PathElement>& e = r.bezierPath.elements();
  // False means that nothing was painted: the record is no stroke, has not grown or is not a plain
  // polyline, so the caller has to paint it another way.
  if (r.pathType != kPathStroke || e.size() <= from || !canvas_draw_local::IsPolyline(e)) return false;
  painter.save();
  painter.setBlend(Blend::SourceOver);
  painter.setDash({}, 0);
  painter.setStroke(r.lineColor, r.bezierPath.lineWidth, r.bezierPath.lineJoin, r.bezierPath.lineCap);
  // Starting at the last painted point draws the segment that joins the old part to the new one.
  strokePieces(painter, r, from - 1, e.size(), piece);
  painter.restore();
  return true;
}

void BoardCanvasView::paintRecord(BoardPainter& painter, const BezierPathData& r, size_t piece) {
  if (r.bezierPath.isEmpty()) return;
  if (r.pathType == kPathStroke) {
    painter.setStroke(r.lineColor, r.bezierPath.lineWidth, r.bezierPath.lineJoin, r.bezierPath.lineCap);
    const std::vector<PathElement>& e = r.bezierPath.elements();
    // piece counts segments, and piece + 1 elements make just that many, so a path of this length
    // or shorter is stroked in one go. A piece of 0 turns splitting off.
    if (piece > 0 && e.size() > piece + 1 && canvas_draw_local::IsPolyline(e)) {
      strokePieces(painter, r, 0, e.size(), piece);
    } else {
      painter.strokePath(r.bezierPath);
    }
  } else if (r.pathType == kPathRectangleErase) {
    painter.save();
    // Clearing removes what earlier records painted, and later records draw over the hole, so the
    // place in the list matters. The inner save keeps this blend from reaching the next record.
    // Record kinds without a branch here paint nothing.
    painter.setBlend(Blend::Clear);
    painter.fillPath(r.bezierPath, 0xFF000000u);
    painter.restore();
  }
}

void BoardCanvasView::strokePieces(BoardPainter& painter, const BezierPathData& r, size_t from, size_t to,
                                   size_t piece) {
  const std::vector<PathElement>& e = r.bezierPath.elements();
  const size_t step = std::max<size_t>(piece, 1);
  size_t start = from;
  // With from 4, to 8 and piece 2 the parts are elements 4 to 6, then 6 and 7. Neighbouring parts
  // share a point, so no segment is lost between them, and the loop ends when a single point is
  // left.
  while (start + 1 < to) {
    const size_t end = std::min(to, start + step + 1);
    BoardPath part;
    part.lineWidth = r.bezierPath.lineWidth;
    part.lineJoin = r.bezierPath.lineJoin;
    part.lineCap = r.bezierPath.lineCap;
    part.moveTo(e[start].p);
    for (size_t i = start + 1; i < end; ++i) part.lineTo(e[i].p);
    painter.strokePath(part);
    start = end - 1;
  }
}

// ---- colours

BoardColor BoardCanvasView::colorFromValue(uint32_t value) {
  // The value is laid out as alpha, red, green, blue from the top byte down: 0x80FF0000 gives red
  // 1.0 and alpha 128 / 255.
  return BoardColor{((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0,
                    ((value >> 24) & 0xFF) / 255.0};
}

uint32_t BoardCanvasView::valueFromColor(const BoardColor& color) {
  auto component = [](double c) -> uint32_t {
    // Out-of-range input is clamped before the cast, since converting a NaN or a too large double
    // to an integer is undefined. A component of 0.5 gives 127.5 and is stored as 127.
    const double v = c * 255.0;
    if (!(v > 0)) return 0;  // also a NaN
    if (v >= 255) return 255;
    return static_cast<uint32_t>(v);  // truncated toward zero
  };
  return component(color.alpha) << 24 | component(color.red) << 16 | component(color.green) << 8 |
         component(color.blue);
}

}  // namespace wb
