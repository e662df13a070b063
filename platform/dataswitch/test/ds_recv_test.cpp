// The receive path on a hand-built group: reading a datagram from a real
// loopback socket, the abnormal lengths, the non-standard pinhole and the
// learning of hole rules with their learning classes.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ds_internal.h"
#include "ds_kit_fixture.h"
#include "ds_send_fixture.h"

namespace ds_recv_test {

using dskit::Bytes;

// Instance tasks read the log mask while tests change it.
void SetLogMask(uint32_t mask) { __atomic_store_n(&g_dsLogMask, mask, __ATOMIC_RELAXED); }

// One instance record and one RTP group whose IPv4 socket is a real UDP
// socket on 127.0.0.1 (port chosen by the kernel); the group's RTP and RTCP
// hole rules are down rules (their learning is done here, not by the send
// path) whose Mod is the group's address.
class RecvGroup : public ::testing::Test {
 protected:
  void SetUp() override {
    oldMask_ = __atomic_load_n(&g_dsLogMask, __ATOMIC_RELAXED);
    SetLogMask(2);
    inst_ = std::make_unique<CSockSwitch>();
    inst_->m_Id = 0;
    grp_ = std::make_unique<TDSRcvGrp>();
    dsGrpSlotReset(grp_.get());
    grp_->DsId = 1;
    grp_->inUse = 1;
    grp_->id = 0x00000001;
    grp_->emSwitchmode = DS_MODE_RTP;
    grp_->inst = inst_.get();
    ASSERT_TRUE(sock_.ok());
    local_ = sock_.addr();
    grp_->sock.sock4 = sock_.fd();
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
    SetLogMask(oldMask_);
  }
  void MakeHoleRule(TDSRule* r, TDSBindRtpDstInfo* di, uint64_t type) {
    dsRuleSlotReset(r);
    *di = TDSBindRtpDstInfo{};
    r->dst = &r->dstRaw;
    r->mod.addr = local_;
    r->ruleType = type;
    r->dstInfo = di;
  }
  // Sends bytes from peer to the group and reads them with TransRtpRtcpData.
  int Deliver(dskit::UdpPeer& peer, const Bytes& b) {
    EXPECT_TRUE(peer.SendTo(local_, b));
    pollfd p{sock_.fd(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, dskit::kRecvWaitMs), 1);
    return TransRtpRtcpData(inst_.get(), grp_.get(), 0, buf_.data());
  }
  // A descriptor as the read would fill it, from src to the group.
  TDSPktInfo Desc(const Bytes& b, const sockaddr_storage& src) {
    descs_.push_back(std::make_unique<ds_send_fixture::PktBuf>(b, 0, src, local_));
    TDSPktInfo p = descs_.back()->pkt;
    p.grp = grp_.get();
    return p;
  }

