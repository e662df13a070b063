// Two platforms over a loopback node: the parent test process and a forked
// child that brings up its own platform. Plus plain-socket peers: a frame fed
// byte by byte, refused and bad frames, and a silent peer dropped by the
// heartbeat on the virtual clock.

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "node_platform_fixture.h"
#include "zur/clock.h"
#include "zur/pool.h"
#include "zur/timer.h"

namespace {

using namespace nodetest;

constexpr uint32_t kPosts = 10000;
constexpr uint32_t kRaws = 100;

std::atomic<uint32_t> g_acceptedNode{0};
std::atomic<uint16_t> g_acceptApp{kTestApp};

int AcceptCb(uint32_t node, uint16_t* app, uint32_t /*ip*/, uint16_t /*port*/) {
  g_acceptedNode.store(node);
  *app = g_acceptApp.load();
  return 1;
}

int RefuseCb(uint32_t /*node*/, uint16_t* /*app*/, uint32_t /*ip*/, uint16_t /*port*/) { return 0; }

// Posts kPosts sequence messages and kRaws raw frames to the test
// application behind node. Retries a refused post for a while.
bool SendTraffic(uint32_t node) {
  for (uint32_t seq = 0; seq < kPosts; ++seq) {
    int tries = 0;
    while (ZurPost(kTestIid, kEvSeq, &seq, sizeof(seq), node, ZurMakeIID(0, CINSTANCE_ALIAS), 0,
                   2000) != 0) {
      if (++tries > 100) return false;
      usleep(1000);
    }
  }
  std::vector<uint8_t> buf;
  buf.reserve(1);  // a valid pointer for the empty frame too
  for (uint32_t i = 0; i < kRaws; ++i) {
    buf.resize(RawLen(i));
    for (uint32_t p = 0; p < buf.size(); ++p) buf[p] = RawByte(i, p);
    if (ZurPostRaw(static_cast<int32_t>(node), buf.data(), static_cast<uint32_t>(buf.size())) != 0) {
      return false;
    }
  }
  return true;
}

// The child process: its own platform, connects to the parent, sends its
// traffic, reports what it received and waits to be killed.
[[noreturn]] void ChildMain(int portPipe) {
  uint16_t port = 0;
  if (read(portPipe, &port, sizeof(port)) != sizeof(port)) _exit(2);
  if (!StartPlatform()) _exit(3);
  uint32_t node = ZurConnectTcpNode(htonl(INADDR_LOOPBACK), port, 10, 3, 2000, nullptr, kTestApp);
  if (node == 0) _exit(4);
  if (!SendTraffic(node)) _exit(5);
  Inbox& in = TheInbox();
  in.WaitFor([](Inbox& i) { return i.posts >= kPosts && i.raws >= kRaws; }, 20000);
  uint32_t report[3];
  report[2] = EchoOver(node) ? 1 : 0;
  {
    std::lock_guard<std::mutex> lock(in.mu);
    report[0] = in.outOfOrder ? 0 : in.posts;
    report[1] = in.rawBad ? 0 : in.raws;
  }
  // The parent sees a lost report as a missing one.
  (void)ZurPost(kTestIid, kEvDone, report, sizeof(report), node, ZurMakeIID(0, CINSTANCE_ALIAS), 0,
                2000);
  for (;;) pause();
}

TEST(NodeLoopback, TwoProcessesExchangeAndKillDisconnects) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[1]);
    ChildMain(fds[0]);
  }
  close(fds[0]);
  // The child never ends by itself: whatever happens, it goes.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
      if (ZurIsInitialized()) StopPlatform();
    }
  } reaper{child};
  ASSERT_TRUE(StartPlatform());
  int lsock = ZurCreateTcpNode(0, 0, true, &AcceptCb);  // loopback, ephemeral port
  ASSERT_GE(lsock, 0);
  uint16_t port = LocalPort(lsock);
  ASSERT_EQ(write(fds[1], &port, sizeof(port)), static_cast<ssize_t>(sizeof(port)));
  close(fds[1]);

  ASSERT_TRUE(Eventually([] { return g_acceptedNode.load() != 0; }, 5000));
  uint32_t node = g_acceptedNode.load();
  ASSERT_EQ(ZurNodeDiscCBReg(node, kTestApp, 1), 0);
  ASSERT_TRUE(SendTraffic(node));
  EXPECT_TRUE(EchoOver(node));  // a synchronous send answered across the node

  Inbox& in = TheInbox();
  EXPECT_TRUE(in.WaitFor([](Inbox& i) { return i.posts >= kPosts && i.raws >= kRaws && i.peerDone; },
                         30000));
  {
    std::lock_guard<std::mutex> lock(in.mu);
    EXPECT_EQ(in.posts, kPosts);
    EXPECT_FALSE(in.outOfOrder);
    EXPECT_EQ(in.raws, kRaws);
    EXPECT_FALSE(in.rawBad);
    EXPECT_EQ(in.rawNode, node);  // raw frames name the node they came from
    EXPECT_EQ(in.peerPosts, kPosts);
    EXPECT_EQ(in.peerRaws, kRaws);
    EXPECT_EQ(in.peerEcho, 1u);
  }

  uint16_t recvFail = Locked(g_tNodeMan.stats.wDiscRecv);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  reaper.pid = 0;
  EXPECT_TRUE(in.WaitFor(
      [node](Inbox& i) { return !i.disconnects.empty() && i.disconnects.back() == node; }, 5000));
  EXPECT_TRUE(Eventually([node] { return ZurIsValidTcpNode(node) == 0; }, 5000));
  EXPECT_EQ(Locked(g_tNodeMan.stats.wDiscRecv), recvFail + 1);  // ended by the failed read
}

