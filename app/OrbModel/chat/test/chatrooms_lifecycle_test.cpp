// The room list model through a room's life, on the real IM adapter: the
// user's dissolve, leave and rename requests as the IM service gets them;
// create answers (ordinary and meeting rooms, failures), invitations,
// dissolve notices, quit answers, new names and declines, with the list,
// the counts, the details view, the recent conversations and the blocks.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chatrooms_fixture.h"
#include "mtmsg/msgnames.h"
#include "orb/chat/historymodel.h"
#include "orb/pinyin.h"

namespace roomslifecycletest {

using orb::ChatroomData;

constexpr const char* kRoomId = "team@conference.orb.test";

class RoomsLifecycleTest : public orbchattest::ChatroomsHistoryTest {
 protected:
  // Fixes the conversation's name to "Team", so a test that expects no rename can compare against
  // that text later. The default last message "hi" matters too: a conversation holding a message
  // is kept when its room ends, with its type changed.
  void SeedConversation(const std::string& roomId, const std::string& type, const std::string& lastMessage = "hi") {
    ChatroomsHistoryTest::SeedConversation(roomId, type, lastMessage, std::string("Team"));
  }
  // Builds the record that dissolve answers, dissolve notices and quit answers carry, which is
  // just a room id. The record is zeroed first, so bytes that Put does not write are zero and not
  // stack leftovers.
  static TRoomId_Api RoomIdRecord(const std::string& roomId) {
    TRoomId_Api r;
    std::memset(&r, 0, sizeof r);
    Put(r.achRoomId, roomId);
    return r;
  }
  // Builds the payload of a new-name notice. The session stays 0 unless given; the rename tests
  // below leave it so, which shows that the room is found by its id.
  static TImChatRoomInfo_Api RoomInfo(const std::string& roomId, const std::string& name, uint32_t session = 0) {
    TImChatRoomInfo_Api r;
    std::memset(&r, 0, sizeof r);
    r.dwSessionid = session;
    Put(r.achChatname, name);
    Put(r.tRoomid, roomId);
    return r;
  }
};

// ---- requests

TEST_F(RoomsLifecycleTest, RequestsGoOutAsTheImServiceExpectsThemAndChangeNothing) {
  // Two versions of one room that differ in persistence alone. Neither is put into the list, so
  // the requests below have to take the session 41, the client id 9 and the room id from the
  // object passed in.
  auto temporary = Room(kRoomId, "Team", 41);
  temporary->clientId = 9;
  auto persistent = Room(kRoomId, "Team", 41);
  persistent->clientId = 9;
  persistent->isPersistent = true;
  // Posted messages are compared as text, so the handle, the client id and the room id are written
  // here in the form the comparison expects, "value: 9" for a client id of 9.
  const std::string handle = "value: " + std::to_string(kImHandle);
  const std::string roomField = "roomid: '" + std::string(kRoomId) + "'";

  rooms->destroyChatroomWithChatroomData(*temporary);
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImMulitChatDestroy_Req,
                           {{"mt.TU32", handle}, {"mt.TU32", "value: 9"}, {"mt.TRoomId", roomField}}, 3));

  // A temporary room is left with the quit request, which carries the same three parts as the
  // dissolve request. Just the event tells the two apart.
  rooms->quitChatroomWithChatroomData(*temporary);
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImMulitChatQuit_Req,
                           {{"mt.TU32", handle}, {"mt.TU32", "value: 9"}, {"mt.TRoomId", roomField}}, 3));

  // Leaving a persistent room removes exactly one member: the user.
  rooms->quitChatroomWithChatroomData(*persistent);
  // The persistent room is addressed by its session 41 and its id; the client id 9 does not
  // appear. The member array has one entry, the user's own JID, so nobody else can be taken off by
  // this request.
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImMulitChatDelMember_Req,
                           {{"mt.TU32", handle},
                            {"mt.TImMultiChatMemberInfo", "sessionid: 41 nolist { array_count: 1 array { no: \"" +
                                                              std::string(kLoginJid) + "\" } } roomid { " + roomField +
                                                              " }"}},
                           2));

  // The new name travels in the request while the room object still says "Team". The session is
  // again 41, taken from the room.
  rooms->modifyChatroomName("New name", *temporary);
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImSetChatroom_Req,
                           {{"mt.TU32", handle},
                            {"mt.TImChatRoomInfo", "sessionid: 41 chatname: 'New name' roomid { " + roomField + " }"}},
                           2));
  // Sending a request must not touch the model. The list and the update block move when the
  // service's answer or notice arrives, so a refused request leaves nothing to undo.
  ExpectNothingPosted();
  EXPECT_TRUE(ListedIds().empty());
  EXPECT_EQ(updates, 0);
}

