// Application-layer FEC on the webrtc_rtp send path: each media packet goes
// out before the repair packets the encoder made when it closed a block, the
// repair packets carry the endpoint id like media does, a retransmission in
// the middle of a block leaves the block alone, the send timer's repairs go
// out at once, and what was sent rebuilds lost media packets through the
// decoder. The library clock and the FEC clock are driven.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "rtpsend_pktz_util.h"

namespace rtpsend_pktz_fec_test {

using rtpsend_pktz_util::Bytes;
using rtpsend_pktz_util::Rd16;
using rtpsend_pktz_util::Rd32;
using rtpsend_pktz_util::RtpPacket;
using rtpsend_pktz_util::Sent;
using rtpsend_pktz_util::SendRig;

constexpr u32 kSsrc = 0xFEC0FEC0;

u64 g_now_us = 0;
u64 DrivenClock() { return g_now_us; }

// An encoder that closes a block every 10 media packets (k = 10 and
// 255 - 10 repairs), or, with a small overhead, only on the timer.
mnet_alfec_param_t Params(u32 overhead) { return mnet_alfec_param_t{1, 20, overhead, 0, 100, 0}; }
constexpr u32 kTenPerBlock = 2460;

class RtpsendPktzFec : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now_us = 7'000'000'000ull;
    mnet_set_time_source(&DrivenClock);
    mnet_set_time_source(&DrivenClock);
    ASSERT_EQ(mnet_init_pkt_pool(&rx_pool_, 1024), 0);
  }
  void TearDown() override {
    mnet_set_time_source(nullptr);
    mnet_set_time_source(nullptr);
    mnet_mem_class_info_t info{};
    mnet_mem_class_info(&rx_pool_, 0, &info);
    EXPECT_EQ(info.used_blocks, 0u);
    mnet_destroy_pkt_pool(&rx_pool_);
  }
  // FEC on for the rig's packetizer, the encoder started as the start
  // policy would start it for a receiver that decodes the repairs.
  static void StartFec(SendRig& rig, u32 overhead) {
    ASSERT_EQ(packetizer_enable_send_fec(rig.pk(), TRUE), 0);
    ASSERT_NE(rig.ins()->fec_encoder, nullptr);
    mnet_alfec_param_t p = Params(overhead);
    ASSERT_EQ(packetizer_set_send_fec(rig.pk(), &p), 0);
    ASSERT_EQ(rig.ins()->fec_encoder->start(), 0);
  }
  // Media as the module sends it, one every 20 ms.
  static s32 SendMedia(SendRig& rig, u16 sn) {
    const Bytes p = RtpPacket(0, sn, 160u * sn, kSsrc, 100 + (sn * 37) % 400);
    g_now_us += 20'000;
    return rig.ins()->send_rtp_packet(p.data(), static_cast<s32>(p.size()));
  }
  // One received packet to the decoder; the rebuilt packets come back.
  s32 Receive(rtp_alfec_decoder& dec, const Bytes& b, std::vector<Bytes>* rebuilt) {
    mnet_pkt_t* p = mnet_alloc_pkt(&rx_pool_, MNET_PKT_MAX_CAPACITY);
    EXPECT_NE(p, nullptr);
    if (!p) return -100;
    p->ref = 1;
    alfec_pkt_set_data(p, static_cast<s32>(b.size()), g_now_us);
    std::memcpy(p->pktz.data, b.data(), b.size());
    mnet_pkt_list_t out;
    alfec_pkt_list_init(&out);
    const s32 rc = dec.decode(p, &out);
    alfec_pkt_drop(p);
    while (mnet_pkt_t* r = alfec_pkt_list_pop(&out)) {
      rebuilt->emplace_back(r->pktz.data, r->pktz.data + r->pktz.datalen);
      alfec_pkt_drop(r);
    }
    g_now_us += 100;
    return rc;
  }
  mnet_mem_pool_t rx_pool_{};
};

bool IsRepair(const Sent& s) { return s.flags == ALFEC_PKT_FLAG_REPAIR; }

