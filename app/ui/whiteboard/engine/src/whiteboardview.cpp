/*
 * Joins a picture view and a canvas view into one whiteboard that outside callers drive.
 * Operations are sorted by type: canvas kinds go to the canvas, picture kinds to the pictures, the
 * screen matrix to both, while zoom, rotation, scrolling and sub-pages are handled here. A drag
 * runs through began, moved and ended, and the contents of both children shift only at the end.
 * Painting puts the pictures down first and then the canvas in a layer of its own, either in one
 * go or in ranges between a head and a tail.
 */
#include "wb/whiteboardview.h"

#include <cmath>

#include "mtlog/mtlog.h"
#include "wb/boardpainter.h"

namespace wb {

namespace whiteboardview_local {

constexpr const char* kLogModule = "WB_BOARD";

// The origin doubles as the "no point yet" marker of the drag filter, so a touch at exactly (0, 0)
// is never used for comparison.
bool isOrigin(BoardPoint p) { return p.x == 0 && p.y == 0; }
// Both axes must stay under the threshold: a long horizontal move with no vertical change is not
// too close.
bool tooClose(BoardPoint p, BoardPoint q) {
  return std::fabs(p.x - q.x) < WhiteBoardView::kPanThreshold && std::fabs(p.y - q.y) < WhiteBoardView::kPanThreshold;
}

}  // namespace whiteboardview_local

WhiteBoardView::WhiteBoardView(std::shared_ptr<BoardImages> images)
    : boardPictureView_(std::make_unique<BoardPictureView>(std::move(images))),
      boardCanvasView_(std::make_unique<BoardCanvasView>()) {}

WhiteBoardView::~WhiteBoardView() = default;

// ---- frame

void WhiteBoardView::setFrameSize(BoardSize size) { setFrame(Rect{frame_.x, frame_.y, size.width, size.height}); }

// The origin stays in frame_ alone; the base and both children receive just the size, so panning
// the frame does not shift their own coordinates.
void WhiteBoardView::setFrame(const Rect& frame) {
  frame_ = frame;
  ++frameSets_;
  const BoardSize size{frame.width, frame.height};
  // The qualified call matters: this class's setFrameSize calls setFrame, so an unqualified one
  // would recurse without end.
  BaseBoardView::setFrameSize(size);
  boardPictureView_->setFrameSize(size);
  boardCanvasView_->setFrameSize(size);
}

void WhiteBoardView::layoutSubviews() {
  MT_LOG_INFO(whiteboardview_local::kLogModule, "WhiteBoardView layoutSubviews");
  // One full frame of margin on every side: a 100 x 50 frame gives {-100, -50, 300, 150}.
  layerFrame_ = Rect{-frame_.width, -frame_.height, 3 * frame_.width, 3 * frame_.height};
}

// ---- drawing remote and stored operations

void WhiteBoardView::drawOperations(const orb::OperationList& ops) {
  // The whole batch is drawn before a single refresh; null entries are skipped in
  // drawOperationData.
  for (const orb::OperationPtr& op : ops) drawOperationData(op);
  updateBoardView();
}

void WhiteBoardView::drawOperations(const std::optional<orb::OperationList>& ops) {
  if (ops) drawOperations(*ops);
}

void WhiteBoardView::drawOperation(const orb::OperationPtr& op) {
  if (!op) return;
  drawOperationData(op);
  // The cast turns negative types into huge values (-1 becomes 4294967295), so they fail the test
  // along with the types above the matrix. Those later types are still drawn, but cause no refresh
  // here.
  if (static_cast<uint32_t>(op->operateType) <= orb::kWbMatrixScreen) updateBoardView();
}

void WhiteBoardView::drawOperationData(const orb::OperationPtr& op) {
  if (!op) return;
  const int32_t type = op->operateType;
  if (type >= 0 && type <= orb::kWbClearScreen) {
    boardCanvasView_->drawOperation(op);
    return;
  }
  switch (type) {
    // Both children take the matrix, otherwise strokes and pictures would drift apart.
    case orb::kWbMatrixScreen:
      boardCanvasView_->drawOperation(op);
      boardPictureView_->drawOperation(op);
      break;
    case orb::kWbPicture:
    case orb::kWbPictureDownloaded:
    case orb::kWbPictureMatrix:
    case orb::kWbPictureDelete:
    case 21:  // picture choice
      boardPictureView_->drawOperation(op);
      break;
    case orb::kWbZoom:
      // An operation whose class does not match its code yields null and leaves the zoom as it
      // was.
      if (const auto* zoom = orb::OperationAs<orb::ZoomOperateData>(op)) operateZoom(*zoom);
      break;
    case orb::kWbAddSubPage:
      addSubPage(*op);
      break;
    case orb::kWbRotateLeft:
      operateRotateLeft(*op);
      break;
    case orb::kWbRotateRight:
      operateRotateRight(*op);
      break;
    case orb::kWbScroll:
      operateScrollScreen(*op);
      break;
    default:
      break;
  }
}

void WhiteBoardView::drawLocalOperation(const orb::OperationPtr& op) {
  if (!op || op->operateType != orb::kWbRegionErase) return;
  boardCanvasView_->drawLocalOperation(op);
  updateBoardView();
}

// The operation carries a percentage: 150 is stored as 1.5.
void WhiteBoardView::operateZoom(const orb::ZoomOperateData& op) { zoomValue_ = static_cast<float>(op.zoom) / 100.0f; }

// ---- the base's operations, forwarded

void WhiteBoardView::updateBoardView() {
  ++updates_;
  setNeedsDisplay();
  boardCanvasView_->updateBoardView();
  boardPictureView_->updateBoardView();
}

void WhiteBoardView::clearBoardView() {
  clearScrollScreen();
  clearZoomScreen();
  clearPanScreen();
  boardCanvasView_->clearBoardView();
  boardPictureView_->clearBoardView();
}

void WhiteBoardView::clearLocalMovedTransform() {
  boardCanvasView_->clearLocalMovedTransform();
  boardPictureView_->clearLocalMovedTransform();
}

Affine WhiteBoardView::boardViewTransform() const { return boardCanvasView_->boardViewTransform(); }
int64_t WhiteBoardView::getBoardOperationCount() const { return boardCanvasView_->getBoardOperationCount(); }
bool WhiteBoardView::getBoardOperationIsNull() const { return boardCanvasView_->getBoardOperationIsNull(); }
int64_t WhiteBoardView::getPictureViewArrayCount() const { return boardPictureView_->getPictureViewArrayCount(); }
BoardImagePtr WhiteBoardView::getBackgroundImage() const { return boardPictureView_->getBackgroundImage(); }
std::vector<std::string> WhiteBoardView::getBoardViewEraseGraphsIdArray() const {
  return boardCanvasView_->getBoardViewEraseGraphsIdArray();
}
BezierPathList WhiteBoardView::getBoardViewEraseCreateGraphsArray() const {
  return boardCanvasView_->getBoardViewEraseCreateGraphsArray();
}

void WhiteBoardView::zoomAllContents(double scale, bool isOperator) {
  boardCanvasView_->zoomAllContents(scale, isOperator);
  boardPictureView_->zoomAllContents(scale, isOperator);
}

// Acts on the chosen picture, so unlike zoomAllContents the canvas is left alone.
void WhiteBoardView::zoomChosenImage(double scale, bool isOperator) {
  boardPictureView_->zoomChosenImage(scale, isOperator);
}
Rect WhiteBoardView::chooseOperationAtPoint(BoardPoint p) { return boardPictureView_->chooseOperationAtPoint(p); }
bool WhiteBoardView::validateChosenOperationAtPoint(BoardPoint p) {
  return boardPictureView_->validateChosenOperationAtPoint(p);
}
void WhiteBoardView::moveChosenOperation(Vector v) { boardPictureView_->moveChosenOperation(v); }
std::string WhiteBoardView::deleteChosenOperation() { return boardPictureView_->deleteChosenOperation(); }
Rect WhiteBoardView::getChosenOperationFrame() const { return boardPictureView_->getChosenOperationFrame(); }
void WhiteBoardView::clearChosenOperation() { boardPictureView_->clearChosenOperation(); }
Rect WhiteBoardView::touchesChooseImageWithBeginPoint(BoardPoint begin, BoardPoint end) {
  return boardPictureView_->touchesChooseImageWithBeginPoint(begin, end);
}
PictureViewDataPtr WhiteBoardView::getChosenOperation() const { return boardPictureView_->getChosenOperation(); }

// ---- the drag-screen gesture

void WhiteBoardView::touchesBeganAtPoint(BoardPoint p) {
  beginPoint_ = p;
  // Resetting both remembered points to the origin switches the distance filter off for the first
  // move of the new drag.
  lastMovedPoint_ = BoardPoint{};
  lastLastMovedPoint_ = BoardPoint{};
}

Vector WhiteBoardView::touchesMovedAtPoint(BoardPoint p) {
  using namespace whiteboardview_local;
  // A rejected point is not remembered, so slow steps add up against the last accepted point until
  // they pass the threshold.
  if (!isOrigin(lastMovedPoint_) && tooClose(p, lastMovedPoint_)) {
    MT_LOG_INFO(kLogModule, "whiteboardview touchesMoved too tiny between last");
    return Vector{};
  }
  // Catches jitter between two places: after A and B, a return to A is far from B yet close to the
  // last but one. The zero vector means "ignore this move".
  if (!isOrigin(lastLastMovedPoint_) && tooClose(p, lastLastMovedPoint_)) {
    MT_LOG_INFO(kLogModule, "whiteboardview touchesMoved too tiny between last but one");
    return Vector{};
  }
  lastLastMovedPoint_ = lastMovedPoint_;
  lastMovedPoint_ = p;
  // Measured from the start of the drag, not from the previous move: begun at (10, 10), a move to
  // (30, 15) returns (20, 5).
  return Vector{p.x - beginPoint_.x, p.y - beginPoint_.y};
}

void WhiteBoardView::touchesEndedAtPoint(BoardPoint p, bool isOperator) {
  // The final point skips the distance filter, and its total offset goes to both children with the
  // same isOperator flag.
  const Vector v{p.x - beginPoint_.x, p.y - beginPoint_.y};
  boardCanvasView_->moveAllContents(v, isOperator);
  boardPictureView_->moveAllContents(v, isOperator);
}

void WhiteBoardView::clearPanScreen() {
  // An unmoved frame is left alone, which avoids a needless resize of the children and a higher
  // frameSets_.
  if (frame_.x != 0 || frame_.y != 0) setFrame(Rect{0, 0, frame_.width, frame_.height});
}

// ---- painting

void WhiteBoardView::paint(BoardPainter& p) const {
  paintPictures(p);
  // Canvas erasers paint with the clear blend mode. Inside a layer they remove strokes only;
  // without it they would cut holes in the pictures already painted below.
  p.beginLayer();
  paintCanvas(p);
  p.endLayer();
}

void WhiteBoardView::paintPictures(BoardPainter& p) const { boardPictureView_->paint(p); }

void WhiteBoardView::paintCanvas(BoardPainter& p) const { boardCanvasView_->paint(p); }

// Covers the canvas only; changes to pictures show in pictureGeneration, so a caller that caches
// the painted board has to compare both.
WhiteBoardView::CanvasDelta WhiteBoardView::canvasDeltaSince(uint64_t generation) const {
  return boardCanvasView_->deltaSince(generation);
}

void WhiteBoardView::paintCanvasPaths(BoardPainter& p, size_t firstPath) const {
  boardCanvasView_->paintPaths(p, firstPath);
}

// Leaves the layer and the canvas path state open. Call paintPathRange next for the ranges wanted,
// then paintTail on the same painter to close them.
void WhiteBoardView::paintHead(BoardPainter& p) const {
  paintPictures(p);
  p.beginLayer();
  boardCanvasView_->beginPaths(p);
}

void WhiteBoardView::paintPathRange(BoardPainter& p, size_t first, size_t last) const {
  boardCanvasView_->paintPathRange(p, first, last);
}

// Closes in the reverse order of paintHead: the path state was begun inside the layer, so it has
// to end before the layer does.
void WhiteBoardView::paintTail(BoardPainter& p) const {
  boardCanvasView_->endPaths(p);
  p.endLayer();
}

size_t WhiteBoardView::pathCount() const { return boardCanvasView_->pathCount(); }

uint64_t WhiteBoardView::pictureGeneration() const { return boardPictureView_->generation(); }

}  // namespace wb