// The character takes 3 bytes in UTF-8, so 50 of them make 150. 42 need 126 bytes and a 43rd would
// need 129, so two bytes of the 128 stay unused. A cut at byte 128 exactly would leave a broken
// character at the end of the name.
TEST_F(RoomsLifecycleTest, ALongNewNameIsCutAtACharacterBoundary) {
  auto room = Room(kRoomId, "Team", 41);
  std::string name;
  for (int i = 0; i < 50; ++i) name += "讨";  // 150 bytes
  rooms->modifyChatroomName(name, *room);
  DrainAll();
  // 42 whole characters fit into 128 bytes.
  std::string cut;
  for (int i = 0; i < 42; ++i) cut += "讨";
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImSetChatroom_Req,
                           {{"mt.TU32", "value: " + std::to_string(kImHandle)},
                            {"mt.TImChatRoomInfo", "chatname: '" + cut + "'"}},
                           2));
}

// ---- create answers

TEST_F(RoomsLifecycleTest, AFailedCreateReportsItsErrorAndChangesNothing) {
  // Comm(31) sets a non-zero result. The payload is otherwise a complete and valid room, so it is
  // the result alone that keeps the room out.
  PostEvent(5063, Comm(31), CreateInfo(kRoomId, "Team", 4, false, true));
  DrainAll();
  // The error reaches the block unchanged and once. The checks after it make sure that no member
  // dictionary was prepared before the result was looked at.
  EXPECT_EQ(createFails, (std::vector<uint32_t>{31}));
  EXPECT_TRUE(ListedIds().empty());
  EXPECT_TRUE(rooms->chatroomMembersDictionary().empty());
  EXPECT_EQ(updates, 0);
  EXPECT_TRUE(newRooms.empty());
}

TEST_F(RoomsLifecycleTest, AMeetingRoomCreatedStaysBesideTheList) {
  // After the id and the name, the arguments are session 4, not persistent, created by the user,
  // kind 2, the meeting number and client id 3. The checks below read each of them back from the
  // meeting room's data.
  PostEvent(5063, Comm(), CreateInfo(kRoomId, "Weekly", 4, false, true, 2, "0512888", 3));
  DrainAll();
  EXPECT_TRUE(ListedIds().empty());
  // The created meeting room is held as static state of OrbModel and not in the list model. A
  // look-up in the list would therefore not find it.
  EXPECT_EQ(orb::OrbModel::getMeetingChatroomId(), kRoomId);
  std::shared_ptr<const ChatroomData> meeting = orb::OrbModel::getMeetingChatroomData();
  ASSERT_TRUE(meeting);
  EXPECT_EQ(meeting->chatName, "Weekly");
  EXPECT_EQ(meeting->meetingE164, "0512888");
  EXPECT_EQ(meeting->chatroomType, 2);
  EXPECT_EQ(meeting->sessionId, 4u);
  EXPECT_EQ(meeting->clientId, 3u);
  EXPECT_TRUE(meeting->isCreator);
  EXPECT_FALSE(meeting->isPersistent);
  // Its (empty) member dictionary exists; no count.
  const orb::ChatroomMembersDictionary members = rooms->chatroomMembersDictionary();
  ASSERT_EQ(members.count(kRoomId), 1u);
  EXPECT_TRUE(members.at(kRoomId).empty());
  EXPECT_EQ(rooms->onlineNumberDictionary().count(kRoomId), 0u);
  // The update block runs once although the list itself did not change, so a view may not take the
  // call as proof of a new row.
  EXPECT_EQ(updates, 1);
  EXPECT_TRUE(newRooms.empty());
  ASSERT_EQ(hints.size(), 1u);
  // The flags are joined, quit and new, in that order. The last one is false for a meeting room
  // the user created, while the welcome after an invitation sets it to true.
  EXPECT_EQ(hints[0], (HintCall{kRoomId, kLoginJid, true, false, false}));
  // The recent conversations show it on top.
  EXPECT_EQ(ConversationType(kRoomId), "NotPersistent");
  EXPECT_EQ(history->historyAtIndex(0)->historyData->strName, "Weekly");
}

