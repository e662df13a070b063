// The algorithm records against independent references: the counter-mode
// ciphers (AES-CM, AES-ICM, SM4-CM), AES-CBC and the keyed hashes
// (HMAC-SHA1, HMAC-SM3) against the openssl command line over the same
// bytes, AES-GCM against the RFC 7714 test vector; round trips, refusals of
// packets that are too short or too large for their buffer, and the H.235
// protection over AES-CBC.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "mnet_log_capture_fixture.h"
#include "mnsec_test_util.h"
#include "zurtest/run_program.h"
#include "zurtest/temp_dir.h"

namespace mnsec_algo_test {

using namespace mnsec_util;

class MnsecAlgo : public Started {
 protected:
  // Runs openssl with the input file's bytes; its output file's bytes.
  Bytes OpenSsl(std::vector<std::string> args, const Bytes& input) {
    const std::string in = dir_.path() + "/in.bin";
    const std::string out = dir_.path() + "/out.bin";
    const std::string log = dir_.path() + "/log.txt";
    {
      std::ofstream f(in, std::ios::binary | std::ios::trunc);
      f.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    }
    // enc reads -in, dgst its file argument.
    const bool dgst = args[0] == "dgst";
    args.insert(args.begin(), "openssl");
    if (dgst)
      args.insert(args.end(), {"-out", out, in});
    else
      args.insert(args.end(), {"-in", in, "-out", out});
    const zurtest::ProgramRun run = zurtest::RunProgram(args, log, false);
    EXPECT_TRUE(run.ok()) << "openssl: " << run.spawnError << " " << run.exitCode;
    std::ifstream f(out, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  zurtest::TempDir dir_{"mnsec_algo"};
};

// The counter-mode IV of RFC 3711, 4.1.1, written out for the check.
Bytes CmIv(const Bytes& salt, u32 ssrc, u64 index) {
  Bytes iv(16, 0);
  for (size_t i = 0; i < salt.size(); ++i) iv[i] = salt[i];
  for (int i = 0; i < 4; ++i) iv[4 + i] ^= static_cast<u8>(ssrc >> (24 - 8 * i));
  for (int i = 0; i < 6; ++i) iv[8 + i] ^= static_cast<u8>(index >> (40 - 8 * i));
  return iv;
}

TEST_F(MnsecAlgo, CounterModesMatchTheOpensslCommandLine) {
  struct Case {
    u8 type;
    const char* cli;
    size_t key_len;
    bool salted;
    std::vector<u16> before;  // packets of the stream sent first
    u16 seq;
    u64 index;                // the index the last packet must use
  };
  const Case cases[] = {
      {MNET_CRYPT_ALGORITHM_SM4_CM, "-sm4-ctr", 16, true, {}, 1000, 1000},
      {MNET_CRYPT_ALGORITHM_SM4_CM, "-sm4-ctr", 16, false, {}, 7, 7},
      {MNET_CRYPT_ALGORITHM_AES_CM, "-aes-128-ctr", 16, true, {}, 1, 1},
      {MNET_CRYPT_ALGORITHM_AES_ICM, "-aes-256-ctr", 32, true, {}, 40000, 40000},
      {MNET_CRYPT_ALGORITHM_AES_CM, "-aes-192-ctr", 24, true, {}, 2, 2},
      // The rollover count follows the sequence numbers across a wrap.
      {MNET_CRYPT_ALGORITHM_SM4_CM, "-sm4-ctr", 16, true, {65534, 65535, 0}, 1, 0x10001},
      {MNET_CRYPT_ALGORITHM_AES_CM, "-aes-128-ctr", 16, true, {65000, 100}, 65400, 65400},
  };
  const u32 ssrc = 0x11223344;
  for (const Case& c : cases) {
    Bytes key(c.key_len + (c.salted ? 14 : 0));
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<u8>(0x30 + 7 * i);
    Key k = StaticKey(key);
    Algo enc = MakeAlgo(c.type);
    Algo dec = MakeAlgo(c.type);
    ASSERT_TRUE(k && enc && dec);
    for (u16 s : c.before) {
      Pkt p = MakePkt(Rtp(s, 0, ssrc, 20));
      ASSERT_EQ(sec_algo_encrypt(enc.get(), k.get(), p.get()), 0);
      ASSERT_EQ(sec_algo_decrypt(dec.get(), k.get(), p.get()), 0);
    }
    const Bytes plain = Rtp(c.seq, 90000, ssrc, 333, 2, 1, 5);
    Pkt p = MakePkt(plain);
    ASSERT_EQ(sec_algo_encrypt(enc.get(), k.get(), p.get()), 0);
    const Bytes ours = View(p.get());
    ASSERT_EQ(ours.size(), plain.size());
    const size_t hdr = 12 + 8 + 8;
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + hdr, ours.begin())) << "the header stays clear";
    const Bytes salt = c.salted ? Bytes(key.begin() + static_cast<long>(c.key_len), key.end()) : Bytes{};
    const Bytes theirs = OpenSsl({"enc", c.cli, "-K", ToHex(Bytes(key.begin(), key.begin() + static_cast<long>(c.key_len))),
                                  "-iv", ToHex(CmIv(salt, ssrc, c.index))},
                                 Bytes(plain.begin() + hdr, plain.end()));
    EXPECT_EQ(Bytes(ours.begin() + hdr, ours.end()), theirs) << c.cli << " seq " << c.seq;
    ASSERT_EQ(sec_algo_decrypt(dec.get(), k.get(), p.get()), 0);
    EXPECT_EQ(View(p.get()), plain);
  }
}

TEST_F(MnsecAlgo, AesCbcMatchesTheOpensslCommandLineAndPadsToTheBlock) {
  struct Case {
    size_t key_len;
    size_t payload;
    size_t pad;  // RTP padding added
  };
  const Case cases[] = {{16, 100, 12}, {16, 32, 0}, {24, 1, 15}, {32, 17, 15}, {16, 0, 0}};
  for (const Case& c : cases) {
    Bytes key(c.key_len);
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<u8>(0xA0 + i);
    Key k = StaticKey(key);
    Algo a = MakeAlgo(MNET_CRYPT_ALGORITHM_AES_CBC);
    const Bytes plain = Rtp(0x1234, 0x89ABCDEF, 0x01020304, c.payload);
    Pkt p = MakePkt(plain);
    ASSERT_EQ(sec_algo_encrypt(a.get(), k.get(), p.get()), 0);
    const Bytes ours = View(p.get());
    ASSERT_EQ(ours.size(), plain.size() + c.pad);
    EXPECT_EQ((ours[0] & 0x20) != 0, c.pad != 0) << "the P bit tells of the padding";
    if (c.payload > 0) {
      Bytes padded(plain.begin() + 12, plain.end());
      if (c.pad) {
        padded.resize(padded.size() + c.pad, 0);
        padded.back() = static_cast<u8>(c.pad);
      }
      // The IV: sequence number and timestamp, repeated.
      const Bytes iv = Hex("123489abcdef123489abcdef123489ab");
      const std::string cli = c.key_len == 16 ? "-aes-128-cbc" : c.key_len == 24 ? "-aes-192-cbc" : "-aes-256-cbc";
      EXPECT_EQ(Bytes(ours.begin() + 12, ours.end()),
                OpenSsl({"enc", cli, "-nopad", "-K", ToHex(key), "-iv", ToHex(iv)}, padded))
          << c.payload;
    }
    ASSERT_EQ(sec_algo_decrypt(a.get(), k.get(), p.get()), 0);
    EXPECT_EQ(View(p.get()), plain);
  }
}

TEST_F(MnsecAlgo, KeyedHashesMatchTheOpensslCommandLine) {
  struct Case {
    u8 type;
    const char* digest;
    size_t tag;
  };
  const Case cases[] = {{MNET_CRYPT_ALGORITHM_HMAC_SHA1, "sha1", 10}, {MNET_CRYPT_ALGORITHM_HMAC_SM3, "sm3", 16}};
  const Bytes key = Hex("000102030405060708090a0b0c0d0e0f10111213");
  for (const Case& c : cases) {
    Key k = StaticKey(key);
    Algo a = MakeAlgo(c.type);
    const Bytes plain = Rtp(9, 10, 11, 200);
    Pkt p = MakePkt(plain);
    ASSERT_EQ(sec_algo_encrypt(a.get(), k.get(), p.get()), 0);
    const Bytes ours = View(p.get());
    ASSERT_EQ(ours.size(), plain.size() + c.tag);
    const Bytes mac =
        OpenSsl({"dgst", std::string("-") + c.digest, "-mac", "HMAC", "-macopt", "hexkey:" + ToHex(key), "-binary"},
                plain);
    ASSERT_GE(mac.size(), c.tag);
    EXPECT_EQ(Bytes(ours.begin() + static_cast<long>(plain.size()), ours.end()),
              Bytes(mac.begin(), mac.begin() + static_cast<long>(c.tag)))
        << c.digest;
    ASSERT_EQ(sec_algo_decrypt(a.get(), k.get(), p.get()), 0);
    EXPECT_EQ(View(p.get()), plain);
    // One changed bit anywhere is refused.
    for (size_t at : {size_t{0}, size_t{100}, plain.size() + c.tag - 1}) {
      Bytes bad = ours;
      bad[at] ^= 0x01;
      Pkt q = MakePkt(bad);
      EXPECT_EQ(sec_algo_decrypt(a.get(), k.get(), q.get()), -1) << c.digest << " at " << at;
    }
  }
}

TEST_F(MnsecAlgo, AesGcmGivesTheRfc7714Vector) {
  // RFC 7714, 16.1.1: AEAD_AES_128_GCM over "Gallia est omnis divisa in
  // partes tres", ROC 0.
  const Bytes key = Hex("000102030405060708090a0b0c0d0e0f" "517569642070726f2071756f");
  const Bytes plain =
      Hex("8040f17b8041f8d35501a0b247616c6c696120657374206f6d6e69732064697669736120696e207061727465732074726573");
  const Bytes expected = Hex(
      "8040f17b8041f8d35501a0b2f24de3a3fb34de6cacba861c9d7e4bcabe633bd50d294e6f42a5f47a51c7d19b36de3adf8833899d7f27"
      "beb16a9152cf765ee4390cce");
  Key k = StaticKey(key);
  Algo enc = MakeAlgo(MNET_CRYPT_ALGORITHM_AES_GCM);
  Algo dec = MakeAlgo(MNET_CRYPT_ALGORITHM_AES_GCM);
  Pkt p = MakePkt(plain);
  ASSERT_EQ(sec_algo_encrypt(enc.get(), k.get(), p.get()), 0);
  EXPECT_EQ(ToHex(View(p.get())), ToHex(expected));
  ASSERT_EQ(sec_algo_decrypt(dec.get(), k.get(), p.get()), 0);
  EXPECT_EQ(View(p.get()), plain);
  // A changed header byte (associated data), payload byte or tag byte: refused, the packet as it came.
  for (size_t at : {size_t{1}, size_t{20}, expected.size() - 1}) {
    Bytes bad = expected;
    bad[at] ^= 0x80;
    Pkt q = MakePkt(bad);
    EXPECT_EQ(sec_algo_decrypt(dec.get(), k.get(), q.get()), -1) << at;
    EXPECT_EQ(View(q.get()), bad);
  }
}

TEST_F(MnsecAlgo, PacketsThatCannotBeProcessedAreRefusedUnchanged) {
  const Bytes key16(16, 1), key28(28, 2), key20(20, 3);
  struct Case {
    u8 type;
    const Bytes* key;
    Bytes packet;
    s32 capacity;  // the packet buffer
    bool encrypt;
  };
  Bytes no_rtp = Rtp(1, 2, 3, 20);
  no_rtp[0] = 0x40;  // version 1
  Bytes short_ext = Rtp(1, 2, 3, 0, 0, 2);
  short_ext.resize(short_ext.size() - 1);  // the extension runs past the end
  const Case cases[] = {
      {MNET_CRYPT_ALGORITHM_AES_CM, &key16, Bytes(11, 0x80), 1500, true},
      {MNET_CRYPT_ALGORITHM_AES_CM, &key16, no_rtp, 1500, true},
      {MNET_CRYPT_ALGORITHM_SM4_CM, &key16, short_ext, 1500, false},
      {MNET_CRYPT_ALGORITHM_AES_GCM, &key28, Rtp(1, 2, 3, 10), 22, true},   // no room for the tag
      {MNET_CRYPT_ALGORITHM_AES_GCM, &key28, Rtp(1, 2, 3, 10), 1500, false},  // shorter than a tag
      {MNET_CRYPT_ALGORITHM_AES_GCM, &key16, Rtp(1, 2, 3, 40), 1500, true},  // no salt
      {MNET_CRYPT_ALGORITHM_AES_CBC, &key16, Rtp(1, 2, 3, 10), 22, true},   // no room for the padding
      {MNET_CRYPT_ALGORITHM_AES_CBC, &key20, Rtp(1, 2, 3, 16), 1500, true},  // no AES key length
      {MNET_CRYPT_ALGORITHM_HMAC_SHA1, &key20, Rtp(1, 2, 3, 10), 22, true},
      {MNET_CRYPT_ALGORITHM_HMAC_SM3, &key20, Bytes(5, 0), 1500, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    Key k = StaticKey(*c.key);
    Algo a = MakeAlgo(c.type);
    Pkt p = MakePkt(c.packet, 0, c.capacity);
    ASSERT_TRUE(k && a && p);
    const s32 rc = c.encrypt ? sec_algo_encrypt(a.get(), k.get(), p.get()) : sec_algo_decrypt(a.get(), k.get(), p.get());
    EXPECT_EQ(rc, -3) << "case " << n;
    EXPECT_EQ(View(p.get()), c.packet) << "case " << n;
    ++n;
  }
  Algo a = MakeAlgo(MNET_CRYPT_ALGORITHM_AES_CM);
  Pkt p = MakePkt(Rtp(1, 2, 3, 10));
  EXPECT_EQ(sec_algo_encrypt(a.get(), nullptr, p.get()), -3) << "no key";
  EXPECT_EQ(sec_algo_encrypt(nullptr, nullptr, p.get()), -3);
}

// ---- H.235 ---------------------------------------------------------------------------

SecPkt H235() {
  mnet_crypt_cfg_t cfg{};
  cfg.init = TRUE;
  cfg.rtp.pkt_type = MNET_CRYPT_PKT_H235;
  cfg.rtp.cip_algo.algo_type = MNET_CRYPT_ALGORITHM_AES_CBC;
  return SecPkt(sec_pkt_create_instance(&cfg));
}

TEST_F(MnsecAlgo, H235RoundTripsRtpAndLeavesRtcpClear) {
  mnettest::LogCapture log("mnsec_h235");
  const Bytes key = Hex("00112233445566778899aabbccddeeff");
  Key k = StaticKey(key);
  Algo cip = MakeAlgo(MNET_CRYPT_ALGORITHM_AES_CBC);
  SecPkt send = H235();
  SecPkt recv = H235();
  ASSERT_TRUE(k && cip && send && recv);
  struct Case {
    size_t payload;
    u8 csrcs;
    u16 ext;
  };
  const Case cases[] = {{0, 0, 0}, {1, 0, 0}, {15, 1, 0}, {16, 0, 1}, {17, 3, 2}, {1200, 0, 0}, {1400, 15, 3}};
  u16 seq = 100;
  for (const Case& c : cases) {
    const Bytes plain = Rtp(seq, seq * 3000u, 0xCAFE, c.payload, c.csrcs, c.ext, static_cast<u8>(seq));
    ++seq;
    Pkt p = MakePkt(plain);
    ASSERT_EQ(sec_pkt_protect(send.get(), k.get(), cip.get(), nullptr, p.get()), 0) << c.payload;
    const Bytes wire = View(p.get());
    const size_t hdr = 12 + 4 * c.csrcs + (c.ext ? 4 + 4 * c.ext : 0);
    EXPECT_EQ((wire.size() - hdr) % 16, 0u);
    if (c.payload >= 16) {
      const long at = static_cast<long>(hdr);
      EXPECT_NE(Bytes(wire.begin() + at, wire.begin() + at + 16), Bytes(plain.begin() + at, plain.begin() + at + 16));
    }
    ASSERT_EQ(sec_pkt_unprotect(recv.get(), k.get(), cip.get(), nullptr, p.get()), 0) << c.payload;
    EXPECT_EQ(View(p.get()), plain) << c.payload;
  }
  // A packet that came with padding of its own: the padding is replaced
  // and the receiver sees the payload without it.
  Bytes padded = Rtp(7, 8, 9, 20);
  padded[0] |= 0x20;
  padded.back() = 4;
  Pkt p = MakePkt(padded);
  ASSERT_EQ(sec_pkt_protect(send.get(), k.get(), cip.get(), nullptr, p.get()), 0);
  ASSERT_EQ(sec_pkt_unprotect(recv.get(), k.get(), cip.get(), nullptr, p.get()), 0);
  Bytes unpadded(padded.begin(), padded.end() - 4);
  unpadded[0] &= static_cast<u8>(~0x20);
  EXPECT_EQ(View(p.get()), unpadded);

  // RTCP travels in the clear.
  const Bytes rtcp = Hex("80c8000600000001aaaaaaaabbbbbbbbccccccccdddddddd");
  Pkt r = MakePkt(rtcp);
  EXPECT_EQ(sec_pkt_protect_rtcp(send.get(), k.get(), cip.get(), nullptr, r.get()), 0);
  EXPECT_EQ(sec_pkt_unprotect_rtcp(recv.get(), k.get(), cip.get(), nullptr, r.get()), 0);
  EXPECT_EQ(View(r.get()), rtcp);

  // Each stream says once that H.235 carries no integrity check.
  const std::string text = log.Take();
  size_t warnings = 0;
  for (size_t at = 0; (at = text.find("gives no integrity", at)) != std::string::npos; ++at) ++warnings;
  EXPECT_EQ(warnings, 2u) << text;
  EXPECT_EQ(text.find("[ERROR  ]"), std::string::npos);
}

// The two ends of a stream in a counter-mode cipher under one static key (16
// key bytes and a 14-byte salt, counting from `first` by `step`): the
// sender protects, the receiver unprotects.
struct CounterModeEnds {
  CounterModeEnds(u8 type, u8 first, u8 step)
      : k(StaticKey(KeyBytes(first, step))), enc(MakeAlgo(type)), dec(MakeAlgo(type)), send(H235()), recv(H235()) {}
  static Bytes KeyBytes(u8 first, u8 step) {
    Bytes key(16 + 14);
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<u8>(first + step * i);
    return key;
  }
  bool ok() const { return k && enc && dec && send && recv; }
  s32 Protect(Pkt& p) { return sec_pkt_protect(send.get(), k.get(), enc.get(), nullptr, p.get()); }
  s32 Unprotect(Pkt& p) { return sec_pkt_unprotect(recv.get(), k.get(), dec.get(), nullptr, p.get()); }
  Key k;
  Algo enc;
  Algo dec;
  SecPkt send;
  SecPkt recv;
};

// H.235 over the counter modes has no tag: nothing tells a forged packet
// from a genuine one, so forged packets must not move the rollover count
// the receiver keeps. Genuine packets (a stream across its wraps, at 3 ms
// each on the receive clock) decrypt to their bytes before and after each
// table row's forged packets, sent in the middle of the stream from the
// stream's own SSRC or from others. A gap the genuine stream itself makes
// (thousands of packets lost, or a new SSRC) is followed once the old
// numbers have been silent a second. Forged packets inside the window, each
// a step of 1,000 past the last, 1 ms apart, would walk the newest index
// past the half of the sequence space in 33 steps if each moved it.
TEST_F(MnsecAlgo, ForgedPacketsDoNotMoveTheRolloverCountOfTheCounterModes) {
  mnettest::LogCapture log("mnsec_roc");
  struct Forged {
    u32 ssrc_delta;  // from the stream's SSRC
    u16 ahead;       // sequence numbers ahead of the newest genuine one
  };
  struct Row {
    const char* name;
    std::vector<Forged> forged;
    u16 gap;        // genuine numbers skipped after the forged packets
    u32 new_ssrc;   // the genuine stream's SSRC after them (0: the same)
    u64 pause_us;   // receive-clock pause before the genuine stream goes on
  };
  std::vector<Forged> run;  // a long run of forged packets, numbers in a row
  for (u16 i = 0; i < 40; ++i) run.push_back({0, static_cast<u16>(30000 + i)});
  std::vector<Forged> others;
  for (u32 i = 1; i <= 6; ++i) others.push_back({i, static_cast<u16>(i)});
  std::vector<Forged> walk;  // each inside the window of the one before
  for (u16 i = 1; i <= 33; ++i) walk.push_back({0, static_cast<u16>(1000 * i)});
  const Row rows[] = {
      {"33 steps of 1000, each past the last", walk, 0, 0, 0},
      {"two far ahead", {{0, 30000}, {0, 60000}}, 0, 0, 0},
      {"one past the half", {{0, 33000}}, 0, 0, 0},
      {"a forged run while the stream goes on", run, 0, 0, 0},
      {"six other sources", others, 0, 0, 0},
      {"nothing forged, 20000 genuine lost", {}, 20000, 0, 0},
      {"forged, then the stream moves to a new source", {{0, 30000}, {0, 60000}}, 0, 0x5EED, 2000000},
  };
  for (u8 type : {MNET_CRYPT_ALGORITHM_SM4_CM, MNET_CRYPT_ALGORITHM_AES_CM}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(mnet_crypt_algo_type_name(type)) + ": " + row.name);
      CounterModeEnds ends(type, 0x51, 11);
      ASSERT_TRUE(ends.ok());
      u32 ssrc = 0x0A0B0C0D;
      u16 seq = 65400;  // the first wrap comes soon
      u64 now_us = 5000000;
      size_t bad = 0;
      // `count` genuine packets through both ends; those that came out
      // other than they went in are counted in `bad`.
      auto genuine = [&](int count) {
        for (int i = 0; i < count; ++i, ++seq) {
          const Bytes plain = Rtp(seq, seq * 90u, ssrc, 200, 0, 0, static_cast<u8>(seq));
          Pkt p = MakePkt(plain);
          ASSERT_EQ(ends.Protect(p), 0);
          p->pktz.layer_ts = now_us += 3000;
          ASSERT_EQ(ends.Unprotect(p), 0);
          bad += View(p.get()) != plain;
        }
      };
      genuine(300);  // across the first wrap
      ASSERT_EQ(bad, 0u);
      for (const Forged& f : row.forged) {
        Bytes b = Rtp(static_cast<u16>(seq - 1 + f.ahead), 7, ssrc + f.ssrc_delta, 200, 0, 0, 0x77);
        Pkt p = MakePkt(b);
        p->pktz.layer_ts = now_us += 1000;
        EXPECT_EQ(ends.Unprotect(p), 0);
      }
      genuine(200);
      EXPECT_EQ(bad, 0u) << "genuine packets right after the forged ones";
      // The stream's own gap: its old numbers fall silent for a while.
      if (row.new_ssrc != 0) {
        ssrc = row.new_ssrc;
        seq = 65000;
      }
      seq = static_cast<u16>(seq + row.gap);
      now_us += row.pause_us;
      genuine(14000);  // on past where numbers held from before the gap would mislead
      EXPECT_EQ(bad, 0u);
    }
  }
  EXPECT_EQ(log.Take().find("[ERROR  ]"), std::string::npos);
}

