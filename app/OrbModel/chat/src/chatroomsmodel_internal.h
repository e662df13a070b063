#pragma once
// What the room list model's sources share (private to the library):
// reading an event's records, the IM adapter, log lines and fixed fields.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "chatmodel_internal.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/modeldata.h"

namespace orb::roomsinternal {

using chatinternal::copyField;
using chatinternal::fieldText;
using chatinternal::format;
using chatinternal::imCtrl;
using chatinternal::logLine;

// The record under key in the notification into *out, zeroed first: a
// missing record (or one of another size, logged) reads as all zero.
template <class T>
bool readRecord(const mtc::platform::Notification& note, const char* key, T* out) {
  const apirecords::RecordRead read = apirecords::readRecordResult(note, key, out);
  if (read.kind == apirecords::RecordRead::kOtherSize) {
    logLine(format("ChatroomsModel: notification %s: %s of %zu bytes, %zu expected, read as empty", note.name.c_str(),
                   key, read.boxSize, sizeof(T)));
  }
  return static_cast<bool>(read);
}

// The common record's first word (dwErrID; the IM handle for some notices).
inline uint32_t imCommError(const mtc::platform::Notification& note) {
  TImComm_Api comm;
  (void)readRecord(note, "TImComm_Api", &comm);
  return comm.dwErrID;
}

// A fixed character field as an optional text (always a value).
template <size_t N>
OptText fieldValue(const char (&field)[N]) {
  return fieldText(field);
}

// The room's id as text ("" when it has none).
inline std::string roomIdOf(const ChatroomData& room) { return room.roomId.value_or(std::string()); }

}  // namespace orb::roomsinternal
