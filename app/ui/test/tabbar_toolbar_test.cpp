// The meeting toolbar: every button's tag and origin reach the delegate,
// the gates (alert open, camera within 2 s, 64 kbit/s meeting, no device),
// the looks of the state methods, the recording and data-conference rights
// with the layout constants, the apply group, the pointer-hover look and the
// animated microphone, on the manual clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QLabel>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "meeting_fixture.h"
#include "mtapi/mtapi_structs.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "rtcdevices_double.h"

namespace orbuitest {
namespace tabbartest {

using orbui::MeetingTabbarButton;
using orbui::MeetingTabbarViewController;

// One delegate call as the tests compare it: the horizontal origin handed over with the click and
// the tag that names the button. The tip list reuses the type with its own meaning for tag.
struct Report {
  double originX;
  int64_t tag;
};

// Stands in for the bar's owner and appends each callback to a list in the order it came, so a
// test can check how often something was told as well as what. Tests clear a list before the step
// they measure, because setup and earlier steps may already have added entries.
class RecordingDelegate : public orbui::MeetingTabBarDelegate {
 public:
  void meetingTabBarViewController(MeetingTabbarViewController* tabbar, double originX, int64_t tag) override {
    EXPECT_NE(tabbar, nullptr);
    reports.push_back({originX, tag});
  }
  void microphoneDeviceCountChange(bool exist) override { microphoneCounts.push_back(exist); }
  void cameraDeviceCountChange(bool exist) override { cameraCounts.push_back(exist); }
  void showMicrophoneMuteTipView(bool show, double originX) override { tips.push_back({originX, show ? 1 : 0}); }

  std::vector<Report> reports;
  std::vector<bool> microphoneCounts;
  std::vector<bool> cameraCounts;
  std::vector<Report> tips;  // tag: 1 show, 0 hide
};

// Plays the part the meeting view has in the real window. Both answers start as true, which lets
// clicks through, and a test turns one off to close that gate. Calls to mute the local microphone
// are counted, not carried out.
class FakeHost : public orbui::MeetingTabBarHost {
 public:
  bool needExecuteButtonAction() override { return needExecute; }
  bool isCanShowTemporaryMicrophoneWindow() override { return canShowTemporaryMicrophone; }
  void muteLocalMicrophone() override { ++mutes; }
  bool needExecute = true;
  bool canShowTemporaryMicrophone = true;
  int mutes = 0;
};

// The bridge's devices: one microphone, one loudspeaker, one camera.
void setOneOfEach(RtcDevicesDouble& devices) {
  devices.inputs = {"Mic 0"};
  devices.outputs = {"Speaker 0"};
  devices.cameras = {{"cam0", "Camera 0"}};
}

// Builds a fresh bar for each test, wired to the recording delegate, the fake host and the device
// double. The helpers look up widgets by object name, so the strings in the tests must match the
// names set in the bar.
class TabbarTest : public PlainGuiTest {
 protected:
  void SetUp() override {
    PlainGuiTest::SetUp();
    // A fatal assertion in the base SetUp leaves that function but not this one, so it is checked
    // here before widgets are built on a half-made fixture.
    if (HasFatalFailure()) return;
    bar = orbui::OrbViewController::newInstance<MeetingTabbarViewController>();
    host = std::make_shared<FakeHost>();
    // The device lists have to be filled before the bar is initialised:
    // DeviceCountsChangeOnThePoll expects "Mic 0", "Speaker 0" and "Camera 0" as the selected
    // names straight after SetUp.
    setOneOfEach(devices);
    bar->setHost(host);
    bar->resize(944, MeetingTabbarViewController::kTabbarHeight);
    bar->initMeetingTabBarWithDelegate(&delegate);
    bar->show();
    // Lets queued work finish, so that tests start from a settled bar.
    drain();
  }
  void TearDown() override {
    // The pointer is still null when SetUp returned early.
    if (bar != nullptr) {
      bar->hide();
      // The delegate is a member of this fixture, so the bar must let go of it before the fixture
      // is destroyed.
      bar->delegate = nullptr;
    }
    // The next user of the shared bar (a meeting view) gets a fresh one with
    // the default ports.
    orbui::OrbViewController::releaseInstance<MeetingTabbarViewController>();
    // Work queued by the release runs here, while the base fixture is still up.
    drain();
    PlainGuiTest::TearDown();
  }
  // Finds the button at whatever depth it sits in the bar. The result is nullptr when the name is
  // unknown or belongs to another widget type, and imageOf() uses it without a check, so names
  // given there must exist.
  MeetingTabbarButton* button(const char* name) { return bar->findChild<MeetingTabbarButton*>(QString::fromLatin1(name)); }
  QWidget* view(const char* name) { return bar->findChild<QWidget*>(QString::fromLatin1(name)); }
  QLabel* label(const char* name) { return bar->findChild<QLabel*>(QString::fromLatin1(name)); }
  std::string imageOf(const char* name) { return button(name)->imageName().toStdString(); }
  // Gives the widget's left edge in the bar's own coordinates, however deeply it is nested. This
  // is the measure the origins in the delegate's reports are compared with.
  double xOf(const char* name) { return view(name)->mapTo(bar, QPoint(0, 0)).x(); }
  // Clicks and then drains, so that what the click queued has happened before the caller looks.
  // Callers wrap it in ASSERT_TRUE, because a click that did not land would make a "nothing
  // reported" check pass for the wrong reason.
  bool clickButton(const char* name) {
    MeetingTabbarButton* b = button(name);
    if (b == nullptr) {
      // ASSERT macros cannot be used in a function that returns a value, hence the recorded
      // failure and the explicit return.
      ADD_FAILURE() << "no button " << name;
      return false;
    }
    const bool ok = clickWidget(b);
    drain();
    return ok;
  }
  // Sends the enter or leave event straight to the widget. The real pointer does not move, and the
  // widget need not be on show to receive it. A missing widget ends this helper but not the test
  // that called it.
  void hover(const char* viewName, bool enter) {
    QWidget* v = view(viewName);
    ASSERT_NE(v, nullptr) << viewName;
    if (enter) {
      // The three points are the local, window and global positions. They are dummies that the
      // constructor requires.
      QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
      QCoreApplication::sendEvent(v, &event);
    } else {
      QEvent event(QEvent::Leave);
      QCoreApplication::sendEvent(v, &event);
    }
    drain();
  }
  // Reduces the reports to their tags, in order, for tests that do not care about the origin.
  std::vector<int64_t> tags() const {
    std::vector<int64_t> out;
    for (const Report& r : delegate.reports) out.push_back(r.tag);
    return out;
  }

