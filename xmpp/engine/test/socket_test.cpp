// The socket server and its TCP socket against real peers on loopback: echo
// (IPv4 and IPv6), refused connects, the peer's close, EPIPE without SIGPIPE,
// the write event after EAGAIN, removal of a dispatcher during a round; and
// the addresses.

#include "xmppengine/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "xmppengine/thread.h"
#include "zurtest/loopback.h"

namespace talk_base {
namespace socket_test {
namespace {

// Collects a socket's events.
class Events : public sigslot::has_slots<> {
 public:
  // The tests declare Events after the socket, so it goes first, and has_slots disconnects its
  // slots on destruction.
  explicit Events(AsyncSocket* s) {
    s->SignalConnectEvent.connect(this, &Events::OnConnect);
    s->SignalReadEvent.connect(this, &Events::OnRead);
    s->SignalWriteEvent.connect(this, &Events::OnWrite);
    s->SignalCloseEvent.connect(this, &Events::OnClose);
  }
  void OnConnect(AsyncSocket*) { ++connects; }
  void OnRead(AsyncSocket*) { ++reads; }
  void OnWrite(AsyncSocket*) { ++writes; }
  void OnClose(AsyncSocket*, int err) {
    ++closes;
    close_error = err;
  }
  // close_error starts at -1 because 0 is a real result, the peer's orderly close.
  int connects = 0, reads = 0, writes = 0, closes = 0, close_error = -1;
};

// Runs the thread's loop on the test thread until `done`, for at most 20 s
// of real time.
bool PumpUntil(Thread* thread, const std::function<bool()>& done) {
  // The condition is tested before the clock and before any pumping, so one that already holds
  // returns true at once. The steady clock keeps the limit independent of changes to the system
  // time.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    thread->ProcessMessages(20);
  }
  return true;
}

// A listening socket on a loopback address of the family, ephemeral port.
class Listener {
 public:
  // If a step fails, port_ stays 0, which tests can check. The zeroed address carries port 0, so
  // the kernel picks a free one and getsockname reads it back into the same storage.
  explicit Listener(int family) : family_(family) {
    fd_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage ss{};
    socklen_t len;
    if (family == AF_INET6) {
      auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
      a->sin6_family = AF_INET6;
      a->sin6_addr = in6addr_loopback;
      len = sizeof *a;
    } else {
      auto* a = reinterpret_cast<sockaddr_in*>(&ss);
      a->sin_family = AF_INET;
      a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      len = sizeof *a;
    }
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&ss), len) == 0 && ::listen(fd_, 4) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &len) == 0) {
      port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                                       : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    }
  }
  ~Listener() {
    if (fd_ >= 0) ::close(fd_);
  }
  uint16_t port() const { return port_; }
  std::string host() const { return family_ == AF_INET6 ? "::1" : "127.0.0.1"; }
  // The accepted peer (blocking accept: the connect is under way).
  int Accept() { return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); }

 private:
  int family_;
  int fd_ = -1;
  uint16_t port_ = 0;
};

