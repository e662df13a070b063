// What the end-to-end cases share: loopback addresses and ports, a pair of
// handles through the seeded lossy relay, a paced video sender, the
// comparison of what arrived with what was sent, and a fast engine clock.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/mnet_pool.h"
#include "core/mnet_api.h"
#include "hook/mnet_hook.h"
#include "qoe/mnet_qoe.h"
#include "source/common/mnet_netaddr.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "source/packetizer/rtpv2/webrtc_rtp.h"
#include "test/mncore_stream_util.h"
#include "testing/e2e_pair.h"
#include "testing/lossy_relay.h"
#include "kit/tick_time.h"
#include "mnet_engine/mnet_vie.h"

namespace e2e_test {

using mncore_stream_util::Bytes;
namespace relay_ns = testing_lossy_relay;
using SteadyClock = std::chrono::steady_clock;

inline mnet_netaddr_t addr(u16 port) {
  mnet_netaddr_t a{};
  EXPECT_EQ(mnet_netaddr_set(&a, "127.0.0.1", port), 0);
  return a;
}

// The pair and what it measures are shared with the end-to-end benchmark
// (testing/e2e_pair.h, which needs no test framework).
using testing_e2e_pair::free_port;
using testing_e2e_pair::percentile;
using testing_e2e_pair::count_resends;
using testing_e2e_pair::g_resends;
using testing_e2e_pair::on_frame;
using testing_e2e_pair::Received;
using testing_e2e_pair::ResendCounter;

inline s32 bind_channel(MNET_HANDLE h, s32 type, u16 port, mnet_netaddr_t* send_remote, mnet_netaddr_t* recv_remote) {
  return testing_e2e_pair::bind_loopback_channel(h, type, port, send_remote, recv_remote);
}

// A sending handle (side A) and a receiving one (side B), each with its
// RTP and RTCP channels on one port, both talking only to the relay; a
// set-up step that fails fails the case.
struct Pair : testing_e2e_pair::PairCore {
  explicit Pair(u64 seed) : PairCore(seed) {}

  void Build(u32 send_pt, u32 recv_pt) {
    std::string why;
    ASSERT_TRUE(PairCore::Build(send_pt, recv_pt, &why)) << why;
  }

  void Start() {
    std::string why;
    ASSERT_TRUE(PairCore::Start(&why)) << why;
  }
};

// A video stream sent at its frame rate; the sender waits while the
// receiver is more than `ahead` frames behind, so a busy machine slows the
// run down instead of piling frames up.
struct VideoRun {
  static constexpr size_t kAhead = 6;

  std::vector<SteadyClock::time_point> sent_at;
  size_t ahead = kAhead;
  // With this set, each frame is stamped when it is handed over: its RTP
  // time (90 kHz) and capture time say when the rig "captured" it. Left
  // clear, a frame is stamped from the schedule (frame n at n * 33 ms).
  bool stamp_at_hand_over = false;
  // Whether frame n is a key frame; unset, an access unit whose first NAL
  // unit is an SPS or an IDR slice is one.
  bool (*key_frame)(size_t n, const Bytes& au) = nullptr;

