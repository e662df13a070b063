// RtcCapturer: the capturer registry and the desktop capture (see
// rtccapturer.h).

#include "rtccapturer.h"

#include <unistd.h>


#include "rtclog.h"

namespace mtrtcmp {

namespace {

// Keeps the current camera and image capturers in slots chosen by type, with the preview layers
// that show the cameras, and drives the desktop capture. A timer on the desktop queue grabs a
// frame at each tick and hands it to the capturer in the screen share slot; an empty slot skips
// the tick. mutex_ guards the slots, layers and timer, while the screen capturer is worked on by
// blocks of the desktop queue. Camera previews are cleared on the capture-session dispatcher
// instead. Calls that wait for a queue or end a layer are made after mutex_ is released.
constexpr const char* kCapDesktopQueueLabel = "com.quorvan.rtcmacdesktopcapturer";

// The mutex covers both the pointer and the flag, so a late sharedInstance() cannot slip a new
// object in during destroyInstance().
struct CapInstance {
  std::mutex mutex;
  std::shared_ptr<RtcCapturer> instance;
  bool destroyed = false;
};

CapInstance& CapShared() {
  // Made on first use; the language guarantees that concurrent first calls construct it once.
  static CapInstance shared;
  return shared;
}

}  // namespace

// ---------------------------------------------------------------- previews

RtcPreviewLayer::RtcPreviewLayer(std::shared_ptr<RtcCaptureSession> session) : session_(std::move(session)) {}

// Takes the layer's sinks off the session, which may live on with its capturer and would otherwise
// go on calling them.
RtcPreviewLayer::~RtcPreviewLayer() { setSession(nullptr); }

std::shared_ptr<RtcCaptureSession> RtcPreviewLayer::session() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return session_;
}

// Moves the registered sinks from the old session to the new one. The layer's own handles stay the
// same while the session handles change: a sink known here as 2 may be 5 in the old session and 1
// in the new. With a null session the sinks stay listed and wait for the next one.
void RtcPreviewLayer::setSession(std::shared_ptr<RtcCaptureSession> session) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Without this check the same session would drop and re-add its sinks, with new handles and
  // possibly a missed picture.
  if (session == session_) return;
  for (auto& [handle, registration] : sinks_) {
    if (session_ && registration.sessionHandle != 0) session_->removeFrameSink(registration.sessionHandle);
    // The sink is copied, so the layer keeps its own for a later change of session. 0 marks it as
    // not registered, which works because session handles start at 1.
    registration.sessionHandle = session ? session->addFrameSink(registration.sink) : 0;
  }
  session_ = std::move(session);
}

int RtcPreviewLayer::addFrameSink(RtcCaptureSession::FrameSink sink) {
  // An empty function would throw when called with a picture, so it is refused with 0.
  if (!sink) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  Registration registration;
  registration.sink = std::move(sink);
  // Without a session the sink is merely remembered; setSession() registers it later.
  if (session_) registration.sessionHandle = session_->addFrameSink(registration.sink);
  const int handle = ++lastHandle_;
  sinks_.emplace(handle, std::move(registration));
  return handle;
}

void RtcPreviewLayer::removeFrameSink(int handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = sinks_.find(handle);
  // An unknown handle, or one removed before, is ignored.
  if (it == sinks_.end()) return;
  if (session_ && it->second.sessionHandle != 0) session_->removeFrameSink(it->second.sessionHandle);
  sinks_.erase(it);
}

// ---------------------------------------------------------------- instance

std::shared_ptr<RtcCapturer> RtcCapturer::sharedInstance() {
  CapInstance& shared = CapShared();
  std::lock_guard<std::mutex> lock(shared.mutex);
  // After destroyInstance() nothing is made any more and the result is null, so callers have to
  // check it.
  if (!shared.instance && !shared.destroyed) shared.instance = std::make_shared<RtcCapturer>();
  return shared.instance;
}

