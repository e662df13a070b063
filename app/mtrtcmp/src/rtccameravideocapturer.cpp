// The engine's camera capturer and its capture session over the layer's
// camera module (see rtccameravideocapturer.h).

#include "rtccameravideocapturer.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "rtclog.h"

namespace mtrtcmp {

namespace {

// Runs a camera through a capture session and passes its I420 pictures to a video source held
// weakly and to the session's frame sinks. Start, stop and recovery are posted to one shared
// serial queue, so they keep their order. Pictures take another path: the module's capture thread
// calls the session's output, which feeds the sinks first and then the capturer. A runtime error
// comes back as a notice that posts one restart; the next needs a successful start in between.
// Notices run with observerMu_ held, so they log and post work instead of changing the session.
constexpr const char* kCamDispatcherLabel = "com.quorvan.rtccapturesession";

// Lines of the library's own log style: source file, line and function first.
#define CAM_FRAMEWORK_LOG(format, ...) \
  RtcLog("(rtccameravideocapturer.cpp:%d): %s: " format, __LINE__, __func__ __VA_OPT__(, ) __VA_ARGS__)

// Reads the code from its lowest byte up: 0x56595559 gives 0x59, 0x55, 0x59, 0x56, so "YUYV".
// Bytes outside printable ASCII become '?', which keeps the text four characters long and the log
// readable.
std::string CamFourCCText(uint32_t fourcc) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((fourcc >> (8 * i)) & 0xff);
    text += (c >= 0x20 && c < 0x7f) ? c : '?';
  }
  return text;
}

std::string CamFormatText(const rtcf::CameraFormat& format) {
  // Stays 0 for a format without frame rate ranges, which then reads "max 0 fps".
  double top = 0;
  for (const rtcf::FrameRateRange& range : format.frameRateRanges) top = std::max(top, range.maxFrameRate);
  // The cast cuts the fraction off, so 29.97 is shown as 29.
  return CamFourCCText(format.pixelFormat) + " " + std::to_string(format.width) + "x" +
         std::to_string(format.height) + " max " + std::to_string(static_cast<int>(top)) + " fps";
}

// Asks the module for its list at each call; without a module the list is empty and the answer is
// false.
bool CamHasDevice(const std::string& uniqueId) {
  for (const rtcf::CameraDevice& device : RtcCameraVideoCapturer::captureDevices()) {
    if (device.uniqueId == uniqueId) return true;
  }
  return false;
}

}  // namespace

std::shared_ptr<SerialQueue> RtcCaptureSessionDispatcher() {
  // One queue while anything holds it (every capturer holds it, a block
  // queued by another holds it until it ran); the next holder after the
  // last one let go makes a new one, so no thread outlives the capturers.
  static std::mutex* mutex = new std::mutex;
  // Neither static is ever deleted, so a late call during program exit still finds a valid mutex
  // and pointer. The pointer is weak so that this function does not itself keep the queue alive.
  static std::weak_ptr<SerialQueue>* current = new std::weak_ptr<SerialQueue>;
  std::lock_guard<std::mutex> lock(*mutex);
  std::shared_ptr<SerialQueue> queue = current->lock();
  if (!queue) {
    queue = std::make_shared<SerialQueue>(kCamDispatcherLabel);
    *current = queue;
  }
  return queue;
}

// ---------------------------------------------------------------- session

class RtcCaptureSession::Output : public rtcf::CameraSink {
 public:
  // The session owns this object through output_, so the plain back pointer stays valid as long as
  // a capture can call it.
  explicit Output(RtcCaptureSession* session) : session_(session) {}
  void onCameraFrame(const rtcf::CameraFrame& frame) override { session_->deliver(frame); }
  void onCameraError(const std::string& error) override { session_->failed(error); }

 private:
  RtcCaptureSession* session_;
};

RtcCaptureSession::RtcCaptureSession() : output_(std::make_unique<Output>(this)) {}

