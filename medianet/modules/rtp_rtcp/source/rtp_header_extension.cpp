#include "modules/rtp_rtcp/source/rtp_header_extension.h"

#include <cassert>

namespace webrtc {

uint8_t RtpExtensionLength(RtpExtensionType type) {
  switch (type) {
    case kRtpExtensionTransmissionTimeOffset:
    case kRtpExtensionAbsoluteSendTime:
      return 4;
    case kRtpExtensionCsum:
      return 6;
    case kRtpExtensionKeyframe:
      return 2;
    default:
      return 0;
  }
}

int32_t RtpExtensionMap::Register(RtpExtensionType type, uint8_t id) {
  if (id == 0) return -1;
  if (type < kRtpExtensionTransmissionTimeOffset || type > kRtpExtensionKeyframe) return -1;
  auto it = extensionMap_.find(id);
  if (it != extensionMap_.end()) return it->second->type == type ? 0 : -1;
  extensionMap_.emplace(id, std::make_unique<HeaderExtension>(type));
  return 0;
}

int32_t RtpExtensionMap::Deregister(RtpExtensionType type) {
  uint8_t id = 0;
  if (GetId(type, &id) != 0) return 0;
  extensionMap_.erase(id);
  return 0;
}

void RtpExtensionMap::Erase() {
  while (!extensionMap_.empty()) extensionMap_.erase(extensionMap_.begin());
}

int32_t RtpExtensionMap::GetType(uint8_t id, RtpExtensionType* type) const {
  assert(type != nullptr);
  auto it = extensionMap_.find(id);
  if (it == extensionMap_.end()) return -1;
  *type = it->second->type;
  return 0;
}

int32_t RtpExtensionMap::GetId(RtpExtensionType type, uint8_t* id) const {
  assert(id != nullptr);
  for (const auto& entry : extensionMap_) {
    if (entry.second->type == type) {
      *id = entry.first;
      return 0;
    }
  }
  return -1;
}

uint16_t RtpExtensionMap::TotalLength() const {
  uint16_t length = 0;
  for (const auto& entry : extensionMap_) length = static_cast<uint16_t>(length + entry.second->length);
  return length > 0 ? static_cast<uint16_t>(length + 4) : 0;
}

int32_t RtpExtensionMap::LengthUntilBlockStart(RtpExtensionType type) const {
  uint8_t id = 0;
  if (GetId(type, &id) != 0) return -1;
  int32_t length = 4;
  for (const auto& entry : extensionMap_) {
    if (entry.second->type == type) break;
    length += entry.second->length;
  }
  return length;
}

RtpExtensionType RtpExtensionMap::FirstType() const {
  return extensionMap_.empty() ? kRtpExtensionNone : extensionMap_.begin()->second->type;
}

RtpExtensionType RtpExtensionMap::NextType(RtpExtensionType type) const {
  uint8_t id = 0;
  if (GetId(type, &id) != 0) return kRtpExtensionNone;
  auto it = extensionMap_.find(id);
  ++it;
  return it == extensionMap_.end() ? kRtpExtensionNone : it->second->type;
}

void RtpExtensionMap::GetCopy(RtpExtensionMap* map) const {
  assert(map != nullptr);
  for (const auto& entry : extensionMap_) map->Register(entry.second->type, entry.first);
}

}  // namespace webrtc
