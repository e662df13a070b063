// What of the rates, frame rates and scales the layer is given reaches the
// media library: values the library would turn into an infinite or
// negative rate or time are left unset, an order that does not hold is
// mended.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "rtcframework/rtcframework.h"

namespace layerboundstest {

// Two table-driven tests pass rows of raw numbers through rtcf::BoundedEncoding and
// rtcf::BoundedBitrates and compare the returned fields with the row's want columns. Both
// functions are called directly, so no factory, connection or thread takes part. An empty optional
// in a want column means the value must be left unset, which is not the same as 0: a bitrate of 0
// goes through as 0, a negative one comes back empty. Unset names that empty value for the integer
// columns.
std::optional<int> Unset() { return std::nullopt; }

// Rows are filled by position: the name, five inputs, then the same five as expected. A member
// added between them shifts the meaning of the rows.
struct EncodingCase {
  const char* name;
  std::optional<int> maxBps, minBps, fps, layers;
  std::optional<double> scale;
  // what reaches the library
  std::optional<int> wantMax, wantMin, wantFps, wantLayers;
  std::optional<double> wantScale;
};

TEST(LayerBounds, EncodingValuesThatMeanNothingAreLeftToTheLibrary) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const EncodingCase cases[] = {
      {"a plan's layer", 1228800, 350000, 30, 3, 1.0, 1228800, 350000, 30, 3, 1.0},
      {"nothing set", Unset(), Unset(), Unset(), Unset(), std::nullopt, Unset(), Unset(), Unset(), Unset(),
       std::nullopt},
      {"a layer that is off keeps its 0", 0, 0, 15, 3, 2.0, 0, 0, 15, 3, 2.0},
      {"negative bitrates", -1, -30000, 15, 3, 4.0, Unset(), Unset(), 15, 3, 4.0},
      {"the lowest int", std::numeric_limits<int>::min(), 1, 15, 3, 1.0, Unset(), 1, 15, 3, 1.0},
      {"minimum above maximum", 120000, 300000, 15, 3, 1.0, 120000, 120000, 15, 3, 1.0},
      {"frame rate 0", 300000, 90000, 0, 3, 1.0, 300000, 90000, Unset(), 3, 1.0},
      {"negative frame rate", 300000, 90000, -15, 3, 1.0, 300000, 90000, Unset(), 3, 1.0},
      {"no temporal layers", 300000, 90000, 15, 0, 1.0, 300000, 90000, 15, Unset(), 1.0},
      {"five temporal layers", 300000, 90000, 15, 5, 1.0, 300000, 90000, 15, Unset(), 1.0},
      {"scale 0", 300000, 90000, 15, 3, 0.0, 300000, 90000, 15, 3, std::nullopt},
      {"scale below 1", 300000, 90000, 15, 3, 0.5, 300000, 90000, 15, 3, std::nullopt},
      {"negative scale", 300000, 90000, 15, 3, -2.0, 300000, 90000, 15, 3, std::nullopt},
      {"scale not a number", 300000, 90000, 15, 3, nan, 300000, 90000, 15, 3, std::nullopt},
      {"infinite scale", 300000, 90000, 15, 3, inf, 300000, 90000, 15, 3, inf},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.name);
    rtcf::RtpEncodingParameters in;
    // These three are not bounded; they are set so that the checks at the end notice a result that
    // was built anew and lost a field.
    in.rid = "2";
    in.active = false;
    in.ssrc = 1234u;
    in.maxBitrateBps = c.maxBps;
    in.minBitrateBps = c.minBps;
    in.maxFramerate = c.fps;
    in.numTemporalLayers = c.layers;
    in.scaleResolutionDownBy = c.scale;
    const rtcf::RtpEncodingParameters out = rtcf::BoundedEncoding(in);
    // Comparing optionals keeps unset apart from 0. A minimum of 300000 over a maximum of 120000
    // gives 120000 for both, while a frame rate of 0 gives no value.
    EXPECT_EQ(out.maxBitrateBps, c.wantMax);
    EXPECT_EQ(out.minBitrateBps, c.wantMin);
    EXPECT_EQ(out.maxFramerate, c.wantFps);
    EXPECT_EQ(out.numTemporalLayers, c.wantLayers);
    // Infinity equals itself, so a row can want it kept. NaN equals nothing, so it appears as an
    // input but not as a wanted value.
    EXPECT_EQ(out.scaleResolutionDownBy, c.wantScale);
    // the rest as it was
    EXPECT_EQ(out.rid, in.rid);
    EXPECT_EQ(out.active, in.active);
    EXPECT_EQ(out.ssrc, in.ssrc);
  }
}

// The inputs are plain ints, so a negative number is how a row says there is no usable value; the
// wanted bounds can be empty.
struct BitrateCase {
  const char* name;
  int minBps, startBps, maxBps;
  rtcf::BitrateBounds want;
};

TEST(LayerBounds, EstimatorLimitsAreInOrderAndNeverNegative) {
  const int lowest = std::numeric_limits<int>::min();
  // The minimum wins over the other two: 100000, 5000000 and 0 end as 100000 three times. An unset
  // bound orders nothing, so 200000 and 400000 stay beside a negative minimum.
  const BitrateCase cases[] = {
      {"a main connection's plan", 200000, 1124000, 2048000, {200000, 1124000, 2048000}},
      {"a second stream's plan", 300000, 650000, 1000000, {300000, 650000, 1000000}},
      {"a band of 0", 0, 0, 0, {0, 0, 0}},
      {"start below the minimum", 300000, 100000, 1000000, {300000, 300000, 1000000}},
      {"start above the maximum", 100000, 5000000, 1000000, {100000, 1000000, 1000000}},
      {"maximum below the minimum", 300000, 300000, 100000, {300000, 300000, 300000}},
      {"a maximum of 0 under a minimum", 100000, 5000000, 0, {100000, 100000, 100000}},
      {"negative values", -1, -1, -1, {std::nullopt, std::nullopt, std::nullopt}},
      {"the lowest int as start", 100000, lowest, 400000, {100000, std::nullopt, 400000}},
      {"a negative minimum", lowest, 200000, 400000, {std::nullopt, 200000, 400000}},
  };
  for (const BitrateCase& c : cases) {
    SCOPED_TRACE(c.name);
    const rtcf::BitrateBounds got = rtcf::BoundedBitrates(c.minBps, c.startBps, c.maxBps);
    EXPECT_EQ(got.minBps, c.want.minBps);
    EXPECT_EQ(got.startBps, c.want.startBps);
    EXPECT_EQ(got.maxBps, c.want.maxBps);
  }
}

}  // namespace layerboundstest
