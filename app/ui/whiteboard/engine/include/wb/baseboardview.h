#pragma once
// BaseBoardView: the operations every board view of one page answers (the
// canvas, the picture view and the container of both), each with a neutral
// default, and what they share: the frame, the offset of the board's origin
// inside the view and the point-in-area test.
//
// Coordinates are flipped: the origin is the top-left corner, y grows
// downward. Painting goes through a BoardPainter (paint); a change of what a
// view paints raises its display generation (setNeedsDisplay), which a
// widget compares with the one it painted last.

#include <cstdint>
#include <string>
#include <vector>

#include "orb/whiteboard/whiteboardrecords.h"
#include "wb/boardgeometry.h"
#include "wb/boardimages.h"
#include "wb/viewrecords.h"

namespace wb {

class BoardPainter;

class BaseBoardView {
 public:
  BaseBoardView() = default;
  explicit BaseBoardView(BoardSize frame) : frame_(frame) {}
  virtual ~BaseBoardView() = default;
  BaseBoardView(const BaseBoardView&) = delete;
  BaseBoardView& operator=(const BaseBoardView&) = delete;

  // ---- the page's operations (defaults: nothing, null, 0, NO)
  virtual void awakeFromNib() { offsetVector_ = {}; }
  virtual void updateBoardView() {}
  virtual void clearBoardView() {}
  [[nodiscard]] virtual bool isFlipped() const { return true; }
  virtual void drawOperation(const orb::OperationPtr& op) { (void)op; }
  virtual void drawLocalOperation(const orb::OperationPtr& op) { (void)op; }
  virtual void moveAllContents(Vector vector, bool isOperator) { (void)vector, (void)isOperator; }
  virtual void zoomAllContents(double scale, bool isOperator) { (void)scale, (void)isOperator; }
  virtual void zoomChosenImage(double scale, bool isOperator) { (void)scale, (void)isOperator; }
  virtual Rect chooseOperationAtPoint(BoardPoint point) { return (void)point, Rect::Null(); }
  virtual bool validateChosenOperationAtPoint(BoardPoint point) { return (void)point, false; }
  virtual void moveChosenOperation(Vector vector) { (void)vector; }
  // The deleted picture's entity id; empty when nothing was deleted.
  virtual std::string deleteChosenOperation() { return {}; }
  [[nodiscard]] virtual PictureViewDataPtr getChosenOperation() const { return nullptr; }
  [[nodiscard]] virtual Rect getChosenOperationFrame() const { return Rect::Null(); }
  virtual void clearChosenOperation() {}
  [[nodiscard]] virtual int64_t getBoardOperationCount() const { return 0; }
  [[nodiscard]] virtual bool getBoardOperationIsNull() const { return false; }
  [[nodiscard]] virtual int64_t getPictureViewArrayCount() const { return 0; }
  [[nodiscard]] virtual BoardImagePtr getBackgroundImage() const { return nullptr; }
  [[nodiscard]] virtual Affine boardViewTransform() const { return Affine::Identity(); }
  virtual void clearLocalMovedTransform() {}
  [[nodiscard]] virtual std::vector<std::string> getBoardViewEraseGraphsIdArray() const { return {}; }
  [[nodiscard]] virtual BezierPathList getBoardViewEraseCreateGraphsArray() const { return {}; }
  virtual Rect touchesChooseImageWithBeginPoint(BoardPoint begin, BoardPoint end) {
    return (void)begin, (void)end, Rect::Null();
  }

  // The point-in-area test: the area is given by two opposite corners in any
  // order, its four bounds rounded to single precision; every edge belongs
  // to the area; a NaN coordinate is never inside.
  [[nodiscard]] static bool isPointDataInArea(BoardPoint point, BoardPoint corner1, BoardPoint corner2);

  [[nodiscard]] Vector offsetVector() const { return offsetVector_; }
  void setOffsetVector(Vector vector) { offsetVector_ = vector; }

  // ---- frame and painting
  virtual void setFrameSize(BoardSize size) { frame_ = size; }
  [[nodiscard]] BoardSize frameSize() const { return frame_; }
  // Paints the view (the platform's drawRect:).
  virtual void paint(BoardPainter& painter) const { (void)painter; }
  // Raised by every change of what paint draws.
  [[nodiscard]] uint64_t displayGeneration() const { return displayGeneration_; }

 protected:
  void setNeedsDisplay() { ++displayGeneration_; }

 private:
  Vector offsetVector_;
  BoardSize frame_;
  uint64_t displayGeneration_ = 0;
};

}  // namespace wb
