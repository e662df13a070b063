#pragma once
// Predicates and the generic course of a controller operation.
//
// A predicate is built from the functions below, never parsed from text:
// every value is a bound parameter and column names are checked (a name
// that is not a plain identifier makes the term match nothing). Typed
// patterns are at most 200 bytes and expressions at most 4096 bytes: a
// longer one, like an invalid expression, makes its term match nothing (a
// select over it alone gives an empty result). Each such refusal is logged
// once when the predicate is used (the same reason of several terms: one
// line).
//
//   auto rows = Select(ctx, kChat, {Is("strChatJid", jid) && ContainsCD("strMsgInfo", text), "strLocalTime"});
//
// Beyond the plain course (Select, SelectOne, Count, Insert, InsertAll,
// UpdateAll, SetColumns, Delete, Transaction) the controllers have: Walk,
// a row walk with rowids (RowCursor) and SelectRows (rows with rowids and
// Values, for Entity::toRecord); Sum of a column; NotNull, Not,
// Greater, Contains (raw, case-exact); Fold,
// the folded form the shadow columns hold; Fetch's constructor
// Fetch(where, sortKey, ascending, offset, limit).
//
// The generic operations take a resolved Context (see Resolve in
// orb/store/storehub.h). A failed step logs nothing itself: it answers
// false / -1 / empty and leaves SQLite's text in ctx.lastError() for the
// controller's own failure line.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orb/store/entities.h"
#include "orb/store/storehub.h"

namespace orb::store {

constexpr size_t kMaxPatternBytes = 200;
constexpr size_t kMaxExpressionBytes = 4096;

class Where {
 public:
  Where() = default;  // no predicate: every row
  bool empty() const { return sql_.empty() && !refused_; }
  // Matches nothing (a bad column name, a pattern or expression too long).
  bool refused() const { return refused_; }
  const std::string& sql() const { return sql_; }
  const std::vector<Value>& params() const { return params_; }
  // Why terms were refused (each reason once).
  const std::vector<std::string>& notes() const { return notes_; }

  friend Where operator&&(Where a, Where b);
  friend Where operator||(Where a, Where b);

  // Internal: a term of the builders below.
  static Where term(std::string sql, std::vector<Value> params);
  static Where refuse(std::string_view why);

 private:
  std::string sql_;
  std::vector<Value> params_;
  std::vector<std::string> notes_;
  bool refused_ = false;
  // The operator at the top of sql_ ('&' or '|'; 0 for a single term): a
  // chain of one operator stays flat, so long chains do not nest.
  char op_ = 0;
};

// "col IS ?": a missing value matches NULL, "" only "".
Where Is(std::string_view col, const OptText& v);
// "col IS ?" over a number (the controllers' 32-bit terms pass
// static_cast<int32_t>(x)).
Where Is(std::string_view col, int64_t v);
// "col = ?": a missing value never matches.
Where Equal(std::string_view col, const OptText& v);
// The text is a part of the raw column (case-exact).
Where Contains(std::string_view col, const OptText& text);
// The folded text is a part of the folded column (case and marks ignored).
Where ContainsCD(std::string_view col, const OptText& text);
// The folded column matches the folded pattern: "*" any run, "?" one
// character, "%", "_" and "\" stand for themselves.
Where LikeCD(std::string_view col, const OptText& pattern);
// The same pattern over the raw column, case-exact.
Where Like(std::string_view col, const OptText& pattern);
// The whole column text matches the RE2 expression.
Where Matches(std::string_view col, const OptText& expr);
Where Less(std::string_view col, int64_t v);
Where Greater(std::string_view col, int64_t v);
// col IN (values...); no values: nothing matches.
Where In(std::string_view col, const std::vector<int64_t>& values);
// col IS NOT NULL.
Where NotNull(std::string_view col);
// Rows the predicate does not match (a refused one stays refused: nothing).
Where Not(Where w);
// Every row when no row of the entity matches the predicate, else none
// ("NOT EXISTS", the subquery's own rows; a refused one stays refused:
// nothing).
Where NoRow(const EntityBase& e, Where w);

struct Fetch {
  Fetch() = default;
  Fetch(Where w, std::string_view sort = {}, bool asc = true, uint64_t skip = 0, uint64_t most = 0)  // NOLINT
      : where(std::move(w)), sortKey(sort), ascending(asc), offset(skip), limit(most) {}
  Where where;
  std::string_view sortKey;  // empty: rowid order; ties: rowid in the same direction
  bool ascending = true;
  uint64_t offset = 0, limit = 0;  // limit 0: all
};

// orb_fold of a text (ICU case fold, NFD, non-spacing marks removed).
std::string Fold(std::string_view text);

// One row of a walk: its rowid and the entity's columns by index (valid
// only inside the walk's callback).
class RowCursor {
 public:
  int64_t rowid() const;
  ValueView cell(size_t column) const;

