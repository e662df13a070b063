// The roster's searches: the match rule, the roster search and the local
// look-up by number, the platform user search (pages of 6 asked through the
// real contact adapter and client API, answers posted as the client API
// delivers them) and the global search over a temporary store's
// organization users and departments, the roster and the rooms.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "contacts_fixture.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/platform/notification.h"
#include "mtmsg/msgnames.h"
#include "orb/chat/historymodel.h"
#include "orb/contacts/contactsmodel.h"
#include "orb/modelhelpers.h"
#include "orb/pinyin.h"
#include "orb/store/contactoperation.h"
#include "orb/store/contactstore.h"
#include "orb/store/records.h"

namespace contactssearchtest {

using orb::ContactData;
using orb::ContactDataPtr;
using orb::ContactGroupData;
using orb::ContactsModel;
using orb::GlobalSearchData;

// Runs the roster model through its own calls and checks what it then holds and reports. SetUp
// hooks the model's result blocks and the finish notification to counters and lists; a test starts
// a search, drains the queues, then reads the model and those records. Platform answers are zeroed
// records filled by AnswerCondition and AnswerText and posted under the two numbers here, while
// global searches read rows that StoreUsers wrote to the store. Searches run on the model's queue,
// so reading results before DrainAll would see an unfinished state.
constexpr uint32_t kConditionAnswer = 6082;
// Posted by AnswerText only. The two kinds stay apart: while a text search is open, a page posted
// under the other number is not counted.
constexpr uint32_t kTextAnswer = 6088;

// A roster person with both keys the match rule reads: the initials go to sortMarkNamePinyin, the
// full pinyin to sortNamePinyin. The default state 2 sorts ahead of higher numbers, so a test that
// cares about order passes its own.
std::shared_ptr<ContactData> Contact(std::string jid, std::string name, std::string initials, std::string pinyin,
                                     int32_t state = 2) {
  auto c = std::make_shared<ContactData>();
  c->jid = std::move(jid);
  c->name = name;
  c->sort = name;
  c->sortMarkNamePinyin = std::move(initials);
  c->sortNamePinyin = std::move(pinyin);
  c->state = state;
  c->isFriend = true;
  return c;
}

// Zeroes the whole field and then copies at most width - 1 bytes, so the last byte stays zero and
// the text is always terminated: a field of 8 keeps 7 bytes. The cut is by bytes and can split a
// UTF-8 character. The width must be at least 1, as 0 would wrap around.
void SetText(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  std::strncpy(field, text.c_str(), width - 1);
}

// Takes the width from the array's type, so a call cannot pass a wrong one. It binds to real
// arrays only; a plain pointer needs the form above.
template <size_t N>
void SetText(char (&field)[N], const std::string& text) {
  SetText(field, N, text);
}

// A platform account as the answers carry it.
TMTWbParse_Quor_EntUser_Api Account(const std::string& jid, const std::string& name) {
  TMTWbParse_Quor_EntUser_Api u;
  // Fields not set below must read as empty, and a local record starts with whatever the stack
  // held.
  std::memset(&u, 0, sizeof u);
  SetText(u.achJid, jid);
  SetText(u.achEntname, name);
  // The part before "@" names the account: "dave@orb" gives "niid-dave". Without an "@", find
  // returns npos and substr keeps the whole text.
  SetText(u.achNiid, "niid-" + jid.substr(0, jid.find('@')));
  SetText(u.achAccount, jid.substr(0, jid.find('@')));
  SetText(u.achEntmail, jid);
  // The same number for every account, so tests tell entries apart by jid or name, not by number.
  SetText(u.achE164, "0512100000999");
  return u;
}

// Holds one ContactsModel for each test, together with the records of what it reported. The
// helpers that post answers or store rows drain before returning, so their effects can be checked
// at once; direct calls on the model need their own DrainAll.
class ContactsSearchTest : public orbcontactstest::ContactsTest {
 protected:
  void SetUp() override {
    // Leaves SetUp if the base failed, so nothing below works on a half-built fixture.
    ASSERT_NO_FATAL_FAILURE(orbcontactstest::ContactsTest::SetUp());
    contacts = ContactsModel::create();
    // No organization model is given, so the organization users and departments that the global
    // tests find are those written to the store.
    contacts->initWithOrganizationModel(nullptr, rooms_);
    contacts->setSearchContactsEndBlock([this] { ++searchEnds; });
    // The block may run on another thread than the test's, hence the lock around a plain vector.
    // The first flag says the page brought nobody, the second that no further page is due.
    contacts->setQueryContactsResultBlock([this](bool pageEmpty, bool complete) {
      std::lock_guard<std::mutex> g(lock);
      results.push_back({pageEmpty, complete});
    });
    contacts->setGlobalSearchResultBlock([this](bool empty) {
      std::lock_guard<std::mutex> g(lock);
      globalEnds.push_back(empty);
    });
    mtc::platform::NotificationCenter::defaultCenter().addObserver(
        this, "GlobalSearchFinish", [this](const mtc::platform::Notification&) { ++finishNotes; });
    // Drained before clearing, so that requests caused by the set-up itself are already posted and
    // get cleared too. In the other order a late one could be taken for a test's own request.
    DrainAll();
    ClearPosted();
  }
  void TearDown() override {
    // Removed first: the observer's lambda writes to this fixture and must not be called once the
    // fixture is being taken apart. The key is the same pointer that addObserver was given.
    mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The model was handed the base's rooms, so the fixture lets go of it before the base tears
    // down.
    contacts.reset();
    orbcontactstest::ContactsTest::TearDown();
  }

