#include "whiteboard/window/drawingview.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

#include "mtlog/mtlog.h"
#include "orb/orbmodel.h"
#include "orb/uuidtext.h"
#include "wb/boardpath.h"
#include "wbqt/qtboardpainter.h"

namespace orbui {

namespace drawingview_local {

// The selection look of area erase and choose picture: RGB 0, 175, 242.
constexpr uint32_t kSelectionColor = 0xFF00AFF2u;
constexpr std::array<double, 1> kSelectionDash = {3};
constexpr double kSelectionDashPhase = 1;
// QtBoardPainter keeps widths below this; the repaint area follows it.
constexpr double kWidestStroke = 32000;

// The states as the log numbers them (the gesture recognizers' values).
long StateNumber(DrawingView::PanState state) {
  switch (state) {
    case DrawingView::PanState::Began:
      return 1;
    case DrawingView::PanState::Changed:
      return 2;
    case DrawingView::PanState::Ended:
      return 3;
    case DrawingView::PanState::Cancelled:
      return 4;
    case DrawingView::PanState::Failed:
      return 5;
  }
  return 0;
}

std::string PointText(QPointF p) {
  char text[96];
  std::snprintf(text, sizeof text, "{%g, %g}", p.x(), p.y());
  return text;
}

void DrawingLog(const std::string& line) { orb::OrbModel::saveLog(line); }

wb::BoardPoint BoardPointOf(QPointF p) { return {p.x(), p.y()}; }

// The rectangle spanned by the begin point and the pointer (positive size).
wb::Rect SpannedRect(QPointF b, QPointF p) { return wb::Rect::FromPoints(BoardPointOf(b), BoardPointOf(p)); }

bool IsSelectionLook(int32_t type) { return type == DrawingRectangleErase || type == DrawingChooseImage; }

uint32_t ArgbOf(const QColor& color) { return color.isValid() ? static_cast<uint32_t>(color.rgba()) : 0xFF000000u; }

}  // namespace drawingview_local

struct DrawingView::Preview {
  std::optional<wb::BoardPath> bezierPath;     // the live preview (none: nothing drawn)
  std::vector<wb::BoardPath> bezierPathArray;  // emptied by clearDrawingView only
  // Bumped whenever bezierPath is replaced or dropped (not when it grows).
  uint64_t generation = 0;
  // The pencil's strokes painted so far, kept at the device's pixel ratio:
  // a frame paints only the elements added since and shows the layer's
  // inked area. Made again when the path was replaced or the look changed.
  struct Layer {
    QImage image;
    uint64_t generation = 0;
    size_t elements = 0;
    uint32_t color = 0;
    double width = 0;
    QRectF inked;  // the area painted on, in the view's points
  };
  std::optional<Layer> layer;
  // The settings the preview was last scheduled with: another look repaints it whole.
  int32_t type = DrawingPencil;
  double width = 0;
  uint32_t color = 0;
  bool sameLook(int32_t t, uint32_t c, double w) const { return type == t && color == c && width == w; }
};

DrawingView::DrawingView(QWidget* parent) : QWidget(parent), preview_(std::make_unique<Preview>()) {
  setObjectName("drawingView");
  // Transparent over the board: nothing of its own is painted under the preview.
  setAttribute(Qt::WA_NoSystemBackground, true);
  setAutoFillBackground(false);
  // A click gives it the keyboard, so Escape reaches a pan in progress.
  setFocusPolicy(Qt::ClickFocus);
}

DrawingView::~DrawingView() {
  // A stroke open at the end is dropped with the view (nothing is reported from a destructor).
  pencilTimer_.stop();
}

// ---- the pan gesture

bool DrawingView::delegateTakes(DrawingViewDelegate::Method method) const {
  return delegate != nullptr && delegate->respondsTo(method);
}

void DrawingView::panGesture(PanState state, QPointF p) {
  namespace dl = drawingview_local;
  using M = DrawingViewDelegate::Method;
  if (state == PanState::Changed) {
    // Every move would flood the process log: the moves go to the debug log
    // only, formatted there (nothing is formatted while it is off).
    mtLogDebug("MDL_MTAPI_BS", "DrawingView panGesture state=%ld, point={%g, %g}", dl::StateNumber(state), p.x(),
               p.y());
  } else {
    char line[160];
    std::snprintf(line, sizeof line, "DrawingView panGesture state=%ld, point=%s", dl::StateNumber(state),
                  dl::PointText(p).c_str());
    dl::DrawingLog(line);
  }

  if (drawingType == DrawingDragImage) {
    if (state == PanState::Began) {
      beginPoint = p;
      lastMovedPoint = p;
      if (delegateTakes(M::TouchesBeganAtPoint)) delegate->drawingViewTouchesBeganAtPoint(this, p);
    } else if (state == PanState::Changed) {
      const QPointF moved = p - lastMovedPoint;
      if (delegateTakes(M::TouchesMovedAtPoint)) delegate->drawingViewTouchesMovedAtPoint(this, p, moved);
      lastMovedPoint = p;
    } else {
      if (delegateTakes(M::TouchesEndedAtPoint)) delegate->drawingViewTouchesEndedAtPoint(this, p, p - lastMovedPoint);
    }
    return;
  }
  if (drawingType == DrawingDragScreen) {
    if (state == PanState::Began) {
      if (delegateTakes(M::TouchesBeganAtPoint)) delegate->drawingViewTouchesBeganAtPoint(this, p);
    } else if (state == PanState::Changed) {
      if (delegateTakes(M::TouchesMovedAtPoint)) delegate->drawingViewTouchesMovedAtPoint(this, p, p - lastMovedPoint);
    } else {
      if (delegateTakes(M::TouchesEndedAtPoint)) delegate->drawingViewTouchesEndedAtPoint(this, p, p - lastMovedPoint);
    }
    return;
  }

  const bool pencil = drawingType == DrawingPencil;
  if (pencil) p.ry() += kPencilOffsetY;
  switch (state) {
    case PanState::Began:
      beginPoint = p;
      lastMovedPoint = p;
      drawBeginPoint(p);
      if (pencil) addTimer();
      break;
    case PanState::Changed: {
      const QPointF previous = lastMovedPoint;
      drawMovedPoint(p);
      lastMovedPoint = p;
      if (pencil && preview_->bezierPath && !preview_->bezierPath->isEmpty()) {
        // The stroke only grew by this segment: repaint around it.
        const double reach = std::min(lineWidth * std::max(totalScale, 0.0), dl::kWidestStroke) + 2;
        const QRectF segment = QRectF(previous, p).normalized().adjusted(-reach, -reach, reach, reach);
        if (preview_->sameLook(drawingType, dl::ArgbOf(lineColor), lineWidth * totalScale)) {
          update(segment.toAlignedRect());
          paintedReach_ = paintedReach_.united(segment);
          break;
        }
      }
      updatePreview(false);
      break;
    }
    case PanState::Ended:
      if (pencil) {
        finishPencilStroke();
      } else if (delegateTakes(M::DrawAtBeginPointEndPoint)) {
        delegate->drawingViewDrawAtBeginPointEndPoint(this, beginPoint, p);
      }
      break;
    case PanState::Cancelled:
    case PanState::Failed:
      if (pencil) {
        // A lost pan still ends the stroke: the board's last stroke of this
        // user must not stay open.
        if (isDrawingPencil()) finishPencilStroke();
      } else if (preview_->bezierPath) {
        // The figure is dropped: nothing is reported and its preview goes.
        preview_->bezierPath.reset();
        ++preview_->generation;
        updatePreview(false);
      }
      break;
  }
}

void DrawingView::longPressGesture(PanState state, QPointF p) {
  char line[160];
  std::snprintf(line, sizeof line, "DrawingView longPressGesture state=%ld, point=%s",
                drawingview_local::StateNumber(state), drawingview_local::PointText(p).c_str());
  drawingview_local::DrawingLog(line);
  if (state == PanState::Began && delegateTakes(DrawingViewDelegate::Method::LongPressAtPoint)) {
    delegate->drawingViewLongPressAtPoint(this, p);
  }
}

// ---- the preview path

void DrawingView::drawBeginPoint(QPointF p) {
  if (hasPointsArray_) pointsArray.clear();
  const wb::BoardPoint point = drawingview_local::BoardPointOf(p);
  if (drawingType == DrawingPencil) {
    // Strokes add sub-paths to the same preview until it is cleared.
    if (!preview_->bezierPath) {
      preview_->bezierPath.emplace();
      ++preview_->generation;
    }
    preview_->bezierPath->moveTo(point);
    preview_->bezierPath->lineJoin = wb::LineJoin::Round;
    preview_->bezierPath->lineCap = wb::LineCap::Round;
    hasPointsArray_ = true;
    pointsArray.push_back(p);
  } else if (drawingType == DrawingLine) {
    preview_->bezierPath.emplace();
    ++preview_->generation;
    preview_->bezierPath->moveTo(point);
  }
}

void DrawingView::drawMovedPoint(QPointF p) {
  namespace dl = drawingview_local;
  auto& path = preview_->bezierPath;
  switch (drawingType) {
    case DrawingLine:
      if (path) {
        // The same path, its points replaced by the line from the begin point.
        wb::BoardPath line;
        line.lineWidth = path->lineWidth;
        line.lineJoin = path->lineJoin;
        line.lineCap = path->lineCap;
        line.moveTo(dl::BoardPointOf(beginPoint));
        line.lineTo(dl::BoardPointOf(p));
        *path = std::move(line);
        ++preview_->generation;
      }
      break;
    case DrawingCircle:
      path = wb::BoardPath::Oval(dl::SpannedRect(beginPoint, p));
      ++preview_->generation;
      break;
    case DrawingRectangle:
    case DrawingRectangleErase:
    case DrawingChooseImage:
      path = wb::BoardPath::Rectangle(dl::SpannedRect(beginPoint, p));
      ++preview_->generation;
      break;
    case DrawingPencil:
      if (path) path->lineTo(dl::BoardPointOf(p));
      if (hasPointsArray_) pointsArray.push_back(p);
      break;
    default:
      break;
  }
}

// ---- the pencil's delivery

void DrawingView::addTimer() {
  if (pencilTimer_.isActive()) return;
  pencilTimer_.startRepeating(kPencilPeriodMs, this, [this] { refreshPencilOperate(); });
  pencilEntityId = orb::NewUuidText();
}

void DrawingView::refreshPencilOperate() {
  if (drawingType != DrawingPencil || !delegateTakes(DrawingViewDelegate::Method::DrawPoints) ||
      pencilEntityId.empty() || !hasPointsArray_ || pointsArray.empty()) {
    return;
  }
  const std::string id = pencilEntityId;
  delegate->drawingViewDrawPoints(this, pointsArray, id, false);
  pointsArray.clear();
}

void DrawingView::finishPencilStroke() {
  if (delegateTakes(DrawingViewDelegate::Method::DrawPoints) && !pencilEntityId.empty()) {
    const std::string id = pencilEntityId;
    if (!hasPointsArray_) {
      const std::vector<QPointF> none;
      delegate->drawingViewDrawPoints(this, none, id, true);
    } else {
      delegate->drawingViewDrawPoints(this, pointsArray, id, true);
    }
    pointsArray.clear();
  }
  deleteTimer();
}

void DrawingView::deleteTimer() {
  pencilTimer_.stop();
  pencilEntityId.clear();
}

void DrawingView::clearDrawingView() {
  preview_->bezierPath.reset();
  ++preview_->generation;
  preview_->layer.reset();
  preview_->bezierPathArray.clear();
  pointsArray.clear();
  hasPointsArray_ = false;
  pencilEntityId.clear();
  if (pencilTimer_.isActive()) deleteTimer();
  paintedReach_ = QRectF();
  update();
}

bool DrawingView::isDrawingPencil() const { return pencilTimer_.isActive(); }

const wb::BoardPath* DrawingView::previewPath() const {
  return preview_->bezierPath ? &*preview_->bezierPath : nullptr;
}

// ---- the preview's paint

QRectF DrawingView::previewReach(const wb::BoardPath& path) const {
  const wb::Rect bounds = path.bounds();
  if (bounds.isNull()) return QRectF();
  const double width =
      drawingview_local::IsSelectionLook(drawingType) ? path.lineWidth : lineWidth * std::max(totalScale, 0.0);
  // Half the stroke on each side (the rectangle's mitred corners a little
  // more), and the antialiased edge.
  const double reach = std::min(std::isfinite(width) ? width : 0.0, drawingview_local::kWidestStroke) + 2;
  return QRectF(bounds.x, bounds.y, bounds.width, bounds.height).adjusted(-reach, -reach, reach, reach);
}

void DrawingView::updatePreview(bool wholeView) {
  namespace dl = drawingview_local;
  const QRectF reach = preview_->bezierPath ? previewReach(*preview_->bezierPath) : QRectF();
  const uint32_t color = dl::ArgbOf(lineColor);
  const double width = lineWidth * totalScale;
  const bool sameLook = preview_->sameLook(drawingType, color, width);
  preview_->type = drawingType;
  preview_->color = color;
  preview_->width = width;
  if (wholeView || !sameLook) {
    update();
  } else {
    const QRectF area = reach.isEmpty() ? paintedReach_ : paintedReach_.isEmpty() ? reach : reach.united(paintedReach_);
    if (!area.isEmpty()) update(area.toAlignedRect().intersected(rect()));
  }
  paintedReach_ = reach;
}

void DrawingView::paintEvent(QPaintEvent* event) {
  namespace dl = drawingview_local;
  QWidget::paintEvent(event);
  ++previewPaints_;
  // One line per frame would flood the process log: debug log only.
  mtLogDebug("MDL_MTAPI_BS", "drawRect");
  if (!preview_->bezierPath) return;
  wb::BoardPath& path = *preview_->bezierPath;
  QPainter qp(this);
  if (dl::IsSelectionLook(drawingType)) {
    wb::QtBoardPainter painter(qp);
    painter.setStroke(dl::kSelectionColor, path.lineWidth, path.lineJoin, path.lineCap);
    painter.setDash(dl::kSelectionDash, dl::kSelectionDashPhase);
    painter.strokePath(path);
    return;
  }
  // The path takes the current width (lineWidth x totalScale; 0 is the thinnest line).
  const double width = lineWidth * totalScale;
  path.lineWidth = std::isfinite(width) && width > 0 ? width : 0;
  const uint32_t color = dl::ArgbOf(lineColor);
  // A translucent stroke is painted whole: batches painted one by one would
  // overlap at their joins.
  if (drawingType == DrawingPencil && qAlpha(color) == 255) {
    paintPencilLayer(qp, path, color);
    return;
  }
  wb::QtBoardPainter painter(qp);
  painter.setStroke(color, path.lineWidth, path.lineJoin, path.lineCap);
  painter.strokePath(path);
}

void DrawingView::paintPencilLayer(QPainter& qp, const wb::BoardPath& path, uint32_t color) {
  const double ratio = qp.device() != nullptr ? qp.device()->devicePixelRatioF() : devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  const std::vector<wb::PathElement>& elements = path.elements();
  auto& layer = preview_->layer;
  bool whole = !layer || layer->generation != preview_->generation || layer->color != color ||
               layer->width != path.lineWidth || layer->image.size() != pixels ||
               layer->image.devicePixelRatioF() != ratio || layer->elements > elements.size();
  size_t from = whole ? 0 : layer->elements;
  for (size_t i = from; i < elements.size() && !whole; ++i) {
    whole = elements[i].kind != wb::PathElement::MoveTo && elements[i].kind != wb::PathElement::LineTo;
  }
  if (whole) {
    layer.emplace();
    layer->image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    layer->image.setDevicePixelRatio(ratio);
    layer->image.fill(Qt::transparent);
    layer->generation = preview_->generation;
    layer->color = color;
    layer->width = path.lineWidth;
    from = 0;
  }
  if (from < elements.size()) {
    // The elements added since the last frame, joined to the last point painted.
    wb::BoardPath batch;
    batch.lineJoin = path.lineJoin;
    batch.lineCap = path.lineCap;
    batch.lineWidth = path.lineWidth;
    if (from > 0 && elements[from].kind == wb::PathElement::LineTo) batch.moveTo(elements[from - 1].p);
    for (size_t i = from; i < elements.size(); ++i) {
      if (elements[i].kind == wb::PathElement::MoveTo) {
        batch.moveTo(elements[i].p);
      } else {
        batch.lineTo(elements[i].p);
      }
    }
    {
      QPainter lp(&layer->image);
      wb::QtBoardPainter painter(lp);
      painter.setStroke(color, batch.lineWidth, batch.lineJoin, batch.lineCap);
      painter.strokePath(batch);
    }
    const QRectF reach = previewReach(batch);
    layer->inked = layer->inked.isEmpty() ? reach : layer->inked.united(reach);
    layer->elements = elements.size();
  }
  const QRectF shown = layer->inked.intersected(QRectF(rect()));
  if (shown.isEmpty()) return;
  qp.drawImage(shown, layer->image, QRectF(shown.topLeft() * ratio, shown.size() * ratio));
}

// ---- the mouse

void DrawingView::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  // The press stays here: the view keeps the mouse until the release.
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  // A pan whose release never came (another window took the mouse) ends first.
  if (panning_) losePan();
  const QPointF p = event->position();
  drawingview_local::DrawingLog("DrawingView mouseDown mousePoint=" + drawingview_local::PointText(p));
  pressed_ = true;
  panning_ = false;
  pressPoint_ = p;
  lastPointer_ = p;
  if (delegateTakes(DrawingViewDelegate::Method::TouchesAtPoint)) delegate->drawingViewTouchesAtPoint(this, p);
}

