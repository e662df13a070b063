// The room list model's members and online counts, on the real IM adapter
// and a real store file: member, presence, leave and removal notices,
// roster items, the add and remove answers, the IM connection lost, and
// the details view and recent conversations kept in step.
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chatrooms_fixture.h"
#include "orb/chat/historymodel.h"
#include "orb/store/contactstore.h"
#include "orb/store/orgstore.h"

namespace roomsmemberstest {

using orb::ChatMembers;

constexpr const char* kRoomId = "team@conference.orb.test";
constexpr const char* kBob = "bob@orb.test";
constexpr const char* kCarol = "carol@orb.test";
constexpr const char* kDave = "dave@orb.test";

class RoomsMembersTest : public orbchattest::ChatroomsHistoryTest {
 protected:
  // The room listed as an invitation lists it (count 0).
  void ListRoom(bool persistent, const std::string& roomId = kRoomId) {
    // The user is not the creator, so the room waits for a welcome after this. The user's own
    // record then raises a hint, which is why tests that add the user clear the calls before they
    // count hints.
    PostEvent(5064, Comm(), CreateInfo(roomId, "Team", 4, persistent, false));
    DrainAll();
    ClearCalls();
    ClearPosted();
  }
  // The details view opens the room with its members as held now.
  void ShowRoom(const std::string& roomId = kRoomId) {
    // Hands the view the members held at this moment; later changes have to reach it through
    // notices. The update count is reset so that opening the room is not counted.
    info->initWithChatroom(rooms->selectChatroomByRoomId(roomId), rooms->selectMembersByChatroomId(roomId));
    DrainAll();
    infoUpdates = 0;
  }
  static TImMultiChatRosterItemList_Api RosterItems(const std::string& roomId, const std::vector<std::string>& jids,
                                                    const std::string& selfJid = {}) {
    TImMultiChatRosterItemList_Api r;
    std::memset(&r, 0, sizeof r);
    Put(r.tRoomid, roomId);
    // The count is the full number of JIDs while the copy loop stops at the record's 20 places.
    // Without that limit a longer list would write past the array.
    r.dwArrayNum = static_cast<uint32_t>(jids.size());
    for (size_t i = 0; i < jids.size() && i < 20; ++i) {
      Put(r.atArray[i].achNo, jids[i]);
      // With no self JID given, none of the named items is marked as the user's own, even if it
      // carries the user's JID.
      r.atArray[i].bSelf = jids[i] == selfJid ? 1 : 0;
    }
    return r;
  }
  // The self flag follows from the JID, so a test need not set it. Posting does not wait, and the
  // caller has to drain the queues before reading the model.
  void AddMember(const std::string& jid, int32_t maxstate, bool owner = false, const std::string& roomId = kRoomId) {
    PostEvent(5068, Comm(kImHandle), MemberInfo(roomId, jid, maxstate, owner, jid == kLoginJid));
  }
  uint64_t Count(const std::string& roomId = kRoomId) const { return rooms->selectOnlineNumberByRoomId(roomId); }
  std::string Summary(const std::string& roomId = kRoomId) const {
    std::shared_ptr<const orb::ChatroomData> room = rooms->selectChatroomByRoomId(roomId);
    // The text for an unlisted room differs from "0/0", so a check can tell an empty room from one
    // that is gone.
    return room ? rooms->selectOnlineNumberByChatroomData(*room) : "<unlisted>";
  }
  // A member's state (-1: not held).
  int32_t StateOf(const std::string& jid, const std::string& roomId = kRoomId) const {
    const ChatMembers members = rooms->selectMembersByChatroomId(roomId);
    auto it = members.find(jid);
    // A missing member and an entry without a record both read as -1, a value that no state in
    // these tests uses.
    return it == members.end() || !it->second ? -1 : it->second->state;
  }
  std::vector<std::string> DetailJids() const {
    std::vector<std::string> out;
    for (const orb::MemberDetailDataPtr& row : info->membersInformationArray()) {
      out.push_back(row->memberData() ? row->memberData()->jid.value_or("") : "");
    }
    return out;
  }
  void SeedConversation(const std::string& type) {
    ChatroomsHistoryTest::SeedConversation(kRoomId, type, "hello", std::nullopt);
  }
  std::string ConversationType() const { return ChatroomsHistoryTest::ConversationType(kRoomId); }
  // Runs fn on the details model's queue (the store is used there).
  void OnStoreThread(std::function<void()> fn) {
    // The queues are drained before returning, because callers pass lambdas that refer to their
    // own local variables.
    info->perform([fn = std::move(fn)](orb::UserInformationModel&) { fn(); });
    DrainAll();
  }
};

// ---- roster items

TEST_F(RoomsMembersTest, RosterItemsJoinOfflineOnceAndLeaveTheCountAlone) {
  ListRoom(true);
  PostEvent(5120, Comm(kImHandle), RosterItems(kRoomId, {kBob, kCarol, kDave}));
  DrainAll();
  // Roster items tell who belongs to the room, not who is present. The three join with state 6,
  // offline, so the summary is 0/3, and the whole batch raises a single update.
  EXPECT_EQ(rooms->selectChatroomMemberCountByRoomId(kRoomId), 3u);
  for (const char* jid : {kBob, kCarol, kDave}) EXPECT_EQ(StateOf(jid), 6) << jid;
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(Summary(), "0/3");
  EXPECT_EQ(updates, 1);
  const ChatMembers first = rooms->selectMembersByChatroomId(kRoomId);

  // The same items again add nothing and change no record.
  PostEvent(5120, Comm(kImHandle), RosterItems(kRoomId, {kBob, kCarol, kDave}));
  DrainAll();
  const ChatMembers second = rooms->selectMembersByChatroomId(kRoomId);
  ASSERT_EQ(second.size(), 3u);
  // Compares the pointers, not the contents: a repeated item must leave the very same record in
  // place. Replacing it would also throw away a presence learned in the meantime.
  for (const auto& [jid, member] : first) EXPECT_EQ(second.at(jid), member) << jid;
  EXPECT_EQ(Count(), 0u);
}

TEST_F(RoomsMembersTest, ARosterCountAboveTheRecordsCapacityReadsTwentyItems) {
  ListRoom(true);
  std::vector<std::string> jids;
  for (int i = 0; i < 20; ++i) jids.push_back("m" + std::to_string(i) + "@orb.test");
  TImMultiChatRosterItemList_Api items = RosterItems(kRoomId, jids);
  // The record has room for 20 items but claims 4000. The count comes from the service, so it has
  // to be limited to the array's size before the loop, or the read would run far past the record.
  items.dwArrayNum = 4000;
  PostEvent(5120, Comm(kImHandle), items);
  DrainAll();
  EXPECT_EQ(rooms->selectChatroomMemberCountByRoomId(kRoomId), 20u);
}

TEST_F(RoomsMembersTest, RemovedRosterItemsLeaveWithAHintAndTheUserTakenOffDropsTheRoom) {
  ListRoom(true);
  AddMember(kBob, 3);
  AddMember(kCarol, 3);
  DrainAll();
  ShowRoom();
  ASSERT_EQ(DetailJids().size(), 2u);
  ClearCalls();
  PostEvent(5121, Comm(kImHandle), RosterItems(kRoomId, {kBob}));
  DrainAll();
  EXPECT_EQ(StateOf(kBob), -1);
  // Bob was online, so his removal takes the count from 2 to 1.
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(DetailJids(), (std::vector<std::string>{kCarol}));
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0].jid, kBob);
  // All flags false means that someone else took the member off. A join or the member's own quit
  // would set one of the first two.
  EXPECT_FALSE(hints[0].joined || hints[0].quit || hints[0].isNew);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(infoUpdates, 1);

  // The user's own item: the room goes, and the details view's members.
  PostEvent(5121, Comm(kImHandle), RosterItems(kRoomId, {kLoginJid}, kLoginJid));
  // The user was never held as a member here. The self flag on the item is enough to drop the room
  // with its count, and the block reports it as removed but not dissolved.
  DrainAll();
  EXPECT_TRUE(ListedIds().empty());
  EXPECT_EQ(rooms->onlineNumberDictionary().count(kRoomId), 0u);
  EXPECT_TRUE(info->membersInformationArray().empty());
  ASSERT_EQ(notCreator.size(), 1u);
  EXPECT_TRUE(notCreator[0].removed);
  EXPECT_FALSE(notCreator[0].dissolved);
}