  uint32_t oldMask_ = 2;
  std::unique_ptr<CSockSwitch> inst_;
  std::unique_ptr<TDSRcvGrp> grp_;
  dskit::UdpPeer sock_;  // the group's IPv4 socket
  sockaddr_storage local_{};
  TDSRule rtpRule_{}, rtcpRule_{};
  TDSBindRtpDstInfo rtpInfo_{}, rtcpInfo_{};
  std::vector<uint8_t> buf_;
  std::vector<std::unique_ptr<ds_send_fixture::PktBuf>> descs_;
};

TEST_F(RecvGroup, OversizedDatagramIsDroppedAndCounted) {
  dskit::PrintLog log;
  SetLogMask(2 | 4);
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
  __atomic_store_n(&g_bDsJustRecv, 1u, __ATOMIC_RELAXED);
  EXPECT_EQ(Deliver(peer, Bytes(12, 0)), 1);
  __atomic_store_n(&g_bDsJustRecv, 0u, __ATOMIC_RELAXED);
  EXPECT_EQ(inst_->recvBytes, 12u);
  EXPECT_FALSE(dsAddrHasPort(&rtpRule_.dst->addr));  // nothing learned
}

// A 12-byte all-zero datagram teaches the RTP hole rule the sender's
// address (class 8); one non-zero byte, or another length, teaches nothing.
TEST_F(RecvGroup, NonStandardPinhole) {
  dskit::PrintLog log;
  SetLogMask(2 | (1u << DS_LOG_HOLE));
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
  __atomic_store_n(&g_filter_pinhole, 1u, __ATOMIC_RELAXED);
  const uint8_t old = __atomic_load_n(&g_dsPinholeFilterTable[102], __ATOMIC_RELAXED);
  __atomic_store_n(&g_dsPinholeFilterTable[102], uint8_t{1}, __ATOMIC_RELAXED);
  EXPECT_EQ(Deliver(peer, r.Build()), 1);
  __atomic_store_n(&g_filter_pinhole, 0u, __ATOMIC_RELAXED);
  __atomic_store_n(&g_dsPinholeFilterTable[102], old, __ATOMIC_RELAXED);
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

// An RTCP packet at a group with an RTCP decrypt source and a payload-hole
// RTP destination does not teach the RTP destination (its sender is the
// RTCP port, not where RTP goes).
TEST_F(RecvGroup, RtcpAtADecryptSourceGroupDoesNotTeachTheRtpRule) {
  grp_->rtpHoleMode = 1 | 2;
  grp_->pGrpCipherRtcpSrc = 1;
  const sockaddr_storage a = dskit::Loopback4(40009);
  TDSPktInfo rr = Desc(dskit::RtcpRr(1, {dskit::ReportBlock{}}), a);
  rr.bRtcp = 1;
  EXPECT_EQ(dsForwardDecryptSrc(inst_.get(), grp_.get(), &rr), 0);  // no container yet
  EXPECT_FALSE(dsAddrHasPort(&rtpRule_.dst->addr));
  // RTP media there does teach it (class 2).
  TDSPktInfo media = Desc(dskit::RtpOfSize(100), a);
  ParseRtpHdr(&media);
  dsForwardDecryptSrc(inst_.get(), grp_.get(), &media);
  EXPECT_TRUE(dskit::SameAddr(rtpRule_.dst->addr, a));
  EXPECT_EQ(rtpInfo_.learnClass, DS_LEARN_PAYLOAD);
}

// A padded RTP packet is logged when bit 0 of the padding switch is set.
TEST_F(RecvGroup, PaddedRtpIsLoggedOnRequest) {
  dskit::PrintLog log;
  dskit::UdpPeer peer;
  dskit::Rtp r;
  r.payload = Bytes(8, 1);
  r.padding = 4;
  __atomic_store_n(&g_ds_assert_rtp_padding, 1u, __ATOMIC_RELAXED);
  EXPECT_EQ(Deliver(peer, r.Build()), 1);
  __atomic_store_n(&g_ds_assert_rtp_padding, 0u, __ATOMIC_RELAXED);
  EXPECT_TRUE(log.Contains("rcv a padding packet rtp[1] src[" + dskit::AddrText(peer.addr()) + "] dst[")) << log.Joined();
  log.Clear();
  EXPECT_EQ(Deliver(peer, r.Build()), 1);
  EXPECT_FALSE(log.Contains("rcv a padding packet"));
}

// A mux group without a down rule drops RTP and counts it; what is neither
// RTP nor RTCP is dropped too.
TEST_F(RecvGroup, MuxGroupWithoutDownRuleDrops) {
  dskit::PrintLog log;
  SetLogMask(2 | (1u << DS_LOG_RECV));
  grp_->bMux = 1;
  dskit::UdpPeer peer;
  EXPECT_EQ(Deliver(peer, dskit::RtpOfSize(100)), 0);
  EXPECT_TRUE(log.Contains("TransMuxRtpData hdrType[0] failed! rtcp[0] down rule is null !\n")) << log.Joined();
  EXPECT_TRUE(log.Contains("rcv addr ipv4 ip = 127.0.0.1"));
  EXPECT_EQ(Deliver(peer, Bytes(12, 0)), 0);
  EXPECT_EQ(inst_->srcStat.pub.totalDrops, 2u);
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


// ---------------------------------------------------------------------------
// End to end: one switch instance, its task reading real loopback sockets.

Bytes Media(uint16_t seq, uint32_t ssrc = 0x5100, uint8_t pt = 96) {
  dskit::Rtp r;
  r.seq = seq;
  r.ssrc = ssrc;
  r.pt = pt;
  r.payload = Bytes(40, 0x5a);
  return r.Build();
}
Bytes HeaderOnly(uint32_t ssrc, uint8_t pt = 96) {
  dskit::Rtp r;
  r.ssrc = ssrc;
  r.pt = pt;
  return r.Build();
}
// The RTP sequence number of what a peer received (0 for RTCP).
uint16_t SeqOf(const dskit::UdpPeer::Packet& p) { return dskit::ParseRtp(p.data).seq; }
// A datagram that is an RTCP compound: it walks as one to its end, and its
// first packet has an RTCP packet type.
bool IsRtcp(const dskit::UdpPeer::Packet& p) {
  const std::vector<dskit::RtcpItem> items = dskit::ParseRtcp(p.data);
  if (items.empty() || items[0].pt < 200 || items[0].pt > 207) return false;
  return items.back().offset + items.back().size == p.data.size();
}

// The attribute blocks that dsSet*Attr gave a caller's endpoint go back
// with the endpoint.
struct ClearAttrs {
  TDSNetAddr* ep;
  ~ClearAttrs() { dsClearNetAddrAttr(ep); }
};

class RecvSwitch : public dskit::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    if (HasFatalFailure()) return;
    grp_ = CreateRtpGroup(&local_);
    ASSERT_NE(grp_, 0xFFFFFFFFu);
    ASSERT_TRUE(src_.ok() && d1_.ok() && d2_.ok());
  }
  // Every datagram already queued on the group's socket is read before the
  // task carries out a command.
  void Settle() {
    TDSStatis s{}, d{};
    dsGetStatistics(ds(), &s, &d);
  }
  void Send(dskit::UdpPeer& from, const Bytes& b, const sockaddr_storage* to = nullptr) {
    ASSERT_TRUE(from.SendTo(to ? *to : local_, b));
    Settle();
  }
  // A rule added by its command record as the task takes it. The public
  // call refuses a Mod with both an address and a port, which a rule whose
  // destination is learned needs (its hole packets arrive at that address).
  uint32_t AddRuleCmd(uint32_t grp, const TDSNetAddr& src, const TDSNetAddr& mod, const TDSNetAddr& dst,
                      uint64_t ruleType) {
    TDSCommand cmd;
    dsCmdInit(&cmd, DSCMD_ADD_RTPSWITCH);
    cmd.DsId = -1;
    cmd.RtpId = grp;
    dsNetAddrToCmd(&src, &cmd.Src);
    dsNetAddrToCmd(&mod, &cmd.Mod);
    dsNetAddrToCmd(&dst, &cmd.Dst);
    cmd.ruleType = ruleType;
    return dsSendCmd(static_cast<int32_t>(grp >> 16), &cmd);
  }
  uint32_t grp_ = 0;
  sockaddr_storage local_{};
  dskit::UdpPeer src_, d1_, d2_;
};

// RTP and RTCP go by the rule-type bits: an RTP rule forwards no RTCP and an
// RTCP rule no RTP (each checked with a fence that must arrive first).
TEST_F(RecvSwitch, RuleTypeBitsChooseRtpOrRtcp) {
  TDSNetAddr src = Ep(src_.addr()), dst1 = Ep(d1_.addr()), dst2 = Ep(d2_.addr());
  ASSERT_EQ(dsAddRtpRtcpSwitch(grp_, &src, nullptr, &dst1, 0, DS_RULE_RTP), 1u);
  ASSERT_EQ(dsAddRtpRtcpSwitch(grp_, &src, nullptr, &dst2, 0, DS_RULE_RTCP), 1u);
  const Bytes rr = dskit::RtcpRr(0x5100, {dskit::ReportBlock{}});
  Send(src_, rr);
  Send(src_, Media(1));
  auto a = d1_.Recv();
  ASSERT_TRUE(a);
  EXPECT_FALSE(IsRtcp(*a));
  EXPECT_EQ(SeqOf(*a), 1);
  EXPECT_TRUE(dskit::SameAddr(a->from, local_));  // sent from the group's socket
  auto b = d2_.Recv();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->data, rr);
  Send(src_, Media(2));
  Send(src_, rr);
  auto c = d2_.Recv();
  ASSERT_TRUE(c);
  EXPECT_TRUE(IsRtcp(*c));  // the RTP packet before it went elsewhere
  auto d = d1_.Recv();
  ASSERT_TRUE(d);
  EXPECT_EQ(SeqOf(*d), 2);
}

