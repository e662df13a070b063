// The message task's chat-room part on a client that is not connected:
// stanzas written as prosody's MUC component sends them are handed to
// HandleStanza; the stanzas sent are caught by the task sink, the raw texts
// by the worker's pump hook (a worker that is not started: what is posted to
// it stays in its queue) and the notifications by the callback.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "road_harness.h"
#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/libjingleApp.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "talk/xmpp/xmpppump.h"
#include "task/xmpproomtasks.h"
#include "task/xmpptasks.h"
#include "task_events.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"
#include "zur/clock.h"
#include "zurtest/temp_dir.h"

namespace msg_rooms_test {

using buzz::XmlElement;
using tasktest::As;
using tasktest::Event;
using tasktest::g_events;

constexpr const char* kRoom = "r1";
constexpr const char* kService = "conference.localhost";
constexpr const char* kRoomJid = "r1@conference.localhost";
constexpr const char* kOwnNick = "alice@localhost/desk";
constexpr const char* kBobNick = "bob@localhost/pc";
constexpr const char* kCarolNick = "carol@localhost/tab";
// 1970-01-02T00:00:00Z is 86400 s.
constexpr const char* kStampDay2 = "1970-01-02T00:00:00Z";
constexpr uint64_t kDay2 = 86400;

void RawSent(const std::string& text) {
  std::lock_guard<std::mutex> lock(tasktest::g_mutex);
  g_events.push_back({"raw", 0, text, {}});
}

std::string ChatBody(const char* content) {
  TChatMessage msg = {};
  std::strncpy(msg.szContent, content, sizeof msg.szContent - 1);
  int64_t time = 0;
  int32_t error = 0;
  std::unique_ptr<XmlElement> body(ConstructChatBody(&msg, &time, &error, 0));
  return body != nullptr ? body->Str() : std::string();
}

std::string Delay(const char* stamp) {
  return std::string("<delay xmlns='urn:xmpp:delay' stamp='") + stamp + "' from='" + kRoomJid + "'/>";
}

// prosody's occupant id element (ignored by the task).
constexpr const char* kOccupantId =
    "<occupant-id xmlns='urn:xmpp:occupant-id:0' id='tc3X56SrHzZfynr/1ohAaWdUrP+3jsKgocvi/Ef2UIA='/>";

std::string Text(const char* field) { return std::string(field, strnlen(field, 64)); }

class MsgRoomsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZurClockSetManual(true);
    g_cJingleData.ResetSession();
    g_cJingleData.ClearLists();
    g_cJingleAppLists.Clear();
    {
      std::lock_guard<std::mutex> lock(tasktest::g_mutex);
      g_events.clear();
    }
    buzz::SetTaskStanzaSinkForTesting(tasktest::OnSend);
    saved_notify_ = g_pfnOnMessage;
    g_pfnOnMessage = tasktest::OnNotify;
    TJidRecord self = {};
    std::strcpy(self.node, "alice");
    std::strcpy(self.domain, "localhost");
    std::strcpy(self.resource, "desk");
    g_cJingleData.SetSelfJid(self);
    app_ = std::make_unique<CXmppApp>();  // not started
    app_->GetPump()->SetSendHook(RawSent);
    app_->m_bHistoryReceived = 1;
    client_ = new buzz::XmppClient(&runner_);
    client_->SetXmppApp(app_.get());
    task_ = new buzz::XmppMsgTask(client_);  // owned by the client
  }
  void TearDown() override {
    buzz::SetTaskStanzaSinkForTesting(nullptr);
    g_pfnOnMessage = saved_notify_;
    g_cJingleData.SetReady(false);
    g_cJingleData.ClearLists();
    g_cJingleData.ResetSession();
    g_cJingleAppLists.Clear();
    app_->Clear(nullptr);
    ZurClockSetManual(false);
  }

  bool HandleText(const std::string& text) {
    std::unique_ptr<XmlElement> stanza(XmlElement::ForStr(text));
    EXPECT_NE(stanza, nullptr) << text;
    return stanza != nullptr && task_->HandleStanza(stanza.get());
  }
  // A message of the room as prosody relays it: from the room JID with the
  // sender's nickname (none: the room itself).
  bool FromRoom(const std::string& nick, const std::string& type, const std::string& inner,
                const std::string& id = "") {
    std::string text = "<message xmlns='jabber:client'" + (id.empty() ? std::string() : " id='" + id + "'") +
                       " from='" + kRoomJid + (nick.empty() ? std::string() : "/" + nick) +
                       "' to='alice@localhost/desk'" + (type.empty() ? std::string() : " type='" + type + "'") +
                       " xml:lang='en'>" + inner + "</message>";
    return HandleText(text);
  }
  bool RoomMessage(const std::string& nick, const std::string& id, const char* content,
                   const std::string& extra = "") {
    return FromRoom(nick, "groupchat", ChatBody(content) + kOccupantId + extra, id);
  }
  bool Subject(const std::string& nick, const std::string& text, const std::string& extra = "") {
    return FromRoom(nick, "groupchat", "<subject>" + text + "</subject>" + extra);
  }
  bool Command(const std::string& nick, const std::string& command, const std::string& item,
               const std::string& extra = "") {
    return FromRoom(nick, "groupchat",
                    "<operation type='" + command + "'>" + item + "</operation>" + kOccupantId + extra, "o1");
  }
  bool Inner(const std::string& from, const std::string& command, const std::string& item) {
    return HandleText("<message xmlns='jabber:client' from='" + from +
                      "' to='alice@localhost/desk' type='inner'><operation xmlns='' type='" + command + "'>" + item +
                      "</operation></message>");
  }

  static TRoomRecord* AddRoom(const char* room_id = kRoom, uint32_t kind = ROOM_KIND_CHAT, uint32_t persistent = 0,
                              int32_t affiliation = ROOM_AFFILIATION_MEMBER) {
    JAutoLock lock;
    auto* room = new TRoomRecord();
    room->dwState = ROOM_STATE_AVAILABLE;
    std::strcpy(room->roomJid.node, room_id);
    std::strcpy(room->roomJid.domain, kService);
    room->dwKind = kind;
    room->bPersistent = persistent;
    room->nAffiliation = affiliation;
    std::strcpy(room->szNick, kOwnNick);
    g_cJingleData.m_Rooms.push_back(room);
    return room;
  }
  // An occupant: its nickname and the real JID the room reports.
  static TRoomParticipant* AddOccupant(TRoomRecord* room, const char* nick, const char* real,
                                       int32_t affiliation = ROOM_AFFILIATION_NONE) {
    JAutoLock lock;
    auto* p = new TRoomParticipant();
    std::strcpy(p->szNick, nick);
    if (real[0] != '\0') Str2Jid(real, &p->jid);  // "": the room reports no real JID
    p->nAffiliation = affiliation;
    room->participants.push_back(p);
    return p;
  }
  static void AddMember(TRoomRecord* room, const char* bare, int32_t affiliation = ROOM_AFFILIATION_MEMBER) {
    JAutoLock lock;
    auto* m = new TRoomMemberItem();
    Str2Jid(bare, &m->jid);
    m->nAffiliation = affiliation;
    room->members.push_back(m);
  }
  static std::vector<std::string> MemberNodes(const TRoomRecord* room) {
    JAutoLock lock;
    std::vector<std::string> out;
    for (const TRoomMemberItem* m : room->members) out.push_back(m->jid.node);
    return out;
  }
  static void Hold(TRoomRecord* room, const char* id) {
    JAutoLock lock;
    auto* held = new THeldBackMessage();
    std::strcpy(held->szMessageId, id);
    std::strcpy(held->msg.szContent, "held");
    room->heldBack.push_back(held);
  }

  std::vector<Event> Events(const std::string& kind, uint32_t id = 0) {
    std::lock_guard<std::mutex> lock(tasktest::g_mutex);
    std::vector<Event> out;
    for (const Event& e : g_events) {
      if (e.kind == kind && (kind != "notify" || id == 0 || e.id == id)) out.push_back(e);
    }
    return out;
  }
  std::vector<Event> All() {
    std::lock_guard<std::mutex> lock(tasktest::g_mutex);
    return g_events;
  }
  void ClearEvents() {
    std::lock_guard<std::mutex> lock(tasktest::g_mutex);
    g_events.clear();
  }
  // The ids of the room messages raised, in order.
  std::vector<std::string> DeliveredIds() {
    std::vector<std::string> ids;
    for (const Event& e : Events("notify", ON_GROUPCHAT_MESSAGE)) {
      ids.push_back(As<TRoomMessageInfo>(e).szMessageId);
    }
    return ids;
  }
  // The worker messages posted so far (taken out of its queue).
  std::vector<talk_base::Message> Posted() {
    talk_base::MessageList removed;
    app_->Clear(nullptr, talk_base::MQID_ANY, &removed);
    return std::vector<talk_base::Message>(removed.begin(), removed.end());
  }

  PfnOnMessage saved_notify_ = nullptr;
  std::unique_ptr<CXmppApp> app_;
  tasktest::TestRunner runner_;
  buzz::XmppClient* client_ = nullptr;
  buzz::XmppMsgTask* task_ = nullptr;
};

// ---------------------------------------------------------------- room messages