// ---- member and presence notices

TEST_F(RoomsMembersTest, PresenceMovesTheCountOnlyAcrossTheOnlineLine) {
  ListRoom(false);
  // One row is a notice and the totals after it. The rows build on one another, so the update
  // count is cumulative and inserting a row shifts the ones after it.
  struct Step {
    uint32_t event;
    int32_t maxstate;  // the IM presence
    int32_t state;     // the member's state after it
    uint64_t count;
    int updates;       // chatroomsUpdateBlock calls so far
  };
  // The IM presence and the member's state use different numbers: 3 becomes 2, 1 and 6 become 6, 2
  // becomes 5, 5 becomes 3 and 4 stays 4. The count and the update block move when the member
  // crosses between 6 and the rest, so away to in a conference leaves both alone.
  const Step steps[] = {
      {5068, 3, 2, 1, 1},  // joins online
      {5069, 1, 6, 0, 2},  // goes offline
      {5069, 6, 6, 0, 2},  // still offline: nothing
      {5069, 2, 5, 1, 3},  // away is present
      {5069, 5, 3, 1, 3},  // away to in a conference: both present
      {5069, 4, 4, 1, 3},  // do not disturb: present
      {5068, 1, 6, 0, 4},  // a repeated member notice updates the member
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "event " << s.event << " maxstate " << s.maxstate);
    PostEvent(s.event, Comm(kImHandle), MemberInfo(kRoomId, kBob, s.maxstate, false, false, 7));
    DrainAll();
    EXPECT_EQ(StateOf(kBob), s.state);
    EXPECT_EQ(Count(), s.count);
    EXPECT_EQ(updates, s.updates);
  }
  const ChatMembers members = rooms->selectMembersByChatroomId(kRoomId);
  EXPECT_EQ(members.at(kBob)->deviceType, 7);
  EXPECT_EQ(members.at(kBob)->roomId, kRoomId);
}

