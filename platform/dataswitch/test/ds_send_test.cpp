// The send path on hand-built rules: a destination rule with its destination
// record, a received datagram in a receive buffer (classified by the
// switch's own parsers) and real UDP sockets on loopback on both sides.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <zur/clock.h>

#include "ds_internal.h"
#include "ds_kit_fixture.h"
#include "ds_send_fixture.h"

namespace ds_send_test {

using dskit::Bytes;
using dskit::ParseRtp;
using dskit::Rtp;
using dskit::UdpPeer;
using namespace ds_send_fixture;

class SendPath : public SendFixture {};

TEST_F(SendPath, PlainRtpArrivesUnchangedAndIsCounted) {
  dskit::Rtp pktRtp = Media(7);
  pktRtp.ssrc = 0xCAFE;
  pktRtp.payload = Bytes(40, 0x11);
  const Bytes pkt = pktRtp.Build();
  Received in(pkt);
  EXPECT_EQ(SendRtpRtcpPacket(0, &dst.rule, &in.pkt), 1);
  auto got = rx.Recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->data, pkt);
  EXPECT_TRUE(dskit::SameAddr(got->from, tx.addr()));
  EXPECT_EQ(dst.info.stat.periodPkts, 1u);
  EXPECT_EQ(dst.info.stat.periodBytes, pkt.size());
  EXPECT_EQ(DsInstances()[0].dstStat.periodPkts, 1u);
  EXPECT_EQ(DsInstances()[0].sendBytes, pkt.size());
  EXPECT_EQ(dst.rule.lastSentSsrc, 0xCAFEu);
  EXPECT_TRUE(dst.info.firstRecorded);
  EXPECT_EQ(dst.info.firstSsrc, 0xCAFEu);
  EXPECT_EQ(dst.info.restCount, g_max_rest_count_timer);
  EXPECT_EQ(dst.info.stat.pub.totalErrors + dst.info.stat.pub.totalDrops, 0u);
}

TEST_F(SendPath, SilentDestinationDropIsCountedWithoutAnError) {
  g_dsLogMask = 2 | (1u << DS_LOG_SEND);
  dst.SetSilent(1);
  dskit::Rtp firstRtp = Media(1);
  Received first(firstRtp.Build());
  EXPECT_EQ(SendRtpRtcpPacket(0, &dst.rule, &first.pkt), 0);
  EXPECT_TRUE(print.Contains("SendRtpRtcpPacket drop a pkg, the ep is silent !!\n"));
  EXPECT_EQ(dst.info.stat.pub.dropSub3, 1u);
  EXPECT_EQ(dst.info.stat.pub.totalDrops, 1u);
  EXPECT_EQ(dst.info.stat.pub.totalErrors, 0u);
  EXPECT_EQ(DsInstances()[0].dstStat.pub.totalDrops, 1u);
  EXPECT_EQ(DsInstances()[0].dstStat.pub.totalErrors, 0u);
  // The fence: once the silence ends the next packet is the first to arrive.
  dst.SetSilent(0);
  dskit::Rtp fenceRtp = Media(2);
  Received fence(fenceRtp.Build());
  EXPECT_EQ(SendRtpRtcpPacket(0, &dst.rule, &fence.pkt), 1);
  auto got = rx.Recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(ParseRtp(got->data).seq, 2);
}

TEST_F(SendPath, PortZeroDestinationErrorsForEveryPacket) {
  g_dsLogMask = 2 | (1u << DS_LOG_SEND);
  Dest zero(dskit::Loopback4(0), tx.fd());
  for (uint16_t seq = 1; seq <= 3; ++seq) {
    dskit::Rtp inRtp = Media(seq);
    Received in(inRtp.Build());
    EXPECT_EQ(SendRtpRtcpPacket(0, &zero.rule, &in.pkt), 0);
  }
  EXPECT_EQ(print.Count("the rule dst addr is not a valid addr!!\n"), 3u);
  EXPECT_EQ(zero.info.stat.pub.totalErrors, 3u);
  EXPECT_EQ(zero.info.stat.pub.totalDrops, 0u);
  EXPECT_FALSE(zero.info.bAddrValid);
  EXPECT_EQ(DsInstances()[0].sendBytes, 0u);
}

// Drops and errors that happen before anything is sent, one row each.
struct DropCase {
  const char* name;
  void (*setup)(Dest& d, Received& in);
  int result;
  const char* text;
  uint16_t TDSStatis::*counter;  // null: an error, not a drop
};

