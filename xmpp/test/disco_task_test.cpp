// The discovery task on a client that is not connected: the server's
// items, the conference service among them, the names of entered rooms and
// the check of the saved persistent rooms (the worker's pending queries).
// Answers are written as prosody sends them: disco#items of the host lists
// its components, a room lists its features before its identity, and an
// unknown room answers with an error alone (item-not-found, no code). The
// end of the check is followed into the real client application, which
// reports the held rooms. Last, on the road: our client at prosody finds
// the conference service and creates and configures a unique room, which
// slixmpp then sees as configured.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "jingle_fixture.h"
#include "road_harness.h"
#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/libjingleApp.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "task/xmppprivatetask.h"
#include "task/xmpproomtasks.h"
#include "task/xmpptasks.h"
#include "task_events.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"

namespace disco_task_test {

using buzz::XmlElement;
using tasktest::Event;
using tasktest::g_events;

// The domain of the conference service in these tests. Saved() and the entered-room test build
// JIDs with it, while several stanza texts and expected values spell the same domain out, so the
// two have to change together.
constexpr const char* kService = "conference.localhost";

// Puts the jabber:client namespace right after the element name: in "<iq type='get'>" the first
// space is at 3, which gives "<iq xmlns='jabber:client' type='get'>". The text needs a space or a
// '>' after the name, or substr throws. Its outer tag must not declare xmlns itself, since a
// repeated attribute is not well-formed XML. Stanzas recorded on sending are parsed through here
// as well.
std::unique_ptr<XmlElement> DiscoStanza(const std::string& body) {
  const size_t space = body.find_first_of(" >");
  std::unique_ptr<XmlElement> e(
      XmlElement::ForStr(body.substr(0, space) + " xmlns='jabber:client'" + body.substr(space)));
  // EXPECT and not ASSERT, because ASSERT_NE returns without a value and so works only in a void
  // function. A text that does not parse is reported here and comes back as null, which callers
  // test for.
  EXPECT_NE(e, nullptr) << body;
  return e;
}

// Reads a fixed-width field that may fill its array without a terminating zero: strnlen stops at
// width. The width must not exceed the array's size; 64 is only the default.
std::string DiscoField(const char* text, size_t width = 64) { return std::string(text, strnlen(text, width)); }

// What prosody's conference component answers to disco#info.
std::string ServiceInfo(const std::string& from, const std::string& id) {
  // The category is conference whoever `from` names, so a caller can give a user, a room or an
  // unlisted domain the very answer of a real service. What the task makes of it then depends on
  // the sender and the id alone.
  return "<iq type='result' from='" + from + "' to='alice@localhost/desk' id='" + id +
         "'><query xmlns='http://jabber.org/protocol/disco#info'><identity category='conference' name='Prosody "
         "Chatrooms' type='text'/><feature var='http://jabber.org/protocol/muc'/><feature "
         "var='http://jabber.org/protocol/muc#unique'/></query></iq>";
}

// What prosody answers for an existing room (features first).
std::string RoomInfo(const std::string& room, const std::string& id, const std::string& name,
                     bool persistent = true) {
  // With persistent false just the muc_persistent feature is left out; all else stays the same, so
  // a difference in outcome comes from that feature.
  return "<iq type='result' from='" + room + "' to='alice@localhost/desk' id='" + id +
         "'><query xmlns='http://jabber.org/protocol/disco#info'><feature var='muc_membersonly'/><feature "
         "var='http://jabber.org/protocol/muc'/>" +
         std::string(persistent ? "<feature var='muc_persistent'/>" : "") +
         "<identity category='conference' name='" + name +
         "' type='text'/><feature var='muc_nonanonymous'/></query></iq>";
}

// prosody's answer for a room that does not exist: the error alone.
std::string RoomMissing(const std::string& room, const std::string& id) {
  // No query child and no code attribute: only the sender and the id tie this error to the
  // question, and only the item-not-found element tells the reason.
  return "<iq type='error' from='" + room + "' to='alice@localhost/desk' id='" + id +
         "'><error type='cancel' by='conference.localhost'><item-not-found "
         "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>";
}

// The state every test starts from, and the task under test.
class DiscoWorld {
 public:
  // `session`: a signed-in client's session is kept (only the lists go).
  explicit DiscoWorld(bool session = false) : session_(session) {
    // A reset would throw away the session that SignIn() set up, so tests with the running
    // application pass true. The lists are cleared in both cases, which keeps rooms and saved
    // entries of an earlier test out of this one.
    if (!session_) g_cJingleData.ResetSession();
    g_cJingleData.ClearLists();
    g_cJingleData.m_dwPresence = PRESENCE_ONLINE;
    // The account's own JID is alice@localhost/desk. The answers carry it as their addressee, a
    // held room gets it as nick, and an entered room is joined under it, so the expected texts
    // further down change with these three parts.
    TJidRecord self = {};
    std::strcpy(self.node, "alice");
    std::strcpy(self.domain, "localhost");
    std::strcpy(self.resource, "desk");
    g_cJingleData.SetSelfJid(self);
    app = std::make_unique<CXmppApp>();  // not started: what it is posted stays queued
    client = new buzz::XmppClient(&runner);
    client->SetXmppApp(app.get());
    task = new buzz::XmppDiscoTask(client);
  }
  ~DiscoWorld() {
    g_cJingleData.ClearLists();
    if (!session_) g_cJingleData.ResetSession();
    app->Clear(nullptr);
  }
  // False means either that the task did not consume the stanza or that the text did not parse;
  // the second has already failed an expectation in DiscoStanza. The stanza lives only for this
  // call.
  bool Handle(const std::string& text) {
    auto stanza = DiscoStanza(text);
    return stanza != nullptr && task->HandleStanza(stanza.get());
  }
  // The worker messages posted so far (taken out of its queue).
  std::vector<uint32_t> Posted() {
    // A null handler together with MQID_ANY matches every queued message. As the queue is emptied,
    // a second call returns only what was posted after the first, and tests use a call with its
    // result dropped to start from an empty queue.
    talk_base::MessageList removed;
    app->Clear(nullptr, talk_base::MQID_ANY, &removed);
    std::vector<uint32_t> ids;
    for (talk_base::Message& m : removed) {
      ids.push_back(m.message_id);
      // Given a list to fill, Clear hands the messages over with their payloads instead of
      // deleting those, so they are freed here.
      delete m.pdata;
    }
    return ids;
  }
  // A saved room, and its pending query in the worker's list.
  void Saved(const std::string& room_id, const std::string& query_id, uint64_t last_time = 0, bool from_web = false) {
    // One lock covers both lists, the shared saved rooms and the worker's pending queries, so the
    // two are never seen half updated by code that holds it.
    JAutoLock lock;
    TPersistentRoom entry = {};
    CopyXmppText(room_id.c_str(), entry.szRoomId, sizeof entry.szRoomId);
    CopyXmppText(kService, entry.szService, sizeof entry.szService);
    entry.dwLastMsgTime = last_time;
    entry.bFromWeb = from_web ? 1 : 0;
    g_cJingleData.m_vPersistentRooms.push_back(entry);
    // With an empty query id the room is saved but not asked about. Tests use this for extra
    // entries, so that one answer is enough to empty the pending list and end the check.
    if (query_id.empty()) return;
    TPersistentRoomQuery pending;
    CopyXmppText(query_id.c_str(), pending.szId, sizeof pending.szId);
    CopyXmppText((room_id + "@" + kService).c_str(), pending.szJid, sizeof pending.szJid);
    app->m_vQueryPersistentRoomIds.push_back(pending);
  }