TEST_F(RoomsMembersTest, AMemberNoticeWithoutTheHandleIsIgnored) {
  ListRoom(false);
  // The same notice as elsewhere, but with 0 in place of the IM handle. Member notices are matched
  // to the connection by it, whereas create answers in these tests are accepted without one.
  PostEvent(5068, Comm(0), MemberInfo(kRoomId, kBob, 3));
  DrainAll();
  EXPECT_EQ(StateOf(kBob), -1);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(updates, 0);
}

TEST_F(RoomsMembersTest, APresenceNoticeForSomeoneNotHeldChangesNothing) {
  ListRoom(false);
  // A presence notice updates a member already held and does not add one. Counting Bob here would
  // leave an online number with no member behind it.
  PostEvent(5069, Comm(kImHandle), MemberInfo(kRoomId, kBob, 3));
  DrainAll();
  EXPECT_EQ(StateOf(kBob), -1);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(updates, 0);
}

TEST_F(RoomsMembersTest, TheOwnerFlagAndTheRecordsHandedOutStayAsTheyWere) {
  ListRoom(false);
  AddMember(kBob, 3, true);
  DrainAll();
  // The map is a copy, but its records are shared with the model. It stays correct because the
  // model puts a new record in place of a changed one and never edits a record it has handed out.
  const ChatMembers before = rooms->selectMembersByChatroomId(kRoomId);
  ASSERT_EQ(before.count(kBob), 1u);
  EXPECT_TRUE(before.at(kBob)->isCreator);
  EXPECT_FALSE(before.at(kBob)->isSelf);
  // The notice changes the presence from online to offline, and the owner flag has to survive in
  // the new record.
  PostEvent(5069, Comm(kImHandle), MemberInfo(kRoomId, kBob, 1, true));
  DrainAll();
  // The copy taken before still reads online; the room's record is offline.
  EXPECT_EQ(before.at(kBob)->state, 2);
  EXPECT_EQ(StateOf(kBob), 6);
  EXPECT_TRUE(rooms->selectMembersByChatroomId(kRoomId).at(kBob)->isCreator);
}

