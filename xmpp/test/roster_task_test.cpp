// The roster task: on a client that is not connected (stanzas handed to
// HandleStanza, what it sends caught by the task sink, notifications by the
// client's relay), and end to end: a real roster from prosody (pushes on a
// subscription, the saved roster taken again when the version is
// unchanged) and the fake XMPP server for what prosody will not carry (items
// with quor:roster children, contacts="no", scripted pushes).

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "road_harness.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "task/xmpprostertask.h"
#include "task/xmpptasks.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "task_events.h"
#include "xmppengine/xmppengine.h"
#include "zur/clock.h"
#include "zurtest/temp_dir.h"

namespace roster_task_test {

using buzz::XmlElement;
using tasktest::As;
using tasktest::Event;
using tasktest::g_events;
using tasktest::OnNotify;
using tasktest::OnSend;
using tasktest::TestRunner;

// Everything passed to OnLog, joined without separators. It is guarded by tasktest::g_mutex, the
// same lock as g_events, so SetUp can empty both in one locked step. ClearEvents leaves it alone,
// so Log() shows the text of the whole test so far.
std::string g_log;

void OnLog(const char* text) {
  std::lock_guard<std::mutex> lock(tasktest::g_mutex);
  g_log += text;
}

// Puts the client namespace in right after the tag name, so the stanza text in the tests can stay
// short: "<iq type='result'>" becomes "<iq xmlns='jabber:client' type='result'>". The name is
// taken to end at the first space or '>', so a body needs one of these directly after its name; a
// bare "<iq/>" would be cut behind the slash and not parse.
std::unique_ptr<XmlElement> Stanza(const std::string& body) {
  const size_t space = body.find_first_of(" >");
  std::unique_ptr<XmlElement> e(
      XmlElement::ForStr(body.substr(0, space) + " xmlns='jabber:client'" + body.substr(space)));
  EXPECT_NE(e, nullptr) << body;
  return e;
}

// Str2Jid's result is not looked at here, so callers pass JIDs that parse. The overlong ones are
// only ever sent inside stanza text, not through this helper.
TJidRecord Jid(const char* text) {
  TJidRecord jid = {};
  Str2Jid(text, &jid);
  return jid;
}

// Reads the member id that is the whole payload of a delete notice. A payload of another size
// fails the test, but the copy is bounded by the real size, so a short one is not read past its
// end.
uint32_t IdOf(const Event& e) {
  uint32_t id = 0;
  EXPECT_EQ(e.data.size(), 4u);
  std::memcpy(&id, e.data.data(), std::min<size_t>(4, e.data.size()));
  return id;
}

// The fixture for a client without a connection: stanzas go in through HandleStanza, what the task
// sends and reports comes back as events in one ordered list. Ownership runs from runner_ to
// client_ to task_, so a test must delete neither pointer. The roster itself lives in the
// process-wide g_cJingleData, which is why it is cleared both before and after each test.
class RosterTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_cJingleData.ResetSession();
    g_cJingleData.ClearLists();
    {
      std::lock_guard<std::mutex> lock(tasktest::g_mutex);
      g_events.clear();
      g_log.clear();
    }
    buzz::SetTaskStanzaSinkForTesting(OnSend);
    // The previous callback is kept because g_pfnOnMessage is global; TearDown puts it back so
    // that later tests in the same process do not report into this fixture.
    saved_notify_ = g_pfnOnMessage;
    g_pfnOnMessage = OnNotify;
    XmppInitLogLevels();  // the skipped items' lines are checked
    XmppSetOutputs(nullptr, OnLog);
    TJidRecord self = {};
    std::strcpy(self.node, "alice");
    std::strcpy(self.domain, "localhost");
    std::strcpy(self.resource, "desk");
    // The account is alice@localhost with the resource desk. The sender checks in the tests depend
    // on this: alice@localhost is the own bare JID, and alice@localhost/phone is another resource
    // of the same account.
    g_cJingleData.SetSelfJid(self);
    client_ = new buzz::XmppClient(&runner_);
    task_ = new buzz::XmppRosterTask(client_);  // owned by the client
  }
  void TearDown() override {
    buzz::SetTaskStanzaSinkForTesting(nullptr);
    g_pfnOnMessage = saved_notify_;
    XmppSetOutputs(nullptr, nullptr);
    g_cJingleData.ResetSession();
    g_cJingleData.ClearLists();
  }
  // Gives a copy taken under the lock, so callers can walk it without holding the mutex. Sent and
  // Notes filter such a copy by kind and keep the order in which the events came.
  std::vector<Event> Events() {
    std::lock_guard<std::mutex> lock(tasktest::g_mutex);
    return g_events;
  }
  std::vector<Event> Sent() {
    std::vector<Event> out;
    for (const Event& e : Events())
      if (e.kind == "send") out.push_back(e);
    return out;
  }
  std::vector<Event> Notes() {
    std::vector<Event> out;
    for (const Event& e : Events())
      if (e.kind == "notify") out.push_back(e);
    return out;
  }
  void ClearEvents() {
    std::lock_guard<std::mutex> lock(tasktest::g_mutex);
    g_events.clear();
  }
  std::string Log() {
    std::lock_guard<std::mutex> lock(tasktest::g_mutex);
    return g_log;
  }
  // Sends the query and gives its id.
  std::string Request(const char* version = "") {
    task_->RequestRoster(version);
    // The id is made by the task, so it has to be read back from the stanza that was sent. The
    // last one is used, not the first, so Request can be called several times in a test without
    // clearing the events in between. If nothing was sent the id is empty and the test has already
    // failed.
    const auto sent = Sent();
    EXPECT_FALSE(sent.empty());
    if (sent.empty()) return "";
    std::unique_ptr<XmlElement> iq(XmlElement::ForStr(sent.back().text));
    return iq != nullptr ? iq->Attr(buzz::QN_ID) : "";
  }
  // The server's roster applied (its notices and stanzas cleared).
  void Load(const std::string& items, const std::string& ver = "1") {
    // A result is only taken for an id that is pending, so a real query has to come first. The
    // assertion below leaves only this helper when it fails; the calling test goes on, with its
    // events not cleared.
    const std::string id = Request();
    auto result = Stanza("<iq type='result' id='" + id + "'><query xmlns='jabber:iq:roster' ver='" + ver + "'>" +
                         items + "</query></iq>");
    ASSERT_TRUE(task_->HandleStanza(result.get()));
    ClearEvents();
  }
  // The id push1 and the version 9 are fixed, and the tests look for both afterwards. The attrs
  // text goes straight into the iq tag, so it has to begin with a space. The return value says
  // that the task took the stanza, not that it applied it: a push from a stranger gives true as
  // well.
  bool Push(const std::string& items, const std::string& attrs = "") {
    auto push = Stanza("<iq type='set' id='push1'" + attrs + "><query xmlns='jabber:iq:roster' ver='9'>" + items +
                       "</query></iq>");
    return task_->HandleStanza(push.get());
  }
  // Copies the fields the tests compare while the lock is held, so they can be checked after it is
  // released. The links to other entries are not copied. A JID that is not in the roster gives a
  // blank entry, which the tests read as subscription none and no groups.
  TMemberGroup Contact(const char* jid) {
    JAutoLock lock;
    TMemberGroup* c = g_cJingleData.FindMemberGroup(Jid(jid));
    TMemberGroup copy;
    if (c == nullptr) return copy;
    copy.jid = c->jid;
    std::memcpy(copy.szName, c->szName, sizeof copy.szName);
    copy.dwSubscription = c->dwSubscription;
    copy.dwAsk = c->dwAsk;
    std::memcpy(copy.szBitrate, c->szBitrate, sizeof copy.szBitrate);
    copy.dwType = c->dwType;
    copy.groupNames = c->groupNames;
    return copy;
  }

  TestRunner runner_;
  buzz::XmppClient* client_ = nullptr;  // owned by the runner
  buzz::XmppRosterTask* task_ = nullptr;
  PfnOnMessage saved_notify_ = nullptr;
};

