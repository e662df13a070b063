#pragma once
// Sequence and jitter statistics of one received audio stream, for the
// receiver reports (RFC 3550, appendix A.3 and A.8): the extended highest
// sequence number, the cumulative and fractional loss, and the
// inter-arrival jitter in timestamp units. Not locked: the owner
// serialises.

#include <cstdint>

namespace webrtc {

class AudioReceiveStatistics {
 public:
  // Starts over with the stream's first sequence number; the sampling rate
  // turns arrival times into timestamp units (8000 Hz when not above 0).
  void Init(uint16_t first_sequence_number, int sample_rate_hz = 8000);
  // One received packet: its sequence number, RTP timestamp and arrival
  // time in ms. Ignored before Init.
  void Update(uint16_t sequence_number, uint32_t timestamp, uint32_t arrival_time_ms);

  bool initialized() const { return initialized_; }
  uint32_t ExtendedHighestSequenceNumber() const { return cycles_ + max_sequence_number_; }
  uint32_t PacketsReceived() const { return received_; }
  // Expected minus received, 0 when more arrived than expected (duplicates).
  uint32_t CumulativeLost() const;
  uint32_t Jitter() const { return jitter_q4_ >> 4; }
  // Loss since the previous report as a fraction of 256; with reset the
  // next report counts from here.
  uint8_t FractionLost(bool reset);

 private:
  uint32_t Expected() const { return ExtendedHighestSequenceNumber() - base_sequence_number_ + 1; }

  bool initialized_ = false;
  int sample_rate_hz_ = 8000;
  uint32_t base_sequence_number_ = 0;
  uint16_t max_sequence_number_ = 0;
  uint32_t cycles_ = 0;  // wraps seen, times 65536
  uint32_t received_ = 0;
  uint32_t expected_prior_ = 0;
  uint32_t received_prior_ = 0;
  bool have_transit_ = false;
  int64_t transit_ = 0;
  uint32_t jitter_q4_ = 0;
};

}  // namespace webrtc
