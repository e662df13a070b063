/*
 * Turns received RTP video packets into calls on the payload sink. Plain packets go from
 * ParsePacket straight to ParseCodec; RED packets go to the FEC receiver, and the media packets it
 * gives back reach ParseCodec through OnFecRecoveredPacket. ParseCodec picks a parse method by
 * codec type, and that method fills the packet info before it calls the sink. One lock covers the
 * FEC receiver pointer and the payload lookup; the parse methods are handed it entered and leave
 * it themselves. RED packets are refused until a ULPFEC payload has been registered.
 */
#include "modules/rtp_rtcp/source/rtp_receiver_video.h"

#include <cstring>
#include <vector>

#include "kit/trace.h"
#include "modules/rtp_rtcp/source/rtp_payload_parser.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"

namespace webrtc {

namespace rtp_receiver_video_cc {

// The two enums number codecs differently, so a cast would mislabel them: kVideoVp8 is 11, but 11
// in the packet info means FEC and VP8 is 8. An unlisted type leaves the codec as it was.
void SetCodec(RtpPacketInfo* info, RtpVideoCodecType codec_type) {
  switch (codec_type) {
    case kVideoGeneric: info->video.codec = kRtpGenericVideo; break;
    case kVideoUlpfec: info->video.codec = kRtpFecVideo; break;
    case kVideoVp8: info->video.codec = kRtpVp8Video; break;
    case kVideoH264: info->video.codec = kRtpH264Video; break;
    case kVideoH264Alt: info->video.codec = kRtpH264AltVideo; break;
    case kVideoH265: info->video.codec = kRtpH265Video; break;
    default: break;
  }
}

// Header extensions are not carried over, so they are lost on the way through the FEC receiver.
FecRtpHeader ToFecHeader(const RtpHeader& h) {
  FecRtpHeader f;
  f.markerBit = h.markerBit;
  f.payloadType = h.payloadType;
  f.sequenceNumber = h.sequenceNumber;
  f.timestamp = h.timestamp;
  f.ssrc = h.ssrc;
  f.numCsrcs = h.numCsrcs;
  std::memcpy(f.csrcs, h.csrcs, sizeof(f.csrcs));
  f.paddingLength = h.paddingLength;
  f.headerLength = h.headerLength;
  return f;
}

// The extension stays default-made, so a packet from the FEC receiver never shows a keyframe mark
// to ParseH26x.
RtpHeader FromFecHeader(const FecRtpHeader& f) {
  RtpHeader h;
  h.markerBit = f.markerBit;
  h.payloadType = f.payloadType;
  h.sequenceNumber = f.sequenceNumber;
  h.timestamp = f.timestamp;
  h.ssrc = f.ssrc;
  h.numCsrcs = f.numCsrcs;
  std::memcpy(h.csrcs, f.csrcs, sizeof(h.csrcs));
  h.paddingLength = f.paddingLength;
  h.headerLength = f.headerLength;
  return h;
}

}  // namespace rtp_receiver_video_cc

RTPReceiverVideo::RTPReceiverVideo(int32_t id, RtpPayloadRegistry* payload_registry,
                                   RtpData* incoming_payload_callback)
    : RtpMediaReceiver(incoming_payload_callback),
      id_(id),
      payload_registry_(payload_registry),
      receive_video_lock_(CriticalSectionWrapper::CreateCriticalSection()) {}

RTPReceiverVideo::~RTPReceiverVideo() {
  // The FEC receiver has this object as its sink, so it goes while the lock that
  // OnFecRecoveredPacket enters still exists. Left to member destruction, it would outlive the
  // lock.
  receiver_fec_.reset();
  delete receive_video_lock_;
}

bool RTPReceiverVideo::HasReceiverFec() const {
  ScopedLock lock(receive_video_lock_);
  return receiver_fec_ != nullptr;
}

int32_t RTPReceiverVideo::OnNewPayloadTypeCreated(const char payload_name[kRtpPayloadNameSize], int8_t payload_type,
                                                  uint32_t /*frequency*/) {
  if (RtpNameEquals(payload_name, "ULPFEC", 6)) {
    ScopedLock lock(receive_video_lock_);
    // A repeated registration keeps the existing receiver and what it has gathered; only the
    // payload type changes.
    if (receiver_fec_ == nullptr) receiver_fec_ = std::make_unique<ReceiverFEC>(id_, this);
    receiver_fec_->SetPayloadTypeFEC(payload_type);
  }
  return 0;
}

int32_t RTPReceiverVideo::InvokeCreateDecoder(RtpReceiveObserver* observer, int32_t id, int8_t payload_type,
                                              const char payload_name[kRtpPayloadNameSize],
                                              const PayloadSpecifics& /*media*/) const {
  // The clock rate matches PayloadFrequency. Channels 1 and rate 0 just fill arguments that the
  // observer's call shares with audio.
  if (observer->CreateDecoder(id, payload_type, payload_name, 90000, 1, 0) == -1) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id, "Failed to create video decoder for payload type:%d", payload_type);
    return -1;
  }
  return 0;
}

