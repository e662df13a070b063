// The application-layer FEC decoder: rebuilding, its block and cache rules,
// refused repair packets, and encoder to decoder across a lossy relay.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "mnet_log_capture_fixture.h"
#include "source/packetizer/rtp_alfec.h"
#include "test/alfec_enc_kit.h"
#include "testing/lossy_relay.h"
#include "udp_test_util.h"

namespace alfec_dec_test {

using alfec_enc_kit::Bytes;
using alfec_enc_kit::g_now_us;
using alfec_enc_kit::Rd16;
using alfec_enc_kit::Rtp;

constexpr u32 kSsrc = 0xCAFE0001;

struct Block {
  std::vector<Bytes> sources;
  std::vector<Bytes> repairs;
};

class AlfecDec : public alfec_enc_kit::AlfecTest {
 protected:
  // One block of `k` sources from `sn` with the given overhead.
  Block MakeBlock(rtp_alfec_encoder& enc, u16 sn, int k, u32 overhead) {
    mnet_alfec_param_t p = kAlfecAudioDefaults;
    p.overhead = overhead;
    EXPECT_EQ(enc.set_param(&p), 0);
    enc.start();
    Block b;
    mnet_pkt_list_t out;
    alfec_pkt_list_init(&out);
    for (int i = 0; i < k; ++i) {
      b.sources.push_back(Rtp(static_cast<u16>(sn + i), 3000 + i, kSsrc, 20 + 37 * i % 300, i == k - 1));
      mnet_pkt_t* pk = Pkt(b.sources.back(), g_now_us);
      enc.cache_source_pkt(pk, &out);
      alfec_pkt_drop(pk);
      g_now_us += 1000;
    }
    g_now_us += 100'000;
    enc.encode(g_now_us / 1000, &out);
    b.repairs = alfec_enc_kit::Drain(&out);
    return b;
  }
  // Hands one received packet to the decoder; the rebuilt packets come back.
  s32 Give(rtp_alfec_decoder& dec, const Bytes& b, std::vector<Bytes>* rebuilt, u64 time_us = 0) {
    mnet_pkt_list_t out;
    alfec_pkt_list_init(&out);
    mnet_pkt_t* p = Pkt(b, time_us ? time_us : g_now_us);
    const s32 rc = dec.decode(p, &out);
    alfec_pkt_drop(p);
    while (mnet_pkt_t* r = alfec_pkt_list_pop(&out)) {
      EXPECT_EQ(r->injected_at, 13u);
      EXPECT_EQ(r->ref, 1u);
      if (rebuilt) rebuilt->push_back(alfec_enc_kit::BytesOf(r));
      alfec_pkt_drop(r);
    }
    g_now_us += 500;
    return rc;
  }
};

TEST_F(AlfecDec, TwoLostSourcesComeBackExactlyInSequenceOrder) {
  rtp_alfec_encoder enc(1, true, &pool_);
  rtp_alfec_decoder dec(2, &pool_);
  Block b = MakeBlock(enc, 1000, 4, 50);  // k = 4, m = 2
  ASSERT_EQ(b.repairs.size(), 2u);
  std::vector<Bytes> rebuilt;
  EXPECT_EQ(Give(dec, b.sources[0], &rebuilt), 0);
  EXPECT_FALSE(dec.started()) << "sources alone do not start the decoder";
  EXPECT_EQ(Give(dec, b.repairs[0], &rebuilt), -7);
  EXPECT_TRUE(dec.started());
  EXPECT_EQ(Give(dec, b.sources[0], &rebuilt), 0);
  EXPECT_EQ(Give(dec, b.sources[2], &rebuilt), 0);
  EXPECT_TRUE(rebuilt.empty());
  EXPECT_EQ(Give(dec, b.repairs[1], &rebuilt), -7);
  EXPECT_TRUE(rebuilt.empty()) << "the last source may still be on its way";
  // The next media packet passes the block: both come back before it.
  EXPECT_EQ(Give(dec, Rtp(1004, 3004, kSsrc, 30), &rebuilt), 0);
  ASSERT_EQ(rebuilt.size(), 2u);
  EXPECT_EQ(rebuilt[0], b.sources[1]);
  EXPECT_EQ(rebuilt[1], b.sources[3]);
  EXPECT_EQ(dec.rebuilt_count(), 2u);
  const fec_pkt_block& blk = dec.block(0);
  EXPECT_TRUE(blk.done);
  EXPECT_EQ(blk.start_src_sn, 1000);
  EXPECT_EQ(blk.end_src_sn, 1003);
  // A rebuilt source that comes after all is consumed (not delivered twice),
  // and not cached.
  EXPECT_EQ(Give(dec, b.sources[1], &rebuilt), -7);
  EXPECT_EQ(dec.cached(), 1) << "only the next packet, for a block to come";
  EXPECT_EQ(rebuilt.size(), 2u);
}

TEST_F(AlfecDec, SourcesThatCameFirstAreClaimedAndTheBlockEndsWithoutDecoding) {
  rtp_alfec_encoder enc(1, true, &pool_);
  rtp_alfec_decoder dec(2, &pool_);
  Block first = MakeBlock(enc, 65534, 4, 150);  // 65534, 65535, 0, 1 across the wrap
  Block b = MakeBlock(enc, 2, 4, 150);
  std::vector<Bytes> rebuilt;
  Give(dec, first.repairs[0], &rebuilt);  // starts the decoder
  for (int i = 0; i < 4; ++i) Give(dec, b.sources[i], &rebuilt);
  EXPECT_EQ(dec.cached(), 4);
  Give(dec, b.repairs[0], &rebuilt);
  EXPECT_EQ(dec.cached(), 0) << "claimed by the block";
  EXPECT_TRUE(dec.block(1).done);
  for (size_t j = 1; j < b.repairs.size(); ++j) Give(dec, b.repairs[j], &rebuilt);
  EXPECT_TRUE(rebuilt.empty()) << "the block's other repairs are dropped";
  // The earlier block gets k repairs and no source: all four rebuilt, in
  // order across the wrap; its sources that come later are dropped.
  for (size_t j = 1; j < 4; ++j) Give(dec, first.repairs[j], &rebuilt);
  EXPECT_EQ(rebuilt, first.sources);
  Give(dec, first.sources[0], &rebuilt);
  Give(dec, first.repairs[4], &rebuilt);
  EXPECT_EQ(rebuilt.size(), 4u);
  EXPECT_EQ(dec.cached(), 0);
}

TEST_F(AlfecDec, WrapLossesAreRebuilt) {
  rtp_alfec_encoder enc(1, true, &pool_);
  rtp_alfec_decoder dec(2, &pool_);
  Block b = MakeBlock(enc, 65534, 4, 50);
  std::vector<Bytes> rebuilt;
  Give(dec, b.repairs[0], &rebuilt);
  Give(dec, b.sources[0], &rebuilt);
  Give(dec, b.sources[3], &rebuilt);
  Give(dec, b.repairs[1], &rebuilt);
  ASSERT_EQ(rebuilt.size(), 2u);
  EXPECT_EQ(Rd16(rebuilt[0], 2), 65535);
  EXPECT_EQ(Rd16(rebuilt[1], 2), 0);
  EXPECT_EQ(rebuilt[0], b.sources[1]);
  EXPECT_EQ(rebuilt[1], b.sources[2]);
}

TEST_F(AlfecDec, ANewerBlockInTheSameSlotOverwritesAndTheOldOnesRepairsAreDropped) {
  rtp_alfec_encoder enc(1, true, &pool_);
  rtp_alfec_decoder dec(2, &pool_);
  std::vector<Block> blocks;
  for (int i = 0; i < 33; ++i) blocks.push_back(MakeBlock(enc, static_cast<u16>(10 + 4 * i), 4, 50));
  std::vector<Bytes> rebuilt;
  Give(dec, blocks[0].repairs[0], &rebuilt);
  Give(dec, blocks[32].repairs[0], &rebuilt);  // block number 32: slot 0 again
  EXPECT_EQ(dec.overwrite_count(), 1);
  EXPECT_EQ(dec.block(0).start_src_sn, 10 + 4 * 32);
  Give(dec, blocks[0].repairs[1], &rebuilt);
  EXPECT_EQ(dec.block(0).avail_fec_num, 1) << "the old block's repair was dropped";
  Give(dec, blocks[32].repairs[1], &rebuilt);
  Give(dec, blocks[32].sources[0], &rebuilt);
  Give(dec, blocks[32].sources[1], &rebuilt);
  Give(dec, Rtp(10 + 4 * 33, 1, kSsrc, 30), &rebuilt);  // the stream passes the block
  ASSERT_EQ(rebuilt.size(), 2u);
  EXPECT_EQ(rebuilt[0], blocks[32].sources[2]);
}

TEST_F(AlfecDec, SourcesTenSecondsAwayAreIsolated) {
  mnettest::LogCapture log("alfec_dec");
  const u32 stat_dst = mnet_log_get_print_error_dst();
  mnet_log_set_print_error_dst(stat_dst | MNET_LOG_DST_WEBRTC);
  rtp_alfec_encoder enc(1, true, &pool_);
  rtp_alfec_decoder dec(2, &pool_);
  Block b = MakeBlock(enc, 300, 4, 50);
  std::vector<Bytes> rebuilt;
  Give(dec, b.repairs[0], &rebuilt);
  Give(dec, b.sources[0], &rebuilt);
  Give(dec, b.sources[2], &rebuilt, g_now_us + 10'000'000);  // never joins the block
  Give(dec, b.sources[1], &rebuilt);
  EXPECT_TRUE(rebuilt.empty());
  Give(dec, b.repairs[1], &rebuilt);
  Give(dec, Rtp(304, 1, kSsrc, 30), &rebuilt);  // the stream passes the block
  ASSERT_EQ(rebuilt.size(), 2u);
  EXPECT_EQ(rebuilt[0], b.sources[2]);
  EXPECT_EQ(rebuilt[1], b.sources[3]);
  const std::string lines = log.Take();
  mnet_log_set_print_error_dst(stat_dst);
  EXPECT_NE(lines.find("isolate src from block"), std::string::npos);
  EXPECT_EQ(lines.find("[ERROR"), std::string::npos);
}

TEST_F(AlfecDec, RetransmissionsAndRedundancyAreNeverCached) {
  struct Case {
    const char* name;
    Bytes ext;  // the extension after the header
    s16 cached;
  };
  const std::vector<Case> cases = {
      {"no extension", {}, 1},
      {"element 100 with data (RTX)", {0x10, 0x00, 0x00, 0x01, 100, 2, 0xAB, 0xCD}, 0},
      {"element 100 of length 0", {0x10, 0x00, 0x00, 0x01, 100, 0, 0xAB, 0xCD}, 1},
      {"element 99 (redundancy)", {0x10, 0x00, 0x00, 0x01, 7, 0, 99, 0}, 0},
      {"other profile", {0xBE, 0xDE, 0x00, 0x01, 100, 2, 0xAB, 0xCD}, 1},
      {"extension past the end", {0x10, 0x00, 0x00, 0x20, 100, 0, 0, 0}, 0},
  };
  rtp_alfec_encoder enc(1, true, &pool_);
  Block b = MakeBlock(enc, 300, 4, 50);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rtp_alfec_decoder dec(2, &pool_);
    Give(dec, b.repairs[0], nullptr);
    Bytes s = Rtp(900, 5, kSsrc, 40);
    if (!c.ext.empty()) {
      s[0] |= 0x10;
      s.insert(s.begin() + 12, c.ext.begin(), c.ext.end());
    }
    Give(dec, s, nullptr);
    EXPECT_EQ(dec.cached(), c.cached);
  }
}

