// Screen sharing and recording on the real meeting model (adapters and
// client API over the bus harness) with the bridge's devices stand-in: the
// share button and its prompt, the conference's sending report (2040) that
// starts the share, the windows of a share and the capture that leaves the
// sharing panel out, the stop, the sharing toolbar's buttons, the
// permission alerts and the cloud recording.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <array>
#include <functional>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_sharing_fixture.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpanels/recstatusviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "mtapi/apistruct_structconf.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"
#include "orb/versionutil.h"

namespace orbuitest {
namespace {

using orbui::MeetingSharingViewController;
using orbui::MeetingSharingWindowController;
using orbui::RecStatusViewController;

// Counts matches that do not overlap: the search goes on behind the end of the last hit, so "aa"
// is found twice in "aaaa". The step is the length of `text`, so `text` must not be empty. The
// tests use it on captured stderr, where a count of 1 also proves that a line was not written
// twice.
int SharingCountIn(const std::string& out, const std::string& text) {
  int n = 0;
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size())) ++n;
  return n;
}

// The record id as a fixed 33-byte body for Feed(). The array starts zero-filled and at most 32
// bytes are copied, so the last byte stays 0 whatever the length: "rec-7" fills 5 bytes and leaves
// 28 zeros, a 40-character id is cut to 32, and an empty id gives zeros throughout.
std::array<char, 33> SharingRecordId(const std::string& id) {
  std::array<char, 33> out{};
  std::memcpy(out.data(), id.data(), std::min<size_t>(id.size(), 32));
  return out;
}

// Adds to the open sharing meeting two members, a clean record of device calls and posted
// messages, and short forms of the steps the tests repeat. A test can therefore compare
// rtcDevices.calls as a whole list and expect exact counts of posted commands.
class MeetingSharingTest : public MeetingSharingFixture {
 protected:
  void SetUp() override {
    MeetingSharingFixture::SetUp();
    // A fatal failure in the base set-up returns only from that function. Without this check the
    // lines below would go on with a model or view that may not have been set up.
    if (HasFatalFailure()) return;
    AddMembers(2);
    // Clearing comes last, so whatever opening the meeting asked of the devices or posted is not
    // counted as the test's own doing.
    rtcDevices.calls.clear();
    ClearPosted();
  }

  // Replaces the model's members rather than adding to them: after AddMembers(5) and AddMembers(6)
  // there are 6. The new ones are terminals 2 and up on MCU 1.
  void AddMembers(int n) { sharingsteps::SetSharingMembers(*model, n); }
  // The conference's report of this terminal's content stream (2040).
  void SendingReport(bool sending) {
    // The queues run before this returns, so callers may check the windows and the model right
    // after it.
    Feed(2040, sharingsteps::SendingStatus(sending));
    drain();
  }
  // The share button, the prompt's confirm and the conference's yes.
  void StartSharing() {
    // An ASSERT inside StartShare returns only from StartShare; the macro notices it and returns
    // from here as well. Device calls and posted messages of the start stay recorded, so tests
    // that count what follows clear them first.
    ASSERT_NO_FATAL_FAILURE(sharingsteps::StartShare(*view, *model, [this] { drain(); },
                                                     [this](bool sending) { SendingReport(sending); }));
  }
  // Hands the tag to the view as a press on the meeting's toolbar would, without a click on a
  // button. The tests use 105 for the share button and 112 for the record button.
  void Tag(int64_t tag) {
    view->meetingTabBarViewController(view->meetingTabbarViewController, 0, tag);
    drain();
  }
  MeetingSharingViewController* Sharing() { return MeetingSharingViewController::shareInstance(); }
  // The border belongs to one shared window and not to this test's view, which is why the
  // fixture's TearDown hides it.
  QWidget* Border() { return MeetingSharingWindowController::shareInstance(); }
  // The device call expected for a start of the capture with the sharing panel left out. It reads
  // the id of the panel that exists now, so it may be called only once a share has made a panel,
  // and it gives another text after a second start has replaced that panel.
  std::string Started() {
    return "startDesktopCapturerWithExcludedWindowId " +
           std::to_string(static_cast<uint64_t>(view->meetingSharingPanel->winId()));
  }
};

// ---- the button and the prompt

struct SharingPromptCase {
  // Names the row in a failure message; the four fields after it are the state set before the
  // button is pressed.
  const char* what;
  bool audience;
  // The rows show its effect: with 0 a participant who is not the speaker is refused, with 2 the
  // same participant gets the prompt.
  int32_t mode;
  bool speaker;
  // Another share is being received. The prompt then asks whether to go on, and its button reads
  // "确定" in place of "共享".
  bool receiving;
  QString notice;  // empty: the prompt shows
  QString text;
  QString button;
};

