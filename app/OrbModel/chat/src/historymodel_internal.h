#pragma once
// Helpers of the conversation-list and message-manager models: payload
// readers of their notifications and small value helpers of the records.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "noterecords.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/modeldata.h"

namespace orb::historynote {

using noterecords::ReadQuietly;

// A text object (a JID): the bytes under "object" up to a NUL.
inline OptText readText(const mtc::platform::Notification& note) {
  const mtc::platform::Box* box = note.userInfo ? note.userInfo->find("object") : nullptr;
  if (box == nullptr || box->empty()) return std::nullopt;
  const char* p = reinterpret_cast<const char*>(box->data());
  return std::string(p, strnlen(p, box->size()));
}

using apirecords::fieldText;

inline int64_t histNum(const OptNumber& n) { return n.value_or(0); }
inline bool histHasText(const OptText& t) { return t && !t->empty(); }
// Two keys that name the same peer: both present, not empty, equal.
inline bool histSameKey(const OptText& a, const OptText& b) { return histHasText(a) && histHasText(b) && *a == *b; }
inline bool histIsType(const OptText& type, std::string_view value) { return type && *type == value; }

}  // namespace orb::historynote
