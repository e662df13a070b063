// The organization users on a real store file.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mtc/platform/dispatch.h"
#include "orb/store/orgstore.h"
#include "org_fixture.h"

namespace {

using orb::OptText;
using orb::OrganizationUserData;
using OrgUsers = orb::OrganizationUserEntityController::Users;
using OrgUserCtl = orb::OrganizationUserEntityController;
using orgtest::OrgStoreTest;

// The jid follows from the niid ("a" gives "a@orb"), so two users with one niid share a jid too.
// groupNiid stays unset, which lets tests fetch these users by selecting with an absent group.
// State 6 is the value the offline update writes, so that update leaves these users as they are.
OrganizationUserData OrgUser(std::string niid, uint64_t order = 0) {
  OrganizationUserData u;
  u.niid = niid;
  u.jid = niid + "@orb";
  u.name = "user " + niid;
  u.downloadOrderIndex = order;
  u.userDomainNiid = "d1";
  u.state = 6;
  return u;
}

// An absent answer and an empty one look the same in the result, so tests that must tell them
// apart check the optional first.
std::vector<std::string> OrgUserNiids(const std::optional<OrgUsers>& users) {
  std::vector<std::string> out;
  if (users) {
    for (const auto& u : *users) out.push_back(u.niid.value_or("<none>"));
  }
  return out;
}

class OrgUserTest : public OrgStoreTest {};

TEST_F(OrgUserTest, InsertedUserReadsBackEveryStoredFieldAndNoneOfTheOthers) {
  // The values differ from field to field, and the portraits also in length, so two columns
  // swapped on writing or reading would show up.
  OrganizationUserData u;
  u.account = "zhang.san";
  u.departmentId = 42;
  u.groupNiid = "g1";
  u.defaultField = "张三 (研发)";
  u.niid = "n1";
  u.jid = "zs@orb";
  u.email = "ZS@Orb.example";
  u.e164 = "0512111";
  u.phoneNo = "13800000000";
  u.deviceType = "ORB";
  u.name = "张三";
  u.extNum = "801";
  u.seat = "A-1";
  u.brief = "hello";
  u.portrait40 = orb::Bytes{1, 2};
  u.portrait40URL = "http://p/40";
  u.portrait64 = orb::Bytes{3};
  u.portrait64URL = "http://p/64";
  u.portrait128 = orb::Bytes{4, 5, 6};
  u.portrait128URL = "http://p/128";
  u.sort = "z";
  u.sortNamePinyin = "zhangsan";
  u.sortNamePinyinHead = "zs";
  u.userDomainNiid = "d1";
  u.state = 2;
  u.downloadOrderIndex = 7;
  // These four are not stored. They are set to non-default values so that the defaults read back
  // mean something.
  u.isSelected = true;
  u.isEnableSelected = true;
  u.isBanSelected = true;
  u.leadingNumber = 9;

  OrgUserCtl::insertUser(u, &Ctx());
  EXPECT_TRUE(Logged("insertUser:success"));

  auto got = OrgUserCtl::selectOrganizationUserByJid(OptText("zs@orb"), &Ctx());
  ASSERT_TRUE(got);
  // A copy of the inserted user with the unstored fields put back to their defaults: what a reader
  // of the store should get.
  OrganizationUserData want = u;
  want.isSelected = want.isEnableSelected = want.isBanSelected = false;
  want.leadingNumber = 0;
  EXPECT_EQ(got->account, want.account);
  EXPECT_EQ(got->departmentId, want.departmentId);
  EXPECT_EQ(got->groupNiid, want.groupNiid);
  EXPECT_EQ(got->defaultField, want.defaultField);
  EXPECT_EQ(got->niid, want.niid);
  EXPECT_EQ(got->email, want.email);
  EXPECT_EQ(got->e164, want.e164);
  EXPECT_EQ(got->phoneNo, want.phoneNo);
  EXPECT_EQ(got->deviceType, want.deviceType);
  EXPECT_EQ(got->name, want.name);
  EXPECT_EQ(got->extNum, want.extNum);
  EXPECT_EQ(got->seat, want.seat);
  EXPECT_EQ(got->brief, want.brief);
  EXPECT_EQ(got->portrait40, want.portrait40);
  EXPECT_EQ(got->portrait40URL, want.portrait40URL);
  EXPECT_EQ(got->portrait64, want.portrait64);
  EXPECT_EQ(got->portrait64URL, want.portrait64URL);
  EXPECT_EQ(got->portrait128, want.portrait128);
  EXPECT_EQ(got->portrait128URL, want.portrait128URL);
  EXPECT_EQ(got->sort, want.sort);
  EXPECT_EQ(got->sortNamePinyin, want.sortNamePinyin);
  EXPECT_EQ(got->sortNamePinyinHead, want.sortNamePinyinHead);
  EXPECT_EQ(got->userDomainNiid, want.userDomainNiid);
  EXPECT_EQ(got->state, want.state);
  EXPECT_EQ(got->downloadOrderIndex, want.downloadOrderIndex);
  EXPECT_FALSE(got->isSelected);
  EXPECT_FALSE(got->isEnableSelected);
  EXPECT_FALSE(got->isBanSelected);
  EXPECT_EQ(got->leadingNumber, 0u);

  EXPECT_EQ(OrgUserCtl::selectOrganizationUserByE164(OptText("0512111"), &Ctx())->niid, "n1");
  EXPECT_TRUE(OrgUserCtl::selectOrganizationUserByNiid(OptText("n1"), &Ctx()));
  EXPECT_FALSE(OrgUserCtl::selectOrganizationUserByNiid(OptText("n2"), &Ctx()));
  // The jid is compared exactly; "ZS@orb" does not find "zs@orb".
  EXPECT_FALSE(OrgUserCtl::selectOrganizationUserByJid(OptText("ZS@orb"), &Ctx()));
}

// A missing number and an empty one are two different keys. In SQL, "= NULL" matches no row, so an
// absent key needs a comparison that treats NULL as a value.
TEST_F(OrgUserTest, AnAbsentKeyFindsTheUsersWithoutOneAndAnEmptyKeyOnlyEmptyOnes) {
  OrganizationUserData none = OrgUser("a");
  none.e164.reset();
  OrganizationUserData empty = OrgUser("b");
  empty.e164 = "";
  OrgUserCtl::insertUser(none, &Ctx());
  OrgUserCtl::insertUser(empty, &Ctx());
  EXPECT_EQ(OrgUserCtl::selectOrganizationUserByE164(std::nullopt, &Ctx())->niid, "a");
  EXPECT_EQ(OrgUserCtl::selectOrganizationUserByE164(OptText(""), &Ctx())->niid, "b");
}

TEST_F(OrgUserTest, WithoutAStoreNothingIsAnsweredAndNothingWritten) {
  CloseStore();
  // With the store closed the array insert saves nothing and must leave this user in the list.
  OrgUsers users{OrgUser("a")};
  OrgUserCtl::insertUser(OrgUser("a"));
  OrgUserCtl::insertUserArray(users);
  EXPECT_EQ(users.size(), 1u);
  EXPECT_FALSE(OrgUserCtl::selectOrganizationUserByJid(OptText("a@orb")));
  EXPECT_FALSE(OrgUserCtl::selectUserByGroupNiid(OptText("g")));
  // Even an empty group list answers no value here; with an open store the same call gives an
  // empty list.
  EXPECT_FALSE(OrgUserCtl::selectUserByPublicGroupNiidArray({}));
  EXPECT_FALSE(OrgUserCtl::selectUserByDepartmentId(1, OptText("d1")));
  EXPECT_FALSE(OrgUserCtl::selectUserByDepartmentIdArray({1}, OptText("d1")));
  EXPECT_FALSE(OrgUserCtl::selectUserBySearchString(OptText("*a*")));
  EXPECT_FALSE(OrgUserCtl::selectUserBySearchString(OptText("*a*"), OptText("a.*")));
  EXPECT_FALSE(OrgUserCtl::updateOrganizationUser(OrgUser("a")));
  // The counts are plain numbers, so a closed store cannot be told from a store without matching
  // users.
  EXPECT_EQ(OrgUserCtl::selectUserCountByGroupNiid(OptText("g")), 0u);
  EXPECT_EQ(OrgUserCtl::selectUserCountByUserDomainNiid(OptText("d1")), 0u);
  EXPECT_EQ(OrgUserCtl::selectUserCountByDepartmentId(0, OptText("d1")), 0u);
  // These three return nothing, so the log lines and the reopened file are what show that they did
  // nothing.
  OrgUserCtl::updateOrganizationUserStatusByJid(OptText("a@orb"), 1);
  OrgUserCtl::updateOrganizationUserStatusToOfflineInthreadContext();
  OrgUserCtl::deleteAllOrganizationUserInthreadContext();
  EXPECT_FALSE(Logged("insertUser:success"));
  EXPECT_FALSE(Logged("deleteAllOrganizationUserInthreadContext为空"));

  // The account's file is opened again: nothing reached it.
  ReopenStore();
  EXPECT_EQ(OrgUserCtl::selectUserCountByUserDomainNiid(OptText("d1"), &Ctx()), 0u);
}

TEST_F(OrgUserTest, TheMainThreadReadsThroughTheStoresReadQueue) {
  OrganizationUserData a = OrgUser("a", 2), b = OrgUser("b", 1);
  a.groupNiid = b.groupNiid = "g1";
  OrgUsers users{a, b};
  OrgUserCtl::insertUserArray(users, &Ctx());
  ClearLog();

  // Starts as an empty list and not as no value, so the check at the end proves that the refused
  // call assigned its answer.
  std::optional<OrgUsers> direct = OrgUsers();
  std::optional<OrgUsers> answered;
  bool answeredOnMain = false;
  // The closures write to locals of this test by reference, so Drain has to finish them before the
  // results are read and before the test returns.
  mtc::platform::MainQueue::async([&] {
    // The main thread has no connection of its own: refused and logged.
    direct = OrgUserCtl::selectUserByGroupNiid(OptText("g1"));
    // The first function runs the selection with the context it is handed; the second receives the
    // answer and records which thread it runs on.
    orb::store::StoreHub::shared().readAsync<std::optional<OrgUsers>>(
        [](orb::store::Context* ctx) { return OrgUserCtl::selectUserByGroupNiid(OptText("g1"), ctx); },
        [&](std::optional<OrgUsers> found) {
          answered = std::move(found);
          answeredOnMain = mtc::platform::MainQueue::isMainThread();
        });
  });
  Drain();
  EXPECT_FALSE(direct);
  // Exactly one refusal: the direct call. The same selection through the read queue has a context
  // and must not add a second.
  EXPECT_EQ(CountLoggedPrefix("selectUserByGroupNiid: the main thread has no store connection"), 1u);
  EXPECT_EQ(OrgUserNiids(answered), (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(answeredOnMain);
}

TEST_F(OrgUserTest, AListInsertEmptiesTheListOnlyWhenSaved) {
  OrgUsers users{OrgUser("a", 2), OrgUser("b", 1)};
  OrgUserCtl::insertUserArray(users, &Ctx());
  EXPECT_TRUE(users.empty());
  EXPECT_TRUE(Logged("insertUserArray:success"));
  EXPECT_EQ(OrgUserCtl::selectUserCountByUserDomainNiid(OptText("d1"), &Ctx()), 2u);

  // From here on inserts into the table fail, while reads and the rows already saved are
  // unaffected.
  RefuseWrites("OrganizationUser", "INSERT");
  OrgUsers more{OrgUser("c"), OrgUser("d")};
  OrgUserCtl::insertUserArray(more, &Ctx());
  // Nothing was saved, so the list still holds both users and the caller could try again. The
  // count of 2 below is that of a and b alone.
  EXPECT_EQ(more.size(), 2u);
  EXPECT_TRUE(LoggedPrefix("insertUserArray:fail = "));
  EXPECT_EQ(OrgUserCtl::selectUserCountByUserDomainNiid(OptText("d1"), &Ctx()), 2u);

  OrgUserCtl::insertUser(OrgUser("e"), &Ctx());
  EXPECT_TRUE(LoggedPrefix("insertUser:fail = "));
}

TEST_F(OrgUserTest, GroupListsComeInDownloadOrder) {
  // The download orders run across the groups: a 3 and b 1 in g1, c 2 in g2. d has the lowest
  // order but sits in g3, so it would lead a list that took in too much.
  OrganizationUserData a = OrgUser("a", 3), b = OrgUser("b", 1), c = OrgUser("c", 2), d = OrgUser("d", 0);
  a.groupNiid = b.groupNiid = "g1";
  c.groupNiid = "g2";
  d.groupNiid = "g3";
  OrgUsers users{a, b, c, d};
  OrgUserCtl::insertUserArray(users, &Ctx());

  EXPECT_EQ(OrgUserNiids(OrgUserCtl::selectUserByGroupNiid(OptText("g1"), &Ctx())),
            (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(OrgUserCtl::selectUserCountByGroupNiid(OptText("g1"), &Ctx()), 2u);
  // A group with its sub-group: the users of both, in download order.
  EXPECT_EQ(OrgUserNiids(OrgUserCtl::selectUserByPublicGroupNiidArray({OptText("g1"), OptText("g2")}, &Ctx())),
            (std::vector<std::string>{"b", "c", "a"}));
  // No groups means no users, given as an empty list. An open store does not answer "no value"
  // here.
  auto none = OrgUserCtl::selectUserByPublicGroupNiidArray({}, &Ctx());
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // Without a group the users whose group is "" (none here).
  EXPECT_TRUE(OrgUserCtl::selectUserByGroupNiid(OptText(""), &Ctx())->empty());
}

TEST_F(OrgUserTest, AGroupListOfThousandsOfGroupsStillFindsTheirUsersInOrder) {
  OrgUsers users;
  std::vector<OptText> groups;
  for (int i = 0; i < 1500; ++i) {
    // The order falls as i rises: u0 gets 1500 and u1499 gets 1. The expected result is thus the
    // reverse of the insertion order.
    OrganizationUserData u = OrgUser("u" + std::to_string(i), 1500 - i);
    u.groupNiid = "g" + std::to_string(i);
    groups.push_back(u.groupNiid);
    users.push_back(u);
  }
  groups.push_back(OptText("g7"));  // named twice: found once
  OrgUserCtl::insertUserArray(users, &Ctx());
  // 1501 names go in, more than one query may be willing to take. If the work is split, the order
  // still has to hold over the joined result and not just within each part.
  auto found = OrgUserCtl::selectUserByPublicGroupNiidArray(groups, &Ctx());
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 1500u);
  EXPECT_TRUE(std::is_sorted(found->begin(), found->end(),
                             [](const auto& x, const auto& y) { return x.downloadOrderIndex < y.downloadOrderIndex; }));
  // u1499 has order 1, the smallest, although its group is among the last in the list.
  EXPECT_EQ(found->front().niid, "u1499");
}

TEST_F(OrgUserTest, DepartmentListsFetch990NumbersAtATimeAndKeepTheDomain) {
  // The second number is the first divided by 990 and rounded up: 990 fits in one fetch, 991 needs
  // two, 1981 needs three. With 0 numbers no fetch is made at all.
  struct Case {
    size_t numbers;
    size_t fetches;
  } cases[] = {{0, 0}, {1, 1}, {990, 1}, {991, 2}, {1980, 2}, {1981, 3}};
  OrgUsers users;
  // Users sit in departments 0, 500, 1000 and 1500, so the longer lists have hits in both the
  // first and the second fetch.
  for (uint64_t id = 0; id < 2000; id += 500) {
    OrganizationUserData u = OrgUser("dep" + std::to_string(id));
    u.departmentId = id;
    users.push_back(u);
  }
  // Shares department 0 with dep0 but belongs to "d2". If the domain condition did not bind to the
  // whole chain of "||" terms, this user would slip into the "d1" results.
  OrganizationUserData other = OrgUser("other");
  other.departmentId = 0;
  other.userDomainNiid = "d2";
  users.push_back(other);
  OrgUserCtl::insertUserArray(users, &Ctx());

  for (const Case& c : cases) {
    SCOPED_TRACE(c.numbers);
    ClearLog();
    std::vector<uint64_t> ids;
    for (size_t i = 0; i < c.numbers; ++i) ids.push_back(i);
    auto found = OrgUserCtl::selectUserByDepartmentIdArray(ids, OptText("d1"), &Ctx());
    ASSERT_TRUE(found);
    // One such line is logged per fetch, so counting the lines counts the queries.
    EXPECT_EQ(CountLoggedPrefix("searchDepartmentIdString="), c.fetches);
    std::vector<std::string> want;
    for (uint64_t id = 0; id < 2000; id += 500) {
      // The list holds 0 up to numbers - 1. With 991 that gives dep0 and dep500; with 1980 it
      // gives all four.
      if (id < c.numbers) want.push_back("dep" + std::to_string(id));
    }
    EXPECT_EQ(OrgUserNiids(found), want);
  }

  ClearLog();
  OrgUserCtl::selectUserByDepartmentIdArray({500, 0}, OptText("d1"), &Ctx());
  // The numbers appear in the order given, unsorted, and are joined by "||" without spaces.
  EXPECT_TRUE(Logged("searchDepartmentIdString=departmentId = 500||departmentId = 0"));
  // An absent domain equals no user's domain.
  EXPECT_TRUE(OrgUserCtl::selectUserByDepartmentIdArray({0}, std::nullopt, &Ctx())->empty());
  EXPECT_EQ(OrgUserNiids(OrgUserCtl::selectUserByDepartmentIdArray({0}, OptText("d2"), &Ctx())),
            std::vector<std::string>{"other"});
}

TEST_F(OrgUserTest, ADepartmentsUsersAreThoseOfItsDomainInDownloadOrder) {
  // c has the lowest order and the same department number, but lies in "d2". It must not lead the
  // "d1" list, and counts separately.
  OrganizationUserData a = OrgUser("a", 2), b = OrgUser("b", 1), c = OrgUser("c", 0);
  a.departmentId = b.departmentId = c.departmentId = 5;
  c.userDomainNiid = "d2";
  OrgUsers users{a, b, c};
  OrgUserCtl::insertUserArray(users, &Ctx());
  EXPECT_EQ(OrgUserNiids(OrgUserCtl::selectUserByDepartmentId(5, OptText("d1"), &Ctx())),
            (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(OrgUserCtl::selectUserCountByDepartmentId(5, OptText("d1"), &Ctx()), 2u);
  EXPECT_EQ(OrgUserCtl::selectUserCountByDepartmentId(5, OptText("d2"), &Ctx()), 1u);
  EXPECT_EQ(OrgUserCtl::selectUserCountByDepartmentId(6, OptText("d1"), &Ctx()), 0u);
  EXPECT_EQ(OrgUserCtl::selectUserCountByUserDomainNiid(OptText("d1"), &Ctx()), 2u);
}

TEST_F(OrgUserTest, AnUpdateWritesTheWholeRecordIntoEveryUserOfItsNiid) {
  // Two users may share a niid: the store keeps both, and an update by niid has to reach both of
  // them.
  OrganizationUserData first = OrgUser("same", 1), second = OrgUser("same", 2), other = OrgUser("other", 3);
  first.email = "old@orb";
  OrgUsers users{first, second, other};
  OrgUserCtl::insertUserArray(users, &Ctx());
  ClearLog();

  OrganizationUserData update = OrgUser("same", 9);
  update.name = "新名字";
  update.email.reset();  // clears the stored mail address
  EXPECT_TRUE(OrgUserCtl::updateOrganizationUser(update, &Ctx()));
  EXPECT_TRUE(Logged("updateOrganizationUser:success"));
  // None of the three has a group, so selecting with an absent group returns them all, both copies
  // of "same" included. A lookup by niid gives a single user and could not show that.
  auto same = OrgUserCtl::selectUserByGroupNiid(std::nullopt, &Ctx());
  ASSERT_TRUE(same);
  ASSERT_EQ(same->size(), 3u);
  for (const auto& u : *same) {
    if (u.niid != "same") continue;
    EXPECT_EQ(u.name, "新名字");
    EXPECT_FALSE(u.email);
    EXPECT_EQ(u.downloadOrderIndex, 9u);
  }
  // The user with another niid keeps its name, so the update was confined to the matching rows.
  EXPECT_EQ(OrgUserCtl::selectOrganizationUserByNiid(OptText("other"), &Ctx())->name, "user other");

  // No user of that niid: NO at once and nothing logged.
  ClearLog();
  EXPECT_FALSE(OrgUserCtl::updateOrganizationUser(OrgUser("missing"), &Ctx()));
  EXPECT_TRUE(LogLines().empty());

  // The same update that succeeded above now fails on writing, which gives false and a log line. A
  // niid that is not found gives false with an empty log.
  RefuseWrites("OrganizationUser", "UPDATE");
  EXPECT_FALSE(OrgUserCtl::updateOrganizationUser(update, &Ctx()));
  EXPECT_TRUE(LoggedPrefix("updateOrganizationUser:fail = "));
}

TEST_F(OrgUserTest, PresenceStopsAtAUserThatAlreadyHasTheState) {
  OrganizationUserData a = OrgUser("a"), b = OrgUser("b"), c = OrgUser("c");
  // a and b share one jid but have different states; c has a jid of its own and shows whether the
  // update spreads too far.
  a.jid = b.jid = "shared@orb";
  a.state = 1;
  b.state = 2;
  c.state = 1;
  OrgUsers users{a, b, c};
  OrgUserCtl::insertUserArray(users, &Ctx());
  ClearLog();

  // Reads the states afresh from the store in the order a, b, c, so the checks see what was saved.
  auto states = [&] {
    std::vector<uint64_t> out;
    for (const char* niid : {"a", "b", "c"})
      out.push_back(OrgUserCtl::selectOrganizationUserByNiid(OptText(niid), &Ctx())->state);
    return out;
  };
  // b already has 2: nothing is saved, not even a's.
  OrgUserCtl::updateOrganizationUserStatusByJid(OptText("shared@orb"), 2, &Ctx());
  EXPECT_EQ(states(), (std::vector<uint64_t>{1, 2, 1}));
  // Neither a nor b has 3 yet, so both are written. c keeps 1.
  OrgUserCtl::updateOrganizationUserStatusByJid(OptText("shared@orb"), 3, &Ctx());
  EXPECT_EQ(states(), (std::vector<uint64_t>{3, 3, 1}));
  OrgUserCtl::updateOrganizationUserStatusByJid(OptText("nobody@orb"), 3, &Ctx());
  EXPECT_EQ(states(), (std::vector<uint64_t>{3, 3, 1}));
  // Unlike the other updates, this one logs nothing on success, on a skipped write or for an
  // unknown jid. Only the failure below leaves a line.
  EXPECT_TRUE(LogLines().empty());

  RefuseWrites("OrganizationUser", "UPDATE");
  OrgUserCtl::updateOrganizationUserStatusByJid(OptText("shared@orb"), 4, &Ctx());
  EXPECT_TRUE(LoggedPrefix("updateOrganizationUserStatusByJid:fail = "));
}

TEST_F(OrgUserTest, OfflineOnlyTouchesUsersBelowSix) {
  OrgUsers users;
  for (uint64_t state : {0, 5, 6, 7}) {
    // The state doubles as the download order, so reading back gives the users in a known order:
    // 0, 5, 6, 7.
    OrganizationUserData u = OrgUser("s" + std::to_string(state), state);
    u.state = state;
    users.push_back(u);
  }
  OrgUserCtl::insertUserArray(users, &Ctx());
  ClearLog();
  OrgUserCtl::updateOrganizationUserStatusToOfflineInthreadContext(&Ctx());
  EXPECT_TRUE(Logged("updateOrganizationUserStatusToOfflineInthreadContext:success"));
  std::vector<uint64_t> states;
  const auto users_back = OrgUserCtl::selectUserByGroupNiid(std::nullopt, &Ctx());
  ASSERT_TRUE(users_back.has_value());
  for (const auto& u : *users_back) states.push_back(u.state);
  // 0 and 5 are raised to 6. The user at 6 is not below the limit, and 7 must not be pulled down
  // to it.
  EXPECT_EQ(states, (std::vector<uint64_t>{6, 6, 6, 7}));

  // Nobody below 6: nothing saved, nothing logged.
  ClearLog();
  OrgUserCtl::updateOrganizationUserStatusToOfflineInthreadContext(&Ctx());
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(OrgUserTest, ThePortraitOfAJidComesFromTheContact) {
  OrganizationUserData a = OrgUser("a"), b = OrgUser("b");
  // a starts with a portrait, so the check below proves a replacement and not just a first write.
  a.portrait64 = orb::Bytes{1};
  OrgUsers users{a, b};
  OrgUserCtl::insertUserArray(users, &Ctx());
  ClearLog();
  orb::ContactData contact;
  contact.portrait64 = orb::Bytes{9, 9};
  // Offered by the contact but not taken over: of the two portraits only portrait64 reaches the
  // user.
  contact.portrait40 = orb::Bytes{7};
  OrgUserCtl::updateOrganizationUserPortraitByJid(OptText("a@orb"), contact, &Ctx());
  EXPECT_TRUE(Logged("updateOrganizationUserPortraitByJid:success"));
  auto got = OrgUserCtl::selectOrganizationUserByNiid(OptText("a"), &Ctx());
  EXPECT_EQ(got->portrait64, (orb::Bytes{9, 9}));
  EXPECT_FALSE(got->portrait40);
  // b has another jid and stays without a portrait.
  EXPECT_FALSE(OrgUserCtl::selectOrganizationUserByNiid(OptText("b"), &Ctx())->portrait64);

  ClearLog();
  OrgUserCtl::updateOrganizationUserPortraitByJid(OptText("nobody@orb"), contact, &Ctx());
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(OrgUserTest, TheNameSearchesFindTheirFieldsAsTheyCompare) {
  // Letter case is chosen with care: li has "AB" in the E.164 number and "ab" in the phone number,
  // and zw's mail address is in mixed case. The searches below use this to tell exact comparisons
  // from those that ignore case.
  struct Row {
    const char* niid;
    const char* name;
    const char* pinyin;
    const char* head;
    const char* e164;
    const char* email;
    const char* phone;
  } rows[] = {
      {"zs", "张三", "zhangsan", "zs", "0512001", "zhang.san@orb.example", "13800000001"},
      {"zw", "Zoë Wang", "zoewang", "zw", "0512002", "ZW@Orb.example", "13800000002"},
      {"li", "李四", "lisi", "ls", "0512AB3", "li@orb.example", "1390000ab03"},
  };
  OrgUsers users;
  for (const Row& r : rows) {
    OrganizationUserData u = OrgUser(r.niid);
    u.name = r.name;
    u.sortNamePinyin = r.pinyin;
    u.sortNamePinyinHead = r.head;
    u.e164 = r.e164;
    u.email = r.email;
    u.phoneNo = r.phone;
    users.push_back(u);
  }
  OrgUserCtl::insertUserArray(users, &Ctx());

  // "*ab*" finds li by the phone number and "*AB*" by the E.164 number, while "*Ab*" fits neither.
  // The expression must match the initials in full: "z." takes zs and zw, "z" takes none. Pattern
  // and expression add to each other: "*李*" with "zs" gives li by name and zs by initials, listed
  // in insertion order.
  struct Search {
    const char* pattern;
    const char* regex;  // null: the search without an expression
    std::vector<std::string> found;
  } searches[] = {
      {"*三*", nullptr, {"zs"}},
      {"*ZHANG*", nullptr, {"zs"}},             // pinyin, any case
      {"*zoe*", nullptr, {"zw"}},               // the name without its diacritic
      {"*zw@orb*", nullptr, {"zw"}},            // the mail address, any case
      {"*0512*", nullptr, {"zs", "zw", "li"}},  // the numbers, exactly
      {"*ab*", nullptr, {"li"}},
      {"*AB*", nullptr, {"li"}},  // the E.164 number keeps its case
      {"*Ab*", nullptr, {}},
      {"z?ang*", nullptr, {"zs"}},  // "?" one character, "*" any run
      {"*an?san", nullptr, {"zs"}},
      {"z*", nullptr, {"zs", "zw"}},
      {"1380*0002", nullptr, {"zw"}},
      {"*nobody*", nullptr, {}},
      {"*nobody*", "z.", {"zs", "zw"}},  // the whole of the initials
      {"*nobody*", "z", {}},
      {"*李*", "zs", {"zs", "li"}},
      {"*nobody*", "(", {}},  // an expression that does not compile finds nothing
  };
  for (const Search& s : searches) {
    SCOPED_TRACE(std::string(s.pattern) + " / " + (s.regex ? s.regex : "-"));
    // A null regex selects the overload without an expression, so both forms run through one
    // table.
    auto found = s.regex ? OrgUserCtl::selectUserBySearchString(OptText(s.pattern), OptText(s.regex), &Ctx())
                         : OrgUserCtl::selectUserBySearchString(OptText(s.pattern), &Ctx());
    EXPECT_EQ(OrgUserNiids(found), s.found);
  }
}

TEST_F(OrgUserTest, DeleteAllEmptiesTheUsersAndSaysWhenThereWereNone) {
  // On an empty table the deletion reports that there was nothing to delete and logs no success
  // line.
  OrgUserCtl::deleteAllOrganizationUserInthreadContext(&Ctx());
  EXPECT_TRUE(Logged("deleteAllOrganizationUserInthreadContext为空"));
  OrgUsers users{OrgUser("a"), OrgUser("b")};
  OrgUserCtl::insertUserArray(users, &Ctx());
  // The "为空" line from the first deletion and the insert's own line are dropped, so the next check
  // looks at the second deletion alone.
  ClearLog();
  OrgUserCtl::deleteAllOrganizationUserInthreadContext(&Ctx());
  EXPECT_TRUE(Logged("deleteAllOrganizationUserInthreadContext:success"));
  EXPECT_EQ(OrgUserCtl::selectUserCountByUserDomainNiid(OptText("d1"), &Ctx()), 0u);
}

}  // namespace
