// The canvas: erase, rectangle erase, region erase, the hit tests and the
// local eraser trail.
#include <algorithm>
#include <cmath>

#include "orb/uuidtext.h"
#include "wb/boardcanvasview.h"

namespace wb {

namespace canvas_erase_local {

// A box in single precision, as the shape tests compare.
struct FloatBox {
  float minX, maxX, minY, maxY;
};

FloatBox MakeFloatBox(BoardPoint p1, BoardPoint p2) {
  // The corners may come in any order. Rounding to single happens before the sorting, so both
  // boxes of a test are compared at the same precision.
  const float x1 = static_cast<float>(p1.x), x2 = static_cast<float>(p2.x);
  const float y1 = static_cast<float>(p1.y), y2 = static_cast<float>(p2.y);
  return FloatBox{std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2)};
}

bool BoxesOverlap(const FloatBox& p, const FloatBox& a) {
  // The bounds are closed, so boxes that only touch overlap: 0 to 5 meets 5 to 9.
  return a.minX <= p.maxX && p.minX <= a.maxX && a.minY <= p.maxY && p.minY <= a.maxY;
}

bool BoxInside(const FloatBox& p, const FloatBox& a) {
  return a.minX <= p.minX && p.maxX <= a.maxX && a.minY <= p.minY && p.maxY <= a.maxY;
}

// A corner sum in double, rounded to single, halved.
float Centre(double v1, double v2) {
  // Both corners are rounded to single first, as in MakeFloatBox, so the centre belongs to the
  // same box.
  return static_cast<float>(static_cast<double>(static_cast<float>(v1)) + static_cast<double>(static_cast<float>(v2))) *
         0.5f;
}

bool Within(float v, float lo, float hi) { return lo <= v && v <= hi; }

// The segment (x0, y0)-(x1, y1) meets the closed box (Liang-Barsky clipping).
bool SegmentMeetsBox(double x0, double y0, double x1, double y1, const FloatBox& a) {
  // A NaN has to be stopped here: comparisons with it are false, so the refusals below would not
  // catch it.
  if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1)) return false;
  const double minX = a.minX, maxX = a.maxX, minY = a.minY, maxY = a.maxY;
  auto inside = [&](double x, double y) { return minX <= x && x <= maxX && minY <= y && y <= maxY; };
  if (inside(x0, y0) || inside(x1, y1)) return true;
  const double dx = x1 - x0, dy = y1 - y0;
  double t0 = 0, t1 = 1;
  // For the segment (0, 5)-(10, 5) and a box from 4 to 6 both ways, the left side gives t0 = 0.4
  // and the right side t1 = 0.6. The two y entries are parallel with q = 1, so the segment is
  // inside from 0.4 to 0.6 and meets the box.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - minX, maxX - x0, y0 - minY, maxY - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      // The segment runs parallel to this side, and a negative q puts it wholly outside. This also
      // settles a segment of zero length, and it avoids a division by zero.
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    // A negative p means the segment enters across this side, which raises the start; a positive
    // one means it leaves, which lowers the end. Nothing is left once the start passes the end.
    if (p[i] < 0) {
      t0 = std::max(t0, r);
    } else {
      t1 = std::min(t1, r);
    }
    if (t0 > t1) return false;
  }
  return true;
}


}  // namespace canvas_erase_local

// ---- the shape tests

bool BoardCanvasView::isCurveDataInArea(BoardPoint p1, BoardPoint p2, BoardPoint a1, BoardPoint a2) {
  return canvas_erase_local::BoxesOverlap(canvas_erase_local::MakeFloatBox(p1, p2),
                                          canvas_erase_local::MakeFloatBox(a1, a2));
}

bool BoardCanvasView::isRectangleDataInArea(BoardPoint p1, BoardPoint p2, BoardPoint a1, BoardPoint a2) {
  // Only the outline counts: a rectangle from 0 to 100 is not hit by an area from 40 to 60, but an
  // area from 0 to 60 touches its edge and hits.
  const auto p = canvas_erase_local::MakeFloatBox(p1, p2);
  const auto a = canvas_erase_local::MakeFloatBox(a1, a2);
  if (!canvas_erase_local::BoxesOverlap(p, a)) return false;
  // The outline misses an area lying strictly inside the rectangle.
  return !(p.minX < a.minX && p.maxX > a.maxX && p.minY < a.minY && p.maxY > a.maxY);
}

