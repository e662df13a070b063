#include "wb/boardpictureview.h"

#include <algorithm>
#include <cmath>

#include "mtlog/mtlog.h"
#include "wb/boardpainter.h"
#include "wb/boardpath.h"

namespace wb {

namespace boardpictureview_local {

constexpr const char* kLogModule = "WB_PICTURES";

bool finitePoint(BoardPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool finiteVector(Vector v) { return std::isfinite(v.dx) && std::isfinite(v.dy); }
// A frame the painter can take: finite and not empty.
bool paintableFrame(const Rect& f) {
  return std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.width) && std::isfinite(f.height) && f.width > 0 &&
         f.height > 0;
}
// A transform a picture or the board may take: finite and invertible.
bool usableTransform(const Affine& t) { return t.Invert().has_value(); }
bool usableScale(double s) { return std::isfinite(s) && s > 0 && usableTransform(Affine::Scale(s, s)); }

}  // namespace boardpictureview_local

struct BoardPictureView::Picture : PictureView {
  bool inView = false;  // its image view is a subview of the layer
};

BoardPictureView::BoardPictureView(std::shared_ptr<BoardImages> images) : images_(std::move(images)) {}

BoardPictureView::~BoardPictureView() = default;

// ---- the operations of a page

void BoardPictureView::drawOperation(const orb::OperationPtr& op) {
  if (!op) return;
  switch (op->operateType) {
    case orb::kWbMatrixScreen:
      if (const auto* m = orb::OperationAs<orb::MatrixOperateData>(op)) operateMatrixScreen(*m);
      break;
    case orb::kWbPicture:
      if (const auto* m = orb::OperationAs<orb::ImageOperateData>(op)) drawImage(*m);
      break;
    case orb::kWbPictureDownloaded:
      if (const auto* m = orb::OperationAs<orb::ImageOperateData>(op)) operateImageUpdate(*m);
      break;
    case orb::kWbPictureMatrix:
      if (const auto* m = orb::OperationAs<orb::ImageMatrixOperateData>(op)) operateImageMatrix(*m);
      break;
    case orb::kWbPictureDelete:
      if (const auto* m = orb::OperationAs<orb::ImageMatrixOperateData>(op)) operateImageDelete(*m);
      break;
    case 21:  // a remote choice; the cached picture of the layer stays
      operateImageChoose(*op);
      return;
    default:
      return;
  }
  screenShotBackgroundImage_.reset();
}

void BoardPictureView::drawImage(const orb::ImageOperateData& op) {
  using namespace boardpictureview_local;
  if (!finitePoint(op.beginPoint)) {
    MT_LOG_WARN(kLogModule, "picture %s dropped: its position is not finite", op.entityId.c_str());
    return;
  }
  if (const PicturePtr existing = find(op.entityId)) {
    // One picture per entity id: a repeated insertion only gives a picture
    // still without an image its file.
    MT_LOG_INFO(kLogModule, "picture %s inserted again: kept as it is", op.entityId.c_str());
    if (!existing->image && !op.imageName.empty() && images_) {
      existing->imageName = op.imageName;
      existing->image = images_->image(op.imageName);
      if (existing->image) changed();
    }
    return;
  }
  const Rect r0{op.beginPoint.x, op.beginPoint.y, static_cast<double>(op.width), static_cast<double>(op.height)};
  const Vector offset = offsetVector();
  Rect frame = r0;
  Affine pictureTransform = Affine::Identity();
  if (op.isSelfOperated) {
    frame = r0.offset(offset.dx, offset.dy);
  } else {
    const Affine insert = op.insertPictureTransform;
    if (!usableTransform(insert)) {
      MT_LOG_WARN(kLogModule, "picture %s dropped: its transform is not finite or not invertible", op.entityId.c_str());
      return;
    }
    const Affine c = canvasTransform();
    const Rect r1 = r0.applying(c);
    if (insert.isIdentity() && c.isIdentity()) {
      frame = r1;
    } else {
      const auto inverse = operatorMovedTransform_.Invert();
      if (!inverse) return;  // never: the board's transform is kept invertible
      frame = conj(Affine::Concat(*inverse, insert), r1);
    }
    pictureTransform = insert;
  }

  auto picture = std::make_shared<Picture>();
  picture->entityId = op.entityId;
  picture->pictureTransform = pictureTransform;
  picture->imageName = op.imageName;
  if (images_ && !op.imageName.empty()) picture->image = images_->image(op.imageName);
  picture->frame = frame;
  picture->beginPoint = op.beginPoint;
  picture->beginImageSize = BoardSize{static_cast<double>(op.width), static_cast<double>(op.height)};
  picture->inView = true;
  subviews_.push_back(picture);
  pictureViewArray_.push_back(picture);
  byEntityId_[picture->entityId] = picture;

  if (op.isInsert) {
    deleteImageViewChosenShape();
    addImageViewChosenShape(picture);
    chosenPictureViewData_ = picture;
  }
  changed();
}

void BoardPictureView::operateMatrixScreen(const orb::MatrixOperateData& op) {
  using namespace boardpictureview_local;
  const Affine n = op.transform;
  if (!usableTransform(n)) {
    MT_LOG_WARN(kLogModule, "board transform dropped: not finite or not invertible");
    return;
  }
  const auto current = Affine::Concat(operatorMovedTransform_, localMovedTransform_).Invert();
  const auto operatorInverse = operatorMovedTransform_.Invert();
  if (!current || !operatorInverse) {
    // Each is invertible, their product may not be (|det| below the bound).
    MT_LOG_WARN(kLogModule, "board transform dropped: the current view transform is not invertible");
    return;
  }
  const Affine d = Affine::Concat(*current, n);
  for (const PicturePtr& picture : subviews_) picture->frame = conj(d, picture->frame);
  const Affine e = Affine::Concat(*operatorInverse, n);
  for (const PicturePtr& picture : pictureViewArray_)
    picture->pictureTransform = Affine::Concat(picture->pictureTransform, e);
  operatorMovedTransform_ = n;
  localMovedTransform_ = Affine::Identity();
  changed();
}

void BoardPictureView::operateImageUpdate(const orb::ImageOperateData& op) {
  const PicturePtr picture = find(op.entityId);
  if (!picture) return;
  picture->imageName = op.imageName;
  picture->image.reset();
  if (images_ && !op.imageName.empty()) {
    images_->forget(op.imageName);  // the file is new
    picture->image = images_->image(op.imageName);
  }
  changed();
}

void BoardPictureView::operateImageMatrix(const orb::ImageMatrixOperateData& op) {
  using namespace boardpictureview_local;
  for (const orb::ImageBaseMatrixOperateData& m : op.matrixArray) {
    if (!usableTransform(m.transform)) {
      MT_LOG_WARN(kLogModule, "picture transform of %s dropped: not finite or not invertible", m.entityId.c_str());
      continue;
    }
    PicturePtr picture;
    if (lastMatrixPictureViewData_ && lastMatrixPictureViewData_->entityId == m.entityId) {
      picture = lastMatrixPictureViewData_;
    } else {
      picture = find(m.entityId);
      if (!picture) continue;
      moveRecordToEnd(picture);
    }
    const auto inverse = picture->pictureTransform.Invert();
    if (!inverse) {
      MT_LOG_WARN(kLogModule, "picture transform of %s dropped: the picture's own is not invertible",
                  m.entityId.c_str());
      continue;
    }
    picture->frame = conj(Affine::Concat(*inverse, m.transform), picture->frame);
    picture->pictureTransform = m.transform;
    lastMatrixPictureViewData_ = picture;
    if (subviews_.empty() || subviews_.back() != picture) raiseToTop(picture);
    changed();
  }
}

void BoardPictureView::operateImageDelete(const orb::ImageMatrixOperateData& op) {
  for (const orb::ImageBaseMatrixOperateData& m : op.matrixArray) {
    const PicturePtr picture = find(m.entityId);
    if (!picture) continue;
    removePicture(picture);
    changed();
  }
}

void BoardPictureView::operateImageChoose(const orb::BaseOperateData& op) {
  const orb::PointList* points = nullptr;
  if (const auto* curve = orb::OperationAs<orb::CurveOperateData>(&op)) points = &curve->pointsArray;
  if (const auto* region = orb::OperationAs<orb::BlackboardOperateData>(&op)) points = &region->pointsArray;
  if (!points || points->empty()) return;
  const Vector offset = offsetVector();
  for (const PicturePtr& picture : pictureViewArray_) {
    for (const BoardPoint& p : *points) {
      if (frameHolds(picture->frame, BoardPoint{p.x + offset.dx, p.y + offset.dy})) {
        picture->isChosen = true;
        picture->borderColor = kRemoteChoiceBorderColor;
        break;
      }
    }
  }
}

void BoardPictureView::clearBoardView() {
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) (*it)->inView = false;
  subviews_.clear();
  pictureViewArray_.clear();
  byEntityId_.clear();
  localMovedTransform_ = Affine::Identity();
  operatorMovedTransform_ = Affine::Identity();
  lastMatrixPictureViewData_.reset();
  screenShotBackgroundImage_.reset();
  changed();
}

