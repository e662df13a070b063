// The window's device calls over a media bridge that does not answer: the
// bridge program as the desktop's child (BridgeProcess), the desktop's
// facade bound to it, a private PulseAudio server of null sinks, and the
// bridge stopped (SIGSTOP) while the user moves the volume sliders and opens
// the device menu. The window keeps turning its event loop (a zero timer's
// gaps stay short) and, once the bridge runs again (SIGCONT), the last
// slider value is the bridge's volume.
//
// The same over the meeting window on its real model: the join from the
// calling window (its ring on the sound server, its camera on the bridge),
// the meeting camera turned on and off, and a screen share started, each
// while the bridge is stopped; afterwards the bridge holds what the user
// asked for last.

#include <signal.h>

#include <QElapsedTimer>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/ndaudioutil.h"
#include "bridge_road_fixture.h"
#include "stall_probe.h"
#include "calling/meetingcallingviewcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "master/masterviewcontroller.h"
#include "meeting/devicecalls.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "orb/configfile.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"
#include "settings/audiosettingviewcontroller.h"
#include "shell/ringplayer.h"

namespace devicecalls_road_test {

using namespace std::chrono_literals;
using orbui::AudioSettingViewController;
using orbui::MenuExtendViewController;

// Runs the steps one per turn of the event loop, with a zero timer beside
// them; the longest time between two of the timer's turns (the loop's worst
// stall) in ms. Bounded by `bound` of real time.
qint64 LongestStall(std::deque<std::function<void()>> steps, std::chrono::milliseconds bound) {
  // A few more turns after the last step: an answer that came meanwhile
  // is handled inside the measured time too.
  int after = 50;
  return orbuitest::MeasureStalls(
             [&steps] {
               if (steps.empty()) return;
               std::function<void()> step = std::move(steps.front());
               steps.pop_front();
               step();
             },
             [&] { return steps.empty() && after-- <= 0; }, bound)
      .longestMs;
}

// Whether every thread of the process is stopped.
bool AllThreadsStopped(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  int seen = 0;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream in(task.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The state follows the command's closing parenthesis.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'T') return false;
    ++seen;
  }
  return !error && seen > 0;
}

// A bridge road whose bridge a test stops (SIGSTOP) and resumes; a test's
// end resumes one left stopped.
template <class Base>
class HaltableBridge : public Base {
 protected:
  using Base::Base;

