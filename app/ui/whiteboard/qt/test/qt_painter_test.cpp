// QtBoardPainter on an image: colours and alpha, widths, dashes in points,
// the Clear blend inside a layer, layers at a pixel ratio, clips, stretched
// pictures, save and restore, and the QPainterPath kept per geometry.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <limits>
#include <vector>

#include "wbqt/boardsurface.h"
#include "wbqt/qtboardimages.h"
#include "wbqt/qtboardpainter.h"
#include "wbqt_fixture.h"

namespace wbqt_qt_painter_test_local {

using wb::Blend;
using wb::BoardPainter;
using wb::BoardPath;
using wb::BoardSurface;
using wb::LineCap;
using wb::LineJoin;
using wb::Rect;
using wbqttest::Near;
using wbqttest::PixelAt;

// Draws through wb::BoardPainter into an offscreen image and then judges single pixels or counts
// of covered pixels. Most tests hand a callback to BoardSurface::renderWith with a size in points,
// then optionally a pixel ratio and a flag; with the flag false the ground stays transparent, so
// alpha alone tells what was painted, otherwise it is white. Two tests put a QtBoardPainter on a
// QPainter of their own, and its scope must end before the results are read, because its
// destructor undoes what was left open. The last test draws to watch the counter of converted
// paths rather than the pixels.
BoardPath QtPainterLine(double x1, double y1, double x2, double y2) {
  BoardPath p;
  p.moveTo({x1, y1});
  p.lineTo({x2, y2});
  return p;
}

// The run lengths of "on" pixels (alpha over 128) along row y, x in [from, to).
std::vector<int> QtPainterRuns(const QImage& image, int y, int from, int to) {
  std::vector<int> runs;
  int run = 0;
  for (int x = from; x < to; ++x) {
    // Half coverage is the limit, so an antialiased edge pixel counts as either on or off and a
    // run is at most about a pixel out at each end.
    const bool on = qAlpha(PixelAt(image, x, y)) > 128;
    if (on) {
      ++run;
    } else if (run > 0) {
      runs.push_back(run);
      run = 0;
    }
  }
  // A run that reaches `to` meets no off pixel to end it, so it is stored here.
  if (run > 0) runs.push_back(run);
  return runs;
}

TEST(QtPainter, StrokeColourAndAlpha) {
  struct Case {
    uint32_t argb;
    uint32_t expected;  // over white
  };
  // Half-transparent black has alpha 128, so white keeps 255 - 128 = 127, which is 0x7F. Alpha 0
  // leaves the ground white whatever the red channel holds.
  const Case cases[] = {
      {0xFFFF0000, 0xFFFF0000},
      {0xFF0000FF, 0xFF0000FF},
      {0x80000000, 0xFF7F7F7F},
      {0x00FF0000, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    const QImage image = BoardSurface::renderWith(
        [&](BoardPainter& p) {
          p.setStroke(c.argb, 6, LineJoin::Miter, LineCap::Butt);
          p.strokePath(QtPainterLine(10, 20, 90, 20));
        },
        100, 40);
    // The tolerance of 2 takes up rounding in the blend. The stroke covers y 17 to 23, so row 30
    // below must still be exactly white.
    EXPECT_TRUE(Near(PixelAt(image, 50, 20), c.expected, 2)) << std::hex << c.argb << " " << PixelAt(image, 50, 20);
    EXPECT_EQ(PixelAt(image, 50, 30), 0xFFFFFFFFu);
  }
}

TEST(QtPainter, WidthsAndCaps) {
  struct Case {
    double width;
    LineCap cap;
    int onRows;   // rows covered at x = 50
    int leftEnd;  // first column covered on the middle row
  };
  // Square and round caps reach half the width past the end: 20 - 8 / 2 = 16. Butt caps stop at
  // 20.
  const Case cases[] = {
      {2, LineCap::Butt, 2, 20},  {8, LineCap::Butt, 8, 20}, {8, LineCap::Square, 8, 16},
      {8, LineCap::Round, 8, 16}, {1, LineCap::Butt, 1, 20},
  };
  for (const Case& c : cases) {
    const QImage image = BoardSurface::renderWith(
        [&](BoardPainter& p) {
          p.setStroke(0xFF000000, c.width, LineJoin::Round, c.cap);
          // Centred on a pixel row's edge for even widths, on its middle for odd ones.
          const double y = std::fmod(c.width, 2) == 0 ? 20 : 20.5;
          // Width 8 at y = 20 covers rows 16 to 23, and width 1 at 20.5 covers row 20 exactly. Off
          // these centres the edge rows would be half covered and the row count would hang on the
          // threshold.
          p.strokePath(QtPainterLine(20, y, 80, y));
        },
        100, 40, 1, false);
    int rows = 0;
    for (int y = 0; y < 40; ++y) rows += qAlpha(PixelAt(image, 50, y)) > 128 ? 1 : 0;
    EXPECT_EQ(rows, c.onRows) << c.width;
    // Row 20 lies inside the stroke for each width in the table, so the search for the left end
    // finds something in each case.
    const int mid = 20;
    int first = -1;
    for (int x = 0; x < 100 && first < 0; ++x)
      if (qAlpha(PixelAt(image, x, mid)) > 128) first = x;
    EXPECT_NEAR(first, c.leftEnd, 1) << c.width << " cap " << static_cast<int>(c.cap);
  }
}

TEST(QtPainter, WidthZeroIsOneDevicePixelAtAnyScale) {
  QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The block ends both painters before the image is read; the board painter goes first, as it
    // was made last and works on `qp`.
    QPainter qp(&image);
    qp.scale(8, 8);
    wb::QtBoardPainter p(qp);
    p.setStroke(0xFF000000, 0, LineJoin::Miter, LineCap::Butt);
    // The scale of 8 puts y at 10.0625 * 8 = 80.5, the middle of device row 80. A width that
    // followed the scale would cover more rows than the one expected.
    p.strokePath(QtPainterLine(2, 10.0625, 20, 10.0625));
  }
  int rows = 0;
  for (int y = 0; y < 200; ++y) rows += qAlpha(PixelAt(image, 80, y)) > 100 ? 1 : 0;
  EXPECT_EQ(rows, 1);
}

TEST(QtPainter, DashLengthsAreInPoints) {
  struct Case {
    double width;
    std::vector<double> dash;
    std::vector<int> runs;  // on-runs along the line
  };
  // QPen measures dashes in pen widths, while setDash takes points, so {6, 4} has to give the same
  // runs at widths 2 and 4. The line is 60 long and the period 10, hence six runs; {8} has a
  // period of 16 and starts dashes at 0, 16, 32 and 48.
  const Case cases[] = {
      {2, {6, 4}, {6, 6, 6, 6, 6, 6}},
      {4, {6, 4}, {6, 6, 6, 6, 6, 6}},
      {4, {8}, {8, 8, 8, 8}},  // an odd list repeats: 8 on, 8 off
      {2, {}, {60}},           // solid
      {2, {0, 0}, {60}},       // all zero: solid
      {2, {-3, 2}, {60}},      // negative: solid
  };
  for (const Case& c : cases) {
    const QImage image = BoardSurface::renderWith(
        [&](BoardPainter& p) {
          p.setStroke(0xFF000000, c.width, LineJoin::Miter, LineCap::Butt);
          p.setDash(c.dash, 0);
          p.strokePath(QtPainterLine(10, 20, 70, 20));
        },
        100, 40, 1, false);
    auto runs = QtPainterRuns(image, 20, 0, 100);
    ASSERT_EQ(runs.size(), c.runs.size()) << c.width << " dash " << c.dash.size();
    // The last run is counted but not measured, since the end of a line can cut a dash short. The
    // solid cases have one run and so rest on the count alone.
    for (size_t i = 0; i + 1 < runs.size(); ++i) EXPECT_NEAR(runs[i], c.runs[i], 1) << i;
  }
}

TEST(QtPainter, DashPhaseShiftsThePattern) {
  const QImage image = BoardSurface::renderWith(
      [&](BoardPainter& p) {
        p.setStroke(0xFF000000, 2, LineJoin::Miter, LineCap::Butt);
        const double dash[] = {6, 4};
        // A phase of 3 starts the line three points into the first dash: 3 of its 6 points remain,
        // then a gap of 4, then a whole dash of 6.
        p.setDash(dash, 3);
        p.strokePath(QtPainterLine(10, 20, 70, 20));
      },
      100, 40, 1, false);
  const auto runs = QtPainterRuns(image, 20, 0, 100);
  ASSERT_GE(runs.size(), 2u);
  EXPECT_NEAR(runs[0], 3, 1);
  EXPECT_NEAR(runs[1], 6, 1);
}

TEST(QtPainter, ClearInsideALayerErasesOnlyTheLayer) {
  const QImage image = BoardSurface::renderWith(
      [&](BoardPainter& p) {
        p.fillRect(Rect{0, 0, 100, 100}, 0xFFFF0000);  // under the layer: a picture
        p.beginLayer();
        p.fillRect(Rect{0, 0, 100, 50}, 0xFF0000FF);
        // The blend belongs to the saved state, so restore() ends Clear for the green square that
        // follows.
        p.save();
        p.setBlend(Blend::Clear);
        // Clear ignores the source colour; the opaque black only marks the area whose alpha
        // becomes 0.
        p.fillRect(Rect{20, 20, 20, 20}, 0xFF000000);
        p.restore();
        p.fillRect(Rect{60, 20, 10, 10}, 0xFF00FF00);  // source-over again after restore
        p.endLayer();
      },
      100, 100);
  EXPECT_EQ(PixelAt(image, 30, 30), 0xFFFF0000u);  // the layer cleared: the picture shows
  EXPECT_EQ(PixelAt(image, 10, 10), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(image, 65, 25), 0xFF00FF00u);
  // y = 80 lies below the blue half, where the layer was never painted, so merging it must leave
  // the red untouched.
  EXPECT_EQ(PixelAt(image, 50, 80), 0xFFFF0000u);
}

TEST(QtPainter, ClearWithoutALayerMakesPixelsTransparent) {
  const QImage image = BoardSurface::renderWith(
      [&](BoardPainter& p) {
        p.fillRect(Rect{0, 0, 50, 50}, 0xFF00FF00);
        p.setBlend(Blend::Clear);
        BoardPath r = BoardPath::Rectangle(Rect{10, 10, 10, 10});
        // This goes through fillPath, so Clear is tried on a path as well as on fillRect.
        p.fillPath(r, 0xFF000000);
      },
      50, 50, 1, false);
  EXPECT_EQ(qAlpha(PixelAt(image, 15, 15)), 0);
  EXPECT_EQ(PixelAt(image, 5, 5), 0xFF00FF00u);
}

TEST(QtPainter, LayersFollowThePixelRatio) {
  const QImage image = BoardSurface::renderWith(
      [&](BoardPainter& p) {
        p.beginLayer();
        p.setStroke(0xFF000000, 1, LineJoin::Miter, LineCap::Butt);
        p.strokePath(QtPainterLine(0, 10.5, 50, 10.5));
        p.endLayer();
      },
      50, 20, 2, false);
  // The size given to renderWith is in points; the image is counted in pixels, 50 x 20 at ratio 2.
  ASSERT_EQ(image.size(), QSize(100, 40));
  // One point is two pixels: rows 20 and 21, sharp (no layer scaled up).
  EXPECT_EQ(qAlpha(PixelAt(image, 50, 20)), 255);
  EXPECT_EQ(qAlpha(PixelAt(image, 50, 21)), 255);
  EXPECT_EQ(qAlpha(PixelAt(image, 50, 19)), 0);
  EXPECT_EQ(qAlpha(PixelAt(image, 50, 22)), 0);
}

TEST(QtPainter, NestedLayersAndUnbalancedCalls) {
  const QImage image = BoardSurface::renderWith(
      [&](BoardPainter& p) {
        p.endLayer();  // none open: nothing
        p.restore();   // nothing saved: nothing
        p.beginLayer();
        p.fillRect(Rect{0, 0, 40, 40}, 0xFF0000FF);
        p.beginLayer();
        p.fillRect(Rect{0, 0, 20, 20}, 0xFF00FF00);
        // No save() surrounds this Clear: endLayer() itself has to bring back the blend of the
        // outer layer.
        p.setBlend(Blend::Clear);
        p.fillRect(Rect{0, 0, 10, 10}, 0xFF000000);
        p.endLayer();
        p.fillRect(Rect{30, 30, 10, 10}, 0xFFFF0000);  // blend of the outer layer: source-over
        // the outer layer left open: the painter closes it
      },
      40, 40, 1, false);
  // The inner layer is cleared here, so the blue of the outer one shows instead of a hole through
  // both.
  EXPECT_EQ(PixelAt(image, 5, 5), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(image, 15, 15), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(image, 35, 35), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(image, 25, 25), 0xFF0000FFu);
}

TEST(QtPainter, ALayerKeepsTheClipItBeganIn) {
  const QImage image = BoardSurface::renderWith(
      [&](BoardPainter& p) {
        p.save();
        p.clipRect(Rect{10, 10, 20, 20});
        p.beginLayer();
        p.fillRect(Rect{0, 0, 100, 100}, 0xFF000000);
        p.setBlend(Blend::Clear);
        // Within the clip only x from 10 to 15 is cleared, which is why column 12 is white and
        // column 20 stays black.
        p.fillRect(Rect{0, 0, 15, 100}, 0xFF000000);
        p.endLayer();
        p.restore();
        p.fillRect(Rect{80, 80, 10, 10}, 0xFF0000FF);  // the clip ended with its scope
      },
      100, 100);
  EXPECT_EQ(PixelAt(image, 20, 20), 0xFF000000u);
  EXPECT_EQ(PixelAt(image, 12, 20), 0xFFFFFFFFu);  // cleared in the layer: white shows
  EXPECT_EQ(PixelAt(image, 5, 5), 0xFFFFFFFFu);    // outside the clip: never painted
  EXPECT_EQ(PixelAt(image, 50, 50), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(image, 85, 85), 0xFF0000FFu);
}

TEST(QtPainter, ClipRectIntersectsAndRestores) {
  const QImage image = BoardSurface::renderWith(
      [&](BoardPainter& p) {
        p.save();
        p.clipRect(Rect{0, 0, 50, 50});
        // The second clip narrows the first, leaving 25 to 50 on both axes. The pixel at 10 lies
        // only in the first rectangle and the one at 60 only in the second, so both must stay
        // white.
        p.clipRect(Rect{25, 25, 50, 50});
        p.fillRect(Rect{0, 0, 100, 100}, 0xFF000000);
        p.restore();
        p.save();
        // A null rectangle means an empty clip, not an absent one: the red fill must reach no
        // pixel, and the black from before survives at (30, 30).
        p.clipRect(Rect::Null());
        p.fillRect(Rect{0, 0, 100, 100}, 0xFFFF0000);
        p.restore();
      },
      100, 100);
  EXPECT_EQ(PixelAt(image, 30, 30), 0xFF000000u);
  EXPECT_EQ(PixelAt(image, 10, 10), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(image, 60, 60), 0xFFFFFFFFu);
}

TEST(QtPainter, ThePainterGivenComesBackAsItWas) {
  QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter qp(&image);
  // A pen unlike the default, so that the checks below can tell a restored pen from a reset one.
  qp.setPen(QPen(Qt::red, 3));
  {
    wb::QtBoardPainter p(qp);
    p.save();
    p.clipRect(Rect{0, 0, 5, 5});
    p.setBlend(Blend::Clear);
    p.save();  // two saves left open
    p.setStroke(0xFF00FF00, 7, LineJoin::Round, LineCap::Round);
    p.beginLayer();  // and a layer
    EXPECT_EQ(p.layerDepth(), 1);
  }
  // The destructor has closed the layer and unwound both saves, so clip, blend and pen are again
  // those the caller had set.
  EXPECT_FALSE(qp.hasClipping());
  EXPECT_EQ(qp.compositionMode(), QPainter::CompositionMode_SourceOver);
  EXPECT_EQ(qp.pen().color(), QColor(Qt::red));
  EXPECT_EQ(qp.pen().widthF(), 3.0);
  qp.end();
}

TEST(QtPainter, DrawImageStretchesEachAxis) {
  QImage source(2, 2, QImage::Format_ARGB32);
  source.setPixel(0, 0, 0xFFFF0000);
  source.setPixel(1, 0, 0xFF00FF00);
  source.setPixel(0, 1, 0xFF0000FF);
  source.setPixel(1, 1, 0xFF000000);
  const wb::QtBoardImage picture(source);
  const QImage image = BoardSurface::renderWith(
      [&](BoardPainter& p) {
        // Each source pixel becomes 40 x 10 points, so the two axes are scaled by different
        // factors.
        p.drawImage(picture, Rect{0, 0, 80, 20});
      },
      100, 40);
  // The samples lie near the outer corners, beyond the centres of the source pixels, where
  // smoothing mixes in little of the neighbours.
  EXPECT_TRUE(Near(PixelAt(image, 5, 3), 0xFFFF0000, 8));
  EXPECT_TRUE(Near(PixelAt(image, 75, 3), 0xFF00FF00, 8));
  EXPECT_TRUE(Near(PixelAt(image, 5, 17), 0xFF0000FF, 8));
  EXPECT_TRUE(Near(PixelAt(image, 75, 17), 0xFF000000, 8));
  EXPECT_EQ(PixelAt(image, 90, 30), 0xFFFFFFFFu);
}

TEST(QtPainter, SaveRestoresStrokeAndDash) {
  const QImage image = BoardSurface::renderWith(
      [&](BoardPainter& p) {
        p.setStroke(0xFFFF0000, 4, LineJoin::Miter, LineCap::Butt);
        p.save();
        p.setStroke(0xFF0000FF, 4, LineJoin::Miter, LineCap::Butt);
        const double dash[] = {2, 2};
        p.setDash(dash, 0);
        // Both the blue colour and the dash were set after save(), so the line drawn next must use
        // the earlier red stroke.
        p.restore();
        p.strokePath(QtPainterLine(10, 20, 90, 20));
      },
      100, 40);
  EXPECT_EQ(QtPainterRuns(image, 20, 0, 100).size(), 1u);
  EXPECT_EQ(PixelAt(image, 50, 20), 0xFFFF0000u);
}

TEST(QtPainter, CurvesOvalsAndNonFinitePoints) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const QImage image = BoardSurface::renderWith(
      [&](BoardPainter& p) {
        BoardPath oval = BoardPath::Oval(Rect{10, 10, 40, 40});
        p.fillPath(oval, 0xFF000000);
        BoardPath bad;
        bad.moveTo({nan, 1});
        bad.lineTo({60, 10});
        // The pixel check at (75, 10) expects this point to be left out and (60, 10) to be joined
        // straight to (90, 10).
        bad.lineTo({inf, 20});
        bad.lineTo({90, 10});
        bad.curveTo({90, 30}, {nan, 0}, {0, 0});
        p.setStroke(0xFF0000FF, 2, LineJoin::Round, LineCap::Round);
        p.strokePath(bad);
        p.fillRect(Rect{nan, 0, 10, 10}, 0xFF00FF00);
      },
      100, 60);
  EXPECT_EQ(PixelAt(image, 30, 30), 0xFF000000u);
  // The oval is a circle of radius 20 about (30, 30), and this pixel is about 25 away from the
  // centre.
  EXPECT_EQ(PixelAt(image, 12, 12), 0xFFFFFFFFu);  // outside the oval, inside its bounds
  EXPECT_TRUE(Near(PixelAt(image, 75, 10), 0xFF0000FF, 40));
}

