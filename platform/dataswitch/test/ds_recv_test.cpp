// The receive path on a hand-built group: reading a datagram from a real
// loopback socket, the abnormal lengths, the non-standard pinhole and the
// learning of hole rules with their learning classes.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "ds_internal.h"
#include "ds_kit_fixture.h"

namespace ds_recv_test {

using dskit::Bytes;

// One instance record and one RTP group whose IPv4 socket is a real UDP
// socket on 127.0.0.1 (port chosen by the kernel); the group's RTP and RTCP
// hole rules are down rules (their learning is done here, not by the send
// path) whose Mod is the group's address.
class RecvGroup : public ::testing::Test {
 protected:
  void SetUp() override {
    oldMask_ = g_dsLogMask;
    g_dsLogMask = 2;
    inst_ = std::make_unique<CSockSwitch>();
    inst_->m_Id = 0;
    grp_ = std::make_unique<TDSRcvGrp>();
    grp_->DsId = 1;
    grp_->inUse = 1;
    grp_->id = 0x00000001;
    grp_->emSwitchmode = DS_MODE_RTP;
    grp_->inst = inst_.get();
    grp_->sock.sock4 = grp_->sock.sock6 = -1;
    DsListInit(&grp_->rtpAny.list.rules);
    DsListInit(&grp_->rtcpAny.list.rules);
    DsListInit(&grp_->sipAny);
    local_ = dskit::Loopback4(0);
    sock_ = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sock_, 0);
    ASSERT_EQ(bind(sock_, reinterpret_cast<sockaddr*>(&local_), sizeof(sockaddr_in)), 0);
    socklen_t l = sizeof(local_);
    ASSERT_EQ(getsockname(sock_, reinterpret_cast<sockaddr*>(&local_), &l), 0);
    grp_->sock.sock4 = sock_;
    grp_->sock.addr = local_;
    MakeHoleRule(&rtpRule_, &rtpInfo_, DS_RULE_RTP | DS_RULE_DOWN);
    MakeHoleRule(&rtcpRule_, &rtcpInfo_, DS_RULE_RTCP | DS_RULE_DOWN);
    grp_->rtpHoleRule = &rtpRule_;
    grp_->rtcpHoleRule = &rtcpRule_;
    grp_->rtpHoleMode = 1;
    grp_->rtcpHoleMode = 1;
    buf_.assign(kDsRecvBufSize, 0);
  }
  void TearDown() override {
    if (sock_ >= 0) close(sock_);
    g_dsLogMask = oldMask_;
  }
  void MakeHoleRule(TDSRule* r, TDSBindRtpDstInfo* di, uint64_t type) {
    *r = TDSRule{};
    *di = TDSBindRtpDstInfo{};
    DsListInit(&r->link);
    r->dst = &r->dstRaw;
    r->dstRaw.ifindex = -1;
    r->mod.addr = local_;
    r->ruleType = type;
    r->dstInfo = di;
    r->sendSock = -1;
  }
  // Sends bytes from peer to the group and reads them with TransRtpRtcpData.
  int Deliver(dskit::UdpPeer& peer, const Bytes& b) {
    EXPECT_TRUE(peer.SendTo(local_, b));
    pollfd p{sock_, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, dskit::kRecvWaitMs), 1);
    return TransRtpRtcpData(inst_.get(), grp_.get(), 0, buf_.data());
  }
  // A descriptor as the read would fill it, from src to the group.
  TDSPktInfo Desc(const Bytes& b, const sockaddr_storage& src) {
    bytes_.push_back(std::make_unique<Bytes>(b));
    TDSPktInfo p{};
    p.data = bytes_.back()->data();
    p.len = static_cast<uint32_t>(b.size());
    p.grp = grp_.get();
    p.bDecrypted = 1;
    p.src = src;
    p.dst = local_;
    return p;
  }

  uint32_t oldMask_ = 2;
  std::unique_ptr<CSockSwitch> inst_;
  std::unique_ptr<TDSRcvGrp> grp_;
  int32_t sock_ = -1;
  sockaddr_storage local_{};
  TDSRule rtpRule_{}, rtcpRule_{};
  TDSBindRtpDstInfo rtpInfo_{}, rtcpInfo_{};
  std::vector<uint8_t> buf_;
  std::vector<std::unique_ptr<Bytes>> bytes_;
};

