/*
 * Lets tests drive an RTCP sender without a network and read back the bytes it produced. A test
 * sets the plain fields of the fake owner, calls the sender in the rig, and finds the resulting
 * packets in the capturing transport. The sender holds pointers to the clock, owner and transport
 * that live beside it in the rig, so changes a test makes to them between sends can take effect on
 * the next one. Free helpers then split a compound packet by its length fields, run the RTCP
 * parser over it, or read big-endian integers at an offset.
 */
#pragma once
// Test doubles of the RTCP sender: a module that answers with set values,
// a transport that keeps every packet, and a sender made on a simulated
// clock with both.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "kit/clock.h"
#include "kit/transport.h"
#include "modules/rtp_rtcp/source/rtcp_sender.h"
#include "modules/rtp_rtcp/source/rtcp_utility.h"

namespace rtcpsnd_util {

using Bytes = std::vector<uint8_t>;

class FakeOwner : public webrtc::RtcpSenderOwner {
 public:
  bool StandardMode() const override { return standard_mode; }
  void SendBitrates(uint32_t* total, uint32_t* video, uint32_t* fec, uint32_t* nack) override {
    if (total != nullptr) *total = total_bitrate;
    if (video != nullptr) *video = 0;
    if (fec != nullptr) *fec = 0;
    if (nack != nullptr) *nack = 0;
  }
  // The reset flag is logged before the availability check, so calls that end in -1 appear in
  // resets too. On -1 no output is written; on success every pointer is written without a null
  // check, unlike in SendBitrates.
  int32_t ReportBlockStatistics(uint8_t* fraction_lost, uint32_t* cum_lost, uint32_t* ext_max_seq,
                                uint32_t* jitter, uint32_t* jitter_tto, bool reset) override {
    resets.push_back(reset);
    if (!has_statistics) return -1;
    *fraction_lost = fraction_lost_value;
    *cum_lost = cum_lost_value;
    *ext_max_seq = ext_max_value;
    *jitter = jitter_value;
    *jitter_tto = jitter_tto_value;
    return 0;
  }
  // The third output is the middle 32 bits of the NTP time: seconds 0x00012345 and fraction
  // 0x6789ABCD give 0x23450000 + 0x6789 = 0x23456789.
  int32_t LastReceivedNTP(uint32_t* secs, uint32_t* frac, uint32_t* remote_sr) override {
    if (!has_remote_sr) return -1;
    *secs = remote_sr_secs;
    *frac = remote_sr_frac;
    *remote_sr = (remote_sr_secs << 16) + (remote_sr_frac >> 16);
    return 0;
  }
  int8_t CurrentSendPayloadType() override { return payload_type; }
  uint32_t PacketCountSent() override { return packets_sent; }
  uint32_t ByteCountSent() override { return bytes_sent; }
  int32_t CurrentSendFrequencyHz() override { return frequency; }
  // An empty bounding list means failure and leaves both outputs untouched. Otherwise the return
  // value is the number of tuples, not the allocated size, which is one larger.
  int32_t BoundingSet(bool* tmmbr_owner, webrtc::TmmbrSet* candidate_set) override {
    ++bounding_set_calls;
    if (bounding.empty()) return -1;
    candidate_set->AllocateAndClear(static_cast<uint32_t>(bounding.size() + 1));
    *tmmbr_owner = false;
    for (const Tuple& t : bounding) {
      candidate_set->AddEntry(t.kbps, t.overhead, t.ssrc);
      if (t.ssrc == own_ssrc) *tmmbr_owner = true;
    }
    return static_cast<int32_t>(bounding.size());
  }

  struct Tuple {
    uint32_t kbps;
    uint32_t overhead;
    uint32_t ssrc;
  };

