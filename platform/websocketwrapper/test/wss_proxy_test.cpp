// The HTTP proxy of the library is zrt_http_proxy, never http_proxy.

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>

#include "wss_fixture.h"
#include "zurtest/loopback.h"
#include "zurtest/peer_process.h"
#include "zurtest/test_ca.h"
#include "zurtest/scoped_env.h"

namespace {

using wsstest::Loopback;
using wsstest::RecordingClient;
using wsstest::ServerEvents;

// tinyproxy on a free port, in the foreground, with a generated
// configuration: CONNECT to any port, from 127.0.0.1 only.
bool StartTinyproxy(zurtest::PeerProcess* proxy, const std::string& dir) {
  const std::string script =
      "printf 'Port %s\\nListen 127.0.0.1\\nAllow 127.0.0.1\\nLogLevel Info\\nMaxClients 20\\nTimeout 60\\n' \"$1\" "
      "> \"$2/tinyproxy.conf\" && exec tinyproxy -d -c \"$2/tinyproxy.conf\"";
  return proxy->StartWhenAccepting({"/bin/sh", "-c", script, "tinyproxy", "{port}", dir});
}

// The proxy's output reaches its log through the peer helper's copying
// thread: look again for a bounded time.
bool ProxyLogShows(const zurtest::PeerProcess& proxy, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + wsstest::kWait;
  while (proxy.Log().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ::poll(nullptr, 0, 10);
  }
  return true;
}

TEST(WssProxyTest, IgnoresHttpProxyOfTheEnvironment) {
  zurtest::HeldPort dead(zurtest::PortUse::kBoundOnly);
  const std::string deadProxy = "http://127.0.0.1:" + std::to_string(dead.port());
  zurtest::ScopedEnv env({{"http_proxy", deadProxy}, {"https_proxy", deadProxy}}, {"zrt_http_proxy"});
  Loopback loop;
  ASSERT_TRUE(loop.ok());
  RecordingClient client;
  ASSERT_TRUE(client.connect(loop.client_context(), loop.Url(), ""));
  ASSERT_TRUE(client.events.WaitForEvent("up")) << "events: " << testing::PrintToString(client.events.All());
  client.writeData("direct", 6);
  EXPECT_TRUE(client.events.WaitForEvent("text:direct"));
}

struct ProxyCase {
  const char* name;
  const char* scheme;
  bool httpPrefix;  // zrt_http_proxy given as http://host:port
};

class WssThroughProxyTest : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(WssThroughProxyTest, ConnectsThroughZrtHttpProxy) {
  const ProxyCase& c = GetParam();
  zurtest::TempDir dir("wss_proxy");
  ASSERT_FALSE(dir.path().empty());
  zurtest::PeerProcess proxy;
  ASSERT_TRUE(StartTinyproxy(&proxy, dir.path()));
  const std::string address = "127.0.0.1:" + std::to_string(proxy.Port());
  zurtest::ScopedEnv zrt({{"zrt_http_proxy", c.httpPrefix ? "http://" + address : address}});

  const bool tls = std::string(c.scheme) == "wss";
  const zurtest::TestCa& ca = zurtest::TestCa::Get();
  ASSERT_TRUE(ca.ok());
  Loopback loop(tls ? ca.cert_file() : "", tls ? ca.key_file() : "", tls ? ca.ca_file() : "");
  ASSERT_TRUE(loop.ok());
  RecordingClient client;
  ASSERT_TRUE(client.connect(loop.client_context(), loop.Url(c.scheme), ""));
  ASSERT_TRUE(client.events.WaitForEvent("up")) << "events: " << testing::PrintToString(client.events.All());
  client.writeData("via proxy", 9);
  EXPECT_TRUE(client.events.WaitForEvent("text:via proxy"));
  // The client's socket goes to the proxy, which asked for the server.
  EXPECT_EQ(client.getPeerPort(), proxy.Port());
  EXPECT_TRUE(ProxyLogShows(proxy, "CONNECT 127.0.0.1:" + std::to_string(loop.port()))) << proxy.Log();
}

INSTANTIATE_TEST_SUITE_P(Schemes, WssThroughProxyTest,
                         ::testing::Values(ProxyCase{"ws", "ws", false}, ProxyCase{"wss", "wss", false},
                                           ProxyCase{"ws_http_prefix", "ws", true}),
                         [](const ::testing::TestParamInfo<ProxyCase>& info) { return info.param.name; });

TEST(WssProxyTest, DeadZrtHttpProxyFailsTheConnection) {
  zurtest::HeldPort dead(zurtest::PortUse::kBoundOnly);
  zurtest::ScopedEnv zrt({{"zrt_http_proxy", "127.0.0.1:" + std::to_string(dead.port())}});
  Loopback loop;
  ASSERT_TRUE(loop.ok());
  RecordingClient client;
  ASSERT_TRUE(client.connect(loop.client_context(), loop.Url(), ""));
  EXPECT_TRUE(client.events.WaitForEvent("err:*"));
  EXPECT_EQ(ServerEvents().Count("srv-up*"), 0u);
}

}  // namespace