TEST_F(MeetingSharingTest, TheShareButtonAsksFirstOrSaysWhyNot) {
  const SharingPromptCase cases[] = {
      {"an audience member", true, 1, false, false, QStringLiteral("您当前是观看方，暂无权限。"), {}, {}},
      {"only the speaker may share", false, 0, false, false, QStringLiteral("当前只有发言人可以发起共享"), {}, {}},
      {"the speaker where only the speaker may",
       false,
       0,
       true,
       false,
       {},
       QStringLiteral("正在准备共享您的屏幕，请注意保护个人敏感信息"),
       QStringLiteral("共享")},
      {"anyone where everyone may",
       false,
       2,
       false,
       false,
       {},
       QStringLiteral("正在准备共享您的屏幕，请注意保护个人敏感信息"),
       QStringLiteral("共享")},
      {"while another share is shown",
       false,
       1,
       true,
       true,
       {},
       QStringLiteral("正在接收桌面共享，您是否要继续？"),
       QStringLiteral("确定")},
  };
  auto detail = model->meetingDetailData();
  for (const SharingPromptCase& c : cases) {
    // Each row sets all four inputs, so none depends on what the row before it left in the model.
    detail->setIsAudience(c.audience);
    detail->setAssistantStreamMode(c.mode);
    detail->setIsSpeaker(c.speaker);
    model->setIsRtcPlayAssistantStream(c.receiving);
    // A prompt left up by the row before would pass for this row's own.
    view->confirmShareScreenAlertView->hide();
    // The notice is seen only through the log line it writes. The capture spans just this one
    // press, and gtest allows a single stderr capture at a time, so it must be fetched before the
    // next one starts.
    testing::internal::CaptureStderr();
    Tag(105);
    const std::string out = testing::internal::GetCapturedStderr();
    if (c.notice.isEmpty()) {
      EXPECT_FALSE(view->confirmShareScreenAlertView->isHidden()) << c.what;
      EXPECT_EQ(view->confirmShareScreenLabel->text(), c.text) << c.what;
      EXPECT_EQ(view->confirmShareScreenButton->text(), c.button) << c.what;
    } else {
      EXPECT_TRUE(view->confirmShareScreenAlertView->isHidden()) << c.what;
      // Searching with the prefix ties the text to the alert itself, and the count of 1 rules out
      // a second alert.
      EXPECT_EQ(SharingCountIn(out, "showAlertView alertString = " + c.notice.toStdString()), 1) << c.what;
    }
  }
  // The receiving state of the last row is taken back, but its prompt is still up: that is the
  // prompt the cancel button closes below.
  model->setIsRtcPlayAssistantStream(false);
  detail->setIsAudience(false);
  // Cancel: hidden, nothing asked.
  testing::internal::CaptureStderr();
  view->cancelShareScreenButton->click();
  drain();
  EXPECT_EQ(SharingCountIn(testing::internal::GetCapturedStderr(), "setSendAssistantStream"), 0);
  // The log shows that the model was not asked, this count that no command went out to the
  // conference either.
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd), 0);
  EXPECT_TRUE(view->confirmShareScreenAlertView->isHidden());
}

TEST_F(MeetingSharingTest, ConfirmingAsksForTheStreamAndTheConferencesYesStartsTheShare) {
  RoomInformation();
  // The toolbar's video list not collapsed (as a first share finds it).
  Sharing()->showVideoListView->hide();
  Tag(105);
  testing::internal::CaptureStderr();
  view->confirmShareScreenButton->click();
  drain();
  EXPECT_EQ(SharingCountIn(testing::internal::GetCapturedStderr(), "setSendAssistantStream:1"), 1);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd), 1) << "the conference's command goes out";
  EXPECT_TRUE(view->confirmShareScreenAlertView->isHidden());
  // Nothing changes until the conference answers.
  EXPECT_FALSE(model->meetingDetailData()->isSharing());
  // The capture waits for the conference's report as well; pressing the confirm button alone must
  // not touch the devices.
  EXPECT_TRUE(rtcDevices.calls.empty());

  SendingReport(true);
  auto detail = model->meetingDetailData();
  EXPECT_TRUE(detail->isSharing());
  // Not set by a start. It tells a stop by the user from one by the conference, which decides
  // whether the later "no" report brings a notice.
  EXPECT_FALSE(view->isActiveStopSharing);
  EXPECT_FALSE(window->isVisible());
  // The border: the screen's frame, on top; the toolbar's panel over it.
  EXPECT_TRUE(Border()->isVisible());
  // The expected sizes are those of the whole 1920 x 1080 test screen, so a screen of another size
  // would fail this and the panel's check below.
  EXPECT_EQ(Border()->geometry(), QRect(0, 0, 1920, 1080));
  ASSERT_NE(view->backgroundView, nullptr);
  EXPECT_EQ(view->backgroundView->size(), QSize(1920, 1080));
  ASSERT_NE(view->meetingSharingPanel, nullptr);
  EXPECT_TRUE(view->meetingSharingPanel->isVisible());
  EXPECT_EQ(view->meetingSharingPanel->geometry(), QRect(0, 0, 1920, 1080));
  EXPECT_EQ(Sharing()->window(), view->meetingSharingPanel.data());
  EXPECT_TRUE(view->meetingSharingPanel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // Shown without taking the focus; a click on it takes the keyboard.
  EXPECT_TRUE(view->meetingSharingPanel->testAttribute(Qt::WA_ShowWithoutActivating));
  // The pointer reaches the shared screen beside the toolbar's controls.
  EXPECT_FALSE(view->meetingSharingPanel->mask().isEmpty());
  // The middle of the screen (1920 / 2, 1080 / 2) has no toolbar control, so it must lie outside
  // the mask, while the middle of the speaker label must lie inside it.
  EXPECT_FALSE(view->meetingSharingPanel->mask().contains(QPoint(960, 540)));
  EXPECT_TRUE(view->meetingSharingPanel->mask().contains(Sharing()->speakerLabel->geometry().center()));
  // The capture leaves exactly the panel's window out.
  EXPECT_EQ(rtcDevices.calls, std::vector<std::string>{Started()});
  EXPECT_TRUE(view->isDesktopCaptureStarted());
  // The toolbar carries the meeting's state.
  EXPECT_EQ(Sharing()->meetingName(), view->meetingTitleLabel->text());
  EXPECT_TRUE(Sharing()->isApplySpeakerShown());
  // The video list lies in the toolbar's panel.
  ASSERT_NE(view->smallVideoListViewController, nullptr);
  // The list is the same widget the meeting window uses, moved into the toolbar and shown there,
  // not a second one.
  EXPECT_TRUE(Sharing()->isAncestorOf(view->smallVideoListViewController));
  EXPECT_FALSE(view->smallVideoListViewController->isHidden());
  // The two members of the set-up fit on one page of five.
  EXPECT_EQ(view->speakerViewTotalPage, 1);
  // A second later the share goes out: no failure.
  testing::internal::CaptureStderr();
  advance(1000);
  EXPECT_EQ(SharingCountIn(testing::internal::GetCapturedStderr(), "发送共享失败"), 0);
}

