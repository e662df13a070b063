// The engine's cameras on the test camera module: the format and rate
// choice, the camera index, the meeting camera and the preview, the main
// stream's camera switch, and the audio device operations.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fake_camera_module.h"
#include "imagefile.h"
#include "mtrtcmp_fixture.h"
#include "rtcimagecapturer.h"
#include "webrtchelper.h"
#include "zurtest/temp_dir.h"

namespace mtrtcmp {
namespace {

using namespace std::chrono_literals;
using mtrtcmptest::FakeCameraModule;

// Drives the engine's camera calls against a fake camera module and checks what the module was
// asked to do, what state the engine kept and which lines it logged. A test installs its cameras
// first, since the engine reads formats and device lists from that module, then calls the engine.
// Camera starts and stops go through a capture dispatcher, so the tests drain it before they look
// at start records or running counts. Tests of the meeting's main stream also build a source and
// track, and touch them on the engine's serial queue.
constexpr uint32_t kDevYuyv = rtcf::CameraFourCC('Y', 'U', 'Y', 'V');
constexpr uint32_t kDevMjpg = rtcf::CameraFourCC('M', 'J', 'P', 'G');
constexpr uint32_t kDevNv12 = rtcf::CameraFourCC('N', 'V', '1', '2');

// Fixture that keeps a handle on the fake module the engine uses, so a test can unplug a camera or
// read the recorded starts after handing the module over. MainSource is a separate step because
// several tests need the engine without a main stream.
class DevEngineTest : public mtrtcmptest::EngineTestBase<mtrtcmptest::TestDelegate> {
 protected:
  // The cameras of this test (in place of the fixture's camera).
  std::shared_ptr<FakeCameraModule> UseCameras(std::vector<FakeCameraModule::Camera> cameras, bool paced = false) {
    // A new fake per call means the recorded starts and the running count belong to the cameras
    // just installed. The engine's own state, such as the camera index, is left as it was.
    camera_ = std::make_shared<FakeCameraModule>(std::move(cameras), paced);
    rtcf::SetCameraModule(camera_);
    return camera_;
  }
  static FakeCameraModule::Camera CameraWith(const std::string& id, std::vector<rtcf::CameraFormat> formats) {
    FakeCameraModule::Camera camera;
    camera.device.uniqueId = id;
    camera.device.localizedName = "Camera " + id;
    camera.formats = std::move(formats);
    return camera;
  }
  // A call's queue and factory with a main video source and its track.
  void MainSource() {
    // Must come first: the serial queue that OnQueue dereferences and the factory used in the
    // block are needed from here on.
    engine_->callConnected(2048);  // 1280 x 720 at 30
    ASSERT_TRUE(engine_->serialQueue());
    OnQueue([&] {
      // The source has to exist before the track, which is built on it. The check after the block
      // relies on the queue having run it to the end.
      engine_->mainSendVideoSource = engine_->peerConnectionFactory->videoSource(false);
      engine_->mainSendVideoSource->adaptOutputFormat(1280, 720, 30);
      engine_->mainSendVideoTrack =
          engine_->peerConnectionFactory->videoTrackWithSource(engine_->mainSendVideoSource, "dev-video");
    });
    ASSERT_TRUE(engine_->mainSendVideoTrack);
  }
  void OnQueue(const std::function<void()>& block) { engine_->serialQueue()->Sync(block); }

