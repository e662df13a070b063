// Predicates, copies and writes of the generic store operations on a real
// store file: every predicate kind with its edge cases, the copy rules, the
// folded shadow columns, transactions.
#include <set>

#include "files_fixture.h"
#include "orb/store/query.h"
#include "store_fixture.h"

namespace orbstoretest {
namespace {

using namespace orb::store;
using orb::OptNumber;
using orb::OptText;

// Drives the generic store calls (Insert, UpdateAll, SetColumns, Select, Count, Delete and
// Transaction) through the context that Ctx() returns once SetUp has opened the account's store.
// Most tests fill the chat table with AddChats, run a predicate, and compare the chat identifiers
// that Jids returns. Rows are numbered from zero, so an expected list such as {"c0", "c7"} names
// the rows by their position in the input. The checks use exact row counts, so they rely on the
// table being empty when a test starts.
class StoreQueryTest : public StoreTest {
 protected:
  // The base set-up must run first and the store must be open before a test body calls Ctx().
  void SetUp() override {
    StoreTest::SetUp();
    OpenStore("alice@orb");
  }
  // A chat per text (strMsgInfo), strChatJid "c<i>".
  void AddChats(const std::vector<OptText>& texts) {
    // nContextID is set to the row's index, so number predicates can pick rows too:
    // Less("nContextID", 2) means c0 and c1. The numbering restarts at c0 on each call, so a
    // second call in one test stores repeated identifiers.
    std::vector<orb::ChatData> chats;
    for (size_t i = 0; i < texts.size(); ++i) {
      orb::ChatData c;
      c.strChatJid = "c" + std::to_string(i);
      c.strMsgInfo = texts[i];
      c.nContextID = static_cast<int64_t>(i);
      chats.push_back(c);
    }
    ASSERT_TRUE(InsertAll(Ctx(), kChat, chats));
  }
  // No sort key is given, so callers that compare whole lists expect the rows in the order they
  // were inserted. A row without an identifier would show as "-".
  std::vector<std::string> Jids(const Where& w) {
    std::vector<std::string> out;
    for (const auto& c : Select(Ctx(), kChat, {w})) out.push_back(c.strChatJid.value_or("-"));
    return out;
  }
};

TEST_F(StoreQueryTest, EachRecordsFieldsAreStoredOrListedAsSkipped) {
  // The copied columns and the skipped names together must equal the record's field names. A field
  // added to a record but to neither list fails here, and so does a stale name left in the entity.
  auto check = [](const auto& entity, const auto& names) {
    std::set<std::string_view> fields(names.begin(), names.end());
    std::set<std::string_view> covered;
    // A column that is not copied has no field in the record, so counting it would break the
    // comparison below.
    for (const Column& c : entity.columns)
      if (c.copied) covered.insert(c.name);
    for (std::string_view s : entity.skipped) {
      EXPECT_TRUE(covered.insert(s).second) << entity.name << "." << s << " both stored and skipped";
    }
    EXPECT_EQ(covered, fields) << entity.name;
  };
  check(kChat, orb::ChatData::fieldNames());
  check(kHistory, orb::HistoryData::fieldNames());
  check(kAgendaHistory, orb::AgendaHistoryData::fieldNames());
  check(kOrganizationUser, orb::OrganizationUserData::fieldNames());
  check(kDepartment, orb::DepartmentData::fieldNames());
  check(kPublicGroup, orb::PublicGroupData::fieldNames());
  check(kUserDomain, orb::UserDomainData::fieldNames());
  // The contact record is described by fields() entries here, so their names are collected before
  // the same check runs.
  std::vector<std::string_view> contact;
  for (const auto& f : orb::ContactData::fields()) contact.push_back(f.name);
  check(kContactInfo, contact);
  // portrait64URL is the opposite case: a column that exists in the table but takes no part in
  // copying to or from the record.
  EXPECT_EQ(kContactInfo.columnIndex("portrait64URL") >= 0, true);
  EXPECT_FALSE(kContactInfo.columns[static_cast<size_t>(kContactInfo.columnIndex("portrait64URL"))].copied);
  EXPECT_EQ(kChat.skipped.size(), 3u);
}

// Every copy logs each field of the record the entity does not store, with
// the record's class: "copyData" for a write, "copyEntity" for a read.
TEST_F(StoreQueryTest, EachCopyLogsTheRecordFieldsTheEntityLacks) {
  orbfiles_test::LogWatch log;
  // Takes the log text afresh on each call and counts matches that do not overlap, going on after
  // the end of the last one.
  const auto count = [&log](const std::string& line) {
    const std::string text = log.Text();
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++n;
    return n;
  };
  // Builds the message exactly as logged, class and field included, because count compares it byte
  // for byte.
  const auto line = [](const char* copy, const char* record, const char* field) {
    return std::string(copy) + " Data:" + record + "的属性名字:" + field + " 与Entity不匹配";
  };
  // Two writes and two reads follow: Insert and Select do one of each, then fromRecord and
  // toRecord are called directly. That gives the 2 expected per field and direction.
  orb::ChatData chat;
  chat.strChatJid = "bob@orb";
  chat.messageWidth = 120.5;
  ASSERT_TRUE(Insert(Ctx(), kChat, chat));                     // a write
  ASSERT_EQ(Select(Ctx(), kChat, {}).size(), 1u);               // a read
  Row row;
  kChat.fromRecord(chat, row);                                  // a write
  orb::ChatData back;
  kChat.toRecord(row, back);                                    // a read
  for (const char* field : {"messageWidth", "messageHeight", "isVisibleTime"}) {
    EXPECT_EQ(count(line("copyData", "ChatData", field)), 2u) << field;
    EXPECT_EQ(count(line("copyEntity", "ChatData", field)), 2u) << field;
  }
  // A stored field is never named; nor is a column the record has no field
  // for (the contact's 64-pixel portrait address).
  EXPECT_EQ(count("的属性名字:strChatJid"), 0u);
  orb::ContactData contact;
  contact.jid = "bob@orb";
  ASSERT_TRUE(Insert(Ctx(), kContactInfo, contact));
  // The contact is written once and not read back, so only "copyData" is checked, with a count of
  // 1.
  for (const char* field : {"hasHistory", "isEnableVideo", "isEnableLive", "isEnablePlay", "isFriend"}) {
    EXPECT_EQ(count(line("copyData", "ContactData", field)), 1u) << field;
  }
  EXPECT_EQ(count("的属性名字:portrait64URL"), 0u);
  // An entity that stores every field of its record logs nothing.
  const size_t before = count("与Entity不匹配");
  // The total taken just before must not move, although this record is both written and read.
  orb::AgendaHistoryData agenda;
  agenda.name = "周会";
  ASSERT_TRUE(Insert(Ctx(), kAgendaHistory, agenda));
  ASSERT_EQ(Select(Ctx(), kAgendaHistory, {}).size(), 1u);
  EXPECT_EQ(count("与Entity不匹配"), before);
}

TEST_F(StoreQueryTest, CopyRules) {
  orb::ChatData chat;
  chat.strChatJid = "bob@orb";
  chat.strMsgInfo = "hello";
  chat.messageHasAt = true;
  chat.messageWidth = 120.5;
  chat.isVisibleTime = true;
  ASSERT_TRUE(Insert(Ctx(), kChat, chat));
  std::vector<orb::ChatData> got = Select(Ctx(), kChat, {});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].messageHasAt);
  EXPECT_EQ(got[0].messageWidth, 0.0);  // layout values are not stored
  EXPECT_FALSE(got[0].isVisibleTime);
  // A number that was never set comes back as missing, not as 0.
  EXPECT_FALSE(got[0].nContextID.has_value());