int32_t RTPReceiverVideo::ParsePacket(RtpPacketInfo* info, const PayloadSpecifics& media, bool is_red, uint8_t* packet,
                                      uint16_t packet_length, int64_t arrival_time_ms, bool /*is_first_packet*/) {
  const RtpHeader& header = info->header;
  // Signed 32-bit arithmetic lets a bad length show as negative: 10 bytes with a 12-byte header
  // give -2 and are dropped, where 16 unsigned bits would give 65534. A length of 0 goes on.
  const int32_t length = static_cast<int32_t>(packet_length) - header.paddingLength - header.headerLength;
  if (length < 0) return -1;
  uint8_t* payload = packet + header.headerLength;
  const uint16_t payload_length = static_cast<uint16_t>(length);

  ScopedLock lock(receive_video_lock_);
  if (is_red) {
    if (receiver_fec_ == nullptr) return -1;
    bool is_fec = false;
    // The pointer is to the start of the RTP packet, while the length excludes header and padding;
    // the header length travels in the converted header. A callback to OnFecRecoveredPacket made
    // during these calls enters the lock again on this thread, so the lock must allow re-entry.
    int32_t r = receiver_fec_->AddReceivedFECPacket(rtp_receiver_video_cc::ToFecHeader(header), packet,
                                                    payload_length, is_fec);
    if (r != -1) r = receiver_fec_->ProcessReceivedFEC();
    lock.Leave();
    // A FEC packet has no media of its own, so the sink gets a null payload with the real length.
    // Its answer is ignored: the packet counts as taken.
    if (r == 0 && is_fec) {
      info->frameType = kFrameEmpty;
      rtp_receiver_video_cc::SetCodec(info, media.video.codec_type);
      (void)incoming_payload_callback->OnReceivedPayloadData(nullptr, payload_length, info, arrival_time_ms);
      return 0;
    }
    return r;
  }
  return ParseCodec(lock, info, payload, payload_length, media.video.codec_type, arrival_time_ms);
}

int32_t RTPReceiverVideo::OnFecRecoveredPacket(const FecRtpHeader& header, const uint8_t* payload,
                                               uint16_t payload_length) {
  ScopedLock lock(receive_video_lock_);
  PayloadRecord* record = nullptr;
  if (payload_registry_->LookupPayload(static_cast<int8_t>(header.payloadType), &record) != 0 || record == nullptr) {
    return -1;
  }
  // The specifics are a union, so codec_type may be read only from a record that is not audio.
  const RtpVideoCodecType codec_type = record->audio ? kVideoGeneric : record->specifics.video.codec_type;
  RtpPacketInfo info;
  info.header = rtp_receiver_video_cc::FromFecHeader(header);
  // The parsers may rewrite header bytes in place: work on a copy of the
  // FEC receiver's packet.
  std::vector<uint8_t> copy(payload, payload + payload_length);
  // The FEC header carries no arrival time, hence the 0. The copy dies on return, so payload
  // pointers given to the sink are good only during its call.
  return ParseCodec(lock, &info, copy.empty() ? nullptr : copy.data(), payload_length, codec_type, 0);
}