  mtrtcmptest::BridgeLog log_;
  std::shared_ptr<FakeCameraModule> camera_;
};

// Size decides first and pixel format only breaks ties. For 1280 x 720 wanted, 1280 x 700 and 1300
// x 720 are both 20 off, so the YUYV one wins. 640 x 480 is 640 and 240 off against 640 and 360
// for 1920 x 1080, so it wins although it is MJPG.
TEST_F(DevEngineTest, TheFormatNearestTheWantedSizeTiesGoingToThePreferredPixelFormat) {
  struct Row {
    const char* name;
    std::vector<rtcf::CameraFormat> formats;
    bool meetingCapturer;  // the preferred pixel format (YUYV) is known
    int expected;          // index of the chosen format, -1 none
  };
  const auto F = [](int w, int h, uint32_t pixel, double fps = 30) { return FakeCameraModule::Format(w, h, pixel, fps); };
  const Row rows[] = {
      {"equal distance: the second in the preferred format", {F(1280, 720, kDevMjpg), F(1280, 720, kDevYuyv)}, true, 1},
      {"equal distance, neither preferred: the first", {F(1280, 720, kDevMjpg), F(1280, 720, kDevNv12)}, true, 0},
      {"equal distance before the meeting camera exists: the first",
       {F(1280, 720, kDevMjpg), F(1280, 720, kDevYuyv)}, false, 0},
      {"the last of the equally near ones in the preferred format",
       {F(1280, 720, kDevYuyv, 30), F(1280, 720, kDevMjpg), F(1280, 720, kDevYuyv, 10)}, true, 2},
      {"equal distance at other sizes", {F(1280, 700, kDevMjpg), F(1300, 720, kDevYuyv)}, true, 1},
      {"the nearer one whatever its pixel format", {F(640, 480, kDevMjpg), F(1920, 1080, kDevYuyv)}, true, 0},
      {"no formats", {}, true, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseCameras({CameraWith("cam-1", row.formats)});
    engine_->capturerWidth_ = 1280;
    engine_->capturerHeight_ = 720;
    // The preference is known only once the meeting capturer exists. Without it a tie stays with
    // the first format, which is why the same two formats give index 1 in the first row and 0 in
    // the third. It is set anew for each row because the rows share one engine.
    engine_->modifyCameraVideoCapturer = row.meetingCapturer ? RtcCameraVideoCapturer::init() : nullptr;
    const std::optional<rtcf::CameraFormat> chosen = engine_->selectFormatForDevice(engine_->cameraCapturerDevices()[0]);
    if (row.expected < 0) {
      EXPECT_FALSE(chosen);
      // The chosen size is also stored in the engine. The row before this one leaves 640 x 480
      // there, so the zeros show that a failed choice overwrites the old size.
      EXPECT_EQ(engine_->cameraCapturerWidth, 0u);
      EXPECT_EQ(engine_->cameraCapturerHeight, 0u);
      EXPECT_TRUE(log_.HasLine("selectFormatForDevice width:0,height:0"));
      // The checks below need a chosen format, and an expected value of -1 cast to size_t would
      // index far outside the empty list.
      continue;
    }
    ASSERT_TRUE(chosen);
    const rtcf::CameraFormat& want = row.formats[static_cast<size_t>(row.expected)];
    EXPECT_EQ(chosen->width, want.width);
    EXPECT_EQ(chosen->height, want.height);
    EXPECT_EQ(chosen->pixelFormat, want.pixelFormat);
    // The rate tells apart formats equal in size and pixel format: in the row with two YUYV
    // entries, 10 instead of 30 shows that the last one was taken.
    EXPECT_EQ(chosen->frameRateRanges[0].maxFrameRate, want.frameRateRanges[0].maxFrameRate);
    EXPECT_EQ(engine_->cameraCapturerWidth, static_cast<uint64_t>(want.width));
    EXPECT_EQ(engine_->cameraCapturerHeight, static_cast<uint64_t>(want.height));
  }
}

// The result is the smaller of the highest range maximum and the engine's rate, cut to a whole
// number. With maxima 15, 30 and 10 the middle range counts, so neither the first nor the last is
// simply taken; 29.97 gives 29, and no ranges give 0.
TEST_F(DevEngineTest, TheRateIsTheHighestOfTheRangesCappedAtTheEnginesRate) {
  struct Row {
    const char* name;
    std::vector<rtcf::FrameRateRange> ranges;
    uint32_t maxFrameRate;
    int64_t expected;
  };
  const Row rows[] = {
      {"60 with 30 wanted", {{1, 60}}, 30, 30},
      {"24 with 30 wanted", {{1, 24}}, 30, 24},
      {"the highest range", {{1, 15}, {15, 30}, {1, 10}}, 30, 30},
      {"60 with 15 wanted", {{1, 60}}, 15, 15},
      {"29.97 truncated", {{1, 29.97}}, 30, 29},
      {"no ranges", {}, 30, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rtcf::CameraFormat format;
    format.width = 1280;
    format.height = 720;
    format.frameRateRanges = row.ranges;
    engine_->maxFrameRate_ = row.maxFrameRate;
    EXPECT_EQ(engine_->selectFpsForFormat(format), row.expected);
  }
}

// The camera offers 60 and the engine allows 30, so the preview's 10 comes from neither limit.
// Preview and meeting use separate capturers on the same camera, which is why stopping the preview
// leaves one running.
TEST_F(DevEngineTest, ThePreviewRunsAtTenAndTheMeetingCameraAtTheEnginesRate) {
  UseCameras({CameraWith("cam-1", {FakeCameraModule::Format(1280, 720, kDevYuyv, 60)})});
  engine_->maxFrameRate_ = 30;
  ASSERT_TRUE(engine_->startSettingCameraCapturerDevice());
  ASSERT_TRUE(engine_->startCameraCapturerDevice());
  mtrtcmptest::DrainCaptureDispatcher();
  // The starts are recorded in call order, so entry 0 is the preview and entry 1 the meeting
  // camera.
  ASSERT_EQ(camera_->Starts().size(), 2u);
  EXPECT_EQ(camera_->Starts()[0].fps, 10);
  EXPECT_EQ(camera_->Starts()[1].fps, 30);
  EXPECT_NE(engine_->settingCameraVideoCapturer, engine_->modifyCameraVideoCapturer);
  EXPECT_TRUE(log_.HasLine("captureDevices count:1"));
  engine_->stopSettingCameraCapturerDevice();
  mtrtcmptest::DrainCaptureDispatcher();
  EXPECT_EQ(camera_->RunningCount(), 1);
  // A second stop finds nothing running: it leaves a log line and no other effect is expected.
  engine_->stopSettingCameraCapturerDevice();
  EXPECT_TRUE(log_.HasLine(
      "WebRTCHelper stopSettingCameraCapturerDevice settingCameraVideoCapturer not running"));
}

// With two cameras the valid indexes are 0 and 1, so 2 is the first one past the end. A refused
// index leaves the previous choice in place.
TEST_F(DevEngineTest, TheCameraIndexTakesOnlyAListedCamera) {
  UseCameras({FakeCameraModule::Camera720p("cam-1", "One"), FakeCameraModule::Camera720p("cam-2", "Two")});
  EXPECT_TRUE(engine_->setCameraCapturerDevice(1));
  EXPECT_EQ(engine_->cameraCapturerDeviceIndex(), 1);
  for (int16_t refused : {int16_t{-1}, int16_t{2}}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(engine_->setCameraCapturerDevice(refused));
    EXPECT_EQ(engine_->cameraCapturerDeviceIndex(), 1);
  }
  // An index beyond the list (a camera left) is repaired by the lookup.
  camera_->Unplug("cam-2");
  // The stored index is still 1 while one camera is left. As the count 1 is not above the index 1,
  // the lookup resets the index to 0 and returns the remaining camera.
  const std::optional<rtcf::CameraDevice> device = engine_->findDeviceForPosition(WebRTCHelper::CameraPosition::kFront);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->uniqueId, "cam-1");
  EXPECT_EQ(engine_->cameraCapturerDeviceIndex(), 0);
  EXPECT_TRUE(log_.HasLine("findDeviceForPosition captureDevices.count<=_cameraIndex reset"));
}

// The second start hands back the running session instead of opening the device again, so callers
// share one session. The single log line shows that just one of the two calls met a running
// capturer.
TEST_F(DevEngineTest, TheMeetingCameraStartedTwiceOpensTheCameraOnce) {
  UseCameras({FakeCameraModule::Camera720p("cam-1", "One")});
  std::shared_ptr<RtcCaptureSession> first = engine_->startCameraCapturerDevice();
  std::shared_ptr<RtcCaptureSession> second = engine_->startCameraCapturerDevice();
  mtrtcmptest::DrainCaptureDispatcher();
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(first->isRunning());
  EXPECT_EQ(camera_->Starts().size(), 1u);
  EXPECT_EQ(log_.CountLines("startCaptureWithDevice self.isRunning==YES"), 1u);

  // A negative index stops it and comes back as 0.
  engine_->cameraIndex = -1;
  EXPECT_FALSE(engine_->startCameraCapturerDevice());
  mtrtcmptest::DrainCaptureDispatcher();
  EXPECT_EQ(engine_->cameraCapturerDeviceIndex(), 0);
  EXPECT_FALSE(first->isRunning());
}

// Choosing another index does not move a running camera by itself; the restart does. Two recorded
// starts with one camera running show that cam-1 was stopped. The log line appears because no
// preview was ever started here.
TEST_F(DevEngineTest, ARestartMovesTheRunningMeetingCameraToTheChosenCamera) {
  UseCameras({FakeCameraModule::Camera720p("cam-1", "One"), FakeCameraModule::Camera720p("cam-2", "Two")});
  ASSERT_TRUE(engine_->startCameraCapturerDevice());
  mtrtcmptest::DrainCaptureDispatcher();
  ASSERT_TRUE(engine_->setCameraCapturerDevice(1));
  engine_->restartCameraCapturerDevice();
  mtrtcmptest::DrainCaptureDispatcher();
  ASSERT_EQ(camera_->Starts().size(), 2u);
  EXPECT_EQ(camera_->Starts()[1].uniqueId, "cam-2");
  EXPECT_EQ(camera_->RunningCount(), 1);
  EXPECT_TRUE(log_.HasLine("WebRTCHelper restartCameraCapturerDevice settingCameraVideoCapturer==nil"));
}

// A stop request must not cut the picture the meeting is sending, so it is ignored while the
// camera is attached to the main source.
TEST_F(DevEngineTest, TheCameraFeedingTheMeetingKeepsRunningOnAStopRequest) {
  UseCameras({FakeCameraModule::Camera720p("cam-1", "One")}, /*paced=*/true);
  MainSource();
  mtrtcmptest::TrackFrames frames(engine_->mainSendVideoTrack);
  OnQueue([&] { engine_->startMainSendCameraCapture(true); });
  EXPECT_TRUE(log_.HasLine("WebRTCHelper startMainSendCameraCapture:1 startCapture:1"));
  mtrtcmptest::DrainCaptureDispatcher();
  ASSERT_TRUE(camera_->WaitRunning(1));
  // Frames on the track prove that the camera is really attached; without that, the ignored stop
  // below would show nothing.
  ASSERT_TRUE(frames.WaitFrames(3));  // the camera's pictures reach the main track
  EXPECT_EQ(frames.Width(), 1280);

  engine_->stopCameraCapturerDevice();
  mtrtcmptest::DrainCaptureDispatcher();
  EXPECT_EQ(camera_->RunningCount(), 1);

  // Detached from the meeting, the same request stops it.
  OnQueue([&] { engine_->startMainSendCameraCapture(false); });
  mtrtcmptest::DrainCaptureDispatcher();
  engine_->stopCameraCapturerDevice();
  mtrtcmptest::DrainCaptureDispatcher();
  EXPECT_EQ(camera_->RunningCount(), 0);
}

// The flag can change before there is a source to feed. No capturer may be created for it, neither
// before the call nor after initData, so the camera is not opened early.
TEST_F(DevEngineTest, TurningTheCameraOnBeforeAnyMainStreamOnlyStoresTheFlag) {
  UseCameras({FakeCameraModule::Camera720p("cam-1", "One")});
  engine_->turnOnCamera(false);
  EXPECT_FALSE(engine_->isCameraTurnOn);
  engine_->initData(true);  // a call, still without a main stream
  engine_->turnOnCamera(true);
  EXPECT_TRUE(engine_->isCameraTurnOn);
  mtrtcmptest::DrainCaptureDispatcher();
  EXPECT_TRUE(camera_->Starts().empty());
  EXPECT_FALSE(engine_->modifyCameraVideoCapturer);
}

TEST_F(DevEngineTest, TurningTheCameraOffAndOnSwitchesTheMainSourceBetweenImageAndCamera) {
  UseCameras({FakeCameraModule::Camera720p("cam-1", "One")}, /*paced=*/true);
  MainSource();
  OnQueue([&] { engine_->startMainSendCameraCapture(true); });
  mtrtcmptest::DrainCaptureDispatcher();
  ASSERT_TRUE(camera_->WaitRunning(1));

  // The path need not be readable for the switch: the camera is stopped and detached, and the path
  // is stored, even though no image can be loaded from it.
  engine_->turnOnCamera(false, "/nonexistent/still.jpg");
  mtrtcmptest::DrainCaptureDispatcher();
  EXPECT_EQ(camera_->RunningCount(), 0);
  EXPECT_FALSE(engine_->modifyCameraVideoCapturer->delegate());
  EXPECT_EQ(engine_->mainSendImagePath, "/nonexistent/still.jpg");
  EXPECT_TRUE(log_.HasLine("WebRTCHelper startMainSendImageCapture"));

  // A path given while turning the camera on is not kept, and the stored one is cleared. The
  // capturer gets the main source back as its delegate.
  engine_->turnOnCamera(true, "/ignored.jpg");
  mtrtcmptest::DrainCaptureDispatcher();
  ASSERT_TRUE(camera_->WaitRunning(1));
  EXPECT_TRUE(engine_->mainSendImagePath.empty());
  EXPECT_EQ(engine_->modifyCameraVideoCapturer->delegate(), engine_->mainSendVideoSource);
  EXPECT_TRUE(log_.HasLine("WebRTCHelper stopMainSendImageCapture"));
}

TEST_F(DevEngineTest, WithTheCameraOffTheConfiguredStillImageFeedsTheMainTrack) {
  UseCameras({FakeCameraModule::Camera720p("cam-1", "One")}, /*paced=*/true);
  zurtest::TempDir dir("devstill");
  RtcPicture picture;
  picture.width = 320;
  picture.height = 240;
  // Four bytes per pixel, so a row takes 1280 bytes and the picture 1280 * 240 = 307200.
  picture.stride = 320 * 4;
  picture.pixels.assign(static_cast<size_t>(picture.stride) * picture.height, 0x80);
  std::string error;
  ASSERT_TRUE(WriteImageFile(dir.path(), "still.png", picture, ImageFileType::kPng, &error)) << error;
  MainSource();
  OnQueue([&] { engine_->startMainSendCameraCapture(true); });
  mtrtcmptest::DrainCaptureDispatcher();
  ASSERT_TRUE(camera_->WaitRunning(1));

  engine_->turnOnCamera(false, dir.path() + "/still.png");
  mtrtcmptest::DrainCaptureDispatcher();
  EXPECT_EQ(camera_->RunningCount(), 0);
  ASSERT_TRUE(engine_->mainSendImageCapturer);
  EXPECT_EQ(engine_->mainSendImageCapturer->delegate(), engine_->mainSendVideoSource);
  EXPECT_FALSE(log_.Has("startMainSendImageCapture read image failed"));
  // The sink is attached after the camera has stopped, so the frames it counts come from the still
  // image.
  mtrtcmptest::TrackFrames frames(engine_->mainSendVideoTrack);
  EXPECT_TRUE(frames.WaitFrames(3));  // the still image's frames

  // The end of the call takes the still image away.
  engine_->destroyData(true);
  EXPECT_FALSE(engine_->mainSendImageCapturer);
}

TEST_F(DevEngineTest, WithoutACameraTheCheckFailsAndTheMeetingCameraDoesNotStart) {
  UseCameras({});
  EXPECT_FALSE(engine_->isCameraEnable());
  EXPECT_TRUE(log_.HasLine("isCameraEnable failed:该设备不能打开摄像头"));
  MainSource();
  // With the flag on, the startCapture:0 logged below is due to the missing camera and not to a
  // camera turned off by the user.
  ASSERT_TRUE(engine_->isCameraTurnOn);
  OnQueue([&] { engine_->startMainSendCameraCapture(true); });
  mtrtcmptest::DrainCaptureDispatcher();
  EXPECT_TRUE(log_.HasLine("WebRTCHelper startMainSendCameraCapture:1 startCapture:0"));
  EXPECT_TRUE(camera_->Starts().empty());
  // Index 0 is already out of range for an empty list, since 0 >= 0, so no session is returned.
  EXPECT_FALSE(engine_->startCameraCapturerDevice());
  EXPECT_TRUE(log_.HasLine("startCameraCapturerDevice _cameraIndex>=captureDevices.count "));
}

// Ending the call stops the camera and clears its delegate but keeps the capturer object. Dropping
// that takes the separate destroyCameraCapturer call.
TEST_F(DevEngineTest, TheEndOfACallStopsAndDetachesTheMeetingCamera) {
  UseCameras({FakeCameraModule::Camera720p("cam-1", "One")}, /*paced=*/true);
  MainSource();
  OnQueue([&] { engine_->startMainSendCameraCapture(true); });
  mtrtcmptest::DrainCaptureDispatcher();
  ASSERT_TRUE(camera_->WaitRunning(1));
  engine_->destroyData(true);
  mtrtcmptest::DrainCaptureDispatcher();
  EXPECT_EQ(camera_->RunningCount(), 0);
  ASSERT_TRUE(engine_->modifyCameraVideoCapturer);
  EXPECT_FALSE(engine_->modifyCameraVideoCapturer->delegate());
  engine_->destroyCameraCapturer();
  EXPECT_FALSE(engine_->modifyCameraVideoCapturer);
}

}  // namespace
}  // namespace mtrtcmp
