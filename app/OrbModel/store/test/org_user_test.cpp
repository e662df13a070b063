// The organization users on a real store file.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mtc/platform/dispatch.h"
#include "org_fixture.h"
#include "orb/store/orgstore.h"

namespace {

using orb::OptText;
using orb::OrganizationUserData;
using Users = orb::OrganizationUserEntityController::Users;
using C = orb::OrganizationUserEntityController;
using orgtest::OrgStoreTest;

OrganizationUserData User(std::string niid, uint64_t order = 0) {
  OrganizationUserData u;
  u.niid = niid;
  u.jid = niid + "@orb";
  u.name = "user " + niid;
  u.downloadOrderIndex = order;
  u.userDomainNiid = "d1";
  u.state = 6;
  return u;
}

std::vector<std::string> Niids(const std::optional<Users>& users) {
  std::vector<std::string> out;
  if (users) {
    for (const auto& u : *users) out.push_back(u.niid.value_or("<none>"));
  }
  return out;
}

class OrgUserTest : public OrgStoreTest {};

TEST_F(OrgUserTest, InsertedUserReadsBackEveryStoredFieldAndNoneOfTheOthers) {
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
  u.isSelected = true;
  u.isEnableSelected = true;
  u.isBanSelected = true;
  u.leadingNumber = 9;

  C::insertUser(u, &Ctx());
  EXPECT_TRUE(Logged("insertUser:success"));

  auto got = C::selectOrganizationUserByJid(OptText("zs@orb"), &Ctx());
  ASSERT_TRUE(got);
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

  EXPECT_EQ(C::selectOrganizationUserByE164(OptText("0512111"), &Ctx())->niid, "n1");
  EXPECT_TRUE(C::selectOrganizationUserByNiid(OptText("n1"), &Ctx()));
  EXPECT_FALSE(C::selectOrganizationUserByNiid(OptText("n2"), &Ctx()));
  EXPECT_FALSE(C::selectOrganizationUserByJid(OptText("ZS@orb"), &Ctx()));
}

TEST_F(OrgUserTest, AnAbsentKeyFindsTheUsersWithoutOneAndAnEmptyKeyOnlyEmptyOnes) {
  OrganizationUserData none = User("a");
  none.e164.reset();
  OrganizationUserData empty = User("b");
  empty.e164 = "";
  C::insertUser(none, &Ctx());
  C::insertUser(empty, &Ctx());
  EXPECT_EQ(C::selectOrganizationUserByE164(std::nullopt, &Ctx())->niid, "a");
  EXPECT_EQ(C::selectOrganizationUserByE164(OptText(""), &Ctx())->niid, "b");
}

TEST_F(OrgUserTest, WithoutAStoreNothingIsAnsweredAndNothingWritten) {
  CloseStore();
  Users users{User("a")};
  C::insertUser(User("a"));
  C::insertUserArray(users);
  EXPECT_EQ(users.size(), 1u);
  EXPECT_FALSE(C::selectOrganizationUserByJid(OptText("a@orb")));
  EXPECT_FALSE(C::selectUserByGroupNiid(OptText("g")));
  EXPECT_FALSE(C::selectUserByPublicGroupNiidArray({}));
  EXPECT_FALSE(C::selectUserByDepartmentId(1, OptText("d1")));
  EXPECT_FALSE(C::selectUserByDepartmentIdArray({1}, OptText("d1")));
  EXPECT_FALSE(C::selectUserBySearchString(OptText("*a*")));
  EXPECT_FALSE(C::selectUserBySearchString(OptText("*a*"), OptText("a.*")));
  EXPECT_FALSE(C::updateOrganizationUser(User("a")));
  EXPECT_EQ(C::selectUserCountByGroupNiid(OptText("g")), 0u);
  EXPECT_EQ(C::selectUserCountByUserDomainNiid(OptText("d1")), 0u);
  EXPECT_EQ(C::selectUserCountByDepartmentId(0, OptText("d1")), 0u);
  C::updateOrganizationUserStatusByJid(OptText("a@orb"), 1);
  C::updateOrganizationUserStatusToOfflineInthreadContext();
  C::deleteAllOrganizationUserInthreadContext();
  EXPECT_FALSE(Logged("insertUser:success"));
  EXPECT_FALSE(Logged("deleteAllOrganizationUserInthreadContext为空"));

  // The account's file is opened again: nothing reached it.
  ReopenStore();
  EXPECT_EQ(C::selectUserCountByUserDomainNiid(OptText("d1"), &Ctx()), 0u);
}

TEST_F(OrgUserTest, TheMainThreadReadsThroughTheStoresReadQueue) {
  OrganizationUserData a = User("a", 2), b = User("b", 1);
  a.groupNiid = b.groupNiid = "g1";
  Users users{a, b};
  C::insertUserArray(users, &Ctx());
  ClearLog();

  std::optional<Users> direct = Users();
  std::optional<Users> answered;
  bool answeredOnMain = false;
  mtc::platform::MainQueue::async([&] {
    // The main thread has no connection of its own: refused and logged.
    direct = C::selectUserByGroupNiid(OptText("g1"));
    orb::store::StoreHub::shared().readAsync<std::optional<Users>>(
        [](orb::store::Context* ctx) { return C::selectUserByGroupNiid(OptText("g1"), ctx); },
        [&](std::optional<Users> found) {
          answered = std::move(found);
          answeredOnMain = mtc::platform::MainQueue::isMainThread();
        });
  });
  Drain();
  EXPECT_FALSE(direct);
  EXPECT_EQ(CountLoggedPrefix("selectUserByGroupNiid: the main thread has no store connection"), 1u);
  EXPECT_EQ(Niids(answered), (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(answeredOnMain);
}

TEST_F(OrgUserTest, AListInsertEmptiesTheListOnlyWhenSaved) {
  Users users{User("a", 2), User("b", 1)};
  C::insertUserArray(users, &Ctx());
  EXPECT_TRUE(users.empty());
  EXPECT_TRUE(Logged("insertUserArray:success"));
  EXPECT_EQ(C::selectUserCountByUserDomainNiid(OptText("d1"), &Ctx()), 2u);

  RefuseWrites("OrganizationUser", "INSERT");
  Users more{User("c"), User("d")};
  C::insertUserArray(more, &Ctx());
  EXPECT_EQ(more.size(), 2u);
  EXPECT_TRUE(LoggedPrefix("insertUserArray:fail = "));
  EXPECT_EQ(C::selectUserCountByUserDomainNiid(OptText("d1"), &Ctx()), 2u);

  C::insertUser(User("e"), &Ctx());
  EXPECT_TRUE(LoggedPrefix("insertUser:fail = "));
}

TEST_F(OrgUserTest, GroupListsComeInDownloadOrder) {
  OrganizationUserData a = User("a", 3), b = User("b", 1), c = User("c", 2), d = User("d", 0);
  a.groupNiid = b.groupNiid = "g1";
  c.groupNiid = "g2";
  d.groupNiid = "g3";
  Users users{a, b, c, d};
  C::insertUserArray(users, &Ctx());

  EXPECT_EQ(Niids(C::selectUserByGroupNiid(OptText("g1"), &Ctx())), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(C::selectUserCountByGroupNiid(OptText("g1"), &Ctx()), 2u);
  // A group with its sub-group: the users of both, in download order.
  EXPECT_EQ(Niids(C::selectUserByPublicGroupNiidArray({OptText("g1"), OptText("g2")}, &Ctx())),
            (std::vector<std::string>{"b", "c", "a"}));
  auto none = C::selectUserByPublicGroupNiidArray({}, &Ctx());
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // Without a group the users whose group is "" (none here).
  EXPECT_TRUE(C::selectUserByGroupNiid(OptText(""), &Ctx())->empty());
}

TEST_F(OrgUserTest, AGroupListOfThousandsOfGroupsStillFindsTheirUsersInOrder) {
  Users users;
  std::vector<OptText> groups;
  for (int i = 0; i < 1500; ++i) {
    OrganizationUserData u = User("u" + std::to_string(i), 1500 - i);
    u.groupNiid = "g" + std::to_string(i);
    groups.push_back(u.groupNiid);
    users.push_back(u);
  }
  groups.push_back(OptText("g7"));  // named twice: found once
  C::insertUserArray(users, &Ctx());
  auto found = C::selectUserByPublicGroupNiidArray(groups, &Ctx());
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 1500u);
  EXPECT_TRUE(std::is_sorted(found->begin(), found->end(), [](const auto& x, const auto& y) {
    return x.downloadOrderIndex < y.downloadOrderIndex;
  }));
  EXPECT_EQ(found->front().niid, "u1499");
}

TEST_F(OrgUserTest, DepartmentListsFetch990NumbersAtATimeAndKeepTheDomain) {
  struct Case {
    size_t numbers;
    size_t fetches;
  } cases[] = {{0, 0}, {1, 1}, {990, 1}, {991, 2}, {1980, 2}, {1981, 3}};
  Users users;
  for (uint64_t id = 0; id < 2000; id += 500) {
    OrganizationUserData u = User("dep" + std::to_string(id));
    u.departmentId = id;
    users.push_back(u);
  }
  OrganizationUserData other = User("other");
  other.departmentId = 0;
  other.userDomainNiid = "d2";
  users.push_back(other);
  C::insertUserArray(users, &Ctx());

  for (const Case& c : cases) {
    SCOPED_TRACE(c.numbers);
    ClearLog();
    std::vector<uint64_t> ids;
    for (size_t i = 0; i < c.numbers; ++i) ids.push_back(i);
    auto found = C::selectUserByDepartmentIdArray(ids, OptText("d1"), &Ctx());
    ASSERT_TRUE(found);
    EXPECT_EQ(CountLoggedPrefix("searchDepartmentIdString="), c.fetches);
    std::vector<std::string> want;
    for (uint64_t id = 0; id < 2000; id += 500) {
      if (id < c.numbers) want.push_back("dep" + std::to_string(id));
    }
    EXPECT_EQ(Niids(found), want);
  }

  ClearLog();
  C::selectUserByDepartmentIdArray({500, 0}, OptText("d1"), &Ctx());
  EXPECT_TRUE(Logged("searchDepartmentIdString=departmentId = 500||departmentId = 0"));
  // An absent domain equals no user's domain.
  EXPECT_TRUE(C::selectUserByDepartmentIdArray({0}, std::nullopt, &Ctx())->empty());
  EXPECT_EQ(Niids(C::selectUserByDepartmentIdArray({0}, OptText("d2"), &Ctx())), std::vector<std::string>{"other"});
}

TEST_F(OrgUserTest, ADepartmentsUsersAreThoseOfItsDomainInDownloadOrder) {
  OrganizationUserData a = User("a", 2), b = User("b", 1), c = User("c", 0);
  a.departmentId = b.departmentId = c.departmentId = 5;
  c.userDomainNiid = "d2";
  Users users{a, b, c};
  C::insertUserArray(users, &Ctx());
  EXPECT_EQ(Niids(C::selectUserByDepartmentId(5, OptText("d1"), &Ctx())), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(C::selectUserCountByDepartmentId(5, OptText("d1"), &Ctx()), 2u);
  EXPECT_EQ(C::selectUserCountByDepartmentId(5, OptText("d2"), &Ctx()), 1u);
  EXPECT_EQ(C::selectUserCountByDepartmentId(6, OptText("d1"), &Ctx()), 0u);
  EXPECT_EQ(C::selectUserCountByUserDomainNiid(OptText("d1"), &Ctx()), 2u);
}

TEST_F(OrgUserTest, AnUpdateWritesTheWholeRecordIntoEveryUserOfItsNiid) {
  OrganizationUserData first = User("same", 1), second = User("same", 2), other = User("other", 3);
  first.email = "old@orb";
  Users users{first, second, other};
  C::insertUserArray(users, &Ctx());
  ClearLog();

  OrganizationUserData update = User("same", 9);
  update.name = "新名字";
  update.email.reset();  // clears the stored mail address
  EXPECT_TRUE(C::updateOrganizationUser(update, &Ctx()));
  EXPECT_TRUE(Logged("updateOrganizationUser:success"));
  auto same = C::selectUserByGroupNiid(std::nullopt, &Ctx());
  ASSERT_TRUE(same);
  ASSERT_EQ(same->size(), 3u);
  for (const auto& u : *same) {
    if (u.niid != "same") continue;
    EXPECT_EQ(u.name, "新名字");
    EXPECT_FALSE(u.email);
    EXPECT_EQ(u.downloadOrderIndex, 9u);
  }
  EXPECT_EQ(C::selectOrganizationUserByNiid(OptText("other"), &Ctx())->name, "user other");

  // No user of that niid: NO at once and nothing logged.
  ClearLog();
  EXPECT_FALSE(C::updateOrganizationUser(User("missing"), &Ctx()));
  EXPECT_TRUE(LogLines().empty());

  RefuseWrites("OrganizationUser", "UPDATE");
  EXPECT_FALSE(C::updateOrganizationUser(update, &Ctx()));
  EXPECT_TRUE(LoggedPrefix("updateOrganizationUser:fail = "));
}

TEST_F(OrgUserTest, PresenceStopsAtAUserThatAlreadyHasTheState) {
  OrganizationUserData a = User("a"), b = User("b"), c = User("c");
  a.jid = b.jid = "shared@orb";
  a.state = 1;
  b.state = 2;
  c.state = 1;
  Users users{a, b, c};
  C::insertUserArray(users, &Ctx());
  ClearLog();

  auto states = [&] {
    std::vector<uint64_t> out;
    for (const char* niid : {"a", "b", "c"}) out.push_back(C::selectOrganizationUserByNiid(OptText(niid), &Ctx())->state);
    return out;
  };
  // b already has 2: nothing is saved, not even a's.
  C::updateOrganizationUserStatusByJid(OptText("shared@orb"), 2, &Ctx());
  EXPECT_EQ(states(), (std::vector<uint64_t>{1, 2, 1}));
  C::updateOrganizationUserStatusByJid(OptText("shared@orb"), 3, &Ctx());
  EXPECT_EQ(states(), (std::vector<uint64_t>{3, 3, 1}));
  C::updateOrganizationUserStatusByJid(OptText("nobody@orb"), 3, &Ctx());
  EXPECT_EQ(states(), (std::vector<uint64_t>{3, 3, 1}));
  EXPECT_TRUE(LogLines().empty());

  RefuseWrites("OrganizationUser", "UPDATE");
  C::updateOrganizationUserStatusByJid(OptText("shared@orb"), 4, &Ctx());
  EXPECT_TRUE(LoggedPrefix("updateOrganizationUserStatusByJid:fail = "));
}

TEST_F(OrgUserTest, OfflineOnlyTouchesUsersBelowSix) {
  Users users;
  for (uint64_t state : {0, 5, 6, 7}) {
    OrganizationUserData u = User("s" + std::to_string(state), state);
    u.state = state;
    users.push_back(u);
  }
  C::insertUserArray(users, &Ctx());
  ClearLog();
  C::updateOrganizationUserStatusToOfflineInthreadContext(&Ctx());
  EXPECT_TRUE(Logged("updateOrganizationUserStatusToOfflineInthreadContext:success"));
  std::vector<uint64_t> states;
  for (const auto& u : *C::selectUserByGroupNiid(std::nullopt, &Ctx())) states.push_back(u.state);
  EXPECT_EQ(states, (std::vector<uint64_t>{6, 6, 6, 7}));

  // Nobody below 6: nothing saved, nothing logged.
  ClearLog();
  C::updateOrganizationUserStatusToOfflineInthreadContext(&Ctx());
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(OrgUserTest, ThePortraitOfAJidComesFromTheContact) {
  OrganizationUserData a = User("a"), b = User("b");
  a.portrait64 = orb::Bytes{1};
  Users users{a, b};
  C::insertUserArray(users, &Ctx());
  ClearLog();
  orb::ContactData contact;
  contact.portrait64 = orb::Bytes{9, 9};
  contact.portrait40 = orb::Bytes{7};
  C::updateOrganizationUserPortraitByJid(OptText("a@orb"), contact, &Ctx());
  EXPECT_TRUE(Logged("updateOrganizationUserPortraitByJid:success"));
  auto got = C::selectOrganizationUserByNiid(OptText("a"), &Ctx());
  EXPECT_EQ(got->portrait64, (orb::Bytes{9, 9}));
  EXPECT_FALSE(got->portrait40);
  EXPECT_FALSE(C::selectOrganizationUserByNiid(OptText("b"), &Ctx())->portrait64);

  ClearLog();
  C::updateOrganizationUserPortraitByJid(OptText("nobody@orb"), contact, &Ctx());
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(OrgUserTest, TheNameSearchesFindTheirFieldsAsTheyCompare) {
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
  Users users;
  for (const Row& r : rows) {
    OrganizationUserData u = User(r.niid);
    u.name = r.name;
    u.sortNamePinyin = r.pinyin;
    u.sortNamePinyinHead = r.head;
    u.e164 = r.e164;
    u.email = r.email;
    u.phoneNo = r.phone;
    users.push_back(u);
  }
  C::insertUserArray(users, &Ctx());

  struct Search {
    const char* pattern;
    const char* regex;  // null: the search without an expression
    std::vector<std::string> found;
  } searches[] = {
      {"*三*", nullptr, {"zs"}},
      {"*ZHANG*", nullptr, {"zs"}},            // pinyin, any case
      {"*zoe*", nullptr, {"zw"}},              // the name without its diacritic
      {"*zw@orb*", nullptr, {"zw"}},           // the mail address, any case
      {"*0512*", nullptr, {"zs", "zw", "li"}},  // the numbers, exactly
      {"*ab*", nullptr, {"li"}},
      {"*AB*", nullptr, {"li"}},               // the E.164 number keeps its case
      {"*Ab*", nullptr, {}},
      {"z?ang*", nullptr, {"zs"}},             // "?" one character, "*" any run
      {"*an?san", nullptr, {"zs"}},
      {"z*", nullptr, {"zs", "zw"}},
      {"1380*0002", nullptr, {"zw"}},
      {"*nobody*", nullptr, {}},
      {"*nobody*", "z.", {"zs", "zw"}},        // the whole of the initials
      {"*nobody*", "z", {}},
      {"*李*", "zs", {"zs", "li"}},
      {"*nobody*", "(", {}},                   // an expression that does not compile finds nothing
  };
  for (const Search& s : searches) {
    SCOPED_TRACE(std::string(s.pattern) + " / " + (s.regex ? s.regex : "-"));
    auto found = s.regex ? C::selectUserBySearchString(OptText(s.pattern), OptText(s.regex), &Ctx())
                         : C::selectUserBySearchString(OptText(s.pattern), &Ctx());
    EXPECT_EQ(Niids(found), s.found);
  }
}

TEST_F(OrgUserTest, DeleteAllEmptiesTheUsersAndSaysWhenThereWereNone) {
  C::deleteAllOrganizationUserInthreadContext(&Ctx());
  EXPECT_TRUE(Logged("deleteAllOrganizationUserInthreadContext为空"));
  Users users{User("a"), User("b")};
  C::insertUserArray(users, &Ctx());
  ClearLog();
  C::deleteAllOrganizationUserInthreadContext(&Ctx());
  EXPECT_TRUE(Logged("deleteAllOrganizationUserInthreadContext:success"));
  EXPECT_EQ(C::selectUserCountByUserDomainNiid(OptText("d1"), &Ctx()), 0u);
}

}  // namespace
