// The toolbar's devices on the bridge's devices (the stand-in of the
// window's tests): the counts and names read at the start, the meeting
// clock's poll and its delayed reactions on the manual clock (the kept
// device found again by its name, else the first device, whose name is kept
// only once the switch to it succeeded), the open device menu refreshed a
// second later, the camera button after a camera change, the system's
// default-device change (also from the bridge's own thread), and the device
// menu's device operations. Then the same in the meeting window.
#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gui_fixture.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "orb/orbmodel.h"
#include "rtcdevices_double.h"
#include "shown_counter.h"

namespace orbuitest {
namespace tabbardevicestest {

using orbui::MeetingTabbarButton;
using orbui::MeetingTabbarViewController;
using orbui::MenuExtendViewController;

class TabbarDevicesDelegate : public orbui::MeetingTabBarDelegate {
 public:
  void meetingTabBarViewController(MeetingTabbarViewController*, double originX, int64_t tag) override {
    tags.push_back(tag);
    origins.push_back(originX);
  }
  void microphoneDeviceCountChange(bool exist) override { microphoneCounts.push_back(exist); }
  void cameraDeviceCountChange(bool exist) override { cameraCounts.push_back(exist); }
  std::vector<int64_t> tags;
  std::vector<double> origins;
  std::vector<bool> microphoneCounts;
  std::vector<bool> cameraCounts;
};

class TabbarDevicesHost : public orbui::MeetingTabBarHost {
 public:
  bool needExecuteButtonAction() override { return true; }
  bool isCanShowTemporaryMicrophoneWindow() override { return true; }
  void muteLocalMicrophone() override {}
};

class TabbarDevicesTest : public PlainGuiTest {
 protected:
  void SetUp() override {
    PlainGuiTest::SetUp();
    if (HasFatalFailure()) return;
    devices.inputs = {"Built-in Mic", "USB Mic"};
    devices.inputIndex = 1;
    devices.outputs = {"Speakers", "Headphones"};
    devices.outputIndex = 1;
    devices.cameras = {{"v0", "Front"}, {"v1", "Back"}};
    devices.cameraIndex = 1;
    bar = orbui::OrbViewController::newInstance<MeetingTabbarViewController>();
    bar->setHost(std::make_shared<TabbarDevicesHost>());
    bar->resize(944, MeetingTabbarViewController::kTabbarHeight);
    bar->initMeetingTabBarWithDelegate(&delegate);
    bar->changeTabbarStateWithMicrophoneState(0, 0, 0);  // fills the input count
    menu = MenuExtendViewController::shareInstance();
    menuHost = std::make_unique<QWidget>();
    delegate = TabbarDevicesDelegate();
    devices.calls.clear();
    drain();
  }
  void TearDown() override {
    if (menu->isViewInSuperview()) menu->closeMenuExtendView();
    menu->clearViewController();
    orb::OrbModel::setIsInMeeting(false);
    bar->delegate = nullptr;
    orbui::OrbViewController::releaseInstance<MeetingTabbarViewController>();
    menuHost.reset();
    drain();
    PlainGuiTest::TearDown();
  }
  // The menu open on the kind, as a host opens it.
  void openMenu(int type) {
    menu->initMenuExtendViewWithMenuExtendType(type);
    menu->addToView(menuHost.get());
    // The bridge's answers (the volume read, a switch) come after.
    drain();
  }
  // Removes the device of that name from the list.
  static void unplug(std::vector<std::string>& list, const std::string& name) { std::erase(list, name); }
  MeetingTabbarButton* cameraButton() { return bar->cameraButton; }

