// The meeting view's toolbar actions on the real meeting model (adapters and
// client API over the bus harness; requests read as the bus messages sent;
// the panels read back through their recorded calls; the manual clock): the
// device menus and where they stand, the manage menu, the requests for the
// chair and the floor with their one-minute time-outs, the camera, the
// slider, the device-count notices, the microphone tip, prolonging and the
// tear-down.
#include <gtest/gtest.h>

#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "base/ndshowmessagewindowcontroller.h"
#include "master/masterstandins.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_window_fixture.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modelqueue.h"
#include "local_preview_probe.h"
#include "orb/orbmodel.h"
#include "settings/loginsettingwindowcontroller.h"

namespace orbuitest {
namespace {

using orbui::MeetingViewController;

// Base of the toolbar tests. Each test opens a meeting, sends toolbar tags or calls the view's
// methods, lets queued work run with drain(), and then reads the view's state, the messages
// posted, the toast and the timers. Time moves just through advance().
class MeetingActionsTest : public MeetingWithListFixture {
 protected:
  void SetUp() override {
    SetUpMeetingPage();
    // A fatal failure inside SetUpMeetingPage returns from that method alone, so it is asked for
    // here before going on with a half-built page.
    if (HasFatalFailure()) return;
    drain();
  }
  void TearDown() override {
    // Focus mode is static state of OrbModel; it is cleared before the page goes, so a test that
    // failed midway does not pass it on.
    orb::OrbModel::setIsInFocusMode(false);
    TearDownMeetingPage();
  }
  // The role goes into the model before the window opens, so the window opens for that role. A
  // toast from the opening is put away, leaving ToastText() to the test's own actions.
  void Open(bool manager = false, bool audience = false) {
    model->meetingDetailData()->setIsManager(manager);
    model->meetingDetailData()->setIsAudience(audience);
    MeetingWindowFixture::OpenMeeting();
    DismissToast();
  }
  // Enters where the toolbar reports a click, so no button needs to be enabled or visible. The
  // tags used: 100 microphone, 101 loudspeaker, 102 camera, 103 manage menu, 107 to 109 the device
  // arrows, 111 the request for the floor. originX is the click's place and matters for the menus.
  void Tag(int64_t tag, double originX = 0) {
    view->meetingTabBarViewController(view->meetingTabbarViewController, originX, tag);
    drain();
  }
  // After this ToastText() is empty, which lets a test tell "no new toast" from an old one still
  // showing.
  void DismissToast() {
    Toast()->dismissNow();
    drain();
  }
  orbui::MeetingSharingViewController* Sharing() { return view->meetingSharingViewController; }
  orbui::MenuExtendViewController* Menu() { return view->menuExtendViewController; }
};

// ---- the device menus

struct ActMenuCase {
  const char* what;
  int64_t tag;
  // The menu's kind: 0 microphones, 1 loudspeakers, 2 cameras. It picks the device list that must
  // be filled.
  int32_t type;
  // Where the arrow stands; the menu is centred on it, half its width to each side.
  double originX;
  bool clampedAtZero;  // the microphone and loudspeaker menus start at 0 at the latest
};

class MeetingActionsMenuTest : public MeetingActionsTest, public ::testing::WithParamInterface<ActMenuCase> {};

TEST_P(MeetingActionsMenuTest, TheMenuStandsOnTheToolbarUnderItsArrow) {
  const ActMenuCase& c = GetParam();
  Open();
  // Read before the menu opens: the microphone and loudspeaker menus are placed by the width they
  // had until then, the camera menu by the width it has once open.
  const int widthBefore = Menu()->width();
  Tag(c.tag, c.originX);
  ASSERT_TRUE(Menu()->isViewInSuperview()) << c.what;
  EXPECT_EQ(Menu()->parentWidget(), view);
  EXPECT_EQ(Menu()->menuType(), c.type);
  // The menu's list is its kind's devices.
  const size_t devicesOfKind = c.type == 0   ? Menu()->audioInputDevicesArray().size()
                               : c.type == 1 ? Menu()->audioOutputDevicesArray().size()
                                             : Menu()->cameraDevicesArray().size();
  // Zero devices would make the check of the list meaningless, so at least one of the kind is
  // required.
  EXPECT_GT(devicesOfKind, 0u) << c.what;
  // Repeats the placing in float. With a width of 200, say, an arrow at 20 gives 20 - 100 = -80,
  // which becomes 0 for a microphone menu, while a camera arrow at 30 keeps its -70.
  float x = 0;
  if (c.type == 2) {
    x = static_cast<float>(c.originX) - static_cast<float>(Menu()->width()) / 2.0f;
  } else {
    x = static_cast<float>(c.originX) - static_cast<float>(widthBefore) / 2.0f;
    if (x < 0) x = 0;
  }
  if (c.clampedAtZero) EXPECT_GE(Menu()->x(), 0);
  // The cast drops the fraction an odd width leaves: arrow 300 and width 201 give 199.5, so 199 is
  // expected.
  EXPECT_EQ(Menu()->x(), static_cast<int>(x)) << c.what;
  // Its bottom edge on the toolbar's top.
  EXPECT_EQ(Menu()->y() + Menu()->height(), view->height() - orbui::kMeetingToolbarHeight);

  // A second click on the same arrow closes it.
  Tag(c.tag, c.originX);
  // Same tag again, so the menu toggles; a different tag would replace it instead.
  EXPECT_FALSE(Menu()->isViewInSuperview());
  // Closed: its lists let go.
  EXPECT_TRUE(Menu()->audioInputDevicesArray().empty());
  EXPECT_TRUE(Menu()->audioOutputDevicesArray().empty());
  EXPECT_TRUE(Menu()->cameraDevicesArray().empty());
}

// Each kind has one arrow near the left edge, where centring would go below 0, and one far enough
// to the right.
INSTANTIATE_TEST_SUITE_P(MeetingActionsArrows, MeetingActionsMenuTest,
                         ::testing::Values(ActMenuCase{"microphone near the left edge", 107, 0, 20, true},
                                           ActMenuCase{"microphone", 107, 0, 300, true},
                                           ActMenuCase{"loudspeaker near the left edge", 108, 1, 40, true},
                                           ActMenuCase{"loudspeaker", 108, 1, 420, true},
                                           ActMenuCase{"camera near the left edge: not clamped", 109, 2, 30, false},
                                           ActMenuCase{"camera", 109, 2, 520, false}),
                         [](const ::testing::TestParamInfo<ActMenuCase>& info) {
                           // A test name may hold just letters, digits and underscores, so the
                           // index names the case and the readable text goes to the failure
                           // output.
                           return "Case" + std::to_string(info.index);
                         });

TEST_F(MeetingActionsTest, AnotherArrowReplacesTheOpenMenu) {
  Open();
  Tag(107, 300);
  ASSERT_EQ(Menu()->menuType(), 0);
  // Makes sure that the microphone list was filled, or finding it empty later would prove nothing.
  ASSERT_FALSE(Menu()->audioInputDevicesArray().empty());
  // Shown by hand so that a second menu is open when the next arrow is clicked.
  view->meetingManageView->show();
  Tag(109, 500);
  EXPECT_TRUE(Menu()->isViewInSuperview());
  // One menu object serves the three kinds, so a replacement shows as a changed type and changed
  // lists, not as a new widget.
  EXPECT_EQ(Menu()->menuType(), 2);
  // The microphone menu closed (its list let go), the camera menu open.
  EXPECT_TRUE(Menu()->audioInputDevicesArray().empty());
  EXPECT_FALSE(Menu()->cameraDevicesArray().empty());
  // The other menus went with it.
  EXPECT_TRUE(view->meetingManageView->isHidden());
}

// ---- the manage menu

struct ActManageCase {
  const char* what;
  bool manager;
  bool audience;
  // A request for the chair is still running; the entry then stays visible but cannot be pressed.
  bool applying;
  bool fullScreen;
  // 80 with the chair entry, 50 without it.
  int height;
  // Shown to a plain participant; the chair and an audience member do not get it.
  bool chairEntryShown;
  // Compared just when the entry is shown; in the rows without it the value has no effect.
  bool chairEntryEnabled;
  // The constant of the bottom constraint: 2 normally, -75 in full screen.
  int bottom;
};

class MeetingActionsManageTest : public MeetingActionsTest, public ::testing::WithParamInterface<ActManageCase> {};

TEST_P(MeetingActionsManageTest, EntriesByRole) {
  const ActManageCase& c = GetParam();
  Open(c.manager, c.audience);
  // Set on the view before the menu opens, because the entries and the height are compared as the
  // opening leaves them.
  view->isApplyingManager = c.applying;
  view->isFullScreen = c.fullScreen;
  Tag(107, 300);  // an open device menu closes first
  Tag(103, 500);
  EXPECT_FALSE(Menu()->isViewInSuperview()) << c.what;
  ASSERT_FALSE(view->meetingManageView->isHidden()) << c.what;
  // The arrow's 500 less 12 and 5, so 483.
  EXPECT_EQ(view->meetingManageViewLeadingConstraint.constant, 500 - 12 - 5);
  EXPECT_EQ(view->meetingManageViewBottomConstraint.constant, c.bottom);
  EXPECT_EQ(view->meetingManageViewHeightConstraint.constant, c.height);
  // The constraint's constant alone would not show that the layout was applied, so the widget's
  // real height is compared as well.
  EXPECT_EQ(view->meetingManageView->height(), c.height);
  EXPECT_EQ(!view->applyManagerButton->isHidden(), c.chairEntryShown);
  if (c.chairEntryShown) EXPECT_EQ(view->applyManagerButton->isEnabled(), c.chairEntryEnabled);
  // The button toggles it.
  Tag(103, 500);
  EXPECT_TRUE(view->meetingManageView->isHidden());
  // This flag was set by hand and no action of the test takes it back, so it is reset before the
  // tear-down.
  view->isFullScreen = false;
}

INSTANTIATE_TEST_SUITE_P(
    MeetingActionsRoles, MeetingActionsManageTest,
    ::testing::Values(ActManageCase{"chair", true, false, false, false, 50, false, false, 2},
                      ActManageCase{"audience", false, true, false, false, 50, false, false, 2},
                      ActManageCase{"participant", false, false, false, false, 80, true, true, 2},
                      ActManageCase{"participant, request pending", false, false, true, false, 80, true, false, 2},
                      ActManageCase{"participant in full screen", false, false, false, true, 80, true, true, -75}),
    [](const ::testing::TestParamInfo<ActManageCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(MeetingActionsTest, TheManageMenusEntriesHideItAndRunTheirActions) {
  Open();
  Tag(103, 400);
  // Goes through the real button, found by its object name, so the wiring from click to action is
  // covered too.
  ASSERT_TRUE(click(QStringLiteral("applyManagerButton")));
  EXPECT_TRUE(view->meetingManageView->isHidden());
  EXPECT_TRUE(view->isApplyingManager);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_ApplyChair_Cmd), 1);
  DismissToast();
  Tag(103, 400);
  // The request just made is still pending, so the reopened menu shows its entry disabled.
  EXPECT_FALSE(view->applyManagerButton->isEnabled());
  // (The toolbar has a button of that name too.)
  view->meetingMemberButton->click();
  drain();
  EXPECT_TRUE(view->meetingManageView->isHidden());
  // The entry did both of its jobs: it hid the menu and opened the member panel.
  EXPECT_TRUE(view->meetingMemberViewController->isViewInSuperview());
}

// ---- the requests for the chair and for the floor

TEST_F(MeetingActionsTest, TheChairRequestsMinuteMovesWithASecondRequest) {
  Open();
  view->applyManagerAction();
  drain();
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_ApplyChair_Cmd), 1);
  EXPECT_TRUE(view->isApplyingManager);
  EXPECT_EQ(ToastText(), QStringLiteral("您正在申请管理权"));
  // The timer is dereferenced further down, so a missing one has to stop the test here.
  ASSERT_TRUE(view->applyManagerTimer != nullptr);
  advance(30'000);
  DismissToast();
  view->applyManagerAction();  // 30 s in: the time-out moves to 90 s
  drain();
  // The second request is really sent; it does more than move the time-out.
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_ApplyChair_Cmd), 2);
  advance(59'000);
  // 30 + 59 = 89 s after the first request: its own minute ended 29 s ago, so an active timer
  // proves that the second request moved it.
  EXPECT_TRUE(view->applyManagerTimer->active());
  advance(1'000);
  // At 90 s the timer may be released or merely stopped; either counts as ended.
  EXPECT_FALSE(view->applyManagerTimer != nullptr && view->applyManagerTimer->active());
}

TEST_F(MeetingActionsTest, TheFloorRequestShowsItsStateAndRunsOneMinute) {
  Open();
  view->meetingTabbarViewController->showApplySpeakerView(true, false);
  ASSERT_NE(Sharing(), nullptr);
  // Puts the sharing toolbar's button in its normal look first, so that the pending look below is
  // the work of the request.
  Sharing()->meetingSharingViewShowApplyButtonStateIsNormal(true);
  Tag(111);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_ApplySpeak_Cmd), 1);
  // A participant asks for the floor; the request to change the way of taking part is the audience
  // member's and must not go out.
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_ApplyChangeMeeting_Req), 0);
  // The sharing toolbar's button shows the request too.
  EXPECT_EQ(Sharing()->applySpeakerLabel->text(), QStringLiteral("申请中..."));
  EXPECT_FALSE(Sharing()->applySpeakerButton->isEnabled());
  EXPECT_EQ(ToastText(), QStringLiteral("正在申请发言"));
  EXPECT_FALSE(view->meetingTabbarViewController->applySpeakerButton->isEnabled());
  EXPECT_TRUE(view->isApplyingSpeaker);
  ASSERT_TRUE(view->applySpeakerTimer != nullptr);
  advance(40'000);
  DismissToast();
  // The toolbar button is disabled by now, but the tag enters behind it, so the second request
  // gets through. Made at 40 s, it moves the end to 100 s.
  Tag(111);  // moves the minute on
  advance(59'000);
  // 99 s after the first request, one second before the moved end.
  EXPECT_TRUE(view->applySpeakerTimer != nullptr && view->applySpeakerTimer->active());
  advance(1'000);
  EXPECT_FALSE(view->applySpeakerTimer != nullptr && view->applySpeakerTimer->active());
}

TEST_F(MeetingActionsTest, AnAudienceMemberAsksToTakePart) {
  Open(/*manager=*/false, /*audience=*/true);
  ASSERT_NE(Sharing(), nullptr);
  Sharing()->meetingSharingViewShowApplyButtonStateIsNormal(true);
  Tag(111);
  // The same tag 111 leads to another message for an audience member, and the request for the
  // floor is not sent.
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_ApplyChangeMeeting_Req), 1);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_ApplySpeak_Cmd), 0);
  // Unlike for a participant, the sharing toolbar's button keeps its normal text and stays
  // enabled; the toast is the same for both.
  EXPECT_EQ(Sharing()->applySpeakerLabel->text(), QStringLiteral("申请发言"));
  EXPECT_TRUE(Sharing()->applySpeakerButton->isEnabled());
  EXPECT_EQ(ToastText(), QStringLiteral("正在申请发言"));
}

