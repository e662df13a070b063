#pragma once
// Records of the notifications the chat models observe, read quietly: a
// roster notification may come without its object.

#include <cstring>
#include <string_view>

#include "mtapi/apistruct_structim.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/apirecords.h"

namespace orb::noterecords {

// The record under key into *out: zeroed and false when it is missing or
// of another size.
template <class T>
bool ReadQuietly(const mtc::platform::Notification& note, std::string_view key, T* out) {
  return apirecords::readRecord(note, key, out);
}

// A presence notification's device state: its object ("object"), else the
// record under its own name.
inline bool ReadDeviceState(const mtc::platform::Notification& note, TDeviceOnlineState_Api* out) {
  return ReadQuietly(note, "object", out) || ReadQuietly(note, "TDeviceOnlineState_Api", out);
}

}  // namespace orb::noterecords
