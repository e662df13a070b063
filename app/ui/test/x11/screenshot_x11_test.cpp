// The screenshot tool on a real X server: its own Xvfb, windows of known
// colours (xwindows.py), the user's pointer and keys through XTest
// (test/x11/xtest_input.py), the application on xcb.
//   - the frontmost window under the pointer is highlighted (the excluded
//     one never), the desktop highlights the whole screen, Escape cancels;
//   - the excluded window is missing from the pictures (what it covers
//     shows) and is back on the screen afterwards;
//   - a region dragged out and done gives a JPEG under 4 MiB named ".png",
//     handed to the completion and put on the clipboard.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <string>

#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"
#include "screenshot/ndscreencaptureviewcontroller.h"
#include "screenshot/screencapturewindowcontroller.h"
#include "screenshot/screenshotgeometry.h"
#include "xtest_input.h"
#include "xvfb_display.h"

namespace screenshotx11 {

using orbui::NDScreenCaptureViewController;

constexpr int kX11ScreenW = 640;
constexpr int kX11ScreenH = 480;

xvfbtest::XvfbDisplay* gX11Display = nullptr;

// Events until cond holds, at most timeoutMs (bounded, never a sleep).
bool x11WaitFor(const std::function<bool()>& cond, int timeoutMs = 10'000) {
  QElapsedTimer timer;
  timer.start();
  while (!cond()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents();
  }
  return true;
}

// XTest input through xtest_input.py; Qt reads the events the server sent
// for it after each command.
class X11Input : public xtestinput::XTestInput {
 public:
  X11Input() : XTestInput([] { QCoreApplication::processEvents(); }) {}
};

class ScreenshotX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(gX11Display, nullptr);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Two windows: A (red) and B (blue, mapped later: in front of A).
    ASSERT_TRUE(windows.Start(gX11Display->name(), {{60, 40, 240, 180, 0xff0000}, {180, 120, 260, 200, 0x0000ff}}));
    ASSERT_TRUE(input.Start(gX11Display->name()));
    tool = orbui::OrbViewController::shareInstance<NDScreenCaptureViewController>();
    overlay = orbui::OrbMacWindowController::shareInstance<orbui::ScreenCaptureWindowController>();
  }
  void TearDown() override {
    if (tool->isScreenCapturing()) tool->stopScreenCapture();
    x11WaitFor([this] { return !overlay->isVisible(); });
    windows.Stop();
  }
  void start(const uint32_t* exclude) {
    tool->startScreenCaptureWithExcludeWindow(exclude, [this](const QImage& image, const QString& path) {
      paths.push_back(path);
      completed = image;
    });
    ASSERT_TRUE(tool->isScreenCapturing());
    ASSERT_TRUE(x11WaitFor([this] { return overlay->isVisible() && overlay->windowHandle()->isExposed(); }));
  }
  // The tool's region once the pointer is at (x, y) (top-left screen pixels).
  bool highlightsAt(int x, int y, int64_t index, const QRectF& region) {
    if (!input.MoveTo(x, y)) return false;
    return x11WaitFor([&] { return tool->curMouseWindowIndex() == index && tool->shotContentViewFrame() == region; });
  }
  // Flipped to the tool's bottom-left origin.
  static QRectF fromTopLeft(int x, int y, int w, int h) { return QRectF(x, kX11ScreenH - y - h, w, h); }

  xvfbtest::XWindows windows;
  X11Input input;
  NDScreenCaptureViewController* tool = nullptr;
  orbui::ScreenCaptureWindowController* overlay = nullptr;
  std::vector<QString> paths;
  QImage completed;
};

