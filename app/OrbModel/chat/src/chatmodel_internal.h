#pragma once
// What the chat model's sources share (private to the library): reading an
// event's records, the IM adapter, log lines, and fixed-field copies.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/notification.h"
#include "orb/apirecords.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"

namespace orb::chatinternal {

using apirecords::copyField;
using apirecords::fieldText;
using apirecords::format;
using apirecords::logLine;

// The record under key in the notification into *out (zeroed first):
// false, logged, when it is missing or of another size.
template <class T>
bool readRecord(const mtc::platform::Notification& note, const char* key, T* out) {
  return apirecords::readRecord(note, key, out, "ChatModel");
}

// The IM adapter (null before the stack is made).
inline CImCtrl* imCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetImCtrl() : nullptr; }

}  // namespace orb::chatinternal