// Members go in reverse order of declaration, so sinkMu_ and sinks_ would be destroyed before
// capture_. Ending the capture in the body keeps them alive while the capture thread may still be
// in deliver().
RtcCaptureSession::~RtcCaptureSession() {
  std::unique_ptr<rtcf::CameraCapture> capture;
  {
    std::lock_guard<std::mutex> lock(mu_);
    capture = std::move(capture_);
  }
  capture.reset();  // joins the capture thread before the output goes
}

int RtcCaptureSession::addFrameSink(FrameSink sink) {
  std::lock_guard<std::mutex> lock(sinkMu_);
  // Handles start at 1 and are not handed out again after a removal, so removing an old handle
  // cannot hit a newer sink.
  const int handle = nextSink_++;
  // Held by shared pointer so that deliver() can copy the list cheaply and keep a function alive
  // while it runs.
  sinks_[handle] = std::make_shared<FrameSink>(std::move(sink));
  return handle;
}

void RtcCaptureSession::removeFrameSink(int handle) {
  std::lock_guard<std::mutex> lock(sinkMu_);
  sinks_.erase(handle);
}

std::optional<rtcf::CameraDevice> RtcCaptureSession::input() const {
  std::lock_guard<std::mutex> lock(mu_);
  return input_;
}

std::optional<rtcf::CameraFormat> RtcCaptureSession::activeFormat() const {
  std::lock_guard<std::mutex> lock(mu_);
  return format_;
}

int64_t RtcCaptureSession::activeFps() const {
  std::lock_guard<std::mutex> lock(mu_);
  return fps_;
}

// Takes effect at the next startRunning(); a capture that is already open keeps its camera.
void RtcCaptureSession::setInput(std::optional<rtcf::CameraDevice> device) {
  std::lock_guard<std::mutex> lock(mu_);
  input_ = std::move(device);
}

// Both values change under one lock, so startRunning() cannot pair a new format with an old rate.
void RtcCaptureSession::setActiveFormat(const rtcf::CameraFormat& format, int64_t fps) {
  std::lock_guard<std::mutex> lock(mu_);
  format_ = format;
  fps_ = fps;
}

// Works from a copy of the settings, because opening a camera and joining an old capture thread
// should not hold mu_ and block the getters. The capture is stored once the module has opened it,
// and the observer is told last.
void RtcCaptureSession::startRunning() {
  if (running_) return;
  std::optional<rtcf::CameraDevice> input;
  std::optional<rtcf::CameraFormat> format;
  int64_t fps = 0;
  std::unique_ptr<rtcf::CameraCapture> old;
  {
    std::lock_guard<std::mutex> lock(mu_);
    input = input_;
    format = format_;
    fps = fps_;
    old = std::move(capture_);  // a capture that failed: its thread ends here
  }
  // The old capture ends before the module is asked for a new one, so this session does not hold
  // two captures of a camera at once.
  old.reset();
  std::unique_ptr<rtcf::CameraCapture> capture;
  std::string error;
  if (input) {
    std::shared_ptr<rtcf::CameraModule> module = rtcf::GetCameraModule();
    if (!module) {
      error = "no camera module";
    } else {
      // The rate is clamped before it is narrowed to int: 30 stays 30, -1 becomes 0 and 5000
      // becomes 1000. Without a format set, a default one is passed.
      capture = module->start(input->uniqueId, format.value_or(rtcf::CameraFormat{}),
                              static_cast<int>(std::clamp<int64_t>(fps, 0, 1000)), output_.get(), &error);
      // The module may refuse without giving a text; the notice still needs one to log.
      if (!capture && error.empty()) error = "the camera did not open";
    }
    if (!capture) {
      // The notice merely posts the recovery to the dispatcher, so a refused open does not call
      // back into startRunning() from here.
      failed(error);
      return;
    }
  }
  // Without an input the session runs and delivers nothing.
  {
    std::lock_guard<std::mutex> lock(mu_);
    capture_ = std::move(capture);
  }
  running_ = true;
  std::lock_guard<std::mutex> lock(observerMu_);
  if (observer_) observer_->handleCaptureSessionDidStartRunning();
}

