/*
 * Cuts encoded video frames into RTP packets and sends them, with RED and forward error correction
 * when that is enabled. SendVideo gives the frame's protection parameters to the FEC producer and
 * then picks the packetization by codec. The generic and VP8 paths build their packets here, while
 * H.264 and H.265 go to senders made by the attached factory. SendPacket is the common way out: it
 * wraps, protects, sends and counts. fec_lock_ guards the FEC settings and producer, bitrate_lock_
 * the two rate counters, and neither is held while a packet is sent.
 */
#include "modules/rtp_rtcp/source/rtp_sender_video.h"

#include <cstring>

#include "kit/trace.h"
#include "kit/trace_event.h"
#include "modules/rtp_rtcp/source/rtp_sender.h"

namespace webrtc {

namespace rtp_sender_video_cc {

// The category is looked up on the first call and kept in a function-local static, so the
// enabled() test in front of each trace needs no new lookup.
const TraceEventCategory* Category() {
  static const TraceEventCategory* const category = TraceEventGetCategory("webrtc_rtp");
  return category;
}

// Generic packetization header.
constexpr uint8_t kGenericKeyBit = 0x01;
constexpr uint8_t kGenericFirstPacketBit = 0x02;
// ULPFEC packet overhead (FEC and level 0 headers) plus the RED header.
constexpr uint16_t kFecOverhead =
    static_cast<uint16_t>(ForwardErrorCorrection::PacketOverhead() + ProducerFec::kRedHeaderLength);

}  // namespace rtp_sender_video_cc

// producer_fec_ is built from fec_, so fec_ has to be initialized first. The order in which the
// class declares its members decides that, not the order of this list.
RTPSenderVideo::RTPSenderVideo(int32_t id, Clock* clock, RtpSenderInterface* rtp_sender)
    : id_(id),
      rtp_sender_(rtp_sender),
      send_video_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      fec_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      fec_(new ForwardErrorCorrection(id)),
      producer_fec_(new ProducerFec(fec_)),
      bitrate_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      fec_overhead_rate_(clock),
      video_bitrate_(clock) {}

RTPSenderVideo::~RTPSenderVideo() {
  delete codec_information_;
  delete send_video_lock_;
  h264_info_.reset();
  h265_info_.reset();
  // The producer goes before fec_, whose pointer it was given when it was made.
  delete producer_fec_;
  delete fec_;
  delete fec_lock_;
  delete bitrate_lock_;
}

void RTPSenderVideo::SetVideoCodecType(RtpVideoCodecType type) {
  ScopedLock lock(send_video_lock_);
  video_codec_type_ = type;
}

RtpVideoCodecType RTPSenderVideo::VideoCodecType() const { return video_codec_type_.load(); }

// A name that matches none of the codecs is registered as generic, the same as I420. The record is
// allocated here and handed over through *payload; no pointer to it is kept. Names too long for
// the field are cut and still terminated.
int32_t RTPSenderVideo::CreateVideoPayload(const char* payload_name, int8_t /*payload_type*/, uint32_t max_bitrate,
                                           PayloadRecord** payload) {
  if (payload_name == nullptr || payload == nullptr) return -1;
  ScopedLock lock(send_video_lock_);
  RtpVideoCodecType type = kVideoGeneric;
  if (RtpNameEquals(payload_name, "VP8", 3)) {
    type = kVideoVp8;
  } else if (RtpNameEquals(payload_name, "H264", 4)) {
    type = kVideoH264;
  } else if (RtpNameEquals(payload_name, "H265", 4)) {
    type = kVideoH265;
  } else if (RtpNameEquals(payload_name, "I420", 4)) {
    type = kVideoGeneric;
  }
  PayloadRecord* record = new PayloadRecord();
  strncpy(record->name, payload_name, kRtpPayloadNameSize - 1);
  record->name[kRtpPayloadNameSize - 1] = '\0';
  record->audio = false;
  record->specifics.video.codec_type = type;
  record->specifics.video.max_rate = max_bitrate;
  *payload = record;
  return 0;
}

// The codec comes from the video_type argument, not from the value stored by SetVideoCodecType.
// Empty frames are refused before the producer's parameters are touched.
int32_t RTPSenderVideo::SendVideo(RtpVideoCodecType video_type, FrameType frame_type, int8_t payload_type,
                                  uint32_t capture_timestamp, int64_t capture_time_ms, const uint8_t* payload_data,
                                  uint32_t payload_size, const uint16_t* frame_descriptor,
                                  const RTPFragmentationHeader* fragmentation, VideoCodecInformation* /*codec_info*/,
                                  const Vp8Header* rtp_type_hdr) {
  if (payload_size == 0 || payload_data == nullptr) return -1;
  {
    ScopedLock lock(fec_lock_);
    // Key and delta frames have separate protection settings, so the choice is made again for each
    // frame, before its first packet. number_first_partition_ is cleared after use and so counts
    // for one frame only.
    producer_fec_->SetFecParameters(frame_type == kVideoFrameKey ? &key_fec_params_ : &delta_fec_params_,
                                    static_cast<int>(number_first_partition_));
    number_first_partition_ = 0;
  }
  switch (video_type) {
    case kVideoGeneric:
      return SendGeneric(frame_type, payload_type, capture_timestamp, capture_time_ms, payload_data, payload_size);
    case kVideoVp8:
      return SendVP8(frame_type, payload_type, capture_timestamp, capture_time_ms, payload_data, payload_size,
                     fragmentation, rtp_type_hdr);
    case kVideoH264:
      return SendH264Frame(frame_type, payload_type, capture_timestamp, capture_time_ms, payload_data,
                           payload_size, frame_descriptor);
    case kVideoH265:
      return SendH265Frame(frame_type, payload_type, capture_timestamp, capture_time_ms, payload_data,
                           payload_size, frame_descriptor);
    default:
      Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "SendVideo");
      return -1;
  }
}

