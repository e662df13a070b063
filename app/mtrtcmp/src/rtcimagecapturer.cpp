// RtcImageCapturer: still pictures as a video stream (see rtcimagecapturer.h).

#include "rtcimagecapturer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "rtclog.h"

namespace mtrtcmp {

namespace {

// Turns 32-bit pictures into I420 video frames and pushes them to a video source. An input wraps
// its picture in an RtcPixelBuffer, which holds the picture and its geometry; the conversion waits
// until sendData asks for the frame. Pictures given to captureImage are stored on a serial queue
// and sent again at every timer tick, while captureImageRef and capturePixelBufferRef store and
// send on the caller's thread. startCapture must come first, as inputs are dropped until then;
// stopCapture detaches the source, so a new run needs setDelegate again. mutex_ guards content,
// last picture, source, size, queue and timer.
constexpr const char* kImgCapturerQueueLabel = "com.quorvan.rtcimagecapturer";
constexpr const char* kImgCaptureImageFile = "CaptureImage.jpg";
constexpr const char* kImgSendImageFile = "SendImage.png";
constexpr const char* kImgSendBufferFile = "SendBuffer.yuv";

// A function-local static is built on first use, by one thread only, so the lock exists whenever a
// caller needs it.
std::mutex& ImgSavedPathMutex() {
  static std::mutex mutex;
  return mutex;
}

// The reference may only be used while ImgSavedPathMutex is held; other code goes through
// pathOfImageCapturerSaved, which returns a copy.
std::string& ImgSavedPath() {
  static std::string path;
  return path;
}

// The YUV dump: one file per process, shared by every capturer.
struct ImgYuvDump {
  std::mutex mutex;
  // Negative while no file is open. The first dumped frame opens the file, and mutex covers both
  // the check and the writes.
  int fd = -1;
};

ImgYuvDump& ImgYuvDumpFile() {
  static ImgYuvDump dump;
  return dump;
}

// Putting fd back to -1 makes a second call harmless and lets the next dumped frame start a new
// file.
void ImgCloseYuvDump() {
  ImgYuvDump& dump = ImgYuvDumpFile();
  std::lock_guard<std::mutex> lock(dump.mutex);
  if (dump.fd >= 0) ::close(dump.fd);
  dump.fd = -1;
}

// The steady clock never steps back when the system time is changed, so frame timestamps keep
// their order.
int64_t ImgNowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A new picture of the buffer size, transparent black, with the source
// drawn at (x, y) unscaled (the parts outside the buffer are cut).
std::shared_ptr<RtcPicture> ImgDrawCentred(const RtcPicture& src, int bufferWidth, int bufferHeight, int x, int y) {
  auto out = std::make_shared<RtcPicture>();
  out->width = bufferWidth;
  out->height = bufferHeight;
  out->stride = bufferWidth * 4;
  out->captureTimeUs = src.captureTimeUs;
  out->pixels.assign(static_cast<size_t>(out->stride) * static_cast<size_t>(bufferHeight), 0);
  // The visible part in source coordinates. A source 100 wide drawn at x = -20 into a buffer 60
  // wide gives fromX 20 and toX 80: 60 pixels, landing at column 0.
  const int fromX = std::max(0, -x);
  const int toX = std::min(src.width, bufferWidth - x);
  const int fromY = std::max(0, -y);
  const int toY = std::min(src.height, bufferHeight - y);
  // Has to come before rowBytes: a negative difference would become a huge size_t. Rows need no
  // such check, since the loop then simply does not run.
  if (toX <= fromX) return out;
  const size_t rowBytes = static_cast<size_t>(toX - fromX) * 4;
  for (int row = fromY; row < toY; ++row) {
    const uint8_t* from = src.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(src.stride) +
                          static_cast<size_t>(fromX) * 4;
    uint8_t* to = out->pixels.data() + static_cast<size_t>(row + y) * static_cast<size_t>(out->stride) +
                  static_cast<size_t>(fromX + x) * 4;
    std::memcpy(to, from, rowBytes);
  }
  return out;
}

// Stretches the whole source to the new size without keeping the aspect ratio, so the caller
// passes a size that already has it. The source must hold its pixels; dispatchCaptureImageRef
// checks that beforehand.
std::shared_ptr<RtcPicture> ImgScaled(const RtcPicture& src, int width, int height) {
  auto out = std::make_shared<RtcPicture>();
  out->width = width;
  out->height = height;
  out->stride = width * 4;
  out->captureTimeUs = src.captureTimeUs;
  out->pixels.resize(static_cast<size_t>(out->stride) * static_cast<size_t>(height));
  rtcf::ScaleArgb(src.pixels.data(), src.stride, src.width, src.height, out->pixels.data(), out->stride, width,
                  height);
  return out;
}

}  // namespace

// ---------------------------------------------------------------- content

std::shared_ptr<RtcPixelBuffer> RtcPixelBuffer::initWithPixelBuffer(std::shared_ptr<const RtcPicture> picture) {
  // The size is read before the picture is moved away. A null picture gives 0 x 0, for which
  // toI420 answers null.
  const int width = picture ? picture->width : 0;
  const int height = picture ? picture->height : 0;
  return initWithPixelBuffer(std::move(picture), width, height, width, height, 0, 0);
}

std::shared_ptr<RtcPixelBuffer> RtcPixelBuffer::initWithPixelBuffer(std::shared_ptr<const RtcPicture> picture,
                                                                    int adaptedWidth, int adaptedHeight, int cropWidth,
                                                                    int cropHeight, int cropX, int cropY) {
  auto buffer = std::make_shared<RtcPixelBuffer>();
  buffer->picture = std::move(picture);
  buffer->adaptedWidth = adaptedWidth;
  buffer->adaptedHeight = adaptedHeight;
  buffer->cropWidth = cropWidth;
  buffer->cropHeight = cropHeight;
  buffer->cropX = cropX;
  buffer->cropY = cropY;
  return buffer;
}

// The canvas is never allocated: only its size and the picture's place on it, in canvas pixels,
// are kept. A positive canvas size is what makes toI420 take the letterbox path.
std::shared_ptr<RtcPixelBuffer> RtcPixelBuffer::initWithLetterbox(std::shared_ptr<const RtcPicture> picture,
                                                                  int canvasWidth, int canvasHeight, int drawX,
                                                                  int drawY, int adaptedWidth, int adaptedHeight) {
  auto buffer = initWithPixelBuffer(std::move(picture), adaptedWidth, adaptedHeight, canvasWidth, canvasHeight, 0, 0);
  buffer->canvasWidth = canvasWidth;
  buffer->canvasHeight = canvasHeight;
  buffer->drawX = drawX;
  buffer->drawY = drawY;
  return buffer;
}

// Called by toI420 with mutex_ held, after the picture, the adapted size and the canvas size were
// checked; the divisions below rely on a canvas that is not 0.
std::shared_ptr<const rtcf::I420Buffer> RtcPixelBuffer::letterboxToI420() const {
  const RtcPicture& p = *picture;
  // The canvas's transparent black as the conversion gives it.
  constexpr uint8_t kBandY = 16;
  constexpr uint8_t kBandChroma = 128;
  // Where the picture lands in the frame, on even rows and columns (the
  // chroma's 2 x 2 blocks then hold picture or band, never both).
  const double sx = static_cast<double>(adaptedWidth) / canvasWidth;
  const double sy = static_cast<double>(adaptedHeight) / canvasHeight;
  // Rounded, then lowered to an even number. A 1000 x 1000 picture at drawX 388 on a 1777 x 1000
  // canvas, sent as 1280 x 720: 388 * 0.7203 + 0.5 is 279.98, cut to 279, made even as 278.
  const int x = std::clamp(static_cast<int>(drawX * sx + 0.5) & ~1, 0, adaptedWidth & ~1);
  const int y = std::clamp(static_cast<int>(drawY * sy + 0.5) & ~1, 0, adaptedHeight & ~1);
  // Limited to the room right of x, so rounding can't push the picture over the frame's edge. In
  // the same example the picture becomes 720 x 720.
  const int w = std::max(0, std::min(static_cast<int>(p.width * sx + 0.5), adaptedWidth - x));
  const int h = std::max(0, std::min(static_cast<int>(p.height * sy + 0.5), adaptedHeight - y));
  // The frame before, when nobody holds it any longer, is written over: its
  // planes have the size already (the thread keeps one). Nobody writes into
  // a frame once it is handed out, so when the picture lands in the same
  // place of a frame of the same size the bands are still there: they are
  // filled only when the buffer is new or the place has changed.
  struct Place {
    int width, height, x, y, w, h;
    bool operator==(const Place&) const = default;
  };
  // One spare per thread, so it needs no lock of its own even when several buffers convert at the
  // same time.
  thread_local std::shared_ptr<rtcf::I420Buffer> spare;
  thread_local Place spareBands{};
  const Place place{adaptedWidth, adaptedHeight, x, y, w, h};
  // A count of 1 means that only this thread's spare still refers to the frame. A content that
  // caches it, or a receiver that kept it, raises the count, and a new buffer is made instead.
  const bool reused = spare && spare.use_count() == 1;
  std::shared_ptr<rtcf::I420Buffer> out = reused ? spare : std::make_shared<rtcf::I420Buffer>();
  if (!reused || !(spareBands == place) || out->width != adaptedWidth || out->height != adaptedHeight) {
    rtcf::FillI420Around(adaptedWidth, adaptedHeight, x, y, w, h, kBandY, kBandChroma, kBandChroma, out.get());
  }
  // Both are updated together, because the next call compares its place with spareBands to decide
  // whether the bands in spare can stay.
  spare = out;
  spareBands = place;
  // A very flat picture can round to nothing: 4000 x 1 sent as 1280 x 720 has a height of 0.32 +
  // 0.5, cut to 0. The frame is then bands only.
  if (w == 0 || h == 0) return out;
  if (w == p.width && h == p.height) {
    rtcf::ArgbToI420At(p.pixels.data(), p.stride, w, h, out.get(), x, y);
    return out;
  }
  // The scaled picture in a buffer the thread keeps from frame to frame.
  // Scaled before it is converted: converting the 1920 x 1080 picture first
  // and scaling the three planes (I420Scale, bilinear) was measured slower
  // (0.36-0.39 of a bare conversion against 0.56-0.58): the conversion's
  // chroma rows are most of a conversion's cost, and this way they run on
  // the smaller picture.
  thread_local std::vector<uint8_t> scaled;
  rtcf::ScaleArgbToI420At(p.pixels.data(), p.stride, p.width, p.height, w, h, out.get(), x, y, &scaled);
  return out;
}

// Converts on the first call and answers the cached frame afterwards, so timer ticks that repeat a
// picture cost no conversion. The lock is held throughout, so two threads asking at once convert
// once. A null answer is not cached.
std::shared_ptr<const rtcf::I420Buffer> RtcPixelBuffer::toI420() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (i420_) return i420_;
  if (!picture || !PictureHolds(*picture) || adaptedWidth <= 0 || adaptedHeight <= 0) return nullptr;
  if (canvasWidth > 0 && canvasHeight > 0) {
    i420_ = letterboxToI420();
    return i420_;
  }
  const RtcPicture& p = *picture;
  // The crop rectangle, kept inside the picture.
  const int x = std::clamp(cropX, 0, p.width - 1);
  // The origin is clamped first and the size then cut to what is left: in a picture 100 wide,
  // cropX 90 with cropWidth 50 leaves w = 10.
  const int y = std::clamp(cropY, 0, p.height - 1);
  const int w = std::clamp(cropWidth, 1, p.width - x);
  const int h = std::clamp(cropHeight, 1, p.height - y);
  const uint8_t* origin = p.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(p.stride) +
                          static_cast<size_t>(x) * 4;
  auto out = std::make_shared<rtcf::I420Buffer>();
  // Without scaling, the conversion reads straight from the picture; the picture's own stride
  // steps over the pixels outside the crop.
  if (w == adaptedWidth && h == adaptedHeight) {
    rtcf::ArgbToI420(origin, p.stride, w, h, out.get());
  } else {
    // Scaled first: the conversion then has the smaller picture (measured
    // faster than converting and scaling the planes).
    std::vector<uint8_t> scaled(static_cast<size_t>(adaptedWidth) * static_cast<size_t>(adaptedHeight) * 4);
    rtcf::ScaleArgb(origin, p.stride, w, h, scaled.data(), adaptedWidth * 4, adaptedWidth, adaptedHeight);
    rtcf::ArgbToI420(scaled.data(), adaptedWidth * 4, adaptedWidth, adaptedHeight, out.get());
  }
  i420_ = std::move(out);
  return i420_;
}

