// The capture manager: capturer slots and camera previews, and the desktop
// capture (start forms, the excluded window, ticks) over a desktop capturer
// of the test.

#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "fake_camera_module.h"
#include "capm_support.h"
#include "mtrtcmp_fixture.h"
#include "rtccameravideocapturer.h"
#include "rtccapturer.h"
#include "rtcimagecapturer.h"

namespace capmtest {
namespace {

using mtrtcmp::RtcCapturer;
using mtrtcmp::RtcCameraVideoCapturer;
using mtrtcmp::RtcImageCapturer;

// What the manager's desktop capturers were made with, and their pictures.
struct CapmDesktopLog {
  // Guards the list of options alone; the other members are atomics, so a test can flip them while
  // a capture runs on the manager's queue.
  std::mutex mu;
  // One entry for a call of the factory: the size tells how many capturers were made, the last
  // entry what the latest one was asked for.
  std::vector<rtcf::DesktopCaptureOptions> made;
  // Counts attempts, not pictures: it goes up before the failure check, so two good captures and a
  // failed one give 3.
  std::atomic<int> captures{0};
  std::atomic<bool> fail{false};
  std::atomic<bool> excludes{true};
};

// Stands in for the manager's desktop capturer. It keeps no state of its own: the shared log
// steers it and records its captures, so a test can change its answers after the manager has taken
// it over.
class CapmDesktop : public rtcf::DesktopCapturer {
 public:
  explicit CapmDesktop(std::shared_ptr<CapmDesktopLog> log) : log_(std::move(log)) {}
  const char* backend() const override { return "x11"; }
  bool excludesWindows() const override { return log_->excludes; }
  std::vector<std::pair<int64_t, std::string>> screens() override { return {{0, "screen"}}; }
  bool selectScreen(int64_t) override { return true; }
  std::shared_ptr<const rtcf::DesktopFrame> captureFrame() override {
    ++log_->captures;
    if (log_->fail) return nullptr;
    return CapmSolid(320, 200, 0x2040ff);
  }

 private:
  std::shared_ptr<CapmDesktopLog> log_;
};

class CapmCapturerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manager belongs to the process, and after destroyInstance sharedInstance gives null.
    // Without this reset, the test that destroys it would leave the next one without a manager.
    RtcCapturer::resetForTesting();
    manager_ = RtcCapturer::sharedInstance();
    ASSERT_TRUE(manager_);
    desktop_ = std::make_shared<CapmDesktopLog>();
    // The factory holds the log by shared pointer and not the fixture, so a capturer made late
    // still has a valid log to write to.
    manager_->setDesktopCapturerFactoryForTesting([log = desktop_](const rtcf::DesktopCaptureOptions& options) {
      {
        std::lock_guard<std::mutex> lock(log->mu);
        log->made.push_back(options);
      }
      return std::make_unique<CapmDesktop>(log);
    });
  }
  void TearDown() override {
    // The order matters: the timer stops first, then the fixture's reference and the process's
    // instance go, and the drain lets work already queued on the dispatcher finish while the fake
    // camera and the log still exist.
    manager_->stopDesktopCapturer();
    manager_.reset();
    RtcCapturer::resetForTesting();
    mtrtcmptest::DrainCaptureDispatcher();
  }
  rtcf::CameraDevice Device() const { return RtcCameraVideoCapturer::captureDevices().at(0); }
  // Starts a camera capturer on the test's camera and waits until it runs.
  void StartCamera(const std::shared_ptr<RtcCameraVideoCapturer>& capturer, int running) {
    capturer->startCaptureWithDevice(Device(), mtrtcmptest::FakeCameraModule::Format(640, 360, mtrtcmp::RtcFourCC('Y', 'U', 'Y', 'V'), 30), 30);
    mtrtcmptest::DrainCaptureDispatcher();
    // The number is the total on the camera module, not this capturer's share: a second capturer
    // started beside a running one passes 2. A failed assertion leaves this helper alone; the
    // calling test goes on.
    ASSERT_TRUE(camera_->WaitRunning(running));
  }
  // The screen-share capturer as the engine makes it.
  std::shared_ptr<RtcImageCapturer> ScreenShare(std::shared_ptr<CapmSource> source) {
    auto capturer = std::make_shared<RtcImageCapturer>(source);
    capturer->setImageCapturerSize(1920, 1080);
    // With synchronous sending the picture is pushed to the source during the capture call, so the
    // frames can be counted as soon as the desktop queue is flushed.
    capturer->isSyncSendData = true;
    capturer->isAdaptSendFrameSize = true;
    capturer->isScreenCast = true;
    // Started last, with size and flags in place, because pictures handed over before a start are
    // refused. Level 2 stands for 15 pictures a second.
    capturer->startCapture(2);
    return capturer;
  }
  // Returns a copy made under the lock, so the checks don't race with a tick of the timer that
  // makes another capturer.
  std::vector<rtcf::DesktopCaptureOptions> Made() {
    std::lock_guard<std::mutex> lock(desktop_->mu);
    return desktop_->made;
  }