// Without FEC the packet goes out as it is. With FEC it goes out in RED form, its plain form feeds
// the producer if protect is set, and then every FEC packet that is ready follows. The buffer
// needs the complete RTP header, extension included, in its first rtp_header_length bytes.
int32_t RTPSenderVideo::SendPacket(uint8_t* data_buffer, uint16_t payload_length, uint16_t rtp_header_length,
                                   uint32_t capture_timestamp, int64_t capture_time_ms, PacketStorage storage,
                                   bool protect) {
  bool fec_enabled = false;
  int8_t red_payload_type = -1;
  int8_t fec_payload_type = -1;
  {
    // The settings are copied so that fec_lock_ is free during sending, and so that one packet
    // keeps the same payload types throughout even if they are changed meanwhile.
    ScopedLock lock(fec_lock_);
    fec_enabled = fec_enabled_;
    red_payload_type = red_payload_type_;
    fec_payload_type = fec_payload_type_;
  }
  if (!fec_enabled) {
    if (rtp_sender_video_cc::Category()->enabled()) {
      TraceEventInstant(rtp_sender_video_cc::Category(), "Video::PacketNormal",
                        {{"timestamp", capture_timestamp}, {"seqnum", rtp_sender_->SequenceNumber()}});
    }
    const int32_t result = rtp_sender_->SendToNetwork(data_buffer, payload_length, rtp_header_length,
                                                      capture_time_ms, storage, PacedSender::kNormalPriority);
    if (result == 0) {
      // Only packets that were accepted count towards the rate, header bytes included: 1000 bytes
      // of payload behind a 12-byte header add 1012.
      ScopedLock lock(bitrate_lock_);
      video_bitrate_.AddBytes(static_cast<int32_t>(payload_length) + rtp_header_length);
    }
    return result;
  }

  // The RED form of the packet (RFC 2198, one block).
  int32_t result = -1;
  uint32_t media_bytes = 0;
  uint32_t fec_bytes = 0;
  {
    std::unique_ptr<RedPacket> red =
        ProducerFec::BuildRedPacket(data_buffer, payload_length, rtp_header_length, red_payload_type);
    // If the RED form is missing or too long for the buffer, nothing is sent here and result stays
    // -1, which later FEC sends cannot turn back into success.
    if (red != nullptr && red->length() <= static_cast<size_t>(kPacketBufferSize)) {
      uint8_t red_buffer[kPacketBufferSize];
      memcpy(red_buffer, red->data(), red->length());
      if (rtp_sender_video_cc::Category()->enabled()) {
        TraceEventInstant(rtp_sender_video_cc::Category(), "Video::PacketRed",
                          {{"timestamp", capture_timestamp}, {"seqnum", rtp_sender_->SequenceNumber()}});
      }
      // red->length() includes the RTP header, so that is subtracted; the added RED header then
      // counts as payload.
      result = rtp_sender_->SendToNetwork(red_buffer, static_cast<int32_t>(red->length()) - rtp_header_length,
                                          rtp_header_length, capture_time_ms, storage, PacedSender::kNormalPriority);
      if (result == 0) media_bytes += static_cast<uint32_t>(red->length());
    }
  }
  if (protect) {
    // The producer is used only from the frame path; fec_lock_ keeps its
    // parameters consistent against configuration calls.
    ScopedLock lock(fec_lock_);
    // The producer receives the plain packet, not its RED form, so protection is computed over the
    // media packet itself.
    const int fec_result = producer_fec_->AddRtpPacketAndGenerateFec(data_buffer, payload_length, rtp_header_length);
    if (fec_result != 0) return fec_result;
  }
  const PacketStorage fec_storage =
      (retransmission_settings_.load() & kRetransmitFecPackets) != 0 ? kStorageRetransmit : kStorageNoRetransmit;
  while (true) {
    std::unique_ptr<RedPacket> fec_packet;
    {
      ScopedLock lock(fec_lock_);
      // Availability is checked before a sequence number is drawn, so none is used up when no FEC
      // packet waits. fec_lock_ is taken anew for each step, because the calls into the RTP sender
      // are made without it.
      if (!producer_fec_->FecAvailable()) break;
    }
    const uint16_t sequence_number = rtp_sender_->IncrementSequenceNumber();
    {
      ScopedLock lock(fec_lock_);
      fec_packet = producer_fec_->GetFecPacket(red_payload_type, fec_payload_type, sequence_number, rtp_header_length);
    }
    if (fec_packet == nullptr || fec_packet->length() > static_cast<size_t>(kPacketBufferSize)) {
      result = -1;
      break;
    }
    uint8_t fec_buffer[kPacketBufferSize];
    memcpy(fec_buffer, fec_packet->data(), fec_packet->length());
    if (rtp_sender_video_cc::Category()->enabled()) {
      TraceEventInstant(rtp_sender_video_cc::Category(), "Video::PacketFec",
                        {{"timestamp", capture_timestamp}, {"seqnum", rtp_sender_->SequenceNumber()}});
    }
    const int32_t r =
        rtp_sender_->SendToNetwork(fec_buffer, static_cast<int32_t>(fec_packet->length()) - rtp_header_length,
                                   rtp_header_length, capture_time_ms, fec_storage, PacedSender::kNormalPriority);
    // OR keeps a failure: once a send has returned nonzero, result can no longer become 0. The
    // loop goes on regardless, so that the producer is emptied.
    result |= r;
    if (r == 0) fec_bytes += static_cast<uint32_t>(fec_packet->length());
  }
  {
    ScopedLock lock(bitrate_lock_);
    // With FEC on, video_bitrate_ counts the RED packets and fec_overhead_rate_ the FEC packets,
    // so the two can be added without counting a byte twice.
    video_bitrate_.AddBytes(static_cast<int32_t>(media_bytes));
    fec_overhead_rate_.AddBytes(static_cast<int32_t>(fec_bytes));
  }
  return result;
}

