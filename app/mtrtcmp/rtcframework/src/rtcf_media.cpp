// Tracks, sources and streams of the layer, the frame sinks of video tracks
// and the synthetic capturer.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "api/video/i420_buffer.h"
#include "api/video/video_frame.h"
#include "api/video/video_sink_interface.h"
#include "media/base/adapted_video_track_source.h"
#include "rtc_base/time_utils.h"
#include "rtcf_internal.h"

namespace rtcf {
namespace internal {

// Copies only pointers and strides, and takes no reference on the buffer, so the caller has to
// keep the buffer alive for as long as it uses the planes.
I420Planes PlanesOf(const webrtc::I420BufferInterface& buffer) {
  I420Planes planes;
  planes.y = buffer.DataY();
  planes.u = buffer.DataU();
  planes.v = buffer.DataV();
  planes.strideY = buffer.StrideY();
  planes.strideU = buffer.StrideU();
  planes.strideV = buffer.StrideV();
  return planes;
}

namespace {

// Gives access to the library object behind a layer track.
class TrackHolder {
 public:
  // Not related to the public track interfaces: a wrapper inherits from both sides, and
  // LibraryTrack gets from one to the other with a dynamic_cast.
  virtual ~TrackHolder() = default;
  virtual webrtc::MediaStreamTrackInterface* library() const = 0;
};

class AudioTrackImpl final : public AudioTrack, public TrackHolder {
 public:
  AudioTrackImpl(std::shared_ptr<Core> core, rtc::scoped_refptr<webrtc::AudioTrackInterface> track)
      : core_(std::move(core)), track_(std::move(track)) {}
  // Runs while core_ and track_ are still members, so the library track is alive and its address
  // cannot yet belong to another track when the map entry is looked up.
  ~AudioTrackImpl() override { core_->ForgetTrack(track_.get(), this); }

  std::string kind() const override { return "audio"; }
  std::string trackId() const override { return track_->id(); }
  bool isEnabled() const override { return track_->enabled(); }
  void setEnabled(bool enabled) override { track_->set_enabled(enabled); }
  webrtc::MediaStreamTrackInterface* library() const override { return track_.get(); }

 private:
  std::shared_ptr<Core> core_;  // first in, last out: the track goes before the threads
  rtc::scoped_refptr<webrtc::AudioTrackInterface> track_;
};

// Turns a library frame into the layer's VideoFrameInfo and calls the function on whichever thread
// the library delivers the frame.
class FrameSink final : public rtc::VideoSinkInterface<webrtc::VideoFrame> {
 public:
  explicit FrameSink(std::function<void(const VideoFrameInfo&)> fn) : fn_(std::move(fn)) {}
  void OnFrame(const webrtc::VideoFrame& frame) override {
    VideoFrameInfo info;
    info.width = frame.width();
    info.height = frame.height();
    info.timestampUs = frame.timestamp_us();
    info.rotation = static_cast<int>(frame.rotation());
    // Held until the function has returned, because the planes in info point into this buffer. A
    // callback that needs the pixels later must copy them.
    rtc::scoped_refptr<webrtc::I420BufferInterface> i420;
    // ToI420 may convert, as frames can arrive in another pixel format. Without a buffer or a
    // conversion the function is still called, with size, time and rotation but no planes filled
    // in.
    if (frame.video_frame_buffer()) i420 = frame.video_frame_buffer()->ToI420();
    if (i420) static_cast<I420Planes&>(info) = PlanesOf(*i420);
    fn_(info);
  }

 private:
  std::function<void(const VideoFrameInfo&)> fn_;
};

// Owns the frame sinks registered through it. The library is given bare pointers to them, so a
// sink has to be removed from the track before it is freed.
class VideoTrackImpl final : public VideoTrack, public TrackHolder {
 public:
  VideoTrackImpl(std::shared_ptr<Core> core, rtc::scoped_refptr<webrtc::VideoTrackInterface> track)
      : core_(std::move(core)), track_(std::move(track)) {}
  ~VideoTrackImpl() override {
    std::map<int, std::unique_ptr<FrameSink>> sinks;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Emptied under the lock but detached after it, so mutex_ is not held while calling into the
      // library. The local map frees the sinks at the end of the destructor, after each
      // RemoveSink.
      sinks.swap(sinks_);
    }
    for (auto& [handle, sink] : sinks) track_->RemoveSink(sink.get());
    core_->ForgetTrack(track_.get(), this);
  }