// A group on the IPv6 loopback reads and forwards the same way.
TEST_F(RecvSwitch, Ipv6GroupForwards) {
  sockaddr_storage local6{};
  const uint32_t g6 = CreateRtpGroup(&local6, AF_INET6);
  ASSERT_NE(g6, 0xFFFFFFFFu);
  dskit::UdpPeer s6(AF_INET6), d6(AF_INET6);
  ASSERT_TRUE(s6.ok() && d6.ok());
  TDSNetAddr src = Ep(s6.addr()), dst = Ep(d6.addr());
  ASSERT_EQ(dsAddRtpRtcpSwitch(g6, &src, nullptr, &dst, 0, DS_RULE_RTP | DS_RULE_RTCP), 1u);
  Send(s6, Media(11), &local6);
  Send(s6, dskit::RtcpRr(3, {dskit::ReportBlock{}}), &local6);  // a lone 28-byte SR would be a hole packet
  auto a = d6.Recv();
  ASSERT_TRUE(a);
  EXPECT_EQ(SeqOf(*a), 11);
  EXPECT_TRUE(dskit::SameAddr(a->from, local6));
  auto b = d6.Recv();
  ASSERT_TRUE(b);
  EXPECT_TRUE(IsRtcp(*b));
}

// A rule with both bits forwards both; two rules of one source (a forward
// list) each get every packet. A dump destination is a known destination
// that takes no copy on the wire: its send is an error, the others still go.
TEST_F(RecvSwitch, ForwardListAndDumpDestination) {
  SetLogMask(2 | 4);
  dskit::UdpPeer dump;
  TDSNetAddr src = Ep(src_.addr()), dst1 = Ep(d1_.addr()), dst2 = Ep(d2_.addr()), dd = Ep(dump.addr());
  ASSERT_EQ(dsSetDumpFlag(&dd), 1u);
  ASSERT_EQ(dsAddRtpRtcpSwitch(grp_, &src, nullptr, &dst1, 5, DS_RULE_RTP | DS_RULE_RTCP), 1u);
  ASSERT_EQ(dsAddRtpSwitch(grp_, &src, nullptr, &dd, 7), 1u);
  ASSERT_EQ(dsAddRtpSwitch(grp_, &src, nullptr, &dst2, 9), 1u);
  print().Clear();
  Send(src_, Media(7));
  for (dskit::UdpPeer* p : {&d1_, &d2_}) {
    SCOPED_TRACE(p == &d1_ ? "d1" : "d2");
    auto r = p->Recv();
    ASSERT_TRUE(r);
    EXPECT_EQ(SeqOf(*r), 7);
  }
  EXPECT_TRUE(print().Contains("the rule is dump rule!!\n")) << print().Joined();
  EXPECT_TRUE(dump.ExpectNothing());
  Send(src_, dskit::RtcpRr(1));
  auto r = d1_.Recv();
  ASSERT_TRUE(r);
  EXPECT_TRUE(IsRtcp(*r));
  // Another sender has no rule: nothing for anyone (fence: the source's next packet).
  dskit::UdpPeer stranger;
  Send(stranger, Media(8));
  Send(src_, Media(9));
  auto f = d2_.Recv();
  ASSERT_TRUE(f);
  EXPECT_EQ(SeqOf(*f), 9);
  SetLogMask(2);
}