int32_t RTPSenderVideo::SendRtpIntraRequest() {
  // RFC 2032 section 5.2.1: full intra-frame request.
  uint8_t data[8];
  // Version 2 in the top bits, then packet type 192. RTCP gives its length in 32-bit words minus
  // one, so these 8 bytes are written as 1. They are passed on as 8 header bytes and no payload.
  data[0] = 0x80;
  data[1] = 192;
  data[2] = 0;
  data[3] = 1;
  WriteU32BigEndian(data + 4, rtp_sender_->SenderSsrc());
  if (rtp_sender_video_cc::Category()->enabled()) {
    TraceEventInstant(rtp_sender_video_cc::Category(), "Video::IntraRequest", {{"seqnum", rtp_sender_->SequenceNumber()}});
  }
  return rtp_sender_->SendToNetwork(data, 0, 8, -1, kStorageNone, PacedSender::kNormalPriority);
}

// Both parameter sets go back to their defaults on each call, even if only a payload type changes.
// Call SetFecParameters afterwards, not before.
int32_t RTPSenderVideo::SetGenericFECStatus(bool enable, uint8_t payload_type_red, uint8_t payload_type_fec) {
  ScopedLock lock(fec_lock_);
  fec_enabled_ = enable;
  red_payload_type_ = static_cast<int8_t>(payload_type_red);
  fec_payload_type_ = static_cast<int8_t>(payload_type_fec);
  delta_fec_params_ = FecProtectionParams();
  key_fec_params_ = FecProtectionParams();
  return 0;
}

