// The meeting window and its view on the real meeting model (adapters and
// client API over the bus harness, the media bridge's facade and the video
// views faked): the end-meeting prompt and its answers, the guard on the
// toolbar while a prompt is open, the forced close on the manual clock, the
// standard size at every close, the model's blocks hopping to the main
// queue, the window's close button and frame notices, the clock, the quit
// and the sleep.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QWindow>
#include <QPushButton>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/ndalertviewcontroller.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "gui_fixture.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/recstatusviewcontroller.h"
#include "meeting_window_fixture.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "mtc/platform/notification.h"
#include "mtmsg/msgnames.h"
#include "orb/configfile.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"

namespace orbuitest {
namespace {

using orbui::MeetingViewController;
using orbui::MeetingWindowController;

// The window's frame notices as an observer sees them ("name YES/NO").
class MeetwinFrameNotes {
 public:
  // Registers one callback per notice name, with this object as the observer. The callbacks
  // capture `this` and append to `notes`, so the object must stay where it was made until its
  // destructor has run.
  MeetwinFrameNotes() {
    for (const char* name : {orbui::kWindowFrameChanged, orbui::kWindowFrameWillChange, orbui::kWindowDidExitFullScreen}) {
      mtc::platform::NotificationCenter::defaultCenter().addObserver(
          this, name, [this](const mtc::platform::Notification& note) {
            std::string object;
            // A notice without user info, or without the object key, is still recorded: its entry
            // is then the name followed by a single space.
            if (note.userInfo) {
              if (const mtc::platform::Box* box = note.userInfo->find(orbui::kWindowNoteObjectKey)) {
                // The box holds raw bytes and its own length, so the text is copied by size and
                // needs no terminating zero.
                object.assign(reinterpret_cast<const char*>(box->data()), box->size());
              }
            }
            notes.push_back(note.name + " " + object);
          });
    }
  }
  // The callbacks hold a raw `this`; without this removal a later resize notice would write into a
  // destroyed vector.
  ~MeetwinFrameNotes() { mtc::platform::NotificationCenter::defaultCenter().removeObserver(this); }
  std::vector<std::string> notes;
};

// Shared base of the suites below. It derives from the fixture that also releases the meeting
// list, because one test opens the window through that list and the list would otherwise outlive
// the view's model.
class MeetingWindowTest : public MeetingWithListFixture {
 protected:
  // Leaves a window and view but no running meeting: each test opens its own, after it has set
  // what the start should see.
  void SetUp() override {
    SetUpQuietMeetingPage();
  }
  void TearDown() override {
    TearDownMeetingPage();
  }
  // The meeting starts with this terminal its manager or not.
  void OpenMeeting(bool manager = false) {
    // The role is set before the view opens, so the start already sees it. The default argument
    // writes false, which also clears a manager role left by an earlier meeting of the same test.
    model->meetingDetailData()->setIsManager(manager);
    MeetingWindowFixture::OpenMeeting();
  }
  // A close of the view resets the speaker lines and closes the speaker
  // window; the window shown again after it shows whether a later, second
  // reset came.
  void SetSpeakerLine() {
    // The name after the prefix and the visible speaker window are two separate markers; a reset
    // has to remove both.
    view->speakerLabel->setText(QStringLiteral("当前发言: alice"));
    orbui::MeetingSpeakerWindowController::shareInstance()->show();
    drain();
  }
  bool SpeakerWindowClosed() const { return !orbui::MeetingSpeakerWindowController::shareInstance()->isVisible(); }
  // A reset line is the bare prefix with its trailing space and no name. The window is part of the
  // condition, so a cleared label with the window still showing does not count as reset.
  bool SpeakerLineReset() const {
    return view->speakerLabel->text() == QStringLiteral("当前发言: ") && SpeakerWindowClosed();
  }
  void Tag(int64_t tag) {
    // Calls the view's toolbar callback directly, with the view's own toolbar as the sender. The
    // tag takes the path of a button press, the guard on open prompts included, and the drain lets
    // queued effects land before the caller checks them.
    view->meetingTabBarViewController(view->meetingTabbarViewController, 0, tag);
    drain();
  }
};

// ---- the end-meeting prompt

TEST_F(MeetingWindowTest, LeaveConfirmQuitsTheMeetingAndTheEndReportClosesTheView) {
  OpenMeeting();
  SetSpeakerLine();
  // Asserted, not just expected: the steps after it answer the prompt that this click opens.
  ASSERT_TRUE(click(QStringLiteral("endMeetingButton")));
  ASSERT_FALSE(view->confirmEndMeetingAlertView->isHidden());
  EXPECT_TRUE(view->managerEndMeetingAlertView->isHidden());
  EXPECT_EQ(view->confirmExitButton->text(), QStringLiteral("确定"));
  EXPECT_EQ(view->confirmEndCancelButton->text(), QStringLiteral("取消"));
  // False means the guarded toolbar actions are refused for now. The open prompt alone causes
  // this; no request has gone out yet, as the next check shows.
  EXPECT_FALSE(view->needExecuteButtonAction());
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd), 0);

