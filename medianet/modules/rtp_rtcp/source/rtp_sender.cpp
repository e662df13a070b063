#include "modules/rtp_rtcp/source/rtp_sender.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "kit/trace.h"
#include "kit/trace_event.h"
#include "modules/rtp_rtcp/source/rtp_sender_audio.h"
#include "modules/rtp_rtcp/source/rtp_sender_video.h"

namespace webrtc {

namespace rtp_sender_cc {

const TraceEventCategory* Category() {
  static const TraceEventCategory* const category = TraceEventGetCategory("webrtc_rtp");
  return category;
}

// Element id byte of the one-byte form: id in the high nibble, data length
// less one (3 - 1) in the low nibble.
constexpr uint8_t OneByteElementId(uint8_t id) { return static_cast<uint8_t>((id << 4) + 2); }


}  // namespace rtp_sender_cc

const char* FrameTypeToString(int32_t frame_type) {
  switch (frame_type) {
    case kFrameEmpty:
      return "empty";
    case kAudioFrameSpeech:
      return "audio_speech";
    case kAudioFrameCN:
      return "audio_cn";
    case kVideoFrameKey:
      return "video_key";
    case kVideoFrameDelta:
      return "video_delta";
    case kVideoFrameGolden:
      return "video_golden";
    case kVideoFrameAltRef:
      return "video_altref";
    case kAudioFrameNonSpeech:
      return "audio_nonspeech";
    default:
      return "";
  }
}

RTPSender::RTPSender(int32_t id, bool audio, Clock* clock, Transport* transport, AudioEventObserver* audio_feedback,
                     PacedSender* paced_sender)
    : BitrateMeter(clock),
      id_(id),
      audio_configured_(audio),
      clock_(clock),
      paced_sender_(paced_sender),
      send_critsect_(CriticalSectionWrapper::CreateCriticalSection()),
      rtcp_queue_critsect_(CriticalSectionWrapper::CreateCriticalSection()),
      transport_(transport),
      nack_bitrate_(clock),
      packet_history_(new RTPPacketHistory(id, clock)),
      ssrc_db_(SSRCDatabase::Acquire()) {
  srand(static_cast<uint32_t>(clock_->TimeInMilliseconds()));
  ssrc_ = ssrc_db_->NewSsrc();
  ssrc_rtx_ = ssrc_db_->NewSsrc();
  sequence_number_rtx_ = static_cast<uint16_t>(rand() + 1) & 0x7FFF;
  sequence_number_ = static_cast<uint16_t>(rand() + 1) & 0x7FFF;
  if (audio) {
    audio_ = new RTPSenderAudio(id, clock_, this);
    audio_->RegisterAudioCallback(audio_feedback);
  } else {
    video_ = new RTPSenderVideo(id, clock_, this);
  }
  Trace::Add(kTraceMemory, kTraceRtpRtcp, id_, "%s created", "RTPSender");
}

RTPSender::~RTPSender() {
  FreeRtcpQueue();
  ssrc_db_->FreeSsrc(ssrc_);
  SSRCDatabase::Release();
  delete send_critsect_;
  delete rtcp_queue_critsect_;
  for (auto& entry : payload_type_map_) delete entry.second;
  payload_type_map_.clear();
  delete packet_history_;
  delete audio_;
  delete video_;
  Trace::Add(kTraceMemory, kTraceRtpRtcp, id_, "%s deleted", "~RTPSender");
}

void RTPSender::FreeRtcpQueue() {
  CriticalSectionScoped lock(rtcp_queue_critsect_);
  for (RtcpByRtpPacket* entry : rtcp_queue_) delete entry;
  rtcp_queue_.clear();
  rtcp_queue_count_ = 0;
}

// ---- payloads ----

int32_t RTPSender::RegisterPayload(const char* payload_name, int8_t payload_type, uint32_t frequency,
                                   uint8_t channels, uint32_t rate) {
  if (payload_name == nullptr) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "RegisterPayload");
    return -1;
  }
  {
    ScopedLock lock(send_critsect_);
    auto it = payload_type_map_.find(payload_type);
    if (it != payload_type_map_.end()) {
      PayloadRecord* record = it->second;
      if (RtpNameEquals(record->name, payload_name, kRtpPayloadNameSize - 1)) {
        if (audio_configured_ && record->audio && record->specifics.audio.frequency == frequency &&
            (record->specifics.audio.rate == rate || record->specifics.audio.rate == 0 || rate == 0)) {
          record->specifics.audio.rate = rate;
          return 0;
        }
        if (!audio_configured_ && !record->audio) return 0;
      }
      return -1;
    }
  }
  // The media sender makes the record under its own lock, which comes
  // before this sender's: it is called with send_critsect_ released.
  PayloadRecord* record = nullptr;
  int32_t result = audio_configured_
                       ? audio_->RegisterAudioPayload(payload_name, payload_type, frequency, channels, rate, &record)
                       : video_->CreateVideoPayload(payload_name, payload_type, rate, &record);
  if (record != nullptr) {
    ScopedLock lock(send_critsect_);
    if (payload_type_map_.count(payload_type) != 0) {
      // Registered by another thread meanwhile.
      delete record;
      return -1;
    }
    payload_type_map_[payload_type] = record;
  }
  return result;
}

int32_t RTPSender::DeRegisterSendPayload(int8_t payload_type) {
  ScopedLock lock(send_critsect_);
  auto it = payload_type_map_.find(payload_type);
  if (it == payload_type_map_.end()) return -1;
  delete it->second;
  payload_type_map_.erase(it);
  return 0;
}

int8_t RTPSender::SendPayloadType() const {
  ScopedLock lock(send_critsect_);
  return payload_type_;
}

int32_t RTPSender::CheckPayloadType(int8_t payload_type, RtpVideoCodecType* video_type) {
  ScopedLock lock(send_critsect_);
  if (payload_type < 0) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "\tinvalid payload_type (%d)", payload_type);
    return -1;
  }
  if (audio_configured_) {
    int8_t red_pl_type = -1;
    if (audio_->RED(&red_pl_type) == 0 && red_pl_type == payload_type) return 0;
  }
  if (payload_type_ == payload_type) {
    if (!audio_configured_ && video_type != nullptr) *video_type = video_->VideoCodecType();
    return 0;
  }
  auto it = payload_type_map_.find(payload_type);
  if (it == payload_type_map_.end()) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "\tpayloadType:%d not registered", payload_type);
    return -1;
  }
  payload_type_ = payload_type;
  PayloadRecord* record = it->second;
  if (!audio_configured_ && !record->audio) {
    video_->SetVideoCodecType(record->specifics.video.codec_type);
    if (video_type != nullptr) *video_type = record->specifics.video.codec_type;
    video_->SetMaxBitrate(record->specifics.video.max_rate);
  }
  return 0;
}