int32_t RTPSenderVideo::GenericFECStatus(bool& enable, uint8_t& payload_type_red, uint8_t& payload_type_fec) const {
  ScopedLock lock(fec_lock_);
  enable = fec_enabled_;
  // The cast undoes the one in SetGenericFECStatus: a type of 255 is stored as -1 and reported as
  // 255 again.
  payload_type_red = static_cast<uint8_t>(red_payload_type_);
  payload_type_fec = static_cast<uint8_t>(fec_payload_type_);
  return 0;
}

uint16_t RTPSenderVideo::FecPacketOverhead() const {
  ScopedLock lock(fec_lock_);
  return fec_enabled_ ? rtp_sender_video_cc::kFecOverhead : 0;
}

int32_t RTPSenderVideo::SetFecParameters(const FecProtectionParams* delta_params,
                                         const FecProtectionParams* key_params) {
  if (delta_params == nullptr || key_params == nullptr) return -1;
  // Both sets are replaced under one hold of the lock, so a frame cannot meet a new delta set
  // beside an old key set.
  ScopedLock lock(fec_lock_);
  delta_fec_params_ = *delta_params;
  key_fec_params_ = *key_params;
  return 0;
}

void RTPSenderVideo::ProcessBitrate() {
  uint32_t video_rate = 0;
  uint32_t fec_rate = 0;
  {
    ScopedLock lock(bitrate_lock_);
    // The counters tick before they are read, so the traced values belong to this call. They are
    // copied out because the RTP sender and the tracing are used without bitrate_lock_.
    video_bitrate_.Tick();
    fec_overhead_rate_.Tick();
    video_rate = video_bitrate_.BitsPerSecond();
    fec_rate = fec_overhead_rate_.BitsPerSecond();
  }
  if (rtp_sender_video_cc::Category()->enabled()) {
    const uint32_t ssrc = rtp_sender_->SenderSsrc();
    TraceEventCounterWithId(rtp_sender_video_cc::Category(), "VideoSendBitrate", ssrc, video_rate);
    TraceEventCounterWithId(rtp_sender_video_cc::Category(), "VideoFecOverheadRate", ssrc, fec_rate);
  }
}

uint32_t RTPSenderVideo::VideoRate() const {
  ScopedLock lock(bitrate_lock_);
  return video_bitrate_.BitsPerSecond();
}

uint32_t RTPSenderVideo::VideoRateLast() const {
  ScopedLock lock(bitrate_lock_);
  return video_bitrate_.LastBitrate();
}

uint32_t RTPSenderVideo::FecRate() const {
  ScopedLock lock(bitrate_lock_);
  return fec_overhead_rate_.BitsPerSecond();
}

uint32_t RTPSenderVideo::FecRateLast() const {
  ScopedLock lock(bitrate_lock_);
  return fec_overhead_rate_.LastBitrate();
}

// ---- packetizations ----

