// Predicates built term by term with bound values, and the generic
// fetch, insert, update and delete of the entity tables.
#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "orb/store/query.h"
#include "store_internal.h"

namespace orb::store {

bool ValidExpression(std::string_view expr, std::string* error);  // store_sql.cpp

namespace {

// Names pass into SQL as text, not as bound values, so this check decides what may be spliced in.
// A digit is refused in first place: "a1" passes, while "1a" and the empty name fail.
bool PlainColumnName(std::string_view name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}


// A typed pattern in LIKE form: "*" any run, "?" one character, the LIKE
// characters and the escape itself literal.
std::string TypedLikePattern(std::string_view typed) {
  // The typed text a*_? becomes a%\__ here: the star turns into %, the typed underscore gets a
  // backslash, and the question mark turns into a bare underscore.
  std::string out;
  out.reserve(typed.size() + 4);
  for (const char c : typed) {
    switch (c) {
      case '*': out += '%'; break;
      case '?': out += '_'; break;
      case '%':
      case '_':
      case '\\':
        out += '\\';
        out += c;
        break;
      default: out += c; break;
    }
  }
  return out;
}

Where ColumnTextTerm(std::string_view col, std::string_view rest, std::vector<Value> params) {
  // Checked before quoting, because Quoted puts the name between double quotes without escaping
  // any quote inside it.
  if (!PlainColumnName(col)) return Where::refuse("store: not a column name: " + std::string(col));
  return Where::term(Quoted(col) + std::string(rest), std::move(params));
}

// Shared by the four text searches. With `fold`, both sides change together: the text goes through
// Fold and the column becomes its "_fold" shadow, which InsertValues and SetColumns keep in step
// with the main column.
Where TypedTextTerm(std::string_view col, const OptText& text, bool fold, bool like) {
  if (!text) return Where::term("0", {});  // no text: nothing matches
  // The length is tested on the text as typed, before any folding or pattern building is spent on
  // it.
  if (text->size() > kMaxPatternBytes)
    return Where::refuse("store: a search text longer than " + std::to_string(kMaxPatternBytes) +
                         " bytes finds nothing");
  const std::string value = fold ? Fold(*text) : *text;
  const std::string column = fold ? std::string(col) + "_fold" : std::string(col);
  // The IS NOT NULL test makes a NULL column give 0 instead of NULL. The bare AND in this term is
  // one reason why && and || put parentheses around their operands.
  if (!like) return ColumnTextTerm(column, " IS NOT NULL AND instr(" + Quoted(column) + ", ?) > 0", {value});
  return ColumnTextTerm(column, " LIKE ? ESCAPE '\\'", {TypedLikePattern(value)});
}

}  // namespace

// ---- predicates ---------------------------------------------------------------------

Where Where::term(std::string sql, std::vector<Value> params) {
  Where w;
  w.sql_ = std::move(sql);
  w.params_ = std::move(params);
  return w;
}

// The SQL "0" matches no row even if this term ends up inside a larger predicate. The flag lets
// the query functions stop early, and the note waits until one of them logs it.
Where Where::refuse(std::string_view why) {
  Where w;
  w.sql_ = "0";
  w.refused_ = true;
  w.notes_.emplace_back(why);
  return w;
}

namespace {
void MergeRefusals(std::vector<std::string>& into, const std::vector<std::string>& from) {
  // Keeps the order in which the notes first appeared and drops repeats, so the same refusal on
  // both sides of an operator is logged once.
  for (const std::string& n : from)
    if (std::find(into.begin(), into.end(), n) == into.end()) into.push_back(n);
}
// The refusals of a predicate in use, one line each.
void LogRefusals(const Where& w) {
  // Notes can be present on a predicate that is not refused as a whole, such as an || with one
  // refused side, so callers log before they test refused().
  for (const std::string& n : w.notes()) Log(n);
}
}  // namespace

Where operator&&(Where a, Where b) {
  // An empty predicate means no condition, so it is neutral here and the other side is returned as
  // it is.
  if (a.empty()) return b;
  if (b.empty()) return a;
  const char op = '&';
  // A left side already built by && is not wrapped again: a && b && c gives (a) AND (b) AND (c),
  // not ((a) AND (b)) AND (c). The right side is wrapped in every case.
  Where w = Where::term((a.op_ == op ? a.sql_ : "(" + a.sql_ + ")") + " AND (" + b.sql_ + ")", std::move(a.params_));
  w.op_ = op;
  // The ? marks are matched by position, so the right side's values must follow the left side's,
  // in the order of the SQL text.
  w.params_.insert(w.params_.end(), std::make_move_iterator(b.params_.begin()), std::make_move_iterator(b.params_.end()));
  // One refused side is enough here, since nothing can match both sides.
  w.refused_ = a.refused_ || b.refused_;
  w.notes_ = std::move(a.notes_);
  MergeRefusals(w.notes_, b.notes_);
  return w;
}

Where operator||(Where a, Where b) {
  // An empty side stands for all rows, and so does its union with anything, hence the empty
  // result.
  if (a.empty() || b.empty()) return Where();
  const char op = '|';
  Where w = Where::term((a.op_ == op ? a.sql_ : "(" + a.sql_ + ")") + " OR (" + b.sql_ + ")", std::move(a.params_));
  w.op_ = op;
  w.params_.insert(w.params_.end(), std::make_move_iterator(b.params_.begin()), std::make_move_iterator(b.params_.end()));
  // With one refused side the other can still find rows; the refused one just adds "0". The whole
  // is refused only when both are.
  w.refused_ = a.refused_ && b.refused_;
  w.notes_ = std::move(a.notes_);
  MergeRefusals(w.notes_, b.notes_);
  return w;
}

Where Is(std::string_view col, const OptText& v) {
  // IS treats two NULLs as equal, so a missing value finds the rows whose column is NULL. Equal
  // uses "=", which finds nothing in that case.
  return ColumnTextTerm(col, " IS ?", {v ? Value(*v) : Value()});
}
Where Is(std::string_view col, int64_t v) { return ColumnTextTerm(col, " IS ?", {Value(v)}); }
Where Equal(std::string_view col, const OptText& v) {
  return ColumnTextTerm(col, " = ?", {v ? Value(*v) : Value()});
}
Where Contains(std::string_view col, const OptText& text) { return TypedTextTerm(col, text, false, false); }
Where ContainsCD(std::string_view col, const OptText& text) { return TypedTextTerm(col, text, true, false); }
Where LikeCD(std::string_view col, const OptText& pattern) { return TypedTextTerm(col, pattern, true, true); }
Where Like(std::string_view col, const OptText& pattern) { return TypedTextTerm(col, pattern, false, true); }

Where Matches(std::string_view col, const OptText& expr) {
  // A missing expression simply matches nothing; it is not a refusal and leaves no note.
  if (!expr) return Where::term("0", {});
  if (expr->size() > kMaxExpressionBytes)
    return Where::refuse("store: an expression longer than " + std::to_string(kMaxExpressionBytes) +
                         " bytes finds nothing");
  std::string error;
  // Checked once while the predicate is built, so a bad expression ends as a refusal with its
  // reason before orb_matches is called on any row.
  if (!ValidExpression(*expr, &error)) return Where::refuse("store: invalid expression finds nothing: " + error);
  if (!PlainColumnName(col)) return Where::refuse("store: not a column name: " + std::string(col));
  return Where::term("orb_matches(" + Quoted(col) + ", ?)", {Value(*expr)});
}

Where Less(std::string_view col, int64_t v) { return ColumnTextTerm(col, " < ?", {Value(v)}); }
Where Greater(std::string_view col, int64_t v) { return ColumnTextTerm(col, " > ?", {Value(v)}); }

Where In(std::string_view col, const std::vector<int64_t>& values) {
  // False for each row, NULL or not, yet still sent through ColumnTextTerm so that a bad column
  // name is refused even with an empty list.
  if (values.empty()) return ColumnTextTerm(col, " IS NULL AND 0", {});
  std::string rest = " IN (";
  std::vector<Value> params;
  params.reserve(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    // One mark per value: {3, 7} gives IN (?,?) with 3 and 7 bound in that order.
    rest += i == 0 ? "?" : ",?";
    params.emplace_back(values[i]);
  }
  rest += ")";
  return ColumnTextTerm(col, rest, std::move(params));
}

Where NotNull(std::string_view col) { return ColumnTextTerm(col, " IS NOT NULL", {}); }

Where Not(Where w) {
  // A refused predicate must stay refused. Negating its "0" would match every row, and a Delete
  // using it would empty the table.
  if (w.empty() || w.refused()) return w;
  // NULL comparisons count as "no match", so their negation matches.
  Where out = Where::term("NOT coalesce((" + w.sql() + "), 0)", w.params());
  return out;
}

Where NoRow(const EntityBase& e, Where w) {
  // Passed on as refused for the same reason as in Not: NOT EXISTS over a condition that finds
  // nothing would be true for all rows.
  if (w.refused()) return w;
  // With an empty `w` the term asks that the entity's table hold no rows at all.
  return Where::term("NOT EXISTS (SELECT 1 FROM " + Quoted(e.name) + (w.empty() ? "" : " WHERE " + w.sql()) + ")",
                     w.params());
}

// ---- the row walk -------------------------------------------------------------------

struct CursorAccess {
  static RowCursor Make(sqlite3_stmt* s) { return RowCursor(s); }
};

// Result column 0 is the rowid because EntitySelectPrefix puts it first.
int64_t RowCursor::rowid() const { return sqlite3_column_int64(static_cast<sqlite3_stmt*>(stmt_), 0); }

// Text and blob views point into memory owned by SQLite and hold only until the statement moves on
// or the cell is converted. A callback that keeps them past its row must copy them, as SelectRows
// does.
ValueView RowCursor::cell(size_t column) const {
  auto* s = static_cast<sqlite3_stmt*>(stmt_);
  // Skips the leading rowid: entity column 0 is result column 1.
  const int i = static_cast<int>(column) + 1;
  ValueView v;
  switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER:
      v.type = ValueView::Type::Integer;
      v.i = sqlite3_column_int64(s, i);
      break;
    case SQLITE_FLOAT:
      v.type = ValueView::Type::Real;
      v.d = sqlite3_column_double(s, i);
      break;
    case SQLITE_TEXT: {
      v.type = ValueView::Type::Text;
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
      // The byte count is asked for after sqlite3_column_text, since that call may convert the
      // value and change its length.
      v.s = std::string_view(p != nullptr ? p : "", static_cast<size_t>(sqlite3_column_bytes(s, i)));
      break;
    }
    case SQLITE_BLOB: {
      v.type = ValueView::Type::Blob;
      const auto* p = static_cast<const char*>(sqlite3_column_blob(s, i));
      // SQLite gives a null pointer for a zero-length blob; the view then points at an empty
      // string instead.
      v.s = std::string_view(p != nullptr ? p : "", static_cast<size_t>(sqlite3_column_bytes(s, i)));
      break;
    }
    default: break;
  }
  return v;
}

