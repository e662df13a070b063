// Pinyin keys of contact names and the search expression of typed text.
//
// The initials come from the "PinYin" resource (generated at build time from
// the Unihan readings: every reading of each character), the full pinyin
// from ICU's Han to Latin transform, a leading surname from the shipped
// surname table. Both tables are built once and published whole; readers on
// any thread see either nothing or the complete tables.
#include "orb/pinyin.h"

#include <re2/re2.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "orb/errorplist.h"
#include "orb/plist.h"
#include "orb/verifyutil.h"

#ifndef ORB_PINYIN_RESOURCE
// Last resort for the initials table: initPinyinTable passes it as the fallback path when
// resourcePath finds no "PinYin" resource.
#define ORB_PINYIN_RESOURCE ""
#endif
#ifndef ORB_RESOURCES_DIR
#define ORB_RESOURCES_DIR ""
#endif

namespace orb {

namespace {

// Wraps the initials of a character with several readings: readings c and z give \x07 c \x08 z
// \x07. keyWordToRegExp builds its expressions around the same mark, so both sides must change
// together, and keys already stored keep the old bytes.
constexpr char kGroupMark = '\x07';
constexpr char kGroupSeparator = '\x08';
constexpr size_t kReadBlock = 2000;
// Passed as the byte limit to ReadPlistFile; a larger surname file counts as unreadable and leaves
// the surname table empty.
constexpr long kMaxSurnameFileBytes = 1L << 20;

// Both lookups in one object, so that a single pointer store publishes them together. Initials are
// keyed by one UTF-16 unit and hold its distinct letters in a row; surnames are keyed by the UTF-8
// of one character.
struct Tables {
  PinyinMatchUtil::InitialsTable initials;
  std::unordered_map<std::string, std::string> surnames;
};

std::mutex g_loadMutex;
std::atomic<const Tables*> g_tables{nullptr};  // set once, then kept for the process
// Keeps tables() from reading the files again for each key after a failed load. A direct call of
// initPinyinTable still tries again.
std::atomic<bool> g_loadTried{false};

// The tables; a key asked for before the application loaded them loads them
// first (once: the keys are stored with the records), and one asked for while
// another thread loads them waits for that load.
const Tables* tables() {
  // The acquire pairs with the release store in initPinyinTable: a thread that sees the pointer
  // also sees the filled maps behind it.
  const Tables* t = g_tables.load(std::memory_order_acquire);
  if (t != nullptr) return t;
  if (!g_loadTried.load(std::memory_order_acquire)) {
    (void)PinyinMatchUtil::initPinyinTable();
  } else {
    // Taking the lock and dropping it again is the whole wait: the loader holds it until the
    // tables are stored or the load has failed. The pointer may still be null afterwards, so
    // callers must test it.
    std::lock_guard<std::mutex> loaded(g_loadMutex);
  }
  return g_tables.load(std::memory_order_acquire);
}

std::string resourceFile(const char* name, const char* type, const std::string& fallback) {
  if (std::optional<std::string> path = ErrorPlistUtil::resourcePath(name, type)) return *path;
  return fallback;
}

std::string utf8Of(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

icu::UnicodeString utf16Of(std::string_view text) {
  // Malformed UTF-8 does not fail here; ICU puts U+FFFD in its place.
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// The Han to Latin transform: one made per process (kept to its end, for
// the pool threads that still translate while it exits), a copy per thread.
// Making it reads and compiles ICU's rules, some 0.1 s of one core; a copy
// costs microseconds.
std::atomic<bool> g_transformMade{false};

// The static's initializer runs once even when several threads arrive together; the others wait
// for it. A failed creation is kept as null and is not tried again.
icu::Transliterator* prototypeTransform() {
  static icu::Transliterator* const prototype = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> made(
        icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    // Set on failure too, so the flag says that the slow step is over, not that a transform
    // exists.
    g_transformMade.store(true, std::memory_order_release);
    return U_SUCCESS(status) ? made.release() : nullptr;
  }();
  return prototype;
}

icu::Transliterator* transform() {
  icu::Transliterator* const prototype = prototypeTransform();
  if (prototype == nullptr) return nullptr;
  // The copy is made on the thread's first call and freed when the thread ends. The null test has
  // to come first, since clone() is called on the prototype.
  thread_local std::unique_ptr<icu::Transliterator> mine(prototype->clone());
  return mine.get();
}

bool isAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The pointer leads into the published table, which is not freed, so callers may hold it without a
// lock. Null means no table or no entry for the unit.
const std::string* initialsOf(const Tables* t, char16_t unit) {
  if (t == nullptr) return nullptr;
  auto it = t->initials.find(unit);
  return it == t->initials.end() ? nullptr : &it->second;
}

// A few compiled expressions per thread: a search tests one expression
// against every record.
const RE2* compiled(const std::string& expression) {
  struct Entry {
    std::string expression;
    std::unique_ptr<RE2> re;
  };
  constexpr size_t kKept = 4;
  // The pointer handed out belongs to this cache: a later call on the same thread may drop the
  // expression, so use it before asking for another.
  thread_local std::vector<Entry> cache;
  for (size_t i = 0; i < cache.size(); ++i) {
    if (cache[i].expression == expression) {
      // A hit trades places with the front entry, which keeps the expression in use away from the
      // end, where entries are dropped.
      if (i != 0) std::swap(cache[i], cache[0]);
      return cache[0].re.get();
    }
  }
  RE2::Options options;
  options.set_max_mem(int64_t(8) << 20);
  // A bad expression is not logged; it is cached like a good one, and isMatchKeyStrReg finds out
  // through ok().
  options.set_log_errors(false);
  auto re = std::make_unique<RE2>(re2::StringPiece(expression.data(), expression.size()), options);
  if (cache.size() == kKept) cache.pop_back();
  cache.insert(cache.begin(), Entry{expression, std::move(re)});
  return cache[0].re.get();
}

}  // namespace

// Reads UTF-16 little-endian lines: a first unit that may set the current letter, then, after a
// space, the characters with a reading under that letter. Nothing is returned when the file cannot
// be opened, lacks the byte order mark or fails while being read, so a partial table does not get
// out.
std::optional<PinyinMatchUtil::InitialsTable> PinyinMatchUtil::readPinyinResource(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, &std::fclose);
  unsigned char head[8];
  const size_t got = std::fread(head, 1, sizeof head, f);
  if (got < 2 || head[0] != 0xFF || head[1] != 0xFE) return std::nullopt;
  if (std::fseek(f, 2, SEEK_SET) != 0) return std::nullopt;

  InitialsTable table;
  // Lives across lines and moves forward only, up to z. A line starting with a lower or foreign
  // unit keeps the letter of the lines before it.
  char16_t letter = u'a';
  bool lineStart = true;
  bool afterSpace = false;
  // One byte more than a block, because a full read may start behind a carried byte.
  unsigned char block[kReadBlock + 1];
  size_t carried = 0;  // a unit's first byte left from the last block
  for (;;) {
    const size_t n = std::fread(block + carried, 1, kReadBlock, f);
    if (n == 0) {
      if (std::ferror(f)) return std::nullopt;
      break;
    }
    const size_t have = carried + n;
    size_t i = 0;
    for (; i + 1 < have; i += 2) {
      // Low byte first: 2D 4E becomes 0x4E2D.
      const auto u = static_cast<char16_t>(block[i] | (block[i + 1] << 8));
      if (u == u'\n' || u == u'\r') {
        lineStart = true;
        afterSpace = false;
      } else if (u == u' ') {
        afterSpace = true;
      } else if (lineStart) {
        if (u >= letter && u <= u'z') letter = u;
        lineStart = false;
      } else if (afterSpace) {
        std::string& letters = table[u];
        // Two readings with the same initial add one letter, so a length of 1 means the initial is
        // unambiguous. wordChineseUTF8ToPinYin relies on that.
        if (letters.find(static_cast<char>(letter)) == std::string::npos) letters.push_back(static_cast<char>(letter));
      }
    }
    carried = have - i;
    // An odd count leaves half a unit. After 1999 bytes i stops at 1998, and the last byte moves
    // to the front to be joined with the next read.
    if (carried != 0) block[0] = block[i];
  }
  return table;
}

// An unreadable list gives an empty map rather than an error: names then get their full pinyin
// from the transform alone.
std::unordered_map<std::string, std::string> PinyinMatchUtil::readSurnameResource(const std::string& path) {
  std::unordered_map<std::string, std::string> out;
  PlistLimits limits;
  limits.max_bytes = size_t(kMaxSurnameFileBytes);
  const std::optional<PlistValue> list = ReadPlistFile(path, limits);
  if (!list || !list->isDictionary()) return out;
  for (const auto& [key, value] : *list->dictionary()) {
    if (const std::string* reading = value.string(); !key.empty() && reading != nullptr) out.emplace(key, *reading);
  }
  return out;
}

bool PinyinMatchUtil::initPinyinTable() {
  if (g_tables.load(std::memory_order_acquire) != nullptr) return true;
  std::lock_guard<std::mutex> lock(g_loadMutex);
  // Set with the lock already held. Set earlier, tables() could see the flag, take the free lock
  // and return null while the load had yet to begin.
  g_loadTried.store(true, std::memory_order_release);
  // Second look under the lock: another thread may have finished the load while this one waited.
  if (g_tables.load(std::memory_order_acquire) != nullptr) return true;
  std::optional<InitialsTable> initials = readPinyinResource(resourceFile("PinYin", "txt", ORB_PINYIN_RESOURCE));
  if (!initials) return false;
  auto made = std::make_unique<Tables>();
  made->initials = std::move(*initials);
  made->surnames =
      readSurnameResource(resourceFile("XingShiPinYin", "plist", std::string(ORB_RESOURCES_DIR) + "/XingShiPinYin.plist"));
  // Must stay the last step: readers use the maps without a lock, so nothing may change in them
  // after this store.
  g_tables.store(made.release(), std::memory_order_release);
  return true;
}

// Pays for the slow creation ahead of time, so the first non-ASCII name need not wait for it.
void PinyinMatchUtil::prepareTransform() { (void)prototypeTransform(); }

bool PinyinMatchUtil::transformPrepared() { return g_transformMade.load(std::memory_order_acquire); }

std::optional<std::vector<std::string>> PinyinMatchUtil::getPinyinHead(std::string_view character) {
  const icu::UnicodeString u = utf16Of(character);
  // A character outside the basic plane takes two UTF-16 units and gets no answer, like an empty
  // or longer text.
  if (u.length() != 1) return std::nullopt;
  const std::string* letters = initialsOf(tables(), u.charAt(0));
  if (letters == nullptr) return std::nullopt;
  std::vector<std::string> out;
  for (char c : *letters) out.emplace_back(1, c);
  return out;
}

std::string PinyinMatchUtil::chineseNameToPinYin(std::string_view name) {
  std::string text(name);
  if (NDVerifyUtil::stringContainsEmoji(text)) text = NDVerifyUtil::filterEmoji(text);
  if (text.empty()) return {};
  icu::UnicodeString rest = utf16Of(text);
  std::string prefix;
  const Tables* t = tables();
  const UChar32 first = rest.char32At(0);
  // Each character in this range is one UTF-16 unit, so remove(0, 1) below takes out exactly the
  // surname.
  if (t != nullptr && first >= 0x4E01 && first <= 0x9FFE) {
    auto it = t->surnames.find(utf8Of(icu::UnicodeString(first)));
    if (it != t->surnames.end()) {
      // Held apart from the transform, which would otherwise choose the reading itself. It also
      // skips the blank removal and lower-casing below and enters the key just as the table stores
      // it.
      prefix = it->second;
      rest.remove(0, 1);
    }
  }
  // On ASCII the transform only puts blanks between some characters (after
  // punctuation), and the blanks go below: an ASCII name needs no transform.
  if (!isAscii(text)) {
    if (icu::Transliterator* tr = transform()) tr->transliterate(rest);
  }
  // The transform sets syllables apart, as in "zhong guo"; the key becomes "zhongguo". Blanks
  // typed in the name go as well.
  rest.findAndReplace(icu::UnicodeString(u' '), icu::UnicodeString());
  rest.toLower();
  return prefix + utf8Of(rest);
}

// Builds the key that keyWordToRegExp's expressions are made for: ASCII in lower case, one plain
// letter for a single initial, a marked group for several. Units without an entry leave no trace
// in the key.
std::string PinyinMatchUtil::wordChineseUTF8ToPinYin(std::string_view text) {
  const icu::UnicodeString u = utf16Of(text);
  const Tables* t = tables();
  std::string out;
  for (int32_t i = 0; i < u.length(); ++i) {
    const char16_t c = u.charAt(i);
    if (c <= 127) {
      out.push_back(c >= u'A' && c <= u'Z' ? static_cast<char>(c - u'A' + 'a') : static_cast<char>(c));
      continue;
    }
    const std::string* letters = initialsOf(t, c);
    if (letters == nullptr || letters->empty()) continue;
    if (letters->size() == 1) {
      out.push_back((*letters)[0]);
      continue;
    }
    out.push_back(kGroupMark);
    for (size_t k = 0; k < letters->size(); ++k) {
      if (k != 0) out.push_back(kGroupSeparator);
      out.push_back((*letters)[k]);
    }
    out.push_back(kGroupMark);
  }
  return out;
}

// Looks at the first UTF-16 unit alone. ASCII comes back with its case unchanged; another
// character gives its initials in one string, such as "cz", without group marks.
std::string PinyinMatchUtil::ChineseUTF8ToPinYin1Word(std::string_view text) {
  const icu::UnicodeString u = utf16Of(text);
  if (u.isEmpty()) return {};
  const char16_t c = u.charAt(0);
  if (c <= 127) return std::string(1, static_cast<char>(c));
  const std::string* letters = initialsOf(tables(), c);
  return letters == nullptr ? std::string() : *letters;
}

// Works on bytes: those of multi-byte UTF-8 characters are 0x80 or above and stay as they are.
std::string PinyinMatchUtil::lowerCaseAscii(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Works in passes whose order matters: wildcards are completed, special characters escaped,
// wildcards translated, letters expanded. Case is kept, so matching the lower-case keys of
// wordChineseUTF8ToPinYin takes lower-case text.
std::string PinyinMatchUtil::keyWordToRegExp(std::string_view typed) {
  std::string k(typed);
  // Text without wildcards is searched for anywhere: "zg" becomes "*zg*". With one of its own the
  // start stays fixed: "z*g" becomes "z*g*", and "z?" is left alone.
  if (k.find('*') == std::string::npos && k.find('?') == std::string::npos) k.insert(k.begin(), '*');
  if (k.size() > 1 && k.back() != '*' && k.back() != '?') k.push_back('*');
  std::string escaped;
  for (char c : k) {
    switch (c) {
      // '*' and '?' are missing from this list because the next pass still has to read them as
      // wildcards.
      case '\\': case '^': case '$': case '+': case '{': case '}': case '|': case '(': case ')': case '[':
      case ']': case '.':
        escaped.push_back('\\');
        escaped.push_back(c);
        break;
      default:
        escaped.push_back(c);
    }
  }
  if (escaped.empty()) escaped = "*";
  std::string wild = "^";
  for (char c : escaped) {
    if (c == '*') {
      wild += ".*";
    } else if (c == '?') {
      wild.push_back('.');
    } else {
      wild.push_back(c);
    }
  }
  wild.push_back('$');
  std::string out;
  for (char c : wild) {
    const auto u = static_cast<unsigned char>(c);
    // A letter matches itself or a marked group containing it: z becomes (z|\x07.*z.*\x07){1}.
    // This pass comes last so that the characters it adds are not escaped or taken for wildcards.
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')) {
      out += '(';
      out += c;
      out += '|';
      out += kGroupMark;
      out += ".*";
      out += c;
      out += ".*";
      out += kGroupMark;
      out += "){1}";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool PinyinMatchUtil::isMatchKeyStrReg(std::string_view text, const std::string& expression) {
  const RE2* re = compiled(expression);
  // An expression RE2 could not compile matches no text.
  if (!re->ok()) return false;
  return RE2::FullMatch(re2::StringPiece(text.data(), text.size()), *re);
}

// Builds the expression anew for each call; for many records, build it once and use
// isMatchKeyStrReg.
bool PinyinMatchUtil::isMatchKeyStr(std::string_view text, std::string_view typed) {
  return isMatchKeyStrReg(text, keyWordToRegExp(typed));
}

}  // namespace orb
