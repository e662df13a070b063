// The client data's chat rooms: limits and look-ups, screened rooms,
// message-id lists, held-back room messages, the history file, the custom
// configuration value and the debug dump.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fileshare/innerTypes.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "xmppengine/xmlelement.h"
#include "zurtest/temp_dir.h"

namespace {

// The tests share the global g_cJingleData, so its session and lists are cleared both before and
// after each one; otherwise rooms left by one test would count towards the limits checked in
// another.
class RoomsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_cJingleData.ResetSession();
    g_cJingleData.ClearLists();
  }
  void TearDown() override {
    // Cleared before the data, so that no notice during the clean-up can reach a test's collector.
    g_pfnOnMessage = nullptr;
    g_cJingleData.ResetSession();
    g_cJingleData.ClearLists();
  }
  // Adds a room and then writes its address into the record, as AddRoom takes just a name. Mind
  // the order: here kind comes before state, in AddRoom state comes before kind. A refused room
  // comes back as null. The strings are copied unchecked and must fit their fields.
  static TRoomRecord* Room(const char* id, const char* service, uint32_t persistent = 0, uint32_t kind = 0,
                           uint32_t state = 5) {
    TRoomRecord* room = g_cJingleData.AddRoom("name", persistent, state, kind, 0);
    if (room != nullptr) {
      std::strcpy(room->roomJid.node, id);
      std::strcpy(room->roomJid.domain, service);
    }
    return room;
  }
};

TEST_F(RoomsTest, TemporaryRoomLimitLeavesOutInvitingRooms) {
  for (int i = 0; i < 20; ++i) ASSERT_NE(Room(("t" + std::to_string(i)).c_str(), "conf"), nullptr);
  EXPECT_EQ(g_cJingleData.AddRoom(nullptr, 0, 1, 0, 0), nullptr);  // 20 counted: refused
  g_cJingleData.m_Rooms[3]->dwState = 6;                            // on inviting: not counted
  // The first argument is the kind, the second the persistent flag. One of the 20 rooms has left
  // the count, which makes space for the next AddRoom.
  EXPECT_EQ(g_cJingleData.CountRooms(0, 0), 19u);
  TRoomRecord* room = g_cJingleData.AddRoom("again", 0, 1, 0, 1);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->dwState, 1u);
  EXPECT_EQ(room->bOwnerMark, 1u);
  EXPECT_STREQ(room->szRoomName, "again");
}

// Fills the persistent limit of 127, then shows that a temporary, a meeting and a status push room
// still get in, as the limits are kept apart.
TEST_F(RoomsTest, PersistentRoomLimitDoesNotTouchOtherKinds) {
  for (int i = 0; i < 127; ++i) ASSERT_NE(Room(("p" + std::to_string(i)).c_str(), "conf", 1), nullptr);
  EXPECT_EQ(g_cJingleData.AddRoom(nullptr, 1, 1, 0, 0), nullptr);
  EXPECT_NE(g_cJingleData.AddRoom(nullptr, 0, 1, 0, 0), nullptr);  // temporary
  EXPECT_NE(g_cJingleData.AddRoom(nullptr, 1, 2, 1, 0), nullptr);  // meeting room
  EXPECT_NE(g_cJingleData.AddRoom(nullptr, 0, 2, 2, 0), nullptr);  // status push room
  EXPECT_EQ(g_cJingleData.CountRooms(0, 1), 127u);
  // The meeting room was added with the persistent flag set, yet it is counted here with 0 as the
  // second argument: for this kind the flag does not narrow the count.
  EXPECT_EQ(g_cJingleData.CountRooms(1, 0), 1u);
}

TEST_F(RoomsTest, LongRoomNamesAreCut) {
  std::string name(300, 'n');
  TRoomRecord* room = g_cJingleData.AddRoom(name.c_str(), 0, 1, 0, 0);
  ASSERT_NE(room, nullptr);
  // 131 characters remain, 132 bytes with the terminator.
  EXPECT_EQ(std::strlen(room->szRoomName), 131u);
}

