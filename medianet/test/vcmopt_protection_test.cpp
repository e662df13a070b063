// Loss protection: the XOR FEC tables, the FEC, NACK and hybrid methods'
// rates, costs and group spans for given network states, and the
// manager's loss filtering and method selection.

#include <gtest/gtest.h>

#include "modules/video_coding/main/source/media_opt_util.h"

namespace vcmopt_protection_test {

using namespace webrtc;

constexpr int kLossColumns[10] = {0, 3, 13, 26, 38, 51, 64, 77, 102, 128};

TEST(VcmOptFecTables, MeasuredRowsLayoutAndBounds) {
  struct RateRow {
    int row;
    int values[10];
  };
  const RateRow rate_rows[] = {
      {0, {0, 0, 0, 0, 11, 39, 39, 39, 51, 51}},
      {1, {0, 0, 0, 8, 30, 56, 65, 65, 87, 78}},
      {3, {0, 0, 5, 41, 55, 80, 97, 102, 116, 100}},
      {10, {0, 18, 53, 97, 125, 127, 127, 127, 127, 127}},
      {20, {0, 29, 89, 127, 127, 127, 127, 127, 127, 127}},
      {49, {0, 40, 85, 121, 127, 127, 127, 127, 127, 127}},
  };
  for (const RateRow& r : rate_rows) {
    for (int k = 0; k < 10; ++k) {
      EXPECT_EQ(r.values[k], kFecCodeRateTable[r.row * 129 + kLossColumns[k]])
          << "row " << r.row << " loss " << kLossColumns[k];
    }
  }
  struct RecoveryRow {
    int s;
    int f;
    int values[10];
  };
  const RecoveryRow recovery_rows[] = {
      {1, 1, {0, 2, 12, 23, 32, 40, 47, 53, 61, 63}},
      {2, 1, {0, 2, 11, 20, 27, 32, 35, 37, 36, 31}},
      {4, 2, {0, 2, 12, 22, 29, 34, 37, 38, 33, 25}},
      {24, 1, {0, 2, 3, 1, 0, 0, 0, 0, 0, 0}},
      {24, 24, {0, 2, 7, 4, 7, 20, 36, 46, 39, 16}},
  };
  for (const RecoveryRow& r : recovery_rows) {
    const int row = r.s * (r.s - 1) / 2 + r.f - 1;
    for (int k = 0; k < 10; ++k) {
      EXPECT_EQ(r.values[k], kFecAvgRecoveryTable[row * 129 + kLossColumns[k]])
          << "s " << r.s << " f " << r.f << " loss " << kLossColumns[k];
    }
  }
  for (int i = 0; i < kSizeCodeRateXORTable; ++i) {
    EXPECT_LE(kFecCodeRateTable[i], 127) << i;
    if (i % 129 == 0) {
      EXPECT_EQ(0, kFecCodeRateTable[i]) << i;
    }
  }
  for (int i = 0; i < kSizeAvgFECRecoveryXOR; ++i) {
    EXPECT_LE(kFecAvgRecoveryTable[i], 74) << i;
    if (i % 129 == 0) {
      EXPECT_EQ(0, kFecAvgRecoveryTable[i]) << i;
    }
  }
}

TEST(VcmOptFecTables, SourceRelativeRate) {
  const int cases[][2] = {{0, 0}, {51, 64}, {64, 85}, {85, 128}, {128, 255}, {200, 255}, {255, 255}};
  for (const auto& c : cases) {
    EXPECT_EQ(c[1], VCMFecOnlyMethod::ToSourceRelativeRate(static_cast<uint8_t>(c[0]))) << c[0];
  }
}

ProtectionInputs Inputs(float loss, float kbps, float fps, uint16_t w, uint16_t h,
                        int32_t layers = 1, int32_t rtt = 0) {
  ProtectionInputs in;
  in.loss = loss;
  in.bit_rate = kbps;
  in.frame_rate = fps;
  in.codec_width = w;
  in.codec_height = h;
  in.layer_count = layers;
  in.rtt = rtt;
  return in;
}

TEST(VcmOptProtection, BaseLayerKbitsPerFrame) {
  struct Case {
    int32_t layers;
    float fps;
    int32_t expected;
  };
  // 600 kbps: share x rate / (fps x 0.5^(layers - 1)).
  const Case cases[] = {
      {1, 30.0f, 20}, {2, 30.0f, 24}, {3, 30.0f, 32}, {4, 30.0f, 40},
      {6, 30.0f, 40},  // beyond the table: counted as four layers
      {1, 0.0f, 0},    // no frame rate yet: nothing per frame
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected,
              VCMFecOnlyMethod::BaseLayerKbitsPerFrame(Inputs(0.1f, 600.0f, c.fps, 640, 480, c.layers)))
        << c.layers << " " << c.fps;
  }
}

