// The presence push (event 5103, through the real IM adapter): the store,
// the presence memory, the kept and shown rows and the first search
// section kept in step; the own account's device reports to the login
// model; the view told only when something it shows changed.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "mtapi/apistruct_structim.h"
#include "org_tree_fixture.h"
#include "orb/loginmodel.h"
#include "orb/orbmodel.h"

namespace orgtreetest {
namespace {

// The client API's presence values.
constexpr int32_t kOffline = 1;
constexpr int32_t kLeave = 2;
constexpr int32_t kOnline = 3;
constexpr int32_t kConference = 5;

struct Push {
  std::string jid;
  int32_t state = kOnline;
  bool self = false;
  bool first = false;
  bool loginBeforeMe = false;
  int32_t device = 0;
};

class OrgPresenceTest : public OrgTreeTest {
 protected:
  void Send(const std::vector<Push>& pushes, uint32_t count = UINT32_MAX) {
    auto list = std::make_unique<TDeviceOnlineStateCacheList_Api>();
    std::memset(static_cast<void*>(list.get()), 0, sizeof *list);
    list->dwArrayNum = count == UINT32_MAX ? static_cast<uint32_t>(pushes.size()) : count;
    for (size_t i = 0; i < pushes.size() && i < 21; ++i) {
      TDeviceOnlineState_Api& s = list->atArray[i].tStatus;
      list->atArray[i].dwApp = 1;
      std::strncpy(s.achNo, pushes[i].jid.c_str(), sizeof s.achNo - 1);
      s.emDevicetype = pushes[i].device;
      s.emState = pushes[i].state;
      s.emMaxstate = pushes[i].state;
      s.bSelf = pushes[i].self;
      s.bFirst = pushes[i].first;
      s.bLoginbeforeme = pushes[i].loginBeforeMe;
    }
    PostEvent(5103, *list);
    DrainAll();
  }
  uint64_t StoredState(const std::string& group, const std::string& jid) {
    for (const auto& u : StoredUsersOfGroup(group))
      if (u.jid == jid) return u.state;
    ADD_FAILURE() << "no stored " << jid;
    return 0;
  }
};

TEST_F(OrgPresenceTest, APushReachesTheStoreTheMemoryAndTheFirstMatchingRowOfEachKeptList) {
  StoreUsers({User("bob@orb", "Bob", 1, "G")});
  // Bob under a public group and under a department, both kept and shown;
  // a second row of Bob in the group's list stays as it was.
  auto inGroup = UserRow(User("bob@orb", "Bob", 1, "G"), true);
  auto again = UserRow(User("bob@orb", "Bob", 2, "G"), true);
  auto inDepartment = UserRow(User("bob@orb", "Bob", 3, "", "D", 1), false);
  auto group = GroupRow(Group("G", "G", "", 1));
  ShowTop({group, inGroup, again, inDepartment});
  auto kept = org->organizationDictionary();
  kept["G"] = {inGroup, again};
  kept["D1"] = {inDepartment};
  org->setOrganizationDictionary(kept);
  DrainAll();
  updates_->store(0);

  Send({{"bob@orb", kConference}});
  EXPECT_EQ(inGroup->user()->state, 3u);
  EXPECT_EQ(inDepartment->user()->state, 3u);
  EXPECT_EQ(again->user()->state, 6u);
  EXPECT_EQ(StoredState("G", "bob@orb"), 3u);
  EXPECT_EQ(org->organizationUserStateDictionary().at("bob@orb"), 3);
  EXPECT_EQ(updates_->load(), 1);
  EXPECT_TRUE(searches_->get().empty());
}

TEST_F(OrgPresenceTest, APushForAUserOnlyInTheStoreChangesNoRowAndTellsNobody) {
  StoreUsers({User("bob@orb", "Bob", 1, "G")});
  auto other = UserRow(User("carol@orb", "Carol", 2, "G"), true);
  ShowTop({GroupRow(Group("G", "G", "", 1)), other});
  updates_->store(0);
  Send({{"bob@orb", kLeave}});
  EXPECT_EQ(StoredState("G", "bob@orb"), 5u);
  EXPECT_EQ(other->user()->state, 6u);
  EXPECT_EQ(updates_->load(), 0);
  EXPECT_TRUE(searches_->get().empty());
  // A user built later starts with the pushed presence.
  EXPECT_EQ(org->organizationUserStateDictionary().at("bob@orb"), 5);
}

TEST_F(OrgPresenceTest, APresencePushedBeforeADepartmentIsExpandedShowsOnItsUsers) {
  StoreUsers({User("bob@orb", "Bob", 1, "", "D", 1), User("carol@orb", "Carol", 2, "", "D", 1)});
  auto department = DepartmentRow(Department("D", 1, 0, "Sales", 1));
  ShowTop({department});
  Send({{"bob@orb", kConference}});
  org->selectOrganizationData(department, 0);
  DrainAll();
  const auto shown = org->currentDataArray();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1]->user()->state, 3u);
  EXPECT_EQ(shown[2]->user()->state, 6u);
}

