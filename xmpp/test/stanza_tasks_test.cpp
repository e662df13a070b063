// The stanza tasks on a client that is not connected: stanzas are handed to
// HandleStanza, what the tasks send is caught by the task sink, and the
// notifications by the client's notification relay.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "task/xmpptasks.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "task_events.h"
#include "xmppengine/xmppengine.h"
#include "zur/clock.h"

namespace stanza_tasks_test {

using buzz::XmlElement;
using tasktest::As;
using tasktest::Event;
using tasktest::g_events;
using tasktest::OnNotify;
using tasktest::OnSend;
using tasktest::TestRunner;


// A text that does not parse fails the test with that text in the message and gives null.
std::unique_ptr<XmlElement> ParseTaskXml(const std::string& text) {
  std::unique_ptr<XmlElement> e(XmlElement::ForStr(text));
  EXPECT_NE(e, nullptr) << text;
  return e;
}

// A stanza in the stream's namespace.
std::unique_ptr<XmlElement> Stanza(const std::string& body) {
  // The namespace goes in right after the tag name, before the attributes already there, so the
  // name must be followed directly by a space or '>'. Children that declare their own xmlns keep
  // it.
  const size_t space = body.find_first_of(" >");
  return ParseTaskXml(body.substr(0, space) + " xmlns='jabber:client'" + body.substr(space));
}

// The tests call the tasks' handlers directly on the test's thread. Sent stanzas and notifications
// land in the one list g_events, as kinds "send" and "notify", so a test can also check their
// order relative to each other.
class StanzaTasksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_cJingleData.ResetSession();
    {
      std::lock_guard<std::mutex> lock(tasktest::g_mutex);
      g_events.clear();
    }
    buzz::SetTaskStanzaSinkForTesting(OnSend);
    // The relay is a global pointer that outlives the test, so the previous one is kept and put
    // back in TearDown.
    saved_notify_ = g_pfnOnMessage;
    g_pfnOnMessage = OnNotify;
    TJidRecord self = {};
    std::strcpy(self.node, "alice");
    std::strcpy(self.domain, "localhost");
    std::strcpy(self.resource, "desk");
    g_cJingleData.SetSelfJid(self);
    client_ = new buzz::XmppClient(&runner_);
  }
  void TearDown() override {
    buzz::SetTaskStanzaSinkForTesting(nullptr);
    g_pfnOnMessage = saved_notify_;
    JAutoLock lock;
    // The groups are held by raw pointer and are deleted by hand. Clearing the list afterwards
    // keeps the next test from finding freed groups.
    for (TMemberGroup* g : g_cJingleData.m_vMemberGroups) delete g;
    g_cJingleData.m_vMemberGroups.clear();
    g_cJingleData.m_vStatusPeers.clear();
  }
  // Returns a copy and leaves the list as it is. Indexes therefore go on counting until
  // ClearEvents: after two sends without a clear, the second one is at [1].
  std::vector<Event> Events() {
    std::lock_guard<std::mutex> lock(tasktest::g_mutex);
    return g_events;
  }
  void ClearEvents() {
    std::lock_guard<std::mutex> lock(tasktest::g_mutex);
    g_events.clear();
  }

  // Owns client_, and through it the tasks made with new in the tests, which is why no test
  // deletes a task.
  TestRunner runner_;
  buzz::XmppClient* client_ = nullptr;  // owned by the runner
  PfnOnMessage saved_notify_ = nullptr;
};

constexpr const char* kChatBody =
    "<xbody xmlns='plexa:xchat' ver='1.1'><content>hello</content><chat_type>0</chat_type></xbody>";

// ---------------------------------------------------------------- message task

TEST_F(StanzaTasksTest, ChatWithComposingGivesStateZeroThenMessageAfterOneProbe) {
  auto& task = *new buzz::XmppMsgTask(client_);  // owned by the client
  auto stanza = Stanza(std::string("<message from='bob@localhost/pc' id='m1' type='chat'>") + kChatBody +
                       "<composing xmlns='http://jabber.org/protocol/chatstates'/></message>");
  EXPECT_TRUE(task.HandleStanza(stanza.get()));
  const auto events = Events();
  // The order is part of the check: first the status probe to the sender, then the chat state,
  // then the message itself.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, "send");
  // The closing quote right after the domain proves that the probe goes to the bare JID, although
  // the message came from the resource "pc".
  EXPECT_NE(events[0].text.find("to=\"bob@localhost\""), std::string::npos) << events[0].text;
  EXPECT_NE(events[0].text.find("type=\"headline\""), std::string::npos);
  EXPECT_NE(events[0].text.find("<operation xmlns=\"\" type=\"get status\"><item id=\"alice@localhost\"/>"), std::string::npos)
      << events[0].text;
  EXPECT_EQ(events[1].id, ON_CHAR_STATE);
  const auto state = As<TCharStateInfo>(events[1]);
  // Composing is state 0. Unlike the probe, the notification keeps the sender's resource.
  EXPECT_EQ(state.dwState, 0u);
  EXPECT_STREQ(state.jid.resource, "pc");
  EXPECT_EQ(events[2].id, ON_CHAT_MESSAGE);
  const auto info = As<TP2PChatMessageInfo>(events[2]);
  EXPECT_STREQ(info.sender.node, "bob");
  EXPECT_STREQ(info.szMessageId, "m1");
  EXPECT_EQ(info.bDelayed, 0u);
  EXPECT_STREQ(info.msg.szContent, "hello");

  // Still no presence known: the next message probes again.
  ClearEvents();
  EXPECT_TRUE(task.HandleStanza(stanza.get()));
  ASSERT_EQ(Events().size(), 3u);
  EXPECT_EQ(Events()[0].kind, "send");
}