RtpVideoCodecType RTPSender::VideoCodecType() const {
  return video_ != nullptr ? video_->VideoCodecType() : kVideoGeneric;
}

int32_t RTPSender::SetMaxPayloadLength(uint16_t max_payload_length, uint16_t packet_over_head) {
  if (max_payload_length < 100 || max_payload_length > IP_PACKET_SIZE) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "SetMaxPayloadLength");
    return -1;
  }
  ScopedLock lock(send_critsect_);
  // The headers as configured now (CSRCs, FEC, the RTX reservation) must
  // leave room for payload.
  if (static_cast<int32_t>(max_payload_length) <= HeaderReservation()) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "SetMaxPayloadLength");
    return -1;
  }
  max_payload_length_ = max_payload_length;
  packet_over_head_ = packet_over_head;
  Trace::Add(kTraceDebugInfo, kTraceRtpRtcp, id_, "SetMaxPayloadLength to %d.", max_payload_length);
  return 0;
}

// ---- frames ----

int32_t RTPSender::SendOutgoingData(FrameType frame_type, int8_t payload_type, uint32_t capture_timestamp,
                                    int64_t capture_time_ms, const uint8_t* payload_data, uint32_t payload_size,
                                    const uint16_t* frame_descriptor, const RTPFragmentationHeader* fragmentation,
                                    VideoCodecInformation* codec_info, const Vp8Header* rtp_type_hdr) {
  {
    ScopedLock lock(send_critsect_);
    if (!sending_media_) return 0;
  }
  RtpVideoCodecType video_type = kVideoGeneric;
  if (CheckPayloadType(payload_type, &video_type) != 0) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument failed to find payload_type:%d",
               "SendOutgoingData", payload_type);
    return -1;
  }
  if (rtp_sender_cc::Category()->enabled()) {
    if (frame_type == kVideoFrameKey) {
      TraceEventInstant(rtp_sender_cc::Category(), "SendKeyFrame", {{"timestamp", capture_timestamp}});
    } else {
      TraceEventInstant(rtp_sender_cc::Category(), "SendFrame",
                        {{"timestamp", capture_timestamp}, {"frame_type", FrameTypeToString(frame_type)}});
    }
  }
  const bool audio_frame = frame_type == kFrameEmpty || frame_type == kAudioFrameSpeech ||
                           frame_type == kAudioFrameCN || frame_type == kAudioFrameNonSpeech;
  if (audio_configured_) {
    if (!audio_frame) {
      Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "SendOutgoingData");
      return -1;
    }
    return audio_->SendAudio(frame_type, payload_type, capture_timestamp, capture_time_ms, payload_data,
                             payload_size, fragmentation);
  }
  if (frame_type == kAudioFrameSpeech || frame_type == kAudioFrameCN || frame_type == kAudioFrameNonSpeech) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "SendOutgoingData");
    return -1;
  }
  if (frame_type == kFrameEmpty) {
    if (paced_sender_ != nullptr && paced_sender_->Enabled()) return 0;
    return SendPaddingForTargetBitrate(payload_type, capture_timestamp, capture_time_ms) ? 0 : -1;
  }
  return video_->SendVideo(video_type, frame_type, payload_type, capture_timestamp, capture_time_ms, payload_data,
                           payload_size, frame_descriptor, fragmentation, codec_info, rtp_type_hdr);
}

// ---- headers ----

uint32_t RTPSender::SenderSsrc() {
  ScopedLock lock(send_critsect_);
  return ssrc_;
}

uint32_t RTPSender::Timestamp() {
  ScopedLock lock(send_critsect_);
  return timestamp_;
}

int32_t RTPSender::BuildRTPheader(uint8_t* data_buffer, int8_t payload_type, bool marker_bit,
                                  uint32_t capture_timestamp, int64_t capture_time_ms, bool timestamp_provided) {
  if (data_buffer == nullptr || payload_type < 0) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "BuildRTPheader");
    return -1;
  }
  ScopedLock lock(send_critsect_);
  if (timestamp_provided) {
    timestamp_ = start_timestamp_ + capture_timestamp;
  } else {
    timestamp_ += 1;
  }
  const uint16_t sequence_number = sequence_number_++;
  capture_time_ms_ = capture_time_ms;
  last_packet_marker_bit_ = marker_bit;
  return CreateRTPHeader(data_buffer, payload_type, ssrc_, marker_bit, timestamp_, sequence_number, csrcs_,
                         include_csrcs_.load() ? num_csrcs_ : 0);
}

int32_t RTPSender::CreateRTPHeader(uint8_t* header, int8_t payload_type, uint32_t ssrc, bool marker_bit,
                                   uint32_t timestamp, uint16_t sequence_number, const uint32_t* csrcs,
                                   uint8_t num_csrcs) const {
  if (num_csrcs > kRtpCsrcSize) return -1;
  header[0] = 0x80;
  header[1] = static_cast<uint8_t>(payload_type);
  if (marker_bit) header[1] |= 0x80;
  WriteU16BigEndian(header + 2, sequence_number);
  WriteU32BigEndian(header + 4, timestamp);
  WriteU32BigEndian(header + 8, ssrc);
  int32_t length = 12;
  if (num_csrcs > 0) {
    for (uint8_t i = 0; i < num_csrcs; ++i) WriteU32BigEndian(header + length + 4 * i, csrcs[i]);
    header[0] = static_cast<uint8_t>(header[0] | num_csrcs);
    length += 4 * num_csrcs;
  }
  const uint16_t extension_length = BuildRTPHeaderExtension(header + length);
  if (extension_length > 0) {
    header[0] |= 0x10;
    length += extension_length;
  }
  return length;
}

uint16_t RTPSender::BuildRTPHeaderExtension(uint8_t* data_buffer) const {
  if (rtp_header_extension_map_.Size() == 0) return 0;
  WriteU16BigEndian(data_buffer, kRtpOneByteHeaderExtensionId);
  uint16_t total = 0;
  for (RtpExtensionType type = rtp_header_extension_map_.FirstType(); type != kRtpExtensionNone;
       type = rtp_header_extension_map_.NextType(type)) {
    uint8_t* position = data_buffer + 4 + total;
    switch (type) {
      case kRtpExtensionTransmissionTimeOffset:
        total = static_cast<uint16_t>(total + BuildTransmissionTimeOffsetExtension(position));
        break;
      case kRtpExtensionAbsoluteSendTime:
        total = static_cast<uint16_t>(total + BuildAbsoluteSendTimeExtension(position));
        break;
      default:
        // The audio level is written by the audio sender; the sender's map
        // holds no other type (RegisterRtpHeaderExtension refuses them).
        break;
    }
  }
  if (total == 0) return 0;
  WriteU16BigEndian(data_buffer + 2, static_cast<uint16_t>(total / 4));
  return static_cast<uint16_t>(total + 4);
}

