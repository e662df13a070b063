// The models' shared helpers: the field tables (check, clear, copy by
// name), the comparison of names and versions, JSON, the presence
// translation, the platform user record into a contact, the pinyin keys and
// the wiped secret buffer.
#include <gtest/gtest.h>

#include <json/json.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mtapi/mtapi_structs.h"
#include "mtc/platform/dispatch.h"
#include "mtlogtest/debug_log_capture.h"
#include "orb/logindata.h"
#include "orb/modeldata.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"
#include "orb/pinyin.h"
#include "orb/secretbuffer.h"
#include "zurtest/temp_dir.h"

namespace {

using orb::NovadeskFunction;
using Opt = std::optional<std::string_view>;

// A record of the tests' own, declared like the models' records.
#define ORBTEST_RECORD_FIELDS(X) X(orb::OptText, first) X(orb::OptText, second) X(bool, flag) X(orb::OptNumber, count)
// Two optional texts, a flag and an optional number: the flag has no missing state, which is what
// the check and clear tests below turn on.
struct HelperTestRecord {
  ORB_RECORD(HelperTestRecord, ORBTEST_RECORD_FIELDS)
};
// Written out by hand, this shows what the field functions need from a record: Self, fields() and
// className(). The table is a function-local static because fields() hands out a reference.
struct HelperEmptyRecord {
  using Self = HelperEmptyRecord;
  static const std::vector<orb::FieldInfo<HelperEmptyRecord>>& fields() {
    static const std::vector<orb::FieldInfo<HelperEmptyRecord>> none;
    return none;
  }
  static constexpr const char* className() { return "HelperEmptyRecord"; }
};

// The console lines of the helpers (they go to the stack log too).
class HelperConsoleLog {
 public:
  // dir_ is declared before log_, so the folder exists when the log file is opened in it and
  // outlives the capture.
  HelperConsoleLog() : log_(dir_.path() + "/mt.log", {{"MDL_MTAPI_BS", "mtapi"}}) {}
  // The capture is stopped before its text is read; the tests call this once, after the last call
  // that logs.
  std::string Stop() {
    log_.Stop();
    return log_.Text();
  }