  // An update writes every shared field: a missing text clears the column.
  orb::ChatData update = chat;
  // The update starts as a copy of the full record, so only the two members changed here can
  // explain the differences read back below.
  update.strMsgInfo.reset();
  update.messageHasAt = false;
  EXPECT_EQ(UpdateAll(Ctx(), kChat, update, Is("strChatJid", OptText("bob@orb"))), 1);
  got = Select(Ctx(), kChat, {});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].strMsgInfo.has_value());
  EXPECT_FALSE(got[0].messageHasAt);
  EXPECT_EQ(Count(Ctx(), kChat, ContainsCD("strMsgInfo", OptText("hello"))), 0u);  // the shadow went too

  // NULL into a scalar member keeps the record's value.
  ASSERT_EQ(SetColumns(Ctx(), kChat, {}, {{"messageHasAt", Value()}}), 1);
  std::vector<Row> rows = SelectRows(Ctx(), kChat, {});
  ASSERT_EQ(rows.size(), 1u);
  orb::ChatData keep;
  // The update above stored false and SetColumns then replaced it with NULL. The member is preset
  // to true, so it can still be true afterwards only if toRecord left it alone.
  keep.messageHasAt = true;
  kChat.toRecord(rows[0], keep);
  EXPECT_TRUE(keep.messageHasAt);
  EXPECT_EQ(keep.strChatJid, OptText("bob@orb"));
}

