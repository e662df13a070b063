// The meetings tab's join road on the real MeetingListModel (and the meeting
// window's real MeetingModel) over the fake adapters: the join-by-number
// panel's field (digits only, at most 12), its join button disabled on
// every opening, its switches stored at once; the typed number's join
// (the media bridge's start configuration, the meeting view told, the
// calling window up with the number, the call request reaching the
// adapter); the busy answers; and the call's states as the model reports
// them from its own threads (state 1 frames the meeting window at 944×646
// every time, state 2 brings the main window back).
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "named_picture_checks.h"
#include "geometry_faults.h"
#include "contacts/selectcontactviewcontroller.h"
#include "meetinglist/joinmeetingwindowcontroller.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "calling/meetingcallingviewcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "gui_fixture.h"
#include "keyboard_controls.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetinglist/joinmeetingviewcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "meetinguser_fixture.h"
#include "mtapi/mtapi_structs.h"
#include "mtmsg/msgnames.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/configfile.h"
#include "orb/meeting/meetingcallingmodel.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"
#include "settings/loginsettingwindowcontroller.h"
#include "toast_fixture.h"

namespace orbuitest {
namespace {

using orbui::JoinMeetingViewController;
using orbui::MasterViewController;
using orbui::MasterWindowController;
using orbui::MeetingListViewController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;

// What the meetings tab handed to the media bridge.
struct RtcConfigs {
  std::mutex lock;
  std::vector<mtrtcmphost::RtcConfigData> configs;
  int cameraStops = 0;
};

class MeetingListJoinTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure()) return;
    LogInMeetingUser();
    orb::ConfigFileController::createSystemSettingConfigFile();  // as the launch makes it
    auto seen = rtc;
    MeetingListViewController::setRtcConfigSinkForTest([seen](const mtrtcmphost::RtcConfigData& c) {
      std::lock_guard<std::mutex> g(seen->lock);
      seen->configs.push_back(c);
    });
    MeetingListViewController::setStopCameraForTest([seen] {
      std::lock_guard<std::mutex> g(seen->lock);
      ++seen->cameraStops;
    });
    main = OrbMacWindowController::shareInstance<MasterWindowController>();
    master = OrbViewController::shareInstance<MasterViewController>();
    list = OrbViewController::shareInstance<MeetingListViewController>();
    panel = OrbViewController::shareInstance<JoinMeetingViewController>();
    // The calling and meeting windows are the run's ones: a test of another
    // suite (a ringing call, a calling page) can leave them shown. Each test
    // here starts with both closed, as its own end leaves them.
    OrbViewController::shareInstance<orbui::MeetingCallingViewController>()->closeMeetingCallingView();
    OrbMacWindowController::shareInstance<orbui::MeetingWindowController>()->hide();
    drain();
    main->showCentredAndActivate();
    master->homepageButtonClicked();
    drain();
    ClearPosted();
  }
  void TearDown() override {
    panel->closeViewButtonClicked();
    OrbViewController::shareInstance<orbui::MeetingCallingViewController>()->closeMeetingCallingView();
    OrbMacWindowController::shareInstance<orbui::MeetingWindowController>()->hide();
    main->hide();
    master->homepageButtonClicked();
    OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
    drain();
    MeetingListViewController::setRtcConfigSinkForTest(nullptr);
    MeetingListViewController::setStopCameraForTest(nullptr);
    GuiTest::TearDown();
  }

  // Home → "加入会议" → the meetings tab → "会议号入会": the panel up.
  void OpenPanel() {
    master->homepageButtonClicked();
    drain();
    ASSERT_TRUE(clickWidget(master->joinMeetingButton));
    drain();
    ASSERT_TRUE(list->isVisible());
    ASSERT_TRUE(click("meetingNumberButton"));
    ASSERT_TRUE(panel->isVisible());
    ASSERT_EQ(panel->parentWidget(), master);
    ASSERT_EQ(panel->geometry(), master->rect());
  }

  // The model reports a state from a thread of its own.
  void ReportState(int32_t state, std::optional<std::string> text = std::nullopt, int32_t numberType = 0) {
    auto block = list->meetingListModel()->meetingStateChangeBlock();
    ASSERT_TRUE(block);
    std::thread([&] { block(state, 0, numberType, text, nullptr); }).join();
    drain();
  }

  // Takes the posted messages up to the first `name` and checks its bodies.
  bool TakePostedUpTo(const std::string& name, const std::vector<mtbustest::Body>& bodies) {
    for (const std::string& posted : PostedNames()) {
      if (posted == name) return ExpectPosted(name, bodies);
      if (!ExpectPosted(posted)) return false;
    }
    ADD_FAILURE() << name << " was not posted";
    return false;
  }

  static bool Stored(const char* key) {
    const auto v = orb::ConfigFileController::getSystemSettingPathValueWithKey(key);
    return v && v->boolValue();
  }

  std::shared_ptr<RtcConfigs> rtc = std::make_shared<RtcConfigs>();
  MasterWindowController* main = nullptr;
  MasterViewController* master = nullptr;
  MeetingListViewController* list = nullptr;
  JoinMeetingViewController* panel = nullptr;
};