bool BoardCanvasView::isCircleDataInArea(BoardPoint p1, BoardPoint p2, BoardPoint a1, BoardPoint a2) {
  using canvas_erase_local::Within;
  const auto p = canvas_erase_local::MakeFloatBox(p1, p2);
  const auto a = canvas_erase_local::MakeFloatBox(a1, a2);
  const float w = p.maxX - p.minX, h = p.maxY - p.minY;
  // The maths below uses a single radius, so a box that is not square is refused; isOvalDataInArea
  // handles those.
  if (w != h) return false;
  if (!canvas_erase_local::BoxesOverlap(p, a)) return false;
  // A circle wholly inside the area may cross none of the area's edges, so the edge tests below
  // could miss it.
  if (canvas_erase_local::BoxInside(p, a)) return true;
  const float cx = canvas_erase_local::Centre(p1.x, p2.x), cy = canvas_erase_local::Centre(p1.y, p2.y);
  const float r = w * 0.5f, r2 = r * r;
  // the vertical edges against the outline
  for (const float x : {a.minX, a.maxX}) {
    // For a circle in the box 0 to 10, the edge x = 8 gives d = 25 - 9 = 16 and s = 4, so the
    // outline crosses at y = 9 and y = 1. A negative d means the edge passes beside the circle.
    const float d = r2 - (x - cx) * (x - cx);
    if (d >= 0) {
      const float s = std::sqrt(d);
      if (Within(cy + s, a.minY, a.maxY) || Within(cy - s, a.minY, a.maxY)) return true;
    }
  }
  // the horizontal edges against the chord
  for (const float y : {a.minY, a.maxY}) {
    const float d = r2 - (y - cy) * (y - cy);
    if (d >= 0) {
      const float s = std::sqrt(d);
      // The whole chord counts, not just its ends, so an area inside the circle is a hit, unlike
      // with a rectangle. For the same circle and an area from 4 to 6, y = 4 gives a chord from
      // about 0.1 to 9.9, which covers the area's edge.
      if (cx + s >= a.minX && cx - s <= a.maxX) return true;
    }
  }
  // The boxes overlap but the circle is not reached, as with a small area in a corner of its box.
  return false;
}

bool BoardCanvasView::isOvalDataInArea(BoardPoint p1, BoardPoint p2, BoardPoint a1, BoardPoint a2) {
  using canvas_erase_local::Within;
  const auto p = canvas_erase_local::MakeFloatBox(p1, p2);
  const auto a = canvas_erase_local::MakeFloatBox(a1, a2);
  if (!canvas_erase_local::BoxesOverlap(p, a)) return false;
  if (canvas_erase_local::BoxInside(p, a)) return true;
  const float cx = canvas_erase_local::Centre(p1.x, p2.x), cy = canvas_erase_local::Centre(p1.y, p2.y);
  const float rx = (p.maxX - p.minX) * 0.5f, ry = (p.maxY - p.minY) * 0.5f;
  for (const float x : {a.minX, a.maxX}) {
    // The same test as for the circle, with each axis scaled by its own radius. In a 20 by 10 oval
    // at the origin the edge x = 16 gives k = 1 - 36 / 100 = 0.64 and s = 4, so y is 9 or 1. With
    // rx = 0 this pair of edges drops out and the horizontal pair decides.
    const float k = 1.0f - (x - cx) * (x - cx) / (rx * rx);
    if (k >= 0) {  // an infinite or undefined k fails here
      const float s = std::sqrt(ry * ry * k);
      if (Within(cy + s, a.minY, a.maxY) || Within(cy - s, a.minY, a.maxY)) return true;
    }
  }
  for (const float y : {a.minY, a.maxY}) {
    const float k = 1.0f - (y - cy) * (y - cy) / (ry * ry);
    if (k >= 0) {
      const float s = std::sqrt(rx * rx * k);
      if (cx + s >= a.minX && cx - s <= a.maxX) return true;
    }
  }
  return false;
}

// The straight line from p1 to p2 (its end points, not its bounds) meets
// the closed area.
bool BoardCanvasView::isLineDataInArea(BoardPoint p1, BoardPoint p2, BoardPoint a1, BoardPoint a2) {
  const auto a = canvas_erase_local::MakeFloatBox(a1, a2);
  // A slanted line can miss an area that its bounds overlap, so the segment itself is clipped.
  return canvas_erase_local::SegmentMeetsBox(static_cast<float>(p1.x), static_cast<float>(p1.y),
                                             static_cast<float>(p2.x), static_cast<float>(p2.y), a);
}