TEST_F(RoomsTest, LookUpsHandlesAndRemoval) {
  TRoomRecord* a = Room("a", "conf.example");
  TRoomRecord* b = Room("b", "conf.example");
  // FindRoom takes the service first and the id second; FindRoomByJid takes them the other way
  // round. Both are plain strings, so the compiler won't notice a swap.
  EXPECT_EQ(g_cJingleData.FindRoom("conf.example", "b"), b);
  EXPECT_EQ(g_cJingleData.FindRoomByJid("a", "conf.example"), a);
  EXPECT_EQ(g_cJingleData.FindRoomByJid("a", "other"), nullptr);
  // An empty service means the session's conference service: none known,
  // no room; once known, the rooms of that service.
  g_cJingleData.SetConferenceJid("");
  EXPECT_EQ(g_cJingleData.FindRoom("", "a"), nullptr);
  EXPECT_EQ(g_cJingleData.FindRoom(nullptr, "a"), nullptr);
  g_cJingleData.SetConferenceJid("conf.example");
  EXPECT_EQ(g_cJingleData.FindRoom("", "a"), a);
  EXPECT_EQ(g_cJingleData.FindRoom(nullptr, "b"), b);
  EXPECT_EQ(g_cJingleData.FindRoom("", "c"), nullptr);
  // A known service that doesn't hold the room gives null; the look-up does not fall back to the
  // id alone.
  g_cJingleData.SetConferenceJid("other");
  EXPECT_EQ(g_cJingleData.FindRoom("", "a"), nullptr);
  g_cJingleData.SetConferenceJid("");
  // The third field, the resource, plays no part in finding the room.
  TJidRecord jid{"b", "conf.example", "whatever"};
  EXPECT_EQ(g_cJingleData.GetRoomHandle(jid), b);
  EXPECT_TRUE(g_cJingleData.IsRoomHandleValid(a));
  // Any address may be passed as a handle: validity means being one of the known rooms, so an
  // unrelated pointer is refused.
  int not_a_room = 0;
  EXPECT_FALSE(g_cJingleData.IsRoomHandleValid(&not_a_room));
  EXPECT_FALSE(g_cJingleData.IsRoomHandleValid(nullptr));
  // RemoveRoom takes the record off the list and hands it to the caller, who must delete it.
  // DeleteRoom below does both, so b is not deleted here.
  TRoomRecord* removed = g_cJingleData.RemoveRoom("a", "conf.example");
  EXPECT_EQ(removed, a);
  EXPECT_FALSE(g_cJingleData.IsRoomHandleValid(a));
  delete removed;
  g_cJingleData.DeleteRoom(b);
  EXPECT_TRUE(g_cJingleData.m_Rooms.empty());
}

// The pair is added twice and removed once, and is then gone: a duplicate makes no second entry.
TEST_F(RoomsTest, ScreenedRooms) {
  g_cJingleData.AddScreenedChatroom("r", "s");
  g_cJingleData.AddScreenedChatroom("r", "s");
  EXPECT_TRUE(g_cJingleData.IsScreenedChatroom("r", "s"));
  EXPECT_FALSE(g_cJingleData.IsScreenedChatroom("r", "t"));
  g_cJingleData.DelScreenedChatroom("r", "s");
  EXPECT_FALSE(g_cJingleData.IsScreenedChatroom("r", "s"));
  for (int i = 0; i < 150; ++i) g_cJingleData.AddScreenedChatroom(("r" + std::to_string(i)).c_str(), "s");
  std::vector<TRoomPair> out(150);
  // Though 150 were added and the array has space for 150, 148 come back, in the order of adding:
  // r0 to r147.
  EXPECT_EQ(g_cJingleData.GetScreenedChatrooms(out.data(), 150), 148u);
  EXPECT_STREQ(out[147].roomId, "r147");
  // Over-long parts are cut to their fields.
  std::string long_id(100, 'x');
  g_cJingleData.AddScreenedChatroom(long_id.c_str(), "s");
  // The stored id is the first 63 characters, so a look-up with those finds it. The add also works
  // after the 150 before it, so 148 is not a limit that refuses new entries.
  EXPECT_TRUE(g_cJingleData.IsScreenedChatroom(std::string(63, 'x').c_str(), "s"));
}

