// The room list model's persistent and screened rooms on the real adapters
// and client API: the batches after an IM login, the enter requests of 40
// rooms in list order, the results per room, the screen results and the
// screened list with the "ScreenedChatroom" notification the chat model
// takes.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "chatrooms_fixture.h"
#include "mtmsg/msgnames.h"
#include "orb/pinyin.h"

namespace roomspersistenttest {

using orb::ChatroomsModel;
using Names = std::vector<std::string>;
using Rooms = std::vector<std::pair<std::string, std::string>>;

// Each test feeds the model numbered events carrying API records, drains, and only then reads the
// room list, the posted requests and the counters. Here 5095 and 5096 carry results for a single
// room, 5142 a screen result, 5143 a screened list, and 5122 stands for the service coming back.
// Record helpers zero the whole struct first, so fields a test does not set read as 0 or empty.
class ChatroomsPersistentTest : public orbchattest::ChatroomsTest {
 protected:
  // The enter request's list as the API posts it (the list is compared
  // whole: the same rooms, no more).
  static std::string EnterBody(const Names& ids) {
    // Each entry starts with a space and has an empty chatname, so {"p1"} gives " array { roomid:
    // 'p1' chatname: '' }". Room order is part of the text, which lets the comparison catch a
    // wrongly sorted request.
    std::string text;
    for (const std::string& id : ids) text += " array { roomid: '" + id + "' chatname: '' }";
    return text;
  }
  bool ExpectEnter(const Names& ids) {
    return ExpectPosted(ev::Ev_MT_BLL_ImQueryEnterSavedPersistentChatrooms_Req,
                        {{"mt.TU32", "value: " + std::to_string(kImHandle)}, {"mt.TPersistentChatroomList", EnterBody(ids)}});
  }
  bool ExpectScreenedAsked() {
    return ExpectPosted(ev::Ev_MT_BLL_ImGetScreenedChatroms_Req, {{"mt.TU32", "value: " + std::to_string(kImHandle)}});
  }
  // The count is separate from the ids so that a test can announce fewer or more entries than it
  // fills in. At most 32 ids are written, whatever the count says.
  static TImScreenedChatrooms_Api Screened(const Names& ids, uint8_t count) {
    TImScreenedChatrooms_Api r;
    std::memset(&r, 0, sizeof r);
    for (size_t i = 0; i < ids.size() && i < 32; ++i) Put(r.achRoomids[i], ids[i]);
    r.byRoomidsNum = count;
    return r;
  }
  static TImScreenChatroom_Api Screen(const std::string& roomId, bool screen) {
    TImScreenChatroom_Api r;
    std::memset(&r, 0, sizeof r);
    Put(r.achRoomid, roomId);
    r.bScreen = screen ? 1 : 0;
    return r;
  }
  static TPersistentChatroomItem_Api Item(const std::string& roomId) {
    TPersistentChatroomItem_Api r;
    std::memset(&r, 0, sizeof r);
    Put(r.achRoomid, roomId);
    return r;
  }
};

TEST_F(ChatroomsPersistentTest, NinetyFiveRoomsEnterInThreeSortedRequests) {
  // Names in reverse order over three batches (40, 40, 15).
  Rooms all;
  // Counting down makes arrival order the exact reverse of sorted order. The two-digit padding
  // keeps text order equal to number order; without it "p10" would sort before "p2".
  for (int i = 94; i >= 0; --i) {
    char id[16], name[16];
    std::snprintf(id, sizeof id, "p%02d@conf", i);
    std::snprintf(name, sizeof name, "room%02d", i);
    all.emplace_back(id, name);
  }
  // The batches hold 94 to 55, 54 to 15 and 14 to 0. After sorting, the requests must hold 00 to
  // 39, 40 to 79 and 80 to 94, so a model that simply sent each batch on would fail.
  PostBatch(Rooms(all.begin(), all.begin() + 40));
  PostBatch(Rooms(all.begin() + 40, all.begin() + 80));
  PostBatch(Rooms(all.begin() + 80, all.end()));
  DrainAll();
  ASSERT_EQ(rooms->chatroomsArray().size(), 95u);
  EXPECT_EQ(ListedIds().front(), "p94@conf");  // appended as they came
  // Batches alone neither report an update nor send a request; both wait for the finish event.
  EXPECT_EQ(updates, 0);
  ExpectNothingPosted();

  PostFinish();
  DrainAll();
  Names sorted;
  for (int i = 0; i < 95; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "p%02d@conf", i);
    sorted.emplace_back(id);
  }
  EXPECT_EQ(ListedIds(), sorted);
  EXPECT_TRUE(ExpectEnter(Names(sorted.begin(), sorted.begin() + 40)));
  EXPECT_TRUE(ExpectEnter(Names(sorted.begin() + 40, sorted.begin() + 80)));
  EXPECT_TRUE(ExpectEnter(Names(sorted.begin() + 80, sorted.end())));
  EXPECT_TRUE(ExpectScreenedAsked());
  ExpectNothingPosted();
  EXPECT_EQ(updates, 1);

