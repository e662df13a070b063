// Helpers under the switch: UDP sockets on loopback, the group socket pair,
// address text and comparison, id tables, payload types, the text builder,
// the table hash and the time helpers.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <zur/clock.h>
#include <zurtest/print_capture.h>

#include "ds_internal.h"
#include "ds_kit_fixture.h"

namespace ds_helpers_test {

sockaddr_storage V4(const char* ip, uint16_t port) { return dskit::MakeAddr(ip, port); }

sockaddr_storage V6(const char* ip, uint16_t port) {
  sockaddr_storage a{};
  auto* in = reinterpret_cast<sockaddr_in6*>(&a);
  in->sin6_family = AF_INET6;
  in->sin6_port = htons(port);
  inet_pton(AF_INET6, ip, &in->sin6_addr);
  return a;
}

uint16_t BoundPort(int s) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(dsAddrPort(&a));
}

long ReadProcLong(const char* path) {
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return -1;
  long v = -1;
  if (std::fscanf(f, "%ld", &v) != 1) v = -1;
  std::fclose(f);
  return v;
}

// ---- sockets -------------------------------------------------------------------

TEST(DsHelpersSocket, UdpSocketIsBoundNonBlockingAndCloseOnExec) {
  sockaddr_storage a = V4("127.0.0.1", 0);
  const int s = createUDPSocket(&a);
  ASSERT_GE(s, 0);
  EXPECT_NE(BoundPort(s), 0);
  EXPECT_NE(fcntl(s, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(fcntl(s, F_GETFD) & FD_CLOEXEC, 0);
  int type = 0;
  socklen_t len = sizeof type;
  ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_TYPE, &type, &len), 0);
  EXPECT_EQ(type, SOCK_DGRAM);
  // The 128 MiB asked for, as far as the system allows (it doubles the value).
  const long rmax = ReadProcLong("/proc/sys/net/core/rmem_max");
  if (rmax > 0) {
    int rcv = 0;
    len = sizeof rcv;
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_RCVBUF, &rcv, &len), 0);
    const long want = 2 * std::min<long>(134217728, rmax);
    EXPECT_GE(rcv, std::min<long>(want, 2 * rmax));
  }
  // Reads nothing without blocking.
  char buf[8];
  EXPECT_EQ(recv(s, buf, sizeof buf, 0), -1);
  EXPECT_EQ(errno, EAGAIN);
  close(s);
}

TEST(DsHelpersSocket, Ipv6SocketIsV6Only) {
  sockaddr_storage a = V6("::1", 0);
  const int s = createUDPSocket(&a);
  ASSERT_GE(s, 0);
  int on = 0;
  socklen_t len = sizeof on;
  ASSERT_EQ(getsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &on, &len), 0);
  EXPECT_EQ(on, 1);
  close(s);
}

TEST(DsHelpersSocket, UnknownFamilyAndBindFailureAreRefusedWithTheirLines) {
  zurtest::PrintCapture print(&dsSetPrintHookForTest);
  sockaddr_storage none{};
  EXPECT_EQ(createUDPSocket(&none), -1);
  sockaddr_storage a = V4("127.0.0.1", 0);
  const int taken = createUDPSocket(&a);
  ASSERT_GE(taken, 0);
  const uint16_t port = BoundPort(taken);
  sockaddr_storage same = V4("127.0.0.1", port);
  EXPECT_EQ(createUDPSocket(&same), -1);
  close(taken);
  ASSERT_EQ(print.lines.size(), 2u);
  EXPECT_EQ(print.lines[0], "[DS] CreateSocket ip type(0) error\n");
  EXPECT_EQ(print.lines[1], "[DS][DS_LOG_SYS] Bind socket addr(127.0.0.1:" + std::to_string(port) + ") Error(" +
                                std::to_string(EADDRINUSE) + ")\n");
}