TEST_F(MeetingSharingTest, StoppingFromTheToolbarGivesTheWindowBackAndTheReportClosesTheBorderSilently) {
  StartSharing();
  // A size other than the one expected below, so that 944 x 646 can only come from the stop and
  // not from the window having kept its size.
  window->resize(1200, 800);
  rtcDevices.calls.clear();
  ClearPosted();
  testing::internal::CaptureStderr();
  Sharing()->buttonClickedWithTag(MeetingSharingViewController::kTagStopShare);
  drain();
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rtcDevices.calls, std::vector<std::string>{"stopDesktopCapturer"});
  EXPECT_EQ(SharingCountIn(out, "setSendAssistantStream:0"), 1);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd), 1) << "the stop goes out";
  // Still set when the conference's "no" arrives below, which then closes the border without a
  // word. In the next test the same report comes without a stop by the user and does bring the
  // notice.
  EXPECT_TRUE(view->isActiveStopSharing);
  // The stop takes effect at once, before the conference has answered; a start, in contrast, waits
  // for the answer.
  EXPECT_FALSE(model->meetingDetailData()->isSharing());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->size(), QSize(944, 646));
  EXPECT_FALSE(view->meetingSharingPanel->isVisible());
  // The conference's no: the border goes, no notice.
  testing::internal::CaptureStderr();
  SendingReport(false);
  out = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(Border()->isVisible());
  EXPECT_EQ(SharingCountIn(out, "共享发送已停止"), 0);
  // The report must not run the stop a second time, as the user's stop has already ended the
  // capture and given the window back.
  EXPECT_EQ(SharingCountIn(out, "stopShareButtonClicked"), 0);
}

TEST_F(MeetingSharingTest, TheConferenceStoppingAShareSaysSoAndStopsIt) {
  StartSharing();
  rtcDevices.calls.clear();
  testing::internal::CaptureStderr();
  // The same report as after a user's stop, but nobody pressed stop here, so this one has to do
  // the whole work: notice, border, capture, model state and window.
  SendingReport(false);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(SharingCountIn(out, "showAlertView alertString = 共享发送已停止"), 1);
  EXPECT_FALSE(Border()->isVisible());
  EXPECT_EQ(rtcDevices.calls, std::vector<std::string>{"stopDesktopCapturer"});
  EXPECT_FALSE(model->meetingDetailData()->isSharing());
  EXPECT_TRUE(window->isVisible());
}

TEST_F(MeetingSharingTest, PressingShareWhileSharingStopsWithoutAPrompt) {
  StartSharing();
  rtcDevices.calls.clear();
  // Makes sure that a visible prompt at the end could only come from this press.
  view->confirmShareScreenAlertView->hide();
  view->shareButtonClicked();
  drain();
  EXPECT_TRUE(view->confirmShareScreenAlertView->isHidden());
  EXPECT_EQ(rtcDevices.calls, std::vector<std::string>{"stopDesktopCapturer"});
  EXPECT_FALSE(model->meetingDetailData()->isSharing());
}

TEST_F(MeetingSharingTest, AShareInFullScreenLeavesItFirstAndAsksASecondLater) {
  // Only the view's flag is set, which is enough to send the confirm button down the delayed path;
  // the window itself is not put into full screen.
  view->isFullScreen = true;
  Tag(105);
  testing::internal::CaptureStderr();
  view->confirmShareScreenButton->click();
  drain();
  EXPECT_EQ(SharingCountIn(testing::internal::GetCapturedStderr(), "setSendAssistantStream:1"), 0);
  testing::internal::CaptureStderr();
  // 999 ms and then 1 ms pin the delay to exactly 1000 ms: a request that came early would show in
  // this capture, one that came late would be missing from the next.
  advance(999);
  EXPECT_EQ(SharingCountIn(testing::internal::GetCapturedStderr(), "setSendAssistantStream:1"), 0);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd), 0);
  testing::internal::CaptureStderr();
  advance(1);
  EXPECT_EQ(SharingCountIn(testing::internal::GetCapturedStderr(), "setSendAssistantStream:1"), 1);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd), 1);
  // Put back by hand, since the flag was set by hand and the tear-down still works on this view.
  view->isFullScreen = false;
}