TEST_F(OrgPresenceTest, AKeptRowThatIsNotShownUpdatesWithoutAReload) {
  auto hidden = UserRow(User("bob@orb", "Bob", 1, "G"), true);
  auto kept = org->organizationDictionary();
  kept["G"] = {hidden};
  org->setOrganizationDictionary(kept);
  DrainAll();
  Send({{"bob@orb", kOnline}});
  EXPECT_EQ(hidden->user()->state, 2u);
  EXPECT_EQ(updates_->load(), 0);
}

TEST_F(OrgPresenceTest, TheFirstSearchSectionAndTheShownDetailsFollowThePush) {
  auto hit = UserRow(User("bob@orb", "Bob", 1, "G"), false);
  org->setOrganizationSearchGroupArray({"联系人"});
  org->setOrganizationSearchResultDictionary({{"联系人", {hit}}});
  DrainAll();
  Send({{"bob@orb", kOnline}});
  EXPECT_EQ(hit->user()->state, 2u);
  EXPECT_EQ(updates_->load(), 1);
  EXPECT_TRUE(searches_->get().empty());

  // The details shown are of a user the section does not hold (the user's
  // own entry too): only the search view is told.
  updates_->store(0);
  auto details = std::make_shared<orb::OrganizationUserData>(User(kLoginJid, "Alice", 9, "G"));
  org->setSearchSelectUserData(details);
  DrainAll();
  Send({{kLoginJid, kOnline, /*self=*/true}});
  EXPECT_EQ(updates_->load(), 0);
  EXPECT_EQ(searches_->get(), std::vector<bool>{true});
}

TEST_F(OrgPresenceTest, TheOwnAccountsDeviceReportsGoToTheLoginModel) {
  auto login = orb::LoginModel::create();
  auto reports = std::make_shared<std::vector<std::pair<int32_t, bool>>>();
  login->selfOnlineStateChangedBlock = [reports](int32_t device, bool online) { reports->emplace_back(device, online); };
  org->initWithLoginModel(login);
  DrainAll();
  StoreUsers({User(kLoginJid, "Alice", 1, "G")});
  struct Case {
    const char* name;
    Push push;
    bool beforeMeStart;
    bool beforeMe;
    std::vector<std::pair<int32_t, bool>> reported;
  } cases[] = {
      {"first, not before me", {kLoginJid, kOnline, true, true, false, 5}, true, false, {{5, true}}},
      {"first, before me", {kLoginJid, kOffline, true, true, true, 7}, false, true, {{7, true}}},
      {"not first, offline", {kLoginJid, kOffline, true, false, false, 2}, true, false, {{2, false}}},
      {"not first, online", {kLoginJid, kOnline, true, false, true, 2}, true, true, {}},
  };
  for (const Case& c : cases) {
    reports->clear();
    orb::OrbModel::setIsLoginAtOtherDeviceBeforeMe(c.beforeMeStart);
    Send({c.push});
    EXPECT_EQ(orb::OrbModel::getIsLoginAtOtherDeviceBeforeMe(), c.beforeMe) << c.name;
    EXPECT_EQ(*reports, c.reported) << c.name;
  }
  // The reports change no store record and no presence memory.
  EXPECT_EQ(StoredState("G", kLoginJid), 6u);
  EXPECT_EQ(org->organizationUserStateDictionary().count(kLoginJid), 0u);
  EXPECT_EQ(updates_->load(), 0);
}

TEST_F(OrgPresenceTest, ACountAboveTheListIsReadAsItsTwentyOneEntries) {
  std::vector<Push> pushes;
  std::vector<orb::OrganizationUserData> users;
  for (int i = 0; i < 21; ++i) {
    pushes.push_back({"u" + std::to_string(i) + "@orb", kOnline});
    users.push_back(User("u" + std::to_string(i) + "@orb", "u", i, "G"));
  }
  StoreUsers(users);
  Send(pushes, 5000);
  const auto memory = org->organizationUserStateDictionary();
  EXPECT_EQ(memory.size(), 21u);
  for (const auto& u : StoredUsersOfGroup("G")) EXPECT_EQ(u.state, 2u) << *u.jid;
}

}  // namespace
}  // namespace orgtreetest

namespace orgtreetest {
namespace {

// The readers the view uses answer copies: a push after the read changes
// the model's rows and the next read, never a row already read.
TEST_F(OrgPresenceTest, ARowAlreadyReadKeepsItsPresenceWhenAPushComes) {
  StoreUsers({User("bob@orb", "Bob", 1, "", "D", 1)});
  auto department = DepartmentRow(Department("D", 1, 0, "Sales", 1));
  ShowTop({department});
  org->selectOrganizationData(department, 0);
  DrainAll();
  const orb::OrganizationRows read = org->visibleRows();
  ASSERT_EQ(read.size(), 2u);
  ASSERT_EQ(read[1]->user()->state, 6u);
  Send({{"bob@orb", kConference}});
  EXPECT_EQ(read[1]->user()->state, 6u);
  EXPECT_EQ(org->currentDataArray()[1]->user()->state, 3u);
  EXPECT_EQ(org->visibleRows()[1]->user()->state, 3u);
}

}  // namespace
}  // namespace orgtreetest