TEST(VcmOptProtection, FecOnlyRates) {
  struct Case {
    const char* name;
    ProtectionInputs in;
    int key;       // converted to FEC packets per source packet
    int delta;
    float overhead_kbps;
    float correction;
    float residual;
  };
  const Case cases[] = {
      // L 25, B 10, F 1.087, E 10, R 1: table 8, two packets per frame
      // raise it to 51; key: boost 2, index 4, at least 2 x 51 = 102.
      {"10% at 300 kbps VGA", Inputs(0.1f, 300.0f, 30.0f, 640, 480), 170, 64,
       300.0f * 51.0f / 255.0f * 0.5f, 0.5f, 25.0f / 255.0f},
      // 704 x 576: F 1; B = E = 20, R 3, L 51: table 80; key index 8 gives
      // 114 under 2 x 80 (at most 128).
      {"20% at 600 kbps", Inputs(0.2f, 600.0f, 30.0f, 704, 576), 255, 117,
       600.0f * 80.0f / 255.0f, 1.0f, 51.0f / 255.0f},
      // B 5, R 0, L 38: table 11 stays (one packet per frame); key index 2
      // gives 43; 0.58 expected FEC packets: no cost.
      {"15% at 150 kbps", Inputs(0.15f, 150.0f, 30.0f, 704, 576), 52, 11, 0.0f, 0.0f,
       38.0f / 255.0f},
      // No frame size: the effective rate counts as 0 (row 0, L 51: 39,
      // two packets per frame raise it to 51).
      {"no frame size", Inputs(0.2f, 300.0f, 30.0f, 0, 0), 170, 64,
       300.0f * 51.0f / 255.0f * 0.5f, 0.5f, 51.0f / 255.0f},
      // No frame rate yet (a module configured with 0 fps): nothing per
      // frame instead of a division by zero. Row 0 at L 51 gives 39 with one
      // packet per frame; key max(51, 2 x 39, 39) = 78; 0.73 expected FEC
      // packets cost nothing.
      {"no frame rate", Inputs(0.2f, 600.0f, 0.0f, 704, 576), 112, 46, 0.0f, 0.0f,
       51.0f / 255.0f},
  };
  for (const Case& c : cases) {
    VCMFecOnlyMethod m;
    EXPECT_EQ(kLossProtFec, m.Kind());
    EXPECT_TRUE(m.Update(c.in));
    EXPECT_EQ(c.key, m.KeyFecRate()) << c.name;
    EXPECT_EQ(c.delta, m.DeltaFecRate()) << c.name;
    EXPECT_NEAR(c.overhead_kbps, m.OverheadRateKbps(), 1e-3) << c.name;
    EXPECT_FLOAT_EQ(c.correction, m.FecCostCorrection()) << c.name;
    EXPECT_NEAR(c.residual, m.ResidualLossAfterFec(), 1e-6) << c.name;
    EXPECT_EQ(0, m.EncoderLoss());
    EXPECT_FALSE(m.KeyUep());
    EXPECT_FALSE(m.DeltaUep());
    EXPECT_EQ(1, m.MaxFecFrames());
  }
}

TEST(VcmOptProtection, ZeroLossKeepsFlags) {
  VCMFecOnlyMethod m;
  EXPECT_TRUE(m.Update(Inputs(0.0f, 300.0f, 30.0f, 640, 480)));
  EXPECT_EQ(0, m.KeyFecRate());
  EXPECT_EQ(0, m.DeltaFecRate());
  EXPECT_EQ(0.0f, m.OverheadRateKbps());
  EXPECT_TRUE(m.DeltaUep());  // untouched until a run with loss
  EXPECT_FLOAT_EQ(1.0f, m.FecCostCorrection());

  m.Update(Inputs(0.15f, 150.0f, 30.0f, 704, 576));  // correction 0
  m.Update(Inputs(0.0f, 150.0f, 30.0f, 704, 576));
  EXPECT_EQ(0, m.DeltaFecRate());
  EXPECT_FALSE(m.DeltaUep());
  EXPECT_EQ(0.0f, m.FecCostCorrection());
}