  tasktest::TestRunner runner;
  std::unique_ptr<CXmppApp> app;
  buzz::XmppClient* client = nullptr;    // owned by the runner
  buzz::XmppDiscoTask* task = nullptr;  // owned by the client

 private:
  bool session_;
};

// Tests see what the task does through two process-wide hooks: stanzas sent are recorded as
// "send", notifications to the API's user as "notify". Both land in g_events, which is shared and
// guarded by g_mutex, so each test starts by clearing it and later reads copies.
class DiscoTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      // The scope lets the mutex go before the hooks and the world are set up. std::mutex is not
      // recursive, so an event recorded from this thread while it is held would deadlock.
      std::lock_guard<std::mutex> lock(tasktest::g_mutex);
      g_events.clear();
    }
    buzz::SetTaskStanzaSinkForTesting(tasktest::OnSend);
    // The callback is a global that other tests in the same program use too. It is kept here and
    // put back in TearDown.
    saved_notify_ = g_pfnOnMessage;
    g_pfnOnMessage = tasktest::OnNotify;
    world_ = std::make_unique<DiscoWorld>();
  }
  void TearDown() override {
    // The world goes while the hooks are still in place, so that anything sent or raised during
    // its destruction reaches the recorder and not the callback of another test.
    world_.reset();
    buzz::SetTaskStanzaSinkForTesting(nullptr);
    g_pfnOnMessage = saved_notify_;
    JAutoLock lock;
    // The enterprise room lives in a global that DiscoWorld does not touch. Left set, the name
    // would carry over from the one test that fills it into the tests after it.
    g_cJingleAppLists.szEnterpriseRoom[0] = '\0';
  }
  std::vector<Event> Events(const std::string& kind, uint32_t id = 0) {
    std::lock_guard<std::mutex> lock(tasktest::g_mutex);
    std::vector<Event> out;
    for (const Event& e : g_events) {
      // The id filters notifications only, and 0 takes them all; for "send" it is ignored. The
      // matches are copied under the lock, so the caller can walk them while more are recorded.
      if (e.kind == kind && (kind != "notify" || id == 0 || e.id == id)) out.push_back(e);
    }
    return out;
  }
  void ClearEvents() {
    std::lock_guard<std::mutex> lock(tasktest::g_mutex);
    g_events.clear();
  }
  bool Handle(const std::string& text) { return world_->Handle(text); }
  // The ids of the queries sent since the last clear, by addressee.
  std::map<std::string, std::string> SentQueries(const std::string& ns) {
    // Keyed by addressee, so the size counts addressees and not stanzas: two queries of one
    // namespace to the same address leave one entry with the later id. Stanzas without a query
    // child in this namespace, presences for example, are skipped.
    std::map<std::string, std::string> ids;
    for (const Event& e : Events("send")) {
      auto iq = DiscoStanza(e.text);
      if (iq == nullptr || iq->FirstNamed(buzz::QName(ns, "query")) == nullptr) continue;
      ids[iq->Attr(buzz::QN_TO)] = iq->Attr(buzz::QN_ID);
    }
    return ids;
  }
  // The start: the server's queries, and its item list answered.
  std::map<std::string, std::string> ListItems(const std::vector<std::string>& items) {
    // Plays the whole opening and returns the id of the info query sent to each listed item.
    // ListItems({"conference.localhost"}) gives one pair, and its id is what ServiceInfo needs for
    // an answer that is accepted. The server's own info query is left unanswered.
    world_->task->QueryServer();
    const auto info = SentQueries(NS_DISCO_INFO);
    const auto lists = SentQueries(NS_DISCO_ITEMS);
    EXPECT_EQ(info.count("localhost"), 1u);
    EXPECT_EQ(lists.count("localhost"), 1u);
    std::string listed;
    for (const std::string& jid : items) listed += "<item jid='" + jid + "'/>";
    // Forgets the two opening queries, or the info query to localhost would be counted below among
    // those sent to the items.
    ClearEvents();
    EXPECT_TRUE(Handle("<iq type='result' from='localhost' to='alice@localhost/desk' id='" + lists.at("localhost") +
                       "'><query xmlns='http://jabber.org/protocol/disco#items'>" + listed + "</query></iq>"));
    auto asked = SentQueries(NS_DISCO_INFO);
    // The JIDs given must differ from each other, since equal ones would share one map entry and
    // the sizes would no longer agree.
    EXPECT_EQ(asked.size(), items.size());
    ClearEvents();
    return asked;
  }
  // The client's copy of the service, empty until one has been accepted. The API reads a second
  // copy from g_cJingleData, which the service test compares as well.
  std::string Conference() const { return world_->client->ConferenceJid(); }

  std::unique_ptr<DiscoWorld> world_;
  PfnOnMessage saved_notify_ = nullptr;
};

