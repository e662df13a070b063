// The video channel's receive path fed any bytes, as the packetizer's
// receive task hands them over: RTP packets through InsertRTPPacket (with
// or without the FEC rebuilt mark) and RTCP packets through
// InsertRTCPPacket, to a receiving and a sending channel, with the media
// layer pulling frames and the periodic work running on a driven clock.
//
// Input: records of one control byte, a 2-byte big-endian length and that
// many bytes (cut short at the input's end). Control bits: 0 RTCP instead
// of RTP, 1 the rebuilt mark, 2 to the sending channel, 3-7 milliseconds
// the clock moves on before the packet (times 4).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "kit/clock.h"
#include "mnet_engine/mnet_vie.h"
#include "modules/bitrate_controller/bwe_send_controller.h"
#include "video_engine/call_stats.h"
#include "video_engine/vie_remb.h"
#include "zurtest/task_stack.h"

// The packetizer's receive task that runs the channel's receive path.
MT_FUZZ_TASK_STACK(0x80000);

namespace mnvic_receive_fuzz {

// Takes what the channels send and drops it.
class NullIns : public webrtc::MnetRtpIns {
 public:
  int32_t SendRtp(int32_t, const uint8_t*, int32_t length) override { return length; }
  int32_t SendRtcp(int32_t, const uint8_t*, int32_t length) override { return length; }
  int32_t SendRtcpEx(int32_t, const uint8_t*, int32_t length, int32_t) override { return length; }
};

std::unique_ptr<webrtc::MnetVic> Make(int32_t id, bool send, webrtc::Clock* clock, webrtc::VieRemb* remb,
                                      webrtc::BweSendController* controller, webrtc::CallStats* stats,
                                      NullIns* ins) {
  auto ch = std::make_unique<webrtc::MnetVic>(id, 0, nullptr, nullptr, remb, controller,
                                              controller->CreateRtcpObserver(), stats->RttReporter(), nullptr, clock);
  ch->Init(send);
  webrtc::VideoCodec codec;
  codec.codecType = webrtc::kVideoH264;
  codec.plName[0] = 'H';
  codec.plName[1] = '2';
  codec.plName[2] = '6';
  codec.plName[3] = '4';
  codec.plType = 106;
  ch->SetSendCodec(codec);
  ch->SetReceiveCodec(codec);
  ch->RegisterReceiveHeaderExtension(webrtc::kRtpExtensionRtx, webrtc::kRtpLegacyIdRtx);
  ch->RegisterReceiveHeaderExtension(webrtc::kRtpExtensionRtcp, webrtc::kRtpLegacyIdRtcp);
  ch->RegisterReceiveHeaderExtension(webrtc::kRtpExtensionCsum, webrtc::kRtpLegacyIdCsum);
  ch->RegisterReceiveHeaderExtension(webrtc::kRtpExtensionKeyframe, webrtc::kRtpLegacyIdKeyframe);
  ch->GetVideoRtpRtcp()->SetRTCPStatus(webrtc::kRtcpMethodCompound);
  ch->EnableNack(true, send ? 0 : 2);
  ch->SetRtpIns(ins);
  ch->Start();
  return ch;
}

void RunIfDue(webrtc::Module* m) {
  if (m->TimeUntilNextProcess() <= 0) m->Process();
}

}  // namespace mnvic_receive_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mnvic_receive_fuzz;
  if (size > 65536) return 0;
  webrtc::SimulatedClock clock(1'000'000'000);
  webrtc::VieRemb remb(0, 0, &clock);
  std::unique_ptr<webrtc::BweSendController> controller(webrtc::BweSendController::Create(0, 0, &clock));
  webrtc::CallStats stats(&clock);
  NullIns ins;
  auto receiver = Make(2, false, &clock, &remb, controller.get(), &stats, &ins);
  auto sender = Make(1, true, &clock, &remb, controller.get(), &stats, &ins);
  receiver->SetBweStatus(true);
  sender->SetBweSendBitrate(2000000, 100000, 500000);
  sender->SetBweStatus(true);
  size_t pos = 0;
  while (size - pos >= 3) {
    const uint8_t control = data[pos];
    size_t length = static_cast<size_t>((data[pos + 1] << 8) | data[pos + 2]);
    pos += 3;
    if (length > size - pos) length = size - pos;
    // Each packet in a buffer of its own exact length.
    std::vector<uint8_t> packet(data + pos, data + pos + length);
    pos += length;
    clock.AdvanceTimeMilliseconds(static_cast<int64_t>(control >> 3) * 4);
    webrtc::MnetVic* ch = (control & 4) ? sender.get() : receiver.get();
    const uint8_t* bytes = packet.empty() ? nullptr : packet.data();
    if (control & 1) {
      ch->InsertRTCPPacket(bytes, static_cast<int32_t>(length), nullptr, 0, 0, 0);
    } else {
      ch->InsertRTPPacket(bytes, static_cast<int32_t>(length), nullptr, 0, 0, (control & 2) ? 1u : 0u, nullptr);
    }
    int64_t render = 0;
    while (webrtc::VCMEncodedFrame* f = receiver->ExtractFrame(0, render, false)) {
      if (f->SizeBytes() > 0 && f->PayloadData() == nullptr) abort();
      receiver->ReleaseFrame(f);
    }
    for (webrtc::MnetVic* c : {receiver.get(), sender.get()}) {
      RunIfDue(c);
      RunIfDue(c->GetVideoRtpRtcp());
    }
    RunIfDue(controller.get());
    RunIfDue(&stats);
  }
  std::list<webrtc::ReceiverBweStatus> statuses;
  sender->GetBweSendStatus(&statuses);
  std::list<webrtc::SendReceiverInfo> infos;
  sender->GetSendRcvInfo(&infos);
  receiver->SetBweStatus(false);
  sender->SetBweStatus(false);
  return 0;
}
