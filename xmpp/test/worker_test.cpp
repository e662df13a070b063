// The worker thread: its state table (logout in each state, the sub-codes
// of a closed stream, the sticky disconnected sub-code, the broken pipe),
// the server ping supervision on the manual clock, the chat send refused
// when its body cannot be made, and the presence table with its reports.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fileshare/fileShareClient.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmpppump.h"
#include "task/xmpptasks.h"
#include "task/xmppvcardtask.h"
#include "xmppengine/xmlelement.h"
#include "zur/clock.h"
#include "xmppengine/cryptstring.h"
#include "xmpptest/prosody.h"
#include "zurtest/loopback.h"
#include "zurtest/peer_process.h"

#include "worker_fixture.h"

namespace worker_test {

using namespace std::chrono_literals;
using worker_fixture::Event;
using worker_fixture::Note;
using worker_fixture::OnWorker;
using Recorder = worker_fixture::Recorder<Event>;

class WorkerTest : public worker_fixture::WorkerStage<Event> {
 protected:
  // Waits (bounded) for a notification of the id.
  bool WaitNote(uint32_t id) {
    return recorder_.Wait([&] {
      for (const Note& n : recorder_.notes) {
        if (n.id == id) return true;
      }
      return false;
    });
  }
  // g_cJingleData is shared by the whole process, so the flags that steer a close are put to a
  // known value before the worker exists. The worker is made here but not started; a test calls
  // Start itself, or calls the worker directly on its own thread, as PresenceTest does.
  void SetUp() override {
    HookNotes();
    g_cJingleData.SetPipeBroken(false);
    g_cJingleData.m_bClearAllFileShareSessions = 0;
    NewWorker();
  }
  // Goes in the reverse order of SetUp: the worker ends first, then the notes hook is taken away,
  // then the global flags are put back for the next test.
  void TearDown() override {
    EndWorker();
    UnhookNotes();
    g_cJingleData.SetPipeBroken(false);
    g_cJingleData.m_bClearAllFileShareSessions = 0;
  }
  void Start() { ASSERT_TRUE(app_->Start("XmppApp")); }
  // Looks through the events recorded since the last Clear, so an older event with the same id
  // satisfies the wait at once; a test expecting a second one has to clear first. The optional
  // sub-code is that of the last matching event, because the second scan does not stop at the
  // first hit: two matches with sub-codes 1 and 3 give 3. It is left untouched when the wait
  // fails.
  bool WaitEvent(uint16_t id, uint32_t* subcode = nullptr) {
    const bool ok = recorder_.Wait([&] {
      for (const Event& e : recorder_.events) {
        if (e.id == id) return true;
      }
      return false;
    });
    if (ok && subcode != nullptr) {
      // The second scan happens after Wait has returned, while the worker may still be recording,
      // so it takes the lock itself.
      std::lock_guard<std::mutex> lock(recorder_.m);
      for (const Event& e : recorder_.events) {
        if (e.id == id) *subcode = e.subcode;
      }
    }
    return ok;
  }
};

// With no session to close, the logout is still acknowledged. It carries the disconnected
// sub-code, where a logout that really closes a stream answers STATE_SUBCODE_NONE, as the next
// test shows.
TEST_F(WorkerTest, LogoutInIdleIsAnsweredAtOnce) {
  Start();
  app_->Post(app_.get(), EV_JINGLE_XMPP_LOGOUT_REQ);
  uint32_t subcode = 0;
  ASSERT_TRUE(WaitEvent(EV_XMPP_JINGLE_LOGOUT_ACK, &subcode));
  EXPECT_EQ(subcode, STATE_SUBCODE_DISCONECTED);
  worker_->Run([&] { EXPECT_EQ(app_->State(), XMPP_APP_IDLE); });
}

TEST_F(WorkerTest, LogoutWhileLoggingDisconnectsAndAnswersAtTheClose) {
  // A server that accepts the connection and never answers: the login stays.
  zurtest::HeldPort silent(zurtest::PortUse::kListening);
  Start();
  // The login data is made with a bare new and handed to the message through CommonMsg::Owning, so
  // the test must neither delete it nor use it after the Post.
  auto* login = new LoginData();
  login->settings.set_user("alice");
  login->settings.set_host("localhost");
  login->settings.set_resource("desk");
  login->settings.set_server(talk_base::SocketAddress("127.0.0.1", silent.port()));
  app_->Post(app_.get(), EV_JINGLE_XMPP_LOGIN_REQ, CommonMsg::Owning(login));
  // The logout has to meet the worker in the logging state; without this wait the test would not
  // show which state the request was handled in.
  ASSERT_TRUE(worker_->Until([&] { return app_->State() == XMPP_APP_LOGGING; }));
  app_->Post(app_.get(), EV_JINGLE_XMPP_LOGOUT_REQ);
  uint32_t subcode = 0xFF;
  ASSERT_TRUE(WaitEvent(EV_XMPP_JINGLE_LOGOUT_ACK, &subcode));
  EXPECT_EQ(subcode, STATE_SUBCODE_NONE);
  worker_->Run([&] {
    EXPECT_EQ(app_->State(), XMPP_APP_IDLE);
    // The previous state tells the two ways to Idle apart: this one went from logging through
    // logging out, and did not fall straight back as a refused login would.
    EXPECT_EQ(app_->PrevState(), XMPP_APP_LOGOUTING);
  });
  std::lock_guard<std::mutex> lock(recorder_.m);
  // The close gives a single answer. A login refusal or a disconnect notice beside the logout
  // acknowledgement would make this 2.
  EXPECT_EQ(recorder_.events.size(), 1u);
}

// Each row closes an open stream with one engine error and gives the sub-code to be reported. A
// stream error is split by the engine's own sub-code: a conflict is named, anything else tested is
// "disconnected". A broken pipe outranks the error: ERROR_NONE gives STATE_SUBCODE_NONE with the
// pipe whole and STATE_SUBCODE_DISCONECTED with it broken, and it hides ERROR_UNAUTHORIZED in the
// same way.
TEST_F(WorkerTest, ClosedStreamSubCodes) {
  struct Case {
    int error;
    int engine_subcode;
    bool pipe_broken;
    uint32_t expected;
  };
  const Case cases[] = {
      {buzz::XmppEngine::ERROR_NONE, 0, false, STATE_SUBCODE_NONE},
      {buzz::XmppEngine::ERROR_UNAUTHORIZED, 0, false, STATE_SUBCODE_UNAUTHORIZED},
      {buzz::XmppEngine::ERROR_STREAM, buzz::XmppEngine::kSubCodeConflict, false, STATE_SUBCODE_CONFLICT},
      {buzz::XmppEngine::ERROR_STREAM, 0, false, STATE_SUBCODE_DISCONECTED},
      {buzz::XmppEngine::ERROR_CONNECTION_CLOSED, 104, false, STATE_SUBCODE_DISCONECTED},
      {buzz::XmppEngine::ERROR_TLS, 0, false, STATE_SUBCODE_DISCONECTED},
      {buzz::XmppEngine::ERROR_NONE, 0, true, STATE_SUBCODE_DISCONECTED},
      {buzz::XmppEngine::ERROR_UNAUTHORIZED, 0, true, STATE_SUBCODE_DISCONECTED},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "error " << c.error << " sub " << c.engine_subcode << " pipe " << c.pipe_broken);
    // Without this the wait further down would be satisfied by the previous row's disconnect event
    // and read its sub-code.
    recorder_.Clear();
    worker_->Run([&] {
      // A fresh open stream resets the sub-code; the close reports in Service.
      app_->OnStateChange(3, 0, 0);
      // The flag is set after the open and before the close, and the close uses it up: the check
      // below finds it false again, so one broken pipe colours one close.
      g_cJingleData.SetPipeBroken(c.pipe_broken);
      app_->OnStateChange(4, c.error, c.engine_subcode);
      EXPECT_EQ(app_->SubCode(), c.expected);
      EXPECT_EQ(app_->State(), XMPP_APP_IDLE);
      EXPECT_FALSE(g_cJingleData.IsPipeBroken());
    });
    uint32_t subcode = 0xFF;
    ASSERT_TRUE(WaitEvent(EV_XMPP_JINGLE_DISCONNECT_NTY, &subcode));
    EXPECT_EQ(subcode, c.expected);
    const auto state = recorder_.NotesOf(ON_XMPP_STATE);
    ASSERT_EQ(state.size(), 1u);
    // Eight bytes holding two little-endian words, 3 and 0: the notice of the open. Since the list
    // has one entry, the close in Service adds no state note and is told by the event alone.
    EXPECT_EQ(state[0].data, (std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0, 0}));
  }
}