// ---------------------------------------------------------------- the server and its items

TEST_F(DiscoTaskTest, StartAsksTheServerForItsInfoThenItsItems) {
  world_->task->QueryServer();
  const auto sent = Events("send");
  ASSERT_EQ(sent.size(), 2u);
  // The position is part of the check: the first stanza must hold the info query and the second
  // the items query.
  const std::vector<std::string> namespaces = {NS_DISCO_INFO, NS_DISCO_ITEMS};
  for (size_t i = 0; i < 2; ++i) {
    auto iq = DiscoStanza(sent[i].text);
    ASSERT_NE(iq, nullptr);
    EXPECT_EQ(iq->Attr(buzz::QN_TYPE), "get");
    EXPECT_EQ(iq->Attr(buzz::QN_TO), "localhost");
    // rfind with position 0 is a starts-with test. Together with the length of 13 it fixes the
    // shape of an id: "green" and eight more characters.
    EXPECT_EQ(iq->Attr(buzz::QN_ID).rfind("green", 0), 0u);
    EXPECT_EQ(iq->Attr(buzz::QN_ID).size(), 13u);
    EXPECT_NE(iq->FirstNamed(buzz::QName(namespaces[i], "query")), nullptr) << sent[i].text;
  }
  // The server's own info is consumed and teaches nothing.
  auto info = DiscoStanza(sent[0].text);
  // True only says that the stanza was consumed. The identity here is of category server, so no
  // conference service is set and no notification is raised.
  EXPECT_TRUE(Handle("<iq type='result' from='localhost' id='" + info->Attr(buzz::QN_ID) +
                     "'><query xmlns='http://jabber.org/protocol/disco#info'><identity category='server' "
                     "name='Prosody' type='im'/></query></iq>"));
  EXPECT_TRUE(Conference().empty());
  EXPECT_TRUE(Events("notify").empty());
}

TEST_F(DiscoTaskTest, ItemListsOnlyFromTheServerAsked) {
  world_->task->QueryServer();
  // The one id that is really pending. The three wrong answers come first on purpose: the genuine
  // one afterwards still has to work, which shows that none of them used the id up.
  const std::string id = SentQueries(NS_DISCO_ITEMS).at("localhost");
  ClearEvents();
  const std::string list =
      "'><query xmlns='http://jabber.org/protocol/disco#items'><item jid='conference.evil.org'/></query></iq>";
  // Consumed, nothing asked: another sender, an id never sent, the
  // conference service's own list (never asked for).
  EXPECT_TRUE(Handle("<iq type='result' from='mallory@localhost/pc' id='" + id + list));
  EXPECT_TRUE(Handle("<iq type='result' from='localhost' id='greenzzzzzzzz" + list));
  EXPECT_TRUE(Handle("<iq type='result' from='conference.localhost' id='" + id + list));
  EXPECT_TRUE(Events("send").empty());
  // The real answer, once.
  EXPECT_TRUE(Handle("<iq type='result' from='localhost' id='" + id + list));
  EXPECT_EQ(SentQueries(NS_DISCO_INFO).size(), 1u);
  EXPECT_TRUE(Handle("<iq type='result' from='localhost' id='" + id + list));
  EXPECT_EQ(SentQueries(NS_DISCO_INFO).size(), 1u);
  // An error to the item list is not consumed.
  EXPECT_FALSE(Handle("<iq type='error' from='localhost' id='" + id +
                      "'><query xmlns='http://jabber.org/protocol/disco#items'/><error type='cancel'/></iq>"));
  // A get is a question put to us and a message is not an iq at all, so both are left unconsumed
  // even though they carry a disco query.
  EXPECT_FALSE(Handle("<iq type='get' from='localhost' id='x'><query xmlns='http://jabber.org/protocol/disco#info'/></iq>"));
  EXPECT_FALSE(Handle("<message from='localhost'><query xmlns='http://jabber.org/protocol/disco#info'/></message>"));
}