TEST_F(StanzaTasksTest, DelayedChatIsFlaggedAndDelayedStatesAndSplashAreDropped) {
  auto& task = *new buzz::XmppMsgTask(client_);  // owned by the client
  struct Case {
    const char* extra;
    bool message;
  } cases[] = {
      {"<delay xmlns='urn:xmpp:delay' stamp='2024-02-29T23:59:59Z'/>", true},
      {"<x xmlns='jabber:x:delay' stamp='20240229T23:59:59'/>", true},
  };
  // Both forms of delay stamp must set the flag. The last event is looked at because a probe and a
  // state may come before the message.
  for (const Case& c : cases) {
    ClearEvents();
    auto stanza = Stanza(std::string("<message from='bob@localhost/pc' id='m2' type='chat'>") + kChatBody +
                         c.extra + "</message>");
    EXPECT_TRUE(task.HandleStanza(stanza.get()));
    const auto events = Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().id, ON_CHAT_MESSAGE);
    EXPECT_EQ(As<TP2PChatMessageInfo>(events.back()).bDelayed, 1u) << c.extra;
  }
  const char* dropped[] = {
      "<message from='bob@localhost/pc' type='chat'><composing xmlns='http://jabber.org/protocol/chatstates'/>"
      "<delay xmlns='urn:xmpp:delay' stamp='2024-02-29T23:59:59Z'/></message>",
      "<message from='bob@localhost/pc'><custombody xmlns='plexa:custom'><type>1</type></custombody>"
      "<x xmlns='jabber:x:delay' stamp='20240229T23:59:59'/></message>",
  };
  // Still consumed, so no other task sees the stanza, but with no effect at all: the empty list
  // means that not even a status probe went out.
  for (const char* text : dropped) {
    ClearEvents();
    auto stanza = Stanza(text);
    EXPECT_TRUE(task.HandleStanza(stanza.get()));
    EXPECT_TRUE(Events().empty()) << text;
  }
}

TEST_F(StanzaTasksTest, ReceiptAcksOncePendingMessageAndWinsOverBody) {
  auto& task = *new buzz::XmppMsgTask(client_);  // owned by the client
  buzz::TPendingAck pending;
  // Kind 5 is the kind these tests use for messages waiting for a receipt. dwValue1 comes back as
  // dwSerial of the notification, and dwTick is the moment from which the timeout counts.
  pending.dwKind = 5;
  std::strcpy(pending.szId, "green1234abcd");
  pending.dwValue1 = 77;
  pending.dwTick = JGetTickCount();
  task.AddChatReceiptWait(pending, "bob@localhost");
  // The receipt also carries a full chat body. The single event expected below shows that the body
  // is not reported as a message when a receipt is present.
  auto receipt = Stanza(std::string("<message from='bob@localhost/pc' id='r1' type='chat'>") + kChatBody +
                        "<received xmlns='urn:xmpp:receipts' id='green1234abcd'/></message>");
  EXPECT_TRUE(task.HandleStanza(receipt.get()));
  auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, ON_P2P_CHAT_ACK);
  // The notification is kChatAckInfoLen bytes long, so that length is copied into a zeroed struct
  // here instead of reading the struct by its own size.
  ASSERT_EQ(events[0].data.size(), buzz::kChatAckInfoLen);
  TP2PChatAckInfo ack = {};
  std::memcpy(&ack, events[0].data.data(), buzz::kChatAckInfoLen);
  EXPECT_EQ(ack.dwSerial, 77u);
  EXPECT_EQ(ack.dwResult, 1u);

  ClearEvents();
  // The first receipt used up the pending entry. The same stanza is consumed again but reports
  // nothing, so one message cannot be acknowledged twice.
  EXPECT_TRUE(task.HandleStanza(receipt.get()));
  EXPECT_TRUE(Events().empty());
}

TEST_F(StanzaTasksTest, ReceiptCountsOnlyFromTheAddressee) {
  auto& task = *new buzz::XmppMsgTask(client_);  // owned by the client
  buzz::TPendingAck pending;
  pending.dwKind = 5;
  std::strcpy(pending.szId, "greenaddr0001");
  pending.dwValue1 = 31;
  pending.dwTick = JGetTickCount();
  task.AddChatReceiptWait(pending, "bob@localhost");
  // A stranger who learnt the id, and a receipt with no sender, ack nothing.
  for (const char* from : {" from='eve@localhost/pc'", " from='localhost'", ""}) {
    ClearEvents();
    auto stranger = Stanza(std::string("<message") + from +
                           "><received xmlns='urn:xmpp:receipts' id='greenaddr0001'/></message>");
    EXPECT_TRUE(task.HandleStanza(stranger.get()));
    EXPECT_TRUE(Events().empty()) << from;
    // With false the call only looks and removes nothing: the entry is still found in the next
    // round and can still be acknowledged by bob afterwards.
    EXPECT_TRUE(task.HasIqId("greenaddr0001", false)) << from;
  }
  // The addressee (any of its resources) still can.
  auto bob = Stanza("<message from='bob@localhost/phone'><received xmlns='urn:xmpp:receipts' id='greenaddr0001'/></message>");
  EXPECT_TRUE(task.HandleStanza(bob.get()));
  auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  TP2PChatAckInfo ack = {};
  std::memcpy(&ack, events[0].data.data(), buzz::kChatAckInfoLen);
  EXPECT_EQ(ack.dwSerial, 31u);
  EXPECT_EQ(ack.dwResult, 1u);
}

