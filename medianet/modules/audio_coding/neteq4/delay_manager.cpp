/*
 * Turns packet arrivals into a target buffer level in Q8 packets. AddElapsedTime gathers
 * milliseconds; Update divides them by the packet length, corrects the result for gaps or
 * reordering and passes it through UpdateHistogram, ComputeTargetLevel and ApplyDelayLimits in
 * that order, each building on what the previous one left. The buckets sum to exactly 2^30 between
 * calls, which the quantile search relies on. TargetLevel and BufferLimits read the clamped target
 * and add the extra delay.
 */
#include "modules/audio_coding/neteq4/delay_manager.h"

#include <algorithm>
#include <cassert>

#include "kit/trace.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"

namespace webrtc {

namespace delay_manager {

constexpr int32_t kOneQ30 = 1 << 30;
constexpr int kHistogramSize = DelayManager::kMaxIat + 1;

}  // namespace delay_manager

DelayManager::DelayManager(int trace_id, int max_packets_in_buffer, DelayPeakDetector* peak_detector)
    : trace_id_(trace_id),
      max_packets_in_buffer_(max_packets_in_buffer),
      iat_vector_(delay_manager::kHistogramSize, 0),
      peak_detector_(peak_detector) {
  assert(peak_detector && "peak_detector");
  Reset();
}

int DelayManager::Update(uint16_t sequence_number, uint32_t timestamp, int sample_rate_hz, uint16_t weight) {
  if (sample_rate_hz <= 0) return -1;
  // With no earlier arrival to measure against, the first packet only sets the reference; the
  // histogram and the target stay as they are.
  if (!first_packet_received_) {
    arrival_count_ms_ = 0;
    last_seq_no_ = sequence_number;
    last_timestamp_ = timestamp;
    first_packet_received_ = true;
    return 0;
  }

  // The packet length this arrival shows, used for this update only.
  int packet_len_ms = packet_len_ms_;
  // Only a step forward in both numbers shows a length; otherwise the configured one is used. A
  // timestamp step of 960 over two sequence numbers at 16000 Hz is 480 per packet, so 30 ms.
  if (IsNewerTimestamp(timestamp, last_timestamp_) && IsNewerSequenceNumber(sequence_number, last_seq_no_)) {
    const uint32_t timestamp_diff = timestamp - last_timestamp_;
    const uint16_t seq_diff = static_cast<uint16_t>(sequence_number - last_seq_no_);
    const uint32_t per_packet = seq_diff == 1 ? timestamp_diff : timestamp_diff / seq_diff;
    if (per_packet != derived_len_per_packet_ || sample_rate_hz != derived_len_rate_hz_) {
      // Packets of one stream keep their length: the division is redone
      // only when the timestamp step or the rate changes.
      derived_len_per_packet_ = per_packet;
      derived_len_rate_hz_ = sample_rate_hz;
      derived_len_ms_ = static_cast<int>((1000u * per_packet) / static_cast<uint32_t>(sample_rate_hz));
    }
    packet_len_ms = derived_len_ms_;
  }

  // Without a length the arrival cannot be expressed in packets, so the statistics are skipped
  // while the reference below still moves on.
  if (packet_len_ms > 0) {
    // Whether this update's debug lines would be written, asked once.
    update_traced_ = Trace::ShouldAdd(kTraceDebug, kTraceVoice, trace_id_);
    in_update_ = true;
    int iat_packets = arrival_count_ms_ / packet_len_ms;
    if (streaming_mode_) UpdateDriftSum(packet_len_ms, sequence_number);

    // Going from 10 to 13 leaves two numbers out: 60 ms at 20 ms per packet is 3, less 2 is 1, an
    // arrival on time. The 16-bit casts keep this right across the wrap from 65535 to 0.
    if (IsNewerSequenceNumber(sequence_number, static_cast<uint16_t>(last_seq_no_ + 1))) {
      // Packets missing in between: this one came early by their count.
      iat_packets -= static_cast<uint16_t>(sequence_number - last_seq_no_ - 1);
      iat_packets = std::max(iat_packets, 0);
    } else if (IsNewerSequenceNumber(last_seq_no_, sequence_number)) {
      // A reordered packet: it came late by its distance.
      iat_packets += static_cast<uint16_t>(last_seq_no_ + 1 - sequence_number);
    }

    // The limit is 1500 ms in packets, 75 at 20 ms, so the test has to see the count before it is
    // capped at kMaxIat.
    if (packet_len_ms_ > 0 && iat_packets >= 1500 / packet_len_ms_) {
      Trace::Add(kTraceWarning, kTraceVoice, trace_id_,
                 "DelayManager:intv too long sn=(%u,%u) ts=(%lu,%lu) frame_ms=%d packet_ms=%d max=%ld iat_ms=%d "
                 "iat=%d weight=%u",
                 static_cast<unsigned>(sequence_number), static_cast<unsigned>(last_seq_no_),
                 static_cast<unsigned long>(timestamp), static_cast<unsigned long>(last_timestamp_), packet_len_ms_,
                 packet_len_ms, static_cast<long>(maximum_delay_ms_), arrival_count_ms_, iat_packets,
                 static_cast<unsigned>(weight));
    }
    iat_packets = std::min(iat_packets, kMaxIat);
    UpdateHistogram(iat_packets, weight);
    if (update_traced_) {
      Trace::Add(kTraceDebug, kTraceVoice, trace_id_,
                 "DelayManager: sn=(%u,%u) ts=(%lu,%lu) frame_ms=%d packet_ms=%d iat_ms=%d iat=%d weight=%u",
                 static_cast<unsigned>(sequence_number), static_cast<unsigned>(last_seq_no_),
                 static_cast<unsigned long>(timestamp), static_cast<unsigned long>(last_timestamp_), packet_len_ms_,
                 packet_len_ms, arrival_count_ms_, iat_packets, static_cast<unsigned>(weight));
    }

    target_level_ = ComputeTargetLevel(iat_packets);
    if (streaming_mode_) target_level_ = std::max(target_level_, max_drift_sum_);

    // The levels before and after the limits are worked out only for the
    // trace line, and only when it would be written.
    const bool traced = update_traced_;
    const int unlimited = traced ? TargetLevel(0) : 0;
    ApplyDelayLimits();
    if (traced) {
      int lower = 0;
      int higher = 0;
      BufferLimits(&lower, &higher);
      const int render = TargetLevel(0);
      Trace::Add(kTraceDebug, kTraceVoice, trace_id_, "DelayManager: target=%d render=%d low=%d high=%d",
                 unlimited >> 8, render >> 8, lower >> 8, higher >> 8);
    }
    in_update_ = false;
  }

  // A late packet becomes the reference too: after 8 arrives behind 10, the next one, 11, is
  // measured from 8.
  arrival_count_ms_ = 0;
  last_seq_no_ = sequence_number;
  last_timestamp_ = timestamp;
  return 0;
}

// Adds up how far arrivals lag behind the sequence numbers. One packet after 60 ms at 20 ms each
// gives 768 - 256 = 512, less the constant 2, so the sum grows by 510; an arrival exactly on time
// lowers it by 2, but not below 0.
void DelayManager::UpdateDriftSum(int packet_len_ms, uint16_t sequence_number) {
  const int advance = static_cast<int16_t>(static_cast<uint16_t>(sequence_number - last_seq_no_));
  drift_sum_ += (arrival_count_ms_ << 8) / packet_len_ms - (advance << 8);
  drift_sum_ -= 2;
  drift_sum_ = std::max(drift_sum_, 0);
  if (drift_sum_ > max_drift_sum_) {
    max_drift_sum_ = drift_sum_;
    drift_timer_ms_ = 0;
  }
  // After ten minutes without a new maximum it shrinks by 2 per arrival, until the sum exceeds it
  // again and restarts the timer.
  if (drift_timer_ms_ > 600000) max_drift_sum_ -= 2;
}

// Scales the buckets by the forgetting factor, adds the freed share to this arrival's bucket, then
// evens out rounding and weight so the total is 2^30 again. With the factor at 0, as after a
// reset, the old buckets vanish and this arrival receives the whole 2^30.
void DelayManager::UpdateHistogram(int iat_packets, uint16_t weight) {
  assert(static_cast<size_t>(iat_packets) < iat_vector_.size() && "iat_packets < iat_vector_.size()");
  // The sum and the bucket that takes the new mass are kept in 64 bits
  // until the histogram is back at 2^30: a weighted mass on top of a nearly
  // full bucket reaches past 2^31.
  //
  // Buckets above histogram_top_ are 0 and stay 0 under both the decay and
  // the correction (which moves at most a sixteenth of a bucket's own
  // mass), so the walks end there.
  histogram_top_ = std::max(histogram_top_, static_cast<size_t>(iat_packets));
  int* const buckets = iat_vector_.data();
  const size_t end = histogram_top_ + 1;
  int64_t vector_sum = 0;
  for (size_t i = 0; i < end; ++i) {
    buckets[i] = static_cast<int>((static_cast<int64_t>(buckets[i]) * forgetting_factor_) >> 15);
    vector_sum += buckets[i];
  }
  int64_t added = static_cast<int64_t>(32768 - forgetting_factor_) << 15;
  const int64_t weighted = added * weight;
  // A weight of 0 or a product beyond the signed 32-bit range falls back to the unweighted mass:
  // 2^30 with weight 2 is 2^31 and is not taken.
  if (weighted > 0 && weighted <= INT32_MAX) added = weighted;
  const size_t target = static_cast<size_t>(iat_packets);
  int64_t target_bucket = static_cast<int64_t>(buckets[target]) + added;
  vector_sum += added;
  vector_sum -= delay_manager::kOneQ30;

  if (vector_sum != 0) {
    const int sign = vector_sum > 0 ? -1 : 1;
    for (size_t i = 0; i < end && vector_sum != 0; ++i) {
      const int64_t bucket = i == target ? target_bucket : buckets[i];
      const int64_t magnitude = vector_sum < 0 ? -vector_sum : vector_sum;
      const int64_t correction = sign * std::min(magnitude, bucket >> 4);
      if (i == target) {
        target_bucket += correction;
      } else {
        buckets[i] = static_cast<int>(bucket + correction);
      }
      vector_sum += correction;
    }
    if (vector_sum != 0) {
      // What the capped steps could not absorb goes to the arrival's bucket, which makes the total
      // exact.
      target_bucket -= vector_sum;
      vector_sum = 0;
    }
  }
  buckets[target] = static_cast<int>(target_bucket);
  assert(vector_sum == 0 && "vector_sum == 0");
  // Mass that decayed to nothing at the top no longer needs walking.
  while (histogram_top_ > 0 && buckets[histogram_top_] == 0) --histogram_top_;

  // Closes a quarter of the distance to the target, rounded up: 0, 8187, 14327 and so on. Without
  // the rounding the factor would stop short of 32745.
  forgetting_factor_ += (kForgettingFactorTarget - forgetting_factor_ + 3) >> 2;
}

void DelayManager::ResetHistogram() {
  // Halving gives 8193, 4096, 2048 down to 1 in bucket 13, then 0. These add up to 16384, which
  // shifted by 16 is 2^30; starting from 16384 would leave the sum one short.
  uint16_t value = 16386;  // 0x4002
  histogram_top_ = 0;
  for (size_t i = 0; i < iat_vector_.size(); ++i) {
    value = static_cast<uint16_t>(value >> 1);
    iat_vector_[i] = static_cast<int>(value) << 16;
    if (value != 0) histogram_top_ = i;
  }
  base_target_level_ = 4;
  target_level_ = base_target_level_ << 8;
}

int DelayManager::ComputeTargetLevel(int iat_packets) {
  const int limit_probability = streaming_mode_ ? kLimitProbabilityStreaming : kLimitProbability;
  // The smallest index from 1 up at which the probability of a longer
  // inter-arrival time is at most the limit.
  int index = 0;
  // Starts as the probability of a value above 0 and loses one bucket per step. On the buckets
  // ResetHistogram writes, with the ordinary limit of 5368709, 8323072 is left at index 6 and
  // 4128768 at index 7, so the result is 7.
  int32_t sum = delay_manager::kOneQ30 - iat_vector_[0];
  do {
    ++index;
    sum -= iat_vector_[static_cast<size_t>(index)];
  } while (sum > limit_probability && index < kMaxIat);

  // Stored before peaks are applied; the detector compares against this plain quantile, not
  // against a target already raised by a peak.
  base_target_level_ = index;
  const bool peak = peak_detector_->Update(iat_packets, index);
  int level = peak ? std::max(index, peak_detector_->MaxPeakHeight()) : index;
  if (DebugTraced()) {
    Trace::Add(kTraceDebug, kTraceVoice, trace_id_, "DelayManager: base=%d peak_found=%d target=%d probability=%d",
               base_target_level_, peak ? 1 : 0, level, limit_probability);
  }
  level = std::max(level, 1);
  target_level_ = level << 8;
  return target_level_;
}

// Must run after a change of the packet length or a delay, since the readers use the cached
// quotients as they are. At 20 ms a maximum of 150 ms becomes 38400 / 20 = 1920, seven and a half
// packets.
void DelayManager::UpdateDerivedLevels() {
  const bool have_length = packet_len_ms_ > 0;
  minimum_delay_q8_ = have_length && minimum_delay_ms_ > 0 ? (minimum_delay_ms_ << 8) / packet_len_ms_ : 0;
  maximum_delay_q8_ = have_length && maximum_delay_ms_ > 0 ? (maximum_delay_ms_ << 8) / packet_len_ms_ : 0;
  extra_delay_q8_ = have_length ? (extra_delay_ms_ << 8) / packet_len_ms_ : 0;
  window_q8_ = have_length ? 5120 / packet_len_ms_ : 32767;
  int buffer_packets = max_packets_in_buffer_;
  if (extra_delay_ms_ > 0 && have_length) {
    // The extra delay takes buffer room of its own: 50 packets less 40 ms at 20 ms leaves 48, and
    // three quarters of that is 9216, or 36 packets.
    buffer_packets -= extra_delay_ms_ / packet_len_ms_;
    buffer_packets = std::max(buffer_packets, 1);
  }
  buffer_bound_q8_ = ((buffer_packets << 8) * 3) / 4;
}

// The order sets the priority: the maximum overrides a larger minimum, and the buffer bound
// overrides both. A delay of 0 or less switches its limit off. Without a packet length both are
// skipped, because the cached maximum is then 0 and would pull the target down to 0.
void DelayManager::ApplyDelayLimits() {
  const int unlimited = target_level_;
  int overlimit = 0;
  if (minimum_delay_ms_ > 0 && packet_len_ms_ > 0) {
    target_level_ = std::max(target_level_, minimum_delay_q8_);
    if (target_level_ == minimum_delay_q8_) overlimit = -1;
  }
  if (maximum_delay_ms_ > 0 && packet_len_ms_ > 0) {
    target_level_ = std::min(target_level_, maximum_delay_q8_);
    if (target_level_ == maximum_delay_q8_) overlimit = 1;
  }
  target_level_ = std::min(target_level_, buffer_bound_q8_);
  if (DebugTraced()) {
    Trace::Add(kTraceDebug, kTraceVoice, trace_id_,
               "DelayManager: target_unlimit=%ld(overlimit=%d) target=%ld min=%ld max=%ld extra=%ld packet_ms=%ld "
               "maxbuffer=%ld",
               static_cast<long>(unlimited), overlimit, static_cast<long>(target_level_),
               static_cast<long>(minimum_delay_ms_), static_cast<long>(maximum_delay_ms_),
               static_cast<long>(extra_delay_ms_), static_cast<long>(packet_len_ms_),
               static_cast<long>(buffer_bound_q8_));
  }
}

bool DelayManager::DebugTraced() const {
  return in_update_ ? update_traced_ : Trace::ShouldAdd(kTraceDebug, kTraceVoice, trace_id_);
}

void DelayManager::SetExtraDelay(int16_t extra_delay_ms) {
  // Counts at once in TargetLevel and BufferLimits, which add it on reading; the changed buffer
  // bound waits until ApplyDelayLimits runs again.
  extra_delay_ms_ = extra_delay_ms;
  UpdateDerivedLevels();
}

void DelayManager::SetMinDelay(int delay_ms) {
  minimum_delay_ms_ = delay_ms;
  UpdateDerivedLevels();
}

void DelayManager::SetMaxDelay(int delay_ms) {
  maximum_delay_ms_ = delay_ms;
  UpdateDerivedLevels();
}

int DelayManager::SetPacketAudioLength(int length_ms) {
  if (length_ms <= 0) return -1;
  packet_len_ms_ = length_ms;
  UpdateDerivedLevels();
  peak_detector_->SetPacketAudioLength(length_ms);
  arrival_count_ms_ = 0;
  cng_or_dtmf_state_ = 1;
  return 0;
}

void DelayManager::Reset() {
  // Cleared before ResetStatistics so that the derived levels are computed without a length; the
  // millisecond limits then stay out of use until SetPacketAudioLength.
  packet_len_ms_ = 0;
  streaming_mode_ = false;
  cng_or_dtmf_state_ = 1;
  ResetStatistics();
}

void DelayManager::SoftReset() { ResetStatistics(); }

void DelayManager::ResetStatistics() {
  peak_detector_->Reset();
  ResetHistogram();
  // A factor of 0 makes the next histogram update replace the starting distribution completely.
  forgetting_factor_ = 0;
  arrival_count_ms_ = 0;
  drift_timer_ms_ = 0;
  drift_sum_ = 0;
  max_drift_sum_ = 0;
  // Values given to SetMinDelay and SetMaxDelay end here, while the extra delay is kept.
  minimum_delay_ms_ = stored_minimum_delay_ms_;
  maximum_delay_ms_ = stored_maximum_delay_ms_;
  UpdateDerivedLevels();
}

int DelayManager::AverageIAT() const {
  assert(iat_vector_.size() == 65 && "iat_vector_.size() == 65");
  int32_t sum_q24 = 0;
  // Dropping to Q24 keeps the sum in 32 bits: the mean is at most 64, and 64 x 2^24 is 2^30.
  for (size_t i = 0; i < iat_vector_.size(); ++i) sum_q24 += static_cast<int32_t>(i) * (iat_vector_[i] >> 6);
  // Takes off one packet time, 1.0 in Q24. A mean of 1.5 leaves 8388608; shifted right by 7 that
  // is 65536, and times 15625, shifted right by 11, it is 500000.
  sum_q24 -= 1 << 24;
  // The product in 64 bits: (S >> 7) x 15625 passes 2^31 once the mean is
  // above about two packet times, while the result, (mean - 1) x 10^6,
  // fits.
  return static_cast<int>((static_cast<int64_t>(sum_q24 >> 7) * 15625) >> 11);
}

bool DelayManager::PeakFound() const { return peak_detector_->PeakFound(); }

void DelayManager::AddElapsedTime(int elapsed_ms) {
  arrival_count_ms_ += elapsed_ms;
  peak_detector_->AddElapsedTime(elapsed_ms);
  drift_timer_ms_ += elapsed_ms;
}

// A target of 1024 with no extra delay at 20 ms gives a lower limit of 768. Above, 768 + 256 =
// 1024 is raised to 1280 by the one-packet margin, and 512 more makes 1792, seven packets.
void DelayManager::BufferLimits(int* lower_limit, int* higher_limit) const {
  assert(lower_limit != nullptr && higher_limit != nullptr);
  *lower_limit = (target_level_ * 3) / 4 + extra_delay_q8_;
  int higher = std::max(target_level_ + extra_delay_q8_, *lower_limit + window_q8_);
  higher = std::max(higher, target_level_ + 256);
  *higher_limit = higher + 512;
}

int DelayManager::TargetLevel(int trace_level) {
  if (trace_level != 0) {
    const int overlimit = packet_len_ms_ > 0 && (target_level_ >> 8) == maximum_delay_ms_ / packet_len_ms_ ? 1 : 0;
    const int peak = peak_detector_->PeakFound() ? peak_detector_->MaxPeakHeight() : 0;
    Trace::Add(static_cast<uint32_t>(trace_level), kTraceVoice, trace_id_,
               "Audio JB status: base=%ld peak=%ld extra=%ld min=%ld(overlimit=%d) max=%ld",
               static_cast<long>(base_target_level_), static_cast<long>(peak), static_cast<long>(extra_delay_ms_),
               static_cast<long>(minimum_delay_ms_), overlimit, static_cast<long>(maximum_delay_ms_));
  }
  return target_level_ + extra_delay_q8_;
}

// The first type outside the range turns 1 into -1, which then stays until a type in the range or
// SetCngOrDtmfState changes it. A state of 0 is left alone by types outside the range.
void DelayManager::NoteDecoderType(int decoder_type) {
  if (decoder_type >= 23 && decoder_type <= 27) {
    cng_or_dtmf_state_ = 1;
  } else if (cng_or_dtmf_state_ != 0) {
    cng_or_dtmf_state_ = -1;
  }
}

}  // namespace webrtc
