// Sessions behind TCP nodes whose both ends live in this process (loopback,
// ephemeral port): a node carrying two sessions takes both with it when it
// drops, and a node cannot fake the platform's own events (disconnection,
// the instance's end and start).

#include <cstdlib>
#include <cstring>

#include "access_test_util.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtmsg/msgnames.h"
#include "zur/message.h"
#include "zur/node.h"

namespace acctest {
namespace {

using mtapitest::ApiSession;

// Sessions of other processes log in with the inner password here: the
// setting allows it.
class NodeTest : public GatewayTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(setenv("MTSTACK_ACCESS_REMOTE_INNER_PWD", "1", 1), 0);
    GatewayTest::SetUp();
    port_ = MtAccessOpenListener(nullptr, 0);
    ASSERT_NE(port_, 0);
  }
  void TearDown() override {
    for (uint32_t node : nodes_) ZurDisconnectTcpNode(node);
    if (port_ != 0) {
      EXPECT_EQ(1, MtAccessCloseListener());
    }
    GatewayTest::TearDown();
    (void)unsetenv("MTSTACK_ACCESS_REMOTE_INNER_PWD");
  }
  uint32_t Connect() {
    const uint32_t node = ApiSession::ConnectGateway(port_);
    if (node != 0) nodes_.push_back(node);
    return node;
  }
  uint16_t port_ = 0;
  std::vector<uint32_t> nodes_;
};

TEST_F(NodeTest, DroppedNodeTakesEverySessionItCarried) {
  ApiSession local(SessionOptions(1));
  ASSERT_TRUE(local.HandShake());
  const std::vector<uint32_t> nodesBefore = LiveNodes();
  const uint32_t node = Connect();
  ASSERT_NE(node, 0u);
  ApiSession a(SessionOptions(2, true, node));
  ApiSession b(SessionOptions(3, true, node));
  for (ApiSession* s : {&a, &b}) {
    ASSERT_TRUE(s->HandShake());
    ASSERT_TRUE(s->Login());
  }
  EXPECT_EQ(ClientCount(local), 3);
  const std::vector<uint32_t> bothEnds = NodesSince(nodesBefore);
  ASSERT_EQ(bothEnds.size(), 2u);

  ASSERT_EQ(ZurDisconnectTcpNode(node), 1);
  ASSERT_TRUE(RunUntilNodesDown(bus_, bothEnds));
  EXPECT_EQ(ClientCount(local), 1);
}

TEST_F(NodeTest, ShareClientLeavingStopsItsStreamsAndTellsTheShareState) {
  ApiSession local(SessionOptions(1));
  ASSERT_TRUE(local.HandShake());
  local.Subscribe({ev::Ev_MT_BLL_MTCOrbShareLoginState_Ntf});
  fake_.Subscribe({ev::Ev_MT_BLL_Conf_PcAssStream_Cmd, ev::Ev_MT_BLL_Conf_PlayStream_Cmd});
  bus_.RunUntilIdle();
  const uint32_t node1 = Connect();
  const uint32_t node2 = Connect();
  ASSERT_NE(node1, 0u);
  ASSERT_NE(node2, 0u);
  auto shareState = [&](std::chrono::milliseconds limit) {
    auto ntf = local.WaitFor(ev::Ev_MT_BLL_MTCOrbShareLoginState_Ntf, limit);
    const auto* b = ntf ? ntf->GetBody<mt::TBOOL32>(0) : nullptr;
    return b ? (b->value() ? 1 : 0) : -1;
  };
  mtapitest::ApiSessionOptions o1 = SessionOptions(2, true, node1);
  mtapitest::ApiSessionOptions o2 = SessionOptions(3, true, node2);
  o1.appType = o2.appType = 2;  // emClientAppOrbShare: a newer login kicks the older
  ApiSession share1(o1);
  ApiSession share2(o2);
  ASSERT_TRUE(share1.HandShake());
  ASSERT_TRUE(share1.Login());
  EXPECT_EQ(shareState(10000ms), 1);
  ASSERT_TRUE(share2.HandShake());
  ASSERT_TRUE(share2.Login());
  EXPECT_EQ(shareState(10000ms), 1);
  bus_.RunUntilIdle();
  fake_.Clear();  // what the logins announced

  // The other share client comes from the same address: no share left.
  ASSERT_EQ(ZurDisconnectTcpNode(node1), 1);
  EXPECT_EQ(shareState(10000ms), 0);
  bus_.RunUntilIdle();
  auto pc = fake_.Prepone(ev::Ev_MT_BLL_Conf_PcAssStream_Cmd);
  ASSERT_TRUE(pc.Found());
  ASSERT_EQ(pc.Msg().GetBodyCount(), 3u);
  ASSERT_NE(pc.Msg().GetBody<mt::TBOOL32>(0), nullptr);
  EXPECT_FALSE(pc.Msg().GetBody<mt::TBOOL32>(0)->value());
  const auto* who = pc.Msg().GetBody<mt::TMtcBaseInfo>(2);
  ASSERT_NE(who, nullptr);
  EXPECT_EQ(who->app_type(), mt::EmClientAppType(2));
  EXPECT_EQ(who->ip(), "127.0.0.1");  // the address it had, though its node is gone
  auto play = fake_.Prepone(ev::Ev_MT_BLL_Conf_PlayStream_Cmd);
  ASSERT_TRUE(play.Found());
  ASSERT_EQ(play.Msg().GetBodyCount(), 4u);
  ASSERT_NE(play.Msg().GetBody<mt::TU32>(2), nullptr);
  EXPECT_EQ(play.Msg().GetBody<mt::TU32>(2)->value(), 7u);
}

TEST_F(NodeTest, PlatformEventsFromANodeAreIgnored) {
  ApiSession local(SessionOptions(1));
  ASSERT_TRUE(local.HandShake());
  const uint32_t nodeA = Connect();
  const uint32_t nodeB = Connect();
  ASSERT_NE(nodeA, 0u);
  ASSERT_NE(nodeB, 0u);
  ApiSession a(SessionOptions(2, true, nodeA));
  ApiSession b(SessionOptions(3, true, nodeB));
  for (ApiSession* s : {&a, &b}) {
    ASSERT_TRUE(s->HandShake());
    ASSERT_TRUE(s->Login());
  }
  ASSERT_EQ(ClientCount(local), 3);

  // b names every node the gateway may know as gone, and tells the gateway's
  // instance to end and to start again.
  for (uint32_t victim = 1; victim <= 64; ++victim) {
    b.PostRaw(ZUR_DISCONNECT, &victim, sizeof(victim));
  }
  const uint32_t initParam = 0;
  b.PostRaw(EV_MTINS_QUIT, nullptr, 0);
  b.PostRaw(EV_MTINS_INIT, &initParam, sizeof(initParam));
  // The node keeps b's order: by the answer to this the gateway has had
  // every frame before it.
  b.Send(ev::Ev_MT_BLL_GetMTInfo_Req);
  EXPECT_TRUE(b.Await(ev::Ev_MT_BLL_GetMTInfo_Rsp).Found());
  EXPECT_EQ(ClientCount(local), 3);
  a.Send(ev::Ev_MT_AccTest_Echo_Req, Text("still here"));
  EXPECT_EQ(AnswerEcho(fake_, "yes"), "still here");
  EXPECT_TRUE(a.WaitFor(ev::Ev_MT_AccTest_Echo_Rsp).has_value());
}

}  // namespace
}  // namespace acctest