  ASSERT_TRUE(click(QStringLiteral("confirmExitButton")));
  EXPECT_TRUE(view->confirmEndMeetingAlertView->isHidden());
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd), 1);
  // The answer sends the hang-up and arms the forced close, but the view stays open. It waits for
  // the end report and falls back on the timer if none comes.
  ASSERT_TRUE(view->closeMeetingTimer != nullptr);
  EXPECT_FALSE(view->isMeetingViewClosed);

  // The media's end report closes the view before the forced close.
  EXPECT_TRUE(rtc->SendStatus(1));
  // The report takes effect on the main queue, so the view closes during this drain and not inside
  // the call that sent it.
  drain();
  EXPECT_TRUE(view->isMeetingViewClosed);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(view->closeMeetingTimer, nullptr);
  EXPECT_TRUE(SpeakerLineReset());
  // The forced close does not come later.
  SetSpeakerLine();
  // Twice the ten seconds of the forced close. Had the timer survived the normal close, its second
  // reset would have hidden the speaker window that was just shown again.
  advance(20'000);
  EXPECT_FALSE(SpeakerWindowClosed());
  // The speaker window is a shared instance that outlives this test's view, so it is hidden by
  // hand and not left visible for the next test.
  orbui::MeetingSpeakerWindowController::shareInstance()->hide();
}

TEST_F(MeetingWindowTest, LeaveCancelSendsNothingAndGivesTheWindowBack) {
  OpenMeeting();
  // Opens the prompt as a quit of the application does. The flag is set as soon as the prompt
  // opens, before any answer, so cancel has to clear it again; otherwise it would still be set for
  // a later, ordinary leave.
  view->showEndMeetingAlertViewWithTerminateAPP(true);
  drain();
  EXPECT_TRUE(view->needTerminate);
  ASSERT_TRUE(click(QStringLiteral("confirmEndCancelButton")));
  EXPECT_TRUE(view->confirmEndMeetingAlertView->isHidden());
  EXPECT_FALSE(view->needTerminate);
  EXPECT_TRUE(view->needExecuteButtonAction());
  EXPECT_EQ(view->closeMeetingTimer, nullptr);
  // Runs well past the ten seconds of the forced close, so a timer armed by mistake would have
  // closed the view by now.
  advance(20'000);
  EXPECT_FALSE(view->isMeetingViewClosed);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd), 0);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_EndConf_Cmd), 0);
}

// The chair's prompt: end for all, leave, or stay.
struct MeetwinManagerCase {
  // Object name of the button to click, followed by what the answer must cause: the number of
  // hang-ups posted, the number of end-conference commands posted, and whether the view is on its
  // way to closing.
  const char* button;
  int hangups;
  int ends;
  bool closing;
};

class MeetingWindowManagerTest : public MeetingWindowTest,
                                 public ::testing::WithParamInterface<MeetwinManagerCase> {};

// Both sending answers arm the same forced close. For managerEndConfirmButton the row reads 0
// hang-ups, 1 end command, closing: the timer exists right after the click, and with no end report
// the view is closed once the 10,000 ms have passed. For cancel there is no timer and the view is
// still open after the same wait.
TEST_P(MeetingWindowManagerTest, TheChairsPromptAnswers) {
  const MeetwinManagerCase& c = GetParam();
  OpenMeeting(/*manager=*/true);
  ASSERT_TRUE(click(QStringLiteral("endMeetingButton")));
  ASSERT_FALSE(view->managerEndMeetingAlertView->isHidden());
  // The role picks one of two prompts, and the plain leave prompt must stay hidden for the chair.
  EXPECT_TRUE(view->confirmEndMeetingAlertView->isHidden());
  ASSERT_TRUE(click(QString::fromLatin1(c.button)));
  EXPECT_TRUE(view->managerEndMeetingAlertView->isHidden());
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd), c.hangups);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_EndConf_Cmd), c.ends);
  EXPECT_EQ(view->closeMeetingTimer != nullptr, c.closing);
  advance(10'000);
  EXPECT_EQ(view->isMeetingViewClosed, c.closing);
}

INSTANTIATE_TEST_SUITE_P(Answers, MeetingWindowManagerTest,
                         ::testing::Values(MeetwinManagerCase{"managerEndConfirmButton", 0, 1, true},
                                           MeetwinManagerCase{"managerEndQuitButton", 1, 0, true},
                                           MeetwinManagerCase{"managerEndCancelButton", 0, 0, false}));

TEST_F(MeetingWindowTest, GuardedButtonsAreDroppedWhileAPromptOrAnAlertIsOpen) {
  OpenMeeting();
  // The starting mute state is read and not assumed, since a press that got through would flip it
  // whichever way it stood.
  const bool mutedBefore = model->meetingDetailData()->isMute();
  view->endMeetingButtonClicked();
  ASSERT_FALSE(view->confirmEndMeetingAlertView->isHidden());
  // microphone, loudspeaker, camera, leave again, floor, manage menu
  for (int64_t tag : {100, 101, 102, 106, 111, 103}) Tag(tag);
  EXPECT_EQ(model->meetingDetailData()->isMute(), mutedBefore);
  EXPECT_FALSE(model->meetingDetailData()->isQuiet());
  EXPECT_TRUE(view->meetingManageView->isHidden());
  EXPECT_FALSE(view->isApplyingSpeaker);
  // Opening the meeting cleared the bus, so one post by a guarded button would make this list
  // non-empty.
  EXPECT_TRUE(PostedNames().empty());
  // The prompt's own buttons are not guarded.
  view->cancelEndMeeting();
  EXPECT_TRUE(view->needExecuteButtonAction());

  // The shared alert blocks them too.
  auto* alert = orbui::OrbViewController::shareInstance<orbui::NDAlertViewController>();
  alert->showInView(view);
  // The callback belongs to the confirming button and is empty here, because the test closes the
  // alert through cancel.
  alert->initWithAlertTitleString(QStringLiteral("提示"), QStringLiteral("确定"), QStringLiteral("取消"), [] {});
  EXPECT_FALSE(view->needExecuteButtonAction());
  Tag(101);
  EXPECT_FALSE(model->meetingDetailData()->isQuiet());
  alert->cancelButtonClicked();
  drain();
  EXPECT_TRUE(view->needExecuteButtonAction());
  // The same tag that was ignored a moment ago now works. This shows that the guard held it back,
  // and not that the tag has no action.
  Tag(101);
  EXPECT_TRUE(model->meetingDetailData()->isQuiet());
}

