// RTP rewriting of one copy: identifier and extension removal by Mod's id,
// the identifier rewrite, the RTCP identifier cut, setRtpHdr's sequence and
// timestamp carry-over, the gather-list helpers. Every case also checks that
// the received packet, which the other destinations still get, is unchanged.
#include <gtest/gtest.h>

#include <cstring>

#include "ds_internal.h"
#include "ds_kit_fixture.h"
#include "ds_send_fixture.h"

namespace ds_rewrite_test {

using dskit::Bytes;
using dskit::ParseRtp;
using dskit::UdpPeer;
using namespace ds_send_fixture;

// Eight different bytes, so a shifted, truncated or byte-swapped identifier can't compare equal by
// chance. The value is also none of the small ids 1, 2 and 3 that select a special action when set
// in Mod.
constexpr uint64_t kEpId = 0x0102030405060708ull;

// Cases build a packet, wrap it in Received, send it through dst and compare two things: the
// datagram that reached rx and the bytes still held by the Received object.
class Rewrite : public SendFixture {
 protected:
  // Sends `in` along dst with Mod's id set to modId and returns what arrived.
  Bytes SendWithModId(uint64_t modId, Received& in) {
    // The rule stays changed on the fixture's dst after the call. The address has port 0 and the
    // packet still arrives at rx, so here Mod contributes only its id.
    dst.rule.mod = dskit::Ep(dskit::Loopback4(0), modId);
    EXPECT_EQ(SendRtpRtcpPacket(0, &dst.rule, &in.pkt), 1);
    auto got = rx.Recv();
    // A lost datagram becomes an empty buffer, which the callers' size assertions then report.
    return got ? got->data : Bytes{};
  }
};

TEST_F(Rewrite, ModId1RemovesAnExtensionThatHoldsOnlyTheIdentifier) {
  dskit::Rtp r = Media(10);
  r.payload = Bytes(24, 0x33);
  r.csrcs = {0xC1};
  r.Ext({dskit::EpIdElem(kEpId)});
  const Bytes pkt = r.Build();
  Received in(pkt);
  // Without a found identifier there would be nothing to remove and the size checks below would
  // test the wrong path.
  ASSERT_NE(in.pkt.epIdOffset, 0u);
  // extLen leaves out the extension's own 4-byte header, hence the + 4. The total of 16 is that
  // header plus 12 bytes for the padded identifier element.
  ASSERT_EQ(in.pkt.extLen + 4, 16u);
  const Bytes out = SendWithModId(1, in);
  ASSERT_EQ(out.size(), pkt.size() - 16);
  const auto v = ParseRtp(out);
  ASSERT_TRUE(v.ok);
  EXPECT_FALSE(v.ext);
  // CSRCs sit between the fixed header and the extension, so a cut starting at the wrong offset
  // would damage them or the payload.
  EXPECT_EQ(v.csrcs, std::vector<uint32_t>{0xC1});
  EXPECT_EQ(v.payload, Bytes(24, 0x33));
  EXPECT_EQ(dst.info.stat.pub.removedIds, 1u);
  EXPECT_EQ(dst.info.stat.pub.totalModified, 1u);
  EXPECT_EQ(in.Data(), pkt);
}

TEST_F(Rewrite, ModId1CutsOnlyTheIdentifierOutOfALongerExtension) {
  dskit::Rtp r = Media(11);
  r.payload = Bytes(8, 0x44);
  r.Ext({dskit::EpIdElem(kEpId), dskit::MarkerElem(dskit::kExtRed)});
  const Bytes pkt = r.Build();
  Received in(pkt);
  const uint32_t extTotal = in.pkt.extLen + 4;
  // More than 16 bytes means something besides the identifier is present, so the extension has to
  // survive the cut.
  ASSERT_GT(extTotal, 16u);
  const Bytes out = SendWithModId(1, in);
  // Only the 12-byte element goes; the 4-byte extension header stays, which is why this is not 16
  // as in the case above.
  ASSERT_EQ(out.size(), pkt.size() - 12);
  const auto v = ParseRtp(out);
  ASSERT_TRUE(v.ok);
  EXPECT_TRUE(v.ext);
  // extData excludes the extension header, so what remains is extTotal - 4 - 12.
  EXPECT_EQ(v.extData.size(), extTotal - 16);
  EXPECT_TRUE(v.HasElem(dskit::kExtRed));
  EXPECT_FALSE(v.EpId().has_value());
  EXPECT_EQ(v.payload, Bytes(8, 0x44));
  EXPECT_EQ(in.Data(), pkt);
}

TEST_F(Rewrite, ModId3RemovesTheWholeExtension) {
  dskit::Rtp r = Media(12);
  r.payload = Bytes(5, 0x55);
  r.csrcs = {1, 2};
  // The identifier comes second here, and the marker in front of it must go too. This removal is
  // counted in removedExtHdrs.
  r.Ext({dskit::MarkerElem(dskit::kExtRtx), dskit::EpIdElem(kEpId)});
  const Bytes pkt = r.Build();
  Received in(pkt);
  const Bytes out = SendWithModId(3, in);
  ASSERT_EQ(out.size(), pkt.size() - (in.pkt.extLen + 4));
  const auto v = ParseRtp(out);
  ASSERT_TRUE(v.ok);
  EXPECT_FALSE(v.ext);
  EXPECT_EQ(v.csrcs, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(v.payload, Bytes(5, 0x55));
  EXPECT_EQ(dst.info.stat.pub.removedExtHdrs, 1u);
  EXPECT_EQ(in.Data(), pkt);
}

TEST_F(Rewrite, OtherModIdReplacesTheIdentifierValue) {
  dskit::Rtp r = Media(13);
  r.Ext({dskit::EpIdElem(kEpId)});
  const Bytes pkt = r.Build();
  Received in(pkt);
  // The new value fills the same eight bytes as the old one, so the packet keeps its length.
  const Bytes out = SendWithModId(0xABCDEF0011ull, in);
  ASSERT_EQ(out.size(), pkt.size());
  EXPECT_EQ(ParseRtp(out).EpId(), 0xABCDEF0011ull);
  EXPECT_EQ(ParseRtp(in.Data()).EpId(), kEpId);
}

TEST_F(Rewrite, RtcpIdentifierAppIsCutWithoutModAndWithModId1) {
  const Bytes sr = dskit::RtcpSr(0x42, 1, 2, 3, 4);
  const Bytes app = dskit::RtcpAppEpId(dskit::kAppSubEpId, 0x42, kEpId);
  const Bytes pkt = dskit::Compound({sr, app});
  for (uint64_t modId : {0ull, 1ull}) {
    SCOPED_TRACE(modId);
    // A new destination per pass starts its counters afresh, so removedIds is 1 each time and not
    // a running total.
    Dest d(rx.addr(), tx.fd());
    d.rule.ruleType = DS_RULE_RTCP;
    // For 0 the rule's Mod is left as Dest set it up, which is the case without Mod.
    if (modId) d.rule.mod = dskit::Ep(dskit::Loopback4(0), modId);
    Received in(pkt);
    ASSERT_TRUE(in.pkt.bRtcp);
    ASSERT_EQ(SendRtpRtcpPacket(0, &d.rule, &in.pkt), 1);
    auto got = rx.Recv();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->data, sr);
    EXPECT_EQ(d.info.stat.pub.removedIds, 1u);
    EXPECT_EQ(in.Data(), pkt);
  }
  // Mod id 2 leaves it.
  Dest keep(rx.addr(), tx.fd());
  keep.rule.mod = dskit::Ep(dskit::Loopback4(0), 2);
  Received in(pkt);
  ASSERT_EQ(SendRtpRtcpPacket(0, &keep.rule, &in.pkt), 1);
  auto got = rx.Recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->data, pkt);
}

