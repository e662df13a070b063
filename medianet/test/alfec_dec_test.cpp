// The application-layer FEC decoder: rebuilding, its block and cache rules,
// refused repair packets, and encoder to decoder across a lossy relay.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <utility>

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
  // Moves the packets of `list` into *rebuilt (or only counts them); the
  // count.
  size_t Take(mnet_pkt_list_t* list, std::vector<Bytes>* rebuilt = nullptr) {
    size_t n = 0;
    while (mnet_pkt_t* r = alfec_pkt_list_pop(list)) {
      EXPECT_EQ(r->injected_at, 13u);
      if (rebuilt) rebuilt->push_back(alfec_enc_kit::BytesOf(r));
      alfec_pkt_drop(r);
      ++n;
    }
    return n;
  }
  void SetUp() override {
    alfec_enc_kit::AlfecTest::SetUp();
    alfec_pkt_list_init(&out_);
  }
  mnet_pkt_list_t out_{};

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
  // No packet comes after it: the wait runs out on the receive side's timer
  // and both come back.
  EXPECT_EQ(dec.expire_holds(g_now_us / 1000, &out_), 1u);
  EXPECT_EQ(Take(&out_), 0u);
  EXPECT_EQ(dec.expire_holds(g_now_us / 1000 + ALFEC_DEC_HOLD_MS, &out_), 0u);
  Take(&out_, &rebuilt);
  ASSERT_EQ(rebuilt.size(), 2u);
  EXPECT_EQ(rebuilt[0], b.sources[1]);
  EXPECT_EQ(rebuilt[1], b.sources[3]);
  EXPECT_EQ(dec.rebuilt_count(), 2u);
  const fec_pkt_block& blk = dec.block(0);
  EXPECT_TRUE(blk.done);
  EXPECT_EQ(blk.start_src_sn, 1000);
  EXPECT_EQ(blk.end_src_sn, 1003);
  // A rebuilt source that comes after all is dropped (not delivered twice),
  // and not cached.
  EXPECT_EQ(Give(dec, b.sources[1], &rebuilt), ALFEC_DEC_EHANDED_ON);
  EXPECT_EQ(dec.cached(), 0);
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
  // Rebuilt with the isolated one missing: that one went on by itself, so
  // only source 3 is handed on.
  Give(dec, b.repairs[1], &rebuilt);
  Give(dec, Rtp(304, 1, kSsrc, 30), &rebuilt);  // the stream passes the block
  ASSERT_EQ(rebuilt.size(), 1u);
  EXPECT_EQ(rebuilt[0], b.sources[3]);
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

