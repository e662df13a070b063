// The floor of the organization-user search: the store's own SELECT with its
// RE2 function, straight on the store's file, every column read as a select
// does. The benchmarks of the model and of the contacts screens measure
// against it.
#pragma once

#include <re2/re2.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "orb/modeldata.h"
#include "orb/pinyin.h"
#include "orb/store/query.h"
#include "orb/store/records.h"

namespace orgsearchfloor {

// The generated people of the contact benches are made of these syllables.
struct Syllable {
  const char* han;  // UTF-8
  const char* pinyin;
};

// Common surname and given-name syllables.
constexpr Syllable kSyllables[] = {
    {"\xE5\xBC\xA0", "zhang"}, {"\xE7\x8E\x8B", "wang"},  {"\xE6\x9D\x8E", "li"},    {"\xE8\xB5\xB5", "zhao"},
    {"\xE9\x99\x88", "chen"},  {"\xE5\x88\x98", "liu"},   {"\xE6\x9D\xA8", "yang"},  {"\xE9\xBB\x84", "huang"},
    {"\xE5\x91\xA8", "zhou"},  {"\xE5\x90\xB4", "wu"},    {"\xE5\xBE\x90", "xu"},    {"\xE5\xAD\x99", "sun"},
    {"\xE4\xB8\x89", "san"},   {"\xE5\x9B\x9B", "si"},    {"\xE4\xBC\x9F", "wei"},   {"\xE8\x8A\xB3", "fang"},
    {"\xE5\xA8\x9C", "na"},    {"\xE6\x95\x8F", "min"},   {"\xE9\x9D\x99", "jing"},  {"\xE4\xB8\xBD", "li"},
    {"\xE5\xBC\xBA", "qiang"}, {"\xE7\xA3\x8A", "lei"},   {"\xE5\x86\x9B", "jun"},   {"\xE6\xB4\x8B", "yang"},
    {"\xE5\x8B\x87", "yong"},  {"\xE8\x89\xB3", "yan"},   {"\xE6\x9D\xB0", "jie"},   {"\xE5\xA8\x9F", "juan"},
    {"\xE6\xB6\x9B", "tao"},   {"\xE6\x98\x8E", "ming"},  {"\xE8\xB6\x85", "chao"},  {"\xE7\xA7\x80", "xiu"},
    {"\xE9\x9C\x9E", "xia"},   {"\xE5\xB9\xB3", "ping"},  {"\xE5\x88\x9A", "gang"},  {"\xE6\xA1\x82", "gui"},
    {"\xE5\x8D\x8E", "hua"},   {"\xE5\xBB\xBA", "jian"},  {"\xE6\x96\x87", "wen"},   {"\xE8\xBE\x89", "hui"},
};


// A whole-text RE2 match, the expression compiled once per statement.
inline void FloorMatches(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  if (text == nullptr || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_int(ctx, 0);
    return;
  }
  auto* re = static_cast<RE2*>(sqlite3_get_auxdata(ctx, 1));
  std::unique_ptr<RE2> made;
  if (re == nullptr) {
    const auto* expr = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    made = std::make_unique<RE2>(expr ? expr : "");
    re = made.get();
  }
  const int n = sqlite3_value_bytes(argv[0]);
  sqlite3_result_int(ctx, re->ok() && RE2::FullMatch(re2::StringPiece(text, static_cast<size_t>(n)), *re) ? 1 : 0);
  if (made) sqlite3_set_auxdata(ctx, 1, made.release(), [](void* p) { delete static_cast<RE2*>(p); });
}

inline std::string FloorQuoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// The conditions of the store's organization-user search with an
// expression, in its order, over the typed text as "*text*".
inline orb::store::Where FloorUserSearchWhere(const std::string& lowered, const std::string& expression) {
  using namespace orb::store;
  const orb::OptText pattern = "*" + lowered + "*";
  return LikeCD("name", pattern) || LikeCD("sortNamePinyin", pattern) || Like("e164", pattern) ||
         LikeCD("email", pattern) || Matches("sortNamePinyinHead", expression) || Like("phoneNo", pattern);
}

class OrgSearchFloor {
 public:
  // Opens the store's file at `path`; on a failure `fail` is told and the
  // program ends.
  OrgSearchFloor(const std::string& path, std::function<void(const std::string&)> fail) : fail_(std::move(fail)) {
    if (path.empty() || sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      Fail("cannot open the store's file");
    }
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA case_sensitive_like=ON;", nullptr,
                 nullptr, nullptr);
    sqlite3_create_function_v2(db_, "orb_matches", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &FloorMatches,
                               nullptr, nullptr, nullptr);
  }
  ~OrgSearchFloor() { sqlite3_close_v2(db_); }
  OrgSearchFloor(const OrgSearchFloor&) = delete;
  OrgSearchFloor& operator=(const OrgSearchFloor&) = delete;

  // The rows of the search, every column read as a select does.
  size_t Search(const std::string& keyword) {
    const std::string expression = orb::PinyinMatchUtil::keyWordToRegExp(keyword);
    const orb::store::Where where = FloorUserSearchWhere(keyword, expression);
    std::string sql = "SELECT rowid";
    for (const orb::store::Column& c : orb::store::kOrganizationUser.columns) sql += ", " + FloorQuoted(c.name);
    sql += " FROM " + FloorQuoted(orb::store::kOrganizationUser.name) + " WHERE " + where.sql() + " ORDER BY rowid";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      Fail(sql + ": " + sqlite3_errmsg(db_));
    }
    int i = 1;
    for (const orb::store::Value& v : where.params()) {
      if (const auto* s = std::get_if<std::string>(&v)) {
        sqlite3_bind_text(stmt, i, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
      } else if (const auto* n = std::get_if<int64_t>(&v)) {
        sqlite3_bind_int64(stmt, i, *n);
      } else {
        sqlite3_bind_null(stmt, i);
      }
      ++i;
    }
    size_t rows = 0;
    const int columns = sqlite3_column_count(stmt);
    std::vector<std::string> values(static_cast<size_t>(columns));
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_blob(stmt, c));
        values[static_cast<size_t>(c)].assign(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
      }
      ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) {
    if (fail_) fail_(what);
    std::exit(1);
  }

  std::function<void(const std::string&)> fail_;
  sqlite3* db_ = nullptr;
};

}  // namespace orgsearchfloor