void RtcCapturer::destroyInstance() {
  std::shared_ptr<RtcCapturer> instance;
  {
    CapInstance& shared = CapShared();
    std::lock_guard<std::mutex> lock(shared.mutex);
    // Taken out under the lock but stopped after it: stopDesktopCapturer() waits for the desktop
    // queue, and holding the lock meanwhile would block every call of sharedInstance().
    instance = std::move(shared.instance);
    shared.destroyed = true;
  }
  if (instance) instance->stopDesktopCapturer();
}

void RtcCapturer::resetForTesting() {
  std::shared_ptr<RtcCapturer> instance;
  {
    CapInstance& shared = CapShared();
    std::lock_guard<std::mutex> lock(shared.mutex);
    instance = std::move(shared.instance);
    // Unlike destroyInstance(), this lets the next sharedInstance() make a new object.
    shared.destroyed = false;
  }
  if (instance) instance->stopDesktopCapturer();
}

RtcCapturer::RtcCapturer() = default;

RtcCapturer::~RtcCapturer() {
  std::shared_ptr<SerialQueue> queue;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dispatchQueue_ && screenShotTimer_ != 0) dispatchQueue_->CancelTimer(screenShotTimer_);
    screenShotTimer_ = 0;
    for (const std::shared_ptr<RtcImageCapturer>& capturer : {imageCapturer_, staticImageCapturer_}) {
      // Cleared only while it still points here, so a capturer that has since been given another
      // delegate keeps it.
      if (capturer && capturer->imageCapturerDelegate() == this) capturer->setImageCapturerDelegate(nullptr);
    }
    // Moved out so that the queue is released after mutex_ is unlocked.
    queue = std::move(dispatchQueue_);
  }
  queue.reset();  // may be on the queue's own thread: it then ends after this block
}

// ---------------------------------------------------------------- slots

void RtcCapturer::setVideoCapturer(std::shared_ptr<RtcCameraVideoCapturer> capturer, int32_t type) {
  if (!capturer) {
    // A literal nullptr picks the std::nullptr_t overload, so an empty pointer clears the slot in
    // the same way as an explicit null.
    setVideoCapturer(nullptr, type);
    return;
  }
  const std::shared_ptr<RtcCaptureSession>& session = capturer->captureSession();
  // Layers replaced here end after the lock (they take their sinks off).
  std::shared_ptr<RtcPreviewLayer> replaced[2];
  // Declared after the array on purpose: locals end in reverse order, so the lock is released
  // before the replaced layers are.
  std::lock_guard<std::mutex> lock(mutex_);
  replaced[0] = captureVideoPreviewLayer_;
  replaced[1] = settingCaptureVideoPreviewLayer_;
  // The own camera replaces the main preview, the settings camera the settings preview, and the
  // framework camera both.
  switch (type) {
    case kOwnCameraCapturer:
      modifyCameraVideoCapturer_ = capturer;
      RtcLog("weakSelf.captureVideoPreviewLayer new begin");
      captureVideoPreviewLayer_ = std::make_shared<RtcPreviewLayer>(session);
      RtcLog("weakSelf.captureVideoPreviewLayer new end");
      break;
    case kFrameworkCameraCapturer:
      cameraVideoCapturer_ = capturer;
      captureVideoPreviewLayer_ = std::make_shared<RtcPreviewLayer>(session);
      // A second layer on the same session, so each preview adds and removes its sinks
      // independently.
      settingCaptureVideoPreviewLayer_ = std::make_shared<RtcPreviewLayer>(session);
      break;
    case kSettingCameraCapturer:
      settingCameraVideoCapturer_ = capturer;
      RtcLog("weakSelf.settingCaptureVideoPreviewLayer new begin");
      settingCaptureVideoPreviewLayer_ = std::make_shared<RtcPreviewLayer>(session);
      RtcLog("weakSelf.settingCaptureVideoPreviewLayer new end");
      break;
    default:
      break;  // not a camera slot
  }
}

