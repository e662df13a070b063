// The presence table under a flood of presences from distinct senders (the
// fake XMPP server writes them as fast as the socket takes them): the time
// grows with the number of presences, not with its square, the records of
// senders outside the roster stay within their bound (the least recently
// seen go, roster contacts stay), and a quit of our client in a second
// process during the flood ends in bounded time with exit 0.

#include "road_harness.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "zurtest/temp_dir.h"

namespace road {
namespace presence_flood_test {

// Under a sanitizer everything runs many times slower: the bounds in real
// time grow with it (the ratio stays as it is).
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kSlower = 10;
#else
constexpr int kSlower = 1;
#endif

// The fake server with a roster of one contact (bob), driven by script
// lines.
class FloodServer {
 public:
  bool Start(const std::string& folder, int flood = 0, const std::string& prefix = "f") {
    const std::string file = folder + "/items.xml";
    {
      std::ofstream out(file);
      out << "<item jid='bob@localhost' name='Bob' subscription='both'><group>A</group></item>";
    }
    process_.set_stdin_pipe(true);
    return process_.Start({zurtest::kPeerPython, std::string(XMPPTEST_PEERS_DIR) + "/fake_xmpp_server.py", "--user",
                           "alice", "--password", "secret", "--roster", file, "--roster-ver", "r1", "--script",
                           "--flood", std::to_string(flood), "--flood-prefix", prefix});
  }
  uint16_t Port() const { return process_.Port(); }
  bool Send(const std::string& line) { return process_.WriteLine(line); }

