// A camera module for the engine's tests, installed in place of the V4L2
// module (rtcf::SetCameraModule). It lists the cameras and formats a test
// gives it and runs each capture on a thread of its own, as the real module
// does:
//   - frames come at a driven pace (DeliverFrames: n frames from every
//     running capture, waited for), or, when the module is paced, at the
//     capture's rate on the real clock (the end-to-end tests' camera);
//   - an error mid-run (FailRunning) ends every running capture with
//     onCameraError;
//   - unplugging (Unplug) takes a camera off the list and ends its capture;
//   - starts can be refused (FailNextStarts), and every start is recorded.
//
//   auto camera = std::make_shared<mtrtcmptest::FakeCameraModule>(
//       std::vector{mtrtcmptest::FakeCameraModule::Camera720p("cam-1", "Camera 1")});
//   mtrtcmptest::ScopedCameraModule installed(camera);
//   ... engine_->startCameraCapturerDevice();
//   ASSERT_TRUE(camera->WaitRunning(1));
//   ASSERT_TRUE(camera->DeliverFrames(3));

#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "rtcframework/rtcframework.h"

namespace mtrtcmptest {

class FakeCameraModule : public rtcf::CameraModule, public std::enable_shared_from_this<FakeCameraModule> {
 public:
  struct Camera {
    rtcf::CameraDevice device;
    std::vector<rtcf::CameraFormat> formats;
  };
  struct Start {
    std::string uniqueId;
    rtcf::CameraFormat format;
    int fps = 0;
  };

  static rtcf::CameraFormat Format(int width, int height, uint32_t pixelFormat, double maxFps, double minFps = 1) {
    rtcf::CameraFormat format;
    format.width = width;
    format.height = height;
    format.pixelFormat = pixelFormat;
    format.frameRateRanges.push_back({minFps, maxFps});
    return format;
  }
  // A usual webcam: YUYV and MJPG at 640x360, 1280x720 and 1920x1080, 30 fps.
  static Camera Camera720p(std::string uniqueId, std::string name) {
    Camera camera;
    camera.device.uniqueId = std::move(uniqueId);
    camera.device.localizedName = std::move(name);
    for (uint32_t pixel : {rtcf::CameraFourCC('Y', 'U', 'Y', 'V'), rtcf::CameraFourCC('M', 'J', 'P', 'G')}) {
      camera.formats.push_back(Format(640, 360, pixel, 30));
      camera.formats.push_back(Format(1280, 720, pixel, 30));
      camera.formats.push_back(Format(1920, 1080, pixel, 30));
    }
    return camera;
  }

  // paced: frames come at the capture's rate by themselves.
  explicit FakeCameraModule(std::vector<Camera> cameras = {}, bool paced = false)
      : cameras_(std::move(cameras)), paced_(paced) {}
  ~FakeCameraModule() override = default;

  // ---- rtcf::CameraModule
  std::vector<rtcf::CameraDevice> devices() override {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<rtcf::CameraDevice> out;
    for (const Camera& camera : cameras_) out.push_back(camera.device);
    return out;
  }
  std::vector<rtcf::CameraFormat> formats(const std::string& uniqueId) override {
    std::lock_guard<std::mutex> lock(mu_);
    for (const Camera& camera : cameras_) {
      if (camera.device.uniqueId == uniqueId) return camera.formats;
    }
    return {};
  }
  std::unique_ptr<rtcf::CameraCapture> start(const std::string& uniqueId, const rtcf::CameraFormat& format, int fps,
                                             rtcf::CameraSink* sink, std::string* error) override {
    std::lock_guard<std::mutex> lock(mu_);
    starts_.push_back({uniqueId, format, fps});
    cv_.notify_all();
    bool present = false;
    for (const Camera& camera : cameras_) present = present || camera.device.uniqueId == uniqueId;
    if (!present || failStarts_ > 0 || format.width <= 0 || format.height <= 0 || sink == nullptr) {
      if (present && failStarts_ > 0) --failStarts_;
      if (error) *error = present ? failText_ : "no such camera: " + uniqueId;
      return nullptr;
    }
    auto capture = std::make_unique<Capture>(shared_from_this(), uniqueId, format, fps, sink);
    captures_.push_back(capture.get());
    capture->Begin();
    return capture;
  }

