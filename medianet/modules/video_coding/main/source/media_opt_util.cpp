/*
 * Works out how much forward error correction and retransmission a video stream gets, and what
 * that costs in bit rate. VCMLossProtectionManager smooths loss and packet counts, owns at most
 * one protection method, and in RefreshSelected copies its current values into one input record
 * for that method's Update. The FEC method looks its rates up in tables by bits per frame and
 * loss; the hybrid method builds on it and adds RTT rules. Inside an Update, FEC rates are shares
 * of all packets, with 255 as the whole; the last step converts them to be relative to the source
 * packets, so everything that reads them as shares must run before it.
 */
#include "modules/video_coding/main/source/media_opt_util.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace webrtc {

namespace media_opt_util {

constexpr float kPacketsAlpha = 0.9999f;
constexpr float kLossAverageAlpha = 0.9999f;
// A table row has one column for each loss value from 0 to kMaxLossColumn, hence 128 + 1. The two
// constants have to change together, and only along with the tables.
constexpr int32_t kRateColumns = 129;
constexpr int32_t kMaxRateIndex = 49;
constexpr uint8_t kMaxLossColumn = 128;
constexpr uint8_t kMinDeltaFecRate = 51;  // 20 % of 255
constexpr uint8_t kMaxFecRate = 128;
constexpr double kReferencePixels = 704.0 * 576.0;
constexpr int32_t kMaxRecoveryPackets = 24;
constexpr int64_t kLossWindowMs = kLossHistorySize * kLossHistoryWindowMs;
constexpr int32_t kLowRttNackMs = 20;

// Float to integer conversions that stay inside the target type: a value
// outside it is clamped (NaN counts as 0) instead of being undefined.
template <typename T>
T Saturate(double v) {
  // NaN has to be caught first: both comparisons below are false for it, and it would reach the
  // cast.
  if (std::isnan(v)) return T(0);
  if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  // The cast cuts off the fraction, so callers that want rounding add 0.5 beforehand.
  return static_cast<T>(v);
}

// The layer count as an index into the base-layer share table, 1..4.
int32_t TableLayers(int32_t layers) { return std::clamp(layers, 1, 4); }

uint32_t PixelsOf(const ProtectionInputs& in) {
  return static_cast<uint32_t>(in.codec_width) * in.codec_height;
}

}  // namespace media_opt_util

// ---- VCMProtectionBase ----

VCMProtectionBase::VCMProtectionBase() : robustness_(std::make_unique<QmFecRobustness>()) {}

VCMProtectionBase::~VCMProtectionBase() = default;

void VCMProtectionBase::SetContentMetrics(const ContentMetrics* metrics) {
  robustness_->SetContentMetrics(metrics);
}

// ---- VCMNackOnlyMethod ----

VCMNackOnlyMethod::VCMNackOnlyMethod() { kind_ = kLossProtNack; }

bool VCMNackOnlyMethod::Update(const ProtectionInputs& in) {
  effective_encoder_loss_ = 0;
  // Loss is a fraction here. At 1000 kbps and a loss of 0.25 the retransmission share is 250 /
  // 1.25 = 200 kbps.
  overhead_rate_kbps_ = in.bit_rate * in.loss / (1.0f + in.loss);
  return true;
}

// ---- VCMFecOnlyMethod ----

VCMFecOnlyMethod::VCMFecOnlyMethod() { kind_ = kLossProtFec; }

int32_t VCMFecOnlyMethod::BaseLayerKbitsPerFrame(const ProtectionInputs& in) {
  // Without a known frame rate there is no size per frame to protect.
  if (!(in.frame_rate > 0.0f)) return 0;
  const int32_t layers = media_opt_util::TableLayers(in.layer_count);
  const float share = kBaseLayerRateShare[layers - 1];
  // Each layer above the first halves the base layer's frame rate: 30 fps with three layers leaves
  // 7.5 base frames a second to share the base layer's bits.
  const float base_rate = in.frame_rate * std::pow(0.5f, static_cast<float>(layers - 1));
  return media_opt_util::Saturate<int32_t>(in.bit_rate * share / base_rate);
}

