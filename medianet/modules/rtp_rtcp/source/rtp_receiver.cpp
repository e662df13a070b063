/*
 * Takes in received RTP packets, hands their payload to the media receiver, keeps the receive
 * statistics and reports stream changes to the observer. IncomingRTPPacket picks one of two
 * intakes by the owner's mode; both end in Deliver, which checks SSRC, payload type and CSRCs, has
 * the packet parsed, then updates counters and last-seen values. Statistics later turns those
 * counters into loss and jitter for reports. Shared state is guarded by lock_, which must be
 * re-entrant because locked methods call each other; some values are atomics that are also read
 * without it. Observer calls are made after lock_ is released.
 */
#include "modules/rtp_rtcp/source/rtp_receiver.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "kit/trace.h"
#include "kit/trace_event.h"
#include "modules/rtp_rtcp/source/csum_extension_writer.h"
#include "modules/rtp_rtcp/source/rtp_receiver_video.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "modules/rtp_rtcp/source/scoped_lock.h"

namespace webrtc {

namespace rtp_receiver_cc {

const TraceEventCategory* RtpCategory() {
  // The static local makes the category lookup happen once, on first use.
  static const TraceEventCategory* const category = TraceEventGetCategory("webrtc_rtp");
  return category;
}

// A jitter sample this large (a long gap, a clock jump) is not taken.
constexpr int32_t kMaxJitterSample = 450000;

void CopyName(char (&dest)[kRtpPayloadNameSize], const char* name) {
  // strncpy leaves a cut name without a terminator, so the last byte is set by hand.
  std::strncpy(dest, name, kRtpPayloadNameSize - 1);
  dest[kRtpPayloadNameSize - 1] = '\0';
}

bool Contains(const uint32_t* list, uint8_t count, uint32_t value) {
  for (uint8_t i = 0; i < count; ++i) {
    if (list[i] == value) return true;
  }
  return false;
}

}  // namespace rtp_receiver_cc

// Takes ownership of media_receiver, which the destructor deletes. The payload registry is not
// deleted here and has to outlive the receiver.
RTPReceiver::RTPReceiver(int32_t id, Clock* clock, RtpReceiverOwner* owner,
                         AudioEventObserver* /*incoming_audio_messages_callback*/,
                         RtpData* incoming_payload_callback, RtpReceiveObserver* incoming_messages_callback,
                         RtpMediaReceiver* media_receiver, RtpPayloadRegistry* payload_registry)
    : clock_(clock),
      received_bitrate_(clock),
      payload_registry_(payload_registry),
      media_receiver_(media_receiver),
      id_(id),
      owner_(owner),
      observer_(incoming_messages_callback),
      lock_(CriticalSectionWrapper::CreateCriticalSection()),
      retransmit_bitrate_(clock) {
  // The payload callback is checked but not kept; payload goes out through the media receiver.
  assert(incoming_payload_callback != nullptr);
  assert(incoming_messages_callback != nullptr);
  (void)incoming_payload_callback;
  Trace::Add(kTraceMemory, kTraceRtpRtcp, id_, "%s created", "RTPReceiver");
}

RTPReceiver::~RTPReceiver() {
  // The observer hears that each contributing source still listed is gone, so it has to be alive
  // at this point.
  for (uint8_t i = 0; i < num_csrcs_; ++i) observer_->RemoteCsrcChanged(id_, remote_csrcs_[i], false);
  // No other thread may still be inside a method here, as the lock itself goes away.
  delete lock_;
  Trace::Add(kTraceMemory, kTraceRtpRtcp, id_, "%s deleted", "~RTPReceiver");
  delete media_receiver_;
}

// Read without lock_. The timestamp and the sequence number are separate atomics, so two calls may
// return values of different packets.
uint32_t RTPReceiver::LastTimestamp() const { return last_timestamp_.load(std::memory_order_relaxed); }

uint16_t RTPReceiver::LastSequenceNumber() const { return last_sequence_number_.load(std::memory_order_relaxed); }

int8_t RTPReceiver::RedPayloadType() const {
  ScopedLock lock(lock_);
  return payload_registry_->RedPayloadType();
}

// The video receiver reads the registry on its FEC path under its own lock
// only; changes of the registry take that lock too.
CriticalSectionWrapper* RTPReceiver::RegistryWriteLock() const {
  // The cast gives null for a media receiver that is not a video one, and the callers then take no
  // second lock.
  const auto* video = dynamic_cast<const RTPReceiverVideo*>(media_receiver_);
  return video != nullptr ? video->RegistryReadLock() : nullptr;
}

int32_t RTPReceiver::RegisterReceivePayload(const char* payload_name, int8_t payload_type, uint32_t frequency,
                                            uint8_t channels, uint32_t rate) {
  ScopedLock lock(lock_);
  bool created_new = false;
  int32_t result = 0;
  {
    CriticalSectionWrapper* write_lock = RegistryWriteLock();
    // Lock order is lock_ first, then the video receiver's lock. Code that took them the other way
    // round could deadlock with this.
    if (write_lock != nullptr) write_lock->Enter();
    result = payload_registry_->RegisterReceivePayload(payload_name, payload_type, frequency, channels, rate,
                                                       &created_new);
    if (write_lock != nullptr) write_lock->Leave();
  }
  // Set for a new media record but not for RED or a refreshed entry, so the media receiver hears
  // of a payload type once per new record. The registry's second lock is already released here.
  if (created_new) {
    char name[kRtpPayloadNameSize];
    rtp_receiver_cc::CopyName(name, payload_name);
    if (media_receiver_->OnNewPayloadTypeCreated(name, payload_type, frequency) != 0) {
      Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s failed to register payload", "RegisterReceivePayload");
      return -1;
    }
  }
  return result;
}

int32_t RTPReceiver::DeRegisterReceivePayload(int8_t payload_type) {
  ScopedLock lock(lock_);
  CriticalSectionWrapper* write_lock = RegistryWriteLock();
  if (write_lock != nullptr) write_lock->Enter();
  const int32_t result = payload_registry_->DeRegisterReceivePayload(payload_type);
  if (write_lock != nullptr) write_lock->Leave();
  return result;
}

int32_t RTPReceiver::ReceivePayloadType(const char* payload_name, uint32_t frequency, uint8_t channels,
                                        uint32_t rate, int8_t* payload_type) const {
  ScopedLock lock(lock_);
  return payload_registry_->ReceivePayloadType(payload_name, frequency, channels, rate, payload_type);
}

// A timeout of 0 turns the check in CheckPacketTimeout off.
int32_t RTPReceiver::SetPacketTimeout(uint32_t timeout_ms) {
  ScopedLock lock(lock_);
  timeout_ms_ = timeout_ms;
  return 0;
}

void RTPReceiver::CheckPacketTimeout() {
  bool timed_out = false;
  {
    ScopedLock lock(lock_);
    const int64_t last = last_packet_time_ms_.load(std::memory_order_relaxed);
    if (timeout_ms_ == 0 || last == 0) return;
    // Strictly greater: with a timeout of 5000 and the last packet at 10000, time 15000 is still
    // in time and 15001 is not.
    if (clock_->TimeInMilliseconds() - last > static_cast<int64_t>(timeout_ms_)) {
      // The zero makes this report come once per silence, and makes Deliver treat the next packet
      // as a first packet again.
      last_packet_time_ms_.store(0, std::memory_order_relaxed);
      payload_registry_->ResetLastReceivedPayloadTypes();
      timed_out = true;
    }
  }
  // Called after the lock's scope has ended, so the observer does not run under lock_.
  if (timed_out) observer_->PacketTimedOut(id_);
}

void RTPReceiver::ReportDeadOrAlive(bool rtcp_alive, int64_t now_ms) {
  RtpAliveState state = kRtpDead;
  // A packet less than a second old means alive: an age of 999 ms passes, 1000 does not. now_ms
  // has to come from the same clock as the stored arrival times.
  if (last_packet_time_ms_.load(std::memory_order_relaxed) + 1000 > now_ms) {
    state = kRtpAlive;
  } else if (rtcp_alive) {
    // With RTCP alone still arriving, the media receiver judges the silence by the length of the
    // last payload.
    state = media_receiver_->AliveState(last_payload_length_.load(std::memory_order_relaxed));
  }
  observer_->AliveStateReport(id_, state);
}

int32_t RTPReceiver::SetNACKStatus(uint32_t method, int32_t reordering_threshold) {
  // Refused before anything is stored, so the earlier method and threshold stay in force.
  if (reordering_threshold < 0) return -1;
  ScopedLock lock(lock_);
  // The caller's threshold counts for the two NACK methods named here; with another method it is
  // replaced by 50.
  reordering_threshold_ = (method == kRtpNackRtcp || method == kRtpNackQuor) ? reordering_threshold : 50;
  nack_method_ = method;
  return 0;
}

uint32_t RTPReceiver::NackMethod() const {
  ScopedLock lock(lock_);
  return nack_method_;
}

int32_t RTPReceiver::ReorderingThreshold() const {
  ScopedLock lock(lock_);
  return reordering_threshold_;
}

void RTPReceiver::SetRtxStatus(bool enable, uint32_t ssrc) {
  ScopedLock lock(lock_);
  // Both are written under lock_ so that RtxStatus returns a matching pair; the packet path reads
  // them as atomics without the lock.
  rtx_on_.store(enable, std::memory_order_relaxed);
  rtx_ssrc_.store(ssrc, std::memory_order_relaxed);
}

void RTPReceiver::RtxStatus(bool* enable, uint32_t* ssrc, int32_t* payload_type) const {
  ScopedLock lock(lock_);
  *enable = rtx_on_.load(std::memory_order_relaxed);
  *ssrc = rtx_ssrc_.load(std::memory_order_relaxed);
  *payload_type = rtx_payload_type_.load(std::memory_order_relaxed);
}

void RTPReceiver::SetRtxPayloadType(int32_t payload_type) {
  ScopedLock lock(lock_);
  // -1 stands for no RTX payload type; IncomingStandard then leaves the packet's payload type
  // unchanged.
  rtx_payload_type_.store(payload_type, std::memory_order_relaxed);
}

int32_t RTPReceiver::SetSSRCFilter(bool enable, uint32_t allowed_ssrc) {
  ScopedLock lock(lock_);
  ssrc_filter_on_.store(enable, std::memory_order_relaxed);
  // The stored SSRC has no meaning while the filter is off; SSRCFilter then returns -1 and does
  // not write its output.
  allowed_ssrc_.store(enable ? allowed_ssrc : 0, std::memory_order_relaxed);
  return 0;
}

int32_t RTPReceiver::SSRCFilter(uint32_t* allowed_ssrc) const {
  ScopedLock lock(lock_);
  if (!ssrc_filter_on_.load(std::memory_order_relaxed)) {
    Trace::Add(kTraceWarning, kTraceRtpRtcp, id_, "%s invalid state", "SSRCFilter");
    return -1;
  }
  *allowed_ssrc = allowed_ssrc_.load(std::memory_order_relaxed);
  return 0;
}

uint32_t RTPReceiver::RemoteSsrc() const {
  ScopedLock lock(lock_);
  return remote_ssrc_;
}

// The caller's array must have room for kRtpCsrcSize entries. The return value is the count, and
// entries beyond it are not written.
int32_t RTPReceiver::CSRCs(uint32_t array_of_csrc[kRtpCsrcSize]) const {
  ScopedLock lock(lock_);
  for (uint8_t i = 0; i < num_csrcs_; ++i) array_of_csrc[i] = remote_csrcs_[i];
  return num_csrcs_;
}

int32_t RTPReceiver::EstimatedRemoteTimeStamp(uint32_t* timestamp) const {
  ScopedLock lock(lock_);
  const uint32_t frequency = static_cast<uint32_t>(media_receiver_->PayloadFrequency());
  // Zero stands for no arrival recorded yet, in which case there is nothing to extrapolate from.
  if (arrival_rtp_time_ == 0) {
    Trace::Add(kTraceWarning, kTraceRtpRtcp, id_, "%s invalid state", "EstimatedRemoteTimeStamp");
    // The estimate is the last timestamp advanced by the time since the last recorded arrival. At
    // 90000 Hz and 100 ms after that arrival, 9000 is added; the unsigned arithmetic carries over
    // a timestamp wrap.
    return -1;
  }
  *timestamp = last_timestamp_.load(std::memory_order_relaxed) + (RtpNow(frequency) - arrival_rtp_time_);
  return 0;
}

int64_t RTPReceiver::LastFrameTimeMs() const { return last_frame_time_ms_.load(std::memory_order_relaxed); }

uint32_t RTPReceiver::ReceivedPayloadInfo() const {
  ScopedLock lock(lock_);
  PayloadSpecifics media;
  // Zeroed first, so that the four bytes taken below are defined even if the media receiver fills
  // in less.
  std::memset(&media, 0, sizeof(media));
  media_receiver_->GetLastPayloadSpecifics(&media);
  uint32_t first = 0;
  // The first four bytes of the specifics as they lie in memory; what they mean follows from the
  // layout of PayloadSpecifics, so a change of that layout changes this result.
  std::memcpy(&first, &media, sizeof(first));
  return first;
}

RtpVideoCodecType RTPReceiver::LastVideoCodecType() const {
  ScopedLock lock(lock_);
  PayloadSpecifics media;
  media_receiver_->GetLastPayloadSpecifics(&media);
  // Reads the video member, so the result has meaning for a video media receiver.
  return media.video.codec_type;
}

uint32_t RTPReceiver::LastVideoMaxRate() const {
  ScopedLock lock(lock_);
  PayloadSpecifics media;
  media_receiver_->GetLastPayloadSpecifics(&media);
  return media.video.max_rate;
}

int32_t RTPReceiver::IncomingRTPPacket(RtpHeader* header, uint8_t* packet, uint16_t packet_length,
                                       int64_t arrival_time_ms, int32_t recovered) {
  // Without an owner the packet takes the other intake, just as when the owner is not in standard
  // mode.
  if (owner_ == nullptr || !owner_->StandardMode()) {
    return IncomingRTPPacketQuor(header, packet, packet_length, arrival_time_ms, recovered);
  }
  ScopedTraceEvent event(rtp_receiver_cc::RtpCategory(), "RTPRecv::Packet");
  // Signed arithmetic, so that too much padding shows as a negative length instead of wrapping. A
  // packet of 100 bytes with 10 of padding and a 12-byte header leaves 78; with 95 of padding it
  // gives 5 - 12 = -7 and is refused.
  const int32_t media_length = static_cast<int32_t>(packet_length) - header->paddingLength;
  if (media_length - header->headerLength < 0) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "IncomingRTPPacket");
    return -1;
  }
  int32_t result = 0;
  // Runs before Deliver, so that the SSRC filter, the change checks and the statistics see the
  // header of the media packet rather than that of its RTX carrier.
  if (!IncomingStandard(header, packet, packet_length, &result)) return result;
  // Standard mode passes neither the arrival time nor the recovered mark on; Deliver reads the
  // clock instead.
  return Deliver(header, packet, packet_length, 0, 0, true, false, "IncomingRTPPacket");
}

