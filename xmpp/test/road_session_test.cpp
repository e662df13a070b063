// End to end: what keeps a session going against prosody: server pings (a
// stopped server ends the session after three unanswered ones, on the
// platform clock), the server time from the legacy time query, and the
// default privacy list read at sign-in.

#include "road_harness.h"

#include <cstdlib>
#include <ctime>

#include "task/xmpptasks.h"

namespace road {
namespace road_session_test {

class RoadSessionTest : public ::testing::Test {
 protected:
  Client client_;
};

constexpr char kSent[] = "[CXmppApp::OnSendPing]: ping [";
constexpr char kMissed[] = "[CXmppApp::OnPingTimeOut]: ping result missed ";
constexpr char kAnswered[] = "[XmppPingTask] ping [";

bool LogCountReaches(const std::string& marker, size_t n) {
  return Recorder::Get().WaitUntil([&] { return Recorder::Get().LogCount(marker) >= n; });
}

std::string MissedLine(unsigned n) { return std::string(kMissed) + std::to_string(n) + " time(s)"; }

// A server ping sent (its time-out posted with it) before the clock moves by
// the time-out, 30 s; `sent` counts the pings of the test.
void Ping(void* handle, size_t* sent) {
  ASSERT_EQ(LibJingleEx::SendPing(handle), JINGLE_OK);
  ASSERT_TRUE(LogCountReaches(kSent, ++*sent));
}

TEST_F(RoadSessionTest, AStoppedServerEndsTheSessionAfterTheThirdMissedPing) {
  xmpptest::Prosody server(Options(false));
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(client_.Init());
  ASSERT_TRUE(client_.SignIn(Client::Settings("alice", "secret", server.Port())));
  ZurManualClock clock;
  ASSERT_TRUE(server.Pause());
  size_t sent = 0;
  for (unsigned miss = 1; miss <= 3; ++miss) {
    SCOPED_TRACE(miss);
    Ping(client_.handle(), &sent);
    ASSERT_TRUE(AdvanceAndSettle(30000));
    ASSERT_TRUE(LogCountReaches(MissedLine(miss), 1));
    if (miss < 3) {
      EXPECT_EQ(Recorder::Get().Count(ON_XMPP_STATE), 1u);
      EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_SERVICE);
    }
  }
  auto state = Recorder::Get().Next([](const Notice& n) { return IsState(n, 4); });
  ASSERT_TRUE(state);
  EXPECT_EQ(state->As<TXmppStateInfo>().dwSubCode, STATE_SUBCODE_DISCONECTED);
  EXPECT_EQ(Recorder::Get().LogCount(kMissed), 3u);
  server.Resume();
  EXPECT_TRUE(client_.LogoutAfterClose());
}

TEST_F(RoadSessionTest, AnAnsweredPingBetweenStartsTheCountAgain) {
  xmpptest::Prosody server(Options(false));
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(client_.Init());
  ASSERT_TRUE(client_.SignIn(Client::Settings("alice", "secret", server.Port())));
  ZurManualClock clock;
  size_t sent = 0;
  auto two_misses = [&](size_t before) {
    ASSERT_TRUE(server.Pause());
    for (unsigned miss = 1; miss <= 2; ++miss) {
      SCOPED_TRACE(miss);
      Ping(client_.handle(), &sent);
      ASSERT_TRUE(AdvanceAndSettle(30000));
      ASSERT_TRUE(LogCountReaches(MissedLine(miss), before + 1));
    }
  };
  two_misses(0);
  // The server runs again and answers the next ping: the count starts again.
  server.Resume();
  Ping(client_.handle(), &sent);
  ASSERT_TRUE(LogCountReaches(kAnswered, 1));
  ASSERT_TRUE(AdvanceAndSettle(30000));
  two_misses(1);
  // Four misses in all, never three in a row: still in service.
  EXPECT_EQ(Recorder::Get().LogCount(kMissed), 4u);
  EXPECT_EQ(Recorder::Get().LogCount(MissedLine(3)), 0u);
  EXPECT_EQ(Recorder::Get().Count(ON_XMPP_STATE), 1u);
  EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_SERVICE);
  server.Resume();
  EXPECT_EQ(client_.Logout(), JINGLE_OK);
  EXPECT_TRUE(client_.WaitIdle());
}

TEST_F(RoadSessionTest, ServerTimeFromTheLegacyTimeQuery) {
  xmpptest::Prosody& server = xmpptest::SharedProsody();
  server.AddUser("alice", "secret");
  ASSERT_TRUE(client_.Init());
  uint32_t t = 0;
  EXPECT_EQ(LibJingleEx::GetServerTime(nullptr, &t), JINGLE_ERR_INVALID_ARG);
  ASSERT_TRUE(client_.SignIn(Client::Settings("alice", "secret", server.Port())));
  // prosody's clock is this machine's: the time its answer gives is within
  // seconds of ours, and the API reports it from then on.
  const std::string marker = "[XmppSyncTimeTask] server time ";
  auto line = Recorder::Get().WaitLog(marker);
  ASSERT_TRUE(line);
  const long long answered = std::atoll(line->c_str() + marker.size());
  const long long now = static_cast<long long>(std::time(nullptr));
  EXPECT_NEAR(answered, now, 5);
  ASSERT_EQ(LibJingleEx::GetServerTime(client_.handle(), &t), JINGLE_OK);
  EXPECT_NEAR(static_cast<long long>(t), now, 5);
}

TEST_F(RoadSessionTest, DefaultPrivacyListIsRead) {
  xmpptest::Prosody& server = xmpptest::SharedProsody();
  server.AddUser("dora", "dorapw");
  JsonPeer setter;
  ASSERT_TRUE(setter.StartSlixmpp());
  Json::Value login = SlixLogin("dora@localhost/setter", "dorapw", server.Port());
  login["presence"] = false;
  ASSERT_TRUE(setter.Call(login)["ok"].asBool());
  Json::Value list = Cmd("privacy_default");
  list["name"] = "blocked";
  list["deny"].append("eve@localhost");
  list["deny"].append("mallory@example.org");
  const Json::Value set = setter.Call(list);
  ASSERT_TRUE(set["ok"].asBool()) << set["error"].asString();

  ASSERT_TRUE(client_.Init());
  ASSERT_TRUE(client_.SignIn(Client::Settings("dora", "dorapw", server.Port())));
  // Every name the task takes is followed by a log line of the task.
  EXPECT_TRUE(Recorder::Get().WaitUntil([] { return buzz::DeniedJids().size() >= 2; }));
  const std::vector<buzz::TDeniedJid> denied = buzz::DeniedJids();
  ASSERT_EQ(denied.size(), 2u);
  EXPECT_STREQ(denied[0].node, "eve");
  EXPECT_STREQ(denied[0].domain, "localhost");
  EXPECT_STREQ(denied[1].node, "mallory");
  EXPECT_STREQ(denied[1].domain, "example.org");
}

}  // namespace road_session_test
}  // namespace road
