// The chat-room task's presence side on a client that is not connected:
// room presences written as prosody sends them (its MUC component: status
// codes, item attributes, occupant ids) handed to the task, the stanzas it
// sends caught by the task sink, the notifications through the callback and
// the worker messages taken out of the worker's queue. Then our client in
// a unique room of prosody's conference service with slixmpp as a second
// occupant: join, presence change, leave (the owner revokes the membership)
// and removal, as the notifications report them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "road_harness.h"
#include "talk/libjingle/clientTexts.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "task/xmpproomtasks.h"
#include "task/xmpptasks.h"
#include "task_events.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"

namespace chatroom_presence_test {

using buzz::XmlElement;
using tasktest::As;
using tasktest::Event;
using tasktest::g_events;

constexpr const char* kRoom = "room1";
constexpr const char* kService = "conference.localhost";

// ---------------------------------------------------------------- prosody's presences
//
// Copied from prosody 0.12's MUC component (room1@conference.localhost, the
// user alice@localhost/desk, the participants bob@localhost/pc and
// carol@localhost/pc, every nickname the full JID), the occupant ids
// shortened.

const std::string kOwnCreated =
    "<presence from='room1@conference.localhost/alice@localhost/desk' xml:lang='en' to='alice@localhost/desk' "
    "id='97d6ebbe'><occupant-id xmlns='urn:xmpp:occupant-id:0' id='gYTB2OoP'/>"
    "<x xmlns='http://jabber.org/protocol/muc#user'><status code='201'/>"
    "<item role='moderator' affiliation='owner' jid='alice@localhost/desk'/><status code='110'/></x></presence>";

// The own presence on entering a room that exists (status 100: the room
// shows real JIDs).
std::string OwnEntered(const std::string& affiliation, const std::string& role = "moderator") {
  return "<presence from='room1@conference.localhost/alice@localhost/desk' xml:lang='en' to='alice@localhost/desk' "
         "id='20f5e179'><occupant-id xmlns='urn:xmpp:occupant-id:0' id='gYTB2OoP'/>"
         "<x xmlns='http://jabber.org/protocol/muc#user'><status code='100'/><item role='" +
         role + "' affiliation='" + affiliation + "' jid='alice@localhost/desk'/><status code='110'/></x></presence>";
}

const std::string kOwnLeft =
    "<presence from='room1@conference.localhost/alice@localhost/desk' to='alice@localhost/desk' id='bee48ecc' "
    "type='unavailable' xml:lang='en'><occupant-id xmlns='urn:xmpp:occupant-id:0' id='gYTB2OoP'/>"
    "<x xmlns='http://jabber.org/protocol/muc#user'><item role='none' affiliation='owner' "
    "jid='alice@localhost/desk'/><status code='110'/></x></presence>";

// The room's destruction as every occupant gets it (with status 110).
const std::string kOwnDestroyed =
    "<presence from='room1@conference.localhost/alice@localhost/desk' type='unavailable' to='alice@localhost/desk'>"
    "<occupant-id xmlns='urn:xmpp:occupant-id:0' id='gYTB2OoP'/><x xmlns='http://jabber.org/protocol/muc#user'>"
    "<destroy jid='room1@conference.localhost'/><item role='none' affiliation='member' "
    "jid='alice@localhost/desk'/><status code='110'/></x></presence>";

// The user kicked (307) or his membership revoked (321), as he gets it.
std::string OwnRemoved(const std::string& code, const std::string& affiliation) {
  return "<presence from='room1@conference.localhost/alice@localhost/desk' type='unavailable' "
         "to='alice@localhost/desk'><occupant-id xmlns='urn:xmpp:occupant-id:0' id='gYTB2OoP'/>"
         "<x xmlns='http://jabber.org/protocol/muc#user'><status code='" +
         code + "'/><item role='none' affiliation='" + affiliation +
         "' jid='alice@localhost/desk'><actor nick='carol@localhost/pc'/></item><status code='110'/></x></presence>";
}

// A refused entry: prosody sends no muc echo and no legacy code.
const std::string kEntryRefused =
    "<presence from='room1@conference.localhost/alice@localhost/desk' type='error' to='alice@localhost/desk' "
    "id='b43d8c71'><error by='room1@conference.localhost' type='auth'>"
    "<registration-required xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></presence>";
// The same with the echo of the muc element (XEP-0045's form).
const std::string kEntryRefusedEcho =
    "<presence from='room1@conference.localhost/alice@localhost/desk' type='error' to='alice@localhost/desk' "
    "id='b43d8c71'><x xmlns='http://jabber.org/protocol/muc'/><error by='room1@conference.localhost' "
    "type='cancel'><item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></presence>";

// Another participant (`who` = "bob" or "carol") as the others see it.
std::string Joined(const std::string& who, const std::string& affiliation = "member", bool caps = true) {
  const std::string jid = who + "@localhost/pc";
  return "<presence from='room1@conference.localhost/" + jid +
         "' xml:lang='en' to='alice@localhost/desk' id='1a733417'>" +
         (caps ? std::string("<c xmlns='http://jabber.org/protocol/caps' node='") + CLIENT_CAPS_NODE +
                     "' ext='share-v1 audio' ver='2.5.2.0'/>"
               : std::string()) +
         "<occupant-id xmlns='urn:xmpp:occupant-id:0' id='ZhOYsUHq'/><x xmlns='http://jabber.org/protocol/muc#user'>"
         "<item role='participant' affiliation='" +
         affiliation + "' jid='" + jid + "'/></x></presence>";
}

const std::string kBobAway =
    "<presence from='room1@conference.localhost/bob@localhost/pc' xml:lang='en' to='alice@localhost/desk' "
    "id='503c0830'><show>away</show><status>lunch</status><occupant-id xmlns='urn:xmpp:occupant-id:0' "
    "id='ZhOYsUHq'/><x xmlns='http://jabber.org/protocol/muc#user'><item role='participant' affiliation='member' "
    "jid='bob@localhost/pc'/></x></presence>";

const std::string kBobLeft =
    "<presence from='room1@conference.localhost/bob@localhost/pc' to='alice@localhost/desk' id='b37dd31f' "
    "type='unavailable' xml:lang='en'><occupant-id xmlns='urn:xmpp:occupant-id:0' id='ZhOYsUHq'/>"
    "<x xmlns='http://jabber.org/protocol/muc#user'><item role='none' affiliation='member' "
    "jid='bob@localhost/pc'/></x></presence>";

// Bob removed by a moderator (307) or by the loss of his membership (321).
std::string BobRemoved(const std::string& code, const std::string& affiliation) {
  return "<presence from='room1@conference.localhost/bob@localhost/pc' type='unavailable' "
         "to='alice@localhost/desk'><occupant-id xmlns='urn:xmpp:occupant-id:0' id='ZhOYsUHq'/>"
         "<x xmlns='http://jabber.org/protocol/muc#user'><status code='" +
         code + "'/><item role='none' affiliation='" + affiliation +
         "' jid='bob@localhost/pc'><actor nick='alice@localhost/desk' jid='alice@localhost/desk'/></item></x>"
         "</presence>";
}

// ---------------------------------------------------------------- fixture

// What the callback saw behind the two addresses of each participant
// record, read while it ran.
struct Seen {
  uint32_t presence = 0;
  bool has_status = false;
  std::string status;
};
std::mutex g_seen_mutex;
std::vector<Seen> g_seen;

void OnNotify(uint32_t id, void* client, uint64_t user, const void* data, uint32_t len) {
  if (id == ON_PARTICIPANT_PRESENCE && len == sizeof(TRoomParticipantInfo)) {
    TRoomParticipantInfo info;
    std::memcpy(&info, data, sizeof info);
    Seen seen;
    seen.presence = *reinterpret_cast<const uint32_t*>(info.pPresence);
    seen.has_status = info.pStatus != 0;
    if (seen.has_status) seen.status = reinterpret_cast<const char*>(info.pStatus);
    std::lock_guard<std::mutex> lock(g_seen_mutex);
    g_seen.push_back(seen);
  }
  tasktest::OnNotify(id, client, user, data, len);
}

std::string Text(const char* field) { return std::string(field, strnlen(field, JID_PART_LEN)); }

class ChatroomPresenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_cJingleData.ClearLists();
    g_cJingleData.ResetSession();
    {
      std::lock_guard<std::mutex> lock(tasktest::g_mutex);
      g_events.clear();
    }
    {
      std::lock_guard<std::mutex> lock(g_seen_mutex);
      g_seen.clear();
    }
    buzz::SetTaskStanzaSinkForTesting(tasktest::OnSend);
    if (g_pfnOnMessage != OnNotify) saved_notify_ = g_pfnOnMessage;  // (rows call SetUp again)
    g_pfnOnMessage = OnNotify;
    TJidRecord self = {};
    std::strcpy(self.node, "alice");
    std::strcpy(self.domain, "localhost");
    std::strcpy(self.resource, "desk");
    g_cJingleData.SetSelfJid(self);
    g_cJingleData.SetReady(true);
    g_cJingleData.m_bPersistentRoomsLoaded = 1;
    app_ = std::make_unique<CXmppApp>();  // not started: what it is posted stays in its queue
    client_ = new buzz::XmppClient(&runner_);
    client_->SetXmppApp(app_.get());
    task_ = new buzz::XmppChatRoomTask(client_);  // owned by the client
  }
  void TearDown() override {
    buzz::SetTaskStanzaSinkForTesting(nullptr);
    g_pfnOnMessage = saved_notify_;
    Posted();
    g_cJingleData.ClearLists();
    g_cJingleData.ResetSession();
  }
  // Forgets what was sent and raised so far.
  static void ClearSeen() {
    {
      std::lock_guard<std::mutex> lock(tasktest::g_mutex);
      g_events.clear();
    }
    std::lock_guard<std::mutex> lock(g_seen_mutex);
    g_seen.clear();
  }

  // A room of the client data.
  TRoomRecord* AddRoom(uint32_t state, uint32_t kind = ROOM_KIND_CHAT, uint32_t persistent = 0,
                       int32_t affiliation = ROOM_AFFILIATION_NONE, const char* room_id = kRoom) {
    auto* room = new TRoomRecord();
    std::strcpy(room->roomJid.node, room_id);
    std::strcpy(room->roomJid.domain, kService);
    std::strcpy(room->szRoomName, "Planning");
    room->dwState = state;
    room->dwKind = kind;
    room->bPersistent = persistent;
    room->nAffiliation = affiliation;
    JAutoLock lock;
    g_cJingleData.m_Rooms.push_back(room);
    return room;
  }
  static TRoomRecord* Room(const char* room_id = kRoom) { return g_cJingleData.FindRoomByJid(room_id, kService); }
  // The saved persistent rooms "saved0".."savedN-1" with this room at `at`.
  static void SaveRooms(size_t count, size_t at) {
    JAutoLock lock;
    for (size_t i = 0; i < count; ++i) {
      TPersistentRoom entry;
      if (i == at) {
        std::strcpy(entry.szRoomId, kRoom);
      } else {
        std::snprintf(entry.szRoomId, sizeof entry.szRoomId, "saved%zu", i);
      }
      std::strcpy(entry.szService, kService);
      g_cJingleData.m_vPersistentRooms.push_back(entry);
    }
  }
  static std::vector<std::string> SavedIds() {
    JAutoLock lock;
    std::vector<std::string> ids;
    for (const TPersistentRoom& r : g_cJingleData.m_vPersistentRooms) ids.push_back(Text(r.szRoomId));
    return ids;
  }
  static const TPersistentRoom* Saved(const char* room_id) {
    for (const TPersistentRoom& r : g_cJingleData.m_vPersistentRooms) {
      if (Text(r.szRoomId) == room_id) return &r;
    }
    return nullptr;
  }
  bool Handle(const std::string& xml) {
    const size_t space = xml.find_first_of(" >");
    std::unique_ptr<XmlElement> stanza(
        XmlElement::ForStr(xml.substr(0, space) + " xmlns='jabber:client'" + xml.substr(space)));
    EXPECT_NE(stanza, nullptr) << xml;
    return stanza != nullptr && task_->HandleStanza(stanza.get());
  }
  static std::vector<Event> Events(const std::string& kind, uint32_t id = 0) {
    std::lock_guard<std::mutex> lock(tasktest::g_mutex);
    std::vector<Event> out;
    for (const Event& e : g_events) {
      if (e.kind == kind && (kind != "notify" || id == 0 || e.id == id)) out.push_back(e);
    }
    return out;
  }
  static std::vector<std::string> Sent() {
    std::vector<std::string> out;
    for (const Event& e : Events("send")) out.push_back(e.text);
    return out;
  }
  static size_t SentWith(const std::string& part) {
    size_t n = 0;
    for (const std::string& s : Sent()) n += s.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
  static std::vector<TRoomParticipantInfo> Participants() {
    std::vector<TRoomParticipantInfo> out;
    for (const Event& e : Events("notify", ON_PARTICIPANT_PRESENCE)) out.push_back(As<TRoomParticipantInfo>(e));
    return out;
  }
  static std::vector<Seen> SeenValues() {
    std::lock_guard<std::mutex> lock(g_seen_mutex);
    return g_seen;
  }
  // The worker messages posted so far (taken out of its queue), with their
  // room where the data carries one.
  struct PostedMsg {
    uint32_t id;
    std::string room_id;
    std::string service;
  };
  std::vector<PostedMsg> Posted() {
    talk_base::MessageList removed;
    app_->Clear(nullptr, talk_base::MQID_ANY, &removed);
    std::vector<PostedMsg> out;
    for (talk_base::Message& m : removed) {
      PostedMsg p{m.message_id, "", ""};
      if (auto* data = dynamic_cast<SubjectDelayMsg*>(m.pdata)) {
        p.room_id = Text(data->szRoomId);
        p.service = Text(data->szService);
      }
      out.push_back(p);
      delete m.pdata;
    }
    return out;
  }
  static TRoomParticipant* Entry(TRoomRecord* room, const char* node) {
    for (TRoomParticipant* p : room->participants) {
      if (Text(p->jid.node) == node) return p;
    }
    return nullptr;
  }

  tasktest::TestRunner runner_;
  std::unique_ptr<CXmppApp> app_;
  buzz::XmppClient* client_ = nullptr;
  buzz::XmppChatRoomTask* task_ = nullptr;
  PfnOnMessage saved_notify_ = nullptr;
};