// ---- the camera

struct ActCameraCase {
  const char* what;
  // Picks which of the two page counters the case sets: the speaker layout's or the gallery's.
  bool speakerLayout;
  int page;
  bool fullScreen;
  // 1 where switching on must bring the own picture back to the speaker window's view, otherwise
  // 0.
  int previews;
};

class MeetingActionsCameraTest : public MeetingActionsTest, public ::testing::WithParamInterface<ActCameraCase> {};

TEST_P(MeetingActionsCameraTest, TheOwnPictureComesBackOffTheFirstPage) {
  const ActCameraCase& c = GetParam();
  Open();
  LocalPreviewProbe preview;
  model->meetingDetailData()->setIsSpeakerViewStyle(c.speakerLayout);
  // Forced to off, so that the first click is certain to switch the camera on.
  view->isCameraOff = true;
  (c.speakerLayout ? view->speakerViewCurrentPage : view->galleryViewCurrentPage) = c.page;
  view->isFullScreen = c.fullScreen;
  Tag(102);
  EXPECT_FALSE(view->isCameraOff) << c.what;
  EXPECT_FALSE(model->meetingDetailData()->isStaticPicture());
  // One message for each switch, whether or not the preview moves; the count is 2 after the second
  // click.
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_SetStaticPicCfg_Cmd), 1);
  // The speaker window's view takes the camera's preview.
  EXPECT_EQ(preview.takenBy(view->meetingSpeakerViewController), c.previews == 1) << c.what;
  // Off again: nothing more.
  preview.giveBack();
  // The preview was given back just before, so finding it taken after this click could come from
  // switching off alone, which must not take it.
  Tag(102);
  EXPECT_TRUE(view->isCameraOff);
  EXPECT_TRUE(model->meetingDetailData()->isStaticPicture());
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_SetStaticPicCfg_Cmd), 2);
  EXPECT_FALSE(preview.takenBy(view->meetingSpeakerViewController)) << c.what;
  view->isFullScreen = false;
  // Page counters and full screen were set by hand, so they are put back by hand.
  view->speakerViewCurrentPage = view->galleryViewCurrentPage = 0;
}

