// The voice channel: receive path, playout extraction, send path with
// redundant audio, configuration and statistics.

#include "mnet_engine/mnet_voe.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "kit/trace.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"

namespace webrtc {

namespace mnet_voe_cc {

// Upper limit for the list size that EnableNack accepts; a larger request is ignored.
constexpr int kNackMaxListSize = 500;
constexpr int kStatusIntervalMs = 1000;
// 900000 ms is 15 minutes; a health pass writes the same lines as the status pass at another trace
// level.
constexpr int kHealthIntervalMs = 900000;
// SendFrame adds redundant packets for these two media kinds only, and only their frames enter the
// history.
constexpr int kRedFrameKindAudio = 1;
constexpr int kRedFrameKindAudioAlt = 2;
// The largest value of the 14-bit timestamp offset in a RED block header: 16383 ticks, about 341
// ms at 48000 Hz or 2047 ms at 8000 Hz.
constexpr uint16_t kRedMaxTimestampDiff = 0x3FFF;

// Compares only the length of word and ignores case, so a longer name that begins with word also
// matches.
bool NameStartsWith(const char* name, const char* word) { return strncasecmp(name, word, strlen(word)) == 0; }

// Payloads that SetSendCodec registers beside the speech codec, leaving codec_inst_ as it is.
bool SendNonSpeech(const char* name) {
  return NameStartsWith(name, "cn") || NameStartsWith(name, "red") || NameStartsWith(name, "telephone-event");
}

// telephone-event is not in this list, so SetReceiveCodec takes it through the same path as a
// speech codec.
bool ReceiveNonSpeech(const char* name) { return NameStartsWith(name, "cn") || NameStartsWith(name, "red"); }

// Whether the module receives this payload at its type already.
bool ReceivesPayload(ModuleRtpRtcpImpl* module, const VoiceCodec& codec) {
  int8_t pt = -1;
  return module->ReceivePayloadType(codec, &pt) == 0 && pt == codec.pltype;
}

// True when a comes after b, counting across the wrap: SeqNewer(2, 65534) holds, since 2 is four
// steps after 65534. Equal values are not newer.
bool SeqNewer(uint16_t a, uint16_t b) { return IsNewerSequenceNumber(a, b); }
bool TimestampNewer(uint32_t a, uint32_t b) { return IsNewerTimestamp(a, b); }

// The main packet of a received payload: only the fields playout uses.
Packet* MakePacket(const RtpHeader& from, const uint8_t* payload, size_t size, bool primary) {
  // The packet is allocated here and belongs to the caller, then to the list or buffer that takes
  // it. The payload is copied, so the module may reuse its own memory after the callback.
  Packet* packet = new Packet;
  packet->header.markerBit = from.markerBit;
  packet->header.payloadType = from.payloadType;
  packet->header.sequenceNumber = from.sequenceNumber;
  packet->header.timestamp = from.timestamp;
  packet->header.ssrc = from.ssrc;
  // Only the flag is copied, not the redundant block; OnReceivedPayloadData reads the block from
  // the original header.
  packet->header.extension.red.present = from.extension.red.present;
  packet->header.extension.audioLevel = from.extension.audioLevel;
  packet->payload.reset(new uint8_t[size]);
  memcpy(packet->payload.get(), payload, size);
  packet->payload_length = static_cast<int32_t>(size);
  packet->primary = primary;
  return packet;
}

}  // namespace mnet_voe_cc

using namespace mnet_voe_cc;

// ---- construction ----

MnetVoc::MnetVoc(int32_t channel_id, int32_t engine_id, ProcessThread* process_thread, Clock* clock)
    : engine_id_(engine_id),
      channel_id_(channel_id),
      channel_cs_(CriticalSectionWrapper::CreateCriticalSection()),
      process_thread_(process_thread),
      clock_(clock != nullptr ? clock : Clock::GetRealTimeClock()) {
  const int32_t id = TraceId();
  // CN serves as the mark for "no speech codec yet": SetSendCodec and SetReceiveCodec test for
  // that name before they replace codec_inst_.
  AudioCodecTable::Codec("CN", 48000, 1, &codec_inst_);
  decoder_frame_length_ = codec_inst_.pacsize;

  RtpRtcp::Config config;
  config.id = id;
  config.audio = true;
  config.clock = clock_;
  // The module calls back into this object for received payloads, messages, outgoing packets and
  // RTCP feedback, so the channel has to outlive the module.
  config.incoming_data = this;
  config.incoming_messages = this;
  config.outgoing_transport = this;
  config.rtcp_feedback = this;
  rtp_rtcp_.reset(new ModuleRtpRtcpImpl(config));
  rtp_rtcp_->SetTMMBRStatus(true);
  rtp_rtcp_->RegisterReceivePayload(codec_inst_);
  rtp_rtcp_->RegisterSendPayload(codec_inst_);

  rtp_header_parser_.reset(RtpHeaderReader::Create(id));
  // These extensions have fixed ids, so the parser recognises them before any are registered
  // through RegisterReceiveHeaderExtension.
  rtp_header_parser_->RegisterRtpHeaderExtension(kRtpExtensionRed, kRtpLegacyIdRed);
  rtp_header_parser_->RegisterRtpHeaderExtension(kRtpExtensionRtx, kRtpLegacyIdRtx);
  rtp_header_parser_->RegisterRtpHeaderExtension(kRtpExtensionRtcp, kRtpLegacyIdRtcp);
  rtp_header_parser_->RegisterRtpHeaderExtension(kRtpExtensionCsum, kRtpLegacyIdCsum);
  rtt_probe_.reset(new RttProbe(clock_, rtp_rtcp_.get(), engine_id_, channel_id_));
  encrypt_cs_.reset(CriticalSectionWrapper::CreateCriticalSection());
  decrypt_cs_.reset(CriticalSectionWrapper::CreateCriticalSection());
  // In use until the first call of SetExternalEncryption, which frees it.
  default_cipher_.reset(new MnetDefaultCipher);
  crypt_hook_ = default_cipher_.get();
  wake_event_.reset(EventWrapper::Create());

  // The buffer, the decoder database, the delay manager and the level filter are built before the
  // decision logic, which is handed plain pointers to them.
  packet_buffer_.reset(new PacketBuffer(kMaxPackets, kMaxPacketBytes, static_cast<uint32_t>(id)));
  decoder_database_.reset(new DecoderDatabase);
  static const struct {
    uint8_t type;
    int kind;
  } kDecoders[] = {{109, 23}, {9, 17}, {13, 20}, {98, 21}, {120, 29}, {0, 0}, {100, 26}, {11, 11}};
  for (const auto& d : kDecoders) decoder_database_->RegisterPayload(d.type, d.kind);

  AudioCodecTable::Codec("RED", 8000, 1, &red_codec_);
  red_payload_type_ = static_cast<uint8_t>(red_codec_.pltype);
  red_payloads_.reset(new uint8_t[static_cast<size_t>(kRedHistorySize) * kRedSlotBytes]());
  red_fragmentation_.VerifyAndAllocateFragmentationHeader(red_max_blocks_);
  ResetRedHistory();

  timestamp_scaler_.reset(new TimestampScaler(*decoder_database_));
  delay_peak_detector_.reset(new DelayPeakDetector(id));
  delay_manager_.reset(new DelayManager(id, kMaxPackets, delay_peak_detector_.get()));
  buffer_level_filter_.reset(new BufferLevelFilter(id));
  decision_logic_.reset(DecisionLogic::Create(id, codec_inst_.plfreq, output_size_samples_, kPlayoutOn,
                                              decoder_database_.get(), packet_buffer_.get(), delay_manager_.get(),
                                              buffer_level_filter_.get()));
  // This creates sync_buffer_ and expand_, which GetDecision uses without a null test. It has to
  // follow the creation of decision_logic_, since it ends by setting the rate there.
  if (codec_inst_.plfreq > 0 && codec_inst_.channels > 0)
    SetSampleRateAndChannels(codec_inst_.plfreq, codec_inst_.channels);

  const int64_t now = clock_->TimeInMilliseconds();
  // Starting the timers at the present time puts the first status pass one second after
  // construction and the first health pass 15 minutes after it.
  recv_status_ms_ = recv_health_ms_ = send_status_ms_ = send_health_ms_ = now;
  last_nack_ms_ = now;

  // Registration comes last because the thread may call Process as soon as a module is registered,
  // and by then every member it uses must exist.
  if (process_thread_ != nullptr) {
    process_thread_->RegisterModule(rtp_rtcp_.get());
    process_thread_->RegisterModule(this);
  }
  Trace::Add(kTraceError, kTraceVoice, id, "MnetVoc()");
}

MnetVoc::~MnetVoc() {
  // The channel and its module leave the thread before anything is freed, so no periodic pass can
  // meet a member that is gone.
  if (process_thread_ != nullptr) {
    process_thread_->DeRegisterModule(this);
    process_thread_->DeRegisterModule(rtp_rtcp_.get());
  }
  red_payloads_.reset();
  sync_buffer_.reset();
  buffer_level_filter_.reset();
  decision_logic_.reset();
  delay_manager_.reset();
  delay_peak_detector_.reset();
  expand_.reset();
  nack_.reset();
  packet_buffer_.reset();
  timestamp_scaler_.reset();
  decoder_database_->Remove(static_cast<uint8_t>(codec_inst_.pltype));
  decoder_database_.reset();
  // The probe holds a plain pointer to the module and is therefore freed before it.
  rtt_probe_.reset();
  rtp_header_parser_->DeregisterAllRtpHeaderExtensions();
  rtp_header_parser_.reset();
  rtp_rtcp_.reset();
  Trace::Add(kTraceError, kTraceVoice, TraceId(), "~MnetVoc()");
}

// ---- life cycle ----

int32_t MnetVoc::Init(bool send) {
  CriticalSectionScoped lock(channel_cs_.get());
  // This flag sets the channel's direction. Start and Stop switch the module's sending state only
  // when it is set, Process picks the send or the receive timers by it, and SendRtcp picks the
  // route of reports.
  sending_ = send;
  return 0;
}

// Clears the direction flag that Stop tests, so Stop has to run before Terminate for the module's
// sending state to be switched off.
int32_t MnetVoc::Terminate() {
  CriticalSectionScoped lock(channel_cs_.get());
  sending_ = false;
  return 0;
}

int32_t MnetVoc::Start() {
  CriticalSectionScoped lock(channel_cs_.get());
  if (sending_) {
    rtp_rtcp_->SetSendingMediaStatus(true);
    rtp_rtcp_->SetSendingStatus(true);
  }
  // encrypt_cs_ guards transport_. Where both locks are needed, channel_cs_ is taken first, here
  // as in Stop and SetRtpIns; the opposite order could deadlock.
  CriticalSectionScoped hold(encrypt_cs_.get());
  if (transport_ != nullptr) transport_->StartReceiving(500);
  return 0;
}

int32_t MnetVoc::Stop() {
  CriticalSectionScoped lock(channel_cs_.get());
  {
    // The inner scope releases encrypt_cs_ before the module is told to stop sending, so the
    // module is not called with that lock held.
    CriticalSectionScoped hold(encrypt_cs_.get());
    if (transport_ != nullptr) transport_->StopReceiving();
  }
  if (sending_) {
    rtp_rtcp_->SetSendingMediaStatus(false);
    rtp_rtcp_->SetSendingStatus(false);
  }
  return 0;
}

// Wakes a thread that is waiting in ExtractAudioFrame, which then returns -1. No channel lock is
// taken, so the call does not have to wait for other work on the channel.
int32_t MnetVoc::Abort() {
  wake_event_->Set();
  return 0;
}

// ---- receive path ----

// The received packet as the channel reads it: the caller's bytes, or the
// external hook's decryption of them in `out` (false: the hook refused them
// or wrote past the buffer).
bool MnetVoc::Decrypted(bool rtcp, const uint8_t* data, int32_t* length, uint8_t (&out)[kCryptBufferBytes],
                        const uint8_t** bytes) {
  // The lock is held across the hook call, so SetExternalEncryption cannot exchange the hook while
  // it is running.
  CriticalSectionScoped hold(decrypt_cs_.get());
  // With decryption off the result is true and neither bytes nor length is touched. Callers
  // therefore point bytes at the received data before the call.
  if (!decrypt_enabled_ || crypt_hook_ == nullptr) return true;
  // Goes in as the room in the output buffer and comes back as the number of bytes the hook
  // produced.
  int32_t out_length = kCryptBufferBytes;
  const int32_t r = rtcp ? crypt_hook_->DecryptRtcp(0, data, out, *length, &out_length)
                         : crypt_hook_->Decrypt(0, data, out, *length, &out_length);
  // An output of zero bytes counts as a failure, because an empty packet has nothing to parse.
  if (r < 0 || out_length <= 0) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(), "%s decryption failed", rtcp ? "RTCP" : "RTP");
    return false;
  }
  if (out_length > kCryptBufferBytes) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(),
               "%s: %d bytes is allocated as RTP decrytption output, external decryption used %d bytes. => memory "
               "is  now corrupted",
               rtcp ? "InsertRTCPPacket" : "InsertRTPPacket", kCryptBufferBytes, out_length);
    return false;
  }
  *bytes = out;
  *length = out_length;
  return true;
}

