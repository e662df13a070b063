// Quality-mode selection: the down actions chosen for content classes,
// frame sizes, frame rates and rates; merging of 3/4 steps; the two-step
// undo of a 1/2 step; the encoder states that allow or block going up.

#include <gtest/gtest.h>

#include "modules/video_coding/main/source/qm_select.h"

namespace vcmopt_qm_test {

using namespace webrtc;

// Content metrics of a class: (motion, spatial prediction error).
ContentMetrics Metrics(float motion, float spatial) {
  ContentMetrics m;
  m.m0 = motion;
  m.m1 = m.m2 = m.m3 = spatial;
  return m;
}

const ContentMetrics kHighHigh = Metrics(0.1f, 0.05f);         // class 4
const ContentMetrics kDefaultDefault = Metrics(0.05f, 0.027f);  // class 8
const ContentMetrics kHighLow = Metrics(0.1f, 0.01f);           // class 3
const ContentMetrics kLowLow = Metrics(0.01f, 0.01f);           // class 0

void Feed(QmResolutionSelector& s, float target, float encoder_rate, float fps, int updates = 5) {
  for (int i = 0; i < updates; ++i) s.OnRateUpdate(target, encoder_rate, fps, 0);
}

// What the media optimiser does after applying a result.
void Adopt(QmResolutionSelector& s, const QmScaleResult& r) {
  s.SetCodecFormat(r.frame_rate, r.codec_width, r.codec_height);
  s.ClearRateSums();
}

TEST(VcmOptQmSelect, DownActionTable) {
  struct Case {
    const char* name;
    const ContentMetrics* metrics;
    uint16_t w, h;
    float fps;
    int32_t layers;
    float kbps;
    bool spatial;
    uint16_t out_w, out_h;
    bool temporal;
    float out_fps;
    float state_spatial, state_temporal;
  };
  const Case cases[] = {
      // Transition 0.6 x 1.0 x 400 = 240; 100 < 120: rate class 0, 2/3 fps.
      {"high/high VGA 30", &kHighHigh, 640, 480, 30.0f, 1, 100.0f, false, 640, 480, true, 20.5f,
       1.0f, 1.5f},
      // Default content at a high frame rate: the frame rate goes first.
      {"default VGA 30", &kDefaultDefault, 640, 480, 30.0f, 1, 100.0f, false, 640, 480, true,
       20.5f, 1.0f, 1.5f},
      {"default VGA 20", &kDefaultDefault, 640, 480, 20.0f, 1, 100.0f, true, 480, 360, false,
       20.0f, 16.0f / 9.0f, 1.0f},
      // CIF transition 0.6 x 0.85 x 200 = 102; 40 < 51: 1/2 size.
      {"high/low CIF", &kHighLow, 352, 288, 20.0f, 1, 40.0f, true, 176, 144, false, 20.0f, 4.0f,
       1.0f},
      // Half of 270 is odd: 2/3 frame rate instead.
      {"high/low 360x270", &kHighLow, 360, 270, 20.0f, 1, 40.0f, false, 360, 270, true,
       20.0f / 1.5f + 0.5f, 1.0f, 1.5f},
      // At 8 fps or less the frame rate is never lowered.
      {"high/high 7 fps", &kHighHigh, 640, 480, 7.0f, 1, 50.0f, false, 640, 480, false, 7.0f,
       1.0f, 1.0f},
      // Three temporal layers: the 2/3 frame rate becomes 3/4 size.
      {"three layers", &kHighHigh, 640, 480, 30.0f, 3, 100.0f, true, 480, 360, false, 30.0f,
       16.0f / 9.0f, 1.0f},
      // Low motion and detail at 14 fps: 3/4 size instead of 2/3 fps.
      {"low/low 14 fps", &kLowLow, 640, 480, 14.0f, 1, 100.0f, true, 480, 360, false, 14.0f,
       16.0f / 9.0f, 1.0f},
      // Above the transition rate nothing changes.
      {"high rate", &kHighHigh, 640, 480, 30.0f, 1, 1000.0f, false, 640, 480, false, 30.0f, 1.0f,
       1.0f},
  };
  for (const Case& c : cases) {
    QmResolutionSelector s;
    ASSERT_EQ(0, s.Init(c.kbps, c.fps, c.w, c.h, c.layers)) << c.name;
    s.SetContentMetrics(c.metrics);
    Feed(s, c.kbps, c.kbps, c.fps);
    QmScaleResult* r = nullptr;
    ASSERT_EQ(0, s.SelectResolution(&r)) << c.name;
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(&s.Result(), r);
    EXPECT_EQ(kEncoderStable, s.EncoderState()) << c.name;
    EXPECT_EQ(c.spatial, r->spatial_changed) << c.name;
    EXPECT_EQ(c.out_w, r->codec_width) << c.name;
    EXPECT_EQ(c.out_h, r->codec_height) << c.name;
    EXPECT_EQ(c.temporal, r->temporal_changed) << c.name;
    EXPECT_NEAR(c.out_fps, r->frame_rate, 1e-4) << c.name;
    EXPECT_NEAR(c.state_spatial, s.StateDecFactorSpatial(), 1e-4) << c.name;
    EXPECT_NEAR(c.state_temporal, s.StateDecFactorTemporal(), 1e-4) << c.name;
  }
}

TEST(VcmOptQmSelect, ThreeQuarterStepsMergeAndHalfUndoesInTwoSteps) {
  QmResolutionSelector s;
  ASSERT_EQ(0, s.Init(100.0f, 20.0f, 640, 480, 1));
  s.SetContentMetrics(&kDefaultDefault);
  struct Step {
    float kbps;
    uint16_t w, h;
    float state_spatial;
    QmSpatialAction newest;
  };
  const Step steps[] = {
      {100.0f, 480, 360, 16.0f / 9.0f, kSpatialThreeQuarter},
      // A second 3/4 step becomes one 1/2 step from 640 x 480.
      {100.0f, 320, 240, 4.0f, kSpatialHalf},
      // Going up: 1.5 x, then 4/3 x.
      {300.0f, 480, 360, 16.0f / 9.0f, kSpatialThreeQuarter},
      {300.0f, 640, 480, 1.0f, kNoChangeSpatial},
  };
  for (const Step& st : steps) {
    Feed(s, st.kbps, st.kbps, 20.0f);
    QmScaleResult* r = nullptr;
    ASSERT_EQ(0, s.SelectResolution(&r));
    EXPECT_TRUE(r->spatial_changed) << st.w;
    EXPECT_FALSE(r->temporal_changed) << st.w;
    EXPECT_EQ(st.w, r->codec_width);
    EXPECT_EQ(st.h, r->codec_height);
    EXPECT_NEAR(st.state_spatial, s.StateDecFactorSpatial(), 1e-4) << st.w;
    EXPECT_EQ(st.newest, s.HistoryEntry(0).spatial) << st.w;
    EXPECT_EQ(kNoChangeSpatial, s.HistoryEntry(1).spatial) << st.w;
    Adopt(s, *r);
  }
  // Back at the native size with 300 kbps: nothing more to do.
  Feed(s, 300.0f, 300.0f, 20.0f);
  QmScaleResult* r = nullptr;
  ASSERT_EQ(0, s.SelectResolution(&r));
  EXPECT_FALSE(r->spatial_changed);
  EXPECT_FALSE(r->temporal_changed);
}

TEST(VcmOptQmSelect, UndoOfHalfKeepsSizesEven) {
  // 356 is 4 modulo 8: its half is even, 1.5 x the half (267) is not.
  QmResolutionSelector s;
  ASSERT_EQ(0, s.Init(20.0f, 20.0f, 356, 200, 1));
  s.SetContentMetrics(&kHighLow);
  const uint16_t expected[][2] = {{178, 100}, {266, 150}, {356, 200}};
  const float rates[] = {20.0f, 300.0f, 300.0f};
  for (int i = 0; i < 3; ++i) {
    Feed(s, rates[i], rates[i], 20.0f);
    QmScaleResult* r = nullptr;
    ASSERT_EQ(0, s.SelectResolution(&r));
    EXPECT_TRUE(r->spatial_changed) << i;
    EXPECT_EQ(expected[i][0], r->codec_width) << i;
    EXPECT_EQ(expected[i][1], r->codec_height) << i;
    EXPECT_EQ(0, r->codec_width % 2);
    EXPECT_EQ(0, r->codec_height % 2);
    Adopt(s, *r);
  }
  EXPECT_NEAR(1.0f, s.StateDecFactorSpatial(), 1e-4);
}

TEST(VcmOptQmSelect, EncoderStateGatesGoingUp) {
  struct Case {
    const char* name;
    float kbps;
    float encoder_kbps;
    int32_t encoded_bytes;  // per frame, 20 frames; 0: none
    QmEncoderState state;
    bool goes_up;
  };
  const Case cases[] = {
      // Stable needs 1.25 x the VGA transition rate (212.5).
      {"stable, low rate", 150.0f, 150.0f, 0, kEncoderStable, false},
      {"stable, high rate", 300.0f, 300.0f, 0, kEncoderStable, true},
      // The encoder overshoots: stressed, never up.
      {"overshoot", 1000.0f, 3000.0f, 0, kEncoderStressed, false},
      // Most frames leave the virtual buffer low: stressed.
      {"low buffer", 1000.0f, 1000.0f, 20000, kEncoderStressed, false},
      // The encoder undershoots: easy, up whatever the rate.
      {"undershoot", 100.0f, 10.0f, 0, kEncoderEasy, true},
  };
  for (const Case& c : cases) {
    QmResolutionSelector s;
    ASSERT_EQ(0, s.Init(100.0f, 20.0f, 640, 480, 1));
    s.SetContentMetrics(&kDefaultDefault);
    Feed(s, 100.0f, 100.0f, 20.0f);
    QmScaleResult* r = nullptr;
    ASSERT_EQ(0, s.SelectResolution(&r));
    ASSERT_EQ(480, r->codec_width);
    Adopt(s, *r);

    Feed(s, c.kbps, c.encoder_kbps, 20.0f);
    for (int i = 0; c.encoded_bytes > 0 && i < 20; ++i) s.OnEncodedSize(c.encoded_bytes);
    ASSERT_EQ(0, s.SelectResolution(&r));
    EXPECT_EQ(c.state, s.EncoderState()) << c.name;
    EXPECT_EQ(c.goes_up, r->spatial_changed) << c.name;
    EXPECT_EQ(c.goes_up ? 640 : 480, r->codec_width) << c.name;
    EXPECT_NEAR(c.goes_up ? 1.0f : 16.0f / 9.0f, s.StateDecFactorSpatial(), 1e-4) << c.name;
  }
}

TEST(VcmOptQmSelect, InitErrorsAndMissingMetrics) {
  QmResolutionSelector s;
  QmScaleResult* r = nullptr;
  EXPECT_EQ(kQmNotInitialized, s.SelectResolution(&r));
  EXPECT_EQ(nullptr, r);
  const struct {
    float fps;
    uint16_t w, h;
  } bad[] = {{0.0f, 640, 480}, {30.0f, 0, 480}, {30.0f, 640, 0}};
  for (const auto& b : bad) {
    EXPECT_EQ(kQmInitBadArgument, s.Init(100.0f, b.fps, b.w, b.h, 1));
    EXPECT_FALSE(s.Initialized());
  }

  ASSERT_EQ(0, s.Init(100.0f, 20.0f, 640, 480, 1));
  s.SetContentMetrics(&kDefaultDefault);
  Feed(s, 100.0f, 100.0f, 20.0f);
  ASSERT_EQ(0, s.SelectResolution(&r));
  ASSERT_TRUE(r->spatial_changed);
  // Without metrics the selector resets and hands back the last result.
  s.SetContentMetrics(nullptr);
  QmScaleResult* again = nullptr;
  ASSERT_EQ(0, s.SelectResolution(&again));
  EXPECT_EQ(r, again);
  EXPECT_TRUE(again->spatial_changed);
  EXPECT_EQ(480, again->codec_width);
  EXPECT_FLOAT_EQ(1.0f, s.StateDecFactorSpatial());
  EXPECT_EQ(kNoChangeSpatial, s.HistoryEntry(0).spatial);
  EXPECT_TRUE(s.Initialized());
}

TEST(VcmOptQmSelect, ContentAndImageClasses) {
  struct ContentCase {
    float motion, spatial;
    uint16_t w, h;
    uint8_t content_class;
  };
  const ContentCase contents[] = {
      {0.01f, 0.01f, 640, 480, 0},  {0.01f, 0.05f, 640, 480, 1},  {0.01f, 0.03f, 640, 480, 2},
      {0.1f, 0.01f, 640, 480, 3},   {0.1f, 0.05f, 640, 480, 4},   {0.05f, 0.03f, 640, 480, 8},
      // Above 640 x 480 the spatial thresholds shrink by 0.9: 0.033 is high.
      {0.05f, 0.033f, 640, 480, 8}, {0.05f, 0.033f, 1280, 720, 7},
  };
  for (const ContentCase& c : contents) {
    QmFecRobustness q;
    const ContentMetrics m = Metrics(c.motion, c.spatial);
    q.SetCodecFormat(30.0f, c.w, c.h);
    q.SetContentMetrics(&m);
    EXPECT_EQ(c.content_class, q.ClassifyContent()) << c.motion << " " << c.spatial << " " << c.w;
    EXPECT_FLOAT_EQ(1.0f, q.FecAdjustFactor(50, 300.0f, 30.0f, 50, 25));
    EXPECT_FALSE(q.UseUep(50, 300.0f, 25, true));
  }
  struct ImageCase {
    uint16_t w, h;
    int32_t type;
  };
  const ImageCase images[] = {{176, 144, 0},  {320, 240, 2},   {640, 480, 5},  {1920, 1080, 8},
                              {360, 270, 3},  {356, 200, 2},   {800, 600, 6},  {1, 1, 0},
                              {4000, 3000, 8}};
  for (const ImageCase& c : images) {
    EXPECT_EQ(c.type, QmContentBase::ImageTypeOf(c.w, c.h)) << c.w << "x" << c.h;
  }
  const float rates[] = {10.0f, 10.5f, 15.0f, 25.0f, 25.5f};
  const int32_t classes[] = {0, 1, 1, 2, 3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(classes[i], QmContentBase::FrameRateClass(rates[i]));
}

}  // namespace vcmopt_qm_test
