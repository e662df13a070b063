// The contacts store on a real store file: the copy, the look-ups, the
// update, the delete rules and their log lines.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "mtc/platform/dispatch.h"
#include "orb/store/contactstore.h"
#include "orb/store/storehub.h"
#include "store_fixture.h"

namespace orbstore_contact_test {

using orb::ContactData;
using orb::ContactEntityController;
using orb::OptText;

// Arguments left out stay nullopt, meaning missing, which the store keeps apart from an empty
// string. The order is jid, name, extNum, so a contact with an extNum but no name needs an
// explicit std::nullopt in the middle, as in Contact("zz@orb", std::nullopt, "2").
ContactData Contact(OptText jid, OptText name = std::nullopt, OptText extNum = std::nullopt) {
  ContactData c;
  c.jid = std::move(jid);
  c.name = std::move(name);
  c.extNum = std::move(extNum);
  return c;
}

// A contact with every field set.
ContactData FullContact() {
  ContactData c;
  c.brief = "brief";
  c.bChoseMark = 1;
  c.department = "研发部";
  c.deviceType = "PC";
  c.e164 = "1234567";
  c.email = "li@orb.example";
  c.extNum = "801";
  c.groupId = "g1";
  c.bMaxAudio = 2;
  c.bMaxVideo = 3;
  c.bWeiboInfo = 1;
  c.jid = "li@orb";
  c.name = "李四";
  c.markName = "老李";
  c.memId = "m1";
  // A zero that is set must read back as zero, not as missing.
  c.bOfflineMsgOver = 0;
  c.phoneNo = "+86 10 1234";
  c.portrait32 = orb::Bytes{1, 2};
  c.portrait40 = orb::Bytes{3};
  c.portrait40URL = "http://p/40";
  // The zero bytes at both ends make the copy test fail if the blob is cut at a zero or handled as
  // text.
  c.portrait64 = orb::Bytes{0, 4, 0};
  c.portrait128 = orb::Bytes{5};
  c.portrait256 = orb::Bytes{6};
  c.portrait256URL = "http://p/256";
  c.seat = "A1";
  c.sort = "L";
  c.sortMarkNamePinyin = "laoli";
  c.sortNamePinyin = "lisi";
  c.state = 1;
  c.userDomainNiid = "d1";
  c.userDomainName = "Domain";
  c.niid = "n1";
  c.account = "li";
  c.ipAddress = "10.0.0.1";
  // These five flags are not stored. They are true here so that the copy test can see them come
  // back false.
  c.hasHistory = true;
  c.isEnableVideo = true;
  c.isEnableLive = true;
  c.isEnablePlay = true;
  c.isFriend = true;
  return c;
}

std::vector<std::string> Jids(const std::optional<std::vector<ContactData>>& list) {
  std::vector<std::string> out;
  if (!list) return {"<no list>"};
  for (const auto& c : *list) out.push_back(c.jid.value_or("<none>"));
  return out;
}

// Each test starts with the store of alice@orb open and passes &Ctx() to the controller. The tests
// for null connections pass nullptr instead.
class ContactStoreTest : public orbstoretest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    OpenStore("alice@orb");
  }
  // Inserts in the given order, then clears the log so that a test sees only the lines of its own
  // calls. A failed ASSERT_TRUE leaves just this helper, before the log is cleared; the calling
  // test carries on.
  void Store(const std::vector<ContactData>& contacts) {
    for (const auto& c : contacts) ASSERT_TRUE(ContactEntityController::insertContact(c, &Ctx()));
    ClearLog();
  }
  std::vector<std::string> StoredJids() { return Jids(ContactEntityController::selectAllContacts(&Ctx())); }
};

TEST_F(ContactStoreTest, InsertedContactReadsBackWithoutItsUnstoredFlags) {
  const ContactData full = FullContact();
  ASSERT_TRUE(ContactEntityController::insertContact(full, &Ctx()));
  EXPECT_EQ(LogLines(), std::vector<std::string>{"insertContact:保存成功"});

  auto back = ContactEntityController::selectContactByJid("li@orb", &Ctx());
  ASSERT_TRUE(back.has_value());
  // The expected contact is the inserted one with the unstored flags reset. The comparison runs
  // over ContactData::fields(), so a field not listed there is not checked, and the message names
  // the field that differs.
  ContactData expected = full;
  expected.hasHistory = expected.isEnableVideo = expected.isEnableLive = expected.isEnablePlay =
      expected.isFriend = false;
  for (const auto& f : ContactData::fields())
    EXPECT_EQ(f.get(*back), f.get(expected)) << "field " << f.name;
  // Reading logs nothing either: the unstored fields are known in advance.
  EXPECT_EQ(LogLines(), std::vector<std::string>{"insertContact:保存成功"});
}