TEST_F(SendPath, DropAndErrorTable) {
  g_dsLogMask = 2 | (1u << DS_LOG_SEND) | (1u << DS_LOG_DBG);
  const DropCase cases[] = {
      {"paused bind destination", [](Dest& d, Received&) { d.rule.bindStatus = DS_BIND_DST_PAUSE; }, 0,
       "SendRtpRtcpPacket DS_BIND_DST_PAUSE drop_bind!!\n", &TDSStatis::dropSub4},
      {"FEC to a destination that filters it",
       [](Dest& d, Received& in) {
         d.info.bAcceptFec = 0;
         in.pkt.bFec = 1;
       },
       0, "SendRtpRtcpPacket filter FEC!!\n", &TDSStatis::dropFec},
      {"dump destination", [](Dest& d, Received&) { d.ep.flags |= DS_EP_DUMP; }, 0, "the rule is dump rule!!\n",
       nullptr},
      {"no send socket", [](Dest& d, Received&) { d.rule.sendSock = -1; }, 0,
       "the send socket is invalid socket!!\n", nullptr},
  };
  print.Allow("the send socket is invalid socket!!\n");
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    Dest d(rx.addr(), tx.fd());
    dskit::Rtp inRtp = Media(5);
    Received in(inRtp.Build());
    c.setup(d, in);
    print.Clear();
    EXPECT_EQ(SendRtpRtcpPacket(0, &d.rule, &in.pkt), c.result);
    EXPECT_TRUE(print.Contains(c.text));
    if (c.counter) {
      EXPECT_EQ(d.info.stat.pub.*(c.counter), 1u);
      EXPECT_EQ(d.info.stat.pub.totalDrops, 1u);
      EXPECT_EQ(d.info.stat.pub.totalErrors, 0u);
    } else {
      EXPECT_EQ(d.info.stat.pub.totalErrors, 1u);
      EXPECT_EQ(d.info.stat.pub.totalDrops, 0u);
    }
  }
  EXPECT_TRUE(rx.ExpectNothing());
}

TEST_F(SendPath, HolePacketsPassOnlyAlongPassthroughRules) {
  dskit::Rtp holeRtp = Media(9);
  holeRtp.payload = {};
  Received hole(holeRtp.Build());  // no payload: a hole packet here
  ASSERT_EQ(hole.pkt.kind, DS_PKT_RTP_HOLE);
  EXPECT_EQ(SendRtpRtcpPacket(0, &dst.rule, &hole.pkt), 1);  // taken, not sent
  EXPECT_EQ(dst.info.stat.pub.totalDrops + dst.info.stat.pub.totalErrors, 0u);
  dst.rule.ruleType |= DS_RULE_PASSTHROUGH_HOLEPKG;
  EXPECT_EQ(SendRtpRtcpPacket(0, &dst.rule, &hole.pkt), 1);
  auto got = rx.Recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->data, hole.Data());
  EXPECT_EQ(dst.info.stat.periodPkts, 1u);
}

TEST_F(SendPath, DuplicateFilterDropsRepeatsPerSsrcAndSequenceZeroOnce) {
  dst.ep.flags |= DS_EP_FILTER_RED;
  struct Step {
    uint32_t ssrc;
    uint16_t seq;
    int sent;
  };
  const Step steps[] = {
      {0xA, 1000, 1}, {0xA, 1000, 0},  // the second copy goes
      {0xB, 1000, 1},                  // a new SSRC starts over
      {0xB, 0, 1},    {0xB, 0, 0},     // sequence 0: once
      {0xB, 1001, 1},
  };
  size_t expectSent = 0;
  for (const Step& s : steps) {
    dskit::Rtp inRtp = Media(s.seq);
    inRtp.ssrc = s.ssrc;
    inRtp.payload = Bytes(20, 1);
    Received in(inRtp.Build());
    EXPECT_EQ(SendRtpRtcpPacket(0, &dst.rule, &in.pkt), s.sent) << "ssrc " << s.ssrc << " seq " << s.seq;
    expectSent += static_cast<size_t>(s.sent);
  }
  auto got = rx.RecvN(expectSent);
  ASSERT_EQ(got.size(), expectSent);
  EXPECT_EQ(ParseRtp(got.back().data).seq, 1001);
  EXPECT_EQ(dst.info.stat.pub.dropRed, 2u);
  EXPECT_EQ(dst.info.stat.pub.totalDrops, 2u);
  ASSERT_NE(dst.info.dup, nullptr);
  DsInstances()[0].dupPool.Give(dst.info.dup);
  dst.info.dup = nullptr;
}

