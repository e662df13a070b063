#pragma once
// The whiteboard's plain geometry: points and sizes in board points (y grows
// downward), and the 2-D affine transform of six doubles with
//   x' = a*x + c*y + tx,   y' = b*x + d*y + ty.
// Concat(t1, t2) applies t1 first, then t2 (the order every board view
// composes its transforms in). Invert refuses a transform with a non-finite
// field or |det| < 1e-9.

#include <cmath>
#include <optional>

namespace orb {

struct BoardPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const BoardPoint&, const BoardPoint&) = default;
};

struct BoardSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const BoardSize&, const BoardSize&) = default;
};

struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static constexpr Affine Identity() { return Affine{}; }
  static constexpr Affine Translation(double x, double y) { return Affine{1, 0, 0, 1, x, y}; }
  static constexpr Affine Scale(double sx, double sy) { return Affine{sx, 0, 0, sy, 0, 0}; }
  static Affine Rotation(double radians) {
    const double cs = std::cos(radians), sn = std::sin(radians);
    return Affine{cs, sn, -sn, cs, 0, 0};
  }

  [[nodiscard]] bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
  [[nodiscard]] bool isFinite() const {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(tx) &&
           std::isfinite(ty);
  }
  [[nodiscard]] double determinant() const { return a * d - b * c; }

  [[nodiscard]] BoardPoint apply(BoardPoint p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // The linear part only (sizes and offsets).
  [[nodiscard]] BoardPoint applyToVector(BoardPoint v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }

  // t1 first, then t2.
  [[nodiscard]] static Affine Concat(const Affine& t1, const Affine& t2) {
    return Affine{t1.a * t2.a + t1.b * t2.c,   t1.a * t2.b + t1.b * t2.d,   t1.c * t2.a + t1.d * t2.c,
                  t1.c * t2.b + t1.d * t2.d,   t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                  t1.tx * t2.b + t1.ty * t2.d + t2.ty};
  }

  [[nodiscard]] std::optional<Affine> Invert() const {
    if (!isFinite()) return std::nullopt;
    const double det = determinant();
    if (!(std::fabs(det) >= 1e-9)) return std::nullopt;
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return Affine{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }

  friend bool operator==(const Affine&, const Affine&) = default;
};

}  // namespace orb
