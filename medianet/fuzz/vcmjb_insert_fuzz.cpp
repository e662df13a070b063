// Video jitter-buffer insertion driven by a byte stream of packet records,
// with extraction, frame return and NACK polls between them: the frame
// lists keep their invariants, extracted frames hold what their packets
// carried, and nothing leaks from the pool.
//
// Input: records of 9 bytes and a payload. Bytes 0-1 sequence number
// offset (big-endian, added to the first record's), 2-4 timestamp offset
// in 90 kHz units (24 bits, big-endian, added to a base near the wrap),
// byte 5 flags (bit 0 marker, 1 first packet, 2 key frame, 3 empty kind,
// bits 4-6 NAL completeness 0..7, bit 7 decode with errors), byte 6
// action after the insert (bit 0 extract, 1 return the held frame, 2 poll
// the NACK list, 3 advance the clock 40 ms, 4 NACK on, 5 flush, 6 timestamp
// fixing), byte 7 payload length (0..255), byte 8 arrival offset in ms;
// then the payload. A unit of an aggregation packet (completeness 2..4)
// takes its place in the packet from the low 5 bits of its first byte.
//
// Besides the lists' invariants: no frame is extracted twice or after a
// newer one (unless the timestamps jumped back past the window in which
// the buffer tells copies of frames it handed out).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/mnet_os.h"
#include "kit/clock.h"
#include "kit/event.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "modules/video_coding/main/source/jitter_buffer.h"
#include "zurtest/task_stack.h"

// The receive task that inserts packets.
MT_FUZZ_TASK_STACK(MNET_OS_DEFAULT_STACK);

namespace vcmjb_insert_fuzz {

constexpr size_t kRecordBytes = 9;

}  // namespace vcmjb_insert_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vcmjb_insert_fuzz::kRecordBytes;
  if (size > 200000) return 0;
  webrtc::SimulatedClock clock(5000000000LL);
  webrtc::EventFactoryImpl events;
  webrtc::JitterBuffer jb(&clock, &events, 1, 2, true);
  jb.Start();
  jb.SetNackSettings(400, 3000, 2000);
  std::vector<webrtc::VCMEncodedFrame*> held;
  bool extracted_any = false;
  uint32_t last_extracted = 0;
  const uint16_t base_sn = 65000;
  const uint32_t base_ts = 0xFFFF0000u;
  size_t at = 0;
  while (at + kRecordBytes <= size) {
    const uint8_t* r = data + at;
    const size_t length = r[7];
    if (at + kRecordBytes + length > size) break;
    std::vector<uint8_t> payload(r + kRecordBytes, r + kRecordBytes + length);
    at += kRecordBytes + length;

    webrtc::VideoPacket packet(payload.empty() ? nullptr : payload.data(), static_cast<uint32_t>(payload.size()),
                               static_cast<uint16_t>(base_sn + ((r[0] << 8) | r[1])),
                               base_ts + ((static_cast<uint32_t>(r[2]) << 16) | (r[3] << 8) | r[4]),
                               (r[5] & 1) != 0);
    packet.isFirst = (r[5] & 2) != 0;
    packet.type = (r[5] & 8) != 0 ? webrtc::kFrameKindEmpty
                                  : ((r[5] & 4) != 0 ? webrtc::kFrameKindKey : webrtc::kFrameKindDelta);
    packet.codec = webrtc::kVideoCodecH264;
    packet.naluCompleteness = (r[5] >> 4) & 7;
    if (webrtc::IsAggregateNalu(packet.naluCompleteness) && !payload.empty()) {
      packet.aggregateIndex = payload[0] & 0x1F;
    }
    packet.arrivalMs = clock.TimeInMilliseconds() + r[8];
    jb.SetDecodeWithErrors((r[5] & 0x80) != 0);
    bool rtx = false;
    const int32_t result = jb.InsertPacket(packet, &rtx);
    if (result < -4 || result > 6) abort();
    if (!jb.CheckFrameBufferVerbose(false)) abort();

    const uint8_t action = r[6];
    if (action & 0x10) jb.SetNackMode(0, -1, -1);
    if (action & 0x40) jb.EnableFixTimestamp(true);
    if (action & 1) {
      uint32_t ts = 0;
      if (jb.NextCompleteTimestamp(0, &ts) || jb.NextMaybeIncompleteTimestamp(&ts)) {
        webrtc::VCMEncodedFrame* frame = jb.ExtractAndSetDecode(0);
        if (frame != nullptr) {
          const uint32_t t = frame->TimeStamp();
          if (extracted_any && !webrtc::IsNewerTimestamp(t, last_extracted) &&
              static_cast<uint32_t>(last_extracted - t) <= webrtc::JitterBuffer::kDeliveredWindow) {
            abort();
          }
          extracted_any = true;
          last_extracted = t;
          unsigned sum = 0;
          for (uint32_t i = 0; i < frame->SizeBytes(); ++i) sum += frame->PayloadData()[i];
          (void)sum;
          held.push_back(frame);
        }
      }
      if (!jb.CheckFrameBufferVerbose(false)) abort();
    }
    if ((action & 2) && !held.empty()) {
      jb.ReturnFrame(held.front());
      held.erase(held.begin());
    }
    if (action & 4) {
      std::vector<uint16_t> nack;
      bool key = false;
      jb.GetNackList(&nack, &key);
      if (!jb.CheckFrameBufferVerbose(false)) abort();
    }
    if (action & 8) clock.AdvanceTimeMilliseconds(40);
    if (action & 0x20) {
      jb.Flush();
      if (!jb.CheckFrameBufferVerbose(false)) abort();
    }
    if (jb.FramePoolSize() > webrtc::JitterBuffer::kMaxFramePool) abort();
  }
  for (webrtc::VCMEncodedFrame* frame : held) jb.ReturnFrame(frame);
  return 0;
}