TEST_F(SendPath, FixSsrcStartsAt0x1234AndStepsOverAnSsrcChange) {
  dst.SetFixSsrc(1, 0x1234);
  // Payload type 100 counts as a key frame, so the gate opens at once.
  struct In {
    uint32_t ssrc;
    uint16_t seq;
    uint32_t ts;
    uint16_t outSeq;
    uint32_t outTs;
  };
  const In ins[] = {
      {0xA, 500, 1000, 0, 1000},  {0xA, 501, 4000, 1, 4000}, {0xA, 502, 7000, 2, 7000},
      {0xB, 9, 90000, 8, 10000},  // +6 and the last step of A (3000)
      {0xB, 10, 93000, 9, 13000},
  };
  for (const In& i : ins) {
    dskit::Rtp inRtp = Media();
    inRtp.pt = 100;
    inRtp.seq = i.seq;
    inRtp.ts = i.ts;
    inRtp.ssrc = i.ssrc;
    inRtp.payload = Bytes(30, 7);
    Received in(inRtp.Build());
    ASSERT_EQ(SendRtpRtcpPacket(0, &dst.rule, &in.pkt), 1);
    auto got = rx.Recv();
    ASSERT_TRUE(got);
    const auto v = ParseRtp(got->data);
    EXPECT_EQ(v.ssrc, 0x1234u);
    EXPECT_EQ(v.seq, i.outSeq) << "in seq " << i.seq;
    EXPECT_EQ(v.ts, i.outTs) << "in seq " << i.seq;
    EXPECT_EQ(v.payload, Bytes(30, 7));
    // The received packet itself keeps its header for the other destinations.
    EXPECT_EQ(ParseRtp(in.Data()).ssrc, i.ssrc);
  }
}

TEST_F(SendPath, FixPayloadTypeKeepsTheMarker) {
  TDSFixPtAttr pt{};
  pt.ptype = 111;
  dst.ep.ptFixPtAttr = &pt;
  dst.ep.flags |= DS_EP_FIXPT;
  dskit::Rtp inRtp = Media();
  inRtp.pt = 96;
  inRtp.marker = true;
  inRtp.seq = 3;
  inRtp.payload = Bytes(10, 2);
  Received in(inRtp.Build());
  ASSERT_EQ(SendRtpRtcpPacket(0, &dst.rule, &in.pkt), 1);
  auto got = rx.Recv();
  ASSERT_TRUE(got);
  const auto v = ParseRtp(got->data);
  EXPECT_EQ(v.pt, 111);
  EXPECT_TRUE(v.marker);
  EXPECT_EQ(v.seq, 3);
  EXPECT_EQ(ParseRtp(in.Data()).pt, 96);
}

TEST_F(SendPath, SendFailureClearsTheAddressValidFlag) {
  UdpPeer v6(AF_INET6);
  if (!dskit::Ipv6LoopbackUsable() || !v6.ok()) GTEST_SKIP() << "no IPv6 loopback";
  // An IPv4 socket cannot send to an IPv6 name: the send fails.
  Dest d(v6.addr(), tx.fd());
  d.info.bAddrValid = 1;
  print.Allow("SendRtpRtcpPacket Send data failed!!\n");
  dskit::Rtp inRtp = Media(1);
  inRtp.payload = Bytes(4, 0);
  Received in(inRtp.Build());
  EXPECT_EQ(SendRtpRtcpPacket(0, &d.rule, &in.pkt), 0);
  EXPECT_TRUE(print.Contains("SendRtpRtcpPacket Send data failed!!\n"));
  EXPECT_FALSE(d.info.bAddrValid);
  EXPECT_EQ(d.info.stat.pub.totalErrors, 1u);
}