  std::string kind() const override { return "video"; }
  std::string trackId() const override { return track_->id(); }
  bool isEnabled() const override { return track_->enabled(); }
  void setEnabled(bool enabled) override { track_->set_enabled(enabled); }
  webrtc::MediaStreamTrackInterface* library() const override { return track_.get(); }

  // Handles count up from 1 and are not reused within a track, which leaves 0 free to mean that an
  // empty function was refused.
  int AddFrameSink(std::function<void(const VideoFrameInfo&)> fn) override {
    if (!fn) return 0;
    auto sink = std::make_unique<FrameSink>(std::move(fn));
    // Taken before the move below. The sink stays at the same heap address when its ownership
    // passes to the map, so the pointer remains valid for the library.
    FrameSink* raw = sink.get();
    int handle = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      handle = ++last_handle_;
      sinks_[handle] = std::move(sink);
    }
    track_->AddOrUpdateSink(raw, rtc::VideoSinkWants());
    return handle;
  }

  // An unknown or already removed handle is ignored. The sink leaves the map first, so of two
  // calls with the same handle only one gets to detach it.
  void RemoveFrameSink(int handle) override {
    // Declared outside the locked block so that the sink outlives the RemoveSink call below and is
    // freed only when the function returns.
    std::unique_ptr<FrameSink> sink;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = sinks_.find(handle);
      if (it == sinks_.end()) return;
      sink = std::move(it->second);
      sinks_.erase(it);
    }
    // No frame reaches the sink after this returns.
    track_->RemoveSink(sink.get());
  }

 private:
  std::shared_ptr<Core> core_;
  rtc::scoped_refptr<webrtc::VideoTrackInterface> track_;
  std::mutex mutex_;
  int last_handle_ = 0;
  std::map<int, std::unique_ptr<FrameSink>> sinks_;
};

// The library's side of a video source: frames pushed in are adapted to the
// requested format and broadcast to the tracks.
class AdaptedSource : public rtc::AdaptedVideoTrackSource {
 public:
  // Created through make_ref_counted, which derives from this class to add the reference count, so
  // the class cannot be final.
  explicit AdaptedSource(bool screencast) : screencast_(screencast) {}

  bool is_screencast() const override { return screencast_; }
  absl::optional<bool> needs_denoising() const override { return false; }
  SourceState state() const override { return kLive; }
  bool remote() const override { return false; }

  // Size and rate are separate limits, and a value that is not positive leaves its limit unset.
  // For example, 1280, 720, 0 asks for the aspect 1280:720 and at most 921600 pixels with no rate
  // limit; 0, 0, 15 limits only the rate.
  void Adapt(int width, int height, int fps) {
    absl::optional<std::pair<int, int>> aspect;
    absl::optional<int> pixels;
    absl::optional<int> rate;
    if (width > 0 && height > 0) {
      aspect = std::make_pair(width, height);
      pixels = width * height;
    }
    if (fps > 0) rate = fps;
    video_adapter()->OnOutputFormatRequest(aspect, pixels, rate);
  }

  // Takes tightly packed I420: the luma stride is the width and the chroma stride half of it,
  // rounded up. The pixels are copied, so the caller may reuse its planes as soon as this returns.
  void Push(int width, int height, const uint8_t* y, const uint8_t* u, const uint8_t* v, int64_t timestampUs) {
    if (width <= 0 || height <= 0 || !y || !u || !v) return;
    // A timestamp of zero or less means now. The same value feeds the adapter's rate decision and
    // the outgoing frame, so both see one clock.
    const int64_t now = timestampUs > 0 ? timestampUs : rtc::TimeMicros();
    int out_width = 0, out_height = 0, crop_width = 0, crop_height = 0, crop_x = 0, crop_y = 0;
    // Asked before any pixel is copied, so a dropped frame costs next to nothing. The crop
    // rectangle is in input coordinates, the out size is what remains after scaling it.
    if (!AdaptFrame(width, height, now, &out_width, &out_height, &crop_width, &crop_height, &crop_x, &crop_y)) {
      return;  // no sink wants it, or dropped for the rate
    }
    // Rounded up for odd widths: 641 luma columns need 321 chroma columns.
    const int chroma_stride = (width + 1) / 2;
    rtc::scoped_refptr<webrtc::I420Buffer> buffer =
        webrtc::I420Buffer::Copy(width, height, y, width, u, chroma_stride, v, chroma_stride);
    // When the adapter leaves the picture as it is, the first copy goes out directly and the
    // scaling pass is saved.
    if (out_width != width || out_height != height || crop_x != 0 || crop_y != 0) {
      rtc::scoped_refptr<webrtc::I420Buffer> scaled = webrtc::I420Buffer::Create(out_width, out_height);
      scaled->CropAndScaleFrom(*buffer, crop_x, crop_y, crop_width, crop_height);
      buffer = scaled;
    }
    OnFrame(webrtc::VideoFrame::Builder()
                .set_video_frame_buffer(buffer)
                .set_timestamp_us(now)
                .set_rotation(webrtc::kVideoRotation_0)
                .build());
  }

