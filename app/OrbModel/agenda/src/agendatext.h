#pragma once
// The agenda models' readers of the API's fixed records: a text field up to
// its terminating zero and never past the field (a text cut inside a UTF-8
// character ends before it), a payload record copied out of a notification
// (zero-filled when missing or short), and the list query's time texts.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/safename.h"

namespace orb::agendatext {

inline std::string FieldText(const char* field, size_t width) {
  const void* end = std::memchr(field, 0, width);
  const size_t n = end != nullptr ? size_t(static_cast<const char*>(end) - field) : width;
  const std::string_view text(field, n);
  return std::string(text.substr(0, ValidUtf8PrefixLength(text)));
}
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return FieldText(field, N);
}

// Copies text into the field: at most width - 1 bytes, never a part of a
// UTF-8 character, zero-terminated and zero-filled.
inline void PutText(char* field, size_t width, std::string_view text) {
  std::memset(field, 0, width);
  std::string_view cut = text.substr(0, width - 1);
  cut = cut.substr(0, ValidUtf8PrefixLength(cut));
  std::memcpy(field, cut.data(), cut.size());
}
template <size_t N>
void PutText(char (&field)[N], std::string_view text) {
  PutText(field, N, text);
}

// The record under the key, on the heap, zero-filled where the box is short
// or missing.
template <class T>
std::unique_ptr<T> Payload(const mtc::platform::Notification& note, const char* key) {
  auto out = std::make_unique<T>();
  std::memset(static_cast<void*>(out.get()), 0, sizeof(T));
  if (note.userInfo) {
    if (const mtc::platform::Box* box = note.userInfo->find(key)) (void)box->get(out.get());
  }
  return out;
}

// The error id of "TRestErrorInfo_Api" (0 when missing).
uint32_t RestErrorId(const mtc::platform::Notification& note);

// A time text "yyyy-MM-dd'T'HH:mm:ssXXX" in seconds since 1970 (0 when it
// does not read).
double QueryTimeSeconds(std::string_view text);
// Seconds as that text (the local zone).
std::string QueryTimeText(double seconds);

// The day key: the first 10 characters, or the whole text when shorter.
inline std::string_view DayKey(std::string_view start) { return start.substr(0, 10); }

}  // namespace orb::agendatext