void MnetVoc::InsertRTPPacket(const uint8_t* data, int32_t length, const void* /*from*/, uint16_t /*from_port*/,
                              int64_t now_ms, uint32_t rebuilt, const RtpHeader* header) {
  CriticalSectionScoped lock(channel_cs_.get());
  const int32_t id = TraceId();
  // The module takes lengths as 16-bit values, so anything above 65535 is dropped before the casts
  // further down.
  if (data == nullptr || length <= 0 || length > 0xFFFF) return;
  uint8_t decrypted[kCryptBufferBytes];
  const uint8_t* bytes = data;
  if (!Decrypted(false, data, &length, decrypted, &bytes)) return;
  // A time of zero means that the caller has none, and the channel's clock is read instead.
  if (now_ms == 0) now_ms = clock_->TimeInMilliseconds();

  RtpHeader parsed;
  // A caller that has already parsed the packet can pass the header and save the second parse.
  if (header != nullptr) {
    parsed = *header;
  } else if (!rtp_header_parser_->Parse(bytes, length, &parsed)) {
    Trace::Add(kTraceDebug, kTraceVoice, id, "IncomingPacket invalid RTP header");
    return;
  }

  if (rebuilt != 0) {
    Trace::Add(kTraceStream, kTraceVoice, id, "Voc: Receive: ts=%lu sn=%u flag=%lu",
               static_cast<unsigned long>(parsed.timestamp), parsed.sequenceNumber,
               static_cast<unsigned long>(rebuilt));
    if (first_rebuilt_ms_ == 0) first_rebuilt_ms_ = now_ms;
  }
  // Happens once, on the first packet more than 4000 ms after the first rebuilt one. With the
  // first at 10000, a packet at 14000 does not trigger it and one at 14001 does. The flag keeps
  // later packets from repeating the reset.
  if (!fec_reset_done_ && first_rebuilt_ms_ != 0 && now_ms - first_rebuilt_ms_ > 4000) {
    Trace::Add(kTraceDebug, kTraceVoice, id, "JB: Soft reset (FEC take effect)");
    fec_reset_done_ = true;
    delay_manager_->SoftReset();
  }

  const RtpRtcpExtension& rtcp = parsed.extension.rtcp;
  // RTCP can arrive inside a header extension, the counterpart of what SendRtcp does on a sending
  // channel. It is handed over before the audio, and skipped when the packet also carries the rtx
  // element.
  if (rtcp.present && !parsed.extension.rtx.present) {
    // The parser fills both when it marks the element present.
    const uint32_t n = std::min<uint32_t>(rtcp.length, static_cast<uint32_t>(rtcp.data.size()));
    if (n > 0 && n <= 0xFFFF) {
      std::vector<uint8_t> copy(rtcp.data.begin(), rtcp.data.begin() + n);
      rtp_rtcp_->IncomingRtcpPacket(copy.data(), static_cast<uint16_t>(n), now_ms);
    }
  }
  // The module may rewrite bytes in place (its checksum check does): it
  // works on a copy, never on the caller's buffer.
  std::vector<uint8_t> heap_copy;
  // When decryption ran, the packet already sits in this buffer and can be changed freely.
  // Otherwise the same stack space holds the copy, and the heap is used only for packets larger
  // than kCryptBufferBytes.
  uint8_t* packet = decrypted;
  if (bytes != decrypted) {
    if (length <= kCryptBufferBytes) {
      memcpy(decrypted, bytes, static_cast<size_t>(length));
    } else {
      heap_copy.assign(bytes, bytes + length);
      packet = heap_copy.data();
    }
  }
  // The module returns the audio through OnReceivedPayloadData, which takes channel_cs_ again; the
  // lock has to be recursive for this.
  rtp_rtcp_->IncomingRtpPacket(packet, static_cast<uint16_t>(length), &parsed, now_ms, static_cast<int32_t>(rebuilt));
}

void MnetVoc::InsertRTCPPacket(const uint8_t* data, int32_t length, const void* /*from*/, uint16_t /*from_port*/,
                               int64_t now_ms, uint32_t /*flag*/) {
  CriticalSectionScoped lock(channel_cs_.get());
  const int32_t id = TraceId();
  // The same limits as for RTP: the length must fit the module's 16-bit parameter.
  if (data == nullptr || length <= 0 || length > 0xFFFF) return;
  uint8_t decrypted[kCryptBufferBytes];
  const uint8_t* bytes = data;
  if (!Decrypted(true, data, &length, decrypted, &bytes)) return;
  // The module may parse in place: hand it a copy of what the caller gave.
  std::vector<uint8_t> copy(bytes, bytes + length);
  rtp_rtcp_->IncomingRtcpPacket(copy.data(), static_cast<uint16_t>(length), now_ms);
}