// ---------------------------------------------------------------- capturer

RtcImageCapturer::RtcImageCapturer() = default;

// The source is held weakly: the capturer does not keep it alive, and frames are no longer pushed
// once its owner lets go.
RtcImageCapturer::RtcImageCapturer(std::shared_ptr<rtcf::VideoSource> delegate) : delegate_(std::move(delegate)) {}

RtcImageCapturer::~RtcImageCapturer() {
  std::shared_ptr<SerialQueue> queue;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The timer is cancelled through the queue, so this has to happen before the queue is moved
    // out. The local pointer then lets go of the queue after mutex_ is unlocked.
    if (dispatchQueue_ && dispatchSource_ != 0) dispatchQueue_->CancelTimer(dispatchSource_);
    dispatchSource_ = 0;
    queue = std::move(dispatchQueue_);
  }
  // The last owner may let go inside a block of the capturer's own queue:
  // the queue then ends after that block.
}

void RtcImageCapturer::setDelegate(std::shared_ptr<rtcf::VideoSource> source) {
  std::lock_guard<std::mutex> lock(mutex_);
  delegate_ = std::move(source);
}

// Null when no source was set or when it has ended, so callers test the answer. The returned
// pointer keeps the source alive while it is in use.
std::shared_ptr<rtcf::VideoSource> RtcImageCapturer::delegate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return delegate_.lock();
}

