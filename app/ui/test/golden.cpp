/*
 * Checks a painted widget or a finished picture against a stored PNG and reports a mismatch as a
 * test failure. The widget overload grabs the picture and hands it to the image overload, which
 * turns the name into a path for expectMatchesGoldenAt. There the picture is either written as the
 * new golden or compared by compareImages. Failures are non-fatal to the calling test, which runs
 * on after them.
 */
#include "golden.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QWidget>

#include <cstdlib>
#include <cstring>

namespace orbuitest {

namespace golden_detail {
// The limit is inclusive: of 200 x 100 = 20000 pixels, 100 may differ and 101 fail.
constexpr double kMaxDifferingShare = 0.005;

bool updating() {
  const char* update = std::getenv("ORB_UPDATE_GOLDEN");
  return update != nullptr && std::strcmp(update, "1") == 0;
}
}  // namespace golden_detail

// Walks the larger width and height of the two pictures, so a pixel that only one of them has
// counts as differing. A 100 x 50 golden against a 100 x 60 picture gives 1000 differing of 6000.
GoldenDiff compareImages(const QImage& golden, const QImage& actual, int channelTolerance) {
  GoldenDiff out;
  const QImage a = golden.convertToFormat(QImage::Format_ARGB32);
  const QImage b = actual.convertToFormat(QImage::Format_ARGB32);
  out.sameSize = a.size() == b.size();
  const int w = std::max(a.width(), b.width());
  const int h = std::max(a.height(), b.height());
  out.pixels = qint64(w) * h;
  out.diff = QImage(w, h, QImage::Format_ARGB32);
  // Red is the starting state: the loop writes only matching pixels, and those it skips or finds
  // differing stay red.
  out.diff.fill(QColor(255, 0, 0));
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.diff.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const bool inA = x < a.width() && y < a.height();
      const bool inB = x < b.width() && y < b.height();
      if (!inA || !inB) {
        ++out.differing;
        continue;
      }
      const QRgb pa = reinterpret_cast<const QRgb*>(a.constScanLine(y))[x];
      const QRgb pb = reinterpret_cast<const QRgb*>(b.constScanLine(y))[x];
      const bool differs = std::abs(qRed(pa) - qRed(pb)) > channelTolerance ||
                           std::abs(qGreen(pa) - qGreen(pb)) > channelTolerance ||
                           std::abs(qBlue(pa) - qBlue(pb)) > channelTolerance ||
                           std::abs(qAlpha(pa) - qAlpha(pb)) > channelTolerance;
      if (differs) {
        ++out.differing;
      } else {
        // Pulls the grey two thirds of the way to white, so black becomes 170 and white stays 255,
        // and red stands out.
        const int grey = (qGray(pa) + 255 * 2) / 3;  // the golden, faded
        row[x] = qRgb(grey, grey, grey);
      }
    }
  }
  return out;
}

QImage grabWidget(QWidget* widget) {
  QImage image(widget->size(), QImage::Format_ARGB32);
  image.setDevicePixelRatio(1.0);
  // A new QImage holds uninitialised memory; without the fill, places the widget leaves unpainted
  // would vary between runs.
  image.fill(Qt::transparent);
  widget->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  return image;
}

QString goldenOutputDir() {
  QString dir = QStringLiteral(ORBUI_TEST_OUTPUT_DIR);
  QDir().mkpath(dir);
  return dir;
}

void expectMatchesGolden(QWidget* widget, const char* name) {
  // A fatal assertion returns from this function only, which keeps the null widget from being
  // grabbed.
  ASSERT_NE(widget, nullptr) << "golden " << name << ": no widget";
  expectMatchesGolden(grabWidget(widget), name);
}

void expectMatchesGolden(const QImage& actual, const char* name) {
  expectMatchesGoldenAt(actual, QStringLiteral(ORBUI_GOLDEN_DIR "/%1.png").arg(QLatin1String(name)),
                        goldenOutputDir());
}

void expectMatchesGoldenAt(const QImage& actual, const QString& goldenPath, const QString& outDir) {
  const QString name = QFileInfo(goldenPath).completeBaseName();
  if (golden_detail::updating()) {
    QDir().mkpath(QFileInfo(goldenPath).path());
    EXPECT_TRUE(actual.save(goldenPath, "PNG")) << "cannot write " << goldenPath.toStdString();
    return;
  }
  QDir().mkpath(outDir);
  const QString actualPath = QStringLiteral("%1/%2.actual.png").arg(outDir, name);
  const QString diffPath = QStringLiteral("%1/%2.diff.png").arg(outDir, name);
  QImage golden(goldenPath);
  // A file that is missing or can't be decoded both load as a null image.
  if (golden.isNull()) {
    actual.save(actualPath, "PNG");
    ADD_FAILURE() << "no golden picture " << goldenPath.toStdString() << " (the actual one is "
                  << actualPath.toStdString() << "; ORB_UPDATE_GOLDEN=1 writes it)";
    return;
  }
  const GoldenDiff d = compareImages(golden, actual);
  // The share alone would let a small size change through: 1000 x 1000 against 1000 x 1001 differs
  // in 1000 of 1001000 pixels, below 0.5 %.
  const bool matches = d.sameSize && double(d.differing) <= golden_detail::kMaxDifferingShare * double(d.pixels);
  if (matches) return;
  actual.save(actualPath, "PNG");
  d.diff.save(diffPath, "PNG");
  ADD_FAILURE() << "golden " << name.toStdString() << ": " << d.differing << " of " << d.pixels
                << " pixels differ" << (d.sameSize ? "" : " (and the sizes differ)") << "; see "
                << actualPath.toStdString() << " and " << diffPath.toStdString();
}

}  // namespace orbuitest