TEST_F(RtpsendPktzFec, EachBlocksRepairsFollowTheMediaPacketThatClosedItAndRebuildLosses) {
  SendRig rig(0, 403, 2048);
  StartFec(rig, kTenPerBlock);
  rig.entry().data_epid = 0x0A0B0C0D0E0F1011ull;
  // Two blocks of ten; a retransmission (other SSRC, element 100) in the
  // middle of the second one.
  for (u16 sn = 500; sn < 505; ++sn) ASSERT_GT(SendMedia(rig, sn), 0);
  for (u16 sn = 505; sn < 510; ++sn) ASSERT_GT(SendMedia(rig, sn), 0);
  for (u16 sn = 510; sn < 515; ++sn) ASSERT_GT(SendMedia(rig, sn), 0);
  const Bytes rtx = RtpPacket(0, 9000, 0, kSsrc + 1, 80, false, 0x1000, {100, 2, 0x01, 0xF6});
  ASSERT_EQ(rig.ins()->send_rtp_packet(rtx.data(), static_cast<s32>(rtx.size())), static_cast<s32>(rtx.size()));
  for (u16 sn = 515; sn < 520; ++sn) ASSERT_GT(SendMedia(rig, sn), 0);

  const std::vector<Sent> sent = rig.sent();
  // 10 media, 245 repairs, 5 media, the retransmission, 5 media, 245 repairs.
  ASSERT_EQ(sent.size(), 10u + 245 + 5 + 1 + 5 + 245);
  std::vector<size_t> media_at;
  std::vector<Bytes> repairs[2];
  for (size_t i = 0; i < sent.size(); ++i) {
    if (IsRepair(sent[i])) {
      ASSERT_FALSE(media_at.empty());
      repairs[media_at.size() > 10 ? 1 : 0].push_back(sent[i].bytes);
    } else if (sent[i].flags == MNET_PKT_FLAG_MEDIA_RTP) {
      media_at.push_back(i);
    }
  }
  ASSERT_EQ(media_at.size(), 20u);
  EXPECT_EQ(media_at[9], 9u) << "the 10th media packet goes before its block's repairs";
  EXPECT_EQ(media_at[10], 9u + 245 + 1);
  EXPECT_EQ(sent[media_at[14] + 1].flags, MNET_PKT_FLAG_RETRANSMIT);
  EXPECT_EQ(media_at[19], sent.size() - 245 - 1);
  for (int b = 0; b < 2; ++b) {
    ASSERT_EQ(repairs[b].size(), 245u) << b;
    for (size_t j = 0; j < repairs[b].size(); ++j) {
      const Bytes& r = repairs[b][j];
      EXPECT_EQ(r[1] & 0x7F, static_cast<int>(ALFEC_REPAIR_PT));
      EXPECT_EQ(Rd32(r, 8), kSsrc) << "protects the media SSRC";
      EXPECT_EQ(r[16], ALFEC_EXT_ELEMENT_ID);
      // Element 110 with the endpoint id appended to the repair's extension.
      EXPECT_EQ(Rd16(r, 14), 6);
      EXPECT_EQ(r[28], 110);
      EXPECT_EQ(Rd32(r, 32), 0x0A0B0C0Du);
      if (j > 0) {
        EXPECT_EQ(Rd16(r, 2), static_cast<u16>(Rd16(repairs[b][j - 1], 2) + 1)) << "in the encoder's order";
      }
    }
  }

  // The receiver loses half of the second block; the first block's repairs
  // have started its decoder.
  rtp_alfec_decoder dec(9, &rx_pool_);
  std::vector<Bytes> rebuilt;
  for (size_t i = 0; i < 10; ++i) Receive(dec, sent[media_at[i]].bytes, &rebuilt);
  for (const Bytes& r : repairs[0]) EXPECT_EQ(Receive(dec, r, &rebuilt), -7);
  ASSERT_TRUE(dec.started());
  EXPECT_TRUE(rebuilt.empty()) << "the first block's sources went on before the decoder started";
  std::vector<Bytes> lost;
  for (size_t i = 10; i < 20; ++i) {
    if (i % 2 == 1) {
      lost.push_back(sent[media_at[i]].bytes);
      continue;
    }
    EXPECT_EQ(Receive(dec, sent[media_at[i]].bytes, &rebuilt), 0);
  }
  for (size_t j = 0; j < 5; ++j) EXPECT_EQ(Receive(dec, repairs[1][j * 40], &rebuilt), -7);
  // The block's last source may still be on its way: the block waits for
  // the stream to pass it, which the next media packet does.
  EXPECT_TRUE(rebuilt.empty());
  ASSERT_GT(SendMedia(rig, 520), 0);
  EXPECT_EQ(Receive(dec, rig.sent().back().bytes, &rebuilt), 0);
  ASSERT_EQ(rebuilt.size(), lost.size());
  for (size_t i = 0; i < lost.size(); ++i) EXPECT_EQ(rebuilt[i], lost[i]) << i;
}

