// The size of the stored chat texts: orb_utf16_bytes and the one sum over
// the "Chat" records.
#include "orb/store/chatrecordsize.h"

#include <string>
#include <utility>

#include "orb/store/entities.h"
#include "orb/store/orboperation.h"
#include "orb/store/storehub.h"
#include "store_internal.h"

namespace orb {

namespace chatrecordsize_local {

// The kind of record whose bodies count.
constexpr const char kChatRecordKind[] = "Chat";

void Utf16BytesSqlFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const int n = sqlite3_value_bytes(argv[0]);
  const uint64_t bytes = text != nullptr && n > 0 ? ChatRecordSize::utf16Bytes(text, static_cast<size_t>(n)) : 0;
  sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(bytes));
}

const std::string& SumSql() {
  static const std::string sql = "SELECT sum(orb_utf16_bytes(" + store::Quoted("strMsgInfo") + ")) FROM " +
                                 store::Quoted(store::kChat.name) + " WHERE " + store::Quoted("strType") + " = ?1";
  return sql;
}

}  // namespace chatrecordsize_local

uint64_t ChatRecordSize::utf16Bytes(const char* text, size_t size) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  uint64_t units = 0;
  size_t i = 0;
  while (i < size) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      ++units;
      ++i;
      continue;
    }
    size_t len = 0;
    uint32_t cp = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
      cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      cp = b & 0x07u;
    }
    size_t k = 1;
    if (len != 0) {
      for (; k < len && i + k < size && (s[i + k] & 0xC0) == 0x80; ++k) cp = (cp << 6) | (s[i + k] & 0x3Fu);
    }
    const bool valid = len != 0 && k == len && !(len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) &&
                       !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF));
    if (!valid) {
      // One replacement character for the byte; the next byte starts afresh.
      ++units;
      ++i;
      continue;
    }
    units += len == 4 ? 2 : 1;
    i += len;
  }
  return units * 2;
}

std::optional<uint64_t> ChatRecordSize::selectChatTextBytes(store::Context* given) {
  store::Context* ctx = store::Resolve(given, "selectChatTextBytes");
  if (ctx == nullptr) return std::nullopt;
  store::Context::Impl& c = ctx->impl();
  c.lastError.clear();
  store::Stmt s(c, chatrecordsize_local::SumSql());
  int rc = SQLITE_ERROR;
  if (s && sqlite3_bind_text(s.get(), 1, chatrecordsize_local::kChatRecordKind, -1, SQLITE_STATIC) == SQLITE_OK) {
    rc = s.step();
  }
  if (rc != SQLITE_ROW) {
    if (c.lastError.empty()) c.fail();
    store::Log("selectChatTextBytes: failed: " + c.lastError);
    return std::nullopt;
  }
  const sqlite3_int64 sum = sqlite3_column_int64(s.get(), 0);
  return sum > 0 ? static_cast<uint64_t>(sum) : 0;
}

void ChatRecordSize::start(std::function<void(uint64_t bytes)> done) {
  store::StoreRef current = store::StoreHub::shared().current();
  OrbOperation::operationQueue(OrbOperation::kChatQueue)
      ->async([done = std::move(done), current = std::move(current)]() mutable {
        uint64_t bytes = 0;
        {
          store::StoreHub::PinScope pin(current);
          if (current) {
            store::ContextPtr ctx = store::StoreHub::shared().threadContext("chatRecordSize");
            if (ctx) bytes = selectChatTextBytes(ctx.get()).value_or(0);
          }
        }
        if (done) done(bytes);
      });
}

namespace store {

bool RegisterUtf16Bytes(sqlite3* db) {
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  return sqlite3_create_function_v2(db, "orb_utf16_bytes", 1, flags, nullptr,
                                    chatrecordsize_local::Utf16BytesSqlFunction, nullptr, nullptr,
                                    nullptr) == SQLITE_OK;
}

}  // namespace store

}  // namespace orb