  void Stop() {
    ASSERT_EQ(::kill(this->bridge_->Pid(), SIGSTOP), 0);
    stopped_ = true;
    // The signal is taken when the bridge's threads are next scheduled:
    // stopped once every one of them is.
    ASSERT_TRUE(this->waitFor([this] { return AllThreadsStopped(this->bridge_->Pid()); }, 20'000));
  }
  void Resume() {
    EXPECT_EQ(::kill(this->bridge_->Pid(), SIGCONT), 0);
    stopped_ = false;
  }

  bool stopped_ = false;
};

class DeviceCallsRoadTest : public HaltableBridge<bridgeroadfixture::BridgeRoadTest> {
 protected:
  DeviceCallsRoadTest() : HaltableBridge("devicecallsroad") {}

  void SetUp() override {
    orbuitest::PlainGuiTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(StartBridge({{"callsone", "CallsOne"}, {"callstwo", "CallsTwo"}}));
    ASSERT_TRUE(waitFor([] { return Facade().audioDevicesNumber(0) >= 1 && Facade().audioDevicesNumber(1) >= 2; },
                        20'000));
    orb::OrbModel::setIsInMeeting(true);
    menu_ = MenuExtendViewController::shareInstance();
    menuHost_ = std::make_unique<QWidget>();
    ShowAudioPage();
    page_->initAudioSettingViewController();
    drain();
  }

  void TearDown() override {
    if (stopped_) Resume();
    drain();
    if (menu_ != nullptr) {
      if (menu_->isViewInSuperview()) menu_->closeMenuExtendView();
      menu_->clearViewController();
    }
    menuHost_.reset();
    ReleaseAudioPage();
    drain();
    orb::OrbModel::setIsInMeeting(false);
    StopBridge();
    drain();
    orbuitest::PlainGuiTest::TearDown();
  }

  // The bridge's volume of the type, asked on the test's thread (the bridge
  // runs: this waits for its answer).
  static int BridgeVolume(int32_t type) {
    uint32_t volume = 0;
    return Facade().audioDeviceVolume(&volume, type) ? static_cast<int>(volume) : -1;
  }
  void OpenMenu(int type) {
    if (menu_->isViewInSuperview()) menu_->closeMenuExtendView();
    menu_->initMenuExtendViewWithMenuExtendType(type);
    menu_->addToView(menuHost_.get());
  }

  MenuExtendViewController* menu_ = nullptr;
  std::unique_ptr<QWidget> menuHost_;
};

TEST_F(DeviceCallsRoadTest, AStoppedBridgeLeavesTheWindowTurningAndTheLastSliderValueReachesItAfterwards) {
  OpenMenu(0);
  drain();
  auto* menuMic = menu_->findChild<QSlider*>("microphoneSlider");
  auto* pageSpeaker = page_->findChild<QSlider*>("speakerSlider");
  ASSERT_NE(menuMic, nullptr);
  ASSERT_NE(pageSpeaker, nullptr);
  const int micStart = BridgeVolume(0);
  const int speakerStart = BridgeVolume(1);
  ASSERT_GE(micStart, 0);
  ASSERT_GE(speakerStart, 0);
  // Values the bridge does not hold yet.
  const int micLast = micStart > 128 ? 37 : 201;
  const int speakerLast = speakerStart > 128 ? 41 : 209;

  Stop();
  std::deque<std::function<void()>> steps;
  // The menu's microphone slider dragged through 30 values.
  for (int i = 0; i < 30; ++i) {
    const int value = micLast + (i < 29 ? (i % 2 == 0 ? 7 : 3) + i / 3 : 0);
    steps.push_back([menuMic, value] { menuMic->setValue(std::min(value, 255)); });
  }
  steps.push_back([menuMic, micLast] { menuMic->setValue(micLast); });
  // The speaker menu and the microphone menu opened (each reads its volume).
  steps.push_back([this] { OpenMenu(1); });
  steps.push_back([this] { OpenMenu(0); });
  // The settings page's speaker slider through 30 values.
  for (int i = 0; i < 30; ++i) {
    const int value = speakerLast + (i % 2 == 0 ? 5 : 2) + i / 4;
    steps.push_back([pageSpeaker, value] { pageSpeaker->setValue(std::min(value, 255)); });
  }
  steps.push_back([pageSpeaker, speakerLast] { pageSpeaker->setValue(speakerLast); });
  const qint64 stall = LongestStall(std::move(steps), 20s);
  std::printf("longest event-loop stall with the bridge stopped: %lld ms\n", static_cast<long long>(stall));
  EXPECT_LT(stall, 50);
  EXPECT_EQ(menuMic->value(), micLast);
  EXPECT_EQ(pageSpeaker->value(), speakerLast);
  // The stopped bridge has not answered: the last volumes still wait.
  EXPECT_TRUE(orbui::DeviceCalls::shared().pending("volume 0"));
  EXPECT_TRUE(orbui::DeviceCalls::shared().pending("volume 1"));
  Resume();

  // Every call ends (the one the stopped bridge held runs out at its
  // bound); the answers change no slider the user moved since.
  ASSERT_TRUE(waitFor([] { return !orbui::DeviceCalls::shared().pending("volume 0") &&
                                  !orbui::DeviceCalls::shared().pending("volume 1"); },
                      30'000));
  drain();
  EXPECT_EQ(BridgeVolume(0), micLast);
  EXPECT_EQ(BridgeVolume(1), speakerLast);
  EXPECT_EQ(menuMic->value(), micLast);
  EXPECT_EQ(pageSpeaker->value(), speakerLast);
}

TEST_F(DeviceCallsRoadTest, ADeviceChosenWhileTheBridgeIsStoppedIsMarkedOnceTheBridgeTookIt) {
  OpenMenu(1);
  drain();
  const int outputs = Facade().audioDevicesNumber(1);
  ASSERT_GE(outputs, 2);
  const int other = Facade().audioDeviceIndexWithType(1) == 0 ? 1 : 0;
  const int64_t markBefore = menu_->audioOutputDeviceSelectedItemIndex();
  Stop();
  std::deque<std::function<void()>> steps;
  steps.push_back([this, other] { menu_->tableViewShouldSelectRow(menu_->speakerDeviceTableView, other); });
  const qint64 stall = LongestStall(std::move(steps), 20s);
  EXPECT_LT(stall, 50);
  // Not taken yet: the mark stays where it was.
  EXPECT_EQ(menu_->audioOutputDeviceSelectedItemIndex(), markBefore);
  Resume();
  ASSERT_TRUE(waitFor([&] { return menu_->audioOutputDeviceSelectedItemIndex() == other; }, 30'000));
  EXPECT_EQ(Facade().audioDeviceIndexWithType(1), other);
}

// ---- the meeting window over the bridge

class DeviceCallsMeetingRoadTest
    : public HaltableBridge<bridgeroadfixture::BridgeRoadTestOn<orbuitest::MeetingWithListFixture>> {
 protected:
  DeviceCallsMeetingRoadTest() : HaltableBridge("devicecallsmeetingroad") {}

  void SetUp() override {
    SetUpQuietMeetingPage();
    if (HasFatalFailure()) return;
    // The bridge itself, not the fixture's stand-in.
    orbui::setRtcDevices(nullptr);
    ASSERT_NO_FATAL_FAILURE(StartBridge({{"meetone", "MeetOne"}}));
    ASSERT_TRUE(waitFor([] { return Facade().audioDevicesNumber(0) >= 1; }, 20'000));
    // The ring on the test's sound server.
    output_ = std::make_shared<orbui::PulseSoundOutput>();
    orbui::ShellSoundPlayer::setOutput(output_);
    calling_ = orbui::OrbViewController::shareInstance<orbui::MeetingCallingViewController>();
    calling_->setPorts(nullptr);
    list_ = orbui::OrbViewController::shareInstance<orbui::MeetingListViewController>();
    drain();
  }

  void TearDown() override {
    if (stopped_) Resume();
    drain();
    if (calling_ != nullptr) calling_->closeMeetingCallingView();
    Player().stopPlaySound();
    drain();
    LeaveMeetingPage();
    StopBridge();
    orbui::ShellSoundPlayer::setOutput(nullptr);
    orbui::NDAudioUtil::setPlayerFactory(nullptr);
    if (output_) {
      EXPECT_TRUE(waitFor([this] { return !output_->streaming(); }, 10'000));
    }
    output_.reset();
    MeetingWindowFixture::TearDown();
  }

  static orbui::NDAudioUtil& Player() { return *orbui::OrbViewController::shareInstance<orbui::NDAudioUtil>(); }
  static void Setting(const char* key, bool on) {
    orb::ConfigFileController::createSystemSettingConfigFile();
    orb::ConfigFileController::modifySystemSettingPathValueOnKey(key, orb::PlistValue(on));
  }
  // The models' queues and the main queue, without waiting for the device
  // thread (the bridge may be stopped).
  void RunQueues() { (void)orbmeetingtest::MeetingModelTest::Drain(); }

  // A call the stopped bridge holds for its bound: the device thread is
  // busy, what the window asks now waits behind it.
  static void HoldTheDeviceThread() {
    orbui::DeviceCalls::shared().run("hold", [](mtrtcmphost::RtcDeviceApi& devices) {
      uint32_t volume = 0;
      (void)devices.audioDeviceVolume(&volume, 0);
    });
  }
  // The meeting camera as the bridge reports it, once it did what it was
  // asked.
  bool CameraSettlesAt(bool running) {
    return waitFor([running] { return !orbui::DeviceCalls::shared().pending(orbui::DeviceCalls::kCameraKey) &&
                                      Facade().isCameraCapturerRunning() == running; },
                   30'000);
  }

  std::shared_ptr<orbui::PulseSoundOutput> output_;
  orbui::MeetingCallingViewController* calling_ = nullptr;
  orbui::MeetingListViewController* list_ = nullptr;
};

// The number's join with the bridge stopped: the calling window rings and
// asks for the camera; the meeting starts within the ring's first second
// (the sound server has just taken the ring's start ahead). The calling
// window goes and the meeting window is built without the event loop
// waiting for the bridge or the sound server; the ring ends, and once the
// bridge runs again the camera the calling window asked for runs for the
// meeting.
TEST_F(DeviceCallsMeetingRoadTest, TheJoinFromTheCallingWindowBuildsTheMeetingWindowWhileTheBridgeIsStopped) {
  Setting("LocalCameraState", true);
  Setting("VideoConferenceBell", true);
  auto* callingWindow = orbui::OrbMacWindowController::shareInstance<orbui::MeetingCallingWidonwController>();
  // The program makes and lays out its windows before the first call (on
  // its idle time after the start): this window too, here with the bridge
  // running.
  list_->showMeetingCallingViewWithMeetingName(QStringLiteral("1239990000"), false);
  drain();
  // The camera this window asked for is running and reported: a start still
  // under way would otherwise report "running" after the first round saw it
  // stopped, and the calling window would find it running and ask nothing.
  ASSERT_TRUE(CameraSettlesAt(true));
  calling_->closeMeetingCallingView();
  drain();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    orbui::DeviceCalls::shared().setCameraCapturerRunning(false);
    ASSERT_TRUE(CameraSettlesAt(false));
    ASSERT_NO_FATAL_FAILURE(Stop());
    HoldTheDeviceThread();

    std::deque<std::function<void()>> steps;
    steps.push_back([this] { list_->showMeetingCallingViewWithMeetingName(QStringLiteral("1239990001"), false); });
    const qint64 callStall = LongestStall(std::move(steps), 20s);
    ASSERT_TRUE(callingWindow->isVisible());
    ASSERT_TRUE(Player().isPlaying());
    // The ring reaches the sound server.
    ASSERT_TRUE(pulsetest::WaitPlaybackStreams(1, 10s));
    steps.push_back([this] {
      orb::OrbModel::setIsInMeeting(true);
      list_->meetingStateChange(orb::MeetingListModel::kStateStarted, 0, 0, std::nullopt);
    });
    steps.push_back([this] { RunQueues(); });
    const qint64 joinStall = LongestStall(std::move(steps), 20s);
    std::printf("longest event-loop stall with the bridge stopped: the calling window %lld ms, the join %lld ms\n",
                static_cast<long long>(callStall), static_cast<long long>(joinStall));
    EXPECT_LT(callStall, 50);
    EXPECT_LT(joinStall, 50);
    EXPECT_FALSE(callingWindow->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(view->isMeetingViewClosed);
    EXPECT_FALSE(Player().isPlaying());
    Resume();

    // The ring's stream goes; the camera the calling window asked for runs.
    EXPECT_TRUE(waitFor([this] { return !output_->streaming(); }, 10'000));
    EXPECT_TRUE(pulsetest::WaitPlaybackStreams(0, 10s));
    EXPECT_TRUE(waitFor([] { return !orbui::DeviceCalls::shared().pending("hold"); }, 30'000));
    EXPECT_TRUE(CameraSettlesAt(true));
    view->closeMeetingView();
    orb::OrbModel::setIsInMeeting(false);
    drain();
  }
}

// The camera of an audience member turned on and off while the bridge is
// stopped and its device thread busy: the window keeps turning; once the
// bridge goes on it holds the state the last action asked for.
TEST_F(DeviceCallsMeetingRoadTest, TheMeetingCameraTurnedOnAndOffWhileTheBridgeIsStoppedEndsAsLastAsked) {
  struct Row {
    const char* what;
    bool before;
    std::vector<bool> asked;
  };
  const Row rows[] = {
      {"on, off, on, off from running", true, {true, false, true, false}},
      {"off, on, off, on from stopped", false, {false, true, false, true}},
  };
  OpenMeeting();
  auto detail = model->meetingDetailData();
  detail->setIsAudience(true);
  detail->setIsStaticPicture(false);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    orbui::DeviceCalls::shared().setCameraCapturerRunning(row.before);
    ASSERT_TRUE(CameraSettlesAt(row.before));
    ASSERT_NO_FATAL_FAILURE(Stop());
    HoldTheDeviceThread();
    std::deque<std::function<void()>> steps;
    for (bool on : row.asked) {
      if (on) {
        // The camera button turns it on, and the meeting reports an
        // audience member who sends video.
        steps.push_back([this] {
          view->isCameraOff = true;
          view->cameraButtonClicked();
          model->getAudienceMeetingTypeBlock()();
          RunQueues();
        });
      } else {
        // The camera button turns it off.
        steps.push_back([this] {
          view->isCameraOff = false;
          view->cameraButtonClicked();
        });
      }
    }
    const qint64 stall = LongestStall(std::move(steps), 20s);
    std::printf("longest event-loop stall of the camera's on and off with the bridge stopped: %lld ms\n",
                static_cast<long long>(stall));
    EXPECT_LT(stall, 50);
    EXPECT_EQ(orbui::DeviceCalls::shared().cameraCapturerRunning(), row.asked.back());
    Resume();
    EXPECT_TRUE(CameraSettlesAt(row.asked.back()));
    drain();
    EXPECT_EQ(Facade().isCameraCapturerRunning(), row.asked.back());
  }
}

// A screen share started while the bridge is stopped: the window goes on
// at once; the user stops the share before the bridge answers, and the
// bridge's late answer starts nothing in the window.
TEST_F(DeviceCallsMeetingRoadTest, AScreenShareStartedWhileTheBridgeIsStoppedLeavesTheWindowTurning) {
  OpenMeeting();
  SetMeetingMembers(2, 1, 1, 2);
  ASSERT_NO_FATAL_FAILURE(Stop());
  std::deque<std::function<void()>> steps;
  steps.push_back([this] { view->startSharingAction(); });
  const qint64 startStall = LongestStall(std::move(steps), 20s);
  std::printf("longest event-loop stall of the share's start with the bridge stopped: %lld ms\n",
              static_cast<long long>(startStall));
  EXPECT_LT(startStall, 50);
  EXPECT_TRUE(model->meetingDetailData()->isSharing());
  EXPECT_FALSE(view->isDesktopCaptureStarted());
  steps.push_back([this] { view->stopShareButtonClicked(); });
  const qint64 stopStall = LongestStall(std::move(steps), 20s);
  EXPECT_LT(stopStall, 50);
  Resume();
  EXPECT_TRUE(waitFor([] { return !orbui::DeviceCalls::shared().pending("desktop capture"); }, 30'000));
  drain();
  EXPECT_FALSE(model->meetingDetailData()->isSharing());
  EXPECT_FALSE(view->isDesktopCaptureStarted());
  EXPECT_NE(ToastText(), QStringLiteral("发送共享失败"));
}

// The picture sent while the camera is off, saved three times while the
// bridge is stopped: the window goes on at once; the bridge is told once
// it runs again.
TEST_F(DeviceCallsMeetingRoadTest, TheStillImageSavedWhileTheBridgeIsStoppedLeavesTheWindowTurning) {
  auto* master = orbui::OrbViewController::shareInstance<orbui::MasterViewController>();
  const int32_t protocol = orb::OrbModel::getRegisterProtocol();
  orb::OrbModel::setRegisterProtocol(2);
  // Small artwork: the picture's own drawing is not what is measured.
  orbui::MasterViewController::setStaticImageSource([](const QString& name) -> QImage {
    if (name.contains(QStringLiteral("遮罩"))) return {};
    QImage image(64, 36, QImage::Format_ARGB32);
    image.fill(Qt::darkBlue);
    return image;
  });
  // Saved once at the login, while the bridge runs.
  master->saveStaticImageView();
  ASSERT_TRUE(waitFor([] { return !orbui::DeviceCalls::shared().pending("static image"); }, 30'000));
  ASSERT_NO_FATAL_FAILURE(Stop());
  HoldTheDeviceThread();
  std::deque<std::function<void()>> steps;
  for (int i = 0; i < 3; ++i) steps.push_back([master] { master->saveStaticImageView(); });
  const qint64 stall = LongestStall(std::move(steps), 20s);
  std::printf("longest event-loop stall of the still image with the bridge stopped: %lld ms\n",
              static_cast<long long>(stall));
  EXPECT_LT(stall, 50);
  EXPECT_TRUE(orbui::DeviceCalls::shared().pending("static image"));
  Resume();
  EXPECT_TRUE(waitFor([] { return !orbui::DeviceCalls::shared().pending("static image"); }, 30'000));
  orbui::MasterViewController::setStaticImageSource(nullptr);
  orb::OrbModel::setRegisterProtocol(protocol);
}

}  // namespace devicecalls_road_test