// The RTX rewrite of the standard intake; false with the result when the
// packet is dropped.
bool RTPReceiver::IncomingStandard(RtpHeader* header, uint8_t* packet, uint16_t packet_length, int32_t* result) {
  // Packets of other SSRCs pass unchanged, as does everything while RTX is off.
  if (!rtx_on_.load(std::memory_order_relaxed) || header->ssrc != rtx_ssrc_.load(std::memory_order_relaxed)) {
    return true;
  }
  // The original sequence number must lie inside the payload.
  if (static_cast<int32_t>(header->headerLength) + 2 > static_cast<int32_t>(packet_length) - header->paddingLength) {
    *result = -1;
    return false;
  }
  const int32_t rtx_payload_type = rtx_payload_type_.load(std::memory_order_relaxed);
  // With an RTX payload type set, the packet must carry exactly that type, and a media type must
  // already be known to put in its place. CheckPayloadChanged notes that media type for records
  // that are not audio.
  if (rtx_payload_type != -1) {
    int8_t media_type = -1;
    {
      ScopedLock lock(lock_);
      media_type = payload_registry_->LastReceivedMediaPayloadType();
    }
    if (rtx_payload_type != header->payloadType || media_type == -1) {
      Trace::Add(kTraceWarning, kTraceRtpRtcp, id_, "Incorrect RTX configuration, dropping packet.");
      *result = -1;
      return false;
    }
    header->payloadType = static_cast<uint8_t>(media_type);
  }
  {
    ScopedLock lock(lock_);
    // Taking on the current media SSRC keeps CheckSSRCChanged from seeing the RTX stream as a new
    // source.
    header->ssrc = remote_ssrc_;
  }
  // The number is read at the old header end, so this has to come before the header grows. With a
  // 12-byte header and 0x12 0x34 at offsets 12 and 13, the sequence number becomes 4660 and the
  // payload starts at 14. The packet's bytes are not changed.
  header->sequenceNumber = ReadU16BigEndian(packet + header->headerLength);
  header->headerLength = static_cast<uint16_t>(header->headerLength + 2);
  return true;
}

