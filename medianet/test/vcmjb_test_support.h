#pragma once
// A driven jitter buffer for the tests: a simulated clock, frames cut into
// packets, a drain loop that extracts what is ready, and a checker of the
// frame-list invariants run after every step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "kit/clock.h"
#include "kit/event.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "modules/video_coding/main/source/jitter_buffer.h"
#include "rtpbase_trace_capture.h"

namespace webrtc {

// Reads the buffer's lists for the invariant checker.
class JitterBufferTestPeer {
 public:
  explicit JitterBufferTestPeer(const JitterBuffer& jb) : jb_(jb) {}

  // The frame-list invariants: keys are effective timestamps in strictly
  // newer order; decodable frames continue each other from the last decoded
  // state; the first incomplete frame is not a complete continuous one; the
  // incomplete list starts after the decodable list; both start after the
  // last decoded timestamp; listed frames are pool frames that are neither
  // free nor being decoded, each in one list.
  ::testing::AssertionResult Check() const {
    CriticalSectionScoped cs(jb_.lock_);
    std::set<const FrameBuffer*> pool;
    if (jb_.frame_pool_size_ > JitterBuffer::kMaxFramePool) return ::testing::AssertionFailure() << "pool too big";
    for (int i = 0; i < jb_.frame_pool_size_; ++i) {
      if (jb_.frame_pool_[i] == nullptr) return ::testing::AssertionFailure() << "empty pool slot " << i;
      pool.insert(jb_.frame_pool_[i]);
    }
    std::set<const FrameBuffer*> listed;
    for (const FrameList* list : {&jb_.decodable_frames_, &jb_.incomplete_frames_}) {
      bool have_prev = false;
      uint32_t prev = 0;
      for (const auto& entry : *list) {
        const FrameBuffer* f = entry.second;
        if (entry.first != f->TimeStamp()) return ::testing::AssertionFailure() << "key " << entry.first;
        if (have_prev && !IsNewerTimestamp(entry.first, prev))
          return ::testing::AssertionFailure() << "order at " << entry.first;
        if (pool.count(f) == 0) return ::testing::AssertionFailure() << "frame not in pool";
        if (!listed.insert(f).second) return ::testing::AssertionFailure() << "frame listed twice";
        if (f->GetState() == kStateFree || f->GetState() == kStateDecoding)
          return ::testing::AssertionFailure() << "listed frame in state " << f->GetState();
        prev = entry.first;
        have_prev = true;
      }
    }
    DecodingState state;
    state.Assign(jb_.last_decoded_state_);
    for (const auto& entry : jb_.decodable_frames_) {
      if (entry.second->GetState() != kStateComplete && entry.second->GetState() != kStateDecodable)
        return ::testing::AssertionFailure() << "decodable frame not complete " << entry.first;
      if (!state.IsAwaitingFirstFrame() && !state.ContinuousFrame(entry.second))
        return ::testing::AssertionFailure() << "decodable frame not continuous " << entry.first;
      state.SetState(entry.second);
    }
    if (!jb_.incomplete_frames_.empty()) {
      const FrameBuffer* first = jb_.incomplete_frames_.Oldest();
      if (first->GetState() == kStateComplete && jb_.IsContinuous(first))
        return ::testing::AssertionFailure() << "continuous complete frame left incomplete " << first->TimeStamp();
    }
    if (!jb_.decodable_frames_.empty() && !jb_.incomplete_frames_.empty() &&
        !IsNewerTimestamp(jb_.incomplete_frames_.begin()->first, jb_.decodable_frames_.rbegin()->first))
      return ::testing::AssertionFailure() << "incomplete list starts before decodable list ends";
    if (!jb_.last_decoded_state_.IsAwaitingFirstFrame()) {
      const FrameList& front = jb_.decodable_frames_.empty() ? jb_.incomplete_frames_ : jb_.decodable_frames_;
      if (!front.empty() && !IsNewerTimestamp(front.begin()->first, jb_.last_decoded_state_.time_stamp()))
        return ::testing::AssertionFailure() << "frame not newer than the last decoded one";
    }
    if (!jb_.CheckFrameBufferVerbose(false)) return ::testing::AssertionFailure() << "buffer's own check failed";
    return ::testing::AssertionSuccess();
  }

  int FramesInState(FrameBufferState s) const {
    CriticalSectionScoped cs(jb_.lock_);
    int n = 0;
    for (int i = 0; i < jb_.frame_pool_size_; ++i) n += jb_.frame_pool_[i]->GetState() == s ? 1 : 0;
    return n;
  }
  // The most packets one pool frame holds.
  uint32_t MostPacketsInAFrame() const {
    CriticalSectionScoped cs(jb_.lock_);
    uint32_t most = 0;
    for (int i = 0; i < jb_.frame_pool_size_; ++i) most = std::max(most, jb_.frame_pool_[i]->Session().PacketCount());
    return most;
  }
  uint16_t FirstSeqNum() const { return jb_.nack_list_.first_seq_num(); }
  uint16_t NewestSeqNum() const { return jb_.newest_seq_num_; }
  const NackList& Nack() const { return jb_.nack_list_; }
  const NackCongestion& Congestion() const { return jb_.nack_congestion_; }
  // The jitter estimator's NACK counts.
  uint32_t EstimatorNackCount() const { return jb_.jitter_estimator_.nack_count(); }
  uint32_t EstimatorDroppedNackCount() const { return jb_.jitter_estimator_.dropped_nack_count(); }
  bool Primary() const { return jb_.primary_; }

 private:
  const JitterBuffer& jb_;
};

}  // namespace webrtc