// Two visible contacts in two named groups. The default group takes id 1, so A gets id 2, which
// later tests compare with.
constexpr const char* kItemsAB =
    "<item jid='bob@localhost' name='Bob' subscription='both'><group>A</group></item>"
    "<item jid='dave@localhost' name='Dave' subscription='to'><group>B</group></item>";

// ---------------------------------------------------------------- query and result

TEST_F(RosterTaskTest, QueryCarriesTheVersionAndIsPending) {
  task_->RequestRoster("");
  task_->RequestRoster("v42");
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  // The ver attribute is written even when it is empty. In XMPP that tells the server the client
  // can handle roster versions but holds no roster yet; leaving the attribute out would mean no
  // support for versions.
  EXPECT_NE(sent[0].text.find("<query xmlns=\"jabber:iq:roster\" ver=\"\"/>"), std::string::npos) << sent[0].text;
  EXPECT_NE(sent[1].text.find("ver=\"v42\""), std::string::npos);
  EXPECT_NE(sent[0].text.find("type=\"get\""), std::string::npos);
  std::unique_ptr<XmlElement> iq(XmlElement::ForStr(sent[0].text));
  const std::string id = iq->Attr(buzz::QN_ID);
  // Finding the text at position 0 with rfind makes this a test of the prefix only; the rest of
  // the id is free to differ from query to query.
  EXPECT_EQ(id.rfind("green", 0), 0u);
  buzz::TPendingAck pending;
  ASSERT_TRUE(task_->HasIqId(id.c_str(), false, &pending));
  EXPECT_EQ(pending.dwKind, buzz::kRosterQueryKind);
}

// One result with a case per item: bob is in two groups and has extension children, eve has no
// group and a pending ask, zed has no subscription at all, yan has none but a pending ask, and kim
// comes twice for the same group with different subscriptions.
TEST_F(RosterTaskTest, ResultBuildsGroupsAndContactsWithoutMemberNotices) {
  const std::string id = Request();
  ClearEvents();
  auto result = Stanza(
      "<iq type='result' id='" + id + "'><query xmlns='jabber:iq:roster' ver='7'>"
      "<item jid='bob@localhost' name='Bob' subscription='both'><group>work</group><group>home</group>"
      "<bitrate xmlns='urn:other' value='768'/><type value='3'/></item>"
      "<item jid='eve@localhost' subscription='to' ask='subscribe'/>"
      "<item jid='zed@localhost' subscription='none'/>"
      "<item jid='yan@localhost' subscription='none' ask='subscribe'/>"
      "<item jid='kim@localhost' subscription='none'><group>work</group></item>"
      "<item jid='kim@localhost' subscription='both'><group>work</group></item>"
      "</query></iq>");
  ASSERT_TRUE(task_->HandleStanza(result.get()));
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.m_bRosterReceived, 1u);
  EXPECT_STREQ(g_cJingleData.m_szRosterVersion, "7");
  EXPECT_EQ(g_cJingleData.m_bRosterChanged, 1u);  // no config path: the file is not written
  // An item without a group lands in the default group.
  const TRosterGroup* def = g_cJingleData.FindGroup(1);
  ASSERT_NE(def, nullptr);
  EXPECT_STREQ(def->szName, "");
  ASSERT_NE(def->pChild, nullptr);
  EXPECT_STREQ(def->pChild->jid.node, "eve");
  EXPECT_EQ(def->pChild->dwAsk, 1u);
  // Ids are given in order of creation: the default group holds 1, and work, the first group named
  // by an item, gets 2.
  EXPECT_EQ(g_cJingleData.FindGroupByName("work")->dwGroupId, 2u);
  // The extension is read in any namespace in a result.
  const TMemberGroup* bob = g_cJingleData.FindMemberGroup(Jid("bob@localhost"));
  ASSERT_NE(bob, nullptr);
  EXPECT_STREQ(bob->szBitrate, "768");
  EXPECT_EQ(bob->dwType, 3u);
  EXPECT_EQ(bob->groupNames, (std::vector<std::string>{"work", "home"}));
  // A JID twice in one group: updated in place and logged.
  const TRosterGroup* work = g_cJingleData.FindGroupByName("work");
  // Members hang in the order of their items, so bob comes first and kim second. The null link
  // after kim shows that the second kim item changed the existing entry and made no new one.
  EXPECT_STREQ(work->pChild->pNext->jid.node, "kim");
  EXPECT_EQ(work->pChild->pNext->dwSubscription, ROSTER_SUB_BOTH);
  EXPECT_EQ(work->pChild->pNext->pNext, nullptr);
  EXPECT_NE(Log().find("== Failed to AddMember(), talk/xmpp/task/xmppRosterTask, "), std::string::npos) << Log();
  // One removal per item with subscription none, no ask and type 0.
  std::vector<std::string> removals;
  for (const Event& e : Sent()) removals.push_back(e.text);
  ASSERT_EQ(removals.size(), 2u);
  EXPECT_NE(removals[0].find("<item jid=\"zed@localhost\" subscription=\"remove\"/>"), std::string::npos)
      << removals[0];
  // Removals are decided item by item and not from the final state. The first kim item has
  // subscription none and no ask, so it is answered with a removal although the second item leaves
  // the contact at both. The yan item is spared by its pending ask, which makes two removals out
  // of three items with none.
  EXPECT_NE(removals[1].find("jid=\"kim@localhost\""), std::string::npos);
  EXPECT_NE(removals[0].find("type=\"set\""), std::string::npos);
  // Only the roster notices.
  const auto notes = Notes();
  ASSERT_EQ(notes.size(), 2u);
  // The order matters to a listener: the roster is announced as loaded first and the members as
  // ready last. No member notice comes for the single contacts, because a full roster is meant to
  // be read as a whole.
  EXPECT_EQ(notes[0].id, ON_ROSTER_LOADED);
  EXPECT_EQ(notes[0].data.size(), 8u);
  EXPECT_EQ(notes[1].id, ON_MEMBERS_DATA_READY);
  EXPECT_TRUE(notes[1].data.empty());
}

