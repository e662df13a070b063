// The picker's set-ups per mode, the self entry, the limits they leave,
// finishAction's table and clearModel, and the two roster set-ups.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "orb/contacts/selectcontactmodel.h"
#include "orb/logindata.h"
#include "orb/orbmodel.h"
#include "orb/store/contactstore.h"
#include "orb/versionutil.h"
#include "picker_fixture.h"

namespace pickermodestest {

using orb::SelectContactModel;
using FlagPair = std::pair<bool, bool>;

// Each test calls one of the picker's set-ups, lets DrainAll finish the queued work, and then
// compares the getters, State() and the recorded block calls. Reading a result before the drain
// would race with the picker's queue.
class PickerModesTest : public pickertest::PickerTest {
 protected:
  // Fills just the JID and the name, so an entry made from it carries no number, state or
  // organization user of its own.
  static orb::ContactDataPtr Person(const std::string& jid, const std::string& name) {
    auto c = std::make_shared<orb::ContactData>();
    c->jid = jid;
    c->name = name;
    return c;
  }
};

// ---- the fixture itself

TEST_F(PickerModesTest, FixtureSeedsTheDirectory) {
  SeedDirectory();
  // The three are pgu1, pgu2 and alice. The two users of the sub-group pg2 are not counted with
  // their parent group.
  EXPECT_EQ(StoredUsersOfGroup(kGroup).size(), 3u);
  EXPECT_EQ(SeededUser("zhang").name.value_or(""), "张三");
  // 192 is the limit before any mode is set up; the tests below give their expected limits as this
  // number less the members already present.
  EXPECT_EQ(State().maxSelectContactCount, 192u);
  // Stops the test here if the setting is absent, because the next line dereferences the optional.
  ASSERT_TRUE(PersonalSetting("OrganizationCache").has_value());
  EXPECT_TRUE(PersonalSetting("OrganizationCache")->boolValue());
  EXPECT_TRUE(OrgSetting("UserDomainArray").has_value());
}

TEST_F(PickerModesTest, FixtureMakesTheOtherModels) {
  // A member without a number still counts in the meeting's own list, and the second argument
  // replaces the helper's default capacity of 192.
  auto meeting = MakeMeeting({{"A", "100"}, {"B", std::nullopt}}, 8);
  EXPECT_EQ(meeting->meetingMemberArray().size(), 2u);
  EXPECT_EQ(meeting->meetingDetailData()->maxJoinMt(), 8);
  auto room = MakeRoomInfo("room-1", {"bob@orb.test", "carol@orb.test"});
  EXPECT_EQ(room->membersInformationArray().size(), 2u);
  auto roster = MakeRoster({{"g1", "Friends"}}, {RosterContact("bob@orb.test", "Bob", 2, "g1", "0512900")});
  // A single contact gives a single section by name, while the dictionary read next files the same
  // contact under its group serial.
  EXPECT_EQ(roster->sectionStringArray().size(), 1u);
  EXPECT_EQ(roster->contactsDictionary()["g1"].size(), 1u);
}

// ---- the set-ups and their limits

TEST_F(PickerModesTest, MeetingModeCountsDistinctNumbersOnly) {
  // 10 members: 2 without a number, 2 sharing one: 7 distinct numbers.
  auto meeting = MakeMeeting({{"m1", "1001"},
                              {"m2", "1002"},
                              {"m3", "1003"},
                              {"m4", "1004"},
                              {"m5", "1005"},
                              {"m6", "1006"},
                              {"m7", "1007"},
                              {"m8", "1007"},
                              {"m9", std::nullopt},
                              {"m10", std::nullopt}});
  // The set of present numbers merges m7 and m8 and takes nothing from m9 and m10, so ten members
  // use up seven places: 192 - 7 = 185.
  picker->initForMeetingWithType(2, meeting);
  DrainAll();
  EXPECT_EQ(picker->maxSelectContactCount(), 185u);
  EXPECT_EQ(picker->selectContactType(), 2);
  EXPECT_EQ(State().existMemberJidSet.size(), 7u);
  EXPECT_TRUE(State().existMemberJidSet.count("1007"));
  EXPECT_TRUE(picker->selectedContactArray().empty());
  // front() on an empty vector is undefined, so the test must stop here if nothing was reported.
  // Just the first report is compared, which leaves room for later ones.
  ASSERT_FALSE(rec->flags("selectedUpdate").empty());
  EXPECT_EQ(rec->flags("selectedUpdate").front(), FlagPair(false, false));
  // The set-up's report arrives off the main queue, so a block that touches main-thread state has
  // to switch over itself.
  EXPECT_FALSE(rec->of("selectedUpdate").front().onMain);
}

TEST_F(PickerModesTest, RoomModeCountsMembersWithJids) {
  // The sixth member has an empty JID and takes no place: five JIDs are stored and the limit is
  // 192 - 5 = 187.
  auto room = MakeRoomInfo("room-9", {"a@orb.test", "b@orb.test", "c@orb.test", "d@orb.test", "e@orb.test", ""});
  picker->initForAddChatroomMemberWithType(4, room);
  DrainAll();
  EXPECT_EQ(picker->maxSelectContactCount(), 187u);
  EXPECT_EQ(State().existMemberJidSet.size(), 5u);
  ASSERT_NE(picker->chatroomData(), nullptr);
  EXPECT_EQ(picker->chatroomData()->roomId.value_or(""), "room-9");
  EXPECT_TRUE(picker->selectedContactArray().empty());
  // Comparing the whole list also proves that the set-up reports the selection exactly once.
  EXPECT_EQ(rec->flags("selectedUpdate"), (std::vector<FlagPair>{{false, false}}));
}

// A null source must not stop a set-up: the limit stays at 192 because there are no members to
// subtract. The create-meeting and agenda modes still add the self entry, hence one selected entry
// there and none in the other two.
TEST_F(PickerModesTest, SetUpsWithoutSourcesLeaveTheListsEmpty) {
  struct Case {
    const char* name;
    std::function<void(SelectContactModel&)> setUp;
    uint64_t max;
    size_t selected;
  };
  const std::vector<Case> cases = {
      {"room model missing", [](SelectContactModel& m) { m.initForAddChatroomMemberWithType(4, nullptr); }, 192, 0},
      {"meeting missing",
       [](SelectContactModel& m) { m.initForMeetingWithType(2, std::shared_ptr<orb::MeetingModel>()); }, 192, 0},
      {"create-meeting missing, mode 1", [](SelectContactModel& m) { m.initForCreateMeetingWithType(1, nullptr); }, 192,
       1},
      {"agenda missing", [](SelectContactModel& m) { m.initForMeetingAgendaWithType(7, nullptr); }, 192, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp(*picker);
    DrainAll();
    EXPECT_EQ(picker->maxSelectContactCount(), c.max);
    EXPECT_EQ(picker->selectedContactArray().size(), c.selected);
    // One picker serves all the cases, so the selection of one case has to be emptied before the
    // next set-up runs.
    picker->clearModel();
    DrainAll();
  }
}

TEST_F(PickerModesTest, ChatroomModeStartsWithSelfThenTheGivenContacts) {
  // The null in the middle must be skipped without ending the loop: Carol comes after it and is
  // still expected, in the given order behind the self entry.
  picker->initForCreateChatroomWithType(0, {Person("bob@orb.test", "Bob"), nullptr, Person("carol@orb.test", "Carol")});
  DrainAll();
  EXPECT_EQ(picker->maxSelectContactCount(), 192u);
  const auto list = picker->selectedContactArray();
  EXPECT_EQ(EntryNames(list), (std::vector<std::string>{kLoginName, "Bob", "Carol"}));
  for (const auto& e : list) {
    EXPECT_TRUE(e->selected);
    EXPECT_EQ(e->organizationUserData, nullptr);
  }
  EXPECT_EQ(list[0]->contactData->jid.value_or(""), kLoginJid);
  // The dictionary is keyed by the niid of organization users. These entries have no such user, so
  // they appear in the selected array alone.
  EXPECT_TRUE(State().selectedContactDictionary.empty());
  EXPECT_EQ(rec->flags("selectedUpdate"), (std::vector<FlagPair>{{false, false}}));
}

TEST_F(PickerModesTest, ChatroomModeAlwaysLeavesTheFullLimit) {
  // With n = 200 the list ends up with 201 entries, more than the limit of 192. The set-up neither
  // cuts the given contacts nor lowers the limit by them.
  for (size_t n : {0u, 3u, 200u}) {
    std::vector<orb::ContactDataPtr> contacts;
    // The JIDs differ while the name is the same for all, so the expected n + 1 entries also show
    // that equal names are not merged.
    for (size_t i = 0; i < n; ++i) contacts.push_back(Person("p" + std::to_string(i) + "@orb.test", "P"));
    picker->initForCreateChatroomWithType(0, contacts);
    DrainAll();
    EXPECT_EQ(picker->maxSelectContactCount(), 192u) << n;
    EXPECT_EQ(picker->selectedContactArray().size(), n + 1);
    picker->clearModel();
    DrainAll();
  }
}

TEST_F(PickerModesTest, ChatroomModeOnANonEmptyListAddsNothing) {
  // The two fillers make the list non-empty before the set-up, which then leaves it alone: neither
  // the self entry nor Bob is added.
  FillSelected(2);
  picker->initForCreateChatroomWithType(0, {Person("bob@orb.test", "Bob")});
  DrainAll();
  EXPECT_EQ(EntryNames(picker->selectedContactArray()), (std::vector<std::string>{"Filler 0", "Filler 1"}));
  // Another mode number through the same set-up adds nothing either.
  picker->clearModel();
  DrainAll();
  // The list is empty again here, so it is the mode number 4 that keeps the set-up from adding
  // even the self entry.
  picker->initForCreateChatroomWithType(4, {Person("bob@orb.test", "Bob")});
  DrainAll();
  EXPECT_TRUE(picker->selectedContactArray().empty());
}

// The self entry's name comes from the login contact if there is one, then, in mode 0, from the
// stored contact with the login JID, and last from the login name. Each case removes or adds one
// source to show which comes next.
TEST_F(PickerModesTest, SelfEntrySources) {
  // The login name differs from the stored contact's name, so the expected text tells which source
  // was used.
  auto login = std::make_shared<orb::LoginData>();
  login->setUserName("alice-login");
  orb::OrbModel::setLoginData(login);

  struct Case {
    const char* name;
    bool loginContact;
    bool storeTheLoginContact;  // before this case
    int32_t mode;
    std::string expected;
  };
  // The order of the cases matters. The first needs a store without the login contact; the second
  // writes it, and it stays there for the rest, so modes 1 and 7 pass it over although it exists.
  const std::vector<Case> cases = {
      {"mode 0: the login name when nothing is stored", false, false, 0, "alice-login"},
      {"login contact first", true, true, 0, kLoginName},
      {"mode 0: the stored contact of the login JID", false, false, 0, "Alice Stored"},
      {"mode 1: never the stored contact", false, false, 1, "alice-login"},
      {"mode 7: never the stored contact", false, false, 7, "alice-login"},
  };
  // Kept because the loop sets the login contact to null in most cases; it is put back after the
  // loop.
  auto self = orb::OrbModel::getLoginUserContactData();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.storeTheLoginContact) {
      orb::ContactData stored;
      stored.jid = kLoginJid;
      stored.name = "Alice Stored";
      ASSERT_TRUE(orb::ContactEntityController::insertContact(stored));
    }
    orb::OrbModel::setLoginUserContactData(c.loginContact ? self : nullptr);
    if (c.mode == 0) picker->initForCreateChatroomWithType(0, {});
    if (c.mode == 1) picker->initForCreateMeetingWithType(1, createMeeting);
    if (c.mode == 7) picker->initForMeetingAgendaWithType(7, createAgenda);
    DrainAll();
    const auto list = picker->selectedContactArray();
    // Exactly one entry is expected, and the test has to stop otherwise because list[0] is read
    // next.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->contactData->name.value_or(""), c.expected);
    EXPECT_TRUE(list[0]->selected);
    EXPECT_EQ(list[0]->organizationUserData, nullptr);
    picker->clearModel();
    DrainAll();
  }
  orb::OrbModel::setLoginUserContactData(self);
}