namespace {

// "WHERE ..." with its values bound from `first`.
std::string WhereClause(const Where& w) { return w.empty() ? std::string() : " WHERE " + w.sql(); }

// `first` is a 1-based SQLite index. The values are bound in place, so the vector has to live
// until the statement has been stepped.
bool BindValues(Stmt& s, const std::vector<Value>& values, int first) {
  for (size_t i = 0; i < values.size(); ++i)
    if (!s.bind(first + static_cast<int>(i), values[i])) return false;
  return true;
}

// "SELECT rowid, <columns> FROM <table>" of an entity, made once per thread.
const std::string& EntitySelectPrefix(const EntityBase& e) {
  // Entries are found by the entity's address, so an entity must stay in place and keep its
  // columns while threads use it. A deque leaves earlier strings where they are when one is added,
  // which keeps the returned references valid.
  thread_local std::deque<std::pair<const EntityBase*, std::string>> made;
  for (const auto& [entity, sql] : made)
    if (entity == &e) return sql;
  std::string out = "SELECT rowid";
  // Follows the order of e.columns, which RowCursor::cell relies on to find a column by its index.
  for (const Column& c : e.columns) out += ", " + Quoted(c.name);
  out += " FROM " + Quoted(e.name);
  return made.emplace_back(&e, std::move(out)).second;
}

}  // namespace

