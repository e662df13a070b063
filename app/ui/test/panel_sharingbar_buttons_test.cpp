// The sharing toolbar's buttons on the real meeting window during a share:
// the tags reaching the window's actions, the device buttons and their
// menus (offsets, second clicks), the participant button and its pop-up,
// the areas by rights, recording, data collaboration and apply to speak,
// hover images, the stop, the end-meeting confirmation and focus mode.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "meeting/meetingtabbarviewcontroller.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "mtapi/mtapi_structs.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "panel_sharingbar_fixture.h"

namespace orbuitest {
namespace {

using orbui::MeetingSharingViewController;
using orbui::MeetingTabbarButton;

// Counts the places where the text stands in the captured log. The search resumes after the whole
// match, so overlapping hits count once: "aa" in "aaa" gives 1. The text must not be empty,
// because the search would then never move forward and the loop would not end.
int SharingBarCount(const std::string& out, const std::string& text) {
  int n = 0;
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size())) ++n;
  return n;
}

// Sets the two rights the bar's areas depend on. Both live in static state of OrbModel, not in the
// bar, so a test sets them first and then has the bar laid out again with
// showVideoTabbarByRecordAndDataMeetingRight. The contact is a new one and carries nothing but the
// video flag.
void SharingBarRights(bool mayRecord, bool dataAllowed) {
  auto contact = std::make_shared<orb::ContactData>();
  contact->isEnableVideo = mayRecord;
  orb::OrbModel::setLoginUserContactData(contact);
  auto previlege = std::make_unique<TMtUserPrevilege_Api>();
  // The whole structure is zeroed, so any right other than data collaboration is off and cannot
  // sway a case.
  std::memset(static_cast<void*>(previlege.get()), 0, sizeof(TMtUserPrevilege_Api));
  previlege->bEnableDCS = dataAllowed ? 1 : 0;
  orb::OrbModel::setLoginUserPrevilege(*previlege);
}

// The tests start with a share already running. They work on the bar itself and read the result
// from three places: the bar's widgets, the meeting model, and the log lines that the window
// writes when an action reaches it.
class PanelSharingBarButtonsTest : public PanelSharingBarFixture {
 protected:
  void SetUp() override {
    PanelSharingBarFixture::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
    // asked for here. Otherwise the share would be started on a half-built window.
    if (HasFatalFailure()) return;
    StartSharingBar();
  }
  void TearDown() override {
    // The rights are static and outlive this fixture. Clearing them here keeps one test's
    // permissions out of the next.
    SharingBarRights(false, false);
    PanelSharingBarFixture::TearDown();
  }
  // What a click does in the window: its log lines.
  std::string Clicked(QPushButton* button) {
    // The queue is drained before the capture ends, so lines logged by queued work are in the
    // returned text too. GoogleTest allows one stderr capture at a time, so a test must not call
    // this while it holds a capture of its own.
    testing::internal::CaptureStderr();
    button->click();
    drain();
    return testing::internal::GetCapturedStderr();
  }
  QString ImageOf(MeetingTabbarButton* button) { return button->imageName(); }
};

// ---- the tags

struct SharingBarTagCase {
  // One row per button. The leading number in the label is the button's tag, and it appears in
  // failure messages. The button is given as a function so that it is read from the bar when the
  // row runs. Rows marked viaPopup sit in the participant pop-up, which has to be opened first.
  // The last field is the text the log must contain after the click.
  const char* what;
  std::function<QPushButton*()> button;
  bool manager;
  bool viaPopup;
  const char* windowLog;
};