// A genuine stream keeps its rollover count over many 16-bit wraps through
// what a network does to it (random loss, bursts of loss longer than the
// numbers a run needs, pairs swapped, late copies) and beside forged
// packets scattered ahead of it inside the window: every packet that
// arrives decrypts to its bytes, for both counter-mode ciphers.
TEST_F(MnsecAlgo, AGenuineStreamKeepsItsWrapsThroughLossReorderingAndScatteredForgeries) {
  mnettest::LogCapture log("mnsec_wraps");
  for (u8 type : {MNET_CRYPT_ALGORITHM_SM4_CM, MNET_CRYPT_ALGORITHM_AES_CM}) {
    SCOPED_TRACE(mnet_crypt_algo_type_name(type));
    CounterModeEnds ends(type, 0x23, 5);
    ASSERT_TRUE(ends.ok());
    const u32 ssrc = 0x600DF00D;
    u64 now_us = 1000000;
    u32 rng = 20270104;
    auto next = [&] { return rng = rng * 1103515245u + 12345u, (rng >> 8) & 0xFFFF; };
    size_t arrived = 0, bad = 0;
    u16 newest_sent = 0;
    auto deliver = [&](const Bytes& plain, Pkt& p) {
      p->pktz.layer_ts = now_us += 2000;
      ASSERT_EQ(ends.Unprotect(p), 0);
      ++arrived;
      bad += View(p.get()) != plain;
    };
    std::vector<std::pair<Bytes, Pkt>> held;  // protected, not yet delivered
    u16 seq = 65000;
    const u32 total = 3 * 65536 + 5000;
    for (u32 n = 0; n < total; ++n, ++seq) {
      const Bytes plain = Rtp(seq, n * 90u, ssrc, 64, 0, 0, static_cast<u8>(n));
      Pkt p = MakePkt(plain);
      ASSERT_EQ(ends.Protect(p), 0);
      newest_sent = seq;
      const u32 r = next();
      if (n % 9000 == 4500) {
        seq = static_cast<u16>(seq + 200);  // a burst of 200 lost
        n += 200;
        continue;
      }
      if (r % 100 < 20) continue;  // 20% lost
      if (r % 100 < 25) {
        held.emplace_back(plain, std::move(p));  // comes after the next one
        continue;
      }
      deliver(plain, p);
      for (auto& h : held) deliver(h.first, h.second);
      held.clear();
      if (r % 100 >= 97) {
        // A forged packet somewhere ahead inside the window.
        Bytes f = Rtp(static_cast<u16>(newest_sent + 2 + next() % 1000), 7, ssrc, 64, 0, 0, 0x77);
        Pkt fp = MakePkt(f);
        fp->pktz.layer_ts = now_us += 100;
        ASSERT_EQ(ends.Unprotect(fp), 0);
      }
    }
    EXPECT_GT(arrived, total / 2);
    EXPECT_EQ(bad, 0u);
  }
  EXPECT_EQ(log.Take().find("[ERROR  ]"), std::string::npos);
}

TEST_F(MnsecAlgo, H235NeedsACipherAndAKey) {
  Key k = StaticKey(Bytes(16, 1));
  Algo auth = MakeAlgo(MNET_CRYPT_ALGORITHM_HMAC_SHA1);
  Algo cip = MakeAlgo(MNET_CRYPT_ALGORITHM_AES_CBC);
  SecPkt sp = H235();
  const Bytes plain = Rtp(1, 2, 3, 30);
  Pkt p = MakePkt(plain);
  EXPECT_EQ(sec_pkt_protect(sp.get(), k.get(), nullptr, nullptr, p.get()), -3);
  EXPECT_EQ(sec_pkt_protect(sp.get(), k.get(), nullptr, auth.get(), p.get()), -3);
  EXPECT_EQ(sec_pkt_unprotect(sp.get(), nullptr, cip.get(), nullptr, p.get()), -3);
  EXPECT_EQ(View(p.get()), plain);
  // A received payload that is no whole number of blocks is refused.
  Pkt q = MakePkt(Rtp(1, 2, 3, 30));
  EXPECT_EQ(sec_pkt_unprotect(sp.get(), k.get(), cip.get(), nullptr, q.get()), -1);
}

}  // namespace mnsec_algo_test