// Also clears up after a runtime error: running_ is then already false, so the leftover capture is
// released but no stopped notice is sent.
void RtcCaptureSession::stopRunning() {
  std::unique_ptr<rtcf::CameraCapture> capture;
  {
    std::lock_guard<std::mutex> lock(mu_);
    capture = std::move(capture_);
  }
  // The exchange lets one call see true, so a second stop sends no second notice.
  const bool wasRunning = running_.exchange(false);
  // Destroyed outside mu_ and before the notice, so the capture thread has ended by the time
  // "stopped" is reported.
  capture.reset();
  if (wasRunning) {
    std::lock_guard<std::mutex> lock(observerMu_);
    if (observer_) observer_->handleCaptureSessionDidStopRunning();
  }
}

void RtcCaptureSession::deliver(const rtcf::CameraFrame& frame) {
  // The sinks are copied under the lock and called without it, so a sink may add or remove sinks
  // without deadlock. The shared pointers keep a function valid when it is removed meanwhile.
  std::vector<std::shared_ptr<FrameSink>> sinks;
  {
    std::lock_guard<std::mutex> lock(sinkMu_);
    sinks.reserve(sinks_.size());
    for (const auto& entry : sinks_) sinks.push_back(entry.second);
  }
  for (const std::shared_ptr<FrameSink>& sink : sinks) (*sink)(frame);
  // Held for the whole hand-over, which is what makes the capturer's destructor wait until its
  // picture is done.
  std::lock_guard<std::mutex> lock(observerMu_);
  if (observer_) observer_->captureOutputDidOutputSampleBuffer(frame);
}

// A runtime error: the module's capture has stopped (its thread may be the
// caller: the capture object goes at the next start or stop).
void RtcCaptureSession::failed(const std::string& error) {
  // Cleared before the notice; otherwise the restart it leads to would return at the running_
  // check in startRunning().
  running_ = false;
  std::lock_guard<std::mutex> lock(observerMu_);
  if (observer_) observer_->handleCaptureSessionRuntimeError(error);
}

// ---------------------------------------------------------------- capturer

std::shared_ptr<RtcCameraVideoCapturer> RtcCameraVideoCapturer::init() {
  return initWithDelegate(nullptr, std::make_shared<RtcCaptureSession>());
}

std::shared_ptr<RtcCameraVideoCapturer> RtcCameraVideoCapturer::initWithDelegate(
    std::shared_ptr<rtcf::VideoSource> delegate) {
  return initWithDelegate(std::move(delegate), std::make_shared<RtcCaptureSession>());
}

std::shared_ptr<RtcCameraVideoCapturer> RtcCameraVideoCapturer::initWithDelegate(
    std::shared_ptr<rtcf::VideoSource> delegate, std::shared_ptr<RtcCaptureSession> session) {
  // The constructor is private, so make_shared cannot be used. The object must still be owned by a
  // shared pointer, since weak_from_this() supplies the reference for the posted blocks.
  std::shared_ptr<RtcCameraVideoCapturer> capturer(new RtcCameraVideoCapturer());
  // Stored weakly: the caller has to keep the source alive.
  capturer->delegate_ = delegate;
  capturer->dispatcher_ = RtcCaptureSessionDispatcher();
  if (!capturer->setupCaptureSession(std::move(session))) return nullptr;
  return capturer;
}

RtcCameraVideoCapturer::~RtcCameraVideoCapturer() {
  // Null when setupCaptureSession() refused the session. Returning here leaves the observer of the
  // capturer that does own it untouched.
  if (!session_) return;
  {
    // Waits for a notice or picture in progress. Clearing the observer before stopRunning() also
    // keeps the stopped notice from reaching an object that is being destroyed.
    std::lock_guard<std::mutex> lock(session_->observerMu_);
    session_->observer_ = nullptr;
  }
  // The camera stops with its capturer (a session kept by a preview shows
  // nothing more).
  session_->stopRunning();
}

