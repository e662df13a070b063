#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mtutils/mterrcode.h"
#include "mtutils/mtutils.h"

namespace {

TEST(MtAddrTest, IsValidIpStr) {
  const struct {
    const char* text;
    int valid;
  } cases[] = {
      {"192.168.1.1", 1},  {"0.0.0.0", 1},         {"255.255.255.255", 1}, {"10.0.0.10", 1},
      {"192.168.01.1", 0}, {"1.2.3", 0},           {"1.2.3.4.5", 0},       {"255.255.255.256", 0},
      {"1..2.3", 0},       {".1.2.3", 0},          {"1.2.3.", 0},          {"1.2.3.a", 0},
      {"", 0},             {"1.2.3.4 ", 0},        {"0001.2.3.4", 0},      {"100.100.100.1000", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(mtIsValidIpStr(c.text), c.valid) << c.text;
  EXPECT_EQ(mtIsValidIpStr(nullptr), 0);
  EXPECT_EQ(mtIsValidIpStr(std::string(16, '1').c_str()), 0);
}

TEST(MtAddrTest, ConversionsAndByteOrder) {
  uint32_t host = 0, net = 0;
  ASSERT_EQ(mtStrToIp("192.168.1.20", &host), 0u);
  EXPECT_EQ(host, 0xC0A80114u);
  ASSERT_EQ(mtStrToNetIp("192.168.1.20", &net), 0u);
  EXPECT_EQ(net, inet_addr("192.168.1.20"));
  EXPECT_EQ(mtStrToIp("1.2.3", &host), MTUTILS_ERR_IPV4);
  EXPECT_EQ(mtStrToNetIp(nullptr, &net), MTUTILS_ERR_IPV4);
  char text[16];
  ASSERT_EQ(mtIpToStr(net, text), 0);
  EXPECT_STREQ(text, "192.168.1.20");
  EXPECT_EQ(mtIpToText(net), "192.168.1.20");
  EXPECT_EQ(mtIpToText(0xFFFFFFFFu), "255.255.255.255");  // the longest text
  ASSERT_EQ(mtHostIpToStr(host, text), 0);
  EXPECT_STREQ(text, "192.168.1.20");
  EXPECT_EQ(mtHtonl(0x01020304u), 0x04030201u);
  EXPECT_EQ(mtIsLittleEndian(), 1);
  EXPECT_EQ(mtIsValidIp(0xFFFFFFFFu), 1);
  EXPECT_EQ(mtIsValidIp(0u), 1);
}

TEST(MtAddrTest, MulticastBroadcastAndMasks) {
  EXPECT_EQ(mtIsMulticastIpStr("224.0.0.0"), 1u);
  EXPECT_EQ(mtIsMulticastIpStr("239.255.255.255"), 1u);
  EXPECT_EQ(mtIsMulticastIpStr("240.0.0.0"), 0u);
  EXPECT_EQ(mtIsMulticastIpStr("223.255.255.255"), 0u);
  EXPECT_EQ(mtIsMulticastIpStr("224.0.0"), MTUTILS_ERR_IPV4);
  EXPECT_EQ(mtIsBroadcastIpStr("192.168.1.255", "255.255.255.0"), 1);
  EXPECT_EQ(mtIsBroadcastIpStr("192.168.1.254", "255.255.255.0"), 0);
  EXPECT_EQ(mtIsBroadcastIpStr("192.168.1", "255.255.255.0"), 0);

  const struct {
    uint32_t address, mask;
    int valid;
  } hosts[] = {
      {0xC0A80101u, 0xFFFFFF00u, 1},  // 192.168.1.1/24
      {0xC0A80100u, 0xFFFFFF00u, 0},  // network address
      {0xC0A801FFu, 0xFFFFFF00u, 0},  // broadcast
      {0x0A000001u, 0xFF00FF00u, 0},  // 255.0.255.0 is not contiguous
      {0x0A000001u, 0xFFFFFFFFu, 0},  // no host bits
      {0x0A000001u, 0x00000000u, 1},
  };
  for (const auto& h : hosts) EXPECT_EQ(mtIsValidHostIp(h.address, h.mask), h.valid) << std::hex << h.address;

  EXPECT_EQ(mtGetDefaultNetmask(0x0A000001u), 0xFF000000u);
  EXPECT_EQ(mtGetDefaultNetmask(0xAC100001u), 0xFFFF0000u);
  EXPECT_EQ(mtGetDefaultNetmask(0xC0A80001u), 0xFFFFFF00u);
  EXPECT_EQ(mtGetDefaultNetmask(0xE0000001u), 0xFFFFFF00u);
}

TEST(MtAddrTest, E164AndAddressType) {
  EXPECT_EQ(mtIsE164Str("0123*#"), 1);
  EXPECT_EQ(mtIsE164Str(""), 0);
  EXPECT_EQ(mtIsE164Str("12a"), 0);
  const struct {
    const char* text;
    int type;
  } cases[] = {
      {"123456", 1},  {"12*34#5", 1},   {"10.0.0.1", 0}, {"10..0.1", 2},   {"#*", 2},
      {"0.1.2.3", 2}, {".1.2.3", 2},    {"1.2.3.", 2},   {"1.2.3.4.5", 2}, {"1.2", 2},
      {"abc", 2},     {"12 3", 2},      {"", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mtGetAddrType(c.text, static_cast<uint32_t>(std::strlen(c.text))), c.type) << c.text;
  }
  EXPECT_EQ(mtGetAddrType("10.0.0.1xyz", 8), 0);  // only the given length counts
}

TEST(MtAddrTest, SplitE164AndIp) {
  char address[64], number[32];
  EXPECT_EQ(mtSplitE164AndIp("10.1.2.3#8001", address, sizeof(address), number, sizeof(number), 1), 1);
  EXPECT_STREQ(address, "10.1.2.3");
  EXPECT_STREQ(number, "8001");
  EXPECT_EQ(mtSplitE164AndIp("8002@10.1.2.4", address, sizeof(address), number, sizeof(number), 1), 1);
  EXPECT_STREQ(address, "10.1.2.4");
  EXPECT_STREQ(number, "8002");
  EXPECT_EQ(mtSplitE164AndIp("8003@2001:db8::1", address, sizeof(address), number, sizeof(number), 0), 1);
  EXPECT_STREQ(address, "2001:db8::1");
  EXPECT_EQ(mtSplitE164AndIp("8003@2001:db8::1", address, sizeof(address), number, sizeof(number), 1), 0);
  EXPECT_EQ(mtSplitE164AndIp("80a3@10.1.2.4", address, sizeof(address), number, sizeof(number), 1), 0);
  EXPECT_EQ(mtSplitE164AndIp("10.1.2.4", address, sizeof(address), number, sizeof(number), 1), 0);
  // An empty number part passes, on either side of the address.
  EXPECT_EQ(mtSplitE164AndIp("@10.1.2.5", address, sizeof(address), number, sizeof(number), 1), 1);
  EXPECT_STREQ(address, "10.1.2.5");
  EXPECT_STREQ(number, "");
  EXPECT_EQ(mtSplitE164AndIp("10.1.2.6#", address, sizeof(address), number, sizeof(number), 1), 1);
  EXPECT_STREQ(number, "");
  // Each part is cut to its buffer: the cut address is no longer valid.
  EXPECT_EQ(mtSplitE164AndIp("10.1.2.3#8001", address, 6, number, sizeof(number), 1), 0);
  EXPECT_STREQ(address, "10.1.");
}

TEST(MtAddrTest, InetTextForms) {
  uint8_t v4[4];
  char text[64];
  ASSERT_EQ(mtInetPton4("010.0.0.255", v4), 1);  // leading zeros accepted
  EXPECT_EQ(v4[0], 10);
  EXPECT_EQ(v4[3], 255);
  const char* bad4[] = {"1.2.3", "1.2.3.256", "1.2.3.4.", "a.b.c.d", "1..2.3", ""};
  for (const char* t : bad4) EXPECT_EQ(mtInetPton4(t, v4), 0) << t;
  ASSERT_EQ(mtInetNtop4(v4, text, sizeof(text)), 1);
  EXPECT_STREQ(text, "10.0.0.255");
  EXPECT_EQ(mtInetNtop4(v4, text, 10), 0);  // needs 11 with the terminator

  const struct {
    const char* in;
    const char* out;
  } v6[] = {
      {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
      {"::ffff:10.0.0.1", "::ffff:10.0.0.1"},
      {"0:0:0:0:0:0:0:1", "::1"},
      {"FE80::0001", "fe80::1"},
      {"1:0:0:2:0:0:0:3", "1:0:0:2::3"},
  };
  for (const auto& c : v6) {
    uint8_t address[16];
    ASSERT_EQ(mtInetPton6(c.in, address), 1) << c.in;
    ASSERT_EQ(mtInetNtop6(address, text, sizeof(text)), 1);
    EXPECT_STREQ(text, c.out);
    EXPECT_EQ(mtIsValidIpv6Str(c.in), 1);
  }
  uint8_t address[16];
  ASSERT_EQ(mtInetPton6("2001:db8::1", address), 1);
  EXPECT_EQ(mtInetNtop6(address, text, 11), 0);
  const char* bad6[] = {"2001:db8::1::2", "12345::", "1.2.3.4", "g::1", ""};
  for (const char* t : bad6) EXPECT_EQ(mtIsValidIpv6Str(t), 0) << t;
}

}  // namespace
