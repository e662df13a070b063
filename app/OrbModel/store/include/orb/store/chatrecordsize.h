#pragma once
// The size of the stored chat texts as the settings page shows it: the
// bodies (strMsgInfo) of the "Chat" records, each counted as its UTF-16
// length in bytes (two bytes per UTF-16 code unit), summed by the store in
// one query over the SQL function orb_utf16_bytes(text). Pictures, files,
// calls and other record kinds are not counted. Nothing is loaded: the sum
// is SQLite's.
//
// orb_utf16_bytes(text): NULL for NULL; otherwise 2 x the UTF-16 units of the
// text read as UTF-8 (a character above U+FFFF is two units, a byte that
// starts no valid sequence one unit, as a decoder that replaces it would
// count it). Registered on every connection of the store.

#include <cstdint>
#include <functional>
#include <optional>

namespace orb {

namespace store {
class Context;
}

class ChatRecordSize {
 public:
  ChatRecordSize() = delete;

  // The sum in `ctx` (null: the calling thread's own connection, see
  // store::Resolve); nothing without a connection or when the query failed
  // (logged). An empty store gives 0.
  static std::optional<uint64_t> selectChatTextBytes(store::Context* ctx = nullptr);

  // Works on the chat operations' serial queue (OrbOperation::kChatQueue,
  // after the chat operations queued before it, on the store open now) and
  // calls `done` there with the sum (0 when there is no store or the query
  // failed).
  static void start(std::function<void(uint64_t bytes)> done);

  // The UTF-16 byte length of a UTF-8 text by the rule above.
  static uint64_t utf16Bytes(const char* text, size_t size);
};

}  // namespace orb
