// Choosing in the picker: organization and search rows within the limits,
// removing rows and entries, the entries handed over at the start, the
// roster lists with their mode limits, and the selected set.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orb/contacts/selectcontactmodel.h"
#include "orb/orbmodel.h"
#include "picker_fixture.h"

namespace pickerchoosetest {

using orb::SelectContactModel;
using FlagPair = std::pair<bool, bool>;

// Tells the user that the person is in a meeting and will not receive the call; it is shown when a
// busy user is refused.
constexpr const char* kChooseBusyText = "当前用户正在会议中，将无法收到呼叫";

class PickerChooseTest : public pickertest::PickerTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp returns from that function alone. This check stops here as
    // well, before anything is seeded into a picker that was not set up.
    ASSERT_NO_FATAL_FAILURE(pickertest::PickerTest::SetUp());
    SeedDirectory();
    // The department tree of d1: 0 > {1, 7, 12}, 1 > {2, 3}, 2 > {5}.
    EditPicker([](SelectContactModel::PickerState& s) {
      // Each key leads to the direct children of a department, and counting climbs this tree: 5 is
      // listed under 2, 2 under 1 and 1 under 0, so a user of 5 raises four counts.
      s.departmentIdDictionary[orb::SelectContactModel::departmentKey("d1", 0)] = {"1", "7", "12"};
      s.departmentIdDictionary[orb::SelectContactModel::departmentKey("d1", 1)] = {"2", "3"};
      s.departmentIdDictionary[orb::SelectContactModel::departmentKey("d1", 2)] = {"5"};
      // Domain d2 has a department 1 too, which is why the key takes the domain and not just the
      // department id.
      s.departmentIdDictionary[orb::SelectContactModel::departmentKey("d2", 0)] = {"1"};
      s.publicGroupNiidDictionary[kGroup] = {kSubGroup};
    });
  }
  void SetMode(int32_t mode) {
    EditPicker([mode](SelectContactModel::PickerState& s) { s.selectContactType = mode; });
  }
  // The rows of seeded users, shown as the organization list.
  std::vector<orb::OrganizationDataPtr> ShowUsers(const std::vector<std::string>& keys) {
    std::vector<orb::OrganizationDataPtr> rows;
    // Rows keep the order of the keys, so the position of a key is the index to pass to Add and
    // Remove.
    for (const auto& k : keys) rows.push_back(UserRowOf(SeededUser(k)));
    ShowPickerRows(rows);
    return rows;
  }
  void Add(int64_t index, bool searching = false) {
    picker->addSelectedOrganizationDataByIndex(index, searching);
    // The choice is worked off the calling thread; draining makes the selection, the counts and
    // the callbacks readable right after Add returns.
    DrainAll();
  }
  void Remove(int64_t index, bool searching = false) {
    picker->deleteSelectedOrganizationDataByIndex(index, searching);
    DrainAll();
  }
  int64_t DeptCount(const std::string& key) {
    const auto& m = State().selectedDepartmentCountDictionary;
    auto it = m.find(key);
    // A key that is absent and a count of 0 look the same through this helper. Tests that care
    // about the difference look into the map itself.
    return it == m.end() ? 0 : it->second;
  }
  int64_t GroupCount(const std::string& key) {
    const auto& m = State().selectedPublicGroupCountDictionary;
    auto it = m.find(key);
    return it == m.end() ? 0 : it->second;
  }
  // A roster of one section "C" with n contacts ("C<i>").
  std::shared_ptr<orb::ContactsModel> SectionRoster(size_t n) {
    std::vector<orb::ContactDataPtr> contacts;
    for (size_t i = 0; i < n; ++i) {
      // Names start with C, so the contacts share one section, and counting from 100 keeps them
      // equally long: C100, C101 and C102 sort by text as they do by number.
      auto c = RosterContact("c" + std::to_string(i) + "@orb.test", "C" + std::to_string(100 + i), 2, "g1",
                             "0519" + std::to_string(100 + i));
      c->phoneNo = "139" + std::to_string(1000 + i);
      contacts.push_back(c);
    }
    return MakeRoster({{"g1", "Friends"}}, contacts);
  }
};

// ---- one organization user

TEST_F(PickerChooseTest, TheLimitStopsTheNextUser) {
  ShowUsers({"sam", "lin"});
  // 191 fillers leave one place: the first Add makes 192, the second would make 193.
  FillSelected(191);
  Add(0);
  EXPECT_EQ(picker->selectedContactArray().size(), 192u);
  EXPECT_EQ(rec->flags("selectedUpdate"), (std::vector<FlagPair>{{true, false}}));
  rec->clear();
  Add(1);
  EXPECT_EQ(picker->selectedContactArray().size(), 192u);
  // The second flag tells the window that the limit stopped the choice. It was false for the 192nd
  // user and is true for the refused one.
  EXPECT_EQ(rec->flags("selectedUpdate"), (std::vector<FlagPair>{{true, true}}));
  // A refused user leaves no trace: no dictionary entry and no mark on the row, which would
  // otherwise show as chosen.
  EXPECT_FALSE(State().selectedContactDictionary.count("niid-lin"));
  EXPECT_FALSE(State().currentDataArray[1]->user()->isSelected);
}

