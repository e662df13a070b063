/*
 * Turns notification records into text and log lines for the code that handles them. The variadic
 * formatter hands its arguments to the va_list one, and the report on an unread record builds its
 * line with that formatter before logging it. Only a missing record or one of another size gives a
 * line.
 */
#include "orb/apirecords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "orb/modelhelpers.h"

namespace orb::apirecords {

// ConsoleLog writes the console and the program log.
void logLine(std::string_view text) { ConsoleLog(text); }

std::string carriedText(const mtc::platform::Notification& note, std::string_view key, size_t width) {
  const mtc::platform::Box* box = note.userInfo ? note.userInfo->find(key) : nullptr;
  if (box == nullptr || box->empty() || width == 0) return {};
  // The text ends at the first zero byte, or after width - 1 bytes if none comes, so an
  // unterminated box is never read past its end. With width 4, "abcdef" gives "abc".
  const size_t most = std::min(box->size(), width - 1);
  const char* bytes = reinterpret_cast<const char*>(box->data());
  return std::string(bytes, strnlen(bytes, most));
}

std::string vformat(const char* fmt, va_list args) {
  char small[512];
  // The first vsnprintf uses up its list, so it gets the copy and args stays fresh for the second
  // pass when 512 bytes are too few.
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), fmt, args);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = vformat(fmt, args);
  va_end(args);
  return out;
}

void logUnreadRecord(std::string_view label, const mtc::platform::Notification& note, std::string_view key,
                     const RecordRead& read, size_t expected) {
  const std::string k(key);
  if (read.kind == RecordRead::kMissing) {
    logLine(format("%.*s: notification %s without %s, ignored", static_cast<int>(label.size()), label.data(),
                   note.name.c_str(), k.c_str()));
  } else if (read.kind == RecordRead::kOtherSize) {
    logLine(format("%.*s: notification %s: %s of %zu bytes, %zu expected, ignored", static_cast<int>(label.size()),
                   label.data(), note.name.c_str(), k.c_str(), read.boxSize, expected));
  }
}

}  // namespace orb::apirecords