 private:
  zurtest::PeerProcess process_;
};

bool IsPresenceOf(const Notice& n, const std::string& node) {
  return n.id == ON_FRIEND_PRESENCE && n.As<TFriendPresenceInfo>().jid.node == node;
}

class PresenceFloodTest : public ::testing::Test {
 protected:
  TLoginSettings Settings(uint16_t port) {
    TLoginSettings s = Client::Settings("alice", "secret", port);
    Copy(s.szConfigPath, sizeof s.szConfigPath, config_.path());
    return s;
  }
  // Keeps of the flood's presences only the last one (the others are
  // counted), and no log text.
  static void KeepOnlyTheLast(const std::string& last_node) {
    Recorder::Get().SetFilter([last_node](uint32_t id, const uint8_t* data, uint32_t len) {
      if (id != ON_FRIEND_PRESENCE || len < sizeof(TJidRecord)) return true;
      return std::strncmp(reinterpret_cast<const char*>(data), last_node.c_str(), JID_PART_LEN) == 0;
    });
  }
  // One session against a server that floods it with `count` presences as
  // soon as it is signed in: real milliseconds from the login to the report
  // of the flood's last presence (every one before it handled by then, in
  // order), then the logout.
  std::optional<double> SessionMs(int count, const std::string& prefix) {
    FloodServer server;
    if (!server.Start(config_.path(), count, prefix)) return std::nullopt;
    Recorder::Get().Clear();
    KeepOnlyTheLast(prefix + "last");
    const auto start = std::chrono::steady_clock::now();
    std::optional<Notice> last;
    if (client_.Login(Settings(server.Port())) == JINGLE_OK) {
      last = Recorder::Get().Next([&](const Notice& n) { return IsPresenceOf(n, prefix + "last"); }, 60s * kSlower);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const uint64_t others = Recorder::Get().HeldBack();
    Recorder::Get().SetFilter(nullptr);
    EXPECT_EQ(client_.Logout(), JINGLE_OK);
    EXPECT_TRUE(client_.WaitIdle(60s * kSlower));
    if (!last) return std::nullopt;
    EXPECT_EQ(others, static_cast<uint64_t>(count)) << "every presence of " << prefix << " is reported once";
    return ms;
  }

  zurtest::TempDir config_{"presence_flood_test"};
  Client client_;
};

// As the sessions of a client that logs in to many presences: the time
// from the login to the last presence handled.
TEST_F(PresenceFloodTest, DistinctSendersAreHandledInLinearTime) {
  ASSERT_TRUE(client_.Init());
  ASSERT_TRUE(SessionMs(1000, "warm"));  // the first allocations out of the way
  // The time of 5,000 is the median of three sessions, two before and one
  // after the first of 100,000 (the machine's load moves both); a session of
  // 100,000 that misses the ratio is tried once more (a table that grows
  // with its senders misses it by far, every time).
  std::vector<double> smalls;
  for (int i = 0; i < 2; ++i) {
    auto ms = SessionMs(5000, "small" + std::to_string(i) + "n");
    ASSERT_TRUE(ms);
    smalls.push_back(*ms);
  }
  std::vector<double> larges;
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto ms = SessionMs(100000, attempt == 0 ? "large" : "again");
    ASSERT_TRUE(ms) << "100,000 presences not handled within " << 60 * kSlower << " s of the login";
    larges.push_back(*ms);
    if (attempt == 0) {
      auto after = SessionMs(5000, "small2n");
      ASSERT_TRUE(after);
      smalls.push_back(*after);
    }
    std::vector<double> sorted = smalls;
    std::sort(sorted.begin(), sorted.end());
    if (larges.back() <= 20 * sorted[1]) break;
  }
  RecordProperty("smalls", std::to_string(smalls[0]) + " " + std::to_string(smalls[1]) + " " + std::to_string(smalls[2]));
  std::sort(smalls.begin(), smalls.end());
  const double small = smalls[1];
  const double large = *std::min_element(larges.begin(), larges.end());
  RecordProperty("small_ms", std::to_string(small));
  RecordProperty("large_ms", std::to_string(large));
  RecordProperty("large_attempts", std::to_string(larges.size()));
  EXPECT_LE(large, 20 * small) << "5,000 presences in " << small << " ms, 100,000 in " << larges[0] << " ms"
                               << (larges.size() > 1 ? " and " + std::to_string(larges[1]) + " ms" : "");
}

// The records of senders outside the roster stay within their bound: the
// least recently seen go, the roster contact and the own account stay.
TEST_F(PresenceFloodTest, StrangersStayBoundedAndRosterContactsStay) {
  FloodServer server;
  ASSERT_TRUE(server.Start(config_.path()));
  ASSERT_TRUE(client_.Init());
  ASSERT_TRUE(client_.SignIn(Settings(server.Port())));
  ASSERT_TRUE(Recorder::Get().NextId(ON_MEMBERS_DATA_READY));
  ASSERT_TRUE(server.Send("<presence from='bob@localhost/pc'/>"));
  ASSERT_TRUE(Recorder::Get().Next([](const Notice& n) { return IsPresenceOf(n, "bob"); }));
  ASSERT_TRUE(server.Send("<presence from='alice@localhost/phone'/>"));
  ASSERT_TRUE(Recorder::Get().Next([](const Notice& n) { return IsPresenceOf(n, "alice"); }));
  KeepOnlyTheLast("flast");
  ASSERT_TRUE(server.Send("FLOOD 5000 f"));
  ASSERT_TRUE(Recorder::Get().Next([](const Notice& n) { return IsPresenceOf(n, "flast"); }));
  Recorder::Get().SetFilter(nullptr);
  // A stranger seen again is the most recent: he stays through the next flood.
  ASSERT_TRUE(server.Send("<presence from='f4000@localhost/r'><show>away</show></presence>"));
  ASSERT_TRUE(Recorder::Get().Next([](const Notice& n) { return IsPresenceOf(n, "f4000"); }));
  KeepOnlyTheLast("glast");
  ASSERT_TRUE(server.Send("FLOOD 600 g"));
  ASSERT_TRUE(Recorder::Get().Next([](const Notice& n) { return IsPresenceOf(n, "glast"); }));
  Recorder::Get().SetFilter(nullptr);
  {
    JAutoLock lock;
    size_t strangers = 0;
    for (const TMemberGroup* group : g_cJingleData.m_vMemberGroups) {
      if (g_cJingleData.IsStrangerContact(*group)) ++strangers;
    }
    EXPECT_LE(strangers, CJingleData::kMaxStrangerContacts);
    EXPECT_GE(strangers, CJingleData::kMaxStrangerContacts / 2);
    EXPECT_EQ(g_cJingleData.GetFriendPresence(JidOf("bob@localhost")), PRESENCE_ONLINE);
    EXPECT_EQ(g_cJingleData.GetFriendPresence(JidOf("alice@localhost")), PRESENCE_ONLINE);
    EXPECT_EQ(g_cJingleData.GetFriendPresence(JidOf("f4000@localhost")), PRESENCE_AWAY);
    EXPECT_NE(g_cJingleData.FindMemberGroup(JidOf("glast@localhost")), nullptr);
    EXPECT_NE(g_cJingleData.FindMemberGroup(JidOf("g599@localhost")), nullptr);
    EXPECT_NE(g_cJingleData.FindMemberGroup(JidOf("f4999@localhost")), nullptr);
    EXPECT_EQ(g_cJingleData.FindMemberGroup(JidOf("f0@localhost")), nullptr);
    EXPECT_EQ(g_cJingleData.FindMemberGroup(JidOf("f3999@localhost")), nullptr);
  }
  ASSERT_EQ(client_.Logout(), JINGLE_OK);
  EXPECT_TRUE(client_.WaitIdle());
}

// The quit comes while the client is still reading the flood (the server
// keeps its socket full): the logout is taken between two turns of reading,
// so the session ends long before the flood's last presence, well within
// the logout's own wait of 10 s (after which it would stop the worker).
TEST_F(PresenceFloodTest, QuitDuringTheFloodEndsWithinTenSeconds) {
  // The flood answers the client's initial presence: none of it comes
  // before the client takes presences.
  FloodServer server;
  ASSERT_TRUE(server.Start(config_.path(), 100000, "q"));
  JsonPeer peer;
  ASSERT_TRUE(peer.StartXmppPeer());
  ASSERT_EQ(peer.Call(Cmd("init"))["result"].asUInt(), 0u);
  Json::Value login = Cmd("login");
  login["user"] = "alice";
  login["password"] = "secret";
  login["port"] = server.Port();
  ASSERT_EQ(peer.Call(login)["result"].asUInt(), 0u);
  auto open = peer.WaitEvent("ON_XMPP_STATE");
  ASSERT_TRUE(open);
  ASSERT_EQ((*open)["state"].asUInt(), 3u);
  Json::Value serve = Cmd("set_state");
  serve["state"] = 3;
  peer.Call(serve);
  peer.Call(Cmd("ready"));
  // The flood is being handled.
  ASSERT_TRUE(peer.Wait([](const Json::Value& v) {
    return v.get("event", "").asString() == "ON_FRIEND_PRESENCE" && v.get("jid", "").asString() == "q2000@localhost/r";
  }, 20s * kSlower));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(peer.process().WriteLine("{\"cmd\":\"quit\"}"));
  auto status = peer.process().WaitExit(10s * kSlower);
  ASSERT_TRUE(status) << "still running " << 10 * kSlower << " s after the quit";
  EXPECT_TRUE(WIFEXITED(*status)) << "wait status " << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  RecordProperty("quit_ms", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  EXPECT_LT(took, 10s * kSlower);
  // What the peer printed up to its end: the flood was cut short by the
  // logout (a logout behind the flood reports all of it first), and the
  // client ended idle.
  bool last_reported = false;
  std::optional<Json::Value> exit;
  while (auto v = peer.Wait([](const Json::Value&) { return true; }, 5s)) {
    if (v->get("event", "").asString() == "ON_FRIEND_PRESENCE" && v->get("jid", "").asString() == "qlast@localhost/r") {
      last_reported = true;
    }
    if (v->get("event", "").asString() == "EXIT") exit = *v;
  }
  EXPECT_FALSE(last_reported) << "the quit waited for the whole flood";
  ASSERT_TRUE(exit) << "no EXIT line";
  EXPECT_EQ((*exit)["state"].asUInt(), 0u);
}

}  // namespace presence_flood_test
}  // namespace road
