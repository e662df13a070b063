// The golden compare (tolerance per channel, share of pixels, the pictures
// of a mismatch, the update switch) and the alert panel's golden picture.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFontInfo>
#include <QTemporaryDir>

#include <ostream>

#include "base/ndalertviewcontroller.h"
#include "base/orbmacwindowcontroller.h"
#include "golden.h"
#include "gui_fixture.h"
#include "zurtest/scoped_env.h"

namespace {

using orbuitest::compareImages;

QImage goldenGrey(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(QColor(100, 100, 100));
  return image;
}

// `count` pixels of the picture moved by `delta` in the red channel.
QImage withChanged(QImage image, int count, int delta) {
  for (int i = 0; i < count; ++i) {
    const int x = i % image.width(), y = i / image.width();
    const QColor c = image.pixelColor(x, y);
    image.setPixelColor(x, y, QColor(c.red() + delta, c.green(), c.blue()));
  }
  return image;
}

struct GoldenCase {
  const char* name;
  int width, height;  // of the actual picture (the golden is 100 × 100)
  int changed, delta;
  bool matches;
};
std::ostream& operator<<(std::ostream& os, const GoldenCase& c) { return os << c.name; }

class GoldenCompareTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenCompareTest, Table) {
  const auto& c = GetParam();
  const QImage golden = goldenGrey(100, 100);
  const QImage actual = withChanged(goldenGrey(c.width, c.height), c.changed, c.delta);
  const auto d = compareImages(golden, actual);
  const bool matches = d.sameSize && d.differing * 1000 <= d.pixels * 5;
  EXPECT_EQ(matches, c.matches) << d.differing << " of " << d.pixels;
  if (c.delta > 8 && d.sameSize) {
    EXPECT_EQ(d.differing, c.changed);
    EXPECT_EQ(QColor(d.diff.pixel(0, 0)), QColor(255, 0, 0));
  }
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenCompareTest,
                         ::testing::Values(GoldenCase{"Same", 100, 100, 0, 0, true},
                                           GoldenCase{"EightAwayIsTheSame", 100, 100, 10'000, 8, true},
                                           GoldenCase{"HalfAPercentDiffers", 100, 100, 50, 9, true},
                                           GoldenCase{"MoreThanHalfAPercent", 100, 100, 51, 9, false},
                                           GoldenCase{"OtherSize", 100, 101, 0, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GoldenFilesTest, MissingMismatchAndUpdate) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString golden = dir.filePath(QStringLiteral("golden/probe.png"));
  const QString out = dir.filePath(QStringLiteral("out"));
  const QImage picture = goldenGrey(40, 30);

  EXPECT_NONFATAL_FAILURE(orbuitest::expectMatchesGoldenAt(picture, golden, out), "no golden picture");
  EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/probe.actual.png")));
  {
    zurtest::ScopedEnv env({{"ORB_UPDATE_GOLDEN", "1"}});
    orbuitest::expectMatchesGoldenAt(picture, golden, out);
  }
  ASSERT_TRUE(QFileInfo::exists(golden));
  orbuitest::expectMatchesGoldenAt(picture, golden, out);  // matches now

  EXPECT_NONFATAL_FAILURE(orbuitest::expectMatchesGoldenAt(withChanged(picture, 40 * 30, 50), golden, out),
                          "1200 of 1200 pixels differ");
  EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/probe.diff.png")));
  EXPECT_EQ(QImage(out + QStringLiteral("/probe.actual.png")).size(), QSize(40, 30));
}

class GoldenAlertHost : public orbui::OrbMacWindowController {};

class GoldenAlertTest : public orbuitest::PlainGuiTest {
 protected:
  void TearDown() override {
    orbui::OrbMacWindowController::releaseInstance<GoldenAlertHost>();
    orbuitest::PlainGuiTest::TearDown();
  }
};

TEST_F(GoldenAlertTest, AlertPanel) {
  EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("WenQuanYi Micro Hei"));
  auto* host = orbui::OrbMacWindowController::shareInstance<GoldenAlertHost>();
  host->setStyleSheet(QStringLiteral("orbui--OrbMacWindowController, GoldenAlertHost { background: #f0f0f0; }"));
  host->resize(400, 240);
  host->showWindow();
  auto* alert = orbui::OrbViewController::shareInstance<orbui::NDAlertViewController>();
  alert->showInView(host, true);
  alert->initWithAlertTitleString(QStringLiteral("确定要离开会议吗？"), QStringLiteral("确定"),
                                  QStringLiteral("取消"), nullptr);
  drain();
  orbuitest::expectMatchesGolden(host, "alert");
  alert->disminssNDAlertViewController();
}

}  // namespace
