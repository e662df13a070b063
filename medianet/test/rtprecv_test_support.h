#pragma once
// Hand-made RTP packets and recording stand-ins for the receiver's module,
// observer, payload sink and media receiver.

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "modules/rtp_rtcp/source/rtp_header_extension.h"
#include "modules/rtp_rtcp/source/rtp_receiver.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"

namespace rtprecv_testing {

using Bytes = std::vector<uint8_t>;

// CRC-16/MODBUS bit by bit (reflected 0xA001, initial 0xFFFF, no final XOR).
inline uint16_t ModbusCrc(const uint8_t* data, size_t length) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

// An RTP packet laid out byte by byte (RFC 3550 section 5.1), with the
// two-byte extension form of profile 0x1000 when elements are given.
struct PacketSpec {
  bool marker = false;
  uint8_t payload_type = 0;
  uint16_t seq = 0;
  uint32_t timestamp = 0;
  uint32_t ssrc = 0x11223344;
  std::vector<uint32_t> csrcs;
  std::vector<std::pair<uint8_t, Bytes>> elements;  // id, data
  bool csum = false;                                // checksum element with the packet CRC, last
  bool corrupt_csum = false;                        // the CRC written off by one
  Bytes payload;
  uint8_t padding = 0;
};

inline Bytes BuildPacket(const PacketSpec& spec) {
  Bytes p;
  const bool ext = !spec.elements.empty() || spec.csum;
  p.push_back(static_cast<uint8_t>(0x80 | (spec.padding > 0 ? 0x20 : 0) | (ext ? 0x10 : 0) | spec.csrcs.size()));
  p.push_back(static_cast<uint8_t>((spec.marker ? 0x80 : 0) | (spec.payload_type & 0x7F)));
  p.push_back(static_cast<uint8_t>(spec.seq >> 8));
  p.push_back(static_cast<uint8_t>(spec.seq));
  for (int s = 24; s >= 0; s -= 8) p.push_back(static_cast<uint8_t>(spec.timestamp >> s));
  for (int s = 24; s >= 0; s -= 8) p.push_back(static_cast<uint8_t>(spec.ssrc >> s));
  for (uint32_t c : spec.csrcs) {
    for (int s = 24; s >= 0; s -= 8) p.push_back(static_cast<uint8_t>(c >> s));
  }
  size_t crc_at = 0;
  if (ext) {
    Bytes area;
    for (const auto& e : spec.elements) {
      area.push_back(e.first);
      area.push_back(static_cast<uint8_t>(e.second.size()));
      area.insert(area.end(), e.second.begin(), e.second.end());
    }
    size_t csum_in_area = 0;
    if (spec.csum) {
      // id 102, length 5, block type 1, item 3 of length 2, the CRC.
      area.insert(area.end(), {webrtc::kRtpLegacyIdCsum, 5, 1, 3, 2});
      csum_in_area = area.size();
      area.insert(area.end(), {0, 0});
    }
    while (area.size() % 4 != 0) area.push_back(0);
    p.insert(p.end(), {0x10, 0x00, static_cast<uint8_t>((area.size() / 4) >> 8), static_cast<uint8_t>(area.size() / 4)});
    if (spec.csum) crc_at = p.size() + csum_in_area;
    p.insert(p.end(), area.begin(), area.end());
  }
  p.insert(p.end(), spec.payload.begin(), spec.payload.end());
  for (int i = 1; i < spec.padding; ++i) p.push_back(0);
  if (spec.padding > 0) p.push_back(spec.padding);
  if (spec.csum) {
    uint16_t crc = ModbusCrc(p.data(), p.size());
    if (spec.corrupt_csum) ++crc;
    p[crc_at] = static_cast<uint8_t>(crc >> 8);
    p[crc_at + 1] = static_cast<uint8_t>(crc);
  }
  return p;
}

// The receiving stream's map in the legacy id mode.
inline void RegisterLegacyIds(webrtc::RtpExtensionMap& map) {
  map.Register(webrtc::kRtpExtensionRed, webrtc::kRtpLegacyIdRed);
  map.Register(webrtc::kRtpExtensionRtx, webrtc::kRtpLegacyIdRtx);
  map.Register(webrtc::kRtpExtensionRtcp, webrtc::kRtpLegacyIdRtcp);
  map.Register(webrtc::kRtpExtensionCsum, webrtc::kRtpLegacyIdCsum);
  map.Register(webrtc::kRtpExtensionKeyframe, webrtc::kRtpLegacyIdKeyframe);
  map.Register(webrtc::kRtpExtensionAudioLevel, webrtc::kRtpLegacyIdAudioLevel);
  map.Register(webrtc::kRtpExtensionTransmissionTimeOffset, 1);
}

inline bool ParseHeader(const Bytes& packet, webrtc::RtpHeader* header) {
  webrtc::RtpExtensionMap map;
  RegisterLegacyIds(map);
  header->Clear();
  return webrtc::RtpHeaderParser(packet.data(), packet.size()).Parse(header, &map);
}

class FakeOwner : public webrtc::RtpReceiverOwner {
 public:
  bool StandardMode() const override { return standard; }
  void SetRemoteSSRC(uint32_t ssrc) override {
    std::lock_guard<std::mutex> lock(mutex);
    remote_ssrcs.push_back(ssrc);
  }
  bool standard = false;
  std::mutex mutex;
  std::vector<uint32_t> remote_ssrcs;
};

class FakeObserver : public webrtc::RtpReceiveObserver {
 public:
  int32_t CreateDecoder(int32_t, int8_t payload_type, const char name[webrtc::kRtpPayloadNameSize],
                        uint32_t frequency, uint8_t channels, uint32_t) override {
    Note("decoder " + std::to_string(payload_type) + " " + name + " " + std::to_string(frequency) + "/" +
         std::to_string(channels));
    return decoder_result;
  }
  void PacketTimedOut(int32_t) override { Note("timeout"); }
  void FirstPacketReceived(int32_t, int32_t kind) override { Note("first " + std::to_string(kind)); }
  void AliveStateReport(int32_t, webrtc::RtpAliveState state) override {
    Note("alive " + std::to_string(static_cast<int>(state)));
  }
  void RemoteSsrcChanged(int32_t, uint32_t ssrc) override { Note("ssrc " + std::to_string(ssrc)); }
  void RemoteCsrcChanged(int32_t, uint32_t csrc, bool added) override {
    Note(std::string("csrc ") + std::to_string(csrc) + (added ? " +" : " -"));
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    out.swap(events_);
    return out;
  }
  int32_t decoder_result = 0;