// Claims the session by entering this capturer as its observer. Check and claim happen under the
// session's own lock, so of two capturers given the same session at once, one gets it and the
// other fails.
bool RtcCameraVideoCapturer::setupCaptureSession(std::shared_ptr<RtcCaptureSession> session) {
  if (!session) {
    CAM_FRAMEWORK_LOG("Video data output unsupported.");
    return false;
  }
  {
    // The session's notices come to one capturer only.
    std::lock_guard<std::mutex> lock(session->observerMu_);
    if (session->observer_ == nullptr) {
      session->observer_ = this;
    } else {
      // The mutex outlives this reset, because the capturer named in observer_ holds the session
      // as well.
      session.reset();
    }
  }
  if (!session) {
    // A session serves one capturer.
    CAM_FRAMEWORK_LOG("Video data output unsupported.");
    return false;
  }
  session_ = std::move(session);
  // The output's first format (the raw layouts first, then the compressed
  // one the module decodes).
  preferredOutputPixelFormat_ = supportedPixelFormats().front();
  outputPixelFormat_ = preferredOutputPixelFormat_;
  return true;
}

std::vector<rtcf::CameraDevice> RtcCameraVideoCapturer::captureDevices() {
  std::shared_ptr<rtcf::CameraModule> module = rtcf::GetCameraModule();
  return module ? module->devices() : std::vector<rtcf::CameraDevice>{};
}

std::vector<rtcf::CameraFormat> RtcCameraVideoCapturer::supportedFormatsForDevice(const rtcf::CameraDevice& device) {
  std::shared_ptr<rtcf::CameraModule> module = rtcf::GetCameraModule();
  return module ? module->formats(device.uniqueId) : std::vector<rtcf::CameraFormat>{};
}

// The order matters: setupCaptureSession() takes the first entry as the preferred format, which is
// also the fallback for a camera format not listed here.
const std::vector<uint32_t>& RtcCameraVideoCapturer::supportedPixelFormats() {
  // What the module hands over as I420: the raw YUV layouts and MJPEG.
  static const std::vector<uint32_t> formats = {rtcf::CameraFourCC('Y', 'U', 'Y', 'V'), rtcf::CameraFourCC('U', 'Y', 'V', 'Y'),
                                                rtcf::CameraFourCC('N', 'V', '1', '2'), rtcf::CameraFourCC('Y', 'U', '1', '2'),
                                                rtcf::CameraFourCC('M', 'J', 'P', 'G')};
  return formats;
}

std::shared_ptr<rtcf::VideoSource> RtcCameraVideoCapturer::delegate() const {
  std::lock_guard<std::mutex> lock(delegateMu_);
  // The returned pointer keeps the source alive for the caller; it is null once the source has
  // gone.
  return delegate_.lock();
}

void RtcCameraVideoCapturer::setDelegate(std::shared_ptr<rtcf::VideoSource> delegate) {
  std::lock_guard<std::mutex> lock(delegateMu_);
  delegate_ = delegate;
}

std::optional<rtcf::CameraDevice> RtcCameraVideoCapturer::currentRunningDevice() const {
  std::lock_guard<std::mutex> lock(deviceMu_);
  return currentDevice_;
}