TEST_F(MsgRoomsTest, RoomMessageIsRaisedWithTheOccupantsJid) {
  TRoomRecord* room = AddRoom();
  AddOccupant(room, kBobNick, "bob@localhost/pc");
  ASSERT_TRUE(RoomMessage(kBobNick, "m1", "hello"));
  const auto raised = Events("notify", ON_GROUPCHAT_MESSAGE);
  ASSERT_EQ(raised.size(), 1u);
  const auto info = As<TRoomMessageInfo>(raised[0]);
  EXPECT_EQ(info.hRoom, reinterpret_cast<uint64_t>(room));
  EXPECT_STREQ(info.sender.node, "bob");
  EXPECT_STREQ(info.sender.domain, "localhost");
  EXPECT_STREQ(info.sender.resource, "pc");
  EXPECT_EQ(info.bDelayed, 0u);
  EXPECT_STREQ(info.szMessageId, "m1");
  EXPECT_STREQ(info.msg.szContent, "hello");
  EXPECT_STREQ(info.szRoomId, kRoom);
  EXPECT_STREQ(info.szService, kService);
  JAutoLock lock;
  EXPECT_EQ(room->dwDelivered, 1u);
  EXPECT_GE(FindMessageId(&room->ring, "m1"), 0);
}

// A sender that is no known occupant: its nickname read as a JID.
TEST_F(MsgRoomsTest, SenderOfAnUnknownNicknameIsTheNicknameAsJid) {
  AddRoom();
  ASSERT_TRUE(RoomMessage(kCarolNick, "m1", "hi"));
  const auto raised = Events("notify", ON_GROUPCHAT_MESSAGE);
  ASSERT_EQ(raised.size(), 1u);
  const auto info = As<TRoomMessageInfo>(raised[0]);
  EXPECT_STREQ(info.sender.node, "carol");
  EXPECT_STREQ(info.sender.resource, "tab");
}

TEST_F(MsgRoomsTest, OwnEchoRaisesTheAckBeforeTheMessage) {
  TRoomRecord* room = AddRoom();
  {
    JAutoLock lock;
    auto* pending = new TPendingRoomMsg();
    std::strcpy(pending->szId, "k3j9x0ab");
    pending->dwSerial = 77;
    pending->dwTick = JGetTickCount();
    room->pendingMsgs.push_back(pending);
  }
  ASSERT_TRUE(RoomMessage(kOwnNick, "k3j9x0ab", "mine"));
  const auto all = Events("notify");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].id, ON_GROUPCHAT_ACK);
  EXPECT_EQ(all[1].id, ON_GROUPCHAT_MESSAGE);
  ASSERT_EQ(all[0].data.size(), 148u);
  TRoomMessageAckInfo ack = {};
  std::memcpy(&ack, all[0].data.data(), 148);
  EXPECT_EQ(ack.hRoom, reinterpret_cast<uint64_t>(room));
  EXPECT_EQ(ack.dwSerial, 77u);
  EXPECT_EQ(ack.dwResult, 1u);
  EXPECT_STREQ(ack.szRoomId, kRoom);
  EXPECT_STREQ(ack.szService, kService);
  JAutoLock lock;
  EXPECT_TRUE(room->pendingMsgs.empty());
}

// History filtering: the talks' ring, the join time and the entered-with-
// history flag, with one buffered message waiting in the room.
TEST_F(MsgRoomsTest, DelayedMessagesAreFilteredByTalksJoinTimeAndHistoryFlag) {
  struct Case {
    const char* name;
    bool in_talks;
    const char* stamp;  // null: not delayed
    uint64_t join_time;
    uint32_t drop_history;
    std::vector<std::string> delivered;
    size_t held_left;
  };
  const Case cases[] = {
      {"delayed, seen in the talks", true, kStampDay2, 0, 0, {}, 0},
      {"delayed, before the join time", false, kStampDay2, kDay2 + 1, 0, {}, 1},
      {"delayed, at the join time", false, kStampDay2, kDay2, 0, {"h1", "m1"}, 0},
      {"delayed, no join time, history flag", false, kStampDay2, 0, 1, {}, 1},
      {"delayed, no join time, no flag", false, kStampDay2, 0, 0, {"h1", "m1"}, 0},
      {"live, seen in the talks", true, nullptr, kDay2 + 1, 1, {"h1", "m1"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_cJingleData.ClearLists();
    ClearEvents();
    TRoomRecord* room = AddRoom();
    {
      JAutoLock lock;
      room->dwLastMsgTime = c.join_time;
      room->bDropHistory = c.drop_history;
      if (c.in_talks) AddMessageId(&g_cJingleData.FindOrAddRoomMsgIds(kRoom, kService)->ring, "m1");
    }
    Hold(room, "h1");
    ASSERT_TRUE(RoomMessage(kBobNick, "m1", "x", c.stamp != nullptr ? Delay(c.stamp) : ""));
    EXPECT_EQ(DeliveredIds(), c.delivered);
    JAutoLock lock;
    EXPECT_EQ(room->heldBack.size(), c.held_left);
    if (!c.delivered.empty()) {
      EXPECT_EQ(As<TRoomMessageInfo>(Events("notify", ON_GROUPCHAT_MESSAGE).back()).bDelayed,
                c.stamp != nullptr ? 1u : 0u);
    }
  }
}

TEST_F(MsgRoomsTest, MessagesWaitForTheHistoryAndComeOutInOrder) {
  TRoomRecord* room = AddRoom();
  app_->m_bHistoryReceived = 0;
  ASSERT_TRUE(RoomMessage(kBobNick, "m1", "one", Delay(kStampDay2)));
  ASSERT_TRUE(RoomMessage(kBobNick, "m2", "two"));
  EXPECT_TRUE(Events("notify").empty());
  {
    JAutoLock lock;
    ASSERT_EQ(room->heldBack.size(), 2u);
    EXPECT_EQ(room->heldBack[0]->dwValue, 1u);  // delayed
    EXPECT_STREQ(room->heldBack[0]->sender.node, "bob");
    EXPECT_STREQ(room->heldBack[1]->msg.szContent, "two");
    EXPECT_GE(FindMessageId(&room->ring, "m2"), 0);
  }
  app_->m_bHistoryReceived = 1;
  ASSERT_TRUE(RoomMessage(kBobNick, "m3", "three"));
  EXPECT_EQ(DeliveredIds(), (std::vector<std::string>{"m1", "m2", "m3"}));
  JAutoLock lock;
  EXPECT_TRUE(room->heldBack.empty());
  EXPECT_EQ(room->dwDelivered, 3u);
}

TEST_F(MsgRoomsTest, PersistentRoomKeepsItsTalksAndCountsTheChange) {
  const struct {
    uint32_t kind;
    uint32_t persistent;
    bool kept;
  } cases[] = {{ROOM_KIND_CHAT, 1, true}, {ROOM_KIND_MEETING, 1, true}, {ROOM_KIND_ENTERPRISE, 1, false},
               {ROOM_KIND_CHAT, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " persistent " << c.persistent);
    g_cJingleData.ClearLists();
    app_->m_bRoomHistoryChanged = 0;
    const uint64_t version = g_cJingleData.m_dwChatRoomHistoryVersion;
    AddRoom(kRoom, c.kind, c.persistent);
    ASSERT_TRUE(RoomMessage(kBobNick, "m1", "x"));
    JAutoLock lock;
    const TRoomTalks* talks = g_cJingleData.FindRoomMsgIds(kRoom, kService);
    EXPECT_EQ(talks != nullptr && FindMessageId(&talks->ring, "m1") >= 0, c.kept);
    EXPECT_EQ(app_->m_bRoomHistoryChanged, c.kept ? 1u : 0u);
    EXPECT_EQ(g_cJingleData.m_dwChatRoomHistoryVersion, version + (c.kept ? 1 : 0));
  }
}

// The room's last-message time (and its saved entry's) follows the messages
// delivered, never going back.
TEST_F(MsgRoomsTest, LastMessageTimeFollowsDeliveredMessagesOnly) {
  TRoomRecord* room = AddRoom(kRoom, ROOM_KIND_CHAT, 1);
  {
    JAutoLock lock;
    TPersistentRoom saved;
    std::strcpy(saved.szRoomId, kRoom);
    std::strcpy(saved.szService, kService);
    g_cJingleData.m_vPersistentRooms.push_back(saved);
  }
  ASSERT_TRUE(RoomMessage(kBobNick, "m1", "x", Delay(kStampDay2)));
  {
    JAutoLock lock;
    EXPECT_EQ(room->dwLastMsgTime, kDay2);
    EXPECT_EQ(g_cJingleData.m_vPersistentRooms[0].dwLastMsgTime, kDay2);
  }
  // Older history is no longer delivered and moves nothing back.
  ASSERT_TRUE(RoomMessage(kBobNick, "m0", "x", Delay("1970-01-01T12:00:00Z")));
  // A live message takes the server time.
  g_cJingleData.SetServerTime(kDay2 * 3, JGetTickCount());
  ASSERT_TRUE(RoomMessage(kBobNick, "m2", "x"));
  EXPECT_EQ(DeliveredIds(), (std::vector<std::string>{"m1", "m2"}));
  JAutoLock lock;
  EXPECT_GE(room->dwLastMsgTime, kDay2 * 3);
  EXPECT_EQ(g_cJingleData.m_vPersistentRooms[0].dwLastMsgTime, room->dwLastMsgTime);
}

// An id of 32 characters or more does not fit a ring slot: it is kept out
// of the rings, so that its cut form never hides another message.
TEST_F(MsgRoomsTest, LongMessageIdIsDeliveredAndKeptOutOfTheRings) {
  TRoomRecord* room = AddRoom(kRoom, ROOM_KIND_CHAT, 1);
  const std::string long_id(40, 'a');
  const std::string cut(31, 'a');
  ASSERT_TRUE(RoomMessage(kBobNick, long_id, "long", Delay(kStampDay2)));
  {
    JAutoLock lock;
    EXPECT_LT(FindMessageId(&room->ring, cut.c_str()), 0);
    const TRoomTalks* talks = g_cJingleData.FindRoomMsgIds(kRoom, kService);
    EXPECT_TRUE(talks == nullptr || FindMessageId(&talks->ring, cut.c_str()) < 0);
  }
  // History with the 31-character id is another message: delivered.
  ASSERT_TRUE(RoomMessage(kBobNick, cut, "short", Delay(kStampDay2)));
  EXPECT_EQ(DeliveredIds(), (std::vector<std::string>{cut, cut}));
}

TEST_F(MsgRoomsTest, RoomsThatAreNotKnownChangeNothing) {
  TRoomRecord* room = AddRoom();
  AddMember(room, "bob@localhost");
  AddOccupant(room, kOwnNick, kOwnNick, ROOM_AFFILIATION_OWNER);
  const std::string other = "<message xmlns='jabber:client' from='r9@conference.localhost/alice@localhost/desk' "
                            "to='alice@localhost/desk' type='groupchat'>";
  const std::string stanzas[] = {
      other + ChatBody("x") + "</message>",
      other + "<subject>bob@localhost/pc</subject></message>",
      other + "<operation type='chatroom delete member'><item jid='bob@localhost'/></operation></message>",
      other + "<operation type='chatroom add member'><item jid='dave@localhost' affiliation='member'/></operation>"
              "</message>",
      other + "<operation type='change room name'><item id='r9' service='conference.localhost'>N</item>"
              "</operation></message>",
  };
  for (const std::string& text : stanzas) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(HandleText(text));
  }
  EXPECT_TRUE(All().empty());
  EXPECT_TRUE(Posted().empty());
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.m_Rooms.size(), 1u);
  EXPECT_EQ(MemberNodes(room), (std::vector<std::string>{"bob"}));
  EXPECT_EQ(room->dwDelivered, 0u);
  EXPECT_STREQ(room->szRoomName, "");
}