// The two contacts differ in what they lack: b has no niid but an empty e164 and email, while a
// has all three set. This separates a missing key from an empty one. A nullopt niid finds b and ""
// finds nobody; for e164 it is the reverse, "" finds b and nullopt finds nobody.
TEST_F(ContactStoreTest, LookupsCompareExactlyAndMissingMatchesMissing) {
  ContactData a = Contact("a@orb", "A");
  a.e164 = "100";
  a.niid = "N-a";
  a.email = "A@orb.example";
  ContactData b = Contact("b@orb", "B");
  b.e164 = "";
  b.email = "";  // no niid
  Store({a, b});

  struct Row {
    const char* what;
    std::optional<ContactData> (*lookup)(const OptText&, orb::store::Context*);
    OptText key;
    OptText expectedJid;  // nullopt: nothing found
  };
  const Row rows[] = {
      {"jid", &ContactEntityController::selectContactByJid, "a@orb", "a@orb"},
      {"jid other case", &ContactEntityController::selectContactByJid, "A@orb", std::nullopt},
      {"e164", &ContactEntityController::selectContactByE164, "100", "a@orb"},
      {"e164 part", &ContactEntityController::selectContactByE164, "10", std::nullopt},
      {"e164 empty", &ContactEntityController::selectContactByE164, "", "b@orb"},
      {"e164 missing", &ContactEntityController::selectContactByE164, std::nullopt, std::nullopt},
      {"niid", &ContactEntityController::selectContactByNiid, "N-a", "a@orb"},
      {"niid missing", &ContactEntityController::selectContactByNiid, std::nullopt, "b@orb"},
      {"niid empty", &ContactEntityController::selectContactByNiid, "", std::nullopt},
      {"email", &ContactEntityController::selectContactByEmail, "A@orb.example", "a@orb"},
      {"email other case", &ContactEntityController::selectContactByEmail, "a@orb.example", std::nullopt},
      {"email wildcard", &ContactEntityController::selectContactByEmail, "%", std::nullopt},
  };
  for (const Row& row : rows) {
    auto found = row.lookup(row.key, &Ctx());
    // Nothing found is turned into a missing jid so that both outcomes fit one comparison. This
    // works because both stored contacts have a jid.
    EXPECT_EQ(found ? found->jid : OptText(), row.expectedJid) << row.what;
  }
  EXPECT_TRUE(LogLines().empty());
}

// A jid is not unique in the store. The single look-up answers with the contact inserted first,
// the list look-up with both, and an update changes every contact with that jid but logs one line.
TEST_F(ContactStoreTest, TwoContactsWithOneJid) {
  Store({Contact("x@orb", "first"), Contact("y@orb"), Contact("x@orb", "second")});

  auto one = ContactEntityController::selectContactByJid("x@orb", &Ctx());
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->name, OptText("first"));
  EXPECT_EQ(Jids(ContactEntityController::selectContactsByJid("x@orb", &Ctx())),
            (std::vector<std::string>{"x@orb", "x@orb"}));

  EXPECT_TRUE(ContactEntityController::updateContact(Contact("x@orb", "both"), &Ctx()));
  EXPECT_EQ(LogLines(), std::vector<std::string>{"updateContact:保存成功"});
  const auto both = ContactEntityController::selectContactsByJid("x@orb", &Ctx());
  ASSERT_TRUE(both.has_value());
  for (const auto& c : *both) EXPECT_EQ(c.name, OptText("both"));
  // The contact between the two duplicates keeps its missing name, so the update stayed within its
  // jid.
  EXPECT_FALSE(ContactEntityController::selectContactByJid("y@orb", &Ctx())->name.has_value());
}

// An update never inserts: without a match it returns false and the stored list stays as it was.
// The second call has no jid, and no stored contact lacks one, so it finds no match either.
TEST_F(ContactStoreTest, UpdateWithoutMatchAnswersNoSilently) {
  Store({Contact("x@orb", "X")});
  EXPECT_FALSE(ContactEntityController::updateContact(Contact("nobody@orb", "N"), &Ctx()));
  EXPECT_FALSE(ContactEntityController::updateContact(Contact(std::nullopt, "N"), &Ctx()));
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(StoredJids(), std::vector<std::string>{"x@orb"});
}