// ---- moving and zooming everything

void BoardPictureView::moveAllContents(Vector v, bool isOperator) {
  using namespace boardpictureview_local;
  if (!finiteVector(v)) {
    MT_LOG_WARN(kLogModule, "move of the pictures refused: not finite");
    return;
  }
  Affine& moved = isOperator ? operatorMovedTransform_ : localMovedTransform_;
  if (!std::isfinite(moved.tx + v.dx) || !std::isfinite(moved.ty + v.dy)) {
    // The board's transforms stay invertible (finite).
    MT_LOG_WARN(kLogModule, "move of the pictures refused: not finite");
    return;
  }
  moved.tx += v.dx;
  moved.ty += v.dy;
  for (const PicturePtr& picture : subviews_) picture->frame = picture->frame.offset(v.dx, v.dy);
  for (const PicturePtr& picture : pictureViewArray_) {
    picture->pictureTransform.tx += v.dx;
    picture->pictureTransform.ty += v.dy;
  }
  screenShotBackgroundImage_.reset();
  changed();
}

void BoardPictureView::zoomAllContents(double scale, bool isOperator) {
  using namespace boardpictureview_local;
  if (!usableScale(scale)) {
    MT_LOG_WARN(kLogModule, "zoom of the pictures refused: %f", scale);
    return;
  }
  const Affine n =
      isOperator ? Affine::Scale(scale, scale) : Affine::Concat(Affine::Scale(scale, scale), localMovedTransform_);
  const auto current = Affine::Concat(operatorMovedTransform_, localMovedTransform_).Invert();
  const auto operatorInverse = operatorMovedTransform_.Invert();
  if (!usableTransform(n) || !current || !operatorInverse) {
    MT_LOG_WARN(kLogModule, "zoom of the pictures refused: the result is not invertible");
    return;
  }
  const Affine d = Affine::Concat(*current, n);
  for (const PicturePtr& picture : subviews_) picture->frame = conj(d, picture->frame);
  const Affine e = Affine::Concat(*operatorInverse, n);
  for (const PicturePtr& picture : pictureViewArray_)
    picture->pictureTransform = Affine::Concat(picture->pictureTransform, e);
  (isOperator ? operatorMovedTransform_ : localMovedTransform_) = n;
  screenShotBackgroundImage_.reset();
  changed();
}