// ---------------------------------------------------------------- invitations

// prosody's mediated invitation: from the room, the inviter's occupant JID,
// the reason also in the conference element and a body.
std::string Invitation(const std::string& reason, const std::string& extra = "", const std::string& type = "") {
  return std::string("<message xmlns='jabber:client' to='alice@localhost' xml:lang='en' from='") + kRoomJid +
         "' id='9a06df31'" + (type.empty() ? std::string() : " type='" + type + "'") +
         "><x xmlns='http://jabber.org/protocol/muc#user'><invite from='r1@conference.localhost/bob@localhost/pc'>" +
         reason + "</invite></x><x xmlns='jabber:x:conference' jid='" + kRoomJid +
         "'>x</x><body>r1@conference.localhost/bob@localhost/pc invited you to the room r1@conference.localhost</body>" +
         extra + "</message>";
}
std::string Reason(const std::string& text) { return "<reason>" + text + "</reason>"; }

TEST_F(MsgRoomsTest, InvitationReasonGivesFlagsAndName) {
  const struct {
    std::string reason;
    uint32_t persistent;
    uint32_t kind;
    const char* name;
  } cases[] = {
      {Reason(std::string(INVITE_REASON_MARKER) + "11YWJj"), 1, 1, "abc"},  // "abc" in Base64
      {Reason(std::string(INVITE_REASON_MARKER) + "0"), 0, 0, ""},
      {Reason(std::string(INVITE_REASON_MARKER) + "12YWJj"), 1, 0, "abc"},  // only '1' is the conference type
      {Reason(INVITE_REASON_MARKER), 0, 0, ""},                            // 11 characters: too short
      {Reason("mts.invalie11YWJj"), 0, 0, ""},                              // another prefix
      {Reason(""), 0, 0, ""},
      {"", 0, 0, ""},
  };
  g_cJingleData.SetReady(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    g_cJingleData.ClearLists();
    g_cJingleData.m_bPersistentRoomsLoaded = 1;
    ClearEvents();
    ASSERT_TRUE(HandleText(Invitation(c.reason)));
    const auto raised = Events("notify", ON_ROOM_INVITED);
    ASSERT_EQ(raised.size(), 1u);
    const auto info = As<TRoomInviteInfo>(raised[0]);
    JAutoLock lock;
    ASSERT_EQ(g_cJingleData.m_Rooms.size(), 1u);
    const TRoomRecord* room = g_cJingleData.m_Rooms[0];
    EXPECT_EQ(info.hRoom, reinterpret_cast<uint64_t>(room));
    EXPECT_EQ(room->dwState, ROOM_STATE_ON_INVITING);
    // prosody names the inviter by his occupant JID: his nickname is his JID.
    EXPECT_STREQ(info.inviter.node, "bob");
    EXPECT_STREQ(info.inviter.domain, "localhost");
    EXPECT_STREQ(info.inviter.resource, "pc");
    EXPECT_EQ(info.bPersistent, c.persistent);
    EXPECT_EQ(info.dwType, c.kind);
    EXPECT_STREQ(info.szName, c.name);
    EXPECT_STREQ(info.szRoomId, kRoom);
    EXPECT_STREQ(info.szService, kService);
    EXPECT_STREQ(room->szRoomName, c.name);
  }
}

// The name of this client's own reason: the whole 132-byte field in Base64,
// a UTF-8 name kept as it is.
TEST_F(MsgRoomsTest, InvitationReasonOfThisClientCarriesAUtf8Name) {
  TRoomRecord sent;
  sent.bPersistent = 1;
  sent.dwKind = 1;
  std::strcpy(sent.szRoomName, "讨论组 A&B");
  g_cJingleData.SetReady(true);
  g_cJingleData.m_bPersistentRoomsLoaded = 1;
  ASSERT_TRUE(HandleText(Invitation(Reason(RoomInviteReason(sent)))));
  const auto raised = Events("notify", ON_ROOM_INVITED);
  ASSERT_EQ(raised.size(), 1u);
  const auto info = As<TRoomInviteInfo>(raised[0]);
  EXPECT_STREQ(info.szName, "讨论组 A&B");
  EXPECT_EQ(info.bPersistent, 1u);
  EXPECT_EQ(info.dwType, 1u);
}

TEST_F(MsgRoomsTest, InvitationForASavedOrEnteredRoomRaisesNothing) {
  g_cJingleData.SetReady(true);
  g_cJingleData.m_bPersistentRoomsLoaded = 1;
  const std::string persistent = Reason(std::string(INVITE_REASON_MARKER) + "10YWJj");
  {
    JAutoLock lock;
    TPersistentRoom saved;
    std::strcpy(saved.szRoomId, kRoom);
    std::strcpy(saved.szService, kService);
    g_cJingleData.m_vPersistentRooms.push_back(saved);
  }
  ASSERT_TRUE(HandleText(Invitation(persistent)));
  {
    JAutoLock lock;
    EXPECT_TRUE(g_cJingleData.m_Rooms.empty());
    g_cJingleData.m_vPersistentRooms.clear();
  }
  // An entered room: the second invitation raises nothing.
  TRoomRecord* room = AddRoom();
  ASSERT_TRUE(HandleText(Invitation(persistent)));
  EXPECT_TRUE(Events("notify").empty());
  // A room still being invited into raises again.
  {
    JAutoLock lock;
    room->dwState = ROOM_STATE_ON_INVITING;
  }
  ASSERT_TRUE(HandleText(Invitation(persistent)));
  EXPECT_EQ(Events("notify", ON_ROOM_INVITED).size(), 1u);
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.m_Rooms.size(), 1u);
}

