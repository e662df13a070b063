#pragma once
// Rectangles of the board views (y grows downward) with the null rectangle:
// the answer "no rectangle" of a choose operation, which is not the empty
// rectangle at the origin. Points, sizes and the affine transform are the
// model's (orb/whiteboard/boardgeometry.h).

#include <limits>

#include "orb/whiteboard/boardgeometry.h"

namespace wb {

using orb::Affine;
using orb::BoardPoint;
using orb::BoardSize;

struct Vector {
  double dx = 0;
  double dy = 0;
  friend bool operator==(const Vector&, const Vector&) = default;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;

  static constexpr Rect Null() {
    return Rect{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0, 0};
  }
  static Rect FromPoints(BoardPoint p1, BoardPoint p2);  // any two opposite corners
  [[nodiscard]] bool isNull() const;
  // Negative sizes turned positive (the null rectangle stays null).
  [[nodiscard]] Rect standardized() const;
  [[nodiscard]] double minX() const;
  [[nodiscard]] double maxX() const;
  [[nodiscard]] double minY() const;
  [[nodiscard]] double maxY() const;
  [[nodiscard]] BoardPoint center() const;
  [[nodiscard]] Rect united(const Rect& o) const;        // null is the unit
  [[nodiscard]] Rect intersected(const Rect& o) const;   // null when they do not meet
  [[nodiscard]] bool intersects(const Rect& o) const;
  [[nodiscard]] bool contains(BoardPoint p) const;
  [[nodiscard]] Rect offset(double dx, double dy) const;
  [[nodiscard]] Rect insetBy(double dx, double dy) const;
  // The bounds of the rectangle's four corners mapped through t.
  [[nodiscard]] Rect applying(const Affine& t) const;
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace wb