// A block is rebuilt once it holds k symbols and the stream has passed its
// missing sources. Repairs that come before the sources they protect (they
// are sent beside the paced media) hold the block while a missing source is
// ahead of the stream: sources on their way are not rebuilt (nor asked for
// by the receiver); a real loss is rebuilt once the stream passes it, or
// when the wait runs out on the receive side's timer, also when nothing
// follows it (a loss just before a pause). Each packet goes on once.
TEST_F(AlfecDec, ABlockIsRebuiltOnceItsLossesArePassedOrItsWaitRunsOut) {
  constexpr int kK = 8;
  struct Case {
    const char* name;
    bool repairs_first;   // all four repairs before the sources
    std::set<int> lost;   // sources that never come
    std::vector<int> at_once;  // rebuilt without waiting
    std::vector<int> on_timer;  // rebuilt when the wait runs out
  };
  const std::vector<Case> cases = {
      {"sources, then repairs: all came", false, {}, {}, {}},
      {"sources, then repairs: a middle loss", false, {3}, {3}, {}},
      {"sources, then repairs: the last source before a pause lost", false, {7}, {}, {7}},
      {"repairs first: the sources on their way are not rebuilt", true, {}, {}, {}},
      {"repairs first, a loss the stream passes", true, {1}, {1}, {}},
      {"repairs first, the last source before a pause lost", true, {7}, {}, {7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rtp_alfec_encoder enc(1, true, &pool_);
    rtp_alfec_decoder dec(2, &pool_);
    Block earlier = MakeBlock(enc, 4000, kK, 50);
    Block b = MakeBlock(enc, 5000, kK, 50);  // m = 4
    ASSERT_EQ(b.repairs.size(), 4u);
    std::vector<Bytes> rebuilt;
    EXPECT_EQ(Give(dec, earlier.repairs[0], &rebuilt), -7);  // starts the decoder
    if (c.repairs_first) {
      for (const Bytes& r : b.repairs) EXPECT_EQ(Give(dec, r, &rebuilt), -7);
    }
    for (int i = 0; i < kK; ++i) {
      if (!c.lost.count(i)) EXPECT_EQ(Give(dec, b.sources[i], &rebuilt), 0) << "source " << i;
    }
    if (!c.repairs_first) {
      for (const Bytes& r : b.repairs) EXPECT_EQ(Give(dec, r, &rebuilt), -7);
    }
    std::vector<Bytes> want;
    for (int i : c.at_once) want.push_back(b.sources[i]);
    EXPECT_EQ(rebuilt, want);
    // Nothing more comes; the receive side's timer runs.
    const u64 now_ms = g_now_us / 1000;
    // (The hold began at most a few packets, 2 ms, before now.)
    EXPECT_EQ(dec.expire_holds(now_ms + ALFEC_DEC_HOLD_MS - 5, &out_), c.on_timer.empty() ? 0u : 1u);
    EXPECT_EQ(Take(&out_), 0u) << "not before the wait ran out";
    EXPECT_EQ(dec.expire_holds(now_ms + ALFEC_DEC_HOLD_MS, &out_), 0u);
    Take(&out_, &rebuilt);
    for (int i : c.on_timer) want.push_back(b.sources[i]);
    EXPECT_EQ(rebuilt, want);
    EXPECT_EQ(dec.rebuilt_count(), want.size());
    EXPECT_TRUE(dec.block(1).done);
    // A rebuilt source that turns up after all is not handed on twice; its
    // retransmission still is (the resend is counted where it lands).
    for (size_t k = 0; k < c.at_once.size() + c.on_timer.size(); ++k) {
      const int i = k < c.at_once.size() ? c.at_once[k] : c.on_timer[k - c.at_once.size()];
      EXPECT_EQ(Give(dec, b.sources[i], &rebuilt), ALFEC_DEC_EHANDED_ON);
      Bytes rtx = b.sources[i];
      rtx[0] |= 0x10;
      const Bytes ext = {0x10, 0x00, 0x00, 0x01, 100, 2, 0xAB, 0xCD};
      rtx.insert(rtx.begin() + 12, ext.begin(), ext.end());
      EXPECT_EQ(Give(dec, rtx, &rebuilt), 0);
    }
    EXPECT_EQ(rebuilt.size(), want.size());
    EXPECT_EQ(dec.cached(), 0);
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

// ---- every packet handed on once, encoder to decoder across the relay ----

struct RoundTripCase {
  const char* name;
  int per_block;        // sources per block
  u32 overhead;         // repairs per 100 sources
  bool first_block_lossy;
  bool stream_change;   // a second SSRC half way, its start overtaking the first's end
};

std::string RoundTripName(const ::testing::TestParamInfo<RoundTripCase>& info) {
  const RoundTripCase& c = info.param;
  return "Blocks" + std::to_string(c.per_block) + (c.first_block_lossy ? "FirstLossy" : "") +
         (c.stream_change ? "StreamChange" : "");
}

class AlfecDecRoundTrip : public AlfecDec, public ::testing::WithParamInterface<RoundTripCase> {};

// What goes on from the decoder (media packets it lets through and the
// packets it rebuilds) holds every media packet sent, once each and byte for
// byte, whatever the relay lost or reordered: the decoder starts on the
// first repair it sees (after the first block's sources went by), and a
// stream change may arrive reordered.
TEST_P(AlfecDecRoundTrip, EveryPacketIsHandedOnOnce) {
  const RoundTripCase& c = GetParam();
  constexpr int kBlocks = 30;
  udp_test_util::RelayedPair path(20270203);
  ASSERT_TRUE(path.relay.ok());
  testing_lossy_relay::Impairment imp = udp_test_util::RandomAndBurstLoss();
  imp.reorder = 0.05;
  const u16 first_sn = 64000;
  const int per_block = c.per_block;
  if (!c.first_block_lossy) {
    // Blocks of 20 take all their sources to rebuild: the first block's went
    // by before the decoder started, so it must arrive whole.
    imp.select = [first_sn, per_block](const uint8_t* d, size_t n) {
      if (n < 36) return true;
      if ((d[1] & 0x7F) == 124) return (u32{d[20]} << 24 | u32{d[21]} << 16 | u32{d[22]} << 8 | d[23]) != 0;
      return static_cast<u16>((d[2] << 8 | d[3]) - first_sn) >= per_block;
    };
  }
  ASSERT_TRUE(path.Start(imp));

  rtp_alfec_decoder dec(2, &pool_);
  std::map<std::pair<u32, u16>, Bytes> sent_media;
  std::map<std::pair<u32, u16>, int> handed;
  auto key_of = [](const Bytes& p) { return std::make_pair(alfec_enc_kit::Rd32(p, 8), Rd16(p, 2)); };
  size_t received = 0, sent = 0;
  auto drain = [&](int timeout_ms) {
    for (Bytes d = path.b.Receive(timeout_ms); !d.empty(); d = path.b.Receive(0)) {
      ++received;
      std::vector<Bytes> rebuilt;
      const s32 rc = Give(dec, d, &rebuilt);
      if ((d[1] & 0x7F) != 124 && rc == 0) ++handed[key_of(d)];
      // The receive side's timer, as often as packets come (every 10 ms in
      // the library).
      dec.expire_holds(g_now_us / 1000, &out_);
      Take(&out_, &rebuilt);
      for (const Bytes& r : rebuilt) {
        ++handed[key_of(r)];
        auto it = sent_media.find(key_of(r));
        ASSERT_NE(sent_media.end(), it) << "rebuilt a packet never sent: " << key_of(r).second;
        EXPECT_EQ(it->second, r);
      }
    }
  };
  auto send = [&](const Bytes& b) {
    path.a.SendTo(path.relay.port_a(), b);
    ++sent;
  };
  Bytes held_back;
  const int streams = c.stream_change ? 2 : 1;
  for (int stream = 0; stream < streams; ++stream) {
    const u32 ssrc = stream == 0 ? 0x5EED0001u : 0x5EED0002u;
    rtp_alfec_encoder enc(1, false, &pool_);
    mnet_alfec_param_t p = kAlfecVideoDefaults;
    p.overhead = c.overhead;
    ASSERT_EQ(enc.set_param(&p), 0);
    enc.start();
    u16 sn = stream == 0 ? first_sn : 7000;
    for (int blk = 0; blk < kBlocks; ++blk) {
      mnet_pkt_list_t out;
      alfec_pkt_list_init(&out);
      for (int i = 0; i < c.per_block; ++i, ++sn) {
        Bytes m = Rtp(sn, 90 * blk, ssrc, 60 + (sn * 53) % 1100, i == c.per_block - 1, 97);
        sent_media[key_of(m)] = m;
        mnet_pkt_t* pk = Pkt(m, g_now_us);
        enc.cache_source_pkt(pk, &out);
        alfec_pkt_drop(pk);
        g_now_us += 2000;
        // The first stream's last packet overtaken by the second's start.
        if (c.stream_change && stream == 0 && blk == kBlocks - 1 && i == c.per_block - 1) {
          held_back = m;
        } else {
          send(m);
        }
      }
      g_now_us += 60'000;
      enc.encode(g_now_us / 1000, &out);
      for (const Bytes& r : alfec_enc_kit::Drain(&out)) send(r);
      if (stream == 1 && blk == 0) send(held_back);
      path.TakeIn(sent, drain);
    }
  }
  path.Finish(sent, received, drain);
  // Nothing follows the last block: its wait runs out.
  g_now_us += ALFEC_DEC_HOLD_MS * 1000;
  dec.expire_holds(g_now_us / 1000, &out_);
  std::vector<Bytes> last;
  Take(&out_, &last);
  for (const Bytes& r : last) ++handed[key_of(r)];
  const testing_lossy_relay::Counters counters = path.relay.counters(testing_lossy_relay::kAtoB);
  ASSERT_EQ(counters.received, sent);
  EXPECT_GT(counters.dropped, 10u);
  EXPECT_GT(counters.reordered, 3u);
  for (const auto& [key, bytes] : sent_media) {
    EXPECT_EQ(1, handed[key]) << "SSRC " << key.first << " number " << key.second;
  }
  EXPECT_EQ(sent_media.size(), handed.size()) << "something not sent was handed on";
}

INSTANTIATE_TEST_SUITE_P(
    Relayed, AlfecDecRoundTrip,
    ::testing::Values(RoundTripCase{"blocks of 20 with 15 repairs", 20, 75, false, false},
                      RoundTripCase{"blocks of 3 with 5 repairs, the first one lossy", 3, 150, true, false},
                      RoundTripCase{"blocks of 3, a stream change overtaken", 3, 150, true, true},
                      RoundTripCase{"blocks of 20, a stream change overtaken", 20, 75, false, true}),
    RoundTripName);

}  // namespace alfec_dec_test
