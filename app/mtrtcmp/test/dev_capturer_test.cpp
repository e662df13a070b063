// The camera capturer on the test camera module: starts and stops, the
// output's pixel format, the rate, the pictures it hands on, and the one
// recovery after a runtime error.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fake_camera_module.h"
#include "mtrtcmp_fixture.h"
#include "rtccameravideocapturer.h"

namespace {

using namespace std::chrono_literals;
using mtrtcmp::RtcCameraVideoCapturer;
using mtrtcmptest::FakeCameraModule;

// A video source that records what is pushed into it.
class DevRecordingSource : public rtcf::VideoSource {
 public:
  // The size and time of one picture. The planes are not recorded, as the tests here do not look
  // at pixels.
  struct Pushed {
    int width = 0;
    int height = 0;
    int64_t timestampUs = 0;
  };
  void adaptOutputFormat(int, int, int) override {}
  bool isScreencast() const override { return false; }
  void PushI420Frame(int width, int height, const uint8_t*, const uint8_t*, const uint8_t*,
                     int64_t timestampUs) override {
    std::lock_guard<std::mutex> lock(mu_);
    pushed_.push_back({width, height, timestampUs});
  }
  // Returns a copy, so a test can walk through the list without the lock while more pictures
  // arrive.
  std::vector<Pushed> PushedFrames() const {
    std::lock_guard<std::mutex> lock(mu_);
    return pushed_;
  }

 private:
  // Mutable because the const reader has to lock it too.
  mutable std::mutex mu_;
  std::vector<Pushed> pushed_;
};

// One fake 720p camera, a recording source and a capturer that joins them. Starts and stops are
// carried out on the capture dispatcher, so the tests drain it before they look at the outcome.
class DevCapturerTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so the fake module is already installed when
  // capturer_ is created further down.
  DevCapturerTest()
      : camera_(std::make_shared<FakeCameraModule>(
            std::vector<FakeCameraModule::Camera>{FakeCameraModule::Camera720p("cam-1", "Camera 1")})),
        installed_(camera_) {}
  // The capturer goes first and its remaining work is drained while the fake module is still
  // installed; the members, the module among them, are destroyed after this body.
  ~DevCapturerTest() override {
    capturer_.reset();
    mtrtcmptest::DrainCaptureDispatcher();
  }

  // Asks for the list anew each time. With no camera left, at(0) throws instead of returning a bad
  // element.
  rtcf::CameraDevice Device() const { return RtcCameraVideoCapturer::captureDevices().at(0); }
  rtcf::CameraFormat Format720(uint32_t pixel = rtcf::CameraFourCC('Y', 'U', 'Y', 'V')) const {
    return FakeCameraModule::Format(1280, 720, pixel, 30);
  }
  // Draining lets the start reach the camera module, and WaitRunning then confirms that the module
  // has one camera running. Pictures can be delivered after that.
  void StartAndWait(int64_t fps = 30) {
    capturer_->startCaptureWithDevice(Device(), Format720(), fps);
    mtrtcmptest::DrainCaptureDispatcher();
    ASSERT_TRUE(camera_->WaitRunning(1));
  }

  mtrtcmptest::BridgeLog log_;
  std::shared_ptr<FakeCameraModule> camera_;
  mtrtcmptest::ScopedCameraModule installed_;
  // The fixture has to hold the source: a capturer does not keep its delegate alive, as the test
  // that resets its source further down shows.
  std::shared_ptr<DevRecordingSource> source_ = std::make_shared<DevRecordingSource>();
  std::shared_ptr<RtcCameraVideoCapturer> capturer_ = RtcCameraVideoCapturer::initWithDelegate(source_);
};