TNodeEntry& Entry(uint32_t node) { return g_tNodeMan.ptNodes[node - 1]; }

class NodePeer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartPlatform());
    g_acceptedNode.store(0);
    g_acceptApp.store(kTestApp);
    CaptureLog(true);
  }
  void TearDown() override {
    CaptureLog(false);
    if (peer_ >= 0) close(peer_);
    StopPlatform();
  }
  // Listens on loopback, connects a plain socket, returns the node id.
  uint32_t ConnectPeer(cb_setappid cb = &AcceptCb) {
    int lsock = ZurCreateTcpNode(0, 0, true, cb);
    EXPECT_GE(lsock, 0);
    peer_ = PlainConnect(LocalPort(lsock));
    EXPECT_GE(peer_, 0);
    EXPECT_TRUE(Eventually([] { return g_acceptedNode.load() != 0; }, 5000));
    return g_acceptedNode.load();
  }
  // True when the peer sees the connection end (within ms); what arrives
  // before (heartbeat probes) is read and dropped.
  bool PeerClosed(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{peer_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[512];
      if (recv(peer_, buf, sizeof(buf), 0) <= 0) return true;
    }
    return false;
  }
  int peer_ = -1;
};

TEST_F(NodePeer, FrameFedByteByByteIsDelivered) {
  uint32_t node = ConnectPeer();
  // A platform message, an empty raw frame and the start of a second raw
  // frame, one byte per send.
  std::vector<uint8_t> f = Frame(kTestIid, kEvText, "hello");
  std::vector<uint8_t> raw(2 * kRawHeadLen);
  RawHeadToWire(RawLen(0), raw.data());
  RawHeadToWire(RawLen(1), raw.data() + kRawHeadLen);
  for (uint32_t p = 0; p < RawLen(1); ++p) raw.push_back(RawByte(1, p));
  const size_t split = 2 * kRawHeadLen + 9;
  f.insert(f.end(), raw.begin(), raw.begin() + split);
  for (uint8_t b : f) {
    ASSERT_TRUE(SendAll(peer_, &b, 1));
    usleep(300);
  }
  Inbox& in = TheInbox();
  ASSERT_TRUE(in.WaitFor([](Inbox& i) { return !i.texts.empty() && i.raws == 1; }, 5000));
  EXPECT_EQ(in.texts[0], "hello");
  EXPECT_EQ(in.textNodes[0], node);  // the receiver's id for the sender
  ASSERT_TRUE(SendAll(peer_, raw.data() + split, raw.size() - split));
  ASSERT_TRUE(in.WaitFor([](Inbox& i) { return i.raws == 2; }, 5000));
  EXPECT_FALSE(in.rawBad);
  EXPECT_EQ(in.rawNode, node);
  EXPECT_EQ(ZurIsValidTcpNode(node), 1);
}