int32_t VCMFecOnlyMethod::KeyFrameBoost(const ProtectionInputs& in) {
  const uint8_t pd = media_opt_util::Saturate<uint8_t>(0.5 + in.packets_per_delta_frame);
  const uint8_t pk = media_opt_util::Saturate<uint8_t>(0.5 + in.packets_per_key_frame);
  // Delta frames averaging under half a packet round to 0, which must not become the divisor.
  // Otherwise the boost is a whole-number ratio of at least 2: 14 key packets to 4 delta packets
  // give 3.
  if (pd == 0) return 2;
  return std::max<int32_t>(2, pk / pd);
}

// Turns FEC per total packets into FEC per source packets, both on the 255 scale: 51 (20 % of all)
// becomes 255 * 51 / 204 = 63.75, rounded to 64. Inputs from 128 up reach the cap of 255, and 255
// itself returns early because the divisor would be 0.
uint8_t VCMFecOnlyMethod::ToSourceRelativeRate(uint8_t rate) {
  if (rate >= 255) return 255;
  const double r = rate;
  return media_opt_util::Saturate<uint8_t>(std::min(255.0, 0.5 + 255.0 * r / (255.0 - r)));
}

bool VCMFecOnlyMethod::ProtectionFactor(const ProtectionInputs& in) {
  using media_opt_util::Saturate;
  uint8_t loss = Saturate<uint8_t>(255.0 * in.loss);
  // The cost correction keeps its previous value on this path, which has no effect on the cost, as
  // it is multiplied by a delta rate of 0.
  if (loss == 0) {
    key_fec_rate_ = 0;
    delta_fec_rate_ = 0;
    return true;
  }
  const uint32_t pixels = media_opt_util::PixelsOf(in);
  const int32_t bits_per_frame = BaseLayerKbitsPerFrame(in);
  const double packets_exact = bits_per_frame * 1000.0 / (8.0 * max_payload_size_) + 0.5;
  // The outer saturation matters for huge frames: 255 + 1 stays at 255 instead of wrapping to 0
  // and missing the minimum FEC rate below.
  const uint8_t packets_per_frame =
      Saturate<uint8_t>(1.0 + static_cast<double>(Saturate<uint8_t>(packets_exact)));

  uint16_t effective_rate = 0;
  if (pixels > 0) {
    // Smaller pictures count as if they had a higher rate. A quarter of the reference size gives a
    // factor of about 1.52, so 40 kbits per frame are looked up as 60. Zero pixels skip this,
    // since the power would have no finite inverse.
    const float resolution_factor = static_cast<float>(
        1.0 / std::pow(static_cast<float>(pixels / media_opt_util::kReferencePixels), 0.3f));
    effective_rate = Saturate<uint16_t>(resolution_factor * static_cast<float>(bits_per_frame));
  }
  // Rows are steps of 5: an effective rate of 60 gives row 11, anything below 10 gives row 0, and
  // 250 or more gives the last row, 49.
  const int32_t rate_index =
      std::clamp((static_cast<int32_t>(effective_rate) - 5) / 5, 0, media_opt_util::kMaxRateIndex);

  // Keeps the table column in range; the capped loss is also what the key frame rate and the
  // robustness calls below work with.
  loss = std::min(loss, media_opt_util::kMaxLossColumn);
  uint8_t delta = kFecCodeRateTable[rate_index * media_opt_util::kRateColumns + loss];
  // Frames of more than one packet get at least 20 % FEC packets.
  if (packets_per_frame > 1 && delta < media_opt_util::kMinDeltaFecRate) {
    delta = media_opt_util::kMinDeltaFecRate;
  }
  delta = std::min(delta, media_opt_util::kMaxFecRate);
  if (in.layer_count == 1) {
    delta = Saturate<uint8_t>(
        delta * robustness_->FecAdjustFactor(delta, in.bit_rate, in.frame_rate, in.rtt, loss));
  }

  // Key frames: the rate of a frame boost times larger, and at least twice
  // the delta rate.
  const int32_t boost = KeyFrameBoost(in);
  // With a boost of 2 and an effective rate of 60 this is 1 + 115 / 5 = 24, against row 11 for
  // delta frames.
  const int32_t key_rate_index = std::clamp(1 + (boost * effective_rate - 5) / 5, 0,
                                            media_opt_util::kMaxRateIndex);
  const int32_t key_index = std::min(key_rate_index * media_opt_util::kRateColumns + loss,
                                     kSizeCodeRateXORTable - 1);
  int32_t key = kFecCodeRateTable[key_index];
  const int32_t boosted_delta =
      std::min<int32_t>(Saturate<int32_t>(key_protection_scale_ * delta), media_opt_util::kMaxFecRate);
  // The key rate is the largest of the loss itself, the scaled delta rate and the table value,
  // then capped, so it never falls below the capped loss.
  key = std::max({static_cast<int32_t>(loss), boosted_delta, key});
  key = std::min<int32_t>(key, media_opt_util::kMaxFecRate);

  key_fec_rate_ = static_cast<uint8_t>(key);
  delta_fec_rate_ = delta;

  // Frames too small for one whole FEC packet on average cost less than
  // the rate says.
  const float packets_with_fec = 1.0f + static_cast<float>(packets_exact);
  const float expected_fec_packets = 0.5f + delta * packets_with_fec / 255.0f;
  fec_cost_correction_ = 1.0f;
  // The order of these two tests matters, because a value under 0.9 passes both and the second
  // must win. At a delta rate of 51, 2.5 packets give 1.0 and half the cost, while 1.5 packets
  // give 0.8 and no cost.
  if (expected_fec_packets < 1.1f && delta < 85) fec_cost_correction_ = 0.5f;
  if (expected_fec_packets < 0.9f && delta < 85) fec_cost_correction_ = 0.0f;

  key_uep_ = robustness_->UseUep(key_fec_rate_, in.bit_rate, loss, true);
  delta_uep_ = robustness_->UseUep(delta_fec_rate_, in.bit_rate, loss, false);
  return true;
}

