// Cameras on the library's V4L2 capture module: the devices and their formats
// from its device information, and captures that hand every picture as I420
// to their sink. The module itself reports no failure once it runs (a device
// that fails or is unplugged leaves its capture thread retrying), so each
// capture has a watcher of its own: it checks once a second that the device
// is still there and that pictures still come, and ends the capture with an
// error when not.

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "api/video/i420_buffer.h"
#include "api/video/video_frame.h"
#include "api/video/video_sink_interface.h"
#include "modules/video_capture/video_capture.h"
#include "modules/video_capture/video_capture_factory.h"
#include "rtc_base/logging.h"
#include "rtcf_camera_capture.h"
#include "rtcf_internal.h"

namespace rtcf {

// Lists cameras, starts captures and passes their pictures to a CameraSink. V4l2Module::start
// looks the device up, builds the capability and goes through internal::StartCameraCapture to a
// LibraryCameraCapture. Two threads then work on that object: the module's capture thread delivers
// to OnFrame, and the watcher runs Watch; they share the time of the last picture under mutex_.
// stop() and the watcher both end in StopModule, and a failure is reported to the sink only if
// stop() did not come first. GetCameraModule returns the installed module or, without one, the
// V4L2 one.
CameraSink::~CameraSink() = default;
CameraCapture::~CameraCapture() = default;
CameraModule::~CameraModule() = default;

namespace {

using Clock = std::chrono::steady_clock;

// The library's picture types and the V4L2 FourCC of each.
struct VideoTypeFourCC {
  webrtc::VideoType type;
  uint32_t fourcc;
};
constexpr VideoTypeFourCC kVideoTypes[] = {
    {webrtc::VideoType::kI420, V4L2_PIX_FMT_YUV420}, {webrtc::VideoType::kYUY2, V4L2_PIX_FMT_YUYV},
    {webrtc::VideoType::kUYVY, V4L2_PIX_FMT_UYVY},   {webrtc::VideoType::kMJPEG, V4L2_PIX_FMT_MJPEG},
    {webrtc::VideoType::kNV12, V4L2_PIX_FMT_NV12},   {webrtc::VideoType::kYV12, V4L2_PIX_FMT_YVU420},
};

// Gives 0 for a type outside the table; VideoTypeOf answers kUnknown for 0, as for other codes not
// listed.
uint32_t FourCCOf(webrtc::VideoType type) {
  for (const VideoTypeFourCC& row : kVideoTypes) {
    if (row.type == type) return row.fourcc;
  }
  return 0;
}

webrtc::VideoType VideoTypeOf(uint32_t fourcc) {
  for (const VideoTypeFourCC& row : kVideoTypes) {
    if (row.fourcc == fourcc) return row.type;
  }
  return webrtc::VideoType::kUnknown;
}

// How the device is known to the library: its bus info, or its card name
// when it has none (the module's own rule).
std::string DeviceKey(const v4l2_capability& caps) {
  const char* bus = reinterpret_cast<const char*>(caps.bus_info);
  const char* card = reinterpret_cast<const char*>(caps.card);
  return std::string(bus[0] != '\0' ? bus : card);
}

// Only kGone makes the watcher end a capture; kUnknown lets it go on.
enum class DeviceCheck { kPresent, kGone, kUnknown };

// Whether a capture device with this key is still among the device nodes.
DeviceCheck CheckDevice(const std::string& key) {
  bool any_error = false;
  // Looks at /dev/video0 to /dev/video63 afresh each time, since a camera plugged in again may
  // come back under another number: the key identifies it, not the node.
  for (int n = 0; n < 64; ++n) {
    const std::string path = "/dev/video" + std::to_string(n);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      if (errno != ENOENT && errno != ENODEV && errno != ENXIO) any_error = true;
      continue;
    }
    v4l2_capability caps{};
    const bool ok = ::ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0;
    ::close(fd);
    if (ok && DeviceKey(caps) == key) return DeviceCheck::kPresent;
  }
  // A node that could not be opened for another reason (busy, no
  // permission) might be the device: only a clear absence counts.
  return any_error ? DeviceCheck::kUnknown : DeviceCheck::kGone;
}

// One capture. The module holds a plain pointer to it as its callback and the watcher thread uses
// it too, so the callback must be deregistered and the watcher done with the object before it
// goes. The sink is not owned and has to outlive the calls made to it.
class LibraryCameraCapture : public CameraCapture, public rtc::VideoSinkInterface<webrtc::VideoFrame> {
 public:
  LibraryCameraCapture(rtc::scoped_refptr<webrtc::VideoCaptureModule> module, std::string name, CameraSink* sink,
                       internal::CameraWatch watch)
      : module_(std::move(module)), name_(std::move(name)), sink_(sink), watch_(std::move(watch)) {}