TEST_F(MeetingSharingTest, TheStreamAskedForAfterTheMeetingClosedIsNotAsked) {
  view->isFullScreen = true;
  Tag(105);
  view->confirmShareScreenButton->click();
  drain();
  // Closes the meeting between the confirm and the delayed request. The full second then passes,
  // so the step comes due and has to notice by itself that its meeting is gone.
  view->closeMeetingView();
  drain();
  testing::internal::CaptureStderr();
  advance(1000);
  EXPECT_EQ(SharingCountIn(testing::internal::GetCapturedStderr(), "setSendAssistantStream:1"), 0);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd), 0);
  view->isFullScreen = false;
}

TEST_F(MeetingSharingTest, AShareWithTheParticipantsColumnOpenRemovesTheColumn) {
  auto* members = orbui::MeetingMemberViewController::shareInstance();
  members->addToView(view);
  // The state of an open column is built by hand: the panel in the view, the flag, and a minimum
  // width of 944 + 300 = 1244. The share must undo all three, or the window could not shrink back
  // to 944 after it.
  view->isMeetingMemberViewShow = true;
  window->setMinimumSize(944 + 300, 646);
  StartSharing();
  EXPECT_FALSE(members->isViewInSuperview());
  EXPECT_FALSE(view->isMeetingMemberViewShow);
  EXPECT_EQ(window->minimumSize(), QSize(944, 646));
}

// The column the user had open before a share is open again when the share
// ends (by the toolbar's stop, clicked).
TEST_F(MeetingSharingTest, TheParticipantsColumnOpenBeforeAShareIsOpenAgainAfterIt) {
  ASSERT_NE(view->meetingTabbarViewController, nullptr);
  orbui::MeetingMemberViewController* members = view->meetingMemberViewController;
  ASSERT_NE(members, nullptr);
  // The toolbar's participants button (the chair's opens its menu first:
  // its participants' item).
  const auto participants = [this] {
    // Works as a switch: the first call opens the column, the later one closes it. The ASSERTs
    // here return only from the lambda, so its callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
    // the test too.
    ASSERT_TRUE(clickWidgetAsUser(view->meetingTabbarViewController->meetingMemberButton));
    drain();
    if (view->meetingManageView != nullptr && view->meetingManageView->isVisible()) {
      ASSERT_TRUE(clickWidgetAsUser(view->meetingMemberButton));
      drain();
    }
    advance(1000);  // a meeting with an audience fills the panel a moment later
  };
  ASSERT_NO_FATAL_FAILURE(participants());
  // Without this a click that opened nothing would let the rest pass for the wrong reason: the
  // column would be closed during the share anyway.
  ASSERT_TRUE(view->isMeetingMemberViewShow) << "the click opened nothing";
  ASSERT_TRUE(members->isViewInSuperview());
  ASSERT_EQ(members->window(), window);
  StartSharing();
  ASSERT_FALSE(members->isViewInSuperview());
  ASSERT_TRUE(clickWidget(Sharing()->shareButton));
  drain();
  ASSERT_FALSE(model->meetingDetailData()->isSharing());
  // The conference's answer to the stop comes before the checks, so they see the state in which
  // the share is over for both sides.
  SendingReport(false);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(members->isViewInSuperview()) << "the column stayed closed after the share";
  EXPECT_EQ(members->window(), window);
  EXPECT_TRUE(members->isVisible());
  EXPECT_TRUE(view->isMeetingMemberViewShow);

  // Closed before the next share: it stays closed after it.
  ASSERT_NO_FATAL_FAILURE(participants());
  // The second call closed the column. What counts after the next share is this latest state, not
  // that the column was once reopened.
  ASSERT_FALSE(members->isViewInSuperview());
  StartSharing();
  ASSERT_TRUE(clickWidget(Sharing()->shareButton));
  drain();
  SendingReport(false);
  EXPECT_FALSE(members->isViewInSuperview());
  EXPECT_FALSE(view->isMeetingMemberViewShow);
}

TEST_F(MeetingSharingTest, TheSharingListHasAPageForEveryFiveMembers) {
  // Members and expected pages: the count divided by five and rounded up, with both sides of each
  // step. 5 members fill one page, the 6th opens a second, 10 fill two and the 11th opens a third.
  const std::pair<int, int> cases[] = {{1, 1}, {5, 1}, {6, 2}, {10, 2}, {11, 3}};
  for (const auto& [members, pages] : cases) {
    AddMembers(members);
    // Starts the sharing windows directly, without the prompt or the conference. Because
    // AddMembers replaces the members, the page count must be worked out anew on each start and
    // the current page go back to 0.
    view->startSharingAction();
    drain();
    EXPECT_EQ(view->speakerViewTotalPage, pages) << members;
    EXPECT_EQ(view->speakerViewCurrentPage, 0);
  }
}