// A header-only packet of the stream a rule forwards is media; one of
// another SSRC is a hole packet, which a group without hole rules drops.
TEST_F(RecvSwitch, HeaderOnlyPacketOfAForwardedStreamIsMedia) {
  TDSNetAddr any = AnyEp(), dst1 = Ep(d1_.addr());
  ASSERT_EQ(dsAddRtpSwitch(grp_, &any, nullptr, &dst1, 0), 1u);
  Send(src_, Media(1, 0x7777));
  ASSERT_TRUE(d1_.Recv());
  Send(src_, HeaderOnly(0x7777));
  auto h = d1_.Recv();
  ASSERT_TRUE(h);
  EXPECT_EQ(h->data.size(), 12u);
  Send(src_, HeaderOnly(0x8888));
  Send(src_, Media(3, 0x7777));
  auto f = d1_.Recv();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->data.size(), Media(3).size());  // the other SSRC's hole packet was not forwarded
}

// A group with a pass-through hole rule forwards hole packets along it
// instead of learning from them.
TEST_F(RecvSwitch, PassThroughHoleRuleForwardsHolePackets) {
  TDSNetAddr any = AnyEp(), dst1 = Ep(d1_.addr());
  ASSERT_EQ(dsAddRtpRtcpSwitch(grp_, &any, nullptr, &dst1, 0, DS_RULE_RTP | DS_RULE_PASSTHROUGH_HOLEPKG), 1u);
  Send(src_, HeaderOnly(0x4242));
  auto h = d1_.Recv();
  ASSERT_TRUE(h);
  EXPECT_EQ(dskit::ParseRtp(h->data).ssrc, 0x4242u);
  // The RTCP hole packet (a lone 28-byte sender report) goes the same way
  // along an RTCP pass-through rule, and is consumed without one.
  TDSNetAddr dst2 = Ep(d2_.addr());
  ASSERT_EQ(dsAddRtpRtcpSwitch(grp_, &any, nullptr, &dst2, 0, DS_RULE_RTCP | DS_RULE_PASSTHROUGH_HOLEPKG), 1u);
  Send(src_, dskit::RtcpSr(0x4242));
  auto r = d2_.Recv();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->data, dskit::RtcpSr(0x4242));
}

