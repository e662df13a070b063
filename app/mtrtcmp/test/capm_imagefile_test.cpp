// Picture files: JPEG and PNG both ways, and what is refused on reading.

#include <gtest/gtest.h>

#include <fstream>

#include "capm_support.h"
#include "imagefile.h"

namespace capmtest {
namespace {

// The stream is closed on return, so the bytes are in the file before a caller decodes it.
void CapmWriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(CapmImageFileTest, JpegAndPngComeBackAsTheyWent) {
  const uint32_t colours[4] = {0xff0000, 0x00ff00, 0x0000ff, 0x000000};
  auto picture = CapmQuarters(97, 61, colours);  // odd sizes
  std::vector<uint8_t> png, jpeg;
  std::string error;
  ASSERT_TRUE(mtrtcmp::EncodePng(*picture, &png, &error)) << error;
  ASSERT_TRUE(mtrtcmp::EncodeJpeg(*picture, 95, &jpeg, &error)) << error;
  EXPECT_EQ(mtrtcmp::ImageFileTypeOf(png.data(), png.size()), mtrtcmp::ImageFileType::kPng);
  EXPECT_EQ(mtrtcmp::ImageFileTypeOf(jpeg.data(), jpeg.size()), mtrtcmp::ImageFileType::kJpeg);
  auto fromPng = mtrtcmp::DecodeImage(png.data(), png.size(), &error);
  ASSERT_TRUE(fromPng) << error;
  EXPECT_EQ(fromPng->width, 97);
  EXPECT_EQ(fromPng->height, 61);
  // PNG is lossless, so the whole buffers must match byte for byte; the JPEG below can only be
  // compared within a tolerance.
  EXPECT_EQ(fromPng->pixels, picture->pixels);
  auto fromJpeg = mtrtcmp::DecodeImage(jpeg.data(), jpeg.size(), &error);
  ASSERT_TRUE(fromJpeg) << error;
  EXPECT_EQ(fromJpeg->width, 97);
  // Rows are packed without padding: 97 pixels of 4 bytes give 388, even at an odd width.
  EXPECT_EQ(fromJpeg->stride, 97 * 4);
  // About the middle of the top left quarter, which ends near 48, 30, so JPEG blurring along the
  // colour edges does not reach it.
  const uint32_t centre = CapmGet(*fromJpeg, 24, 15);
  // Shifted without a mask, so this also needs CapmGet to leave the top byte 0.
  EXPECT_NEAR(static_cast<int>(centre >> 16), 255, 8);
  EXPECT_NEAR(static_cast<int>(centre & 0xff), 0, 8);
  // JPEG carries no alpha, so the decoder has to fill in the fourth byte itself.
  EXPECT_EQ(fromJpeg->pixels[3], 0xff);  // opaque
}

TEST(CapmImageFileTest, DamagedForeignAndOversizedInputIsRefused) {
  auto picture = CapmSolid(40, 30, 0x336699);
  std::vector<uint8_t> png, jpeg;
  std::string error;
  ASSERT_TRUE(mtrtcmp::EncodePng(*picture, &png, &error));
  ASSERT_TRUE(mtrtcmp::EncodeJpeg(*picture, 80, &jpeg, &error));
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // The signature at the front survives, so the data is still recognisable as a PNG and the cut
  // has to be noticed later.
  std::vector<uint8_t> pngCut(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
  std::vector<uint8_t> jpegCut(jpeg.begin(), jpeg.begin() + 20);
  std::vector<uint8_t> pngHuge = png;
  // the header's width (bytes 16..19) made 100000; the chunk's CRC no
  // longer matches either: refused one way or the other
  pngHuge[17] = 0x01;
  // Big-endian 00 01 86 a0 is 65536 + 134 * 256 + 160 = 100000; byte 16 is already 0 because the
  // width was 40.
  pngHuge[18] = 0x86;
  pngHuge[19] = 0xa0;
  const Row rows[] = {{"half a PNG", pngCut},
                      {"a JPEG header only", jpegCut},
                      {"PNG too wide", pngHuge},
                      {"text", {'h', 'e', 'l', 'l', 'o'}},
                      {"nothing", {}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Without this a message left by an earlier row would satisfy the check that each refusal
    // gives a reason.
    error.clear();
    EXPECT_FALSE(mtrtcmp::DecodeImage(row.bytes.data(), row.bytes.size(), &error));
    EXPECT_FALSE(error.empty());
  }

  zurtest::TempDir dir("capm");
  CapmWriteBytes(CapmFile(dir, "still.png"), png);
  // The plain file has to decode first, so that the refusal of the link to it cannot come from its
  // contents.
  ASSERT_TRUE(mtrtcmp::DecodeImageFile(CapmFile(dir, "still.png"), &error)) << error;
  ASSERT_EQ(::symlink(CapmFile(dir, "still.png").c_str(), CapmFile(dir, "link.png").c_str()), 0);
  EXPECT_FALSE(mtrtcmp::DecodeImageFile(CapmFile(dir, "link.png"), &error));  // not through a link
  EXPECT_FALSE(mtrtcmp::DecodeImageFile(dir.path(), &error));             // not a directory
  EXPECT_EQ(error, "not a regular file");
  EXPECT_FALSE(mtrtcmp::DecodeImageFile(CapmFile(dir, "missing.png"), &error));
  EXPECT_FALSE(mtrtcmp::EncodePng(mtrtcmp::RtcPicture(), &png, &error));  // empty picture
}

// Sides within their cap but more pixels than kMaxImagePixels are refused
// before anything is decoded; a picture of the cap itself is taken.
TEST(CapmImageFileTest, PicturesOfMoreThanThePixelCapAreRefused) {
  struct Row {
    const char* name;
    int width;
    int height;
    bool jpeg;
    bool taken;
  };
  // The cap is 8294400 pixels. One more row gives 8298240, one more column 8296560, and 16384 x
  // 507 gives 8306688, where 506 rows (8290304) would still fit.
  const Row rows[] = {{"PNG of the cap", 3840, 2160, false, true},
                      {"JPEG of the cap", 2160, 3840, true, true},
                      {"PNG one row over", 3840, 2161, false, false},
                      {"JPEG one column over", 3841, 2160, true, false},
                      {"PNG long and thin", 16384, 507, false, false}};
  // The rows are built around this cap; a changed cap stops the build here instead of leaving them
  // to test the wrong sizes.
  static_assert(3840u * 2160u == mtrtcmp::kMaxImagePixels);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto picture = CapmSolid(row.width, row.height, 0x204060);
    std::vector<uint8_t> bytes;
    std::string error;
    // Encoding must succeed for the oversized rows too, as the cap is expected of the decoder
    // only.
    ASSERT_TRUE(row.jpeg ? mtrtcmp::EncodeJpeg(*picture, 50, &bytes, &error)
                         : mtrtcmp::EncodePng(*picture, &bytes, &error))
        << error;
    error.clear();
    auto decoded = mtrtcmp::DecodeImage(bytes.data(), bytes.size(), &error);
    EXPECT_EQ(decoded != nullptr, row.taken) << error;
    if (row.taken) {
      // The EXPECT above does not stop the test, so this guards the dereferences below.
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->width, row.width);
      EXPECT_EQ(decoded->height, row.height);
    } else {
      // The wording is checked so that a refusal for some other reason, such as a damaged file,
      // does not pass as the cap.
      EXPECT_NE(error.find("picture too large"), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace capmtest