// Not owned: the delegate has to stay alive for as long as it is set here. startCapture calls it
// on its caller's thread.
void RtcImageCapturer::setImageCapturerDelegate(RtcImageCapturerDelegate* delegate) {
  imageCapturerDelegate_ = delegate;
}

void RtcImageCapturer::setImageCapturerSize(double width, double height) {
  std::lock_guard<std::mutex> lock(mutex_);
  capturerWidth_ = width;
  capturerHeight_ = height;
}

// Both values are read under one lock, so a concurrent setImageCapturerSize can't mix an old width
// with a new height.
std::pair<double, double> RtcImageCapturer::imageCapturerSize() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {capturerWidth_, capturerHeight_};
}

// Answers a shared reference, so sendData can go on converting a content that another thread
// replaces meanwhile.
std::shared_ptr<RtcPixelBuffer> RtcImageCapturer::rtcPixelBuffer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rtcPixelBuffer_;
}

std::shared_ptr<const RtcPicture> RtcImageCapturer::lastImage() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastImage_;
}

void RtcImageCapturer::setContent(std::shared_ptr<RtcPixelBuffer> content) {
  std::lock_guard<std::mutex> lock(mutex_);
  rtcPixelBuffer_ = std::move(content);
}

// -1 marks an unknown level; startCapture then leaves sendFrameRate as it is.
int32_t RtcImageCapturer::frameRateOfLevel(int32_t level) {
  switch (level) {
    case 0:
      return 30;
    case 1:
      return 20;
    case 2:
      return 15;
    case 3:
      return 5;
    default:
      return -1;
  }
}