struct Delivered {
  std::vector<std::string> ids;
  std::vector<uint32_t> lengths;
};
// The callback is a plain function pointer and can't capture, so the running case passes its
// collector through this global.
Delivered* g_delivered = nullptr;
// Reads the notice by byte offsets: the message id at 8 + 192 + 4 = 204, the room id at 204 + 32 +
// 3304 = 3540, the service 64 later at 3604. With 64 bytes for the service this ends at 3668, the
// length the test expects. A change to the message layout must be carried over here.
void Collect(uint32_t id, void* client, uint64_t, const void* data, uint32_t len) {
  if (id != ON_GROUPCHAT_MESSAGE || g_delivered == nullptr) return;
  EXPECT_EQ(client, &g_cJingleData);
  const char* bytes = static_cast<const char*>(data);
  g_delivered->ids.emplace_back(bytes + 8 + 192 + 4);
  g_delivered->lengths.push_back(len);
  EXPECT_STREQ(bytes + 8 + 192 + 4 + 32 + 3304, "room");
  EXPECT_STREQ(bytes + 8 + 192 + 4 + 32 + 3304 + 64, "conf");
}

TEST_F(RoomsTest, HeldBackMessagesTable) {
  struct Case {
    bool check;
    bool ring;
    std::vector<std::string> delivered;
  };
  // With a ring the known ids are m0 and m2. The check drops the messages up to the last known
  // one, so m1 goes too although it isn't in the ring, and m3 is left. Without the check, or
  // without a ring to compare with, all three are delivered.
  const Case cases[] = {
      {true, true, {"m3"}},
      {false, true, {"m1", "m2", "m3"}},
      {true, false, {"m1", "m2", "m3"}},  // no entry for the room
  };
  for (const Case& c : cases) {
    // Drops the ring of the case before; the third case depends on the room having none.
    g_cJingleData.ClearLists();
    TRoomRecord* room = Room("room", "conf");
    for (const char* id : {"m1", "m2", "m3"}) {
      // The room takes over the raw pointer. The call below empties the list, so the test frees
      // nothing.
      auto* msg = new THeldBackMessage();
      std::strcpy(msg->szMessageId, id);
      std::strcpy(msg->msg.szContent, "hello");
      room->heldBack.push_back(msg);
    }
    if (c.ring) {
      TRoomTalks* talks = g_cJingleData.FindOrAddRoomMsgIds("room", "conf");
      AddMessageId(&talks->ring, "m0");
      AddMessageId(&talks->ring, "m2");
    }
    Delivered delivered;
    g_delivered = &delivered;
    // Set just around the call, because `delivered` lives on this iteration's stack and must not
    // be written to later.
    g_pfnOnMessage = &Collect;
    g_cJingleData.NotifyBufferedChatRoomMsgs(room, c.check);
    g_pfnOnMessage = nullptr;
    g_delivered = nullptr;
    EXPECT_EQ(delivered.ids, c.delivered);
    EXPECT_EQ(room->dwDelivered, c.delivered.size());
    EXPECT_TRUE(room->heldBack.empty());
    for (uint32_t len : delivered.lengths) EXPECT_EQ(len, 3668u);
  }
}

// With no callback set the messages still leave the list and still raise dwDelivered, so the
// counter does not prove that anyone received them.
TEST_F(RoomsTest, HeldBackMessagesWithoutACallbackAreFreedAndCounted) {
  TRoomRecord* room = Room("room", "conf");
  room->heldBack.push_back(new THeldBackMessage());
  room->heldBack.push_back(new THeldBackMessage());
  g_cJingleData.NotifyAllBufferedChatRoomMsgs(true);
  EXPECT_EQ(room->dwDelivered, 2u);
  EXPECT_TRUE(room->heldBack.empty());
}

TEST_F(RoomsTest, MessageIdListEntries) {
  TRoomTalks* t = g_cJingleData.FindOrAddRoomMsgIds("r", "s");
  EXPECT_EQ(g_cJingleData.FindOrAddRoomMsgIds("r", "s"), t);
  EXPECT_EQ(g_cJingleData.FindRoomMsgIds("r", "s"), t);
  // After this `t` must not be used again.
  g_cJingleData.RemoveRoomMsgIds("r", "s");
  EXPECT_EQ(g_cJingleData.FindRoomMsgIds("r", "s"), nullptr);
}

TEST_F(RoomsTest, RoomMessageIdsAvoidTheRing) {
  TRoomRecord* room = Room("r", "s");
  // The ring has to exist before ids are generated, since it is what they are compared with.
  TRoomTalks* talks = g_cJingleData.FindOrAddRoomMsgIds("r", "s");
  char id[MAX_RAND_ID_LENGTH];
  for (int i = 0; i < 50; ++i) {
    GenerateRoomMsgId(room, id, sizeof(id));
    ASSERT_EQ(std::strlen(id), 8u);
    ASSERT_EQ(FindMessageId(&talks->ring, id), -1);
    // Adding each id makes the next round compare against it as well; -1 above means that the id
    // is not in the ring.
    AddMessageId(&talks->ring, id);
  }
}

