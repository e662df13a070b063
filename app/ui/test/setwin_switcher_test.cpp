// The settings window and its page switcher: the two modes' page tables,
// the selection rule, the banner on the manual clock, focus mode and the
// closing steps.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "calling/meetingcallingviewcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "gui_fixture.h"
#include "login/loginpeers.h"
#include "orb/orbmodel.h"
#include "settings/audiosettingviewcontroller.h"
#include "settings/generalsettingviewcontroller.h"
#include "settings/loginsettingviewcontroller.h"
#include "settings/loginsettingwindowcontroller.h"
#include "settings/serversettingviewcontroller.h"
#include "settings/videosettingviewcontroller.h"

namespace orbuitest {
namespace setwin_switcher_test_local {

using orbui::LoginSettingViewController;
using orbui::LoginSettingWindowController;
using orbui::OrbViewController;

// The outgoing-call window's camera, as the closing steps reach it.
class SetwinCallingPorts : public orbui::MeetingCallingPorts {
 public:
  // Answers from the plain field, so a test sets the camera's state directly before the window
  // closes.
  bool isCameraCapturerRunning() override { return running; }
  void startCameraCapturerDevice() override {
    // The count tells a restart from a camera that was running already, which the running flag
    // alone could not show.
    ++starts;
    running = true;
  }
  void stopCameraCapturerDevice() override { running = false; }
  QWidget* cameraCapturerPreviewLayer() override { return nullptr; }
  void bringMainWindowToFront() override {}
  bool running = false;
  int starts = 0;
};

// Counts how often a page is put into the page area.
class SetwinAddCounter : public QObject {
 public:
  // The counter has no parent and lives in the test's scope. Qt drops an event filter when the
  // filter object is destroyed, so the page needs no explicit removal.
  explicit SetwinAddCounter(QWidget* page) : page_(page) { page->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Qt sends ParentChange after the new parent is set. Taking a page out leaves a null parent
    // and is not counted; putting it in leaves a parent and counts one.
    if (watched == page_ && event->type() == QEvent::ParentChange && page_->parentWidget() != nullptr) ++adds;
    // False lets the event go on to the page, so counting does not alter what is counted.
    return false;
  }
  int adds = 0;

 private:
  QWidget* page_;
};

class SetwinSwitcherTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it is checked here
    // before the shared view is fetched.
    if (HasFatalFailure()) return;
    orb::OrbModel::setIsInFocusMode(false);
    view = OrbViewController::shareInstance<LoginSettingViewController>();
  }
  // Focus mode is cleared first so that the close runs in the ordinary mode. The drain lets queued
  // closing work finish before the base fixture takes its things down.
  void TearDown() override {
    orb::OrbModel::setIsInFocusMode(false);
    if (auto* window = orbui::OrbMacWindowController::registeredInstance<LoginSettingWindowController>()) {
      window->close();
    }
    drain();
    GuiTest::TearDown();
  }
  // As every caller opens it.
  void Open(bool loginSuccess, bool isShowVideo) {
    // The window is fronted first and then the view is told its mode. The drain completes queued
    // work, so the tests can read the result at once.
    LoginSettingWindowController::frontSettingWindow();
    view->initLoginSettingViewWithLoginSuccess(loginSuccess, isShowVideo);
    drain();
  }
  static LoginSettingWindowController* Window() {
    return orbui::OrbMacWindowController::shareInstance<LoginSettingWindowController>();
  }
  std::vector<bool> ButtonsShown() const {
    std::vector<bool> shown;
    // isHidden() reads the button's own hidden flag. isVisible() would also be false for an
    // offered button whenever the window is closed.
    for (int i = 0; i < LoginSettingViewController::kPageCount; ++i) shown.push_back(!view->settingButton(i)->isHidden());
    return shown;
  }
  int Top(int index) const { return view->settingButton(index)->geometry().top(); }
  // Counts matches that do not overlap: after a hit the search resumes behind it, so "aaaa" holds
  // "aa" twice. The line must not be empty, as the search moves on by its length.
  static int Count(const std::string& text, const std::string& line) {
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++n;
    return n;
  }

  LoginSettingViewController* view = nullptr;
};

