// QtBoardImages: the formats shown, the refusals (size, side, pixels, other
// formats, links, not a file), one log line per refusal and file state, the
// cache and forget.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <string>
#include <vector>

#include "wbqt/qtboardimages.h"
#include "wbqt_fixture.h"

namespace wbqt_qt_images_test_local {

using wb::QtBoardImages;

std::string QtImagesWrite(const QString& dir, const char* name, const QByteArray& bytes) {
  const QString path = dir + "/" + name;
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
  f.close();
  return path.toStdString();
}

QByteArray QtImagesEncoded(int w, int h, const char* format, QRgb colour = 0xFF336699) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format));
  return out;
}

uint32_t QtImagesCrc32(const char* data, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= static_cast<uint8_t>(data[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A PNG whose header claims w x h (its pixel data is that of a 4 x 4 one).
QByteArray QtImagesPngHeaderOnly(uint32_t w, uint32_t h) {
  QByteArray png = QtImagesEncoded(4, 4, "png");
  // IHDR's data (bytes 16..28) starts with the width and the height; its CRC
  // covers the type and the data (bytes 12..28).
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<char>((w >> (24 - 8 * i)) & 0xff);
    png[20 + i] = static_cast<char>((h >> (24 - 8 * i)) & 0xff);
  }
  const uint32_t crc = QtImagesCrc32(png.constData() + 12, 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xff);
  return png;
}

TEST(QtImages, FormatsShown) {
  const QString dir = wbqttest::TempDir();
  struct Case {
    const char* name;
    const char* format;
  };
  const Case cases[] = {{"a.png", "png"}, {"b.jpg", "jpeg"}, {"c.bmp", "bmp"}};
  QtBoardImages images;
  for (const Case& c : cases) {
    const std::string path = QtImagesWrite(dir, c.name, QtImagesEncoded(30, 20, c.format));
    auto image = images.image(path);
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(image->width(), 30);
    EXPECT_EQ(image->height(), 20);
  }
  EXPECT_EQ(images.refusalsLogged(), 0u);
}

TEST(QtImages, Refusals) {
  const QString dir = wbqttest::TempDir();
  QByteArray gif("GIF89a");
  gif.append(QByteArray(64, '\0'));
  QByteArray truncated = QtImagesEncoded(300, 200, "png");
  truncated.truncate(40);
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"gif.png", gif},                                  // another format, whatever its name
      {"text.png", QByteArray("not a picture at all")},  //
      {"empty.png", QByteArray()},                       //
      {"wide.png", QtImagesPngHeaderOnly(8193, 10)},     // over 8192 a side
      {"tall.png", QtImagesPngHeaderOnly(10, 9000)},     //
      {"many.png", QtImagesPngHeaderOnly(8000, 8000)},   // 256 MB of pixels
      {"huge.png", QtImagesPngHeaderOnly(0x7fffffff, 0x7fffffff)},
      {"cut.png", truncated},  // header only
  };
  QtBoardImages images;
  wbqttest::QtMessages messages;
  for (const Case& c : cases) {
    const std::string path = QtImagesWrite(dir, c.name, c.bytes);
    EXPECT_FALSE(images.image(path)) << c.name;
  }
  EXPECT_EQ(images.refusalsLogged(), std::size(cases));
  // The decoder's library says why it stopped at the cut file and at the header
  // it cannot take; the files refused by their size never reach the pixels.
  EXPECT_EQ(messages.count("libpng error"), 2) << messages.all().toStdString();
}

TEST(QtImages, FileOverTheCapIsNotRead) {
  const QString dir = wbqttest::TempDir();
  const std::string path = QtImagesWrite(dir, "big.png", QtImagesEncoded(4, 4, "png"));
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(wb::BoardImages::kMaxFileBytes + 1)), 0);
  QtBoardImages images;
  EXPECT_FALSE(images.image(path));
  EXPECT_EQ(images.filesRead(), 0u);
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(wb::BoardImages::kMaxFileBytes)), 0);
  // At the cap it is read (and the padding decodes or not, but it is tried).
  (void)images.image(path);
  EXPECT_EQ(images.filesRead(), 1u);
}

TEST(QtImages, LinksAndFoldersAreRefused) {
  const QString dir = wbqttest::TempDir();
  const std::string target = QtImagesWrite(dir, "real.png", QtImagesEncoded(8, 8, "png"));
  const std::string link = (dir + "/link.png").toStdString();
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  const std::string folder = (dir + "/folder.png").toStdString();
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  QtBoardImages images;
  EXPECT_FALSE(images.image(link));
  EXPECT_FALSE(images.image(folder));
  EXPECT_FALSE(images.image((dir + "/missing.png").toStdString()));
  EXPECT_FALSE(images.image(""));
  EXPECT_TRUE(images.image(target));
}

TEST(QtImages, OneLogLinePerRefusalUntilTheFileChanges) {
  const QString dir = wbqttest::TempDir();
  const std::string path = (dir + "/late.png").toStdString();
  QtBoardImages images;
  EXPECT_FALSE(images.image(path));
  EXPECT_FALSE(images.image(path));
  EXPECT_EQ(images.refusalsLogged(), 1u);
  QtImagesWrite(dir, "late.png", QByteArray("junk"));
  EXPECT_FALSE(images.image(path));
  EXPECT_FALSE(images.image(path));
  EXPECT_EQ(images.refusalsLogged(), 2u);
  // The picture arrives: shown without a forget.
  ::unlink(path.c_str());
  QtImagesWrite(dir, "late.png", QtImagesEncoded(12, 6, "png"));
  auto image = images.image(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 12);
}

TEST(QtImages, CachedPerPathUntilForgotten) {
  const QString dir = wbqttest::TempDir();
  const std::string path = QtImagesWrite(dir, "p.png", QtImagesEncoded(10, 10, "png"));
  QtBoardImages images;
  auto first = images.image(path);
  auto second = images.image(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  EXPECT_EQ(images.filesRead(), 1u);
  QtImagesWrite(dir, "p.png", QtImagesEncoded(20, 10, "png"));
  EXPECT_EQ(images.image(path)->width(), 10);  // still the cached one
  images.forget(path);
  EXPECT_EQ(images.image(path)->width(), 20);
  EXPECT_EQ(images.filesRead(), 2u);
  EXPECT_EQ(first->width(), 10);  // a picture handed out stays what it was
  images.clear();
  EXPECT_TRUE(images.image(path));
  EXPECT_EQ(images.filesRead(), 3u);
}

TEST(QtImages, DecodeGivesPremultipliedPixels) {
  const QByteArray png = QtImagesEncoded(3, 3, "png", 0xFF102030);
  std::string why;
  auto image = QtBoardImages::Decode(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(png.constData()), static_cast<size_t>(png.size())),
      &why);
  ASSERT_TRUE(image) << why;
  const auto* qt = dynamic_cast<const wb::QtBoardImage*>(image.get());
  ASSERT_NE(qt, nullptr);
  EXPECT_EQ(qt->image().format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(qt->image().pixel(1, 1), 0xFF102030u);
  EXPECT_FALSE(QtBoardImages::Decode({}, &why));
  EXPECT_FALSE(why.empty());
}

}  // namespace wbqt_qt_images_test_local