TEST_F(NodePeer, RemoteQuitIsRefusedAndTheNodeStays) {
  uint32_t node = ConnectPeer();
  std::vector<uint8_t> quit = Frame(ZurMakeIID(kTestApp, 0), ZUR_QUIT, "");
  std::vector<uint8_t> text = Frame(kTestIid, kEvText, "still here");
  ASSERT_TRUE(SendAll(peer_, quit.data(), quit.size()));
  ASSERT_TRUE(SendAll(peer_, text.data(), text.size()));
  Inbox& in = TheInbox();
  ASSERT_TRUE(in.WaitFor([](Inbox& i) { return !i.texts.empty(); }, 5000));
  EXPECT_EQ(in.texts.back(), "still here");
  uint8_t prio = 0;
  EXPECT_EQ(ZurGetAppPriority(kTestApp, &prio), 1);  // the application still runs
  EXPECT_EQ(ZurIsValidTcpNode(node), 1);
}

TEST_F(NodePeer, RawFrameWithoutApplicationIsDroppedAndTheNodeStays) {
  g_acceptApp.store(0);
  uint32_t node = ConnectPeer();
  std::vector<uint8_t> raw(kRawHeadLen);
  RawHeadToWire(4, raw.data());
  raw.insert(raw.end(), {1, 2, 3, 4});
  std::vector<uint8_t> text = Frame(kTestIid, kEvText, "after raw");
  ASSERT_TRUE(SendAll(peer_, raw.data(), raw.size()));
  ASSERT_TRUE(SendAll(peer_, text.data(), text.size()));
  Inbox& in = TheInbox();
  ASSERT_TRUE(in.WaitFor([](Inbox& i) { return !i.texts.empty(); }, 5000));
  EXPECT_EQ(in.raws, 0u);
  EXPECT_EQ(ZurIsValidTcpNode(node), 1);
}

TEST_F(NodePeer, ReplyIsTakenOnlyFromTheAskedNode) {
  uint32_t asked = ConnectPeer();
  int askedPeer = peer_;
  g_acceptedNode.store(0);
  uint32_t other = ConnectPeer();
  ASSERT_NE(other, asked);
  int otherPeer = peer_;
  char buf[16] = {};
  int rc = -1;
  std::thread sender([&] {
    uint16_t len = 0;
    rc = ZurSend(kTestIid, kEvEcho, "q", 1, asked, ZurMakeIID(0, CINSTANCE_ALIAS), 0, buf,
                 sizeof(buf), &len, 5000);
  });
  // The asked peer reads the request and learns its tag.
  NodeRx rx{};
  CMessage* req = nullptr;
  while (req == nullptr) {
    pollfd p{askedPeer, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 5000), 0);
    ssize_t n = recv(askedPeer, NodeRxDst(&rx), NodeRxWant(&rx), 0);
    ASSERT_GT(n, 0);
    const char* why = "";
    NodeRxAdvance(&rx, static_cast<uint32_t>(n), &req, &why);
    if (req != nullptr && req->event != kEvEcho) {  // a heartbeat probe, not ours
      ZurFreeMem(req);
      req = nullptr;
    }
  }
  uint16_t tag = req->synctag;
  EXPECT_EQ(req->type, ZUR_MSGTYPE_GSYNC);
  ZurFreeMem(req);
  auto replyFrame = [tag](const std::string& text) {
    std::vector<uint8_t> f = Frame(ZurMakeIID(0, CINSTANCE_ALIAS), ZUR_SYNCACK_EVENT, text,
                                   ZUR_MSGTYPE_GSYNCACK);
    f[32] = static_cast<uint8_t>(tag >> 8);  // the request tag
    f[33] = static_cast<uint8_t>(tag);
    return f;
  };
  // Another node answers first, with the right tag: not taken.
  std::vector<uint8_t> forged = replyFrame("forged");
  ASSERT_TRUE(SendAll(otherPeer, forged.data(), forged.size()));
  usleep(50000);
  std::vector<uint8_t> real = replyFrame("real");
  ASSERT_TRUE(SendAll(askedPeer, real.data(), real.size()));
  sender.join();
  EXPECT_EQ(rc, ZUR_SEND_OK);
  EXPECT_STREQ(buf, "real");
  close(askedPeer);
  EXPECT_EQ(ZurIsValidTcpNode(other), 1);
}