bool BoardCanvasView::isLinePathInEraseArea(const Rect& path, const Rect& area) {
  // The rectangle stands for the line from its origin to the opposite corner. A negative size is
  // kept, since it carries the direction of the slope.
  return isLineDataInArea({path.x, path.y}, {path.x + path.width, path.y + path.height}, {area.x, area.y},
                          {area.x + area.width, area.y + area.height});
}

bool BoardCanvasView::isCirclePathInEraseArea(const Rect& path, const Rect& area) {
  const BoardPoint p1{path.x, path.y}, p2{path.x + path.width, path.y + path.height};
  const BoardPoint a1{area.x, area.y}, a2{area.x + area.width, area.y + area.height};
  return path.width == path.height ? isCircleDataInArea(p1, p2, a1, a2) : isOvalDataInArea(p1, p2, a1, a2);
}

bool BoardCanvasView::isRectanglePathInEraseArea(const Rect& path, const Rect& area) {
  return isRectangleDataInArea({path.x, path.y}, {path.x + path.width, path.y + path.height}, {area.x, area.y},
                               {area.x + area.width, area.y + area.height});
}

bool BoardCanvasView::isBeizierPathInEraseArea(const BezierPathData& record, const Rect& area) const {
  // Erase areas, region erases and clear screens in the list are not strokes, so an eraser does
  // not collect them. Both the area and the record's path are in view coordinates.
  if (record.pathType != kPathStroke || area.isNull()) return false;
  const Rect b = record.bezierPath.bounds();
  if (b.isNull()) return false;
  const BoardPoint p1{b.x, b.y}, p2{b.x + b.width, b.y + b.height};
  const BoardPoint a1{area.x, area.y}, a2{area.x + area.width, area.y + area.height};
  switch (record.operateType) {
    case orb::kWbLine: {
      // Every segment of the path (a line has one; a lone point is tested as one).
      const std::vector<PathElement>& e = record.bezierPath.elements();
      if (e.size() == 1) return isLineDataInArea(e[0].p, e[0].p, a1, a2);
      for (size_t i = 1; i < e.size(); ++i) {
        // A move starts a new subpath, and the gap before it is not drawn, so it must not be
        // tested as a segment.
        if (e[i].kind == PathElement::MoveTo) continue;
        if (isLineDataInArea(e[i - 1].p, e[i].p, a1, a2)) return true;
      }
      return false;
    }
    case orb::kWbCircle:
      return b.width == b.height ? isCircleDataInArea(p1, p2, a1, a2) : isOvalDataInArea(p1, p2, a1, a2);
    case orb::kWbRectangle:
      return isRectangleDataInArea(p1, p2, a1, a2);
    case orb::kWbPencil:
    case orb::kWbColorPen: {
      // The bounds are a cheap refusal that spares the walk over the points.
      if (!isCurveDataInArea(p1, p2, a1, a2)) return false;
      const Affine t = canvasTransform();
      for (const BoardPoint& point : record.pointsArray) {
        // pointsArray holds the operation's coordinates, so each point is mapped into the view
        // before it is compared with the area.
        if (isPointDataInArea(t.apply(point), a1, a2)) return true;
      }
      return false;
    }
    default:
      return false;
  }
}

// ---- erase

void BoardCanvasView::drawErase(const orb::LineOperateData& op) {
  auto r = std::make_shared<BezierPathData>();
  r->pathType = kPathEraseArea;
  r->operateType = op.operateType;
  r->bezierPath = BoardPath::Rectangle(
      Rect{op.beginPoint.x, op.beginPoint.y, op.endPoint.x - op.beginPoint.x, op.endPoint.y - op.beginPoint.y});
  // The area joins the list before the search. It stays there, because the search only takes
  // strokes. Its width is not scaled, as the area is never stroked.
  finishNewPath(r, false);
  erasePaths(r);
}

void BoardCanvasView::erasePaths(const BezierPathPtr& eraseRecord) {
  if (!eraseRecord || pathsArray_.empty()) return;
  const Rect area = eraseRecord->bezierPath.bounds();
  auto group = std::make_shared<EraseGroup>();
  BezierPathList kept;
  kept.reserve(pathsArray_.size());
  for (BezierPathPtr& r : pathsArray_) {
    if (isBeizierPathInEraseArea(*r, area)) {
      // The test above has to come before the move, which leaves a null pointer in the old list.
      // That list is dropped after the swap, and both new lists keep the drawing order.
      group->push_back(std::move(r));
    } else {
      kept.push_back(std::move(r));
    }
  }
  pathsArray_.swap(kept);
  // The group is pushed even when it is empty, and only after pathsArray_ has been reduced to the
  // kept records.
  pushGroup(*eraseRecord, group, false);
  // If nothing was hit, the operation was a plain append, and a painter can still catch up from
  // the tail.
  if (!group->empty()) contentChanged();
}