TEST_F(RecvGroup, OversizedDatagramIsDroppedAndCounted) {
  dskit::PrintLog log;
  g_dsLogMask = 2 | 4;
  dskit::UdpPeer peer;
  Bytes big = dskit::RtpOfSize(40000);
  EXPECT_EQ(Deliver(peer, big), 0);
  EXPECT_TRUE(log.Contains("rcv data abnormal(rtpid.1).\n")) << log.Joined();
  EXPECT_EQ(inst_->recvBytes, 0u);
  EXPECT_EQ(inst_->srcStat.pub.dropOversize, 1u);
  EXPECT_EQ(inst_->srcStat.pub.totalDrops, 1u);
  EXPECT_EQ(grp_->sock.pkts, 1u);

  // 32767 bytes pass the length check (and count as received).
  EXPECT_EQ(Deliver(peer, dskit::RtpOfSize(32767)), 1);
  EXPECT_EQ(inst_->recvBytes, 32767u);
  // 32768 bytes do not.
  EXPECT_EQ(Deliver(peer, dskit::RtpOfSize(32768)), 0);
  EXPECT_EQ(inst_->srcStat.pub.dropOversize, 2u);
}

// The read lands at the headroom offset and never past the 64 KiB buffer:
// a datagram larger than the room is cut to it (and then dropped as
// abnormal); the bytes after the buffer stay untouched.
TEST_F(RecvGroup, ReadStaysInsideTheBuffer) {
  dskit::UdpPeer peer;
  buf_.assign(kDsRecvBufSize + 64, 0xEE);
  Bytes big(65000, 0x11);
  EXPECT_EQ(Deliver(peer, big), 0);
  for (size_t i = kDsRecvBufSize; i < buf_.size(); ++i) ASSERT_EQ(buf_[i], 0xEE) << i;
  for (size_t i = 0; i < kDsRtpHeadroom; ++i) ASSERT_EQ(buf_[i], 0xEE) << i;
  EXPECT_EQ(buf_[kDsRtpHeadroom], 0x11);
  EXPECT_EQ(buf_[kDsRecvBufSize - 1], 0x11);
}

TEST_F(RecvGroup, JustReceiveCountsAndDrops) {
  dskit::UdpPeer peer;
  g_bDsJustRecv = 1;
  EXPECT_EQ(Deliver(peer, Bytes(12, 0)), 1);
  g_bDsJustRecv = 0;
  EXPECT_EQ(inst_->recvBytes, 12u);
  EXPECT_FALSE(dsAddrHasPort(&rtpRule_.dst->addr));  // nothing learned
}

// A 12-byte all-zero datagram teaches the RTP hole rule the sender's
// address (class 8); one non-zero byte, or another length, teaches nothing.
TEST_F(RecvGroup, NonStandardPinhole) {
  dskit::PrintLog log;
  g_dsLogMask = 2 | (1u << DS_LOG_HOLE);
  dskit::UdpPeer other;
  Bytes one(12, 0);
  one[5] = 1;
  EXPECT_EQ(Deliver(other, one), 0);
  EXPECT_TRUE(log.Contains("ProcessNonStdPinhole 2 return DSERROR! grp info ip:")) << log.Joined();
  EXPECT_EQ(Deliver(other, Bytes(13, 0)), 0);
  EXPECT_TRUE(log.Contains("ProcessNonStdPinhole 1 return DSERROR! src info ip:"));
  EXPECT_FALSE(dsAddrHasPort(&rtpRule_.dst->addr));

  dskit::UdpPeer peer;
  EXPECT_EQ(Deliver(peer, Bytes(12, 0)), 1);
  EXPECT_TRUE(dskit::SameAddr(rtpRule_.dst->addr, peer.addr()));
  EXPECT_EQ(rtpInfo_.learnState, DS_LEARN_DONE);
  EXPECT_EQ(rtpInfo_.learnClass, DS_LEARN_NONSTD);
  EXPECT_TRUE(log.Contains("UpdateRtpRule update ds[0] dsRtpSId[1,1] rule src dsRtpId[1,1] rtp addr[127.0.0.1:"));
  EXPECT_TRUE(log.Contains("ProcessNonStdPinhole call! grp info ip: ipv4 ip = 127.0.0.1"));
}