// Reads delta_fec_rate_ as a share of all packets, so it is valid only between ProtectionFactor
// and ConvertRates. Returns the recovered loss on the 255 scale, or 0 when the frame is too small
// for a whole FEC packet.
uint8_t VCMFecOnlyMethod::AvgRecoveryFEC(const ProtectionInputs& in) const {
  using media_opt_util::Saturate;
  if (!(in.frame_rate > 0.0f)) return 0;
  const uint16_t bits_per_frame = Saturate<uint16_t>(in.bit_rate / in.frame_rate);
  const float packets_exact =
      static_cast<float>(bits_per_frame) * 1000.0f / (8.0f * max_payload_size_) + 0.5f;
  const uint8_t packets = Saturate<uint8_t>(1.0f + Saturate<uint8_t>(packets_exact));
  const uint8_t fec = Saturate<uint8_t>((delta_fec_rate_ / 255.0f) * packets);
  int32_t source = packets - fec;
  int32_t fec_packets = fec;
  if (fec_packets == 0 || source <= 0) return 0;
  source = std::min(source, media_opt_util::kMaxRecoveryPackets);
  // The table has no rows for more FEC than source packets; without this limit the index would run
  // into the rows of the next source count.
  fec_packets = std::min(fec_packets, source);
  const uint8_t loss_column = std::min<uint8_t>(Saturate<uint8_t>(255.0f * in.loss + 0.5f),
                                                media_opt_util::kMaxLossColumn);
  // Rows form a triangle: source count n starts at n * (n - 1) / 2 and has n rows, one per FEC
  // count. 8 source and 2 FEC packets give row 28 + 1 = 29.
  const int32_t row = source * (source - 1) / 2 + fec_packets - 1;
  return kFecAvgRecoveryTable[row * media_opt_util::kRateColumns + loss_column];
}

