/*
 * Turns short calls into operation records, feeds them to a canvas and reads its record lists back
 * as text. Shapes and both area erases are filled in by one two-point builder, and strokes and
 * created graphs by one point-list builder. A test passes the results to Draw, which applies them
 * in order, and compares Content or Labels with a literal string. The helpers share no state: each
 * builder call allocates a new record.
 */
#pragma once
// Builders of the model's operation records for the canvas tests, and a
// short text of a canvas's lists ("A B [erase] [clear]").

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "orb/whiteboard/whiteboardrecords.h"
#include "wb/boardcanvasview.h"

namespace canvastest {

using orb::BoardPoint;
using orb::OperationPtr;

inline std::shared_ptr<orb::LineOperateData> LineRecord(int32_t type, BoardPoint begin, BoardPoint end, std::string id,
                                                        uint32_t width, uint32_t color) {
  auto op = std::make_shared<orb::LineOperateData>();
  op->operateType = type;
  op->beginPoint = begin;
  op->endPoint = end;
  op->lineWidth = width;
  op->color = color;
  op->entityId = std::move(id);
  return op;
}

// With the default empty id the shape shows as "?" in the text form, so tests that check the
// content pass an id.
inline OperationPtr Shape(int32_t type, BoardPoint begin, BoardPoint end, std::string id = {}, uint32_t width = 2,
                          uint32_t color = 0xFF000000u) {
  return LineRecord(type, begin, end, std::move(id), width, color);
}

// Returns the concrete type, unlike Pencil, because RegionErase takes its created graphs as curve
// records and a base pointer would not convert.
inline std::shared_ptr<orb::CurveOperateData> Curve(std::string id, std::vector<BoardPoint> points, uint32_t width = 2,
                                                    uint32_t color = 0xFF000000u, int32_t type = orb::kWbPencil) {
  auto op = std::make_shared<orb::CurveOperateData>();
  op->operateType = type;
  op->pointsArray = orb::PointList(std::move(points));
  op->lineWidth = width;
  op->color = color;
  op->entityId = std::move(id);
  return op;
}

inline OperationPtr Pencil(std::string id, std::vector<BoardPoint> points, uint32_t width = 2,
                           uint32_t color = 0xFF000000u) {
  return Curve(std::move(id), std::move(points), width, color);
}

// Only the two corners matter, in either order; id, width and colour stay empty or zero.
inline OperationPtr Erase(BoardPoint begin, BoardPoint end) {
  return Shape(wb::BoardCanvasView::kEraseOperateType, begin, end, {}, 0, 0);
}

inline OperationPtr RectangleErase(BoardPoint begin, BoardPoint end) {
  return Shape(orb::kWbRectangleErase, begin, end, {}, 0, 0);
}

// The two vectors are independent: ids need not exist on the canvas, and graphs may come without
// ids being named. The default points serve tests that don't look at the eraser's path.
inline OperationPtr RegionErase(std::vector<std::string> ids,
                                std::vector<std::shared_ptr<const orb::CurveOperateData>> graphs,
                                std::vector<BoardPoint> points = {{0, 0}, {1, 1}}, uint32_t width = 10,
                                uint32_t height = 10) {
  auto op = std::make_shared<orb::BlackboardOperateData>();
  op->operateType = orb::kWbRegionErase;
  op->width = width;
  op->height = height;
  op->pointsArray = orb::PointList(std::move(points));
  op->eraseGraphsIdArray = std::move(ids);
  op->eraseCreateGraphsArray = std::move(graphs);
  return op;
}

inline OperationPtr Plain(int32_t type) {
  auto op = std::make_shared<orb::BaseOperateData>();
  op->operateType = type;
  return op;
}

inline OperationPtr Matrix(const orb::Affine& t) {
  auto op = std::make_shared<orb::MatrixOperateData>();
  op->operateType = orb::kWbMatrixScreen;
  op->transform = t;
  return op;
}

// The kind decides before the id, so an erase or clear record shows as its kind even if it has an
// id.
inline std::string RecordLabel(const wb::BezierPathData& r) {
  switch (r.pathType) {
    case wb::kPathEraseArea:
      return "[erase]";
    case wb::kPathRectangleErase:
      return "[rect]";
    case wb::kPathBlackboardErase:
      return "[region]";
    case wb::kPathClearScreen:
      return "[clear]";
    default:
      return r.entityId.empty() ? "?" : r.entityId;
  }
}

// An empty list gives an empty string. Entries must not be null, as each one is dereferenced.
inline std::string Labels(const wb::BezierPathList& list) {
  std::string out;
  // The space depends on the text so far being non-empty, which works because no label is ever
  // empty.
  for (const wb::BezierPathPtr& r : list) out += (out.empty() ? "" : " ") + RecordLabel(*r);
  return out;
}

// The content of the canvas, in order.
inline std::string Content(const wb::BoardCanvasView& canvas) { return Labels(canvas.pathsArray()); }

inline void Draw(wb::BoardCanvasView& canvas, const std::vector<OperationPtr>& ops) {
  for (const OperationPtr& op : ops) canvas.drawOperation(op);
}

}  // namespace canvastest
