#pragma once
// Test support for the readers of the server's messages: a result callback
// that keeps every call (type, the record's bytes, the extra record's bytes
// or none), and a feed of one server text as the receive callback hands it
// on (parsed, its "msgtype" read as text, then the dispatcher).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace readerstest {

struct ReaderCall {
  uint32_t type = 0;
  std::vector<uint8_t> record;
  bool extraNull = true;
  std::vector<uint8_t> extra;
};

// Installs the capture callback while it lives (none afterwards).
class ReaderCapture {
 public:
  ReaderCapture();
  ~ReaderCapture();
  ReaderCapture(const ReaderCapture&) = delete;
  ReaderCapture& operator=(const ReaderCapture&) = delete;

  // Every call since the capture began or since the last Take, in order.
  std::vector<ReaderCall> Take();
};

// Parses `text` and hands its "msgtype" and root to MtDcsCallBackMsgHandle;
// false when the text does not parse (nothing is handed on then).
bool FeedServerText(const std::string& text);

// Hands `text` to the adapter's receive callback as one data event of a
// session (the bytes alone, no terminating NUL after them).
void FeedServerTextEvent(const std::string& text);

// A record as its readers start it: every byte zero, padding included.
template <class T>
T Zeroed() {
  T record;
  std::memset(static_cast<void*>(&record), 0, sizeof record);
  return record;
}

template <class T>
std::vector<uint8_t> Bytes(const T& record) {
  const auto* begin = reinterpret_cast<const uint8_t*>(&record);
  return std::vector<uint8_t>(begin, begin + sizeof record);
}

// Equal bytes; otherwise the sizes or the first differing offset.
::testing::AssertionResult SameBytes(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want);

// A record of the size of T read back from bytes (zero when the size differs).
template <class T>
T As(const std::vector<uint8_t>& bytes) {
  T record = T();
  if (bytes.size() == sizeof record) std::memcpy(static_cast<void*>(&record), bytes.data(), sizeof record);
  return record;
}

}  // namespace readerstest
