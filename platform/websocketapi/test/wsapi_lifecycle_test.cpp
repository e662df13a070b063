// The library's life (calls before init, init twice, destroy and init
// again, its one socket task) and the outcome of every connect.
#include <pthread.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <string>

#include "wsapi_fixture.h"
#include "zurtest/loopback.h"

namespace wsapi_lifecycle_test {

using namespace wsapitest;

class WsApiLifecycle : public WsApiTest {};

std::string WsApiLifecycleThreadName() {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

TEST_F(WsApiLifecycle, EveryCallBeforeInitReturnsOne) {
  ExpectError("[DestoryWebSocket] WebSocket Has Not Inited!!!");
  EXPECT_EQ(ConnectWebSocket("127.0.0.1", 1, 0, Callback(0)), kWsNotInited);
  EXPECT_EQ(SendWebSocketMsg(1, "x"), kWsNotInited);
  EXPECT_EQ(CloseWebSocket(1), kWsNotInited);
  EXPECT_EQ(DestoryWebSocket(), kWsNotInited);
  EXPECT_EQ(GetWebSocketState("127.0.0.1", 1, 0), -1);
  for (const char* line : {"[Connect] WebSocket Has Not Inited!!!", "[Send] WebSocket Has Not Inited!!!",
                           "[Close] WebSocket Has Not Inited!!!", "[DestoryWebSocket] WebSocket Has Not Inited!!!"}) {
    EXPECT_TRUE(LogHas(line)) << line;
  }
  // The refused connect, send and close are information (the caller has the
  // code); only a teardown of nothing is an error.
  for (const LogLine& l : LogLines()) {
    if (l.text.find("WebSocket Has Not Inited!!!") == std::string::npos) continue;
    EXPECT_EQ(l.level, l.text.rfind("[DestoryWebSocket]", 0) == 0 ? kLogError : kLogInfo) << l.text;
  }
  EXPECT_TRUE(Rec(0).All().empty());
}

TEST_F(WsApiLifecycle, InitTwiceStartsOneSocketTaskAndDestroyEndsIt) {
  ASSERT_EQ(ThreadsNamedOnceAt("WSSocketProc", 0u), 0u);
  EXPECT_EQ(InitWebSocket(PlainOption()), kWsOk);
  EXPECT_EQ(InitWebSocket(PlainOption()), kWsOk);
  EXPECT_TRUE(LogHas("[InitWebSocket] WebSocket Has Inited."));
  // Once the socket task has done something, it has its name.
  ExpectError("Socket Connect Error!!!");
  ExpectError("LWS_CALLBACK_CLIENT_CONNECTION_ERROR");
  ASSERT_EQ(ConnectWebSocket("", 1, 0, Callback(0)), kWsOk);
  ASSERT_TRUE(Rec(0).WaitFor(emWsEventConnect));
  EXPECT_EQ(CountThreadsNamed("WSSocketProc"), 1u);
  EXPECT_EQ(DestoryWebSocket(), kWsOk);
  // The worker has ended before DestoryWebSocket returns; its thread goes
  // a moment later.
  EXPECT_EQ(ThreadsNamedOnceAt("WSSocketProc", 0u), 0u);
  ExpectError("[DestoryWebSocket] WebSocket Has Not Inited!!!");
  EXPECT_EQ(DestoryWebSocket(), kWsNotInited);
}

TEST_F(WsApiLifecycle, DestroyClosesSessionsAndInitStartsAfresh) {
  MirrorServer server;
  ASSERT_TRUE(server.Start());
  const uint64_t first = ConnectAndWait("127.0.0.1", server.Port(), 0, 0);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(DestoryWebSocket(), kWsOk);
  // Its closed event ran before the return.
  EXPECT_EQ(Rec(0).Of(emWsEventClosed).size(), 1u);
  EXPECT_EQ(GetWebSocketState("127.0.0.1", server.Port(), 0), -1);
  EXPECT_EQ(ThreadsNamedOnceAt("WSSocketProc", 0u), 0u);
  EXPECT_EQ(SendWebSocketMsg(first, "x"), kWsNotInited);

  const uint64_t second = ConnectAndWait("127.0.0.1", server.Port(), 0, 0);
  ASSERT_NE(second, 0u);
  EXPECT_NE(second, first);  // ids are never reused
  EXPECT_EQ(SendWebSocketMsg(first, "x"), kWsUnknownSession);
  EXPECT_EQ(SendWebSocketMsg(second, "again"), kWsOk);
  ASSERT_TRUE(Rec(0).WaitFor(emWsEventData));
  EXPECT_EQ(Rec(0).Of(emWsEventData).back().data, "again");
  EXPECT_EQ(CountThreadsNamed("WSSocketProc"), 1u);
}

// A connect that has not finished when the library is destroyed still gets
// its one outcome before DestoryWebSocket returns (the connect cut short is
// no error of the network: its lines are information).
TEST_F(WsApiLifecycle, DestroyRightAfterConnectGivesItsOneOutcome) {
  MirrorServer server;
  ASSERT_TRUE(server.Start());
  ASSERT_EQ(InitWebSocket(PlainOption()), kWsOk);
  ASSERT_EQ(ConnectWebSocket("127.0.0.1", server.Port(), 0, Callback(0)), kWsOk);
  EXPECT_EQ(DestoryWebSocket(), kWsOk);
  const auto up = Rec(0).Of(emWsEventConnect);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(Rec(0).Of(emWsEventClosed).size(), up.front().id != 0 ? 1u : 0u);
}

struct WsApiRefusedCase {
  const char* name;
  std::string host;  // empty: the wrapper refuses the address at once
};

void PrintTo(const WsApiRefusedCase& c, std::ostream* os) { *os << c.name; }

class WsApiRefused : public WsApiTest, public ::testing::WithParamInterface<WsApiRefusedCase> {};

// Nothing listens, or the wrapper refuses the connect at once: event 1 with
// id 0, delivered on the socket task, and the key is free again.
TEST_P(WsApiRefused, GivesEventOneWithIdZeroAndFreesTheKey) {
  const WsApiRefusedCase& c = GetParam();
  ExpectError("Socket Connect Error!!!");
  ExpectError("LWS_CALLBACK_CLIENT_CONNECTION_ERROR");
  const zurtest::HeldPort refused(zurtest::PortUse::kBoundOnly);  // nothing listens
  const uint16_t port = refused.port();
  ASSERT_NE(port, 0);
  auto onSocketTask = std::make_shared<std::atomic<bool>>(false);
  Rec(0).SetHook([onSocketTask](const Event&) { *onSocketTask = WsApiLifecycleThreadName() == "WSSocketProc"; });
  ASSERT_EQ(InitWebSocket(PlainOption()), kWsOk);
  for (size_t round = 1; round <= 2; ++round) {
    ASSERT_EQ(ConnectWebSocket(c.host.c_str(), port, 0, Callback(0)), kWsOk) << round;
    ASSERT_TRUE(Rec(0).WaitFor(emWsEventConnect, round));
    const Event e = Rec(0).Of(emWsEventConnect).back();
    EXPECT_EQ(e.id, 0u);
    EXPECT_EQ(e.host, c.host);
    EXPECT_EQ(e.port, port);
    EXPECT_TRUE(onSocketTask->load());
    EXPECT_EQ(GetWebSocketState(c.host.c_str(), port, 0), -1);
  }
  EXPECT_EQ(Rec(0).All().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, WsApiRefused,
                         ::testing::Values(WsApiRefusedCase{"NothingListens", "127.0.0.1"},
                                           WsApiRefusedCase{"RefusedAtOnce", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed connect of a type while a session of that type to another host is
// established is only logged.
TEST_F(WsApiLifecycle, AFailedConnectBesideAnEstablishedSessionOfItsTypeIsOnlyLogged) {
  MirrorServer server;
  ASSERT_TRUE(server.Start());
  ExpectError("socket connect error, g_mapSessionID:");
  ExpectError("LWS_CALLBACK_CLIENT_CONNECTION_ERROR");
  ExpectError("Socket Connect Error!!!");
  const uint64_t id = ConnectAndWait("127.0.0.1", server.Port(), 0, 0);
  ASSERT_NE(id, 0u);
  const zurtest::HeldPort refused(zurtest::PortUse::kBoundOnly);
  const uint16_t closed = refused.port();
  ASSERT_NE(closed, 0);
  // 127.0.0.2 is loopback too, but nothing listens there.
  ASSERT_EQ(ConnectWebSocket("127.0.0.2", closed, 0, Callback(1)), kWsOk);
  ASSERT_TRUE(WaitLog("socket connect error, g_mapSessionID:127.0.0.1:" + std::to_string(server.Port()) +
                      "|0, g_sstrSession:127.0.0.2:" + std::to_string(closed) + "|0"));
  EXPECT_TRUE(Rec(1).All().empty());
  EXPECT_EQ(GetWebSocketState("127.0.0.2", closed, 0), -1);
  // Another type is reported.
  ASSERT_EQ(ConnectWebSocket("127.0.0.2", closed, 1, Callback(1)), kWsOk);
  ASSERT_TRUE(Rec(1).WaitFor(emWsEventConnect));
  EXPECT_EQ(Rec(1).Of(emWsEventConnect).front().id, 0u);
  EXPECT_EQ(Rec(1).Of(emWsEventConnect).front().type, 1u);
  EXPECT_EQ(Rec(1).All().size(), 1u);
}

// A session of the type that is closing does not stand in for a failed
// connect: its event 1 with id 0 follows. (The socket task is held in
// another session's callback meanwhile, so the close cannot arrive first:
// the connect to "" fails as soon as it runs.)
TEST_F(WsApiLifecycle, AFailedConnectBesideAClosingSessionOfItsTypeIsReported) {
  MirrorServer server;
  ASSERT_TRUE(server.Start());
  ExpectError("LWS_CALLBACK_CLIENT_CONNECTION_ERROR");
  ExpectError("Socket Connect Error!!![:1|0]");
  const uint64_t closing = ConnectAndWait("127.0.0.1", server.Port(), 0, 0);
  const uint64_t holder = ConnectAndWait("127.0.0.1", server.Port(), 1, 1);
  ASSERT_NE(closing, 0u);
  ASSERT_NE(holder, 0u);
  WorkerBlocker blocker;
  Rec(1).SetHook(blocker.Hook(emWsEventData));
  ASSERT_EQ(SendWebSocketMsg(holder, "hold"), kWsOk);
  ASSERT_TRUE(blocker.WaitHeld());
  ASSERT_EQ(CloseWebSocket(closing), kWsOk);
  ASSERT_EQ(GetWebSocketState("127.0.0.1", server.Port(), 0), 2);
  ASSERT_EQ(ConnectWebSocket("", 1, 0, Callback(2)), kWsOk);
  blocker.Release();
  ASSERT_TRUE(Rec(2).WaitFor(emWsEventConnect));
  EXPECT_EQ(Rec(2).Of(emWsEventConnect).front().id, 0u);
  EXPECT_FALSE(LogHas("socket connect error, g_mapSessionID:"));
  ASSERT_TRUE(Rec(0).WaitFor(emWsEventClosed));
}

// A connect without a callback has nobody to tell its outcome: 2, nothing
// queued.
TEST_F(WsApiLifecycle, AConnectWithoutACallbackIsRefusedWithTwo) {
  ExpectError("[Connect] No Callback!!!");
  ASSERT_EQ(InitWebSocket(PlainOption()), kWsOk);
  int32_t state = 99;
  EXPECT_EQ(ConnectWebSocket("127.0.0.1", 80, 0, nullptr), kWsCreateFailed);
  EXPECT_EQ(ConnectWebSocket("127.0.0.1", 80, 0, nullptr, &state), kWsCreateFailed);
  EXPECT_EQ(state, -1);
  EXPECT_EQ(GetWebSocketState("127.0.0.1", 80, 0), -1);
  EXPECT_TRUE(LogHas("[Connect] No Callback!!! host[127.0.0.1] port[80] type[0]"));
}

// A host of 128 characters (the longest the adapter passes) is taken like a
// short one: its one connect event reaches its callback with the whole host.
// (It is numeric, leading zeros of 0177.0.0.1, so it resolves at once; the
// handshake itself fails: libwebsockets 4.1 cuts a Host header that long.)
TEST_F(WsApiLifecycle, AHostOf128CharactersReachesItsCallback) {
  MirrorServer server;
  ASSERT_TRUE(server.Start());
  ExpectError("Socket Connect Error!!![" + std::string(118, '0'));
  ExpectError("LWS_CALLBACK_CLIENT_CONNECTION_ERROR");
  const std::string host = std::string(118, '0') + "0177.0.0.1";
  ASSERT_EQ(host.size(), 128u);
  ConnectAndWait(host, server.Port(), 1, 0);
  const auto ups = Rec(0).Of(emWsEventConnect);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups.front().host, host);
  EXPECT_EQ(ups.front().port, server.Port());
  EXPECT_EQ(ups.front().type, 1u);
  EXPECT_EQ(GetWebSocketState(host.c_str(), server.Port(), 1), ups.front().id != 0 ? 1 : -1);
}

// A connect request holds at most 255 characters of host: a longer host (or
// none) is refused with 2 and nothing is queued.
TEST_F(WsApiLifecycle, AHostOf256CharactersIsRefused) {
  ExpectError("[Connect] Host Too Long Or Missing!!!");
  ExpectError("Socket Connect Error!!!");
  ExpectError("LWS_CALLBACK_CLIENT_CONNECTION_ERROR");
  ASSERT_EQ(InitWebSocket(PlainOption()), kWsOk);
  const std::string tooLong(256, 'h');
  EXPECT_EQ(ConnectWebSocket(tooLong.c_str(), 80, 0, Callback(0)), kWsCreateFailed);
  EXPECT_EQ(ConnectWebSocket(nullptr, 80, 0, Callback(0)), kWsCreateFailed);
  EXPECT_EQ(GetWebSocketState(tooLong.c_str(), 80, 0), -1);
  // 255 is taken (its outcome comes as usual).
  const zurtest::HeldPort refused(zurtest::PortUse::kBoundOnly);
  const uint16_t closed = refused.port();
  ASSERT_NE(closed, 0);
  const std::string longest = std::string(245, '0') + "0177.0.0.1";
  ASSERT_EQ(longest.size(), 255u);
  EXPECT_EQ(ConnectWebSocket(longest.c_str(), closed, 0, Callback(1)), kWsOk);
  EXPECT_TRUE(Rec(1).WaitFor(emWsEventConnect));
  EXPECT_TRUE(Rec(0).All().empty());
}

// A callback may send, close and connect again; the closed session's key is
// free when its event 3 runs.
TEST_F(WsApiLifecycle, ACallbackMaySendCloseAndConnect) {
  MirrorServer server;
  ASSERT_TRUE(server.Start());
  const uint16_t port = server.Port();
  auto reconnects = std::make_shared<std::atomic<int>>(0);
  Rec(0).SetHook([port, reconnects](const Event& e) {
    if (e.event == emWsEventConnect && e.id != 0) {
      EXPECT_EQ(SendWebSocketMsg(e.id, "from the callback"), kWsOk);
    } else if (e.event == emWsEventData) {
      const auto ups = Rec(0).Of(emWsEventConnect);
      EXPECT_EQ(CloseWebSocket(ups.back().id), kWsOk);
    } else if (e.event == emWsEventClosed && reconnects->fetch_add(1) == 0) {
      EXPECT_EQ(ConnectWebSocket("127.0.0.1", port, 0, Callback(0)), kWsOk);
    }
  });
  ASSERT_EQ(InitWebSocket(PlainOption()), kWsOk);
  ASSERT_EQ(ConnectWebSocket("127.0.0.1", port, 0, Callback(0)), kWsOk);
  ASSERT_TRUE(Rec(0).WaitFor(emWsEventClosed, 2));
  const auto ups = Rec(0).Of(emWsEventConnect);
  ASSERT_EQ(ups.size(), 2u);
  EXPECT_NE(ups[0].id, 0u);
  EXPECT_NE(ups[1].id, 0u);
  EXPECT_NE(ups[0].id, ups[1].id);
  EXPECT_EQ(Rec(0).Of(emWsEventData).size(), 2u);
}

}  // namespace wsapi_lifecycle_test

namespace wsapi_lifecycle_test {

// DestoryWebSocket from a callback (on the socket task) returns at once; the
// teardown finishes on a thread of its own, and a DestoryWebSocket or
// InitWebSocket elsewhere waits for it.
TEST_F(WsApiLifecycle, DestroyFromACallbackFinishesOnItsOwn) {
  MirrorServer server;
  ASSERT_TRUE(server.Start());
  auto code = std::make_shared<std::atomic<int>>(-1);
  Rec(0).SetHook([code](const Event& e) {
    if (e.event == emWsEventData) *code = static_cast<int>(DestoryWebSocket());
  });
  const uint64_t id = ConnectAndWait("127.0.0.1", server.Port(), 0, 0);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(SendWebSocketMsg(id, "bye"), kWsOk);
  ASSERT_TRUE(Rec(0).WaitFor(emWsEventData));
  EXPECT_EQ(code->load(), static_cast<int>(kWsOk));
  // Waits for the end of that teardown (1 when it has ended already).
  ExpectError("[DestoryWebSocket] WebSocket Has Not Inited!!!");
  const uint32_t again = DestoryWebSocket();
  EXPECT_TRUE(again == kWsOk || again == kWsNotInited) << again;
  EXPECT_EQ(Rec(0).Of(emWsEventClosed).size(), 1u);
  EXPECT_EQ(ThreadsNamedOnceAt("WSSocketProc", 0u), 0u);
  EXPECT_EQ(ConnectAndWait("127.0.0.1", server.Port(), 0, 1) != 0, true);
}

TEST_F(WsApiLifecycle, InitWithAMissingCaFileFailsWithTwo) {
  ExpectError("[InitWebSocket] sm_pcWebSocket Inited Failed!!!");
  TWsInitOption option;
  option.bTls = true;
  option.strCaFile = "/nonexistent/ca.pem";
  EXPECT_EQ(InitWebSocket(option), kWsCreateFailed);
  EXPECT_EQ(ThreadsNamedOnceAt("WSSocketProc", 0u), 0u);
  EXPECT_EQ(ConnectWebSocket("127.0.0.1", 1, 0, Callback(0)), kWsNotInited);
  option.strCaFile = std::string(300, 'c');
  ExpectError("[InitWebSocket] CA File Path Too Long!!!");
  EXPECT_EQ(InitWebSocket(option), kWsCreateFailed);
  // A good option afterwards works.
  EXPECT_EQ(InitWebSocket(PlainOption()), kWsOk);
}

}  // namespace wsapi_lifecycle_test