TEST_F(RoomsMembersTest, AMemberOfTheShownRoomJoinsTheDetailsWithItsOrganizationRecord) {
  orb::OrganizationUserData user;
  user.jid = std::string(kBob);
  user.name = std::string("Bob");
  user.sort = std::string("Bob");
  user.e164 = std::string("0512300");
  user.defaultField = std::string("R&D");
  user.state = 2;
  // The store is used on the details model's queue, so the record is inserted there. It has to
  // exist before Bob's notice, as the row takes its contact from it.
  OnStoreThread([&] { orb::OrganizationUserEntityController::insertUser(user); });
  ListRoom(false);
  // Opened while the room is still empty, so both rows must come from the member notices that
  // follow.
  ShowRoom();
  AddMember(kBob, 3);
  AddMember(kCarol, 6);
  DrainAll();
  const std::vector<orb::MemberDetailDataPtr> rows = info->membersInformationArray();
  ASSERT_EQ(rows.size(), 2u);
  std::map<std::string, orb::MemberDetailDataPtr> by;
  for (const auto& r : rows) by[r->memberData()->jid.value_or("")] = r;
  EXPECT_EQ(by[kBob]->contactData()->name, "Bob");
  EXPECT_EQ(by[kBob]->contactData()->department, "R&D");
  EXPECT_EQ(by[kBob]->contactData()->state, 2);
  EXPECT_TRUE(by[kBob]->isFriend());
  // No organization record: an empty contact.
  EXPECT_FALSE(by[kCarol]->contactData()->name.has_value());
  // One details update for each of the two members added.
  EXPECT_EQ(infoUpdates, 2);
  // A room the details view does not show leaves it alone.
  ListRoom(false, "other@conference.orb.test");
  // Dave joins a room that is listed but not shown, so the two rows of the shown room must stay as
  // they are.
  AddMember(kDave, 3, false, "other@conference.orb.test");
  DrainAll();
  EXPECT_EQ(info->membersInformationArray().size(), 2u);
}

// ---- leave notices

TEST_F(RoomsMembersTest, LeaveNoticesByRoomKind) {
  struct Case {
    const char* what;
    bool persistent;
    std::string jid;
    bool selfFlag;
    bool held;
    // expected
    bool roomListed;
    int32_t stateAfter;  // -1: not held
    uint64_t count;
    bool quitHint;
  };
  // A persistent room keeps a leaving member and turns it offline: Bob goes to state 6 and the
  // count from 1 to 0. For someone not held there is just the hint. In a temporary room the member
  // is removed, and if it is the user, by flag or by JID, the room goes too.
  const Case cases[] = {
      {"persistent, held: only the presence", true, kBob, false, true, true, 6, 0, false},
      {"persistent, not held: the quit hint", true, kCarol, false, false, true, -1, 1, true},
      {"temporary, someone else: removed", false, kBob, false, true, true, -1, 0, false},
      {"temporary, the self flag: the room goes", false, kBob, true, true, false, -1, 0, false},
      {"temporary, the user's JID: the room goes", false, kLoginJid, false, true, false, -1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListRoom(c.persistent);
    AddMember(kBob, 3);
    // The user is added offline, so the count is 1 in every case and the check below holds
    // whichever member leaves.
    if (c.jid == kLoginJid) AddMember(kLoginJid, 6);
    DrainAll();
    ShowRoom();
    // Besides the updates, this removes the welcome raised when the user's own record was added.
    // That would otherwise be counted as a hint of the leave notice.
    ClearCalls();
    ASSERT_EQ(Count(), 1u);
    PostEvent(5073, Comm(kImHandle), MemberInfo(kRoomId, c.jid, 1, false, c.selfFlag));
    DrainAll();
    EXPECT_EQ(!ListedIds().empty(), c.roomListed);
    if (c.roomListed) {
      EXPECT_EQ(StateOf(c.jid), c.stateAfter);
      EXPECT_EQ(Count(), c.count);
    } else {
      EXPECT_EQ(rooms->onlineNumberDictionary().count(kRoomId), 0u);
      ASSERT_EQ(notCreator.size(), 1u);
      EXPECT_TRUE(notCreator[0].removed);
      EXPECT_FALSE(notCreator[0].dissolved);
    }
    EXPECT_EQ(hints.size(), c.quitHint ? 1u : 0u);
    if (c.quitHint) {
      EXPECT_EQ(hints[0].jid, c.jid);
      EXPECT_FALSE(hints[0].joined);
      EXPECT_TRUE(hints[0].quit);
    }
    // Just a temporary room loses the row. In a persistent room Bob is still a member and stays in
    // the details.
    if (!c.persistent && c.roomListed) {
      EXPECT_TRUE(DetailJids().empty());
    }
    // Reset for the next case.
    PostEvent(5122, Comm());
    // The service coming up empties the list, so the next case can list the same room id again
    // from nothing.
    DrainAll();
  }
}

// ---- removal notices

TEST_F(RoomsMembersTest, ARemovalNoticeWithTheOwnerFlagDropsTheWholeRoom) {
  ListRoom(true);
  AddMember(kBob, 3);
  DrainAll();
  SeedConversation("IsPersistent");
  ClearCalls();
  // Bob is not the user, yet the owner flag on a removal ends the room for everyone. The hint
  // names him, and the conversation is marked as removed instead of being deleted.
  PostEvent(5071, Comm(kImHandle), MemberInfo(kRoomId, kBob, 3, true));
  DrainAll();
  EXPECT_TRUE(ListedIds().empty());
  EXPECT_EQ(rooms->onlineNumberDictionary().count(kRoomId), 0u);
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0].jid, kBob);
  EXPECT_FALSE(hints[0].joined || hints[0].quit || hints[0].isNew);
  EXPECT_EQ(ConversationType(), "IsPersistentRemoved");
  EXPECT_EQ(updates, 1);
}

