#pragma once
// Test support of the RTP send side: a transport that keeps every packet, a
// scripted paced sender and bitrate source, the engine trace captured into
// lines, and small byte helpers.

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "kit/clock.h"
#include "kit/paced_sender.h"
#include "kit/trace.h"
#include "kit/transport.h"
#include "modules/rtp_rtcp/source/rtp_sender.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "test/rtpbase_trace_capture.h"

namespace rtpsend_util {

using Bytes = std::vector<uint8_t>;

// Keeps every RTP packet; fails sends while `fail` is set.
class CaptureTransport : public webrtc::Transport {
 public:
  // A refused send stores nothing, so Count() tells how many packets were accepted, not how many
  // were tried. The bytes are copied, because the caller may reuse its buffer.
  int SendPacket(int /*channel*/, const void* data, int len) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fail_) return -1;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    packets_.emplace_back(p, p + len);
    return len;
  }
  // RTCP is accepted but neither kept nor counted, and the fail switch does not reach it.
  int SendRTCPPacket(int /*channel*/, const void* /*data*/, int len) override { return len; }
  int SendRTCPPacketEx(int /*channel*/, const void* /*data*/, int len, int /*flags*/) override { return len; }

  // Returns a copy, so the result stays valid after Clear().
  std::vector<Bytes> Packets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return packets_;
  }
  size_t Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return packets_.size();
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    packets_.clear();
  }
  void SetFail(bool fail) {
    std::lock_guard<std::mutex> lock(mutex_);
    fail_ = fail;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Bytes> packets_;
  bool fail_ = false;
};

// A pacer that queues everything (answers false) unless told to pass.
class ScriptedPacer : public webrtc::PacedSender {
 public:
  struct Call {
    Priority priority;
    uint32_t ssrc;
    uint16_t sequence_number;
    int64_t capture_time_ms;
    int bytes;
  };
  bool SendPacket(Priority priority, uint32_t ssrc, uint16_t sequence_number, int64_t capture_time_ms,
                  int bytes) override {
    // The call is recorded before the answer, so refused packets show up in the list too.
    calls.push_back({priority, ssrc, sequence_number, capture_time_ms, bytes});
    return pass;
  }
  bool Enabled() const override { return enabled; }

  std::vector<Call> calls;
  bool pass = false;
  bool enabled = true;
};

class FixedBitrate : public webrtc::SendSideBitrateCalc {
 public:
  explicit FixedBitrate(uint32_t bps) : bps_(bps) {}
  uint32_t CurrentBitrate() override {
    ++calls;
    return bps_;
  }
  int calls = 0;

 private:
  uint32_t bps_;
};

// Every trace line (all levels) while it lives.
class TraceLines : public rtpbase_trace::TraceCapture {
 public:
  size_t CountOf(const std::string& needle) const { return static_cast<size_t>(Count(needle)); }
  std::string Text() const { return All(); }
};

// These readers check no length: the packet must hold at least the 12-byte fixed header. Bytes
// 0x01 0xF4 give 500.
inline uint16_t Seq(const Bytes& p) { return static_cast<uint16_t>(p[2] << 8 | p[3]); }
inline uint32_t Ts(const Bytes& p) { return webrtc::ReadU32BigEndian(p.data() + 4); }
inline uint32_t Ssrc(const Bytes& p) { return webrtc::ReadU32BigEndian(p.data() + 8); }
inline uint8_t Pt(const Bytes& p) { return p[1] & 0x7F; }
inline bool Marker(const Bytes& p) { return (p[1] & 0x80) != 0; }

inline webrtc::RtpHeader Parse(const Bytes& p, const webrtc::RtpExtensionMap* map = nullptr) {
  webrtc::RtpHeader header;
  webrtc::RtpHeaderParser parser(p.data(), p.size());
  EXPECT_TRUE(parser.Parse(&header, map));
  return header;
}

inline Bytes Pattern(size_t size, uint8_t seed) {
  Bytes b(size);
  // The value wraps at 256. Slices 1000 bytes apart start 200 apart (13000 mod 256), so swapped
  // packets are noticed.
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 13);
  return b;
}

inline std::string Hex(const Bytes& b) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (uint8_t v : b) {
    s += digits[v >> 4];
    s += digits[v & 15];
  }
  return s;
}

}  // namespace rtpsend_util