TEST_F(MsgRoomsTest, InvitationBeforeTheClientIsReadyIsHeld) {
  const struct {
    bool ready;
    uint32_t loaded;
  } cases[] = {{false, 1}, {true, 0}, {false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ready " << c.ready << " loaded " << c.loaded);
    g_cJingleData.ClearLists();
    g_cJingleAppLists.Clear();
    g_cJingleData.SetReady(c.ready);
    g_cJingleData.m_bPersistentRoomsLoaded = c.loaded;
    ASSERT_TRUE(HandleText(Invitation(Reason(std::string(INVITE_REASON_MARKER) + "11YWJj"),
                                      "<delay xmlns='urn:xmpp:delay' stamp='1970-01-02T00:00:00Z'/>", "headline")));
    EXPECT_TRUE(Events("notify").empty());
    JAutoLock lock;
    EXPECT_TRUE(g_cJingleData.m_Rooms.empty());
    ASSERT_EQ(g_cJingleAppLists.heldInvitations.size(), 1u);
    const THeldInvitation* held = g_cJingleAppLists.heldInvitations[0];
    EXPECT_STREQ(held->inviter.node, "bob");
    EXPECT_STREQ(held->inviter.domain, "localhost");
    EXPECT_STREQ(held->inviter.resource, "");
    EXPECT_EQ(held->bPersistent, 1u);
    EXPECT_EQ(held->dwKind, 1u);
    EXPECT_STREQ(held->szRoomName, "abc");
    EXPECT_STREQ(held->szRoomId, kRoom);
    EXPECT_STREQ(held->szService, kService);
    EXPECT_EQ(held->dwValue, 1u);      // headline
    EXPECT_EQ(held->qwValue, kDay2);   // delay time
  }
}

// The inviter: the real JID where the room gives it; an occupant JID of the
// inviting room gives the nickname read as a JID; anything else as it is.
TEST_F(MsgRoomsTest, InviterIsTheRealJidOrTheOccupantsNickname) {
  const struct {
    const char* from;
    const char* node;
    const char* domain;
    const char* resource;
  } cases[] = {
      {"bob@localhost/pc", "bob", "localhost", "pc"},
      {"r1@conference.localhost/bob@localhost/pc", "bob", "localhost", "pc"},
      {"r2@conference.localhost/bob@localhost/pc", "r2", "conference.localhost", "bob@localhost/pc"},
      {"r1@conference.localhost/Bobby", "r1", "conference.localhost", "Bobby"},
  };
  g_cJingleData.SetReady(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    g_cJingleData.ClearLists();
    g_cJingleData.m_bPersistentRoomsLoaded = 1;
    ClearEvents();
    ASSERT_TRUE(HandleText(std::string("<message xmlns='jabber:client' to='alice@localhost' from='") + kRoomJid +
                           "'><x xmlns='http://jabber.org/protocol/muc#user'><invite from='" + c.from +
                           "'><reason/></invite></x><x xmlns='jabber:x:conference' jid='" + kRoomJid +
                           "'/></message>"));
    const auto raised = Events("notify", ON_ROOM_INVITED);
    ASSERT_EQ(raised.size(), 1u);
    const auto info = As<TRoomInviteInfo>(raised[0]);
    EXPECT_STREQ(info.inviter.node, c.node);
    EXPECT_STREQ(info.inviter.domain, c.domain);
    EXPECT_STREQ(info.inviter.resource, c.resource);
  }
}

TEST_F(MsgRoomsTest, InvitationWithoutConferenceElementIsConsumed) {
  g_cJingleData.SetReady(true);
  g_cJingleData.m_bPersistentRoomsLoaded = 1;
  ASSERT_TRUE(HandleText(std::string("<message xmlns='jabber:client' from='") + kRoomJid +
                         "'><x xmlns='http://jabber.org/protocol/muc#user'><invite from='bob@localhost/pc'>"
                         "<reason>r</reason></invite></x></message>"));
  EXPECT_TRUE(All().empty());
  JAutoLock lock;
  EXPECT_TRUE(g_cJingleData.m_Rooms.empty());
  EXPECT_TRUE(g_cJingleAppLists.heldInvitations.empty());
}

TEST_F(MsgRoomsTest, InvitationWithReceiptRequestIsReceiptedFirst) {
  g_cJingleData.SetReady(true);
  g_cJingleData.m_bPersistentRoomsLoaded = 1;
  ASSERT_TRUE(HandleText(Invitation(Reason("r"), "<request xmlns='urn:xmpp:receipts'/>")));
  const auto all = All();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].kind, "send");
  EXPECT_NE(all[0].text.find("<received xmlns=\"urn:xmpp:receipts\" id=\"9a06df31\"/>"), std::string::npos)
      << all[0].text;
  EXPECT_NE(all[0].text.find(std::string("to=\"") + kRoomJid + "\""), std::string::npos) << all[0].text;
  EXPECT_EQ(all[1].id, ON_ROOM_INVITED);
}

// ---------------------------------------------------------------- subject

TEST_F(MsgRoomsTest, InitialSubjectFillsTheDepartedListAndSchedulesTheCheck) {
  TRoomRecord* room = AddRoom();
  // prosody sends the subject on entry with a delay and no id.
  ASSERT_TRUE(Subject(kBobNick, "carol@localhost dave@localhost/pc  bob@localhost/pc", Delay(kStampDay2)));
  {
    JAutoLock lock;
    ASSERT_EQ(room->departed.size(), 3u);
    EXPECT_STREQ(room->departed[0]->node, "carol");
    EXPECT_STREQ(room->departed[1]->node, "dave");
    EXPECT_STREQ(room->departed[2]->node, "bob");
    EXPECT_STREQ(room->szSubjectId, "");
    EXPECT_EQ(room->bSubjectHandled, 0u);
  }
  const uint64_t due = app_->NextDueMs();
  EXPECT_EQ(due, ZurClockNowMs() + 10000);
  // A newer subject with an id replaces the list and the id.
  ASSERT_TRUE(FromRoom(kBobNick, "groupchat", "<subject>erin@localhost</subject>", "s2"));
  auto posted = Posted();
  ASSERT_EQ(posted.size(), 2u);
  for (talk_base::Message& m : posted) {
    EXPECT_EQ(m.message_id, XMPP_MSG_ROOM_SUBJECT_CHECK);
    auto* data = static_cast<SubjectDelayMsg*>(m.pdata);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(data->szRoomId, kRoom);
    EXPECT_STREQ(data->szService, kService);
  }
  EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<SubjectDelayMsg*>(posted[1].pdata)->abyReserved), "s2");
  {
    JAutoLock lock;
    ASSERT_EQ(room->departed.size(), 1u);
    EXPECT_STREQ(room->departed[0]->node, "erin");
    EXPECT_STREQ(room->szSubjectId, "s2");
  }
  // The worker's check of the older subject finds a newer one and does
  // nothing; the check of the newer one marks the subject handled.
  app_->OnRoomSubjectCheck(posted[0].pdata);
  EXPECT_EQ(room->bSubjectHandled, 0u);
  app_->OnRoomSubjectCheck(posted[1].pdata);
  EXPECT_EQ(room->bSubjectHandled, 1u);
  for (talk_base::Message& m : posted) delete m.pdata;
}

TEST_F(MsgRoomsTest, SubjectOfAnotherRoomKindIsIgnored) {
  TRoomRecord* room = AddRoom(kRoom, ROOM_KIND_MEETING);
  ASSERT_TRUE(Subject(kBobNick, "carol@localhost"));
  EXPECT_TRUE(Posted().empty());
  JAutoLock lock;
  EXPECT_TRUE(room->departed.empty());
}

// A departure announcement once the initial subject is handled: the sender
// names itself (its nickname is its full JID).
TEST_F(MsgRoomsTest, DepartureAnnouncements) {
  struct Case {
    const char* name;
    const char* nick;
    int32_t affiliation;       // own affiliation in the room
    bool delayed;
    bool other_bob_present;    // bob is also in the room from another resource
    const char* real;          // the real JID the room reports for the nickname (null: not an occupant)
    bool roster_deleted;
    std::vector<std::string> raw_starts;
    std::vector<std::string> members_left;
    size_t departed;
    uint32_t left_by_other;
  };
  const Case cases[] = {
      {"owner revokes", kBobNick, ROOM_AFFILIATION_OWNER, false, false, kBobNick, true,
       {"<iq  id='green", "<message to='r1@conference.localhost' type='groupchat'><subject/></message>"},
       {"carol"}, 0, 0},
      {"member lists the departure", kBobNick, ROOM_AFFILIATION_MEMBER, false, false, kBobNick, true, {},
       {"carol"}, 1, 0},
      {"not an occupant", kBobNick, ROOM_AFFILIATION_OWNER, false, false, nullptr, true,
       {"<iq  id='green", "<message to="}, {"carol"}, 0, 0},
      {"delayed", kBobNick, ROOM_AFFILIATION_OWNER, true, false, kBobNick, false, {}, {"bob", "carol"}, 0, 0},
      {"still present elsewhere", kBobNick, ROOM_AFFILIATION_OWNER, false, true, kBobNick, false, {},
       {"bob", "carol"}, 0, 0},
      {"nickname of another real JID", kBobNick, ROOM_AFFILIATION_OWNER, false, false, "mallory@localhost/x",
       false, {}, {"bob", "carol"}, 0, 0},
      {"own resource", kOwnNick, ROOM_AFFILIATION_OWNER, false, false, kOwnNick, false, {}, {"bob", "carol"}, 0, 0},
      {"own other resource", "alice@localhost/phone", ROOM_AFFILIATION_MEMBER, false, false,
       "alice@localhost/phone", false, {"<presence to='r1@conference.localhost' type='unavailable'/>"},
       {"bob", "carol"}, 0, 1},
      {"own other resource, no real JID", "alice@localhost/phone", ROOM_AFFILIATION_MEMBER, false, false, nullptr,
       false, {}, {"bob", "carol"}, 0, 0},
      {"own other resource, anonymous room", "alice@localhost/phone", ROOM_AFFILIATION_MEMBER, false, false, "",
       false, {}, {"bob", "carol"}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_cJingleData.ClearLists();
    ClearEvents();
    TRoomRecord* room = AddRoom(kRoom, ROOM_KIND_CHAT, 0, c.affiliation);
    {
      JAutoLock lock;
      room->bSubjectHandled = 1;
    }
    AddMember(room, "bob@localhost");
    AddMember(room, "carol@localhost");
    if (c.real != nullptr) AddOccupant(room, c.nick, c.real);
    if (c.other_bob_present) AddOccupant(room, "bob@localhost/phone", "bob@localhost/phone");
    ASSERT_TRUE(Subject(c.nick, c.nick, c.delayed ? Delay(kStampDay2) : ""));
    const auto deleted = Events("notify", ON_ROOM_ROSTER_DELETED);
    EXPECT_EQ(deleted.size(), c.roster_deleted ? 1u : 0u);
    if (c.roster_deleted && !deleted.empty()) {
      ASSERT_EQ(deleted[0].data.size(), 344u);
      TRoomRosterInfo info = {};
      std::memcpy(static_cast<void*>(&info), deleted[0].data.data(), 344);
      EXPECT_EQ(info.dwCount, 1u);
      EXPECT_STREQ(info.items[0].jid.node, "bob");
      EXPECT_STREQ(info.szRoomId, kRoom);
    }
    const auto raw = Events("raw");
    ASSERT_EQ(raw.size(), c.raw_starts.size());
    for (size_t i = 0; i < raw.size(); ++i) EXPECT_EQ(raw[i].text.rfind(c.raw_starts[i], 0), 0u) << raw[i].text;
    if (!raw.empty() && c.raw_starts[0] == "<iq  id='green") {
      const std::string& iq = raw[0].text;
      const std::string id = iq.substr(9, 13);
      EXPECT_EQ(iq, "<iq  id='" + id +
                        "' to='r1@conference.localhost' type='set'><query xmlns='http://jabber.org/protocol/"
                        "muc#admin'><item jid='bob@localhost' affiliation='none' /></query></iq>");
    }
    JAutoLock lock;
    EXPECT_EQ(MemberNodes(room), c.members_left);
    EXPECT_EQ(room->departed.size(), c.departed);
    EXPECT_EQ(room->bLeftByOtherResource, c.left_by_other);
  }
}

// The raw texts carry the room's and the member's names as attribute
// values: quotes and markup in them stay values.
TEST_F(MsgRoomsTest, RawTextsKeepOddNamesInsideTheirAttributes) {
  TRoomRecord* room = AddRoom("r'1><x", ROOM_KIND_CHAT, 0, ROOM_AFFILIATION_OWNER);
  {
    JAutoLock lock;
    room->bSubjectHandled = 1;
  }
  AddOccupant(room, "alice@localhost/phone", "alice@localhost/phone");
  const std::string from = "<message xmlns='jabber:client' from=\"r'1&gt;&lt;x@conference.localhost/";
  // Another own resource leaves: the leave text.
  ASSERT_TRUE(HandleText(from + "alice@localhost/phone\" type='groupchat'><subject>x</subject></message>"));
  // A member o'brien leaves: the revocation and the subject clearing.
  ASSERT_TRUE(HandleText(from + "o'brien@localhost/pc\" type='groupchat'><subject>x</subject></message>"));
  const auto raw = Events("raw");
  ASSERT_EQ(raw.size(), 3u);
  const char* expected_to[] = {"r'1><x@conference.localhost", "r'1><x@conference.localhost",
                               "r'1><x@conference.localhost"};
  for (size_t i = 0; i < raw.size(); ++i) {
    SCOPED_TRACE(raw[i].text);
    std::unique_ptr<XmlElement> parsed(XmlElement::ForStr(raw[i].text));
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->Attr(buzz::QN_TO), expected_to[i]);
    EXPECT_EQ(parsed->FirstElement() == nullptr ? 0 : 1, i == 0 ? 0 : 1);
  }
  std::unique_ptr<XmlElement> iq(XmlElement::ForStr(raw[1].text));
  ASSERT_NE(iq, nullptr);
  const XmlElement* item = iq->FirstElement()->FirstElement();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Attr(buzz::QName("", "jid")), "o'brien@localhost");
  EXPECT_EQ(item->Attr(buzz::QName("", "affiliation")), "none");
}

