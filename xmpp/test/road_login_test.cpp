// End to end: sign-in and sign-out of our client against prosody (plain, over
// SOCKS5 with and without authentication, over TLS), the failures with their
// sub-codes (wrong password, the same resource signed in elsewhere, the
// server gone, an unknown CA, a DTD from the server) and Logout in each state.

#include "road_harness.h"

#include <signal.h>

#include <thread>

#include "talk/libjingle/jingleData.h"
#include "talk/xmpp/xmppApp.h"

#include "zurtest/scoped_env.h"
#include "zurtest/test_ca.h"

namespace road {
namespace road_login_test {

// Runs a function on the worker's own thread and waits for it.
class OnTheWorker : public talk_base::MessageHandler {
 public:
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

class RoadLoginTest : public ::testing::Test {
 protected:
  static xmpptest::Prosody& Server() {
    xmpptest::Prosody& server = xmpptest::SharedProsody();
    server.AddUser("alice", "secret");
    server.AddUser("bob", "bobpw");
    return server;
  }
  Client client_;
};

TEST_F(RoadLoginTest, SignsInServesAndSignsOut) {
  xmpptest::Prosody& server = Server();
  ASSERT_TRUE(client_.Init());
  ASSERT_TRUE(client_.SignIn(Client::Settings("alice", "secret", server.Port())));
  EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_SERVICE);
  EXPECT_EQ(client_.Logout(), JINGLE_OK);
  auto closed = client_.NextState();
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->dwState, 4u);
  EXPECT_TRUE(client_.WaitIdle());
  EXPECT_EQ(client_.Logout(), JINGLE_ERR_NOT_LOGIN);
}

TEST_F(RoadLoginTest, WrongPasswordGivesSubCodeOne) {
  xmpptest::Prosody& server = Server();
  ASSERT_TRUE(client_.Init());
  ASSERT_EQ(client_.Login(Client::Settings("alice", "wrong", server.Port())), JINGLE_OK);
  auto state = client_.NextState();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->dwState, 4u);
  EXPECT_EQ(state->dwSubCode, STATE_SUBCODE_UNAUTHORIZED);
  EXPECT_TRUE(client_.LogoutAfterClose());
}

TEST_F(RoadLoginTest, SameResourceElsewhereGivesSubCodeTwo) {
  xmpptest::Prosody& server = Server();
  ASSERT_TRUE(client_.Init());
  ASSERT_TRUE(client_.SignIn(Client::Settings("alice", "secret", server.Port(), "desk")));
  JsonPeer other;
  ASSERT_TRUE(other.StartSlixmpp());
  EXPECT_TRUE(other.Call(SlixLogin("alice@localhost/desk", "secret", server.Port()))["ok"].asBool());
  auto state = client_.NextState();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->dwState, 4u);
  EXPECT_EQ(state->dwSubCode, STATE_SUBCODE_CONFLICT);
  EXPECT_TRUE(client_.LogoutAfterClose());
}

TEST_F(RoadLoginTest, ServerKilledGivesSubCodeThree) {
  xmpptest::Prosody server(Options(false));
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(client_.Init());
  ASSERT_TRUE(client_.SignIn(Client::Settings("alice", "secret", server.Port())));
  ASSERT_EQ(::kill(server.Pid(), SIGKILL), 0);
  auto state = client_.NextState();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->dwState, 4u);
  EXPECT_EQ(state->dwSubCode, STATE_SUBCODE_DISCONECTED);
  EXPECT_TRUE(client_.LogoutAfterClose());
}

TEST_F(RoadLoginTest, LogoutInEachState) {
  EXPECT_EQ(LibJingleEx::Logout(nullptr), JINGLE_ERR_INVALID_ARG);
  ASSERT_TRUE(client_.Init());
  void* any = reinterpret_cast<void*>(1);
  EXPECT_EQ(LibJingleEx::Logout(any), JINGLE_ERR_NOT_LOGIN);  // idle

  // Signing in (a server that never answers): the logout ends the attempt.
  SilentListener silent;
  ASSERT_NE(silent.port(), 0);
  ASSERT_EQ(client_.Login(Client::Settings("alice", "secret", silent.port())), JINGLE_OK);
  EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_LOGGING);
  EXPECT_EQ(client_.Logout(), JINGLE_OK);
  auto closed = client_.NextState();
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->dwState, 4u);
  EXPECT_TRUE(client_.WaitIdle());

  // In service.
  xmpptest::Prosody& server = Server();
  ASSERT_TRUE(client_.SignIn(Client::Settings("alice", "secret", server.Port())));
  EXPECT_EQ(client_.Logout(), JINGLE_OK);
  const uint32_t again = client_.Logout();
  EXPECT_TRUE(again == JINGLE_ERR_NOT_INITED || again == JINGLE_ERR_NOT_LOGIN) << again;
  EXPECT_TRUE(client_.WaitIdle());
}

