#include "wbqt/qtboardpainter.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "wbqt/qtboardimages.h"

namespace wb {

namespace qtboardpainter_local {

std::atomic<uint64_t> gPathsMade{0};

bool FinitePoint(const BoardPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Points and widths go to QPainter on a grid of 1/4096 point. The views move
// their paths by a change of view at a time (inverse of the old, then the
// new), which leaves a drift of ~1e-14; the raster engine truncates to 1/64
// pixel, so a point on the grid drifting below it would move a whole step and
// a board shown through several views would paint otherwise than one shown
// through the last only.
constexpr double kGrid = 4096;

double OnGrid(double v) { return std::round(v * kGrid) / kGrid; }

QPointF ToQt(const BoardPoint& p) { return QPointF(OnGrid(p.x), OnGrid(p.y)); }

QColor ColorOf(uint32_t argb) { return QColor::fromRgba(static_cast<QRgb>(argb)); }

Qt::PenJoinStyle JoinOf(LineJoin join) {
  switch (join) {
    case LineJoin::Round:
      return Qt::RoundJoin;
    case LineJoin::Bevel:
      return Qt::BevelJoin;
    case LineJoin::Miter:
      break;
  }
  // The miter limit of the board's paths is the usual 10 (QPen's default is 2).
  return Qt::SvgMiterJoin;
}

Qt::PenCapStyle CapOf(LineCap cap) {
  switch (cap) {
    case LineCap::Round:
      return Qt::RoundCap;
    case LineCap::Square:
      return Qt::SquareCap;
    case LineCap::Butt:
      break;
  }
  return Qt::FlatCap;
}

// A peer's values reach here as received: widths of 0xFFFFFFFF, points of
// 1e300. QPen refuses such widths and the raster engine drops paths past its
// fixed-point range, so widths are capped at kMaxWidth and paths are kept
// inside the square +-kMaxCoordinate, its parts outside running along the
// square's edge. The square lies beyond the largest surface (BoardSurface:
// 16384 a side) by more than a capped pen's widest miter (10 half widths), so
// what shows does not change, but for a curve with a control point outside,
// drawn as its chord; and a dashed line across it stays quick (65,536 dashes
// of the picture outline at most).
constexpr double kMaxWidth = 32000;  // QPen refuses 32768 and more
constexpr double kMaxCoordinate = 262144;

bool Inside(const BoardPoint& p) { return std::abs(p.x) <= kMaxCoordinate && std::abs(p.y) <= kMaxCoordinate; }

QPointF Clamped(const BoardPoint& p) {
  return ToQt({std::clamp(p.x, -kMaxCoordinate, kMaxCoordinate), std::clamp(p.y, -kMaxCoordinate, kMaxCoordinate)});
}

// The line from a to b, a's clamped point being the current one: the part
// inside the square exactly, the parts outside along its edge.
void LineInside(QPainterPath& out, const BoardPoint& a, const BoardPoint& b) {
  if (Inside(a) && Inside(b)) {
    out.lineTo(ToQt(b));
    return;
  }
  double t0 = 0, t1 = 1;
  const double d[2] = {b.x - a.x, b.y - a.y};
  const double from[2] = {a.x, a.y};
  bool crosses = true;
  for (int axis = 0; axis < 2 && crosses; ++axis) {
    const double lo = -kMaxCoordinate - from[axis], hi = kMaxCoordinate - from[axis];
    if (d[axis] == 0) {
      crosses = lo <= 0 && hi >= 0;
      continue;
    }
    double ta = lo / d[axis], tb = hi / d[axis];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    crosses = t0 <= t1;
  }
  if (crosses) {
    out.lineTo(Clamped({a.x + t0 * d[0], a.y + t0 * d[1]}));
    out.lineTo(Clamped({a.x + t1 * d[0], a.y + t1 * d[1]}));
  }
  out.lineTo(Clamped(b));
}

std::shared_ptr<QPainterPath> MakePath(const BoardPath& path) {
  auto out = std::make_shared<QPainterPath>();
  out->setFillRule(Qt::WindingFill);
  bool open = false;  // a current point exists
  BoardPoint last{}, start{};  // as given (the path holds them clamped)
  const auto moveTo = [&](const BoardPoint& p) {
    out->moveTo(Clamped(p));
    last = start = p;
    open = true;
  };
  for (const PathElement& e : path.elements()) {
    switch (e.kind) {
      case PathElement::MoveTo:
        if (!FinitePoint(e.p)) {
          open = false;
          continue;
        }
        moveTo(e.p);
        break;
      case PathElement::LineTo:
        if (!FinitePoint(e.p)) continue;
        if (!open) {
          moveTo(e.p);
        } else {
          LineInside(*out, last, e.p);
          last = e.p;
        }
        break;
      case PathElement::CurveTo:
        if (!FinitePoint(e.p) || !FinitePoint(e.c1) || !FinitePoint(e.c2)) continue;
        if (!open) {
          moveTo(e.p);
        } else if (Inside(last) && Inside(e.c1) && Inside(e.c2) && Inside(e.p)) {
          out->cubicTo(ToQt(e.c1), ToQt(e.c2), ToQt(e.p));
          last = e.p;
        } else {
          LineInside(*out, last, e.p);
          last = e.p;
        }
        break;
      case PathElement::Close:
        if (!open) break;
        if (!Inside(start) || !Inside(last)) LineInside(*out, last, start);
        out->closeSubpath();
        last = start;
        break;
    }
  }
  gPathsMade.fetch_add(1, std::memory_order_relaxed);
  return out;
}

// The rectangle cut to the square above; empty when not finite.
QRectF RectInside(const Rect& rect) {
  const Rect r = rect.standardized();
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height)) return {};
  const QPointF a = Clamped({r.x, r.y}), b = Clamped({r.x + r.width, r.y + r.height});
  return QRectF(a, b);
}

const QPainterPath& EmptyPath() {
  static const QPainterPath empty;
  return empty;
}

}  // namespace qtboardpainter_local

