#include "wb/boardgeometry.h"

#include <algorithm>
#include <cmath>

namespace wb {

Rect Rect::FromPoints(BoardPoint p1, BoardPoint p2) {
  return Rect{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::fabs(p2.x - p1.x), std::fabs(p2.y - p1.y)};
}

bool Rect::isNull() const { return std::isinf(x) || std::isinf(y); }

Rect Rect::standardized() const {
  if (isNull()) return Null();
  Rect r = *this;
  if (r.width < 0) {
    r.x += r.width;
    r.width = -r.width;
  }
  if (r.height < 0) {
    r.y += r.height;
    r.height = -r.height;
  }
  return r;
}

double Rect::minX() const {
  const Rect r = standardized();
  return r.x;
}
double Rect::maxX() const {
  const Rect r = standardized();
  return r.x + r.width;
}
double Rect::minY() const {
  const Rect r = standardized();
  return r.y;
}
double Rect::maxY() const {
  const Rect r = standardized();
  return r.y + r.height;
}

BoardPoint Rect::center() const {
  const Rect r = standardized();
  return {r.x + r.width / 2, r.y + r.height / 2};
}

Rect Rect::united(const Rect& o) const {
  if (isNull()) return o.standardized();
  if (o.isNull()) return standardized();
  const double x1 = std::min(minX(), o.minX()), y1 = std::min(minY(), o.minY());
  const double x2 = std::max(maxX(), o.maxX()), y2 = std::max(maxY(), o.maxY());
  return Rect{x1, y1, x2 - x1, y2 - y1};
}

Rect Rect::intersected(const Rect& o) const {
  if (isNull() || o.isNull()) return Null();
  const double x1 = std::max(minX(), o.minX()), y1 = std::max(minY(), o.minY());
  const double x2 = std::min(maxX(), o.maxX()), y2 = std::min(maxY(), o.maxY());
  if (!(x1 <= x2) || !(y1 <= y2)) return Null();
  return Rect{x1, y1, x2 - x1, y2 - y1};
}

bool Rect::intersects(const Rect& o) const { return !intersected(o).isNull(); }

bool Rect::contains(BoardPoint p) const {
  if (isNull()) return false;
  return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

Rect Rect::offset(double dx, double dy) const {
  if (isNull()) return Null();
  Rect r = standardized();
  r.x += dx;
  r.y += dy;
  return r;
}

Rect Rect::insetBy(double dx, double dy) const {
  if (isNull()) return Null();
  Rect r = standardized();
  r.x += dx;
  r.y += dy;
  r.width -= 2 * dx;
  r.height -= 2 * dy;
  if (r.width < 0 || r.height < 0) return Null();
  return r;
}

Rect Rect::applying(const Affine& t) const {
  if (isNull()) return Null();
  const Rect r = standardized();
  const BoardPoint corners[4] = {t.apply({r.x, r.y}), t.apply({r.x + r.width, r.y}), t.apply({r.x, r.y + r.height}),
                                 t.apply({r.x + r.width, r.y + r.height})};
  double x1 = corners[0].x, x2 = corners[0].x, y1 = corners[0].y, y2 = corners[0].y;
  for (const BoardPoint& c : corners) {
    x1 = std::min(x1, c.x);
    x2 = std::max(x2, c.x);
    y1 = std::min(y1, c.y);
    y2 = std::max(y2, c.y);
  }
  return Rect{x1, y1, x2 - x1, y2 - y1};
}

}  // namespace wb