// Follows one whole run: start, three pictures, stop. It also separates two states: willBeRunning
// changes as soon as a call is made, isRunning once the dispatcher has carried it out.
TEST_F(DevCapturerTest, StartDeliversTheCameraPicturesWithTheirTimeToTheDelegate) {
  ASSERT_TRUE(capturer_);
  EXPECT_EQ(capturer_->preferredOutputPixelFormat(), rtcf::CameraFourCC('Y', 'U', 'Y', 'V'));
  std::vector<std::string> errors;
  // 15 is below the 30 of the format, so the checks on the rate show that the requested one is
  // used and not the format's.
  capturer_->startCaptureWithDevice(Device(), Format720(), 15,
                                    [&errors](const std::string& error) { errors.push_back(error); });
  EXPECT_TRUE(capturer_->willBeRunning());
  mtrtcmptest::DrainCaptureDispatcher();
  // Comparing the whole list also checks that the completion ran exactly once.
  ASSERT_EQ(errors, std::vector<std::string>{""});
  EXPECT_TRUE(capturer_->isRunning());
  EXPECT_TRUE(capturer_->captureSession()->isRunning());
  ASSERT_EQ(camera_->Starts().size(), 1u);
  EXPECT_EQ(camera_->Starts()[0].uniqueId, "cam-1");
  EXPECT_EQ(camera_->Starts()[0].fps, 15);  // the minimum frame duration 1/15 s
  EXPECT_EQ(capturer_->captureSession()->activeFps(), 15);
  ASSERT_TRUE(capturer_->currentRunningDevice());
  EXPECT_EQ(capturer_->currentRunningDevice()->uniqueId, "cam-1");

  ASSERT_TRUE(camera_->DeliverFrames(3));
  const std::vector<DevRecordingSource::Pushed> pushed = source_->PushedFrames();
  const std::vector<int64_t> stamps = camera_->Timestamps();
  ASSERT_EQ(pushed.size(), 3u);
  ASSERT_EQ(stamps.size(), 3u);
  for (size_t i = 0; i < pushed.size(); ++i) {
    EXPECT_EQ(pushed[i].width, 1280);
    EXPECT_EQ(pushed[i].height, 720);
    // The camera stamps in nanoseconds and the source takes microseconds. At 15 frames per second
    // the second picture is 66666666 ns after the first, about 66666 us.
    EXPECT_EQ(pushed[i].timestampUs, stamps[i] / 1000);  // the camera's own time
  }
  EXPECT_EQ(stamps[1] - stamps[0], 1'000'000'000LL / 15);
  EXPECT_EQ(capturer_->rotation(), 0);

  bool stopped = false;
  capturer_->stopCaptureWithCompletionHandler([&stopped] { stopped = true; });
  // Checked before the dispatcher is drained: the intention is withdrawn at once, while the stop
  // itself may still be pending.
  EXPECT_FALSE(capturer_->willBeRunning());
  mtrtcmptest::DrainCaptureDispatcher();
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(capturer_->isRunning());
  EXPECT_FALSE(capturer_->captureSession()->isRunning());
  EXPECT_FALSE(capturer_->currentRunningDevice());
  EXPECT_EQ(camera_->RunningCount(), 0);
}

// The second start differs in size, pixel format and rate, so any effect of it would show in the
// session. Its completion is not called either, so a caller must not wait for one.
TEST_F(DevCapturerTest, ASecondStartWhileRunningIsIgnoredWithoutItsCompletion) {
  StartAndWait();
  bool called = false;
  capturer_->startCaptureWithDevice(Device(), FakeCameraModule::Format(640, 360, rtcf::CameraFourCC('M', 'J', 'P', 'G'), 30),
                                    20, [&called](const std::string&) { called = true; });
  mtrtcmptest::DrainCaptureDispatcher();
  EXPECT_FALSE(called);
  EXPECT_TRUE(log_.HasLine("startCaptureWithDevice self.isRunning==YES"));
  EXPECT_EQ(camera_->Starts().size(), 1u);
  ASSERT_TRUE(capturer_->captureSession()->activeFormat());
  EXPECT_EQ(capturer_->captureSession()->activeFormat()->width, 1280);
  EXPECT_EQ(capturer_->captureSession()->activeFps(), 30);
}

// Like a second start, a stop with nothing running is dropped together with its completion; the
// log line is the trace it leaves.
TEST_F(DevCapturerTest, AStopBeforeAnyStartIsIgnoredWithoutItsCompletion) {
  bool called = false;
  capturer_->stopCaptureWithCompletionHandler([&called] { called = true; });
  mtrtcmptest::DrainCaptureDispatcher();
  EXPECT_FALSE(called);
  EXPECT_TRUE(log_.HasLine("stopCaptureWithCompletionHandler self.isRunning==NO"));
}

// A pixel format the output supports is passed through; H.264 is not among them, so that row ends
// with the preferred YUYV.
TEST_F(DevCapturerTest, TheOutputTakesTheFormatsPixelFormatOrFallsBackToThePreferredOne) {
  struct Row {
    const char* name;
    uint32_t formatPixel;
    uint32_t output;
  };
  const Row rows[] = {
      {"MJPEG is taken", rtcf::CameraFourCC('M', 'J', 'P', 'G'), rtcf::CameraFourCC('M', 'J', 'P', 'G')},
      {"NV12 is taken", rtcf::CameraFourCC('N', 'V', '1', '2'), rtcf::CameraFourCC('N', 'V', '1', '2')},
      {"H.264 is not: the preferred YUYV", rtcf::CameraFourCC('H', '2', '6', '4'), rtcf::CameraFourCC('Y', 'U', 'Y', 'V')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    capturer_->startCaptureWithDevice(Device(), Format720(row.formatPixel), 30);
    mtrtcmptest::DrainCaptureDispatcher();
    EXPECT_EQ(capturer_->outputPixelFormat(), row.output);
    // Each row must stop and drain before the next: a start while the capturer is running would be
    // ignored, and the row would see the previous format.
    capturer_->stopCapture();
    mtrtcmptest::DrainCaptureDispatcher();
  }
}

// The module knows cam-1 but not cam-9. The completion is called for a failed start as well, with
// a text, unlike for one that is ignored.
TEST_F(DevCapturerTest, AStartOnACameraThatIsGoneReportsTheErrorAndDoesNotRun) {
  rtcf::CameraDevice gone;
  gone.uniqueId = "cam-9";
  std::string error;
  capturer_->startCaptureWithDevice(gone, Format720(), 30, [&error](const std::string& e) { error = e; });
  mtrtcmptest::DrainCaptureDispatcher();
  EXPECT_FALSE(error.empty());
  // The start had announced itself by setting this; the failure has to take it back, or the
  // capturer would look as if a start were pending.
  EXPECT_FALSE(capturer_->willBeRunning());
  EXPECT_FALSE(capturer_->isRunning());
  EXPECT_TRUE(log_.Has("Failed to lock device cam-9. Error: "));
  EXPECT_TRUE(camera_->Starts().empty());
}

// A preview hangs on the capture session, not on the delegate, so it gets pictures although this
// capturer was made without one.
TEST_F(DevCapturerTest, PreviewSinksSeeThePicturesAlsoWithoutADelegate) {
  std::shared_ptr<RtcCameraVideoCapturer> preview = RtcCameraVideoCapturer::init();
  ASSERT_TRUE(preview);
  // The sink may run on the camera's thread, so the count is guarded.
  std::mutex mu;
  int seen = 0;
  const int handle = preview->captureSession()->addFrameSink([&](const rtcf::CameraFrame& frame) {
    std::lock_guard<std::mutex> lock(mu);
    if (frame.width == 1280) ++seen;
  });
  preview->startCaptureWithDevice(Device(), Format720(), 10);
  mtrtcmptest::DrainCaptureDispatcher();
  ASSERT_TRUE(camera_->WaitRunning(1));
  ASSERT_TRUE(camera_->DeliverFrames(2));
  {
    std::lock_guard<std::mutex> lock(mu);
    EXPECT_EQ(seen, 2);
  }
  preview->captureSession()->removeFrameSink(handle);
  // One more picture goes out after the sink was removed, and the count must stay at 2.
  ASSERT_TRUE(camera_->DeliverFrames(1));
  {
    std::lock_guard<std::mutex> lock(mu);
    EXPECT_EQ(seen, 2);
  }
  // No drain follows, so the camera has to be stopped by the time the reset returns.
  preview.reset();  // the camera stops with its capturer
  EXPECT_EQ(camera_->RunningCount(), 0);
}

// A camera that runs before its video source is there (the preview at a
// camera's start) drops its pictures: a second's worth of them is one line
// of the log, not one line each; the source's arrival ends the run with the
// number dropped, and a source that goes again starts a new run.
TEST_F(DevCapturerTest, PicturesWithoutADelegateAreLoggedOncePerRun) {
  // A capturer of its own, since the fixture's already has a delegate.
  std::shared_ptr<RtcCameraVideoCapturer> capturer = RtcCameraVideoCapturer::init();
  ASSERT_TRUE(capturer);
  capturer->startCaptureWithDevice(Device(), Format720(), 30);
  mtrtcmptest::DrainCaptureDispatcher();
  ASSERT_TRUE(camera_->WaitRunning(1));
  ASSERT_TRUE(camera_->DeliverFrames(30));
  EXPECT_EQ(log_.CountLines("captureOutput self.delegate==nil"), 1u) << log_.Text();

  auto source = std::make_shared<DevRecordingSource>();
  capturer->setDelegate(source);
  // The first picture that finds the source closes the run and logs its 30 drops; both pictures
  // are still passed on.
  ASSERT_TRUE(camera_->DeliverFrames(2));
  EXPECT_EQ(source->PushedFrames().size(), 2u);
  EXPECT_EQ(log_.CountLines("captureOutput 30 pictures dropped without a delegate"), 1u) << log_.Text();

  // This was the last reference, so the capturer finds no delegate from the next picture on.
  source.reset();
  ASSERT_TRUE(camera_->DeliverFrames(5));
  // The count covers the whole log: one line for each of the two runs.
  EXPECT_EQ(log_.CountLines("captureOutput self.delegate==nil"), 2u) << log_.Text();
  // A stop closes an open run too, which is how the last 5 drops get reported.
  capturer->stopCapture();
  mtrtcmptest::DrainCaptureDispatcher();
  EXPECT_EQ(log_.CountLines("captureOutput 5 pictures dropped without a delegate"), 1u) << log_.Text();
}

// After a runtime error the session is restarted once; a second error
// before the session reports that it started again ends the recovery.
TEST_F(DevCapturerTest, AnErrorMidRunRestartsTheSessionOnceAndASecondErrorDoesNot) {
  StartAndWait();
  camera_->FailRunning();
  // Counts all starts so far: the first one and the restart.
  ASSERT_TRUE(camera_->WaitStarts(2));  // the restart
  ASSERT_TRUE(camera_->WaitRunning(1));
  EXPECT_TRUE(log_.WaitFor("Attempting to recover from fatal capture error.", 10s));
  ASSERT_TRUE(camera_->DeliverFrames(2));
  EXPECT_EQ(source_->PushedFrames().size(), 2u);
  // The flag is cleared when the session reports that it started again, so that report has to be
  // handled before the flag is read.
  mtrtcmptest::DrainCaptureDispatcher();
  EXPECT_FALSE(capturer_->hasRetriedOnFatalError());  // started again: a new retry

  // The next error's restart fails: that error ends the recovery.
  camera_->FailNextStarts(1);
  camera_->FailRunning();
  // Refused starts are counted as well, so the failed restart is the third. The count still being
  // 3 after the drain shows that no fourth was tried.
  ASSERT_TRUE(camera_->WaitStarts(3));
  ASSERT_TRUE(log_.WaitFor("Previous fatal error recovery failed.", 10s));
  mtrtcmptest::DrainCaptureDispatcher();
  EXPECT_EQ(camera_->Starts().size(), 3u);
  EXPECT_EQ(camera_->RunningCount(), 0);
  EXPECT_TRUE(capturer_->isRunning());  // as the system left it
  // The capturer's flag and the session's part ways here: the capturer still counts as running
  // after the recovery failed, while the session has ended.
  EXPECT_FALSE(capturer_->captureSession()->isRunning());
  EXPECT_TRUE(log_.Has("Restarting capture session after error."));
}

// With the camera gone the one restart cannot succeed, so a single unplug runs through the whole
// recovery up to giving up.
TEST_F(DevCapturerTest, AnUnpluggedCameraEndsItsCaptureAndTheRecoveryGivesUp) {
  StartAndWait();
  camera_->Unplug("cam-1");
  ASSERT_TRUE(log_.WaitFor("Previous fatal error recovery failed.", 10s));
  mtrtcmptest::DrainCaptureDispatcher();
  EXPECT_TRUE(log_.Has("Capture session runtime error: the device left"));
  EXPECT_EQ(camera_->Starts().size(), 2u);  // the one restart, refused
  EXPECT_TRUE(RtcCameraVideoCapturer::captureDevices().empty());
  EXPECT_FALSE(capturer_->captureSession()->isRunning());
  // A stop afterwards still ends the capture's state.
  capturer_->stopCapture();
  mtrtcmptest::DrainCaptureDispatcher();
  EXPECT_FALSE(capturer_->isRunning());
}

}  // namespace