// ---- the chosen picture

Rect BoardPictureView::choose(const PicturePtr& hit, bool raiseAlways) {
  const Vector offset = offsetVector();
  const Rect answer = hit->frame.offset(-offset.dx, -offset.dy);
  if (hit == chosenPictureViewData_) return answer;
  deleteImageViewChosenShape();
  addImageViewChosenShape(hit);
  chosenPictureViewData_ = hit;
  // A choice by rectangle raises the view even when its record is the last.
  if (raiseAlways || pictureViewArray_.back() != hit) {
    raiseToTop(hit);
    moveRecordToEnd(hit);
  }
  changed();
  return answer;
}

Rect BoardPictureView::chooseOperationAtPoint(BoardPoint p) {
  const Vector offset = offsetVector();
  const BoardPoint at{p.x + offset.dx, p.y + offset.dy};
  for (auto it = pictureViewArray_.rbegin(); it != pictureViewArray_.rend(); ++it) {
    if (frameHolds((*it)->frame, at)) {
      const PicturePtr hit = *it;  // the array changes below
      return choose(hit, false);
    }
  }
  return Rect::Null();
}

Rect BoardPictureView::touchesChooseImageWithBeginPoint(BoardPoint begin, BoardPoint end) {
  const Vector offset = offsetVector();
  const BoardPoint b{begin.x + offset.dx, begin.y + offset.dy};
  const BoardPoint e{end.x + offset.dx, end.y + offset.dy};
  for (auto it = pictureViewArray_.rbegin(); it != pictureViewArray_.rend(); ++it) {
    const Rect& f = (*it)->frame;
    if (isPictureImageViewDataInArea(BoardPoint{f.x, f.y}, BoardPoint{f.x + f.width, f.y + f.height}, b, e)) {
      const PicturePtr hit = *it;
      return choose(hit, true);
    }
  }
  return Rect::Null();
}

bool BoardPictureView::validateChosenOperationAtPoint(BoardPoint p) {
  if (!chosenPictureViewData_) return false;
  const Vector offset = offsetVector();
  if (frameHolds(chosenPictureViewData_->frame, BoardPoint{p.x + offset.dx, p.y + offset.dy})) return true;
  clearChosenOperation();
  return false;
}

