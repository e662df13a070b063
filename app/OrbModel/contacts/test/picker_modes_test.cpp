// The picker's set-ups per mode, the self entry, the limits they leave,
// finishAction's table and clearModel, and the two roster set-ups.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orb/contacts/selectcontactmodel.h"
#include "orb/logindata.h"
#include "orb/orbmodel.h"
#include "orb/store/contactstore.h"
#include "picker_fixture.h"

namespace pickermodestest {

using orb::SelectContactModel;
using FlagPair = std::pair<bool, bool>;

class PickerModesTest : public pickertest::PickerTest {
 protected:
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
  EXPECT_EQ(StoredUsersOfGroup(kGroup).size(), 3u);
  EXPECT_EQ(SeededUser("zhang").name.value_or(""), "张三");
  EXPECT_EQ(State().maxSelectContactCount, 192u);
  ASSERT_TRUE(PersonalSetting("OrganizationCache").has_value());
  EXPECT_TRUE(PersonalSetting("OrganizationCache")->boolValue());
  EXPECT_TRUE(OrgSetting("UserDomainArray").has_value());
}

TEST_F(PickerModesTest, FixtureMakesTheOtherModels) {
  auto meeting = MakeMeeting({{"A", "100"}, {"B", std::nullopt}}, 8);
  EXPECT_EQ(meeting->meetingMemberArray().size(), 2u);
  EXPECT_EQ(meeting->meetingDetailData()->maxJoinMt(), 8);
  auto room = MakeRoomInfo("room-1", {"bob@orb.test", "carol@orb.test"});
  EXPECT_EQ(room->membersInformationArray().size(), 2u);
  auto roster = MakeRoster({{"g1", "Friends"}}, {RosterContact("bob@orb.test", "Bob", 2, "g1", "0512900")});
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
  picker->initForMeetingWithType(2, meeting);
  DrainAll();
  EXPECT_EQ(picker->maxSelectContactCount(), 185u);
  EXPECT_EQ(picker->selectContactType(), 2);
  EXPECT_EQ(State().existMemberJidSet.size(), 7u);
  EXPECT_TRUE(State().existMemberJidSet.count("1007"));
  EXPECT_TRUE(picker->selectedContactArray().empty());
  ASSERT_FALSE(rec->flags("selectedUpdate").empty());
  EXPECT_EQ(rec->flags("selectedUpdate").front(), FlagPair(false, false));
  EXPECT_FALSE(rec->of("selectedUpdate").front().onMain);
}

TEST_F(PickerModesTest, RoomModeCountsMembersWithJids) {
  auto room = MakeRoomInfo("room-9", {"a@orb.test", "b@orb.test", "c@orb.test", "d@orb.test", "e@orb.test", ""});
  picker->initForAddChatroomMemberWithType(4, room);
  DrainAll();
  EXPECT_EQ(picker->maxSelectContactCount(), 187u);
  EXPECT_EQ(State().existMemberJidSet.size(), 5u);
  ASSERT_NE(picker->chatroomData(), nullptr);
  EXPECT_EQ(picker->chatroomData()->roomId.value_or(""), "room-9");
  EXPECT_TRUE(picker->selectedContactArray().empty());
  EXPECT_EQ(rec->flags("selectedUpdate"), (std::vector<FlagPair>{{false, false}}));
}

TEST_F(PickerModesTest, SetUpsWithoutSourcesLeaveTheListsEmpty) {
  struct Case {
    const char* name;
    std::function<void(SelectContactModel&)> setUp;
    uint64_t max;
    size_t selected;
  };
  const std::vector<Case> cases = {
      {"room model missing", [](SelectContactModel& m) { m.initForAddChatroomMemberWithType(4, nullptr); }, 192, 0},
      {"meeting missing", [](SelectContactModel& m) { m.initForMeetingWithType(2, std::shared_ptr<orb::MeetingModel>()); },
       192, 0},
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
    picker->clearModel();
    DrainAll();
  }
}

TEST_F(PickerModesTest, ChatroomModeStartsWithSelfThenTheGivenContacts) {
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
  EXPECT_TRUE(State().selectedContactDictionary.empty());
  EXPECT_EQ(rec->flags("selectedUpdate"), (std::vector<FlagPair>{{false, false}}));
}

TEST_F(PickerModesTest, ChatroomModeAlwaysLeavesTheFullLimit) {
  for (size_t n : {0u, 3u, 200u}) {
    std::vector<orb::ContactDataPtr> contacts;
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
  FillSelected(2);
  picker->initForCreateChatroomWithType(0, {Person("bob@orb.test", "Bob")});
  DrainAll();
  EXPECT_EQ(EntryNames(picker->selectedContactArray()), (std::vector<std::string>{"Filler 0", "Filler 1"}));
  // Another mode number through the same set-up adds nothing either.
  picker->clearModel();
  DrainAll();
  picker->initForCreateChatroomWithType(4, {Person("bob@orb.test", "Bob")});
  DrainAll();
  EXPECT_TRUE(picker->selectedContactArray().empty());
}

TEST_F(PickerModesTest, SelfEntrySources) {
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
  const std::vector<Case> cases = {
      {"mode 0: the login name when nothing is stored", false, false, 0, "alice-login"},
      {"login contact first", true, true, 0, kLoginName},
      {"mode 0: the stored contact of the login JID", false, false, 0, "Alice Stored"},
      {"mode 1: never the stored contact", false, false, 1, "alice-login"},
      {"mode 7: never the stored contact", false, false, 7, "alice-login"},
  };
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
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->contactData->name.value_or(""), c.expected);
    EXPECT_TRUE(list[0]->selected);
    EXPECT_EQ(list[0]->organizationUserData, nullptr);
    picker->clearModel();
    DrainAll();
  }
  orb::OrbModel::setLoginUserContactData(self);
}

}  // namespace pickermodestest