// A compound with two identifier packets: the endpoint is the first one's,
// and the first is the one cut or rewritten.
TEST_F(Rewrite, TheFirstOfTwoRtcpIdentifierAppsIsReadAndRewritten) {
  constexpr uint64_t kOther = 0x1111111111111111ull;
  const Bytes sr = dskit::RtcpSr(0x42, 1, 2, 3, 4);
  const Bytes first = dskit::RtcpAppEpId(dskit::kAppSubEpId, 0x42, kEpId);
  const Bytes second = dskit::RtcpAppEpId(dskit::kAppSubEpId, 0x42, kOther);
  const Bytes pkt = dskit::Compound({sr, first, second});
  Received in(pkt);
  ASSERT_TRUE(in.pkt.bRtcp);
  EXPECT_EQ(in.pkt.epId, kEpId);
  // The offset points at the identifier value, past the APP packet's 4-byte header, 4-byte SSRC
  // and 4-byte name.
  EXPECT_EQ(in.pkt.epIdOffset, sr.size() + 12);
  {
    Dest d(rx.addr(), tx.fd());
    d.rule.ruleType = DS_RULE_RTCP;
    ASSERT_EQ(SendRtpRtcpPacket(0, &d.rule, &in.pkt), 1);
    auto got = rx.Recv();
    ASSERT_TRUE(got);
    // One cut per send: the second identifier packet stays and still reaches the receiver.
    EXPECT_EQ(got->data, dskit::Compound({sr, second}));
  }
  Dest d(rx.addr(), tx.fd());
  d.rule.ruleType = DS_RULE_RTCP;
  // 77 has no special action, so the first identifier is overwritten in place. The same received
  // packet is reused, so this also shows that the cut above did not alter it.
  d.rule.mod = dskit::Ep(dskit::Loopback4(0), 77);
  ASSERT_EQ(SendRtpRtcpPacket(0, &d.rule, &in.pkt), 1);
  auto got = rx.Recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->data, dskit::Compound({sr, dskit::RtcpAppEpId(dskit::kAppSubEpId, 0x42, 77), second}));
  EXPECT_EQ(in.Data(), pkt);
}

