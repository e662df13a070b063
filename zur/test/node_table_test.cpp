// The node table: allocation, unregistration, notifications, parameters and
// queries.

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstring>
#include <set>
#include <string>

#include "node_table_fixture.h"
#include "zur/node.h"

namespace {

using NodeTable = NodeTableFixture;

TEST_F(NodeTable, HandsOutIdsCyclicallyAfterTheLastOne) {
  std::set<uint32_t> ids;
  uint32_t first = AddNode();
  ASSERT_NE(first, 0u);
  ids.insert(first);
  uint32_t prev = first;
  for (uint32_t i = 1; i < kNodes; ++i) {
    uint32_t id = AddNode();
    EXPECT_EQ(id, prev % kNodes + 1);  // after N comes 1 again
    ids.insert(id);
    prev = id;
  }
  EXPECT_EQ(ids.size(), kNodes);
  EXPECT_EQ(AddNode(), 0u);  // full
  // The only free id is the next one handed out.
  uint32_t freed = first % kNodes + 2;
  if (freed > kNodes) freed -= kNodes;
  ASSERT_EQ(NodeUnRegist(freed, ZUR_DISC_APP), 1);
  EXPECT_EQ(AddNode(), freed);
}

TEST_F(NodeTable, FreedIdIsNotReusedWhileOthersAreFree) {
  uint32_t a = AddNode();
  uint32_t b = AddNode();
  uint32_t c = AddNode();
  ASSERT_EQ(NodeUnRegist(b, ZUR_DISC_APP), 1);
  uint32_t d = AddNode();
  EXPECT_NE(d, b);
  EXPECT_EQ(d, c % kNodes + 1);
  EXPECT_NE(a, 0u);
}

TEST_F(NodeTable, RegistrationSetsTheEntry) {
  uint32_t node = AddNode(7, 4);
  ASSERT_NE(node, 0u);
  TNodeEntry& e = Entry(node);
  EXPECT_EQ(ZurIsValidTcpNode(node), 1);
  EXPECT_EQ(e.polled.load(), 1u);
  EXPECT_EQ(e.wHbInterval, 7);
  EXPECT_EQ(e.byHbNum, 4);
  EXPECT_EQ(e.m_bMsgEchoAck, 1u);
  EXPECT_EQ(ZurIsNodeCheckEnable(node), 1);
  int32_t sock = -1;
  EXPECT_EQ(NodeSockGet(node, &sock), 1);
  EXPECT_GE(sock, 0);
  // A node with an application id is never supervised by the heartbeat.
  uint32_t raw = AddNode(10, 3, 77);
  EXPECT_EQ(Entry(raw).wHbInterval, 0);
  EXPECT_EQ(Entry(raw).wAppId, 77);
}

TEST_F(NodeTable, UnregistrationFreesOnceAndCounts) {
  uint32_t node = AddNode();
  uint16_t total = g_tNodeMan.stats.wDiscTotal;
  uint16_t byApp = g_tNodeMan.stats.wDiscApp;
  uint16_t byRecv = g_tNodeMan.stats.wDiscRecv;
  EXPECT_EQ(ZurDisconnectTcpNode(node), 1);
  EXPECT_EQ(ZurIsValidTcpNode(node), 0);
  EXPECT_EQ(Entry(node).sock.load(), -1);
  EXPECT_EQ(Entry(node).wHbInterval, 1);
  EXPECT_EQ(Entry(node).byHbNum, 3);
  EXPECT_EQ(NodeUnRegist(node, ZUR_DISC_RECV_FAIL), 0);  // already free
  EXPECT_EQ(g_tNodeMan.stats.wDiscTotal, total + 1);
  EXPECT_EQ(g_tNodeMan.stats.wDiscApp, byApp + 1);
  EXPECT_EQ(g_tNodeMan.stats.wDiscRecv, byRecv);
  EXPECT_EQ(ZurDisconnectTcpNode(0), 0);
  EXPECT_EQ(ZurDisconnectTcpNode(kNodes + 1), 0);
  EXPECT_EQ(NodeUnRegist(kNodes + 1, ZUR_DISC_APP), 0);
}

TEST_F(NodeTable, UnregistrationClosesTheSocket) {
  uint32_t node = AddNode();
  int peer = peers_.back();
  ASSERT_EQ(NodeUnRegist(node, ZUR_DISC_APP), 1);
  char c;
  EXPECT_EQ(recv(peer, &c, 1, 0), 0);  // end of stream at the peer
}

TEST_F(NodeTable, LateFailureOfAnEarlierConnectionKeepsTheNewOne) {
  uint32_t node = AddNode();
  uint32_t oldGen = Entry(node).gen.load();
  ASSERT_EQ(NodeUnRegist(node, ZUR_DISC_APP), 1);
  // Fill the table so the same entry comes back.
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < kNodes; ++i) ids.push_back(AddNode());
  ASSERT_TRUE(ZurIsValidTcpNode(node));
  EXPECT_EQ(NodeUnRegistGen(node, ZUR_DISC_SEND_FAIL, oldGen), 0);
  EXPECT_EQ(ZurIsValidTcpNode(node), 1);
}

