// The private-storage task on a client that is not connected: its queries,
// the DMS groups and member blocks, the saved rooms, the history marks, the
// custom configuration and the save acknowledgement; results only for its
// own pending ids.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fileshare/innerTypes.h"
#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "task/xmppprivatetask.h"
#include "task/xmpptasks.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"
#include "zur/clock.h"
#include "zurtest/temp_dir.h"

namespace private_task_test {

using buzz::XmlElement;

// Held for every access to g_sent. Sent() copies the list out under it, so the checks of a test
// run on a copy without holding the lock.
std::mutex g_sent_mutex;
std::vector<std::string> g_sent;

// The sink SetUp installs in place of a connection. It keeps the stanza's text, not the pointer,
// so a test can still search it after the task is done with the element.
void OnSend(const XmlElement* stanza) {
  std::lock_guard<std::mutex> lock(g_sent_mutex);
  g_sent.push_back(stanza->Str("jabber:client"));
}

// The task runner without a thread of its own: a task moves only when a test calls RunTasks(), so
// what has been sent at a given line does not depend on timing.
class PrivRunner : public talk_base::TaskRunner {
 public:
  // Nothing sleeps here that would need waking; the test itself drives the runner.
  void WakeTasks() override {}
  int64_t CurrentTime() override { return static_cast<int64_t>(ZurClockNowMs()); }
};

// Puts the client namespace right behind the element's name, so "<iq type='get'>" becomes "<iq
// xmlns='jabber:client' type='get'>". The name must be followed directly by a space or '>': for
// "<iq/>" the cut would fall behind the slash and spoil the XML.
std::unique_ptr<XmlElement> PrivStanza(const std::string& body) {
  const size_t space = body.find_first_of(" >");
  std::unique_ptr<XmlElement> e(
      XmlElement::ForStr(body.substr(0, space) + " xmlns='jabber:client'" + body.substr(space)));
  EXPECT_NE(e, nullptr) << body;
  return e;
}

// The value of attribute `name` in the stanza text (the first one).
std::string PrivAttrOf(const std::string& text, const std::string& name) {
  // The leading space keeps a longer name from matching: a search for id does not stop at
  // mucid="...". Only double quotes match, which is how the sent stanzas are written; the
  // single-quoted test input is not meant for this helper.
  const std::string key = " " + name + "=\"";
  const size_t at = text.find(key);
  if (at == std::string::npos) return "";
  const size_t start = at + key.size();
  return text.substr(start, text.find('"', start) - start);
}

// The session's data emptied, the DMS roster freed.
void PrivReset() {
  g_cJingleData.ClearLists();
  g_cJingleData.ResetSession();
  JAutoLock lock;
  // The vectors hold plain pointers to records made with new, so the records are deleted first;
  // clearing alone would leak them.
  for (TDmsGroup* g : g_cJingleData.m_vDmsGroups) delete g;
  g_cJingleData.m_vDmsGroups.clear();
  // Only the contents of the blocks go. The outer container keeps its blocks, because the tests
  // index it by block number.
  for (auto& block : g_cJingleData.m_vDmsMembers) {
    for (TDmsMember* m : block) delete m;
    block.clear();
  }
  // The serials hold the highest id met so far and the flags stay set once raised. A value left by
  // an earlier test would let a check pass although nothing had updated it.
  g_cJingleData.m_dwDmsGroupSerial = 0;
  g_cJingleData.m_dwDmsMemberSerial = 0;
  g_cJingleData.m_bDmsGroupsReceived = 0;
  g_cJingleData.m_bDmsMembersReceived = 0;
}

// Sets up a session that has an identity but no connection: stanzas end in g_sent, worker messages
// stay in the queue of app_, and answers go straight into the task's HandleStanza. g_cJingleData
// is shared by all tests of the process, so it is emptied both before and after each of them.
class PrivateTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrivReset();
    {
      std::lock_guard<std::mutex> lock(g_sent_mutex);
      g_sent.clear();
    }
    buzz::SetTaskStanzaSinkForTesting(OnSend);
    TJidRecord self = {};
    std::strcpy(self.node, "alice");
    std::strcpy(self.domain, "localhost");
    std::strcpy(self.resource, "desk");
    // The own account is alice@localhost. Answers are measured against it: one from
    // alice@localhost or without a sender counts, one from mallory@localhost does not.
    g_cJingleData.SetSelfJid(self);
    // Set after PrivReset; the group test expects this name on the default group that the task
    // adds by itself.
    std::strcpy(g_cJingleData.m_szDefaultGroupName, "未分组联系人");
    app_ = std::make_unique<CXmppApp>();  // not started: what it is posted stays in its queue
    client_ = new buzz::XmppClient(&runner_);
    // The task reaches the worker's flags and queue through the client, so the app is attached
    // before the task is created and handed any stanza.
    client_->SetXmppApp(app_.get());
    task_ = new buzz::XmppPrivateTask(client_);
  }
  void TearDown() override {
    buzz::SetTaskStanzaSinkForTesting(nullptr);
    // The version test points the configuration path at a temporary folder that is gone by now;
    // empty settings keep later tests from looking there for a local history.
    TLoginSettings none = {};
    g_cJingleData.SetLoginInfo(none);
    PrivReset();
    app_->Clear(nullptr);
  }
  std::vector<std::string> Sent() {
    std::lock_guard<std::mutex> lock(g_sent_mutex);
    return g_sent;
  }
  void ClearSent() {
    std::lock_guard<std::mutex> lock(g_sent_mutex);
    g_sent.clear();
  }
  // The worker messages posted so far (taken out of its queue).
  std::vector<uint32_t> Posted() {
    talk_base::MessageList removed;
    // With a list passed in, Clear hands the messages over instead of destroying their data, so
    // the loop below deletes pdata. The queue is empty afterwards: a second call returns only what
    // was posted since the first.
    app_->Clear(nullptr, talk_base::MQID_ANY, &removed);
    std::vector<uint32_t> ids;
    for (talk_base::Message& m : removed) {
      ids.push_back(m.message_id);
      delete m.pdata;
    }
    return ids;
  }
  // Sends one get for `document` (as the task does) and answers it with
  // `content` inside the private query; the task's verdict.
  bool Answer(const std::string& document_xml, const std::string& from = "") {
    // Emptied first, so that Sent() after an Answer() holds only what the task sent in reaction to
    // it. No get goes out here: the id is made and marked as pending by hand.
    ClearSent();
    char id[MAX_RAND_ID_LENGTH] = {};
    GenerateRandomId(id, sizeof id, "green");
    task_->TrackId(id);
    return Deliver(id, document_xml, from);
  }
  // Takes the id as it is and does not mark it pending, which lets a test deliver unknown,
  // repeated or already used ids. An empty `from` leaves the attribute out, as in a reply of the
  // own server.
  bool Deliver(const std::string& id, const std::string& document_xml, const std::string& from = "") {
    const std::string from_attr = from.empty() ? "" : " from='" + from + "'";
    auto stanza = PrivStanza("<iq type='result' id='" + id + "'" + from_attr +
                             "><query xmlns='jabber:iq:private'>" + document_xml + "</query></iq>");
    // The verdict says whether the stanza was this task's to take, not whether it changed
    // anything: a private query with an unknown id also gives true. Tests therefore check the data
    // as well.
    return task_->HandleStanza(stanza.get());
  }

  PrivRunner runner_;
  std::unique_ptr<CXmppApp> app_;
  buzz::XmppClient* client_ = nullptr;  // owned by the runner
  buzz::XmppPrivateTask* task_ = nullptr;  // owned by the client
};