 private:
  const bool screencast_;
};

// Keeps no Core, unlike the audio source: the library object here is the layer's own
// AdaptedSource, made without the factory.
class VideoSourceImpl final : public VideoSource {
 public:
  explicit VideoSourceImpl(bool screencast) : source_(rtc::make_ref_counted<AdaptedSource>(screencast)) {}

  void adaptOutputFormat(int width, int height, int fps) override { source_->Adapt(width, height, fps); }
  bool isScreencast() const override { return source_->is_screencast(); }
  void PushI420Frame(int width, int height, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                     int64_t timestampUs) override {
    source_->Push(width, height, y, u, v, timestampUs);
  }
  AdaptedSource* library() const { return source_.get(); }

 private:
  rtc::scoped_refptr<AdaptedSource> source_;
};

// Keeps the core for the lifetime of the library source. Members are destroyed in reverse order,
// so source_ is released before core_.
class AudioSourceImpl final : public AudioSource {
 public:
  AudioSourceImpl(std::shared_ptr<Core> core, rtc::scoped_refptr<webrtc::AudioSourceInterface> source)
      : core_(std::move(core)), source_(std::move(source)) {}
  webrtc::AudioSourceInterface* library() const { return source_.get(); }

 private:
  std::shared_ptr<Core> core_;
  rtc::scoped_refptr<webrtc::AudioSourceInterface> source_;
};

class MediaStreamImpl final : public MediaStream {
 public:
  MediaStreamImpl(std::shared_ptr<Core> core, rtc::scoped_refptr<webrtc::MediaStreamInterface> stream)
      : core_(std::move(core)), stream_(std::move(stream)) {}

  std::string streamId() const override { return stream_->id(); }
  void addVideoTrack(std::shared_ptr<VideoTrack> track) override {
    webrtc::MediaStreamTrackInterface* library = LibraryTrack(track.get());
    // The kind check is what makes the static_cast below valid. A null track, a foreign
    // implementation or a track of the other kind is ignored without an error.
    if (!library || library->kind() != webrtc::MediaStreamTrackInterface::kVideoKind) return;
    stream_->AddTrack(rtc::scoped_refptr<webrtc::VideoTrackInterface>(static_cast<webrtc::VideoTrackInterface*>(library)));
  }
  void addAudioTrack(std::shared_ptr<AudioTrack> track) override {
    webrtc::MediaStreamTrackInterface* library = LibraryTrack(track.get());
    if (!library || library->kind() != webrtc::MediaStreamTrackInterface::kAudioKind) return;
    stream_->AddTrack(rtc::scoped_refptr<webrtc::AudioTrackInterface>(static_cast<webrtc::AudioTrackInterface*>(library)));
  }

 private:
  std::shared_ptr<Core> core_;
  rtc::scoped_refptr<webrtc::MediaStreamInterface> stream_;
};

}  // namespace

