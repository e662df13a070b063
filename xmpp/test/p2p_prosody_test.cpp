// The session layer end to end: two XMPP clients signed in to prosody on
// loopback, each with a session manager behind its session manager task, set
// up a session, carry bytes both ways over a channel on libnice and end with
// an acknowledged terminate whose answer comes back through the server.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "talk/libjingle/clientTexts.h"
#include "talk/p2p/pseudotcpchannel.h"
#include "talk/p2p/session.h"
#include "talk/p2p/sessionmanagertask.h"
#include "talk/xmpp/xmppsocket.h"
#include "xmppengine/cryptstring.h"
#include "xmppengine/stream.h"
#include "xmppengine/task.h"
#include "xmppengine/thread.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"
#include "xmpptest/prosody.h"
#include "zur/clock.h"

namespace p2p_prosody_test {

using cricket::Session;
using namespace std::chrono_literals;

const buzz::QName QN_DESCRIPTION(NS_QUORVAN_SHARE_SESSION, "description");
const buzz::QName QN_CHANNEL(NS_QUORVAN_SHARE_SESSION, "channel");
const buzz::QName QN_NAME("", "name");

// Runs functions on the worker thread and waits for them.
class Worker : public talk_base::MessageHandler {
 public:
  Worker() { thread.Start("p2p-e2e"); }
  ~Worker() override { thread.Stop(); }
  void Run(const std::function<void()>& fn) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    thread.Post(this, 1, new talk_base::TypedMessageData<std::function<void()>>([&] {
      fn();
      std::lock_guard<std::mutex> lock(m);
      done = true;
      cv.notify_all();
    }));
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, 30s, [&] { return done; }));
  }
  // Bounded wait for a condition read on the worker: checked again after
  // each change the users report.
  bool Until(const std::function<bool()>& condition, std::chrono::seconds within = 30s) {
    const auto end = std::chrono::steady_clock::now() + within;
    for (;;) {
      uint64_t seen = 0;
      {
        std::lock_guard<std::mutex> lock(poll_mu);
        seen = changes;
      }
      bool ok = false;
      Run([&] { ok = condition(); });
      if (ok) return true;
      std::unique_lock<std::mutex> lock(poll_mu);
      if (!poll_cv.wait_until(lock, end, [&] { return changes != seen; })) return false;
    }
  }
  // Any thread: something a condition reads may have changed.
  void Changed() {
    std::lock_guard<std::mutex> lock(poll_mu);
    ++changes;
    poll_cv.notify_all();
  }
  void OnMessage(talk_base::Message* msg) override {
    auto* data = static_cast<talk_base::TypedMessageData<std::function<void()>>*>(msg->pdata);
    data->data()();
    delete data;
    msg->pdata = nullptr;
  }
  talk_base::Thread thread;
  std::mutex poll_mu;
  std::condition_variable poll_cv;
  uint64_t changes = 0;
};

class Runner : public talk_base::TaskRunner {
 public:
  explicit Runner(talk_base::Thread* t) : thread_(t) {}
  ~Runner() override { thread_->Clear(&handler_); }
  void WakeTasks() override { thread_->Post(&handler_, 1, new talk_base::TypedMessageData<Runner*>(this)); }
  int64_t CurrentTime() override { return static_cast<int64_t>(ZurClockNowMs()); }

 private:
  struct Handler : talk_base::MessageHandler {
    void OnMessage(talk_base::Message* msg) override {
      auto* data = static_cast<talk_base::TypedMessageData<Runner*>*>(msg->pdata);
      Runner* runner = data->data();
      delete data;
      msg->pdata = nullptr;
      runner->RunTasks();
    }
  };
  talk_base::Thread* thread_;
  Handler handler_;
};

struct Description : cricket::SessionDescription {};