int32_t RTPReceiver::IncomingRTPPacketQuor(RtpHeader* header, uint8_t* packet, uint16_t packet_length,
                                           int64_t arrival_time_ms, int32_t recovered) {
  ScopedTraceEvent event(rtp_receiver_cc::RtpCategory(), "RTPRecv::Packet");
  const int32_t media_length = static_cast<int32_t>(packet_length) - header->paddingLength;
  const RtpHeaderExtension& ext = header->extension;
  bool csum_skipped = false;
  // The checksum comes before the other checks, and a refused packet returns before receiver state
  // changes. Packets tagged RTX or RED are let through unchecked and counted in Deliver once they
  // have been parsed.
  if (csum_check_on_.load(std::memory_order_relaxed)) {
    if (ext.rtx.present || ext.red.present) {
      // The two-byte field must end within the packet: for 100 bytes, offset 98 fits and 99 does
      // not. The test also guards the computation below, which works at that offset.
      csum_skipped = true;
    } else if (!ext.csum.pktCsumPresent ||
               static_cast<uint32_t>(ext.csum.pktCsumOffset) + 2 > static_cast<uint32_t>(packet_length)) {
      Trace::Add(kTraceWarning, kTraceRtpRtcp, id_, "IncomingPacket pkt csum error pt=%u ssrc=%lu sn=%u ts=%lu",
                 header->payloadType, static_cast<unsigned long>(header->ssrc), header->sequenceNumber,
                 static_cast<unsigned long>(header->timestamp));
      return -1;
    } else {
      CsumExtensionWriter csum(packet, 0);
      csum.SetPacketCsumOffset(ext.csum.pktCsumOffset);
      const uint16_t computed = csum.UpdatePacketCsum(packet, packet_length);
      // The expected value was taken from the parsed header, so the comparison does not depend on
      // what the packet buffer holds after the computation.
      if (computed != ext.csum.pktCsum) {
        Trace::Add(kTraceError, kTraceRtpRtcp, id_,
                   "IncomingPacket pkt csum error pt=%u ssrc=%lu sn=%u ts=%lu csum(%u %u)", header->payloadType,
                   static_cast<unsigned long>(header->ssrc), header->sequenceNumber,
                   static_cast<unsigned long>(header->timestamp), computed, ext.csum.pktCsum);
        return -1;
      }
    }
  }
  if (media_length - header->headerLength < 0) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "IncomingRTPPacketQuor");
    return -1;
  }
  // Once a tag has been seen, the peer is taken to mark its retransmissions, and Deliver stops
  // guessing for untagged packets. A new SSRC or payload type clears the flag.
  if (ext.rtx.present && !rtx_tag_seen_.load(std::memory_order_relaxed)) {
    rtx_tag_seen_.store(true, std::memory_order_relaxed);
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTX is tagged");
  }
  return Deliver(header, packet, packet_length, arrival_time_ms, recovered, false, csum_skipped,
                 "IncomingRTPPacketQuor");
}