  // The roster: groups in this order with their contacts, filed as the
  // roster load files them.
  void Roster(const std::vector<std::pair<std::string, std::vector<ContactDataPtr>>>& groups) {
    // The change runs inside perform, on the model's own terms, instead of touching its lists from
    // the test thread. The lambda owns a copy of the groups, but the contacts in it are the
    // caller's objects.
    contacts->perform([groups](orb::UserInformationModel& base) {
      // Valid because perform was called on a ContactsModel, so the base reference is that same
      // object.
      auto& m = static_cast<ContactsModel&>(base);
      for (const auto& [sn, list] : groups) {
        auto g = std::make_shared<ContactGroupData>();
        g->groupSn = sn;
        g->groupName = "group " + sn;
        // The group goes in before its contacts, which refer to it by groupSn.
        m.addNewContactGroup(g);
        for (const ContactDataPtr& c : list) {
          // Written into the caller's object. One object listed under two groups would end up with
          // the last group's id, so a person in two groups is passed as two separate contacts.
          c->groupId = sn;
          m.addNewContact(c);
        }
      }
    });
    DrainAll();
  }

  // The found jids in list order. A null entry or one without a jid becomes "", so it still shows
  // in the length and in a comparison.
  std::vector<std::string> SearchedJids() {
    std::vector<std::string> out;
    for (const ContactDataPtr& c : contacts->searchedContactsArray()) out.push_back(c && c->jid ? *c->jid : "");
    return out;
  }

  // Posts one page of a number search. total is the count of all matches on the platform, users
  // only those on this page; the model compares the total with what it holds to decide whether the
  // search is complete.
  void AnswerCondition(uint32_t total, const std::vector<TMTWbParse_Quor_EntUser_Api>& users) {
    auto page = std::make_unique<TMTWBParse_Quor_QueryUsers_Api>();
    std::memset(page.get(), 0, sizeof *page);
    page->dwTotalcount = total;
    page->tUsers.dwUsernum = static_cast<uint32_t>(users.size());
    // The record has room for 10 users, so the copy stops there whatever the caller passes, while
    // dwUsernum above still gives the full size.
    for (size_t i = 0; i < users.size() && i < 10; ++i) page->tUsers.atUser[i] = users[i];
    PostEvent(kConditionAnswer, Rest(), *page);
    DrainAll();
  }

  // Posts one page of a text search. str is the search text the answer repeats, by which the model
  // tells whose page it is. usernum lets a test claim another count than the users it passes, and
  // error makes the answer a failed one.
  void AnswerText(const std::string& str, uint32_t total, const std::vector<TMTWbParse_Quor_EntUser_Api>& users,
                  uint32_t usernum = UINT32_MAX, TRestErrorInfo_Api error = Rest()) {
    auto page = std::make_unique<TMTWbParse_Quor_SearchUsers_Api>();
    std::memset(page.get(), 0, sizeof *page);
    page->dwTotalcount = total;
    SetText(page->achStr, str);
    // UINT32_MAX stands for "not given" and is replaced by the real size; any other value, 0
    // included, goes into the record as it is.
    page->tUsers.dwUsernum = usernum == UINT32_MAX ? static_cast<uint32_t>(users.size()) : usernum;
    for (size_t i = 0; i < users.size() && i < 10; ++i) page->tUsers.atUser[i] = users[i];
    PostEvent(kTextAnswer, error, *page);
    DrainAll();
  }

  // Matches the request's text form. For ("0512100000001", 1, 6) it looks for e164:
  // "0512100000001" inent: 1 startrow: 6 pagesize: 6. inent is 1 for a search inside the company
  // and 0 for one outside.
  bool ExpectConditionQuery(const std::string& e164, int inent, int startrow) {
    return ExpectPosted(ev::Ev_MT_BLL_RestConditionQuery_Req,
                        {{"mt.TMTConditionQuery", "e164: \"" + e164 + "\" inent: " + std::to_string(inent) +
                                                      " startrow: " + std::to_string(startrow) + " pagesize: 6"}});
  }

  // Returns a copy made under the lock, so the caller can compare it while blocks may still add
  // entries.
  std::vector<std::pair<bool, bool>> Results() {
    std::lock_guard<std::mutex> g(lock);
    return results;
  }
  std::vector<bool> GlobalEnds() {
    std::lock_guard<std::mutex> g(lock);
    return globalEnds;
  }

  // Users of the organization in the store (through the store's own
  // operation, as the organization download writes them).
  void StoreUsers(const std::vector<orb::OrganizationUserData>& users) {
    auto op = std::make_shared<orb::ContactOperation>();
    op->operationType = orb::ContactOperationType::kInsertOrganizationUserArray;
    op->organizationInsertArray = users;
    // The block holds a reference to its own operation, so the operation stays alive while the
    // block is kept, even after this function's pointer is gone.
    op->setCompletionBlock([op] {});
    op->startOperation();
    DrainAll();
  }

  // The niid here is built from the whole jid ("niid-zs@orb"), unlike Account, which uses the part
  // before "@". order becomes downloadOrderIndex; the keys are named differently from a contact's,
  // with the initials in sortNamePinyinHead.
  static orb::OrganizationUserData OrgUser(std::string jid, std::string name, std::string initials, std::string pinyin,
                                        uint64_t order) {
    orb::OrganizationUserData u;
    u.jid = jid;
    u.niid = "niid-" + jid;
    u.name = name;
    u.sort = name;
    u.sortNamePinyinHead = std::move(initials);
    u.sortNamePinyin = std::move(pinyin);
    u.email = jid;
    u.userDomainNiid = "domain-1";
    u.departmentId = 3;
    u.downloadOrderIndex = order;
    u.state = 6;
    return u;
  }