TEST_F(MsgRoomsTest, EmptySubjectClearsTheDepartedMembersThatAreGone) {
  TRoomRecord* room = AddRoom();
  AddMember(room, "bob@localhost");
  AddMember(room, "carol@localhost");
  AddMember(room, "dave@localhost");
  AddOccupant(room, "carol@localhost/tab", "carol@localhost/tab");
  {
    JAutoLock lock;
    room->bSubjectHandled = 1;
    for (const char* gone : {"bob@localhost", "carol@localhost"}) {
      auto* jid = new TJidRecord();
      Str2Jid(gone, jid);
      room->departed.push_back(jid);
    }
  }
  ASSERT_TRUE(Subject(kOwnNick, ""));
  EXPECT_TRUE(All().empty());
  JAutoLock lock;
  EXPECT_EQ(MemberNodes(room), (std::vector<std::string>{"carol", "dave"}));
  EXPECT_TRUE(room->departed.empty());
}

// ---------------------------------------------------------------- room commands

TEST_F(MsgRoomsTest, ChangeRoomNameOnlyFromAnOwnerOrAdminAndNotFromHistory) {
  struct Case {
    const char* name;
    int32_t affiliation;  // of the sender's occupant (-9: not an occupant)
    const char* item_room;
    bool delayed;
    bool renamed;
  };
  const Case cases[] = {
      {"owner", ROOM_AFFILIATION_OWNER, kRoom, false, true},
      {"admin", ROOM_AFFILIATION_ADMIN, kRoom, false, true},
      {"member", ROOM_AFFILIATION_MEMBER, kRoom, false, false},
      {"none", ROOM_AFFILIATION_NONE, kRoom, false, false},
      {"not an occupant", -9, kRoom, false, false},
      {"owner, from history", ROOM_AFFILIATION_OWNER, kRoom, true, false},
      {"owner of another room", ROOM_AFFILIATION_OWNER, "r2", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_cJingleData.ClearLists();
    ClearEvents();
    TRoomRecord* room = AddRoom();
    TRoomRecord* other = AddRoom("r2");
    if (c.affiliation != -9) AddOccupant(room, kBobNick, kBobNick, c.affiliation);
    ASSERT_TRUE(Command(kBobNick, "change room name",
                        std::string("<item id='") + c.item_room + "' service='conference.localhost'>New name</item>",
                        c.delayed ? Delay(kStampDay2) : ""));
    const auto raised = Events("notify", ON_ROOM_CONFIG);
    ASSERT_EQ(raised.size(), c.renamed ? 1u : 0u);
    JAutoLock lock;
    EXPECT_STREQ(room->szRoomName, c.renamed ? "New name" : "");
    EXPECT_STREQ(other->szRoomName, "");
    if (c.renamed) {
      const auto info = As<TRoomNameInfo>(raised[0]);
      EXPECT_EQ(info.hRoom, reinterpret_cast<uint64_t>(room));
      EXPECT_STREQ(info.szName, "New name");
      EXPECT_STREQ(info.szRoomId, kRoom);
      EXPECT_STREQ(info.szService, kService);
    }
  }
}

TEST_F(MsgRoomsTest, MemberCommandsOnlyFromAnOwnerOrAdminAndNotFromHistory) {
  struct Case {
    const char* name;
    const char* command;
    const char* item;
    int32_t sender_affiliation;
    bool delayed;
    std::vector<uint32_t> raised;
    std::vector<std::string> members;
  };
  const Case cases[] = {
      {"add by owner", "chatroom add member", "<item jid='dave@localhost' affiliation='admin'/>",
       ROOM_AFFILIATION_OWNER, false, {ON_ROOM_ROSTER_ADDED, ON_CHATROOM_MEMBER_ADD}, {"bob", "dave"}},
      {"add of an occupant", "chatroom add member", "<item jid='carol@localhost/tab' affiliation='member'/>",
       ROOM_AFFILIATION_ADMIN, false, {ON_CHATROOM_MEMBER_ADD}, {"bob", "carol"}},
      {"add of a member", "chatroom add member", "<item jid='bob@localhost' affiliation='member'/>",
       ROOM_AFFILIATION_OWNER, false, {}, {"bob"}},
      {"add by a member", "chatroom add member", "<item jid='dave@localhost' affiliation='member'/>",
       ROOM_AFFILIATION_MEMBER, false, {}, {"bob"}},
      {"add from history", "chatroom add member", "<item jid='dave@localhost' affiliation='member'/>",
       ROOM_AFFILIATION_OWNER, true, {}, {"bob"}},
      {"delete by admin", "chatroom delete member", "<item jid='bob@localhost'/>", ROOM_AFFILIATION_ADMIN, false,
       {ON_ROOM_ROSTER_DELETED}, {}},
      {"delete of no member", "chatroom delete member", "<item jid='dave@localhost'/>", ROOM_AFFILIATION_OWNER,
       false, {}, {"bob"}},
      {"delete by none", "chatroom delete member", "<item jid='bob@localhost'/>", ROOM_AFFILIATION_NONE, false,
       {}, {"bob"}},
      {"delete from history", "chatroom delete member", "<item jid='bob@localhost'/>", ROOM_AFFILIATION_OWNER, true,
       {}, {"bob"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_cJingleData.ClearLists();
    ClearEvents();
    TRoomRecord* room = AddRoom();
    AddMember(room, "bob@localhost");
    AddOccupant(room, kOwnNick, kOwnNick, c.sender_affiliation);
    AddOccupant(room, kCarolNick, kCarolNick);
    ASSERT_TRUE(Command(kOwnNick, c.command, c.item, c.delayed ? Delay(kStampDay2) : ""));
    std::vector<uint32_t> raised;
    for (const Event& e : Events("notify")) raised.push_back(e.id);
    EXPECT_EQ(raised, c.raised);
    for (const Event& e : Events("notify")) {
      if (e.id == ON_CHATROOM_MEMBER_ADD) {
        const auto info = As<TRoomMemberAddInfo>(e);
        EXPECT_EQ(info.hRoom, reinterpret_cast<uint64_t>(room));
        EXPECT_STREQ(info.member.resource, "");
        EXPECT_STREQ(info.szRoomId, kRoom);
      } else {
        ASSERT_EQ(e.data.size(), 344u);
        TRoomRosterInfo info = {};
        std::memcpy(static_cast<void*>(&info), e.data.data(), 344);
        EXPECT_EQ(info.dwCount, 1u);
        if (e.id == ON_ROOM_ROSTER_ADDED) {
          EXPECT_STREQ(info.items[0].jid.node, "dave");
          EXPECT_EQ(info.items[0].nAffiliation, ROOM_AFFILIATION_ADMIN);
          EXPECT_EQ(info.items[0].bSelf, 0);
        } else {
          EXPECT_STREQ(info.items[0].jid.node, "bob");
        }
      }
    }
    JAutoLock lock;
    EXPECT_EQ(MemberNodes(room), c.members);
  }
}

// ---------------------------------------------------------------- inner commands

TEST_F(MsgRoomsTest, DeclineNoticeCarriesTheSenderAndWaitsForTheRoom) {
  {
    JAutoLock lock;
    TPersistentRoom saved;
    std::strcpy(saved.szRoomId, "r5");
    std::strcpy(saved.szService, kService);
    g_cJingleData.m_vPersistentRooms.push_back(saved);
  }
  const struct {
    const char* reason;
    uint32_t code;
  } reasons[] = {{"persistent chatroom count limited", 1},
                 {"temp chatroom count limited", 2},
                 {"weibo declined", 3},
                 {"busy", 0}};
  for (const auto& r : reasons) {
    SCOPED_TRACE(r.reason);
    ClearEvents();
    ASSERT_TRUE(Inner("bob@localhost/pc", "notify inviter decline",
                      std::string("<item id='r5' service='conference.localhost' reason='") + r.reason +
                          "' name='Team'/>"));
    const auto raised = Events("notify", ON_DECLINE);
    ASSERT_EQ(raised.size(), 1u);
    const auto notice = As<TDeclineNotice>(raised[0]);
    EXPECT_STREQ(notice.szRoomId, "r5");
    EXPECT_STREQ(notice.szService, kService);
    EXPECT_STREQ(notice.szName, "Team");
    EXPECT_EQ(notice.dwReason, r.code);
    EXPECT_STREQ(notice.decliner.node, "bob");
    EXPECT_STREQ(notice.decliner.resource, "pc");
  }
  // The room is not entered: one revocation waits for it, however many
  // notices came.
  ASSERT_EQ(app_->m_vDeclineRecords.size(), 1u);
  EXPECT_STREQ(app_->m_vDeclineRecords[0].szRoomId, "r5");
  EXPECT_STREQ(app_->m_vDeclineRecords[0].decliner.node, "bob");
  EXPECT_STREQ(app_->m_vDeclineRecords[0].decliner.resource, "");
  // A notice without a sender names no one.
  ClearEvents();
  ASSERT_TRUE(HandleText("<message xmlns='jabber:client' type='inner'><operation type='notify inviter decline'>"
                         "<item id='r6' service='conference.localhost' reason='x' name='n'/></operation></message>"));
  EXPECT_TRUE(All().empty());
  // An entered room: the decliner's membership is revoked at once, nothing waits.
  AddRoom("r7");
  ASSERT_TRUE(Inner("carol@localhost/tab", "notify inviter decline",
                    "<item id='r7' service='conference.localhost' reason='x' name='n'/>"));
  EXPECT_EQ(app_->m_vDeclineRecords.size(), 1u);
}

TEST_F(MsgRoomsTest, SavedRoomCommandsOnlyFromTheOwnOtherResource) {
  const struct {
    const char* from;
    bool taken;
  } cases[] = {{"alice@localhost/phone", true}, {"alice@localhost/desk", false}, {"alice@localhost", false},
               {"bob@localhost/pc", false},    {"localhost", false},            {"alice@localhost.evil/phone", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    g_cJingleData.ClearLists();
    app_->m_vQueryPersistentRoomIds.clear();
    ClearEvents();
    ASSERT_TRUE(Inner(c.from, "add persistent room", "<item id='r3' service='conference.localhost'/>"));
    {
      JAutoLock lock;
      ASSERT_EQ(g_cJingleData.m_vPersistentRooms.size(), c.taken ? 1u : 0u);
    }
    const auto sent = Events("send");
    ASSERT_EQ(sent.size(), c.taken ? 1u : 0u);
    if (c.taken) {
      const TPersistentRoom& saved = g_cJingleData.m_vPersistentRooms[0];
      EXPECT_STREQ(saved.szRoomId, "r3");
      EXPECT_STREQ(saved.szService, kService);
      EXPECT_EQ(saved.bUnavailable, 0u);
      EXPECT_EQ(saved.dwLastMsgTime, 0u);
      const std::string& iq = sent[0].text;
      EXPECT_NE(iq.find("type=\"get\""), std::string::npos) << iq;
      EXPECT_NE(iq.find("to=\"r3@conference.localhost\""), std::string::npos) << iq;
      EXPECT_NE(iq.find("<query xmlns=\"http://jabber.org/protocol/disco#info\"/>"), std::string::npos) << iq;
      // The discovery task takes the answer to this pending id.
      ASSERT_EQ(app_->m_vQueryPersistentRoomIds.size(), 1u);
      const std::string id = app_->m_vQueryPersistentRoomIds[0].szId;
      EXPECT_EQ(id.rfind("green", 0), 0u);
      EXPECT_NE(iq.find("id=\"" + id + "\""), std::string::npos) << iq;
      EXPECT_STREQ(app_->m_vQueryPersistentRoomIds[0].szJid, "r3@conference.localhost");
      // Known already: nothing more is sent.
      ASSERT_TRUE(Inner(c.from, "add persistent room", "<item id='r3' service='conference.localhost'/>"));
      EXPECT_EQ(Events("send").size(), 1u);
    }
    ASSERT_TRUE(Inner(c.from, "delete persistent room", "<item id='r3' service='conference.localhost'/>"));
    JAutoLock lock;
    if (!c.taken) {
      TPersistentRoom saved;
      std::strcpy(saved.szRoomId, "r3");
      std::strcpy(saved.szService, kService);
      g_cJingleData.m_vPersistentRooms.push_back(saved);
      ASSERT_TRUE(Inner(c.from, "delete persistent room", "<item id='r3' service='conference.localhost'/>"));
      EXPECT_EQ(g_cJingleData.m_vPersistentRooms.size(), 1u);
    } else {
      EXPECT_TRUE(g_cJingleData.m_vPersistentRooms.empty());
    }
  }
}

// The check sent for a room saved elsewhere is one the discovery task
// answers: the room is then held for entering.
TEST_F(MsgRoomsTest, AddedSavedRoomIsHeldWhenItsCheckIsAnswered) {
  auto* disco = new buzz::XmppDiscoTask(client_);  // owned by the client
  ASSERT_TRUE(Inner("alice@localhost/phone", "add persistent room", "<item id='r3' service='conference.localhost'/>"));
  ASSERT_EQ(app_->m_vQueryPersistentRoomIds.size(), 1u);
  const std::string id = app_->m_vQueryPersistentRoomIds[0].szId;
  // prosody's answer of a room.
  std::unique_ptr<XmlElement> answer(XmlElement::ForStr(
      "<iq xmlns='jabber:client' type='result' id='" + id +
      "' from='r3@conference.localhost' to='alice@localhost/desk'><query "
      "xmlns='http://jabber.org/protocol/disco#info'><identity category='conference' type='text' name='Room 3'/>"
      "<feature var='http://jabber.org/protocol/muc'/><feature var='muc_persistent'/></query></iq>"));
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(disco->HandleStanza(answer.get()));
  JAutoLock lock;
  EXPECT_TRUE(app_->m_vQueryPersistentRoomIds.empty());
  TRoomRecord* held = g_cJingleData.FindRoomByJid("r3", kService);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->dwState, ROOM_STATE_HOLD_PERSISTENT);
  EXPECT_STREQ(held->szRoomName, "Room 3");
}

// ---------------------------------------------------------------- what peers can make this client hold

// A muc#user invitation sent straight by a user (not relayed by the room).
std::string DirectInvitation(const std::string& from, const std::string& room_jid) {
  return "<message xmlns='jabber:client' to='alice@localhost' from='" + from +
         "' id='d1'><x xmlns='http://jabber.org/protocol/muc#user'><invite from='bob@localhost/pc'><reason/>"
         "</invite></x><x xmlns='jabber:x:conference' jid='" + room_jid + "'/></message>";
}

// Only the room itself names another inviter; anyone else invites in his
// own name, whatever the invite element says.
TEST_F(MsgRoomsTest, InviterNamedByTheStanzaUnlessTheRoomRelaysIt) {
  const struct {
    const char* from;
    bool ready;
    const char* node;
    const char* domain;
    const char* resource;
  } cases[] = {
      {kRoomJid, true, "bob", "localhost", "pc"},
      {"mallory@localhost/x", true, "mallory", "localhost", "x"},
      {"r2@conference.localhost", true, "r2", "conference.localhost", ""},
      {"r1@conference.localhost/mallory@localhost/x", true, "r1", "conference.localhost", "mallory@localhost/x"},
      {"mallory@localhost/x", false, "mallory", "localhost", ""},  // held: the bare JID
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " ready " << c.ready);
    g_cJingleData.ClearLists();
    g_cJingleAppLists.Clear();
    g_cJingleData.SetReady(c.ready);
    g_cJingleData.m_bPersistentRoomsLoaded = 1;
    ClearEvents();
    ASSERT_TRUE(HandleText(DirectInvitation(c.from, kRoomJid)));
    TJidRecord inviter = {};
    if (c.ready) {
      const auto raised = Events("notify", ON_ROOM_INVITED);
      ASSERT_EQ(raised.size(), 1u);
      inviter = As<TRoomInviteInfo>(raised[0]).inviter;
    } else {
      JAutoLock lock;
      ASSERT_EQ(g_cJingleAppLists.heldInvitations.size(), 1u);
      inviter = g_cJingleAppLists.heldInvitations[0]->inviter;
    }
    EXPECT_STREQ(inviter.node, c.node);
    EXPECT_STREQ(inviter.domain, c.domain);
    EXPECT_STREQ(inviter.resource, c.resource);
  }
  // No sender: no invitation.
  g_cJingleData.ClearLists();
  g_cJingleData.SetReady(true);
  g_cJingleData.m_bPersistentRoomsLoaded = 1;
  ClearEvents();
  ASSERT_TRUE(HandleText("<message xmlns='jabber:client' to='alice@localhost'><x "
                         "xmlns='http://jabber.org/protocol/muc#user'><invite from='bob@localhost/pc'/></x><x "
                         "xmlns='jabber:x:conference' jid='r1@conference.localhost'/></message>"));
  EXPECT_TRUE(Events("notify").empty());
  JAutoLock lock;
  EXPECT_TRUE(g_cJingleData.m_Rooms.empty());
}

std::string InvitedRoomJid(int i) { return "i" + std::to_string(i) + "@conference.localhost"; }

TEST_F(MsgRoomsTest, RoomsKnownByInvitationAreBounded) {
  g_cJingleData.SetReady(true);
  g_cJingleData.m_bPersistentRoomsLoaded = 1;
  AddRoom();  // an entered room takes no place
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(HandleText(DirectInvitation("bob@localhost/pc", InvitedRoomJid(i))));
  EXPECT_EQ(Events("notify", ON_ROOM_INVITED).size(), 64u);
  ClearEvents();
  ASSERT_TRUE(HandleText(DirectInvitation("bob@localhost/pc", InvitedRoomJid(64))));
  EXPECT_TRUE(Events("notify").empty());
  // One of the open invitations is still raised again.
  ASSERT_TRUE(HandleText(DirectInvitation("bob@localhost/pc", InvitedRoomJid(3))));
  EXPECT_EQ(Events("notify", ON_ROOM_INVITED).size(), 1u);
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.m_Rooms.size(), 65u);
  EXPECT_EQ(g_cJingleData.FindRoomByJid("i64", kService), nullptr);
}

TEST_F(MsgRoomsTest, HeldInvitationsAreBoundedOnePerRoom) {
  g_cJingleData.SetReady(false);
  ASSERT_TRUE(HandleText(DirectInvitation("bob@localhost/pc", InvitedRoomJid(0))));
  // A second one for the same room replaces nothing.
  ASSERT_TRUE(HandleText(DirectInvitation("mallory@localhost/x", InvitedRoomJid(0))));
  {
    JAutoLock lock;
    ASSERT_EQ(g_cJingleAppLists.heldInvitations.size(), 1u);
    EXPECT_STREQ(g_cJingleAppLists.heldInvitations[0]->inviter.node, "bob");
  }
  for (int i = 1; i < 70; ++i) ASSERT_TRUE(HandleText(DirectInvitation("bob@localhost/pc", InvitedRoomJid(i))));
  JAutoLock lock;
  ASSERT_EQ(g_cJingleAppLists.heldInvitations.size(), 64u);
  EXPECT_STREQ(g_cJingleAppLists.heldInvitations.back()->szRoomId, "i63");
  EXPECT_TRUE(g_cJingleData.m_Rooms.empty());
}

// A room known only by an invitation is not entered: its traffic counts as
// that of an unknown room; a new invitation is all it takes.
TEST_F(MsgRoomsTest, RoomKnownOnlyByInvitationTakesNoRoomTraffic) {
  TRoomRecord* room = AddRoom(kRoom, ROOM_KIND_CHAT, 1, ROOM_AFFILIATION_OWNER);
  AddMember(room, "bob@localhost");
  AddOccupant(room, kOwnNick, kOwnNick, ROOM_AFFILIATION_OWNER);
  AddOccupant(room, kBobNick, kBobNick, ROOM_AFFILIATION_OWNER);
  {
    JAutoLock lock;
    room->dwState = ROOM_STATE_ON_INVITING;
    room->bSubjectHandled = 1;
    std::strcpy(app_->m_szLastPicStepId, "green0000pic1");
  }
  ASSERT_TRUE(RoomMessage(kBobNick, "m1", "hello"));
  ASSERT_TRUE(Subject(kBobNick, kBobNick));
  ASSERT_TRUE(Subject("alice@localhost/phone", "alice@localhost/phone"));
  ASSERT_TRUE(Command(kOwnNick, "chatroom delete member", "<item jid='bob@localhost'/>"));
  ASSERT_TRUE(Command(kOwnNick, "chatroom add member", "<item jid='dave@localhost' affiliation='member'/>"));
  ASSERT_TRUE(Command(kOwnNick, "change room name", "<item id='r1' service='conference.localhost'>N</item>"));
  ASSERT_TRUE(FromRoom(kOwnNick, "groupchat",
                       "<open xmlns='http://jabber.org/protocol/ibb' sid='s1' block-size='4096'/>", "green0000pic1"));
  EXPECT_TRUE(All().empty());
  EXPECT_TRUE(Posted().empty());
  {
    JAutoLock lock;
    EXPECT_EQ(MemberNodes(room), (std::vector<std::string>{"bob"}));
    EXPECT_EQ(room->dwDelivered, 0u);
    EXPECT_LT(FindMessageId(&room->ring, "m1"), 0);
    EXPECT_EQ(g_cJingleData.FindRoomMsgIds(kRoom, kService), nullptr);
    EXPECT_TRUE(room->departed.empty());
    EXPECT_EQ(room->bLeftByOtherResource, 0u);
    EXPECT_STREQ(room->szRoomName, "");
    EXPECT_EQ(room->dwLastMsgTime, 0u);
  }
  g_cJingleData.SetReady(true);
  g_cJingleData.m_bPersistentRoomsLoaded = 1;
  ASSERT_TRUE(HandleText(Invitation(Reason("r"))));
  EXPECT_EQ(Events("notify", ON_ROOM_INVITED).size(), 1u);
}

// Only the room's own stamp (its history) gives a message a time of its
// own, and no stamp moves the room's time past now.
TEST_F(MsgRoomsTest, LastMessageTimeTakesOnlyTheRoomsStampAndNeverThePast) {
  const uint64_t now = kDay2 * 3;
  const uint64_t k2099 = 4070908800;  // 2099-01-01T00:00:00Z
  const struct {
    const char* name;
    std::string extra;
    uint64_t expected;
  } cases[] = {
      {"room's stamp", Delay("1970-01-03T00:00:00Z"), kDay2 * 2},
      {"room's stamp ahead of now", Delay("2099-01-01T00:00:00Z"), now},
      {"occupant's stamp ahead of now",
       "<delay xmlns='urn:xmpp:delay' stamp='2099-01-01T00:00:00Z' from='bob@localhost/pc'/>", now},
      {"occupant's old stamp", "<delay xmlns='urn:xmpp:delay' stamp='1970-01-03T00:00:00Z' from='bob@localhost/pc'/>",
       now},
      {"stamp of no one", "<delay xmlns='urn:xmpp:delay' stamp='2099-01-01T00:00:00Z'/>", now},
      {"legacy stamp of an occupant", "<x xmlns='jabber:x:delay' stamp='20990101T00:00:00' from='bob@localhost'/>",
       now},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_cJingleData.ClearLists();
    ClearEvents();
    g_cJingleData.SetServerTime(now, JGetTickCount());
    TRoomRecord* room = AddRoom(kRoom, ROOM_KIND_CHAT, 1);
    {
      JAutoLock lock;
      TPersistentRoom saved;
      std::strcpy(saved.szRoomId, kRoom);
      std::strcpy(saved.szService, kService);
      g_cJingleData.m_vPersistentRooms.push_back(saved);
    }
    ASSERT_TRUE(RoomMessage(kBobNick, "m1", "x", c.extra));
    EXPECT_EQ(DeliveredIds().size(), 1u);
    JAutoLock lock;
    EXPECT_EQ(room->dwLastMsgTime, c.expected);
    EXPECT_EQ(g_cJingleData.m_vPersistentRooms[0].dwLastMsgTime, c.expected);
    EXPECT_NE(room->dwLastMsgTime, k2099);
  }
}

TEST_F(MsgRoomsTest, MessagesHeldForTheHistoryAreBounded) {
  TRoomRecord* room = AddRoom();
  app_->m_bHistoryReceived = 0;
  for (int i = 0; i < 201; ++i) ASSERT_TRUE(RoomMessage(kBobNick, "m" + std::to_string(i), "x"));
  JAutoLock lock;
  ASSERT_EQ(room->heldBack.size(), 200u);
  EXPECT_STREQ(room->heldBack.front()->szMessageId, "m1");
  EXPECT_STREQ(room->heldBack.back()->szMessageId, "m200");
}

TEST_F(MsgRoomsTest, DepartedListOfASubjectIsBounded) {
  TRoomRecord* room = AddRoom();
  std::string names;
  for (int i = 0; i < 80; ++i) names += "u" + std::to_string(i) + "@localhost ";
  ASSERT_TRUE(Subject(kBobNick, names));
  JAutoLock lock;
  ASSERT_EQ(room->departed.size(), 64u);
  EXPECT_STREQ(room->departed.front()->node, "u0");
  EXPECT_STREQ(room->departed.back()->node, "u63");
}

TEST_F(MsgRoomsTest, DeclineRevocationsWaitOnlyForKnownRoomsAndAreBounded) {
  // A room this client has never heard of: the notice, no revocation kept.
  ASSERT_TRUE(Inner("bob@localhost/pc", "notify inviter decline",
                    "<item id='r8' service='conference.localhost' reason='x' name='n'/>"));
  EXPECT_EQ(Events("notify", ON_DECLINE).size(), 1u);
  EXPECT_TRUE(app_->m_vDeclineRecords.empty());
  // A room known only by an invitation: kept, nothing sent to it.
  TRoomRecord* invited = AddRoom("r9");
  {
    JAutoLock lock;
    invited->dwState = ROOM_STATE_ON_INVITING;
  }
  ASSERT_TRUE(Inner("bob@localhost/pc", "notify inviter decline",
                    "<item id='r9' service='conference.localhost' reason='x' name='n'/>"));
  EXPECT_TRUE(Events("send").empty());
  ASSERT_EQ(app_->m_vDeclineRecords.size(), 1u);
  // A saved room: kept, up to the bound.
  {
    JAutoLock lock;
    TPersistentRoom saved;
    std::strcpy(saved.szRoomId, "r5");
    std::strcpy(saved.szService, kService);
    g_cJingleData.m_vPersistentRooms.push_back(saved);
  }
  for (int i = 0; i < 70; ++i) {
    ASSERT_TRUE(Inner("u" + std::to_string(i) + "@localhost/pc", "notify inviter decline",
                      "<item id='r5' service='conference.localhost' reason='x' name='n'/>"));
  }
  EXPECT_EQ(app_->m_vDeclineRecords.size(), 64u);
}

// The echo that acknowledges a sent message comes from the own nickname; a
// message of another occupant that reuses the id acknowledges nothing.
TEST_F(MsgRoomsTest, OnlyTheOwnNicknamesEchoAcknowledges) {
  TRoomRecord* room = AddRoom();
  {
    JAutoLock lock;
    auto* pending = new TPendingRoomMsg();
    std::strcpy(pending->szId, "k3j9x0ab");
    pending->dwSerial = 77;
    pending->dwTick = JGetTickCount();
    room->pendingMsgs.push_back(pending);
  }
  ASSERT_TRUE(RoomMessage(kBobNick, "k3j9x0ab", "not yours"));
  EXPECT_TRUE(Events("notify", ON_GROUPCHAT_ACK).empty());
  EXPECT_EQ(Events("notify", ON_GROUPCHAT_MESSAGE).size(), 1u);
  {
    JAutoLock lock;
    EXPECT_EQ(room->pendingMsgs.size(), 1u);
  }
  // The own full JID as nickname (the room's szNick cleared) also counts.
  {
    JAutoLock lock;
    std::memset(room->szNick, 0, sizeof room->szNick);
  }
  ASSERT_TRUE(RoomMessage(kOwnNick, "k3j9x0ab", "mine"));
  EXPECT_EQ(Events("notify", ON_GROUPCHAT_ACK).size(), 1u);
  JAutoLock lock;
  EXPECT_TRUE(room->pendingMsgs.empty());
}

// ---------------------------------------------------------------- end to end

namespace msg_rooms_road_test {

using road::Client;
using road::Notice;
using road::Recorder;
using xmpptest::Cmd;
using xmpptest::JsonPeer;
using xmpptest::SlixLogin;

// Our client enters a room that slixmpp created (slixmpp owns it): a room
// message of slixmpp reaches us as ON_GROUPCHAT_MESSAGE, our own message
// comes back as the room's echo (ON_GROUPCHAT_ACK 1, then the message), and
// a room picture goes out one step after each echo.
class MsgRoomsRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = &xmpptest::SharedProsody();
    server_->AddUser("mra", "mrapw");
    server_->AddUser("mrb", "mrbpw");
    ASSERT_TRUE(client_.Init());
    ASSERT_TRUE(client_.SignIn(Client::Settings("mra", "mrapw", server_->Port(), "desk")));
    ASSERT_TRUE(Recorder::Get().NextId(ON_CHATROOM_SERVICE_AVAILABLE));
    // The API reads the client data's copy of the service, which the
    // discovery does not fill in this build.
    if (g_cJingleData.GetConferenceJid().empty()) g_cJingleData.SetConferenceJid(kService);
    ASSERT_TRUE(bob_.StartSlixmpp());
    ASSERT_TRUE(bob_.Call(SlixLogin("mrb@localhost/pc", "mrbpw", server_->Port()))["ok"].asBool());
  }
  // slixmpp's room, configured as an instant room, and our client in it.
  void EnterBobsRoom() {
    Json::Value unique = Cmd("unique");
    unique["to"] = kService;
    const Json::Value got = bob_.Call(unique);
    ASSERT_TRUE(got["ok"].asBool()) << got;
    room_ = got["room"].asString();
    room_id_ = got["name"].asString();
    Json::Value join = xmpptest::SlixJoin(room_, kBobNick2);
    join["configure"] = Json::Value(Json::objectValue);
    ASSERT_TRUE(bob_.Call(join)["ok"].asBool());
    void* handle = nullptr;
    ASSERT_EQ(LibJingleEx::CreateOrEnterRoom(client_.handle(), &handle, room_id_.c_str(), "Road", kService),
              JINGLE_OK);
    record_ = static_cast<TRoomRecord*>(handle);
    ASSERT_TRUE(Recorder::Get().WaitUntil([this] {
      JAutoLock lock;
      return g_cJingleData.IsRoomHandleValid(record_) && record_->dwState == ROOM_STATE_AVAILABLE;
    })) << "the room was not entered";
    ASSERT_TRUE(bob_.WaitRoomEvent("room_presence", room_, [](const Json::Value& v) {
      return v["nick"].asString() == "mra@localhost/desk";
    }));
  }
  void TearDown() override {
    bob_.Call(Cmd("quit"));
    client_.Teardown();
  }
  static bool IsRoomMessage(const Notice& n, const char* content) {
    return n.id == ON_GROUPCHAT_MESSAGE && n.data.size() == sizeof(TRoomMessageInfo) &&
           std::string(n.As<TRoomMessageInfo>().msg.szContent) == content;
  }

  static constexpr const char* kBobNick2 = "mrb@localhost/pc";
  xmpptest::Prosody* server_ = nullptr;
  Client client_;
  JsonPeer bob_;
  std::string room_;
  std::string room_id_;
  TRoomRecord* record_ = nullptr;
};