// Follows one sub-code through four steps. The idle logout sets "disconnected"; a close with
// ERROR_UNAUTHORIZED, which alone would give "unauthorized", does not overwrite it; an open with
// engine sub-code 7 leaves it; an open with 0 resets it to none.
TEST_F(WorkerTest, DisconnectedSubCodeIsStickyUntilTheNextOpen) {
  Start();
  app_->Post(app_.get(), EV_JINGLE_XMPP_LOGOUT_REQ);  // in Idle: sub-code 3
  ASSERT_TRUE(WaitEvent(EV_XMPP_JINGLE_LOGOUT_ACK));
  worker_->Run([&] {
    app_->OnStateChange(4, buzz::XmppEngine::ERROR_UNAUTHORIZED, 0);
    EXPECT_EQ(app_->SubCode(), STATE_SUBCODE_DISCONECTED);
    // An open stream with an engine sub-code keeps it too.
    app_->OnStateChange(3, 0, 7);
    EXPECT_EQ(app_->SubCode(), STATE_SUBCODE_DISCONECTED);
    app_->OnStateChange(3, 0, 0);
    EXPECT_EQ(app_->SubCode(), STATE_SUBCODE_NONE);
  });
}

TEST_F(WorkerTest, ClosedWhileLoggingIsALoginNack) {
  // The port is bound but nobody listens, so a TCP connect to it is refused, and holding it keeps
  // another process from starting to listen there. The listening variant used for the logout test
  // lets the connection succeed and then stay silent.
  zurtest::HeldPort refused(zurtest::PortUse::kBoundOnly);
  Start();
  auto* login = new LoginData();
  login->settings.set_user("alice");
  login->settings.set_host("localhost");
  login->settings.set_resource("desk");
  login->settings.set_server(talk_base::SocketAddress("127.0.0.1", refused.port()));
  app_->Post(app_.get(), EV_JINGLE_XMPP_LOGIN_REQ, CommonMsg::Owning(login));
  uint32_t subcode = 0xFF;
  ASSERT_TRUE(WaitEvent(EV_XMPP_JINGLE_LOGIN_NACK, &subcode));
  EXPECT_EQ(subcode, STATE_SUBCODE_DISCONECTED);
}

// Covers commands without their record, records of a wrong size, a ping timeout that names no ping
// and an id the worker does not know. A stray timeout must not raise m_dwMissedPings, or it would
// bring the disconnect nearer.
TEST_F(WorkerTest, MissingDataAndUnknownMessagesChangeNothing) {
  Start();
  app_->Post(app_.get(), EV_JINGLE_XMPP_LOGIN_REQ);
  app_->Post(app_.get(), EV_JINGLE_XMPP_SEND_P2PMSG_CMD, CommonMsg::CopyOf(nullptr, 10));  // too short
  app_->Post(app_.get(), EV_JINGLE_XMPP_SEND_CHARSTATE_CMD);
  app_->Post(app_.get(), EV_JINGLE_XMPP_ACCEPT_FRIEND_CMD);
  app_->Post(app_.get(), EV_JINGLE_XMPP_SET_STATUS_CMD);
  app_->Post(app_.get(), XMPP_MSG_PING_TIMEOUT);
  app_->Post(app_.get(), 12345, CommonMsg::CopyOf(nullptr, 32));
  app_->Post(app_.get(), EV_JINGLE_XMPP_QUITROOM_CMD, CommonMsg::CopyOf(nullptr, 64));
  // Run is also the barrier here: its function comes after the messages already posted, so by the
  // time it returns they have been handled and the empty lists below mean something.
  worker_->Run([&] {
    EXPECT_EQ(app_->State(), XMPP_APP_IDLE);
    EXPECT_EQ(app_->SubCode(), STATE_SUBCODE_NONE);
    EXPECT_EQ(app_->m_dwMissedPings, 0u);
  });
  std::lock_guard<std::mutex> lock(recorder_.m);
  EXPECT_TRUE(recorder_.sent.empty());
  EXPECT_TRUE(recorder_.events.empty());
  EXPECT_TRUE(recorder_.notes.empty());
}

// The id of the last ping sent ("ping_" and 8 characters).
std::string LastPingId(Recorder& recorder) {
  std::lock_guard<std::mutex> lock(recorder.m);
  for (auto it = recorder.sent.rbegin(); it != recorder.sent.rend(); ++it) {
    const size_t at = it->find("id='ping_");
    if (at != std::string::npos && it->find("urn:xmpp:ping") != std::string::npos) return it->substr(at + 4, 13);
  }
  return "";
}

TEST_F(WorkerTest, ServerPingSupervisionOnTheManualClock) {
  // Placed before the stream opens, so that the ping timeouts are measured on time that moves by
  // Advance and the test needs no real waiting.
  ZurManualClock clock;
  Start();
  worker_->Run([&] { app_->OnStateChange(3, 0, 0); });  // the stream opens: the tasks start
  // The tasks can come up later than OnStateChange returns, and the pings below need the ping
  // task.
  ASSERT_TRUE(worker_->Until([&] { return app_->GetPump()->ping_task() != nullptr; }));
  // Makes one ping go unanswered; it expects the count to stand at expected - 1. The order
  // matters: the ping must be seen in the sent text before the clock moves, or its 30 seconds
  // would start too late, and the recorder is cleared in between so that the next call waits for
  // its own ping and not for this one.
  auto miss = [&](uint64_t expected) {
    app_->Post(app_.get(), EV_JINGLE_XMPP_SENDPING_CMD);
    ASSERT_TRUE(worker_->Until([&] { return !LastPingId(recorder_).empty(); }));
    recorder_.Clear();
    clock.Advance(30000);
    ASSERT_TRUE(worker_->Until([&] { return app_->m_dwMissedPings == expected; }))
        << expected << " client " << (app_->GetPump()->client() != nullptr) << " running " << app_->IsRunning()
        << " missed " << app_->m_dwMissedPings << " size " << app_->size();
  };
  miss(1);
  miss(2);
  // The third ping is answered: the count starts again.
  app_->Post(app_.get(), EV_JINGLE_XMPP_SENDPING_CMD);
  ASSERT_TRUE(worker_->Until([&] { return !LastPingId(recorder_).empty(); }));
  const std::string id = LastPingId(recorder_);
  ASSERT_EQ(id.size(), 13u);
  worker_->Run([&] {
    // The server's answer reaches the worker's own ping task, which starts
    // the count again.
    EXPECT_EQ(app_->m_dwMissedPings, 2u);
    // The answer is built by hand with the id just sent, since a result with another id would
    // belong to no ping. The test keeps ownership of the element; the task gets a bare pointer for
    // the length of the call.
    std::unique_ptr<buzz::XmlElement> answer(
        buzz::XmlElement::ForStr("<iq xmlns='jabber:client' type='result' id='" + id + "'/>"));
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(app_->GetPump()->ping_task()->HandleStanza(answer.get()));
    EXPECT_EQ(app_->m_dwMissedPings, 0u);
    // The id is forgotten with its answer, which is why the timeout that falls due next finds
    // nothing to count.
    EXPECT_FALSE(app_->GetPump()->IfPingIqIdExist(id.c_str(), false));
  });
  recorder_.Clear();
  // The answered ping's 30 seconds run out here. The empty Run then lets the worker get through
  // whatever the clock released before the count is read.
  clock.Advance(30000);
  worker_->Run([&] {});
  EXPECT_EQ(app_->m_dwMissedPings, 0u);
  miss(1);
  miss(2);
  {
    std::lock_guard<std::mutex> lock(recorder_.m);
    recorder_.events.clear();
  }
  // The count now goes 1, 2, 3 without an answer, and the third miss in a row ends the connection.
  // Had the answer not reset it, the count would have reached 3 two pings earlier.
  miss(3);
  uint32_t subcode = 0xFF;
  ASSERT_TRUE(WaitEvent(EV_XMPP_JINGLE_DISCONNECT_NTY, &subcode));
  EXPECT_EQ(subcode, STATE_SUBCODE_DISCONECTED);
}

