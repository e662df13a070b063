// Case 5 of the end-to-end table.
#pragma once

#include "mnet_engine/mnet_vie.h"
#include "test/e2e_kit.h"

namespace e2e_case_avsync {

using e2e_test::Bytes;
using e2e_test::SteadyClock;

constexpr double kVideoFrameMs = 1000.0 / 30.0;
constexpr double kAudioFrameMs = 20.0;
constexpr u32 kAudioPayloadBytes = 80;
// The extra one-way delay the relay gives the audio stream.
constexpr int kAudioExtraDelayMs = 200;

// What side B's application saw: each frame's index (which gives its
// capture time on side A's clock) and when it was played: an audio frame
// when it reached the callback, a video frame at its render time.
struct Arrivals {
  std::mutex m;
  std::vector<std::pair<SteadyClock::time_point, u32>> video;
  std::vector<std::pair<SteadyClock::time_point, u32>> audio;
  u32 unreadable = 0;
  std::condition_variable cv;

  size_t VideoCount() {
    std::lock_guard<std::mutex> l(m);
    return video.size();
  }
  bool WaitVideo(size_t n, std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> l(m);
    return cv.wait_for(l, bound, [&] { return video.size() >= n; });
  }
};

// Every video access unit ends with an SEI NAL unit (user data
// unregistered) that carries the frame's index: seven bits per byte with
// the top bit set, so no start code can appear in it.
constexpr u8 kSeiUuid[16] = {0x61, 0x76, 0x73, 0x79, 0x6e, 0x63, 0x2d, 0x65,
                             0x32, 0x65, 0x2d, 0x69, 0x6e, 0x64, 0x65, 0x78};

inline Bytes TagVideo(const Bytes& au, u32 index) {
  Bytes out = au;
  const u8 head[] = {0, 0, 0, 1, 0x06, 0x05, 20};
  out.insert(out.end(), head, head + sizeof head);
  out.insert(out.end(), kSeiUuid, kSeiUuid + 16);
  for (int k = 3; k >= 0; k--) out.push_back(static_cast<u8>(0x80 | ((index >> (7 * k)) & 0x7F)));
  out.push_back(0x80);
  return out;
}

inline bool VideoIndex(const u8* d, u32 n, u32* index) {
  if (n < 22) return false;
  const u8* tag = d + n - 21;
  if (std::memcmp(tag, kSeiUuid, 16) != 0 || d[n - 1] != 0x80) return false;
  u32 v = 0;
  for (int k = 0; k < 4; k++) v = (v << 7) | (tag[16 + k] & 0x7F);
  *index = v;
  return true;
}

// The video channel hands a frame over ahead of its render time by the
// render delay it plans for (nothing here decodes, so no decode time): the
// application's renderer shows it then.
constexpr auto kRenderDelay = std::chrono::milliseconds(webrtc::VCMTiming::kDefaultRenderDelayMs);

inline void OnVideo(mnet_frame_t* f, void* ctx) {
  auto* a = static_cast<Arrivals*>(ctx);
  const auto now = SteadyClock::now() + kRenderDelay;
  u32 index = 0;
  std::lock_guard<std::mutex> l(a->m);
  if (f->data != nullptr && VideoIndex(f->data, f->data_size, &index)) {
    a->video.emplace_back(now, index);
    a->cv.notify_all();
  } else {
    a->unreadable++;
  }
}

inline void OnAudio(mnet_frame_t* f, void* ctx) {
  auto* a = static_cast<Arrivals*>(ctx);
  const auto now = SteadyClock::now();
  std::lock_guard<std::mutex> l(a->m);
  if (f->data != nullptr && f->data_size == kAudioPayloadBytes) {
    u32 index;
    std::memcpy(&index, f->data, sizeof index);
    a->audio.emplace_back(now, index);
  } else {
    a->unreadable++;
  }
}

// Side A: one thread sends both streams at their frame rates, each frame
// stamped from one capture clock (the engine's millisecond clock, which
// the RTP/RTCP modules' sender reports are made on).
class AvSender {
 public:
  AvSender(MNET_HANDLE video, MNET_HANDLE audio, const std::vector<Bytes>& stream)
      : video_(video), audio_(audio), stream_(stream) {}
  ~AvSender() { Stop(); }

