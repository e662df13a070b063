/*
 * Sorts received audio packets into speech, comfort noise and telephone events, and hands their
 * payloads to the payload sink. Registration fills the payload type slots that later packets are
 * matched against. A payload change is judged by EvaluatePayloadChange, which can write the
 * comfort-noise clock rate into the caller's record; ParsePacket then takes its rate from the
 * record it is given. Both go through the same comfort-noise matching, which remembers the last
 * type seen, so the order of packets affects the answers. One lock guards the slots and the set of
 * running events, and it is released before the payload goes out.
 */
#include "modules/rtp_rtcp/source/rtp_receiver_audio.h"

#include "kit/trace.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "modules/rtp_rtcp/source/scoped_lock.h"

namespace webrtc {

RTPReceiverAudio::RTPReceiverAudio(int32_t id, RtpData* incoming_payload_callback)
    : RtpMediaReceiver(incoming_payload_callback), id_(id), lock_(CriticalSectionWrapper::CreateCriticalSection()) {
  last_payload_specifics_.audio.channels = 1;
}

RTPReceiverAudio::~RTPReceiverAudio() { delete lock_; }

int32_t RTPReceiverAudio::SetTelephoneEventForwardToDecoder(bool forward) {
  ScopedLock lock(lock_);
  telephone_event_forward_to_decoder_ = forward;
  return 0;
}

bool RTPReceiverAudio::TelephoneEventForwardToDecoder() const {
  ScopedLock lock(lock_);
  return telephone_event_forward_to_decoder_;
}

// Returns a copy, so the caller can walk the set without the lock while ParsePacket goes on
// changing it.
std::set<uint8_t> RTPReceiverAudio::TelephoneEventsUnderWay() const {
  ScopedLock lock(lock_);
  return telephone_event_reported_;
}

bool RTPReceiverAudio::TelephoneEventPayloadType(int8_t payload_type) const {
  ScopedLock lock(lock_);
  return TelephoneEventPayloadTypeHeld(payload_type);
}

// The caller must hold lock_, as with the other Held method; ParsePacket uses these forms to keep
// a whole packet under one lock.
bool RTPReceiverAudio::TelephoneEventPayloadTypeHeld(int8_t payload_type) const {
  return telephone_event_payload_type_ == payload_type;
}

bool RTPReceiverAudio::CNGPayloadType(int8_t payload_type, uint32_t* frequency, bool* changed) {
  ScopedLock lock(lock_);
  return CNGPayloadTypeHeld(payload_type, frequency, changed);
}

// More than a query: a match records the comfort-noise type, and a miss updates the G.722 flag. On
// a miss *frequency is left as the caller set it.
bool RTPReceiverAudio::CNGPayloadTypeHeld(int8_t payload_type, uint32_t* frequency, bool* changed) {
  *changed = false;
  int8_t matched = -1;
  if (cng_nb_payload_type_ == payload_type) {
    *frequency = 8000;
    // G.722 runs on an 8000 Hz RTP clock although it samples at 16000 Hz, so wideband comfort
    // noise following it must count in the same clock.
    matched = cng_nb_payload_type_;
  } else if (cng_wb_payload_type_ == payload_type) {
    *frequency = last_received_g722_.load(std::memory_order_relaxed) ? 8000 : 16000;
    matched = cng_wb_payload_type_;
  } else if (cng_swb_payload_type_ == payload_type) {
    *frequency = 32000;
    matched = cng_swb_payload_type_;
  } else if (cng_fb_payload_type_ == payload_type) {
    *frequency = 48000;
    matched = cng_fb_payload_type_;
  }
  // An unregistered comfort-noise slot holds -1 and never matches a packet.
  if (matched != -1 && payload_type != -1) {
    // Set only when moving between two comfort-noise types. With slots 13 and 98, a 13 followed by
    // 98 sets it, and a second 98 does not.
    if (cng_payload_type_ != -1 && cng_payload_type_ != matched) *changed = true;
    cng_payload_type_ = matched;
    return true;
  }
  // Reached only when no slot matched, so the flag keeps its value through a run of comfort noise.
  last_received_g722_.store(payload_type == g722_payload_type_, std::memory_order_relaxed);
  return false;
}

// Read by the receive statistics on every packet: the two fields it needs
// are atomic, so no lock is taken.
int32_t RTPReceiverAudio::PayloadFrequency() const {
  return static_cast<int32_t>(last_received_g722_.load(std::memory_order_relaxed)
                                  ? 8000
                                  : last_received_frequency_.load(std::memory_order_relaxed));
}

RtpAliveState RTPReceiverAudio::AliveState(uint16_t last_payload_length) const {
  // A last payload of 9 bytes gives kRtpNoRtp, one of 10 gives kRtpDead.
  return last_payload_length < 10 ? kRtpNoRtp : kRtpDead;
}

bool RTPReceiverAudio::ReportsCsrcChanges(uint8_t payload_type) const {
  return !TelephoneEventPayloadType(static_cast<int8_t>(payload_type));
}

int32_t RTPReceiverAudio::OnNewPayloadTypeCreated(const char payload_name[kRtpPayloadNameSize], int8_t payload_type,
                                                  uint32_t frequency) {
  ScopedLock lock(lock_);
  if (RtpNameEquals(payload_name, "telephone-event", 15)) {
    telephone_event_payload_type_ = payload_type;
  }
  if (RtpNameEquals(payload_name, "cn", 2)) {
    switch (frequency) {
      case 8000: cng_nb_payload_type_ = payload_type; break;
      case 16000: cng_wb_payload_type_ = payload_type; break;
      case 32000: cng_swb_payload_type_ = payload_type; break;
      case 48000: cng_fb_payload_type_ = payload_type; break;
      // Any other comfort-noise clock rate is refused and the slots stay as they were.
      default: return -1;
    }
  }
  return 0;
}

int32_t RTPReceiverAudio::InvokeCreateDecoder(RtpReceiveObserver* observer, int32_t id, int8_t payload_type,
                                              const char payload_name[kRtpPayloadNameSize],
                                              const PayloadSpecifics& media) const {
  if (observer->CreateDecoder(id, payload_type, payload_name, media.audio.frequency, media.audio.channels,
                              media.audio.rate) == -1) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id, "Failed to create video decoder for payload type:%d", payload_type);
    return -1;
  }
  return 0;
}