TEST_F(StanzaTasksTest, ReceiptTimeoutRaisesResultZeroOnceAtTheFirstSweepAfter180s) {
  // Must exist before dwTick is taken below, so that the start and the sweeps are measured on the
  // same clock.
  ZurManualClock clock;
  auto& task = *new buzz::XmppMsgTask(client_);  // owned by the client
  buzz::TPendingAck pending;
  pending.dwKind = 5;
  std::strcpy(pending.szId, "greenlate0001");
  pending.dwValue1 = 9;
  pending.dwTick = JGetTickCount();
  task.AddChatReceiptWait(pending, "bob@localhost");
  // At 179990 ms the sweep still leaves the entry alone. The next 10 ms make it 180000, and the
  // sweep at that point reports it.
  clock.Advance(179990);
  task.CheckAckTimeouts();
  EXPECT_TRUE(Events().empty());
  clock.Advance(10);
  task.CheckAckTimeouts();
  auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  TP2PChatAckInfo ack = {};
  std::memcpy(&ack, events[0].data.data(), buzz::kChatAckInfoLen);
  EXPECT_EQ(events[0].id, ON_P2P_CHAT_ACK);
  EXPECT_EQ(ack.dwSerial, 9u);
  EXPECT_EQ(ack.dwResult, 0u);

  ClearEvents();
  // Neither a second sweep nor a late receipt reports the message again. One result, 0 or 1, is
  // given for each waiting message.
  task.CheckAckTimeouts();
  auto late = Stanza("<message from='bob@localhost/pc'><received xmlns='urn:xmpp:receipts' id='greenlate0001'/></message>");
  EXPECT_TRUE(task.HandleStanza(late.get()));
  EXPECT_TRUE(Events().empty());
}

TEST_F(StanzaTasksTest, ReceiptRequestIsAnswered) {
  auto& task = *new buzz::XmppMsgTask(client_);  // owned by the client
  {
    // Presence known: no probe.
    JAutoLock lock;
    TJidRecord bob = {};
    std::strcpy(bob.node, "bob");
    std::strcpy(bob.domain, "localhost");
    TMemberGroup* group = g_cJingleData.FindOrAddMemberGroup(bob);
    ASSERT_NE(group, nullptr);
    auto* res = new TResourceEntry;
    // The same resource the message comes from, so the sender counts as online and the first event
    // is the chat state instead of a probe.
    std::strcpy(res->szResource, "pc");
    res->nPresence = PRESENCE_ONLINE;
    group->resources.push_back(res);
  }
  // The id holds an escaped ampersand. It is read as "ask&1" and has to be escaped again in the
  // answer, or the sent text would not parse below.
  auto stanza = Stanza(std::string("<message from='bob@localhost/pc' id='ask&amp;1' type='chat'>") + kChatBody +
                       "<request xmlns='urn:xmpp:receipts'/></message>");
  EXPECT_TRUE(task.HandleStanza(stanza.get()));
  const auto events = Events();
  ASSERT_EQ(events.size(), 3u);
  // The message carries no chat state element, yet a state notification still comes before the
  // message.
  EXPECT_EQ(events[0].id, ON_CHAR_STATE);
  EXPECT_EQ(events[1].id, ON_CHAT_MESSAGE);
  ASSERT_EQ(events[2].kind, "send");
  std::unique_ptr<XmlElement> sent(XmlElement::ForStr(events[2].text));
  ASSERT_NE(sent, nullptr) << events[2].text;
  // The receipt goes back to the full JID that asked, while a status probe goes to the bare one.
  EXPECT_EQ(sent->Attr(buzz::QN_TO), "bob@localhost/pc");
  EXPECT_EQ(sent->Attr(buzz::QN_TYPE), "chat");
  // The answer has a fresh id of its own with the prefix "green". The id of the confirmed message
  // is found only inside the received element.
  EXPECT_EQ(sent->Attr(buzz::QN_ID).rfind("green", 0), 0u);
  const XmlElement* received = sent->FirstNamed(buzz::QName("urn:xmpp:receipts", "received"));
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(received->Attr(buzz::QN_ID), "ask&1");
}

// Each row gives a stanza, the return value of HandleStanza and the notifications expected. False
// leaves the stanza to other tasks, true ends its way here even when nothing is reported. A
// muc#user element alone is left alone, but with a status child it is consumed.
TEST_F(StanzaTasksTest, DispatchTable) {
  auto& task = *new buzz::XmppMsgTask(client_);  // owned by the client
  struct Case {
    const char* stanza;
    bool consumed;
    std::vector<uint32_t> notifications;
  } cases[] = {
      {"<message from='room@conf.localhost'><x xmlns='http://jabber.org/protocol/muc#user'/></message>", false, {}},
      {"<message from='room@conf.localhost'><x xmlns='http://jabber.org/protocol/muc#user'><status code='1'/></x>"
       "</message>",
       true,
       {}},
      {"<message from='bob@localhost/pc' type='normal'><xbody xmlns='plexa:xchat'><content>x</content></xbody>"
       "</message>",
       true,
       {}},
      {"<message from='bob@localhost/pc' type='chat'><paused xmlns='http://jabber.org/protocol/chatstates'/>"
       "</message>",
       true,
       {ON_CHAR_STATE}},
      {"<message from='bob@localhost/pc' type='error'><xbody xmlns='plexa:xchat'/><error type='cancel'/></message>",
       true,
       {}},
      {"<message from='bob@localhost/pc' type='headline'><body>news</body></message>", true, {}},
      {"<message from='bob@localhost/pc'><received xmlns='urn:xmpp:receipts' id='never'/></message>", true, {}},
  };
  for (const Case& c : cases) {
    ClearEvents();
    auto stanza = Stanza(c.stanza);
    EXPECT_EQ(task.HandleStanza(stanza.get()), c.consumed) << c.stanza;
    std::vector<uint32_t> ids;
    for (const Event& e : Events()) {
      // Sends are skipped: bob's presence is unknown here, so a row such as the paused one may
      // also cause a probe, which the table does not list.
      if (e.kind == "notify") ids.push_back(e.id);
    }
    EXPECT_EQ(ids, c.notifications) << c.stanza;
  }
  // Anything that is not a message stanza is refused, so iq answers can reach the tasks that wait
  // for them.
  auto iq = Stanza("<iq type='get' id='x'/>");
  EXPECT_FALSE(task.HandleStanza(iq.get()));
}

