// A client API of application type 1 in a second process (the remote peer
// program, through the flat functions) against the real gateway of this process over a TCP node on the
// loopback address: the login answer arrives enciphered with the session
// key (SM4 under the business-security mode, AES otherwise) and reads as
// result 1; a wrong password gives result 0 and the node is dropped; a lost
// node gives one event 1026, runs the session-destroy hook and leaves no
// session.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "mtaccess/mtaccess.h"
#include "mtbustest/bus_harness.h"
#include "zur/node.h"
#include "zurtest/peer_process.h"

namespace {

using std::chrono::milliseconds;

constexpr char kFsetRemotePwd[] = "fset-remote-inner-secret";

size_t FsetCount(const std::string& text, const std::string& line) {
  size_t n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

std::vector<uint32_t> FsetLiveNodes() {
  std::vector<uint32_t> nodes;
  for (uint32_t n = 1; n <= 4096; ++n) {
    if (ZurIsValidTcpNode(n)) nodes.push_back(n);
  }
  return nodes;
}

// The bus and the gateway in this process (real clock: the peer's node has
// its own threads), listening on a free loopback port.
struct FsetRemoteRig {
  mtbustest::BusHarness bus{mtbustest::BusHarnessOptions{false, true}};
  uint16_t port = 0;

  // allowInner: the setting that lets a session of another process use the
  // inner password.
  explicit FsetRemoteRig(int busiSec, bool allowInner = true) {
    signal(SIGPIPE, SIG_IGN);
    if (allowInner) {
      EXPECT_EQ(setenv("MTSTACK_ACCESS_REMOTE_INNER_PWD", "1", 1), 0);
    } else {
      EXPECT_EQ(unsetenv("MTSTACK_ACCESS_REMOTE_INNER_PWD"), 0);
    }
    MtAccessSetBusiSecOverride(busiSec);
    EXPECT_TRUE(MtAccessSetInnerPwd(kFsetRemotePwd));
    bus.Start("access", &MtAccessStart, &MtAccessStop);
    port = MtAccessOpenListener(nullptr, 0);
    EXPECT_NE(port, 0);
  }
  ~FsetRemoteRig() {
    if (port != 0) {
      EXPECT_EQ(MtAccessCloseListener(), 1);
    }
    MtAccessSetBusiSecOverride(-1);
    (void)unsetenv("MTSTACK_ACCESS_REMOTE_INNER_PWD");
  }

  // The password goes by the environment (the command line is logged).
  bool Start(zurtest::PeerProcess& peer, const std::string& pwd) {
    std::vector<std::string> env = {"MTAPI_PEER_PASSWORD=" + pwd};
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "PATH"}) {
      if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    }
    peer.set_environment(env);
    return peer.Start({MTAPI_REMOTE_PEER, std::to_string(port)});
  }
  bool Await(zurtest::PeerProcess& peer, const std::string& line) {
    return bus.RunUntil([&] { return peer.Log().find(line) != std::string::npos; }, milliseconds(20000));
  }
};

struct FsetRemoteCase {
  const char* name;
  int busiSec;
  const char* key;  // the session key after the login: "KEY <type> <length>"
};

class FsetRemote : public ::testing::TestWithParam<FsetRemoteCase> {};

TEST_P(FsetRemote, LoginAnswerIsDecipheredAndALostNodeEndsTheSessionOnce) {
  FsetRemoteRig rig(GetParam().busiSec);
  const std::vector<uint32_t> before = FsetLiveNodes();
  zurtest::PeerProcess peer;
  ASSERT_TRUE(rig.Start(peer, kFsetRemotePwd));
  // The key line follows the login's result (the peer prints it once the
  // event is in).
  ASSERT_TRUE(rig.Await(peer, "@@ KEY ")) << peer.Log();
  EXPECT_NE(peer.Log().find("@@ CREATE 0 1"), std::string::npos) << peer.Log();
  EXPECT_NE(peer.Log().find("@@ EV 1025 1"), std::string::npos) << peer.Log();
  EXPECT_NE(peer.Log().find(std::string("@@ ") + GetParam().key), std::string::npos) << peer.Log();

  // The gateway's end of the peer's node goes away.
  std::vector<uint32_t> fresh;
  for (uint32_t n : FsetLiveNodes()) {
    if (std::find(before.begin(), before.end(), n) == before.end()) fresh.push_back(n);
  }
  ASSERT_FALSE(fresh.empty());
  for (uint32_t n : fresh) ZurDisconnectTcpNode(n);
  ASSERT_TRUE(rig.Await(peer, "@@ SESSIONS ")) << peer.Log();
  EXPECT_EQ(FsetCount(peer.Log(), "@@ EV 1026"), 1u) << peer.Log();
  EXPECT_EQ(FsetCount(peer.Log(), "@@ HOOK 1"), 1u) << peer.Log();
  EXPECT_NE(peer.Log().find("@@ SESSIONS 0"), std::string::npos) << peer.Log();
  const std::string log = peer.Log();
  EXPECT_LT(log.find("@@ EV 1026"), log.find("@@ HOOK 1"));
  EXPECT_EQ(log.find(kFsetRemotePwd), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Modes, FsetRemote,
                         ::testing::Values(FsetRemoteCase{"Sm4", 1, "KEY 4 32"}, FsetRemoteCase{"Aes", 0, "KEY 2 32"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FsetRemoteLogin, TheInnerPasswordOfAnotherProcessNeedsTheSetting) {
  FsetRemoteRig rig(1, false);
  zurtest::PeerProcess peer;
  ASSERT_TRUE(rig.Start(peer, kFsetRemotePwd));
  ASSERT_TRUE(rig.Await(peer, "@@ EV 1025 ")) << peer.Log();
  EXPECT_NE(peer.Log().find("@@ EV 1025 0"), std::string::npos) << peer.Log();
  ASSERT_TRUE(rig.Await(peer, "@@ SESSIONS ")) << peer.Log();
  EXPECT_NE(peer.Log().find("@@ SESSIONS 0"), std::string::npos) << peer.Log();
  EXPECT_EQ(FsetCount(peer.Log(), "@@ EV 1026"), 0u) << peer.Log();
}

TEST(FsetRemoteLogin, WrongPasswordGivesResultZeroAndDropsTheNode) {
  FsetRemoteRig rig(1);
  zurtest::PeerProcess peer;
  ASSERT_TRUE(rig.Start(peer, "not-the-inner-password"));
  ASSERT_TRUE(rig.Await(peer, "@@ EV 1025 ")) << peer.Log();
  EXPECT_NE(peer.Log().find("@@ EV 1025 0"), std::string::npos) << peer.Log();
  // The dropped node ends the session: released, without a 1026 (it never
  // logged in).
  ASSERT_TRUE(rig.Await(peer, "@@ SESSIONS ")) << peer.Log();
  EXPECT_EQ(FsetCount(peer.Log(), "@@ HOOK 1"), 1u) << peer.Log();
  EXPECT_NE(peer.Log().find("@@ SESSIONS 0"), std::string::npos) << peer.Log();
  EXPECT_EQ(FsetCount(peer.Log(), "@@ EV 1026"), 0u) << peer.Log();
  EXPECT_EQ(peer.Log().find("not-the-inner-password"), std::string::npos);
}

}  // namespace
