// The organization entries of the client API turned into records (every
// field, the user's starting presence, the leaf texts, texts cut where
// their UTF-8 stops being whole), and the 64-pixel portraits: fetched once
// their users are stored, kept only when the bytes are a picture.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "mtapi/apistruct_structrest.h"
#include "org_tree_fixture.h"
#include "orb/pinyin.h"
#include "orb/store/orgstore.h"

namespace orgtreetest {
namespace {

// Fills a fixed-size text field of an API struct. The array is taken by reference so that N is
// deduced from the field itself; a pointer would not compile here.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  // Clearing first removes what an earlier Put left, so a shorter second text has no old tail. The
  // clearing is also what ends the text: one of N bytes or more fills the field and leaves no
  // terminator.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N));
}

// The caller owns the struct. Fields a test does not Put read as empty texts, zeros and false
// flags, so each test fills in just what it checks. T has to be a plain struct that may be
// overwritten byte by byte.
template <class T>
std::unique_ptr<T> Zeroed() {
  auto p = std::make_unique<T>();
  std::memset(static_cast<void*>(p.get()), 0, sizeof(T));
  return p;
}

class OrgRecordsTest : public OrgTreeTest {
 protected:
  void SetUp() override {
    // A fatal failure inside the base SetUp returns from that function alone; the macro also
    // returns from this one, so org is not used half set up.
    ASSERT_NO_FATAL_FAILURE(OrgTreeTest::SetUp());
    // 41 differs from the field's zero, so a record holding it must have taken it from the model.
    // The department and group tests below compare against it.
    org->setDownloadOrderIndex(41);
    // Two domains, so that "dom-a" in a record shows the first entry was picked.
    org->setAllUserDomainNiidArray({"dom-a", "dom-b"});
    DrainAll();
  }
  // Gives the text fields distinct values, so a translation that mixes up two of them fails on the
  // exact field. An empty jid is allowed and still gives the niid "n-".
  std::unique_ptr<TMTWbParse_Quor_User_Api> QuorUser(const std::string& jid, const std::string& name) {
    auto e = Zeroed<TMTWbParse_Quor_User_Api>();
    Put(e->achNiid, "n-" + jid);
    Put(e->achJid, jid);
    Put(e->achAccount, "acc");
    Put(e->achEmail, "Mail@orb.test");
    Put(e->achE164, "0512001");
    Put(e->achMobile, "13800000000");
    // Filled although the record must not take it: with an empty source, the check that deviceType
    // stays unset would prove nothing.
    Put(e->achDevicetype, "TEL");
    Put(e->achName, name);
    Put(e->achExtnum, "801");
    Put(e->achSeat, "66");
    Put(e->achBrief, "brief");
    Put(e->achPortrait40, "https://p.test/40");
    Put(e->achPortrait64, "https://p.test/64");
    Put(e->achPortrait128, "https://p.test/128");
    e->dwCallprotocol = 3;
    e->dwDepartmentid = 12;
    return e;
  }
};

TEST_F(OrgRecordsTest, DepartmentUserTakesEveryFieldItsSortKeysAndTheDomainInProgress) {
  auto e = QuorUser("bob@orb", "张三");
  orb::OrganizationUserData u;
  org->translateTMTQuorUserInfo(*e, u);
  EXPECT_EQ(u.niid, "n-bob@orb");
  EXPECT_EQ(u.jid, "bob@orb");
  EXPECT_EQ(u.account, "acc");
  EXPECT_EQ(u.email, "Mail@orb.test");
  EXPECT_EQ(u.e164, "0512001");
  EXPECT_EQ(u.phoneNo, "13800000000");
  EXPECT_EQ(u.name, "张三");
  EXPECT_EQ(u.extNum, "801");
  EXPECT_EQ(u.seat, "66");
  EXPECT_EQ(u.brief, "brief");
  EXPECT_EQ(u.portrait40URL, "https://p.test/40");
  EXPECT_EQ(u.portrait64URL, "https://p.test/64");
  EXPECT_EQ(u.portrait128URL, "https://p.test/128");
  EXPECT_FALSE(u.portrait64) << "the portrait comes once the user is stored";
  EXPECT_FALSE(u.deviceType) << "the device type is not taken";
  EXPECT_EQ(u.sort, "张三");
  // The expected keys come from the same helpers, so this checks which helper feeds which key, not
  // how the name is spelled in pinyin.
  EXPECT_EQ(u.sortNamePinyin, orb::PinyinMatchUtil::chineseNameToPinYin("张三"));
  EXPECT_EQ(u.sortNamePinyinHead, orb::PinyinMatchUtil::wordChineseUTF8ToPinYin("张三"));
  EXPECT_EQ(u.departmentId, 12u);
  EXPECT_EQ(u.userDomainNiid, "dom-a");
  EXPECT_FALSE(u.groupNiid);
  EXPECT_EQ(u.state, 6u) << "no presence pushed: offline";
  EXPECT_EQ(u.downloadOrderIndex, 41u);
}

TEST_F(OrgRecordsTest, PublicGroupUserTakesItsGroup) {
  auto e = Zeroed<MTPublicGroupUserInfo_Api>();
  Put(e->achNiid, "n1");
  Put(e->achJid, "carol@orb");
  Put(e->achName, "Carol");
  Put(e->achGroupNiid, "grp-1");
  Put(e->achMobile, "139");
  orb::OrganizationUserData u;
  org->translateTMTPublicGroupUserInfo(*e, u);
  EXPECT_EQ(u.groupNiid, "grp-1");
  EXPECT_EQ(u.phoneNo, "139");
  EXPECT_EQ(u.sortNamePinyin, orb::PinyinMatchUtil::chineseNameToPinYin("Carol"));
  EXPECT_EQ(u.departmentId, 0u);
  // The model does have domains set, so an unset domain here shows that a group's user is not
  // given the one in progress.
  EXPECT_FALSE(u.userDomainNiid);
  EXPECT_EQ(u.downloadOrderIndex, 41u);
}

TEST_F(OrgRecordsTest, StartingPresenceIsTheLoginUsersOnlineThenThePushedOneThenOffline) {
  org->saveOrganizationUserState(5, kLoginJid);  // pushed for the user's own JID
  org->saveOrganizationUserState(3, "dave@orb");
  // The saved presences must be in the model's memory before the translations below look them up.
  DrainAll();
  struct Case {
    const char* jid;
    uint64_t state;
  } cases[] = {{kLoginJid, 2}, {"dave@orb", 3}, {"erin@orb", 6}, {"", 6}};
  // The own JID has 5 saved but is expected to start at 2, so the login user is decided before the
  // memory is asked. dave@orb takes its saved 3; an unknown JID and an empty one both fall to 6.
  for (const Case& c : cases) {
    orb::OrganizationUserData u;
    org->translateTMTQuorUserInfo(*QuorUser(c.jid, "x"), u);
    EXPECT_EQ(u.state, c.state) << c.jid;
  }
}

TEST_F(OrgRecordsTest, GroupsDomainsAndDepartmentsTakeTheirFields) {
  auto g = Zeroed<TMTPublicGroupInfo_Api>();
  Put(g->achNiid, "g1");
  Put(g->achName, "Group");
  Put(g->achParentNiid, "g0");
  orb::PublicGroupData group;
  org->translateTMTPublicGroupInfo(*g, group);
  EXPECT_EQ(group.niid, "g1");
  EXPECT_EQ(group.name, "Group");
  EXPECT_EQ(group.parentNiid, "g0");
  EXPECT_EQ(group.downloadOrderIndex, 41u);

  auto d = Zeroed<TMTUserDomainInfo_Api>();
  Put(d->achNiid, "d1");
  Put(d->achName, "Domain");
  Put(d->achGroupName, "Domains");
  Put(d->achParentId, "d0");
  d->dwVersion = 77;
  orb::UserDomainData domain;
  org->translateTMTUserDomains(*d, domain);
  EXPECT_EQ(domain.niid, "d1");
  EXPECT_EQ(domain.name, "Domain");
  EXPECT_EQ(domain.groupName, "Domains");
  EXPECT_EQ(domain.parentNiid, "d0");
  EXPECT_EQ(domain.version, 77u);
  EXPECT_EQ(domain.downloadOrderIndex, 41u);

  // Departments arrive in two entry types. This one has a niid and a numeric leaf flag, and gets
  // both pinyin keys; the other has a leaf text and gets the full pinyin only.
  auto older = Zeroed<TMTUserDomainDepartmentInfo_Api>();
  Put(older->achNiid, "dep-niid");
  older->dwDepartmentId = 9;
  Put(older->achDepartmentName, "研发");
  older->dwParentId = 4;
  older->bLeaf = 1;
  orb::DepartmentData a;
  org->translateDepartmentInfo(*older, a);
  EXPECT_EQ(a.niid, "dep-niid");
  EXPECT_EQ(a.name, "研发");
  EXPECT_EQ(a.namePinYin, orb::PinyinMatchUtil::chineseNameToPinYin("研发"));
  EXPECT_EQ(a.namePinYinHead, orb::PinyinMatchUtil::wordChineseUTF8ToPinYin("研发"));
  EXPECT_EQ(a.departmentId, 9u);
  EXPECT_EQ(a.parentDepartmentId, 4u);
  EXPECT_TRUE(a.hasLeaf);
  EXPECT_EQ(a.userDomainNiid, "dom-a");
  EXPECT_EQ(a.downloadIndex, 0u) << "set by the caller";

  auto quor = Zeroed<TMTWbParse_Quor_Department_Api>();
  quor->dwDepartmentid = 10;
  Put(quor->achDepartmentname, "Sales");
  quor->dwParentid = 9;
  Put(quor->achFullpath, "/a/b");
  Put(quor->achLeaf, "true");
  orb::DepartmentData b;
  org->translateTMTQuorDepartment(*quor, b);
  EXPECT_FALSE(b.niid);
  EXPECT_EQ(b.name, "Sales");
  EXPECT_EQ(b.namePinYin, orb::PinyinMatchUtil::chineseNameToPinYin("Sales"));
  EXPECT_FALSE(b.namePinYinHead);
  EXPECT_EQ(b.departmentId, 10u);
  EXPECT_EQ(b.parentDepartmentId, 9u);
  EXPECT_TRUE(b.hasLeaf);
  EXPECT_EQ(b.userDomainNiid, "dom-a");
  // Unlike the older entry, whose index stays 0, this translation takes the model's 41 itself.
  EXPECT_EQ(b.downloadIndex, 41u);
}

// A text counts as true when it starts with t or y in either case, or when it reads as a non-zero
// number after blanks, a sign and leading zeros: "  +007" is 7, "000" is 0. A digit behind another
// letter does not count, as "x1" shows.
TEST_F(OrgRecordsTest, LeafTextsReadAsTheirFlag) {
  struct Case {
    const char* text;
    bool leaf;
  } cases[] = {{"t", true},   {"T", true},    {"y", true},    {"Yes", true}, {"1", true},  {"9", true},
               {"  +007", true}, {"-0001", true}, {"", false},    {"f", false},  {"n", false}, {"0", false},
               {"000", false}, {"  ", false},   {"x1", false}, {"No", false}};
  for (const Case& c : cases) {
    auto quor = Zeroed<TMTWbParse_Quor_Department_Api>();
    Put(quor->achLeaf, c.text);
    orb::DepartmentData d;
    org->translateTMTQuorDepartment(*quor, d);
    EXPECT_EQ(d.hasLeaf, c.leaf) << "\"" << c.text << "\"";
  }
}

TEST_F(OrgRecordsTest, TextsAreCutWhereTheirUtf8StopsBeingWhole) {
  // A name field filled to its last byte with no terminator: 43 characters
  // of three bytes are 129 bytes; the text ends at 128 bytes, inside the
  // 43rd character, which is dropped.
  auto e = QuorUser("bob@orb", "");
  std::string full;
  for (int i = 0; i < 43; ++i) full += "张";
  std::memcpy(e->achName, full.data(), sizeof e->achName);
  // A mail field whose text ends with half a character, then a stray byte
  // in the middle of the brief.
  Put(e->achEmail, std::string("ab\xE5\xBC"));
  // The byte FF cannot occur in UTF-8, so the text ends there and the valid "more" behind it is
  // lost too. The escape stops at the m because that is no hex digit; a letter from a to f in its
  // place would be read as part of the byte.
  Put(e->achBrief, std::string("ok\xFFmore"));
  orb::OrganizationUserData u;
  org->translateTMTQuorUserInfo(*e, u);
  // 128 bytes are 42 whole characters (126 bytes) and two bytes of the next, so 126 bytes stay.
  EXPECT_EQ(u.name, full.substr(0, 42 * 3));
  // The sort key follows the cut name, not the raw field.
  EXPECT_EQ(u.sort, u.name);
  EXPECT_EQ(u.email, "ab");
  EXPECT_EQ(u.brief, "ok");
}

class OrgPortraitTest : public OrgRecordsTest {
 protected:
  // These are a few opening bytes, not whole pictures, so keeping them cannot depend on decoding
  // an image.
  const orb::Bytes png_{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3};
  const orb::Bytes jpeg_{0xFF, 0xD8, 0xFF, 0xE0, 9};
  const orb::Bytes gif_{'G', 'I', 'F', '8', '9', 'a', 0};
};

TEST_F(OrgPortraitTest, PortraitsAreFetchedAfterTheUsersAreStoredAndKeptOnlyWhenThePicturesRead) {
  portraits_->bodies["https://p.test/png"] = png_;
  portraits_->bodies["https://p.test/jpeg"] = jpeg_;
  portraits_->bodies["https://p.test/gif"] = gif_;
  portraits_->bodies["https://p.test/html"] = orb::Bytes{'<', 'h', 't', 'm', 'l', '>'};
  // Whether the user was in the store when its portrait was fetched.
  auto storedFirst = std::make_shared<std::map<std::string, bool>>();
  // The callback holds the map by shared pointer, so it stays valid however long the fetcher keeps
  // the callback.
  portraits_->onFetch = [storedFirst](const std::string& url) {
    const std::string jid = url.substr(url.rfind('/') + 1) + "@orb";
    (*storedFirst)[jid] = orb::OrganizationUserEntityController::selectOrganizationUserByJid(jid).has_value();
  };
  struct Case {
    const char* name;
    const char* url;
    std::optional<orb::Bytes> kept;
  } cases[] = {{"png", "https://p.test/png", png_},   {"jpeg", "https://p.test/jpeg", jpeg_},
               {"gif", "https://p.test/gif", gif_},   {"html", "https://p.test/html", std::nullopt},
               {"gone", "https://p.test/gone", std::nullopt}, {"ftp", "ftp://p.test/ftp", std::nullopt}};
  std::vector<orb::OrganizationUserDataPtr> users;
  for (const Case& c : cases) {
    // users.size() is read before the push, so the users are numbered 0 to 5. The checks by index
    // below need the stored users to come back in the order of the cases.
    auto u = std::make_shared<orb::OrganizationUserData>(User(std::string(c.name) + "@orb", c.name, users.size(), "G"));
    u->portrait64URL = c.url;
    users.push_back(u);
  }
  org->saveOrganizationInOperationWithArray(users, orb::kInsertOrganizationUserArray);
  DrainAll();
  const auto stored = StoredUsersOfGroup("G");
  // Stops the test on a wrong count, before the loop indexes stored.
  ASSERT_EQ(stored.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(stored[i].portrait64, cases[i].kept) << cases[i].name;
  }
  for (const auto& [jid, first] : *storedFirst) EXPECT_TRUE(first) << jid;
  // Only http(s) is asked for.
  EXPECT_EQ(portraits_->asked.size(), 5u);
}

TEST_F(OrgPortraitTest, ASingleStoredUserGetsItsPortraitAndTheRowsShowingItTakeItToo) {
  portraits_->bodies["https://p.test/64"] = png_;
  // The row holds its own record, separate from the one stored below, so its portrait can only
  // arrive through the model.
  auto shown = UserRow(User("bob@orb", "Bob", 1, "G"), true);
  ShowTop({shown});
  auto user = std::make_shared<orb::OrganizationUserData>(User("bob@orb", "Bob", 1, "G"));
  user->portrait64URL = "https://p.test/64";
  org->saveOrganizationInOperation(orb::OrganizationData::Record(user), orb::kInsertOrganizationUser);
  DrainAll();
  const auto stored = StoredUsersOfGroup("G");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].portrait64, png_);
  EXPECT_EQ(shown->user()->portrait64, png_);
}

TEST_F(OrgPortraitTest, TheContactOperationsStartNothing) {
  auto user = std::make_shared<orb::OrganizationUserData>(User("bob@orb", "Bob", 1, "G"));
  // Types 0 to 6 must leave the store untouched even with a complete user record.
  for (int32_t type = 0; type <= 6; ++type) org->saveOrganizationInOperation(orb::OrganizationData::Record(user), type);
  DrainAll();
  EXPECT_TRUE(StoredUsersOfGroup("G").empty());
  // The same record is stored under the insert type, which shows that the earlier emptiness came
  // from the type and not from the record.
  org->saveOrganizationInOperation(orb::OrganizationData::Record(user), orb::kInsertOrganizationUser);
  DrainAll();
  EXPECT_EQ(StoredUsersOfGroup("G").size(), 1u);
}

}  // namespace
}  // namespace orgtreetest