TEST_F(WorkerTest, ChatWhoseBodyCannotBeMadeIsRefusedWith2014) {
  Start();
  worker_->Run([&] { app_->OnStateChange(3, 0, 0); });
  // The secure path without a key source: the body cannot be made.
  g_cJingleData.SetEncryptEnable(reinterpret_cast<const void*>(1));
  // The command's record is the peer's TJidRecord, the TChatMessage and a 16-byte tail, all zero
  // at first. The serial number lies 8 bytes into that tail and comes back in the acknowledgement,
  // which is how the client knows which message was refused.
  std::vector<uint8_t> record(sizeof(TJidRecord) + sizeof(TChatMessage) + 16, 0);
  TJidRecord peer = {};
  std::strcpy(peer.node, "bob");
  std::strcpy(peer.domain, "localhost");
  std::memcpy(record.data(), &peer, sizeof peer);
  TChatMessage chat = {};
  std::strcpy(chat.szContent, "secret words");
  std::memcpy(record.data() + sizeof peer, &chat, sizeof chat);
  const uint64_t serial = 77;
  std::memcpy(record.data() + sizeof peer + sizeof chat + 8, &serial, sizeof serial);
  recorder_.Clear();
  app_->Post(app_.get(), EV_JINGLE_XMPP_SEND_P2PMSG_CMD,
             CommonMsg::CopyOf(record.data(), static_cast<uint32_t>(record.size())));
  ASSERT_TRUE(WaitNote(ON_P2P_MESSAGE_ACK));
  // Put back before the asserts below, which may leave the test early: the setting lives in
  // g_cJingleData and would otherwise follow into later tests.
  g_cJingleData.SetEncryptEnable(nullptr);
  const auto acks = recorder_.NotesOf(ON_P2P_MESSAGE_ACK);
  ASSERT_EQ(acks.size(), 1u);
  TP2PChatAckInfo ack = {};
  // The size is checked before the copy, so the fields compared below come from a complete record.
  ASSERT_EQ(acks[0].data.size(), sizeof ack);
  std::memcpy(&ack, acks[0].data.data(), sizeof ack);
  EXPECT_EQ(ack.dwSerial, 77u);
  EXPECT_EQ(ack.dwResult, 0u);
  EXPECT_EQ(ack.dwError, CHAT_SECURITY_ENCIPHER_FAILED);
  // The other half of the refusal: the worker must not fall back to sending the text in the clear,
  // so the words may appear in no stanza.
  std::lock_guard<std::mutex> lock(recorder_.m);
  for (const std::string& text : recorder_.sent) EXPECT_EQ(text.find("secret words"), std::string::npos) << text;
}

TEST_F(WorkerTest, ChatStateAndSubscriptionAnswers) {
  Start();
  worker_->Run([&] { app_->OnStateChange(3, 0, 0); });
  std::vector<uint8_t> record(sizeof(TJidRecord) + 4, 0);
  TJidRecord peer = {};
  std::strcpy(peer.node, "bob");
  std::strcpy(peer.domain, "localhost");
  // A resource that would end a single-quoted attribute and add an element of its own if it were
  // written as it stands.
  std::strcpy(peer.resource, "x'/><evil/>");
  std::memcpy(record.data(), &peer, sizeof peer);
  recorder_.Clear();
  const uint32_t composing = 1;
  // The word behind the JID carries the argument: 1 asks for "composing" here, and 0 refuses the
  // subscription in the next command. The same buffer is overwritten right after the first Post,
  // which relies on CommonMsg::CopyOf having taken its own bytes.
  std::memcpy(record.data() + sizeof peer, &composing, 4);
  app_->Post(app_.get(), EV_JINGLE_XMPP_SEND_CHARSTATE_CMD, CommonMsg::CopyOf(record.data(), 196));
  const uint32_t refuse = 0;
  std::memcpy(record.data() + sizeof peer, &refuse, 4);
  app_->Post(app_.get(), EV_JINGLE_XMPP_ACCEPT_FRIEND_CMD, CommonMsg::CopyOf(record.data(), 196));
  // Both stanzas have to be there before the checks, which are made inside conditions and would
  // pass unnoticed if one were missing.
  ASSERT_TRUE(recorder_.Wait([&] {
    int n = 0;
    for (const std::string& s : recorder_.sent) {
      if (s.find("composing") != std::string::npos || s.find("unsubscribed") != std::string::npos) ++n;
    }
    return n == 2;
  }));
  std::lock_guard<std::mutex> lock(recorder_.m);
  for (const std::string& s : recorder_.sent) {
    if (s.find("composing") != std::string::npos) {
      // The closing quote directly after the domain shows that the chat state goes to the bare
      // JID; the resource is dropped here, while the subscription answer keeps it in escaped form.
      EXPECT_NE(s.find("to=\"bob@localhost\""), std::string::npos) << s;
      EXPECT_NE(s.find("headline"), std::string::npos) << s;
    }
    if (s.find("unsubscribed") != std::string::npos) {
      // The peer's text cannot close the attribute.
      EXPECT_EQ(s.find("<evil/>"), std::string::npos) << s;
      // rfind with position 0 tests for the beginning of the text. The resource x'/><evil/> has to
      // come out as x&apos;/&gt;&lt;evil/&gt; inside the attribute.
      EXPECT_EQ(s.rfind("<presence to='bob@localhost/x&apos;/&gt;&lt;evil/&gt;' type='unsubscribed'/>", 0), 0u)
          << s;
    }
  }
}

// The sent stanzas holding `part`.
std::vector<std::string> SentWith(Recorder& recorder, const std::string& part) {
  std::lock_guard<std::mutex> lock(recorder.m);
  std::vector<std::string> out;
  for (const std::string& s : recorder.sent) {
    if (s.find(part) != std::string::npos) out.push_back(s);
  }
  return out;
}

// The record's first word is the status and its third the mask. Bit 1 of the mask is what makes
// the worker take the status; with mask 2 the stored presence stays as it was.
void PostStatus(CXmppApp* app, uint32_t status, uint32_t mask) {
  const TJingleStatus record = {status, 0, mask};
  app->Post(app, EV_JINGLE_XMPP_SET_STATUS_CMD, CommonMsg::CopyOf(&record, sizeof record));
}

// The worker's presence: show of the own presence, priority 1, and the caps
// element with this client's node, version and capability words.
void ExpectWorkerPresence(const std::string& text, const char* show) {
  // The stanza as written in the stream (its namespace is the stream's).
  std::unique_ptr<buzz::XmlElement> wrap(buzz::XmlElement::ForStr("<w xmlns='jabber:client'>" + text + "</w>"));
  ASSERT_NE(wrap, nullptr) << text;
  const buzz::XmlElement* e = wrap->FirstElement();
  ASSERT_NE(e, nullptr) << text;
  EXPECT_EQ(e->Name().LocalPart(), "presence");
  const buzz::XmlElement* shown = e->FirstNamed(buzz::QName("jabber:client", "show"));
  if (show == nullptr) {
    EXPECT_EQ(shown, nullptr) << text;
  } else {
    ASSERT_NE(shown, nullptr) << text;
    EXPECT_EQ(shown->BodyText(), show);
  }
  const buzz::XmlElement* priority = e->FirstNamed(buzz::QName("jabber:client", "priority"));
  ASSERT_NE(priority, nullptr) << text;
  EXPECT_EQ(priority->BodyText(), "1");
  const buzz::XmlElement* caps = e->FirstNamed(buzz::QName("http://jabber.org/protocol/caps", "c"));
  ASSERT_NE(caps, nullptr) << text;
  EXPECT_EQ(caps->Attr(buzz::QName("", "node")), CLIENT_CAPS_NODE);
  EXPECT_EQ(caps->Attr(buzz::QName("", "ver")), "2.5.2.0");
  std::string ext;
  g_cJingleData.GetCapsExt(&ext);
  // The attribute has to be there even when there are no capability words to put in it, which a
  // comparison of values alone might not show.
  EXPECT_TRUE(caps->HasAttr(buzz::QName("", "ext"))) << text;
  EXPECT_EQ(caps->Attr(buzz::QName("", "ext")), ext);
}