void RtcCapturer::setVideoCapturer(std::shared_ptr<RtcImageCapturer> capturer, int32_t type) {
  if (!capturer) {
    setVideoCapturer(nullptr, type);
    return;
  }
  // Camera types and unknown types leave both image slots unchanged.
  if (type != kScreenShareImageCapturer && type != kStaticImageCapturer) return;
  std::shared_ptr<RtcImageCapturer> previous;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::shared_ptr<RtcImageCapturer>& slot =
        type == kScreenShareImageCapturer ? imageCapturer_ : staticImageCapturer_;
    previous = std::move(slot);
    slot = capturer;
  }
  // Putting the same capturer in again must not clear its delegate, hence the comparison. The
  // delegate calls run outside mutex_, so they may call back into this object.
  if (previous && previous != capturer && previous->imageCapturerDelegate() == this) {
    previous->setImageCapturerDelegate(nullptr);
  }
  capturer->setImageCapturerDelegate(this);
}

// Camera slots are emptied at once but their preview layers go later, in a block on the
// dispatcher. Image slots are emptied here and their capturer is detached at the end.
void RtcCapturer::setVideoCapturer(std::nullptr_t, int32_t type) {
  std::shared_ptr<RtcImageCapturer> previous;
  switch (type) {
    case kOwnCameraCapturer:
    case kFrameworkCameraCapturer:
    case kSettingCameraCapturer: {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (type == kOwnCameraCapturer) modifyCameraVideoCapturer_.reset();
        if (type == kFrameworkCameraCapturer) cameraVideoCapturer_.reset();
        if (type == kSettingCameraCapturer) settingCameraVideoCapturer_.reset();
      }
      // The previews go on the capture-session dispatcher, after the session
      // changes queued before.
      std::weak_ptr<RtcCapturer> weak = weak_from_this();
      // Held by a local and by the block itself, because with the slot now empty there may be no
      // capturer left to hold the queue.
      std::shared_ptr<SerialQueue> dispatcher = RtcCaptureSessionDispatcher();
      dispatcher->Async([dispatcher, weak, type] {
        (void)dispatcher;  // the queue lives until this block ran
        // If the registry has gone first, its layers went with it and nothing is left to clear.
        std::shared_ptr<RtcCapturer> self = weak.lock();
        if (!self) return;
        // The layers end after the lock (they take their sinks off).
        std::shared_ptr<RtcPreviewLayer> dropped[2];
        // Comes after the array for the same reason as in the camera overload: the lock ends
        // before the layers do.
        std::lock_guard<std::mutex> lock(self->mutex_);
        if (type == kOwnCameraCapturer) {
          RtcLog("weakSelf.captureVideoPreviewLayer=nil; begin");
          dropped[0] = std::move(self->captureVideoPreviewLayer_);
          RtcLog("weakSelf.captureVideoPreviewLayer=nil; end");
        } else if (type == kFrameworkCameraCapturer) {
          dropped[0] = std::move(self->captureVideoPreviewLayer_);
          dropped[1] = std::move(self->settingCaptureVideoPreviewLayer_);
        } else {
          RtcLog("weakSelf.settingCaptureVideoPreviewLayer=nil; begin");
          dropped[0] = std::move(self->settingCaptureVideoPreviewLayer_);
          RtcLog("weakSelf.settingCaptureVideoPreviewLayer=nil; end");
        }
      });
      break;
    }
    case kScreenShareImageCapturer: {
      std::lock_guard<std::mutex> lock(mutex_);
      // The braces of the case end the lock, so the delegate is cleared below without mutex_ held.
      previous = std::move(imageCapturer_);
      break;
    }
    case kStaticImageCapturer: {
      std::lock_guard<std::mutex> lock(mutex_);
      previous = std::move(staticImageCapturer_);
      break;
    }
    default:
      break;
  }
  // A capturer that left its slot no longer reports here.
  if (previous && previous->imageCapturerDelegate() == this) previous->setImageCapturerDelegate(nullptr);
}

std::shared_ptr<RtcCameraVideoCapturer> RtcCapturer::modifyCameraVideoCapturer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return modifyCameraVideoCapturer_;
}