void RtcCameraVideoCapturer::startCaptureWithDevice(const rtcf::CameraDevice& device,
                                                    const rtcf::CameraFormat& format, int64_t fps,
                                                    StartCompletion completion) {
  // Set at once on the caller's thread, while isRunning_ follows when the posted block has run.
  // Between the two, willBeRunning() already tells what was asked for.
  willBeRunning_ = true;
  RtcLog("startCaptureWithDevice begin");
  // A weak reference, so a waiting block does not prolong the capturer's life. If the capturer
  // goes first, the block ends without calling the completion.
  std::weak_ptr<RtcCameraVideoCapturer> weak = weak_from_this();
  dispatcher_->Async([weak, device, format, fps, completion = std::move(completion)] {
    std::shared_ptr<RtcCameraVideoCapturer> self = weak.lock();
    if (!self) return;
    const std::string formatText = CamFormatText(format);
    CAM_FRAMEWORK_LOG("startCaptureWithDevice %s @ %ld fps", formatText.c_str(), static_cast<long>(fps));
    if (self->isRunning_) {
      RtcLog("startCaptureWithDevice self.isRunning==YES");
      return;
    }
    {
      std::lock_guard<std::mutex> lock(self->deviceMu_);
      self->currentDevice_ = device;
    }
    // The device's lock for configuration: it must be present.
    if (!CamHasDevice(device.uniqueId)) {
      const std::string error = "the camera " + device.uniqueId + " is not present";
      CAM_FRAMEWORK_LOG("Failed to lock device %s. Error: %s", device.uniqueId.c_str(), error.c_str());
      if (completion) completion(error);
      self->willBeRunning_ = false;
      return;
    }
    // The one input of the session: the old ones out, this camera in.
    self->session_->setInput(device);
    // Format and rate: the minimum frame duration 1/fps.
    self->session_->setActiveFormat(format, fps);
    const std::vector<uint32_t>& supported = supportedPixelFormats();
    // Affects the reported output format alone; the session was given the camera's format as it
    // is. NV12 is in the list and stays, while an unlisted format falls back to YUYV.
    const uint32_t wanted = std::find(supported.begin(), supported.end(), format.pixelFormat) != supported.end()
                                ? format.pixelFormat
                                : self->preferredOutputPixelFormat_;
    if (wanted != self->outputPixelFormat_) self->outputPixelFormat_ = wanted;
    self->session_->startRunning();
    // Set even when the open was refused, because the recovery posted by that error runs after
    // this block and restarts only if isRunning_ is true.
    self->isRunning_ = true;
    RtcLog("startCaptureWithDevice startRunning");
    if (completion) completion(std::string());
  });
}

void RtcCameraVideoCapturer::stopCaptureWithCompletionHandler(StopCompletion completion) {
  willBeRunning_ = false;
  RtcLog("stopCaptureWithCompletionHandler begin");
  std::weak_ptr<RtcCameraVideoCapturer> weak = weak_from_this();
  dispatcher_->Async([weak, completion = std::move(completion)] {
    std::shared_ptr<RtcCameraVideoCapturer> self = weak.lock();
    if (!self) return;
    CAM_FRAMEWORK_LOG("Stop");
    RtcLog("stopCaptureWithCompletionHandler");
    if (!self->isRunning_) {
      RtcLog("stopCaptureWithCompletionHandler self.isRunning==NO");
      return;
    }
    {
      std::lock_guard<std::mutex> lock(self->deviceMu_);
      self->currentDevice_.reset();
    }
    // The input is taken out before the stop, so a later startRunning() cannot reopen this camera
    // unless a new start sets it again.
    if (self->session_->input()) {
      RtcLog("stopCaptureWithCompletionHandler removeInput begin");
      self->session_->setInput(std::nullopt);
      RtcLog("stopCaptureWithCompletionHandler removeInput end");
    }
    RtcLog("stopCaptureWithCompletionHandler stopRunning");
    self->session_->stopRunning();
    self->isRunning_ = false;
    // The capture thread has ended here, so the count covers the whole run without a delegate.
    self->logDroppedWithoutDelegate();
    RtcLog("stopCaptureWithCompletionHandler stopRunning end");
    if (completion) completion();
  });
}