TEST_F(MeetingSharingTest, ASecondStartMakesANewPanelAndLeavesItOut) {
  StartSharing();
  // Kept only to be compared with the new panel's address; it is not followed after the second
  // start.
  const QWidget* first = view->meetingSharingPanel.data();
  view->startSharingAction();
  drain();
  ASSERT_NE(view->meetingSharingPanel, nullptr);
  EXPECT_NE(view->meetingSharingPanel.data(), first);
  // One call from StartSharing() and one from the second start. The last must name the new panel's
  // window id, or the new toolbar would appear in the shared picture.
  ASSERT_EQ(rtcDevices.calls.size(), 2u);
  EXPECT_EQ(rtcDevices.calls.back(), Started());
}

struct SharingCheckCase {
  const char* what;
  bool receiving;
  // Set after the start has succeeded, so it is the state the check finds a second later.
  bool sendingAfter;
  bool captureStarts;
  // How many "发送共享失败" notices that check must give.
  int failures;
};

TEST_F(MeetingSharingTest, ASecondAfterTheStartAShareThatDoesNotGoOutFails) {
  const SharingCheckCase cases[] = {
      {"going out", false, true, true, 0},
      {"stopped going out", false, false, true, 1},
      {"a received share blocks it", true, true, true, 1},
  };
  auto detail = model->meetingDetailData();
  for (const SharingCheckCase& c : cases) {
    rtcDevices.commandSucceeds = c.captureStarts;
    // Cleared before the conference's yes and set to the row's value only after it. The share
    // therefore starts the same way in each row, and only the check a second later sees the
    // difference.
    detail->setIsReceivingAssistantStream(false);
    SendingReport(true);
    detail->setIsReceivingAssistantStream(c.receiving);
    detail->setIsSendingAssistantStream(c.sendingAfter);
    testing::internal::CaptureStderr();
    advance(1000);
    EXPECT_EQ(SharingCountIn(testing::internal::GetCapturedStderr(), "showAlertView alertString = 发送共享失败"),
              c.failures)
        << c.what;
    // The windows stay up: the conference's later report takes them down.
    EXPECT_TRUE(Border()->isVisible()) << c.what;
  }
  rtcDevices.commandSucceeds = true;
}

// The three ways a share can fail after the confirm button: the conference reports "no", it
// reports nothing until the wait runs out, or it reports "yes" and the capture command then fails
// on the device.
enum class ShareFailure { kRefused, kUnanswered, kCaptureFails };

struct FailedShareCase {
  const char* what;
  ShareFailure failure;
  bool afterAStoppedShare;  // the user stopped a share before this one
};

