// The application-layer FEC encoder: blocks and repair packets, byte by byte.

#include <gtest/gtest.h>

#include <string>

#include "alfec/vrs_fec.h"
#include "mnet_log_capture_fixture.h"
#include "rtpsend_pcap.h"
#include "source/packetizer/rtp_alfec.h"
#include "test/alfec_enc_kit.h"

namespace alfec_enc_test {

using alfec_enc_kit::Bytes;
using alfec_enc_kit::g_now_us;
using alfec_enc_kit::Rd16;
using alfec_enc_kit::Rd32;
using alfec_enc_kit::Rtp;

// Feeds numbered RTP packets to an encoder on a hand-driven clock and compares the repair packets
// that come out with bytes worked out in the test. Packets go in through Feed, which returns
// repairs of blocks they fill; Timer closes blocks by age. Both work on the shared clock g_now_us,
// which Feed moves on by one millisecond per packet, so a test must count those steps when it sets
// a block's age. The encoder has to be started before it caches anything.
constexpr u32 kSsrc = 0x11223344;

// Holds no state of its own: the clock and the packet pool come from the base fixture and the
// alfec_enc_kit helpers, and the encoder is the caller's.
class AlfecEnc : public alfec_enc_kit::AlfecTest {
 protected:
  // Sends `sizes.size()` consecutive packets from `sn`, one ms apart; the
  // repairs that the packets closed are returned.
  std::vector<Bytes> Feed(rtp_alfec_encoder& enc, u16 sn, const std::vector<size_t>& sizes) {
    std::vector<Bytes> repairs;
    for (size_t i = 0; i < sizes.size(); ++i) {
      mnet_pkt_list_t out;
      alfec_pkt_list_init(&out);
      // Sizes are whole packets, so the 12 bytes of RTP header come off to give the payload
      // length; a size below 12 would wrap round. The cast lets a run cross from 65535 to 0.
      mnet_pkt_t* p = Pkt(Rtp(static_cast<u16>(sn + i), 9000, kSsrc, sizes[i] - 12), g_now_us);
      EXPECT_EQ(enc.cache_source_pkt(p, &out), 0);
      // The test lets its packet go straight after the call, although the repairs may be asked for
      // much later; the encoder must keep what it needs itself.
      alfec_pkt_drop(p);
      for (Bytes& b : alfec_enc_kit::Drain(&out)) repairs.push_back(std::move(b));
      // The clock also moves after the last packet: n packets leave it n ms past the arrival of
      // the first.
      g_now_us += 1000;
    }
    return repairs;
  }
  std::vector<Bytes> Timer(rtp_alfec_encoder& enc) {
    mnet_pkt_list_t out;
    alfec_pkt_list_init(&out);
    // The encoder takes milliseconds here, while the clock counts microseconds.
    EXPECT_EQ(enc.encode(g_now_us / 1000, &out), 0);
    return alfec_enc_kit::Drain(&out);
  }
};

// The fixed part of a repair packet, as the format gives it.
Bytes Head(u16 sn, u32 ts, u32 block, u16 delay, u8 n_r, u8 index, u16 base, u16 span) {
  // A 12-byte RTP header with the extension bit set, an extension of three words (element 105, 8
  // bytes long, then two bytes of padding), and 8 bytes about the block from offset 28. That makes
  // 36 bytes; the coded length and the coded source follow.
  return {0x90, 124, u8(sn >> 8), u8(sn), u8(ts >> 24), u8(ts >> 16), u8(ts >> 8), u8(ts),
          0x11, 0x22, 0x33, 0x44, 0x10, 0x00, 0x00, 0x03, 105, 8, 1, 2,
          u8(block >> 24), u8(block >> 16), u8(block >> 8), u8(block), u8(delay >> 8), u8(delay), 0, 0,
          n_r, index, u8(base >> 8), u8(base), 0, 0, u8(span >> 8), u8(span)};
}

TEST_F(AlfecEnc, OneSourceRepairIsTheSourceItselfBehindTheHeaders) {
  rtp_alfec_encoder enc(7, true, &pool_);  // audio defaults: overhead 150
  enc.start();
  // Number and timestamp are read before any packet goes in, as the expected values count on from
  // them.
  const u16 sn0 = enc.last_fec_sn();
  const u32 ts0 = enc.last_fec_stamp();
  const Bytes src = Rtp(500, 9000, kSsrc, 100);
  std::vector<Bytes> none = Feed(enc, 500, {src.size()});
  EXPECT_TRUE(none.empty());
  g_now_us += 99'000;  // the block is 100 ms old now
  std::vector<Bytes> rep = Timer(enc);
  ASSERT_EQ(rep.size(), 1u);
  // The timestamp runs at 90 ticks per millisecond from the encoder's starting value.
  const u32 ts = ts0 + static_cast<u32>(g_now_us / 1000) * 90u;
  Bytes want = Head(static_cast<u16>(sn0 + 1), ts, 0, 100, 1, 0, 500, 1);
  // The source's length goes in front as two bytes, high byte first: 112 gives 0, 112. With one
  // source the generator's row is 1, so length and data come through unchanged.
  want.push_back(0);
  want.push_back(static_cast<u8>(src.size()));
  want.insert(want.end(), src.begin(), src.end());
  EXPECT_EQ(rep[0], want);
  EXPECT_EQ(enc.block_no(), 1);
  EXPECT_EQ(enc.last_fec_sn(), static_cast<u16>(sn0 + 1));
}

TEST_F(AlfecEnc, RepairSymbolsAreTheGeneratorRowsOverPaddedSourcesAndLengths) {
  mnet_alfec_param_t p = kAlfecAudioDefaults;  // k = 2 gives m = 3
  rtp_alfec_encoder enc(7, true, &pool_);
  enc.start();
  const std::vector<size_t> sizes = {40, 29};
  // The same packets that Feed builds, 40 and 29 bytes with their headers. Their numbers, 65535
  // and 0, put the wrap inside the block.
  const Bytes s0 = Rtp(65535, 9000, kSsrc, 28), s1 = Rtp(0, 9000, kSsrc, 17);
  ASSERT_EQ(enc.set_param(&p), 0);
  Feed(enc, 65535, sizes);
  g_now_us += 200'000;
  std::vector<Bytes> rep = Timer(enc);
  ASSERT_EQ(rep.size(), 3u);
  // A separate codec of the same shape supplies the rows, so this checks the packet layout and the
  // padding, not the field arithmetic.
  vrs_fec ref(true);
  fec_param_t fp{2, 3};
  ASSERT_EQ(ref.init(&fp), 0);
  const u8* g = ref.enc_matrix();
  for (u8 j = 0; j < 3; ++j) {
    SCOPED_TRACE(int(j));
    const Bytes& r = rep[j];
    // Every repair is as long as the longest source, 40, plus 36 bytes of headers and 2 of coded
    // length.
    ASSERT_EQ(r.size(), 40u + 38u);
    EXPECT_EQ(r[1], 124);
    EXPECT_EQ(Rd16(r, 2), static_cast<u16>(Rd16(rep[0], 2) + j));
    EXPECT_EQ(Rd32(r, 4), Rd32(rep[0], 4)) << "one timestamp per block";
    EXPECT_EQ(r[28], 3);
    EXPECT_EQ(r[29], j);
    EXPECT_EQ(Rd16(r, 30), 65535);
    EXPECT_EQ(Rd16(r, 34), 2);
    // The matrix starts with k identity rows of k bytes, so repair j's row starts at (2 + j) * 2:
    // byte 4 for the first.
    const u8* row = g + (2 + j) * 2;
    // Lengths are coded like data, which lets a receiver recover a lost packet's true size. With
    // the row 0x03, 0x02 the low byte is 0x78 ^ 0x3A = 0x42.
    const u8 len0[2] = {0, 40}, len1[2] = {0, 29};
    for (int b = 0; b < 2; ++b)
      EXPECT_EQ(r[36 + b], alfec_gf::Mul(row[0], len0[b]) ^ alfec_gf::Mul(row[1], len1[b]));
    for (size_t b = 0; b < 40; ++b) {
      // Past its 29 bytes the shorter source counts as zeros.
      const u8 a = s0[b], c = b < s1.size() ? s1[b] : 0;
      ASSERT_EQ(r[38 + b], alfec_gf::Mul(row[0], a) ^ alfec_gf::Mul(row[1], c)) << b;
    }
  }
}

// One block's life: packets in, perhaps a timer call, repairs out. With repairs at 0, span and
// repair_len are not looked at.
struct BlockCase {
  const char* name;
  mnet_alfec_param_t param;
  std::vector<size_t> sizes;
  int timer_after_ms;  // -1: no timer call
  size_t repairs;
  u16 span;
  size_t repair_len;
};

TEST_F(AlfecEnc, BlocksCloseWithTheRepairCountTheOverheadGives) {
  // Audio's 150 percent is rounded down: 4 sources give 6 repairs, 3 give 4. Repair lengths are
  // the longest source plus 38, so 1200 becomes 1238; a 1462-byte source would need 1500.
  const std::vector<BlockCase> cases = {
      {"video k=222 closes at once", kAlfecVideoDefaults, std::vector<size_t>(222, 100), -1, 33, 222, 138},
      {"audio 4 at 100 ms", kAlfecAudioDefaults, {60, 60, 60, 60}, 100, 6, 4, 98},
      {"audio 4 at 99 ms: still open", kAlfecAudioDefaults, {60, 60, 60, 60}, 99, 0, 0, 0},
      {"video 6: m = 0, dropped", kAlfecVideoDefaults, std::vector<size_t>(6, 100), 100, 0, 0, 0},
      {"200/1000/1200 bytes", kAlfecAudioDefaults, {200, 1000, 1200}, 150, 4, 3, 1238},
      {"source above 1461: no repairs", kAlfecAudioDefaults, {200, 1462}, 150, 0, 0, 0},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    rtp_alfec_encoder enc(1, c.param.audio != 0, &pool_);
    ASSERT_EQ(enc.set_param(&c.param), 0);
    enc.start();
    const u64 t0 = g_now_us;
    std::vector<Bytes> rep = Feed(enc, 100, c.sizes);
    if (c.timer_after_ms >= 0) {
      // Set from t0 rather than added, because Feed has already moved the clock by one ms per
      // packet.
      g_now_us = t0 + static_cast<u64>(c.timer_after_ms) * 1000;
      for (Bytes& b : Timer(enc)) rep.push_back(std::move(b));
    }
    ASSERT_EQ(rep.size(), c.repairs);
    for (size_t j = 0; j < rep.size(); ++j) {
      EXPECT_EQ(rep[j].size(), c.repair_len);
      EXPECT_EQ(rep[j][28], c.repairs);
      EXPECT_EQ(rep[j][29], j);
      EXPECT_EQ(Rd16(rep[j], 34), c.span);
    }
    // A block due without repairs must still be emptied, or its packets would stay in the next
    // one. The 99 ms case is left out, as its block is still open.
    if (c.repairs == 0 && c.timer_after_ms >= 100) {
      EXPECT_EQ(enc.nums(), 0) << "the block was let go";
    }
  }
}

TEST_F(AlfecEnc, GapsDropTheOpenBlockAndRepairNumbersRunOn) {
  rtp_alfec_encoder enc(1, true, &pool_);
  enc.start();
  Feed(enc, 10, {50, 50});
  Feed(enc, 13, {50, 50});  // 12 missing: 10 and 11 are let go
  EXPECT_EQ(enc.nums(), 2);
  EXPECT_EQ(enc.start_sn(), 13);
  std::vector<Bytes> a = Timer(enc);  // not due
  EXPECT_TRUE(a.empty());
  g_now_us += 100'000;
  a = Timer(enc);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(Rd16(a[0], 30), 13);
  // Next block in the same millisecond: sequence goes on, timestamp + 450.
  Feed(enc, 15, {50, 50});
  // Takes back the 2 ms Feed added, so this block closes exactly 100 ms after the previous one and
  // the timestamps differ by 9000.
  g_now_us -= 2000;
  g_now_us += 100'000;
  const u64 same = g_now_us;
  std::vector<Bytes> b = Timer(enc);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(Rd16(b[0], 2), static_cast<u16>(Rd16(a[2], 2) + 1));
  EXPECT_EQ(Rd32(b[0], 20), 1u) << "block number";
  EXPECT_EQ(Rd32(b[0], 4), Rd32(a[0], 4) + static_cast<u32>(100) * 90u);
  Feed(enc, 17, {50, 50});
  g_now_us = same;  // the clock has not moved since the last block
  mnet_pkt_list_t out;
  alfec_pkt_list_init(&out);
  // The argument makes the block 100 ms old, while the timestamp follows the clock, which stands
  // still. The plain result would repeat the last block's timestamp, so it is stepped by 450,
  // which is 5 ms.
  enc.encode(same / 1000 + 100, &out);
  std::vector<Bytes> c = alfec_enc_kit::Drain(&out);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(Rd32(c[0], 4), Rd32(b[0], 4) + 450u);
  // Old and repeated sequence numbers are ignored.
  Feed(enc, 19, {50});
  Feed(enc, 19, {50});
  Feed(enc, 5, {50});
  // A late 5 must not be taken for a gap, which would drop the open block. Feed also expects 0 for
  // ignored packets.
  EXPECT_EQ(enc.nums(), 1);
}

TEST_F(AlfecEnc, ParametersAndTheStoppedEncoder) {
  mnettest::LogCapture log("alfec_enc");
  rtp_alfec_encoder enc(3, false, &pool_);
  EXPECT_EQ(enc.max_k(), 222);
  EXPECT_EQ(enc.max_m(), 34);
  EXPECT_EQ(enc.set_param(nullptr), -3);
  mnet_alfec_param_t p = kAlfecAudioDefaults;
  p.delay = 99;
  // 100 is the smallest delay accepted here; 99 is refused.
  EXPECT_EQ(enc.set_param(&p), -6);
  EXPECT_EQ(enc.max_k(), 222) << "a refused set leaves the parameters";
  p.delay = 100;
  EXPECT_EQ(enc.set_param(&p), 0);
  EXPECT_EQ(enc.max_k(), 102);
  EXPECT_EQ(enc.max_m(), 154);
  p = kAlfecVideoDefaults;
  p.drop_rate = 20;
  EXPECT_EQ(enc.set_param(&p), 0);
  // Too high a drop rate is logged, yet the set still returns 0.
  EXPECT_NE(log.Take().find("Too big drop_rate(20)!"), std::string::npos);
  // Stopped: nothing cached.
  Feed(enc, 1, {100, 100});
  EXPECT_EQ(enc.nums(), 0);
  enc.start();
  enc.start();
  // The second start changes nothing; starts are counted on the change from stopped to running.
  EXPECT_EQ(enc.start_count(), 1);
  Feed(enc, 3, {100, 100});
  EXPECT_EQ(enc.nums(), 2);
  enc.stop();
  EXPECT_EQ(enc.nums(), 0) << "stop lets the open block go";
  const std::string lines = log.Take();
  EXPECT_NE(lines.find("FEC-S3: enable"), std::string::npos);
  EXPECT_NE(lines.find("FEC-S3: disable"), std::string::npos);
  EXPECT_EQ(lines.find("[ERROR"), std::string::npos);
}

TEST_F(AlfecEnc, TsharkReadsRepairPacketsAsRtpOfType124) {
  rtp_alfec_encoder enc(1, true, &pool_);
  enc.start();
  Feed(enc, 40, {300, 200});
  g_now_us += 100'000;
  std::vector<Bytes> rep = Timer(enc);
  ASSERT_EQ(rep.size(), 3u);
  rtpsend_pcap::PcapWriter pcap;
  for (const Bytes& r : rep) pcap.Add(r.data(), r.size(), 5004);
  // Port 5004 is bound to RTP by hand, so the dissection does not depend on tshark's guess.
  rtpsend_pcap::TsharkRun run = rtpsend_pcap::RunTshark(pcap, {"-d", "udp.port==5004,rtp"});
  ASSERT_TRUE(run.ok()) << run.stderr_text;
  std::vector<std::string> frames = run.Packets();
  ASSERT_EQ(frames.size(), 3u);
  for (size_t j = 0; j < frames.size(); ++j) {
    SCOPED_TRACE(frames[j]);
    EXPECT_NE(frames[j].find("Real-Time Transport Protocol"), std::string::npos);
    EXPECT_NE(frames[j].find("(124)"), std::string::npos);
    EXPECT_NE(frames[j].find("Extension: True"), std::string::npos);
    EXPECT_NE(frames[j].find("Synchronization Source identifier: 0x11223344"), std::string::npos);
    EXPECT_NE(frames[j].find("Sequence number: " + std::to_string(Rd16(rep[j], 2))), std::string::npos);
  }
}

}  // namespace alfec_enc_test