// Unlike frameRateOfLevel, an unknown level has a usable answer here, the 0.034 s of level 0. The
// float makes the result a few nanoseconds inexact, which initCapturerTimer rounds away.
int64_t RtcImageCapturer::intervalNsOfLevel(int32_t level) {
  float seconds = 0.034f;
  switch (level) {
    case 1:
      seconds = 0.05f;
      break;
    case 2:
      seconds = 0.067f;
      break;
    case 3:
      seconds = 0.2f;
      break;
    default:
      break;
  }
  return static_cast<int64_t>(static_cast<double>(seconds) * 1e9);
}

// ---- start and stop

void RtcImageCapturer::startCapture(int32_t level) {
  if (isStarted_) {
    RtcLog("RtcImageCaputer startCapture strated");
    return;
  }
  RtcLog("RtcImageCaputer startCapture");
  isStarted_ = true;
  // Drops what an earlier run left, so the first tick can't send an old picture.
  clearData();
  // With a size of 0 x 0 on record, the first frame counts as a change of size, and sendData
  // announces its format to the source in the adaptive mode.
  lastSendFrameWidth_ = 0;
  lastSendFrameHeight_ = 0;
  const int32_t rate = frameRateOfLevel(level);
  if (isAdaptSendFrameSize && rate >= 0) sendFrameRate = rate;
  if (RtcImageCapturerDelegate* d = imageCapturerDelegate()) d->startedWithFrameRate(*this, level);
  // In the synchronous mode neither queue nor timer exists: captureImage stores and sends by
  // itself. The flag therefore has to be set before the start.
  if (isSyncSendData) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!dispatchQueue_) dispatchQueue_ = std::make_shared<SerialQueue>(kImgCapturerQueueLabel);
  }
  // Called after the lock above has ended, because initCapturerTimer takes mutex_ itself and a
  // std::mutex can't be locked twice by one thread.
  initCapturerTimer(intervalNsOfLevel(level));
}

void RtcImageCapturer::stopCapture() {
  if (!isStarted_) {
    RtcLog("RtcImageCaputer stopCapture not start ");
    return;
  }
  RtcLog("RtcImageCaputer stopCapture");
  if (isSaveSendBufferYuv_) {
    ImgCloseYuvDump();
    isSaveSendBufferYuv_ = false;
  }
  isSaveSendImage_ = false;
  isSaveCaptureImage_ = false;
  // The synchronous mode lasts for one run only and must be chosen again before the next start.
  isSyncSendData = false;
  lastSendFrameWidth_ = 0;
  lastSendFrameHeight_ = 0;
  sendFrameRate = 0;
  setDelegate(nullptr);
  // Cleared before the queue is waited for: blocks still queued see it and return without storing
  // or sending anything.
  isStarted_ = false;

  std::shared_ptr<SerialQueue> queue;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue = dispatchQueue_;
  }
  // Capturing the bare this is enough, since Sync returns only after the block has run. mutex_
  // must not be held around that call, because the block takes it.
  auto dropContent = [this]() {
    RtcLog("RtcImageCaputer stopCapture weakSelf.rtcPixelBuffer");
    std::lock_guard<std::mutex> lock(mutex_);
    if (rtcPixelBuffer_) {
      RtcLog("RtcImageCaputer stopCapture weakSelf.rtcPixelBuffer=nil");
      rtcPixelBuffer_.reset();
      RtcLog("RtcImageCaputer stopCapture weakSelf.rtcPixelBuffer=nil end");
    }
  };
  // After any conversion still queued; the queue goes right after, so the
  // drop is waited for rather than left behind.
  if (queue) queue->Sync(dropContent);

  {
    std::lock_guard<std::mutex> lock(mutex_);
    lastImage_.reset();
  }
  // Must come before the queue is moved out, as the cancel goes through dispatchQueue_. It also
  // sets the id to 0, without which initCapturerTimer would refuse to start a timer in the next
  // run.
  destroyCapturerTimer();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue = std::move(dispatchQueue_);
  }
  queue.reset();
  RtcLog("RtcImageCaputer stopCapture end");
}