// ---------------------------------------------------------------- entering

TEST_F(ChatroomPresenceTest, OwnCreationPresenceConfiguresOnlyTheRoomOfTheOwnJid) {
  struct Row {
    const char* name;
    std::string item_jid;
    bool configured;
  };
  const Row rows[] = {
      {"own jid", "alice@localhost/desk", true},
      {"another jid", "alice@localhost/phone", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    TRoomRecord* room = AddRoom(ROOM_STATE_ON_PRESENCE);
    std::string stanza = kOwnCreated;
    stanza.replace(stanza.find("jid='alice@localhost/desk'"), std::strlen("jid='alice@localhost/desk'"),
                   "jid='" + row.item_jid + "'");
    EXPECT_TRUE(Handle(stanza));
    ASSERT_EQ(Room(), room);
    EXPECT_EQ(room->bOccupantsReported, 1u);
    EXPECT_EQ(room->bCreatedHere, 1u);
    EXPECT_EQ(room->bMembersAsked, 1u);
    ASSERT_EQ(room->participants.size(), 1u);
    EXPECT_EQ(Text(room->participants[0]->jid.resource), "desk");
    EXPECT_EQ(room->participants[0]->nAffiliation, ROOM_AFFILIATION_OWNER);
    EXPECT_EQ(room->participants[0]->bSelf, 1u);
    EXPECT_EQ(room->participants[0]->dwPresence, static_cast<uint32_t>(PRESENCE_ONLINE));
    EXPECT_EQ(SentWith("muc#owner"), row.configured ? 1u : 0u);
    EXPECT_EQ(room->dwState, row.configured ? ROOM_STATE_ON_CONFIG : ROOM_STATE_ON_PRESENCE);
    EXPECT_TRUE(Events("notify").empty());
    TearDown();
  }
}

TEST_F(ChatroomPresenceTest, ExistingUniqueRoomReportsResultOneOnceInEitherOrder) {
  struct Row {
    const char* name;
    std::vector<std::string> stanzas;
  };
  const Row rows[] = {
      {"participant first", {Joined("bob"), OwnEntered("member", "participant")}},
      {"own first", {OwnEntered("member", "participant"), Joined("bob")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    TRoomRecord* room = AddRoom(ROOM_STATE_ON_PRESENCE);
    for (const std::string& s : row.stanzas) EXPECT_TRUE(Handle(s));
    const auto results = Events("notify", ON_CREATE_UNIQUE_CHATROOM);
    ASSERT_EQ(results.size(), 1u);
    const auto result = As<TRoomResultInfo>(results[0]);
    EXPECT_EQ(result.nResult, 1);
    EXPECT_EQ(result.hRoom, reinterpret_cast<uint64_t>(room));
    EXPECT_EQ(Text(result.szRoomId), kRoom);
    EXPECT_EQ(Text(result.szService), kService);
    EXPECT_EQ(room->dwState, ROOM_STATE_AVAILABLE);
    EXPECT_EQ(SentWith("disco#info"), 1u);
    EXPECT_EQ(SentWith("to=\"room1@conference.localhost\""), 1u);
    EXPECT_EQ(room->participants.size(), 2u);
    // Bob once, as joined, whichever came first; the user as himself.
    size_t bob = 0;
    for (const auto& p : Participants()) {
      if (Text(p.jid.node) == "bob") {
        ++bob;
        EXPECT_EQ(p.nKind, ROOM_PRESENCE_JOINED);
        EXPECT_EQ(p.bSelf, 0u);
        EXPECT_EQ(p.dwAffiliation, static_cast<uint32_t>(ROOM_AFFILIATION_MEMBER));
      } else {
        EXPECT_EQ(Text(p.jid.node), "alice");
        EXPECT_EQ(p.bSelf, 1u);
        EXPECT_EQ(p.nKind, ROOM_PRESENCE_JOINED);
      }
    }
    EXPECT_EQ(bob, 1u);
    TearDown();
  }
}

TEST_F(ChatroomPresenceTest, PresencesBeforeTheOwnAreCollectedAndReportedAtOnce) {
  TRoomRecord* room = AddRoom(ROOM_STATE_ENTERING_PERSISTENT, ROOM_KIND_CHAT, 1, ROOM_AFFILIATION_MEMBER);
  SaveRooms(1, 0);
  EXPECT_TRUE(Handle(Joined("bob")));
  EXPECT_TRUE(Handle(Joined("carol", "admin", false)));
  EXPECT_TRUE(Participants().empty());
  // The saved room exists: said once, at its first participant.
  const auto named = Events("notify", ON_ENTER_PERSISTENT_ROOM_FOR_ANDROID);
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(std::string(As<TRoomNameInfo>(named[0]).szName), "Planning");
  EXPECT_EQ(room->participants.size(), 2u);
  const TRoomParticipant* bob = Entry(room, "bob");
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ(bob->bShareV1, 1u);
  EXPECT_EQ(bob->bAudio, 1u);
  EXPECT_EQ(bob->bVideo, 0u);
  EXPECT_EQ(bob->bNoCaps, 0u);
  EXPECT_STREQ(bob->szVer, "2.5.2.0");
  EXPECT_EQ(Entry(room, "carol")->bNoCaps, 1u);

  EXPECT_TRUE(Handle(OwnEntered("member", "participant")));
  const auto reported = Participants();
  ASSERT_EQ(reported.size(), 3u);
  EXPECT_EQ(Text(reported[0].jid.node), "bob");
  EXPECT_EQ(Text(reported[1].jid.node), "carol");
  EXPECT_EQ(reported[1].dwAffiliation, static_cast<uint32_t>(ROOM_AFFILIATION_ADMIN));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(reported[i].nKind, ROOM_PRESENCE_JOINED);
    EXPECT_EQ(reported[i].bSelf, 0u);
    EXPECT_EQ(reported[i].pStatus, 0u);
    EXPECT_EQ(reported[i].dwBestPresence, static_cast<uint32_t>(PRESENCE_ONLINE));
  }
  EXPECT_EQ(Text(reported[2].jid.node), "alice");
  EXPECT_EQ(reported[2].bSelf, 1u);
  EXPECT_EQ(reported[2].nKind, ROOM_PRESENCE_JOINED);
  const auto entered = Events("notify", ON_ENTER_PERSISTENT_ROOM);
  ASSERT_EQ(entered.size(), 1u);
  const auto info = As<TRoomEnterInfo>(entered[0]);
  EXPECT_EQ(info.dwAffiliation, static_cast<uint32_t>(ROOM_AFFILIATION_MEMBER));
  EXPECT_EQ(info.bPersistent, 1u);
  EXPECT_EQ(room->dwState, ROOM_STATE_AVAILABLE);
  EXPECT_EQ(room->bOccupantsReported, 1u);
  // A later participant is reported as it comes, with its status text.
  EXPECT_TRUE(Handle(kBobAway));
  const auto later = Participants();
  ASSERT_EQ(later.size(), 4u);
  EXPECT_EQ(later[3].nKind, ROOM_PRESENCE_CHANGED);
  const auto seen = SeenValues();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[3].presence, static_cast<uint32_t>(PRESENCE_AWAY));
  ASSERT_TRUE(seen[3].has_status);
  EXPECT_EQ(seen[3].status, "lunch");
  EXPECT_EQ(later[3].dwBestPresence, static_cast<uint32_t>(PRESENCE_AWAY));
}

TEST_F(ChatroomPresenceTest, OwnPresenceByStateRaisesItsResult) {
  struct Row {
    const char* name;
    uint32_t state;
    uint32_t kind;
    uint32_t result_id;  // 0: none
    int32_t result;
    bool disco;
    bool members_query;  // the member query sent at once (entered again)
    uint32_t rejoin = 0;  // the room had dropped the user
  };
  const Row rows[] = {
      {"unique room", ROOM_STATE_ON_PRESENCE, ROOM_KIND_CHAT, ON_CREATE_UNIQUE_CHATROOM, 1, true, false},
      {"waiting for the own presence", ROOM_STATE_ON_SELF_PRESENCE, ROOM_KIND_CHAT, 0, 0, true, false},
      {"accepted invitation", ROOM_STATE_NOTIFIED_CREATED, ROOM_KIND_CHAT, ON_ACCEPT_INVITE_RESULT, 1, false, false},
      {"held persistent room", ROOM_STATE_HOLD_PERSISTENT, ROOM_KIND_CHAT, ON_ENTER_PERSISTENT_ROOM, 0, false, false},
      {"entered again after a drop", ROOM_STATE_AVAILABLE, ROOM_KIND_CHAT, ON_ENTER_PERSISTENT_ROOM, 0, false, true,
       1},
      {"meeting room entered again", ROOM_STATE_AVAILABLE, ROOM_KIND_MEETING, 0, 0, false, false, 1},
      // The room's echo of the user's own presence change: no entry.
      {"own presence change", ROOM_STATE_AVAILABLE, ROOM_KIND_CHAT, 0, 0, false, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    TRoomRecord* room = AddRoom(row.state, row.kind);
    room->bOccupantsReported = 1;
    room->bMembersKnown = 1;
    room->bSubjectHandled = 1;
    room->bMembersAsked = 1;
    room->bRejoinRequested = row.rejoin;
    EXPECT_TRUE(Handle(OwnEntered("member", "participant")));
    EXPECT_EQ(room->bRejoinRequested, 0u);
    EXPECT_EQ(room->dwState, ROOM_STATE_AVAILABLE);
    EXPECT_EQ(room->nAffiliation, ROOM_AFFILIATION_MEMBER);
    EXPECT_EQ(Text(room->szNick), "alice@localhost/desk");
    for (const Event& e : Events("notify")) {
      if (e.id == ON_PARTICIPANT_PRESENCE) continue;
      EXPECT_EQ(e.id, row.result_id);
    }
    if (row.result_id == ON_CREATE_UNIQUE_CHATROOM) {
      EXPECT_EQ(As<TRoomResultInfo>(Events("notify", row.result_id).at(0)).nResult, row.result);
    } else if (row.result_id == ON_ACCEPT_INVITE_RESULT) {
      const auto e = Events("notify", row.result_id).at(0);
      ASSERT_EQ(e.data.size(), kAcceptInviteResultLen);
      int32_t result = 0;
      std::memcpy(&result, e.data.data() + 8, 4);
      EXPECT_EQ(result, row.result);
    }
    EXPECT_EQ(SentWith("disco#info"), row.disco ? 1u : 0u);
    EXPECT_EQ(room->szMemberQueryId[0] != '\0', row.members_query);
    EXPECT_EQ(room->bMembersKnown, row.members_query ? 0u : 1u);
    // The user is reported with his own record.
    const auto own = Participants();
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.back().bSelf, 1u);
    EXPECT_EQ(own.back().nKind, ROOM_PRESENCE_JOINED);
    TearDown();
  }
}

TEST_F(ChatroomPresenceTest, OwnerAsksForTheMembersAtOnceOrAfterTheSubject) {
  struct Row {
    const char* name;
    std::string affiliation;
    uint32_t subject_handled;
    bool asked_now;
    bool posted;
  };
  const Row rows[] = {
      {"owner, subject handled", "owner", 1, true, false},
      {"owner, no subject yet", "owner", 0, false, true},
      {"admin, no subject yet", "admin", 0, false, true},
      {"member", "member", 1, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    TRoomRecord* room = AddRoom(ROOM_STATE_ON_SELF_PRESENCE);
    room->bSubjectHandled = row.subject_handled;
    EXPECT_TRUE(Handle(OwnEntered(row.affiliation)));
    EXPECT_EQ(room->szMemberQueryId[0] != '\0', row.asked_now);
    EXPECT_EQ(room->bMembersAsked, row.asked_now ? 1u : 0u);
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), row.posted ? 1u : 0u);
    if (row.posted) {
      EXPECT_EQ(posted[0].id, XMPP_MSG_GET_ROOM_MEMBERS);
      EXPECT_EQ(posted[0].room_id, kRoom);
      EXPECT_EQ(posted[0].service, kService);
    }
    TearDown();
  }
}