// Returns the one live wrapper per library track, or makes it. The map holds weak pointers only,
// so it does not keep wrappers alive; each wrapper holds `self`, and a strong pointer here would
// form a cycle.
std::shared_ptr<MediaStreamTrack> Core::WrapTrack(const std::shared_ptr<Core>& self,
                                                  rtc::scoped_refptr<webrtc::MediaStreamTrackInterface> track) {
  if (!track) return nullptr;
  // Asked before the lock: a proxy may run it on another thread.
  const bool video = track->kind() == webrtc::MediaStreamTrackInterface::kVideoKind;
  std::lock_guard<std::mutex> lock(tracks_mutex_);
  // Creates an empty slot for a track not seen before. An empty slot and one whose wrapper has
  // died look the same to lock(), so both lead to a new wrapper.
  std::weak_ptr<MediaStreamTrack>& slot = tracks_[track.get()];
  if (std::shared_ptr<MediaStreamTrack> existing = slot.lock()) return existing;
  std::shared_ptr<MediaStreamTrack> wrapper;
  // Any kind other than video is wrapped as audio.
  if (video) {
    wrapper = std::make_shared<VideoTrackImpl>(
        self, rtc::scoped_refptr<webrtc::VideoTrackInterface>(static_cast<webrtc::VideoTrackInterface*>(track.get())));
  } else {
    wrapper = std::make_shared<AudioTrackImpl>(
        self, rtc::scoped_refptr<webrtc::AudioTrackInterface>(static_cast<webrtc::AudioTrackInterface*>(track.get())));
  }
  // Stored under the same lock as the lookup, so two threads asking for the same track at once get
  // the same wrapper.
  slot = wrapper;
  return wrapper;
}

// Called from the wrappers' destructors. By then the last shared pointer is gone, so the dying
// wrapper's own weak pointer has expired; a slot that has not expired belongs to a successor and
// is kept.
void Core::ForgetTrack(webrtc::MediaStreamTrackInterface* track, const MediaStreamTrack* /*wrapper*/) {
  std::lock_guard<std::mutex> lock(tracks_mutex_);
  auto it = tracks_.find(track);
  // A newer wrapper of the same track may have taken the slot already.
  if (it != tracks_.end() && it->second.expired()) tracks_.erase(it);
}

// A cross-cast from the public interface to TrackHolder; null in gives null out. The pointer is
// borrowed and holds good only while the wrapper lives or the caller takes its own reference.
webrtc::MediaStreamTrackInterface* LibraryTrack(const MediaStreamTrack* track) {
  const auto* holder = dynamic_cast<const TrackHolder*>(track);
  return holder ? holder->library() : nullptr;
}

webrtc::VideoTrackSourceInterface* LibraryVideoSource(const VideoSource* source) {
  const auto* impl = dynamic_cast<const VideoSourceImpl*>(source);
  return impl ? impl->library() : nullptr;
}

webrtc::AudioSourceInterface* LibraryAudioSource(const AudioSource* source) {
  const auto* impl = dynamic_cast<const AudioSourceImpl*>(source);
  return impl ? impl->library() : nullptr;
}

std::shared_ptr<VideoSource> MakeVideoSource(bool screencast) { return std::make_shared<VideoSourceImpl>(screencast); }

std::shared_ptr<AudioSource> MakeAudioSource(std::shared_ptr<Core> core,
                                             rtc::scoped_refptr<webrtc::AudioSourceInterface> source) {
  // A null library source yields a null wrapper, so a wrapper made here has an object behind it.
  if (!source) return nullptr;
  return std::make_shared<AudioSourceImpl>(std::move(core), std::move(source));
}

std::shared_ptr<MediaStream> MakeMediaStream(std::shared_ptr<Core> core,
                                             rtc::scoped_refptr<webrtc::MediaStreamInterface> stream) {
  if (!stream) return nullptr;
  return std::make_shared<MediaStreamImpl>(std::move(core), std::move(stream));
}

}  // namespace internal

// ---------------------------------------------------------------------------
// The synthetic capturer: a moving picture at a fixed size and rate.

struct SyntheticVideoCapturer::Impl {
  // Set once by the constructor, before any thread exists, and read by the thread without the
  // lock. source, stop and deliverNow do change while it runs and are guarded by mutex.
  SyntheticPattern pattern = SyntheticPattern::kGradient;
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::shared_ptr<VideoSource> source;
  std::thread thread;
  bool stop = false;
  bool deliverNow = false;  // DeliverNow: the next frame without waiting
  std::atomic<bool> running{false};
  // Not reset by Start, so it adds up over all runs of the capturer. It counts frames handed to a
  // source, including those the source then drops.
  std::atomic<uint64_t> delivered{0};

