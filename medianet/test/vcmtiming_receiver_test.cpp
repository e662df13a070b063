// The frame receiver over a real jitter buffer and render timing on a
// driven clock: packet insertion results, the roads of FrameForDecoding
// (complete frame, incomplete frame after the wait, flushing when playout
// fell behind, pacing without render timing), NACK lists and key-frame
// requests, the minimum delay, the dual receiver's states, the jitter
// estimate over 30 fps traces with network jitter, and a packet thread
// feeding a real decode thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kit/clock.h"
#include "kit/event.h"
#include "modules/video_coding/main/source/receiver.h"
#include "modules/video_coding/main/source/timing.h"
#include "rtpbase_trace_capture.h"
#include "vcmjb_test_support.h"

namespace vcmtiming_receiver_test {

using webrtc::EventTypeWrapper;
using webrtc::SimulatedClock;
using webrtc::VCMEncodedFrame;
using webrtc::VCMFrameReceiver;
using webrtc::VCMTiming;
using webrtc::VideoPacket;

constexpr int64_t kStartMs = 1000000;
constexpr uint32_t kFrameTicks = 3000;  // 30 fps at 90 kHz
constexpr uint32_t kBaseTs = 90000;     // timestamp of frame 0

// One wait on a driven event.
struct Wait {
  int event;  // creation order: 0 and 1 the jitter buffer's, 2 the receiver's render wait
  unsigned long ms;
};

// Events of one thread on the simulated clock: a wait that is not
// signalled lets its whole time pass on the clock. A scripted action runs
// at the start of the next wait (time passing, packets arriving), after
// which a signal set by it ends the wait at once.
class DrivenEvents : public webrtc::EventFactory {
 public:
  explicit DrivenEvents(SimulatedClock* clock) : clock_(clock) {}

  webrtc::EventWrapper* CreateEvent() override { return new Event(this, created_++); }

  void DuringNextWait(std::function<void()> action) { action_ = std::move(action); }
  std::vector<Wait>& waits() { return waits_; }

 private:
  class Event : public webrtc::EventWrapper {
   public:
    Event(DrivenEvents* owner, int index) : owner_(owner), index_(index) {}
    bool Set() override {
      signalled_ = true;
      return true;
    }
    bool Reset() override {
      signalled_ = false;
      return true;
    }
    EventTypeWrapper Wait(unsigned long max_time_ms) override {
      owner_->waits_.push_back({index_, max_time_ms});
      if (owner_->action_) {
        auto action = std::move(owner_->action_);
        owner_->action_ = nullptr;
        action();
      }
      if (signalled_) {
        signalled_ = false;
        return webrtc::kEventSignaled;
      }
      owner_->clock_->AdvanceTimeMilliseconds(static_cast<int64_t>(max_time_ms));
      return webrtc::kEventTimeout;
    }

   private:
    DrivenEvents* owner_;
    int index_;
    bool signalled_ = false;
  };

  SimulatedClock* clock_;
  int created_ = 0;
  std::function<void()> action_;
  std::vector<Wait> waits_;
};

// A packet of frame `frame` (timestamp kBaseTs + kFrameTicks * frame): one H.264 NAL
// unit, or part `part` of `parts` fragments.
VideoPacket MakePacket(uint16_t sn, int frame, bool key, int part = 0, int parts = 1) {
  static const std::vector<uint8_t> kPayload(120, 0x5A);
  vcmjb_testing::TestPacket p;
  p.sn = sn;
  p.ts = kBaseTs + kFrameTicks * static_cast<uint32_t>(frame);
  p.first = part == 0;
  p.marker = part == parts - 1;
  p.kind = key ? webrtc::kFrameKindKey : webrtc::kFrameKindDelta;
  p.nalu = parts == 1 ? webrtc::kNaluWhole
                      : (part == 0 ? webrtc::kNaluHead : (part == parts - 1 ? webrtc::kNaluTail : webrtc::kNaluBody));
  p.payload = kPayload;
  VideoPacket v = vcmjb_testing::ToVideoPacket(p, 0);
  v.payload = kPayload.data();
  return v;
}

// Init, with room for the NACK list that every gap in the sequence
// numbers fills (also with NACK off).
void Start(VCMFrameReceiver& receiver) {
  EXPECT_EQ(0, receiver.Init());
  receiver.SetNackSettings(500, 30000, 0);
}

class VcmTimingReceiver : public ::testing::Test {
 protected:
  VcmTimingReceiver()
      : clock_(kStartMs * 1000),
        events_(&clock_),
        timing_(&clock_, 9, 1),
        receiver_(&timing_, &clock_, &events_, 9, 1, true) {
    Start(receiver_);
  }

