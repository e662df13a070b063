#pragma once
// Payload types of a receiving voice channel and the decoder kind each was
// registered with. Nothing here decodes: a registered type gets a
// bookkeeping decoder object that only tells the duration of a packet where
// the payload format makes it plain. Not locked: the owner serialises.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace webrtc {

// Decoder kinds: numbers 0 .. kDecoderKindCount - 1. The ones the engine
// treats apart are named.
enum DecoderKind : int {
  kDecoderKindPcmu = 0,
  kDecoderKindL16 = 11,
  kDecoderKindG722 = 17,
  kDecoderKindG7221 = 20,
  kDecoderKindG7221c = 21,
  kDecoderKindRed = 22,   // redundant audio
  kDecoderKindDtmf = 23,  // telephone events
  kDecoderKindCngFirst = 24,  // comfort noise: 24 to 27
  kDecoderKindCngLast = 27,
  kDecoderKindOpus = 29,
  kDecoderKindCount = 32,
};

class AudioDecoder {
 public:
  explicit AudioDecoder(int kind) : kind_(kind) {}
  virtual ~AudioDecoder() = default;
  int kind() const { return kind_; }
  // Samples per channel that the payload holds, or -1 when the format
  // does not tell (compressed and variable formats).
  virtual int PacketDuration(const uint8_t* payload, size_t length) const;

 private:
  int kind_;
};

class DecoderDatabase {
 public:
  enum Result {
    kOK = 0,
    kInvalidRtpPayloadType = -1,  // above 127
    kCodecNotSupported = -2,      // kind outside 0 .. kDecoderKindCount - 1
    kDecoderExists = -4,          // the payload type is registered already
    kDecoderNotFound = -5,        // the payload type is not registered
  };

  struct DecoderInfo {
    int kind;
    std::unique_ptr<AudioDecoder> decoder;
  };

  DecoderDatabase() = default;
  DecoderDatabase(const DecoderDatabase&) = delete;
  DecoderDatabase& operator=(const DecoderDatabase&) = delete;

  int RegisterPayload(uint8_t rtp_payload_type, int kind);
  int Remove(uint8_t rtp_payload_type);
  void RemoveAll() { decoders_.clear(); }
  int Size() const { return static_cast<int>(decoders_.size()); }
  bool Empty() const { return decoders_.empty(); }

  // Null when the payload type is not registered.
  const DecoderInfo* GetDecoderInfo(uint8_t rtp_payload_type) const;
  AudioDecoder* GetDecoder(uint8_t rtp_payload_type) const;
  // The kind, or kDecoderNotFound.
  int GetDecoderKind(uint8_t rtp_payload_type) const;

  bool IsType(uint8_t rtp_payload_type, int kind) const {
    const int registered = GetDecoderKind(rtp_payload_type);
    return registered >= 0 && registered == kind;
  }
  bool IsComfortNoise(uint8_t rtp_payload_type) const;
  bool IsDtmf(uint8_t rtp_payload_type) const { return IsType(rtp_payload_type, kDecoderKindDtmf); }
  bool IsRed(uint8_t rtp_payload_type) const { return IsType(rtp_payload_type, kDecoderKindRed); }

 private:
  std::map<uint8_t, DecoderInfo> decoders_;
};

}  // namespace webrtc