  auto room = rooms->selectChatroomByRoomId("p07@conf");
  ASSERT_NE(room, nullptr);
  EXPECT_TRUE(room->isPersistent);
  EXPECT_EQ(room->chatName, "room07");
  EXPECT_EQ(room->chatNamePinYin, orb::PinyinMatchUtil::chineseNameToPinYin("room07"));
  // The session id stays 0 until an enter result (5095) fills it in.
  EXPECT_EQ(room->sessionId, 0u);
  EXPECT_EQ(room->chatroomType, 0);
}

// With no rooms there is no enter request at all, not one with an empty list, yet the finish still
// reports one update.
TEST_F(ChatroomsPersistentTest, EmptyFinishStillAsksForTheScreenedRooms) {
  PostFinish();
  DrainAll();
  EXPECT_TRUE(ExpectScreenedAsked());
  ExpectNothingPosted();
  EXPECT_EQ(updates, 1);
}

TEST_F(ChatroomsPersistentTest, AKnownScreenedListIsNotAskedAgain) {
  // This list arrives before any room does, and having it is what keeps the later finish from
  // asking for it.
  PostEvent(5143, Comm(), Screened({"p1"}, 1));
  DrainAll();
  PostEvent(5122, Comm());  // the service comes back: the screened list stays
  PostBatch({{"p1", "a"}});
  PostFinish();
  DrainAll();
  EXPECT_TRUE(ExpectEnter({"p1"}));
  ExpectNothingPosted();
  // The room listed after the screened list came is not marked by it.
  EXPECT_FALSE(rooms->selectChatroomByRoomId("p1")->isDisturb);
  EXPECT_EQ(rooms->screenedChatroomsArray(), (Names{"p1"}));
}

// Duplicates come in three forms: inside one batch (p1), across batches (p2), and against a room
// added outside the batches (t1). The first entry wins, so p1 keeps the name "a".
TEST_F(ChatroomsPersistentTest, EachRoomIdIsListedOnce) {
  AddRoom("t1", "temp");
  PostBatch({{"p1", "a"}, {"p2", "b"}, {"p1", "a again"}});
  PostBatch({{"p2", "b"}, {"t1", "temp"}, {"p3", "c"}});
  PostFinish();
  DrainAll();
  EXPECT_EQ(ListedIds(), (Names{"p1", "p2", "p3", "t1"}));
  EXPECT_EQ(rooms->selectChatroomByRoomId("p1")->chatName, "a");
  EXPECT_TRUE(ExpectEnter({"p1", "p2", "p3", "t1"}));  // every listed room, whatever its kind

  // The enter result fills in session, client and creator but leaves the listed name alone: p2
  // stays "b", not "ignored".
  PostEvent(5095, Comm(), CreateInfo("p2", "ignored", 71, true, true, 1, "", 9));
  DrainAll();
  auto p2 = rooms->selectChatroomByRoomId("p2");
  EXPECT_EQ(p2->sessionId, 71u);
  EXPECT_EQ(p2->clientId, 9u);
  EXPECT_TRUE(p2->isCreator);
  EXPECT_TRUE(p2->isPersistent);
  EXPECT_EQ(p2->chatName, "b");
}

