#pragma once
// A small node table (8 nodes) and registered socket pairs, for the node
// table and heartbeat tests. The post daemon does not run here.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "../src/node_table.h"

class NodeTableFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kNodes = 8;

  void SetUp() override {
    ASSERT_EQ(NodePoolInit(kNodes, 16), 1);
    ASSERT_EQ(NodeNumGet(), kNodes);
    ZurDisconnectAllTcpNode();
  }
  void TearDown() override {
    ZurDisconnectAllTcpNode();
    for (int fd : peers_) close(fd);
  }

  // Registers one end of a fresh socket pair; 0 when the table is full.
  uint32_t AddNode(uint16_t hb = 10, uint8_t num = 3, uint16_t app = 0) {
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    uint32_t node = 0;
    TZurNetAddr peer{};
    if (Regist(sv[0], &node, hb, num, app, peer) == 0) {
      close(sv[0]);
      close(sv[1]);
      return 0;
    }
    peers_.push_back(sv[1]);
    return node;
  }

  static TNodeEntry& Entry(uint32_t node) { return g_tNodeMan.ptNodes[node - 1]; }

  std::vector<int> peers_;
};