// Clicks the buttons one after another and takes the log as proof that the delegate call arrived
// at the right action. The stop has no row and comes last, because it ends the share the other
// rows need.
TEST_F(PanelSharingBarButtonsTest, EveryButtonReachesTheWindowsActionOfItsTag) {
  // Wide open: a manager allowed to record and to collaborate.
  SharingBarRights(true, true);
  Bar()->showVideoMeetingTabBarWithManager(false, 2);
  Bar()->showVideoTabbarByRecordAndDataMeetingRight();
  Bar()->meetingSharingViewShowApplySpeakerView(true, false);
  auto* bar = Bar();
  // The role matters in three rows. Applying for management is offered only to someone who is not
  // the manager, while the recording area shows only for a manager. Data collaboration shows for
  // both roles, and its row simply uses the manager.
  const SharingBarTagCase cases[] = {
      {"200 microphone", [bar] { return bar->microphoneButton; }, false, false, "microphoneButtonClicked"},
      {"201 speaker", [bar] { return bar->speakerButton; }, false, false, "speakerButtonClicked"},
      {"202 camera", [bar] { return bar->cameraButton; }, false, false, "cameraButtonClicked"},
      {"203 participant list", [bar] { return bar->meetingMemberListButton; }, false, true,
       "meetingMemberButtonClicked"},
      {"204 invite", [bar] { return bar->inviteButton; }, false, false, "inviteButtonClicked"},
      {"206 quality monitor", [bar] { return bar->qualityMonitorButton; }, false, true, "openQualityMonitorView: YES"},
      {"207 apply to speak", [bar] { return bar->applySpeakerButton; }, false, false, "applySpeakerButtonClicked"},
      {"208 apply for management", [bar] { return bar->applyManagerButton; }, false, true, "您正在申请管理权"},
      {"209 recording", [bar] { return bar->recordButton; }, true, false, "startToRecord"},
      {"210 data collaboration", [bar] { return bar->dataMeetingButton; }, true, false, "createDataMeeting"},
  };
  for (const SharingBarTagCase& c : cases) {
    // The layout is made anew for each row because the role changes between rows, and because the
    // click on apply to speak leaves that button disabled.
    Bar()->showVideoMeetingTabBarWithManager(c.manager, 2);
    Bar()->showVideoTabbarByRecordAndDataMeetingRight();
    Bar()->meetingSharingViewShowApplySpeakerView(true, false);
    if (c.viaPopup) {
      // The participant button toggles the pop-up. Hiding it first makes the click below an
      // opening one, whatever the row before left behind.
      Bar()->meetingManageView->hide();
      Bar()->meetingMemberButton->click();
      ASSERT_FALSE(Bar()->meetingManageView->isHidden()) << c.what;
    }
    QPushButton* button = c.button();
    // isVisibleTo also looks at the parents up to the bar, so a button inside a hidden area fails
    // here even if the button itself was never hidden.
    ASSERT_TRUE(button->isVisibleTo(Bar())) << c.what;
    const std::string out = Clicked(button);
    // At least one line is asked for, not exactly one, so an action that logs its name more than
    // once still passes.
    EXPECT_GE(SharingBarCount(out, c.windowLog), 1) << c.what;
    // This bites for tags 203, 206 and 208, whose rows opened the pop-up just before the click. In
    // the other rows it was already hidden.
    EXPECT_TRUE(Bar()->meetingManageView->isHidden()) << c.what << ": the pop-up goes";
    view->hideAllExtendView();
    drain();
  }
  // 205: the stop.
  const std::string out = Clicked(Bar()->shareButton);
  EXPECT_GE(SharingBarCount(out, "stopShareButtonClicked"), 1);
  EXPECT_FALSE(model->meetingDetailData()->isSharing());
}

// The bar changes a device button's look by itself and reports to the window through the delegate.
// With no delegate the clicks must not crash and no window action may be logged, yet the speaker
// button still moves to state 1.
TEST_F(PanelSharingBarButtonsTest, ADelegateGoneLeavesOnlyTheLook) {
  Bar()->setDelegate(nullptr);
  testing::internal::CaptureStderr();
  Bar()->speakerButton->click();
  Bar()->recordButton->click();
  drain();
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(SharingBarCount(out, "speakerButtonClicked"), 0);
  EXPECT_EQ(SharingBarCount(out, "startToRecord"), 0);
  EXPECT_EQ(Bar()->speakerButton->state(), 1) << "the look changed";
  // The view is set as delegate again, so tear-down runs with the bar wired as it was at the
  // start.
  Bar()->setDelegate(view);
}

// ---- the device buttons

TEST_F(PanelSharingBarButtonsTest, TheDeviceButtonsShowTheMeetingsFlags) {
  // The three flags are microphone muted, speaker off and camera off, and a true flag gives state
  // 1. The image names read differently: the microphone's name the mute, the others the device.
  // State 1 is therefore 静音-开启 (mute on) for the microphone but 扬声器-关闭 (speaker off) for the
  // speaker.
  Bar()->initTabbarWithIsMute(false, true, true);
  EXPECT_EQ(Bar()->microphoneButton->state(), 0);
  EXPECT_EQ(ImageOf(Bar()->microphoneButton), QStringLiteral("静音-关闭-normal"));
  EXPECT_FALSE(Bar()->microphoneGifImageView->isHidden());
  EXPECT_TRUE(Bar()->isMicrophoneAnimating());
  EXPECT_EQ(Bar()->speakerButton->state(), 1);
  EXPECT_EQ(ImageOf(Bar()->speakerButton), QStringLiteral("扬声器-关闭-normal"));
  EXPECT_EQ(Bar()->cameraButton->state(), 1);
  EXPECT_EQ(ImageOf(Bar()->cameraButton), QStringLiteral("摄像头-关闭-normal"));
  Bar()->initTabbarWithIsMute(true, false, false);
  EXPECT_EQ(Bar()->microphoneButton->state(), 1);
  EXPECT_EQ(ImageOf(Bar()->microphoneButton), QStringLiteral("静音-开启-normal"));
  EXPECT_TRUE(Bar()->microphoneGifImageView->isHidden());
  EXPECT_FALSE(Bar()->isMicrophoneAnimating());
  EXPECT_EQ(ImageOf(Bar()->speakerButton), QStringLiteral("扬声器-开启-normal"));
  EXPECT_EQ(ImageOf(Bar()->cameraButton), QStringLiteral("摄像头-开启-normal"));
  // Without a microphone: muted whatever the flag.
  rtcDevices.inputs.clear();
  Bar()->initTabbarWithIsMute(false, false, false);
  EXPECT_EQ(Bar()->microphoneButton->state(), 1);
  EXPECT_TRUE(Bar()->microphoneGifImageView->isHidden());
  // Heard: shown on the next turn; not heard: at once.
  rtcDevices.inputs = {"Mic"};
  // The bar is not initialised again between the muted state above and this call, so it is the
  // report alone that brings the animation back.
  Bar()->setSharingViewLoaclStreamCanBeHeard(true);
  drain();
  EXPECT_FALSE(Bar()->microphoneGifImageView->isHidden());
  Bar()->setSharingViewLoaclStreamCanBeHeard(false);
  EXPECT_TRUE(Bar()->microphoneGifImageView->isHidden());
}

