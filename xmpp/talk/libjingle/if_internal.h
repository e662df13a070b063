#pragma once
// Shared pieces of the API's sources (if.cpp, if_rooms.cpp, if_dms.cpp,
// if_files.cpp): the posting pattern and its logs.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/utilsFunc.h"
#include "xmpp/libjingleex.h"

namespace jingle_if {

struct Part {
  const void* data;
  size_t len;
};

// Packs the parts into one message buffer (in order) and posts it to the
// application's daemon instance.
void PostEvent(uint16_t event, std::initializer_list<Part> parts = {});

// The call's entry log ("<name>...").
void LogEntry(const char* name);
// "<name> success!" and 0.
uint32_t Success(const char* name);
// "<name> failed[<code>]!" and the code.
uint32_t Failure(const char* name, uint32_t code);

// 3 for a null handle, 11 when the login is not ready, else 0.
uint32_t CheckSession(const void* handle);

// A room text split into id and service.
struct RoomText {
  char roomId[64] = {};
  char service[64] = {};
  explicit RoomText(const char* text);
  TJidRecord AsJid() const;
};

}  // namespace jingle_if