TEST_F(MsgRoomsRoadTest, RoomMessagesBothWaysAndTheOwnEchoAcknowledged) {
  EnterBobsRoom();
  Json::Value say = Cmd("groupchat");
  say["room"] = room_;
  say["id"] = "mrb-1";
  say["xml"].append(ChatBody("from bob"));
  bob_.Call(say);
  auto got = Recorder::Get().Next([](const Notice& n) { return IsRoomMessage(n, "from bob"); });
  ASSERT_TRUE(got);
  const auto info = got->As<TRoomMessageInfo>();
  EXPECT_EQ(info.hRoom, reinterpret_cast<uint64_t>(record_));
  EXPECT_STREQ(info.sender.node, "mrb");
  EXPECT_STREQ(info.sender.domain, "localhost");
  EXPECT_STREQ(info.szMessageId, "mrb-1");
  EXPECT_EQ(info.bDelayed, 0u);
  EXPECT_EQ(Text(info.szRoomId), room_id_);
  EXPECT_STREQ(info.szService, kService);

  TChatMessage msg = {};
  std::strcpy(msg.szContent, "from alice <&>");
  uint32_t server_time = 0;
  const std::string room_text = room_;
  ASSERT_EQ(LibJingleEx::SendRoomMessage(room_text.c_str(), &msg, &server_time, 42), JINGLE_OK);
  // The echo: the acknowledgement first, then the message itself.
  auto first = Recorder::Get().Next([](const Notice& n) {
    return n.id == ON_GROUPCHAT_ACK || IsRoomMessage(n, "from alice <&>");
  });
  ASSERT_TRUE(first);
  ASSERT_EQ(first->id, ON_GROUPCHAT_ACK);
  ASSERT_EQ(first->data.size(), kRoomMessageAckLen);
  TRoomMessageAckInfo ack = {};
  std::memcpy(&ack, first->data.data(), kRoomMessageAckLen);
  EXPECT_EQ(ack.dwSerial, 42u);
  EXPECT_EQ(ack.dwResult, 1u);
  EXPECT_EQ(ack.hRoom, reinterpret_cast<uint64_t>(record_));
  auto echo = Recorder::Get().Next([](const Notice& n) { return IsRoomMessage(n, "from alice <&>"); });
  ASSERT_TRUE(echo);
  EXPECT_STREQ(echo->As<TRoomMessageInfo>().sender.node, "mra");
  auto at_bob = bob_.WaitRoomEvent("room_message", room_, [](const Json::Value& v) {
    return v["content"].asString() == "from alice <&>";
  });
  ASSERT_TRUE(at_bob);
  EXPECT_EQ((*at_bob)["nick"].asString(), "mra@localhost/desk");
  JAutoLock lock;
  EXPECT_TRUE(record_->pendingMsgs.empty());
}