// One received packet, two destinations: the first removes the extension and
// fixes the SSRC, the second takes the packet as it came.
TEST_F(Rewrite, ARewriteForOneDestinationLeavesThePacketOfTheNext) {
  UdpPeer rx2;
  Dest plain(rx2.addr(), tx.fd());
  dst.SetFixSsrc(1, 0x1234);
  dskit::Rtp r = Media(20);
  r.pt = 100;
  r.payload = Bytes(12, 0x66);
  r.Ext({dskit::EpIdElem(kEpId)});
  const Bytes pkt = r.Build();
  Received in(pkt);
  dst.rule.mod = dskit::Ep(dskit::Loopback4(0), 1);
  // The modifying destination has to go first. If its changes leaked into the received buffer, the
  // plain destination would send them on and the comparison with pkt would fail.
  ASSERT_EQ(SendRtpRtcpPacket(0, &dst.rule, &in.pkt), 1);
  ASSERT_EQ(SendRtpRtcpPacket(0, &plain.rule, &in.pkt), 1);
  auto a = rx.Recv();
  auto b = rx2.Recv();
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(ParseRtp(a->data).ext);
  EXPECT_EQ(ParseRtp(a->data).ssrc, 0x1234u);
  EXPECT_EQ(b->data, pkt);
}

TEST(SetRtpHdr, PayloadType34StepsByOneOnAnSsrcChange) {
  for (auto [pt, step] : {std::pair<uint8_t, uint16_t>{34, 1}, {96, 6}, {0, 6}}) {
    SCOPED_TRACE(static_cast<int>(pt));
    // rw carries the sequence and timestamp state from packet to packet, so it lives across the
    // three sends and is reset for each payload type.
    TDSRewrite rw{};
    TDSFixSsrcAttr fix{};
    fix.isValidSSRC = 0;  // keeps the first source's SSRC
    uint16_t outSeq = 0;
    uint32_t outSsrc = 0;
    struct In {
      uint32_t ssrc;
      uint16_t seq;
      uint32_t ts;
    };
    for (const In& s : {In{0xA, 100, 10}, In{0xA, 101, 20}, In{0xB, 7, 500}}) {
      dskit::Rtp r = Media();
      r.ssrc = s.ssrc;
      r.seq = s.seq;
      r.ts = s.ts;
      r.pt = pt;
      Received in(r.Build());
      TDSIoList io{};
      // The list starts as one piece covering the whole received packet.
      io.v[0] = {in.pkt.data, in.pkt.len};
      io.count = 1;
      // The list ends up pointing into hdr, so hdr must outlive every use of io.
      TDSRtpHdrCopy hdr{};
      setRtpHdr(0, nullptr, 1, &fix, &rw, &in.pkt, &io, &hdr, in.pkt.data);
      // The changed header is now a piece of its own in hdr, followed by the rest of the packet
      // from the received buffer.
      ASSERT_EQ(io.count, 2u);
      ASSERT_EQ(io.v[0].iov_base, hdr.b);
      uint8_t out[64];
      const uint32_t n = iovec2buf(io.v, io.count, out, sizeof(out));
      const auto v = ParseRtp(Bytes(out, out + n));
      outSeq = v.seq;
      outSsrc = v.ssrc;
      if (s.ssrc == 0xB) {
        // B's own timestamp of 500 is not used; the output continues A's 10, 20 with 30.
        EXPECT_EQ(v.ts, 30u);  // 20 + the last step of A (10)
      }
    }
    EXPECT_EQ(outSsrc, 0xAu);
    // A's second packet leaves as 1, so B's packet leaves as 2 for payload type 34 and as 7 for
    // the others.
    EXPECT_EQ(outSeq, 1 + step);
  }
}