 private:
  zurtest::TempDir dir_{"orbhelpers"};
  mtlogtest::DebugLogCapture log_;
};

// Counts the lines of a log's text that end with `text`.
size_t LinesEndingWith(const std::string& log, const std::string& text) {
  size_t count = 0;
  // The newline in the search pins the match to the end of a line, so whatever the logger puts
  // before the message does not matter. The search resumes one character after the last hit.
  for (size_t at = log.find(text + "\n"); at != std::string::npos; at = log.find(text + "\n", at + 1)) ++count;
  return count;
}

TEST(ConsoleLogLines, OneLinePerEventAndTheTerminalQuietWithoutTheEcho) {
  HelperConsoleLog log;
  testing::internal::CaptureStderr();
  // The echo is a process-wide switch; it is turned on again further down so that later tests find
  // it so.
  orb::SetConsoleLogEcho(false);
  // The console-and-application-log pair of one event: one line.
  orb::ConsoleLog("helper event one");
  orb::OrbModel::saveLog("helper event one");
  // Two events of the same text written by saveLog alone: two lines.
  orb::OrbModel::saveLog("helper event two");
  // Equal text alone does not merge lines: a saveLog is dropped only as the second half of a
  // ConsoleLog pair, so this gives two lines.
  orb::OrbModel::saveLog("helper event two");
  // A pair broken by another line: the later saveLog is an event of its own.
  orb::ConsoleLog("helper event three");
  orb::OrbModel::saveLog("helper between");
  // The line between has used up the pairing, so this one is written too and the text is counted
  // twice.
  orb::OrbModel::saveLog("helper event three");
  // Two events, each a pair.
  orb::ConsoleLog("helper event four");
  orb::OrbModel::saveLog("helper event four");
  orb::ConsoleLog("helper event four");
  // Four calls make two lines: a saveLog closes its pair, and the next ConsoleLog opens a new one.
  orb::OrbModel::saveLog("helper event four");
  // Two events of the same text written by ConsoleLog alone: two lines.
  orb::ConsoleLog("helper event five");
  orb::ConsoleLog("helper event five");
  // The quiet part has to be collected before the echo comes back on, or the echoed line would
  // land in the same capture.
  const std::string quiet = testing::internal::GetCapturedStderr();
  orb::SetConsoleLogEcho(true);
  testing::internal::CaptureStderr();
  orb::ConsoleLog("helper echoed");
  const std::string echoed = testing::internal::GetCapturedStderr();
  const std::string text = log.Stop();
  EXPECT_EQ(quiet, "") << "without the echo the console log stays off the terminal";
  EXPECT_EQ(echoed, "helper echoed\n");
  EXPECT_EQ(LinesEndingWith(text, "helper event one"), 1u) << text;
  EXPECT_EQ(LinesEndingWith(text, "helper event two"), 2u) << text;
  EXPECT_EQ(LinesEndingWith(text, "helper event three"), 2u) << text;
  EXPECT_EQ(LinesEndingWith(text, "helper event four"), 2u) << text;
  EXPECT_EQ(LinesEndingWith(text, "helper event five"), 2u) << text;
  // The echo adds the terminal as a second place; the log still gets the line once.
  EXPECT_EQ(LinesEndingWith(text, "helper echoed"), 1u) << text;
}

TEST(FieldTables, ListTheDeclaredFieldsInOrder) {
  std::vector<std::string> names;
  for (const auto& f : orb::ContactData::fields()) names.push_back(f.name);
  // The count and the names at positions 0, 11 and 38 pin the table's order, so adding or moving a
  // contact field means changing these numbers.
  ASSERT_EQ(names.size(), 39u);
  EXPECT_EQ(names.front(), "brief");
  EXPECT_EQ(names[11], "jid");
  EXPECT_EQ(names.back(), "isFriend");
  std::vector<std::string> room;
  for (const auto& f : orb::PersonalMeetingRoomData::fields()) room.push_back(f.name);
  // Here the whole order is compared, so a swapped pair of fields fails as well as a missing one.
  EXPECT_EQ(room, (std::vector<std::string>{"name", "roomId", "meetingE164", "isInitMute", "isAllowAnonymousJoin",
                                            "isAllowJoinBeforeOwner", "meetingProtocolType", "meetingDualMode",
                                            "isVideoWaterMark", "hasPassword", "password"}));
}

TEST(FieldTables, ValidatePropertyNamesTheFirstMissingField) {
  HelperConsoleLog log;
  HelperTestRecord r;
  r.first = "a";
  r.count = 3;
  // first and count are set and the flag cannot be missing, so second is the one field that stops
  // the check.
  EXPECT_FALSE(NovadeskFunction::validateProperty(r));
  r.second = "b";
  EXPECT_TRUE(NovadeskFunction::validateProperty(r));
  EXPECT_FALSE(NovadeskFunction::validateProperty(HelperEmptyRecord{})) << "no fields: NO";
  const std::string text = log.Stop();
  EXPECT_NE(text.find("HelperTestRecord对象的属性second 值不能为空"), std::string::npos) << text;
  // The log names the field that failed and not the ones that passed before it.
  EXPECT_EQ(text.find("属性first"), std::string::npos) << text;
}

TEST(FieldTables, ClearPropertyClearsAllButTheFlags) {
  HelperConsoleLog log;
  HelperTestRecord r;
  r.first = "a";
  r.second = "b";
  r.flag = true;
  r.count = 9;
  // The flag sits between second and count in the table. That count is cleared below shows that
  // the refusal at the flag does not end the walk.
  NovadeskFunction::clearProperty(r);
  EXPECT_FALSE(r.first.has_value());
  EXPECT_FALSE(r.second.has_value());
  EXPECT_FALSE(r.count.has_value());
  EXPECT_TRUE(r.flag) << "a flag refuses to be cleared and keeps its value";
  const std::string text = log.Stop();
  EXPECT_NE(text.find("clearProperty方法调用异常"), std::string::npos) << text;
  EXPECT_NE(text.find(")text\n"), std::string::npos) << "each field's type is logged first";
  EXPECT_NE(text.find(")flag\n"), std::string::npos) << text;
}

TEST(FieldTables, CopyObjectCopiesTheTargetsFieldsByName) {
  orb::ContactData c;
  c.name = "Alice";
  c.jid = "alice@quorvan.com";
  c.isEnableVideo = true;
  c.state = 2;
  // Into a record that shares the names name/jid/isEnableVideo/state.
#define ORBTEST_SUBSET_FIELDS(X) X(orb::OptText, jid) X(orb::OptText, name) X(bool, isEnableVideo) X(orb::OptNumber, state) X(orb::OptText, other)
  struct Subset {
    ORB_RECORD(Subset, ORBTEST_SUBSET_FIELDS)
  } s;
  s.other = "kept";
  s.name = "old";
  // The source comes first and the target second; the target's table drives the copy, and its
  // values are overwritten even when already set, as "old" is here.
  NovadeskFunction::copyObject(c, s);
  EXPECT_EQ(s.jid, "alice@quorvan.com");
  EXPECT_EQ(s.name, "Alice");
  EXPECT_TRUE(s.isEnableVideo);
  EXPECT_EQ(s.state, 2);
  EXPECT_EQ(s.other, "kept") << "a name the source lacks is skipped";
  // A missing value is copied as missing.
  orb::ContactData back;
  back.e164 = "1234";
  // Resetting the source shows that a copy carries absence over too.
  s.name.reset();
  NovadeskFunction::copyObject(s, back);
  EXPECT_FALSE(back.name.has_value());
  // Subset has no e164, so the contact keeps its own.
  EXPECT_EQ(back.e164, "1234");
  // The flag was true in c, went into s with the first copy and from there into this contact.
  EXPECT_TRUE(back.isEnableVideo);
}

TEST(FieldTables, ASecretIsNeverCopiedIntoAText) {
  orb::PersonalMeetingRoomData room;
  room.password.assign("room-Secret-9");
  room.name = "Alice's room";
#define ORBTEST_LEAKY_FIELDS(X) X(orb::OptText, name) X(orb::OptText, password)
  struct Leaky {
    ORB_RECORD(Leaky, ORBTEST_LEAKY_FIELDS)
  } l;
  // Both records have a field called password, but one is a secret buffer and the other a plain
  // text. The name matches, the types do not, and the target stays missing.
  NovadeskFunction::copyObject(room, l);
  EXPECT_EQ(l.name, "Alice's room");
  EXPECT_FALSE(l.password.has_value());
  orb::PersonalMeetingRoomData copy;
  // Between two records of the same type the secret does go across, as buffer to buffer.
  NovadeskFunction::copyObject(room, copy);
  EXPECT_EQ(copy.password.reveal(), "room-Secret-9");
}

TEST(CompareFunction, OrdersCharacterByCharacter) {
  struct Row {
    Opt a, b;
    // The result is compared for equality, so it has to be exactly -1, 0 or 1 and not just have
    // the right sign.
    int32_t want;
  };
  // A missing text sorts before an empty one, and an empty one before other text. For "10.9" and
  // "10.15" the first difference is '9' against '1', which gives 1 although 15 is the larger
  // number. Where one text begins the other, the longer one comes later.
  const std::vector<Row> rows{
      {"abc", "abd", -1},
      {"b", "阿", -1},           // single-byte before a Chinese character
      {"阿", "b", 1},
      {"Ab", "Abc", -1},
      {"Abc", "Ab", 1},
      {std::nullopt, std::nullopt, 0},
      {"", "", 0},
      {std::nullopt, "", -1},
      {"", std::nullopt, 1},
      {"", "a", -1},
      {"10.9", "10.15", 1},      // character by character, not numerically
      {"10.15.7", "10.15", 1},
      {"10.15", "10.15", 0},
      {"阿", "八", -1},          // GB 2312: B0A2 before B0CB
      {"张", "李", 1},           // D5C5 after C0EE
      {"王", "王", 0},
      {"é", "阿", -1},           // two UTF-8 bytes before three
      // ISO-2022-CN: a character outside GB 2312 (丟 is in CNS 11643) sorts
      // after the GB 2312 ones, whatever its code point.
      {"丟", "中", 1},           // U+4E1F after U+4E2D
      {"中", "丟", -1},
      {"张丟", "张中", 1},
      {"丟", "丟", 0},
      {"😀", "😁", -1},          // neither has a code: the ordinary comparison
      {"😁", "😀", 1},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(NovadeskFunction::compareFunction(r.a, r.b), r.want)
        << (r.a ? std::string(*r.a) : "nil") << " vs " << (r.b ? std::string(*r.b) : "nil");
  }
}

TEST(CompareFunction, SortsChineseNamesByTheirGb2312Codes) {
  std::vector<std::string> names{"赵", "钱", "孙", "李", "abc", "周"};
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    // std::sort needs a strict order, so equal names must give false here; testing for <= 0 would
    // break that rule.
    return NovadeskFunction::compareFunction(a, b) < 0;
  });
  // The common characters of GB 2312 are laid out by pinyin, so the order reads li, qian, sun,
  // zhao, zhou, with the single-byte name in front.
  EXPECT_EQ(names, (std::vector<std::string>{"abc", "李", "钱", "孙", "赵", "周"}));
}

