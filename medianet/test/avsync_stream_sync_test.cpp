// Stream synchronisation: the relative delay of two streams from their
// sender reports, the extra delays one cycle computes from it (the filter,
// the 30 ms dead band, the 80 ms step, the 150 ms audio cap, the base
// target), and a closed loop in which a 200 ms skew is worked down cycle
// by cycle.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "kit/clock.h"
#include "modules/remote_bitrate_estimator/rtp_to_ntp.h"
#include "test/rtpbase_trace_capture.h"
#include "video_engine/stream_synchronization.h"

namespace avsync_stream_sync_test {

using webrtc::AvSyncCalculator;
using webrtc::RtcpTimePair;
using webrtc::SyncMeasurements;

// A stream whose sender reports sit at NTP 10 000 and 11 000 ms on a clock
// of ticks_per_ms, and whose newest packet, captured at capture_ntp_ms,
// arrived at receive_ms.
SyncMeasurements Stream(uint32_t ticks_per_ms, int64_t capture_ntp_ms, int64_t receive_ms) {
  SyncMeasurements m;
  uint32_t secs = 0, frac = 0;
  webrtc::MsToNtp(11000, &secs, &frac);
  m.rtcp.push_back(RtcpTimePair(secs, frac, 11000 * ticks_per_ms));
  webrtc::MsToNtp(10000, &secs, &frac);
  m.rtcp.push_back(RtcpTimePair(secs, frac, 10000 * ticks_per_ms));
  m.last_timestamp = static_cast<uint32_t>(capture_ntp_ms * ticks_per_ms);
  m.last_receive_ms = receive_ms;
  return m;
}

TEST(AvsyncStreamSync, RelativeDelayFromSenderReports) {
  struct Case {
    const char* name;
    int64_t audio_capture, audio_receive, video_capture, video_receive;
    bool ok;
    int32_t rel;
  };
  const Case cases[] = {
      {"in step", 11500, 50000, 11500, 50000, true, 0},
      {"video 200 ms late", 11500, 50000, 11500, 50200, true, 200},
      {"audio 200 ms late", 11500, 50200, 11500, 50000, true, -200},
      {"later capture arriving later", 11500, 50000, 11540, 50040, true, 0},
      {"at the limit", 11500, 50000, 11500, 60000, true, 10000},
      // Out of range: false, but the delay is written all the same.
      {"beyond the limit", 11500, 50000, 11500, 60001, false, 10001},
      {"beyond the negative limit", 11500, 60001, 11500, 50000, false, -10001},
  };
  AvSyncCalculator sync(1, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t rel = 12345;
    EXPECT_EQ(c.ok, sync.ComputeRelativeDelay(Stream(8, c.audio_capture, c.audio_receive),
                                              Stream(90, c.video_capture, c.video_receive), &rel));
    EXPECT_EQ(c.rel, rel);
  }
  // One report on a side is not enough.
  SyncMeasurements one = Stream(8, 11500, 50000);
  one.rtcp.pop_back();
  int32_t rel = 12345;
  EXPECT_FALSE(sync.ComputeRelativeDelay(one, Stream(90, 11500, 50000), &rel));
  EXPECT_FALSE(sync.ComputeRelativeDelay(Stream(90, 11500, 50000), one, &rel));
  EXPECT_EQ(12345, rel);
}

struct Cycle {
  int32_t rel, current_audio, current_video;
  bool acts;
  int32_t audio_target, video_target;  // when it acts
  int32_t audio_extra, video_extra, average;
};

struct DelayCase {
  const char* name;
  int32_t base;
  Cycle cycles[4];
  int num_cycles;
};

// Each row runs its cycles in order on a fresh calculator (a base target
// delay first when the row has one).
const DelayCase kDelayCases[] = {
    {"video late: audio extra rises, video keeps its last target", 0, {{200, 0, 0, true, 50, 0, 50, 0, 0}}, 1},
    {"audio late: video extra rises", 0, {{-200, 0, 0, true, 0, 50, 0, 50, 0}}, 1},
    {"equal current delays cancel out", 0, {{200, 40, 40, true, 50, 0, 50, 0, 0}}, 1},
    {"an average of 29 waits, the next cycle acts on the grown average",
     0,
     {{116, 0, 0, false, 0, 0, 0, 0, 29}, {116, 0, 0, true, 50, 0, 50, 0, 0}},
     2},
    {"an average of -29 waits", 0, {{-116, 0, 0, false, 0, 0, 0, 0, -29}}, 1},
    {"truncation toward zero", 0, {{-3, 0, 0, false, 0, 0, 0, 0, 0}}, 1},
    {"steps of 80 ms, audio capped at 150",
     0,
     {{1000, 0, 0, true, 80, 0, 80, 0, 0},
      {1000, 80, 0, true, 150, 0, 150, 0, 0},
      {1000, 150, 0, true, 150, 0, 150, 0, 0}},
     3},
    // Back at the base, the stream keeps its last target: it counts as the
    // one not being moved.
    {"video extra is taken back before audio is held",
     0,
     {{-400, 0, 0, true, 0, 80, 0, 80, 0}, {400, 0, 80, true, 0, 80, 0, 0, 0}},
     2},
    {"audio extra is taken back before video is held",
     0,
     {{400, 0, 0, true, 80, 0, 80, 0, 0}, {-400, 80, 0, true, 80, 0, 0, 0, 0}},
     2},
    // The audio extra has no floor: it may end below the base.
    {"base 100: the video extra never ends below it",
     100,
     {{200, 100, 100, true, 150, 100, 150, 100, 0}, {-400, 150, 100, true, 150, 100, 70, 100, 0}},
     2},
};

TEST(AvsyncStreamSync, DelayCycles) {
  for (const DelayCase& c : kDelayCases) {
    SCOPED_TRACE(c.name);
    AvSyncCalculator sync(1, 2);
    if (c.base != 0) sync.SetBaseTargetDelay(c.base);
    for (int i = 0; i < c.num_cycles; ++i) {
      SCOPED_TRACE(i);
      const Cycle& cy = c.cycles[i];
      int32_t audio_target = -1;
      int32_t video_target = cy.current_video;
      EXPECT_EQ(cy.acts, sync.ComputeDelays(cy.rel, cy.current_audio, &audio_target, &video_target));
      EXPECT_EQ(cy.acts ? cy.audio_target : -1, audio_target);
      EXPECT_EQ(cy.acts ? cy.video_target : cy.current_video, video_target);
      EXPECT_EQ(cy.audio_extra, sync.delays().audio_extra_ms);
      EXPECT_EQ(cy.video_extra, sync.delays().video_extra_ms);
      EXPECT_EQ(cy.average, sync.average_diff_ms());
    }
  }
}

TEST(AvsyncStreamSync, AudioLimitIsTracedOnEveryFurtherIncrease) {
  rtpbase_trace::TraceCapture trace;
  AvSyncCalculator sync(7, 2);
  int32_t audio = 0, video = 0;
  for (int i = 0; i < 4; ++i) {
    video = 0;
    ASSERT_TRUE(sync.ComputeDelays(1000, audio, &audio, &video));
  }
  EXPECT_EQ(150, audio);
  EXPECT_EQ(3, trace.Count("AVS: audio extra hit limit(max=150 extra="));
  EXPECT_EQ(1, trace.Count("AVS: audio extra hit limit(max=150 extra=160)"));
  EXPECT_EQ(4, trace.Count("AVS: Increase audio extra delay"));
}

TEST(AvsyncStreamSync, TargetsStayWithinTenSecondsOfTheBase) {
  AvSyncCalculator sync(1, 2);
  sync.SetBaseTargetDelay(100);
  int32_t audio = 0, video = 100;
  for (int i = 0; i < 200; ++i) {
    int32_t video_in = video;
    if (sync.ComputeDelays(-40000, 100, &audio, &video_in)) video = video_in;
    ASSERT_LE(video, 10100);
    ASSERT_GE(sync.delays().video_extra_ms, 100);
  }
  EXPECT_EQ(10100, video);
  EXPECT_EQ(100, audio);
}

TEST(AvsyncStreamSync, ResetAndBaseMoveTheRecord) {
  AvSyncCalculator sync(1, 2);
  int32_t audio = 0, video = 0;
  ASSERT_TRUE(sync.ComputeDelays(200, 0, &audio, &video));
  ASSERT_FALSE(sync.ComputeDelays(60, 0, &audio, &video));  // average 15
  sync.SetBaseTargetDelay(40);
  EXPECT_EQ(90, sync.delays().audio_extra_ms);
  EXPECT_EQ(90, sync.delays().audio_target_ms);
  EXPECT_EQ(40, sync.delays().video_extra_ms);
  EXPECT_EQ(40, sync.delays().video_target_ms);
  sync.ResetDelays();
  EXPECT_EQ(0, sync.average_diff_ms());
  EXPECT_EQ(0, sync.delays().audio_extra_ms);
  EXPECT_EQ(0, sync.delays().video_target_ms);
  // The record restarts at 0 under the base of 40 that stays: an extra of
  // 43 is above the base and becomes the video target.
  video = 0;
  ASSERT_FALSE(sync.ComputeDelays(-100, 0, &audio, &video));
  ASSERT_TRUE(sync.ComputeDelays(-100, 0, &audio, &video));  // average -43
  EXPECT_EQ(43, sync.delays().video_extra_ms);
  EXPECT_EQ(43, video);
}

// A closed loop: each stream plays with its natural delay or the minimum
// the last cycle set, whichever is larger, and the calculator sees the
// resulting delays in the next cycle.
struct LoopResult {
  int cycles_to_converge;  // -1: never below 50 ms
  int32_t final_skew;
  int32_t audio_min, video_min;
};

LoopResult RunLoop(int32_t rel, int32_t audio_natural, int32_t video_natural) {
  AvSyncCalculator sync(1, 2);
  int32_t audio_min = 0, video_min = 0;
  LoopResult r{-1, 0, 0, 0};
  for (int cycle = 0; cycle < 60; ++cycle) {
    const int32_t audio = std::max(audio_natural, audio_min);
    const int32_t video = std::max(video_natural, video_min);
    r.final_skew = video - audio + rel;
    if (r.cycles_to_converge < 0 && std::abs(r.final_skew) < 50) r.cycles_to_converge = cycle;
    int32_t audio_target = 0, video_target = video;
    if (sync.ComputeDelays(rel, audio, &audio_target, &video_target)) {
      audio_min = audio_target;
      video_min = video_target;
    }
  }
  r.audio_min = audio_min;
  r.video_min = video_min;
  return r;
}

TEST(AvsyncStreamSync, SkewOf200MsConverges) {
  // Audio 200 ms late: video is held back until the skew is inside the
  // dead band, and it stays there.
  const LoopResult audio_late = RunLoop(-200, 60, 40);
  ASSERT_GE(audio_late.cycles_to_converge, 0);
  EXPECT_LE(audio_late.cycles_to_converge, 15);
  EXPECT_LT(std::abs(audio_late.final_skew), 50);
  EXPECT_GE(audio_late.video_min, 160 + 40 - 50);

  // Video 120 ms late: audio is held back, within its 150 ms.
  const LoopResult video_late = RunLoop(120, 0, 40);
  ASSERT_GE(video_late.cycles_to_converge, 0);
  EXPECT_LT(std::abs(video_late.final_skew), 50);
  EXPECT_LE(video_late.audio_min, 150);

  // Video 200 ms late with equal natural delays: audio stops at its 150 ms
  // and 50 ms of skew remain.
  const LoopResult capped = RunLoop(200, 0, 0);
  EXPECT_EQ(150, capped.audio_min);
  EXPECT_EQ(50, capped.final_skew);
}

}  // namespace avsync_stream_sync_test
