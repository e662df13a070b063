// Sessions against Debian's mirror server: connect, send, mirror, close, and
// the codes of the calls on a session.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "wsapi_fixture.h"

namespace wsapi_session_test {

using namespace wsapitest;

class WsApiSession : public WsApiTest {};

TEST_F(WsApiSession, ConnectSendMirrorClose) {
  MirrorServer server;
  ASSERT_TRUE(server.Start());
  const uint64_t id = ConnectAndWait("127.0.0.1", server.Port(), 0, 0);
  ASSERT_NE(id, 0u);
  const Event up = Rec(0).Of(emWsEventConnect).back();
  EXPECT_EQ(up.host, "127.0.0.1");
  EXPECT_EQ(up.port, server.Port());
  EXPECT_EQ(up.type, 0u);
  EXPECT_EQ(GetWebSocketState("127.0.0.1", server.Port(), 0), 1);

  EXPECT_EQ(SendWebSocketMsg(id, "{\"hello\":1}\n"), kWsOk);
  ASSERT_TRUE(Rec(0).WaitFor(emWsEventData));
  EXPECT_EQ(Rec(0).Of(emWsEventData).front().data, "{\"hello\":1}\n");

  EXPECT_EQ(CloseWebSocket(id), kWsOk);
  ASSERT_TRUE(Rec(0).WaitFor(emWsEventClosed));
  const Event closed = Rec(0).Of(emWsEventClosed).front();
  EXPECT_EQ(closed.id, 0u);
  EXPECT_EQ(closed.host, "127.0.0.1");
  EXPECT_EQ(closed.port, server.Port());
  EXPECT_EQ(GetWebSocketState("127.0.0.1", server.Port(), 0), -1);
  EXPECT_EQ(Rec(0).Of(emWsEventConnect).size(), 1u);
}

// The TCP keep-alive of this process's connection to 127.0.0.1:port (-1
// where no such socket is open).
struct WsApiKeepAlive {
  int on = -1, idle = -1, probes = -1, interval = -1;
};
WsApiKeepAlive KeepAliveTo(uint16_t port) {
  WsApiKeepAlive ka;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return ka;
  while (dirent* e = readdir(dir)) {
    const int fd = std::atoi(e->d_name);
    if (fd <= 2) continue;
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || peer.sin_family != AF_INET) continue;
    if (ntohs(peer.sin_port) != port || peer.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) continue;
    socklen_t n = sizeof(int);
    (void)getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &ka.on, &n);
    (void)getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &ka.idle, &n);
    (void)getsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &ka.probes, &n);
    (void)getsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &ka.interval, &n);
  }
  closedir(dir);
  return ka;
}

// A dead peer is noticed by the kernel: 10 s idle, then 3 probes 10 s apart.
TEST_F(WsApiSession, ASessionKeepsItsConnectionAliveByTcp) {
  MirrorServer server;
  ASSERT_TRUE(server.Start());
  ASSERT_NE(ConnectAndWait("127.0.0.1", server.Port(), 0, 0), 0u);
  const WsApiKeepAlive ka = KeepAliveTo(server.Port());
  EXPECT_EQ(ka.on, 1);
  EXPECT_EQ(ka.idle, 10);
  EXPECT_EQ(ka.probes, 3);
  EXPECT_EQ(ka.interval, 10);
}

TEST_F(WsApiSession, TwoSessionsOfDifferentTypesBothGetTheMirror) {
  MirrorServer server;
  ASSERT_TRUE(server.Start());
  const uint64_t login = ConnectAndWait("127.0.0.1", server.Port(), 0, 0);
  const uint64_t conf = ConnectAndWait("127.0.0.1", server.Port(), 1, 1);
  ASSERT_NE(login, 0u);
  ASSERT_NE(conf, 0u);
  EXPECT_NE(login, conf);
  EXPECT_EQ(Rec(1).Of(emWsEventConnect).back().type, 1u);

  EXPECT_EQ(SendWebSocketMsg(conf, "from-conf"), kWsOk);
  ASSERT_TRUE(Rec(0).WaitFor(emWsEventData));
  ASSERT_TRUE(Rec(1).WaitFor(emWsEventData));
  EXPECT_EQ(Rec(0).Of(emWsEventData).front().data, "from-conf");
  EXPECT_EQ(Rec(1).Of(emWsEventData).front().data, "from-conf");
}