// The pointer is on a button when it is clicked, so the image after the click is the hover one of
// the new state, not the normal one. All three start at state 0 and go to 1.
TEST_F(PanelSharingBarButtonsTest, ADeviceClickShowsTheHoverImageOfItsNewState) {
  Bar()->initTabbarWithIsMute(false, false, false);
  Clicked(Bar()->microphoneButton);
  EXPECT_EQ(Bar()->microphoneButton->state(), 1);
  EXPECT_EQ(ImageOf(Bar()->microphoneButton), QStringLiteral("静音-开启-hover"));
  Clicked(Bar()->speakerButton);
  EXPECT_EQ(Bar()->speakerButton->state(), 1);
  EXPECT_EQ(ImageOf(Bar()->speakerButton), QStringLiteral("扬声器-关闭-hover"));
  Clicked(Bar()->cameraButton);
  EXPECT_EQ(Bar()->cameraButton->state(), 1);
  EXPECT_EQ(ImageOf(Bar()->cameraButton), QStringLiteral("摄像头-关闭-hover"));
}

TEST_F(PanelSharingBarButtonsTest, WithoutTheDeviceTheButtonStaysOffAndReportsNothing) {
  Bar()->initTabbarWithIsMute(false, false, false);
  rtcDevices.inputs.clear();
  // The microphone was still listed when the bar was initialised, which left the button at 0. It
  // is put to off by hand, so the click below is an attempt to switch on a device that is not
  // there.
  Bar()->microphoneButton->setState(1);
  std::string out = Clicked(Bar()->microphoneButton);
  EXPECT_EQ(Bar()->microphoneButton->state(), 1);
  EXPECT_EQ(ImageOf(Bar()->microphoneButton), QStringLiteral("静音-开启-hover"));
  EXPECT_EQ(SharingBarCount(out, "microphoneButtonClicked"), 0);
  // The two devices are known in different ways: the microphone through the device list, the
  // camera through a flag kept by the bar. Each has to be taken away in its own manner.
  Bar()->setExistCamera(false);
  Bar()->cameraButton->setState(1);
  out = Clicked(Bar()->cameraButton);
  EXPECT_EQ(Bar()->cameraButton->state(), 1);
  EXPECT_EQ(ImageOf(Bar()->cameraButton), QStringLiteral("摄像头-关闭-hover"));
  EXPECT_EQ(SharingBarCount(out, "cameraButtonClicked"), 0);
  // Both devices are put back before tear-down.
  rtcDevices.inputs = {"Mic"};
  Bar()->setExistCamera(true);
}

// ---- the device menus

struct SharingBarMenuCase {
  bool apply;
  // Horizontal distance from the left edge of the toolbar to the left edge of the menu, one for
  // each device. It may be negative: for a toolbar at x 300, an offset of -50 puts the menu at
  // 250.
  double microphone, speaker, camera;
};

// The apply area widens the toolbar and moves the device buttons within it, so the menus have a
// second set of offsets. The expected x starts from the toolbar's current x, read after the area
// was switched, so its shift is already counted.
TEST_F(PanelSharingBarButtonsTest, TheMenusOpenAtTheirOffsetsUnderTheBar) {
  const SharingBarMenuCase cases[] = {{false, -100, -10, 70}, {true, -50, 50, 130}};
  for (const SharingBarMenuCase& c : cases) {
    Bar()->meetingSharingViewShowApplySpeakerView(c.apply, false);
    const std::pair<QPushButton*, double> arrows[] = {{Bar()->microphoneArrowButton, c.microphone},
                                                      {Bar()->speakerArrowButton, c.speaker},
                                                      {Bar()->cameraArrowButton, c.camera}};
    // Counts along with the arrows and doubles as the expected menu type: 0 microphone, 1 speaker,
    // 2 camera. The array above must keep that order.
    int type = 0;
    for (const auto& [arrow, offset] : arrows) {
      arrow->click();
      drain();
      ASSERT_TRUE(Menu()->isViewInSuperview()) << type;
      EXPECT_EQ(Menu()->parentWidget(), Bar());
      EXPECT_EQ(Menu()->menuType(), type);
      EXPECT_EQ(Menu()->x(), Bar()->tabbarView->x() + static_cast<int>(offset)) << c.apply << " " << type;
      EXPECT_EQ(Menu()->y(), Bar()->tabbarView->height() + 15) << "15 below the bar's height from the top";
      // The menu has to be part of the bar's mask. What lies outside a window's mask is neither
      // drawn nor reached by the mouse.
      EXPECT_TRUE(MaskHas(Menu()));
      arrow->click();
      drain();
      EXPECT_FALSE(Menu()->isViewInSuperview()) << "the second click closes it";
      ++type;
    }
  }
}

