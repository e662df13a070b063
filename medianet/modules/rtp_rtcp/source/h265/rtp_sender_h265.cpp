/*
 * Sends one H.265 access unit as RTP packets, each NAL unit either whole or cut into fragments.
 * SendH265 has the parser list the units, then walks them with a cursor and picks a writer by
 * size. Each writer builds the RTP header, adds the header extension, copies the payload and
 * finishes the checksum before handing the packet over. The writers share the cursor, and must
 * advance it by exactly what they consume: the marker bit, the choice of unit and the handling of
 * failures all depend on it.
 */
#include "modules/rtp_rtcp/source/h265/rtp_sender_h265.h"

#include <algorithm>
#include <cstring>

#include "kit/trace.h"
#include "modules/rtp_rtcp/source/H264/h26x_packet_builder.h"
#include "modules/rtp_rtcp/source/rtp_sender_video.h"

namespace webrtc {

namespace rtp_sender_h265_cc {

void Consume(H26xFrameCursor& cur, uint32_t bytes) {
  cur.remaining -= static_cast<int32_t>(bytes);
  cur.pos += bytes;
}

uint32_t CsumBytes(bool csum, bool first_csum, const uint16_t* frame_csum) {
  if (!csum) return 0;
  // These match the element's three sizes: CRC alone is 7, the start-code length makes it 11 and a
  // non-zero frame checksum 15. The pointer is read only when first_csum has shown it is not null.
  return first_csum ? (*frame_csum != 0 ? 15u : 11u) : 7u;
}

}  // namespace rtp_sender_h265_cc


int32_t RTPSenderH265::SendH265(FrameType /*frame_type*/, int8_t payload_type, uint32_t capture_timestamp,
                                int64_t capture_time_ms, const uint8_t* payload_data, uint32_t payload_size,
                                const uint16_t* frame_descriptor, H265Information* info) {
  auto* parser = dynamic_cast<H265InformationParser*>(info);
  // The cursor counts remaining bytes in a signed 32-bit value, so larger payloads are refused.
  // The cast also turns away a null info or one of another type.
  if (parser == nullptr || payload_size > 0x7FFFFFFF) return -1;
  const uint16_t common = rtpSender_->RTPHeaderLength();
  const bool csum = rtpSender_->CsumStatus();
  const H265Info* table = nullptr;
  if (parser->ParseFrame(payload_data, payload_size, &table) != 0) return -1;
  H26xFrameCursor cur;
  cur.remaining = static_cast<int32_t>(payload_size);
  cur.pos = payload_data;
  int32_t status = 0;
  while (cur.remaining > 0 && cur.idxNALU < table->numNALUs) {
    const uint16_t unit = cur.idxNALU;
    const uint16_t room = rtpSender_->MaxDataPayloadLength();
    uint32_t e = 0;
    if (csum) {
      e = 7 + (frame_descriptor != nullptr && cur.idxNALU == 0 ? 8 : 0);
      // Pads the element to a multiple of 4 and adds the 4-byte extension header: 7 becomes 12 and
      // 15 becomes 20.
      e = ((e + 3) / 4) * 4 + 4;
    }
    int32_t r;
    if (table->payloadSize[cur.idxNALU] + e > room) {
      r = SendH265_FU_A(*table, cur, payload_type, capture_timestamp, capture_time_ms, frame_descriptor, common);
    } else {
      r = SendH265_SingleMode(*table, cur, payload_type, capture_timestamp, capture_time_ms, frame_descriptor,
                              common);
    }
    // A failure after the unit was consumed is remembered in status, so the remaining units are
    // still sent but the caller gets -1.
    if (r == 0) continue;
    // The frame goes on with the next unit; a unit its writer could not
    // consume ends it.
    if (cur.idxNALU == unit) return -1;
    status = -1;
  }
  return status;
}

int32_t RTPSenderH265::SendH265_SingleMode(const H265Info& info, H26xFrameCursor& cur, int8_t pt, uint32_t ts,
                                           int64_t ms, const uint16_t* frame_csum, uint16_t common) {
  const bool csum = rtpSender_->CsumStatus();
  const uint16_t room = rtpSender_->MaxDataPayloadLength();
  const uint16_t i = cur.idxNALU;
  const uint32_t size = info.payloadSize[i];
  const uint32_t sc = info.startCodeLength[i];
  // Both size checks come before the cursor moves, so SendH265 sees an unconsumed unit and ends
  // the frame.
  if (size > room) return -3;
  const bool first_csum = frame_csum != nullptr && i == 0;
  uint32_t ext = rtp_sender_h265_cc::CsumBytes(csum, first_csum, frame_csum);
  if (ext != 0) ext += 4;
  if (ext + size > room) return -3;
  H26xPacketBuilder pkt(common);
  const uint8_t* unit = cur.pos + sc;
  // The cursor moves before the header is built, so remaining == 0 means that this was the frame's
  // last unit and sets the marker. A failure from here on costs only this unit.
  rtp_sender_h265_cc::Consume(cur, sc + size);
  ++cur.idxNALU;
  if (rtpSender_->BuildRTPheader(pkt.buffer, pt, cur.remaining == 0, ts, ms) <= 0) return -1;
  if (csum) pkt.AddCsumElement(first_csum ? *frame_csum : 0, first_csum ? static_cast<uint8_t>(sc) : 0);
  pkt.CarryRtcp(rtpSender_, room, static_cast<uint16_t>(size));
  pkt.CloseExtension();
  if (!pkt.Fits(size)) return -1;
  std::memcpy(pkt.buffer + pkt.header_length, unit, size);
  // The CRC covers the payload too, so it is finished only after the copy.
  pkt.FinishCsum(static_cast<uint16_t>(size));
  return videoSender_->SendPacket(pkt.buffer, static_cast<uint16_t>(size), pkt.header_length, ts, ms,
                                  kStorageRetransmit, true) == -1
             ? -1
             : 0;
}

int32_t RTPSenderH265::SendH265_FU_A(const H265Info& info, H26xFrameCursor& cur, int8_t pt, uint32_t ts, int64_t ms,
                                     const uint16_t* frame_csum, uint16_t common) {
  const bool csum = rtpSender_->CsumStatus();
  const uint16_t room = rtpSender_->MaxDataPayloadLength();
  const uint16_t i = cur.idxNALU;
  const uint32_t sc = info.startCodeLength[i];
  uint32_t remaining = info.payloadSize[i];
  const bool first_csum = frame_csum != nullptr && i == 0;
  uint32_t ext = rtp_sender_h265_cc::CsumBytes(csum, first_csum, frame_csum);
  if (ext != 0) ext = ((ext + 3) / 4) * 4 + 4;
  // Three bytes go to the two-byte payload header and the FU header, and at least one payload byte
  // must fit behind them.
  if (static_cast<int32_t>(room) - static_cast<int32_t>(ext) - 3 < 1) return -1;
  // A unit that fits behind the elements goes out whole.
  if (remaining <= room - ext - 1) return SendH265_SingleMode(info, cur, pt, ts, ms, frame_csum, common);
  // Later fragments carry only the 7-byte element, padded to 8 plus the 4-byte extension header,
  // hence 12. With room 1200 and checksums on, each takes up to 1185 bytes.
  const int32_t later_signed = static_cast<int32_t>(room) - 3 - (csum ? 12 : 0);
  if (later_signed < 1) return -1;
  const uint32_t later = static_cast<uint32_t>(later_signed);
  const uint8_t type = static_cast<uint8_t>((cur.pos[sc] >> 1) & 0x3F);
  H26xPacketBuilder pkt(common);
  if (rtpSender_->BuildRTPheader(pkt.buffer, pt, false, ts, ms) <= 0) return -1;
  if (csum) pkt.AddCsumElement(first_csum ? *frame_csum : 0, first_csum ? static_cast<uint8_t>(sc) : 0);
  pkt.CarryRtcp(rtpSender_, room, static_cast<uint16_t>(std::min<uint32_t>(remaining, 300)));
  pkt.CloseExtension();
  // Taken from the closed extension, since CarryRtcp may have used room as well. With room 1200
  // and no extension bytes this is 1197; a 1201-byte unit then has 2 bytes left after its own
  // header is dropped.
  const uint32_t first = room - pkt.ExtensionBytes() - 3u;
  // Every fragment is checked against the packet buffer, whatever the room.
  if (!pkt.Fits(first + 3)) return -1;
  uint8_t* out = pkt.buffer + pkt.header_length;
  // 0x62 carries type 49, the H.265 fragmentation unit; the unit's real type travels in the FU
  // header, where 0x80 marks the first fragment.
  out[0] = 0x62;
  out[1] = 0x01;
  out[2] = static_cast<uint8_t>(type | 0x80);
  // The unit's own two header bytes are skipped, because a receiver rebuilds them from the payload
  // and FU headers.
  std::memcpy(out + 3, cur.pos + sc + 2, first);
  pkt.FinishCsum(static_cast<uint16_t>(first + 3));
  // The cursor also passes the start code, which payloadSize does not count, so remaining drops by
  // sc less.
  rtp_sender_h265_cc::Consume(cur, first + sc + 2);
  remaining -= first + 2;
  auto send = [&](uint16_t payload_length) {
    if (videoSender_->SendPacket(pkt.buffer, payload_length, pkt.header_length, ts, ms, kStorageRetransmit, false) !=
        -1)
      return 0;
    Trace::Add(kTraceWarning, kTraceRtpRtcp, 0, "SendH265_FU_AQuor failed to send packet sn %d ts %u ssrc %d payloadLength %d",
               static_cast<int>(static_cast<uint16_t>(rtpSender_->SequenceNumber() - 1)), rtpSender_->Timestamp(),
               static_cast<int>(rtpSender_->SenderSsrc()), static_cast<int>(payload_length));
    return -1;
  };
  // A fragment that fails is traced and the rest of the unit still goes.
  int32_t status = 0;
  if (send(static_cast<uint16_t>(first + 3)) != 0) status = -1;
  for (bool last = false; !last;) {
    last = remaining <= later;
    const uint32_t n = last ? remaining : later;
    // Equal counts mean that nothing follows this unit in the frame. The test has to run before
    // Consume changes the cursor.
    const bool marker = last && cur.remaining == static_cast<int32_t>(remaining);
    if (rtpSender_->BuildRTPheader(pkt.buffer, pt, marker, ts, ms) <= 0) return -1;
    pkt.Restart(common);
    if (csum) pkt.AddCsumElement(0, 0);
    pkt.CloseExtension();
    if (!pkt.Fits(n + 3)) return -1;
    out = pkt.buffer + pkt.header_length;
    out[0] = 0x62;
    out[1] = 0x01;
    // 0x40 marks the last fragment; the ones between carry the bare type.
    out[2] = static_cast<uint8_t>(last ? (type | 0x40) : type);
    std::memcpy(out + 3, cur.pos, n);
    pkt.FinishCsum(static_cast<uint16_t>(n + 3));
    rtp_sender_h265_cc::Consume(cur, n);
    remaining -= n;
    // The index moves only with the last fragment, so an early return above leaves it unchanged
    // and makes SendH265 end the frame, while a failed send does not.
    if (last) ++cur.idxNALU;
    if (send(static_cast<uint16_t>(n + 3)) != 0) status = -1;
  }
  return status;
}

}  // namespace webrtc
