// Raw sending: the Internet checksum, the hand-built IPv4/IPv6 UDP headers,
// the raw send sockets of an instance, and copies that leave with the
// address of a modification endpoint as their source, seen by a real
// receiver on loopback (raw sockets need root, as CI runs).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "ds_internal.h"
#include "ds_kit_fixture.h"
#include "ds_send_fixture.h"

namespace ds_raw_test {

using dskit::Bytes;
using dskit::UdpPeer;
using namespace ds_send_fixture;

uint16_t ChecksumOf(const Bytes& b) {
  const uint16_t c = dsInetChecksumFinish(dsInetChecksum(b.data(), static_cast<uint32_t>(b.size()), 0));
  return c;
}

TEST(InetChecksum, Rfc1071Example) {
  // RFC 1071, section 3: the sum of these words is ddf2, its complement 220d.
  const Bytes b = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
  const uint16_t c = ChecksumOf(b);
  uint8_t out[2];
  memcpy(out, &c, 2);
  EXPECT_EQ(out[0], 0x22);
  EXPECT_EQ(out[1], 0x0d);
}

TEST(InetChecksum, PiecesOfOddLengthSumAsOneStream) {
  std::mt19937 gen(7);
  Bytes data(1001);
  for (auto& x : data) x = static_cast<uint8_t>(gen());
  const uint32_t whole = dsInetChecksum(data.data(), static_cast<uint32_t>(data.size()), 0);
  for (auto cuts : {std::vector<size_t>{1, 2}, {3, 500}, {999, 1}, {7, 7, 7}}) {
    std::vector<iovec> v;
    size_t pos = 0;
    for (size_t c : cuts) {
      v.push_back({data.data() + pos, c});
      pos += c;
    }
    v.push_back({data.data() + pos, data.size() - pos});
    uint32_t sum = 0;
    ASSERT_EQ(dsInetChecksumPieces(v.data(), static_cast<uint32_t>(v.size()), &sum), 1);
    EXPECT_EQ(dsInetChecksumFinish(sum), dsInetChecksumFinish(whole));
  }
  iovec bad[2] = {{data.data(), 4}, {nullptr, 0}};
  uint32_t sum = 0;
  EXPECT_EQ(dsInetChecksumPieces(bad, 2, &sum), 0);
}

// The header's lengths, and a checksum that verifies over the pseudo-header.
struct HdrCase {
  const char* src;
  const char* dst;
  size_t payload;
  uint32_t hdrLen;
  uint16_t ipLen;  // IPv4 total length or IPv6 payload length
  uint16_t udpLen;
};

TEST(RawHdr, LengthsAndChecksums) {
  const HdrCase cases[] = {
      {"10.0.0.1", "10.0.0.2", 60, 28, 88, 68},
      {"10.0.0.1", "10.0.0.2", 100, 28, 128, 108},
      {"10.0.0.1", "10.0.0.2", 61, 28, 89, 69},
      {"2001:db8::1", "2001:db8::2", 60, 48, 68, 68},
  };
  for (const HdrCase& c : cases) {
    SCOPED_TRACE(std::string(c.src) + " " + std::to_string(c.payload));
    const auto src = dskit::MakeAddr(c.src, 5000);
    const auto dst = dskit::MakeAddr(c.dst, 6000);
    TDSRawHdr h;
    ASSERT_EQ(dsRawHdrBuild(&h, &src, &dst), 1);
    ASSERT_EQ(h.len, c.hdrLen);
    Bytes payload(c.payload);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7 + 1);
    // Two pieces, the first of odd length.
    iovec v[2] = {{payload.data(), 3}, {payload.data() + 3, payload.size() - 3}};
    ASSERT_EQ(dsRawHdrFill(&h, v, 2), 1);
    const Bytes hb(h.b, h.b + h.len);
    const size_t udp = c.hdrLen == 28 ? 20 : 40;
    if (c.hdrLen == 28) {
      EXPECT_EQ(hb[0], 0x45);
      EXPECT_EQ(hb[8], 128);
      EXPECT_EQ(hb[9], 17);
      EXPECT_EQ(dskit::GetU16(&hb[2]), c.ipLen);
    } else {
      EXPECT_EQ(hb[0], 0x60);
      EXPECT_EQ(hb[6], 17);
      EXPECT_EQ(hb[7], 32);
      EXPECT_EQ(dskit::GetU16(&hb[4]), c.ipLen);
    }
    EXPECT_EQ(dskit::GetU16(&hb[udp]), 5000);
    EXPECT_EQ(dskit::GetU16(&hb[udp + 2]), 6000);
    EXPECT_EQ(dskit::GetU16(&hb[udp + 4]), c.udpLen);
    // Verify: pseudo-header + UDP header + data sums to 0xffff.
    Bytes all;
    const size_t addrAt = c.hdrLen == 28 ? 12 : 8, addrLen = c.hdrLen == 28 ? 8 : 32;
    all.insert(all.end(), hb.begin() + addrAt, hb.begin() + addrAt + addrLen);
    all.push_back(0);
    all.push_back(17);
    dskit::AppendU16(all, c.udpLen);
    all.insert(all.end(), hb.begin() + udp, hb.end());
    all.insert(all.end(), payload.begin(), payload.end());
    EXPECT_EQ(ChecksumOf(all), 0);
  }
}

TEST(RawHdr, RefusesMixedFamiliesAndEmptyPieces) {
  const auto v4 = dskit::MakeAddr("10.0.0.1", 1);
  const auto v6 = dskit::MakeAddr("::1", 1);
  TDSRawHdr h;
  EXPECT_EQ(dsRawHdrBuild(&h, &v4, &v6), 0);
  ASSERT_EQ(dsRawHdrBuild(&h, &v4, &v4), 1);
  uint8_t x = 0;
  iovec v[2] = {{&x, 1}, {&x, 0}};
  EXPECT_EQ(dsRawHdrFill(&h, v, 2), 0);
}

