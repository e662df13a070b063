#pragma once
// The client API's records as the models read and write them: the records
// a notification carries, the fixed-size, zero-terminated character fields
// of those records, and the models' log lines.

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"

namespace orb::apirecords {

// ---- log lines

// One log line to the console and the program log.
void logLine(std::string_view text);

// printf-style text, of any length (empty on a format error).
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vformat(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));

// ---- fixed character fields

// A field's text up to its terminating zero, at most the field's width less
// one byte (a field the peer left unterminated is cut there).
template <size_t N>
std::string fieldText(const char (&field)[N]) {
  static_assert(N > 0);
  return std::string(field, strnlen(field, N - 1));
}

// At most min(limit, N - 1) bytes of the text into the field, cut before a
// UTF-8 character that would not fit whole; the rest of the field zero.
template <size_t N>
void copyField(char (&field)[N], std::string_view text, size_t limit = N - 1) {
  static_assert(N > 0);
  size_t n = std::min({text.size(), limit, N - 1});
  if (n < text.size()) {
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memset(field, 0, N);
  if (n != 0) std::memcpy(field, text.data(), n);
}

// ---- records of a notification

// How reading a record went; boxSize is the size of a record of another
// size.
struct RecordRead {
  enum Kind { kRead, kMissing, kOtherSize };
  Kind kind = kMissing;
  size_t boxSize = 0;
  explicit operator bool() const { return kind == kRead; }
};

// The record under key into *out, zeroed first and zeroed again when it is
// missing or of another size.
template <class T>
RecordRead readRecordResult(const mtc::platform::Notification& note, std::string_view key, T* out) {
  std::memset(static_cast<void*>(out), 0, sizeof(T));
  const mtc::platform::Box* box = note.userInfo ? note.userInfo->find(key) : nullptr;
  if (box == nullptr) return {RecordRead::kMissing, 0};
  if (!box->get(out)) {
    std::memset(static_cast<void*>(out), 0, sizeof(T));
    return {RecordRead::kOtherSize, box->size()};
  }
  return {RecordRead::kRead, sizeof(T)};
}

// The record under key into *out: zeroed and false when it is missing or of
// another size.
template <class T>
bool readRecord(const mtc::platform::Notification& note, std::string_view key, T* out) {
  return static_cast<bool>(readRecordResult(note, key, out));
}

// Logs why a record could not be read, the line led by the reader's label.
void logUnreadRecord(std::string_view label, const mtc::platform::Notification& note, std::string_view key,
                     const RecordRead& read, size_t expected);

// As readRecord, and a missing record or one of another size is logged
// ("<label>: notification ... ignored").
template <class T>
bool readRecord(const mtc::platform::Notification& note, std::string_view key, T* out, std::string_view label) {
  const RecordRead read = readRecordResult(note, key, out);
  if (!read) logUnreadRecord(label, note, key, read, sizeof(T));
  return static_cast<bool>(read);
}

// The text a carrier box holds (the adapters' "DeadLine", "StringStruct",
// "RecordId": zero-filled, terminated): its bytes up to the zero, at most
// width - 1; empty when the box is missing.
std::string carriedText(const mtc::platform::Notification& note, std::string_view key, size_t width);

// A record zero-filled on the heap (a large request built off a small
// thread stack).
template <class T>
std::unique_ptr<T> zeroedRecord() {
  auto out = std::make_unique<T>();
  std::memset(static_cast<void*>(out.get()), 0, sizeof(T));
  return out;
}

// A large record read onto the heap (never on a small thread stack); all
// zero when it is missing or of another size.
template <class T>
std::unique_ptr<T> readLargeRecord(const mtc::platform::Notification& note, std::string_view key) {
  auto out = std::make_unique<T>();
  readRecord(note, key, out.get());
  return out;
}

}  // namespace orb::apirecords