  mtrtcmptest::BridgeLog log_;
  std::shared_ptr<mtrtcmptest::FakeCameraModule> camera_ = std::make_shared<mtrtcmptest::FakeCameraModule>(
      std::vector<mtrtcmptest::FakeCameraModule::Camera>{mtrtcmptest::FakeCameraModule::Camera720p("cam-1", "Camera 1")});
  // Built from camera_, so it has to be declared after it; members are destroyed in reverse order,
  // which ends the installation before the fixture lets go of the module.
  mtrtcmptest::ScopedCameraModule installed_{camera_};
  std::shared_ptr<RtcCapturer> manager_;
  std::shared_ptr<CapmDesktopLog> desktop_;
};

TEST_F(CapmCapturerTest, OneManagerPerProcessNoneAfterItsEnd) {
  EXPECT_EQ(RtcCapturer::sharedInstance(), manager_);
  RtcCapturer::destroyInstance();
  // Asking again does not make a new manager. The fixture's own reference keeps the old object
  // alive, so TearDown can still call stop on it.
  EXPECT_FALSE(RtcCapturer::sharedInstance());
}

TEST_F(CapmCapturerTest, CameraRunningFollowsTheOwnCapturerFirst) {
  EXPECT_FALSE(manager_->isCameraCapturerRunning());
  EXPECT_FALSE(manager_->isSettingCameraCapturerRunning());
  EXPECT_FALSE(manager_->cameraCapturerSession());
  auto framework = RtcCameraVideoCapturer::init();
  auto own = RtcCameraVideoCapturer::init();
  StartCamera(framework, 1);
  manager_->setVideoCapturer(framework, RtcCapturer::kFrameworkCameraCapturer);
  EXPECT_TRUE(manager_->isCameraCapturerRunning());
  // The framework's camera still runs here, yet the running state turns false below: a filled own
  // slot answers alone, without falling back to the framework capturer.
  manager_->setVideoCapturer(own, RtcCapturer::kOwnCameraCapturer);
  EXPECT_EQ(manager_->cameraCapturerSession(), own->captureSession());
  EXPECT_FALSE(manager_->isCameraCapturerRunning());  // the own capturer's, not running
  StartCamera(own, 2);
  EXPECT_TRUE(manager_->isCameraCapturerRunning());
  auto setting = RtcCameraVideoCapturer::init();
  manager_->setVideoCapturer(setting, RtcCapturer::kSettingCameraCapturer);
  // The setting slot has a state of its own: the two cameras running in the other slots don't
  // count for it.
  EXPECT_FALSE(manager_->isSettingCameraCapturerRunning());
  EXPECT_TRUE(log_.HasLine("weakSelf.settingCaptureVideoPreviewLayer new begin"));
  EXPECT_TRUE(log_.HasLine("weakSelf.settingCaptureVideoPreviewLayer new end"));
  // A camera in an image slot, an unknown type: ignored.
  manager_->setVideoCapturer(own, RtcCapturer::kStaticImageCapturer);
  manager_->setVideoCapturer(own, 9);
  EXPECT_FALSE(manager_->staticImageCapturer());
  // The manager has to give up its references first, or the resets below would not destroy the
  // capturers and their cameras would go on.
  manager_->setVideoCapturer(nullptr, RtcCapturer::kOwnCameraCapturer);
  manager_->setVideoCapturer(nullptr, RtcCapturer::kFrameworkCameraCapturer);
  manager_->setVideoCapturer(nullptr, RtcCapturer::kSettingCameraCapturer);
  EXPECT_FALSE(manager_->isCameraCapturerRunning());
  own.reset();  // the cameras stop with their capturers
  framework.reset();
  mtrtcmptest::DrainCaptureDispatcher();
}