TEST_F(StoreQueryTest, NotNullColumnsKeepTheirValueForAMissingOneAndUncopiedColumnsStay) {
  orb::ContactData contact;
  contact.jid = "bob@orb";
  ASSERT_TRUE(Insert(Ctx(), kContactInfo, contact));  // bChoseMark missing: 0
  auto one = SelectOne(Ctx(), kContactInfo, Is("jid", OptText("bob@orb")));
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->bChoseMark, OptNumber(0));
  // The value 1 differs from the 0 that the insert filled in, so the later update shows whether a
  // missing value keeps the old one or falls back to 0.
  contact.bChoseMark = 1;
  ASSERT_EQ(UpdateAll(Ctx(), kContactInfo, contact, Is("jid", OptText("bob@orb"))), 1);
  // The record cannot carry this column, so it is set by name. The next UpdateAll must leave it as
  // it is.
  ASSERT_EQ(SetColumns(Ctx(), kContactInfo, {}, {{"portrait64URL", Value(std::string("http://p/64"))}}), 1);
  contact.bChoseMark.reset();
  contact.name = "Bob";
  ASSERT_EQ(UpdateAll(Ctx(), kContactInfo, contact, Is("jid", OptText("bob@orb"))), 1);
  std::vector<Row> rows = SelectRows(Ctx(), kContactInfo, {});
  ASSERT_EQ(rows.size(), 1u);
  const auto at = [&](const char* col) { return rows[0].values[static_cast<size_t>(kContactInfo.columnIndex(col))]; };
  EXPECT_EQ(at("bChoseMark"), Value(int64_t(1)));
  EXPECT_EQ(at("portrait64URL"), Value(std::string("http://p/64")));
  EXPECT_EQ(at("name"), Value(std::string("Bob")));
  // An unknown column is an error, reported as -1 with its name in lastError, which keeps it apart
  // from 0 for a statement that changed no row.
  EXPECT_EQ(SetColumns(Ctx(), kContactInfo, {}, {{"nope", Value()}}), -1);
  EXPECT_NE(Ctx().lastError().find("nope"), std::string::npos);
}

// One row of the predicate table: a label for the failure message, a function that builds the
// predicate when the loop reaches it, and the expected identifiers in row order.
struct StorePredicateCase {
  const char* what;
  std::function<Where()> where;
  std::vector<std::string> jids;
};