TEST(DsHelpersSocket, WildcardGroupOpensBothFamiliesOnOnePort) {
  TDSGrpSock g;
  dsGrpSockInit(&g);
  EXPECT_EQ(g.sock4, -1);
  EXPECT_EQ(g.sock6, -1);
  sockaddr_storage any = V4("0.0.0.0", 0);
  ASSERT_EQ(dsGrpSockOpen(&g, &any), 1);
  EXPECT_EQ(g.sockType, 3u);
  ASSERT_GE(g.sock4, 0);
  ASSERT_GE(g.sock6, 0);
  EXPECT_EQ(BoundPort(g.sock4), BoundPort(g.sock6));
  EXPECT_TRUE(dsAddrEqual(&g.addr, &any));
  sockaddr_storage v6 = V6("::1", 1);
  sockaddr_storage v4 = V4("127.0.0.1", 1);
  sockaddr_storage unix{};
  unix.ss_family = AF_UNIX;
  EXPECT_EQ(dsGrpSockGet(&g, &v6), g.sock6);
  EXPECT_EQ(dsGrpSockGet(&g, &v4), g.sock4);
  EXPECT_EQ(dsGrpSockGet(&g, &unix), -1);

  // A second open is refused and changes nothing.
  const uint32_t savedMask = g_dsLogMask;
  g_dsLogMask = savedMask | (1u << DS_LOG_DBG);
  {
    zurtest::PrintCapture print(&dsSetPrintHookForTest);
    const int s4 = g.sock4;
    EXPECT_EQ(dsGrpSockOpen(&g, &any), 0);
    EXPECT_EQ(g.sock4, s4);
    ASSERT_EQ(print.lines.size(), 1u);
    EXPECT_EQ(print.lines[0], "[DS] Grp already exist!");
  }
  g_dsLogMask = savedMask;

  dsGrpSockClose(&g);
  EXPECT_EQ(g.sock4, -1);
  EXPECT_EQ(g.sock6, -1);
  EXPECT_EQ(g.sockType, 0u);
  EXPECT_EQ(g.pkts, 0u);
}

TEST(DsHelpersSocket, WildcardGroupWhoseIpv6PortIsTakenKeepsNothingOpen) {
  sockaddr_storage a6 = V6("::", 0);
  const int blocker = createUDPSocket(&a6);  // v6-only: the IPv4 port stays free
  ASSERT_GE(blocker, 0);
  const uint16_t port = BoundPort(blocker);
  TDSGrpSock g;
  dsGrpSockInit(&g);
  sockaddr_storage any = V4("0.0.0.0", port);
  zurtest::PrintCapture print(&dsSetPrintHookForTest);
  EXPECT_EQ(dsGrpSockOpen(&g, &any), 0);
  EXPECT_EQ(g.sock4, -1);
  EXPECT_EQ(g.sock6, -1);
  // The IPv4 socket was closed again: its port can be bound.
  sockaddr_storage a4 = V4("0.0.0.0", port);
  const int again = createUDPSocket(&a4);
  EXPECT_GE(again, 0);
  if (again >= 0) close(again);
  close(blocker);
}

TEST(DsHelpersSocket, SpecificGroupAddressesOpenOneSocket) {
  struct Case {
    sockaddr_storage addr;
    uint32_t bits;
    bool v6;
  };
  std::vector<Case> cases = {{V4("127.0.0.1", 0), 1, false}, {V6("::1", 0), 2, true}};
  for (auto& c : cases) {
    TDSGrpSock g;
    dsGrpSockInit(&g);
    ASSERT_EQ(dsGrpSockOpen(&g, &c.addr), 1);
    EXPECT_EQ(g.sockType, c.bits);
    EXPECT_EQ(c.v6 ? g.sock4 : g.sock6, -1);
    EXPECT_GE(c.v6 ? g.sock6 : g.sock4, 0);
    dsGrpSockClose(&g);
  }
  // Another family opens nothing and still stores the address.
  TDSGrpSock g;
  dsGrpSockInit(&g);
  sockaddr_storage other{};
  other.ss_family = AF_UNIX;
  EXPECT_EQ(dsGrpSockOpen(&g, &other), 1);
  EXPECT_EQ(g.sock4, -1);
  EXPECT_EQ(g.sock6, -1);
  EXPECT_EQ(g.sockType, 0u);
}