namespace qbl = qtboardpainter_local;

// ---- state

struct QtBoardPainter::State {
  QColor color = Qt::black;
  double width = 1;
  Qt::PenJoinStyle join = Qt::SvgMiterJoin;
  Qt::PenCapStyle cap = Qt::FlatCap;
  std::vector<double> dash;  // points; empty: solid
  double phase = 0;
  size_t layers = 0;  // layers open when this state was saved
};

struct QtBoardPainter::Layer {
  QImage image;
  QPainter painter;
  size_t states = 0;  // states_.size() when the layer began
};

QtBoardPainter::QtBoardPainter(QPainter& painter) : base_(painter) {
  base_.save();
  base_.setRenderHint(QPainter::Antialiasing, true);
  base_.setRenderHint(QPainter::SmoothPixmapTransform, true);
  base_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  base_.setBrush(Qt::NoBrush);
  states_.emplace_back();
  applyPen();
}

QtBoardPainter::~QtBoardPainter() {
  while (!layers_.empty()) endLayer();
  // Saves left open end here, so the painter given is as it came.
  while (states_.size() > 1) {
    states_.pop_back();
    base_.restore();
  }
  base_.restore();
}

QPainter& QtBoardPainter::current() const { return layers_.empty() ? base_ : layers_.back()->painter; }

int QtBoardPainter::layerDepth() const { return static_cast<int>(layers_.size()); }

uint64_t QtBoardPainter::PathsMade() { return qbl::gPathsMade.load(std::memory_order_relaxed); }

const QPainterPath& QtBoardPainter::PathOf(const BoardPath& path) {
  const BoardPath::Geometry* geometry = path.geometry();
  if (geometry == nullptr) return qbl::EmptyPath();
  if (!geometry->backendCache) geometry->backendCache = qbl::MakePath(path);
  return *static_cast<const QPainterPath*>(geometry->backendCache.get());
}

void QtBoardPainter::applyPen() {
  const State& s = states_.back();
  QPen pen(s.color);
  pen.setJoinStyle(s.join);
  if (s.join == Qt::SvgMiterJoin) pen.setMiterLimit(10);
  pen.setCapStyle(s.cap);
  pen.setWidthF(s.width);
  pen.setCosmetic(s.width == 0);
  if (!s.dash.empty()) {
    // QPen counts dashes in widths (a cosmetic pen in pixels: width 1).
    const double unit = s.width > 0 ? s.width : 1;
    QList<qreal> pattern;
    pattern.reserve(static_cast<qsizetype>(s.dash.size() * 2));
    for (double d : s.dash) pattern.push_back(d / unit);
    if (pattern.size() % 2 == 1) pattern.append(QList<qreal>(pattern));
    pen.setDashPattern(pattern);
    pen.setDashOffset(s.phase / unit);
  }
  current().setPen(pen);
}

void QtBoardPainter::save() {
  State copy = states_.back();
  copy.layers = layers_.size();
  states_.push_back(std::move(copy));
  current().save();
}

void QtBoardPainter::restore() {
  // A restore pairs with the save made in the same layer; one that would
  // reach out of the layer (or past the first state) is ignored.
  if (states_.size() <= 1) return;
  if (states_.back().layers != layers_.size()) return;
  if (!layers_.empty() && states_.size() <= layers_.back()->states) return;
  states_.pop_back();
  current().restore();
}