// Learning classes of a down rule: a hole packet (1) is not replaced by
// payload-hole media (2) or a non-standard pinhole (8); another hole packet
// does replace it.
TEST_F(RecvGroup, LearningClassesOfADownRule) {
  const sockaddr_storage a = dskit::Loopback4(40001), b = dskit::Loopback4(40002), c = dskit::Loopback4(40003);
  TDSPktInfo hole = Desc(dskit::Rtp{}.Build(), a);
  ASSERT_EQ(dsParsePacketKind(grp_.get(), &hole), DS_PKT_RTP_HOLE);
  EXPECT_EQ(ProcessRtpRtcpPinhole(inst_.get(), grp_.get(), &hole), 1);
  EXPECT_TRUE(dskit::SameAddr(rtpRule_.dst->addr, a));
  EXPECT_EQ(rtpInfo_.learnClass, DS_LEARN_HOLE);
  EXPECT_EQ(rtpInfo_.learnSsrc, 0x11223344u);

  TDSPktInfo media = Desc(dskit::RtpOfSize(100), b);
  ParseRtpHdr(&media);
  EXPECT_EQ(UpdateRtpRule(grp_.get(), &rtpRule_, &media, DS_LEARN_PAYLOAD), 1);
  EXPECT_TRUE(dskit::SameAddr(rtpRule_.dst->addr, a));
  TDSPktInfo nonStd = Desc(Bytes(12, 0), b);
  EXPECT_EQ(UpdateRtpRule(grp_.get(), &rtpRule_, &nonStd, DS_LEARN_NONSTD), 1);
  EXPECT_TRUE(dskit::SameAddr(rtpRule_.dst->addr, a));

  TDSPktInfo hole2 = Desc(dskit::Rtp{}.Build(), c);
  dsParsePacketKind(grp_.get(), &hole2);
  EXPECT_EQ(ProcessRtpRtcpPinhole(inst_.get(), grp_.get(), &hole2), 1);
  EXPECT_TRUE(dskit::SameAddr(rtpRule_.dst->addr, c));

  // Payload-hole media replaces what a non-standard pinhole taught.
  MakeHoleRule(&rtpRule_, &rtpInfo_, DS_RULE_RTP | DS_RULE_DOWN);
  grp_->rtpHoleRule = &rtpRule_;
  TDSPktInfo nonStdA = Desc(Bytes(12, 0), a);
  EXPECT_EQ(UpdateRtpRule(grp_.get(), &rtpRule_, &nonStdA, DS_LEARN_NONSTD), 1);
  EXPECT_TRUE(dskit::SameAddr(rtpRule_.dst->addr, a));
  EXPECT_EQ(UpdateRtpRule(grp_.get(), &rtpRule_, &media, DS_LEARN_PAYLOAD), 1);
  EXPECT_TRUE(dskit::SameAddr(rtpRule_.dst->addr, b));
  EXPECT_EQ(rtpInfo_.learnClass, DS_LEARN_PAYLOAD);
}

// A hole packet that arrives at another local address than the rule's Mod,
// a rule whose destination is given by id, and a rule without Mod learn
// nothing.
TEST_F(RecvGroup, HolePacketsThatTeachNothing) {
  const sockaddr_storage a = dskit::Loopback4(40001);
  TDSPktInfo hole = Desc(dskit::Rtp{}.Build(), a);
  dsParsePacketKind(grp_.get(), &hole);
  hole.dst = dskit::MakeAddr("127.0.0.2", dskit::PortOf(local_));
  EXPECT_EQ(ProcessRtpRtcpPinhole(inst_.get(), grp_.get(), &hole), 0);
  EXPECT_FALSE(dsAddrHasPort(&rtpRule_.dst->addr));

  hole.dst = local_;
  rtpRule_.dstRaw.id = 5;
  EXPECT_EQ(UpdateRtpRule(grp_.get(), &rtpRule_, &hole, DS_LEARN_HOLE), 0);
  rtpRule_.dstRaw.id = 0;
  rtpRule_.mod = TDSNetAddr{};
  EXPECT_EQ(UpdateRtpRule(grp_.get(), &rtpRule_, &hole, DS_LEARN_HOLE), 0);
  EXPECT_EQ(UpdateRtpRule(grp_.get(), nullptr, &hole, DS_LEARN_HOLE), 0);
  EXPECT_FALSE(dsAddrHasPort(&rtpRule_.dst->addr));
}

