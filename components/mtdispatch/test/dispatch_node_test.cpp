// Sessions behind a TCP node: delivery across the node and what a dropped
// node takes with it. Both node ends live in this process (loopback,
// ephemeral port). The node threads are no applications: what they carry
// is awaited while the bus is pumped.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <string>

#include "msg_bus.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "zur/node.h"

namespace {

using namespace std::chrono_literals;
using mtbustest::BusHarness;
using mtbustest::FakePeer;

std::atomic<uint32_t> g_accepted{0};

int AcceptCb(uint32_t node, uint16_t* /*appId*/, uint32_t /*ip*/, uint16_t /*port*/) {
  g_accepted.store(node);
  return 1;
}

uint16_t LocalPort(int sock) {
  sockaddr_in a{};
  socklen_t len = sizeof(a);
  if (getsockname(sock, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

// A connection to ourselves: `out` is the connecting end (where a "remote"
// peer posts from), `in` the accepted end (what the bus sees as its node).
struct NodePair {
  uint32_t out = 0;
  uint32_t in = 0;
};

void SubscribeOver(uint32_t node, const FakePeer& peer, std::initializer_list<const char*> names) {
  mt::TSubsMsgID ids;
  for (const char* n : names) ids.add_msgid(n);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_Subscribe_Cmd);
  msg.AddBody(ids);
  ASSERT_EQ(MtPostMsgToDispatch(msg, peer.InsId(), 0, node), 1);
}

class DispatchNode : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bus serves sessions of other processes here: the accepted node may reach it.
    ZurNodeOpenApp(MT_DISPATCH_APPID);
    listen_ = ZurCreateTcpNode(0, 0, true, &AcceptCb);  // loopback, ephemeral port
    ASSERT_GE(listen_, 0);
  }
  void TearDown() override {
    if (listen_ >= 0) ZurCloseTcpNode(listen_);
    ZurNodeCloseApp(MT_DISPATCH_APPID);
  }
  static bool HasSession(uint32_t ins, uint32_t node) {
    return CMsgBus::GetInstance()->GetSubsUnit()->HasSession({ins, node});
  }
  // The accepting end is reported by the node thread.
  NodePair Connect() {
    g_accepted.store(0);
    NodePair p;
    p.out = ZurConnectTcpNode(htonl(INADDR_LOOPBACK), LocalPort(listen_), 10, 3, 2000, nullptr, 0);
    if (p.out != 0) {
      EXPECT_TRUE(bus.RunUntil([] { return g_accepted.load() != 0; }));
    }
    p.in = g_accepted.load();
    return p;
  }
  // The key of a session behind a node, as the bus names it.
  static std::string RemoteKey(const FakePeer& peer, uint32_t node) {
    return std::to_string(peer.InsId()) + "*" + std::to_string(node);
  }

  BusHarness bus;
  FakePeer near_ = bus.Fake("near");
  FakePeer far_ = bus.Fake("far");
  FakePeer far2_ = bus.Fake("far2");
  int listen_ = -1;
};

TEST_F(DispatchNode, RemoteSubscriberIsServedAcrossItsNodeUntilTheNodeDrops) {
  const NodePair link = Connect();
  ASSERT_NE(link.out, 0u);
  ASSERT_NE(link.in, 0u);

  SubscribeOver(link.out, far_, {ev::Ev_MT_Remote_Ntf});
  SubscribeOver(link.out, far2_, {ev::Ev_MT_Remote_Ntf});  // a second session on the same node
  ASSERT_TRUE(bus.RunUntil([&] { return HasSession(far_.InsId(), link.in) && HasSession(far2_.InsId(), link.in); }));

  near_.Send(ev::Ev_MT_Remote_Ntf);
  far_.Await(ev::Ev_MT_Remote_Ntf).WithSession(near_.Key());
  far2_.Await(ev::Ev_MT_Remote_Ntf).WithSession(near_.Key());

  // A remote reply names the local requester; the bus sees the remote key.
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_Remote_Rsp);
  rsp.SetSessionId(near_.Key());
  ASSERT_EQ(MtPostMsgToDispatch(rsp, far_.InsId(), 0, link.out), 1);
  near_.Await(ev::Ev_MT_Remote_Rsp).WithSession(RemoteKey(far_, link.in));

  // The node drops: every session on it goes, with its subscriptions.
  ASSERT_EQ(ZurDisconnectTcpNode(link.out), 1);
  ASSERT_TRUE(bus.RunUntil([&] { return !HasSession(far_.InsId(), link.in) && !HasSession(far2_.InsId(), link.in); }));
  std::vector<TAppInsNodeSession> dst;
  CMsgBus::GetInstance()->GetSubsUnit()->GetDstList(ev::Ev_MT_Remote_Ntf, dst);
  EXPECT_TRUE(dst.empty());

  CMsgBus::GetInstance()->GetRecord(1).SetMaxCount(0);
  CMsgBus::GetInstance()->GetRecord(1).SetMaxCount(100);
  near_.Send(ev::Ev_MT_Remote_Ntf);
  bus.RunUntilIdle();
  const auto failed = CMsgBus::GetInstance()->GetRecord(1).Snapshot();
  ASSERT_EQ(failed.size(), 1u);  // no post towards the dropped node was tried
  EXPECT_EQ(failed[0].dst.dwInsId, 0u);
  far_.ExpectNothingElse();
  far2_.ExpectNothingElse();

  // The same instance over a new node gets its slot back but none of the
  // old subscriptions.
  const NodePair again = Connect();
  ASSERT_NE(again.out, 0u);
  SubscribeOver(again.out, far_, {});
  ASSERT_TRUE(bus.RunUntil([&] { return HasSession(far_.InsId(), again.in); }));
  near_.Send(ev::Ev_MT_Remote_Ntf);
  // A message to its session follows on the same node: once it is there,
  // anything the notification had brought would be there before it.
  CMtMsg marker;
  marker.SetMsgId(ev::Ev_MT_Remote_Rsp);
  marker.SetSessionId(RemoteKey(far_, again.in));
  near_.Send(marker);
  far_.Await(ev::Ev_MT_Remote_Rsp).WithSession(near_.Key());
  bus.RunUntilIdle();
  far_.ExpectNothingElse();
  ZurDisconnectTcpNode(again.out);
}

TEST_F(DispatchNode, LocalSessionsStayWhenANodeDrops) {
  near_.Subscribe({ev::Ev_MT_Local_Ntf});
  bus.RunUntilIdle();
  const NodePair link = Connect();
  ASSERT_NE(link.out, 0u);
  SubscribeOver(link.out, far_, {ev::Ev_MT_Local_Ntf});
  ASSERT_TRUE(bus.RunUntil([&] { return HasSession(far_.InsId(), link.in); }));
  ASSERT_EQ(ZurDisconnectTcpNode(link.out), 1);
  ASSERT_TRUE(bus.RunUntil([&] { return !HasSession(far_.InsId(), link.in); }));

  far2_.Send(ev::Ev_MT_Local_Ntf);
  bus.RunUntilIdle();
  near_.Expect(ev::Ev_MT_Local_Ntf).WithSession(far2_.Key());
  near_.ExpectNothingElse();
  EXPECT_TRUE(HasSession(near_.InsId(), 0));
}

}  // namespace
