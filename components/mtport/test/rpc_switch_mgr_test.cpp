// The switch table on its own, over a real data-switch instance: schema
// addresses as socket addresses, and destinations forgotten by their fields.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <string>
#include <thread>

#include "rpc_media_fixture.h"
#include "rtp_switch_mgr.h"
#include "structcommon.pb.h"

namespace rpc_switch_mgr_test {

using rpc_media_fixture::UdpPortFree;
using rpc_media_fixture::UdpSocket;
using rpc_media_fixture::V4Addr;

TEST(NetAddrToSockAddr, ConvertsBothFamiliesAndKeepsTheLowSixteenBitsOfThePort) {
  struct Case {
    const char* name;
    mt::EmIpAddrType type;
    uint32_t ip;
    const char* ipV6;
    uint32_t port;
    int family;
    const char* text;  // the address read back
    uint16_t hostPort;
  };
  const Case cases[] = {
      {"v4", mt::emIpV4, htonl(0x7F000001), "", 5000, AF_INET, "127.0.0.1", 5000},
      {"v4 port cut", mt::emIpV4, htonl(0x0A000001), "", 0x12345, AF_INET, "10.0.0.1", 0x2345},
      {"v6", mt::emIpV6, 0, "fe80::1", 6000, AF_INET6, "fe80::1", 6000},
      {"v6 empty text", mt::emIpV6, 0, "", 6001, AF_INET6, "::", 6001},
      {"v6 no address", mt::emIpV6, 0, "10.0.0.1", 6002, AF_INET6, "::", 6002},
  };
  for (const Case& c : cases) {
    mt::TNetAddr a;
    a.set_ip_type(c.type);
    a.set_ip(c.ip);
    a.set_ip_v6(c.ipV6);
    a.set_port(c.port);
    a.set_scopid(7);  // not used
    sockaddr_storage s;
    std::memset(&s, 0xEE, sizeof s);
    NetAddrToSockAddr(a, &s);
    char text[INET6_ADDRSTRLEN] = {};
    uint16_t port = 0;
    if (s.ss_family == AF_INET6) {
      const auto& in6 = reinterpret_cast<const sockaddr_in6&>(s);
      inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
      port = ntohs(in6.sin6_port);
      EXPECT_EQ(in6.sin6_scope_id, 0u) << c.name;
    } else {
      const auto& in4 = reinterpret_cast<const sockaddr_in&>(s);
      inet_ntop(AF_INET, &in4.sin_addr, text, sizeof text);
      port = ntohs(in4.sin_port);
    }
    EXPECT_EQ(s.ss_family, c.family) << c.name;
    EXPECT_STREQ(text, c.text) << c.name;
    EXPECT_EQ(port, c.hostPort) << c.name;
  }
  EXPECT_STREQ(GetAddrFamilyName(AF_INET), "AF_INET");
  EXPECT_STREQ(GetAddrFamilyName(AF_INET6), "AF_INET6");
  EXPECT_STREQ(GetAddrFamilyName(AF_UNSPEC), "AF_UNSPEC");
  EXPECT_STREQ(GetAddrFamilyName(AF_UNIX), "Unknown");
}

class RtpSwitchMgrTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { rpc_media_fixture::PrepareProcess(); }
  void SetUp() override { ASSERT_EQ(mgr_.Create(), 1); }
  void TearDown() override { mgr_.Destroy(); }
  CRtpSwitchMgr& mgr_ = CRtpSwitchMgr::Instance();
};

