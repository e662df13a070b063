// The loopback UDP helpers of mtporttest: ports chosen together are
// different and free once chosen.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "mtporttest/udp.h"

namespace porttest_udp_test {

TEST(PortTestUdp, PortsChosenTogetherDifferAndAreFreeAfterwards) {
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    const std::vector<uint16_t> ports = mtporttest::FreeUdpPorts(4);
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(std::set<uint16_t>(ports.begin(), ports.end()).size(), 4u);
    for (uint16_t port : ports) {
      EXPECT_NE(port, 0);
      EXPECT_TRUE(mtporttest::UdpPortFree(port));
    }
  }
  EXPECT_TRUE(mtporttest::FreeUdpPorts(0).empty());
}

}  // namespace porttest_udp_test