std::string WsApiSessionPayload(size_t n) {
  std::string text(n, ' ');
  for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

// Debian's mirror passes a large message on in pieces; this peer keeps a
// message whole, or fragments it on purpose.
TEST_F(WsApiSession, AHundredThousandByteMessageArrivesAsOneEvent) {
  FragmentPeer peer;
  ASSERT_TRUE(peer.Start());
  const uint64_t id = ConnectAndWait("127.0.0.1", peer.Port(), 0, 0);
  ASSERT_NE(id, 0u);
  const std::string big = WsApiSessionPayload(100000);
  EXPECT_EQ(SendWebSocketMsg(id, big.c_str()), kWsOk);    // echoed in one frame
  EXPECT_EQ(SendWebSocketMsg(id, "frag:100000"), kWsOk);  // sent in ten fragments
  EXPECT_EQ(SendWebSocketMsg(id, "after"), kWsOk);
  ASSERT_TRUE(Rec(0).WaitFor(emWsEventData, 3));
  const auto data = Rec(0).Of(emWsEventData);
  ASSERT_EQ(data.size(), 3u);
  EXPECT_EQ(data[0].data.size(), big.size());
  EXPECT_TRUE(data[0].data == big);
  EXPECT_EQ(data[1].data.size(), big.size());
  EXPECT_TRUE(data[1].data == big);
  EXPECT_EQ(data[2].data, "after");
}

TEST_F(WsApiSession, AMessageOverOneMebibyteClosesTheSession) {
  FragmentPeer peer;
  ASSERT_TRUE(peer.Start());
  const uint64_t id = ConnectAndWait("127.0.0.1", peer.Port(), 0, 0);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(SendWebSocketMsg(id, ("single:" + std::to_string((1u << 20) + 1)).c_str()), kWsOk);
  ASSERT_TRUE(Rec(0).WaitFor(emWsEventClosed));
  EXPECT_TRUE(Rec(0).Of(emWsEventData).empty());
  EXPECT_EQ(SendWebSocketMsg(id, "x"), kWsUnknownSession);
}

TEST_F(WsApiSession, DuplicateConnectIsRefusedWithThree) {
  MirrorServer server;
  ASSERT_TRUE(server.Start());
  ASSERT_EQ(InitWebSocket(PlainOption()), kWsOk);
  int32_t state = 99;
  EXPECT_EQ(ConnectWebSocket("127.0.0.1", server.Port(), 0, Callback(0), &state), kWsOk);
  EXPECT_EQ(state, 0);  // the new session, connecting
  // While connecting, and once established; the state is the existing
  // session's, taken with the refusal.
  state = 99;
  EXPECT_EQ(ConnectWebSocket("127.0.0.1", server.Port(), 0, Callback(1), &state), kWsDuplicateConnect);
  EXPECT_TRUE(state == 0 || state == 1) << state;
  ASSERT_TRUE(Rec(0).WaitFor(emWsEventConnect));
  ASSERT_NE(Rec(0).Of(emWsEventConnect).front().id, 0u);
  EXPECT_EQ(ConnectWebSocket("127.0.0.1", server.Port(), 0, Callback(1)), kWsDuplicateConnect);
  EXPECT_EQ(ConnectWebSocket("127.0.0.1", server.Port(), 0, Callback(1), &state), kWsDuplicateConnect);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(ConnectWebSocket("127.0.0.1", server.Port(), 0, Callback(1), nullptr), kWsDuplicateConnect);
  // The refusal is information: the caller reports it by its code.
  for (const LogLine& l : LogLines()) {
    if (l.text.find("[Connect] DuplicateConnect!!!") != std::string::npos) {
      EXPECT_LT(l.level, kLogError) << l.text;
    }
  }
  EXPECT_TRUE(LogHas("[Connect] DuplicateConnect!!!"));
  // Another type is another key.
  EXPECT_EQ(ConnectWebSocket("127.0.0.1", server.Port(), 1, Callback(1)), kWsOk);
  ASSERT_TRUE(Rec(1).WaitFor(emWsEventConnect));
  EXPECT_TRUE(Rec(1).Of(emWsEventConnect).front().id != 0u);
}

TEST_F(WsApiSession, UnknownIdAndClosedSessionCodes) {
  MirrorServer server;
  ASSERT_TRUE(server.Start());
  const uint64_t id = ConnectAndWait("127.0.0.1", server.Port(), 0, 0);
  const uint64_t other = ConnectAndWait("127.0.0.1", server.Port(), 1, 1);
  ASSERT_NE(id, 0u);
  ASSERT_NE(other, 0u);
  EXPECT_EQ(SendWebSocketMsg(id + 1000, "x"), kWsUnknownSession);
  EXPECT_EQ(CloseWebSocket(id + 1000), kWsUnknownSession);
  EXPECT_TRUE(LogHas("[Send] Invalid SessionID!!!"));
  EXPECT_TRUE(LogHas("[Close] Invalid SessionID!!! u64SessionID["));

  // The other session's callback holds the socket task, so the close cannot
  // arrive before the calls below.
  WorkerBlocker blocker;
  Rec(1).SetHook(blocker.Hook(emWsEventData));
  ASSERT_EQ(SendWebSocketMsg(other, "hold"), kWsOk);
  ASSERT_TRUE(blocker.WaitHeld());
  EXPECT_EQ(CloseWebSocket(id), kWsOk);
  EXPECT_EQ(GetWebSocketState("127.0.0.1", server.Port(), 0), 2);
  // Closing, before the close arrives: send and a second close give 4.
  EXPECT_EQ(SendWebSocketMsg(id, "x"), kWsNotConnected);
  EXPECT_EQ(CloseWebSocket(id), kWsNotConnected);
  EXPECT_TRUE(LogHas("[Send] Socket Has Not Conneted!!!"));
  EXPECT_TRUE(LogHas("[Close] Socket Has Not Conneted!!!"));
  for (const LogLine& l : LogLines()) {
    if (l.text.find("Invalid SessionID!!!") != std::string::npos ||
        l.text.find("Socket Has Not Conneted!!!") != std::string::npos) {
      EXPECT_LT(l.level, kLogError) << l.text;
    }
  }
  blocker.Release();
  ASSERT_TRUE(Rec(0).WaitFor(emWsEventClosed));
  // Gone: the id is unknown now, the key free.
  EXPECT_EQ(SendWebSocketMsg(id, "x"), kWsUnknownSession);
  EXPECT_EQ(GetWebSocketState("127.0.0.1", server.Port(), 0), -1);
  EXPECT_EQ(Rec(0).Of(emWsEventClosed).size(), 1u);
  EXPECT_TRUE(Rec(1).Of(emWsEventClosed).empty());
}

}  // namespace wsapi_session_test

