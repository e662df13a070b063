// The account store's searches, look-ups and bulk insert against bare
// SQLite queries of the same shape over plain tables of the same rows, in
// the same run (not CI: it needs a quiet machine to mean anything).
//
// The rows, made once per run from a fixed seed: 100,000 organization users
// and 100,000 contacts with Chinese names of two or three characters from
// GB 2312's first level, their full pinyin and initials from ICU's
// "Han-Latin; Latin-ASCII" (per character), mail addresses from the pinyin,
// E.164 and telephone numbers; and 100,000 chat texts, some holding
// "meeting" in various cases, nine in ten of type "Chat".
//
// The floors run on a connection of their own to a second file beside the
// store's, with the store's pragmas (WAL, synchronous=NORMAL,
// case_sensitive_like=ON). Their tables hold the same rows with the folded
// columns already filled (ICU case fold, NFD, marks removed, as the store's
// writer keeps them), every column read back per match as the store's copy
// does:
//
// The store's side goes through the controllers: the organization store's
// selectUserBySearchString (with and without the expression) and
// insertUserArray, the contacts store's selectContactByJid and the chat
// store's selectChatByStrMsgInfo, on the bench thread's own connection.
//
// BM_FloorNameSearch / BM_StoreNameSearch: the organization user search for
//   "zhang" through its five terms (name, pinyin and mail folded; E.164 and
//   telephone raw), the pattern "*zhang*". Aim: at least 0.5.
// BM_FloorInitialsSearchZs / BM_StoreInitialsSearchZs: the same with the
//   initials term, the expression of the pinyin matcher's shape for "zs"
//   (the floor with a bare RE2 function that compiles once per statement).
//   Aim: at least 0.5.
// BM_FloorInitialsSearch50a / BM_StoreInitialsSearch50a: the same for fifty
//   typed "a" (fifty groups in the expression). Aim: the store's rate at
//   least half its rate for "zs".
// BM_FloorContactByJid / BM_StoreContactByJid: look-ups of contacts by JID
//   (the floor over an index on jid), a different JID each time. Aim: at
//   least 0.5.
// BM_FloorChatTextSearch / BM_StoreChatTextSearch: the text messages
//   holding "Meeting" ignoring case and diacritics. Aim: at least 0.5.
// BM_FloorInsertUsers / BM_StoreInsertUserArray: 100,000 users in one
//   transaction (the floor: one prepared insert of every column bound per
//   row). Aim: at least 0.5.
//
// Every store result is checked against its floor's (the same number of
// rows); a difference fails the case.

#include <benchmark/benchmark.h>
#include <re2/re2.h>
#include <sqlite3.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "orb/modeldata.h"
#include "orb/pinyin.h"
#include "orb/store/chatstore.h"
#include "orb/store/contactstore.h"
#include "orb/store/entities.h"
#include "orb/store/orgstore.h"
#include "orb/store/query.h"
#include "orb/store/records.h"
#include "orb/store/storehub.h"
#include "zurtest/bench_aim.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace {

constexpr size_t kUsers = 100000;
constexpr size_t kContacts = 100000;
constexpr size_t kChats = 100000;
constexpr uint32_t kSeed = 104;

const zurtest::bench::RateAim kNameAim("BM_StoreNameSearch", "BM_FloorNameSearch", 0.5);
const zurtest::bench::RateAim kInitialsAim("BM_StoreInitialsSearchZs", "BM_FloorInitialsSearchZs", 0.5);
const zurtest::bench::RateAim kLongInitialsAim("BM_StoreInitialsSearch50a", "BM_StoreInitialsSearchZs", 0.5);
const zurtest::bench::RateAim kJidAim("BM_StoreContactByJid", "BM_FloorContactByJid", 0.5);
const zurtest::bench::RateAim kChatAim("BM_StoreChatTextSearch", "BM_FloorChatTextSearch", 0.5);
const zurtest::bench::RateAim kInsertAim("BM_StoreInsertUserArray", "BM_FloorInsertUsers", 0.5);

// ---------------------------------------------------------------------------
// The generated rows.