TEST(HelperJson, ReadsAndWrites) {
  auto v = NovadeskFunction::dictionaryWithJsonString(R"({"a": [1, 2], "b": {"c": "文"}})");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ((*v)["a"][1].asInt(), 2);
  EXPECT_EQ((*v)["b"]["c"].asString(), "文");
  const std::optional<std::string> text = NovadeskFunction::dictionaryToJson(*v);
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("\n"), std::string::npos) << "pretty-printed";
  auto again = NovadeskFunction::dictionaryWithJsonString(*text);
  ASSERT_NE(again, nullptr);
  // The values are compared rather than the texts, since pretty-printing changes the white space.
  EXPECT_EQ(*again, *v);
  // A missing text gives a null pointer just as a parse error does, so callers have one case to
  // check.
  EXPECT_EQ(NovadeskFunction::dictionaryWithJsonString(std::nullopt), nullptr);
}

TEST(HelperJson, AParseErrorIsLoggedAndGivesNothing) {
  HelperConsoleLog log;
  EXPECT_EQ(NovadeskFunction::dictionaryWithJsonString("{"), nullptr);
  // A complete value followed by other text is refused as well; the parser does not stop quietly
  // after the first value.
  EXPECT_EQ(NovadeskFunction::dictionaryWithJsonString("{} trailing"), nullptr);
  const std::string text = log.Stop();
  EXPECT_NE(text.find("json解析失败："), std::string::npos) << text;
}