TEST_F(RoomsMembersTest, TheUserRemovedWhileNotHeldDropsTheRoomQuietly) {
  ListRoom(true);
  SeedConversation("IsPersistent");
  // The user is named but was never reported as a member. The room is dropped without a hint, and
  // the conversation keeps its type, unlike in the test above.
  PostEvent(5071, Comm(kImHandle), MemberInfo(kRoomId, kLoginJid, 3));
  DrainAll();
  EXPECT_TRUE(ListedIds().empty());
  EXPECT_TRUE(hints.empty());
  EXPECT_EQ(ConversationType(), "IsPersistent");
}

TEST_F(RoomsMembersTest, SomeoneElseRemovedLeavesTheRoomTheDetailsAndTheCount) {
  ListRoom(false);
  AddMember(kBob, 3);
  AddMember(kCarol, 3);
  DrainAll();
  ShowRoom();
  ClearCalls();
  PostEvent(5071, Comm(kImHandle), MemberInfo(kRoomId, kBob, 3));
  DrainAll();
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{kRoomId}));
  EXPECT_EQ(StateOf(kBob), -1);
  // Both members were online, so removing Bob brings the count from 2 to 1 and the member number
  // with it, giving 1/1.
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(Summary(), "1/1");
  EXPECT_EQ(DetailJids(), (std::vector<std::string>{kCarol}));
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0].jid, kBob);
  EXPECT_FALSE(hints[0].joined || hints[0].quit);
}

// ---- the counts

TEST_F(RoomsMembersTest, ACountNeverGoesBelowZero) {
  ListRoom(false);
  AddMember(kBob, 3);
  DrainAll();
  ASSERT_EQ(Count(), 1u);
  // Sets the count to 0 while Bob's record still says online. His removal then subtracts one from
  // zero, and as the count is unsigned it would wrap to a huge number if it were not held at 0.
  rooms->clearOnlineNumberByRoomId(kRoomId);
  DrainAll();
  EXPECT_EQ(Count(), 0u);
  // Removing an online member from a room counted 0 leaves 0.
  PostEvent(5071, Comm(kImHandle), MemberInfo(kRoomId, kBob, 3));
  DrainAll();
  EXPECT_EQ(Count(), 0u);
  // The entry itself remains with the value 0. Looking it up with at() tells that apart from a
  // missing entry, which the selector also reports as 0.
  EXPECT_EQ(rooms->onlineNumberDictionary().at(kRoomId), 0u);
  // A negative change to a room without a count makes a count of 0; a
  // positive one makes it with the change.
  rooms->addOnlineNumber(-3, "a@conference.orb.test");
  rooms->addOnlineNumber(2, "b@conference.orb.test");
  DrainAll();
  EXPECT_EQ(rooms->onlineNumberDictionary().at("a@conference.orb.test"), 0u);
  EXPECT_EQ(rooms->onlineNumberDictionary().at("b@conference.orb.test"), 2u);
  rooms->deleteOnlineNumberByRoomId("b@conference.orb.test");
  DrainAll();
  EXPECT_EQ(rooms->onlineNumberDictionary().count("b@conference.orb.test"), 0u);
}

