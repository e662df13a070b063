// RED packets (RFC 2198) carrying media or ULPFEC (RFC 5109) as the FEC
// receiver takes them from the video receive path: each packet's RTP header
// is read, then the packet goes to AddReceivedFECPacket and
// ProcessReceivedFEC, so that FEC packets meet the media packets before them
// and recovery runs on whatever the input holds.
//
// Input: byte 0 is the FEC payload type (low 7 bits); then packets, each a
// 2-byte big-endian length and that many bytes (cut short at the input's
// end). Every packet lies in a buffer of its own exact length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "kit/receiver_fec.h"
#include "zurtest/task_stack.h"

// The receive task that runs the video receive path.
MT_FUZZ_TASK_STACK(0x80000);

namespace kit_receiver_fec_fuzz {

class Sink : public webrtc::FecRecoveredPacketSink {
 public:
  int32_t OnFecRecoveredPacket(const webrtc::FecRtpHeader& header, const uint8_t* payload,
                               uint16_t payload_length) override {
    if (header.headerLength < 12) abort();
    for (uint16_t i = 0; i < payload_length; ++i) sum_ += payload[i];
    return (sum_ & 1) != 0 ? -1 : 0;  // the owner refuses some
  }

 private:
  unsigned sum_ = 0;
};

}  // namespace kit_receiver_fec_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 65536) return 0;
  kit_receiver_fec_fuzz::Sink sink;
  webrtc::ReceiverFEC rx(0, &sink);
  rx.SetPayloadTypeFEC(static_cast<int8_t>(data[0] & 0x7F));
  size_t pos = 1;
  while (size - pos >= 2) {
    size_t length = static_cast<size_t>((data[pos] << 8) | data[pos + 1]);
    pos += 2;
    if (length > size - pos) length = size - pos;
    auto packet = std::make_unique<uint8_t[]>(length == 0 ? 1 : length);
    for (size_t i = 0; i < length; ++i) packet[i] = data[pos + i];
    pos += length;
    webrtc::FecRtpHeader header;
    if (!webrtc::ParseFecRtpHeader(packet.get(), length, &header)) continue;
    const size_t payload = length - header.headerLength - header.paddingLength;
    if (payload > UINT16_MAX) continue;
    bool is_fec = false;
    if (rx.AddReceivedFECPacket(header, packet.get(), static_cast<uint16_t>(payload), is_fec) ==
        0) {
      (void)rx.ProcessReceivedFEC();
    }
    if (rx.NumStoredFecPackets() > webrtc::ReceiverFEC::kMaxFecPackets) abort();
    if (rx.NumStoredMediaPackets() > webrtc::ReceiverFEC::kStoreWindow) abort();
  }
  return 0;
}