TEST_F(ChatroomsPersistentTest, EnterResults) {
  PostBatch({{"p1", "a"}, {"p2", "b"}});
  PostFinish();
  DrainAll();
  // Drops the requests and the update caused by the finish, so the checks below count only what
  // the enter results cause.
  ClearPosted();
  ClearCalls();
  const auto before = rooms->chatroomsArray();

  // A result for an unknown room must not add it to the list.
  PostEvent(5095, Comm(), CreateInfo("nope", "x", 5, true, false));
  DrainAll();
  EXPECT_EQ(rooms->chatroomsArray(), before);  // the same rooms, untouched

  // The low byte of the flags counts (0x100 reads as not set).
  auto entered = CreateInfo("p1", "x", 33, true, false, 1, "", 4);
  entered.bPersistent = 0x100;
  PostEvent(5095, Comm(), entered);
  DrainAll();
  auto p1 = rooms->selectChatroomByRoomId("p1");
  EXPECT_EQ(p1->sessionId, 33u);
  EXPECT_FALSE(p1->isPersistent);
  EXPECT_EQ(before[0]->sessionId, 0u);  // a copy handed out earlier stays as it was
  EXPECT_EQ(updates, 0);

  // Unlike 5095, this event takes the room out of the list, and that does count as an update.
  PostEvent(5096, Comm(), Item("p2"));
  DrainAll();
  EXPECT_EQ(ListedIds(), (Names{"p1"}));
  EXPECT_EQ(updates, 1);
  ExpectNothingPosted();
}

// All three events are queued before the drain, so the batch is still unhandled when the reset is
// posted. If its room survived, "old" would be listed and an enter request would go out.
TEST_F(ChatroomsPersistentTest, ABatchBeforeAResetDoesNotComeBackAfterIt) {
  PostBatch({{"old", "a"}});
  PostEvent(5122, Comm());
  PostFinish();
  DrainAll();
  EXPECT_TRUE(ListedIds().empty());
  EXPECT_TRUE(ExpectScreenedAsked());
  ExpectNothingPosted();
}

TEST_F(ChatroomsPersistentTest, ABatchReadsAtMostFortyRooms) {
  Rooms forty;
  for (int i = 0; i < 40; ++i) forty.emplace_back("p" + std::to_string(i), "n");
  TPersistentChatroomList_Api list = PersistentList(forty);
  // The announced number far exceeds the 40 entries filled in, so the model has to cap it rather
  // than trust it.
  list.dwArrayNum = 1000;
  PostEvent(5129, Comm(), list);
  DrainAll();
  EXPECT_EQ(rooms->chatroomsArray().size(), 40u);
}