uint8_t RTPSender::BuildTransmissionTimeOffsetExtension(uint8_t* data_buffer) const {
  uint8_t id = 0;
  if (rtp_header_extension_map_.GetId(kRtpExtensionTransmissionTimeOffset, &id) != 0) return 0;
  data_buffer[0] = rtp_sender_cc::OneByteElementId(id);
  WriteU24BigEndian(data_buffer + 1, static_cast<uint32_t>(transmission_time_offset_));
  return 4;
}

uint8_t RTPSender::BuildAbsoluteSendTimeExtension(uint8_t* data_buffer) const {
  uint8_t id = 0;
  if (rtp_header_extension_map_.GetId(kRtpExtensionAbsoluteSendTime, &id) != 0) return 0;
  data_buffer[0] = rtp_sender_cc::OneByteElementId(id);
  WriteU24BigEndian(data_buffer + 1, absolute_send_time_);
  return 4;
}

uint16_t RTPSender::StoredHeaderByTimestamp(uint8_t* buffer, uint32_t timestamp) {
  uint8_t length = 72;
  if (!packet_history_->GetRTPHeaderByTimestamp(timestamp, buffer, &length)) return 0;
  return length;
}

uint16_t RTPSender::RTPHeaderLength() {
  ScopedLock lock(send_critsect_);
  return static_cast<uint16_t>(12 + (include_csrcs_.load() ? 4 * num_csrcs_ : 0));
}

uint16_t RTPSender::IncrementSequenceNumber() {
  ScopedLock lock(send_critsect_);
  return sequence_number_++;
}

uint16_t RTPSender::SequenceNumber() {
  ScopedLock lock(send_critsect_);
  return sequence_number_;
}

uint16_t RTPSender::MaxPayloadLength() {
  ScopedLock lock(send_critsect_);
  return max_payload_length_;
}

int32_t RTPSender::HeaderReservation() {
  ScopedLock lock(send_critsect_);
  const int32_t fec_overhead = video_ != nullptr ? video_->FecPacketOverhead() : 0;
  int32_t reserved = RTPHeaderLength() + fec_overhead;
  if (!rtx_standard_form_) {
    reserved += 32;
  } else if (video_ != nullptr && rtx_mode_ != kRtxOff) {
    reserved += 2;
  }
  return reserved;
}

uint16_t RTPSender::MaxDataPayloadLength() {
  ScopedLock lock(send_critsect_);
  // Never below 0: CSRCs added after the maximum was set can take all of
  // it, and the writers then refuse the frame.
  const int32_t length = static_cast<int32_t>(max_payload_length_) - HeaderReservation();
  return static_cast<uint16_t>(std::max(0, length));
}

uint16_t RTPSender::PacketOverHead() {
  ScopedLock lock(send_critsect_);
  return packet_over_head_;
}

uint16_t RTPSender::ActualSendBitrateKbit() {
  ScopedLock lock(send_critsect_);
  return static_cast<uint16_t>(BitrateMeter::CurrentBitrate() / 1000);
}

int32_t RTPSender::SetCsumStatus(bool enable) {
  csum_enabled_ = enable;
  return 0;
}

bool RTPSender::CsumStatus() { return csum_enabled_.load(); }

bool RTPSender::RtxStandardForm() {
  ScopedLock lock(send_critsect_);
  return rtx_standard_form_;
}

// ---- send path ----

int32_t RTPSender::SendToNetwork(uint8_t* buffer, int32_t payload_length, int32_t rtp_header_length,
                                 int64_t capture_time_ms, PacketStorage storage, int32_t priority) {
  const int32_t total = payload_length + rtp_header_length;
  if (buffer == nullptr || payload_length < 0 || rtp_header_length < 4 || total > IP_PACKET_SIZE) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "SendToNetwork");
    return -1;
  }
  // A packet that is not stored need not be RTP (the RFC 2032 intra
  // request is 8 bytes); one that is stored must be.
  RtpHeader rtp_header;
  RtpHeaderParser parser(buffer, static_cast<size_t>(total), id_);
  if (!parser.Parse(&rtp_header, nullptr)) {
    if (storage != kStorageNone) {
      Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "SendToNetwork");
      return -1;
    }
    rtp_header = RtpHeader();
  }
  uint16_t max_length = 0;
  int32_t rtx_mode = kRtxOff;
  {
    ScopedLock lock(send_critsect_);
    max_length = max_payload_length_;
    rtx_mode = rtx_mode_;
  }
  if (packet_history_->PutRTPPacket(buffer, static_cast<uint16_t>(total), max_length, capture_time_ms, storage) !=
      0) {
    return -1;
  }
  bool rtx_sent = false;
  if (rtx_mode == kRtxAll && storage == kStorageRetransmit) {
    uint8_t rtx_buffer[IP_PACKET_SIZE];
    uint16_t rtx_length = static_cast<uint16_t>(total);
    if (!MakeRtxPacket(buffer, &rtx_length, rtx_buffer) || !SendPacketToNetwork(rtx_buffer, rtx_length)) return -1;
    rtx_sent = true;
  }
  {
    ScopedLock lock(send_critsect_);
    BitrateMeter::AddBytes(total);
    AddMediaBytes(clock_->TimeInMilliseconds(), static_cast<uint32_t>(total));
    packets_sent_ += rtx_sent ? 2 : 1;
    payload_bytes_sent_ += static_cast<uint32_t>(payload_length) * (rtx_sent ? 2 : 1);
  }
  Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTP: send pt=%u sn=%u ts=%lu marker=%u", rtp_header.payloadType,
             rtp_header.sequenceNumber, static_cast<unsigned long>(rtp_header.timestamp),
             rtp_header.markerBit ? 1u : 0u);
  if (paced_sender_ != nullptr && storage != kStorageNone) {
    if (!paced_sender_->SendPacket(static_cast<PacedSender::Priority>(priority), rtp_header.ssrc,
                                   rtp_header.sequenceNumber, capture_time_ms, payload_length)) {
      return 0;
    }
  }
  return SendPacketToNetwork(buffer, static_cast<uint32_t>(total)) ? 0 : -1;
}

