// The address printer of the dumps and the print settings it follows.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mnet_log_capture_fixture.h"
#include "source/common/mnet_print.h"

namespace srccommon_print_test {

// Checks the address printer against exact text: two builders pack a socket address into the
// library's address struct, the tests print it, and the captured log has to match. The fixture
// points ordinary prints at the capture before each test body runs. Take() also empties the
// capture, so a check sees only what was printed since the previous one.
mnet_netaddr_t Ipv4(const char* ip, u16 port) {
  mnet_netaddr_t a{};
  a.type = MNET_NETADDR_IPV4;
  a.len = sizeof(sockaddr_in);
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(port);
  EXPECT_EQ(inet_pton(AF_INET, ip, &in.sin_addr), 1);
  std::memcpy(&a.addr, &in, sizeof(in));
  return a;
}

mnet_netaddr_t Ipv6(const char* ip, u16 port) {
  mnet_netaddr_t a{};
  a.type = MNET_NETADDR_IPV6;
  a.len = sizeof(sockaddr_in6);
  sockaddr_in6 in{};
  in.sin6_family = AF_INET6;
  in.sin6_port = htons(port);
  EXPECT_EQ(inet_pton(AF_INET6, ip, &in.sin6_addr), 1);
  std::memcpy(&a.addr, &in, sizeof(in));
  return a;
}

// The library log in a fresh directory; the prints captured through the
// engine-trace destination.
class SrcCommonPrint : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mnet_log_set_print_dst(MNET_LOG_DST_WEBRTC), 0); }
  mnettest::LogCapture log_{"srccommon_print"};
};

TEST_F(SrcCommonPrint, PrintsEachAddressKindOnOneLine) {
  const struct {
    const char* name;
    mnet_netaddr_t address;
    const char* line;
  } cases[] = {
      {"ipv4", Ipv4("192.168.10.254", 5004), "    ipv4=192.168.10.254, port=5004\n"},
      {"ipv4_high_port", Ipv4("10.0.0.1", 65535), "    ipv4=10.0.0.1, port=65535\n"},
      {"ipv6", Ipv6("2001:db8::ff00:42:8329", 60000),
       "    ipv6=2001:0db8:0000:0000:0000:ff00:0042:8329, port=60000\n"},
      {"ipv6_mapped", Ipv6("::ffff:127.0.0.1", 1), "    ipv6=0000:0000:0000:0000:0000:ffff:7f00:0001, port=1\n"},
      {"no_kind", mnet_netaddr_t{}, "\n"},
  };
  // IPv6 addresses are expected uncompressed, eight groups of four digits: in
  // 2001:db8::ff00:42:8329 the "::" becomes three 0000 groups and 42 becomes 0042.
  for (const auto& c : cases) {
    mnet_print_netaddr(&c.address);
    EXPECT_EQ(log_.Take(), c.line) << c.name;
  }
  mnet_netaddr_t other = Ipv4("1.2.3.4", 80);
  // The bytes still hold a valid IPv4 address, so the bare newline shows that the printer goes by
  // the type field and not by the contents.
  other.type = 3;
  mnet_print_netaddr(&other);
  EXPECT_EQ(log_.Take(), "\n");
  mnet_print_netaddr(nullptr);
  EXPECT_EQ(log_.Take(), "\n");
}

TEST_F(SrcCommonPrint, EachPrintFollowsItsOwnSetting) {
  const mnet_netaddr_t a = Ipv4("127.0.0.1", 9);
  // With the ordinary destination at 0, only the error print may reach the capture; further down
  // the two settings change places.
  ASSERT_EQ(mnet_log_set_print_dst(0), 0);
  ASSERT_EQ(mnet_log_set_print_error_dst(MNET_LOG_DST_WEBRTC), 0);
  mnet_print_netaddr(&a);
  mnet_printf("dump line\n");
  mnet_printf_error("error print %d\n", 7);
  EXPECT_EQ(log_.Take(), "error print 7\n");
  ASSERT_EQ(mnet_log_set_print_error_dst(0), 0);
  ASSERT_EQ(mnet_log_set_print_dst(MNET_LOG_DST_WEBRTC), 0);
  mnet_printf_error("not shown\n");
  mnet_print_netaddr(&a);
  EXPECT_EQ(log_.Take(), "    ipv4=127.0.0.1, port=9\n");
}

TEST(SrcCommonByteSwap, SwapsTheTwoBytes) {
  EXPECT_EQ(mnet_ntohs(0x1234), 0x3412);
  EXPECT_EQ(mnet_ntohs(0x00FF), 0xFF00);
  // On a little-endian host htons turns 5004 (0x138C) into 0x8C13, and the swap brings it back.
  EXPECT_EQ(mnet_ntohs(htons(5004)), 5004);
}

}  // namespace srccommon_print_test