TEST_F(ScreenshotX11Test, TheFrontmostWindowUnderThePointerIsHighlighted) {
  start(nullptr);
  // The overlay (shown after the list was taken) is not in it.
  EXPECT_EQ(tool->windowCount(), 2);
  EXPECT_EQ(tool->totalScreenImage().size(), QSize(kX11ScreenW, kX11ScreenH));
  EXPECT_EQ(tool->totalScreenImage().pixelColor(100, 60), QColor(Qt::red));
  EXPECT_TRUE(highlightsAt(250, 150, 0, fromTopLeft(180, 120, 260, 200)));  // A and B: B in front
  EXPECT_TRUE(highlightsAt(100, 60, 1, fromTopLeft(60, 40, 240, 180)));
  EXPECT_TRUE(
      highlightsAt(600, 450, NDScreenCaptureViewController::kWholeScreenIndex, QRectF(0, 0, kX11ScreenW, kX11ScreenH)));
  // The magnifier read the frozen picture under the pointer.
  EXPECT_TRUE(tool->previewView()->isVisible());
  ASSERT_TRUE(input.Do("key Escape"));
  EXPECT_TRUE(x11WaitFor([this] { return !tool->isScreenCapturing() && !overlay->isVisible(); }));
  EXPECT_TRUE(paths.empty());

  // With B excluded, the pointer over both highlights A.
  const uint32_t exclude = static_cast<uint32_t>(windows.ids()[1]);
  start(&exclude);
  EXPECT_EQ(tool->windowCount(), 1);
  EXPECT_TRUE(highlightsAt(250, 150, 0, fromTopLeft(60, 40, 240, 180)));
  EXPECT_TRUE(
      highlightsAt(400, 300, NDScreenCaptureViewController::kWholeScreenIndex, QRectF(0, 0, kX11ScreenW, kX11ScreenH)));
  ASSERT_TRUE(input.Do("rdown"));
  ASSERT_TRUE(input.Do("rup"));
  EXPECT_TRUE(x11WaitFor([this] { return !tool->isScreenCapturing(); }));
  EXPECT_TRUE(paths.empty());
}

// With B excluded the real X source pictures the screen without it: A's red
// where B stood in front of A, the black desktop where B stood alone, in the
// frozen picture and in the picture a click on A takes; B is back on the
// screen afterwards, as it was.
TEST_F(ScreenshotX11Test, TheExcludedWindowIsMissingFromThePictures) {
  const uint32_t exclude = static_cast<uint32_t>(windows.ids()[1]);
  start(&exclude);
  const QImage frozen = tool->totalScreenImage();
  ASSERT_EQ(frozen.size(), QSize(kX11ScreenW, kX11ScreenH));
  EXPECT_EQ(frozen.pixelColor(250, 150), QColor(Qt::red)) << "A beneath B";
  EXPECT_EQ(frozen.pixelColor(400, 300), QColor(Qt::black)) << "the desktop beneath B";
  EXPECT_EQ(frozen.pixelColor(100, 60), QColor(Qt::red));
  // A click on A takes A's picture: whole, with nothing of B over it.
  EXPECT_TRUE(highlightsAt(250, 150, 0, fromTopLeft(60, 40, 240, 180)));
  ASSERT_TRUE(input.Do("down"));
  ASSERT_TRUE(input.Do("up"));
  ASSERT_TRUE(x11WaitFor([this] { return !tool->shotImageArray().empty(); }));
  const QImage picked = tool->shotImageArray().back();
  ASSERT_EQ(picked.size(), QSize(240, 180));
  EXPECT_EQ(picked.pixelColor(190, 110), QColor(Qt::red)) << "where B stood in front of A";
  ASSERT_TRUE(input.Do("key Escape"));
  ASSERT_TRUE(x11WaitFor([this] { return !tool->isScreenCapturing() && !overlay->isVisible(); }));

  // B is on the screen again, in front of A.
  start(nullptr);
  EXPECT_EQ(tool->totalScreenImage().pixelColor(250, 150), QColor(Qt::blue));
  EXPECT_EQ(tool->totalScreenImage().pixelColor(400, 300), QColor(Qt::blue));
  EXPECT_EQ(tool->windowCount(), 2);
  ASSERT_TRUE(input.Do("key Escape"));
  EXPECT_TRUE(x11WaitFor([this] { return !tool->isScreenCapturing(); }));

  // The application's own window, as the chat view leaves itself out: a
  // green one over A.
  QWidget own;
  QPalette palette = own.palette();
  palette.setColor(QPalette::Window, Qt::green);
  own.setPalette(palette);
  own.setAutoFillBackground(true);
  own.setGeometry(80, 60, 120, 100);
  own.show();
  ASSERT_TRUE(x11WaitFor([&own] { return own.windowHandle() != nullptr && own.windowHandle()->isExposed(); }));
  ASSERT_TRUE(x11WaitFor([&own] {
    const QImage now = QGuiApplication::primaryScreen()->grabWindow(0, 130, 100, 1, 1).toImage();
    return now.pixelColor(0, 0) == QColor(Qt::green);
  }));
  const uint32_t ownNumber = static_cast<uint32_t>(own.winId());
  start(&ownNumber);
  EXPECT_EQ(tool->totalScreenImage().pixelColor(130, 100), QColor(Qt::red)) << "A beneath the application's window";
  ASSERT_TRUE(input.Do("key Escape"));
  ASSERT_TRUE(x11WaitFor([this] { return !tool->isScreenCapturing() && !overlay->isVisible(); }));
  // Back as it was.
  EXPECT_TRUE(x11WaitFor([] {
    const QImage now = QGuiApplication::primaryScreen()->grabWindow(0, 130, 100, 1, 1).toImage();
    return now.pixelColor(0, 0) == QColor(Qt::green);
  }));
}