int32_t RTPReceiverVideo::ParseCodec(ScopedLock& lock, RtpPacketInfo* info, uint8_t* payload,
                                     uint16_t payload_length, RtpVideoCodecType codec_type, int64_t arrival_time_ms) {
  rtp_receiver_video_cc::SetCodec(info, codec_type);
  switch (codec_type) {
    case kVideoGeneric:
      return ParseGeneric(lock, info, payload, payload_length, arrival_time_ms);
    case kVideoVp8:
      return ParseVp8(lock, info, payload, payload_length, arrival_time_ms);
    case kVideoH264:
    case kVideoH264Alt:
      return ParseH26x(lock, info, payload, payload_length, arrival_time_ms, false);
    case kVideoH265:
      return ParseH26x(lock, info, payload, payload_length, arrival_time_ms, true);
    default:
      // ULPFEC ends here too: it is a codec type without a payload to parse.
      lock.Leave();
      return -1;
  }
}

int32_t RTPReceiverVideo::ParseGeneric(ScopedLock& lock, RtpPacketInfo* info, uint8_t* payload,
                                       uint16_t payload_length, int64_t arrival_time_ms) {
  lock.Leave();
  // A generic payload carries at least its one-byte header.
  if (payload_length == 0 || payload == nullptr) return -1;
  const uint8_t h = payload[0];
  // A header byte of 0x03 means the first packet of a key frame, 0x00 a later packet of a delta
  // frame.
  info->frameType = (h & 0x01) != 0 ? kVideoFrameKey : kVideoFrameDelta;
  info->video.firstPacketOfFrame = (h & 0x02) != 0;
  const int32_t r = incoming_payload_callback->OnReceivedPayloadData(
      payload + 1, static_cast<uint16_t>(payload_length - 1), info, arrival_time_ms);
  return r != 0 ? -1 : 0;
}

int32_t RTPReceiverVideo::ParseVp8(ScopedLock& lock, RtpPacketInfo* info, uint8_t* payload,
                                   uint16_t payload_length, int64_t arrival_time_ms) {
  RtpPayload parsed;
  bool ok = true;
  // An empty payload is not an error here; it merely skips the parser.
  if (payload_length > 0) {
    RtpPayloadParser parser(id_, kRtpParseVp8, payload, payload_length);
    ok = parser.Parse(parsed);
  }
  lock.Leave();
  if (!ok) return -1;
  if (parsed.dataLength == 0) {
    info->frameType = kFrameEmpty;
    return incoming_payload_callback->OnReceivedPayloadData(nullptr, 0, info, arrival_time_ms) != 0 ? -1 : 0;
  }
  info->frameType = parsed.frameType == 0 ? kVideoFrameKey : kVideoFrameDelta;
  // A frame starts only where partition 0 starts; the start of partition 1 or later lies inside
  // the frame.
  info->video.firstPacketOfFrame = parsed.beginningOfPartition && parsed.partitionId == 0;
  Vp8Header& vp8 = info->video.codecHeader.VP8;
  vp8.nonReference = parsed.nonReference;
  // -1 marks an absent field. VP8 picture ids have at most 15 bits, so the largest, 32767, still
  // fits and cannot be mistaken for it.
  vp8.pictureId = parsed.hasPictureId ? static_cast<int16_t>(parsed.pictureId) : -1;
  vp8.layerZeroPicIdx = parsed.hasLayerZeroPicIdx ? static_cast<int16_t>(parsed.layerZeroPicIdx) : -1;
  if (parsed.hasTid) {
    vp8.tid = static_cast<int8_t>(parsed.tid);
    vp8.layerSync = parsed.layerSync;
  } else {
    vp8.tid = -1;
    vp8.layerSync = false;
  }
  vp8.keyIdx = parsed.hasKeyIdx ? parsed.keyIdx : -1;
  vp8.partitionId = parsed.partitionId;
  vp8.beginningOfPartition = parsed.beginningOfPartition;
  info->video.width = static_cast<uint16_t>(parsed.frameWidth);
  info->video.height = static_cast<uint16_t>(parsed.frameHeight);
  return incoming_payload_callback->OnReceivedPayloadData(parsed.data, parsed.dataLength, info, arrival_time_ms) != 0
             ? -1
             : 0;
}

