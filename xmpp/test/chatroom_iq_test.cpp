// The chat-room task's iq side on a client that is not connected: the
// unique room name, the configuration form and its result, the member
// lists. Stanzas are written as prosody sends them (a unique name of 24
// characters, an empty result for the form, one muc#admin list per
// affiliation); what the task sends is caught by the task sink and what it
// raises by the notification callback.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "task/xmpproomtasks.h"
#include "task/xmpptasks.h"
#include "task_events.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"

namespace chatroom_iq_test {

using buzz::XmlElement;
using tasktest::Event;
using tasktest::g_events;

// The client's conference JID, the domain of each room record and the expected szService come from
// this constant, while the stanza literals spell the same host out. A change here has to be made
// in those literals too, or the sender checks would turn the answers away.
constexpr const char* kService = "conference.localhost";
constexpr const char* kUnique = "qgyp_cqe1mzdu8lfr1-fukfy";  // what prosody's muc_unique gives

// Puts the client namespace on the root element by cutting the text right after the tag name: "<iq
// type='result'>" is cut at 3 and becomes "<iq xmlns='jabber:client' type='result'>". The name
// must be followed by a space or a '>', and the root must not already carry an xmlns. Besides
// incoming stanzas, it reads back the text caught by the sink, so that a test can look at elements
// instead of characters.
std::unique_ptr<XmlElement> CrtStanza(const std::string& body) {
  const size_t space = body.find_first_of(" >");
  std::unique_ptr<XmlElement> e(
      XmlElement::ForStr(body.substr(0, space) + " xmlns='jabber:client'" + body.substr(space)));
  // A failed parse is recorded here but does not end the test, so null can still reach the caller.
  // Callers that dereference the result assert on it first.
  EXPECT_NE(e, nullptr) << body;
  return e;
}

// Reads a fixed-size text field. The limit of 64 keeps the read inside a 64-byte field even when
// it is full and has no terminator; a shorter field passed here has to be terminated.
std::string Field(const char* text) { return std::string(text, strnlen(text, 64)); }

// The member items of a notification (ON_ROOM_ROSTER_ADDED / _DELETED).
std::vector<std::string> RosterNodes(const Event& e) {
  // The notification is one flat block: a head of kRoomRosterHeadLen bytes followed by 200 bytes
  // per member. A block too short for the head gives an empty list, so the caller's comparison
  // with the expected names fails instead of reading past the end.
  std::vector<std::string> nodes;
  if (e.data.size() < kRoomRosterHeadLen) return nodes;
  uint64_t count = 0;
  // The count follows an 8-byte room handle and two 64-byte texts, the room id at 8 and the
  // service at 72: 8 + 64 + 64 = 136. It is copied out because the byte buffer promises no
  // alignment for a 64-bit read.
  std::memcpy(&count, e.data.data() + 136, sizeof count);
  // The block must have no slack: two members mean exactly the head plus 400 bytes.
  EXPECT_EQ(e.data.size(), kRoomRosterHeadLen + 200 * count);
  // The size check above does not stop the function, so the loop is bounded by the real size as
  // well. With a count of 3 but only 400 bytes after the head, it reads two items and ends.
  for (uint64_t i = 0; i < count && kRoomRosterHeadLen + 200 * (i + 1) <= e.data.size(); ++i) {
    TRoomMemberItem item;
    std::memcpy(&item, e.data.data() + kRoomRosterHeadLen + 200 * i, sizeof item);
    nodes.push_back(Field(item.jid.node));
  }
  return nodes;
}

// Drives the task by hand: a test puts a room record into the global data, passes a stanza to
// Handle and then looks at the record and at the recorded events. Nothing reaches a network,
// because the sink and the callback only append to g_events. The global data outlives each test,
// which is why SetUp and TearDown both clear it.
class ChatRoomIqTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // g_cJingleData is shared by the whole process, so the session and the lists are emptied
    // before this test's own values go in. Presence is set after the reset; online is what makes
    // the entry presence go out without a show element.
    g_cJingleData.ResetSession();
    g_cJingleData.ClearLists();
    g_cJingleData.m_dwPresence = PRESENCE_ONLINE;
    {
      std::lock_guard<std::mutex> lock(tasktest::g_mutex);
      g_events.clear();
    }
    buzz::SetTaskStanzaSinkForTesting(tasktest::OnSend);
    // The previous callback is kept so that TearDown can put it back. This also lets a test set
    // g_pfnOnMessage to null without affecting the tests that run after it.
    saved_notify_ = g_pfnOnMessage;
    g_pfnOnMessage = tasktest::OnNotify;
    TJidRecord self = {};
    std::strcpy(self.node, "alice");
    std::strcpy(self.domain, "localhost");
    std::strcpy(self.resource, "desk");
    // The own JID becomes alice@localhost/desk. The tests expect this full JID as the nickname in
    // the room, its bare form as the address for the other clients, and its node as the mark of
    // the own entry in a member list.
    g_cJingleData.SetSelfJid(self);
    app_ = std::make_unique<CXmppApp>();  // not started
    client_ = new buzz::XmppClient(&runner_);
    client_->SetXmppApp(app_.get());
    client_->SetConferenceJid(kService);
    task_ = new buzz::XmppChatRoomTask(client_);
  }
  void TearDown() override {
    buzz::SetTaskStanzaSinkForTesting(nullptr);
    g_pfnOnMessage = saved_notify_;
    g_cJingleData.ClearLists();
    g_cJingleData.ResetSession();
    app_->Clear(nullptr);
  }
  // Returns a copy, so a test can walk the events without holding the mutex. The id narrows
  // notifications only, and 0 stands for any id: Events("notify") gives all notifications, while
  // for "send" the id is ignored.
  std::vector<Event> Events(const std::string& kind, uint32_t id = 0) {
    // Several tests call this while they hold JAutoLock, so the order is the data lock first and
    // this mutex second. Code that took them the other way round on another thread could deadlock.
    std::lock_guard<std::mutex> lock(tasktest::g_mutex);
    std::vector<Event> out;
    for (const Event& e : g_events) {
      if (e.kind == kind && (kind != "notify" || id == 0 || e.id == id)) out.push_back(e);
    }
    return out;
  }
  // Tests that loop over a table call this for each case, since their expected counts of sent
  // stanzas and notifications start from zero each time.
  void ClearEvents() {
    std::lock_guard<std::mutex> lock(tasktest::g_mutex);
    g_events.clear();
  }
  // Adds a room as if the earlier steps had already happened: the state says which answer it waits
  // for and the pending id which iq that answer must carry. An empty pending id is a room with no
  // such request open. The pointer refers to the record in the global list, so it must not be
  // dereferenced after ClearLists or after the task has dropped the room.
  static TRoomRecord* Room(const char* room_id, uint32_t state, uint32_t kind, uint32_t persistent,
                           const char* pending = "") {
    JAutoLock lock;
    TRoomRecord* room = g_cJingleData.AddRoom(nullptr, persistent, state, kind, 0);
    EXPECT_NE(room, nullptr);
    CopyXmppText(room_id, room->roomJid.node, sizeof room->roomJid.node);
    CopyXmppText(kService, room->roomJid.domain, sizeof room->roomJid.domain);
    CopyXmppText(pending, room->szPendingRequestId, sizeof room->szPendingRequestId);
    return room;
  }
  // Compares addresses only and never reads through the argument, so it can be asked about a
  // record that has already been removed.
  static bool Exists(const TRoomRecord* room) {
    JAutoLock lock;
    for (const TRoomRecord* r : g_cJingleData.m_Rooms) {
      if (r == room) return true;
    }
    return false;
  }
  // True means the task consumed the stanza; false means it was left for others, which does not
  // rule out that the task took data from it, as the member lists show. Text that does not parse
  // also gives false, but CrtStanza has recorded a failure by then, so an EXPECT_FALSE cannot pass
  // on a mistyped stanza.
  bool Handle(const std::string& text) {
    auto stanza = CrtStanza(text);
    return stanza != nullptr && task_->HandleStanza(stanza.get());
  }

  tasktest::TestRunner runner_;
  std::unique_ptr<CXmppApp> app_;
  buzz::XmppClient* client_ = nullptr;       // owned by the runner
  buzz::XmppChatRoomTask* task_ = nullptr;  // owned by the client
  PfnOnMessage saved_notify_ = nullptr;
};