int32_t MnetVoc::OnReceivedPayloadData(const uint8_t* payload, uint16_t size, const RtpPacketInfo* info,
                                       int64_t now_ms) {
  CriticalSectionScoped lock(channel_cs_.get());
  const int32_t id = TraceId();
  // Null or empty payloads are refused before MakePacket, which copies without a test of its own.
  if (payload == nullptr) {
    Trace::Add(kTraceError, kTraceVoice, id, "payloadData is NULL");
    return -1;
  }
  if (size == 0) {
    Trace::Add(kTraceError, kTraceVoice, id, "payloadSize is 0");
    return -1;
  }
  if (info == nullptr) return -1;
  if (now_ms == 0) now_ms = clock_->TimeInMilliseconds();
  const RtpHeader& header = info->header;
  const RtpRedExtension& red = header.extension.red;
  const bool retransmitted = header.extension.rtx.present;

  // 2. What kind of stream this is, from its first ten packets.
  if (stream_kind_ == 0 && classified_count_ < 10) {
    ++classified_count_;
    // One packet with redundant audio among the first ten settles the kind as 3 at once.
    if (red.present) {
      stream_kind_ = 3;
    } else {
      if (header.markerBit) ++marked_count_;
      // After ten packets without redundant audio the kind is 2 if all ten had the marker bit and
      // 1 otherwise, so nine marked packets and one unmarked give 1. Step 7 treats kind 1
      // differently when it judges late packets.
      if (classified_count_ == 10) stream_kind_ = marked_count_ == 10 ? 2 : 1;
    }
  }

  // 3. A probe answer is a round-trip sample and goes no further.
  if (nack_enabled_) {
    if (!red.present) {
      // A nonzero result means that the sequence number answered a probe, so the payload is not
      // audio and must not reach the buffer.
      const int32_t r = rtt_probe_->OnReceivedAck(header.sequenceNumber, static_cast<uint64_t>(now_ms));
      if (r != 0) {
        // A smoothed value, one fifth new sample and four fifths old value: with 100 stored, a
        // sample of 200 gives 40 + 80 = 120 ms.
        rtt_ms_ = static_cast<uint32_t>(r * 0.2 + rtt_ms_ * 0.8);
        return 0;
      }
    }
    // The NACK list learns of the packet before the late check in step 7, so a packet that is
    // dropped there is still known to have arrived.
    if (nack_) nack_->UpdateLastReceivedPacket(header.sequenceNumber, header.timestamp);
  }

  // 4. The main packet.
  PacketList list;
  Packet* main_packet = MakePacket(header, payload, size, !red.present);
  // The list holds plain pointers and owns them until the buffer takes them; each way out of this
  // method below this line has to free what is left.
  list.push_back(main_packet);
  if (Trace::ShouldAdd(kTraceStream, kTraceVoice, id)) {
    Trace::Add(kTraceStream, kTraceVoice, id,
               "Voc: Receive: type=%s ssrc=0x%x pt=%u ts=%lu sn=%u marker=%u size=%u now=%lld rtxTag=%d",
               red.present ? "red1" : "normal", header.ssrc, header.payloadType,
               static_cast<unsigned long>(header.timestamp), header.sequenceNumber, header.markerBit ? 1u : 0u,
               static_cast<unsigned>(size), static_cast<long long>(now_ms), retransmitted ? 1 : 0);
  }
  // A copy is needed because the packet itself may be deleted in step 7 or handed to the buffer in
  // step 8, while later steps still read its header.
  const RtpHeader main_header = main_packet->header;
  bool update_wanted = true;

  // 5. The older frame the redundant-audio element carries.
  if (red.present && red.blockLength > 0 && !red.data.empty()) {
    RtpHeader second;
    second.markerBit = red.markerBit;
    second.payloadType = red.payloadType;
    second.sequenceNumber = static_cast<uint16_t>(header.sequenceNumber - red.seqNumOffset);
    second.timestamp = header.timestamp - red.timestampOffset;
    second.ssrc = header.ssrc;
    second.extension.red.present = true;
    // Takes the smaller of the announced and the stored length, so the copy never reads past the
    // data that is there.
    const size_t n = std::min<size_t>(red.blockLength, red.data.size());
    list.push_back(MakePacket(second, red.data.data(), n, false));
    Trace::Add(kTraceStream, kTraceVoice, id,
               "Voc: Receive: type=red2 ssrc=0x%x pt=%u ts=%lu sn=%u marker=%u size=%u now=%lld", second.ssrc,
               second.payloadType, static_cast<unsigned long>(second.timestamp), second.sequenceNumber,
               second.markerBit ? 1u : 0u, static_cast<unsigned>(n), static_cast<long long>(now_ms));
    // The recovered frame counts as received as well, so it need not be asked for again.
    if (nack_enabled_ && nack_) nack_->UpdateLastReceivedPacket(second.sequenceNumber, second.timestamp);
  }

  // 6. The first packet of a stream restarts the buffer and playout.
  if (first_packet_) {
    // The order matters here. SetSampleRateAndChannels replaces sync_buffer_, so the end timestamp
    // can be set only afterwards. new_codec_ then makes the next GetDecision reset the delay state
    // and start from the front packet.
    rtcp_stats_.Init(main_header.sequenceNumber, codec_inst_.plfreq > 0 ? codec_inst_.plfreq : 8000);
    packet_buffer_->Flush();
    SetSampleRateAndChannels(codec_inst_.plfreq, codec_inst_.channels);
    if (sync_buffer_) sync_buffer_->set_end_timestamp(main_header.timestamp);
    timestamp_scaler_->Reset();
    new_codec_ = true;
    first_packet_ = false;
  }

  // 7. Packets that playout has already passed.
  bool have_late = false;
  uint16_t late_seq = 0;
  uint32_t late_ts = 0;
  // Zero means that nothing has been extracted yet, in which case no packet can be late.
  if (last_extracted_timestamp_ != 0) {
    for (auto it = list.begin(); it != list.end();) {
      Packet* p = *it;
      const uint16_t seq = p->header.sequenceNumber;
      const uint32_t ts = p->header.timestamp;
      bool keep;
      if (TimestampNewer(ts, last_extracted_timestamp_)) {
        // With a newer timestamp, kind 1 is kept whatever its sequence number is; the other kinds
        // must also be newer by sequence number.
        keep = stream_kind_ == 1 || SeqNewer(seq, last_extracted_seq_);
      } else {
        // With a timestamp that playout has reached, a packet is kept only if its payload type is
        // RED and its sequence number is still ahead.
        keep = decoder_database_->IsRed(p->header.payloadType) && SeqNewer(seq, last_extracted_seq_);
      }
      if (keep) {
        ++it;
        continue;
      }
      Trace::Add(kTraceDebug, kTraceVoice, id, "Packet already extracted: ts=%lu decode=%lu",
                 static_cast<unsigned long>(ts), static_cast<unsigned long>(last_extracted_timestamp_));
      // RecordSkipped noted this number as lost when playout stepped over it, so the packet is
      // late and not a plain duplicate.
      auto found = lost_seq_nums_.find(seq);
      if (found != lost_seq_nums_.end()) {
        Trace::Add(kTraceDebug, kTraceVoice, id, "JB Adjust: Recv (sn=%hu ts=%lu)", seq,
                   static_cast<unsigned long>(ts));
        // Of several late packets in one call the one with the oldest sequence number is kept for
        // step 12.
        if (!have_late || SeqNewer(late_seq, seq)) {
          have_late = true;
          late_seq = seq;
          late_ts = ts;
        }
        lost_seq_nums_.erase(found);
        lost_seq_num_ = static_cast<int8_t>(std::max(0, lost_seq_num_ - 1));
      }
      delete p;
      it = list.erase(it);
    }
  }

  // 8. Into the buffer.
  if (!list.empty()) {
    // Taken before the insert so that step 11 can tell how many packets were added.
    const int before = packet_buffer_->PacketCount();
    // Local copies: what the buffer may write back to them is not carried over to the channel.
    uint8_t current_type = static_cast<uint8_t>(codec_inst_.pltype);
    uint8_t current_cng = 0xFF;
    const int r = packet_buffer_->InsertPacketList(&list, *decoder_database_, &current_type, &current_cng);
    if (r == PacketBuffer::Flushed) {
      // A flush is not treated as an error: the method goes on and the statistics are still
      // updated.
      Trace::Add(kTraceError, kTraceVoice, id, "Packet buffer flushed");
    } else if (r == PacketBuffer::Duplicate) {
      // A duplicate must not count twice in the receive statistics or in the arrival times.
      update_wanted = false;
    } else if (r != PacketBuffer::Ok) {
      Trace::Add(kTraceError, kTraceVoice, id, "InsertPacketList fail");
      // On failure the packets that the buffer did not take are still owned by the list.
      PacketBuffer::DeleteAll(&list);
      return -1;
    }
    // 9.
    if (r == PacketBuffer::Ok && nack_enabled_ && !main_header.extension.red.present && !retransmitted)
      rtt_probe_->OnReceivedSequence(main_header.sequenceNumber);
    // 10.
    if (last_arrival_ms_ == 0 || last_arrival_ms_ > now_ms) last_arrival_ms_ = now_ms;
    // 11.
    if (update_wanted) {
      rtcp_stats_.Update(main_header.sequenceNumber, main_header.timestamp, static_cast<uint32_t>(now_ms));
      const int kind = decoder_database_->GetDecoderKind(main_header.payloadType);
      if (kind >= 0) delay_manager_->NoteDecoderType(kind);
      // Step 10 has made sure that the last arrival is not later than now, so the difference is 0
      // for the first packet and never negative.
      delay_manager_->AddElapsedTime(static_cast<int>(now_ms - last_arrival_ms_));
      const int fs = codec_inst_.plfreq > 0 ? codec_inst_.plfreq : 8000;
      const int state = delay_manager_->CngOrDtmfState();
      if (state == 0) {
        // One packet of 960 samples at 48000 Hz gives 960 * 1000 / 48000 = 20 ms. A flush can make
        // the count fall, hence the test for a positive value, and redundant audio is left out
        // because one call may then add two frames.
        const int samples = (packet_buffer_->PacketCount() - before) * decoder_frame_length_;
        if (samples > 0 && !main_header.extension.red.present &&
            samples != decision_logic_->PacketLengthSamples()) {
          decision_logic_->SetPacketLengthSamples(samples);
          delay_manager_->SetPacketAudioLength(samples * 1000 / fs);
        }
        if (TimestampNewer(main_header.timestamp, last_extracted_timestamp_) || new_codec_)
          delay_manager_->Update(main_header.sequenceNumber, main_header.timestamp, fs, 1);
      } else if (state == -1) {
        // After comfort noise or a telephone event the arrival count is restarted, and this packet
        // is not passed to Update.
        delay_manager_->SetCngOrDtmfState(0);
        delay_manager_->RestartArrivalCount();
      }
      last_arrival_ms_ = now_ms;
      // Both fields at zero mean that nothing has been received. Otherwise only a newer timestamp
      // moves them, so a reordered packet cannot set back the figure that GetDelayEstimate uses.
      if ((newest_received_seq_ == 0 && newest_received_timestamp_ == 0) ||
          TimestampNewer(main_header.timestamp, newest_received_timestamp_)) {
        newest_received_seq_ = main_header.sequenceNumber;
        newest_received_timestamp_ = main_header.timestamp;
      }
    }
  }

  // 12. A packet playout gave up on: its late arrival still teaches the
  // delay manager, with more weight.
  if (have_late) {
    Trace::Add(kTraceDebug, kTraceVoice, id, "JB Adjust: Update (sn=%hu ts=%lu)", late_seq,
               static_cast<unsigned long>(late_ts));
    // The last argument is 16 for a late packet and 1 for a normal one in step 11.
    delay_manager_->Update(late_seq, late_ts, codec_inst_.plfreq > 0 ? codec_inst_.plfreq : 8000, 16);
  }

  // 13. Forget lost numbers far behind the newest packet.
  const uint16_t base = static_cast<uint16_t>(main_header.sequenceNumber - 64);
  // The set is walked from its lowest number and the walk ends at the first one newer than base.
  // For a main packet 1000, base is 936: entries 930 and 936 are dropped and 937 ends the loop.
  for (auto it = lost_seq_nums_.begin(); it != lost_seq_nums_.end();) {
    if (SeqNewer(*it, base)) break;
    Trace::Add(kTraceDebug, kTraceVoice, id, "JB Adjust: Missing (base=%hu sn=%hu)", main_header.sequenceNumber,
               *it);
    it = lost_seq_nums_.erase(it);
    lost_seq_num_ = static_cast<int8_t>(std::max(0, lost_seq_num_ - 1));
  }

  // Frees whatever the buffer did not take over, for example a duplicate that is still in the
  // list.
  PacketBuffer::DeleteAll(&list);
  return 0;
}

// Notes the numbers between the last extracted packet and s as lost. With 10 extracted last and s
// = 14, n is 4 and the loop inserts 13, 12 and 11. Across the wrap, 65534 followed by 1 gives n =
// 3 and the numbers 0 and 65535.
void MnetVoc::RecordSkipped(uint16_t s) {
  if (last_extracted_seq_ == 0 || last_extracted_timestamp_ == 0) return;
  if (s == static_cast<uint16_t>(last_extracted_seq_ + 1)) return;
  int n = static_cast<uint16_t>(s - last_extracted_seq_);
  // For a long gap only the numbers closest to s are kept, since the loop counts backwards from s.
  if (n > max_lost_seq_num_) n = max_lost_seq_num_;
  for (int i = 1; i < n; ++i) {
    ++lost_seq_num_;
    // At the limit the numerically lowest entry makes room for the new one, and the count is taken
    // back by one.
    if (lost_seq_num_ > kMaxLostSeqNums) {
      if (!lost_seq_nums_.empty()) lost_seq_nums_.erase(lost_seq_nums_.begin());
      --lost_seq_num_;
    }
    lost_seq_nums_.insert(static_cast<uint16_t>(s - i));
  }
}

// ---- RtpReceiveObserver ----

int32_t MnetVoc::CreateDecoder(int32_t, int8_t, const char[kRtpPayloadNameSize], uint32_t, uint8_t, uint32_t) {
  return 0;
}
void MnetVoc::PacketTimedOut(int32_t) {}
void MnetVoc::FirstPacketReceived(int32_t, int32_t) {}
void MnetVoc::AliveStateReport(int32_t, RtpAliveState) {}
void MnetVoc::RemoteSsrcChanged(int32_t id, uint32_t ssrc) { OnRemoteSsrcChanged(id, ssrc); }
void MnetVoc::RemoteCsrcChanged(int32_t, uint32_t, bool) {}

// Sequence numbers and timestamps of a new sender have no relation to those of the old one.
// Buffered packets, the loss list, the delay average and the NACK history are therefore dropped
// together.
void MnetVoc::OnRemoteSsrcChanged(int32_t /*id*/, uint32_t ssrc) {
  CriticalSectionScoped lock(channel_cs_.get());
  Trace::Add(kTraceWarning, kTraceVoice, TraceId(), "Remote SSRC changed to %d. Reset channel state",
             static_cast<int>(ssrc));
  if (rtp_rtcp_) {
    rtp_rtcp_->ResetReceiveDataCountersRTP();
    rtp_rtcp_->ResetStatisticsRTP();
  }
  if (packet_buffer_) packet_buffer_->Flush();
  delay_estimate_ms_ = 0;
  newest_received_seq_ = 0;
  newest_received_timestamp_ = 0;
  // Zero is the mark for "nothing extracted" that step 7, RecordSkipped and TakeExtracted test.
  // Without this, the packets of the new sender would be compared with the old positions and might
  // be thrown away as late.
  last_extracted_timestamp_ = 0;
  last_extracted_seq_ = 0;
  max_lost_seq_num_ = kMaxLostSeqNums;
  lost_seq_num_ = 0;
  lost_seq_nums_.clear();
  if (nack_) nack_->Reset();
}

// ---- RtcpFeedbackObserver: a voice channel does nothing with these ----