TEST_F(StanzaTasksTest, PausedIsStateTwoAndStoredAsFromState) {
  auto& task = *new buzz::XmppMsgTask(client_);  // owned by the client
  auto stanza = Stanza(
      "<message from='carol@localhost/tab' type='chat'><paused xmlns='http://jabber.org/protocol/chatstates'/>"
      "</message>");
  EXPECT_TRUE(task.HandleStanza(stanza.get()));
  const auto events = Events();
  // The first event is the probe for carol's unknown presence, so the state is at [1].
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].id, ON_CHAR_STATE);
  EXPECT_EQ(As<TCharStateInfo>(events[1]).dwState, 2u);
  JAutoLock lock;
  TJidRecord carol = {};
  std::strcpy(carol.node, "carol");
  std::strcpy(carol.domain, "localhost");
  // The test added no group for carol, so finding one shows that the task created it on the way.
  // It is kept under the bare JID, which is why its resource is empty although the stanza came
  // from "tab".
  TMemberGroup* group = g_cJingleData.FindMemberGroup(carol);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->dwChatStateFrom, 2u);
  EXPECT_STREQ(group->jid.resource, "");
}

TEST_F(StanzaTasksTest, SplashCarriesTypeParamsAndBuffer) {
  auto& task = *new buzz::XmppMsgTask(client_);  // owned by the client
  auto stanza = Stanza(
      "<message from='bob@localhost/pc'><custombody xmlns='plexa:custom'><type>1</type><param1>3</param1>"
      "<param3>-4</param3><param4>9</param4><buffer>shake</buffer></custombody></message>");
  EXPECT_TRUE(task.HandleStanza(stanza.get()));
  const auto events = Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().id, ON_SPLASH);
  const auto splash = As<TSplashInfo>(events.back());
  EXPECT_STREQ(splash.jid.resource, "pc");
  EXPECT_EQ(splash.body.nType, 1);
  // param0 and param2 are not in the stanza. A missing parameter stays 0 and does not shift the
  // others: param3 still lands in nParam[3], sign included.
  EXPECT_EQ(splash.body.nParam[0], 0);
  EXPECT_EQ(splash.body.nParam[1], 3);
  EXPECT_EQ(splash.body.nParam[3], -4);
  EXPECT_STREQ(splash.body.szText, "shake");
}

TEST_F(StanzaTasksTest, LongFieldsAreCut) {
  auto& task = *new buzz::XmppMsgTask(client_);  // owned by the client
  // One value longer than its field for each case: 40 characters of id are cut to 31, and 5000 of
  // buffer to 4095. The comparison through std::string also needs the terminating zero to be in
  // place after the cut.
  const std::string id(40, 'i');
  const std::string buffer(5000, 'b');
  auto chat = Stanza("<message from='bob@localhost/pc' type='chat' id='" + id + "'>" + kChatBody + "</message>");
  EXPECT_TRUE(task.HandleStanza(chat.get()));
  auto splash = Stanza("<message from='bob@localhost/pc'><custombody xmlns='plexa:custom'><buffer>" + buffer +
                       "</buffer></custombody></message>");
  EXPECT_TRUE(task.HandleStanza(splash.get()));
  // Without these flags the loop would pass even if neither notification had been raised.
  bool saw_chat = false, saw_splash = false;
  for (const Event& e : Events()) {
    if (e.id == ON_CHAT_MESSAGE) {
      saw_chat = true;
      EXPECT_EQ(std::string(As<TP2PChatMessageInfo>(e).szMessageId), id.substr(0, 31));
    } else if (e.id == ON_SPLASH) {
      saw_splash = true;
      EXPECT_EQ(std::string(As<TSplashInfo>(e).body.szText), buffer.substr(0, 4095));
    }
  }
  EXPECT_TRUE(saw_chat);
  EXPECT_TRUE(saw_splash);
}

// ---------------------------------------------------------------- presence task

class StatusSink : public sigslot::has_slots<> {
 public:
  void OnStatus(const buzz::Status& s) { statuses.push_back(s); }
  std::vector<buzz::Status> statuses;
};

TEST_F(StanzaTasksTest, PresenceReadingTable) {
  // The two-byte character takes bytes 300 and 301. A cut at 300 bytes would split it, so the
  // whole character goes and 299 bytes remain.
  const std::string two_byte_at_299 = std::string(299, 'a') + "\xC3\xA9" + "z";  // 302 bytes
  // Here the character starts after byte 300, so the cut falls between characters and the full 300
  // bytes stay.
  const std::string char_at_300 = std::string(300, 'a') + "\xC3\xA9";
  // In the rows a missing or empty show reads as 5, and a priority that is no number as 0. An
  // unavailable presence drops everything else: its show and status are ignored and come out as 0
  // and empty.
  struct Case {
    std::string stanza;
    bool available;
    int32_t show;
    int32_t priority;
    size_t status_len;
  } cases[] = {
      {"<presence from='bob@localhost/pc'/>", true, 5, 0, 0},
      {"<presence from='bob@localhost/pc'><show/></presence>", true, 5, 0, 0},
      {"<presence from='bob@localhost/pc'><show>away</show><priority>7</priority></presence>", true, 3, 7, 0},
      {"<presence from='bob@localhost/pc'><show>xa</show><priority>abc</priority></presence>", true, 2, 0, 0},
      {"<presence from='bob@localhost/pc'><show>dnd</show></presence>", true, 4, 0, 0},
      {"<presence from='bob@localhost/pc'><show>chat</show></presence>", true, 6, 0, 0},
      {"<presence from='bob@localhost/pc' type='unavailable'><show>chat</show><status>x</status></presence>", false,
       0, 0, 0},
      {"<presence from='bob@localhost/pc'><status>" + two_byte_at_299 + "</status></presence>", true, 5, 0, 299},
      {"<presence from='bob@localhost/pc'><status>" + char_at_300 + "</status></presence>", true, 5, 0, 300},
  };
  for (const Case& c : cases) {
    auto stanza = Stanza(c.stanza);
    // A plain function on the stanza, so this table needs neither a started task nor the client.
    const buzz::Status s = buzz::ReadPresence(stanza.get());
    EXPECT_EQ(s.available, c.available) << c.stanza;
    EXPECT_EQ(s.show, c.show) << c.stanza;
    EXPECT_EQ(s.priority, c.priority) << c.stanza;
    EXPECT_EQ(s.status.size(), c.status_len) << c.stanza;
    EXPECT_EQ(s.jid.Str(), "bob@localhost/pc");
  }
}