std::shared_ptr<RtcCameraVideoCapturer> RtcCapturer::cameraVideoCapturer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cameraVideoCapturer_;
}

std::shared_ptr<RtcCameraVideoCapturer> RtcCapturer::settingCameraVideoCapturer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return settingCameraVideoCapturer_;
}

std::shared_ptr<RtcImageCapturer> RtcCapturer::imageCapturer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return imageCapturer_;
}

std::shared_ptr<RtcImageCapturer> RtcCapturer::staticImageCapturer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return staticImageCapturer_;
}

// ---------------------------------------------------------------- previews and sessions

std::shared_ptr<RtcPreviewLayer> RtcCapturer::cameraCapturerPreviewLayer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return captureVideoPreviewLayer_;
}

std::shared_ptr<RtcPreviewLayer> RtcCapturer::settingCameraCapturerPreviewLayer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return settingCaptureVideoPreviewLayer_;
}

std::shared_ptr<RtcCaptureSession> RtcCapturer::cameraCapturerSession() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The own camera takes precedence over the framework camera when both slots are filled; the
  // settings camera does not count here.
  if (modifyCameraVideoCapturer_) return modifyCameraVideoCapturer_->captureSession();
  if (cameraVideoCapturer_) return cameraVideoCapturer_->captureSession();
  return nullptr;
}

bool RtcCapturer::isCameraCapturerRunning() const {
  std::shared_ptr<RtcCaptureSession> session = cameraCapturerSession();
  return session && session->isRunning();
}

bool RtcCapturer::isSettingCameraCapturerRunning() const {
  std::shared_ptr<RtcCameraVideoCapturer> capturer = settingCameraVideoCapturer();
  // Keeps its own reference, so the session stays alive for the check even if the slot is cleared
  // meanwhile.
  const std::shared_ptr<RtcCaptureSession> session = capturer ? capturer->captureSession() : nullptr;
  return session && session->isRunning();
}

// Detaches the layer from its session but leaves it in its slot with its sinks, so a later
// setSession() can bring the preview back. The block holds the layer, which therefore survives a
// change of the slot.
void RtcCapturer::destroyCameraCapturerPreviewLayer() {
  std::shared_ptr<RtcPreviewLayer> layer = cameraCapturerPreviewLayer();
  if (!layer) return;
  std::shared_ptr<SerialQueue> dispatcher = RtcCaptureSessionDispatcher();
  dispatcher->Async([dispatcher, layer] {
    (void)dispatcher;  // the queue lives until this block ran
    layer->setSession(nullptr);
  });
}

// ---------------------------------------------------------------- still image

std::shared_ptr<const RtcPicture> RtcCapturer::staticImage() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return staticImage_;
}

void RtcCapturer::setStaticImage(std::shared_ptr<const RtcPicture> image) {
  std::lock_guard<std::mutex> lock(mutex_);
  staticImage_ = std::move(image);
}

void RtcCapturer::setIsVerticalOrientation(bool vertical) {
  isVerticalOrientation_ = vertical;
  // The getter has released mutex_ before the capturer is called.
  if (std::shared_ptr<RtcImageCapturer> capturer = staticImageCapturer()) capturer->setIsVertical(vertical);
}

int32_t RtcCapturer::getCPUNumber() {
  const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf returns -1 on failure; one processor is then assumed, which leads to the slower
  // desktop interval.
  return count > 0 ? static_cast<int32_t>(count) : 1;
}

void RtcCapturer::initWithConfig(std::shared_ptr<RtcCapturerConfigData>, StateBlock) { desktopCapturerState_ = 1; }

void* RtcCapturer::requestImageWithType(RtcImageCapturer&, int32_t) { return nullptr; }

void RtcCapturer::startedWithFrameRate(RtcImageCapturer&, int32_t level) {
  RtcLog("rtcImageCapturer:startedWithFrameRate:%d", level);
}

// ---------------------------------------------------------------- desktop capture