// Shared end of both intakes. The callers have already made sure that header and padding fit in
// the packet, so the payload length cannot be negative. Returns 0 for a keepalive, a negative
// value for a dropped packet, else the media receiver's result.
int32_t RTPReceiver::Deliver(RtpHeader* header, uint8_t* packet, uint16_t packet_length, int64_t arrival_time_ms,
                             int32_t recovered, bool standard, bool csum_skipped, const char* caller) {
  const int32_t media_length = static_cast<int32_t>(packet_length) - header->paddingLength;
  if (ssrc_filter_on_.load(std::memory_order_relaxed) &&
      header->ssrc != allowed_ssrc_.load(std::memory_order_relaxed)) {
    Trace::Add(kTraceWarning, kTraceRtpRtcp, id_, "%s drop packet due to SSRC filter", caller);
    return -1;
  }
  const bool empty = media_length == header->headerLength;
  // Zero means that no packet has been taken yet, or none since a timeout. The time is stored near
  // the end, so a packet that is refused further down does not end this state.
  if (last_packet_time_ms_.load(std::memory_order_relaxed) == 0) {
    observer_->FirstPacketReceived(id_, empty ? 1 : 0);
  }
  // An empty packet may have no byte at this offset, so 0 stands in for it.
  const uint8_t first_payload_byte = empty ? 0 : packet[header->headerLength];
  bool is_red = false;
  PayloadSpecifics media;
  std::memset(&media, 0, sizeof(media));

  // The common packet of a running stream: same SSRC, same payload type, no
  // CSRCs before or now. The three checks below would change nothing.
  bool unchanged = false;
  {
    ScopedLock lock(lock_);
    // A RED packet normally misses this shortcut, because the last type stored is that of its
    // inner payload. The media specifics still have to be fetched, as ParsePacket needs them.
    unchanged = remote_ssrc_ != 0 && header->ssrc == remote_ssrc_ &&
                static_cast<int8_t>(header->payloadType) == payload_registry_->LastReceivedPayloadType() &&
                header->numCsrcs == 0 && num_csrcs_ == 0;
    if (unchanged) media_receiver_->GetLastPayloadSpecifics(&media);
  }

  if (!unchanged) {
    // The SSRC check has to come first: it compares the packet with the last payload type, which
    // CheckPayloadChanged then overwrites. When the type is the same, the SSRC check asks for the
    // new decoder and the payload check finds no change, so the decoder is made once.
    CheckSSRCChanged(*header);
    if (CheckPayloadChanged(*header, first_payload_byte, &is_red, &media, caller) == -1) {
      // A packet without payload and with an unusable type is a keepalive and not an error.
      if (empty) {
        Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "%s received keepalive", caller);
        return 0;
      }
      Trace::Add(kTraceWarning, kTraceRtpRtcp, id_, "%s received invalid payloadtype", caller);
      return -1;
    }
  }

  RtpPacketInfo info{*header, kFrameEmpty, RtpAudioInfo(), RtpVideoInfo()};
  if (!unchanged) CheckCsrcs(info);

  // This excludes padding, while ParsePacket below gets the full packet length.
  const uint16_t payload_length = static_cast<uint16_t>(media_length - header->headerLength);
  const uint16_t last_seq = standard ? LastSequenceNumber() : last_sequence_number_.load(std::memory_order_relaxed);
  const uint32_t last_ts = standard ? LastTimestamp() : last_timestamp_.load(std::memory_order_relaxed);
  // A frame starts where the sequence continues without a gap and the timestamp changes. The cast
  // carries the wrap: after 65535 the next number is 0, whereas the plain sum 65536 would not
  // match.
  const bool first_in_frame = static_cast<uint16_t>(last_seq + 1) == header->sequenceNumber &&
                              last_ts != header->timestamp;
  // Has to be worked out before the last-seen values are stored below.
  const bool is_first_packet = first_in_frame || last_packet_time_ms_.load(std::memory_order_relaxed) == 0;
  // The packet's arrival time, in ms and, for the statistics, in µs: the
  // time the caller took with the datagram, else one clock read now.
  const bool arrival_given = !standard && arrival_time_ms != 0;
  const int64_t now_us = arrival_given ? arrival_time_ms * 1000 : clock_->TimeInMicroseconds();
  const int64_t now = arrival_given ? arrival_time_ms : now_us / 1000;

  // Runs without lock_. On a negative result the packet enters no statistics and the last-seen
  // values stay, though SSRC, payload type and CSRC changes made above remain.
  const int32_t result =
      media_receiver_->ParsePacket(&info, media, is_red, packet, packet_length, now, is_first_packet);
  if (result < 0) return result;

  // Held to the end, so that Statistics does not see counters that are half updated.
  ScopedLock lock(lock_);
  const bool has_rtx = header->extension.rtx.present;
  // Decided before the statistics run, since they move maxSN up to this packet, after which it
  // would no longer look newer. Outside standard mode a tag settles it; an untagged packet counts
  // as a first send if the peer has tagged before or RTX is off, and is guessed otherwise.
  bool retransmitted = false;
  if (standard) {
    retransmitted = IsRetransmission(header->sequenceNumber, header->timestamp);
  } else if (has_rtx) {
    retransmitted = true;
  } else if (rtx_tag_seen_.load(std::memory_order_relaxed) || !rtx_on_.load(std::memory_order_relaxed)) {
    retransmitted = false;
  } else {
    retransmitted = IsRetransmission(header->sequenceNumber, header->timestamp);
  }
  // Must run before the last timestamp and offset are stored, because the jitter is measured
  // against those of the packet before.
  UpdateReceiveStatistics(*header, payload_length, retransmitted, header->extension.red.present,
                          !standard && recovered == 1, now_us);
  if (csum_skipped) ++csum_unchecked_count_;

  if (standard) {
    last_packet_time_ms_.store(now, std::memory_order_relaxed);
    last_payload_length_.store(payload_length, std::memory_order_relaxed);
    if (!retransmitted) {
      // Packets of one frame share a timestamp, so the frame time stays that of the packet that
      // brought the new timestamp.
      if (header->timestamp != last_timestamp_.load(std::memory_order_relaxed)) {
        last_timestamp_.store(header->timestamp, std::memory_order_relaxed);
        last_frame_time_ms_.store(now, std::memory_order_relaxed);
      }
      last_sequence_number_.store(header->sequenceNumber, std::memory_order_relaxed);
      last_time_offset_ = header->extension.transmissionTimeOffset;
    }
    return result;
  }
  last_packet_time_ms_.store(now, std::memory_order_relaxed);
  last_payload_length_.store(payload_length, std::memory_order_relaxed);
  // In this mode a late packet leaves the last-seen values alone. The second condition lets the
  // first packet in: after a reset the stored number is 0, and a first number such as 40000 does
  // not count as newer than 0.
  if (IsNewerSequenceNumber(header->sequenceNumber, last_sequence_number_.load(std::memory_order_relaxed)) ||
      (last_timestamp_.load(std::memory_order_relaxed) == 0 &&
       last_frame_time_ms_.load(std::memory_order_relaxed) == 0)) {
    last_timestamp_.store(header->timestamp, std::memory_order_relaxed);
    last_frame_time_ms_.store(now, std::memory_order_relaxed);
    last_sequence_number_.store(header->sequenceNumber, std::memory_order_relaxed);
    last_time_offset_ = header->extension.transmissionTimeOffset;
  }
  return result;
}