void MnetVoc::OnReceivedApp(int32_t, uint8_t, uint32_t, uint16_t, const uint8_t*) {}
void MnetVoc::OnReceivedVoipMetric(int32_t, const VoipMetricRecord*) {}
void MnetVoc::OnRtcpTimeout(int32_t) {}
void MnetVoc::OnReceivedSenderReport(int32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void MnetVoc::OnReceivedReceiverReport(int32_t, uint32_t) {}

// ---- periodic work ----

int32_t MnetVoc::TimeUntilNextProcess() {
  CriticalSectionScoped lock(channel_cs_.get());
  const int64_t now = clock_->TimeInMilliseconds();
  int64_t result = 0x7FFFFFFF;
  const bool sending = sending_;
  // Only a receiving channel asks for retransmissions, so the NACK deadline is left out while
  // sending.
  if (!sending && nack_enabled_ && rtp_rtcp_->NACK() != 0)
    result = std::max<int64_t>(0, last_nack_ms_ + nack_interval_ms_ - now);
  const int64_t status = sending ? send_status_ms_ : recv_status_ms_;
  const int64_t health = sending ? send_health_ms_ : recv_health_ms_;
  const int64_t d = std::max<int64_t>(0, std::min(status + kStatusIntervalMs - now, health + kHealthIntervalMs - now));
  result = std::min(result, d);
  return static_cast<int32_t>(result);
}

int32_t MnetVoc::Process() {
  CriticalSectionScoped lock(channel_cs_.get());
  const int64_t now = clock_->TimeInMilliseconds();
  const bool sending = sending_;
  if (!sending && nack_enabled_ && nack_ && rtp_rtcp_->NACK() != 0 && now - last_nack_ms_ >= nack_interval_ms_) {
    // The time is noted before the work, whether or not there is anything to ask for, so an empty
    // list also waits for a whole interval.
    last_nack_ms_ = now;
    std::vector<uint16_t> list = nack_->GetNackList(40, now);
    if (!list.empty()) rtp_rtcp_->SendNACK(list.data(), static_cast<uint16_t>(list.size()));
    // A probe goes out on each NACK pass, even when no packet is missing; its answer comes back in
    // step 3 of OnReceivedPayloadData.
    rtt_probe_->SendProbe(0);
  }
  // References, so that the lines below change the timer of the current direction and leave the
  // other one alone.
  int64_t& status = sending ? send_status_ms_ : recv_status_ms_;
  int64_t& health = sending ? send_health_ms_ : recv_health_ms_;
  bool pass = false;
  bool health_pass = false;
  if (now - status >= kStatusIntervalMs) {
    status = now;
    pass = true;
  }
  // When both intervals run out together, one pass is made, at the health level.
  if (now - health >= kHealthIntervalMs) {
    health = now;
    pass = true;
    health_pass = true;
  }
  if (pass) StatusPass(now, health_pass);
  return 0;
}

void MnetVoc::StatusPass(int64_t now, bool health) {
  const uint32_t level = health ? kTraceHealthInfo : kTraceStateInfo;
  const int32_t id = TraceId();
  if (!sending_) {
    Trace::Add(level, kTraceVoice, id, "RTT: rtt=%u", rtt_ms_);
    int packet_rate = 0;
    int byte_rate = 0;
    packet_buffer_->IncomingRateStatistics(&packet_rate, &byte_rate, now);
    // True only if at least one packet was extracted and all of them were normal. Expand and
    // preemptive expand take no packet and so do not show up in extract_all_, which is why they
    // are tested on their own.
    const unsigned all_normal =
        extract_all_ > 0 && extract_normal_ == extract_all_ && extract_expand_ == 0 && extract_preemptive_ == 0;
    Trace::Add(level, kTraceVoice, id,
               "Audio extract status: all=%lu normal=%lu preemptive=%lu accelerate=%lu expand=%lu merge=%lu "
               "allNormal=%u",
               static_cast<unsigned long>(extract_all_), static_cast<unsigned long>(extract_normal_),
               static_cast<unsigned long>(extract_preemptive_), static_cast<unsigned long>(extract_accelerate_),
               static_cast<unsigned long>(extract_expand_), static_cast<unsigned long>(extract_merge_), all_normal);
    // The counters of the period are added to the totals before they are cleared; GetJitterFigures
    // relies on total plus current staying the same across this pass.
    extract_total_all_ += extract_all_;
    extract_total_normal_ += extract_normal_;
    extract_total_preemptive_ += extract_preemptive_;
    extract_total_expand_ += extract_expand_;
    extract_total_accelerate_ += extract_accelerate_;
    extract_total_merge_ += extract_merge_;
    extract_all_ = extract_normal_ = extract_preemptive_ = extract_expand_ = extract_accelerate_ = extract_merge_ = 0;
    // The target and the filtered level carry eight fractional bits, so 512 is printed as 2.
    Trace::Add(level, kTraceVoice, id, "Audio JB status: render=%ld current=%ld buffer=%ld",
               static_cast<long>(delay_manager_->TargetLevel(static_cast<int>(level)) >> 8),
               static_cast<long>(buffer_level_filter_->FilteredLevel() >> 8),
               static_cast<long>(packet_buffer_->PacketCount()));
    const uint32_t remote = rtp_rtcp_->RemoteSSRC();
    char cname[256] = {};
    rtp_rtcp_->RemoteCNAME(remote, cname);
    // Makes sure that the text ends inside the array before it is printed with %s.
    cname[sizeof cname - 1] = 0;
    Trace::Add(level, kTraceVoice, id, "AVS: Remote sender ssrc %lu cname %s", static_cast<unsigned long>(remote),
               cname);
    // Refreshes the sender reports that RtpToNtp works from, so the mapping to NTP time moves on
    // once per status pass.
    SyncReadSenderReport(&sync_measurements_, rtp_rtcp_.get(), id);
    bool rtx = false;
    uint32_t rtx_ssrc = 0;
    int32_t rtx_type = 0;
    rtp_rtcp_->RtxReceiveStatus(&rtx, &rtx_ssrc, &rtx_type);
    Trace::Add(level, kTraceVoice, id, "RTP RTX Receive status: enable=%u ssrc=%lu payloadType=%d", rtx ? 1u : 0u,
               static_cast<unsigned long>(rtx_ssrc), rtx_type);
  } else {
    Trace::Add(level, kTraceVoice, id, "RED send status: enable=%d count=%lu", red_enabled_ ? 1 : 0,
               static_cast<unsigned long>(red_count_));
    std::list<RTCPReportBlock> blocks;
    if (rtp_rtcp_->RemoteRTCPStat(&blocks) == 0) {
      for (const RTCPReportBlock& b : blocks)
        Trace::Add(level, kTraceVoice, id, "RTP send status: Remote ssrc=%lu lost(frac=%u cum=%lu)",
                   static_cast<unsigned long>(b.remoteSSRC), static_cast<unsigned>(b.fractionLost),
                   static_cast<unsigned long>(b.cumulativeLost));
    }
    std::map<uint32_t, RemoteRtcpStat> remotes;
    if (rtp_rtcp_->RemoteRTCPStat(&remotes) == 0) {
      for (const auto& [ssrc, stat] : remotes) {
        // A remote that has sent no REMB has no valid figures to print.
        if (!stat.rembValid) continue;
        Trace::Add(level, kTraceVoice, id, "RTP send status: Remote ssrc=%lu remb(bitrate=%lu numSSRC=%u mediaSSRC=%lu)",
                   static_cast<unsigned long>(ssrc), static_cast<unsigned long>(stat.rembBitrate),
                   static_cast<unsigned>(stat.rembSsrcCount),
                   static_cast<unsigned long>(stat.rembSsrcCount > 0 ? stat.rembSsrcs[0] : 0));
      }
    }
    int32_t mode = 0;
    uint32_t rtx_ssrc = 0;
    int32_t rtx_type = 0;
    rtp_rtcp_->RtxSendStatus(&mode, &rtx_ssrc, &rtx_type);
    Trace::Add(level, kTraceVoice, id, "RTP RTX send status: mode=%lu ssrc=%lu payloadType=%d",
               static_cast<unsigned long>(mode), static_cast<unsigned long>(rtx_ssrc), rtx_type);
  }
}

// ---- playout extraction ----

void MnetVoc::SetSampleRateAndChannels(int32_t fs_hz, int32_t channels) {
  // An unsupported rate or channel count is ignored without a report, and the previous set-up
  // stays in place.
  if ((fs_hz != 8000 && fs_hz != 16000 && fs_hz != 32000 && fs_hz != 48000) || channels < 1) return;
  codec_inst_.plfreq = fs_hz;
  // For 48000 Hz the multiplier is 6, and with output_ms_ at 20 one output block is 20 * 8 * 6 =
  // 960 samples.
  fs_mult_ = fs_hz / 8000;
  output_size_samples_ = output_ms_ * 8 * fs_mult_;
  decoder_frame_length_ = output_size_samples_;
  last_mode_ = kModeNormal;
  std::unique_ptr<SyncBuffer> sync(
      new SyncBuffer(static_cast<size_t>(channels), static_cast<size_t>(fs_mult_) * 5760));
  std::unique_ptr<Expand> expand(new Expand(nullptr, sync.get(), nullptr, fs_hz, static_cast<size_t>(channels)));
  const size_t overlap = expand->overlap_length();
  // Moves the read position back by the overlap, and stops at 0 because the unsigned subtraction
  // would wrap.
  sync->set_next_index(sync->next_index() >= overlap ? sync->next_index() - overlap : 0);
  // Expand keeps a plain pointer to its sync buffer. The old Expand is therefore replaced first,
  // while the buffer it points to still exists.
  expand_ = std::move(expand);
  sync_buffer_ = std::move(sync);
  decision_logic_->SetSampleRate(fs_hz, output_size_samples_);
}

// Moves the playout position to this packet and records the numbers that were skipped on the way.
// The extraction methods call it for each packet they take.
void MnetVoc::TakeExtracted(Packet* packet, bool trace) {
  const uint16_t s = packet->header.sequenceNumber;
  if (trace) {
    Trace::Add(kTraceDebug, kTraceVoice, TraceId(), "JB Extract: sn=%u ts=%lu", s,
               static_cast<unsigned long>(packet->header.timestamp));
  }
  // A position of zero means that no packet has been taken yet, so the first one does not count as
  // a gap.
  if (s != static_cast<uint16_t>(last_extracted_seq_ + 1) && last_extracted_seq_ != 0 &&
      last_extracted_timestamp_ != 0) {
    if (trace) {
      Trace::Add(kTraceDebug, kTraceVoice, TraceId(), "JB Adjust: Sample (sn %hu ~ %hu)",
                 static_cast<uint16_t>(last_extracted_seq_ + 1), static_cast<uint16_t>(s - 1));
    }
    RecordSkipped(s);
  }
  // Has to come after RecordSkipped, which measures the gap from the old position.
  last_extracted_seq_ = s;
  last_extracted_timestamp_ = packet->header.timestamp;
}

// Moves up to count packets from the buffer to list and returns how many. An empty buffer gives
// -1. The packets then belong to the caller.
int32_t MnetVoc::ExtractFrames(int32_t count, PacketList* list) {
  CriticalSectionScoped lock(channel_cs_.get());
  if (list == nullptr || packet_buffer_->FrontHeader() == nullptr) return -1;
  int32_t taken = 0;
  for (;;) {
    int discarded = 0;
    Packet* packet = packet_buffer_->GetNextPacket(&discarded);
    if (packet == nullptr) break;
    list->push_back(packet);
    ++taken;
    TakeExtracted(packet, true);
    // The test follows the extraction, so at least one packet is taken even when count is 0.
    if (taken >= count) break;
    const RtpHeader* next = packet_buffer_->FrontHeader();
    if (next == nullptr) break;
    // With NACK on, the run stops in front of a gap, which leaves the missing packet a chance to
    // arrive by retransmission.
    if (nack_enabled_ && next->sequenceNumber != static_cast<uint16_t>(last_extracted_seq_ + 1)) break;
  }
  // Tells the NACK list how far playout has come, so that it can stop asking for packets behind
  // that point.
  if (nack_enabled_ && nack_) nack_->UpdateLastDecodedPacket(last_extracted_seq_, last_extracted_timestamp_);
  return taken;
}

// Takes the front packet without asking the decision logic, and leaves the operation counters and
// the pacing as they are. The caller owns the packet.
Packet* MnetVoc::ExtractPacket() {
  CriticalSectionScoped lock(channel_cs_.get());
  if (packet_buffer_->FrontHeader() == nullptr) return nullptr;
  int discarded = 0;
  Packet* packet = packet_buffer_->GetNextPacket(&discarded);
  if (packet == nullptr) return nullptr;
  TakeExtracted(packet, false);
  if (nack_enabled_ && nack_) nack_->UpdateLastDecodedPacket(last_extracted_seq_, last_extracted_timestamp_);
  return packet;
}

// Asks the decision logic for the next operation, records the mode and the counters, and takes a
// packet when the operation needs one. A result of 0 with an unchanged list is normal, for example
// after an expand.
int32_t MnetVoc::GetDecision(int32_t* operation, PacketList* list) {
  CriticalSectionScoped lock(channel_cs_.get());
  if (operation == nullptr || list == nullptr) return -1;
  *operation = kUndefined;
  // Kept so that the paths that take no packet can put the end timestamp back after it has been
  // moved below.
  const uint32_t end = sync_buffer_->EndTimestamp();
  // While a new stream is starting, the end timestamp may not fit its packets yet, and discarding
  // by it could throw away good ones.
  if (!new_codec_) packet_buffer_->DiscardOldPackets(end);
  const RtpHeader* header = packet_buffer_->FrontHeader();
  // A front packet that directly follows the last one by sequence number is treated as due now,
  // even if its timestamp has jumped.
  if (header != nullptr && header->sequenceNumber == static_cast<uint16_t>(last_extracted_seq_ + 1))
    sync_buffer_->set_end_timestamp(header->timestamp);
  if (last_mode_ == kModeAccelerate || last_mode_ == kModeAccelerateOther || last_mode_ == kModePreemptiveExpand ||
      last_mode_ == kModePreemptiveExpandOther)
    decision_logic_->SetSampleMemory(0);
  bool reset_decoder = false;
  Operation op = decision_logic_->GetDecision(*sync_buffer_, *expand_, decoder_frame_length_, header, last_mode_,
                                              false, &reset_decoder);
  decision_logic_->NoteExpandDecision(op == kExpand);
  // Restarts playout from the front packet. Any operation except comfort noise becomes a normal
  // one, and the levels and delays learned so far are reset. With an empty buffer new_codec_ stays
  // set, so the restart is tried again on the next call.
  if (new_codec_ || op == kUndefined) {
    if (header == nullptr) {
      sync_buffer_->set_end_timestamp(end);
      return -1;
    }
    if (op != kRfc3389Cng) op = kNormal;
    sync_buffer_->set_end_timestamp(header->timestamp);
    new_codec_ = false;
    decision_logic_->SoftReset();
    buffer_level_filter_->Reset();
    delay_manager_->Reset();
    // Set again after the reset, from the playout mode that the decision logic holds.
    delay_manager_->SetStreamingMode(decision_logic_->PlayoutMode() == kPlayoutStreaming);
  }
  *operation = op;
  switch (op) {
    case kNormal:
      last_mode_ = kModeNormal;
      ++extract_normal_;
      break;
    case kMerge:
      last_mode_ = kModeMerge;
      ++extract_merge_;
      break;
    case kExpand:
      // No packet is consumed, so the end goes back to where it was and the front packet stays for
      // the next round.
      sync_buffer_->set_end_timestamp(end);
      last_mode_ = kModeExpand;
      ++extract_expand_;
      return 0;
    case kAccelerate:
      decision_logic_->SetPrevTimeScale(true);
      last_mode_ = kModeAccelerate;
      // Goes on to take a packet like a normal operation; ExtractAudioFrame then asks for another
      // decision, so one output period uses up more than one packet.
      ++extract_accelerate_;
      break;
    case kPreemptiveExpand:
      decision_logic_->SetPrevTimeScale(true);
      sync_buffer_->set_end_timestamp(end);
      last_mode_ = kModePreemptiveExpand;
      ++extract_preemptive_;
      return 0;
    case kRfc3389Cng:
    case kOffNoPacket:
    case kOffFuturePacket:
    case kFaxNoPacket:
    case kFaxFuturePacket:
      // These operations leave last_mode_ as it was and have no counter of their own.
      break;
    default:
      // Comfort-noise continuation and telephone events are never asked
      // for by this channel.
      return 0;
  }
  // The four excluded operations go with a missing packet or one that lies in the future, so the
  // buffer is left alone.
  if (header != nullptr && op != kOffNoPacket && op != kOffFuturePacket && op != kFaxNoPacket &&
      op != kFaxFuturePacket) {
    if (op != kRfc3389Cng) decision_logic_->StopCng();
    decision_logic_->SetGeneratedNoiseSamples(0);
    // The list may already hold packets from earlier accelerate rounds. The old size marks the
    // first new one, whose timestamp becomes the end.
    const size_t had = list->size();
    const int32_t n = ExtractFrames(1, list);
    if (n < 0) {
      sync_buffer_->set_end_timestamp(end);
      return -1;
    }
    if (list->size() > had) {
      auto first = list->begin();
      std::advance(first, static_cast<long>(had));
      sync_buffer_->set_end_timestamp((*first)->header.timestamp);
    }
    // Counts packets and not decisions, so operations that take none do not raise it.
    extract_all_ += static_cast<uint32_t>(n);
  }
  if (op == kAccelerate) {
    decision_logic_->SetSampleMemory(0);
    decision_logic_->SetPrevTimeScale(true);
  }
  return 0;
}

int32_t MnetVoc::ExtractAudioFrame(PacketList* list, int32_t* wait_budget_ms) {
  if (list == nullptr || wait_budget_ms == nullptr) return -1;
  // Entered and left by hand because the lock must be free during the waits below. Each return
  // after this point has to leave it first.
  channel_cs_->Enter();
  const int32_t id = TraceId();
  int64_t now = clock_->TimeInMilliseconds();
  int64_t diff = now - last_extract_ms_;
  Trace::Add(kTraceDebug, kTraceVoice, id, "JB Extract: now=%lld", static_cast<long long>(now));
  int64_t count = 1;
  if (last_extract_ms_ != 0) {
    // Called before the period is over: with output_ms_ at 20, the last frame at 1000 and now
    // 1012, diff is 12 and the wait is 8 ms.
    if (diff < output_ms_) {
      const int64_t wait = output_ms_ - diff;
      // The wait can exceed a whole period only if diff is negative, that is, if the clock has
      // gone backwards.
      if (wait > output_ms_) {
        Trace::Add(kTraceError, kTraceVoice, id, "JB Extract: BUG found!! (now=%lld last=%lld diff=%lld wait=%ld)",
                   static_cast<long long>(now), static_cast<long long>(last_extract_ms_),
                   static_cast<long long>(diff), static_cast<long>(wait));
      }
      // The caller cannot wait long enough. The budget is slept through and -1 returned, with
      // nothing extracted and neither the budget nor the last extraction time changed.
      if (*wait_budget_ms < wait) {
        const unsigned long budget = static_cast<unsigned long>(std::max<int32_t>(0, *wait_budget_ms));
        channel_cs_->Leave();
        while (wake_event_->Wait(budget) == kEventError) {
        }
        return -1;
      }
      // While this thread sleeps, received packets must be able to get into the buffer, so
      // channel_cs_ is released.
      channel_cs_->Leave();
      EventTypeWrapper r;
      while ((r = wake_event_->Wait(static_cast<unsigned long>(wait))) == kEventError) {
      }
      // The event was set by Abort. The lock is already released, so the method can return
      // directly.
      if (r == kEventSignaled) return -1;
      channel_cs_->Enter();
      *wait_budget_ms -= static_cast<int32_t>(wait);
      // The planned time is used and not a new clock reading, so a late wake-up does not shift the
      // following periods.
      now += wait;
      diff += wait;
      count = 1;
    } else {
      // A late call is moved back to the period grid. With 20 ms periods, the last frame at 1000
      // and now 1047, count is 2 and now becomes 1047 - (47 - 40) = 1040, so the missing 7 ms
      // count towards the next period.
      count = diff / output_ms_;
      now = now - (diff - count * output_ms_);
    }
  }
  // count serves only this warning; a late call does not fetch more frames for the periods it
  // missed.
  if (count > 3) {
    Trace::Add(kTraceWarning, kTraceVoice, id, "extract frame blocked too long!!! (last=%llu now=%llu count=%d)",
               static_cast<unsigned long long>(last_extract_ms_), static_cast<unsigned long long>(now),
               static_cast<int>(count));
  }
  Trace::Add(kTraceDebug, kTraceVoice, id, "JB Extract: diff=%lld output=%d drift=%u", static_cast<long long>(diff),
             output_ms_, diff > output_ms_ ? 1u : 0u);
  for (;;) {
    int32_t operation = kUndefined;
    const int32_t r = GetDecision(&operation, list);
    if (r != 0) {
      Trace::Add(kTraceError, kTraceVoice, id, "GetDecision fail!!! (frame=%lu retval=%ld)",
                 static_cast<unsigned long>(list->size()), static_cast<long>(r));
      last_mode_ = kModeError;
      int32_t result = r;
      // Packets from earlier accelerate rounds make the call a success even though the last
      // decision failed. With an empty list the last extraction time stays as it is, so the next
      // call does not have to wait for a new period.
      if (!list->empty()) {
        result = 0;
        last_extract_ms_ = now;
      }
      channel_cs_->Leave();
      return result;
    }
    Trace::Add(kTraceDebug, kTraceVoice, id, "JB Extract: operation=%d", operation);
    // After an accelerate another decision is made at once; any other operation ends the loop.
    if (operation != kAccelerate) break;
  }
  Trace::Add(kTraceDebug, kTraceVoice, id, "JB Extract: get=%lu", static_cast<unsigned long>(list->size()));
  for (Packet* packet : *list) {
    int64_t ntp = 0;
    // The packet gets its NTP time only when the mapping is known; otherwise ntp_time_ms stays as
    // the packet had it.
    if (RtpToNtp(packet->header.timestamp, &ntp)) {
      packet->ntp_time_ms = ntp;
      Trace::Add(kTraceDebug, kTraceVoice, id, "AVS: Extract audio frame TS=%lu NTP=%llu",
                 static_cast<unsigned long>(packet->header.timestamp), static_cast<unsigned long long>(ntp));
    }
  }
  last_extract_ms_ = now;
  channel_cs_->Leave();
  return 0;
}

bool MnetVoc::RtpToNtp(uint32_t rtp_timestamp, int64_t* ntp_ms) {
  CriticalSectionScoped lock(channel_cs_.get());
  // The mapping is drawn through two sender reports, so there is no result until StatusPass has
  // collected both.
  if (ntp_ms == nullptr || sync_measurements_.rtcp.size() != 2) return false;
  int64_t ntp = 0;
  if (!RtpToNtpMs(rtp_timestamp, sync_measurements_.rtcp, &ntp, TraceId()) || ntp < 0) return false;
  *ntp_ms = ntp;
  return true;
}

// Copies the header out, so the caller holds no pointer into the buffer after the lock is
// released.
int32_t MnetVoc::PeekNextHeader(RtpHeader* out) {
  CriticalSectionScoped lock(channel_cs_.get());
  if (out == nullptr || packet_buffer_->IsEmpty()) return -1;
  const RtpHeader* header = packet_buffer_->FrontHeader();
  if (header == nullptr) return -1;
  *out = *header;
  return 0;
}

int32_t MnetVoc::BufferedPacketCount() {
  CriticalSectionScoped lock(channel_cs_.get());
  return packet_buffer_ ? packet_buffer_->PacketCount() : 0;
}

int32_t MnetVoc::BufferedTimestampSpan() {
  CriticalSectionScoped lock(channel_cs_.get());
  return packet_buffer_ ? packet_buffer_->TimestampSpan() : 0;
}

// The lock covers only the fetch of the pointer. The buffer stays the property of the channel and
// goes with it.
PacketBuffer* MnetVoc::GetPacketBuffer() {
  CriticalSectionScoped lock(channel_cs_.get());
  return packet_buffer_.get();
}

// ---- send path ----

int32_t MnetVoc::SendFrame(int32_t media_kind, uint32_t rtp_timestamp, int64_t capture_ms, const uint8_t* data,
                           int32_t length, int32_t frame_type) {
  CriticalSectionScoped lock(channel_cs_.get());
  int32_t result =
      rtp_rtcp_->SendOutgoingData(static_cast<FrameType>(frame_type), static_cast<int8_t>(codec_inst_.pltype),
                                  rtp_timestamp, capture_ms, data, static_cast<uint32_t>(length));
  // If the main send fails, nothing redundant is sent and the frame is not put into the history.
  if (result != 0) return result;
  if (!red_enabled_ || (media_kind != kRedFrameKindAudio && media_kind != kRedFrameKindAudioAlt)) return result;

  // Redundant packets start only when the history is full. The write index then points at the
  // oldest slot, and each j starts one slot further on, so the packets carry different frames.
  for (int32_t j = 0; j < red_packets_ && red_stored_ == red_history_size_; ++j) {
    uint16_t blocks = 0;
    uint32_t total = 0;
    int index = (red_write_index_ + j) % red_history_size_;
    int remaining = red_stored_;
    uint32_t first_ts = 0;
    int64_t first_capture = 0;
    uint8_t first_type = 0;
    uint8_t buffer[kRedMaxBlocks * kRedSlotBytes];
    while (blocks < red_max_blocks_ && remaining >= red_step_) {
      remaining -= red_step_;
      // Steps back through the ring; the added size keeps the result from being negative. With 6
      // slots, a step of 2 and write index 1, j = 0 visits slots 5, 3 and 1, and j = 1 visits 0, 4
      // and 2.
      index = ((index - red_step_) % red_history_size_ + red_history_size_) % red_history_size_;
      uint16_t diff = 0;
      if (blocks == 0) {
        // The first block is the newest of its packet and supplies the timestamp, capture time and
        // payload type; the others are given as distances from it.
        first_ts = red_timestamps_[index];
        first_capture = red_capture_ms_[index];
        first_type = red_payload_types_[index];
      } else {
        const uint32_t d = first_ts - red_timestamps_[index];
        // The distance would not fit the RED header, so the whole packet is given up. The
        // subtraction is unsigned, so a slot with a newer timestamp than the first gives a huge
        // value and is caught as well.
        if (d > kRedMaxTimestampDiff) {
          blocks = 0;
          break;
        }
        diff = static_cast<uint16_t>(d);
      }
      const uint32_t n = red_lengths_[index];
      memcpy(buffer + static_cast<size_t>(blocks) * kRedSlotBytes,
             red_payloads_.get() + static_cast<size_t>(index) * kRedSlotBytes, n);
      // Blocks lie at fixed slot distances and not back to back, so the offset does not depend on
      // the lengths before it.
      red_fragmentation_.fragmentationOffset[blocks] = static_cast<uint32_t>(blocks) * kRedSlotBytes;
      red_fragmentation_.fragmentationLength[blocks] = n;
      red_fragmentation_.fragmentationTimeDiff[blocks] = diff;
      red_fragmentation_.fragmentationPlType[blocks] = red_payload_types_[index];
      ++blocks;
      total += n;
    }
    // Limits the packet to the number of blocks chosen in SetFECCount; with a count of 0 nothing
    // redundant goes out.
    blocks = std::min<uint16_t>(blocks, red_count_);
    red_fragmentation_.fragmentationVectorSize = blocks;
    if (blocks > 0) {
      // The blocks sit at their slot offsets: the buffer length covers the
      // last block used.
      const uint32_t span =
          red_fragmentation_.fragmentationOffset[blocks - 1] + red_fragmentation_.fragmentationLength[blocks - 1];
      (void)total;
      result = rtp_rtcp_->SendOutgoingData(static_cast<FrameType>(frame_type), static_cast<int8_t>(first_type),
                                           first_ts, first_capture, buffer, span, nullptr, &red_fragmentation_);
    }
  }
  // Frames that do not fit a history slot are sent but not kept.
  if (data != nullptr && length > 0 && length <= kRedSlotBytes) {
    // The frame is stored only after the redundant packets were built, so these carry earlier
    // frames and never the one just sent.
    red_timestamps_[red_write_index_] = rtp_timestamp;
    red_capture_ms_[red_write_index_] = capture_ms;
    red_lengths_[red_write_index_] = static_cast<uint32_t>(length);
    red_payload_types_[red_write_index_] = static_cast<uint8_t>(codec_inst_.pltype);
    memcpy(red_payloads_.get() + static_cast<size_t>(red_write_index_) * kRedSlotBytes, data,
           static_cast<size_t>(length));
    red_write_index_ = static_cast<uint8_t>((red_write_index_ + 1) % red_history_size_);
    // Stops at the history size, which is the value that the loop above waits for.
    if (red_stored_ < red_history_size_) ++red_stored_;
  }
  return result;
}

// Empties the history. Redundant packets then pause until red_history_size_ frames have been
// stored again.
void MnetVoc::ResetRedHistory() {
  memset(red_timestamps_, 0, sizeof red_timestamps_);
  memset(red_capture_ms_, 0, sizeof red_capture_ms_);
  memset(red_lengths_, 0, sizeof red_lengths_);
  memset(red_payload_types_, 0, sizeof red_payload_types_);
  memset(red_payloads_.get(), 0, static_cast<size_t>(kRedHistorySize) * kRedSlotBytes);
  red_fragmentation_.VerifyAndAllocateFragmentationHeader(red_max_blocks_);
  for (uint16_t i = 0; i < red_max_blocks_; ++i) {
    red_fragmentation_.fragmentationOffset[i] = static_cast<uint32_t>(i) * kRedSlotBytes;
    red_fragmentation_.fragmentationLength[i] = 0;
    red_fragmentation_.fragmentationTimeDiff[i] = 0;
    red_fragmentation_.fragmentationPlType[i] = 0;
  }
  red_stored_ = 0;
  red_write_index_ = 0;
}

int32_t MnetVoc::SetAudioLevel(uint8_t level) {
  CriticalSectionScoped lock(channel_cs_.get());
  return rtp_rtcp_->SetAudioLevel(level);
}

int32_t MnetVoc::SetRTPAudioLevelIndicationStatus(bool enable, uint8_t extension_id) {
  CriticalSectionScoped lock(channel_cs_.get());
  return rtp_rtcp_->SetRTPAudioLevelIndicationStatus(enable, extension_id);
}

bool MnetVoc::RegisterReceiveHeaderExtension(int32_t type, uint8_t id) {
  CriticalSectionScoped lock(channel_cs_.get());
  return rtp_header_parser_->RegisterRtpHeaderExtension(static_cast<RtpExtensionType>(type), id);
}

int32_t MnetVoc::RegisterSendHeaderExtension(int32_t type, uint8_t id) {
  CriticalSectionScoped lock(channel_cs_.get());
  // A failure is reported as 1 and not as -1, so callers should test for nonzero.
  return rtp_rtcp_->RegisterSendRtpHeaderExtension(static_cast<RtpExtensionType>(type), id) == 0 ? 0 : 1;
}

// Also removes the extensions that the constructor registered with fixed ids. Packets are then
// parsed without them until they are registered again.
void MnetVoc::ClearHeaderExtensions() {
  CriticalSectionScoped lock(channel_cs_.get());
  rtp_header_parser_->DeregisterAllRtpHeaderExtensions();
  rtp_rtcp_->ClearSendRtpHeaderExtensions();
}

uint32_t MnetVoc::StartTimestamp() {
  CriticalSectionScoped lock(channel_cs_.get());
  return rtp_rtcp_->StartTimestamp();
}

int32_t MnetVoc::SetStartTimestamp(uint32_t timestamp) {
  CriticalSectionScoped lock(channel_cs_.get());
  return rtp_rtcp_->SetStartTimestamp(timestamp);
}

uint16_t MnetVoc::SequenceNumber() {
  CriticalSectionScoped lock(channel_cs_.get());
  return rtp_rtcp_->SequenceNumber();
}

int32_t MnetVoc::SetSequenceNumber(uint16_t sequence_number) {
  CriticalSectionScoped lock(channel_cs_.get());
  return rtp_rtcp_->SetSequenceNumber(sequence_number);
}

int32_t MnetVoc::SendTelephoneEvent(uint8_t key, uint16_t time_ms, uint8_t level) {
  CriticalSectionScoped lock(channel_cs_.get());
  return rtp_rtcp_->SendTelephoneEventOutband(key, time_ms, level);
}

// ---- configuration ----

int32_t MnetVoc::SetSendCodec(const VoiceCodec* codec) {
  CriticalSectionScoped lock(channel_cs_.get());
  const int32_t id = TraceId();
  if (codec == nullptr) return -1;
  // These payloads are added next to the speech codec; any earlier send payload of the same type
  // is removed first, and codec_inst_ does not change.
  if (SendNonSpeech(codec->plname)) {
    rtp_rtcp_->DeRegisterSendPayload(static_cast<int8_t>(codec->pltype));
    if (rtp_rtcp_->RegisterSendPayload(*codec) != 0) {
      Trace::Add(kTraceError, kTraceVoice, id, "Register send payload type %d failed", codec->pltype);
      return -1;
    }
    Trace::Add(kTraceWarning, kTraceVoice, id, "Register send payload type %d", codec->pltype);
    return 0;
  }
  // Only the name is compared: a codec of the same name with other settings returns 0 and changes
  // nothing.
  if (strcasecmp(codec->plname, codec_inst_.plname) == 0) return 0;
  if (!NameStartsWith(codec_inst_.plname, "CN")) {
    Trace::Add(kTraceWarning, kTraceVoice, id, "Register send payload type %d. Previous set with %d", codec->pltype,
               codec_inst_.pltype);
  }
  // The old speech type is taken out before the new one goes in, so the channel has one speech
  // codec for sending at a time.
  rtp_rtcp_->DeRegisterSendPayload(static_cast<int8_t>(codec_inst_.pltype));
  if (rtp_rtcp_->RegisterSendPayload(*codec) != 0) {
    Trace::Add(kTraceError, kTraceVoice, id, "Register send payload type %d failed", codec->pltype);
    // Keep the channel sending what it sent before.
    rtp_rtcp_->RegisterSendPayload(codec_inst_);
    return -1;
  }
  codec_inst_ = *codec;
  Trace::Add(kTraceWarning, kTraceVoice, id, "Register send payload type %d", codec->pltype);
  return 0;
}

int32_t MnetVoc::SetReceiveCodec(const VoiceCodec* codec) {
  CriticalSectionScoped lock(channel_cs_.get());
  const int32_t id = TraceId();
  if (codec == nullptr) return -1;
  if (ReceiveNonSpeech(codec->plname)) {
    // Nothing to do if the module already receives this payload at this type.
    if (ReceivesPayload(rtp_rtcp_.get(), *codec)) return 0;
    // A type held by another payload gives way to this one; a free type
    // has nothing to give up.
    if (rtp_rtcp_->RegisterReceivePayload(*codec) != 0) {
      // Reached only when the first try failed; the type is cleared and the registration is tried
      // once more.
      rtp_rtcp_->DeRegisterReceivePayload(static_cast<int8_t>(codec->pltype));
      if (rtp_rtcp_->RegisterReceivePayload(*codec) != 0) {
        Trace::Add(kTraceError, kTraceVoice, id, "Register receive payload type %d failed", codec->pltype);
        return -1;
      }
    }
    Trace::Add(kTraceWarning, kTraceVoice, id, "Register receive payload type %d", codec->pltype);
    return 0;
  }
  if (strcasecmp(codec->plname, codec_inst_.plname) == 0) {
    // The same codec is set up again only if its packet time has changed, because that alters the
    // pace of playout.
    if (codec->packet_time_ms == codec_inst_.packet_time_ms) return 0;
  } else if (!NameStartsWith(codec_inst_.plname, "CN")) {
    // Unlike the send side, a receive codec cannot be replaced by another one; only the CN that
    // the constructor set gives way.
    Trace::Add(kTraceError, kTraceVoice, id, "Register receive payload type %d failed. Already set with %d",
               codec->pltype, codec_inst_.pltype);
    return -1;
  }
  rtp_rtcp_->DeRegisterReceivePayload(static_cast<int8_t>(codec_inst_.pltype));
  if (rtp_rtcp_->RegisterReceivePayload(*codec) != 0) {
    Trace::Add(kTraceError, kTraceVoice, id, "Register receive payload type %d failed", codec->pltype);
    // Puts the old payload back, so that a failed change leaves the channel receiving what it
    // received before.
    rtp_rtcp_->RegisterReceivePayload(codec_inst_);
    return -1;
  }
  codec_inst_ = *codec;
  decoder_frame_length_ = codec->pacsize;
  // ExtractAudioFrame paces itself by this value, and SetSampleRateAndChannels derives the output
  // block size from it.
  if (codec->packet_time_ms > 0) output_ms_ = codec->packet_time_ms;
  // The next packet is treated as the start of a stream, which rebuilds the sync buffer for the
  // new codec.
  first_packet_ = true;
  Trace::Add(kTraceWarning, kTraceVoice, id, "Register receive payload type %d", codec->pltype);
  return 0;
}

int32_t MnetVoc::SetFECStatus(bool enable, int32_t red_payload_type) {
  CriticalSectionScoped lock(channel_cs_.get());
  const int32_t id = TraceId();
  Trace::Add(kTraceDebugInfo, kTraceVoice, id, "MnetVoc::SetFECStatus()");
  // Asking for the state that is already set succeeds and keeps the present RED payload type, even
  // if another one is passed.
  if (enable == red_enabled_) {
    Trace::Add(kTraceWarning, kTraceVoice, id, "SetFECStatus() FEC status not change");
    return 0;
  }
  if (enable) {
    // An RTP payload type has seven bits, so 0 to 127 are the only possible values.
    if (red_payload_type < 0 || red_payload_type > 127) {
      Trace::Add(kTraceError, kTraceVoice, id, "SetFECStatus() invalid RED payload type");
      return -1;
    }
    decoder_database_->RegisterPayload(static_cast<uint8_t>(red_payload_type), kDecoderKindRed);
    rtp_rtcp_->SetSendREDPayloadType(static_cast<int8_t>(red_payload_type));
    red_codec_.pltype = red_payload_type;
    // The receive set-up may have registered the type as RED already.
    if (!ReceivesPayload(rtp_rtcp_.get(), red_codec_)) rtp_rtcp_->RegisterReceivePayload(red_codec_);
    red_payload_type_ = static_cast<uint8_t>(red_payload_type);
  } else {
    // Switching off brings back the RED defaults from the codec table.
    AudioCodecTable::Codec("RED", 8000, 1, &red_codec_);
    red_payload_type_ = static_cast<uint8_t>(red_codec_.pltype);
  }
  rtp_rtcp_->SetStorePacketsStatus(enable, 24, 24);
  red_enabled_ = enable;
  // Frames stored under the previous setting must not end up in new redundant packets.
  ResetRedHistory();
  return 0;
}

int32_t MnetVoc::SetFECCount(int32_t count) {
  CriticalSectionScoped lock(channel_cs_.get());
  Trace::Add(kTraceDebugInfo, kTraceVoice, TraceId(), "MnetVoc::SetFECCount() %d", count);
  if (count >= 7) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(), "SetFECCount count too large %d", count);
    return -1;
  }
  // Splits the count into packets per frame and blocks per packet, the latter at most 2: a count
  // of 1 gives 1 and 1, 3 gives 2 and 2, 5 gives 3 and 2. A negative count sends nothing.
  red_packets_ = static_cast<int32_t>(std::ceil(count / 2.0));
  red_count_ = static_cast<uint8_t>(count < 3 ? std::max(count, 0) : 2);
  return 0;
}