TEST_F(ScreenshotX11Test, ADraggedRegionAndDoneGiveAJpegOnTheClipboardAndToTheCaller) {
  start(nullptr);
  ASSERT_TRUE(input.MoveTo(100, 100));
  ASSERT_TRUE(input.Do("down"));
  ASSERT_TRUE(input.MoveTo(200, 160));
  ASSERT_TRUE(input.MoveTo(300, 250));
  ASSERT_TRUE(input.Do("up"));
  ASSERT_TRUE(x11WaitFor([this] { return tool->shotImageArray().size() == 1; }));
  EXPECT_EQ(tool->shotContentViewFrame(), fromTopLeft(100, 100, 200, 150));
  ASSERT_TRUE(x11WaitFor([this] { return tool->toolView()->isVisible(); }));

  // Done, clicked as the user does.
  QPushButton* done = tool->toolButton(NDScreenCaptureViewController::kToolConfirm);
  const QPoint at = done->mapToGlobal(done->rect().center());
  ASSERT_TRUE(input.MoveTo(at.x(), at.y()));
  ASSERT_TRUE(input.Do("down"));
  ASSERT_TRUE(input.Do("up"));
  ASSERT_TRUE(x11WaitFor([this] { return !paths.empty(); }));
  EXPECT_TRUE(x11WaitFor([this] { return !tool->isScreenCapturing() && !overlay->isVisible(); }));
  ASSERT_EQ(paths.size(), 1u);

  const QString path = paths[0];
  const QFileInfo info(path);
  EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("Orb截图_")));
  EXPECT_TRUE(info.fileName().endsWith(QStringLiteral(".png")));
  // The model's screenshot folder.
  EXPECT_EQ(info.absolutePath(), qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/orb/OrbMac/Temp/ScreenCapture"));
  EXPECT_LT(info.size(), orbui::shotgeom::kMaxScreenshotBytes);
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  EXPECT_EQ(reader.format(), QByteArray("jpeg"));
  const QImage shot = reader.read();
  ASSERT_EQ(shot.size(), QSize(200, 150));
  // A's red at the region's top-left, B's blue where B stands in front.
  const auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
  };
  EXPECT_TRUE(near(shot.pixelColor(20, 20), Qt::red)) << shot.pixelColor(20, 20).name().toStdString();
  EXPECT_TRUE(near(shot.pixelColor(150, 100), Qt::blue)) << shot.pixelColor(150, 100).name().toStdString();
  EXPECT_EQ(completed.size(), QSize(200, 150));
  struct stat st {};
  ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The clipboard holds the same JPEG and the path.
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(mime->data(QStringLiteral("image/jpeg")), file.readAll());
  EXPECT_EQ(mime->text(), path);
}

}  // namespace screenshotx11

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QTemporaryDir home;
  if (!home.isValid()) return 2;
  const std::string h = home.path().toStdString();
  setenv("HOME", h.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (h + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (h + "/.local/share").c_str(), 1);
  setenv("XDG_STATE_HOME", (h + "/.local/state").c_str(), 1);
  setenv("XDG_CACHE_HOME", (h + "/.cache").c_str(), 1);
  const std::string runtime = h + "/run";
  mkdir(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orbui-x11-tests-no-session-bus", 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("QT_SCALE_FACTOR", "1", 1);
  setenv("QT_FONT_DPI", "96", 1);
  xvfbtest::XvfbDisplay display(screenshotx11::kX11ScreenW, screenshotx11::kX11ScreenH);
  if (!display.Start()) return 1;
  display.UseAsDisplay();
  int result = 0;
  {
    QApplication app(argc, argv);
    screenshotx11::gX11Display = &display;
    QApplication::setQuitOnLastWindowClosed(false);
    result = RUN_ALL_TESTS();
    screenshotx11::gX11Display = nullptr;
    orbui::OrbMacWindowController::releaseAllInstances();
    orbui::OrbViewController::releaseAllInstances();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  display.Stop();
  return result;
}
