// The participants, invitation and call-statistics panels of the meeting
// view on the real meeting model (requests read as the bus messages sent, the
// panels read back through their recorded calls, the manual clock): the
// participants column in a window (the window 300 wider) and in full screen
// (the views move by 300), the floating panel during a share, the
// invitation and the statistics panels in the extension panel.
#include <gtest/gtest.h>

#include <QPushButton>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/ndshowmessagewindowcontroller.h"
#include "geometry_faults.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_window_fixture.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "meetingpanels/gallerystyleviewcontroller.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/meeting/rtcstreamrecords.h"
#include "orb/orbmodel.h"
#include "shown_geometry.h"

namespace orbuitest {
namespace {

using orbui::MeetingViewController;

// The window's standard frame and the main screen of these tests.
const QRect kPanelsWindowFrame(488, 167, orbui::kMeetingWindowWidth, orbui::kMeetingWindowHeight);
const QRect kPanelsScreen(0, 0, 1920, 1080);

class MeetingPanelsTest : public MeetingWithListFixture {
 protected:
  void SetUp() override {
    SetUpMeetingPage(kPanelsScreen);
    if (HasFatalFailure()) return;
    drain();
  }
  void TearDown() override {
    TearDownMeetingPage();
  }
  void Open(bool manager = false) {
    model->meetingDetailData()->setIsManager(manager);
    MeetingWindowFixture::OpenMeeting();
  }
  // The meeting window in full screen (as the window reports it): the
  // window and the view over the whole screen.
  void EnterFullScreen() {
    view->isFullScreen = true;
    window->setGeometry(kPanelsScreen);
    drain();
    ASSERT_TRUE(waitFor([&] { return view->size() == kPanelsScreen.size(); }));
  }
  void MembersButton() {
    view->meetingMemberButtonClicked();
    drain();
  }
  // The floating panel shown (its window up).
  bool ExtendShown() { return Extend() != nullptr && Extend()->isVisible(); }
  orbui::MeetingMemberViewController* Members() { return view->meetingMemberViewController; }
  orbui::MeetingExtendWindowController* Extend() { return view->meetingExtendNsPanel; }
  bool InColumn() { return Members()->parentWidget() == view; }
  bool Floating() { return Members()->isViewInSuperview() && Members()->window() == Extend(); }
  QRect Toolbar() { return view->meetingTabbarViewController->geometry(); }
};

// ---- the column in a window

TEST_F(MeetingPanelsTest, TheColumnWidensTheWindowAndNarrowsItAgain) {
  Open();
  Members()->setApplyManagerButtonIsEnable(true);
  // The panel's state the opening replaces: a search, the chair's buttons,
  // the close button, the title.
  Members()->isSearch = true;
  Members()->meetingMemberTextField->setText(QStringLiteral("bo"));
  Members()->setAllMuteButton->show();
  Members()->setIsShowCloseButton(true);
  Members()->meetingMemberTitleLabel->setText(QString());
  MembersButton();
  ASSERT_TRUE(InColumn());
  EXPECT_TRUE(view->isMeetingMemberViewShow);
  ASSERT_TRUE(waitFor([&] { return view->width() == kPanelsWindowFrame.width() + 300; }));
  EXPECT_EQ(window->geometry(), QRect(kPanelsWindowFrame.x(), kPanelsWindowFrame.y(), 1244, 646));
  EXPECT_EQ(window->minimumSize(), QSize(1244, 646));
  // The column at the right edge under the title bar; the toolbar ends
  // where it begins.
  EXPECT_EQ(Members()->geometry(), QRect(1244 - 300, 24, 300, 646 - 24));
  EXPECT_EQ(Toolbar(), QRect(0, 646 - 77, 1244 - 300, 77));
  EXPECT_EQ(view->galleryRightPageTrailingConstraint.constant, 310);
  EXPECT_EQ(view->systemMessageCenterXConstraint.constant, -150);
  // The search cleared, a participant's buttons, no close button, the list
  // and the title filled.
  EXPECT_FALSE(Members()->isSearch);
  EXPECT_TRUE(Members()->meetingMemberTextField->text().isEmpty());
  EXPECT_TRUE(Members()->setAllMuteButton->isHidden());
  EXPECT_FALSE(Members()->isShowCloseButton());
  EXPECT_EQ(Members()->meetingMemberArray.size(), model->meetingMemberArray().size());
  EXPECT_FALSE(Members()->meetingMemberTitleLabel->text().isEmpty());
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_GetMtListStatus_Req), 1);
  // The tracking area half a second later: the panel follows the pointer.
  Members()->setMouseTracking(false);
  advance(499);
  EXPECT_FALSE(Members()->hasMouseTracking());
  advance(1);
  EXPECT_TRUE(Members()->hasMouseTracking());

