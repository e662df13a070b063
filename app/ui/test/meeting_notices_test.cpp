// The meeting window's notices and alerts on the real meeting model (adapters
// and client API over the bus harness), the panels' doubles and the manual
// clock: where the floating notice goes, the microphone state of the video
// area, the unified-control notice, the watermark, the loading indicator,
// the small-video button, the audience role, the conference's report of this
// terminal's content sending, the data conference's results; and the
// screens' sleep and the display-sleep switch through the session screen
// saver, played on a private message bus.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/ndshowmessagewindowcontroller.h"
#include "datameeting_fixture.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/approvespeakerviewcontroller.h"
#include "whiteboard/window/datameeingwindowcontroller.h"
#include "whiteboard/window/datameetingviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/ndwatermarkviewcontroller.h"
#include "meetingpanels/gallerystylevideoview.h"
#include "meetingpanels/gallerystyleviewcontroller.h"
#include "meetingpanels/smallvideolistcell.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "shell/screensaverwatch.h"
#include "zurtest/message_bus.h"
#include "zurtest/peer_process.h"
#include "zurtest/temp_dir.h"

namespace meeting_notices_test {

using orbuitest::MeetingWindowFixture;

// Shared base of the suites below. SetUp builds the page but does not open a meeting; each test
// calls Open() when it wants one. Checks work in pairs: MarkVideoArea() or MarkSharing() first
// puts the state at values that the code under test has to change, and ListReloaded(),
// SharingStopped() and the others then read what changed. Without the mark before it, such a
// reading proves nothing.
class MeetingNoticesTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpMeetingPage();
    // A fatal failure inside a helper only returns from that helper, so it has to be checked here
    // before the page is used.
    if (HasFatalFailure()) return;
    // The notice is dismissed before and after a test: several tests expect an empty ToastText(),
    // which a notice left over from another test would spoil.
    Toast()->dismissNow();
  }
  void TearDown() override {
    // GoogleTest runs TearDown() even when SetUp() failed fatally, so the view or its list may not
    // exist yet.
    if (view != nullptr && view->smallVideoListViewController != nullptr) {
      view->smallVideoListViewController->removeFromSuperview();
    }
    Toast()->dismissNow();
    TearDownMeetingPage();
  }
  void Open() {
    OpenMeeting();
  }
  // Marks the video area's state that each reload replaces: the list's
  // page (a whole reload goes back to page 0), its measured height (a
  // re-measure), the local row's and the first gallery tile's microphone
  // (a microphone reload shows the local user's: on, silent).
  void MarkVideoArea() {
    // Unmuted, with audio data that is not heard: the state from which a microphone reload derives
    // the "on" image that LocalRowMicrophoneOn() and GalleryMicrophoneOn() look for.
    model->meetingDetailData()->setIsMute(false);
    auto local = std::make_shared<orb::RtcStreamData>();
    local->setAudioData(std::make_shared<orb::RtcStreamAudioData>());
    local->audioData()->setCanBeHeard(false);
    model->setLocalRtcStreamData(local);
    // A remote stream played: the list shows its rows, the local one first.
    {
      // The braces end the hold on the mutex before the list reloads below: std::mutex is not
      // recursive, so a reload taking it on this thread would deadlock.
      std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
      auto remote = std::make_shared<orb::RtcStreamData>();
      remote->setMcuId(1);
      remote->setTerminalId(7);
      remote->setAudioData(std::make_shared<orb::RtcStreamAudioData>());
      model->playedRtcStreamsArray_ = {remote};
    }
    orbui::SmallVideoListViewController* list = view->smallVideoListViewController;
    // This reload has to come before the marks: it creates the rows that are marked below, and it
    // would itself put the page back to 0.
    list->reloadVideoListWithCurrentPage(0);
    drain();
    // Page 3 and height -1 are sentinels. A whole reload turns the page to 0, and a measurement
    // replaces -1 by a real height.
    list->currentShowPage = 3;
    list->smallListViewHeight = -1;
    // The row and the tile get a microphone image other than the "on" one, so that "on" can later
    // come only from a reload. With no row or tile there is nothing to mark, and the matching
    // check then answers false.
    if (orbui::SmallVideoTableCell* first = list->existingRow(0)) first->setCellCanBeHeard(false, true, true);
    orbui::GalleryStyleViewController* gallery = view->galleryStyleViewController;
    if (!gallery->viewControllerArray().empty()) gallery->viewControllerArray().front()->setMemberCanBeHeard(false, true, true);
    drain();
  }
  // The share's windows up, focus mode on, the toolbar's pop-up open: what
  // the share's stop takes down.
  void MarkSharing() {
    // Only windows the view already points to are shown. A test that wants the border or the panel
    // checked must assign its shareInstance() to the view before calling this.
    if (view->meetingSharingWindowController != nullptr) view->meetingSharingWindowController->show();
    if (view->meetingSharingPanel != nullptr) view->meetingSharingPanel->show();
    orb::OrbModel::setIsInFocusMode(true);
    orbui::MeetingSharingViewController::shareInstance()->meetingManageView->show();
    drain();
  }
  // True only when the border, the panel, focus mode and the toolbar's pop-up are all down. A
  // window the view has no pointer to counts as down.
  bool SharingStopped() const {
    const bool border = view->meetingSharingWindowController == nullptr || !view->meetingSharingWindowController->isVisible();
    const bool panel = view->meetingSharingPanel == nullptr || !view->meetingSharingPanel->isVisible();
    return border && panel && !orb::OrbModel::getIsInFocusMode() &&
           orbui::MeetingSharingViewController::shareInstance()->meetingManageView->isHidden();
  }
  bool ListReloaded() const { return view->smallVideoListViewController->currentPage() == 0; }
  bool ListMeasured() const { return view->smallVideoListViewController->smallListViewHeight != -1; }
  // Also checks that row 0 shows the local user: the "on" image in a remote member's row would not
  // count.
  bool LocalRowMicrophoneOn() const {
    orbui::SmallVideoTableCell* first = view->smallVideoListViewController->existingRow(0);
    return first != nullptr && first->isShowLocalData && first->micImageName() == QStringLiteral("麦克风-开-台标");
  }
  bool GalleryMicrophoneOn() const {
    const auto& tiles = view->galleryStyleViewController->viewControllerArray();
    return !tiles.empty() && tiles.front()->microphoneImageName() == QStringLiteral("麦克风-开-台标");
  }
};

