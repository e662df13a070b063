#include "wb/boardpath.h"

#include <algorithm>
#include <cmath>

namespace wb {

namespace boardpath_local {

// The usual constant of a quarter circle drawn as one cubic.
constexpr double kOvalKappa = 0.5522847498307936;

// Bounds grow from the exact extremes, so a width or height is always one
// subtraction of two of the path's own coordinates.
struct Extent {
  Rect& bounds;
  BoardPoint& lowest;
  BoardPoint& highest;
};

void AddPoint(Extent e, BoardPoint p) {
  if (e.bounds.isNull()) {
    e.lowest = e.highest = p;
  } else {
    e.lowest = {std::min(e.lowest.x, p.x), std::min(e.lowest.y, p.y)};
    e.highest = {std::max(e.highest.x, p.x), std::max(e.highest.y, p.y)};
  }
  e.bounds = Rect{e.lowest.x, e.lowest.y, e.highest.x - e.lowest.x, e.highest.y - e.lowest.y};
}

double CubicAt(double p0, double p1, double p2, double p3, double t) {
  const double u = 1 - t;
  return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// The parameters in (0, 1) where one coordinate of the cubic has a zero
// derivative.
int CubicExtrema(double p0, double p1, double p2, double p3, double out[2]) {
  // derivative / 3: a t^2 + b t + c
  const double a = -p0 + 3 * p1 - 3 * p2 + p3;
  const double b = 2 * (p0 - 2 * p1 + p2);
  const double c = p1 - p0;
  int n = 0;
  auto keep = [&](double t) {
    // (an extremum next to an end point adds nothing the end point does not)
    if (t > 1e-9 && t < 1 - 1e-9) out[n++] = t;
  };
  const double scale = std::max({std::fabs(a), std::fabs(b), std::fabs(c)});
  if (scale == 0) return 0;
  if (std::fabs(a) <= 1e-12 * scale) {
    if (b != 0) keep(-c / b);
    return n;
  }
  const double disc = b * b - 4 * a * c;
  if (disc < 0) return 0;
  const double sq = std::sqrt(disc);
  // the stable form of the two roots
  const double q = -0.5 * (b + (b >= 0 ? sq : -sq));
  keep(q / a);
  if (q != 0) keep(c / q);
  return n;
}

void AddCubic(Extent bounds, BoardPoint p0, BoardPoint c1, BoardPoint c2, BoardPoint p3) {
  AddPoint(bounds, p0);
  AddPoint(bounds, p3);
  double ts[2];
  const int nx = CubicExtrema(p0.x, c1.x, c2.x, p3.x, ts);
  for (int i = 0; i < nx; ++i) {
    AddPoint(bounds, {CubicAt(p0.x, c1.x, c2.x, p3.x, ts[i]), CubicAt(p0.y, c1.y, c2.y, p3.y, ts[i])});
  }
  const int ny = CubicExtrema(p0.y, c1.y, c2.y, p3.y, ts);
  for (int i = 0; i < ny; ++i) {
    AddPoint(bounds, {CubicAt(p0.x, c1.x, c2.x, p3.x, ts[i]), CubicAt(p0.y, c1.y, c2.y, p3.y, ts[i])});
  }
}

// The point a new element starts from: the last element's end, or the start
// of the subpath a Close ended.
BoardPoint CurrentPoint(const std::vector<PathElement>& elements) {
  if (elements.empty()) return {};
  return elements.back().p;
}

// Adds one element (starting at `current`) to the bounds.
void AddElement(Extent bounds, BoardPoint current, const PathElement& e) {
  switch (e.kind) {
    case PathElement::MoveTo:
    case PathElement::LineTo:
      AddPoint(bounds, e.p);
      break;
    case PathElement::CurveTo:
      AddCubic(bounds, current, e.c1, e.c2, e.p);
      break;
    case PathElement::Close:
      break;
  }
}

BoardPoint SubpathStart(const std::vector<PathElement>& elements) {
  for (size_t i = elements.size(); i-- > 0;) {
    if (elements[i].kind == PathElement::MoveTo) return elements[i].p;
  }
  return {};
}

}  // namespace boardpath_local

BoardPath::Geometry& BoardPath::editable() {
  auto fresh = std::make_shared<Geometry>();
  if (geometry_) {
    if (geometry_.use_count() == 1) {
      // Nobody else holds the old geometry: take its storage over.
      auto& old = const_cast<Geometry&>(*geometry_);
      fresh->elements = std::move(old.elements);
      fresh->bounds = old.bounds;
      fresh->lowest = old.lowest;
      fresh->highest = old.highest;
    } else {
      fresh->elements = geometry_->elements;
      fresh->bounds = geometry_->bounds;
      fresh->lowest = geometry_->lowest;
      fresh->highest = geometry_->highest;
    }
  }
  geometry_ = fresh;
  return *fresh;
}

BoardPath BoardPath::detached() const {
  BoardPath copy = *this;
  if (geometry_) {
    auto fresh = std::make_shared<Geometry>();
    fresh->elements = geometry_->elements;
    fresh->bounds = geometry_->bounds;
    fresh->lowest = geometry_->lowest;
    fresh->highest = geometry_->highest;
    copy.geometry_ = std::move(fresh);
  }
  return copy;
}

void BoardPath::moveTo(BoardPoint p) {
  Geometry& g = editable();
  g.elements.push_back({PathElement::MoveTo, p, {}, {}});
  boardpath_local::AddPoint(boardpath_local::Extent{g.bounds, g.lowest, g.highest}, p);
}

void BoardPath::lineTo(BoardPoint p) {
  Geometry& g = editable();
  // A line with no point to start from starts there.
  const PathElement::Kind kind = g.elements.empty() ? PathElement::MoveTo : PathElement::LineTo;
  g.elements.push_back({kind, p, {}, {}});
  boardpath_local::AddPoint(boardpath_local::Extent{g.bounds, g.lowest, g.highest}, p);
}

void BoardPath::curveTo(BoardPoint end, BoardPoint c1, BoardPoint c2) {
  Geometry& g = editable();
  if (g.elements.empty()) {
    g.elements.push_back({PathElement::MoveTo, end, {}, {}});
    boardpath_local::AddPoint(boardpath_local::Extent{g.bounds, g.lowest, g.highest}, end);
    return;
  }
  const BoardPoint current = boardpath_local::CurrentPoint(g.elements);
  const PathElement e{PathElement::CurveTo, end, c1, c2};
  boardpath_local::AddElement(boardpath_local::Extent{g.bounds, g.lowest, g.highest}, current, e);
  g.elements.push_back(e);
}

void BoardPath::close() {
  if (isEmpty() || geometry_->elements.back().kind == PathElement::Close) return;
  Geometry& g = editable();
  g.elements.push_back({PathElement::Close, boardpath_local::SubpathStart(g.elements), {}, {}});
}

BoardPath BoardPath::Rectangle(const Rect& r) {
  BoardPath path;
  if (r.isNull()) return path;
  const Rect s = r.standardized();
  path.moveTo({s.x, s.y});
  path.lineTo({s.x + s.width, s.y});
  path.lineTo({s.x + s.width, s.y + s.height});
  path.lineTo({s.x, s.y + s.height});
  path.close();
  return path;
}

BoardPath BoardPath::Oval(const Rect& r) {
  BoardPath path;
  if (r.isNull()) return path;
  const Rect s = r.standardized();
  const double rx = s.width / 2, ry = s.height / 2;
  const double cx = s.x + rx, cy = s.y + ry;
  const double kx = rx * boardpath_local::kOvalKappa, ky = ry * boardpath_local::kOvalKappa;
  const double right = s.x + s.width, bottom = s.y + s.height;
  path.moveTo({right, cy});
  path.curveTo({cx, bottom}, {right, cy + ky}, {cx + kx, bottom});
  path.curveTo({s.x, cy}, {cx - kx, bottom}, {s.x, cy + ky});
  path.curveTo({cx, s.y}, {s.x, cy - ky}, {cx - kx, s.y});
  path.curveTo({right, cy}, {cx + kx, s.y}, {right, cy - ky});
  path.close();
  return path;
}

BoardPath BoardPath::transformed(const Affine& t) const {
  BoardPath out;
  out.lineWidth = lineWidth;
  out.lineJoin = lineJoin;
  out.lineCap = lineCap;
  if (isEmpty()) return out;
  auto g = std::make_shared<Geometry>();
  g->elements.reserve(geometry_->elements.size());
  BoardPoint current;
  for (const PathElement& e : geometry_->elements) {
    PathElement m{e.kind, t.apply(e.p), {}, {}};
    if (e.kind == PathElement::CurveTo) {
      m.c1 = t.apply(e.c1);
      m.c2 = t.apply(e.c2);
    }
    boardpath_local::AddElement(boardpath_local::Extent{g->bounds, g->lowest, g->highest}, current, m);
    current = m.p;
    g->elements.push_back(m);
  }
  out.geometry_ = std::move(g);
  return out;
}

const std::vector<PathElement>& BoardPath::elements() const {
  static const std::vector<PathElement> kNone;
  return geometry_ ? geometry_->elements : kNone;
}

bool BoardPath::isEmpty() const { return !geometry_ || geometry_->elements.empty(); }

Rect BoardPath::bounds() const { return geometry_ ? geometry_->bounds : Rect::Null(); }

}  // namespace wb