void RtcCameraVideoCapturer::captureOutputDidOutputSampleBuffer(const rtcf::CameraFrame& frame) {
  // The strong reference keeps the source alive until the push returns, even if setDelegate()
  // replaces it meanwhile.
  std::shared_ptr<rtcf::VideoSource> source = delegate();
  if (!source) {
    // A camera runs without its source for a while (its preview before the
    // call's source is there): the run is logged once, not each picture.
    if (droppedWithoutDelegate_.fetch_add(1) == 0) RtcLog("captureOutput self.delegate==nil");
    return;
  }
  // Pictures flow again, so the earlier gap is reported once and its counter starts over.
  logDroppedWithoutDelegate();
  // Each row must hold at least its visible pixels, otherwise reading a row would run into the
  // next one. Chroma width is rounded up: 1279 wide needs 640 bytes per U and V row.
  if (frame.width <= 0 || frame.height <= 0 || !frame.y || !frame.u || !frame.v || frame.strideY < frame.width ||
      frame.strideU < (frame.width + 1) / 2 || frame.strideV < (frame.width + 1) / 2) {
    RtcLog("captureOutput didOutputSampleBuffer sampleBuffer wrong");
    return;
  }
  // Rotation 0 and the camera's own time stamp.
  const int64_t timestampUs = frame.timestampNs / 1000;
  const int chromaWidth = (frame.width + 1) / 2;
  // PushI420Frame() is given no strides, so the planes must be without padding. A 1280 wide
  // picture with strides 1280, 640 and 640 goes through without a copy; a luma stride of 1344
  // takes the packing below.
  if (frame.strideY == frame.width && frame.strideU == chromaWidth && frame.strideV == chromaWidth) {
    source->PushI420Frame(frame.width, frame.height, frame.y, frame.u, frame.v, timestampUs);
    return;
  }
  rtcf::I420Buffer packed;
  rtcf::CopyI420(frame, &packed);
  // An empty luma plane after the copy means there is nothing to push.
  if (packed.y.empty()) {
    RtcLog("captureOutput didOutputSampleBuffer sampleBuffer wrong");
    return;
  }
  source->PushI420Frame(packed.width, packed.height, packed.y.data(), packed.u.data(), packed.v.data(), timestampUs);
}

void RtcCameraVideoCapturer::logDroppedWithoutDelegate() {
  // Reading and clearing are one step, so a picture dropped at the same moment lands in this
  // report or the next and is not lost.
  const uint64_t dropped = droppedWithoutDelegate_.exchange(0);
  if (dropped > 0) {
    RtcLog("captureOutput %llu pictures dropped without a delegate", static_cast<unsigned long long>(dropped));
  }
}

// ---------------------------------------------------------------- recovery

void RtcCameraVideoCapturer::handleCaptureSessionRuntimeError(const std::string& error) {
  CAM_FRAMEWORK_LOG("Capture session runtime error: %s", error.c_str());
  // May run on the capture thread, and a restart destroys the old capture, which joins that
  // thread. The work therefore has to move to the dispatcher.
  std::weak_ptr<RtcCameraVideoCapturer> weak = weak_from_this();
  dispatcher_->Async([weak] {
    if (std::shared_ptr<RtcCameraVideoCapturer> self = weak.lock()) self->handleFatalError();
  });
}

void RtcCameraVideoCapturer::handleFatalError() {
  // The flag limits recovery to one try: the first error restarts, a failure of that restart
  // arrives here with the flag set and ends the matter.
  if (hasRetriedOnFatalError_) {
    CAM_FRAMEWORK_LOG("Previous fatal error recovery failed.");
    return;
  }
  CAM_FRAMEWORK_LOG("Attempting to recover from fatal capture error.");
  handleNonFatalError();
  // The restart is posted rather than run in place, so this is set before it starts. The started
  // notice then posts the clearing behind it, and the flag ends up false after a success.
  hasRetriedOnFatalError_ = true;
}

void RtcCameraVideoCapturer::handleNonFatalError() {
  std::weak_ptr<RtcCameraVideoCapturer> weak = weak_from_this();
  dispatcher_->Async([weak] {
    std::shared_ptr<RtcCameraVideoCapturer> self = weak.lock();
    if (!self) return;
    CAM_FRAMEWORK_LOG("Restarting capture session after error.");
    // False when a stop ran between the error and this block; the camera then stays closed.
    if (self->isRunning_) self->session_->startRunning();
  });
}

void RtcCameraVideoCapturer::handleCaptureSessionDidStartRunning() {
  CAM_FRAMEWORK_LOG("Capture session started.");
  std::weak_ptr<RtcCameraVideoCapturer> weak = weak_from_this();
  dispatcher_->Async([weak] {
    // A session that starts again earns a new retry.
    if (std::shared_ptr<RtcCameraVideoCapturer> self = weak.lock()) self->hasRetriedOnFatalError_ = false;
  });
}

void RtcCameraVideoCapturer::handleCaptureSessionDidStopRunning() { CAM_FRAMEWORK_LOG("Capture session stopped."); }

}  // namespace mtrtcmp