// ---- where the notice goes

struct MeetingNoticesPlaceCase {
  const char* text;
  bool fullScreen;
  bool sharing;
  int above;  // above the window's centre; -1: centred on the main screen
};

// Runs one check per table row; the expected place depends on the text, on full screen and on
// sharing together.
class MeetingNoticesPlaceTest : public MeetingNoticesTest,
                                public ::testing::WithParamInterface<MeetingNoticesPlaceCase> {};

TEST_P(MeetingNoticesPlaceTest, TheNoticeStandsAboveTheWindowsCentreOrOnTheScreensWhileSharing) {
  const MeetingNoticesPlaceCase& c = GetParam();
  Open();
  // Only the view's flag changes, not the window's real size, so the expected place is computed
  // from the same frame in both modes.
  view->isFullScreen = c.fullScreen;
  model->meetingDetailData()->setIsSharing(c.sharing);
  const QString text = QString::fromUtf8(c.text);
  view->showAlertView(text);
  // The flags are put back before the first assertion, since a failing ASSERT leaves the test at
  // once and TearDown would otherwise run with sharing still on.
  model->meetingDetailData()->setIsSharing(false);
  view->isFullScreen = false;
  ASSERT_EQ(ToastText(), text);
  const QRect notice = Toast()->geometry();
  const QRect frame = window->geometry();
  if (c.above < 0) {
    // Sharing ignores the meeting window altogether: the notice is centred on a main screen taken
    // to be 1920 by 1080 with its origin at 0,0.
    EXPECT_EQ(notice.x(), (1920 - notice.width()) / 2);
    EXPECT_EQ(notice.y(), (1080 - notice.height()) / 2);
  } else {
    EXPECT_EQ(notice.x(), frame.x() + (frame.width() - notice.width()) / 2);
    // Qt's y grows downwards, so the offset is subtracted. With a frame at y 100 and 700 high, a
    // notice 40 high and an offset of 250, the notice stands at 100 + 330 - 250 = 180.
    EXPECT_EQ(notice.y(), frame.y() + (frame.height() - notice.height()) / 2 - c.above);
  }
}

// Join and leave notices stand 250 above the centre, or 400 in full screen; the network notice
// stands 30 above in both. The last two rows show that sharing overrides both the text's offset
// and full screen.
INSTANTIATE_TEST_SUITE_P(Places, MeetingNoticesPlaceTest,
                         ::testing::Values(MeetingNoticesPlaceCase{"bob 加入会议", false, false, 250},
                                           MeetingNoticesPlaceCase{"bob 加入会议", true, false, 400},
                                           MeetingNoticesPlaceCase{"bob 退出会议", false, false, 250},
                                           MeetingNoticesPlaceCase{"bob 退出会议", true, false, 400},
                                           MeetingNoticesPlaceCase{"当前网络状态不佳", false, false, 30},
                                           MeetingNoticesPlaceCase{"当前网络状态不佳", true, false, 30},
                                           MeetingNoticesPlaceCase{"bob 加入会议", false, true, -1},
                                           MeetingNoticesPlaceCase{"当前网络状态不佳", true, true, -1}));

