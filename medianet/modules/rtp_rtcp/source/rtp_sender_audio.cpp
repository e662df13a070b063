/*
 * Turns an encoded audio frame into one RTP packet, or into telephone-event packets while a key is
 * being sent, and hands the result to the RTP sender. SendAudio leads straight to SendAudioQuor,
 * which starts or continues a queued event first and otherwise builds header, extension elements,
 * payload and checksum, in that order, in a local buffer. SendTelephoneEvent only queues; the
 * event begins in a later SendAudioQuor call. Registration and setter calls store values that
 * later packets read. last_payload_type_ and inband_vad_active_ carry the marker-bit state from
 * one packet to the next.
 */
#include "modules/rtp_rtcp/source/rtp_sender_audio.h"

#include <cstring>
#include <optional>

#include "kit/trace.h"
#include "kit/trace_event.h"
#include "modules/rtp_rtcp/source/rtp_sender.h"

namespace webrtc {

namespace rtp_sender_audio_cc {

const TraceEventCategory* Category() {
  static const TraceEventCategory* const category = TraceEventGetCategory("webrtc_rtp");
  return category;
}

// First RED element: 6 header bytes and at most 249 block bytes; each
// continuation element at most 255 block bytes.
constexpr uint32_t kRedFirstDataMax = 249;
// An element's length is a single byte, so 255 is its ceiling. The first element shares that byte
// with 6 header bytes, which leaves it 255 - 6 = 249.
constexpr uint32_t kRedNextDataMax = 255;
// Time difference and block length share one 24-bit field, 14 bits above 10, hence 0x3FFF here and
// 0x3FF for the length.
constexpr uint16_t kRedMaxTimeDiff = 0x3FFF;
constexpr uint32_t kRedMaxBlockLength = 0x3FF;
// The offset is shifted left by two inside a 16-bit word whose top bit is the marker: 0x1FFF << 2
// is 0x7FFC, the largest value that leaves that bit alone.
constexpr uint32_t kRedMaxSeqOffset = 0x1FFF;

}  // namespace rtp_sender_audio_cc

// ---- DTMF queue ----

DtmfQueue::DtmfQueue() : dtmf_critsect_(CriticalSectionWrapper::CreateCriticalSection()) {}

DtmfQueue::~DtmfQueue() { delete dtmf_critsect_; }

// The three arrays fill in parallel from index 0, so next_empty_index_ is both the number of
// waiting events and the next free slot. A refused event leaves the queue as it was.
int32_t DtmfQueue::AddDtmf(uint8_t key, uint16_t len, uint8_t level) {
  ScopedLock lock(dtmf_critsect_);
  const uint8_t count = next_empty_index_.load();
  if (count >= kDtmfOutbandMax) return -1;
  dtmf_key_[count] = key;
  dtmf_length_[count] = len;
  dtmf_level_[count] = level;
  next_empty_index_ = static_cast<uint8_t>(count + 1);
  return 0;
}

// Hands out slot 0 and moves the rest down by one, so slot 0 stays the oldest. On an empty queue
// the outputs are left untouched; check the result before using them.
int8_t DtmfQueue::NextDtmf(uint8_t* key, uint16_t* len, uint8_t* level) {
  ScopedLock lock(dtmf_critsect_);
  const uint8_t count = next_empty_index_.load();
  if (count == 0) return -1;
  *key = dtmf_key_[0];
  *len = dtmf_length_[0];
  *level = dtmf_level_[0];
  for (uint8_t i = 1; i < count; ++i) {
    dtmf_key_[i - 1] = dtmf_key_[i];
    dtmf_length_[i - 1] = dtmf_length_[i];
    dtmf_level_[i - 1] = dtmf_level_[i];
  }
  next_empty_index_ = static_cast<uint8_t>(count - 1);
  return 0;
}

// ---- audio sender ----

RTPSenderAudio::RTPSenderAudio(int32_t id, Clock* clock, RtpSenderInterface* rtp_sender)
    : id_(id),
      clock_(clock),
      rtp_sender_(rtp_sender),
      audio_feedback_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      send_audio_lock_(CriticalSectionWrapper::CreateCriticalSection()) {}

RTPSenderAudio::~RTPSenderAudio() {
  delete send_audio_lock_;
  delete audio_feedback_lock_;
}

// SendAudioQuor holds this same lock while it calls the observer. A replacement made on another
// thread therefore waits for a running notification, and the old observer is not called after
// that. nullptr turns notifications off.
int32_t RTPSenderAudio::RegisterAudioCallback(AudioEventObserver* messages_callback) {
  ScopedLock lock(audio_feedback_lock_);
  audio_feedback_ = messages_callback;
  return 0;
}

uint32_t RTPSenderAudio::AudioFrequency() const {
  ScopedLock lock(send_audio_lock_);
  return frequency_;
}

int32_t RTPSenderAudio::SetAudioPacketSize(uint16_t packet_size_samples) {
  ScopedLock lock(send_audio_lock_);
  packet_size_samples_ = packet_size_samples;
  return 0;
}

// For "telephone-event" the call returns 0 with *payload untouched, so 0 alone does not prove that
// a record exists. Comfort noise gets a record and also leaves its payload type in a member that
// MarkerBit reads.
int32_t RTPSenderAudio::RegisterAudioPayload(const char* payload_name, int8_t payload_type, uint32_t frequency,
                                             uint8_t channels, uint32_t rate, PayloadRecord** payload) {
  if (payload_name == nullptr || payload == nullptr) return -1;
  ScopedLock lock(send_audio_lock_);
  const bool is_cn = RtpNameEquals(payload_name, "cn", 2);
  const bool is_red = RtpNameEquals(payload_name, "red", 3);
  if (is_cn) {
    switch (frequency) {
      case 8000:
        cng_nb_payload_type_ = payload_type;
        break;
      case 16000:
        cng_wb_payload_type_ = payload_type;
        break;
      case 32000:
        cng_swb_payload_type_ = payload_type;
        break;
      case 48000:
        cng_fb_payload_type_ = payload_type;
        break;
      default:
        // Leaves before the record is allocated, so nothing has to be freed.
        return -1;
    }
  }
  if (RtpNameEquals(payload_name, "telephone-event", 15)) {
    dtmf_payload_type_ = payload_type;
    return 0;
  }
  PayloadRecord* record = new PayloadRecord();
  strncpy(record->name, payload_name, kRtpPayloadNameSize - 1);
  record->name[kRtpPayloadNameSize - 1] = '\0';
  record->audio = true;
  record->specifics.audio.frequency = frequency;
  record->specifics.audio.channels = channels;
  record->specifics.audio.rate = rate;
  *payload = record;
  // Comfort noise and RED must not replace the codec's rate, because frequency_ turns the length
  // of a telephone event from milliseconds into samples.
  if (!is_cn && !is_red) frequency_ = frequency;
  return 0;
}

// Compares with last_payload_type_, which SendAudioQuor updates once a packet is built. After a
// packet of type 0, one of type 8 gets the marker and the next of type 8 does not, unless comfort
// noise came between. The call changes inband_vad_active_, so make it once per packet.
bool RTPSenderAudio::MarkerBit(FrameType frame_type, int8_t payload_type) {
  ScopedLock lock(send_audio_lock_);
  bool marker_bit = false;
  if (payload_type != last_payload_type_) {
    const int8_t cng[4] = {cng_nb_payload_type_, cng_wb_payload_type_, cng_swb_payload_type_, cng_fb_payload_type_};
    for (int8_t cn : cng) {
      // A change to a registered comfort-noise type is not the start of speech. -1 means that no
      // type is registered for that rate.
      if (cn != -1 && payload_type == cn) return false;
    }
    const int8_t red = red_payload_type_.load();
    // Going into or out of RED changes the payload type without starting a talk spurt, so neither
    // direction sets the marker. The very first packet is kept out of this rule.
    if (red != -1 && last_payload_type_ != -1 && (red == payload_type || red == last_payload_type_)) return false;
    if (last_payload_type_ == -1) {
      if (frame_type != kAudioFrameCN) return true;
      inband_vad_active_ = true;
      return false;
    }
    marker_bit = true;
  }
  if (frame_type == kAudioFrameCN) {
    inband_vad_active_ = true;
  } else if (inband_vad_active_) {
    inband_vad_active_ = false;
    marker_bit = true;
  }
  return marker_bit;
}

int32_t RTPSenderAudio::SendAudio(FrameType frame_type, int8_t payload_type, uint32_t capture_timestamp,
                                  int64_t capture_time_ms, const uint8_t* payload_data, uint32_t payload_size,
                                  const RTPFragmentationHeader* fragmentation) {
  return SendAudioQuor(frame_type, payload_type, capture_timestamp, capture_time_ms, payload_data, payload_size,
                       fragmentation);
}

// Returns 0 without sending when a running event swallows the frame or when an empty frame has no
// payload. The checks that can refuse a frame come before step 8, so a refused frame leaves the
// waiting RTCP packets in their queue.
int32_t RTPSenderAudio::SendAudioQuor(FrameType frame_type, int8_t payload_type, uint32_t capture_timestamp,
                                      int64_t capture_time_ms, const uint8_t* payload_data, uint32_t payload_size,
                                      const RTPFragmentationHeader* fragmentation) {
  using namespace rtp_sender_audio_cc;

  // 1. A queued telephone event starts once 100 ms passed since the last.
  if (!dtmf_event_is_on_.load() && PendingDtmf()) {
    bool started = false;
    uint8_t key = 0;
    uint16_t length_ms = 0;
    uint8_t level = 0;
    {
      ScopedLock lock(send_audio_lock_);
      // The gap counts from the capture time of the frame that ended the last event and must
      // exceed 100 ms; at exactly 100 the event waits for another frame.
      if (capture_time_ms - dtmf_time_last_sent_ > 100) {
        dtmf_timestamp_ = capture_timestamp;
        if (NextDtmf(&key, &length_ms, &dtmf_level_) >= 0) {
          level = dtmf_level_;
          dtmf_first_packet_sent_ = false;
          dtmf_key_ = key;
          // At 8000 Hz an event of 100 ms becomes 8 * 100 = 800 samples, the unit of the timestamp
          // differences it is compared with below.
          dtmf_length_samples_ = (frequency_ / 1000) * length_ms;
          dtmf_event_is_on_ = true;
          started = true;
        }
      }
    }
    if (started) {
      // The observer is given local copies and is called after send_audio_lock_ has been released,
      // so it does not run under the lock that packet building needs.
      ScopedLock lock(audio_feedback_lock_);
      if (audio_feedback_ != nullptr) audio_feedback_->OnTelephoneEventStarted(id_, key, length_ms, level);
    }
  }

  // 2. While an event is on, it takes the place of the audio.
  {
    bool send = true;
    bool ended = false;
    bool long_event = false;
    bool marker = false;
    uint32_t first_timestamp = 0;
    uint32_t event_timestamp = 0;
    uint32_t duration = 0;
    {
      ScopedLock lock(send_audio_lock_);
      if (dtmf_event_is_on_.load()) {
        if (fragmentation != nullptr) return 0;
        // Empty frames also drive the event, but only at packet pace: with a size of 160 and the
        // last step at timestamp 1000, a frame at 1100 is skipped and one at 1160 goes on.
        // Unsigned subtraction keeps this right when the timestamp wraps.
        if (frame_type == kFrameEmpty && packet_size_samples_ > capture_timestamp - dtmf_timestamp_last_sent_) {
          return 0;
        }
        dtmf_timestamp_last_sent_ = capture_timestamp;
        duration = capture_timestamp - dtmf_timestamp_;
        // The frame that starts an event has duration 0 and sends nothing. With 800 samples and
        // 160 per frame, durations 160 to 640 are updates and 800 is the end. An event of length 0
        // ends at once.
        if (dtmf_length_samples_ > duration) {
          if (duration == 0) send = false;
        } else {
          ended = true;
          dtmf_event_is_on_ = false;
          dtmf_time_last_sent_ = capture_time_ms;
        }
        if (!send) return 0;
        if (duration > 0xFFFF) {
          // RFC 4733 section 2.5.2.3: a long event goes on in a new segment.
          long_event = true;
          // The duration field has 16 bits. A duration of 66000 goes out as 65535 under the old
          // timestamp and 465 under the new one, so the old start is saved before dtmf_timestamp_
          // is replaced.
          first_timestamp = dtmf_timestamp_;
          dtmf_timestamp_ = capture_timestamp;
          duration -= 0xFFFF;
          dtmf_length_samples_ -= 0xFFFF;
        } else {
          marker = !dtmf_first_packet_sent_;
          dtmf_first_packet_sent_ = true;
        }
        event_timestamp = dtmf_timestamp_;
      } else {
        send = false;
      }
    }
    if (send) {
      if (long_event) {
        SendTelephoneEventPacket(ended, first_timestamp, 0xFFFF, false);
        return SendTelephoneEventPacket(ended, event_timestamp, static_cast<uint16_t>(duration), false);
      }
      return SendTelephoneEventPacket(ended, event_timestamp, static_cast<uint16_t>(duration), marker);
    }
  }

  // 3. No payload.
  if (payload_size == 0 || payload_data == nullptr) return frame_type == kFrameEmpty ? 0 : -1;

  // The blocks must lie inside the payload.
  if (fragmentation != nullptr) {
    const uint16_t blocks = fragmentation->fragmentationVectorSize;
    if (blocks == 0 || fragmentation->fragmentationOffset.size() < blocks ||
        fragmentation->fragmentationLength.size() < blocks || fragmentation->fragmentationTimeDiff.size() < blocks ||
        fragmentation->fragmentationPlType.size() < blocks) {
      return -1;
    }
    for (uint16_t i = 0; i < blocks; ++i) {
      // Added in 64 bits, because two large 32-bit values could wrap and pass for a small end.
      const uint64_t end = static_cast<uint64_t>(fragmentation->fragmentationOffset[i]) +
                           fragmentation->fragmentationLength[i];
      if (end > payload_size) return -1;
    }
  }

  // 4. Header: a copy of the stored packet's for redundancy, else a new one.
  uint8_t data_buffer[kAudioPacketBufferSize];
  int32_t header_length = 0;
  if (fragmentation != nullptr) {
    // The stored header brings its own sequence number and marker, so MarkerBit is not asked and
    // inband_vad_active_ stays as it was.
    header_length = rtp_sender_->StoredHeaderByTimestamp(data_buffer, capture_timestamp);
  } else {
    const bool marker_bit = MarkerBit(frame_type, payload_type);
    header_length =
        rtp_sender_->BuildRTPheader(data_buffer, payload_type, marker_bit, capture_timestamp, capture_time_ms, true);
  }
  if (header_length <= 0) {
    Trace::Add(kTraceError, kTraceRtpRtcp, -1, "Build RTP header fail");
    return -1;
  }

  // 5. Payload length.
  const uint16_t payload_length = fragmentation != nullptr
                                      ? static_cast<uint16_t>(fragmentation->fragmentationLength[0])
                                      : static_cast<uint16_t>(payload_size);
  // This limit covers header and payload alone; the extension is measured by room_for.
  if (header_length + payload_length > kMaxAudioPacketLength) {
    Trace::Add(kTraceError, kTraceRtpRtcp, -1, "Too large payload");
    return -1;
  }

  const int32_t max_data_payload_length = rtp_sender_->MaxDataPayloadLength();
  const bool csum_on = rtp_sender_->CsumStatus();

  // 6. The extension block starts at H; P is the write position.
  ScopedLock lock(send_audio_lock_);
  const int32_t h = header_length;
  int32_t p = h;
  bool block_started = false;
  // Room for an element of `needed` bytes (the block header counted while
  // none is written); also bounded by the packet buffer.
  auto room_for = [&](int32_t needed) {
    if (!block_started) needed += 4;
    // The payload is subtracted from both limits in advance, so elements can only use what it
    // leaves over. The 3 bytes kept back in buffer_room are the most that step 11 can add as
    // padding.
    const int16_t room = static_cast<int16_t>(max_data_payload_length - (p - h) - payload_length);
    const int32_t buffer_room = kAudioPacketBufferSize - p - payload_length - 3;
    return room >= needed && buffer_room >= needed;
  };
  auto start_block = [&]() {
    if (!block_started) {
      // Skips the four bytes of the block header, which step 11 fills in when the size is known.
      // Further calls do nothing.
      block_started = true;
      p += 4;
    }
  };

  // 7. RED elements.
  if (fragmentation != nullptr) {
    const uint16_t blocks = fragmentation->fragmentationVectorSize;
    if (blocks > 1) {
      const uint16_t sequence_number = ReadU16BigEndian(data_buffer + 2);
      const bool own_marker = (data_buffer[1] & 0x80) != 0;
      for (uint16_t i = 1; i < blocks; ++i) {
        const uint16_t time_diff = fragmentation->fragmentationTimeDiff[i];
        const uint32_t block_length = fragmentation->fragmentationLength[i];
        if (time_diff > kRedMaxTimeDiff || block_length > kRedMaxBlockLength) return -1;
        const uint32_t first = block_length < kRedFirstDataMax ? block_length : kRedFirstDataMax;
        const uint32_t rest = block_length - first;
        // For a block of 600 bytes, 249 go into the first element and 351 remain, which take two
        // continuations of 255 and 96. The need is 2 + 6 + 600 + 4 + 3 = 615, the final 3 being
        // possible padding.
        const uint32_t continuations = (rest + kRedNextDataMax - 1) / kRedNextDataMax;
        const int32_t needed = static_cast<int32_t>(2 + 6 + block_length + 2 * continuations + 3);
        if (!room_for(needed)) {
          Trace::Add(kTraceError, kTraceRtpRtcp, -1, "Too large payload");
          return -1;
        }
        uint8_t red_header[72];
        if (rtp_sender_->StoredHeaderByTimestamp(red_header, capture_timestamp - time_diff) == 0) {
          Trace::Add(kTraceError, kTraceRtpRtcp, -1, "Build RED header fail: get RED packet history fail");
          return -1;
        }
        const uint16_t red_sequence_number = ReadU16BigEndian(red_header + 2);
        uint32_t offset = 0;
        // Sequence numbers wrap at 16 bits: primary 5 and stored 65530 give 65536 - 65525 = 11. If
        // the stored packet is the later one, say 101 against 100, the offset becomes 65535 and
        // the range check below refuses it.
        if (sequence_number > red_sequence_number) {
          offset = static_cast<uint32_t>(sequence_number - red_sequence_number);
        } else if (sequence_number < red_sequence_number) {
          offset = 65536u - (red_sequence_number - sequence_number);
        } else {
          Trace::Add(kTraceError, kTraceRtpRtcp, -1,
                     "Build RED header fail: primary and RED sequence number is same");
          return -1;
        }
        if (offset > kRedMaxSeqOffset) {
          Trace::Add(kTraceError, kTraceRtpRtcp, -1, "Build RED header fail: sequence number offset is too large");
          return -1;
        }
        start_block();
        data_buffer[p++] = kRedElementId;
        data_buffer[p++] = static_cast<uint8_t>(first + 6);
        uint8_t block_pt = fragmentation->fragmentationPlType[i] & 0x7F;
        // The top bit announces a further block, so the last block goes without it.
        if (i + 1 < blocks) block_pt |= 0x80;
        data_buffer[p++] = block_pt;
        // A time difference of 960 and a length of 100 give (960 << 10) + 100 = 0x0F0064. The
        // range check above keeps the two parts from overlapping.
        WriteU24BigEndian(data_buffer + p, (static_cast<uint32_t>(time_diff) << 10) + block_length);
        p += 3;
        // The marker is the primary packet's own. With it set and an offset of 3 the word is
        // 0x800C.
        WriteU16BigEndian(data_buffer + p, static_cast<uint16_t>((own_marker ? 0x8000 : 0) | (offset << 2)));
        p += 2;
        const uint8_t* block = payload_data + fragmentation->fragmentationOffset[i];
        memcpy(data_buffer + p, block, first);
        p += static_cast<int32_t>(first);
        uint32_t done = first;
        while (done < block_length) {
          const uint32_t n = block_length - done < kRedNextDataMax ? block_length - done : kRedNextDataMax;
          data_buffer[p++] = kRedElementId;
          data_buffer[p++] = static_cast<uint8_t>(n);
          memcpy(data_buffer + p, block + done, n);
          p += static_cast<int32_t>(n);
          done += n;
        }
      }
    } else {
      if (!room_for(2 + 3)) {
        Trace::Add(kTraceError, kTraceRtpRtcp, -1, "Too large payload");
        return -1;
      }
      start_block();
      data_buffer[p++] = kRedElementId;
      data_buffer[p++] = 0;
    }
  }

  // 8. RTCP packets waiting in the sender's queue, as many as fit.
  std::list<RtcpByRtpPacket*>& queue = rtp_sender_->RtcpQueue();
  // The queue stays locked for the whole loop, so that front() and PopRtcpQueue mean the same
  // entry. Popping only takes the pointer off the list; the entry is deleted here.
  rtp_sender_->LockRtcpQueue();
  while (!queue.empty()) {
    RtcpByRtpPacket* entry = queue.front();
    if (entry == nullptr || entry->len > kRtcpExtMaxLength || entry->data == nullptr) {
      // Never queued by the sender; dropped rather than blocking the queue.
      rtp_sender_->PopRtcpQueue();
      delete entry;
      continue;
    }
    // An entry that does not fit stays in front for a later packet and holds back those behind it,
    // which keeps their order. One of 255 bytes needs 260, plus 4 if no block has begun.
    if (!room_for(2 + entry->len + 3)) break;
    start_block();
    data_buffer[p++] = kRtcpElementId;
    data_buffer[p++] = static_cast<uint8_t>(entry->len);
    memcpy(data_buffer + p, entry->data.get(), entry->len);
    p += entry->len;
    rtp_sender_->PopRtcpQueue();
    delete entry;
  }
  rtp_sender_->UnlockRtcpQueue();

  // 9. Audio level (RFC 6464 voice-activity flag and level).
  if (fragmentation == nullptr && include_audio_level_indication_ && room_for(4)) {
    start_block();
    data_buffer[p++] = kAudioLevelElementId;
    data_buffer[p++] = 1;
    // The level is at most 127 and so leaves the top bit to the speech flag: speech at level 30
    // gives 0x9E. The zero after it pads the element to four bytes.
    data_buffer[p++] = static_cast<uint8_t>((frame_type == kAudioFrameSpeech ? 0x80 : 0) | audio_level_dbov_);
    data_buffer[p++] = 0;
  }

  // 10. Packet checksum element (its CRC is filled in last).
  std::optional<CsumExtensionWriter> csum;
  if (fragmentation == nullptr && csum_on) {
    if (room_for(8)) {
      start_block();
      // The element goes in with zeros now because the CRC has to cover bytes that are not written
      // yet: the block header, the extension bit and the payload.
      csum.emplace(data_buffer, static_cast<uint16_t>(p));
      p += csum->WriteCsumElement(0, 0, 0);
    } else {
      Trace::Add(kTraceWarning, kTraceRtpRtcp, -1, "audio csum no enough space");
    }
  }

  // 11. Block header and padding to a word boundary.
  if (block_started) {
    data_buffer[0] |= 0x10;
    WriteU16BigEndian(data_buffer + h, kRtpTwoByteHeaderExtensionId);
    // The length field counts 32-bit words without the block header itself: 10 element bytes take
    // 2 of padding and are written as 3.
    const int32_t element_bytes = p - h - 4;
    const int32_t padding = (4 - element_bytes % 4) % 4;
    memset(data_buffer + p, 0, static_cast<size_t>(padding));
    p += padding;
    WriteU16BigEndian(data_buffer + h + 2, static_cast<uint16_t>((element_bytes + padding) / 4));
  }

  // 12. Payload.
  const uint8_t* payload = fragmentation != nullptr ? payload_data + fragmentation->fragmentationOffset[0]
                                                    : payload_data;
  memcpy(data_buffer + p, payload, payload_length);

  // 13.
  last_payload_type_ = payload_type;

  // 14. CRC over the whole packet.
  if (csum.has_value()) csum->UpdatePacketCsum(data_buffer, static_cast<size_t>(p + payload_length));

  // 15.
  lock.Leave();
  if (rtp_sender_audio_cc::Category()->enabled()) {
    TraceEventInstant(rtp_sender_audio_cc::Category(), "Audio::Send",
                      {{"timestamp", capture_timestamp}, {"seqnum", rtp_sender_->SequenceNumber()}});
  }

  // 16. Redundancy packets are not stored: the primary keeps its place.
  return rtp_sender_->SendToNetwork(data_buffer, payload_length, p, capture_timestamp,
                                    fragmentation != nullptr ? kStorageNone : kStorageRetransmit,
                                    PacedSender::kHighPriority);
}

// An end packet goes out three times so that losing one does not hide the end of the key. The
// copies share timestamp and duration, but each gets a newly built header. The first failed send
// stops the loop.
int32_t RTPSenderAudio::SendTelephoneEventPacket(bool ended, uint32_t dtmf_timestamp, uint16_t duration,
                                                 bool marker_bit) {
  const int sends = ended ? 3 : 1;
  int32_t result = 0;
  for (int i = 0; i < sends; ++i) {
    uint8_t data_buffer[kAudioPacketBufferSize];
    {
      ScopedLock lock(send_audio_lock_);
      rtp_sender_->BuildRTPheader(data_buffer, dtmf_payload_type_.load(), marker_bit, dtmf_timestamp,
                                  clock_->TimeInMilliseconds(), true);
      // The fixed 12-byte header: no extension, no CSRCs.
      data_buffer[0] &= 0xE0;
      // RFC 4733 section 2.3: event, E|R|volume, duration.
      data_buffer[12] = dtmf_key_;
      // SendTelephoneEvent admits levels up to 63 only, so the E bit stands clear of them: the end
      // of an event at level 10 gives 0x8A.
      data_buffer[13] = static_cast<uint8_t>((ended ? 0x80 : 0) | dtmf_level_);
      WriteU16BigEndian(data_buffer + 14, duration);
    }
    if (rtp_sender_audio_cc::Category()->enabled()) {
      TraceEventInstant(rtp_sender_audio_cc::Category(), "Audio::SendTelephoneEvent",
                        {{"timestamp", dtmf_timestamp}, {"seqnum", rtp_sender_->SequenceNumber()}});
    }
    result = rtp_sender_->SendToNetwork(data_buffer, 4, 12, dtmf_timestamp, kStorageNone,
                                        PacedSender::kHighPriority);
    if (result != 0) break;
  }
  return result;
}

int32_t RTPSenderAudio::SendTelephoneEvent(uint8_t key, uint16_t time_ms, uint8_t level) {
  if (dtmf_payload_type_.load() < 0) return -1;
  // The volume field has six bits; a larger value would set the E or R bit.
  if (level > 63) return -1;
  return AddDtmf(key, time_ms, level);
}

// Still reports the last key for 100 ms after its end, the same span in which SendAudioQuor holds
// back the next event.
bool RTPSenderAudio::SendTelephoneEventActive(int8_t& telephone_event) const {
  ScopedLock lock(send_audio_lock_);
  if (dtmf_event_is_on_.load()) {
    telephone_event = static_cast<int8_t>(dtmf_key_);
    return true;
  }
  if (clock_->TimeInMilliseconds() - dtmf_time_last_sent_ < 100) {
    telephone_event = static_cast<int8_t>(dtmf_key_);
    return true;
  }
  telephone_event = -1;
  return false;
}

int32_t RTPSenderAudio::SetAudioLevelIndicationStatus(bool enable, uint8_t id) {
  if (enable) {
    // The standard form allows ids 1 to 14, the other form any id but 0. Switching the indication
    // off accepts any id.
    if (rtp_sender_->RtxStandardForm()) {
      if (id < 1 || id > 14) return -1;
    } else if (id == 0) {
      return -1;
    }
  }
  ScopedLock lock(send_audio_lock_);
  include_audio_level_indication_ = enable;
  audio_level_indication_id_ = id;
  return 0;
}

int32_t RTPSenderAudio::AudioLevelIndicationStatus(bool& enable, uint8_t& id) const {
  ScopedLock lock(send_audio_lock_);
  enable = include_audio_level_indication_;
  id = audio_level_indication_id_;
  return 0;
}

int32_t RTPSenderAudio::SetAudioLevel(uint8_t level_dbov) {
  // The level has seven bits in the packet; a larger value would run into the speech flag.
  if (level_dbov > 127) return -1;
  ScopedLock lock(send_audio_lock_);
  audio_level_dbov_ = level_dbov;
  return 0;
}

// -1 switches RED off. The value is atomic, so it is set and read without send_audio_lock_, and
// MarkerBit uses it to recognise changes into and out of RED.
int32_t RTPSenderAudio::SetRED(int8_t payload_type) {
  if (payload_type < -1) return -1;
  red_payload_type_ = payload_type;
  return 0;
}

int32_t RTPSenderAudio::RED(int8_t* payload_type) const {
  const int8_t red = red_payload_type_.load();
  if (red == -1) return -1;
  *payload_type = red;
  return 0;
}

}  // namespace webrtc