TEST_F(MeetingListJoinTest, TheStripOffersTheNumberJoin) {
  ASSERT_TRUE(clickWidget(master->joinMeetingButton));
  drain();
  EXPECT_TRUE(list->meetingNumberButton->isVisible());
  EXPECT_EQ(list->meetingNumberButton->text(), QStringLiteral("会议号入会"));
  EXPECT_NE(list->meetingListModel(), nullptr);
  EXPECT_EQ(list->meetingListModel(), OrbViewController::shareInstance<MeetingListViewController>()->meetingListModel());
}

// Return on a focused button presses it, as the space bar does: the side
// bar's "会议" and the strip's "会议号入会", reached by Tab.
TEST_F(MeetingListJoinTest, ReturnOnTheFocusedSideBarAndNumberButtonsPressesThem) {
  namespace kc = keyboardcontrols;
  // The keys go to the window the page is in.
  QWidget* window = master->window();
  ASSERT_TRUE(kc::ActivateForKeys(window));
  ASSERT_TRUE(kc::TabOnto(window, master->meetingButton, 40)) << "Tab never reaches the side bar's 会议";
  kc::KeyTo(window, Qt::Key_Return);
  drain();
  ASSERT_TRUE(list->isVisible()) << "Return on 会议 did not open the meetings tab";
  EXPECT_EQ(master->meetingButton->property("imageName").toString(), QStringLiteral("主界面-会议-down"));
  window = list->window();
  ASSERT_TRUE(kc::ActivateForKeys(window));
  ASSERT_TRUE(kc::TabOnto(window, list->meetingNumberButton, 40)) << "Tab never reaches 会议号入会";
  kc::KeyTo(window, Qt::Key_Enter, Qt::KeypadModifier);
  drain();
  EXPECT_TRUE(panel->isVisible()) << "Enter on 会议号入会 did not open the join panel";
}

// The strip's start button: in a meeting it refuses; otherwise the contact
// picker for a new meeting opens window-modal, 652 x 526.
TEST_F(MeetingListJoinTest, TheStripsStartButtonOpensThePickerForANewMeeting) {
  ASSERT_TRUE(clickWidget(master->joinMeetingButton));
  drain();
  ASSERT_TRUE(list->groupMeetingButton->isVisible());
  EXPECT_EQ(list->groupMeetingButton->text(), QStringLiteral("发起会议"));
  auto* picker = OrbViewController::shareInstance<orbui::SelectContactViewController>();

  orb::OrbModel::setIsInMeeting(true);
  ASSERT_TRUE(clickAsUser("groupMeetingButton"));
  drain();
  EXPECT_FALSE(picker->isWindowShowing());
  orb::OrbModel::setIsInMeeting(false);

  ASSERT_TRUE(clickAsUser("groupMeetingButton"));
  drain();
  ASSERT_TRUE(picker->isWindowShowing());
  EXPECT_EQ(picker->selectContactType, 3);
  EXPECT_EQ(picker->window()->size(), QSize(orbui::SelectContactViewController::kPickerWidth,
                                            orbui::SelectContactViewController::kPickerHeight));
  picker->closeViewController();
  drain();
  EXPECT_FALSE(picker->isWindowShowing());
}

