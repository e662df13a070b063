#include "wbqt/boardwidget.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>

#include "wb/whiteboardview.h"
#include "wbqt/qtboardpainter.h"

namespace wb {

BoardWidget::BoardWidget(QWidget* parent) : QWidget(parent) {
  setObjectName("BoardWidget");
  setAttribute(Qt::WA_OpaquePaintEvent, true);
}

BoardWidget::~BoardWidget() = default;

void BoardWidget::setView(WhiteBoardView* view) {
  view_ = view;
  cacheValid_ = false;
  picturesValid_ = false;
  update();
}

void BoardWidget::boardChanged() { update(); }

void BoardWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  cacheValid_ = false;
  picturesValid_ = false;
}

bool BoardWidget::fitCache(std::unique_ptr<QImage>& cache, bool& valid, double ratio) const {
  const QSize pixels(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
  const bool fits = cache && cache->size() == pixels && cache->devicePixelRatio() == ratio;
  if (!fits) {
    cache = std::make_unique<QImage>(pixels, QImage::Format_ARGB32_Premultiplied);
    cache->setDevicePixelRatio(ratio);
    valid = false;
  }
  return !cache->isNull();
}

void BoardWidget::updateCanvasCache(double ratio) {
  if (!fitCache(canvasCache_, cacheValid_, ratio)) return;
  const WhiteBoardView::CanvasDelta delta = view_->canvasDeltaSince(cacheGeneration_);
  if (cacheValid_ && delta.generation == cacheGeneration_) {
    ++stats_.reused;
    return;
  }
  const bool append = cacheValid_ && delta.appendOnly;
  if (!append) canvasCache_->fill(Qt::transparent);
  {
    QPainter painter(canvasCache_.get());
    painter.setClipRect(QRectF(0, 0, width(), height()));
    QtBoardPainter board(painter);
    if (append) {
      view_->paintCanvasPaths(board, delta.firstNewPath);
      ++stats_.appendedRepaints;
    } else {
      view_->paintCanvas(board);
      ++stats_.fullRepaints;
    }
  }
  cacheGeneration_ = delta.generation;
  cacheValid_ = true;
}

void BoardWidget::updatePicturesCache(double ratio) {
  if (!fitCache(picturesCache_, picturesValid_, ratio)) return;
  const uint64_t generation = view_->pictureGeneration();
  if (picturesValid_ && generation == picturesGeneration_) return;
  picturesCache_->fill(Qt::white);
  {
    QPainter painter(picturesCache_.get());
    painter.setClipRect(QRectF(0, 0, width(), height()));
    QtBoardPainter board(painter);
    view_->paintPictures(board);
  }
  ++stats_.pictureRepaints;
  picturesGeneration_ = generation;
  picturesValid_ = true;
}

void BoardWidget::paintFrame(QPainter& painter) {
  if (view_ == nullptr) {
    painter.fillRect(QRectF(0, 0, width(), height()), Qt::white);
    return;
  }
  double ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : devicePixelRatioF();
  if (!(ratio > 0) || !std::isfinite(ratio)) ratio = 1;
  updatePicturesCache(ratio);
  updateCanvasCache(ratio);
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (picturesCache_ && !picturesCache_->isNull()) painter.drawImage(QPointF(0, 0), *picturesCache_);
  if (canvasCache_ && !canvasCache_->isNull()) painter.drawImage(QPointF(0, 0), *canvasCache_);
  painter.restore();
}

void BoardWidget::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  paintFrame(painter);
}

}  // namespace wb