TEST_F(RosterTaskTest, ResultsThatAreNotOursAreLeft) {
  struct Case {
    const char* what;
    std::string stanza;
  } cases[] = {
      {"unknown id", "<iq type='result' id='other'><query xmlns='jabber:iq:roster'/></iq>"},
      {"error", "<iq type='error' id='x'><query xmlns='jabber:iq:roster'/></iq>"},
      {"get", "<iq type='get' id='x'><query xmlns='jabber:iq:roster'/></iq>"},
      {"message", "<message type='set' id='x'><query xmlns='jabber:iq:roster'/></message>"},
  };
  // A false result means the stanza is left for another handler. The ids here were never
  // requested, and the last three also have a type or a tag that is no roster result, so none of
  // them may touch the roster.
  for (const Case& c : cases) {
    auto stanza = Stanza(c.stanza);
    EXPECT_FALSE(task_->HandleStanza(stanza.get())) << c.what;
  }
  // No roster and no saved roster: left too, and the id is gone.
  const std::string id = Request();
  auto empty = Stanza("<iq type='result' id='" + id + "'/>");
  EXPECT_FALSE(task_->HandleStanza(empty.get()));
  EXPECT_FALSE(task_->HasIqId(id.c_str(), false));
  JAutoLock lock;
  // The flag has to stay 0, because pushes are applied only once a roster has been received; until
  // then they are merely answered.
  EXPECT_EQ(g_cJingleData.m_bRosterReceived, 0u);
}

// A roster result counts only from the server for the own account: no
// "from", the own bare JID or the server's domain. Another sender's result
// with the pending id is left, and the id stays for the server's answer.
TEST_F(RosterTaskTest, ResultsCountOnlyFromTheOwnAccountOrTheServer) {
  struct Case {
    const char* from;  // nullptr: no attribute
    // Drives three checks at once: whether the stanza is taken, whether the pending id is used up,
    // and whether the contact arrives in the roster.
    bool taken;
  } cases[] = {
      {nullptr, true},
      {"alice@localhost", true},
      {"localhost", true},
      {"bob@localhost", false},
      {"alice@localhost/phone", false},
      {"alice@elsewhere", false},
      {"elsewhere", false},
      {"localhost/x", false},
  };
  for (const Case& c : cases) {
    // Each round starts from an empty roster and its own query. Otherwise mallory from a round
    // that was taken would still be there and make a refused round look applied.
    g_cJingleData.ResetSession();
    g_cJingleData.ClearLists();
    const std::string id = Request();
    const std::string from = c.from != nullptr ? std::string(" from='") + c.from + "'" : "";
    auto result = Stanza("<iq type='result' id='" + id + "'" + from +
                         "><query xmlns='jabber:iq:roster' ver='3'>"
                         "<item jid='mallory@localhost' subscription='both'><group>A</group></item></query></iq>");
    EXPECT_EQ(task_->HandleStanza(result.get()), c.taken) << (c.from ? c.from : "no from");
    EXPECT_EQ(task_->HasIqId(id.c_str(), false), !c.taken) << (c.from ? c.from : "no from");
    EXPECT_EQ(Contact("mallory@localhost").dwSubscription, c.taken ? ROSTER_SUB_BOTH : ROSTER_SUB_NONE)
        << (c.from ? c.from : "no from");
  }
  EXPECT_NE(Log().find("[XmppRosterTask]: result from [bob@localhost] is no roster answer, ignored"),
            std::string::npos);
}

// The saved roster is chosen when the answer carries nothing or repeats the known version. The
// version sits in two places, the document and m_szRosterVersion, and both are set to v5 here as
// after reading a file. The group zeta stands before alpha so that a sorted result would be
// noticed.
TEST_F(RosterTaskTest, SameVersionIsBuiltFromTheSavedRoster) {
  {
    JAutoLock lock;
    g_cJingleData.m_pRosterDoc = XmlElement::ForStr(
        "<roster ver='v5'><groups><group>zeta</group><group>alpha</group></groups><contacts>"
        "<item subscription='both' name='Bob' jid='bob@localhost'><group>alpha</group>"
        "<bitrate value='384'/><type value='7'/></item>"
        "<item subscription='to' ask='subscribe' name='Carol' jid='carol@localhost'/>"
        "</contacts></roster>");
    CopyXmppText("v5", g_cJingleData.m_szRosterVersion, sizeof g_cJingleData.m_szRosterVersion);
  }
  struct Case {
    const char* what;
    // Begins with the quote that closes the id attribute, since the text is joined directly behind
    // the id.
    const char* answer;  // after the id
  } cases[] = {
      {"empty result", "'/>"},
      {"same ver", "'><query xmlns='jabber:iq:roster' ver='v5'><item jid='x@localhost' subscription='both'/></query></iq>"},
  };
  for (const Case& c : cases) {
    {
      // Only the groups built by the previous case are taken away, one by one from the head of the
      // list. The saved document and the version have to stay, as the next case is built from them
      // again.
      JAutoLock lock;
      while (g_cJingleData.m_pRosterGroups != nullptr) g_cJingleData.RemoveGroup(g_cJingleData.m_pRosterGroups);
      // The counter goes back too, so that the second case hands out the same group ids as the
      // first.
      g_cJingleData.m_dwLastGroupId = 0;
    }
    // This query carries an empty version although v5 is known. The answer is still seen as
    // unchanged, so its version is compared with the stored one and not with the one the query
    // sent.
    const std::string id = Request();
    auto result = Stanza("<iq type='result' id='" + id + c.answer);
    ASSERT_TRUE(task_->HandleStanza(result.get())) << c.what;
    JAutoLock lock;
    std::vector<std::string> groups;
    for (const TRosterGroup* g = g_cJingleData.m_pRosterGroups; g != nullptr; g = g->pNext) groups.push_back(g->szName);
    EXPECT_EQ(groups, (std::vector<std::string>{"zeta", "alpha", ""})) << c.what;  // in the file's order
    // The second case does carry an item, for x@localhost, under the known version. Its absence
    // shows that the saved document is used and the items of the answer are passed over.
    EXPECT_EQ(g_cJingleData.FindMemberGroup(Jid("x@localhost")), nullptr) << c.what;
    const TMemberGroup* bob = g_cJingleData.FindMemberGroup(Jid("bob@localhost"));
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->dwType, 7u);
    EXPECT_STREQ(bob->szBitrate, "384");
    EXPECT_EQ(g_cJingleData.m_bRosterChanged, 0u) << c.what;  // the file is not rewritten
    EXPECT_STREQ(g_cJingleData.m_szRosterVersion, "v5");
  }
  // Another version: the server's roster.
  const std::string id = Request();
  // With v6 against the stored v5 the same kind of answer is now read as a new roster: x@localhost
  // appears, the stored version moves on, and the roster is marked as changed so that it will be
  // saved.
  auto result = Stanza("<iq type='result' id='" + id +
                       "'><query xmlns='jabber:iq:roster' ver='v6'><item jid='x@localhost' subscription='both'/>"
                       "</query></iq>");
  ASSERT_TRUE(task_->HandleStanza(result.get()));
  JAutoLock lock;
  EXPECT_NE(g_cJingleData.FindMemberGroup(Jid("x@localhost")), nullptr);
  EXPECT_STREQ(g_cJingleData.m_szRosterVersion, "v6");
  EXPECT_EQ(g_cJingleData.m_bRosterChanged, 1u);
}