  // Not owned by the fixture: newInstance() creates the shared bar and releaseInstance() in
  // TearDown gives it up.
  MeetingTabbarViewController* bar = nullptr;
  RecordingDelegate delegate;
  std::shared_ptr<FakeHost> host;
  RtcDevicesDouble devices;
};

// Walks through both bars. The buttons they have in common report the same tag, for example 101
// for either speaker button, so the tag alone does not tell the delegate which bar was clicked.
TEST_F(TabbarTest, EveryButtonReportsItsTagAndOrigin) {
  struct Row {
    const char* button;
    bool audience;
    int64_t tag;
    const char* originView;  // nullptr: origin 0
    // Added to the left edge of originView. A speaker group that starts at x 300 must report 350
    // for its arrow, while the member buttons report the bare edge.
    double offset;
  };
  const Row rows[] = {
      {"microphoneButton", false, 100, nullptr, 0},
      {"speakerButton", false, 101, nullptr, 0},
      {"cameraButton", false, 102, nullptr, 0},
      {"meetingMemberButton", false, 103, "meetingMemberButtonView", 0},
      {"inviteButton", false, 104, nullptr, 0},
      {"shareButton", false, 105, nullptr, 0},
      {"endMeetingButton", false, 106, nullptr, 0},
      {"microphoneArrowButton", false, 107, "microphoneButtonView", 48},
      {"speakerArrowButton", false, 108, "speakerButtonView", 50},
      {"cameraArrowButton", false, 109, "cameraButtonView", 48},
      {"applySpeakerButton", false, 111, nullptr, 0},
      {"recordStatusButton", false, 112, nullptr, 0},
      {"dataMeetingStatusButton", false, 113, nullptr, 0},
      {"rtcLargeMeetingSpeakerButton", true, 101, nullptr, 0},
      {"rtcLargeMeetingCameraButton", true, 102, nullptr, 0},
      {"rtcLargeMeetingMemberButton", true, 103, "rtcLargeMeetingMemberButtonView", 0},
      {"rtcLargeMeetingInviteButton", true, 104, nullptr, 0},
      {"rtcLargeMeetingEndButton", true, 106, nullptr, 0},
      {"rtcLargeMeetingSpeakerArrowButton", true, 108, "rtcLargeMeetingSpeakerButtonView", 50},
      {"rtcLargeMeetingCameraArrow", true, 109, "rtcLargeMeetingCameraButtonView", 50},
      {"rtcLargeMeetingApplySpeakerButton", true, 111, nullptr, 0},
  };
  // The groups a right or a state hides by default are shown for the clicks,
  // the device arrows once the pointer reached them.
  bar->showApplySpeakerView(true, false);
  // The main bar's arrows are reached while that bar is still the one on show; the audience bar's
  // speaker arrow gets its turn after the switch below.
  for (const char* area : {"microphoneExtendView", "speakerExtendView", "cameraExtendView"}) hover(area, true);
  bar->setCurrentMeetingIsAudience(true, false);
  hover("rtcLargeMeetingSpeakerExtendView", true);
  // Shown directly, without going through the user's rights, which this test does not set up.
  view("recordButtonView")->show();
  view("dataMeetingButtonView")->show();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.button);
    // One bar is hidden while the other shows, so the row's own bar has to be brought up before
    // its button can be clicked.
    bar->setCurrentMeetingIsAudience(row.audience, false);
    advance(2000);  // the camera guard of the row before
    delegate.reports.clear();
    ASSERT_TRUE(clickButton(row.button));
    // Exactly one report per click. This is fatal because the lines below read the first entry.
    ASSERT_EQ(delegate.reports.size(), 1u);
    EXPECT_EQ(delegate.reports[0].tag, row.tag);
    // Worked out after the click from the live layout, so the table holds the offsets and not
    // absolute positions.
    const double origin = row.originView != nullptr ? xOf(row.originView) + row.offset : 0;
    EXPECT_DOUBLE_EQ(delegate.reports[0].originX, origin);
    if (row.originView != nullptr) {
      // The expected origin comes from the same widget as the reported one, so both could agree on
      // 0 if the groups had not been laid out. This rules that out, which matters most for the
      // member buttons with offset 0.
      EXPECT_GT(delegate.reports[0].originX, 0);
    }
    // 110 is the one number between 100 and 113 that the table leaves out.
    EXPECT_NE(delegate.reports[0].tag, 110);
  }
}