bool RTPSender::SendPacketToNetwork(const uint8_t* packet, uint32_t size) {
  int sent = -1;
  if (transport_ != nullptr) sent = transport_->SendPacket(id_, packet, static_cast<int>(size));
  if (rtp_sender_cc::Category()->enabled()) {
    TraceEventInstant(rtp_sender_cc::Category(), "RTPSender::SendPacketToNetwork", {{"size", size}, {"sent", sent}});
  }
  if (sent > 0) return true;
  Trace::Add(kTraceWarning, kTraceRtpRtcp, id_, "Transport failed to send packet");
  return false;
}

// ---- state ----

void RTPSender::SetSendingStatus(bool sending) {
  if (sending) {
    const uint32_t frequency = audio_configured_ ? audio_->AudioFrequency() : 90000;
    SetStartTimestamp(CurrentRtpTime(frequency), false);
    return;
  }
  ScopedLock lock(send_critsect_);
  if (!ssrc_forced_) {
    ssrc_db_->FreeSsrc(ssrc_);
    ssrc_ = ssrc_db_->NewSsrc();
  }
  if (!ssrc_forced_ && !sequence_number_forced_) sequence_number_ = static_cast<uint16_t>(rand() / 65538);
}

uint32_t RTPSender::CurrentRtpTime(uint32_t frequency) const {
  Clock* clock = clock_ != nullptr ? clock_ : Clock::GetRealTimeClock();
  uint32_t seconds = 0;
  uint32_t fractions = 0;
  clock->CurrentNtp(seconds, fractions);
  return ConvertNtpTimeToRtp(seconds, fractions, frequency);
}

void RTPSender::SetSendingMediaStatus(bool enabled) {
  ScopedLock lock(send_critsect_);
  sending_media_ = enabled;
}

bool RTPSender::SendingMedia() const {
  ScopedLock lock(send_critsect_);
  return sending_media_;
}

void RTPSender::SetStartTimestamp(uint32_t timestamp, bool force) {
  ScopedLock lock(send_critsect_);
  if (force) {
    start_timestamp_forced_ = true;
    start_timestamp_ = timestamp;
  } else if (!start_timestamp_forced_) {
    start_timestamp_ = timestamp;
  }
}

uint32_t RTPSender::StartTimestamp() const {
  ScopedLock lock(send_critsect_);
  return start_timestamp_;
}

void RTPSender::SetSSRC(uint32_t ssrc) {
  ScopedLock lock(send_critsect_);
  if (ssrc_ == ssrc && ssrc_forced_) return;
  ssrc_forced_ = true;
  ssrc_db_->FreeSsrc(ssrc_);
  ssrc_db_->ReserveSsrc(ssrc);
  ssrc_ = ssrc;
  if (!sequence_number_forced_) sequence_number_ = static_cast<uint16_t>(rand() / 65538);
}

uint32_t RTPSender::GenerateNewSsrc() {
  ScopedLock lock(send_critsect_);
  if (ssrc_forced_) return 0;
  ssrc_ = ssrc_db_->NewSsrc();
  return ssrc_;
}

void RTPSender::SetSequenceNumber(uint16_t seq) {
  ScopedLock lock(send_critsect_);
  sequence_number_forced_ = true;
  sequence_number_ = seq;
}

void RTPSender::SetCSRCStatus(bool include) { include_csrcs_ = include; }

void RTPSender::SetCSRCs(const uint32_t* csrcs, uint8_t count) {
  if (count > kRtpCsrcSize || (count > 0 && csrcs == nullptr)) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "SetCSRCs");
    return;
  }
  ScopedLock lock(send_critsect_);
  for (uint8_t i = 0; i < count; ++i) csrcs_[i] = csrcs[i];
  num_csrcs_ = count;
}

int32_t RTPSender::CSRCs(uint32_t* csrcs) const {
  if (csrcs == nullptr) return -1;
  ScopedLock lock(send_critsect_);
  for (uint8_t i = 0; i < num_csrcs_ && i < kRtpCsrcSize; ++i) csrcs[i] = csrcs_[i];
  return num_csrcs_;
}

void RTPSender::SetTargetSendBitrate(uint32_t bits_per_second) {
  Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTP: Set send bitrate (target=%lu)",
             static_cast<unsigned long>(bits_per_second));
  if (target_send_bitrate_.load() == 0 && bits_per_second != 0) {
    target_send_bitrate_ = static_cast<uint16_t>(bits_per_second / 1000);
  } else if (target_send_bitrate_.load() != 0 && bits_per_second == 0) {
    target_send_bitrate_ = 0;
  }
}

void RTPSender::SetBitrateCalculator(SendSideBitrateCalc* calculator) { bitrate_calculator_ = calculator; }

void RTPSender::SetRtxStatus(int32_t mode, bool set_ssrc, uint32_t ssrc) {
  ScopedLock lock(send_critsect_);
  rtx_mode_ = mode;
  if (mode != kRtxOff) ssrc_rtx_ = set_ssrc ? ssrc : ssrc_db_->NewSsrc();
}

void RTPSender::RtxStatus(int32_t* mode, uint32_t* ssrc, int32_t* payload_type) const {
  ScopedLock lock(send_critsect_);
  if (mode != nullptr) *mode = rtx_mode_;
  if (ssrc != nullptr) *ssrc = ssrc_rtx_;
  if (payload_type != nullptr) *payload_type = payload_type_rtx_;
}

void RTPSender::SetRtxPayloadType(int32_t payload_type) {
  ScopedLock lock(send_critsect_);
  payload_type_rtx_ = payload_type;
}

void RTPSender::SetRtxStandardForm(bool standard) {
  ScopedLock lock(send_critsect_);
  rtx_standard_form_ = standard;
}

int32_t RTPSender::SetTransmissionTimeOffset(int32_t transmission_time_offset) {
  if (transmission_time_offset > 0x7FFFFF || transmission_time_offset < -0x7FFFFF) return -1;
  ScopedLock lock(send_critsect_);
  transmission_time_offset_ = transmission_time_offset;
  return 0;
}

int32_t RTPSender::SetAbsoluteSendTime(uint32_t absolute_send_time) {
  if (absolute_send_time > 0xFFFFFF) return -1;
  ScopedLock lock(send_critsect_);
  absolute_send_time_ = absolute_send_time;
  return 0;
}

int32_t RTPSender::RegisterRtpHeaderExtension(RtpExtensionType type, uint8_t id) {
  // This sender writes the one-byte form, which carries ids 1 to 14, and
  // only these three types.
  if ((type != kRtpExtensionTransmissionTimeOffset && type != kRtpExtensionAudioLevel &&
       type != kRtpExtensionAbsoluteSendTime) ||
      id > 14) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "RegisterRtpHeaderExtension");
    return -1;
  }
  ScopedLock lock(send_critsect_);
  return rtp_header_extension_map_.Register(type, id);
}