// Resets the stream state when the source changes and tells owner and observer. Values for the
// callbacks are gathered under lock_ and used after it is released.
void RTPReceiver::CheckSSRCChanged(const RtpHeader& header) {
  bool changed = false;
  bool recreate = false;
  char name[kRtpPayloadNameSize] = {};
  uint32_t frequency = 0;
  uint8_t channels = 1;
  uint32_t rate = 0;
  int8_t payload_type = -1;
  {
    ScopedLock lock(lock_);
    payload_type = payload_registry_->LastReceivedPayloadType();
    // The second part lets a first stream whose SSRC really is 0 through, as it equals the initial
    // value.
    if (header.ssrc == remote_ssrc_ && !(remote_ssrc_ == 0 && payload_type == -1)) return;
    changed = true;
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "old ssrc:%lu change to new ssrc:%lu",
               static_cast<unsigned long>(remote_ssrc_),
               static_cast<unsigned long>(header.ssrc));
    // Takes lock_ a second time on this thread, which relies on the lock being re-entrant.
    ResetStatistics();
    last_timestamp_.store(0, std::memory_order_relaxed);
    last_sequence_number_.store(0, std::memory_order_relaxed);
    last_time_offset_ = 0;
    last_frame_time_ms_.store(0, std::memory_order_relaxed);
    rtx_tag_seen_.store(false, std::memory_order_relaxed);
    // With an unchanged payload type CheckPayloadChanged will see nothing new, so the decoder for
    // the new source has to be requested from here. A first stream has no earlier decoder to
    // replace.
    if (remote_ssrc_ != 0 && static_cast<int8_t>(header.payloadType) == payload_type) {
      PayloadRecord* record = nullptr;
      if (payload_registry_->LookupPayload(payload_type, &record) != 0 || record == nullptr) return;
      recreate = true;
      // Copied because the record may be deregistered as soon as lock_ is released.
      rtp_receiver_cc::CopyName(name, record->name);
      if (record->audio) {
        frequency = record->specifics.audio.frequency;
        channels = record->specifics.audio.channels;
        rate = record->specifics.audio.rate;
      } else {
        // The RTP clock rate customary for video; channels and rate keep their defaults of 1 and
        // 0.
        frequency = 90000;
      }
    }
    remote_ssrc_ = header.ssrc;
  }
  if (!changed) return;
  if (owner_ != nullptr) owner_->SetRemoteSSRC(header.ssrc);
  observer_->RemoteSsrcChanged(id_, header.ssrc);
  // A failure is traced and the packet still goes on.
  if (recreate && observer_->CreateDecoder(id_, payload_type, name, frequency, channels, rate) == -1) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Failed to create decoder for payload type:%d", payload_type);
  }
}

// Finds the payload type that counts for this packet, looking inside RED, and prepares the decoder
// when it changed. Returns 0 with *media filled for a usable type, or -1, which makes Deliver drop
// the packet or take it as a keepalive.
int32_t RTPReceiver::CheckPayloadChanged(const RtpHeader& header, uint8_t first_payload_byte, bool* is_red,
                                         PayloadSpecifics* media, const char* /*caller*/) {
  char name[kRtpPayloadNameSize] = {};
  int8_t payload_type = static_cast<int8_t>(header.payloadType);
  bool recreate = false;
  {
    ScopedLock lock(lock_);
    const int8_t last = payload_registry_->LastReceivedPayloadType();
    if (payload_type == last) {
      media_receiver_->GetLastPayloadSpecifics(media);
      *is_red = false;
      return 0;
    }
    if (payload_type == payload_registry_->RedPayloadType()) {
      *is_red = true;
      // The first RED payload byte holds a flag in its top bit and the inner payload type in the
      // other seven: 0xE0 gives 0x60, which is 96.
      payload_type = static_cast<int8_t>(first_payload_byte & 0x7F);
      if (payload_type == payload_registry_->RedPayloadType()) {
        Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s: RED type in RED packet", "CheckPayloadChanged");
        return -1;
      }
      // Same inner type as before: no decoder change, but *is_red stays true so that ParsePacket
      // knows of the wrapping.
      if (payload_type == last) {
        media_receiver_->GetLastPayloadSpecifics(media);
        return 0;
      }
    }
    rtx_tag_seen_.store(false, std::memory_order_relaxed);
    bool reset_statistics = false;
    bool discard_change = false;
    // The media receiver may ask for fresh statistics, or for the change to be ignored. In the
    // latter case the last payload type stays as it was and the packet is not treated as RED.
    media_receiver_->EvaluatePayloadChange(payload_type, *media, &reset_statistics, &discard_change);
    if (reset_statistics) ResetStatistics();
    if (discard_change) {
      *is_red = false;
      return 0;
    }
    PayloadRecord* record = nullptr;
    // Looked up before the last type is changed, so an unregistered number does not disturb the
    // running stream.
    if (payload_registry_->LookupPayload(payload_type, &record) != 0 || record == nullptr) {
      Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s: PT %d not registered", "CheckPayloadChanged", payload_type);
      return -1;
    }
    rtp_receiver_cc::CopyName(name, record->name);
    payload_registry_->SetLastReceivedPayloadType(payload_type);
    media_receiver_->SetLastPayloadSpecifics(record->specifics);
    *media = record->specifics;
    recreate = true;
    if (!record->audio) {
      // Reads back the specifics that were set just above, so this is the type of the present
      // packet.
      PayloadSpecifics last_media;
      media_receiver_->GetLastPayloadSpecifics(&last_media);
      // ULPFEC needs no decoder of its own. The short circuit also keeps its number out of
      // NoteMediaPayloadType; otherwise the media type that follows would look new and the decoder
      // would be rebuilt.
      if (last_media.video.codec_type == kVideoUlpfec || payload_registry_->NoteMediaPayloadType(payload_type)) {
        recreate = false;
      }
    }
    if (recreate) ResetStatistics();
  }
  // Uses the copied name and *media, not the record, since the lock is no longer held.
  if (recreate && media_receiver_->InvokeCreateDecoder(observer_, id_, payload_type, name, *media) == -1) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s: Re-initialize decoder failed", "CheckPayloadChanged");
    return -1;
  }
  return 0;
}