// Reads exactly n bytes from a blocking descriptor (bounded by SO_RCVTIMEO).
std::string ReadN(int fd, size_t n) {
  // The limit holds for each recv, not for the whole read. On a close, an error or a timeout the
  // result is shorter than n, so callers compare content or size.
  timeval limit{20, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string out;
  char buf[4096];
  while (out.size() < n) {
    // Never asks for more than is still missing, so later bytes stay in the socket for the next
    // read.
    const ssize_t r = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
    if (r <= 0) break;
    out.append(buf, static_cast<size_t>(r));
  }
  return out;
}

// The parameter is the address family, used for both the listener and the client socket.
class SocketTest : public ::testing::TestWithParam<int> {};

TEST_P(SocketTest, EchoOnLoopback) {
  const int family = GetParam();
  Listener listener(family);
  ASSERT_NE(listener.port(), 0);
  Thread thread;
  std::unique_ptr<AsyncSocket> s(thread.socketserver()->CreateAsyncSocket(family));
  ASSERT_NE(s, nullptr);
  Events ev(s.get());
  const int rc = s->Connect(SocketAddress(listener.host(), listener.port()));
  // A non-blocking connect may finish at once or be under way. In both cases the connect event
  // must come exactly once.
  if (rc != 0) {
    EXPECT_EQ(s->GetError(), EINPROGRESS);
    EXPECT_EQ(s->GetState(), AsyncSocket::CS_CONNECTING);
  }
  ASSERT_TRUE(PumpUntil(&thread, [&] { return ev.connects == 1; }));
  EXPECT_EQ(s->GetState(), AsyncSocket::CS_CONNECTED);
  // Accepting only after the connect event means the connection is already queued, so this
  // blocking call returns.
  const int peer = listener.Accept();
  ASSERT_GE(peer, 0);

  ASSERT_EQ(s->Send("hello", 5), 5);
  ASSERT_EQ(ReadN(peer, 5), "hello");
  ASSERT_EQ(::send(peer, "olleh!", 6, 0), 6);
  ASSERT_TRUE(PumpUntil(&thread, [&] { return ev.reads >= 1; }));
  std::string got;
  char buf[16];
  // TCP may deliver the six bytes in pieces. After EAGAIN the loop waits for a further read event;
  // events are raised only while this thread pumps, so none can slip in between Recv and the copy
  // of the counter.
  while (got.size() < 6) {
    const int n = s->Recv(buf, sizeof buf);
    if (n > 0) {
      got.append(buf, static_cast<size_t>(n));
    } else {
      ASSERT_EQ(n, -1);
      ASSERT_EQ(s->GetError(), EAGAIN);
      const int before = ev.reads;
      ASSERT_TRUE(PumpUntil(&thread, [&] { return ev.reads > before; }));
    }
  }
  EXPECT_EQ(got, "olleh!");
  EXPECT_EQ(ev.closes, 0);
  EXPECT_EQ(s->Close(), 0);
  EXPECT_EQ(s->GetState(), AsyncSocket::CS_CLOSED);
  EXPECT_EQ(ReadN(peer, 1), "");  // the peer sees the close
  ::close(peer);
}

INSTANTIATE_TEST_SUITE_P(Families, SocketTest, ::testing::Values(AF_INET, AF_INET6),
                         [](const auto& info) { return info.param == AF_INET6 ? "IPv6" : "IPv4"; });

TEST(SocketCloseTest, ConnectRefusedGivesCloseEventWithEconnrefused) {
  zurtest::HeldPort held(zurtest::PortUse::kBoundOnly);
  ASSERT_NE(held.port(), 0);
  Thread thread;
  std::unique_ptr<AsyncSocket> s(thread.socketserver()->CreateAsyncSocket(AF_INET));
  Events ev(s.get());
  // Two outcomes are valid: a refusal reported by Connect itself, which ends the test here, or one
  // that arrives later as a close event. Result 0 and EINPROGRESS both lead to the second.
  if (s->Connect(SocketAddress("127.0.0.1", held.port())) != 0 && s->GetError() != EINPROGRESS) {
    EXPECT_EQ(s->GetError(), ECONNREFUSED);  // refused at once: no event
    return;
  }
  ASSERT_TRUE(PumpUntil(&thread, [&] { return ev.closes == 1; }));
  EXPECT_EQ(ev.close_error, ECONNREFUSED);
  EXPECT_EQ(ev.connects, 0);
  // The error must still be readable from the socket after the close event.
  EXPECT_EQ(s->GetError(), ECONNREFUSED);
  EXPECT_EQ(s->GetState(), AsyncSocket::CS_CLOSED);
  // Once only: another round raises nothing.
  thread.ProcessMessages(0);
  EXPECT_EQ(ev.closes, 1);
}

// Connects a socket of `thread` to a listener and accepts the peer.
int ConnectPair(Thread* thread, Listener* listener, AsyncSocket* s, Events* ev) {
  // The result of Connect is ignored because the event decides. Returns -1 when no connect event
  // comes, which the callers' ASSERT_GE catches; otherwise the caller owns the descriptor and
  // closes it.
  s->Connect(SocketAddress("127.0.0.1", listener->port()));
  if (!PumpUntil(thread, [&] { return ev->connects == 1; })) return -1;
  return listener->Accept();
}

TEST(SocketCloseTest, PeerCloseGivesTheDataFirstThenOneCloseEvent) {
  Listener listener(AF_INET);
  Thread thread;
  std::unique_ptr<AsyncSocket> s(thread.socketserver()->CreateAsyncSocket(AF_INET));
  Events ev(s.get());
  const int peer = ConnectPair(&thread, &listener, s.get(), &ev);
  ASSERT_GE(peer, 0);
  // Data and close are both under way before the client's loop runs again, so the socket may find
  // them together in one round.
  ASSERT_EQ(::send(peer, "bye", 3, 0), 3);
  ::close(peer);
  // Waits for either event, so a close reported too early fails on the next line instead of
  // running into the time limit.
  ASSERT_TRUE(PumpUntil(&thread, [&] { return ev.reads + ev.closes >= 1; }));
  ASSERT_EQ(ev.reads, 1);  // the data before the close
  char buf[8];
  ASSERT_EQ(s->Recv(buf, sizeof buf), 3);
  EXPECT_EQ(std::string(buf, 3), "bye");
  ASSERT_TRUE(PumpUntil(&thread, [&] { return ev.closes == 1; }));
  // 0 marks an orderly close, in contrast to ECONNRESET in the reset test.
  EXPECT_EQ(ev.close_error, 0);
  EXPECT_EQ(s->Recv(buf, sizeof buf), 0);  // peer closed
  // A descriptor at end of file stays readable for poll, so one more round shows that the close
  // isn't reported again.
  thread.ProcessMessages(0);
  EXPECT_EQ(ev.closes, 1);
}

TEST(SocketCloseTest, PeerResetGivesCloseEventWithTheError) {
  Listener listener(AF_INET);
  Thread thread;
  std::unique_ptr<AsyncSocket> s(thread.socketserver()->CreateAsyncSocket(AF_INET));
  Events ev(s.get());
  const int peer = ConnectPair(&thread, &listener, s.get(), &ev);
  ASSERT_GE(peer, 0);
  // Linger on with zero seconds makes close drop the connection with a reset instead of the usual
  // FIN.
  linger hard{1, 0};
  ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(peer);  // a reset
  ASSERT_TRUE(PumpUntil(&thread, [&] { return ev.closes == 1; }));
  EXPECT_EQ(ev.close_error, ECONNRESET);
}

TEST(SocketCloseTest, SendToAClosedPeerReportsEpipeAndRaisesNoSignal) {
  // With the default action a SIGPIPE would end this program.
  struct sigaction old_action {};
  // SIGPIPE may be ignored in this process already, and the test would then pass without proving
  // anything. The old action is put back at the end.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &dfl, &old_action);

  Listener listener(AF_INET);
  Thread thread;
  std::unique_ptr<AsyncSocket> s(thread.socketserver()->CreateAsyncSocket(AF_INET));
  Events ev(s.get());
  const int peer = ConnectPair(&thread, &listener, s.get(), &ev);
  ASSERT_GE(peer, 0);
  ::close(peer);
  // The first send reaches a closed socket, whose reset ends the
  // connection (the close event); a following send fails with EPIPE.
  ASSERT_EQ(s->Send("x", 1), 1);
  ASSERT_TRUE(PumpUntil(&thread, [&] { return ev.closes == 1; }));
  EXPECT_LT(s->Send("x", 1), 0);
  const int error = s->GetError();
  EXPECT_EQ(error, EPIPE);
  ::sigaction(SIGPIPE, &old_action, nullptr);
}

TEST(SocketCloseTest, WriteEventFollowsASendThatReturnedEagain) {
  Listener listener(AF_INET);
  Thread thread;
  std::unique_ptr<AsyncSocket> s(thread.socketserver()->CreateAsyncSocket(AF_INET));
  Events ev(s.get());
  const int peer = ConnectPair(&thread, &listener, s.get(), &ev);
  ASSERT_GE(peer, 0);
  std::vector<char> chunk(65536, 'a');
  size_t sent = 0;
  // Nobody reads on the other side, so the kernel buffers fill until Send fails. Send may take
  // part of a chunk, hence the sum of the returned counts; the 1 GiB bound stops a Send that never
  // reports a full buffer.
  for (;;) {
    const int n = s->Send(chunk.data(), chunk.size());
    if (n < 0) break;
    sent += static_cast<size_t>(n);
    ASSERT_LT(sent, size_t{1} << 30);
  }
  ASSERT_EQ(s->GetError(), EAGAIN);
  thread.ProcessMessages(0);
  EXPECT_EQ(ev.writes, 0);  // still full
  // The peer drains everything: the socket becomes writable again.
  std::string drained;
  // Draining needs its own thread: ReadN blocks while this one has to pump for the write event.
  // `drained` belongs to the reader until join.
  std::thread reader([&] { drained = ReadN(peer, sent); });
  ASSERT_TRUE(PumpUntil(&thread, [&] { return ev.writes >= 1; }));
  reader.join();
  EXPECT_EQ(drained.size(), sent);
  // One EAGAIN earns one write event, though the socket stays writable in later rounds.
  EXPECT_EQ(ev.writes, 1);
  ::close(peer);
}

// A dispatcher on an eventfd that is always readable; its handler may remove
// another dispatcher of the same round.
class ReadyDispatcher : public Dispatcher {
 public:
  // The eventfd starts at 1 and is never read, so it is ready in each round. The server is
  // borrowed and must outlive the dispatcher.
  explicit ReadyDispatcher(SocketServer* server) : server_(server) {
    fd_ = ::eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK);
  }
  ~ReadyDispatcher() override { ::close(fd_); }
  int GetDescriptor() override { return fd_; }
  short GetRequestedEvents() override { return POLLIN; }
  void OnEvent(short revents) override {
    ++calls;
    // Runs inside the server's round, while the other dispatcher may already be marked ready.
    if (remove_other) server_->Remove(remove_other);
    EXPECT_TRUE(revents & POLLIN);
  }
  int calls = 0;
  Dispatcher* remove_other = nullptr;

 private:
  SocketServer* server_;
  int fd_;
};