TEST(ContactStateTranslation, TranslatesThePresence) {
  // Only 2 to 5 have a meaning of their own (5, 2, 4 and 3 in that order); the other inputs tried,
  // the negative one included, fall to 6.
  const std::vector<std::pair<int32_t, int32_t>> rows{{2, 5}, {3, 2}, {4, 4}, {5, 3}, {0, 6}, {1, 6},
                                                      {6, 6}, {7, 6}, {8, 6}, {9, 6}, {-1, 6}};
  for (auto [state, want] : rows) EXPECT_EQ(NovadeskFunction::translateContactState(state), want) << state;
  // Device types are handed through as they are.
  EXPECT_EQ(NovadeskFunction::translateDeviceType(17), 17);
}

std::unique_ptr<TMTWbParse_Quor_EntUser_Api> PlatformUserRecord() {
  auto r = std::make_unique<TMTWbParse_Quor_EntUser_Api>();
  // Zeroing makes the unset text fields empty strings and the unset flags 0. The cast to void*
  // tells the compiler that writing raw bytes over a struct is meant.
  std::memset(static_cast<void*>(r.get()), 0, sizeof *r);
  std::strcpy(r->achNiid, "niid-1");
  std::strcpy(r->achJid, "zhang@quorvan.com");
  std::strcpy(r->achAccount, "zhang");
  std::strcpy(r->achEntname, "张三");
  std::strcpy(r->achE164, "0512110000001");
  std::strcpy(r->achEntmail, "zhang@quorvan.com");
  std::strcpy(r->achBrief, "brief");
  std::strcpy(r->achExtnum, "8001");
  // The department is a list in the record; the contact's department is expected from its first
  // entry.
  std::strcpy(r->tWbparsequordepts.atQuordept[0].achDepartmentname, "研发部");
  std::strcpy(r->achMobilenum, "13800000000");
  std::strcpy(r->achDevicetype, "7");
  std::strcpy(r->achSeat, "A-12");
  std::strcpy(r->achUserdomainniid, "dom-1");
  std::strcpy(r->achUserdomainname, "Quorvan");
  std::strcpy(r->achPortrait40, "https://portraits.example/40.png");
  std::strcpy(r->achPortrait64, "https://portraits.example/64.png");
  // bEnablelive is left at 0 on purpose: with the other two set, a mixed-up flag shows in the
  // test.
  r->bEnablevideo = 1;
  r->bEnableplay = 1;
  return r;
}