  void Start() {
    t0_ = SteadyClock::now();
    base_ms_ = static_cast<u64>(webrtc::TickTime::MillisecondTimestamp());
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  SteadyClock::time_point t0() const { return t0_; }
  u32 failures() const { return failures_.load(); }

 private:
  void Run() {
    u32 nv = 0, na = 0;
    while (!stop_.load()) {
      const double tv = nv * kVideoFrameMs;
      const double ta = na * kAudioFrameMs;
      const bool video_next = tv <= ta;
      const double at = video_next ? tv : ta;
      std::this_thread::sleep_until(t0_ + std::chrono::microseconds(static_cast<s64>(at * 1000)));
      if (video_next) {
        SendVideo(nv++, tv);
      } else {
        SendAudio(na++, ta);
      }
    }
  }

  void SendVideo(u32 n, double at_ms) {
    const Bytes& raw = stream_[n % stream_.size()];
    const Bytes au = TagVideo(raw, n);
    mnet_frame_t* f = mnet_get_frame(&mnet_shared_frame_pool, static_cast<s32>(au.size()));
    if (f == nullptr) {
      failures_++;
      return;
    }
    std::memcpy(f->data, au.data(), au.size());
    f->data_size = static_cast<u32>(au.size());
    f->media_type = 106;
    f->capture_ts = static_cast<u32>(static_cast<u64>(at_ms * 90.0 + 0.5));
    f->capture_ms = base_ms_ + static_cast<u64>(at_ms + 0.5);
    const int nal = raw.size() > 4 ? (raw[4] & 0x1F) : 0;
    f->key_frame = nal == 7 || nal == 5 ? 1 : 0;
    f->complete = 1;
    f->width = 320;
    f->height = 240;
    if (mnet_send_frame(video_, f) != 0) failures_++;
    mnet_put_frame(f);
  }

  void SendAudio(u32 n, double at_ms) {
    mnet_frame_t* f = mnet_get_frame(&mnet_shared_frame_pool, static_cast<s32>(kAudioPayloadBytes));
    if (f == nullptr) {
      failures_++;
      return;
    }
    std::memset(f->data, static_cast<int>(0x40 + n % 64), kAudioPayloadBytes);
    std::memcpy(f->data, &n, sizeof n);
    f->data_size = kAudioPayloadBytes;
    f->media_type = 120;
    f->capture_ts = n * 960;  // 48 kHz
    f->capture_ms = base_ms_ + static_cast<u64>(at_ms + 0.5);
    if (mnet_send_frame(audio_, f) != 0) failures_++;
    mnet_put_frame(f);
  }

  MNET_HANDLE video_, audio_;
  const std::vector<Bytes>& stream_;
  SteadyClock::time_point t0_;
  u64 base_ms_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<u32> failures_{0};
  std::thread thread_;
};

// One rendered video frame against the audio playing at that moment.
struct SkewPoint {
  double at_s;     // seconds since the sender started
  double skew_ms;  // capture time of the video shown minus that of the audio heard
};

// The audio being heard at time t is the last audio frame the callback
// handed over at or before t, that many milliseconds into it (at most one
// frame); the video shown at t is the frame whose render time is t.
inline std::vector<SkewPoint> Skews(Arrivals& a, SteadyClock::time_point t0) {
  std::lock_guard<std::mutex> l(a.m);
  std::vector<SkewPoint> out;
  size_t k = 0;
  for (const auto& [tv, iv] : a.video) {
    while (k + 1 < a.audio.size() && a.audio[k + 1].first <= tv) k++;
    if (a.audio.empty() || a.audio[k].first > tv) continue;
    const double into =
        std::min(kAudioFrameMs, std::chrono::duration<double, std::milli>(tv - a.audio[k].first).count());
    const double heard = a.audio[k].second * kAudioFrameMs + into;
    const double shown = iv * kVideoFrameMs;
    out.push_back({std::chrono::duration<double>(tv - t0).count(), shown - heard});
  }
  return out;
}

// Median time from capture on side A to playout on side B of the frames
// played between from_s and to_s.
inline double MedianLatency(Arrivals& a, SteadyClock::time_point t0, bool video, double from_s, double to_s) {
  std::lock_guard<std::mutex> l(a.m);
  std::vector<double> v;
  for (const auto& [t, i] : video ? a.video : a.audio) {
    const double at_s = std::chrono::duration<double>(t - t0).count();
    if (at_s >= from_s && at_s < to_s) v.push_back(at_s * 1000.0 - i * (video ? kVideoFrameMs : kAudioFrameMs));
  }
  return e2e_test::percentile(v, 0.5);
}

inline double MedianSkew(const std::vector<SkewPoint>& v, double from_s, double to_s) {
  std::vector<double> s;
  for (const SkewPoint& p : v)
    if (p.at_s >= from_s && p.at_s < to_s) s.push_back(p.skew_ms);
  return s.empty() ? 1e9 : e2e_test::percentile(s, 0.5);
}

// The entry's A/V sync partner and the mark of an automatic pairing.
inline s64 PeerOf(MNET_HANDLE h) {
  mnet_entry_t* e = mnet_get_entry(h);
  if (e == nullptr) return MNET_INVALID_HANDLE;
  mnet_entry_rdlock(e);
  const s64 p = e->avsync_peer;
  mnet_entry_unlock(e);
  mnet_put_entry(e);
  return p;
}
inline bool AutoMarked(MNET_HANDLE h) {
  mnet_entry_t* e = mnet_get_entry(h);
  if (e == nullptr) return false;
  mnet_entry_rdlock(e);
  const bool m = e->avsync_paired != 0;
  mnet_entry_unlock(e);
  mnet_put_entry(e);
  return m;
}

// The delays the video channel's sync module last asked for.
struct SyncDelays {
  s32 video_ms = 0;
  s32 audio_ms = 0;
  u32 changes = 0;
};

inline SyncDelays ReadSyncDelays(MNET_HANDLE video_rx) {
  SyncDelays d;
  webrtc::MnetVic* ch = mnet_get_video_channel(static_cast<s32>(video_rx));
  if (ch == nullptr) return d;
  int32_t v = 0, a = 0;
  uint32_t n = 0;
  ch->SyncModule()->LastTargets(&v, &a, &n);
  mnet_put_video_channel(static_cast<s32>(video_rx));
  d.video_ms = v;
  d.audio_ms = a;
  d.changes = n;
  return d;
}

}  // namespace e2e_case_avsync

namespace e2e_test {

// A/V sync: a video and an audio stream from one sender, received by a
// video and an audio handle that the application pairs for lip sync; the
// relay holds the audio 200 ms longer than the video. Before the pairing
// the audio is heard about 200 ms behind the picture; after the sync
// module has had its time, less than 50 ms.
inline void RunAvSyncCase() {
  namespace av = e2e_case_avsync;
  const std::vector<Bytes> stream = mncore_stream_util::MakeH264Stream(320, 240, 300, 30);
  ASSERT_EQ(stream.size(), 300u) << "x264 is needed";
  setenv("MNET_NORMAL_PRIO_TASK", "1", 0);
  ASSERT_EQ(mnet_init(), 0);
  // The application pairs the two receivers itself.
  ASSERT_EQ(mnet_set_auto_avsync(FALSE), 0);
  // Declared before the pairs, so that it outlives their receivers, which
  // may still deliver a frame while they are taken down.
  av::Arrivals got;
  Pair video(20270105);
  Pair audio(20270106);
  ASSERT_NO_FATAL_FAILURE(video.Build(106, 128));
  ASSERT_NO_FATAL_FAILURE(audio.Build(120, 128));
  relay_ns::Impairment late{};
  late.delay_ms = av::kAudioExtraDelayMs;
  audio.relay.Configure(relay_ns::kAtoB, late);
  ASSERT_EQ(mnet_set_recv_frame_cb(video.rx, av::OnVideo, &got), 0);
  ASSERT_EQ(mnet_set_recv_frame_cb(audio.rx, av::OnAudio, &got), 0);
  ASSERT_NO_FATAL_FAILURE(video.Start());
  ASSERT_NO_FATAL_FAILURE(audio.Start());

  av::AvSender sender(video.tx, audio.tx, stream);
  sender.Start();
  const auto t0 = sender.t0();
  auto since = [&](SteadyClock::time_point t) { return std::chrono::duration<double>(t - t0).count(); };

  // Unpaired: measure for a while once both streams play.
  const double kUnpairedFrom = 3.0, kUnpairedTo = 7.0;
  std::this_thread::sleep_until(t0 + std::chrono::milliseconds(static_cast<int>(kUnpairedTo * 1000)));
  const av::SyncDelays before_delays = av::ReadSyncDelays(video.rx);

  // Pair them. The video channel refuses while it still waits for its
  // first key frame, and the audio channel exists only from its first
  // packet: retried within a bound.
  s32 rc = -1;
  const auto pair_deadline = SteadyClock::now() + std::chrono::seconds(10);
  while ((rc = _mnet_set_recv_avsync(video.rx, audio.rx)) != 0 && SteadyClock::now() < pair_deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(rc, 0) << "the pairing was refused";
  const double paired_at = since(SteadyClock::now());

  // Converged: one-second windows whose median skew stays below the bound
  // for three windows in a row; then three more are measured.
  const double kBound = 50.0;
  const double kGiveUpS = 30.0;
  double converged_at = -1;
  double window = paired_at;
  while (since(SteadyClock::now()) < paired_at + kGiveUpS) {
    std::this_thread::sleep_until(t0 + std::chrono::milliseconds(static_cast<int>((window + 1.0) * 1000)));
    const std::vector<av::SkewPoint> pts = av::Skews(got, t0);
    // The first window of three below the bound.
    if (converged_at < 0 && window >= paired_at + 3.0) {
      bool ok = true;
      for (int k = 0; k < 3; k++) ok = ok && std::abs(av::MedianSkew(pts, window - 2.0 + k, window - 1.0 + k)) < kBound;
      if (ok) converged_at = window - 2.0;
    }
    window += 1.0;
    if (converged_at >= 0 && window >= converged_at + 6.0) break;
  }
  const av::SyncDelays after_delays = av::ReadSyncDelays(video.rx);
  const std::vector<av::SkewPoint> pts = av::Skews(got, t0);

  // The automatic pairing: once the application has unpaired them, the
  // pace task pairs the two receivers again by the name both streams'
  // reports carry, within its recheck period, and frames go on.
  ASSERT_EQ(_mnet_set_recv_avsync(-1, audio.rx), 0);
  EXPECT_EQ(av::PeerOf(video.rx), MNET_INVALID_HANDLE);
  ASSERT_EQ(mnet_set_auto_avsync(TRUE), 0);
  const auto auto_from = SteadyClock::now();
  bool auto_paired = false;
  while (!(auto_paired = av::PeerOf(video.rx) == audio.rx && av::AutoMarked(video.rx)) &&
         SteadyClock::now() < auto_from + std::chrono::seconds(15)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const double auto_s = std::chrono::duration<double>(SteadyClock::now() - auto_from).count();
  const size_t video_then = got.VideoCount();
  const bool flowing = got.WaitVideo(video_then + 30, std::chrono::seconds(5));
  sender.Stop();
  const double before = av::MedianSkew(pts, kUnpairedFrom, kUnpairedTo);
  const double after_from = converged_at >= 0 ? converged_at + 3.0 : window - 3.0;
  const double after = av::MedianSkew(pts, after_from, window);
  std::vector<double> after_all;
  for (const av::SkewPoint& p : pts)
    if (p.at_s >= after_from && p.at_s < window) after_all.push_back(p.skew_ms);
  const double lat_v0 = av::MedianLatency(got, t0, true, kUnpairedFrom, kUnpairedTo);
  const double lat_a0 = av::MedianLatency(got, t0, false, kUnpairedFrom, kUnpairedTo);
  const double lat_v1 = av::MedianLatency(got, t0, true, after_from, window);
  const double lat_a1 = av::MedianLatency(got, t0, false, after_from, window);
  size_t nv, na;
  u32 unreadable;
  {
    std::lock_guard<std::mutex> l(got.m);
    nv = got.video.size();
    na = got.audio.size();
    unreadable = got.unreadable;
  }
  // Per-second medians, so that a failure shows its course.
  std::string course;
  for (double w = 1.0; w < window; w += 1.0) {
    char b[32];
    const double m = av::MedianSkew(pts, w, w + 1.0);
    if (m > 1e8) continue;
    std::snprintf(b, sizeof b, " %.0f", m);
    course += b;
  }
  std::printf("[e2e avsync] video %zu audio %zu frames (unreadable %u, send failures %u); audio held %d ms longer; "
              "skew before pairing %.1f ms (%.0f-%.0f s); paired at %.1f s; converged %.1f s after pairing; "
              "skew after %.1f ms (p10 %.1f p90 %.1f, %.0f-%.0f s); sync delays video %d audio %d ms "
              "(%u changes; before pairing video %d audio %d); capture to playout video %.0f -> %.0f ms, "
              "audio %.0f -> %.0f ms; "
              "automatic pairing %s after %.1f s, video %s after it; skew a second at a time:%s\n",
              nv, na, unreadable, sender.failures(), av::kAudioExtraDelayMs, before, kUnpairedFrom, kUnpairedTo,
              paired_at, converged_at >= 0 ? converged_at - paired_at : -1.0, after, percentile(after_all, 0.1),
              percentile(after_all, 0.9), after_from, window, after_delays.video_ms, after_delays.audio_ms,
              after_delays.changes, before_delays.video_ms, before_delays.audio_ms, lat_v0, lat_v1, lat_a0, lat_a1,
              auto_paired ? "made" : "NOT made", auto_s, flowing ? "flowing" : "STOPPED", course.c_str());
  EXPECT_EQ(unreadable, 0u);
  EXPECT_EQ(sender.failures(), 0u);
  EXPECT_GT(before, av::kAudioExtraDelayMs - 70.0);
  EXPECT_LT(before, av::kAudioExtraDelayMs + 70.0);
  EXPECT_EQ(before_delays.changes, 0u);
  EXPECT_GE(converged_at, 0.0) << "no convergence within " << kGiveUpS << " s";
  EXPECT_LT(std::abs(after), kBound);
  EXPECT_GT(after_delays.video_ms, 100);
  EXPECT_GT(after_delays.changes, 0u);
  EXPECT_TRUE(auto_paired);
  EXPECT_TRUE(flowing);
}

}  // namespace e2e_test