TEST_F(SetwinSwitcherTest, ThePageTableNamesAndTitlesEveryButtonInPageOrder) {
  // The three tables are indexed by the page constants, so row 1 is kServer in each of them. A
  // page added or moved needs the same change in all three. The leading spaces are part of the
  // button's text and are compared too.
  const char* names[] = {"generalSettingButton", "serverSettingButton", "videoSettingButton", "audioSettingButton",
                         "safetySettingButton",  "aboutButton",         "feedbackButton"};
  const char* titles[] = {"      通用设置", "      服务器设置", "      视频设置", "      音频设置",
                          "      安全设置", "      关于",       "      反馈"};
  const char* pages[] = {"GeneralSettingViewController", "ServerSettingViewController", "VideoSettingViewController",
                         "AudioSettingViewController",   "SafetySettingViewController", "AboutViewController",
                         "FeedbackViewController"};
  for (int i = 0; i < LoginSettingViewController::kPageCount; ++i) {
    SCOPED_TRACE(names[i]);
    QPushButton* button = view->settingButton(i);
    EXPECT_EQ(button->objectName(), QString::fromLatin1(names[i]));
    EXPECT_EQ(button->text(), QString::fromUtf8(titles[i]));
    EXPECT_EQ(button->property("tag").toInt(), i);
    ASSERT_NE(view->settingPage(i), nullptr);
    EXPECT_EQ(view->settingPage(i)->className(), QString::fromLatin1(pages[i]));
  }
  // The switcher holds the shared page rather than one of its own, so code that asks for the
  // shared instance reaches the page the user sees.
  EXPECT_EQ(view->settingPage(LoginSettingViewController::kGeneral),
            OrbViewController::shareInstance<orbui::GeneralSettingViewController>());
  for (const char* outlet : {"separateView", "contentView", "messageView", "messageImageView", "messageLabel"}) {
    EXPECT_NE(view->findChild<QWidget*>(QString::fromLatin1(outlet)), nullptr) << outlet;
  }
}

TEST_F(SetwinSwitcherTest, BeforeAndAfterLoginTheModesOfferTheirPagesOnA46PointPitch) {
  Open(false, false);
  EXPECT_TRUE(view->getSettingViewIsDisplayed());
  EXPECT_TRUE(Window()->isVisible());
  EXPECT_EQ(Window()->contentViewController(), view);
  EXPECT_EQ(view->window(), Window());
  // The flags stand in page order: general, server, video, audio, safety, about, feedback. Before
  // login that leaves server, safety and about.
  EXPECT_EQ(ButtonsShown(), (std::vector<bool>{false, true, false, false, true, true, false}));
  // A hidden button takes no row. The three offered ones sit at 53, 53 + 46 = 99 and 99 + 46 =
  // 145.
  EXPECT_EQ(Top(LoginSettingViewController::kServer), 53);
  EXPECT_EQ(Top(LoginSettingViewController::kSafety), 99);
  EXPECT_EQ(Top(LoginSettingViewController::kAbout), 145);
  EXPECT_EQ(view->shownPage(), view->settingPage(LoginSettingViewController::kServer));
  EXPECT_TRUE(view->settingButton(LoginSettingViewController::kServer)->property("highlighted").toBool());

  Open(true, false);
  EXPECT_EQ(ButtonsShown(), (std::vector<bool>{true, false, true, true, true, true, true}));
  // After login general, video and audio come before safety, so it is the fourth row: 53 + 3 * 46
  // = 191. About follows at 237.
  EXPECT_EQ(Top(LoginSettingViewController::kSafety), 191);
  EXPECT_EQ(Top(LoginSettingViewController::kAbout), 237);
  EXPECT_EQ(view->shownPage(), view->settingPage(LoginSettingViewController::kGeneral));
  EXPECT_FALSE(view->settingButton(LoginSettingViewController::kServer)->property("highlighted").toBool());
  // One page in the page area, filling it.
  int inArea = 0;
  for (int i = 0; i < LoginSettingViewController::kPageCount; ++i) {
    // A page counts as being in the area when the area is its parent. The switcher must take the
    // old page out, not just cover it, or this would count two.
    if (view->settingPage(i)->parentWidget() == view->contentView) ++inArea;
  }
  EXPECT_EQ(inArea, 1);
  EXPECT_EQ(view->shownPage()->geometry(), QRect(QPoint(0, 0), view->contentView->size()));
}

TEST_F(SetwinSwitcherTest, AskedForVideoTheOpeningShowsGeneralFirstThenVideo) {
  // Opening before login first leaves the server page showing. General is then really added by the
  // next opening, and the counter can see it.
  Open(false, false);
  SetwinAddCounter general(view->settingPage(LoginSettingViewController::kGeneral));
  testing::internal::CaptureStderr();
  Open(true, true);
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_EQ(general.adds, 1);
  // A missing General line gives npos, which is less than nothing, so this fails. A missing Video
  // line would also give npos and let the comparison pass, which is why the next check is needed.
  EXPECT_LT(console.find("showSettingView: GeneralSettingViewController"),
            console.find("showSettingView: VideoSettingViewController"));
  EXPECT_NE(console.find("showSettingView: VideoSettingViewController"), std::string::npos);
  EXPECT_EQ(view->shownPage(), view->settingPage(LoginSettingViewController::kVideo));
  // The replaced page is left without a parent. The switcher still reaches it through
  // settingPage().
  EXPECT_EQ(view->settingPage(LoginSettingViewController::kGeneral)->parentWidget(), nullptr);
}

