#pragma once
// Protection of the sent video against packet loss: retransmission
// (NACK), forward error correction (FEC) or both. A protection method
// turns the network state (RTT, filtered loss, target rate, packets per
// frame, frame size, temporal layers) into FEC rates for key and delta
// frames, unequal-protection flags, the frames one FEC group may span and
// the bit rate the protection costs. The manager owns the selected method
// and filters the reported loss.
//
// Loss and FEC rates are on the 0..255 scale (255: every packet). Until
// the final conversion an FEC rate is the share of FEC packets among all
// packets of a frame; the methods hand it out as FEC packets per source
// packet (VCMFecOnlyMethod::ToSourceRelativeRate). No lock: the owner
// serialises the calls.

#include <cstdint>
#include <memory>

#include "modules/video_coding/main/source/exp_filter.h"
#include "modules/video_coding/main/source/qm_select.h"

namespace webrtc {

enum LossProtectionKind : int32_t {
  kLossProtNack = 0,
  kLossProtFec = 1,
  kLossProtNackFec = 2,
  kLossProtNone = 3,
};

enum LossFilterMode : int32_t {
  kLossFilterNone = 0,
  kLossFilterAverage = 1,
  kLossFilterMax = 2,
};

// Share of the bit rate carried by the base temporal layer, by layer
// count - 1.
constexpr float kBaseLayerRateShare[4] = {1.0f, 0.6f, 0.4f, 0.25f};

// XOR FEC rate (0..255 scale, values 0..127) by effective rate index
// (0..49) x 129 + loss (0..128).
constexpr int32_t kSizeCodeRateXORTable = 6450;
extern const uint8_t (&kFecCodeRateTable)[kSizeCodeRateXORTable];
// Average loss the XOR FEC repairs (0..255 scale, values 0..74) by the row
// of (source packets s, FEC packets f), 1 <= f <= s <= 24, which is
// s x (s - 1) / 2 + f - 1, x 129 + loss (0..128).
constexpr int32_t kSizeAvgFECRecoveryXOR = 38700;
extern const uint8_t (&kFecAvgRecoveryTable)[kSizeAvgFECRecoveryXOR];

struct ProtectionInputs {
  int32_t rtt = 0;                     // ms
  float loss = 0.0f;                   // filtered loss, 0..1
  float bit_rate = 0.0f;               // kbps
  float packets_per_delta_frame = 0.0f;
  float packets_per_key_frame = 0.0f;
  float frame_rate = 0.0f;             // frames per second actually sent
  uint16_t codec_width = 0;
  uint16_t codec_height = 0;
  int32_t layer_count = 1;             // temporal layers, 1..4
};

class VCMProtectionBase {
 public:
  VCMProtectionBase();
  virtual ~VCMProtectionBase();
  VCMProtectionBase(const VCMProtectionBase&) = delete;
  VCMProtectionBase& operator=(const VCMProtectionBase&) = delete;

  // Recomputes every output; always true.
  virtual bool Update(const ProtectionInputs& inputs) = 0;
  virtual float OverheadRateKbps() { return overhead_rate_kbps_; }
  virtual uint8_t EncoderLoss() { return effective_encoder_loss_; }
  virtual uint8_t KeyFecRate() { return key_fec_rate_; }
  virtual uint8_t DeltaFecRate() { return delta_fec_rate_; }
  virtual bool KeyUep() { return key_uep_; }
  virtual bool DeltaUep() { return delta_uep_; }
  virtual int32_t MaxFecFrames() { return 1; }

  LossProtectionKind Kind() const { return kind_; }
  // Borrowed; passed on to the robustness advisor.
  void SetContentMetrics(const ContentMetrics* metrics);

  float ResidualLossAfterFec() const { return residual_loss_after_fec_; }
  float FecCostCorrection() const { return fec_cost_correction_; }

 protected:
  uint8_t effective_encoder_loss_ = 0;
  uint8_t key_fec_rate_ = 0;
  uint8_t delta_fec_rate_ = 0;
  float residual_loss_after_fec_ = 0.0f;
  float key_protection_scale_ = 2.0f;
  int32_t max_payload_size_ = 1460;
  std::unique_ptr<QmFecRobustness> robustness_;
  bool key_uep_ = false;
  bool delta_uep_ = true;
  float fec_cost_correction_ = 1.0f;
  LossProtectionKind kind_ = kLossProtNone;
  float overhead_rate_kbps_ = 0.0f;
};

class VCMNackOnlyMethod : public VCMProtectionBase {
 public:
  VCMNackOnlyMethod();
  bool Update(const ProtectionInputs& inputs) override;
};

class VCMFecOnlyMethod : public VCMProtectionBase {
 public:
  VCMFecOnlyMethod();
  bool Update(const ProtectionInputs& inputs) override;