// The picker is shared: a meeting's invitation takes it into its panel and
// lets it go when it closes, or still holds it. The strip's start button
// then opens it in its own window all the same, 652 x 526.
TEST_F(MeetingListJoinTest, TheStripsStartButtonTakesThePickerBackFromAnotherHost) {
  ASSERT_TRUE(clickWidget(master->joinMeetingButton));
  drain();
  auto* picker = OrbViewController::shareInstance<orbui::SelectContactViewController>();
  auto* pickerWindow = OrbMacWindowController::shareInstance<orbui::SelectContactWindowController>();
  // Opened once in its window, as before a meeting.
  ASSERT_TRUE(clickAsUser("groupMeetingButton"));
  drain();
  ASSERT_EQ(picker->window(), pickerWindow);
  picker->closeViewController();
  drain();
  ASSERT_FALSE(picker->isWindowShowing());

  for (const bool letGo : {true, false}) {
    SCOPED_TRACE(letGo ? "the host let it go" : "the host holds it");
    QWidget host;
    picker->setParent(&host);
    if (letGo) picker->setParent(nullptr);
    ASSERT_TRUE(clickAsUser("groupMeetingButton"));
    drain();
    const bool inItsWindow = picker->window() == pickerWindow;
    const std::string standsIn = picker->window()->metaObject()->className();
    if (picker->parentWidget() == &host) picker->setParent(nullptr);  // the host goes, the shared picker stays
    EXPECT_TRUE(inItsWindow) << "the picker stands in " << standsIn;
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(pickerWindow->size(), QSize(orbui::SelectContactViewController::kPickerWidth,
                                          orbui::SelectContactViewController::kPickerHeight));
    picker->closeViewController();
    drain();
    EXPECT_FALSE(picker->isWindowShowing());
  }
}

// The panel in a window of its own: the same shared panel, a window that
// keeps its size and has no zoom button; its join reaches the meetings tab.
TEST_F(MeetingListJoinTest, ThePanelsOwnWindowHostsTheSamePanelAndJoinsThroughTheTab) {
  auto* window = OrbMacWindowController::shareInstance<orbui::JoinMeetingWindowController>();
  EXPECT_EQ(window->contentViewController(), panel);
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  panel->initJoinMeetingViewControllerWithDelegate(list);
  window->show();
  drain();
  ASSERT_TRUE(panel->isVisible());
  ASSERT_TRUE(typeInto("meetingE164TextField", "1239990002"));
  ClearPosted();
  ASSERT_TRUE(clickWidget(panel->joinMeetingButton));
  drain();
  EXPECT_TRUE(list->isJoinMeetingByInputE164());
  EXPECT_EQ(list->meetingListModel()->realMeetingE164(), "1239990002");
  EXPECT_TRUE(TakePostedUpTo(ev::Ev_MT_BLL_Conf_MakeCall_Cmd,
                             {{"mt.TMtCallParam", "called_alias { alias { alias: \"1239990002\" } }"}}));
  window->hide();
  auto joined = list->meetingListModel()->joinMeetingResultBlock();
  ASSERT_TRUE(joined);
  std::thread([&] { joined(false, 1027); }).join();
  drain();
}