void DrawingView::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (!pressed_) return;
  if (!(event->buttons() & Qt::LeftButton)) {
    // The button went up where this view did not see it.
    losePan();
    return;
  }
  const QPointF p = event->position();
  if (!panning_) {
    panning_ = true;
    panGesture(PanState::Began, pressPoint_);
    // The delegate may have hidden the view or opened a dialog meanwhile.
    if (!panning_) return;
  }
  lastPointer_ = p;
  panGesture(PanState::Changed, p);
}

void DrawingView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton || !pressed_) return;
  const bool wasPanning = panning_;
  pressed_ = false;
  panning_ = false;
  if (wasPanning) panGesture(PanState::Ended, event->position());
}

void DrawingView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && pressed_) {
    losePan();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool DrawingView::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::UngrabMouse:
    case QEvent::WindowDeactivate:
    case QEvent::WindowBlocked:
    case QEvent::Hide:
      losePan();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

void DrawingView::losePan() {
  const bool wasPanning = panning_;
  pressed_ = false;
  panning_ = false;
  if (wasPanning) panGesture(PanState::Cancelled, lastPointer_);
}

// ---- the flipped view

DataMeetingFlippedView::DataMeetingFlippedView(QWidget* parent) : QWidget(parent) {}

}  // namespace orbui

#include "moc_drawingview.cpp"