TEST_F(StanzaTasksTest, PresenceCapsWords) {
  const std::string node = CLIENT_CAPS_NODE;
  // The words in ext count only when node is this client's own: the second row has the same words
  // under another node, and all flags and the version stay unset. The third row has words parted
  // by a tab and a newline, and no ver, which leaves the version empty.
  struct Case {
    std::string c;
    bool known, share_v1, audio, video, call, share_v2, utf8;
    std::string version;
  } cases[] = {
      {"<c xmlns='http://jabber.org/protocol/caps' node='" + node + "' ver='2.0' ext='share-v1 audio'/>", true, true,
       true, false, false, false, false, "2.0"},
      {"<c xmlns='http://jabber.org/protocol/caps' node='http://other/caps' ver='2.0' ext='share-v1 audio'/>", false,
       false, false, false, false, false, false, ""},
      {"<c xmlns='http://jabber.org/protocol/caps' node='" + node + "' ext='audiox audio video\tcall share-v2\nutf8'/>",
       true, false, false, true, true, true, true, ""},
  };
  for (const Case& c : cases) {
    auto stanza = Stanza("<presence from='bob@localhost/pc'>" + c.c + "</presence>");
    const buzz::Status s = buzz::ReadPresence(stanza.get());
    // True for the foreign node too: it says that a caps element was there, while is_known_client
    // says whose it was.
    EXPECT_TRUE(s.know_capabilities) << c.c;
    EXPECT_EQ(s.is_known_client, c.known) << c.c;
    EXPECT_EQ(s.share_v1, c.share_v1) << c.c;
    EXPECT_EQ(s.audio, c.audio) << c.c;
    EXPECT_EQ(s.video, c.video) << c.c;
    EXPECT_EQ(s.call, c.call) << c.c;
    EXPECT_EQ(s.share_v2, c.share_v2) << c.c;
    EXPECT_EQ(s.utf8, c.utf8) << c.c;
    EXPECT_EQ(s.version, c.version) << c.c;
  }
  // No caps element, so the capabilities are unknown, which differs from known and empty. The
  // delay stamp is kept as the text that came, not converted.
  auto delayed = Stanza("<presence from='bob@localhost/pc'><x xmlns='jabber:x:delay' stamp='20240229T23:59:59'/></presence>");
  const buzz::Status s = buzz::ReadPresence(delayed.get());
  EXPECT_FALSE(s.know_capabilities);
  EXPECT_TRUE(s.sent_time_present);
  EXPECT_EQ(s.sent_time, "20240229T23:59:59");
}

TEST_F(StanzaTasksTest, PresenceTaskQueuesSubscribesAndLeavesRoomsAlone) {
  auto* task = new buzz::PresencePushTask(client_);
  StatusSink sink;
  task->SignalStatusUpdate.connect(&sink, &StatusSink::OnStatus);
  // The task is started and run once before stanzas are handed in, since it is the running task
  // that later delivers the queued presences to the signal.
  task->Start();
  runner_.RunTasks();

  auto room = Stanza("<presence from='room@conf.localhost/bob'><x xmlns='http://jabber.org/protocol/muc#user'/></presence>");
  // False for both room namespaces, so that the presence of a room's occupant goes on to the room
  // tasks and is not taken for a contact's.
  EXPECT_FALSE(task->HandleStanza(room.get()));
  auto room2 = Stanza("<presence from='room@conf.localhost/bob'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
  EXPECT_FALSE(task->HandleStanza(room2.get()));

  auto subscribe = Stanza("<presence from='dave@localhost/x' type='subscribe'/>");
  // Subscription requests are reported directly from HandleStanza: the event is there without
  // another RunTasks, and the requester's resource is kept.
  EXPECT_TRUE(task->HandleStanza(subscribe.get()));
  auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, ON_SUBSCRIBE_REQUEST);
  const auto jid = As<TJidRecord>(events[0]);
  EXPECT_STREQ(jid.node, "dave");
  EXPECT_STREQ(jid.resource, "x");

  ClearEvents();
  for (const char* type : {"subscribed", "unsubscribed", "unsubscribe", "probe"}) {
    auto other = Stanza(std::string("<presence from='dave@localhost/x' type='") + type + "'/>");
    // Consumed without an event or a status, so these types neither reach other tasks nor look
    // like a contact coming online.
    EXPECT_TRUE(task->HandleStanza(other.get())) << type;
  }
  // An error presence (a room's refusal of an entry among them) is left to
  // the task that sent what it answers.
  auto refused = Stanza(
      "<presence from='room1@conference.localhost/alice@localhost/desk' type='error'><error type='cancel'>"
      "<item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></presence>");
  EXPECT_FALSE(task->HandleStanza(refused.get()));
  EXPECT_TRUE(Events().empty());
  EXPECT_TRUE(sink.statuses.empty());

  auto one = Stanza("<presence from='bob@localhost/pc'><show>dnd</show></presence>");
  auto two = Stanza("<presence from='bob@localhost/pc' type='unavailable'/>");
  // HandleStanza only queues these two. The sink is filled by the RunTasks below, in the order of
  // arrival, and two presences of the same JID are not merged into one.
  EXPECT_TRUE(task->HandleStanza(one.get()));
  EXPECT_TRUE(task->HandleStanza(two.get()));
  runner_.RunTasks();
  ASSERT_EQ(sink.statuses.size(), 2u);
  EXPECT_EQ(sink.statuses[0].show, 4);
  EXPECT_FALSE(sink.statuses[1].available);
  // The second RunTasks lets the runner finish the aborted task while the sink still exists.
  task->Abort();
  runner_.RunTasks();
}

