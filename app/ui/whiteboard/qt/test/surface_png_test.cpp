// BoardSurface: the image's size, ratio and background, and PNG bytes that
// are the same every time, carry only IHDR, IDAT and IEND, and decode to the
// same pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <limits>
#include <string>
#include <vector>

#include "wbqt/boardsurface.h"
#include "wbqt_fixture.h"

namespace wbqt_surface_png_test_local {

using wb::BoardPainter;
using wb::BoardSurface;
using wb::Rect;

// Renders small boards through BoardSurface::renderWith and checks the images and the PNG bytes
// made from them. A sample board, a translucent rectangle with an opaque curve painted after it,
// is drawn afresh on each call, so the byte, pixel and broken-file tests use the same picture
// without sharing state. The size test passes an empty painter callback instead and looks at the
// bare background.
QImage SurfacePngSample() {
  return BoardSurface::renderWith(
      [](BoardPainter& p) {
        p.fillRect(Rect{5, 5, 30, 20}, 0x80FF0000);
        p.setStroke(0xFF0000FF, 3, wb::LineJoin::Round, wb::LineCap::Round);
        wb::BoardPath path;
        path.moveTo({2, 30});
        path.curveTo({60, 10}, {20, 0}, {40, 40});
        p.strokePath(path);
      },
      64, 48);
}

TEST(SurfacePng, SizesRatiosAndBackgrounds) {
  struct Case {
    int w, h;
    double ratio;
    bool white;
    // Written as {} in the table, which is QSize(-1, -1), so isEmpty() holds for it.
    QSize pixels;  // null: refused
  };
  // NaN compares false with everything, so a plain "ratio <= 0" check would let it through; hence
  // a case of its own.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The limit counts device pixels: 10000 wide at ratio 2 makes 20000 and is refused just like
  // 20000 at ratio 1.
  const Case cases[] = {
      {100, 50, 1, true, {100, 50}}, {100, 50, 2, false, {200, 100}}, {10, 10, 1.5, true, {15, 15}},
      {0, 10, 1, true, {}},          {10, -1, 1, true, {}},           {10, 10, 0, true, {}},
      {10, 10, nan, true, {}},       {20000, 10, 1, true, {}},        {10000, 10, 2, true, {}},
  };
  for (const Case& c : cases) {
    const QImage image = BoardSurface::renderWith({}, c.w, c.h, c.ratio, c.white);
    if (c.pixels.isEmpty()) {
      EXPECT_TRUE(image.isNull()) << c.w << "x" << c.h << "@" << c.ratio;
      EXPECT_TRUE(BoardSurface::encodePng(image).empty());
      continue;
    }
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), c.pixels);
    EXPECT_EQ(image.devicePixelRatio(), c.ratio);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(image.pixel(0, 0), c.white ? 0xFFFFFFFFu : 0u);
  }
}

TEST(SurfacePng, PaintingStaysInsideTheBoard) {
  const QImage image = BoardSurface::renderWith(
      [](BoardPainter& p) {
        p.fillRect(Rect{-100, -100, 1000, 1000}, 0xFF000000);
      },
      20, 10, 2);
  EXPECT_EQ(image.size(), QSize(40, 20));
  // 20 x 10 at ratio 2 ends at device pixel (39, 19), which the oversized rectangle must still
  // reach.
  EXPECT_EQ(image.pixel(39, 19), 0xFF000000u);
}

TEST(SurfacePng, SameBytesEveryTimeAndOnlyThePictureChunks) {
  QImage image = SurfacePngSample();
  const std::vector<uint8_t> a = BoardSurface::encodePng(image);
  image.setText("Software", "orb");  // texts of the image never reach the file
  image.setText("Creation Time", "2027-01-01");
  const std::vector<uint8_t> b = BoardSurface::encodePng(image);
  // b repeats the encoding of one image, c also repeats the painting.
  const std::vector<uint8_t> c = BoardSurface::encodePng(SurfacePngSample());
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  const auto chunks = BoardSurface::PngChunks(a);
  ASSERT_GE(chunks.size(), 3u);
  EXPECT_EQ(chunks.front(), "IHDR");
  EXPECT_EQ(chunks.back(), "IEND");
  for (size_t i = 1; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i], "IDAT") << i;
}

TEST(SurfacePng, DecodesToTheSamePixels) {
  const QImage image = SurfacePngSample();
  const std::vector<uint8_t> png = BoardSurface::encodePng(image);
  QImage back;
  ASSERT_TRUE(back.loadFromData(png.data(), static_cast<int>(png.size()), "png"));
  EXPECT_EQ(back.size(), image.size());
  // The tolerance of 1 leaves room for rounding between premultiplied and straight alpha in the
  // translucent rectangle.
  EXPECT_EQ(wbqttest::DifferingPixels(back, image, 1), 0);
}

TEST(SurfacePng, ChunkListOfBrokenFiles) {
  const std::vector<uint8_t> png = BoardSurface::encodePng(SurfacePngSample());
  EXPECT_TRUE(BoardSurface::PngChunks({}).empty());
  // The signature takes 8 bytes and the IHDR chunk 25, so 30 bytes end inside the first chunk.
  std::vector<uint8_t> cut(png.begin(), png.begin() + 30);
  EXPECT_TRUE(BoardSurface::PngChunks(cut).empty());
  std::vector<uint8_t> wrong = png;
  wrong[0] = 0;
  EXPECT_TRUE(BoardSurface::PngChunks(wrong).empty());
}

}  // namespace wbqt_surface_png_test_local
