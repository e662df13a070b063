// The NMS socket layer against real loopback sockets: the receive task's
// callbacks, the node list, connects (refused, silent, IPv6), sends, the
// control commands and the task's end.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "adp/tcp_socket.h"
#include "zur/clock.h"
#include "zurtest/loopback.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kTcpTestWait = 5s;  // bound of every real-time wait

// One call of the data callback.
struct TcpSeen {
  uint32_t sock;
  uint32_t session;
  std::string data;
  int32_t len;
};

// What the receive task handed to the callbacks, kept for the test's thread.
class TcpSeenLog {
 public:
  void Add(TcpSeen seen) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      seen_.push_back(std::move(seen));
    }
    changed_.notify_all();
  }
  std::vector<TcpSeen> All() {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
  }
  // Waits (bounded) until done(seen) holds.
  template <class Done>
  bool WaitUntil(Done done) {
    std::unique_lock<std::mutex> lock(mu_);
    return changed_.wait_for(lock, kTcpTestWait, [&] { return done(static_cast<const std::vector<TcpSeen>&>(seen_)); });
  }
  // The bytes received for one socket so far.
  // (from call `from` on: a closed socket's number may come back for a new
  // connection).
  static std::string Bytes(const std::vector<TcpSeen>& seen, uint32_t sock, size_t from = 0) {
    std::string out;
    for (size_t i = from; i < seen.size(); ++i) {
      if (seen[i].sock == sock && seen[i].len > 0) out += seen[i].data;
    }
    return out;
  }
  // The calls with a length of 0 or less for one socket.
  static size_t Ends(const std::vector<TcpSeen>& seen, uint32_t sock) {
    size_t n = 0;
    for (const TcpSeen& s : seen) n += s.sock == sock && s.len <= 0;
    return n;
  }
  bool WaitBytes(uint32_t sock, const std::string& want, size_t from = 0) {
    return WaitUntil([&](const std::vector<TcpSeen>& seen) { return Bytes(seen, sock, from) == want; });
  }
  size_t Size() {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_.size();
  }
  bool WaitEnd(uint32_t sock) {
    return WaitUntil([&](const std::vector<TcpSeen>& seen) { return Ends(seen, sock) > 0; });
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mu_);
    seen_.clear();
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<TcpSeen> seen_;
};

TcpSeenLog& TcpLog() {
  static TcpSeenLog log;
  return log;
}

void TcpRecordData(uint32_t sock, uint32_t session, uint8_t* data, int32_t len) {
  TcpLog().Add({sock, session, len > 0 ? std::string(reinterpret_cast<char*>(data), static_cast<size_t>(len)) : "",
                len});
}

// A second callback, marking what it saw, for the order of commands.
void TcpRecordDataMarked(uint32_t sock, uint32_t session, uint8_t* data, int32_t len) {
  TcpRecordData(sock, session + 1000, data, len);
}

// A listener on a loopback address (IPv4 or IPv6) at a port the kernel picks.
class TcpTestListener {
 public:
  explicit TcpTestListener(int family = AF_INET)
      : held_(zurtest::PortUse::kListening, 0, 64, family == AF_INET6 ? "::1" : "127.0.0.1") {}

  uint16_t port() const { return held_.port(); }
  // The next connection (its reads bounded), -1 when none came in time.
  int Accept() const {
    pollfd p{held_.fd(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kTcpTestWait).count())) != 1) return -1;
    const int c = ::accept4(held_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    timeval limit{5, 0};
    if (c >= 0) ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return c;
  }

 private:
  zurtest::HeldPort held_;
};