  ~LibraryCameraCapture() override {
    stop();
    // Released from within its own error report: the watcher touches
    // nothing of the capture after the report.
    if (watcher_.joinable()) {
      if (watcher_.get_id() == std::this_thread::get_id()) {
        watcher_.detach();
      } else {
        watcher_.join();
      }
    }
  }

  bool Start(const webrtc::VideoCaptureCapability& capability) {
    module_->RegisterCaptureDataCallback(this);
    // Starts the clock for the first picture: a default time point could look long past and end
    // the capture at the first check. Set before StartCapture, because OnFrame may write it from
    // then on.
    last_picture_ = Clock::now();
    if (module_->StartCapture(capability) != 0) {
      module_->DeRegisterCaptureDataCallback();
      return false;
    }
    // Set before the watcher exists, so that a watcher which soon ends the capture cannot have its
    // false overwritten.
    running_ = true;
    watcher_ = std::thread([this] { Watch(); });
    return true;
  }

  void stop() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    StopModule();
    // Waits for the watcher, including an onCameraError in progress, so the caller must not hold a
    // lock that the sink's handler needs. Called from that handler it skips the wait, as a thread
    // cannot join itself.
    if (watcher_.joinable() && watcher_.get_id() != std::this_thread::get_id()) watcher_.join();
  }

  bool isRunning() const override { return running_.load(); }