// Both go together: if lastImage_ stayed, the same picture captured again would count as unchanged
// and no content would be made from it.
void RtcImageCapturer::clearData() {
  RtcLog("RtcImageCapturer clearData");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    rtcPixelBuffer_.reset();
    lastImage_.reset();
  }
  RtcLog("RtcImageCapturer clearData end");
}

void RtcImageCapturer::initCapturerTimer(int64_t intervalNs) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!dispatchQueue_ || dispatchSource_ != 0) return;
  // Rounded to whole milliseconds and never below 1: about 67000000 ns becomes 67 ms.
  const auto period = std::chrono::milliseconds(std::max<int64_t>(1, (intervalNs + 500000) / 1000000));
  // The timer must not keep the capturer alive, so each tick locks a weak pointer. This needs a
  // capturer owned by a shared_ptr; otherwise the pointer is empty and the ticks do nothing.
  std::weak_ptr<RtcImageCapturer> weak = weak_from_this();
  dispatchSource_ = dispatchQueue_->StartTimer(std::chrono::milliseconds(1000), period, [weak] {
    if (std::shared_ptr<RtcImageCapturer> self = weak.lock()) self->sendData();
  });
}

void RtcImageCapturer::destroyCapturerTimer() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (dispatchQueue_ && dispatchSource_ != 0) dispatchQueue_->CancelTimer(dispatchSource_);
  dispatchSource_ = 0;
}

// The empty block runs after everything queued before it, so pictures captured earlier are stored
// when this returns.
void RtcImageCapturer::flushForTesting() {
  std::shared_ptr<SerialQueue> queue;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue = dispatchQueue_;
  }
  if (queue) queue->Sync([] {});
}

// ---- the fit rules

RtcImageFitPlan RtcImageCapturer::planDesktopPicture(int width, int height, double capturerWidth,
                                                     double capturerHeight, bool adaptSendFrameSize,
                                                     bool screenCast) {
  RtcImageFitPlan plan;
  // A null image arrives here as 0 x 0, so the caller can test valid before it touches the
  // picture.
  if (width <= 0 || height <= 0) return plan;
  plan.valid = true;
  const double W = width;
  const double H = height;
  const double cw = capturerWidth;
  const double ch = capturerHeight;
  if (adaptSendFrameSize) {
    double tw = W;
    double th = H;
    if (cw == 0 || ch == 0 || (cw >= W && ch >= H)) {
      // never enlarged
    } else if (ch / H <= cw / W) {
      // The height is the tighter limit: 1920 x 1200 into 1280 x 720 gives factors of 0.6 and
      // 0.667, hence 1152 x 720.
      th = ch;
      tw = W * ch / H;
    } else {
      // The width is the tighter limit: 1920 x 1080 into 1280 x 800 gives 1280 x 720.
      tw = cw;
      th = cw * H / W;
    }
    plan.adaptedWidth = static_cast<int>(tw);
    plan.adaptedHeight = static_cast<int>(th);
    // For a screen cast the buffer stays the full picture, uncopied, and toI420 scales it to the
    // adapted size. Otherwise the buffer has the adapted size already, and toI420 converts it
    // unscaled.
    if (screenCast) {
      plan.bufferWidth = width;
      plan.bufferHeight = height;
      plan.drawWidth = width;
      plan.drawHeight = height;
      plan.cropWidth = width;
      plan.cropHeight = height;
    } else {
      plan.bufferWidth = plan.adaptedWidth;
      plan.bufferHeight = plan.adaptedHeight;
      plan.drawWidth = plan.adaptedWidth;
      plan.drawHeight = plan.adaptedHeight;
      plan.cropWidth = plan.adaptedWidth;
      plan.cropHeight = plan.adaptedHeight;
    }
    return plan;
  }
  // Letterbox: the stream's aspect ratio, bands where the picture has none.
  const double r = (cw != 0 && ch != 0) ? ch / cw : 0.5625;
  double bw = W;
  double bh = H;
  // The canvas grows in one direction only, so the picture is never cut. 1920 x 1080 for a 1024 x
  // 768 stream (r = 0.75) gets a height of 1440 and drawY 180; 1000 x 1000 for 1280 x 720 gets a
  // width of 1777 and drawX 388.
  if (r > H / W) {
    bh = r * W;
  } else if (r < H / W) {
    bw = H / r;
  }
  plan.bufferWidth = static_cast<int>(bw);
  plan.bufferHeight = static_cast<int>(bh);
  plan.drawWidth = width;
  plan.drawHeight = height;
  plan.drawX = static_cast<int>((bw - W) / 2);
  plan.drawY = static_cast<int>((bh - H) / 2);
  plan.cropWidth = plan.bufferWidth;
  plan.cropHeight = plan.bufferHeight;
  // The smaller value on each side, so the canvas is never enlarged. It has the stream's aspect
  // ratio already, so apart from the cut fractions both sides shrink alike.
  plan.adaptedWidth = static_cast<int>(std::min(static_cast<double>(plan.bufferWidth), cw));
  plan.adaptedHeight = static_cast<int>(std::min(static_cast<double>(plan.bufferHeight), ch));
  // With a stream size that is not set, the minimum above is 0; the canvas then goes out at its
  // own size, in the 0.5625 ratio chosen above.
  if (plan.adaptedWidth == 0 || plan.adaptedHeight == 0) {
    plan.plainWrapper = true;
    plan.adaptedWidth = plan.bufferWidth;
    plan.adaptedHeight = plan.bufferHeight;
  }
  return plan;
}