// The presence is process-wide state that these tests change, so it is saved, set to online as a
// common start, and restored afterwards.
class StatusTest : public WorkerTest {
 protected:
  void SetUp() override {
    WorkerTest::SetUp();
    JAutoLock lock;
    saved_presence_ = g_cJingleData.m_dwPresence;
    g_cJingleData.m_dwPresence = PRESENCE_ONLINE;
  }
  void TearDown() override {
    // The worker is ended before the lock is taken and the rooms are deleted, so nothing on its
    // thread can still be going through them. The table holds bare pointers made with new, hence
    // the delete of each before the clear.
    WorkerTest::TearDown();
    JAutoLock lock;
    g_cJingleData.m_dwPresence = saved_presence_;
    for (TRoomRecord* room : g_cJingleData.m_Rooms) delete room;
    g_cJingleData.m_Rooms.clear();
    g_cJingleData.m_vStatusRequesters.clear();
  }
  uint32_t saved_presence_ = PRESENCE_ONLINE;
};

TEST_F(StatusTest, InitialPresenceOneSecondAfterTheStreamOpens) {
  ZurManualClock clock;
  Start();
  worker_->Run([&] { app_->OnStateChange(3, 0, 0); });
  // The clock may move only after the tasks are up. A one-second delay set after the advance of
  // 999 would fall due at 1999, and the single step that follows would not reach it.
  ASSERT_TRUE(worker_->Until([&] { return app_->GetPump()->ping_task() != nullptr; }));
  clock.Advance(999);
  worker_->Run([] {});
  EXPECT_TRUE(SentWith(recorder_, "<presence").empty());
  EXPECT_EQ(app_->m_bPresenceSent, 0u);
  clock.Advance(1);
  ASSERT_TRUE(worker_->Until([&] { return app_->m_bPresenceSent != 0; }));
  const auto sent = SentWith(recorder_, "<presence");
  ASSERT_EQ(sent.size(), 1u);
  ExpectWorkerPresence(sent[0], nullptr);  // online has no show
}

TEST_F(StatusTest, SetStatusStoresTheOwnPresenceAndSendsIt) {
  {
    // The lock covers the filling of the shared tables and ends with this block, before the worker
    // starts and needs the same data.
    JAutoLock lock;
    TJidRecord self = {};
    std::strcpy(self.node, "alice");
    std::strcpy(self.domain, "localhost");
    std::strcpy(self.resource, "desk");
    g_cJingleData.SetSelfJid(self);
    // Four rooms, one for each reason to send or not. "avail" is in state 5 and "meeting" is of
    // kind 1, which counts even in state 0; both get a copy. "gone" has state 5 but was left, and
    // "joining" is only in state 2; both get none.
    const struct {
      const char* id;
      uint32_t state, kind, left;
    } rooms[] = {{"avail", 5, 0, 0}, {"meeting", 0, 1, 0}, {"gone", 5, 0, 1}, {"joining", 2, 0, 0}};
    for (const auto& r : rooms) {
      auto* room = new TRoomRecord();
      std::strcpy(room->roomJid.node, r.id);
      std::strcpy(room->roomJid.domain, "conference.localhost");
      room->dwState = r.state;
      room->dwKind = r.kind;
      room->bLeft = r.left;
      g_cJingleData.m_Rooms.push_back(room);
    }
    TPeerEntry requester;
    std::strcpy(requester.jid.node, "carol");
    std::strcpy(requester.jid.domain, "localhost");
    std::strcpy(requester.jid.resource, "pc");
    g_cJingleData.m_vStatusRequesters.push_back(requester);
  }
  Start();
  worker_->Run([&] { app_->OnStateChange(3, 0, 0); });
  // The rows run in order on one worker. The last three are refused and expect the online presence
  // stored by the row before them, so that row has to stay in front. A refused status still leads
  // to a stanza: the unchanged presence is sent again.
  const struct {
    uint32_t status, mask;
    uint32_t stored;
    const char* show;
  } cases[] = {
      {PRESENCE_AWAY, 1, PRESENCE_AWAY, "away"}, {PRESENCE_DND, 1, PRESENCE_DND, "dnd"},
      {PRESENCE_XA, 1, PRESENCE_XA, "xa"},       {PRESENCE_CHAT, 1, PRESENCE_CHAT, "chat"},
      {PRESENCE_ONLINE, 1, PRESENCE_ONLINE, nullptr},
      // Out of range, or the status bit not set: the presence stays.
      {PRESENCE_OFFLINE, 1, PRESENCE_ONLINE, nullptr}, {7, 1, PRESENCE_ONLINE, nullptr},
      {PRESENCE_AWAY, 2, PRESENCE_ONLINE, nullptr},
  };
  for (const auto& c : cases) {
    recorder_.Clear();
    PostStatus(app_.get(), c.status, c.mask);
    ASSERT_TRUE(recorder_.Wait([&] {
      for (const std::string& s : recorder_.sent) {
        // The own presence goes out without an addressee and the room copies carry one; the same
        // test sorts the stanzas into own and copies below.
        if (s.rfind("<presence", 0) == 0 && s.find(" to=") == std::string::npos) return true;
      }
      return false;
    })) << c.status;
    {
      JAutoLock lock;
      EXPECT_EQ(g_cJingleData.m_dwPresence, c.stored) << c.status << "/" << c.mask;
    }
    std::vector<std::string> own;
    std::vector<std::string> copies;
    for (const std::string& s : SentWith(recorder_, "<presence")) (s.find(" to=") == std::string::npos ? own : copies).push_back(s);
    ASSERT_EQ(own.size(), 1u);
    ExpectWorkerPresence(own[0], c.show);
    // Copies to the available room and the meeting room only, with the muc x.
    ASSERT_EQ(copies.size(), 2u);
    // The own full JID serves as the nickname in the room, so the address has two slashes: room,
    // then alice@localhost, then desk. The copies follow the order of m_Rooms.
    EXPECT_NE(copies[0].find("to=\"avail@conference.localhost/alice@localhost/desk\""), std::string::npos) << copies[0];
    EXPECT_NE(copies[1].find("to=\"meeting@conference.localhost/alice@localhost/desk\""), std::string::npos) << copies[1];
    for (const std::string& copy : copies) {
      EXPECT_NE(copy.find("<x xmlns=\"http://jabber.org/protocol/muc\"/>"), std::string::npos) << copy;
      if (c.show != nullptr) EXPECT_NE(copy.find(std::string(">") + c.show + "</show>"), std::string::npos) << copy;
    }
    // The status requester hears "info status" with the show.
    const auto headlines = SentWith(recorder_, "info status");
    ASSERT_EQ(headlines.size(), 1u);
    EXPECT_NE(headlines[0].find("to=\"carol@localhost/pc\""), std::string::npos) << headlines[0];
    EXPECT_NE(headlines[0].find("type=\"headline\""), std::string::npos) << headlines[0];
    if (c.show != nullptr) {
      EXPECT_NE(headlines[0].find(std::string("show=\"") + c.show + "\""), std::string::npos) << headlines[0];
    } else {
      EXPECT_EQ(headlines[0].find("show="), std::string::npos) << headlines[0];
    }
  }
}