// A share that fails is taken back at once, whichever way it fails: no
// border, no sharing toolbar, no capture left running, the gallery as it
// was without the small-video column over it, the meeting window back and
// one "发送共享失败" (also after the user stopped an earlier share).
TEST_F(MeetingSharingTest, AFailedShareIsTakenBackAtOnceAndSaysSo) {
  const FailedShareCase cases[] = {
      {"never answered in a fresh meeting", ShareFailure::kUnanswered, false},
      {"refused", ShareFailure::kRefused, false},
      {"refused after a stopped share", ShareFailure::kRefused, true},
      {"never answered", ShareFailure::kUnanswered, false},
      {"never answered after a stopped share", ShareFailure::kUnanswered, true},
      {"the capture does not start", ShareFailure::kCaptureFails, false},
      {"the capture does not start after a stopped share", ShareFailure::kCaptureFails, true},
  };
  auto detail = model->meetingDetailData();
  for (const FailedShareCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The row before may have left the devices failing, and the earlier share below needs a
    // capture that starts.
    rtcDevices.commandSucceeds = true;
    if (c.afterAStoppedShare) {
      StartSharing();
      Sharing()->buttonClickedWithTag(MeetingSharingViewController::kTagStopShare);
      drain();
      SendingReport(false);
      // This flag silences the "no" after a user's stop. It has to be set here for the row to mean
      // anything: left over from the earlier share, it must not silence the failure of the next
      // one.
      ASSERT_TRUE(view->isActiveStopSharing);
      advance(1000);  // the earlier share's own check is over
    }
    // The gallery with the small-video list hidden is the state to come back to. A share that goes
    // through moves that list into its toolbar and shows it, so taking a share back has to undo
    // this as well.
    view->changeGalleryStyleButtonClicked();
    drain();
    ASSERT_FALSE(detail->isSpeakerViewStyle());
    ASSERT_NE(view->smallVideoListViewController, nullptr);
    view->smallVideoListViewController->hide();
    rtcDevices.calls.clear();
    // Set only now, after the optional earlier share, which needed a working capture.
    rtcDevices.commandSucceeds = c.failure != ShareFailure::kCaptureFails;
    Tag(105);
    testing::internal::CaptureStderr();
    view->confirmShareScreenButton->click();
    drain();
    switch (c.failure) {
      case ShareFailure::kRefused:
        SendingReport(false);
        break;
      case ShareFailure::kUnanswered:
        // The request is given up between 14 and 15 seconds (14000 + 1000 ms). Fetching the first
        // capture ends it, so a new one is opened for the last second; the fetch after the switch
        // thus finds an open capture in all three branches.
        advance(14000);
        EXPECT_EQ(SharingCountIn(testing::internal::GetCapturedStderr(), "发送共享失败"), 0) << "still waiting";
        testing::internal::CaptureStderr();
        advance(1000);
        break;
      case ShareFailure::kCaptureFails:
        SendingReport(true);
        break;
    }
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(SharingCountIn(out, "showAlertView alertString = 发送共享失败"), 1);
    // That notice belongs to a share that was running and got stopped. A share that never came
    // about must report its failure only.
    EXPECT_EQ(SharingCountIn(out, "共享发送已停止"), 0);
    EXPECT_FALSE(detail->isSharing());
    EXPECT_FALSE(Border()->isVisible());
    // In a fresh meeting no panel need exist when the request fails before a start; after an
    // earlier share there may be one, which must be hidden.
    EXPECT_TRUE(view->meetingSharingPanel == nullptr || !view->meetingSharingPanel->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(detail->isSpeakerViewStyle()) << "the gallery as it was";
    EXPECT_TRUE(view->smallVideoListViewController->isHidden()) << "no small-video column over the gallery";
    EXPECT_FALSE(view->isDesktopCaptureStarted());
    if (c.failure == ShareFailure::kCaptureFails) {
      // Only here had the conference said yes, so only here is a stream already going out that
      // must be stopped along with the windows.
      EXPECT_EQ(SharingCountIn(out, "setSendAssistantStream:0"), 1) << "the stream the conference started is stopped";
      // The check a second later and the conference's "no" to the stop add nothing.
      testing::internal::CaptureStderr();
      advance(1000);
      SendingReport(false);
      out = testing::internal::GetCapturedStderr();
      EXPECT_EQ(SharingCountIn(out, "showAlertView"), 0);
    }
    // Nothing more comes of the failed request.
    testing::internal::CaptureStderr();
    // 16 seconds is longer than the 15 the request waits for an answer, so a wait that was not
    // ended with the failure would run out in here and give a second notice.
    advance(16000);
    EXPECT_EQ(SharingCountIn(testing::internal::GetCapturedStderr(), "发送共享失败"), 0);
    if (c.failure == ShareFailure::kUnanswered) {
      // A yes that comes after all starts no share: its stream is stopped, and its "no" shows nothing.
      rtcDevices.calls.clear();
      testing::internal::CaptureStderr();
      // The late yes is followed by a full second, to cover the check that comes a second after a
      // start, and then by the "no" that answers the stop. None of the three may show an alert.
      SendingReport(true);
      advance(1000);
      SendingReport(false);
      out = testing::internal::GetCapturedStderr();
      EXPECT_FALSE(detail->isSharing());
      EXPECT_FALSE(Border()->isVisible());
      EXPECT_TRUE(rtcDevices.calls.empty()) << "no capture";
      EXPECT_EQ(SharingCountIn(out, "setSendAssistantStream:0"), 1);
      EXPECT_EQ(SharingCountIn(out, "showAlertView"), 0);
    }
  }
  rtcDevices.commandSucceeds = true;
}

// ---- the sharing toolbar's buttons

TEST_F(MeetingSharingTest, TheSharingToolbarsTagsReachTheMeetingToolbarsActions) {
  StartSharing();
  auto detail = model->meetingDetailData();
  // 209: recording starts when none runs.
  ClearPosted();
  Sharing()->buttonClickedWithTag(MeetingSharingViewController::kTagRecord);
  drain();
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_RestStartRecord_Req), 1);
  // 208: the chair request.
  ClearPosted();
  Sharing()->buttonClickedWithTag(MeetingSharingViewController::kTagApplyManager);
  drain();
  EXPECT_TRUE(view->isApplyingManager);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_ApplyChair_Cmd), 1);
  // Outside 200 to 210: nothing.
  ClearPosted();
  // 199 and 211 are the first tags on either side of the range. They go straight to the view, as
  // no button carries them.
  view->meetingSharingViewControllerWithButtonTag(Sharing(), 211);
  view->meetingSharingViewControllerWithButtonTag(Sharing(), 199);
  drain();
  // Compares the whole list of posted names rather than one command's count, so a tag mapped to
  // some other action would show too.
  EXPECT_TRUE(PostedNames().empty());
  // No panel opened, no menu.
  EXPECT_FALSE(view->isMeetingMemberViewShow);
  EXPECT_FALSE(view->isInviteMemberViewShow);
  EXPECT_FALSE(view->isQualityMonitorViewShow);
  EXPECT_FALSE(orbui::MenuExtendViewController::shareInstance()->isViewInSuperview());
  EXPECT_TRUE(detail->isSharing());
  // 205: the stop.
  Sharing()->buttonClickedWithTag(MeetingSharingViewController::kTagStopShare);
  drain();
  EXPECT_FALSE(detail->isSharing());
}

struct SharingPagingCase {
  const char* what;
  int total;
  int page;
  // Whether the pointer is over the list.
  bool inside;
  // Where this is false, the two fields below are not checked.
  bool shown;
  bool upEnabled;
  bool downEnabled;
};