int32_t RTPSender::DeregisterRtpHeaderExtension(RtpExtensionType type) {
  ScopedLock lock(send_critsect_);
  return rtp_header_extension_map_.Deregister(type);
}

void RTPSender::DeregisterAllRtpHeaderExtensions() {
  ScopedLock lock(send_critsect_);
  rtp_header_extension_map_.Erase();
}

uint16_t RTPSender::RtpHeaderExtensionTotalLength() const {
  ScopedLock lock(send_critsect_);
  return rtp_header_extension_map_.TotalLength();
}

void RTPSender::SetStorePacketsStatus(bool enable, uint16_t number_to_store, uint16_t max_number_to_store) {
  packet_history_->SetStorePacketsStatus(enable, number_to_store, max_number_to_store);
}

bool RTPSender::StorePackets() const { return packet_history_->StorePackets(); }

int32_t RTPSender::GetStoreSize(int32_t* number) const { return packet_history_->GetStoreSize(number); }

uint32_t RTPSender::PacketCountSent() const { return packets_sent_.load(); }

uint32_t RTPSender::ByteCountSent() const { return payload_bytes_sent_.load(); }

void RTPSender::ResetDataCounters() {
  packets_sent_ = 0;
  payload_bytes_sent_ = 0;
}

void RTPSender::ProcessBitrate() {
  {
    ScopedLock lock(send_critsect_);
    BitrateMeter::Tick();
    nack_bitrate_.Tick();
  }
  // The video sender's meters have a lock of their own.
  if (video_ != nullptr) video_->ProcessBitrate();
}

uint32_t RTPSender::VideoRate() const { return video_ != nullptr ? video_->VideoRate() : 0; }
uint32_t RTPSender::VideoRateLast() const { return video_ != nullptr ? video_->VideoRateLast() : 0; }
uint32_t RTPSender::FecRate() const { return video_ != nullptr ? video_->FecRate() : 0; }
uint32_t RTPSender::FecRateLast() const { return video_ != nullptr ? video_->FecRateLast() : 0; }

uint32_t RTPSender::NackRate() const {
  ScopedLock lock(send_critsect_);
  return nack_bitrate_.BitsPerSecond();
}

uint32_t RTPSender::NackRateLast() const {
  ScopedLock lock(send_critsect_);
  return nack_bitrate_.LastBitrate();
}

uint32_t RTPSender::TotalRate() const {
  ScopedLock lock(send_critsect_);
  return BitrateMeter::BitsPerSecond();
}

uint32_t RTPSender::TotalRateLast() const {
  ScopedLock lock(send_critsect_);
  return BitrateMeter::LastBitrate();
}

// ---- RTCP inside RTP ----

int32_t RTPSender::SendRTCPByRtpQuor(const uint8_t* packet, int32_t length) {
  {
    ScopedLock lock(send_critsect_);
    if (!sending_media_) return 0;
  }
  // An element carries at most kRtcpExtMaxLength bytes: a longer packet
  // could never leave the queue, so it is refused here.
  if (packet == nullptr || length <= 0 || length > kRtcpExtMaxLength) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "SendRTCPByRtpQuor");
    return -1;
  }
  RtcpByRtpPacket* entry = new (std::nothrow) RtcpByRtpPacket();
  if (entry == nullptr) return -1;
  entry->data.reset(new (std::nothrow) uint8_t[static_cast<size_t>(length)]);
  if (entry->data == nullptr) {
    delete entry;
    return -1;
  }
  memcpy(entry->data.get(), packet, static_cast<size_t>(length));
  entry->len = static_cast<uint16_t>(length);
  CriticalSectionScoped lock(rtcp_queue_critsect_);
  if (rtcp_queue_count_ > 19) {
    // The whole backlog is dropped.
    for (RtcpByRtpPacket* old : rtcp_queue_) delete old;
    rtcp_queue_.clear();
    rtcp_queue_count_ = 0;
  }
  rtcp_queue_.push_back(entry);
  ++rtcp_queue_count_;
  return length;
}

std::list<RtcpByRtpPacket*>& RTPSender::RtcpQueue() { return rtcp_queue_; }

// Removes the front entry; the consumer that took it frees it.
void RTPSender::PopRtcpQueue() {
  CriticalSectionScoped lock(rtcp_queue_critsect_);
  if (rtcp_queue_.empty()) return;
  rtcp_queue_.pop_front();
  --rtcp_queue_count_;
}

void RTPSender::LockRtcpQueue() { rtcp_queue_critsect_->Enter(); }

void RTPSender::UnlockRtcpQueue() { rtcp_queue_critsect_->Leave(); }

int32_t RTPSender::RtcpQueueCount() const {
  CriticalSectionScoped lock(rtcp_queue_critsect_);
  return rtcp_queue_count_;
}

// ---- retransmission ----

void RTPSender::OnReceivedNack(const std::vector<uint16_t>& nack_sequence_numbers, uint16_t avg_rtt) {
  Trace::Add(kTraceDebug, kTraceRtpRtcp, id_, "RTP Sender: RTX: Receive NACK. Size %u, rtt %u",
             static_cast<unsigned>(nack_sequence_numbers.size()), avg_rtt);
  const int64_t now = clock_->TimeInMilliseconds();
  if (!CheckRtxBudget(static_cast<uint32_t>(now))) return;
  uint32_t remaining = 0;
  {
    ScopedLock lock(send_critsect_);
    const uint32_t budget = RtxBudgetBytes();
    const uint32_t rtx_bytes = rtx_bytes_.load();
    if (rtx_bytes >= budget) {
      Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTP: Suppress RTX traffic");
      return;
    }
    remaining = budget - rtx_bytes;
  }
  // Once per round trip at most; without a round trip yet, the least
  // interval stands in for it.
  const uint32_t interval = (avg_rtt != 0 ? static_cast<uint32_t>(avg_rtt) : kMinResendIntervalMs) + 5;
  uint32_t bytes_resent = 0;
  for (uint16_t sequence_number : nack_sequence_numbers) {
    const int32_t n = ReSendPacket(sequence_number, interval);
    if (n <= 0) continue;
    bytes_resent += static_cast<uint32_t>(n);
    if (bytes_resent > remaining) {
      Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTP: Suppress RTX traffic");
      break;
    }
  }
  if (bytes_resent > 0) {
    AddRtxBytes(bytes_resent);
    ScopedLock lock(send_critsect_);
    nack_bitrate_.AddBytes(static_cast<int32_t>(bytes_resent));
  }
}