// Records of a wrong length (or a bare handle) are dropped: nothing is sent
// and nothing changes.
TEST_F(StatusTest, RecordsOfTheWrongLengthAreDropped) {
  Start();
  worker_->Run([&] { app_->OnStateChange(3, 0, 0); });
  recorder_.Clear();
  const TJingleStatus status = {PRESENCE_AWAY, 0, 1};
  std::vector<uint8_t> big(4096, 0);
  std::memcpy(big.data(), &status, sizeof status);
  TJidRecord peer = {};
  std::strcpy(peer.node, "bob");
  std::strcpy(peer.domain, "localhost");
  std::memcpy(big.data(), &peer, sizeof peer);
  // A message made from a bare pointer carries no length and does not own the bytes. They are
  // static so that they are still there whenever the worker gets to the message.
  static uint8_t handle_bytes[4096];
  std::memcpy(handle_bytes, big.data(), big.size());
  // The lengths sit one byte to either side of the accepted one: 195 and 197 miss the 196 that
  // ChatStateAndSubscriptionAnswers sends, and the pairs 11 and 13, 3511 and 3513 leave out their
  // middle value. A check for "at least" would let the longer ones through.
  const struct {
    uint32_t id;
    uint32_t len;  // 0: a bare handle
  } cases[] = {
      {EV_JINGLE_XMPP_SET_STATUS_CMD, 0},        {EV_JINGLE_XMPP_SET_STATUS_CMD, 11},
      {EV_JINGLE_XMPP_SET_STATUS_CMD, 13},       {EV_JINGLE_XMPP_SEND_P2PMSG_CMD, 3511},
      {EV_JINGLE_XMPP_SEND_P2PMSG_CMD, 3513},    {EV_JINGLE_XMPP_SEND_P2PMSG_CMD, 0},
      {EV_JINGLE_XMPP_SEND_CHARSTATE_CMD, 195},  {EV_JINGLE_XMPP_SEND_CHARSTATE_CMD, 4096},
      {EV_JINGLE_XMPP_ACCEPT_FRIEND_CMD, 0},     {EV_JINGLE_XMPP_ACCEPT_FRIEND_CMD, 197},
      {EV_JINGLE_XMPP_LOGIN_REQ, 12},            {EV_JINGLE_XMPP_LOGIN_REQ, 0},
  };
  for (const auto& c : cases) {
    if (c.len == 0) {
      app_->Post(app_.get(), c.id, new CommonMsg(handle_bytes));
    } else {
      app_->Post(app_.get(), c.id, CommonMsg::CopyOf(big.data(), c.len));
    }
  }
  // Comes behind the posted messages, so the state and the presence are read after the last of
  // them. The worker is still in Service: the malformed login requests did not disturb the open
  // stream either.
  worker_->Run([&] {
    EXPECT_EQ(app_->State(), XMPP_APP_SERVICE);
    JAutoLock lock;
    EXPECT_EQ(g_cJingleData.m_dwPresence, static_cast<uint32_t>(PRESENCE_ONLINE));
  });
  std::lock_guard<std::mutex> lock(recorder_.m);
  EXPECT_TRUE(recorder_.sent.empty());
  EXPECT_TRUE(recorder_.notes.empty());
}

// A file session request of no item (to a JID without resource) is no offer:
// the caller hears ON_FILE_FAILURE (reason 0) for its client, which is freed
// (LeakSanitizer checks it).
TEST_F(WorkerTest, FileSessionRequestEndsWithAFailure) {
  Start();
  worker_->Run([&] { app_->OnStateChange(3, 0, 0); });
  recorder_.Clear();
  // The client goes to the worker with the request. Afterwards the test uses the pointer as a
  // value to compare and must not follow it, because the object has been freed.
  auto* client = new FileShareClient();
  TJidRecord peer = {};
  std::strcpy(peer.node, "bob");
  std::strcpy(peer.domain, "localhost");
  TFileShareManifest manifest = {};
  app_->Post(app_.get(), EV_JINGLE_XMPP_CREATE_FILESESSION_CMD, new ShareData(peer, manifest, client, "/tmp"));
  ASSERT_TRUE(WaitNote(ON_FILE_FAILURE));
  const auto failures = recorder_.NotesOf(ON_FILE_FAILURE);
  ASSERT_EQ(failures.size(), 1u);
  // The note is an 8-byte handle and a 4-byte reason with nothing behind them. The fields are
  // copied out one by one, since a struct of the two would usually be padded to 16 bytes.
  ASSERT_EQ(failures[0].data.size(), 12u);
  uint64_t handle = 0;
  uint32_t reason = 0xFF;
  std::memcpy(&handle, failures[0].data.data(), 8);
  std::memcpy(&reason, failures[0].data.data() + 8, 4);
  EXPECT_EQ(handle, reinterpret_cast<uintptr_t>(client));
  EXPECT_EQ(reason, 0u);
  worker_->Run([&] { EXPECT_FALSE(app_->GetPump()->HasFileShareClient(client)); });
}

// ---------------------------------------------------------------- presence table

class PresenceTest : public WorkerTest {
 protected:
  void SetUp() override {
    WorkerTest::SetUp();
    TJidRecord self = {};
    std::strcpy(self.node, "alice");
    std::strcpy(self.domain, "localhost");
    std::strcpy(self.resource, "desk");
    g_cJingleData.SetSelfJid(self);
    ClearTable();
    g_cJingleData.m_bSecurityNotified = 0;
  }
  void TearDown() override {
    ClearTable();
    WorkerTest::TearDown();
  }
  // The entries are owned through bare pointers and are deleted here, but the groups stay in the
  // table, now empty. A contact whose group is left over from an earlier round is still reported
  // as new.
  static void ClearTable() {
    JAutoLock lock;
    for (TMemberGroup* group : g_cJingleData.m_vMemberGroups) {
      for (TResourceEntry* e : group->resources) delete e;
      group->resources.clear();
    }
    g_cJingleData.m_vStatusRequesters.clear();
  }
  // The thread is not started: the test calls the worker directly.
  TFriendPresenceInfo Update(const std::string& jid, int32_t show, int kind = 0, bool room = false,
                             bool delayed = false, bool caps_audio = false, bool caps_call = false) {
    buzz::Status status;
    status.jid = buzz::Jid(jid);
    status.show = show;
    status.from_room = room;
    status.sent_time_present = delayed;
    status.audio = caps_audio;
    status.call = caps_call;
    recorder_.Clear();
    app_->OnStatusUpdate(status, kind);
    TFriendPresenceInfo info = {};
    const auto notes = recorder_.NotesOf(ON_FRIEND_PRESENCE);
    reported_ = !notes.empty();
    if (reported_) {
      EXPECT_EQ(notes.back().data.size(), 280u);
      std::memcpy(&info, notes.back().data.data(), sizeof info);
    }
    return info;
  }
  bool reported_ = false;
};

// Taken together the rows give one ranking: chat, dnd, online, away, xa. The best one arrives
// first in three rows and second in the last, so neither "keep the first" nor "take the latest"
// would pass.
TEST_F(PresenceTest, BestPresenceOverResources) {
  struct Case {
    int32_t first;
    int32_t second;
    int32_t best;
  };
  const Case cases[] = {{PRESENCE_DND, PRESENCE_ONLINE, PRESENCE_DND},
                        {PRESENCE_ONLINE, PRESENCE_AWAY, PRESENCE_ONLINE},
                        {PRESENCE_CHAT, PRESENCE_DND, PRESENCE_CHAT},
                        {PRESENCE_XA, PRESENCE_AWAY, PRESENCE_AWAY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << "+" << c.second);
    // Each row needs both resources to be new; entries left by the row before would turn bNew to
    // 0.
    ClearTable();
    Update("bob@localhost/one", c.first);
    const TFriendPresenceInfo info = Update("bob@localhost/two", c.second);
    ASSERT_TRUE(reported_);
    EXPECT_EQ(info.nBestPresence, c.best);
    EXPECT_EQ(info.bNew, 1u);
    EXPECT_EQ(info.bChanged, 1u);
    EXPECT_EQ(info.bSelf, 0u);
    EXPECT_STREQ(info.jid.resource, "two");
  }
}

TEST_F(PresenceTest, OwnEchoIsSilentAndAnotherOwnResourceIsASecurityNotice) {
  Update("alice@localhost/desk", PRESENCE_ONLINE);
  EXPECT_FALSE(reported_);
  const TFriendPresenceInfo info = Update("alice@localhost/phone", PRESENCE_ONLINE);
  ASSERT_TRUE(reported_);
  EXPECT_EQ(info.bSelf, 1u);
  EXPECT_EQ(info.bNew, 1u);
  // Update clears the recorder before its call and not after, so the notes of the last call can
  // still be looked up here.
  EXPECT_EQ(recorder_.NotesOf(ON_SECURITY_NOTIFY).size(), 1u);
  // Gone and back: new again, but the notice comes once.
  Update("alice@localhost/phone", PRESENCE_NONE);
  Update("alice@localhost/phone", PRESENCE_AWAY);
  EXPECT_TRUE(reported_);
  EXPECT_EQ(recorder_.NotesOf(ON_SECURITY_NOTIFY).size(), 0u);
}

