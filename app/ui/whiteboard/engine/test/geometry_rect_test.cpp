// Rectangles and paths of the board engine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "wb/boardgeometry.h"
#include "wb/boardpath.h"

namespace geometry_rect_test {

using wb::BoardPath;
using wb::BoardPoint;
using wb::PathElement;
using wb::Rect;

void ExpectRectNear(const Rect& got, const Rect& want, double eps = 1e-9) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.width, want.width, eps);
  EXPECT_NEAR(got.height, want.height, eps);
}

TEST(GeometryRect, NullIsNotTheEmptyRectangleAtTheOrigin) {
  EXPECT_TRUE(Rect::Null().isNull());
  EXPECT_FALSE((Rect{0, 0, 0, 0}).isNull());
  EXPECT_NE(Rect::Null(), (Rect{0, 0, 0, 0}));
  EXPECT_TRUE(Rect::Null().standardized().isNull());
  EXPECT_TRUE(Rect::Null().offset(1, 1).isNull());
  EXPECT_TRUE(Rect::Null().applying(orb::Affine::Scale(2, 2)).isNull());
  EXPECT_FALSE(Rect::Null().contains({0, 0}));
}

TEST(GeometryRect, FromAnyTwoCornersAndStandardized) {
  const Rect want{10, 20, 20, 20};
  EXPECT_EQ(Rect::FromPoints({10, 20}, {30, 40}), want);
  EXPECT_EQ(Rect::FromPoints({30, 40}, {10, 20}), want);
  EXPECT_EQ(Rect::FromPoints({10, 40}, {30, 20}), want);
  EXPECT_EQ((Rect{30, 40, -20, -20}).standardized(), want);
  const Rect negative{30, 40, -20, -20};
  EXPECT_EQ(negative.minX(), 10);
  EXPECT_EQ(negative.maxX(), 30);
  EXPECT_EQ(negative.minY(), 20);
  EXPECT_EQ(negative.maxY(), 40);
  EXPECT_EQ(negative.center(), (BoardPoint{20, 30}));
}

TEST(GeometryRect, UnionIntersectionAndContainment) {
  const Rect a{0, 0, 10, 10}, b{5, 5, 10, 10}, far{20, 20, 1, 1}, touching{10, 0, 5, 5};
  EXPECT_EQ(a.united(Rect::Null()), a);
  EXPECT_EQ(Rect::Null().united(a), a);
  EXPECT_EQ(a.united(b), (Rect{0, 0, 15, 15}));
  EXPECT_EQ(a.intersected(b), (Rect{5, 5, 5, 5}));
  EXPECT_TRUE(a.intersected(far).isNull());
  EXPECT_FALSE(a.intersects(far));
  // touching edges meet in a line
  EXPECT_EQ(a.intersected(touching), (Rect{10, 0, 0, 5}));
  EXPECT_TRUE(a.contains({0, 0}));
  EXPECT_FALSE(a.contains({10, 5}));  // the far edges are outside
  EXPECT_EQ(a.insetBy(2, 3), (Rect{2, 3, 6, 4}));
  EXPECT_TRUE(a.insetBy(6, 0).isNull());
}

TEST(GeometryRect, ApplyingBoundsTheMappedCorners) {
  const Rect r{0, 0, 10, 20};
  EXPECT_EQ(r.applying(orb::Affine{2, 0, 0, 3, 5, 7}), (Rect{5, 7, 20, 60}));
  ExpectRectNear(r.applying(orb::Affine::Rotation(M_PI / 2)), Rect{-20, 0, 20, 10});
}

TEST(GeometryPath, EmptyPathHasNullBounds) {
  BoardPath p;
  EXPECT_TRUE(p.isEmpty());
  EXPECT_TRUE(p.bounds().isNull());
  EXPECT_TRUE(p.elements().empty());
  EXPECT_TRUE(BoardPath::Rectangle(Rect::Null()).isEmpty());
  EXPECT_TRUE(p.transformed(orb::Affine::Scale(2, 2)).isEmpty());
}

TEST(GeometryPath, LinesAndALonePoint) {
  BoardPath p;
  p.moveTo({3, 4});
  EXPECT_EQ(p.bounds(), (Rect{3, 4, 0, 0}));
  p.lineTo({10, -2});
  p.lineTo({0, 8});
  EXPECT_EQ(p.bounds(), (Rect{0, -2, 10, 10}));
  ASSERT_EQ(p.elements().size(), 3u);
  EXPECT_EQ(p.elements()[0].kind, PathElement::MoveTo);
  EXPECT_EQ(p.elements()[2].kind, PathElement::LineTo);
  // a line with nothing to start from starts there
  BoardPath q;
  q.lineTo({1, 1});
  EXPECT_EQ(q.elements()[0].kind, PathElement::MoveTo);
}

TEST(GeometryPath, RectangleIsClosedAndStandardized) {
  const BoardPath p = BoardPath::Rectangle(Rect{30, 40, -20, -20});
  EXPECT_EQ(p.bounds(), (Rect{10, 20, 20, 20}));
  ASSERT_EQ(p.elements().size(), 5u);
  EXPECT_EQ(p.elements().back().kind, PathElement::Close);
  EXPECT_EQ(p.elements().back().p, (BoardPoint{10, 20}));
}