TEST(QtPainter, PathsAreMadeOncePerGeometry) {
  BoardPath a = QtPainterLine(0, 0, 10, 10);
  BoardPath shared = a;  // the same geometry
  // The counter is shared by the whole program and other tests raise it too, so only differences
  // from this value mean anything.
  const uint64_t before = wb::QtBoardPainter::PathsMade();
  const QPainterPath& qa = wb::QtBoardPainter::PathOf(a);
  const QPainterPath& qs = wb::QtBoardPainter::PathOf(shared);
  // The same address, not just equal contents, shows that the copy uses the path already made for
  // its geometry.
  EXPECT_EQ(&qa, &qs);
  EXPECT_EQ(wb::QtBoardPainter::PathsMade(), before + 1);
  for (int i = 0; i < 3; ++i) {
    (void)BoardSurface::renderWith(
        [&](BoardPainter& p) {
          p.setStroke(0xFF000000, 2, LineJoin::Miter, LineCap::Butt);
          p.strokePath(a);
        },
        20, 20);
  }
  EXPECT_EQ(wb::QtBoardPainter::PathsMade(), before + 1);
  a.lineTo({20, 0});  // new geometry: a new QPainterPath; the old one stays with `shared`
  const QPainterPath& qa2 = wb::QtBoardPainter::PathOf(a);
  EXPECT_EQ(wb::QtBoardPainter::PathsMade(), before + 2);
  // A QPainterPath counts the moveTo and each lineTo as one element, so `a` now has 3 while
  // `shared` still has 2.
  EXPECT_EQ(qa2.elementCount(), 3);
  EXPECT_EQ(wb::QtBoardPainter::PathOf(shared).elementCount(), 2);
  const BoardPath empty;
  EXPECT_TRUE(wb::QtBoardPainter::PathOf(empty).isEmpty());
}

}  // namespace wbqt_qt_painter_test_local