  std::vector<std::string> Titles() { return contacts->globalSearchGroupArray(); }

  // Shared, because a test can hand the same model to another owner, as the conversation list test
  // does.
  std::shared_ptr<ContactsModel> contacts;
  // Counts calls of the search-end block. Roster searches, local look-ups and both clear calls
  // raise it; global searches do not.
  std::atomic<int> searchEnds{0};
  // Counts "GlobalSearchFinish". A global search that finds nothing counts too, one that was
  // replaced or cleared before it ran does not.
  std::atomic<int> finishNotes{0};
  // Guards results and globalEnds; the two counters are atomic and need no lock.
  std::mutex lock;
  // One {pageEmpty, complete} pair for each report to the view. {false, false} means entries came
  // and more remain, {true, true} that the search ended with an empty page.
  std::vector<std::pair<bool, bool>> results;
  // One flag for each finished global search, true when nothing was found.
  std::vector<bool> globalEnds;
};

// ---------------------------------------------------------------- the match rule

TEST(ContactsSearchChinese, TheRangeStartsAfterU4E00) {
  // Both ends of the range are excluded: U+4E00 and U+9FFF give false, their inner neighbours
  // U+4E01 and U+9FFE true. One character in the range is enough, as in "zs" followed by 张. The
  // emoji's two UTF-16 halves lie above the range, and bytes that form no whole character count as
  // nothing.
  struct Case {
    const char* text;
    bool chinese;
  } cases[] = {
      {"", false},
      {"zhang", false},
      {"\xE4\xB8\x80", false},            // U+4E00
      {"a\xE4\xB8\x80" "b", false},       // U+4E00 inside Latin text
      {"\xE4\xB8\x81", true},             // U+4E01
      {"\xE5\xBC\xA0", true},             // 张
      {"zs\xE5\xBC\xA0", true},
      {"\xE9\xBF\xBE", true},             // U+9FFE
      {"\xE9\xBF\xBF", false},            // U+9FFF
      {"\xC3\xA9t\xC3\xA9", false},       // été
      {"\xF0\x9F\x98\x80", false},        // an emoji (a surrogate pair in UTF-16)
      {"\xE5\xBC", false},                // a cut character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ContactsModel::isChineseText(c.text), c.chinese);
  }
}

// Pins which field each kind of text is compared with: Chinese text with the name and mark name,
// other text with the pinyin keys and the mail address.
TEST_F(ContactsSearchTest, MatchRuleTable) {
  ContactData c;
  c.name = "\xE5\xBC\xA0\xE4\xB8\x89";  // 张三
  c.markName = "\xE8\x80\x81\xE5\xBC\xA0";  // 老张
  c.sortMarkNamePinyin = "zs";
  c.sortNamePinyin = "zhangsan";
  c.email = "Zhang.San@corp.test";
  // Has only a name, so the last case can match through nothing else.
  ContactData first;  // a name of U+4E00 alone, no keys
  first.name = "\xE4\xB8\x80";
  struct Case {
    const char* typed;
    const ContactData* contact;
    bool match;
  } cases[] = {
      {"\xE5\xBC\xA0", &c, true},          // by the name (and the mark name)
      {"\xE8\x80\x81", &c, true},          // by the mark name only
      {"\xE4\xB8\x89", &c, true},          // by the name only
      {"\xE6\x9D\x8E", &c, false},         // 李
      {"zs", &c, true},                    // the initials
      {"ZS", &c, true},                    // capitals: the keys through the lowered pattern
      {"zhangs", &c, true},                // a run of the full pinyin
      {"angsa", &c, true},
      {"san@corp", &c, true},              // the mail address, lowered
      {"SAN@corp", &c, false},             // a typed capital never matches the mail address
      {"corp.test", &c, true},             // "." taken literally
      {"corpxtest", &c, false},
      {"ls", &c, false},
      {"\xE4\xB8\x80", &first, false},     // U+4E00 is no Chinese text: no name match
  };
  // Builds the arguments as isContactMatchSearchString expects them: the text as typed, the
  // pattern made from its lowered form, and the Chinese flag.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    const std::string typed = k.typed;
    const bool chinese = ContactsModel::isChineseText(typed);
    std::string lowered = typed;
    // Lowers ASCII letters only. The bytes of a multi-byte UTF-8 character lie outside 'A' to 'Z'
    // and pass unchanged.
    for (char& ch : lowered)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    // Chinese text gets no pattern. "ZS" is lowered to "zs" here and so finds the initials, but
    // the typed form is what meets the lowered mail address, which is why "SAN@corp" fails where
    // "san@corp" matches.
    const std::string pattern = chinese ? std::string() : orb::PinyinMatchUtil::keyWordToRegExp(lowered);
    EXPECT_EQ(contacts->isContactMatchSearchString(typed, pattern, chinese, *k.contact), k.match);
  }
}

// ---------------------------------------------------------------- roster search

TEST_F(ContactsSearchTest, RepeatsOnlyWhenAsked) {
  // zs@orb is in both groups with state 5 and zw@orb has state 2, so roster order puts zw first
  // although its group comes last. Li Si has no "z" in either key and must not appear.
  Roster({{"1", {Contact("zs@orb", "Zhang San", "zs", "zhangsan", 5), Contact("ls@orb", "Li Si", "ls", "lisi")}},
          {"2", {Contact("zs@orb", "Zhang San", "zs", "zhangsan", 5), Contact("zw@orb", "Zhao Wu", "zw", "zhaowu")}}});
  contacts->searchContactsByString(std::string("z"), false);
  DrainAll();
  // Once each, in roster order (the online one first).
  EXPECT_EQ(SearchedJids(), (std::vector<std::string>{"zw@orb", "zs@orb"}));
  EXPECT_EQ(searchEnds.load(), 1);

  // A second search replaces the first one's hits: three entries now, not five.
  contacts->searchContactsByString(std::string("z"), true);
  DrainAll();
  EXPECT_EQ(SearchedJids(), (std::vector<std::string>{"zw@orb", "zs@orb", "zs@orb"}));
  EXPECT_EQ(searchEnds.load(), 2);
}