// ---------------------------------------------------------------- dispatch

TEST_F(ChatRoomIqTest, OnlyIqAndPresenceAreLookedAt) {
  // Both stanzas carry the id this room waits for and come from the service, so a matching id
  // alone must not be enough: the first has the right payload in the wrong kind of stanza, the
  // second is an iq with a foreign query.
  Room("r1", ROOM_STATE_ON_QUERY_ID, ROOM_KIND_CHAT, 0, "greenaaaaaaaa");
  EXPECT_FALSE(Handle("<message from='conference.localhost' id='greenaaaaaaaa'>"
                      "<unique xmlns='http://jabber.org/protocol/muc#unique'>x</unique></message>"));
  EXPECT_FALSE(Handle("<iq type='result' from='conference.localhost' id='greenaaaaaaaa'>"
                      "<query xmlns='jabber:iq:roster'/></iq>"));
  EXPECT_TRUE(Events("send").empty());
}

// ---------------------------------------------------------------- unique name

TEST_F(ChatRoomIqTest, UniqueNameEntersTheRoomWithoutHistory) {
  // The room starts without a node, since its name is what the query asks for. The result supplies
  // the name, moves the state on and triggers the entry presence, all within the one Handle call.
  TRoomRecord* room = Room("", ROOM_STATE_ON_QUERY_ID, ROOM_KIND_CHAT, 0, "greenaaaaaaaa");
  EXPECT_TRUE(Handle(std::string("<iq type='result' from='conference.localhost' to='alice@localhost/desk'"
                                 " id='greenaaaaaaaa'><unique xmlns='http://jabber.org/protocol/muc#unique'>") +
                     kUnique + "</unique></iq>"));
  {
    JAutoLock lock;
    EXPECT_EQ(room->dwState, ROOM_STATE_ON_PRESENCE);
    EXPECT_EQ(Field(room->roomJid.node), kUnique);
  }
  const auto sent = Events("send");
  ASSERT_EQ(sent.size(), 1u);
  auto presence = CrtStanza(sent[0].text);
  ASSERT_NE(presence, nullptr) << sent[0].text;
  EXPECT_EQ(presence->Name(), buzz::QN_PRESENCE);
  // The nickname is the full own JID, so the address holds two slashes. The resource begins after
  // the first one and is "alice@localhost/desk" as a whole.
  EXPECT_EQ(presence->Attr(buzz::QN_TO), std::string(kUnique) + "@conference.localhost/alice@localhost/desk");
  EXPECT_EQ(presence->TextNamed(buzz::QN_PRIORITY), "1");
  EXPECT_EQ(presence->FirstNamed(buzz::QN_SHOW), nullptr) << "available has no show";
  const XmlElement* x = presence->FirstNamed(buzz::QName(NS_MUC, "x"));
  ASSERT_NE(x, nullptr) << sent[0].text;
  const XmlElement* history = x->FirstNamed(buzz::QName("http://jabber.org/protocol/muc", "history"));
  ASSERT_NE(history, nullptr) << sent[0].text;
  EXPECT_EQ(history->Attr(buzz::QName("", "maxstanzas")), "0");
  // The element lookup above proves the namespace; this proves how it is written. The history
  // element has no xmlns of its own and inherits the one of the enclosing x.
  EXPECT_NE(sent[0].text.find("<history maxstanzas=\"0\"/>"), std::string::npos) << sent[0].text;
  // Entering is not yet success: the creation is reported only after the configuration form has
  // been answered.
  EXPECT_TRUE(Events("notify").empty());
}