  // A picture from the module's capture thread.
  void OnFrame(const webrtc::VideoFrame& frame) override {
    rtc::scoped_refptr<webrtc::I420BufferInterface> i420 = frame.video_frame_buffer()->ToI420();
    // A picture that cannot be converted does not count as delivered: if none converts, the
    // watcher ends the capture with "delivers no pictures".
    if (!i420) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      last_picture_ = Clock::now();
      pictures_ = true;
    }
    CameraFrame out;
    static_cast<I420Planes&>(out) = internal::PlanesOf(*i420);
    out.width = i420->width();
    out.height = i420->height();
    out.rotation = static_cast<int>(frame.rotation());
    out.timestampNs = frame.timestamp_us() * 1000;
    // Called without mutex_, so a slow sink does not hold up the watcher's checks. The local i420
    // keeps the converted buffer referenced until the sink returns.
    sink_->onCameraFrame(out);
  }

 private:
  // Stops the module once (from stop() or the watcher); no picture comes
  // after it.
  void StopModule() {
    // Held through the whole stop, so a second caller returns only once the module has been
    // stopped, not when another thread has merely begun to.
    std::lock_guard<std::mutex> lock(module_mutex_);
    if (!module_stopped_) {
      module_->DeRegisterCaptureDataCallback();
      module_->StopCapture();
      module_stopped_ = true;
    }
    running_ = false;
  }

  void Watch() {
    std::string error;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      for (;;) {
        // False after checkEvery without a stop, which is when the checks run; a stop wakes the
        // wait early and ends the thread without a report.
        if (wake_.wait_for(lock, watch_.checkEvery, [this] { return stopping_; })) return;
        const Clock::time_point last = last_picture_;
        const bool seen = pictures_;
        // deviceGone may open many device nodes, and OnFrame needs mutex_ for each picture, so the
        // checks run unlocked on the copies just taken.
        lock.unlock();
        if (watch_.deviceGone && watch_.deviceGone()) {
          error = "camera \"" + name_ + "\" was unplugged";
        } else if (!module_->CaptureStarted()) {
          error = "camera \"" + name_ + "\" stopped capturing";
        } else if (Clock::now() - last > watch_.picturesWithin) {
          error = "camera \"" + name_ + "\" " + (seen ? "stopped delivering pictures" : "delivers no pictures");
        }
        lock.lock();
        // stop() may have come while the mutex was free; an error found meanwhile is then dropped.
        if (stopping_) return;
        if (!error.empty()) {
          stopping_ = true;
          break;
        }
      }
    }
    RTC_LOG(LS_WARNING) << "camera capture ends: " << error;
    // Done before the report, so that isRunning() is already false in the sink's handler and no
    // picture follows the error.
    StopModule();
    CameraSink* sink = sink_;
    sink->onCameraError(error);  // the owner may release the capture here
  }

  const rtc::scoped_refptr<webrtc::VideoCaptureModule> module_;
  const std::string name_;
  CameraSink* const sink_;
  const internal::CameraWatch watch_;
  std::atomic<bool> running_{false};
  std::mutex mutex_;  // the fields below
  std::condition_variable wake_;
  bool stopping_ = false;
  bool pictures_ = false;
  Clock::time_point last_picture_;
  std::mutex module_mutex_;
  bool module_stopped_ = false;
  std::thread watcher_;
};

class V4l2Module : public CameraModule {
 public:
  std::vector<CameraDevice> devices() override {
    std::vector<CameraDevice> list;
    std::unique_ptr<webrtc::VideoCaptureModule::DeviceInfo> info(webrtc::VideoCaptureFactory::CreateDeviceInfo());
    if (!info) return list;
    const uint32_t count = info->NumberOfDevices();
    for (uint32_t i = 0; i < count; ++i) {
      char name[webrtc::kVideoCaptureDeviceNameLength] = {};
      char id[webrtc::kVideoCaptureUniqueNameLength] = {};
      if (info->GetDeviceName(i, name, sizeof name, id, sizeof id) != 0 || id[0] == '\0') continue;
      list.push_back(CameraDevice{id, name});
    }
    return list;
  }

  std::vector<CameraFormat> formats(const std::string& uniqueId) override {
    std::vector<CameraFormat> list;
    std::unique_ptr<webrtc::VideoCaptureModule::DeviceInfo> info(webrtc::VideoCaptureFactory::CreateDeviceInfo());
    if (!info) return list;
    const int32_t count = info->NumberOfCapabilities(uniqueId.c_str());
    for (int32_t i = 0; i < count; ++i) {
      webrtc::VideoCaptureCapability capability;
      if (info->GetCapability(uniqueId.c_str(), static_cast<uint32_t>(i), capability) != 0) continue;
      CameraFormat format;
      format.width = capability.width;
      format.height = capability.height;
      format.pixelFormat = FourCCOf(capability.videoType);
      // The module knows one highest rate per format; the driver takes any
      // lower one through its frame interval.
      if (capability.maxFPS > 0) format.frameRateRanges.push_back({1.0, static_cast<double>(capability.maxFPS)});
      list.push_back(std::move(format));
    }
    return list;
  }

  std::unique_ptr<CameraCapture> start(const std::string& uniqueId, const CameraFormat& format, int fps,
                                       CameraSink* sink, std::string* error) override {
    std::string why;
    std::unique_ptr<CameraCapture> capture = Open(uniqueId, format, fps, sink, &why);
    if (!capture) {
      RTC_LOG(LS_WARNING) << "camera start refused: " << why;
      if (error != nullptr) *error = why;
    }
    return capture;
  }