// Page 0 expects no preview in either layout, a later page expects one, and full screen cancels it
// even on page 1.
INSTANTIATE_TEST_SUITE_P(MeetingActionsPages, MeetingActionsCameraTest,
                         ::testing::Values(ActCameraCase{"speaker page 0", true, 0, false, 0},
                                           ActCameraCase{"speaker page 1", true, 1, false, 1},
                                           ActCameraCase{"gallery page 2", false, 2, false, 1},
                                           ActCameraCase{"gallery page 0 with the speaker page 1", false, 0, false, 0},
                                           ActCameraCase{"speaker page 1 in full screen", true, 1, true, 0}),
                         [](const ::testing::TestParamInfo<ActCameraCase>& info) {
                           return "Case" + std::to_string(info.index);
                         });

// ---- the microphone and the loudspeaker

TEST_F(MeetingActionsTest, AMemberWhoMustAskForTheFloorKeepsTheMicrophoneButNotTheLoudspeaker) {
  Open();
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  // Muted to begin with, so a click that got through would unmute, and isMute() would show it.
  detail->setIsMute(true);
  view->meetingTabbarViewController->showApplySpeakerView(true, false);
  // Confirms the state in which the member has to ask for the floor; without it the click on 100
  // would test the ordinary mute.
  ASSERT_FALSE(view->isCanShowTemporaryMicrophoneWindow());
  Tag(100);
  EXPECT_EQ(ToastText(), QStringLiteral("请申请发言"));
  EXPECT_TRUE(detail->isMute());
  // The refusal stays local: no mute message leaves.
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_CodecMute_Cmd), 0);
  DismissToast();
  Tag(101);
  // The loudspeaker is not tied to the floor, so the same member can switch it off and on, with
  // one message each time and no toast.
  EXPECT_TRUE(detail->isQuiet());
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_CodecQuiet_Cmd), 1);
  EXPECT_EQ(ToastText(), QString());
  Tag(101);
  EXPECT_FALSE(detail->isQuiet());
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_CodecQuiet_Cmd), 2);
}