// The three arrows share one menu. A click on another arrow turns the open menu to that device's
// type without closing it first, and the arrow clicked before goes back to its closed look.
TEST_F(PanelSharingBarButtonsTest, AnotherArrowSwitchesTheMenuAtOnce) {
  Bar()->microphoneArrowButton->click();
  drain();
  ASSERT_EQ(Menu()->menuType(), 0);
  // 三角箭头-hover is the look of an arrow whose menu is open. An arrow whose menu is closed uses the
  // images with 下 in the name, 三角箭头-下-normal or 三角箭头-下-hover.
  EXPECT_EQ(ImageOf(Bar()->microphoneArrowButton), QStringLiteral("三角箭头-hover"));
  Bar()->speakerArrowButton->click();
  drain();
  EXPECT_TRUE(Menu()->isViewInSuperview());
  EXPECT_EQ(Menu()->menuType(), 1);
  EXPECT_EQ(ImageOf(Bar()->speakerArrowButton), QStringLiteral("三角箭头-hover"));
  EXPECT_EQ(ImageOf(Bar()->microphoneArrowButton), QStringLiteral("三角箭头-下-normal"));
  EXPECT_EQ(ImageOf(Bar()->cameraArrowButton), QStringLiteral("三角箭头-下-normal"));
  // The settings page opening during the share puts the arrows back.
  Bar()->revertAllSettingHoverButton();
  EXPECT_EQ(ImageOf(Bar()->speakerArrowButton), QStringLiteral("三角箭头-下-normal"));
  // The participant button closes the menu.
  Bar()->meetingMemberButton->click();
  EXPECT_FALSE(Menu()->isViewInSuperview());
  EXPECT_FALSE(MaskHas(Bar()->meetingManageView) && Mask().contains(QPoint(Menu()->geometry().center())));
}

TEST_F(PanelSharingBarButtonsTest, AClosedMenuGivesItsPlaceBackToTheScreenBeneath) {
  Bar()->cameraArrowButton->click();
  drain();
  // The point is taken while the menu is open, since a closed menu has no place in the bar to ask
  // for. The assertion below shows that the point was in the mask before, so the last check proves
  // a change.
  const QPoint inside = Menu()->geometry().center();
  ASSERT_TRUE(Mask().contains(inside));
  Bar()->cameraArrowButton->click();
  drain();
  EXPECT_FALSE(Mask().contains(inside));
}

// ---- participants and the pop-up

struct SharingBarMembersCase {
  bool manager;
  const char* label;
  // 50 for a manager and 80 for anyone else. The 30 more goes with the apply-for-management
  // button, which a manager does not get.
  int height;
  bool applyShown;
};

TEST_F(PanelSharingBarButtonsTest, TheParticipantButtonCountsAndItsPopupFitsTheRole) {
  const SharingBarMembersCase cases[] = {{true, "与会方管理(5)", 50, false}, {false, "与会方(5)", 80, true}};
  for (const SharingBarMembersCase& c : cases) {
    Bar()->showVideoMeetingTabBarWithManager(c.manager, 5);
    EXPECT_EQ(Bar()->meetingMemberButtonLabel->text(), QString::fromUtf8(c.label));
    EXPECT_EQ(Bar()->meetingMemberButton->accessibleName(), QString::fromUtf8(c.label));
    EXPECT_EQ(ImageOf(Bar()->meetingMemberButton), QStringLiteral("会议管理-normal"));
    Bar()->meetingMemberButton->click();
    ASSERT_FALSE(Bar()->meetingManageView->isHidden());
    // The constraint holds the height asked for and the widget the height it really got. Checking
    // both shows that the layout was carried out by the time the pop-up is open.
    EXPECT_EQ(Bar()->meetingMangerViewHeightConstraint.constant, c.height);
    EXPECT_EQ(Bar()->meetingManageView->height(), c.height);
    EXPECT_EQ(!Bar()->applyManagerButton->isHidden(), c.applyShown);
    // The pop-up starts 17 to the left of the participant area: with that area at x 400 the
    // constraint is 383.
    EXPECT_EQ(Bar()->meetingManageViewLeadingConstraint.constant, Bar()->meetingMemberButtonView->x() - 17);
    EXPECT_TRUE(MaskHas(Bar()->meetingManageView));
    // A new count hides the pop-up.
    Bar()->showVideoMeetingTabBarWithManager(c.manager, 5);
    EXPECT_TRUE(Bar()->meetingManageView->isHidden());
    // The button toggles it.
    Bar()->meetingMemberButton->click();
    Bar()->meetingMemberButton->click();
    EXPECT_TRUE(Bar()->meetingManageView->isHidden());
  }
}

