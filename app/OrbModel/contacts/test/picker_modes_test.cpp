// The picker's set-ups per mode, the self entry, the limit, finishAction and
// clearModel.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "orb/contacts/selectcontactmodel.h"
#include "orb/orbmodel.h"
#include "picker_fixture.h"

namespace pickermodestest {

using orb::SelectContactModel;

class PickerModesTest : public pickertest::PickerTest {};

TEST_F(PickerModesTest, FixtureSeedsTheDirectory) {
  SeedDirectory();
  EXPECT_EQ(StoredUsersOfGroup(kGroup).size(), 3u);
  EXPECT_EQ(SeededUser("zhang").name.value_or(""), "张三");
  EXPECT_EQ(State().maxSelectContactCount, 192u);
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

}  // namespace pickermodestest