// ---------------------------------------------------------------- pushes

TEST_F(RosterTaskTest, PushBeforeTheResultIsOnlyAnswered) {
  // The push is taken and acknowledged so the server is content, but nothing of it is kept. Its
  // version 9 is dropped as well: had it been stored, a later login could name a version whose
  // contacts the client never had.
  EXPECT_TRUE(Push(kItemsAB));
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].text, "<iq type=\"result\" id=\"push1\"/>");  // nothing else
  EXPECT_TRUE(Notes().empty());
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.m_pRosterGroups, nullptr);
  EXPECT_EQ(g_cJingleData.FindMemberGroup(Jid("bob@localhost")), nullptr);
  EXPECT_STREQ(g_cJingleData.m_szRosterVersion, "");
}

// The rule is stricter than for results: the server's bare domain may answer a query but may not
// push. Only a missing sender or the own bare JID counts, and another resource of the own account
// does not.
TEST_F(RosterTaskTest, PushesOnlyFromTheOwnAccount) {
  Load(kItemsAB);
  struct Case {
    const char* from;
    bool applied;
  } cases[] = {
      {"", true},
      {" from='alice@localhost'", true},
      {" from='mallory@localhost'", false},
      {" from='localhost'", false},
      {" from='alice@localhost/phone'", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    ClearEvents();
    // Each case pushes a contact of its own, new1 to new5, so an entry from an earlier applied
    // push cannot stand in for the current one.
    const std::string jid = "new" + std::to_string(++n) + "@localhost";
    EXPECT_TRUE(Push("<item jid='" + jid + "' subscription='both'/>", c.from)) << c.from;
    EXPECT_EQ(Contact(jid.c_str()).dwSubscription == ROSTER_SUB_BOTH, c.applied) << c.from;
    EXPECT_EQ(Sent().size(), c.applied ? 1u : 0u) << c.from;  // an ignored push gets no answer
  }
}

// The bob item would change his name, his group and his subscription if it were read, and zoe
// would be a new contact. With contacts='no' both are skipped before any group is created, so C
// does not appear either. The push as a whole is still valid, so it is answered and its version
// kept.
TEST_F(RosterTaskTest, PushItemWithContactsNoChangesNothing) {
  Load(kItemsAB);
  EXPECT_TRUE(Push("<item jid='bob@localhost' name='Other' subscription='none' contacts='no'><group>C</group></item>"
                   "<item jid='zoe@localhost' subscription='both' contacts='no'/>"));
  EXPECT_TRUE(Notes().empty());
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].text.find("id=\"push1\""), std::string::npos);
  EXPECT_STREQ(Contact("bob@localhost").szName, "Bob");
  EXPECT_EQ(Contact("bob@localhost").groupNames, (std::vector<std::string>{"A"}));
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.FindGroupByName("C"), nullptr);
  EXPECT_EQ(g_cJingleData.FindMemberGroup(Jid("zoe@localhost")), nullptr);
  EXPECT_STREQ(g_cJingleData.m_szRosterVersion, "9");  // the push's version is still taken
}

// Pushes are narrower than results here: a result reads bitrate and type in any namespace, a push
// only in quor:roster. So the first push changes nothing and raises no notice, while the second
// raises a single modify.
TEST_F(RosterTaskTest, PushExtensionOnlyInQuorRoster) {
  Load(kItemsAB);
  EXPECT_TRUE(Push("<item jid='bob@localhost' name='Bob' subscription='both'><group>A</group>"
                   "<bitrate xmlns='urn:other' value='999'/><type xmlns='urn:other' value='5'/></item>"));
  EXPECT_STREQ(Contact("bob@localhost").szBitrate, "");
  EXPECT_EQ(Contact("bob@localhost").dwType, 0u);
  EXPECT_TRUE(Notes().empty());  // nothing of the member changed
  ClearEvents();
  EXPECT_TRUE(Push("<item jid='bob@localhost' name='Bob' subscription='both'><group>A</group>"
                   "<bitrate xmlns='quor:roster' value='384'/><type xmlns='quor:roster' value='x'/></item>"));
  EXPECT_STREQ(Contact("bob@localhost").szBitrate, "384");
  EXPECT_EQ(Contact("bob@localhost").dwType, 0u);  // not a number
  const auto notes = Notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].id, ON_MEMBER_MODIFIED);
  const auto info = As<TRosterMemberInfo>(notes[0]);
  EXPECT_STREQ(info.szJid, "bob@localhost");
  // The bitrate has no named field in the notice. It is read as text at a fixed byte offset from
  // the start of the structure, so a change of that layout has to keep the offset in step.
  EXPECT_STREQ(reinterpret_cast<const char*>(&info) + DMS_MEMBER_BITRATE_OFFSET, "384");
  EXPECT_EQ(info.dwGroupId, 2u);
}

