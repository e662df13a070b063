#pragma once
// Golden pictures of the windows: the widget grabbed (offscreen, Fusion,
// WenQuanYi Micro Hei, 96 dpi) and compared with app/ui/test/golden/<name>.png.
// A pixel differs when one of its channels is more than 8 away; the picture
// matches while at most 0.5 % of its pixels differ and the sizes agree. On a
// mismatch <name>.actual.png and <name>.diff.png (the differing pixels red
// over the golden, greyed) go into the tests' output folder, and the failure
// names them. ORB_UPDATE_GOLDEN=1 writes the golden instead (and passes).
//
//   orbuitest::expectMatchesGolden(window, "login");

#include <QImage>
#include <QString>

class QWidget;

namespace orbuitest {

struct GoldenDiff {
  bool sameSize = false;
  qint64 pixels = 0;
  qint64 differing = 0;
  QImage diff;  // the golden greyed, differing pixels red
};

// Compares two pictures pixel by pixel (ARGB32, tolerance per channel).
GoldenDiff compareImages(const QImage& golden, const QImage& actual, int channelTolerance = 8);
// The widget as painted (its size, device pixel ratio 1).
QImage grabWidget(QWidget* widget);
// The test output folder (made when missing).
QString goldenOutputDir();

void expectMatchesGolden(QWidget* widget, const char* name);
void expectMatchesGolden(const QImage& actual, const char* name);
// The same against the golden file at goldenPath, writing a mismatch's
// pictures into outDir (the two above use app/ui/test/golden and the tests'
// output folder).
void expectMatchesGoldenAt(const QImage& actual, const QString& goldenPath, const QString& outDir);

}  // namespace orbuitest
