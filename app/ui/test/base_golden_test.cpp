// The golden compare (tolerance per channel, share of pixels, the pictures
// of a mismatch, the update switch) and the alert panel's golden picture.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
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

// Checks the picture compare at three levels: generated grey images, golden files in a temporary
// folder, and one real window against its stored picture. The table builds a golden and an altered
// copy, runs the compare on both and applies the pass limit itself, so the limit's edge is tested
// without files. The file test is a single sequence on one path, where each step relies on what
// the step before left on disk. The panel test takes its host from the window registry and
// releases it on the way out.
QImage baseGoldenGrey(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(QColor(100, 100, 100));
  return image;
}

// `count` pixels of the picture moved by `delta` in the red channel.
QImage baseGoldenChanged(QImage image, int count, int delta) {
  // Pixels change row by row from the top left, so (0, 0) is changed whenever count is above 0.
  // The count must not exceed width × height, or y leaves the picture.
  for (int i = 0; i < count; ++i) {
    const int x = i % image.width(), y = i / image.width();
    const QColor c = image.pixelColor(x, y);
    // The grey is 100, so delta has to stay at or below 155 for a valid red value.
    image.setPixelColor(x, y, QColor(c.red() + delta, c.green(), c.blue()));
  }
  return image;
}

struct BaseGoldenCase {
  const char* name;
  int width, height;  // of the actual picture (the golden is 100 × 100)
  int changed, delta;
  bool matches;
};
std::ostream& operator<<(std::ostream& os, const BaseGoldenCase& c) { return os << c.name; }

class BaseGoldenCompareTest : public ::testing::TestWithParam<BaseGoldenCase> {};

TEST_P(BaseGoldenCompareTest, Table) {
  const auto& c = GetParam();
  const QImage golden = baseGoldenGrey(100, 100);
  const QImage actual = baseGoldenChanged(baseGoldenGrey(c.width, c.height), c.changed, c.delta);
  const auto d = compareImages(golden, actual);
  // Both sides are whole numbers, so the limit is exact. For 10,000 pixels, 50 differing give
  // 50,000 <= 50,000 and match, while 51 give 51,000 and do not.
  const bool matches = d.sameSize && d.differing * 1000 <= d.pixels * 5;
  EXPECT_EQ(matches, c.matches) << d.differing << " of " << d.pixels;
  // A delta of 8 or less counts as equal, so the exact number is checked only above it. Pixel (0,
  // 0) is always among the changed ones and must be red in the diff picture.
  if (c.delta > 8 && d.sameSize) {
    EXPECT_EQ(d.differing, c.changed);
    EXPECT_EQ(QColor(d.diff.pixel(0, 0)), QColor(255, 0, 0));
  }
}

INSTANTIATE_TEST_SUITE_P(Golden, BaseGoldenCompareTest,
                         ::testing::Values(BaseGoldenCase{"Same", 100, 100, 0, 0, true},
                                           BaseGoldenCase{"EightAwayIsTheSame", 100, 100, 10'000, 8, true},
                                           BaseGoldenCase{"HalfAPercentDiffers", 100, 100, 50, 9, true},
                                           BaseGoldenCase{"MoreThanHalfAPercent", 100, 100, 51, 9, false},
                                           BaseGoldenCase{"OtherSize", 100, 101, 0, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BaseGoldenFilesTest, MissingMismatchAndUpdate) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The temporary folder is empty, so the golden subfolder has to be created by the update step.
  // The base name "probe" returns in the names of the output pictures.
  const QString golden = dir.filePath(QStringLiteral("golden/probe.png"));
  const QString out = dir.filePath(QStringLiteral("out"));
  const QImage picture = baseGoldenGrey(40, 30);

  // The macro passes only if the call reports exactly one non-fatal failure containing this text.
  EXPECT_NONFATAL_FAILURE(orbuitest::expectMatchesGoldenAt(picture, golden, out), "no golden picture");
  EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/probe.actual.png")));
  {
    // The inner block ends the switch before the next compare. Left on, it would rewrite the
    // golden instead of comparing with it.
    zurtest::ScopedEnv env({{"ORB_UPDATE_GOLDEN", "1"}});
    orbuitest::expectMatchesGoldenAt(picture, golden, out);
  }
  ASSERT_TRUE(QFileInfo::exists(golden));
  orbuitest::expectMatchesGoldenAt(picture, golden, out);  // matches now

  // All 40 × 30 = 1200 pixels go from 100 to 150, far beyond the tolerance of 8.
  EXPECT_NONFATAL_FAILURE(orbuitest::expectMatchesGoldenAt(baseGoldenChanged(picture, 40 * 30, 50), golden, out),
                          "1200 of 1200 pixels differ");
  EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/probe.diff.png")));
  // An unreadable file loads as a null image of size 0 × 0, so this also proves that the picture
  // was written properly.
  EXPECT_EQ(QImage(out + QStringLiteral("/probe.actual.png")).size(), QSize(40, 30));
}

// An own type gives the test its own entry in the window registry.
class BaseGoldenAlertHost : public orbui::OrbMacWindowController {};

class BaseGoldenAlertTest : public orbuitest::PlainGuiTest {
 protected:
  void TearDown() override {
    orbui::OrbMacWindowController::releaseInstance<BaseGoldenAlertHost>();
    orbuitest::PlainGuiTest::TearDown();
  }
};

TEST_F(BaseGoldenAlertTest, AlertPanel) {
  // QFontInfo tells the font really in use, not the one asked for. A substituted font would change
  // the glyphs and so the picture, and this line names that cause.
  EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("WenQuanYi Micro Hei"));
  auto* host = orbui::OrbMacWindowController::shareInstance<BaseGoldenAlertHost>();
  host->setStyleSheet(QStringLiteral("orbui--OrbMacWindowController, BaseGoldenAlertHost { background: #f0f0f0; }"));
  host->resize(400, 240);
  host->showWindow();
  auto* alert = orbui::OrbViewController::shareInstance<orbui::NDAlertViewController>();
  alert->showInView(host, true);
  alert->initWithAlertTitleString(QStringLiteral("确定要离开会议吗？"), QStringLiteral("确定"),
                                  QStringLiteral("取消"), nullptr);
  drain();
  orbuitest::expectMatchesGolden(host, "alert");
  // TearDown releases only the host, so the shared alert is dismissed here.
  alert->disminssNDAlertViewController();
}

}  // namespace