// ---- the device menu's settings entry

TEST_F(MeetingActionsTest, TheSettingsPageOpensInItsWindowOrOverAFocusedShare) {
  Open();
  // The sharing toolbar's arrows in their open look.
  ASSERT_NE(Sharing(), nullptr);
  const QString open = QStringLiteral("三角箭头-hover");
  // Given the open look by hand, so that it can be told apart whether the call resets the arrows
  // or leaves them.
  for (orbui::MeetingTabbarButton* arrow :
       {Sharing()->microphoneArrowButton, Sharing()->speakerArrowButton, Sharing()->cameraArrowButton}) {
    arrow->setImageName(open);
  }
  auto* settings = orbui::OrbViewController::shareInstance<orbui::LoginSettingViewController>();
  // The settings page is a shared instance that may still be showing from earlier; hidden first,
  // its visibility below comes from this call.
  settings->hide();
  view->videoSetingMethodWithMenuExtendViewController(Menu(), true);
  drain();
  EXPECT_TRUE(settings->isVisible());
  EXPECT_EQ(settings->window(), orbui::OrbMacWindowController::shareInstance<orbui::LoginSettingWindowController>());
  // The sharing toolbar's arrows keep their look.
  EXPECT_EQ(Sharing()->microphoneArrowButton->imageName(), open);

  // Focus mode during a share: a panel of its own, centred, titled.
  orb::OrbModel::setIsInFocusMode(true);
  // The panel is checked with focus mode on and a share running together.
  model->meetingDetailData()->setIsSharing(true);
  view->videoSetingMethodWithMenuExtendViewController(Menu(), false);
  drain();
  orbui::MeetingSharingExtendNsPanel* panel = view->meetingSharingExtendPanel;
  ASSERT_TRUE(panel != nullptr);
  // Centred on a 1920 by 1080 screen: x = 628 and y = 325 for a panel of 664 by 430.
  EXPECT_EQ(panel->geometry(), QRect((1920 - 664) / 2, (1080 - 430) / 2, 664, 430));
  EXPECT_EQ(panel->windowTitle(), QStringLiteral("设置"));
  // There is one settings page; it moves into the panel instead of being made a second time, so
  // its window() tells where it is.
  EXPECT_EQ(settings->window(), panel);
  EXPECT_TRUE(panel->isVisible());
  // The arrows back to their closed look.
  for (orbui::MeetingTabbarButton* arrow :
       {Sharing()->microphoneArrowButton, Sharing()->speakerArrowButton, Sharing()->cameraArrowButton}) {
    EXPECT_EQ(arrow->imageName(), QStringLiteral("三角箭头-下-normal"));
  }

  // Out of focus mode the page goes back to its own window.
  orb::OrbModel::setIsInFocusMode(false);
  model->meetingDetailData()->setIsSharing(false);
  view->videoSetingMethodWithMenuExtendViewController(Menu(), true);
  drain();
  EXPECT_EQ(settings->window(), orbui::OrbMacWindowController::shareInstance<orbui::LoginSettingWindowController>());
  EXPECT_TRUE(settings->isVisible());
  // The panel has let go of the page, so it does not hold a page that now belongs to another
  // window.
  EXPECT_EQ(panel->contentViewController(), nullptr);
  // The window is shared, so it is closed and not left open for later tests.
  settings->window()->close();
}

