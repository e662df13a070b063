// RtcCameraVideoCapturer: the engine's own camera capturer over the layer's
// camera module (rtcf::GetCameraModule(): the V4L2 module in the program, a
// test module in the tests). It opens the chosen camera in a chosen format at
// a chosen rate, hands every picture to its delegate (a video source) and to
// the preview sinks of its capture session, and restarts the session once
// after a runtime error.
//
// Threads: every session change (start, stop, recovery) runs on the one
// capture-session dispatcher, a serial queue shared by every capturer and by
// the capture manager's preview clearing, so they never overlap. Pictures
// arrive on the module's capture thread (the capturer's frame queue) and are
// delivered there. Session notices (runtime error, started, stopped) come on
// the thread that raises them and only log and queue work on the dispatcher.

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dispatchqueue.h"
#include "rtcframework/rtcframework.h"

namespace mtrtcmp {

// A pixel format's FourCC (the layer's byte order).
constexpr uint32_t RtcFourCC(char a, char b, char c, char d) { return rtcf::CameraFourCC(a, b, c, d); }

// Capture-manager types of the camera capturers: the meeting camera and the
// settings-window preview.
inline constexpr int32_t kRtcMeetingCameraType = 0;
inline constexpr int32_t kRtcSettingCameraType = 3;

// The serial queue "com.quorvan.rtccapturesession" on which every camera
// session change runs; one at a time, made on first use and ended when the
// last holder lets it go (hold it in a block queued from elsewhere).
std::shared_ptr<SerialQueue> RtcCaptureSessionDispatcher();

class RtcCameraVideoCapturer;

// A camera capturer's capture session: the camera input, its active format
// and rate, and the module's running capture. One per capturer for its whole
// life. Its previews are frame sinks (the capture manager's preview layers
// register them).
class RtcCaptureSession {
 public:
  using FrameSink = std::function<void(const rtcf::CameraFrame& frame)>;

  RtcCaptureSession();
  ~RtcCaptureSession();  // stops the module's capture
  RtcCaptureSession(const RtcCaptureSession&) = delete;
  RtcCaptureSession& operator=(const RtcCaptureSession&) = delete;

  // Whether the module delivers pictures now (any thread).
  bool isRunning() const { return running_.load(); }
  // Every picture of the session from now on, on the capture thread, until
  // removed. Returns the sink's handle (never 0).
  int addFrameSink(FrameSink sink);
  void removeFrameSink(int handle);

  // The camera input (none: the session runs without pictures).
  std::optional<rtcf::CameraDevice> input() const;
  // The device's active format and frame rate (1 / minimum frame duration).
  std::optional<rtcf::CameraFormat> activeFormat() const;
  int64_t activeFps() const;

  // ---- used by the capturer, on the capture-session dispatcher
  void setInput(std::optional<rtcf::CameraDevice> device);
  void setActiveFormat(const rtcf::CameraFormat& format, int64_t fps);
  // Opens the input in the active format: "started" on success, a runtime
  // error when the module refuses. Again while running: nothing.
  void startRunning();
  void stopRunning();

 private:
  friend class RtcCameraVideoCapturer;
  class Output;  // the module's sink: pictures and errors

  void deliver(const rtcf::CameraFrame& frame);
  void failed(const std::string& error);

  // The notices' receiver: set by the capturer, cleared by its destructor
  // (which waits for a notice or picture being handed over).
  std::mutex observerMu_;
  RtcCameraVideoCapturer* observer_ = nullptr;
  mutable std::mutex mu_;
  std::optional<rtcf::CameraDevice> input_;
  std::optional<rtcf::CameraFormat> format_;
  int64_t fps_ = 0;
  std::unique_ptr<Output> output_;
  std::unique_ptr<rtcf::CameraCapture> capture_;
  std::atomic<bool> running_{false};
  std::mutex sinkMu_;
  std::map<int, std::shared_ptr<FrameSink>> sinks_;
  int nextSink_ = 1;
};

class RtcCameraVideoCapturer : public std::enable_shared_from_this<RtcCameraVideoCapturer> {
 public:
  // Completion of a start: an empty text on success, else the error.
  using StartCompletion = std::function<void(const std::string& error)>;
  using StopCompletion = std::function<void()>;