// A contact has one entry per group, each with its own member id. Moving bob from A to B and N
// therefore makes two new entries and ends one, and the listener sees the additions first, so the
// contact never vanishes in between.
TEST_F(RosterTaskTest, MoveFromAToBAddsThenDeletesAndEndsTheRemovedGroup) {
  Load(kItemsAB);
  uint32_t bob_in_a = 0, a_id = 0;
  {
    JAutoLock lock;
    TRosterGroup* a = g_cJingleData.FindGroupByName("A");
    // Marks A as already deleted by the user. Such a group lives only as long as it has members,
    // so it ends when bob leaves it. Without the mark it would stay behind empty, as A does in the
    // test of the hidden member.
    a->bRemoved = 1;
    a_id = a->dwGroupId;
    // The id has to be noted before the push, because the entry is gone afterwards and the delete
    // notice carries nothing but this number.
    bob_in_a = a->pChild->dwMemberId;
  }
  EXPECT_TRUE(Push("<item jid='bob@localhost' name='Bob' subscription='both'><group>B</group><group>N</group></item>"));
  const auto notes = Notes();
  ASSERT_EQ(notes.size(), 5u);
  EXPECT_EQ(notes[0].id, ON_MEMBER_ADDED);
  auto info = As<TRosterMemberInfo>(notes[0]);
  EXPECT_STREQ(info.szJid, "bob@localhost");
  EXPECT_STREQ(reinterpret_cast<const char*>(info.abyInfo), "Bob");
  EXPECT_NE(info.dwSerial, bob_in_a);
  // The notice for the new group N comes before the one for its member, so a listener already
  // knows the group id that the member notice names.
  EXPECT_EQ(notes[1].id, ON_GROUP_ADDED);
  const auto group = As<TRosterGroupInfo>(notes[1]);
  EXPECT_STREQ(group.szName, "N");
  EXPECT_EQ(group.dwParentId, 0u);
  EXPECT_EQ(notes[2].id, ON_MEMBER_ADDED);
  EXPECT_EQ(As<TRosterMemberInfo>(notes[2]).dwGroupId, group.dwGroupId);
  EXPECT_EQ(notes[3].id, ON_MEMBER_DELETED);
  EXPECT_EQ(IdOf(notes[3]), bob_in_a);
  EXPECT_EQ(notes[4].id, ON_GROUP_DELETED);
  // The payload of a group delete is two 32-bit numbers: the group's id and then a zero.
  ASSERT_EQ(notes[4].data.size(), 8u);
  uint32_t deleted[2] = {};
  std::memcpy(deleted, notes[4].data.data(), 8);
  EXPECT_EQ(deleted[0], a_id);
  EXPECT_EQ(deleted[1], 0u);
  EXPECT_EQ(Contact("bob@localhost").groupNames, (std::vector<std::string>{"B", "N"}));
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.FindGroupByName("A"), nullptr);
}

// A contact with subscription from and no ask is kept in the roster but not shown. Nobody was told
// of it, so its move raises neither an add nor a delete. The group A is not marked as removed, so
// it stays, now without members.
TEST_F(RosterTaskTest, AHiddenMemberMovedRaisesNoAddAndNoDelete) {
  Load("<item jid='carol@localhost' subscription='from'><group>A</group></item>");
  EXPECT_TRUE(Push("<item jid='carol@localhost' subscription='from'><group>B</group></item>"));
  const auto notes = Notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].id, ON_GROUP_ADDED);  // the new group only
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.FindGroupByName("A")->pChild, nullptr);
  EXPECT_STREQ(g_cJingleData.FindGroupByName("B")->pChild->jid.node, "carol");
}

// A missing or unknown subscription is read as none. That turns dave from visible to hidden, which
// for a listener is the end of the member: one delete with his old id, and no modify beside it.
TEST_F(RosterTaskTest, SubscriptionToNoneIsADeleteNotAModify) {
  struct Case {
    const char* what;
    const char* subscription;  // attribute text
  } cases[] = {{"no attribute", ""}, {"unknown text", " subscription='pending'"}, {"none", " subscription='none'"}};
  for (const Case& c : cases) {
    // The reset lets Load run again for each case; without it the change to none from the case
    // before would still be in the roster.
    g_cJingleData.ResetSession();
    g_cJingleData.ClearLists();
    Load(kItemsAB);
    uint32_t dave = 0;
    {
      JAutoLock lock;
      dave = g_cJingleData.FindGroupByName("B")->pChild->dwMemberId;
    }
    EXPECT_TRUE(Push(std::string("<item jid='dave@localhost' name='Dave'") + c.subscription +
                     "><group>B</group></item>"));
    const auto notes = Notes();
    ASSERT_EQ(notes.size(), 1u) << c.what;
    EXPECT_EQ(notes[0].id, ON_MEMBER_DELETED) << c.what;
    EXPECT_EQ(IdOf(notes[0]), dave) << c.what;
  }
}

// The remove item names no group, so the contact is looked for in all of them. One delete notice
// comes per entry, which makes two for A and B.
TEST_F(RosterTaskTest, PushRemoveTakesTheContactOutOfEveryGroup) {
  Load("<item jid='bob@localhost' subscription='both'><group>A</group><group>B</group></item>");
  EXPECT_TRUE(Push("<item jid='bob@localhost' subscription='remove'/>"));
  const auto notes = Notes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].id, ON_MEMBER_DELETED);
  EXPECT_EQ(notes[1].id, ON_MEMBER_DELETED);
  EXPECT_TRUE(Contact("bob@localhost").groupNames.empty());
  EXPECT_EQ(Contact("bob@localhost").dwSubscription, 0u);
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.CountVisibleMembers(), 0u);
}

// A node over 63 bytes does not parse: read as an empty JID it would
// collide with every such contact, and a removal would take that entry.
TEST_F(RosterTaskTest, ItemsWithAnOverlongNodeAreSkippedInResultsAndPushes) {
  // With 70 bytes both nodes are over the limit of 63. Two different ones are used because, if
  // both were read as an empty JID, they would fall together into one entry.
  const std::string long_a = std::string(70, 'a') + "@localhost";
  const std::string long_b = std::string(70, 'b') + "@localhost";
  const std::string id = Request();
  ClearEvents();
  auto result = Stanza("<iq type='result' id='" + id + "'><query xmlns='jabber:iq:roster' ver='1'>"
                       "<item jid='" + long_a + "' subscription='both'><group>A</group></item>"
                       "<item jid='" + long_b + "' subscription='none'><group>A</group></item>"
                       "<item jid='bob@localhost' subscription='both'><group>A</group></item></query></iq>");
  ASSERT_TRUE(task_->HandleStanza(result.get()));
  EXPECT_TRUE(Sent().empty());  // no removal for the unusable item
  EXPECT_NE(Log().find("roster item with an unusable jid"), std::string::npos) << Log();
  {
    JAutoLock lock;
    const TRosterGroup* a = g_cJingleData.FindGroupByName("A");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->pChild, nullptr);
    EXPECT_STREQ(a->pChild->jid.node, "bob");
    // Of the three items only bob is in the group. The second overlong one has subscription none,
    // which for a usable JID would have sent a removal to the server.
    EXPECT_EQ(a->pChild->pNext, nullptr);
  }
  ClearEvents();
  // Pushes of such items are answered and change nothing.
  EXPECT_TRUE(Push("<item jid='" + long_b + "' subscription='both'><group>C</group></item>"));
  // A removal for an unusable JID must not hit another contact, so bob is still counted as the one
  // visible member at the end.
  EXPECT_TRUE(Push("<item jid='" + long_a + "' subscription='remove'/>"));
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  for (const Event& e : sent) EXPECT_EQ(e.text, "<iq type=\"result\" id=\"push1\"/>");
  EXPECT_TRUE(Notes().empty());
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.FindGroupByName("C"), nullptr);
  EXPECT_EQ(g_cJingleData.CountVisibleMembers(), 1u);
}