// Results are sorted by the search itself, across groups, and do not just follow the lists.
TEST_F(ContactsSearchTest, ResultsInRosterOrderWhateverTheListsHold) {
  // Lists filed in load order (before the presence load sorts them).
  auto group = std::make_shared<ContactGroupData>();
  group->groupSn = "1";
  auto other = std::make_shared<ContactGroupData>();
  other->groupSn = "2";
  // State 6 would sort last, yet the device type "TEL" brings this contact to the front.
  auto tel = Contact("tel@orb", "Zed", "z", "zed", 6);
  tel->deviceType = "TEL";
  // The arrays are set whole, so the lists hold exactly the order written here: b, a in one group
  // and c, tel in the other. The result is tel, then a, c, b by their states 2, 3, 6.
  contacts->setContactGroupArray({group, other});
  contacts->setContactsDictionary({{"1", {Contact("b@orb", "Zb", "zb", "zb", 6),  //
                                           Contact("a@orb", "Za", "za", "za", 2)}},
                                   {"2", {Contact("c@orb", "Zc", "zc", "zc", 3), tel}}});
  contacts->searchContactsByString(std::string("z"), false);
  DrainAll();
  EXPECT_EQ(SearchedJids(), (std::vector<std::string>{"tel@orb", "a@orb", "c@orb", "b@orb"}));
}

TEST_F(ContactsSearchTest, ClearEndsThePlatformSearch) {
  Roster({{"1", {Contact("zs@orb", "Zhang San", "zs", "zhangsan")}}});
  contacts->queryUserByString("zhang");
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestUserListByStr_Req));
  // Set to false on purpose, so that finding it true after the clear proves that the clear resets
  // it.
  contacts->setIsQueryInCompany(false);
  contacts->searchContactsByString(std::string("zs"), false);
  DrainAll();
  ASSERT_EQ(SearchedJids().size(), 1u);

  // Clearing drops the hits, the query text and the in-company flag in one go, and reports an end
  // of its own: the second after the roster search's.
  contacts->clearSearchContacts();
  DrainAll();
  EXPECT_TRUE(SearchedJids().empty());
  EXPECT_FALSE(contacts->queryString().has_value());
  EXPECT_TRUE(contacts->isQueryInCompany());
  EXPECT_EQ(searchEnds.load(), 2);
  // The answer of the ended search is dropped.
  AnswerText("zhang", 1, {Account("a@orb", "A")});
  EXPECT_TRUE(SearchedJids().empty());
  EXPECT_TRUE(Results().empty());
}

TEST_F(ContactsSearchTest, LocalLookUpByNumber) {
  auto zs = Contact("zs@orb", "Zhang San", "zs", "zhangsan");
  zs->e164 = "0512100000001";
  Roster({{"1", {zs, Contact("ls@orb", "Li Si", "ls", "lisi")}}});
  contacts->queryLocalContactInfoByE164("0512100000001");
  // Asking for the same number again keeps the earlier hit and adds to it, so the person is listed
  // twice.
  contacts->queryLocalContactInfoByE164("0512100000001");
  DrainAll();
  EXPECT_EQ(SearchedJids(), (std::vector<std::string>{"zs@orb", "zs@orb"}));  // appended
  // A different number empties the list first, even though it finds nobody. The miss still reports
  // an end, which makes three for three calls.
  contacts->queryLocalContactInfoByE164("0512100000002");
  DrainAll();
  EXPECT_TRUE(SearchedJids().empty());
  EXPECT_EQ(searchEnds.load(), 3);
}

// ---------------------------------------------------------------- platform search

TEST_F(ContactsSearchTest, NextPageFromTheHeldCount) {
  // Every test here that expects a posted page to count makes this call first and drains, before
  // its query goes out.
  contacts->registerNotificationsInContactsModel();
  DrainAll();
  contacts->queryUserInfoByE164("0512100000001");
  DrainAll();
  EXPECT_TRUE(ExpectConditionQuery("0512100000001", 1, 0));
  std::vector<TMTWbParse_Quor_EntUser_Api> page;
  for (int i = 0; i < 6; ++i) page.push_back(Account("u" + std::to_string(i) + "@orb", "U" + std::to_string(i)));
  // 6 of 8 are held after this page, so the search stays open and reports {false, false}.
  AnswerCondition(8, page);
  EXPECT_EQ(SearchedJids().size(), 6u);
  EXPECT_EQ(Results(), (std::vector<std::pair<bool, bool>>{{false, false}}));

  // The offset is the number of entries already held, here 6. The next two make 8, equal to the
  // total, so the search completes and its query string is dropped.
  contacts->queryUserInfoByE164("0512100000001");  // the same number: the next page
  DrainAll();
  EXPECT_TRUE(ExpectConditionQuery("0512100000001", 1, 6));
  AnswerCondition(8, {Account("u6@orb", "U6"), Account("u7@orb", "U7")});
  EXPECT_EQ(SearchedJids().size(), 8u);
  EXPECT_EQ(Results().back(), std::make_pair(false, true));
  EXPECT_FALSE(contacts->queryString().has_value());  // complete

  contacts->queryUserInfoByE164("0512100000002");  // another number: from 0, an empty list
  DrainAll();
  EXPECT_TRUE(ExpectConditionQuery("0512100000002", 1, 0));
  EXPECT_TRUE(SearchedJids().empty());
}

