// The view's gestures on the current board as the whiteboard adapter's
// requests: each gesture's points through the inverse of the view's
// transform into pixels, the fixed-width structs zero-filled, texts cut at
// their widths; undo and redo with the current board's counters.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "datameeting_matrixtext.h"
#include "datameeting_pixels.h"
#include "orb/apirecords.h"
#include "orb/whiteboard/datameetingmodel.h"

namespace orb {

namespace dmrequests_local {

// The pencil and colour-pen point lists, the region-erase path, its ids and
// pieces: the room of the structs.
constexpr size_t kStrokePoints = 3000;
// Each count is cut to one of these limits before its loop fills the struct's array; what lies
// beyond is dropped without a log line.
constexpr size_t kErasePathPoints = 3001;
constexpr size_t kEraseIds = 64;
constexpr size_t kErasePieces = 128;
constexpr size_t kPiecePoints = 3000;
constexpr uint32_t kPieceCanvasWidth = 1920;
constexpr uint32_t kPieceCanvasHeight = 1080;

using dmpixels::toInt;
using dmpixels::toUint;

// One colour component × 255 truncated, kept as it is (no clamp, no mask):
// the caller's arithmetic wraps as the unsigned sum does.
uint32_t component(double value) {
  const double t = std::trunc(value * 255.0);
  // Not a number and the infinities give 0. Other values are held to the signed 32-bit range so
  // that the conversion is defined, and the last cast wraps modulo 2^32: -0.5 gives -127, kept as
  // 4294967169.
  if (!std::isfinite(t)) return 0;
  const double bounded = std::fmax(-2147483648.0, std::fmin(2147483647.0, t));
  return static_cast<uint32_t>(static_cast<int64_t>(bounded));
}

// A board point through the inverse into whole pixels (truncated toward zero).
TDCSWbPoint_Api toPixels(BoardPoint point, const Affine& inverse, double screenScale) {
  // Example with the identity and a scale of 2: (10.6, -3.2) becomes (21.2, -6.4) and goes out as
  // (21, -6).
  const BoardPoint p = inverse.isIdentity() ? point : inverse.apply(point);
  return TDCSWbPoint_Api{toInt(p.x * screenScale), toInt(p.y * screenScale)};
}

}  // namespace dmrequests_local

// ---- conversions

uint32_t DataMeetingModel::valueFromColor(double red, double green, double blue, double alpha) {
  using dmrequests_local::component;
  // Alpha is the top byte, then red, green and blue: opaque red (1, 0, 0, 1) gives 0xFFFF0000. The
  // parts are added, not masked, so one above 255 carries into its neighbour: a green of 2.0 is
  // 510, and 510 × 256 = 0x1FE00 adds 1 to the red byte.
  return component(alpha) * (1u << 24) + component(red) * (1u << 16) + component(green) * (1u << 8) + component(blue);
}

// ---- request helpers

bool DataMeetingModel::fillRequestHeader(TDCSOperReq_Api& header, std::string& tabId, const char* what) const {
  // Zeroed before the check, so a false return leaves an empty header, not an unset one.
  std::memset(&header, 0, sizeof header);
  // Read once and handed back: callers put this same tab id in the request's body, so header and
  // body name one board even if the current board changes meanwhile.
  tabId = currentTabId();
  if (tabId.empty()) {
    logLine(std::string(what) + ": no current board, nothing sent");
    return false;
  }
  apirecords::copyField(header.achConfe164, meetingE164(), 64);
  apirecords::copyField(header.achTabid, tabId, 64);
  header.dwWbpageid = 0;
  return true;
}

// Gestures come in the view's coordinates and the requests hold the board's. With a view enlarged
// by 2 and shifted by 10, x = 30 goes back to (30 − 10) / 2 = 10. On nullopt the gesture cannot be
// mapped, and the callers return without sending.
std::optional<Affine> DataMeetingModel::requestInverse(const Affine& transform, const char* what) {
  if (transform.isIdentity()) return transform;
  auto inverse = transform.Invert();
  if (!inverse) logLine(std::string(what) + ": the view's transform cannot be inverted, nothing sent");
  return inverse;
}

// The three shapes differ only in their struct and request.
template <class Info, class Shape>
void DataMeetingModel::sendShape(BoardPoint begin, BoardPoint end, const Affine& transform, Shape Info::*shape,
                                 uint32_t (DcsForwarders::*request)(const TDCSOperReq_Api*, const Info*),
                                 const char* what) {
  // shape picks the member of Info to fill, and request the forwarder's method that sends it. Info
  // must come out the same from both, so a struct paired with another shape's request does not
  // compile.
  TDCSOperReq_Api header;
  std::string tabId;
  if (!fillRequestHeader(header, tabId, what)) return;
  const double scale = screenScale();
  const auto inverse = requestInverse(transform, what);
  if (!inverse) return;
  Info info;
  std::memset(&info, 0, sizeof info);
  apirecords::copyField(info.achTabid, tabId, 64);
  info.dwSubpageid = 0;
  Shape& s = info.*shape;
  // A new id per call, so each call makes an entity of its own.
  apirecords::copyField(s.tEntity.achEntityid, newUuid(), 64);
  s.tEntity.bLock = 0;
  s.tBeginpt = dmrequests_local::toPixels(begin, *inverse, scale);
  s.tEndpt = dmrequests_local::toPixels(end, *inverse, scale);
  s.dwLinewidth = lineWidth();
  s.dwRgb = lineColor();
  (deps_.forwarders.get()->*request)(&header, &info);
}

// ---- local drawing requests

void DataMeetingModel::lineOperate(BoardPoint begin, BoardPoint end, const Affine& transform) {
  sendShape(begin, end, transform, &TDCSWbLineOperInfo_Api::tLine, &DcsForwarders::DCSOperLineOperInfoCmd,
            "lineOperate");
}

void DataMeetingModel::circleOperate(BoardPoint begin, BoardPoint end, const Affine& transform) {
  sendShape(begin, end, transform, &TDCSWbCircleOperInfo_Api::tCircle, &DcsForwarders::DCSOperCircleOperInfoCmd,
            "circleOperate");
}

void DataMeetingModel::rectangleOperate(BoardPoint begin, BoardPoint end, const Affine& transform) {
  sendShape(begin, end, transform, &TDCSWbRectangleOperInfo_Api::tRectangle,
            &DcsForwarders::DCSOperRectangleOperInfoCmd, "rectangleOperate");
}

void DataMeetingModel::pencilOperate(std::span<const BoardPoint> points, const Affine& transform,
                                     const std::string& pencilEntityId, bool finished) {
  // The entity id comes from the caller, not from newUuid(), so several calls can carry one stroke
  // under the same id, with finished true on the last.
  TDCSOperReq_Api header;
  std::string tabId;
  if (!fillRequestHeader(header, tabId, "pencilOperate")) return;
  const double scale = screenScale();
  const auto inverse = requestInverse(transform, "pencilOperate");
  if (!inverse) return;
  auto info = std::make_unique<TDCSWbPencilOperInfo_Api>();
  std::memset(info.get(), 0, sizeof *info);
  apirecords::copyField(info->achTabid, tabId, 64);
  info->bFinished = finished ? 1 : 0;
  TDCSWbPencil_Api& pencil = info->tPencil;
  // Of 3500 points the first 3000 are sent. An empty span still sends a request, with a count of
  // 0.
  const size_t count = std::min(points.size(), dmrequests_local::kStrokePoints);
  pencil.dwCount = static_cast<uint32_t>(count);
  for (size_t i = 0; i < count; ++i) pencil.atList[i] = dmrequests_local::toPixels(points[i], *inverse, scale);
  pencil.dwLinewidth = lineWidth();
  pencil.dwRgb = lineColor();
  apirecords::copyField(pencil.tEntity.achEntityid, pencilEntityId, 64);
  deps_.forwarders->DCSOperPencilOperInfoCmd(&header, info.get());
}

// Takes no transform: the points are used as board coordinates and only scaled to pixels. Unlike
// pencilOperate, each call makes a new id and sets no finished flag.
void DataMeetingModel::colorPenOperate(std::span<const BoardPoint> points) {
  TDCSOperReq_Api header;
  std::string tabId;
  if (!fillRequestHeader(header, tabId, "colorPenOperate")) return;
  const double scale = screenScale();
  auto info = std::make_unique<TDCSWbColorPenOperInfo_Api>();
  std::memset(info.get(), 0, sizeof *info);
  apirecords::copyField(info->achTabid, tabId, 64);
  TDCSWbColorPen_Api& pen = info->tColoepen;
  const size_t count = std::min(points.size(), dmrequests_local::kStrokePoints);
  pen.dwCount = static_cast<uint32_t>(count);
  for (size_t i = 0; i < count; ++i) pen.atList[i] = dmrequests_local::toPixels(points[i], Affine::Identity(), scale);
  pen.dwLinewidth = lineWidth();
  pen.dwRgb = lineColor();
  apirecords::copyField(pen.tEntity.achEntityid, newUuid(), 64);
  deps_.forwarders->DCSOperColorPenOperInfoCmd(&header, info.get());
}

void DataMeetingModel::rectangleEraseOperate(BoardPoint begin, BoardPoint end, const Affine& transform) {
  TDCSOperReq_Api header;
  std::string tabId;
  if (!fillRequestHeader(header, tabId, "rectangleEraseOperate")) return;
  const double scale = screenScale();
  const auto inverse = requestInverse(transform, "rectangleEraseOperate");
  if (!inverse) return;
  TDCSWbEraseOperInfo_Api info;
  std::memset(&info, 0, sizeof info);
  apirecords::copyField(info.achTabid, tabId, 64);
  // The corners are not sorted: a drag toward the upper left sends a begin point greater than the
  // end point.
  info.tBeginpt = dmrequests_local::toPixels(begin, *inverse, scale);
  info.tEndpt = dmrequests_local::toPixels(end, *inverse, scale);
  info.bPexdora = 0;
  deps_.forwarders->DCSOperEraseOperInfoCmd(&header, &info);
}

// Sends an erase path together with its outcome: the ids of the erased graphs and the pieces
// created from them. The path is in view coordinates and goes through the inverse; the pieces are
// taken as board coordinates and only scaled.
void DataMeetingModel::regionEraseOperate(
    std::span<const BoardPoint> points, double width, double height, const Affine& transform,
    const std::vector<std::string>& eraseGraphsIdArray,
    const std::vector<std::shared_ptr<const CurveOperateData>>& eraseCreateGraphsArray) {
  TDCSOperReq_Api header;
  std::string tabId;
  if (!fillRequestHeader(header, tabId, "regionEraseOperate")) return;
  const double scale = screenScale();
  const auto inverse = requestInverse(transform, "regionEraseOperate");
  if (!inverse) return;
  // About 3 MB: taken from the heap for this one request.
  auto info = std::make_unique<TDCSWbReginEraseOperInfo_Api>();
  std::memset(info.get(), 0, sizeof *info);
  apirecords::copyField(info->achTabid, tabId, 64);
  apirecords::copyField(info->achGraphsid, newUuid(), 128);
  // Only the screen scale applies here, not the view's transform: at a scale of 2 a width of 15.4
  // is 30.8 and goes out as 30.
  info->dwErasewidth = dmrequests_local::toUint(width * scale);
  info->dwEraseheight = dmrequests_local::toUint(height * scale);
  const size_t pathCount = std::min(points.size(), dmrequests_local::kErasePathPoints);
  info->dwPointNum = static_cast<uint32_t>(pathCount);
  for (size_t i = 0; i < pathCount; ++i) info->atPoint[i] = dmrequests_local::toPixels(points[i], *inverse, scale);
  // Without erased ids the request carries the path alone; pieces passed without ids are not sent.
  if (!eraseGraphsIdArray.empty()) {
    const size_t idCount = std::min(eraseGraphsIdArray.size(), dmrequests_local::kEraseIds);
    logLine("eraseGraphsIdArray.count=" + std::to_string(idCount));
    info->dwEraseGraphsIdNum = static_cast<uint32_t>(idCount);
    for (size_t i = 0; i < idCount; ++i) apirecords::copyField(info->achEraseGraphsId[i], eraseGraphsIdArray[i], 64);
    const size_t pieceCount = std::min(eraseCreateGraphsArray.size(), dmrequests_local::kErasePieces);
    logLine("eraseCreateGraphsArray.count=" + std::to_string(pieceCount));
    info->dwCreateGraphCount = static_cast<uint32_t>(pieceCount);
    for (size_t i = 0; i < pieceCount; ++i) {
      const CurveOperateData* piece = eraseCreateGraphsArray[i].get();
      // A skipped piece keeps its index: its slot stays zero-filled and dwCreateGraphCount still
      // counts it, so later pieces do not move up.
      if (piece == nullptr || (piece->operateType != kWbPencil && piece->operateType != kWbColorPen)) continue;
      TDCSWbEraseCreateGraphs_Api& slot = info->atCreateGraphList[i];
      slot.bIsFinished = 1;
      slot.bIsOstrel = 0;
      apirecords::copyField(slot.achGraphType, piece->operateType == kWbPencil ? "PEN" : "COLOR_PEN");
      // 63 characters: the 64-byte slot keeps its terminating zero (ids are 36).
      apirecords::copyField(slot.achEntityId, piece->entityId);
      const size_t n = std::min(piece->pointsArray.size(), dmrequests_local::kPiecePoints);
      slot.dwPointNum = static_cast<uint32_t>(n);
      for (size_t k = 0; k < n; ++k)
        slot.atPoint[k] = dmrequests_local::toPixels(piece->pointsArray[k], Affine::Identity(), scale);
      // The piece's own width and colour, not the current pen settings, which may have changed
      // since the stroke was drawn.
      slot.dwLineWidth = piece->lineWidth;
      slot.dwLineRgb = piece->color;
      slot.dwCanvasWidth = dmrequests_local::kPieceCanvasWidth;
      slot.dwCanvasHeight = dmrequests_local::kPieceCanvasHeight;
    }
  }
  deps_.forwarders->DCSOperReginEraseCmd(&header, info.get());
}

void DataMeetingModel::fullScreenOperate(const Affine& transform) {
  TDCSOperReq_Api header;
  std::string tabId;
  if (!fillRequestHeader(header, tabId, "fullScreenOperate")) return;
  TDCSWbDisPlayInfo_Api info;
  std::memset(&info, 0, sizeof info);
  apirecords::copyField(info.achTabid, tabId, 64);
  // The transform goes out as it is, not inverted, since it describes the view itself. At a scale
  // of 2, a tx of 10 points is written as "20.000000". A transform that is not finite stops the
  // request.
  if (!matrixtext::writeMatrixText(transform, screenScale(), info.achMatrixvalue)) {
    logLine("fullScreenOperate: the transform cannot be written, nothing sent");
    return;
  }
  deps_.forwarders->DCSOperFullScreenCmd(&header, &info);
}

void DataMeetingModel::dragPictureOperate(const std::string& entityId, const Affine& transform) {
  if (entityId.empty()) {
    logLine("dragPictureOperate: no picture, nothing sent");
    return;
  }
  TDCSOperReq_Api header;
  std::string tabId;
  if (!fillRequestHeader(header, tabId, "dragPictureOperate")) return;
  auto info = std::make_unique<TDCSWbPitchPicOperInfo_Api>();
  std::memset(info.get(), 0, sizeof *info);
  apirecords::copyField(info->achTabid, tabId, 64);
  // The struct holds a list, and this request fills its first entry alone, so the count has to be
  // 1.
  info->dwGraphsinfoNum = 1;
  apirecords::copyField(info->atGraphsinfo[0].achGraphsid, entityId, 128);
  if (!matrixtext::writeMatrixText(transform, screenScale(), info->atGraphsinfo[0].achMatrixvalue)) {
    logLine("dragPictureOperate: the transform cannot be written, nothing sent");
    return;
  }
  deps_.forwarders->DCSOperPitchPicDragCmd(&header, info.get());
}

// Only asks for the deletion: no record is handed to the view or filed from here.
void DataMeetingModel::deletePictureOperate(const std::string& entityId) {
  if (entityId.empty()) {
    logLine("deletePictureOperate: no picture, nothing sent");
    return;
  }
  TDCSOperReq_Api header;
  std::string tabId;
  if (!fillRequestHeader(header, tabId, "deletePictureOperate")) return;
  auto info = std::make_unique<TDCSWbDelPicOperInfo_Api>();
  std::memset(info.get(), 0, sizeof *info);
  apirecords::copyField(info->achTabid, tabId, 64);
  info->dwGraphsidNum = 1;
  apirecords::copyField(info->achGraphsid[0], entityId, 128);
  deps_.forwarders->DCSOperPitchPicDelCmd(&header, info.get());
}

void DataMeetingModel::clearScreenOperate() {
  TDCSOperReq_Api header;
  std::string tabId;
  if (!fillRequestHeader(header, tabId, "clearScreenOperate")) return;
  deps_.forwarders->DCSOperClearScreenCmd(&header);
}

// ---- undo and redo

bool DataMeetingModel::judgeCanUndoOperate() const {
  // Only the last record matters: undo is refused while it is an unfinished pencil stroke. An
  // empty page allows undo here, and the board's undo counter then decides.
  const OperationList page = currentPageOperationArray();
  if (page.empty()) return true;
  const auto* curve = OperationAs<CurveOperateData>(page.back());
  return !(curve != nullptr && curve->operateType == kWbPencil && !curve->isFinished);
}

void DataMeetingModel::undoOperate() {
  if (!judgeCanUndoOperate()) return;
  std::string tabId;
  bool changed = false;
  // The counters change before the request goes out: with undo 3 and redo 1 they become 2 and 2.
  // If the lambda is not run or finds no undo left, changed stays false and nothing is sent.
  updateCurrentBoardCounters([&tabId, &changed](BoardInfoData& board) {
    if (board.maxUndoCount <= 0) return false;
    board.maxUndoCount -= 1;
    board.maxRedoCount += 1;
    // Taken from the board just changed, so the request names that board even if another becomes
    // current before it is sent.
    tabId = board.tabId;
    changed = true;
    return true;
  });
  if (!changed) return;
  sendUndoRedo(tabId, &DcsForwarders::DCSOperUndoCmd);
}

void DataMeetingModel::redoOperate() {
  std::string tabId;
  bool changed = false;
  updateCurrentBoardCounters([&tabId, &changed](BoardInfoData& board) {
    // A redo count of 2 becomes 1; at 0 nothing changes and nothing is sent.
    if (board.maxRedoCount < 1) return false;
    board.maxRedoCount -= 1;
    tabId = board.tabId;
    changed = true;
    return true;
  });
  if (!changed) return;
  sendUndoRedo(tabId, &DcsForwarders::DCSOperRedoCmd);
}

// Builds its own header: fillRequestHeader would read the current tab again, which may no longer
// be the board whose counters changed.
void DataMeetingModel::sendUndoRedo(const std::string& tabId,
                                    uint32_t (DcsForwarders::*request)(const TDCSOperReq_Api*,
                                                                       const TDCSWbTabPageIdInfo_Api*)) {
  TDCSOperReq_Api header;
  std::memset(&header, 0, sizeof header);
  apirecords::copyField(header.achConfe164, meetingE164(), 64);
  apirecords::copyField(header.achTabid, tabId, 64);
  TDCSWbTabPageIdInfo_Api info;
  std::memset(&info, 0, sizeof info);
  apirecords::copyField(info.achTabid, tabId, 64);
  info.dwSubpageid = 0;
  (deps_.forwarders.get()->*request)(&header, &info);
}

}  // namespace orb