void MnetVoc::EnableNack(bool enable, int32_t max_packets, int32_t mode) {
  CriticalSectionScoped lock(channel_cs_.get());
  if (enable) {
    // A second enable is ignored together with its new limit; to change the limit, NACK has to be
    // disabled first.
    if (nack_enabled_) return;
    const uint32_t maximum = static_cast<uint32_t>(max_packets);
    // A negative max_packets becomes a large unsigned value and is refused by the upper limit.
    if (maximum < 1 || maximum > kNackMaxListSize) return;
    nack_enabled_ = true;
    rtp_rtcp_->SetStorePacketsStatus(true, static_cast<uint16_t>(maximum), static_cast<int32_t>(maximum));
    // Modes 1 and 2 choose the module's NACK method. Another mode leaves that status as it is, and
    // Process sends requests only while it is nonzero.
    if (mode == 1) rtp_rtcp_->SetNACKStatus(4, static_cast<int32_t>(maximum));
    if (mode == 2) rtp_rtcp_->SetNACKStatus(2, static_cast<int32_t>(maximum));
    // The redundancy flag and the codec rate are read at this moment, so both should be set before
    // NACK is enabled.
    nack_.reset(new Nack(red_enabled_ ? 3 : 2, TraceId()));
    nack_->UpdateSampleRate(codec_inst_.plfreq);
    nack_->SetMaxNackListSize(maximum);
  } else if (nack_enabled_) {
    // Cleared together with the module's packet store and NACK status, so the receive path and
    // Process stop using nack_ before it is freed.
    nack_enabled_ = false;
    rtp_rtcp_->SetStorePacketsStatus(false, 0, 0);
    rtp_rtcp_->SetNACKStatus(0, 0);
    nack_.reset();
  }
}