TEST_F(NodePeer, NodeOnADescriptorAbove1024IsRead) {
  rlimit lim{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
  if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < 1200) GTEST_SKIP() << "fd limit too low";
  rlimit raised = lim;
  if (raised.rlim_cur != RLIM_INFINITY && raised.rlim_cur < 1200) raised.rlim_cur = 1200;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
  // Take the low descriptor numbers so the accepted node gets a high one.
  std::vector<int> fillers;
  for (int fd = dup(0); fd >= 0 && fd < 1100; fd = dup(0)) fillers.push_back(fd);
  uint32_t node = ConnectPeer();
  for (int fd : fillers) close(fd);
  int32_t sock = -1;
  ASSERT_EQ(NodeSockGet(node, &sock), 1);
  EXPECT_GE(sock, 1024);
  std::vector<uint8_t> text = Frame(kTestIid, kEvText, "high");
  ASSERT_TRUE(SendAll(peer_, text.data(), text.size()));
  Inbox& in = TheInbox();
  EXPECT_TRUE(in.WaitFor([](Inbox& i) { return !i.texts.empty(); }, 5000));
  setrlimit(RLIMIT_NOFILE, &lim);
}

TEST_F(NodePeer, BadFramesCloseTheNode) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> tooLong(kRawHeadLen);
  RawHeadToWire(ZUR_RAW_FRAME_MAX + 1, tooLong.data());
  const Case cases[] = {
      {"raw frame above the limit", tooLong},
      {"platform frame claiming the raw type", Frame(kTestIid, kEvText, "x", ZUR_MSGTYPE_RAW)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_acceptedNode.store(0);
    uint32_t node = ConnectPeer();
    ASSERT_NE(node, 0u);
    uint16_t recvFail = Locked(g_tNodeMan.stats.wDiscRecv);
    ASSERT_TRUE(SendAll(peer_, c.bytes.data(), c.bytes.size()));
    EXPECT_TRUE(PeerClosed(5000));
    EXPECT_TRUE(Eventually([node] { return ZurIsValidTcpNode(node) == 0; }, 5000));
    EXPECT_EQ(Locked(g_tNodeMan.stats.wDiscRecv), recvFail + 1);
    close(peer_);
    peer_ = -1;
  }
}

TEST_F(NodePeer, RefusingAcceptCallbackClosesTheNode) {
  int lsock = ZurCreateTcpNode(0, 0, true, &RefuseCb);
  ASSERT_GE(lsock, 0);
  peer_ = PlainConnect(LocalPort(lsock));
  ASSERT_GE(peer_, 0);
  EXPECT_TRUE(PeerClosed(5000));
  EXPECT_EQ(ZurCloseTcpNode(lsock), 1);
  EXPECT_EQ(ZurCloseTcpNode(lsock), 0);
}

TEST_F(NodePeer, ListeningNodeBindsLoopbackUnlessAllowed) {
  int lsock = ZurCreateTcpNode(0, 0, true, nullptr);
  ASSERT_GE(lsock, 0);
  sockaddr_in a{};
  socklen_t len = sizeof(a);
  ASSERT_EQ(getsockname(lsock, reinterpret_cast<sockaddr*>(&a), &len), 0);
  EXPECT_EQ(a.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  ZurSetNodeListenAny(1);
  int anySock = ZurCreateTcpNode(0, 0, true, nullptr);
  ZurSetNodeListenAny(0);
  ASSERT_GE(anySock, 0);
  ASSERT_EQ(getsockname(anySock, reinterpret_cast<sockaddr*>(&a), &len), 0);
  EXPECT_EQ(a.sin_addr.s_addr, htonl(INADDR_ANY));
}

TEST_F(NodePeer, Ipv6NodeOnLoopback) {
  TZurNetAddr any{};
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&any);
  in6->sin6_family = AF_INET6;
  in6->sin6_addr = in6addr_any;
  int lsock = ZurNetCreateTcpNode(true, nullptr, any);
  if (lsock < 0) GTEST_SKIP() << "no IPv6 loopback here";
  TZurNetAddr bound{};
  socklen_t len = sizeof(bound);
  ASSERT_EQ(getsockname(lsock, reinterpret_cast<sockaddr*>(&bound), &len), 0);
  EXPECT_EQ(memcmp(&reinterpret_cast<sockaddr_in6*>(&bound)->sin6_addr, &in6addr_loopback, 16), 0);
  TZurNetAddr local{};
  uint32_t node = ZurNetConnectTcpNode(10, 3, 2000, &local, 0, bound);
  ASSERT_NE(node, 0u);
  EXPECT_EQ(local.ss_family, AF_INET6);
  EXPECT_EQ(ZurNodeIpGet(node), 0u);  // not IPv4
  TZurNodeAddr na{};
  EXPECT_EQ(ZurGetNodeAddr(node, &na), 0);
  char info[256];
  ASSERT_EQ(ZurNodeInfoGet(node, sizeof(info), info), 1);
  EXPECT_NE(std::string(info).find("::1@"), std::string::npos) << info;
}