TEST_F(DiscoTaskTest, ConferenceServiceOnlyAmongTheServersItems) {
  struct Case {
    const char* name;
    std::vector<std::string> listed;
    std::string answering;  // whose answer arrives
    bool use_its_id;        // with the id of its query (else the first query's)
    std::string expected;   // the conference service afterwards
  };
  // All cases get an answer of category conference, so that alone is not enough. The sender must
  // be the listed item that was asked, a bare domain without user or resource, and its name must
  // begin with "conference" in any mix of case: muc.localhost fails on the name,
  // conference@localhost on the user part.
  const std::vector<Case> cases = {
      {"the component", {"conference.localhost"}, "conference.localhost", true, "conference.localhost"},
      {"any mix of case", {"Conference.LOCALHOST"}, "Conference.LOCALHOST", true, "Conference.LOCALHOST"},
      {"a service of another name", {"muc.localhost"}, "muc.localhost", true, ""},
      {"a user named conference", {"conference@localhost"}, "conference@localhost", true, ""},
      {"a user resource named conference", {"localhost/conference"}, "localhost/conference", true, ""},
      {"not listed, with a listed item's id", {"upload.localhost"}, "conference.evil.org", false, ""},
      {"a room whose id begins with conference", {"conference.localhost"}, "conference1@conference.localhost", false,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // make_unique builds the new world before the assignment destroys the old one, whose
    // destructor clears the shared lists. What a case needs in those lists has to be added after
    // this line.
    world_ = std::make_unique<DiscoWorld>();
    ClearEvents();
    const auto asked = ListItems(c.listed);
    // The lookup by name is case-sensitive, so "Conference.LOCALHOST" is found only if the query
    // was addressed in the spelling of the item list. The other branch borrows the id of the first
    // query and needs at least one listed item.
    const std::string id = c.use_its_id ? asked.at(c.answering) : asked.begin()->second;
    // Refused answers are consumed too, so the return value does not tell the cases apart; the
    // service, its copy and the notification do.
    EXPECT_TRUE(Handle(ServiceInfo(c.answering, id)));
    EXPECT_EQ(Conference(), c.expected);
    EXPECT_EQ(g_cJingleData.GetConferenceJid(), c.expected) << "the copy the API reads";
    const auto notes = Events("notify", ON_CHATROOM_SERVICE_AVAILABLE);
    ASSERT_EQ(notes.size(), c.expected.empty() ? 0u : 1u);
    if (!notes.empty()) EXPECT_EQ(tasktest::As<uint32_t>(notes[0]), 1u);
    JAutoLock lock;
    EXPECT_TRUE(g_cJingleData.m_Rooms.empty());
  }
}

TEST_F(DiscoTaskTest, TwoServiceAnswersBothRaiseAndTheLastStays) {
  const auto asked = ListItems({"conference.localhost", "conference2.localhost"});
  EXPECT_TRUE(Handle(ServiceInfo("conference.localhost", asked.at("conference.localhost"))));
  EXPECT_TRUE(Handle(ServiceInfo("conference2.localhost", asked.at("conference2.localhost"))));
  EXPECT_EQ(Events("notify", ON_CHATROOM_SERVICE_AVAILABLE).size(), 2u);
  EXPECT_EQ(Conference(), "conference2.localhost");
  // Each query is answered once.
  EXPECT_TRUE(Handle(ServiceInfo("conference.localhost", asked.at("conference.localhost"))));
  // A repeated answer taken a second time would show twice over: the count would be 3 and the
  // service would be back at conference.localhost.
  EXPECT_EQ(Events("notify", ON_CHATROOM_SERVICE_AVAILABLE).size(), 2u);
  EXPECT_EQ(Conference(), "conference2.localhost");
}

TEST_F(DiscoTaskTest, ServiceEntersTheEnterpriseRoomAndPubsubIsKeptOnce) {
  {
    JAutoLock lock;
    std::strcpy(g_cJingleAppLists.szEnterpriseRoom, "status");
  }
  const auto asked = ListItems({"conference.localhost", "pubsub.localhost", "pubsub2.localhost"});
  // Drops whatever was posted while the items were listed, so the next call to Posted() shows only
  // what the service answer causes.
  world_->Posted();
  EXPECT_TRUE(Handle(ServiceInfo("conference.localhost", asked.at("conference.localhost"))));
  EXPECT_EQ(world_->Posted(), std::vector<uint32_t>{EV_JINGLE_XMPP_ENTERENTERPRISEROOM_REQ});
  for (const char* pubsub : {"pubsub.localhost", "pubsub2.localhost"}) {
    EXPECT_TRUE(Handle(std::string("<iq type='result' from='") + pubsub + "' id='" + asked.at(pubsub) +
                       "'><query xmlns='http://jabber.org/protocol/disco#info'><identity category='pubsub' "
                       "type='service'/></query></iq>"));
  }
  // The first pubsub service stays, the opposite of the conference service, where the last answer
  // wins.
  EXPECT_EQ(world_->client->PubSubJid(), "pubsub.localhost");
}

// ---------------------------------------------------------------- rooms

TEST_F(DiscoTaskTest, EnteredRoomTellsItsNameAndNothingElse) {
  TRoomRecord* room = nullptr;
  {
    JAutoLock lock;
    room = g_cJingleData.AddRoom("old", 0, ROOM_STATE_AVAILABLE, ROOM_KIND_CHAT, 0);
    // AddRoom gives the record its name, "old"; the JID is filled in by hand because the answer's
    // sender is matched against it.
    CopyXmppText("team", room->roomJid.node, sizeof room->roomJid.node);
    CopyXmppText(kService, room->roomJid.domain, sizeof room->roomJid.domain);
  }
  // No query was sent and none is pending here, so the id is arbitrary: an entered room is
  // recognised by its JID.
  EXPECT_TRUE(Handle(RoomInfo("team@conference.localhost", "greenroomname", "Title")));
  const auto notes = Events("notify");
  ASSERT_EQ(notes.size(), 1u);
  ASSERT_EQ(notes[0].id, ON_ROOM_CONFIG);
  const auto info = tasktest::As<TRoomNameInfo>(notes[0]);
  // The room handle in a notification is the address of the record, widened to 64 bits.
  EXPECT_EQ(info.hRoom, reinterpret_cast<uint64_t>(room));
  EXPECT_EQ(DiscoField(info.szName, ROOM_NAME_LEN), "Title");
  EXPECT_STREQ(info.szRoomId, "team");
  EXPECT_STREQ(info.szService, kService);
  // An occupant cannot answer for the room.
  EXPECT_TRUE(Handle(RoomInfo("team@conference.localhost/mallory", "greenroomname", "Fake")));
  EXPECT_EQ(Events("notify").size(), 1u);
  EXPECT_TRUE(Events("send").empty());
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.m_Rooms.size(), 1u);
  EXPECT_EQ(room->dwState, ROOM_STATE_AVAILABLE);
  // The new title goes out in the notification only; the record keeps its old name, so nothing may
  // rely on the task to update szRoomName for an entered room.
  EXPECT_STREQ(room->szRoomName, "old");
  EXPECT_TRUE(Conference().empty());
}