int32_t MnetVoc::SetMinimumDelay(int32_t delay_ms) {
  CriticalSectionScoped lock(channel_cs_.get());
  Trace::Add(kTraceDebug, kTraceVoice, TraceId(), "SetMinimumDelay: delay=%d", delay_ms);
  if (delay_ms < 0 || delay_ms > 10000) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(), "SetMinimumDelay: out of range %d", delay_ms);
    return -1;
  }
  delay_manager_->SetMinDelay(delay_ms);
  return 0;
}

int32_t MnetVoc::SetFixedDelay(int32_t delay_ms) {
  CriticalSectionScoped lock(channel_cs_.get());
  Trace::Add(kTraceDebug, kTraceVoice, TraceId(), "SetFixedDelay: delay=%d", delay_ms);
  if (delay_ms < 0 || delay_ms > 10000) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(), "SetFixedDelay: out of range %d", delay_ms);
    return -1;
  }
  // Setting the lower and the upper limit to the same value leaves the delay manager no room to
  // adapt.
  delay_manager_->SetStoredMinDelay(delay_ms);
  delay_manager_->SetStoredMaxDelay(delay_ms);
  delay_manager_->SetMinDelay(delay_ms);
  delay_manager_->SetMaxDelay(delay_ms);
  return 0;
}