TEST_F(SendPath, EncryptedDestinationGoesThroughItsCipherProcessor) {
  TDSCipherAttr attr{};
  attr.enable = 1;
  attr.policy = DS_CIPHERPOLICY_SRTP;
  attr.isCipher = 1;
  attr.cipherAlgId = DS_SEC_ALG_AES_128;
  attr.cipherMod = SRTP_AES_ICM;
  attr.keytype = DS_SECKEY_TYPE_STATIC;
  attr.keylen = 30;
  dst.ep.ptCipherAttr = &attr;
  dst.ep.flags |= DS_EP_CIPHER;
  // Without a processor the copy fails and counts a cipher error.
  print.Allow("encrypted error 2!\n");
  dskit::Rtp inRtp = Media(4);
  inRtp.payload = Bytes(16, 9);
  Received in(inRtp.Build());
  EXPECT_EQ(SendRtpRtcpPacket(0, &dst.rule, &in.pkt), 0);
  EXPECT_EQ(dst.info.stat.pub.cipherErrors, 1u);
  EXPECT_EQ(dst.info.stat.pub.totalErrors, 1u);
  // With one (pass-through today) the gathered copy is sent.
  dst.info.cipher = dsCreateCipherProc(&dst.ep, 1, 1);
  ASSERT_NE(dst.info.cipher, nullptr);
  EXPECT_EQ(SendRtpRtcpPacket(0, &dst.rule, &in.pkt), 1);
  auto got = rx.Recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->data, in.Data());
  delete dst.info.cipher;
  dst.info.cipher = nullptr;
}

TEST_F(SendPath, LearnedAddressWaitsForADifferentStream) {
  Dest d(dskit::Loopback4(0), tx.fd());  // learned from hole packets
  dskit::Rtp holeRtp = Media(1);
  holeRtp.ssrc = 0x77;
  holeRtp.payload = {};
  Received hole(holeRtp.Build());
  hole.pkt.src = rx.addr();
  dsLearnDstAddr(&d.rule, &hole.pkt, DS_LEARN_HOLE);
  EXPECT_EQ(d.info.learnState, DS_LEARN_PENDING);  // nothing sent yet
  // The first media packet of another SSRC applies the pending address.
  dskit::Rtp mediaRtp = Media(2);
  mediaRtp.ssrc = 0x99;
  mediaRtp.payload = Bytes(8, 1);
  Received media(mediaRtp.Build());
  EXPECT_EQ(SendRtpRtcpPacket(0, &d.rule, &media.pkt), 1);
  EXPECT_EQ(d.info.learnState, DS_LEARN_DONE);
  EXPECT_TRUE(dskit::SameAddr(d.ep.addr, rx.addr()));
  ASSERT_TRUE(rx.Recv());
  // A weaker class does not move an address learned from a hole packet.
  UdpPeer other;
  dskit::Rtp payloadHoleRtp = Media(3);
  payloadHoleRtp.ssrc = 0x55;
  payloadHoleRtp.payload = Bytes(8, 1);
  Received payloadHole(payloadHoleRtp.Build());
  payloadHole.pkt.src = other.addr();
  dsLearnDstAddr(&d.rule, &payloadHole.pkt, DS_LEARN_PAYLOAD);
  EXPECT_TRUE(dskit::SameAddr(d.ep.addr, rx.addr()));
  dsLearnDstAddr(&d.rule, &payloadHole.pkt, DS_LEARN_NONSTD);
  EXPECT_TRUE(dskit::SameAddr(d.ep.addr, rx.addr()));
  // The same class does.
  dskit::Rtp hole2Rtp = Media(4);
  hole2Rtp.ssrc = 0x56;
  hole2Rtp.payload = {};
  Received hole2(hole2Rtp.Build());
  hole2.pkt.src = other.addr();
  dsLearnDstAddr(&d.rule, &hole2.pkt, DS_LEARN_HOLE);
  EXPECT_TRUE(dskit::SameAddr(d.ep.addr, other.addr()));
  EXPECT_EQ(d.info.learnSsrc, 0x56u);
}

TEST_F(SendPath, HoleWithTheSsrcBeingSentStaysPending) {
  Dest d(rx.addr(), tx.fd());
  dskit::Rtp mediaRtp = Media(2);
  mediaRtp.ssrc = 0x99;
  mediaRtp.payload = Bytes(8, 1);
  Received media(mediaRtp.Build());
  ASSERT_EQ(SendRtpRtcpPacket(0, &d.rule, &media.pkt), 1);
  UdpPeer other;
  dskit::Rtp holeRtp = Media(3);
  holeRtp.ssrc = 0x99;
  holeRtp.payload = {};
  Received hole(holeRtp.Build());
  hole.pkt.src = other.addr();
  dsLearnDstAddr(&d.rule, &hole.pkt, DS_LEARN_HOLE);
  EXPECT_EQ(d.info.learnState, DS_LEARN_PENDING);
  EXPECT_TRUE(dskit::SameAddr(d.ep.addr, rx.addr()));
  // The non-standard pinhole never waits.
  dsLearnDstAddr(&d.rule, &hole.pkt, DS_LEARN_NONSTD);
  EXPECT_EQ(d.info.learnState, DS_LEARN_DONE);
  EXPECT_TRUE(dskit::SameAddr(d.ep.addr, other.addr()));
}

