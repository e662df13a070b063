// Stanza tasks: dispatch by level through a live stream, answers matched by
// id and sender, pending ids, and the error answer to requests nobody takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "xmpp_client_fixture.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmpptask.h"
#include "xmpptest/prosody.h"

namespace xmpp_task_test {

using buzz::XmlElement;
using buzz::XmppEngine;
using xmpptest::ClientHarness;
using xmpptest::LoginOptions;

constexpr const char* kPassword = "task-pw";

// A task that records the stanzas it sees and takes those of one name.
class RecordingTask : public buzz::XmppTask {
 public:
  RecordingTask(talk_base::TaskParent* parent, XmppEngine::HandlerLevel level, std::string takes,
                std::vector<std::string>* order, std::string tag)
      : XmppTask(parent, level), takes_(std::move(takes)), order_(order), tag_(std::move(tag)) {}

  bool HandleStanza(const XmlElement* stanza) override {
    // The list is shared by several tasks, so their tags line up in the order of dispatch. Tests
    // that do not care about the order pass null.
    if (order_ != nullptr) order_->push_back(tag_);
    // Stores a copy, because the stanza is only lent for the duration of the call and the tests
    // look at it after the dispatch is over.
    seen.emplace_back(*stanza);
    // True means that the stanza is taken and tasks further down do not see it. A task whose name
    // does not match only records and passes the stanza on.
    return stanza->Name().LocalPart() == takes_;
  }

  std::vector<XmlElement> seen;