// ---------------------------------------------------------------- the saved-room check

TEST_F(DiscoTaskTest, ThreeSavedRoomsOneMissingHoldsTwoAndWritesTheListBack) {
  world_->Saved("alpha", "greenq1", 1766280000, true);
  world_->Saved("beta", "greenq2");
  world_->Saved("gamma", "greenq3");
  {
    // A missing room does not by itself make a list this short dirty, as the case with 32 entries
    // further down shows. The flag set here is what brings the write at the end of the check.
    JAutoLock lock;
    g_cJingleData.m_bPersistentRoomsChanged = 1;  // e.g. a room saved from the web client
  }
  EXPECT_TRUE(Handle(RoomInfo("alpha@conference.localhost", "greenq1", "Alpha")));
  EXPECT_TRUE(Handle(RoomMissing("beta@conference.localhost", "greenq2")));
  {
    JAutoLock lock;
    // Two of three queries are answered, so one is left in the pending list. Loading counts as
    // done only when that list is empty, and until then nothing is posted or sent.
    EXPECT_EQ(g_cJingleData.m_bPersistentRoomsLoaded, 0u) << "one answer still to come";
    EXPECT_EQ(world_->app->m_vQueryPersistentRoomIds.size(), 1u);
  }
  EXPECT_TRUE(world_->Posted().empty());
  EXPECT_TRUE(Events("send").empty());
  EXPECT_TRUE(Handle(RoomInfo("gamma@conference.localhost", "greenq3", "Gamma")));
  // The last answer ends the check, and it does so once: one message to the worker and one write
  // of the list to private storage.
  EXPECT_EQ(world_->Posted(), std::vector<uint32_t>{XMPP_MSG_CHECK_PERSISTENT_ROOM});
  const auto sent = Events("send");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].text.find("<query xmlns=\"jabber:iq:private\">"), std::string::npos) << sent[0].text;
  EXPECT_NE(sent[0].text.find("id=\"beta\""), std::string::npos) << "the missing room stays saved";
  EXPECT_TRUE(Events("notify").empty());
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.m_bPersistentRoomsLoaded, 1u);
  EXPECT_EQ(g_cJingleData.m_bPersistentRoomsChanged, 0u);
  // Only rooms that exist become records, in the order of their answers: alpha and gamma. The
  // missing beta gets none but stays among the three saved entries, marked unavailable.
  ASSERT_EQ(g_cJingleData.m_Rooms.size(), 2u);
  const TRoomRecord* alpha = g_cJingleData.m_Rooms[0];
  EXPECT_STREQ(alpha->roomJid.node, "alpha");
  EXPECT_STREQ(alpha->roomJid.domain, kService);
  EXPECT_STREQ(alpha->szRoomName, "Alpha");
  EXPECT_EQ(alpha->dwState, ROOM_STATE_HOLD_PERSISTENT);
  EXPECT_EQ(alpha->bPersistent, 1u);
  EXPECT_EQ(alpha->dwKind, ROOM_KIND_CHAT);
  EXPECT_STREQ(alpha->szNick, "alice@localhost/desk");
  EXPECT_EQ(alpha->dwLastMsgTime, 1766280000u) << "the saved entry's last message time";
  EXPECT_EQ(alpha->bFromWeb, 1u) << "the saved entry's saved-from-web flag";
  EXPECT_STREQ(g_cJingleData.m_Rooms[1]->roomJid.node, "gamma");
  EXPECT_EQ(g_cJingleData.m_Rooms[1]->bFromWeb, 0u);
  ASSERT_EQ(g_cJingleData.m_vPersistentRooms.size(), 3u);
  EXPECT_EQ(g_cJingleData.m_vPersistentRooms[0].bUnavailable, 0u);
  EXPECT_EQ(g_cJingleData.m_vPersistentRooms[1].bUnavailable, 1u);
  EXPECT_EQ(g_cJingleData.m_vPersistentRooms[2].bUnavailable, 0u);
}

TEST_F(DiscoTaskTest, SavedRoomWhoseIdBeginsWithConferenceIsARoom) {
  const auto asked = ListItems({"conference.localhost"});
  EXPECT_TRUE(Handle(ServiceInfo("conference.localhost", asked.at("conference.localhost"))));
  // The JID begins with "conference" like that of the service, but it has a node part. The answer
  // must therefore go to the pending query and leave the service and its single notification as
  // they are.
  world_->Saved("conference42", "greenq1");
  EXPECT_TRUE(Handle(RoomInfo("conference42@conference.localhost", "greenq1", "Named like the service")));
  EXPECT_EQ(Conference(), "conference.localhost");
  EXPECT_EQ(Events("notify", ON_CHATROOM_SERVICE_AVAILABLE).size(), 1u);
  JAutoLock lock;
  ASSERT_EQ(g_cJingleData.m_Rooms.size(), 1u);
  EXPECT_STREQ(g_cJingleData.m_Rooms[0]->roomJid.node, "conference42");
  EXPECT_EQ(g_cJingleData.m_Rooms[0]->dwState, ROOM_STATE_HOLD_PERSISTENT);
}