TEST_F(ChatroomPresenceTest, OwnerEnteringRevokesTheDeclinesOfThatRoom) {
  AddRoom(ROOM_STATE_ON_SELF_PRESENCE);
  TDeclineRecord here = {};
  std::strcpy(here.szRoomId, kRoom);
  std::strcpy(here.szService, kService);
  std::strcpy(here.decliner.node, "bob");
  std::strcpy(here.decliner.domain, "localhost");
  TDeclineRecord elsewhere = here;
  std::strcpy(elsewhere.szRoomId, "room2");
  app_->m_vDeclineRecords = {here, elsewhere};
  EXPECT_TRUE(Handle(OwnEntered("owner")));
  ASSERT_EQ(app_->m_vDeclineRecords.size(), 1u);
  EXPECT_EQ(Text(app_->m_vDeclineRecords[0].szRoomId), "room2");
}

TEST_F(ChatroomPresenceTest, PersistentRoomEnteredIsSavedOnce) {
  struct Row {
    const char* name;
    uint32_t state;
    size_t trying_others;  // other rooms still being tried
    bool saved_now;
  };
  const Row rows[] = {
      {"created or entered", ROOM_STATE_ON_SELF_PRESENCE, 0, true},
      {"the last room tried", ROOM_STATE_TRYING_PERSISTENT, 0, true},
      {"more rooms tried", ROOM_STATE_TRYING_PERSISTENT, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    AddRoom(row.state, ROOM_KIND_CHAT, 1);
    TRoomPair pair = {};
    std::strcpy(pair.roomId, kRoom);
    std::strcpy(pair.service, kService);
    app_->m_vTryingPersistentRooms.push_back(pair);
    for (size_t i = 0; i < row.trying_others; ++i) {
      std::strcpy(pair.roomId, "room9");
      app_->m_vTryingPersistentRooms.push_back(pair);
    }
    EXPECT_TRUE(Handle(OwnEntered("member", "participant")));
    EXPECT_EQ(SavedIds(), std::vector<std::string>{kRoom});
    EXPECT_EQ(SentWith("jabber:iq:private"), row.saved_now ? 1u : 0u);
    EXPECT_EQ(g_cJingleData.m_bPersistentRoomsChanged, row.saved_now ? 0u : 1u);
    if (row.state == ROOM_STATE_TRYING_PERSISTENT) {
      EXPECT_EQ(app_->m_vTryingPersistentRooms.size(), row.trying_others);
    }
    // A second own presence (a presence change) saves nothing more.
    EXPECT_TRUE(Handle(OwnEntered("member", "participant")));
    EXPECT_EQ(SavedIds().size(), 1u);
    EXPECT_EQ(SentWith("jabber:iq:private"), row.saved_now ? 1u : 0u);
    TearDown();
  }
}

// ---------------------------------------------------------------- errors

TEST_F(ChatroomPresenceTest, RefusedEntryOfASavedRoomFlagsItUnavailable) {
  struct Row {
    const char* name;
    uint32_t state;
    std::string stanza;
    size_t saved;               // saved rooms before
    std::vector<std::string> left;  // saved rooms after
    bool flagged;               // this room's entry flagged (when left)
    bool saved_now;
    bool fail_raised;
  };
  // saved1 is flagged unavailable before; this room is the entry at 3.
  const Row rows[] = {
      {"held, item-not-found", ROOM_STATE_HOLD_PERSISTENT, kEntryRefusedEcho, 5,
       {"saved0", "saved1", "saved2", kRoom, "saved4"}, true, false, true},
      {"entering, item-not-found", ROOM_STATE_ENTERING_PERSISTENT, kEntryRefusedEcho, 5,
       {"saved0", "saved1", "saved2", kRoom, "saved4"}, true, false, false},
      {"held, 33 saved: the first unavailable goes", ROOM_STATE_HOLD_PERSISTENT, kEntryRefusedEcho, 33, {}, true,
       true, true},
      {"held, 407: a further unavailable goes", ROOM_STATE_HOLD_PERSISTENT, kEntryRefused, 5,
       {"saved0", "saved2", kRoom, "saved4"}, true, true, true},
      {"held, 33 saved and 407: two go", ROOM_STATE_HOLD_PERSISTENT, kEntryRefused, 33, {}, false, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    AddRoom(row.state, ROOM_KIND_CHAT, 1);
    SaveRooms(row.saved, 3);
    g_cJingleData.m_vPersistentRooms[1].bUnavailable = 1;
    g_cJingleData.FindOrAddRoomMsgIds(kRoom, kService);
    EXPECT_TRUE(Handle(row.stanza));
    EXPECT_EQ(Room(), nullptr);
    EXPECT_EQ(g_cJingleData.FindRoomMsgIds(kRoom, kService), nullptr);
    const std::vector<std::string> left = SavedIds();
    if (!row.left.empty()) {
      EXPECT_EQ(left, row.left);
    } else if (row.saved == 33 && row.flagged) {
      EXPECT_EQ(left.size(), 32u);
      EXPECT_EQ(left[1], "saved2");
    } else {
      EXPECT_EQ(left.size(), 31u);
      EXPECT_EQ(Saved(kRoom), nullptr);
    }
    if (row.flagged) {
      ASSERT_NE(Saved(kRoom), nullptr);
      EXPECT_EQ(Saved(kRoom)->bUnavailable, 1u);
    }
    EXPECT_EQ(SentWith("jabber:iq:private"), row.saved_now ? 1u : 0u);
    const auto fails = Events("notify", ON_ENTER_PERSISTENT_ROOM_FAIL);
    ASSERT_EQ(fails.size(), row.fail_raised ? 1u : 0u);
    if (row.fail_raised) {
      const auto info = As<TPersistentRoomFailInfo>(fails[0]);
      EXPECT_STREQ(info.szName, "Planning");
      EXPECT_EQ(Text(info.szRoomId), kRoom);
      EXPECT_EQ(Text(info.szService), kService);
    }
    TearDown();
  }
}

TEST_F(ChatroomPresenceTest, RefusedEntryByStateEndsTheRoom) {
  struct Row {
    const char* name;
    uint32_t state;
    bool unique_failed;  // ON_CREATE_UNIQUE_CHATROOM -1
  };
  const Row rows[] = {
      {"unique room", ROOM_STATE_ON_PRESENCE, true},
      {"accepted invitation", ROOM_STATE_NOTIFIED_CREATED, true},
      {"trying a saved room", ROOM_STATE_TRYING_PERSISTENT, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const std::string& stanza : {kEntryRefused, kEntryRefusedEcho}) {
      SetUp();
      TRoomRecord* room = AddRoom(row.state, ROOM_KIND_CHAT, row.state == ROOM_STATE_TRYING_PERSISTENT ? 1 : 0);
      TRoomPair pair = {};
      std::strcpy(pair.roomId, kRoom);
      std::strcpy(pair.service, kService);
      app_->m_vTryingPersistentRooms.push_back(pair);
      EXPECT_TRUE(Handle(stanza));
      EXPECT_EQ(Room(), nullptr);
      const auto results = Events("notify", ON_CREATE_UNIQUE_CHATROOM);
      ASSERT_EQ(results.size(), row.unique_failed ? 1u : 0u);
      if (row.unique_failed) {
        EXPECT_EQ(As<TRoomResultInfo>(results[0]).nResult, -1);
        EXPECT_EQ(As<TRoomResultInfo>(results[0]).hRoom, reinterpret_cast<uint64_t>(room));
      } else {
        EXPECT_TRUE(app_->m_vTryingPersistentRooms.empty());
      }
      TearDown();
    }
  }
}

TEST_F(ChatroomPresenceTest, ErrorsThatAreNoEntryAnswerChangeNothing) {
  struct Row {
    const char* name;
    std::string stanza;
    uint32_t state;
    bool consumed;
  };
  const Row rows[] = {
      // A plain muc element without type "error": consumed, no effect.
      {"muc echo, not an error",
       "<presence from='room1@conference.localhost/alice@localhost/desk' to='alice@localhost/desk'>"
       "<x xmlns='http://jabber.org/protocol/muc'/></presence>",
       ROOM_STATE_ON_PRESENCE, true},
      // prosody's error without the echo, for a room that is in: not ours.
      {"error for a room already entered", kEntryRefused, ROOM_STATE_AVAILABLE, false},
      {"a presence without any room element",
       "<presence from='room1@conference.localhost/bob@localhost/pc' to='alice@localhost/desk'/>",
       ROOM_STATE_AVAILABLE, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    TRoomRecord* room = AddRoom(row.state);
    EXPECT_EQ(Handle(row.stanza), row.consumed);
    EXPECT_EQ(Room(), room);
    EXPECT_EQ(room->dwState, row.state);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Events("notify").empty());
    TearDown();
  }
}

TEST_F(ChatroomPresenceTest, PresencesForUnknownRoomsChangeNothing) {
  TRoomRecord* other = AddRoom(ROOM_STATE_ON_PRESENCE, ROOM_KIND_CHAT, 0, 0, "room2");
  SaveRooms(2, 5);
  const std::string stanzas[] = {kOwnCreated, OwnEntered("owner"), kOwnLeft, kOwnDestroyed, Joined("bob"), kBobLeft,
                                 BobRemoved("307", "member")};
  for (const std::string& s : stanzas) EXPECT_FALSE(Handle(s)) << s;
  // An error reply for an unknown room is consumed all the same.
  EXPECT_TRUE(Handle(kEntryRefusedEcho));
  EXPECT_EQ(g_cJingleData.m_Rooms.size(), 1u);
  EXPECT_EQ(other->dwState, ROOM_STATE_ON_PRESENCE);
  EXPECT_TRUE(other->participants.empty());
  EXPECT_EQ(SavedIds().size(), 2u);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(Events("notify").empty());
  EXPECT_TRUE(Posted().empty());
}

// A room the user was only invited to (he has not accepted) is none of his:
// the room's presences are those of an unknown room. prosody sends them when
// the user's other client is in the room.
TEST_F(ChatroomPresenceTest, PresencesForARoomOnlyInvitedToChangeNothing) {
  struct Row {
    const char* name;
    std::string stanza;
    bool consumed;
  };
  const Row rows[] = {
      {"own presence with 110", OwnEntered("member", "participant"), false},
      {"own creation", kOwnCreated, false},
      {"an occupant's presence", Joined("bob"), false},
      // As for any unknown room the error reply is consumed, and nothing else.
      {"error reply with the muc echo", kEntryRefusedEcho, true},
      {"error reply without the echo", kEntryRefused, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    TRoomRecord* room = AddRoom(ROOM_STATE_ON_INVITING, ROOM_KIND_CHAT, 0, ROOM_AFFILIATION_MEMBER);
    EXPECT_EQ(Handle(row.stanza), row.consumed);
    EXPECT_EQ(Room(), room);
    EXPECT_EQ(room->dwState, ROOM_STATE_ON_INVITING);
    EXPECT_EQ(room->nAffiliation, ROOM_AFFILIATION_MEMBER);
    EXPECT_TRUE(room->participants.empty());
    EXPECT_EQ(room->szNick[0], '\0');
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Events("notify").empty());
    EXPECT_TRUE(Posted().empty());
    TearDown();
  }
}

TEST_F(ChatroomPresenceTest, UnavailablePresenceBeforeTheSavedRoomsIsIgnored) {
  struct Row {
    const char* name;
    uint32_t loaded;
    bool ready;
  };
  const Row rows[] = {{"saved rooms not loaded", 0, true}, {"client not ready", 1, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    g_cJingleData.m_bPersistentRoomsLoaded = row.loaded;
    g_cJingleData.SetReady(row.ready);
    TRoomRecord* room = AddRoom(ROOM_STATE_AVAILABLE);
    room->bLeft = 1;
    auto* bob = new TRoomParticipant();
    std::strcpy(bob->jid.node, "bob");
    std::strcpy(bob->jid.domain, "localhost");
    std::strcpy(bob->jid.resource, "pc");
    room->participants.push_back(bob);
    EXPECT_TRUE(Handle(kOwnLeft));
    EXPECT_TRUE(Handle(kBobLeft));
    EXPECT_EQ(Room(), room);
    EXPECT_EQ(room->participants.size(), 1u);
    EXPECT_TRUE(Events("notify").empty());
    TearDown();
  }
}

// ---------------------------------------------------------------- leaving

TEST_F(ChatroomPresenceTest, OwnLeaveConfirmedEndsTheRoom) {
  struct Row {
    const char* name;
    uint32_t persistent;
    uint32_t quit_by_user;
    uint32_t kind;
    bool reported;  // ON_PARTICIPANT_PRESENCE kind 3 for the user
    bool saved_entry_removed;
  };
  const Row rows[] = {
      {"ordinary room", 0, 1, ROOM_KIND_CHAT, false, false},
      {"persistent room quit", 1, 1, ROOM_KIND_CHAT, true, true},
      {"persistent room left by another resource", 1, 0, ROOM_KIND_CHAT, false, false},
      {"persistent meeting room quit", 1, 1, ROOM_KIND_MEETING, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    TRoomRecord* room = AddRoom(ROOM_STATE_AVAILABLE, row.kind, row.persistent, ROOM_AFFILIATION_OWNER);
    room->bLeft = 1;
    room->bQuitByUser = row.quit_by_user;
    SaveRooms(3, 1);
    EXPECT_TRUE(Handle(OwnEntered("owner")));  // in the room first
    ClearSeen();
    EXPECT_TRUE(Handle(kOwnLeft));
    EXPECT_EQ(Room(), nullptr);
    const auto reported = Participants();
    ASSERT_EQ(reported.size(), row.reported ? 1u : 0u);
    if (row.reported) {
      EXPECT_EQ(reported[0].nKind, ROOM_PRESENCE_KICKED);
      EXPECT_EQ(reported[0].bSelf, 1u);
      EXPECT_EQ(Text(reported[0].jid.node), "alice");
      EXPECT_EQ(Text(reported[0].jid.resource), "desk");
      EXPECT_EQ(reported[0].dwAffiliation, static_cast<uint32_t>(ROOM_AFFILIATION_OWNER));
      EXPECT_EQ(reported[0].pStatus, 0u);
      EXPECT_EQ(reported[0].dwBestPresence, 0u);
      EXPECT_EQ(SeenValues().at(0).presence, 0u);
    }
    EXPECT_EQ(Saved(kRoom) == nullptr, row.saved_entry_removed);
    EXPECT_EQ(SentWith("delete persistent room"), row.saved_entry_removed ? 1u : 0u);
    EXPECT_EQ(SentWith("jabber:iq:private"), row.saved_entry_removed ? 1u : 0u);
    if (row.saved_entry_removed) {
      const std::string inner = Sent().at(0);
      EXPECT_NE(inner.find("to=\"alice@localhost\""), std::string::npos) << inner;
      EXPECT_NE(inner.find("type=\"inner\""), std::string::npos) << inner;
      EXPECT_NE(inner.find("<operation xmlns=\"\" type=\"delete persistent room\"><item id=\"room1\" "
                           "service=\"conference.localhost\"/></operation>"),
                std::string::npos)
          << inner;
    }
    TearDown();
  }
}

TEST_F(ChatroomPresenceTest, DroppedFromTheRoomAsksTheWorkerToEnterAgain) {
  TRoomRecord* room = AddRoom(ROOM_STATE_AVAILABLE, ROOM_KIND_CHAT, 0, ROOM_AFFILIATION_MEMBER);
  EXPECT_TRUE(Handle(kOwnLeft));
  EXPECT_EQ(Room(), room);
  EXPECT_EQ(room->bRejoinRequested, 1u);
  EXPECT_EQ(app_->m_bRejoin, 1u);
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].id, XMPP_MSG_REJOIN_ROOM);
  EXPECT_EQ(posted[0].room_id, kRoom);
  EXPECT_EQ(posted[0].service, kService);
  EXPECT_TRUE(Events("notify").empty());
}

TEST_F(ChatroomPresenceTest, DestroyedRoomIsReportedAndForgotten) {
  struct Row {
    const char* name;
    uint32_t persistent;
    uint32_t left;  // the owner destroyed it (and so left)
  };
  const Row rows[] = {{"ordinary room", 0, 0}, {"persistent room", 1, 0}, {"persistent room, own leave", 1, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    TRoomRecord* room = AddRoom(ROOM_STATE_AVAILABLE, ROOM_KIND_CHAT, row.persistent, ROOM_AFFILIATION_MEMBER);
    room->bLeft = row.left;
    SaveRooms(2, 0);
    g_cJingleData.FindOrAddRoomMsgIds(kRoom, kService);
    EXPECT_TRUE(Handle(kOwnDestroyed));
    EXPECT_EQ(Room(), nullptr);
    const auto destroyed = Events("notify", ON_ROOM_DESTROYED);
    ASSERT_EQ(destroyed.size(), 1u);
    const auto info = As<TRoomIdInfo>(destroyed[0]);
    EXPECT_EQ(info.hRoom, reinterpret_cast<uint64_t>(room));
    EXPECT_EQ(Text(info.szRoomId), kRoom);
    EXPECT_EQ(Text(info.szService), kService);
    // Not a drop from the room: nothing enters it again.
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(app_->m_bRejoin, 0u);
    EXPECT_EQ(Saved(kRoom) == nullptr, row.persistent != 0);
    EXPECT_EQ(g_cJingleData.FindRoomMsgIds(kRoom, kService) == nullptr, row.persistent != 0);
    EXPECT_EQ(SentWith("delete persistent room"), row.persistent);
    EXPECT_EQ(SentWith("jabber:iq:private"), row.persistent);
    TearDown();
  }
}

TEST_F(ChatroomPresenceTest, OwnRemovalIsReportedAndEndsTheRoom) {
  struct Row {
    const char* name;
    std::string stanza;
    uint32_t persistent;
    uint32_t quit_by_user;
    int32_t kind;
    int32_t affiliation;
  };
  const Row rows[] = {
      {"kicked", OwnRemoved("307", "member"), 0, 0, ROOM_PRESENCE_KICKED, ROOM_AFFILIATION_MEMBER},
      {"membership revoked, persistent", OwnRemoved("321", "none"), 1, 0, ROOM_PRESENCE_KICKED,
       ROOM_AFFILIATION_NONE},
      {"kicked while quitting", OwnRemoved("307", "member"), 1, 1, ROOM_PRESENCE_LEFT, ROOM_AFFILIATION_MEMBER},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    AddRoom(ROOM_STATE_AVAILABLE, ROOM_KIND_CHAT, row.persistent, ROOM_AFFILIATION_MEMBER);
    Room()->bQuitByUser = row.quit_by_user;
    SaveRooms(2, 0);
    g_cJingleData.FindOrAddRoomMsgIds(kRoom, kService);
    EXPECT_TRUE(Handle(OwnEntered("member", "participant")));
    ClearSeen();
    EXPECT_TRUE(Handle(row.stanza));
    EXPECT_EQ(Room(), nullptr);
    const auto reported = Participants();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].nKind, row.kind);
    EXPECT_EQ(reported[0].bSelf, 1u);
    EXPECT_EQ(Text(reported[0].jid.node), "alice");
    EXPECT_EQ(reported[0].dwAffiliation, static_cast<uint32_t>(row.affiliation));
    EXPECT_EQ(SeenValues().at(0).presence, 0u);
    EXPECT_TRUE(Posted().empty());  // not entered again
    EXPECT_EQ(Saved(kRoom) == nullptr, row.persistent != 0);
    EXPECT_EQ(g_cJingleData.FindRoomMsgIds(kRoom, kService) == nullptr, row.persistent != 0);
    EXPECT_EQ(SentWith("jabber:iq:private"), row.persistent);
    TearDown();
  }
}

TEST_F(ChatroomPresenceTest, VanishedRoomsCreatedAnewAreLeft) {
  struct Row {
    const char* name;
    uint32_t state;
    bool fail_raised;
    uint32_t accept_result;  // ON_ACCEPT_INVITE_RESULT raised (result 0)
  };
  const Row rows[] = {
      {"held saved room", ROOM_STATE_HOLD_PERSISTENT, true, 0},
      {"entering saved room", ROOM_STATE_ENTERING_PERSISTENT, false, 0},
      {"accepted invitation", ROOM_STATE_NOTIFIED_CREATED, false, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    TRoomRecord* room = AddRoom(row.state, ROOM_KIND_CHAT, row.state == ROOM_STATE_NOTIFIED_CREATED ? 0 : 1);
    SaveRooms(2, 1);
    g_cJingleData.FindOrAddRoomMsgIds(kRoom, kService);
    EXPECT_TRUE(Handle(kOwnCreated));
    EXPECT_EQ(Room(), nullptr);
    EXPECT_EQ(SentWith("type=\"unavailable\""), 1u);
    EXPECT_EQ(SentWith("to=\"room1@conference.localhost\""), 1u);
    EXPECT_EQ(Events("notify", ON_ENTER_PERSISTENT_ROOM_FAIL).size(), row.fail_raised ? 1u : 0u);
    const auto accepted = Events("notify", ON_ACCEPT_INVITE_RESULT);
    ASSERT_EQ(accepted.size(), row.accept_result);
    if (row.accept_result != 0) {
      ASSERT_EQ(accepted[0].data.size(), kAcceptInviteResultLen);
      uint64_t handle = 0;
      int32_t result = -1;
      std::memcpy(&handle, accepted[0].data.data(), 8);
      std::memcpy(&result, accepted[0].data.data() + 8, 4);
      EXPECT_EQ(handle, reinterpret_cast<uint64_t>(room));
      EXPECT_EQ(result, 0);
    } else {
      EXPECT_EQ(Saved(kRoom), nullptr);
      EXPECT_EQ(g_cJingleData.FindRoomMsgIds(kRoom, kService), nullptr);
      EXPECT_EQ(SentWith("jabber:iq:private"), 1u);
    }
    TearDown();
  }
}

// ---------------------------------------------------------------- other participants

TEST_F(ChatroomPresenceTest, ParticipantDepartures) {
  struct Row {
    const char* name;
    std::string stanza;
    int32_t affiliation;  // the user's
    uint32_t persistent;
    bool second_entry;    // bob in the room from a second resource
    int32_t kind;
    bool out_of_members;
  };
  const Row rows[] = {
      {"kicked", BobRemoved("307", "member"), ROOM_AFFILIATION_OWNER, 0, false, ROOM_PRESENCE_KICKED, true},
      {"membership revoked", BobRemoved("321", "none"), ROOM_AFFILIATION_OWNER, 0, false, ROOM_PRESENCE_KICKED,
       true},
      {"left on its own", kBobLeft, ROOM_AFFILIATION_OWNER, 0, false, ROOM_PRESENCE_LEFT, false},
      {"left, still in from another resource", kBobLeft, ROOM_AFFILIATION_OWNER, 0, true, ROOM_PRESENCE_LEFT,
       false},
      {"left a persistent room", kBobLeft, ROOM_AFFILIATION_OWNER, 1, false, ROOM_PRESENCE_LEFT, false},
      {"left, the user not the owner", kBobLeft, ROOM_AFFILIATION_MEMBER, 0, false, ROOM_PRESENCE_LEFT, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    TRoomRecord* room = AddRoom(ROOM_STATE_AVAILABLE, ROOM_KIND_CHAT, row.persistent, row.affiliation);
    room->bOccupantsReported = 1;
    auto* member = new TRoomMemberItem();
    std::strcpy(member->jid.node, "bob");
    std::strcpy(member->jid.domain, "localhost");
    member->nAffiliation = ROOM_AFFILIATION_MEMBER;
    room->members.push_back(member);
    EXPECT_TRUE(Handle(Joined("bob")));
    if (row.second_entry) {
      std::string other = Joined("bob");
      while (other.find("localhost/pc") != std::string::npos) other.replace(other.find("localhost/pc"), 12, "localhost/tab");
      EXPECT_TRUE(Handle(other));
    }
    ClearSeen();
    const size_t before = Participants().size();
    EXPECT_TRUE(Handle(row.stanza));
    const auto reported = Participants();
    ASSERT_EQ(reported.size(), before + 1);
    const auto& left = reported.back();
    EXPECT_EQ(Text(left.jid.node), "bob");
    EXPECT_EQ(Text(left.jid.resource), "pc");
    EXPECT_EQ(left.nKind, row.kind);
    EXPECT_EQ(left.bSelf, 0u);
    EXPECT_EQ(left.pStatus, 0u);
    EXPECT_EQ(SeenValues().at(0).presence, 0u);
    EXPECT_EQ(left.dwBestPresence, row.second_entry ? static_cast<uint32_t>(PRESENCE_ONLINE) : 0u);
    EXPECT_EQ(Entry(room, "bob") != nullptr, row.second_entry);
    EXPECT_EQ(room->participants.size(), row.second_entry ? 1u : 0u);
    EXPECT_EQ(room->members.empty(), row.out_of_members);
    TearDown();
  }
}

TEST_F(ChatroomPresenceTest, ParticipantLeavingFailsItsPictures) {
  TRoomRecord* room = AddRoom(ROOM_STATE_AVAILABLE, ROOM_KIND_CHAT, 0, ROOM_AFFILIATION_MEMBER);
  room->bOccupantsReported = 1;
  EXPECT_TRUE(Handle(Joined("bob")));
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  auto* from_bob = new TRoomPictureRecv();
  std::strcpy(from_bob->sender.node, "bob");
  std::strcpy(from_bob->sender.domain, "localhost");
  std::strcpy(from_bob->szNick, "bob@localhost/pc");
  std::strcpy(from_bob->szSid, "sid-bob");
  from_bob->pFile = file;
  auto* from_carol = new TRoomPictureRecv();
  std::strcpy(from_carol->szNick, "carol@localhost/pc");
  std::strcpy(from_carol->szSid, "sid-carol");
  room->pictures = {from_bob, from_carol};
  EXPECT_TRUE(Handle(kBobLeft));
  const auto failed = Events("notify", ON_CHATROOM_PIC_FAIL);
  ASSERT_EQ(failed.size(), 1u);
  const auto info = As<TRoomPictureFailInfo>(failed[0]);
  EXPECT_EQ(info.hRoom, reinterpret_cast<uint64_t>(room));
  EXPECT_EQ(Text(info.sender.node), "bob");
  EXPECT_STREQ(info.szSid, "sid-bob");
  EXPECT_EQ(info.dwReason, 3u);
  EXPECT_EQ(Text(info.szRoomId), kRoom);
  ASSERT_EQ(room->pictures.size(), 1u);
  EXPECT_STREQ(room->pictures[0]->szSid, "sid-carol");
}

TEST_F(ChatroomPresenceTest, UnavailableOfAnUnknownParticipantChangesNothing) {
  TRoomRecord* room = AddRoom(ROOM_STATE_AVAILABLE, ROOM_KIND_CHAT, 0, ROOM_AFFILIATION_OWNER);
  room->bOccupantsReported = 1;
  EXPECT_TRUE(Handle(kBobLeft));
  EXPECT_TRUE(room->participants.empty());
  EXPECT_TRUE(Events("notify").empty());
  EXPECT_TRUE(Sent().empty());
}

TEST_F(ChatroomPresenceTest, EnterpriseRoomMembersGoToThePresenceTable) {
  AddRoom(ROOM_STATE_AVAILABLE, ROOM_KIND_ENTERPRISE);
  EXPECT_TRUE(Handle(Joined("bob")));
  EXPECT_TRUE(Handle(kBobLeft));
  EXPECT_TRUE(Room()->participants.empty());
  EXPECT_TRUE(Participants().empty());
  const auto presences = Events("notify", ON_FRIEND_PRESENCE);
  ASSERT_EQ(presences.size(), 2u);
  const auto joined = As<TFriendPresenceInfo>(presences[0]);
  EXPECT_EQ(Text(joined.jid.node), "bob");
  EXPECT_EQ(Text(joined.jid.resource), "pc");
  EXPECT_EQ(joined.nPresence, PRESENCE_ONLINE);
  EXPECT_EQ(joined.bShare, 1u);
  EXPECT_EQ(joined.bAudio, 1u);
  EXPECT_EQ(joined.bFromRoom, 1u);
  EXPECT_EQ(joined.bNew, 1u);
  const auto left = As<TFriendPresenceInfo>(presences[1]);
  EXPECT_EQ(left.nPresence, 0);
  EXPECT_EQ(left.nBestPresence, 0);
  EXPECT_EQ(left.bFromRoom, 1u);
}

// In the enterprise room an occupant's presence stands for the user's
// presence everywhere: an occupant the room reports no real JID of (its
// nickname is anyone's to choose) is ignored; one with a real JID is that
// user, whatever his nickname.
TEST_F(ChatroomPresenceTest, EnterpriseRoomOccupantWithoutARealJidIsIgnored) {
  AddRoom(ROOM_STATE_AVAILABLE, ROOM_KIND_ENTERPRISE);
  const std::string anonymous =
      "<presence from='room1@conference.localhost/bob@localhost/pc' xml:lang='en' to='alice@localhost/desk' "
      "id='7f3c21aa'><show>dnd</show><occupant-id xmlns='urn:xmpp:occupant-id:0' id='Qm9iTm90'/>"
      "<x xmlns='http://jabber.org/protocol/muc#user'><item role='participant' affiliation='none'/></x></presence>";
  EXPECT_TRUE(Handle(anonymous));
  EXPECT_TRUE(Events("notify", ON_FRIEND_PRESENCE).empty());
  EXPECT_TRUE(Room()->participants.empty());
  EXPECT_TRUE(Sent().empty());

  const std::string named =
      "<presence from='room1@conference.localhost/mallory' xml:lang='en' to='alice@localhost/desk' id='7f3c21ab'>"
      "<occupant-id xmlns='urn:xmpp:occupant-id:0' id='Q2Fyb2wx'/><x xmlns='http://jabber.org/protocol/muc#user'>"
      "<item role='participant' affiliation='member' jid='carol@localhost/pc'/></x></presence>";
  EXPECT_TRUE(Handle(named));
  const auto presences = Events("notify", ON_FRIEND_PRESENCE);
  ASSERT_EQ(presences.size(), 1u);
  const auto carol = As<TFriendPresenceInfo>(presences[0]);
  EXPECT_EQ(Text(carol.jid.node), "carol");
  EXPECT_EQ(Text(carol.jid.resource), "pc");
  EXPECT_EQ(carol.bFromRoom, 1u);
}

TEST_F(ChatroomPresenceTest, OwnEntryAffiliationChange) {
  struct Row {
    const char* name;
    uint32_t kind;
    bool own_entry;
    uint32_t subject_handled;
    int32_t previous;
    std::string affiliation;
    bool asked_now;
    bool posted;
  };
  const Row rows[] = {
      {"made admin after the subject", ROOM_KIND_CHAT, true, 1, ROOM_AFFILIATION_MEMBER, "admin", true, false},
      {"owner made member before the subject", ROOM_KIND_CHAT, true, 0, ROOM_AFFILIATION_OWNER, "member", false,
       true},
      {"meeting room", ROOM_KIND_MEETING, true, 1, ROOM_AFFILIATION_MEMBER, "admin", false, false},
      {"no own occupant entry", ROOM_KIND_CHAT, false, 0, ROOM_AFFILIATION_MEMBER, "admin", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    TRoomRecord* room = AddRoom(ROOM_STATE_AVAILABLE, row.kind, 0, row.previous);
    room->bSubjectHandled = row.subject_handled;
    if (row.own_entry) {
      auto* own = new TRoomParticipant();
      std::strcpy(own->jid.node, "alice");
      std::strcpy(own->jid.domain, "localhost");
      std::strcpy(own->jid.resource, "desk");
      own->bSelf = 1;
      own->nAffiliation = row.previous;
      room->participants.push_back(own);
    }
    // The own entry as a moderator's client shows it: no status 110.
    const std::string stanza =
        "<presence from='room1@conference.localhost/alice@localhost/desk' to='alice@localhost/desk'>"
        "<x xmlns='http://jabber.org/protocol/muc#user'><item role='moderator' affiliation='" +
        row.affiliation + "' jid='alice@localhost/desk'/></x></presence>";
    EXPECT_TRUE(Handle(stanza));
    const int32_t now = GetAffiliationType(row.affiliation.c_str());
    const auto changed = Events("notify", ON_ROOM_AFFILIATION_CHANGED);
    ASSERT_EQ(changed.size(), 1u);
    const auto info = As<TRoomAffiliationInfo>(changed[0]);
    EXPECT_EQ(info.hRoom, reinterpret_cast<uint64_t>(room));
    EXPECT_EQ(info.nPrevious, row.previous);
    EXPECT_EQ(info.nNew, now);
    EXPECT_EQ(room->nAffiliation, now);
    if (row.own_entry) {
      EXPECT_EQ(room->participants[0]->nAffiliation, row.kind == ROOM_KIND_CHAT ? now : row.previous);
    } else {
      EXPECT_TRUE(room->participants.empty());
    }
    EXPECT_EQ(room->szMemberQueryId[0] != '\0', row.asked_now);
    EXPECT_EQ(Posted().size(), row.posted ? 1u : 0u);
    // The same affiliation again changes nothing.
    EXPECT_TRUE(Handle(stanza));
    EXPECT_EQ(Events("notify", ON_ROOM_AFFILIATION_CHANGED).size(), 1u);
    TearDown();
  }
}

// ---------------------------------------------------------------- malformed combinations

TEST_F(ChatroomPresenceTest, MalformedOwnPresencesAreTakenAsDepartures) {
  struct Row {
    const char* name;
    std::string stanza;
    uint32_t kind;
    uint32_t left;
    bool room_kept;
    bool rejoin;
  };
  std::string created_unavailable = kOwnCreated;
  created_unavailable.insert(created_unavailable.find(" xml:lang"), " type='unavailable'");
  const Row rows[] = {
      {"201 unavailable after a leave", created_unavailable, ROOM_KIND_CHAT, 1, false, false},
      {"201 unavailable, dropped", created_unavailable, ROOM_KIND_CHAT, 0, true, true},
      {"enterprise room unavailable after its leave", kOwnLeft, ROOM_KIND_ENTERPRISE, 1, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    TRoomRecord* room = AddRoom(ROOM_STATE_ON_PRESENCE, row.kind);
    room->bLeft = row.left;
    EXPECT_TRUE(Handle(row.stanza));
    EXPECT_EQ(Room() != nullptr, row.room_kept);
    if (row.room_kept) {
      EXPECT_EQ(room->dwState, ROOM_STATE_ON_PRESENCE);
      EXPECT_TRUE(room->participants.empty());
    }
    // No configuration form, no room presence, nothing reported.
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Events("notify").empty());
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), row.rejoin ? 1u : 0u);
    if (row.rejoin) {
      EXPECT_EQ(posted[0].id, XMPP_MSG_REJOIN_ROOM);
    }
    TearDown();
  }
}

TEST_F(ChatroomPresenceTest, EnterpriseRoomOwnPresenceMakesItAvailable) {
  TRoomRecord* room = AddRoom(ROOM_STATE_ON_PRESENCE, ROOM_KIND_ENTERPRISE);
  g_cJingleData.m_dwPresence = PRESENCE_AWAY;  // differs from what the room shows
  EXPECT_TRUE(Handle(OwnEntered("member", "participant")));
  EXPECT_EQ(room->dwState, ROOM_STATE_AVAILABLE);
  EXPECT_TRUE(room->participants.empty());
  EXPECT_TRUE(Events("notify").empty());
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_NE(Sent()[0].find("<show>away</show>"), std::string::npos) << Sent()[0];
  EXPECT_NE(Sent()[0].find("to=\"room1@conference.localhost/alice@localhost/desk\""), std::string::npos);
  g_cJingleData.m_dwPresence = PRESENCE_ONLINE;
}

// The status room another member has just created stays locked until its
// creator configured it; prosody refuses an entry meanwhile.
const std::string kEntryRoomLocked =
    "<presence from='room1@conference.localhost/alice@localhost/desk' type='error' to='alice@localhost/desk'>"
    "<error by='room1@conference.localhost' type='cancel'><item-not-found "
    "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/><text xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>"
    "This room is locked</text></error></presence>";

TEST_F(ChatroomPresenceTest, EnterpriseRoomNotThereYetIsEnteredAgain) {
  // Refused while locked: the record goes and the worker is asked to enter
  // again; nothing is reported.
  AddRoom(ROOM_STATE_ON_PRESENCE, ROOM_KIND_ENTERPRISE);
  EXPECT_TRUE(Handle(kEntryRoomLocked));
  EXPECT_EQ(Room(), nullptr);
  EXPECT_TRUE(Events("notify").empty());
  auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].id, EV_JINGLE_XMPP_ENTERENTERPRISEROOM_REQ);
  EXPECT_EQ(app_->m_dwEnterpriseEntryRetries, 1u);

  // Entered at last: the count starts again.
  TRoomRecord* room = AddRoom(ROOM_STATE_ON_PRESENCE, ROOM_KIND_ENTERPRISE);
  EXPECT_TRUE(Handle(OwnEntered("member", "participant")));
  EXPECT_EQ(room->dwState, ROOM_STATE_AVAILABLE);
  EXPECT_EQ(app_->m_dwEnterpriseEntryRetries, 0u);
  Posted();
}