void BoardPictureView::moveChosenOperation(Vector v) {
  using namespace boardpictureview_local;
  if (!chosenPictureViewData_) return;
  if (!finiteVector(v)) {
    MT_LOG_WARN(kLogModule, "move of the chosen picture refused: not finite");
    return;
  }
  chosenPictureViewData_->pictureTransform.tx += v.dx;
  chosenPictureViewData_->pictureTransform.ty += v.dy;
  chosenPictureViewData_->frame = chosenPictureViewData_->frame.offset(v.dx, v.dy);
  screenShotBackgroundImage_.reset();
  changed();
}

std::string BoardPictureView::deleteChosenOperation() {
  if (!chosenPictureViewData_) return {};
  const PicturePtr picture = std::move(chosenPictureViewData_);
  chosenPictureViewData_.reset();
  deleteImageViewChosenShape();
  // A choice whose picture the conference deleted (or a cleared page) is not
  // deleted again: its id may name another picture by now.
  if (!picture->inView) return {};
  removePicture(picture);
  screenShotBackgroundImage_.reset();
  changed();
  return picture->entityId;
}

void BoardPictureView::zoomChosenImage(double scale, bool /*isOperator*/) {
  using namespace boardpictureview_local;
  if (!chosenPictureViewData_) return;
  const Affine t = chosenPictureViewData_->pictureTransform;
  const Affine n = Affine::Concat(Affine::Scale(scale, scale), t);
  const auto inverse = t.Invert();
  if (!usableScale(scale) || !inverse || !usableTransform(n)) {
    MT_LOG_WARN(kLogModule, "zoom of the chosen picture refused: %f", scale);
    return;
  }
  chosenPictureViewData_->frame = conj(Affine::Concat(*inverse, n), chosenPictureViewData_->frame);
  chosenPictureViewData_->pictureTransform = n;
  const PicturePtr chosen = chosenPictureViewData_;
  deleteImageViewChosenShape();
  addImageViewChosenShape(chosen);
  changed();
}

Rect BoardPictureView::getChosenOperationFrame() const {
  if (!chosenPictureViewData_) return Rect::Null();
  const Vector offset = offsetVector();
  return chosenPictureViewData_->frame.offset(-offset.dx, -offset.dy);
}

void BoardPictureView::clearChosenOperation() {
  deleteImageViewChosenShape();
  chosenPictureViewData_.reset();
}

PictureViewDataPtr BoardPictureView::getChosenOperation() const { return chosenPictureViewData_; }

PictureViewPtr BoardPictureView::chosenPicture() const { return chosenPictureViewData_; }

int64_t BoardPictureView::getPictureViewArrayCount() const { return static_cast<int64_t>(pictureViewArray_.size()); }

// ---- the outline

void BoardPictureView::addImageViewChosenShape(const PicturePtr& picture) {
  cAShapeLayer_ = std::make_unique<Outline>(Outline{picture, BoardSize{picture->frame.width, picture->frame.height}});
  changed();
}

void BoardPictureView::deleteImageViewChosenShape() {
  if (!cAShapeLayer_) return;
  cAShapeLayer_.reset();
  changed();
}

Rect BoardPictureView::chosenOutlineRect() const {
  if (!cAShapeLayer_ || !cAShapeLayer_->picture->inView) return Rect::Null();
  const Rect& f = cAShapeLayer_->picture->frame;
  return Rect{f.x - kOutlineInset, f.y - kOutlineInset, cAShapeLayer_->size.width + 2 * kOutlineInset,
              cAShapeLayer_->size.height + 2 * kOutlineInset};
}

// ---- transforms and tests

Affine BoardPictureView::canvasTransform() const {
  const Vector offset = offsetVector();
  return Affine::Concat(Affine::Concat(operatorMovedTransform_, localMovedTransform_),
                        Affine::Translation(offset.dx, offset.dy));
}

Affine BoardPictureView::boardViewTransform() const {
  if (localMovedTransform_.isIdentity()) return operatorMovedTransform_;
  return Affine::Concat(localMovedTransform_, operatorMovedTransform_);
}