// Accepts any value and has no effect on the delay.
int32_t MnetVoc::SetPlayoutDelayTarget(int32_t /*delay_ms*/) { return 0; }

int32_t MnetVoc::GetDelayEstimate(int32_t* jitter_buffer_delay_ms, int32_t* playout_buffer_delay_ms) {
  CriticalSectionScoped lock(channel_cs_.get());
  const int32_t id = TraceId();
  if (jitter_buffer_delay_ms == nullptr || playout_buffer_delay_ms == nullptr) return -1;
  *jitter_buffer_delay_ms = 0;
  *playout_buffer_delay_ms = 0;
  // Without a received and an extracted packet there is no distance to measure, and both outputs
  // stay 0.
  if (first_packet_ || last_extract_ms_ == 0 || (last_extracted_timestamp_ == 0 && last_extracted_seq_ == 0)) {
    Trace::Add(kTraceStateInfo, kTraceVoice, id, "Audio extract status: Wait");
    return -1;
  }
  // Unsigned arithmetic gives the right distance when the timestamp has wrapped between the two
  // packets.
  const uint32_t dts = newest_received_timestamp_ - last_extracted_timestamp_;
  // Ticks per millisecond, 48 at 48000 Hz, so 4800 ticks are 100 ms. The lower bound of 1 prevents
  // a division by zero.
  const uint32_t per_ms = static_cast<uint32_t>(std::max(1, codec_inst_.plfreq / 1000));
  const uint32_t dms = dts / per_ms;
  Trace::Add(kTraceDebug, kTraceVoice, id,
             "Audio extract status: last_ts(received=%lu extracted=%lu) dTS=%lu dMS=%lu freq=%d",
             static_cast<unsigned long>(newest_received_timestamp_),
             static_cast<unsigned long>(last_extracted_timestamp_), static_cast<unsigned long>(dts),
             static_cast<unsigned long>(dms), codec_inst_.plfreq);
  // Refuses a stream that has stood still for 5 seconds and a distance above 20 seconds. The
  // second test also catches playout being ahead of the newest packet, since the negative distance
  // wraps to a huge value.
  if ((dts == 0 && clock_->TimeInMilliseconds() - last_arrival_ms_ >= 5000) || dms > 20000) {
    Trace::Add(kTraceStateInfo, kTraceVoice, id, "Audio extract status: Invalid dTS/dMS");
    return -1;
  }
  if (delay_estimate_ms_ == 0) {
    Trace::Add(kTraceStateInfo, kTraceVoice, id, "Audio extract status: Init %lu", static_cast<unsigned long>(dms));
    // The first valid sample only seeds the average, kept in thousandths of a millisecond. The
    // call returns 0 with both outputs still 0.
    delay_estimate_ms_ = dms * 1000;
    return 0;
  }
  // Seven parts old average and one part new sample. With 100000 stored and dms = 180, (700000 +
  // 180000 + 500) >> 3 is 110062; rounded to 110 ms and with the fixed 20 added, the caller gets
  // 130.
  delay_estimate_ms_ = (7 * delay_estimate_ms_ + 1000 * dms + 500) >> 3;
  *jitter_buffer_delay_ms = static_cast<int32_t>(20 + (delay_estimate_ms_ + 500) / 1000);
  *playout_buffer_delay_ms = 0;
  Trace::Add(kTraceStateInfo, kTraceVoice, id, "Audio extract status: current=%lu average=%lu",
             static_cast<unsigned long>(dms), static_cast<unsigned long>(*jitter_buffer_delay_ms));
  return 0;
}

// ---- send-side bandwidth bookkeeping and remote reports ----

int32_t MnetVoc::SetBweStatus(bool enable) {
  CriticalSectionScoped lock(channel_cs_.get());
  // Setting the state that already holds is an error here, unlike in SetFECStatus.
  if (enable == bwe_enabled_) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(), "BWE: SetBweStatus failed. Already %s",
               enable ? "enabled" : "disabled");
    return -1;
  }
  // A sending channel needs SetBweSendBitrate with a nonzero maximum first; a receiving channel
  // can be enabled without it.
  if (sending_ && enable && bwe_max_bitrate_ == 0) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(), "BWE: SetBweStatus failed. Send bitrate not set yet");
    return -1;
  }
  bwe_enabled_ = enable;
  return 0;
}

int32_t MnetVoc::SetBweSendBitrate(uint32_t max_bitrate, uint32_t min_bitrate, uint32_t start_bitrate) {
  CriticalSectionScoped lock(channel_cs_.get());
  if (!(min_bitrate <= start_bitrate && start_bitrate <= max_bitrate)) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(), "BWE: SetBweSendBitrate failed. Invalid argument");
    return -1;
  }
  if (!sending_) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(), "BWE: SetBweSendBitrate failed. Channel type is receive");
    return -1;
  }
  // The limits are fixed while estimation is on, so a change means disabling, setting and enabling
  // again.
  if (bwe_enabled_) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(), "BWE: SetBweSendBitrate failed. BWE already enabled");
    return -1;
  }
  bwe_max_bitrate_ = max_bitrate;
  bwe_min_bitrate_ = min_bitrate;
  bwe_start_bitrate_ = start_bitrate;
  return 0;
}

// This overload checks only the direction; the bitrate passed in is not used.
int32_t MnetVoc::SetBweSendBitrate(uint32_t /*bitrate*/) {
  CriticalSectionScoped lock(channel_cs_.get());
  if (sending_) return 0;
  Trace::Add(kTraceError, kTraceVoice, TraceId(), "BWE: SetBweSendBitrate failed. Channel type is receive");
  return -1;
}