// ---- rectangle erase

void BoardCanvasView::drawRectangleErase(const orb::LineOperateData& op) {
  // No record is removed here. The rectangle takes its place in the list, and paintRecord clears
  // the pixels under it when its turn comes.
  auto r = std::make_shared<BezierPathData>();
  r->pathType = kPathRectangleErase;
  r->operateType = op.operateType;
  r->bezierPath = BoardPath::Rectangle(
      Rect{op.beginPoint.x, op.beginPoint.y, op.endPoint.x - op.beginPoint.x, op.endPoint.y - op.beginPoint.y});
  finishNewPath(r, false);
}

// ---- region erase

void BoardCanvasView::drawBlackboardErase(const orb::BlackboardOperateData& op) {
  auto k = std::make_shared<BezierPathData>();
  // The stroke is as thick as the larger side of the eraser: 30 by 12 gives 30.
  k->bezierPath.lineWidth = std::max(op.width, op.height);
  k->bezierPath.lineJoin = LineJoin::Round;
  k->bezierPath.lineCap = LineCap::Round;
  k->pointsArray = op.pointsArray.toVector();
  for (size_t i = 0; i < k->pointsArray.size(); ++i) {
    if (i == 0) {
      k->bezierPath.moveTo(k->pointsArray[i]);
    } else {
      k->bezierPath.lineTo(k->pointsArray[i]);
    }
  }
  k->pathType = kPathBlackboardErase;
  k->operateType = op.operateType;
  const Affine t = canvasTransform();
  if (!t.isIdentity()) {
    // The eraser keeps its size on the screen at any zoom, so only the path's points follow the
    // view. This is why finishNewPath is not used here.
    const double width = k->bezierPath.lineWidth;  // not scaled
    k->bezierPath = k->bezierPath.transformed(t);
    k->bezierPath.lineWidth = width;
  }
  k->sequence = pathDataSequence_++;
  // The order matters: the named graphs go first, then the replacements are appended. The other
  // way round, a replacement with an erased id would be removed at once.
  blackboardErasePaths(op, *k);
  if (!op.eraseCreateGraphsArray.empty()) drawEraseCreateGraphsWithBlackboardErase(op, k);
  // With two replacement graphs they have ranks 0 and 1 and the erase has rank 2, all under one
  // sequence number. This matches the list, where the erase follows its graphs.
  k->sequenceRank = static_cast<uint32_t>(k->eraseCreateGraphsArray.size());
  appendPath(k);
}

void BoardCanvasView::blackboardErasePaths(const orb::BlackboardOperateData& op, BezierPathData& record) {
  auto group = std::make_shared<EraseGroup>();
  for (const std::string& id : op.eraseGraphsIdArray) {
    // An empty id would match every record without an entity, such as the erase areas.
    if (id.empty()) continue;
    // The list is rebuilt only for an id that is present. An id given twice is found the first
    // time and skipped the second.
    if (std::none_of(pathsArray_.begin(), pathsArray_.end(),
                     [&](const BezierPathPtr& r) { return r->entityId == id; })) {
      continue;
    }
    BezierPathList kept;
    kept.reserve(pathsArray_.size());
    for (BezierPathPtr& r : pathsArray_) {
      if (r->entityId == id) {
        group->push_back(std::move(r));
      } else {
        kept.push_back(std::move(r));
      }
    }
    pathsArray_.swap(kept);
  }
  pushGroup(record, group, false);
  if (!group->empty()) contentChanged();
}