TEST_F(SetwinSwitcherTest, TheShowingPagesButtonOnlyRepeatsItsHighlight) {
  Open(true, false);
  // The first click makes Video the showing page. The counter and the capture start after it, so
  // they see the second click alone.
  ASSERT_TRUE(click(QStringLiteral("videoSettingButton")));
  SetwinAddCounter video(view->settingPage(LoginSettingViewController::kVideo));
  testing::internal::CaptureStderr();
  ASSERT_TRUE(click(QStringLiteral("videoSettingButton")));
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_EQ(video.adds, 0);
  EXPECT_EQ(Count(console, "showSettingView:"), 0);
  EXPECT_TRUE(view->settingButton(LoginSettingViewController::kVideo)->property("highlighted").toBool());
  EXPECT_EQ(view->shownPage(), view->settingPage(LoginSettingViewController::kVideo));
}

// A direct call differs from a click on the page's button: it does not stop when the page is
// already showing, but adds the page again.
TEST_F(SetwinSwitcherTest, ShowAudioViewOnTheShowingAudioPageAddsAndInitialisesItAgain) {
  Open(true, false);
  view->showAudioView();
  drain();
  ASSERT_EQ(view->shownPage(), view->settingPage(LoginSettingViewController::kAudio));
  // Installed after the first showing, so the one add expected below belongs to the second call.
  // The page has to leave the area and come back for that, since an unchanged parent gives no
  // event.
  SetwinAddCounter audio(view->settingPage(LoginSettingViewController::kAudio));
  testing::internal::CaptureStderr();
  view->showAudioView();
  drain();
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_EQ(audio.adds, 1);
  EXPECT_EQ(Count(console, "showSettingView: AudioSettingViewController"), 1);
  EXPECT_EQ(view->shownPage(), view->settingPage(LoginSettingViewController::kAudio));
  view->showAboutView();
  EXPECT_EQ(view->shownPage(), view->settingPage(LoginSettingViewController::kAbout));
}

TEST_F(SetwinSwitcherTest, TheBannerShowsForTwoSecondsAndEachCallSchedulesItsOwnHiding) {
  Open(true, false);
  const QString text = QStringLiteral("提交成功");
  // The second argument decides the image: false hides it here, true shows it in the banners
  // further down.
  view->showMessageWithString(text, false);
  drain();
  EXPECT_TRUE(view->messageView->isVisible());
  EXPECT_TRUE(view->messageImageView->isHidden());
  EXPECT_EQ(view->messageLabel->text(), text);
  EXPECT_EQ(view->messageLabel->textFormat(), Qt::PlainText);
  // The expected width is measured with the label's own font at 13 pixels, not with a fixed
  // number, so it holds whatever font is installed. A text 52 pixels wide would give a banner of
  // 152.
  QFont font = view->messageLabel->font();
  font.setPixelSize(13);
  EXPECT_EQ(view->messageView->width(),
            QFontMetrics(font).boundingRect(QRect(0, 0, 9999, 24), Qt::TextSingleLine, text).width() + 100);
  // One millisecond short of the delay the banner must still be up; the next one completes 2000
  // and hides it.
  advance(1999);
  EXPECT_TRUE(view->messageView->isVisible());
  advance(1);
  EXPECT_FALSE(view->messageView->isVisible());

  // Two banners 1 s apart: the first one's delay hides the second early.
  view->showMessageWithString(QStringLiteral("网络异常，请检查网络设置"), true);
  advance(1000);
  view->showMessageWithString(QStringLiteral("反馈提交失败，请稍后再试"), true);
  drain();
  EXPECT_FALSE(view->messageImageView->isHidden());
  // The first banner's hiding is due at 2000 ms and the second's at 3000. The clock now reaches
  // 2000, so the second banner goes after 1000 ms on screen.
  advance(1000);
  EXPECT_FALSE(view->messageView->isVisible());
}

TEST_F(SetwinSwitcherTest, InFocusModeTheOpeningLeavesTheWindowAlone) {
  Open(true, false);
  Window()->close();
  drain();
  // The page elsewhere (as the in-meeting panel holds it).
  QWidget holder;
  // A QWidget deletes its children, and the holder lives on the stack. The view must therefore be
  // back in the settings window before the test returns, which the last opening sees to.
  view->setParent(&holder);
  orb::OrbModel::setIsInFocusMode(true);
  // Called directly, not through Open(), so the fronting is not involved and the view's own
  // opening is what leaves the window closed.
  view->initLoginSettingViewWithLoginSuccess(false, false);
  drain();
  EXPECT_FALSE(Window()->isVisible());
  EXPECT_EQ(view->parentWidget(), &holder);
  // The displayed flag and the page still follow the opening; focus mode changes just what happens
  // to the window.
  EXPECT_TRUE(view->getSettingViewIsDisplayed());
  EXPECT_EQ(view->shownPage(), view->settingPage(LoginSettingViewController::kServer));
  orb::OrbModel::setIsInFocusMode(false);
  // Out of focus mode the window takes it back.
  Open(true, false);
  EXPECT_EQ(view->window(), Window());
  EXPECT_TRUE(view->isVisible());
}