std::shared_ptr<SerialQueue> RtcCapturer::desktopQueue() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Made on first need and kept across stops, so later starts reuse it.
  if (!dispatchQueue_) dispatchQueue_ = std::make_shared<SerialQueue>(kCapDesktopQueueLabel);
  return dispatchQueue_;
}

void RtcCapturer::startDesktopTimer(int64_t intervalMs) {
  // Fetched before the lock below, since desktopQueue() takes mutex_ itself and a std::mutex must
  // not be locked twice by one thread.
  std::shared_ptr<SerialQueue> queue = desktopQueue();
  std::lock_guard<std::mutex> lock(mutex_);
  // Decided under the same lock that stores the timer, so two starts at once leave one timer. A
  // later start keeps the interval of the first.
  if (screenShotTimer_ != 0) return;
  std::weak_ptr<RtcCapturer> weak = weak_from_this();
  const std::chrono::milliseconds period(intervalMs);
  // The weak reference keeps the timer from holding the object alive.
  screenShotTimer_ = queue->StartTimer(period, period, [weak] {
    if (std::shared_ptr<RtcCapturer> self = weak.lock()) self->desktopScreenShotTick();
  });
  screenShotIntervalMs_ = intervalMs;
}

void RtcCapturer::startDesktopCapturerWithExcludedWindowId(int64_t windowId) {
  // Stored before the check for a running timer, so a capture in progress takes up the new window
  // at its next tick without a restart.
  excludedWindowId_ = windowId;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (screenShotTimer_ != 0) return;
  }
  const int32_t cpuNumber = getCPUNumber();
  RtcLog("startDesktopCapturerWithExcludedWindowId cpunumber:%d", cpuNumber);
  // Five or more processors get a tick every 100 ms, about 10 pictures a second; with four it is
  // 200 ms, about 5 a second.
  startDesktopTimer(cpuNumber >= 5 ? 100 : 200);
}

bool RtcCapturer::startDesktopCapturer() {
  if (std::shared_ptr<RtcImageCapturer> capturer = imageCapturer()) capturer->isSyncSendData = true;
  // 0 stands for no excluded window, so a window set by an earlier start is dropped.
  excludedWindowId_ = 0;
  startDesktopTimer(200);
  return true;
}

bool RtcCapturer::startDesktopCapturer(StateBlock) { return startDesktopCapturer(); }

void RtcCapturer::stopDesktopCapturer() {
  std::shared_ptr<SerialQueue> queue;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dispatchQueue_ && screenShotTimer_ != 0) dispatchQueue_->CancelTimer(screenShotTimer_);
    screenShotTimer_ = 0;
    screenShotIntervalMs_ = 0;
    // Copied rather than moved: the queue remains for the next start.
    queue = dispatchQueue_;
  }
  excludedWindowId_ = 0;
  // The layer's capturer holds the display's connection: it goes with the
  // capture (after a tick that may be running), the next start makes a new
  // one.
  auto release = [this] {
    desktopCapturer_.reset();
    desktopCapturerExcluded_ = 0;
  };
  // Waits without mutex_, because a tick running on the queue takes that mutex and both would
  // otherwise wait for each other. Waiting also keeps the captured this valid. Without a queue no
  // tick has run, so there is no capturer to release.
  if (queue) queue->Sync(release);
}

bool RtcCapturer::isDesktopCapturerRunning() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return screenShotTimer_ != 0;
}

int64_t RtcCapturer::desktopCaptureIntervalMs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return screenShotIntervalMs_;
}

// Takes a single picture outside the timer's rhythm. It goes through the same queue as the ticks,
// so the two cannot use the screen capturer at the same time.
void RtcCapturer::desktopScreenShot() {
  if (!imageCapturer()) {
    RtcLog("rtcCapturer.imageCapturer==nil");
    return;
  }
  std::weak_ptr<RtcCapturer> weak = weak_from_this();
  desktopQueue()->Async([weak] {
    if (std::shared_ptr<RtcCapturer> self = weak.lock()) self->desktopScreenShotOnQueue();
  });
}

