// The incoming-call card on the real models over the fake adapters: the
// meeting list side opens it for a conference invitation (not for a
// point-to-point call) and closes it when the meeting starts or the call
// ends; its place near the lower right corner and its window flags; the
// name's one- or two-line layout; the ring by "VideoConferenceBell"; accept
// (the media set-up, the accept request on the bus, the meeting view told
// the stored settings; the card stays up) and reject (the refusal on the
// bus, nothing else); closing with nothing shown; the contact picker's
// modality while the card is up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/ndaudioutil.h"
#include "calling/meetingcalledviewcontroller.h"
#include "calling/meetingcalledwindowcontroller.h"
#include "calling/outgoingcall.h"
#include "chatui_fixture.h"
#include "contacts/selectcontactviewcontroller.h"
#include "keyboard_controls.h"
#include "meeting_window_fixture.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "mtmsg/msgnames.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/configfile.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"
#include "shell/ringplayer.h"

namespace orbuitest {
namespace meetingcalledtest {

using orbui::MeetingCalledViewController;
using orbui::MeetingCalledWindowController;

// The sound output under the application's player.
class CalledSoundOutput : public orbui::SoundOutput {
 public:
  // The clip name and the loop flag are kept as one string, so a looping clip named "Outgoingring"
  // is recorded as "Outgoingring:loop" and a test can check both at once. Returning true reports a
  // successful start without any sound device.
  bool start(std::shared_ptr<const orbui::SoundClip> clip, bool loop) override {
    std::lock_guard<std::mutex> g(lock);
    started.push_back(clip->name + (loop ? ":loop" : ":once"));
    playing = true;
    return true;
  }
  // Stopping lowers the flag but leaves the history in started, which is why the tests compare
  // counts before and after a step instead of expecting an empty list.
  void stop() override {
    std::lock_guard<std::mutex> g(lock);
    playing = false;
  }
  // A clip played this way is not recorded, so it changes neither Ringing() nor RingsStarted().
  bool playToEnd(const orbui::SoundClip&) override { return true; }
  // Guards started and playing. The player's calls and the test's reads both take it, so neither
  // has to be on a particular thread.
  std::mutex lock;
  std::vector<std::string> started;
  bool playing = false;
};

// What was handed to the media bridge.
struct CalledRtcConfigs {
  // Guards configs. The sink takes it to append, so a test must let go of it before a step that
  // can reach the sink.
  std::mutex lock;
  std::vector<mtrtcmphost::RtcConfigData> configs;
};

// The settings file is created before the value is written, so callers need not prepare one. A
// test about the missing file has to run that case before its first call here.
void SetCalledSetting(const char* key, bool on) {
  orb::ConfigFileController::createSystemSettingConfigFile();
  orb::ConfigFileController::modifySystemSettingPathValueOnKey(key, orb::PlistValue(on));
}

// The card, its window and the application's player are shared instances that outlive a test, so
// SetUp and TearDown both bring them back to a closed, silent state. The sound output and the list
// of media configurations are new for each test.
class MeetingCalledTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpMeetingWindow();
    // A fatal assertion inside SetUpMeetingWindow() returns from that function alone. Without this
    // check the set-up would go on with a half-built window.
    if (HasFatalFailure()) return;
    card = orbui::OrbViewController::shareInstance<MeetingCalledViewController>();
    sound = std::make_shared<CalledSoundOutput>();
    orbui::ShellSoundPlayer::setOutput(sound);
    // The sink captures its own shared pointer instead of the fixture, so the list it appends to
    // stays alive for as long as the sink itself is held.
    auto seen = rtc;
    orbui::setOutgoingCallRtcSink([seen](const mtrtcmphost::RtcConfigData& c) {
      std::lock_guard<std::mutex> g(seen->lock);
      seen->configs.push_back(c);
    });
    // Order matters: the card is closed, the steps this posted are run, and then the recorded
    // messages are dropped. Each test so starts with a closed card and counts only the messages it
    // caused itself.
    card->closeMeetingCalledView();
    drain();
    ClearPosted();
  }
  // The card is closed and the queue drained while the fake output and the sink are still
  // installed, so late steps still reach the fakes. The base class is taken down last, because the
  // steps before it still use what it set up.
  void TearDown() override {
    card->closeMeetingCalledView();
    drain();
    orbui::setOutgoingCallRtcSink(nullptr);
    orbui::ShellSoundPlayer::setOutput(nullptr);
    // These flags are static on the model. Left raised by one test, they would change how the next
    // one treats an invitation.
    orb::OrbModel::setIsInMeeting(false);
    orb::OrbModel::setIsMeetingInComing(false);
    orb::OrbModel::setIsCreatingMeeting(false);
    ReleaseWindow();
    MeetingWindowFixture::TearDown();
  }

