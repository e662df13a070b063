/*
 * Scales each step between packets of known payload types and moves both anchors to the newest
 * packet; ToExternal measures back from those anchors with the same scale.
 */
#include "kit/timestamp_scaler.h"

#include "kit/decoder_database.h"

namespace webrtc {

uint32_t TimestampScaler::ToInternal(uint32_t external_timestamp, uint8_t rtp_payload_type) {
  const int kind = decoder_database_.GetDecoderKind(rtp_payload_type);
  // An unknown type leaves the anchors and scale untouched.
  if (kind < 0) return external_timestamp;
  const uint32_t numerator = kind == kDecoderKindG722 ? 2 : 1;
  if (!first_packet_received_) {
    external_ref_ = external_timestamp;
    internal_ref_ = external_timestamp;
    numerator_ = numerator;
    denominator_ = 1;
    first_packet_received_ = true;
  } else if (numerator != numerator_) {
    // A new scale continues the internal time line where the old one is.
    internal_ref_ += (external_timestamp - external_ref_) * numerator_ / denominator_;
    external_ref_ = external_timestamp;
    numerator_ = numerator;
    denominator_ = 1;
  }
  const uint32_t external_diff = external_timestamp - external_ref_;
  // With both anchors at 1000 and numerator 2, external 1160 gives 1000 + 160 * 2 = 1320. Unsigned
  // wraparound carries steps back and counter overflow.
  const uint32_t internal = internal_ref_ + external_diff * numerator_ / denominator_;
  external_ref_ = external_timestamp;
  internal_ref_ = internal;
  return internal;
}

uint32_t TimestampScaler::ToExternal(uint32_t internal_timestamp) const {
  if (!first_packet_received_ || numerator_ == denominator_) return internal_timestamp;
  // Signed: the timestamp may lie before the anchor.
  const int64_t internal_diff = static_cast<int32_t>(internal_timestamp - internal_ref_);
  // From anchors 1160 and 1320, internal 1000 gives 1160 - 320 / 2 = 1000.
  return external_ref_ + static_cast<uint32_t>(internal_diff * denominator_ / numerator_);
}

}  // namespace webrtc