void RtcCapturer::desktopScreenShotTick() {
  if (!imageCapturer()) {
    RtcLog("rtcCapturer.imageCapturer==nil");
    return;
  }
  // The timer already runs on the desktop queue, so the work is done in place instead of being
  // posted again.
  desktopScreenShotOnQueue();
}

void RtcCapturer::desktopScreenShotOnQueue() {
  // Read again although the callers checked, because the slot may have been emptied before a
  // posted block ran. The reference keeps the capturer alive until the frame is handed over.
  std::shared_ptr<RtcImageCapturer> capturer = imageCapturer();
  if (!capturer) return;
  // The layer's capturer leaves out the window it was made for: a new
  // excluded window makes a new capturer from this tick on where the backend
  // leaves windows out. One that cannot keeps its capturer (a new PipeWire
  // capturer would ask the user again) and the window stays in.
  const uint64_t excluded = static_cast<uint64_t>(static_cast<uint32_t>(excludedWindowId_.load()));
  if (desktopCapturer_ && desktopCapturerExcluded_ != excluded && !desktopCapturer_->excludesWindows()) {
    // Recorded as if it had been applied: the test below then keeps the present capturer, and the
    // message comes once per change of window instead of at each tick.
    desktopCapturerExcluded_ = excluded;
    if (excluded != 0) {
      RtcLog("RtcCapturer desktopScreenShot the %s capturer cannot leave windows out: window %llu stays in",
             desktopCapturer_->backend(), static_cast<unsigned long long>(excluded));
    }
  }
  if (!desktopCapturer_ || desktopCapturerExcluded_ != excluded) {
    DesktopCapturerFactory factory;
    {
      // The factory is copied under the lock and called without it, so making a capturer, which
      // may take long, does not block the getters.
      std::lock_guard<std::mutex> lock(mutex_);
      factory = desktopCapturerFactory_;
    }
    rtcf::DesktopCaptureOptions options;
    options.withCursor = true;
    options.excludedWindow = excluded;
    desktopCapturer_ = factory ? factory(options) : rtcf::DesktopCapturer::CreateScreenCapturer(options);
    desktopCapturerExcluded_ = excluded;
    if (!desktopCapturer_) {
      desktopCapturerExcludesWindows_ = false;
      // Logged for the first failure in a row only. desktopCapturer_ stays null, so each later
      // tick tries again, and a success re-arms the message.
      if (!desktopCapturerFailed_) RtcLog("RtcCapturer desktopScreenShot no screen capturer");
      desktopCapturerFailed_ = true;
      return;
    }
    desktopCapturerFailed_ = false;
    // Copied to an atomic so that desktopCapturerExcludesWindows() can be asked from other threads
    // without touching the capturer, which belongs to the queue.
    desktopCapturerExcludesWindows_ = desktopCapturer_->excludesWindows();
    RtcLog("RtcCapturer desktopScreenShot capturer:%s excludedWindowId:%llu", desktopCapturer_->backend(),
           static_cast<unsigned long long>(excluded));
    if (excluded != 0 && !desktopCapturer_->excludesWindows()) {
      RtcLog("RtcCapturer desktopScreenShot the %s capturer cannot leave windows out: window %llu stays in",
             desktopCapturer_->backend(), static_cast<unsigned long long>(excluded));
    }
  }
  std::shared_ptr<const rtcf::DesktopFrame> frame = desktopCapturer_->captureFrame();
  if (!frame) return;  // the next tick tries again
  capturer->captureImageRef(frame, true);
}

void RtcCapturer::setDesktopCapturerFactoryForTesting(DesktopCapturerFactory factory) {
  std::lock_guard<std::mutex> lock(mutex_);
  desktopCapturerFactory_ = std::move(factory);
}

// An empty block run with Sync returns once the blocks queued before it are done.
void RtcCapturer::flushDesktopQueueForTesting() { desktopQueue()->Sync([] {}); }

bool RtcCapturer::desktopCapturerExcludesWindows() const { return desktopCapturerExcludesWindows_.load(); }

}  // namespace mtrtcmp