// ---- the microphone slider of the device menu

TEST_F(MeetingActionsTest, TheSliderMutesAtZeroButNeverUnmutes) {
  Open();
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  detail->setIsMute(false);
  // The first value says whether the slider asks for mute, the second is its position. A position
  // above 0 while unmuted is just stored, and nothing is posted.
  view->setMicrophoneStateIsMute(false, 64);
  drain();
  EXPECT_FALSE(detail->isMute());
  EXPECT_EQ(view->volumeValue, 64);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_CodecMute_Cmd), 0);
  // Dragged to 0: muted, and the one-time hint (it counts as the first mute).
  view->setMicrophoneStateIsMute(true, 0);
  drain();
  EXPECT_TRUE(detail->isMute());
  EXPECT_EQ(view->volumeValue, 0);
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_CodecMute_Cmd), 1);
  EXPECT_EQ(ToastText(), QStringLiteral("按住空格键暂时开启麦克风"));
  // The hint is tied to this flag: the mute at 0 used it up, so no later mute in this meeting
  // shows it.
  EXPECT_FALSE(view->isFirstTimeToMute);
  DismissToast();
  // A slider leaving 0 does not unmute; muting from the button shows no
  // second hint.
  view->setMicrophoneStateIsMute(false, 30);
  drain();
  EXPECT_TRUE(detail->isMute());
  EXPECT_EQ(view->volumeValue, 30);
  // Still muted after the slider moved to 30, so this click unmutes, and the volume stays at 30.
  Tag(100);
  EXPECT_FALSE(detail->isMute());
  EXPECT_EQ(view->volumeValue, 30);
  // The menu's slider takes over the stored volume when the microphone comes back on.
  EXPECT_EQ(Menu()->sliderValue(), 30);
  Tag(100);
  EXPECT_TRUE(detail->isMute());
  // This was a mute by the button, but no longer the first of the meeting, so there is no hint.
  EXPECT_EQ(ToastText(), QString());
}