  // The body of the capturer thread. It needs positive arguments, which Start ensures. The lock is
  // held while the shared fields are read and released while painting and pushing, so Stop,
  // SetSource and DeliverNow do not wait for a frame to finish.
  void Run(int width, int height, int fps) {
    const int chroma_width = (width + 1) / 2;
    const int chroma_height = (height + 1) / 2;
    // Allocated once and repainted for each frame.
    std::vector<uint8_t> y(static_cast<size_t>(width) * height);
    std::vector<uint8_t> u(static_cast<size_t>(chroma_width) * chroma_height);
    std::vector<uint8_t> v(u.size());
    // Whole microseconds: 30 fps gives 33333.
    const auto interval = std::chrono::microseconds(1000000 / fps);
    auto next = std::chrono::steady_clock::now();
    uint64_t count = 0;
    std::unique_lock<std::mutex> lock(mutex);
    while (!stop) {
      // The copy keeps the source alive during the unlocked push. A SetSource in the meantime
      // takes effect with the next frame.
      std::shared_ptr<VideoSource> target = source;
      lock.unlock();
      if (target) {
        if (pattern == SyntheticPattern::kQuadrants) {
          PaintQuadrants(width, height, count, y.data(), u.data(), v.data());
        } else {
          Paint(width, height, count, y.data(), u.data(), v.data());
        }
        // Counted before the hand-over: a sink that has seen a frame finds it counted.
        delivered.fetch_add(1);
        target->PushI420Frame(width, height, y.data(), u.data(), v.data(), rtc::TimeMicros());
      }
      // Advances without a source too, so the picture keeps moving and the pace holds while none
      // is set.
      ++count;
      // Built on the previous due time and not on the current time, so the time spent painting
      // does not slow the rate.
      next += interval;
      const auto now = std::chrono::steady_clock::now();
      if (next < now) next = now;  // late (a loaded machine): no burst to catch up
      lock.lock();
      // The predicate is checked before sleeping, so a stop or a DeliverNow that came during the
      // unlocked push is not lost, and spurious wake-ups go back to waiting.
      wake.wait_until(lock, next, [this] { return stop || deliverNow; });
      if (deliverNow) {
        deliverNow = false;
        // The schedule restarts here: the requested frame goes out at once and the following one a
        // full interval later.
        next = std::chrono::steady_clock::now();
      }
    }
  }

  // A diagonal gradient drifting with the frame count, a bright vertical bar
  // crossing the picture and slowly changing colours.
  static void Paint(int width, int height, uint64_t count, uint8_t* y, uint8_t* u, uint8_t* v) {
    const int shift = static_cast<int>(count * 3);
    // Moves 8 columns per frame and wraps at the width: at 640 it starts again after 80 frames.
    // Near the right edge the bar is cut off and does not continue on the left.
    const int bar = static_cast<int>((count * 8) % static_cast<uint64_t>(width));
    const int bar_width = std::max(2, width / 16);
    for (int row = 0; row < height; ++row) {
      uint8_t* line = y + static_cast<size_t>(row) * width;
      for (int col = 0; col < width; ++col) {
        const bool in_bar = col >= bar && col < bar + bar_width;
        // The mask keeps the gradient within 16 to 143, well below the bar's 235, so the bar
        // stands out everywhere.
        line[col] = in_bar ? 235 : static_cast<uint8_t>(16 + ((col + row + shift) & 0x7f));
      }
    }
    const int chroma_width = (width + 1) / 2;
    const int chroma_height = (height + 1) / 2;
    // Runs from 96 to 159 while cv falls from 160 to 97. The slopes below add at most 31, so the
    // results stay under 192 and do not wrap in a byte.
    const uint8_t cu = static_cast<uint8_t>(96 + (count % 64));
    const uint8_t cv = static_cast<uint8_t>(160 - (count % 64));
    for (int row = 0; row < chroma_height; ++row) {
      for (int col = 0; col < chroma_width; ++col) {
        u[static_cast<size_t>(row) * chroma_width + col] = static_cast<uint8_t>(cu + (row * 32) / chroma_height);
        v[static_cast<size_t>(row) * chroma_width + col] = static_cast<uint8_t>(cv + (col * 32) / chroma_width);
      }
    }
  }