bool BoardPictureView::isPictureImageViewDataInArea(BoardPoint p1, BoardPoint p2, BoardPoint q1, BoardPoint q2) {
  const auto f = [](double v) { return static_cast<double>(static_cast<float>(v)); };
  const double pMinX = f(std::fmin(p1.x, p2.x)), pMaxX = f(std::fmax(p1.x, p2.x));
  const double pMinY = f(std::fmin(p1.y, p2.y)), pMaxY = f(std::fmax(p1.y, p2.y));
  const double qMinX = f(std::fmin(q1.x, q2.x)), qMaxX = f(std::fmax(q1.x, q2.x));
  const double qMinY = f(std::fmin(q1.y, q2.y)), qMaxY = f(std::fmax(q1.y, q2.y));
  // A NaN corner meets nothing (fmin/fmax would skip it).
  for (double v : {p1.x, p1.y, p2.x, p2.y, q1.x, q1.y, q2.x, q2.y})
    if (std::isnan(v)) return false;
  return pMaxX >= qMinX && qMaxX >= pMinX && qMinY <= pMaxY && pMinY <= qMaxY;
}

Affine BoardPictureView::transformFromRect(const Rect& from, const Rect& to) {
  const Affine scale = Affine::Scale(to.width / from.width, to.height / from.height);
  const BoardPoint a = from.center(), b = to.center();
  return Affine::Concat(scale, Affine::Translation(b.x - a.x, b.y - a.y));
}

Rect BoardPictureView::conj(const Affine& d, const Rect& frame) const {
  const Vector offset = offsetVector();
  const Affine t = Affine::Concat(Affine::Concat(Affine::Translation(-offset.dx, -offset.dy), d),
                                  Affine::Translation(offset.dx, offset.dy));
  return frame.applying(t);
}

bool BoardPictureView::frameHolds(const Rect& frame, BoardPoint viewPoint) const {
  return isPointDataInArea(viewPoint, BoardPoint{frame.x, frame.y},
                           BoardPoint{frame.x + frame.width, frame.y + frame.height});
}

// ---- the records

BoardPictureView::PicturePtr BoardPictureView::find(const std::string& entityId) const {
  const auto it = byEntityId_.find(entityId);
  return it == byEntityId_.end() ? nullptr : it->second;
}

PictureViewPtr BoardPictureView::pictureWithEntityId(const std::string& entityId) const { return find(entityId); }

std::vector<PictureViewPtr> BoardPictureView::pictureViewArray() const {
  return std::vector<PictureViewPtr>(pictureViewArray_.begin(), pictureViewArray_.end());
}

std::vector<PictureViewPtr> BoardPictureView::paintOrder() const {
  return std::vector<PictureViewPtr>(subviews_.begin(), subviews_.end());
}

void BoardPictureView::raiseToTop(const PicturePtr& picture) {
  const auto it = std::find(subviews_.begin(), subviews_.end(), picture);
  if (it != subviews_.end()) subviews_.erase(it);
  subviews_.push_back(picture);
  picture->inView = true;
}

void BoardPictureView::moveRecordToEnd(const PicturePtr& picture) {
  const auto it = std::find(pictureViewArray_.begin(), pictureViewArray_.end(), picture);
  if (it == pictureViewArray_.end()) return;
  pictureViewArray_.erase(it);
  pictureViewArray_.push_back(picture);
}

void BoardPictureView::removePicture(const PicturePtr& picture) {
  const auto view = std::find(subviews_.begin(), subviews_.end(), picture);
  if (view != subviews_.end()) subviews_.erase(view);
  const auto record = std::find(pictureViewArray_.begin(), pictureViewArray_.end(), picture);
  if (record != pictureViewArray_.end()) pictureViewArray_.erase(record);
  const auto key = byEntityId_.find(picture->entityId);
  if (key != byEntityId_.end() && key->second == picture) byEntityId_.erase(key);
  // A removed picture is never found again (an image-matrix operation must
  // not bring its view back).
  if (lastMatrixPictureViewData_ == picture) lastMatrixPictureViewData_.reset();
  picture->inView = false;
}

void BoardPictureView::changed() { setNeedsDisplay(); }

// ---- painting

void BoardPictureView::paint(BoardPainter& p) const {
  using namespace boardpictureview_local;
  // A frame a peer's transforms took past the doubles' range is not painted.
  for (const PicturePtr& picture : subviews_) {
    if (!picture->image || !paintableFrame(picture->frame)) continue;
    p.drawImage(*picture->image, picture->frame);
  }
  const Rect outline = chosenOutlineRect();
  if (!paintableFrame(outline)) return;
  static constexpr double kDash[] = {6, 2};
  p.save();
  p.setBlend(Blend::SourceOver);
  p.setDash(kDash, 0);
  p.setStroke(kOutlineColor, kOutlineWidth, LineJoin::Miter, LineCap::Butt);
  p.strokePath(BoardPath::Rectangle(outline));
  p.restore();
}

}  // namespace wb