// The rows run in order on one model and each builds on the list left by the row before, so moving
// or removing a row changes what later rows expect. A successful result notifies even when the
// list stays the same, as in the second and fifth rows.
TEST_F(ChatroomsPersistentTest, ScreenResults) {
  AddRoom("r1", "a");
  AddRoom("r2", "b");
  struct Case {
    const char* what;
    uint32_t error;
    std::string roomId;
    bool screen;
    Names screened;
    bool posted;
    bool r1Marked;
  } cases[] = {
      {"screen a listed room", 0, "r1", true, {"r1"}, true, true},
      {"screen it again: one copy", 0, "r1", true, {"r1"}, true, true},
      {"screen a room not listed", 0, "x", true, {"r1", "x"}, true, true},
      {"a failed result changes nothing", 4, "r2", true, {"r1", "x"}, false, true},
      {"unscreen an id not held", 0, "r2", false, {"r1", "x"}, true, true},
      {"unscreen the listed room", 0, "r1", false, {"x"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearCalls();
    PostEvent(5142, Comm(c.error), Screen(c.roomId, c.screen));
    DrainAll();
    EXPECT_EQ(rooms->screenedChatroomsArray(), c.screened);
    EXPECT_EQ(rooms->selectChatroomByRoomId("r1")->isDisturb, c.r1Marked);
    // r2 is named only by a failed screen and by an unscreen, so it must stay unmarked in every
    // row.
    EXPECT_FALSE(rooms->selectChatroomByRoomId("r2")->isDisturb);
    if (c.posted) {
      EXPECT_EQ(screenedNotes, (std::vector<Names>{c.screened}));
      EXPECT_EQ(model->screenedChatroomArray(), c.screened);  // the chat model took it
      EXPECT_EQ(updates, 1);
    } else {
      EXPECT_TRUE(screenedNotes.empty());
      EXPECT_EQ(updates, 0);
    }
  }
  ExpectNothingPosted();
}

TEST_F(ChatroomsPersistentTest, ScreenedList) {
  AddRoom("r1", "a");
  AddRoom("r2", "b");
  // The count decides, not the filled slots: three ids with count 0 give an empty list, still
  // announced by one notification holding no ids.
  PostEvent(5143, Comm(), Screened({"r1", "r1", "z"}, 0));  // count 0
  DrainAll();
  EXPECT_TRUE(rooms->screenedChatroomsArray().empty());
  EXPECT_EQ(screenedNotes, (std::vector<Names>{{}}));
  EXPECT_EQ(updates, 1);

  ClearCalls();
  PostEvent(5143, Comm(), Screened({"r2", "z", "r2"}, 3));
  DrainAll();
  EXPECT_EQ(rooms->screenedChatroomsArray(), (Names{"r2", "z"}));
  EXPECT_TRUE(rooms->selectChatroomByRoomId("r2")->isDisturb);
  EXPECT_FALSE(rooms->selectChatroomByRoomId("r1")->isDisturb);
  EXPECT_EQ(screenedNotes, (std::vector<Names>{{"r2", "z"}}));
  EXPECT_EQ(model->screenedChatroomArray(), (Names{"r2", "z"}));

  // A count past the list's 32 entries reads the 32.
  ClearCalls();
  Names many;
  for (int i = 0; i < 32; ++i) many.push_back("s" + std::to_string(i));
  // Passes 200 as the count, with all 32 slots filled by new ids.
  PostEvent(5143, Comm(), Screened(many, 200));
  DrainAll();
  // A new list is added to the ids already held: r2 and z plus 32 new ones make 34.
  EXPECT_EQ(rooms->screenedChatroomsArray().size(), 34u);

  // Kept when the service comes back, emptied at logout.
  PostEvent(5122, Comm());
  DrainAll();
  EXPECT_EQ(rooms->screenedChatroomsArray().size(), 34u);
  PostNote("ImLogout");
  DrainAll();
  EXPECT_TRUE(rooms->screenedChatroomsArray().empty());
}

// The observer reads the screened list from inside the notification, which could deadlock if the
// model posted while holding that list's lock. Seeing size 1 also shows that the id is stored
// before the post.
TEST_F(ChatroomsPersistentTest, TheNotificationIsPostedWithTheListUnlocked) {
  std::vector<size_t> seen;
  mtc::platform::NotificationCenter::defaultCenter().addObserver(
      &seen, "ScreenedChatroom",
      [&](const mtc::platform::Notification&) { seen.push_back(rooms->screenedChatroomsArray().size()); });
  PostEvent(5142, Comm(), Screen("r1", true));
  DrainAll();
  // The address of seen is the observer's key, and the callback captures seen by reference, so it
  // must be removed before seen goes out of scope.
  mtc::platform::NotificationCenter::defaultCenter().removeObserver(&seen);
  EXPECT_EQ(seen, (std::vector<size_t>{1}));
}

}  // namespace roomspersistenttest