TEST_F(NodeTable, NotificationListRules) {
  uint32_t node = AddNode();
  for (uint16_t i = 1; i <= 31; ++i) {
    ASSERT_EQ(ZurNodeDiscCBRegQ(node, 200, i), 0) << i;
  }
  EXPECT_EQ(Entry(node).byDiscNum, 31);
  EXPECT_EQ(ZurNodeDiscCBRegQ(node, 200, 32), 1);  // 32nd refused
  EXPECT_EQ(ZurNodeDelDiscCB(node, 200, 5), 0);
  EXPECT_EQ(Entry(node).byDiscNum, 30);
  EXPECT_EQ(Entry(node).awDiscIns[4], 6);  // later pairs moved down
  EXPECT_EQ(Entry(node).awDiscIns[30], 0xFFFB);
  EXPECT_EQ(ZurNodeDelDiscCB(node, 200, 5), 1);    // absent now
  EXPECT_EQ(ZurNodeDiscCBRegQ(node, 200, 6), 1);   // same pair twice
  EXPECT_EQ(ZurNodeDiscCBReg(node, 201, 9), 0);    // replaces them all
  EXPECT_EQ(Entry(node).byDiscNum, 1);
  EXPECT_EQ(Entry(node).awDiscApp[0], 201);
  EXPECT_EQ(Entry(node).awDiscIns[0], 9);
}

TEST_F(NodeTable, NotificationArgumentsAndFreeNodes) {
  uint32_t node = AddNode();
  struct Case {
    const char* name;
    uint32_t node;
    uint16_t app;
    int reg, regq, del;
  };
  uint32_t freeNode = node % kNodes + 1;
  const Case cases[] = {
      {"node 0", 0, 100, 8, 8, 8},
      {"node above N", kNodes + 1, 100, 8, 8, 8},
      {"application 0", node, 0, 8, 8, 8},
      {"application 4097", node, 4097, 8, 8, 8},
      {"free node: told at once", freeNode, 100, 7, 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ZurNodeDiscCBReg(c.node, c.app, 1), c.reg);
    EXPECT_EQ(ZurNodeDiscCBRegQ(c.node, c.app, 1), c.regq);
    EXPECT_EQ(ZurNodeDelDiscCB(c.node, c.app, 1), c.del);
  }
}

TEST_F(NodeTable, ParametersAndChecks) {
  uint32_t node = AddNode();
  EXPECT_EQ(ZurSetHBParam(node, 4, 2), 1);
  EXPECT_EQ(Entry(node).wHbInterval, 4);
  EXPECT_EQ(Entry(node).byHbNum, 2);
  EXPECT_EQ(ZurSetHBParam(node % kNodes + 1, 4, 2), 0);  // free entry
  ZurDisableNodeCheck(node);
  EXPECT_EQ(ZurIsNodeCheckEnable(node), 0);
  ZurEnableNodeCheck(node);
  EXPECT_EQ(ZurIsNodeCheckEnable(node), 1);
  EXPECT_EQ(ZurIsNodeCheckEnable(kNodes + 1), 0);
  EXPECT_EQ(NodePollStop(node), 1);
  EXPECT_EQ(Entry(node).polled.load(), 0u);
  EXPECT_EQ(ZurIsValidTcpNode(node), 1);
  EXPECT_EQ(NodePollStop(0), 0);
}