  MeetingCalledWindowController* cardWindow() {
    return orbui::OrbMacWindowController::shareInstance<MeetingCalledWindowController>();
  }
  // Draining is part of the offer because the name reaches the label in a posted step. A test that
  // needs the state before that step calls initMeetingCalledViewWithName itself.
  void Offer(const QString& name) {
    card->initMeetingCalledViewWithName(name);
    drain();
  }
  // The meeting list model reports a call state from a thread of its own.
  void ReportListState(int32_t state, std::optional<std::string> text, int32_t numberType = 0) {
    auto* list = orbui::OrbViewController::shareInstance<orbui::MeetingListViewController>();
    // The block is fetched on the test's thread; the call to it is what runs on the other one.
    // With numberType 0, the default, the report stands for a conference, and with 1 for a
    // point-to-point call.
    auto block = list->meetingListModel()->meetingStateChangeBlock();
    ASSERT_TRUE(block);
    // The thread is joined within the same statement, so the arguments captured by reference
    // outlive the call. The drain after it then runs whatever the block handed over to this
    // thread.
    std::thread([&] { block(state, 0, numberType, text, nullptr); }).join();
    drain();
  }
  // Reflects the last start or stop that reached the output, not whether the card is visible.
  bool Ringing() {
    std::lock_guard<std::mutex> g(sound->lock);
    return sound->playing;
  }
  // Counts every start since SetUp installed the output, and a stop does not lower it. Two offers
  // with the bell on therefore give 2, even though one ring is playing.
  size_t RingsStarted() {
    std::lock_guard<std::mutex> g(sound->lock);
    return sound->started.size();
  }

  MeetingCalledViewController* card = nullptr;
  std::shared_ptr<CalledSoundOutput> sound;
  std::shared_ptr<CalledRtcConfigs> rtc = std::make_shared<CalledRtcConfigs>();
};

TEST_F(MeetingCalledTest, OpensNearTheLowerRightCornerWithTheName) {
  Offer(QStringLiteral("周例会"));
  MeetingCalledWindowController* window = cardWindow();
  ASSERT_TRUE(window->isVisible());
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect s = screen->geometry();
  const QRect a = screen->availableGeometry();
  // The horizontal place comes from the whole screen, the vertical one from the area left free by
  // panels. On a 1920 by 1080 screen with nothing reserved this is x = 1920 - 350 = 1570 and y =
  // 1080 - 25 - 180 = 875. The card is 328 wide, so 22 points stay free on its right. The fixed
  // case below has 40 points reserved at the bottom: y = 760 - 25 - 180 = 555.
  EXPECT_EQ(window->geometry(), QRect(s.x() + s.width() - 350, a.y() + a.height() - 25 - 180, 328, 180));
  EXPECT_EQ(window->contentViewController(), card);
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::Tool));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowDoesNotAcceptFocus)) << "the keyboard cannot answer it";
  EXPECT_TRUE(window->isMovableByWindowBackground());
  EXPECT_EQ(card->meetingNameLabel->text(), QStringLiteral("周例会"));
  EXPECT_EQ(card->meetingNameLabel->textFormat(), Qt::PlainText);
  // The lookup goes by object name, the same names the other tests hand to click().
  ASSERT_NE(find<QPushButton>(QStringLiteral("acceptButton")), nullptr);
  ASSERT_NE(find<QPushButton>(QStringLiteral("rejectButton")), nullptr);
  EXPECT_TRUE(card->acceptButton->isVisible());
  EXPECT_TRUE(card->rejectButton->isVisible());
  // The frame as the placement rule gives it for another screen.
  EXPECT_EQ(MeetingCalledViewController::cardFrameFor(QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 760)),
            QRect(930, 555, 328, 180));
}

