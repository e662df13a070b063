// SIP-mode sending to one target: the address check, the identity item that
// the modification endpoint presents (parsed back by the switch's own
// receive-side parser), and the raw path with its IP and UDP lengths seen on
// the wire.
#include <gtest/gtest.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "ds_internal.h"
#include "ds_kit_fixture.h"
#include "ds_send_fixture.h"

namespace ds_sipsend_test {

using dskit::Bytes;
using dskit::UdpPeer;

struct SipIn : ds_send_fixture::PktBuf {
  explicit SipIn(const Bytes& b) : PktBuf(b, kDsSipHeadroom, sockaddr_storage{}, sockaddr_storage{}) {
    EXPECT_TRUE(dsParseSipPacket(&pkt));
  }
};

Bytes SipPacket(std::vector<Bytes> elements, uint32_t confId = 7, uint16_t userId = 3) {
  dskit::Sip s;
  s.confId = confId;
  s.userId = userId;
  s.elements = std::move(elements);
  return s.Build();
}

struct Target {
  TDSSipAddr dst{};
  TDSSipRule rule{};
  Target(const sockaddr_storage& to, int sock) {
    dst.addr = to;
    rule.dstCopy = dst;
    rule.dst = &dst;
    rule.sendSock = sock;
    rule.instIdx = 0;
  }
  void Mod(uint16_t action, const char* e164, const char* callId) {
    rule.mod.action = action;
    snprintf(rule.mod.e164, sizeof(rule.mod.e164), "%s", e164);
    snprintf(rule.mod.callId, sizeof(rule.mod.callId), "%s", callId);
  }
};

class SipSend : public ::testing::Test {
 protected:
  void SetUp() override {
    g_dsLogMask = 2;
    ASSERT_TRUE(tx.ok() && rx.ok());
  }
  void TearDown() override {
    const auto errors = print.ErrorLines();
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
  }
  // What the receive side of another switch reads from what arrived.
  static TDSPktInfo Parse(Bytes& b) {
    TDSPktInfo p{};
    p.data = b.data();
    p.len = static_cast<uint32_t>(b.size());
    EXPECT_TRUE(dsParseSipPacket(&p));
    return p;
  }
  dskit::PrintLog print;
  UdpPeer tx, rx;
};

TEST_F(SipSend, PortZeroTargetCountsAnAttemptAndAFailurePerPacket) {
  Target t(dskit::Loopback4(0), tx.fd());
  SipIn in(SipPacket({}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(SendSipPacket(0, &t.rule, &in.pkt), 0);
  EXPECT_EQ(t.rule.attempts, 3u);
  EXPECT_EQ(t.rule.failed, 3u);
  EXPECT_EQ(t.rule.sent, 0u);
  EXPECT_TRUE(rx.ExpectNothing());
}

TEST_F(SipSend, PlainTargetGetsThePacketAsItCame) {
  Target t(rx.addr(), tx.fd());
  const Bytes pkt = SipPacket({dskit::SipIdentity("8001", "call-1")});
  SipIn in(pkt);
  EXPECT_EQ(SendSipPacket(0, &t.rule, &in.pkt), 1);
  auto got = rx.Recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->data, pkt);
  EXPECT_EQ(t.rule.sent, 1u);
  EXPECT_TRUE(t.rule.bAddrValid);
}

TEST_F(SipSend, ModAction1AddsAnIdentityItemToAPacketWithoutOne) {
  Target t(rx.addr(), tx.fd());
  t.Mod(DS_SIP_BY_E164_CALLID, "6600123", "abc-call-77");
  const Bytes pkt = SipPacket({}, 0x01020304, 0x0506);
  SipIn in(pkt);
  ASSERT_EQ(in.pkt.identityOffset, 0u);
  ASSERT_EQ(SendSipPacket(0, &t.rule, &in.pkt), 1);
  auto got = rx.Recv();
  ASSERT_TRUE(got);
  const auto v = dskit::ParseSip(got->data);
  ASSERT_TRUE(v.ok);
  ASSERT_TRUE(v.hasIdentity);
  EXPECT_EQ(v.identityType, 42);
  EXPECT_EQ(v.itemCount, 2);
  EXPECT_EQ(v.E164(), "6600123");
  EXPECT_EQ(v.CallId(), "abc-call-77");
  EXPECT_EQ(v.lenWords, dskit::ParseSip(pkt).lenWords + v.identitySize / 4);
  EXPECT_EQ(got->data.size() % 4, 0u);
  TDSPktInfo back = Parse(got->data);
  EXPECT_STREQ(back.e164, "6600123");
  EXPECT_STREQ(back.callId, "abc-call-77");
  EXPECT_EQ(back.confId, 0x01020304u);
  EXPECT_EQ(back.userId, 0x0506);
  EXPECT_EQ(in.Data(), pkt);
}

TEST_F(SipSend, ModAction1ReplacesTheIdentityAndKeepsOtherSubItems) {
  struct Case {
    const char* name;
    std::vector<dskit::SipItem> items;
    std::vector<dskit::SipItem> expect;  // after the two new ones
  };
  const Case cases[] = {
      {"with e164: items other than 1 and 2 follow",
       {{2, "111"}, {1, "old-call"}, {5, "extra"}},
       {{5, "extra"}}},
      {"without e164: every item follows", {{1, "old-call"}, {5, "x"}}, {{1, "old-call"}, {5, "x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Target t(rx.addr(), tx.fd());
    t.Mod(DS_SIP_BY_E164_CALLID, "222", "new-call");
    const Bytes tail = dskit::SipElement(50, Bytes{1, 2, 3});
    const Bytes pkt = SipPacket({dskit::SipIdentity(c.items), tail});
    SipIn in(pkt);
    ASSERT_NE(in.pkt.identityOffset, 0u);
    ASSERT_EQ(SendSipPacket(0, &t.rule, &in.pkt), 1);
    auto got = rx.Recv();
    ASSERT_TRUE(got);
    const auto v = dskit::ParseSip(got->data);
    ASSERT_TRUE(v.ok && v.hasIdentity);
    ASSERT_EQ(v.items.size(), 2 + c.expect.size());
    EXPECT_EQ(v.itemCount, v.items.size());
    EXPECT_EQ(v.items[0].type, 2);
    EXPECT_EQ(v.items[0].value, "222");
    EXPECT_EQ(v.items[1].type, 1);
    EXPECT_EQ(v.items[1].value, "new-call");
    for (size_t i = 0; i < c.expect.size(); ++i) {
      EXPECT_EQ(v.items[2 + i].type, c.expect[i].type);
      EXPECT_EQ(v.items[2 + i].value, c.expect[i].value);
    }
    // The element after the item is still there, and the length word fits.
    ASSERT_GE(got->data.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), got->data.end() - static_cast<long>(tail.size())));
    EXPECT_EQ(v.lenWords, dskit::ParseSip(pkt).lenWords +
                              (static_cast<int>(v.identitySize) - static_cast<int>(dskit::ParseSip(pkt).identitySize)) / 4);
    TDSPktInfo back = Parse(got->data);
    EXPECT_STREQ(back.e164, "222");
    EXPECT_STREQ(back.callId, "new-call");
  }
}

TEST_F(SipSend, ModAction2KeepsAnItemThatCarriesBoth) {
  Target t(rx.addr(), tx.fd());
  t.Mod(DS_SIP_BY_CONF_USER, "", "");
  const Bytes pkt = SipPacket({dskit::SipIdentity("8001", "call-9")});
  SipIn in(pkt);
  ASSERT_TRUE(in.pkt.bHasE164 && in.pkt.bHasCallId);
  ASSERT_EQ(SendSipPacket(0, &t.rule, &in.pkt), 1);
  auto got = rx.Recv();
  ASSERT_TRUE(got);
  TDSPktInfo back = Parse(got->data);
  EXPECT_STREQ(back.e164, "8001");
  EXPECT_STREQ(back.callId, "call-9");
  EXPECT_EQ(got->data.size(), pkt.size());
}

TEST_F(SipSend, SendFailureClearsTheAddressValidFlag) {
  if (!dskit::Ipv6LoopbackUsable()) GTEST_SKIP() << "no IPv6 loopback";
  UdpPeer v6(AF_INET6);
  Target t(v6.addr(), tx.fd());  // an IPv4 socket cannot send there
  SipIn in(SipPacket({}));
  EXPECT_EQ(SendSipPacket(0, &t.rule, &in.pkt), 0);
  EXPECT_FALSE(t.rule.bAddrValid);
  EXPECT_EQ(t.rule.failed, 1u);
}

// Root: the raw path, watched with a raw UDP receive socket that sees the IP
// header as it arrived.
TEST_F(SipSend, RawIpv4SendOf60BytesCarriesIpLength88AndUdpLength68) {
  if (geteuid() != 0) GTEST_SKIP() << "raw sockets need root (CAP_NET_RAW); CI runs as root";
  dsSetRawSendEnable(1);
  dsOpenRawSockets(&DsInstances()[0]);
  ASSERT_GE(DsInstances()[0].rawSock4, 0);
  const int watch = socket(AF_INET, SOCK_RAW, IPPROTO_UDP);
  ASSERT_GE(watch, 0);
  Target t(rx.addr(), DsInstances()[0].rawSock4);
  t.rule.bRawSend = 1;
  t.rule.mod.addr = dskit::MakeAddr("127.0.0.3", 4400);
  Bytes pkt = SipPacket({dskit::SipElement(50, Bytes(44, 0x21))});
  ASSERT_EQ(pkt.size(), 60u);
  SipIn in(pkt);
  ASSERT_EQ(SendSipPacket(0, &t.rule, &in.pkt), 1);
  auto got = rx.Recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->data, pkt);
  EXPECT_TRUE(dskit::SameAddr(got->from, t.rule.mod.addr));
  // Find our datagram among whatever UDP the host receives meanwhile.
  bool seen = false;
  for (int i = 0; i < 50 && !seen; ++i) {
    pollfd p{watch, POLLIN, 0};
    if (poll(&p, 1, dskit::kRecvWaitMs) <= 0) break;
    uint8_t b[2048];
    const ssize_t n = recv(watch, b, sizeof(b), 0);
    if (n < 28 || (b[0] >> 4) != 4) continue;
    const size_t ihl = (b[0] & 0x0F) * 4u;
    if (static_cast<size_t>(n) < ihl + 8 || dskit::GetU16(b + ihl) != 4400 || dskit::GetU16(b + ihl + 2) != rx.port())
      continue;
    seen = true;
    EXPECT_EQ(dskit::GetU16(b + 2), 88);
    EXPECT_EQ(dskit::GetU16(b + ihl + 4), 68);
    EXPECT_EQ(b[8], 128);
  }
  EXPECT_TRUE(seen);
  close(watch);
  dsCloseRawSockets(&DsInstances()[0]);
  dsSetRawSendEnable(0);
}

}  // namespace ds_sipsend_test