  // Without a delegate, with a new session.
  static std::shared_ptr<RtcCameraVideoCapturer> init();
  static std::shared_ptr<RtcCameraVideoCapturer> initWithDelegate(std::shared_ptr<rtcf::VideoSource> delegate);
  // Null when the session cannot take the output (no pixel format to ask for).
  static std::shared_ptr<RtcCameraVideoCapturer> initWithDelegate(std::shared_ptr<rtcf::VideoSource> delegate,
                                                                  std::shared_ptr<RtcCaptureSession> session);
  ~RtcCameraVideoCapturer();
  RtcCameraVideoCapturer(const RtcCameraVideoCapturer&) = delete;
  RtcCameraVideoCapturer& operator=(const RtcCameraVideoCapturer&) = delete;

  // The cameras of the module, and a camera's formats (empty without a module).
  static std::vector<rtcf::CameraDevice> captureDevices();
  static std::vector<rtcf::CameraFormat> supportedFormatsForDevice(const rtcf::CameraDevice& device);
  // The pixel formats the picture path takes, in the output's order.
  static const std::vector<uint32_t>& supportedPixelFormats();

  // Starts on the dispatcher; the completion (optional) runs there, not at
  // all when a capture already runs.
  void startCaptureWithDevice(const rtcf::CameraDevice& device, const rtcf::CameraFormat& format, int64_t fps,
                              StartCompletion completion = {});
  // Stops on the dispatcher; the completion (optional) runs there, not at
  // all when nothing runs.
  void stopCaptureWithCompletionHandler(StopCompletion completion = {});
  void stopCapture() { stopCaptureWithCompletionHandler(); }
  std::optional<rtcf::CameraDevice> currentRunningDevice() const;

  // The video source the pictures go to (held weakly); none: only previews.
  std::shared_ptr<rtcf::VideoSource> delegate() const;
  void setDelegate(std::shared_ptr<rtcf::VideoSource> delegate);

  const std::shared_ptr<RtcCaptureSession>& captureSession() const { return session_; }
  uint32_t preferredOutputPixelFormat() const { return preferredOutputPixelFormat_; }
  uint32_t outputPixelFormat() const { return outputPixelFormat_.load(); }
  int64_t rotation() const { return 0; }
  bool isRunning() const { return isRunning_.load(); }
  bool willBeRunning() const { return willBeRunning_.load(); }
  bool hasRetriedOnFatalError() const { return hasRetriedOnFatalError_.load(); }

  // ---- the output's pictures (frame queue) and the session's notices
  void captureOutputDidOutputSampleBuffer(const rtcf::CameraFrame& frame);
  void handleCaptureSessionRuntimeError(const std::string& error);
  void handleCaptureSessionDidStartRunning();
  void handleCaptureSessionDidStopRunning();

 private:
  RtcCameraVideoCapturer() = default;
  bool setupCaptureSession(std::shared_ptr<RtcCaptureSession> session);
  void handleFatalError();
  void handleNonFatalError();
  // Logs how many pictures the run without a delegate dropped, if any, and
  // starts counting afresh.
  void logDroppedWithoutDelegate();

  std::shared_ptr<SerialQueue> dispatcher_;
  std::shared_ptr<RtcCaptureSession> session_;
  mutable std::mutex delegateMu_;
  std::weak_ptr<rtcf::VideoSource> delegate_;
  mutable std::mutex deviceMu_;
  std::optional<rtcf::CameraDevice> currentDevice_;
  uint32_t preferredOutputPixelFormat_ = 0;
  std::atomic<uint32_t> outputPixelFormat_{0};
  std::atomic<bool> isRunning_{false};
  std::atomic<bool> willBeRunning_{false};
  std::atomic<bool> hasRetriedOnFatalError_{false};
  // Pictures dropped since the delegate went (or before it came).
  std::atomic<uint64_t> droppedWithoutDelegate_{0};
};

}  // namespace mtrtcmp