  // The second click gives the 300 back.
  MembersButton();
  EXPECT_FALSE(Members()->isViewInSuperview());
  EXPECT_FALSE(view->isMeetingMemberViewShow);
  ASSERT_TRUE(waitFor([&] { return view->width() == kPanelsWindowFrame.width(); }));
  EXPECT_EQ(window->geometry(), kPanelsWindowFrame);
  EXPECT_EQ(window->minimumSize(), QSize(944, 646));
  EXPECT_EQ(Toolbar(), QRect(0, 646 - 77, 944, 77));
  EXPECT_EQ(view->galleryRightPageTrailingConstraint.constant, 8);
  EXPECT_EQ(view->systemMessageCenterXConstraint.constant, 0);
  // The column never used the floating panel: none is up.
  EXPECT_TRUE(Extend() == nullptr || !Extend()->isVisible());
}

TEST_F(MeetingPanelsTest, TheTitleBarsButtonOpensTheColumnAfterTheGuard) {
  Open();
  view->endMeetingButtonClicked();
  ASSERT_TRUE(click(QStringLiteral("topMeetingMemberButton")));
  EXPECT_FALSE(Members()->isViewInSuperview());
  view->cancelEndMeeting();
  drain();
  ASSERT_TRUE(click(QStringLiteral("topMeetingMemberButton")));
  EXPECT_TRUE(InColumn());
}

// ---- the column in full screen

struct PanelsFullScreenCase {
  const char* what;
  bool speakerLayout;
};

class MeetingPanelsFullScreenTest : public MeetingPanelsTest,
                                    public ::testing::WithParamInterface<PanelsFullScreenCase> {};