// Without a pass-through rule a lone 28-byte sender report is a hole packet
// and is not forwarded; a compound is.
TEST_F(RecvSwitch, LoneSenderReportIsAHolePacket) {
  TDSNetAddr any = AnyEp(), dst1 = Ep(d1_.addr());
  ASSERT_EQ(dsAddRtcpSwitch(grp_, &any, nullptr, &dst1, 0), 1u);
  Send(src_, dskit::RtcpSr(1));
  const Bytes compound = dskit::Compound({dskit::RtcpSr(1), dskit::RtcpRr(1)});
  Send(src_, compound);
  auto r = d1_.Recv();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->data, compound);
}

// A rule whose destination is learned sends from its Mod through the raw
// send socket: an instance made with raw sending allowed (as root).
class RecvRawSwitch : public RecvSwitch {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "raw send sockets need root (CAP_NET_RAW)";
    dsSetRawSendEnable(1);
    RecvSwitch::SetUp();
    dsSetRawSendEnable(0);
  }
};

// Hole packets teach a destination: the rule on group A sends from group B
// (its Mod) to whoever sends hole packets to B. The first is kept pending
// until the rule sends media of another SSRC, then applied; a hole packet
// that carries the SSRC the rule sends does not move it; a later hole packet
// of another SSRC does.
TEST_F(RecvRawSwitch, HolePacketsTeachTheDestination) {
  sockaddr_storage localB{};
  ASSERT_NE(CreateRtpGroup(&localB), 0xFFFFFFFFu);
  ASSERT_EQ(AddRuleCmd(grp_, Ep(src_.addr()), Ep(localB), AnyEp(), DS_RULE_RTP), 1u);
  dskit::UdpPeer t1, t2, t3;
  Send(t1, HeaderOnly(0xAAAA), &localB);  // pending
  Send(src_, Media(1, 0x5100));           // applies it and is sent there
  auto m = t1.Recv();
  ASSERT_TRUE(m);
  EXPECT_EQ(SeqOf(*m), 1);
  EXPECT_TRUE(dskit::SameAddr(m->from, localB));
  Send(t2, HeaderOnly(0x5100), &localB);  // the SSRC the rule sends: kept pending
  Send(src_, Media(2, 0x5100));
  auto m2 = t1.Recv();
  ASSERT_TRUE(m2);
  EXPECT_EQ(SeqOf(*m2), 2);
  Send(t3, HeaderOnly(0xBBBB), &localB);
  Send(src_, Media(3, 0x5100));
  auto m3 = t3.Recv();
  ASSERT_TRUE(m3);
  EXPECT_EQ(SeqOf(*m3), 3);
  EXPECT_TRUE(t2.ExpectNothing());
}

// A hole packet that arrives at the rule's own group (not at its Mod) does
// not teach it; a 12-byte all-zero datagram at the Mod group does, a
// 12-byte datagram with one non-zero byte does not.
TEST_F(RecvRawSwitch, NonStandardPinholeTeachesTheDestination) {
  sockaddr_storage localB{};
  ASSERT_NE(CreateRtpGroup(&localB), 0xFFFFFFFFu);
  ASSERT_EQ(AddRuleCmd(grp_, Ep(src_.addr()), Ep(localB), AnyEp(), DS_RULE_RTP), 1u);
  dskit::UdpPeer wrong, t;
  Send(wrong, Bytes(12, 0));  // to group A
  Bytes one(12, 0);
  one[11] = 1;
  Send(wrong, one, &localB);
  Send(t, Bytes(12, 0), &localB);
  Send(src_, Media(4));
  auto m = t.Recv();
  ASSERT_TRUE(m);
  EXPECT_EQ(SeqOf(*m), 4);
  EXPECT_TRUE(wrong.ExpectNothing());
}

// A hole packet that carries an endpoint id teaches the hub item of the
// destination given by that id; one with an id the hub does not know is
// logged and teaches nothing.
TEST_F(RecvSwitch, EndpointIdHolePacketTeachesTheHub) {
  SetLogMask(2 | 4);
  constexpr uint64_t kId = 4321ull << 14;
  // By id; the wildcard address gives the family the rule sends with.
  TDSNetAddr any = AnyEp(), dst = Ep(dskit::AnyAddr(AF_INET, 0), kId);
  ASSERT_EQ(dsAddRtpSwitch(grp_, &any, nullptr, &dst, 0), 1u);
  dskit::UdpPeer t, stranger;
  dskit::Rtp unknown;
  unknown.Ext({dskit::EpIdElem(kId + 1)});
  Send(stranger, unknown.Build());
  EXPECT_TRUE(print().Contains("no item EpId." + std::to_string(kId + 1) + " E164[4321] found in hub, not update.\n"))
      << print().Joined();
  dskit::Rtp hole;
  hole.ssrc = 0x0badcafe;
  hole.Ext({dskit::EpIdElem(kId)});
  Send(t, hole.Build());
  EXPECT_TRUE(print().Contains("update ds[" + std::to_string(ds() - 1) + "] item EpId[" + std::to_string(kId) +
                               "] E164[4321] rtp[1] src addr[" + dskit::AddrText(t.addr()) + "]"))
      << print().Joined();
  Send(src_, Media(5));
  auto m = t.Recv();
  ASSERT_TRUE(m);
  EXPECT_EQ(SeqOf(*m), 5);
  EXPECT_TRUE(stranger.ExpectNothing());
  SetLogMask(2);
}