TEST_F(MeetingCalledTest, NameTakesOneLineUpToThreeHundredPoints) {
  struct Row {
    double width;
    int top;
    int height;
  };
  // The limit belongs to the one-line case: 300.0 still gives top 32 and height 30, while 300.01
  // already gives top 20 and height 43.
  const Row rows[] = {{0.0, 32, 30},    {120.0, 32, 30}, {299.99, 32, 30}, {300.0, 32, 30},
                      {300.01, 20, 43}, {301.0, 20, 43}, {900.0, 20, 43}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.width);
    const MeetingCalledViewController::NameLayout layout = MeetingCalledViewController::nameLayoutForWidth(row.width);
    EXPECT_EQ(layout.top, row.top);
    EXPECT_EQ(layout.height, row.height);
  }
  // Real names: measured in the 16-point font, laid out after the window is up.
  const QString names[] = {QStringLiteral("周会"),
                           QStringLiteral("第三季度产品规划与市场推广策略联合评审会议（全体成员参加）"), QString()};
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const double width = MeetingCalledViewController::measureNameWidth(name);
    // From the second name on, the label still holds the previous text here. The check two lines
    // down shows that closing and reopening empties it at once, without a turn of the event loop.
    card->closeMeetingCalledView();
    card->initMeetingCalledViewWithName(name);
    EXPECT_TRUE(card->meetingNameLabel->text().isEmpty());  // the label waits for the posted step
    drain();
    // Strictly greater, to match the table above, where a width of exactly 300 keeps one line.
    const bool twoLines = width > 300.0;
    EXPECT_EQ(card->meetingNameLabelTopConstraint, twoLines ? 20 : 32);
    EXPECT_EQ(card->meetingNameLabelHeightConstraint, twoLines ? 43 : 30);
    // The constraint values are what the controller decided; the geometry is what the label really
    // got. Checking both catches a layout that was computed but not applied.
    EXPECT_EQ(card->meetingNameLabel->geometry().top(), twoLines ? 20 : 32);
    EXPECT_EQ(card->meetingNameLabel->geometry().height(), twoLines ? 43 : 30);
    EXPECT_EQ(card->meetingNameLabel->text(), name);
  }
  // The loop above takes its expectation from the measured width, so it would also pass if both
  // names fell on the same side of the limit. These checks make sure that one sample is short and
  // the other long.
  EXPECT_LE(MeetingCalledViewController::measureNameWidth(QStringLiteral("周会")), 300.0);
  EXPECT_GT(MeetingCalledViewController::measureNameWidth(
                QStringLiteral("第三季度产品规划与市场推广策略联合评审会议（全体成员参加）")),
            300.0);
  EXPECT_EQ(MeetingCalledViewController::measureNameWidth(QString()), 0.0);

  // A name of exactly 300 points keeps one line; one character more takes two.
  // (Made of wide and narrow characters of the pinned font: the first such
  // mix that measures 300.)
  QString exact;
  // Tries up to 19 x 41 x 41 = 31,939 mixes and stops at the first hit, since all three loops test
  // whether exact is still empty.
  for (int wide = 0; wide <= 18 && exact.isEmpty(); ++wide) {
    for (int digits = 0; digits <= 40 && exact.isEmpty(); ++digits) {
      for (int letters = 0; letters <= 40 && exact.isEmpty(); ++letters) {
        const QString name =
            QString(wide, QChar(0x4F1A)) + QString(digits, QLatin1Char('1')) + QString(letters, QLatin1Char('a'));
        const double width = MeetingCalledViewController::measureNameWidth(name);
        // The exact comparison of doubles is intended: the layout rule changes right at 300.0, so
        // a width merely close to it would not test the boundary.
        if (width == 300.0) exact = name;
        // Another letter would only widen the name, so the rest of this row cannot measure 300 any
        // more.
        if (width >= 300.0) break;
      }
    }
  }
  ASSERT_FALSE(exact.isEmpty()) << "no name of 300 points in the pinned font";
  // The second name repeats the last character of the first, which pushes it just over the limit.
  for (const QString& name : {exact, exact + exact.back()}) {
    SCOPED_TRACE(name.toStdString());
    card->closeMeetingCalledView();
    Offer(name);
    const bool twoLines = name != exact;
    EXPECT_EQ(card->meetingNameLabelTopConstraint, twoLines ? 20 : 32);
    EXPECT_EQ(card->meetingNameLabelHeightConstraint, twoLines ? 43 : 30);
  }
}