TEST_F(RoomsMembersTest, TheImConnectionLostTurnsEveryoneOfflineAndPresenceCountsAgain) {
  ListRoom(true);
  AddMember(kBob, 3);
  // Presence 2 is away and counts as present, so with Bob there are two. Dave comes by roster item
  // and is offline, which gives 2/3.
  AddMember(kCarol, 2);
  DrainAll();
  PostEvent(5120, Comm(kImHandle), RosterItems(kRoomId, {kDave}));
  DrainAll();
  EXPECT_EQ(Summary(), "2/3");
  ClearCalls();
  PostNote("ImDisconnect");
  DrainAll();
  // Everyone is turned offline but stays a member. The states have to change together with the
  // count: if Bob still read online, his return below would cross no line and the count would stay
  // at 0.
  for (const char* jid : {kBob, kCarol, kDave}) EXPECT_EQ(StateOf(jid), 6) << jid;
  EXPECT_EQ(Summary(), "0/3");
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{kRoomId}));
  // One update covers the whole loss of connection, however many members changed.
  EXPECT_EQ(updates, 1);
  // Presence comes back.
  PostEvent(5069, Comm(kImHandle), MemberInfo(kRoomId, kBob, 3));
  DrainAll();
  EXPECT_EQ(Summary(), "1/3");
}

// ---- the add and remove answers

TEST_F(RoomsMembersTest, AnAddAnswerFillsTheShownRoomsDetailsOnly) {
  orb::OrganizationUserData user;
  user.jid = std::string(kBob);
  user.name = std::string("Bob");
  user.sort = std::string("Bob");
  user.state = 2;
  orb::ContactData stored;
  stored.jid = std::string(kCarol);
  stored.name = std::string("Carol");
  stored.sort = std::string("Carol");
  stored.state = 5;
  // Bob is put into the organization and Carol into the contacts, while Dave is in neither. That
  // covers the sources a row's name can come from, and the JID as the last resort.
  OnStoreThread([&] {
    orb::OrganizationUserEntityController::insertUser(user);
    (void)orb::ContactEntityController::insertContact(stored);
  });
  // The user owns the room shown.
  PostEvent(5063, Comm(), CreateInfo(kRoomId, "Team", 4, false, true));
  // Creating the room opens it in the details view, so the answers below find it shown without a
  // call to ShowRoom.
  DrainAll();
  ClearCalls();

  // A failure changes nothing.
  PostEvent(5067, Comm(9), MemberList(kRoomId, 4, {kBob}));
  DrainAll();
  EXPECT_TRUE(info->membersInformationArray().empty());
  EXPECT_TRUE(hints.empty());

  // Five entries, one of them empty. The empty one is skipped and makes neither a row nor a hint,
  // so four of each are expected.
  PostEvent(5067, Comm(), MemberList(kRoomId, 4, {kBob, "", kCarol, kDave, kLoginJid}));
  DrainAll();
  const std::vector<orb::MemberDetailDataPtr> rows = info->membersInformationArray();
  ASSERT_EQ(rows.size(), 4u);
  std::map<std::string, orb::MemberDetailDataPtr> by;
  for (const auto& r : rows) by[r->memberData()->jid.value_or("")] = r;
  EXPECT_EQ(by[kBob]->contactData()->name, "Bob");
  // The state of a new row is the one stored for the person, 2 for Bob and 5 for Carol, since no
  // member notice has told the room's own presence yet.
  EXPECT_EQ(by[kBob]->memberData()->state, 2);
  EXPECT_EQ(by[kCarol]->contactData()->name, "Carol");
  EXPECT_EQ(by[kCarol]->memberData()->state, 5);
  EXPECT_EQ(by[kDave]->contactData()->name, kDave);
  EXPECT_EQ(by[kDave]->contactData()->sort, kDave);
  EXPECT_TRUE(by[kLoginJid]->memberData()->isSelf);
  // The answer holds bare JIDs. The user is recognised by JID and marked as the creator because
  // the user owns this room.
  EXPECT_TRUE(by[kLoginJid]->memberData()->isCreator);
  EXPECT_FALSE(by[kBob]->memberData()->isCreator);
  ASSERT_EQ(hints.size(), 4u);
  for (const auto& h : hints) EXPECT_TRUE(h.joined && !h.quit && h.isNew) << h.jid;
  // The rows are added as one batch, with a single details update for all four.
  EXPECT_EQ(infoUpdates, 1);
  // The room's members come only with the member notices.
  EXPECT_TRUE(rooms->selectMembersByChatroomId(kRoomId).empty());
  EXPECT_EQ(updates, 0);

  // Another room's answer leaves the details alone.
  ClearCalls();
  // A successful answer for a room that is not shown, so it must neither add a row nor raise a
  // hint.
  PostEvent(5067, Comm(), MemberList("other@conference.orb.test", 5, {"erin@orb.test"}));
  DrainAll();
  EXPECT_EQ(info->membersInformationArray().size(), 4u);
  EXPECT_TRUE(hints.empty());
}

