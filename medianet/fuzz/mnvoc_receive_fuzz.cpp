// The voice channel's receive path fed any bytes: RTP packets through
// InsertRTPPacket (header parse, RTCP carried inside RTP, the module's RTP
// receiver, OnReceivedPayloadData into the packet buffer) and RTCP through
// InsertRTCPPacket, with playout decisions and periodic work between them.
// A receiving channel has PCMU, redundant audio and NACK on; a sending
// channel takes the RTCP records too.
//
// Input: records of one control byte, a 2-byte big-endian length and that
// many bytes (cut short at the input's end). Control bit 0: RTCP instead of
// RTP; bit 1: a paced extraction afterwards; bit 2: Process of both
// channels and their modules afterwards; bits 3-7: milliseconds the clock
// moves on before the packet (times 4).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/audio_codec_table.h"
#include "kit/clock.h"
#include "mnet_engine/mnet_voe.h"
#include "zurtest/task_stack.h"

// The receive task that runs the voice channel's receive path.
MT_FUZZ_TASK_STACK(0x80000);

namespace mnvoc_receive_fuzz {

class NullIns : public webrtc::MnetRtpIns {
 public:
  int32_t SendRtp(int32_t, const uint8_t*, int32_t length) override { return length; }
  int32_t SendRtcp(int32_t, const uint8_t*, int32_t length) override { return length; }
  int32_t SendRtcpEx(int32_t, const uint8_t*, int32_t length, int32_t) override { return length; }
};

}  // namespace mnvoc_receive_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  webrtc::SimulatedClock clock(1000000000);
  mnvoc_receive_fuzz::NullIns ins;
  webrtc::MnetVoc receiver(1, 1, nullptr, &clock);
  webrtc::MnetVoc sender(2, 1, nullptr, &clock);
  receiver.Init(false);
  sender.Init(true);
  webrtc::VoiceCodec pcmu{};
  webrtc::AudioCodecTable::Codec("PCMU", 8000, 1, &pcmu);
  receiver.SetReceiveCodec(&pcmu);
  sender.SetSendCodec(&pcmu);
  receiver.SetFECStatus(true, 127);
  receiver.EnableNack(true, 100, 2);
  receiver.RegisterReceiveHeaderExtension(webrtc::kRtpExtensionAudioLevel, webrtc::kRtpLegacyIdAudioLevel);
  receiver.RtpRtcpModule()->SetRTCPStatus(webrtc::kRtcpMethodCompound);
  sender.RtpRtcpModule()->SetRTCPStatus(webrtc::kRtcpMethodCompound);
  receiver.SetRtpIns(&ins);
  sender.SetRtpIns(&ins);
  receiver.Start();
  sender.Start();

  size_t pos = 0;
  while (size - pos >= 3) {
    const uint8_t control = data[pos];
    size_t length = static_cast<size_t>((data[pos + 1] << 8) | data[pos + 2]);
    pos += 3;
    if (length > size - pos) length = size - pos;
    // Each packet in a buffer of its own exact length.
    std::vector<uint8_t> packet(data + pos, data + pos + length);
    pos += length;
    clock.AdvanceTimeMilliseconds((control >> 3) * 4);
    const uint8_t* bytes = packet.empty() ? nullptr : packet.data();
    if (control & 1) {
      receiver.InsertRTCPPacket(bytes, static_cast<int32_t>(length), nullptr, 0, 0, 0);
      sender.InsertRTCPPacket(bytes, static_cast<int32_t>(length), nullptr, 0, 0, 0);
    } else {
      receiver.InsertRTPPacket(bytes, static_cast<int32_t>(length), nullptr, 0, 0, 0, nullptr);
    }
    if (control & 2) {
      webrtc::PacketList list;
      int32_t budget = 0;
      receiver.ExtractAudioFrame(&list, &budget);
      for (webrtc::Packet* p : list) delete p;
      int32_t jb = 0, pb = 0;
      receiver.GetDelayEstimate(&jb, &pb);
    }
    if (control & 4) {
      receiver.Process();
      receiver.RtpRtcpModule()->Process();
      sender.Process();
      sender.RtpRtcpModule()->Process();
      std::list<webrtc::SendReceiverInfo> info;
      sender.GetSendRcvInfo(&info);
    }
  }
  receiver.Stop();
  sender.Stop();
  receiver.SetRtpIns(nullptr);
  sender.SetRtpIns(nullptr);
  return 0;
}
