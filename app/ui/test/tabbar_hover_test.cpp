// The toolbar's pointer hover: the 21 tracking areas named by their hover
// keys, the hover and resting images of every container by the buttons'
// states, the device arrows shown by the pointer (and left shown), the
// pointer flags, the muted-microphone tip, the disabled apply buttons, and
// keys of none of the containers. Events reach the containers as the window
// system sends them (enter and leave).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QLabel>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/ndshowmessagewindowcontroller.h"
#include "gui_fixture.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting_window_fixture.h"
#include "rtcdevices_double.h"

namespace orbuitest {
namespace tabbarhovertest {

using orbui::MeetingTabbarButton;
using orbui::MeetingTabbarTrackingArea;
using orbui::MeetingTabbarViewController;

// One recorded request for the tip of the muted microphone. Keeping the calls as a list lets a
// test check their number and order as well as the last one.
struct HoverTip {
  bool show;
  double originX;
};

// Stands in for the meeting view and records the tip requests only. The fixture hands it to the
// bar by address and takes it back in TearDown, so the bar never outlives its pointer to it.
class TabbarHoverDelegate : public orbui::MeetingTabBarDelegate {
 public:
  void showMicrophoneMuteTipView(bool show, double originX) override { tips.push_back({show, originX}); }
  std::vector<HoverTip> tips;
};

// Answers yes to both questions, so the host holds nothing back, and does nothing when asked to
// mute. The microphone's state therefore changes only through what a test does to the bar.
class TabbarHoverHost : public orbui::MeetingTabBarHost {
 public:
  bool needExecuteButtonAction() override { return true; }
  bool isCanShowTemporaryMicrophoneWindow() override { return true; }
  void muteLocalMicrophone() override {}
};

// Runs the toolbar alone, without a meeting window. Each test makes a new bar and releases it
// again, so button states, shown arrows and pointer flags do not carry over from one test to the
// next.
class TabbarHoverTest : public PlainGuiTest {
 protected:
  void SetUp() override {
    PlainGuiTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function only, so the failure has to
    // be asked for here before the bar is built.
    if (HasFatalFailure()) return;
    bar = orbui::OrbViewController::newInstance<MeetingTabbarViewController>();
    bar->setHost(std::make_shared<TabbarHoverHost>());
    bar->resize(944, MeetingTabbarViewController::kTabbarHeight);
    bar->initMeetingTabBarWithDelegate(&delegate);
    // The first argument 1 starts the microphone button in state 1, muted. The tip tests depend on
    // it, since a pointer entering an unmuted microphone asks for no tip.
    bar->changeTabbarStateWithMicrophoneState(1, 0, 0);
    bar->show();
    drain();
  }
  void TearDown() override {
    bar->hide();
    // The delegate is a member of this fixture, so the bar drops its pointer before it is
    // released. The drain after the release runs what is still queued while the fixture's members
    // exist; they are destroyed only after TearDown.
    bar->delegate = nullptr;
    orbui::OrbViewController::releaseInstance<MeetingTabbarViewController>();
    drain();
    PlainGuiTest::TearDown();
  }
  // Searches all descendants of the bar by object name, not by hover key, and gives null for an
  // unknown name.
  QWidget* view(const char* name) { return bar->findChild<QWidget*>(QString::fromLatin1(name)); }
  // The name must belong to an existing button: imageOf and the tests use the result without a
  // null check.
  MeetingTabbarButton* button(const char* name) {
    return bar->findChild<MeetingTabbarButton*>(QString::fromLatin1(name));
  }
  std::string imageOf(const char* name) { return button(name)->imageName().toStdString(); }
  // The pointer enters or leaves the container (its own events).
  void pointer(const char* container, bool enter) {
    QWidget* v = view(container);
    // The assertion leaves this helper only. The calling test goes on and is marked as failed,
    // with the container's name in the message.
    ASSERT_NE(v, nullptr) << container;
    if (enter) {
      // The event goes straight to the container with no hit testing, so the point (2, 2) and
      // whatever covers the widget do not decide who receives it. sendEvent returns after
      // delivery, which is why an event on the stack is enough.
      QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
      QCoreApplication::sendEvent(v, &event);
    } else {
      QEvent event(QEvent::Leave);
      QCoreApplication::sendEvent(v, &event);
    }
    drain();
  }
  // Every button's image, state, enabled and shown flags, and the three
  // pointer flags.
  std::map<std::string, std::string> snapshot() {
    // Entries are keyed by object name and read image|state|enabled|hidden. A muted microphone at
    // rest gives "静音-开启-normal|1|1|0"; the last 0 means not hidden. isHidden tells the button's
    // own flag, whatever its parents show.
    std::map<std::string, std::string> out;
    for (MeetingTabbarButton* b : bar->findChildren<MeetingTabbarButton*>()) {
      out[b->objectName().toStdString()] = b->imageName().toStdString() + "|" + std::to_string(b->state()) + "|" +
                                           std::to_string(b->isEnabled()) + "|" + std::to_string(b->isHidden());
    }
    // Three digits in the order microphone, speaker, camera: "100" is the pointer on the
    // microphone alone.
    out["flags"] = std::to_string(bar->isMouseOnMicrophone) + std::to_string(bar->isMouseOnSpeaker) +
                   std::to_string(bar->isMouseOnCamera);
    return out;
  }