TEST(VcmOptProtection, KeyFrameBoost) {
  struct Case {
    float delta_packets;
    float key_packets;
    int32_t boost;
  };
  const Case cases[] = {{0.0f, 8.0f, 2}, {-1.0f, 8.0f, 2}, {2.0f, 3.0f, 2}, {2.0f, 8.0f, 4},
                        {1.6f, 9.4f, 4}};  // rounded: 2 and 9
  for (const Case& c : cases) {
    ProtectionInputs in;
    in.packets_per_delta_frame = c.delta_packets;
    in.packets_per_key_frame = c.key_packets;
    EXPECT_EQ(c.boost, VCMFecOnlyMethod::KeyFrameBoost(in)) << c.delta_packets << " " << c.key_packets;
  }
}

TEST(VcmOptProtection, RecoveryLowersResidualLoss) {
  // 3000 kbps at 30 fps, 704 x 576, 20 % loss: 100 kbit per frame, ten
  // packets, delta rate 127 of 255: four FEC and six source packets. Each
  // FEC packet covers every fourth source packet (groups of 2, 2, 1, 1):
  // (2 x 2 x 0.2 x 0.8^2 + 2 x 0.2 x 0.8) / 6 x 255 = 35 repaired.
  VCMFecOnlyMethod m;
  const ProtectionInputs in = Inputs(0.2f, 3000.0f, 30.0f, 704, 576);
  m.Update(in);
  EXPECT_EQ(VCMFecOnlyMethod::ToSourceRelativeRate(127), m.DeltaFecRate());
  EXPECT_NEAR((51.0f - 35.0f) / 255.0f, m.ResidualLossAfterFec(), 1e-6);
}

TEST(VcmOptProtection, NackOnlyCostsRetransmission) {
  VCMNackOnlyMethod m;
  EXPECT_EQ(kLossProtNack, m.Kind());
  const float losses[] = {0.0f, 0.2f, 0.5f};
  for (float loss : losses) {
    EXPECT_TRUE(m.Update(Inputs(loss, 600.0f, 30.0f, 640, 480)));
    EXPECT_NEAR(600.0f * loss / (1.0f + loss), m.OverheadRateKbps(), 1e-3) << loss;
    EXPECT_EQ(0, m.KeyFecRate());
    EXPECT_EQ(0, m.DeltaFecRate());
  }
}

TEST(VcmOptProtection, NackFecByRtt) {
  struct Case {
    const char* name;
    ProtectionInputs in;
    int key;
    int delta;
    float overhead_kbps;
    int32_t max_fec_frames;
    int32_t high_threshold = -1;
  };
  // 600 kbps, 30 fps, 704 x 576, 20 % loss: FEC rates 128 (key) and 80
  // (delta) before conversion; without repair the residual is 0.2, whose
  // retransmission costs 600 x 0.2 / 1.2 = 100 kbps.
  const Case cases[] = {
      {"rtt 10: NACK alone on delta frames", Inputs(0.2f, 600.0f, 30.0f, 704, 576, 1, 10), 255, 0,
       100.0f, 1},
      {"rtt 20: hybrid", Inputs(0.2f, 600.0f, 30.0f, 704, 576, 1, 20), 255, 117,
       600.0f * 80.0f / 255.0f + 100.0f, 1},
      {"rtt 50", Inputs(0.2f, 600.0f, 30.0f, 704, 576, 1, 50), 255, 117,
       600.0f * 80.0f / 255.0f + 100.0f, 3},
      {"rtt 300: span capped at 6", Inputs(0.2f, 600.0f, 30.0f, 704, 576, 1, 300), 255, 117,
       600.0f * 80.0f / 255.0f + 100.0f, 6},
      {"three layers: span 1", Inputs(0.2f, 600.0f, 30.0f, 704, 576, 3, 300), -1, -1, -1.0f, 1},
      // Above a high threshold retransmission is no longer paid for.
      {"rtt 150 over a high threshold of 100", Inputs(0.2f, 600.0f, 30.0f, 704, 576, 1, 150), 255,
       117, 600.0f * 80.0f / 255.0f, 6, 100},
      {"rtt 50 under a high threshold of 100", Inputs(0.2f, 600.0f, 30.0f, 704, 576, 1, 50), 255,
       117, 600.0f * 80.0f / 255.0f + 100.0f, 3, 100},
      // 100 kbps at 30 fps, CIF: 3 kbit = 375 bytes per frame, below 400.
      {"too few bytes", Inputs(0.2f, 100.0f, 30.0f, 352, 288, 1, 100), 0, 0,
       100.0f * 0.2f / 1.2f, 6},
      // The same frames at rtt 200 are protected: row 0 gives 39 at one
      // packet per frame.
      {"too few bytes, rtt 200", Inputs(0.2f, 100.0f, 30.0f, 352, 288, 1, 200), -1, 46, -1.0f, 6},
  };
  for (const Case& c : cases) {
    VCMNackFecMethod m(20, c.high_threshold);
    EXPECT_EQ(kLossProtNackFec, m.Kind());
    EXPECT_TRUE(m.Update(c.in));
    if (c.key >= 0) {
      EXPECT_EQ(c.key, m.KeyFecRate()) << c.name;
    }
    if (c.delta >= 0) {
      EXPECT_EQ(c.delta, m.DeltaFecRate()) << c.name;
    } else {
      EXPECT_GT(m.DeltaFecRate(), 0) << c.name;
    }
    if (c.overhead_kbps >= 0.0f) {
      EXPECT_NEAR(c.overhead_kbps, m.OverheadRateKbps(), 1e-3) << c.name;
    }
    EXPECT_EQ(c.max_fec_frames, m.MaxFecFrames()) << c.name;
  }
}

