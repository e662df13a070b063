// The heartbeat scan over the node table, run directly (one call = one
// second of the node manager).

#include "node_table_fixture.h"
#include "zur/node.h"

namespace {

using NodeHeartbeat = NodeTableFixture;

// Scans until the node is gone; the number of scans, or 0 if it survived max.
int ScansUntilDropped(uint32_t node, int max) {
  for (int i = 1; i <= max; ++i) {
    Scan(&g_tNodeMan);
    if (ZurIsValidTcpNode(node) == 0) return i;
  }
  return 0;
}

TEST_F(NodeHeartbeat, SilentPeerIsDroppedAfterCountPeriods) {
  struct Case {
    const char* name;
    uint16_t hb;
    uint8_t num;
    int scans;  // registration counts as life: one period, then num silent ones
  };
  const Case cases[] = {
      {"interval 10, count 3", 10, 3, 40},
      {"interval 1, count 2", 1, 2, 3},
      {"count 1: the first silent period", 2, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t node = AddNode(c.hb, c.num);
    uint16_t echo = g_tNodeMan.stats.wDiscEcho;
    EXPECT_EQ(ScansUntilDropped(node, 100), c.scans);
    EXPECT_EQ(g_tNodeMan.stats.wDiscEcho, echo + 1);
  }
}

TEST_F(NodeHeartbeat, AnyArrivalKeepsTheNode) {
  uint32_t node = AddNode(1, 2);
  for (int i = 0; i < 20; ++i) {
    Scan(&g_tNodeMan);
    Entry(node).m_bMsgEchoAck = 1;  // what a read or a heartbeat reply does
  }
  EXPECT_EQ(ZurIsValidTcpNode(node), 1);
  EXPECT_EQ(Entry(node).m_byDisconnHBsused, 0);
}

TEST_F(NodeHeartbeat, UnsupervisedNodesStay) {
  uint32_t off = AddNode(0, 1);
  uint32_t withApp = AddNode(1, 1, 99);
  ASSERT_EQ(ZurSetHBParam(withApp, 1, 1), 1);  // stored, still not supervised
  uint32_t unchecked = AddNode(1, 1);
  ZurDisableNodeCheck(unchecked);
  EXPECT_EQ(ScansUntilDropped(off, 50), 0);
  EXPECT_TRUE(ZurIsValidTcpNode(withApp));
  EXPECT_TRUE(ZurIsValidTcpNode(unchecked));
}

TEST_F(NodeHeartbeat, SetHBParamRestartsTheSilentCount) {
  uint32_t node = AddNode(1, 3);
  Scan(&g_tNodeMan);  // the registration's period
  Scan(&g_tNodeMan);  // silent 1
  Scan(&g_tNodeMan);  // silent 2
  EXPECT_EQ(Entry(node).m_byDisconnHBsused, 2);
  ASSERT_EQ(ZurSetHBParam(node, 1, 3), 1);
  EXPECT_EQ(Entry(node).m_byDisconnHBsused, 0);
  Scan(&g_tNodeMan);
  Scan(&g_tNodeMan);
  EXPECT_EQ(ZurIsValidTcpNode(node), 1);
  Scan(&g_tNodeMan);
  EXPECT_EQ(ZurIsValidTcpNode(node), 0);
}

}  // namespace
