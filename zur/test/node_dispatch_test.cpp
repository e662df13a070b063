// The dispatch task against plain loopback peers: frames of concurrent
// posters never interleave, no zero linger is set, and a full dispatch queue
// fails the post instead of blocking for ever or reporting success.

#include <poll.h>
#include <sys/socket.h>

#include <map>

#include "node_platform_fixture.h"
#include "zur/clock.h"
#include "zur/pool.h"

namespace {

using namespace nodetest;

constexpr uint32_t kQueue = 16;  // a small dispatch queue

std::atomic<uint32_t> g_node{0};

int AcceptCb(uint32_t node, uint16_t* app, uint32_t, uint16_t) {
  g_node.store(node);
  *app = kTestApp;
  return 1;
}

class NodeDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartPlatform(kQueue));
    g_node.store(0);
    int lsock = ZurCreateTcpNode(0, 0, true, &AcceptCb);
    ASSERT_GE(lsock, 0);
    peer_ = PlainConnect(LocalPort(lsock));
    ASSERT_GE(peer_, 0);
    ASSERT_TRUE(Eventually([] { return g_node.load() != 0; }, 5000));
    node_ = g_node.load();
  }
  void TearDown() override {
    if (peer_ >= 0) close(peer_);
    StopPlatform();
  }
  int peer_ = -1;
  uint32_t node_ = 0;
};

// Content of message k of poster t: a length and bytes that follow from both.
uint16_t Len(uint32_t t, uint32_t k) { return static_cast<uint16_t>((t * 977 + k * 131) % 3000); }
uint8_t Byte(uint32_t t, uint32_t k, uint32_t p) { return static_cast<uint8_t>(t * 61 + k + p); }

TEST_F(NodeDispatch, ConcurrentPostersFramesStayWhole) {
  constexpr uint32_t kPosters = 4;
  constexpr uint32_t kEach = 500;
  std::atomic<uint32_t> refused{0};
  std::vector<std::thread> posters;
  for (uint32_t t = 0; t < kPosters; ++t) {
    posters.emplace_back([t, this, &refused] {
      std::vector<uint8_t> buf;
      for (uint32_t k = 0; k < kEach; ++k) {
        buf.resize(Len(t, k));
        for (uint32_t p = 0; p < buf.size(); ++p) buf[p] = Byte(t, k, p);
        // event = poster, source id = its sequence number
        while (ZurPost(ZurMakeIID(300, 1), static_cast<uint16_t>(t), buf.data(),
                       static_cast<uint16_t>(buf.size()), node_, k, 0, 2000) != 0) {
          ++refused;
          usleep(1000);
        }
      }
    });
  }
  // The peer reads the stream with the same reassembly as the post daemon.
  std::map<uint32_t, uint32_t> next;  // poster -> next sequence number
  NodeRx rx{};
  uint32_t frames = 0;
  bool whole = true;
  while (frames < kPosters * kEach && whole) {
    pollfd p{peer_, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 5000), 0) << "after " << frames << " frames";
    ssize_t n = recv(peer_, NodeRxDst(&rx), NodeRxWant(&rx), 0);
    ASSERT_GT(n, 0);
    CMessage* m = nullptr;
    const char* why = "";
    RxStep step = NodeRxAdvance(&rx, static_cast<uint32_t>(n), &m, &why);
    ASSERT_EQ(step == RxStep::kBadFrame, false) << why;
    if (m == nullptr) continue;
    ++frames;
    uint32_t t = m->event;
    uint32_t k = m->srcid;
    whole = t < kPosters && k == next[t] && m->length == Len(t, k);
    for (uint32_t i = 0; whole && i < m->length; ++i) whole = m->content[i] == Byte(t, k, i);
    next[t] = k + 1;
    ZurFreeMem(m);
  }
  for (std::thread& th : posters) th.join();
  EXPECT_TRUE(whole) << "frame " << frames << " is not whole or out of order";
  EXPECT_EQ(frames, kPosters * kEach);
  // No zero linger was put on the node's socket.
  int32_t sock = -1;
  ASSERT_EQ(NodeSockGet(node_, &sock), 1);
  linger l{};
  socklen_t len = sizeof(l);
  ASSERT_EQ(getsockopt(sock, SOL_SOCKET, SO_LINGER, &l, &len), 0);
  EXPECT_EQ(l.l_onoff, 0);
}