TEST_F(PickerChooseTest, MeetingModeStopsAtItsFreePlaces) {
  std::vector<pickertest::PickerMeetingMember> members;
  for (int i = 0; i < 10; ++i) members.push_back({"m" + std::to_string(i), "0513" + std::to_string(i)});
  picker->initForMeetingWithType(2, MakeMeeting(members));
  DrainAll();
  // 192 less the ten members already in the meeting. Asserted first, because the 181 fillers below
  // are chosen to leave one of these places.
  ASSERT_EQ(picker->maxSelectContactCount(), 182u);
  ShowUsers({"sam", "lin"});
  FillSelected(181);
  Add(0);
  EXPECT_EQ(picker->selectedContactArray().size(), 182u);
  rec->clear();
  Add(1);
  EXPECT_EQ(picker->selectedContactArray().size(), 182u);
  EXPECT_EQ(rec->flags("selectedUpdate"), (std::vector<FlagPair>{{true, true}}));
}

TEST_F(PickerChooseTest, AMeetingOfMoreThan192LeavesNoPlace) {
  std::vector<pickertest::PickerMeetingMember> members;
  for (int i = 0; i < 195; ++i) members.push_back({"m" + std::to_string(i), "0514" + std::to_string(1000 + i)});
  // 192 places and 195 members would give -3, which in unsigned arithmetic is a huge limit. The
  // result has to stop at 0, so that the first choice is refused already.
  picker->initForMeetingWithType(2, MakeMeeting(members, 192));
  DrainAll();
  EXPECT_EQ(picker->maxSelectContactCount(), 0u);
  ShowUsers({"sam"});
  rec->clear();
  Add(0);
  EXPECT_TRUE(picker->selectedContactArray().empty());
  EXPECT_EQ(rec->flags("selectedUpdate"), (std::vector<FlagPair>{{true, true}}));
}

TEST_F(PickerChooseTest, TheSelfEntryCountsTowardTheLimit) {
  // The login user is entered although the list handed over is empty.
  picker->initForCreateChatroomWithType(0, {});
  DrainAll();
  ShowUsers({"sam", "lin"});
  FillSelected(190);  // the self entry and 190 others
  Add(0);
  EXPECT_EQ(picker->selectedContactArray().size(), 192u);
  rec->clear();
  Add(1);
  EXPECT_EQ(rec->flags("selectedUpdate"), (std::vector<FlagPair>{{true, true}}));
}

TEST_F(PickerChooseTest, BusyUsersAreRefusedInTheMeetingModesOnly) {
  struct Case {
    int32_t mode;
    bool refused;
  };
  // The modes that bring people into a meeting (1, 2 and 3) refuse a busy user; the chat room
  // modes 0 and 4 and the agenda mode 7 take him.
  const std::vector<Case> cases = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}, {7, false}};
  for (const std::string key : {"li", "wang"}) {  // state 3, state 4
    for (const auto& c : cases) {
      SCOPED_TRACE(key + " in mode " + std::to_string(c.mode));
      // Without the clear, a user chosen in an earlier case would still be in the selection, and
      // choosing him again does nothing.
      picker->clearModel();
      DrainAll();
      SetMode(c.mode);
      ShowUsers({key});
      rec->clear();
      Add(0);
      EXPECT_EQ(picker->selectedContactArray().size(), c.refused ? 0u : 1u);
      // An update comes even for a refusal, with the limit flag false: the reason is given by the
      // message, not by the flag.
      EXPECT_EQ(rec->flags("selectedUpdate"), (std::vector<FlagPair>{{true, false}}));
      if (c.refused) {
        ASSERT_EQ(rec->messages(), (std::vector<std::string>{kChooseBusyText}));
        // The message arrives on the main thread, unlike selectedUpdate (see
        // ChoosingAUserFillsTheEntryAndTheCounts).
        EXPECT_TRUE(rec->of("message")[0].onMain);
        EXPECT_FALSE(State().currentDataArray[0]->user()->isSelected);
      } else {
        EXPECT_TRUE(rec->messages().empty());
        EXPECT_TRUE(State().currentDataArray[0]->user()->isSelected);
      }
    }
  }
}