// With the host's gate closed, microphone, speaker and camera clicks are dropped, while share,
// invite and end still get through. Ending the meeting has to work in this state too.
TEST_F(TabbarTest, AnOpenAlertTakesBackTheDeviceClicksOnly) {
  host->needExecute = false;
  struct Row {
    const char* button;
    int64_t tagWhenReported;  // 0: nothing reported
  };
  const Row rows[] = {
      {"microphoneButton", 0}, {"speakerButton", 0},  {"cameraButton", 0},
      {"shareButton", 105},    {"inviteButton", 104}, {"endMeetingButton", 106},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.button);
    delegate.reports.clear();
    const int before = button(row.button)->state();
    ASSERT_TRUE(clickButton(row.button));
    // Holds for the reported buttons as well: a click on share reaches the delegate but does not
    // flip the button, whose look changes through changeTabbarStateWithIsSharing().
    EXPECT_EQ(button(row.button)->state(), before);
    if (row.tagWhenReported == 0) {
      EXPECT_TRUE(delegate.reports.empty());
    } else {
      EXPECT_EQ(tags(), std::vector<int64_t>{row.tagWhenReported});
    }
  }
}

// Traces the guard on the manual clock: a click at 0 ms counts, one at 1999 ms is taken back, and
// one at 2000 ms counts again. State 0 is camera on and state 1 is camera off.
TEST_F(TabbarTest, CameraClicksWithinTwoSecondsCountOnce) {
  ASSERT_TRUE(clickButton("cameraButton"));
  EXPECT_EQ(button("cameraButton")->state(), 1);
  EXPECT_EQ(imageOf("cameraButton"), "摄像头-关闭-hover");
  EXPECT_TRUE(bar->isCameraButtonClicked);
  advance(1999);
  ASSERT_TRUE(clickButton("cameraButton"));  // taken back, not reported
  EXPECT_EQ(button("cameraButton")->state(), 1);
  EXPECT_EQ(tags(), std::vector<int64_t>{102});
  advance(1);
  // The guard ends 2000 ms after the click that counted. Had the dropped click at 1999 ms
  // restarted it, the flag would still be set here.
  EXPECT_FALSE(bar->isCameraButtonClicked);
  ASSERT_TRUE(clickButton("cameraButton"));
  EXPECT_EQ(button("cameraButton")->state(), 0);
  EXPECT_EQ(imageOf("cameraButton"), "摄像头-开启-hover");
  EXPECT_EQ(tags(), (std::vector<int64_t>{102, 102}));
}

// The clicks are dropped before they change anything: camera stays at 0 (on) and share at 1 (not
// sharing), which are their starting states.
TEST_F(TabbarTest, ASixtyFourKilobitMeetingDropsCameraAndShare) {
  bar->setCurrentMeetingIs64BitRateMeeting(true);
  ASSERT_TRUE(clickButton("cameraButton"));
  ASSERT_TRUE(clickButton("shareButton"));
  EXPECT_EQ(button("cameraButton")->state(), 0);
  EXPECT_EQ(button("shareButton")->state(), 1);
  EXPECT_TRUE(delegate.reports.empty());
  // Other buttons still report.
  ASSERT_TRUE(clickButton("speakerButton"));
  EXPECT_EQ(tags(), std::vector<int64_t>{101});
}

// Without a device, the off state wins over whatever the caller or the click asks for. The image
// names run in opposite senses: the microphone's name the mute, so 静音-开启 (mute on) is state 1,
// while the camera's name the device, so 摄像头-关闭 (camera off) is state 1.
TEST_F(TabbarTest, NoDeviceGivesTheOffLookAndReportsNothing) {
  devices.inputs.clear();
  // Asks for an open microphone (0) with an empty input list. The bar answers with the muted look,
  // tells the delegate that no microphone exists and has the host mute once.
  bar->changeTabbarStateWithMicrophoneState(0, 0, 0);
  EXPECT_FALSE(bar->existInputDevice);
  EXPECT_EQ(delegate.microphoneCounts, std::vector<bool>{false});
  EXPECT_EQ(host->mutes, 1);
  EXPECT_EQ(imageOf("microphoneButton"), "静音-开启-normal");
  EXPECT_EQ(button("microphoneButton")->state(), 1);

  // Forces the button out of step with the missing device. An ordinary click from 0 also ends at
  // 1, so what tells this case apart is the empty report list checked further down.
  button("microphoneButton")->setState(0);
  ASSERT_TRUE(clickButton("microphoneButton"));
  EXPECT_EQ(button("microphoneButton")->state(), 1);
  EXPECT_EQ(imageOf("microphoneButton"), "静音-开启-hover");
  // Asking for unmuted has no effect either: the button stays at 1 as long as there is no input
  // device.
  bar->showMeetingTabBarWithMute(false);
  EXPECT_EQ(button("microphoneButton")->state(), 1);
  EXPECT_EQ(imageOf("microphoneButton"), "静音-开启-normal");

  // The double still lists a camera here, so it is this flag that decides what the click does.
  bar->existCameraDevice = false;
  ASSERT_TRUE(clickButton("cameraButton"));
  EXPECT_EQ(button("cameraButton")->state(), 1);
  EXPECT_EQ(imageOf("cameraButton"), "摄像头-关闭-hover");
  // Covers both clicks above, microphone and camera.
  EXPECT_TRUE(delegate.reports.empty());

  devices.cameras.clear();
  // Set back to 0 so that the check has something to correct. It must bring the camera buttons of
  // both bars to state 1, not just the one on show.
  button("cameraButton")->setState(0);
  EXPECT_FALSE(bar->checkIsExistCamera());
  EXPECT_EQ(button("cameraButton")->state(), 1);
  EXPECT_EQ(button("rtcLargeMeetingCameraButton")->state(), 1);
  EXPECT_EQ(imageOf("rtcLargeMeetingCameraButton"), "摄像头-关闭-normal");
}