TEST(DsHelpersSocket, PrintGrpSockNamesTheSocketAndAddress) {
  TDSGrpSock g;
  dsGrpSockInit(&g);
  sockaddr_storage a = V4("127.0.0.1", 0);
  ASSERT_EQ(dsGrpSockOpen(&g, &a), 1);
  zurtest::PrintCapture print(&dsSetPrintHookForTest);
  dsPrintGrpSock(&g);
  ASSERT_EQ(print.lines.size(), 1u);
  EXPECT_EQ(print.lines[0], "Socket (" + std::to_string(g.sock4) + ") 127.0.0.1:0\n");
  dsGrpSockClose(&g);
}

// ---- addresses -----------------------------------------------------------------

TEST(DsHelpersAddr, AddrToStrTable) {
  struct Case {
    sockaddr_storage addr;
    uint32_t size;
    const char* text;  // null: null result
  };
  sockaddr_storage other{};
  other.ss_family = AF_UNIX;
  const Case cases[] = {
      {V4("192.0.2.1", 5004), 100, "192.0.2.1:5004"},
      {V4("192.0.2.1", 5004), 99, nullptr},
      {V4("255.255.255.255", 65535), 128, "255.255.255.255:65535"},
      {V6("2001:db8::1", 5004), 100, "2001:db8::1:5004"},
      {V6("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 65535), 100,
       "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff:65535"},
      {other, 100, ""},
  };
  for (const auto& c : cases) {
    char buf[128];
    std::memset(buf, 'x', sizeof buf);
    char* r = dsAddrToStr(&c.addr, buf, c.size);
    if (c.text == nullptr) {
      EXPECT_EQ(r, nullptr);
    } else {
      ASSERT_EQ(r, buf);
      EXPECT_STREQ(buf, c.text);
    }
  }
  char buf[100];
  EXPECT_EQ(dsAddrToStrAs(&other, AF_UNIX, buf, sizeof buf), nullptr);
  sockaddr_storage v4 = V4("10.0.0.1", 1);
  EXPECT_EQ(dsAddrToStrAs(&v4, AF_INET, buf, 99), nullptr);
  EXPECT_STREQ(dsAddrToStrAs(&v4, AF_INET, buf, sizeof buf), "10.0.0.1:1");
}

TEST(DsHelpersAddr, PortFamilyAndComparisons) {
  sockaddr_storage other{};
  other.ss_family = AF_UNIX;
  sockaddr_storage a = V4("10.0.0.1", 5000);
  EXPECT_EQ(dsAddrPort(&a), htons(5000));
  sockaddr_storage b = V6("::1", 6000);
  EXPECT_EQ(dsAddrPort(&b), htons(6000));
  EXPECT_EQ(dsAddrPort(&other), 0);
  EXPECT_EQ(dsAddrFamilyIndex(&a), 0);
  EXPECT_EQ(dsAddrFamilyIndex(&b), 1);
  EXPECT_EQ(dsAddrFamilyIndex(&other), 2);

  struct Case {
    sockaddr_storage x, y;
    bool equal, equalNoPort;
  };
  sockaddr_storage other2 = other;
  other2.__ss_padding[20] = 1;
  const Case cases[] = {
      {V4("10.0.0.1", 5000), V4("10.0.0.1", 5000), true, true},
      {V4("10.0.0.1", 5000), V4("10.0.0.1", 5001), false, true},
      {V4("10.0.0.1", 5000), V4("10.0.0.2", 5000), false, false},
      {V4("0.0.0.0", 0), V6("::", 0), false, false},
      {V6("2001:db8::1", 1), V6("2001:db8::1", 1), true, true},
      {V6("2001:db8::1", 1), V6("2001:db8::2", 1), false, false},
      {V6("2001:db8::1", 1), V6("2001:db8::1", 2), false, true},
      {other, other, true, true},
      {other, other2, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dsAddrEqual(&c.x, &c.y), c.equal);
    EXPECT_EQ(dsAddrEqualNoPort(&c.x, &c.y), c.equalNoPort);
  }
}

TEST(DsHelpersAddr, AnySpecificAndGroupMatch) {
  sockaddr_storage other{};
  other.ss_family = AF_UNIX;
  struct Case {
    sockaddr_storage a;
    bool any, hasPort, specific;
  };
  const Case cases[] = {
      {V4("0.0.0.0", 0), true, false, false},   {V4("0.0.0.0", 5000), true, true, false},
      {V6("::", 0), true, false, false},        {V6("::", 7), true, true, false},
      {V4("10.0.0.1", 0), false, false, false}, {V4("10.0.0.1", 5000), false, true, true},
      {V6("::1", 9), false, true, true},        {other, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dsIsAnyAddr(&c.a), c.any);
    EXPECT_EQ(dsAddrHasPort(&c.a), c.hasPort);
    EXPECT_EQ(dsAddrIsSpecific(&c.a), c.specific);
  }
  sockaddr_storage grpAny = V4("0.0.0.0", 5000);
  sockaddr_storage grp = V4("10.0.0.1", 5000);
  sockaddr_storage p1 = V4("10.0.0.9", 5000);
  sockaddr_storage p2 = V6("::1", 5000);
  sockaddr_storage p3 = V4("10.0.0.1", 5001);
  EXPECT_TRUE(dsGrpAddrMatch(&grpAny, &p1));
  EXPECT_TRUE(dsGrpAddrMatch(&grpAny, &p2));
  EXPECT_FALSE(dsGrpAddrMatch(&grpAny, &p3));
  EXPECT_FALSE(dsGrpAddrMatch(&grp, &p1));
  EXPECT_TRUE(dsGrpAddrMatch(&grp, &grp));
}

// ---- ids -----------------------------------------------------------------------

TEST(DsHelpersIds, InstanceNumbersLowestFirstUpTo64) {
  dsResetInstNos();
  EXPECT_FALSE(dsIsInstNo(-1));
  for (int i = 1; i <= 64; ++i) EXPECT_EQ(dsAllocInstNo(), i);
  EXPECT_EQ(dsAllocInstNo(), -1);
  dsFreeInstNo(5);
  dsFreeInstNo(-1);
  EXPECT_FALSE(dsIsInstNo(5));
  EXPECT_TRUE(dsIsInstNo(6));
  EXPECT_EQ(dsAllocInstNo(), 5);
  dsFreeInstNo(2);
  dsFreeInstNo(64);
  int32_t out[70];
  EXPECT_EQ(dsListInstNos(out, 70), 62u);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 3);
  EXPECT_EQ(dsListInstNos(out, 3), 3u);
  EXPECT_EQ(out[2], 4);
  dsResetInstNos();
  EXPECT_EQ(dsListInstNos(out, 70), 0u);
  EXPECT_EQ(dsAllocInstNo(), 1);
  dsResetInstNos();
}