bool RTPSender::CheckRtxBudget(uint32_t now) {
  ScopedLock lock(send_critsect_);
  if (static_cast<uint64_t>(now) - static_cast<uint64_t>(rtx_window_start_ms_) > 1000) {
    SendSideBitrateCalc* calculator = bitrate_calculator_.load();
    if (target_send_bitrate_.load() != 0 && calculator != nullptr) {
      const uint32_t bitrate = calculator->CurrentBitrate();
      target_send_bitrate_ = static_cast<uint16_t>(bitrate / 1000);
      Trace::Add(kTraceStateInfo, kTraceRtpRtcp, id_, "RTP: Update RTX traffic (new_target=%lubits|%hukbits)",
                 static_cast<unsigned long>(bitrate), static_cast<unsigned short>(target_send_bitrate_.load()));
    }
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTP: Reset RTX traffic (target=%lu rtx=%lu)",
               static_cast<unsigned long>(target_send_bitrate_.load()) * 1000,
               static_cast<unsigned long>(rtx_bytes_.load()) * 8);
    rtx_bytes_ = 0;
    rtx_window_start_ms_ = now;
  }
  if (rtx_bytes_.load() >= RtxBudgetBytes()) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTP: Suppress RTX traffic");
    return false;
  }
  return true;
}

uint32_t RTPSender::RtxBudgetBytes() const {
  ScopedLock lock(send_critsect_);
  const uint16_t target = target_send_bitrate_.load();
  if (target != 0) return static_cast<uint32_t>(target) * 1000 / 8 / 10;
  return std::max(kRtxBudgetFloorBytes, MediaBytesLastSecond(clock_->TimeInMilliseconds()) / 4);
}

void RTPSender::AddMediaBytes(int64_t now_ms, uint32_t bytes) {
  const int64_t start = now_ms - now_ms % 100;
  const int slot = static_cast<int>((start / 100) % kMediaSlots);
  if (media_slot_start_ms_[slot] != start) {
    media_slot_start_ms_[slot] = start;
    media_slot_bytes_[slot] = 0;
  }
  media_slot_bytes_[slot] += bytes;
}

uint32_t RTPSender::MediaBytesLastSecond(int64_t now_ms) const {
  uint64_t sum = 0;
  for (int i = 0; i < kMediaSlots; ++i) {
    const int64_t age = now_ms - media_slot_start_ms_[i];
    if (age >= 0 && age < 1000) sum += media_slot_bytes_[i];
  }
  return static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
}

void RTPSender::AddRtxBytes(uint32_t bytes) {
  ScopedLock lock(send_critsect_);
  rtx_bytes_ += bytes;
}

int32_t RTPSender::ReSendPacket(uint16_t packet_id, uint32_t min_resend_time) {
  Trace::Add(kTraceDebug, kTraceRtpRtcp, id_, "RTP Sender: RTX: Resend SN %u min_resend_time %lu", packet_id,
             static_cast<unsigned long>(min_resend_time));
  uint8_t data_buffer[IP_PACKET_SIZE];
  uint16_t length = IP_PACKET_SIZE;
  int64_t stored_time_ms = 0;
  PacketStorage type = kStorageNone;
  if (!packet_history_->GetRTPPacket(packet_id, min_resend_time, data_buffer, &length, &stored_time_ms, &type)) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTP Sender: RTX: Packet history not found. SN %u", packet_id);
    return 0;
  }
  if (length == 0 || type == kStorageNoRetransmit) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTP Sender: RTX: Skip resend. Length %u type %u. SN %u", length,
               static_cast<unsigned>(type), packet_id);
    return 0;
  }
  int32_t rtx_mode = kRtxOff;
  {
    ScopedLock lock(send_critsect_);
    rtx_mode = rtx_mode_;
  }
  uint8_t rtx_buffer[IP_PACKET_SIZE];
  const uint8_t* to_send = data_buffer;
  uint16_t length_to_send = length;
  if (rtx_mode != kRtxOff) {
    if (!MakeRtxPacket(data_buffer, &length_to_send, rtx_buffer)) return -1;
    to_send = rtx_buffer;
  }
  RtpHeader rtp_header;
  RtpHeaderParser parser(data_buffer, length, id_);
  if (!parser.Parse(&rtp_header, nullptr)) return -1;
  packet_history_->UpdateResendTime(packet_id);
  {
    ScopedLock lock(send_critsect_);
    BitrateMeter::AddBytes(static_cast<int32_t>(length_to_send));
    ++packets_sent_;
  }
  if (rtp_sender_cc::Category()->enabled()) {
    TraceEventInstant(rtp_sender_cc::Category(), "RTPSender::ReSendPacket",
                      {{"timestamp", rtp_header.timestamp}, {"seqnum", rtp_header.sequenceNumber}});
  }
  if (paced_sender_ != nullptr) {
    if (!paced_sender_->SendPacket(PacedSender::kHighPriority, rtp_header.ssrc, rtp_header.sequenceNumber,
                                   stored_time_ms, length_to_send - rtp_header.headerLength)) {
      return length_to_send;
    }
  }
  if (SendPacketToNetwork(to_send, length_to_send)) return length_to_send;
  Trace::Add(kTraceWarning, kTraceRtpRtcp, id_, "RTP Sender: RTX: Send to network failed. SN %u", packet_id);
  return -1;
}

bool RTPSender::MakeRtxPacket(const uint8_t* buffer, uint16_t* length, uint8_t* buffer_rtx) {
  ScopedLock lock(send_critsect_);
  if (!rtx_standard_form_) return MakeRtxElementPacket(buffer, length, buffer_rtx);
  RtpHeader rtp_header;
  RtpHeaderParser parser(buffer, *length, id_);
  if (!parser.Parse(&rtp_header, nullptr)) return false;
  const uint16_t header_length = rtp_header.headerLength;
  if (header_length > *length || *length + 2 > IP_PACKET_SIZE) return false;
  memcpy(buffer_rtx, buffer, header_length);
  if (payload_type_rtx_ != -1) {
    buffer_rtx[1] = static_cast<uint8_t>(payload_type_rtx_);
    if (rtp_header.markerBit) buffer_rtx[1] |= 0x80;
  }
  WriteU16BigEndian(buffer_rtx + 2, sequence_number_rtx_++);
  WriteU32BigEndian(buffer_rtx + 8, ssrc_rtx_);
  WriteU16BigEndian(buffer_rtx + header_length, rtp_header.sequenceNumber);
  memcpy(buffer_rtx + header_length + 2, buffer + header_length, *length - header_length);
  *length = static_cast<uint16_t>(*length + 2);
  return true;
}