TEST_F(NodeDispatch, WritesAtOnceAndQueuedKeepTheOrderOfAPoster) {
  // The peer does not read at first: the posts are written at once while the
  // socket has room, then queued behind each other; read afterwards, every
  // frame is whole and in the order of the posts.
  constexpr uint16_t kSize = 30000;
  auto content = [](uint32_t k) {
    std::vector<uint8_t> b(kSize);
    for (uint32_t p = 0; p < kSize; ++p) b[p] = Byte(7, k, p);
    return b;
  };
  uint32_t posted = 0;
  uint32_t income = 0, processed = 0, top = 0;
  for (; posted < 1000; ++posted) {
    DispatchCounters(&income, &processed, &top);
    if (top >= 1) break;  // a post went to the queue
    const std::vector<uint8_t> b = content(posted);
    ASSERT_EQ(ZurPost(ZurMakeIID(300, 1), 7, b.data(), kSize, node_, posted, 0, 2000), 0) << posted;
  }
  ASSERT_GE(top, 1u) << "no post was queued";
  ASSERT_GT(posted, 1u) << "no post was written at once";
  // Behind a queued message every post of the node is queued too.
  for (uint32_t i = 0; i < 5; ++i, ++posted) {
    const std::vector<uint8_t> b = content(posted);
    ASSERT_EQ(ZurPost(ZurMakeIID(300, 1), 7, b.data(), kSize, node_, posted, 0, 2000), 0) << posted;
  }
  NodeRx rx{};
  uint32_t frames = 0;
  bool whole = true;
  while (frames < posted && whole) {
    pollfd p{peer_, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 5000), 0) << "after " << frames << " frames";
    ssize_t n = recv(peer_, NodeRxDst(&rx), NodeRxWant(&rx), 0);
    ASSERT_GT(n, 0);
    CMessage* m = nullptr;
    const char* why = "";
    RxStep step = NodeRxAdvance(&rx, static_cast<uint32_t>(n), &m, &why);
    ASSERT_EQ(step == RxStep::kBadFrame, false) << why;
    if (m == nullptr) continue;
    const uint32_t k = m->srcid;
    whole = m->event == 7 && k == frames && m->length == kSize;
    for (uint32_t i = 0; whole && i < m->length; ++i) whole = m->content[i] == Byte(7, k, i);
    ++frames;
    ZurFreeMem(m);
  }
  EXPECT_TRUE(whole) << "frame " << frames << " is not whole or out of order";
  EXPECT_EQ(frames, posted);
  ASSERT_TRUE(Eventually(
      [&] {
        DispatchCounters(&income, &processed, &top);
        return income == processed;
      },
      5000));
}

TEST_F(NodeDispatch, FullQueueFailsThePostWithoutBlocking) {
  // The peer never reads: socket buffers fill, the dispatch task blocks in
  // its send, then the queue fills.
  std::vector<uint8_t> big(60000, 'b');
  ZurManualClock clock;
  std::atomic<bool> failed{false};
  std::atomic<uint32_t> posted{0};
  std::thread poster([&] {
    for (int i = 0; i < 2000 && !failed.load(); ++i) {
      if (ZurPost(ZurMakeIID(300, 1), 1, big.data(), static_cast<uint16_t>(big.size()), node_, 0,
                  0, 2000) != 0) {
        failed.store(true);
      } else {
        ++posted;
      }
    }
  });
  // A post that waits for room waits on platform time: move it on.
  bool done = Eventually(
      [&] {
        if (ZurClockWaiterCount() > 0) clock.Advance(2001);
        return failed.load();
      },
      20000);
  if (!done) ZurDisconnectTcpNode(node_);  // unblock the poster before failing
  poster.join();
  EXPECT_TRUE(done);
  EXPECT_GE(posted.load(), kQueue);
  uint32_t income = 0, processed = 0, top = 0;
  DispatchCounters(&income, &processed, &top);
  EXPECT_LE(income - processed, kQueue);
  EXPECT_LE(top, kQueue);
}

TEST_F(NodeDispatch, PostToUnknownNodeFails) {
  EXPECT_EQ(ZurPost(ZurMakeIID(300, 1), 1, "x", 1, node_ % 512 + 1, 0, 0, 2000), 1);
  std::vector<uint8_t> tooLong(ZUR_RAW_FRAME_MAX + 1, 'r');
  EXPECT_EQ(ZurPostRaw(static_cast<int32_t>(node_), tooLong.data(),
                       static_cast<uint32_t>(tooLong.size())),
            1);
}

}  // namespace
