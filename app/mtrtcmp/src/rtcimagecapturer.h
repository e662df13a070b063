// RtcImageCapturer: a video capturer that turns still pictures into a video
// stream for a video source of the layer.
//
// Two uses: the screen-share capturer gets one desktop picture per tick of
// the capture manager and sends it at once (synchronous mode), fitted into
// the stream's size; the still-image capturer gets one picture (shown while
// the camera is off) and its send timer repeats it. Every picture becomes a
// frame content (RtcPixelBuffer: the drawn picture with the size the stream
// should carry); sending converts it to I420 and pushes it into the source.
// It can also save the picture it received, the content it sends, and a raw
// YUV dump of the sent frames, into the directory the diagnostics give it.
//
// Threads: synchronous inputs run on the caller's thread (the capture
// manager's desktop queue); in timer mode conversions and sends run on the
// capturer's own serial queue "com.quorvan.rtcimagecapturer".

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "dispatchqueue.h"
#include "imagefile.h"
#include "rtcframework/rtcframework.h"

namespace mtrtcmp {

class RtcImageCapturer;

// What the capturer tells its owner (the capture manager).
class RtcImageCapturerDelegate {
 public:
  virtual ~RtcImageCapturerDelegate() = default;
  // Never called by the capturer.
  virtual void* requestImageWithType(RtcImageCapturer& capturer, int32_t type) = 0;
  // Once per start, with the frame-rate level.
  virtual void startedWithFrameRate(RtcImageCapturer& capturer, int32_t level) = 0;
};

// A frame's content: a drawn picture and what of it the frame carries. The
// frame is the crop rectangle of the picture scaled to the adapted size.
struct RtcPixelBuffer {
  std::shared_ptr<const RtcPicture> picture;
  int adaptedWidth = 0;
  int adaptedHeight = 0;
  int cropX = 0;
  int cropY = 0;
  int cropWidth = 0;
  int cropHeight = 0;
  // Letterboxed content (canvasWidth > 0): the picture lies unscaled at
  // (drawX, drawY) of a canvas of this size, black elsewhere, and the whole
  // canvas is the frame (the crop is the canvas). No canvas is drawn: the
  // picture alone is scaled into the frame and the bands are filled.
  int canvasWidth = 0;
  int canvasHeight = 0;
  int drawX = 0;
  int drawY = 0;

  // The whole picture at its own size (the plain wrapper).
  static std::shared_ptr<RtcPixelBuffer> initWithPixelBuffer(std::shared_ptr<const RtcPicture> picture);
  static std::shared_ptr<RtcPixelBuffer> initWithPixelBuffer(std::shared_ptr<const RtcPicture> picture,
                                                             int adaptedWidth, int adaptedHeight, int cropWidth,
                                                             int cropHeight, int cropX, int cropY);
  static std::shared_ptr<RtcPixelBuffer> initWithLetterbox(std::shared_ptr<const RtcPicture> picture,
                                                           int canvasWidth, int canvasHeight, int drawX, int drawY,
                                                           int adaptedWidth, int adaptedHeight);
  int width() const { return adaptedWidth; }
  int height() const { return adaptedHeight; }
  // The frame in I420 (made once, then kept: the timer resends it).
  std::shared_ptr<const rtcf::I420Buffer> toI420() const;

 private:
  std::shared_ptr<const rtcf::I420Buffer> letterboxToI420() const;

  mutable std::mutex mutex_;
  mutable std::shared_ptr<const rtcf::I420Buffer> i420_;
};

// The geometry of one desktop picture's conversion.
struct RtcImageFitPlan {
  bool valid = false;      // false: a zero-sized picture (refused)
  int bufferWidth = 0;     // the drawn buffer
  int bufferHeight = 0;
  int drawX = 0;           // where the picture goes in it, and its drawn size
  int drawY = 0;
  int drawWidth = 0;
  int drawHeight = 0;
  bool plainWrapper = false;  // wrapped at its own size
  int adaptedWidth = 0;
  int adaptedHeight = 0;
  int cropWidth = 0;
  int cropHeight = 0;
};

class RtcImageCapturer : public std::enable_shared_from_this<RtcImageCapturer> {
 public:
  RtcImageCapturer();
  // The video source it feeds from the start (the source is not owned).
  explicit RtcImageCapturer(std::shared_ptr<rtcf::VideoSource> delegate);
  ~RtcImageCapturer();
  RtcImageCapturer(const RtcImageCapturer&) = delete;
  RtcImageCapturer& operator=(const RtcImageCapturer&) = delete;

  // The video source (the framework capturer's delegate); cleared by stop.
  void setDelegate(std::shared_ptr<rtcf::VideoSource> source);
  std::shared_ptr<rtcf::VideoSource> delegate() const;
  void setImageCapturerDelegate(RtcImageCapturerDelegate* delegate);  // not owned
  RtcImageCapturerDelegate* imageCapturerDelegate() const { return imageCapturerDelegate_.load(); }

  // ---- start and stop
  void startCapture() { startCapture(0); }
  // Levels 0..3: 30, 20, 15, 5 frames a second (timer intervals 0.034, 0.05,
  // 0.067, 0.2 s); any other level keeps the rate and uses 0.034 s.
  void startCapture(int32_t level);
  void stopCapture();