TEST_F(RoadLoginTest, ThroughSocks5WithAndWithoutAuthentication) {
  xmpptest::Prosody& server = Server();
  struct Case {
    bool auth;
    const char* password;  // the client's proxy password
    bool signs_in;
  } cases[] = {{false, "", true}, {true, "proxypw", true}, {true, "wrongpw", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("auth ") + (c.auth ? "on" : "off") + ", password " + c.password);
    zurtest::PeerProcess proxy;
    std::vector<std::string> argv = {"microsocks", "-i", "127.0.0.1", "-p", "{port}"};
    if (c.auth) argv.insert(argv.end(), {"-u", "proxyuser", "-P", "proxypw"});
    ASSERT_TRUE(proxy.StartWhenAccepting(argv));
    ASSERT_TRUE(client_.Init());
    TLoginSettings s = Client::Settings("alice", "secret", server.Port());
    s.bUseSocks5 = 1;
    Copy(s.szProxyHost, sizeof s.szProxyHost, "127.0.0.1");
    s.wProxyPort = proxy.Port();
    if (c.auth) {
      Copy(s.szProxyUser, sizeof s.szProxyUser, "proxyuser");
      Copy(s.szProxyPassword, sizeof s.szProxyPassword, c.password);
    }
    if (c.signs_in) {
      EXPECT_TRUE(client_.SignIn(s));
      client_.Teardown();
      continue;
    }
    // The proxy is in the path: it refuses the password, and the login fails.
    ASSERT_EQ(client_.Login(s), JINGLE_OK);
    auto state = client_.NextState();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->dwState, 4u);
    EXPECT_EQ(state->dwSubCode, STATE_SUBCODE_DISCONECTED);
    EXPECT_TRUE(client_.LogoutAfterClose());
  }
}

TEST_F(RoadLoginTest, OverTlsWithTheTestCaAndNotWithAnother) {
  xmpptest::Prosody server(Options(true));
  ASSERT_TRUE(server.Start());
  {
    zurtest::ScopedEnv env({{"MTSTACK_IM_CA_FILE", server.CaFile()}, {"MTSTACK_IM_REQUIRE_TLS", "1"}});
    ASSERT_TRUE(client_.Init());
    TLoginSettings s = Client::Settings("alice", "secret", server.Port());
    s.bUseTls = 1;
    EXPECT_TRUE(client_.SignIn(s));
    client_.Teardown();
  }
  zurtest::CertWorkshop other("road_other_ca");
  ASSERT_TRUE(other.MakeCa("Another CA")) << other.error();
  zurtest::ScopedEnv env({{"MTSTACK_IM_CA_FILE", other.Path("ca.pem")}});
  ASSERT_TRUE(client_.Init());
  ASSERT_EQ(client_.Login(Client::Settings("alice", "secret", server.Port())), JINGLE_OK);
  auto state = client_.NextState();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->dwState, 4u);
  EXPECT_EQ(state->dwSubCode, STATE_SUBCODE_DISCONECTED);
  EXPECT_TRUE(client_.LogoutAfterClose());
}

TEST_F(RoadLoginTest, ServerDtdIsRefused) {
  zurtest::PeerProcess fake;
  ASSERT_TRUE(fake.Start({zurtest::kPeerPython, std::string(XMPPTEST_PEERS_DIR) + "/fake_xmpp_server.py", "--mode",
                          "doctype", "--user", "alice", "--password", "secret"}));
  ASSERT_TRUE(client_.Init());
  ASSERT_EQ(client_.Login(Client::Settings("alice", "secret", fake.Port())), JINGLE_OK);
  auto state = client_.NextState();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->dwState, 4u);
  EXPECT_EQ(state->dwSubCode, STATE_SUBCODE_DISCONECTED);
  EXPECT_TRUE(client_.LogoutAfterClose());
}

// A logout holds while the changed room history goes first (the stream
// closes on the save's answer, else a second later on the platform clock):
// a second Logout meanwhile answers 2 and the first one ends once the
// second has passed. The server leaves the save unanswered, so that only
// the platform clock ends the wait.
TEST_F(RoadLoginTest, LogoutWhileLoggingOutAnswersTwo) {
  zurtest::PeerProcess server;
  ASSERT_TRUE(server.Start({zurtest::kPeerPython, std::string(XMPPTEST_PEERS_DIR) + "/fake_xmpp_server.py", "--user",
                            "alice", "--password", "secret", "--unanswered-set", "jabber:iq:private"}));
  ASSERT_TRUE(client_.Init());
  ASSERT_TRUE(client_.SignIn(Client::Settings("alice", "secret", server.Port())));
  ZurManualClock clock;
  CXmppApp* worker = g_cJingleData.GetXmppApp();
  ASSERT_NE(worker, nullptr);
  OnTheWorker on_worker;
  ASSERT_TRUE(on_worker.Run(worker, [worker] { worker->m_bRoomHistoryChanged = 1; }));
  const size_t log_from = Recorder::Get().LogSize();
  uint32_t first = 0xFF;
  std::thread logout([&] { first = client_.Logout(); });
  // The worker has put the close a second off.
  const bool held = Recorder::Get().WaitLogAt("[CXmppApp::Disconnect]: return", 20s, log_from).has_value();
  EXPECT_TRUE(held);
  EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_LOGOUTING);
  EXPECT_EQ(client_.Logout(), JINGLE_ERR_NOT_INITED);
  EXPECT_EQ(Recorder::Get().Count(ON_XMPP_STATE), 1u);
  // Not a second yet: still held.
  ZurClockAdvance(999);
  EXPECT_FALSE(Recorder::Get().WaitUntil([] { return LibJingleEx::GetJingleIfState() == STATE_IDLE; }, 200ms));
  EXPECT_EQ(Recorder::Get().Count(ON_XMPP_STATE), 1u);
  // The second has passed: the stream closes and the session's threads end
  // (so no settling on the clock's waiters, whose number drops).
  ZurClockAdvance(1);
  logout.join();
  EXPECT_EQ(first, JINGLE_OK);
  EXPECT_TRUE(client_.WaitIdle());
}

}  // namespace road_login_test
}  // namespace road