  // Constructed before SetUp makes the bar and destroyed after TearDown has released it, so the
  // bar has this device double for its whole life.
  RtcDevicesDouble devices;
  TabbarHoverDelegate delegate;
  MeetingTabbarViewController* bar = nullptr;
};

TEST_F(TabbarHoverTest, OneTrackingAreaPerContainerNamedByItsKey) {
  const std::vector<QString>& keys = MeetingTabbarViewController::hoverKeys();
  ASSERT_EQ(keys.size(), 21u);
  const QList<MeetingTabbarTrackingArea*> areas = bar->findChildren<MeetingTabbarTrackingArea*>();
  // The count over all descendants, together with the lookup of each key below, shows that no area
  // exists beyond those the keys name.
  EXPECT_EQ(areas.size(), 21);
  for (const QString& key : keys) {
    SCOPED_TRACE(key.toStdString());
    auto* area = bar->findChild<MeetingTabbarTrackingArea*>(key);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->hoverKey(), key);
    EXPECT_EQ(area->property("HoverKey").toString(), key);
    EXPECT_EQ(area->property("options").toInt(), 0x281);
    // Owned by its container, which carries the same key.
    ASSERT_NE(area->container(), nullptr);
    EXPECT_EQ(area->container()->property("HoverKey").toString(), key);
  }
  // Made again: still one each.
  bar->initMouseHoverEvent();
  // A second set added to the first would give 42. Nothing is drained in between, so old areas
  // merely scheduled for deletion would still be counted too.
  EXPECT_EQ(bar->findChildren<MeetingTabbarTrackingArea*>().size(), 21);
  // The count alone would not show that the areas still work after the second call; a hover image
  // that follows the pointer does.
  pointer("inviteButtonView", true);
  EXPECT_EQ(imageOf("inviteButton"), "邀请-hover");
}

TEST_F(TabbarHoverTest, EveryContainerLooksByItsButtonsState) {
  // One container with the button whose image it changes, and the images expected after entry and
  // after exit. The rows cover 20 of the 21 containers. The microphone's has its own tests, as its
  // look also depends on the input device and it asks for a tip.
  struct Row {
    const char* container;
    const char* button;
    int state;  // -1: a button without a state
    const char* hover;
    const char* rest;
  };
  // State 0 is on and 1 is off throughout. For sharing, recording and data collaboration the image
  // names the action a click would take, so state 0 shows the stop image: shareButton in state 0
  // gives "停止共享-hover", then "停止共享-normal". The record button's resting images carry no "-normal"
  // suffix.
  const Row rows[] = {
      {"speakerButtonView", "speakerButton", 0, "扬声器-开启-hover", "扬声器-开启-normal"},
      {"speakerButtonView", "speakerButton", 1, "扬声器-关闭-hover", "扬声器-关闭-normal"},
      {"rtcLargeMeetingSpeakerButtonView", "rtcLargeMeetingSpeakerButton", 0, "扬声器-开启-hover",
       "扬声器-开启-normal"},
      {"rtcLargeMeetingSpeakerButtonView", "rtcLargeMeetingSpeakerButton", 1, "扬声器-关闭-hover",
       "扬声器-关闭-normal"},
      {"cameraButtonView", "cameraButton", 0, "摄像头-开启-hover", "摄像头-开启-normal"},
      {"cameraButtonView", "cameraButton", 1, "摄像头-关闭-hover", "摄像头-关闭-normal"},
      {"rtcLargeMeetingCameraButtonView", "rtcLargeMeetingCameraButton", 0, "摄像头-开启-hover", "摄像头-开启-normal"},
      {"rtcLargeMeetingCameraButtonView", "rtcLargeMeetingCameraButton", 1, "摄像头-关闭-hover", "摄像头-关闭-normal"},
      {"meetingMemberButtonView", "meetingMemberButton", -1, "会议管理-hover", "会议管理-normal"},
      {"rtcLargeMeetingMemberButtonView", "rtcLargeMeetingMemberButton", -1, "与会方-hover", "与会方-normal"},
      {"inviteButtonView", "inviteButton", -1, "邀请-hover", "邀请-normal"},
      {"rtcLargeMeetingInviteButtonView", "rtcLargeMeetingInviteButton", -1, "邀请-hover", "邀请-normal"},
      {"shareButtonView", "shareButton", 1, "共享-hover", "共享-normal"},
      {"shareButtonView", "shareButton", 0, "停止共享-hover", "停止共享-normal"},
      {"endMeetingButtonView", "endMeetingButton", -1, "挂断-hover", "挂断-normal"},
      {"rtcLargeMeetingEndButtonView", "rtcLargeMeetingEndButton", -1, "挂断-hover", "挂断-normal"},
      {"applySpeakerButtonView", "applySpeakerButton", -1, "申请发言-hover", "申请发言-normal"},
      {"rtcLargeMeetingApplySpeakerView", "rtcLargeMeetingApplySpeakerButton", -1, "申请发言-hover", "申请发言-normal"},
      {"recordButtonView", "recordStatusButton", 1, "工具栏开始录像-hover", "工具栏开始录像"},
      {"recordButtonView", "recordStatusButton", 0, "工具栏结束录像-hover", "工具栏结束录像"},
      {"dataMeetingButtonView", "dataMeetingStatusButton", 1, "数据协作-hover", "数据协作-normal"},
      {"dataMeetingButtonView", "dataMeetingStatusButton", 0, "停止协作-hover", "停止协作-normal"},
      {"microphoneExtendView", "microphoneArrowButton", -1, "三角箭头-hover", "三角箭头-normal"},
      {"speakerExtendView", "speakerArrowButton", -1, "三角箭头-hover", "三角箭头-normal"},
      {"cameraExtendView", "cameraArrowButton", -1, "三角箭头-hover", "三角箭头-normal"},
      {"rtcLargeMeetingSpeakerExtendView", "rtcLargeMeetingSpeakerArrowButton", -1, "三角箭头-hover",
       "三角箭头-normal"},
      {"rtcLargeMeetingCameraExtendView", "rtcLargeMeetingCameraArrow", -1, "三角箭头-hover", "三角箭头-normal"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.container << " " << row.state);
    // The state is set before the pointer enters because the image is chosen from it. Rows with -1
    // leave the button's state as it is.
    if (row.state >= 0) button(row.button)->setState(row.state);
    pointer(row.container, true);
    EXPECT_EQ(imageOf(row.button), row.hover);
    pointer(row.container, false);
    EXPECT_EQ(imageOf(row.button), row.rest);
  }
  EXPECT_FALSE(bar->isMouseOnSpeaker);
  EXPECT_FALSE(bar->isMouseOnCamera);
}

TEST_F(TabbarHoverTest, ThePointerFlagsFollowTheirContainers) {
  // The flag is held as a pointer to member so that two containers can name the same one: the
  // ordinary and the large-meeting speaker share a flag, as do the two cameras. Each row ends with
  // the pointer gone, so the next starts from false.
  struct Row {
    const char* container;
    bool MeetingTabbarViewController::*flag;
  };
  const Row rows[] = {
      {"microphoneButtonView", &MeetingTabbarViewController::isMouseOnMicrophone},
      {"speakerButtonView", &MeetingTabbarViewController::isMouseOnSpeaker},
      {"rtcLargeMeetingSpeakerButtonView", &MeetingTabbarViewController::isMouseOnSpeaker},
      {"cameraButtonView", &MeetingTabbarViewController::isMouseOnCamera},
      {"rtcLargeMeetingCameraButtonView", &MeetingTabbarViewController::isMouseOnCamera},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.container);
    pointer(row.container, true);
    EXPECT_TRUE(bar->*row.flag);
    // Switching the bars does not touch the flags.
    bar->setCurrentMeetingIsAudience(true, false);
    bar->setCurrentMeetingIsAudience(false, false);
    EXPECT_TRUE(bar->*row.flag);
    pointer(row.container, false);
    EXPECT_FALSE(bar->*row.flag);
  }
}

