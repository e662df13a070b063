// Classification of received bytes: the RTP header, the extension elements,
// the RTCP compound walk and the SIP-mode header, on descriptors built from
// the kit's packets. Short and lying packets are refused without a read past
// the datagram (the buffers here are exactly as long as the packet).

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ds_internal.h"
#include "ds_kit_fixture.h"
#include "ds_send_fixture.h"

namespace ds_classify_test {

using dskit::Bytes;

// A descriptor over a heap copy of exactly the packet's bytes.
struct Pkt : ds_send_fixture::PktBuf {
  explicit Pkt(const Bytes& b, bool rtcp = false) : PktBuf(b, 0, sockaddr_storage{}, sockaddr_storage{}) {
    info.bRtcp = rtcp ? 1 : 0;
  }
  TDSPktInfo& info = pkt;
};

struct Grp {
  Grp() { dsGrpSlotReset(&grp); }
  TDSRcvGrp grp{};
};

TEST(DsClassify, RtpHeaderFields) {
  dskit::Rtp r;
  r.pt = 105;
  r.marker = true;
  r.seq = 0xBEEF;
  r.ts = 0x01020304;
  r.ssrc = 0xA1B2C3D4;
  r.csrcs = {1, 2};
  r.payload = Bytes(10, 0x55);
  Pkt p(r.Build());
  ASSERT_EQ(ParseRtpHdr(&p.info), 1);
  EXPECT_EQ(p.info.pt, 105);
  EXPECT_EQ(p.info.marker, 1);
  EXPECT_EQ(p.info.seq, 0xBEEF);
  EXPECT_EQ(p.info.timestamp, 0x01020304u);
  EXPECT_EQ(p.info.ssrc, 0xA1B2C3D4u);
  EXPECT_EQ(p.info.hdrLen, 20u);
  EXPECT_EQ(p.info.payloadLen, 10u);
  EXPECT_EQ(p.info.bExt, 0);
}

TEST(DsClassify, RtpExtensionBoundsAndOffsets) {
  dskit::Rtp r;
  r.Ext({dskit::MarkerElem(dskit::kExtFec)});
  r.payload = Bytes(3, 1);
  Pkt p(r.Build());
  ASSERT_EQ(ParseRtpHdr(&p.info), 1);
  EXPECT_EQ(p.info.extOffset, 12u);
  EXPECT_EQ(p.info.extProfile, 0x1000);
  EXPECT_EQ(p.info.extLen, 4u);
  EXPECT_EQ(p.info.hdrLen, 20u);
  EXPECT_EQ(p.info.payloadLen, 3u);
}

// Headers that claim more than the datagram holds are not RTP.
TEST(DsClassify, LyingRtpHeadersAreRefused) {
  dskit::PrintLog log;
  struct Case {
    const char* name;
    Bytes bytes;
    const char* text;
  };
  dskit::Rtp cc1;
  cc1.ccOverride = 1;  // 12 bytes, one CSRC claimed
  dskit::Rtp extLong;
  extLong.Ext({dskit::MarkerElem(dskit::kExtRed)});
  extLong.extWordsOverride = 200;
  Bytes extCut = dskit::Rtp{}.Build();
  extCut[0] |= 0x10;  // X set, no extension header at all
  extCut.push_back(0x10);
  extCut.push_back(0x00);
  dskit::Rtp cc15;
  cc15.ccOverride = 15;
  cc15.payload = Bytes(40, 0);
  const Case cases[] = {
      {"cc1", cc1.Build(), "ParseRtpHdr offset[16] DataLen[12] "},
      {"extLong", extLong.Build(), "ParseRtpHdr ext_len[800] offset[12] DataLen[20] "},
      {"extCut", extCut, "ParseRtpHdr ext_len[0] offset[12] DataLen[14] "},
      {"cc15", cc15.Build(), "ParseRtpHdr offset[72] DataLen[52] "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    Pkt p(c.bytes);
    EXPECT_EQ(ParseRtpHdr(&p.info), 0);
    EXPECT_TRUE(log.Contains(c.text)) << log.Joined();
    Pkt k(c.bytes);
    EXPECT_EQ(dsParsePacketKind(nullptr, &k.info), 0);
    EXPECT_EQ(k.info.kind, DS_PKT_UNKNOWN);
  }
}

TEST(DsClassify, ExtensionElementsMarkAndCarryEndpointId) {
  Grp g;
  dskit::Rtp r;
  r.Ext({dskit::MarkerElem(dskit::kExtRed), dskit::MarkerElem(dskit::kExtRtx), dskit::MarkerElem(dskit::kExtFec),
         dskit::EpIdElem(0x0102030405060708ULL)});
  r.payload = Bytes(20, 0);
  Pkt p(r.Build());
  EXPECT_EQ(dsParsePacketKind(&g.grp, &p.info), DS_PKT_RTP);
  EXPECT_EQ(p.info.bRed, 1);
  EXPECT_EQ(p.info.bRtx, 1);
  EXPECT_EQ(p.info.bFec, 1);
  EXPECT_EQ(p.info.epId, 0x0102030405060708ULL);
  // Three 3-byte marker elements from byte 16, then the id element.
  EXPECT_EQ(p.info.epIdOffset, 16u + 9u);

  // Another profile: the elements are not read.
  r.extProfile = 0xBEDE;
  Pkt q(r.Build());
  EXPECT_EQ(dsParsePacketKind(&g.grp, &q.info), DS_PKT_RTP);
  EXPECT_EQ(q.info.bRed, 0);
  EXPECT_EQ(q.info.epIdOffset, 0u);
}

TEST(DsClassify, EndpointIdInHostOrderWithTheSwitch) {
  Grp g;
  dskit::Rtp r;
  r.Ext({dskit::EpIdElem(0x1122334455667788ULL, dskit::kExtEpId2, true)});
  r.payload = Bytes(4, 0);
  Pkt p(r.Build());
  __atomic_store_n(&g_dsByteOrderSwitch, 1u, __ATOMIC_RELAXED);
  dsParsePacketKind(&g.grp, &p.info);
  __atomic_store_n(&g_dsByteOrderSwitch, 0u, __ATOMIC_RELAXED);
  EXPECT_EQ(p.info.epId, 0x1122334455667788ULL);
}

// An element whose length runs past the extension ends the walk; an id
// element too short for its 64-bit value carries no id.
TEST(DsClassify, LyingExtensionElementsEndTheWalk) {
  Grp g;
  dskit::Rtp r;
  // id 99 claiming 200 bytes, then a FEC marker that must not be seen.
  r.rawExt = {99, 200, 0, 0, 105, 1, 0, 0};
  r.ext = true;
  r.payload = Bytes(4, 0);
  Pkt p(r.Build());
  EXPECT_EQ(dsParsePacketKind(&g.grp, &p.info), DS_PKT_RTP);
  EXPECT_EQ(p.info.bRed, 0);
  EXPECT_EQ(p.info.bFec, 0);

  dskit::Rtp s;
  s.rawExt = {110, 6, 0, 0, 1, 2, 3, 4};  // 6 data bytes: no room for an id
  s.ext = true;
  Pkt q(s.Build());
  EXPECT_EQ(dsParsePacketKind(&g.grp, &q.info), DS_PKT_RTP_HOLE);
  EXPECT_EQ(q.info.epIdOffset, 0u);
  // Nor when payload bytes follow: the id is not read across the element.
  s.payload = Bytes(8, 0x77);
  Pkt r2(s.Build());
  EXPECT_EQ(dsParsePacketKind(&g.grp, &r2.info), DS_PKT_RTP);
  EXPECT_EQ(r2.info.epIdOffset, 0u);
  EXPECT_EQ(r2.info.epId, 0u);
}

TEST(DsClassify, HeaderOnlyKinds) {
  Grp g;
  // Without an id: a hole packet.
  Pkt hole(dskit::Rtp{}.Build());
  EXPECT_EQ(dsParsePacketKind(&g.grp, &hole.info), DS_PKT_RTP_HOLE);
  // With an id and no own media recorded: a hole packet with an endpoint id.
  dskit::Rtp r;
  r.Ext({dskit::EpIdElem(77)});
  Pkt ep(r.Build());
  EXPECT_EQ(dsParsePacketKind(&g.grp, &ep.info), DS_PKT_RTP_HOLE_EPID);
  EXPECT_EQ(ep.info.epId, 77u);
}

// A header-only packet of the stream the any-source rule forwards is media.
TEST(DsClassify, HeaderOnlyPacketOfAForwardedStreamIsMedia) {
  Grp g;
  TDSRule rule{};
  TDSBindRtpDstInfo di{};
  rule.dstInfo = &di;
  DsListAddTail(&g.grp.rtpAny.list.rules, &rule.link);
  g.grp.rtpAny.list.count = 1;
  di.lastValid = 1;
  di.lastSsrc = 0x11223344;
  di.lastPt = 96;
  Pkt same(dskit::Rtp{}.Build());  // ssrc 0x11223344, pt 96
  EXPECT_EQ(dsParsePacketKind(&g.grp, &same.info), DS_PKT_RTP);
  dskit::Rtp other;
  other.pt = 97;
  Pkt o(other.Build());
  EXPECT_EQ(dsParsePacketKind(&g.grp, &o.info), DS_PKT_RTP_HOLE);
  di.lastValid = 0;
  Pkt stale(dskit::Rtp{}.Build());
  EXPECT_EQ(dsParsePacketKind(&g.grp, &stale.info), DS_PKT_RTP_HOLE);
  DsListDel(&rule.link);
}

TEST(DsClassify, RtcpCompoundWalk) {
  const Bytes sr = dskit::RtcpSr(1);
  const Bytes rr = dskit::RtcpRr(2, {dskit::ReportBlock{}});
  const Bytes fir = dskit::RtcpFir(3, 4, {dskit::FirEntry{5, 1}});
  Pkt p(dskit::Compound({sr, rr, fir}), true);
  EXPECT_EQ(dsParsePacketKind(nullptr, &p.info), DS_PKT_RTCP);
  ASSERT_EQ(p.info.rtcpCount, 3);
  EXPECT_EQ(p.info.rtcp[0].type, 200);
  EXPECT_EQ(p.info.rtcp[0].size, 28);
  EXPECT_EQ(p.info.rtcp[1].type, 201);
  EXPECT_EQ(p.info.rtcp[1].offset, 28);
  EXPECT_EQ(p.info.rtcp[1].fmt, 1);
  EXPECT_EQ(p.info.rtcp[2].type, 206);
  EXPECT_EQ(p.info.rtcp[2].fmt, 4);
  EXPECT_EQ(p.info.rtcp[2].offset, 28 + rr.size());
  EXPECT_EQ(p.info.bFir, 1);
}

TEST(DsClassify, RtcpKinds) {
  struct Case {
    const char* name;
    Bytes bytes;
    uint8_t kind;
    uint64_t epId;
    uint8_t fec;
  };
  Bytes srLong = dskit::RtcpSr(1);
  srLong.push_back(0);  // 29 bytes: not a single 28-byte report
  Bytes lying = dskit::RtcpSr(1);
  dskit::PutU16(lying, 2, 60);  // claims 244 bytes
  const Case cases[] = {
      {"single SR", dskit::RtcpSr(9), DS_PKT_RTCP_HOLE, 0, 0},
      {"SR+RR", dskit::Compound({dskit::RtcpSr(9), dskit::RtcpRr(9)}), DS_PKT_RTCP, 0, 0},
      {"APP 30", dskit::RtcpAppEpId(dskit::kAppSubFecEpId, 1, 0xABCDEF), DS_PKT_RTCP_HOLE_EPID, 0xABCDEF, 1},
      {"APP 31", dskit::RtcpAppEpId(dskit::kAppSubEpId, 1, 42), DS_PKT_RTCP_HOLE_EPID, 42, 0},
      {"APP in compound", dskit::Compound({dskit::RtcpRr(1), dskit::RtcpAppEpId(31, 1, 42)}), DS_PKT_RTCP, 42, 0},
      {"SR with a trailing byte", srLong, DS_PKT_RTCP, 0, 0},
      {"length past the datagram", lying, DS_PKT_RTCP_HOLE, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pkt p(c.bytes, true);
    EXPECT_EQ(dsParsePacketKind(nullptr, &p.info), c.kind);
    EXPECT_EQ(p.info.epId, c.epId);
    EXPECT_EQ(p.info.bFec, c.fec);
  }
  Pkt lyingPkt(lying, true);
  dsParsePacketKind(nullptr, &lyingPkt.info);
  EXPECT_EQ(lyingPkt.info.rtcpCount, 0);
}

TEST(DsClassify, RtcpWalkStopsAtNineteenAndAtALyingLength) {
  std::vector<Bytes> many(25, dskit::RtcpRr(1));
  Pkt p(dskit::Compound(many), true);
  dsParsePacketKind(nullptr, &p.info);
  EXPECT_EQ(p.info.rtcpCount, kDsMaxRtcpPkts);

  Bytes second = dskit::RtcpRr(2);
  dskit::PutU16(second, 2, 100);
  Pkt q(dskit::Compound({dskit::RtcpSr(1), second}), true);
  EXPECT_EQ(dsParsePacketKind(nullptr, &q.info), DS_PKT_RTCP);
  EXPECT_EQ(q.info.rtcpCount, 1);

  // A FIR shorter than 20 bytes sets no flag.
  Pkt f(dskit::RtcpFir(1, 2, {}), true);
  dsParsePacketKind(nullptr, &f.info);
  EXPECT_EQ(f.info.bFir, 0);
}

TEST(DsClassify, SipModeHeaderAndIdentity) {
  dskit::Sip s;
  s.type = dskit::kSipHubUpdate;
  s.confId = 0x01020304;
  s.userId = 0x0506;
  s.elements = {dskit::SipElement(7, Bytes(5, 1)), dskit::SipIdentity("8613800000000", "call-1")};
  Pkt p(s.Build());
  ASSERT_EQ(dsParseSipPacket(&p.info), 1);
  EXPECT_EQ(p.info.kind, DS_PKT_SIP_HUB);
  EXPECT_EQ(p.info.confId, 0x01020304u);
  EXPECT_EQ(p.info.userId, 0x0506);
  EXPECT_EQ(p.info.bHasE164, 1);
  EXPECT_STREQ(p.info.e164, "8613800000000");
  EXPECT_EQ(p.info.bHasCallId, 1);
  EXPECT_STREQ(p.info.callId, "call-1");
  EXPECT_EQ(p.info.identityOffset, 12u + 8u);

  s.type = 3;
  s.elements = {dskit::SipIdentity({dskit::SipItem{dskit::kSipItemCallId, "c"}}, dskit::kSipIdentity2)};
  Pkt q(s.Build());
  ASSERT_EQ(dsParseSipPacket(&q.info), 1);
  EXPECT_EQ(q.info.kind, DS_PKT_SIP);
  EXPECT_EQ(q.info.bHasE164, 0);
  EXPECT_STREQ(q.info.callId, "c");
}

TEST(DsClassify, SipModeRefusals) {
  dskit::Sip s;
  s.first = 0x40;
  Pkt bad(s.Build());
  EXPECT_EQ(dsParseSipPacket(&bad.info), 0);
  Bytes eleven(11, 0);
  eleven[0] = 0x20;
  Pkt shortPkt(eleven);
  EXPECT_EQ(dsParseSipPacket(&shortPkt.info), 0);
  Bytes twelve(12, 0);
  twelve[0] = 0x3F;  // 001 with other bits set
  Pkt ok(twelve);
  EXPECT_EQ(dsParseSipPacket(&ok.info), 1);
}

TEST(DsClassify, SipModeLyingElements) {
  // An identity element claiming more bytes than the datagram: not walked.
  Bytes id = dskit::SipIdentity("123", "abc");
  dskit::Sip s;
  s.elements = {id};
  Bytes past = s.Build();
  past[13] = 250;
  Pkt p(past);
  ASSERT_EQ(dsParseSipPacket(&p.info), 1);
  EXPECT_EQ(p.info.identityOffset, 0u);
  EXPECT_EQ(p.info.bHasE164, 0);

  // An item claiming more than its element: the walk stops there.
  Bytes items = dskit::SipIdentity({dskit::SipItem{dskit::kSipItemE164, "12"},
                                    dskit::SipItem{dskit::kSipItemCallId, "xyz"}});
  dskit::PutU16(items, 4 + 3 + 2 + 1, 400);  // the call id's length
  s.elements = {items};
  Pkt q(s.Build());
  ASSERT_EQ(dsParseSipPacket(&q.info), 1);
  EXPECT_STREQ(q.info.e164, "12");
  EXPECT_EQ(q.info.bHasCallId, 0);

  // A zero-length element ends the walk before the identity.
  s.elements = {Bytes{9, 0, 0, 0}, id};
  Pkt z(s.Build());
  ASSERT_EQ(dsParseSipPacket(&z.info), 1);
  EXPECT_EQ(z.info.identityOffset, 0u);

  // A value of 80 characters is cut to 63.
  s.elements = {dskit::SipIdentity(std::string(80, '9'), "c")};
  Pkt l(s.Build());
  ASSERT_EQ(dsParseSipPacket(&l.info), 1);
  EXPECT_EQ(std::strlen(l.info.e164), 63u);
}

}  // namespace ds_classify_test