TEST_F(MeetingCalledTest, NameIsPlainText) {
  Offer(QStringLiteral("<b>x</b>&amp;<img src=a>"));
  EXPECT_EQ(card->meetingNameLabel->text(), QStringLiteral("<b>x</b>&amp;<img src=a>"));
  // The text check alone is not enough: a QLabel that renders markup still returns the same string
  // from text(). The format is what shows that the tags appear as typed.
  EXPECT_EQ(card->meetingNameLabel->textFormat(), Qt::PlainText);
}

TEST_F(MeetingCalledTest, RingsOnlyWithTheBellSetting) {
  struct Row {
    const char* what;
    std::optional<bool> bell;  // nullopt: no settings file
    bool rings;
  };
  // The order of the rows matters. The first one needs the settings file to be absent, and each
  // later one creates it through SetCalledSetting.
  const Row rows[] = {{"no settings file", std::nullopt, false}, {"bell off", false, false}, {"bell on", true, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.bell) SetCalledSetting("VideoConferenceBell", *row.bell);
    const size_t before = RingsStarted();
    Offer(QStringLiteral("周会"));
    EXPECT_TRUE(cardWindow()->isVisible());
    EXPECT_EQ(Ringing(), row.rings);
    // A difference is compared because the output keeps its history across the rows. Without the
    // bell the card still opens, but no start may reach the output.
    EXPECT_EQ(RingsStarted() - before, row.rings ? 1u : 0u);
    if (row.rings) {
      std::lock_guard<std::mutex> g(sound->lock);
      EXPECT_EQ(sound->started.back(), "Outgoingring:loop");
    }
    card->closeMeetingCalledView();
    drain();
    EXPECT_FALSE(Ringing());
    EXPECT_FALSE(cardWindow()->isVisible());
    EXPECT_TRUE(card->meetingNameLabel->text().isEmpty());
  }
}

TEST_F(MeetingCalledTest, ASecondInvitationReplacesTheFirst) {
  SetCalledSetting("VideoConferenceBell", true);
  Offer(QStringLiteral("第一个会议"));
  // Holding the first model keeps it alive, so the second cannot be given the same address and the
  // comparison of pointers below is reliable.
  const std::shared_ptr<orb::MeetingCalledModel> first = card->meetingCalledModel;
  ASSERT_NE(first, nullptr);
  Offer(QStringLiteral("第二个会议"));
  EXPECT_NE(card->meetingCalledModel, first);
  EXPECT_EQ(card->meetingNameLabel->text(), QStringLiteral("第二个会议"));
  EXPECT_EQ(RingsStarted(), 2u);
  EXPECT_TRUE(Ringing());
  // The player is asked as well as the output, so that replacing the ring leaves the player's own
  // state in step with what is heard.
  EXPECT_TRUE(orbui::OrbViewController::shareInstance<orbui::NDAudioUtil>()->isPlaying());
  // A close before the posted label step: the label stays empty.
  card->initMeetingCalledViewWithName(QStringLiteral("第三个会议"));
  // The step that sets the label is still queued at this point. When the drain runs it, it must
  // notice the close and not write the name into a hidden card.
  card->closeMeetingCalledView();
  drain();
  EXPECT_TRUE(card->meetingNameLabel->text().isEmpty());
  EXPECT_FALSE(cardWindow()->isVisible());
}

