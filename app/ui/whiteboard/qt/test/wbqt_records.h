/*
 * Builds the operation records that tests feed to a board, stamping each with the same tab id.
 * Lines and curves come from the canvastest builders, whose argument order differs from the one
 * here; bare, blackboard and picture records are filled in field by field. Strings and vectors
 * taken by value are moved into the record.
 */
#pragma once
// Operation records for the Qt backend's tests, made as the model makes them:
// the engine tests' builders, on the board's tab.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "canvas_ops_fixture.h"
#include "orb/whiteboard/whiteboardrecords.h"

namespace wbqttest {

inline const char* kTab = "tab-1";

// The id may be left out, as for a rectangle erase, and is then empty.
inline orb::OperationPtr MakeLine(int32_t type, orb::BoardPoint b, orb::BoardPoint e, uint32_t width, uint32_t color,
                                  std::string id = {}) {
  auto op = canvastest::LineRecord(type, b, e, std::move(id), width, color);
  op->tabId = kTab;
  return op;
}

// Keeps the concrete curve type, which MakeBlackboard's created list needs; MakeCurve gives the
// same record as a plain OperationPtr.
inline std::shared_ptr<orb::CurveOperateData> MakeCurveRecord(int32_t type, std::vector<orb::BoardPoint> points,
                                                              uint32_t width, uint32_t color, std::string id) {
  auto op = canvastest::Curve(std::move(id), std::move(points), width, color, type);
  op->tabId = kTab;
  return op;
}

inline orb::OperationPtr MakeCurve(int32_t type, std::vector<orb::BoardPoint> points, uint32_t width, uint32_t color,
                                   std::string id) {
  return MakeCurveRecord(type, std::move(points), width, color, std::move(id));
}

// For operations that carry nothing but their type, such as undo, redo and clear.
inline orb::OperationPtr MakeBare(int32_t type) {
  auto op = std::make_shared<orb::BaseOperateData>();
  op->tabId = kTab;
  op->operateType = type;
  return op;
}

// The created curves are held by shared pointer, not copied, so a caller that keeps one still
// refers to the record's own curve.
inline orb::OperationPtr MakeBlackboard(std::vector<orb::BoardPoint> region, std::vector<std::string> erased,
                                        std::vector<std::shared_ptr<const orb::CurveOperateData>> created) {
  auto op = std::make_shared<orb::BlackboardOperateData>();
  op->tabId = kTab;
  op->operateType = orb::kWbRegionErase;
  op->pointsArray = orb::PointList(std::move(region));
  op->eraseGraphsIdArray = std::move(erased);
  op->eraseCreateGraphsArray = std::move(created);
  return op;
}

// w and h are set independently of the file's pixel size: a 60 x 40 picture can be given a 120 x
// 80 frame.
inline orb::OperationPtr MakePicture(const std::string& path, orb::BoardPoint at, uint32_t w, uint32_t h,
                                     std::string id, bool insert) {
  auto op = std::make_shared<orb::ImageOperateData>();
  op->tabId = kTab;
  op->operateType = orb::kWbPicture;
  op->beginPoint = at;
  op->width = w;
  op->height = h;
  op->imageName = path;
  op->entityId = std::move(id);
  op->isInsert = insert;
  return op;
}

}  // namespace wbqttest