 private:
  void Note(std::string e) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(e));
  }
  std::mutex mutex_;
  std::vector<std::string> events_;
};

struct Delivery {
  Bytes payload;
  bool null_payload = false;
  uint16_t length = 0;
  webrtc::RtpPacketInfo info;
  int64_t arrival = 0;
};

class FakeSink : public webrtc::RtpData {
 public:
  int32_t OnReceivedPayloadData(const uint8_t* payload, uint16_t payload_length, const webrtc::RtpPacketInfo* info,
                                int64_t arrival_time_ms) override {
    Delivery d;
    d.null_payload = payload == nullptr;
    if (payload != nullptr) d.payload.assign(payload, payload + payload_length);
    d.length = payload_length;
    d.info = *info;
    d.arrival = arrival_time_ms;
    deliveries.push_back(std::move(d));
    return result;
  }
  std::vector<Delivery> deliveries;
  int32_t result = 0;
};

// A media receiver that takes every packet at a fixed clock rate.
class FakeMediaReceiver : public webrtc::RtpMediaReceiver {
 public:
  explicit FakeMediaReceiver(webrtc::RtpData* sink, int32_t frequency = 8000)
      : RtpMediaReceiver(sink), frequency_(frequency) {}
  int32_t ParsePacket(webrtc::RtpPacketInfo*, const webrtc::PayloadSpecifics&, bool is_red, uint8_t*, uint16_t,
                      int64_t arrival, bool is_first) override {
    ++parsed;
    last_red = is_red;
    last_arrival = arrival;
    last_first = is_first;
    return result;
  }
  int32_t PayloadFrequency() const override { return frequency_; }
  webrtc::RtpAliveState AliveState(uint16_t) const override { return webrtc::kRtpNoRtp; }
  bool ReportsCsrcChanges(uint8_t) const override { return true; }
  int32_t OnNewPayloadTypeCreated(const char*, int8_t, uint32_t) override { return 0; }
  int32_t InvokeCreateDecoder(webrtc::RtpReceiveObserver* observer, int32_t id, int8_t payload_type,
                              const char name[webrtc::kRtpPayloadNameSize],
                              const webrtc::PayloadSpecifics& media) const override {
    return observer->CreateDecoder(id, payload_type, name, media.audio.frequency, media.audio.channels, 0);
  }
  int parsed = 0;
  bool last_red = false;
  bool last_first = false;
  int64_t last_arrival = 0;
  int32_t result = 0;

 private:
  int32_t frequency_;
};

}  // namespace rtprecv_testing