TEST_F(PickerChooseTest, AUserIsChosenOnceAndNeverTheLoginUser) {
  auto rows = ShowUsers({"sam", "alice"});
  // The same user shown a second time (as the search would list him).
  EditPicker([](SelectContactModel::PickerState& s) {
    s.searchedContactsArray.push_back({UserRowOf(orb::OrganizationUserData()), nullptr});
  });
  Add(0);
  rec->clear();
  Add(0);
  Add(1);
  EXPECT_EQ(EntryNames(picker->selectedContactArray()), (std::vector<std::string>{"Sam"}));
  // Neither the repeat nor the login user raises a callback. That differs from the limit, where a
  // refused choice still reports an update.
  EXPECT_TRUE(rec->all().empty());
}

TEST_F(PickerChooseTest, ChoosingAUserFillsTheEntryAndTheCounts) {
  ShowUsers({"kim", "pgu3"});
  Add(0);
  Add(1);
  const auto& s = State();
  ASSERT_EQ(s.selectedContactArray.size(), 2u);
  const auto& e = s.selectedContactArray[0];
  EXPECT_EQ(e->contactData->niid.value_or(""), "niid-kim");
  EXPECT_EQ(e->contactData->jid.value_or(""), "kim@orb.test");
  EXPECT_EQ(e->contactData->e164, SeededUser("kim").e164);
  // Dictionary and list hold the same entry object, found by the user's niid, so a change made
  // through one is seen through the other.
  EXPECT_EQ(s.selectedContactDictionary.at("niid-kim"), e);
  // Kim of d1/5 counts for 5, 2, 1 and the root; Rita for her group only.
  EXPECT_EQ(DeptCount(orb::SelectContactModel::departmentKey("d1", 5)), 1);
  EXPECT_EQ(DeptCount(orb::SelectContactModel::departmentKey("d1", 2)), 1);
  EXPECT_EQ(DeptCount(orb::SelectContactModel::departmentKey("d1", 1)), 1);
  EXPECT_EQ(DeptCount(orb::SelectContactModel::departmentKey("d1", 0)), 1);
  EXPECT_EQ(GroupCount(kSubGroup), 1);
  // Group counts do not climb: a user of the subgroup leaves the parent group at 0, while a
  // department passes its users on up to the root.
  EXPECT_EQ(GroupCount(kGroup), 0);
  // The callback does not come on the main thread, so a window has to change threads before it
  // touches its views.
  EXPECT_FALSE(rec->of("selectedUpdate")[0].onMain);
}

TEST_F(PickerChooseTest, ASearchHitOfAGroupCountsForItsGroup) {
  EditPicker([this](SelectContactModel::PickerState& s) {
    s.searchedContactsArray.push_back(
        {orb::OrganizationData::make(std::make_shared<orb::OrganizationUserData>(SeededUser("pgu1")), false), nullptr});
  });
  // With searching set, the index is one into the searched list; the organization rows are not
  // consulted.
  Add(0, true);
  EXPECT_EQ(GroupCount(kGroup), 1);
  // A user who belongs to a public group must not appear in the department counts.
  EXPECT_TRUE(State().selectedDepartmentCountDictionary.empty());
  EXPECT_TRUE(State().searchedContactsArray[0].row->user()->isSelected);
  Remove(0, true);
  EXPECT_EQ(GroupCount(kGroup), 0);
  EXPECT_TRUE(picker->selectedContactArray().empty());
}

TEST_F(PickerChooseTest, IndexesOutsideTheListsChangeNothing) {
  ShowUsers({"sam"});
  // Below the list, just past its single row, and far outside. The searched list and the selection
  // are empty, so there each of these indexes is out of range.
  for (int64_t i : {-1, 1, 99}) {
    Add(i);
    Add(i, true);
    Remove(i);
    Remove(i, true);
    // The cast turns -1 into the largest 64-bit value, so the bounds check has to hold without
    // adding to the index first, which would wrap to 0.
    picker->deleteSelectedContactByIndex(static_cast<uint64_t>(i), false);
    DrainAll();
  }
  EXPECT_TRUE(rec->all().empty());
  EXPECT_TRUE(picker->selectedContactArray().empty());
}

TEST_F(PickerChooseTest, AWholeDepartmentMarksTheShownRowsWhenItsUsersArrive) {
  auto sales = DepartmentRow(Department(kDomain, 7, 0, "Sales", 4, 1));
  ShowPickerRows({sales, UserRowOf(SeededUser("sam")), UserRowOf(SeededUser("lin"))});
  // Choosing a department brings in its users, and these arrive later; Add returns after the
  // drain, when they have been entered.
  Add(0);
  ASSERT_EQ(EntryNames(picker->selectedContactArray()), (std::vector<std::string>{"Sam"}));
  EXPECT_EQ(rec->flags("selectedUpdate"), (std::vector<FlagPair>{{true, false}}));
  // What the views read is marked already.
  const auto rows = picker->currentDataArray();
  EXPECT_TRUE(rows[0]->department()->isSelected);
  EXPECT_EQ(rows[0]->department()->selectedUserCount, 1u);
  EXPECT_TRUE(rows[1]->user()->isSelected);
  // Lin sits under department 2, outside Sales, so the mark must not spread to every row shown.
  EXPECT_FALSE(rows[2]->user()->isSelected);
}