TEST_F(NodePeer, SixteenListeningNodesAtMost) {
  std::vector<int> socks;
  for (int i = 0; i < 16; ++i) {
    int s = ZurCreateTcpNode(0, 0, true, nullptr);
    ASSERT_GE(s, 0) << i;
    socks.push_back(s);
  }
  EXPECT_EQ(ZurCreateTcpNode(0, 0, true, nullptr), -1);
  EXPECT_EQ(ZurCloseTcpNode(socks[3]), 1);
  EXPECT_GE(ZurCreateTcpNode(0, 0, true, nullptr), 0);
  EXPECT_EQ(UnRegListenNode(0), 0);
  EXPECT_EQ(UnRegListenNode(17), 0);
  uint32_t index = 0;
  for (uint32_t i = 1; i <= 16; ++i) {
    if (g_tNodeMan.atListen[i - 1].sock.load() == socks[5]) index = i;
  }
  ASSERT_NE(index, 0u);
  EXPECT_EQ(UnRegListenNode(index), 1);
  EXPECT_EQ(UnRegListenNode(index), 0);
}

TEST_F(NodePeer, ConnectPortRangeAndArguments) {
  int lsock = ZurCreateTcpNode(0, 0, true, nullptr);
  ASSERT_GE(lsock, 0);
  TZurNetAddr remote = Loopback(LocalPort(lsock));
  EXPECT_EQ(_ZurConnectTcpNodeEx(10, 3, 1000, nullptr, 6, 5, remote, 0, false), 0u);
  EXPECT_EQ(_ZurConnectTcpNodeEx(10, 3, 1000, nullptr, 0, 0, remote, 0, true), 0u);
  TZurNetAddr bad{};
  EXPECT_EQ(_ZurConnectTcpNodeEx(10, 3, 1000, nullptr, 0, 0, bad, 0, false), 0u);
  // A local port range: the first free port in it is used.
  int holder = socket(AF_INET, SOCK_STREAM, 0);
  TZurNetAddr any = Loopback(0);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&any), sizeof(sockaddr_in)), 0);
  uint16_t taken = LocalPort(holder);
  TZurNetAddr local{};
  uint32_t node = _ZurConnectTcpNodeEx(10, 3, 1000, &local, taken, taken, remote, 0, false);
  EXPECT_EQ(node, 0u);  // the only port of the range is in use
  close(holder);
  node = _ZurConnectTcpNodeEx(10, 3, 1000, &local, taken, taken, remote, 0, false);
  ASSERT_NE(node, 0u);
  EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port), taken);
  EXPECT_EQ(ZurDisconnectTcpNode(node), 1);
  // Nothing listens on a closed port.
  EXPECT_EQ(ZurCloseTcpNode(lsock), 1);
  EXPECT_EQ(ZurNetConnectTcpNode(10, 3, 1000, nullptr, 0, remote), 0u);
}

// Returns once the node manager (application 122, one task) has handled
// every message queued before this synchronous request, which it answers
// without acting on it.
bool NodeManSettled() {
  uint16_t len = 0;
  return ZurSend(ZurMakeIID(122, 1), 1000, nullptr, 0, 0, 0, 0, nullptr, 0, &len, 5000) == ZUR_SEND_OK;
}

// Runs exactly one heartbeat scan: moves the manual clock to the node
// manager's next scan timer (one second, then tick by tick, since the timer
// wheel counts whole 10 ms ticks), runs the wheel here rather than waiting for
// the timer task, and returns once the node manager has finished that tick
// (so its next scan timer is set).
bool OneScan(ZurManualClock& clock) {
  const uint32_t before = Locked(g_tNodeMan.stats.lastRun);
  clock.Advance(990);
  for (int step = 0; step < 50; ++step) {
    clock.Advance(10);
    ZurTimerRunOnce(false);
    if (!NodeManSettled()) return false;
    if (Locked(g_tNodeMan.stats.lastRun) != before) return true;
  }
  return false;
}