TEST_F(PrivateTaskTest, StartAsksForEveryDocumentInOrder) {
  task_->Start();
  // Start() by itself is not relied on to send; the queries are looked at after the runner has
  // given the task its turn.
  runner_.RunTasks();
  const auto sent = Sent();
  // One group document, ten member blocks (the first without a number, then 1 to 9), the rooms,
  // the history and the custom configuration: 1 + 10 + 3 = 14.
  ASSERT_EQ(sent.size(), 14u);
  const std::vector<std::string> expected = {
      "<group xmlns=\"http://mtstack.invalid/dms/group\"/>",
      "<member xmlns=\"http://mtstack.invalid/dms/member\"/>",
      "<member xmlns=\"http://mtstack.invalid/dms/member1\"/>",
      "<member xmlns=\"http://mtstack.invalid/dms/member2\"/>",
      "<member xmlns=\"http://mtstack.invalid/dms/member3\"/>",
      "<member xmlns=\"http://mtstack.invalid/dms/member4\"/>",
      "<member xmlns=\"http://mtstack.invalid/dms/member5\"/>",
      "<member xmlns=\"http://mtstack.invalid/dms/member6\"/>",
      "<member xmlns=\"http://mtstack.invalid/dms/member7\"/>",
      "<member xmlns=\"http://mtstack.invalid/dms/member8\"/>",
      "<member xmlns=\"http://mtstack.invalid/dms/member9\"/>",
      std::string("<room xmlns=\"") + NS_QUORVAN_CHATROOM + "\"/>",
      std::string("<history xmlns=\"") + NS_QUORVAN_CHATROOM_HISTORY + "\"/>",
      "<custom_config xmlns=\"quorvan:custom_config\"/>",
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(sent[i].find("type=\"get\""), std::string::npos) << sent[i];
    // rfind with position 0 can match only at the start, so this reads "begins with green".
    EXPECT_EQ(PrivAttrOf(sent[i], "id").rfind("green", 0), 0u) << sent[i];
    // An iq without an addressee is handled by the server on behalf of the own account, which is
    // where private storage lives.
    EXPECT_EQ(sent[i].find(" to="), std::string::npos) << sent[i];
    EXPECT_NE(sent[i].find("<query xmlns=\"jabber:iq:private\">" + expected[i] + "</query>"), std::string::npos)
        << sent[i];
  }
  // The answer to the first query is taken: its id was pending.
  const std::string id = PrivAttrOf(sent[0], "id");
  // Deliver() adds no pending id, so an effect here proves that the task recorded the id when it
  // sent the query.
  EXPECT_TRUE(Deliver(id, "<group xmlns='http://mtstack.invalid/dms/group'/>"));
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.m_bDmsGroupsReceived, 1u);
}