TEST_F(CapmCapturerTest, PreviewsAreSinkRegistrationsThatFollowTheCameraSlots) {
  auto own = RtcCameraVideoCapturer::init();
  manager_->setVideoCapturer(own, RtcCapturer::kOwnCameraCapturer);
  EXPECT_TRUE(log_.HasLine("weakSelf.captureVideoPreviewLayer new begin"));
  EXPECT_TRUE(log_.HasLine("weakSelf.captureVideoPreviewLayer new end"));
  auto layer = manager_->cameraCapturerPreviewLayer();
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->session(), own->captureSession());
  EXPECT_TRUE(layer->mirrored());
  EXPECT_TRUE(layer->aspectFill());
  std::atomic<int> shown{0};
  // Adds up widths, so one number tells both count and size: one frame gives 640, a second one
  // would give 1280.
  const int handle = layer->addFrameSink([&](const rtcf::CameraFrame& frame) { shown += frame.width; });
  StartCamera(own, 1);
  ASSERT_TRUE(camera_->DeliverFrames(1));
  EXPECT_EQ(shown.load(), 640);
  layer->removeFrameSink(handle);
  ASSERT_TRUE(camera_->DeliverFrames(1));
  EXPECT_EQ(shown.load(), 640);
  // This sink adds 1, so a frame that still came through after the detachment would show as 641.
  // It refers to a local of the test, so it must be detached before the test ends.
  layer->addFrameSink([&](const rtcf::CameraFrame&) { ++shown; });
  // Detached on the dispatcher: the session keeps no sink of the preview.
  manager_->destroyCameraCapturerPreviewLayer();
  // Destroying the preview queues the detachment; without the drain the session could still be set
  // at the next check.
  mtrtcmptest::DrainCaptureDispatcher();
  EXPECT_FALSE(layer->session());
  ASSERT_TRUE(camera_->DeliverFrames(1));
  EXPECT_EQ(shown.load(), 640);

  // The framework capturer gives both previews; clearing it takes both.
  auto framework = RtcCameraVideoCapturer::init();
  manager_->setVideoCapturer(framework, RtcCapturer::kFrameworkCameraCapturer);
  ASSERT_TRUE(manager_->cameraCapturerPreviewLayer());
  ASSERT_TRUE(manager_->settingCameraCapturerPreviewLayer());
  manager_->setVideoCapturer(nullptr, RtcCapturer::kFrameworkCameraCapturer);
  mtrtcmptest::DrainCaptureDispatcher();
  EXPECT_FALSE(manager_->cameraCapturerPreviewLayer());
  EXPECT_FALSE(manager_->settingCameraCapturerPreviewLayer());

  // Clearing the own capturer takes only the meeting preview.
  manager_->setVideoCapturer(framework, RtcCapturer::kFrameworkCameraCapturer);
  manager_->setVideoCapturer(own, RtcCapturer::kOwnCameraCapturer);
  manager_->setVideoCapturer(nullptr, RtcCapturer::kOwnCameraCapturer);
  mtrtcmptest::DrainCaptureDispatcher();
  EXPECT_TRUE(log_.HasLine("weakSelf.captureVideoPreviewLayer=nil; begin"));
  EXPECT_TRUE(log_.HasLine("weakSelf.captureVideoPreviewLayer=nil; end"));
  EXPECT_FALSE(manager_->cameraCapturerPreviewLayer());
  EXPECT_TRUE(manager_->settingCameraCapturerPreviewLayer());
  EXPECT_FALSE(manager_->modifyCameraVideoCapturer());
  // The session falls back to the framework capturer, but the meeting preview is not rebuilt for
  // it: filling a slot makes a preview, clearing another one doesn't.
  EXPECT_EQ(manager_->cameraCapturerSession(), framework->captureSession());
  own.reset();
  mtrtcmptest::DrainCaptureDispatcher();
}