TEST(DsHelpersIds, SwitchIdsCarryTheInstanceIndex) {
  dsResetRtpIds(2);
  dsResetSipIds(2);
  EXPECT_EQ(dsAllocRtpId(2), 131073);
  EXPECT_EQ(dsAllocSipId(2), 131073);  // a table of its own
  for (int i = 2; i <= 4096; ++i) ASSERT_EQ(dsAllocRtpId(2), 2 * 65536 + i);
  EXPECT_EQ(dsAllocRtpId(2), -1);
  dsFreeRtpId(2 * 65536 + 100);
  dsFreeRtpId(-1);
  dsFreeRtpId(3 * 65536 + 101);  // another instance's id frees nothing here
  EXPECT_EQ(dsAllocRtpId(2), 2 * 65536 + 100);
  EXPECT_EQ(dsAllocRtpId(2), -1);
  EXPECT_EQ(dsAllocRtpId(-1), -1);
  EXPECT_EQ(dsAllocRtpId(64), -1);
  dsResetRtpIds(2);
  EXPECT_EQ(dsAllocRtpId(2), 131073);
  dsResetRtpIds(2);
  dsResetSipIds(2);
  dsResetRtpIds(0);
  EXPECT_EQ(dsAllocRtpId(0), 1);
  dsResetRtpIds(0);
}