// Reports which contributing sources came and went. From {1, 2} to {2, 3} the observer hears that
// 3 was added, then that 1 was removed.
void RTPReceiver::CheckCsrcs(const RtpPacketInfo& info) {
  const RtpHeader& header = info.header;
  uint32_t old_csrcs[kRtpCsrcSize];
  uint8_t old_count = 0;
  int32_t count_diff = 0;
  // Bounds the copy and the loops below to the array size, whatever count the header carries.
  const uint8_t new_count = header.numCsrcs <= kRtpCsrcSize ? header.numCsrcs : kRtpCsrcSize;
  {
    ScopedLock lock(lock_);
    if (!media_receiver_->ReportsCsrcChanges(header.payloadType)) return;
    old_count = num_csrcs_;
    // The old list is saved before it is overwritten; the comparison below works on this copy
    // without the lock.
    std::memcpy(old_csrcs, remote_csrcs_, sizeof(old_csrcs));
    if (new_count > 0) std::memcpy(remote_csrcs_, header.csrcs, sizeof(uint32_t) * new_count);
    if (new_count == 0 && old_count == 0) return;
    count_diff = static_cast<int32_t>(new_count) - old_count;
    num_csrcs_ = new_count;
  }
  bool called = false;
  for (uint8_t i = 0; i < new_count; ++i) {
    const uint32_t csrc = header.csrcs[i];
    // A CSRC of 0 is not reported as a source of its own; 0 is the marker used further down.
    if (csrc != 0 && !rtp_receiver_cc::Contains(old_csrcs, old_count, csrc)) {
      called = true;
      observer_->RemoteCsrcChanged(id_, csrc, true);
    }
  }
  for (uint8_t i = 0; i < old_count; ++i) {
    const uint32_t csrc = old_csrcs[i];
    if (csrc != 0 && !rtp_receiver_cc::Contains(header.csrcs, new_count, csrc)) {
      called = true;
      observer_->RemoteCsrcChanged(id_, csrc, false);
    }
  }
  // The count can change while no source appears or disappears, as from {5} to {5, 5}. That is
  // reported as CSRC 0, with true for more and false for fewer.
  if (!called) {
    if (count_diff > 0) {
      observer_->RemoteCsrcChanged(id_, 0, true);
    } else if (count_diff < 0) {
      observer_->RemoteCsrcChanged(id_, 0, false);
    }
  }
}

// ---- Receive statistics ----

uint32_t RTPReceiver::RtpNow(uint32_t frequency) const { return RtpTime(clock_->TimeInMicroseconds(), frequency); }

// Arrival times in RTP units count from the clock's own start: only their
// differences are used (jitter, the estimated remote timestamp), so the
// steady clock serves as well as the wall clock, without its steps.
uint32_t RTPReceiver::RtpTime(int64_t time_us, uint32_t frequency) {
  // Multiplied in 64 bits before dividing, to keep precision: 20000 µs at 90000 Hz give 1800. The
  // cut to 32 bits wraps as RTP timestamps do, so differences stay right.
  return static_cast<uint32_t>(static_cast<uint64_t>(time_us) * frequency / 1000000u);
}

// The comparison allows for the 16-bit wrap. A repeat of maxSN itself is not in order.
bool RTPReceiver::IsInOrder(uint16_t sequence_number) const { return IsNewerSequenceNumber(sequence_number, maxSN); }

bool RTPReceiver::IsRetransmission(uint16_t sequence_number, uint32_t timestamp) const {
  ScopedLock lock(lock_);
  // The guess for untagged packets: not newer than the highest number, yet with the timestamp last
  // seen. A late packet with another timestamp is taken as reordered instead.
  return !IsInOrder(sequence_number) && timestamp == last_timestamp_.load(std::memory_order_relaxed);
}