TEST_P(MeetingPanelsFullScreenTest, TheViewsMoveByTheColumn) {
  const PanelsFullScreenCase& c = GetParam();
  Open();
  model->meetingDetailData()->setIsSpeakerViewStyle(c.speakerLayout);
  EnterFullScreen();
  if (HasFatalFailure()) return;
  orbui::SmallVideoListViewController* list = view->smallVideoListViewController;
  list->move(1718, 200);
  const QRect frame = window->geometry();
  MembersButton();
  ASSERT_TRUE(InColumn()) << c.what;
  // The window keeps its frame.
  EXPECT_EQ(window->geometry(), frame);
  EXPECT_EQ(window->minimumSize(), QSize(944, 646));
  EXPECT_EQ(view->meetingTopViewTrailingConstraint.constant, 300);
  EXPECT_EQ(Members()->geometry(), QRect(1920 - 300, 0, 300, 1080));
  EXPECT_EQ(Toolbar(), QRect(0, 1080 - 77, 1620, 77));
  EXPECT_EQ(view->meetingTopView->width(), 1620);
  EXPECT_EQ(view->viewStyleChangeButton->x() + view->viewStyleChangeButton->width(), 1620 - 8);
  if (c.speakerLayout) {
    EXPECT_EQ(list->pos(), QPoint(1920 - 186 - 16 - 300, 200));
    EXPECT_EQ(view->showVideoListViewTrailingConstraint.constant, 316);
  } else {
    EXPECT_EQ(view->galleryStyleViewController->geometry(), QRect(0, 0, 1620, 1080));
    // The gallery knows of the column and is laid out again on its first page.
    EXPECT_TRUE(view->galleryStyleViewController->isFullScreenState());
    EXPECT_TRUE(view->galleryStyleViewController->isShowMeetingMemberView());
    EXPECT_EQ(view->galleryStyleViewController->currentShowPage(), 0);
  }

  MembersButton();
  EXPECT_FALSE(Members()->isViewInSuperview());
  EXPECT_EQ(window->geometry(), frame);
  EXPECT_EQ(view->meetingTopViewTrailingConstraint.constant, 0);
  EXPECT_EQ(view->bigVideoViewWidthConstraint.constant, 1920);
  EXPECT_EQ(Toolbar(), QRect(0, 1080 - 77, 1920, 77));
  if (c.speakerLayout) {
    EXPECT_EQ(list->pos(), QPoint(1920 - 186 - 16, 200));
    EXPECT_EQ(view->showVideoListViewTrailingConstraint.constant, 16);
  } else {
    EXPECT_EQ(view->galleryStyleViewController->geometry(), QRect(0, 0, 1920, 1080));
    EXPECT_TRUE(view->galleryStyleViewController->isFullScreenState());
    EXPECT_FALSE(view->galleryStyleViewController->isShowMeetingMemberView());
  }
  EXPECT_EQ(view->galleryRightPageTrailingConstraint.constant, 8);
  view->isFullScreen = false;
}

INSTANTIATE_TEST_SUITE_P(MeetingPanelsLayouts, MeetingPanelsFullScreenTest,
                         ::testing::Values(PanelsFullScreenCase{"speaker", true},
                                           PanelsFullScreenCase{"gallery", false}),
                         [](const ::testing::TestParamInfo<PanelsFullScreenCase>& info) {
                           return std::string(info.param.what);
                         });

// ---- what the panel asks the model for, and when

struct PanelsFillCase {
  const char* what;
  bool manager;
  bool enableAudience;
  bool audience;
  int rangeRequests;
  int delayMs;
};

class MeetingPanelsFillTest : public MeetingPanelsTest, public ::testing::WithParamInterface<PanelsFillCase> {};

TEST_P(MeetingPanelsFillTest, TheRangesAskedAndTheFillsDelay) {
  const PanelsFillCase& c = GetParam();
  Open(c.manager);
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  detail->setIsbEnableAudience(c.enableAudience);
  detail->setIsAudience(c.audience);
  // The start's own delayed steps first.
  advance(3'000);
  ClearPosted();
  MembersButton();
  int before = 0;
  if (c.delayMs > 0) {
    EXPECT_FALSE(Members()->isViewInSuperview()) << c.what;
    EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_GetMtListStatus_Req), 0);
    advance(c.delayMs - 1);
    EXPECT_FALSE(Members()->isViewInSuperview());
    before = PostedCount(ev::Ev_MT_BLL_Conf_GetRangeTer_Req);
    advance(1);
  }
  EXPECT_TRUE(InColumn()) << c.what;
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_GetRangeTer_Req) - before, c.rangeRequests) << c.what;
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_GetMtListStatus_Req), 1);
}

