// The QPainter backend against a peer's extreme values: stroke widths of
// 0xFFFFFFFF, coordinates of 1e300 and huge picture frames end quickly and
// paint what a sane value in their place would; and the PNG bytes of one
// board are the same on every encode.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "wbqt/boardsurface.h"
#include "wbqt/qtboardimages.h"
#include "wbqt/qtboardpainter.h"
#include "wbqt_fixture.h"

namespace wbqt_review_qt_test_local {

using wb::BoardPainter;
using wb::BoardPath;
using wb::BoardSurface;
using wb::LineCap;
using wb::LineJoin;
using wb::Rect;
using wbqttest::PixelAt;

constexpr int kReviewW = 1080;
constexpr int kReviewH = 680;
// Generous: a sane stroke takes well under a millisecond; an unclamped one
// takes seconds or never ends.
constexpr auto kReviewBound = std::chrono::seconds(3);

struct ReviewTimed {
  QImage image;
  std::chrono::steady_clock::duration took{};
};

ReviewTimed ReviewRender(const std::function<void(BoardPainter&)>& paint) {
  const auto start = std::chrono::steady_clock::now();
  ReviewTimed out;
  out.image = BoardSurface::renderWith(paint, kReviewW, kReviewH, 1, true);
  out.took = std::chrono::steady_clock::now() - start;
  return out;
}

BoardPath ReviewLine(double x1, double y1, double x2, double y2) {
  BoardPath p;
  p.moveTo({x1, y1});
  p.lineTo({x2, y2});
  return p;
}

struct ReviewStrokeCase {
  const char* name;
  double width;
  double x1, y1, x2, y2;
  LineJoin join;
  LineCap cap;
  bool dashed;
  uint32_t centre;  // the board's centre pixel afterwards
};

TEST(ReviewQtExtremes, StrokesEndQuicklyAndPaintAsClamped) {
  constexpr uint32_t kBlue = 0xFF2060C0;
  const ReviewStrokeCase cases[] = {
      // A width beyond the board covers it all.
      {"width 0xFFFFFFFF", 4294967295.0, 100, 340, 980, 340, LineJoin::Round, LineCap::Round, false, kBlue},
      {"width 0xFFFFFFFF dashed", 4294967295.0, 100, 340, 980, 340, LineJoin::Miter, LineCap::Butt, true, kBlue},
      {"width 1e300", 1e300, 100, 340, 980, 340, LineJoin::Miter, LineCap::Square, false, kBlue},
      // Far ends, a thin pen: the visible part of the line is drawn.
      {"ends at 1e300", 4, -1e300, 340, 1e300, 340, LineJoin::Round, LineCap::Round, false, kBlue},
      {"ends at 1e300 dashed", 4, -1e300, 340, 1e300, 340, LineJoin::Miter, LineCap::Butt, true, kBlue},
      {"diagonal to 1e300", 6, 540, 340, 1e300, 1e300, LineJoin::Miter, LineCap::Round, false, kBlue},
      {"far away", 4, 1e300, 1e300, 2e300, 1e300, LineJoin::Miter, LineCap::Butt, false, 0xFFFFFFFF},
      {"both huge", 4294967295.0, -1e300, -1e300, 1e300, 1e300, LineJoin::Bevel, LineCap::Square, true, kBlue},
  };
  for (const ReviewStrokeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BoardPath path = ReviewLine(c.x1, c.y1, c.x2, c.y2);
    const ReviewTimed r = ReviewRender([&](BoardPainter& p) {
      if (c.dashed) {
        const double dash[] = {6, 2};
        p.setDash(dash, 0);
      }
      p.setStroke(kBlue, c.width, c.join, c.cap);
      p.strokePath(path);
    });
    ASSERT_FALSE(r.image.isNull());
    EXPECT_LT(r.took, kReviewBound) << std::chrono::duration_cast<std::chrono::milliseconds>(r.took).count() << " ms";
    if (!c.dashed) {
      EXPECT_EQ(PixelAt(r.image, kReviewW / 2, kReviewH / 2), c.centre);
    }
  }
}

TEST(ReviewQtExtremes, HugeFillsRectanglesAndErasesStayQuick) {
  BoardPath oval = BoardPath::Oval(Rect{-1e300, -1e300, 2e300, 2e300});
  BoardPath rect = BoardPath::Rectangle(Rect{-1e300, -1e300, 2e300, 2e300});
  const ReviewTimed r = ReviewRender([&](BoardPainter& p) {
    p.setStroke(0xFF000000, 4294967295.0, LineJoin::Miter, LineCap::Butt);
    p.strokePath(oval);
    p.fillPath(rect, 0xFF00FF00);
    p.fillRect(Rect{-1e300, -1e300, 2e300, 2e300}, 0xFFFF0000);
    p.beginLayer();
    p.fillRect(Rect{0, 0, 50, 50}, 0xFF0000FF);
    p.setBlend(wb::Blend::Clear);
    p.fillPath(rect, 0xFF000000);
    p.endLayer();
  });
  ASSERT_FALSE(r.image.isNull());
  EXPECT_LT(r.took, kReviewBound);
  EXPECT_EQ(PixelAt(r.image, 10, 10), 0xFFFF0000u);  // the layer's square is cleared with it
  EXPECT_EQ(PixelAt(r.image, kReviewW / 2, kReviewH / 2), 0xFFFF0000u);
}

TEST(ReviewQtExtremes, HugePictureFramesStayQuick) {
  QImage source(40, 30, QImage::Format_RGB32);
  source.fill(QColor(0x20, 0x60, 0xC0));
  const wb::QtBoardImage image(source);
  const Rect frames[] = {
      {0, 0, 4294967295.0, 4294967295.0},
      {-1e300, -1e300, 2e300, 2e300},
      {-2147483648.0, -2147483648.0, 4294967295.0, 4294967295.0},
  };
  for (const Rect& frame : frames) {
    SCOPED_TRACE(std::to_string(frame.width));
    const ReviewTimed r = ReviewRender([&](BoardPainter& p) { p.drawImage(image, frame); });
    ASSERT_FALSE(r.image.isNull());
    EXPECT_LT(r.took, kReviewBound);
  }
}

// A path moved through several views arrives with a drift of ~1e-14 (the
// inverse of the old view, then the new one); it paints as the path moved
// through the last view only.
TEST(ReviewQtExtremes, DriftOfViewChangesPaintsNothingElse) {
  const double drifts[] = {-1e-11, -3e-13, 1e-12};
  for (double d : drifts) {
    SCOPED_TRACE(d);
    const auto drift = [d](double v) { return v + d * std::max(1.0, std::abs(v)); };
    BoardPath exact, drifted;
    // Points half way between two of the raster engine's steps (1/64 pixel).
    constexpr double h = 1.0 / 128;
    const wb::BoardPoint pts[] = {{100.5 + h, 20 + h}, {300 + h, 200.25 + h}, {40 + h, 310 + h},
                                  {500 + h, 100 + h},  {20.75 + h, 250 + h},  {10 + h, 10 + h}};
    exact.moveTo(pts[0]);
    drifted.moveTo({drift(pts[0].x), drift(pts[0].y)});
    for (size_t i = 1; i < std::size(pts); ++i) {
      exact.lineTo(pts[i]);
      drifted.lineTo({drift(pts[i].x), drift(pts[i].y)});
    }
    const auto paint = [](const BoardPath& path, double width) {
      return [&path, width](BoardPainter& p) {
        p.setStroke(0xFF2060C0, width, LineJoin::Miter, LineCap::Butt);
        p.strokePath(path);
      };
    };
    const QImage a = BoardSurface::renderWith(paint(exact, 3), 640, 360, 1, true);
    const QImage b = BoardSurface::renderWith(paint(drifted, drift(3)), 640, 360, 1, true);
    EXPECT_EQ(BoardSurface::encodePng(a), BoardSurface::encodePng(b));
  }
}

TEST(ReviewQtPng, OneBoardEncodesToTheSameBytes) {
  const BoardPath line = ReviewLine(10, 10, 300, 200);
  const auto paint = [&](BoardPainter& p) {
    p.setStroke(0x802060C0, 7, LineJoin::Round, LineCap::Round);
    p.strokePath(line);
  };
  QImage first = BoardSurface::renderWith(paint, 320, 240, 2, false);
  first.setText("Comment", "x");  // text of an image never reaches its bytes
  const std::vector<uint8_t> a = BoardSurface::encodePng(first);
  const std::vector<uint8_t> b = BoardSurface::encodePng(BoardSurface::renderWith(paint, 320, 240, 2, false));
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  const std::vector<std::string> chunks = BoardSurface::PngChunks(a);
  ASSERT_GE(chunks.size(), 3u);
  EXPECT_EQ(chunks.front(), "IHDR");
  EXPECT_EQ(chunks.back(), "IEND");
  for (size_t i = 1; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i], "IDAT");
}

}  // namespace wbqt_review_qt_test_local
