/*
 * Draws a board as two stacked images, the pictures on white and the canvas on transparent, and
 * repaints as little of each as it can. A paint event goes to paintFrame(), which brings both
 * caches up to date and then draws them in that order. For the canvas, matchLayer() compares the
 * view's path records with what each of two layers last showed, and updateCanvasCache() reuses,
 * extends or repaints one of them before recordShown() notes its new content. The view is read
 * during the frame, so it must not change meanwhile.
 */
#include "wbqt/boardwidget.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>
#include <functional>
#include <utility>

#include "wb/boardcanvasview.h"
#include "wb/whiteboardview.h"
#include "wbqt/qtboardpainter.h"

namespace wb {

BoardWidget::BoardWidget(QWidget* parent) : QWidget(parent) {
  setObjectName("BoardWidget");
  // Qt then does not clear the background before a paint event, so the frame has to cover it; the
  // white pictures layer does that.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
}

BoardWidget::~BoardWidget() = default;

void BoardWidget::setView(WhiteBoardView* view) {
  view_ = view;
  for (CanvasLayer& layer : layers_) {
    // A new view can have the same counters as the old one, so the flags are cleared by hand.
    // Clearing the lists also lets go of the old view's records.
    layer.valid = false;
    layer.shown.clear();
  }
  picturesValid_ = false;
  update();
}

void BoardWidget::boardChanged() { update(); }

void BoardWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (CanvasLayer& layer : layers_) layer.valid = false;
  picturesValid_ = false;
}

bool BoardWidget::fitCache(std::unique_ptr<QImage>& cache, bool& valid, double ratio) const {
  // Rounded up so that a fractional edge is still covered: 101 points at 1.25 is 126.25 and takes
  // 127 pixels.
  const QSize pixels(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
  const bool fits = cache && cache->size() == pixels && cache->devicePixelRatio() == ratio;
  if (!fits) {
    cache = std::make_unique<QImage>(pixels, QImage::Format_ARGB32_Premultiplied);
    cache->setDevicePixelRatio(ratio);
    // A new QImage has uninitialised pixels, so what the layer was known to show no longer counts.
    valid = false;
  }
  return !cache->isNull();
}

BoardWidget::LayerMatch BoardWidget::matchLayer(const CanvasLayer& layer) const {
  LayerMatch m;
  const BoardCanvasView& canvas = view_->canvas();
  const BezierPathList& paths = canvas.pathsArray();
  // Fewer records than the layer shows means something was taken away, which cannot be painted
  // over. A changed reshapes counter rules out a match even if records and element counts are the
  // same.
  if (!layer.valid || layer.reshapes != canvas.reshapes() || layer.shown.size() > paths.size()) return m;
  const size_t n = layer.shown.size();
  for (size_t i = 0; i < n; ++i) {
    const CanvasLayer::Shown& s = layer.shown[i];
    if (paths[i] != s.record) return m;
    const size_t elements = paths[i]->bezierPath.elements().size();
    if (elements == s.elements) continue;
    // Only the last record may have grown, and only a long stroke.
    if (i + 1 != n || elements < s.elements || s.elements <= kPieceSegments || paths[i]->pathType != kPathStroke) {
      return m;
    }
    // With pieces of 500, a last stroke shown at 600 elements and now at 650 gets here; one shown
    // at 400 was turned away above and forces a repaint.
    m.lastGrew = true;
  }
  m.kind = n == paths.size() && !m.lastGrew ? LayerMatch::Same : LayerMatch::Grown;
  return m;
}

void BoardWidget::recordShown(CanvasLayer& layer) const {
  const BoardCanvasView& canvas = view_->canvas();
  const BezierPathList& paths = canvas.pathsArray();
  layer.shown.resize(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) layer.shown[i] = {paths[i], paths[i]->bezierPath.elements().size()};
  layer.reshapes = canvas.reshapes();
  layer.valid = true;
}

void BoardWidget::updateCanvasCache(double ratio) {
  if (!fitCache(layers_[0].image, layers_[0].valid, ratio)) return;
  // The second image is not made until a repaint needs it, but once there it must follow the size
  // and ratio too.
  if (layers_[1].image && !fitCache(layers_[1].image, layers_[1].valid, ratio)) layers_[1].valid = false;
  // The layer that shows the canvas as it is, else one to paint onto.
  LayerMatch match = matchLayer(layers_[0]);
  if (match.kind != LayerMatch::Same) {
    const LayerMatch before = matchLayer(layers_[1]);
    // Say the older layer shows A, B, C and the current one A, B after an undo. A redo makes the
    // current one Grown and the older one Same, so the older is swapped in and nothing is painted.
    if (before.kind == LayerMatch::Same || (match.kind == LayerMatch::None && before.kind != LayerMatch::None)) {
      std::swap(layers_[0], layers_[1]);
      match = before;
    }
  }
  if (match.kind == LayerMatch::Same) {
    ++stats_.reused;
    return;
  }
  const BoardCanvasView& canvas = view_->canvas();
  if (match.kind == LayerMatch::None) {
    // The whole layer, onto the older image; the one shown until now is kept.
    std::swap(layers_[0], layers_[1]);
    // The image swapped in may not exist yet; this makes it.
    if (!fitCache(layers_[0].image, layers_[0].valid, ratio)) return;
  }
  CanvasLayer& layer = layers_[0];
  const auto paintWith = [&](const std::function<bool(QtBoardPainter&)>& step) {
    QPainter painter(layer.image.get());
    painter.setClipRect(QRectF(0, 0, width(), height()));
    QtBoardPainter board(painter);
    return step(board);
  };
  // The number of records shown is also the index of the first new one: with 3 shown and 5
  // present, 3 and 4 are painted, and a stroke that grew is at 2. lastGrew implies at least one
  // record shown, so first - 1 and back() are valid.
  const size_t first = layer.shown.size();
  bool whole = match.kind == LayerMatch::None;
  if (!whole) {
    // A grown stroke that is not a polyline (none grows so) is painted with the rest.
    whole = !paintWith([&](QtBoardPainter& board) {
      if (match.lastGrew && !canvas.paintStrokeGrowth(board, first - 1, layer.shown.back().elements, kPieceSegments)) {
        return false;
      }
      canvas.paintPathsInPieces(board, first, kPieceSegments);
      return true;
    });
    if (!whole) ++(match.lastGrew ? stats_.extendedRepaints : stats_.appendedRepaints);
  }
  if (whole) {
    // Clears the older strokes, or the undefined pixels of a new image, before everything is
    // painted again.
    layer.image->fill(Qt::transparent);
    (void)paintWith([&](QtBoardPainter& board) {
      canvas.paintPathsInPieces(board, 0, kPieceSegments);
      return true;
    });
    ++stats_.fullRepaints;
  }
  // Done after the painting, as the steps above still need the old list and counts.
  recordShown(layer);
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
  // Written as a negation so that NaN is caught as well.
  if (!(ratio > 0) || !std::isfinite(ratio)) ratio = 1;
  updatePicturesCache(ratio);
  updateCanvasCache(ratio);
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (picturesCache_ && !picturesCache_->isNull()) painter.drawImage(QPointF(0, 0), *picturesCache_);
  const std::unique_ptr<QImage>& canvasImage = layers_[0].image;
  // The valid test keeps a layer that could not be brought up to date from being shown.
  if (canvasImage && !canvasImage->isNull() && layers_[0].valid) painter.drawImage(QPointF(0, 0), *canvasImage);
  painter.restore();
}

void BoardWidget::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  paintFrame(painter);
}

}  // namespace wb
