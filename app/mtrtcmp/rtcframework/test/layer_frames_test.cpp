// Decoded pictures for the desktop: I420 to ARGB fitted into a box (the
// bridge's frame sinks), and the synthetic capturer's quadrants pattern the
// frame tests look for.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "rtcframework/rtcframework.h"

namespace {

using namespace std::chrono_literals;

// The frames pushed into it, copied (tightly packed planes).
class KeepingSource final : public rtcf::VideoSource {
 public:
  // Ignoring the request keeps frames at the size they were pushed in, so the tests see the
  // capturer's own dimensions.
  void adaptOutputFormat(int, int, int) override {}
  bool isScreencast() const override { return false; }
  // Takes each plane to be tightly packed, as no strides come with it, and copies the samples
  // before returning, so the caller may reuse its buffers at once. The timestamp is dropped.
  void PushI420Frame(int width, int height, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                     int64_t) override {
    rtcf::I420Buffer frame;
    frame.width = width;
    frame.height = height;
    // Rounded up, so an odd width or height still has a chroma sample for its last column or row:
    // 5x3 luma gives 3x2 chroma.
    const size_t chroma = static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
    frame.y.assign(y, y + static_cast<size_t>(width) * height);
    frame.u.assign(u, u + chroma);
    frame.v.assign(v, v + chroma);
    // Taken after the planes are copied, so the lock is held just for the append.
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.push_back(std::move(frame));
    changed_.notify_all();
  }
  // Counts the frames since construction, not new ones: a count already reached returns at once,
  // and false means 20 seconds went by without it.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 20s, [&] { return frames_.size() >= count; });
  }
  // Returns a copy made under the lock, so a test can walk it even while more frames are being
  // pushed.
  std::vector<rtcf::I420Buffer> Frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<rtcf::I420Buffer> frames_;
};

// The planes borrow the buffer's memory, so the buffer must outlive them and must not be resized
// meanwhile. The strides match the packed layout that KeepingSource stores.
rtcf::I420Planes PlanesOf(const rtcf::I420Buffer& b) {
  rtcf::I420Planes p;
  p.y = b.y.data();
  p.u = b.u.data();
  p.v = b.v.data();
  p.strideY = b.width;
  p.strideU = (b.width + 1) / 2;
  p.strideV = (b.width + 1) / 2;
  return p;
}

struct Rgb {
  int r, g, b;
};

// The stride is in bytes and may exceed width * 4. With a stride of 1344, pixel (120, 45) starts
// at 45 * 1344 + 120 * 4 = 60960. Nothing is bounds-checked, so x and y must lie within the
// picture.
Rgb At(const std::vector<uint8_t>& argb, int stride, int x, int y) {
  const uint8_t* p = argb.data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
  return {p[2], p[1], p[0]};  // bytes B, G, R, A
}