TEST_F(CapmCapturerTest, ImageSlotsSetTheDelegateAndANullEmptiesTheSlot) {
  auto screen = std::make_shared<RtcImageCapturer>();
  auto still = std::make_shared<RtcImageCapturer>();
  manager_->setVideoCapturer(screen, RtcCapturer::kScreenShareImageCapturer);
  manager_->setVideoCapturer(still, RtcCapturer::kStaticImageCapturer);
  EXPECT_EQ(manager_->imageCapturer(), screen);
  EXPECT_EQ(manager_->staticImageCapturer(), still);
  EXPECT_EQ(screen->imageCapturerDelegate(), manager_.get());
  EXPECT_EQ(still->imageCapturerDelegate(), manager_.get());
  still->isSyncSendData = true;
  still->startCapture(1);
  // The number in the line is the level given to startCapture, not a rate: level 1 means 20
  // pictures a second.
  EXPECT_TRUE(log_.HasLine("rtcImageCapturer:startedWithFrameRate:1"));
  still->stopCapture();
  EXPECT_EQ(manager_->requestImageWithType(*still, 0), nullptr);
  // A typed empty pointer and a plain nullptr both empty a slot.
  manager_->setVideoCapturer(std::shared_ptr<RtcImageCapturer>(), RtcCapturer::kScreenShareImageCapturer);
  manager_->setVideoCapturer(nullptr, RtcCapturer::kStaticImageCapturer);
  EXPECT_FALSE(manager_->imageCapturer());
  EXPECT_FALSE(manager_->staticImageCapturer());
  // An image capturer in a camera slot: ignored.
  manager_->setVideoCapturer(screen, RtcCapturer::kOwnCameraCapturer);
  EXPECT_FALSE(manager_->modifyCameraVideoCapturer());

  // The still image and the orientation are kept for the engine.
  auto image = CapmSolid(8, 8, 0xffffff);
  manager_->setStaticImage(image);
  EXPECT_EQ(manager_->staticImage(), image);
  manager_->setIsVerticalOrientation(true);
  EXPECT_TRUE(manager_->isVerticalOrientation());
  EXPECT_GE(RtcCapturer::getCPUNumber(), 1);
}

TEST_F(CapmCapturerTest, TickWithoutScreenShareCapturerCapturesNothing) {
  manager_->desktopScreenShot();
  // The tick does its work on the desktop queue. Without the flush the checks for nothing made and
  // nothing captured would pass before the tick had run.
  manager_->flushDesktopQueueForTesting();
  EXPECT_TRUE(log_.HasLine("rtcCapturer.imageCapturer==nil"));
  EXPECT_TRUE(Made().empty());
  EXPECT_EQ(desktop_->captures.load(), 0);
}

TEST_F(CapmCapturerTest, EachTickSendsOnePictureWithTheCursorAndAFailedOneNothing) {
  auto source = std::make_shared<CapmSource>();
  auto screen = ScreenShare(source);
  manager_->setVideoCapturer(screen, RtcCapturer::kScreenShareImageCapturer);
  manager_->desktopScreenShot();
  manager_->desktopScreenShot();
  manager_->flushDesktopQueueForTesting();
  ASSERT_EQ(Made().size(), 1u);  // one capturer for the ticks
  EXPECT_TRUE(Made()[0].withCursor);
  EXPECT_EQ(Made()[0].excludedWindow, 0u);
  EXPECT_EQ(desktop_->captures.load(), 2);
  EXPECT_EQ(screen->framesSent(), 2u);
  const std::vector<CapmPushed> frames = source->Frames();
  ASSERT_EQ(frames.size(), 2u);
  // The 320 x 200 picture is smaller than the 1920 x 1080 stream and is not enlarged.
  EXPECT_EQ(frames[0].width, 320);
  EXPECT_EQ(frames[0].height, 200);
  desktop_->fail = true;  // no picture: nothing sent, the next tick tries again
  manager_->desktopScreenShot();
  manager_->flushDesktopQueueForTesting();
  EXPECT_EQ(desktop_->captures.load(), 3);
  EXPECT_EQ(source->Count(), 2u);
  screen->stopCapture();
}