TEST_F(PickerModesTest, AgendaModeKeepsKnownAndUnknownParticipants) {
  SeedDirectory();
  // Gives the picker the top departments of d1 (1, 7 and 12) under the key for level 0. Sam
  // belongs to department 7, and the counts at the end are read for 7 and for level 0.
  EditPicker([](SelectContactModel::PickerState& s) { s.departmentIdDictionary[orb::SelectContactModel::departmentKey("d1", 0)] = {"1", "7", "12"}; });
  // Four participants lead to three entries: Alice is already there as the self entry, the one
  // with an empty niid is dropped, Sam is found in the store, and the last is unknown there but
  // kept.
  createAgenda->setParticipants({Participant(kLoginNiid, "Alice"), Participant("", "A without niid"),
                                 Participant("niid-sam", "Sam as invited"), Participant("niid-gone", "C")});
  picker->initForMeetingAgendaWithType(7, createAgenda);
  DrainAll();
  const auto list = picker->selectedContactArray();
  // Sam's name is the stored one, not the "Sam as invited" that the participant carried, so the
  // store wins when the niid is known.
  ASSERT_EQ(EntryNames(list), (std::vector<std::string>{kLoginName, "Sam", "C"}));
  EXPECT_EQ(list[0]->organizationUserData, nullptr);
  // B: the stored user's record.
  ASSERT_NE(list[1]->organizationUserData, nullptr);
  EXPECT_EQ(list[1]->organizationUserData->niid.value_or(""), "niid-sam");
  EXPECT_EQ(list[1]->contactData->jid.value_or(""), "sam@orb.test");
  EXPECT_EQ(list[1]->contactData->e164, SeededUser("sam").e164);
  EXPECT_EQ(list[1]->contactData->department.value_or(""), "Default sam");
  EXPECT_EQ(list[1]->contactData->state.value_or(0), 2);
  EXPECT_EQ(list[1]->contactData->portrait64, SeededUser("sam").portrait64);
  // C: only what the participant had.
  EXPECT_EQ(list[2]->organizationUserData, nullptr);
  EXPECT_EQ(list[2]->contactData->niid.value_or(""), "niid-gone");
  EXPECT_FALSE(list[2]->contactData->jid.has_value());
  ASSERT_TRUE(list[2]->contactData->portrait64.has_value());
  for (const auto& e : list) EXPECT_TRUE(e->selected);
  const auto& s = State();
  // Three entries are selected but one is in the dictionary, since only Sam has an organization
  // user. The department counts follow the same entry.
  EXPECT_EQ(s.selectedContactDictionary.size(), 1u);
  EXPECT_TRUE(s.selectedContactDictionary.count("niid-sam"));
  EXPECT_EQ(s.selectedDepartmentCountDictionary.at(orb::SelectContactModel::departmentKey("d1", 7)), 1);
  EXPECT_EQ(s.selectedDepartmentCountDictionary.at(orb::SelectContactModel::departmentKey("d1", 0)), 1);
  EXPECT_EQ(picker->maxSelectContactCount(), 192u);
  EXPECT_EQ(rec->flags("selectedUpdate"), (std::vector<FlagPair>{{false, false}}));
}