  void Send(Pair& p, const std::vector<Bytes>& stream, u32 pt, int width, int height) {
    const u64 start_ms = mnet_time_us() / 1000 + 1;
    sent_at.resize(stream.size());
    const auto t0 = SteadyClock::now();
    for (size_t n = 0; n < stream.size(); n++) {
      std::this_thread::sleep_until(t0 + std::chrono::microseconds(33333 * n));
      if (n >= ahead) p.WaitFrames(n - ahead, std::chrono::milliseconds(400));
      const Bytes& au = stream[n];
      mnet_frame_t* f = mnet_get_frame(&mnet_shared_frame_pool, static_cast<s32>(au.size()));
      ASSERT_NE(f, nullptr);
      std::memcpy(f->data, au.data(), au.size());
      f->data_size = static_cast<u32>(au.size());
      f->media_type = pt;
      if (stamp_at_hand_over) {
        sent_at[n] = SteadyClock::now();
        const auto since_us = std::chrono::duration_cast<std::chrono::microseconds>(sent_at[n] - t0).count();
        f->capture_ts = static_cast<u32>(static_cast<u64>(since_us) * 90 / 1000);
        f->capture_ms = start_ms + static_cast<u64>(since_us) / 1000;
      } else {
        f->capture_ts = static_cast<u32>(n * 3000);
        f->capture_ms = start_ms + n * 33;
      }
      if (key_frame != nullptr) {
        f->key_frame = key_frame(n, au) ? 1 : 0;
      } else {
        const int nal = au.size() > 4 ? (au[4] & 0x1F) : 0;
        f->key_frame = nal == 7 || nal == 5 ? 1 : 0;
      }
      f->complete = 1;
      f->width = static_cast<u32>(width);
      f->height = static_cast<u32>(height);
      if (!stamp_at_hand_over) sent_at[n] = SteadyClock::now();
      EXPECT_EQ(mnet_send_frame(p.tx, f), 0) << n;
      mnet_put_frame(f);
    }
  }
};

// The burst loss of the video pairs: 5% in all, in bursts of at most two.
inline relay_ns::Impairment BurstLoss() {
  relay_ns::Impairment loss{};
  loss.loss = 0.035;
  loss.burst_start = 0.01;
  loss.burst_continue = 0.5;
  loss.max_burst = 2;
  return loss;
}

// NACK on both sides and ALFEC from A to B (5% expected loss, 15 repairs
// per 100 packets, blocks open at most 100 ms, start forced).
inline void EnableNackAndAlfec(Pair& p) {
  ASSERT_EQ(mnet_set_send_nack(p.tx, TRUE, 0), 0);
  ASSERT_EQ(mnet_set_recv_nack(p.rx, TRUE, 0), 0);
  mnet_alfec_param_t fec{0, 5, 15, 0, 100, 1};
  ASSERT_EQ(mnet_set_send_fec(p.tx, &fec), 0);
  ASSERT_EQ(mnet_enable_send_fec(p.tx, TRUE), 0);
  ASSERT_EQ(mnet_enable_recv_fec(p.rx, TRUE), 0);
}

// The video pair's path: the burst loss from A to B, NACK and ALFEC.
inline void SetVideoLossAndRepairs(Pair& p) {
  p.relay.Configure(relay_ns::kAtoB, BurstLoss());
  ASSERT_NO_FATAL_FAILURE(EnableNackAndAlfec(p));
}

// What a video case measured at the receiver.
struct VideoFigures {
  size_t sent = 0;
  size_t delivered = 0;
  size_t equal = 0;
  size_t corrupted = 0;
  double p50_ms = 0, p90_ms = 0, p99_ms = 0;
};

// With `complete` (the receiver's mark of each delivered frame), a frame
// that matches no input and came marked incomplete counts in `*incomplete`,
// not as corrupted.
inline VideoFigures compare(Pair& p, const VideoRun& run, const std::vector<Bytes>& stream,
                            const std::vector<bool>* complete = nullptr, size_t* incomplete = nullptr) {
  VideoFigures v;
  v.sent = stream.size();
  std::map<Bytes, size_t> index;
  for (size_t i = 0; i < stream.size(); i++) index.emplace(stream[i], i);
  std::vector<double> latency;
  std::lock_guard<std::mutex> l(p.got.m);
  v.delivered = p.got.frames.size();
  for (size_t k = 0; k < p.got.frames.size(); k++) {
    auto it = index.find(p.got.frames[k]);
    if (it == index.end()) {
      if (complete && incomplete && k < complete->size() && !(*complete)[k])
        ++*incomplete;
      else
        v.corrupted++;
      continue;
    }
    v.equal++;
    latency.push_back(std::chrono::duration<double, std::milli>(p.got.at[k] - run.sent_at[it->second]).count());
  }
  v.p50_ms = percentile(latency, 0.5);
  v.p90_ms = percentile(latency, 0.9);
  v.p99_ms = percentile(latency, 0.99);
  return v;
}

using testing_e2e_pair::fec_rebuilt;

// The send side's bitrate callback while the loss on the way steps from
// none to 10% and back.
struct BitrateLog {
  std::mutex m;
  std::vector<std::pair<double, u32>> points;  // seconds since start, bit/s
  SteadyClock::time_point t0 = SteadyClock::now();
};

inline void on_bitrate(void* ctx, u32, mnet_bwe_notify_t note) {
  auto* b = static_cast<BitrateLog*>(ctx);
  std::lock_guard<std::mutex> l(b->m);
  b->points.emplace_back(std::chrono::duration<double>(SteadyClock::now() - b->t0).count(), note.bitrate);
}

// The engine's clock (the RTP/RTCP modules, the loss state machine) runs
// `factor` times faster than the steady clock while this is alive, so the
// state machine's holds of tens of seconds pass in a few.
class FastEngineClock {
 public:
  explicit FastEngineClock(int factor) : factor_(factor) {
    webrtc::TickTime::UseFakeClock(webrtc::TickTime::MillisecondTimestamp());
    // The engine's clock is kept at `factor` times the real time elapsed,
    // not advanced by a step per wake-up: on a busy machine the driver wakes
    // late, and the engine must not fall behind what the case believes.
    driver_ = std::thread([this] {
      const auto t0 = SteadyClock::now();
      int64_t advanced_ms = 0;
      while (!stop_.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto real_ms = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - t0).count();
        const int64_t due_ms = static_cast<int64_t>(real_ms) * factor_;
        if (due_ms > advanced_ms) {
          webrtc::TickTime::AdvanceFakeClock(due_ms - advanced_ms);
          advanced_ms = due_ms;
        }
      }
    });
  }
  ~FastEngineClock() {
    stop_ = true;
    driver_.join();
    webrtc::TickTime::UseRealClock();
  }
  double EngineSeconds(SteadyClock::duration real) const {
    return std::chrono::duration<double>(real).count() * factor_;
  }