TEST_F(MeetingCalledTest, AcceptStartsTheMediaAndJoinsWithTheStoredSettings) {
  struct Row {
    bool camera;
    bool microphone;
  };
  // All four combinations run on the same card and meeting view, so a value left over from the
  // previous row would show up as a mismatch.
  const Row rows[] = {{true, false}, {false, true}, {true, true}, {false, false}};
  SetCalledSetting("VideoConferenceBell", true);
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "camera " << row.camera << " microphone " << row.microphone);
    SetCalledSetting("LocalCameraState", row.camera);
    SetCalledSetting("MicrophoneState", row.microphone);
    orb::OrbModel::setRegisterProtocol(2);
    Offer(QStringLiteral("周会"));
    ClearPosted();
    {
      // The inner scope gives the mutex back before the click. The sink locks the same mutex, so
      // holding it across the accept could block the test for good.
      std::lock_guard<std::mutex> g(rtc->lock);
      rtc->configs.clear();
    }
    ASSERT_TRUE(click(QStringLiteral("acceptButton")));
    drain();
    {
      std::lock_guard<std::mutex> g(rtc->lock);
      // Fatal on purpose, because the first element is read right after it.
      ASSERT_EQ(rtc->configs.size(), 1u);
      const mtrtcmphost::RtcConfigData& c = rtc->configs[0];
      // This platform grants both permissions: the settings as they are.
      EXPECT_EQ(c.isCameraOn, row.camera);
      EXPECT_EQ(c.isMicrophoneOn, row.microphone);
      EXPECT_EQ(c.staticImageWidth, 1280);
      EXPECT_EQ(c.staticImageHeight, 704);
    }
    EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd), 1);
    EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_AcceptCall_Cmd), 1);
    EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_RejectCall_Cmd), 0);
    // The meeting view got the stored settings.
    EXPECT_EQ(view->isCameraOff, !row.camera);
    // The view keeps the opposite of the stored settings: camera on and microphone off become
    // isCameraOff false and isMute true.
    EXPECT_EQ(view->meetingModel()->meetingDetailData()->isMute(), !row.microphone);
    // The card stays up, ringing, until the meeting list side closes it.
    EXPECT_TRUE(cardWindow()->isVisible());
    EXPECT_TRUE(Ringing());
    // Closed by hand, since no call state is reported in this test. Otherwise the next row would
    // be a second invitation on an open card.
    card->closeMeetingCalledView();
    drain();
    ClearPosted();
  }
}

TEST_F(MeetingCalledTest, RejectOnlyRefuses) {
  SetCalledSetting("VideoConferenceBell", true);
  Offer(QStringLiteral("周会"));
  ClearPosted();
  ASSERT_TRUE(click(QStringLiteral("rejectButton")));
  drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_RejectCall_Cmd));
  // ExpectPosted has already accounted for the refusal, so anything found here would be an extra
  // message, such as a media set-up that a refusal must not cause.
  ExpectNothingPosted();
  {
    std::lock_guard<std::mutex> g(rtc->lock);
    EXPECT_TRUE(rtc->configs.empty());
  }
  // The refusal does not close the card itself. That is left to the call state the meeting list
  // reports, as in TheMeetingListOpensAndClosesTheCard.
  EXPECT_TRUE(cardWindow()->isVisible());
  EXPECT_TRUE(Ringing());
}