TEST_F(TabbarHoverTest, TheMutedMicrophoneAsksForTheTipOnEntryAndHidesItOnExit) {
  ASSERT_EQ(bar->microphoneButton->state(), 1);
  // The container's left edge in the bar's coordinates, the origin the delegate is expected to
  // receive on entry and on exit.
  const double x = view("microphoneButtonView")->mapTo(bar, QPoint(0, 0)).x();
  pointer("microphoneButtonView", true);
  // The name says whether mute is on, so "开启" goes with state 1 here, while for the speaker and
  // camera it goes with state 0.
  EXPECT_EQ(imageOf("microphoneButton"), "静音-开启-hover");
  ASSERT_EQ(delegate.tips.size(), 1u);
  EXPECT_TRUE(delegate.tips[0].show);
  EXPECT_DOUBLE_EQ(delegate.tips[0].originX, x);
  // Without this, a container at the left edge would let an origin that was never computed, 0,
  // pass as well.
  EXPECT_GT(x, 0);
  pointer("microphoneButtonView", false);
  EXPECT_EQ(imageOf("microphoneButton"), "静音-开启-normal");
  ASSERT_EQ(delegate.tips.size(), 2u);
  EXPECT_FALSE(delegate.tips[1].show);
  EXPECT_DOUBLE_EQ(delegate.tips[1].originX, x);

  // Unmuted while the pointer rests there: leaving sends nothing.
  delegate.tips.clear();
  pointer("microphoneButtonView", true);
  // The pointer is still on the container, so the new image must be the hover one and not the
  // resting one.
  bar->showMeetingTabBarWithMute(false);
  EXPECT_EQ(imageOf("microphoneButton"), "静音-关闭-hover");
  pointer("microphoneButtonView", false);
  EXPECT_EQ(imageOf("microphoneButton"), "静音-关闭-normal");
  // The one request is the entry made while muted. Had the exit asked to hide the tip, there would
  // be two.
  ASSERT_EQ(delegate.tips.size(), 1u);
  EXPECT_TRUE(delegate.tips[0].show);
  // Unmuted on entry: no tip at all.
  pointer("microphoneButtonView", true);
  pointer("microphoneButtonView", false);
  // The list was not cleared after the previous step, so a size of 1 means that this entry and
  // exit added nothing.
  EXPECT_EQ(delegate.tips.size(), 1u);
}