struct Person {
  std::string niid, jid, account, e164, email, phoneNo, extNum, name, sortNamePinyin, sortNamePinyinHead, sort,
      userDomainNiid, groupNiid;
  std::string nameFolded, pinyinFolded, emailFolded;  // the folded columns' values
  int64_t departmentId = 0;
  int64_t state = 6;
  int64_t downloadOrderIndex = 0;
};

struct ChatRow {
  std::string strChatJid, strSourceJid, strName, strMsgInfo, strMsgDirection, strLocalTime, strType;
  std::string msgInfoFolded, localTimeFolded;
  int64_t nContextID = 0;
};

// ICU case fold, NFD, marks removed: what the store's folded columns hold.
std::string Fold(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  static const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  s.foldCase();
  status = U_ZERO_ERROR;
  icu::UnicodeString d = nfd->normalize(s, status);
  icu::UnicodeString out;
  for (int32_t i = 0; i < d.length();) {
    const UChar32 c = d.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) out.append(c);
    i += U16_LENGTH(c);
  }
  std::string utf8;
  out.toUTF8String(utf8);
  return utf8;
}

class Corpus {
 public:
  static const Corpus& Get() {
    static const Corpus corpus;
    return corpus;
  }

  std::vector<Person> users;
  std::vector<Person> contacts;
  std::vector<ChatRow> chats;

 private:
  struct Han {
    std::string utf8;
    std::string pinyin;
  };

  Corpus() {
    LoadLevelOne();
    std::mt19937 rng(kSeed);
    users.reserve(kUsers);
    for (size_t i = 0; i < kUsers; ++i) users.push_back(MakePerson(rng, "u", i));
    contacts.reserve(kContacts);
    for (size_t i = 0; i < kContacts; ++i) contacts.push_back(MakePerson(rng, "c", i));
    chats.reserve(kChats);
    for (size_t i = 0; i < kChats; ++i) chats.push_back(MakeChat(rng, i));
  }