// ---- removing rows

TEST_F(PickerChooseTest, RemovingAUserLowersItsCounts) {
  ShowUsers({"kim", "pgu1"});
  Add(0);
  Add(1);
  rec->clear();
  Remove(0);
  Remove(1);
  EXPECT_TRUE(picker->selectedContactArray().empty());
  EXPECT_TRUE(State().selectedContactDictionary.empty());
  for (const char* key : {"d15", "d12", "d11", "d10"}) EXPECT_EQ(DeptCount(key), 0) << key;
  EXPECT_EQ(GroupCount(kGroup), 0);
  EXPECT_EQ(rec->flags("selectedUpdate"), (std::vector<FlagPair>{{true, false}, {true, false}}));
  // A user who was not chosen: the mark is cleared, no count goes below 0.
  State().currentDataArray[0]->user()->isSelected = true;
  Remove(0);
  EXPECT_FALSE(State().currentDataArray[0]->user()->isSelected);
  EXPECT_EQ(DeptCount(orb::SelectContactModel::departmentKey("d1", 5)), 0);
  EXPECT_EQ(DeptCount(orb::SelectContactModel::departmentKey("d1", 0)), 0);
}

TEST_F(PickerChooseTest, RemovingADepartmentTakesItsUsersAndItsCount) {
  // Five chosen under Platform (d1/2, with Kernel d1/5 below it) and Sam.
  orb::OrganizationUserData x1 = DirUser("x1", "X One", 2, kDomain, 2, {}, 50);
  orb::OrganizationUserData x2 = DirUser("x2", "X Two", 2, kDomain, 2, {}, 51);
  auto platform = DepartmentRow(Department(kDomain, 2, 1, "Platform", 1, 6));
  ShowPickerRows({platform, UserRowOf(SeededUser("lin")), UserRowOf(SeededUser("abby")), UserRowOf(x1), UserRowOf(x2),
                  UserRowOf(SeededUser("kim")), UserRowOf(SeededUser("sam"))});
  // Starts at 1 because row 0 is the department itself; choosing that would bring in its users by
  // the other way.
  for (int64_t i = 1; i <= 6; ++i) Add(i);
  // The five also count for department 1 above. The root has six, since Sam comes in through
  // department 7.
  ASSERT_EQ(DeptCount(orb::SelectContactModel::departmentKey("d1", 2)), 5);
  ASSERT_EQ(DeptCount(orb::SelectContactModel::departmentKey("d1", 1)), 5);
  ASSERT_EQ(DeptCount(orb::SelectContactModel::departmentKey("d1", 0)), 6);
  EXPECT_EQ(platform->department()->selectedUserCount, 5u);
  rec->clear();
  Remove(0);
  // Removing Platform takes its five off each department above it: 5 - 5 = 0 for department 1 and
  // 6 - 5 = 1 for the root. Department 7 is on another branch and keeps its 1.
  EXPECT_EQ(DeptCount(orb::SelectContactModel::departmentKey("d1", 1)), 0);
  EXPECT_EQ(DeptCount(orb::SelectContactModel::departmentKey("d1", 0)), 1);
  EXPECT_EQ(DeptCount(orb::SelectContactModel::departmentKey("d1", 7)), 1);
  // Kim goes too, although she belongs to the department below: the removal covers the whole
  // subtree.
  EXPECT_EQ(EntryNames(picker->selectedContactArray()), (std::vector<std::string>{"Sam"}));
  EXPECT_EQ(State().selectedContactDictionary.size(), 1u);
  EXPECT_FALSE(platform->department()->isSelected);
  EXPECT_EQ(platform->department()->selectedUserCount, 0u);
  // One update for the whole department, not one for each of the five users.
  EXPECT_EQ(rec->flags("selectedUpdate"), (std::vector<FlagPair>{{true, false}}));
}

TEST_F(PickerChooseTest, EmptyGroupsAndDomainsChooseNothing) {
  auto empty = GroupRow(Group(kEmptyGroup, "Empty Group", "", 2, 0));
  auto domain = DomainRow(Domain(kDomain, "Head Office", "", 0, 8));
  ShowPickerRows({empty, domain});
  Add(0);
  Remove(0);
  Add(1);
  // Up to here neither adding the two rows nor removing the empty group has raised a callback.
  EXPECT_TRUE(rec->all().empty());
  EXPECT_FALSE(empty->publicGroup()->isSelected);
  Remove(1);
  // Removing a domain row does report an update although nobody was removed, so an update does not
  // prove that the selection changed.
  EXPECT_EQ(rec->flags("selectedUpdate"), (std::vector<FlagPair>{{true, false}}));
  EXPECT_TRUE(picker->selectedContactArray().empty());
  EXPECT_TRUE(State().selectedDepartmentCountDictionary.empty());
}

