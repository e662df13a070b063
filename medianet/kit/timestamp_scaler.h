#pragma once
// Converts RTP timestamps to the sample clock of the decoder kind and back.
// Only G.722 differs: its RTP clock runs at 8 kHz while it carries 16 kHz
// samples, so its internal timestamps move twice as fast. The first
// packet after Reset anchors both time lines at its timestamp.

#include <cstdint>

namespace webrtc {

class DecoderDatabase;

class TimestampScaler {
 public:
  explicit TimestampScaler(const DecoderDatabase& decoder_database) : decoder_database_(decoder_database) {}

  void Reset() { first_packet_received_ = false; }

  // The internal timestamp of a packet of that payload type (unknown types
  // are not scaled).
  uint32_t ToInternal(uint32_t external_timestamp, uint8_t rtp_payload_type);
  // The external timestamp of an internal one, with the last scale used.
  uint32_t ToExternal(uint32_t internal_timestamp) const;

 private:
  const DecoderDatabase& decoder_database_;
  bool first_packet_received_ = false;
  uint32_t numerator_ = 1;
  uint32_t denominator_ = 1;
  uint32_t external_ref_ = 0;
  uint32_t internal_ref_ = 0;
};

}  // namespace webrtc