TEST_F(RoomsLifecycleTest, APersistentRoomOfTheMeetingKindIsAnOrdinaryRoom) {
  // Kind 2 together with the persistent flag. Persistence decides: the room is listed, counted and
  // announced, and the meeting room's static id stays empty.
  PostEvent(5063, Comm(), CreateInfo(kRoomId, "Weekly", 4, true, true, 2, "0512888"));
  DrainAll();
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{kRoomId}));
  EXPECT_TRUE(orb::OrbModel::getMeetingChatroomId().empty());
  ASSERT_EQ(newRooms.size(), 1u);
  // The summary is the online count, a slash and the number of members held. No member notice has
  // come yet, so both are 0.
  EXPECT_EQ(newRooms[0].summary, "0/0");
  EXPECT_TRUE(newRooms[0].members.empty());
  EXPECT_TRUE(newRooms[0].room->isPersistent);
  // The number is kept because it depends on the kind being 2, not on whether the room was treated
  // as the meeting's room.
  EXPECT_EQ(newRooms[0].room->meetingE164, "0512888");
  EXPECT_EQ(rooms->onlineNumberDictionary().at(kRoomId), 0u);
  EXPECT_TRUE(hints.empty());
}

TEST_F(RoomsLifecycleTest, AnOrdinaryRoomCreatedIsListedShownInTheDetailsAndAnnounced) {
  // Kind 1 with a meeting number filled in on purpose, to show that the number is dropped for this
  // kind and not simply absent from the answer.
  PostEvent(5063, Comm(), CreateInfo(kRoomId, "Team", 4, false, true, 1, "0512888", 3));
  DrainAll();
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{kRoomId}));
  std::shared_ptr<const ChatroomData> room = rooms->selectChatroomByRoomId(kRoomId);
  ASSERT_TRUE(room);
  EXPECT_FALSE(room->meetingE164.has_value());  // only meeting rooms keep the number
  // The model works out the pinyin from the name when it lists the room; the room search matches
  // against it as well as against the name.
  EXPECT_EQ(room->chatNamePinYin, orb::PinyinMatchUtil::chineseNameToPinYin("Team"));
  EXPECT_EQ(updates, 1);
  ASSERT_EQ(newRooms.size(), 1u);
  EXPECT_EQ(newRooms[0].room->roomId, kRoomId);
  EXPECT_EQ(newRooms[0].summary, "0/0");
  // Nothing in this test opens the details view by hand. The create answer itself moves it to the
  // new room, with no rows yet.
  ASSERT_TRUE(info->chatroomData());
  EXPECT_EQ(info->chatroomData()->roomId, kRoomId);
  EXPECT_TRUE(info->membersInformationArray().empty());
  EXPECT_TRUE(orb::OrbModel::getMeetingChatroomId().empty());
}

