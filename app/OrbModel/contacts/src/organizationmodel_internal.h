#pragma once
// What the organization model's sources share (private to the library):
// reading an event's records, the adapters, log lines and fixed-field texts.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/ctrl/organizationctrl.h"
#include "mtc/ctrl/rmtcontactctrl.h"
#include "mtc/platform/notification.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"

struct TRestErrorInfo_Api;

namespace orb::orginternal {

// The web API's success code.
inline constexpr uint32_t kRestSuccess = 1000;

// One log line to the console and the program log.
inline void logLine(std::string_view text) {
  ConsoleLog(text);
  OrbModel::saveLog(text);
}

// printf-style text.
inline std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string format(const char* fmt, ...) {
  char small[512];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n) + 1, '\0');
  va_start(ap, fmt);
  std::vsnprintf(out.data(), out.size(), fmt, ap);
  va_end(ap);
  out.resize(static_cast<size_t>(n));
  return out;
}

// The record under key in the notification into *out (zeroed first; a
// missing key reads as all zero): false when it is missing or of another
// size (the bytes that came are kept).
template <class T>
bool readRecord(const mtc::platform::Notification& note, const char* key, T* out) {
  std::memset(static_cast<void*>(out), 0, sizeof(T));
  const mtc::platform::Box* box = note.userInfo ? note.userInfo->find(key) : nullptr;
  if (box == nullptr) return false;
  return box->get(out);
}

// A large record read onto the heap (never on a small thread stack).
template <class T>
std::unique_ptr<T> readLargeRecord(const mtc::platform::Notification& note, const char* key) {
  auto out = std::make_unique<T>();
  readRecord(note, key, out.get());
  return out;
}

// The error id of the answer's "TRestErrorInfo_Api" (0 when missing).
uint32_t restErrorId(const mtc::platform::Notification& note);

// The adapters (null before the stack is made).
inline CImCtrl* imCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetImCtrl() : nullptr; }
inline COrganizationCtrl* orgCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetOrganizationCtrl() : nullptr; }
inline CRmtContactCtrl* rmtCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetRmtContactCtrl() : nullptr; }

// The length of text without a UTF-8 character cut at its end.
inline size_t utf8WholeLength(const char* text, size_t n) {
  size_t i = n;
  // Back over at most three continuation bytes to the last lead byte.
  size_t back = 0;
  while (i > 0 && back < 4 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80) {
    --i;
    ++back;
  }
  if (i == 0) return back == 0 ? n : 0;
  const unsigned char lead = static_cast<unsigned char>(text[i - 1]);
  size_t need = 1;
  if (lead >= 0xF0) need = 4;
  else if (lead >= 0xE0) need = 3;
  else if (lead >= 0xC0) need = 2;
  else return back == 0 ? n : i;  // an ASCII byte before stray continuation bytes
  return (back + 1 == need) ? n : i - 1;
}

// A fixed character field as text: up to its first NUL or its width, a
// character cut at its end dropped.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
  const size_t n = strnlen(field, N);
  return std::string(field, utf8WholeLength(field, n));
}

// The text into a fixed character field: cut at a UTF-8 boundary to the
// field's width less one byte, zero-terminated, the rest zero.
template <size_t N>
void copyField(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  size_t n = text.size() < N - 1 ? text.size() : N - 1;
  n = utf8WholeLength(text.data(), n);
  std::memcpy(field, text.data(), n);
}

}  // namespace orb::orginternal