// The card opens with the keyboard on 接受; Tab goes to 拒绝 and round,
// Return presses the focused one, Escape refuses.
TEST_F(MeetingCalledTest, TheKeyboardAnswersTheCard) {
  using namespace keyboardcontrols;
  orb::OrbModel::setRegisterProtocol(2);
  // The user works in the meeting window when the invitation comes.
  window->show();
  window->activateWindow();
  // The meeting window has to be active first. Otherwise the card might have the keyboard merely
  // because no other window wanted it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  Offer(QStringLiteral("周会"));
  MeetingCalledWindowController* cardWin = cardWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(cardWin)) << "the card opens without the keyboard";
  const auto onAccept = [this] { return QApplication::focusWidget() == card->acceptButton; };
  // An active window does not yet mean that the button has the focus, so the two are waited for
  // separately.
  ASSERT_TRUE(QTest::qWaitFor(onAccept, 5000)) << "the card opens without the keyboard on 接受";
  KeyTo(cardWin, Qt::Key_Tab);
  ExpectAKeyboardControl(card->rejectButton, QStringLiteral("拒绝"));
  KeyTo(cardWin, Qt::Key_Tab);
  ExpectAKeyboardControl(card->acceptButton, QStringLiteral("接受"));
  // With two buttons, two Tabs come back to the start. Shift+Tab then steps back to the refusing
  // button, which the Return below is meant to press.
  KeyTo(cardWin, Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(QApplication::focusWidget(), card->rejectButton);
  ClearPosted();
  KeyTo(cardWin, Qt::Key_Return);
  drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_RejectCall_Cmd)) << "Return on 拒绝";
  ExpectNothingPosted();

  // A new invitation with the keyboard on 接受: Escape refuses, Return accepts.
  const struct {
    int key;
    int accepted;
    int refused;
  } answers[] = {{Qt::Key_Escape, 0, 1}, {Qt::Key_Return, 1, 0}};
  // The card is still up from the step before, with the focus on the other button, so the first
  // offer also shows that a new invitation moves the focus back. Escape has to refuse even though
  // the accepting button is focused.
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.key);
    Offer(QStringLiteral("周会"));
    ASSERT_TRUE(QTest::qWaitFor(onAccept, 5000));
    ClearPosted();
    KeyTo(cardWin, answer.key);
    drain();
    EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_AcceptCall_Cmd), answer.accepted);
    EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_RejectCall_Cmd), answer.refused);
  }
}

TEST_F(MeetingCalledTest, CloseWithNothingShownStopsTheSound) {
  // The ring is started directly on the shared player, without a card. Closing must therefore stop
  // the sound without first asking whether the window is visible.
  orbui::OrbViewController::shareInstance<orbui::NDAudioUtil>()->playSound(QStringLiteral("Outgoingring"),
                                                                           QStringLiteral("wav"), true);
  ASSERT_TRUE(Ringing());
  ASSERT_FALSE(cardWindow()->isVisible());
  card->closeMeetingCalledView();
  drain();
  EXPECT_FALSE(Ringing());
  EXPECT_FALSE(cardWindow()->isVisible());
  EXPECT_TRUE(card->meetingNameLabel->text().isEmpty());
  // Twice is harmless.
  card->closeMeetingCalledView();
  drain();
  EXPECT_FALSE(cardWindow()->isVisible());
}

