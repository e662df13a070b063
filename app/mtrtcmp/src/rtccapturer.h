// RtcCapturer: the process-wide registry of the video capturers that feed the
// engine, and the producer of the desktop (screen-share) frames.
//
// The engine registers its capturers by type (0 own camera capturer, 1 the
// framework's camera capturer, 2 screen-share image capturer, 3 the settings
// preview's camera capturer, 4 still-image capturer). The desktop reads the
// camera previews from here (frame-sink registrations on the camera
// capturer's capture session), asks whether a camera runs, sets the still image, and
// starts and stops the desktop capture: a timer on the serial queue
// "com.quorvan.rtcmacdesktopcapturer" takes one picture of the screen per
// tick through the layer's desktop capturer (X11, or PipeWire on Wayland;
// cursor drawn in), leaving out the excluded window where the backend can,
// and hands it to the screen-share image capturer.

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "dispatchqueue.h"
#include "imagefile.h"
#include "rtccameravideocapturer.h"
#include "rtcframework/rtcframework.h"
#include "rtcimagecapturer.h"

namespace mtrtcmp {

// A camera preview: the desktop's registrations of frame sinks on a camera
// capturer's capture session. Shown mirrored left to right, filling its area
// (aspect fill).
class RtcPreviewLayer {
 public:
  explicit RtcPreviewLayer(std::shared_ptr<RtcCaptureSession> session);
  ~RtcPreviewLayer();  // removes its sinks
  RtcPreviewLayer(const RtcPreviewLayer&) = delete;
  RtcPreviewLayer& operator=(const RtcPreviewLayer&) = delete;

  std::shared_ptr<RtcCaptureSession> session() const;
  // Detaches from the session (its sinks are removed) or attaches to another
  // one (the registered sinks move along).
  void setSession(std::shared_ptr<RtcCaptureSession> session);
  // A sink for the preview's pictures; the handle is the layer's own.
  int addFrameSink(RtcCaptureSession::FrameSink sink);
  void removeFrameSink(int handle);

  bool mirrored() const { return true; }      // scale (-1, 1)
  bool aspectFill() const { return true; }    // resize aspect fill

 private:
  struct Registration {
    RtcCaptureSession::FrameSink sink;
    int sessionHandle = 0;
  };
  mutable std::mutex mutex_;
  std::shared_ptr<RtcCaptureSession> session_;
  std::map<int, Registration> sinks_;
  int lastHandle_ = 0;
};

// Handed to initWithConfig, which does not keep it: nothing reads it.
struct RtcCapturerConfigData {
  std::string broadcastUploadExtension;
  uint64_t broadcastPort = 0;
};

class RtcCapturer : public RtcImageCapturerDelegate, public std::enable_shared_from_this<RtcCapturer> {
 public:
  enum CapturerType : int32_t {
    kOwnCameraCapturer = kRtcMeetingCameraType,
    kFrameworkCameraCapturer = 1,
    kScreenShareImageCapturer = 2,
    kSettingCameraCapturer = kRtcSettingCameraType,
    kStaticImageCapturer = 4,
  };
  using StateBlock = std::function<void(int32_t state)>;
  // Makes the layer's desktop capturer (tests put a fake one in).
  using DesktopCapturerFactory =
      std::function<std::unique_ptr<rtcf::DesktopCapturer>(const rtcf::DesktopCaptureOptions& options)>;

  // The one capture manager; made on the first call, null after
  // destroyInstance (not made again in the same process).
  static std::shared_ptr<RtcCapturer> sharedInstance();
  static void destroyInstance();
  // Tests only: lets sharedInstance make a new manager after destroyInstance.
  static void resetForTesting();

  RtcCapturer();
  ~RtcCapturer() override;
  RtcCapturer(const RtcCapturer&) = delete;
  RtcCapturer& operator=(const RtcCapturer&) = delete;

  // ---- capturer slots. Types 0, 1, 3 take camera capturers, 2 and 4 image
  // capturers; a capturer of the wrong kind, or an unknown type, is ignored.
  // A camera slot's previews are made on the caller's thread and cleared on
  // the capture-session dispatcher (ordered with the sessions' changes).
  void setVideoCapturer(std::shared_ptr<RtcCameraVideoCapturer> capturer, int32_t type);
  void setVideoCapturer(std::shared_ptr<RtcImageCapturer> capturer, int32_t type);
  void setVideoCapturer(std::nullptr_t, int32_t type);  // clears the slot
  std::shared_ptr<RtcCameraVideoCapturer> modifyCameraVideoCapturer() const;
  std::shared_ptr<RtcCameraVideoCapturer> cameraVideoCapturer() const;
  std::shared_ptr<RtcCameraVideoCapturer> settingCameraVideoCapturer() const;
  std::shared_ptr<RtcImageCapturer> imageCapturer() const;
  std::shared_ptr<RtcImageCapturer> staticImageCapturer() const;