// An empty answer for a 13-digit number is not final: the model asks once more with inent 0 before
// it reports anything.
TEST_F(ContactsSearchTest, ThirteenDigitsRetriedOutside) {
  contacts->registerNotificationsInContactsModel();
  DrainAll();
  contacts->queryUserInfoByE164("0512100000001");
  DrainAll();
  EXPECT_TRUE(ExpectConditionQuery("0512100000001", 1, 0));
  AnswerCondition(0, {});
  // Nobody inside: once more outside, the view not told.
  EXPECT_TRUE(ExpectConditionQuery("0512100000001", 0, 0));
  EXPECT_TRUE(Results().empty());
  EXPECT_FALSE(contacts->isQueryInCompany());
  // The outside answer is empty as well. Only now is the view told, once, and no third request
  // follows.
  AnswerCondition(0, {});
  EXPECT_EQ(Results(), (std::vector<std::pair<bool, bool>>{{true, true}}));
  ExpectNothingPosted();

  // Another length: true and true at once.
  contacts->queryUserInfoByE164("05121");
  DrainAll();
  EXPECT_TRUE(ExpectConditionQuery("05121", 1, 0));
  AnswerCondition(0, {});
  EXPECT_EQ(Results().size(), 2u);
  EXPECT_EQ(Results().back(), std::make_pair(true, true));
  ExpectNothingPosted();
}

TEST_F(ContactsSearchTest, OutsideFindsSetsInCompanyAgain) {
  contacts->registerNotificationsInContactsModel();
  DrainAll();
  contacts->queryUserInfoByE164("0512100000001");
  DrainAll();
  // Removes the first, inside request, so the one checked below has to be the retry.
  ClearPosted();
  AnswerCondition(0, {});
  EXPECT_TRUE(ExpectConditionQuery("0512100000001", 0, 0));
  // A hit outside ends the search and sets the in-company flag back to true, so a later search
  // starts inside again.
  AnswerCondition(1, {Account("far@orb", "Far")});
  EXPECT_TRUE(contacts->isQueryInCompany());
  EXPECT_EQ(SearchedJids(), (std::vector<std::string>{"far@orb"}));
  EXPECT_EQ(Results(), (std::vector<std::pair<bool, bool>>{{false, true}}));
}

TEST_F(ContactsSearchTest, TextPagesCountOnlyForTheSearchInProgress) {
  contacts->registerNotificationsInContactsModel();
  DrainAll();
  // Pages are tried in turn against no search, another text, the wrong kind of answer and a page
  // nobody asked for. Each must leave both the list and the reports as they were.
  AnswerText("zhang", 1, {Account("x@orb", "X")});  // no search
  EXPECT_TRUE(Results().empty());

  contacts->queryUserByString("zhang");
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestUserListByStr_Req,
                           {{"mt.TMTUserListByStr", std::string("username: \"") + kLoginE164 +
                                                        "\" str: \"zhang\" startrow: 0 pagesize: 6"}}));
  AnswerText("li", 1, {Account("x@orb", "X")});  // another text's page
  EXPECT_TRUE(Results().empty());
  EXPECT_TRUE(SearchedJids().empty());
  AnswerCondition(1, {Account("y@orb", "Y")});  // a number search's page
  EXPECT_TRUE(Results().empty());

  // Two of three are held, so the search stays open with no request under way.
  AnswerText("zhang", 3, {Account("a@orb", "A"), Account("b@orb", "B")});
  EXPECT_EQ(SearchedJids(), (std::vector<std::string>{"a@orb", "b@orb"}));
  EXPECT_EQ(Results(), (std::vector<std::pair<bool, bool>>{{false, false}}));
  // The text is right, but the page before it has already been answered and no new one requested,
  // so it is dropped.
  AnswerText("zhang", 3, {Account("c@orb", "C")});  // not asked for
  EXPECT_EQ(SearchedJids().size(), 2u);

  // Repeating the text asks for the next page. startrow is 2, the count held, not 6, the page
  // size; a short page therefore skips nobody.
  contacts->queryUserByString("zhang");
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestUserListByStr_Req,
                           {{"mt.TMTUserListByStr", "str: \"zhang\" startrow: 2 pagesize: 6"}}));
  AnswerText("zhang", 3, {Account("c@orb", "C")});
  EXPECT_EQ(Results().back(), std::make_pair(false, true));
  EXPECT_FALSE(contacts->queryString().has_value());
}

TEST_F(ContactsSearchTest, PagesBoundedByTheRecord) {
  contacts->registerNotificationsInContactsModel();
  DrainAll();
  contacts->queryUserByString("a");
  DrainAll();
  std::vector<TMTWbParse_Quor_EntUser_Api> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(Account("p" + std::to_string(i) + "@orb", "P"));
  // Asked for 6, the answer carries 10 and claims 5000. The model must read no further than the 10
  // slots the record has, or it would run past its end.
  AnswerText("a", 100, ten, 5000);  // a count past the record's 10
  EXPECT_EQ(SearchedJids().size(), 10u);
}