TEST_F(MeetingWindowTest, TagsOutsideTheTableDoNothing) {
  OpenMeeting();
  // The values lie just below the table (99), in a gap inside it (110), above it (114) and below
  // zero, so a lookup by plain offset or range would be caught.
  for (int64_t tag : {110, 99, 114, -1}) Tag(tag);
  EXPECT_TRUE(PostedNames().empty());
  EXPECT_TRUE(view->confirmEndMeetingAlertView->isHidden());
  // A known tag still opens the prompt, which proves that the silence before came from the tags
  // and not from a blocked toolbar.
  Tag(106);
  EXPECT_FALSE(view->confirmEndMeetingAlertView->isHidden());
}

// ---- the forced close

TEST_F(MeetingWindowTest, ForcedCloseComesOnceAfterTenSeconds) {
  OpenMeeting();
  SetSpeakerLine();
  view->forceQuitMeetingView();
  advance(3'000);
  view->forceQuitMeetingView();  // a second call within the 10 s changes nothing
  // 3,000 + 6,999 = 9,999 ms after the first call, so the view is still open, and one more
  // millisecond closes it. If the second call restarted the timer, the close would come at 13,000
  // ms and the check after the next step would fail.
  advance(6'999);
  EXPECT_FALSE(view->isMeetingViewClosed);
  advance(1);
  EXPECT_TRUE(view->isMeetingViewClosed);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(SpeakerLineReset());
  SetSpeakerLine();
  // The timer fires once: a repeating one would come round again within these 30 seconds and hide
  // the speaker window.
  advance(30'000);
  EXPECT_FALSE(SpeakerWindowClosed());
  orbui::MeetingSpeakerWindowController::shareInstance()->hide();
}

TEST_F(MeetingWindowTest, ANormalCloseCancelsTheForcedClose) {
  OpenMeeting();
  SetSpeakerLine();
  view->forceQuitMeetingView();
  // Half of the delay is used up. A timer that survived the close would fire five seconds into the
  // next meeting, inside the ten seconds advanced there.
  advance(5'000);
  view->closeMeetingView();
  drain();
  EXPECT_TRUE(SpeakerLineReset());
  // The next meeting is not closed by the old timer.
  OpenMeeting();
  SetSpeakerLine();
  advance(10'000);
  EXPECT_FALSE(view->isMeetingViewClosed);
  EXPECT_FALSE(SpeakerWindowClosed());
  orbui::MeetingSpeakerWindowController::shareInstance()->hide();
}

// ---- the standard size

struct MeetwinSizeCase {
  // Size the user gave the window, followed by the size expected after the close.
  int width;
  int height;
  int wantWidth;
  int wantHeight;
};

class MeetingWindowSizeTest : public MeetingWindowTest, public ::testing::WithParamInterface<MeetwinSizeCase> {};

// The left and bottom edges are kept, not the top. With 1200 x 800 at y 50 the bottom is 849, so
// the 646 high window has to end up at y 204 (204 + 646 - 1 = 849).
TEST_P(MeetingWindowSizeTest, TheCloseGivesTheStandardSizeAtTheSameBottomLeftCorner) {
  const MeetwinSizeCase& c = GetParam();
  OpenMeeting();
  window->setGeometry(100, 50, c.width, c.height);
  drain();
  const int bottom = window->geometry().bottom();
  view->closeMeetingView();
  drain();
  EXPECT_EQ(window->geometry().size(), QSize(c.wantWidth, c.wantHeight));
  EXPECT_EQ(window->geometry().x(), 100);
  EXPECT_EQ(window->geometry().bottom(), bottom);
  EXPECT_EQ(window->minimumSize(), QSize(944, 646));
}

// The rows cover a window already at the standard size, one too large both ways, one too high only
// and one too wide only.
INSTANTIATE_TEST_SUITE_P(Sizes, MeetingWindowSizeTest,
                         ::testing::Values(MeetwinSizeCase{944, 646, 944, 646}, MeetwinSizeCase{1200, 800, 944, 646},
                                           MeetwinSizeCase{944, 700, 944, 646}, MeetwinSizeCase{1000, 646, 944, 646}));

// The meeting list's start report frames the window at 944 x 646 (centred
// on the screen, which the offscreen platform keeps on it), however the user
// sized it in the meeting before.
TEST_F(MeetingWindowTest, EachStartFramesTheWindowAtTheStandardSize) {
  auto* list = orbui::OrbViewController::shareInstance<orbui::MeetingListViewController>();
  // The second round starts after a close and a new resize, so a frame set just once, when the
  // window is made, would not pass.
  for (int meeting = 0; meeting < 2; ++meeting) {
    window->setGeometry(20, 30, 1400, 900);
    drain();
    // Checks that the large size really took hold; without it the standard size found later would
    // prove nothing.
    ASSERT_EQ(window->geometry().size(), QSize(1400, 900));
    orb::OrbModel::setIsInMeeting(true);
    // The report goes to the list directly, so the list frames and opens the window itself,
    // without the fixture's own opening that sets the frame by hand.
    list->meetingStateChange(orb::MeetingListModel::kStateStarted, 0, 0, std::nullopt);
    drain();
    EXPECT_EQ(window->geometry().size(), QSize(944, 646)) << "meeting " << meeting;
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(view->isMeetingViewClosed);
    view->closeMeetingView();
    drain();
  }
}

TEST_F(MeetingWindowTest, EveryMeetingStartsFromTheBaseView) {
  OpenMeeting();
  // Each field is moved away from its starting value, so that a field the next start forgets to
  // reset is seen.
  view->isFullScreen = true;
  view->needTerminate = true;
  view->speakerViewCurrentPage = 3;
  view->speakerViewTotalPage = 4;
  view->galleryViewCurrentPage = 2;
  view->isFirstTimeToMute = false;
  model->meetingDetailData()->setIsSpeakerViewStyle(false);
  view->closeMeetingView();
  drain();
  OpenMeeting();
  EXPECT_FALSE(view->isFullScreen);
  EXPECT_FALSE(view->needTerminate);
  EXPECT_EQ(view->speakerViewCurrentPage, 0);
  // Page numbers count from 0 and page totals start at 1, so a fresh view stands on page 0 of one
  // page.
  EXPECT_EQ(view->speakerViewTotalPage, 1);
  EXPECT_EQ(view->galleryViewCurrentPage, 0);
  EXPECT_EQ(view->galleryViewTotalPage, 1);
  EXPECT_TRUE(view->isFirstTimeToMute);
  EXPECT_TRUE(model->meetingDetailData()->isSpeakerViewStyle());
  // No camera setting: the local picture is static.
  EXPECT_TRUE(model->meetingDetailData()->isStaticPicture());
  EXPECT_EQ(view->meetingTimeLabel->text(), QStringLiteral("00:00:00"));
  EXPECT_EQ(view->assistantScaleArary.size(), 7u);
  // One key monitor for every meeting.
  EXPECT_TRUE(view->hasKeyEventMonitor());
}

// "videoIsMirrored" off flips the local preview once; a later meeting with
// the setting on does not flip it back.
TEST_F(MeetingWindowTest, TheLocalPreviewIsFlippedOnceWithoutMirroring) {
  OpenMeeting();
  EXPECT_FALSE(view->isLocalPreviewFlipped);
  advance(500);  // the media's start
  EXPECT_TRUE(view->isLocalPreviewFlipped);
  view->closeMeetingView();
  drain();
  // The setting is changed between two meetings of one view, so the flag seen afterwards is what
  // the first meeting left, carried over the close.
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("videoIsMirrored", orb::PlistValue(true));
  OpenMeeting();
  advance(1'000);
  EXPECT_TRUE(view->isLocalPreviewFlipped);
}

TEST_F(MeetingWindowTest, OneKeyMonitorForEveryMeeting) {
  // If each start added a monitor and none was removed, the fourth meeting would see the one key
  // press and release four times, 8 events in place of 2.
  for (int meeting = 0; meeting < 3; ++meeting) {
    OpenMeeting();
    view->closeMeetingView();
    drain();
  }
  OpenMeeting();
  ASSERT_NE(window->windowHandle(), nullptr);
  // The counter runs on over the life of the view, so the test compares the difference and not the
  // total.
  const int before = view->keyEventsSeen;
  QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
  drain();
  // One press and one release, each once.
  EXPECT_EQ(view->keyEventsSeen - before, 2);
}

// A close from the windowed state resets the speaker line by the next drain; from full screen the
// flag drops at once but the reset waits 500 ms. The 499 + 1 steps pin down that delay.
TEST_F(MeetingWindowTest, ClosingFromFullScreenResetsTheSpeakerLinesHalfASecondLater) {
  OpenMeeting();
  view->speakerLabel->setText(QStringLiteral("当前发言: alice"));
  view->isFullScreen = true;
  view->closeMeetingView();
  drain();
  EXPECT_FALSE(view->isFullScreen);
  EXPECT_EQ(view->speakerLabel->text(), QStringLiteral("当前发言: alice"));
  advance(499);
  EXPECT_FALSE(SpeakerLineReset());
  advance(1);
  EXPECT_TRUE(SpeakerLineReset());
}

// ---- microphone and loudspeaker

TEST_F(MeetingWindowTest, TheMicrophoneButtonAndTheOneTimeHint) {
  OpenMeeting();
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  detail->setIsMute(false);
  // Volume 0 is the case in which unmuting has to pick a level itself; the slider must follow the
  // stored value.
  view->volumeValue = 0;
  Tag(100);  // mute: the hint, once a meeting
  EXPECT_TRUE(detail->isMute());
  EXPECT_EQ(ToastText(), QStringLiteral("按住空格键暂时开启麦克风"));
  // The notice is taken down by hand, so that the later empty text means no new hint and not one
  // that timed out.
  Toast()->dismissNow();
  Tag(100);  // unmute from volume 0: the slider at 128
  EXPECT_FALSE(detail->isMute());
  EXPECT_EQ(view->volumeValue, 128);
  EXPECT_EQ(view->menuExtendViewController->sliderValue(), 128);
  Tag(100);  // mute again: no second hint
  EXPECT_TRUE(detail->isMute());
  EXPECT_EQ(ToastText(), QString());
  // An audience member has no microphone.
  detail->setIsAudience(true);
  // The refusal must leave the state alone: the microphone was muted before the press, and a
  // toggle that got through would unmute it.
  Tag(100);
  EXPECT_TRUE(detail->isMute());
  EXPECT_EQ(ToastText(), QStringLiteral("您当前是观看方，暂无权限。"));
  detail->setIsAudience(false);
}

// ---- the clock

TEST_F(MeetingWindowTest, TheClockCountsSecondsAndHoursPastADay) {
  OpenMeeting();
  EXPECT_EQ(view->meetingTimeLabel->text(), QStringLiteral("00:00:00"));
  advance(1'000);
  EXPECT_EQ(view->meetingTimeLabel->text(), QStringLiteral("00:00:01"));
  EXPECT_EQ(view->meetingTimeCount, 1);
  // 25 * 3600 - 1 = 89,999 seconds, so the next tick makes 90,000 and the label reads 25:00:00.
  // Hours do not wrap at 24.
  view->meetingTimeCount = 25 * 3600 - 1;
  advance(1'000);
  EXPECT_EQ(view->meetingTimeLabel->text(), QStringLiteral("25:00:00"));
  // A second start without a close restarts the count on the running clock.
  view->initMeetingViewWithType(0);
  drain();
  EXPECT_EQ(view->meetingTimeCount, 0);
  // One second adds exactly 1. Had the second start put another clock beside the first, the count
  // would be 2.
  advance(1'000);
  EXPECT_EQ(view->meetingTimeCount, 1);
}

// ---- the start's requests

// Half a second after the view's start it asks the conference for its
// members and its information; the conference answers them only while the
// call is up, so a meeting that ended within that half second, or a view
// opened without a meeting, asks nothing.
struct MeetwinStartAskCase {
  // Label printed when a check fails, followed by the two conditions set within the first half
  // second and the number of each request expected.
  const char* what;
  bool closeView;
  bool inMeeting;
  int asked;
};

class MeetingWindowStartAskTest : public MeetingWindowTest, public ::testing::WithParamInterface<MeetwinStartAskCase> {};

TEST_P(MeetingWindowStartAskTest, TheStartAsksTheConferenceOnlyDuringTheMeeting) {
  const MeetwinStartAskCase& c = GetParam();
  OpenMeeting();
  if (c.closeView) view->closeMeetingView();
  // The meeting flag is set after the start and before the 500 ms pass, so the requests have to
  // look at the state when they are due and not when they were scheduled.
  orb::OrbModel::setIsInMeeting(c.inMeeting);
  drain();
  // Clears what the start and the close posted themselves, so the counts below hold just the
  // delayed requests.
  ClearPosted();
  advance(499);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_GetRangeTer_Req), 0) << c.what;
  advance(1);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_GetRangeTer_Req), c.asked) << c.what;
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_GetConfInfo_Cmd), c.asked) << c.what;
}

// In the last row the view stays open and only the meeting flag is off, so the flag alone must
// stop the requests, without help from the close.
INSTANTIATE_TEST_SUITE_P(Starts, MeetingWindowStartAskTest,
                         ::testing::Values(MeetwinStartAskCase{"the meeting goes on", false, true, 1},
                                           MeetwinStartAskCase{"the meeting ended at once", true, false, 0},
                                           MeetwinStartAskCase{"a view opened without a meeting", false, false, 0}));

// ---- the model's blocks

// The end report's state: only 1 closes the view.
class MeetingWindowEndStateTest : public MeetingWindowTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(MeetingWindowEndStateTest, OnlyStateOneOfTheRtcMeetingStateClosesTheView) {
  const int32_t state = GetParam();
  OpenMeeting();
  // Raised on another thread, as the bridge's events come: nothing happens
  // until the main queue runs.
  std::thread bridge([this, state] { model->rtcMeetingStateChangedBlock_.raise(state); });
  // Joining first makes sure the report has been raised in full. That the view is still open
  // afterwards is then due to the main queue and not to a slow thread.
  bridge.join();
  EXPECT_FALSE(view->isMeetingViewClosed);
  drain();
  EXPECT_EQ(view->isMeetingViewClosed, state == 1);
  EXPECT_EQ(window->isVisible(), state != 1);
}

INSTANTIATE_TEST_SUITE_P(States, MeetingWindowEndStateTest, ::testing::Values(0, 1, 2, 3));

struct MeetwinInviteCase {
  // Number of people invited; with an empty `notice` no message may show.
  uint64_t count;
  const char* notice;
};

class MeetingWindowInviteTest : public MeetingWindowTest, public ::testing::WithParamInterface<MeetwinInviteCase> {};

TEST_P(MeetingWindowInviteTest, TheInvitationNotice) {
  const MeetwinInviteCase& c = GetParam();
  OpenMeeting();
  model->inviteMembersInMeetingBlock_.raise(std::optional<std::string>("alice"), c.count);
  drain();
  // A count of 0 gives an empty string, which Qt compares equal to the null one that ToastText
  // returns when nothing shows.
  EXPECT_EQ(ToastText(), QString::fromUtf8(c.notice));
}

INSTANTIATE_TEST_SUITE_P(Counts, MeetingWindowInviteTest,
                         ::testing::Values(MeetwinInviteCase{0, ""}, MeetwinInviteCase{1, "正在邀请alice入会"},
                                           MeetwinInviteCase{3, "正在邀请alice等3人入会"}));

TEST_F(MeetingWindowTest, TheChairMutingNoticeIsForOthersOnly) {
  OpenMeeting(/*manager=*/true);
  // The chair gets the same report as the others; the role alone decides whether a notice appears.
  model->microphoneStateChangeBlock_.raise(true);
  drain();
  EXPECT_EQ(ToastText(), QString());
  model->meetingDetailData()->setIsManager(false);
  model->microphoneStateChangeBlock_.raise(true);
  drain();
  EXPECT_EQ(ToastText(), QStringLiteral("管理员已将您静音"));
  model->microphoneStateChangeBlock_.raise(false);
  drain();
  EXPECT_EQ(ToastText(), QStringLiteral("管理员已为您解除静音 "));
}

TEST_F(MeetingWindowTest, APoorNetworkNoticeAtMostEveryThirtySeconds) {
  OpenMeeting();
  auto* toast = Toast();
  model->poorNetworkBlock_.raise(true);
  drain();
  EXPECT_EQ(ToastText(), QStringLiteral("当前网络状态不佳"));
  EXPECT_TRUE(view->isPoorNetworkSleepingTime);
  toast->dismissNow();
  advance(10'000);
  model->poorNetworkBlock_.raise(true);
  drain();
  EXPECT_EQ(ToastText(), QString());
  // 10,000 + 21,000 = 31 seconds after the first notice, just past the limit. The report at 10
  // seconds must not restart the wait, or the limit would last until second 40 and the flag would
  // still be set here.
  advance(21'000);
  EXPECT_FALSE(view->isPoorNetworkSleepingTime);
  model->poorNetworkBlock_.raise(true);
  drain();
  EXPECT_EQ(ToastText(), QStringLiteral("当前网络状态不佳"));
  // A NO report in the gallery layout shows nothing.
  toast->dismissNow();
  // The limit has to run out first; otherwise it could be what keeps the next report silent, and
  // not the report's value or the layout.
  advance(31'000);
  model->meetingDetailData()->setIsSpeakerViewStyle(false);
  model->poorNetworkBlock_.raise(false);
  drain();
  EXPECT_EQ(ToastText(), QString());
}

TEST_F(MeetingWindowTest, TheMemberCountUpdateNeedsRegistrationProtocolTwo) {
  OpenMeeting();
  orbui::MeetingMemberViewController* members = view->meetingMemberViewController;
  ASSERT_NE(members, nullptr);
  // A count and a title the list's refresh replaces.
  members->meetingMemberCount = 5;
  members->meetingMemberTitleLabel->setText(QStringLiteral("与会方(5)"));
  orb::OrbModel::setRegisterProtocol(1);
  // All four flags are set and the count still stays at 5, so the protocol alone blocks the
  // refresh. Under protocol 2 the second flag is enough.
  model->meetingInfoUpdateBlock_.raise(true, true, true, true);
  drain();
  EXPECT_EQ(members->meetingMemberCount, 5);
  EXPECT_EQ(members->meetingMemberTitleLabel->text(), QStringLiteral("与会方(5)"));
  orb::OrbModel::setRegisterProtocol(2);
  model->meetingInfoUpdateBlock_.raise(false, true, false, false);
  drain();
  // The test gives the model no members, so a refresh that really ran turns the 5 into 0.
  EXPECT_EQ(members->meetingMemberCount, 0);
  EXPECT_EQ(members->meetingMemberTitleLabel->text(), QStringLiteral("与会方(0)"));
  // The protocol is static state of the model class and would carry over into later tests.
  orb::OrbModel::setRegisterProtocol(0);
}

TEST_F(MeetingWindowTest, AMuteReportReachesTheToolbarOutsideAnAudioMeeting) {
  OpenMeeting();
  // The 3 selects the mute report and the last argument is the new state; button state 1 stands
  // for muted and 0 for open.
  model->meetingDetailDataChangeBlock_.raise(0, 3, true);
  drain();
  EXPECT_TRUE(model->meetingConfigData()->isMute());
  EXPECT_EQ(view->meetingTabbarViewController->microphoneButton->state(), 1);
  model->meetingDetailDataChangeBlock_.raise(0, 3, false);
  drain();
  EXPECT_EQ(view->meetingTabbarViewController->microphoneButton->state(), 0);
  // In an audio meeting only the configuration follows.
  model->meetingConfigData()->setCurrentMeetingType(1);
  model->meetingDetailDataChangeBlock_.raise(0, 3, true);
  drain();
  EXPECT_TRUE(model->meetingConfigData()->isMute());
  EXPECT_EQ(view->meetingTabbarViewController->microphoneButton->state(), 0);
}

// The recording results: each action's result reaches the badge's state; an
// unknown action changes nothing.
TEST_F(MeetingWindowTest, EachRecordingResultReachesTheBadge) {
  OpenMeeting();
  orbui::RecStatusViewController* badge = view->recStatusViewController;
  ASSERT_NE(badge, nullptr);
  // The steps build on each other and must keep this order: 0 starts, 2 pauses, 3 resumes and 1
  // stops. A pause halts the ticking, and the file notice appears at the stop and not before.
  model->recordStateChangeBlock_.raise(0, true);
  drain();
  EXPECT_TRUE(badge->recordIsWorking());
  EXPECT_TRUE(badge->isTicking());
  EXPECT_FALSE(badge->isPaused());
  model->recordStateChangeBlock_.raise(2, true);
  drain();
  EXPECT_TRUE(badge->isPaused());
  EXPECT_FALSE(badge->isTicking());
  EXPECT_EQ(badge->statusText(), QStringLiteral("录像暂停"));
  model->recordStateChangeBlock_.raise(3, true);
  drain();
  EXPECT_FALSE(badge->isPaused());
  EXPECT_TRUE(badge->recordIsWorking());
  EXPECT_EQ(badge->lastNotice(), QString());
  model->recordStateChangeBlock_.raise(1, true);
  drain();
  EXPECT_FALSE(badge->recordIsWorking());
  EXPECT_FALSE(badge->isTicking());
  EXPECT_EQ(badge->lastNotice(), QStringLiteral("录像文件已生成，请联系企业管理员获取"));
  // Action 4 is none of them: the badge stays as it was.
  const bool working = badge->recordIsWorking();
  const bool paused = badge->isPaused();
  const QString status = badge->statusText();
  const bool shown = badge->isViewInSuperview();
  model->recordStateChangeBlock_.raise(4, true);
  drain();
  EXPECT_EQ(badge->recordIsWorking(), working);
  EXPECT_EQ(badge->isPaused(), paused);
  EXPECT_EQ(badge->statusText(), status);
  EXPECT_EQ(badge->isViewInSuperview(), shown);
}

TEST_F(MeetingWindowTest, SystemMessagesShowAndAnEmptyOneHidesTheBar) {
  OpenMeeting();
  model->systemMessageBlock_.raise(std::string("会议将在5分钟后开始录制"));
  drain();
  EXPECT_FALSE(view->systemMessageView->isHidden());
  EXPECT_EQ(view->systemMessageLabel->text(), QStringLiteral("系统消息: 会议将在5分钟后开始录制"));
  EXPECT_EQ(view->systemMessageArray.size(), 1u);
  // The empty message also empties the stored list, so the earlier text cannot come back when the
  // bar is shown again.
  model->systemMessageBlock_.raise(std::string());
  drain();
  EXPECT_TRUE(view->systemMessageView->isHidden());
  EXPECT_TRUE(view->systemMessageArray.empty());
}

struct MeetwinJoinNoticeCase {
  // Kind of the message (0 is a join, 1 a leave) and the meeting's age in seconds when it arrives.
  int32_t kind;
  int32_t seconds;
  bool audienceMeeting;
  const char* notice;
};

class MeetingWindowJoinNoticeTest : public MeetingWindowTest,
                                    public ::testing::WithParamInterface<MeetwinJoinNoticeCase> {};

TEST_P(MeetingWindowJoinNoticeTest, JoinAndLeaveNoticesAfterTheFirstSeconds) {
  const MeetwinJoinNoticeCase& c = GetParam();
  OpenMeeting();
  model->meetingDetailData()->setIsbEnableAudience(c.audienceMeeting);
  // The count is written directly in place of advancing the clock, so no other timer runs before
  // the message.
  view->meetingTimeCount = c.seconds;
  model->meetingMessageBlock_.raise(c.kind, std::optional<std::string>("bob"));
  drain();
  EXPECT_EQ(ToastText(), QString::fromUtf8(c.notice));
  model->meetingDetailData()->setIsbEnableAudience(false);
}

// The limit lies between the first two rows: at 3 seconds a join is silent, at 4 it shows. With
// the audience enabled a join stays silent even at 9 seconds, and the kinds 9 and 11 have no
// notice.
INSTANTIATE_TEST_SUITE_P(Notices, MeetingWindowJoinNoticeTest,
                         ::testing::Values(MeetwinJoinNoticeCase{0, 3, false, ""},
                                           MeetwinJoinNoticeCase{0, 4, false, "bob 加入会议"},
                                           MeetwinJoinNoticeCase{1, 9, false, "bob 退出会议"},
                                           MeetwinJoinNoticeCase{0, 9, true, ""},
                                           MeetwinJoinNoticeCase{9, 9, false, ""},
                                           MeetwinJoinNoticeCase{11, 9, false, ""}));

TEST_F(MeetingWindowTest, ABlockAfterTheViewIsGoneDoesNothing) {
  OpenMeeting();
  model->rtcMeetingStateChangedBlock_.raise(1);  // waits on the main queue
  // Releasing drains the queue after the view is gone, so the waiting report runs at that moment
  // and must not touch the view.
  ReleaseWindow();
  // Both pointers now refer to released objects. The tear-down releases by type and not through
  // them, so null is fine there.
  view = nullptr;
  window = nullptr;
  drain();
  // The model's blocks stay installed, and run into nothing.
  model->poorNetworkBlock_.raise(true);
  drain();
  // Getting here without a crash is the result that is tested.
  SUCCEED();
}

// ---- the window

TEST_F(MeetingWindowTest, TheCloseButtonOpensThePromptAndKeepsTheWindow) {
  OpenMeeting();
  // Qt returns false from close() when the window refuses the close event; the user's answer to
  // the prompt decides instead.
  EXPECT_FALSE(window->close());
  drain();
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(view->confirmEndMeetingAlertView->isHidden());
  EXPECT_FALSE(view->needTerminate);
}

TEST_F(MeetingWindowTest, FrameNoticesOnResize) {
  OpenMeeting();
  MeetwinFrameNotes notes;
  window->windowDidResize();  // 944 x 646: not the screen's size
  window->windowDidResize();  // within 0.05 s: nothing
  // The first resize notifies at once. The second falls within 50 ms and is held back, then sent
  // when that time is over, so the last size of a drag is still reported.
  EXPECT_EQ(notes.notes, std::vector<std::string>{"WindowFrameChanged NO"});
  advance(50);
  EXPECT_EQ(notes.notes, (std::vector<std::string>{"WindowFrameChanged NO", "WindowFrameChanged NO"}));
  EXPECT_FALSE(window->isChangingWindowFrame);

  notes.notes.clear();
  // Giving the screen the window's own size makes the same resize count as full screen, with no
  // real change of the window.
  window->setMainScreenFrameForTesting(QRect(QPoint(0, 0), window->size()));
  window->windowDidResize();
  window->windowDidResize();
  // At the screen's size both calls notify at once; the 50 ms limit does not hold the second one
  // back.
  EXPECT_EQ(notes.notes, (std::vector<std::string>{"WindowFrameChanged YES", "WindowFrameChanged YES"}));
  EXPECT_TRUE(window->isFullScreen);
  EXPECT_EQ(window->windowWillResize(window->size()), window->size());
  window->windowWillExitFullScreen();
  // The flag is up just between the will-exit and did-exit calls, which send one notice each.
  EXPECT_TRUE(window->getFullScreenStateChange());
  window->windowDidExitFullScreen();
  EXPECT_FALSE(window->getFullScreenStateChange());
  EXPECT_EQ(notes.notes, (std::vector<std::string>{"WindowFrameChanged YES", "WindowFrameChanged YES",
                                                   "WindowFrameWillChange YES", "WindowDidExitFullScreen YES"}));
}

TEST_F(MeetingWindowTest, OcclusionFollowsOnlyAnOpenView) {
  OpenMeeting();
  window->windowDidChangeOcclusionState(false);
  drain();
  EXPECT_TRUE(view->isMeetingWindowMinimize);
  view->closeMeetingView();
  drain();
  // Cleared after the close, so that a window still passing its state to a closed view would set
  // it again and be noticed.
  view->isMeetingWindowMinimize = false;
  window->windowDidChangeOcclusionState(false);
  drain();
  EXPECT_FALSE(view->isMeetingWindowMinimize);
}

TEST_F(MeetingWindowTest, NoNoticeWhileTheWindowIsMinimised) {
  OpenMeeting();
  window->windowDidMiniaturize();
  drain();
  EXPECT_TRUE(view->isMeetingWindowMinimize);
  view->showAlertView(QStringLiteral("当前网络状态不佳"));
  EXPECT_EQ(ToastText(), QString());
  window->windowDidDeminiaturize();
  drain();
  EXPECT_FALSE(view->isMeetingWindowMinimize);
  // The notice refused while the window was minimised is dropped, not kept for when it comes back.
  EXPECT_EQ(ToastText(), QString());
}

// ---- quit and sleep

TEST_F(MeetingWindowTest, TheApplicationsQuitLeavesTheMeetingAndClosesAtOnce) {
  OpenMeeting();
  view->quitMeetingForTermination();
  // Unlike an ordinary leave, the view is closed by this drain, with no end report and no ten
  // second wait.
  drain();
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd), 1);
  EXPECT_TRUE(view->isMeetingViewClosed);
  EXPECT_FALSE(window->isVisible());
  // Closed already: a second quit sends nothing.
  ClearPosted();
  view->quitMeetingForTermination();
  drain();
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd), 0);
}

TEST_F(MeetingWindowTest, SleepLeavesTheMeetingOnlyDuringOne) {
  OpenMeeting();
  // The view stays open while the meeting flag is off, so it is the flag and not the view that
  // decides whether sleep sends a hang-up.
  orb::OrbModel::setIsInMeeting(false);
  view->receiveSleepNote();
  drain();
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd), 0);
  EXPECT_EQ(view->closeMeetingTimer, nullptr);

  orb::OrbModel::setIsInMeeting(true);
  view->receiveScreensSleepNote();
  drain();
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd), 1);
  // With no end report from the media, the leave that sleep started ends in the same forced close
  // after ten seconds.
  advance(10'000);
  EXPECT_TRUE(view->isMeetingViewClosed);
}

}  // namespace
}  // namespace orbuitest
