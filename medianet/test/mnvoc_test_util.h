#pragma once
// Helpers of the voice channel tests: a packetizer transport that keeps what
// a channel sends, a test cipher hook, and a sending/receiving channel pair
// on one driven clock.

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "kit/audio_codec_table.h"
#include "kit/clock.h"
#include "mnet_engine/mnet_voe.h"
#include "modules/rtp_rtcp/source/rtp_header_reader.h"

namespace mnvoc_util {

using Bytes = std::vector<uint8_t>;

// The packetizer's RTP stack as a recorder.
class CaptureIns : public webrtc::MnetRtpIns {
 public:
  int32_t SendRtp(int32_t, const uint8_t* data, int32_t length) override {
    std::lock_guard<std::mutex> hold(mutex_);
    rtp_.emplace_back(data, data + length);
    return length;
  }
  int32_t SendRtcp(int32_t, const uint8_t* data, int32_t length) override {
    std::lock_guard<std::mutex> hold(mutex_);
    rtcp_.emplace_back(data, data + length);
    return length;
  }
  int32_t SendRtcpEx(int32_t, const uint8_t* data, int32_t length, int32_t flag) override {
    std::lock_guard<std::mutex> hold(mutex_);
    rtcp_.emplace_back(data, data + length);
    flags_.push_back(flag);
    return length;
  }
  std::vector<Bytes> TakeRtp() {
    std::lock_guard<std::mutex> hold(mutex_);
    std::vector<Bytes> out;
    out.swap(rtp_);
    return out;
  }
  std::vector<Bytes> TakeRtcp() {
    std::lock_guard<std::mutex> hold(mutex_);
    std::vector<Bytes> out;
    out.swap(rtcp_);
    return out;
  }
  std::vector<int32_t> Flags() {
    std::lock_guard<std::mutex> hold(mutex_);
    return flags_;
  }

 private:
  std::mutex mutex_;
  std::vector<Bytes> rtp_;
  std::vector<Bytes> rtcp_;
  std::vector<int32_t> flags_;
};

// A hook that inverts each byte and appends "ab" (and undoes it), or that
// refuses everything.
class TestCipher : public webrtc::MnetCryptHook {
 public:
  explicit TestCipher(bool refuse = false) : refuse_(refuse) {}
  int32_t Encrypt(int32_t, const uint8_t* in, uint8_t* out, int32_t n, int32_t* out_n) override { return Enc(in, out, n, out_n); }
  int32_t EncryptRtcp(int32_t, const uint8_t* in, uint8_t* out, int32_t n, int32_t* out_n) override {
    return Enc(in, out, n, out_n);
  }
  int32_t Decrypt(int32_t, const uint8_t* in, uint8_t* out, int32_t n, int32_t* out_n) override { return Dec(in, out, n, out_n); }
  int32_t DecryptRtcp(int32_t, const uint8_t* in, uint8_t* out, int32_t n, int32_t* out_n) override {
    return Dec(in, out, n, out_n);
  }

 private:
  int32_t Enc(const uint8_t* in, uint8_t* out, int32_t n, int32_t* out_n) {
    if (refuse_ || *out_n < n + 2) return -1;
    for (int32_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(~in[i]);
    out[n] = 'a';
    out[n + 1] = 'b';
    *out_n = n + 2;
    return n + 2;
  }
  int32_t Dec(const uint8_t* in, uint8_t* out, int32_t n, int32_t* out_n) {
    if (refuse_ || n < 2 || *out_n < n - 2) return -1;
    for (int32_t i = 0; i < n - 2; ++i) out[i] = static_cast<uint8_t>(~in[i]);
    *out_n = n - 2;
    return n - 2;
  }
  bool refuse_;
};

inline webrtc::VoiceCodec Pcmu() {
  webrtc::VoiceCodec codec{};
  webrtc::AudioCodecTable::Codec("PCMU", 8000, 1, &codec);
  return codec;
}

inline uint16_t SeqOf(const Bytes& packet) { return static_cast<uint16_t>((packet[2] << 8) | packet[3]); }

// A 160-byte frame whose bytes name its index.
inline Bytes Frame(uint32_t index, size_t size = 160) {
  Bytes frame(size);
  for (size_t i = 0; i < size; ++i) frame[i] = static_cast<uint8_t>(index * 7 + i);
  return frame;
}

// A sending and a receiving channel of engine 1 on one driven clock, both
// with PCMU, no process thread: the tests run Process themselves.
struct Pair {
  Pair() : clock(1000000000) {
    sender.reset(new webrtc::MnetVoc(0, 1, nullptr, &clock));
    receiver.reset(new webrtc::MnetVoc(1, 1, nullptr, &clock));
    sender->Init(true);
    receiver->Init(false);
    const webrtc::VoiceCodec pcmu = Pcmu();
    sender->SetSendCodec(&pcmu);
    receiver->SetReceiveCodec(&pcmu);
    sender->SetRtpIns(&sender_ins);
    receiver->SetRtpIns(&receiver_ins);
    sender->Start();
    receiver->Start();
  }
  ~Pair() {
    sender->Stop();
    receiver->Stop();
    sender->SetRtpIns(nullptr);
    receiver->SetRtpIns(nullptr);
  }
  // Sends frame k (timestamp 160 k) and returns what went out.
  std::vector<Bytes> Send(uint32_t k, size_t size = 160) {
    const Bytes frame = Frame(k, size);
    sender->SendFrame(1, 160 * k, clock.TimeInMilliseconds(), frame.data(), static_cast<int32_t>(frame.size()), 1);
    return sender_ins.TakeRtp();
  }
  void Deliver(const Bytes& packet) {
    receiver->InsertRTPPacket(packet.data(), static_cast<int32_t>(packet.size()), nullptr, 0,
                              clock.TimeInMilliseconds(), 0, nullptr);
  }
  webrtc::SimulatedClock clock;
  CaptureIns sender_ins;
  CaptureIns receiver_ins;
  std::unique_ptr<webrtc::MnetVoc> sender;
  std::unique_ptr<webrtc::MnetVoc> receiver;
};

// The payload of an extracted packet is frame `index` of Frame().
inline bool IsFrame(const webrtc::Packet& packet, uint32_t index) {
  const Bytes want = Frame(index, static_cast<size_t>(packet.payload_length));
  return packet.payload_length > 0 && std::memcmp(packet.payload.get(), want.data(), want.size()) == 0;
}

}  // namespace mnvoc_util