TEST(SetRtpHdr, NothingToChangeLeavesTheList) {
  TDSRewrite rw{};
  TDSFixPtAttr pt{};
  pt.ptype = 96;
  dskit::Rtp inRtp = Media();
  inRtp.pt = 96;
  Received in(inRtp.Build());
  TDSIoList io{};
  io.v[0] = {in.pkt.data, in.pkt.len};
  io.count = 1;
  TDSRtpHdrCopy hdr{};
  // The packet already has payload type 96 and no SSRC attribute is passed, so no header copy is
  // needed and the list keeps pointing at the received bytes.
  setRtpHdr(1, &pt, 0, nullptr, &rw, &in.pkt, &io, &hdr, in.pkt.data);
  EXPECT_EQ(io.count, 1u);
  EXPECT_EQ(io.v[0].iov_base, in.pkt.data);
}

TEST(Iovec2buf, RefusesMoreThanTheBufferAndSkipsEmptyPieces) {
  dskit::PrintLog print;
  g_dsLogMask = 2;
  print.Allow("iovec2buf size [");
  uint8_t a[3] = {1, 2, 3}, b[2] = {4, 5};
  // The middle piece has a null base and zero length, and must add nothing to the output.
  iovec v[3] = {{a, 3}, {nullptr, 0}, {b, 2}};
  uint8_t out[5];
  // Five bytes into a buffer of five: an exact fit is accepted.
  EXPECT_EQ(iovec2buf(v, 3, out, 5), 5u);
  EXPECT_EQ(Bytes(out, out + 5), (Bytes{1, 2, 3, 4, 5}));
  uint8_t small[4] = {9, 9, 9, 9};
  EXPECT_EQ(iovec2buf(v, 3, small, 4), 0u);
  EXPECT_TRUE(print.Contains("iovec2buf size [5] > bufSize[4], drop\n"));
  // The 9s are intact, so the size is checked before anything is copied, and no partial packet is
  // left behind.
  EXPECT_EQ(Bytes(small, small + 4), (Bytes{9, 9, 9, 9}));
}

TEST(IoListReplace, SplitsOnePieceAndRefusesRangesAcrossPieces) {
  uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const uint8_t with[2] = {0xAA, 0xBB};
  TDSIoList io{};
  io.v[0] = {data, 10};
  io.count = 1;
  // Replacing bytes 4 and 5 turns one piece into three: data 0 to 3, the two bytes of with, data 6
  // to 9. The list refers to with directly, so it must live as long as the list.
  ASSERT_EQ(dsIoListReplace(&io, data + 4, 2, with), 1);
  ASSERT_EQ(io.count, 3u);
  uint8_t out[10];
  ASSERT_EQ(iovec2buf(io.v, io.count, out, 10), 10u);
  EXPECT_EQ(Bytes(out, out + 10), (Bytes{0, 1, 2, 3, 0xAA, 0xBB, 6, 7, 8, 9}));
  // Bytes 3 and 4 are asked for, but the first piece now ends after byte 3, so no single piece
  // holds the range.
  EXPECT_EQ(dsIoListReplace(&io, data + 3, 2, nullptr), 0);  // runs into the copy
  ASSERT_EQ(dsIoListReplace(&io, data, 4, nullptr), 1);      // a cut at the start
  size_t left = 0;
  for (uint32_t i = 0; i < io.count; ++i) left += io.v[i].iov_len;
  // 2 bytes of with plus 4 of the tail. The emptied first piece is gone from the list, so with
  // moves to the front.
  EXPECT_EQ(left, 6u);
  EXPECT_EQ(io.v[0].iov_base, with);
}

TEST(DsRemoveRtpExt, CopiesHeaderAndPayloadWithoutTheExtension) {
  dskit::Rtp r = Media(3);
  r.payload = Bytes(6, 0x77);
  r.csrcs = {5};
  r.Ext({dskit::EpIdElem(kEpId)});
  const Bytes pkt = r.Build();
  Received in(pkt);
  uint8_t out[128];
  uint32_t n = 0;
  // Unlike the list helpers, this one writes a contiguous packet to out and returns its length
  // through n.
  ASSERT_EQ(dsRemoveRtpExt(&in.pkt, in.pkt.data, 0, out, &n), 1);
  EXPECT_EQ(n, pkt.size() - 16);
  const auto v = ParseRtp(Bytes(out, out + n));
  EXPECT_FALSE(v.ext);
  EXPECT_EQ(v.csrcs, std::vector<uint32_t>{5});
  EXPECT_EQ(v.payload, Bytes(6, 0x77));
  dskit::Rtp plainRtp = Media();
  Received plain(plainRtp.Build());
  // With no extension to remove the result is 0, which lets a caller tell this from a completed
  // copy.
  EXPECT_EQ(dsRemoveRtpExt(&plain.pkt, plain.pkt.data, 0, out, &n), 0);
}

}  // namespace ds_rewrite_test