  // The 3,755 characters of GB 2312's first level (rows 16 to 55) with their
  // pinyin.
  void LoadLevelOne() {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* gb = ucnv_open("GB2312", &status);
    std::unique_ptr<icu::Transliterator> latin(
        icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    if (U_FAILURE(status) || gb == nullptr || !latin) {
      std::fprintf(stderr, "store_bench: no GB 2312 converter or Han-Latin transliterator (%s)\n", u_errorName(status));
      std::exit(1);
    }
    for (int lead = 0xB0; lead <= 0xD7; ++lead) {
      for (int trail = 0xA1; trail <= 0xFE; ++trail) {
        if (lead == 0xD7 && trail > 0xF9) break;  // row 55 ends at its 89th cell
        const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        UChar u[4];
        status = U_ZERO_ERROR;
        const int32_t n = ucnv_toUChars(gb, u, 4, bytes, 2, &status);
        if (U_FAILURE(status) || n != 1) continue;
        icu::UnicodeString s(u, n);
        Han han;
        s.toUTF8String(han.utf8);
        latin->transliterate(s);
        std::string p;
        s.toLower().toUTF8String(p);
        for (char c : p) {
          if (c >= 'a' && c <= 'z') han.pinyin += c;
        }
        if (!han.pinyin.empty()) levelOne_.push_back(std::move(han));
      }
    }
    ucnv_close(gb);
  }

  Person MakePerson(std::mt19937& rng, const char* kind, size_t i) {
    std::uniform_int_distribution<size_t> pick(0, levelOne_.size() - 1);
    const size_t length = rng() % 2 == 0 ? 2 : 3;
    Person p;
    for (size_t k = 0; k < length; ++k) {
      const Han& h = levelOne_[pick(rng)];
      p.name += h.utf8;
      p.sortNamePinyin += h.pinyin;
      p.sortNamePinyinHead += h.pinyin[0];
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%06zu", kind, i);
    p.niid = buf;
    p.account = buf;
    p.jid = p.niid + "@orb";
    std::snprintf(buf, sizeof buf, "05121%08zu", i);
    p.e164 = buf;
    std::snprintf(buf, sizeof buf, "1%02u-%08zu", static_cast<unsigned>(rng() % 90 + 10), i);
    p.phoneNo = buf;
    std::snprintf(buf, sizeof buf, "%zu", 1000 + i % 9000);
    p.extNum = buf;
    // Some mail addresses spell the name in capitals: the folded terms find them.
    std::string mailName = p.sortNamePinyin;
    if (rng() % 8 == 0) {
      for (char& c : mailName) c = static_cast<char>(c - 'a' + 'A');
    }
    std::snprintf(buf, sizeof buf, "%zu@example.com", i);
    p.email = mailName + buf;
    p.sort = p.sortNamePinyin;
    p.nameFolded = Fold(p.name);
    p.pinyinFolded = Fold(p.sortNamePinyin);
    p.emailFolded = Fold(p.email);
    p.userDomainNiid = "domain" + std::to_string(i % 4);
    p.groupNiid = "group" + std::to_string(i % 250);
    p.departmentId = static_cast<int64_t>(i % 2000);
    p.state = static_cast<int64_t>(rng() % 7);
    p.downloadOrderIndex = static_cast<int64_t>(i);
    return p;
  }

  ChatRow MakeChat(std::mt19937& rng, size_t i) {
    static const char* const kMeeting[] = {"meeting", "Meeting", "MEETING", "mééting"};
    std::uniform_int_distribution<size_t> pick(0, levelOne_.size() - 1);
    ChatRow c;
    const size_t length = 5 + rng() % 36;
    const size_t plant = rng() % 50 == 0 ? rng() % length : length;  // one text in fifty
    for (size_t k = 0; k < length; ++k) {
      if (k == plant) c.strMsgInfo += kMeeting[rng() % 4];
      if (rng() % 10 == 0) {
        c.strMsgInfo += " ok ";
      } else {
        c.strMsgInfo += levelOne_[pick(rng)].utf8;
      }
    }
    c.strChatJid = "c" + std::to_string(i % 500) + "@orb";
    c.strSourceJid = i % 2 == 0 ? c.strChatJid : std::string("me@orb");
    c.strName = "peer" + std::to_string(i % 500);
    c.strMsgDirection = i % 2 == 0 ? "Receive" : "Send";
    char buf[32];
    std::snprintf(buf, sizeof buf, "2026-%02zu-%02zu %02zu:%02zu:%02zu", 1 + i % 12, 1 + i % 28, i % 24, i % 60,
                  (i / 60) % 60);
    c.strLocalTime = buf;
    c.strType = rng() % 10 == 0 ? "Picture" : "Chat";
    c.nContextID = static_cast<int64_t>(i + 1);
    c.msgInfoFolded = Fold(c.strMsgInfo);
    c.localTimeFolded = Fold(c.strLocalTime);
    return c;
  }

  std::vector<Han> levelOne_;
};

// ---------------------------------------------------------------------------
// Bare SQLite: the floors.

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "store_bench: %s: %s\n", sql, error ? error : "?");
    sqlite3_free(error);
    std::exit(1);
  }
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "store_bench: %s: %s\n", sql, sqlite3_errmsg(db));
      std::exit(1);
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  void Text(int i, std::string_view v) {
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  void Int(int i, int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
  void Null(int i) { sqlite3_bind_null(stmt_, i); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// A row read back the way the store's copy reads one: every column into a
// value of its own.
struct FloorValue {
  std::optional<std::string> text;
  std::optional<int64_t> number;
};

size_t ReadRows(sqlite3_stmt* stmt) {
  size_t rows = 0;
  const int columns = sqlite3_column_count(stmt);
  std::vector<FloorValue> row(static_cast<size_t>(columns));
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int i = 0; i < columns; ++i) {
      FloorValue& v = row[static_cast<size_t>(i)];
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_NULL:
          v.text.reset();
          v.number.reset();
          break;
        case SQLITE_INTEGER:
          v.number = sqlite3_column_int64(stmt, i);
          break;
        default: {
          const auto* p = reinterpret_cast<const char*>(sqlite3_column_blob(stmt, i));
          v.text = std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
        }
      }
    }
    benchmark::DoNotOptimize(row);
    ++rows;
  }
  sqlite3_reset(stmt);
  return rows;
}

