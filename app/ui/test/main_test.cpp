// The view tests' main: one QApplication for the whole program, offscreen,
// with the fixed look of the golden pictures (Fusion, WenQuanYi Micro Hei,
// 96 dpi, UTC, no animation), a temporary HOME and XDG folders for the run,
// and no session bus (its address names a socket that does not exist).
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <QApplication>
#include <QTemporaryDir>

#include <string>

#include "base/ndaccessibleapplication.h"
#include "test_application.h"

namespace {

void setRunEnvironment(const QString& home) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QT_FONT_DPI", "96", 1);
  setenv("QT_SCALE_FACTOR", "1", 1);
  setenv("TZ", "UTC", 1);
  tzset();
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orbui-tests-no-session-bus", 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const std::string h = home.toStdString();
  setenv("HOME", h.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (h + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (h + "/.local/share").c_str(), 1);
  setenv("XDG_STATE_HOME", (h + "/.local/state").c_str(), 1);
  setenv("XDG_CACHE_HOME", (h + "/.cache").c_str(), 1);
  const std::string runtime = h + "/run";
  mkdir(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

// The offscreen platform says what it cannot do (raise a window, pass size
// hints on) for every window: not the tests' concern. Everything else goes
// out as Qt would print it.
QtMessageHandler gQtDefaultHandler = nullptr;
void filterPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support"))) return;
  gQtDefaultHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/orbui-tests-XXXXXX"));
  if (!home.isValid()) return 2;
  setRunEnvironment(home.path());
  ::testing::InitGoogleTest(&argc, argv);

  gQtDefaultHandler = qInstallMessageHandler(filterPlatformNotes);
  QApplication app(argc, argv);
  orbuitest_app::setUpTestLook();
  // The accessibility tree's application and plain windows, installed before
  // any page as the program's main does: a factory installed later (a page
  // class's own, as the video tile's) is asked first, whichever tests ran.
  orbui::installAccessibleApplication();

  const int code = RUN_ALL_TESTS();

  orbuitest_app::releaseTestWindows();
  return code;
}