TEST_F(PrivateTaskTest, ResultsOnlyForPendingIdsFromTheOwnAccount) {
  const std::string doc = "<group xmlns='http://mtstack.invalid/dms/group'><item id='5' name='x'/></group>";
  // An id never asked for.
  EXPECT_TRUE(Deliver("green12345678", doc));
  // A pending id, answered by a stranger.
  task_->TrackId("greenaaaaaaaa");
  // The wrong sender must not use up the pending id: the real answer with the same id is still
  // accepted further down.
  EXPECT_TRUE(Deliver("greenaaaaaaaa", doc, "mallory@localhost/x"));
  {
    JAutoLock lock;
    EXPECT_EQ(g_cJingleData.m_bDmsGroupsReceived, 0u);
    EXPECT_TRUE(g_cJingleData.m_vDmsGroups.empty());
  }
  // The same id from the own account: taken once.
  EXPECT_TRUE(Deliver("greenaaaaaaaa", doc, "alice@localhost"));
  // Still true, since the stanza is a private-storage result, but the id was spent by the first
  // delivery and the content is no longer read.
  EXPECT_TRUE(Deliver("greenaaaaaaaa", doc, "alice@localhost"));
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.m_bDmsGroupsReceived, 1u);
  EXPECT_EQ(g_cJingleData.m_vDmsGroups.size(), 2u);  // group 5 and the default group
}

TEST_F(PrivateTaskTest, ErrorsAndRequestsAreConsumedWithoutEffect) {
  task_->TrackId("greenbbbbbbbb");
  // The id is pending and the error echoes a complete group document. Were the content read
  // without regard to the type, the groups would wrongly count as received.
  auto error = PrivStanza(
      "<iq type='error' id='greenbbbbbbbb'><query xmlns='jabber:iq:private'>"
      "<group xmlns='http://mtstack.invalid/dms/group'/></query></iq>");
  EXPECT_TRUE(task_->HandleStanza(error.get()));
  auto request = PrivStanza("<iq type='get' id='x1'><query xmlns='jabber:iq:private'/></iq>");
  EXPECT_TRUE(task_->HandleStanza(request.get()));
  auto other = PrivStanza("<iq type='result' id='x2'><query xmlns='jabber:iq:roster'/></iq>");
  // False leaves the stanza to other tasks. A roster result is also an iq with a query, so the
  // namespace of the query has to decide, not its shape.
  EXPECT_FALSE(task_->HandleStanza(other.get()));
  auto message = PrivStanza("<message id='x3'><body>hi</body></message>");
  EXPECT_FALSE(task_->HandleStanza(message.get()));
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.m_bDmsGroupsReceived, 0u);
}