TEST_F(PickerModesTest, CreateMeetingModesStartWithSelf) {
  for (int32_t mode : {1, 3}) {
    SCOPED_TRACE(mode);
    // With nothing handed back by the port, the self entry is all that either mode can start with.
    createMeeting->setSelected({});
    picker->initForCreateMeetingWithType(mode, createMeeting);
    DrainAll();
    EXPECT_EQ(EntryNames(picker->selectedContactArray()), (std::vector<std::string>{kLoginName}));
    EXPECT_EQ(picker->maxSelectContactCount(), 192u);
    picker->clearModel();
    DrainAll();
  }
}

TEST_F(PickerModesTest, CreateMeetingModeTakesBackWhatItHandedOver) {
  SeedDirectory();
  EditPicker([](SelectContactModel::PickerState& s) { s.departmentIdDictionary[orb::SelectContactModel::departmentKey("d1", 0)] = {"1", "7", "12"}; });
  // The rows are chosen by their position in this list: index 0 is Sam, a department user, and
  // index 1 is Pat, a public group user.
  ShowPickerRows({UserRowOf(SeededUser("sam")), UserRowOf(SeededUser("pgu1"))});
  picker->initForCreateMeetingWithType(1, createMeeting);
  picker->addSelectedOrganizationDataByIndex(0, false);
  picker->addSelectedOrganizationDataByIndex(1, false);
  picker->finishAction();
  DrainAll();
  ASSERT_EQ(createMeeting->addCalls().size(), 1u);
  // What is handed over includes the self entry in first place, so the port ends up holding it as
  // well.
  EXPECT_EQ(EntryNames(createMeeting->addCalls()[0]), (std::vector<std::string>{kLoginName, "Sam", "Pat"}));
  picker->clearModel();
  DrainAll();

  // Opened again: the self entry once, then the two, counted again.
  picker->initForCreateMeetingWithType(1, createMeeting);
  DrainAll();
  EXPECT_EQ(EntryNames(picker->selectedContactArray()), (std::vector<std::string>{kLoginName, "Sam", "Pat"}));
  const auto& s = State();
  // Sam and Pat are entered again by niid, while the self entry is not. Their department and group
  // counts have to be rebuilt too, because clearModel emptied them.
  EXPECT_EQ(s.selectedContactDictionary.size(), 2u);
  EXPECT_EQ(s.selectedDepartmentCountDictionary.at(orb::SelectContactModel::departmentKey("d1", 7)), 1);
  EXPECT_EQ(s.selectedPublicGroupCountDictionary.at(kGroup), 1);
  // The picker holds its own copies of what the meeting keeps.
  const auto kept = createMeeting->createMeetingSelectedMemberArray();
  ASSERT_EQ(kept.size(), 3u);
  // Both the entry and the contact inside it must be different objects; if either were shared, a
  // change made in the picker would reach the list the meeting keeps.
  EXPECT_NE(s.selectedContactArray[1], kept[1]);
  EXPECT_NE(s.selectedContactArray[1]->contactData, kept[1]->contactData);
}

