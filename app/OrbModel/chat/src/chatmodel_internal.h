#pragma once
// What the chat model's sources share (private to the library): reading an
// event's records, the IM adapter, log lines, and fixed-field copies.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/notification.h"
#include "orb/chat/chatbody.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"

namespace orb::chatinternal {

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

// The record under key in the notification into *out (zeroed first):
// false, logged, when it is missing or of another size.
template <class T>
bool readRecord(const mtc::platform::Notification& note, const char* key, T* out) {
  std::memset(static_cast<void*>(out), 0, sizeof(T));
  const mtc::platform::Box* box = note.userInfo ? note.userInfo->find(key) : nullptr;
  if (box == nullptr) {
    logLine(format("ChatModel: notification %s without %s, ignored", note.name.c_str(), key));
    return false;
  }
  if (!box->get(out)) {
    logLine(format("ChatModel: notification %s: %s of %zu bytes, %zu expected, ignored", note.name.c_str(), key,
                   box->size(), sizeof(T)));
    std::memset(static_cast<void*>(out), 0, sizeof(T));
    return false;
  }
  return true;
}

// The IM adapter (null before the stack is made).
inline CImCtrl* imCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetImCtrl() : nullptr; }

// The text into a fixed character field: cut at a UTF-8 boundary to the
// field's width less one byte, zero-terminated, the rest zero.
template <size_t N>
void copyField(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  const std::string s(text);
  const size_t n = chatUtf8CutLength(s, N - 1);
  std::memcpy(field, s.data(), n);
}

// A fixed character field as text (up to its first NUL or its width).
template <size_t N>
std::string fieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

}  // namespace orb::chatinternal