TEST_F(PrivateTaskTest, GroupDocumentsAlwaysHoldTheDefaultGroupOnce) {
  struct Case {
    const char* name;
    const char* items;
    std::vector<uint64_t> ids;
    uint64_t highest;
  };
  // The expected ids are in list order. A stored default group (id 1) keeps its place; a missing
  // one is appended, so items 3 and 7 give {3, 7, 1}. The highest id stays 7 there, because the
  // added group's 1 does not lower it.
  const std::vector<Case> cases = {
      {"empty", "", {1}, 1},
      {"default stored", "<item id='1' parentid='0' name='x'/><item id='4' parentid='0' name='work'/>", {1, 4}, 4},
      {"no default", "<item id='3' parentid='0' name='work'/><item id='7' name='home'/>", {3, 7, 1}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The serial only shows a case's own highest id if it starts from zero each time.
    PrivReset();
    ASSERT_TRUE(Answer(std::string("<group xmlns='http://mtstack.invalid/dms/group'>") + c.items + "</group>"));
    JAutoLock lock;
    ASSERT_EQ(g_cJingleData.m_vDmsGroups.size(), c.ids.size());
    for (size_t i = 0; i < c.ids.size(); ++i) EXPECT_EQ(g_cJingleData.m_vDmsGroups[i]->dwGroupId, c.ids[i]);
    EXPECT_EQ(g_cJingleData.m_dwDmsGroupSerial, c.highest);
    EXPECT_EQ(g_cJingleData.m_bDmsGroupsReceived, 1u);
  }
  // The default group added here carries the client's default group name.
  JAutoLock lock;
  // Looks at what the last case left behind. back() is the added group only because that case
  // stores no default one, so "no default" has to stay last in the table.
  EXPECT_STREQ(g_cJingleData.m_vDmsGroups.back()->szName, "未分组联系人");
}

TEST_F(PrivateTaskTest, MemberBlocksFillTheirBlockAndTheLastMarksThemReceived) {
  ASSERT_TRUE(Answer(
      "<member xmlns='http://mtstack.invalid/dms/member'>"
      "<item jid='bob@localhost' id='12' parentid='1' name='Bob' type='0' reserverd1='a' reserverd2='256'"
      " reserverd3='c' reserverd4='d'/></member>"));
  // The number at the end of the namespace picks the block: "member" fills block 0, "member3"
  // block 3. Blocks may arrive with gaps between them.
  ASSERT_TRUE(Answer("<member xmlns='http://mtstack.invalid/dms/member3'><item jid='carol@localhost' id='30'"
                     " parentid='1' name='Carol' type='1'/></member>"));
  {
    JAutoLock lock;
    ASSERT_EQ(g_cJingleData.m_vDmsMembers[0].size(), 1u);
    const TDmsMember& bob = *g_cJingleData.m_vDmsMembers[0][0];
    EXPECT_STREQ(bob.szJid, "bob@localhost");
    EXPECT_EQ(bob.dwSerial, 12u);
    EXPECT_EQ(bob.dwGroupId, 1u);
    // These texts are read by byte offset from the start of the record, so the test also pins the
    // record's layout, not just its values.
    EXPECT_STREQ(reinterpret_cast<const char*>(&bob) + DMS_MEMBER_NAME_OFFSET, "Bob");
    EXPECT_STREQ(reinterpret_cast<const char*>(&bob) + DMS_MEMBER_RESERVED_OFFSET, "a");
    EXPECT_STREQ(reinterpret_cast<const char*>(&bob) + DMS_MEMBER_BITRATE_OFFSET, "256");
    // The reserved texts stand in a row in slots of 32 bytes, so the fourth begins at 3 * 32 = 96.
    EXPECT_STREQ(reinterpret_cast<const char*>(&bob) + DMS_MEMBER_RESERVED_OFFSET + 96, "d");
    ASSERT_EQ(g_cJingleData.m_vDmsMembers[3].size(), 1u);
    EXPECT_EQ(g_cJingleData.m_vDmsMembers[3][0]->dwType, 1u);
    // One serial covers all blocks: ids 12 in block 0 and 30 in block 3 give 30.
    EXPECT_EQ(g_cJingleData.m_dwDmsMemberSerial, 30u);
    EXPECT_EQ(g_cJingleData.m_bDmsMembersReceived, 0u);
  }
  // Documents that are no block of ours are refused, whatever they hold.
  for (const char* ns : {"http://mtstack.invalid/dms/member10", "http://mtstack.invalid/dms/memberx",
                         "http://mtstack.invalid/dms/member0", "http://mtstack.invalid/dms/member99999999999999999999"}) {
    SCOPED_TRACE(ns);
    // The answer is consumed, yet its item must leave no trace. Its id 99 would lift the member
    // serial above 30, and its record would make the total 3; both are checked at the end.
    ASSERT_TRUE(Answer(std::string("<member xmlns='") + ns + "'><item jid='eve@localhost' id='99'/></member>"));
  }
  // Block 9 marks the members received, though blocks 1-8 never came.
  ASSERT_TRUE(Answer("<member xmlns='http://mtstack.invalid/dms/member9'/>"));
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.m_bDmsMembersReceived, 1u);
  EXPECT_EQ(g_cJingleData.m_dwDmsMemberSerial, 30u);
  size_t total = 0;
  for (const auto& block : g_cJingleData.m_vDmsMembers) total += block.size();
  EXPECT_EQ(total, 2u);
}

TEST_F(PrivateTaskTest, OverlongStoredTextsAreCutToTheirFieldsButNeverAJid) {
  const std::string long_name(300, 'n');
  // A JID cut to the 64-byte record would name someone else: left out.
  const std::string long_jid = std::string(54, 'j') + "@localhost";  // 64 bytes
  // The first item has 54 + 10 = 64 characters in its JID, one too many for 64 bytes with the
  // terminator: the shortest JID that must be dropped. The second shows that the items after a
  // dropped one are still read.
  ASSERT_TRUE(Answer("<member xmlns='http://mtstack.invalid/dms/member'><item jid='" + long_jid +
                     "' id='3' parentid='1' name='x'/><item jid='bob@localhost' id='2' parentid='1' name='" +
                     long_name + "' reserverd1='" + long_name + "'/></member>"));
  JAutoLock lock;
  ASSERT_EQ(g_cJingleData.m_vDmsMembers[0].size(), 1u);
  const TDmsMember& m = *g_cJingleData.m_vDmsMembers[0][0];
  EXPECT_STREQ(m.szJid, "bob@localhost");
  // 300 characters are cut to 67 plus the terminator in a field of 68. Without a terminator
  // strnlen would return 68, so the check covers both the cut and the closing zero.
  EXPECT_EQ(strnlen(reinterpret_cast<const char*>(&m) + DMS_MEMBER_NAME_OFFSET, 68), 67u);
  EXPECT_EQ(strnlen(reinterpret_cast<const char*>(&m) + DMS_MEMBER_RESERVED_OFFSET, 32), 31u);
  // The item has no type attribute; a missing one reads as 0.
  EXPECT_EQ(m.dwType, 0u);
}