int32_t RTPSenderVideo::SendGeneric(FrameType frame_type, int8_t payload_type, uint32_t capture_timestamp,
                                    int64_t capture_time_ms, const uint8_t* payload, uint32_t size) {
  using namespace rtp_sender_video_cc;
  if (frame_type != kVideoFrameKey && frame_type != kVideoFrameDelta) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "SendGeneric");
    return -1;
  }
  const uint16_t header_length = rtp_sender_->RTPHeaderLength();
  // FEC overhead, RTP header and the one byte of generic header come off the packet limit; what
  // remains is for frame data. FecPacketOverhead takes fec_lock_ itself.
  const uint16_t room =
      static_cast<uint16_t>(rtp_sender_->MaxPayloadLength() - FecPacketOverhead() - header_length - 1);
  if (room == 0 || room > kPacketBufferSize - header_length - 1) return -1;
  // Both divisions round up, which spreads the frame evenly rather than leaving a tiny last
  // packet. With 2500 bytes and room for 1000 there are 3 packets of 834, 834 and 832 bytes.
  const uint32_t packets = (size + room - 1) / room;
  const uint32_t per_packet = (size + packets - 1) / packets;
  uint8_t generic_header = kGenericFirstPacketBit;
  if (frame_type == kVideoFrameKey) generic_header |= kGenericKeyBit;
  uint8_t data_buffer[kPacketBufferSize];
  uint32_t remaining = size;
  const uint8_t* data = payload;
  while (remaining > 0) {
    const uint32_t length = per_packet < remaining ? per_packet : remaining;
    remaining -= length;
    // The data position was fixed from RTPHeaderLength before the loop. A header of another length
    // would overlap the data or leave a gap, so the frame is given up. The marker goes on the last
    // packet.
    if (rtp_sender_->BuildRTPheader(data_buffer, payload_type, remaining == 0, capture_timestamp, capture_time_ms,
                                    true) != header_length) {
      return -1;
    }
    data_buffer[header_length] = generic_header;
    // Only the first packet carries this bit; the key bit stays on for the whole frame.
    generic_header &= static_cast<uint8_t>(~kGenericFirstPacketBit);
    memcpy(data_buffer + header_length + 1, data, length);
    data += length;
    // A failed send ends the frame here, unlike in the VP8 paths, which log the failure and carry
    // on. The extra byte is the generic header.
    if (SendPacket(data_buffer, static_cast<uint16_t>(length + 1), header_length, capture_timestamp,
                   capture_time_ms, kStorageRetransmit, true) != 0) {
      return -1;
    }
  }
  return 0;
}

// Temporal layer 0 and the layers above it have separate bits in the retransmission settings. With
// only the base-layer bit set, a packet with tid 0 is kept for resending and one with tid 1 is
// not.
PacketStorage RTPSenderVideo::Vp8Storage(const Vp8Header& hdr) const {
  const int32_t settings = retransmission_settings_.load();
  if (hdr.tid == 0 && (settings & kRetransmitBaseLayer) == 0) return kStorageNoRetransmit;
  if (hdr.tid > 0 && (settings & kRetransmitHigherLayers) == 0) return kStorageNoRetransmit;
  return kStorageRetransmit;
}

// Used when the sender works in standard form; otherwise SendVP8Quor takes over, which can also
// carry RTCP packets. frame_type and fragmentation have no effect on the packets built here.
int32_t RTPSenderVideo::SendVP8(FrameType frame_type, int8_t payload_type, uint32_t capture_timestamp,
                                int64_t capture_time_ms, const uint8_t* payload, uint32_t size,
                                const RTPFragmentationHeader* fragmentation, const Vp8Header* rtp_type_hdr) {
  if (!rtp_sender_->RtxStandardForm()) {
    return SendVP8Quor(frame_type, payload_type, capture_timestamp, capture_time_ms, payload, size, fragmentation,
                       rtp_type_hdr);
  }
  if (rtp_type_hdr == nullptr) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "SendVP8");
    return -1;
  }
  const uint16_t header_length = rtp_sender_->RTPHeaderLength();
  const int max_payload = rtp_sender_->MaxDataPayloadLength();
  // The packetizer writes up to max_payload bytes behind the header, so both together must fit in
  // the buffer.
  if (max_payload > kPacketBufferSize - header_length) return -1;
  RtpFormatVp8 packetizer(payload, size, *rtp_type_hdr, max_payload);
  const PacketStorage storage = Vp8Storage(*rtp_type_hdr);
  {
    ScopedLock lock(fec_lock_);
    number_first_partition_ = 0;
  }
  // Only frames of temporal layer 0 feed the FEC producer.
  const bool protect = rtp_type_hdr->tid < 1;
  bool last = false;
  while (!last) {
    uint8_t data_buffer[kPacketBufferSize];
    memset(data_buffer, 0, sizeof(data_buffer));
    int payload_bytes = 0;
    // The payload is written before the header because the packetizer reports only now whether
    // this is the last packet, and the header's marker bit depends on it.
    if (packetizer.NextPacket(data_buffer + header_length, &payload_bytes, &last) < 0) return -1;
    // The header must not reach into the packetizer's bytes.
    if (rtp_sender_->BuildRTPheader(data_buffer, payload_type, last, capture_timestamp, capture_time_ms, true) !=
        header_length) {
      return -1;
    }
    // A packet that fails to go out is logged and the rest of the frame still follows, so the
    // method returns 0 even then.
    if (SendPacket(data_buffer, static_cast<uint16_t>(payload_bytes), header_length, capture_timestamp,
                   capture_time_ms, storage, protect) == -1) {
      Trace::Add(kTraceError, kTraceRtpRtcp, id_, "RTPSenderVideo::SendVP8 failed to send packet number %d",
                 rtp_sender_->SequenceNumber());
    }
  }
  return 0;
}