// The join panel over the main window, as "会议号入会" opens it, a number
// typed, at the window's default and smallest size: nothing cut by an
// edge, nothing over a sibling.
TEST_F(MeetingListJoinTest, TheJoinPanelFitsTheWindowWithNothingOverlapping) {
  OpenPanel();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(typeInto("meetingE164TextField", "1239990002"));
  for (const QSize size : {main->size(), main->minimumSize()}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    main->resize(size);
    drain();
    EXPECT_EQ(geometryfaults::Lines(geometryfaults::Faults(panel)), "");
  }
}

TEST_F(MeetingListJoinTest, NumberFieldTakesDigitsUpToTwelve) {
  struct Row {
    const char* what;
    bool paste;
    const char* input;
    const char* shown;
  };
  const Row rows[] = {
      {"typed 12a3", false, "12a3", "123"},
      {"20 digits pasted", true, "12345678901234567890", "123456789012"},
      {"13 digits typed", false, "1234567890123", "123456789012"},
      {"pasted with signs and blanks", true, "98-76 54", "987654"},
      {"letters pasted", true, "abc", ""},
  };
  OpenPanel();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    panel->initJoinMeetingViewControllerWithDelegate(list);
    drain();
    QLineEdit* field = panel->meetingE164TextField;
    field->setFocus(Qt::OtherFocusReason);
    if (row.paste) {
      QGuiApplication::clipboard()->setText(QString::fromUtf8(row.input));
      QTest::keySequence(field, QKeySequence::Paste);
    } else {
      QTest::keyClicks(field, QString::fromUtf8(row.input));
    }
    drain();
    EXPECT_EQ(field->text(), QString::fromUtf8(row.shown));
    EXPECT_EQ(field->cursorPosition(), field->text().size());
    EXPECT_EQ(panel->joinMeetingButton->isEnabled(), !field->text().isEmpty());
  }
}