// The bare RE2 function of the floor: a whole-text match, the expression
// compiled once per statement.
void BareRe2(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  if (text == nullptr) {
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
  sqlite3_result_int(ctx, re->ok() && RE2::FullMatch(text, *re) ? 1 : 0);
  if (made) sqlite3_set_auxdata(ctx, 1, made.release(), [](void* p) { delete static_cast<RE2*>(p); });
}

constexpr const char* kFloorUserColumns =
    "niid, jid, account, e164, email, phoneNo, extNum, name, sortNamePinyin, sortNamePinyinHead, sort, defaultField, "
    "departmentId, groupNiid, userDomainNiid, deviceType, seat, brief, state, "
    "downloadOrderIndex, portrait40, portrait64, portrait128, portrait40URL, portrait64URL, portrait128URL";

class Floor {
 public:
  static Floor& Get() {
    static Floor floor;
    return floor;
  }

  sqlite3* db() const { return db_; }

  // The users table emptied and filled again with every row: the floor of
  // the bulk insert (one transaction, one prepared statement; the folded
  // columns' values made beforehand, so the floor does no folding).
  void InsertUsers(const std::vector<Person>& users) {
    Exec(db_, "BEGIN IMMEDIATE");
    Statement insert(
        db_,
        "INSERT INTO users (niid, jid, account, e164, email, email_fold, phoneNo, extNum, name, name_fold, "
        "sortNamePinyin, sortNamePinyin_fold, sortNamePinyinHead, sort, defaultField, departmentId, "
        "groupNiid, userDomainNiid, deviceType, seat, brief, state, downloadOrderIndex, portrait40, "
        "portrait64, portrait128, portrait40URL, portrait64URL, portrait128URL) VALUES "
        "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (const Person& p : users) {
      int i = 0;
      insert.Text(++i, p.niid);
      insert.Text(++i, p.jid);
      insert.Text(++i, p.account);
      insert.Text(++i, p.e164);
      insert.Text(++i, p.email);
      insert.Text(++i, p.emailFolded);
      insert.Text(++i, p.phoneNo);
      insert.Text(++i, p.extNum);
      insert.Text(++i, p.name);
      insert.Text(++i, p.nameFolded);
      insert.Text(++i, p.sortNamePinyin);
      insert.Text(++i, p.pinyinFolded);
      insert.Text(++i, p.sortNamePinyinHead);
      insert.Text(++i, p.sort);
      insert.Null(++i);
      insert.Int(++i, p.departmentId);
      insert.Text(++i, p.groupNiid);
      insert.Text(++i, p.userDomainNiid);
      for (int k = 0; k < 3; ++k) insert.Null(++i);  // deviceType, seat, brief
      insert.Int(++i, p.state);
      insert.Int(++i, p.downloadOrderIndex);
      for (int k = 0; k < 6; ++k) insert.Null(++i);  // portraits and their addresses
      if (sqlite3_step(insert.get()) != SQLITE_DONE) {
        std::fprintf(stderr, "store_bench: floor insert: %s\n", sqlite3_errmsg(db_));
        std::exit(1);
      }
      sqlite3_reset(insert.get());
    }
    Exec(db_, "COMMIT");
  }

 private:
  Floor() : dir_("store_bench_floor") {
    const std::string path = dir_.path() + "/floor.sqlite";
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "store_bench: cannot open %s\n", path.c_str());
      std::exit(1);
    }
    Exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA case_sensitive_like=ON;");
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_create_function_v2(db_, "bare_re2", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &BareRe2, nullptr,
                               nullptr, nullptr);
    Exec(db_,
         "CREATE TABLE users (niid TEXT, jid TEXT, account TEXT, e164 TEXT, email TEXT, email_fold TEXT, phoneNo TEXT, "
         "extNum TEXT, name TEXT, name_fold TEXT, sortNamePinyin TEXT, sortNamePinyin_fold TEXT, sortNamePinyinHead "
         "TEXT, "
         "sort TEXT, defaultField TEXT, departmentId INTEGER, groupNiid TEXT, userDomainNiid TEXT, deviceType TEXT, "
         "seat TEXT, brief TEXT, state INTEGER NOT NULL DEFAULT 0, downloadOrderIndex INTEGER NOT NULL DEFAULT 0, "
         "portrait40 BLOB, portrait64 BLOB, portrait128 BLOB, portrait40URL TEXT, portrait64URL TEXT, "
         "portrait128URL TEXT);"
         "CREATE INDEX users_niid ON users(niid); CREATE INDEX users_jid ON users(jid);"
         "CREATE INDEX users_e164 ON users(e164); CREATE INDEX users_group ON users(groupNiid);"
         "CREATE INDEX users_domain_department ON users(userDomainNiid, departmentId);");
    Exec(db_,
         "CREATE TABLE contacts (jid TEXT, account TEXT, niid TEXT, e164 TEXT, email TEXT, phoneNo TEXT, extNum TEXT, "
         "name TEXT, markName TEXT, sortNamePinyin TEXT, sortMarkNamePinyin TEXT, sort TEXT, department TEXT, "
         "userDomainNiid TEXT, userDomainName TEXT, groupId TEXT, memId TEXT, deviceType TEXT, seat TEXT, brief TEXT, "
         "ipAddress TEXT, state INTEGER, bMaxAudio INTEGER, bMaxVideo INTEGER, bWeiboInfo INTEGER, "
         "bOfflineMsgOver INTEGER, bChoseMark INTEGER NOT NULL DEFAULT 0, portrait32 BLOB, portrait40 BLOB, "
         "portrait64 BLOB, portrait128 BLOB, portrait256 BLOB, portrait40URL TEXT, portrait64URL TEXT, "
         "portrait128URL TEXT, portrait256URL TEXT);"
         "CREATE INDEX contacts_jid ON contacts(jid); CREATE INDEX contacts_e164 ON contacts(e164);"
         "CREATE INDEX contacts_niid ON contacts(niid); CREATE INDEX contacts_email ON contacts(email);");
    Exec(db_,
         "CREATE TABLE chat (strChatJid TEXT, strSourceJid TEXT, strGroupId TEXT, strName TEXT, strMsgInfo TEXT, "
         "strMsgInfo_fold TEXT, strMsgDirection TEXT, strLocalTime TEXT, strLocalTime_fold TEXT, strRemoteTime TEXT, "
         "strType TEXT, nContextID INTEGER, nSendResult INTEGER, messageHasAt INTEGER);"
         "CREATE INDEX chat_jid_time ON chat(strChatJid, strLocalTime); CREATE INDEX chat_context ON chat(nContextID);"
         "CREATE INDEX chat_source ON chat(strSourceJid);");

    const Corpus& corpus = Corpus::Get();
    InsertUsers(corpus.users);
    Exec(db_, "BEGIN IMMEDIATE");
    {
      Statement insert(
          db_,
          "INSERT INTO contacts (jid, account, niid, e164, email, phoneNo, extNum, name, sortNamePinyin, "
          "sortMarkNamePinyin, sort, userDomainNiid, groupId, state) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
      for (const Person& p : corpus.contacts) {
        int i = 0;
        for (const std::string* v :
             {&p.jid, &p.account, &p.niid, &p.e164, &p.email, &p.phoneNo, &p.extNum, &p.name, &p.sortNamePinyin,
              &p.sortNamePinyinHead, &p.sort, &p.userDomainNiid, &p.groupNiid})
          insert.Text(++i, *v);
        insert.Int(++i, p.state);
        if (sqlite3_step(insert.get()) != SQLITE_DONE) std::exit(1);
        sqlite3_reset(insert.get());
      }
    }
    {
      Statement insert(db_,
                       "INSERT INTO chat (strChatJid, strSourceJid, strName, strMsgInfo, strMsgInfo_fold, "
                       "strMsgDirection, strLocalTime, strLocalTime_fold, strType, nContextID, nSendResult, "
                       "messageHasAt) VALUES (?,?,?,?,?,?,?,?,?,?,0,0)");
      for (const ChatRow& c : corpus.chats) {
        int i = 0;
        insert.Text(++i, c.strChatJid);
        insert.Text(++i, c.strSourceJid);
        insert.Text(++i, c.strName);
        insert.Text(++i, c.strMsgInfo);
        insert.Text(++i, c.msgInfoFolded);
        insert.Text(++i, c.strMsgDirection);
        insert.Text(++i, c.strLocalTime);
        insert.Text(++i, c.localTimeFolded);
        insert.Text(++i, c.strType);
        insert.Int(++i, c.nContextID);
        if (sqlite3_step(insert.get()) != SQLITE_DONE) std::exit(1);
        sqlite3_reset(insert.get());
      }
    }
    Exec(db_, "COMMIT");
  }
  ~Floor() { sqlite3_close_v2(db_); }

  zurtest::TempDir dir_;
  sqlite3* db_ = nullptr;
};