TEST(VcmOptProtection, MaxFecFramesAndTooFewBytes) {
  struct SpanCase {
    int32_t layers;
    int32_t rtt;
    int32_t expected;
  };
  // 30 fps: (int)(2 x 30 / 2^(layers - 1) x rtt / 1000 + 0.5), 1..6.
  const SpanCase spans[] = {{1, 50, 3}, {1, 200, 6}, {1, 0, 1}, {2, 50, 2}, {3, 50, 1}, {2, 100, 3}};
  for (const SpanCase& c : spans) {
    EXPECT_EQ(c.expected,
              VCMNackFecMethod::ComputeMaxFecFrames(Inputs(0.1f, 300.0f, 30.0f, 640, 480, c.layers, c.rtt)))
        << c.layers << " " << c.rtt;
  }
  struct BytesCase {
    float kbps;
    uint16_t w, h;
    int32_t layers, rtt;
    bool too_few;
  };
  const BytesCase bytes[] = {
      {100.0f, 352, 288, 1, 100, true},    // 375 < 400
      {120.0f, 352, 288, 1, 100, false},   // 500
      {120.0f, 640, 480, 1, 100, true},    // 500 < 700
      {240.0f, 640, 480, 1, 100, false},   // 1000
      {240.0f, 1280, 720, 1, 100, false},  // 1000 is not below 1000
      {200.0f, 1280, 720, 1, 100, true},
      {100.0f, 352, 288, 3, 100, false},   // three layers
      {100.0f, 352, 288, 1, 200, false},   // long round trip
  };
  for (const BytesCase& c : bytes) {
    EXPECT_EQ(c.too_few, VCMNackFecMethod::TooFewBytesForFec(
                             Inputs(0.1f, c.kbps, 30.0f, c.w, c.h, c.layers, c.rtt)))
        << c.kbps << " " << c.w << " " << c.layers << " " << c.rtt;
  }
}

TEST(VcmOptLossManager, FilterModes) {
  struct Step {
    int64_t now;
    uint8_t loss;
    uint8_t max_mode;
    uint8_t average_mode;
  };
  // The window maximum keeps the peak of a closed second for 10 s; the
  // average weighs the old value by 0.9999^elapsed ms.
  const Step steps[] = {
      {0, 10, 10, 10},
      {500, 50, 50, 12},    // 0.9512 x 10 + 0.0488 x 50 = 11.95
      {1500, 0, 50, 11},    // the 50 enters the history as the first second's peak
      {11500, 0, 50, 4},    // 10000 ms after 1500: still seen
      {11501, 0, 0, 4},     // more than 10000 ms after 1500: gone
      {12600, 0, 0, 4},
  };
  VCMLossProtectionManager max_manager(0);
  VCMLossProtectionManager avg_manager(0);
  VCMLossProtectionManager none_manager(0);
  for (const Step& s : steps) {
    EXPECT_EQ(s.max_mode, max_manager.FilterLoss(s.now, kLossFilterMax, s.loss)) << s.now;
    EXPECT_EQ(s.average_mode, avg_manager.FilterLoss(s.now, kLossFilterAverage, s.loss)) << s.now;
    EXPECT_EQ(s.loss, none_manager.FilterLoss(s.now, kLossFilterNone, s.loss)) << s.now;
  }
}