  // Share of all packets (r / 255) as FEC packets per source packet, x 255.
  static uint8_t ToSourceRelativeRate(uint8_t rate);
  // kbit per frame of the base temporal layer.
  static int32_t BaseLayerKbitsPerFrame(const ProtectionInputs& inputs);
  // max(2, key packets / delta packets).
  static int32_t KeyFrameBoost(const ProtectionInputs& inputs);
  // Average loss (0..255 scale) that a delta FEC rate repairs.
  uint8_t AvgRecoveryFEC(const ProtectionInputs& inputs) const;

 protected:
  // Key and delta FEC rates (packet-share scale) and the cost correction.
  bool ProtectionFactor(const ProtectionInputs& inputs);
  void ResidualLoss(const ProtectionInputs& inputs);
  void ConvertRates();
};

class VCMNackFecMethod : public VCMFecOnlyMethod {
 public:
  // -1: threshold unset. NACK protects delta frames alone below the low
  // threshold; FEC joins from it up.
  VCMNackFecMethod(int32_t low_rtt_nack_threshold_ms, int32_t high_rtt_nack_threshold_ms);
  bool Update(const ProtectionInputs& inputs) override;
  int32_t MaxFecFrames() override { return max_fec_frames_; }

  // Frames sent within about two round trips of the base layer, 1..6.
  static int32_t ComputeMaxFecFrames(const ProtectionInputs& inputs);
  static bool TooFewBytesForFec(const ProtectionInputs& inputs);

 private:
  bool NackFecProtectionFactor(const ProtectionInputs& inputs);

  int32_t low_rtt_nack_threshold_ms_;
  int32_t high_rtt_nack_threshold_ms_;
  int32_t max_fec_frames_ = 1;
};

constexpr int32_t kLossHistorySize = 10;
constexpr int64_t kLossHistoryWindowMs = 1000;

struct LossHistoryEntry {
  uint8_t loss = 0;
  int64_t time_ms = -1;  // -1: empty
};

class VCMLossProtectionManager {
 public:
  explicit VCMLossProtectionManager(int64_t now_ms);
  ~VCMLossProtectionManager();
  VCMLossProtectionManager(const VCMLossProtectionManager&) = delete;
  VCMLossProtectionManager& operator=(const VCMLossProtectionManager&) = delete;

  // False when a method of that kind is already selected (it stays) or the
  // kind is none of NACK, FEC and NACK+FEC (nothing stays selected).
  bool SelectKind(LossProtectionKind kind);
  // False when nothing is selected; drops the selection when it has that
  // kind.
  bool RemoveKind(LossProtectionKind kind);
  VCMProtectionBase* Selected() const { return selected_.get(); }

  void SetRtt(int32_t rtt_ms) { rtt_ = rtt_ms; }
  void SetBitRate(float kbps) { bit_rate_ = kbps; }
  void SetFrameRate(float frame_rate) { frame_rate_ = frame_rate; }
  void SetFrameSize(uint16_t width, uint16_t height) {
    codec_width_ = width;
    codec_height_ = height;
  }
  void SetLayerCount(int32_t layers) { layer_count_ = layers == 0 ? 1 : layers; }

  // Records a reported loss (0..255) and returns it filtered by the mode.
  uint8_t FilterLoss(int64_t now_ms, LossFilterMode mode, uint8_t loss);
  // Loss used for protection := loss / 255.
  void SetFilteredLoss(uint8_t loss) { loss_for_protection_ = loss / 255.0f; }
  void AddDeltaPacketsPerFrame(float packets, int64_t now_ms);
  void AddKeyPacketsPerFrame(float packets, int64_t now_ms);

  // Hands the current state to the selected method; false without one.
  bool RefreshSelected();
  // Clears the loss and packet filters and the loss history and drops the
  // selected method.
  void Reset(int64_t now_ms);

  const ProtectionInputs& Inputs() const { return inputs_; }
  float LossForProtection() const { return loss_for_protection_; }
  float PacketsPerDeltaFrame() const { return packets_per_delta_frame_.Value(); }
  float PacketsPerKeyFrame() const { return packets_per_key_frame_.Value(); }

 private:
  void ClearSelected() { selected_.reset(); }
  void RecordLossPeak(uint8_t loss, int64_t now_ms);
  uint8_t WindowMaxLoss(int64_t now_ms) const;

  std::unique_ptr<VCMProtectionBase> selected_;
  ProtectionInputs inputs_;
  int32_t rtt_ = 0;
  float loss_for_protection_ = 0.0f;
  float bit_rate_ = 0.0f;
  float frame_rate_ = 0.0f;
  int64_t last_loss_time_ms_ = 0;
  int64_t last_delta_packets_time_ms_ = 0;
  int64_t last_key_packets_time_ms_ = 0;
  ExpAvgFilter loss_average_;
  LossHistoryEntry loss_history_[kLossHistorySize];
  uint8_t one_second_max_loss_ = 0;
  ExpAvgFilter packets_per_delta_frame_;
  ExpAvgFilter packets_per_key_frame_;
  uint16_t codec_width_ = 0;
  uint16_t codec_height_ = 0;
  int32_t layer_count_ = 1;
};

}  // namespace webrtc