// The floors' queries, each the shape of the store's predicate.
std::string FloorUserSearchSql(bool withInitials) {
  std::string sql;
  sql.append("SELECT ").append(kFloorUserColumns);
  sql.append(
      " FROM users WHERE (name_fold LIKE ?1 ESCAPE '\\') OR (sortNamePinyin_fold LIKE ?1 ESCAPE '\\') OR "
      "(e164 LIKE ?2 ESCAPE '\\') OR (email_fold LIKE ?1 ESCAPE '\\')");
  if (withInitials) sql.append(" OR (bare_re2(sortNamePinyinHead, ?3))");
  sql.append(" OR (phoneNo LIKE ?2 ESCAPE '\\')");
  return sql;
}

// "*text*" as the floor's LIKE pattern: "*" as "%" ("?" would be "_").
std::string LikePattern(std::string_view typed) { return "%" + std::string(typed) + "%"; }

size_t FloorUserSearch(Statement& stmt, std::string_view typed, const std::string* expression) {
  stmt.Text(1, LikePattern(Fold(typed)));
  stmt.Text(2, LikePattern(typed));
  if (expression != nullptr) stmt.Text(3, *expression);
  return ReadRows(stmt.get());
}

void FloorSearch(benchmark::State& state, std::string_view typed, bool withInitials, std::optional<size_t>* rows) {
  Floor& floor = Floor::Get();
  Statement stmt(floor.db(), FloorUserSearchSql(withInitials).c_str());
  const std::string expression = orb::PinyinMatchUtil::keyWordToRegExp(typed);
  size_t found = 0;
  for (auto _ : state) found = FloorUserSearch(stmt, typed, withInitials ? &expression : nullptr);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["rows"] = static_cast<double>(found);
  if (rows) *rows = found;
}

