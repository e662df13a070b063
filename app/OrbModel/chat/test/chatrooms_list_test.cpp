// The room list model's list on the real adapters: its order on insertion,
// sorting and renaming, the name proposed for a new room, the look-ups, the
// room search, the resets, the meeting rooms and the blocks raised with no
// lock held.
#include <memory>
#include <string>
#include <vector>

#include "chatrooms_fixture.h"
#include "orb/orbmodel.h"
#include "orb/pinyin.h"

namespace roomslisttest {

using orb::ChatroomsModel;
using Names = std::vector<std::string>;

class ChatroomsListTest : public orbchattest::ChatroomsTest {};

// The three notifications the list follows: a lost IM connection keeps the
// rooms with no one online, a renamed meeting room tells the room's view, a
// logout empties the list.
TEST_F(ChatroomsListTest, TheConnectionTheMeetingRoomsNameAndTheLogoutReachTheList) {
  AddRoom("r1", "a");
  // The count is kept apart from the members: three are online here although no member is held.
  // The call is queued, so the count can be read once the queues are drained.
  rooms->addOnlineNumber(3, "r1");
  DrainAll();
  ASSERT_EQ(rooms->selectOnlineNumberByRoomId("r1"), 3u);
  ClearCalls();
  // The room survives a lost connection, and just its count falls to 0. A logout, at the end of
  // this test, removes the room as well.
  PostNote("ImDisconnect");
  DrainAll();
  EXPECT_EQ(ListedIds(), (Names{"r1"}));
  EXPECT_EQ(rooms->selectOnlineNumberByRoomId("r1"), 0u);
  EXPECT_EQ(updates, 1);

  // The name-changed notice carries no room id. The model takes the id from the static meeting
  // room, which therefore has to be set first and cleared again for the silent case.
  orb::OrbModel::setMeetingChatroomData(AddRoom("m1", "meeting"));
  ClearCalls();
  PostNote("MeetingChatroomNameChanged");
  DrainAll();
  EXPECT_EQ(infoChanges, (std::vector<std::pair<std::string, bool>>{{"m1", false}}));
  orb::OrbModel::setMeetingChatroomData(nullptr);
  ClearCalls();
  PostNote("MeetingChatroomNameChanged");  // no meeting room: nothing
  DrainAll();
  EXPECT_TRUE(infoChanges.empty());

  PostNote("ImLogout");
  DrainAll();
  EXPECT_TRUE(ListedIds().empty());
}

TEST_F(ChatroomsListTest, TemporaryRoomsSortByNameAndAPersistentRoomGoesFirst) {
  AddRoom("rb", "b");
  AddRoom("ra", "a");
  AddRoom("rc", "c");
  EXPECT_EQ(ListedNames(), (Names{"a", "b", "c"}));
  // "z" sorts last by name but is persistent, so it goes before every temporary room. The next
  // one, "y", shows that persistent rooms are sorted among themselves too.
  AddRoom("rz", "z", true);
  EXPECT_EQ(ListedNames(), (Names{"z", "a", "b", "c"}));
  AddRoom("ry", "y", true);
  EXPECT_EQ(ListedNames(), (Names{"y", "z", "a", "b", "c"}));
}

// With equal names a persistent room is inserted before its equals and a temporary one after them.
// Adding t1, t2, p1 and p2 therefore gives p2, p1, t1, t2.
TEST_F(ChatroomsListTest, EqualNamesPersistentBeforeTemporaryAfter) {
  AddRoom("t1", "same");
  AddRoom("t2", "same");
  AddRoom("p1", "same", true);
  AddRoom("p2", "same", true);
  EXPECT_EQ(ListedIds(), (Names{"p2", "p1", "t1", "t2"}));
}

TEST_F(ChatroomsListTest, SortPutsPersistentRoomsFirstEachByName) {
  // The list as the persistent batches leave it: unsorted, then sorted.
  auto p = Room("p", "k");
  p->isPersistent = true;
  // The setter takes the array in the given order, without sorting. That makes q, k, B, a a real
  // test for the sort: k goes first for being persistent, then B, a and q by their codes.
  rooms->setChatroomsArray({Room("x1", "q"), p, Room("x2", "B"), Room("x3", "a")});
  rooms->sortChatrooms();
  DrainAll();
  EXPECT_EQ(ListedIds(), (Names{"p", "x2", "x3", "x1"}));  // capitals before small letters
}

// A renamed room is placed anew among rooms of its own kind. "zzz" puts the persistent pa behind
// pb but still before ta, and "0" sorts before the letters without lifting tc past the persistent
// rooms.
TEST_F(ChatroomsListTest, RenameMovesOnlyWithinItsKind) {
  struct Case {
    const char* what;
    std::string roomId, newName;
    Names order;
  } cases[] = {
      {"first temporary past all others", "ta", "zz", {"pa", "pb", "tb", "tc", "ta"}},
      {"last temporary to the front of its kind", "tc", "0", {"pa", "pb", "tc", "ta", "tb"}},
      {"persistent stays before the temporary ones", "pa", "zzz", {"pb", "pa", "ta", "tb", "tc"}},
      {"persistent to the front of its kind", "pb", "0", {"pb", "pa", "ta", "tb", "tc"}},
      {"same place", "tb", "b2", {"pa", "pb", "ta", "tb", "tc"}},
      {"unknown id", "nope", "x", {"pa", "pb", "ta", "tb", "tc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty list, since the order left by one rename would change the
    // outcome of the next.
    rooms->setChatroomsArray({});
    DrainAll();
    AddRoom("pa", "a", true);
    AddRoom("pb", "b", true);
    AddRoom("ta", "a");
    AddRoom("tb", "b");
    AddRoom("tc", "c");
    // The new name comes first and the id second. Both are strings, so swapped arguments would
    // compile and simply find no room.
    rooms->updateChatroomNameByRoomId(c.newName, c.roomId);
    DrainAll();
    EXPECT_EQ(ListedIds(), c.order);
    // For the unknown id the look-up gives null and the checks are skipped; the unchanged order is
    // the whole expectation there.
    if (auto renamed = rooms->selectChatroomByRoomId(c.roomId)) {
      EXPECT_EQ(renamed->chatName, c.newName);
      EXPECT_EQ(renamed->chatNamePinYin, orb::PinyinMatchUtil::chineseNameToPinYin(c.newName));
    }
  }
}

// The plain base is tried first, then the base with 1, 2 and so on until a name is free. With
// base, base1 and base3 listed the result is base2; with just base1 listed it is the base itself.
TEST_F(ChatroomsListTest, ProposedNameTakesTheFirstFreeCounter) {
  const std::string base = std::string(kLoginName) + "的讨论组";
  struct Case {
    const char* what;
    Names listed;
    std::string proposed;
  } cases[] = {
      {"no room of the base", {"other", "讨论组"}, base},
      {"base, base1, base3", {base, base + "1", base + "3"}, base + "2"},
      {"base and base1", {base + "1", base}, base + "2"},
      {"only base1", {base + "1"}, base},
      {"a longer name does not take the base", {base + "x", base + "1"}, base},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rooms->setChatroomsArray({});
    DrainAll();
    // The names are added in the order given, and one case lists base1 before base, so the result
    // cannot depend on the order of adding.
    for (size_t i = 0; i < c.listed.size(); ++i) AddRoom("r" + std::to_string(i), c.listed[i]);
    EXPECT_EQ(rooms->getNewChatChatroomName(), c.proposed);
  }
}

TEST_F(ChatroomsListTest, LookUpsOfUnknownRoomsAndPositionsPastTheEnd) {
  AddRoom("r1", "a");
  AddRoom("r2", "b");
  EXPECT_EQ(rooms->selectIndexByRoomId("r2"), 1u);
  EXPECT_EQ(rooms->selectIndexByRoomId("nope"), ChatroomsModel::kNotFound);
  EXPECT_EQ(rooms->selectChatroomByRoomId(""), nullptr);
  EXPECT_EQ(rooms->selectChatroomByRoomId("nope"), nullptr);
  ASSERT_NE(rooms->selectChatroomByRoomId("r1"), nullptr);
  EXPECT_EQ(rooms->selectChatroomByRoomId("r1")->chatName, "a");
  // With two rooms, index 2 is the first one past the end. No value comes back both for this and
  // for a valid index whose room has no members held, whereas the look-up by id returns an empty
  // map.
  EXPECT_FALSE(rooms->selectMembersByChatroomIndex(2).has_value());
  EXPECT_FALSE(rooms->selectMembersByChatroomIndex(0).has_value());  // no members held
  EXPECT_TRUE(rooms->selectMembersByChatroomId("nope").empty());
  EXPECT_EQ(rooms->selectChatroomMemberCountByRoomId("nope"), 0u);
  EXPECT_EQ(rooms->selectOnlineNumberByRoomId("nope"), 0u);
  EXPECT_FALSE(rooms->selectOnlineNumberByChatroomIndex(2).has_value());
  EXPECT_EQ(rooms->selectOnlineNumberByChatroomIndex(0), "0/0");

  auto member = std::make_shared<orb::MemberData>();
  member->jid = "bob@orb.test";
  // Both setters replace the whole dictionary. In the "1/1" below, the first number is the count
  // set by hand and the second the number of members; the member's own state plays no part.
  rooms->setChatroomMembersDictionary({{"r2", {{"bob@orb.test", member}}}});
  rooms->setOnlineNumberDictionary({{"r2", 1}});
  DrainAll();
  EXPECT_EQ(rooms->selectChatroomMemberCountByRoomId("r2"), 1u);
  EXPECT_EQ(rooms->selectOnlineNumberByChatroomData(*rooms->selectChatroomByRoomId("r2")), "1/1");
  ASSERT_TRUE(rooms->selectMembersByChatroomIndex(1).has_value());
  EXPECT_EQ(rooms->selectMembersByChatroomIndex(1)->count("bob@orb.test"), 1u);
}

TEST_F(ChatroomsListTest, SearchByNameOrPinyinCaseSensitive) {
  // The pinyin is given here explicitly, so "sande" can match inside it although the name has no
  // Latin letters.
  AddRoom("r1", "张三的群", false, "zhangsandequn");
  AddRoom("r2", "Team");
  struct Case {
    const char* text;
    Names found;
  } cases[] = {
      {"sande", {"r1"}}, {"张三", {"r1"}}, {"Tea", {"r2"}}, {"team", {}}, {"", {}}, {"qqq", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    searchResults.clear();
    rooms->searchChatroomsByString(c.text);
    DrainAll();
    Names found;
    for (const auto& room : rooms->searchChatroomsArray()) found.push_back(*room->roomId);
    EXPECT_EQ(found, c.found);
    // The block's flag tells that nothing was found, so it is true for the empty results. An empty
    // search text finds nothing instead of everything.
    EXPECT_EQ(searchResults, (std::vector<bool>{c.found.empty()}));
    Names global;
    for (const auto& room : rooms->globalSearchChatroomsByString(c.text)) global.push_back(*room->roomId);
    EXPECT_EQ(global, c.found);
  }
  searchResults.clear();
  // Clearing raises the block as well, with true, the same as a search without a hit.
  rooms->clearSearchChatrooms();
  DrainAll();
  EXPECT_TRUE(rooms->searchChatroomsArray().empty());
  EXPECT_EQ(searchResults, (std::vector<bool>{true}));
}

TEST_F(ChatroomsListTest, GlobalSearchChangesNothing) {
  AddRoom("r1", "Team");
  rooms->searchChatroomsByString("Team");
  DrainAll();
  searchResults.clear();
  // The global search returns its hits directly. The one hit of the earlier search has to stay
  // stored and no block may run, or a search elsewhere would disturb the room list's own search
  // view.
  EXPECT_EQ(rooms->globalSearchChatroomsByString("x").size(), 0u);
  DrainAll();
  EXPECT_EQ(rooms->searchChatroomsArray().size(), 1u);
  EXPECT_TRUE(searchResults.empty());
}

TEST_F(ChatroomsListTest, ServiceUpEmptiesTheListAndKeepsTheScreenedRooms) {
  AddRoom("r1", "a");
  rooms->setScreenedChatroomsArray({"r1"});
  rooms->setOnlineNumberDictionary({{"r1", 2}});
  rooms->searchChatroomsByString("a");
  DrainAll();
  ClearCalls();
  // The service coming up clears what the service will report again: the rooms, the search results
  // and the counts. The screened rooms stay, and the logout below is what clears them.
  PostEvent(5122, Comm());
  DrainAll();
  EXPECT_TRUE(ListedIds().empty());
  EXPECT_TRUE(rooms->searchChatroomsArray().empty());
  EXPECT_TRUE(rooms->onlineNumberDictionary().empty());
  EXPECT_FALSE(rooms->chatroomNewNotCreatorArray().has_value());
  EXPECT_EQ(rooms->screenedChatroomsArray(), (Names{"r1"}));
  EXPECT_EQ(updates, 1);

  AddRoom("r2", "b");
  PostNote("ImLogout");
  DrainAll();
  EXPECT_TRUE(ListedIds().empty());
  EXPECT_TRUE(rooms->screenedChatroomsArray().empty());
  // The calls were not cleared in between, so this is one update for the service coming up and one
  // for the logout. Adding r2 raised none.
  EXPECT_EQ(updates, 2);
}

TEST_F(ChatroomsListTest, DeleteTellsTheViewOnlyForAListedRoom) {
  auto room = AddRoom("r1", "a");
  rooms->setChatroomMembersDictionary({{"r1", {}}});
  DrainAll();
  // The second argument is passed on as the dissolved flag. For an unknown id there is no room to
  // report, so the block must not run.
  rooms->deleteChatroomByRoomId("nope", true);
  DrainAll();
  EXPECT_TRUE(notCreator.empty());
  rooms->deleteChatroomByRoomId("r1", true);
  DrainAll();
  ASSERT_EQ(notCreator.size(), 1u);
  EXPECT_EQ(notCreator[0].room->roomId, "r1");
  EXPECT_TRUE(notCreator[0].removed);
  EXPECT_TRUE(notCreator[0].dissolved);
  EXPECT_EQ(notCreator[0].type, 1);
  EXPECT_FALSE(notCreator[0].isNew);
  EXPECT_TRUE(ListedIds().empty());
  EXPECT_TRUE(rooms->chatroomMembersDictionary().empty());
}

TEST_F(ChatroomsListTest, BlocksRunWithTheListUnlocked) {
  // A view that reads the model from inside its block (as the views' main
  // queue hops may do at once) must not wait on the model's lock.
  AddRoom("r1", "a");
  // The first block records the size of the list and the second the index of r1. If either ran
  // while the model held its lock, the read inside it would wait for ever and the test would hang.
  std::vector<size_t> seen;
  rooms->setChatroomNotCreatorBlock([&](std::shared_ptr<const orb::ChatroomData>, bool, bool, int32_t, bool) {
    seen.push_back(rooms->chatroomsArray().size());
  });
  rooms->setChatroomsUpdateBlock([&] { seen.push_back(rooms->selectIndexByRoomId("r1")); });
  // The room is already gone when the block runs, so the size is 0. The call after it names a room
  // no longer listed and still raises the update block, which then finds no index.
  rooms->deleteChatroomByRoomId("r1", false);
  rooms->updateChatroomHistoryMessageListByRoomId("r1");
  DrainAll();
  EXPECT_EQ(seen, (std::vector<size_t>{0, static_cast<size_t>(ChatroomsModel::kNotFound)}));
}

TEST_F(ChatroomsListTest, RecentConversationMovesTheRoomToTheHead) {
  AddRoom("r1", "a");
  AddRoom("r2", "b");
  AddRoom("r3", "c");
  ClearCalls();
  rooms->updateChatroomHistoryMessageListByRoomId("r3");
  DrainAll();
  // The room trades places with the head: r1, r2, r3 becomes r3, r2, r1, not r3, r1, r2. An
  // unknown id moves nothing but still raises the update block.
  EXPECT_EQ(ListedIds(), (Names{"r3", "r2", "r1"}));
  rooms->updateChatroomHistoryMessageListByRoomId("nope");
  DrainAll();
  EXPECT_EQ(ListedIds(), (Names{"r3", "r2", "r1"}));
  EXPECT_EQ(updates, 2);
}

TEST_F(ChatroomsListTest, MeetingRooms) {
  auto meeting = Room("m1", "Weekly");
  meeting->chatroomType = 2;
  meeting->meetingE164 = "0512777";
  rooms->setChatroomsArray({Room("r1", "a"), meeting, Room("r2", "z")});
  DrainAll();
  ClearCalls();

  // The room is found by its meeting number, not by its id. "zz" sorts after "z", so it moves from
  // the middle to the end of the three.
  rooms->updateMeetingChatroom("zz", "0512777");
  DrainAll();
  EXPECT_EQ(ListedIds(), (Names{"r1", "r2", "m1"}));
  EXPECT_EQ(rooms->selectChatroomByRoomId("m1")->chatName, "zz");
  EXPECT_EQ(updates, 1);

  orb::OrbModel::setMeetingChatroomData(meeting);
  PostNote("MeetingChatroomNameChanged");
  DrainAll();
  EXPECT_EQ(infoChanges, (std::vector<std::pair<std::string, bool>>{{"m1", false}}));
  EXPECT_EQ(rooms->selectChatroomByRoomId("m1")->chatName, "zz");  // the list is not renamed here
  orb::OrbModel::setMeetingChatroomData(nullptr);

  rooms->deleteMeetingChatroomByRoomId("m1");
  DrainAll();
  EXPECT_EQ(ListedIds(), (Names{"r1", "r2"}));
  ASSERT_EQ(notCreator.size(), 1u);
  EXPECT_FALSE(notCreator[0].dissolved);
  EXPECT_EQ(notCreator[0].type, 2);
  // One update comes from the rename by number and one from the deletion. The name-changed notice
  // in between raised the details block alone.
  EXPECT_EQ(updates, 2);
}

TEST_F(ChatroomsListTest, NoWorkRunsAfterTheModelEnds) {
  AddRoom("r1", "a");
  // Three kinds of work are posted and then the model is destroyed before the queues run. Anything
  // that still reached for the model would touch freed memory or call a block.
  PostEvent(5122, Comm());
  PostBatch({{"p1", "x"}});
  PostFinish();
  rooms.reset();
  DrainAll();
  EXPECT_EQ(updates, 0);
  ExpectNothingPosted();
}

}  // namespace roomslisttest