int32_t MnetVoc::GetBweSendStatus(std::list<ReceiverBweStatus>* list) {
  CriticalSectionScoped lock(channel_cs_.get());
  if (list == nullptr) return -1;
  if (!sending_) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(), "BWE: GetBweSendStatus failed. Channel type is receive");
    return -1;
  }
  // Fails without a trace line, since being switched off is not treated as an error.
  if (!bwe_enabled_) return -1;
  std::map<uint32_t, RemoteRtcpStat> remotes;
  if (rtp_rtcp_->RemoteRTCPStat(&remotes) != 0) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(), "BWE: GetBweSendStatus failed. RemoteRTCPStat failed");
    return -1;
  }
  for (const auto& [ssrc, stat] : remotes) {
    ReceiverBweStatus s;
    s.ssrc = ssrc;
    // An id of 0 is reported for a remote that has not given one; bitrate and group are likewise
    // set to 0.
    s.id = stat.endpointIdValid ? stat.endpointId : 0;
    s.enabled = true;
    s.bitrate = 0;
    s.group = 0;
    if (stat.cnameValid) {
      // The length is bounded by the source array and by the target less one byte, so the
      // terminator written below always fits.
      const size_t n = strnlen(stat.cname, std::min(sizeof stat.cname, sizeof s.cname - 1));
      memcpy(s.cname, stat.cname, n);
      s.cname[n] = 0;
    }
    list->push_back(s);
  }
  return 0;
}

int32_t MnetVoc::GetSendRcvInfo(std::list<SendReceiverInfo>* list) {
  CriticalSectionScoped lock(channel_cs_.get());
  if (list == nullptr) return -1;
  if (!sending_) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(), "GetSendRcvInfo failed. Channel type is receive");
    return -1;
  }
  std::map<uint32_t, RemoteRtcpStat> remotes;
  if (rtp_rtcp_->RemoteRTCPStat(&remotes) != 0) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(), "GetSendRcvInfo failed. RemoteRTCPStat failed");
    return -1;
  }
  for (const auto& [ssrc, stat] : remotes) {
    SendReceiverInfo info;
    info.ssrc = ssrc;
    // Values without their valid flag are skipped, so the entry keeps the defaults of
    // SendReceiverInfo.
    if (stat.quorValid) info.quor = stat.quorValue;
    if (stat.lossValid) info.fraction_lost = stat.fractionLost;
    info.rtt_valid = stat.rttValid;
    if (stat.rttValid) info.avg_rtt_ms = stat.avgRtt;
    list->push_back(info);
  }
  return 0;
}

int32_t MnetVoc::StatisticsRTP(uint8_t* fraction_lost, uint32_t* cum_lost, uint32_t* ext_max, uint32_t* jitter,
                               uint32_t* max_jitter) {
  CriticalSectionScoped lock(channel_cs_.get());
  return rtp_rtcp_->StatisticsRTP(fraction_lost, cum_lost, ext_max, jitter, max_jitter);
}

int32_t MnetVoc::GetRtt(int32_t* rtt_ms) {
  // The pointer does not depend on the channel's state, so it is tested before the lock is taken.
  if (rtt_ms == nullptr) return -1;
  CriticalSectionScoped lock(channel_cs_.get());
  *rtt_ms = static_cast<int32_t>(rtt_ms_);
  return 0;
}

// ---- transport ----

void MnetVoc::SetRtpIns(MnetRtpIns* transport) {
  CriticalSectionScoped lock(channel_cs_.get());
  // The send path reads transport_ under encrypt_cs_ alone, so the change needs that lock too.
  // Passing null detaches the transport.
  CriticalSectionScoped hold(encrypt_cs_.get());
  transport_bound_ = true;
  transport_ = transport;
}

int32_t MnetVoc::SetTransportOverhead(bool tcp, bool ipv6, uint8_t authentication_overhead, uint8_t extra_overhead) {
  CriticalSectionScoped lock(channel_cs_.get());
  return rtp_rtcp_->SetTransportOverhead(tcp, ipv6, authentication_overhead, extra_overhead);
}

int32_t MnetVoc::SetMaxTransferUnit(uint16_t mtu) {
  CriticalSectionScoped lock(channel_cs_.get());
  return rtp_rtcp_->SetMaxTransferUnit(mtu);
}

// The module calls this for each outgoing RTP packet. It takes encrypt_cs_ only and leaves
// channel_cs_ alone.
int MnetVoc::SendPacket(int channel, const void* data, int len) {
  CriticalSectionScoped hold(encrypt_cs_.get());
  // Without a transport the packet is dropped, and 0 tells the module that no bytes were sent.
  if (transport_ == nullptr) return 0;
  if (data == nullptr || len <= 0) return -1;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint8_t encrypted[kCryptBufferBytes];
  int32_t length = len;
  if (encrypt_enabled_ && crypt_hook_ != nullptr) {
    int32_t out_length = kCryptBufferBytes;
    const int32_t r = crypt_hook_->Encrypt(channel, bytes, encrypted, len, &out_length);
    if (r < 0 || out_length <= 0 || out_length > kCryptBufferBytes) {
      // Nothing that the hook did not write goes out.
      ++send_dropped_;
      Trace::Add(kTraceWarning, kTraceVoice, TraceId(), "RTP encryption failed: packet dropped (%d bytes)", len);
      return -1;
    }
    bytes = encrypted;
    length = out_length;
  }
  // Called with the lock still held, so SetRtpIns cannot take the transport away during the send.
  return transport_->SendRtp(channel, bytes, length);
}

int MnetVoc::SendRTCPPacket(int channel, const void* data, int len) {
  {
    // The lock is held just for this test, because SendRtcp takes it itself.
    CriticalSectionScoped hold(encrypt_cs_.get());
    if (transport_ == nullptr) return 0;
  }
  return SendRtcp(channel, static_cast<const uint8_t*>(data), len, 1);
}

int MnetVoc::SendRTCPPacketEx(int channel, const void* data, int len, int flag) {
  {
    CriticalSectionScoped hold(encrypt_cs_.get());
    if (transport_ == nullptr) return 0;
  }
  return SendRtcp(channel, static_cast<const uint8_t*>(data), len, flag);
}

int32_t MnetVoc::SendRtcp(int32_t channel, const uint8_t* data, int32_t length, int32_t flag) {
  if (data == nullptr || length <= 0) return -1;
  uint8_t encrypted[kCryptBufferBytes];
  const uint8_t* bytes = data;
  int32_t n = length;
  int32_t result = 0;
  {
    CriticalSectionScoped hold(encrypt_cs_.get());
    if (encrypt_enabled_ && crypt_hook_ != nullptr) {
      int32_t out_length = kCryptBufferBytes;
      const int32_t r = crypt_hook_->EncryptRtcp(channel, data, encrypted, length, &out_length);
      if (r < 0 || out_length <= 0 || out_length > kCryptBufferBytes) {
        ++send_dropped_;
        Trace::Add(kTraceWarning, kTraceVoice, TraceId(), "RTCP encryption failed: packet dropped (%d bytes)",
                   length);
        return -1;
      }
      bytes = encrypted;
      n = out_length;
    }
    // A receiving channel sends its report straight through the transport, still under the lock.
    if (!sending_) {
      // The transport has to be tested again, as it may have been detached since the caller's
      // test.
      if (transport_ == nullptr) return 0;
      result = transport_->SendRtcpEx(channel, bytes, n, flag);
      // The comparison uses n, the length after encryption, so a caller may get back a larger
      // number than it passed in.
      if (result != n) Trace::Add(kTraceWarning, kTraceVoice, TraceId(), "Transport failed to send RTCP packet");
      return result;
    }
  }
  // A sending channel's reports ride inside its RTP stream. The module is
  // called with no encryption lock held.
  std::vector<uint8_t> copy(bytes, bytes + n);
  result = rtp_rtcp_->SendRTCPByRtpQuor(copy.data(), n);
  if (result != n) Trace::Add(kTraceWarning, kTraceVoice, TraceId(), "Transport failed to send RTCP packet");
  return result;
}

uint32_t MnetVoc::SendDropCount() const {
  // The counter covers both RTP and RTCP packets and is changed under the same lock.
  CriticalSectionScoped hold(encrypt_cs_.get());
  return send_dropped_;
}

// ---- payload cipher hook ----

int32_t MnetVoc::SetExternalEncryption(MnetCryptHook* hook) {
  // Both locks are needed because the send side reads the hook under one and the receive side
  // under the other.
  CriticalSectionScoped enc(encrypt_cs_.get());
  CriticalSectionScoped dec(decrypt_cs_.get());
  // The first call gives up the built-in cipher for good: a later null hook leaves the channel
  // with no cipher at all.
  if (!crypt_hook_external_) {
    default_cipher_.reset();
    crypt_hook_external_ = true;
  }
  crypt_hook_ = hook;
  // Without a hook both directions are switched off. Changing from one hook to another leaves the
  // two flags as they are.
  if (hook == nullptr) {
    encrypt_enabled_ = false;
    decrypt_enabled_ = false;
  }
  return 0;
}

int32_t MnetVoc::EnableEncryption(bool on) {
  CriticalSectionScoped hold(encrypt_cs_.get());
  // Refusing also clears the flag, so encryption is off after a failed call even if it was on
  // before.
  if (on && crypt_hook_ == nullptr) {
    encrypt_enabled_ = false;
    return -1;
  }
  encrypt_enabled_ = on;
  return 0;
}

int32_t MnetVoc::EnableDecryption(bool on) {
  // One lock is enough for reading crypt_hook_, since SetExternalEncryption changes it only with
  // both held.
  CriticalSectionScoped hold(decrypt_cs_.get());
  if (on && crypt_hook_ == nullptr) {
    decrypt_enabled_ = false;
    return -1;
  }
  decrypt_enabled_ = on;
  return 0;
}

// ---- read-outs ----

int32_t MnetVoc::StreamKind() const {
  // The result is 0 until step 2 of OnReceivedPayloadData has settled the kind.
  CriticalSectionScoped lock(channel_cs_.get());
  return stream_kind_;
}

int32_t MnetVoc::LastMode() const {
  CriticalSectionScoped lock(channel_cs_.get());
  return last_mode_;
}

std::set<uint16_t> MnetVoc::LostSequenceNumbers() const {
  CriticalSectionScoped lock(channel_cs_.get());
  // Returns a copy, so the caller can go through it while the channel goes on changing its own
  // set.
  return lost_seq_nums_;
}

int32_t MnetVoc::LostSequenceNumberCount() const {
  CriticalSectionScoped lock(channel_cs_.get());
  return lost_seq_num_;
}

uint32_t MnetVoc::RttMs() const {
  CriticalSectionScoped lock(channel_cs_.get());
  return rtt_ms_;
}

MnetVoc::JitterFigures MnetVoc::GetJitterFigures() const {
  CriticalSectionScoped lock(channel_cs_.get());
  JitterFigures f;
  f.target_level_q8 = delay_manager_->TargetLevel(0);
  f.base_target_level = delay_manager_->BaseTargetLevel();
  f.filtered_level_q8 = buffer_level_filter_->FilteredLevel();
  f.buffered_packets = packet_buffer_->PacketCount();
  f.packet_ms = delay_manager_->PacketAudioLengthMs();
  f.peak_found = delay_manager_->PeakFound();
  // Total plus current period, so the figures do not drop when StatusPass clears the period's
  // counters. This one counts extracted packets and therefore leaves out expand and preemptive
  // expand.
  f.decisions = extract_total_all_ + extract_all_;
  f.normal = extract_total_normal_ + extract_normal_;
  f.merge = extract_total_merge_ + extract_merge_;
  f.expand = extract_total_expand_ + extract_expand_;
  f.accelerate = extract_total_accelerate_ + extract_accelerate_;
  f.preemptive = extract_total_preemptive_ + extract_preemptive_;
  return f;
}

}  // namespace webrtc