// True with no calls to `each` can mean no match or a refused predicate; false means a failure.
// `each` runs while the statement is still open on the row.
bool Walk(Context& ctx, const EntityBase& e, const Fetch& f, const std::function<void(const RowCursor&)>& each) {
  Context::Impl& c = ctx.impl();
  c.lastError.clear();
  LogRefusals(f.where);
  if (f.where.refused()) return true;
  const std::string& prefix = EntitySelectPrefix(e);
  std::string sql;
  sql.reserve(prefix.size() + f.where.sql().size() + 64);
  sql += prefix;
  if (!f.where.empty()) {
    sql += " WHERE ";
    sql += f.where.sql();
  }
  if (!f.sortKey.empty()) {
    // The key goes into the SQL as text, so it must be rowid or a column of the entity.
    if (f.sortKey != "rowid" && e.columnIndex(f.sortKey) < 0) {
      c.fail("no such column: " + std::string(f.sortKey));
      return false;
    }
    // Ties in rowid order of the same direction, so an index on the key
    // serves the order either way.
    sql += " ORDER BY " + Quoted(f.sortKey) + (f.ascending ? " ASC, rowid ASC" : " DESC, rowid DESC");
  } else {
    sql += " ORDER BY rowid";
  }
  const bool paged = f.limit > 0 || f.offset > 0;
  // Bound rather than written out, so the text is the same for each page and the cached statement
  // can be used again.
  if (paged) sql += " LIMIT ? OFFSET ?";
  Stmt s(c, sql);
  if (!s || !BindValues(s, f.where.params(), 1)) return false;
  if (paged) {
    const int n = static_cast<int>(f.where.params().size());
    // The page values come after those of the predicate: with two of them, limit is 3 and offset
    // 4. SQLite has no OFFSET without LIMIT and takes a negative limit as none, so limit 0 with
    // offset 20 runs as LIMIT -1 OFFSET 20.
    if (!s.bind(n + 1, Value(f.limit > 0 ? static_cast<int64_t>(f.limit) : int64_t(-1))) ||
        !s.bind(n + 2, Value(static_cast<int64_t>(f.offset))))
      return false;
  }
  const RowCursor cursor = CursorAccess::Make(s.get());
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) each(cursor);
  // An error can come after some rows have already been handed to `each`.
  return rc == SQLITE_DONE;
}