  // ---- what the test does
  void AddCamera(Camera camera) {
    std::lock_guard<std::mutex> lock(mu_);
    cameras_.push_back(std::move(camera));
  }
  // The camera leaves: off the list, and its running capture ends with an
  // error.
  void Unplug(const std::string& uniqueId) {
    std::lock_guard<std::mutex> lock(mu_);
    cameras_.erase(std::remove_if(cameras_.begin(), cameras_.end(),
                                  [&](const Camera& camera) { return camera.device.uniqueId == uniqueId; }),
                   cameras_.end());
    for (Capture* capture : captures_) {
      if (capture->uniqueId_ == uniqueId) capture->FailLocked("the device left");
    }
    cv_.notify_all();
  }
  // The next n starts of a present camera are refused with the text.
  void FailNextStarts(int n, std::string text = "the camera is busy") {
    std::lock_guard<std::mutex> lock(mu_);
    failStarts_ = n;
    failText_ = std::move(text);
  }
  // Every running capture ends with the error (on its own thread).
  void FailRunning(const std::string& text = "the device stopped delivering") {
    std::lock_guard<std::mutex> lock(mu_);
    for (Capture* capture : captures_) capture->FailLocked(text);
    cv_.notify_all();
  }
  // Every running capture delivers n more frames; waits until they came.
  bool DeliverFrames(int n, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(mu_);
    std::vector<std::pair<Capture*, uint64_t>> targets;
    for (Capture* capture : captures_) {
      if (!capture->running_) continue;
      capture->owed_ += n;
      targets.emplace_back(capture, capture->delivered_ + static_cast<uint64_t>(n));
    }
    cv_.notify_all();
    return cv_.wait_for(lock, limit, [&] {
      for (const auto& [capture, target] : targets) {
        if (std::find(captures_.begin(), captures_.end(), capture) == captures_.end()) continue;  // ended
        if (capture->running_ && capture->delivered_ < target) return false;
      }
      return true;
    });
  }