// ---- removing entries

TEST_F(PickerChooseTest, RemovingAnEntryLowersItsCount) {
  ShowUsers({"sam", "pgu1"});
  // Filled first, so that index 0 is the filler; Sam and Pat follow at 1 and 2.
  FillSelected(1);
  Add(0);
  Add(1);
  rec->clear();
  picker->deleteSelectedContactByIndex(1, false);  // Sam
  DrainAll();
  EXPECT_EQ(EntryNames(picker->selectedContactArray()), (std::vector<std::string>{"Filler 0", "Pat"}));
  EXPECT_FALSE(State().selectedContactDictionary.count("niid-sam"));
  EXPECT_EQ(DeptCount(orb::SelectContactModel::departmentKey("d1", 7)), 0);
  EXPECT_EQ(DeptCount(orb::SelectContactModel::departmentKey("d1", 0)), 0);
  // The marks of the shown rows follow at once.
  EXPECT_FALSE(picker->currentDataArray()[0]->user()->isSelected);
  EXPECT_TRUE(picker->currentDataArray()[1]->user()->isSelected);
  // Indexes refer to the list as it is now: with Sam gone, Pat has moved from 2 to 1.
  picker->deleteSelectedContactByIndex(1, true);   // Pat
  // An entry without an organization user has no department or group count to lower; it still
  // leaves the list and reports an update.
  picker->deleteSelectedContactByIndex(0, false);  // the filler, no organization user
  DrainAll();
  EXPECT_TRUE(picker->selectedContactArray().empty());
  EXPECT_EQ(GroupCount(kGroup), 0);
  EXPECT_EQ(rec->flags("selectedUpdate"), (std::vector<FlagPair>{{true, false}, {true, false}, {true, false}}));
}

TEST_F(PickerChooseTest, TheSelectedSetAsContacts) {
  OnPicker([](SelectContactModel& m) {
    // An empty selection gives no value at all, not an empty list, so callers have to test for it
    // before reading.
    EXPECT_FALSE(m.getContactsSelected().has_value());
    EXPECT_EQ(m.selectContactBySelectedIndex(0), nullptr);
  });
  FillSelected(2);
  OnPicker([](SelectContactModel& m) {
    auto contacts = m.getContactsSelected();
    // Has to come before the reads through contacts: this ASSERT leaves the lambda, so an empty
    // optional is not dereferenced.
    ASSERT_TRUE(contacts.has_value());
    ASSERT_EQ(contacts->size(), 2u);
    EXPECT_EQ((*contacts)[1]->name.value_or(""), "Filler 1");
    ASSERT_NE(m.selectContactBySelectedIndex(1), nullptr);
    EXPECT_EQ(m.selectContactBySelectedIndex(1)->name.value_or(""), "Filler 1");
    // An index equal to the size gives null instead of reading past the end.
    EXPECT_EQ(m.selectContactBySelectedIndex(2), nullptr);
  });
}

// ---- the entries handed over at the start

TEST_F(PickerChooseTest, PrefillCountsOrganizationUsersWhereTheyBelong) {
  auto a = std::make_shared<orb::OrganizationUserData>(SeededUser("sam"));   // d1/7
  auto b = std::make_shared<orb::OrganizationUserData>(SeededUser("pgu1"));  // pg1, no domain
  auto contactOf = [](const orb::OrganizationUserData& u) {
    auto c = std::make_shared<orb::ContactData>();
    c->niid = u.niid;
    c->jid = u.jid;
    c->name = u.name;
    return c;
  };
  auto cContact = std::make_shared<orb::ContactData>();
  cContact->name = "C";
  cContact->jid = "c@orb.test";
  // Mode 1 puts the login user in front of the entries handed over, mode 4 does not. The counts
  // must come out the same for both.
  for (int32_t mode : {4, 1}) {
    SCOPED_TRACE(mode);
    // Empties selection and counts between the rounds; otherwise the second round would add to the
    // first.
    picker->clearModel();
    DrainAll();
    SetMode(mode);
    // Four are handed over, two organization users, a plain contact and a null; the null is
    // dropped without ending the loop over the list.
    picker->setSelectedContactViewBySelectedArray(
        {Entry(contactOf(*a), true, a), Entry(contactOf(*b), true, b), Entry(cContact, true), nullptr});
    DrainAll();
    std::vector<std::string> expected = {"Sam", "Pat", "C"};
    if (mode == 1) expected.insert(expected.begin(), kLoginName);
    EXPECT_EQ(EntryNames(picker->selectedContactArray()), expected);
    const auto& s = State();
    // Two in both modes: the dictionary takes organization users, so neither C nor the login
    // user's entry is in it.
    EXPECT_EQ(s.selectedContactDictionary.size(), 2u);
    EXPECT_TRUE(s.selectedContactDictionary.count("niid-sam"));
    EXPECT_TRUE(s.selectedContactDictionary.count("niid-pgu1"));
    EXPECT_EQ(DeptCount(orb::SelectContactModel::departmentKey("d1", 7)), 1);
    EXPECT_EQ(DeptCount(orb::SelectContactModel::departmentKey("d1", 0)), 1);
    EXPECT_EQ(GroupCount(kGroup), 1);
    // Pat has no domain. Looked up in the map itself, since DeptCount could not tell a stray entry
    // with 0 from none.
    EXPECT_EQ(s.selectedDepartmentCountDictionary.count(orb::SelectContactModel::departmentKey("", 0)), 0u);
  }
  EXPECT_EQ(rec->count("selectedUpdate"), 2u);  // the two clears only
}