TEST_F(ChatRoomIqTest, UniqueResultsThatAreNotConsumed) {
  struct Case {
    const char* name;
    uint32_t state;
    const char* stanza;
  };
  // Each row departs from the accepted exchange in one respect: the iq type, the room's state, the
  // id, or the sender. A row that starts to be consumed therefore points at the one check that no
  // longer holds.
  const std::vector<Case> cases = {
      {"an error reply", ROOM_STATE_ON_QUERY_ID,
       "<iq type='error' from='conference.localhost' id='greenaaaaaaaa'><unique "
       "xmlns='http://jabber.org/protocol/muc#unique'/><error type='cancel'><service-unavailable "
       "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>"},
      {"the room moved on (a second result)", ROOM_STATE_ON_PRESENCE,
       "<iq type='result' from='conference.localhost' id='greenaaaaaaaa'><unique "
       "xmlns='http://jabber.org/protocol/muc#unique'>second</unique></iq>"},
      {"an id no room waits for", ROOM_STATE_ON_QUERY_ID,
       "<iq type='result' from='conference.localhost' id='greenzzzzzzzz'><unique "
       "xmlns='http://jabber.org/protocol/muc#unique'>other</unique></iq>"},
      {"from a user, not the service asked", ROOM_STATE_ON_QUERY_ID,
       "<iq type='result' from='mallory@localhost/pc' id='greenaaaaaaaa'><unique "
       "xmlns='http://jabber.org/protocol/muc#unique'>taken</unique></iq>"},
      {"from an occupant of a room on the service", ROOM_STATE_ON_QUERY_ID,
       "<iq type='result' from='room@conference.localhost/mallory' id='greenaaaaaaaa'><unique "
       "xmlns='http://jabber.org/protocol/muc#unique'>taken</unique></iq>"},
      {"from another service", ROOM_STATE_ON_QUERY_ID,
       "<iq type='result' from='conference.example.org' id='greenaaaaaaaa'><unique "
       "xmlns='http://jabber.org/protocol/muc#unique'>taken</unique></iq>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_cJingleData.ClearLists();
    ClearEvents();
    // The node is preset to "before" so that a name taken over by mistake would show, which an
    // empty node and an ignored result could not tell apart as clearly.
    TRoomRecord* room = Room("before", c.state, ROOM_KIND_CHAT, 0, "greenaaaaaaaa");
    EXPECT_FALSE(Handle(c.stanza));
    JAutoLock lock;
    EXPECT_EQ(room->dwState, c.state);
    EXPECT_EQ(Field(room->roomJid.node), "before");
    EXPECT_TRUE(Events("send").empty());
    EXPECT_TRUE(Events("notify").empty());
  }
}

TEST_F(ChatRoomIqTest, UniqueNameTheRoomIdCannotHoldFailsTheCreation) {
  struct Case {
    size_t length;
    bool refused;
  };
  // The lengths sit on both sides of the limit. 63 characters and the terminator fill 64 bytes and
  // are accepted; 64 characters leave no room for the terminator and are refused. 200 shows that a
  // name far over the limit ends the same way.
  for (const Case& c : std::vector<Case>{{63, false}, {64, true}, {200, true}}) {
    SCOPED_TRACE(c.length);
    g_cJingleData.ClearLists();
    ClearEvents();
    TRoomRecord* room = Room("", ROOM_STATE_ON_QUERY_ID, ROOM_KIND_CHAT, 0, "greenaaaaaaaa");
    const std::string name(c.length, 'u');
    EXPECT_TRUE(Handle("<iq type='result' from='conference.localhost' id='greenaaaaaaaa'><unique "
                       "xmlns='http://jabber.org/protocol/muc#unique'>" +
                       name + "</unique></iq>"));
    if (!c.refused) {
      JAutoLock lock;
      EXPECT_EQ(Field(room->roomJid.node), name);
      EXPECT_EQ(room->dwState, ROOM_STATE_ON_PRESENCE);
      EXPECT_TRUE(Events("notify").empty());
      continue;
    }
    // The refused room is taken off the list, so from here on the pointer serves only as a value
    // to compare, never to read through.
    EXPECT_FALSE(Exists(room));
    EXPECT_TRUE(Events("send").empty()) << "no presence to a cut name";
    const auto results = Events("notify", ON_CREATE_UNIQUE_CHATROOM);
    ASSERT_EQ(results.size(), 1u);
    const auto info = tasktest::As<TRoomResultInfo>(results[0]);
    // The handle in a notification is the address of the record as a 64-bit number. It still
    // identifies the room to the receiver although the record is gone; nResult is -1 here and 0
    // when a creation succeeds.
    EXPECT_EQ(info.hRoom, reinterpret_cast<uint64_t>(room));
    EXPECT_EQ(info.nResult, -1);
    EXPECT_STREQ(info.szService, kService);
  }
}

// ---------------------------------------------------------------- configuration form

// The `var`s of the form's fields, in order, with their values.
std::vector<std::string> FormFields(const XmlElement* iq) {
  std::vector<std::string> fields;
  const XmlElement* query = iq->FirstNamed(buzz::QName(NS_MUC_OWNER, "query"));
  // A form without its query or its x element gives an empty list rather than a crash, and the
  // caller's comparison then fails and prints the stanza.
  if (query == nullptr) return fields;
  const XmlElement* x = query->FirstNamed(buzz::QName(NS_XDATA, "x"));
  if (x == nullptr) return fields;
  EXPECT_EQ(x->Attr(buzz::QN_TYPE), "submit");
  for (const XmlElement* f = x->FirstElement(); f != nullptr; f = f->NextElement()) {
    EXPECT_EQ(f->Name(), buzz::QName(NS_XDATA, "field"));
    // Each field becomes one line of text, with type and label added only when the attributes
    // exist, so that a missing and an unexpected attribute both show in the comparison. A boolean
    // field reads "muc#roomconfig_persistentroom=1 (boolean) [Make room persistent]".
    std::string row = f->Attr(buzz::QName("", "var")) + "=" + f->TextNamed(buzz::QName(NS_XDATA, "value"));
    if (f->HasAttr(buzz::QName("", "type"))) row += " (" + f->Attr(buzz::QName("", "type")) + ")";
    if (f->HasAttr(buzz::QName("", "label"))) row += " [" + f->Attr(buzz::QName("", "label")) + "]";
    fields.push_back(row);
  }
  return fields;
}

TEST_F(ChatRoomIqTest, ConfigurationFormFieldsByRoomType) {
  const std::string kType = "FORM_TYPE=http://jabber.org/protocol/muc#roomconfig";
  const std::string kWhois = "muc#roomconfig_whois=anyone";
  const std::string kMembers = "muc#roomconfig_membersonly=1";
  const std::string kPersistent = "muc#roomconfig_persistentroom=1 (boolean) [Make room persistent]";
  struct Case {
    const char* name;
    uint32_t kind;
    uint32_t persistent;
    const char* room_name;
    std::vector<std::string> fields;
    bool subject;
  };
  // The rows show what decides each field. The room name is sent only when there is one, the
  // persistent flag only for persistent rooms. Members-only is left out for the temporary meeting
  // room and the enterprise room, yet the persistent meeting room has it. Only the two chat rooms
  // are followed by a subject message. The order of the fields counts, because the lists are
  // compared as vectors.
  const std::vector<Case> cases = {
      {"temporary room with a name", ROOM_KIND_CHAT, 0, "Team",
       {kType, "muc#roomconfig_roomname=Team (text-single) [Room title]", kWhois, kMembers}, true},
      {"persistent room without a name", ROOM_KIND_CHAT, 1, "", {kType, kPersistent, kWhois, kMembers}, true},
      {"meeting room", ROOM_KIND_MEETING, 0, "", {kType, kWhois}, false},
      {"persistent meeting room", ROOM_KIND_MEETING, 1, "", {kType, kPersistent, kWhois, kMembers}, false},
      {"enterprise room", ROOM_KIND_ENTERPRISE, 0, "", {kType, kWhois, "muc#roomconfig_maxusers=100000"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_cJingleData.ClearLists();
    ClearEvents();
    TRoomRecord* room = Room(kUnique, ROOM_STATE_ON_PRESENCE, c.kind, c.persistent, "greenaaaaaaaa");
    CopyXmppText(c.room_name, room->szRoomName, sizeof room->szRoomName);
    TJidRecord sender = {};
    // The sender is the occupant address from the presence: the node is the room and the resource
    // is the nickname. The nickname the room record ends up with, checked below, is this resource.
    Str2Jid((std::string(kUnique) + "@conference.localhost/alice@localhost/desk").c_str(), &sender);
    // The item is the one the room puts into the user's own presence; its affiliation='owner' is
    // what the record must hold afterwards as ROOM_AFFILIATION_OWNER.
    auto item = CrtStanza("<item role='moderator' jid='alice@localhost/desk' affiliation='owner'/>");
    task_->SendRoomConfigForm(room, sender, item.get());
    const auto sent = Events("send");
    ASSERT_EQ(sent.size(), c.subject ? 2u : 1u);
    auto iq = CrtStanza(sent[0].text);
    ASSERT_NE(iq, nullptr);
    EXPECT_EQ(iq->Attr(buzz::QN_TYPE), "set");
    EXPECT_EQ(iq->Attr(buzz::QN_TO), std::string(kUnique) + "@conference.localhost");
    // rfind with position 0 can match only at the start, so this is a prefix test. The rest of the
    // id differs from request to request.
    EXPECT_EQ(iq->Attr(buzz::QN_ID).rfind("green", 0), 0u);
    EXPECT_EQ(FormFields(iq.get()), c.fields) << sent[0].text;
    // The fields are the data form's: a server refuses a form whose fields
    // are in no namespace ("Form is not of type room configuration").
    EXPECT_NE(sent[0].text.find("<x xmlns=\"jabber:x:data\" type=\"submit\"><field var=\"FORM_TYPE\"><value>"),
              std::string::npos)
        << sent[0].text;
    // An empty xmlns would take an element out of the namespace of its parent, so it must not
    // appear anywhere in the stanza.
    EXPECT_EQ(sent[0].text.find("xmlns=\"\""), std::string::npos) << sent[0].text;
    {
      JAutoLock lock;
      // The id of the sent form replaces the earlier "greenaaaaaaaa" in the record. The result is
      // matched by this stored id, so if the two differed the room would stay in
      // ROOM_STATE_ON_CONFIG.
      EXPECT_EQ(Field(room->szPendingRequestId), iq->Attr(buzz::QN_ID));
      EXPECT_EQ(room->dwState, ROOM_STATE_ON_CONFIG);
      EXPECT_EQ(room->nAffiliation, ROOM_AFFILIATION_OWNER);
      EXPECT_STREQ(room->szNick, "alice@localhost/desk");
    }
    if (c.subject) {
      auto message = CrtStanza(sent[1].text);
      ASSERT_NE(message, nullptr);
      EXPECT_EQ(message->Name(), buzz::QN_MESSAGE);
      EXPECT_EQ(message->Attr(buzz::QN_TYPE), "groupchat");
      EXPECT_EQ(message->Attr(buzz::QN_TO), std::string(kUnique) + "@conference.localhost");
      EXPECT_EQ(message->Attr(buzz::QN_ID).size(), 8u);
      const XmlElement* subject = message->FirstNamed(buzz::QN_SUBJECT);
      // The subject element has to be there although its text is empty: in a groupchat message an
      // empty subject element clears the subject, while a missing one says nothing about it.
      ASSERT_NE(subject, nullptr);
      EXPECT_EQ(subject->BodyText(), "");
    }
  }
}

TEST_F(ChatRoomIqTest, ConfigurationResultMakesTheRoomReady) {
  struct Case {
    const char* name;
    uint32_t kind;
    uint32_t persistent;
    const char* payload;  // inside the result (prosody sends none)
    bool notified;
  };
  // The payload makes no difference: the result is recognised by id, sender and state, so an empty
  // one counts as much as one with an owner query. The enterprise room becomes available and sends
  // its presence like the others, but raises no notification.
  const std::vector<Case> cases = {
      {"temporary room, empty result", ROOM_KIND_CHAT, 0, "", true},
      {"temporary room, owner query in the result", ROOM_KIND_CHAT, 0,
       "<query xmlns='http://jabber.org/protocol/muc#owner'/>", true},
      {"enterprise room", ROOM_KIND_ENTERPRISE, 0, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_cJingleData.ClearLists();
    ClearEvents();
    TRoomRecord* room = Room(kUnique, ROOM_STATE_ON_CONFIG, c.kind, c.persistent, "greenffffffff");
    // The form step, which normally stores the affiliation, is skipped here, so it is set by hand.
    // The participant notification has to report this value.
    room->nAffiliation = ROOM_AFFILIATION_OWNER;
    EXPECT_TRUE(Handle(std::string("<iq type='result' from='") + kUnique +
                       "@conference.localhost' to='alice@localhost/desk' id='greenffffffff'>" + c.payload + "</iq>"));
    {
      JAutoLock lock;
      EXPECT_EQ(room->dwState, ROOM_STATE_AVAILABLE);
    }
    const auto sent = Events("send");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].text.find("<presence"), std::string::npos) << sent[0].text;
    EXPECT_NE(sent[0].text.find(std::string("to=\"") + kUnique + "@conference.localhost/alice@localhost/desk\""),
              std::string::npos)
        << sent[0].text;
    const auto notes = Events("notify");
    if (!c.notified) {
      EXPECT_TRUE(notes.empty());
      continue;
    }
    // The order matters to the receiver: first the result that introduces the room and its handle,
    // then the user as a participant of that room.
    ASSERT_EQ(notes.size(), 2u);
    ASSERT_EQ(notes[0].id, ON_CREATE_UNIQUE_CHATROOM);
    const auto result = tasktest::As<TRoomResultInfo>(notes[0]);
    EXPECT_EQ(result.hRoom, reinterpret_cast<uint64_t>(room));
    EXPECT_EQ(result.nResult, 0);
    EXPECT_EQ(Field(result.szRoomId), kUnique);
    ASSERT_EQ(notes[1].id, ON_PARTICIPANT_PRESENCE);
    const auto self = tasktest::As<TRoomParticipantInfo>(notes[1]);
    EXPECT_EQ(self.hRoom, reinterpret_cast<uint64_t>(room));
    EXPECT_STREQ(self.jid.node, "alice");
    EXPECT_STREQ(self.jid.resource, "desk");
    EXPECT_EQ(self.pStatus, 0u);
    EXPECT_EQ(self.dwAffiliation, static_cast<uint32_t>(ROOM_AFFILIATION_OWNER));
    EXPECT_EQ(self.bSelf, 1u);
    EXPECT_EQ(self.nKind, 1);
    EXPECT_STREQ(self.szService, kService);
  }
}

TEST_F(ChatRoomIqTest, PersistentRoomIsSavedAndToldToTheOtherClients) {
  struct Case {
    const char* name;
    uint32_t loaded;
    bool saved;
  };
  // The two cases differ only in whether the stored list has been loaded. A private storage set
  // replaces what the server holds, so writing before the load would leave just this one room
  // there; until then the change is only flagged.
  for (const Case& c : std::vector<Case>{{"list loaded", 1, true}, {"list not loaded yet", 0, false}}) {
    SCOPED_TRACE(c.name);
    g_cJingleData.ClearLists();
    ClearEvents();
    {
      JAutoLock lock;
      g_cJingleData.m_bPersistentRoomsLoaded = c.loaded;
      // Cleared first, so that a 1 at the end can only come from handling this result.
      g_cJingleData.m_bPersistentRoomsChanged = 0;
    }
    Room("keep", ROOM_STATE_ON_CONFIG, ROOM_KIND_CHAT, 1, "greenffffffff");
    EXPECT_TRUE(Handle("<iq type='result' from='keep@conference.localhost' id='greenffffffff'/>"));
    const auto sent = Events("send");
    // The presence goes first, the message for the other clients second, and the write to private
    // storage, if the list is loaded, third. The indexes used below rest on this order.
    ASSERT_EQ(sent.size(), c.saved ? 3u : 2u);
    auto inner = CrtStanza(sent[1].text);
    ASSERT_NE(inner, nullptr);
    // The address is the bare JID, without "/desk", since the message is meant for the account's
    // other clients and not for this one.
    EXPECT_EQ(inner->Attr(buzz::QN_TO), "alice@localhost");
    EXPECT_EQ(inner->Attr(buzz::QN_TYPE), "inner");
    EXPECT_NE(sent[1].text.find("<operation xmlns=\"\" type=\"add persistent room\"><item id=\"keep\" "
                                "service=\"conference.localhost\"/></operation>"),
              std::string::npos)
        << sent[1].text;
    JAutoLock lock;
    // The room enters the local list in both cases; the loaded flag decides only whether that list
    // is written out at once.
    ASSERT_EQ(g_cJingleData.m_vPersistentRooms.size(), 1u);
    EXPECT_STREQ(g_cJingleData.m_vPersistentRooms[0].szRoomId, "keep");
    EXPECT_STREQ(g_cJingleData.m_vPersistentRooms[0].szService, kService);
    if (c.saved) {
      EXPECT_NE(sent[2].text.find("<query xmlns=\"jabber:iq:private\">"), std::string::npos) << sent[2].text;
      EXPECT_NE(sent[2].text.find("id=\"keep\" mucid=\"conference.localhost\""), std::string::npos) << sent[2].text;
      EXPECT_EQ(g_cJingleData.m_bPersistentRoomsChanged, 0u);
    } else {
      EXPECT_EQ(g_cJingleData.m_bPersistentRoomsChanged, 1u) << "written back once loaded";
    }
  }
}

// The form has one answer: the same result again (a replay, or the room
// answering twice) finds no request and neither reports the creation nor
// tells the other clients once more.
TEST_F(ChatRoomIqTest, ConfigurationResultIsTakenOnce) {
  {
    JAutoLock lock;
    g_cJingleData.m_bPersistentRoomsLoaded = 1;
  }
  TRoomRecord* room = Room("keep", ROOM_STATE_ON_CONFIG, ROOM_KIND_CHAT, 1, "greenffffffff");
  room->nAffiliation = ROOM_AFFILIATION_OWNER;
  const std::string result =
      "<iq type='result' from='keep@conference.localhost' to='alice@localhost/desk' id='greenffffffff'>"
      "<query xmlns='http://jabber.org/protocol/muc#owner'/></iq>";
  // The first pass clears the pending id and leaves ROOM_STATE_ON_CONFIG, so the identical stanza
  // finds nothing to answer the second time and is not consumed.
  EXPECT_TRUE(Handle(result));
  EXPECT_FALSE(Handle(result));
  EXPECT_EQ(Events("notify", ON_CREATE_UNIQUE_CHATROOM).size(), 1u);
  EXPECT_EQ(Events("notify", ON_PARTICIPANT_PRESENCE).size(), 1u);
  size_t added = 0;
  // Only stanzas with the "add persistent room" operation are counted, because the presence and
  // the storage write of the first pass are among the sent ones too.
  for (const Event& e : Events("send")) added += e.text.find("add persistent room") != std::string::npos ? 1 : 0;
  EXPECT_EQ(added, 1u);
  JAutoLock lock;
  EXPECT_EQ(room->szPendingRequestId[0], '\0');
  EXPECT_EQ(room->dwState, ROOM_STATE_AVAILABLE);
  EXPECT_EQ(g_cJingleData.m_vPersistentRooms.size(), 1u);
}

TEST_F(ChatRoomIqTest, ConfigurationResultOnlyFromTheRoomItself) {
  TRoomRecord* room = Room("keep", ROOM_STATE_ON_CONFIG, ROOM_KIND_CHAT, 0, "greenffffffff");
  // All four carry the right id and fail on the sender alone: an occupant of the room, another
  // room, the service itself, and a room of the same name on another host. Node and domain must
  // both match, and there must be no resource.
  for (const char* from : {"keep@conference.localhost/mallory", "other@conference.localhost", "conference.localhost",
                           "keep@conference.example.org"}) {
    SCOPED_TRACE(from);
    EXPECT_FALSE(Handle(std::string("<iq type='result' from='") + from + "' id='greenffffffff'/>"));
  }
  // An empty result for a room that is not waiting for its form.
  Room("idle", ROOM_STATE_AVAILABLE, ROOM_KIND_CHAT, 0, "greeneeeeeeee");
  EXPECT_FALSE(Handle("<iq type='result' from='idle@conference.localhost' id='greeneeeeeeee'/>"));
  JAutoLock lock;
  // A refused answer leaves the request open: the state has not moved, so the room's own result
  // could still be taken.
  EXPECT_EQ(room->dwState, ROOM_STATE_ON_CONFIG);
  EXPECT_TRUE(Events("send").empty());
  EXPECT_TRUE(Events("notify").empty());
}

// ---------------------------------------------------------------- member lists

// A muc#admin result from the room with members named <prefix>0, <prefix>1...
std::string AdminResult(const std::string& room, const std::string& id, const std::string& affiliation,
                        const std::string& prefix, int count, const std::string& from_suffix = "") {
  // Names are numbered from 0, so prefix "m" and count 2 give m0@localhost and m1@localhost; count
  // 0 gives a query without items, as a room sends for an empty list. from_suffix is appended to
  // the sender's address, so "/mallory" makes the stanza come from an occupant.
  std::string items;
  for (int i = 0; i < count; ++i) {
    items += "<item jid='" + prefix + std::to_string(i) + "@localhost' affiliation='" + affiliation + "'/>";
  }
  return "<iq type='result' from='" + room + "@conference.localhost" + from_suffix +
         "' to='alice@localhost/desk' id='" + id + "'><query xmlns='http://jabber.org/protocol/muc#admin'>" +
         items + "</query></iq>";
}

TEST_F(ChatRoomIqTest, FirstMemberListIsReportedInPagesOfTwenty) {
  struct Case {
    const char* name;
    int members, admins, owners;
    std::vector<size_t> pages;
  };
  // The three lists are joined before they are split: 30 + 10 + 5 = 45 gives pages of 20, 20 and
  // 5, not pages per affiliation. Exactly 20 must not be followed by an empty page, and no members
  // at all give no notification.
  const std::vector<Case> cases = {
      {"45 members", 30, 10, 5, {20, 20, 5}},
      {"exactly 20", 15, 0, 5, {20}},
      {"none", 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_cJingleData.ClearLists();
    ClearEvents();
    TRoomRecord* room = Room("team", ROOM_STATE_AVAILABLE, ROOM_KIND_CHAT, 0);
    // Only the id of the last query, the owner list, is kept in the record. The member and admin
    // results carry ids that are stored nowhere and are just collected; the one that matches this
    // id closes the round and starts the report.
    CopyXmppText("greenowner000", room->szMemberQueryId, sizeof room->szMemberQueryId);
    // Member lists stay visible to other tasks.
    EXPECT_FALSE(Handle(AdminResult("team", "greenmember00", "member", "m", c.members)));
    EXPECT_FALSE(Handle(AdminResult("team", "greenadmin000", "admin", "a", c.admins)));
    EXPECT_TRUE(Events("notify").empty()) << "nothing before the last list";
    EXPECT_FALSE(Handle(AdminResult("team", "greenowner000", "owner", "o", c.owners)));
    const auto pages = Events("notify", ON_ROOM_ROSTER_ADDED);
    ASSERT_EQ(pages.size(), c.pages.size());
    std::vector<std::string> all;
    for (size_t i = 0; i < pages.size(); ++i) {
      const auto nodes = RosterNodes(pages[i]);
      EXPECT_EQ(nodes.size(), c.pages[i]);
      // The pages are put back together to check the overall order: members, admins, owners. In
      // the first case that runs from "m0" to "o4".
      all.insert(all.end(), nodes.begin(), nodes.end());
      uint64_t handle = 0;
      std::memcpy(&handle, pages[i].data.data(), sizeof handle);
      EXPECT_EQ(handle, reinterpret_cast<uint64_t>(room));
      EXPECT_EQ(Field(reinterpret_cast<const char*>(pages[i].data.data()) + 8), "team");
      EXPECT_EQ(Field(reinterpret_cast<const char*>(pages[i].data.data()) + 72), kService);
    }
    ASSERT_EQ(all.size(), static_cast<size_t>(c.members + c.admins + c.owners));
    if (!all.empty()) {
      EXPECT_EQ(all.front(), "m0");
      EXPECT_EQ(all.back(), c.owners > 0 ? "o" + std::to_string(c.owners - 1) : "");
    }
    JAutoLock lock;
    EXPECT_EQ(room->bMembersKnown, 1u);
    // The id is cleared with the report, so the record no longer waits for a list, and
    // bMembersKnown makes a later round a refresh that reports only differences.
    EXPECT_EQ(room->szMemberQueryId[0], '\0');
    EXPECT_EQ(room->members.size(), all.size());
  }
}

TEST_F(ChatRoomIqTest, FirstMemberListLeavesOutThePresentAndTheDeparted) {
  TRoomRecord* room = Room("team", ROOM_STATE_AVAILABLE, ROOM_KIND_CHAT, 0);
  CopyXmppText("greenowner000", room->szMemberQueryId, sizeof room->szMemberQueryId);
  {
    JAutoLock lock;
    auto* bob = new TRoomParticipant;
    // The participant has the resource "/pc" while the member list names plain m1@localhost, so
    // the two must be matched without the resource.
    Str2Jid("m1@localhost/pc", &bob->jid);
    room->participants.push_back(bob);
    auto* gone = new TJidRecord{};
    Str2Jid("m3@localhost", gone);
    room->departed.push_back(gone);
  }
  EXPECT_FALSE(Handle(AdminResult("team", "greenmember00", "member", "m", 5)));
  // Alice herself is listed as the owner: her own item carries the self flag.
  EXPECT_FALSE(Handle("<iq type='result' from='team@conference.localhost' id='greenowner000'>"
                      "<query xmlns='http://jabber.org/protocol/muc#admin'><item jid='alice@localhost' "
                      "affiliation='owner'/></query></iq>"));
  const auto pages = Events("notify", ON_ROOM_ROSTER_ADDED);
  ASSERT_EQ(pages.size(), 1u);
  // Six people are listed, m0 to m4 and alice. m1 is already present and m3 is in the departed
  // list, which leaves four to report.
  EXPECT_EQ(RosterNodes(pages[0]), (std::vector<std::string>{"m0", "m2", "m4", "alice"}));
  TRoomMemberItem own;
  // Alice is the fourth item, index 3, so her entry begins 600 bytes after the head.
  std::memcpy(&own, pages[0].data.data() + kRoomRosterHeadLen + 200 * 3, sizeof own);
  EXPECT_EQ(own.bSelf, 1);
  EXPECT_EQ(own.nAffiliation, ROOM_AFFILIATION_OWNER);
  JAutoLock lock;
  EXPECT_EQ(room->members.size(), 6u) << "the list itself is whole";
}

TEST_F(ChatRoomIqTest, ResultThatIsNotTheLastListOnlyCollects) {
  TRoomRecord* room = Room("team", ROOM_STATE_AVAILABLE, ROOM_KIND_CHAT, 0);
  CopyXmppText("greenowner000", room->szMemberQueryId, sizeof room->szMemberQueryId);
  EXPECT_FALSE(Handle(AdminResult("team", "greenmember00", "member", "m", 3)));
  EXPECT_FALSE(Handle(AdminResult("team", "greenmember00", "member", "m", 3)));  // repeated: taken once
  EXPECT_TRUE(Events("notify").empty());
  JAutoLock lock;
  // Three and not six: the second, identical result adds nobody. The query id is still stored and
  // bMembersKnown is still 0, so an owner list could complete the round.
  EXPECT_EQ(room->members.size(), 3u);
  EXPECT_EQ(room->bMembersKnown, 0u);
  EXPECT_STREQ(room->szMemberQueryId, "greenowner000");
}

TEST_F(ChatRoomIqTest, MemberListsOnlyFromTheRoomAsked) {
  TRoomRecord* room = Room("team", ROOM_STATE_AVAILABLE, ROOM_KIND_CHAT, 0);
  CopyXmppText("greenowner000", room->szMemberQueryId, sizeof room->szMemberQueryId);
  // An occupant's iq comes through the room with its nickname.
  EXPECT_FALSE(Handle(AdminResult("team", "greenowner000", "owner", "x", 3, "/mallory")));
  EXPECT_FALSE(Handle(AdminResult("other", "greenowner000", "owner", "x", 3)));
  EXPECT_TRUE(Events("notify").empty());
  JAutoLock lock;
  EXPECT_TRUE(room->members.empty());
  EXPECT_EQ(room->bMembersKnown, 0u);
}

TEST_F(ChatRoomIqTest, RefreshedMemberListReportsTheDifference) {
  struct Case {
    const char* name;
    std::vector<std::string> received;
    std::vector<std::string> added, removed;
  };
  // The known list is always bob and carol. In the second row carol is in both lists and goes
  // unmentioned, dave is new and bob is missing, so each of the two notifications names one
  // person.
  const std::vector<Case> cases = {
      {"equal", {"bob", "carol"}, {}, {}},
      {"one in, one out", {"carol", "dave"}, {"dave"}, {"bob"}},
      {"all gone", {}, {}, {"bob", "carol"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_cJingleData.ClearLists();
    ClearEvents();
    TRoomRecord* room = Room("team", ROOM_STATE_AVAILABLE, ROOM_KIND_CHAT, 0);
    {
      JAutoLock lock;
      for (const char* known : {"bob", "carol"}) {
        auto* m = new TRoomMemberItem;
        Str2Jid((std::string(known) + "@localhost").c_str(), &m->jid);
        m->nAffiliation = ROOM_AFFILIATION_MEMBER;
        room->members.push_back(m);
      }
      // With the list marked as known, the next round is compared with it instead of being
      // reported in full as a first list.
      room->bMembersKnown = 1;
      CopyXmppText("greenowner111", room->szMemberQueryId, sizeof room->szMemberQueryId);
    }
    std::string items;
    for (const std::string& jid : c.received) items += "<item jid='" + jid + "@localhost' affiliation='member'/>";
    // The member result alone raises nothing: its items wait in receivedMembers until the owner
    // result, here without items, brings the stored id and triggers the comparison.
    EXPECT_FALSE(Handle("<iq type='result' from='team@conference.localhost' id='greenmember11'><query "
                        "xmlns='http://jabber.org/protocol/muc#admin'>" +
                        items + "</query></iq>"));
    EXPECT_TRUE(Events("notify").empty());
    EXPECT_FALSE(Handle("<iq type='result' from='team@conference.localhost' id='greenowner111'><query "
                        "xmlns='http://jabber.org/protocol/muc#admin'/></iq>"));
    const auto notes = Events("notify");
    // Walks the notifications in their fixed order, additions before removals. A group without
    // names must not be sent at all, so the final size check gives 0 for the equal case, 2 for one
    // in and one out, and 1 when all are gone.
    size_t at = 0;
    if (!c.added.empty()) {
      ASSERT_GT(notes.size(), at);
      EXPECT_EQ(notes[at].id, ON_ROOM_ROSTER_ADDED);
      EXPECT_EQ(RosterNodes(notes[at]), c.added);
      ++at;
    }
    if (!c.removed.empty()) {
      ASSERT_GT(notes.size(), at);
      EXPECT_EQ(notes[at].id, ON_ROOM_ROSTER_DELETED);
      EXPECT_EQ(RosterNodes(notes[at]), c.removed);
      ++at;
    }
    EXPECT_EQ(notes.size(), at);
    JAutoLock lock;
    std::vector<std::string> now;
    for (const TRoomMemberItem* m : room->members) now.push_back(Field(m->jid.node));
    EXPECT_EQ(now, c.received) << "the received list replaces the known one";
    EXPECT_TRUE(room->receivedMembers.empty());
  }
}

TEST_F(ChatRoomIqTest, NoCallbackNoNotificationsButTheSameChanges) {
  g_pfnOnMessage = nullptr;
  // One room waits for two things at once: the form's result by its pending id and the owner list
  // by its member query id. Taking the first must leave the second in place, and both must change
  // the record although nobody is told.
  TRoomRecord* room = Room("team", ROOM_STATE_ON_CONFIG, ROOM_KIND_CHAT, 0, "greenffffffff");
  CopyXmppText("greenowner000", room->szMemberQueryId, sizeof room->szMemberQueryId);
  EXPECT_TRUE(Handle("<iq type='result' from='team@conference.localhost' id='greenffffffff'/>"));
  EXPECT_FALSE(Handle(AdminResult("team", "greenowner000", "owner", "o", 2)));
  JAutoLock lock;
  EXPECT_EQ(room->dwState, ROOM_STATE_AVAILABLE);
  EXPECT_EQ(room->bMembersKnown, 1u);
  EXPECT_EQ(room->members.size(), 2u);
}

// ---------------------------------------------------------------- the entry presence

// The one entry presence of the worker and the tasks: the user's show,
// priority 1, the caps only when there are capability words, the history
// request in the muc namespace.
TEST(RoomEntryPresence, CapsOnlyWithCapabilityWordsAndTheUsersShow) {
  struct Case {
    const char* name;
    uint32_t audio;
    uint32_t file_share;
    uint32_t presence;
    const char* show;  // null: none
    const char* ext;   // null: no caps element
  };
  const std::vector<Case> cases = {
      {"no capability words, available", 0, 0, PRESENCE_ONLINE, nullptr, nullptr},
      {"no capability words, away", 0, 0, PRESENCE_AWAY, "away", nullptr},
      {"audio", 1, 0, PRESENCE_DND, "dnd", "audio utf8"},
      {"file sharing", 0, 1, PRESENCE_ONLINE, nullptr, "share-v1 share-v2 utf8"},
  };
  // This test runs without the fixture, so it keeps the login settings and the presence itself and
  // puts them back at the end; both belong to the whole process.
  TLoginSettings before = {};
  uint32_t presence_before = 0;
  {
    JAutoLock lock;
    before = g_cJingleData.Login();
    presence_before = g_cJingleData.m_dwPresence;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      JAutoLock lock;
      // Each case starts from the saved settings and changes only the capability words and the
      // initial presence, so nothing carries over from the case before.
      TLoginSettings login = before;
      login.bAudio = c.audio;
      login.bVideo = 0;
      login.bCall = 0;
      login.bFileShare = c.file_share;
      login.dwInitialPresence = 0;
      g_cJingleData.SetLoginInfo(login);
      // Set after SetLoginInfo, so the presence of the case is the one that stands when the stanza
      // is built.
      g_cJingleData.m_dwPresence = c.presence;
    }
    std::unique_ptr<XmlElement> presence(
        BuildRoomEntryPresenceAs("room1", kService, "alice@localhost/desk", "100", nullptr));
    ASSERT_NE(presence, nullptr);
    EXPECT_EQ(presence->Attr(buzz::QN_TO), "room1@conference.localhost/alice@localhost/desk");
    EXPECT_EQ(presence->TextNamed(buzz::QN_PRIORITY), "1");
    const XmlElement* show = presence->FirstNamed(buzz::QN_SHOW);
    if (c.show == nullptr) {
      EXPECT_EQ(show, nullptr) << presence->Str();
    } else {
      ASSERT_NE(show, nullptr) << presence->Str();
      EXPECT_EQ(show->BodyText(), c.show);
    }
    const XmlElement* caps = presence->FirstNamed(buzz::QName("http://jabber.org/protocol/caps", "c"));
    // One word in the settings can yield several in ext: audio gives "audio utf8", file sharing
    // "share-v1 share-v2 utf8". The utf8 entry alone is no reason for a caps element, as the first
    // two cases show.
    if (c.ext == nullptr) {
      EXPECT_EQ(caps, nullptr) << presence->Str();
    } else {
      ASSERT_NE(caps, nullptr) << presence->Str();
      EXPECT_EQ(caps->Attr(buzz::QName("", "node")), CLIENT_CAPS_NODE);
      EXPECT_EQ(caps->Attr(buzz::QName("", "ver")), "2.5.2.0");
      EXPECT_EQ(caps->Attr(buzz::QName("", "ext")), c.ext);
    }
    const XmlElement* x = presence->FirstNamed(buzz::QName("http://jabber.org/protocol/muc", "x"));
    ASSERT_NE(x, nullptr);
    const XmlElement* history = x->FirstNamed(buzz::QName("http://jabber.org/protocol/muc", "history"));
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->Attr(buzz::QName("", "maxstanzas")), "100");
    // The null passed as the last argument means no starting time, so the history is limited by
    // the number of stanzas only.
    EXPECT_FALSE(history->HasAttr(buzz::QName("", "since")));
    // The worker's form names the user by the own full JID.
    std::unique_ptr<XmlElement> worker_form(BuildRoomEntryPresence("room1", kService, "100", nullptr));
    // The whole text of both forms is compared. The own JID is read through OwnFullJidText instead
    // of being written out, because this test does not set it and the comparison has to hold for
    // whatever it is.
    EXPECT_EQ(worker_form->Str(), std::unique_ptr<XmlElement>(BuildRoomEntryPresenceAs(
                                      "room1", kService, OwnFullJidText(), "100", nullptr))->Str());
    EXPECT_EQ(worker_form->FirstNamed(buzz::QName("http://jabber.org/protocol/caps", "c")) != nullptr,
              c.ext != nullptr);
  }
  JAutoLock lock;
  g_cJingleData.SetLoginInfo(before);
  g_cJingleData.m_dwPresence = presence_before;
}

}  // namespace chatroom_iq_test