TEST(SendDatamsg, RefusesAnInvalidSocketAndCountsSentBytes) {
  dskit::PrintLog print;
  g_dsLogMask = 2;
  print.Allow("SendDatamsg failed, sock is INVALID_SOCKET\n");
  uint8_t byte = 1;
  iovec v{&byte, 1};
  msghdr msg{};
  msg.msg_iov = &v;
  msg.msg_iovlen = 1;
  uint32_t n = 0;
  EXPECT_EQ(SendDatamsg(1, -1, &msg, 0, &n), 0);
  EXPECT_TRUE(print.Contains("SendDatamsg failed, sock is INVALID_SOCKET\n"));
  UdpPeer a, b;
  sockaddr_storage to = b.addr();
  msg.msg_name = &to;
  msg.msg_namelen = sizeof(sockaddr_in);
  const uint64_t before = DsInstances()[1].sendBytes;
  EXPECT_EQ(SendDatamsg(1, a.fd(), &msg, 0, &n), 1);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(DsInstances()[1].sendBytes, before + 1);
  EXPECT_TRUE(b.Recv());
}

TEST(SendDatamsg, GivesUpAfterRetriesOnAFullSocketAndSendsOnceThereIsRoom) {
  int sp[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, sp), 0);
  uint8_t byte[64] = {};
  int queued = 0;
  while (send(sp[0], byte, sizeof(byte), MSG_DONTWAIT) > 0 && queued < 100000) ++queued;
  ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
  iovec v{byte, sizeof(byte)};
  msghdr msg{};
  msg.msg_iov = &v;
  msg.msg_iovlen = 1;
  uint32_t n = 0;
  EXPECT_EQ(SendDatamsg(-1, sp[0], &msg, MSG_DONTWAIT, &n), 0);
  ASSERT_GT(recv(sp[1], byte, sizeof(byte), 0), 0);
  EXPECT_EQ(SendDatamsg(-1, sp[0], &msg, MSG_DONTWAIT, &n), 1);
  EXPECT_EQ(n, sizeof(byte));
  close(sp[0]);
  close(sp[1]);
}

// Inter-instance frames. The bound instance is played by an instance record
// whose pair end is a socketpair of the test; its receiving side by a record
// with one hand-built group that holds the bind source rule.
class InterFrame : public SendFixture {
 protected:
  static constexpr int32_t kBound = 61;  // the instance of the bind source
  void SetUp() override {
    SendFixture::SetUp();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair), 0);
    int big = 1 << 20;
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof(big));
    setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &big, sizeof(big));
    CSockSwitch& a = DsInstances()[kBound];
    a.m_Id = kBound;
    a.interPeer = pair[0];
    __atomic_store_n(&a.running, 1, __ATOMIC_RELEASE);
    a.grps.resize(1);
    TDSRcvGrp& g = a.grps[0];
    g.inUse = 1;
    g.DsId = kBound + 1;
    g.id = (static_cast<uint32_t>(kBound) << 16) | 1;
    g.emSwitchmode = DS_MODE_RTP;
    g.sock.addr = dskit::MakeAddr("127.0.0.1", 7000);
    // The bind destination (here, instance 0) and the bind source (kBound).
    bindEp = dskit::Ep(dskit::MakeAddr("127.0.0.1", 5150));  // by address: the any-source entry
    b.rule.bindStatus = DS_BIND_DST;
    b.rule.dsBindRtpSId = g.id;
    b.rule.bindEp = bindEp;
    b.rule.bindDst = dst.ep;
    b.rule.src = dskit::Ep(dskit::MakeAddr("127.0.0.1", 6000));
    a_.rule.bindStatus = DS_BIND_SRC;
    a_.rule.src = bindEp;
    a_.rule.bindDst = dst.ep;
    DsListAddTail(&g.rtpAny.list.rules, &a_.rule.link);
  }
  void TearDown() override {
    CSockSwitch& a = DsInstances()[kBound];
    __atomic_store_n(&a.running, 0, __ATOMIC_RELEASE);
    a.interPeer = -1;
    a.m_Id = -1;
    a.grps.clear();
    close(pair[0]);
    close(pair[1]);
    SendFixture::TearDown();
  }
  Bytes ReadFrame() {
    Bytes f(kDsRecvBufSize + 16);
    const ssize_t n = recv(pair[1], f.data(), f.size(), MSG_DONTWAIT);
    f.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return f;
  }
  static uint32_t U32(const Bytes& f, size_t at) {
    uint32_t v;
    memcpy(&v, f.data() + at, 4);
    return v;
  }
  int pair[2] = {-1, -1};
  TDSNetAddr bindEp{};
  UdpPeer bRx;
  Dest b{bRx.addr(), tx.fd()};  // B's rule: bound, its packets go to kBound
  Dest a_{rx.addr(), tx.fd()};  // A's bind source rule, sends to dst's address
};