// A group headline from the own other resource between the query and the
// server's empty ("unchanged") result changes nothing: the saved roster is
// still there for the result, and the roster becomes ready.
TEST_F(RosterTaskTest, GroupHeadlineBeforeAnEmptyResultLeavesTheSavedRoster) {
  {
    JAutoLock lock;
    g_cJingleData.m_pRosterDoc = XmlElement::ForStr(
        "<roster ver='v5'><groups><group>alpha</group></groups><contacts>"
        "<item subscription='both' name='Bob' jid='bob@localhost'><group>alpha</group></item></contacts></roster>");
    CopyXmppText("v5", g_cJingleData.m_szRosterVersion, sizeof g_cJingleData.m_szRosterVersion);
  }
  // A second task on the same client handles the headlines. Both tasks work on the same global
  // roster, which is how a message can get between the query and its result.
  auto* messages = new buzz::XmppMsgTask(client_);  // owned by the client
  const std::string id = Request("v5");
  for (const char* op : {"add group", "delete group"}) {
    auto headline = Stanza(std::string("<message from='alice@localhost/phone' type='headline'>"
                                       "<operation type='") + op + "'><item>" +
                           (std::string(op) == "add group" ? "Team" : "alpha") + "</item></operation></message>");
    EXPECT_TRUE(messages->HandleStanza(headline.get())) << op;
  }
  {
    JAutoLock lock;
    // Saving is asked for directly and has to be refused while no roster has been received. A file
    // written now would hold the few groups known so far and replace the full saved roster.
    g_cJingleData.SaveRoster2File();
    EXPECT_NE(g_cJingleData.m_pRosterDoc, nullptr);
  }
  EXPECT_NE(Log().find("[CJingleData::SaveRoster2File]: roster not received yet, not saved"), std::string::npos);
  auto result = Stanza("<iq type='result' id='" + id + "'/>");
  ASSERT_TRUE(task_->HandleStanza(result.get()));
  {
    JAutoLock lock;
    EXPECT_EQ(g_cJingleData.m_bRosterReceived, 1u);
    std::vector<std::string> groups;
    for (const TRosterGroup* g = g_cJingleData.m_pRosterGroups; g != nullptr; g = g->pNext) groups.push_back(g->szName);
    // Neither headline left a trace: Team was not added and alpha was not deleted. The default
    // group stands last, although bob, the one contact, is in a named group.
    EXPECT_EQ(groups, (std::vector<std::string>{"alpha", ""}));
    EXPECT_NE(g_cJingleData.FindMemberGroup(Jid("bob@localhost")), nullptr);
  }
  const auto notes = Notes();
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().id, ON_MEMBERS_DATA_READY);
}

// ---------------------------------------------------------------- end to end

using road::Client;
using road::Recorder;
using namespace std::chrono_literals;

