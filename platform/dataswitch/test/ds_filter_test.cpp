// Key-frame tests, the key-frame gate of a fix-ssrc destination, the frame
// filters of a source (key-frame switch, SSRC-change detector driven by the
// platform clock) and the RTCP key-frame-request filter.

#include <gtest/gtest.h>

#include <vector>

#include <zur/clock.h>

#include "ds_internal.h"
#include "ds_kit_fixture.h"
#include "ds_send_fixture.h"

namespace ds_filter_test {

using dskit::Bytes;

Bytes RtpWith(uint8_t pt, const Bytes& payload, uint32_t ssrc = 0x1000) {
  dskit::Rtp r;
  r.pt = pt;
  r.ssrc = ssrc;
  r.payload = payload;
  return r.Build();
}

struct Pkt : ds_send_fixture::PktBuf {
  explicit Pkt(const Bytes& b) : PktBuf(b, 0, sockaddr_storage{}, sockaddr_storage{}) {
    EXPECT_EQ(ParseRtpHdr(&info), 1);
  }
  TDSPktInfo& info = pkt;
};

TEST(DsFilter, IsKeyFrameByPayloadType) {
  struct Case {
    const char* name;
    uint8_t pt;
    Bytes payload;
    int key;
  };
  const Case cases[] = {
      {"H.264 FU-A IDR", 105, dskit::H264FuA(5), 1},
      {"H.264 FU-A non-IDR", 106, dskit::H264FuA(1), 0},
      {"H.264 STAP-A", 105, dskit::H264StapA({7, 8, 5}), 0},
      {"H.264 SPS", 105, dskit::H264Nal(7), 1},
      {"H.264 PPS", 106, dskit::H264Nal(8), 1},
      {"H.264 SEI", 105, dskit::H264Nal(6), 0},
      {"H.264 FU-A cut after the indicator", 105, Bytes{28}, 0},
      {"H.265 FU type 19", 108, dskit::H265Fu(19), 1},
      {"H.265 FU type 1", 108, dskit::H265Fu(1), 0},
      {"H.265 NAL 1", 108, dskit::H265Nal(1), 0},
      {"H.265 VPS", 108, dskit::H265Nal(32), 1},
      {"H.265 FU cut", 108, Bytes{49 << 1, 1}, 0},
      {"H.261 I bit", 31, Bytes{0x02, 0, 0, 0}, 1},
      {"H.261 no I bit", 31, Bytes{0x01, 0, 0, 0}, 0},
      {"H.263 mode A intra", 34, Bytes{0x00, 0x00, 0, 0}, 1},
      {"H.263 mode A inter", 34, Bytes{0x00, 0x10, 0, 0}, 0},
      {"H.263 mode B intra", 34, Bytes{0x80, 0, 0, 0, 0x00, 0, 0, 0}, 1},
      {"H.263 mode B short", 34, Bytes{0x80, 0, 0, 0}, 0},
      {"H.263 mode C P bit", 34, Bytes{0xC0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"payload type 100", 100, Bytes{1}, 1},
      {"payload type 96 empty", 96, Bytes{}, 1},
      {"H.264 empty", 105, Bytes{}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes b = RtpWith(c.pt, c.payload);
    EXPECT_EQ(IsKeyFrame(c.pt, b.data(), static_cast<uint32_t>(b.size())) != 0, c.key != 0);
    Pkt p(b);
    EXPECT_EQ(IsKeyFrame(&p.info) != 0, c.key != 0);
  }
}

TEST(DsFilter, IsKeyFrameHeaderExtensionMarker) {
  dskit::Rtp r;
  r.pt = 97;
  r.ext = true;
  r.rawExt = {0, 0, 1, 0};
  r.payload = Bytes{0};
  Bytes key = r.Build();
  EXPECT_EQ(IsKeyFrame(97, key.data(), static_cast<uint32_t>(key.size())), 1);
  r.rawExt = {0, 0, 2, 0};
  Bytes notKey = r.Build();
  EXPECT_EQ(IsKeyFrame(33, notKey.data(), static_cast<uint32_t>(notKey.size())), 0);
  Bytes noExt = RtpWith(97, Bytes{1, 1, 1, 1});
  EXPECT_EQ(IsKeyFrame(97, noExt.data(), static_cast<uint32_t>(noExt.size())), 0);
  // The extension is skipped before the NAL is read.
  r.pt = 105;
  r.rawExt = {0, 0, 0, 0};
  r.payload = dskit::H264Nal(5);
  Bytes h264 = r.Build();
  EXPECT_EQ(IsKeyFrame(105, h264.data(), static_cast<uint32_t>(h264.size())), 1);
}

TEST(DsFilter, IsKeyFrameShortAndLyingPackets) {
  dskit::PrintLog log;
  dskit::Rtp cc1;
  cc1.pt = 100;
  cc1.ccOverride = 1;
  Bytes b = cc1.Build();
  ASSERT_EQ(b.size(), 12u);
  EXPECT_EQ(IsKeyFrame(100, b.data(), 12), 0);
  EXPECT_TRUE(log.Contains("IsKeyFrame offset[16] nSize[12] ")) << log.Joined();
  EXPECT_EQ(IsKeyFrame(100, b.data(), 11), 0);
  EXPECT_EQ(IsKeyFrame(100, nullptr, 100), 0);

  // X set with fewer than 8 bytes after the header, and an extension longer
  // than the packet.
  dskit::Rtp x;
  x.pt = 100;
  x.ext = true;
  x.rawExt = {};
  Bytes four = x.Build();  // header + 4 bytes of extension header
  EXPECT_EQ(IsKeyFrame(100, four.data(), static_cast<uint32_t>(four.size())), 0);
  x.rawExt = {0, 0, 1, 0};
  x.extWordsOverride = 50;
  x.payload = Bytes(8, 0);
  Bytes lying = x.Build();
  EXPECT_EQ(IsKeyFrame(100, lying.data(), static_cast<uint32_t>(lying.size())), 0);
}

TEST(DsFilter, KeyFrameGate) {
  TDSRule rule{};
  TDSBindRtpDstInfo di{};
  rule.dstInfo = &di;
  // Payload type 100 is always a key frame: the gate opens at once.
  Pkt any(RtpWith(100, Bytes{1}, 0xA));
  EXPECT_EQ(dsKeyFrameGate(&rule, &any.info), 1);
  EXPECT_EQ(di.rw.kfGateOpen, 1u);
  EXPECT_EQ(di.rw.kfGateSsrc, 0xAu);

  TDSRule r2{};
  TDSBindRtpDstInfo d2{};
  r2.dstInfo = &d2;
  Pkt inter(RtpWith(105, dskit::H264FuA(1), 0xA));
  Pkt idr(RtpWith(105, dskit::H264FuA(5), 0xA));
  Pkt interB(RtpWith(105, dskit::H264FuA(1), 0xB));
  Pkt idrB(RtpWith(105, dskit::H264Nal(5), 0xB));
  EXPECT_EQ(dsKeyFrameGate(&r2, &inter.info), 0);  // closed: refused
  EXPECT_EQ(dsKeyFrameGate(&r2, &idr.info), 1);    // opens for 0xA
  EXPECT_EQ(dsKeyFrameGate(&r2, &inter.info), 1);
  EXPECT_EQ(dsKeyFrameGate(&r2, &interB.info), 0);  // new SSRC, not key
  EXPECT_EQ(d2.rw.kfGateSsrc, 0xAu);
  EXPECT_EQ(dsKeyFrameGate(&r2, &idrB.info), 1);  // moves to 0xB
  EXPECT_EQ(d2.rw.kfGateSsrc, 0xBu);
  EXPECT_EQ(dsKeyFrameGate(&r2, &inter.info), 0);
}

// A source with the frame callback attribute.
struct FrameSrc {
  FrameSrc(uint32_t type, uint32_t answer) : answer(answer) {
    attr.type = type;
    attr.pAppData = this;
    attr.pdsFrameEvtCB = &FrameSrc::Cb;
    item.src.flags = DS_EP_FRAMECB;
    item.src.ptFrameCbAttr = &attr;
    grp.id = 0x00020003;
  }
  static void Cb(void* app, const TDSFrameEvt* evt, uint32_t* out) {
    auto* self = static_cast<FrameSrc*>(app);
    self->events.push_back(*evt);
    *out = self->answer;
  }
  int Run(Pkt& p) {
    p.info.grp = &grp;
    return dsRunFrameFilters(nullptr, &item, &p.info);
  }
  uint32_t answer;
  TDSFrameCbAttr attr{};
  TDSSrcItem item{};
  TDSRcvGrp grp{};
  std::vector<TDSFrameEvt> events;
};

TEST(DsFilter, KeyFrameSwitchThatAlwaysRefusesDropsEveryPacket) {
  FrameSrc s(DS_FRAMECB_KEYFRAME_SWITCH, 0);
  for (int i = 0; i < 5; ++i) {
    Pkt p(RtpWith(105, dskit::H264Nal(i == 2 ? 5 : 1), 0x77));
    EXPECT_EQ(s.Run(p), 1);
    EXPECT_EQ(p.info.bFrameFiltered, 1);
  }
  ASSERT_EQ(s.events.size(), 5u);
  EXPECT_EQ(s.events[2].type, 2u);
  EXPECT_EQ(s.events[2].isKeyFrame, 1u);
  EXPECT_EQ(s.events[1].isKeyFrame, 0u);
  EXPECT_EQ(s.events[0].dsRtpSId, 0x00020003u);
  EXPECT_EQ(s.events[0].ssrc, 0x77u);
  EXPECT_EQ(s.events[0].one, 1u);
}

TEST(DsFilter, KeyFrameSwitchOnceSwitchedPassesWithoutAsking) {
  FrameSrc s(DS_FRAMECB_KEYFRAME_SWITCH, 1);
  Pkt a(RtpWith(105, dskit::H264Nal(5), 0x1));
  EXPECT_EQ(s.Run(a), 0);
  EXPECT_EQ(s.item.filt.kfSwitched, 1u);
  EXPECT_EQ(s.item.filt.kfSsrc, 0x1u);
  Pkt a2(RtpWith(105, dskit::H264Nal(1), 0x1));
  EXPECT_EQ(s.Run(a2), 0);
  EXPECT_EQ(s.events.size(), 1u);
  // Another SSRC asks again; a refusal drops it and keeps the old switch.
  s.answer = 0;
  Pkt b(RtpWith(105, dskit::H264Nal(1), 0x2));
  EXPECT_EQ(s.Run(b), 1);
  EXPECT_EQ(s.events.size(), 2u);
  EXPECT_EQ(s.item.filt.kfSsrc, 0x1u);
  // The filter runs once per packet.
  EXPECT_EQ(s.Run(b), 0);
  EXPECT_EQ(s.events.size(), 2u);
}

TEST(DsFilter, FrameFiltersNeedTheAttributeFlag) {
  FrameSrc s(DS_FRAMECB_KEYFRAME_SWITCH, 0);
  s.item.src.flags = 0;
  Pkt p(RtpWith(105, dskit::H264Nal(1), 0x1));
  EXPECT_EQ(s.Run(p), 0);
  EXPECT_TRUE(s.events.empty());
}

// SSRCs A, B, A, B... every 100 ms: the event fires on the first packet more
// than 15 s (by the packets' receive times) after the first change, then
// detection starts again with the next change.
TEST(DsFilter, AlternatingSsrcsFireAfterFifteenSeconds) {
  ZurManualClock clock;
  FrameSrc s(DS_FRAMECB_SSRC_CHANGE, 0);
  std::vector<uint64_t> recvMs;
  std::vector<size_t> firedAt;
  for (size_t i = 0; i < 400; ++i) {
    Pkt p(RtpWith(96, Bytes(4, 0), (i % 2) ? 0xB : 0xA));
    p.info.recvUs = dsNowUs();
    recvMs.push_back(p.info.recvUs / 1000);
    const size_t before = s.events.size();
    EXPECT_EQ(s.Run(p), 0);  // never drops
    if (s.events.size() != before) firedAt.push_back(i);
    clock.Advance(100);
  }
  auto firstPast = [&](size_t change) {
    size_t k = change;
    while (k < recvMs.size() && recvMs[k] - recvMs[change] <= 15000) ++k;
    return k;
  };
  ASSERT_EQ(firedAt.size(), 2u);
  EXPECT_EQ(firedAt[0], firstPast(1));
  EXPECT_GE(firedAt[0], 151u);  // about 15 s of platform time
  EXPECT_LE(firedAt[0], 152u);
  EXPECT_EQ(s.events[0].type, 1u);
  EXPECT_EQ(s.events[0].isKeyFrame, 0u);
  EXPECT_EQ(s.events[0].ssrc, (firedAt[0] % 2) ? 0xBu : 0xAu);
  // The packet after the reset is the next change.
  EXPECT_EQ(firedAt[1], firstPast(firedAt[0] + 1));
}

// A single clean change starts a detection that dies 5 s later.
TEST(DsFilter, OneSsrcChangeDoesNotFire) {
  ZurManualClock clock;
  FrameSrc s(DS_FRAMECB_SSRC_CHANGE, 0);
  for (int i = 0; i < 300; ++i) {
    Pkt p(RtpWith(96, Bytes(4, 0), i < 10 ? 0xA : 0xB));
    p.info.recvUs = dsNowUs();
    s.Run(p);
    clock.Advance(100);
  }
  EXPECT_TRUE(s.events.empty());
  EXPECT_EQ(s.item.filt.scStatus, 0);
  EXPECT_EQ(s.item.filt.scCurSsrc, 0xBu);
}

struct KfrSrc {
  explicit KfrSrc(uint32_t dropKfr) {
    attr.isDropKFR = dropKfr;
    attr.pAppData = this;
    attr.pdsKFREvtCB = &KfrSrc::Cb;
    item.src.flags = DS_EP_KFR;
    item.src.ptKfrAttr = &attr;
  }
  static void Cb(void* app, const TDSKfrEvt* evt) { static_cast<KfrSrc*>(app)->events.push_back(*evt); }
  TDSKfrAttr attr{};
  TDSSrcItem item{};
  std::vector<TDSKfrEvt> events;
};

TEST(DsFilter, RtcpFirEntriesReachTheKfrCallback) {
  KfrSrc s(1);
  Bytes b = dskit::Compound({dskit::RtcpRr(9), dskit::RtcpFir(0x51, 0x52, {{0x61, 3}, {0x62, 4}})});
  TDSPktInfo p{};
  p.data = b.data();
  p.len = static_cast<uint32_t>(b.size());
  p.bRtcp = 1;
  dsParsePacketKind(nullptr, &p);
  ASSERT_EQ(p.bFir, 1);
  dsRunRtcpKfrFilter(nullptr, &s.item, &p);
  ASSERT_EQ(s.events.size(), 2u);
  EXPECT_EQ(s.events[0].firSsrc, 0x61u);
  EXPECT_EQ(s.events[0].firSeq, 3);
  EXPECT_EQ(s.events[1].firSsrc, 0x62u);
  EXPECT_EQ(s.events[1].senderSsrc, 0x51u);
  EXPECT_EQ(s.events[1].mediaSsrc, 0x52u);
  EXPECT_EQ(s.attr.cnt, 2u);
  EXPECT_EQ(p.bDropKfr, 1);
  EXPECT_EQ(p.bKfrDone, 1);
  // Once per packet.
  dsRunRtcpKfrFilter(nullptr, &s.item, &p);
  EXPECT_EQ(s.events.size(), 2u);

  // Without a FIR nothing is reported or withheld.
  KfrSrc k(1);
  Bytes rr = dskit::RtcpRr(1);
  TDSPktInfo q{};
  q.data = rr.data();
  q.len = static_cast<uint32_t>(rr.size());
  q.bRtcp = 1;
  dsParsePacketKind(nullptr, &q);
  dsRunRtcpKfrFilter(nullptr, &k.item, &q);
  EXPECT_TRUE(k.events.empty());
  EXPECT_EQ(q.bDropKfr, 0);
}

// A FIR whose length word claims more entries than its bytes hold reports
// only the entries that are there.
TEST(DsFilter, RtcpFirWithALyingEntryCount) {
  KfrSrc s(0);
  Bytes fir = dskit::RtcpFir(1, 2, {{0x61, 1}});
  Bytes b = dskit::Compound({fir, dskit::RtcpRr(3)});
  TDSPktInfo p{};
  p.data = b.data();
  p.len = static_cast<uint32_t>(b.size());
  p.bRtcp = 1;
  dsParsePacketKind(nullptr, &p);
  ASSERT_EQ(p.rtcpCount, 2);
  // The walk recorded the FIR's true size; raise the count word inside it
  // without moving the walk's record.
  dskit::PutU16(b, 2, 40);
  dsRunRtcpKfrFilter(nullptr, &s.item, &p);
  EXPECT_EQ(s.events.size(), 1u);
  EXPECT_EQ(p.bDropKfr, 0);
}

}  // namespace ds_filter_test