  RtcDevicesDouble devices;
  TabbarDevicesDelegate delegate;
  MeetingTabbarViewController* bar = nullptr;
  MenuExtendViewController* menu = nullptr;
  std::unique_ptr<QWidget> menuHost;
};

TEST_F(TabbarDevicesTest, TheStartReadsTheCountsAndTheNamesInUse) {
  EXPECT_TRUE(bar->existInputDevice);
  EXPECT_TRUE(bar->existCameraDevice);
  EXPECT_EQ(bar->microphoneDeviceCount, 2);
  EXPECT_EQ(bar->outputDeviceCount, 2);
  EXPECT_EQ(bar->cameraDeviceCount, 2);
  EXPECT_EQ(bar->selectedMicNameString, "USB Mic");
  EXPECT_EQ(bar->getCurrentSelectedSpeakerName(), "Headphones");
  EXPECT_EQ(bar->getCurrentSelectedCameraName(), "Back");
  // The bar listens to the default-device changes.
  EXPECT_NE(devices.delegate, nullptr);
  // A camera index beyond the list keeps the name.
  bar->getCurrentCameraNameWithIndex(7);
  EXPECT_EQ(bar->getCurrentSelectedCameraName(), "Back");
  bar->setCurrentSelectedCameraName("Front");
  EXPECT_EQ(bar->getCurrentSelectedCameraName(), "Front");
}

TEST_F(TabbarDevicesTest, UnpluggingTheKeptMicrophoneSelectsTheFirstAndReopensItsMenu) {
  openMenu(0);
  unplug(devices.inputs, "USB Mic");
  devices.inputIndex = 5;  // the bridge lost its device
  bar->checkHardwareDeviceCount();
  EXPECT_EQ(bar->microphoneDeviceCount, 1);  // stored at once
  advance(1499);
  EXPECT_TRUE(devices.calls.empty());
  EXPECT_EQ(bar->selectedMicNameString, "USB Mic");
  advance(1);
  EXPECT_EQ(devices.calls, std::vector<std::string>{"changeAudioDevice 0 0"});
  EXPECT_EQ(bar->selectedMicNameString, "Built-in Mic");
  EXPECT_EQ(menu->audioInputDeviceSelectedItemIndex(), 0);
  // The open microphone menu closes and its arrow reopens it a second later.
  advance(999);
  EXPECT_TRUE(menu->isViewInSuperview());
  EXPECT_TRUE(delegate.tags.empty());
  advance(1);
  EXPECT_FALSE(menu->isViewInSuperview());
  EXPECT_EQ(delegate.tags, std::vector<int64_t>{orbui::kTabBarTagMicrophoneArrow});
  // The poll does not touch the input flag.
  EXPECT_TRUE(bar->existInputDevice);
}

TEST_F(TabbarDevicesTest, TheKeptMicrophoneIsSelectedAgainByNameAtItsNewIndex) {
  devices.inputs = {"Headset", "Built-in Mic", "USB Mic"};
  bar->checkHardwareDeviceCount();
  bar->checkHardwareDeviceCount();  // a second poll inside the delay: one reaction
  advance(1500);
  EXPECT_EQ(devices.calls, std::vector<std::string>{"changeAudioDevice 2 0"});
  EXPECT_EQ(bar->selectedMicNameString, "USB Mic");
  // The menu was closed: the refresh does nothing.
  advance(1000);
  EXPECT_TRUE(delegate.tags.empty());
}

TEST_F(TabbarDevicesTest, TwoDevicesOfOneNameGiveTheFirst) {
  devices.inputs = {"Built-in Mic", "USB Mic", "USB Mic"};
  devices.outputs = {"Headphones", "Speakers", "Headphones"};
  bar->checkHardwareDeviceCount();
  advance(1500);
  EXPECT_EQ(devices.calls, (std::vector<std::string>{"changeAudioDevice 0 1", "changeAudioDevice 1 0"}));
  devices.calls.clear();
  devices.cameras = {{"v2", "Side"}, {"v1", "Back"}, {"v3", "Back"}};
  bar->checkHardwareDeviceCount();
  // Found: no other camera is selected.
  EXPECT_TRUE(devices.calls.empty());
  EXPECT_EQ(bar->getCurrentSelectedCameraName(), "Back");
}

TEST_F(TabbarDevicesTest, TheNameFollowsOnlyASwitchThatSucceeded) {
  struct Row {
    const char* what;
    bool switchSucceeds;
    const char* mic;
    const char* speaker;
    const char* camera;
  };
  const Row rows[] = {
      {"switched", true, "Built-in Mic", "Speakers", "Front"},
      {"refused", false, "USB Mic", "Headphones", "Back"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    devices.inputs = {"Built-in Mic", "USB Mic"};
    devices.outputs = {"Speakers", "Headphones"};
    devices.cameras = {{"v0", "Front"}, {"v1", "Back"}};
    bar->selectedMicNameString = "USB Mic";
    bar->selectedSpeakerNameString = "Headphones";
    bar->selectedCameraNameString = "Back";
    bar->checkHardwareDeviceCount();
    advance(3000);
    devices.calls.clear();
    devices.changeSucceeds = row.switchSucceeds;
    unplug(devices.inputs, "USB Mic");
    unplug(devices.outputs, "Headphones");
    devices.cameras = {{"v0", "Front"}};
    bar->checkHardwareDeviceCount();
    advance(1500);
    EXPECT_EQ(devices.countOf("changeAudioDevice 0 0"), 1);
    EXPECT_EQ(devices.countOf("changeAudioDevice 0 1"), 1);
    EXPECT_EQ(devices.countOf("setCameraCapturerDevice 0"), 1);
    EXPECT_EQ(devices.countOf("restartCameraCapturerDevice"), row.switchSucceeds ? 1 : 0);
    EXPECT_EQ(bar->selectedMicNameString, row.mic);
    EXPECT_EQ(bar->getCurrentSelectedSpeakerName(), row.speaker);
    EXPECT_EQ(bar->getCurrentSelectedCameraName(), row.camera);
    devices.changeSucceeds = true;
  }
}

TEST_F(TabbarDevicesTest, AFailedCountGoesStraightToTheFallbackWhichSwitchesNothing) {
  devices.countFails = true;
  bar->checkHardwareDeviceCount();
  EXPECT_EQ(bar->microphoneDeviceCount, -1);
  EXPECT_EQ(bar->outputDeviceCount, -1);
  const int64_t inputRow = menu->audioInputDeviceSelectedItemIndex();
  const int64_t outputRow = menu->audioOutputDeviceSelectedItemIndex();
  advance(1500);
  // The menu's first-device steps do nothing on a negative count: no device
  // switched, the menu's selected rows kept.
  EXPECT_TRUE(devices.calls.empty());
  EXPECT_EQ(menu->audioInputDeviceSelectedItemIndex(), inputRow);
  EXPECT_EQ(menu->audioOutputDeviceSelectedItemIndex(), outputRow);
  EXPECT_EQ(bar->selectedMicNameString, "USB Mic");
  EXPECT_EQ(bar->getCurrentSelectedSpeakerName(), "Headphones");
}

TEST_F(TabbarDevicesTest, UnpluggingTheKeptSpeakerSelectsTheFirstAndReopensItsMenu) {
  openMenu(1);
  unplug(devices.outputs, "Headphones");
  bar->checkHardwareDeviceCount();
  advance(1500);
  EXPECT_EQ(devices.calls, std::vector<std::string>{"changeAudioDevice 0 1"});
  EXPECT_EQ(bar->getCurrentSelectedSpeakerName(), "Speakers");
  advance(1000);
  EXPECT_FALSE(menu->isViewInSuperview());
  EXPECT_EQ(delegate.tags, std::vector<int64_t>{orbui::kTabBarTagSpeakerArrow});
}

TEST_F(TabbarDevicesTest, AMenuOfAnotherKindIsLeftOpen) {
  openMenu(1);
  unplug(devices.inputs, "Built-in Mic");
  bar->checkHardwareDeviceCount();
  advance(2500);
  EXPECT_TRUE(menu->isViewInSuperview());
  EXPECT_EQ(menu->menuType(), 1);
  EXPECT_TRUE(delegate.tags.empty());
}

TEST_F(TabbarDevicesTest, TheCameraButtonAfterACameraChange) {
  // The last camera goes: off, the meeting view told NO, the name kept, the
  // sharing toolbar not told (it keeps the camera it had).
  orbui::MeetingSharingViewController* sharing = orbui::MeetingSharingViewController::shareInstance();
  sharing->isExistCamera = false;
  openMenu(2);
  devices.cameras.clear();
  bar->checkHardwareDeviceCount();  // cameras: at once
  EXPECT_FALSE(bar->existCameraDevice);
  EXPECT_EQ(cameraButton()->state(), 1);
  EXPECT_EQ(cameraButton()->imageName().toStdString(), "摄像头-关闭-normal");
  EXPECT_EQ(delegate.cameraCounts, std::vector<bool>{false});
  EXPECT_EQ(bar->getCurrentSelectedCameraName(), "Back");
  EXPECT_FALSE(sharing->existCamera());
  advance(1000);
  EXPECT_FALSE(menu->isViewInSuperview());
  EXPECT_EQ(delegate.tags, std::vector<int64_t>{orbui::kTabBarTagCameraArrow});
  // The first camera was tried, refused (there is none).
  EXPECT_EQ(devices.calls, std::vector<std::string>{"setCameraCapturerDevice 0"});
  devices.calls.clear();

  // A camera comes while the camera is off: only the sharing toolbar learns.
  devices.cameras = {{"v1", "Back"}};
  bar->checkHardwareDeviceCount();
  EXPECT_TRUE(bar->existCameraDevice);
  EXPECT_EQ(delegate.cameraCounts, std::vector<bool>{false});
  EXPECT_EQ(cameraButton()->state(), 1);
  EXPECT_TRUE(sharing->existCamera());
  sharing->isExistCamera = false;

  // With the camera on and the pointer on it: the hover look, the view told.
  cameraButton()->setState(0);
  bar->mouseEntered(QStringLiteral("CameraButtonView"));
  devices.cameras = {{"v1", "Back"}, {"v2", "Side"}};
  bar->checkHardwareDeviceCount();
  EXPECT_EQ(cameraButton()->imageName().toStdString(), "摄像头-开启-hover");
  EXPECT_EQ(delegate.cameraCounts, (std::vector<bool>{false, true}));
  EXPECT_TRUE(sharing->existCamera());
  // The kept camera is still there: nothing switched.
  EXPECT_EQ(devices.countOf("setCameraCapturerDevice 0"), 0);

  // The kept camera goes: camera 0 is selected and restarted.
  bar->mouseExited(QStringLiteral("CameraButtonView"));
  devices.cameras = {{"v2", "Side"}};
  bar->checkHardwareDeviceCount();
  drain();
  EXPECT_EQ(devices.calls, (std::vector<std::string>{"setCameraCapturerDevice 0", "restartCameraCapturerDevice"}));
  EXPECT_EQ(bar->getCurrentSelectedCameraName(), "Side");
  EXPECT_EQ(cameraButton()->imageName().toStdString(), "摄像头-开启-normal");
}

TEST_F(TabbarDevicesTest, TheDefaultInputChangeSetsTheMicrophoneButton) {
  struct Row {
    bool pointer;
    bool input;
    int state;
    const char* image;
    int stateAfter;
    bool gifShown;
    const char* name;
  };
  const Row rows[] = {
      {true, false, 0, "静音-开启-hover", 1, false, "USB Mic"},
      {true, true, 1, "静音-开启-hover", 1, false, "USB Mic"},
      {true, true, 0, "静音-关闭-hover", 0, true, "USB Mic"},
      {false, false, 0, "静音-开启-normal", 1, false, "None"},
      {false, true, 1, "静音-开启-normal", 1, false, "USB Mic"},
      {false, true, 0, "静音-关闭-normal", 0, true, "USB Mic"},
  };
  orb::OrbModel::setIsInMeeting(true);
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.pointer << row.input << row.state);
    bar->selectedMicNameString = "USB Mic";
    bar->isMouseOnMicrophone = row.pointer;
    bar->existInputDevice = row.input;
    bar->microphoneButton->setState(row.state);
    delegate.microphoneCounts.clear();
    devices.defaultDeviceChanged(0);
    // On the main queue, later.
    EXPECT_TRUE(delegate.microphoneCounts.empty());
    drain();
    EXPECT_EQ(delegate.microphoneCounts, std::vector<bool>{row.input});
    EXPECT_EQ(bar->microphoneButton->imageName().toStdString(), row.image);
    EXPECT_EQ(bar->microphoneButton->state(), row.stateAfter);
    EXPECT_EQ(!bar->microphoneGifImageView->isHidden(), row.gifShown);
    EXPECT_EQ(bar->selectedMicNameString, row.name);
  }
  // "None" is found nowhere: the next input change ends in the first device.
  bar->selectedMicNameString = "None";
  devices.calls.clear();
  devices.inputs.push_back("Headset");
  bar->checkHardwareDeviceCount();
  advance(1500);
  EXPECT_EQ(devices.calls, std::vector<std::string>{"changeAudioDevice 0 0"});
  EXPECT_EQ(bar->selectedMicNameString, "Built-in Mic");
}

TEST_F(TabbarDevicesTest, DefaultDeviceChangesThatChangeNothing) {
  struct Row {
    const char* what;
    bool inMeeting;
    int type;
  };
  const Row rows[] = {{"input outside a meeting", false, 0}, {"output", true, 1}, {"output outside", false, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    orb::OrbModel::setIsInMeeting(row.inMeeting);
    bar->existInputDevice = false;
    bar->microphoneButton->setState(0);
    bar->microphoneButton->setImageName(QStringLiteral("静音-关闭-normal"));
    devices.defaultDeviceChanged(row.type);
    drain();
    EXPECT_TRUE(delegate.microphoneCounts.empty());
    EXPECT_EQ(bar->microphoneButton->state(), 0);
    EXPECT_EQ(bar->microphoneButton->imageName().toStdString(), "静音-关闭-normal");
    EXPECT_EQ(bar->selectedMicNameString, "USB Mic");
  }
}

TEST_F(TabbarDevicesTest, TheBridgeThreadsChangeReachesTheBarOnTheMainThread) {
  orb::OrbModel::setIsInMeeting(true);
  bar->existInputDevice = false;
  std::thread bridge([this] { devices.defaultDeviceChanged(0); });
  bridge.join();
  EXPECT_TRUE(delegate.microphoneCounts.empty());
  drain();
  EXPECT_EQ(delegate.microphoneCounts, std::vector<bool>{false});
  EXPECT_EQ(bar->microphoneButton->state(), 1);
  // A released bar lets go of the listener (nothing reaches a gone bar).
  bar->delegate = nullptr;
  orbui::OrbViewController::releaseInstance<MeetingTabbarViewController>();
  drain();
  EXPECT_EQ(devices.delegate, nullptr);
  bar = orbui::OrbViewController::newInstance<MeetingTabbarViewController>();
}

// ---- the device menu's device operations

TEST_F(TabbarDevicesTest, TheMenuFillsAndSizesItselfFromTheBridge) {
  struct Row {
    const char* what;
    int type;
    size_t inputs;
    size_t cameras;
    int height;
  };
  const Row rows[] = {
      {"three microphones", 0, 3, 2, 3 * 30 + 200},
      {"two cameras", 2, 3, 2, 2 * 30 + 125},
      {"no microphone", 0, 0, 2, 58},
      {"no camera", 2, 3, 0, 58},
  };
  EXPECT_EQ(menu->objectName(), QStringLiteral("MenuExtendViewController"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    devices.inputs.assign(row.inputs, "");
    for (size_t i = 0; i < row.inputs; ++i) devices.inputs[i] = "Mic " + std::to_string(i);
    devices.cameras.resize(row.cameras, {"v", "Cam"});
    devices.inputIndex = 0;
    openMenu(row.type);
    EXPECT_EQ(menu->height(), row.height);
    EXPECT_EQ(menu->menuType(), row.type);
    menu->closeMenuExtendView();
    EXPECT_FALSE(menu->isViewInSuperview());
    EXPECT_TRUE(menu->audioInputDevicesArray().empty());
    EXPECT_EQ(menu->menuType(), row.type);  // the type stays
  }
}

TEST_F(TabbarDevicesTest, TheMenuMarksTheDevicesInUse) {
  // The speaker by the bar's kept name before the bridge's index; the
  // camera by the kept name only.
  bar->selectedSpeakerNameString = "Speakers";
  devices.outputIndex = 1;
  openMenu(1);
  EXPECT_EQ(menu->audioOutputDeviceSelectedItemIndex(), 0);
  EXPECT_EQ(menu->audioInputDeviceSelectedItemIndex(), 1);
  menu->closeMenuExtendView();
  openMenu(2);
  EXPECT_EQ(menu->cameraDeviceSelectedItemIndex(), 1);  // "Back"
  menu->closeMenuExtendView();
  bar->setCurrentSelectedCameraName("Gone");
  openMenu(2);
  EXPECT_EQ(menu->cameraDeviceSelectedItemIndex(), -1);
  menu->closeMenuExtendView();
  // A bridge index beyond the list shows microphone 0 with a switch.
  devices.calls.clear();
  devices.inputIndex = 9;
  openMenu(0);
  EXPECT_EQ(devices.calls, std::vector<std::string>{"changeAudioDevice 0 0"});
  EXPECT_EQ(menu->audioInputDeviceSelectedItemIndex(), 0);
}

TEST_F(TabbarDevicesTest, TheMicrophoneSliderSetsTheInputVolume) {
  devices.volume[0] = 77;
  menu->setMicrophoneSliderValueIsZero(true, 0);
  drain();
  EXPECT_EQ(menu->sliderValue(), 0);
  EXPECT_EQ(devices.volume[0], 0u);
  menu->setMicrophoneSliderValueIsZero(false, 128);
  drain();
  EXPECT_EQ(menu->sliderValue(), 128);
  EXPECT_EQ(devices.volume[0], 128u);
  menu->setMicrophoneSliderValueIsZero(true, 200);  // zero wins
  drain();
  EXPECT_EQ(menu->sliderValue(), 0);
  EXPECT_EQ(devices.volume[0], 0u);
}

TEST_F(TabbarDevicesTest, TheFirstDeviceOfAKind) {
  // The switch runs on the device thread: its answer comes on the main
  // thread.
  using Select = void (orbui::MenuExtendViewController::*)(std::function<void(bool)>);
  auto answer = [&](Select select) {
    std::optional<bool> result;
    (menu->*select)([&](bool ok) { result = ok; });
    EXPECT_TRUE(waitFor([&] { return result.has_value(); }));
    return result.value_or(false);
  };
  using orbui::MenuExtendViewController;
  devices.volume[0] = 90;
  EXPECT_TRUE(answer(&MenuExtendViewController::selectFirstInputDevice));
  EXPECT_EQ(devices.inputIndex, 0);
  EXPECT_EQ(menu->sliderValue(), 90);
  EXPECT_EQ(menu->audioInputDeviceSelectedItemIndex(), 0);
  EXPECT_TRUE(answer(&MenuExtendViewController::selectFirstOutputDevice));
  EXPECT_EQ(devices.outputIndex, 0);
  EXPECT_TRUE(answer(&MenuExtendViewController::selectFirstCameraDevice));
  EXPECT_EQ(devices.calls, (std::vector<std::string>{"changeAudioDevice 0 0", "changeAudioDevice 0 1",
                                                     "setCameraCapturerDevice 0", "restartCameraCapturerDevice"}));
  devices.calls.clear();
  devices.changeSucceeds = false;
  EXPECT_FALSE(answer(&MenuExtendViewController::selectFirstInputDevice));
  EXPECT_FALSE(answer(&MenuExtendViewController::selectFirstOutputDevice));
  EXPECT_FALSE(answer(&MenuExtendViewController::selectFirstCameraDevice));  // refused: no restart
  EXPECT_EQ(devices.countOf("restartCameraCapturerDevice"), 0);
}

// ---- in the meeting window

class TabbarDevicesInMeetingTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    MeetingWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    rtcDevices.inputs = {"Built-in Mic", "USB Mic"};
    rtcDevices.inputIndex = 1;
    NewMeetingWindow();
    if (HasFatalFailure()) return;
    window->setMainScreenFrameForTesting(QRect(0, 0, 1920, 1080));
    OpenMeeting();
    if (HasFatalFailure()) return;
    bar = view->meetingTabbarViewController;
    ASSERT_NE(bar, nullptr);
    rtcDevices.calls.clear();
  }
  void TearDown() override {
    MenuExtendViewController* menu = MenuExtendViewController::shareInstance();
    if (menu->isViewInSuperview()) menu->closeMenuExtendView();
    TearDownMeetingPage();
  }
  MeetingTabbarViewController* bar = nullptr;
};

TEST_F(TabbarDevicesInMeetingTest, UnpluggingTheKeptMicrophoneReopensTheOpenMenuWithTheFreshList) {
  EXPECT_EQ(bar->selectedMicNameString, "USB Mic");
  EXPECT_EQ(bar->microphoneDeviceCount, 2);
  MenuExtendViewController* menu = MenuExtendViewController::shareInstance();
  bar->microphoneArrowButtonClicked();
  drain();
  ASSERT_TRUE(menu->isViewInSuperview());
  ASSERT_EQ(menu->menuType(), 0);
  EXPECT_EQ(menu->audioInputDevicesArray().size(), 2u);

  std::erase(rtcDevices.inputs, std::string("USB Mic"));
  bar->checkHardwareDeviceCount();
  advance(1500);
  EXPECT_EQ(rtcDevices.countOf("changeAudioDevice 0 0"), 1);
  EXPECT_EQ(bar->selectedMicNameString, "Built-in Mic");
  ASSERT_TRUE(menu->isVisible());
  orbuitest::ShownCounter shown(menu);
  advance(1000);
  // Closed and opened again by the meeting view, with the one microphone.
  EXPECT_EQ(shown.hides(), 1);
  EXPECT_EQ(shown.shows(), 1);
  EXPECT_TRUE(menu->isViewInSuperview());
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(menu->menuType(), 0);
  EXPECT_EQ(menu->audioInputDevicesArray(), std::vector<std::string>{"Built-in Mic"});
  EXPECT_EQ(menu->height(), 30 + 200);
}

TEST_F(TabbarDevicesInMeetingTest, TheMeetingClockPollsTheDevices) {
  rtcDevices.inputs.push_back("Headset");
  // The meeting clock's poll finds it within a few ticks; the kept
  // microphone is selected again at its index.
  for (int i = 0; i < 4 && bar->microphoneDeviceCount != 3; ++i) advance(1000);
  EXPECT_EQ(bar->microphoneDeviceCount, 3);
  advance(1500);
  EXPECT_EQ(rtcDevices.countOf("changeAudioDevice 1 0"), 1);
  EXPECT_EQ(bar->selectedMicNameString, "USB Mic");
}

}  // namespace tabbardevicestest
}  // namespace orbuitest
