/*
 * Keeps the map from payload type to decoder kind and answers queries on it. The lookups build on
 * GetDecoderInfo, and an unregistered type comes back as null or as a negative code.
 */
#include "kit/decoder_database.h"

namespace webrtc {

int AudioDecoder::PacketDuration(const uint8_t* payload, size_t length) const {
  if (payload == nullptr) return -1;
  const int bytes = length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
  switch (kind_) {
    case kDecoderKindPcmu: return bytes;          // one byte per sample
    case kDecoderKindL16: return bytes / 2;       // 16-bit samples
    // Dividing first drops an odd last byte: 161 bytes give 80 * 4 = 320 samples.
    case kDecoderKindG722: return bytes / 2 * 4;  // 4 bits per 16 kHz sample: two samples a byte
    default: return -1;
  }
}

int DecoderDatabase::RegisterPayload(uint8_t rtp_payload_type, int kind) {
  if (rtp_payload_type > 127) return kInvalidRtpPayloadType;
  if (kind < 0 || kind >= kDecoderKindCount) return kCodecNotSupported;
  // An existing entry is never replaced; Remove must free the payload type first.
  if (decoders_.count(rtp_payload_type) != 0) return kDecoderExists;
  DecoderInfo info;
  info.kind = kind;
  info.decoder = std::make_unique<AudioDecoder>(kind);
  decoders_.emplace(rtp_payload_type, std::move(info));
  return kOK;
}

int DecoderDatabase::Remove(uint8_t rtp_payload_type) {
  return decoders_.erase(rtp_payload_type) != 0 ? kOK : kDecoderNotFound;
}

// The pointer leads into the map and holds until this payload type is removed, since std::map
// leaves other entries in place on insert and erase.
const DecoderDatabase::DecoderInfo* DecoderDatabase::GetDecoderInfo(uint8_t rtp_payload_type) const {
  auto it = decoders_.find(rtp_payload_type);
  return it == decoders_.end() ? nullptr : &it->second;
}

AudioDecoder* DecoderDatabase::GetDecoder(uint8_t rtp_payload_type) const {
  const DecoderInfo* info = GetDecoderInfo(rtp_payload_type);
  return info ? info->decoder.get() : nullptr;
}

int DecoderDatabase::GetDecoderKind(uint8_t rtp_payload_type) const {
  const DecoderInfo* info = GetDecoderInfo(rtp_payload_type);
  return info ? info->kind : kDecoderNotFound;
}

bool DecoderDatabase::IsComfortNoise(uint8_t rtp_payload_type) const {
  const int kind = GetDecoderKind(rtp_payload_type);
  // kDecoderNotFound is negative and so falls outside the range.
  return kind >= kDecoderKindCngFirst && kind <= kDecoderKindCngLast;
}

}  // namespace webrtc