// The client's file of the roster, once written.
std::string ReadFile(const std::string& path) {
  // A file that does not exist yet reads as empty text, so WaitFile can poll from before the first
  // save.
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a function on the worker's thread and waits for it (bounded).
class RosterTaskOnWorker : public talk_base::MessageHandler {
 public:
  // The function is stored before the message is posted, so the worker finds it in place. The wait
  // checks done_, so it also ends if the worker was finished before the wait began. The flag is
  // not set back, so each object serves one run, and it has to stay alive until the worker has
  // handled the message.
  bool Run(CXmppApp* app, std::function<void()> fn) {
    fn_ = std::move(fn);
    app->Post(this, 1);
    std::unique_lock<std::mutex> lock(mutex_);
    return done_cv_.wait_for(lock, 20s, [&] { return done_; });
  }
  void OnMessage(talk_base::Message*) override {
    fn_();
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    done_cv_.notify_all();
  }

 private:
  std::function<void()> fn_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
};

// The fixture for logins over a real connection. The tests look at the client from three sides:
// the notices collected by the Recorder, the roster file in the test's own config folder, and the
// flat API.
class RoadRosterTest : public ::testing::Test {
 protected:
  TLoginSettings Settings(uint16_t port) {
    TLoginSettings s = Client::Settings("alice", "secret", port);
    road::Copy(s.szConfigPath, sizeof s.szConfigPath, config_.path());
    return s;
  }
  std::string RosterFile() const { return config_.path() + "/alice@localhost.xml"; }
  // The JIDs of a group's members through the flat API ("rc N" on an error).
  std::vector<std::string> Members(uint32_t group) {
    // The count goes in as the size of the array and comes out as the number filled in. Only the
    // first 16 members are fetched, which is plenty for these rosters. An error becomes an entry
    // of its own, so it cannot be mistaken for an empty group and the failed comparison shows the
    // code.
    TDmsMember items[16] = {};
    uint32_t count = 16, start = 0, next = 0;
    const uint32_t rc = LibJingleEx::DmsQueryMembers(client_.handle(), group, items, &count, &start, &next);
    std::vector<std::string> out;
    if (rc != 0) {
      out.push_back("rc " + std::to_string(rc));
      return out;
    }
    for (uint32_t i = 0; i < count; ++i) out.push_back(items[i].szJid);
    return out;
  }
  uint32_t GroupId(const char* name) {
    JAutoLock lock;
    TRosterGroup* group = g_cJingleData.FindGroupByName(name);
    // Zero stands for a group that is not there; the ids in use begin at 1 with the default group.
    return group != nullptr ? group->dwGroupId : 0;
  }
  std::optional<road::Notice> WaitNote(uint32_t id) { return Recorder::Get().NextId(id); }
  bool WaitFile(const std::string& text) {
    // The file is polled because it is written on the worker's thread, so a test that has just
    // seen a notice cannot count on the file being up to date.
    return Recorder::Get().WaitUntil([&] { return ReadFile(RosterFile()).find(text) != std::string::npos; });
  }

  // Declared before client_ and so destroyed after it: the folder outlives the client that writes
  // its roster there.
  zurtest::TempDir config_{"roster_task_test"};
  Client client_;
};

// A real roster: bob's subscription approved by alice and hers by bob reach
// the client as prosody's pushes; after a new login with the same version
// prosody sends no roster and the saved one is taken.
TEST_F(RoadRosterTest, RealRosterFromProsodyAndTheSavedRosterAtTheNextLogin) {
  xmpptest::ProsodyOptions options = road::Options(false);
  options.users.push_back({"bob", "bobpw"});
  xmpptest::Prosody server(options);
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(client_.Init());
  ASSERT_TRUE(client_.SignIn(Settings(server.Port())));
  ASSERT_TRUE(WaitNote(ON_MEMBERS_DATA_READY));
  EXPECT_EQ(Members(1), std::vector<std::string>{});
  road::JsonPeer bob;
  ASSERT_TRUE(bob.StartSlixmpp());
  ASSERT_TRUE(bob.Call(road::SlixLogin("bob@localhost/pc", "bobpw", server.Port()))["ok"].asBool());
  Json::Value subscribe = road::Cmd("subscribe");
  subscribe["to"] = "alice@localhost";
  bob.Call(subscribe);
  ASSERT_TRUE(WaitNote(ON_SUBSCRIBE_REQUEST));
  const TJidRecord bob_jid = road::JidOf("bob@localhost");
  ASSERT_EQ(LibJingleEx::AcceptFriend(client_.handle(), &bob_jid, 1), JINGLE_OK);
  // Subscription "from": a hidden member, saved.
  ASSERT_TRUE(WaitFile("subscription=\"from\"")) << ReadFile(RosterFile());
  EXPECT_EQ(Members(1), std::vector<std::string>{});
  // Alice asks for bob's presence too: shown (the pending ask), then "both".
  CXmppApp* worker = g_cJingleData.GetXmppApp();
  ASSERT_NE(worker, nullptr);
  RosterTaskOnWorker on_worker;
  // The raw stanza has to be sent from the worker's own thread, so the call is carried over there,
  // and the test waits until it has run before it looks for the notice.
  ASSERT_TRUE(on_worker.Run(worker, [worker] { worker->SendRawXml("<presence to='bob@localhost' type='subscribe'/>"); }));
  auto added = WaitNote(ON_MEMBER_ADDED);
  ASSERT_TRUE(added);
  const auto info = added->As<TRosterMemberInfo>();
  EXPECT_STREQ(info.szJid, "bob@localhost");
  EXPECT_EQ(info.dwGroupId, 1u);
  ASSERT_TRUE(WaitFile("subscription=\"both\"")) << ReadFile(RosterFile());
  EXPECT_EQ(Members(1), std::vector<std::string>{"bob@localhost"});
  // Taken only after the subscription has reached both, so this is the final text. The second
  // login compares the whole file with it.
  const std::string saved = ReadFile(RosterFile());
  EXPECT_EQ(saved.rfind("<roster ver=\"", 0), 0u) << saved;
  EXPECT_EQ(Recorder::Get().Count(ON_MEMBER_DELETED), 0u);
  ASSERT_EQ(client_.Logout(), JINGLE_OK);
  ASSERT_TRUE(client_.WaitIdle());

  // Old notices are dropped and the log position is noted, so the ready notice and the "unchanged"
  // line found below can only come from the second login.
  Recorder::Get().Clear();
  const size_t log_from = Recorder::Get().LogSize();
  ASSERT_TRUE(client_.SignIn(Settings(server.Port())));
  ASSERT_TRUE(WaitNote(ON_MEMBERS_DATA_READY));
  EXPECT_TRUE(Recorder::Get().WaitLogAt("[XmppRosterTask]: roster unchanged", 1s, log_from)) << "not from the file";
  EXPECT_EQ(Members(1), std::vector<std::string>{"bob@localhost"});
  EXPECT_EQ(ReadFile(RosterFile()), saved);  // not rewritten
  bob.Call(road::Cmd("quit"));
  ASSERT_EQ(client_.Logout(), JINGLE_OK);
  ASSERT_TRUE(client_.WaitIdle());
}

// The fake server: a roster with quor:roster children, then scripted
// pushes (the client's stanzas come back as "STANZA <xml>" lines).
class FakeRosterServer {
 public:
  bool Start(const std::string& folder, const std::string& items, const std::string& ver) {
    const std::string file = folder + "/items.xml";
    {
      // The inner scope closes the stream, so the items are fully on disk before the server
      // process is started with the file's path.
      std::ofstream out(file);
      out << items;
    }
    // The pipe has to be asked for before the start, since Send writes the scripted stanzas to the
    // server's standard input.
    process_.set_stdin_pipe(true);
    return process_.Start({zurtest::kPeerPython, std::string(XMPPTEST_PEERS_DIR) + "/fake_xmpp_server.py", "--user",
                           "alice", "--password", "secret", "--roster", file, "--roster-ver", ver, "--script"});
  }
  uint16_t Port() const { return process_.Port(); }
  bool Send(const std::string& stanza) { return process_.WriteLine(stanza); }
  // The client's stanzas up to the first that holds all `parts`.
  std::optional<std::string> WaitStanza(const std::vector<std::string>& parts, std::vector<std::string>* before = nullptr) {
    // Lines are used up as they are read, so a stanza passed over here cannot be found by a later
    // call: waits have to follow the order of sending, or collect the skipped ones in `before`.
    // The 20 seconds count for each line and not for the whole search. The first 7 characters,
    // "STANZA ", are cut off.
    for (;;) {
      auto line = process_.WaitLine(20s);
      if (!line) return std::nullopt;
      if (line->rfind("STANZA ", 0) != 0) continue;
      bool all = true;
      for (const std::string& p : parts) all = all && line->find(p) != std::string::npos;
      if (all) return line->substr(7);
      if (before != nullptr) before->push_back(line->substr(7));
    }
  }

 private:
  zurtest::PeerProcess process_;
};

TEST_F(RoadRosterTest, FakeServerRosterWithExtensionAndScriptedPushes) {
  FakeRosterServer fake;
  ASSERT_TRUE(fake.Start(config_.path(),
                         "<item jid='bob@localhost' name='Bob' subscription='both'><group>A</group></item>"
                         "<item jid='dave@localhost' name='Dave' subscription='to'><group>B</group>"
                         "<bitrate xmlns='quor:roster' value='768'/><type xmlns='quor:roster' value='7'/></item>"
                         "<item jid='zed@localhost' subscription='none'/>",
                         "r1"));
  ASSERT_TRUE(client_.Init());
  ASSERT_TRUE(client_.SignIn(Settings(fake.Port())));
  // The query went out with an empty version (no file yet).
  ASSERT_TRUE(fake.WaitStanza({"jabber:iq:roster", "type=\"get\"", "ver=\"\""}));
  ASSERT_TRUE(WaitNote(ON_MEMBERS_DATA_READY));
  ASSERT_TRUE(fake.WaitStanza({"zed@localhost", "subscription=\"remove\"", "type=\"set\""}));
  // The namespace of the extension is not kept in the file: the children are saved as plain type
  // and bitrate elements, the same form the saved roster is read from.
  ASSERT_TRUE(WaitFile("<type value=\"7\"/>")) << ReadFile(RosterFile());
  EXPECT_NE(ReadFile(RosterFile()).find("<bitrate value=\"768\"/>"), std::string::npos);
  EXPECT_NE(ReadFile(RosterFile()).find("ver=\"r1\""), std::string::npos);
  const uint32_t a = GroupId("A"), b = GroupId("B");
  ASSERT_NE(a, 0u);
  EXPECT_EQ(Members(b), std::vector<std::string>{"dave@localhost"});
  {
    JAutoLock lock;
    // Set by hand under the lock, as the group would be after a delete. The push that moves bob
    // out of A then ends the group, which sends the headline and raises the group notice.
    g_cJingleData.FindGroupByName("A")->bRemoved = 1;  // deleted from the DMS roster meanwhile
  }
  // A stranger's push is ignored (no answer), the server's is applied: bob
  // moves from A to B with a type; eve's item says contacts="no".
  ASSERT_TRUE(fake.Send("<iq type='set' id='p-stranger' from='mallory@localhost'><query xmlns='jabber:iq:roster' "
                        "ver='r9'><item jid='bob@localhost' subscription='remove'/></query></iq>"));
  ASSERT_TRUE(fake.Send("<iq type='set' id='p-move'><query xmlns='jabber:iq:roster' ver='r2'>"
                        "<item jid='bob@localhost' name='Bob' subscription='both'><group>B</group>"
                        "<type xmlns='quor:roster' value='2'/></item>"
                        "<item jid='eve@localhost' name='Eve' subscription='both' contacts='no'/></query></iq>"));
  std::vector<std::string> before;
  auto answer = fake.WaitStanza({"id=\"p-move\"", "type=\"result\""}, &before);
  ASSERT_TRUE(answer);
  // Both pushes go over one connection in order, so an answer to the stranger's would have come
  // before the one awaited here. Looking through the skipped stanzas is thus enough to show there
  // was none, with no extra waiting.
  for (const std::string& s : before) EXPECT_EQ(s.find("p-stranger"), std::string::npos) << s;
  // The group-deleted headline went out before the push's answer.
  bool headline = false;
  for (const std::string& s : before)
    headline = headline || (s.find("type=\"delete group\"") != std::string::npos &&
                            s.find("to=\"alice@localhost\"") != std::string::npos && s.find(">A</") != std::string::npos);
  EXPECT_TRUE(headline);
  auto added = WaitNote(ON_MEMBER_ADDED);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->As<TRosterMemberInfo>().dwType, 2u);
  EXPECT_EQ(added->As<TRosterMemberInfo>().dwGroupId, b);
  ASSERT_TRUE(WaitNote(ON_MEMBER_DELETED));
  auto deleted = WaitNote(ON_GROUP_DELETED);
  ASSERT_TRUE(deleted);
  // The notice holds two numbers, and reading one 32-bit value takes the first, the id of the
  // group.
  EXPECT_EQ(deleted->As<uint32_t>(), a);
  // A moved contact goes to the end of its new group, so bob stands behind dave.
  EXPECT_EQ(Members(b), (std::vector<std::string>{"dave@localhost", "bob@localhost"}));
  EXPECT_EQ(GroupId("A"), 0u);
  ASSERT_TRUE(WaitFile("ver=\"r2\"")) << ReadFile(RosterFile());
  EXPECT_EQ(ReadFile(RosterFile()).find("eve@localhost"), std::string::npos);
  EXPECT_NE(ReadFile(RosterFile()).find("<type value=\"2\"/>"), std::string::npos);
  ASSERT_EQ(client_.Logout(), JINGLE_OK);
  ASSERT_TRUE(client_.WaitIdle());
}