void BoardCanvasView::drawEraseCreateGraphsWithBlackboardErase(const orb::BlackboardOperateData& op,
                                                               const BezierPathPtr& record) {
  if (!record) return;
  // The array is filled anew, so a repeated call does not keep graphs from an earlier one.
  record->eraseCreateGraphsArray.clear();
  const Affine t = canvasTransform();
  uint32_t rank = 0;
  for (const std::shared_ptr<const orb::CurveOperateData>& g : op.eraseCreateGraphsArray) {
    if (!g) continue;
    auto r = std::make_shared<BezierPathData>();
    r->pathType = kPathStroke;
    r->operateType = g->operateType;
    r->lineColor = g->color;
    r->bezierPath.lineJoin = LineJoin::Round;
    r->bezierPath.lineCap = LineCap::Round;
    r->bezierPath.lineWidth = g->lineWidth;
    // The unscaled width is kept here, while the path's own width follows the view below.
    r->lineWidth = g->lineWidth;
    r->entityId = g->entityId;
    r->isEraseCreateGraph = true;
    const size_t n = std::min(kMaxStrokePoints, g->pointsArray.size());
    r->pointsArray.assign(g->pointsArray.begin(), g->pointsArray.begin() + n);
    for (size_t i = 0; i < n; ++i) {
      if (i == 0) {
        r->bezierPath.moveTo(r->pointsArray[i]);
      } else {
        r->bezierPath.lineTo(r->pointsArray[i]);
      }
    }
    if (!t.isIdentity()) {
      r->bezierPath = r->bezierPath.transformed(t);
      r->bezierPath.lineWidth *= std::fabs(t.a);
    }
    r->sequence = record->sequence;
    // A null graph was skipped above and uses no rank, so the ranks run on without gaps.
    r->sequenceRank = rank++;
    // The erase record and the content share this record. A change made through one is seen
    // through the other, which is why applyChange keeps a set of the records it has visited.
    record->eraseCreateGraphsArray.push_back(r);
    appendPath(r);
  }
}

void BoardCanvasView::updateBlackboardEraseCreateGraphsArrayWithBlackboardEraseData(BezierPathData& record,
                                                                                    const Affine& t) {
  // The graphs may also be in the content, where they move too. Do not use this on a record that
  // applyChange has just mapped, or its graphs are mapped twice.
  for (const BezierPathPtr& g : record.eraseCreateGraphsArray) {
    g->bezierPath = g->bezierPath.transformed(t);
    g->bezierPath.lineWidth *= std::fabs(t.a);
  }
}

// ---- the local eraser trail

void BoardCanvasView::drawLocalOperation(const orb::OperationPtr& op) {
  // Other kinds leave no local trail. The trail lives in localPathsArray_, so the content and its
  // generation stay as they are.
  if (!op || op->operateType != orb::kWbRegionErase) return;
  if (const auto* erase = orb::OperationAs<orb::BlackboardOperateData>(op)) drawLocalBlackboardErase(*erase);
}

void BoardCanvasView::drawLocalBlackboardErase(const orb::BlackboardOperateData& op) {
  BezierPathPtr r;
  // A trail of the same kind is continued until drawOperation clears the list; after that the next
  // call starts a new one.
  if (!localPathsArray_.empty() && localPathsArray_.back()->operateType == op.operateType) {
    r = localPathsArray_.back();
  } else {
    r = std::make_shared<BezierPathData>();
    localPathsArray_.push_back(r);
  }
  r->bezierPath.lineWidth = std::max(op.width, op.height);
  r->bezierPath.lineJoin = LineJoin::Round;
  r->bezierPath.lineCap = LineCap::Round;
  // The operation carries the whole gesture each time: only the points the
  // trail does not hold yet.
  for (size_t i = r->pointsArray.size(); i < op.pointsArray.size(); ++i) {
    // If the trail holds 3 points and the operation brings 5, only those at index 3 and 4 are
    // added. An operation with no more points than the trail adds none.
    r->pointsArray.push_back(op.pointsArray[i]);
    r->bezierPath.lineTo(op.pointsArray[i]);
  }
  r->pathType = kPathBlackboardErase;
  r->operateType = op.operateType;
}

std::shared_ptr<orb::CurveOperateData> BoardCanvasView::getCurveOperateDataWithBezierPathData(
    const BezierPathData& record, const std::vector<BoardPoint>& points) {
  auto c = std::make_shared<orb::CurveOperateData>();
  // The caller chooses the points, which may be just a part of the stroke; colour, kind and the
  // unscaled width come from the record.
  c->pointsArray = orb::PointList(points);
  c->lineWidth = record.lineWidth;
  c->color = record.lineColor;
  c->isFinished = true;
  // Each call gives a new id, so several curves cut from one stroke can be told apart and erased
  // singly.
  c->entityId = orb::NewUuidText();
  c->operateType = record.operateType;
  return c;
}

}  // namespace wb