// The caller holds lock_. The byte total and the receive bitrate take in every packet passed here;
// nonRtx counts first sends and is what the loss is computed from.
void RTPReceiver::UpdateReceiveStatistics(const RtpHeader& header, uint16_t bytes, bool retransmitted, bool red,
                                          bool recovered, int64_t now_us) {
  const uint32_t frequency = static_cast<uint32_t>(media_receiver_->PayloadFrequency());
  received_bitrate_.AddBytes(bytes);
  if (retransmitted) retransmit_bitrate_.AddBytes(bytes);
  bytes_received_ += bytes;
  const uint16_t seq = header.sequenceNumber;

  // This state follows construction or ResetStatistics. The packet becomes the baseline and
  // returns early, as jitter needs an earlier packet to compare with.
  if (maxSN == 0 && seq_wraps_ == 0) {
    first_seq_ = seq;
    maxSN = seq;
    nonRtx = 1;
    arrival_rtp_time_ = RtpTime(now_us, frequency);
    return;
  }

  if (IsInOrder(seq)) {
    const uint32_t arrival = RtpTime(now_us, frequency);
    if (!red && !retransmitted && !recovered) {
      ++nonRtx;
      if (Trace::LevelOn(kTraceStream)) Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "SN %u, current inorder", seq);
    }
    // A recovered packet moves neither maxSN nor the arrival time, since it did not arrive on its
    // own.
    if (!recovered) {
      // Newer but numerically smaller means that the 16-bit number wrapped: from 65535 to 2 the
      // difference is -65533. This must be tested before maxSN is replaced.
      if (static_cast<int32_t>(seq) - static_cast<int32_t>(maxSN) < 0) {
        ++seq_wraps_;
        Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTP: recv SN wrap detected (cur=%u max=%u wrap=%u)", seq,
                   maxSN, seq_wraps_);
      }
      maxSN = seq;
      const uint32_t last_ts = last_timestamp_.load(std::memory_order_relaxed);
      // Packets of one frame share a timestamp and say nothing about transit variation, so one
      // sample is taken per timestamp change.
      if (header.timestamp != last_ts && nonRtx > 1) {
        // How much the transit time changed since the packet before, in RTP units: an arrival 4500
        // later for a timestamp 3600 later gives 900.
        const int32_t transit_diff =
            static_cast<int32_t>((arrival - arrival_rtp_time_) - (header.timestamp - last_ts));
        // |diff| in 64 bits: a peer's timestamps can make the difference INT32_MIN.
        const int64_t d = std::abs(int64_t{transit_diff});
        if (d < rtp_receiver_cc::kMaxJitterSample) {
          const int32_t j = static_cast<int32_t>(jitter_scaled_);
          // Moves the average a sixteenth of the way to the sample and stores it times 16, with 8
          // for rounding. From 0, a sample of 900 gives (14400 + 8) >> 4 = 900, which reads as 56
          // after the shift in Statistics.
          jitter_scaled_ = static_cast<uint32_t>(j + (((static_cast<int32_t>(d) * 16) - j + 8) >> 4));
        }
        // The second jitter adds the transmission time offset to each timestamp, so that it
        // measures from the actual sending time and leaves out delay inside the sender.
        const uint32_t sent_with_offset = header.timestamp + static_cast<uint32_t>(header.extension.transmissionTimeOffset);
        const uint32_t last_with_offset = last_ts + static_cast<uint32_t>(last_time_offset_);
        const int32_t offset_diff =
            static_cast<int32_t>((arrival - arrival_rtp_time_) - (sent_with_offset - last_with_offset));
        const int64_t d2 = std::abs(int64_t{offset_diff});
        if (d2 < rtp_receiver_cc::kMaxJitterSample) {
          const int32_t j = static_cast<int32_t>(offset_jitter_scaled_);
          offset_jitter_scaled_ = static_cast<uint32_t>(j + (((static_cast<int32_t>(d2) * 16) - j + 8) >> 4));
        }
      }
      arrival_rtp_time_ = arrival;
    }
  } else if (retransmitted) {
    ++retransmitted_count_;
  } else if (red || recovered) {
    // counted in bytes only
  } else if (maxSNLast == 0 || IsNewerSequenceNumber(seq, maxSNLast)) {
    ++nonRtx;
    if (Trace::LevelOn(kTraceStream)) Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "SN %u, current inorder", seq);
  } else if (maxSNLastReport == 0 || IsNewerSequenceNumber(seq, maxSNLastReport)) {
    ++nonRtxLast;
    ++nonRtx;
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "SN %u, last inorder", seq);
  } else {
    ++nonRtxLastReport;
    ++nonRtxLast;
    ++nonRtx;
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "SN %u, lastreport inorder", seq);
  }
  // Running average of header plus padding with a weight of one sixteenth, rounded down: 12 and a
  // new 28 give (180 + 28) >> 4 = 13.
  header_overhead_ =
      static_cast<uint16_t>((header_overhead_ * 15 + header.headerLength + header.paddingLength) >> 4);
}

int32_t RTPReceiver::Statistics(uint8_t* fraction_lost, uint32_t* cum_lost, uint32_t* ext_max, uint32_t* jitter,
                                uint32_t* max_jitter, uint32_t* jitter_transmission_time_offset, bool reset) {
  int32_t missing = 0;
  return Statistics(fraction_lost, cum_lost, ext_max, jitter, max_jitter, jitter_transmission_time_offset, &missing,
                    reset);
}

// Loss is computed one interval behind: between maxSNLastReport and maxSNLast, not up to maxSN,
// which gives late packets one more interval to arrive. With reset the window moves on; without it
// the last report is repeated and *missing is not written.
int32_t RTPReceiver::Statistics(uint8_t* fraction_lost, uint32_t* cum_lost, uint32_t* ext_max, uint32_t* jitter,
                                uint32_t* max_jitter, uint32_t* jitter_transmission_time_offset, int32_t* missing,
                                bool reset) {
  ScopedLock lock(lock_);
  if (missing == nullptr) return -1;
  if (first_seq_ == 0 && bytes_received_ == 0) return -1;
  // The first call marks the end of the first interval; a report is possible from the next call
  // on.
  if (maxSNLast == 0) {
    maxSNLast = maxSN;
    nonRtxLast = static_cast<uint16_t>(nonRtx);
    return -1;
  }
  if (!reset) {
    // No report has been made yet, so there is nothing to repeat.
    if (nonRtxLastReport == 0) return -1;
    if (fraction_lost != nullptr) *fraction_lost = report_fraction_lost_;
    if (cum_lost != nullptr) *cum_lost = report_cumulative_lost_;
    if (ext_max != nullptr) *ext_max = report_extended_max_;
    if (jitter != nullptr) *jitter = report_jitter_;
    if (max_jitter != nullptr) *max_jitter = max_jitter_scaled_ >> 4;
    if (jitter_transmission_time_offset != nullptr) *jitter_transmission_time_offset = report_offset_jitter_;
    return 0;
  }
  // Starts just before the first packet so that it is counted: with first_seq_ 1000 and maxSNLast
  // 1099, 1099 - 999 = 100 are expected.
  if (nonRtxLastReport == 0) maxSNLastReport = static_cast<uint16_t>(first_seq_ - 1);
  uint16_t exp = static_cast<uint16_t>(maxSNLast - maxSNLastReport);
  // An interval that ends numerically below its start, as across a wrap from 65530 to 5, counts as
  // nothing expected and so as no loss.
  if (maxSNLastReport > maxSNLast) exp = 0;
  const uint32_t received = static_cast<uint32_t>(nonRtxLast) - nonRtxLastReport;
  // Duplicates can make more packets arrive than were expected; the loss then is 0 and does not
  // wrap.
  const uint32_t miss = exp > received ? exp - received : 0;
  *missing = static_cast<int32_t>(miss);
  uint8_t frac_lost = 0;
  uint8_t frac_lost_raw = 0;
  if (exp != 0) {
    // Scaled to 255, so that total loss still fits in a byte. With 5 of 100 missing the fraction
    // is 1275 / 100 = 12; the raw value for the trace is 5 percent.
    frac_lost = static_cast<uint8_t>((miss * 255) / exp);
    frac_lost_raw = static_cast<uint8_t>((miss * 100) / exp);
  }
  // Small losses would round to 0, as with 1 of 1000; they are raised to 1 so that loss stays
  // visible.
  if (miss > 0) {
    if (frac_lost == 0) frac_lost = 1;
    if (frac_lost_raw == 0) frac_lost_raw = 1;
  }
  if (fraction_lost != nullptr) *fraction_lost = frac_lost;
  // Grows until ResetStatistics; a packet that arrives after its interval was reported is not
  // taken off again.
  cumLost += miss;
  Trace::Add(kTraceStream, kTraceRtpRtcp, id_,
             "RTP: recv Stat(maxSN=%u maxSNLast=%u maxSNLastReport=%u nonRtx=%lu nonRtxLast=%lu "
             "nonRtxLastReport=%lu exp=%u miss=%lu fracLostRaw=%u fracLost=%u cumLost=%lu)",
             maxSN, maxSNLast, maxSNLastReport, static_cast<unsigned long>(nonRtx),
             static_cast<unsigned long>(nonRtxLast), static_cast<unsigned long>(nonRtxLastReport), exp,
             static_cast<unsigned long>(miss), frac_lost_raw, frac_lost, static_cast<unsigned long>(cumLost));
  // The maximum is sampled at report time, so a peak between two reports is not caught.
  if (jitter_scaled_ > max_jitter_scaled_) max_jitter_scaled_ = jitter_scaled_;
  // Wraps in the upper 16 bits, highest number in the lower: 2 wraps and maxSN 10 give 131082.
  // Unlike the loss, it goes up to the present maxSN.
  const uint32_t extended_max = (static_cast<uint32_t>(seq_wraps_) << 16) + maxSN;
  if (cum_lost != nullptr) *cum_lost = cumLost;
  if (ext_max != nullptr) *ext_max = extended_max;
  if (jitter != nullptr) *jitter = jitter_scaled_ >> 4;
  if (max_jitter != nullptr) *max_jitter = max_jitter_scaled_ >> 4;
  if (jitter_transmission_time_offset != nullptr) *jitter_transmission_time_offset = offset_jitter_scaled_ >> 4;
  // Kept for calls without reset, which return these values until the next report.
  report_fraction_lost_ = frac_lost;
  report_cumulative_lost_ = cumLost;
  report_extended_max_ = extended_max;
  report_jitter_ = jitter_scaled_ >> 4;
  report_offset_jitter_ = offset_jitter_scaled_ >> 4;
  // The window moves by one interval. The order matters: the old end must become the new start
  // before it is overwritten.
  maxSNLastReport = maxSNLast;
  nonRtxLastReport = nonRtxLast;
  retransmitted_at_report_ = 0;
  maxSNLast = maxSN;
  nonRtxLast = static_cast<uint16_t>(nonRtx);
  return 0;
}