TEST_F(PrivateTaskTest, BlockNamespacesBothWays) {
  // Building a namespace and parsing it back must agree for each of the ten blocks, or answers
  // would land in a block other than the one asked for.
  for (uint32_t n = 0; n < 10; ++n) {
    char ns[128] = {};
    buzz::GetDmsMembersNamespace(ns, sizeof ns, n);
    EXPECT_EQ(buzz::GetDmsMembersBlockIndex(ns), static_cast<int32_t>(n)) << ns;
  }
  char ns[128] = {};
  EXPECT_STREQ(buzz::GetDmsMembersNamespace(ns, sizeof ns, 0), "http://mtstack.invalid/dms/member");
  EXPECT_STREQ(buzz::GetDmsMembersNamespace(ns, sizeof ns, 7), "http://mtstack.invalid/dms/member7");
  // A prefix one letter short, an empty text, a number beyond 9, a signed number and another host:
  // each must give -1, which callers can tell from block 0.
  for (const char* bad : {"http://mtstack.invalid/dms/membe", "", "http://mtstack.invalid/dms/member12",
                          "http://mtstack.invalid/dms/member-1", "http://other/dms/member"}) {
    EXPECT_EQ(buzz::GetDmsMembersBlockIndex(bad), -1) << bad;
  }
  EXPECT_EQ(buzz::GetDmsMembersBlockIndex(nullptr), -1);
}

// ---------------------------------------------------------------- saved rooms

const std::string kPrivRoomNs = NS_QUORVAN_CHATROOM;

TEST_F(PrivateTaskTest, NoSavedRoomsFinishesTheCheckAtOnce) {
  ASSERT_TRUE(Answer("<room xmlns='" + kPrivRoomNs + "'/>"));
  EXPECT_EQ(app_->m_bPersistentRoomsResponsed, 1u);
  {
    JAutoLock lock;
    EXPECT_EQ(g_cJingleData.m_bPersistentRoomsLoaded, 1u);
  }
  EXPECT_TRUE(task_->RoomQueries().empty());
  // With no room to ask about there is no answer to wait for, so the closing step is posted
  // straight away.
  EXPECT_EQ(Posted(), std::vector<uint32_t>{XMPP_MSG_CHECK_PERSISTENT_ROOM});
  // Only the first answer after a request counts.
  ASSERT_TRUE(Answer("<room xmlns='" + kPrivRoomNs + "'><item id='late' mucid='conf.localhost'/></room>"));
  JAutoLock lock;
  EXPECT_TRUE(g_cJingleData.m_vPersistentRooms.empty());
}

TEST_F(PrivateTaskTest, SavedRoomsAreCheckedUnlessKnown) {
  {
    JAutoLock lock;
    // A room the client already holds. It is recognised by its address: node and domain match the
    // item's id and mucid below.
    TRoomRecord* room = g_cJingleData.AddRoom("Known", 1, 5, 0, 0);
    ASSERT_NE(room, nullptr);
    std::strcpy(room->roomJid.node, "known");
    std::strcpy(room->roomJid.domain, "conf.localhost");
  }
  // Five items become three records: known, web and plain stay, lost has no service, and the
  // second plain repeats the first.
  ASSERT_TRUE(Answer("<room xmlns='" + kPrivRoomNs +
                     "'><item id='known' mucid='conf.localhost'/><item id='web' mucid='conf.localhost' first='true'/>"
                     "<item id='lost' mucid='' first='true'/><item id='plain' mucid='conf.localhost'/>"
                     "<item id='plain' mucid='conf.localhost'/></room>"));
  JAutoLock lock;
  // The web room is kept and flagged; the one without a service is dropped;
  // a repeated item is taken once.
  ASSERT_EQ(g_cJingleData.m_vPersistentRooms.size(), 3u);
  EXPECT_STREQ(g_cJingleData.m_vPersistentRooms[0].szRoomId, "known");
  EXPECT_STREQ(g_cJingleData.m_vPersistentRooms[1].szRoomId, "web");
  EXPECT_EQ(g_cJingleData.m_vPersistentRooms[1].bFromWeb, 1u);
  EXPECT_STREQ(g_cJingleData.m_vPersistentRooms[2].szRoomId, "plain");
  EXPECT_EQ(g_cJingleData.m_bPersistentRoomsChanged, 1u);
  // The list counts as loaded only when the check is over, and two rooms still have to answer.
  EXPECT_EQ(g_cJingleData.m_bPersistentRoomsLoaded, 0u);
  // The known room is not asked about; the others are, once each.
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[0].find("to=\"web@conf.localhost\""), std::string::npos) << sent[0];
  EXPECT_NE(sent[0].find("<query xmlns=\"http://jabber.org/protocol/disco#info\"/>"), std::string::npos);
  EXPECT_NE(sent[1].find("to=\"plain@conf.localhost\""), std::string::npos) << sent[1];
  // Each query leaves its id and room behind, in the order sent, so that a later answer can be
  // matched to its room.
  ASSERT_EQ(task_->RoomQueries().size(), 2u);
  EXPECT_EQ(PrivAttrOf(sent[1], "id"), task_->RoomQueries()[1].szId);
  EXPECT_STREQ(task_->RoomQueries()[1].szJid, "plain@conf.localhost");
  EXPECT_EQ(Posted(), std::vector<uint32_t>{XMPP_MSG_GET_PERSISTENT_ROOM});
}