// The IM service may report the user's own member record before the create
// answer: the room is announced with it counted and the details list it.
TEST_F(RoomsLifecycleTest, TheUsersOwnMemberNoticeBeforeTheCreateAnswerIsKept) {
  // The record arrives for a room that is not listed. It is held under the room id all the same,
  // and the create answer has to keep that entry instead of starting an empty one.
  PostEvent(5068, Comm(kImHandle), MemberInfo(kRoomId, kLoginJid, 3, true, true));
  DrainAll();
  EXPECT_TRUE(ListedIds().empty());
  PostEvent(5063, Comm(), CreateInfo(kRoomId, "Team", 4, false, true));
  DrainAll();
  ASSERT_EQ(newRooms.size(), 1u);
  // Presence 3 counts as online, so the one member held gives 1 online of 1. Had the create answer
  // reset the members or the count, this would read 0/0.
  EXPECT_EQ(newRooms[0].summary, "1/1");
  ASSERT_EQ(newRooms[0].members.count(kLoginJid), 1u);
  EXPECT_TRUE(newRooms[0].members.at(kLoginJid)->isSelf);
  EXPECT_EQ(rooms->selectOnlineNumberByRoomId(kRoomId), 1u);
  const std::vector<orb::MemberDetailDataPtr> rows = info->membersInformationArray();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->memberData()->jid, kLoginJid);
}

// ---- invitations

TEST_F(RoomsLifecycleTest, AnInvitationListsTheRoomAndTheUsersOwnRecordWelcomes) {
  // The conversation is left over from an earlier stay that ended with a quit. The invitation must
  // turn its type back to "IsPersistent", which is checked below.
  SeedConversation(kRoomId, "IsPersistentQuit");
  PostEvent(5064, Comm(), CreateInfo(kRoomId, "Team", 4, true, false));
  DrainAll();
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{kRoomId}));
  EXPECT_EQ(rooms->onlineNumberDictionary().at(kRoomId), 0u);
  // The room waits in this array until the user's own record arrives. The welcome is tied to that
  // entry, so taking it off is what stops a second one.
  EXPECT_EQ(rooms->chatroomNewNotCreatorArray(), (std::vector<std::string>{kRoomId}));
  EXPECT_EQ(updates, 1);
  ASSERT_EQ(notCreator.size(), 1u);
  EXPECT_FALSE(notCreator[0].removed);
  EXPECT_FALSE(notCreator[0].dissolved);
  EXPECT_EQ(notCreator[0].type, 1);
  EXPECT_TRUE(notCreator[0].isNew);
  EXPECT_EQ(ConversationType(kRoomId), "IsPersistent");
  EXPECT_TRUE(hints.empty());

  // Someone else's record: no welcome.
  PostEvent(5068, Comm(kImHandle), MemberInfo(kRoomId, "bob@orb.test", 3, true));
  DrainAll();
  EXPECT_TRUE(hints.empty());
  // The user's own record (not the owner) welcomes the user once.
  PostEvent(5068, Comm(kImHandle), MemberInfo(kRoomId, kLoginJid, 3, false, true));
  // The same record again. The first one already took the room off the waiting array, so this one
  // finds nothing to welcome and hints stays at one.
  PostEvent(5068, Comm(kImHandle), MemberInfo(kRoomId, kLoginJid, 3, false, true));
  DrainAll();
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0], (HintCall{kRoomId, kLoginJid, true, false, true}));
  // The getter returns an optional, which equals a plain vector only when it holds one. The array
  // must therefore exist and be empty here; a reset to no value would fail.
  EXPECT_EQ(rooms->chatroomNewNotCreatorArray(), std::vector<std::string>{});
}