// The click itself takes the state from 0 to 1. An unavailable temporary microphone window flips
// it back once, and so does being in the audience, so the two together cancel out: 0, 1, 0, 1. The
// delegate is told in all four cases.
TEST_F(TabbarTest, MicrophoneClickTakesItselfBackButStillReports) {
  struct Row {
    const char* what;
    bool canShowTemporary;
    bool audience;
    int stateAfter;  // from state 0
  };
  const Row rows[] = {
      {"plain", true, false, 1},
      {"apply group up", false, false, 0},
      {"audience", true, true, 0},
      {"both", false, true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    host->canShowTemporaryMicrophone = row.canShowTemporary;
    // Sets the flag alone. Going through setCurrentMeetingIsAudience() would hide the main bar,
    // and with it the button this test clicks.
    bar->isAudience = row.audience;
    button("microphoneButton")->setState(0);
    delegate.reports.clear();
    ASSERT_TRUE(clickButton("microphoneButton"));
    EXPECT_EQ(button("microphoneButton")->state(), row.stateAfter);
    EXPECT_EQ(tags(), std::vector<int64_t>{100});
  }
}

// One table for the methods that push state into the bar. The three numbers of
// changeTabbarStateWithMicrophoneState() are microphone, speaker and camera in that order, with 0
// for on and 1 for off; rows pass 2 in the places they do not test.
TEST_F(TabbarTest, StateMethodsSetStatesImagesAndTexts) {
  struct Row {
    const char* what;
    std::function<void(MeetingTabbarViewController*)> call;
    const char* button;
    int state;
    const char* image;
    const char* label;  // nullptr: not checked
    const char* text;
  };
  // Points worth knowing before editing: the participant count is shown as at least 1, so 0
  // members gives 与会方管理(1); the audience bar uses the plain 与会方 wording even for a manager; and
  // the leave text is the same for manager and member.
  const Row rows[] = {
      {"unmuted", [](auto* b) { b->changeTabbarStateWithMicrophoneState(0, 2, 2); }, "microphoneButton", 0,
       "静音-关闭-normal", nullptr, nullptr},
      {"muted", [](auto* b) { b->changeTabbarStateWithMicrophoneState(1, 2, 2); }, "microphoneButton", 1,
       "静音-开启-normal", nullptr, nullptr},
      {"quiet", [](auto* b) { b->changeTabbarStateWithMicrophoneState(2, 1, 2); }, "speakerButton", 1,
       "扬声器-关闭-normal", nullptr, nullptr},
      {"camera off", [](auto* b) { b->changeTabbarStateWithMicrophoneState(2, 2, 1); }, "rtcLargeMeetingCameraButton",
       1, "摄像头-关闭-normal", nullptr, nullptr},
      {"camera on", [](auto* b) { b->changeTabbarStateWithMicrophoneState(2, 2, 0); }, "cameraButton", 0,
       "摄像头-开启-normal", nullptr, nullptr},
      {"sound on", [](auto* b) { b->setCurrentMeetingSpeakerState(false); }, "speakerButton", 0, "扬声器-开启-normal",
       nullptr, nullptr},
      {"sharing", [](auto* b) { b->changeTabbarStateWithIsSharing(true); }, "shareButton", 0, "停止共享-normal",
       "shareButtonLabel", "停止共享"},
      {"not sharing", [](auto* b) { b->changeTabbarStateWithIsSharing(false); }, "shareButton", 1, "共享-normal",
       "shareButtonLabel", "共享"},
      {"recording", [](auto* b) { b->refreshRecordButtonStateWithIsRecording(true); }, "recordStatusButton", 0,
       "工具栏结束录像", "recordStatusLabel", "结束录像"},
      {"not recording", [](auto* b) { b->refreshRecordButtonStateWithIsRecording(false); }, "recordStatusButton", 1,
       "工具栏开始录像", "recordStatusLabel", "云端录像"},
      {"in data meeting", [](auto* b) { b->showVideoMeetingTabBarWithIsInDataMeeting(true); },
       "dataMeetingStatusButton", 0, "停止协作-normal", "dataMeetingStatusLabel", "停止协作"},
      {"out of data meeting", [](auto* b) { b->showVideoMeetingTabBarWithIsInDataMeeting(false); },
       "dataMeetingStatusButton", 1, "数据协作-normal", "dataMeetingStatusLabel", "数据协作"},
      {"manager, 0 members", [](auto* b) { b->showVideoMeetingTabBarWithManager(true, 0); }, "meetingMemberButton", 0,
       "会议管理-normal", "meetingMemberButtonLabel", "与会方管理(1)"},
      {"member, 7", [](auto* b) { b->showVideoMeetingTabBarWithManager(false, 7); }, "meetingMemberButton", 0,
       "会议管理-normal", "meetingMemberButtonLabel", "与会方(7)"},
      {"audience manager", [](auto* b) {
         // The switch comes first, since the count is then expected on the audience bar's label.
         b->setCurrentMeetingIsAudience(true, true);
         b->showVideoMeetingTabBarWithManager(true, 3);
       }, "rtcLargeMeetingMemberButton", 0, "与会方-normal", "rtcLargeMeetingMemberLabel", "与会方(3)"},
      {"audience camera off", [](auto* b) { b->setCurrentMeetingIsAudience(true, true); },
       "rtcLargeMeetingCameraButton", 1, "摄像头-关闭-normal", nullptr, nullptr},
      {"leave, manager", [](auto* b) { b->setEndButtonLabelByIsManager(true); }, "endMeetingButton", 0, "挂断-normal",
       "endMeetingButtonLabel", "离开会议"},
      {"leave, member", [](auto* b) { b->setEndButtonLabelByIsManager(false); }, "endMeetingButton", 0, "挂断-normal",
       "endMeetingButtonLabel", "离开会议"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The bar is not rebuilt between rows, so an audience row must not leave its bar up for the
    // next one. Other state does carry over from row to row.
    bar->setCurrentMeetingIsAudience(false, false);
    row.call(bar);
    EXPECT_EQ(button(row.button)->state(), row.state);
    EXPECT_EQ(imageOf(row.button), row.image);
    // Rows without a label have a null text as well, which must not reach the comparison.
    if (row.label != nullptr) {
      EXPECT_EQ(label(row.label)->text().toStdString(), row.text);
    }
  }
  // The running labels' colours.
  bar->refreshRecordButtonStateWithIsRecording(true);
  // Red marks a running recording. The data-conference label is checked in its idle grey.
  EXPECT_EQ(label("recordStatusLabel")->palette().color(QPalette::WindowText), QColor(207, 10, 10));
  bar->showVideoMeetingTabBarWithIsInDataMeeting(false);
  EXPECT_EQ(label("dataMeetingStatusLabel")->palette().color(QPalette::WindowText), QColor(153, 153, 153));
}

// The chair's participant count is longer than a group's width: the whole
// text shows under its button, clear of the next group.
TEST_F(TabbarTest, TheParticipantCountShowsWholeUnderItsButton) {
  // Both wordings are tried, since the manager's 与会方管理 is longer than 与会方, with counts of one to
  // four digits.
  for (bool manager : {false, true}) {
    for (int count : {1, 11, 192, 1000}) {
      SCOPED_TRACE(testing::Message() << manager << " " << count);
      bar->showVideoMeetingTabBarWithManager(manager, count);
      // The label's geometry is read below, so pending layout work has to be done first.
      drain();
      QLabel* text = label("meetingMemberButtonLabel");
      QWidget* group = view("meetingMemberButtonView");
      ASSERT_TRUE(text != nullptr && group != nullptr);
      // The measured width of the text must fit inside the label; otherwise the text would be cut
      // although the label itself sits in the right place.
      EXPECT_LE(text->fontMetrics().horizontalAdvance(text->text()), text->contentsRect().width()) << text->text().toStdString();
      EXPECT_TRUE(QRect(QPoint(0, 0), group->size()).contains(text->geometry()));
      // One pixel of slack, because centres of odd and even widths round differently.
      EXPECT_NEAR(text->geometry().center().x(), button("meetingMemberButton")->geometry().center().x(), 1);
      EXPECT_LT(group->geometry().right(), view("inviteButtonView")->x());
    }
  }
}

// The accessible name has to follow the label when the text changes at run time, so the checks go
// through a changed count, a started share and a pending application as well as the fixed leave
// text.
TEST_F(TabbarTest, ButtonsAreNamedByTheirGroupsText) {
  // The accessibility tree (and the black-box road) finds a button by the
  // text shown under it.
  EXPECT_EQ(button("endMeetingButton")->accessibleName().toStdString(), "离开会议");
  EXPECT_EQ(button("rtcLargeMeetingEndButton")->accessibleName().toStdString(), "离开会议");
  bar->showVideoMeetingTabBarWithManager(true, 7);
  EXPECT_EQ(button("meetingMemberButton")->accessibleName().toStdString(), "与会方管理(7)");
  bar->changeTabbarStateWithIsSharing(true);
  EXPECT_EQ(button("shareButton")->accessibleName().toStdString(), "停止共享");
  bar->showApplySpeakerView(true, false);
  bar->setApplyButtonStateIsApplying();
  EXPECT_EQ(button("applySpeakerButton")->accessibleName().toStdString(), "申请中...");
}

// Besides which bar shows, this pins down which buttons a call reaches. With the audience bar up,
// the quiet and applying calls change that bar's buttons and leave their main-bar counterparts
// alone.
TEST_F(TabbarTest, OneBarShowsAtATime) {
  // isHidden() looks at the widget's own hidden flag, so the answer does not depend on whether its
  // parents are on screen.
  EXPECT_FALSE(view("tabbarView")->isHidden());
  EXPECT_TRUE(view("rtcLargeMeetingTabbarView")->isHidden());
  bar->setCurrentMeetingIsAudience(true, false);
  EXPECT_TRUE(view("tabbarView")->isHidden());
  EXPECT_FALSE(view("rtcLargeMeetingTabbarView")->isHidden());
  bar->showMeetingTabBarWithQuiet(true);
  EXPECT_EQ(button("rtcLargeMeetingSpeakerButton")->state(), 1);
  EXPECT_EQ(button("speakerButton")->state(), 0);
  bar->setApplyButtonStateIsApplying();
  EXPECT_FALSE(button("rtcLargeMeetingApplySpeakerButton")->isEnabled());
  EXPECT_EQ(label("rtcLargeMeetingApplySpeakerLabel")->text().toStdString(), "申请中...");
  EXPECT_TRUE(button("applySpeakerButton")->isEnabled());
  bar->setCurrentMeetingIsAudience(false, false);
  EXPECT_FALSE(view("tabbarView")->isHidden());
  EXPECT_TRUE(view("rtcLargeMeetingTabbarView")->isHidden());
  // The main bar is back on show by now, yet the audience bar's apply button must be usable again
  // with its normal image and text.
  bar->showApplyButtonStateIsNormal(true);
  EXPECT_TRUE(button("rtcLargeMeetingApplySpeakerButton")->isEnabled());
  EXPECT_EQ(imageOf("rtcLargeMeetingApplySpeakerButton"), "申请发言-normal");
  EXPECT_EQ(label("rtcLargeMeetingApplySpeakerLabel")->text().toStdString(), "申请发言");
}

// Recording depends on being manager, on the video right and on the platform version; data
// conferencing depends on its own right and is open to non-managers, as the "data only" row shows.
// The share group's constant is 96 when recording shows, and the end group's is 96 when data
// conferencing shows, otherwise 0.
TEST_F(TabbarTest, RecordingAndDataConferenceRights) {
  struct Row {
    const char* what;
    bool manager;
    bool videoRight;
    const char* platformVersion;
    bool dcsRight;
    bool recordShown;
    bool dataShown;
    double centre, share, end;
  };
  // The order of the rows matters. Two extra groups put the centre at -110 and one at -55, but
  // with neither the centre is left as it was, so the last two rows expect the -55 set by the row
  // before them.
  const Row rows[] = {
      {"both", true, true, "7.0", true, true, true, -110, 96, 96},
      {"record only", true, true, "", false, true, false, -55, 96, 0},
      {"data only", false, true, "7.0", true, false, true, -55, 0, 96},
      {"version 6.1 hides recording", true, true, "6.1", true, false, true, -55, 0, 96},
      {"neither keeps the centre", true, false, "", false, false, false, -55, 0, 0},
      {"a letter counts as 0", true, true, "v9", false, false, false, -55, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto contact = std::make_shared<orb::ContactData>();
    contact->isEnableVideo = row.videoRight;
    orb::OrbModel::setLoginUserContactData(contact);
    orb::OrbModel::setPlatformVersion(row.platformVersion);
    auto previlege = std::make_unique<TMtUserPrevilege_Api>();
    // Clears the whole structure, so that the data-conference right is the one field that differs
    // between rows.
    std::memset(static_cast<void*>(previlege.get()), 0, sizeof(TMtUserPrevilege_Api));
    previlege->bEnableDCS = row.dcsRight ? 1 : 0;
    orb::OrbModel::setLoginUserPrevilege(*previlege);
    // Must come before the rights call, which takes no arguments and relies on the manager role
    // set here.
    bar->showVideoMeetingTabBarWithManager(row.manager, 2);
    bar->showVideoTabbarByRecordAndDataMeetingRight();
    EXPECT_EQ(!view("recordButtonView")->isHidden(), row.recordShown);
    EXPECT_EQ(!view("dataMeetingButtonView")->isHidden(), row.dataShown);
    EXPECT_DOUBLE_EQ(bar->meetingMemberViewCenterXConstraint(), row.centre);
    EXPECT_DOUBLE_EQ(bar->shareButtonViewLeadingConstraint(), row.share);
    EXPECT_DOUBLE_EQ(bar->endMeetingButtonViewLeadingConstraint(), row.end);
  }
}

// Showing the apply group shifts the participants' centre to the right, by an amount that depends
// on the other groups: from -110 to -55 with both, from -55 to -5 with one, and from 0 to 42 with
// none.
TEST_F(TabbarTest, ApplyGroupMovesTheParticipants) {
  struct Row {
    bool record, data;
    double shown, hidden;
  };
  const Row rows[] = {{true, true, -55, -110}, {true, false, -5, -55}, {false, true, -5, -55}, {false, false, 42, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.record << row.data);
    // The centre follows which groups are on show, so they are switched directly here, without
    // setting up any rights.
    view("recordButtonView")->setVisible(row.record);
    view("dataMeetingButtonView")->setVisible(row.data);
    bar->showApplySpeakerView(true, false);
    EXPECT_DOUBLE_EQ(bar->meetingMemberViewCenterXConstraint(), row.shown);
    EXPECT_FALSE(view("applySpeakerButtonView")->isHidden());
    EXPECT_TRUE(button("applySpeakerButton")->isEnabled());
    EXPECT_EQ(imageOf("applySpeakerButton"), "申请发言-normal");
    EXPECT_EQ(label("applySpeakerLabel")->text().toStdString(), "申请发言");
    // The second argument disables the button while the group stays up. The next row's call with
    // false has to enable it again.
    bar->showApplySpeakerView(true, true);
    EXPECT_FALSE(button("applySpeakerButton")->isEnabled());
    EXPECT_EQ(imageOf("applySpeakerButton"), "申请发言-disable");
    bar->showApplySpeakerView(false, false);
    EXPECT_DOUBLE_EQ(bar->meetingMemberViewCenterXConstraint(), row.hidden);
    EXPECT_TRUE(view("applySpeakerButtonView")->isHidden());
  }
  // Shows the group afresh, so that the disabled look below comes from the applying call and not
  // from the loop.
  bar->showApplySpeakerView(true, false);
  bar->setApplyButtonStateIsApplying();
  EXPECT_FALSE(button("applySpeakerButton")->isEnabled());
  EXPECT_EQ(imageOf("applySpeakerButton"), "申请发言-disable");
  EXPECT_EQ(label("applySpeakerLabel")->text().toStdString(), "申请中...");
}

// Follows the pointer over several groups. For the microphone, entering while muted also asks the
// delegate for the mute tip, placed at the group's left edge.
TEST_F(TabbarTest, PointerHoverLooksAndTheMuteTip) {
  // Muted first, because the tip belongs to the muted state.
  bar->changeTabbarStateWithMicrophoneState(1, 0, 0);
  hover("microphoneButtonView", true);
  EXPECT_TRUE(bar->isMouseOnMicrophone);
  EXPECT_EQ(imageOf("microphoneButton"), "静音-开启-hover");
  ASSERT_EQ(delegate.tips.size(), 1u);
  EXPECT_EQ(delegate.tips[0].tag, 1);
  EXPECT_DOUBLE_EQ(delegate.tips[0].originX, xOf("microphoneButtonView"));
  // A state change under the pointer keeps the hover look.
  bar->showMeetingTabBarWithMute(false);
  EXPECT_EQ(imageOf("microphoneButton"), "静音-关闭-hover");
  hover("microphoneButtonView", false);
  EXPECT_FALSE(bar->isMouseOnMicrophone);
  EXPECT_EQ(imageOf("microphoneButton"), "静音-关闭-normal");
  EXPECT_EQ(delegate.tips.size(), 1u);  // unmuted: no tip to hide

  hover("speakerButtonView", true);
  EXPECT_TRUE(bar->isMouseOnSpeaker);
  // Like the microphone, the speaker keeps its hover look when the quiet state changes under the
  // pointer.
  bar->showMeetingTabBarWithQuiet(true);
  EXPECT_EQ(imageOf("speakerButton"), "扬声器-关闭-hover");
  // This setter behaves differently from the one above: it puts up the normal image even though
  // the pointer is still over the group.
  bar->setCurrentMeetingSpeakerState(true);
  EXPECT_EQ(imageOf("speakerButton"), "扬声器-关闭-normal");
  hover("speakerButtonView", false);

  hover("recordButtonView", true);
  // The recording images have no "-normal" suffix. The plain name is the resting look, and leaving
  // the group must return to exactly that.
  EXPECT_EQ(imageOf("recordStatusButton"), "工具栏开始录像-hover");
  hover("recordButtonView", false);
  EXPECT_EQ(imageOf("recordStatusButton"), "工具栏开始录像");

  bar->showApplySpeakerView(true, true);  // disabled: no hover change
  hover("applySpeakerButtonView", true);
  EXPECT_EQ(imageOf("applySpeakerButton"), "申请发言-disable");
}

// Starting and stopping are not symmetrical: a start takes effect when the main queue runs,
// whereas muting or a false heard state has stopped the animation by the time the call returns.
TEST_F(TabbarTest, AnimatedMicrophoneFollowsTheHeardState) {
  bar->setLoaclStreamCanBeHeard(true);
  EXPECT_FALSE(bar->isMicrophoneAnimating());  // on the main queue, later
  drain();
  EXPECT_TRUE(bar->isMicrophoneAnimating());
  // Keeps the current frame. The frames are compared as images, because QPixmap has no equality
  // operator.
  const QPixmap first = label("microphoneGifImageView")->pixmap();
  advance(150);
  EXPECT_NE(label("microphoneGifImageView")->pixmap().toImage(), first.toImage());
  bar->showMeetingTabBarWithMute(true);
  EXPECT_FALSE(bar->isMicrophoneAnimating());
  bar->setLoaclStreamCanBeHeard(true);
  drain();
  // The queued start above was drained first. Without that, the check below would pass simply
  // because nothing had begun.
  bar->setLoaclStreamCanBeHeard(false);
  EXPECT_FALSE(bar->isMicrophoneAnimating());
  bar->deallocMicrophoneImageView();
  EXPECT_TRUE(label("microphoneGifImageView")->pixmap().isNull());
}

// A missing drawing would otherwise go unnoticed, as a button with an empty picture still works.
// Image names the bar gains need a line in this list.
TEST_F(TabbarTest, EveryImageNameIsDrawn) {
  const char* names[] = {
      "静音-关闭-normal", "静音-关闭-hover", "静音-开启-normal", "静音-开启-hover", "扬声器-开启-normal",
      "扬声器-开启-hover", "扬声器-关闭-normal", "扬声器-关闭-hover", "摄像头-开启-normal", "摄像头-开启-hover",
      "摄像头-关闭-normal", "摄像头-关闭-hover", "三角箭头-normal", "三角箭头-hover", "会议管理-normal",
      "会议管理-hover", "与会方-normal", "与会方-hover", "邀请-normal", "邀请-hover", "共享-normal", "共享-hover",
      "停止共享-normal", "停止共享-hover", "工具栏开始录像", "工具栏开始录像-hover", "工具栏结束录像",
      "工具栏结束录像-hover", "数据协作-normal", "数据协作-hover", "停止协作-normal", "停止协作-hover",
      "挂断-normal", "挂断-hover", "申请发言-normal", "申请发言-hover", "申请发言-disable",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const QImage image = MeetingTabbarViewController::getImageByImageName(QString::fromUtf8(name)).toImage();
    // Fatal, because the scan below would find no pixels in a null image and blur the reason for
    // the failure.
    ASSERT_FALSE(image.isNull());
    // Looks for one pixel that is not fully transparent and stops there, since a picture of the
    // right size may still be blank.
    bool inked = false;
    for (int y = 0; y < image.height() && !inked; ++y)
      for (int x = 0; x < image.width() && !inked; ++x) inked = qAlpha(image.pixel(x, y)) > 0;
    EXPECT_TRUE(inked);
  }
  // Normal, hover and disabled looks differ; unknown names give nothing.
  EXPECT_NE(MeetingTabbarViewController::getImageByImageName(QStringLiteral("邀请-normal")).toImage(),
            MeetingTabbarViewController::getImageByImageName(QStringLiteral("邀请-hover")).toImage());
  // The state suffix is part of the name here, although the recording images are found without
  // one.
  EXPECT_TRUE(MeetingTabbarViewController::getImageByImageName(QStringLiteral("邀请")).isNull());
  EXPECT_TRUE(MeetingTabbarViewController::getImageByImageName(QStringLiteral("nothing-normal")).isNull());
}

// Calls the device check by hand and separates its two halves: a camera change updates the flag,
// the button and the delegate within the call, while a microphone change updates the count and
// leaves existInputDevice alone.
TEST_F(TabbarTest, DeviceCountsChangeOnThePoll) {
  EXPECT_EQ(bar->menuExtendViewController, orbui::MenuExtendViewController::shareInstance());
  EXPECT_EQ(bar->selectedMicNameString, "Mic 0");
  EXPECT_EQ(bar->getCurrentSelectedSpeakerName(), "Speaker 0");
  EXPECT_EQ(bar->getCurrentSelectedCameraName(), "Camera 0");
  bar->changeTabbarStateWithMicrophoneState(0, 0, 0);  // fills the input count
  // Discards what the line above may have told, so that the empty list checked later speaks for
  // the poll alone.
  delegate.microphoneCounts.clear();
  devices.inputs.clear();
  devices.cameras.clear();
  bar->checkHardwareDeviceCount();
  // The poll counts; it does not change the input flag. The cameras are
  // acted on at once.
  EXPECT_TRUE(bar->existInputDevice);
  EXPECT_FALSE(bar->existCameraDevice);
  EXPECT_EQ(bar->microphoneDeviceCount, 0);
  EXPECT_EQ(bar->cameraDeviceCount, 0);
  EXPECT_EQ(delegate.cameraCounts, std::vector<bool>{false});
  EXPECT_EQ(button("cameraButton")->state(), 1);
  EXPECT_EQ(imageOf("cameraButton"), "摄像头-关闭-normal");
  advance(1500);
  // No microphone to switch to: the kept name stays.
  EXPECT_EQ(bar->selectedMicNameString, "Mic 0");
  EXPECT_TRUE(delegate.microphoneCounts.empty());
  devices.inputs = {"Mic 0", "Mic 1"};
  devices.cameras = {{"cam0", "Camera 0"}};
  // The lost camera had forced the button to 1; this puts it back to on before the camera returns.
  button("cameraButton")->setState(0);
  bar->checkHardwareDeviceCount();
  EXPECT_TRUE(bar->existCameraDevice);
  EXPECT_EQ(delegate.cameraCounts, (std::vector<bool>{false, true}));
  advance(1500);
  EXPECT_EQ(bar->microphoneDeviceCount, 2);
  bar->checkHardwareDeviceCount();  // nothing changed: nothing told
  // Runs the clock on, so that a late or repeated report would show up. The camera list must still
  // hold just the loss and the return.
  advance(2500);
  EXPECT_EQ(delegate.cameraCounts.size(), 2u);
}

// The bar inside the meeting window: its default host is the meeting view,
// whose open end-meeting prompt takes back the device clicks.
class TabbarInMeetingTest : public GuiTestOn<orbmeetingtest::MeetingModelTest> {
 protected:
  // Puts a real meeting view and its window around the bar, on top of the model that the base
  // fixture owns.
  void SetUp() override {
    GuiTestOn<orbmeetingtest::MeetingModelTest>::SetUp();
    if (HasFatalFailure()) return;
    orbmeetingtest::MeetingModelProbe* probe = model.get();
    // The view receives a shared pointer whose deleter does nothing, because the model belongs to
    // the fixture and would otherwise be deleted twice.
    orbui::MeetingViewController::setModelFactory(
        [probe] { return std::shared_ptr<orb::MeetingModel>(probe, [](orb::MeetingModel*) {}); });
    view = orbui::OrbViewController::newInstance<orbui::MeetingViewController>();
    window = orbui::OrbMacWindowController::newInstance<orbui::MeetingWindowController>();
    // The factory holds a raw pointer to this fixture's model, so it is removed as soon as the
    // view exists. It comes before the assertion below, which may leave SetUp early.
    orbui::MeetingViewController::setModelFactory(nullptr);
    ASSERT_NE(view->meetingTabbarViewController, nullptr);
    orb::OrbModel::setIsInMeeting(true);
    window->showWindow();
    view->initMeetingViewWithType(0);
    drain();
    ClearPosted();
  }
  void TearDown() override {
    orb::OrbModel::setIsInMeeting(false);
    // Window and view go before the base TearDown, since the view's pointer to the model does not
    // keep the model alive.
    orbui::OrbMacWindowController::releaseInstance<orbui::MeetingWindowController>();
    orbui::OrbViewController::releaseInstance<orbui::MeetingViewController>();
    drain();
    GuiTestOn<orbmeetingtest::MeetingModelTest>::TearDown();
  }
  orbui::MeetingViewController* view = nullptr;
  orbui::MeetingWindowController* window = nullptr;
  RtcDevicesDouble devices;
};

// Repeats the alert gate with the real host: the end button opens the prompt, the prompt closes
// the gate, and cancelling opens it again.
TEST_F(TabbarInMeetingTest, TheMeetingViewsPromptHoldsTheDeviceButtons) {
  MeetingTabbarViewController* bar = view->meetingTabbarViewController;
  EXPECT_EQ(bar->delegate, view);
  ASSERT_TRUE(click(QStringLiteral("endMeetingButton")));
  // Makes sure that the prompt is really up; without it, the unchanged states below would prove
  // nothing.
  ASSERT_FALSE(view->needExecuteButtonAction());
  for (const char* name : {"microphoneButton", "speakerButton", "cameraButton"}) {
    SCOPED_TRACE(name);
    auto* b = bar->findChild<MeetingTabbarButton*>(QString::fromLatin1(name));
    const int before = b->state();
    ASSERT_TRUE(click(QString::fromLatin1(name)));
    // The click lands, but the button must be back in its earlier state afterwards, whatever that
    // state was.
    EXPECT_EQ(b->state(), before);
  }
  ASSERT_TRUE(click(QStringLiteral("confirmEndCancelButton")));
  ASSERT_TRUE(view->needExecuteButtonAction());
  auto* speaker = bar->findChild<MeetingTabbarButton*>(QStringLiteral("speakerButton"));
  const int before = speaker->state();
  ASSERT_TRUE(click(QStringLiteral("speakerButton")));
  EXPECT_NE(speaker->state(), before);  // the click stands until the model's answer
}

}  // namespace tabbartest
}  // namespace orbuitest