TEST_F(MeetingActionsTest, TheHintComesAgainInTheNextMeeting) {
  Open();
  // Unmuted first, or the click would unmute and no hint could appear.
  model->meetingDetailData()->setIsMute(false);
  Tag(100);
  EXPECT_EQ(ToastText(), QStringLiteral("按住空格键暂时开启麦克风"));
  DismissToast();
  view->closeMeetingView();
  drain();
  Open();
  model->meetingDetailData()->setIsMute(false);
  // Closing and opening set the flag again, so the hint belongs to a meeting and not to the life
  // of the view.
  EXPECT_TRUE(view->isFirstTimeToMute);
  Tag(100);
  EXPECT_EQ(ToastText(), QStringLiteral("按住空格键暂时开启麦克风"));
}

// ---- the device counts

TEST_F(MeetingActionsTest, ACameraThatGoesIsMarkedOffAndOneThatComesIsSwitchedOn) {
  Open();
  // In spite of the name the argument is no count: it says whether a camera is there.
  view->cameraDeviceCountChange(false);
  drain();
  EXPECT_EQ(ToastText(), QStringLiteral("未检测到可用摄像头，请插入设备后重试"));
  EXPECT_TRUE(view->isCameraOff);
  EXPECT_TRUE(model->meetingDetailData()->isStaticPicture());
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_SetStaticPicCfg_Cmd), 1);
  ASSERT_NE(Sharing(), nullptr);
  // Whether a camera exists reaches the sharing toolbar even without a share; the on or off state
  // does so just while sharing.
  EXPECT_FALSE(Sharing()->existCamera());
  // Not sharing: the sharing toolbar's buttons are left as they were.
  EXPECT_FALSE(Sharing()->isCameraOff());
  DismissToast();
  // While sharing the sharing toolbar takes the states too.
  model->meetingDetailData()->setIsSharing(true);
  view->cameraDeviceCountChange(true);
  drain();
  EXPECT_FALSE(view->isCameraOff);
  EXPECT_FALSE(model->meetingDetailData()->isStaticPicture());
  // The camera that comes is switched on and posted as a second message, without a toast.
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_SetStaticPicCfg_Cmd), 2);
  EXPECT_EQ(ToastText(), QString());
  EXPECT_TRUE(Sharing()->existCamera());
  EXPECT_FALSE(Sharing()->isCameraOff());
  // Ends the share set by hand, so the tear-down does not meet a meeting that is still sharing.
  model->meetingDetailData()->setIsSharing(false);
}

TEST_F(MeetingActionsTest, AMicrophoneThatGoesMutesWithoutAWord) {
  Open();
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  detail->setIsMute(false);
  view->microphoneDeviceCountChange(true);
  drain();
  EXPECT_TRUE(view->isExistMicrophoneDevice);
  // A microphone that is there changes nothing for an unmuted member, so no message at all may
  // have gone out.
  EXPECT_TRUE(PostedNames().empty());
  view->microphoneDeviceCountChange(false);
  drain();
  EXPECT_FALSE(view->isExistMicrophoneDevice);
  EXPECT_TRUE(detail->isMute());
  EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_CodecMute_Cmd), 1);
  // Although this is the first mute of the meeting, the space-key hint does not come: with no
  // microphone left it would be of no use.
  EXPECT_EQ(ToastText(), QString());
}

// ---- the microphone tip