TEST_F(InterFrame, BoundDestinationHandsThePacketToTheBindSource) {
  dskit::Rtp pktRtp = Media(31);
  pktRtp.ssrc = 0xB0B;
  pktRtp.payload = Bytes(50, 0x42);
  const Bytes pkt = pktRtp.Build();
  Received in(pkt);
  ASSERT_EQ(SendRtpRtcpPacket(0, &b.rule, &in.pkt), 1);
  EXPECT_TRUE(bRx.ExpectNothing(20));  // B itself sends nothing
  Bytes frame = ReadFrame();
  ASSERT_EQ(frame.size(), pkt.size() + kDsInterHdrSize);
  EXPECT_EQ(U32(frame, 4), static_cast<uint32_t>(kBound));
  EXPECT_EQ(U32(frame, 8), 0u);
  EXPECT_EQ(U32(frame, 12), pkt.size() + 1232);
  EXPECT_EQ(U32(frame, 16), b.rule.dsBindRtpSId);
  EXPECT_EQ(U32(frame, 1240), pkt.size());
  TDSEpHead ep;
  memcpy(&ep, frame.data() + 24, sizeof(ep));
  EXPECT_TRUE(dskit::SameAddr(ep.addr, bindEp.addr));
  memcpy(&ep, frame.data() + 328, sizeof(ep));
  EXPECT_TRUE(dskit::SameAddr(ep.addr, b.rule.src.addr));
  EXPECT_EQ(Bytes(frame.begin() + kDsInterHdrSize, frame.end()), pkt);
  // The receiving instance sends it along its bind source rule.
  dsHandleForwardedPacket(&DsInstances()[kBound], frame.data(), static_cast<uint32_t>(frame.size()));
  auto got = rx.Recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->data, pkt);
  EXPECT_EQ(a_.info.stat.periodPkts, 1u);
}

TEST_F(InterFrame, TheLargestPacketTheBufferHoldsFitsAndOneMoreIsRefused) {
  print.Allow("SendInterUdpData err reserve no set!\n");
  const uint32_t largest = kDsRecvBufSize - kDsRtpHeadroom;  // 64288
  // The buffer is exactly the receive buffer: a write past it would show
  // under the address sanitizer.
  dskit::Rtp inRtp = Media(1);
  inRtp.payload = Bytes(largest - 12, 0x11);
  Received in(inRtp.Build());
  ASSERT_EQ(in.pkt.len, largest);
  EXPECT_EQ(SendInterUdpData(&DsInstances()[0], &b.rule, &in.pkt), 1);
  EXPECT_EQ(ReadFrame().size(), kDsRecvBufSize);
  in.pkt.len = largest + 1;  // would end past the buffer
  EXPECT_EQ(SendInterUdpData(&DsInstances()[0], &b.rule, &in.pkt), 0);
  in.pkt.len = 100;
  in.pkt.data = in.buf.data() + kDsRtpHeadroom - 1;  // too little room in front
  EXPECT_EQ(SendInterUdpData(&DsInstances()[0], &b.rule, &in.pkt), 0);
  EXPECT_EQ(print.Count("SendInterUdpData err reserve no set!\n"), 2u);
  EXPECT_TRUE(ReadFrame().empty());
}