// ---- areas by rights, apply to speak

struct SharingBarRightsCase {
  bool manager, mayRecord, data;
  bool recordShown, dataShown;
  // shareLeading is 85 when the recording area shows and 0 when it does not. centreX depends on
  // how many of the two areas show: 42 for none, -5 for either one, -45 for both.
  double shareLeading, centreX;
};

// Recording needs both the manager's role and the right to record, while data collaboration needs
// only its own right. The rows cover each condition failing, and the checks after the loop add the
// apply area.
TEST_F(PanelSharingBarButtonsTest, TheAreasFollowTheRightsAndTheApplyAreaTheWidths) {
  const SharingBarRightsCase cases[] = {
      {true, true, true, true, true, 85, -45}, {true, true, false, true, false, 85, -5},
      {false, true, true, false, true, 0, -5}, {false, false, false, false, false, 0, 42},
      {true, false, true, false, true, 0, -5},
  };
  for (const SharingBarRightsCase& c : cases) {
    SharingBarRights(c.mayRecord, c.data);
    Bar()->showVideoMeetingTabBarWithManager(c.manager, 2);
    Bar()->showVideoTabbarByRecordAndDataMeetingRight();
    // Names the row by its three inputs as digits: "110" is a manager who may record but has no
    // data collaboration.
    const std::string what = std::to_string(c.manager) + std::to_string(c.mayRecord) + std::to_string(c.data);
    EXPECT_EQ(!Bar()->recordButtonView->isHidden(), c.recordShown) << what;
    EXPECT_EQ(!Bar()->dataMeetingView->isHidden(), c.dataShown) << what;
    EXPECT_EQ(Bar()->shareButtonViewLeadingConstraint.constant, c.shareLeading) << what;
    EXPECT_EQ(Bar()->meetingMemberCenterXConstraint.constant, c.centreX) << what;
  }
  // Both areas and the apply area: 780 wide; without the apply area 710.
  SharingBarRights(true, true);
  Bar()->showVideoMeetingTabBarWithManager(true, 2);
  Bar()->showVideoTabbarByRecordAndDataMeetingRight();
  Bar()->meetingSharingViewShowApplySpeakerView(true, false);
  // The apply area accounts for 70 of the width, 780 against 710, and moves the participant area's
  // centre by 50, from -45 to 5.
  EXPECT_EQ(Bar()->tabbarView->width(), 780);
  EXPECT_EQ(Bar()->meetingTitleView->width(), 780);
  EXPECT_EQ(Bar()->meetingMemberCenterXConstraint.constant, 5);
  // The toolbar stays centred: in a bar 1920 wide it starts at (1920 - 780) / 2 = 570.
  EXPECT_EQ(Bar()->tabbarView->x(), (Bar()->width() - 780) / 2);
  Bar()->meetingSharingViewShowApplySpeakerView(false, false);
  EXPECT_EQ(Bar()->tabbarView->width(), 710);
  EXPECT_EQ(Bar()->meetingMemberCenterXConstraint.constant, -45);
  EXPECT_TRUE(Bar()->applySpeakerView->isHidden());
  // Every area stays inside the bar.
  for (QWidget* area :
       {Bar()->microphoneButtonView, Bar()->meetingMemberButtonView, Bar()->shareButtonView, Bar()->dataMeetingView}) {
    // In Qt, right() is the last column inside the widget, left + width - 1, so an area ending
    // flush with a toolbar 710 wide gives 709.
    EXPECT_LE(area->geometry().right(), Bar()->tabbarView->width()) << area->objectName().toStdString();
  }
}

