/*
 * Maps received RTP payload type numbers to codec records and leaves the questions that differ
 * between audio and video to a policy object. Registering checks the number, then refreshes the
 * existing record, refuses a conflict, or makes a new record through the policy, with RED handled
 * apart. The receiver resolves packets through LookupPayload and the remembered last types, where
 * -1 means none. A new registration clears those last types, so that the next packet is evaluated
 * afresh.
 */
#include "modules/rtp_rtcp/source/rtp_payload_registry.h"

#include <cassert>
#include <cstring>

#include "kit/trace.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"

namespace webrtc {

namespace rtp_payload_registry_cc {

struct VideoNameEntry {
  const char* name;
  size_t length;
  RtpVideoCodecType type;
};

// Matched in order on the first length characters, so "H264-HP" gives kVideoH264. A new name that
// begins with another entry's name has to stand before it.
constexpr VideoNameEntry kVideoNames[] = {
    {"VP8", 3, kVideoVp8},   {"H264", 4, kVideoH264},     {"H265", 4, kVideoH265},
    {"I420", 4, kVideoGeneric}, {"ULPFEC", 6, kVideoUlpfec},
};

bool IsRedName(const char* name) { return RtpNameEquals(name, "red", 3); }

PayloadRecord* NewRecord(const char* name) {
  auto* record = new PayloadRecord();
  CopyPayloadName(record->name, name);
  return record;
}

}  // namespace rtp_payload_registry_cc

void CopyPayloadName(char (&dest)[kRtpPayloadNameSize], const char* name) {
  // strncpy adds no terminator when it stops at its limit; the zeroed last byte supplies it.
  std::memset(dest, 0, sizeof(dest));
  std::strncpy(dest, name, kRtpPayloadNameSize - 1);
}

bool PayloadNameIsSame(const char* name1, const char* name2) {
  const size_t length = std::strlen(name1);
  // Without the length test "VP8" would equal "VP80", as RtpNameEquals looks at the given number
  // of characters.
  return length == std::strlen(name2) && RtpNameEquals(name1, name2, length);
}

RtpVideoCodecType VideoCodecTypeFromName(const char* name) {
  for (const auto& entry : rtp_payload_registry_cc::kVideoNames) {
    if (RtpNameEquals(name, entry.name, entry.length)) return entry.type;
  }
  return kVideoGeneric;
}

bool AudioPayloadPolicy::IsCompatible(const PayloadRecord& record, uint32_t frequency, uint8_t channels,
                                      uint32_t rate) const {
  if (!record.audio) return false;
  const AudioPayload& a = record.specifics.audio;
  // A rate of 0 on either side is a wildcard: a record with 0 accepts 64000, but one with 32000
  // does not.
  return a.frequency == frequency && a.channels == channels && (a.rate == rate || a.rate == 0 || rate == 0);
}

void AudioPayloadPolicy::UpdateRate(PayloadRecord* record, uint32_t rate) const { record->specifics.audio.rate = rate; }

PayloadRecord* AudioPayloadPolicy::CreatePayload(const char* name, int8_t /*payload_type*/, uint32_t frequency,
                                                 uint8_t channels, uint32_t rate) const {
  PayloadRecord* record = rtp_payload_registry_cc::NewRecord(name);
  record->audio = true;
  record->specifics.audio.frequency = frequency;
  record->specifics.audio.channels = channels;
  record->specifics.audio.rate = rate;
  return record;
}

bool VideoPayloadPolicy::IsCompatible(const PayloadRecord& record, uint32_t, uint8_t, uint32_t) const {
  // Frequency, channels and rate play no part. RED records pass too, as they are marked not audio.
  return !record.audio;
}

void VideoPayloadPolicy::UpdateRate(PayloadRecord* record, uint32_t rate) const {
  record->specifics.video.max_rate = rate;
}

PayloadRecord* VideoPayloadPolicy::CreatePayload(const char* name, int8_t /*payload_type*/, uint32_t /*frequency*/,
                                                 uint8_t /*channels*/, uint32_t rate) const {
  PayloadRecord* record = rtp_payload_registry_cc::NewRecord(name);
  record->audio = false;
  record->specifics.video.codec_type = VideoCodecTypeFromName(name);
  record->specifics.video.max_rate = rate;
  return record;
}

RtpPayloadPolicy* CreatePayloadPolicy(bool audio) {
  if (audio) return new AudioPayloadPolicy();
  return new VideoPayloadPolicy();
}

RtpPayloadRegistry::RtpPayloadRegistry(int32_t id, RtpPayloadPolicy* policy) : id_(id), policy_(policy) {}

RtpPayloadRegistry::~RtpPayloadRegistry() {
  payload_type_map_.clear();
  policy_.reset();
}

int32_t RtpPayloadRegistry::RegisterReceivePayload(const char* payload_name, int8_t payload_type,
                                                   uint32_t frequency, uint8_t channels, uint32_t rate,
                                                   bool* created_new_payload) {
  assert(payload_type >= 0);
  assert(payload_name != nullptr);
  *created_new_payload = false;
  // 64 and 72..79 would be taken as RTCP packet types 192 and 200..207
  // with the marker bit set.
  if (payload_type == 64 || (payload_type >= 72 && payload_type <= 79)) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid payloadtype:%d", "RegisterReceivePayload", payload_type);
    return -1;
  }
  // A number in use is refreshed or refused but not replaced; to give it to another codec,
  // deregister it first.
  auto it = payload_type_map_.find(payload_type);
  if (it != payload_type_map_.end()) {
    PayloadRecord* record = it->second.get();
    if (PayloadNameIsSame(record->name, payload_name) && policy_->IsCompatible(*record, frequency, channels, rate)) {
      policy_->UpdateRate(record, rate);
      return 0;
    }
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument payload_type:%d already registered",
               "RegisterReceivePayload", payload_type);
    return -1;
  }
  // Audio keeps one number per codec: registering the same codec at 96 after 111 first drops the
  // entry for 111. Video may hold one name under several numbers.
  if (policy_->NamesMustBeUnique()) {
    DeregisterAudioCodecOrRedTypeRegardlessOfPayloadType(payload_name, frequency, channels, rate);
  }
  PayloadRecord* record = nullptr;
  // RED bypasses the policy and leaves *created_new_payload false, so the receiver does not
  // announce it to the media receiver as a new payload.
  if (rtp_payload_registry_cc::IsRedName(payload_name)) {
    red_payload_type_ = payload_type;
    record = rtp_payload_registry_cc::NewRecord(payload_name);
    record->audio = false;
  } else {
    *created_new_payload = true;
    record = policy_->CreatePayload(payload_name, payload_type, frequency, channels, rate);
  }
  payload_type_map_[payload_type].reset(record);
  // Back to none, so that the next packet goes through the full payload check even if it carries
  // the same number as the one before.
  last_received_payload_type_ = -1;
  last_received_media_payload_type_ = -1;
  return 0;
}

