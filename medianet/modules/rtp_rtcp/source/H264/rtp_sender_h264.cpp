/*
 * Splits an encoded H.264 frame into RTP packets and sends them, with further paths for SVC
 * layers, relayed packets and filler. The parser's table describes the NAL units, and a cursor
 * tracks the current unit and the bytes left; writers advance it as they take a unit, and reaching
 * zero sets the RTP marker. SendH264 picks whole units, aggregates or fragments by packetization
 * mode, while SendH264Layered adds PACSI data and a layer filter. Unless RtxStandardForm is on,
 * single units and fragments go through the Quor writers, which add extension elements.
 */
#include "modules/rtp_rtcp/source/H264/rtp_sender_h264.h"

#include <algorithm>
#include <cstring>

#include "kit/trace.h"
#include "modules/rtp_rtcp/source/H264/h26x_packet_builder.h"
#include "modules/rtp_rtcp/source/rtp_sender_video.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"

namespace webrtc {

namespace rtp_sender_h264_cc {

constexpr uint8_t kFuA = 28;
constexpr uint8_t kStapA = 24;

// Orders layers by dependency, then quality, then temporal id: 1, 2, 3 gives 65536 + 512 + 3 =
// 66051. Units share a PACSI aggregate only when their keys match, and key 0, the base layer,
// turns on protection.
uint32_t LayerKey(const SvcNaluHeader& s) {
  return static_cast<uint32_t>(s.dependency_id) * 65536 + s.quality_id * 256u + s.temporal_id;
}
// The form SetLayerFilter takes, with the dependency id in the high four bits: dependency 1 and
// quality 2 give 18.
uint8_t LayerByte(const SvcNaluHeader& s) { return static_cast<uint8_t>(s.dependency_id * 16 + s.quality_id); }

// Room the extended writers need for their elements: the checksum element
// (with the frame checksum and start code on the frame's first unit) and
// the key-frame element, rounded up to words, plus the block header.
uint16_t Reservation(bool csum, bool first_csum, bool key) {
  // With all three flags set this is 7 + 8 + 4 = 19, rounded up to 20, plus 4 = 24; a checksum
  // alone gives 8 + 4 = 12. Without elements there is no block header and the result stays 0.
  uint16_t e = 0;
  if (csum) e = static_cast<uint16_t>(e + 7 + (first_csum ? 8 : 0));
  if (key) e = static_cast<uint16_t>(e + 4);
  if (e != 0) e = static_cast<uint16_t>(((e + 3) / 4) * 4 + 4);
  return e;
}

// Both fields must move by the same amount, so callers count the start code along with the unit.
// Otherwise the marker tests and loop ends would be wrong.
void Consume(H26xFrameCursor& cur, uint32_t bytes) {
  cur.remaining -= static_cast<int32_t>(bytes);
  cur.pos += bytes;
}

}  // namespace rtp_sender_h264_cc


RTPSenderH264::RTPSenderH264(RtpSenderInterface* rtp_sender, RTPSenderVideo* video_sender)
    : rtpSender_(rtp_sender), videoSender_(video_sender) {}

int32_t RTPSenderH264::SendFragment(uint8_t* buffer, uint16_t payload_length, uint16_t header_length, uint32_t ts,
                                    int64_t ms, bool protect, const char* writer) {
  if (videoSender_->SendPacket(buffer, payload_length, header_length, ts, ms, kStorageRetransmit, protect) != -1)
    return 0;
  Trace::Add(kTraceWarning, kTraceRtpRtcp, 0, "%s failed to send packet sn %d ts %u ssrc %d payloadLength %d", writer,
             static_cast<int>(static_cast<uint16_t>(rtpSender_->SequenceNumber() - 1)), rtpSender_->Timestamp(),
             static_cast<int>(rtpSender_->SenderSsrc()), static_cast<int>(payload_length));
  return -1;
}

int32_t RTPSenderH264::SendH264(FrameType frame_type, int8_t payload_type, uint32_t capture_timestamp,
                                int64_t capture_time_ms, const uint8_t* payload_data, uint32_t payload_size,
                                const uint16_t* frame_descriptor, H264Information* info) {
  // ParseFrame is called on the concrete parser, so null or another H264Information implementation
  // is refused. The size limit exists because the cursor keeps the bytes left in a signed 32-bit
  // field.
  auto* parser = dynamic_cast<H264InformationParser*>(info);
  if (parser == nullptr || payload_size > 0x7FFFFFFF) return -1;
  const uint16_t common = rtpSender_->RTPHeaderLength();
  const bool csum = rtpSender_->CsumStatus();
  const H264Info* table = nullptr;
  if (parser->ParseFrame(payload_data, payload_size, &table) != 0) return -1;
  if (mode_ != 0 && mode_ != 1 && mode_ != 3) {
    Trace::Add(kTraceWarning, kTraceRtpRtcp, 0, "SendH264 unsupported packetization mode %u", mode_);
    return -1;
  }
  H26xFrameCursor cur;
  cur.remaining = static_cast<int32_t>(payload_size);
  cur.pos = payload_data;
  bool fragment = false;
  int32_t status = 0;
  // Read before any packet of the frame is built; mode 3 hands it to the writers, so the frame's
  // key-frame elements share this one number.
  const uint16_t first_seq = rtpSender_->SequenceNumber();
  while (cur.remaining > 0 && cur.idxNALU < table->numNALUs) {
    // Remembered to tell failures apart below: if the index has not moved, the same unit would
    // come up again and the loop might not end.
    const uint16_t unit = cur.idxNALU;
    const uint16_t room = rtpSender_->MaxDataPayloadLength();
    int32_t r = 0;
    if (mode_ == 0) {
      r = SendH264_SingleNALU(frame_type, *table, cur, payload_type, capture_timestamp, capture_time_ms, nullptr,
                              nullptr, common, false);
    } else if (mode_ == 1) {
      // When the aggregate writer meets a first unit too large for it, it sets fragment and
      // returns 0 without consuming. The next pass then sends that same unit through
      // SendH264_FU_A, and aggregation resumes with the following one.
      if (!fragment) {
        r = SendH264_Aggregated(frame_type, *table, cur, payload_type, capture_timestamp, capture_time_ms, fragment,
                                common);
      } else {
        r = SendH264_FU_A(frame_type, *table, cur, payload_type, capture_timestamp, capture_time_ms, nullptr,
                          nullptr, common, false);
        fragment = false;
      }
    } else {
      const uint16_t e =
          rtp_sender_h264_cc::Reservation(csum, frame_descriptor != nullptr && cur.idxNALU == 0, frame_type == kVideoFrameKey);
      // With room 1200 and a reservation of 24, a unit of 1176 bytes goes whole and one of 1177 is
      // handed to SendH264_FU_A. That writer may still send it whole if its own count of the
      // elements allows.
      if (table->payloadSize[cur.idxNALU] + static_cast<uint32_t>(e) > room) fragment = true;
      if (fragment) {
        r = SendH264_FU_A(frame_type, *table, cur, payload_type, capture_timestamp, capture_time_ms,
                          frame_descriptor, &first_seq, common, false);
        fragment = false;
      } else {
        r = SendH264_SingleNALU(frame_type, *table, cur, payload_type, capture_timestamp, capture_time_ms,
                                frame_descriptor, &first_seq, common, false);
      }
    }
    if (r == 0) continue;
    // Modes 0 and 1 end the frame at the first failure. Mode 3 goes on with
    // the next unit: the failed packet is in the history and can be asked
    // for again, and the rest of the frame leaves no gap to ask for. A unit
    // its writer could not consume ends the frame in every mode.
    if (mode_ != 3 || cur.idxNALU == unit) return -1;
    status = -1;
  }
  return status;
}

int32_t RTPSenderH264::SendH264_SingleNALU(int32_t frame_type, const H264Info& info, H26xFrameCursor& cur,
                                           int8_t pt, uint32_t ts, int64_t ms, const uint16_t* frame_csum,
                                           const uint16_t* first_seq, uint16_t common, bool svc) {
  if (!rtpSender_->RtxStandardForm())
    return SendH264_SingleModeQuor(frame_type, info, cur, pt, ts, ms, frame_csum, first_seq, common, svc);
  const uint16_t i = cur.idxNALU;
  const uint32_t size = info.payloadSize[i];
  const uint32_t sc = info.startCodeLength[i];
  if (size > rtpSender_->MaxDataPayloadLength()) return -3;
  // Types 7 and 8 are sequence and picture parameter sets. When they are switched off the unit is
  // still consumed, so the cursor stays in step with the table, and nothing sent counts as
  // success.
  if (!sendParameterSets_ && (info.naluType[i] == 7 || info.naluType[i] == 8)) {
    rtp_sender_h264_cc::Consume(cur, sc + size);
    ++cur.idxNALU;
    return 0;
  }
  bool protect = false;
  if (svc) {
    if (SendH264_PACSIPacket(frame_type, info, i, pt, ts, ms, true, true) != 0) return -1;
    protect = rtp_sender_h264_cc::LayerKey(info.svcHeader[i]) == 0;
  }
  H26xPacketBuilder pkt(common);
  if (!pkt.Fits(size)) return -3;
  std::memcpy(pkt.buffer + common, cur.pos + sc, size);
  // The copy reads through cur.pos and so comes before this, while the header comes after:
  // remaining is 0 by then if this was the frame's last unit, and that sets the marker.
  rtp_sender_h264_cc::Consume(cur, sc + size);
  ++cur.idxNALU;
  if (rtpSender_->BuildRTPheader(pkt.buffer, pt, cur.remaining == 0, ts, ms) <= 0) return -1;
  // The low five bits keep the unit type and the top three come from the parser, already in
  // position: type 5 with nriBits 0x60 gives 0x65.
  pkt.buffer[common] = static_cast<uint8_t>((pkt.buffer[common] & 0x1F) | info.nriBits[i]);
  return videoSender_->SendPacket(pkt.buffer, static_cast<uint16_t>(size), common, ts, ms, kStorageRetransmit,
                                  protect) == -1
             ? -1
             : 0;
}

int32_t RTPSenderH264::SendH264_SingleModeQuor(int32_t frame_type, const H264Info& info, H26xFrameCursor& cur,
                                               int8_t pt, uint32_t ts, int64_t ms, const uint16_t* frame_csum,
                                               const uint16_t* first_seq, uint16_t common, bool svc) {
  const bool csum = rtpSender_->CsumStatus();
  const uint16_t room = rtpSender_->MaxDataPayloadLength();
  const uint16_t i = cur.idxNALU;
  const uint32_t size = info.payloadSize[i];
  const uint32_t sc = info.startCodeLength[i];
  if (size > room) return -3;
  if (!sendParameterSets_ && (info.naluType[i] == 7 || info.naluType[i] == 8)) {
    rtp_sender_h264_cc::Consume(cur, sc + size);
    ++cur.idxNALU;
    return 0;
  }
  const bool first_csum = frame_csum != nullptr && i == 0;
  const bool key = frame_type == kVideoFrameKey && first_seq != nullptr;
  // The elements must leave room for the unit; nothing is consumed when
  // they do not.
  uint32_t ext = 0;
  // Counted by what the element will hold: 15 bytes with a non-zero frame checksum, 11 with a zero
  // one, 7 on later units. A key frame's first unit can thus need 15 + 4 + 4 = 23 bytes before
  // padding.
  if (csum) ext += first_csum ? (*frame_csum != 0 ? 15 : 11) : 7;
  if (key) ext += 4;
  if (ext != 0) ext += 4;
  if (ext + size > room) return -3;
  bool protect = false;
  if (svc) {
    if (SendH264_PACSIPacket(frame_type, info, i, pt, ts, ms, true, true) != 0) return -1;
    protect = rtp_sender_h264_cc::LayerKey(info.svcHeader[i]) == 0;
  }
  H26xPacketBuilder pkt(common);
  const uint8_t* unit = cur.pos + sc;
  rtp_sender_h264_cc::Consume(cur, sc + size);
  ++cur.idxNALU;
  if (rtpSender_->BuildRTPheader(pkt.buffer, pt, cur.remaining == 0, ts, ms) <= 0) return -1;
  if (csum) pkt.AddCsumElement(first_csum ? *frame_csum : 0, first_csum ? static_cast<uint8_t>(sc) : 0);
  if (key) pkt.AddKeyframeElement(*first_seq);
  pkt.CarryRtcp(rtpSender_, room, static_cast<uint16_t>(size));
  pkt.CloseExtension();
  if (!pkt.Fits(size)) return -1;
  std::memcpy(pkt.buffer + pkt.header_length, unit, size);
  pkt.buffer[pkt.header_length] = static_cast<uint8_t>((unit[0] & 0x1F) | info.nriBits[i]);
  // The CRC covers the payload, so it is filled in after the copy and after the unit's first byte
  // is rewritten.
  pkt.FinishCsum(static_cast<uint16_t>(size));
  return videoSender_->SendPacket(pkt.buffer, static_cast<uint16_t>(size), pkt.header_length, ts, ms,
                                  kStorageRetransmit, protect) == -1
             ? -1
             : 0;
}

int32_t RTPSenderH264::SendH264_FU_A(int32_t frame_type, const H264Info& info, H26xFrameCursor& cur, int8_t pt,
                                     uint32_t ts, int64_t ms, const uint16_t* frame_csum, const uint16_t* first_seq,
                                     uint16_t common, bool svc) {
  if (!rtpSender_->RtxStandardForm())
    return SendH264_FU_AQuor(frame_type, info, cur, pt, ts, ms, frame_csum, first_seq, common, svc);
  const uint16_t room = rtpSender_->MaxDataPayloadLength();
  const uint16_t i = cur.idxNALU;
  const uint32_t sc = info.startCodeLength[i];
  uint32_t nal_remaining = info.payloadSize[i];
  // This also takes units that SendH264_Aggregated turned away for lack of its three extra bytes,
  // such as 1199 bytes with room 1200.
  if (nal_remaining <= room)
    return SendH264_SingleNALU(frame_type, info, cur, pt, ts, ms, nullptr, nullptr, common, svc);
  if (room < 3) return -1;
  bool protect = false;
  if (svc) {
    if (SendH264_PACSIPacket(frame_type, info, i, pt, ts, ms, true, false) != 0) return -1;
    protect = rtp_sender_h264_cc::LayerKey(info.svcHeader[i]) == 0;
  }
  // With room 1200 a fragment holds 1198 bytes. A 3000-byte unit goes out as 1198, 1198 and 603
  // bytes, which is 2999, because its first byte is not copied but carried in the two FU bytes.
  const uint32_t fragment = room - 2u;
  const uint8_t header = cur.pos[sc];
  const uint8_t indicator = static_cast<uint8_t>(info.nriBits[i] + rtp_sender_h264_cc::kFuA);
  const uint8_t type = info.naluType[i];
  H26xPacketBuilder pkt(common);
  if (!pkt.Fits(fragment + 2)) return -1;
  (void)header;
  // First fragment: the unit's header byte travels as FU indicator and
  // FU header.
  if (rtpSender_->BuildRTPheader(pkt.buffer, pt, false, ts, ms) <= 0) return -1;
  pkt.buffer[common] = indicator;
  // 0x80 marks the first fragment and 0x40 the last, with neither in between: type 5 goes out as
  // 0x85, 0x05 and finally 0x45.
  pkt.buffer[common + 1] = static_cast<uint8_t>(type | 0x80);
  std::memcpy(pkt.buffer + common + 2, cur.pos + sc + 1, fragment);
  rtp_sender_h264_cc::Consume(cur, fragment + sc + 1);
  nal_remaining -= fragment + 1;
  // A fragment that fails is traced and the rest of the unit still goes.
  int32_t status = 0;
  if (SendFragment(pkt.buffer, static_cast<uint16_t>(fragment + 2), common, ts, ms, protect, "SendH264_FU_A") != 0)
    status = -1;
  // The comparison is strict so that a remainder of exactly one fragment is left for the closing
  // packet, which carries the end bit and must not be empty.
  while (nal_remaining > fragment) {
    if (svc && SendH264_PACSIPacket(frame_type, info, i, pt, ts, ms, false, false) != 0) return -1;
    if (rtpSender_->BuildRTPheader(pkt.buffer, pt, false, ts, ms) <= 0) return -1;
    pkt.buffer[common] = indicator;
    pkt.buffer[common + 1] = type;
    std::memcpy(pkt.buffer + common + 2, cur.pos, fragment);
    rtp_sender_h264_cc::Consume(cur, fragment);
    nal_remaining -= fragment;
    if (SendFragment(pkt.buffer, static_cast<uint16_t>(fragment + 2), common, ts, ms, protect, "SendH264_FU_A") !=
        0)
      status = -1;
  }
  if (svc) {
    if (SendH264_PACSIPacket(frame_type, info, i, pt, ts, ms, false, true) != 0) return -1;
    // If the filter drops the next unit's layer, the frame ends with this unit. Cutting remaining
    // down to the last piece makes the marker test below true and, once that piece is consumed,
    // stops the caller's loop.
    if (layerFilterOn_ && i + 1 < info.numNALUs &&
        !PassesLayerFilter(frame_type, info.svcHeader[i + 1].temporal_id, rtp_sender_h264_cc::LayerByte(info.svcHeader[i + 1])))
      cur.remaining = static_cast<int32_t>(nal_remaining);
  }
  if (rtpSender_->BuildRTPheader(pkt.buffer, pt, cur.remaining == static_cast<int32_t>(nal_remaining), ts, ms) <= 0)
    return -1;
  pkt.buffer[common] = indicator;
  pkt.buffer[common + 1] = static_cast<uint8_t>(type | 0x40);
  std::memcpy(pkt.buffer + common + 2, cur.pos, nal_remaining);
  rtp_sender_h264_cc::Consume(cur, nal_remaining);
  ++cur.idxNALU;
  if (SendFragment(pkt.buffer, static_cast<uint16_t>(nal_remaining + 2), common, ts, ms, protect,
                   "SendH264_FU_A") != 0)
    status = -1;
  return status;
}

int32_t RTPSenderH264::SendH264_FU_AQuor(int32_t frame_type, const H264Info& info, H26xFrameCursor& cur, int8_t pt,
                                         uint32_t ts, int64_t ms, const uint16_t* frame_csum,
                                         const uint16_t* first_seq, uint16_t common, bool svc) {
  const bool csum = rtpSender_->CsumStatus();
  const uint16_t room = rtpSender_->MaxDataPayloadLength();
  const uint16_t i = cur.idxNALU;
  const uint32_t sc = info.startCodeLength[i];
  uint32_t remaining = info.payloadSize[i];
  const bool first_csum = frame_csum != nullptr && i == 0;
  const bool key = frame_type == kVideoFrameKey && first_seq != nullptr;
  // The first fragment's elements before any RTCP; a unit that would fit
  // behind them goes out whole.
  uint32_t ext = 0;
  if (csum) ext += first_csum ? (*frame_csum != 0 ? 15 : 11) : 7;
  if (key) ext += 4;
  if (ext != 0) ext = ((ext + 3) / 4) * 4 + 4;
  if (static_cast<int32_t>(room) - static_cast<int32_t>(ext) - 2 < 1) return -1;
  // With room 1200 and ext 16, a unit of 1183 bytes goes whole. At 1184 the first fragment takes
  // the header byte and, without RTCP, 1182 more, which leaves one byte for the last fragment.
  if (remaining <= room - ext - 1)
    return SendH264_SingleModeQuor(frame_type, info, cur, pt, ts, ms, frame_csum, first_seq, common, svc);
  // Later fragments: key-frame and checksum elements only.
  const uint16_t e2 = rtp_sender_h264_cc::Reservation(csum, false, key);
  if (static_cast<int32_t>(room) - 2 - e2 < 1) return -1;
  // Fixed for the rest of the unit because the later elements do not vary in size. With checksum
  // and key-frame elements e2 is 16, so room 1200 leaves 1182 bytes.
  const uint32_t later = room - 2u - e2;
  bool protect = false;
  if (svc) {
    if (SendH264_PACSIPacket(frame_type, info, i, pt, ts, ms, true, false) != 0) return -1;
    protect = rtp_sender_h264_cc::LayerKey(info.svcHeader[i]) == 0;
  }
  const uint8_t indicator = static_cast<uint8_t>(info.nriBits[i] + rtp_sender_h264_cc::kFuA);
  const uint8_t type = info.naluType[i];
  H26xPacketBuilder pkt(common);
  if (rtpSender_->BuildRTPheader(pkt.buffer, pt, false, ts, ms) <= 0) return -1;
  if (csum) pkt.AddCsumElement(first_csum ? *frame_csum : 0, first_csum ? static_cast<uint8_t>(sc) : 0);
  if (key) pkt.AddKeyframeElement(*first_seq);
  // Reserving at most 300 bytes of the unit lets queued RTCP take much of this packet; the payload
  // it displaces moves to later fragments.
  pkt.CarryRtcp(rtpSender_, room, static_cast<uint16_t>(std::min<uint32_t>(remaining, 300)));
  pkt.CloseExtension();
  const uint32_t first = room - pkt.ExtensionBytes() - 2u;
  // Every fragment is checked against the packet buffer, whatever the room.
  if (!pkt.Fits(first + 2)) return -1;
  uint8_t* out = pkt.buffer + pkt.header_length;
  out[0] = indicator;
  out[1] = static_cast<uint8_t>(type | 0x80);
  std::memcpy(out + 2, cur.pos + sc + 1, first);
  pkt.FinishCsum(static_cast<uint16_t>(first + 2));
  rtp_sender_h264_cc::Consume(cur, first + sc + 1);
  remaining -= first + 1;
  // A fragment that fails is traced and the rest of the unit still goes.
  int32_t status = 0;
  if (SendFragment(pkt.buffer, static_cast<uint16_t>(first + 2), pkt.header_length, ts, ms, protect,
                   "SendH264_FU_AQuor") != 0)
    status = -1;
  for (bool last = false; !last;) {
    last = remaining <= later;
    const uint32_t n = last ? remaining : later;
    if (svc) {
      if (SendH264_PACSIPacket(frame_type, info, i, pt, ts, ms, false, last) != 0) return -1;
      if (last && layerFilterOn_ && i + 1 < info.numNALUs &&
          !PassesLayerFilter(frame_type, info.svcHeader[i + 1].temporal_id, rtp_sender_h264_cc::LayerByte(info.svcHeader[i + 1])))
        cur.remaining = static_cast<int32_t>(remaining);
    }
    const bool marker = last && cur.remaining == static_cast<int32_t>(remaining);
    if (rtpSender_->BuildRTPheader(pkt.buffer, pt, marker, ts, ms) <= 0) return -1;
    // The buffer is reused, so header_length must fall back to common before new elements are
    // added. CloseExtension sets the extension bit again, which is why it follows the rebuilt
    // header.
    pkt.Restart(common);
    if (key) pkt.AddKeyframeElement(*first_seq);
    if (csum) pkt.AddCsumElement(0, 0);
    pkt.CloseExtension();
    if (!pkt.Fits(n + 2)) return -1;
    out = pkt.buffer + pkt.header_length;
    out[0] = indicator;
    out[1] = static_cast<uint8_t>(last ? (type | 0x40) : type);
    std::memcpy(out + 2, cur.pos, n);
    pkt.FinishCsum(static_cast<uint16_t>(n + 2));
    rtp_sender_h264_cc::Consume(cur, n);
    remaining -= n;
    if (last) ++cur.idxNALU;
    if (SendFragment(pkt.buffer, static_cast<uint16_t>(n + 2), pkt.header_length, ts, ms, protect,
                     "SendH264_FU_AQuor") != 0)
      status = -1;
  }
  return status;
}

int32_t RTPSenderH264::SendH264_Aggregated(int32_t frame_type, const H264Info& info, H26xFrameCursor& cur,
                                           int8_t pt, uint32_t ts, int64_t ms, bool& fragment, uint16_t common) {
  const uint16_t room_total = rtpSender_->MaxDataPayloadLength();
  if (room_total < 4) return -1;
  // Held back are the aggregate's header byte and the two-byte size of the unit being added; the
  // size fields of earlier units are counted in aggregated. Room 1200 gives 1197.
  const uint32_t room = room_total - 3u;
  const uint16_t first = cur.idxNALU;
  if (info.payloadSize[first] > room) {
    fragment = true;
    return 0;
  }
  // The frame's last unit gains nothing from an aggregate, so it goes out without the three extra
  // bytes.
  if (static_cast<int32_t>(info.startCodeLength[first] + info.payloadSize[first]) == cur.remaining)
    return SendH264_SingleNALU(frame_type, info, cur, pt, ts, ms, nullptr, nullptr, common, false);
  H26xPacketBuilder pkt(common);
  if (!pkt.Fits(room_total)) return -1;
  uint32_t aggregated = 0;
  uint8_t nri = 0;
  uint8_t* out = pkt.buffer + common + 1;
  while (cur.remaining > 0 && cur.idxNALU < info.numNALUs) {
    const uint16_t i = cur.idxNALU;
    const uint32_t sc = info.startCodeLength[i];
    const uint32_t size = info.payloadSize[i];
    if (!sendParameterSets_ && (info.naluType[i] == 7 || info.naluType[i] == 8)) {
      rtp_sender_h264_cc::Consume(cur, sc + size);
      ++cur.idxNALU;
      continue;
    }
    // Units of 10 and 20 bytes bring aggregated to 12 and then 34. A unit that no longer fits
    // stays at the cursor for the next call.
    if (size + aggregated > room) break;
    WriteU16BigEndian(out, static_cast<uint16_t>(size));
    std::memcpy(out + 2, cur.pos + sc, size);
    out += 2 + size;
    nri = std::max(nri, info.nriBits[i]);
    aggregated += size + 2;
    rtp_sender_h264_cc::Consume(cur, sc + size);
    ++cur.idxNALU;
  }
  // Reached when the loop only skipped parameter sets. The cursor has moved, so the caller still
  // advances, and no header is built for an empty packet.
  if (aggregated == 0) return 0;
  if (rtpSender_->BuildRTPheader(pkt.buffer, pt, cur.remaining == 0, ts, ms) <= 0) return -1;
  pkt.buffer[common] = static_cast<uint8_t>(nri + rtp_sender_h264_cc::kStapA);
  return videoSender_->SendPacket(pkt.buffer, static_cast<uint16_t>(aggregated + 1), common, ts, ms,
                                  kStorageRetransmit, false) == -1
             ? -1
             : 0;
}

// ---- SVC ----

int32_t RTPSenderH264::SendH264Layered(FrameType frame_type, int8_t pt, uint32_t ts, int64_t ms, const uint8_t* frame,
                                       uint32_t size, H264InformationParser* parser) {
  if (parser == nullptr || size > 0x7FFFFFFF) return -1;
  const uint16_t common = rtpSender_->RTPHeaderLength();
  const H264Info* table = nullptr;
  if (parser->ParseFrame(frame, size, &table) != 0) return -1;
  // The first unit's layer decides for the whole frame, and a dropped frame counts as success.
  if (layerFilterOn_ && !PassesLayerFilter(frame_type, table->svcHeader[0].temporal_id,
                                           rtp_sender_h264_cc::LayerByte(table->svcHeader[0])))
    return 0;
  H26xFrameCursor cur;
  cur.remaining = static_cast<int32_t>(size);
  cur.pos = frame;
  while (cur.remaining > 0 && cur.idxNALU < table->numNALUs) {
    bool fragment = false;
    // A call that reports fragment has consumed nothing, so SendH264_FU_A takes the same unit. Its
    // svc flag puts a PACSI packet ahead of each packet of the unit.
    if (SendH264_AggregatedWithPACSI(frame_type, *table, cur, pt, ts, ms, fragment, common) != 0) return -1;
    if (fragment &&
        SendH264_FU_A(frame_type, *table, cur, pt, ts, ms, nullptr, nullptr, common, true) != 0)
      return -1;
  }
  return 0;
}

int32_t RTPSenderH264::SendH264_AggregatedWithPACSI(int32_t frame_type, const H264Info& info, H26xFrameCursor& cur,
                                                    int8_t pt, uint32_t ts, int64_t ms, bool& fragment,
                                                    uint16_t common) {
  const uint16_t room_total = rtpSender_->MaxDataPayloadLength();
  if (room_total < 4) return -1;
  uint32_t room = room_total - 3u;
  const uint16_t first = cur.idxNALU;
  if (info.pacsiInfo[first].size > room) return -1;
  H26xPacketBuilder pkt(common);
  if (!pkt.Fits(room_total)) return -1;
  uint8_t* payload = pkt.buffer + common;
  // The PACSI unit is the aggregate's first entry: byte 0 is left for the STAP-A header, bytes 1
  // and 2 hold its size and it starts at byte 3. Its end bit waits until the last unit is known.
  const uint32_t written = WritePACSI(info, first, true, false, payload + 3, room);
  if (written == 0) return -1;
  WriteU16BigEndian(payload + 1, static_cast<uint16_t>(written));
  room -= written;  // the size field is in the 3 already held back
  if (room < 2) return -1;
  // Space for one unit's size field. With room_total 1200 and a 5-byte PACSI, 1197 - 5 - 2 = 1190
  // is left, and 1 + 2 + 5 + 2 + 1190 makes 1200 again.
  room -= 2;
  if (info.payloadSize[first] > room) {
    fragment = true;
    return 0;
  }
  const uint32_t key = rtp_sender_h264_cc::LayerKey(info.svcHeader[first]);
  uint8_t* out = payload + 3 + written;
  uint32_t aggregated = 0;
  uint8_t nri = 0;
  int32_t last = -1;
  while (cur.remaining > 0 && cur.idxNALU < info.numNALUs) {
    const uint16_t i = cur.idxNALU;
    const uint32_t sc = info.startCodeLength[i];
    const uint32_t size = info.payloadSize[i];
    const uint8_t type = info.naluType[i];
    // SEI units, type 6, do not travel as entries here; WritePACSI copies SEI data from the PACSI
    // table instead. They are still consumed to keep the cursor in step.
    if ((!sendParameterSets_ && (type == 7 || type == 8)) || type == 6) {
      rtp_sender_h264_cc::Consume(cur, sc + size);
      ++cur.idxNALU;
      continue;
    }
    const uint32_t unit_key = rtp_sender_h264_cc::LayerKey(info.svcHeader[i]);
    // A packet carries a single layer, so a new key closes it. If the filter rejects that next
    // layer, setting remaining to 0 puts the marker on this packet and ends the frame.
    if (unit_key != key || size + aggregated > room) {
      if (layerFilterOn_ && unit_key != key &&
          !PassesLayerFilter(frame_type, info.svcHeader[i].temporal_id, rtp_sender_h264_cc::LayerByte(info.svcHeader[i])))
        cur.remaining = 0;
      break;
    }
    WriteU16BigEndian(out, static_cast<uint16_t>(size));
    std::memcpy(out + 2, cur.pos + sc, size);
    out += 2 + size;
    nri = std::max(nri, info.nriBits[i]);
    aggregated += size + 2;
    last = i;
    rtp_sender_h264_cc::Consume(cur, sc + size);
    ++cur.idxNALU;
  }
  if (aggregated == 0) return 0;
  if (rtpSender_->BuildRTPheader(pkt.buffer, pt, cur.remaining == 0, ts, ms) <= 0) return -1;
  payload[0] = static_cast<uint8_t>(nri + rtp_sender_h264_cc::kStapA);
  // Bytes 3, 4 and 7 are the PACSI unit's header, the byte with its IDR flag and the byte with its
  // end bit. They depend on which units made it in, so they are patched after the loop.
  payload[3] = static_cast<uint8_t>((payload[3] & 0x1F) | nri);
  if (info.pacsiInfo[last].E != 0) payload[7] |= 0x01;
  // The scan starts at the frame's first unit, not this packet's, so an IDR unit earlier in the
  // frame also sets the flag.
  for (int32_t k = 0; k <= last; ++k) {
    if (info.svcHeader[k].idr_flag != 0) {
      payload[4] |= 0x40;
      break;
    }
  }
  return videoSender_->SendPacket(pkt.buffer, static_cast<uint16_t>(aggregated + 1 + written + 2), common, ts, ms,
                                  kStorageRetransmit, key == 0) == -1
             ? -1
             : 0;
}

uint32_t RTPSenderH264::WritePACSI(const H264Info& info, uint16_t idx, bool first, bool last, uint8_t* out,
                                   uint32_t room) {
  const SvcNaluHeader& s = info.svcHeader[idx];
  const PacsiInfo& p = info.pacsiInfo[idx];
  if (s.extensionLength == 0 || p.size == 0) return 0;
  // The size is summed in full before the first write, so out stays untouched when room is short
  // and 0 is returned. With Y set and one 20-byte SEI it is 5 + 3 + 2 + 20 = 30.
  uint32_t need = 5 + (p.Y ? 3 : 0);
  // SEI data goes in only with the first PACSI of a unit or aggregate, at most two entries; a null
  // entry still takes two bytes, for a length of 0.
  const uint32_t sei = first ? std::min<uint32_t>(p.seiCount, 2) : 0;
  for (uint32_t k = 0; k < sei; ++k) need += 2 + (p.seiData[k] != nullptr ? p.seiLength[k] : 0);
  if (need > room) return 0;
  uint32_t n = 0;
  out[n++] = 30;
  out[n++] = static_cast<uint8_t>(s.svc_extension_flag * 128 + s.idr_flag * 64 + (s.priority_id & 0x3F));
  out[n++] = static_cast<uint8_t>(s.no_inter_layer_pred_flag * 128 + s.dependency_id * 16 + (s.quality_id & 0x0F));
  out[n++] = static_cast<uint8_t>(s.temporal_id * 32 + s.use_ref_base_pic_flag * 16 + s.discardable_flag * 8 +
                                  s.output_flag * 4 + (s.reserved_three_2bits & 3));
  out[n++] = static_cast<uint8_t>(p.X * 128 + p.Y * 64 + p.A * 16 + p.P * 8 + p.C * 4 + (first ? 2 : 0) +
                                  (last ? 1 : 0));
  if (p.Y) {
    out[n++] = p.temporalBasePicIndex;
    WriteU16BigEndian(out + n, p.idrPicId);
    n += 2;
  }
  for (uint32_t k = 0; k < sei; ++k) {
    const uint32_t len = p.seiData[k] != nullptr ? p.seiLength[k] : 0;
    WriteU16BigEndian(out + n, static_cast<uint16_t>(len));
    n += 2;
    if (len) std::memcpy(out + n, p.seiData[k].get(), len);
    n += len;
  }
  return n;
}

int32_t RTPSenderH264::SendH264_PACSIPacket(int32_t /*frame_type*/, const H264Info& info, uint16_t idx, int8_t pt,
                                            uint32_t ts, int64_t ms, bool first, bool last) {
  H26xPacketBuilder pkt(0);
  // The marker stays off because the unit this packet describes still follows. The returned
  // length, not the builder's own, says where the PACSI starts.
  const int32_t header = rtpSender_->BuildRTPheader(pkt.buffer, pt, false, ts, ms);
  if (header <= 0 || header >= H26xPacketBuilder::kBufferSize) return -1;
  const uint32_t room = std::min<uint32_t>(rtpSender_->MaxDataPayloadLength(), H26xPacketBuilder::kBufferSize - header);
  const uint32_t n = WritePACSI(info, idx, first, last, pkt.buffer + header, room);
  if (n == 0) return -1;
  pkt.buffer[header] = static_cast<uint8_t>((pkt.buffer[header] & 0x1F) | info.nriBits[idx]);
  return videoSender_->SendPacket(pkt.buffer, static_cast<uint16_t>(n), static_cast<uint16_t>(header), ts, ms,
                                  kStorageRetransmit, rtp_sender_h264_cc::LayerKey(info.svcHeader[idx]) == 0) == -1
             ? -1
             : 0;
}

int32_t RTPSenderH264::SetLayerFilter(uint8_t layer, uint8_t max_temporal_id) {
  const uint8_t d = layer / 16;
  // Must run before the targets are overwritten. With no switch pending, a new limit in the same
  // dependency layer applies at once; for another one the old limit is kept in currentLayer_ and
  // governs delta frames until a key frame allows the switch.
  if (currentDependencyId_ == targetDependencyId_) currentLayer_ = d == targetDependencyId_ ? layer : targetLayer_;
  layerFilterOn_ = true;
  targetDependencyId_ = d;
  targetLayer_ = layer;
  maxTemporalId_ = max_temporal_id;
  return 0;
}

int32_t RTPSenderH264::GetLayerFilter(uint8_t* layer, uint8_t* max_temporal_id) const {
  if (!layerFilterOn_ || layer == nullptr || max_temporal_id == nullptr) return -1;
  *layer = targetLayer_;
  *max_temporal_id = maxTemporalId_;
  return 0;
}

// Besides answering, this moves currentDependencyId_ on key frames, so units have to be asked
// about in sending order.
bool RTPSenderH264::PassesLayerFilter(int32_t frame_type, uint8_t temporal_id, uint8_t layer) {
  const uint8_t d = layer / 16;
  if (currentDependencyId_ == targetDependencyId_)
    return temporal_id <= maxTemporalId_ && d <= targetDependencyId_ && layer <= targetLayer_;
  const bool up = targetDependencyId_ > currentDependencyId_;
  if (frame_type == kVideoFrameKey) {
    // A switch up advances with each higher dependency id it meets: from 0 to 2 it goes to 1 at a
    // unit of layer 1, then to 2 at one of layer 2. Key-frame units pass regardless of the limits
    // while a switch is pending.
    if ((up && currentDependencyId_ < d && d <= targetDependencyId_) || (!up && d <= targetDependencyId_)) {
      currentDependencyId_ = d;
      currentLayer_ = targetLayer_;
    }
    return true;
  }
  if (up) return temporal_id <= maxTemporalId_ && d <= currentDependencyId_ && layer <= currentLayer_;
  // Before a switch down, delta frames are cut to temporal id 0 and the quality bits of the limit
  // are masked: with currentLayer_ 0x12 it becomes 0x10, so 0x11 is dropped.
  return temporal_id == 0 && d <= currentDependencyId_ && layer <= (currentLayer_ & 0xF0);
}

// ---- relay and filler ----

int32_t RTPSenderH264::RelayPacket(int64_t capture_time, const RtpPacketInfo& info, const uint8_t* packet,
                                   uint16_t length, bool mark_complete) {
  const RtpHeader& h = info.header;
  // Only whole RTP packets of the relay buffer's size.
  if (packet == nullptr || length > 1272 || h.headerLength < 12 || h.headerLength > length) return -1;
  // A break in the incoming numbering skips one outgoing number, so the loss stays visible to the
  // receiver, though not its size.
  if (h.sequenceNumber != static_cast<uint16_t>(lastRelaySequence_ + 1)) rtpSender_->IncrementSequenceNumber();
  lastRelaySequence_ = h.sequenceNumber;
  // Once this method has set the marker for a timestamp, further packets carrying it are dropped,
  // because the frame was declared complete.
  if (h.timestamp != lastRelayTimestamp_) {
    relayFrameMarked_ = false;
  } else if (relayFrameMarked_) {
    return 0;
  }
  lastRelayTimestamp_ = h.timestamp;
  uint8_t buffer[1272];
  std::memcpy(buffer, packet, length);
  // -1 keeps the incoming payload type, and the marker bit survives either way. Timestamp and SSRC
  // pass through unchanged, while the sequence number becomes this sender's own.
  if (relayPayloadType_ != -1) buffer[1] = static_cast<uint8_t>((buffer[1] & 0x80) + relayPayloadType_);
  WriteU16BigEndian(buffer + 2, rtpSender_->IncrementSequenceNumber());
  if (mark_complete && info.video.codecHeader.H26x.lastPacket) {
    buffer[1] |= 0x80;
    relayFrameMarked_ = true;
  }
  return rtpSender_->SendToNetwork(buffer, length - h.headerLength, h.headerLength, capture_time, kStorageRetransmit,
                                   2);
}

int32_t RTPSenderH264::SendFillerForHeader(int64_t capture_time, const RtpHeader& header, uint16_t size) {
  return h26x_filler::SendFillerForHeader(rtpSender_, capture_time, header, size);
}

int32_t RTPSenderH264::SendFillerBytes(uint32_t timestamp, int64_t capture_time, int8_t pt, int32_t bytes) {
  return h26x_filler::SendFillerBytes(rtpSender_, timestamp, capture_time, pt, bytes);
}

namespace h26x_filler {

int32_t SendFillerForHeader(RtpSenderInterface* rtp, int64_t capture_time, const RtpHeader& header, uint16_t size) {
  const int32_t limit = static_cast<int32_t>(rtp->MaxPayloadLength()) - 13;
  // 13 is the 12-byte RTP header plus one unit header byte. A size of 100 gives 87 fill bytes and
  // a 100-byte packet; 13 is raised to one fill byte, and sizes out of range send nothing and
  // return 0.
  int32_t n = static_cast<int32_t>(size) - 13;
  if (n < 0 || n > limit || n > 1272 - 13) return 0;
  if (n == 0) n = 1;
  uint8_t buffer[1272];
  buffer[0] = 0x80;
  buffer[1] = header.payloadType & 0x7F;
  WriteU16BigEndian(buffer + 2, rtp->IncrementSequenceNumber());
  WriteU32BigEndian(buffer + 4, header.timestamp);
  WriteU32BigEndian(buffer + 8, header.ssrc);
  // Type 12 is H.264 filler data, which decoders discard. The byte is counted with the header,
  // hence the 13 passed below.
  buffer[12] = 12;
  std::memset(buffer + 13, 0xFF, static_cast<size_t>(n));
  return rtp->SendToNetwork(buffer, n, 13, capture_time, kStorageRetransmit, 2);
}

int32_t SendFillerBytes(RtpSenderInterface* rtp, uint32_t timestamp, int64_t capture_time, int8_t pt,
                        int32_t bytes) {
  const int32_t chunk = rtp->MaxDataPayloadLength();
  if (chunk <= 0) return -1;
  while (bytes > 0) {
    // Here m counts the type byte, so m - 1 bytes of 0xFF follow it. A request for 2500 with a
    // chunk of 1000 is split into 1000, 1000 and 500, RTP headers not counted.
    int32_t m = std::min(chunk, bytes);
    bytes -= m;
    if (m > static_cast<int32_t>(rtp->MaxPayloadLength()) - 13 || m > 1272 - 13) return 0;
    if (m == 0) m = 1;
    uint8_t buffer[1272];
    const int32_t header = rtp->BuildRTPheader(buffer, pt, false, timestamp, capture_time);
    if (header <= 0) return -1;
    buffer[12] = 12;
    std::memset(buffer + 13, 0xFF, static_cast<size_t>(m - 1));
    if (rtp->SendToNetwork(buffer, m, 12, timestamp, kStorageRetransmit, 2) < 0) return -1;
  }
  return 0;
}

}  // namespace h26x_filler

}  // namespace webrtc