TEST_F(PrivateTaskTest, EnterAllRequestIsAnsweredWhenNoQueryIsNeeded) {
  // The check ends as any other: the held rooms are entered and the list
  // counts as loaded, also when the request came before the first check
  // ended (the report event itself: disco_task_test).
  app_->m_bTryEnterAllPersistentRooms = 1;
  ASSERT_TRUE(Answer("<room xmlns='" + kPrivRoomNs + "'/>"));
  // The request is taken once: ending the check clears it, even with an empty list.
  EXPECT_EQ(app_->m_bTryEnterAllPersistentRooms, 0u);
  EXPECT_EQ(Posted(), std::vector<uint32_t>{XMPP_MSG_CHECK_PERSISTENT_ROOM});
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.m_bPersistentRoomsLoaded, 1u);
}

// ---------------------------------------------------------------- history marks

std::string PrivHistory(const std::string& version_attr, const std::string& rooms) {
  // The version attribute brings its own leading space, as in " version='3'"; an empty text gives
  // a document without a version.
  return std::string("<history xmlns='") + NS_QUORVAN_CHATROOM_HISTORY + "'" + version_attr + ">" + rooms +
         "</history>";
}

TEST_F(PrivateTaskTest, HistoryWithoutVersionIsTakenAsVersionOneAndStored) {
  EXPECT_FALSE(task_->HistoryReceived());
  ASSERT_TRUE(Answer(PrivHistory("", "<groupchat id='r1' service='conf.localhost'><item>m1</item><item>m2</item>"
                                     "</groupchat>")));
  EXPECT_TRUE(task_->HistoryReceived());
  {
    JAutoLock lock;
    EXPECT_EQ(g_cJingleData.m_dwChatRoomHistoryVersion, 1u);
    TRoomTalks* talks = g_cJingleData.FindRoomMsgIds("r1", "conf.localhost");
    ASSERT_NE(talks, nullptr);
    // The position in the ring follows the document, oldest first: m1 at 0, m2 at 1.
    EXPECT_EQ(FindMessageId(&talks->ring, "m1"), 0);
    EXPECT_EQ(FindMessageId(&talks->ring, "m2"), 1);
  }
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find("type=\"set\""), std::string::npos) << sent[0];
  EXPECT_NE(sent[0].find("version=\"1\""), std::string::npos) << sent[0];
  EXPECT_NE(sent[0].find("<item>m2</item>"), std::string::npos) << sent[0];
  // The save's acknowledgement (no query, as servers send it) is taken.
  auto ack = PrivStanza("<iq type='result' id='" + PrivAttrOf(sent[0], "id") + "'/>");
  // A bare result can be recognised only by its id. The first one uses the pending entry up; the
  // second matches nothing and is left to other tasks, unlike a result with a private query, which
  // is always consumed.
  EXPECT_TRUE(task_->HandleStanza(ack.get()));
  EXPECT_FALSE(task_->HandleStanza(ack.get()));
}

std::mutex g_priv_notice_mutex;
std::vector<std::string> g_priv_delivered;  // message ids of ON_GROUPCHAT_MESSAGE, in order

void PrivOnNotice(uint32_t id, void*, uint64_t, const void* data, uint32_t len) {
  // Other notices, and ones too short to hold the whole id, are passed over before any byte is
  // read: the id takes the 32 bytes behind the first 8 + 192 + 4.
  if (id != ON_GROUPCHAT_MESSAGE || len < 8 + 192 + 4 + 32) return;
  const char* message_id = static_cast<const char*>(data) + 8 + 192 + 4;
  std::lock_guard<std::mutex> lock(g_priv_notice_mutex);
  g_priv_delivered.emplace_back(message_id, strnlen(message_id, 32));
}

TEST_F(PrivateTaskTest, HistoryMarksReleaseTheHeldRoomMessagesNotSeenBefore) {
  PfnOnMessage saved = g_pfnOnMessage;
  g_pfnOnMessage = PrivOnNotice;
  {
    std::lock_guard<std::mutex> lock(g_priv_notice_mutex);
    g_priv_delivered.clear();
  }
  TRoomRecord* marked = nullptr;
  TRoomRecord* other = nullptr;
  {
    JAutoLock lock;
    marked = g_cJingleData.AddRoom("Marked", 1, 5, 0, 0);
    other = g_cJingleData.AddRoom("Other", 1, 5, 0, 0);
    ASSERT_NE(marked, nullptr);
    ASSERT_NE(other, nullptr);
    std::strcpy(marked->roomJid.node, "r1");
    std::strcpy(other->roomJid.node, "r2");
    // Both rooms get the same three messages; the "o" in front of the second room's ids tells the
    // rooms apart in the one list of deliveries.
    for (TRoomRecord* room : {marked, other}) {
      std::strcpy(room->roomJid.domain, "conf.localhost");
      for (const char* id : {"m1", "m2", "m3"}) {
        auto* held = new THeldBackMessage;
        std::snprintf(held->szMessageId, sizeof held->szMessageId, "%s%s", room == other ? "o" : "", id);
        room->heldBack.push_back(held);
      }
    }
  }
  EXPECT_EQ(app_->m_bHistoryReceived, 0u);
  // The stored marks say m2 of r1 was seen in an earlier login: it and the
  // older m1 are dropped; r2 has no marks and keeps all.
  ASSERT_TRUE(Answer(PrivHistory(" version='3'", "<groupchat id='r1' service='conf.localhost'><item>m2</item>"
                                                 "</groupchat>")));
  EXPECT_EQ(app_->m_bHistoryReceived, 1u);
  // The callback pointer is global, so it is put back before the remaining checks.
  g_pfnOnMessage = saved;
  {
    std::lock_guard<std::mutex> lock(g_priv_notice_mutex);
    EXPECT_EQ(g_priv_delivered, (std::vector<std::string>{"m3", "om1", "om2", "om3"}));
  }
  JAutoLock lock;
  EXPECT_TRUE(marked->heldBack.empty());
  EXPECT_TRUE(other->heldBack.empty());
  // Messages dropped as already seen are not counted: one of three was delivered for r1, all three
  // for r2.
  EXPECT_EQ(marked->dwDelivered, 1u);
  EXPECT_EQ(other->dwDelivered, 3u);
}