// A protected source goes into the group's decrypt-source container: its
// media is decrypted (the processors pass it through) and forwarded; a
// header-only packet of no forwarded stream is a hole packet there, and
// another sender does not match the container's source.
TEST_F(RecvSwitch, DecryptSourceContainerForwardsItsSource) {
  TDSCipherAttr ca{};
  ca.enable = 1;
  ca.policy = DS_CIPHERPOLICY_SRTP;
  ca.isCipher = 1;
  ca.cipherAlgId = DS_SEC_ALG_AES_128;
  ca.cipherMod = SRTP_AES_ICM;
  ca.keytype = DS_SECKEY_TYPE_STATIC;
  ca.keylen = 30;
  TDSNetAddr src = Ep(src_.addr()), dst1 = Ep(d1_.addr());
  ClearAttrs clear{&src};
  ASSERT_EQ(dsSetCipherAttr(&src, &ca), 1u);
  ASSERT_EQ(dsAddRtpSwitch(grp_, &src, nullptr, &dst1, 0), 1u);
  dskit::UdpPeer stranger;
  Send(src_, HeaderOnly(0x9999));
  Send(stranger, Media(1));
  Send(src_, Media(2));
  auto m = d1_.Recv();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->data, Media(2));
  EXPECT_TRUE(print().Contains("bRtp[1]: no protection built in, the leg is forwarded as received"));
}

// A datagram of 40000 bytes is dropped with its line; the next one passes.
TEST_F(RecvSwitch, OversizedDatagramDropped) {
  SetLogMask(2 | 4);
  TDSNetAddr any = AnyEp(), dst1 = Ep(d1_.addr());
  ASSERT_EQ(dsAddRtpSwitch(grp_, &any, nullptr, &dst1, 0), 1u);
  Send(src_, dskit::RtpOfSize(40000, 1));
  Send(src_, Media(2));
  auto m = d1_.Recv();
  ASSERT_TRUE(m);
  EXPECT_EQ(SeqOf(*m), 2);
  char text[64];
  snprintf(text, sizeof(text), "rcv data abnormal(rtpid.%llu).\n", static_cast<unsigned long long>(grp_));
  EXPECT_TRUE(print().Contains(text)) << print().Joined();
  SetLogMask(2);
}

// A mux group: with a first down rule that is no broadcast rule, packets
// from its destination go to the up list, all others to the down list.
TEST_F(RecvSwitch, MuxGroupDirection) {
  sockaddr_storage muxAddr{};
  const uint32_t mux = CreateRtpGroup(&muxAddr, AF_INET, 1);
  ASSERT_NE(mux, 0xFFFFFFFFu);
  dskit::UdpPeer terminal, up;
  TDSNetAddr any = AnyEp(), down = Ep(terminal.addr()), upDst = Ep(up.addr());
  ASSERT_EQ(dsAddRtpRtcpSwitch(mux, &any, nullptr, &down, 0, DS_RULE_RTP | DS_RULE_DOWN), 1u);
  ASSERT_EQ(dsAddRtpRtcpSwitch(mux, &any, nullptr, &upDst, 0, DS_RULE_RTP | DS_RULE_UP), 1u);
  Send(terminal, Media(1), &muxAddr);
  auto u = up.Recv();
  ASSERT_TRUE(u);
  EXPECT_EQ(SeqOf(*u), 1);
  Send(src_, Media(2), &muxAddr);
  auto d = terminal.Recv();
  ASSERT_TRUE(d);
  EXPECT_EQ(SeqOf(*d), 2);
  // The down packet did not go up as well (fence).
  Send(terminal, Media(3), &muxAddr);
  auto u2 = up.Recv();
  ASSERT_TRUE(u2);
  EXPECT_EQ(SeqOf(*u2), 3);
}