  bool standard_mode = false;
  uint32_t total_bitrate = 0;
  bool has_statistics = false;
  uint8_t fraction_lost_value = 0;
  uint32_t cum_lost_value = 0;
  uint32_t ext_max_value = 0;
  uint32_t jitter_value = 0;
  uint32_t jitter_tto_value = 0;
  bool has_remote_sr = false;
  uint32_t remote_sr_secs = 0;
  uint32_t remote_sr_frac = 0;
  int8_t payload_type = -1;
  uint32_t packets_sent = 0;
  uint32_t bytes_sent = 0;
  int32_t frequency = 8000;
  std::vector<Tuple> bounding;
  uint32_t own_ssrc = 0;
  int bounding_set_calls = 0;
  std::vector<bool> resets;
};

class CaptureTransport : public webrtc::Transport {
 public:
  int SendPacket(int, const void*, int len) override { return len; }
  // The packet is copied before the result is looked at, so sends that are told to fail are still
  // recorded.
  int SendRTCPPacket(int channel, const void* data, int len) override {
    channels.push_back(channel);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    packets.emplace_back(p, p + len);
    kinds.push_back(-1);
    return result < 0 ? result : len;
  }
  int SendRTCPPacketEx(int channel, const void* data, int len, int flags) override {
    // The plain send pushes a kind of -1, which is then replaced by the flags. This keeps packets,
    // kinds and channels the same length, with one index for each send.
    SendRTCPPacket(channel, data, len);
    kinds.back() = flags;
    return result < 0 ? result : len;
  }
  std::vector<Bytes> packets;
  std::vector<int> kinds;
  std::vector<int> channels;
  int result = 0;  // negative: every send fails with it
};

constexpr uint32_t kOwnSsrc = 0x11223344;
constexpr uint32_t kRemoteSsrc = 0x55667788;
constexpr int32_t kTraceId = 7;

// A sender on a simulated clock (10 s in), with its module and transport.
struct SenderRig {
  explicit SenderRig(bool audio = false, int64_t start_ms = 10000)
      : clock(start_ms * 1000), sender(kTraceId, audio, &clock, &owner) {
    owner.own_ssrc = kOwnSsrc;
    sender.SetTransport(&transport);
    sender.SetSSRC(kOwnSsrc);
    sender.SetRemoteSSRC(kRemoteSsrc);
  }
  // Members are built in this order and destroyed in reverse, so the sender, which is given the
  // addresses of clock and owner, must stay last.
  webrtc::SimulatedClock clock;
  FakeOwner owner;
  CaptureTransport transport;
  webrtc::RTCPSender sender;
};

// The packet types a parse of bytes reports, in order (items included).
inline std::vector<webrtc::RTCPUtility::RTCPPacketType> ParseTypes(Bytes bytes, bool standard_mode = false) {
  std::vector<webrtc::RTCPUtility::RTCPPacketType> types;
  webrtc::RTCPUtility::RTCPParser parser(bytes.data(), bytes.size(), true, standard_mode);
  // A buffer the parser rejects gives an empty list, not a failure.
  if (!parser.IsValid()) return types;
  for (auto t = parser.Begin(); t != webrtc::RTCPUtility::kRtcpNotValidCode; t = parser.Iterate()) {
    types.push_back(t);
  }
  return types;
}

// There is no bounds check: the caller must make sure that at + 3 lies inside the buffer.
inline uint32_t U32(const Bytes& b, size_t at) {
  return (static_cast<uint32_t>(b[at]) << 24) | (static_cast<uint32_t>(b[at + 1]) << 16) |
         (static_cast<uint32_t>(b[at + 2]) << 8) | b[at + 3];
}
inline uint16_t U16(const Bytes& b, size_t at) { return static_cast<uint16_t>((b[at] << 8) | b[at + 1]); }

// The common headers of a compound packet: (PT, count/FMT, length field).
struct Block {
  uint8_t pt;
  uint8_t count;
  uint16_t length;
  size_t offset;
};
inline std::vector<Block> Blocks(const Bytes& b) {
  std::vector<Block> out;
  size_t pos = 0;
  while (pos + 4 <= b.size()) {
    Block blk{b[pos + 1], static_cast<uint8_t>(b[pos] & 0x1F), U16(b, pos + 2), pos};
    out.push_back(blk);
    // The length field counts 32-bit words less one, so a length of 6 moves on 4 x 7 = 28 bytes.
    // The step is at least 4, so the walk ends. A block whose length runs past the buffer is still
    // listed, as the last one.
    pos += 4u * (blk.length + 1u);
  }
  return out;
}

}  // namespace rtcpsnd_util