std::vector<Row> SelectRows(Context& ctx, const EntityBase& e, const Fetch& f) {
  std::vector<Row> rows;
  const bool ok = Walk(ctx, e, f, [&](const RowCursor& cur) {
    Row& r = rows.emplace_back();
    r.rowid = cur.rowid();
    r.values.reserve(e.columns.size());
    for (size_t i = 0; i < e.columns.size(); ++i) {
      const ValueView v = cur.cell(i);
      switch (v.type) {
        case ValueView::Type::Null: r.values.emplace_back(); break;
        case ValueView::Type::Integer: r.values.emplace_back(v.i); break;
        case ValueView::Type::Real: r.values.emplace_back(v.d); break;
        case ValueView::Type::Text: r.values.emplace_back(std::string(v.s)); break;
        case ValueView::Type::Blob: r.values.emplace_back(Bytes(v.s.begin(), v.s.end())); break;
      }
    }
  });
  // Drops the rows gathered before a failure, so a caller does not take a partial result for a
  // full one.
  if (!ok) rows.clear();
  return rows;
}

uint64_t Count(Context& ctx, const EntityBase& e, const Where& w) {
  Context::Impl& c = ctx.impl();
  c.lastError.clear();
  LogRefusals(w);
  if (w.refused()) return 0;
  Stmt s(c, "SELECT count(*) FROM " + Quoted(e.name) + WhereClause(w));
  // A failure also gives 0; lastError, cleared at the start, is what tells it from an empty
  // result.
  if (!s || !BindValues(s, w.params(), 1) || s.step() != SQLITE_ROW) return 0;
  return static_cast<uint64_t>(sqlite3_column_int64(s.get(), 0));
}

int64_t Sum(Context& ctx, const EntityBase& e, std::string_view column, const Where& w) {
  Context::Impl& c = ctx.impl();
  c.lastError.clear();
  LogRefusals(w);
  if (w.refused()) return 0;
  if (e.columnIndex(column) < 0) {
    c.fail("no such column: " + std::string(column));
    return 0;
  }
  Stmt s(c, "SELECT sum(" + Quoted(column) + ") FROM " + Quoted(e.name) + WhereClause(w));
  if (!s || !BindValues(s, w.params(), 1) || s.step() != SQLITE_ROW) return 0;
  // SQL's sum over no rows, or over NULLs alone, is NULL, which is read here as 0.
  return sqlite3_column_int64(s.get(), 0);
}

// ---- writes -------------------------------------------------------------------------