// Works like the standard path, but a packet may also carry one waiting RTCP packet in a header
// extension block between the RTP header and the VP8 payload.
int32_t RTPSenderVideo::SendVP8Quor(FrameType /*frame_type*/, int8_t payload_type, uint32_t capture_timestamp,
                                    int64_t capture_time_ms, const uint8_t* payload, uint32_t size,
                                    const RTPFragmentationHeader* /*fragmentation*/, const Vp8Header* rtp_type_hdr) {
  using namespace rtp_sender_video_cc;
  if (rtp_type_hdr == nullptr) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "SendVP8Quor");
    return -1;
  }
  std::list<RtcpByRtpPacket*>& queue = rtp_sender_->RtcpQueue();
  int max_payload = rtp_sender_->MaxDataPayloadLength();
  // The room for an RTCP element is kept once per frame; an entry queued
  // during a frame that kept none waits for the next frame.
  rtp_sender_->LockRtcpQueue();
  const bool carry_rtcp = !queue.empty();
  rtp_sender_->UnlockRtcpQueue();
  // The packetizer takes its limit once, at construction. The smaller payload therefore holds for
  // the whole frame, even when the queue runs empty after the first packet.
  if (carry_rtcp) max_payload -= kRtcpInRtpReserve;
  const uint16_t header_length = rtp_sender_->RTPHeaderLength();
  const int extension_room = carry_rtcp ? kRtcpInRtpReserve : 0;
  if (max_payload <= 0 || header_length + extension_room + max_payload > kQuorPacketBufferSize) return -1;
  RtpFormatVp8 packetizer(payload, size, *rtp_type_hdr, max_payload);
  const PacketStorage storage = Vp8Storage(*rtp_type_hdr);
  const bool protect = rtp_type_hdr->tid < 1;
  {
    ScopedLock lock(fec_lock_);
    number_first_partition_ = 0;
  }
  bool last = false;
  while (!last) {
    uint8_t data_buffer[kQuorPacketBufferSize];
    memset(data_buffer, 0, sizeof(data_buffer));
    int32_t p = header_length;
    bool extension = false;
    if (carry_rtcp) {
      rtp_sender_->LockRtcpQueue();
      if (!queue.empty()) {
        RtcpByRtpPacket* entry = queue.front();
        // An entry that is null, too long or without data is not written, but it is still popped
        // below so that it cannot block the queue. len fits its one-byte field thanks to this
        // check.
        if (entry != nullptr && entry->len <= kRtcpExtMaxLength && entry->data != nullptr) {
          extension = true;
          p += 4;
          data_buffer[p] = kRtcpElementId;
          data_buffer[p + 1] = static_cast<uint8_t>(entry->len);
          memcpy(data_buffer + p + 2, entry->data.get(), entry->len);
          p += 2 + entry->len;
        }
        rtp_sender_->PopRtcpQueue();
        delete entry;
      }
      rtp_sender_->UnlockRtcpQueue();
    }
    if (extension) {
      WriteU16BigEndian(data_buffer + header_length, kRtpTwoByteHeaderExtensionId);
      const int32_t element_bytes = p - header_length - 4;
      // An RTCP packet of 28 bytes makes an element of 30, which takes 2 bytes of padding and is
      // written as 8 words. The payload then starts on a word boundary.
      const int32_t padding = (4 - element_bytes % 4) % 4;
      WriteU16BigEndian(data_buffer + header_length + 2, static_cast<uint16_t>((element_bytes + padding) / 4));
      p += padding;  // the buffer is zeroed
    }
    int payload_bytes = 0;
    if (packetizer.NextPacket(data_buffer + p, &payload_bytes, &last) < 0) return -1;
    if (rtp_sender_->BuildRTPheader(data_buffer, payload_type, last, capture_timestamp, capture_time_ms, true) !=
        header_length) {
      return -1;
    }
    // The extension bit can only be set after BuildRTPheader, which writes the first byte of the
    // header.
    if (extension) data_buffer[0] |= 0x10;
    // p is passed as the header length, so RED wrapping and FEC treat the extension block as part
    // of the header and the payload starts in the right place.
    if (SendPacket(data_buffer, static_cast<uint16_t>(payload_bytes), static_cast<uint16_t>(p), capture_timestamp,
                   capture_time_ms, storage, protect) == -1) {
      Trace::Add(kTraceError, kTraceRtpRtcp, id_, "RTPSenderVideo::SendVP8 failed to send packet number %d",
                 rtp_sender_->SequenceNumber());
    }
  }
  return 0;
}