TEST(VcmOptLossManager, SelectionLifecycle) {
  VCMLossProtectionManager m(1000);
  EXPECT_EQ(nullptr, m.Selected());
  EXPECT_FALSE(m.RefreshSelected());
  EXPECT_FALSE(m.RemoveKind(kLossProtFec));

  EXPECT_TRUE(m.SelectKind(kLossProtFec));
  m.SetBitRate(600.0f);
  m.SetFrameRate(30.0f);
  m.SetFrameSize(704, 576);
  m.SetRtt(50);
  m.SetFilteredLoss(51);
  EXPECT_TRUE(m.RefreshSelected());
  VCMProtectionBase* fec = m.Selected();
  ASSERT_NE(nullptr, fec);
  EXPECT_EQ(117, fec->DeltaFecRate());
  // Selecting it again changes nothing.
  EXPECT_FALSE(m.SelectKind(kLossProtFec));
  EXPECT_EQ(fec, m.Selected());
  EXPECT_EQ(117, m.Selected()->DeltaFecRate());

  // Removing another kind keeps it; removing its own drops it.
  EXPECT_TRUE(m.RemoveKind(kLossProtNack));
  EXPECT_EQ(fec, m.Selected());
  EXPECT_TRUE(m.RemoveKind(kLossProtFec));
  EXPECT_EQ(nullptr, m.Selected());

  struct Case {
    LossProtectionKind kind;
    bool selected;
  };
  const Case cases[] = {{kLossProtNack, true}, {kLossProtNackFec, true}, {kLossProtFec, true},
                        {kLossProtNone, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.selected, m.SelectKind(c.kind)) << c.kind;
    if (c.selected) {
      ASSERT_NE(nullptr, m.Selected());
      EXPECT_EQ(c.kind, m.Selected()->Kind());
    } else {
      EXPECT_EQ(nullptr, m.Selected());
    }
  }

  // The hybrid method the manager makes: FEC on delta frames from 20 ms.
  m.SelectKind(kLossProtNackFec);
  m.SetRtt(19);
  m.RefreshSelected();
  EXPECT_EQ(0, m.Selected()->DeltaFecRate());
  m.SetRtt(20);
  m.RefreshSelected();
  EXPECT_EQ(117, m.Selected()->DeltaFecRate());

  m.Reset(2000);
  EXPECT_EQ(nullptr, m.Selected());
  EXPECT_FALSE(m.RefreshSelected());
}

TEST(VcmOptLossManager, InputsAndPacketFilters) {
  VCMLossProtectionManager m(1000);
  m.SetLayerCount(0);  // stored as 1
  m.AddDeltaPacketsPerFrame(2.0f, 1000);
  m.AddDeltaPacketsPerFrame(4.0f, 2000);  // 0.9999^1000 = 0.9048
  m.AddKeyPacketsPerFrame(8.0f, 1500);
  m.SetFilteredLoss(255);
  m.SelectKind(kLossProtNack);
  m.SetBitRate(300.0f);
  m.SetFrameRate(25.0f);
  m.SetFrameSize(320, 240);
  m.SetRtt(80);
  ASSERT_TRUE(m.RefreshSelected());
  const ProtectionInputs& in = m.Inputs();
  EXPECT_EQ(1, in.layer_count);
  EXPECT_NEAR(2.1903f, in.packets_per_delta_frame, 1e-4);
  EXPECT_FLOAT_EQ(8.0f, in.packets_per_key_frame);
  EXPECT_FLOAT_EQ(1.0f, in.loss);
  EXPECT_FLOAT_EQ(300.0f, in.bit_rate);
  EXPECT_FLOAT_EQ(25.0f, in.frame_rate);
  EXPECT_EQ(320, in.codec_width);
  EXPECT_EQ(240, in.codec_height);
  EXPECT_EQ(80, in.rtt);
  EXPECT_NEAR(150.0f, m.Selected()->OverheadRateKbps(), 1e-3);  // 300 x 1 / 2

  // A reset clears the delta filter but keeps the key one.
  m.Reset(3000);
  EXPECT_EQ(-1.0f, m.PacketsPerDeltaFrame());
  EXPECT_FLOAT_EQ(8.0f, m.PacketsPerKeyFrame());
}

}  // namespace vcmopt_protection_test