TEST(DsHelpersIds, RowsStartFreeWithoutAReset) {
  // No other case uses row 63: both tables start with all its ids free.
  EXPECT_EQ(dsAllocRtpId(63), 63 * 65536 + 1);
  EXPECT_EQ(dsAllocSipId(63), 63 * 65536 + 1);
  dsFreeRtpId(0);  // no id is 0: frees nothing
  dsFreeRtpId(63 * 65536);
  EXPECT_EQ(dsAllocRtpId(63), 63 * 65536 + 2);
  dsFreeRtpId(63 * 65536 + 1);
  EXPECT_EQ(dsAllocRtpId(63), 63 * 65536 + 1);
  EXPECT_EQ(dsAllocSipId(63), 63 * 65536 + 2);
  dsResetRtpIds(63);
  dsResetSipIds(63);
}

// ---- payload types and classes --------------------------------------------------

TEST(DsHelpersPt, AudioTableGivesCodecAndDefaults) {
  struct Case {
    uint32_t pt, channels, codec, freq, pacms, bitrate;
    bool audio;
  };
  const Case cases[] = {
      {0, 1, 2, 8, 30, 64000, true},      {8, 1, 1, 8, 30, 64000, true},     {9, 1, 2, 8, 30, 64000, true},
      {15, 1, 6, 8, 30, 16000, true},     {18, 1, 7, 8, 10, 8000, true},     {96, 1, 12, 32, 36, 48000, true},
      {98, 1, 5, 32, 20, 24000, true},    {99, 1, 2, 48, 20, 24000, true},   {102, 1, 8, 32, 32, 96000, true},
      {102, 2, 9, 32, 32, 96000, true},   {102, 3, 0, 32, 32, 96000, true},  {103, 1, 10, 32, 16, 96000, true},
      {103, 2, 11, 32, 16, 96000, true},  {103, 0, 0, 32, 16, 96000, true},  {120, 2, 13, 48, 20, 56000, true},
      {97, 1, 0, 77, 77, 77, false},      {34, 1, 0, 77, 77, 77, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pt " << c.pt << " channels " << c.channels);
    TDSMediaAttr m{};
    m.mediaType = c.pt;
    m.channels = c.channels;
    m.freq = m.pacms = m.bitrate = 77;
    EXPECT_EQ(dsIsAudioPt(&m), c.audio);
    EXPECT_EQ(dsIsAudioPtValue(c.pt), c.audio);
    EXPECT_EQ(dsAudioCodecType(&m), c.codec);
    dsSetAudioDefaults(&m);
    EXPECT_EQ(m.freq, c.freq);
    EXPECT_EQ(m.pacms, c.pacms);
    EXPECT_EQ(m.bitrate, c.bitrate);
    EXPECT_EQ(m.channels, c.channels);
  }
  EXPECT_FALSE(dsIsAudioPt(nullptr));
}

TEST(DsHelpersClass, HoleKindsAndCommandPrintClasses) {
  const int hole[] = {0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0};
  for (uint32_t k = 0; k < 11; ++k) EXPECT_EQ(dsIsHoleKind(k), hole[k]) << k;
  struct Case {
    uint32_t cmd;
    int cls;
  };
  const Case cases[] = {{0, 0},  {1, 1},  {2, 1},  {3, 4},  {23, 4}, {24, 2}, {28, 2}, {29, 1}, {30, 1},
                        {31, 5}, {33, 5}, {34, 3}, {37, 3}, {38, 2}, {44, 2}, {45, 1}, {46, 2}, {48, 2},
                        {49, 0}, {0xFFFFFFFF, 0}};
  for (const auto& c : cases) EXPECT_EQ(dsCmdPrintClass(c.cmd), c.cls) << c.cmd;
  EXPECT_STREQ(dsCmdName(25), "DSCMD_ADD_RTPSWITCH");
  EXPECT_STREQ(dsCmdName(2), "DSCMD_DESTORY");
  EXPECT_STREQ(dsCmdName(48), "DSCMD_SET_RTP_EP_SILENT_BIND");
  EXPECT_STREQ(dsCmdName(0), "Unknow_command");
  EXPECT_STREQ(dsCmdName(49), "Unknow_command");
}

// ---- text builder --------------------------------------------------------------

TEST(DsHelpersText, PieceThatDoesNotFitStopsTheText) {
  static TDSText t;
  dsTextInit(&t);
  EXPECT_EQ(t.capacity, 6000u);
  EXPECT_EQ(t.room, 5999u);
  EXPECT_STREQ(dsTextGet(&t), "");
  const std::string big(5999, 'a');
  EXPECT_EQ(dsTextAppend(&t, "%s", big.c_str()), 0);
  EXPECT_EQ(t.ok, 0u);
  EXPECT_EQ(dsTextAppend(&t, "%s", "b"), 0);
  EXPECT_STREQ(dsTextGet(&t), "");

  dsTextReset(&t);
  EXPECT_EQ(dsTextAppend(&t, "%s-%d", "ab", 7), 1);
  const std::string fill(5998 - 4, 'c');
  EXPECT_EQ(dsTextAppend(&t, "%s", fill.c_str()), 1);
  EXPECT_EQ(t.pos, 5998u);
  EXPECT_EQ(dsTextAppend(&t, "%s", "d"), 0);  // room 1: nothing fits with a terminator
  EXPECT_EQ(dsTextAppend(&t, "%s", ""), 0);
  EXPECT_EQ(std::strlen(dsTextGet(&t)), 5998u);
  EXPECT_EQ(std::string(dsTextGet(&t)).substr(0, 4), "ab-7");

  // A piece cut in the middle leaves the text where the last whole piece ended.
  dsTextReset(&t);
  EXPECT_EQ(dsTextAppend(&t, "%s", std::string(3000, 'e').c_str()), 1);
  EXPECT_EQ(dsTextAppend(&t, "%s", std::string(3000, 'f').c_str()), 0);
  EXPECT_EQ(std::string(dsTextGet(&t)), std::string(3000, 'e'));
  EXPECT_EQ(dsTextAppend(&t, nullptr), 0);
}

// ---- hash ----------------------------------------------------------------------

// The published SuperFastHash, as its author gives it (little-endian reads).
#define DS_HELPERS_TEST_GET16(d) \
  ((((uint32_t)(((const uint8_t*)(d))[1])) << 8) + (uint32_t)(((const uint8_t*)(d))[0]))
uint32_t ReferenceSuperFastHash(const char* data, int len) {
  uint32_t hash = static_cast<uint32_t>(len), tmp;
  int rem;
  if (len <= 0 || data == nullptr) return 0;
  rem = len & 3;
  len >>= 2;
  for (; len > 0; len--) {
    hash += DS_HELPERS_TEST_GET16(data);
    tmp = (DS_HELPERS_TEST_GET16(data + 2) << 11) ^ hash;
    hash = (hash << 16) ^ tmp;
    data += 2 * sizeof(uint16_t);
    hash += hash >> 11;
  }
  switch (rem) {
    case 3:
      hash += DS_HELPERS_TEST_GET16(data);
      hash ^= hash << 16;
      hash ^= static_cast<uint32_t>(static_cast<signed char>(data[sizeof(uint16_t)])) << 18;
      hash += hash >> 11;
      break;
    case 2:
      hash += DS_HELPERS_TEST_GET16(data);
      hash ^= hash << 11;
      hash += hash >> 17;
      break;
    case 1:
      hash += static_cast<uint32_t>(static_cast<signed char>(*data));
      hash ^= hash << 10;
      hash += hash >> 1;
      break;
  }
  hash ^= hash << 3;
  hash += hash >> 5;
  hash ^= hash << 4;
  hash += hash >> 17;
  hash ^= hash << 25;
  hash += hash >> 6;
  return hash;
}
#undef DS_HELPERS_TEST_GET16

TEST(DsHelpersHash, EqualsThePublishedSuperFastHash) {
  EXPECT_EQ(dsHash("abc", 3), ReferenceSuperFastHash("abc", 3));
  EXPECT_EQ(dsHash(nullptr, 3), 0u);
  EXPECT_EQ(dsHash("abc", 0), 0u);
  // Every tail length, with bytes above 0x7F (the signed tail bytes).
  const unsigned char bytes[] = {0x81, 0xFF, 0x7F, 0x00, 0x90, 0xAB, 0x01, 0xFE, 0xC3, 0x55, 0x80};
  for (int len = 1; len <= static_cast<int>(sizeof bytes); ++len) {
    EXPECT_EQ(dsHash(bytes, static_cast<uint32_t>(len)),
              ReferenceSuperFastHash(reinterpret_cast<const char*>(bytes), len))
        << len;
  }
  const uint64_t id = 0x123456789ABCDEF0ull;
  EXPECT_EQ(dsHash(&id, sizeof id), ReferenceSuperFastHash(reinterpret_cast<const char*>(&id), sizeof id));
}

// ---- time ----------------------------------------------------------------------

TEST(DsHelpersTime, NowFollowsTheManualClock) {
  ZurManualClock clock;
  const uint64_t t0 = dsNowUs();
  ASSERT_NE(t0, 0u);
  EXPECT_EQ(dsNowUs(), t0);
  clock.Advance(1500);
  EXPECT_EQ(dsNowUs(), t0 + 1500000u);
  uint64_t stamp = 0;
  EXPECT_EQ(dsSetStamp(&stamp, nullptr), 1);
  EXPECT_EQ(stamp, t0 + 1500000u);
  const uint64_t v = 42;
  EXPECT_EQ(dsSetStamp(&stamp, &v), 1);
  EXPECT_EQ(stamp, 42u);
  EXPECT_EQ(dsSetStamp(nullptr, &v), 0);

  TDSDeadline d{dsNowUs(), 2000000};
  EXPECT_EQ(dsCheckDeadline(&d, 0), 2);
  clock.Advance(1999);
  EXPECT_EQ(dsCheckDeadline(&d, 0), 2);
  clock.Advance(1);
  EXPECT_EQ(dsCheckDeadline(&d, 0), 1);
  EXPECT_EQ(dsCheckDeadline(&d, d.startUs + 1), 2);
  EXPECT_EQ(dsCheckDeadline(nullptr, 0), 0);
}

TEST(DsHelpersTime, NowStandsStillUnderTheManualClock) {
  // Read across many real millisecond boundaries: not one step.
  ZurManualClock clock;
  const uint64_t t0 = dsNowUs();
  uint32_t steps = 0;
  for (int i = 0; i < 300000; ++i) {
    if (dsNowUs() != t0) ++steps;
  }
  EXPECT_EQ(steps, 0u);
  clock.Advance(10);
  EXPECT_EQ(dsNowUs(), t0 + 10000u);
}

TEST(DsHelpersTime, RealClockIsCalendarMicroseconds) {
  const int64_t wallMs = ZurClockWallNowMs();
  const uint64_t us = dsNowUs();
  EXPECT_LE(static_cast<int64_t>(us / 1000) - wallMs, 1000);
  EXPECT_GE(static_cast<int64_t>(us / 1000) - wallMs, -1);
  uint64_t prev = dsNowUs();
  for (int i = 0; i < 2000; ++i) {
    const uint64_t now = dsNowUs();
    ASSERT_GE(now, prev);  // never a step back
    prev = now;
  }
}

TEST(DsHelpersTime, TicksAndBorrow) {
  struct Case {
    uint32_t ms, ticks;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {9, 1}, {10, 1}, {15, 1}, {20, 2}, {1000, 100}, {4294967295u, 429496729}};
  for (const auto& c : cases) EXPECT_EQ(dsMsToTicks(c.ms), c.ticks) << c.ms;
  EXPECT_EQ(dsDiffBorrow(5, 3), 2u);
  EXPECT_EQ(dsDiffBorrow(3, 3), 0u);
  EXPECT_EQ(dsDiffBorrow(3, 5), 0xFFFFFFFDu);
}

}  // namespace ds_helpers_test