TEST_F(CapmCapturerTest, ExcludedWindowStartsTheTimerOnceAndTheLatestWindowIsLeftOut) {
  auto source = std::make_shared<CapmSource>();
  auto screen = ScreenShare(source);
  manager_->setVideoCapturer(screen, RtcCapturer::kScreenShareImageCapturer);
  manager_->startDesktopCapturerWithExcludedWindowId(0x400005);
  EXPECT_TRUE(manager_->isDesktopCapturerRunning());
  // The interval depends on the machine: five processors or more give 100 ms, fewer give 200 ms.
  const int64_t interval = RtcCapturer::getCPUNumber() >= 5 ? 100 : 200;
  EXPECT_EQ(manager_->desktopCaptureIntervalMs(), interval);
  EXPECT_TRUE(log_.HasLine("startDesktopCapturerWithExcludedWindowId cpunumber:" +
                           std::to_string(RtcCapturer::getCPUNumber())));
  // Ticks by hand instead of waiting for the timer. The timer may tick as well, so the checks look
  // at the latest capturer and not at an exact count.
  manager_->desktopScreenShot();
  manager_->flushDesktopQueueForTesting();
  ASSERT_FALSE(Made().empty());
  EXPECT_EQ(Made().back().excludedWindow, 0x400005u);
  // Again with another window: the same timer, the new window from the next
  // tick on.
  manager_->startDesktopCapturerWithExcludedWindowId(0x400009);
  // The new id can be read at once, but the window is an option a capturer is made with, so
  // leaving it out takes a new capturer at the next tick.
  EXPECT_EQ(manager_->excludedWindowId(), 0x400009);
  EXPECT_EQ(log_.CountLines("startDesktopCapturerWithExcludedWindowId cpunumber:" +
                            std::to_string(RtcCapturer::getCPUNumber())),
            1u);
  manager_->desktopScreenShot();
  manager_->flushDesktopQueueForTesting();
  EXPECT_EQ(Made().back().excludedWindow, 0x400009u);
  EXPECT_TRUE(manager_->desktopCapturerExcludesWindows());
  // The plain form while running: synchronous sending, no excluded window,
  // the first interval stays.
  screen->isSyncSendData = false;
  EXPECT_TRUE(manager_->startDesktopCapturer());
  EXPECT_TRUE(screen->isSyncSendData.load());
  EXPECT_EQ(manager_->excludedWindowId(), 0);
  // Started from rest, the plain form uses 200 ms; on a machine with five processors or more the
  // 100 ms kept here show that the running timer was not replaced.
  EXPECT_EQ(manager_->desktopCaptureIntervalMs(), interval);
  manager_->stopDesktopCapturer();
  EXPECT_FALSE(manager_->isDesktopCapturerRunning());
  screen->stopCapture();
}

TEST_F(CapmCapturerTest, BackendThatCannotExcludeSaysSoAndSendsTheWholeScreen) {
  desktop_->excludes = false;
  auto source = std::make_shared<CapmSource>();
  auto screen = ScreenShare(source);
  manager_->setVideoCapturer(screen, RtcCapturer::kScreenShareImageCapturer);
  manager_->startDesktopCapturerWithExcludedWindowId(77);
  manager_->desktopScreenShot();
  manager_->flushDesktopQueueForTesting();
  EXPECT_FALSE(manager_->desktopCapturerExcludesWindows());
  EXPECT_TRUE(log_.HasLine("RtcCapturer desktopScreenShot the x11 capturer cannot leave windows out: window 77 stays in"));
  // At least one, because the timer may add frames to the one ticked by hand.
  EXPECT_GE(source->Count(), 1u);
  // Another window: the same capturer goes on (a new one would change
  // nothing), and the note names the new window.
  manager_->startDesktopCapturerWithExcludedWindowId(78);
  manager_->desktopScreenShot();
  manager_->flushDesktopQueueForTesting();
  // An exact count holds here however often the timer ticks, since the capturer is kept.
  EXPECT_EQ(Made().size(), 1u);
  EXPECT_TRUE(log_.HasLine("RtcCapturer desktopScreenShot the x11 capturer cannot leave windows out: window 78 stays in"));
  manager_->stopDesktopCapturer();
  screen->stopCapture();
}

TEST_F(CapmCapturerTest, StopResetsTheExcludedWindowEvenWhenNotRunning) {
  // Nothing has been started yet. TearDown makes the same call after tests that never start the
  // desktop capture, so it has to work from rest.
  manager_->stopDesktopCapturer();
  EXPECT_EQ(manager_->excludedWindowId(), 0);
  EXPECT_FALSE(manager_->isDesktopCapturerRunning());
  std::atomic<int> states{0};
  // Starts without a screen-share capturer in its slot: the start succeeds, and a missing capturer
  // matters first at the tick.
  EXPECT_TRUE(manager_->startDesktopCapturer([&](int32_t) { ++states; }));
  EXPECT_EQ(manager_->desktopCaptureIntervalMs(), 200);
  manager_->stopDesktopCapturer();
  manager_->initWithConfig(std::make_shared<mtrtcmp::RtcCapturerConfigData>(), nullptr);
  EXPECT_EQ(manager_->desktopCapturerState(), 1);
}

}  // namespace
}  // namespace capmtest