 private:
  std::unique_ptr<CameraCapture> Open(const std::string& uniqueId, const CameraFormat& format, int fps,
                                      CameraSink* sink, std::string* why) {
    if (sink == nullptr) {
      *why = "no sink for the camera's pictures";
      return nullptr;
    }
    std::string name;
    // Finds the name for the error texts, and refuses an id that is not among the present devices
    // before the library is asked to open it.
    for (const CameraDevice& device : devices()) {
      if (device.uniqueId == uniqueId) name = device.localizedName;
    }
    if (name.empty()) {
      *why = "no camera \"" + uniqueId + "\"";
      return nullptr;
    }
    if (format.width <= 0 || format.height <= 0) {
      *why = "camera \"" + name + "\": no picture size given";
      return nullptr;
    }
    double highest = 0;
    for (const FrameRateRange& range : format.frameRateRanges) highest = std::max(highest, range.maxFrameRate);
    webrtc::VideoCaptureCapability capability;
    capability.width = format.width;
    capability.height = format.height;
    // A positive fps wins; else the highest rate of the format's ranges, cut to a whole number
    // (29.97 gives 29); else 30, also when that highest rate is below 1.
    capability.maxFPS = fps > 0 ? fps : (highest >= 1 ? static_cast<int32_t>(highest) : 30);
    capability.videoType = VideoTypeOf(format.pixelFormat);
    rtc::scoped_refptr<webrtc::VideoCaptureModule> module = webrtc::VideoCaptureFactory::Create(uniqueId.c_str());
    if (!module) {
      *why = "camera \"" + name + "\" does not open";
      return nullptr;
    }
    internal::CameraWatch watch;
    // Holds its own copy of the id, because the watcher calls this long after start() has
    // returned.
    watch.deviceGone = [uniqueId] { return CheckDevice(uniqueId) == DeviceCheck::kGone; };
    return internal::StartCameraCapture(module, capability, name, sink, std::move(watch), why);
  }
};

std::mutex g_module_mutex;
std::shared_ptr<CameraModule> g_installed_module;

}  // namespace

std::unique_ptr<CameraCapture> internal::StartCameraCapture(rtc::scoped_refptr<webrtc::VideoCaptureModule> module,
                                                            const webrtc::VideoCaptureCapability& capability,
                                                            const std::string& name, CameraSink* sink,
                                                            CameraWatch watch, std::string* error) {
  if (!module || sink == nullptr) {
    if (error != nullptr) *error = "camera \"" + name + "\": " + (module ? "no sink for its pictures" : "no module");
    return nullptr;
  }
  auto capture = std::make_unique<LibraryCameraCapture>(std::move(module), name, sink, std::move(watch));
  if (!capture->Start(capability)) {
    if (error != nullptr) {
      *error = "camera \"" + name + "\" does not start at " + std::to_string(capability.width) + "x" +
               std::to_string(capability.height) + " " + std::to_string(capability.maxFPS) + " fps";
    }
    return nullptr;
  }
  return capture;
}

std::shared_ptr<CameraModule> V4l2CameraModule() {
  internal::QuietLibraryConsoleOnce();
  static const std::shared_ptr<CameraModule> module = std::make_shared<V4l2Module>();
  return module;
}

// Null brings the V4L2 module back. Callers that already got the previous module keep it alive
// through their shared pointer.
void SetCameraModule(std::shared_ptr<CameraModule> module) {
  std::lock_guard<std::mutex> lock(g_module_mutex);
  g_installed_module = std::move(module);
}

std::shared_ptr<CameraModule> GetCameraModule() {
  {
    std::lock_guard<std::mutex> lock(g_module_mutex);
    if (g_installed_module) return g_installed_module;
  }
  return V4l2CameraModule();
}

}  // namespace rtcf