// The largest difference of the three channels, so one tolerance bounds each of them: {250, 3, 0}
// against {255, 0, 0} gives 5.
int Worst(const Rgb& got, const Rgb& want) {
  return std::max({std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
}

// The first column of the white bar in the top row's red and green.
int BarStart(const std::vector<uint8_t>& argb, int stride, int width) {
  for (int x = 0; x < width; ++x) {
    const Rgb c = At(argb, stride, x, 0);
    // Red and green each have two channels near 0, so a column passes only where the bar covers
    // it. The threshold of 220 leaves room for conversion rounding.
    if (c.r > 220 && c.g > 220 && c.b > 220) return x;
  }
  return -1;
}

TEST(LayerFrames, QuadrantsAreRedGreenBlueWhiteUnderAMovingBarAtEverySize) {
  auto source = std::make_shared<KeepingSource>();
  rtcf::SyntheticVideoCapturer capturer(source, rtcf::SyntheticPattern::kQuadrants);
  capturer.Start(320, 180, 30);
  // Three frames are the minimum needed here; more may arrive before Stop, and the loops below
  // take however many there are.
  ASSERT_TRUE(source->WaitFor(3));
  capturer.Stop();
  const std::vector<rtcf::I420Buffer> frames = source->Frames();

  struct Size {
    int width, height;
  };
  // Shared by all sizes and frames, so each conversion has to cope with the size and contents the
  // last one left behind.
  std::vector<uint8_t> scratch;
  // The source's own size, half, double, and one that is not quite its shape: 100 wide would call
  // for 56.25 rows, and 57 is odd as well.
  for (const Size s : {Size{320, 180}, Size{160, 90}, Size{640, 360}, Size{100, 57}}) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    const int stride = s.width * 4 + 64;  // wider rows than the picture's
    std::set<int> bars;
    for (const rtcf::I420Buffer& frame : frames) {
      // Filled with a marker byte, so a byte the conversion did not touch can be told apart
      // afterwards.
      std::vector<uint8_t> argb(static_cast<size_t>(stride) * s.height, 0x11);
      ASSERT_TRUE(rtcf::I420ToArgbScaled(PlanesOf(frame), frame.width, frame.height, argb.data(), stride, s.width,
                                         s.height, &scratch));
      const int bar = BarStart(argb, stride, s.width);
      ASSERT_GE(bar, 0) << "the bar";
      bars.insert(bar);
      struct Quarter {
        const char* name;
        int x, y;
        Rgb want;
      };
      // The right quarter's samples stay clear of the bar (it is in the
      // first frames' left eighth).
      const Quarter quarters[] = {
          {"top left", s.width * 3 / 8, s.height / 4, {255, 0, 0}},
          {"top right", s.width * 3 / 4, s.height / 4, {0, 255, 0}},
          {"bottom left", s.width * 3 / 8, s.height * 3 / 4, {0, 0, 255}},
          {"bottom right", s.width * 3 / 4, s.height * 3 / 4, {255, 255, 255}},
      };
      // At 320x180 the samples are at x 120 and 240 and y 45 and 135, well inside the quarters,
      // where scaling does not blend neighbouring colours. The left samples sit at 3/8 of the
      // width, beyond the bar's eighth (columns 0 to 39).
      for (const Quarter& q : quarters) {
        const Rgb got = At(argb, stride, q.x, q.y);
        // Exact equality would be too strict, as going through YUV and back rounds the colours; 8
        // levels per channel are allowed.
        EXPECT_LE(Worst(got, q.want), 8) << q.name << ": " << got.r << "," << got.g << "," << got.b;
      }
      // The first padding byte of the top row, byte 1280 at 320 wide, must still hold the marker.
      EXPECT_EQ(argb[static_cast<size_t>(s.width) * 4], 0x11) << "nothing past the row";
      EXPECT_EQ(argb[3], 255) << "opaque";
    }
    // The set drops duplicates, so the sizes agree only if every frame's bar starts in a column of
    // its own. The narrowest result is the strictest: at 100 wide one column covers 3.2 source
    // columns, so a smaller step could put two frames in the same one.
    EXPECT_EQ(bars.size(), frames.size()) << "the bar moves from frame to frame";
  }
}

// DeliverNow hands the next frame over at once, however slow the rate; a
// stopped capturer hands over nothing.
TEST(LayerFrames, DeliverNowHandsTheNextFrameOverAtOnce) {
  auto source = std::make_shared<KeepingSource>();
  rtcf::SyntheticVideoCapturer capturer(source, rtcf::SyntheticPattern::kQuadrants);
  capturer.DeliverNow();  // not started: nothing
  EXPECT_EQ(capturer.framesDelivered(), 0u);
  capturer.Start(64, 36, 1);  // one frame a second: the first at once
  ASSERT_TRUE(source->WaitFor(1));
  // Read once the first frame is in, so the limits below count from there. The 900 ms stay under
  // the 1000 ms after which the timer would give the second frame.
  const auto first = std::chrono::steady_clock::now();
  capturer.DeliverNow();
  ASSERT_TRUE(source->WaitFor(2));
  // Well before the second's interval would have given it.
  EXPECT_LT(std::chrono::steady_clock::now() - first, 900ms);
  // Still measured from the first frame: at one frame a second the timer alone would need about
  // two seconds to reach the third.
  capturer.DeliverNow();
  ASSERT_TRUE(source->WaitFor(3));
  EXPECT_LT(std::chrono::steady_clock::now() - first, 900ms);
  capturer.Stop();
  // Read after Stop, so the count can be compared for equality with the one after DeliverNow.
  const uint64_t delivered = capturer.framesDelivered();
  capturer.DeliverNow();
  EXPECT_EQ(capturer.framesDelivered(), delivered);
  const std::vector<rtcf::I420Buffer> frames = source->Frames();
  ASSERT_GE(frames.size(), 3u);
  for (const rtcf::I420Buffer& frame : frames) {
    EXPECT_EQ(frame.width, 64);
    EXPECT_EQ(frame.height, 36);
  }
}

// A sender's rotation turns the picture upright before it is fitted: the
// quarters move round with it.
TEST(LayerFrames, ATurnedPictureComesUpright) {
  auto source = std::make_shared<KeepingSource>();
  rtcf::SyntheticVideoCapturer capturer(source, rtcf::SyntheticPattern::kQuadrants);
  capturer.Start(320, 180, 30);
  ASSERT_TRUE(source->WaitFor(1));
  capturer.Stop();
  // Has to be a copy: front() refers into the temporary vector, which is gone at the end of this
  // statement.
  const rtcf::I420Buffer frame = source->Frames().front();  // the bar in the left sixteenth

  const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
  struct Case {
    int rotation;
    Rgb topLeft, topRight, bottomLeft, bottomRight;
  };
  // The turn is clockwise. At 90 the bottom left blue comes to the top left and the top left red
  // to the top right.
  const Case cases[] = {
      {0, red, green, blue, white},
      {90, blue, red, white, green},
      {180, white, blue, green, red},
      {270, green, white, red, blue},
  };
  std::vector<uint8_t> scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE("rotation " + std::to_string(c.rotation));
    // At 90 and 270 the 320x180 picture stands 180x320, so the target below is 90x160; at 0 and
    // 180 it is 160x90.
    const rtcf::PictureSize upright = rtcf::TurnedSize(frame.width, frame.height, c.rotation);
    // Half the upright size: turned, then scaled.
    const int width = upright.width / 2;
    const int height = upright.height / 2;
    std::vector<uint8_t> argb(static_cast<size_t>(width) * height * 4);
    ASSERT_TRUE(rtcf::I420ToArgbScaled(PlanesOf(frame), frame.width, frame.height, argb.data(), width * 4, width,
                                       height, &scratch, c.rotation));
    // The centres of the four quarters. The bar stays clear of them at each rotation: it covers at
    // most the outer sixteenth of one edge, while the samples lie a quarter of the way in.
    const Rgb got[] = {At(argb, width * 4, width / 4, height / 4), At(argb, width * 4, width * 3 / 4, height / 4),
                       At(argb, width * 4, width / 4, height * 3 / 4),
                       At(argb, width * 4, width * 3 / 4, height * 3 / 4)};
    // Must keep the order of got, as the two are compared by index.
    const Rgb want[] = {c.topLeft, c.topRight, c.bottomLeft, c.bottomRight};
    for (int i = 0; i < 4; ++i) {
      EXPECT_LE(Worst(got[i], want[i]), 8) << "quarter " << i << ": " << got[i].r << "," << got[i].g << ","
                                           << got[i].b;
    }
  }
  std::vector<uint8_t> argb(320 * 180 * 4, 0x11);
  // The size is the source's own and the buffer and stride fit it, which leaves the angle as the
  // reason for refusal.
  EXPECT_FALSE(rtcf::I420ToArgbScaled(PlanesOf(frame), frame.width, frame.height, argb.data(), 320 * 4, 320, 180,
                                      &scratch, 45))
      << "no quarter turn";
  EXPECT_EQ(argb, std::vector<uint8_t>(argb.size(), 0x11));
}