// A click disables the button and shows the applying text at once, but the bar never ends that
// state by itself. Only the window's call with true brings the normal look back; a call with false
// changes nothing.
TEST_F(PanelSharingBarButtonsTest, ApplyingToSpeakWaitsForTheWindowToPutTheButtonBack) {
  Bar()->meetingSharingViewShowApplySpeakerView(true, true);
  EXPECT_FALSE(Bar()->applySpeakerButton->isEnabled()) << "a speaker cannot apply";
  EXPECT_EQ(ImageOf(Bar()->applySpeakerButton), QStringLiteral("申请发言-disable"));
  Bar()->meetingSharingViewShowApplySpeakerView(true, false);
  ASSERT_TRUE(Bar()->applySpeakerButton->isEnabled());
  EXPECT_EQ(ImageOf(Bar()->applySpeakerButton), QStringLiteral("申请发言-normal"));
  EXPECT_EQ(Bar()->applySpeakerLabel->text(), QStringLiteral("申请发言"));
  Clicked(Bar()->applySpeakerButton);
  EXPECT_FALSE(Bar()->applySpeakerButton->isEnabled());
  EXPECT_EQ(Bar()->applySpeakerLabel->text(), QStringLiteral("申请中..."));
  EXPECT_EQ(ImageOf(Bar()->applySpeakerButton), QStringLiteral("申请发言-disable"));
  Bar()->meetingSharingViewShowApplyButtonStateIsNormal(false);
  EXPECT_EQ(Bar()->applySpeakerLabel->text(), QStringLiteral("申请中...")) << "NO leaves the applying look";
  EXPECT_FALSE(Bar()->applySpeakerButton->isEnabled());
  Bar()->meetingSharingViewShowApplyButtonStateIsNormal(true);
  EXPECT_TRUE(Bar()->applySpeakerButton->isEnabled());
  EXPECT_EQ(Bar()->applySpeakerLabel->text(), QStringLiteral("申请发言"));
  // The window's applying look, without a report.
  testing::internal::CaptureStderr();
  Bar()->meetingSharingViewSetApplyButtonStateIsApplying();
  drain();
  // The look is the same as after a click, but no application is reported. The queue was drained
  // first, so a report that had merely been queued would show up in the log too.
  EXPECT_EQ(SharingBarCount(testing::internal::GetCapturedStderr(), "applySpeakerButtonClicked"), 0);
  EXPECT_EQ(Bar()->applySpeakerLabel->text(), QStringLiteral("申请中..."));
}

// ---- recording and data collaboration

TEST_F(PanelSharingBarButtonsTest, RecordingAndCollaborationChangeOnlyWhenTheWindowSaysSo) {
  SharingBarRights(true, true);
  Bar()->showVideoMeetingTabBarWithManager(true, 2);
  Bar()->showVideoTabbarByRecordAndDataMeetingRight();
  Bar()->refreshRecordButtonStateWithIsRecording(false);
  ASSERT_EQ(Bar()->recordButton->state(), 1);
  std::string out = Clicked(Bar()->recordButton);
  EXPECT_EQ(SharingBarCount(out, "startToRecord"), 1);
  EXPECT_EQ(Bar()->recordButton->state(), 1) << "no change until the window pushes it";
  EXPECT_EQ(ImageOf(Bar()->recordButton), QStringLiteral("工具栏开始录像-hover"));
  EXPECT_EQ(Bar()->recordButtonLabel->text(), QStringLiteral("云端录像"));
  EXPECT_FALSE(Bar()->isRecording());
  Bar()->refreshRecordButtonStateWithIsRecording(true);
  EXPECT_EQ(Bar()->recordButton->state(), 0);
  EXPECT_EQ(ImageOf(Bar()->recordButton), QStringLiteral("工具栏结束录像"));
  EXPECT_EQ(Bar()->recordButtonLabel->text(), QStringLiteral("结束录像"));
  EXPECT_EQ(Bar()->recordButtonLabel->palette().color(QPalette::WindowText), QColor(207, 10, 10));
  Bar()->refreshRecordButtonStateWithIsRecording(false);
  EXPECT_EQ(Bar()->recordButtonLabel->palette().color(QPalette::WindowText), QColor(153, 153, 153));

  Bar()->showVideoMeetingTabBarWithIsInDataMeeting(false);
  Clicked(Bar()->dataMeetingButton);
  EXPECT_EQ(Bar()->dataMeetingButton->state(), 1);
  EXPECT_EQ(ImageOf(Bar()->dataMeetingButton), QStringLiteral("数据协作-hover"));
  Bar()->showVideoMeetingTabBarWithIsInDataMeeting(true);
  EXPECT_EQ(Bar()->dataMeetingButton->state(), 0);
  EXPECT_EQ(ImageOf(Bar()->dataMeetingButton), QStringLiteral("停止协作-normal"));
  EXPECT_EQ(Bar()->dataMeetingLabel->text(), QStringLiteral("停止协作"));
  EXPECT_TRUE(Bar()->isInDataMeeting());
  // Neither hides the pop-up.
  Bar()->meetingMemberButton->click();
  Clicked(Bar()->dataMeetingButton);
  EXPECT_FALSE(Bar()->meetingManageView->isHidden());
}

// ---- hover

struct SharingBarHoverCase {
  const char* key;
  // A pointer to a member of the bar, so the table can name buttons without a bar at hand. It is
  // applied with ->* in the loop, where c.button binds first and no parentheses are needed.
  MeetingTabbarButton* MeetingSharingViewController::*button;
  const char* entered;
  const char* left;
};