// ---- inputs

void RtcImageCapturer::captureImage(std::shared_ptr<const RtcPicture> image) {
  if (!isStarted_) {
    RtcLog("RtcImageCapturer captureImage not started");
    return;
  }
  if (isSyncSendData) {
    dispatchCaptureImage(std::move(image));
    sendData();
    return;
  }
  std::shared_ptr<SerialQueue> queue;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue = dispatchQueue_;
  }
  if (!queue) return;
  std::weak_ptr<RtcImageCapturer> weak = weak_from_this();
  // Only the storing is queued; the sending is left to the timer. Of several pictures that arrive
  // between two ticks, the last one is sent.
  queue->Async([weak, image = std::move(image)]() mutable {
    if (std::shared_ptr<RtcImageCapturer> self = weak.lock()) self->dispatchCaptureImage(std::move(image));
  });
}

void RtcImageCapturer::dispatchCaptureImage(std::shared_ptr<const RtcPicture> image) {
  // Tested again because stopCapture may have run after the block was queued.
  if (!isStarted_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Compares the picture object, not its pixels. The same object keeps the current content and
    // with it the frame already converted.
    if (image == lastImage_ && image) return;
    // A null picture ends the repetition: the ticks find no content and send nothing until the
    // next picture.
    if (!image) {
      rtcPixelBuffer_.reset();
      lastImage_.reset();
      return;
    }
  }
  const auto [cw, ch] = imageCapturerSize();
  // Only logged: this path sends the picture at its own size and does not depend on the capturer's
  // size.
  if (cw <= 0 || ch <= 0) RtcLog("RtcImageCapturer scaleImage imageCapturerSize error:%f,%f ", cw, ch);
  if (!PictureHolds(*image)) {
    RtcLog("RtcImageCapturer captureImage picture empty");
    return;
  }
  // Drawn 1:1: the picture itself is the content.
  if (isSaveSendImage_.exchange(false)) saveSendImageToLocal(*image);
  std::lock_guard<std::mutex> lock(mutex_);
  // Set under the same lock as lastImage_, so the comparison above never sees a picture without
  // its content.
  rtcPixelBuffer_ = RtcPixelBuffer::initWithPixelBuffer(image);
  lastImage_ = std::move(image);
}

void RtcImageCapturer::captureImageRef(std::shared_ptr<const RtcPicture> image, bool withCursor) {
  if (!isStarted_) {
    RtcLog("RtcImageCapturer captureImage not started");
    return;
  }
  // The exchange turns one request into one file. The image is tested first, so a null picture
  // doesn't use up the request.
  if (image && isSaveCaptureImage_.exchange(false)) saveCaptureImageToLocal(*image);
  dispatchCaptureImageRef(image, withCursor);
  // Runs even when the picture was refused; a content stored earlier is then sent once more.
  sendData();
}