TEST_F(TabbarHoverTest, WithoutAnInputDeviceTheMicrophoneShowsMutedAndAsksNoTip) {
  for (int state : {0, 1}) {
    SCOPED_TRACE(state);
    // The missing device outweighs the button's state: state 0, which otherwise shows "静音-关闭",
    // must show the muted image too.
    bar->existInputDevice = false;
    bar->microphoneButton->setState(state);
    pointer("microphoneButtonView", true);
    EXPECT_EQ(imageOf("microphoneButton"), "静音-开启-hover");
    pointer("microphoneButtonView", false);
    EXPECT_EQ(imageOf("microphoneButton"), "静音-开启-normal");
  }
  // Covers both passes. State 1 is the telling one, since with an input device the same entry asks
  // for a tip.
  EXPECT_TRUE(delegate.tips.empty());
}

TEST_F(TabbarHoverTest, ThePointerShowsTheArrowsAndTheyStay) {
  for (const char* arrow :
       {"microphoneArrowButton", "speakerArrowButton", "cameraArrowButton", "rtcLargeMeetingSpeakerArrowButton"}) {
    EXPECT_TRUE(button(arrow)->isHidden()) << arrow;
  }
  // The large-meeting camera arrow differs from the other four: it is shown from the start, before
  // any pointer event.
  EXPECT_FALSE(button("rtcLargeMeetingCameraArrow")->isHidden());
  // The microphone and camera containers show their arrows.
  pointer("microphoneButtonView", true);
  EXPECT_FALSE(button("microphoneArrowButton")->isHidden());
  pointer("microphoneButtonView", false);
  EXPECT_FALSE(button("microphoneArrowButton")->isHidden());
  pointer("cameraButtonView", true);
  EXPECT_FALSE(button("cameraArrowButton")->isHidden());
  // The speaker container does not; its menu area does.
  pointer("speakerButtonView", true);
  pointer("speakerButtonView", false);
  // Checked after both entry and exit, so the arrow was neither shown nor left shown by the
  // speaker's own container.
  EXPECT_TRUE(button("speakerArrowButton")->isHidden());
  // The menu area is a widget apart from the arrow inside it, so it can receive the pointer while
  // the arrow is hidden. One entry both shows the arrow and gives it the hover image.
  pointer("speakerExtendView", true);
  EXPECT_FALSE(button("speakerArrowButton")->isHidden());
  EXPECT_EQ(imageOf("speakerArrowButton"), "三角箭头-hover");
  pointer("speakerExtendView", false);
  EXPECT_FALSE(button("speakerArrowButton")->isHidden());
  EXPECT_EQ(imageOf("speakerArrowButton"), "三角箭头-normal");
  pointer("rtcLargeMeetingSpeakerExtendView", true);
  EXPECT_FALSE(button("rtcLargeMeetingSpeakerArrowButton")->isHidden());
}