// Mode 1 adds members to the meeting, mode 3 creates one, mode 7 adds to the agenda, and the other
// listed modes, including -1 and 1000, do nothing.
TEST_F(PickerModesTest, FinishActionRunsTheActionOfTheMode) {
  auto meeting = MakeMeeting({});
  struct Case {
    int32_t mode;
    size_t meetingAdds, meetingCreates, agendaAdds;
  };
  const std::vector<Case> cases = {
      {1, 1, 0, 0}, {3, 0, 1, 0}, {7, 0, 0, 1},  {5, 0, 0, 0},
      {8, 0, 0, 0}, {9, 0, 0, 0}, {-1, 0, 0, 0}, {1000, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // Fresh ports in each round start their call lists at zero, so the counts below belong to this
    // mode alone.
    auto meetingPort = std::make_shared<pickertest::FakeCreateMeetingPort>();
    auto agendaPort = std::make_shared<pickertest::FakeCreateAgendaPort>();
    // All three targets are set whatever the mode, so a missing call is due to the mode number and
    // not to a null target.
    EditPicker([&](SelectContactModel::PickerState& s) {
      s.createMeetingModel = meetingPort;
      s.createAgendaModel = agendaPort;
      s.meetingModel = meeting;
    });
    FillSelected(1);
    EditPicker([&](SelectContactModel::PickerState& s) { s.selectContactType = c.mode; });
    // Filling and editing the state publish it and may report. The recorder and the posted
    // notifications are cleared after them, so what remains comes from finishAction.
    rec->clear();
    ClearPosted();
    picker->finishAction();
    DrainAll();
    EXPECT_EQ(meetingPort->addCalls().size(), c.meetingAdds);
    EXPECT_EQ(meetingPort->createCalls().size(), c.meetingCreates);
    EXPECT_EQ(agendaPort->addCalls().size(), c.agendaAdds);
    if (c.meetingAdds + c.meetingCreates + c.agendaAdds == 0) {
      EXPECT_TRUE(rec->all().empty());
      ExpectNothingPosted();
    }
    picker->clearModel();
    DrainAll();
  }
}

TEST_F(PickerModesTest, ClearModelShowsTheClosedTopLevel) {
  auto group = GroupRow(Group(kGroup, "Sales Group", "", 0, 3));
  auto domain = DomainRow(Domain(kDomain, "Head Office", "", 0, 8));
  auto dep = DepartmentRow(Department(kDomain, 1, 0, "R&D", 0, 5));
  auto depUser = UserRow(DirUser("zhang", "张三", 2, kDomain, 1), false);
  auto groupUser = UserRow(DirUser("pgu1", "Pat", 2, "", 0, kGroup), true);
  // This makes the group and the domain the stored top level. The state edited below shows opened
  // child rows as well, and clearModel has to return to these two.
  ShowPickerRows({group, domain});
  // The picker holds these same row objects, so flags changed through the local pointers are seen
  // by it, and its resets can be checked through them afterwards.
  group->publicGroup()->isOpen = true;
  domain->userDomain()->isOpen = true;
  dep->department()->isOpen = true;
  dep->department()->isSelected = true;
  depUser->user()->isSelected = true;
  groupUser->user()->isSelected = true;
  EditPicker([&](SelectContactModel::PickerState& s) {
    s.currentDataArray = {group, groupUser, domain, dep, depUser};
    s.organizationDictionary[kDomain] = {dep};
    s.departmentIdDictionary[orb::SelectContactModel::departmentKey("d1", 0)] = {"1"};
    s.departmentNameDictionary[orb::SelectContactModel::departmentKey("d1", 1)] = "R&D";
    s.existMemberJidSet = {"x"};
    s.maxSelectContactCount = 100;
    s.selectRow = 3;
    s.selectedDepartmentCountDictionary[orb::SelectContactModel::departmentKey("d1", 1)] = 1;
    s.selectedPublicGroupCountDictionary[kGroup] = 1;
    s.departmentIdArray = {"1"};
    s.publicGroupNiidArray = {kGroup};
    s.searchedContactsArray.push_back({depUser, nullptr});
  });
  FillSelected(3);
  // A second edit is needed because the dictionary entry has to point to an element that exists
  // only after FillSelected.
  EditPicker([&](SelectContactModel::PickerState& s) {
    s.selectedContactDictionary["niid-zhang"] = s.selectedContactArray[0];
  });
  rec->clear();
  picker->clearModel();
  DrainAll();

  const auto shown = picker->currentDataArray();
  ASSERT_EQ(Names(shown), (std::vector<std::string>{"0:Sales Group", "2:Head Office"}));
  const auto& s = State();
  EXPECT_FALSE(group->publicGroup()->isOpen);
  EXPECT_FALSE(domain->userDomain()->isOpen);
  // The department is no longer shown, yet it is closed and deselected too; its row stays in the
  // tree cache and would otherwise come back opened.
  EXPECT_FALSE(dep->department()->isOpen);
  EXPECT_FALSE(dep->department()->isSelected);
  EXPECT_FALSE(depUser->user()->isSelected);
  EXPECT_TRUE(groupUser->user()->isSelected);  // a group's user row is left as it is
  EXPECT_TRUE(s.selectedContactArray.empty());
  EXPECT_TRUE(s.searchedContactsArray.empty());
  EXPECT_TRUE(s.selectedContactDictionary.empty());
  EXPECT_TRUE(s.existMemberJidSet.empty());
  EXPECT_TRUE(s.selectedDepartmentCountDictionary.empty());
  EXPECT_TRUE(s.selectedPublicGroupCountDictionary.empty());
  EXPECT_TRUE(s.departmentIdArray.empty());
  EXPECT_TRUE(s.publicGroupNiidArray.empty());
  // The edit above had set the limit to 100 and the row to 3; both return to their starting
  // values.
  EXPECT_EQ(s.maxSelectContactCount, 192u);
  EXPECT_EQ(s.selectRow, 0);
  // The tree cache and the maps stay for the next opening.
  EXPECT_EQ(s.organizationDictionary.count(kDomain), 1u);
  EXPECT_EQ(s.departmentIdDictionary.count(orb::SelectContactModel::departmentKey("d1", 0)), 1u);
  EXPECT_EQ(picker->getDepartmentNameWithUserDomainNiid(kDomain, 1).value_or(""), "R&D");
  // Two reports are expected in a fixed order, the contact list before the selection. The first
  // flag of contactsUpdate is false here because two rows are shown.
  ASSERT_EQ(rec->all().size(), 2u);
  EXPECT_EQ(rec->all()[0].block, "contactsUpdate");
  EXPECT_FALSE(rec->all()[0].first);
  EXPECT_EQ(rec->all()[1].block, "selectedUpdate");
  EXPECT_EQ(rec->flags("selectedUpdate"), (std::vector<FlagPair>{{false, false}}));
}

TEST_F(PickerModesTest, ClearModelBeforeAnyLoadReportsAnEmptyList) {
  picker->clearModel();
  DrainAll();
  ASSERT_EQ(rec->count("contactsUpdate"), 1u);
  // The flag is true when the list shown is empty: nothing was loaded, so there is no top level to
  // go back to.
  EXPECT_TRUE(rec->of("contactsUpdate")[0].first);
  EXPECT_TRUE(picker->currentDataArray().empty());
}

TEST_F(PickerModesTest, ClearModelRestartsThePlatformSearch) {
  // Both values are set to something other than empty and zero, so that the checks below can see
  // the reset.
  EditPicker([](SelectContactModel::PickerState& s) {
    s.searchUsersString = "li";
    s.existInMeetingMemberCount = 4;
  });
  picker->clearModel();
  DrainAll();
  EXPECT_TRUE(State().searchUsersString.empty());
  EXPECT_EQ(State().existInMeetingMemberCount, 0u);
}

// ---- the roster set-ups

TEST_F(PickerModesTest, RosterMeetingSetUpLeavesOutMembersAndTheUnreachable) {
  // One section "B" (the names' first letter), online count 5.
  auto roster = MakeRoster({{"g1", "Friends"}},
                           {RosterContact("ben@orb.test", "Ben", 6, "g1", "0512901"),          // offline, copied
                            RosterContact("bert@orb.test", "Bert", 7, "g1", "0512902"),        // unknown: dropped
                            RosterContact("bill@orb.test", "Bill", 2, "g1"),                   // no number: dropped, -1
                            RosterContact("bo@orb.test", "Bo", 2, "g1", "0512904"),            // a member: dropped, -1
                            RosterContact("bea@orb.test", "Bea", 2, "g1", "0512905"),          // copied
                            RosterContact("bob@orb.test", "Bob", 2, "g1", "0512906", true)});  // telephone: -1
  ASSERT_EQ(roster->sectionStringArray(), (std::vector<std::string>{"B"}));
  // The counts are set by hand to known numbers, then drained so that the set-up reads them. "B"
  // is a section and is lowered to 5 - 3 = 2; "g1" is a group and keeps its 4.
  roster->setContactsOnlineNumberDictionary({{"B", 5}, {"g1", 4}});
  DrainAll();
  auto meeting = MakeMeeting({{"Bo", "0512904"}, {"Other", "0512999"}});
  // Leaves room data behind as if a room had been set up earlier; the meeting set-up must drop it.
  EditPicker([](SelectContactModel::PickerState& s) { s.chatroomData = std::make_shared<orb::ChatroomData>(); });
  picker->initForMeetingWithType(2, roster, meeting);
  DrainAll();
  const auto& s = State();
  EXPECT_EQ(s.selectContactType, 2);
  EXPECT_EQ(s.chatroomData, nullptr);
  // The set holds the numbers of all members, including 0512999, which no contact of the roster
  // has.
  EXPECT_EQ(s.existMemberJidSet, (std::set<std::string>{"0512904", "0512999"}));
  ASSERT_EQ(s.contactsSectionsDictionary.count("B"), 1u);
  std::vector<std::string> copied;
  for (const auto& e : s.contactsSectionsDictionary.at("B")) {
    copied.push_back(e->contactData->name.value_or(""));
    EXPECT_FALSE(e->selected);
  }
  // Sorted because the order within a section is not what this test is about.
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(copied, (std::vector<std::string>{"Bea", "Ben"}));
  EXPECT_EQ(picker->sectionStringArray(), (std::vector<std::string>{"B"}));
  EXPECT_EQ(picker->contactsOnlineNumberDictionary().at("B"), 2);  // Bill, Bo, Bob
  EXPECT_EQ(picker->contactsOnlineNumberDictionary().at("g1"), 4);
  // The entries are the picker's own: choosing one marks only the picker's.
  OnPicker([](SelectContactModel& m) { EXPECT_TRUE(m.chooseContactBySectionIndex(0, 0)); });
  EXPECT_TRUE(State().contactsSectionsDictionary.at("B")[0]->selected);
  EXPECT_EQ(picker->selectedContactArray().size(), 1u);
}

TEST_F(PickerModesTest, RosterMeetingSetUpCountsNeverGoBelowZero) {
  auto roster = MakeRoster({{"g1", "Friends"}}, {RosterContact("bill@orb.test", "Bill", 2, "g1"),
                                                 RosterContact("bo@orb.test", "Bo", 3, "g1")});
  roster->setContactsOnlineNumberDictionary({{"B", 1}});
  DrainAll();
  // A null meeting is accepted and means that there are no members to leave out; both contacts are
  // dropped for lack of a number.
  picker->initForMeetingWithType(2, roster, nullptr);
  DrainAll();
  // Two online contacts are dropped from a count of 1, which would give -1; the count stops at 0.
  EXPECT_EQ(picker->contactsOnlineNumberDictionary().at("B"), 0);
  // The section's key stays with an empty list, so at() finds it and does not throw.
  EXPECT_TRUE(State().contactsSectionsDictionary.at("B").empty());
}

TEST_F(PickerModesTest, RosterMeetingSetUpOnH323MatchesMembersByName) {
  auto byNumber = RosterContact("ben@orb.test", "Ben", 2, "g1", "0512901");
  auto byExt = RosterContact("bo@orb.test", "Bo", 2, "g1", "0512902");
  byExt->extNum = "8902";
  auto stays = RosterContact("bea@orb.test", "Bea", 2, "g1", "0512903");
  auto roster = MakeRoster({{"g1", "Friends"}}, {byNumber, byExt, stays});
  // On H.323 a member's name holds the number; its E.164 is not compared.
  auto meeting = MakeMeeting({{"0512901", "7000"}, {"8902", "7001"}, {"Bea", "0512903"}});
  // This flag is static and outlives the picker's work. It is switched back only after the drain,
  // so that the queued set-up still sees it as true.
  orb::NDVersionUtil::setVersionIsOrbH323(true);
  picker->initForMeetingWithType(2, roster, meeting);
  DrainAll();
  orb::NDVersionUtil::setVersionIsOrbH323(false);
  EXPECT_EQ(EntryNames(State().contactsSectionsDictionary.at("B")), (std::vector<std::string>{"Bea"}));
}

TEST_F(PickerModesTest, TelephoneSetUpKeepsReachableNonMembers) {
  auto withPhone = RosterContact("cara@orb.test", "Cara", 2, "g1");
  withPhone->phoneNo = "13900001111";
  auto member = RosterContact("cleo@orb.test", "Cleo", 2, "g1");
  member->phoneNo = "13900002222";
  // A telephone contact is kept although it has no phoneNo and is offline.
  auto tel = RosterContact("tel-1", "Desk", 6, "g2", "", true);
  auto empty = RosterContact("carl@orb.test", "Carl", 2, "g1");
  // An empty phoneNo counts the same as none, so Carl is left out.
  empty->phoneNo = "";
  auto offlineNoPhone = RosterContact("cy@orb.test", "Cy", 6, "g1");
  auto roster = MakeRoster({{"g1", "Friends"}, {"g2", "Desks"}}, {withPhone, member, tel, empty, offlineNoPhone});
  roster->setContactsOnlineNumberDictionary({{"g1", 3}, {"g2", 0}});
  DrainAll();
  // Cleo is matched as a member by name: the number given here is not on the contact.
  auto meeting = MakeMeeting({{"Cleo", "0512777"}});
  picker->initTelContactsWithContactModel(roster, meeting);
  DrainAll();
  const auto& s = State();
  // This set-up takes no mode argument and sets 6 itself.
  EXPECT_EQ(s.selectContactType, 6);
  EXPECT_EQ(EntryNames(s.contactsDictionary.at("g1")), (std::vector<std::string>{"Cara"}));
  EXPECT_EQ(EntryNames(s.contactsDictionary.at("g2")), (std::vector<std::string>{"Desk"}));
  // Cleo and Carl were present: 3 - 2; Cy was offline.
  EXPECT_EQ(picker->contactsOnlineNumberDictionary().at("g1"), 1);
  EXPECT_EQ(picker->contactGroupArray().size(), 2u);
  // The picker's group reader answers the entry's contact.
  OnPicker([](SelectContactModel& m) {
    // ASSERT returns from the lambda only, which must therefore return void; it protects the
    // dereference on the next line.
    ASSERT_NE(m.selectEntryByGroupIndex(0, 0), nullptr);
    EXPECT_EQ(m.selectContactByGroupIndex(0, 0)->name.value_or(""), "Cara");
    // Group 0 holds just Cara, so row 1 is past its end, and group 5 does not exist; either way
    // the answer is null.
    EXPECT_EQ(m.selectEntryByGroupIndex(0, 1), nullptr);
    EXPECT_EQ(m.selectEntryByGroupIndex(5, 0), nullptr);
  });
}

}  // namespace pickermodestest
