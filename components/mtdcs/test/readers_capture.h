#pragma once
// Test support for the adapter's results: a result callback that keeps every
// call (type, the record's bytes, the extra record's bytes or none) from any
// thread, bounded waits for a call, a feed of one server text as the receive
// callback hands it on (parsed, its "msgtype" read as text, then the
// dispatcher), and small builders of records and server texts.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dcsadp.h"

namespace readerstest {

struct ReaderCall {
  uint32_t type = 0;
  std::vector<uint8_t> record;
  bool extraNull = true;
  std::vector<uint8_t> extra;
};

// Installs the capture callback while it lives (none afterwards). One capture
// at a time; its calls may come from any thread.
class ReaderCapture {
 public:
  ReaderCapture();
  ~ReaderCapture();
  ReaderCapture(const ReaderCapture&) = delete;
  ReaderCapture& operator=(const ReaderCapture&) = delete;

  // The capturing callback itself, for DcsAdp::DcsAdpInit.
  static PfDcsAdpCallBack Callback();

  // Every call since the capture began or since the last Take, in order.
  std::vector<ReaderCall> Take();
  // The same without forgetting them.
  std::vector<ReaderCall> Calls() const;
  // Those of one type.
  std::vector<ReaderCall> Of(uint32_t type) const;
  size_t Size() const;
  size_t Count(uint32_t type) const;
  void Clear();

  // The first call at or after index `from` that `match` accepts, waited for
  // (bounded by `limit`); none when it did not come.
  std::optional<ReaderCall> WaitFor(const std::function<bool(const ReaderCall&)>& match, size_t from = 0,
                                    std::chrono::milliseconds limit = std::chrono::seconds(15)) const;
  // The first call of `type` at or after `from`.
  std::optional<ReaderCall> Wait(uint32_t type, size_t from = 0,
                                 std::chrono::milliseconds limit = std::chrono::seconds(15)) const;
  // A connection result of `type` (44, 45) with success 1 at or after `from`.
  bool WaitConnected(uint32_t type, size_t from = 0, std::chrono::milliseconds limit = std::chrono::seconds(15)) const;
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

// The connection result of a 44/45 call (zero when the record is not one).
inline TDcsAdpConnectResult ConnectOf(const ReaderCall& call) { return As<TDcsAdpConnectResult>(call.record); }

// A record's text field set to `text` (which must fit with room to spare;
// the rest of the field is left as it is).
template <size_t N>
void Put(char (&field)[N], const char* text) {
  const size_t length = std::strlen(text);
  ASSERT_LT(length, N);
  std::memcpy(field, text, length);
}

// A server text: {"msgtype":"<msgtype>"} with `members` (already written
// JSON members, comma separated) after it.
inline std::string Msg(const std::string& msgtype, const std::string& members) {
  return R"({"msgtype":")" + msgtype + "\"" + (members.empty() ? "" : ",") + members + "}";
}

}  // namespace readerstest