// The model must remember the text as sent. Comparing the answer with the text as typed would drop
// the page, since the platform repeats the cut form.
TEST_F(ContactsSearchTest, ALongTextIsSentCutAndItsAnswerCounts) {
  contacts->registerNotificationsInContactsModel();
  DrainAll();
  std::string text, cut;
  // 11 characters of 3 bytes make 33. A cut at exactly 32 would leave two bytes of the last
  // character, so the cut goes back to 10 characters, 30 bytes.
  for (int i = 0; i < 11; ++i) text += "\xE5\xBC\xA0";  // 33 bytes
  for (int i = 0; i < 10; ++i) cut += "\xE5\xBC\xA0";   // the whole characters within 32
  contacts->queryUserByString(text);
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestUserListByStr_Req,
                           {{"mt.TMTUserListByStr", "str: \"" + cut + "\" startrow: 0 pagesize: 6"}}));
  AnswerText(cut, 1, {Account("z@orb", "Z")});
  EXPECT_EQ(SearchedJids(), (std::vector<std::string>{"z@orb"}));
  EXPECT_EQ(Results(), (std::vector<std::pair<bool, bool>>{{false, true}}));
}

TEST_F(ContactsSearchTest, EmptyOrFailedTextPageEndsTheSearch) {
  contacts->registerNotificationsInContactsModel();
  DrainAll();
  contacts->queryUserByString("nobody");
  DrainAll();
  // An empty page with a total of 0 ends a text search at once; there is no outside retry as for
  // 13-digit numbers.
  AnswerText("nobody", 0, {});
  EXPECT_EQ(Results(), (std::vector<std::pair<bool, bool>>{{true, true}}));

  contacts->queryUserByString("broken");
  DrainAll();
  // The error code has to end the search, since the record's text does not name it. Were the
  // failure skipped as another search's page, the view would wait on.
  AnswerText("", 0, {}, 0, Rest(20001));  // a failed answer carries a zero record
  EXPECT_EQ(Results().size(), 2u);
  EXPECT_EQ(Results().back(), std::make_pair(true, true));
  EXPECT_FALSE(contacts->queryString().has_value());
}

// An answer's entry is built from the best record at hand: the user's own, then the roster's, then
// the store's, and a new one only when none of these knows the jid.
TEST_F(ContactsSearchTest, EntriesOfAnAnswer) {
  auto friendContact = Contact("bob@orb", "Bob", "bob", "bob", 2);
  Roster({{"1", {friendContact}}});
  ContactData stored;
  stored.jid = "carol@orb";
  stored.name = "Carol";
  stored.brief = "stored brief";
  // Stored through the store's operation.
  auto op = std::make_shared<orb::ContactOperation>();
  op->operationType = orb::ContactOperationType::kUpdateOrInsertContact;
  // The operation gets its own copy of the record, so the local one can end with the test.
  op->contactData = std::make_shared<ContactData>(stored);
  op->setCompletionBlock([op] {});
  op->startOperation();
  DrainAll();

  contacts->registerNotificationsInContactsModel();
  DrainAll();
  contacts->queryUserByString("o");
  DrainAll();
  // Four accounts, one for each source. The names match the local records, so the brief, the state
  // and the friend flag are what tell the sources apart.
  AnswerText("o", 4,
             {Account(kLoginJid, "Alice"), Account("bob@orb", "Bob"), Account("carol@orb", "Carol"),
              Account("dave@orb", "Dave")});
  const std::vector<ContactDataPtr> list = contacts->searchedContactsArray();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0]->jid, std::optional<std::string>(kLoginJid));  // the user's own record
  EXPECT_EQ(list[0]->name, std::optional<std::string>(kLoginName));
  EXPECT_TRUE(list[0]->isFriend);
  EXPECT_EQ(list[1]->jid, std::optional<std::string>("bob@orb"));  // the roster's copy
  EXPECT_TRUE(list[1]->isFriend);
  EXPECT_EQ(list[1]->state, std::optional<int32_t>(2));
  EXPECT_EQ(list[2]->brief, std::optional<std::string>("stored brief"));  // the stored person
  EXPECT_FALSE(list[2]->isFriend);
  // No state was set on the stored person; entries from outside the roster get 6.
  EXPECT_EQ(list[2]->state, std::optional<int32_t>(6));
  EXPECT_EQ(list[3]->name, std::optional<std::string>("Dave"));  // a new record
  EXPECT_EQ(list[3]->niid, std::optional<std::string>("niid-dave"));
  EXPECT_FALSE(list[3]->isFriend);
  EXPECT_EQ(list[3]->state, std::optional<int32_t>(6));
}

// ---------------------------------------------------------------- global search

