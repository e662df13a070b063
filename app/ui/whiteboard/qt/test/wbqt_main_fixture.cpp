// The Qt backend tests' main: one QApplication for the program, offscreen,
// with a fixed look (96 dpi, scale 1, C locale).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "wbqt_fixture.h"

namespace wbqttest {

namespace wbqt_main_local {
// Runs the tests under one offscreen QApplication and supplies the helpers they share. Pixel
// comparison builds up from Near through DifferingPixels to ExpectGolden. Message capture works on
// two channels: Qt's messages pass through the installed handler into a list, while text written
// straight to descriptor 2 is diverted into a file, and both are joined when a test asks. The
// globals here carry that state, and main must fill gTemp before a test calls TempDir or creates a
// QtMessages.
std::unique_ptr<QTemporaryDir> gTemp;
QtMessageHandler gDefaultHandler = nullptr;
QStringList* gCaptured = nullptr;
// The platform note is dropped before the capture is looked at, so it reaches neither a test's
// count nor the console.
void FilterPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support"))) return;
  if (gCaptured != nullptr) {
    gCaptured->append(message);
    return;
  }
  gDefaultHandler(type, context, message);
}
}  // namespace wbqt_main_local

// Outside the image the result is 0, the same as for a fully transparent pixel.
uint32_t PixelAt(const QImage& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return 0;
  return image.pixel(x, y);
}

bool Near(uint32_t a, uint32_t b, int tol) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xff), cb = static_cast<int>((b >> shift) & 0xff);
    if (std::abs(ca - cb) > tol) return false;
  }
  return true;
}

int64_t DifferingPixels(const QImage& a, const QImage& b, int tol) {
  if (a.size() != b.size()) {
    // The box around both sizes: 40 x 10 against 20 x 30 counts 40 * 30 = 1200.
    return static_cast<int64_t>(std::max(a.width(), b.width())) * std::max(a.height(), b.height());
  }
  // Straight 32-bit ARGB gives both images the same layout, so that a scan line can be read as
  // uint32_t and channels compare without the alpha factor.
  const QImage ca = a.convertToFormat(QImage::Format_ARGB32), cb = b.convertToFormat(QImage::Format_ARGB32);
  int64_t n = 0;
  for (int y = 0; y < ca.height(); ++y) {
    const auto* ra = reinterpret_cast<const uint32_t*>(ca.constScanLine(y));
    const auto* rb = reinterpret_cast<const uint32_t*>(cb.constScanLine(y));
    for (int x = 0; x < ca.width(); ++x)
      if (!Near(ra[x], rb[x], tol)) ++n;
  }
  return n;
}

// The ASSERT macros return from this helper only; the calling test goes on after a missing golden.
void ExpectGolden(const QImage& image, const std::string& name, int tol, double share) {
  const QString path = QStringLiteral(WBQT_GOLDEN_DIR "/") + QString::fromStdString(name) + ".png";
  const char* update = std::getenv("ORB_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(image.save(path, "png")) << path.toStdString();
    return;
  }
  QImage golden(path);
  ASSERT_FALSE(golden.isNull()) << "no golden " << path.toStdString() << " (ORB_UPDATE_GOLDEN=1 writes it)";
  QImage plain = image;
  plain.setDevicePixelRatio(1);
  const int64_t differing = DifferingPixels(golden, plain, tol);
  // The cast rounds down, so small images get no allowance: 20 x 20 at a share of 0.001 gives 0.4,
  // thus 0.
  const int64_t allowed = static_cast<int64_t>(share * plain.width() * plain.height());
  if (differing > allowed) {
    const QString actual = QDir::currentPath() + "/" + QString::fromStdString(name) + ".actual.png";
    plain.save(actual, "png");
    ADD_FAILURE() << name << ": " << differing << " pixels differ (at most " << allowed << "); see "
                  << actual.toStdString();
  }
}

// The decoders' own library (libpng) writes to the standard error itself: it
// goes to a file while the capture lives.
namespace wbqt_main_local {
int gSavedStderr = -1;
QString gStderrPath;
// Needs a living QtMessages, since gCaptured is null otherwise. Qt's messages come first and the
// stderr lines after them, whatever order they were written in; the flush brings buffered text
// into the file before it is read.
QStringList CapturedLines() {
  QStringList lines = *gCaptured;
  std::fflush(stderr);
  QFile f(gStderrPath);
  if (f.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : f.readAll().split('\n'))
      if (!line.isEmpty()) lines.append(QString::fromUtf8(line));
  }
  return lines;
}
}  // namespace wbqt_main_local

// One instance at a time: the list, the path and the saved descriptor are single globals. The
// flush comes before the switch so that earlier buffered text still goes to the real stderr.
QtMessages::QtMessages() {
  namespace l = wbqt_main_local;
  l::gCaptured = new QStringList;
  l::gStderrPath = TempDir() + "/stderr.txt";
  std::fflush(stderr);
  l::gSavedStderr = ::dup(2);
  // Close-on-exec belongs to this descriptor alone; the copy dup2 makes at 2 does not inherit it.
  // If the open fails, stderr stays where it was.
  const int fd = ::open(l::gStderrPath.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::dup2(fd, 2);
    ::close(fd);
  }
}
QtMessages::~QtMessages() {
  namespace l = wbqt_main_local;
  // Flushed while 2 still points at the file, or the captured text would appear on the restored
  // stderr.
  std::fflush(stderr);
  if (l::gSavedStderr >= 0) {
    ::dup2(l::gSavedStderr, 2);
    ::close(l::gSavedStderr);
    l::gSavedStderr = -1;
  }
  delete l::gCaptured;
  l::gCaptured = nullptr;
}
int QtMessages::count(const char* containing) const {
  int n = 0;
  for (const QString& m : wbqt_main_local::CapturedLines()) n += m.contains(QLatin1String(containing)) ? 1 : 0;
  return n;
}
QString QtMessages::all() const { return wbqt_main_local::CapturedLines().join('\n'); }

// Each call makes a new folder, t1, t2 and so on, so a caller must keep the returned path to find
// its files again.
QString TempDir() {
  static int counter = 0;
  const QString dir = wbqt_main_local::gTemp->path() + "/t" + QString::number(++counter);
  QDir().mkpath(dir);
  return dir;
}

}  // namespace wbqttest

int main(int argc, char** argv) {
  // Qt reads these variables while the application object is built, so they are set first,
  // overriding the caller's values.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QT_FONT_DPI", "96", 1);
  setenv("QT_SCALE_FACTOR", "1", 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  ::testing::InitGoogleTest(&argc, argv);
  // Installed ahead of QApplication so that messages from its construction are filtered too.
  wbqttest::wbqt_main_local::gDefaultHandler = qInstallMessageHandler(wbqttest::wbqt_main_local::FilterPlatformNotes);
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale::c());
  wbqttest::wbqt_main_local::gTemp = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/wbqt-tests-XXXXXX");
  if (!wbqttest::wbqt_main_local::gTemp->isValid()) return 2;
  const int code = RUN_ALL_TESTS();
  // Removes the folder here, while the application still exists, rather than during static
  // destruction.
  wbqttest::wbqt_main_local::gTemp.reset();
  return code;
}