TEST_F(StoreQueryTest, EveryPredicateKind) {
  // c0..c8
  AddChats({std::nullopt, OptText(""), OptText("Café au lait"), OptText("100% sure"), OptText("a_b"),
            OptText("back\\slash"), OptText("張三 zhang"), OptText("ABC"), OptText("abc")});
  // Some cases guard against plain SQL behaviour. "1%" and "a_c" would find "100% sure" and "abc"
  // if % and _ were wildcards. Not(Equal) must keep c0, whose text is NULL, where SQL's NOT over
  // NULL would drop it. A refused column finds nothing, and NoRow around it must not turn that
  // into a match. An empty In finds nothing, whereas an empty Where finds every row.
  const std::vector<StorePredicateCase> cases = {
      {"IS missing matches NULL", [] { return Is("strMsgInfo", std::nullopt); }, {"c0"}},
      {"IS \"\" matches only \"\"", [] { return Is("strMsgInfo", OptText("")); }, {"c1"}},
      {"= missing matches nothing", [] { return Equal("strMsgInfo", std::nullopt); }, {}},
      {"= text", [] { return Equal("strMsgInfo", OptText("ABC")); }, {"c7"}},
      {"IS number", [] { return Is("nContextID", int64_t(3)); }, {"c3"}},
      {"contains, case and marks ignored", [] { return ContainsCD("strMsgInfo", OptText("CAFE")); }, {"c2"}},
      {"contains Chinese", [] { return ContainsCD("strMsgInfo", OptText("張三")); }, {"c6"}},
      {"contains folds both", [] { return ContainsCD("strMsgInfo", OptText("abc")); }, {"c7", "c8"}},
      {"like * and ?", [] { return LikeCD("strMsgInfo", OptText("caf? *")); }, {"c2"}},
      {"like % is literal", [] { return LikeCD("strMsgInfo", OptText("*0%*")); }, {"c3"}},
      {"like % matches no run", [] { return LikeCD("strMsgInfo", OptText("1%")); }, {}},
      {"like _ is literal", [] { return LikeCD("strMsgInfo", OptText("a_b")); }, {"c4"}},
      {"like _ matches no character", [] { return LikeCD("strMsgInfo", OptText("a_c")); }, {}},
      {"like \\ is literal", [] { return LikeCD("strMsgInfo", OptText("back\\slash")); }, {"c5"}},
      {"raw like is case-exact", [] { return Like("strMsgInfo", OptText("AB*")); }, {"c7"}},
      {"matches is a full match", [] { return Matches("strMsgInfo", OptText("[a-c]+")); }, {"c8"}},
      {"matches part: nothing", [] { return Matches("strMsgInfo", OptText("b")); }, {}},
      {"less", [] { return Less("nContextID", 2); }, {"c0", "c1"}},
      {"greater", [] { return Greater("nContextID", 6); }, {"c7", "c8"}},
      {"raw contains is case-exact", [] { return Contains("strMsgInfo", OptText("BC")); }, {"c7"}},
      {"not", [] { return Not(Less("nContextID", 7)); }, {"c7", "c8"}},
      {"not over NULL", [] { return Not(Equal("strMsgInfo", OptText("abc"))) && Less("nContextID", 2); }, {"c0", "c1"}},
      {"in", [] { return In("nContextID", {8, 1, 4}); }, {"c1", "c4", "c8"}},
      {"no row of: one is there", [] { return NoRow(kChat, Is("nContextID", int64_t(3))); }, {}},
      {"no row of: none is there",
       [] { return NoRow(kChat, Is("nContextID", int64_t(42))) && Less("nContextID", 2); }, {"c0", "c1"}},
      {"no row of a refused term", [] { return NoRow(kChat, Is("x; DROP TABLE Chat", OptText("1"))); }, {}},
      {"in nothing", [] { return In("nContextID", {}); }, {}},
      {"and", [] { return Less("nContextID", 5) && ContainsCD("strMsgInfo", OptText("a")); }, {"c2", "c4"}},
      {"or", [] { return Is("nContextID", int64_t(0)) || Is("nContextID", int64_t(7)); }, {"c0", "c7"}},
      {"no predicate", [] { return Where(); }, {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"}},
      {"bad column", [] { return Is("x; DROP TABLE Chat", OptText("1")); }, {}},
  };
  // EXPECT lets the loop go on after a failure, so one run reports all broken cases by label.
  for (const StorePredicateCase& c : cases) EXPECT_EQ(Jids(c.where()), c.jids) << c.what;
  EXPECT_EQ(Count(Ctx(), kChat, {}), 9u);  // the bad column dropped nothing
}

TEST_F(StoreQueryTest, LongPatternsAndBadExpressionsFindNothingWithOneLine) {
  AddChats({OptText("abc")});
  ClearLog();
  // 200 characters is the longest pattern accepted, and a run of stars still matches "abc". The
  // next two are one character over, find nothing and log one line each, which makes the 2 below.
  EXPECT_TRUE(Jids(LikeCD("strMsgInfo", OptText(std::string(200, '*')))) == std::vector<std::string>{"c0"});
  EXPECT_TRUE(Jids(LikeCD("strMsgInfo", OptText(std::string(201, '*')))).empty());
  EXPECT_TRUE(Jids(ContainsCD("strMsgInfo", OptText(std::string(201, 'a')))).empty());
  EXPECT_EQ(LogLines().size(), 2u);
  ClearLog();
  // One 'a' and 4095 dots make exactly 4096 bytes. The expression needs 4096 characters, so it
  // cannot match "abc" either way; the empty log is what shows that it was accepted.
  EXPECT_EQ(Jids(Matches("strMsgInfo", OptText("a" + std::string(4095, '.')).value().substr(0, 4096))).size(), 0u);
  EXPECT_EQ(LogLines().size(), 0u);  // 4096 bytes are allowed
  EXPECT_TRUE(Jids(Matches("strMsgInfo", OptText(std::string(4097, 'a')))).empty());
  EXPECT_EQ(LogLines().size(), 1u);
  ClearLog();
  // The unclosed parenthesis makes the expression invalid: the search finds nothing and logs one
  // line.
  EXPECT_TRUE(Jids(Matches("strMsgInfo", OptText("(abc"))).empty());
  EXPECT_EQ(LogLines().size(), 1u);
  ClearLog();
  // A bad expression counts as no match for its own term only, so the other side of the "or" still
  // finds c0.
  EXPECT_TRUE(Jids(Matches("strMsgInfo", OptText("(abc")) || Is("nContextID", int64_t(0))) ==
              std::vector<std::string>{"c0"});
  EXPECT_EQ(LogLines().size(), 1u);
  // The same long text over several terms: one line for the search.
  ClearLog();
  const OptText longText(std::string(300, 'z'));
  EXPECT_TRUE(Jids(LikeCD("strMsgInfo", longText) || LikeCD("strLocalTime", longText) ||
                   ContainsCD("strMsgInfo", longText))
                  .empty());
  EXPECT_EQ(LogLines().size(), 1u);
}

TEST_F(StoreQueryTest, AnExpressionIsCompiledOncePerStatementNotPerRow) {
  std::vector<OptText> texts;
  // Even rows hold "zs" and odd rows "zhang san", 250 of each, so a compile per row would show up
  // as hundreds.
  for (int i = 0; i < 500; ++i) texts.emplace_back(i % 2 == 0 ? "zs" : "zhang san");
  AddChats(texts);
  // Only the difference from this value is checked, so expressions compiled earlier do not matter.
  const uint64_t before = ExpressionCompilesForTest();
  // "zs" matches with an empty middle part. "zhang san" does not, because [a-z]* cannot cross the
  // space and there is no s before it.
  EXPECT_EQ(Count(Ctx(), kChat, Matches("strMsgInfo", OptText("z[a-z]*s.*"))), 250u);
  EXPECT_EQ(ExpressionCompilesForTest() - before, 1u);
  // A different expression, which matches only the "zhang san" rows, adds one more compile.
  EXPECT_EQ(Select(Ctx(), kChat, {Matches("strMsgInfo", OptText("z.* san"))}).size(), 250u);
  EXPECT_EQ(ExpressionCompilesForTest() - before, 2u);
}

TEST_F(StoreQueryTest, CaseSensitiveLikeOnTheRawE164) {
  orb::OrganizationUserData a, b;
  a.niid = "1";
  a.e164 = "X1001";
  b.niid = "2";
  b.e164 = "x1001";
  ASSERT_TRUE(InsertAll(Ctx(), kOrganizationUser, {a, b}));
  // SQLite's own LIKE ignores ASCII case by default and would find both users; this term must find
  // only the capital X.
  const auto found = Select(Ctx(), kOrganizationUser, {Like("e164", OptText("X*"))});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].niid, OptText("1"));
}