TEST_F(ChatroomPresenceTest, EnterpriseRoomRefusalsThatLastEndTheEntry) {
  struct Row {
    const char* name;
    const std::string& stanza;
    uint32_t kind;
    uint32_t retries_before;
  };
  const Row rows[] = {
      {"another refusal of the status room", kEntryRefused, ROOM_KIND_ENTERPRISE, 0},
      {"a locked status room, the tries used up", kEntryRoomLocked, ROOM_KIND_ENTERPRISE, 30},
      {"a locked chat room", kEntryRoomLocked, ROOM_KIND_CHAT, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    app_->m_dwEnterpriseEntryRetries = row.retries_before;
    AddRoom(ROOM_STATE_ON_PRESENCE, row.kind);
    EXPECT_TRUE(Handle(row.stanza));
    EXPECT_EQ(Room(), nullptr);
    for (const PostedMsg& p : Posted()) EXPECT_NE(p.id, EV_JINGLE_XMPP_ENTERENTERPRISEROOM_REQ);
    EXPECT_EQ(app_->m_dwEnterpriseEntryRetries, row.retries_before);
    app_->m_dwEnterpriseEntryRetries = 0;
    TearDown();
  }
}

}  // namespace chatroom_presence_test

namespace road {
namespace chatroom_presence_road_test {

bool PrsRoadIsParticipant(const Notice& n, const std::string& node, int32_t kind) {
  if (n.id != ON_PARTICIPANT_PRESENCE || n.data.size() != sizeof(TRoomParticipantInfo)) return false;
  const auto info = n.As<TRoomParticipantInfo>();
  return std::string(info.jid.node) == node && info.nKind == kind;
}

TEST(ChatroomPresenceRoadTest, OccupantJoinsChangesLeavesAndIsRemoved) {
  xmpptest::Prosody& server = xmpptest::SharedProsody();
  ASSERT_TRUE(server.AddUser("prsalice", "prsalicepw"));
  ASSERT_TRUE(server.AddUser("prsbob", "prsbobpw"));
  Client client;
  ASSERT_TRUE(client.Init());
  ASSERT_TRUE(client.SignIn(Client::Settings("prsalice", "prsalicepw", server.Port(), "desk")));
  ASSERT_TRUE(Recorder::Get().NextId(ON_CHATROOM_SERVICE_AVAILABLE));
  // Ready (the sign-in's ready may reach the application before it is in
  // service, which drops it) and the saved rooms loaded: until then the
  // room's departures are not taken.
  ASSERT_EQ(LibJingleEx::SetReady(client.handle()), JINGLE_OK);
  ASSERT_TRUE(Recorder::Get().WaitUntil([] {
    JAutoLock lock;
    return g_cJingleData.IsReady() && g_cJingleData.m_bPersistentRoomsLoaded != 0;
  }));

  void* handle = nullptr;
  ASSERT_EQ(LibJingleEx::CreateUniqueRoom(client.handle(), &handle, "Road presence", 0), JINGLE_OK);
  auto created = Recorder::Get().NextId(ON_CREATE_UNIQUE_CHATROOM);
  ASSERT_TRUE(created);
  ASSERT_EQ(created->As<TRoomResultInfo>().nResult, 0);
  TRoomPair pair = {};
  ASSERT_EQ(LibJingleEx::GetRoomId(handle, &pair), JINGLE_OK);
  const std::string room = std::string(pair.roomId) + "@" + pair.service;

  JsonPeer bob;
  ASSERT_TRUE(bob.StartSlixmpp());
  ASSERT_TRUE(bob.Call(SlixLogin("prsbob@localhost/pc", "prsbobpw", server.Port()))["ok"].asBool());
  const TJidRecord bob_jid = JidOf("prsbob@localhost");
  const std::string nick = "prsbob@localhost/pc";
  auto invite_and_join = [&] {
    EXPECT_EQ(LibJingleEx::InviteParticipant(room.c_str(), &bob_jid), JINGLE_OK);
    EXPECT_TRUE(bob.WaitRoomEvent("room_invite", room));
    const Json::Value joined = bob.Call(xmpptest::SlixJoin(room, nick));
    EXPECT_TRUE(joined["ok"].asBool()) << joined;
  };

  // Joined, then away with a status text: reported as joined and changed.
  invite_and_join();
  auto joined = Recorder::Get().Next([](const Notice& n) { return PrsRoadIsParticipant(n, "prsbob", 1); });
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->As<TRoomParticipantInfo>().bSelf, 0u);
  EXPECT_EQ(joined->As<TRoomParticipantInfo>().dwBestPresence, static_cast<uint32_t>(PRESENCE_ONLINE));
  EXPECT_EQ(std::string(joined->As<TRoomParticipantInfo>().jid.resource), "pc");
  Json::Value away = Cmd("presence");
  away["to"] = room + "/" + nick;
  away["show"] = "away";
  away["status"] = "lunch";
  bob.Call(away);
  auto changed = Recorder::Get().Next([](const Notice& n) { return PrsRoadIsParticipant(n, "prsbob", 2); });
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->As<TRoomParticipantInfo>().dwBestPresence, static_cast<uint32_t>(PRESENCE_AWAY));
  EXPECT_NE(changed->As<TRoomParticipantInfo>().pStatus, 0u);

