#pragma once
// WhiteBoardView: one whiteboard page, the container of two layers of its own
// size: the picture layer (BoardPictureView) at the bottom and the drawing
// layer (BoardCanvasView) on top. It routes each operation record to the
// layer that draws it by its operate type, forwards the board view
// operations to one layer, the other or both in a fixed order, and turns the
// pointer positions of the drag-screen gesture into a pan vector.
//
// paint() paints the pictures (and the chosen picture's outline), then the
// canvas as one layer (beginLayer/endLayer), so the canvas's erasing reaches
// only the canvas. A widget keeping the canvas layer cached asks
// canvasDeltaSince() and pictureGeneration() what changed.
// One thread at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orb/whiteboard/whiteboardrecords.h"
#include "wb/baseboardview.h"
#include "wb/boardcanvasview.h"
#include "wb/boardgeometry.h"
#include "wb/boardpictureview.h"

namespace wb {

class BoardPainter;

class WhiteBoardView : public BaseBoardView {
 public:
  // The pan filter: a gesture point closer than this on both axes to one of
  // the two last accepted points is no movement.
  static constexpr double kPanThreshold = 10;

  explicit WhiteBoardView(std::shared_ptr<BoardImages> images);
  ~WhiteBoardView() override;
  WhiteBoardView(const WhiteBoardView&) = delete;
  WhiteBoardView& operator=(const WhiteBoardView&) = delete;

  // ---- frame (the layers always cover the container's bounds)
  // The container's size (frameSize()); the layers take the same.
  void setFrameSize(BoardSize size) override;
  void setFrame(const Rect& frame);
  [[nodiscard]] const Rect& frame() const { return frame_; }
  [[nodiscard]] uint64_t frameSetCount() const { return frameSets_; }
  // Logs and records the layers' frame (-W, -H, 3W, 3H); painting still
  // covers the container's bounds (nothing calls it).
  void layoutSubviews();
  [[nodiscard]] const Rect& layerFrame() const { return layerFrame_; }

  // ---- drawing remote and stored operations
  // Each record in order, then one redraw (also for an empty list; nothing
  // for no list).
  void drawOperations(const orb::OperationList& ops);
  void drawOperations(const std::optional<orb::OperationList>& ops);
  void drawOperation(const orb::OperationPtr& op) override;
  void drawLocalOperation(const orb::OperationPtr& op) override;

  // ---- the base's operations, forwarded
  void updateBoardView() override;
  void clearBoardView() override;
  void clearLocalMovedTransform() override;
  [[nodiscard]] Affine boardViewTransform() const override;
  [[nodiscard]] int64_t getBoardOperationCount() const override;
  [[nodiscard]] bool getBoardOperationIsNull() const override;
  [[nodiscard]] int64_t getPictureViewArrayCount() const override;
  void zoomAllContents(double scale, bool isOperator) override;
  void zoomChosenImage(double scale, bool isOperator) override;
  Rect chooseOperationAtPoint(BoardPoint p) override;
  bool validateChosenOperationAtPoint(BoardPoint p) override;
  void moveChosenOperation(Vector v) override;
  std::string deleteChosenOperation() override;
  [[nodiscard]] Rect getChosenOperationFrame() const override;
  void clearChosenOperation() override;
  Rect touchesChooseImageWithBeginPoint(BoardPoint begin, BoardPoint end) override;
  [[nodiscard]] PictureViewDataPtr getChosenOperation() const override;
  [[nodiscard]] BoardImagePtr getBackgroundImage() const override;
  [[nodiscard]] std::vector<std::string> getBoardViewEraseGraphsIdArray() const override;
  [[nodiscard]] BezierPathList getBoardViewEraseCreateGraphsArray() const override;

  // ---- the drag-screen gesture
  void touchesBeganAtPoint(BoardPoint p);
  // The pan from the gesture's start, or (0, 0) when p is too close to the
  // previous points.
  Vector touchesMovedAtPoint(BoardPoint p);
  void touchesEndedAtPoint(BoardPoint p, bool isOperator);
  void clearPanScreen();
  void clearScrollScreen() {}
  void clearZoomScreen() {}

  [[nodiscard]] float zoomValue() const { return zoomValue_; }
  [[nodiscard]] BoardPoint beginPoint() const { return beginPoint_; }
  [[nodiscard]] BoardPoint lastMovedPoint() const { return lastMovedPoint_; }
  [[nodiscard]] BoardPoint lastLastMovedPoint() const { return lastLastMovedPoint_; }
  [[nodiscard]] BoardPoint scrolledPoint() const { return scrolledPoint_; }
  // How often the container asked its layers to redraw (updateBoardView).
  [[nodiscard]] uint64_t updateCount() const { return updates_; }

  // ---- painting
  // The pictures (and the chosen outline), then the canvas as one layer.
  void paint(BoardPainter& p) const override;
  void paintPictures(BoardPainter& p) const;
  // The canvas's paths, inside the caller's layer.
  void paintCanvas(BoardPainter& p) const;
  using CanvasDelta = wb::CanvasDelta;  // {generation, appendOnly, firstNewPath}
  [[nodiscard]] CanvasDelta canvasDeltaSince(uint64_t generation) const;
  void paintCanvasPaths(BoardPainter& p, size_t firstPath) const;
  // paint() in parts, for a caller that takes the canvas's paths a slice at
  // a time (between the slices only paths appended, or it starts again):
  // paintHead (the pictures, the canvas's layer), the paths [first, last)
  // in order, paintTail; the same pixels as paint().
  void paintHead(BoardPainter& p) const;
  void paintPathRange(BoardPainter& p, size_t first, size_t last) const;
  void paintTail(BoardPainter& p) const;
  [[nodiscard]] size_t pathCount() const;
  [[nodiscard]] uint64_t pictureGeneration() const;

  BoardCanvasView& canvas() { return *boardCanvasView_; }
  BoardPictureView& pictures() { return *boardPictureView_; }
  [[nodiscard]] const BoardCanvasView& canvas() const { return *boardCanvasView_; }
  [[nodiscard]] const BoardPictureView& pictures() const { return *boardPictureView_; }

 private:
  void drawOperationData(const orb::OperationPtr& op);
  void operateZoom(const orb::ZoomOperateData& op);
  void addSubPage(const orb::BaseOperateData&) {}
  void operateRotateLeft(const orb::BaseOperateData&) {}
  void operateRotateRight(const orb::BaseOperateData&) {}
  void operateScrollScreen(const orb::BaseOperateData&) {}

  float zoomValue_ = 1.0f;
  std::unique_ptr<BoardPictureView> boardPictureView_;
  std::unique_ptr<BoardCanvasView> boardCanvasView_;
  BoardPoint scrolledPoint_;
  BoardPoint beginPoint_;
  BoardPoint centerPoint_;
  BoardPoint lastMovedPoint_;
  BoardPoint lastLastMovedPoint_;
  Rect frame_{0, 0, 0, 0};
  Rect layerFrame_{0, 0, 0, 0};
  uint64_t frameSets_ = 0;
  uint64_t updates_ = 0;
};

}  // namespace wb