// Runs up to `scans` heartbeat scans, one second of platform time each, until
// `stop` holds. When given, each scan waits for `settled` (e.g. this scan's
// probe was answered across the loopback) before the next one.
void RunScans(ZurManualClock& clock, int scans, const std::function<bool()>& stop,
              const std::function<bool()>& settled = {}) {
  ASSERT_TRUE(NodeManSettled());  // a tick begun on the real clock has ended
  for (int i = 0; i < scans && !stop(); ++i) {
    ASSERT_TRUE(OneScan(clock)) << "scan " << i;
    if (settled) {
      ASSERT_TRUE(Eventually(settled, 10000)) << "scan " << i;
    }
  }
}

TEST_F(NodePeer, PeerAnsweringProbesStaysUntilItStopsAnswering) {
  // Both ends in this process: "prober" probes every second; "answerer" sends
  // no probes of its own but its node manager answers them.
  g_acceptApp.store(0);
  int lsock = ZurCreateTcpNode(0, 0, true, &AcceptCb);
  ASSERT_GE(lsock, 0);
  uint32_t prober = ZurConnectTcpNode(htonl(INADDR_LOOPBACK), LocalPort(lsock), 1, 2, 2000,
                                      nullptr, 0);
  ASSERT_NE(prober, 0u);
  ASSERT_TRUE(Eventually([] { return g_acceptedNode.load() != 0; }, 5000));
  uint32_t answerer = g_acceptedNode.load();
  ASSERT_EQ(ZurSetHBParam(answerer, 0, 3), 1);
  {
    ZurManualClock clock;
    RunScans(clock, 8, [] { return false; },
             [prober] { return Locked(Entry(prober).m_bMsgEchoAck) != 0; });
    EXPECT_EQ(ZurIsValidTcpNode(prober), 1);
    EXPECT_NE(Locked(Entry(prober).recv_hb_ack), 0u);
    EXPECT_NE(Locked(Entry(answerer).recv_hb), 0u);
    // With its check disabled the answerer no longer replies.
    ZurDisableNodeCheck(answerer);
    RunScans(clock, 10, [prober] { return ZurIsValidTcpNode(prober) == 0; });
  }
  EXPECT_EQ(ZurIsValidTcpNode(prober), 0);
}

TEST_F(NodePeer, ZeroFrameOnTheInternalSocketOnlyWakes) {
  uint32_t node = ConnectPeer();
  uint8_t zeros[kWireHeadLen] = {};
  ASSERT_TRUE(SendAll(ZurInternalClientSock(), zeros, sizeof(zeros)));
  std::vector<uint8_t> text = Frame(kTestIid, kEvText, "awake");
  ASSERT_TRUE(SendAll(peer_, text.data(), text.size()));
  Inbox& in = TheInbox();
  EXPECT_TRUE(in.WaitFor([](Inbox& i) { return !i.texts.empty(); }, 5000));
  pollfd p{peer_, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 100), 0);  // nothing was sent to the node
  EXPECT_EQ(ZurIsValidTcpNode(node), 1);
}

// Bytes of a node's half-received frame (the post daemon keeps them under
// the table lock).
uint32_t RxHeld(uint32_t node) { return Locked(Entry(node).tRx.dwGot); }