TEST_F(PrivateTaskTest, RefusedHistoryQueryReleasesTheHeldRoomMessages) {
  struct Case {
    const char* name;
    const char* from;     // the answer's sender ("" for the own server's none)
    bool echo;            // the query echoed in the error
    bool same_id;         // the error answers the history query
    bool released;
  };
  // Messages are held until the marks are known, so a refusal has to release them too, or they
  // would wait for an answer that never comes. Only an error with the history query's own id and
  // from the own account has that right.
  const std::vector<Case> cases = {
      {"error alone", "", false, true, true},
      {"error with the query echoed", "alice@localhost", true, true, true},
      {"error from a stranger", "mallory@localhost/x", false, true, false},
      {"error to another id", "", false, false, false},
  };
  PfnOnMessage saved = g_pfnOnMessage;
  g_pfnOnMessage = PrivOnNotice;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrivReset();
    // app_ lives through all the cases and PrivReset does not touch it; a flag left at 1 would
    // falsify the next case.
    app_->m_bHistoryReceived = 0;
    {
      std::lock_guard<std::mutex> lock(g_priv_notice_mutex);
      g_priv_delivered.clear();
    }
    TRoomRecord* room = nullptr;
    {
      JAutoLock lock;
      room = g_cJingleData.AddRoom("Held", 1, 5, 0, 0);
      ASSERT_NE(room, nullptr);
      std::strcpy(room->roomJid.node, "r1");
      std::strcpy(room->roomJid.domain, "conf.localhost");
      for (const char* id : {"m1", "m2"}) {
        auto* held = new THeldBackMessage;
        std::snprintf(held->szMessageId, sizeof held->szMessageId, "%s", id);
        room->heldBack.push_back(held);
      }
    }
    ClearSent();
    // A real query is needed here, not Answer(): the task has to know which id belongs to the
    // history to tell its refusal from any other error.
    task_->QueryHistory();
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string id = c.same_id ? PrivAttrOf(sent[0], "id") : "green00000000";
    const std::string from = c.from[0] != '\0' ? std::string(" from='") + c.from + "'" : "";
    const std::string echo = c.echo ? std::string("<query xmlns='jabber:iq:private'><history xmlns='") +
                                          NS_QUORVAN_CHATROOM_HISTORY + "'/></query>"
                                    : "";
    auto error = PrivStanza("<iq type='error' id='" + id + "'" + from + ">" + echo +
                            "<error type='wait'><internal-server-error xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
                            "</error></iq>");
    task_->HandleStanza(error.get());
    EXPECT_EQ(app_->m_bHistoryReceived, c.released ? 1u : 0u);
    {
      std::lock_guard<std::mutex> lock(g_priv_notice_mutex);
      // No marks came with the refusal, so nothing can be dropped as seen: both messages are
      // delivered, in their order.
      EXPECT_EQ(g_priv_delivered, c.released ? (std::vector<std::string>{"m1", "m2"}) : std::vector<std::string>{});
    }
    JAutoLock lock;
    EXPECT_EQ(room->heldBack.size(), c.released ? 0u : 2u);
    EXPECT_EQ(room->dwDelivered, c.released ? 2u : 0u);
  }
  g_pfnOnMessage = saved;
}

TEST_F(PrivateTaskTest, HistoryVersionAgainstTheLocalCopy) {
  zurtest::TempDir dir("privtask");
  TLoginSettings login = {};
  std::strcpy(login.szConfigPath, dir.path().c_str());
  g_cJingleData.SetLoginInfo(login);
  {
    // The local copy is named after the bare JID set in SetUp, in the folder given by the login
    // settings. It holds version 5, against which the cases below are measured.
    std::ofstream out(dir.path() + "/alice@localhost.chatroom_history.xml");
    out << "<history xmlns='" << NS_QUORVAN_CHATROOM_HISTORY
        << "' version='5'><groupchat id='r1' service='conf.localhost'><item>local</item></groupchat></history>";
  }
  struct Case {
    const char* name;
    const char* version;
    const char* expected_id;
    uint64_t expected_version;
    bool stored;
  };
  // Only a local version that is strictly higher wins: 5 against 4 keeps the local marks and sends
  // them to the server. At 5 against 5 and 5 against 6 the server's marks are used and nothing is
  // sent.
  const std::vector<Case> cases = {
      {"server older: local kept and stored", "4", "local", 5, true},
      {"equal: the server's taken", "5", "server", 5, false},
      {"server newer", "6", "server", 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Answer(PrivHistory(std::string(" version='") + c.version + "'",
                                   "<groupchat id='r1' service='conf.localhost'><item>server</item></groupchat>")));
    JAutoLock lock;
    EXPECT_EQ(g_cJingleData.m_dwChatRoomHistoryVersion, c.expected_version);
    TRoomTalks* talks = g_cJingleData.FindRoomMsgIds("r1", "conf.localhost");
    ASSERT_NE(talks, nullptr);
    EXPECT_EQ(FindMessageId(&talks->ring, c.expected_id), 0);
    // The id of the losing side must be absent: one copy replaces the other, they are not merged.
    EXPECT_EQ(FindMessageId(&talks->ring, c.expected_id[0] == 'l' ? "server" : "local"), -1);
    EXPECT_EQ(Sent().size(), c.stored ? 1u : 0u);
  }
}