  // ---- inputs
  // The still image. The same picture object as the last one is not
  // converted again; null clears the content.
  void captureImage(std::shared_ptr<const RtcPicture> image);
  // A desktop picture (the cursor is drawn in by the layer's capturer when
  // it was made with the cursor; the flag says the picture has one).
  void captureImageRef(std::shared_ptr<const RtcPicture> image, bool withCursor);
  void captureImageRef(std::shared_ptr<const RtcPicture> image) { captureImageRef(std::move(image), false); }
  // A ready picture as frame content at its own size (the flag is ignored).
  void capturePixelBufferRef(std::shared_ptr<const RtcPicture> buffer, bool withCursor);
  void capturePixelBufferRef(std::shared_ptr<const RtcPicture> buffer) { capturePixelBufferRef(std::move(buffer), false); }
  // Sends the current content once.
  void sendData();

  // ---- snapshots and dumps
  // One-shot: save the next received desktop picture ("CaptureImage.jpg",
  // JPEG) or the next converted content ("SendImage.png", PNG).
  void saveCaptureImage();
  void saveSendImage();
  // Append every sent frame as I420 to "SendBuffer.yuv" (one file per
  // process, opened on the first dump, closed by a stop with the flag set).
  void startSaveSendBufferYuv();
  void stopSaveSendBufferYuv();
  // The directory the files go to (process-wide; the diagnostics set it to
  // a directory they made). Empty: nothing is written.
  static void setPathOfImageCapturerSaved(const std::string& directory);
  static std::string pathOfImageCapturerSaved();
  // Tests: whether the process-wide YUV dump file is open.
  static bool isSaveSendBufferYuvFileOpenForTesting();

  void setIsVertical(bool vertical) {}

  // ---- the fit rules (pure)
  // Desktop picture W x H into the stream size cw x ch: with size fitting
  // (optionally screen-cast), or letterboxed.
  static RtcImageFitPlan planDesktopPicture(int width, int height, double capturerWidth, double capturerHeight,
                                            bool adaptSendFrameSize, bool screenCast);
  // A level's send frame rate (-1: the rate stays) and its timer interval.
  static int32_t frameRateOfLevel(int32_t level);
  static int64_t intervalNsOfLevel(int32_t level);

  // ---- properties
  bool isStarted() const { return isStarted_.load(); }
  std::atomic<bool> isSyncSendData{false};
  std::atomic<bool> isAdaptSendFrameSize{false};
  std::atomic<bool> isScreenCast{false};
  std::atomic<bool> isAdaptSourceFrameRate{false};
  std::atomic<int32_t> maxSourceFrameRate{0};
  std::atomic<int32_t> sendFrameRate{0};
  void setImageCapturerSize(double width, double height);
  std::pair<double, double> imageCapturerSize() const;
  int32_t lastSendFrameWidth() const { return lastSendFrameWidth_.load(); }
  int32_t lastSendFrameHeight() const { return lastSendFrameHeight_.load(); }
  std::shared_ptr<RtcPixelBuffer> rtcPixelBuffer() const;
  std::shared_ptr<const RtcPicture> lastImage() const;
  bool isSaveCaptureImage() const { return isSaveCaptureImage_.load(); }
  bool isSaveSendImage() const { return isSaveSendImage_.load(); }
  bool isSaveSendBufferYuv() const { return isSaveSendBufferYuv_.load(); }
  uint64_t framesSent() const { return framesSent_.load(); }
  // Tests: waits until the capturer's own queue has run what was queued.
  void flushForTesting();

 private:
  void dispatchCaptureImage(std::shared_ptr<const RtcPicture> image);
  void dispatchCaptureImageRef(const std::shared_ptr<const RtcPicture>& image, bool withCursor);
  void clearData();
  void initCapturerTimer(int64_t intervalNs);
  void destroyCapturerTimer();
  void saveCaptureImageToLocal(const RtcPicture& picture);
  void saveSendImageToLocal(const RtcPicture& picture);
  void saveYuvToFile(const rtcf::I420Buffer& frame);
  void setContent(std::shared_ptr<RtcPixelBuffer> content);

  std::atomic<bool> isStarted_{false};
  std::atomic<RtcImageCapturerDelegate*> imageCapturerDelegate_{nullptr};
  std::atomic<int32_t> lastSendFrameWidth_{0};
  std::atomic<int32_t> lastSendFrameHeight_{0};
  std::atomic<bool> isSaveCaptureImage_{false};
  std::atomic<bool> isSaveSendImage_{false};
  std::atomic<bool> isSaveSendBufferYuv_{false};
  std::atomic<uint64_t> framesSent_{0};

  mutable std::mutex mutex_;  // guards what follows
  std::weak_ptr<rtcf::VideoSource> delegate_;
  double capturerWidth_ = 0;
  double capturerHeight_ = 0;
  std::shared_ptr<RtcPixelBuffer> rtcPixelBuffer_;
  std::shared_ptr<const RtcPicture> lastImage_;
  std::shared_ptr<SerialQueue> dispatchQueue_;
  SerialQueue::TimerId dispatchSource_ = 0;
};

}  // namespace mtrtcmp