TEST_F(MeetingCalledTest, TheMeetingListOpensAndClosesTheCard) {
  struct Row {
    const char* what;
    int32_t closingState;
    std::optional<std::string> closingText;
    bool creating;
    bool closes;
  };
  // The last two rows report the same state. Only the text "CalledReject" together with a meeting
  // being created keeps the card up and ringing.
  const Row rows[] = {
      {"meeting started", orb::MeetingListModel::kStateStarted, std::nullopt, false, true},
      {"call ended", orb::MeetingListModel::kStateCancelled, std::nullopt, false, true},
      {"rejected while creating", orb::MeetingListModel::kStateCancelled, "CalledReject", true, false},
  };
  SetCalledSetting("VideoConferenceBell", true);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ReportListState(orb::MeetingListModel::kStateIncoming, "全员大会");
    ASSERT_TRUE(cardWindow()->isVisible());
    EXPECT_EQ(card->meetingNameLabel->text(), QStringLiteral("全员大会"));
    EXPECT_TRUE(Ringing());
    // Raised after the invitation and lowered right after the closing report, so the flag affects
    // that one report and not the next row's invitation.
    orb::OrbModel::setIsCreatingMeeting(row.creating);
    ReportListState(row.closingState, row.closingText);
    orb::OrbModel::setIsCreatingMeeting(false);
    EXPECT_EQ(cardWindow()->isVisible(), !row.closes);
    EXPECT_EQ(Ringing(), !row.closes);
    // The last row leaves the card open on purpose, so it is closed here for every row, and the
    // shared meeting window is hidden along with it.
    card->closeMeetingCalledView();
    orbui::OrbMacWindowController::shareInstance<orbui::MeetingWindowController>()->hide();
    drain();
  }
  // A point-to-point call opens no card.
  ReportListState(orb::MeetingListModel::kStateIncoming, "Bob", 1);
  EXPECT_FALSE(cardWindow()->isVisible());
  EXPECT_FALSE(Ringing());
  // An invitation without a name: an empty card name.
  ReportListState(orb::MeetingListModel::kStateIncoming, std::nullopt);
  EXPECT_TRUE(cardWindow()->isVisible());
  EXPECT_TRUE(card->meetingNameLabel->text().isEmpty());
}

// ---- the contact picker while the card is up

class MeetingCalledPickerTest : public ChatGuiTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ChatGuiTest::SetUp());
    picker = orbui::OrbViewController::newInstance<orbui::SelectContactViewController>();
    pickerWindow = orbui::OrbMacWindowController::newInstance<orbui::SelectContactWindowController>();
    card = orbui::OrbViewController::shareInstance<MeetingCalledViewController>();
    drain();
  }
  void TearDown() override {
    card->closeMeetingCalledView();
    // The test may already have closed the picker itself, so it is closed only when it is still
    // visible.
    if (pickerWindow->isVisible()) pickerWindow->close();
    drain();
    ChatGuiTest::TearDown();
  }
  orbui::SelectContactViewController* picker = nullptr;
  orbui::SelectContactWindowController* pickerWindow = nullptr;
  MeetingCalledViewController* card = nullptr;
};

TEST_F(MeetingCalledPickerTest, ThePickerStopsBlockingWhileTheCardIsUp) {
  picker->initSelectContactViewWithType(0, QStringLiteral("Alice的讨论组"), {}, false);
  picker->openModalWindowWithFrame(orbui::SelectContactViewController::modalFrameOnMainScreen());
  drain();
  // The picker has to be the active modal window first, or the checks below would prove nothing
  // about suspending it.
  ASSERT_EQ(QApplication::activeModalWidget(), pickerWindow);
  card->initMeetingCalledViewWithName(QStringLiteral("周会"));
  drain();
  auto* cardWindow = orbui::OrbMacWindowController::shareInstance<MeetingCalledWindowController>();
  EXPECT_TRUE(cardWindow->isVisible());
  EXPECT_TRUE(picker->isModalSuspended());
  // A modal window keeps input from the application's other windows, so the card could not be
  // answered under it. The picker gives up its modality but stays visible, and takes it back when
  // the card closes.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(pickerWindow->isVisible());
  // The call ends: the picker blocks again, the card goes.
  card->closeMeetingCalledView();
  drain();
  EXPECT_FALSE(picker->isModalSuspended());
  EXPECT_EQ(QApplication::activeModalWidget(), pickerWindow);
  EXPECT_FALSE(cardWindow->isVisible());
  // Without a picker open the card changes nothing of it.
  pickerWindow->close();
  drain();
  card->initMeetingCalledViewWithName(QStringLiteral("周会"));
  drain();
  // With the picker closed there is nothing to suspend. The flag must stay false, or a later
  // opening could start out as suspended.
  EXPECT_FALSE(picker->isModalSuspended());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace meetingcalledtest
}  // namespace orbuitest