// An update replaces the whole stored contact instead of merging into it. This one carries only
// jid, name and state, so the stored email, portrait64 and e164 are lost. To change one field, a
// caller must pass all the others along too.
TEST_F(ContactStoreTest, UpdateWritesMissingFieldsAsMissing) {
  ContactData stored = FullContact();
  Store({stored});
  ContactData update = Contact("li@orb", "李四");
  update.state = 5;
  ASSERT_TRUE(ContactEntityController::updateContact(update, &Ctx()));

  auto back = ContactEntityController::selectContactByJid("li@orb", &Ctx());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->state, orb::OptNumber(5));
  EXPECT_FALSE(back->email.has_value());
  EXPECT_FALSE(back->portrait64.has_value());
  EXPECT_FALSE(back->e164.has_value());
  // The search by the old number finds nothing any more.
  EXPECT_FALSE(ContactEntityController::selectContactByE164("1234567", &Ctx()).has_value());
}

// One delete on a freshly filled table: the contact passed in, what must remain and the result
// line.
struct DeleteCase {
  const char* name;
  ContactData given;
  std::vector<std::string> left;  // jids in store order
  const char* logged;             // the first line logged
};

// A stored contact goes if its jid or its extNum matches; if a name is given, its name must match
// as well. Given b@orb / Ann / 3, the jid hits Bob and the extNum hits c@orb, but only c@orb is
// called Ann, so only c@orb goes. Unlike in the look-ups, a missing key matches nothing: the
// stored Ann without jid and extNum survives both cases that give neither.
TEST_F(ContactStoreTest, DeleteRules) {
  // Stored: jid / name / extNum.
  const std::vector<ContactData> stored = {
      Contact("a@orb", "Ann", "1"),
      Contact("b@orb", "Bob", "2"),
      Contact("c@orb", "Ann", "3"),
      Contact(std::nullopt, "Ann", std::nullopt),
  };
  const DeleteCase cases[] = {
      {"no name: by jid", Contact("a@orb"), {"b@orb", "c@orb", "<none>"}, "deleteContactByJidAndExtNum:成功"},
      {"no name: by extNum", Contact("zz@orb", std::nullopt, "2"), {"a@orb", "c@orb", "<none>"},
       "deleteContactByJidAndExtNum:成功"},
      {"no name: jid or extNum", Contact("a@orb", std::nullopt, "3"), {"b@orb", "<none>"},
       "deleteContactByJidAndExtNum:成功"},
      {"name: that name only", Contact("b@orb", "Ann", "3"), {"a@orb", "b@orb", "<none>"},
       "deleteContactByJidAndExtNum:成功"},
      {"name differs", Contact("a@orb", "Bob"), {"a@orb", "b@orb", "c@orb", "<none>"},
       "deleteContactByJidAndExtNum:失败"},
      {"name matches, no key", Contact(std::nullopt, "Ann"), {"a@orb", "b@orb", "c@orb", "<none>"},
       "deleteContactByJidAndExtNum:失败"},
      {"nothing given", Contact(std::nullopt), {"a@orb", "b@orb", "c@orb", "<none>"},
       "deleteContactByJidAndExtNum:失败"},
      {"case differs", Contact("A@orb"), {"a@orb", "b@orb", "c@orb", "<none>"}, "deleteContactByJidAndExtNum:失败"},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one store file, so the table is emptied first; leftovers would show up in
    // the remaining jids.
    ASSERT_GE(orb::store::Delete(Ctx(), orb::store::kContactInfo, orb::store::Where()), 0);
    Store(stored);
    ContactEntityController::deleteContactByJidAndExtNum(c.given, &Ctx());
    EXPECT_EQ(StoredJids(), c.left);
    const auto lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], c.logged);
    // A failure adds the error line (none here: nothing went wrong).
    EXPECT_EQ(lines.size(), std::string(c.logged).ends_with("失败") ? 2u : 1u);
  }
}