// One signed-in user: client, session manager and its task.
struct User : cricket::SessionClient, sigslot::has_slots<> {
  User(Worker* w, const std::string& name, uint16_t port) : owner(w), runner(&w->thread) {
    talk_base::Thread* worker = &w->thread;
    cricket::PortAllocatorSettings settings;
    settings.local_addresses = "127.0.0.1";
    manager = std::make_unique<cricket::SessionManager>(worker, settings);
    manager->AddClient(NS_QUORVAN_SHARE_SESSION, this);
    buzz::XmppClientSettings login;
    login.set_user(name);
    login.set_host(xmpptest::Prosody::kDomain);
    login.set_resource("p2p");
    login.set_server(talk_base::SocketAddress("127.0.0.1", port));
    talk_base::InsecureCryptStringImpl secret;
    const std::string password = name + "pw";
    secret.SetPassword(password.data(), password.size());
    login.set_pass(talk_base::CryptString(secret));
    client = new buzz::XmppClient(&runner);  // owned by the runner
    client->SignalStateChange.connect(this, &User::OnClientState);
    client->Connect(login, "", new XmppSocket(login), new buzz::XmppAuth);
    client->Start();
  }
  ~User() override {
    streams.clear();
    manager.reset();
  }
  void OnClientState(int state, int, int) {
    if (state == buzz::XmppEngine::STATE_OPEN && task == nullptr) {
      task = new buzz::SessionManagerTask(client, manager.get());
      task->Start();
      open = true;
    }
    owner->Changed();
  }
  void OnSessionCreate(Session* s, bool received) override {
    if (received) incoming = s;
    s->SignalInfoMessage.connect(this, &User::OnInfo);
    s->SignalReceivedTerminateReason.connect(this, &User::OnReason);
    s->SignalState.connect(this, &User::OnState);
    owner->Changed();
  }
  void OnSessionDestroy(Session*) override {
    ++destroyed;
    owner->Changed();
  }
  cricket::SessionDescription* CreateSessionDescription(const buzz::XmlElement*) override { return new Description; }
  buzz::XmlElement* TranslateSessionDescription(const cricket::SessionDescription*) override {
    return new buzz::XmlElement(QN_DESCRIPTION);
  }
  void OnInfo(Session* s, const std::vector<const buzz::XmlElement*>& elements) {
    for (const buzz::XmlElement* e : elements) {
      if (e->Name() == QN_CHANNEL) Open(s, e->Attr(QN_NAME));
    }
  }
  void OnReason(Session*, const std::string& reason) { reasons.push_back(reason); }
  void OnState(Session*, Session::State state) {
    states.push_back(state);
    owner->Changed();
  }
  talk_base::StreamInterface* Open(Session* s, const std::string& name) {
    auto* channel = new cricket::PseudoTcpChannel(manager->worker(), s);
    channel->Connect(name);
    streams.emplace_back(channel->GetStream());
    streams.back()->SignalEvent.connect(this, &User::OnStream);
    return streams.back().get();
  }
  // Writes its pattern and takes the peer's, on the stream's events.
  void OnStream(talk_base::StreamInterface* stream, int events, int) {
    char chunk[16384];
    if (events & (talk_base::SE_OPEN | talk_base::SE_WRITE)) {
      while (written < kTotal) {
        const size_t n = std::min(sizeof(chunk), kTotal - written);
        for (size_t i = 0; i < n; ++i) chunk[i] = static_cast<char>((written + i) * 7 + seed);
        size_t done = 0;
        if (stream->Write(chunk, n, &done, nullptr) != talk_base::SR_SUCCESS) break;
        written += done;
      }
    }
    if (events & talk_base::SE_READ) {
      size_t n = 0;
      while (stream->Read(chunk, sizeof(chunk), &n, nullptr) == talk_base::SR_SUCCESS) {
        for (size_t i = 0; i < n; ++i) {
          if (static_cast<char>((read + i) * 7 + peer_seed) != chunk[i]) mismatch = true;
        }
        read += n;
      }
    }
    owner->Changed();
  }
  static constexpr size_t kTotal = 1u << 20;
  Worker* owner;
  Runner runner;
  buzz::XmppClient* client = nullptr;
  std::unique_ptr<cricket::SessionManager> manager;
  buzz::SessionManagerTask* task = nullptr;  // owned by the client
  bool open = false;
  Session* incoming = nullptr;
  int destroyed = 0;
  std::vector<std::string> reasons;
  std::vector<Session::State> states;
  std::vector<std::unique_ptr<talk_base::StreamInterface>> streams;
  size_t written = 0, read = 0;
  char seed = 0, peer_seed = 0;
  bool mismatch = false;
};

TEST(P2pProsodyTest, SessionThroughTheServerCarriesBytesAndEndsAcknowledged) {
  xmpptest::Prosody& server = xmpptest::SharedProsody();
  ASSERT_TRUE(server.AddUser("p2palice", "p2palicepw"));
  ASSERT_TRUE(server.AddUser("p2pbob", "p2pbobpw"));
  Worker worker;
  std::unique_ptr<User> alice, bob;
  worker.Run([&] {
    alice = std::make_unique<User>(&worker, "p2palice", server.Port());
    bob = std::make_unique<User>(&worker, "p2pbob", server.Port());
    alice->seed = 1;
    alice->peer_seed = 2;
    bob->seed = 2;
    bob->peer_seed = 1;
  });
  ASSERT_TRUE(worker.Until([&] { return alice->open && bob->open; }));

  Session* sa = nullptr;
  worker.Run([&] {
    sa = alice->manager->CreateSession(alice->client->jid().Str(), NS_QUORVAN_SHARE_SESSION);
    ASSERT_TRUE(sa->Initiate(bob->client->jid().Str(), new Description));
  });
  ASSERT_TRUE(worker.Until([&] { return bob->incoming != nullptr; }));
  worker.Run([&] {
    EXPECT_EQ(bob->incoming->remote_name(), alice->client->jid().Str());
    ASSERT_TRUE(bob->incoming->Accept(new Description));
  });
  ASSERT_TRUE(worker.Until([&] { return sa->state() == Session::STATE_RECEIVEDACCEPT; }));
  worker.Run([&] {
    auto* info = new buzz::XmlElement(QN_CHANNEL);
    info->SetAttr(QN_NAME, "private-1");
    ASSERT_TRUE(sa->SendInfoMessage({info}));
    alice->Open(sa, "private-1");
  });
  ASSERT_TRUE(worker.Until([&] {
    return alice->written == User::kTotal && alice->read == User::kTotal && bob->written == User::kTotal &&
           bob->read == User::kTotal;
  }));
  worker.Run([&] {
    EXPECT_FALSE(alice->mismatch || bob->mismatch);
    EXPECT_EQ(sa->state(), Session::STATE_INPROGRESS);
    // Bob ends it; nothing changes on his side until the answer is back.
    ASSERT_TRUE(bob->incoming->Terminate(true, true));
    EXPECT_EQ(bob->incoming->state(), Session::STATE_INPROGRESS);
  });
  ASSERT_TRUE(worker.Until([&] { return alice->destroyed == 1 && bob->destroyed == 1; }));
  worker.Run([&] {
    EXPECT_EQ(alice->reasons, std::vector<std::string>{"Received"});
    EXPECT_EQ(alice->states.back(), Session::STATE_DEINIT);
    ASSERT_GE(bob->states.size(), 2u);
    EXPECT_EQ(bob->states[bob->states.size() - 2], Session::STATE_SENTTERMINATE);
    alice->client->Disconnect();
    bob->client->Disconnect();
    alice.reset();
    bob.reset();
  });
}

}  // namespace p2p_prosody_test
