#pragma once
// How irregularly a voice channel's audio packets arrive, turned into the
// jitter buffer's target level. An inter-arrival histogram (65 buckets of
// packet times, probabilities in Q30, forgetting factor in Q15) gives a
// high quantile as the base target level; recurring delay peaks raise it;
// the minimum and maximum delays and the packet buffer's size clamp it.
// From the target the buffer limits follow with which the decision logic
// chooses between normal playout, acceleration and pre-emptive expansion.
// Levels are Q8 packets (256 = one packet); signed 32-bit arithmetic with
// arithmetic shifts and truncating divisions. No locking: the voice channel
// serialises.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "modules/audio_coding/neteq4/delay_peak_detector.h"

namespace webrtc {

class DelayManager {
 public:
  using HistogramVector = std::vector<int>;

  static constexpr int kMaxIat = 64;                         // histogram buckets 0 .. 64
  static constexpr int kForgettingFactorTarget = 32745;      // Q15, 0.99930
  static constexpr int kLimitProbability = 5368709;          // Q30, 0.5 %
  static constexpr int kLimitProbabilityStreaming = 536871;  // Q30, 0.05 %
  static constexpr int kDefaultMaxDelayMs = 150;

  // The detector is borrowed and must not be null.
  DelayManager(int trace_id, int max_packets_in_buffer, DelayPeakDetector* peak_detector);
  virtual ~DelayManager() = default;
  DelayManager(const DelayManager&) = delete;
  DelayManager& operator=(const DelayManager&) = delete;

  virtual const HistogramVector& Histogram() const { return iat_vector_; }
  // One packet arrival: -1 for a sample rate of 0 or less (nothing
  // changes), else 0. Weight 1 for an ordinary packet.
  virtual int Update(uint16_t sequence_number, uint32_t timestamp, int sample_rate_hz, uint16_t weight);
  // The base target level and target level (Q8, returned) from the
  // histogram and the peak detector.
  virtual int ComputeTargetLevel(int iat_packets);
  // -1 for 0 or less (nothing changes).
  virtual int SetPacketAudioLength(int length_ms);
  virtual void Reset();
  // Like Reset, keeping the packet length, streaming mode and CNG/DTMF
  // state.
  virtual void SoftReset();
  // Mean inter-arrival time minus one packet time, in parts per million.
  virtual int AverageIAT() const;
  virtual bool PeakFound() const;
  // Time since the last reception: advances the arrival count, the peak
  // detector and the drift timer.
  virtual void AddElapsedTime(int elapsed_ms);
  virtual void RestartArrivalCount() { arrival_count_ms_ = 0; }
  // Q8 packets; both outputs required.
  virtual void BufferLimits(int* lower_limit, int* higher_limit) const;
  // The target level plus the extra delay, Q8 packets; a trace level other
  // than 0 writes the status line at that level first.
  virtual int TargetLevel(int trace_level);
  virtual void NoteDecoderType(int decoder_type);
  virtual void SetExtraDelay(int16_t extra_delay_ms);
  // Packets.
  virtual int BaseTargetLevel() const { return base_target_level_; }
  virtual void SetStreamingMode(bool streaming_mode) { streaming_mode_ = streaming_mode; }
  // 1: the last packet was comfort noise or a telephone event, or the
  // packet length was just set, or a reset happened; -1: a speech packet
  // followed; 0: speech arrivals are counted.
  virtual int CngOrDtmfState() const { return cng_or_dtmf_state_; }
  virtual void SetCngOrDtmfState(int state) { cng_or_dtmf_state_ = state; }
  virtual void SetStoredMinDelay(int delay_ms) { stored_minimum_delay_ms_ = delay_ms; }
  virtual void SetStoredMaxDelay(int delay_ms) { stored_maximum_delay_ms_ = delay_ms; }
  virtual void SetMinDelay(int delay_ms);
  virtual void SetMaxDelay(int delay_ms);

  // Read-only views of the state, for the channel's status and for tests.
  int PacketAudioLengthMs() const { return packet_len_ms_; }
  int ForgettingFactor() const { return forgetting_factor_; }
  int ArrivalCountMs() const { return arrival_count_ms_; }
  bool StreamingMode() const { return streaming_mode_; }
  int MinimumDelayMs() const { return minimum_delay_ms_; }
  int MaximumDelayMs() const { return maximum_delay_ms_; }
  int DriftSum() const { return drift_sum_; }
  int MaxDriftSum() const { return max_drift_sum_; }

 private:
  void UpdateHistogram(int iat_packets, uint16_t weight);
  void ResetHistogram();
  // What Reset and SoftReset share: the detector, the initial histogram,
  // the counters and the delays restored from the stored ones.
  void ResetStatistics();
  void ApplyDelayLimits();
  void UpdateDriftSum(int packet_len_ms, uint16_t sequence_number);
  // Recomputes the levels derived from the packet length and the delays
  // (each a division by the packet length) whenever one of them changes.
  void UpdateDerivedLevels();
  // Whether a debug line would be written: asked once per update, else now.
  bool DebugTraced() const;

  int32_t trace_id_;
  bool first_packet_received_ = false;
  int32_t max_packets_in_buffer_;
  HistogramVector iat_vector_;     // Q30
  size_t histogram_top_ = 0;       // no bucket above it holds mass
  int32_t forgetting_factor_ = 0;  // Q15
  int32_t arrival_count_ms_ = 0;
  int32_t base_target_level_ = 4;  // packets
  int32_t target_level_ = 1024;    // Q8 packets
  int32_t packet_len_ms_ = 0;
  bool streaming_mode_ = false;
  uint16_t last_seq_no_ = 0;
  uint32_t last_timestamp_ = 0;
  int32_t extra_delay_ms_ = 0;
  int32_t minimum_delay_ms_ = 0;
  int32_t maximum_delay_ms_ = kDefaultMaxDelayMs;
  int32_t stored_minimum_delay_ms_ = 0;
  int32_t stored_maximum_delay_ms_ = kDefaultMaxDelayMs;
  int32_t drift_sum_ = 0;      // Q8 packets
  int32_t max_drift_sum_ = 0;  // Q8 packets
  int32_t drift_timer_ms_ = 0;
  DelayPeakDetector* peak_detector_;
  int32_t cng_or_dtmf_state_ = 1;

  // Derived from the packet length and the delays (UpdateDerivedLevels);
  // each is 0 where the packet length is 0 or the delay does not apply.
  int32_t minimum_delay_q8_ = 0;  // (minimum delay << 8) / packet length
  int32_t maximum_delay_q8_ = 0;  // (maximum delay << 8) / packet length
  int32_t extra_delay_q8_ = 0;    // (extra delay << 8) / packet length
  int32_t window_q8_ = 32767;     // 20 ms in Q8 packets, 32767 without a length
  int32_t buffer_bound_q8_ = 0;   // 3/4 of the buffer, less the extra delay's packets

  // The last packet length worked out from a timestamp step, and what it
  // was worked out from.
  uint32_t derived_len_per_packet_ = 0;
  int32_t derived_len_rate_hz_ = 0;
  int32_t derived_len_ms_ = 0;

  bool in_update_ = false;
  bool update_traced_ = false;
};

}  // namespace webrtc
