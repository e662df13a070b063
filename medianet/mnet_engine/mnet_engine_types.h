#pragma once
// Records and small interfaces that the media engine's voice and video
// channels share with the packetizer: the per-receiver reports of a sending
// channel, the records of the bandwidth callbacks, the packetizer's RTP
// stack instance that a channel sends through, and the payload cipher hook
// with the engine's default (test) cipher.

#include <cstdint>

namespace webrtc {

// One remote receiver of a sending channel as its RTCP reports describe it.
struct ReceiverBweStatus {
  uint32_t ssrc = 0;
  uint64_t id = 0;  // the remote's endpoint id, 0 when it sent none
  bool enabled = false;
  uint32_t bitrate = 0;  // bit/s, 0 when none is known
  uint32_t group = 0;    // set by the video engine's CNAME grouping
  char cname[256] = {};  // NUL-terminated, empty when none was received
};

// One remote receiver of a sending channel for GetSendRcvInfo.
struct SendReceiverInfo {
  uint32_t ssrc = 0;
  uint64_t quor = 0;          // the remote's "quor" value, 0 when none
  uint8_t fraction_lost = 0;  // 0 when none is known
  bool rtt_valid = false;
  uint16_t avg_rtt_ms = 0;  // 0 when not valid
};

// Handed to the bandwidth-try callback: a trial increase starts (trying 1)
// or ends (trying 0, every bitrate 0). Bitrates in bit/s.
struct mnet_pkt_bwe_try_info_t {
  int32_t trying = 0;
  uint32_t delta = 0;
  uint32_t current = 0;
  uint32_t codec = 0;
  uint32_t minimum = 0;
  uint32_t maximum = 0;
  uint32_t start = 0;
};

// Handed to the bitrate-changed callback, for increases and decreases
// alike. The two reserved words are always 0.
struct BitrateChangeInfo {
  uint32_t reserved0 = 0;
  uint32_t ssrc = 0;
  uint32_t bitrate = 0;  // bit/s
  uint32_t reserved1 = 0;
  uint64_t time_ms = 0;  // when the loss state machine decided
};

using MnetKeyFrameRequestCb = void (*)(void* ctx);
using MnetBitrateChangedCb = void (*)(void* ctx, const BitrateChangeInfo* info);
using MnetBwTryCb = void (*)(void* ctx, const mnet_pkt_bwe_try_info_t* info);

// The packetizer's RTP stack instance as a channel sends through it. Each
// send returns the number of bytes taken (the length on success).
class MnetRtpIns {
 public:
  virtual ~MnetRtpIns() = default;
  virtual int32_t SendRtp(int32_t channel, const uint8_t* data, int32_t length) = 0;
  virtual int32_t SendRtcp(int32_t channel, const uint8_t* data, int32_t length) = 0;
  virtual int32_t SendRtcpEx(int32_t channel, const uint8_t* data, int32_t length, int32_t flag) = 0;
  virtual int32_t StartReceiving(int32_t /*socket_buffers*/) { return 0; }
  virtual int32_t StopReceiving() { return 0; }
};

// A payload cipher hook. Each operation reads in_length bytes, writes into
// out, whose room is *out_length on entry, and sets *out_length to what it
// wrote; it returns that length, or -1 (nothing written) when it refuses.
class MnetCryptHook {
 public:
  virtual ~MnetCryptHook() = default;
  virtual int32_t Encrypt(int32_t channel, const uint8_t* in, uint8_t* out, int32_t in_length,
                          int32_t* out_length) = 0;
  virtual int32_t Decrypt(int32_t channel, const uint8_t* in, uint8_t* out, int32_t in_length,
                          int32_t* out_length) = 0;
  virtual int32_t EncryptRtcp(int32_t channel, const uint8_t* in, uint8_t* out, int32_t in_length,
                              int32_t* out_length) = 0;
  virtual int32_t DecryptRtcp(int32_t channel, const uint8_t* in, uint8_t* out, int32_t in_length,
                              int32_t* out_length) = 0;
};

// The default cipher a channel holds until an external hook replaces it:
// every byte inverted, then "ab" appended. It is a test transform, not
// protection; a channel applies it only while its switch is on.
class MnetDefaultCipher : public MnetCryptHook {
 public:
  int32_t Encrypt(int32_t channel, const uint8_t* in, uint8_t* out, int32_t in_length, int32_t* out_length) override;
  int32_t Decrypt(int32_t channel, const uint8_t* in, uint8_t* out, int32_t in_length, int32_t* out_length) override;
  int32_t EncryptRtcp(int32_t channel, const uint8_t* in, uint8_t* out, int32_t in_length,
                      int32_t* out_length) override;
  int32_t DecryptRtcp(int32_t channel, const uint8_t* in, uint8_t* out, int32_t in_length,
                      int32_t* out_length) override;
};

}  // namespace webrtc