// Each case spoils one condition of a 64x48 to 32x24 conversion and expects both a refusal and an
// untouched target.
TEST(LayerFrames, WhatDoesNotHoldIsNotConverted) {
  rtcf::I420Buffer frame;
  frame.width = 64;
  frame.height = 48;
  frame.y.assign(64 * 48, 128);
  frame.u.assign(32 * 24, 128);
  frame.v.assign(32 * 24, 128);
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. The references let a
    // case alter the arguments in place. The too wide result also raises the stride to 3841 * 4,
    // so that the width alone is out of range.
    void (*change)(rtcf::I420Planes&, int& srcWidth, int& srcHeight, int& width, int& height, int& dstStride);
    bool withScratch;
  };
  const Case cases[] = {
      {"no Y plane", [](rtcf::I420Planes& p, int&, int&, int&, int&, int&) { p.y = nullptr; }, true},
      {"no V plane", [](rtcf::I420Planes& p, int&, int&, int&, int&, int&) { p.v = nullptr; }, true},
      {"Y stride below the width", [](rtcf::I420Planes& p, int&, int&, int&, int&, int&) { p.strideY = 63; }, true},
      {"U stride below the chroma width", [](rtcf::I420Planes& p, int&, int&, int&, int&, int&) { p.strideU = 31; },
       true},
      {"no source size", [](rtcf::I420Planes&, int& sw, int&, int&, int&, int&) { sw = 0; }, true},
      {"a source beyond 3840x2160", [](rtcf::I420Planes&, int&, int& sh, int&, int&, int&) { sh = 2161; }, true},
      {"a result beyond 3840x2160", [](rtcf::I420Planes&, int&, int&, int& w, int&, int& ds) { w = 3841, ds = w * 4; },
       true},
      {"a negative result", [](rtcf::I420Planes&, int&, int&, int&, int& h, int&) { h = -2; }, true},
      {"rows shorter than the result's", [](rtcf::I420Planes&, int&, int&, int&, int&, int& ds) { ds = 32 * 4 - 1; },
       true},
      {"scaled without scratch", [](rtcf::I420Planes&, int&, int&, int&, int&, int&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set up afresh for each case, so one case's change does not carry into the next. The planes
    // hold just 64x48 samples, so a case such as 2161 source rows depends on the refusal coming
    // before any sample is read.
    rtcf::I420Planes planes = PlanesOf(frame);
    int srcWidth = frame.width, srcHeight = frame.height, width = 32, height = 24, dstStride = 32 * 4;
    c.change(planes, srcWidth, srcHeight, width, height, dstStride);
    // Large enough for the widest case, 3841 pixels by 24 rows, so an unwanted write there would
    // land in the buffer and show up in the comparison.
    std::vector<uint8_t> argb(4 * 3841 * 24, 0x11);
    std::vector<uint8_t> scratch;
    EXPECT_FALSE(rtcf::I420ToArgbScaled(planes, srcWidth, srcHeight, argb.data(), dstStride, width, height,
                                        c.withScratch ? &scratch : nullptr));
    EXPECT_EQ(argb, std::vector<uint8_t>(argb.size(), 0x11)) << "nothing written";
  }
}

TEST(LayerFrames, FitIntoKeepsTheAspectWithinTheBox) {
  struct Case {
    int srcWidth, srcHeight, boxWidth, boxHeight, width, height;
  };
  // The tighter side decides: 1280x720 into 320x480 is bound by the width, a quarter, giving
  // 320x180. 480x640 into 640x360 is bound by the height, giving 270x360. A 1x1000 source in a
  // 10x10 box would be 0.01 wide and is kept at 1. A zero or negative side gives 0x0.
  const Case cases[] = {
      {640, 360, 640, 360, 640, 360},   {640, 360, 1920, 1080, 1920, 1080}, {1280, 720, 320, 480, 320, 180},
      {480, 640, 640, 360, 270, 360},   {1, 1000, 10, 10, 1, 10},           {1000, 1, 10, 10, 10, 1},
      {0, 360, 640, 360, 0, 0},         {640, 360, 0, 360, 0, 0},           {640, -1, 640, 360, 0, 0},
  };
  for (const Case& c : cases) {
    const rtcf::PictureSize fit = rtcf::FitInto(c.srcWidth, c.srcHeight, c.boxWidth, c.boxHeight);
    EXPECT_EQ(fit.width, c.width) << c.srcWidth << "x" << c.srcHeight << " into " << c.boxWidth << "x" << c.boxHeight;
    EXPECT_EQ(fit.height, c.height) << c.srcWidth << "x" << c.srcHeight << " into " << c.boxWidth << "x"
                                    << c.boxHeight;
  }
}

}  // namespace