TEST_F(MsgRoomsRoadTest, RoomPictureStepsFollowTheRoomsEchoes) {
  EnterBobsRoom();
  zurtest::TempDir dir("msgrooms");
  const std::string path = dir.path() + "/pic.bin";
  std::string bytes;
  for (int i = 0; i < 6000; ++i) bytes += static_cast<char>(i * 7);
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  char id[32] = {};
  ASSERT_EQ(LibJingleEx::SendRoomPicture(room_.c_str(), path.c_str(), bytes.size(), id, sizeof id, 0), JINGLE_OK);
  auto opened = bob_.WaitRoomEvent("room_ibb", room_, [](const Json::Value& v) { return v["kind"] == "open"; });
  ASSERT_TRUE(opened);
  auto closed = bob_.WaitRoomEvent("room_ibb", room_, [](const Json::Value& v) { return v["kind"] == "close"; });
  ASSERT_TRUE(closed) << "the steps after the open did not follow its echo";
  EXPECT_EQ((*closed)["total"].asInt(), static_cast<int>(bytes.size()));
  std::string hex;
  char pair[3];
  for (unsigned char c : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", c);
    hex += pair;
  }
  EXPECT_EQ((*closed)["all"].asString(), hex);
}

}  // namespace msg_rooms_road_test
}  // namespace msg_rooms_test