  // Left on his own: reported as left, and the owner takes his membership,
  // so that the members-only room refuses him now.
  Json::Value leave = Cmd("leave");
  leave["room"] = room;
  bob.Call(leave);
  auto left = Recorder::Get().Next([](const Notice& n) { return PrsRoadIsParticipant(n, "prsbob", 0); });
  ASSERT_TRUE(left);
  EXPECT_EQ(left->As<TRoomParticipantInfo>().dwBestPresence, 0u);
  // The revocation went out with the report; a server ping sent behind it
  // is answered once the server has handled it.
  const size_t log_at = Recorder::Get().LogSize();
  ASSERT_EQ(LibJingleEx::SendPing(client.handle()), JINGLE_OK);
  ASSERT_TRUE(Recorder::Get().WaitLogAt("] answered, missed count reset", 20s, log_at));
  const Json::Value refused = bob.Call(xmpptest::SlixJoin(room, nick));
  EXPECT_FALSE(refused["ok"].asBool()) << refused;
  EXPECT_EQ(refused["condition"].asString(), "registration-required") << refused;

  // Invited again and removed by the owner: reported as removed.
  invite_and_join();
  ASSERT_TRUE(Recorder::Get().Next([](const Notice& n) { return PrsRoadIsParticipant(n, "prsbob", 1); }));
  ASSERT_EQ(LibJingleEx::KickRoomMember(room.c_str(), &bob_jid), JINGLE_OK);
  auto removed = Recorder::Get().Next([](const Notice& n) { return PrsRoadIsParticipant(n, "prsbob", 3); });
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->As<TRoomParticipantInfo>().dwAffiliation, static_cast<uint32_t>(ROOM_AFFILIATION_NONE));
  EXPECT_TRUE(bob.WaitRoomEvent("room_presence", room, [](const Json::Value& v) {
    return v["type"] == "unavailable" && v["codes"].isArray() && !v["codes"].empty();
  }));

  // The user leaves the ordinary room: the record goes, nothing is reported
  // for the user.
  // The leave raises nothing and logs nothing, and the wait looks at the
  // client data only when the client reports or logs something: a server
  // ping sent behind the leave is answered behind the room's confirmation,
  // and its answer is logged once that confirmation has been handled.
  const size_t reports = Recorder::Get().Count(ON_PARTICIPANT_PRESENCE);
  ASSERT_EQ(LibJingleEx::QuitRoom(room.c_str()), JINGLE_OK);
  ASSERT_EQ(LibJingleEx::SendPing(client.handle()), JINGLE_OK);
  EXPECT_TRUE(Recorder::Get().WaitUntil([&] {
    JAutoLock lock;
    return g_cJingleData.FindRoomByJid(pair.roomId, pair.service) == nullptr;
  }));
  EXPECT_EQ(Recorder::Get().Count(ON_PARTICIPANT_PRESENCE), reports);
  client.Teardown();
}

