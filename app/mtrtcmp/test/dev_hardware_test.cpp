// The meeting camera on the machine's own camera through the V4L2 module.
// Runs only where /dev/video0 exists; elsewhere it says why it checks
// nothing (machines without a camera, such as the build machines).

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>

#include "mtrtcmp_fixture.h"
#include "webrtchelper.h"

namespace mtrtcmp {
namespace {

using namespace std::chrono_literals;

class DevHardwareTest : public mtrtcmptest::EngineTestBase<mtrtcmptest::TestDelegate> {};

TEST_F(DevHardwareTest, TheMachinesCameraDeliversPicturesToThePreview) {
  if (!std::filesystem::exists("/dev/video0")) {
    std::cout << "[ INFO     ] no /dev/video0 on this machine: no camera to open, nothing checked\n";
    return;
  }
  mtrtcmptest::ResetTestCamera();  // the V4L2 module
  ASSERT_TRUE(engine_->isCameraEnable()) << "/dev/video0 exists but no camera opens";
  std::shared_ptr<RtcCaptureSession> session = engine_->startCameraCapturerDevice();
  ASSERT_TRUE(session);
  std::mutex mu;
  std::condition_variable cv;
  int frames = 0;
  const int handle = session->addFrameSink([&](const rtcf::CameraFrame& frame) {
    std::lock_guard<std::mutex> lock(mu);
    if (frame.width > 0 && frame.height > 0) ++frames;
    cv.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(mu);
    EXPECT_TRUE(cv.wait_for(lock, 10s, [&] { return frames >= 5; })) << "the camera delivered " << frames;
  }
  session->removeFrameSink(handle);
  engine_->stopCameraCapturerDevice();
  mtrtcmptest::DrainCaptureDispatcher();
  EXPECT_FALSE(session->isRunning());
}

}  // namespace
}  // namespace mtrtcmp