// The report is made even though there is no entry to remove; both flags at 0 tell the client that
// nothing happened.
TEST_F(PresenceTest, UnavailableForAnUnknownResourceIsReportedUnchanged) {
  const TFriendPresenceInfo info = Update("carol@localhost/x", PRESENCE_NONE);
  ASSERT_TRUE(reported_);
  EXPECT_EQ(info.bNew, 0u);
  EXPECT_EQ(info.bChanged, 0u);
  EXPECT_EQ(info.nBestPresence, PRESENCE_NONE);
}

// The same presence twice is reported as neither new nor changed. A lost capability alone counts
// as a change: show stays online while audio goes from true to false, and bChanged is 1. With a
// single resource, bAnyAudio follows that resource.
TEST_F(PresenceTest, ChangesAndCapabilities) {
  Update("bob@localhost/one", PRESENCE_ONLINE, 0, false, false, true, true);
  TFriendPresenceInfo info = Update("bob@localhost/one", PRESENCE_ONLINE, 0, false, false, true, true);
  EXPECT_EQ(info.bNew, 0u);
  EXPECT_EQ(info.bChanged, 0u);
  EXPECT_EQ(info.bAnyAudio, 1u);
  EXPECT_EQ(info.bAudio, 1u);
  info = Update("bob@localhost/one", PRESENCE_ONLINE, 0, false, false, false, true);
  EXPECT_EQ(info.bChanged, 1u);
  EXPECT_EQ(info.bAnyAudio, 0u);
  info = Update("bob@localhost/one", PRESENCE_NONE);
  EXPECT_EQ(info.bChanged, 1u);
  EXPECT_EQ(info.nBestPresence, PRESENCE_NONE);
  EXPECT_EQ(info.bAudio, 0u);
}

// Once an entry was made by the room, an ordinary presence for it is dropped without a report,
// whether it says away or unavailable. That the entry survived both shows in the next steps: the
// delayed away is a change of an existing entry, and the room's own unavailable finds it still
// there to remove.
TEST_F(PresenceTest, RoomResourceHearsOnlyTheRoomOrDelayedPresence) {
  Update("dave@localhost/r", PRESENCE_ONLINE, 0, true);
  ASSERT_TRUE(reported_);
  Update("dave@localhost/r", PRESENCE_AWAY);  // from outside the room
  EXPECT_FALSE(reported_);
  Update("dave@localhost/r", PRESENCE_NONE);  // outside, unavailable: kept
  EXPECT_FALSE(reported_);
  TFriendPresenceInfo info = Update("dave@localhost/r", PRESENCE_AWAY, 0, false, true);  // delayed
  ASSERT_TRUE(reported_);
  EXPECT_EQ(info.bChanged, 1u);
  EXPECT_EQ(info.bDelayed, 1u);
  EXPECT_EQ(info.bDelayedNew, 0u);
  info = Update("dave@localhost/r", PRESENCE_NONE, 0, true);  // the room's unavailable
  ASSERT_TRUE(reported_);
  EXPECT_EQ(info.bChanged, 1u);
  EXPECT_EQ(info.bFromRoom, 1u);
}

TEST_F(PresenceTest, InfoStatusEntriesAndTheirRemoval) {
  // Created by an "info status" (kind 2): an unavailable presence (kind 0)
  // clears the temporary flag and removes it.
  Update("erin@localhost/p", PRESENCE_ONLINE, 2);
  ASSERT_TRUE(reported_);
  TFriendPresenceInfo info = Update("erin@localhost/p", PRESENCE_NONE, 0);
  EXPECT_EQ(info.bChanged, 1u);
  // Refreshed by kind 2 only: a kind 2 offline removes it.
  Update("erin@localhost/p", PRESENCE_ONLINE, 2);
  info = Update("erin@localhost/p", PRESENCE_NONE, 2);
  EXPECT_EQ(info.bChanged, 1u);
  EXPECT_EQ(info.nBestPresence, PRESENCE_NONE);
  // Kind 1 (unsubscribed) is stored but never reported.
  Update("erin@localhost/q", PRESENCE_ONLINE, 1);
  EXPECT_FALSE(reported_);
}

TEST_F(PresenceTest, PeerPingsEscapeThePeersJidAndForgetSilentPeers) {
  {
    JAutoLock lock;
    TPeerEntry quiet = {};
    std::strcpy(quiet.jid.node, "quiet");
    std::strcpy(quiet.jid.domain, "localhost");
    std::strcpy(quiet.jid.resource, "r");
    // Three pings without an answer: this peer is to be dropped on the next round, while the other
    // starts at 0 and is raised to 1 by its first ping.
    quiet.dwCount = 3;
    TPeerEntry odd = {};
    std::strcpy(odd.jid.node, "odd");
    std::strcpy(odd.jid.domain, "localhost");
    std::strcpy(odd.jid.resource, "a'b<c");
    g_cJingleData.m_vStatusPeers = {quiet, odd};
  }
  // Gives the silent peer a live entry in the presence table, so that dropping it has something to
  // take offline; that is the one presence note expected below. The recorder is cleared afterwards
  // to keep this call's own report out of the count.
  Update("quiet@localhost/r", PRESENCE_ONLINE, 2);
  recorder_.Clear();
  app_->PingStatusPeers();
  {
    JAutoLock lock;
    ASSERT_EQ(g_cJingleData.m_vStatusPeers.size(), 1u);
    EXPECT_STREQ(g_cJingleData.m_vStatusPeers[0].jid.node, "odd");
    EXPECT_EQ(g_cJingleData.m_vStatusPeers[0].dwCount, 1u);
    g_cJingleData.m_vStatusPeers.clear();
  }
  const auto offline = recorder_.NotesOf(ON_FRIEND_PRESENCE);
  ASSERT_EQ(offline.size(), 1u);
  std::lock_guard<std::mutex> lock(recorder_.m);
  // One stanza in all: the dropped peer is not pinged a last time.
  ASSERT_EQ(recorder_.sent.size(), 1u);
  EXPECT_NE(recorder_.sent[0].find("to='odd@localhost/a&apos;b&lt;c'"), std::string::npos) << recorder_.sent[0];
}

// The worker's timers once the stream is open, on the manual clock: the
// minute timer asks a temporarily subscribed contact with no live resource
// for its status again; the peer-ping timer pings the status peers every
// minute.
class TimerTest : public PresenceTest {
 protected:
  // The lists are emptied under the lock, and the lock is let go before the base TearDown, which
  // ends the worker and takes the lock again in ClearTable.
  void TearDown() override {
    {
      JAutoLock lock;
      g_cJingleData.m_vTempSubscriptions.clear();
      g_cJingleData.m_vStatusPeers.clear();
    }
    PresenceTest::TearDown();
  }
  static TPeerEntry Peer(const char* node, const char* resource) {
    TPeerEntry peer = {};
    std::strcpy(peer.jid.node, node);
    std::strcpy(peer.jid.domain, "localhost");
    std::strcpy(peer.jid.resource, resource);
    return peer;
  }
  // Returns once the ping task exists, so the timers are counting from the moment the test starts
  // to move the clock. The ZurManualClock must therefore be made before this call.
  void OpenStream() {
    Start();
    worker_->Run([&] { app_->OnStateChange(3, 0, 0); });
    ASSERT_TRUE(worker_->Until([&] { return app_->GetPump()->ping_task() != nullptr; }));
  }
};