int32_t RTPSenderVideo::SendH264Frame(FrameType frame_type, int8_t payload_type, uint32_t capture_timestamp,
                                      int64_t capture_time_ms, const uint8_t* payload, uint32_t size,
                                      const uint16_t* frame_descriptor) {
  // Without an attached factory the frame is refused. The pointer is loaded once, so one frame
  // works with the same factory even if another is attached meanwhile.
  RtpH26xPacketizerFactory* factory = h26x_factory_.load();
  if (factory == nullptr) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid state", "SendH264Frame");
    return -1;
  }
  std::unique_ptr<RtpH264FrameSender> sender = factory->CreateH264FrameSender(rtp_sender_, this);
  if (sender == nullptr) return -1;
  sender->SetH264PacketizationMode(3);
  // The frame sender lasts for this call only, whereas the information object stays with the
  // stream. It is made on the first frame and reset before each later one, so that no counters of
  // the previous frame remain.
  if (h264_info_ == nullptr) {
    h264_info_ = factory->CreateH264Information(false);
    if (h264_info_ == nullptr) return -1;
  } else {
    h264_info_->Reset();
  }
  // The frame fails when its packets could not all be sent.
  return sender->SendH264(frame_type, payload_type, capture_timestamp, capture_time_ms, payload, size,
                          frame_descriptor, h264_info_.get()) == 0
             ? 0
             : -1;
}

// Follows the H.264 path with its own information object, so a stream that changes codec does not
// mix the two states. Any nonzero result of the frame sender is reported as -1.
int32_t RTPSenderVideo::SendH265Frame(FrameType frame_type, int8_t payload_type, uint32_t capture_timestamp,
                                      int64_t capture_time_ms, const uint8_t* payload, uint32_t size,
                                      const uint16_t* frame_descriptor) {
  RtpH26xPacketizerFactory* factory = h26x_factory_.load();
  if (factory == nullptr) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid state", "SendH265Frame");
    return -1;
  }
  std::unique_ptr<RtpH265FrameSender> sender = factory->CreateH265FrameSender(rtp_sender_, this);
  if (sender == nullptr) return -1;
  if (h265_info_ == nullptr) {
    h265_info_ = factory->CreateH265Information(false);
    if (h265_info_ == nullptr) return -1;
  } else {
    h265_info_->Reset();
  }
  return sender->SendH265(frame_type, payload_type, capture_timestamp, capture_time_ms, payload, size,
                          frame_descriptor, h265_info_.get()) == 0
             ? 0
             : -1;
}

}  // namespace webrtc
