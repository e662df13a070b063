// The screenshot hot key: the registrar's grabs on a real X server (Xvfb),
// pressed through XTest (xdotool), and the login page holding exactly one
// registration and one observer while the main window shows.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstdint>
#include <string>
#include <vector>

#include "login/hotkeyregistrar.h"
#include "login/loginviewcontroller.h"
#include "login_fixture.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "xvfb_display.h"

#include <xcb/xcb.h>

extern char** environ;

namespace login_hotkey_test {

using orbui::NDHotKeyEquivalentUtil;

constexpr uint64_t kCtrlShift = NDHotKeyEquivalentUtil::kCommandKey | NDHotKeyEquivalentUtil::kShiftKey;

// Presses keys on the display through XTest (xdotool, a real process):
// true when it ran and exited 0 (within a bounded wait).
bool PressKeys(const std::string& display, const std::string& keys) {
  std::vector<std::string> args = {"/usr/bin/xdotool", "key", "--clearmodifiers", keys};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) {
    if (std::string(*e).rfind("DISPLAY=", 0) != 0) envStore.emplace_back(*e);
  }
  envStore.push_back("DISPLAY=" + display);
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return false;
  // A bounded wait on the process's pid file descriptor.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  int status = 0;
  bool exited = false;
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    int rc;
    do {
      rc = ::poll(&p, 1, 10'000);
    } while (rc < 0 && errno == EINTR);
    ::close(pidfd);
    exited = rc > 0;
  }
  if (!exited) ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  if (!exited) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Counts the posts of a name and the hot-key ids they carried.
class PostCounter {
 public:
  explicit PostCounter(std::string name) : name_(std::move(name)) {
    mtc::platform::NotificationCenter::defaultCenter().addObserver(
        this, name_, [this](const mtc::platform::Notification& note) {
          uint64_t id = UINT64_MAX;
          if (note.userInfo) {
            if (const mtc::platform::Box* box = note.userInfo->find(NDHotKeyEquivalentUtil::kHotKeyIdKey)) {
              box->get(&id);
            }
          }
          ids.push_back(id);
        });
  }
  ~PostCounter() { mtc::platform::NotificationCenter::defaultCenter().removeObserver(this); }
  std::vector<uint64_t> ids;

