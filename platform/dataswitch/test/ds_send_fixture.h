#pragma once
// Hand-built pieces for the send-path tests: a received datagram in a receive
// buffer (classified by the switch's parsers, as the loop would hand it on),
// a destination rule with its destination record, and a fixture with the
// switch-side socket and a receiver on loopback.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ds_internal.h"
#include "ds_kit_fixture.h"

namespace ds_send_fixture {

// The kit's RTP packet with 20 bytes of media (not a hole packet).
inline dskit::Rtp Media(uint16_t seq = 1) {
  dskit::Rtp r;
  r.seq = seq;
  r.payload = dskit::Bytes(20, 0x5A);
  return r;
}

// A received datagram's descriptor as the read fills it (not parsed), from
// src to dst. With headroom the bytes lie that far into a 64 KiB receive
// buffer; without, the buffer is a heap copy of exactly the bytes, so a read
// past the datagram is a read past the copy.
struct PktBuf {
  std::vector<uint8_t> buf;
  TDSPktInfo pkt{};
  PktBuf() = default;
  PktBuf(const dskit::Bytes& b, uint32_t headroom, const sockaddr_storage& src, const sockaddr_storage& dst) {
    Fill(b, headroom, src, dst);
  }
  PktBuf(const PktBuf&) = delete;
  PktBuf& operator=(const PktBuf&) = delete;
  void Fill(const dskit::Bytes& b, uint32_t headroom, const sockaddr_storage& src, const sockaddr_storage& dst) {
    buf.assign(headroom ? kDsRecvBufSize : b.size(), 0);
    if (!b.empty()) memcpy(buf.data() + headroom, b.data(), b.size());
    pkt = TDSPktInfo{};
    pkt.buf = buf.empty() ? nullptr : buf.data();
    pkt.data = buf.empty() ? nullptr : buf.data() + headroom;
    pkt.len = static_cast<uint32_t>(b.size());
    pkt.bDecrypted = 1;
    pkt.src = src;
    pkt.dst = dst;
  }
  dskit::Bytes Data() const { return dskit::Bytes(pkt.data, pkt.data + pkt.len); }
};

// One datagram at the receive offset of a 64 KiB buffer, classified.
struct Received : PktBuf {
  explicit Received(const dskit::Bytes& b, uint32_t headroom = kDsRtpHeadroom) { Load(b, headroom); }
  void Load(const dskit::Bytes& b, uint32_t headroom = kDsRtpHeadroom) {
    Fill(b, headroom, dskit::Loopback4(40000), sockaddr_storage{});
    dsClassifyDatagram(nullptr, &pkt);
  }
};

// A destination rule as the rules code leaves it (no Mod, any source).
struct Dest {
  TDSNetAddr ep{};
  TDSBindRtpDstInfo info{};
  TDSRule rule{};
  TDSSilentAttr silent{};
  TDSFixSsrcAttr fixSsrc{};
  Dest(const sockaddr_storage& to, int sock) {
    ep = dskit::Ep(to);
    dsRuleSlotReset(&rule);
    rule.dstRaw = ep;
    rule.dst = &ep;
    rule.dstInfo = &info;
    rule.sendSock = sock;
    rule.ruleType = DS_RULE_RTP;
    info.bAcceptFec = 1;
    info.ruleType = DS_RULE_RTP;
  }
  Dest(const Dest&) = delete;
  Dest& operator=(const Dest&) = delete;
  void SetSilent(uint32_t on) {
    silent.enable = on;
    ep.ptSilentAttr = &silent;
    ep.flags |= DS_EP_SILENT;
  }
  void SetFixSsrc(uint32_t valid, uint32_t ssrc) {
    fixSsrc.isValidSSRC = valid;
    fixSsrc.ssrc = ssrc;
    ep.ptFixSsrcAttr = &fixSsrc;
    ep.flags |= DS_EP_FIXSSRC;
  }
};

// The switch side (tx, whose socket the rule sends from) and a receiver.
class SendFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    g_dsLogMask = 2;
    DsInstances()[0].dstStat = TDSStatRec{};
    DsInstances()[0].sendBytes = 0;
    DsInstances()[0].m_Id = 0;  // the instance the rules send for
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(rx.ok());
  }
  void TearDown() override {
    g_dsLogMask = 2;
    DsInstances()[0].m_Id = -1;
    const auto errors = print.ErrorLines();
    std::string text;
    for (const auto& e : errors) text += e;
    EXPECT_TRUE(errors.empty()) << "error lines the test did not expect:\n" << text;
  }
  dskit::PrintLog print;
  dskit::UdpPeer tx;
  dskit::UdpPeer rx;
  Dest dst{rx.addr(), tx.fd()};
};

}  // namespace ds_send_fixture