void VCMFecOnlyMethod::ResidualLoss(const ProtectionInputs& in) {
  const int32_t loss = media_opt_util::Saturate<uint8_t>(255.0 * in.loss);
  residual_loss_after_fec_ = static_cast<float>(loss - AvgRecoveryFEC(in)) / 255.0f;
  effective_encoder_loss_ = 0;
}

void VCMFecOnlyMethod::ConvertRates() {
  key_fec_rate_ = ToSourceRelativeRate(key_fec_rate_);
  delta_fec_rate_ = ToSourceRelativeRate(delta_fec_rate_);
}

// The steps depend on each other: the residual loss and the overhead both need the delta rate as a
// share of all packets, so the conversion comes last. Each call starts from freshly computed
// rates, so they are not converted twice.
bool VCMFecOnlyMethod::Update(const ProtectionInputs& in) {
  ProtectionFactor(in);
  ResidualLoss(in);
  const float share = delta_fec_rate_ / 255.0f;
  overhead_rate_kbps_ = share < 0.0f ? 0.0f : in.bit_rate * share * fec_cost_correction_;
  ConvertRates();
  return true;
}

// ---- VCMNackFecMethod ----

VCMNackFecMethod::VCMNackFecMethod(int32_t low_rtt_nack_threshold_ms,
                                   int32_t high_rtt_nack_threshold_ms)
    : low_rtt_nack_threshold_ms_(low_rtt_nack_threshold_ms),
      high_rtt_nack_threshold_ms_(high_rtt_nack_threshold_ms) {
  // A threshold of -1 means "not set". The low one may be unset only if the high one is too, and
  // if both are set they must be in order.
  assert(low_rtt_nack_threshold_ms >= -1 && high_rtt_nack_threshold_ms >= -1);
  assert(high_rtt_nack_threshold_ms == -1 || low_rtt_nack_threshold_ms <= high_rtt_nack_threshold_ms);
  assert(low_rtt_nack_threshold_ms > -1 || high_rtt_nack_threshold_ms == -1);
  kind_ = kLossProtNackFec;
}

bool VCMNackFecMethod::NackFecProtectionFactor(const ProtectionInputs& in) {
  ProtectionFactor(in);
  // Below the low threshold retransmission alone protects delta frames;
  // in the hybrid range and above the FEC rate stands as it is.
  if (low_rtt_nack_threshold_ms_ == -1 || in.rtt < low_rtt_nack_threshold_ms_) {
    // An unset low threshold leads here at every RTT. The key frame rate is kept, and the residual
    // loss computed next then sees no delta FEC, leaving the whole loss to retransmission.
    delta_fec_rate_ = 0;
  }
  return true;
}

int32_t VCMNackFecMethod::ComputeMaxFecFrames(const ProtectionInputs& in) {
  if (in.layer_count > 2) return 1;
  const float base_frame_rate =
      in.frame_rate / std::pow(2.0f, static_cast<float>(std::max(in.layer_count, 1) - 1));
  // Counts the base-layer frames sent in two round trips: 30 fps, one layer and 50 ms give 3.5,
  // cut to 3. The clamp turns 0 into 1 for very short round trips.
  const int32_t frames = media_opt_util::Saturate<int32_t>(
      2.0f * base_frame_rate * static_cast<float>(in.rtt) / 1000.0f + 0.5f);
  return std::clamp(frames, 1, 6);
}