namespace vcmjb_testing {

using Bytes = std::vector<uint8_t>;

struct TestPacket {
  uint16_t sn = 0;
  uint32_t ts = 0;
  bool first = false;
  bool marker = false;
  webrtc::FrameKind kind = webrtc::kFrameKindDelta;
  int32_t nalu = webrtc::kNaluWhole;
  Bytes payload;
  int frame = 0;  // index of its frame
};

struct TestFrame {
  uint32_t ts = 0;
  Bytes bytes;
  std::vector<int> packets;  // indices into the packet list
};

// A stream of frames cut into packets: frame i has timestamp base + i * step,
// frame 0 is a key frame, sizes and packet counts come from the seed.
struct TestStream {
  std::vector<TestPacket> packets;
  std::vector<TestFrame> frames;

  static TestStream Make(int frames, uint16_t first_sn, uint32_t first_ts, uint32_t step, uint32_t seed,
                         int max_packets = 5) {
    TestStream s;
    std::mt19937 rng(seed);
    uint16_t sn = first_sn;
    for (int f = 0; f < frames; ++f) {
      TestFrame frame;
      frame.ts = first_ts + static_cast<uint32_t>(f) * step;
      const int n = 1 + static_cast<int>(rng() % static_cast<uint32_t>(max_packets));
      for (int k = 0; k < n; ++k) {
        TestPacket p;
        p.sn = sn++;
        p.ts = frame.ts;
        p.first = k == 0;
        p.marker = k == n - 1;
        p.kind = f == 0 ? webrtc::kFrameKindKey : webrtc::kFrameKindDelta;
        p.nalu = n == 1 ? webrtc::kNaluWhole : (k == 0 ? webrtc::kNaluHead : (k == n - 1 ? webrtc::kNaluTail : webrtc::kNaluBody));
        p.payload.resize(20 + rng() % 200);
        for (auto& b : p.payload) b = static_cast<uint8_t>(rng());
        p.frame = f;
        frame.bytes.insert(frame.bytes.end(), p.payload.begin(), p.payload.end());
        frame.packets.push_back(static_cast<int>(s.packets.size()));
        s.packets.push_back(std::move(p));
      }
      s.frames.push_back(std::move(frame));
    }
    return s;
  }
};

inline webrtc::VideoPacket ToVideoPacket(const TestPacket& p, int64_t arrival_ms) {
  webrtc::VideoPacket v(p.payload.empty() ? nullptr : p.payload.data(), static_cast<uint32_t>(p.payload.size()),
                        p.sn, p.ts, p.marker);
  v.isFirst = p.first;
  v.type = p.payload.empty() ? webrtc::kFrameKindEmpty : p.kind;
  v.codec = webrtc::kVideoCodecH264;
  v.naluCompleteness = p.nalu;
  v.arrivalMs = arrival_ms;
  return v;
}

struct Delivered {
  uint32_t ts = 0;
  Bytes bytes;
  bool complete = false;
};

// A started jitter buffer on a simulated clock, with its checker.
class Harness {
 public:
  // capture_trace false leaves the trace as it is (a flood's millions of
  // stream lines would fill the capture).
  explicit Harness(bool nack = false, bool capture_trace = true)
      : trace_(capture_trace ? std::make_unique<rtpbase_trace::TraceCapture>() : nullptr),
        clock_(1000000LL * 1000),
        jb_(&clock_, &events_, 7, 3, true),
        peer_(jb_) {
    jb_.Start();
    if (nack) {
      jb_.SetNackMode(0, -1, -1);
      jb_.SetNackSettings(500, 30000, 0);
    } else {
      jb_.SetNackSettings(100000, 60000, 0);
    }
  }

  int32_t Insert(const webrtc::VideoPacket& packet) {
    bool rtx = false;
    const int32_t r = jb_.InsertPacket(packet, &rtx);
    EXPECT_TRUE(peer_.Check()) << "after inserting sn " << packet.sn;
    return r;
  }
  int32_t Insert(const TestPacket& p) {
    clock_.AdvanceTimeMilliseconds(2);
    return Insert(ToVideoPacket(p, clock_.TimeInMilliseconds()));
  }

  // Extracts every frame that is ready (complete ones; with decode-with-errors
  // also possibly incomplete ones), returning each to the buffer.
  void Drain() {
    for (;;) {
      uint32_t ts = 0;
      bool got = jb_.NextCompleteTimestamp(0, &ts);
      EXPECT_TRUE(peer_.Check());
      if (!got) got = jb_.NextMaybeIncompleteTimestamp(&ts);
      EXPECT_TRUE(peer_.Check());
      if (!got) return;
      webrtc::VCMEncodedFrame* frame = jb_.ExtractAndSetDecode(ts);
      EXPECT_TRUE(peer_.Check());
      if (frame == nullptr) {
        ADD_FAILURE() << "a reported timestamp gave no frame";
        return;
      }
      Delivered d;
      d.ts = frame->TimeStamp();
      d.bytes.assign(frame->PayloadData(), frame->PayloadData() + frame->SizeBytes());
      d.complete = frame->AllPacketsReceived();
      delivered_.push_back(std::move(d));
      jb_.ReturnFrame(frame);
      EXPECT_TRUE(peer_.Check());
    }
  }

  webrtc::SimulatedClock& clock() { return clock_; }
  webrtc::JitterBuffer& jb() { return jb_; }
  const webrtc::JitterBufferTestPeer& peer() const { return peer_; }
  std::vector<Delivered>& delivered() { return delivered_; }
  rtpbase_trace::TraceCapture& trace() { return *trace_; }

 private:
  std::unique_ptr<rtpbase_trace::TraceCapture> trace_;
  webrtc::SimulatedClock clock_;
  webrtc::EventFactoryImpl events_;
  webrtc::JitterBuffer jb_;
  webrtc::JitterBufferTestPeer peer_;
  std::vector<Delivered> delivered_;
};

}  // namespace vcmjb_testing