TEST(TranslateWeiboInfo, FillsTheContactFromTheRecord) {
  auto r = PlatformUserRecord();
  std::vector<std::string> fetched;
  // The fetcher is kept in a process-wide place and refers to this test's local list, so it has to
  // be taken out again before the test returns.
  NovadeskFunction::setPortraitFetcher([&](const std::string& url) -> std::optional<orb::Bytes> {
    fetched.push_back(url);
    return orb::Bytes{0x89, 'P', 'N', 'G'};
  });
  orb::ContactData c;
  NovadeskFunction::translateWeiboInfo(r.get(), c);
  NovadeskFunction::setPortraitFetcher(nullptr);
  EXPECT_EQ(c.niid, "niid-1");
  EXPECT_EQ(c.jid, "zhang@quorvan.com");
  EXPECT_EQ(c.account, "zhang");
  EXPECT_EQ(c.name, "张三");
  EXPECT_EQ(c.e164, "0512110000001");
  EXPECT_EQ(c.email, "zhang@quorvan.com");
  EXPECT_EQ(c.brief, "brief");
  EXPECT_EQ(c.extNum, "8001");
  EXPECT_EQ(c.department, "研发部");
  EXPECT_EQ(c.phoneNo, "13800000000");
  EXPECT_EQ(c.deviceType, "7");
  EXPECT_EQ(c.seat, "A-12");
  EXPECT_EQ(c.userDomainNiid, "dom-1");
  EXPECT_EQ(c.userDomainName, "Quorvan");
  EXPECT_EQ(c.portrait40URL, "https://portraits.example/40.png");
  EXPECT_EQ(c.sort, "张三") << "an empty mark name sorts by the name";
  // One key has the full syllables, zhang and san run together; the other holds the initials z and
  // s, also when they come from the plain name.
  EXPECT_EQ(c.sortNamePinyin, "zhangsan");
  EXPECT_EQ(c.sortMarkNamePinyin, "zs");
  EXPECT_EQ(c.bWeiboInfo, 1);
  EXPECT_TRUE(c.isEnableVideo);
  EXPECT_FALSE(c.isEnableLive);
  EXPECT_TRUE(c.isEnablePlay);
  // One download for the contact: the 64 picture is fetched as bytes, while the 40 one stays an
  // address.
  EXPECT_EQ(fetched, (std::vector<std::string>{"https://portraits.example/64.png"}));
  EXPECT_EQ(c.portrait64, (orb::Bytes{0x89, 'P', 'N', 'G'}));
}

