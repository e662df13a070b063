// The store's SQL functions: orb_fold (the folded form of a text) and
// orb_matches (an RE2 full match, compiled once per statement).
#include <re2/re2.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <atomic>
#include <memory>
#include <string>

#include "orb/store/query.h"
#include "store_internal.h"

namespace orb::store {

namespace {

// True when folding cannot change the text: ASCII (lower-cased by hand)
// and the CJK ideographs, which have no case and no marks.
bool FoldIsTrivial(std::string_view text) {
  // Each pass consumes one character: an ASCII byte, or three bytes that decode into the range
  // tested below. Everything else, such as an accented letter or a three-byte sequence cut off by
  // the end of the text, returns false and sends Fold through ICU.
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    if ((b & 0xF0) == 0xE0 && i + 2 < text.size()) {
      // For the bytes E4 B8 AD this gives 0x4000 | 0xE00 | 0x2D = 0x4E2D, which is inside the
      // range. The length test above keeps both continuation bytes within the text.
      const uint32_t cp = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                          (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
      if (cp >= 0x3400 && cp <= 0x9FFF) {
        i += 3;
        continue;
      }
    }
    return false;
  }
  return true;
}

void FoldSqlFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // NULL stays NULL, so an absent text and an empty one remain distinct in SQL.
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  // The text is fetched before its length: sqlite3_value_text may convert the value to UTF-8, and
  // the byte count must be that of the converted form.
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const int n = sqlite3_value_bytes(argv[0]);
  const std::string folded = Fold(std::string_view(p != nullptr ? p : "", static_cast<size_t>(n)));
  // SQLITE_TRANSIENT makes SQLite copy the bytes, which die with folded on return.
  sqlite3_result_text(ctx, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

std::unique_ptr<RE2> CompileExpression(std::string_view expr) {
  RE2::Options options;
  // 8 MiB for each expression. One that cannot be compiled within it comes back with ok() false,
  // like a syntax error.
  options.set_max_mem(int64_t(8) << 20);
  options.set_log_errors(false);
  return std::make_unique<RE2>(re2::StringPiece(expr.data(), expr.size()), options);
}

void DeleteExpression(void* p) { delete static_cast<RE2*>(p); }

std::atomic<uint64_t> g_expressionCompiles{0};

void MatchesSqlFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // NULL on either side answers 0, not NULL, so a negated match is true for such rows.
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_int(ctx, 0);
    return;
  }
  // SQLite keeps this object only while argument 1 is constant in the statement. Null means that
  // the expression has to be compiled for this row.
  auto* re = static_cast<RE2*>(sqlite3_get_auxdata(ctx, 1));
  std::unique_ptr<RE2> made;
  if (re == nullptr) {
    const auto* e = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const int en = sqlite3_value_bytes(argv[1]);
    if (e == nullptr || static_cast<size_t>(en) > kMaxExpressionBytes) {
      sqlite3_result_int(ctx, 0);
      return;
    }
    made = CompileExpression(std::string_view(e, static_cast<size_t>(en)));
    g_expressionCompiles.fetch_add(1, std::memory_order_relaxed);
    re = made.get();
  }
  int result = 0;
  // An expression that does not compile is kept as well, so its later rows answer 0 without
  // another attempt.
  if (re->ok()) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int tn = sqlite3_value_bytes(argv[0]);
    result = RE2::FullMatch(re2::StringPiece(t != nullptr ? t : "", static_cast<size_t>(tn)), *re) ? 1 : 0;
  }
  // The match must be finished before made is released: sqlite3_set_auxdata may call
  // DeleteExpression at once, and re would then dangle.
  sqlite3_result_int(ctx, result);
  // Kept for the statement's next rows (SQLite may let it go at once).
  if (made) sqlite3_set_auxdata(ctx, 1, made.release(), DeleteExpression);
}

}  // namespace

std::string Fold(std::string_view text) {
  if (FoldIsTrivial(text)) {
    // Working byte by byte is enough here, because the bytes of a multi-byte character are 0x80 or
    // above and never fall between 'A' and 'Z'.
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  // Case folding comes first, then decomposition, then the marks are dropped: "CAFÉ" becomes
  // "café", then "cafe" plus U+0301, then "cafe".
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.foldCase();
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString decomposed;
  if (U_SUCCESS(status) && nfd != nullptr) decomposed = nfd->normalize(u, status);
  // Without the normalizer the text is still case-folded, but precomposed accents stay in it.
  if (U_FAILURE(status)) decomposed = u;
  icu::UnicodeString bare;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
    // A character outside the BMP takes two UTF-16 units, so the step is 1 or 2.
    i += U16_LENGTH(c);
  }
  std::string out;
  bare.toUTF8String(out);
  return out;
}

// Checked where a predicate is built (one log line for a bad one).
bool ValidExpression(std::string_view expr, std::string* error) {
  // Compiled with the same options as in MatchesSqlFunction, so both accept the same syntax. This
  // compile is not counted in g_expressionCompiles.
  const std::unique_ptr<RE2> re = CompileExpression(expr);
  if (!re->ok() && error != nullptr) *error = re->error();
  return re->ok();
}

uint64_t ExpressionCompilesForTest() { return g_expressionCompiles.load(); }

bool RegisterFunctions(sqlite3* db) {
  // SQLITE_DETERMINISTIC promises the same result for the same arguments, which lets SQLite reuse
  // a result. The registrations below stop at the first failure.
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  return sqlite3_create_function_v2(db, "orb_fold", 1, flags, nullptr, FoldSqlFunction, nullptr, nullptr, nullptr) ==
             SQLITE_OK &&
         sqlite3_create_function_v2(db, "orb_matches", 2, flags, nullptr, MatchesSqlFunction, nullptr, nullptr, nullptr) ==
             SQLITE_OK &&
         RegisterUtf16Bytes(db);
}

}  // namespace orb::store
