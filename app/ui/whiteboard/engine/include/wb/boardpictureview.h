#pragma once
// BoardPictureView: the lower layer of a board page. It keeps the pictures
// placed on the page (inserted images and document pages, one picture each),
// lets the user choose one (at a point or by a dragged rectangle), marks the
// chosen one with a dashed outline, moves, scales and deletes it, applies the
// remote picture operations (new picture, picture file arrived, new picture
// transforms, deletion, remote choice) and the board's display transform.
//
// A picture is a PictureView (below): its frame (the rectangle it is
// stretched into, view points), its own transform relative to the rectangle
// it was inserted with and the decoded image (none while its file is missing
// or refused). Pictures are keyed by entity id: a page holds at most one
// picture of an id; a repeated insertion of an id changes nothing but may
// give a picture without an image its file.
//
// Painting: the pictures bottom to top with BoardPainter::drawImage, then the
// selection outline. Every change of what is painted raises generation().
// One thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "orb/whiteboard/whiteboardrecords.h"
#include "wb/baseboardview.h"
#include "wb/boardgeometry.h"
#include "wb/boardimages.h"

namespace wb {

class BoardPainter;

// ---- a picture and its image view
// The picture's record (viewrecords.h: entity id, its own transform, the file
// and the decoded image, where and how big it was inserted) with its image
// view: the frame the image is stretched into (view points) and the border
// colour a remote choice gives it (no border width: not painted).
struct PictureView : PictureViewData {
  Rect frame;
  uint32_t borderColor = 0;  // 0xAARRGGBB
};
using PictureViewPtr = std::shared_ptr<const PictureView>;

class BoardPictureView : public BaseBoardView {
 public:
  // The selection outline: 2 points wide, dashed 6 on 2 off, 3.5 points
  // outside the picture's bounds as they were when the outline was added.
  static constexpr uint32_t kOutlineColor = 0xFF1E94DA;  // 30, 148, 218
  static constexpr double kOutlineWidth = 2;
  static constexpr double kOutlineInset = 3.5;
  static constexpr uint32_t kRemoteChoiceBorderColor = 0xFF007AFF;

  explicit BoardPictureView(std::shared_ptr<BoardImages> images);
  ~BoardPictureView() override;
  BoardPictureView(const BoardPictureView&) = delete;
  BoardPictureView& operator=(const BoardPictureView&) = delete;

  // ---- the base's operations
  void updateBoardView() override {}
  void clearBoardView() override;
  void drawOperation(const orb::OperationPtr& op) override;
  void moveAllContents(Vector v, bool isOperator) override;
  void zoomAllContents(double scale, bool isOperator) override;
  void zoomChosenImage(double scale, bool isOperator) override;
  Rect chooseOperationAtPoint(BoardPoint p) override;
  bool validateChosenOperationAtPoint(BoardPoint p) override;
  void moveChosenOperation(Vector v) override;
  // The deleted picture's entity id; empty when nothing was chosen (or the
  // chosen picture is no longer on the page).
  std::string deleteChosenOperation() override;
  [[nodiscard]] PictureViewDataPtr getChosenOperation() const override;
  [[nodiscard]] Rect getChosenOperationFrame() const override;
  void clearChosenOperation() override;
  [[nodiscard]] int64_t getPictureViewArrayCount() const override;
  [[nodiscard]] Affine boardViewTransform() const override;
  void clearLocalMovedTransform() override {}
  Rect touchesChooseImageWithBeginPoint(BoardPoint begin, BoardPoint end) override;

  // The cached picture of the layer (no operation fills it: always null).
  [[nodiscard]] BoardImagePtr getBackgroundImage() const override { return screenShotBackgroundImage_; }

  // ---- the picture view's own
  [[nodiscard]] PictureViewPtr chosenPicture() const;
  [[nodiscard]] Affine canvasTransform() const;
  [[nodiscard]] const Affine& localMovedTransform() const { return localMovedTransform_; }
  [[nodiscard]] const Affine& operatorMovedTransform() const { return operatorMovedTransform_; }
  // The pictures in stacking order of the array (0 lowest) and in painting
  // order (the image views bottom to top; an image-matrix operation can
  // raise a view without moving its record).
  [[nodiscard]] std::vector<PictureViewPtr> pictureViewArray() const;
  [[nodiscard]] std::vector<PictureViewPtr> paintOrder() const;
  [[nodiscard]] PictureViewPtr pictureWithEntityId(const std::string& entityId) const;
  // The outline's rectangle in view points, or the null rectangle when no
  // outline is shown.
  [[nodiscard]] Rect chosenOutlineRect() const;

  // Both are (p1, p2) and (q1, q2) spanned rectangles overlapping or touching
  // (bounds rounded to single precision).
  [[nodiscard]] static bool isPictureImageViewDataInArea(BoardPoint p1, BoardPoint p2, BoardPoint q1, BoardPoint q2);
  // Scale by the sizes' ratio, then translate by the centres' difference.
  [[nodiscard]] static Affine transformFromRect(const Rect& from, const Rect& to);

  void paint(BoardPainter& p) const override;
  // Raised by every change of what paint draws.
  [[nodiscard]] uint64_t generation() const { return displayGeneration(); }

 private:
  struct Picture;
  using PicturePtr = std::shared_ptr<Picture>;
  struct Outline {
    PicturePtr picture;
    BoardSize size;  // the picture's bounds when the outline was added
  };

  void drawImage(const orb::ImageOperateData& op);
  void operateMatrixScreen(const orb::MatrixOperateData& op);
  void operateImageUpdate(const orb::ImageOperateData& op);
  void operateImageMatrix(const orb::ImageMatrixOperateData& op);
  void operateImageDelete(const orb::ImageMatrixOperateData& op);
  void operateImageChoose(const orb::BaseOperateData& op);

  void addImageViewChosenShape(const PicturePtr& picture);
  void deleteImageViewChosenShape();
  void raiseToTop(const PicturePtr& picture);       // its image view becomes the topmost
  void moveRecordToEnd(const PicturePtr& picture);  // in the array
  void removePicture(const PicturePtr& picture);    // from the view, the array and the index
  [[nodiscard]] PicturePtr find(const std::string& entityId) const;
  [[nodiscard]] Rect conj(const Affine& d, const Rect& frame) const;
  [[nodiscard]] bool frameHolds(const Rect& frame, BoardPoint viewPoint) const;
  Rect choose(const PicturePtr& hit, bool raiseAlways);
  void changed();

  std::shared_ptr<BoardImages> images_;
  std::vector<PicturePtr> pictureViewArray_;
  std::vector<PicturePtr> subviews_;
  std::unordered_map<std::string, PicturePtr> byEntityId_;
  PicturePtr chosenPictureViewData_;
  PicturePtr lastMatrixPictureViewData_;
  std::unique_ptr<Outline> cAShapeLayer_;
  BoardImagePtr screenShotBackgroundImage_;
  Affine localMovedTransform_;
  Affine operatorMovedTransform_;
};

}  // namespace wb