namespace {

// Anything but text, NULL included, gets a NULL shadow, which the folded searches do not match.
Value FoldedValueOf(const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return Value(Fold(*s));
  return Value();
}


// The INSERT of an entity's copied columns and shadows, made once per thread.
const std::string& EntityInsertSql(const EntityBase& e) {
  thread_local std::deque<std::pair<const EntityBase*, std::string>> made;
  for (const auto& [entity, sql] : made)
    if (entity == &e) return sql;
  std::string cols, marks;
  for (const Column& col : e.columns) {
    if (!col.copied) continue;
    // The shadow comes right after its column, and InsertValues binds in this same order. A folded
    // a followed by a plain b gives ("a", "a_fold", "b") with three marks.
    cols += (cols.empty() ? "" : ", ") + Quoted(col.name);
    marks += marks.empty() ? "?" : ", ?";
    if (col.folded) {
      cols += ", " + Quoted(std::string(col.name) + "_fold");
      marks += ", ?";
    }
  }
  return made.emplace_back(&e, "INSERT INTO " + Quoted(e.name) + " (" + cols + ") VALUES (" + marks + ")").second;
}

}  // namespace

namespace detail {

bool InsertValues(Context& ctx, const EntityBase& e, const std::vector<const std::vector<Value>*>& rows) {
  Context::Impl& c = ctx.impl();
  c.lastError.clear();
  if (rows.empty()) return true;
  const std::string& sql = EntityInsertSql(e);
  std::unique_ptr<Transaction> tx;
  // A single INSERT is atomic by itself; several rows need a transaction to go in all together or
  // not at all. It is declared before the statement, so on an early return the statement is given
  // back first and the rollback follows.
  if (rows.size() > 1) {
    tx = std::make_unique<Transaction>(ctx);
    if (!tx->began()) return false;
  }
  Stmt s(c, sql);
  if (!s) return false;
  for (const std::vector<Value>* values : rows) {
    // Counts marks, not columns: columns that are not copied have no mark, and folded ones have
    // two.
    int n = 1;
    for (size_t i = 0; i < e.columns.size(); ++i) {
      const Column& col = e.columns[i];
      if (!col.copied) continue;
      static const Value kNull;
      // A row may be shorter than the column list; the missing values count as NULL.
      const Value& v = i < values->size() ? (*values)[i] : kNull;
      // NULL for a NOT NULL column is stored as 0 so that the insert does not fail on it.
      const bool zero = e.notNull(i) && std::holds_alternative<std::monostate>(v);
      if (!(zero ? s.bind(n++, Value(int64_t(0))) : s.bind(n++, v))) return false;
      // Copied because the folded value is a temporary that is gone before the step.
      if (col.folded && !s.bind(n++, FoldedValueOf(v), true)) return false;
    }
    if (s.step() != SQLITE_DONE) return false;
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    sqlite3_reset(s.get());
  }
  if (tx && !tx->commit()) return false;
  return true;
}

int64_t UpdateValues(Context& ctx, const EntityBase& e, const std::vector<Value>& values, const Where& w) {
  std::vector<std::pair<std::string_view, Value>> set;
  // Columns beyond the end of `values` are left out of the update and keep what they hold, whereas
  // an insert fills them with NULL or 0.
  for (size_t i = 0; i < e.columns.size() && i < values.size(); ++i)
    if (e.columns[i].copied) set.emplace_back(e.columns[i].name, values[i]);
  return SetColumns(ctx, e, w, set);
}

}  // namespace detail