// The floors' row counts, for the store's runs to compare (unknown when a
// filter left the floor out).
std::optional<size_t> gFloorNameRows;
std::optional<size_t> gFloorZsRows;
std::optional<size_t> gFloor50aRows;
std::optional<size_t> gFloorChatRows;

void BM_FloorNameSearch(benchmark::State& state) { FloorSearch(state, "zhang", false, &gFloorNameRows); }
void BM_FloorInitialsSearchZs(benchmark::State& state) { FloorSearch(state, "zs", true, &gFloorZsRows); }
void BM_FloorInitialsSearch50a(benchmark::State& state) {
  FloorSearch(state, std::string(50, 'a'), true, &gFloor50aRows);
}

void BM_FloorContactByJid(benchmark::State& state) {
  Floor& floor = Floor::Get();
  const Corpus& corpus = Corpus::Get();
  Statement stmt(floor.db(), "SELECT * FROM contacts WHERE jid IS ?");
  size_t i = 0;
  size_t missed = 0;
  for (auto _ : state) {
    stmt.Text(1, corpus.contacts[(i++ * 7919) % kContacts].jid);
    if (ReadRows(stmt.get()) != 1) ++missed;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  if (missed != 0) zurtest::bench::CaseFailed("BM_FloorContactByJid: a JID not found");
}

void BM_FloorChatTextSearch(benchmark::State& state) {
  Floor& floor = Floor::Get();
  Statement stmt(floor.db(),
                 "SELECT strChatJid, strSourceJid, strGroupId, strName, strMsgInfo, strMsgDirection, strLocalTime, "
                 "strRemoteTime, strType, nContextID, nSendResult, messageHasAt FROM chat WHERE "
                 "(strMsgInfo_fold IS NOT NULL AND instr(strMsgInfo_fold, ?1) > 0) AND (strType IS ?2)");
  size_t found = 0;
  for (auto _ : state) {
    stmt.Text(1, Fold("Meeting"));
    stmt.Text(2, "Chat");
    found = ReadRows(stmt.get());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["rows"] = static_cast<double>(found);
  gFloorChatRows = found;
}

void BM_FloorInsertUsers(benchmark::State& state) {
  Floor& floor = Floor::Get();
  const Corpus& corpus = Corpus::Get();
  for (auto _ : state) {
    state.PauseTiming();
    Exec(floor.db(), "DELETE FROM users");
    state.ResumeTiming();
    floor.InsertUsers(corpus.users);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kUsers));
}

BENCHMARK(BM_FloorNameSearch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorInitialsSearchZs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorInitialsSearch50a)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorContactByJid)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FloorChatTextSearch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorInsertUsers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ---------------------------------------------------------------------------
// The account store: the same rows through the store's own operations.