// A single 28-byte sender report over the socket teaches the RTCP hole rule.
TEST_F(RecvGroup, RtcpHolePacketTeachesTheRtcpRule) {
  dskit::PrintLog log;
  dskit::UdpPeer peer;
  EXPECT_EQ(Deliver(peer, dskit::RtcpSr(0x99)), 1);
  EXPECT_TRUE(dskit::SameAddr(rtcpRule_.dst->addr, peer.addr()));
  EXPECT_EQ(rtcpInfo_.learnState, DS_LEARN_DONE);
  EXPECT_EQ(rtcpInfo_.learnClass, DS_LEARN_HOLE);
  EXPECT_FALSE(dsAddrHasPort(&rtpRule_.dst->addr));
  EXPECT_TRUE(log.Contains("UpdateRtcpRule update ds[0] dsRtpSId[1,1] rule src dsRtpId[1,1] rctp addr[127.0.0.1:"));
  // A destination learned with class 0 stays.
  rtcpInfo_.learnClass = 0;
  dskit::UdpPeer other;
  EXPECT_EQ(Deliver(other, dskit::RtcpSr(0x99)), 1);
  EXPECT_TRUE(dskit::SameAddr(rtcpRule_.dst->addr, peer.addr()));
}

// With the pinhole filter on, a hole packet of a marked payload type is
// consumed without teaching.
TEST_F(RecvGroup, PinholeFilterConsumesMarkedPayloadTypes) {
  dskit::PrintLog log;
  log.Allow("ProcessRtpRtcpPinhole filter a pinhole pt[102]");
  dskit::UdpPeer peer;
  dskit::Rtp r;
  r.pt = 102;
  g_filter_pinhole = 1;
  const uint8_t old = g_dsPinholeFilterTable[102];
  g_dsPinholeFilterTable[102] = 1;
  EXPECT_EQ(Deliver(peer, r.Build()), 1);
  g_filter_pinhole = 0;
  g_dsPinholeFilterTable[102] = old;
  EXPECT_TRUE(log.Contains("ProcessRtpRtcpPinhole filter a pinhole pt[102].\n"));
  EXPECT_FALSE(dsAddrHasPort(&rtpRule_.dst->addr));
  EXPECT_EQ(Deliver(peer, r.Build()), 1);
  EXPECT_TRUE(dskit::SameAddr(rtpRule_.dst->addr, peer.addr()));
}

// A short or lying RTP header is dropped and counted.
TEST_F(RecvGroup, LyingRtpHeaderIsDroppedAndCounted) {
  dskit::PrintLog log;
  log.Allow("ParseRtpHdr ");
  dskit::UdpPeer peer;
  dskit::Rtp r;
  r.Ext({dskit::MarkerElem(dskit::kExtFec)});
  r.extWordsOverride = 1000;
  EXPECT_EQ(Deliver(peer, r.Build()), 0);
  EXPECT_TRUE(log.Contains("ParseRtpHdr ext_len[4000] offset[12] DataLen[20] "));
  EXPECT_EQ(inst_->srcStat.pub.totalDrops, 1u);
  EXPECT_FALSE(dsAddrHasPort(&rtpRule_.dst->addr));
}

// Inter-instance frames: a frame whose command field is not 0 is refused.
TEST_F(RecvGroup, InterFrameWithAnotherCommandIsRefused) {
  dskit::PrintLog log;
  log.Allow("ProcessInterUdpData no support cmd[7])");
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, sv), 0);
  inst_->interSock = sv[0];
  Bytes frame(64, 0);
  frame[8] = 7;
  ASSERT_EQ(send(sv[1], frame.data(), frame.size(), 0), static_cast<ssize_t>(frame.size()));
  EXPECT_EQ(ProcessInterUdpData(inst_.get(), buf_.data()), 0);
  EXPECT_TRUE(log.Contains("ProcessInterUdpData no support cmd[7])\n"));
  // Nothing queued: nothing happens.
  EXPECT_EQ(ProcessInterUdpData(inst_.get(), buf_.data()), 0);
  inst_->interSock = -1;
  close(sv[0]);
  close(sv[1]);
}

}  // namespace ds_recv_test