TEST_F(ContactsSearchTest, GlobalSearchUsersAndRooms) {
  // "zs" is found in the initials "zs" and "zsf" but not in "ls", which gives two users for the
  // first search.
  StoreUsers({OrgUser("zs@orb", "\xE5\xBC\xA0\xE4\xB8\x89", "zs", "zhangsan", 1),
              OrgUser("ls@orb", "\xE6\x9D\x8E\xE5\x9B\x9B", "ls", "lisi", 2),
              OrgUser("zsf@orb", "\xE5\xBC\xA0\xE4\xB8\x89\xE4\xB8\xB0", "zsf", "zhangsanfeng", 3)});
  rooms_->addRoom(Room("room-1@conf", "zs team"));
  rooms_->addRoom(Room("room-2@conf", "other"));

  // Capitals find the lower-case keys and the room name alike.
  contacts->globalSearchByString("ZS");
  DrainAll();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"联系人", "讨论组"}));
  // Sections are addressed by their place among the titles, users first and rooms second. A kind
  // without hits gets no section, so an index has no fixed meaning.
  const auto users = contacts->globalSearchSectionsArrayBySectionIndex(0);
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0]->type, GlobalSearchData::kOrganizationUser);
  EXPECT_EQ(std::get<std::shared_ptr<orb::OrganizationUserData>>(users[0]->data)->jid,
            std::optional<std::string>("zs@orb"));
  const auto room = contacts->getGlobalSearchDataBySectionIndex(1, 0);
  ASSERT_TRUE(room);
  EXPECT_EQ(room->type, GlobalSearchData::kChatroom);
  EXPECT_EQ(std::get<std::shared_ptr<orb::ChatroomData>>(room->data)->roomId,
            std::optional<std::string>("room-1@conf"));
  EXPECT_EQ(finishNotes.load(), 1);
  EXPECT_EQ(GlobalEnds(), (std::vector<bool>{false}));

  // Out of range.
  EXPECT_TRUE(contacts->globalSearchSectionsArrayBySectionIndex(2).empty());
  // Entry 1 is one past the only room, and section 5 does not exist. Both give a null pointer, as
  // an unknown section gives an empty list.
  EXPECT_FALSE(contacts->getGlobalSearchDataBySectionIndex(1, 1));
  EXPECT_FALSE(contacts->getGlobalSearchDataBySectionIndex(5, 0));

  // A Chinese text: by the name, no expression.
  contacts->globalSearchByString("\xE4\xB8\x89\xE4\xB8\xB0");
  DrainAll();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"联系人"}));
  ASSERT_EQ(contacts->globalSearchSectionsArrayBySectionIndex(0).size(), 1u);

  // Clearing calls the search-end block. The count of 1 shows that the two global searches before
  // it did not.
  contacts->clearGlobalSearchResult();
  DrainAll();
  EXPECT_TRUE(Titles().empty());
  EXPECT_EQ(searchEnds.load(), 1);
}

TEST_F(ContactsSearchTest, GlobalSearchFindingNothing) {
  // Finding nothing is still a finish: the notification comes once and the block gets true, so a
  // waiting view can stop.
  contacts->globalSearchByString("qqq");
  DrainAll();
  EXPECT_TRUE(Titles().empty());
  EXPECT_EQ(finishNotes.load(), 1);
  EXPECT_EQ(GlobalEnds(), (std::vector<bool>{true}));
}

TEST_F(ContactsSearchTest, ANewGlobalSearchDropsTheOldOne) {
  StoreUsers({OrgUser("zs@orb", "Z", "zs", "zhangsan", 1), OrgUser("ls@orb", "L", "ls", "lisi", 2)});
  contacts->globalSearchByString("zs");
  // Started before the first search is drained, so the first must neither add its hits nor post
  // its finish. The single note and the single user "ls@orb" show both.
  contacts->globalSearchByString("ls");
  DrainAll();
  const auto users = contacts->globalSearchSectionsArrayBySectionIndex(0);
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(std::get<std::shared_ptr<orb::OrganizationUserData>>(users[0]->data)->jid,
            std::optional<std::string>("ls@orb"));
  EXPECT_EQ(finishNotes.load(), 1);

  contacts->globalSearchByString("zs");
  // The clear overtakes the search started just before it. The finish count stays at 1, so a
  // cleared search ends without a notification.
  contacts->clearGlobalSearchResult();
  DrainAll();
  EXPECT_TRUE(Titles().empty());
  EXPECT_EQ(finishNotes.load(), 1);
}

TEST_F(ContactsSearchTest, GlobalRosterAndDepartmentSteps) {
  // zs@orb is in two groups, to check that the global roster step lists a person once, like a
  // roster search without repeats.
  Roster({{"1", {Contact("zs@orb", "Zhang San", "zs", "zhangsan")}},
          {"2", {Contact("zs@orb", "Zhang San", "zs", "zhangsan"), Contact("ls@orb", "Li Si", "ls", "lisi")}}});
  StoreUsers({OrgUser("zs2@orb", "Z", "zs", "zhangsi", 1)});

  // This entry point looks through the roster first and then goes on to the stored users; both
  // kinds share one section, with the roster's hits in front.
  contacts->globalSearchLocalContactByString(std::string("zs"));
  DrainAll();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"联系人"}));
  const auto hits = contacts->globalSearchSectionsArrayBySectionIndex(0);
  ASSERT_EQ(hits.size(), 2u);  // the roster person once, then the stored user
  EXPECT_EQ(hits[0]->type, GlobalSearchData::kContact);
  EXPECT_EQ(hits[1]->type, GlobalSearchData::kOrganizationUser);
  EXPECT_EQ(finishNotes.load(), 1);

  orb::DepartmentData d;
  d.name = "Sales";
  d.departmentId = 7;
  d.userDomainNiid = "domain-1";
  auto op = std::make_shared<orb::ContactOperation>();
  op->operationType = orb::ContactOperationType::kUpdateOrInsertDepartment;
  op->organizationData = d;
  op->setCompletionBlock([op] {});
  op->startOperation();
  DrainAll();
  // "ale" is inside "Sales", so a department matches on any part of its name. This step adds its
  // section behind the ones already found and posts a finish of its own.
  contacts->globalSearchDepartmentByString("ale");
  DrainAll();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"联系人", "部门"}));
  const auto department = contacts->getGlobalSearchDataBySectionIndex(1, 0);
  ASSERT_TRUE(department);
  EXPECT_EQ(department->type, GlobalSearchData::kDepartment);
  EXPECT_EQ(finishNotes.load(), 2);

  // No text: the roster step keeps nothing, and no user or room is looked for.
  rooms_->addRoom(Room("room-9@conf", "any"));
  contacts->clearGlobalSearchResult();
  // Without a text the step still finishes: the third note comes and the block gets true. The
  // clear just before it adds no note.
  contacts->globalSearchLocalContactByString(std::nullopt);
  DrainAll();
  EXPECT_TRUE(Titles().empty());
  EXPECT_EQ(finishNotes.load(), 3);
  EXPECT_EQ(GlobalEnds().back(), true);
}

}  // namespace contactssearchtest