TEST_F(MeetingListJoinTest, JoinIsDisabledOnEveryOpening) {
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    OpenPanel();
    EXPECT_TRUE(panel->meetingE164TextField->text().isEmpty());
    EXPECT_FALSE(panel->joinMeetingButton->isEnabled());
    EXPECT_EQ(panel->meetingE164ImageView->property("imageName").toString(), QStringLiteral("弹框面板输入框-长-hover"));
    EXPECT_TRUE(::orbuitest::named_picture_checks::DrawsItsNamedFrame(panel->meetingE164ImageView));
    // The caret goes into the field 0.1 s after the opening.
    advance(100);
    EXPECT_EQ(panel->window()->focusWidget(), panel->meetingE164TextField);
    ASSERT_TRUE(typeInto("meetingE164TextField", "7"));
    EXPECT_TRUE(panel->joinMeetingButton->isEnabled());
    // The close button's image follows the pointer.
    QTest::mouseMove(panel->joinMeetingView, panel->closeViewButton->geometry().center());
    EXPECT_EQ(panel->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭-hover"));
    QTest::mouseMove(panel->joinMeetingView, QPoint(10, panel->joinMeetingView->height() - 10));
    EXPECT_EQ(panel->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭"));
    ASSERT_TRUE(click("closeViewButton"));
    EXPECT_EQ(panel->parentWidget(), nullptr);
    EXPECT_FALSE(panel->isVisible());
  }
}

TEST_F(MeetingListJoinTest, SwitchesAreStoredAtOnce) {
  OpenPanel();
  const bool camera = panel->cameraSwitchButton->isChecked();
  ASSERT_TRUE(click("cameraSwitchButton"));
  EXPECT_EQ(Stored("LocalCameraState"), !camera);
  ASSERT_TRUE(click("microphoneSwitchButton"));
  EXPECT_EQ(Stored("MicrophoneState"), panel->microphoneSwitchButton->isChecked());
  ASSERT_TRUE(click("cancelButton"));
  // The next opening shows what was stored.
  OpenPanel();
  EXPECT_EQ(panel->cameraSwitchButton->isChecked(), !camera);
  EXPECT_EQ(panel->microphoneSwitchButton->isChecked(), Stored("MicrophoneState"));
}

TEST_F(MeetingListJoinTest, JoinByNumberPlacesTheCall) {
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("LocalCameraState", orb::PlistValue(true));
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("MicrophoneState", orb::PlistValue(false));
  OpenPanel();
  ASSERT_TRUE(typeInto("meetingE164TextField", "1239990001"));
  ClearPosted();
  ASSERT_TRUE(clickWidget(panel->joinMeetingButton));
  drain();

  // The panel is gone, the main window hidden, the calling window up.
  EXPECT_EQ(panel->parentWidget(), nullptr);
  EXPECT_FALSE(main->isVisible());
  auto* calling = OrbMacWindowController::shareInstance<orbui::MeetingCallingWidonwController>();
  EXPECT_TRUE(calling->isVisible());
  auto* callingPage = OrbViewController::shareInstance<orbui::MeetingCallingViewController>();
  EXPECT_EQ(callingPage->meetingNameLabel->text(), QStringLiteral("正在呼叫“1239990001”"));
  EXPECT_TRUE(list->isJoinMeetingByInputE164());

  // The media bridge's start configuration from the stored settings.
  {
    std::lock_guard<std::mutex> g(rtc->lock);
    ASSERT_EQ(rtc->configs.size(), 1u);
    EXPECT_TRUE(rtc->configs[0].isCameraOn);
    EXPECT_FALSE(rtc->configs[0].isMicrophoneOn);
    EXPECT_EQ(rtc->configs[0].staticImageWidth, 1280u);
    EXPECT_EQ(rtc->configs[0].staticImageHeight, 704u);
  }
  // The model places the call over RTC.
  EXPECT_EQ(list->meetingListModel()->realMeetingE164(), "1239990001");
  EXPECT_TRUE(TakePostedUpTo(ev::Ev_MT_BLL_Conf_MakeCall_Cmd,
                             {{"mt.TMtCallParam",
                               "conf_protocol: emrtc call_rate: 1024 called_alias { alias { alias: \"1239990001\" } }"}}));

  // A failed join closes the calling window and brings the main window back.
  auto joined = list->meetingListModel()->joinMeetingResultBlock();
  ASSERT_TRUE(joined);
  std::thread([&] { joined(false, 1027); }).join();
  drain();
  EXPECT_FALSE(calling->isVisible());
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(list->isJoinMeetingByInputE164());
}

TEST_F(MeetingListJoinTest, BusyAnswers) {
  struct Row {
    const char* what;
    bool inMeeting;
    const char* current;  // the ongoing meeting's number
    const char* typed;
    const char* message;
  };
  const Row rows[] = {
      {"the same meeting", true, "1239990001", "1239990001", "您已在此会中"},
      {"another meeting", true, "1239990001", "1239990002", "当前正在会议中"},
  };
  auto detail = orb::OrbModel::getOngoingMeetingDetailData();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    orb::OrbModel::setIsInMeeting(row.inMeeting);
    detail->setE164(std::string(row.current));
    ClearPosted();
    list->joinMeetingViewController(panel, QString::fromUtf8(row.typed), true, true);
    drain();
    EXPECT_EQ(ToastText(), QString::fromUtf8(row.message));
    EXPECT_FALSE(OrbMacWindowController::shareInstance<orbui::MeetingCallingWidonwController>()->isVisible());
    EXPECT_TRUE(main->isVisible());
    for (const std::string& name : PostedNames()) EXPECT_NE(name, ev::Ev_MT_BLL_Conf_MakeCall_Cmd);
    // The number button refuses too.
    OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
    list->meetingNumberButtonClicked();
    drain();
    EXPECT_EQ(ToastText(), QStringLiteral("当前正在会议中"));
    EXPECT_FALSE(panel->isVisible());
    OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
  }
  orb::OrbModel::setIsInMeeting(false);
  detail->setE164(std::string());
}