void QtBoardPainter::setBlend(Blend blend) {
  current().setCompositionMode(blend == Blend::Clear ? QPainter::CompositionMode_Clear
                                                     : QPainter::CompositionMode_SourceOver);
}

void QtBoardPainter::setStroke(uint32_t argb, double width, LineJoin join, LineCap cap) {
  State& s = states_.back();
  s.color = qbl::ColorOf(argb);
  s.width = 0;
  if (std::isfinite(width) && width > 0) {
    const double capped = std::min(width, qbl::kMaxWidth);
    s.width = qbl::OnGrid(capped) > 0 ? qbl::OnGrid(capped) : capped;
  }
  s.join = qbl::JoinOf(join);
  s.cap = qbl::CapOf(cap);
  applyPen();
}

void QtBoardPainter::setDash(std::span<const double> lengths, double phase) {
  State& s = states_.back();
  s.dash.clear();
  double total = 0;
  bool valid = true;
  for (double d : lengths) {
    if (!std::isfinite(d) || d < 0) valid = false;
    total += d;
  }
  // Negative, non-finite or all-zero lengths draw solid.
  if (valid && total > 0) s.dash.assign(lengths.begin(), lengths.end());
  s.phase = std::isfinite(phase) ? phase : 0;
  applyPen();
}

void QtBoardPainter::strokePath(const BoardPath& path) {
  if (path.isEmpty()) return;
  QPainter& p = current();
  p.setBrush(Qt::NoBrush);
  p.drawPath(PathOf(path));
}

void QtBoardPainter::fillPath(const BoardPath& path, uint32_t argb) {
  if (path.isEmpty()) return;
  current().fillPath(PathOf(path), qbl::ColorOf(argb));
}

void QtBoardPainter::fillRect(const Rect& rect, uint32_t argb) {
  if (rect.isNull()) return;
  const QRectF r = qbl::RectInside(rect);
  if (r.isEmpty()) return;
  current().fillRect(r, qbl::ColorOf(argb));
}

void QtBoardPainter::drawImage(const BoardImage& image, const Rect& target) {
  const auto* qt = dynamic_cast<const QtBoardImage*>(&image);
  if (qt == nullptr || target.isNull()) return;
  const Rect r = target.standardized();
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height)) return;
  if (r.width <= 0 || r.height <= 0) return;
  const QPointF from = qbl::ToQt({r.x, r.y}), to = qbl::ToQt({r.x + r.width, r.y + r.height});
  if (to.x() <= from.x() || to.y() <= from.y()) return;
  current().drawImage(QRectF(from, to), qt->image());
}

void QtBoardPainter::beginLayer() {
  QPainter& outer = current();
  QPaintDevice* device = outer.device();
  auto layer = std::make_unique<Layer>();
  layer->states = states_.size();
  if (device != nullptr) {
    const double ratio = device->devicePixelRatioF();
    QSize pixels;
    if (device->devType() == QInternal::Image) {
      pixels = static_cast<QImage*>(device)->size();
    } else {
      pixels = QSize(static_cast<int>(std::ceil(device->width() * ratio)),
                     static_cast<int>(std::ceil(device->height() * ratio)));
    }
    layer->image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    layer->image.setDevicePixelRatio(ratio);
    layer->image.fill(Qt::transparent);
  }
  if (!layer->image.isNull()) {
    layer->painter.begin(&layer->image);
    layer->painter.setRenderHints(outer.renderHints());
    layer->painter.setTransform(outer.transform());
    layer->painter.setBrush(Qt::NoBrush);
  }
  layers_.push_back(std::move(layer));
  applyPen();
}

void QtBoardPainter::endLayer() {
  if (layers_.empty()) return;
  std::unique_ptr<Layer> layer = std::move(layers_.back());
  layers_.pop_back();
  // States saved inside the layer end with it.
  while (states_.size() > layer->states && states_.size() > 1) states_.pop_back();
  if (layer->painter.isActive()) layer->painter.end();
  QPainter& outer = current();
  if (!layer->image.isNull()) {
    // The outer clip still applies: it is kept in device space.
    outer.save();
    outer.resetTransform();
    outer.setCompositionMode(QPainter::CompositionMode_SourceOver);
    outer.setOpacity(1);
    outer.drawImage(QPointF(0, 0), layer->image);
    outer.restore();
  }
  applyPen();
}

void QtBoardPainter::clipRect(const Rect& rect) {
  QPainter& p = current();
  if (rect.isNull()) {
    p.setClipRect(QRectF(0, 0, 0, 0), Qt::IntersectClip);
    return;
  }
  const Rect r = rect.standardized();
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height)) return;
  p.setClipRect(qbl::RectInside(r), Qt::IntersectClip);
}

}  // namespace wb