TEST(SocketServerTest, DispatcherRemovedDuringARoundIsNotCalledInIt) {
  SocketServer server;
  ReadyDispatcher a(&server), b(&server);
  server.Add(&a);
  server.Add(&b);
  // Each removes the other because the order of calls within a round is not assumed; the sum of
  // the calls is 1 either way.
  a.remove_other = &b;
  b.remove_other = &a;
  ASSERT_TRUE(server.Wait(1000));
  // Whichever came first removed the other.
  EXPECT_EQ(a.calls + b.calls, 1);
  // One of the two has already been removed in the round, so this also covers removing a
  // dispatcher twice.
  server.Remove(&a);
  server.Remove(&b);
  ASSERT_TRUE(server.Wait(0));
  EXPECT_EQ(a.calls + b.calls, 1);
}

// The wake-up comes before the wait and must be remembered: if it were lost, Wait(-1) would block
// forever.
TEST(SocketServerTest, WakeUpEndsAWaitWithoutLimit) {
  SocketServer server;
  server.WakeUp();
  EXPECT_TRUE(server.Wait(-1));
}

// AF_UNIX yields null. A new socket starts closed, and Send and Recv on it return -1.
TEST(SocketServerTest, OnlyStreamFamiliesAreMade) {
  SocketServer server;
  EXPECT_EQ(server.CreateAsyncSocket(AF_UNIX), nullptr);
  std::unique_ptr<AsyncSocket> s(server.CreateAsyncSocket(AF_INET));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetState(), AsyncSocket::CS_CLOSED);
  char c;
  EXPECT_EQ(s->Send("x", 1), -1);
  EXPECT_EQ(s->Recv(&c, 1), -1);
  // An address that is nothing fails at once, with no event.
  EXPECT_EQ(s->Connect(SocketAddress()), -1);
  EXPECT_NE(s->GetError(), 0);
}