TEST_F(StoreQueryTest, InBatchesOf990) {
  std::vector<orb::DepartmentData> departments;
  std::vector<int64_t> ids;
  // 991 identifiers, 0 to 990, are one more than a batch of 990 holds.
  for (int i = 0; i < 991; ++i) {
    orb::DepartmentData d;
    d.departmentId = static_cast<uint64_t>(i);
    d.userDomainNiid = "dom";
    departments.push_back(d);
    ids.push_back(i);
  }
  ASSERT_TRUE(InsertAll(Ctx(), kDepartment, departments));
  // The identifier beyond the first batch must be found as well, and no row may be counted twice.
  EXPECT_EQ(Count(Ctx(), kDepartment, In("departmentId", ids)), 991u);
  // Drops only the last identifier, which leaves a list of exactly one full batch, now joined with
  // a second condition.
  ids.resize(990);
  EXPECT_EQ(Select(Ctx(), kDepartment, {In("departmentId", ids) && Is("userDomainNiid", OptText("dom"))}).size(), 990u);
}

TEST_F(StoreQueryTest, LongChainsOfOneOperatorStayFlat) {
  // A chain of 500 terms of one operator parses (SQLite's parser refuses
  // parentheses nested that deep; its expression depth of 1000 still bounds
  // a chain, so long lists go through In), mixed chains keep their grouping.
  AddChats({OptText("a"), OptText("b"), OptText("c")});
  Where any, all;
  for (int i = 0; i < 500; ++i) {
    // The first round assigns instead of joining, since a default Where stands for no predicate.
    any = i == 0 ? Is("strChatJid", OptText("x" + std::to_string(i))) : any || Is("strChatJid", OptText("x" + std::to_string(i)));
    all = i == 0 ? NotNull("strChatJid") : all && NotNull("strChatJid");
  }
  EXPECT_TRUE(Jids(any).empty()) << Ctx().lastError();
  // An empty result could also come from a statement that failed. Adding one term that matches
  // shows that the long chain really ran.
  EXPECT_EQ(Jids(any || Is("strChatJid", OptText("c1"))), (std::vector<std::string>{"c1"})) << Ctx().lastError();
  EXPECT_EQ(Jids(all).size(), 3u) << Ctx().lastError();
  EXPECT_EQ(Jids((Is("strChatJid", OptText("c0")) || Is("strChatJid", OptText("c2"))) && all),
            (std::vector<std::string>{"c0", "c2"}));
  // Row c2 holds "c", not "b", so the right side is false and c0 remains. Grouped the other way,
  // as (c0 or c2) and "b", nothing would be found.
  EXPECT_EQ(Jids(Is("strChatJid", OptText("c0")) || (Is("strChatJid", OptText("c2")) && Is("strMsgInfo", OptText("b")))),
            (std::vector<std::string>{"c0"}));
}