TEST(TranslateWeiboInfo, AMarkNameDecidesTheSort) {
  auto r = PlatformUserRecord();
  orb::ContactData c;
  // An empty mark name counts like a missing one, so the sort falls back to the name.
  c.markName = "";
  NovadeskFunction::translateWeiboInfo(r.get(), c);
  EXPECT_EQ(c.sort, "张三");
  c.markName = "老李";
  NovadeskFunction::translateWeiboInfo(r.get(), c);
  // The second call runs on the contact the first one filled, so this also shows that the sort and
  // its keys are worked out anew.
  EXPECT_EQ(c.sort, "老李");
  EXPECT_EQ(c.sortNamePinyin, "laoli");
}

TEST(TranslateWeiboInfo, NoRecordLeavesTheContactAndANonUrlFetchesNothing) {
  orb::ContactData c;
  c.name = "kept";
  NovadeskFunction::translateWeiboInfo(nullptr, c);
  EXPECT_EQ(c.name, "kept");
  // bWeiboInfo is 1 after a real record, so its absence tells that a null record returned before
  // anything was written.
  EXPECT_FALSE(c.bWeiboInfo.has_value());

  auto r = PlatformUserRecord();
  std::strcpy(r->achPortrait64, "file:///etc/passwd");
  int calls = 0;
  NovadeskFunction::setPortraitFetcher([&](const std::string&) -> std::optional<orb::Bytes> {
    ++calls;
    return orb::Bytes{1};
  });
  // An old portrait is put in first. It ends up missing, so a refused address clears the picture
  // instead of leaving one that belongs to other data.
  c.portrait64 = orb::Bytes{7};
  NovadeskFunction::translateWeiboInfo(r.get(), c);
  NovadeskFunction::setPortraitFetcher(nullptr);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(c.portrait64.has_value());
}

TEST(PinyinKeys, KeysOfNames) {
  EXPECT_TRUE(orb::PinyinMatchUtil::initPinyinTable());
  // A second call must also report success, because callers may ask for the table more than once.
  EXPECT_TRUE(orb::PinyinMatchUtil::initPinyinTable());
  struct Row {
    std::string in, sortKey, word;
  };
  // The sort key drops spaces and the word key keeps them. Latin letters are lowered and kept
  // whole in both. A character with two readings gives both initials in the word key, between \x07
  // marks and parted by \x08, while the sort key takes one reading. A character without pinyin
  // such as the emoji is left out.
  const std::vector<Row> rows{
      {"张三", "zhangsan", "zs"},
      {"", "", ""},
      {"Li Ming", "liming", "li ming"},
      {"王 小明", "wangxiaoming", "\x07w\x08y\x07 xm"},  // 王: wang and yu
      {"刘😀备", "liubei", "lb"},
      {"a1张", "a1zhang", "a1z"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(orb::PinyinMatchUtil::chineseNameToPinYin(r.in), r.sortKey) << r.in;
    EXPECT_EQ(orb::PinyinMatchUtil::wordChineseUTF8ToPinYin(r.in), r.word) << r.in;
  }
}

TEST(SecretBufferHolds, HoldsCopiesMovesAndWipes) {
  orb::SecretBuffer a("login-Secret-1");
  EXPECT_EQ(a.reveal(), "login-Secret-1");
  // Fourteen characters; the closing zero is not counted.
  EXPECT_EQ(a.size(), 14u);
  orb::SecretBuffer b = a;
  EXPECT_EQ(b, a);
  orb::SecretBuffer c = std::move(b);
  // A moved-from buffer must be empty, or the secret would live on in two places.
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(c.reveal(), "login-Secret-1");
  // The new content is a part of the old one, so assign must not wipe its old bytes before it has
  // taken the new ones.
  c.assign(c.reveal().substr(0, 5));  // from its own bytes
  EXPECT_EQ(c.reveal(), "login");
  c.clear();
  EXPECT_TRUE(c.empty());
  // After clear() the pointer still has to be a valid empty string, not null.
  EXPECT_STREQ(c.c_str(), "");

  char field[16];
  std::strcpy(field, "pw-123");
  orb::WipeField(field);
  // The loop goes over the full 16 bytes, not just up to the end of the text, since longer earlier
  // content could sit behind it.
  for (char ch : field) EXPECT_EQ(ch, 0);
}

TEST(LoginDataRecord, StartsEmptyAndKeepsCopies) {
  orb::LoginData d;
  EXPECT_EQ(d.userName(), "");
  EXPECT_TRUE(d.password().empty());
  EXPECT_FALSE(d.isSavePassword());
  EXPECT_FALSE(d.isAutoLogin());
  EXPECT_FALSE(d.isAutoLoginAddress());
  std::string typed = "pw-Secret";
  d.setPassword(typed);
  // Changing the caller's string afterwards proves that the record holds its own copy.
  typed.assign("changed");
  EXPECT_EQ(d.password().reveal(), "pw-Secret");
  d.setUserName("alice");
  d.setModelName("MT SOFT");
  d.setAddress("fe80::1");
  d.setIsSavePassword(true);
  orb::LoginData copy = d;
  EXPECT_EQ(copy.userName(), "alice");
  EXPECT_EQ(copy.modelName(), "MT SOFT");
  EXPECT_EQ(copy.address(), "fe80::1");
  EXPECT_TRUE(copy.isSavePassword());
  EXPECT_EQ(copy.password().reveal(), "pw-Secret");
}

}  // namespace