TEST_F(PanelSharingBarButtonsTest, ThePointerOverAButtonShowsItsHoverImage) {
  SharingBarRights(true, true);
  Bar()->showVideoMeetingTabBarWithManager(true, 2);
  Bar()->showVideoTabbarByRecordAndDataMeetingRight();
  Bar()->meetingSharingViewShowApplySpeakerView(true, false);
  // Microphone muted, speaker on, camera off. With the recording running and no data
  // collaboration, as set below, this decides which image pair each row expects.
  Bar()->initTabbarWithIsMute(true, false, true);
  Bar()->refreshRecordButtonStateWithIsRecording(true);
  Bar()->showVideoMeetingTabBarWithIsInDataMeeting(false);
  using C = MeetingSharingViewController;
  const SharingBarHoverCase cases[] = {
      {"MicrophoneButtonView", &C::microphoneButton, "静音-开启-hover", "静音-开启-normal"},
      {"SpeakerButtonView", &C::speakerButton, "扬声器-开启-hover", "扬声器-开启-normal"},
      {"CameraButtonView", &C::cameraButton, "摄像头-关闭-hover", "摄像头-关闭-normal"},
      {"MeetingMemberButtonView", &C::meetingMemberButton, "会议管理-hover", "会议管理-normal"},
      {"InviteButtonView", &C::inviteButton, "邀请-hover", "邀请-normal"},
      {"ShareButtonView", &C::shareButton, "停止共享-hover", "停止共享-normal"},
      {"RecordButtonView", &C::recordButton, "工具栏结束录像-hover", "工具栏结束录像"},
      {"DataMeetingView", &C::dataMeetingButton, "数据协作-hover", "数据协作-normal"},
      {"ApplySpeakerView", &C::applySpeakerButton, "申请发言-hover", "申请发言-normal"},
      {"MicrophoneExtendView", &C::microphoneArrowButton, "三角箭头-下-hover", "三角箭头-下-normal"},
  };
  for (const SharingBarHoverCase& c : cases) {
    const QString key = QString::fromLatin1(c.key);
    // The pointer is tracked over the area around a button, not over the button itself, so the key
    // names the area while the image is read from the button.
    QWidget* part = Bar()->trackedViewOf(key);
    ASSERT_NE(part, nullptr) << c.key;
    PointAt(part);
    EXPECT_TRUE(Bar()->hoveredKeys().contains(key)) << c.key;
    EXPECT_EQ(ImageOf(Bar()->*c.button), QString::fromUtf8(c.entered)) << c.key;
    PointAtNothing();
    EXPECT_EQ(ImageOf(Bar()->*c.button), QString::fromUtf8(c.left)) << c.key;
  }
  // The device arrows show once the pointer reached their button.
  EXPECT_FALSE(Bar()->speakerArrowButton->isHidden());
  EXPECT_FALSE(Bar()->cameraArrowButton->isHidden());
  // A disabled apply button keeps its image.
  Bar()->meetingSharingViewSetApplyButtonStateIsApplying();
  PointAt(Bar()->applySpeakerView);
  EXPECT_EQ(ImageOf(Bar()->applySpeakerButton), QStringLiteral("申请发言-disable"));
  PointAtNothing();
  // The arrow of the open menu keeps its open look.
  Bar()->microphoneArrowButton->click();
  drain();
  PointAt(Bar()->microphoneExtendView);
  EXPECT_EQ(ImageOf(Bar()->microphoneArrowButton), QStringLiteral("三角箭头-hover"));
  PointAtNothing();
  EXPECT_EQ(ImageOf(Bar()->microphoneArrowButton), QStringLiteral("三角箭头-hover"));
  // The participant button stays lit while its pop-up shows.
  Bar()->microphoneArrowButton->click();
  drain();
  Bar()->meetingMemberButton->click();
  PointAt(Bar()->meetingMemberButtonView);
  PointAtNothing();
  // The pointer has left by now. The pop-up, still open, is what holds the hover image.
  EXPECT_EQ(ImageOf(Bar()->meetingMemberButton), QStringLiteral("会议管理-hover"));
}

