#pragma once
// Inside the store: a connection's state and the statement cache.

#include <sqlite3.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "orb/store/entities.h"
#include "orb/store/storehub.h"

namespace orb::store {

// A table or column name in SQL (names come from the entity tables and
// are checked plain identifiers).
// Appends the name (and `suffix`) in double quotes, as Quoted writes it.
inline void AppendQuoted(std::string& out, std::string_view name, std::string_view suffix = {}) {
  out += '"';
  out += name;
  out += suffix;
  out += '"';
}
inline std::string Quoted(std::string_view name) {
  std::string out;
  AppendQuoted(out, name);
  return out;
}

struct Context::Impl {
  sqlite3* db = nullptr;
  std::string name, path, lastError;
  // SQLite's extended result code of the last failed step.
  int lastCode = 0;
  int txDepth = 0;
  struct Cached {
    sqlite3_stmt* stmt = nullptr;
    bool busy = false;
  };
  std::unordered_map<std::string, Cached> cache;

  ~Impl();
  // Records SQLite's message as the last error.
  void fail();
  void fail(std::string text) {
    lastError = std::move(text);
    lastCode = db != nullptr ? sqlite3_extended_errcode(db) : 0;
  }
};

// A prepared statement taken from the connection's cache (or made apart
// when the cached one is in use); reset and given back at the end.
class Stmt {
 public:
  Stmt(Context::Impl& c, const std::string& sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }
  // Texts and bytes are bound in place (`v` must outlive the step) unless
  // `copy` is set.
  bool bind(int index, const Value& v, bool copy = false);
  // SQLITE_ROW / SQLITE_DONE / an error (recorded in lastError).
  int step();

 private:
  Context::Impl& c_;
  sqlite3_stmt* stmt_ = nullptr;
  Context::Impl::Cached* cached_ = nullptr;
};

// Runs SQL without results; false (lastError) on failure.
bool Exec(Context::Impl& c, const char* sql);

// Opens a connection to the file with the store's settings and functions;
// null with `error` on failure.
std::unique_ptr<Context::Impl> OpenConnection(const std::string& path, const std::string& name, std::string* error,
                                              int* code = nullptr);

// The SQL functions orb_fold and orb_matches on a connection.
bool RegisterFunctions(sqlite3* db);
// orb_utf16_bytes (chatrecordsize.cpp).
bool RegisterUtf16Bytes(sqlite3* db);

// Brings the file's tables, columns and indexes to this build's schema.
bool Migrate(Context::Impl& c);

}  // namespace orb::store