namespace {

class TranslateWeiboInfoAsync : public ::testing::Test {
 protected:
  // In manual mode queued work waits until the test drains it, which lets a test look at the state
  // before and after the download.
  void SetUp() override { mtc::platform::DispatchQueue::setManual(true); }
  void TearDown() override {
    // One block may queue another, so draining repeats until a round runs nothing; this comes
    // before manual mode ends, so nothing is left over for the next test.
    while (mtc::platform::DispatchQueue::drainAll() != 0) {
    }
    mtc::platform::DispatchQueue::setManual(false);
    NovadeskFunction::setPortraitFetcher(nullptr);
  }
};

TEST_F(TranslateWeiboInfoAsync, HandsTheContactOnAfterItsPortrait) {
  auto r = PlatformUserRecord();
  int fetches = 0;
  NovadeskFunction::setPortraitFetcher([&](const std::string& url) -> std::optional<orb::Bytes> {
    ++fetches;
    EXPECT_EQ(url, "https://portraits.example/64.png");
    return orb::Bytes{1, 2, 3};
  });
  std::vector<orb::ContactData> handed;
  orb::ContactData c;
  c.markName = "老张";
  NovadeskFunction::translateWeiboInfoAsync(r.get(), c, [&](orb::ContactData done) { handed.push_back(std::move(done)); });
  // Freeing the record before the queue runs means the queued work must not read from it; whatever
  // it needs has to be taken during the call.
  r.reset();  // the caller's record may go at once
  EXPECT_EQ(fetches, 0) << "the caller does not wait for the download";
  EXPECT_TRUE(handed.empty());
  while (mtc::platform::DispatchQueue::drainAll() != 0) {
  }
  // The callback runs once, with the contact complete and its picture in place.
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(fetches, 1);
  EXPECT_EQ(handed[0].name, "张三");
  EXPECT_EQ(handed[0].sort, "老张");
  EXPECT_EQ(handed[0].portrait64, (orb::Bytes{1, 2, 3}));

  // No record: the contact as it was, no download.
  NovadeskFunction::translateWeiboInfoAsync(nullptr, c, [&](orb::ContactData done) { handed.push_back(std::move(done)); });
  while (mtc::platform::DispatchQueue::drainAll() != 0) {
  }
  ASSERT_EQ(handed.size(), 2u);
  // c was not touched by the first call, which worked on a contact of its own, so the second one
  // hands on a contact without a name.
  EXPECT_FALSE(handed[1].name.has_value());
  EXPECT_EQ(fetches, 1);
}

}  // namespace