TEST_F(NodeTable, ApplicationIds) {
  EXPECT_EQ(ZurSetNodeAppId(0, 321), 1);  // the default raw application, no node needed
  EXPECT_EQ(NodeDefaultRawAppGet(), 321);
  EXPECT_EQ(ZurSetNodeAppId(0, 0), 0);
  EXPECT_EQ(ZurSetNodeAppId(0, 4097), 0);
  EXPECT_EQ(NodeDefaultRawAppGet(), 321);
  uint32_t node = AddNode();
  EXPECT_EQ(ZurSetNodeAppId(static_cast<int32_t>(node), 55), 1);
  EXPECT_EQ(Entry(node).wAppId, 55);
  EXPECT_EQ(ZurSetNodeAppId(-1, 55), 0);
}

TEST_F(NodeTable, NodeInfoText) {
  char buf[300];
  memset(buf, '#', sizeof(buf));
  EXPECT_EQ(ZurNodeInfoGet(1, 255, buf), 0);
  EXPECT_EQ(buf[0], '#');  // nothing written
  EXPECT_EQ(ZurNodeInfoGet(kNodes, 256, buf), 1);
  EXPECT_EQ(std::string(buf), "invalid nodeid:" + std::to_string(kNodes));
  uint32_t node = AddNode();
  EXPECT_EQ(ZurNodeInfoGet(node, 256, buf), 1);
  std::string want = "nodeInfo(id:" + std::to_string(node) +
                     ", fd:" + std::to_string(Entry(node).sock.load()) + ", UNSPEC<=>UNSPEC)";
  EXPECT_EQ(std::string(buf), want);
}

TEST(NodeAddrText, Formats) {
  char buf[80];
  TZurNetAddr a{};
  auto* in = reinterpret_cast<sockaddr_in*>(&a);
  in->sin_family = AF_INET;
  in->sin_port = htons(60001);
  in->sin_addr.s_addr = inet_addr("10.1.2.3");
  EXPECT_EQ(ZurNetAddrToStr(&a, buf, sizeof(buf)), 0);
  EXPECT_STREQ(buf, "10.1.2.3@60001");
  TZurNetAddr b{};
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&b);
  in6->sin6_family = AF_INET6;
  in6->sin6_port = htons(5002);
  in6->sin6_addr = in6addr_loopback;
  EXPECT_EQ(ZurNetAddrToStr(&b, buf, sizeof(buf)), 0);
  EXPECT_STREQ(buf, "::1@5002");
  TZurNetAddr c{};
  EXPECT_EQ(ZurNetAddrToStr(&c, buf, sizeof(buf)), 0);
  EXPECT_STREQ(buf, "UNSPEC");
  EXPECT_EQ(ZurNetAddrToStr(&a, buf, 16), 1);
  EXPECT_EQ(ZurNetAddrToStr(nullptr, buf, sizeof(buf)), 1);
}