namespace contactssearchtest {

TEST_F(ContactsSearchTest, PortraitOfANewEntryComesLater) {
  std::atomic<int> fetched{0};
  orb::NovadeskFunction::setPortraitFetcher([&fetched](const std::string& url) -> std::optional<orb::Bytes> {
    ++fetched;
    // Answers for this one address only, so a portrait in the result proves that the address was
    // taken from the answer's record.
    if (url != "https://portraits.test/dave64.png") return std::nullopt;
    return orb::Bytes{0x89, 'P', 'N', 'G'};
  });
  contacts->registerNotificationsInContactsModel();
  DrainAll();
  contacts->queryUserByString("dave");
  DrainAll();
  TMTWbParse_Quor_EntUser_Api dave = Account("dave@orb", "Dave");
  // Account leaves the portrait fields empty; only this one is filled, which fits the single fetch
  // counted below.
  SetText(dave.achPortrait64, "https://portraits.test/dave64.png");
  AnswerText("dave", 1, {dave});
  const std::vector<ContactDataPtr> list = contacts->searchedContactsArray();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->portrait64, std::optional<orb::Bytes>(orb::Bytes{0x89, 'P', 'N', 'G'}));
  EXPECT_EQ(fetched.load(), 1);
  orb::NovadeskFunction::setPortraitFetcher(nullptr);
}

}  // namespace contactssearchtest

namespace contactssearchtest {

// The views read the results on their own thread while the searches fill
// them on the model's queue.
TEST_F(ContactsSearchTest, ReadersBesideTheSearches) {
  Roster({{"1", {Contact("zs@orb", "Zhang San", "zs", "zhangsan"), Contact("ls@orb", "Li Si", "ls", "lisi")}}});
  StoreUsers({OrgUser("zs2@orb", "Z", "zs", "zhangsi", 1)});
  rooms_->addRoom(Room("room-1@conf", "zs team"));
  std::atomic<bool> stop{false};
  std::atomic<size_t> reads{0};
  // Captures the test's locals by reference, so the thread has to be joined before they go out of
  // scope.
  std::thread reader([&] {
    while (!stop.load()) {
      for (const ContactDataPtr& c : contacts->searchedContactsArray()) (void)(c && c->jid);
      const std::vector<std::string> titles = contacts->globalSearchGroupArray();
      // Goes one past the last title on purpose. The sections can also change between the two
      // calls, so an index that was good a moment ago must still give an empty list instead of a
      // bad access.
      for (size_t i = 0; i <= titles.size(); ++i) (void)contacts->globalSearchSectionsArrayBySectionIndex(i);
      (void)contacts->getGlobalSearchDataBySectionIndex(0, 0);
      ++reads;
    }
  });
  // The reader is under way before the searches start.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (reads.load() == 0 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  // Each round is drained before the next, so no search replaces another and 20 rounds give 20
  // finish notes. The last round is 19: odd, so it searches "l" and "ls", and 19 % 3 is 1, so
  // without repeats.
  for (int round = 0; round < 20; ++round) {
    contacts->searchContactsByString(std::string(round % 2 == 0 ? "zs" : "l"), round % 3 == 0);
    contacts->globalSearchByString(round % 2 == 0 ? "zs" : "ls");
    DrainAll();
  }
  // The reader is stopped and joined before the final checks, which then look at a model nobody
  // else is using.
  stop = true;
  reader.join();
  EXPECT_GT(reads.load(), 0u);
  EXPECT_EQ(finishNotes.load(), 20);
  EXPECT_TRUE(Titles().empty());  // "ls" is no stored user's and no room's
  // "l" is in Li Si's keys but not in "zs" or "zhangsan", which leaves one hit.
  EXPECT_EQ(SearchedJids(), (std::vector<std::string>{"ls@orb"}));
}

}  // namespace contactssearchtest

namespace contactssearchtest {

// The conversation list forwards its global search to the roster model it
// makes, and tells its view when "GlobalSearchFinish" comes.
TEST_F(ContactsSearchTest, ThroughTheConversationList) {
  StoreUsers({OrgUser("zs@orb", "Z", "zs", "zhangsan", 1)});
  orb::HistoryModel::Deps deps;
  std::shared_ptr<ContactsModel> roster = contacts;
  // Hands out the fixture's model where the list would make its own, so both work on the same
  // rooms, store and results.
  deps.contactsFactory = [roster] { return std::static_pointer_cast<orb::ContactsLookup>(roster); };
  auto history = orb::HistoryModel::create(deps);
  std::vector<bool> shown;
  history->setGlobalSearchResultBlock([&shown](bool empty) { shown.push_back(empty); });
  history->setIsSearch(true);
  DrainAll();
  history->globalSearchByString("zs");
  DrainAll();
  EXPECT_EQ(history->getGlobalSearchGroupArrayCount(), 1u);
  EXPECT_EQ(history->getGlobalSearchGroupArrayTitleBySectionIndex(0), std::optional<std::string>("联系人"));
  const orb::GlobalSearchDataPtr hit = history->getGlobalSearchDataBySectionIndex(0, 0);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->type, GlobalSearchData::kOrganizationUser);
  EXPECT_EQ(shown, (std::vector<bool>{false}));
  // The list's block writes to the local vector, so the list is released and the queues emptied
  // while that vector still exists.
  history.reset();
  DrainAll();
}

}  // namespace contactssearchtest