bool VCMNackFecMethod::TooFewBytesForFec(const ProtectionInputs& in) {
  const int32_t bytes = 1000 * VCMFecOnlyMethod::BaseLayerKbitsPerFrame(in) / 8;
  const uint32_t pixels = media_opt_util::PixelsOf(in);
  int32_t threshold = 1000;
  if (pixels <= 352u * 288u) {
    threshold = 400;
  } else if (pixels <= 640u * 480u) {
    threshold = 700;
  }
  // With three or more layers, or from 200 ms RTT up, FEC stays on however small the frames are.
  // Otherwise 5 kbits per frame, 625 bytes, are enough at 352x288 but too few at 640x480. An
  // unknown frame rate counts as 0 bytes.
  return bytes < threshold && in.layer_count < 3 && in.rtt < 200;
}

bool VCMNackFecMethod::Update(const ProtectionInputs& in) {
  NackFecProtectionFactor(in);
  ResidualLoss(in);
  max_fec_frames_ = ComputeMaxFecFrames(in);
  if (TooFewBytesForFec(in)) {
    key_fec_rate_ = 0;
    delta_fec_rate_ = 0;
  }
  overhead_rate_kbps_ = in.bit_rate * (delta_fec_rate_ / 255.0f) * fec_cost_correction_;
  // An unset high threshold means retransmission is counted at every RTT. At 1000 kbps, a delta
  // rate of 51 with full cost adds 200 kbps, and a residual loss of 0.02 adds about 20 more.
  if (high_rtt_nack_threshold_ms_ == -1 || in.rtt < high_rtt_nack_threshold_ms_) {
    // Retransmission of what the FEC leaves.
    overhead_rate_kbps_ +=
        in.bit_rate * residual_loss_after_fec_ / (1.0f + residual_loss_after_fec_);
  }
  ConvertRates();
  return true;
}

// ---- VCMLossProtectionManager ----

VCMLossProtectionManager::VCMLossProtectionManager(int64_t now_ms)
    : loss_average_(media_opt_util::kLossAverageAlpha),
      packets_per_delta_frame_(media_opt_util::kPacketsAlpha),
      packets_per_key_frame_(media_opt_util::kPacketsAlpha) {
  Reset(now_ms);
}

VCMLossProtectionManager::~VCMLossProtectionManager() = default;

// Returns true only when a new method was created; asking for the current kind keeps the existing
// method and its computed rates. For a kind not listed, the result is false, but ClearSelected has
// already run.
bool VCMLossProtectionManager::SelectKind(LossProtectionKind kind) {
  if (selected_ != nullptr && selected_->Kind() == kind) return false;
  ClearSelected();
  switch (kind) {
    case kLossProtNack:
      selected_ = std::make_unique<VCMNackOnlyMethod>();
      return true;
    case kLossProtFec:
      selected_ = std::make_unique<VCMFecOnlyMethod>();
      return true;
    case kLossProtNackFec:
      // NACK always on; FEC on delta frames from 20 ms RTT up.
      selected_ = std::make_unique<VCMNackFecMethod>(media_opt_util::kLowRttNackMs, -1);
      return true;
    default:
      return false;
  }
}

// The result says whether a method was selected at the time of the call, even if it was of another
// kind and stays.
bool VCMLossProtectionManager::RemoveKind(LossProtectionKind kind) {
  if (selected_ == nullptr) return false;
  if (selected_->Kind() == kind) ClearSelected();
  return true;
}

uint8_t VCMLossProtectionManager::FilterLoss(int64_t now_ms, LossFilterMode mode, uint8_t loss) {
  // The peak history and the average are updated in every mode, so a caller can switch modes
  // without starting from empty filters.
  RecordLossPeak(loss, now_ms);
  loss_average_.Apply(static_cast<float>(now_ms - last_loss_time_ms_), loss);
  last_loss_time_ms_ = now_ms;
  switch (mode) {
    case kLossFilterNone:
      return loss;
    case kLossFilterAverage:
      return media_opt_util::Saturate<uint8_t>(loss_average_.Value() + 0.5f);
    case kLossFilterMax:
      return WindowMaxLoss(now_ms);
  }
  return loss;
}