// The organization's status room just made by another member is locked
// until he has configured it: our entry is refused at first and made again
// until the room takes it, with the presence of that moment.
TEST(ChatroomPresenceRoadTest, StatusRoomStillLockedByItsCreatorIsEnteredOnceConfigured) {
  xmpptest::Prosody& server = xmpptest::SharedProsody();
  ASSERT_TRUE(server.AddUser("prslockalice", "prslockalicepw"));
  ASSERT_TRUE(server.AddUser("prslockbob", "prslockbobpw"));
  Client client;
  ASSERT_TRUE(client.Init());
  ASSERT_TRUE(client.SignIn(Client::Settings("prslockalice", "prslockalicepw", server.Port(), "desk")));
  ASSERT_TRUE(Recorder::Get().NextId(ON_CHATROOM_SERVICE_AVAILABLE));

  // bob makes the room and leaves it unconfigured (locked).
  const std::string room = std::string("prslockstatus@") + xmpptest::Prosody::kConference;
  JsonPeer bob;
  ASSERT_TRUE(bob.StartSlixmpp());
  ASSERT_TRUE(bob.Call(SlixLogin("prslockbob@localhost/pc", "prslockbobpw", server.Port()))["ok"].asBool());
  const Json::Value made = bob.Call(xmpptest::SlixJoin(room, "prslockbob@localhost/pc"));
  ASSERT_TRUE(made["codes"].isArray()) << made;
  ASSERT_TRUE(std::any_of(made["codes"].begin(), made["codes"].end(),
                          [](const Json::Value& c) { return c.asInt() == 201; }))
      << made;

  const size_t log_at = Recorder::Get().LogSize();
  ASSERT_EQ(LibJingleEx::EnterEnterpriseStatusRoom(client.handle(), "prslockstatus"), JINGLE_OK);
  ASSERT_TRUE(Recorder::Get().WaitLogAt("refused the entry (item-not-found), entering again", 20s, log_at));
  ASSERT_EQ(LibJingleEx::SetStatus(client.handle(), PRESENCE_AWAY, 0, 0, 1), JINGLE_OK);

  // Configured: the next entry gets in, and bob sees us there as away.
  Json::Value configure = Cmd("configure");
  configure["room"] = room;
  configure["fields"]["muc#roomconfig_whois"] = "anyone";
  ASSERT_TRUE(bob.Call(configure)["ok"].asBool());
  EXPECT_TRUE(bob.WaitRoomEvent(
      "room_presence", room,
      [](const Json::Value& v) {
        return v["nick"].asString() == "prslockalice@localhost/desk" && v["type"].asString() != "unavailable" &&
               v["show"].asString() == "away";
      },
      60s));
  // The client takes the room's answer to the entry without reporting or
  // logging anything, and bob may hear of us before our client has read
  // that answer. The room answered before bob heard of us, so the answer to
  // a server ping sent now comes behind it on our stream: once that answer
  // is logged, the entry has been handled.
  const size_t ping_at = Recorder::Get().LogSize();
  ASSERT_EQ(LibJingleEx::SendPing(client.handle()), JINGLE_OK);
  ASSERT_TRUE(Recorder::Get().WaitLogAt("] answered, missed count reset", 20s, ping_at));
  {
    JAutoLock lock;
    const TRoomRecord* entered = g_cJingleData.FindRoomByJid("prslockstatus", xmpptest::Prosody::kConference);
    ASSERT_NE(entered, nullptr);
    EXPECT_EQ(entered->dwState, ROOM_STATE_AVAILABLE);
  }
  client.Teardown();
}

}  // namespace chatroom_presence_road_test
}  // namespace road