 private:
  int factor_;
  std::atomic<bool> stop_{false};
  std::thread driver_;
};

}  // namespace e2e_test

// ---- added for the binding and SRTP cases ---------------------------------------------
namespace e2e_test {

// The median latency a video case allows: 150 ms. A build with
// a sanitizer runs the library several times slower (what it checks there
// is memory and thread safety, not time), so there it allows three times
// as much.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kE2eUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kE2eUnderSanitizer = true;
#else
inline constexpr bool kE2eUnderSanitizer = false;
#endif
#else
inline constexpr bool kE2eUnderSanitizer = false;
#endif
inline constexpr double kE2eMedianLatencyMs = kE2eUnderSanitizer ? 450.0 : 150.0;

// What the receiver holds each frame for, read as the frames arrive: the
// video channel's jitter estimate (the largest frame delay, 10 ms for the
// system, 20 ms for each request round it waits for and the round-trip
// terms, times 1.02), with the worst fraction lost and the longest round
// trip the channel reported on the way.
//
// The request rounds follow the loss. The receiver starts at two; the first
// frame that would go out incomplete raises them to what the residual-loss
// target asks at the fraction lost it reads then (five at 13/255, six from
// 15/255), and they stay there while the loss lasts (the FEC's settling
// reset, 4 s after its first rebuilt packet, brings them back to two once).
// So a stream under 5% loss holds its frames at one of two levels, about
// 60 ms or about 120-145 ms, depending on whether and when such a frame
// came: chance, not load.
class ReceiverHolds {
 public:
  ReceiverHolds(MNET_HANDLE rx, Received& got) : rx_(rx), got_(got) {
    reader_ = std::thread([this] { Run(); });
  }
  ~ReceiverHolds() { Stop(); }
  ReceiverHolds(const ReceiverHolds&) = delete;
  ReceiverHolds& operator=(const ReceiverHolds&) = delete;