void RTPReceiverAudio::EvaluatePayloadChange(int8_t payload_type, PayloadSpecifics& specifics, bool* reset_statistics,
                                             bool* discard_change) {
  *reset_statistics = false;
  *discard_change = false;
  // Tested first, so an event leaves the comfort-noise type and the G.722 flag untouched here and
  // never asks for a statistics reset.
  if (TelephoneEventPayloadType(payload_type)) {
    *discard_change = true;
    return;
  }
  uint32_t frequency = specifics.audio.frequency;
  bool changed = false;
  const bool is_cng = CNGPayloadType(payload_type, &frequency, &changed);
  *reset_statistics = changed;
  if (is_cng) {
    *discard_change = true;
    // The receiver hands in its own record, to be filled with the
    // comfort-noise clock rate that the packet parse then takes.
    specifics.audio.frequency = frequency;
  }
}

int32_t RTPReceiverAudio::ParsePacket(RtpPacketInfo* info, const PayloadSpecifics& media, bool is_red, uint8_t* packet,
                                      uint16_t packet_length, int64_t arrival_time_ms, bool /*is_first_packet*/) {
  const RtpHeader& header = info->header;
  info->audio.numEnergy = header.numCsrcs;
  // Worked out in signed 32 bits so that oversized padding goes negative instead of wrapping. A
  // 20-byte packet with a 12-byte header and 8 bytes of padding gives 0 and never reaches the
  // sink.
  const int32_t length = static_cast<int32_t>(packet_length) - header.paddingLength - header.headerLength;
  if (length <= 0) return 0;
  const uint8_t* payload = packet + header.headerLength;
  const uint16_t payload_length = static_cast<uint16_t>(length);
  const int8_t payload_type = static_cast<int8_t>(header.payloadType);

  {
    // This scope ends before the sink is called, so the callback runs without lock_ held.
    ScopedLock lock(lock_);
    const bool te = TelephoneEventPayloadTypeHeld(payload_type);
    if (te) {
      // Each event record takes 4 bytes; a 6-byte payload is refused before any event state
      // changes.
      if (payload_length % 4 != 0) return -1;
      int events = payload_length / 4;
      if (events > kMaxEventsPerPacket) events = kMaxEventsPerPacket;
      for (int n = 0; n < events; ++n) {
        const uint8_t code = payload[4 * n];
        const bool end = (payload[4 * n + 1] & 0x80) != 0;
        const auto it = telephone_event_reported_.find(code);
        // Events are sent repeatedly, so a repeated start finds its code already in the set and a
        // repeated end finds it gone; neither changes anything.
        if (it != telephone_event_reported_.end()) {
          if (end) telephone_event_reported_.erase(it);
        } else if (!end) {
          telephone_event_reported_.insert(code);
        }
      }
    } else {
      // Skipped for events, so PayloadFrequency does not pick up the event payload's rate.
      last_received_frequency_.store(media.audio.frequency, std::memory_order_relaxed);
    }
    uint32_t cng_frequency = 0;
    bool changed = false;
    if (CNGPayloadTypeHeld(payload_type, &cng_frequency, &changed)) {
      info->audio.isCNG = true;
      info->frameType = kAudioFrameCN;
    } else {
      info->frameType = kAudioFrameSpeech;
      info->audio.isCNG = false;
    }
    if (te) {
      // The events have been recorded by now, so TelephoneEventsUnderWay stays current even when
      // nothing is forwarded.
      if (!telephone_event_forward_to_decoder_) return 0;
      // The set is ordered, so this looks at the lowest running code; 0 to 15 are the DTMF digits.
      // {3, 40} is forwarded, {40} is not, and an empty set, as after the last event ends, is
      // forwarded.
      if (!telephone_event_reported_.empty() && *telephone_event_reported_.begin() > 15) return 0;
    }
  }
  // A clear top bit marks the final RED block header, a single byte holding the real payload type.
  // That byte is stripped and its type replaces the one in info; with the bit set, the payload
  // goes on whole. The length check above guarantees that the byte exists.
  if (is_red && (payload[0] & 0x80) == 0) {
    info->header.payloadType = payload[0];
    return incoming_payload_callback->OnReceivedPayloadData(payload + 1, static_cast<uint16_t>(payload_length - 1),
                                                            info, arrival_time_ms);
  }
  info->audio.channel = media.audio.channels;
  return incoming_payload_callback->OnReceivedPayloadData(payload, payload_length, info, arrival_time_ms);
}

}  // namespace webrtc