void RtcImageCapturer::dispatchCaptureImageRef(const std::shared_ptr<const RtcPicture>& image, bool) {
  const double frameWidth = image ? image->width : 0;
  const double frameHeight = image ? image->height : 0;
  const auto [cw, ch] = imageCapturerSize();
  const RtcImageFitPlan plan =
      planDesktopPicture(static_cast<int>(frameWidth), static_cast<int>(frameHeight), cw, ch, isAdaptSendFrameSize,
                         isScreenCast);
  // valid has to be tested first, as it is false for a null image and so protects the dereference.
  if (!plan.valid || !PictureHolds(*image)) {
    RtcLog("dispatchCaptureImageRef frame size wrong, return frameWidth:%f,frameHeight:%f", frameWidth, frameHeight);
    return;
  }
  // The drawn buffer. A draw at full size into a buffer of the picture's
  // size is the picture itself: no copy. A picture between bands is not
  // drawn either: the frame is made of the picture and the filled bands
  // (the canvas is drawn only for a snapshot of what is sent).
  std::shared_ptr<const RtcPicture> buffer;
  const bool unscaledFull = plan.bufferWidth == image->width && plan.bufferHeight == image->height &&
                            plan.drawX == 0 && plan.drawY == 0 && plan.drawWidth == image->width &&
                            plan.drawHeight == image->height;
  // The draw size equals the picture while the buffer differs: the letterbox case, which leaves
  // here without copying any pixels.
  if (!unscaledFull && plan.drawWidth == image->width && plan.drawHeight == image->height) {
    const int adaptedWidth = plan.plainWrapper ? plan.bufferWidth : plan.adaptedWidth;
    const int adaptedHeight = plan.plainWrapper ? plan.bufferHeight : plan.adaptedHeight;
    if (isSaveSendImage_.exchange(false)) {
      saveSendImageToLocal(*ImgDrawCentred(*image, plan.bufferWidth, plan.bufferHeight, plan.drawX, plan.drawY));
    }
    setContent(RtcPixelBuffer::initWithLetterbox(image, plan.bufferWidth, plan.bufferHeight, plan.drawX, plan.drawY,
                                                 adaptedWidth, adaptedHeight));
    return;
  }
  if (unscaledFull) {
    buffer = image;
  } else {
    // Reached when the adaptive mode shrinks a picture that is not a screen cast; drawing and
    // buffer size are then the same.
    buffer = ImgScaled(*image, plan.bufferWidth, plan.bufferHeight);
  }
  std::shared_ptr<RtcPixelBuffer> content =
      plan.plainWrapper ? RtcPixelBuffer::initWithPixelBuffer(buffer)
                        : RtcPixelBuffer::initWithPixelBuffer(buffer, plan.adaptedWidth, plan.adaptedHeight,
                                                              plan.cropWidth, plan.cropHeight, 0, 0);
  if (isSaveSendImage_.exchange(false)) saveSendImageToLocal(*buffer);
  setContent(std::move(content));
}

void RtcImageCapturer::capturePixelBufferRef(std::shared_ptr<const RtcPicture> buffer, bool) {
  if (!isStarted_) {
    RtcLog("RtcImageCapturer capturePixelBufferRef not started");
    return;
  }
  if (!buffer || !PictureHolds(*buffer)) {
    RtcLog("RtcImageCapturer capturePixelBufferRef buffer empty");
    return;
  }
  if (isSaveSendImage_.exchange(false)) saveSendImageToLocal(*buffer);
  // Crop and adapted size are both the buffer's own, so the capturer's size plays no part on this
  // path.
  setContent(RtcPixelBuffer::initWithPixelBuffer(buffer, buffer->width, buffer->height, buffer->width,
                                                 buffer->height, 0, 0));
  sendData();
}

void RtcImageCapturer::sendData() {
  if (!isStarted_) {
    RtcLog("RtcImageCapturer sendData not started");
    return;
  }
  std::shared_ptr<RtcPixelBuffer> content = rtcPixelBuffer();
  if (!content) {
    RtcLog("RtcImageCapturer sendData _rtcPixelBuffer==nil");
    return;
  }
  // Converted without holding the capturer's mutex_, so other threads can store a new picture
  // during the work.
  std::shared_ptr<const rtcf::I420Buffer> frame = content->toI420();
  if (!frame || frame->width <= 0 || frame->height <= 0) {
    RtcLog("RtcImageCapturer sendData _rtcPixelBuffer==nil");
    return;
  }
  // The time of sending, not the picture's captureTimeUs: a repeated picture gets a new timestamp
  // with each frame.
  const int64_t timestampUs = ImgNowUs();
  if (isSaveSendBufferYuv_) saveYuvToFile(*frame);
  std::shared_ptr<rtcf::VideoSource> source = delegate();
  if (isAdaptSendFrameSize) {
    const int32_t lastWidth = lastSendFrameWidth_.load();
    const int32_t lastHeight = lastSendFrameHeight_.load();
    // The format is announced before the first frame of a new size, not with every frame.
    if (frame->width != lastWidth || frame->height != lastHeight) {
      RtcLog("RtcImageCapturer sendData changed from width:%d,height:%d to width:%d,height:%d", lastWidth,
             lastHeight, frame->width, frame->height);
      lastSendFrameWidth_ = frame->width;
      lastSendFrameHeight_ = frame->height;
      const int32_t fps = isAdaptSourceFrameRate ? sendFrameRate.load() : maxSourceFrameRate.load();
      if (source) source->adaptOutputFormat(frame->width, frame->height, fps);
    }
  }
  if (!source) return;
  source->PushI420Frame(frame->width, frame->height, frame->y.data(), frame->u.data(), frame->v.data(), timestampUs);
  // Counts only frames handed to a source; those without one have returned above.
  ++framesSent_;
}