TEST_F(PickerChooseTest, PrefillTakesAUserOnce) {
  auto a = std::make_shared<orb::OrganizationUserData>(SeededUser("sam"));
  auto c = std::make_shared<orb::ContactData>();
  c->niid = a->niid;
  c->name = a->name;
  SetMode(4);
  // The repeat is dropped before it is counted, so the list holds one entry and department 7 stays
  // at 1 rather than 2.
  picker->setSelectedContactViewBySelectedArray({Entry(c, true, a), Entry(c, true, a)});
  DrainAll();
  EXPECT_EQ(picker->selectedContactArray().size(), 1u);
  EXPECT_EQ(DeptCount(orb::SelectContactModel::departmentKey("d1", 7)), 1);
}

// ---- the roster lists

TEST_F(PickerChooseTest, AgendaSectionChoiceStopsAt32) {
  picker->initForMeetingWithType(7, SectionRoster(3), nullptr);
  DrainAll();
  FillSelected(31);
  OnPicker([](SelectContactModel& m) {
    EXPECT_TRUE(m.chooseContactBySectionIndex(0, 0));   // 31 -> 32
    EXPECT_FALSE(m.chooseContactBySectionIndex(0, 1));  // 32: refused
    // The refused entry must stay unmarked, or the list would show a choice that the selection
    // does not hold.
    EXPECT_FALSE(m.selectEntryBySectionIndex(0, 1)->selected);
  });
  EXPECT_EQ(picker->selectedContactArray().size(), 32u);
  // By group, mode 7 sets no limit.
  picker->initTelContactsWithContactModel(SectionRoster(2), nullptr);
  DrainAll();
  SetMode(7);
  FillSelected(40);
  OnPicker([](SelectContactModel& m) { EXPECT_TRUE(m.chooseContactByGroupIndex(0, 0)); });
  EXPECT_EQ(picker->selectedContactArray().size(), 73u);
}