TEST_F(StoreQueryTest, ShadowColumnsFollowEveryWrite) {
  AddChats({OptText("Hello")});
  EXPECT_EQ(Jids(ContainsCD("strMsgInfo", OptText("hello"))).size(), 1u);
  // Only the text column is named here, yet the folded copy that ContainsCD searches must change
  // with it: the old word is gone and the new one is found.
  ASSERT_EQ(SetColumns(Ctx(), kChat, {}, {{"strMsgInfo", Value(std::string("Grüße"))}}), 1);
  EXPECT_TRUE(Jids(ContainsCD("strMsgInfo", OptText("hello"))).empty());
  EXPECT_EQ(Jids(ContainsCD("strMsgInfo", OptText("GRUSSE"))).size(), 1u);  // ß folds to ss
  orb::ChatData c;
  c.strChatJid = "c0";
  c.strMsgInfo = "Ça va";
  // Writing a whole record must renew the folded copy too; "Ça va" folds to "ca va", which "ca*"
  // matches.
  ASSERT_EQ(UpdateAll(Ctx(), kChat, c, Is("strChatJid", OptText("c0"))), 1);
  EXPECT_EQ(Jids(LikeCD("strMsgInfo", OptText("ca*"))).size(), 1u);
  EXPECT_EQ(Fold("ÀÉÎ Straße"), "aei strasse");
}