// The peer's end of a connection, closed with the object.
class TcpPeer {
 public:
  explicit TcpPeer(int fd = -1) : fd_(fd) {}
  ~TcpPeer() { Close(); }
  TcpPeer(TcpPeer&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  TcpPeer& operator=(TcpPeer&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  int fd() const { return fd_; }
  bool Send(const std::string& data) const {
    return ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
  }
  // Reads exactly n bytes (bounded by the read limit); what came.
  std::string Read(size_t n) const {
    std::string in;
    char buf[65536];
    while (in.size() < n) {
      const ssize_t got = ::recv(fd_, buf, std::min(sizeof buf, n - in.size()), 0);
      if (got <= 0) break;
      in.append(buf, static_cast<size_t>(got));
    }
    return in;
  }
  // True when the other side has closed (end of stream within the limit).
  bool SeesEnd() const {
    char c;
    const ssize_t n = ::recv(fd_, &c, 1, 0);
    return n == 0 || (n < 0 && errno == ECONNRESET);
  }
  // Closes with a reset in place of the orderly end.
  void Reset() {
    const linger l{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    Close();
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

uint32_t TcpLoopback4() { return htonl(INADDR_LOOPBACK); }

class TcpSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TcpLog().Clear();
    ASSERT_EQ(TcpSocketInit(1), 1);
    ASSERT_EQ(TcpSetCallBack({nullptr, &TcpRecordData}), 1);
  }
  void TearDown() override { EXPECT_EQ(TcpSocketClean(1), 1); }

  // Connects to the listener (IPv4 loopback) and accepts the peer's end.
  uint32_t Connect(const TcpTestListener& listener, TcpPeer* peer, uint32_t session = 0) {
    const uint32_t sock = TcpConnect(TcpLoopback4(), listener.port(), session, "", 1);
    if (sock != 0) *peer = TcpPeer(listener.Accept());
    return sock;
  }
};

// The peer's end, plain or by a reset: one callback with a length of 0 or
// less, and the entry is free; the descriptor is closed at the owner's
// disconnect; a later connection still works, and the first socket gets
// nothing more.
TEST_F(TcpSocketTest, PeerCloseGivesOneEndCallbackAndFreesTheEntry) {
  struct Row {
    const char* name;
    bool reset;
  };
  for (const Row& row : {Row{"orderly close", false}, Row{"reset", true}}) {
    SCOPED_TRACE(row.name);
    TcpLog().Clear();
    TcpTestListener listener;
    TcpPeer peer;
    const uint32_t sock = Connect(listener, &peer, 5);
    ASSERT_NE(sock, 0u);
    ASSERT_GE(peer.fd(), 0);
    ASSERT_TRUE(peer.Send("abc"));
    ASSERT_TRUE(TcpLog().WaitBytes(sock, "abc"));
    EXPECT_TRUE(TcpNodeListed(sock));
    EXPECT_EQ(TcpNodeCount(), 1u);

    row.reset ? peer.Reset() : peer.Close();
    ASSERT_TRUE(TcpLog().WaitEnd(sock));
    EXPECT_FALSE(TcpNodeListed(sock));
    EXPECT_EQ(TcpNodeCount(), 0u);
    // The descriptor stays open, shut down, until its owner disconnects:
    // sends fail instead of reaching another file of the same number.
    EXPECT_NE(::fcntl(static_cast<int>(sock), F_GETFD), -1);
    EXPECT_EQ(TcpSendAll(sock, "late", 4, 1000), 0u);
    EXPECT_EQ(TcpDisconnect(sock), 1);
    EXPECT_EQ(::fcntl(static_cast<int>(sock), F_GETFD), -1);

    // A marker on another connection (its socket may reuse the number):
    // everything for the first socket was handed over before it.
    const size_t before = TcpLog().Size();
    TcpPeer other;
    const uint32_t next = Connect(listener, &other);
    ASSERT_NE(next, 0u);
    ASSERT_TRUE(other.Send("next"));
    ASSERT_TRUE(TcpLog().WaitBytes(next, "next", before));
    const std::vector<TcpSeen> seen = TcpLog().All();
    EXPECT_EQ(TcpSeenLog::Ends(seen, sock), 1u);
    for (const TcpSeen& s : seen) {
      if (s.sock == sock && s.len <= 0) {
        EXPECT_EQ(s.session, 5u);
        EXPECT_EQ(s.len, row.reset ? -1 : 0);
      }
    }
    EXPECT_EQ(TcpDisconnect(next), 1);
    EXPECT_TRUE(other.SeesEnd());
  }
}

// A connect that fails returns 0 and leaves the list as it was.
TEST_F(TcpSocketTest, FailedConnectGivesZeroAndLeavesTheListUnchanged) {
  TcpTestListener listener;
  TcpPeer kept;
  const uint32_t listed = Connect(listener, &kept);
  ASSERT_NE(listed, 0u);
  zurtest::HeldPort refusing(zurtest::PortUse::kBoundOnly);
  ASSERT_NE(refusing.port(), 0);
  // An IPv6 port bound only, so that connects to it are refused.
  zurtest::HeldPort bound6(zurtest::PortUse::kBoundOnly, 0, 1, "::1");
  const uint16_t refusing6 = bound6.port();
  ASSERT_NE(refusing6, 0);

  struct Row {
    const char* name;
    uint16_t port;
    const char* ipv6;
    int is_ipv4;
  };
  const Row rows[] = {
      {"IPv4 closed port", refusing.port(), "", 1},
      {"IPv6 closed port", refusing6, "::1", 0},
      {"IPv6 text that is no address", listener.port(), "127.0.0.1", 0},
      {"IPv6 without a text", listener.port(), nullptr, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TcpConnect(TcpLoopback4(), row.port, 0, row.ipv6, row.is_ipv4), 0u);
    EXPECT_EQ(TcpNodeCount(), 1u);
    EXPECT_TRUE(TcpNodeListed(listed));
  }
  bound6.Release();
  // The listed socket still works.
  ASSERT_TRUE(kept.Send("still"));
  EXPECT_TRUE(TcpLog().WaitBytes(listed, "still"));
}

// A peer that never answers the connect: it ends, with 0, when its limit of
// platform time has passed, not before.
TEST_F(TcpSocketTest, ConnectToASilentPeerEndsAtItsLimit) {
  zurtest::SilentPort silent("127.0.0.1", 0);
  ASSERT_TRUE(silent.filled()) << "the listener's queue could not be filled";
  ZurManualClock clock;
  auto connect = std::async(std::launch::async, [&] {
    return TcpConnect(TcpLoopback4(), silent.port(), 0, "", 1);
  });
  ASSERT_TRUE(ZurClockWaitForWaiters(1, 5000));
  EXPECT_EQ(connect.wait_for(0s), std::future_status::timeout);
  ZurClockAdvance(kTcpConnectTimeoutMs);
  ASSERT_EQ(connect.wait_for(kTcpTestWait), std::future_status::ready);
  EXPECT_EQ(connect.get(), 0u);
  EXPECT_EQ(TcpNodeCount(), 0u);
}

// TcpSend: one send, nothing at all for a length of 0 or above 32768.
TEST_F(TcpSocketTest, TcpSendRefusesEmptyAndOversizedBuffers) {
  TcpTestListener listener;
  TcpPeer peer;
  const uint32_t sock = Connect(listener, &peer);
  ASSERT_NE(sock, 0u);
  const std::string big(kTcpSendMax + 1, 'x');
  struct Row {
    const char* name;
    uint32_t len;
    int32_t result;
  };
  const Row rows[] = {
      {"empty", 0, 0},
      {"one past the limit", kTcpSendMax + 1, 0},
      {"one byte", 1, 1},
      {"the limit", kTcpSendMax, static_cast<int32_t>(kTcpSendMax)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string data = big.substr(0, row.len);
    if (!data.empty()) data[0] = 'M';  // the marker of this row's bytes
    EXPECT_EQ(TcpSend(sock, data.data(), row.len), row.result);
    // A refused buffer sent nothing: the next bytes the peer reads are the
    // marker sent after it.
    ASSERT_EQ(TcpSend(sock, "|", 1), 1);
    const std::string got = peer.Read(static_cast<size_t>(row.result) + 1);
    EXPECT_EQ(got, data.substr(0, static_cast<size_t>(row.result)) + "|");
  }
}

// TcpSendAll writes a buffer many times the socket's send buffer (so one
// send never takes it whole) while the peer reads: every byte arrives, in
// order.
TEST_F(TcpSocketTest, TcpSendAllContinuesShortWrites) {
  TcpTestListener listener;
  TcpPeer peer;
  const uint32_t sock = Connect(listener, &peer);
  ASSERT_NE(sock, 0u);
  std::string data(8 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
  auto reader = std::async(std::launch::async, [&] { return peer.Read(data.size()); });
  EXPECT_EQ(TcpSendAll(sock, data.data(), static_cast<uint32_t>(data.size()), 20000),
            static_cast<uint32_t>(data.size()));
  ASSERT_EQ(reader.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(reader.get() == data);
}

// TcpSendAll to a peer that reads nothing gives up once its time-out of
// platform time has passed, with the count it wrote.
TEST_F(TcpSocketTest, TcpSendAllGivesUpAfterItsTimeOut) {
  TcpTestListener listener;
  TcpPeer peer;
  const uint32_t sock = Connect(listener, &peer);
  ASSERT_NE(sock, 0u);
  const std::string data(8 << 20, 'z');
  ZurManualClock clock;
  auto send = std::async(std::launch::async, [&] {
    return TcpSendAll(sock, data.data(), static_cast<uint32_t>(data.size()), 3000);
  });
  ASSERT_TRUE(ZurClockWaitForWaiters(1, 5000));
  EXPECT_EQ(send.wait_for(0s), std::future_status::timeout);
  ZurClockAdvance(3000);
  ASSERT_EQ(send.wait_for(kTcpTestWait), std::future_status::ready);
  const uint32_t written = send.get();
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, data.size());
}

// Two connections: each callback names its socket and session.
TEST_F(TcpSocketTest, DataOfTwoSocketsReachTheCallbackWithTheirSocket) {
  TcpTestListener listener;
  TcpPeer peer1;
  TcpPeer peer2;
  const uint32_t sock1 = Connect(listener, &peer1, 7);
  const uint32_t sock2 = Connect(listener, &peer2, 9);
  ASSERT_NE(sock1, 0u);
  ASSERT_NE(sock2, 0u);
  ASSERT_NE(sock1, sock2);
  EXPECT_EQ(TcpNodeCount(), 2u);
  ASSERT_TRUE(peer2.Send("second"));
  ASSERT_TRUE(peer1.Send("first"));
  ASSERT_TRUE(TcpLog().WaitBytes(sock1, "first"));
  ASSERT_TRUE(TcpLog().WaitBytes(sock2, "second"));
  for (const TcpSeen& s : TcpLog().All()) EXPECT_EQ(s.session, s.sock == sock1 ? 7u : 9u);
}

// TcpDisconnect: the receive task closes the socket (the peer sees the end),
// frees the entry and calls no callback for it.
TEST_F(TcpSocketTest, DisconnectClosesTheSocket) {
  TcpTestListener listener;
  TcpPeer peer;
  TcpPeer other;
  const uint32_t sock = Connect(listener, &peer);
  const uint32_t marker = Connect(listener, &other);
  ASSERT_NE(sock, 0u);
  ASSERT_NE(marker, 0u);
  EXPECT_EQ(TcpDisconnect(sock), 1);
  EXPECT_TRUE(peer.SeesEnd());
  ASSERT_TRUE(other.Send("m"));
  ASSERT_TRUE(TcpLog().WaitBytes(marker, "m"));
  EXPECT_FALSE(TcpNodeListed(sock));
  EXPECT_EQ(TcpNodeCount(), 1u);
  EXPECT_EQ(TcpSeenLog::Ends(TcpLog().All(), sock), 0u);
}

// Shut for writing: the peer sees the end, the socket stays listed and
// readable until the peer closes.
TEST_F(TcpSocketTest, ShutdownWriteKeepsReadingUntilThePeerCloses) {
  TcpTestListener listener;
  TcpPeer peer;
  const uint32_t sock = Connect(listener, &peer);
  ASSERT_NE(sock, 0u);
  EXPECT_EQ(TcpShutdownWrite(sock), 1);
  EXPECT_TRUE(peer.SeesEnd());
  EXPECT_TRUE(TcpNodeListed(sock));
  ASSERT_TRUE(peer.Send("late answer"));
  ASSERT_TRUE(TcpLog().WaitBytes(sock, "late answer"));
  peer.Close();
  ASSERT_TRUE(TcpLog().WaitEnd(sock));
  EXPECT_FALSE(TcpNodeListed(sock));
}

// An IPv6 connection on ::1, both ways.
TEST_F(TcpSocketTest, Ipv6OnLoopback) {
  TcpTestListener listener(AF_INET6);
  ASSERT_NE(listener.port(), 0);
  const uint32_t sock = TcpConnect(0, listener.port(), 3, "::1", 0);
  ASSERT_NE(sock, 0u);
  TcpPeer peer(listener.Accept());
  ASSERT_GE(peer.fd(), 0);
  EXPECT_TRUE(TcpNodeListed(sock));
  ASSERT_EQ(TcpSendAll(sock, "hello6", 6, 1000), 6u);
  EXPECT_EQ(peer.Read(6), "hello6");
  ASSERT_TRUE(peer.Send("back6"));
  ASSERT_TRUE(TcpLog().WaitBytes(sock, "back6"));
  peer.Close();
  ASSERT_TRUE(TcpLog().WaitEnd(sock));
  EXPECT_EQ(TcpNodeCount(), 0u);
}

// Commands act in the order they were sent: the later callback is the one
// installed, and a burst of adds and removes leaves an empty list.
TEST_F(TcpSocketTest, CommandsActInOrder) {
  ASSERT_EQ(TcpSetCallBack({nullptr, &TcpRecordData}), 1);
  ASSERT_EQ(TcpSetCallBack({nullptr, &TcpRecordDataMarked}), 1);
  TcpTestListener listener;
  std::vector<TcpPeer> peers(16);
  std::vector<uint32_t> socks;
  for (TcpPeer& peer : peers) {
    socks.push_back(Connect(listener, &peer, 1));
    ASSERT_NE(socks.back(), 0u);
  }
  ASSERT_TRUE(peers[3].Send("x"));
  ASSERT_TRUE(TcpLog().WaitBytes(socks[3], "x"));
  EXPECT_EQ(TcpLog().All().front().session, 1001u);  // the marked callback's
  for (uint32_t sock : socks) EXPECT_EQ(TcpDisconnect(sock), 1);
  for (TcpPeer& peer : peers) EXPECT_TRUE(peer.SeesEnd());
  EXPECT_EQ(TcpNodeCount(), 0u);
}

// A second init does nothing and returns 1; after a clean the layer starts
// again and works.
TEST_F(TcpSocketTest, InitTwiceAndAgainAfterClean) {
  EXPECT_EQ(TcpSocketInit(1), 1);
  TcpTestListener listener;
  TcpPeer peer;
  uint32_t sock = Connect(listener, &peer);
  ASSERT_NE(sock, 0u);
  EXPECT_EQ(TcpNodeCount(), 1u);
  ASSERT_EQ(TcpSocketClean(1), 1);
  EXPECT_TRUE(peer.SeesEnd());
  EXPECT_EQ(TcpNodeCount(), 0u);

  ASSERT_EQ(TcpSocketInit(1), 1);
  ASSERT_EQ(TcpSetCallBack({nullptr, &TcpRecordData}), 1);
  TcpPeer again;
  sock = Connect(listener, &again);
  ASSERT_NE(sock, 0u);
  ASSERT_TRUE(again.Send("again"));
  EXPECT_TRUE(TcpLog().WaitBytes(sock, "again"));
}

// Without the layer: clean returns 1 and does nothing; no command goes out.
TEST(TcpSocketIdleTest, CleanWhenNotInitialisedReturnsOne) {
  EXPECT_EQ(TcpSocketClean(0), 1);
  EXPECT_EQ(TcpSocketClean(1), 1);
  EXPECT_EQ(TcpSendCtlMsg(SOCK_EXIT, nullptr, 0), 0);
  EXPECT_EQ(TcpSetCallBack({nullptr, &TcpRecordData}), 0);
  EXPECT_EQ(TcpDisconnect(9), 0);
}

// The control datagram's payload limit.
TEST_F(TcpSocketTest, ControlPayloadLimit) {
  const std::vector<uint8_t> payload(kTcpCtlPayloadMax + 1, 0);
  EXPECT_EQ(TcpSendCtlMsg(99, payload.data(), static_cast<int32_t>(kTcpCtlPayloadMax)), 1);  // read and ignored
  EXPECT_EQ(TcpSendCtlMsg(99, payload.data(), static_cast<int32_t>(kTcpCtlPayloadMax + 1)), 0);
  EXPECT_EQ(TcpSendCtlMsg(99, nullptr, -1), 0);
}

// Blocks the receive task inside the callback (in a read of a pipe that
// nobody writes) until the task is cancelled there. Entering and leaving are
// told under a lock, so that the test's later steps are ordered after what
// the task did.
struct TcpStuckCallback {
  std::mutex mu;
  std::condition_variable changed;
  bool entered = false;
  bool left = false;
  int release[2] = {-1, -1};

  void Set(bool TcpStuckCallback::*flag) {
    // Told under the lock: the waiter may go on to destroy the object.
    std::lock_guard<std::mutex> lock(mu);
    this->*flag = true;
    changed.notify_all();
  }
  bool Wait(bool TcpStuckCallback::*flag) {
    std::unique_lock<std::mutex> lock(mu);
    return changed.wait_for(lock, kTcpTestWait, [&] { return this->*flag; });
  }
};
TcpStuckCallback g_tcpStuck;

struct TcpLeaveSignal {
  ~TcpLeaveSignal() { g_tcpStuck.Set(&TcpStuckCallback::left); }
};

void TcpBlockInCallback(uint32_t, uint32_t, uint8_t*, int32_t) {
  TcpLeaveSignal leave;
  g_tcpStuck.Set(&TcpStuckCallback::entered);
  char c;
  (void)!::read(g_tcpStuck.release[0], &c, 1);  // a cancellation point
}

// TcpSocketClean ends the task: at once when the task is free (no platform
// time passes), or, with the task stuck in a callback, by cancelling it once
// its limit has passed.
TEST(TcpSocketCleanTest, CleanEndsTheTaskWithinItsLimit) {
  for (const bool stuck : {false, true}) {
    SCOPED_TRACE(stuck ? "task stuck in a callback" : "task free");
    g_tcpStuck.entered = false;
    g_tcpStuck.left = false;
    ASSERT_EQ(::pipe2(g_tcpStuck.release, O_CLOEXEC), 0);
    ASSERT_EQ(TcpSocketInit(0), 1);
    ASSERT_EQ(TcpSetCallBack({nullptr, &TcpBlockInCallback}), 1);
    TcpTestListener listener;
    const uint32_t sock = TcpConnect(TcpLoopback4(), listener.port(), 0, "", 1);
    ASSERT_NE(sock, 0u);
    TcpPeer peer(listener.Accept());
    if (stuck) {
      ASSERT_TRUE(peer.Send("s"));
      ASSERT_TRUE(g_tcpStuck.Wait(&TcpStuckCallback::entered));
    }
    {
      ZurManualClock clock;
      auto clean = std::async(std::launch::async, [] { return TcpSocketClean(0); });
      if (stuck) {
        ASSERT_TRUE(ZurClockWaitForWaiters(1, 5000));
        EXPECT_EQ(clean.wait_for(0s), std::future_status::timeout);
        ZurClockAdvance(kTcpExitWaitMs);
      }
      ASSERT_EQ(clean.wait_for(kTcpTestWait), std::future_status::ready);
      EXPECT_EQ(clean.get(), 1);
    }
    if (stuck) {
      // Cancelled inside the callback: it was left by unwinding, never by a
      // return (nothing was released).
      EXPECT_TRUE(g_tcpStuck.Wait(&TcpStuckCallback::left));
      ::close(static_cast<int>(sock));  // the cancelled task left it open
    } else {
      EXPECT_TRUE(peer.SeesEnd());
    }
    EXPECT_EQ(TcpNodeCount(), 0u);
    ::close(g_tcpStuck.release[0]);
    ::close(g_tcpStuck.release[1]);
  }
}

}  // namespace
