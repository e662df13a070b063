// The local stream's still picture as the tiles get it: decoded once per
// picture the model holds, decoded anew when another picture is set.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <memory>
#include <vector>

#include "gui_fixture.h"
#include "orb/orbmodel.h"
#include "video/staticpicture.h"

namespace video_staticpicture_test {

// A PNG of w x h pixels of one colour, as the master window composes one.
std::shared_ptr<const orb::Bytes> PngPicture(int w, int h, QColor colour) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::make_shared<const orb::Bytes>(png.begin(), png.end());
}

class VideoStaticPictureTest : public orbuitest::PlainGuiTest {
 protected:
  void TearDown() override {
    orb::OrbModel::setStaticPicture(before_);
    orbuitest::PlainGuiTest::TearDown();
  }
  std::shared_ptr<const orb::Bytes> before_ = orb::OrbModel::getStaticPicture();
};

TEST_F(VideoStaticPictureTest, OnePictureIsDecodedOnceAndANewOneAgain) {
  const std::shared_ptr<const orb::Bytes> first = PngPicture(320, 180, Qt::darkGreen);
  orb::OrbModel::setStaticPicture(first);
  const QPixmap shown = orbui::staticPicturePixmap();
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown.size(), QSize(320, 180));
  EXPECT_EQ(shown.toImage().pixelColor(10, 10), QColor(Qt::darkGreen));
  // Every later call for the same picture gets that very pixmap.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(orbui::staticPicturePixmap().cacheKey(), shown.cacheKey());

  // A picture set anew, even with the same bytes, is decoded at its first call.
  orb::OrbModel::setStaticPicture(std::make_shared<const orb::Bytes>(*first));
  const QPixmap again = orbui::staticPicturePixmap();
  EXPECT_NE(again.cacheKey(), shown.cacheKey());
  EXPECT_EQ(again.size(), QSize(320, 180));
  orb::OrbModel::setStaticPicture(PngPicture(64, 36, Qt::blue));
  const QPixmap other = orbui::staticPicturePixmap();
  EXPECT_EQ(other.size(), QSize(64, 36));
  EXPECT_EQ(other.toImage().pixelColor(1, 1), QColor(Qt::blue));
}

TEST_F(VideoStaticPictureTest, ARememberedPixmapIsHandedOutForItsPictureOnly) {
  const std::shared_ptr<const orb::Bytes> picture = PngPicture(48, 27, Qt::yellow);
  QImage composed(48, 27, QImage::Format_ARGB32);
  composed.fill(Qt::yellow);
  const QPixmap remembered = QPixmap::fromImage(composed);
  orbui::rememberStaticPicturePixmap(picture, remembered);
  orb::OrbModel::setStaticPicture(picture);
  EXPECT_EQ(orbui::staticPicturePixmap().cacheKey(), remembered.cacheKey());
  // Another picture set after it is decoded from its own bytes.
  orb::OrbModel::setStaticPicture(PngPicture(8, 8, Qt::cyan));
  const QPixmap other = orbui::staticPicturePixmap();
  EXPECT_NE(other.cacheKey(), remembered.cacheKey());
  EXPECT_EQ(other.size(), QSize(8, 8));
}

TEST_F(VideoStaticPictureTest, NoPictureOrOneThatDoesNotDecodeGivesNone) {
  const std::vector<std::shared_ptr<const orb::Bytes>> cases = {
      nullptr, std::make_shared<const orb::Bytes>(), std::make_shared<const orb::Bytes>(orb::Bytes{'n', 'o', 't'})};
  for (size_t i = 0; i < cases.size(); ++i) {
    orb::OrbModel::setStaticPicture(cases[i]);
    EXPECT_TRUE(orbui::staticPicturePixmap().isNull()) << "case " << i;
    // Asked again, still none (nothing is kept from a picture that did not decode).
    EXPECT_TRUE(orbui::staticPicturePixmap().isNull()) << "case " << i;
  }
  // After them a good picture decodes.
  orb::OrbModel::setStaticPicture(PngPicture(16, 16, Qt::red));
  EXPECT_EQ(orbui::staticPicturePixmap().size(), QSize(16, 16));
}

}  // namespace video_staticpicture_test