TEST_F(RtpsendPktzFec, TheSendTimerSendsTheRepairsOfABlockLeftOpen) {
  SendRig rig(0, 404);
  StartFec(rig, 100);  // one repair per source, blocks close on the timer
  for (u16 sn = 1; sn <= 3; ++sn) ASSERT_GT(SendMedia(rig, sn), 0);
  ASSERT_EQ(rig.sent().size(), 3u);
  g_now_us += 100'000;
  ASSERT_EQ(packetizer_process_send_timers(rig.pk(), g_now_us / 1000), 0);
  const std::vector<Sent> sent = rig.sent();
  ASSERT_EQ(sent.size(), 6u);
  for (size_t i = 3; i < 6; ++i) {
    EXPECT_TRUE(IsRepair(sent[i])) << i;
    EXPECT_EQ(sent[i].type_tag, 0u) << "repair packets come from the encoder, not built here";
  }
  // They rebuild two lost sources of the three.
  rtp_alfec_decoder dec(10, &rx_pool_);
  std::vector<Bytes> rebuilt;
  EXPECT_EQ(Receive(dec, sent[3].bytes, &rebuilt), -7);
  EXPECT_EQ(Receive(dec, sent[1].bytes, &rebuilt), 0);
  EXPECT_EQ(Receive(dec, sent[4].bytes, &rebuilt), -7);
  // The third source could still come; a packet after the wait lets the
  // block go (here the last repair).
  EXPECT_TRUE(rebuilt.empty());
  g_now_us += ALFEC_DEC_HOLD_MS * 1000;
  EXPECT_EQ(Receive(dec, sent[5].bytes, &rebuilt), -7);
  ASSERT_EQ(rebuilt.size(), 2u);
  EXPECT_EQ(rebuilt[0], sent[0].bytes);
  EXPECT_EQ(rebuilt[1], sent[2].bytes);
}

TEST_F(RtpsendPktzFec, RtcpAndRepairsOfAStoppedEncoderStayOutOfTheBlocks) {
  SendRig rig(0, 405);
  StartFec(rig, 100);
  const Bytes rr = rtpsend_pktz_util::ReceiverReport(kSsrc);
  ASSERT_EQ(rig.ins()->send_rtcp_packet(rr.data(), 8), 8);
  g_now_us += 200'000;
  ASSERT_EQ(packetizer_process_send_timers(rig.pk(), g_now_us / 1000), 0);
  EXPECT_EQ(rig.sent().size(), 1u) << "RTCP is never a source";
  // Stopped: media passes, nothing is cached.
  ASSERT_EQ(packetizer_enable_send_fec(rig.pk(), FALSE), 0);
  for (u16 sn = 1; sn <= 3; ++sn) ASSERT_GT(SendMedia(rig, sn), 0);
  g_now_us += 200'000;
  ASSERT_EQ(packetizer_process_send_timers(rig.pk(), g_now_us / 1000), 0);
  EXPECT_EQ(rig.sent().size(), 4u);
}