 private:
  friend struct CursorAccess;
  explicit RowCursor(void* stmt) : stmt_(stmt) {}
  void* stmt_;
};

// Walks the rows found (rowid order unless sorted); false: failed.
bool Walk(Context& ctx, const EntityBase& e, const Fetch& f, const std::function<void(const RowCursor&)>& each);

// Tests: how often orb_matches compiled an expression (once per statement
// run, not per row).
uint64_t ExpressionCompilesForTest();

namespace detail {
// Inserts rows given as values in column order (uncopied columns: NULL).
bool InsertValues(Context& ctx, const EntityBase& e, const std::vector<const std::vector<Value>*>& rows);
int64_t UpdateValues(Context& ctx, const EntityBase& e, const std::vector<Value>& values, const Where& w);
}  // namespace detail

// The rows found, in rowid order unless sorted; a failed fetch: empty
// (ctx.lastError() says why).
std::vector<Row> SelectRows(Context& ctx, const EntityBase& e, const Fetch& f);
template <class R>
std::vector<R> Select(Context& ctx, const Entity<R>& e, const Fetch& f);
template <class R>
std::optional<R> SelectOne(Context& ctx, const Entity<R>& e, const Where& w);
uint64_t Count(Context& ctx, const EntityBase& e, const Where& w);
// SUM(column) over the rows found (NULLs ignored; none: 0).
int64_t Sum(Context& ctx, const EntityBase& e, std::string_view column, const Where& w);
// False: failed (ctx.lastError()).
template <class R>
bool Insert(Context& ctx, const Entity<R>& e, const R& data);
// All or none, in one transaction.
template <class R>
bool InsertAll(Context& ctx, const Entity<R>& e, const std::vector<R>& data);
// Every copied column of the rows found from the record; rows changed, -1
// failed.
template <class R>
int64_t UpdateAll(Context& ctx, const Entity<R>& e, const R& data, const Where& w);
// The given columns of the rows found (folded shadows kept); rows changed,
// -1 failed (also for a column the entity lacks).
int64_t SetColumns(Context& ctx, const EntityBase& e, const Where& w,
                   const std::vector<std::pair<std::string_view, Value>>& values);
// Rows deleted, -1 failed.
int64_t Delete(Context& ctx, const EntityBase& e, const Where& w);

// BEGIN IMMEDIATE (nested: a SAVEPOINT); the destructor rolls back what was
// not committed.
class Transaction {
 public:
  explicit Transaction(Context& ctx);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // False when the transaction could not begin or commit.
  bool began() const { return began_; }
  bool commit();

 private:
  Context& ctx_;
  bool began_ = false;
  bool done_ = false;
  int depth_ = 0;
};

// ---- templates -------------------------------------------------------------------

template <class R>
std::vector<R> Select(Context& ctx, const Entity<R>& e, const Fetch& f) {
  std::vector<R> out;
  const bool ok = Walk(ctx, e, f, [&](const RowCursor& row) {
    R& r = out.emplace_back();
    for (size_t i = 0; i < e.access.size(); ++i)
      if (e.access[i].set != nullptr) e.access[i].set(r, row.cell(i));
    e.logUnmatched("copyEntity", R::className());
  });
  if (!ok) out.clear();
  return out;
}

template <class R>
std::optional<R> SelectOne(Context& ctx, const Entity<R>& e, const Where& w) {
  Fetch f;
  f.where = w;
  f.limit = 1;
  std::vector<R> found = Select(ctx, e, f);
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

template <class R>
bool Insert(Context& ctx, const Entity<R>& e, const R& data) {
  Row row;
  e.fromRecord(data, row);
  return detail::InsertValues(ctx, e, {&row.values});
}

template <class R>
bool InsertAll(Context& ctx, const Entity<R>& e, const std::vector<R>& data) {
  std::vector<Row> rows(data.size());
  std::vector<const std::vector<Value>*> refs;
  refs.reserve(data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    e.fromRecord(data[i], rows[i]);
    refs.push_back(&rows[i].values);
  }
  return detail::InsertValues(ctx, e, refs);
}

template <class R>
int64_t UpdateAll(Context& ctx, const Entity<R>& e, const R& data, const Where& w) {
  Row row;
  e.fromRecord(data, row);
  return detail::UpdateValues(ctx, e, row.values, w);
}

}  // namespace orb::store
