#pragma once
// Which header-extension id stands for which extension kind on one RTP
// stream, and how many bytes each kind takes in the one-byte form the
// sender writes. Entries are kept in ascending id order; one kind may hold
// several ids, and look-ups by kind then use the lowest.
//
// No lock of its own: the owner (RTP sender, header reader) calls it under
// its own lock.

#include <cstdint>
#include <map>
#include <memory>

#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"

namespace webrtc {

// Bytes of the one-byte-form element the sender writes for a kind (0 for
// the kinds it writes in the two-byte form and sizes itself).
uint8_t RtpExtensionLength(RtpExtensionType type);

struct HeaderExtension {
  explicit HeaderExtension(RtpExtensionType extension_type)
      : type(extension_type), length(RtpExtensionLength(extension_type)) {}
  RtpExtensionType type;
  uint8_t length;
};

class RtpExtensionMap {
 public:
  RtpExtensionMap() = default;
  ~RtpExtensionMap() { Erase(); }
  RtpExtensionMap(const RtpExtensionMap&) = delete;
  RtpExtensionMap& operator=(const RtpExtensionMap&) = delete;

  // 0 when registered or already registered with the same kind; -1 for id
  // 0, an id that holds another kind, or a kind outside 1 to 8. Ids 1 to
  // 255 are valid (the one-byte form carries 1 to 14 only).
  int32_t Register(RtpExtensionType type, uint8_t id);
  // Removes the lowest id that holds the kind; 0 always.
  int32_t Deregister(RtpExtensionType type);
  void Erase();

  // 0 and the kind; -1 when the id is not registered.
  int32_t GetType(uint8_t id, RtpExtensionType* type) const;
  // 0 and the lowest id that holds the kind; -1 when none does.
  int32_t GetId(RtpExtensionType type, uint8_t* id) const;
  // Sum of the entries' lengths plus 4 (the block header), 0 when the sum
  // is 0.
  uint16_t TotalLength() const;
  // Offset from the block start at which the kind's element is written: 4
  // plus the lengths of the entries before it; -1 when not registered.
  int32_t LengthUntilBlockStart(RtpExtensionType type) const;
  int32_t Size() const { return static_cast<int32_t>(extensionMap_.size()); }
  // The kind of the lowest id; kRtpExtensionNone when empty.
  RtpExtensionType FirstType() const;
  // The kind of the entry after the kind's entry; kRtpExtensionNone at the
  // end or for a kind not registered.
  RtpExtensionType NextType(RtpExtensionType type) const;
  // Registers every entry into map; ids taken there by another kind are
  // skipped.
  void GetCopy(RtpExtensionMap* map) const;

 private:
  std::map<uint8_t, std::unique_ptr<HeaderExtension>> extensionMap_;
};

}  // namespace webrtc