TEST_F(MeetingListJoinTest, StartFramesTheMeetingWindowEveryTime) {
  auto* meetingWindow = OrbMacWindowController::shareInstance<orbui::MeetingWindowController>();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QPoint framed((screen.width() - 944) / 2, (screen.height() - 646) / 2 - 50);
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    list->showMeetingCallingViewWithMeetingName(QStringLiteral("1239990001"), false);
    drain();
    orb::OrbModel::setIsInMeeting(true);
    ReportState(orb::MeetingListModel::kStateStarted);
    EXPECT_FALSE(OrbMacWindowController::shareInstance<orbui::MeetingCallingWidonwController>()->isVisible());
    EXPECT_TRUE(meetingWindow->isVisible());
    EXPECT_EQ(meetingWindow->size(), QSize(944, 646));
    // The test screen is narrower than the window: its platform moves such
    // a window in by the frame's width (2) at most.
    EXPECT_NEAR(meetingWindow->pos().x(), framed.x(), 2);
    EXPECT_EQ(meetingWindow->pos().y(), framed.y());
    // The user makes it bigger; the next start frames it again.
    meetingWindow->setGeometry(10, 10, 1200, 800);
    // State 2 closes the windows and brings the main window back.
    orb::OrbModel::setIsInMeeting(false);
    ReportState(orb::MeetingListModel::kStateCancelled);
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(OrbMacWindowController::shareInstance<orbui::MeetingCallingWidonwController>()->isVisible());
  }
  std::lock_guard<std::mutex> g(rtc->lock);
  EXPECT_EQ(rtc->cameraStops, 2);
}

// A call that ends while the user is in the settings window: the main
// window comes back behind it, and the settings window keeps the front.
TEST_F(MeetingListJoinTest, AnEndedCallLeavesTheSettingsWindowInFront) {
  list->showMeetingCallingViewWithMeetingName(QStringLiteral("1239990001"), false);
  drain();
  ASSERT_FALSE(main->isVisible());
  orbui::LoginSettingWindowController* settings = orbui::LoginSettingWindowController::frontSettingWindow();
  ASSERT_NE(settings, nullptr);
  drain();
  ASSERT_TRUE(settings->isVisible());
  ReportState(orb::MeetingListModel::kStateCancelled);
  EXPECT_TRUE(settings->isVisible());
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(OrbMacWindowController::shareInstance<orbui::MeetingCallingWidonwController>()->isVisible());
  EXPECT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == settings->windowHandle(); }));
  settings->close();
  drain();
  // Without the settings window the main window takes the front.
  list->showMeetingCallingViewWithMeetingName(QStringLiteral("1239990001"), false);
  drain();
  ReportState(orb::MeetingListModel::kStateCancelled);
  EXPECT_TRUE(main->isVisible());
  EXPECT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == main->windowHandle(); }));
}

TEST_F(MeetingListJoinTest, LinkJoinCallsTwoSecondsLater) {
  auto* callingPage = OrbViewController::shareInstance<orbui::MeetingCallingViewController>();
  auto* calling = OrbMacWindowController::shareInstance<orbui::MeetingCallingWidonwController>();
  // Without a meeting from a link nothing happens.
  callingPage->meetingCallingModel.reset();
  list->joinURLNotifyMeeting();
  drain();
  EXPECT_FALSE(calling->isVisible());
  EXPECT_TRUE(main->isVisible());

  // Camera and microphone on in the settings: a join from a link starts
  // with both off all the same.
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("LocalCameraState", orb::PlistValue(true));
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("MicrophoneState", orb::PlistValue(true));
  auto data = std::make_shared<orb::MeetingNotifyData>();
  data->setSourceName(std::string("周会"));
  data->setSourceE164(std::string("1239990002"));
  callingPage->initMeetingCallingViewWithNotifyData(data);
  ClearPosted();
  list->joinURLNotifyMeeting();
  drain();
  {
    std::lock_guard<std::mutex> g(rtc->lock);
    ASSERT_EQ(rtc->configs.size(), 1u);
    EXPECT_FALSE(rtc->configs[0].isCameraOn);
    EXPECT_FALSE(rtc->configs[0].isMicrophoneOn);
  }
  EXPECT_TRUE(calling->isVisible());
  EXPECT_FALSE(main->isVisible());
  EXPECT_EQ(callingPage->meetingNameLabel->text(), QStringLiteral("正在呼叫“周会”"));
  for (const std::string& name : PostedNames()) EXPECT_NE(name, ev::Ev_MT_BLL_Conf_MakeCall_Cmd);
  advance(orb::MeetingCallingModel::kJoinByUrlDelayMs);
  EXPECT_TRUE(TakePostedUpTo(ev::Ev_MT_BLL_Conf_MakeCall_Cmd,
                             {{"mt.TMtCallParam",
                               "conf_protocol: emrtc call_rate: 1024 called_alias { alias { alias: \"1239990002\" } }"}}));
}