TEST_F(PrivateTaskTest, ParseChatRoomHistoryRefillsRingsAndKeepsTheLast200) {
  {
    JAutoLock lock;
    TRoomTalks* talks = g_cJingleData.FindOrAddRoomMsgIds("r1", "conf.localhost");
    // An entry from before the parse; it has to vanish, since a room's ring is refilled and not
    // added to.
    AddMessageId(&talks->ring, "old");
  }
  std::string rooms = "<groupchat id='r1' service='conf.localhost'>";
  // 250 ids for 200 places: id0 to id49 fall out, id50 moves to position 0 and id249 ends at 199.
  for (int i = 0; i < 250; ++i) rooms += "<item>id" + std::to_string(i) + "</item>";
  rooms += "</groupchat><groupchat id='r2' service='conf.localhost'><item>" + std::string(40, 'x') +
           "</item></groupchat>";
  std::unique_ptr<XmlElement> history(XmlElement::ForStr(PrivHistory("", rooms)));
  ASSERT_NE(history, nullptr);
  ParseChatRoomHistory(history.get());
  // A missing document is accepted and changes nothing; the checks below still find the rings of
  // the call before.
  ParseChatRoomHistory(nullptr);
  JAutoLock lock;
  TRoomTalks* r1 = g_cJingleData.FindRoomMsgIds("r1", "conf.localhost");
  ASSERT_NE(r1, nullptr);
  EXPECT_EQ(FindMessageId(&r1->ring, "old"), -1);
  EXPECT_EQ(FindMessageId(&r1->ring, "id49"), -1);
  EXPECT_EQ(FindMessageId(&r1->ring, "id50"), 0);
  EXPECT_EQ(FindMessageId(&r1->ring, "id249"), 199);
  // An id longer than a slot is kept cut to 31 characters.
  TRoomTalks* r2 = g_cJingleData.FindRoomMsgIds("r2", "conf.localhost");
  ASSERT_NE(r2, nullptr);
  EXPECT_EQ(FindMessageId(&r2->ring, std::string(31, 'x').c_str()), 0);
}

// ---------------------------------------------------------------- custom configuration

TEST_F(PrivateTaskTest, CustomConfigurationItemsWithTextAreSet) {
  ASSERT_TRUE(Answer(
      "<custom_config xmlns='quorvan:custom_config'><item name='theme'>dark</item><item name='empty'></item>"
      "<item name='_screened_chatrooms_'>r1@conf.localhost</item></custom_config>"));
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.m_bCustomCfgAvailable, 1u);
  EXPECT_STREQ(g_cJingleData.m_pCustomCfg->Get("theme"), "dark");
  EXPECT_STREQ(g_cJingleData.m_pCustomCfg->Get("_screened_chatrooms_"), "r1@conf.localhost");
  // Three items came, two are kept: the one without text is not stored as an empty value.
  EXPECT_EQ(g_cJingleData.m_pCustomCfg->Size(), 2u);
}

// ---------------------------------------------------------------- the last save

TEST_F(PrivateTaskTest, OnlyThePendingSaveAcknowledgementDisconnects) {
  task_->TrackId("greenunrelat");
  // An empty query matching no pending save does nothing.
  EXPECT_TRUE(Deliver("greenunrelat", ""));
  EXPECT_TRUE(Posted().empty());
  // Pending saves are kept apart from the pending gets of TrackId: the tracked id above caused no
  // disconnect, this one does.
  task_->AddPendingSave("greenlastsave");
  EXPECT_TRUE(Deliver("greenlastsave", ""));
  EXPECT_EQ(Posted(), std::vector<uint32_t>{XMPP_MSG_DISCONNECT});
  // Once only.
  EXPECT_TRUE(Deliver("greenlastsave", ""));
  // Posted() emptied the queue above, so an empty list here means the repeated acknowledgement
  // posted nothing new.
  EXPECT_TRUE(Posted().empty());
  // The same for the form without a query.
  task_->AddPendingSave("greenbaresave");
  auto bare = PrivStanza("<iq type='result' id='greenbaresave'/>");
  EXPECT_TRUE(task_->HandleStanza(bare.get()));
  EXPECT_EQ(Posted(), std::vector<uint32_t>{XMPP_MSG_DISCONNECT});
}

}  // namespace private_task_test