TEST_F(NodePeer, FrameThatGetsNothingForTenSecondsClosesItsNode) {
  // Three peers: one stops in the middle of a frame, one keeps adding a byte
  // to its frame every second, one has no frame open at all.
  std::vector<uint8_t> f = Frame(kTestIid, kEvText, std::string(100, 's'));
  uint32_t stalled = ConnectPeer();
  int stalledSock = peer_;
  g_acceptedNode.store(0);
  uint32_t feeding = ConnectPeer();
  int feedingSock = peer_;
  g_acceptedNode.store(0);
  uint32_t idle = ConnectPeer();
  ASSERT_TRUE(stalled != 0 && feeding != 0 && idle != 0);
  ASSERT_TRUE(SendAll(stalledSock, f.data(), 20));
  ASSERT_TRUE(SendAll(feedingSock, f.data(), 20));
  ASSERT_TRUE(Eventually([&] { return RxHeld(stalled) == 20 && RxHeld(feeding) == 20; }, 5000));
  const uint32_t lastRead = Locked(Entry(stalled).recv_msg);
  const uint16_t recvFail = Locked(g_tNodeMan.stats.wDiscRecv);
  TakeOutput();
  uint32_t sent = 20;
  int64_t droppedAfter = -1;
  {
    ZurManualClock clock;
    ASSERT_TRUE(NodeManSettled());
    for (int i = 0; i < 14 && droppedAfter < 0; ++i) {
      ASSERT_TRUE(OneScan(clock)) << "scan " << i;
      const int64_t since = static_cast<int64_t>(Locked(g_tNodeMan.stats.lastRun) - lastRead);
      if (ZurIsValidTcpNode(stalled) == 0) {
        droppedAfter = since;
      } else {
        EXPECT_LT(since, 10000) << "scan " << i;
      }
      ASSERT_TRUE(SendAll(feedingSock, f.data() + sent, 1));
      ++sent;
      ASSERT_TRUE(Eventually([&] { return RxHeld(feeding) == sent; }, 5000));
    }
  }
  EXPECT_GE(droppedAfter, 10000);
  EXPECT_EQ(Locked(g_tNodeMan.stats.wDiscRecv), recvFail + 1);  // a failed receive
  std::string out = TakeOutput();
  EXPECT_NE(out.find("frame stalled, 20 bytes held"), std::string::npos) << out;
  EXPECT_EQ(ZurIsValidTcpNode(feeding), 1);
  EXPECT_EQ(ZurIsValidTcpNode(idle), 1);
  peer_ = stalledSock;
  EXPECT_TRUE(PeerClosed(5000));
  close(stalledSock);
  close(feedingSock);
  peer_ = -1;
}

TEST_F(NodePeer, NodeWhoseFrameWouldExceedThePendingBudgetIsClosed) {
  struct BudgetScope {
    uint64_t saved = NodeRxBudget();
    ~BudgetScope() { NodeRxSetBudget(saved); }
  } scope;
  NodeRxSetBudget(NodeRxHeld() + 100000);
  std::vector<uint8_t> part(kRawHeadLen);
  RawHeadToWire(1u << 20, part.data());
  part.resize(part.size() + 40000, 'b');
  uint32_t first = ConnectPeer();
  int firstSock = peer_;
  g_acceptedNode.store(0);
  uint32_t second = ConnectPeer();
  ASSERT_TRUE(first != 0 && second != 0);
  ASSERT_TRUE(SendAll(firstSock, part.data(), part.size()));
  ASSERT_TRUE(Eventually([&] { return RxHeld(first) == part.size(); }, 5000));
  TakeOutput();
  const uint16_t recvFail = Locked(g_tNodeMan.stats.wDiscRecv);
  (void)SendAll(peer_, part.data(), part.size());  // the node may go before all is read
  EXPECT_TRUE(PeerClosed(5000));
  EXPECT_TRUE(Eventually([&] { return ZurIsValidTcpNode(second) == 0; }, 5000));
  EXPECT_EQ(Locked(g_tNodeMan.stats.wDiscRecv), recvFail + 1);
  std::string out = TakeOutput();
  EXPECT_NE(out.find("the pending frames of all nodes reach"), std::string::npos) << out;
  // The first frame goes on.
  EXPECT_EQ(ZurIsValidTcpNode(first), 1);
  EXPECT_EQ(RxHeld(first), part.size());
  close(firstSock);
}

TEST_F(NodePeer, SilentPeerIsDroppedByTheHeartbeat) {
  g_acceptApp.store(0);  // no application: the heartbeat watches the node
  uint32_t node = ConnectPeer();
  ASSERT_NE(node, 0u);
  ASSERT_EQ(ZurNodeDiscCBReg(node, kTestApp, 1), 0);
  uint16_t echo = Locked(g_tNodeMan.stats.wDiscEcho);
  ASSERT_EQ(ZurSetHBParam(node, 1, 2), 1);
  {
    // Each second of platform time runs one scan: the registration's
    // period, then two silent ones.
    ZurManualClock clock;
    RunScans(clock, 20, [node] { return ZurIsValidTcpNode(node) == 0; });
  }
  EXPECT_EQ(ZurIsValidTcpNode(node), 0);
  EXPECT_EQ(Locked(g_tNodeMan.stats.wDiscEcho), echo + 1);
  EXPECT_TRUE(PeerClosed(5000));
  Inbox& in = TheInbox();
  EXPECT_TRUE(in.WaitFor(
      [node](Inbox& i) { return !i.disconnects.empty() && i.disconnects.back() == node; }, 5000));
}

}  // namespace