TEST_F(MeetingSharingTest, ThePointerOverTheSharingListShowsTheArrowsOfItsPages) {
  // Up is enabled when a page lies before the current one, down when one follows. Pages count from
  // 0: page 1 of 2 has only up, page 1 of 3 has both, and a single page shows no arrows at all.
  const SharingPagingCase cases[] = {
      {"one page: no arrows", 1, 0, true, false, false, false},
      {"first of two", 2, 0, true, true, false, true},
      {"last of two", 2, 1, true, true, true, false},
      {"middle of three", 3, 1, true, true, true, true},
      {"outside", 3, 1, false, false, false, false},
  };
  auto* list = view->smallVideoListViewController.data();
  ASSERT_NE(list, nullptr);
  for (const SharingPagingCase& c : cases) {
    // Page and total are set directly, so the arrows are tested without members or a running
    // share.
    view->speakerViewTotalPage = c.total;
    view->speakerViewCurrentPage = c.page;
    // Rows that expect the arrows must then bring them up themselves instead of finding them left
    // by the row before.
    list->topPageControlView->hide();
    view->meetingSharingViewControllerIsMouseMovedInSmallListView(c.inside);
    EXPECT_EQ(!list->topPageControlView->isHidden(), c.shown) << c.what;
    if (c.shown) {
      EXPECT_EQ(list->topPageControlButton->isEnabled(), c.upEnabled) << c.what;
      EXPECT_EQ(list->bottomPageControlButton->isEnabled(), c.downEnabled) << c.what;
    }
  }
}

// ---- the permission alerts

struct SharingAlertCase {
  std::function<void(orbui::MeetingViewController&)> show;
  // Both the row's name in failures and the object name the alert box must carry.
  const char* name;
  QString message;
  // What the application needs access to; it goes into the second place of the informative text,
  // behind the application's name.
  QString what;
};

TEST_F(MeetingSharingTest, ThePermissionAlertsOfferOnlyWhatCanOpen) {
  const QString app = QString::fromStdString(orb::NDVersionUtil::getAppName());
  const SharingAlertCase cases[] = {
      {[](orbui::MeetingViewController& v) { v.showProjectionScreenAuthorityAlert(); }, "showProjectionScreenAuthorityAlert",
       QStringLiteral("打开共享"), QStringLiteral("屏幕录制")},
      {[](orbui::MeetingViewController& v) { v.showCameraAuthorityAlert(); }, "showCameraAuthorityAlert",
       QStringLiteral("打开摄像头权限"), QStringLiteral("摄像头")},
      {[](orbui::MeetingViewController& v) { v.showMicrophoneAuthorityAlert(); }, "showMicrophoneAuthorityAlert",
       QStringLiteral("打开麦克风权限"), QStringLiteral("麦克风")},
  };
  for (const SharingAlertCase& c : cases) {
    c.show(*view);
    drain();
    auto* box = qobject_cast<QMessageBox*>(view->privacyAlert());
    // Fatal, because the lines below use the box; the cast gives null both for no alert and for
    // one that is not a message box.
    ASSERT_NE(box, nullptr) << c.name;
    EXPECT_EQ(box->objectName(), QString::fromLatin1(c.name));
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), c.message);
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("请在“系统偏好设置”的“安全性与隐私”中允许“%1”使用%2").arg(app, c.what));
    auto* open = box->findChild<QPushButton*>(QStringLiteral("openSystemPreferencesButton"));
    auto* cancel = box->findChild<QPushButton*>(QStringLiteral("cancelButton"));
    ASSERT_TRUE(open != nullptr && cancel != nullptr);
    EXPECT_EQ(open->text(), QStringLiteral("打开系统偏好设置"));
    // The button that would open the system's preferences exists with its text but stays hidden,
    // which leaves cancel as the only choice.
    EXPECT_TRUE(open->isHidden());
    EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
    testing::internal::CaptureStderr();
    cancel->click();
    drain();
    EXPECT_EQ(SharingCountIn(testing::internal::GetCapturedStderr(), "取消按钮点击事件"), 1) << c.name;
    // The box may go away only after the click has returned, hence the wait. From the click on,
    // `box`, `open` and `cancel` must not be used, and the next row starts with no alert left.
    EXPECT_TRUE(waitFor([&] { return view->privacyAlert() == nullptr; })) << c.name;
  }
}

// ---- recording