TEST_F(TimerTest, MinuteTimerAsksTemporarySubscriptionsWithNoLiveResource) {
  {
    JAutoLock lock;
    g_cJingleData.m_vTempSubscriptions = {Peer("tina", "pc"), Peer("ron", "pc")};
    // ron shows a live resource: not asked.
    TMemberGroup* ron = g_cJingleData.FindOrAddMemberGroup(Peer("ron", "pc").jid);
    ASSERT_NE(ron, nullptr);
    auto* entry = new TResourceEntry();
    std::strcpy(entry->szResource, "pc");
    entry->nPresence = PRESENCE_ONLINE;
    ron->resources.push_back(entry);
  }
  ZurManualClock clock;
  OpenStream();
  // Stops one millisecond short of the minute, then goes the last step, which pins the period at
  // 60000 exactly.
  clock.Advance(59999);
  worker_->Run([] {});
  EXPECT_TRUE(SentWith(recorder_, "get status").empty());
  clock.Advance(1);
  ASSERT_TRUE(recorder_.Wait([&] { return !recorder_.sent.empty() && recorder_.sent.back().find("get status") != std::string::npos; }));
  // Lets the worker finish the round before the stanzas are counted; a wrong question to ron sent
  // right after the one to tina would otherwise be missed.
  worker_->Run([] {});
  const auto asked = SentWith(recorder_, "get status");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("type=\"headline\""), std::string::npos) << asked[0];
  EXPECT_NE(asked[0].find("to=\"tina@localhost/pc\""), std::string::npos) << asked[0];
  EXPECT_NE(asked[0].find("<item id=\"alice@localhost\"/>"), std::string::npos) << asked[0];
  // And again a minute later.
  clock.Advance(60000);
  ASSERT_TRUE(worker_->Until([&] { return SentWith(recorder_, "get status").size() == 2; }));
}

TEST_F(TimerTest, PeerPingsEveryMinute) {
  {
    JAutoLock lock;
    g_cJingleData.m_vStatusPeers = {Peer("pete", "pc")};
  }
  ZurManualClock clock;
  OpenStream();
  // The pattern runs from the addressee into the ping element, so the pings to the server, which
  // also use urn:xmpp:ping, are not counted.
  auto pings = [&] { return SentWith(recorder_, "to='pete@localhost/pc'><ping xmlns='urn:xmpp:ping'/>").size(); };
  // The peer never answers, so dwCount rises with each round, to 1 and then 2. Two rounds stay
  // below the 3 at which PeerPingsEscapeThePeersJidAndForgetSilentPeers sees a peer dropped.
  for (size_t round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    clock.Advance(59999);
    worker_->Run([] {});
    EXPECT_EQ(pings(), round - 1);
    clock.Advance(1);
    ASSERT_TRUE(worker_->Until([&] { return pings() == round; }));
    // Taken after the wait, during which the worker needs the lock for this same list, and
    // released at the end of the round before the clock moves again.
    JAutoLock lock;
    ASSERT_EQ(g_cJingleData.m_vStatusPeers.size(), 1u);
    EXPECT_EQ(g_cJingleData.m_vStatusPeers[0].dwCount, round);
  }
}

}  // namespace worker_test