int32_t RTPReceiverVideo::ParseH26x(ScopedLock& lock, RtpPacketInfo* info, uint8_t* payload,
                                    uint16_t payload_length, int64_t arrival_time_ms, bool h265) {
  RtpPayload parsed;
  RtpPayloadParser parser(id_, h265 ? kRtpParseH265 : kRtpParseH264, payload, payload_length);
  bool ok = true;
  if (payload_length > 0) {
    ok = parser.Parse(parsed);
  } else {
    // Makes the first pass of the loop below report one empty frame.
    parsed.nalLength[0] = 0;
  }
  lock.Leave();
  if (!ok) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "rtpPayloadParser.Parse failed ~~ \n");
    // The parser may have changed payload bytes before it failed, so they are put back on this
    // path too.
    RestorePayload(parser, parsed);
    return -1;
  }
  const RtpHeader& header = info->header;
  const bool key_mark = !h265 && header.extension.keyframe.present;
  info->video.firstPacketOfFrame = parsed.firstPacket && parsed.partitionId == 0;
  // The keyframe extension names the first packet of its key frame. If packets 500 to 503 all
  // carry 500, each is marked key below, but only packet 500 is forced to be first.
  if (key_mark && header.extension.keyframe.sequenceNumber == header.sequenceNumber) {
    info->video.firstPacketOfFrame = true;
  }
  info->video.width = 0;
  info->video.height = 0;
  H26xHeader& h26x = info->video.codecHeader.H26x;
  // For H.265 other than an aggregate, the field keeps the value it came with.
  if (!h265 || parsed.packetization == kRtpPacketizationH265Aggregate) h26x.packetization = parsed.packetization;
  const bool aggregate = parsed.packetization == (h265 ? kRtpPacketizationH265Aggregate : kRtpPacketizationH264StapA);
  h26x.firstPacket = parsed.firstPacket;
  h26x.lastPacket = parsed.lastPacket;
  // Saved by value, because header refers to info->header, whose marker the loop overwrites.
  const bool packet_marker = header.markerBit;
  int32_t result = 0;
  int32_t count = parsed.nalCount;
  if (count > kRtpPayloadMaxNalUnits) count = kRtpPayloadMaxNalUnits;
  // The first pass runs even with a count of 0, so the sink hears of the packet at least once.
  for (int32_t i = 0; i == 0 || i < count; ++i) {
    int32_t r = 0;
    if (parsed.nalLength[i] == 0) {
      info->frameType = kFrameEmpty;
      r = incoming_payload_callback->OnReceivedPayloadData(nullptr, 0, info, arrival_time_ms);
    } else {
      info->frameType = (parsed.nalFrameType[i] == 0 || key_mark) ? kVideoFrameKey : kVideoFrameDelta;
      if (aggregate) {
        const bool last = i == count - 1;
        // Only the last unit may end the frame: three units in a marked packet go out with markers
        // false, false, true.
        info->header.markerBit = packet_marker && last;
        h26x.firstInAggregate = i == 0;
        h26x.lastInAggregate = last;
        h26x.indexInAggregate = static_cast<uint8_t>(i);
      }
      r = incoming_payload_callback->OnReceivedPayloadData(parsed.nalData[i], parsed.nalLength[i], info,
                                                           arrival_time_ms);
    }
    if (r != 0) {
      result = -1;
      // Leaves the loop rather than the method, so that the payload is still restored.
      break;
    }
  }
  // Must follow the last sink call, since the unit pointers lead into the payload bytes that this
  // puts back.
  RestorePayload(parser, parsed);
  return result;
}

}  // namespace webrtc