TEST(RawSockets, StayClosedUnlessTheSettingAllowsThem) {
  CSockSwitch& inst = DsInstances()[3];
  dsSetRawSendEnable(0);
  dsOpenRawSockets(&inst);
  EXPECT_EQ(inst.rawSock4, -1);
  EXPECT_EQ(inst.rawSock6, -1);
  if (geteuid() != 0) GTEST_SKIP() << "raw sockets need root (CAP_NET_RAW); CI runs as root";
  dsSetRawSendEnable(1);
  dsOpenRawSockets(&inst);
  EXPECT_GE(inst.rawSock4, 0);
  EXPECT_GE(inst.rawSock6, 0);
  dsCloseRawSockets(&inst);
  EXPECT_EQ(inst.rawSock4, -1);
  EXPECT_EQ(inst.rawSock6, -1);
  dsSetRawSendEnable(0);
}

class RawSend : public SendFixture {
 protected:
  void SetUp() override {
    SendFixture::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "raw sockets need root (CAP_NET_RAW); CI runs as root";
    dsSetRawSendEnable(1);
    dsOpenRawSockets(&DsInstances()[0]);
    ASSERT_GE(DsInstances()[0].rawSock4, 0);
  }
  void TearDown() override {
    dsCloseRawSockets(&DsInstances()[0]);
    dsSetRawSendEnable(0);
    SendFixture::TearDown();
  }
};

TEST_F(RawSend, Ipv4CopyLeavesWithTheModAddress) {
  const auto mod = dskit::MakeAddr("127.0.0.2", 4321);
  dst.rule.mod = dskit::Ep(mod);
  dst.rule.sendSock = DsInstances()[0].rawSock4;
  dst.rule.bRawSend = 1;
  dskit::Rtp pktRtp = Media(77);
  pktRtp.payload = Bytes(61, 0x3C);
  const Bytes pkt = pktRtp.Build();  // odd length
  Received in(pkt);
  ASSERT_EQ(SendRtpRtcpPacket(0, &dst.rule, &in.pkt), 1);
  auto got = rx.Recv();
  ASSERT_TRUE(got);  // a wrong UDP checksum would have been dropped by the kernel
  EXPECT_EQ(got->data, pkt);
  EXPECT_TRUE(dskit::SameAddr(got->from, mod)) << dskit::AddrText(got->from);
  EXPECT_EQ(dst.info.stat.periodPkts, 1u);
  EXPECT_EQ(DsInstances()[0].sendBytes, pkt.size() + 28);
}

TEST_F(RawSend, Ipv6CopyLeavesWithTheModAddress) {
  if (!dskit::Ipv6LoopbackUsable()) GTEST_SKIP() << "no IPv6 loopback";
  ASSERT_GE(DsInstances()[0].rawSock6, 0);
  UdpPeer rx6(AF_INET6);
  ASSERT_TRUE(rx6.ok());
  Dest d(rx6.addr(), DsInstances()[0].rawSock6);
  const auto mod = dskit::MakeAddr("::1", 4322);
  d.rule.mod = dskit::Ep(mod);
  d.rule.bRawSend = 1;
  dskit::Rtp pktRtp = Media(78);
  pktRtp.payload = Bytes(60, 0x3D);
  const Bytes pkt = pktRtp.Build();
  Received in(pkt);
  ASSERT_EQ(SendRtpRtcpPacket(0, &d.rule, &in.pkt), 1);
  auto got = rx6.Recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->data, pkt);
  EXPECT_TRUE(dskit::SameAddr(got->from, mod)) << dskit::AddrText(got->from);
}

TEST_F(RawSend, ModOfAnotherFamilyThanTheDestinationIsAnError) {
  dst.rule.mod = dskit::Ep(dskit::MakeAddr("::1", 4323));
  dst.rule.sendSock = DsInstances()[0].rawSock4;
  dst.rule.bRawSend = 1;
  print.Allow("socket family error!\n");
  dskit::Rtp inRtp = Media(79);
  Received in(inRtp.Build());
  EXPECT_EQ(SendRtpRtcpPacket(0, &dst.rule, &in.pkt), 0);
  EXPECT_TRUE(print.Contains("socket family error!\n"));
  EXPECT_EQ(dst.info.stat.pub.errorSub2, 1u);
  EXPECT_EQ(dst.info.stat.pub.totalErrors, 1u);
  EXPECT_TRUE(rx.ExpectNothing());
}

// The API lets a Mod through only with a wildcard address (0.0.0.0:port);
// a raw socket cannot send from that, and must not send the bare packet as
// if it were an IP datagram.
TEST_F(RawSend, RawSocketWithoutASpecificModAddressSendsNothing) {
  dst.rule.mod = dskit::Ep(dskit::MakeAddr("0.0.0.0", 4324));
  dst.rule.sendSock = DsInstances()[0].rawSock4;
  dst.rule.bRawSend = 1;
  print.Allow("SendRtpRtcpPacket raw send without a mod address!!\n");
  dskit::Rtp inRtp = Media(80);
  Received in(inRtp.Build());
  EXPECT_EQ(SendRtpRtcpPacket(0, &dst.rule, &in.pkt), 0);
  EXPECT_EQ(dst.info.stat.pub.totalErrors, 1u);
  EXPECT_EQ(DsInstances()[0].sendBytes, 0u);
}

}  // namespace ds_raw_test