// A retransmission as the RTP/RTCP module makes it: the original's fixed
// header (same SSRC and sequence number) with the extension bit, a
// two-byte-form extension whose first element is 100 with the
// retransmission's own sequence number, then the original's payload; an
// original without an extension grows by 8 bytes.
Bytes RetransmissionOf(const Bytes& original, u16 rtx_sn) {
  Bytes b(original.begin(), original.begin() + 12);
  b[0] |= 0x10;
  const Bytes ext = {0x10, 0x00, 0x00, 0x01, 100, 2, static_cast<u8>(rtx_sn >> 8), static_cast<u8>(rtx_sn)};
  b.insert(b.end(), ext.begin(), ext.end());
  b.insert(b.end(), original.begin() + 12, original.end());
  return b;
}

// A media packet lost on the way and retransmitted, the retransmission
// lost too, and the packet then rebuilt from the repairs: the rebuilt copy
// is the media packet as it went out the first time, byte for byte, and not
// the retransmission, which carries the same sequence number but 8 bytes
// more and never joins a block, on either side.
TEST_F(RtpsendPktzFec, ARebuiltPacketIsTheOriginalNotItsLongerRetransmission) {
  SendRig rig(0, 405, 2048);
  StartFec(rig, kTenPerBlock);
  for (u16 sn = 600; sn < 613; ++sn) ASSERT_GT(SendMedia(rig, sn), 0);
  const Bytes original = RtpPacket(0, 612, 160u * 612, kSsrc, 100 + (612 * 37) % 400);
  const Bytes rtx = RetransmissionOf(original, 77);
  ASSERT_EQ(rig.ins()->send_rtp_packet(rtx.data(), static_cast<s32>(rtx.size())), static_cast<s32>(rtx.size()));
  for (u16 sn = 613; sn < 620; ++sn) ASSERT_GT(SendMedia(rig, sn), 0);

  const std::vector<Sent> sent = rig.sent();
  std::vector<Bytes> media;
  std::vector<Bytes> repairs[2];
  const Bytes* resent = nullptr;
  for (const Sent& s : sent) {
    if (IsRepair(s)) {
      repairs[media.size() > 10 ? 1 : 0].push_back(s.bytes);
    } else if (s.flags == MNET_PKT_FLAG_RETRANSMIT) {
      resent = &s.bytes;
    } else if (s.flags == MNET_PKT_FLAG_MEDIA_RTP) {
      media.push_back(s.bytes);
    }
  }
  ASSERT_EQ(media.size(), 20u);
  ASSERT_NE(resent, nullptr);
  ASSERT_EQ(repairs[1].size(), 245u) << "the retransmission left the second block whole";
  const Bytes& sent_original = media[12];
  ASSERT_EQ(Rd16(sent_original, 2), 612);
  EXPECT_EQ(Rd16(*resent, 2), 612);
  EXPECT_EQ(Rd32(*resent, 8), Rd32(sent_original, 8));
  EXPECT_EQ(resent->size(), sent_original.size() + 8);

  // The first block starts the receiver's decoder; of the second, 612 is
  // lost and its retransmission arrives but is not what the block needs.
  rtp_alfec_decoder dec(10, &rx_pool_);
  std::vector<Bytes> rebuilt;
  for (size_t i = 0; i < 10; ++i) Receive(dec, media[i], &rebuilt);
  for (const Bytes& r : repairs[0]) Receive(dec, r, &rebuilt);
  ASSERT_TRUE(dec.started());
  EXPECT_TRUE(rebuilt.empty()) << "the first block's sources went on before the decoder started";
  for (size_t i = 10; i < 20; ++i)
    if (i != 12) EXPECT_EQ(Receive(dec, media[i], &rebuilt), 0);
  EXPECT_EQ(Receive(dec, *resent, &rebuilt), 0);
  EXPECT_TRUE(rebuilt.empty());
  EXPECT_EQ(Receive(dec, repairs[1][0], &rebuilt), -7);
  ASSERT_EQ(rebuilt.size(), 1u);
  EXPECT_EQ(rebuilt[0], sent_original);
}

}  // namespace rtpsend_pktz_fec_test