namespace worker_test {

// Real logins of the worker against prosody, straight and through microsocks.
class WorkerProsodyTest : public WorkerTest {
 protected:
  static talk_base::CryptString Secret(const std::string& text) {
    talk_base::InsecureCryptStringImpl impl;
    impl.SetPassword(text.data(), text.size());
    return talk_base::CryptString(impl);
  }
  // The caller owns the result and passes it on through CommonMsg::Owning. A proxy port of 0 means
  // a straight connection; otherwise the proxy's name and password have to match those microsocks
  // is started with.
  LoginData* Login(uint16_t port, const std::string& password, uint16_t proxy_port = 0) {
    auto* login = new LoginData();
    login->settings.set_user("walter");
    login->settings.set_host(xmpptest::Prosody::kDomain);
    login->settings.set_resource("desk");
    login->settings.set_pass(Secret(password));
    login->settings.set_server(talk_base::SocketAddress("127.0.0.1", port));
    if (proxy_port != 0) {
      login->settings.set_proxy(buzz::XmppClientSettings::PROXY_SOCKS5);
      login->settings.set_proxy_host("127.0.0.1");
      login->settings.set_proxy_port(proxy_port);
      login->settings.set_proxy_user("user");
      login->settings.set_proxy_pass(Secret("pass"));
    }
    return login;
  }
  // walter logs in to the test's prosody, the stanzas going to the server
  // and the worker's events to hook (on its thread, this test its context):
  // true once the acknowledgement came.
  bool LogInWithEventHook(xmpptest::Prosody& prosody, void (*hook)(void*, uint16_t, const void*, uint32_t)) {
    prosody.AddUser("walter", "secret");
    if (!prosody.Start()) return false;
    app_->GetPump()->SetSendHook(nullptr);
    // The hook replaces the fixture's own, so it must pass each event on to
    // worker_fixture::OnEvent; without that WaitEvent would never see the acknowledgement. It is
    // set before the worker starts, so no event slips by it.
    app_->SetEventHook(hook, this);
    Start();
    app_->Post(app_.get(), EV_JINGLE_XMPP_LOGIN_REQ, CommonMsg::Owning(Login(prosody.Port(), "secret")));
    return WaitEvent(EV_XMPP_JINGLE_LOGIN_ACK);
  }
};

TEST_F(WorkerProsodyTest, LoginStraightAndThroughTheProxyThenLogout) {
  xmpptest::Prosody prosody;
  prosody.AddUser("walter", "secret");
  ASSERT_TRUE(prosody.Start());
  zurtest::PeerProcess proxy;
  ASSERT_TRUE(proxy.StartWhenAccepting({"microsocks", "-i", "127.0.0.1", "-p", "{port}", "-u", "user", "-P", "pass"}));
  for (uint16_t proxy_port : {uint16_t{0}, proxy.Port()}) {
    SCOPED_TRACE(proxy_port == 0 ? "straight" : "through microsocks");
    // Each round needs a fresh worker. The first call ends the one made by the test framework's
    // SetUp, and the framework's TearDown ends the one from the last round.
    TearDown();
    SetUp();
    app_->GetPump()->SetSendHook(nullptr);  // the stanzas go to the server
    Start();
    app_->Post(app_.get(), EV_JINGLE_XMPP_LOGIN_REQ, CommonMsg::Owning(Login(prosody.Port(), "secret", proxy_port)));
    ASSERT_TRUE(WaitEvent(EV_XMPP_JINGLE_LOGIN_ACK));
    // The open notice follows the acknowledgement on the worker's thread.
    ASSERT_TRUE(WaitNote(ON_XMPP_STATE)) << "no open notice";
    const auto state = recorder_.NotesOf(ON_XMPP_STATE);
    ASSERT_EQ(state.size(), 1u);
    worker_->Run([&] { EXPECT_EQ(app_->State(), XMPP_APP_SERVICE); });
    app_->Post(app_.get(), EV_JINGLE_XMPP_LOGOUT_REQ);
    uint32_t subcode = 0xFF;
    ASSERT_TRUE(WaitEvent(EV_XMPP_JINGLE_LOGOUT_ACK, &subcode));
    EXPECT_EQ(subcode, STATE_SUBCODE_NONE);
  }
}

// A server that refuses the password is told apart from one that cannot be reached: both end in a
// login refusal, but ClosedWhileLoggingIsALoginNack expects the disconnected sub-code.
TEST_F(WorkerProsodyTest, WrongPasswordIsALoginNackWithSubCodeOne) {
  xmpptest::Prosody prosody;
  prosody.AddUser("walter", "secret");
  ASSERT_TRUE(prosody.Start());
  Start();
  app_->Post(app_.get(), EV_JINGLE_XMPP_LOGIN_REQ, CommonMsg::Owning(Login(prosody.Port(), "wrong")));
  uint32_t subcode = 0xFF;
  ASSERT_TRUE(WaitEvent(EV_XMPP_JINGLE_LOGIN_NACK, &subcode));
  EXPECT_EQ(subcode, STATE_SUBCODE_UNAUTHORIZED);
}

// How an earlier session ended (a logout while idle answers "disconnected";
// a broken pipe of its connection) does not name the next login's refusal.
TEST_F(WorkerProsodyTest, AWrongPasswordAfterAnEndedSessionIsStillUnauthorized) {
  xmpptest::Prosody prosody;
  prosody.AddUser("walter", "secret");
  ASSERT_TRUE(prosody.Start());
  Start();
  app_->Post(app_.get(), EV_JINGLE_XMPP_LOGOUT_REQ);
  uint32_t subcode = 0xFF;
  ASSERT_TRUE(WaitEvent(EV_XMPP_JINGLE_LOGOUT_ACK, &subcode));
  ASSERT_EQ(subcode, STATE_SUBCODE_DISCONECTED);
  // Two leftovers now point to "disconnected": the sticky sub-code of the idle logout and the
  // broken pipe, either of which would hide the real reason at the close. The new login has to
  // drop both before its own refusal is named.
  g_cJingleData.SetPipeBroken(true);
  app_->Post(app_.get(), EV_JINGLE_XMPP_LOGIN_REQ, CommonMsg::Owning(Login(prosody.Port(), "wrong")));
  subcode = 0xFF;
  ASSERT_TRUE(WaitEvent(EV_XMPP_JINGLE_LOGIN_NACK, &subcode));
  EXPECT_EQ(subcode, STATE_SUBCODE_UNAUTHORIZED);
}

// A logout with the room history changed: the stream closes a second
// later (platform clock), not before.
TEST_F(WorkerProsodyTest, LogoutWithTheHistoryChangedClosesASecondLater) {
  xmpptest::Prosody prosody;
  prosody.AddUser("walter", "secret");
  ASSERT_TRUE(prosody.Start());
  app_->GetPump()->SetSendHook(nullptr);  // the stanzas go to the server
  Start();
  app_->Post(app_.get(), EV_JINGLE_XMPP_LOGIN_REQ, CommonMsg::Owning(Login(prosody.Port(), "secret")));
  ASSERT_TRUE(WaitEvent(EV_XMPP_JINGLE_LOGIN_ACK));
  // Made only after the login, which talks to a real server and runs on real time. From here on
  // the delayed close waits for Advance.
  ZurManualClock clock;
  // The history save is caught before it reaches the server: its answer
  // would close the stream at once (the quick path), and this is the path
  // without one.
  std::vector<std::string> held;
  // The hook runs on the worker's thread while the test reads the list, so both sides lock.
  std::mutex held_m;
  worker_->Run([&] {
    app_->m_bRoomHistoryChanged = 1;
    app_->GetPump()->SetSendHook([&](const std::string& text) {
      std::lock_guard<std::mutex> lock(held_m);
      held.push_back(text);
    });
  });
  app_->Post(app_.get(), EV_JINGLE_XMPP_LOGOUT_REQ);
  // This runs behind the logout request: the worker has already sent the save and cleared the
  // flag, so the history is not saved twice, but it still holds the stream open.
  worker_->Run([&] {
    EXPECT_EQ(app_->State(), XMPP_APP_LOGOUTING);
    EXPECT_EQ(app_->SubCode(), STATE_SUBCODE_NONE);
    EXPECT_EQ(app_->m_bRoomHistoryChanged, 0u);
  });
  {
    std::lock_guard<std::mutex> lock(held_m);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_NE(held[0].find("type=\"set\""), std::string::npos) << held[0];
    EXPECT_NE(held[0].find("jabber:iq:private"), std::string::npos) << held[0];
  }
  clock.Advance(999);
  // At 999 ms the close is not yet due. Going through the worker's thread makes sure that anything
  // the clock did release has been handled before the state and the events are checked.
  worker_->Run([&] { EXPECT_EQ(app_->State(), XMPP_APP_LOGOUTING); });
  {
    std::lock_guard<std::mutex> lock(recorder_.m);
    for (const Event& e : recorder_.events) EXPECT_NE(e.id, EV_XMPP_JINGLE_LOGOUT_ACK);
  }
  clock.Advance(1);
  uint32_t subcode = 0xFF;
  ASSERT_TRUE(WaitEvent(EV_XMPP_JINGLE_LOGOUT_ACK, &subcode));
  EXPECT_EQ(subcode, STATE_SUBCODE_NONE);
}

// The open stream: the client's application has the login acknowledgement
// before the client hears the open notice (ON_XMPP_STATE 3), on which it
// sends its first requests to that application.
class WorkerProsodyAckOrderTest : public WorkerProsodyTest {
 protected:
  // Runs on the worker's thread for each event. The number of open notices is stored before the
  // event is passed on, so when WaitEvent wakes the test the value is already in place.
  static void NoticesAtTheAck(void* context, uint16_t event, const void* body, uint32_t len) {
    auto* test = static_cast<WorkerProsodyAckOrderTest*>(context);
    if (event == EV_XMPP_JINGLE_LOGIN_ACK) test->openNoticesAtTheAck_ = test->recorder_.NotesOf(ON_XMPP_STATE).size();
    worker_fixture::OnEvent<Event>(&test->recorder_, event, body, len);
  }
  // Written on the worker's thread and read by the test, hence atomic. It starts at 99 so that a
  // hook that never ran cannot pass for "no notice yet", which is 0.
  std::atomic<size_t> openNoticesAtTheAck_{99};
};

TEST_F(WorkerProsodyAckOrderTest, TheLoginAckComesBeforeTheOpenNotice) {
  xmpptest::Prosody prosody;
  ASSERT_TRUE(LogInWithEventHook(prosody, &NoticesAtTheAck));
  EXPECT_EQ(openNoticesAtTheAck_.load(), 0u);
  ASSERT_TRUE(WaitNote(ON_XMPP_STATE)) << "no open notice";
  const auto state = recorder_.NotesOf(ON_XMPP_STATE);
  ASSERT_EQ(state.size(), 1u);
  TXmppStateInfo info = {};
  ASSERT_EQ(state[0].data.size(), sizeof info);
  std::memcpy(&info, state[0].data.data(), sizeof info);
  EXPECT_EQ(info.dwState, 3u);
  app_->Post(app_.get(), EV_JINGLE_XMPP_LOGOUT_REQ);
  ASSERT_TRUE(WaitEvent(EV_XMPP_JINGLE_LOGOUT_ACK));
}

// The client application answers the login acknowledgement at once with a
// vCard set and query, before the worker has gone on from the open stream
// (as when the worker's thread is held up on a loaded machine): both reach
// the worker's queue right behind the acknowledgement, both find the
// stream's vCard task, and prosody's answer to the query comes back as
// ON_VCARD with the card just set.
class WorkerProsodyEarlyRequestTest : public WorkerProsodyTest {
 protected:
  // The worker's event hook, on its thread; `context` is the test, which
  // outlives the worker.
  static void SetAndAskAtTheAck(void* context, uint16_t event, const void* body, uint32_t len) {
    auto* test = static_cast<WorkerProsodyEarlyRequestTest*>(context);
    if (event == EV_XMPP_JINGLE_LOGIN_ACK) {
      TVCard card = {};
      std::strcpy(card.szName, "Walter Early");
      card.nPortraitIndex = 9;
      CXmppApp* app = test->app_.get();
      app->Post(app, EV_JINGLE_XMPP_SETVCARD_CMD, CommonMsg::CopyOf(&card, sizeof card));
      app->Post(app, EV_JINGLE_XMPP_GETVCARD_CMD);
    }
    worker_fixture::OnEvent<Event>(&test->recorder_, event, body, len);
  }
};

TEST_F(WorkerProsodyEarlyRequestTest, RequestsRightAfterTheLoginAckFindTheStreamsTasks) {
  xmpptest::Prosody prosody;
  ASSERT_TRUE(LogInWithEventHook(prosody, &SetAndAskAtTheAck));
  ASSERT_TRUE(WaitNote(ON_VCARD)) << "no ON_VCARD";
  const auto cards = recorder_.NotesOf(ON_VCARD);
  // One note for two requests: the set itself raises none, so this card is the server's answer to
  // the query.
  ASSERT_EQ(cards.size(), 1u);
  ASSERT_EQ(cards[0].data.size(), buzz::kVCardInfoLen);
  buzz::TVCardInfo info = {};
  // The notice carries the record's kVCardInfoLen bytes, without its padding.
  std::memcpy(&info, cards[0].data.data(), std::min(sizeof info, cards[0].data.size()));
  EXPECT_STREQ(info.card.szName, "Walter Early");
  EXPECT_EQ(info.card.nPortraitIndex, 9);
  EXPECT_EQ(info.card.bCustomPortrait, 0u);
  app_->Post(app_.get(), EV_JINGLE_XMPP_LOGOUT_REQ);
  ASSERT_TRUE(WaitEvent(EV_XMPP_JINGLE_LOGOUT_ACK));
}

}  // namespace worker_test