TEST_F(SetwinSwitcherTest, ClosingClearsTheFlagAndRestartsTheCallingCameraOnlyWhileThatWindowShows) {
  // These two are made for this test and registered, so the closing steps can find them. The
  // fixture knows nothing of them and they are released at the end.
  auto* calling = OrbViewController::newInstance<orbui::MeetingCallingViewController>();
  auto* callingWindow = orbui::OrbMacWindowController::newInstance<orbui::MeetingCallingWidonwController>();
  auto ports = std::make_shared<SetwinCallingPorts>();
  calling->setPorts(ports);
  drain();
  struct Row {
    const char* what;
    bool callingShown;
    int starts;
  };
  const Row rows[] = {{"calling window hidden", false, 0}, {"calling window on screen", true, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Both fields are reset for each row, because a start leaves running true and the count raised
    // for whatever row comes next.
    ports->starts = 0;
    ports->running = false;
    // The visibility is set before the settings window closes, since the closing steps read it
    // then: hidden gives no start, shown gives one.
    callingWindow->setVisible(row.callingShown);
    Open(true, false);
    ASSERT_TRUE(view->getSettingViewIsDisplayed());
    testing::internal::CaptureStderr();
    Window()->close();
    drain();
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(view->getSettingViewIsDisplayed());
    // The logged value ends in 0 or 1, so this proves which state the closing steps saw, apart
    // from what they did with it.
    EXPECT_NE(console.find(std::string("meetingCallingWindow.isVisible = ") + (row.callingShown ? "1" : "0")),
              std::string::npos);
    EXPECT_EQ(ports->starts, row.starts);
  }
  callingWindow->hide();
  // The controller lets go of the ports before the instances are released, and the drain then
  // finishes any queued work inside this test.
  calling->setPorts(nullptr);
  OrbViewController::releaseInstance<orbui::MeetingCallingViewController>();
  orbui::OrbMacWindowController::releaseInstance<orbui::MeetingCallingWidonwController>();
  drain();
}

TEST_F(SetwinSwitcherTest, TheWindowIsFixedInSizeMovedByItsBackgroundAndCentred) {
  LoginSettingWindowController* window = LoginSettingWindowController::frontSettingWindow();
  drain();
  EXPECT_TRUE(window->isMovableByWindowBackground());
  // Equal minimum and maximum sizes are how Qt fixes a window's size.
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Centred in the available area, which leaves out panels and docks, and offset by its origin.
  // With an area 1920 wide from x = 0 and a window 800 wide, x is 560.
  EXPECT_EQ(window->pos(), QPoint(area.x() + (area.width() - window->width()) / 2,
                                  area.y() + (area.height() - window->height()) / 2));
}

TEST_F(SetwinSwitcherTest, GoingBackToTheLoginWindowClosesTheSettingsWindow) {
  Open(true, false);
  ASSERT_TRUE(Window()->isVisible());
  // The settings window is not touched directly here. Its closing, with the flag cleared, has to
  // follow from the way back to login.
  orbui::loginpeers::hideMasterWindow();
  drain();
  EXPECT_FALSE(Window()->isVisible());
  EXPECT_FALSE(view->getSettingViewIsDisplayed());
}

TEST_F(SetwinSwitcherTest, InFocusModeTheFrontingBringsThePanelThatHoldsTheSwitcher) {
  Open(true, false);
  Window()->close();
  drain();
  QWidget panel;
  panel.resize(LoginSettingViewController::kViewWidth, LoginSettingViewController::kViewHeight);
  view->setParent(&panel);
  // Qt hides a widget when its parent changes, so the view needs its own show() besides the
  // panel's.
  view->show();
  panel.show();
  orb::OrbModel::setIsInFocusMode(true);
  // With focus mode on, the fronting must leave the settings window closed and the view inside the
  // panel.
  LoginSettingWindowController::frontSettingWindow();
  drain();
  EXPECT_FALSE(Window()->isVisible());
  EXPECT_EQ(view->window(), &panel);
  orb::OrbModel::setIsInFocusMode(false);
  // Takes the view out of the panel before the panel is destroyed on return, which would delete
  // the view with it.
  Open(true, false);
  EXPECT_EQ(view->window(), Window());
}

}  // namespace setwin_switcher_test_local
}  // namespace orbuitest