TEST_F(NodeTable, AddressesOfALoopbackNode) {
  TZurNetAddr any{};
  auto* in = reinterpret_cast<sockaddr_in*>(&any);
  in->sin_family = AF_INET;
  in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int lsock = CreateTcpNodeNoRegist(true, false, nullptr, any);
  ASSERT_GE(lsock, 0);
  TZurNetAddr bound{};
  socklen_t len = sizeof(bound);
  ASSERT_EQ(getsockname(lsock, reinterpret_cast<sockaddr*>(&bound), &len), 0);
  int sock = zur_tcp_connect_to(&bound, nullptr, false, 2000, false, nullptr);
  ASSERT_GE(sock, 0);
  int acc = accept(lsock, nullptr, nullptr);
  ASSERT_GE(acc, 0);
  uint32_t node = 0;
  ASSERT_EQ(Regist(sock, &node, 10, 3, 0, bound), 1);
  TZurNodeAddr na{};
  ASSERT_EQ(ZurGetNodeAddr(node, &na), 1);
  EXPECT_EQ(na.dwPeerIp, htonl(INADDR_LOOPBACK));
  EXPECT_EQ(na.dwLocalIp, htonl(INADDR_LOOPBACK));
  EXPECT_EQ(na.wPeerPort, ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port));
  EXPECT_NE(na.wLocalPort, 0);
  EXPECT_EQ(ZurNodeIpGet(node), htonl(INADDR_LOOPBACK));
  EXPECT_EQ(ZurNodeLocalIpGet(node), htonl(INADDR_LOOPBACK));
  TZurNetAddrPair pair{};
  EXPECT_EQ(ZurGetNodeAddrPair(node, &pair), 0);
  EXPECT_EQ(ZurGetNodeAddrPair(node, nullptr), 1);
  EXPECT_EQ(ZurGetNodeAddrInfo(node, nullptr, true, nullptr, false), 1);
  EXPECT_EQ(ZurGetNodeAddrInfo(node, nullptr, false, nullptr, false), 0);
  char info[256];
  ASSERT_EQ(ZurNodeInfoGet(node, sizeof(info), info), 1);
  EXPECT_NE(std::string(info).find("127.0.0.1@"), std::string::npos) << info;
  EXPECT_EQ(ZurNodeIpGet(node % kNodes + 1), 0u);
  close(acc);
  close(lsock);
}

}  // namespace

namespace {

TEST(NodeListenSocket, ReportsTheFailingStep) {
  TZurNetAddr a{};
  auto* in = reinterpret_cast<sockaddr_in*>(&a);
  in->sin_family = AF_INET;
  in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int32_t err = -1;
  int first = CreateTcpNodeNoRegist(false, false, &err, a);
  ASSERT_GE(first, 0);
  EXPECT_EQ(err, 0);
  socklen_t len = sizeof(a);
  ASSERT_EQ(getsockname(first, reinterpret_cast<sockaddr*>(&a), &len), 0);
  // The same port again, without reuse: the bind step fails.
  EXPECT_EQ(CreateTcpNodeNoRegist(false, false, &err, a), -1);
  EXPECT_EQ(err, EADDRINUSE * 256 + 6);
  TZurNetAddr unspec{};
  EXPECT_EQ(CreateTcpNodeNoRegist(false, false, nullptr, unspec), -1);
  close(first);
}

TEST(NodeAddrInfo, LooksUpIntoAFixedArray) {
  TZurAddrInfo hints{};
  hints.nFlags = AI_NUMERICHOST | AI_NUMERICSERV;
  hints.nFamily = AF_INET;
  hints.nSockType = SOCK_STREAM;
  TZurAddrInfo out[4];
  int32_t count = 4;
  ASSERT_EQ(ZurNetGetAddrInfo("127.0.0.1", "60001", &hints, out, &count), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(out[0].nFamily, AF_INET);
  char text[80];
  ASSERT_EQ(ZurNetAddrToStr(&out[0].tAddr, text, sizeof(text)), 0);
  EXPECT_STREQ(text, "127.0.0.1@60001");
  count = 4;
  EXPECT_EQ(ZurNetGetAddrInfo("not an address", "1", &hints, out, &count), 1);
  EXPECT_EQ(count, 0);
  count = 0;
  EXPECT_EQ(ZurNetGetAddrInfo("127.0.0.1", "1", &hints, out, &count), 8);
  count = 4;
  EXPECT_EQ(ZurNetGetAddrInfo("127.0.0.1", "1", &hints, nullptr, &count), 8);
  EXPECT_EQ(ZurNetGetAddrInfo("127.0.0.1", "1", &hints, out, nullptr), 8);
}

}  // namespace