  void Stop() {
    {
      std::lock_guard<std::mutex> l(got_.m);
      stop_ = true;
    }
    got_.cv.notify_all();
    if (reader_.joinable()) reader_.join();
    if (channel_ != nullptr) mnet_put_video_channel(static_cast<s32>(rx_));
    channel_ = nullptr;
  }

  // After Stop: the estimate read once the k-th frame (in arrival order)
  // was in; -1 when none was read for it.
  int32_t HoldOf(size_t k) const { return k < holds_.size() ? holds_[k] : -1; }
  u8 WorstFractionLost() const { return worst_lost_; }
  u32 LongestRttMs() const { return longest_rtt_ms_; }

 private:
  void Run() {
    size_t seen = 0;
    std::unique_lock<std::mutex> l(got_.m);
    while (!stop_) {
      got_.cv.wait_for(l, std::chrono::milliseconds(200), [&] { return stop_ || got_.count > seen; });
      if (stop_ || got_.count == seen) continue;
      const size_t now = got_.count;
      l.unlock();
      int32_t hold = -1;
      if (channel_ == nullptr) channel_ = mnet_get_video_channel(static_cast<s32>(rx_));
      if (channel_ != nullptr) {
        int32_t j = 0;
        if (channel_->GetJitterEstimate(&j) == 0) hold = j;
        u8 lost = 0;
        if (channel_->StatisticsRTP(&lost, nullptr, nullptr, nullptr, nullptr) == 0 && lost != 255)
          worst_lost_ = std::max(worst_lost_, lost);
        u32 rtt = 0;
        if (channel_->GetRtt(&rtt) == 0) longest_rtt_ms_ = std::max(longest_rtt_ms_, rtt);
      }
      holds_.resize(now, hold);
      seen = now;
      l.lock();
    }
  }

