/*
 * Feeds InterFrameDelay pairs of a 32-bit media timestamp, counted at 90 ticks per millisecond,
 * and a wall clock time, and checks the delay it derives: the wall clock step minus the timestamp
 * step. A table of frame sequences covers priming, rounding, the timestamp wrap and frames older
 * than the kept one; later tests look at stored state, Reset and the trace level. The object
 * carries its previous frame from call to call, so frames must go in sequence order and a new
 * sequence needs a new object.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "modules/video_coding/main/source/inter_frame_delay.h"
#include "test/rtpbase_trace_capture.h"

namespace vcmnack_inter_frame_delay_test {

using webrtc::InterFrameDelay;

struct Frame {
  uint32_t timestamp;
  int64_t wall_clock_ms;
  bool accepted;
  int64_t delay_ms;
  int32_t wrap_count;  // after the call
};

struct Case {
  const char* name;
  std::vector<Frame> frames;
};

constexpr uint32_t kBeforeWrap = 0xFFFFFFFFu - 89;  // 2^32 - 90

TEST(VcmNackInterFrameDelay, Sequences) {
  // 3600 ticks are 40 ms, so a frame 50 ms after its predecessor yields 10 and one 20 ms after it
  // yields -20. From 2^32 - 90 to 0 is 90 ticks or 1 ms, hence 40 - 1 = 39 in the forward wrap.
  const std::vector<Case> cases = {
      {"first frame only primes", {{1000, 5000, true, 0, 0}}},
      {"in order 25 fps",
       {{0, 1000, true, 0, 0}, {3600, 1040, true, 0, 0}, {7200, 1090, true, 10, 0}, {10800, 1110, true, -20, 0}}},
      {"forward wrap", {{kBeforeWrap, 1000, true, 0, 0}, {0, 1040, true, 39, 1}}},
      {"older frame refused, next compares with the kept one",
       {{3000, 1000, true, 0, 0}, {0, 1020, false, 0, 0}, {6000, 1050, true, 17, 0}}},
      {"frame from before the wrap", {{0, 1000, true, 0, 0}, {kBeforeWrap, 1010, false, 0, -1}}},
      {"3000 ticks are 33 ms", {{0, 1000, true, 0, 0}, {3000, 1033, true, 0, 0}}},
      {"3045 ticks are 34 ms", {{0, 1000, true, 0, 0}, {3045, 1034, true, 0, 0}}},
      {"reorder across the wrap then in order",
       {{kBeforeWrap, 1000, true, 0, 0}, {3510, 1040, true, 0, 1}, {kBeforeWrap - 3600, 1050, false, 0, 0},
        {7110, 1080, true, 0, 0}}},  // the refused frame took its wrap back
      {"wall clock 0 does not prime", {{100, 0, true, 0, 0}, {9100, 500, true, 0, 0}, {18100, 600, true, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InterFrameDelay ifd(1, 2);
    for (size_t i = 0; i < c.frames.size(); ++i) {
      SCOPED_TRACE(i);
      const Frame& f = c.frames[i];
      // The odd start value proves that delay is written even for a priming or refused frame,
      // where 0 is expected.
      int64_t delay = 12345;
      EXPECT_EQ(f.accepted, ifd.ComputeDelay(f.timestamp, &delay, f.wall_clock_ms));
      EXPECT_EQ(f.delay_ms, delay);
      EXPECT_EQ(f.wrap_count, ifd.wrap_count());
    }
  }
}

TEST(VcmNackInterFrameDelay, RefusedFrameKeepsPrevious) {
  InterFrameDelay ifd(1, 2);
  int64_t delay = 0;
  ASSERT_TRUE(ifd.ComputeDelay(3000, &delay, 1000));
  EXPECT_FALSE(ifd.ComputeDelay(0, &delay, 1020));
  EXPECT_EQ(3000u, ifd.previous_timestamp());
  EXPECT_EQ(1000, ifd.previous_wall_clock_ms());
}

TEST(VcmNackInterFrameDelay, LastTimestampDiffAndReset) {
  InterFrameDelay ifd(1, 2);
  int64_t delay = 0;
  EXPECT_EQ(0u, ifd.LastTimestampDiffMs());
  ASSERT_TRUE(ifd.ComputeDelay(kBeforeWrap, &delay, 1000));
  // 8910 lies 9000 ticks past 2^32 - 90, which is 100 ms once the wrap is counted.
  ASSERT_TRUE(ifd.ComputeDelay(90 * 100 - 90, &delay, 1100));
  EXPECT_EQ(100u, ifd.LastTimestampDiffMs());
  EXPECT_EQ(0, delay);
  ifd.Reset();
  EXPECT_EQ(0u, ifd.LastTimestampDiffMs());
  EXPECT_EQ(0, ifd.wrap_count());
  EXPECT_TRUE(ifd.ComputeDelay(50, &delay, 3000));  // primes again
  EXPECT_EQ(0, delay);
}

TEST(VcmNackInterFrameDelay, LargeDelayIsAWarning) {
  struct Row {
    int64_t delay_ms;
    uint32_t level;
  };
  for (const Row& row : {Row{1500, webrtc::kTraceDebug}, Row{1501, webrtc::kTraceWarning}}) {
    SCOPED_TRACE(row.delay_ms);
    rtpbase_trace::TraceCapture trace;
    InterFrameDelay ifd(1, 2);
    int64_t delay = 0;
    ASSERT_TRUE(ifd.ComputeDelay(0, &delay, 1000));
    // 9000 ticks are 100 ms, so the surplus of wall clock time is exactly row.delay_ms; above 1500
    // the trace becomes a warning.
    ASSERT_TRUE(ifd.ComputeDelay(9000, &delay, 1100 + row.delay_ms));
    EXPECT_EQ(row.delay_ms, delay);
    EXPECT_EQ(1, trace.Count("IFD: TS 9000 prevTS 0 wrap 0 prevWrap 0 wrapSincePrev 0 dTS 100", row.level));
  }
}

}  // namespace vcmnack_inter_frame_delay_test