TEST_F(PickerChooseTest, RosterLimitsPerMode) {
  struct Case {
    const char* name;
    int32_t mode;
    size_t filled;
    int64_t existMemberCount;
    bool chosen;
  };
  // Each limit is tried at the last free place or just past it. In mode 4 the people already in
  // the room count as well: 92 + 100 = 192 is full, 91 + 100 = 191 leaves one place. For modes 3
  // and 6 a selection of 300 still grows.
  const std::vector<Case> cases = {
      {"mode 0 at 191", 0, 191, 0, true},    {"mode 0 at 192", 0, 192, 0, false},
      {"mode 1 at 192", 1, 192, 0, false},   {"mode 4 with 100 present", 4, 92, 100, false},
      {"mode 4 below", 4, 91, 100, true},    {"mode 3: no limit", 3, 300, 0, true},
      {"mode 6: no limit", 6, 300, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    picker->clearModel();
    DrainAll();
    picker->initForMeetingWithType(c.mode, SectionRoster(1), nullptr);
    DrainAll();
    EditPicker([&c](SelectContactModel::PickerState& s) { s.existMemberCount = c.existMemberCount; });
    FillSelected(c.filled);
    bool chosen = false;
    OnPicker([&chosen](SelectContactModel& m) { chosen = m.chooseContactBySectionIndex(0, 0); });
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(picker->selectedContactArray().size(), c.filled + (c.chosen ? 1 : 0));
  }
}

TEST_F(PickerChooseTest, MeetingRosterLimitIsTheMeetingsFreePlaces) {
  struct Case {
    const char* name;
    int32_t capacity;
    size_t members;
    size_t filled;
    bool chosen;
  };
  // Free places are the capacity less the members, so 8 - 3 = 5 allows a fifth choice and not a
  // sixth. With 10 members in 8 places the difference is negative and has to count as none, as
  // does a capacity of 0.
  const std::vector<Case> cases = {
      {"5 places, 4 taken", 8, 3, 4, true}, {"5 places, 5 taken", 8, 3, 5, false},
      {"full meeting", 8, 8, 0, false},     {"more members than places", 8, 10, 0, false},
      {"no capacity", 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<pickertest::PickerMeetingMember> members;
    for (size_t i = 0; i < c.members; ++i) members.push_back({"m" + std::to_string(i), "0515" + std::to_string(i)});
    auto meeting = MakeMeeting(members, c.capacity);
    picker->clearModel();
    DrainAll();
    picker->initForMeetingWithType(2, SectionRoster(1), meeting);
    DrainAll();
    FillSelected(c.filled);
    bool bySection = false;
    bool inSearch = false;
    OnPicker([&](SelectContactModel& m) {
      bySection = m.chooseContactBySectionIndex(0, 0);
      // A second call on a chosen entry takes it out. This restores the count, so the search list
      // below is tried under the same conditions.
      if (bySection) m.chooseContactBySectionIndex(0, 0);  // back off again
    });
    EditPicker([](SelectContactModel::PickerState& s) {
      // The search hit is the very entry of section C, not a copy. Left chosen, it would be
      // switched off below instead of being tested against the limit.
      s.searchedContactsArray = {{nullptr, s.contactsSectionsDictionary.at("C")[0]}};
    });
    OnPicker([&](SelectContactModel& m) { inSearch = m.chooseContactInSearchedArrayByIndex(0); });
    EXPECT_EQ(bySection, c.chosen);
    EXPECT_EQ(inSearch, c.chosen);
    // This data is reached through OrbModel and not through the picker, so it is shared between
    // the cases and is reset before the next meeting is made.
    orb::OrbModel::getOngoingMeetingDetailData()->resetForTest();
  }
  // The meeting gone: no places.
  picker->clearModel();
  DrainAll();
  // The test keeps no pointer to this meeting. An empty meeting of 8 would offer 8 places, so the
  // refusal shows that the picker does not keep the meeting alive by itself.
  picker->initForMeetingWithType(2, SectionRoster(1), MakeMeeting({}, 8));
  DrainAll();
  bool chosen = true;
  OnPicker([&chosen](SelectContactModel& m) { chosen = m.chooseContactBySectionIndex(0, 0); });
  EXPECT_FALSE(chosen);
}

TEST_F(PickerChooseTest, ChoosingAgainUnchoosesEveryCopy) {
  // Carl listed in two sections of the picker's lists.
  picker->initForMeetingWithType(0, SectionRoster(2), nullptr);
  DrainAll();
  EditPicker([](SelectContactModel::PickerState& s) {
    // A new entry around a copied contact: the two can be matched by what the contact holds, not
    // by the address of the object.
    auto copy = pickertest::PickerTest::Entry(
        std::make_shared<orb::ContactData>(*s.contactsSectionsDictionary.at("C")[0]->contactData));
    s.contactsSectionsDictionary["Z"].push_back(copy);
  });
  OnPicker([](SelectContactModel& m) {
    EXPECT_TRUE(m.chooseContactBySectionIndex(0, 0));
    // A reference to the live state, so the checks further down see what each call changed.
    const auto& s = m.stateForTest();
    EXPECT_TRUE(s.contactsSectionsDictionary.at("Z")[0]->selected);
    // Both copies are marked, yet the person is in the selection once.
    EXPECT_EQ(s.selectedContactArray.size(), 1u);
    // Unchoosing returns true as well: the result says that the call was carried out, not that the
    // entry is now chosen.
    EXPECT_TRUE(m.chooseContactBySectionIndex(0, 0));
    EXPECT_FALSE(s.contactsSectionsDictionary.at("C")[0]->selected);
    EXPECT_FALSE(s.contactsSectionsDictionary.at("Z")[0]->selected);
    EXPECT_TRUE(s.selectedContactArray.empty());
    // Entries that do not exist.
    EXPECT_FALSE(m.chooseContactBySectionIndex(0, 9));
    EXPECT_FALSE(m.chooseContactBySectionIndex(9, 0));
    EXPECT_FALSE(m.chooseContactByGroupIndex(0, 0));  // no group lists copied
    EXPECT_FALSE(m.chooseContactInSearchedArrayByIndex(0));
  });
  EXPECT_TRUE(picker->selectedContactArray().empty());
}

TEST_F(PickerChooseTest, ChoosingInTheSearchList) {
  picker->initForMeetingWithType(0, SectionRoster(1), nullptr);
  DrainAll();
  EditPicker([](SelectContactModel::PickerState& s) {
    s.searchedContactsArray.push_back({nullptr, s.contactsSectionsDictionary.at("C")[0]});
    // A hit carries either an organization row or a roster entry. This one has a row alone, and
    // the roster-side call must refuse it rather than follow the null entry.
    s.searchedContactsArray.push_back({UserRowOf(orb::OrganizationUserData()), nullptr});
  });
  FillSelected(191);
  OnPicker([](SelectContactModel& m) {
    EXPECT_TRUE(m.chooseContactInSearchedArrayByIndex(0));   // 192
    EXPECT_TRUE(m.chooseContactInSearchedArrayByIndex(0));   // off again
    EXPECT_FALSE(m.chooseContactInSearchedArrayByIndex(1));  // a row, not an entry
    EXPECT_FALSE(m.chooseContactInSearchedArrayByIndex(2));
  });
  // The toggling above ended at 191, so this one fills the last place and the next choice is
  // refused.
  FillSelected(1);
  OnPicker([](SelectContactModel& m) { EXPECT_FALSE(m.chooseContactInSearchedArrayByIndex(0)); });
}

TEST_F(PickerChooseTest, WhoMayBeInvitedIntoAMeeting) {
  auto roster = MakeRoster({{"g1", "Friends"}}, {RosterContact("cat@orb.test", "Cat", 3, "g1", "0516001"),
                                                 RosterContact("cid@orb.test", "Cid", 4, "g1", "0516002"),
                                                 RosterContact("cy@orb.test", "Cy", 5, "g1", "0516003")});
  picker->initForMeetingWithType(0, roster, nullptr);
  DrainAll();
  EditPicker([](SelectContactModel::PickerState& s) {
    for (const auto& e : s.contactsSectionsDictionary.at("C")) s.searchedContactsArray.push_back({nullptr, e});
  });
  OnPicker([](SelectContactModel& m) {
    std::vector<bool> bySearch, bySection;
    for (uint64_t i = 0; i < 3; ++i) {
      // The state is read from the entry instead of assumed from the index, because the roster may
      // order the three differently from how they are listed here.
      const int64_t state = m.stateForTest().searchedContactsArray[i].entry->contactData->state.value_or(0);
      // What is stored is whether the answer agrees with the rule that state 5 alone is refused or
      // accepted as a group of its own: here the call returns true for state 5 and false for 3 and
      // 4.
      bySearch.push_back(m.selectContactForMeetingInSearchedArrayByIndex(i) == (state == 5));
      bySection.push_back(m.selectContactForMeetingByGroupIndex(0, i) == (state == 5));
    }
    EXPECT_EQ(bySearch, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(bySection, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(m.selectContactForMeetingInSearchedArrayByIndex(3));
    // Past the end the two calls differ: the search list answers false, the group lists answer
    // true. A true from the latter therefore does not prove that the contact exists.
    EXPECT_TRUE(m.selectContactForMeetingByGroupIndex(0, 3));
    EXPECT_TRUE(m.selectContactForMeetingByGroupIndex(7, 0));
  });
}

TEST_F(PickerChooseTest, OrganizationUsersMatchRosterEntriesByJid) {
  // Made to tell JID from name: Sam shares the JID but not the name, Lin Tao the name but not the
  // JID.
  auto roster = MakeRoster({{"g1", "Friends"}}, {RosterContact("sam@orb.test", "Sam (roster)", 2, "g1", "0512106"),
                                                 RosterContact("other@orb.test", "Lin Tao", 2, "g1", "0512999")});
  picker->initForMeetingWithType(0, roster, nullptr);
  DrainAll();
  FillSelected(2);
  OnPicker([this](SelectContactModel& m) {
    // A copy of the list, which keeps the old entries alive after they are replaced, so that their
    // marks can still be read.
    const auto old = m.stateForTest().selectedContactArray;
    m.compareLoaclContactsAndOrganizationContacts({std::make_shared<orb::OrganizationUserData>(SeededUser("sam")),
                                                   std::make_shared<orb::OrganizationUserData>(SeededUser("lin"))});
    for (const auto& e : old) EXPECT_FALSE(e->selected);
    const auto& list = m.stateForTest().selectedContactArray;
    // The result replaces the selection; the two fillers are gone, not joined by the two users.
    ASSERT_EQ(list.size(), 2u);
    // Sam: the roster's entry, marked; Lin: same name as a roster entry,
    // another JID: a new entry.
    EXPECT_EQ(list[0]->contactData->name.value_or(""), "Sam (roster)");
    EXPECT_TRUE(list[0]->selected);
    EXPECT_EQ(list[1]->contactData->name.value_or(""), "Lin Tao");
    EXPECT_EQ(list[1]->contactData->jid.value_or(""), "lin@orb.test");
    EXPECT_TRUE(list[1]->selected);
    // The new entry carries contact data alone, without a link back to the organization user.
    EXPECT_EQ(list[1]->organizationUserData, nullptr);
    // Kim is not in the roster, so the lookup gives null; the caller then has to build an entry,
    // as happened for Lin.
    EXPECT_EQ(m.selectLocalContactDataWithOrganizationUserData(
                  std::make_shared<orb::OrganizationUserData>(SeededUser("kim"))),
              nullptr);
  });
  EXPECT_EQ(picker->selectedContactArray().size(), 2u);
}

}  // namespace pickerchoosetest
