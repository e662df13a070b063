// The connection itself, end to end: certificate faults refuse it, a server
// that refuses or stalls TLS ends a calling call, http_proxy is never used,
// zrt_http_proxy goes through a real tinyproxy (CONNECT).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "e2e_fixture.h"
#include "zur/clock.h"
#include "zurtest/loopback.h"
#include "zurtest/test_ca.h"
#include "zurtest/scoped_env.h"

namespace e2e {
namespace {

using TlsE2eTest = E2eTest;
using zurtest::ScopedEnv;

// The adapter trusts only the CA file passed to InitAdapter, so each case fails for one reason:
// the issuer, the host name or the validity period. The round with the good certificate at the end
// uses the same CA file and key, which shows that the refusals come from the certificates and not
// from the setup.
TEST_F(TlsE2eTest, EachCertificateFaultRefusesTheConnection) {
  const zurtest::FaultCerts& certs = zurtest::FaultCerts::Get();
  ASSERT_TRUE(certs.ok());
  const zurtest::TestCa& other_ca = zurtest::TestCa::Get();
  ASSERT_TRUE(other_ca.ok());
  struct Case {
    const char* name;
    std::string cert;
    std::string key;
  };
  const Case cases[] = {
      {"signed by a CA the adapter does not trust", other_ca.cert_file(), other_ca.key_file()},
      {"issued for another host", certs.wrong_host_cert(), certs.key_file()},
      {"expired", certs.expired_cert(), certs.key_file()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The clock goes manual before the adapter starts, so its retry time-outs pass only when
    // AdvanceUntil steps the clock. Each round gives the clock back at its end, because the
    // accepted registration after the loop is waited for without advancing anything.
    ZurClockSetManual(true);
    ASSERT_TRUE(fake_.Start({}, FakeTls{true, c.cert, c.key}));
    InitAdapter(true, certs.ca_file());
    const int hReg = StartRegister(fake_.port(), "reg-cert");
    // Refused, retried, given up: a registering registration is told.
    UpEvent ev;
    ASSERT_TRUE(AdvanceUntil(kReg, emRtcRegTransportLost, &ev));
    EXPECT_EQ(ev.handle, hReg);
    // A registration that never succeeded reports 2 here; one that had already succeeded reports 3
    // when its connection is lost.
    EXPECT_EQ(ev.value, 2);
    EXPECT_EQ(fake_.TotalConns(), 0) << "no WebSocket connection came about";
    EXPECT_TRUE(fake_.Messages("register_req").empty());
    int hApp = -1;
    EXPECT_EQ(zrtRegGetAppHandle(hReg, &hApp), -1);
    DestroyAdapter();
    fake_.Stop();
    ZurClockSetManual(false);
  }
  // The same CA with a right certificate: accepted.
  ASSERT_TRUE(fake_.Start({}, FakeTls{true, certs.good_cert(), certs.key_file()}));
  InitAdapter(true, certs.ca_file());
  int32_t result = 0;
  Register(fake_.port(), "reg-cert", &result);
  EXPECT_EQ(result, emRtcAuthSuccess);
}

TEST_F(TlsE2eTest, AServerThatRefusesOrStallsTlsEndsTheCallingCall) {
  struct Case {
    const char* scenario;
    int connections;  // attempts the server saw: refusals are retried three times
  };
  // A refused handshake is tried once and then three more times, giving 4 connections. A stalled
  // one is still on its first attempt when the call ends, giving 1. Both must end in the same
  // up-call with the same reason.
  for (const Case& c : {Case{"refuse-tls", 4}, Case{"stall-tls", 1}}) {
    SCOPED_TRACE(c.scenario);
    ZurClockSetManual(true);
    ASSERT_TRUE(fake_.Start({"--scenario", c.scenario}));
    InitAdapter();
    const int hCall = PlaceCall(fake_.port(), "call-tls", 9);
    UpEvent ev;
    ASSERT_TRUE(AdvanceUntil(kCall, emRtcCallDisconnect, &ev));
    EXPECT_EQ(ev.handle, hCall);
    EXPECT_EQ(ev.hApp, 9);
    EXPECT_EQ(ev.callid, "call-tls");
    EXPECT_EQ(ev.value, emRtcReasonNetworkConnectedFailed);
    EXPECT_EQ(fake_.TotalConns(), c.connections);
    int hApp = -1;
    EXPECT_EQ(zrtCallGetAppHandle(hCall, &hApp), -1);
    DestroyAdapter();
    fake_.Stop();
    ZurClockSetManual(false);
  }
}

TEST_F(TlsE2eTest, HttpProxyOfTheEnvironmentIsNotUsed) {
  // The port is held bound but nothing listens on it, so a connection through this "proxy" would
  // be refused. A successful registration therefore proves that the adapter went straight to the
  // fake.
  zurtest::HeldPort dead(zurtest::PortUse::kBoundOnly);
  ASSERT_NE(dead.port(), 0);
  const std::string proxy = "http://127.0.0.1:" + std::to_string(dead.port());
  ScopedEnv env({{"http_proxy", proxy}, {"https_proxy", proxy}, {"HTTP_PROXY", proxy}, {"HTTPS_PROXY", proxy},
                 {"all_proxy", proxy}},
                {"zrt_http_proxy", "no_proxy", "NO_PROXY"});
  ASSERT_TRUE(fake_.Start());
  InitAdapter();
  int32_t result = 0;
  Register(fake_.port(), "reg-direct", &result);
  EXPECT_EQ(result, emRtcAuthSuccess);
}

TEST_F(TlsE2eTest, ZrtHttpProxyCarriesTheConnectionThroughTinyproxy) {
  ASSERT_TRUE(fake_.Start());
  zurtest::TempDir dir("e2e_tinyproxy");
  ASSERT_FALSE(dir.path().empty());
  const std::string conf = dir.path() + "/tinyproxy.conf";
  // The configuration takes the port StartWhenAccepting picks.
  zurtest::PeerProcess proxy;
  // In the shell command "sh" is $0, the chosen port is $1 and the configuration path is $2. The
  // exec replaces the shell with tinyproxy, and -d keeps it in the foreground, so the process
  // being managed is the proxy itself.
  ASSERT_TRUE(proxy.StartWhenAccepting(
      {"/bin/sh", "-c",
       "printf 'Port %s\\nListen 127.0.0.1\\nTimeout 60\\nAllow 127.0.0.1\\nLogLevel Connect\\nMaxClients 10\\n' "
       "\"$1\" > \"$2\" && exec tinyproxy -d -c \"$2\"",
       "sh", zurtest::PeerProcess::kPortArg, conf}));
  zurtest::HeldPort dead(zurtest::PortUse::kBoundOnly);
  // The standard variables point at a dead port while zrt_http_proxy names the live proxy as plain
  // host:port. Registration succeeds only if zrt_http_proxy is the one used.
  ScopedEnv env({{"zrt_http_proxy", "127.0.0.1:" + std::to_string(proxy.Port())},
                 {"http_proxy", "http://127.0.0.1:" + std::to_string(dead.port())},
                 {"https_proxy", "http://127.0.0.1:" + std::to_string(dead.port())}},
                {"no_proxy", "NO_PROXY"});
  InitAdapter();
  int32_t result = 0;
  const int hReg = Register(fake_.port(), "reg-proxied", &result);
  EXPECT_EQ(result, emRtcAuthSuccess);
  // A successful registration alone could also come from a direct connection. The proxy's own
  // CONNECT entry for the fake's port proves the tunnel, and it needs the LogLevel Connect line in
  // the configuration.
  EXPECT_NE(proxy.Log().find("CONNECT 127.0.0.1:" + std::to_string(fake_.port())), std::string::npos)
      << proxy.Log();
  // Calls share the proxied connection.
  const int hCall = ConnectedCall(fake_, "call-proxied", 9);
  EXPECT_GE(hCall, 0);
  EXPECT_EQ(fake_.TotalConns(), 1);
  EXPECT_TRUE(Unregister(hReg, "reg-proxied"));
}

}  // namespace
}  // namespace e2e