// A destination handed in with other bytes around its fields (the unused
// part of the address storage, the rest of the record) is the same
// destination.
TEST_F(RtpSwitchMgrTest, RemovesADestinationEqualInFamilyAddressAndPort) {
  UdpSocket dst;
  const uint16_t localPort = rpc_media_fixture::FreeUdpPort();
  const mt::TNetAddr local = V4Addr("127.0.0.1", localPort);
  const mt::TNetAddr to = V4Addr("127.0.0.1", dst.port());
  const mt::TNetAddr none;
  ASSERT_EQ(mgr_.AddRtpRtcpSwitch(local, to, 1, 0, 0, none, none, 0), 1);
  sockaddr_storage localAddr;
  NetAddrToSockAddr(local, &localAddr);
  ASSERT_TRUE(mgr_.SwitchOf(localAddr).has_value());
  const uint32_t id = *mgr_.SwitchOf(localAddr);
  ASSERT_EQ(mgr_.DstCount(id), 1u);

  TDSNetAddr same;
  std::memset(&same, 0xA5, sizeof same);
  auto& in4 = reinterpret_cast<sockaddr_in&>(same.addr);
  in4.sin_family = AF_INET;
  in4.sin_port = htons(dst.port());
  in4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  mgr_.RemoveDstRecord(id, same);
  EXPECT_EQ(mgr_.DstCount(id), 0u);
  EXPECT_EQ(mgr_.SwitchCount(), 0u);
  EXPECT_TRUE(UdpPortFree(localPort));  // the switch went with its last destination
}

TEST_F(RtpSwitchMgrTest, ADifferentPortOrAddressIsAnotherDestination) {
  UdpSocket dst;
  const uint16_t localPort = rpc_media_fixture::FreeUdpPort();
  const mt::TNetAddr local = V4Addr("127.0.0.1", localPort);
  const mt::TNetAddr none;
  ASSERT_EQ(mgr_.AddRtpRtcpSwitch(local, V4Addr("127.0.0.1", dst.port()), 1, 0, 0, none, none, 0), 1);
  sockaddr_storage localAddr;
  NetAddrToSockAddr(local, &localAddr);
  ASSERT_TRUE(mgr_.SwitchOf(localAddr).has_value());
  const uint32_t id = *mgr_.SwitchOf(localAddr);
  for (const auto& other : {V4Addr("127.0.0.1", static_cast<uint16_t>(dst.port() + 1)), V4Addr("127.0.0.2", dst.port())}) {
    TDSNetAddr rec;
    std::memset(&rec, 0, sizeof rec);
    NetAddrToSockAddr(other, &rec.addr);
    mgr_.RemoveDstRecord(id, rec);
    EXPECT_EQ(mgr_.DstCount(id), 1u);
  }
  EXPECT_FALSE(UdpPortFree(localPort));
}

// A task a stop gave up on may still be adding and removing rules while a
// later start or stop makes or destroys the instance: each operation is whole
// (no race, no switch recorded on an instance that went).
TEST_F(RtpSwitchMgrTest, RuleOperationsAndInstanceChangesOnTwoThreadsStayWhole) {
  UdpSocket dst;
  const uint16_t localPort = rpc_media_fixture::FreeUdpPort();
  const mt::TNetAddr local = V4Addr("127.0.0.1", localPort);
  const mt::TNetAddr to = V4Addr("127.0.0.1", dst.port());
  const mt::TNetAddr none;
  constexpr int kRounds = 300;
  int seen = 0;
  mgr_.SetRuleCallObserver([&seen](const CRtpSwitchMgr::TRuleCall&) { ++seen; });
  std::thread rules([&] {
    for (int i = 0; i < kRounds; ++i) {
      (void)mgr_.AddRtpRtcpSwitch(local, to, 1, 0, 0, none, none, 0);
      (void)mgr_.RemoveRtpRtcpSwitch(local, to, 1, 0, 0, none, none, 0);
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    mgr_.Destroy();
    EXPECT_EQ(mgr_.SwitchCount(), 0u);
    EXPECT_EQ(mgr_.Create(), 1);
  }
  rules.join();
  mgr_.SetRuleCallObserver(nullptr);
  EXPECT_LE(seen, 2 * kRounds);
  mgr_.Destroy();
  EXPECT_EQ(mgr_.SwitchCount(), 0u);
  EXPECT_TRUE(UdpPortFree(localPort));  // no switch outlived its instance
  ASSERT_EQ(mgr_.Create(), 1);
}

}  // namespace rpc_switch_mgr_test