TEST_F(RoomsTest, HistoryFileNameAndLoad) {
  zurtest::TempDir dir("xmpprooms");
  struct NameCase {
    std::string config;
    std::string jid;
    std::string path;
  };
  // A trailing slash in the folder is not doubled. An empty folder or JID gives no name, and
  // neither does a JID with two dots in a row, even without a slash as in a..b@localhost, so the
  // name can't lead out of the folder.
  const NameCase names[] = {
      {"/cfg", "alice@localhost", "/cfg/alice@localhost.chatroom_history.xml"},
      {"/cfg/", "alice@localhost", "/cfg/alice@localhost.chatroom_history.xml"},
      {"/cfg", "", ""},
      {"/cfg", "../alice@localhost", ""},
      {"/cfg", "alice@local/../../etc", ""},
      {"/cfg", "a..b@localhost", ""},
      {"", "alice@localhost", ""},
  };
  for (const NameCase& c : names) {
    EXPECT_EQ(jingle_data_rooms::HistoryFileName(c.config.c_str(), c.jid), c.path) << c.jid;
  }

  TLoginSettings login{};
  std::strcpy(login.szConfigPath, dir.path().c_str());
  g_cJingleData.SetLoginInfo(login);
  // Starts at 99 so that the 0 expected after the first successful load shows that the value was
  // written.
  uint64_t version = 99;
  EXPECT_EQ(g_cJingleData.LoadChatRoomHistoryOf("alice@localhost", &version), 0u);  // no file
  std::string path = dir.path() + "/alice@localhost.chatroom_history.xml";
  // The stream is a temporary, destroyed at the end of the statement, so the file is complete and
  // closed before it is loaded.
  std::ofstream(path) << "<history xmlns='urn:h'><room id='r'/></history>";
  EXPECT_EQ(g_cJingleData.LoadChatRoomHistoryOf("alice@localhost", &version), 1u);
  EXPECT_EQ(version, 0u);  // no version attribute
  ASSERT_NE(g_cJingleData.m_pChatRoomHistory, nullptr);
  std::ofstream(path) << "<history version='12'/>";
  EXPECT_EQ(g_cJingleData.LoadChatRoomHistoryOf("alice@localhost", &version), 1u);
  EXPECT_EQ(version, 12u);
  EXPECT_EQ(g_cJingleData.LoadChatRoomHistoryOf("../alice@localhost", &version), 0u);
  // The session's own JID names the file: none known, nothing to load.
  const TJidRecord kept = g_cJingleData.GetSelfJid();
  g_cJingleData.SetSelfJid(TJidRecord{});
  EXPECT_EQ(g_cJingleData.LoadChatRoomHistory(&version), 0u);
  TJidRecord self = {};
  std::strcpy(self.node, "alice");
  std::strcpy(self.domain, "localhost");
  // The resource isn't part of the file name: the file written for alice@localhost is still found.
  std::strcpy(self.resource, "desk");
  g_cJingleData.SetSelfJid(self);
  // Reset so that the 12 below must come from this load and not from the one before.
  version = 0;
  EXPECT_EQ(g_cJingleData.LoadChatRoomHistory(&version), 1u);
  EXPECT_EQ(version, 12u);
  g_cJingleData.SetSelfJid(kept);
}