// ---------------------------------------------------------------- privacy task

TEST_F(StanzaTasksTest, PrivacyTaskReadsTheDefaultListAndAnswersPushes) {
  auto* task = new buzz::XmppPrivacyTask(client_);
  task->Start();
  // Running the started task makes it send its first query, for the names of the lists. The test
  // then follows the chain: names, content of the default list, and a later push.
  runner_.RunTasks();
  auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  std::unique_ptr<XmlElement> names(XmlElement::ForStr(events[0].text));
  ASSERT_NE(names, nullptr);
  // The answer has to carry this id, so it is read from the query that was really sent.
  const std::string names_id = names->Attr(buzz::QN_ID);
  EXPECT_EQ(names->Attr(buzz::QN_TYPE), "get");

  // A result not asked for, and one from a stranger, change nothing.
  ClearEvents();
  // Two near misses: the first has a wrong id, the second the right id but a foreign sender. Both
  // are consumed, and the missing follow-up query shows that their default list was not believed.
  auto unasked = Stanza("<iq type='result' id='other'><query xmlns='jabber:iq:privacy'><default name='x'/></query></iq>");
  EXPECT_TRUE(task->HandleStanza(unasked.get()));
  auto stranger = Stanza("<iq type='result' from='eve@evil' id='" + names_id +
                         "'><query xmlns='jabber:iq:privacy'><default name='x'/></query></iq>");
  EXPECT_TRUE(task->HandleStanza(stranger.get()));
  EXPECT_TRUE(Events().empty());

  // An answer without a from attribute is accepted. The active list "a" and the default list
  // "blocked" differ, so the next query shows which of them the task follows.
  auto result = Stanza("<iq type='result' id='" + names_id +
                       "'><query xmlns='jabber:iq:privacy'><active name='a'/><default name='blocked'/>"
                       "<list name='a'/><list name='blocked'/></query></iq>");
  EXPECT_TRUE(task->HandleStanza(result.get()));
  events = Events();
  ASSERT_EQ(events.size(), 1u);
  std::unique_ptr<XmlElement> ask(XmlElement::ForStr(events[0].text));
  ASSERT_NE(ask, nullptr);
  const XmlElement* list = ask->FirstElement()->FirstElement();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Name().LocalPart(), "list");
  EXPECT_EQ(list->Attr(buzz::QN_NAME), "blocked");
  // One list is asked for, the default one, although the answer named two.
  EXPECT_EQ(list->NextElement(), nullptr);

  ClearEvents();
  auto content = Stanza("<iq type='result' from='alice@localhost' id='" + ask->Attr(buzz::QN_ID) +
                        "'><query xmlns='jabber:iq:privacy'><list name='blocked'>"
                        "<item type='jid' value='eve@evil.example/x' action='deny' order='1'/>"
                        "<item type='jid' value='eve@evil.example' action='deny' order='2'/>"
                        "<item type='group' value='friends' action='deny' order='3'/>"
                        "<item type='jid' value='ok@localhost' action='allow' order='4'/>"
                        "</list></query></iq>");
  EXPECT_TRUE(task->HandleStanza(content.get()));
  const auto denied = buzz::DeniedJids();
  ASSERT_EQ(denied.size(), 1u);
  EXPECT_STREQ(denied[0].node, "eve");
  EXPECT_STREQ(denied[0].domain, "evil.example");
  // The list is the session's, in the client data.
  const auto held = g_cJingleData.DenyList();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].first, "eve");
  EXPECT_EQ(held[0].second, "evil.example");

  auto push = Stanza("<iq type='set' id='push&amp;1'><query xmlns='jabber:iq:privacy'><list name='x'/></query></iq>");
  EXPECT_TRUE(task->HandleStanza(push.get()));
  events = Events();
  // The list was last cleared before the content came, so a single event also shows that reading
  // the content sent nothing.
  ASSERT_EQ(events.size(), 1u);
  std::unique_ptr<XmlElement> answer(XmlElement::ForStr(events[0].text));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->Attr(buzz::QN_TYPE), "result");
  EXPECT_EQ(answer->Attr(buzz::QN_ID), "push&1");
  EXPECT_EQ(answer->FirstElement(), nullptr);
  int attributes = 0;
  for (const buzz::XmlAttr* a = answer->FirstAttr(); a != nullptr; a = a->NextAttr()) ++attributes;
  // Just the type and the id: the push had no sender, and the answer names no addressee. The id
  // went through unescaping and escaping again, as "push&1" above shows.
  EXPECT_EQ(attributes, 2);

  auto other = Stanza("<iq type='get' id='q'><query xmlns='jabber:iq:roster'/></iq>");
  EXPECT_FALSE(task->HandleStanza(other.get()));
  // A new session starts with no denied JIDs.
  g_cJingleData.ResetSession();
  EXPECT_TRUE(buzz::DeniedJids().empty());
  EXPECT_TRUE(g_cJingleData.DenyList().empty());
  task->Abort();
  runner_.RunTasks();
}

// ---------------------------------------------------------------- time task