TEST_F(MeetingActionsTest, EachTipCallMakesANewTipOverTheMicrophone) {
  Open();
  view->showMicrophoneMuteTipView(true, 120);
  drain();
  // QPointer turns null when its window is deleted, so the old tip can still be asked about after
  // the next call.
  QPointer<orbui::NDShowButtonTipWindowController> first = view->microphoneHoverTipWindow;
  ASSERT_TRUE(first != nullptr);
  EXPECT_TRUE(first->isVisible());
  const QRect frame = window->geometry();
  // 150 by 20, at 120 from the window's left edge and 75 + 20 = 95 above its bottom: in a window
  // 720 high the tip starts 625 below the top.
  EXPECT_EQ(first->geometry(), QRect(frame.x() + 120, frame.y() + frame.height() - 75 - 20, 150, 20));
  view->showMicrophoneMuteTipView(false, 0);
  drain();
  // The old tip may be deleted or just hidden; both are accepted.
  EXPECT_TRUE(first == nullptr || !first->isVisible());
  ASSERT_TRUE(view->microphoneHoverTipWindow != nullptr);
  // Asking for no tip still makes a new window, but a hidden one. Should the first be gone, its
  // null pointer differs from the new one as well.
  EXPECT_NE(view->microphoneHoverTipWindow.data(), first.data());
  EXPECT_FALSE(view->microphoneHoverTipWindow->isVisible());
}

// ---- prolonging

struct ActProlongCase {
  const char* endTime;
  // Added to endTime and also sent to the platform as it stands.
  int minutes;
  const char* newEnd;
};

class MeetingActionsProlongTest : public MeetingActionsTest, public ::testing::WithParamInterface<ActProlongCase> {};

TEST_P(MeetingActionsProlongTest, TheEndTimeMovesOnAndWrapsAtMidnight) {
  const ActProlongCase& c = GetParam();
  Open();
  // The end time is a text of hours and minutes without a date, which is why passing midnight has
  // to wrap.
  model->meetingDetailData()->setMeetingEndTime(c.endTime);
  view->delayMeetingWithTimeValue(c.minutes);
  drain();
  EXPECT_EQ(model->meetingDetailData()->meetingEndTimeText(), std::string(c.newEnd));
  // The message carries the minutes added, not the new end time, and goes out once.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ReqProlong_Cmd, {{"mt.TU16", "value: " + std::to_string(c.minutes)}}, 1));
}

// Two rows pass midnight: 23:40 + 30 is 24:10 and becomes 00:10, 22:30 + 120 is 24:30 and becomes
// 00:30. 23:40 + 20 lands on 24:00 exactly and must read 00:00.
INSTANTIATE_TEST_SUITE_P(MeetingActionsMinutes, MeetingActionsProlongTest,
                         ::testing::Values(ActProlongCase{"23:40", 30, "00:10"}, ActProlongCase{"23:40", 20, "00:00"},
                                           ActProlongCase{"10:15", 60, "11:15"},
                                           ActProlongCase{"22:30", 120, "00:30"}));

// ---- the watermark layer's wheel

TEST_F(MeetingActionsTest, TheWatermarksWheelTurnsTheGalleryPageAtItsPoint) {
  Open();
  // The wheel is to turn the gallery's pages, so the layout is set to gallery, with three pages
  // and the mouse marked as over it.
  model->meetingDetailData()->setIsSpeakerViewStyle(false);
  view->galleryViewTotalPage = 3;
  view->galleryViewCurrentPage = 0;
  view->isMouseInGalleryView = true;
  QWidget* layer = view->displayWaterMarkBackgroundView;
  // A delta of +120 turns one page on, -120 one page back.
  view->waterMarkScrollWheel(layer, QPointF(40, 40), 120);
  drain();
  EXPECT_EQ(view->galleryViewCurrentPage, 1);
  // The wheel's lock holds the next turn back.
  view->waterMarkScrollWheel(layer, QPointF(40, 40), 120);
  drain();
  // Still 1 though a page 2 exists: the second turn came with no time passed and was dropped, not
  // saved for later.
  EXPECT_EQ(view->galleryViewCurrentPage, 1);
  advance(600);
  // 600 ms on the lock has ended, so this turn counts and leads back to page 0.
  view->waterMarkScrollWheel(layer, QPointF(40, 40), -120);
  drain();
  EXPECT_EQ(view->galleryViewCurrentPage, 0);
  view->isMouseInGalleryView = false;
}

// ---- the tear-down