TEST_F(DiscoTaskTest, SavedRoomErrorsByCode) {
  struct Case {
    const char* name;
    std::string answer;  // from beta@conference.localhost, id greenq2
    bool consumed;
    uint32_t unavailable;
    bool finished;
  };
  const std::string from = "beta@conference.localhost";
  const std::string query = "<query xmlns='http://jabber.org/protocol/disco#info'/>";
  const std::string head = "<iq type='error' from='" + from + "' id='greenq2'>";
  // Three outcomes are kept apart. When the error says the room is missing or the request was bad,
  // the entry is flagged and the query is done. On service-unavailable the query is done but the
  // entry stays unflagged. On internal-server-error, or with no error element, the stanza is
  // consumed while the query stays pending, so the check does not finish. An error that fits no
  // pending query is not consumed.
  const std::vector<Case> cases = {
      {"item-not-found alone (prosody)", RoomMissing(from, "greenq2"), true, 1, true},
      {"gone: destroyed, a tombstone left (prosody)", head +
           "<error type='cancel' by='conference.localhost'><gone xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
           "</error></iq>",
       true, 1, true},
      {"gone with the destroyer's reason (prosody)", head +
           "<error type='cancel' by='conference.localhost'><gone xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
           "<text xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>closed for good</text></error></iq>",
       true, 1, true},
      {"legacy code 404 after the query", head + query + "<error code='404' type='cancel'/></iq>", true, 1, true},
      {"bad-request after the query", head + query +
           "<error type='modify'><bad-request xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>", true, 1,
       true},
      {"service-unavailable: kept, the check goes on", head +
           "<error type='cancel'><service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>",
       true, 0, true},
      {"internal-server-error after the query", head + query +
           "<error type='wait'><internal-server-error xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>",
       true, 0, false},
      {"no error element", head + query + "</iq>", true, 0, false},
      {"another id", RoomMissing(from, "greenq9"), false, 0, false},
      {"another room with the id", RoomMissing("gamma@conference.localhost", "greenq2"), false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world_ = std::make_unique<DiscoWorld>();
    ClearEvents();
    world_->Saved("beta", "greenq2");
    // A neighbour without a query: the list must still hold two entries after every case, and the
    // answer for beta alone decides whether the check ends.
    world_->Saved("gamma", "");
    EXPECT_EQ(Handle(c.answer), c.consumed);
    JAutoLock lock;
    EXPECT_EQ(g_cJingleData.m_vPersistentRooms.size(), 2u);
    EXPECT_EQ(g_cJingleData.m_vPersistentRooms[0].bUnavailable, c.unavailable);
    EXPECT_EQ(g_cJingleData.m_bPersistentRoomsLoaded, c.finished ? 1u : 0u);
    EXPECT_EQ(world_->app->m_vQueryPersistentRoomIds.empty(), c.finished);
    EXPECT_TRUE(g_cJingleData.m_Rooms.empty());
  }
}

TEST_F(DiscoTaskTest, MoreThanThirtyTwoSavedRoomsDropTheFirstUnavailable) {
  struct Case {
    const char* name;
    size_t saved;
    int flagged_before;  // index of an entry already unavailable, -1 none
    std::vector<std::string> gone;
    bool dirty;
  };
  // The limit is 32 entries. At 33 the first unavailable entry from the front is dropped: room5 if
  // it was flagged before, although the answer concerned room20, and room20 itself if it is the
  // only one flagged. At 32 nothing is dropped and nothing is written.
  const std::vector<Case> cases = {
      {"33 entries, one flagged before", 33, 5, {"room5"}, true},
      {"33 entries, none flagged before", 33, -1, {"room20"}, true},
      {"32 entries", 32, 5, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world_ = std::make_unique<DiscoWorld>();
    ClearEvents();
    // Only room20 has a pending query, so its answer both flags the entry and ends the check.
    for (size_t i = 0; i < c.saved; ++i) world_->Saved("room" + std::to_string(i), i == 20 ? "greenq20" : "");
    {
      JAutoLock lock;
      if (c.flagged_before >= 0) g_cJingleData.m_vPersistentRooms[c.flagged_before].bUnavailable = 1;
      // Starts from a clean list, so a write at the end can come only from the dropped entry.
      g_cJingleData.m_bPersistentRoomsChanged = 0;
    }
    EXPECT_TRUE(Handle(RoomMissing("room20@conference.localhost", "greenq20")));
    JAutoLock lock;
    EXPECT_EQ(g_cJingleData.m_vPersistentRooms.size(), c.saved - c.gone.size());
    for (const TPersistentRoom& entry : g_cJingleData.m_vPersistentRooms) {
      for (const std::string& gone : c.gone) EXPECT_NE(gone, entry.szRoomId);
    }
    // Written back at the end of the check (a dirty list is sent and clean again).
    const bool sent = !Events("send").empty();
    EXPECT_EQ(sent, c.dirty);
  }
}

TEST_F(DiscoTaskTest, AnswersForQueriesNotPendingChangeNothing) {
  world_->Saved("alpha", "greenq1");
  for (const std::string& answer :
       {RoomInfo("alpha@conference.localhost", "greenq2", "Wrong id"),
        RoomInfo("beta@conference.localhost", "greenq1", "Wrong room"),
        RoomInfo("alpha@conference.localhost/x", "greenq1", "An occupant")}) {
    EXPECT_TRUE(Handle(answer));
  }
  JAutoLock lock;
  EXPECT_TRUE(g_cJingleData.m_Rooms.empty());
  EXPECT_EQ(world_->app->m_vQueryPersistentRoomIds.size(), 1u);
  EXPECT_TRUE(Events("send").empty());
}

TEST_F(DiscoTaskTest, AskedRoomNoLongerSavedIsEnteredWhenPersistent) {
  struct Case {
    const char* name;
    bool persistent;
  };
  for (const Case& c : std::vector<Case>{{"persistent", true}, {"temporary", false}}) {
    SCOPED_TRACE(c.name);
    world_ = std::make_unique<DiscoWorld>();
    ClearEvents();
    world_->Saved("alpha", "greenq1");
    // A second query that is never answered keeps the check open. Without it the answer for alpha
    // would end the check and clear the flag that is tested below.
    world_->Saved("beta", "greenq2");
    {
      JAutoLock lock;
      g_cJingleData.m_vPersistentRooms.clear();  // a request to enter all rooms empties the list
      world_->app->m_bTryEnterAllPersistentRooms = 1;
    }
    EXPECT_TRUE(Handle(RoomInfo("alpha@conference.localhost", "greenq1", "Alpha", c.persistent)));
    const auto sent = Events("send");
    JAutoLock lock;
    EXPECT_EQ(world_->app->m_bTryEnterAllPersistentRooms, 1u) << "one query still pending";
    // A temporary room that is no longer saved is neither entered nor recorded.
    if (!c.persistent) {
      EXPECT_TRUE(sent.empty());
      EXPECT_TRUE(g_cJingleData.m_Rooms.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    auto presence = DiscoStanza(sent[0].text);
    ASSERT_NE(presence, nullptr);
    // The nick is the account's full JID, so everything after the first slash belongs to it, the
    // second slash included.
    EXPECT_EQ(presence->Attr(buzz::QN_TO), "alpha@conference.localhost/alice@localhost/desk");
    EXPECT_NE(sent[0].text.find("<history maxstanzas=\"0\"/>"), std::string::npos) << sent[0].text;
    ASSERT_EQ(g_cJingleData.m_Rooms.size(), 1u);
    // Trying and not held: the room is being entered, and its id waits in the application's list
    // of rooms under way.
    EXPECT_EQ(g_cJingleData.m_Rooms[0]->dwState, ROOM_STATE_TRYING_PERSISTENT);
    EXPECT_EQ(g_cJingleData.m_Rooms[0]->bPersistent, 1u);
    ASSERT_EQ(world_->app->m_vTryingPersistentRooms.size(), 1u);
    EXPECT_STREQ(world_->app->m_vTryingPersistentRooms[0].roomId, "alpha");
  }
}

// ---------------------------------------------------------------- the end of the check, in the application

// The client application runs (signed in, with the scripted worker): the
// events of the end of the check and its report of the held rooms.
class DiscoCheckEndTest : public jingletest::JingleTest {
 protected:
  // The world clears lists that the running application shares, so it goes before the base class
  // takes the application down. As a plain member it would outlive that call.
  void TearDown() override {
    world_.reset();
    jingletest::JingleTest::TearDown();
  }
  // Keeps the four event kinds that belong to the end of the check, in the order they were
  // recorded, and skips the rest. Tests can thus compare the exact sequence whatever else the
  // application handles.
  std::vector<uint16_t> CheckEvents() {
    std::vector<uint16_t> ids;
    for (const jingletest::Event& e : jingletest::Stage::Get().events.All()) {
      if (e.id == EV_XMPP_JINGLE_HOLD_PERSISTENT_ROOM_NTY || e.id == EV_XMPP_JINGLE_GET_HOLD_PERSISTENT_ROOM_NTY ||
          e.id == EV_XMPP_JINGLE_SAVE_SCREENED_ROOMS_CFG || e.id == EV_XMPP_JINGLE_PROC_DELAYCHATROOMMSG_CMD) {
        ids.push_back(e.id);
      }
    }
    return ids;
  }
  std::unique_ptr<DiscoWorld> world_;
};

TEST_F(DiscoCheckEndTest, LastAnswerReportsTheHeldRooms) {
  struct Case {
    const char* name;
    uint32_t try_all;
    uint16_t report;
  };
  const std::vector<Case> cases = {
      {"after the login", 0, EV_XMPP_JINGLE_HOLD_PERSISTENT_ROOM_NTY},
      {"asked to enter all rooms", 1, EV_XMPP_JINGLE_GET_HOLD_PERSISTENT_ROOM_NTY},
  };
  // One sign-in serves both cases, which is why each world is built with true: a reset between
  // them would lose the session.
  SignIn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world_ = std::make_unique<DiscoWorld>(true);
    jingletest::Stage::Get().events.Clear();
    jingletest::Stage::Get().notices.Clear();
    world_->Saved("alpha", "greenq1");
    world_->app->m_bTryEnterAllPersistentRooms = c.try_all;
    EXPECT_TRUE(world_->Handle(RoomInfo("alpha@conference.localhost", "greenq1", "Alpha")));
    // The request to enter all rooms selects which report is sent and is used up by the end of the
    // check, so a later check reports in the ordinary way.
    EXPECT_EQ(world_->app->m_bTryEnterAllPersistentRooms, 0u);
    // The application handles its events apart from this thread, so the recorded sequence is
    // complete only after it has settled.
    Settle();
    EXPECT_EQ(CheckEvents(), (std::vector<uint16_t>{c.report, EV_XMPP_JINGLE_SAVE_SCREENED_ROOMS_CFG,
                                                   EV_XMPP_JINGLE_PROC_DELAYCHATROOMMSG_CMD}));
    jingletest::Notice held;
    ASSERT_TRUE(jingletest::Stage::Get().notices.Next(jingletest::IsNotice(ON_PERSISTENT_CHATROOMS), &held));
    // The payload is a 4-byte count followed by the entries. With one room the count is 1, and the
    // room id is read at offset 4, the start of the first entry.
    ASSERT_GE(held.data.size(), 4u + sizeof(TPersistentRoomEntry));
    EXPECT_EQ(jingletest::ReadAt<uint32_t>(held.data, 0), 1u);
    EXPECT_EQ(jingletest::TextAt(held.data, 4, 64), "alpha");
    EXPECT_TRUE(jingletest::Stage::Get().notices.Next(jingletest::IsNotice(ON_PERSISTENT_CHATROOMS_FIN), nullptr));
  }
}

TEST_F(DiscoCheckEndTest, NoSavedRoomToAskEndsTheCheckInThePrivateTask) {
  struct Case {
    const char* name;
    uint32_t try_all;
    uint16_t report;
  };
  const std::vector<Case> cases = {
      {"after the login", 0, EV_XMPP_JINGLE_HOLD_PERSISTENT_ROOM_NTY},
      {"asked to enter all rooms", 1, EV_XMPP_JINGLE_GET_HOLD_PERSISTENT_ROOM_NTY},
  };
  SignIn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world_ = std::make_unique<DiscoWorld>(true);
    jingletest::Stage::Get().events.Clear();
    auto* store = new buzz::XmppPrivateTask(world_->client);
    // Makes the invented id one that the task is waiting for, so that the stored list below counts
    // as an answer to its own question.
    store->TrackId("greenrooms000");
    world_->app->m_bTryEnterAllPersistentRooms = c.try_all;
    // The stored room element is empty, so there is no room to ask about and no discovery answer
    // will ever come. The private task has to end the check itself, with the same events as after
    // a last answer.
    auto answer = DiscoStanza(std::string("<iq type='result' id='greenrooms000'><query xmlns='jabber:iq:private'>"
                                          "<room xmlns='") +
                              NS_QUORVAN_CHATROOM + "'/></query></iq>");
    EXPECT_TRUE(store->HandleStanza(answer.get()));
    EXPECT_EQ(world_->app->m_bTryEnterAllPersistentRooms, 0u);
    EXPECT_EQ(world_->Posted(), std::vector<uint32_t>{XMPP_MSG_CHECK_PERSISTENT_ROOM});
    Settle();
    EXPECT_EQ(CheckEvents(), (std::vector<uint16_t>{c.report, EV_XMPP_JINGLE_SAVE_SCREENED_ROOMS_CFG,
                                                   EV_XMPP_JINGLE_PROC_DELAYCHATROOMMSG_CMD}));
    JAutoLock lock;
    EXPECT_EQ(g_cJingleData.m_bPersistentRoomsLoaded, 1u);
  }
}

// ---------------------------------------------------------------- on the road

TEST(DiscoRoadTest, ServiceFoundThenUniqueRoomCreatedAndConfigured) {
  // The server is shared with other tests, so this one adds accounts of its own: one creates the
  // room, the other looks at it from outside.
  xmpptest::Prosody& server = xmpptest::SharedProsody();
  server.AddUser("crtroad", "crtroadpw");
  server.AddUser("crtlook", "crtlookpw");
  road::Client client;
  ASSERT_TRUE(client.Init());
  ASSERT_TRUE(client.SignIn(road::Client::Settings("crtroad", "crtroadpw", server.Port())));
  auto available = road::Recorder::Get().NextId(ON_CHATROOM_SERVICE_AVAILABLE);
  ASSERT_TRUE(available.has_value()) << "the server lists its conference service";
  EXPECT_EQ(available->data.size(), 4u);
  EXPECT_EQ(available->As<uint32_t>(), 1u);

  void* room = nullptr;
  // A return value of 0 only says that the request was taken. The outcome arrives later as a
  // notification, tied to this call by the room handle.
  ASSERT_EQ(LibJingleEx::CreateUniqueRoom(client.handle(), &room, "Road room", 0), 0u);
  auto created = road::Recorder::Get().NextId(ON_CREATE_UNIQUE_CHATROOM);
  ASSERT_TRUE(created.has_value());
  const auto result = created->As<TRoomResultInfo>();
  EXPECT_EQ(created->data.size(), sizeof(TRoomResultInfo));
  EXPECT_EQ(result.nResult, 0) << "created and configured";
  EXPECT_EQ(result.hRoom, reinterpret_cast<uint64_t>(room));
  const std::string room_id = DiscoField(result.szRoomId);
  EXPECT_FALSE(room_id.empty());
  EXPECT_STREQ(result.szService, kService);
  auto self = road::Recorder::Get().NextId(ON_PARTICIPANT_PRESENCE);
  ASSERT_TRUE(self.has_value());
  const auto own = self->As<TRoomParticipantInfo>();
  // The creator is the first occupant, so the first presence reported is its own, with the
  // affiliation of owner.
  EXPECT_EQ(own.bSelf, 1u);
  EXPECT_EQ(own.nKind, 1);
  EXPECT_EQ(own.dwAffiliation, static_cast<uint32_t>(ROOM_AFFILIATION_OWNER));
  EXPECT_STREQ(own.jid.node, "crtroad");

  // Another user sees the room as the form set it up: named, members only.
  road::JsonPeer look;
  ASSERT_TRUE(look.StartSlixmpp());
  ASSERT_TRUE(look.Call(road::SlixLogin("crtlook@localhost/pc", "crtlookpw", server.Port()))["ok"].asBool());
  Json::Value info = road::Cmd("disco_info");
  info["to"] = room_id + "@" + kService;
  const Json::Value described = look.Call(info);
  // ASSERT, because the next line reads the first identity.
  ASSERT_EQ(described["identities"].size(), 1u) << described;
  EXPECT_EQ(described["identities"][0]["name"].asString(), "Road room") << described;
  // The whole feature list is walked, as the order is the server's choice and persistence has to
  // be shown absent, not just unseen so far.
  bool members_only = false;
  bool persistent = false;
  for (const Json::Value& f : described["features"]) {
    members_only |= f.asString() == "muc_membersonly";
    persistent |= f.asString() == "muc_persistent";
  }
  EXPECT_TRUE(members_only) << described;
  EXPECT_FALSE(persistent) << described;
  EXPECT_EQ(client.Logout(), JINGLE_OK);
  EXPECT_TRUE(client.WaitIdle());
}

}  // namespace disco_task_test