TEST_F(StanzaTasksTest, TimeAnswerMatchesOnlyTheLastQuery) {
  auto& task = *new buzz::XmppSyncTimeTask(client_);  // owned by the client
  task.QueryServerTime();
  auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  std::unique_ptr<XmlElement> first(XmlElement::ForStr(events[0].text));
  ASSERT_NE(first, nullptr);
  // The query goes to the domain of the user's own JID, set to alice@localhost in SetUp.
  EXPECT_EQ(first->Attr(buzz::QN_TO), "localhost");
  EXPECT_EQ(first->Attr(buzz::QN_ID).rfind("green", 0), 0u);
  ASSERT_NE(first->FirstNamed(buzz::QName("jabber:iq:time", "query")), nullptr);
  task.QueryServerTime();
  // The events were not cleared, so the first query is still at [0] and the second at [1].
  std::unique_ptr<XmlElement> second(XmlElement::ForStr(Events()[1].text));
  ASSERT_NE(second, nullptr);

  auto answer = [](const std::string& id, const std::string& utc, const std::string& from = "localhost") {
    return Stanza("<iq type='result' from='" + from + "' id='" + id + "'><query xmlns='jabber:iq:time'><utc>" + utc +
                  "</utc></query></iq>");
  };
  // Three answers that are refused: the id of the replaced first query, a date with dashes and Z,
  // and a foreign sender. None of them uses up the pending id, or the correct answer after them
  // would fail.
  EXPECT_FALSE(task.HandleStanza(answer(first->Attr(buzz::QN_ID), "20240229T23:59:59").get()));
  EXPECT_FALSE(task.HandleStanza(answer(second->Attr(buzz::QN_ID), "2024-02-29T23:59:59Z").get()));
  EXPECT_FALSE(task.HandleStanza(answer(second->Attr(buzz::QN_ID), "20240229T23:59:59", "eve@evil").get()));
  EXPECT_TRUE(task.HandleStanza(answer(second->Attr(buzz::QN_ID), "20240229T23:59:59").get()));
  // Answered: the same answer again is no longer taken.
  EXPECT_FALSE(task.HandleStanza(answer(second->Attr(buzz::QN_ID), "20240229T23:59:59").get()));
}

TEST_F(StanzaTasksTest, TimeAnswerIsTheUtcInstantWithHalfTheRoundTrip) {
  // One second before 1 March 2024, which starts at 1709251200, so the leap day is counted.
  EXPECT_EQ(buzz::ServerSecondsOfUtc("20240229T23:59:59"), 1709251199u);
  // 0 stands for a text that is not a time, so the smallest instant used here is one second after
  // the epoch.
  EXPECT_EQ(buzz::ServerSecondsOfUtc("19700101T00:00:01"), 1u);
  EXPECT_EQ(buzz::ServerSecondsOfUtc("2024-229T23:59:59"), 0u);
  EXPECT_EQ(buzz::ServerSecondsOfUtc("20240229 23:59:59"), 0u);

  // In place before the query, so that the sending time and the answer are measured on the same
  // clock.
  ZurManualClock clock;
  auto& task = *new buzz::XmppSyncTimeTask(client_);  // owned by the client
  task.QueryServerTime();
  std::unique_ptr<XmlElement> query(XmlElement::ForStr(Events()[0].text));
  ASSERT_NE(query, nullptr);
  clock.Advance(4000);  // the round trip: the answer's time held 2 s ago
  auto answer = Stanza("<iq type='result' from='localhost' id='" + query->Attr(buzz::QN_ID) +
                       "'><query xmlns='jabber:iq:time'><utc>20240229T23:59:59</utc></query></iq>");
  EXPECT_TRUE(task.HandleStanza(answer.get()));
  // Half of the 4000 ms round trip is added: the text was true 2 s before it arrived.
  EXPECT_EQ(g_cJingleData.GetServerTime(), 1709251199u + 2u);
  clock.Advance(10000);
  // From then on the server time moves with the local clock without another query: 2 s plus the 10
  // s just passed make 12.
  EXPECT_EQ(g_cJingleData.GetServerTime(), 1709251199u + 12u);
}