TEST_F(MeetingListJoinTest, BannerFollowsTheConnection) {
  struct Row {
    const char* what;
    void (*apply)(MeetingListViewController*);
    bool shown;
    bool connecting;
    bool failed;
  };
  const Row rows[] = {
      {"disconnected", [](MeetingListViewController* l) { l->showDisconnectServerView(true, false); }, true, false,
       false},
      {"login failed", [](MeetingListViewController* l) { l->showDisconnectServerView(true, true); }, true, false, true},
      {"connecting", [](MeetingListViewController* l) { l->showConnectingView(); }, true, true, false},
      {"connected", [](MeetingListViewController* l) { l->showDisconnectServerView(false, false); }, false, true,
       false},
  };
  ASSERT_TRUE(clickWidget(master->joinMeetingButton));
  drain();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.apply(list);
    drain();
    EXPECT_EQ(list->disconnectServerView->isVisible(), row.shown);
    EXPECT_EQ(list->connectingView->isHidden(), !row.connecting);
    EXPECT_EQ(list->loginFailView->isHidden(), !row.failed);
    // The strip sits below the banner; the main window's banner follows.
    EXPECT_EQ(list->joinMeetingTitleView->y(), row.shown ? 32 : 0);
    EXPECT_EQ(master->disconnectServerViewHeight(), row.shown ? 32 : 0);
    EXPECT_EQ(master->connectFailView->isHidden(), !row.failed);
  }
  list->connectingView->hide();
  master->connectingView->hide();
}

TEST_F(MeetingListJoinTest, EndedMeeting) {
  // Over RTC registration the end is only told; the meeting window closes
  // itself.
  ReportState(orb::MeetingListModel::kStateEnded);
  EXPECT_EQ(ToastText(), QStringLiteral("会议结束"));
  EXPECT_TRUE(main->isVisible());
}

TEST_F(MeetingListJoinTest, StatesThatChangeNothing) {
  struct Row {
    const char* what;
    int32_t state;
    std::optional<std::string> text;
    int32_t numberType;
    bool creating;
  };
  const Row rows[] = {
      {"rejected while creating", orb::MeetingListModel::kStateCancelled, "CalledReject", 0, true},
      {"point-to-point invitation", orb::MeetingListModel::kStateIncoming, "room", 1, false},
      {"started outside a meeting", orb::MeetingListModel::kStateStarted, std::nullopt, 0, false},
      {"unknown state", 9, std::nullopt, 0, false},
  };
  auto* calling = OrbMacWindowController::shareInstance<orbui::MeetingCallingWidonwController>();
  auto* meetingWindow = OrbMacWindowController::shareInstance<orbui::MeetingWindowController>();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    orb::OrbModel::setIsCreatingMeeting(row.creating);
    ReportState(row.state, row.text, row.numberType);
    orb::OrbModel::setIsCreatingMeeting(false);
    EXPECT_FALSE(meetingWindow->isVisible());
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(calling->isVisible());
    std::lock_guard<std::mutex> g(rtc->lock);
    EXPECT_EQ(rtc->cameraStops, 0);
  }
}

}  // namespace
}  // namespace orbuitest