// Returns the number of rows updated, 0 when the predicate is refused or there is nothing to set,
// and -1 on failure. An empty `w` updates the whole table.
int64_t SetColumns(Context& ctx, const EntityBase& e, const Where& w,
                   const std::vector<std::pair<std::string_view, Value>>& values) {
  Context::Impl& c = ctx.impl();
  c.lastError.clear();
  LogRefusals(w);
  if (w.refused()) return 0;
  if (values.empty()) return 0;
  // The statement's text, written into the thread's buffer (its room kept
  // from update to update); the values are bound in place.
  thread_local std::string sql;
  sql.clear();
  sql += "UPDATE ";
  AppendQuoted(sql, e.name);
  sql += " SET ";
  for (size_t k = 0; k < values.size(); ++k) {
    const std::string_view name = values[k].first;
    const int i = e.columnIndex(name);
    if (i < 0) {
      c.fail("no such column: " + std::string(name));
      return -1;
    }
    const Column& col = e.columns[static_cast<size_t>(i)];
    if (k > 0) sql += ", ";
    AppendQuoted(sql, col.name);
    if (e.notNull(static_cast<size_t>(i))) {
      // NULL for a NOT NULL column keeps the stored value here, unlike an insert, which writes 0.
      sql += " = coalesce(?, ";
      AppendQuoted(sql, col.name);
      sql += ")";
    } else {
      sql += " = ?";
    }
    if (col.folded) {
      sql += ", ";
      AppendQuoted(sql, col.name, "_fold");
      sql += " = ?";
    }
  }
  if (!w.empty()) {
    sql += " WHERE ";
    sql += w.sql();
  }
  Stmt s(c, sql);
  if (!s) return -1;
  int n = 1;
  for (const auto& [name, value] : values) {
    if (!s.bind(n++, value)) return -1;
    // Must follow the order of the marks written above. Setting a folded a and a plain b uses 1
    // for a, 2 for its shadow and 3 for b, so the predicate's values start at 4. The index is
    // known to be valid, as the first loop returned on unknown names.
    if (e.columns[static_cast<size_t>(e.columnIndex(name))].folded && !s.bind(n++, FoldedValueOf(value), true))
      return -1;
  }
  if (!BindValues(s, w.params(), n)) return -1;
  if (s.step() != SQLITE_DONE) return -1;
  // Counts the rows the WHERE matched, including those whose values stayed the same.
  return sqlite3_changes64(c.db);
}

// An empty `w` deletes every row of the table, while a refused one deletes none and returns 0.
// Failure is -1.
int64_t Delete(Context& ctx, const EntityBase& e, const Where& w) {
  Context::Impl& c = ctx.impl();
  c.lastError.clear();
  LogRefusals(w);
  if (w.refused()) return 0;
  Stmt s(c, "DELETE FROM " + Quoted(e.name) + WhereClause(w));
  if (!s || !BindValues(s, w.params(), 1)) return -1;
  if (s.step() != SQLITE_DONE) return -1;
  return sqlite3_changes64(c.db);
}

// ---- transactions -------------------------------------------------------------------

namespace {

// One statement of a transaction's own, from the connection's cache: a
// write prepares its BEGIN and COMMIT once, not at each transaction.
bool StepOnce(Context::Impl& c, const std::string& sql) {
  Stmt s(c, sql);
  return static_cast<bool>(s) && s.step() == SQLITE_DONE;
}

}  // namespace

Transaction::Transaction(Context& ctx) : ctx_(ctx) {
  Context::Impl& c = ctx.impl();
  depth_ = c.txDepth;
  static const std::string kBegin = "BEGIN IMMEDIATE";
  // The outermost level takes SQLite's write lock at once instead of at its first write. Deeper
  // levels are savepoints named by depth, the first nested one being orb_sp1, so they must end
  // innermost first.
  began_ = StepOnce(c, depth_ == 0 ? kBegin : "SAVEPOINT orb_sp" + std::to_string(depth_));
  // Counted only after a successful start, so a failed one leaves the depth right for the next.
  if (began_) ++c.txDepth;
}

bool Transaction::commit() {
  if (!began_ || done_) return false;
  Context::Impl& c = ctx_.impl();
  static const std::string kCommit = "COMMIT";
  // Releasing a savepoint only merges its changes into the level around it; a rollback there still
  // undoes them.
  if (!StepOnce(c, depth_ == 0 ? kCommit : "RELEASE orb_sp" + std::to_string(depth_))) {
    return false;  // the destructor rolls back
  }
  // Set after success alone, so that a failed commit still reaches the rollback in the destructor.
  done_ = true;
  --c.txDepth;
  return true;
}

Transaction::~Transaction() {
  if (!began_ || done_) return;
  Context::Impl& c = ctx_.impl();
  const std::string why = c.lastError;
  if (depth_ == 0) {
    (void)sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
  } else {
    // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE then removes it,
    // so its name is free for the next transaction at this depth.
    const std::string sp = "orb_sp" + std::to_string(depth_);
    (void)sqlite3_exec(c.db, ("ROLLBACK TO " + sp + "; RELEASE " + sp).c_str(), nullptr, nullptr, nullptr);
  }
  c.lastError = why;
  --c.txDepth;
}

}  // namespace orb::store