TEST_F(InterFrame, AFrameThatLiesOrNamesAnotherGroupIsIgnored) {
  dskit::Rtp pktRtp = Media(32);
  pktRtp.payload = Bytes(30, 0x43);
  const Bytes pkt = pktRtp.Build();
  Received in(pkt);
  ASSERT_EQ(SendInterUdpData(&DsInstances()[0], &b.rule, &in.pkt), 1);
  const Bytes frame = ReadFrame();
  ASSERT_EQ(frame.size(), pkt.size() + kDsInterHdrSize);
  auto with = [&](size_t at, uint32_t v) {
    Bytes f = frame;
    memcpy(f.data() + at, &v, 4);
    return f;
  };
  std::vector<Bytes> bad = {
      with(1240, static_cast<uint32_t>(pkt.size() + 1)),  // longer than what came
      with(1240, 0xFFFFFFF0u), with(12, 5u), with(16, b.rule.dsBindRtpSId + 1),
      Bytes(frame.begin(), frame.begin() + kDsInterHdrSize - 1),
  };
  for (Bytes& f : bad) dsHandleForwardedPacket(&DsInstances()[kBound], f.data(), static_cast<uint32_t>(f.size()));
  // A frame whose Mod does not match the bind source finds no rule.
  Bytes otherMod = frame;
  TDSEpHead mod{};
  mod.id = 99;
  memcpy(otherMod.data() + 632, &mod, sizeof(mod));
  dsHandleForwardedPacket(&DsInstances()[kBound], otherMod.data(), static_cast<uint32_t>(otherMod.size()));
  EXPECT_TRUE(rx.ExpectNothing());
  EXPECT_EQ(a_.info.stat.periodPkts, 0u);
}

TEST_F(InterFrame, NoBoundInstanceDropsWithTheBindCounter) {
  g_dsLogMask = 2 | (1u << DS_LOG_SEND);
  b.rule.dsBindRtpSId = (62u << 16) | 1;  // not running
  dskit::Rtp inRtp = Media(33);
  Received in(inRtp.Build());
  EXPECT_EQ(SendRtpRtcpPacket(0, &b.rule, &in.pkt), 0);
  EXPECT_TRUE(print.Contains("SendRtpRtcpPacket DS_BIND_DST drop_bind!!\n"));
  EXPECT_EQ(b.info.stat.pub.dropSub4, 1u);
  EXPECT_EQ(b.info.stat.pub.totalDrops, 1u);
}

// Forwarding along one rule (the dst-unknown rule's step).
TEST_F(SendPath, ForwardOneCountsTheSourceAndSendsUnlessTheSourceIsMuted) {
  TDSStatRec srcStat{};
  int drop = -1;
  dskit::Rtp inRtp = Media(40);
  Received in(inRtp.Build());
  EXPECT_EQ(ForwardRtpRtcpOne(&DsInstances()[0], &dst.rule, &in.pkt, &srcStat, &drop), 1);
  EXPECT_EQ(drop, 0);
  EXPECT_EQ(srcStat.periodPkts, 1u);
  ASSERT_TRUE(rx.Recv());
  TDSMuteAttr mute{};
  mute.enable = 1;
  dst.rule.src.ptMuteAttr = &mute;
  dst.rule.src.flags |= DS_EP_MUTE;
  g_dsLogMask = 2 | (1u << DS_LOG_DBG);
  EXPECT_EQ(ForwardRtpRtcpOne(&DsInstances()[0], &dst.rule, &in.pkt, &srcStat, &drop), 0);
  EXPECT_TRUE(print.Contains("ForwardRtpRtcp rule drop a packet! src is mute grp info addr["));
  EXPECT_EQ(srcStat.periodPkts, 1u);
  EXPECT_TRUE(rx.ExpectNothing());
}

// A full intra request that the source's kfr attr withholds goes out along
// no rule: neither the rule of the source item that ran the filter nor the
// group's slot rule (no source item of its own) that the packet meets next.
TEST_F(SendPath, ForwardOneWithholdsAFullIntraRequestTheSourceHeld) {
  TDSKfrAttr kfr{};
  kfr.isDropKFR = 1;
  TDSSrcItem item{};
  item.src = dskit::Ep(dskit::Loopback4(40000));
  item.src.ptKfrAttr = &kfr;
  item.src.flags |= DS_EP_KFR;
  Dest slot(rx.addr(), tx.fd());
  dst.rule.srcItem = &item;
  dst.rule.ruleType = slot.rule.ruleType = DS_RULE_RTCP;
  TDSStatRec srcStat{};
  int drop = -1;
  Received fir(dskit::Compound({dskit::RtcpRr(1), dskit::RtcpFir(1, 2, {{0x61, 1}})}));
  ASSERT_EQ(fir.pkt.bFir, 1);
  EXPECT_EQ(ForwardRtpRtcpOne(&DsInstances()[0], &dst.rule, &fir.pkt, &srcStat, &drop), 1);
  EXPECT_EQ(fir.pkt.bDropKfr, 1);
  EXPECT_EQ(ForwardRtpRtcpOne(&DsInstances()[0], &slot.rule, &fir.pkt, &srcStat, &drop), 1);
  EXPECT_EQ(drop, 0);
  EXPECT_EQ(kfr.cnt, 1u);
  EXPECT_EQ(srcStat.periodPkts, 0u);
  // A compound without the request goes out along both.
  const Bytes rr = dskit::RtcpRr(1, {dskit::ReportBlock{}});
  Received plain(rr);
  EXPECT_EQ(ForwardRtpRtcpOne(&DsInstances()[0], &dst.rule, &plain.pkt, &srcStat, &drop), 1);
  EXPECT_EQ(ForwardRtpRtcpOne(&DsInstances()[0], &slot.rule, &plain.pkt, &srcStat, &drop), 1);
  for (int i = 0; i < 2; ++i) {
    auto a = rx.Recv();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->data, rr);
  }
  EXPECT_TRUE(rx.ExpectNothing());
}

