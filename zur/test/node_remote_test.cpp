// What a process behind a node may do here: answer our synchronous sends
// with frames laid out exactly as the wire table gives them (the reserved
// field at offset 32 zero, or echoing our request tag), and, when it came
// in through one of our listening nodes, reach only the applications open to
// remote nodes. The peers are plain loopback sockets.

#include <poll.h>

#include "node_platform_fixture.h"
#include "zur/pool.h"

namespace {

using namespace nodetest;

constexpr uint16_t kClosedApp = 201;  // an application not open to remote nodes
constexpr uint32_t kClosedIid = ZurMakeIID(kClosedApp, 1);
constexpr uint32_t kFarIid = ZurMakeIID(300, 1);  // the peer's instance we ask

std::atomic<uint32_t> g_accepted{0};

int AcceptCb(uint32_t node, uint16_t* /*app*/, uint32_t /*ip*/, uint16_t /*port*/) {
  g_accepted.store(node);
  return 1;
}

// ---------------------------------------------------------------- the wire table

void Put16(std::vector<uint8_t>& f, size_t off, uint16_t v) {
  f[off] = static_cast<uint8_t>(v >> 8);
  f[off + 1] = static_cast<uint8_t>(v);
}

void Put32(std::vector<uint8_t>& f, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[off + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A platform frame written field by field from the wire table, not by the
// platform's own codec: source node 0 (the peer's own post), destination node
// 1 (its id for us), everything from offset 22 to 37 zero but the u16 at 32
// when `at32` is given (a peer that echoes our tag), no alias.
std::vector<uint8_t> TableFrame(uint32_t dstid, uint32_t srcid, uint16_t type, uint16_t event,
                                const std::string& content, uint16_t at32 = 0) {
  std::vector<uint8_t> f(kWireHeadLen, 0);
  Put32(f, 0, 0);
  Put32(f, 4, 1);
  Put32(f, 8, dstid);
  Put32(f, 12, srcid);
  Put16(f, 16, type);
  Put16(f, 18, event);
  Put16(f, 20, static_cast<uint16_t>(content.size()));
  Put16(f, 32, at32);
  f.insert(f.end(), content.begin(), content.end());
  return f;
}

// The answer of such a peer to the request `req`: event 60001, type 2 for a
// send from an instance and type 4 for ZurSend, from the instance that was
// asked (or `from`), to the one that asked.
std::vector<uint8_t> ReplyTo(const CMessage& req, const std::string& text, bool echoTag,
                             uint32_t from = 0) {
  const uint16_t type = req.type == ZUR_MSGTYPE_SYNC ? ZUR_MSGTYPE_SYNCACK : ZUR_MSGTYPE_GSYNCACK;
  return TableFrame(req.srcid, from != 0 ? from : req.dstid, type, ZUR_SYNCACK_EVENT, text,
                    echoTag ? req.synctag : 0);
}

// One plain peer connected to our listening node.
struct Peer {
  int sock = -1;
  uint32_t node = 0;
  NodeRx rx{};
  ~Peer() {
    NodeRxReset(&rx);
    if (sock >= 0) close(sock);
  }
  // The next frame with `event` (heartbeat probes and the like are skipped);
  // false after 5 s without one.
  bool Read(uint16_t event, CMessage* out) {
    for (;;) {
      pollfd p{sock, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) return false;
      ssize_t n = recv(sock, NodeRxDst(&rx), NodeRxWant(&rx), 0);
      if (n <= 0) return false;
      CMessage* m = nullptr;
      const char* why = "";
      if (NodeRxAdvance(&rx, static_cast<uint32_t>(n), &m, &why) == RxStep::kBadFrame) return false;
      if (m == nullptr) continue;
      const bool ours = m->event == event;
      if (ours) *out = *m;  // header fields only
      ZurFreeMem(m);
      if (ours) return true;
    }
  }
  bool Send(const std::vector<uint8_t>& f) { return SendAll(sock, f.data(), f.size()); }
};

// A second application that records into the same inbox (its texts are
// told apart by their content).
using ClosedApp = zTemplate<TestIns, 1>;
ClosedApp& TheClosedApp() {
  static ClosedApp* app = new ClosedApp;
  return *app;
}

class NodeRemote : public ::testing::Test {
 protected:
  void SetUp() override {
    uint8_t prio = 0;  // the closed application of an earlier test ends on its own task
    ASSERT_TRUE(Eventually([&] { return ZurGetAppPriority(kClosedApp, &prio) == 0; }, 5000));
    ASSERT_TRUE(StartPlatform());
    ASSERT_EQ(TheClosedApp().CreateApp("NodeClosedApp", kClosedApp, 100, 1000, 0), 0);
    ZurNodeCloseApp(kClosedApp);
    CaptureLog(true);
    listen_ = ZurCreateTcpNode(0, 0, true, &AcceptCb);
    ASSERT_GE(listen_, 0);
    TakeOutput();
  }
  void TearDown() override {
    peers_.clear();
    CaptureLog(false);
    StopPlatform();
  }
  Peer& Connect() {
    g_accepted.store(0);
    auto p = std::make_unique<Peer>();
    p->sock = PlainConnect(LocalPort(listen_));
    EXPECT_GE(p->sock, 0);
    EXPECT_TRUE(Eventually([] { return g_accepted.load() != 0; }, 5000));
    p->node = g_accepted.load();
    peers_.push_back(std::move(p));
    return *peers_.back();
  }
  // Frames read from the node so far (what the post daemon took).
  static uint32_t Received(uint32_t node) { return Locked(g_tNodeMan.ptNodes[node - 1].msgRecv); }

  int listen_ = -1;
  std::vector<std::unique_ptr<Peer>> peers_;
};

// A synchronous send towards `node`, from outside any application (ZurSend,
// on its own thread) or from the test application's instance.
class PendingSend {
 public:
  PendingSend(bool fromInstance, uint32_t node) : fromInstance_(fromInstance) {
    if (fromInstance_) {
      uint32_t args[2] = {node, kFarIid};
      EXPECT_EQ(ZurPost(kTestIid, kEvSendOut, args, sizeof(args), 0, 0, 0, 2000), 0);
    } else {
      thread_ = std::thread([this, node] {
        uint16_t len = 0;
        rc_ = ZurSend(kFarIid, kEvEcho, "q", 1, node, ZurMakeIID(0, CINSTANCE_ALIAS), 0, buf_,
                      sizeof(buf_), &len, 5000);
        reply_.assign(buf_, rc_ == 0 ? strlen(buf_) : 0);
      });
    }
  }
  ~PendingSend() {
    if (thread_.joinable()) thread_.join();
  }
  // The result and the reply once the send has returned.
  std::pair<int, std::string> Result() {
    if (!fromInstance_) {
      thread_.join();
      return {rc_, reply_};
    }
    Inbox& in = TheInbox();
    if (!in.WaitFor([](Inbox& i) { return !i.sendResults.empty(); }, 10000)) return {-1, ""};
    std::lock_guard<std::mutex> lock(in.mu);
    return {in.sendResults.front(), in.sendReplies.front()};
  }

 private:
  bool fromInstance_;
  std::thread thread_;
  int rc_ = -1;
  char buf_[64] = {};
  std::string reply_;
};

// ---------------------------------------------------------------- replies

TEST_F(NodeRemote, SendIsAnsweredByAPeerThatFollowsTheWireTable) {
  // The asking application is not open to remote nodes: the reply to its own
  // send reaches it all the same.
  ZurNodeCloseApp(kTestApp);
  struct Case {
    const char* name;
    bool fromInstance;
    bool echoTag;
  };
  const Case cases[] = {
      {"ZurSend, offset 32 left zero", false, false},
      {"ZurSend, our tag echoed", false, true},
      {"instance send, offset 32 left zero", true, false},
      {"instance send, our tag echoed", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TheInbox().Reset();
    Peer& peer = Connect();
    PendingSend send(c.fromInstance, peer.node);
    CMessage req{};
    ASSERT_TRUE(peer.Read(kEvEcho, &req));
    EXPECT_EQ(req.type, c.fromInstance ? ZUR_MSGTYPE_SYNC : ZUR_MSGTYPE_GSYNC);
    EXPECT_EQ(req.dstid, kFarIid);
    ASSERT_TRUE(peer.Send(ReplyTo(req, "pong", c.echoTag)));
    EXPECT_EQ(send.Result(), std::make_pair(0, std::string("pong")));
  }
}

TEST_F(NodeRemote, UntaggedReplyIsTakenOnlyFromTheAskedNodeAndInstance) {
  // Each wrong answer is read by the post daemon before the right one comes.
  struct Case {
    const char* name;
    bool fromOtherNode;
    uint32_t from;  // source id of the wrong answer
  };
  const Case cases[] = {
      {"another node", true, kFarIid},
      {"another application of the asked node", false, ZurMakeIID(301, 1)},
      {"another instance of the asked application", false, ZurMakeIID(300, 2)},
  };
  for (bool fromInstance : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (fromInstance ? ", instance send" : ", ZurSend"));
      TheInbox().Reset();
      TakeOutput();
      Peer& asked = Connect();
      Peer& other = Connect();
      PendingSend send(fromInstance, asked.node);
      CMessage req{};
      ASSERT_TRUE(asked.Read(kEvEcho, &req));
      Peer& wrong = c.fromOtherNode ? other : asked;
      const uint32_t before = Received(wrong.node);
      ASSERT_TRUE(wrong.Send(ReplyTo(req, "wrong", false, c.from)));
      ASSERT_TRUE(Eventually([&] { return Received(wrong.node) == before + 1; }, 5000));
      ASSERT_TRUE(asked.Send(ReplyTo(req, "right", false)));
      EXPECT_EQ(send.Result(), std::make_pair(0, std::string("right")));
      EXPECT_EQ(ZurIsValidTcpNode(other.node), 1);
      const std::string out = TakeOutput();
      EXPECT_NE(out.find(fromInstance ? "is not the awaited one, dropped" : "answers no waiting send"),
                std::string::npos)
          << out;
    }
  }
}

TEST_F(NodeRemote, TaggedLateReplyDoesNotAnswerTheNextSend) {
  Peer& peer = Connect();
  char buf[16] = {};
  uint16_t len = 0;
  // Looks once: nothing has come yet.
  EXPECT_EQ(ZurSend(kFarIid, kEvEcho, "1", 1, peer.node, 0, 0, buf, sizeof(buf), &len, 0),
            ZUR_SEND_TIMEOUT);
  PendingSend second(false, peer.node);
  CMessage first{}, next{};
  ASSERT_TRUE(peer.Read(kEvEcho, &first));
  ASSERT_TRUE(peer.Read(kEvEcho, &next));
  ASSERT_NE(first.synctag, next.synctag);
  ASSERT_TRUE(peer.Send(ReplyTo(first, "late", true)));
  ASSERT_TRUE(peer.Send(ReplyTo(next, "second", true)));
  EXPECT_EQ(second.Result(), std::make_pair(0, std::string("second")));
}

// ---------------------------------------------------------------- open applications

TEST_F(NodeRemote, AcceptedNodeReachesOnlyApplicationsOpenToRemoteNodes) {
  Peer& peer = Connect();
  Inbox& in = TheInbox();
  ASSERT_TRUE(peer.Send(TableFrame(kClosedIid, kFarIid, 0, kEvText, "to the closed one")));
  ASSERT_TRUE(peer.Send(TableFrame(kTestIid, kFarIid, 0, kEvText, "to the open one")));
  ASSERT_TRUE(in.WaitFor([](Inbox& i) { return !i.texts.empty(); }, 5000));
  {
    std::lock_guard<std::mutex> lock(in.mu);
    EXPECT_EQ(in.texts, std::vector<std::string>{"to the open one"});
  }
  std::string out = TakeOutput();
  EXPECT_NE(out.find("frame to app201 refused, not open to remote nodes"), std::string::npos)
      << out;
  EXPECT_NE(out.find("event:1003"), std::string::npos) << out;
  EXPECT_EQ(ZurIsValidTcpNode(peer.node), 1);  // the connection stays

  // Opened, it is reached; closed again, no longer.
  ASSERT_EQ(ZurNodeOpenApp(kClosedApp), 1);
  EXPECT_EQ(ZurNodeAppIsOpen(kClosedApp), 1);
  ASSERT_TRUE(peer.Send(TableFrame(kClosedIid, kFarIid, 0, kEvText, "once open")));
  ASSERT_TRUE(in.WaitFor([](Inbox& i) { return i.texts.size() == 2; }, 5000));
  EXPECT_EQ(in.texts.back(), "once open");
  ASSERT_EQ(ZurNodeCloseApp(kClosedApp), 1);
  const uint32_t before = Received(peer.node);
  ASSERT_TRUE(peer.Send(TableFrame(kClosedIid, kFarIid, 0, kEvText, "closed again")));
  ASSERT_TRUE(Eventually([&] { return Received(peer.node) == before + 1; }, 5000));
  ASSERT_TRUE(peer.Send(TableFrame(kTestIid, kFarIid, 0, kEvText, "last")));
  ASSERT_TRUE(in.WaitFor([](Inbox& i) { return i.texts.size() == 3; }, 5000));
  EXPECT_EQ(in.texts.back(), "last");
  EXPECT_EQ(ZurNodeOpenApp(0), 0);
  EXPECT_EQ(ZurNodeOpenApp(4097), 0);
}

TEST_F(NodeRemote, NodeThisProcessConnectedIsNotLimited) {
  // The peer listens; this process connects to it.
  int lsock = socket(AF_INET, SOCK_STREAM, 0);
  TZurNetAddr any = Loopback(0);
  ASSERT_EQ(bind(lsock, reinterpret_cast<sockaddr*>(&any), sizeof(sockaddr_in)), 0);
  ASSERT_EQ(listen(lsock, 1), 0);
  uint32_t node = ZurConnectTcpNode(htonl(INADDR_LOOPBACK), LocalPort(lsock), 10, 3, 2000,
                                    nullptr, 0);
  ASSERT_NE(node, 0u);
  int sock = accept(lsock, nullptr, nullptr);
  close(lsock);
  ASSERT_GE(sock, 0);
  std::vector<uint8_t> f = TableFrame(kClosedIid, kFarIid, 0, kEvText, "we dialled");
  EXPECT_TRUE(SendAll(sock, f.data(), f.size()));
  Inbox& in = TheInbox();
  EXPECT_TRUE(in.WaitFor([](Inbox& i) { return !i.texts.empty(); }, 5000));
  EXPECT_EQ(in.texts, std::vector<std::string>{"we dialled"});
  close(sock);
}

// A node we connected, limited: from its first frame when connected inside
// a scope, and afterwards by ZurNodeLimitApps.
TEST_F(NodeRemote, ConnectedNodeLimitedToItsListDropsFramesToOtherApplications) {
  int lsock = socket(AF_INET, SOCK_STREAM, 0);
  TZurNetAddr any = Loopback(0);
  ASSERT_EQ(bind(lsock, reinterpret_cast<sockaddr*>(&any), sizeof(sockaddr_in)), 0);
  ASSERT_EQ(listen(lsock, 1), 0);
  const uint16_t onlyTest[] = {kTestApp};
  uint32_t node = 0;
  {
    CZurNodeLimitScope scope(onlyTest, 1);
    node = ZurConnectTcpNode(htonl(INADDR_LOOPBACK), LocalPort(lsock), 10, 3, 2000, nullptr, 0);
  }
  ASSERT_NE(node, 0u);
  int sock = accept(lsock, nullptr, nullptr);
  close(lsock);
  ASSERT_GE(sock, 0);
  EXPECT_EQ(ZurNodeAppAllowed(node, kTestApp), 1);
  EXPECT_EQ(ZurNodeAppAllowed(node, kClosedApp), 0);
  Inbox& in = TheInbox();
  auto send = [&](uint32_t dst, const char* text) {
    std::vector<uint8_t> f = TableFrame(dst, kFarIid, 0, kEvText, text);
    return SendAll(sock, f.data(), f.size());
  };
  ASSERT_TRUE(send(kClosedIid, "to a closed one"));
  ASSERT_TRUE(send(kTestIid, "to the listed one"));
  ASSERT_TRUE(in.WaitFor([](Inbox& i) { return !i.texts.empty(); }, 5000));
  EXPECT_EQ(in.texts, std::vector<std::string>{"to the listed one"});
  std::string out = TakeOutput();
  EXPECT_NE(out.find("frame to app201 refused, not allowed for this node"), std::string::npos) << out;
  EXPECT_EQ(ZurIsValidTcpNode(node), 1);  // the connection stays

  // Limited again, the other way round; then the limit lifted.
  const uint16_t onlyClosed[] = {kClosedApp};
  ASSERT_EQ(ZurNodeLimitApps(node, onlyClosed, 1), 1);
  ASSERT_TRUE(send(kTestIid, "now refused"));
  ASSERT_TRUE(send(kClosedIid, "now listed"));
  ASSERT_TRUE(in.WaitFor([](Inbox& i) { return i.texts.size() == 2; }, 5000));
  EXPECT_EQ(in.texts.back(), "now listed");
  ASSERT_EQ(ZurNodeLimitApps(node, nullptr, 0), 1);
  ASSERT_TRUE(send(kTestIid, "no limit"));
  ASSERT_TRUE(in.WaitFor([](Inbox& i) { return i.texts.size() == 3; }, 5000));
  EXPECT_EQ(in.texts.back(), "no limit");

  // Refused arguments.
  const uint16_t badId[] = {0};
  uint16_t tooMany[kZurNodeAllowMax + 1] = {};
  for (uint16_t& id : tooMany) id = kTestApp;
  EXPECT_EQ(ZurNodeLimitApps(node, badId, 1), 0);
  EXPECT_EQ(ZurNodeLimitApps(node, tooMany, kZurNodeAllowMax + 1), 0);
  EXPECT_EQ(ZurNodeLimitApps(node, nullptr, 1), 0);
  close(sock);
  ASSERT_TRUE(Eventually([&] { return ZurIsValidTcpNode(node) == 0; }, 5000));
  EXPECT_EQ(ZurNodeLimitApps(node, onlyTest, 1), 0);
  EXPECT_EQ(ZurNodeAppAllowed(node, kTestApp), 0);
}

// An accepted node keeps the open-application rule and takes no list.
TEST_F(NodeRemote, AcceptedNodeTakesNoAllowList) {
  Peer& peer = Connect();
  const uint16_t onlyTest[] = {kTestApp};
  EXPECT_EQ(ZurNodeLimitApps(peer.node, onlyTest, 1), 0);
}

}  // namespace
