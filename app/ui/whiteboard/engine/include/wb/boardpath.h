#pragma once
// BoardPath: the vector path of a drawn record (lines, cubic curves, closed
// rectangles and ovals) with its stroke width, join and cap. Its geometry is
// shared and immutable: copying a path is cheap, and a painter backend may
// keep its own form of the geometry (cache) until the record's path is
// replaced by one with other geometry. Paths are painted on one thread at a
// time.

#include <cstdint>
#include <memory>
#include <vector>

#include "wb/boardgeometry.h"

namespace wb {

enum class LineJoin : uint8_t { Miter, Round, Bevel };
enum class LineCap : uint8_t { Butt, Round, Square };

struct PathElement {
  enum Kind : uint8_t { MoveTo, LineTo, CurveTo, Close };
  Kind kind = MoveTo;
  BoardPoint p;       // end point
  BoardPoint c1, c2;  // control points of CurveTo
};

class BoardPath {
 public:
  struct Geometry {
    std::vector<PathElement> elements;
    Rect bounds = Rect::Null();  // tight: the curves' extrema, not their control points
    BoardPoint lowest, highest;  // the exact extremes bounds is made of (while it is not null)
    mutable std::shared_ptr<void> backendCache;  // the painter backend's form, made on first paint
  };

  BoardPath() = default;

  // ---- building (each call replaces the shared geometry with a new one)
  void moveTo(BoardPoint p);
  void lineTo(BoardPoint p);
  void curveTo(BoardPoint end, BoardPoint c1, BoardPoint c2);
  void close();
  static BoardPath Rectangle(const Rect& r);
  static BoardPath Oval(const Rect& r);  // four cubics, the usual circle constant
  // The path's points mapped through t (a new geometry).
  [[nodiscard]] BoardPath transformed(const Affine& t) const;
  // The same path over a geometry of its own, without the backend's form:
  // nothing of it is shared with this path, so another thread may paint it.
  [[nodiscard]] BoardPath detached() const;

  [[nodiscard]] const std::vector<PathElement>& elements() const;
  [[nodiscard]] bool isEmpty() const;
  [[nodiscard]] Rect bounds() const;  // tight; null for an empty path
  [[nodiscard]] const Geometry* geometry() const { return geometry_.get(); }

  double lineWidth = 1;
  LineJoin lineJoin = LineJoin::Miter;
  LineCap lineCap = LineCap::Butt;

 private:
  Geometry& editable();
  std::shared_ptr<const Geometry> geometry_;
};

}  // namespace wb
