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

TEST_F(RoadSessionTest, AnsweredPingKeepsTheSessionAndAStoppedServerEndsItWithSubCodeThree) {
  xmpptest::Prosody server(Options(false));
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(client_.Init());
  ASSERT_TRUE(client_.SignIn(Client::Settings("alice", "secret", server.Port())));
  ZurManualClock clock;
  // An answered ping: nothing happens when its time-out passes.
  ASSERT_EQ(LibJingleEx::SendPing(client_.handle()), JINGLE_OK);
  AdvanceUntil([] { return false; }, 1000, 35000);
  EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_SERVICE);

  server.Pause();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(LibJingleEx::SendPing(client_.handle()), JINGLE_OK);
  AdvanceUntil([] { return Recorder::Get().Count(ON_XMPP_STATE) > 1; }, 1000, 60000);
  auto state = Recorder::Get().Next([](const Notice& n) { return IsState(n, 4); }, 5s);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->As<TXmppStateInfo>().dwSubCode, STATE_SUBCODE_DISCONECTED);
  server.Resume();
  EXPECT_TRUE(client_.LogoutAfterClose());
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
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  std::vector<buzz::TDeniedJid> denied;
  while (denied.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    denied = buzz::DeniedJids();
    if (denied.size() < 2) Recorder::Get().Pause(50ms);
  }
  ASSERT_EQ(denied.size(), 2u);
  EXPECT_STREQ(denied[0].node, "eve");
  EXPECT_STREQ(denied[0].domain, "localhost");
  EXPECT_STREQ(denied[1].node, "mallory");
  EXPECT_STREQ(denied[1].domain, "example.org");
}

}  // namespace road_session_test
}  // namespace road