TEST_F(RoomsMembersTest, ARemoveAnswerTakesTheMembersOffAndTheUsersOwnLeaveIsAQuit) {
  ListRoom(true);
  AddMember(kBob, 3);
  AddMember(kCarol, 6);
  AddMember(kLoginJid, 3);
  DrainAll();
  ShowRoom();
  SeedConversation("IsPersistent");
  ClearCalls();
  // Bob and the user are online and Carol is offline, but all three are members.
  ASSERT_EQ(Summary(), "2/3");

  PostEvent(5070, Comm(4), MemberList(kRoomId, 4, {kBob}));  // failed
  DrainAll();
  EXPECT_EQ(Summary(), "2/3");

  // Takes off one online and one offline member: the count drops by one, the members by two, so
  // 2/3 becomes 1/1. No hint is raised for others, and there is one update for the pair.
  PostEvent(5070, Comm(), MemberList(kRoomId, 4, {kBob, kCarol}));
  DrainAll();
  EXPECT_EQ(Summary(), "1/1");
  EXPECT_EQ(DetailJids(), (std::vector<std::string>{kLoginJid}));
  EXPECT_TRUE(hints.empty());
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(infoUpdates, 1);

  PostEvent(5070, Comm(), MemberList(kRoomId, 4, {kLoginJid}));
  DrainAll();
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0].jid, kLoginJid);
  EXPECT_TRUE(hints[0].quit);
  EXPECT_FALSE(hints[0].joined);
  // The user's own leave comes back as a remove answer, since a persistent room is left by
  // deleting oneself. The conversation is marked as quit.
  EXPECT_EQ(ConversationType(), "IsPersistentQuit");
  // "0/0" and not "<unlisted>": the answer empties the room but leaves it in the list.
  EXPECT_EQ(Summary(), "0/0");
}

}  // namespace roomsmemberstest