// A login built from the saved roster keeps the file's version: a group
// added afterwards is saved with it (not with an empty one, which would make
// the next login fetch the whole roster again). The capability query checks
// the session's handle.
TEST_F(RoadRosterTest, SavedRosterVersionIsKeptWhenTheFileIsWrittenAgain) {
  {
    // The file has to be there before the login, because the version in the query is read from it.
    std::ofstream out(RosterFile());
    out << "<roster ver=\"r1\"><groups><group>A</group></groups><contacts>"
           "<item subscription=\"both\" name=\"Bob\" jid=\"bob@localhost\"><group>A</group></item>"
           "</contacts></roster>";
  }
  FakeRosterServer fake;
  // The server is started with the same version but a different contact. If bob is listed after
  // the login and not other@localhost, the roster came from the file.
  ASSERT_TRUE(fake.Start(config_.path(), "<item jid='other@localhost' subscription='both'/>", "r1"));
  ASSERT_TRUE(client_.Init());
  const size_t log_from = Recorder::Get().LogSize();
  ASSERT_TRUE(client_.SignIn(Settings(fake.Port())));
  ASSERT_TRUE(fake.WaitStanza({"jabber:iq:roster", "type=\"get\"", "ver=\"r1\""}));
  ASSERT_TRUE(WaitNote(ON_MEMBERS_DATA_READY));
  EXPECT_TRUE(Recorder::Get().WaitLogAt("[XmppRosterTask]: roster unchanged", 1s, log_from)) << "not from the file";
  EXPECT_EQ(Members(GroupId("A")), std::vector<std::string>{"bob@localhost"});
  // An add from another resource of the own account, this time after the roster was received, so
  // unlike before the result it is carried out and saved.
  ASSERT_TRUE(fake.Send("<message type='headline' from='alice@localhost/phone'><operation type='add group'>"
                        "<item>Team</item></operation></message>"));
  ASSERT_TRUE(WaitFile("<group>Team</group>")) << ReadFile(RosterFile());
  EXPECT_EQ(ReadFile(RosterFile()).rfind("<roster ver=\"r1\"", 0), 0u) << ReadFile(RosterFile());

  const std::vector<char> names(64, '\0');
  const TJidRecord bob = road::JidOf("bob@localhost");
  TMemberCapability cap = {};
  // Without a handle the call is refused as a bad argument. With the session's handle the same
  // arguments give 0, and the answer names the contact it belongs to.
  EXPECT_EQ(LibJingleEx::GetMemberCapabilities(nullptr, names.data(), 1, &bob, &cap),
            static_cast<uint32_t>(JINGLE_ERR_INVALID_ARG));
  EXPECT_EQ(LibJingleEx::GetMemberCapabilities(client_.handle(), names.data(), 1, &bob, &cap), 0u);
  EXPECT_STREQ(cap.szJid, "bob@localhost");
  ASSERT_EQ(client_.Logout(), JINGLE_OK);
  ASSERT_TRUE(client_.WaitIdle());
}

}  // namespace roster_task_test
