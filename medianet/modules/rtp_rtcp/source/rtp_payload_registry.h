#pragma once
// The payload types a module accepts on receive, each mapped to a record
// that names the codec and describes it, with the rules of the module's
// medium (audio or video), and the last payload types the receiver took.
//
// No lock of its own: the RTP receiver calls it under its lock.

#include <cstdint>
#include <map>
#include <memory>

#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"

namespace webrtc {

// Rules of one medium for payload records.
class RtpPayloadPolicy {
 public:
  virtual ~RtpPayloadPolicy() = default;
  virtual bool NamesMustBeUnique() const = 0;
  virtual bool IsCompatible(const PayloadRecord& record, uint32_t frequency, uint8_t channels,
                            uint32_t rate) const = 0;
  virtual void UpdateRate(PayloadRecord* record, uint32_t rate) const = 0;
  // A new record owned by the caller.
  virtual PayloadRecord* CreatePayload(const char* name, int8_t payload_type, uint32_t frequency, uint8_t channels,
                                       uint32_t rate) const = 0;
};

class AudioPayloadPolicy : public RtpPayloadPolicy {
 public:
  bool NamesMustBeUnique() const override { return true; }
  bool IsCompatible(const PayloadRecord& record, uint32_t frequency, uint8_t channels, uint32_t rate) const override;
  void UpdateRate(PayloadRecord* record, uint32_t rate) const override;
  PayloadRecord* CreatePayload(const char* name, int8_t payload_type, uint32_t frequency, uint8_t channels,
                               uint32_t rate) const override;
};

class VideoPayloadPolicy : public RtpPayloadPolicy {
 public:
  bool NamesMustBeUnique() const override { return false; }
  bool IsCompatible(const PayloadRecord& record, uint32_t frequency, uint8_t channels, uint32_t rate) const override;
  void UpdateRate(PayloadRecord* record, uint32_t rate) const override;
  // The codec from the name's beginning, ignoring case: "VP8", "H264",
  // "H265", "I420", "ULPFEC"; any other name is generic.
  PayloadRecord* CreatePayload(const char* name, int8_t payload_type, uint32_t frequency, uint8_t channels,
                               uint32_t rate) const override;
};

// A new policy owned by the caller: audio or video.
RtpPayloadPolicy* CreatePayloadPolicy(bool audio);

// The codec a video payload name stands for.
RtpVideoCodecType VideoCodecTypeFromName(const char* name);
// Copies name into record (at most 31 characters, zero-terminated).
void CopyPayloadName(char (&dest)[kRtpPayloadNameSize], const char* name);
// Same length and equal ignoring letter case.
bool PayloadNameIsSame(const char* name1, const char* name2);

class RtpPayloadRegistry {
 public:
  // Takes ownership of the policy.
  RtpPayloadRegistry(int32_t id, RtpPayloadPolicy* policy);
  ~RtpPayloadRegistry();
  RtpPayloadRegistry(const RtpPayloadRegistry&) = delete;
  RtpPayloadRegistry& operator=(const RtpPayloadRegistry&) = delete;

  // 0 or -1. *created_new_payload is true when a media record was made
  // (not for RED, not for a re-registration).
  int32_t RegisterReceivePayload(const char* payload_name, int8_t payload_type, uint32_t frequency,
                                 uint8_t channels, uint32_t rate, bool* created_new_payload);
  int32_t DeRegisterReceivePayload(int8_t payload_type);
  // The lowest registered type with this description; 0 or -1.
  int32_t ReceivePayloadType(const char* payload_name, uint32_t frequency, uint8_t channels, uint32_t rate,
                             int8_t* payload_type) const;
  // 0 and the record (still the registry's), or -1.
  int32_t LookupPayload(int8_t payload_type, PayloadRecord** record) const;

  // True when it equals the last media payload type; otherwise remembers it.
  bool NoteMediaPayloadType(int8_t media_payload_type);
  int8_t RedPayloadType() const { return red_payload_type_; }
  int8_t LastReceivedPayloadType() const { return last_received_payload_type_; }
  void SetLastReceivedPayloadType(int8_t payload_type) { last_received_payload_type_ = payload_type; }
  int8_t LastReceivedMediaPayloadType() const { return last_received_media_payload_type_; }
  // Both last received types back to none (the receiver's packet timeout).
  void ResetLastReceivedPayloadTypes();

 private:
  void DeregisterAudioCodecOrRedTypeRegardlessOfPayloadType(const char* payload_name, uint32_t frequency,
                                                            uint8_t channels, uint32_t rate);

  std::map<int8_t, std::unique_ptr<PayloadRecord>> payload_type_map_;
  const int32_t id_;
  std::unique_ptr<RtpPayloadPolicy> policy_;
  int8_t red_payload_type_ = -1;
  int8_t last_received_payload_type_ = -1;
  int8_t last_received_media_payload_type_ = -1;
};

}  // namespace webrtc