namespace wsapi_session_test {

// Sends from several threads at once on two sessions (the echo peer answers
// each sender only): every message comes back once, and closes from another
// thread end both sessions.
TEST_F(WsApiSession, SendsFromManyThreadsAllComeBack) {
  FragmentPeer peer;
  ASSERT_TRUE(peer.Start());
  const uint64_t a = ConnectAndWait("127.0.0.1", peer.Port(), 0, 0);
  const uint64_t b = ConnectAndWait("127.0.0.1", peer.Port(), 1, 1);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  constexpr int kThreads = 4;
  constexpr int kEach = 100;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([t, a, b] {
      for (int i = 0; i < kEach; ++i) {
        const std::string text = "t" + std::to_string(t) + "-" + std::to_string(i);
        EXPECT_EQ(SendWebSocketMsg(t % 2 == 0 ? a : b, text.c_str()), kWsOk);
        GetWebSocketState("127.0.0.1", 1, 0);
      }
    });
  }
  for (std::thread& s : senders) s.join();
  ASSERT_TRUE(Rec(0).WaitFor(emWsEventData, kThreads / 2 * kEach));
  ASSERT_TRUE(Rec(1).WaitFor(emWsEventData, kThreads / 2 * kEach));
  std::thread closer([a, b] {
    EXPECT_EQ(CloseWebSocket(a), kWsOk);
    EXPECT_EQ(CloseWebSocket(b), kWsOk);
  });
  closer.join();
  ASSERT_TRUE(Rec(0).WaitFor(emWsEventClosed));
  ASSERT_TRUE(Rec(1).WaitFor(emWsEventClosed));
  EXPECT_EQ(Rec(0).Of(emWsEventData).size(), static_cast<size_t>(kThreads / 2 * kEach));
  EXPECT_EQ(Rec(1).Of(emWsEventData).size(), static_cast<size_t>(kThreads / 2 * kEach));
}

}  // namespace wsapi_session_test
