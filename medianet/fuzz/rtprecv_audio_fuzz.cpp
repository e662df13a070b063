// The audio receive strategy on packets as the RTP receiver hands them on:
// each packet's header is read with the stream's extension map, its
// payload-type change evaluated, then ParsePacket runs with the packet's
// own media record. Telephone events, comfort noise and RED payloads come
// from the input; every byte handed to the voice channel must lie inside
// the packet.
//
// Input: byte 0: bit 0 forwards telephone events to the decoder, bit 1
// marks every packet as RED; then packets, each a 2-byte big-endian length
// and that many bytes (cut short at the input's end), each in a buffer of
// its own exact length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "modules/rtp_rtcp/source/rtp_header_extension.h"
#include "modules/rtp_rtcp/source/rtp_receiver_audio.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "zurtest/task_stack.h"

// The receive task that runs the audio receive path.
MT_FUZZ_TASK_STACK(0x80000);

namespace rtprecv_audio_fuzz {

class Sink : public webrtc::RtpData {
 public:
  int32_t OnReceivedPayloadData(const uint8_t* payload, uint16_t payload_length, const webrtc::RtpPacketInfo*,
                                int64_t) override {
    if (payload == nullptr || payload_length == 0) return -1;
    if (payload < begin || payload + payload_length > end) abort();
    for (uint16_t i = 0; i < payload_length; ++i) sum += payload[i];
    return 0;
  }
  const uint8_t* begin = nullptr;
  const uint8_t* end = nullptr;
  unsigned sum = 0;
};

}  // namespace rtprecv_audio_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 65536) return 0;
  rtprecv_audio_fuzz::Sink sink;
  webrtc::RTPReceiverAudio audio(0, &sink);
  audio.SetTelephoneEventForwardToDecoder((data[0] & 1) != 0);
  const bool red = (data[0] & 2) != 0;
  audio.OnNewPayloadTypeCreated("telephone-event", 101, 8000);
  audio.OnNewPayloadTypeCreated("CN", 13, 8000);
  audio.OnNewPayloadTypeCreated("CN", 98, 16000);
  audio.OnNewPayloadTypeCreated("CN", 99, 32000);
  audio.OnNewPayloadTypeCreated("CN", 100, 48000);
  webrtc::RtpExtensionMap map;
  map.Register(webrtc::kRtpExtensionRed, webrtc::kRtpLegacyIdRed);
  map.Register(webrtc::kRtpExtensionRtx, webrtc::kRtpLegacyIdRtx);
  map.Register(webrtc::kRtpExtensionCsum, webrtc::kRtpLegacyIdCsum);
  map.Register(webrtc::kRtpExtensionAudioLevel, webrtc::kRtpLegacyIdAudioLevel);
  size_t pos = 1;
  while (size - pos >= 2) {
    size_t length = static_cast<size_t>((data[pos] << 8) | data[pos + 1]);
    pos += 2;
    if (length > size - pos) length = size - pos;
    if (length > UINT16_MAX) length = UINT16_MAX;
    auto packet = std::make_unique<uint8_t[]>(length == 0 ? 1 : length);
    std::memcpy(packet.get(), data + pos, length);
    pos += length;
    webrtc::RtpPacketInfo info;
    if (!webrtc::RtpHeaderParser(packet.get(), length).Parse(&info.header, &map)) continue;
    // The receiver refuses a header and padding longer than the packet.
    if (static_cast<size_t>(info.header.headerLength) + info.header.paddingLength > length) continue;
    sink.begin = packet.get();
    sink.end = packet.get() + length;
    webrtc::PayloadSpecifics media{};
    media.audio.frequency = 8000u << (info.header.payloadType % 4);
    media.audio.channels = static_cast<uint8_t>(1 + (info.header.payloadType & 1));
    bool reset = false, discard = false;
    audio.EvaluatePayloadChange(static_cast<int8_t>(info.header.payloadType), media, &reset, &discard);
    (void)audio.ParsePacket(&info, media, red, packet.get(), static_cast<uint16_t>(length), 0, false);
    if (audio.PayloadFrequency() <= 0) abort();
    if (audio.TelephoneEventsUnderWay().size() > 256) abort();
  }
  return static_cast<int>(sink.sum & 0);
}