void VCMLossProtectionManager::RecordLossPeak(uint8_t loss, int64_t now_ms) {
  LossHistoryEntry& newest = loss_history_[0];
  // Slot 0's time marks the start of the running window; reports inside it only raise the running
  // peak and leave the history alone.
  if (newest.time_ms >= 0 && now_ms - newest.time_ms < kLossHistoryWindowMs) {
    one_second_max_loss_ = std::max(one_second_max_loss_, loss);
    return;
  }
  if (newest.time_ms == -1) {
    one_second_max_loss_ = loss;
  } else {
    // Runs from the oldest slot down so that no entry is overwritten before it has been moved; the
    // last one drops out.
    for (int32_t i = kLossHistorySize - 1; i > 0; --i) loss_history_[i] = loss_history_[i - 1];
  }
  if (one_second_max_loss_ == 0) one_second_max_loss_ = loss;
  loss_history_[0].loss = one_second_max_loss_;
  loss_history_[0].time_ms = now_ms;
  one_second_max_loss_ = 0;
}

uint8_t VCMLossProtectionManager::WindowMaxLoss(int64_t now_ms) const {
  uint8_t max_loss = one_second_max_loss_;
  if (loss_history_[0].time_ms == -1) return max_loss;
  for (const LossHistoryEntry& entry : loss_history_) {
    // Entries are ordered newest first, so the first empty or expired one ends the search. An
    // entry exactly as old as the window still counts.
    if (entry.time_ms == -1 || now_ms - entry.time_ms > media_opt_util::kLossWindowMs) break;
    max_loss = std::max(max_loss, entry.loss);
  }
  return max_loss;
}

void VCMLossProtectionManager::AddDeltaPacketsPerFrame(float packets, int64_t now_ms) {
  // The filter gets the time since the previous delta sample, so the stamp may be moved only
  // afterwards. Key frames have a stamp of their own, as they arrive at other intervals.
  packets_per_delta_frame_.Apply(static_cast<float>(now_ms - last_delta_packets_time_ms_), packets);
  last_delta_packets_time_ms_ = now_ms;
}

void VCMLossProtectionManager::AddKeyPacketsPerFrame(float packets, int64_t now_ms) {
  packets_per_key_frame_.Apply(static_cast<float>(now_ms - last_key_packets_time_ms_), packets);
  last_key_packets_time_ms_ = now_ms;
}

// Changed rates, sizes or RTT reach the method only through this call. The loss comes from
// loss_for_protection_; FilterLoss only returns its result and does not store it there.
bool VCMLossProtectionManager::RefreshSelected() {
  if (selected_ == nullptr) return false;
  inputs_.rtt = rtt_;
  inputs_.loss = loss_for_protection_;
  inputs_.bit_rate = bit_rate_;
  inputs_.frame_rate = frame_rate_;
  inputs_.packets_per_delta_frame = packets_per_delta_frame_.Value();
  inputs_.packets_per_key_frame = packets_per_key_frame_.Value();
  inputs_.codec_width = codec_width_;
  inputs_.codec_height = codec_height_;
  inputs_.layer_count = layer_count_;
  return selected_->Update(inputs_);
}

void VCMLossProtectionManager::Reset(int64_t now_ms) {
  // Stamping all three times with now keeps the time before the reset out of the next filter
  // intervals.
  last_loss_time_ms_ = now_ms;
  last_delta_packets_time_ms_ = now_ms;
  last_key_packets_time_ms_ = now_ms;
  loss_average_.Reset(media_opt_util::kLossAverageAlpha);
  packets_per_delta_frame_.Reset(media_opt_util::kPacketsAlpha);
  for (LossHistoryEntry& entry : loss_history_) entry = LossHistoryEntry();
  one_second_max_loss_ = 0;
  ClearSelected();
}

}  // namespace webrtc