// The source's key-frame switch runs in its forward list: until the
// callback agrees (here: at the first key frame) every packet of the source
// is dropped; after it, packets of the switched SSRC pass without asking.
struct KeyFrameApp {
  std::atomic<int> calls{0};
  static void Cb(void* app, const TDSFrameEvt* evt, uint32_t* out) {
    auto* self = static_cast<KeyFrameApp*>(app);
    self->calls.fetch_add(1);
    *out = evt->isKeyFrame;
  }
};

Bytes H264(uint16_t seq, uint8_t nal, uint32_t ssrc = 0x5100) {
  dskit::Rtp r;
  r.pt = 105;
  r.seq = seq;
  r.ssrc = ssrc;
  r.payload = dskit::H264Nal(nal, 20);
  return r.Build();
}

TEST_F(RecvSwitch, KeyFrameSwitchDropsUntilTheCallbackAgrees) {
  KeyFrameApp app;
  TDSFrameCbAttr fa{};
  fa.type = DS_FRAMECB_KEYFRAME_SWITCH;
  fa.pAppData = &app;
  fa.pdsFrameEvtCB = &KeyFrameApp::Cb;
  TDSNetAddr src = Ep(src_.addr()), dst1 = Ep(d1_.addr());
  ClearAttrs clear{&src};
  ASSERT_EQ(dsSetFrameCbAttr(&src, &fa), 1u);
  ASSERT_EQ(dsAddRtpSwitch(grp_, &src, nullptr, &dst1, 0), 1u);
  Send(src_, H264(1, 1));  // not a key frame: dropped
  Send(src_, H264(2, 5));  // IDR: the callback agrees
  Send(src_, H264(3, 1));
  auto a = d1_.Recv();
  ASSERT_TRUE(a);
  EXPECT_EQ(SeqOf(*a), 2);
  auto b = d1_.Recv();
  ASSERT_TRUE(b);
  EXPECT_EQ(SeqOf(*b), 3);
  EXPECT_EQ(app.calls.load(), 2);
}

// A muted source's packets are dropped in its forward list.
TEST_F(RecvSwitch, MutedSourceIsDropped) {
  dskit::UdpPeer other;
  TDSMuteAttr mute{};
  mute.enable = 1;
  TDSNetAddr muted = Ep(src_.addr()), talker = Ep(other.addr()), dst1 = Ep(d1_.addr());
  ClearAttrs clear{&muted};
  ASSERT_EQ(dsSetMuteAttr(&muted, &mute), 1u);
  ASSERT_EQ(dsAddRtpSwitch(grp_, &muted, nullptr, &dst1, 0), 1u);
  ASSERT_EQ(dsAddRtpSwitch(grp_, &talker, nullptr, &dst1, 0), 1u);
  Send(src_, Media(1));
  Send(other, Media(2));
  auto a = d1_.Recv();
  ASSERT_TRUE(a);
  EXPECT_EQ(SeqOf(*a), 2);
}

// A full intra request from a source with the kfr attr reaches the
// application's callback entry by entry; with isDropKFR the compound that
// carries it is withheld from the destinations.
struct KfrApp {
  std::atomic<int> entries{0};
  std::atomic<uint32_t> lastSsrc{0};
  static void Cb(void* app, const TDSKfrEvt* evt) {
    auto* self = static_cast<KfrApp*>(app);
    self->entries.fetch_add(1);
    self->lastSsrc.store(evt->firSsrc);
  }
};

TEST_F(RecvSwitch, FullIntraRequestReachesTheKfrCallbackAndIsWithheld) {
  KfrApp app;
  TDSKfrAttr ka{};
  ka.isDropKFR = 1;
  ka.pAppData = &app;
  ka.pdsKFREvtCB = &KfrApp::Cb;
  TDSNetAddr src = Ep(src_.addr()), dst1 = Ep(d1_.addr());
  ClearAttrs clear{&src};
  ASSERT_EQ(dsSetKfrAttr(&src, &ka), 1u);
  ASSERT_EQ(dsAddRtcpSwitch(grp_, &src, nullptr, &dst1, 0), 1u);
  const Bytes fir = dskit::Compound({dskit::RtcpRr(1), dskit::RtcpFir(1, 2, {{0x61, 1}, {0x62, 2}})});
  Send(src_, fir);
  const Bytes rr = dskit::RtcpRr(1, {dskit::ReportBlock{}});
  Send(src_, rr);
  auto a = d1_.Recv();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->data, rr);  // the compound with the FIR did not go out
  EXPECT_EQ(app.entries.load(), 2);
  EXPECT_EQ(app.lastSsrc.load(), 0x62u);
}