TEST_F(SendPath, ModPayloadChangesCopiesOnceTheTickIsDue) {
  ZurManualClock clock;
  dst.ep.flags |= DS_EP_MOD_PAYLOAD;
  dskit::Rtp pktRtp = Media(50);
  pktRtp.payload = Bytes(100, 0x10);
  const Bytes pkt = pktRtp.Build();
  Received in(pkt);
  // The first packet only schedules the change.
  ASSERT_EQ(SendRtpRtcpPacket(0, &dst.rule, &in.pkt), 1);
  auto first = rx.Recv();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->data, pkt);
  EXPECT_NE(dst.info.nextModTick, 0u);
  clock.Advance((g_mdyPacketTick + 10) * 10);  // ticks are 10 ms
  ASSERT_EQ(SendRtpRtcpPacket(0, &dst.rule, &in.pkt), 1);
  auto second = rx.Recv();
  ASSERT_TRUE(second);
  ASSERT_EQ(second->data.size(), pkt.size());
  EXPECT_EQ(Bytes(second->data.begin(), second->data.begin() + 12), Bytes(pkt.begin(), pkt.begin() + 12));
  EXPECT_EQ(in.Data(), pkt);  // the received packet stays as it came
  EXPECT_EQ(dst.info.stat.pub.totalModified, 2u);
}

// Through the API: an instance, a group, a rule with fix ssrc and Mod id 1.
class SendE2E : public dskit::SwitchFixture {};

TEST_F(SendE2E, ForwardedStreamKeepsOneSsrcAndLosesItsIdentifier) {
  sockaddr_storage local{};
  const uint32_t grp = CreateRtpGroup(&local);
  ASSERT_NE(grp, 0xFFFFFFFFu);
  UdpPeer from, to;
  TDSNetAddr src = AnyEp();
  TDSNetAddr dstEp = Ep(to.addr());
  TDSFixSsrcAttr fix{};
  fix.isValidSSRC = 1;
  fix.ssrc = 0x1234;
  ASSERT_EQ(dsSetFixSsrcAttr(&dstEp, &fix), 1u);
  TDSNetAddr mod = AnyEp();
  mod.id = 1;
  ASSERT_EQ(dsAddRtpSwitch(grp, &src, &mod, &dstEp, 1), 1u);
  dsClearNetAddrAttr(&dstEp);
  struct In {
    uint32_t ssrc;
    uint16_t seq;
    uint32_t ts;
    uint16_t outSeq;
    uint32_t outTs;
  };
  const In ins[] = {{0xA, 100, 1000, 0, 1000}, {0xA, 101, 2000, 1, 2000}, {0xB, 7, 50000, 7, 3000}};
  for (const In& i : ins) {
    dskit::Rtp r = Media(i.seq);
    r.ssrc = i.ssrc;
    r.ts = i.ts;
    r.pt = 100;
    r.payload = Bytes(40, 0x21);
    r.Ext({dskit::EpIdElem(0x77)});
    const Bytes pkt = r.Build();
    ASSERT_TRUE(from.SendTo(local, pkt));
    auto got = to.Recv();
    ASSERT_TRUE(got) << "seq " << i.seq;
    const auto v = ParseRtp(got->data);
    EXPECT_EQ(got->data.size(), pkt.size() - 16);
    EXPECT_FALSE(v.ext);
    EXPECT_EQ(v.ssrc, 0x1234u);
    EXPECT_EQ(v.seq, i.outSeq);
    EXPECT_EQ(v.ts, i.outTs);
    EXPECT_EQ(v.payload, Bytes(40, 0x21));
  }
}

}  // namespace ds_send_test