using orb::ChatData;
using orb::ContactData;
using orb::OrganizationUserData;

OrganizationUserData UserRecord(const Person& p) {
  OrganizationUserData u;
  u.niid = p.niid;
  u.jid = p.jid;
  u.account = p.account;
  u.e164 = p.e164;
  u.email = p.email;
  u.phoneNo = p.phoneNo;
  u.extNum = p.extNum;
  u.name = p.name;
  u.sortNamePinyin = p.sortNamePinyin;
  u.sortNamePinyinHead = p.sortNamePinyinHead;
  u.sort = p.sort;
  u.departmentId = static_cast<uint64_t>(p.departmentId);
  u.groupNiid = p.groupNiid;
  u.userDomainNiid = p.userDomainNiid;
  u.state = static_cast<uint64_t>(p.state);
  u.downloadOrderIndex = static_cast<uint64_t>(p.downloadOrderIndex);
  return u;
}

ContactData ContactRecord(const Person& p) {
  ContactData c;
  c.jid = p.jid;
  c.account = p.account;
  c.niid = p.niid;
  c.e164 = p.e164;
  c.email = p.email;
  c.phoneNo = p.phoneNo;
  c.extNum = p.extNum;
  c.name = p.name;
  c.sortNamePinyin = p.sortNamePinyin;
  c.sortMarkNamePinyin = p.sortNamePinyinHead;
  c.sort = p.sort;
  c.userDomainNiid = p.userDomainNiid;
  c.groupId = p.groupNiid;
  c.state = p.state;
  return c;
}

ChatData ChatRecord(const ChatRow& r) {
  ChatData c;
  c.strChatJid = r.strChatJid;
  c.strSourceJid = r.strSourceJid;
  c.strName = r.strName;
  c.strMsgInfo = r.strMsgInfo;
  c.strMsgDirection = r.strMsgDirection;
  c.strLocalTime = r.strLocalTime;
  c.strType = r.strType;
  c.nContextID = r.nContextID;
  c.nSendResult = 0;
  return c;
}

std::vector<OrganizationUserData> UserRecords() {
  std::vector<OrganizationUserData> out;
  out.reserve(kUsers);
  for (const Person& p : Corpus::Get().users) out.push_back(UserRecord(p));
  return out;
}

// The store of the account "bench@orb" under temporary folders of its own,
// filled once with the corpus; the bench thread's connection.
class Store {
 public:
  static Store& Get() {
    static Store store;
    return store;
  }
  orb::store::Context* ctx() const { return ctx_.get(); }

 private:
  Store()
      : dir_("store_bench_store"),
        env_({{"HOME", dir_.path()},
              {"XDG_DATA_HOME", dir_.path() + "/data"},
              {"XDG_CACHE_HOME", dir_.path() + "/cache"},
              {"XDG_STATE_HOME", dir_.path() + "/state"}}) {
    orb::store::StoreHub::shared().open("bench@orb");
    ctx_ = orb::store::StoreHub::shared().threadContext("store_bench");
    if (!ctx_) {
      std::fprintf(stderr, "store_bench: the store did not open\n");
      std::exit(1);
    }
    const Corpus& corpus = Corpus::Get();
    std::vector<ContactData> contacts;
    contacts.reserve(kContacts);
    for (const Person& p : corpus.contacts) contacts.push_back(ContactRecord(p));
    std::vector<ChatData> chats;
    chats.reserve(kChats);
    for (const ChatRow& r : corpus.chats) chats.push_back(ChatRecord(r));
    if (!orb::store::InsertAll(*ctx_, orb::store::kOrganizationUser, UserRecords()) ||
        !orb::store::InsertAll(*ctx_, orb::store::kContactInfo, contacts) ||
        !orb::store::InsertAll(*ctx_, orb::store::kChat, chats)) {
      std::fprintf(stderr, "store_bench: filling the store failed: %s\n", ctx_->lastError().c_str());
      std::exit(1);
    }
  }
  // At exit the thread's own connections are gone already (thread-local);
  // the folder goes with the last reference to this one.
  ~Store() { ctx_.reset(); }