TEST(GeometryPath, BoundsAreTightNotTheControlPoints) {
  // The oval's control points stick out at its corners' directions; its bounds are the rectangle.
  const Rect r{10, 20, 40, 30};
  ExpectRectNear(BoardPath::Oval(r).bounds(), r);
  // A cubic whose control points lie far above: its top is 3/4 of the way.
  BoardPath c;
  c.moveTo({0, 0});
  c.curveTo({100, 0}, {0, -100}, {100, -100});
  ExpectRectNear(c.bounds(), Rect{0, -75, 100, 75});
  // and after a mapping the tight bounds of the mapped curve
  ExpectRectNear(c.transformed(orb::Affine::Scale(2, -1)).bounds(), Rect{0, 0, 200, 75});
  // a rotated oval is bounded tightly too (a circle stays its square)
  const BoardPath circle = BoardPath::Oval(Rect{-10, -10, 20, 20}).transformed(orb::Affine::Rotation(0.7));
  ExpectRectNear(circle.bounds(), Rect{-10, -10, 20, 20}, 0.01);
}

TEST(GeometryPath, OvalOfASquareIsACircle) {
  const BoardPath p = BoardPath::Oval(Rect{0, 0, 20, 20});
  ASSERT_EQ(p.elements().size(), 6u);  // move, four cubics, close
  for (const PathElement& e : p.elements()) {
    EXPECT_NEAR(std::hypot(e.p.x - 10, e.p.y - 10), 10, 1e-12);
  }
  // a point halfway along the first quarter lies on the circle within the usual error
  const PathElement& q = p.elements()[1];
  const BoardPoint s = p.elements()[0].p;
  const double t = 0.5, u = 0.5;
  const double x = u * u * u * s.x + 3 * u * u * t * q.c1.x + 3 * u * t * t * q.c2.x + t * t * t * q.p.x;
  const double y = u * u * u * s.y + 3 * u * u * t * q.c1.y + 3 * u * t * t * q.c2.y + t * t * t * q.p.y;
  EXPECT_NEAR(std::hypot(x - 10, y - 10), 10, 0.01);
}

TEST(GeometryPath, EachBuildingCallGivesANewGeometryAndCopiesShareIt) {
  BoardPath p;
  p.moveTo({0, 0});
  p.lineTo({1, 1});
  const BoardPath::Geometry* before = p.geometry();
  before->backendCache = std::make_shared<int>(7);
  const BoardPath copy = p;
  EXPECT_EQ(copy.geometry(), before);
  p.lineTo({2, 0});
  EXPECT_NE(p.geometry(), before);
  EXPECT_EQ(p.geometry()->backendCache, nullptr);
  // the copy still has its geometry and its cache
  EXPECT_EQ(copy.elements().size(), 2u);
  EXPECT_NE(copy.geometry()->backendCache, nullptr);
  EXPECT_EQ(p.elements().size(), 3u);
  // without a second holder the storage is taken over, the object is new
  BoardPath alone;
  alone.moveTo({0, 0});
  const BoardPath::Geometry* first = alone.geometry();
  alone.lineTo({5, 5});
  EXPECT_NE(alone.geometry(), first);
  EXPECT_EQ(alone.bounds(), (Rect{0, 0, 5, 5}));
}

TEST(GeometryPath, TransformedKeepsStrokeAttributes) {
  BoardPath p;
  p.moveTo({1, 1});
  p.lineTo({2, 3});
  p.lineWidth = 4;
  p.lineJoin = wb::LineJoin::Round;
  p.lineCap = wb::LineCap::Square;
  const BoardPath m = p.transformed(orb::Affine{2, 0, 0, 2, 10, 0});
  EXPECT_EQ(m.lineWidth, 4);
  EXPECT_EQ(m.lineJoin, wb::LineJoin::Round);
  EXPECT_EQ(m.lineCap, wb::LineCap::Square);
  EXPECT_EQ(m.elements()[1].p, (BoardPoint{14, 6}));
  EXPECT_EQ(p.elements()[1].p, (BoardPoint{2, 3}));  // the original unchanged
}

TEST(GeometryAffine, ConcatAppliesTheFirstThenTheSecond) {
  const orb::Affine s = orb::Affine::Scale(2, 2), t = orb::Affine::Translation(10, 0);
  EXPECT_EQ(orb::Affine::Concat(s, t).apply({1, 1}), (BoardPoint{12, 2}));
  EXPECT_EQ(orb::Affine::Concat(t, s).apply({1, 1}), (BoardPoint{22, 2}));
  EXPECT_FALSE((orb::Affine{0, 0, 0, 0, 1, 1}).Invert().has_value());
  EXPECT_FALSE((orb::Affine{std::numeric_limits<double>::quiet_NaN(), 0, 0, 1, 0, 0}).Invert().has_value());
}

}  // namespace geometry_rect_test
