// wss sessions: the server's certificate verified against the CA file given
// to InitWebSocket.
#include <ostream>
#include <string>

#include "wsapi_fixture.h"
#include "zurtest/test_ca.h"

namespace wsapi_tls_test {

using namespace wsapitest;

class WsApiTls : public WsApiTest {};

TEST_F(WsApiTls, WssWithTheTestCaConnectsSendsAndCloses) {
  MirrorServer server;
  ASSERT_TRUE(server.Start(true));
  TWsInitOption tls;
  tls.bTls = true;
  tls.strCaFile = zurtest::TestCa::Get().ca_file();
  ASSERT_EQ(InitWebSocket(tls), kWsOk);
  ASSERT_EQ(ConnectWebSocket("127.0.0.1", server.Port(), 0, Callback(0)), kWsOk);
  ASSERT_TRUE(Rec(0).WaitFor(emWsEventConnect));
  const uint64_t id = Rec(0).Of(emWsEventConnect).front().id;
  ASSERT_NE(id, 0u);
  EXPECT_EQ(SendWebSocketMsg(id, "over tls"), kWsOk);
  ASSERT_TRUE(Rec(0).WaitFor(emWsEventData));
  EXPECT_EQ(Rec(0).Of(emWsEventData).front().data, "over tls");
  EXPECT_EQ(CloseWebSocket(id), kWsOk);
  EXPECT_TRUE(Rec(0).WaitFor(emWsEventClosed));
}

struct WsApiTlsRefusal {
  const char* name;
  bool tls;
  bool otherCa;  // trust the fault authority instead of the test CA
  std::string host = "127.0.0.1";
  bool serverTls = true;
  bool defaultInit = false;  // InitWebSocket() without an option
};

void PrintTo(const WsApiTlsRefusal& c, std::ostream* os) { *os << c.name; }

class WsApiTlsRefused : public WsApiTest, public ::testing::WithParamInterface<WsApiTlsRefusal> {};

// A server the CA did not sign, a host its certificate does not name
// (127.0.0.2 reaches the same loopback server), plain ws against a TLS
// server, and the default (TLS against the system's certificates) against a
// plain server or one of the test CA: event 1 with id 0, and the key is free
// again.
TEST_P(WsApiTlsRefused, GivesAFailedConnectEvent) {
  const WsApiTlsRefusal& c = GetParam();
  MirrorServer server;
  ASSERT_TRUE(server.Start(c.serverTls));
  ExpectError("Socket Connect Error!!!");
  ExpectError("LWS_CALLBACK_CLIENT_CONNECTION_ERROR");
  TWsInitOption option;
  option.bTls = c.tls;
  option.strCaFile = c.otherCa ? zurtest::FaultCerts::Get().ca_file() : zurtest::TestCa::Get().ca_file();
  ASSERT_EQ(c.defaultInit ? InitWebSocket() : InitWebSocket(option), kWsOk);
  ASSERT_EQ(ConnectWebSocket(c.host.c_str(), server.Port(), 0, Callback(0)), kWsOk);
  ASSERT_TRUE(Rec(0).WaitFor(emWsEventConnect));
  const auto ev = Rec(0).Of(emWsEventConnect);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev.front().id, 0u);
  EXPECT_EQ(ev.front().port, server.Port());
  EXPECT_EQ(ev.front().host, c.host);
  EXPECT_EQ(GetWebSocketState(c.host.c_str(), server.Port(), 0), -1);
  EXPECT_TRUE(Rec(0).Of(emWsEventData).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, WsApiTlsRefused,
                         ::testing::Values(WsApiTlsRefusal{"WrongCa", true, true},
                                           WsApiTlsRefusal{"HostNotInTheCertificate", true, false, "127.0.0.2"},
                                           WsApiTlsRefusal{"PlainAgainstTls", false, false},
                                           WsApiTlsRefusal{"DefaultAgainstPlain", true, false, "127.0.0.1", false, true},
                                           WsApiTlsRefusal{"DefaultAgainstTestCa", true, false, "127.0.0.1", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace wsapi_tls_test
