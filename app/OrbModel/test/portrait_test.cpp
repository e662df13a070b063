// Portrait downloads over HTTP(S) against a real server on loopback: the
// bytes, the size and time caps, the certificate check, the schemes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "orb/modelhelpers.h"
#include "zurtest/peer_process.h"
#include "zurtest/test_ca.h"

namespace {

using orb::NovadeskFunction;

// Fetches portraits with fetchPortraitOverHttp from a server process on the loopback address and
// checks what is returned or refused. PortraitPeersDir locates the server script, Start launches
// it and fills base_, and the tests append a path to base_, so Start has to come first. Trusting
// supplies limits that name the test authority's file; without it the same TLS server must be
// refused. The scheme test uses no server.
std::string PortraitPeersDir() {
  return (std::filesystem::path(ORB_RESOURCES_DIR).parent_path() / "test" / "peers").string();
}

class PortraitFetch : public ::testing::Test {
 protected:
  // The server, over TLS with the test authority's certificate when tls.
  void Start(bool tls) {
    std::vector<std::string> cmd{zurtest::kPeerPython, PortraitPeersDir() + "/portrait_server.py", ZURTEST_PEERS_DIR};
    if (tls) {
      const zurtest::TestCa& ca = zurtest::TestCa::Get();
      // ASSERT macros work only in functions returning void and leave just this function, so after
      // a failure here base_ is still empty.
      ASSERT_TRUE(ca.ok());
      cmd.insert(cmd.end(), {"--tls-cert", ca.cert_file(), "--tls-key", ca.key_file()});
    }
    ASSERT_TRUE(server_.Start(cmd));
    // Built after the launch because the port comes from the running server.
    base_ = std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(server_.Port());
  }
  NovadeskFunction::PortraitLimits Trusting() {
    NovadeskFunction::PortraitLimits l;
    l.caFile = zurtest::TestCa::Get().ca_file();
    return l;
  }
  zurtest::PeerProcess server_;
  std::string base_;
};

TEST_F(PortraitFetch, GetsTheBytesOverHttpsFromATrustedServer) {
  Start(true);
  auto bytes = NovadeskFunction::fetchPortraitOverHttp(base_ + "/portrait?size=3000", Trusting());
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->size(), 3000u);
  EXPECT_EQ((*bytes)[0], 0x89);
}

TEST_F(PortraitFetch, RefusesAServerItCannotTrust) {
  Start(true);
  // Only the default limits are used here, with no caFile, so the certificate check has to end the
  // fetch.
  EXPECT_FALSE(NovadeskFunction::fetchPortraitOverHttp(base_ + "/portrait").has_value())
      << "the test authority is not among the system's";
}

TEST_F(PortraitFetch, KeepsToItsCaps) {
  Start(false);
  NovadeskFunction::PortraitLimits l;
  // The default size cap is inclusive: 1048576 bytes (1024 * 1024) arrive, one more is refused.
  EXPECT_EQ(NovadeskFunction::fetchPortraitOverHttp(base_ + "/portrait?size=1048576", l)->size(), 1048576u);
  EXPECT_FALSE(NovadeskFunction::fetchPortraitOverHttp(base_ + "/portrait?size=1048577", l).has_value());
  EXPECT_FALSE(NovadeskFunction::fetchPortraitOverHttp(base_ + "/missing", l).has_value());
  EXPECT_FALSE(NovadeskFunction::fetchPortraitOverHttp(base_ + "/redirect-file", l).has_value());
  // Shortened only now, so that the transfers above run under the default time limit.
  l.timeout = std::chrono::milliseconds(300);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(NovadeskFunction::fetchPortraitOverHttp(base_ + "/slow", l).has_value());
  // The bound is far above 300 ms to allow for a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(PortraitFetchSchemes, OnlyHttpAndHttps) {
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "", "portrait.png", "gopher://x"}) {
    EXPECT_FALSE(NovadeskFunction::fetchPortraitOverHttp(url).has_value()) << url;
  }
}

}  // namespace