// An empty table is a case of its own: a delete without a match in a filled table logs a failure,
// here there is no line at all.
TEST_F(ContactStoreTest, DeleteOnEmptyStoreLogsNothing) {
  ContactEntityController::deleteContactByJidAndExtNum(Contact("a@orb"), &Ctx());
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(ContactStoreTest, FailedSaveIsLoggedWithTheError) {
  Store({Contact("x@orb", "X")});
  // A second connection refuses every write to the table.
  sqlite3* db = nullptr;
  // Triggers are part of the database file, so they also bind the store's own connection after
  // this one is closed. They must come after Store(), whose insert they would refuse.
  ASSERT_EQ(sqlite3_open(StorePath("alice@orb").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TRIGGER refuse_insert BEFORE INSERT ON ContactInfo BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                         "CREATE TRIGGER refuse_update BEFORE UPDATE ON ContactInfo BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                         "CREATE TRIGGER refuse_delete BEFORE DELETE ON ContactInfo BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  EXPECT_FALSE(ContactEntityController::insertContact(Contact("y@orb"), &Ctx()));
  EXPECT_FALSE(ContactEntityController::updateContact(Contact("x@orb", "changed"), &Ctx()));
  // The triggers fire per affected row, so update and delete must name the stored x@orb; with an
  // unknown jid nothing would be refused.
  ContactEntityController::deleteContactByJidAndExtNum(Contact("x@orb"), &Ctx());
  const auto lines = LogLines();
  // Three refused calls log two lines each, the result and then the error with the trigger's text
  // "refused".
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "insertContact:保存失败");
  EXPECT_NE(lines[1].find("insertContact:"), std::string::npos);
  EXPECT_NE(lines[1].find("refused"), std::string::npos);
  EXPECT_EQ(lines[2], "updateContact:保存失败");
  EXPECT_NE(lines[3].find("refused"), std::string::npos);
  EXPECT_EQ(lines[4], "deleteContactByJidAndExtNum:失败");
  EXPECT_NE(lines[5].find("refused"), std::string::npos);
  EXPECT_EQ(StoredJids(), std::vector<std::string>{"x@orb"});
  EXPECT_EQ(ContactEntityController::selectContactByJid("x@orb", &Ctx())->name, OptText("X"));
}

TEST_F(ContactStoreTest, MainThreadCallsWithoutConnectionAreRefused) {
  Store({Contact("a@orb", "A")});
  // Both start with the opposite of the expected answer, so the checks fail if the queued block
  // never ran.
  std::optional<ContactData> found = ContactData();
  bool updated = true;
  mtc::platform::MainQueue::async([&] {
    found = ContactEntityController::selectContactByJid("a@orb", nullptr);
    updated = ContactEntityController::updateContact(Contact("a@orb", "B"), nullptr);
  });
  // The block writes to found and updated by reference, so it has to finish before they are read
  // and before this test returns.
  Drain();
  EXPECT_FALSE(found.has_value());
  EXPECT_FALSE(updated);
  // One refusal line per call, naming the operation.
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("selectContactByJid")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("updateContact")) << lines[1];
  // Reading through the test's own connection shows that the refused update wrote nothing.
  EXPECT_EQ(ContactEntityController::selectContactByJid("a@orb", &Ctx())->name, OptText("A"));
}

// Leaves out OpenStore, so its test begins with no store open.
class ContactStoreClosedTest : public orbstoretest::StoreTest {};

TEST_F(ContactStoreClosedTest, WithoutStoreNothingIsAnsweredOrWritten) {
  // Without a store, a null connection gives false or no value, and the list calls give no list
  // instead of an empty one. No line is logged, unlike the refusals on the main thread.
  EXPECT_FALSE(ContactEntityController::insertContact(Contact("a@orb"), nullptr));
  EXPECT_FALSE(ContactEntityController::updateContact(Contact("a@orb"), nullptr));
  EXPECT_FALSE(ContactEntityController::selectContactByJid("a@orb", nullptr).has_value());
  EXPECT_FALSE(ContactEntityController::selectContactsByJid("a@orb", nullptr).has_value());
  EXPECT_FALSE(ContactEntityController::selectAllContacts(nullptr).has_value());
  EXPECT_FALSE(ContactEntityController::selectContactByE164("1", nullptr).has_value());
  ContactEntityController::deleteContactByJidAndExtNum(Contact("a@orb"), nullptr);
  EXPECT_TRUE(LogLines().empty());

  // Once a store is open, the test thread's own connection is used.
  OpenStore("alice@orb");
  EXPECT_TRUE(ContactEntityController::insertContact(Contact("a@orb"), nullptr));
  EXPECT_TRUE(ContactEntityController::selectContactByJid("a@orb", nullptr).has_value());
}

}  // namespace orbstore_contact_test