// The IM service may report the members before the invitation itself: the
// user's own record already held welcomes the user with the invitation.
TEST_F(RoomsLifecycleTest, TheUsersOwnRecordBeforeTheInvitationWelcomesWithIt) {
  PostEvent(5068, Comm(kImHandle), MemberInfo(kRoomId, "bob@orb.test", 3, true));
  PostEvent(5068, Comm(kImHandle), MemberInfo(kRoomId, kLoginJid, 3, false, true));
  DrainAll();
  // Both records are held, but no invitation is known yet, so there is nothing to welcome the user
  // to.
  EXPECT_TRUE(hints.empty());
  PostEvent(5064, Comm(), CreateInfo(kRoomId, "Team", 4, true, false));
  DrainAll();
  ASSERT_EQ(notCreator.size(), 1u);
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0].jid, kLoginJid);
  EXPECT_TRUE(hints[0].joined && !hints[0].quit && hints[0].isNew);
  // Accepts either no array or an empty one, because in this order of events the room need not
  // have passed through the array at all.
  EXPECT_FALSE(rooms->chatroomNewNotCreatorArray().has_value() && !rooms->chatroomNewNotCreatorArray()->empty());
  // Bob and the user were both reported with presence 3 before the room was listed. Setting the
  // count to 0 on the invitation would lose them.
  EXPECT_EQ(rooms->selectOnlineNumberByRoomId(kRoomId), 2u);
  // A later record of the user's raises nothing more.
  PostEvent(5069, Comm(kImHandle), MemberInfo(kRoomId, kLoginJid, 2, false, true));
  DrainAll();
  EXPECT_EQ(hints.size(), 1u);
}

TEST_F(RoomsLifecycleTest, AnInvitationToAMeetingRoomIsListedWithoutTheNotCreatorBlock) {
  // Unlike a meeting room the user creates, one the user is invited to goes into the list. It
  // waits for the welcome as other rooms do, yet the not-creator block stays silent for it.
  PostEvent(5064, Comm(), CreateInfo(kRoomId, "Weekly", 4, false, false, 2, "0512888"));
  DrainAll();
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{kRoomId}));
  EXPECT_EQ(rooms->chatroomNewNotCreatorArray(), (std::vector<std::string>{kRoomId}));
  EXPECT_TRUE(notCreator.empty());
  EXPECT_EQ(updates, 1);
}

TEST_F(RoomsLifecycleTest, TheWelcomeAlsoComesWithTheUsersRosterItem) {
  PostEvent(5064, Comm(), CreateInfo(kRoomId, "Team", 4, true, false));
  DrainAll();
  // Filled by hand with a single item whose self flag is set. A roster item is a second way for
  // the user's own record to arrive, and it must release the same pending welcome.
  TImMultiChatRosterItemList_Api items;
  std::memset(&items, 0, sizeof items);
  Put(items.tRoomid, kRoomId);
  items.dwArrayNum = 1;
  Put(items.atArray[0].achNo, kLoginJid);
  items.atArray[0].bSelf = 1;
  PostEvent(5120, Comm(kImHandle), items);
  DrainAll();
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_TRUE(hints[0].joined && hints[0].isNew);
}

// ---- dissolve

TEST_F(RoomsLifecycleTest, ADissolvedRoomLeavesTheListCountsDetailsAndConversations) {
  PostEvent(5064, Comm(), CreateInfo(kRoomId, "Team", 4, true, false));
  PostEvent(5068, Comm(kImHandle), MemberInfo(kRoomId, "bob@orb.test", 3));
  DrainAll();
  // An invitation does not open the details view, so it is opened here with Bob as its one row.
  // Without this the later check for empty rows would pass for the wrong reason.
  info->initWithChatroom(rooms->selectChatroomByRoomId(kRoomId), rooms->selectMembersByChatroomId(kRoomId));
  DrainAll();
  ASSERT_EQ(info->membersInformationArray().size(), 1u);
  // Seeded after the invitation, so that the type checked at the end comes from the dissolve
  // notice. Clearing the calls then lets the counts below start from zero.
  SeedConversation(kRoomId, "IsPersistent");
  ClearCalls();

  // A dissolve answer changes nothing, whatever its result.
  PostEvent(5065, Comm(), RoomIdRecord(kRoomId));
  // A failed dissolve notice is ignored.
  PostEvent(5066, Comm(5), RoomIdRecord(kRoomId));
  // Both events are handled before anything is checked. The answer carries a successful result and
  // still removes nothing; the room goes with the notice.
  DrainAll();
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{kRoomId}));
  EXPECT_EQ(updates, 0);

  PostEvent(5066, Comm(), RoomIdRecord(kRoomId));
  DrainAll();
  EXPECT_TRUE(ListedIds().empty());
  EXPECT_EQ(rooms->onlineNumberDictionary().count(kRoomId), 0u);
  EXPECT_EQ(rooms->chatroomMembersDictionary().count(kRoomId), 0u);
  EXPECT_TRUE(info->membersInformationArray().empty());
  ASSERT_EQ(notCreator.size(), 1u);
  EXPECT_TRUE(notCreator[0].removed);
  EXPECT_TRUE(notCreator[0].dissolved);
  EXPECT_FALSE(notCreator[0].isNew);
  EXPECT_EQ(updates, 1);
  // The second value is true when the room was dissolved. A new name raises the same block with
  // false.
  EXPECT_EQ(infoChanges, (std::vector<std::pair<std::string, bool>>{{kRoomId, true}}));
  // The conversation stays among the recent ones under a different type; it is not deleted with
  // the room.
  EXPECT_EQ(ConversationType(kRoomId), "IsPersistentDestory");
}