TEST_F(AlfecDec, TwoMinutesWithoutRepairsStopTheDecoder) {
  rtp_alfec_encoder enc(1, true, &pool_);
  rtp_alfec_decoder dec(2, &pool_);
  Block b = MakeBlock(enc, 50, 4, 50);
  Give(dec, b.repairs[0], nullptr);
  Give(dec, b.sources[0], nullptr);
  EXPECT_EQ(dec.cached(), 0);
  Give(dec, Rtp(60, 1, kSsrc, 20), nullptr);
  EXPECT_EQ(dec.cached(), 1);
  g_now_us += 120'000'001;
  Give(dec, Rtp(61, 1, kSsrc, 20), nullptr);
  EXPECT_FALSE(dec.started());
  EXPECT_EQ(dec.cached(), 0);
  EXPECT_EQ(dec.start_count(), 1u);
  mnet_recv_fec_status_t st{9, 9};
  EXPECT_EQ(dec.get_recv_status(&st), 0);
  EXPECT_EQ(st.started, 0u);
  EXPECT_EQ(dec.get_recv_status(nullptr), -3);
}

// Malformed repair packets: refused by the parser, consumed by the decoder,
// nothing rebuilt, nothing read past the packet, every packet back in the pool.
TEST_F(AlfecDec, MalformedRepairPacketsAreRefused) {
  rtp_alfec_encoder enc(1, true, &pool_);
  Block b = MakeBlock(enc, 700, 2, 150);
  const Bytes good = b.repairs[0];
  alfec_repair_info_t info;
  ASSERT_EQ(alfec_parse_repair(good.data(), static_cast<s32>(good.size()), &info), 0);
  EXPECT_EQ(info.k, 2);
  EXPECT_EQ(info.n_r, 3);
  EXPECT_EQ(info.coded_off, 36);
  EXPECT_TRUE(info.has_element);
  struct Case {
    const char* name;
    size_t offset;  // byte to set (SIZE_MAX: none)
    u8 value;
    size_t keep;  // bytes kept (0: all)
  };
  const std::vector<Case> cases = {
      {"only the RTP header", SIZE_MAX, 0, 12},
      {"extension header cut", SIZE_MAX, 0, 14},
      {"extension longer than the packet", 15, 200, 0},
      {"CSRCs past the end", 0, 0x9F, 40},
      {"FEC header cut", SIZE_MAX, 0, 32},
      {"no coded payload", SIZE_MAX, 0, 38},
      {"bml 3", 32, 3, 0},
      {"n_r 0", 28, 0, 0},
      {"index beyond n_r", 29, 3, 0},
      {"span 0", 35, 0, 0},
      {"span 257", 34, 1, 0},
      {"k + n_r above 255", 28, 254, 0},
      {"mask beyond the packet", 32, 2, 40},
      {"mask with no source", 32, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bad = good;
    if (c.offset != SIZE_MAX) bad[c.offset] = c.value;
    if (c.name == std::string("span 257")) bad[35] = 1;
    if (c.name == std::string("mask with no source")) {
      bad.insert(bad.begin() + 36, {0, 0, 0, 0});
    }
    if (c.keep) bad.resize(c.keep);
    EXPECT_EQ(alfec_parse_repair(bad.data(), static_cast<s32>(bad.size()), &info), -3);
    rtp_alfec_decoder dec(2, &pool_);
    std::vector<Bytes> rebuilt;
    EXPECT_EQ(Give(dec, bad, &rebuilt), -7);
    Give(dec, b.sources[0], &rebuilt);
    EXPECT_TRUE(rebuilt.empty());
  }
  // A repair that disagrees with its block is dropped; the block carries on.
  rtp_alfec_decoder dec(2, &pool_);
  std::vector<Bytes> rebuilt;
  Give(dec, b.repairs[0], &rebuilt);
  Bytes other = b.repairs[1];
  other[34] = 0;
  other[35] = 3;  // another span
  Give(dec, other, &rebuilt);
  EXPECT_EQ(dec.block(0).avail_fec_num, 1);
  Give(dec, b.repairs[2], &rebuilt);
  Give(dec, Rtp(702, 1, kSsrc, 30), &rebuilt);  // the stream passes the block
  ASSERT_EQ(rebuilt.size(), 2u);
  EXPECT_EQ(rebuilt[0], b.sources[0]);
}

// Repairs that come before the sources they protect (they are sent beside
// the paced media): the block waits while its missing sources are ahead of
// the stream, so sources on their way are not rebuilt, and a real loss is
// rebuilt once the stream passes it, or after the wait.
TEST_F(AlfecDec, RepairsAheadOfTheirSourcesWaitForTheSourcesOnTheirWay) {
  constexpr int kK = 8;
  struct Case {
    const char* name;
    std::set<int> lost;   // sources that never come
    bool next_packet;     // a media packet of the next block follows
    u64 later_us;         // then a repeated repair this much later (0: none)
    std::vector<int> rebuilt;
  };
  const std::vector<Case> cases = {
      {"all sources come", {}, false, 0, {}},
      {"a middle loss, the block's last source passes it", {3}, false, 0, {3}},
      {"the last source lost, the next packet passes it", {1, 7}, true, 0, {1, 7}},
      {"the last source lost, nothing newer: too soon", {7}, false, (ALFEC_DEC_HOLD_MS - 5) * 1000ull, {}},
      {"the last source lost, nothing newer: after the wait", {7}, false, ALFEC_DEC_HOLD_MS * 1000ull, {7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rtp_alfec_encoder enc(1, true, &pool_);
    rtp_alfec_decoder dec(2, &pool_);
    Block b = MakeBlock(enc, 5000, kK, 50);  // m = 4
    ASSERT_EQ(b.repairs.size(), 4u);
    std::vector<Bytes> rebuilt;
    for (const Bytes& r : b.repairs) EXPECT_EQ(Give(dec, r, &rebuilt), -7);
    for (int i = 0; i < kK; ++i) {
      if (c.lost.count(i)) continue;
      EXPECT_EQ(Give(dec, b.sources[i], &rebuilt), 0);
    }
    if (c.next_packet) EXPECT_EQ(Give(dec, Rtp(5000 + kK, 9, kSsrc, 30), &rebuilt), 0);
    if (c.later_us) {
      g_now_us += c.later_us;
      EXPECT_EQ(Give(dec, b.repairs[0], &rebuilt), -7);
    }
    std::vector<Bytes> want;
    for (int i : c.rebuilt) want.push_back(b.sources[i]);
    EXPECT_EQ(rebuilt, want);
    EXPECT_EQ(dec.rebuilt_count(), c.rebuilt.size());
    EXPECT_EQ(dec.block(0).done, c.lost.empty() || !c.rebuilt.empty());
    // A rebuilt source that turns up after all is not delivered twice; its
    // retransmission still is (the resend is counted where it lands).
    for (int i : c.rebuilt) {
      EXPECT_EQ(Give(dec, b.sources[i], &rebuilt), -7);
      Bytes rtx = b.sources[i];
      rtx[0] |= 0x10;
      const Bytes ext = {0x10, 0x00, 0x00, 0x01, 100, 2, 0xAB, 0xCD};
      rtx.insert(rtx.begin() + 12, ext.begin(), ext.end());
      EXPECT_EQ(Give(dec, rtx, &rebuilt), 0);
    }
    EXPECT_EQ(dec.cached(), c.next_packet ? 1 : 0);
  }
}

TEST(AlfecDecHash, BlockHashSteps) {
  // h = 4 + lo; t = (hi << 11) ^ h; h = (h << 16) ^ t; h += h >> 11.
  const struct {
    u32 stamp, hash;
  } rows[] = {{0, 0x40004u + (0x40004u >> 11)}, {0x00010002u, 0}, {0xFFFFFFFFu, 0}};
  EXPECT_EQ(alfec_block_hash(rows[0].stamp), rows[0].hash);
  {
    u32 h = 4 + 2, t = (1u << 11) ^ h;
    h = (h << 16) ^ t;
    h += h >> 11;
    EXPECT_EQ(alfec_block_hash(rows[1].stamp), h);
  }
  {
    u32 h = 4 + 0xFFFF, t = (0xFFFFu << 11) ^ h;
    h = (h << 16) ^ t;
    h += h >> 11;
    EXPECT_EQ(alfec_block_hash(rows[2].stamp), h);
  }
}

// ---- encoder to decoder across the seeded relay ---------------------------------------------
TEST_F(AlfecDec, EveryLostMediaPacketIsRecoveredAcrossALossyRelay) {
  udp_test_util::RelayedPair path(20270102);
  auto& [a, b, relay] = path;
  ASSERT_TRUE(relay.ok());
  testing_lossy_relay::Impairment imp = udp_test_util::RandomAndBurstLoss();
  // The decoder starts on the first repair packet it sees: the first block
  // reaches it whole, every later packet runs the losses.
  imp.select = [](const uint8_t* d, size_t n) {
    if (n < 36) return true;
    const u16 sn = static_cast<u16>(d[2] << 8 | d[3]);
    if ((d[1] & 0x7F) == 124) return (u32{d[20]} << 24 | u32{d[21]} << 16 | u32{d[22]} << 8 | d[23]) != 0;
    return sn >= 40020;
  };
  ASSERT_TRUE(path.Start(imp));

  rtp_alfec_encoder enc(1, false, &pool_);
  mnet_alfec_param_t p = kAlfecVideoDefaults;
  p.overhead = 50;
  ASSERT_EQ(enc.set_param(&p), 0);
  enc.start();
  rtp_alfec_decoder dec(2, &pool_);

  std::set<Bytes> sent_media;
  std::vector<Bytes> rebuilt;
  size_t received = 0;
  auto drain = [&](int timeout_ms) {
    for (Bytes d = b.Receive(timeout_ms); !d.empty(); d = b.Receive(0)) {
      ++received;
      Give(dec, d, &rebuilt);
    }
  };
  u16 sn = 40000;
  constexpr int kBlocks = 40, kPerBlock = 20;
  for (int blk = 0; blk < kBlocks; ++blk) {
    mnet_pkt_list_t out;
    alfec_pkt_list_init(&out);
    for (int i = 0; i < kPerBlock; ++i, ++sn) {
      Bytes m = Rtp(sn, 90 * blk, 0x5EED0001, 60 + (sn * 53) % 1100, i == kPerBlock - 1, 97);
      sent_media.insert(m);
      a.SendTo(relay.port_a(), m);
      mnet_pkt_t* pk = Pkt(m, g_now_us);
      enc.cache_source_pkt(pk, &out);
      alfec_pkt_drop(pk);
      g_now_us += 2000;
    }
    g_now_us += 60'000;
    enc.encode(g_now_us / 1000, &out);
    std::vector<Bytes> reps = alfec_enc_kit::Drain(&out);
    ASSERT_EQ(reps.size(), 10u);
    for (const Bytes& r : reps) a.SendTo(relay.port_a(), r);
    // Let the relay take the block in before the next one (bounded).
    path.TakeIn(sent_media.size() + static_cast<size_t>(blk + 1) * 10, drain);
  }
  path.Finish(sent_media.size() + kBlocks * 10, received, drain);
  const testing_lossy_relay::Counters c = relay.counters(testing_lossy_relay::kAtoB);
  ASSERT_EQ(c.received, sent_media.size() + kBlocks * 10u);
  ASSERT_EQ(received, c.forwarded);
  size_t lost_media = 0;
  std::set<Bytes> got(rebuilt.begin(), rebuilt.end());
  for (const std::vector<uint8_t>& d : c.dropped_packets) {
    if ((d[1] & 0x7F) == 124) continue;
    ++lost_media;
    EXPECT_TRUE(got.count(Bytes(d.begin(), d.end()))) << "lost sn " << Rd16(Bytes(d.begin(), d.end()), 2);
  }
  EXPECT_GT(lost_media, 20u) << "the relay lost what it was set to";
  EXPECT_GT(c.burst_dropped, 0u);
  EXPECT_EQ(rebuilt.size(), lost_media);
  for (const Bytes& r : rebuilt) EXPECT_TRUE(sent_media.count(r)) << "a rebuilt packet is one that was sent";
}

}  // namespace alfec_dec_test
