// The synthetic camera module: the synthetic capturer's pattern handed to a
// camera sink. Written on the layer's own interface only.

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "rtcframework/rtcframework.h"

namespace rtcf {
namespace {

// Presents one generated camera through the camera interface. The module checks a start request
// and builds a SyntheticCapture, whose capturer pushes I420 frames into a SinkSource, which
// describes each one as a CameraFrame for the caller's sink. The sink is held as a plain pointer
// all the way down, so it must outlive the capture.
constexpr const char* kSyntheticCameraId = "synthetic-camera";

// A video source that hands every pushed frame to a camera sink.
class SinkSource final : public VideoSource {
 public:
  explicit SinkSource(CameraSink* sink) : sink_(sink) {}
  void adaptOutputFormat(int, int, int) override {}
  bool isScreencast() const override { return false; }
  void PushI420Frame(int width, int height, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                     int64_t timestampUs) override {
    // The frame only borrows the caller's plane pointers; no pixels are copied here.
    CameraFrame frame;
    frame.width = width;
    frame.height = height;
    frame.y = y;
    frame.u = u;
    frame.v = v;
    frame.strideY = width;
    // Chroma planes are half the width rounded up, with no row padding: a width of 641 gives a
    // stride of 321.
    frame.strideU = (width + 1) / 2;
    frame.strideV = (width + 1) / 2;
    frame.timestampNs = timestampUs * 1000;
    sink_->onCameraFrame(frame);
  }

 private:
  CameraSink* sink_;
};

class SyntheticCapture final : public CameraCapture {
 public:
  SyntheticCapture(CameraSink* sink, int width, int height, int fps)
      : capturer_(std::make_shared<SinkSource>(sink)) {
    // Capture begins during construction, so the sink must be ready for frames before the module's
    // start() is called.
    capturer_.Start(width, height, fps);
  }
  // Runs the capturer's Stop() again even after an explicit stop().
  ~SyntheticCapture() override { stop(); }
  void stop() override { capturer_.Stop(); }
  bool isRunning() const override { return capturer_.isRunning(); }

 private:
  SyntheticVideoCapturer capturer_;
};

class SyntheticModule final : public CameraModule {
 public:
  explicit SyntheticModule(int openMs = 0) : openMs_(openMs) {}
  std::vector<CameraDevice> devices() override { return {CameraDevice{kSyntheticCameraId, "Test Camera"}}; }
  std::vector<CameraFormat> formats(const std::string& uniqueId) override {
    if (uniqueId != kSyntheticCameraId) return {};
    const uint32_t i420 = CameraFourCC('Y', 'U', '1', '2');
    return {CameraFormat{1280, 720, i420, {FrameRateRange{1, 30}}},
            CameraFormat{640, 480, i420, {FrameRateRange{1, 30}}}};
  }
  std::unique_ptr<CameraCapture> start(const std::string& uniqueId, const CameraFormat& format, int fps,
                                       CameraSink* sink, std::string* error) override {
    // Any positive size and rate will do, listed by formats() or not. The test comes before the
    // delay, so a refused request returns at once, while an accepted one blocks the calling thread
    // for openMs_.
    if (uniqueId != kSyntheticCameraId || sink == nullptr || format.width <= 0 || format.height <= 0 || fps <= 0) {
      if (error != nullptr) *error = "synthetic camera: no such camera, format or rate";
      return nullptr;
    }
    // A real camera's open takes its time (the device, its format, its
    // first buffers).
    if (openMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(openMs_));
    return std::make_unique<SyntheticCapture>(sink, format.width, format.height, fps);
  }

 private:
  const int openMs_;
};

}  // namespace

std::shared_ptr<CameraModule> SyntheticCameraModule() {
  // Every call without a delay shares this one module; the overload below builds a new one each
  // time.
  static const std::shared_ptr<CameraModule> module = std::make_shared<SyntheticModule>();
  return module;
}

std::shared_ptr<CameraModule> SyntheticCameraModule(int openMs) {
  return std::make_shared<SyntheticModule>(openMs < 0 ? 0 : openMs);
}

}  // namespace rtcf