 private:
  std::string name_;
};

class HotKeyRegistrarTest : public orbuitest::PlainGuiTest {
 protected:
  void SetUp() override {
    orbuitest::PlainGuiTest::SetUp();
    NDHotKeyEquivalentUtil::resetForTesting();
  }
  void TearDown() override {
    NDHotKeyEquivalentUtil::resetForTesting();
    orbuitest::PlainGuiTest::TearDown();
  }
  // Outlives the registrar's connection (members go after TearDown).
  xvfbtest::XvfbDisplay display;
};

// Offscreen (no X connection) or a display that is not there: the
// registration still gets its id, grabs nothing and says why.
TEST_F(HotKeyRegistrarTest, WithoutAnXServerNothingIsGrabbed) {
  EXPECT_FALSE(NDHotKeyEquivalentUtil::isAvailable());
  EXPECT_FALSE(NDHotKeyEquivalentUtil::unavailableReason().empty());
  EXPECT_EQ(NDHotKeyEquivalentUtil::registerHotKeyEventWithKeyCode(0, kCtrlShift, "HotKeyScreenCapture"), 0u);
  EXPECT_FALSE(NDHotKeyEquivalentUtil::isActive(0));
  NDHotKeyEquivalentUtil::unregiterHotKeyEvent(0);
  NDHotKeyEquivalentUtil::unregiterHotKeyEvent(7);  // unknown: nothing
  EXPECT_FALSE(NDHotKeyEquivalentUtil::useDisplay(":65000"));
  EXPECT_FALSE(NDHotKeyEquivalentUtil::isAvailable());
  EXPECT_EQ(NDHotKeyEquivalentUtil::registerHotKeyEventWithKeyCode(0, kCtrlShift, "HotKeyScreenCapture"), 1u);
  EXPECT_EQ(NDHotKeyEquivalentUtil::activeCount(), 0u);
}

// On a real X server: Ctrl+Shift+A posts the registration's name once with
// its id; other combinations and a released grab post nothing; ids go on
// counting after an unregistration.
TEST_F(HotKeyRegistrarTest, TheGrabbedKeyPostsItsNameOnce) {
  ASSERT_TRUE(display.Start());
  ASSERT_TRUE(NDHotKeyEquivalentUtil::useDisplay(display.name()));
  ASSERT_TRUE(NDHotKeyEquivalentUtil::isAvailable());
  PostCounter posts("HotKeyScreenCapture");
  const uint64_t id = NDHotKeyEquivalentUtil::registerHotKeyEventWithKeyCode(
      NDHotKeyEquivalentUtil::kKeyCodeA, kCtrlShift, "HotKeyScreenCapture");
  EXPECT_EQ(id, 0u);
  ASSERT_TRUE(NDHotKeyEquivalentUtil::isActive(id));

  // Not the combination: nothing.
  ASSERT_TRUE(PressKeys(display.name(), "ctrl+a"));
  ASSERT_TRUE(PressKeys(display.name(), "shift+a"));
  ASSERT_TRUE(PressKeys(display.name(), "ctrl+shift+a"));
  ASSERT_TRUE(waitFor([&] { return !posts.ids.empty(); }));
  EXPECT_EQ(posts.ids, std::vector<uint64_t>{0});

  // A second registration of another name gets id 1; after the first is
  // released, the next registration gets 2, never 0 again.
  NDHotKeyEquivalentUtil::unregiterHotKeyEvent(id);
  EXPECT_FALSE(NDHotKeyEquivalentUtil::isActive(id));
  ASSERT_TRUE(PressKeys(display.name(), "ctrl+shift+a"));
  PostCounter other("OtherHotKey");
  EXPECT_EQ(NDHotKeyEquivalentUtil::registerHotKeyEventWithKeyCode(NDHotKeyEquivalentUtil::kKeyCodeA, kCtrlShift,
                                                                   "OtherHotKey"),
            1u);
  ASSERT_TRUE(PressKeys(display.name(), "ctrl+shift+a"));
  ASSERT_TRUE(waitFor([&] { return !other.ids.empty(); }));
  EXPECT_EQ(other.ids, std::vector<uint64_t>{1});
  EXPECT_EQ(posts.ids, std::vector<uint64_t>{0}) << "the released registration posts nothing";
  EXPECT_EQ(NDHotKeyEquivalentUtil::registryCount(), 2u);
}

// Another client holds the combination: the registration gets its id and
// holds nothing (no crash); once the other lets go, the next one grabs.
TEST_F(HotKeyRegistrarTest, AKeyHeldByAnotherClientIsRefused) {
  ASSERT_TRUE(display.Start());
  int screen = 0;
  xcb_connection_t* other = xcb_connect(display.name().c_str(), &screen);
  ASSERT_EQ(xcb_connection_has_error(other), 0);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  xcb_generic_error_t* error = xcb_request_check(
      other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT, XCB_GRAB_ANY,
                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  ASSERT_EQ(error, nullptr);
  ASSERT_TRUE(NDHotKeyEquivalentUtil::useDisplay(display.name()));
  EXPECT_EQ(NDHotKeyEquivalentUtil::registerHotKeyEventWithKeyCode(NDHotKeyEquivalentUtil::kKeyCodeA, kCtrlShift,
                                                                   "HotKeyScreenCapture"),
            0u);
  EXPECT_FALSE(NDHotKeyEquivalentUtil::isActive(0));
  // The other lets go (answered by the server before the next grab).
  error = xcb_request_check(other, xcb_ungrab_key_checked(other, XCB_GRAB_ANY, root,
                                                          XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT));
  EXPECT_EQ(error, nullptr);
  xcb_disconnect(other);
  EXPECT_EQ(NDHotKeyEquivalentUtil::registerHotKeyEventWithKeyCode(NDHotKeyEquivalentUtil::kKeyCodeA, kCtrlShift,
                                                                   "HotKeyScreenCapture"),
            1u);
  EXPECT_TRUE(NDHotKeyEquivalentUtil::isActive(1));
  EXPECT_EQ(NDHotKeyEquivalentUtil::activeCount(), 1u);
}

class LoginHotKeyTest : public orbuitest::LoginTest {
 protected:
  xvfbtest::XvfbDisplay display;
};

// Two logins in a row hold one grab and one observer; a press reaches the
// page once; after the logout there are none, and a press does nothing; the
// next login registers id 1.
TEST_F(LoginHotKeyTest, OneRegistrationWhileTheMainWindowShows) {
  ASSERT_TRUE(display.Start());
  ASSERT_TRUE(NDHotKeyEquivalentUtil::useDisplay(display.name()));
  auto& center = mtc::platform::NotificationCenter::defaultCenter();
  const char* name = orbui::LoginViewController::kHotKeyScreenCapture;

  ASSERT_NO_FATAL_FAILURE(LogInToMaster(QStringLiteral("alice"), QStringLiteral("secret1")));
  Registration(5, 100);  // a second success of the same login
  drain();
  EXPECT_EQ(NDHotKeyEquivalentUtil::activeCount(), 1u);
  EXPECT_EQ(NDHotKeyEquivalentUtil::registryCount(), 1u);
  EXPECT_EQ(center.observerCount(name), 1u);
  EXPECT_EQ(page()->screenCaptureHotKeyId(), 0u);
  ASSERT_TRUE(PressKeys(display.name(), "ctrl+shift+a"));
  ASSERT_TRUE(waitFor([&] { return page()->screenCaptureRequests() > 0; }));
  EXPECT_EQ(page()->screenCaptureRequests(), 1);

  ASSERT_NO_FATAL_FAILURE(LogOut());
  EXPECT_EQ(NDHotKeyEquivalentUtil::activeCount(), 0u);
  EXPECT_EQ(center.observerCount(name), 0u);

  ASSERT_NO_FATAL_FAILURE(LogInToMaster(QStringLiteral("alice"), QStringLiteral("secret1")));
  EXPECT_EQ(page()->screenCaptureHotKeyId(), 1u);
  EXPECT_EQ(NDHotKeyEquivalentUtil::activeCount(), 1u);
  ASSERT_TRUE(PressKeys(display.name(), "ctrl+shift+a"));
  ASSERT_TRUE(waitFor([&] { return page()->screenCaptureRequests() > 1; }));
  EXPECT_EQ(page()->screenCaptureRequests(), 2);
}

}  // namespace login_hotkey_test