TEST_F(PanelSharingBarButtonsTest, EveryTrackedPartHasItsKeyAndImageOnlyControlsANameForAssistiveTools) {
  for (const QString& key : MeetingSharingViewController::hoverKeys()) {
    if (key == QLatin1String("MenuExtendView")) continue;  // there while the menu is open
    EXPECT_NE(Bar()->trackedViewOf(key), nullptr) << key.toStdString();
  }
  // The number of keys is fixed here on purpose of the loop above: adding a tracked part means
  // raising it, and the loop then checks that the new key has a view.
  EXPECT_EQ(MeetingSharingViewController::hoverKeys().size(), 18);
  EXPECT_EQ(Bar()->microphoneArrowButton->accessibleName(), QStringLiteral("麦克风设备"));
  EXPECT_EQ(Bar()->speakerArrowButton->accessibleName(), QStringLiteral("扬声器设备"));
  EXPECT_EQ(Bar()->cameraArrowButton->accessibleName(), QStringLiteral("摄像头设备"));
  EXPECT_EQ(Bar()->microphoneButton->accessibleName(), QStringLiteral("麦克风"));
  EXPECT_EQ(Bar()->shareButton->accessibleName(), QStringLiteral("停止共享"));
  for (const char* name : {"tabbarView",
                           "meetingTitleView",
                           "meetingTitleLabel",
                           "sharingImageView",
                           "speakerLabel",
                           "microphoneButtonView",
                           "microphoneButton",
                           "microphoneGifImageView",
                           "microphoneButtonLabel",
                           "microphoneExtendView",
                           "microphoneArrowButton",
                           "meetingManageView",
                           "meetingMemberListButton",
                           "applyManagerButton",
                           "confirmEndMeetingView",
                           "confirmEndMeetingButton",
                           "cancelButton",
                           "showVideoListView",
                           "showListViewButton",
                           "tempLocalView",
                           "recordButton",
                           "dataMeetingButton",
                           "applySpeakerButton",
                           "inviteButton",
                           "shareButton"}) {
    // findChild searches the whole tree below the bar by object name, and QWidget as the type
    // accepts labels, buttons and plain areas alike. Renaming an object in the layout fails here.
    EXPECT_NE(Bar()->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
  }
}

// ---- stop, end, focus

TEST_F(PanelSharingBarButtonsTest, TheStopGivesTheWindowItsSizeAndTheToolbarsDeviceStates) {
  Bar()->initTabbarWithIsMute(false, false, false);
  Clicked(Bar()->speakerButton);
  ASSERT_EQ(Bar()->speakerButton->state(), 1);
  // Focus mode on, a menu open and an odd window size are set up so that the stop has something to
  // undo. Without them the checks below could pass with nothing done.
  orb::OrbModel::setIsInFocusMode(true);
  Bar()->microphoneArrowButton->click();
  drain();
  window->resize(1200, 800);
  Clicked(Bar()->shareButton);
  EXPECT_FALSE(orb::OrbModel::getIsInFocusMode());
  EXPECT_FALSE(Menu()->isViewInSuperview()) << "the open menu closes";
  EXPECT_FALSE(view->meetingSharingPanel->isVisible());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->size(), QSize(944, 646));
  // The states set on the sharing bar pass to the meeting window's own toolbar: the speaker
  // switched off during the share stays off, and the microphone stays on.
  EXPECT_EQ(view->meetingTabbarViewController->speakerButton->state(), 1);
  EXPECT_EQ(view->meetingTabbarViewController->microphoneButton->state(), 0);
  EXPECT_FALSE(model->meetingDetailData()->isSharing());
}

TEST_F(PanelSharingBarButtonsTest, TheEndMeetingConfirmationCancelsOrEnds) {
  Bar()->showConfirmEndMeetingView();
  EXPECT_FALSE(Bar()->confirmEndMeetingView->isHidden());
  EXPECT_TRUE(MaskHas(Bar()->confirmEndMeetingView));
  // Set by hand so that the check after the cancel shows it being cleared. Cancelling must also
  // leave the meeting view open.
  view->needTerminate = true;
  Bar()->cancelButton->click();
  drain();
  EXPECT_FALSE(view->needTerminate);
  EXPECT_TRUE(Bar()->confirmEndMeetingView->isHidden());
  EXPECT_FALSE(Mask().contains(Bar()->confirmEndMeetingView->geometry().center()));
  EXPECT_FALSE(view->isMeetingViewClosed);

  Bar()->showConfirmEndMeetingView();
  testing::internal::CaptureStderr();
  Bar()->confirmEndMeetingButton->click();
  drain();
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(SharingBarCount(out, "confirmEndMeeting buttonClicked"), 1);
  EXPECT_TRUE(Bar()->confirmEndMeetingView->isHidden());
  // Cleared before tear-down, so the confirmed end leaves no flag set on the view.
  view->needTerminate = false;
}

// Focus mode is on only while sharing and with the sharing window not visible. The steps try
// hidden while sharing, visible while sharing, and hidden without a share, and only the first
// turns it on.
TEST_F(PanelSharingBarButtonsTest, FocusModeFollowsTheSharingWindowsVisibility) {
  orb::OrbModel::setIsInFocusMode(false);
  Bar()->setSharingViewIsVisible(false);
  EXPECT_TRUE(orb::OrbModel::getIsInFocusMode()) << "sharing and not seen";
  Bar()->setSharingViewIsVisible(true);
  EXPECT_FALSE(orb::OrbModel::getIsInFocusMode());
  model->meetingDetailData()->setIsSharing(false);
  Bar()->setSharingViewIsVisible(false);
  EXPECT_FALSE(orb::OrbModel::getIsInFocusMode());
  // Sharing is switched on again, so tear-down meets the state the test began with.
  model->meetingDetailData()->setIsSharing(true);
}

}  // namespace
}  // namespace orbuitest