  // Inserts at the present time (the arrival time is the clock's).
  int32_t Insert(const VideoPacket& packet, VCMFrameReceiver* receiver = nullptr) {
    VideoPacket p = packet;
    p.arrivalMs = clock_.TimeInMilliseconds();
    return (receiver != nullptr ? receiver : &receiver_)->InsertPacket(p, 640, 480);
  }

  // Takes the next frame with render timing downstream; null when none.
  VCMEncodedFrame* Next(uint16_t max_wait_ms = 0, VCMFrameReceiver* dual = nullptr) {
    render_ms_ = -7;
    return receiver_.FrameForDecoding(max_wait_ms, render_ms_, true, dual);
  }

  // Key frame 0 inserted and decoded.
  void StartStream() {
    ASSERT_EQ(webrtc::kVcmOk, Insert(MakePacket(100, 0, true)));
    VCMEncodedFrame* frame = Next();
    ASSERT_NE(nullptr, frame);
    receiver_.ReturnFrame(frame);
  }

  uint32_t FitCount() const { return timing_.Extrapolator()->Snapshot().packet_count; }

  rtpbase_trace::TraceCapture trace_;
  SimulatedClock clock_;
  DrivenEvents events_;
  VCMTiming timing_;
  VCMFrameReceiver receiver_;
  int64_t render_ms_ = -7;
};

TEST_F(VcmTimingReceiver, StartsActiveOrPassive) {
  EXPECT_EQ(webrtc::kActive, receiver_.CurrentState());
  EXPECT_EQ(2000, receiver_.MaxVideoDelayMs());
  VCMFrameReceiver dual(&timing_, &clock_, &events_, 9, 2, false);
  EXPECT_EQ(webrtc::kPassive, dual.CurrentState());
  EXPECT_EQ(0, dual.Init());
  EXPECT_EQ(webrtc::kPassive, dual.CurrentState());
  EXPECT_EQ(webrtc::kNackModeOff, dual.CurrentNackMode());
  dual.SetNackMode(webrtc::kNackModeUnlimited, -1, -1);
  EXPECT_EQ(webrtc::kNackModeUnlimited, dual.CurrentNackMode());
}

TEST_F(VcmTimingReceiver, CompleteFrame) {
  clock_.AdvanceTimeMilliseconds(5);
  EXPECT_EQ(webrtc::kVcmOk, Insert(MakePacket(100, 0, true)));
  EXPECT_EQ(1, trace_.Count("Inserting key frame packet seqnum=100, timestamp=90000", webrtc::kTraceDebugInfo));
  EXPECT_EQ(1, trace_.Count("Packet seqnum=100 timestamp=90000 inserted at ", webrtc::kTraceDebug));
  // The completing packet fed the extrapolator with its arrival.
  EXPECT_EQ(1u, FitCount());
  clock_.AdvanceTimeMilliseconds(3);
  VCMEncodedFrame* frame = Next(100);
  ASSERT_NE(nullptr, frame);
  EXPECT_EQ(kBaseTs, frame->TimeStamp());
  EXPECT_TRUE(frame->AllPacketsReceived());
  // Jitter estimate (0 + 10) x 1.02 -> 10 is the target and the first
  // current delay; the step (a second of media time since timestamp 0
  // allows 100 ms) brings it to the total: 10 + render delay 10.
  EXPECT_EQ(10u, timing_.TargetDelayValueMs());
  EXPECT_EQ(20u, timing_.CurrentDelayMs());
  EXPECT_EQ(kStartMs + 5 + 20, render_ms_);
  EXPECT_EQ(render_ms_, frame->RenderAtMs());
  // No wait: the frame was there.
  EXPECT_TRUE(events_.waits().empty());
  receiver_.ReturnFrame(frame);
  EXPECT_EQ(nullptr, Next());
}

TEST_F(VcmTimingReceiver, CompleteFrameArrivingDuringTheWait) {
  StartStream();
  events_.DuringNextWait([&] {
    clock_.AdvanceTimeMilliseconds(40);
    EXPECT_EQ(webrtc::kVcmOk, Insert(MakePacket(101, 1, false)));
  });
  VCMEncodedFrame* frame = Next(200);
  ASSERT_NE(nullptr, frame);
  EXPECT_EQ(kBaseTs + kFrameTicks, frame->TimeStamp());
  ASSERT_EQ(1u, events_.waits().size());
  EXPECT_EQ(0, events_.waits()[0].event);
  EXPECT_EQ(200u, events_.waits()[0].ms);
  receiver_.ReturnFrame(frame);
}

TEST_F(VcmTimingReceiver, IncompleteFrameAfterTheWait) {
  struct Row {
    bool decode_errors;
    bool handed_out;
  };
  for (const Row row : {Row{true, true}, Row{false, false}}) {
    SCOPED_TRACE(row.decode_errors);
    Start(receiver_);
    timing_.Reset(true);
    events_.waits().clear();
    receiver_.SetDecodeErrors(row.decode_errors);
    StartStream();
    // Frame 1 lost its second half; frame 2 has begun.
    clock_.AdvanceTimeMilliseconds(33);
    ASSERT_EQ(webrtc::kVcmOk, Insert(MakePacket(101, 1, false, 0, 2)));
    const int64_t last_packet_ms = clock_.TimeInMilliseconds();
    clock_.AdvanceTimeMilliseconds(33);
    ASSERT_EQ(webrtc::kVcmOk, Insert(MakePacket(103, 2, false, 0, 2)));
    const uint32_t fitted = FitCount();
    const int64_t before_ms = clock_.TimeInMilliseconds();
    VCMEncodedFrame* frame = Next(50);
    // The whole wait passed without a complete frame.
    EXPECT_EQ(before_ms + 50, clock_.TimeInMilliseconds());
    ASSERT_FALSE(events_.waits().empty());
    EXPECT_EQ(50u, events_.waits().back().ms);
    if (!row.handed_out) {
      EXPECT_EQ(nullptr, frame);
      continue;
    }
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(kBaseTs + kFrameTicks, frame->TimeStamp());
    EXPECT_FALSE(frame->AllPacketsReceived());
    EXPECT_EQ(render_ms_, frame->RenderAtMs());
    // The incomplete frame's last packet stands for its completion.
    EXPECT_EQ(fitted + 1, FitCount());
    EXPECT_EQ(last_packet_ms, timing_.Extrapolator()->Snapshot().prev_ms);
    receiver_.ReturnFrame(frame);
  }
}

TEST_F(VcmTimingReceiver, InsertResults) {
  StartStream();
  trace_.Clear();
  // A packet with a length and no bytes is refused by the frame.
  VideoPacket broken = MakePacket(101, 1, false);
  broken.payload = nullptr;
  EXPECT_EQ(webrtc::kVcmJitterBufferError, Insert(broken));
  EXPECT_EQ(1, trace_.Count("Error inserting packet seqnum=101, timestamp=93000", webrtc::kTraceError));
  // A retransmitted packet that completes its frame does not feed the fit.
  const uint32_t fitted = FitCount();
  VideoPacket rtx = MakePacket(101, 1, false);
  rtx.rtxTag = true;
  EXPECT_EQ(webrtc::kVcmOk, Insert(rtx));
  EXPECT_EQ(fitted, FitCount());
  VCMEncodedFrame* frame = Next();
  ASSERT_NE(nullptr, frame);
  receiver_.ReturnFrame(frame);
  // A late packet (behind the decoded frame) is simply not taken.
  trace_.Clear();
  EXPECT_EQ(webrtc::kVcmOk, Insert(MakePacket(99, 0, false)));
  EXPECT_EQ(0, trace_.Count("Error inserting packet"));
  // A long run of late packets with new numbers (a stream whose timestamps
  // jumped back) makes the jitter buffer flush itself.
  int32_t result = webrtc::kVcmOk;
  for (int i = 0; i < 80 && result == webrtc::kVcmOk; ++i) {
    result = Insert(MakePacket(static_cast<uint16_t>(200 + i), 0, false));
  }
  EXPECT_EQ(webrtc::kVcmFlushIndicator, result);
}

TEST_F(VcmTimingReceiver, FlushWhenPlayoutFellBehind) {
  // Render time = completion + current delay (20 here, 500 with a minimum
  // delay of 500); the limit is the maximum video delay (2000, 2500).
  struct Row {
    int32_t min_delay_ms;
    int64_t wait_ms;  // from completion to the call
    bool flushed;
  };
  const Row rows[] = {{0, 2020, false}, {0, 2021, true}, {500, 3000, false}, {500, 3001, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.wait_ms);
    SimulatedClock clock(kStartMs * 1000);
    DrivenEvents events(&clock);
    VCMTiming timing(&clock, 9, 1);
    VCMFrameReceiver receiver(&timing, &clock, &events, 9, 1, true);
    Start(receiver);
    ASSERT_EQ(0, receiver.SetMinimumDelay(row.min_delay_ms));
    timing.SetMaxDelay(1500);
    timing.SetSoftLimit(1800);
    VideoPacket key = MakePacket(100, 0, true);
    key.arrivalMs = clock.TimeInMilliseconds();
    const int64_t completed_ms = clock.TimeInMilliseconds();
    ASSERT_EQ(webrtc::kVcmOk, receiver.InsertPacket(key, 0, 0));
    clock.AdvanceTimeMilliseconds(row.wait_ms);
    trace_.Clear();
    int64_t render = 0;
    VCMEncodedFrame* frame = receiver.FrameForDecoding(0, render, true, nullptr);
    EXPECT_EQ(completed_ms + (row.min_delay_ms == 0 ? 20 : 500), render);
    const std::string warning = "This frame should have been rendered more than " +
                                std::to_string(row.min_delay_ms + 2000) +
                                " ms ago.Flushing jitter buffer and resetting timing.";
    if (row.flushed) {
      EXPECT_EQ(nullptr, frame);
      EXPECT_EQ(1, trace_.Count(warning, webrtc::kTraceWarning));
      // The timing restarted, its limits kept; the frame is gone.
      EXPECT_EQ(0u, timing.CurrentDelayMs());
      EXPECT_EQ(0u, timing.MinDelayMs());
      EXPECT_EQ(1500u, timing.MaxDelayMs());
      EXPECT_EQ(1800u, timing.SoftLimitMs());
      EXPECT_EQ(nullptr, receiver.FrameForDecoding(0, render, true, nullptr));
    } else {
      ASSERT_NE(nullptr, frame);
      EXPECT_EQ(0, trace_.Count("This frame should have been rendered"));
      receiver.ReturnFrame(frame);
    }
  }
}

TEST_F(VcmTimingReceiver, PacingWithoutRenderTiming) {
  // A complete frame arrives 60 ms into the call; with a minimum delay of
  // 60 it is due 60 ms after its arrival, so the wait budget is 60 - 10 =
  // 50. With 100 ms allowed only 40 remain: the call waits its whole
  // allowance on the render wait event and hands nothing out; the next call
  // finds the frame due. With 200 ms allowed it waits the 50 and hands the
  // frame out.
  struct Row {
    uint16_t max_wait_ms;
    bool handed_out;
    unsigned long render_wait_ms;
  };
  for (const Row row : {Row{100, false, 100}, Row{200, true, 50}}) {
    SCOPED_TRACE(row.max_wait_ms);
    SimulatedClock clock(kStartMs * 1000);
    DrivenEvents events(&clock);
    VCMTiming timing(&clock, 9, 1);
    VCMFrameReceiver receiver(&timing, &clock, &events, 9, 1, true);
    Start(receiver);
    timing.SetMinDelayBound(60);
    events.DuringNextWait([&] {
      clock.AdvanceTimeMilliseconds(60);
      VideoPacket key = MakePacket(100, 0, true);
      key.arrivalMs = clock.TimeInMilliseconds();
      EXPECT_EQ(webrtc::kVcmOk, receiver.InsertPacket(key, 0, 0));
    });
    int64_t render = 0;
    const int64_t start_ms = clock.TimeInMilliseconds();
    VCMEncodedFrame* frame = receiver.FrameForDecoding(row.max_wait_ms, render, false, nullptr);
    EXPECT_EQ(start_ms + 60 + 60, render);
    ASSERT_EQ(2u, events.waits().size());
    EXPECT_EQ(0, events.waits()[0].event);
    EXPECT_EQ(2, events.waits()[1].event);
    EXPECT_EQ(row.render_wait_ms, events.waits()[1].ms);
    if (row.handed_out) {
      ASSERT_NE(nullptr, frame);
      EXPECT_EQ(render, clock.TimeInMilliseconds() + 10);
      receiver.ReturnFrame(frame);
      continue;
    }
    EXPECT_EQ(nullptr, frame);
    // Past its due time now: handed out with no further wait.
    frame = receiver.FrameForDecoding(row.max_wait_ms, render, false, nullptr);
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(0u, events.waits().back().ms);
    receiver.ReturnFrame(frame);
  }
}

TEST_F(VcmTimingReceiver, NackListAndKeyFrameRequests) {
  receiver_.SetNackMode(webrtc::kNackModeUnlimited, -1, -1);
  receiver_.SetNackSettings(500, 30000, 0);
  StartStream();
  // Twelve packets lost between sequence numbers 100 and 113.
  clock_.AdvanceTimeMilliseconds(33);
  ASSERT_EQ(webrtc::kVcmOk, Insert(MakePacket(113, 2, false)));
  clock_.AdvanceTimeMilliseconds(100);
  uint16_t list[16] = {};
  int32_t length = -1;
  EXPECT_EQ(webrtc::kNackNeedMoreMemory, receiver_.CopyNackList(list, 10, &length));
  EXPECT_EQ(0, length);
  EXPECT_EQ(webrtc::kNackOk, receiver_.CopyNackList(list, 16, &length));
  ASSERT_EQ(12, length);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(101 + i, list[i]);
}

TEST_F(VcmTimingReceiver, KeyFrameRequestForALongIncompleteStretch) {
  // Frames that cannot be decoded for longer than the incomplete-time
  // limit (100 ms) with no key frame among them: a key frame is asked for.
  receiver_.SetNackMode(webrtc::kNackModeUnlimited, -1, -1);
  receiver_.SetNackSettings(500, 30000, 100);
  StartStream();
  uint16_t sn = 102;  // frame 1 (sequence number 101) is lost
  for (int f = 2; f <= 6; ++f) {
    clock_.AdvanceTimeMilliseconds(33);
    ASSERT_EQ(webrtc::kVcmOk, Insert(MakePacket(sn++, f, false)));
  }
  uint16_t list[16] = {};
  int32_t length = -1;
  EXPECT_EQ(webrtc::kNackKeyFrameRequest, receiver_.CopyNackList(list, 16, &length));
  EXPECT_EQ(0, length);
  // With NACK off nothing is asked for.
  receiver_.SetNackMode(webrtc::kNackModeOff, -1, -1);
  EXPECT_EQ(webrtc::kNackOk, receiver_.CopyNackList(list, 16, &length));
  EXPECT_EQ(0, length);
}

TEST_F(VcmTimingReceiver, MinimumDelay) {
  struct Row {
    int32_t desired;
    int32_t result;
    int32_t max_video_delay;
    uint32_t min_bound;
  };
  const Row rows[] = {
      {500, 0, 2500, 500}, {10001, -1, 2500, 500}, {-1, -1, 2500, 500}, {10000, 0, 12000, 2000}, {0, 0, 2000, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.desired);
    EXPECT_EQ(row.result, receiver_.SetMinimumDelay(row.desired));
    EXPECT_EQ(row.max_video_delay, receiver_.MaxVideoDelayMs());
    EXPECT_EQ(row.min_bound, timing_.MinDelayMs());
  }
}

TEST_F(VcmTimingReceiver, StatisticsAndBufferedDuration) {
  EXPECT_EQ(0, receiver_.BufferedDurationMs());
  StartStream();
  for (int f = 1; f <= 4; ++f) {
    clock_.AdvanceTimeMilliseconds(33);
    ASSERT_EQ(webrtc::kVcmOk, Insert(MakePacket(static_cast<uint16_t>(100 + f), f, false)));
  }
  // Frames 1..4 wait: three frame intervals of render time between the
  // first and the last.
  EXPECT_NEAR(100.0, static_cast<double>(receiver_.BufferedDurationMs()), 2.0);
  webrtc::VCMFrameCount count;
  receiver_.ReceivedFrameCount(&count);
  EXPECT_EQ(1u, count.numKeyFrames);
  EXPECT_EQ(4u, count.numDeltaFrames);
  uint32_t bitrate = 0;
  uint32_t framerate = 0;
  receiver_.ReceiveStatistics(&bitrate, &framerate);
  EXPECT_EQ(0u, receiver_.DiscardedPacketCount());
}

// A frame of the dual receiver's own, with the fields its states read.
class DualFrame : public VCMEncodedFrame {
 public:
  DualFrame(uint32_t timestamp, bool all_packets, bool previous_missing, webrtc::PictureType type) {
    _timeStamp = timestamp;
    _completeFrame = all_packets;
    _missingFrame = previous_missing;
    _frameType = type;
  }
};

TEST_F(VcmTimingReceiver, DualReceiverFollowsThePrimary) {
  struct Row {
    const char* name;
    webrtc::VCMReceiverState from;
    bool all_packets;
    bool previous_missing;
    webrtc::PictureType type;
    webrtc::VCMReceiverState to;
  };
  const Row rows[] = {
      {"complete key frame", webrtc::kActive, true, false, webrtc::kPictureKey, webrtc::kPassive},
      {"complete delta while active", webrtc::kActive, true, false, webrtc::kPictureDelta, webrtc::kActive},
      {"clean delta while waiting", webrtc::kWaitForPrimaryDecode, true, false, webrtc::kPictureDelta,
       webrtc::kPassive},
      {"gap", webrtc::kPassive, true, true, webrtc::kPictureDelta, webrtc::kActive},
      {"gap while waiting", webrtc::kWaitForPrimaryDecode, true, true, webrtc::kPictureDelta, webrtc::kActive},
      {"missing packets", webrtc::kPassive, false, false, webrtc::kPictureDelta, webrtc::kActive},
      {"incomplete key frame", webrtc::kPassive, false, false, webrtc::kPictureKey, webrtc::kActive},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VCMFrameReceiver dual(&timing_, &clock_, &events_, 9, 2, false);
    Start(dual);
    dual.SetNackMode(webrtc::kNackModeUnlimited, -1, -1);
    if (row.from != webrtc::kPassive) dual.UpdateState(webrtc::kActive);
    if (row.from == webrtc::kWaitForPrimaryDecode) dual.UpdateState(webrtc::kWaitForPrimaryDecode);
    const DualFrame frame(3000, row.all_packets, row.previous_missing, row.type);
    dual.FollowPrimaryFrame(&frame);
    EXPECT_EQ(row.to, dual.CurrentState());
  }
  // With NACK off the dual receiver ignores the primary.
  VCMFrameReceiver idle(&timing_, &clock_, &events_, 9, 2, false);
  Start(idle);
  const DualFrame gap(3000, true, true, webrtc::kPictureDelta);
  idle.FollowPrimaryFrame(&gap);
  EXPECT_EQ(webrtc::kPassive, idle.CurrentState());
}

TEST_F(VcmTimingReceiver, DualCaughtUp) {
  StartStream();  // the primary decoded frame 0
  VCMFrameReceiver dual(&timing_, &clock_, &events_, 9, 2, false);
  Start(dual);
  dual.UpdateState(webrtc::kActive);
  const DualFrame behind(kBaseTs + kFrameTicks * 5, true, false, webrtc::kPictureDelta);
  EXPECT_FALSE(receiver_.IsDualCaughtUp(&behind, dual));
  EXPECT_FALSE(receiver_.IsDualCaughtUp(nullptr, dual));
  EXPECT_EQ(webrtc::kActive, dual.CurrentState());
  const DualFrame level(kBaseTs, true, false, webrtc::kPictureDelta);
  EXPECT_TRUE(receiver_.IsDualCaughtUp(&level, dual));
  EXPECT_EQ(webrtc::kWaitForPrimaryDecode, dual.CurrentState());
}

TEST_F(VcmTimingReceiver, DualTakesACopyWhenTheSequenceBreaks) {
  VCMTiming dual_timing(&clock_, 9, 2, &timing_);
  VCMFrameReceiver dual(&dual_timing, &clock_, &events_, 9, 2, false);
  Start(dual);
  dual.SetNackMode(webrtc::kNackModeUnlimited, -1, -1);
  receiver_.SetNackMode(webrtc::kNackModeUnlimited, -1, -1);
  StartStream();
  // Frame 1 misses its tail, frame 2 is complete: nothing continues the
  // decoded sequence.
  clock_.AdvanceTimeMilliseconds(33);
  ASSERT_EQ(webrtc::kVcmOk, Insert(MakePacket(101, 1, false, 0, 2)));
  clock_.AdvanceTimeMilliseconds(33);
  ASSERT_EQ(webrtc::kVcmOk, Insert(MakePacket(103, 2, false)));
  int64_t render = 0;
  EXPECT_EQ(nullptr, dual.FrameForDecoding(0, render, true, nullptr));  // the dual has nothing of its own
  EXPECT_EQ(nullptr, Next(0, &dual));
  // The dual now holds the primary's frames: the missing tail completes
  // frame 1 there and both frames come out in order.
  ASSERT_EQ(webrtc::kVcmOk, Insert(MakePacket(102, 1, false, 1, 2), &dual));
  for (const uint32_t expected : {kBaseTs + kFrameTicks, kBaseTs + 2 * kFrameTicks}) {
    VCMEncodedFrame* frame = dual.FrameForDecoding(0, render, true, nullptr);
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(expected, frame->TimeStamp());
    dual.ReturnFrame(frame);
  }
}

// 30 fps frames through a real jitter buffer with each frame's arrival
// delayed by a uniform random 0..jitter ms: the jitter estimate settles at
// (largest inter-frame delay + 10) x 1.02, the largest delay approaching
// the jitter; the current delay reaches the total; render times stay the
// fitted completion plus the current delay.
TEST_F(VcmTimingReceiver, JitterEstimateOverJitteryTraces) {
  struct Row {
    int jitter_ms;
    uint32_t seed;
  };
  for (const Row row : {Row{0, 11}, Row{10, 12}, Row{40, 13}}) {
    SCOPED_TRACE(row.jitter_ms);
    SimulatedClock clock(kStartMs * 1000);
    DrivenEvents events(&clock);
    VCMTiming timing(&clock, 9, 1);
    VCMFrameReceiver receiver(&timing, &clock, &events, 9, 1, true);
    Start(receiver);
    constexpr int kFrames = 300;
    std::mt19937 rng(row.seed);
    std::uniform_real_distribution<double> jitter(0.0, static_cast<double>(row.jitter_ms));
    std::vector<std::pair<int64_t, int>> arrivals;  // (arrival ms, frame)
    for (int f = 0; f < kFrames; ++f) {
      const double at = static_cast<double>(kStartMs) + 20.0 + f * 1000.0 / 30.0 + jitter(rng);
      arrivals.push_back({std::llround(at), f});
    }
    std::stable_sort(arrivals.begin(), arrivals.end());
    int decoded = 0;
    int64_t worst_render_error = 0;
    for (const auto& [arrival_ms, f] : arrivals) {
      clock.AdvanceTimeMilliseconds(arrival_ms - clock.TimeInMilliseconds());
      VideoPacket p = MakePacket(static_cast<uint16_t>(1000 + f), f, f == 0);
      p.arrivalMs = arrival_ms;
      ASSERT_EQ(webrtc::kVcmOk, receiver.InsertPacket(p, 0, 0));
      for (;;) {
        int64_t render = 0;
        VCMEncodedFrame* frame = receiver.FrameForDecoding(0, render, true, nullptr);
        if (frame == nullptr) break;
        ++decoded;
        if (decoded > 60) {
          // Nominal send time plus the mean network delay plus the delay.
          const double nominal = static_cast<double>(kStartMs) + 20.0 + (frame->TimeStamp() - kBaseTs) / 90.0 +
                                 row.jitter_ms / 2.0 + timing.CurrentDelayMs();
          worst_render_error =
              std::max<int64_t>(worst_render_error, std::llabs(std::llround(render - nominal)));
        }
        receiver.ReturnFrame(frame);
      }
    }
    EXPECT_EQ(kFrames, decoded);
    const double low = (0.75 * row.jitter_ms + 10.0) * 1.02 - 1.0;
    const double high = (row.jitter_ms + 1.0 + 10.0) * 1.02 + 1.0;
    const double estimate = static_cast<double>(timing.TargetDelayValueMs());
    EXPECT_GE(estimate, low);
    EXPECT_LE(estimate, high);
    EXPECT_TRUE(timing.IsCurrentDelayAtTarget());
    EXPECT_EQ(timing.TargetDelayMs(webrtc::kTraceDebug, false), timing.CurrentDelayMs());
    EXPECT_LE(worst_render_error, row.jitter_ms / 2 + 3);
  }
}

TEST(VcmTimingReceiverThreads, PacketAndDecodeThreads) {
  // The packet path inserts a stream (two packets a frame) while a decode
  // thread waits for each frame in turn, with real events: every frame
  // comes out once, in order. The stream fits the jitter buffer's frame
  // pool even when the decode thread starts late. Each call waits at most
  // 100 ms and the calls are counted, so a lost wake-up fails instead of
  // hanging.
  SimulatedClock clock(kStartMs * 1000);
  webrtc::EventFactoryImpl events;
  VCMTiming timing(&clock, 9, 1);
  VCMFrameReceiver receiver(&timing, &clock, &events, 9, 1, true);
  Start(receiver);
  constexpr int kFrames = 100;
  std::vector<uint32_t> decoded;
  std::thread decoder([&] {
    for (int calls = 0; calls < 3 * kFrames && static_cast<int>(decoded.size()) < kFrames; ++calls) {
      int64_t render = 0;
      VCMEncodedFrame* frame = receiver.FrameForDecoding(100, render, true, nullptr);
      if (frame == nullptr) continue;
      decoded.push_back(frame->TimeStamp());
      receiver.ReturnFrame(frame);
    }
  });
  for (int f = 0; f < kFrames; ++f) {
    for (int part = 0; part < 2; ++part) {
      VideoPacket p = MakePacket(static_cast<uint16_t>(100 + 2 * f + part), f, f == 0, part, 2);
      p.arrivalMs = clock.TimeInMilliseconds();
      EXPECT_EQ(webrtc::kVcmOk, receiver.InsertPacket(p, 0, 0));
    }
    clock.AdvanceTimeMilliseconds(1);
  }
  decoder.join();
  ASSERT_EQ(static_cast<size_t>(kFrames), decoded.size());
  for (int f = 0; f < kFrames; ++f) EXPECT_EQ(kBaseTs + kFrameTicks * static_cast<uint32_t>(f), decoded[f]);
}

}  // namespace vcmtiming_receiver_test