TEST(SocketAddressTest, Table) {
  struct Case {
    std::string host;
    int port;
    uint32_t ip;
    int family;
    std::string text;
  };
  const Case cases[] = {
      {"127.0.0.1", 5222, 0x7f000001u, AF_INET, "127.0.0.1:5222"},
      {"10.1.2.3", 0, 0x0a010203u, AF_INET, "10.1.2.3:0"},
      {"::1", 5222, 0, AF_INET6, "[::1]:5222"},
      {"[fe80::1]", 80, 0, AF_INET6, "[fe80::1]:80"},
      {"localhost", 5223, 0, AF_INET, "localhost:5223"},
      {"999.1.1.1", 1, 0, AF_INET, "999.1.1.1:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    SocketAddress a(c.host, c.port);
    EXPECT_EQ(a.hostname(), c.host);
    EXPECT_EQ(a.port(), c.port);
    EXPECT_EQ(a.ip(), c.ip);
    EXPECT_EQ(a.family(), c.family);
    EXPECT_EQ(a.ToString(), c.text);
    EXPECT_FALSE(a.IsNil());
  }
  // The bytes from the top: c0 is 192, a8 is 168, then 0 and 1.
  SocketAddress byIp(0xc0a80001u, 443);
  EXPECT_EQ(byIp.ToString(), "192.168.0.1:443");
  EXPECT_TRUE(SocketAddress().IsNil());
  sockaddr_storage ss{};
  socklen_t len = 0;
  EXPECT_FALSE(SocketAddress().ToSockAddr(&ss, &len));
}

TEST(SocketAddressTest, NamesResolve) {
  SocketAddress a("localhost", 5222);
  ASSERT_TRUE(a.ResolveIP());
  EXPECT_EQ(a.ip(), 0x7f000001u);
  // A fresh address, so ToSockAddr has to resolve the name itself without an earlier ResolveIP.
  SocketAddress b("localhost", 5222);
  sockaddr_storage ss{};
  socklen_t len = 0;
  ASSERT_TRUE(b.ToSockAddr(&ss, &len));
  // "localhost" may resolve to either family, depending on the host's setup, so the port is read
  // from the matching structure. It is in network byte order until ntohs.
  ASSERT_TRUE(ss.ss_family == AF_INET || ss.ss_family == AF_INET6);
  const uint16_t port = ss.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&ss)->sin_port
                                                : reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port;
  EXPECT_EQ(ntohs(port), 5222);
}

TEST(SocketAddressTest, ConnectByName) {
  Listener listener(AF_INET);
  Thread thread;
  std::unique_ptr<AsyncSocket> s(thread.socketserver()->CreateAsyncSocket(AF_INET));
  Events ev(s.get());
  SocketAddress addr("localhost", listener.port());
  ASSERT_TRUE(addr.ResolveIP());
  s->Connect(addr);
  // Also ends on a close event, so a failed connect shows up at once in the check below rather
  // than after 20 seconds.
  ASSERT_TRUE(PumpUntil(&thread, [&] { return ev.connects == 1 || ev.closes == 1; }));
  EXPECT_EQ(ev.connects, 1);
  const int peer = listener.Accept();
  EXPECT_GE(peer, 0);
  ::close(peer);
}

}  // namespace
}  // namespace socket_test
}  // namespace talk_base