TEST_F(RoomsLifecycleTest, ADissolveNoticeForAnUnlistedRoomStillTellsTheViews) {
  // No room object is held for this id, so the not-creator block has nothing to hand over. The
  // other two blocks still run, which lets an open view of that room react.
  PostEvent(5066, Comm(), RoomIdRecord("gone@conference.orb.test"));
  DrainAll();
  EXPECT_TRUE(notCreator.empty());
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(infoChanges, (std::vector<std::pair<std::string, bool>>{{"gone@conference.orb.test", true}}));
}

// ---- quit answers

TEST_F(RoomsLifecycleTest, AQuitAnswerRemovesAnOrdinaryRoomWithoutTheUpdateBlock) {
  PostEvent(5064, Comm(), CreateInfo(kRoomId, "Team", 4, false, false));
  PostEvent(5068, Comm(kImHandle), MemberInfo(kRoomId, "bob@orb.test", 3));
  DrainAll();
  ClearCalls();
  // The room must survive a result other than 0, with the successful answer following as the
  // contrast.
  PostEvent(5072, Comm(7), RoomIdRecord(kRoomId));  // failed: ignored
  DrainAll();
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{kRoomId}));

  PostEvent(5072, Comm(), RoomIdRecord(kRoomId));
  DrainAll();
  EXPECT_TRUE(ListedIds().empty());
  EXPECT_EQ(rooms->onlineNumberDictionary().count(kRoomId), 0u);
  EXPECT_EQ(rooms->chatroomMembersDictionary().count(kRoomId), 0u);
  // A quit answer is told through the not-creator block alone. A view that refreshes just on the
  // update block would keep showing the room.
  EXPECT_EQ(updates, 0);
  ASSERT_EQ(notCreator.size(), 1u);
  EXPECT_TRUE(notCreator[0].removed);
  EXPECT_FALSE(notCreator[0].dissolved);
  EXPECT_TRUE(hints.empty());
}

