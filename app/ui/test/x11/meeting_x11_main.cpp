// The meeting window's X11 tests' main: a private Xvfb of 1280 x 800 (Composite
// on, as a desktop's server has it), one QApplication on xcb with the fixed
// look of the view tests (Fusion, WenQuanYi Micro Hei, 96 dpi, UTC, no
// animation), a temporary HOME and XDG folders, and no session bus unless a
// test starts one of its own. Listing the tests starts no server.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstring>
#include <string>

#include "meeting_x11_fixture.h"
#include "test_application.h"
#include "xvfb_display.h"

namespace meetingx11 {

xvfbtest::XvfbDisplay* gDisplay = nullptr;

}  // namespace meetingx11

namespace meetingx11_main {

void setRunEnvironment(const std::string& h) {
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("QT_FONT_DPI", "96", 1);
  setenv("QT_SCALE_FACTOR", "1", 1);
  setenv("TZ", "UTC", 1);
  tzset();
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/meeting-x11-tests-no-session-bus", 1);
  unsetenv("WAYLAND_DISPLAY");
  setenv("HOME", h.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (h + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (h + "/.local/share").c_str(), 1);
  setenv("XDG_STATE_HOME", (h + "/.local/state").c_str(), 1);
  setenv("XDG_CACHE_HOME", (h + "/.cache").c_str(), 1);
  const std::string runtime = h + "/run";
  mkdir(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

bool isListing(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) return true;
  }
  return false;
}

}  // namespace meetingx11_main

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (meetingx11_main::isListing(argc, argv)) return RUN_ALL_TESTS();
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/meeting-x11-XXXXXX"));
  if (!home.isValid()) return 2;
  meetingx11_main::setRunEnvironment(home.path().toStdString());
  xvfbtest::XvfbDisplay display(meetingx11::kScreenWidth, meetingx11::kScreenHeight);
  if (!display.Start()) return 1;
  display.UseAsDisplay();
  int result = 0;
  {
    QApplication app(argc, argv);
    orbuitest_app::setUpTestLook();
    meetingx11::gDisplay = &display;
    result = RUN_ALL_TESTS();
    meetingx11::gDisplay = nullptr;
    orbuitest_app::releaseTestWindows();
  }
  display.Stop();
  return result;
}