TEST_F(RoomsTest, CustomConfigurationValue) {
  // GetCustomCfg gets just the address of the key, yet its answer is read from `value`. The two
  // arrays must therefore stay adjacent and in this order, with the value 32 bytes after the key.
  struct Item {
    char key[32];
    char value[4096];
  };
  auto item = std::make_unique<Item>();
  std::strcpy(item->key, "theme");
  EXPECT_EQ(g_cJingleData.GetCustomCfg(item->key), 50u);  // the server offers none yet
  g_cJingleData.m_bCustomCfgAvailable = 1;
  // Stored as "Theme" and asked for as "theme": the case of a key doesn't matter. Of the 5000
  // characters 4095 fit beside the terminator in the 4096 bytes.
  g_cJingleData.m_pCustomCfg->Set("Theme", std::string(5000, 'v').c_str());
  EXPECT_EQ(g_cJingleData.GetCustomCfg(item->key), 0u);
  EXPECT_EQ(std::strlen(item->value), 4095u);
  std::strcpy(item->key, "absent");
  // An unknown key counts as success and empties the value, so the long text from the call before
  // does not linger.
  EXPECT_EQ(g_cJingleData.GetCustomCfg(item->key), 0u);
  EXPECT_STREQ(item->value, "");
  std::strcpy(item->key, "_SCREENED_CHATROOMS_");
  // The screened rooms have a flag of their own: the general one is already set, and the answer is
  // still 50.
  EXPECT_EQ(g_cJingleData.GetCustomCfg(item->key), 50u);
  g_cJingleData.m_bScreenedRoomsLoaded = 1;
  EXPECT_EQ(g_cJingleData.GetCustomCfg(item->key), 0u);
  EXPECT_EQ(g_cJingleData.IfExistIqId("green12345678", true, nullptr), 0u);
  int handle = 0;
  EXPECT_FALSE(g_cJingleData.IsFileSessionValid(&handle));
}

std::mutex g_dump_lock;
std::string g_dump;
// Text is appended, so a dump written in several pieces is put together in order; g_dump must be
// cleared before each new dump.
void CaptureDump(const char* text) {
  std::lock_guard<std::mutex> lock(g_dump_lock);
  g_dump += text;
}

TEST_F(RoomsTest, DebugDumpSections) {
  XmppInitLogLevels();
  XmppSetOutputs(nullptr, &CaptureDump);
  g_dump.clear();
  g_cJingleData.PrintDebugInfo(0);
  std::string header = g_dump;
  // rfind with position 0 matches at the very start alone, so this checks that the dump begins
  // with the title.
  EXPECT_EQ(header.rfind("============= DEBUG INFO =================== \r\n", 0), 0u);
  EXPECT_NE(header.find("READY FLAG = false \r\n\r\n"), std::string::npos);
  EXPECT_NE(header.find("chatroom total = 0 \r\n\r\n"), std::string::npos);
  EXPECT_EQ(header.find("MemberGroup"), std::string::npos);
  size_t end = header.find("============= END OF DEBUG INFO ============= \r\n");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(end + std::strlen("============= END OF DEBUG INFO ============= \r\n"), header.size());
  // Pins the number of lines with no section selected; a line added to the basic dump changes this
  // count.
  EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 14);

  TRoomRecord* room = Room("r1", "conf", 1);
  room->participants.push_back(new TRoomParticipant());
  std::strcpy(room->participants[0]->jid.node, "bob");
  auto* member = new TRoomMemberItem();
  std::strcpy(member->jid.node, "carol");
  room->members.push_back(member);
  // A separate copy of the JID, so this list and the member each hold their own record.
  room->noReinvite.push_back(new TJidRecord(member->jid));
  TJidRecord bob{"bob", "localhost", ""};
  {
    // Held for finding the group and adding to it, and released at the closing brace, before
    // PrintDebugInfo runs.
    JAutoLock lock;
    TMemberGroup* group = g_cJingleData.FindOrAddMemberGroup(bob);
    group->resources.push_back(new TResourceEntry());
  }
  g_cJingleData.m_pCustomCfg->Set("k", "v");
  g_dump.clear();
  g_cJingleData.PrintDebugInfo(2 | 4 | 0x10);
  // The capture is switched off before the text is searched, as the checks read g_dump without
  // taking its lock.
  XmppSetOutputs(nullptr, nullptr);
  EXPECT_NE(g_dump.find("== 1th MemberGroup: bob@localhost, from char state = active, to char state = active \r\n"),
            std::string::npos);
  EXPECT_NE(g_dump.find("1th STATUS"), std::string::npos);
  EXPECT_NE(g_dump.find("state = available"), std::string::npos);
  EXPECT_NE(g_dump.find("1th persistent room"), std::string::npos);
  EXPECT_NE(g_dump.find("push delay msg count = 0"), std::string::npos);
  EXPECT_NE(g_dump.find("(offline, query to quit)"), std::string::npos);
  EXPECT_NE(g_dump.find(" k:[v] \r\n"), std::string::npos);
}

}  // namespace