bool RTPSender::MakeRtxElementPacket(const uint8_t* buffer, uint16_t* length, uint8_t* buffer_rtx) {
  ScopedLock lock(send_critsect_);
  RtpHeader rtp_header;
  RtpHeaderParser parser(buffer, *length, id_);
  if (!parser.Parse(&rtp_header, nullptr)) return false;
  const uint16_t fixed = static_cast<uint16_t>(12 + 4 * rtp_header.numCsrcs);
  const uint16_t header_length = rtp_header.headerLength;
  const bool has_extension = (buffer[0] & 0x10) != 0;
  const uint16_t words = has_extension ? ReadU16BigEndian(buffer + fixed + 2) : 0;
  const uint32_t new_length = fixed + 8u + 4u * words + (*length - header_length);
  if (header_length > *length || new_length > IP_PACKET_SIZE) return false;
  memcpy(buffer_rtx, buffer, fixed);
  buffer_rtx[0] |= 0x10;
  uint8_t* p = buffer_rtx + fixed;
  WriteU16BigEndian(p, kRtpTwoByteHeaderExtensionId);
  WriteU16BigEndian(p + 2, static_cast<uint16_t>(words + 1));
  p[4] = kRtpLegacyIdRtx;
  p[5] = 2;
  WriteU16BigEndian(p + 6, sequence_number_rtx_++);
  p += 8;
  if (words > 0) {
    memcpy(p, buffer + header_length - 4 * words, 4u * words);
    p += 4 * words;
  }
  memcpy(p, buffer + header_length, *length - header_length);
  *length = static_cast<uint16_t>(new_length);
  return true;
}

// ---- paced sending ----

void RTPSender::TimeToSendPacket(uint16_t sequence_number, int64_t capture_time_ms) {
  uint8_t data_buffer[IP_PACKET_SIZE];
  uint16_t length = IP_PACKET_SIZE;
  int64_t stored_time_ms = 0;
  PacketStorage type = kStorageNone;
  if (!packet_history_->GetRTPPacket(sequence_number, 0, data_buffer, &length, &stored_time_ms, &type)) return;
  RtpHeader rtp_header;
  RtpHeaderParser parser(data_buffer, length, id_);
  if (!parser.Parse(&rtp_header, nullptr)) return;
  if (rtp_sender_cc::Category()->enabled()) {
    TraceEventInstant(rtp_sender_cc::Category(), "RTPSender::TimeToSendPacket",
                      {{"timestamp", rtp_header.timestamp}, {"seqnum", sequence_number}});
  }
  const int64_t now_ms = clock_->TimeInMilliseconds();
  const bool offset_rewritten =
      RewriteTransmissionTimeOffset(data_buffer, length, rtp_header, now_ms - capture_time_ms);
  const bool send_time_rewritten = RewriteAbsoluteSendTime(data_buffer, length, rtp_header, now_ms);
  if (offset_rewritten || send_time_rewritten) {
    packet_history_->ReplaceRTPHeader(data_buffer, rtp_header.sequenceNumber, rtp_header.headerLength);
  }
  SendPacketToNetwork(data_buffer, length);
}

bool RTPSender::RewriteTransmissionTimeOffset(uint8_t* packet, uint16_t length, const RtpHeader& header,
                                              int64_t time_diff_ms) const {
  ScopedLock lock(send_critsect_);
  const int32_t until = rtp_header_extension_map_.LengthUntilBlockStart(kRtpExtensionTransmissionTimeOffset);
  if (until < 0) return false;
  const int32_t block = 12 + 4 * header.numCsrcs;
  const int32_t element = block + until;
  if (length < element + 4 || header.headerLength < element + 4) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "Failed to update transmission time offset, invalid length.");
    return false;
  }
  if (ReadU16BigEndian(packet + block) != kRtpOneByteHeaderExtensionId) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_,
               "Failed to update transmission time offset, hdr extension not found.");
    return false;
  }
  uint8_t id = 0;
  if (rtp_header_extension_map_.GetId(kRtpExtensionTransmissionTimeOffset, &id) != 0) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "Failed to update transmission time offset, no id.");
    return false;
  }
  if (packet[element] != rtp_sender_cc::OneByteElementId(id)) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "Failed to update transmission time offset.");
    return false;
  }
  WriteU24BigEndian(packet + element + 1, static_cast<uint32_t>(time_diff_ms * 90));
  return true;
}

bool RTPSender::RewriteAbsoluteSendTime(uint8_t* packet, uint16_t length, const RtpHeader& header,
                                        int64_t now_ms) const {
  ScopedLock lock(send_critsect_);
  const int32_t until = rtp_header_extension_map_.LengthUntilBlockStart(kRtpExtensionAbsoluteSendTime);
  if (until < 0) return false;
  const int32_t block = 12 + 4 * header.numCsrcs;
  const int32_t element = block + until;
  if (length < element + 4 || header.headerLength < element + 4) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "Failed to update absolute send time, invalid length.");
    return false;
  }
  if (ReadU16BigEndian(packet + block) != kRtpOneByteHeaderExtensionId) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "Failed to update absolute send time, hdr extension not found.");
    return false;
  }
  uint8_t id = 0;
  if (rtp_header_extension_map_.GetId(kRtpExtensionAbsoluteSendTime, &id) != 0) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "Failed to update absolute send time, no id.");
    return false;
  }
  if (packet[element] != rtp_sender_cc::OneByteElementId(id)) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "Failed to update absolute send time.");
    return false;
  }
  WriteU24BigEndian(packet + element + 1, static_cast<uint32_t>(((now_ms << 18) / 1000) & 0xFFFFFF));
  return true;
}

// ---- padding ----

int32_t RTPSender::TimeToSendPadding(int32_t bytes) {
  int8_t payload_type = -1;
  uint32_t timestamp = 0;
  int64_t capture_time_ms = 0;
  {
    ScopedLock lock(send_critsect_);
    if (!sending_media_) return 0;
    // An RTX payload type of -1 keeps the media payload type.
    payload_type = (rtx_mode_ == kRtxOff || payload_type_rtx_ < 0) ? payload_type_
                                                                     : static_cast<int8_t>(payload_type_rtx_);
    timestamp = timestamp_;
    capture_time_ms = capture_time_ms_;
  }
  return SendPaddingPackets(payload_type, timestamp, capture_time_ms, bytes, kStorageNone, true);
}