 private:
  std::string takes_;
  std::vector<std::string>* order_;
  std::string tag_;
};

// ForStr hands over a raw pointer that the caller has to delete; wrapping it at once frees it at
// the end of the test, also when an assertion returns early.
std::unique_ptr<XmlElement> Parse(const std::string& text) { return std::unique_ptr<XmlElement>(XmlElement::ForStr(text)); }

// A client that was given its login (its JID) but never connected.
struct OfflineClient {
  OfflineClient() {
    buzz::XmppClientSettings settings;
    settings.set_user("me");
    settings.set_host("example.org");
    settings.set_resource("desk");
    h.client()->Connect(settings, "", nullptr, nullptr);
  }
  ClientHarness h;
};

TEST(XmppTask, MatchResponseIqChecksIdAndSender) {
  OfflineClient c;
  // Allocated without a matching delete: the task is a child of the client and is deleted along
  // with it.
  auto* task = new RecordingTask(c.h.client(), XmppEngine::HL_TYPE, "", nullptr, "");
  ASSERT_EQ(task->GetClient(), c.h.client());
  const buzz::Jid peer("friend@example.org/phone");
  const buzz::Jid none;
  const buzz::Jid own_bare("me@example.org");
  struct Case {
    const char* stanza;
    // Points at one of the Jid objects above, which have to outlive the table.
    const buzz::Jid* to;
    bool match;
  };
  // A match needs an iq of type result or error, the right id and the right sender. "FRIEND"
  // matches "friend" because the user part of an address ignores case, while another resource is
  // another sender. A missing sender is accepted for a request to the own account but not for one
  // to a peer: otherwise an answer that does not name its sender could pass as the peer's.
  const std::vector<Case> cases = {
      {"<iq xmlns='jabber:client' type='result' id='q1' from='friend@example.org/phone'/>", &peer, true},
      {"<iq xmlns='jabber:client' type='error' id='q1' from='FRIEND@example.org/phone'/>", &peer, true},
      {"<iq xmlns='jabber:client' type='result' id='q1' from='mallory@example.org/phone'/>", &peer, false},
      {"<iq xmlns='jabber:client' type='result' id='q1' from='friend@example.org/other'/>", &peer, false},
      {"<iq xmlns='jabber:client' type='result' id='q1'/>", &peer, false},
      {"<iq xmlns='jabber:client' type='result' id='q2' from='friend@example.org/phone'/>", &peer, false},
      {"<iq xmlns='jabber:client' type='get' id='q1' from='friend@example.org/phone'/>", &peer, false},
      {"<message xmlns='jabber:client' type='result' id='q1' from='friend@example.org/phone'/>", &peer, false},
      // requests to the own account: no sender, the own bare JID or the domain
      {"<iq xmlns='jabber:client' type='result' id='q1'/>", &none, true},
      {"<iq xmlns='jabber:client' type='result' id='q1' from='me@example.org'/>", &none, true},
      {"<iq xmlns='jabber:client' type='result' id='q1' from='example.org'/>", &none, true},
      {"<iq xmlns='jabber:client' type='result' id='q1' from='me@example.org'/>", &own_bare, true},
      {"<iq xmlns='jabber:client' type='result' id='q1' from='friend@example.org/phone'/>", &none, false},
      {"<iq xmlns='jabber:client' type='result' id='q1' from='me@example.org/other'/>", &none, false},
      {"<iq xmlns='jabber:client' type='result' id='q1' from='evil.example'/>", &none, false},
      {"<iq xmlns='jabber:client' type='result' id='q1' from='evil.example'/>", &own_bare, false},
  };
  for (const Case& k : cases) {
    auto stanza = Parse(k.stanza);
    ASSERT_NE(stanza, nullptr) << k.stanza;
    EXPECT_EQ(task->MatchResponseIq(stanza.get(), *k.to, "q1"), k.match) << k.stanza << " to " << k.to->Str();
  }
}

TEST(XmppTask, MatchRequestIqAndLocalNames) {
  auto get = Parse("<iq xmlns='jabber:client' type='get' id='1'><query xmlns='jabber:iq:time'/></iq>");
  const buzz::QName time_query("jabber:iq:time", "query");
  // Three things have to agree: the element is an iq, the type is the one asked for, and a child
  // has the given name and namespace. Each refusal that follows changes just one of them.
  EXPECT_TRUE(buzz::XmppTask::MatchRequestIq(get.get(), "get", time_query));
  EXPECT_FALSE(buzz::XmppTask::MatchRequestIq(get.get(), "set", time_query));
  EXPECT_FALSE(buzz::XmppTask::MatchRequestIq(get.get(), "get", buzz::QName("jabber:iq:version", "query")));
  auto message = Parse("<message xmlns='jabber:client' type='get'><query xmlns='jabber:iq:time'/></message>");
  EXPECT_FALSE(buzz::XmppTask::MatchRequestIq(message.get(), "get", time_query));

  auto root = Parse("<x xmlns='a'><y xmlns='b'/><z xmlns='c'><w/></z></x>");
  ASSERT_NE(buzz::GetFirstNamedElementByLocalPart(root.get(), "z"), nullptr);
  // The search ignores namespaces, so it finds z although z is in "c" and its parent in "a".
  // Callers that care about the namespace must check it on the result, as done here.
  EXPECT_EQ(buzz::GetFirstNamedElementByLocalPart(root.get(), "z")->Name().Namespace(), "c");
  EXPECT_EQ(buzz::GetFirstNamedElementByLocalPart(root.get(), "w"), nullptr);  // children only
  EXPECT_EQ(buzz::GetFirstNamedElementByLocalPart(nullptr, "z"), nullptr);
}

// Only requests are answered with an error: never an error or a result, so
// that two clients cannot answer each other's answers without end.
TEST(XmppTask, SendStanzaErrorAnswersOnlyRequests) {
  OfflineClient c;
  auto* task = new RecordingTask(c.h.client(), XmppEngine::HL_TYPE, "", nullptr, "");
  // An iq without a type is not treated as a request and gets no answer. A message without a type
  // does get one, since the protocol reads it as a normal message. An element that is no stanza at
  // all is refused as well.
  const struct {
    const char* stanza;
    bool answered;
  } cases[] = {
      {"<iq xmlns='jabber:client' type='get' id='1' from='a@b/c'/>", true},
      {"<iq xmlns='jabber:client' type='set' id='1' from='a@b/c'/>", true},
      {"<iq xmlns='jabber:client' type='result' id='1' from='a@b/c'/>", false},
      {"<iq xmlns='jabber:client' type='error' id='1' from='a@b/c'/>", false},
      {"<iq xmlns='jabber:client' id='1' from='a@b/c'/>", false},
      {"<message xmlns='jabber:client' type='chat' from='a@b/c'/>", true},
      {"<message xmlns='jabber:client' from='a@b/c'/>", true},
      {"<message xmlns='jabber:client' type='error' from='a@b/c'/>", false},
      {"<presence xmlns='jabber:client' from='a@b/c'/>", true},
      {"<presence xmlns='jabber:client' type='error' from='a@b/c'/>", false},
      {"<other xmlns='x:y'/>", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.stanza);
    const std::unique_ptr<XmlElement> stanza(XmlElement::ForStr(k.stanza));
    ASSERT_NE(stanza, nullptr);
    // Offline, an answer fails in the send; a refused one never gets there.
    const XmppEngine::Error result = task->SendStanzaError(stanza.get(), "cancel", "service-unavailable");
    // Both outcomes return an error here, so the kind of error has to tell them apart: ERROR_XML
    // means that the stanza was refused an answer, another code that the answer was built and
    // failed only for lack of a connection.
    EXPECT_EQ(result == XmppEngine::ERROR_XML, !k.answered) << result;
  }
}

TEST(XmppTask, PendingIdsAreKeptOnceAndTakenOut) {
  OfflineClient c;
  auto* task = new RecordingTask(c.h.client(), XmppEngine::HL_TYPE, "", nullptr, "");
  buzz::TPendingAck a;
  a.dwKind = 3;
  std::snprintf(a.szId, sizeof a.szId, "ping_1");
  // The value marks the first record. It is changed to 8 before the second add, and the 7 read
  // back at the end shows two things: the list holds its own copies, and a duplicate id does not
  // overwrite the earlier entry.
  a.dwValue1 = 7;
  task->AddIqId(a);
  a.dwValue1 = 8;
  task->AddIqId(a);  // same id: kept once, the first record stays
  EXPECT_EQ(task->PendingIds().size(), 1u);
  EXPECT_FALSE(task->HasIqId("ping_2", false));
  EXPECT_FALSE(task->HasIqId(nullptr, false));
  // An id longer than the field is not the one cut to it.
  const std::string long_id(40, 'x');
  buzz::TPendingAck b;
  // Copies one byte less than the field holds, which keeps the last one for the terminating zero.
  // The stored id is thus 31 times 'x', cut from an id of 40.
  std::memcpy(b.szId, long_id.data(), sizeof b.szId - 1);
  task->AddIqId(b);
  // Were the id being looked up cut to the field's length before the comparison, the 40 characters
  // would match the stored 31, and an answer to one request could be taken for the answer to
  // another.
  EXPECT_FALSE(task->HasIqId(long_id.c_str(), false));
  EXPECT_TRUE(task->HasIqId(long_id.substr(0, 31).c_str(), false));

  buzz::TPendingAck out;
  EXPECT_TRUE(buzz::IfExistIqId(task, "ping_1", false));
  // The flag decides whether the entry is also removed. The lookup before this one passed false
  // and left it in place; this one takes it out and copies it to `out`, so the next lookup fails.
  EXPECT_TRUE(buzz::IfExistIqId(task, "ping_1", true, &out));
  EXPECT_EQ(out.dwValue1, 7u);
  EXPECT_FALSE(buzz::IfExistIqId(task, "ping_1", false));
  // A null task counts as one with no pending ids.
  EXPECT_FALSE(buzz::IfExistIqId(nullptr, "ping_1", false));
}

TEST(XmppTask, TasksLeaveTheClientWhenStoppedOrWhenTheClientGoes) {
  // Held by a pointer so that the test itself can choose when the client goes, while it still has
  // tasks.
  auto h = std::make_unique<OfflineClient>();
  auto* stopped = new RecordingTask(h->h.client(), XmppEngine::HL_TYPE, "", nullptr, "");
  auto* kept = new RecordingTask(h->h.client(), XmppEngine::HL_TYPE, "", nullptr, "");
  stopped->Start();
  kept->Start();
  stopped->Abort();
  // Asked before the thread runs again, since the runner deletes tasks that have ended. The link
  // to the client is cut by Abort itself, so an aborted task can no longer reach a client that may
  // go away before it.
  EXPECT_EQ(stopped->GetClient(), nullptr);
  EXPECT_EQ(kept->GetClient(), h->h.client());
  h.reset();  // the client and its tasks go, in whatever order: no use after free
}

// ---- through prosody ---------------------------------------------------------------

LoginOptions Account(const std::string& user, const std::string& resource) {
  xmpptest::Prosody& server = xmpptest::SharedProsody();
  // The result is not checked here. An account that could not be added shows up as a failed login,
  // which BothOpen reports with its error code.
  server.AddUser(user, kPassword);
  LoginOptions o;
  o.user = user;
  o.password = kPassword;
  o.resource = resource;
  o.port = server.Port();
  return o;
}

bool BothOpen(ClientHarness& a, ClientHarness& b) {
  // A closed client also counts as settled, so a failed login ends the wait at once and does not
  // use up the whole time limit. The states are then checked one by one to show which of the two
  // failed and why. State 3 is STATE_OPEN.
  ClientHarness::RunAll({&a, &b}, [&] { return (a.state() == 3 || a.closed()) && (b.state() == 3 || b.closed()); });
  EXPECT_EQ(a.state(), XmppEngine::STATE_OPEN) << "error " << a.close().error;
  EXPECT_EQ(b.state(), XmppEngine::STATE_OPEN) << "error " << b.close().error;
  return a.state() == XmppEngine::STATE_OPEN && b.state() == XmppEngine::STATE_OPEN;
}

TEST(XmppTaskProsody, AMessageReachesTheTasksByLevelInOrder) {
  ClientHarness alice;
  ClientHarness bob;
  alice.Login(Account("alice_t", "a"));
  bob.Login(Account("bob_t", "b"));
  ASSERT_TRUE(BothOpen(alice, bob));

  std::vector<std::string> order;
  // Added out of level order; each level keeps the order of adding.
  auto* all = new RecordingTask(bob.client(), XmppEngine::HL_ALL, "", &order, "all");
  auto* type1 = new RecordingTask(bob.client(), XmppEngine::HL_TYPE, "", &order, "type1");
  auto* type2 = new RecordingTask(bob.client(), XmppEngine::HL_TYPE, "message", &order, "type2");
  auto* type3 = new RecordingTask(bob.client(), XmppEngine::HL_TYPE, "message", &order, "type3");
  auto* peek = new RecordingTask(bob.client(), XmppEngine::HL_PEEK, "", &order, "peek");
  for (auto* t : {all, type1, type2, type3, peek}) t->Start();

  XmlElement message(buzz::QN_MESSAGE);
  message.SetAttr(buzz::QN_TO, "bob_t@localhost/b");
  message.SetAttr(buzz::QN_TYPE, "chat");
  message.SetAttr(buzz::QN_ID, "m1");
  auto* body = new XmlElement(buzz::QN_BODY);
  // The text mixes markup characters with bytes outside ASCII. It has to arrive unchanged, which
  // holds only if it is escaped once on sending and unescaped once on parsing.
  body->SetBodyText("hello <bob> & \xe4\xbd\xa0\xe5\xa5\xbd");
  // The message takes the body over, which is why the body is allocated with new and not deleted
  // here.
  message.AddElement(body);
  ASSERT_EQ(alice.client()->SendStanza(&message), XmppEngine::ERROR_NONE);

  ASSERT_TRUE(ClientHarness::RunAll({&alice, &bob}, [&] { return !type2->seen.empty(); }));
  const XmlElement& got = type2->seen.front();
  // The sender never set this attribute; the server filled in the full address of the stream that
  // the message came from.
  EXPECT_EQ(got.Attr(buzz::QN_FROM), "alice_t@localhost/a");
  EXPECT_EQ(got.Attr(buzz::QN_ID), "m1");
  EXPECT_EQ(got.TextNamed(buzz::QN_BODY), "hello <bob> & \xe4\xbd\xa0\xe5\xa5\xbd");
  EXPECT_EQ(order, (std::vector<std::string>{"peek", "type1", "type2"}));
  EXPECT_TRUE(type3->seen.empty());
  // An empty record here means that the stanza was taken at a higher level, not that it failed to
  // arrive.
  EXPECT_TRUE(all->seen.empty());
}

TEST(XmppTaskProsody, AnUnhandledRequestGetsServiceUnavailable) {
  ClientHarness asker;
  ClientHarness silent;
  asker.Login(Account("asker_t", "q"));
  silent.Login(Account("silent_t", "s"));
  ASSERT_TRUE(BothOpen(asker, silent));
  // Takes iq stanzas, so that the reply counts as handled by the asking client too.
  auto* answers = new RecordingTask(asker.client(), XmppEngine::HL_TYPE, "iq", nullptr, "");
  answers->Start();
  const std::string id = asker.client()->NextId();
  ASSERT_EQ(asker.client()->SendRaw("<iq type='get' id='" + id +
                                    "' to='silent_t@localhost/s'><query xmlns='jabber:iq:version'/></iq>"),
            XmppEngine::ERROR_NONE);
  // The silent client has no task at all, so its client object has to produce the error by itself.
  // That happens only while its thread is run, hence both harnesses in the list.
  ASSERT_TRUE(ClientHarness::RunAll({&asker, &silent}, [&] { return !answers->seen.empty(); }));
  const XmlElement& answer = answers->seen.front();
  EXPECT_TRUE(answers->MatchResponseIq(&answer, buzz::Jid("silent_t@localhost/s"), id));
  // The id is right and only the expected sender differs. This makes it the sender check that
  // refuses the answer.
  EXPECT_FALSE(answers->MatchResponseIq(&answer, buzz::Jid("other_t@localhost/s"), id));
  EXPECT_EQ(answer.Attr(buzz::QN_TYPE), "error");
  const XmlElement* error = answer.FirstNamed(buzz::QN_ERROR);
  ASSERT_NE(error, nullptr);
  EXPECT_NE(error->FirstNamed(buzz::QName(buzz::NS_STANZA, "service-unavailable")), nullptr);
  // Only the named condition is sent, without the numeric code of the older error format, so
  // readers have to go by the child element.
  EXPECT_FALSE(error->HasAttr(buzz::QN_CODE));
}

TEST(XmppTaskProsody, SendStanzaErrorAnswersTheSender) {
  ClientHarness asker;
  ClientHarness answerer;
  asker.Login(Account("asker_e", "q"));
  answerer.Login(Account("answer_e", "s"));
  ASSERT_TRUE(BothOpen(asker, answerer));
  // The answering task refuses every iq itself.
  class Refuser : public buzz::XmppTask {
   public:
    explicit Refuser(talk_base::TaskParent* parent) : XmppTask(parent, XmppEngine::HL_TYPE) {}
    bool HandleStanza(const XmlElement* stanza) override {
      // Stanzas other than iq are passed on, so the task does not swallow presences or messages
      // meant for others.
      if (stanza->Name() != buzz::QN_IQ) return false;
      SendStanzaError(stanza, "modify", "bad-request");
      // Returning true marks the request as handled. With false it would remain unhandled, and the
      // client would add its own service-unavailable to the error just sent.
      return true;
    }
  };
  (new Refuser(answerer.client()))->Start();
  auto* answers = new RecordingTask(asker.client(), XmppEngine::HL_TYPE, "iq", nullptr, "");
  answers->Start();
  ASSERT_EQ(asker.client()->SendRaw("<iq type='get' id='r1' to='answer_e@localhost/s'><q xmlns='x:y'/></iq>"),
            XmppEngine::ERROR_NONE);
  ASSERT_TRUE(ClientHarness::RunAll({&asker, &answerer}, [&] { return !answers->seen.empty(); }));
  const XmlElement& answer = answers->seen.front();
  // SendStanzaError has to take the id and the addressee from the request; otherwise the reply
  // would not reach the asker or would not match "r1".
  EXPECT_TRUE(answers->MatchResponseIq(&answer, buzz::Jid("answer_e@localhost/s"), "r1"));
  const XmlElement* error = answer.FirstNamed(buzz::QN_ERROR);
  ASSERT_NE(error, nullptr);
  // The second argument of SendStanzaError ends up as the type attribute of the error, and the
  // third as the name of the condition element inside it.
  EXPECT_EQ(error->Attr(buzz::QN_TYPE), "modify");
  EXPECT_NE(error->FirstNamed(buzz::QName(buzz::NS_STANZA, "bad-request")), nullptr);
}

}  // namespace xmpp_task_test