// The local zone set for a test (tzset), the previous one back after it.
class StanzaTasksLocalZone {
 public:
  explicit StanzaTasksLocalZone(const char* zone) {
    const char* was = std::getenv("TZ");
    // Remembered apart from the text, because a variable that was not set must be removed again
    // and not set to an empty value.
    had_ = was != nullptr;
    // Copied at once, since the pointer from getenv may no longer be valid after the setenv below.
    if (had_) saved_ = was;
    setenv("TZ", zone, 1);
    tzset();
  }
  // Runs also when a failed ASSERT leaves the test early. The zone belongs to the whole process
  // and would otherwise stay changed for later tests.
  ~StanzaTasksLocalZone() {
    if (had_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_ = false;
  std::string saved_;
};

TEST_F(StanzaTasksTest, TimeAnswerIsUtcInASummerTimeZone) {
  // Central European summer time (UTC+2 in July): the server's UTC text is
  // the same instant whatever the local zone.
  StanzaTasksLocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // Taken as local summer time, the same text would give 1721037600, which is 7200 less.
  EXPECT_EQ(buzz::ServerSecondsOfUtc("20240715T12:00:00"), 1721044800u);
  // The clocks go back at 01:00 UTC that night. 01:30 UTC is 02:30 local time, which occurs twice,
  // so a detour through local time could be an hour off.
  EXPECT_EQ(buzz::ServerSecondsOfUtc("20241027T01:30:00"), 1729992600u);  // the hour the clocks go back
  // A day that does not exist is refused and not carried over into March. The row after it shows
  // that one character too many, the Z, is refused as well.
  EXPECT_EQ(buzz::ServerSecondsOfUtc("20240231T00:00:00"), 0u);
  EXPECT_EQ(buzz::ServerSecondsOfUtc("20240715T12:00:00Z"), 0u);

  ZurManualClock clock;
  auto& task = *new buzz::XmppSyncTimeTask(client_);  // owned by the client
  task.QueryServerTime();
  std::unique_ptr<XmlElement> query(XmlElement::ForStr(Events()[0].text));
  ASSERT_NE(query, nullptr);
  auto answer = Stanza("<iq type='result' from='localhost' id='" + query->Attr(buzz::QN_ID) +
                       "'><query xmlns='jabber:iq:time'><utc>20240715T12:00:00</utc></query></iq>");
  EXPECT_TRUE(task.HandleStanza(answer.get()));
  // The clock was not moved between query and answer, so the round trip is 0 and nothing is added
  // to the instant.
  EXPECT_EQ(g_cJingleData.GetServerTime(), 1721044800u);
}

// ---------------------------------------------------------------- ping task

// The ping id of the last peer ping the worker sent to `to`.
std::string PeerPingId(const std::vector<std::string>& sent, const std::string& to) {
  for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
    if (it->find("to='" + to + "'") == std::string::npos) continue;
    const size_t at = it->find("id='ping_");
    if (at != std::string::npos) return it->substr(at + 4, 13);
  }
  return "";
}

TEST_F(StanzaTasksTest, PingAnswers) {
  // The worker of this client (not started: its handlers run here).
  CXmppApp worker;
  std::vector<std::string> sent;
  worker.GetPump()->SetSendHook([&](const std::string& text) { sent.push_back(text); });
  // The ping task reaches the worker through the client: its answers change the worker's ping
  // state.
  client_->SetXmppApp(&worker);
  auto& task = *new buzz::XmppPingTask(client_);  // owned by the client
  buzz::TPendingAck pending;
  // The server's ping is entered by hand as pending, with kind 3 in this test. Pings to peers are
  // not entered here, as the worker keeps track of those itself.
  pending.dwKind = 3;
  std::strcpy(pending.szId, "ping_abcdefgh");
  task.AddIqId(pending);
  {
    JAutoLock lock;
    for (const char* node : {"bob", "carol"}) {
      TPeerEntry peer;
      std::strcpy(peer.jid.node, node);
      std::strcpy(peer.jid.domain, "localhost");
      std::strcpy(peer.jid.resource, "pc");
      // Starts at 1, so the round below raises it to 2. A reset to 0 can then be told apart from a
      // count that was left untouched.
      peer.dwCount = 1;
      g_cJingleData.m_vStatusPeers.push_back(peer);
    }
  }
  worker.PingStatusPeers();  // both counts to 2, one ping each
  const std::string bob_id = PeerPingId(sent, "bob@localhost/pc");
  const std::string carol_id = PeerPingId(sent, "carol@localhost/pc");
  ASSERT_EQ(bob_id.size(), 13u);
  ASSERT_EQ(carol_id.size(), 13u);
  ASSERT_EQ(g_cJingleData.m_vStatusPeers[0].dwCount, 2u);

  // The underscore is missing, so the id lacks the "ping_" prefix and the task leaves the stanza
  // to others.
  auto notping = Stanza("<iq type='result' id='pingabcdefgh'/>");
  EXPECT_FALSE(task.HandleStanza(notping.get()));

  // A peer's 503 does not mark it alive, and it is no server answer.
  auto busy = Stanza("<iq type='error' from='bob@localhost/pc' id='" + bob_id +
                     "'><error code='503' type='cancel'/></iq>");
  EXPECT_FALSE(task.HandleStanza(busy.get()));
  EXPECT_EQ(g_cJingleData.m_vStatusPeers[0].dwCount, 2u);

  // A ping id that was never sent to bob, or bob answering carol's ping,
  // marks nobody alive.
  for (const std::string& id : {std::string("ping_peer0001"), carol_id}) {
    auto wrong = Stanza("<iq type='result' from='bob@localhost/pc' id='" + id + "'/>");
    EXPECT_FALSE(task.HandleStanza(wrong.get())) << id;
    EXPECT_EQ(g_cJingleData.m_vStatusPeers[0].dwCount, 2u) << id;
    EXPECT_EQ(g_cJingleData.m_vStatusPeers[1].dwCount, 2u) << id;
  }

  auto alive = Stanza("<iq type='result' from='bob@localhost/pc' id='" + bob_id + "'/>");
  // The right pair sets bob's count to 0 and leaves carol's at 2. The id is used up by this, so
  // the same answer fails the second time.
  EXPECT_TRUE(task.HandleStanza(alive.get()));
  EXPECT_EQ(g_cJingleData.m_vStatusPeers[0].dwCount, 0u);
  EXPECT_EQ(g_cJingleData.m_vStatusPeers[1].dwCount, 2u);
  // Once only.
  EXPECT_FALSE(task.HandleStanza(alive.get()));

  // The server's answer: taken only while its id is pending, and only from
  // the server; it clears the missed-ping count of this client's worker.
  worker.m_dwMissedPings = 2;
  auto spoofed = Stanza("<iq type='result' from='eve@evil' id='ping_abcdefgh'/>");
  EXPECT_FALSE(task.HandleStanza(spoofed.get()));
  // Looks without removing: the foreign answer has not used up the id, and the real one from the
  // server is still accepted after it.
  EXPECT_TRUE(task.HasIqId("ping_abcdefgh", false));
  EXPECT_EQ(worker.m_dwMissedPings, 2u);
  auto server = Stanza("<iq type='result' from='localhost' id='ping_abcdefgh'/>");
  EXPECT_TRUE(task.HandleStanza(server.get()));
  EXPECT_FALSE(task.HasIqId("ping_abcdefgh", false));
  EXPECT_EQ(worker.m_dwMissedPings, 0u);
  EXPECT_FALSE(task.HandleStanza(server.get()));
  // A request is not taken even though it carries a ping id: the task accepts answers, not queries
  // from others.
  auto get = Stanza("<iq type='get' id='ping_abcdefgh'><ping xmlns='urn:xmpp:ping'/></iq>");
  EXPECT_FALSE(task.HandleStanza(get.get()));
  // The worker is a local of this test and is destroyed before the fixture's runner and its
  // client, so the client must not keep a pointer to it.
  client_->SetXmppApp(nullptr);
}

}  // namespace stanza_tasks_test