bool RTPSender::SendPaddingForTargetBitrate(int8_t payload_type, uint32_t capture_timestamp,
                                            int64_t capture_time_ms) {
  uint32_t current = 0;
  {
    ScopedLock lock(send_critsect_);
    current = BitrateMeter::CurrentBitrate();
  }
  const uint16_t target = target_send_bitrate_.load();
  const int32_t deficit = static_cast<int32_t>(static_cast<int64_t>(target) * 1000 - current);
  if (deficit <= 0) return true;
  int32_t bytes = 0;
  if (current == 0) {
    bytes = deficit / 8 / 30;
  } else {
    bytes = deficit / 8 < 25 * target ? deficit / 8 : 25 * target;
  }
  Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "BWE: sender pad bitrate(current=%lu target=%lu diff=%ld byte=%ld)",
             static_cast<unsigned long>(current), static_cast<unsigned long>(target) * 1000,
             static_cast<long>(deficit), static_cast<long>(bytes));
  const int32_t sent =
      SendPaddingPackets(payload_type, capture_timestamp, capture_time_ms, bytes, kStorageNoRetransmit, false);
  return bytes - sent < 31;
}

int32_t RTPSender::SendPaddingPackets(int8_t payload_type, uint32_t capture_timestamp, int64_t capture_time_ms,
                                      int32_t bytes, PacketStorage storage, bool full_size) {
  {
    ScopedLock lock(send_critsect_);
    if (!sending_media_) return bytes;
  }
  int32_t sent = 0;
  while (bytes > 0) {
    int32_t wanted = bytes;
    if (wanted < 224) wanted = full_size ? 224 : ((wanted + 16) & 0xFFE0);
    if (wanted < 32) break;
    uint8_t buffer[IP_PACKET_SIZE];
    int32_t header_length = 0;
    uint16_t sequence_number = 0;
    {
      ScopedLock lock(send_critsect_);
      if (!last_packet_marker_bit_ || payload_type < 0) return sent;
      uint32_t ssrc = 0;
      if (rtx_mode_ == kRtxOff) {
        ssrc = ssrc_;
        sequence_number = sequence_number_++;
      } else {
        ssrc = ssrc_rtx_;
        sequence_number = sequence_number_rtx_++;
      }
      header_length = CreateRTPHeader(buffer, payload_type, ssrc, false, capture_timestamp, sequence_number,
                                      nullptr, 0);
    }
    const int32_t n = WritePaddingPayload(buffer, header_length, wanted);
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "BWE: sender pad send(byte=%ld TS=%lu SN=%u)", static_cast<long>(n),
               static_cast<unsigned long>(capture_timestamp), sequence_number);
    if (SendToNetwork(buffer, n, header_length, capture_time_ms, storage, PacedSender::kLowPriority) < 0) break;
    sent += n;
    bytes -= n;
  }
  return sent;
}

int32_t RTPSender::WritePaddingPayload(uint8_t* packet, int32_t header_length, int32_t bytes) const {
  const int32_t n = bytes < 224 ? bytes : 224;
  packet[0] |= 0x20;
  for (int32_t i = 0; i < n / 4; ++i) {
    WriteU32BigEndian(packet + header_length + 4 * i, static_cast<uint32_t>(rand()));
  }
  packet[header_length + n - 1] = static_cast<uint8_t>(n);
  return n;
}

// ---- media forwards ----

int32_t RTPSender::SendTelephoneEventOutband(uint8_t key, uint16_t time_ms, uint8_t level) {
  if (audio_ == nullptr) return -1;
  return audio_->SendTelephoneEvent(key, time_ms, level);
}

bool RTPSender::SendTelephoneEventActive(int8_t* telephone_event) const {
  if (audio_ == nullptr || telephone_event == nullptr) return false;
  return audio_->SendTelephoneEventActive(*telephone_event);
}

int32_t RTPSender::SetAudioPacketSize(uint16_t packet_size_samples) {
  if (audio_ == nullptr) return -1;
  return audio_->SetAudioPacketSize(packet_size_samples);
}

int32_t RTPSender::SetAudioLevelIndicationStatus(bool enable, uint8_t id) {
  if (audio_ == nullptr) return -1;
  return audio_->SetAudioLevelIndicationStatus(enable, id);
}

int32_t RTPSender::AudioLevelIndicationStatus(bool* enable, uint8_t* id) const {
  if (audio_ == nullptr || enable == nullptr || id == nullptr) return -1;
  return audio_->AudioLevelIndicationStatus(*enable, *id);
}

int32_t RTPSender::SetAudioLevel(uint8_t level_dbov) {
  if (audio_ == nullptr) return -1;
  return audio_->SetAudioLevel(level_dbov);
}

int32_t RTPSender::SetSendREDPayloadType(int8_t payload_type) {
  if (audio_ == nullptr) return -1;
  return audio_->SetRED(payload_type);
}

int32_t RTPSender::SendREDPayloadType(int8_t* payload_type) const {
  if (audio_ == nullptr || payload_type == nullptr) return -1;
  return audio_->RED(payload_type);
}

uint32_t RTPSender::CurrentSendFrequencyHz() const {
  if (audio_ == nullptr) return 90000;
  return audio_->AudioFrequency();
}

int32_t RTPSender::SetGenericFECStatus(bool enable, uint8_t payload_type_red, uint8_t payload_type_fec) {
  if (video_ == nullptr) return -1;
  return video_->SetGenericFECStatus(enable, payload_type_red, payload_type_fec);
}

int32_t RTPSender::GenericFECStatus(bool* enable, uint8_t* payload_type_red, uint8_t* payload_type_fec) const {
  if (video_ == nullptr || enable == nullptr || payload_type_red == nullptr || payload_type_fec == nullptr) return -1;
  return video_->GenericFECStatus(*enable, *payload_type_red, *payload_type_fec);
}

int32_t RTPSender::SetFecParameters(const FecProtectionParams* delta_params, const FecProtectionParams* key_params) {
  if (video_ == nullptr) return -1;
  return video_->SetFecParameters(delta_params, key_params);
}

int32_t RTPSender::SendRtpIntraRequest() {
  if (video_ == nullptr) return -1;
  return video_->SendRtpIntraRequest();
}

uint32_t RTPSender::VideoMaxBitrate() const { return video_ != nullptr ? video_->MaxBitrate() : 0; }

int32_t RTPSender::SelectiveRetransmissions() const {
  if (video_ == nullptr) return -1;
  return video_->SelectiveRetransmissions();
}

int32_t RTPSender::SetSelectiveRetransmissions(uint8_t settings) {
  if (video_ == nullptr) return -1;
  return video_->SetSelectiveRetransmissions(settings);
}

}  // namespace webrtc