  MNET_HANDLE rx_;
  Received& got_;
  bool stop_ = false;  // under got_.m
  webrtc::MnetVic* channel_ = nullptr;
  std::vector<int32_t> holds_;
  u8 worst_lost_ = 0;
  u32 longest_rtt_ms_ = 0;
  std::thread reader_;
};

// Request rounds the receiver waits for at a fraction lost (of 255): the
// residual-loss target's count, log(0.0000178) / log(1 - (1 - p)^2) rounded
// up, at most 40, and never below the two it starts with.
inline int RequestRoundsFor(u8 fraction_lost) {
  if (fraction_lost == 0 || fraction_lost == 255) return 2;
  const double p = fraction_lost / 255.0;
  const double need = std::log10(0.0000178) / std::log10(1.0 - (1.0 - p) * (1.0 - p));
  return std::max(2, static_cast<int>(std::min(40.0, std::ceil(need))));
}

// How a lossy video case's latency is judged.
// - Beyond the hold: what a frame spends beyond what the receiver holds it
//   for (the sender's tasks and pacing, the relay, the FEC, the receive
//   tasks and the 10 ms render allowance) at the median: 10-12 ms, quiet or
//   on two busy cores (a busy machine shows in the hold, whose largest frame
//   delay learns it). It is held to 40 ms, the median the clean path is
//   allowed from the send call to the callback, hold included.
// - As a whole: kE2eMedianLatencyMs is set for the receiver's two request
//   rounds over loopback; the rounds the residual-loss target asks beyond
//   them at the worst fraction lost the receiver read, and the round trip
//   it measured (counted twice in the hold), are what the design adds to
//   it: 20 ms x 1.02 a round.
inline constexpr double kE2eMedianBeyondHoldMs = kE2eUnderSanitizer ? 120.0 : 40.0;

struct LatencyJudgement {
  double p50_ms = 0;           // send call to frame callback
  double p50_hold_ms = 0;      // the receiver's hold of those frames
  double p50_beyond_ms = 0;    // latency less hold, per frame
  double p90_beyond_ms = 0;
  int rounds = 2;              // the request rounds the worst loss asks for
  double allowed_p50_ms = 0;   // kE2eMedianLatencyMs and what the loss and round trip add
  size_t judged = 0;           // frames judged
  size_t held = 0;             // of them, with the hold read
};

// `latency_of(k)` gives the k-th arrival's latency, or a negative value for
// a frame that is not judged (one that matches no input).
inline LatencyJudgement judge_latency(const ReceiverHolds& holds, size_t arrivals,
                                      const std::function<double(size_t)>& latency_of) {
  LatencyJudgement j;
  std::vector<double> latency, hold, beyond;
  for (size_t k = 0; k < arrivals; k++) {
    const double l = latency_of(k);
    if (l < 0) continue;
    latency.push_back(l);
    const int32_t h = holds.HoldOf(k);
    if (h < 0) continue;
    hold.push_back(h);
    beyond.push_back(l - h);
  }
  j.judged = latency.size();
  j.held = hold.size();
  j.p50_ms = percentile(latency, 0.5);
  j.p50_hold_ms = percentile(hold, 0.5);
  j.p50_beyond_ms = percentile(beyond, 0.5);
  j.p90_beyond_ms = percentile(beyond, 0.9);
  j.rounds = RequestRoundsFor(holds.WorstFractionLost());
  j.allowed_p50_ms = kE2eMedianLatencyMs + 1.02 * (20.0 * (j.rounds - 2) + 2.0 * holds.LongestRttMs());
  return j;
}

// The judgement's figures, on a line of the case named `tag`.
inline void print_latency_judgement(const char* tag, const LatencyJudgement& judged, const ReceiverHolds& holds) {
  std::printf("[%s] receiver's hold p50 %.1f ms (read for %zu of %zu frames); beyond it p50 %.1f p90 %.1f ms; "
              "worst fraction lost %u/255, longest round trip %u ms: %d request rounds, median allowed %.1f ms\n",
              tag, judged.p50_hold_ms, judged.held, judged.judged, judged.p50_beyond_ms, judged.p90_beyond_ms,
              static_cast<unsigned>(holds.WorstFractionLost()), holds.LongestRttMs(), judged.rounds,
              judged.allowed_p50_ms);
}

// Latency: what the path adds beyond the receiver's hold (the hold read for
// nine frames in ten at least), and the median `p50_ms` against the bound
// with the request rounds the loss asked for.
inline void expect_latency_within_judgement(const LatencyJudgement& judged, double p50_ms) {
  EXPECT_GE(judged.held * 10, judged.judged * 9);
  EXPECT_LT(judged.p50_beyond_ms, kE2eMedianBeyondHoldMs);
  EXPECT_LT(p50_ms, judged.allowed_p50_ms);  // from 150 ms; wider in a sanitizer build
}

// The same for a run's frames as the pair took them: each delivered frame
// that equals an input is timed from that input's hand-over.
inline LatencyJudgement judge_run_latency(const ReceiverHolds& holds, Pair& p, const VideoRun& run,
                                          const std::vector<Bytes>& stream) {
  std::map<Bytes, size_t> index;
  for (size_t i = 0; i < stream.size(); i++) index.emplace(stream[i], i);
  std::lock_guard<std::mutex> l(p.got.m);
  return judge_latency(holds, p.got.frames.size(), [&](size_t k) {
    const auto it = index.find(p.got.frames[k]);
    if (it == index.end()) return -1.0;
    return std::chrono::duration<double, std::milli>(p.got.at[k] - run.sent_at[it->second]).count();
  });
}

}  // namespace e2e_test