// A mux group whose first down rule is a broadcast rule with a source
// address: packets from that source go down, all others up.
TEST_F(RecvSwitch, MuxGroupBroadcastDirection) {
  sockaddr_storage muxAddr{};
  const uint32_t mux = CreateRtpGroup(&muxAddr, AF_INET, 1);
  ASSERT_NE(mux, 0xFFFFFFFFu);
  dskit::UdpPeer down, up, other;
  TDSNetAddr any = AnyEp(), src = Ep(src_.addr()), downDst = Ep(down.addr()), upDst = Ep(up.addr());
  ASSERT_EQ(dsAddRtpRtcpSwitch(mux, &src, nullptr, &downDst, 0, DS_RULE_RTP | DS_RULE_DOWN | DS_RULE_BROADCAST), 1u);
  ASSERT_EQ(dsAddRtpRtcpSwitch(mux, &any, nullptr, &upDst, 0, DS_RULE_RTP | DS_RULE_UP), 1u);
  Send(src_, Media(1), &muxAddr);
  Send(other, Media(2), &muxAddr);
  auto d = down.Recv();
  ASSERT_TRUE(d);
  EXPECT_EQ(SeqOf(*d), 1);
  auto u = up.Recv();
  ASSERT_TRUE(u);
  EXPECT_EQ(SeqOf(*u), 2);
  // The packet from the source did not go up as well (fence).
  Send(src_, Media(3), &muxAddr);
  Send(other, Media(4), &muxAddr);
  auto u2 = up.Recv();
  ASSERT_TRUE(u2);
  EXPECT_EQ(SeqOf(*u2), 4);
}

// SIP mode: a 0x20 packet of type 11 from a target updates the SIP hub, so
// the rule whose destination is keyed by (e164, call id) sends there; a 0x40
// packet is rejected and changes nothing. The rule sends from its Mod address
// through the raw socket: the instance is one of its own, made with raw
// sending allowed.
TEST_F(RecvSwitch, SipModeHubUpdateAndRejectedPacket) {
  if (geteuid() != 0) GTEST_SKIP() << "raw send sockets need root (CAP_NET_RAW)";
  print().Allow("Process Sip packet");
  dsSetRawSendEnable(1);
  const int32_t ds2 = dsCreate();
  dsSetRawSendEnable(0);
  ASSERT_GT(ds2, 0);
  struct Destroy {
    int32_t id;
    ~Destroy() { dsDestroy(id); }
  } destroy{ds2};
  const sockaddr_storage sipAddr = dskit::Loopback4(dskit::PickUdpPort());
  const uint32_t sip = dsCreateSipSwitch(ds2, &sipAddr);
  ASSERT_NE(sip, 0xFFFFFFFFu);
  TDSCommand cmd;
  dsCmdInit(&cmd, DSCMD_ADD_SIPSWITCH);
  cmd.DsId = -1;
  cmd.RtpId = sip;
  cmd.SipSrc.ifindex = -1;
  cmd.SipMod.ifindex = -1;
  const sockaddr_storage modAddr = dskit::Loopback4(dskit::PickUdpPort());
  cmd.SipMod.addr = modAddr;
  cmd.SipDst.ifindex = -1;
  cmd.SipDst.action = DS_SIP_BY_E164_CALLID;
  std::snprintf(cmd.SipDst.e164, sizeof(cmd.SipDst.e164), "%s", "1001");
  std::snprintf(cmd.SipDst.callId, sizeof(cmd.SipDst.callId), "%s", "call-9");
  ASSERT_EQ(dsSendCmd(static_cast<int32_t>(sip >> 16), &cmd), 1u);

  dskit::UdpPeer target, other;
  dskit::Sip hub;
  hub.type = dskit::kSipHubUpdate;
  hub.elements = {dskit::SipIdentity("1001", "call-9")};
  auto settle = [&] {
    TDSStatis st{}, dt{};
    dsGetStatistics(ds2, &st, &dt);
  };
  ASSERT_TRUE(target.SendTo(sipAddr, hub.Build()));
  settle();
  target.Drain();  // its own update came back along the rule
  dskit::Sip rejected = hub;
  rejected.first = 0x40;
  ASSERT_TRUE(other.SendTo(sipAddr, rejected.Build()));
  settle();
  dskit::Sip data;
  data.type = 1;
  data.confId = 77;
  data.tail = Bytes(8, 0x33);
  ASSERT_TRUE(src_.SendTo(sipAddr, data.Build()));
  settle();
  auto got = target.Recv();
  ASSERT_TRUE(got);
  const dskit::SipView v = dskit::ParseSip(got->data);
  EXPECT_TRUE(v.ok);
  EXPECT_EQ(v.confId, 77u);
  EXPECT_TRUE(dskit::SameAddr(got->from, modAddr));
  EXPECT_TRUE(other.ExpectNothing());
}

}  // namespace ds_recv_test
