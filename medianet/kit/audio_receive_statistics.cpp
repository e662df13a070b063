/*
 * Turns one stream's sequence numbers and arrival times into loss and jitter figures. Init sets
 * the base, Update moves the highest number, the received count and the jitter, and the loss
 * getters compare that count with the span from base to highest.
 */
#include "kit/audio_receive_statistics.h"

namespace webrtc {

void AudioReceiveStatistics::Init(uint16_t first_sequence_number, int sample_rate_hz) {
  *this = AudioReceiveStatistics();
  initialized_ = true;
  sample_rate_hz_ = sample_rate_hz > 0 ? sample_rate_hz : 8000;
  base_sequence_number_ = first_sequence_number;
  max_sequence_number_ = first_sequence_number;
}

void AudioReceiveStatistics::Update(uint16_t sequence_number, uint32_t timestamp, uint32_t arrival_time_ms) {
  if (!initialized_) return;
  // The 16-bit difference tells new from old across a wrap: after 65535, packet 2 has step 3 and
  // adds a cycle, so the extended number is 65538. A duplicate or late packet leaves the maximum
  // alone but still counts as received.
  const uint16_t step = static_cast<uint16_t>(sequence_number - max_sequence_number_);
  if (step != 0 && step < 0x8000) {
    if (sequence_number < max_sequence_number_) cycles_ += 65536;  // wrapped
    max_sequence_number_ = sequence_number;
  }
  ++received_;

  // Transit time in timestamp units; its changes feed the jitter estimate.
  const int64_t arrival = static_cast<int64_t>(arrival_time_ms) * sample_rate_hz_ / 1000;
  const int64_t transit = arrival - static_cast<int64_t>(timestamp);
  if (have_transit_) {
    int64_t d = transit - transit_;
    if (d < 0) d = -d;
    // A timestamp wrap shifts the transit by about 2^32; this limit keeps such a jump out of the
    // estimate.
    if (d < 0x7FFFFFFF) {
      // J += (|D| - J) / 16, kept in Q4.
      const int64_t j = static_cast<int64_t>(jitter_q4_) + d - ((static_cast<int64_t>(jitter_q4_) + 8) >> 4);
      jitter_q4_ = j < 0 ? 0 : static_cast<uint32_t>(j);
    }
  }
  transit_ = transit;
  have_transit_ = true;
}

uint32_t AudioReceiveStatistics::CumulativeLost() const {
  if (!initialized_ || received_ == 0) return 0;
  const uint32_t expected = Expected();
  return expected > received_ ? expected - received_ : 0;
}

uint8_t AudioReceiveStatistics::FractionLost(bool reset) {
  if (!initialized_ || received_ == 0) return 0;
  const uint32_t expected = Expected();
  const uint32_t expected_interval = expected - expected_prior_;
  const uint32_t received_interval = received_ - received_prior_;
  if (reset) {
    expected_prior_ = expected;
    received_prior_ = received_;
  }
  if (expected_interval == 0 || received_interval >= expected_interval) return 0;
  const uint32_t lost = expected_interval - received_interval;
  // With 10 expected and 8 received, 2 * 256 / 10 gives 51; a total loss would give 256 and is
  // capped to fit the byte.
  const uint64_t fraction = (static_cast<uint64_t>(lost) << 8) / expected_interval;
  return static_cast<uint8_t>(fraction > 255 ? 255 : fraction);
}

}  // namespace webrtc