TEST_F(MeetingActionsTest, TheTearDownStopsEveryTimer) {
  Open();
  // Two requests, so that at least two timers are really running when the view is torn down.
  view->applyManagerAction();
  view->applySpeakerButtonClicked();
  drain();
  ASSERT_TRUE(view->applyManagerTimer != nullptr);
  ASSERT_TRUE(view->applySpeakerTimer != nullptr);
  // A shared_ptr copy would itself keep the timer alive; the weak one shows whether anyone still
  // holds it.
  std::weak_ptr<orb::MainTimer> manager = view->applyManagerTimer;
  view->clearViewController();
  drain();
  // The list holds addresses of the members, so it takes no share in the timers. It names the
  // timers never started here as well: they must be null too.
  for (const std::shared_ptr<orb::MainTimer>* timer :
       {&view->tabbarStatusTimer, &view->meetingContinueTimer, &view->showSpeakerViewTimer, &view->closeMeetingTimer,
        &view->applySpeakerTimer, &view->approveSpeakerTimer, &view->approveManagerTimer, &view->applyManagerTimer}) {
    EXPECT_EQ(*timer, nullptr);
  }
  // The timer object itself is gone, not just the view's pointer to it.
  EXPECT_TRUE(manager.expired());
  // The video list let go of its page and of the local stream's place.
  EXPECT_EQ(view->smallVideoListViewController->currentPage(), 0);
  EXPECT_FALSE(view->smallVideoListViewController->isLocalStreamInBigVideo());
  // Nothing of the requests fires later.
  advance(61'000);
  // 61 s cover the full minute of both requests: no late time-out has run and set a timer again.
  EXPECT_EQ(view->applySpeakerTimer, nullptr);
}

TEST_F(MeetingActionsTest, ATearDownWithoutTimersOnlyLetsTheViewsGo) {
  Open();
  // The second round tears down a view that was already torn down, so clearViewController must
  // bear being called again.
  for (int round = 0; round < 2; ++round) {
    // Page and stream place are set to other than their defaults in each round, or the checks
    // after the tear-down would pass without any work done.
    view->smallVideoListViewController->currentShowPage = 2;
    view->smallVideoListViewController->changeLocaStreamToLeftBigVideo(true);
    view->clearViewController();
    drain();
    EXPECT_EQ(view->smallVideoListViewController->currentPage(), 0) << round;
    EXPECT_FALSE(view->smallVideoListViewController->isLocalStreamInBigVideo()) << round;
  }
  EXPECT_EQ(view->applyManagerTimer, nullptr);
}

// ---- the guard

TEST_F(MeetingActionsTest, EveryToolbarActionWaitsForAnOpenPrompt) {
  Open();
  // Opens the prompt that asks whether to end the meeting; while it is visible the actions below
  // must do nothing.
  view->endMeetingButtonClicked();
  ASSERT_FALSE(view->confirmEndMeetingAlertView->isHidden());
  // The menu's type and the label's text are remembered before the actions, because the check is
  // for no change and not for a fixed value.
  const int32_t menuType = Menu()->menuType();
  ASSERT_NE(Sharing(), nullptr);
  const QString sharingMemberLabel = Sharing()->meetingMemberButtonLabel->text();
  // Sends the tags one after the other with a place of 300, so a device menu that got through
  // would open at a valid spot.
  for (int64_t tag : {104, 107, 108, 109, 111, 113}) Tag(tag, 300);
  // These methods are called directly as well, since the guard has to hold in each of them and not
  // just where the toolbar's tags arrive.
  view->meetingMemberButtonClicked();
  view->qualityMonitorButtonClicked();
  view->openQualityMonitorView();
  view->meetingMemberListButtonClicked();
  view->applyManagerButtonClicked();
  drain();
  EXPECT_FALSE(Menu()->isViewInSuperview());
  EXPECT_FALSE(view->isInviteMemberViewShow);
  EXPECT_FALSE(view->isMeetingMemberViewShow);
  EXPECT_FALSE(view->isQualityMonitorViewShow);
  EXPECT_FALSE(view->isApplyingManager);
  EXPECT_FALSE(view->isApplyingSpeaker);
  // Nothing was posted at all, which covers the requests for the chair and the floor together.
  EXPECT_TRUE(PostedNames().empty());
  // No panel was opened or filled (the speaker window follows the prompt).
  EXPECT_EQ(Menu()->menuType(), menuType);
  EXPECT_TRUE(Menu()->audioInputDevicesArray().empty());
  EXPECT_TRUE(Menu()->cameraDevicesArray().empty());
  // The type is spelled out because the three pointers are of different classes and a plain list
  // could not settle on one.
  for (orbui::MeetingPanel* panel : std::initializer_list<orbui::MeetingPanel*>{
           view->meetingMemberViewController, view->inviteMemberViewController, view->qualityMonitorViewController}) {
    // A panel may not have been made yet; a null one was certainly not opened.
    if (panel != nullptr) {
      EXPECT_FALSE(panel->isViewInSuperview());
    }
  }
  EXPECT_FALSE(Sharing()->isViewInSuperview());
  EXPECT_EQ(Sharing()->meetingMemberButtonLabel->text(), sharingMemberLabel);
}

}  // namespace
}  // namespace orbuitest