  zurtest::TempDir dir_;
  zurtest::ScopedEnv env_;
  orb::store::ContextPtr ctx_;
};

void CheckRows(const char* what, size_t store, std::optional<size_t> floor) {
  if (floor && store != *floor)
    zurtest::bench::CaseFailed(std::string(what) + ": " + std::to_string(store) + " rows, the floor's " +
                               std::to_string(*floor));
}

// The organization user search of the store: the name search, or the
// name-and-initials search when an expression is given.
size_t StoreUserSearch(orb::store::Context* ctx, const std::string& pattern, const std::string* expression) {
  using orb::OrganizationUserEntityController;
  const auto found = expression != nullptr
                         ? OrganizationUserEntityController::selectUserBySearchString(pattern, *expression, ctx)
                         : OrganizationUserEntityController::selectUserBySearchString(pattern, ctx);
  return found ? found->size() : 0;
}

void StoreSearch(benchmark::State& state, std::string_view typed, bool withInitials, const char* what,
                 std::optional<size_t> floorRows) {
  orb::store::Context* ctx = Store::Get().ctx();
  const std::string pattern = "*" + std::string(typed) + "*";
  const std::string expression = orb::PinyinMatchUtil::keyWordToRegExp(typed);
  size_t found = 0;
  for (auto _ : state) found = StoreUserSearch(ctx, pattern, withInitials ? &expression : nullptr);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["rows"] = static_cast<double>(found);
  CheckRows(what, found, floorRows);
}

void BM_StoreNameSearch(benchmark::State& state) {
  StoreSearch(state, "zhang", false, "BM_StoreNameSearch", gFloorNameRows);
}
void BM_StoreInitialsSearchZs(benchmark::State& state) {
  StoreSearch(state, "zs", true, "BM_StoreInitialsSearchZs", gFloorZsRows);
}
void BM_StoreInitialsSearch50a(benchmark::State& state) {
  StoreSearch(state, std::string(50, 'a'), true, "BM_StoreInitialsSearch50a", gFloor50aRows);
}

void BM_StoreContactByJid(benchmark::State& state) {
  orb::store::Context* ctx = Store::Get().ctx();
  const Corpus& corpus = Corpus::Get();
  size_t i = 0;
  size_t missed = 0;
  for (auto _ : state) {
    const Person& p = corpus.contacts[(i++ * 7919) % kContacts];
    auto found = orb::ContactEntityController::selectContactByJid(p.jid, ctx);
    if (!found) ++missed;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  if (missed != 0) zurtest::bench::CaseFailed("BM_StoreContactByJid: a JID not found");
}

void BM_StoreChatTextSearch(benchmark::State& state) {
  using namespace orb::store;
  Context* ctx = Store::Get().ctx();
  size_t found = 0;
  for (auto _ : state) {
    const auto chats = orb::ChatEntityController::selectChatByStrMsgInfo(std::string("Meeting"), ctx);
    found = chats ? chats->size() : 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["rows"] = static_cast<double>(found);
  CheckRows("BM_StoreChatTextSearch", found, gFloorChatRows);
}

void BM_StoreInsertUserArray(benchmark::State& state) {
  using namespace orb::store;
  Context* ctx = Store::Get().ctx();
  bool failed = false;
  for (auto _ : state) {
    state.PauseTiming();
    Delete(*ctx, kOrganizationUser, Where());
    std::vector<OrganizationUserData> users = UserRecords();
    state.ResumeTiming();
    orb::OrganizationUserEntityController::insertUserArray(users, ctx);
    if (!users.empty()) failed = true;  // emptied after a successful save
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kUsers));
  if (failed) zurtest::bench::CaseFailed("BM_StoreInsertUserArray: the insert failed");
  CheckRows("BM_StoreInsertUserArray", Count(*ctx, kOrganizationUser, Where()), kUsers);
}

BENCHMARK(BM_StoreNameSearch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreInitialsSearchZs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreInitialsSearch50a)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreContactByJid)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_StoreChatTextSearch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreInsertUserArray)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