TEST_F(StoreQueryTest, SortingPagingAndDelete) {
  AddChats({OptText("b"), OptText("a"), OptText("c"), OptText("a")});
  Fetch f;
  f.sortKey = "strMsgInfo";
  f.ascending = false;
  std::vector<std::string> order;
  for (const auto& c : Select(Ctx(), kChat, f)) order.push_back(*c.strChatJid);
  // Descending by text gives c, b, a, a. The two equal texts come out with the later row, c3,
  // before c1.
  EXPECT_EQ(order, (std::vector<std::string>{"c2", "c0", "c3", "c1"}));
  f.offset = 1;
  f.limit = 2;
  EXPECT_EQ(Select(Ctx(), kChat, f).size(), 2u);
  // Four rows are stored, so an offset of 4 lies just past the last one and gives an empty page
  // rather than an error.
  f.offset = 4;
  EXPECT_TRUE(Select(Ctx(), kChat, f).empty());
  f.sortKey = "nope";
  EXPECT_TRUE(Select(Ctx(), kChat, f).empty());
  // The offset of 4 would give an empty result by itself, so the error text is what shows that the
  // unknown sort key was refused.
  EXPECT_FALSE(Ctx().lastError().empty());
  EXPECT_EQ(Delete(Ctx(), kChat, Is("strMsgInfo", OptText("a"))), 2);
  EXPECT_EQ(Delete(Ctx(), kChat, Is("strMsgInfo", OptText("zz"))), 0);
  // Rows c0 and c2 are left, so the sum is 0 + 2. With the deleted rows it would be 6.
  EXPECT_EQ(Sum(Ctx(), kChat, "nContextID", {}), 2);
}

TEST_F(StoreQueryTest, TransactionsCommitOrRollBackAndNest) {
  {
    Transaction tx(Ctx());
    ASSERT_TRUE(tx.began());
    AddChats({OptText("kept")});
    {
      // The inner transaction leaves its scope without a commit, which must undo only its own row;
      // the outer one can still commit "kept".
      Transaction inner(Ctx());
      ASSERT_TRUE(inner.began());
      orb::ChatData c;
      c.strChatJid = "gone";
      ASSERT_TRUE(Insert(Ctx(), kChat, c));
    }  // rolled back
    EXPECT_TRUE(tx.commit());
  }
  EXPECT_EQ(Jids({}), std::vector<std::string>{"c0"});
  {
    // With no commit, the end of the scope rolls back. The dropped row would also be named c0, so
    // the rows are counted instead of compared by name.
    Transaction tx(Ctx());
    AddChats({OptText("dropped")});
  }
  EXPECT_EQ(Count(Ctx(), kChat, {}), 1u);
}

// Transactions one after another on the connection, each its own begin and
// end: committed, rolled back, nested in one rolled back or committed.
TEST_F(StoreQueryTest, TransactionsOneAfterAnother) {
  for (int i = 0; i < 40; ++i) {
    Transaction tx(Ctx());
    ASSERT_TRUE(tx.began()) << i;
    orb::ChatData c;
    c.strChatJid = "n" + std::to_string(i);
    ASSERT_TRUE(Insert(Ctx(), kChat, c));
    // Even rounds commit and odd ones roll back at the end of the scope, so 20 of the 40 rows
    // stay. The next round can begin only if the previous transaction has really ended.
    if (i % 2 == 0) {
      ASSERT_TRUE(tx.commit()) << i;
    }
  }
  EXPECT_EQ(Count(Ctx(), kChat, {}), 20u);
  for (int i = 0; i < 4; ++i) {
    Transaction outer(Ctx());
    ASSERT_TRUE(outer.began());
    {
      Transaction inner(Ctx());
      ASSERT_TRUE(inner.began());
      orb::ChatData c;
      c.strChatJid = "inner" + std::to_string(i);
      ASSERT_TRUE(Insert(Ctx(), kChat, c));
      ASSERT_TRUE(inner.commit());
      EXPECT_FALSE(inner.commit()) << "once only";
    }
    // The inner commit is final only if the outer one commits as well. Rounds 1 and 3 do, which
    // adds two rows to the 20; "inner0" is lost although its own transaction was committed.
    if (i % 2 == 1) {
      ASSERT_TRUE(outer.commit());
    }
  }
  EXPECT_EQ(Count(Ctx(), kChat, {}), 22u);
  EXPECT_EQ(Count(Ctx(), kChat, Is("strChatJid", OptText("inner1"))), 1u);
  EXPECT_EQ(Count(Ctx(), kChat, Is("strChatJid", OptText("inner0"))), 0u);
}

}  // namespace
}  // namespace orbstoretest