TEST_F(TabbarHoverTest, ADisabledApplyButtonKeepsItsDisabledLook) {
  bar->showApplySpeakerView(true, true);
  bar->setCurrentMeetingIsAudience(true, false);
  bar->setApplyButtonStateIsApplying();
  // Both buttons must really be disabled here. With an enabled one, the pointer would bring back
  // the hover and normal images and the checks below would test another case.
  ASSERT_FALSE(button("applySpeakerButton")->isEnabled());
  ASSERT_FALSE(button("rtcLargeMeetingApplySpeakerButton")->isEnabled());
  for (const char* container : {"applySpeakerButtonView", "rtcLargeMeetingApplySpeakerView"}) {
    pointer(container, true);
    pointer(container, false);
  }
  EXPECT_EQ(imageOf("applySpeakerButton"), "申请发言-disable");
  EXPECT_EQ(imageOf("rtcLargeMeetingApplySpeakerButton"), "申请发言-disable");
  // The loop looks at the images only after the pointer has left. This entry without an exit
  // checks the disabled image while the pointer is still there.
  pointer("rtcLargeMeetingApplySpeakerView", true);
  EXPECT_EQ(imageOf("rtcLargeMeetingApplySpeakerButton"), "申请发言-disable");
}

TEST_F(TabbarHoverTest, AKeyOfNoContainerChangesNothing) {
  const std::map<std::string, std::string> before = snapshot();
  // Keys are matched exactly, including case. "microphoneButtonView" is the container's object
  // name, not its key, and "MicrophoneButtonview" differs from a key's spelling only in the small
  // v.
  for (const char* key : {"", "TabbarView", "microphoneButtonView", "MicrophoneButtonview", "MenuExtendView"}) {
    bar->mouseEntered(QString::fromLatin1(key));
    bar->mouseExited(QString::fromLatin1(key));
  }
  EXPECT_EQ(snapshot(), before);
  // The snapshot does not hold tip requests, so they are checked apart. The microphone is muted
  // here, and an accepted microphone key would have left one.
  EXPECT_TRUE(delegate.tips.empty());
}

// ---- in the meeting window: the tip window of the muted microphone

class TabbarHoverInMeetingTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpMeetingWindow();
    if (HasFatalFailure()) return;
    window->setMainScreenFrameForTesting(QRect(0, 0, 1920, 1080));
    // Set before the meeting opens, so that the bar comes up with the microphone button already in
    // state 1.
    model->meetingDetailData()->setIsMute(true);
    OpenMeeting();
  }
  void TearDown() override {
    TearDownMeetingPage();
  }
  void pointerOnMicrophone(bool enter) {
    QWidget* container = view->meetingTabbarViewController->microphoneButtonView;
    if (enter) {
      QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
      QCoreApplication::sendEvent(container, &event);
    } else {
      QEvent event(QEvent::Leave);
      QCoreApplication::sendEvent(container, &event);
    }
    drain();
  }
};

TEST_F(TabbarHoverInMeetingTest, TheMutedMicrophoneShowsItsTipWhileThePointerRestsOnIt) {
  MeetingTabbarViewController* bar = view->meetingTabbarViewController;
  // The delegate is the real meeting view here, so the request passes from the bar through the
  // view to an actual tip window instead of into a list.
  ASSERT_EQ(bar->delegate, view);
  ASSERT_EQ(bar->microphoneButton->state(), 1);
  pointerOnMicrophone(true);
  ASSERT_NE(view->microphoneHoverTipWindow, nullptr);
  EXPECT_TRUE(view->microphoneHoverTipWindow->isVisible());
  EXPECT_EQ(view->microphoneHoverTipWindow->showButtonTipLabel()->text(), QStringLiteral("按住空格键暂时解除静音"));
  EXPECT_EQ(bar->microphoneButton->imageName(), QStringLiteral("静音-开启-hover"));
  pointerOnMicrophone(false);
  // Either outcome counts as gone: the view may drop the window or keep it hidden. The null check
  // comes first so that a dropped window is not dereferenced.
  EXPECT_TRUE(view->microphoneHoverTipWindow == nullptr || !view->microphoneHoverTipWindow->isVisible());
  EXPECT_EQ(bar->microphoneButton->imageName(), QStringLiteral("静音-开启-normal"));
}

}  // namespace tabbarhovertest
}  // namespace orbuitest