  // Red, green, blue and white quarters (BT.601 studio range, as the
  // library converts), under the white bar. The quarters' edges, the bar's
  // place and its width are even, so that each chroma sample lies in one
  // colour.
  static void PaintQuadrants(int width, int height, uint64_t count, uint8_t* y, uint8_t* u, uint8_t* v) {
    struct Yuv {
      uint8_t y, u, v;
    };
    constexpr Yuv kRed{81, 90, 240};
    constexpr Yuv kGreen{145, 54, 34};
    constexpr Yuv kBlue{41, 240, 110};
    constexpr Yuv kWhite{235, 128, 128};
    // Clearing the lowest bit rounds down to even: a width of 642 gives 321, then 320.
    const int half_width = (width / 2) & ~1;
    const int half_height = (height / 2) & ~1;
    const int bar = static_cast<int>((count * 8) % static_cast<uint64_t>(std::max(width, 1))) & ~1;
    // Rounded up to even, so the bar keeps at least two columns: a width of 112 gives 7, then 8.
    const int bar_width = (std::max(2, width / 16) + 1) & ~1;
    // The bar is tested first and so covers the quarters. Luma and chroma both take their colour
    // from here, which keeps them in step.
    const auto colour = [&](int col, int row) -> const Yuv& {
      if (col >= bar && col < bar + bar_width) return kWhite;
      if (row < half_height) return col < half_width ? kRed : kGreen;
      return col < half_width ? kBlue : kWhite;
    };
    for (int row = 0; row < height; ++row) {
      uint8_t* line = y + static_cast<size_t>(row) * width;
      for (int col = 0; col < width; ++col) line[col] = colour(col, row).y;
    }
    const int chroma_width = (width + 1) / 2;
    const int chroma_height = (height + 1) / 2;
    for (int row = 0; row < chroma_height; ++row) {
      for (int col = 0; col < chroma_width; ++col) {
        // Each chroma sample covers two columns and two rows, and takes the colour of its top left
        // pixel. For example, sample (5, 3) reads pixel (10, 6).
        const Yuv& c = colour(col * 2, row * 2);
        u[static_cast<size_t>(row) * chroma_width + col] = c.u;
        v[static_cast<size_t>(row) * chroma_width + col] = c.v;
      }
    }
  }
};

SyntheticVideoCapturer::SyntheticVideoCapturer(std::shared_ptr<VideoSource> source, SyntheticPattern pattern)
    : impl_(std::make_unique<Impl>()) {
  impl_->source = std::move(source);
  impl_->pattern = pattern;
}

// The thread works on a bare pointer to impl_, so it has to be joined before the members are
// destroyed.
SyntheticVideoCapturer::~SyntheticVideoCapturer() { Stop(); }

// Restarts when already running, since the old thread is joined first. Invalid arguments therefore
// leave the capturer stopped, and rates above 120 are reduced to 120.
void SyntheticVideoCapturer::Start(int width, int height, int fps) {
  Stop();
  if (width <= 0 || height <= 0 || fps <= 0) return;
  fps = std::min(fps, 120);
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Stop leaves this flag set, and the new thread would end at once if it were not cleared. A
    // DeliverNow left over from the last run is dropped as well.
    impl_->stop = false;
    impl_->deliverNow = false;
  }
  // Set before the thread starts, so that a DeliverNow right after Start is accepted.
  impl_->running = true;
  impl_->thread = std::thread([impl = impl_.get(), width, height, fps] { impl->Run(width, height, fps); });
}

// May be called repeatedly or without a Start. It returns once the current frame is finished, and
// must not be called on the capturer thread itself, which cannot join itself.
void SyntheticVideoCapturer::Stop() {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->stop = true;
  }
  impl_->wake.notify_all();
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_->running = false;
}

bool SyntheticVideoCapturer::isRunning() const { return impl_->running; }

// Does nothing unless the capturer runs. The request is a flag and not a count, so several calls
// before the thread wakes give one extra frame.
void SyntheticVideoCapturer::DeliverNow() {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->running) return;
    impl_->deliverNow = true;
  }
  impl_->wake.notify_all();
}

void SyntheticVideoCapturer::SetSource(std::shared_ptr<VideoSource> source) {
  // Declared before the lock and so destroyed after it: if this was the last reference, the old
  // source is torn down with the mutex already released. A null source pauses delivery without
  // ending the thread.
  std::shared_ptr<VideoSource> previous;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  previous.swap(impl_->source);
  impl_->source = std::move(source);
}

uint64_t SyntheticVideoCapturer::framesDelivered() const { return impl_->delivered; }

}  // namespace rtcf