namespace roomsmemberstest {

// The blocks run with the model's lock released: a block may read the model
// at once and sees the change that raised it.
TEST_F(RoomsMembersTest, BlocksMayReadTheModelAndSeeTheirChange) {
  // Each block appends what it reads from the model, so the vector shows both the order of the
  // calls and the state each call saw. A block called under the lock would hang here.
  std::vector<std::string> seen;
  rooms->setChatroomsUpdateBlock([&] { seen.push_back("update " + Summary()); });
  // With neither joined nor quit set, the hint is a removal. The number at the end tells whether
  // the member is still held; 0 shows that it was taken off before the hint.
  rooms->setChatroomHintStringBlock([&](std::string roomId, std::string jid, bool joined, bool quit, bool) {
    seen.push_back("hint " + jid + (joined ? " joined " : quit ? " quit " : " removed ") +
                   std::to_string(rooms->selectMembersByChatroomId(roomId).count(jid)));
  });
  rooms->setNewChatroomBlock([&](std::shared_ptr<const orb::ChatroomData> room, std::string summary, ChatMembers) {
    // The index is read from the list, so a 0 means that the new room was already listed when it
    // was announced.
    seen.push_back("new " + summary + " " + std::to_string(rooms->selectIndexByRoomId(room->roomId.value_or(""))));
  });
  rooms->setChatroomNotCreatorBlock([&](std::shared_ptr<const orb::ChatroomData> room, bool removed, bool, int32_t, bool) {
    seen.push_back(std::string(removed ? "gone " : "in ") +
                   (rooms->selectChatroomByRoomId(room->roomId.value_or("")) ? "listed" : "unlisted"));
  });
  // All events are posted without draining in between. The blocks must still report the state
  // right after their own event and not the final one.
  PostEvent(5063, Comm(), CreateInfo(kRoomId, "Team", 4, true, true));
  AddMember(kBob, 3);
  PostEvent(5120, Comm(kImHandle), RosterItems(kRoomId, {kCarol}));
  PostEvent(5071, Comm(kImHandle), MemberInfo(kRoomId, kCarol, 6));
  PostEvent(5070, Comm(), MemberList(kRoomId, 4, {kLoginJid}));
  // The record is built in place because this class has no helper for it. The quit answer is the
  // event that takes the room off the list.
  PostEvent(5072, Comm(), []() {
    TRoomId_Api r;
    std::memset(&r, 0, sizeof r);
    Put(r.achRoomId, kRoomId);
    return r;
  }());
  DrainAll();
  // A new room raises the update before the announcement, while a removal raises the hint before
  // the update. Carol was offline, so her removal changes 1/2 to 1/1. The user was not held, so
  // the user's leave keeps 1/1.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "update 0/0", "new 0/0 0",        // created
                      "update 1/1",                     // Bob online
                      "update 1/2",                     // Carol's roster item
                      "hint carol@orb.test removed 0",  // Carol removed
                      "update 1/1",                     //
                      "hint alice@orb.test quit 0",     // the user's own leave
                      "update 1/1",                     //
                      "gone unlisted",                  // the quit answer
                  }));
}

}  // namespace roomsmemberstest

namespace roomsmemberstest {

// The details rows follow the members' presence (a changed member is a new
// record): a presence notice, a repeated member notice, the IM connection
// lost.
TEST_F(RoomsMembersTest, TheShownRoomsRowsFollowPresence) {
  ListRoom(true);
  AddMember(kBob, 3);
  AddMember(kCarol, 3);
  DrainAll();
  ShowRoom();
  // Reads the state from the row and not from the room's members. The row holds a member record of
  // its own, which has to be replaced when the model makes a new one. -1 means no row.
  auto stateOfRow = [&](const std::string& jid) {
    for (const orb::MemberDetailDataPtr& row : info->membersInformationArray()) {
      if (row->memberData()->jid == jid) return row->memberData()->state;
    }
    return -1;
  };
  ASSERT_EQ(stateOfRow(kBob), 2);
  // Online to away does not change the room's count, but the row still has to show it, so the
  // details view is told on every change of state.
  PostEvent(5069, Comm(kImHandle), MemberInfo(kRoomId, kBob, 2));  // away
  DrainAll();
  EXPECT_EQ(stateOfRow(kBob), 5);
  PostEvent(5068, Comm(kImHandle), MemberInfo(kRoomId, kBob, 5));  // in a conference
  DrainAll();
  // The repeated member notice updates the existing row; it must not add a second one for Bob.
  EXPECT_EQ(stateOfRow(kBob), 3);
  EXPECT_EQ(infoUpdates, 2);
  // The order follows: online before in a conference.
  EXPECT_EQ(DetailJids(), (std::vector<std::string>{kCarol, kBob}));

  // There is no notice for each member here. The rows have to follow from the one disconnect, and
  // the people stay in the details as offline.
  PostNote("ImDisconnect");
  DrainAll();
  EXPECT_EQ(stateOfRow(kBob), 6);
  EXPECT_EQ(stateOfRow(kCarol), 6);
  EXPECT_EQ(DetailJids().size(), 2u);
}

}  // namespace roomsmemberstest