// Both cases start from the same created meeting room and differ in the isMeetingEnd flag. While
// the meeting runs, leaving is a quit hint; once it has ended, the room is reported as removed and
// dissolved.
TEST_F(RoomsLifecycleTest, QuittingTheMeetingsRoomHintsOrEndsByTheMeetingsState) {
  struct Case {
    const char* what;
    bool meetingEnded;
  };
  const Case cases[] = {
      {"meeting still running: the user left", false},
      {"meeting ended: the room ended", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PostEvent(5063, Comm(), CreateInfo(kRoomId, "Weekly", 4, false, true, 2, "0512888"));
    DrainAll();
    // The meeting room is handed out as const data, so the test changes a copy and stores that.
    // The flag has to be in place before the quit answer, which reads it.
    auto meeting = std::make_shared<ChatroomData>(*orb::OrbModel::getMeetingChatroomData());
    meeting->isMeetingEnd = c.meetingEnded;
    orb::OrbModel::setMeetingChatroomData(meeting);
    // Creating the room raised a join hint and an update of its own. They are cleared so that what
    // remains comes from the quit answer.
    ClearCalls();
    PostEvent(5072, Comm(), RoomIdRecord(kRoomId));
    DrainAll();
    EXPECT_EQ(updates, 0);
    if (c.meetingEnded) {
      ASSERT_EQ(notCreator.size(), 1u);
      EXPECT_EQ(notCreator[0].room->roomId, kRoomId);
      EXPECT_TRUE(notCreator[0].removed);
      EXPECT_TRUE(notCreator[0].dissolved);
      EXPECT_EQ(notCreator[0].type, 2);
      EXPECT_TRUE(hints.empty());
    } else {
      EXPECT_TRUE(notCreator.empty());
      ASSERT_EQ(hints.size(), 1u);
      EXPECT_EQ(hints[0].jid, kLoginJid);
      EXPECT_FALSE(hints[0].joined);
      EXPECT_TRUE(hints[0].quit);
    }
    // The meeting room's conversation without a message leaves the list.
    EXPECT_EQ(ConversationType(kRoomId), "<none>");
  }
}

// ---- new names

TEST_F(RoomsLifecycleTest, ANewNameRenamesTheRoomAndItsConversation) {
  // The names a, b and c are in order before the rename. Changing b to z has to move the room from
  // the middle to the end, so a rename in place would be noticed.
  AddRoom("a@conference.orb.test", "a");
  AddRoom(kRoomId, "b");
  AddRoom("c@conference.orb.test", "c");
  SeedConversation(kRoomId, "NotPersistent");
  ClearCalls();
  PostEvent(5116, Comm(), RoomInfo(kRoomId, "z"));
  DrainAll();
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"a", "c", "z"}));
  EXPECT_EQ(history->selectedHistoryDictionary(kRoomId)->historyData->strName, "z");
  EXPECT_EQ(updates, 1);
  // False marks a change of the room, as against true for its end.
  EXPECT_EQ(infoChanges, (std::vector<std::pair<std::string, bool>>{{kRoomId, false}}));
}

TEST_F(RoomsLifecycleTest, ANewNameOfTheMeetingsRoomLeavesListAndConversationsButTellsTheViews) {
  AddRoom(kRoomId, "Weekly");
  SeedConversation(kRoomId, "NotPersistent");
  // Setting the static id is enough to make this listed room count as the meeting's room; no
  // meeting data is stored with it.
  orb::OrbModel::setMeetingChatroomId(kRoomId);
  ClearCalls();
  PostEvent(5116, Comm(), RoomInfo(kRoomId, "Renamed"));
  DrainAll();
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Weekly"}));
  // "Team" is the name given by SeedConversation, not the listed "Weekly", so the check shows that
  // the conversation was left as seeded.
  EXPECT_EQ(history->selectedHistoryDictionary(kRoomId)->historyData->strName, "Team");
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(infoChanges, (std::vector<std::pair<std::string, bool>>{{kRoomId, false}}));
}

// ---- declines

TEST_F(RoomsLifecycleTest, ADeclineNamesWhoDeclined) {
  // The reason is filled in but does not reach the block: what is reported is the JID of the
  // person who declined, exactly as it stands in the record.
  TDeclineInfo_Api decline;
  std::memset(&decline, 0, sizeof decline);
  Put(decline.achRoomid, kRoomId);
  Put(decline.achChatname, "Team");
  Put(decline.achDeclineno, "carol@orb.test");
  decline.emReason = 3;
  PostEvent(5119, Comm(), decline);
  DrainAll();
  EXPECT_EQ(addFails, (std::vector<std::string>{"carol@orb.test"}));
  EXPECT_EQ(updates, 0);
}

}  // namespace roomslifecycletest