TEST_F(MeetingNoticesTest, ANoticeOfTheMinimisedWindowIsLostNotKept) {
  Open();
  view->isMeetingWindowMinimize = true;
  view->showAlertView(QStringLiteral("您已成为会议管理方"));
  EXPECT_EQ(ToastText(), QString());
  view->isMeetingWindowMinimize = false;
  // The time passes after the window is back, so a notice that had merely been put off would have
  // its chance to appear.
  advance(5'000);
  EXPECT_EQ(ToastText(), QString());
  // The member's join notice of the model, likewise.
  view->isMeetingWindowMinimize = true;
  view->meetingTimeCount = 20;
  // The drain comes before the flag is cleared, so whatever the raise has queued runs while the
  // window still counts as minimised.
  model->meetingMessageBlock_.raise(0, std::optional<std::string>("carol"));
  drain();
  view->isMeetingWindowMinimize = false;
  EXPECT_EQ(ToastText(), QString());
}

// ---- the microphone state of the video area

// What a member's state change reloads.
enum class MeetingNoticesReload { kList, kLocalRow, kGallery };

// The layout, the meeting's running time in seconds and whose state changed decide together which
// one of the three reloads is expected.
struct MeetingNoticesMemberStateCase {
  bool gallery;
  int seconds;
  bool isLocal;
  MeetingNoticesReload reload;
};

class MeetingNoticesMemberStateTest : public MeetingNoticesTest,
                                      public ::testing::WithParamInterface<MeetingNoticesMemberStateCase> {};

TEST_P(MeetingNoticesMemberStateTest, TheLocalCellAloneOnlyAfterTheFirstTenSeconds) {
  const MeetingNoticesMemberStateCase& c = GetParam();
  Open();
  // Layout and time are set before the marks, so that the call under test is the only thing left
  // that can touch the marked state.
  model->meetingDetailData()->setIsSpeakerViewStyle(!c.gallery);
  view->meetingTimeCount = c.seconds;
  MarkVideoArea();
  view->reloadMeetingMemberState(c.isLocal);
  drain();
  // The whole list reloaded (back to its first page), or its local row's
  // microphone alone, or the gallery's microphones; nothing else.
  EXPECT_EQ(ListReloaded(), c.reload == MeetingNoticesReload::kList);
  // A whole reload may redraw the local row too, so the row's microphone tells nothing in that
  // case and is left unchecked.
  if (c.reload != MeetingNoticesReload::kList) {
    EXPECT_EQ(LocalRowMicrophoneOn(), c.reload == MeetingNoticesReload::kLocalRow);
  }
  EXPECT_EQ(GalleryMicrophoneOn(), c.reload == MeetingNoticesReload::kGallery);
  // The list re-measured in the speaker layout only.
  EXPECT_EQ(ListMeasured(), !c.gallery);
}

// The first two rows fix the limit: at 9 seconds a local change still reloads the whole list, at
// 10 it reloads the local row alone. At the same 10 seconds a remote member's change still reloads
// the list, and the gallery updates its microphones instead.
INSTANTIATE_TEST_SUITE_P(
    Reloads, MeetingNoticesMemberStateTest,
    ::testing::Values(
        MeetingNoticesMemberStateCase{false, 9, true, MeetingNoticesReload::kList},
        MeetingNoticesMemberStateCase{false, 10, true, MeetingNoticesReload::kLocalRow},
        MeetingNoticesMemberStateCase{false, 10, false, MeetingNoticesReload::kList},
        MeetingNoticesMemberStateCase{true, 20, true, MeetingNoticesReload::kGallery}));

TEST_F(MeetingNoticesTest, TheTerminalStatusReportReloadsTheMicrophoneState) {
  Open();
  // Past the ten-second limit; below it a local report would reload the whole list and the two
  // reports could not be told apart.
  view->meetingTimeCount = 12;
  // The local terminal's report: its row's microphone alone.
  MarkVideoArea();
  // Both reports are raised with the same number 2; only the string tells the local terminal from
  // another. The area is marked again before the second one, because the first has already changed
  // it.
  model->meetingMessageBlock_.raise(2, std::optional<std::string>("IsLocal"));
  drain();
  EXPECT_TRUE(LocalRowMicrophoneOn());
  EXPECT_FALSE(ListReloaded());
  // Another terminal's: the whole list.
  MarkVideoArea();
  model->meetingMessageBlock_.raise(2, std::optional<std::string>(""));
  drain();
  EXPECT_TRUE(ListReloaded());
  EXPECT_EQ(ToastText(), QString());
}

// ---- unified control

TEST_F(MeetingNoticesTest, TheUnifiedControlNoticeTakesTheLayoutChoiceAway) {
  Open();
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  // Not published: nothing.
  detail->setIsVmpPublish(false);
  // Disabled by hand, so that the first call can be seen to leave the button alone and the second
  // to enable it.
  view->viewStyleChangeButton->setEnabled(false);
  view->showVmpModeChangeMessage();
  EXPECT_FALSE(view->viewStyleChangeButton->isEnabled());
  // Published without a mode: the choice comes back.
  detail->setIsVmpPublish(true);
  detail->setIsVmpModeNone(true);
  view->showVmpModeChangeMessage();
  EXPECT_TRUE(view->viewStyleChangeButton->isEnabled());
  EXPECT_EQ(ToastText(), QString());
  // A mode: the notice, the choice gone, the speaker layout.
  detail->setIsVmpModeNone(false);
  detail->setIsSpeakerViewStyle(false);
  // The chooser is opened and the gallery layout set beforehand, so that the notice has both to
  // close and to switch.
  view->selectViewStyleView->show();
  // Here the notice comes in through the model's event, unlike the two direct calls above, so the
  // wiring from the model to the view is covered as well.
  model->meetingMessageBlock_.raise(10, std::optional<std::string>(""));
  drain();
  EXPECT_EQ(ToastText(), QStringLiteral("正在接受统一会控，您将无法选看画面"));
  EXPECT_FALSE(view->viewStyleChangeButton->isEnabled());
  EXPECT_TRUE(view->selectViewStyleView->isHidden());
  EXPECT_TRUE(detail->isSpeakerViewStyle());
}

// ---- the watermark

TEST_F(MeetingNoticesTest, TheWatermarkLayerWithAndWithoutTheUsersName) {
  Open();
  auto user = std::make_shared<orb::ContactData>();
  user->name = std::string("张三");
  // The login user is static state that outlives the test, which is why it is set back to null at
  // the end.
  orb::OrbModel::setLoginUserContactData(user);
  view->showWaterMarkViewWithName(false);
  EXPECT_FALSE(view->displayWaterMarkBackgroundView->isHidden());
  ASSERT_EQ(view->waterMarkViewController->parentWidget(), view->displayWaterMarkBackgroundView);
  EXPECT_EQ(view->waterMarkViewController->waterMarkText(), QString());
  // Four screens wide, six less 100 high, one screen to the left.
  const QRect layer = view->waterMarkViewController->geometry();
  // On the 1920 by 1080 screen the layer runs from x -1920 to 5760 and is 6,380 high.
  EXPECT_EQ(layer.x(), -1920);
  EXPECT_EQ(layer.width(), 4 * 1920);
  EXPECT_EQ(layer.height(), 6 * 1080 - 100);

  // The meeting's watermark switch on: the name.
  model->meetingDetailData()->setIsWaterMarkOn(true);
  // The text is emptied first, so that the label found below must have been written by
  // displayWaterMarkState().
  view->meetingMemberViewController->waterMarkButton->setText(QString());
  view->displayWaterMarkState();
  EXPECT_EQ(view->waterMarkViewController->waterMarkText(), QStringLiteral("张三"));
  // The member panel's switch tells the state.
  EXPECT_EQ(view->meetingMemberViewController->waterMarkButton->text(), QStringLiteral("关闭视频水印"));
  // Off, with no content stream playing: hidden.
  model->meetingDetailData()->setIsWaterMarkOn(false);
  // With the switch off, the outcome hangs on whether a content stream plays: without one the
  // layer goes, with one it stays but bears no name.
  view->displayWaterMarkState();
  EXPECT_TRUE(view->displayWaterMarkBackgroundView->isHidden());
  EXPECT_FALSE(view->waterMarkViewController->isViewInSuperview());
  // Off while a content stream plays: the layer without a name.
  model->setIsRtcPlayAssistantStream(true);
  view->displayWaterMarkState();
  model->setIsRtcPlayAssistantStream(false);
  EXPECT_FALSE(view->displayWaterMarkBackgroundView->isHidden());
  EXPECT_EQ(view->waterMarkViewController->waterMarkText(), QString());
  view->hideWaterMarkView();
  orb::OrbModel::setLoginUserContactData(nullptr);
}

// ---- the loading indicator, the small-video button

TEST_F(MeetingNoticesTest, TheLoadingIndicatorShowsExactlyWhileAsked) {
  Open();
  view->showBigVideoLoadingView(true);
  EXPECT_FALSE(view->videoLoadingView->isHidden());
  EXPECT_FALSE(view->videoLoadingIndicator->isHidden());
  // A QProgressBar whose minimum and maximum are both 0 draws a busy indicator instead of a
  // percentage.
  EXPECT_EQ(view->videoLoadingIndicator->maximum(), 0) << "busy";
  view->showBigVideoLoadingView(false);
  EXPECT_TRUE(view->videoLoadingView->isHidden());
  EXPECT_TRUE(view->videoLoadingIndicator->isHidden());
}

// The button hides only if a hide timer is pending, the list is not in view and the pointer is not
// over the list. The cases below break one condition at a time before meeting them all.
TEST_F(MeetingNoticesTest, TheSmallVideoButtonHidesOnlyWithAPendingTimerAndTheListHidden) {
  Open();
  view->showSpeakerViewButton();
  EXPECT_FALSE(view->showVideoViewButton->isHidden());
  EXPECT_EQ(view->showVideoListHeightConstraint.constant, 56);
  // No pending hide: unchanged.
  view->hideSpeakerViewButton();
  EXPECT_FALSE(view->showVideoViewButton->isHidden());
  // The list visible: the timer is only cancelled.
  view->smallVideoListViewController->addToView(view->videoView);
  // The timer's callback is empty and the clock is not advanced, so only its being pending
  // matters. A hide call may drop the timer, as checked below, so the later cases arm a new one;
  // without it they would end at the "no pending hide" case.
  view->showSpeakerViewTimer = orb::MainTimer::once(std::chrono::milliseconds(3'000), [] {});
  view->hideSpeakerViewButton();
  EXPECT_EQ(view->showSpeakerViewTimer, nullptr);
  EXPECT_FALSE(view->showVideoViewButton->isHidden());
  EXPECT_EQ(view->showVideoListHeightConstraint.constant, 56);
  // The pointer over the list: likewise.
  view->smallVideoListViewController->removeFromSuperview();
  view->isMoveInVideoListView = true;
  view->showSpeakerViewTimer = orb::MainTimer::once(std::chrono::milliseconds(3'000), [] {});
  view->hideSpeakerViewButton();
  EXPECT_FALSE(view->showVideoViewButton->isHidden());
  view->isMoveInVideoListView = false;
  // Neither: hidden, 32 high.
  view->showSpeakerViewTimer = orb::MainTimer::once(std::chrono::milliseconds(3'000), [] {});
  view->hideSpeakerViewButton();
  EXPECT_TRUE(view->showVideoViewButton->isHidden());
  EXPECT_EQ(view->showVideoListHeightConstraint.constant, 32);
}

// ---- the audience role

TEST_F(MeetingNoticesTest, AnAudienceMemberIsMutedAndGetsTheApplyButton) {
  Open();
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  // Unmuted and with a request under way, so that the change to audience has both a mute to set
  // and a request to clear.
  detail->setIsMute(false);
  detail->setIsAudience(true);
  view->isApplyingSpeaker = true;
  view->meetingTabbarViewController->showApplyButtonStateIsNormal(false);
  model->getAudienceMeetingTypeBlock_.raise();
  drain();
  EXPECT_FALSE(view->isApplyingSpeaker);
  EXPECT_TRUE(detail->isMute());
  // At least one command rather than exactly one: the check is that the codec is told to mute, not
  // how often.
  EXPECT_GE(PostedCount(ev::Ev_MT_BLL_CodecMute_Cmd), 1);
  detail->setIsAudience(false);
}

TEST_F(MeetingNoticesTest, AnAudienceMemberWhoSharesStopsSharing) {
  Open();
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  detail->setIsSharing(true);
  // Assigned before MarkSharing(), which skips a panel the view does not know of; SharingStopped()
  // would then pass without having checked it.
  view->meetingSharingPanel = orbui::MeetingSharingNSPanel::shareInstance();
  MarkSharing();
  view->isJoinMeetingByAudience(true);
  detail->setIsSharing(false);
  EXPECT_TRUE(SharingStopped());
}

TEST_F(MeetingNoticesTest, AnInteractiveMemberLosesTheRequestTimerAndTheWaitingView) {
  Open();
  // A minute long with an empty callback: the clock does not move in this test, so the pointer can
  // become null only because the view dropped the timer.
  view->applySpeakerTimer = orb::MainTimer::once(std::chrono::milliseconds(60'000), [] {});
  view->disPlaySuperLargeWaitingView(true);
  view->isJoinMeetingByAudience(false);
  EXPECT_EQ(view->applySpeakerTimer, nullptr);
  EXPECT_TRUE(view->superLargeStaticView->isHidden());
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_CodecMute_Cmd), 0) << "an interactive member keeps the microphone";
}

// ---- the conference's report of this terminal's content sending

struct MeetingNoticesSendingCase {
  // What the report finds: whether another terminal's content is being received, and whether this
  // user ended the sharing; then the notice expected, if one is.
  bool receiving;
  bool activeStop;
  const char* notice;
};

class MeetingNoticesSendingTest : public MeetingNoticesTest,
                                  public ::testing::WithParamInterface<MeetingNoticesSendingCase> {};

TEST_P(MeetingNoticesSendingTest, AStoppedSendingClosesTheSharingWindowsWithItsNotice) {
  const MeetingNoticesSendingCase& c = GetParam();
  Open();
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  detail->setIsReceivingAssistantStream(c.receiving);
  detail->setIsSharing(true);
  view->isActiveStopSharing = c.activeStop;
  // Both windows are handed to the view before MarkSharing(), so that their closing is really
  // checked.
  view->meetingSharingWindowController = orbui::MeetingSharingWindowController::shareInstance();
  view->meetingSharingPanel = orbui::MeetingSharingNSPanel::shareInstance();
  MarkSharing();
  view->sendingAssistantStreamChanged(false);
  detail->setIsSharing(false);
  detail->setIsReceivingAssistantStream(false);
  view->isActiveStopSharing = false;
  EXPECT_EQ(ToastText(), QString::fromUtf8(c.notice));
  EXPECT_TRUE(SharingStopped());
}

// Receiving content wins: the failure notice comes even when the user stopped the sharing.
// Otherwise only a stop the user did not ask for is announced; the user's own stop passes without
// a notice. The windows close in all four rows.
INSTANTIATE_TEST_SUITE_P(Reports, MeetingNoticesSendingTest,
                         ::testing::Values(MeetingNoticesSendingCase{true, false, "发送共享失败"},
                                           MeetingNoticesSendingCase{true, true, "发送共享失败"},
                                           MeetingNoticesSendingCase{false, false, "共享发送已停止"},
                                           MeetingNoticesSendingCase{false, true, ""}));

TEST_F(MeetingNoticesTest, AStartedSendingInTheGalleryTurnsToTheSpeakerLayoutFirst) {
  Open();
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  detail->setIsSpeakerViewStyle(false);
  // The playing flag matters only during the call that follows and is put back right after it.
  model->setIsRtcPlayAssistantStream(true);
  view->sendingAssistantStreamChanged(true);
  model->setIsRtcPlayAssistantStream(false);
  EXPECT_TRUE(detail->isSpeakerViewStyle());
  ::testing::internal::CaptureStderr();
  // The capture begins after the report was handled, so finding the step in the log shows that it
  // was started later, by the clock, and not inside the call.
  advance(300);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("startSharingAction"), std::string::npos);
}

TEST_F(MeetingNoticesTest, AStartedSendingWithNothingToMakeRoomForStartsAtTheNextTurn) {
  Open();
  model->meetingDetailData()->setIsSpeakerViewStyle(true);
  // Already in the speaker layout and on page 0, so no change of layout has to come first.
  view->speakerViewCurrentPage = 0;
  ::testing::internal::CaptureStderr();
  // The capture spans the call and the drain but no clock time: the start needs no delay in this
  // case, unlike the 300 ms allowed in the gallery one.
  view->sendingAssistantStreamChanged(true);
  drain();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("startSharingAction"), std::string::npos);
}

TEST_F(MeetingNoticesTest, AStartReportOfAMeetingThatClosedStartsNothing) {
  Open();
  model->meetingDetailData()->setIsSpeakerViewStyle(false);
  model->setIsRtcPlayAssistantStream(true);
  view->sendingAssistantStreamChanged(true);
  model->setIsRtcPlayAssistantStream(false);
  // The meeting closes between the report and its delayed start. The wait below is 1,000 ms, well
  // over the 300 ms within which the same report starts sharing in an open meeting.
  view->closeMeetingView();
  drain();
  ::testing::internal::CaptureStderr();
  advance(1'000);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.find("startSharingAction"), std::string::npos);
}

// ---- the data conference's results

struct MeetingNoticesDataCase {
  // State, success and error id are passed to the model's event as they stand; inMeeting sets the
  // model's flag. The step is a name looked for in the captured log.
  int32_t state;
  bool success;
  int64_t errorId;
  bool inMeeting;
  const char* message;
  const char* step;  // the step that follows, "" for none
};

class MeetingNoticesDataTest : public MeetingNoticesTest,
                               public ::testing::WithParamInterface<MeetingNoticesDataCase> {
 protected:
  void TearDown() override {
    // Looks the main window up without creating it, so a test that failed before making one does
    // not build it here just to hide it.
    if (auto* master = orbui::OrbMacWindowController::registeredInstance<orbui::MasterWindowController>()) {
      master->hide();
    }
    MeetingNoticesTest::TearDown();
  }
};

TEST_P(MeetingNoticesDataTest, TheDataConferencesResults) {
  const MeetingNoticesDataCase& c = GetParam();
  Open();
  // The messages go over the main window.
  (void)orbui::OrbMacWindowController::shareInstance<orbui::MasterWindowController>();
  orb::OrbModel::setIsInMeeting(c.inMeeting);
  // Set beforehand, so that the one result that clears it can be told from those that leave it
  // alone.
  orb::OrbModel::setLocalCrteateDataMeeting(true);
  ::testing::internal::CaptureStderr();
  model->dataMeetingStateBlock_.raise(c.state, c.success, c.errorId);
  drain();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ToastText(), QString::fromUtf8(c.message));
  if (*c.step != 0) {
    EXPECT_NE(log.find(c.step), std::string::npos) << log;
  } else {
    // With no step expected, both possible steps must be missing from the log, not just one of
    // them.
    EXPECT_EQ(log.find("deallocDataMeetingView"), std::string::npos);
    EXPECT_EQ(log.find("saveWhiteBoardImageWhenQuitDataMeeting"), std::string::npos);
  }
  // Only state 1 with success clears the flag: {1, true} leaves it false, while {1, false} and {0,
  // false} leave it true.
  EXPECT_EQ(orb::OrbModel::getLocalCrteateDataMeeting(), !(c.state == 1 && c.success));
  orb::OrbModel::setLocalCrteateDataMeeting(false);
}

// Success does not mean the same in every state: state 2 saves the whiteboard images on failure,
// state 3 on success. A state without special handling, such as 7, shows nothing and starts no
// step.
INSTANTIATE_TEST_SUITE_P(
    Results, MeetingNoticesDataTest,
    ::testing::Values(
        MeetingNoticesDataCase{0, false, 25603, true, "当前数据协作资源已达到上限，无法进行数据协作", "deallocDataMeetingView"},
        // The resource limit shows even outside a meeting.
        MeetingNoticesDataCase{0, false, 25603, false, "当前数据协作资源已达到上限，无法进行数据协作", "deallocDataMeetingView"},
        MeetingNoticesDataCase{0, false, 1, true, "数据协作暂不可用", "deallocDataMeetingView"},
        // Other failures outside a meeting show nothing, and still release the view.
        MeetingNoticesDataCase{0, false, 1, false, "", "deallocDataMeetingView"},
        MeetingNoticesDataCase{1, true, 0, true, "", "saveWhiteBoardImageWhenQuitDataMeeting"},
        MeetingNoticesDataCase{1, false, 0, true, "退出数据协作失败,请稍后再试", ""},
        MeetingNoticesDataCase{2, true, 0, true, "", ""},
        MeetingNoticesDataCase{2, false, 0, true, "", "saveWhiteBoardImageWhenQuitDataMeeting"},
        MeetingNoticesDataCase{3, true, 0, true, "", "saveWhiteBoardImageWhenQuitDataMeeting"},
        MeetingNoticesDataCase{3, false, 0, true, "", ""},
        MeetingNoticesDataCase{7, true, 0, true, "", ""}));

TEST_F(MeetingNoticesTest, AJoinedDataConferenceOpensItsWindowAboveTheScreensCentre) {
  Open();
  const std::shared_ptr<orb::MeetingDetailData> meeting = orb::OrbModel::getOngoingMeetingDetailData();
  meeting->setE164(std::string(dmtest::kMeetingE164));
  // A data-meeting page of this test over recording forwarders, in a fresh
  // data-meeting window (hidden, its one windowed size).
  auto forwarders = std::make_shared<dmtest::RecordingDcsForwarders>();
  orb::DataMeetingModel::Deps deps;
  deps.forwarders = forwarders;
  std::shared_ptr<orb::DataMeetingModel> dataModel = orb::DataMeetingModel::create(std::move(deps));
  // The page is to get this test's model through the factory, so the factory must be in place
  // before the page is created.
  orbui::DataMeetingViewController::setModelFactory([dataModel] { return dataModel; });
  auto* page = orbui::OrbViewController::newInstance<orbui::DataMeetingViewController>();
  auto* board = orbui::OrbMacWindowController::newInstance<orbui::DataMeeingWindowController>();
  // Cleared once both objects exist. The lambda holds a shared pointer to the model, so leaving it
  // set would keep the model alive past the expiry check at the end, and would hand it to any page
  // made later.
  orbui::DataMeetingViewController::setModelFactory(nullptr);
  // Fixes the screen for the board's own calculations, so that the expected position does not
  // depend on the machine.
  board->setScreenSizeForTesting(QSize(1920, 1080));
  // Any other size goes back to the window's own.
  board->resize(800, 600);
  drain();
  ASSERT_FALSE(board->isVisible());
  ASSERT_EQ(board->size(), QSize(1080, 720));

  // The meeting window low on the screen: its tool bar lies below where the board opens.
  view->window()->move(0, 400);
  drain();
  // The joined flag stays on until the drain is over, so that work queued by the call still sees
  // it.
  model->meetingDetailData()->setIsDataMeetingJoined(true);
  view->dataMeetingShowMessageWithState(0, true, 0);
  drain();
  model->meetingDetailData()->setIsDataMeetingJoined(false);
  // Shown, horizontally centred on the main screen and 120 above its middle
  // (its frame; the speaker window's place is right of it on this screen).
  EXPECT_TRUE(board->isVisible());
  // That is x 420 and y 180 - 120 = 60, well above the meeting window, which was moved to y 400.
  EXPECT_EQ(board->frameGeometry().topLeft(), QPoint((1920 - 1080) / 2, (1080 - 720) / 2 - 120));
  EXPECT_EQ(board->size(), QSize(1080, 720));
  EXPECT_FALSE(board->isFullScreen);
  // The page's model is bound to the meeting: it asked for the boards.
  EXPECT_EQ(dataModel->meetingE164(), dmtest::kMeetingE164);
  // An ASSERT, because the next line dereferences the last request, which would not exist if none
  // had been made.
  ASSERT_EQ(forwarders->Count("DCSGetAllWhiteBoardReq"), 1u);
  EXPECT_EQ(forwarders->Last("DCSGetAllWhiteBoardReq")->text(0), dmtest::kMeetingE164);

  // The board is hidden and released before the page, and the drain lets deferred deletions run.
  // Only then can the expiry check tell whether something still holds the model.
  board->orderOut();
  orbui::OrbMacWindowController::releaseInstance<orbui::DataMeeingWindowController>();
  orbui::OrbViewController::releaseInstance<orbui::DataMeetingViewController>();
  drain();
  // The weak pointer is taken before the test's own reference goes; it then expires only if that
  // was the last one.
  const std::weak_ptr<orb::DataMeetingModel> gone = dataModel;
  dataModel.reset();
  EXPECT_TRUE(gone.expired()) << "the data-meeting page kept its model";
  (void)page;
}

// ---- the screens' sleep and the display-sleep switch: the session screen
// saver on a private bus

// The screen saver's object: answers Inhibit with a cookie and records the
// calls ("Inhibit <application> <reason>", "UnInhibit <cookie>").
class MeetingNoticesFakeScreenSaver : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return QString(); }
  // Accepts just two calls, by name and number of arguments; returning false leaves the others
  // unhandled. The lock guards calls_, so calls() hands out a consistent copy whichever thread
  // this runs on.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    const QVariantList args = message.arguments();
    std::lock_guard<std::mutex> guard(lock_);
    if (message.member() == QLatin1String("Inhibit") && args.size() == 2) {
      // Recorded before the reply is sent, so a caller that already has its cookie is sure to find
      // its call in the list.
      calls_ << QStringLiteral("Inhibit %1 %2").arg(args[0].toString(), args[1].toString());
      (void)connection.send(message.createReply(QVariant::fromValue(uint(kCookie))));
      return true;
    }
    if (message.member() == QLatin1String("UnInhibit") && args.size() == 1) {
      calls_ << QStringLiteral("UnInhibit %1").arg(args[0].toUInt());
      (void)connection.send(message.createReply());
      return true;
    }
    return false;
  }
  QStringList calls() const {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
  }
  // The same cookie answers each Inhibit, which lets the tests foretell the text "UnInhibit 41".
  static constexpr uint32_t kCookie = 41;

 private:
  mutable std::mutex lock_;
  QStringList calls_;
};

class MeetingNoticesScreenSaverTest : public MeetingNoticesTest {
 protected:
  // Starts a bus on a socket in the temporary directory, then puts the fake on it before any watch
  // connects. The second connection, other_, never owns the screen saver's name, so signals sent
  // over it come from a stranger.
  void SetUp() override {
    MeetingNoticesTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_FALSE(dir_.path().empty());
    const std::string socket = dir_.path() + "/session_bus_socket";
    address_ = QString::fromStdString("unix:path=" + socket);
    ASSERT_TRUE(zurtest::StartMessageBus(bus_, address_.toStdString()));
    saver_ = Connect(QStringLiteral("orbtest-screensaver"));
    ASSERT_TRUE(saver_.isConnected());
    ASSERT_TRUE(saver_.registerService(QString::fromLatin1(orbui::ScreenSaverWatch::kService)));
    ASSERT_TRUE(saver_.registerVirtualObject(QString::fromLatin1(orbui::ScreenSaverWatch::kPath), &fake_));
    other_ = Connect(QStringLiteral("orbtest-other"));
    ASSERT_TRUE(other_.isConnected());
  }
  void TearDown() override {
    // The watch goes first, while the bus and the fake still exist. Deleting a null owner is
    // harmless, so tests and failed setups that never called Watch() need no check.
    delete owner_;
    owner_ = nullptr;
    drain();
    // The fake is a member and dies after this method, so the connection must let go of it first.
    saver_.unregisterObject(QString::fromLatin1(orbui::ScreenSaverWatch::kPath));
    // QtDBus keeps named connections for the whole process. A name left behind would give the next
    // test the old connection instead of one to its new bus.
    for (const QString& name : connections_) QDBusConnection::disconnectFromBus(name);
    MeetingNoticesTest::TearDown();
  }
  QDBusConnection Connect(const QString& name) {
    connections_ << name;
    return QDBusConnection::connectToBus(address_, name);
  }
  // The shell's wiring, on the test's bus.
  orbui::ScreenSaverWatch* Watch() {
    // Meant to be called once per test: a second call would lose the first owner and get the
    // existing connection of the same name.
    owner_ = new QObject();
    return orbui::watchScreenSaverForMeetings(owner_, Connect(QStringLiteral("orbtest-watch")));
  }
  // Path, interface and signal are the same for both senders; only the connection it leaves by
  // tells the screen saver from another program. True means the message was queued, not that it
  // arrived.
  static bool Emit(QDBusConnection& from, bool active) {
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(orbui::ScreenSaverWatch::kPath),
                                                     QString::fromLatin1(orbui::ScreenSaverWatch::kInterface),
                                                     QString::fromLatin1(orbui::ScreenSaverWatch::kSignal));
    signal << active;
    return from.send(signal);
  }
  // Waits (bounded) until the bus's messages so far have been delivered to
  // the watch: a call to the fake's object made after them has come back.
  bool Settled(orbui::ScreenSaverWatch* watch) {
    // From a count of 0, the Inhibit makes it 1 and the UnInhibit 2, and each is waited for. Both
    // entries stay in the fake's list, so a test that counts calls after this must allow for them.
    const size_t before = fake_.calls().size();
    const std::optional<uint32_t> token = watch->inhibit(QStringLiteral("settle"), QStringLiteral("settle"));
    if (!token) return false;
    const bool answered = waitFor([&] { return fake_.calls().size() > before && watch->heldInhibitions() > 0; });
    watch->uninhibit(*token);
    return answered && waitFor([&] { return fake_.calls().size() > before + 1; });
  }

  // Members are destroyed in reverse order, so the directory, declared first, outlasts the bus
  // process whose socket lies in it.
  zurtest::TempDir dir_{"meetingscreensaver"};
  zurtest::PeerProcess bus_;
  QString address_;
  QStringList connections_;
  QDBusConnection saver_{QString()};
  QDBusConnection other_{QString()};
  MeetingNoticesFakeScreenSaver fake_;
  QObject* owner_ = nullptr;
};

TEST_F(MeetingNoticesScreenSaverTest, OnlyTheScreenSaversSignalIsTheScreensSleep) {
  orbui::ScreenSaverWatch* watch = Watch();
  ASSERT_TRUE(watch->started());
  int sleeps = 0;
  int wakes = 0;
  QObject::connect(watch, &orbui::ScreenSaverWatch::screensDidSleep, watch, [&] { ++sleeps; });
  QObject::connect(watch, &orbui::ScreenSaverWatch::screensDidWake, watch, [&] { ++wakes; });
  // Another program's signal of the same name first: not the screen saver's.
  ASSERT_TRUE(Emit(other_, true));
  // That nothing happened can be claimed only once the signal had time to arrive, hence the round
  // trip before the count.
  ASSERT_TRUE(Settled(watch));
  EXPECT_EQ(sleeps, 0);
  ASSERT_TRUE(Emit(saver_, true));
  ASSERT_TRUE(waitFor([&] { return sleeps == 1; }));
  ASSERT_TRUE(Emit(saver_, false));
  ASSERT_TRUE(waitFor([&] { return wakes == 1; }));
  // Checked again after the wake: the signal with false must count as a wake only, not as a second
  // sleep.
  EXPECT_EQ(sleeps, 1);
}

TEST_F(MeetingNoticesScreenSaverTest, TheScreensSleepLeavesARunningMeeting) {
  orbui::ScreenSaverWatch* watch = Watch();
  ASSERT_TRUE(watch->started());
  Open();
  ASSERT_TRUE(Emit(other_, true));
  ASSERT_TRUE(Settled(watch));
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd), 0);
  ASSERT_TRUE(Emit(saver_, true));
  // The drain inside the condition runs queued work on each try; the comma expression then yields
  // the comparison of the count.
  ASSERT_TRUE(waitFor([&] { return drain(), PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd) == 1; }));
  EXPECT_FALSE(view->isMeetingViewClosed);
  // Leaving takes two steps: the hang-up command goes out at once, while the view is still open,
  // and it is closed after these ten seconds on the manual clock.
  advance(10'000);
  EXPECT_TRUE(view->isMeetingViewClosed);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(MeetingNoticesScreenSaverTest, TheScreensSleepOutsideAMeetingChangesNothing) {
  orbui::ScreenSaverWatch* watch = Watch();
  Open();
  // Set after Open(), so that opening the meeting cannot put the flag back on.
  orb::OrbModel::setIsInMeeting(false);
  int sleeps = 0;
  QObject::connect(watch, &orbui::ScreenSaverWatch::screensDidSleep, watch, [&] { ++sleeps; });
  ASSERT_TRUE(Emit(saver_, true));
  // Waiting for the watch's own signal proves that the sleep did arrive, so the missing hang-up
  // below is due to the flag and not to a lost message.
  ASSERT_TRUE(waitFor([&] { return sleeps == 1; }));
  drain();
  advance(10'000);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd), 0);
  EXPECT_FALSE(view->isMeetingViewClosed);
}

TEST_F(MeetingNoticesScreenSaverTest, AMeetingKeepsTheScreensOnUntilItCloses) {
  orbui::ScreenSaverWatch* watch = Watch();
  ASSERT_TRUE(watch->started());
  Open();
  // Both sides are awaited: the fake has recorded the call, and the watch holds the answer.
  // Closing before the answer would be the case of the next test.
  ASSERT_TRUE(waitFor([&] { return watch->heldInhibitions() == 1 && !fake_.calls().isEmpty(); }));
  EXPECT_EQ(fake_.calls(), QStringList{QStringLiteral("Inhibit orb Describe Activity Type")});
  view->closeMeetingView();
  drain();
  ASSERT_TRUE(waitFor([&] { return fake_.calls().size() == 2; }));
  EXPECT_EQ(fake_.calls().at(1), QStringLiteral("UnInhibit %1").arg(MeetingNoticesFakeScreenSaver::kCookie));
  EXPECT_EQ(watch->heldInhibitions(), 0u);
}

// Given back before the screen saver answered: the cookie goes back as soon
// as it comes.
TEST_F(MeetingNoticesScreenSaverTest, AnInhibitionGivenBackBeforeItsAnswerIsGivenBackOnIt) {
  orbui::ScreenSaverWatch* watch = Watch();
  const std::optional<uint32_t> token = watch->inhibit(QStringLiteral("orb"), QStringLiteral("test"));
  ASSERT_TRUE(token.has_value());
  // No event loop turn lies between the two calls, so the cookie cannot have been taken in yet.
  // The token is the watch's own handle, valid at once, and giving it back succeeds even though
  // nothing is held.
  EXPECT_TRUE(watch->uninhibit(*token));
  // The second call can come only after the answer, since its argument is the cookie that the
  // answer brings.
  ASSERT_TRUE(waitFor([&] { return fake_.calls().size() == 2; }));
  EXPECT_EQ(fake_.calls(), (QStringList{QStringLiteral("Inhibit orb test"),
                                        QStringLiteral("UnInhibit %1").arg(MeetingNoticesFakeScreenSaver::kCookie)}));
  EXPECT_EQ(watch->heldInhibitions(), 0u);
}

TEST(MeetingNoticesScreenSaverBusTest, WithoutABusThereIsNoWatchAndNoSwitch) {
  zurtest::TempDir dir{"meetingnobus"};
  orbui::ScreenSaverWatch watch;
  const QString name = QStringLiteral("orbtest-none");
  // The directory is new and empty, so the connection fails at the missing socket, and start() has
  // to report that.
  EXPECT_FALSE(watch.start(QDBusConnection::connectToBus(
      QString::fromStdString("unix:path=" + dir.path() + "/no_bus_here"), name)));
  QDBusConnection::disconnectFromBus(name);
  EXPECT_FALSE(watch.started());
  // With no bus, inhibit() returns no token at all, so a caller has nothing to give back later.
  EXPECT_FALSE(watch.inhibit(QStringLiteral("orb"), QStringLiteral("test")).has_value());
}

}  // namespace meeting_notices_test