TEST_F(MeetingSharingTest, RecordingStartsWithTheBadgeAndTheResultTellsIt) {
  auto* badge = RecStatusViewController::shareInstance();
  Tag(112);
  EXPECT_EQ(badge->statusText(), QStringLiteral("录像开启中..."));
  EXPECT_EQ(badge->parentWidget(), view->videoView);
  EXPECT_EQ(badge->geometry(),
            QRect(view->focusView->x() + view->focusView->width() + 2, view->focusView->y(), 155, 24));
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_RestStartRecord_Req), 1);
  // The badge is already up with its "starting" text, but the recording counts as working only
  // once the result below has come in.
  EXPECT_FALSE(badge->recordIsWorking());
  Feed(4138, orbmeetingtest::RestError(1000), SharingRecordId("rec-7"));
  drain();
  EXPECT_TRUE(badge->recordIsWorking());
  EXPECT_TRUE(badge->isTicking());

  // A share moves the badge onto the sharing toolbar, the stop back.
  StartSharing();
  EXPECT_EQ(badge->parentWidget(), Sharing());
  // The badge is 24 high and its lower edge lies at 108, so its top is at 84.
  EXPECT_EQ(badge->pos(), QPoint(70, 108 - 24));
  // The mask limits what can be seen and clicked of the panel, so it has to grow by the badge's
  // area, or the badge would be there without being visible.
  EXPECT_TRUE(view->meetingSharingPanel->mask().contains(badge->geometry().center()));
  EXPECT_TRUE(Sharing()->isRecording());
  Sharing()->buttonClickedWithTag(MeetingSharingViewController::kTagStopShare);
  drain();
  EXPECT_EQ(badge->parentWidget(), view->videoView);

  // The stop: asked, and the result hides the badge.
  ClearPosted();
  // The same tag as for the start: with a recording working it asks for the stop.
  Tag(112);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_RestStopRecord_Req), 1);
  Feed(4140, orbmeetingtest::RestError(1000));
  drain();
  EXPECT_FALSE(badge->recordIsWorking());
  EXPECT_FALSE(badge->isViewInSuperview());
  EXPECT_EQ(badge->lastNotice(), QStringLiteral("录像文件已生成，请联系企业管理员获取"));
}

TEST_F(MeetingSharingTest, RecordingInTheGalleryStandsAtTheLeftAndFailuresHideTheBadge) {
  auto* badge = RecStatusViewController::shareInstance();
  // Only the model's layout flag changes. With it the badge starts at x = 0 instead of 2 pixels to
  // the right of the focus view.
  model->meetingDetailData()->setIsSpeakerViewStyle(false);
  view->startToRecord();
  EXPECT_EQ(badge->geometry(), QRect(0, view->focusView->y(), 155, 24));
  // The result that reports a failure: the badge shown by the request has to go again, and the
  // user gets a notice in its place.
  Feed(4138, orbmeetingtest::RestError(20001), SharingRecordId(""));
  drain();
  EXPECT_EQ(badge->lastNotice(), QStringLiteral("录像功能暂不可用，请稍后再试"));
  EXPECT_FALSE(badge->recordIsWorking());
  EXPECT_FALSE(badge->isViewInSuperview());
}

struct SharingBadgeCase {
  // As the rows show, 2 pauses, 3 continues and 1 ends the recording.
  int32_t action;
  bool success;
  QString shown;
  bool working;
};

TEST_F(MeetingSharingTest, TheBadgeFollowsPauseAndContinue) {
  auto* badge = RecStatusViewController::shareInstance();
  Tag(112);
  Feed(4138, orbmeetingtest::RestError(1000), SharingRecordId("rec-7"));
  drain();
  ASSERT_TRUE(badge->recordIsWorking());
  // The order matters, as each row starts from the state the one before left. A failed action
  // changes nothing: the failed pause keeps the clock, the failed continue keeps "录像暂停", and the
  // failed end keeps the recording working. No time is advanced in this test, so the clock stays
  // at 00:00:00.
  const SharingBadgeCase cases[] = {
      {2, false, QStringLiteral("00:00:00"), true}, {2, true, QStringLiteral("录像暂停"), true},
      {3, false, QStringLiteral("录像暂停"), true}, {3, true, QStringLiteral("00:00:00"), true},
      {1, false, QStringLiteral("00:00:00"), true}, {1, true, QStringLiteral("00:00:00"), false},
  };
  for (const SharingBadgeCase& c : cases) {
    model->recordStateChangeBlock_.raise(c.action, c.success);
    drain();
    EXPECT_EQ(badge->statusText(), c.shown) << c.action << " " << c.success;
    EXPECT_EQ(badge->recordIsWorking(), c.working) << c.action << " " << c.success;
  }
}

// A recording reported while sharing puts the badge on the sharing toolbar.
TEST_F(MeetingSharingTest, ARecordingReportedWhileSharingShowsTheBadgeOnTheToolbar) {
  auto* badge = RecStatusViewController::shareInstance();
  // The share starts before any recording, so the badge cannot have moved along with it and must
  // be put on the toolbar by the report itself.
  StartSharing();
  // The record type is set before the change is raised, since the raise carries only a flag and
  // the type has to be in the model by then.
  model->meetingDetailData()->setRecordType(1);
  model->recordInfomationChangeBlock_.raise(true);
  drain();
  EXPECT_EQ(badge->parentWidget(), Sharing());
  EXPECT_EQ(badge->pos(), QPoint(70, 108 - 24));
  EXPECT_TRUE(view->meetingSharingPanel->mask().contains(badge->geometry().center()));
  EXPECT_TRUE(Sharing()->isRecording());
}

TEST_F(MeetingSharingTest, StoppingWithoutARecordingDoesNothing) {
  // Called directly, because the toolbar's record button would start a recording here instead of
  // stopping one.
  view->stopToRecord();
  drain();
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_RestStopRecord_Req), 0);
}

}  // namespace
}  // namespace orbuitest