INSTANTIATE_TEST_SUITE_P(
    MeetingPanelsFills, MeetingPanelsFillTest,
    ::testing::Values(PanelsFillCase{"participant", false, false, false, 0, 0},
                      PanelsFillCase{"chair: the offline range", true, false, false, 1, 0},
                      PanelsFillCase{"chair of a meeting with audience", true, true, false, 1, 500},
                      PanelsFillCase{"audience member: the online range", false, true, true, 1, 500},
                      PanelsFillCase{"participant of a meeting with audience", false, true, false, 0, 500}),
    [](const ::testing::TestParamInfo<PanelsFillCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(MeetingPanelsTest, AFillStepOfAClosedMeetingDoesNothing) {
  Open();
  model->meetingDetailData()->setIsbEnableAudience(true);
  MembersButton();
  view->closeMeetingView();
  drain();
  // A title the fill step would replace.
  Members()->meetingMemberTitleLabel->setText(QStringLiteral("closed"));
  advance(1'000);
  EXPECT_FALSE(Members()->isViewInSuperview());
  EXPECT_EQ(Members()->meetingMemberTitleLabel->text(), QStringLiteral("closed"));
  EXPECT_EQ(window->width(), 944);
}

// ---- the floating panel during a share

TEST_F(MeetingPanelsTest, DuringAShareThePanelFloatsAndMovesIntoTheColumnAfterwards) {
  Open();
  model->meetingDetailData()->setIsSharing(true);
  // A search the floating panel keeps.
  Members()->isSearch = true;
  MembersButton();
  ASSERT_TRUE(Floating());
  EXPECT_TRUE(view->isMeetingMemberViewShow);
  EXPECT_EQ(Extend()->geometry(), QRect((1920 - 400) / 2, (1080 - 610) / 2, 400, 610));
  EXPECT_TRUE(Members()->isShowCloseButton());
  EXPECT_FALSE(Members()->closeViewButton->isHidden());
  EXPECT_TRUE(ExtendShown());
  EXPECT_TRUE(Members()->isSearch);
  Members()->isSearch = false;
  EXPECT_EQ(window->width(), 944);
  // A second click shows it again.
  Extend()->hide();
  MembersButton();
  EXPECT_TRUE(Floating());
  EXPECT_TRUE(ExtendShown());

  // The share ended with the panel left floating: the next click moves it
  // into the column.
  model->meetingDetailData()->setIsSharing(false);
  MembersButton();
  ASSERT_TRUE(InColumn());
  EXPECT_TRUE(view->isMeetingMemberViewShow);
  EXPECT_FALSE(ExtendShown());
  EXPECT_EQ(Extend()->contentViewController(), nullptr);
  ASSERT_TRUE(waitFor([&] { return view->width() == 1244; }));
  EXPECT_FALSE(Members()->isShowCloseButton());
}

TEST_F(MeetingPanelsTest, AShareTakesTheColumnAwayAtTheNextClick) {
  Open();
  MembersButton();
  ASSERT_TRUE(InColumn());
  model->meetingDetailData()->setIsSharing(true);
  MembersButton();
  EXPECT_FALSE(Members()->isViewInSuperview());
  EXPECT_FALSE(view->isMeetingMemberViewShow);
  EXPECT_EQ(window->minimumSize(), QSize(944, 646));
  model->meetingDetailData()->setIsSharing(false);
}

TEST_F(MeetingPanelsTest, TheFloatingPanelsCloseButtonEndsTheSubscription) {
  Open();
  model->meetingDetailData()->setIsSharing(true);
  MembersButton();
  ASSERT_TRUE(Floating());
  // A name tip up.
  QWidget tip;
  QWidget* panelTip = Members()->tipWindowController;
  Members()->tipWindowController = &tip;
  tip.show();
  ClearPosted();
  view->closeMeetingMemberView();
  drain();
  EXPECT_FALSE(view->isMeetingMemberViewShow);
  // The tip and the floating panel gone.
  EXPECT_FALSE(tip.isVisible());
  EXPECT_FALSE(ExtendShown());
  Members()->tipWindowController = panelTip;
  model->meetingDetailData()->setIsSharing(false);
}

TEST_F(MeetingPanelsTest, ClosingTheMeetingWithTheColumnOpenAsksNothing) {
  Open();
  MembersButton();
  ASSERT_TRUE(InColumn());
  ASSERT_TRUE(waitFor([&] { return window->width() == 1244; }));
  view->closeMeetingView();
  drain();
  EXPECT_FALSE(Members()->isViewInSuperview());
  EXPECT_FALSE(view->isMeetingMemberViewShow);
  EXPECT_TRUE(view->confirmEndMeetingAlertView->isHidden());
  EXPECT_EQ(window->minimumSize(), QSize(944, 646));
  EXPECT_EQ(window->size(), QSize(944, 646));
  // The next meeting starts without the column.
  Open();
  EXPECT_EQ(view->meetingTopViewTrailingConstraint.constant, 0);
  EXPECT_EQ(Toolbar().width(), view->width());
}

// ---- picking a member

TEST_F(MeetingPanelsTest, PickingAMemberPutsItsStreamFirstAndLocksIt) {
  Open();
  auto stream = [](uint32_t ter) {
    auto s = std::make_shared<orb::RtcStreamData>();
    s->setMcuId(192);
    s->setTerminalId(ter);
    return s;
  };
  {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->playedRtcStreamsArray_ = {stream(2), stream(3), stream(4)};
  }
  auto member = std::make_shared<orb::MeetingMemberData>();
  member->setMcuId(192);
  member->setTerminalId(4);
  // The big video is locked on terminal 2.
  view->focusButton->setProperty("state", 0);
  view->smallVideoListViewController->changeLocaStreamToLeftBigVideo(true);
  view->meetingMemberViewControllerSelectMeetingMemberByMemberData(Members(), member);
  drain();
  ASSERT_FALSE(model->playedRtcStreamsArray().empty());
  EXPECT_EQ(model->playedRtcStreamsArray().front()->terminalId(), 4u);
  // The local stream leaves the big video.
  EXPECT_FALSE(view->smallVideoListViewController->isLocalStreamInBigVideo());
  EXPECT_EQ(view->focusButton->property("state").toInt(), 0);
  EXPECT_EQ(ToastText(), QStringLiteral("画面已锁定，点击左上角取消锁定"));

  // A member without a stream locks nothing.
  member->setTerminalId(9);
  view->meetingMemberViewControllerSelectMeetingMemberByMemberData(Members(), member);
  drain();
  EXPECT_EQ(model->playedRtcStreamsArray().front()->terminalId(), 4u);
}

TEST_F(MeetingPanelsTest, TheParticipantsPanelsInviteButtonOpensTheInvitation) {
  Open();
  view->meetingMemberViewControllerShowInviteMemberView(Members());
  drain();
  EXPECT_TRUE(view->isInviteMemberViewShow);
  EXPECT_EQ(view->inviteMemberViewController->window(), Extend());
}

// ---- the invitation panel

struct PanelsInviteCase {
  const char* what;
  bool manager;
  bool openModel;
  int openModeRequests;
};

class MeetingPanelsInviteTest : public MeetingPanelsTest, public ::testing::WithParamInterface<PanelsInviteCase> {};

TEST_P(MeetingPanelsInviteTest, OnlyTheChairOpensAClosedMeetingFirst) {
  const PanelsInviteCase& c = GetParam();
  Open(c.manager);
  model->meetingDetailData()->setIsOpenModel(c.openModel);
  view->inviteButtonClicked();
  drain();
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_ModifyConfOpenMode_Cmd), c.openModeRequests) << c.what;
  EXPECT_TRUE(view->isInviteMemberViewShow);
}

INSTANTIATE_TEST_SUITE_P(MeetingPanelsInviters, MeetingPanelsInviteTest,
                         ::testing::Values(PanelsInviteCase{"chair, closed meeting", true, false, 1},
                                           PanelsInviteCase{"chair, open meeting", true, true, 0},
                                           PanelsInviteCase{"participant, closed meeting", false, false, 0}),
                         [](const ::testing::TestParamInfo<PanelsInviteCase>& info) {
                           return "Case" + std::to_string(info.index);
                         });

TEST_F(MeetingPanelsTest, TheInvitationStandsOverTheWindowOrTheScreen) {
  Open();
  view->inviteButtonClicked();
  drain();
  orbui::InviteMemberViewControler* invite = view->inviteMemberViewController;
  ASSERT_TRUE(invite != nullptr);
  EXPECT_EQ(invite->window(), Extend());
  EXPECT_EQ(Extend()->geometry(), QRect(488 + (944 - 652) / 2, 167 + (646 - 526) / 2 - 30, 652, 526));
  // The panel answers to the meeting view and holds the meeting's data.
  EXPECT_EQ(invite->delegate(), view);
  EXPECT_TRUE(invite->hasStoredData());
  EXPECT_TRUE(ExtendShown());
  view->closeInviteMemberView();
  drain();
  EXPECT_FALSE(view->isInviteMemberViewShow);
  EXPECT_FALSE(invite->isViewInSuperview());
  // Closed: the data let go, the floating panel gone.
  EXPECT_FALSE(invite->hasStoredData());
  EXPECT_FALSE(ExtendShown());

  // In full screen centred on the screen; the delegate is set once.
  view->isFullScreen = true;
  view->inviteButtonClicked();
  drain();
  EXPECT_EQ(Extend()->geometry(), QRect((1920 - 652) / 2, (1080 - 526) / 2, 652, 526));
  EXPECT_EQ(view->inviteMemberViewController.data(), invite);
  EXPECT_EQ(invite->delegate(), view);
  view->isFullScreen = false;
}

TEST_F(MeetingPanelsTest, DuringAShareTheInvitationTakesTheFloatingParticipantsPlace) {
  Open();
  model->meetingDetailData()->setIsSharing(true);
  MembersButton();
  ASSERT_TRUE(Floating());
  view->inviteButtonClicked();
  drain();
  EXPECT_FALSE(Members()->isViewInSuperview());
  EXPECT_FALSE(view->isMeetingMemberViewShow);
  EXPECT_EQ(view->inviteMemberViewController->window(), Extend());
  EXPECT_EQ(Extend()->contentViewController(), view->inviteMemberViewController.data());
  EXPECT_EQ(Extend()->geometry(), QRect((1920 - 652) / 2, (1080 - 526) / 2, 652, 526));
  model->meetingDetailData()->setIsSharing(false);
}

// ---- the statistics panel

// The statistics window is filled, sized and placed before it shows, and
// keeps that while the window manager maps it (it takes the rows' own
// height at the first statistics).
TEST_F(MeetingPanelsTest, TheStatisticsWindowIsSizedAndPlacedBeforeItShows) {
  Open();
  ShownGeometry seen(Extend());
  ASSERT_TRUE(click(QStringLiteral("qualityMonitorButton")));
  drain();
  ASSERT_TRUE(seen.atShow.has_value());
  const QRect over(488 + (944 - 984) / 2, 167 + (646 - 544) / 2 - 30, 984, 544);
  EXPECT_EQ(*seen.atShow, over);
  EXPECT_EQ(seen.afterShow, std::vector<QRect>{});
  EXPECT_EQ(view->qualityMonitorViewController->meetingTypeLabel->text(), QStringLiteral("多点会议"));
  view->closeQualityMonitorView();
}

TEST_F(MeetingPanelsTest, TheStatisticsOpenOnceAndStopWhenClosed) {
  Open();
  ASSERT_TRUE(click(QStringLiteral("qualityMonitorButton")));
  orbui::QualityMonitorViewController* quality = view->qualityMonitorViewController;
  EXPECT_TRUE(view->isQualityMonitorViewShow);
  EXPECT_EQ(quality->window(), Extend());
  EXPECT_EQ(rtc->CountOf("statisticRepeat:1"), 1u);
  EXPECT_EQ(quality->windowHeight(), 544);
  // Filled with the meeting's data.
  EXPECT_EQ(quality->meetingTypeLabel->text(), QStringLiteral("多点会议"));
  EXPECT_EQ(Extend()->geometry(), QRect(488 + (944 - 984) / 2, 167 + (646 - 544) / 2 - 30, 984, 544));
  // Open again: only to the front (not filled again).
  quality->meetingTypeLabel->setText(QStringLiteral("kept"));
  Extend()->hide();
  view->openQualityMonitorView();
  drain();
  EXPECT_EQ(quality->meetingTypeLabel->text(), QStringLiteral("kept"));
  EXPECT_TRUE(ExtendShown());
  // The panel asks for a new height.
  view->qualityMonitorViewControllerUpdateWindowHeight(quality, 700);
  drain();
  EXPECT_EQ(Extend()->size(), QSize(984, 700));

  view->closeQualityMonitorView();
  drain();
  EXPECT_FALSE(view->isQualityMonitorViewShow);
  EXPECT_EQ(rtc->CountOf("statisticRepeat:0"), 1u);
  // The statistics let go, the floating panel gone.
  EXPECT_EQ(quality->sendStatsNumber(), 0u);
  EXPECT_EQ(quality->recvStatsNumber(), 0u);
  EXPECT_TRUE(quality->mainSendStatsDataArray().empty());
  EXPECT_TRUE(quality->receiveStatsDataArray().empty());
  EXPECT_FALSE(ExtendShown());
  // A closed panel's height request changes nothing.
  view->qualityMonitorViewControllerUpdateWindowHeight(quality, 400);
  drain();
  EXPECT_EQ(Extend()->size(), QSize(984, 700));
}

// Over a window near a screen's edge the statistics (984 wide) would run
// past it, their close button cut off: they keep inside the screen.
TEST_F(MeetingPanelsTest, TheStatisticsStayOnTheScreenWhereverTheWindowStands) {
  Open();
  for (const QRect screen : {QRect(0, 0, 1024, 768), QRect(0, 0, 1600, 1000)}) {
    window->setMainScreenFrameForTesting(screen);
    for (const QPoint at : {QPoint(screen.width() - 944, 40), QPoint(0, 0), QPoint(screen.width() - 944, screen.height() - 646)}) {
      SCOPED_TRACE(testing::Message() << screen.width() << "x" << screen.height() << " at " << at.x() << "," << at.y());
      view->closeQualityMonitorView();
      window->setGeometry(QRect(at, QSize(944, 646)));
      drain();
      view->openQualityMonitorView();
      drain();
      EXPECT_TRUE(screen.contains(Extend()->geometry()))
          << Extend()->geometry().x() << "," << Extend()->geometry().y() << " " << Extend()->width() << "x"
          << Extend()->height();
    }
  }
  view->closeQualityMonitorView();
}

TEST_F(MeetingPanelsTest, WhileSharingTheStatisticsStandCentred) {
  Open();
  model->meetingDetailData()->setIsSharing(true);
  view->openQualityMonitorView();
  drain();
  EXPECT_EQ(Extend()->geometry(), QRect((1920 - 984) / 2, (1080 - 544) / 2, 984, 544));
  model->meetingDetailData()->setIsSharing(false);
}

TEST_F(MeetingPanelsTest, InvitationAndStatisticsTakeTurnsAndTheColumnStays) {
  Open();
  MembersButton();
  ASSERT_TRUE(InColumn());
  view->openQualityMonitorView();
  drain();
  EXPECT_TRUE(view->isQualityMonitorViewShow);
  view->inviteButtonClicked();
  drain();
  EXPECT_FALSE(view->isQualityMonitorViewShow);
  EXPECT_EQ(rtc->CountOf("statisticRepeat:0"), 1u);
  EXPECT_TRUE(view->isInviteMemberViewShow);
  EXPECT_EQ(Extend()->contentViewController(), view->inviteMemberViewController.data());
  view->openQualityMonitorView();
  drain();
  EXPECT_FALSE(view->isInviteMemberViewShow);
  EXPECT_TRUE(view->isQualityMonitorViewShow);
  EXPECT_EQ(Extend()->contentViewController(), view->qualityMonitorViewController.data());
  EXPECT_TRUE(InColumn());
  EXPECT_TRUE(view->isMeetingMemberViewShow);
}

TEST_F(MeetingPanelsTest, TheParticipantsButtonClosesTheOtherPanels) {
  Open();
  view->inviteButtonClicked();
  drain();
  MembersButton();
  EXPECT_FALSE(view->isInviteMemberViewShow);
  view->openQualityMonitorView();
  drain();
  MembersButton();  // hides the column, closes the statistics
  EXPECT_FALSE(view->isQualityMonitorViewShow);
  EXPECT_FALSE(Members()->isViewInSuperview());
}

// Every panel of the meeting at the size its window opens with and at the
// window's smallest: the participants column (the chair's, with its
// buttons and a search), the floating participants panel of a share, the
// invitation and the statistics: no control cut by its parent's edge, none
// over a sibling.
TEST_F(MeetingPanelsTest, EveryPanelFitsItsWindowWithNothingOverlapping) {
  Open(true);
  MembersButton();
  ASSERT_TRUE(InColumn());
  ASSERT_TRUE(waitFor([&] { return view->width() == 1244; }));
  Members()->setAllMuteButton->show();
  const auto walk = [&](QWidget* top, QWidget* panel) {
    for (const QSize size : {top->size(), top->minimumSize()}) {
      SCOPED_TRACE(panel->objectName().toStdString() + " " + std::to_string(size.width()) + "x" +
                   std::to_string(size.height()));
      top->resize(size);
      advance(100);
      drain();
      EXPECT_EQ(geometryfaults::Lines(geometryfaults::Faults(panel)), "");
    }
  };
  walk(window, Members());
  MembersButton();
  ASSERT_TRUE(waitFor([&] { return view->width() == 944; }));

  model->meetingDetailData()->setIsSharing(true);
  MembersButton();
  ASSERT_TRUE(Floating());
  walk(Extend(), Extend());
  Extend()->hide();
  model->meetingDetailData()->setIsSharing(false);

  view->inviteButtonClicked();
  drain();
  ASSERT_TRUE(view->isInviteMemberViewShow);
  walk(Extend(), Extend());
  view->openQualityMonitorView();
  drain();
  ASSERT_TRUE(view->isQualityMonitorViewShow);
  walk(Extend(), Extend());
  view->closeQualityMonitorView();
  drain();
}

TEST_F(MeetingPanelsTest, ThePanelsCloseWithTheMeetingView) {
  Open();
  view->openQualityMonitorView();
  drain();
  ASSERT_TRUE(Extend()->isVisible());
  view->closeMeetingView();
  drain();
  EXPECT_FALSE(view->isQualityMonitorViewShow);
  EXPECT_EQ(rtc->CountOf("statisticRepeat:0"), 1u);
  EXPECT_FALSE(Extend()->isVisible());

  Open();
  view->inviteButtonClicked();
  drain();
  ASSERT_TRUE(Extend()->isVisible());
  view->closeMeetingView();
  drain();
  EXPECT_FALSE(view->isInviteMemberViewShow);
  EXPECT_FALSE(view->inviteMemberViewController->isViewInSuperview());
  EXPECT_FALSE(Extend()->isVisible());
}

TEST_F(MeetingPanelsTest, TheLeaveButtonClosesTheInvitationAndTheStatistics) {
  Open();
  view->openQualityMonitorView();
  drain();
  ASSERT_TRUE(view->isQualityMonitorViewShow);
  view->endMeetingButtonClicked();
  drain();
  EXPECT_FALSE(view->isQualityMonitorViewShow);
  view->cancelEndMeeting();
  view->inviteButtonClicked();
  drain();
  view->endMeetingButtonClicked();
  drain();
  EXPECT_FALSE(view->isInviteMemberViewShow);
  view->cancelEndMeeting();
}

}  // namespace
}  // namespace orbuitest