// ---- snapshots and dumps

void RtcImageCapturer::saveCaptureImage() { isSaveCaptureImage_ = true; }
// Only leaves a request; the next picture to become content is written and clears it.
void RtcImageCapturer::saveSendImage() { isSaveSendImage_ = true; }
void RtcImageCapturer::startSaveSendBufferYuv() { isSaveSendBufferYuv_ = true; }
void RtcImageCapturer::stopSaveSendBufferYuv() { isSaveSendBufferYuv_ = false; }

void RtcImageCapturer::setPathOfImageCapturerSaved(const std::string& directory) {
  std::lock_guard<std::mutex> lock(ImgSavedPathMutex());
  ImgSavedPath() = directory;
}

std::string RtcImageCapturer::pathOfImageCapturerSaved() {
  std::lock_guard<std::mutex> lock(ImgSavedPathMutex());
  return ImgSavedPath();
}

bool RtcImageCapturer::isSaveSendBufferYuvFileOpenForTesting() {
  ImgYuvDump& dump = ImgYuvDumpFile();
  std::lock_guard<std::mutex> lock(dump.mutex);
  return dump.fd >= 0;
}

void RtcImageCapturer::saveCaptureImageToLocal(const RtcPicture& picture) {
  const std::string directory = pathOfImageCapturerSaved();
  if (directory.empty()) {
    RtcLog("saveCaptureImageToLocal writeToFile:(null),success:0");
    return;
  }
  std::string error;
  const bool ok = WriteImageFile(directory, kImgCaptureImageFile, picture, ImageFileType::kJpeg, &error);
  RtcLog("saveCaptureImageToLocal writeToFile:%s/%s,success:%d", directory.c_str(), kImgCaptureImageFile,
         ok ? 1 : 0);
  if (!ok) RtcLog("saveCaptureImageToLocal %s", error.c_str());
}

void RtcImageCapturer::saveSendImageToLocal(const RtcPicture& picture) {
  const std::string directory = pathOfImageCapturerSaved();
  if (directory.empty()) return;
  std::string error;
  WriteImageFile(directory, kImgSendImageFile, picture, ImageFileType::kPng, &error);
}

void RtcImageCapturer::saveYuvToFile(const rtcf::I420Buffer& frame) {
  ImgYuvDump& dump = ImgYuvDumpFile();
  // Held for the whole frame, so the planes of two capturers can't mix in the shared file.
  std::lock_guard<std::mutex> lock(dump.mutex);
  if (dump.fd < 0) {
    const std::string directory = pathOfImageCapturerSaved();
    if (directory.empty()) return;
    // O_NOFOLLOW and O_DIRECTORY make the open fail when the path's last part is a link or not a
    // directory. The file is then created relative to this descriptor.
    const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return;
    // A new file each time it is opened: what was there (a file or a link)
    // goes, the dump never writes through a link.
    dump.fd = CreatePrivateFile(dir, kImgSendBufferFile, PrivateFileOpen::kReplace);
    ::close(dir);
    // fd stays negative after a failure, so the next frame tries to open the file again.
    if (dump.fd < 0) return;
  }
  // Chroma has half the size in both directions, rounded up: a 1279 x 719 frame has planes of 640
  // x 360.
  const size_t chroma = static_cast<size_t>((frame.width + 1) / 2) * static_cast<size_t>((frame.height + 1) / 2);
  const size_t luma = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  // Checked before the first write, so a frame with planes that are too short leaves no partial
  // data in the file.
  if (frame.y.size() < luma || frame.u.size() < chroma || frame.v.size() < chroma) return;
  // Y, U and V follow each other without a header, frame after frame; the file doesn't record the
  // frame size, so whoever reads it must know it.
  WriteAll(dump.fd, frame.y.data(), luma);
  WriteAll(dump.fd, frame.u.data(), chroma);
  WriteAll(dump.fd, frame.v.data(), chroma);
}

}  // namespace mtrtcmp