int32_t RTPReceiver::DataCounters(uint32_t* bytes_received, uint32_t* packets_received) const {
  ScopedLock lock(lock_);
  if (bytes_received != nullptr) *bytes_received = bytes_received_;
  // Recovered packets that came after the first are in neither counter, so they show in the bytes
  // alone.
  if (packets_received != nullptr) *packets_received = retransmitted_count_ + nonRtx;
  return 0;
}

// Zeroing maxSN and seq_wraps_ makes the next packet the new baseline. Bitrates, the header
// average and the count of unchecked packets are kept. May be called with lock_ held.
int32_t RTPReceiver::ResetStatistics() {
  ScopedLock lock(lock_);
  nonRtxLastReport = 0;
  retransmitted_at_report_ = 0;
  maxSNLastReport = 0;
  report_fraction_lost_ = 0;
  report_cumulative_lost_ = 0;
  report_extended_max_ = 0;
  report_jitter_ = 0;
  report_offset_jitter_ = 0;
  jitter_scaled_ = 0;
  max_jitter_scaled_ = 0;
  cumLost = 0;
  offset_jitter_scaled_ = 0;
  seq_wraps_ = 0;
  maxSN = 0;
  first_seq_ = 0;
  bytes_received_ = 0;
  retransmitted_count_ = 0;
  nonRtx = 0;
  maxSNLast = 0;
  nonRtxLast = 0;
  return 0;
}

// Clears the totals but keeps the sequence and jitter state, so the stream does not start over.
// Until the next report, Statistics without reset returns -1.
int32_t RTPReceiver::ResetDataCounters() {
  ScopedLock lock(lock_);
  bytes_received_ = 0;
  retransmitted_count_ = 0;
  nonRtx = 0;
  nonRtxLastReport = 0;
  return 0;
}

// Advances both rate counters, so it has to be called regularly for the rates to follow the
// traffic. The values are copied under lock_ and traced after it is released.
void RTPReceiver::ProcessBitrate() {
  uint32_t bitrate = 0;
  uint32_t packet_rate = 0;
  uint32_t ssrc = 0;
  {
    ScopedLock lock(lock_);
    received_bitrate_.Tick();
    retransmit_bitrate_.Tick();
    bitrate = received_bitrate_.BitsPerSecond();
    packet_rate = received_bitrate_.PacketsPerSecond();
    ssrc = remote_ssrc_;
  }
  const TraceEventCategory* category = rtp_receiver_cc::RtpCategory();
  if (category->enabled()) {
    TraceEventCounterWithId(category, "RTPReceiverBitrate", ssrc, bitrate);
    TraceEventCounterWithId(category, "RTPReceiverPacketRate", ssrc, packet_rate);
  }
}

uint16_t RTPReceiver::PacketOverheadReceived() const {
  ScopedLock lock(lock_);
  return header_overhead_;
}

// First sends alone; DataCounters adds the late retransmissions to this.
uint32_t RTPReceiver::PacketCountReceived() const {
  ScopedLock lock(lock_);
  return nonRtx;
}

// Payload bytes without header and padding, retransmissions included.
uint32_t RTPReceiver::ByteCountReceived() const {
  ScopedLock lock(lock_);
  return bytes_received_;
}

uint32_t RTPReceiver::BitrateLast() const {
  ScopedLock lock(lock_);
  return received_bitrate_.LastBitrate();
}

uint32_t RTPReceiver::AverageBitrate() const {
  ScopedLock lock(lock_);
  return received_bitrate_.BitsPerSecond();
}

uint32_t RTPReceiver::LastRetransmitBitrate() const {
  ScopedLock lock(lock_);
  return retransmit_bitrate_.LastBitrate();
}

// Packets tagged RTX or RED that were taken while the checksum check was on; ResetStatistics does
// not clear this.
uint32_t RTPReceiver::PacketsTakenWithoutCsum() const {
  ScopedLock lock(lock_);
  return csum_unchecked_count_;
}

}  // namespace webrtc