  std::vector<Start> Starts() const {
    std::lock_guard<std::mutex> lock(mu_);
    return starts_;
  }
  int RunningCount() const {
    std::lock_guard<std::mutex> lock(mu_);
    return RunningLocked();
  }
  bool WaitRunning(int count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, limit, [&] { return RunningLocked() == count; });
  }
  bool WaitStarts(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, limit, [&] { return starts_.size() >= count; });
  }
  uint64_t FramesDelivered() const {
    std::lock_guard<std::mutex> lock(mu_);
    return allDelivered_;
  }
  // The time stamps of every frame delivered (nanoseconds), in order.
  std::vector<int64_t> Timestamps() const {
    std::lock_guard<std::mutex> lock(mu_);
    return timestamps_;
  }

 private:
  class Capture : public rtcf::CameraCapture {
   public:
    Capture(std::shared_ptr<FakeCameraModule> module, std::string uniqueId, const rtcf::CameraFormat& format, int fps,
            rtcf::CameraSink* sink)
        : module_(std::move(module)), uniqueId_(std::move(uniqueId)), format_(format), fps_(std::max(fps, 1)),
          sink_(sink) {
      const int chromaWidth = (format.width + 1) / 2;
      const int chromaHeight = (format.height + 1) / 2;
      y_.assign(static_cast<size_t>(format.width) * format.height, 0x80);
      u_.assign(static_cast<size_t>(chromaWidth) * chromaHeight, 0x60);
      v_.assign(static_cast<size_t>(chromaWidth) * chromaHeight, 0xa0);
    }
    ~Capture() override {
      stop();
      std::lock_guard<std::mutex> lock(module_->mu_);
      auto& list = module_->captures_;
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
      module_->cv_.notify_all();
    }
    void Begin() {  // under the module's lock
      running_ = true;
      thread_ = std::thread([this] { Run(); });
    }
    void stop() override {
      {
        std::lock_guard<std::mutex> lock(module_->mu_);
        stopped_ = true;
        running_ = false;
        module_->cv_.notify_all();
      }
      if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    }
    bool isRunning() const override {
      std::lock_guard<std::mutex> lock(module_->mu_);
      return running_;
    }
    void FailLocked(const std::string& text) {
      if (!running_ || failed_) return;
      failed_ = true;
      failText_ = text;
    }

   private:
    friend class FakeCameraModule;

    void Run() {
      const auto period = std::chrono::nanoseconds(1'000'000'000LL / fps_);
      auto next = std::chrono::steady_clock::now();
      std::unique_lock<std::mutex> lock(module_->mu_);
      for (;;) {
        if (stopped_) return;
        if (failed_) {
          running_ = false;
          const std::string text = failText_;
          module_->cv_.notify_all();
          lock.unlock();
          sink_->onCameraError(text);  // the capture has ended
          return;
        }
        bool due = owed_ > 0;
        if (!due && module_->paced_) {
          if (std::chrono::steady_clock::now() >= next) {
            due = true;
          } else {
            module_->cv_.wait_until(lock, next);
            continue;
          }
        }
        if (!due) {
          module_->cv_.wait(lock);
          continue;
        }
        if (owed_ > 0) --owed_;
        next += period;
        const uint64_t index = delivered_;
        lock.unlock();
        Deliver(index);
        lock.lock();
        ++delivered_;
        ++module_->allDelivered_;
        module_->cv_.notify_all();
      }
    }

    void Deliver(uint64_t index) {
      // A bar that moves a row per frame, so that encoders see change.
      const int row = static_cast<int>(index % static_cast<uint64_t>(format_.height));
      std::fill_n(y_.begin() + static_cast<ptrdiff_t>(row) * format_.width, format_.width, 0xf0);
      rtcf::CameraFrame frame;
      frame.width = format_.width;
      frame.height = format_.height;
      frame.y = y_.data();
      frame.u = u_.data();
      frame.v = v_.data();
      frame.strideY = format_.width;
      frame.strideU = (format_.width + 1) / 2;
      frame.strideV = (format_.width + 1) / 2;
      frame.rotation = 90;  // the engine puts 0 on its frames whatever the camera says
      // The capture time on the monotonic clock, as the library stamps a
      // camera's pictures: the start, then a period a frame.
      frame.timestampNs = startNs_ + static_cast<int64_t>(index) * (1'000'000'000LL / fps_);
      {
        std::lock_guard<std::mutex> lock(module_->mu_);
        module_->timestamps_.push_back(frame.timestampNs);
      }
      sink_->onCameraFrame(frame);
      std::fill_n(y_.begin() + static_cast<ptrdiff_t>(row) * format_.width, format_.width, 0x80);
    }

    std::shared_ptr<FakeCameraModule> module_;
    std::string uniqueId_;
    rtcf::CameraFormat format_;
    int fps_;
    rtcf::CameraSink* sink_;
    const int64_t startNs_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    std::vector<uint8_t> y_, u_, v_;
    std::thread thread_;
    // under the module's lock
    bool running_ = false;
    bool stopped_ = false;
    bool failed_ = false;
    std::string failText_;
    int owed_ = 0;
    uint64_t delivered_ = 0;
  };

  int RunningLocked() const {
    int n = 0;
    for (const Capture* capture : captures_) n += capture->running_ ? 1 : 0;
    return n;
  }

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Camera> cameras_;
  const bool paced_;
  std::vector<Start> starts_;
  std::vector<Capture*> captures_;
  int failStarts_ = 0;
  std::string failText_ = "the camera is busy";
  uint64_t allDelivered_ = 0;
  std::vector<int64_t> timestamps_;
};

// Installs a module while it lives; the program's module comes back after.
class ScopedCameraModule {
 public:
  explicit ScopedCameraModule(std::shared_ptr<rtcf::CameraModule> module) { rtcf::SetCameraModule(std::move(module)); }
  ~ScopedCameraModule() { rtcf::SetCameraModule(nullptr); }
  ScopedCameraModule(const ScopedCameraModule&) = delete;
  ScopedCameraModule& operator=(const ScopedCameraModule&) = delete;
};

}  // namespace mtrtcmptest