  // ---- camera previews and sessions
  std::shared_ptr<RtcPreviewLayer> cameraCapturerPreviewLayer() const;
  std::shared_ptr<RtcPreviewLayer> settingCameraCapturerPreviewLayer() const;
  // The own camera capturer's session, else the framework capturer's.
  std::shared_ptr<RtcCaptureSession> cameraCapturerSession() const;
  bool isCameraCapturerRunning() const;
  bool isSettingCameraCapturerRunning() const;
  // Detaches the meeting preview from its session (on the capture-session
  // dispatcher).
  void destroyCameraCapturerPreviewLayer();

  // ---- desktop capture
  void startDesktopCapturerWithExcludedWindowId(int64_t windowId);
  bool startDesktopCapturer();
  // The state block is not kept: nothing calls it.
  bool startDesktopCapturer(StateBlock state);
  void stopDesktopCapturer();
  bool isDesktopCapturerRunning() const;
  int64_t excludedWindowId() const { return excludedWindowId_.load(); }
  // One tick: queues one picture of the screen onto the desktop queue.
  void desktopScreenShot();
  // The tick interval of the running desktop capture (0 while off).
  int64_t desktopCaptureIntervalMs() const;

  // ---- the still image and orientation
  std::shared_ptr<const RtcPicture> staticImage() const;
  void setStaticImage(std::shared_ptr<const RtcPicture> image);
  void setIsVerticalOrientation(bool vertical);
  bool isVerticalOrientation() const { return isVerticalOrientation_.load(); }

  static int32_t getCPUNumber();
  // Sets desktopCapturerState to 1; the configuration and the block are not
  // kept (nothing reads them).
  void initWithConfig(std::shared_ptr<RtcCapturerConfigData> config, StateBlock state);
  int32_t desktopCapturerState() const { return desktopCapturerState_.load(); }

  // RtcImageCapturerDelegate
  void* requestImageWithType(RtcImageCapturer& capturer, int32_t type) override;
  void startedWithFrameRate(RtcImageCapturer& capturer, int32_t level) override;

  // Tests: the desktop capturer's maker (null: the layer's screen capturer),
  // and a wait until the desktop queue has run the ticks queued so far.
  void setDesktopCapturerFactoryForTesting(DesktopCapturerFactory factory);
  void flushDesktopQueueForTesting();
  // Whether the current backend leaves the excluded window out (false while
  // none was made yet).
  bool desktopCapturerExcludesWindows() const;

 private:
  void startDesktopTimer(int64_t intervalMs);
  std::shared_ptr<SerialQueue> desktopQueue();
  // One timer tick, on the desktop queue: the screen-share capturer's check,
  // then the picture.
  void desktopScreenShotTick();
  void desktopScreenShotOnQueue();

  mutable std::mutex mutex_;  // guards the slots, layers, image, timer
  std::shared_ptr<RtcCameraVideoCapturer> modifyCameraVideoCapturer_;
  std::shared_ptr<RtcCameraVideoCapturer> cameraVideoCapturer_;
  std::shared_ptr<RtcImageCapturer> imageCapturer_;
  std::shared_ptr<RtcCameraVideoCapturer> settingCameraVideoCapturer_;
  std::shared_ptr<RtcImageCapturer> staticImageCapturer_;
  std::shared_ptr<RtcPreviewLayer> captureVideoPreviewLayer_;
  std::shared_ptr<RtcPreviewLayer> settingCaptureVideoPreviewLayer_;
  std::shared_ptr<const RtcPicture> staticImage_;
  std::atomic<bool> isVerticalOrientation_{false};
  std::atomic<int64_t> excludedWindowId_{0};
  std::shared_ptr<SerialQueue> dispatchQueue_;
  SerialQueue::TimerId screenShotTimer_ = 0;
  int64_t screenShotIntervalMs_ = 0;
  std::atomic<int32_t> desktopCapturerState_{0};
  DesktopCapturerFactory desktopCapturerFactory_;

  // On the desktop queue only: the layer's capturer and the window it was
  // made to leave out.
  std::unique_ptr<rtcf::DesktopCapturer> desktopCapturer_;
  uint64_t desktopCapturerExcluded_ = 0;
  bool desktopCapturerFailed_ = false;
  std::atomic<bool> desktopCapturerExcludesWindows_{false};
};

}  // namespace mtrtcmp
