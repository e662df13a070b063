// The meeting camera on a real V4L2 device through the library's V4L2
// module: a V4L2 loopback device (v4l2loopback) that this test feeds with a
// picture of one grey level, opened by the engine as a camera, delivers
// that picture to the preview.
//
// The test exists only where such a device is present: on a machine
// without one (the build machines) it is not registered at all, so that no
// run reports a camera check that did not happen.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mtrtcmp_fixture.h"
#include "webrtchelper.h"

namespace mtrtcmp {
namespace {

using namespace std::chrono_literals;

constexpr char kLoopbackDriver[] = "v4l2 loopback";
constexpr int kLoopbackWidth = 640;
constexpr int kLoopbackHeight = 480;
constexpr uint8_t kLoopbackLuma = 200;  // the grey level written, in YUYV

struct LoopbackDevice {
  std::string path;      // /dev/videoN
  std::string busInfo;   // the camera's unique id in the V4L2 module
};

// The V4L2 loopback devices of the machine, by their driver's name.
std::vector<LoopbackDevice> LoopbackDevices() {
  std::vector<LoopbackDevice> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("video", 0) != 0) continue;
    const int fd = ::open(entry.path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    v4l2_capability cap{};
    if (::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0 &&
        std::strncmp(reinterpret_cast<const char*>(cap.driver), kLoopbackDriver, sizeof(cap.driver)) == 0) {
      found.push_back({entry.path().string(), reinterpret_cast<const char*>(cap.bus_info)});
    }
    ::close(fd);
  }
  return found;
}

// Writes YUYV pictures of one grey level into the loopback device, about 30
// a second, until it is destroyed.
class LoopbackWriter {
 public:
  explicit LoopbackWriter(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) return;
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    format.fmt.pix.width = kLoopbackWidth;
    format.fmt.pix.height = kLoopbackHeight;
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    format.fmt.pix.bytesperline = kLoopbackWidth * 2;
    format.fmt.pix.sizeimage = kLoopbackWidth * kLoopbackHeight * 2;
    format.fmt.pix.colorspace = V4L2_COLORSPACE_SRGB;
    if (::ioctl(fd_, VIDIOC_S_FMT, &format) != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    picture_.resize(static_cast<size_t>(kLoopbackWidth) * kLoopbackHeight * 2);
    for (size_t i = 0; i < picture_.size(); i += 2) {
      picture_[i] = kLoopbackLuma;  // Y
      picture_[i + 1] = 128;  // U or V: no colour
    }
    // One picture before the camera opens: the device then offers its format.
    written_ = ::write(fd_, picture_.data(), picture_.size()) == static_cast<ssize_t>(picture_.size());
    thread_ = std::thread([this] { Run(); });
  }
  ~LoopbackWriter() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  LoopbackWriter(const LoopbackWriter&) = delete;
  LoopbackWriter& operator=(const LoopbackWriter&) = delete;

  bool Ok() const { return fd_ >= 0 && written_; }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mu_);
    // The frame period is the pace of the picture source, not a wait for
    // anything: the loop ends as soon as the test is done.
    while (!cv_.wait_for(lock, 33ms, [this] { return stop_; })) {
      lock.unlock();
      (void)::write(fd_, picture_.data(), picture_.size());
      lock.lock();
    }
  }

  int fd_ = -1;
  bool written_ = false;
  std::vector<uint8_t> picture_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::thread thread_;
};

class DevHardwareTest : public mtrtcmptest::EngineTestBase<mtrtcmptest::TestDelegate> {
 public:
  explicit DevHardwareTest(LoopbackDevice device) : device_(std::move(device)) {}

  void TestBody() override {
    LoopbackWriter writer(device_.path);
    ASSERT_TRUE(writer.Ok()) << device_.path << ": the loopback device takes no YUYV picture";
    mtrtcmptest::ResetTestCamera();  // the V4L2 module
    ASSERT_TRUE(engine_->isCameraEnable()) << device_.path << " is fed but no camera is listed";
    const std::vector<rtcf::CameraDevice> cameras = engine_->cameraCapturerDevices();
    int index = -1;
    for (size_t i = 0; i < cameras.size(); ++i) {
      if (cameras[i].uniqueId == device_.busInfo) index = static_cast<int>(i);
    }
    ASSERT_GE(index, 0) << "no listed camera is " << device_.path << " (" << device_.busInfo << ")";
    ASSERT_TRUE(engine_->setCameraCapturerDevice(static_cast<int16_t>(index)));

    std::shared_ptr<RtcCaptureSession> session = engine_->startCameraCapturerDevice();
    ASSERT_TRUE(session);
    std::mutex mu;
    std::condition_variable cv;
    int frames = 0;
    int lastWidth = 0;
    int lastLuma = -1;
    const int handle = session->addFrameSink([&](const rtcf::CameraFrame& frame) {
      std::lock_guard<std::mutex> lock(mu);
      if (frame.width <= 0 || frame.height <= 0 || frame.y == nullptr) return;
      ++frames;
      lastWidth = frame.width;
      lastLuma = frame.y[static_cast<size_t>(frame.height / 2) * frame.strideY + frame.width / 2];
      cv.notify_all();
    });
    {
      std::unique_lock<std::mutex> lock(mu);
      EXPECT_TRUE(cv.wait_for(lock, 10s, [&] { return frames >= 5; })) << "the camera delivered " << frames;
      EXPECT_GT(lastWidth, 0);
      EXPECT_NEAR(lastLuma, kLoopbackLuma, 8) << "the preview's picture is not the one written";
    }
    session->removeFrameSink(handle);
    engine_->stopCameraCapturerDevice();
    mtrtcmptest::DrainCaptureDispatcher();
    EXPECT_FALSE(session->isRunning());
  }

 private:
  LoopbackDevice device_;
};

// One test per loopback device, registered only when there is one.
const bool kLoopbackTestsRegistered = [] {
  for (const LoopbackDevice& device : LoopbackDevices()) {
    const std::string name = "ALoopbackCameraDeliversItsPictureToThePreview_" +
                             std::filesystem::path(device.path).filename().string();
    testing::RegisterTest("DevHardwareTest", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                          [device]() -> DevHardwareTest* { return new DevHardwareTest(device); });
  }
  return true;
}();

}  // namespace
}  // namespace mtrtcmp
