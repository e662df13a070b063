// The picker's selection counts: the entries of organization users, the
// counts per department (up to the domain's root) and per public group, the
// bulk selections read from the store (operations 34 and 30) within the
// limit, the removal of sub-trees, the refresh of shown nodes and the rule
// of who may be ticked.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "mtapi/apistruct_structcfg.h"
#include "orb/contacts/selectcontactmodel.h"
#include "orb/orbmodel.h"
#include "picker_fixture.h"

namespace pickercountstest {

using orb::SelectContactModel;

// Department ids repeat between domains, so tests put the same id in both "dn" and "dm" to show
// that entries and counts are kept per domain.
constexpr const char* kN = "dn";  // the domain of these tests
constexpr const char* kM = "dm";  // another domain

// Adds to the picker fixture a small tree of ids, builders for nodes and users, and readers of the
// two count dictionaries. The readers go through State(), which drains the queues first, so an
// expectation sees the finished result of the step before it.
class PickerCountsTest : public pickertest::PickerTest {
 protected:
  // Domain kN: root 0 > 3 > 7 > 8, and 0 > 12; groups g1 > g2 > g3.
  void Tree() {
    // Only parent-to-children sets are written; 8, 12 and g3 have no entry of their own because
    // nothing lies below them. No counts and no users come with the tree, so a count seen later
    // was made by the call under test. Domain kM gets no sets at all.
    EditPicker([](SelectContactModel::PickerState& s) {
      s.departmentIdDictionary[SelectContactModel::departmentKey(kN, 0)] = {"3", "12"};
      s.departmentIdDictionary[SelectContactModel::departmentKey(kN, 3)] = {"7"};
      s.departmentIdDictionary[SelectContactModel::departmentKey(kN, 7)] = {"8"};
      s.publicGroupNiidDictionary["g1"] = {"g2"};
      s.publicGroupNiidDictionary["g2"] = {"g3"};
    });
  }
  // Gives -999 for a department without an entry, which keeps "never counted" or "erased" apart
  // from an entry whose count is 0. The id must be a decimal number, since std::stoull throws on
  // other text.
  int64_t C(const std::string& domain, const std::string& id) {
    const auto& counts = State().selectedDepartmentCountDictionary;
    auto it = counts.find(SelectContactModel::departmentKey(domain, std::stoull(id)));
    return it == counts.end() ? -999 : it->second;
  }
  // Same -999 rule as C(), but group counts are keyed by the group's niid alone, without a domain.
  int64_t G(const std::string& group) {
    const auto& counts = State().selectedPublicGroupCountDictionary;
    auto it = counts.find(group);
    return it == counts.end() ? -999 : it->second;
  }
  // The id also serves as the sort order. `users` is the department's total, which the refresh
  // compares with the selected count to decide on full selection.
  static orb::DepartmentDataPtr Dept(const std::string& domain, uint64_t id, uint64_t parent, uint64_t users) {
    return std::make_shared<orb::DepartmentData>(Department(domain, id, parent, "Dept " + std::to_string(id), id, users));
  }
  static orb::PublicGroupDataPtr PGroup(const std::string& niid, const std::string& parent, uint64_t users) {
    return std::make_shared<orb::PublicGroupData>(Group(niid, "Group " + niid, parent, 0, users));
  }
  // n users of the department, keys "<prefix><i>".
  static std::vector<orb::OrganizationUserData> DeptUsers(const std::string& prefix, int n, const std::string& domain,
                                                          uint64_t department, uint64_t order = 0) {
    // The order also feeds the phone numbers made by DirUser(): order 0 gives e164 0512100 and
    // order 10 gives 0512110. Batches stored together therefore start at different orders, so that
    // their numbers and their place in the list differ.
    std::vector<orb::OrganizationUserData> out;
    for (int i = 0; i < n; ++i)
      out.push_back(DirUser(prefix + std::to_string(i), "Name " + prefix + std::to_string(i), 2, domain, department,
                            {}, order + i));
    return out;
  }
  // Keeps the order of the selection, so tests can check position as well as presence. Entries
  // without a directory user show as "(roster)".
  std::vector<std::string> ChosenNiids() {
    std::vector<std::string> out;
    for (const auto& e : State().selectedContactArray)
      out.push_back(e->organizationUserData ? e->organizationUserData->niid.value_or("") : "(roster)");
    return out;
  }
};

// ---- counts

TEST_F(PickerCountsTest, TickingAUserCountsUpToTheRoot) {
  Tree();
  // Only the department's id is passed; the ancestors 3 and 0 have to be found from the child
  // sets. The sibling branch 12 and the child 8 must stay without an entry.
  OnPicker([](SelectContactModel& m) { m.updateParentDepartmentSelectedCount(1, kN, "7"); });
  EXPECT_EQ(C(kN, "7"), 1);
  EXPECT_EQ(C(kN, "3"), 1);
  EXPECT_EQ(C(kN, "0"), 1);
  EXPECT_EQ(C(kN, "12"), -999);
  EXPECT_EQ(C(kN, "8"), -999);
  OnPicker([](SelectContactModel& m) { m.updateParentDepartmentSelectedCount(-1, kN, "7"); });
  // Entries that drop to 0 stay.
  EXPECT_EQ(C(kN, "7"), 0);
  EXPECT_EQ(C(kN, "3"), 0);
  EXPECT_EQ(C(kN, "0"), 0);
}

TEST_F(PickerCountsTest, PathWalkAddsFromTopToTheLowOnesParent) {
  Tree();
  bool found = false, missing = true;
  // The walk goes down from the first id to the second and reports whether it got there. 0 to 8
  // passes 0, 3 and 7, which gain 5 each, while 8 itself is left alone. 12 is not below 3, so the
  // second call returns false and must add nothing: 3 stays at 5 instead of 10.
  OnPicker([&](SelectContactModel& m) {
    found = m.updateAllDepartmentSelectedCount(5, kN, "0", "8");
    missing = m.updateAllDepartmentSelectedCount(5, kN, "3", "12");
  });
  EXPECT_TRUE(found);
  EXPECT_FALSE(missing);
  EXPECT_EQ(C(kN, "0"), 5);
  EXPECT_EQ(C(kN, "3"), 5);
  EXPECT_EQ(C(kN, "7"), 5);
  EXPECT_EQ(C(kN, "8"), -999);
  // The root itself: its own entry once.
  OnPicker([](SelectContactModel& m) { m.updateParentDepartmentSelectedCount(2, kN, "0"); });
  // The 5 from the path walk plus 2, added once although the root is both the start and the end of
  // the way up.
  EXPECT_EQ(C(kN, "0"), 7);
}

// "ab1" with 23 and "ab12" with 3: two departments, two counts.
TEST_F(PickerCountsTest, CountsOfDomainsOfAnyLengthStayApart) {
  // Joined as plain text, both pairs would read "ab123" and share one count of 6, so the key has
  // to keep domain and id apart.
  OnPicker([](SelectContactModel& m) {
    m.updateDepartmentSelectedCount(1, "ab1", "23");
    m.updateDepartmentSelectedCount(5, "ab12", "3");
  });
  EXPECT_EQ(C("ab1", "23"), 1);
  EXPECT_EQ(C("ab12", "3"), 5);
}

TEST_F(PickerCountsTest, ACycleInTheChildSetsEndsTheWalk) {
  // 0 leads to 3 and 3 back to 0, and likewise a to b to a. The ids searched for, 99 and zz, are
  // nowhere in the sets, so a walk that didn't remember the nodes it had visited would not end.
  EditPicker([](SelectContactModel::PickerState& s) {
    s.departmentIdDictionary[SelectContactModel::departmentKey(kN, 0)] = {"3"};
    s.departmentIdDictionary[SelectContactModel::departmentKey(kN, 3)] = {"0"};
    s.publicGroupNiidDictionary["a"] = {"b"};
    s.publicGroupNiidDictionary["b"] = {"a"};
  });
  // Both start as true, so a false can only come from the calls.
  bool dept = true, group = true;
  OnPicker([&](SelectContactModel& m) {
    dept = m.updateAllDepartmentSelectedCount(1, kN, "0", "99");
    group = m.updateAllPublicGroupSelectedCount(1, "a", "zz");
  });
  EXPECT_FALSE(dept);
  EXPECT_FALSE(group);
  // A walk that doesn't find its target leaves no partial counts on the nodes it passed.
  EXPECT_TRUE(State().selectedDepartmentCountDictionary.empty());
}

TEST_F(PickerCountsTest, APublicGroupTickCountsOnlyItsGroup) {
  Tree();
  // Unlike the department call of similar name, this one doesn't climb: g2 and g1 above g3 get no
  // entry.
  OnPicker([](SelectContactModel& m) { m.updateParentPublicGroupSelectedCount(1, "g3"); });
  EXPECT_EQ(G("g3"), 1);
  EXPECT_EQ(G("g2"), -999);
  EXPECT_EQ(G("g1"), -999);
  bool found = false;
  // The way to count the groups above is the path walk. From g1 to g3 it adds 4 to g1 and g2 and
  // leaves the low end g3 at its earlier 1.
  OnPicker([&](SelectContactModel& m) { found = m.updateAllPublicGroupSelectedCount(4, "g1", "g3"); });
  EXPECT_TRUE(found);
  EXPECT_EQ(G("g1"), 4);
  EXPECT_EQ(G("g2"), 4);
  EXPECT_EQ(G("g3"), 1);
}

// ---- entries

TEST_F(PickerCountsTest, UserEntriesCopyTheUserAndAreFoundByNiid) {
  auto user = std::make_shared<orb::OrganizationUserData>(DirUser("kim", "Kim", 5, kN, 7));
  // Replaces the portrait made by DirUser() with bytes of the test's own, so the comparison below
  // shows that they are carried over to the entry's contact.
  user->portrait64 = orb::Bytes{1, 2, 3};
  OnPicker([user](SelectContactModel& m) { m.selectedContactArrayAddWithOrganizationUserData(user); });
  const auto& s = State();
  ASSERT_EQ(s.selectedContactArray.size(), 1u);
  const auto& entry = s.selectedContactArray[0];
  // Compares pointers: the entry shares the user object, while contactData is a separate record
  // filled from its fields.
  EXPECT_EQ(entry->organizationUserData, user);
  // Being in the array is what makes a user chosen; the entry's own flag starts as false.
  EXPECT_FALSE(entry->selected);
  ASSERT_TRUE(entry->contactData);
  EXPECT_EQ(entry->contactData->niid, user->niid);
  EXPECT_EQ(entry->contactData->jid, user->jid);
  EXPECT_EQ(entry->contactData->name, user->name);
  EXPECT_EQ(entry->contactData->e164, user->e164);
  EXPECT_EQ(entry->contactData->sort, user->sort);
  EXPECT_EQ(entry->contactData->portrait64, user->portrait64);
  // Array and dictionary hold the same entry object, the dictionary under the user's niid. Both
  // must be updated together, which the removal below checks.
  EXPECT_EQ(s.selectedContactDictionary.at("niid-kim"), entry);

  // Removing a user without an entry changes nothing; with one, removes it.
  auto nobody = std::make_shared<orb::OrganizationUserData>(DirUser("nobody", "Nobody", 2, kN, 7));
  // Neither the array nor the dictionary knows this niid, so the removal must find nothing and
  // leave kim's entry in place.
  OnPicker([nobody](SelectContactModel& m) { m.selectedContactArrayDeleteWithOrganizationUserData(nobody); });
  EXPECT_EQ(State().selectedContactArray.size(), 1u);
  OnPicker([user](SelectContactModel& m) { m.selectedContactArrayDeleteWithOrganizationUserData(user); });
  EXPECT_TRUE(State().selectedContactArray.empty());
  EXPECT_TRUE(State().selectedContactDictionary.empty());
}

TEST_F(PickerCountsTest, RemovingADepartmentKeepsRosterAndOtherDomains) {
  Tree();
  // "here" and "there" have the same department id 8 in different domains, so a removal that
  // compared ids alone would take both.
  auto here = std::make_shared<orb::OrganizationUserData>(DirUser("here", "Here", 2, kN, 8));
  auto there = std::make_shared<orb::OrganizationUserData>(DirUser("there", "There", 2, kM, 8));
  auto elsewhere = std::make_shared<orb::OrganizationUserData>(DirUser("else", "Else", 2, kN, 12));
  auto roster = RosterContact("bob@orb.test", "Bob", 2, "g1");
  OnPicker([&](SelectContactModel& m) {
    m.selectedContactArrayAddWithOrganizationUserData(here);
    m.updateParentDepartmentSelectedCount(1, kN, "8");
    m.selectedContactArrayAddWithOrganizationUserData(there);
    // Counts department 8 of kM alone, without climbing, so this domain has just the one entry to
    // check.
    m.updateDepartmentSelectedCount(1, kM, "8");
    m.selectedContactArrayAddWithOrganizationUserData(elsewhere);
    m.updateParentDepartmentSelectedCount(1, kN, "12");
  });
  // Pushed straight into the array, since a roster contact has no directory user and so no entry
  // in the dictionary or the department counts.
  EditPicker([roster](SelectContactModel::PickerState& s) { s.selectedContactArray.push_back(Entry(roster, true)); });
  OnPicker([](SelectContactModel& m) { m.selectedContactArrayDeleteWithOrganizationDepartmentData(Dept(kN, 8, 7, 1)); });
  // The three survivors keep their relative order.
  EXPECT_EQ(ChosenNiids(), (std::vector<std::string>{"niid-there", "niid-else", "(roster)"}));
  EXPECT_EQ(State().selectedContactDictionary.count("niid-here"), 0u);
  EXPECT_EQ(State().selectedContactDictionary.count("niid-there"), 1u);
  // The entry is erased, not set to 0 as it is when users are unticked one by one.
  EXPECT_EQ(C(kN, "8"), -999);
  EXPECT_EQ(C(kM, "8"), 1);
  EXPECT_EQ(C(kN, "12"), 1);
  // The scratch list of department ids must be empty after the removal, or a later bulk selection
  // would start with ids that don't belong to it.
  EXPECT_TRUE(State().departmentIdArray.empty());
}

TEST_F(PickerCountsTest, RemovingADepartmentTakesItsWholeSubTree) {
  Tree();
  OnPicker([](SelectContactModel& m) {
    // One user at each level of the branch 3 > 7 > 8, one in the sibling 12 and one in department
    // 7 of the other domain.
    for (const auto& [key, domain, dept] : std::vector<std::tuple<std::string, std::string, uint64_t>>{
             {"a3", kN, 3}, {"a7", kN, 7}, {"a8", kN, 8}, {"a12", kN, 12}, {"m7", kM, 7}}) {
      m.selectedContactArrayAddWithOrganizationUserData(
          std::make_shared<orb::OrganizationUserData>(DirUser(key, key, 2, domain, dept)));
      m.updateParentDepartmentSelectedCount(1, domain, std::to_string(dept));
    }
  });
  // a3, a7, a8 and a12 each climb to the root, which makes 4. m7 counts under kM and adds nothing
  // here.
  EXPECT_EQ(C(kN, "0"), 4);
  // Only department 3 is named, so 7 and 8 have to be reached through the child sets. Their users
  // go and their count entries are erased with that of 3.
  OnPicker([](SelectContactModel& m) { m.selectedContactArrayDeleteWithOrganizationDepartmentData(Dept(kN, 3, 0, 3)); });
  EXPECT_EQ(ChosenNiids(), (std::vector<std::string>{"niid-a12", "niid-m7"}));
  EXPECT_EQ(C(kN, "3"), -999);
  EXPECT_EQ(C(kN, "7"), -999);
  EXPECT_EQ(C(kN, "8"), -999);
  EXPECT_EQ(C(kN, "12"), 1);
  EXPECT_EQ(C(kM, "7"), 1);
}

TEST_F(PickerCountsTest, RemovingAPublicGroupTakesItsUsersAndCounts) {
  // An empty domain makes DirUser() fill groupNiid instead of a department, so these users belong
  // to groups only.
  auto a = std::make_shared<orb::OrganizationUserData>(DirUser("pa", "Pa", 2, "", 0, "g3"));
  auto b = std::make_shared<orb::OrganizationUserData>(DirUser("pb", "Pb", 2, "", 0, "g1"));
  OnPicker([&](SelectContactModel& m) {
    m.selectedContactArrayAddWithOrganizationUserData(a);
    m.updateParentPublicGroupSelectedCount(1, "g3");
    m.selectedContactArrayAddWithOrganizationUserData(b);
    m.updateParentPublicGroupSelectedCount(1, "g1");
  });
  // Removes g3 below g1; the user and the count of the group higher up must stay.
  OnPicker([](SelectContactModel& m) { m.selectedContactArrayDeleteWithPublicGroupData(PGroup("g3", "g2", 1)); });
  EXPECT_EQ(ChosenNiids(), (std::vector<std::string>{"niid-pb"}));
  EXPECT_EQ(G("g3"), -999);
  EXPECT_EQ(G("g1"), 1);
  EXPECT_TRUE(State().publicGroupNiidArray.empty());
}

// ---- bulk selections from the store

TEST_F(PickerCountsTest, DepartmentSelectionSkipsBusyAndPresentUsers) {
  Tree();
  std::vector<orb::OrganizationUserData> users = DeptUsers("s", 3, kN, 7, 0);
  auto more = DeptUsers("t", 2, kN, 8, 10);
  users.insert(users.end(), more.begin(), more.end());
  // The index follows the insert above: 0 to 2 are s0 to s2, 3 and 4 are t0 and t1. This is s1,
  // and the next line changes t0.
  users[1].state = 3;                // in a conference
  users[3].e164 = "0512777";         // present in the meeting
  auto other = DeptUsers("x", 2, kM, 7, 20);  // another domain's department 7
  users.insert(users.end(), other.begin(), other.end());
  StoreUsers(users);
  EditPicker([](SelectContactModel::PickerState& s) {
    s.selectContactType = orb::SelectContactTypeAddMeetingMemberInMeeting;
    s.existMemberJidSet = {"0512777"};
    // The operation takes the departments to read from this list, which has to hold the whole
    // sub-tree beforehand: 7 and its child 8. The node passed to the call tells where the counts
    // go up from.
    s.departmentIdArray = {"7", "8"};
  });
  rec->clear();
  OnPicker([](SelectContactModel& m) { m.selectAllUserByDepartmentInOperation(Dept(kN, 7, 3, 5)); });
  // Five users of kN match; s1 drops out for its state and t0 for its number, either reason being
  // enough. x0 and x1 drop out because the store is asked for department 7 of kN.
  EXPECT_EQ(ChosenNiids(), (std::vector<std::string>{"niid-s0", "niid-s2", "niid-t1"}));
  // Two users of 7 itself plus t1 from 8 below it. Department 8 shows its own 1, and the ancestors
  // 3 and 0 gain the 3 of the whole selection.
  EXPECT_EQ(C(kN, "7"), 3);
  EXPECT_EQ(C(kN, "8"), 1);
  EXPECT_EQ(C(kN, "3"), 3);
  EXPECT_EQ(C(kN, "0"), 3);
  // One report for the whole bulk, not one per user. The second flag is false here and true in the
  // next test, where the limit cuts the selection short.
  EXPECT_EQ(rec->flags("selectedUpdate"), (std::vector<std::pair<bool, bool>>{{true, false}}));
  EXPECT_TRUE(State().departmentIdArray.empty());
  EXPECT_EQ(picker->selectedContactArray().size(), 3u);
}

TEST_F(PickerCountsTest, DepartmentSelectionStopsAtTheLimit) {
  Tree();
  StoreUsers(DeptUsers("u", 300, kN, 8));
  // These entries have neither a directory user nor a count, so they use up room under the limit
  // without touching the dictionaries.
  FillSelected(150);
  EditPicker([](SelectContactModel::PickerState& s) { s.departmentIdArray = {"8"}; });
  rec->clear();
  OnPicker([](SelectContactModel& m) { m.selectAllUserByDepartmentInOperation(Dept(kN, 8, 7, 300)); });
  // The limit is 192 entries: 150 are taken, so 42 of the 300 users fit. The counts must show the
  // 42 really added and not the 300 offered.
  EXPECT_EQ(State().selectedContactArray.size(), 192u);
  EXPECT_EQ(C(kN, "8"), 42);
  EXPECT_EQ(C(kN, "7"), 42);
  EXPECT_EQ(C(kN, "0"), 42);
  EXPECT_EQ(rec->flags("selectedUpdate"), (std::vector<std::pair<bool, bool>>{{true, true}}));
  // Only the users from the store have a niid key; the 150 fillers are in the array alone.
  EXPECT_EQ(State().selectedContactDictionary.size(), 42u);
}

TEST_F(PickerCountsTest, TheOperationReadsItsOwnCopyOfTheScratchList) {
  Tree();
  auto users = DeptUsers("a", 2, kN, 7);
  auto twelve = DeptUsers("b", 2, kN, 12, 5);
  users.insert(users.end(), twelve.begin(), twelve.end());
  StoreUsers(users);
  EditPicker([](SelectContactModel::PickerState& s) { s.departmentIdArray = {"7"}; });
  // Both steps run in one perform block, so the list changes after the operation is queued but
  // before its store read. Were the list read late, b0 and b1 of department 12 would be chosen
  // too.
  OnPicker([](SelectContactModel& m) {
    m.selectAllUserByDepartmentInOperation(Dept(kN, 7, 3, 2));
    // Another walk fills the scratch list before the store runs.
    m.editStateForTest([](SelectContactModel::PickerState& s) { s.departmentIdArray.push_back("12"); });
  });
  EXPECT_EQ(ChosenNiids(), (std::vector<std::string>{"niid-a0", "niid-a1"}));
}

TEST_F(PickerCountsTest, EmptyStoreResultChangesNothing) {
  Tree();
  EditPicker([](SelectContactModel::PickerState& s) {
    s.departmentIdArray = {"8"};
    s.publicGroupNiidArray = {"g3"};
  });
  rec->clear();
  OnPicker([](SelectContactModel& m) {
    // The scratch lists are filled but no users are stored, so both reads come back empty. The
    // lists must be emptied all the same, while no count entry of 0 appears and no block is
    // called.
    m.selectAllUserByDepartmentInOperation(Dept(kN, 8, 7, 0));
    m.selectAllUserByPublicGroupInOperation(PGroup("g3", "g2", 0));
  });
  EXPECT_TRUE(State().selectedContactArray.empty());
  EXPECT_TRUE(State().selectedDepartmentCountDictionary.empty());
  EXPECT_TRUE(State().departmentIdArray.empty());
  EXPECT_TRUE(State().publicGroupNiidArray.empty());
  EXPECT_TRUE(rec->all().empty());
}

TEST_F(PickerCountsTest, PublicGroupSelectionCountsEachGroupAndTheDirectParent) {
  Tree();
  std::vector<orb::OrganizationUserData> users;
  users.push_back(DirUser("p1", "P1", 3, "", 0, "g2", 0));  // presence is not looked at
  users.push_back(DirUser("p2", "P2", 2, "", 0, "g2", 1));
  users.push_back(DirUser("p3", "P3", 2, "", 0, "g3", 2));
  users.push_back(DirUser("p4", "P4", 2, "", 0, "g1", 3));  // not in the list
  StoreUsers(users);
  auto already = std::make_shared<orb::OrganizationUserData>(users[1]);
  // Adds p2 without counting it, so g2 has no count yet when the bulk selection starts.
  OnPicker([already](SelectContactModel& m) { m.selectedContactArrayAddWithOrganizationUserData(already); });
  EditPicker([](SelectContactModel::PickerState& s) {
    // Names p1 by niid and by jid. He is chosen nevertheless, since the bulk selection of a group
    // doesn't look at who is present, nor at his state 3.
    s.existMemberJidSet = {"niid-p1", "p1@orb.test"};
    s.publicGroupNiidArray = {"g2", "g3"};
  });
  rec->clear();
  OnPicker([](SelectContactModel& m) { m.selectAllUserByPublicGroupInOperation(PGroup("g2", "g1", 3)); });
  // p2 keeps his first place and isn't added twice; the new ones follow in store order.
  EXPECT_EQ(ChosenNiids(), (std::vector<std::string>{"niid-p2", "niid-p1", "niid-p3"}));
  // p1 and p2 together: the total includes the user who was chosen before, so adding only the new
  // ones would give 1.
  EXPECT_EQ(G("g2"), 2);  // replaced by the total
  EXPECT_EQ(G("g3"), 1);
  EXPECT_EQ(G("g1"), 2);  // the direct parent only
  EXPECT_EQ(rec->flags("selectedUpdate"), (std::vector<std::pair<bool, bool>>{{true, false}}));
}

// ---- shown nodes and the enable rule

TEST_F(PickerCountsTest, RefreshShowsCountsAndFullSelection) {
  auto full = Dept(kN, 7, 3, 4);
  auto partial = Dept(kN, 3, 0, 9);
  auto none = Dept(kN, 12, 0, 2);
  // Starts with outdated values and has no entry in the counts, so the refresh must reset both the
  // flag and the number and not just skip the node.
  none->isSelected = true;
  none->selectedUserCount = 5;
  auto group = PGroup("g1", "", 2);
  auto user = std::make_shared<orb::OrganizationUserData>(DirUser("kim", "Kim", 2, kN, 7));
  EditPicker([](SelectContactModel::PickerState& s) {
    // Both departments have 4 chosen users. That is all of the 4 in department 7, which shows as
    // selected, but only part of the 9 in department 3, which shows the number without the tick.
    s.selectedDepartmentCountDictionary[SelectContactModel::departmentKey(kN, 7)] = 4;
    s.selectedDepartmentCountDictionary[SelectContactModel::departmentKey(kN, 3)] = 4;
    s.selectedPublicGroupCountDictionary["g1"] = 2;
  });
  OnPicker([&](SelectContactModel& m) {
    m.selectedContactArrayAddWithOrganizationUserData(user);
    // The rows wrap the shared objects created above, so the refresh writes into the very nodes
    // that are checked afterwards.
    for (const auto& row : {orb::OrganizationData::make(full), orb::OrganizationData::make(partial),
                            orb::OrganizationData::make(none), orb::OrganizationData::make(group),
                            orb::OrganizationData::make(user, false)})
      m.updateOrganizationDataSelectedState(row);
  });
  EXPECT_TRUE(full->isSelected);
  EXPECT_EQ(full->selectedUserCount, 4u);
  EXPECT_FALSE(partial->isSelected);
  EXPECT_EQ(partial->selectedUserCount, 4u);
  EXPECT_FALSE(none->isSelected);
  EXPECT_EQ(none->selectedUserCount, 0u);
  EXPECT_TRUE(group->isSelected);
  EXPECT_EQ(group->selectedUserCount, 2u);
  // A user row is ticked because of its entry in the selection, not because of a count, and stays
  // enabled so that it can be unticked.
  EXPECT_TRUE(user->isSelected);
  EXPECT_TRUE(user->isEnableSelected);
}

TEST_F(PickerCountsTest, WhoMayBeTicked) {
  // Works on a copy, because the login contact is shared; the pointer is dereferenced, so the base
  // fixture must have set one.
  auto self = std::make_shared<orb::ContactData>(*orb::OrbModel::getLoginUserContactData());
  self->niid = kLoginNiid;
  orb::OrbModel::setLoginUserContactData(self);
  orb::OrganizationUserData me = DirUser("alice", "Alice", 2, kN, 7);
  me.niid = self->niid;
  orb::OrganizationUserData busy = DirUser("busy", "Busy", 3, kN, 7);
  orb::OrganizationUserData away = DirUser("away", "Away", 5, kN, 7);
  orb::OrganizationUserData plain = DirUser("plain", "Plain", 2, kN, 7);
  // `user` points at the local records above, which must outlive the table. `present` goes into
  // existMemberJidSet, whose strings are e164 numbers, jids or niids depending on the mode.
  struct Case {
    int32_t mode;
    std::set<std::string> present;
    const orb::OrganizationUserData* user;
    bool enabled;
  };
  // During a meeting a user is blocked only when his e164 is present and his state is 3: away
  // matches at state 5 and stays enabled, and so does busy without a match. The bulk selection is
  // stricter and skips state 3 by itself. Adding to a chat room compares the jid and creating one
  // compares the niid, so the other identifier has no effect.
  std::vector<Case> cases = {
      {orb::SelectContactTypeAddMeetingMemberInMeeting, {busy.e164.value_or("")}, &busy, false},
      {orb::SelectContactTypeAddMeetingMemberInMeeting, {away.e164.value_or("")}, &away, true},
      {orb::SelectContactTypeAddMeetingMemberInMeeting, {}, &busy, true},
      {orb::SelectContactTypeAddChatroomMember, {plain.jid.value_or("")}, &plain, false},
      {orb::SelectContactTypeAddChatroomMember, {plain.niid.value_or("")}, &plain, true},
      {orb::SelectContactTypeCreateChatroom, {plain.niid.value_or("")}, &plain, false},
      {orb::SelectContactTypeCreateChatroom, {plain.jid.value_or("")}, &plain, true},
      {orb::SelectContactTypeAddMemberForCreateAgenda, {}, &plain, true},
  };
  // The logged-in user, in every mode.
  for (int32_t mode = 0; mode <= orb::SelectContactTypeAddMemberForModifyAgenda; ++mode)
    cases.push_back({mode, {}, &me, false});
  for (size_t i = 0; i < cases.size(); ++i) {
    // Puts the index of the case into a failure message, as the cases share the same expectation
    // line.
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    EditPicker([&c](SelectContactModel::PickerState& s) {
      s.selectContactType = c.mode;
      s.existMemberJidSet = c.present;
    });
    // Starts as the opposite of the expected answer, so the check fails if the block never runs.
    bool enabled = !c.enabled;
    OnPicker([&](SelectContactModel& m) { enabled = m.getOrganizationUserSelectEnable(*c.user); });
    EXPECT_EQ(enabled, c.enabled);
  }
}

// A login contact without a niid (its platform record not read yet): the
// account's niid still names the signed-in user.
TEST_F(PickerCountsTest, TheOwnRowIsNotTickableWhenTheLoginContactHasNoNiid) {
  // The login data is static and outlives this test, so the earlier contact and account record are
  // kept for the restore at the end.
  const std::shared_ptr<const orb::ContactData> kept = orb::OrbModel::getLoginUserContactData();
  const std::shared_ptr<const TMTUserInfoFromAps_Api> keptAps = orb::OrbModel::getLoginUserInfoFromAps();
  auto self = kept ? std::make_shared<orb::ContactData>(*kept) : std::make_shared<orb::ContactData>();
  self->niid.reset();
  orb::OrbModel::setLoginUserContactData(self);
  auto aps = std::make_unique<TMTUserInfoFromAps_Api>();
  if (keptAps) {
    *aps = *keptAps;
  } else {
    std::memset(static_cast<void*>(aps.get()), 0, sizeof *aps);
  }
  // Clearing the field first and copying at most its size minus one leaves a zero at the end,
  // which strncpy alone doesn't promise for long text.
  std::memset(aps->achNiid, 0, sizeof aps->achNiid);
  std::strncpy(aps->achNiid, kLoginNiid, sizeof aps->achNiid - 1);
  orb::OrbModel::setLoginUserInfoFromAps(*aps);
  // Makes sure that the account's niid really steps in for the missing one; otherwise the loop
  // would prove nothing.
  ASSERT_EQ(orb::OrbModel::getLoginUserNiid(), kLoginNiid);

  orb::OrganizationUserData me = DirUser("alice", "Alice", 2, kN, 7);
  // DirUser() made "niid-alice"; only the account's niid ties this row to the signed-in user.
  me.niid = std::string(kLoginNiid);
  const orb::OrganizationUserData other = DirUser("plain", "Plain", 2, kN, 7);
  for (int32_t mode = 0; mode <= orb::SelectContactTypeAddMemberForModifyAgenda; ++mode) {
    SCOPED_TRACE(mode);
    EditPicker([mode](SelectContactModel::PickerState& s) {
      s.selectContactType = mode;
      // With nobody present, the own-row rule is the only one left that could disable a row. The
      // other user shows that the rest stay enabled in the same mode.
      s.existMemberJidSet.clear();
    });
    bool mine = true;
    bool theirs = false;
    OnPicker([&](SelectContactModel& m) {
      mine = m.getOrganizationUserSelectEnable(me);
      theirs = m.getOrganizationUserSelectEnable(other);
    });
    EXPECT_FALSE(mine);
    EXPECT_TRUE(theirs);
  }
  // Hands over a copy because `kept` points to a const record.
  orb::OrbModel::setLoginUserContactData(kept ? std::make_shared<orb::ContactData>(*kept) : nullptr);
  if (keptAps) {
    orb::OrbModel::setLoginUserInfoFromAps(*keptAps);
  } else {
    std::memset(static_cast<void*>(aps.get()), 0, sizeof *aps);
    orb::OrbModel::setLoginUserInfoFromAps(*aps);
  }
}

}  // namespace pickercountstest