void RtpPayloadRegistry::DeregisterAudioCodecOrRedTypeRegardlessOfPayloadType(const char* payload_name,
                                                                              uint32_t frequency, uint8_t channels,
                                                                              uint32_t rate) {
  for (auto it = payload_type_map_.begin(); it != payload_type_map_.end(); ++it) {
    const PayloadRecord& record = *it->second;
    if (!PayloadNameIsSame(record.name, payload_name)) continue;
    const bool qualifies = record.audio ? policy_->IsCompatible(record, frequency, channels, rate)
                                        : rtp_payload_registry_cc::IsRedName(payload_name);
    if (qualifies) {
      // erase destroys the record and invalidates the iterator, so the loop has to end here; at
      // most one entry goes.
      payload_type_map_.erase(it);
      return;
    }
  }
}

int32_t RtpPayloadRegistry::DeRegisterReceivePayload(int8_t payload_type) {
  auto it = payload_type_map_.find(payload_type);
  if (it == payload_type_map_.end()) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s failed to find payload_type:%d", "DeRegisterReceivePayload",
               payload_type);
    return -1;
  }
  payload_type_map_.erase(it);
  return 0;
}

int32_t RtpPayloadRegistry::ReceivePayloadType(const char* payload_name, uint32_t frequency, uint8_t channels,
                                               uint32_t rate, int8_t* payload_type) const {
  if (payload_type == nullptr) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "ReceivePayloadType");
    return -1;
  }
  // The map is ordered by payload type, which is what makes the first match the lowest number.
  for (const auto& entry : payload_type_map_) {
    const PayloadRecord& record = *entry.second;
    if (!PayloadNameIsSame(record.name, payload_name)) continue;
    if (record.audio) {
      const AudioPayload& a = record.specifics.audio;
      if (a.frequency != frequency || a.channels != channels) continue;
      // Here just the caller's 0 is a wildcard. Asking for 64000 does not find a record with rate
      // 0, though AudioPayloadPolicy::IsCompatible accepts that pair.
      if (rate != 0 && a.rate != rate) continue;
    }
    *payload_type = entry.first;
    return 0;
  }
  return -1;
}

// The pointer is valid until the entry is deregistered, so the receiver copies what it needs
// before it releases its lock. On -1 *record is left as it was.
int32_t RtpPayloadRegistry::LookupPayload(int8_t payload_type, PayloadRecord** record) const {
  auto it = payload_type_map_.find(payload_type);
  if (it == payload_type_map_.end()) return -1;
  *record = it->second.get();
  return 0;
}

// With media type 96, then ULPFEC at 97, then 96 again, the receiver does not pass 97 here, so the
// second 96 returns true and the decoder is kept.
bool RtpPayloadRegistry::NoteMediaPayloadType(int8_t media_payload_type) {
  if (media_payload_type == last_received_media_payload_type_) return true;
  last_received_media_payload_type_ = media_payload_type;
  return false;
}

// Afterwards the next packet counts as a payload change and the earlier media type is no longer
// recognised, so a decoder is asked for again.
void RtpPayloadRegistry::ResetLastReceivedPayloadTypes() {
  last_received_payload_type_ = -1;
  last_received_media_payload_type_ = -1;
}

}  // namespace webrtc
