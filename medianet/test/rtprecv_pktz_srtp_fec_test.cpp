// SRTP and application-layer FEC together on the webrtc_rtp packetizers: a
// real sending packetizer protects its media and makes repairs over the
// protected packets, a real receiving packetizer with the same key takes
// the datagrams (across the seeded lossy relay on loopback, or handed in one
// by one), rebuilds lost packets from the repairs and delivers a rebuilt
// packet only once it passed SRTP authentication and the replay window.
// Damaged or forged repairs rebuild nothing that gets through, and
// retransmissions repair beside FEC.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "packetizer/security/mnet_security.h"
#include "rtprecv_pktz_util.h"
#include "rtpsend_pktz_util.h"
#include "source/packetizer/rtp_alfec.h"
#include "testing/lossy_relay.h"
#include "udp_test_util.h"

namespace rtprecv_pktz_srtp_fec_test {

using rtprecv_pktz_util::Bytes;
using rtpsend_pktz_util::RtpPacket;
using rtpsend_pktz_util::SendRig;

constexpr u32 kSsrc = 0x5EC0FEC1;
constexpr size_t kTag = 10;  // HMAC-SHA1-80
constexpr const char* kRefusedRebuilt = "rebuilt packet failed authentication";
constexpr const char* kRefusedArrival = "decrypt for rtp callback failed";

u64 g_now_us = 0;
u64 DrivenClock() { return g_now_us; }

inline bool IsRepair(const Bytes& b) { return b.size() >= 2 && (b[1] & 0x7F) == ALFEC_REPAIR_PT; }
inline u16 Sn(const Bytes& b) { return static_cast<u16>(b[2] << 8 | b[3]); }

// The payload of an RTP packet (after its CSRCs and extension).
Bytes PayloadOf(const Bytes& b) {
  size_t h = 12 + 4 * (b[0] & 0x0F);
  if ((b[0] & 0x10) && b.size() >= h + 4) h += 4 + 4 * static_cast<size_t>(b[h + 2] << 8 | b[h + 3]);
  return h <= b.size() ? Bytes(b.begin() + static_cast<long>(h), b.end()) : Bytes{};
}

// A retransmission as the RTP module sends it: the packet again under its
// own SSRC and sequence number, with the retransmission element (id 100,
// two bytes) in a two-byte-form extension.
Bytes Retransmission(const Bytes& plain, u16 rtx_sn) {
  Bytes b(plain.begin(), plain.begin() + 12);
  b[0] |= 0x10;
  const u8 ext[8] = {0x10, 0x00, 0x00, 0x01, 100, 2, static_cast<u8>(rtx_sn >> 8), static_cast<u8>(rtx_sn)};
  b.insert(b.end(), ext, ext + 8);
  b.insert(b.end(), plain.begin() + 12, plain.end());
  return b;
}

class RtprecvPktzSrtpFec : public rtprecv_pktz_util::RecvTest {
 protected:
  void SetUp() override {
    rtprecv_pktz_util::RecvTest::SetUp();
    g_now_us = kStartUs;
    mnet_set_time_source(&DrivenClock);
  }
  void TearDown() override {
    mnet_set_time_source(nullptr);
    rtprecv_pktz_util::RecvTest::TearDown();
  }

  // A video receiver with SRTP under the test's key and FEC decoding on.
  mnet_packetizer_t* SrtpFecReceiver(s32 h) {
    mnet_packetizer_t* pk = Receiver(h, 106);
    if (!pk) return nullptr;
    mnet_crypt_channel_cfg_t ch{};
    ch.init = TRUE;
    ch.send = FALSE;
    ch.rtp = rtpsend_pktz_util::SrtpStream(&key_, h);
    ch.rtcp = ch.rtp;
    ch.rtcpfb = ch.rtp;
    EXPECT_EQ(0, packetizer_enable_recv_crypt(pk, TRUE, &ch));
    EXPECT_NE(nullptr, pk->sec_in);
    EXPECT_EQ(0, packetizer_enable_recv_fec(pk, 1));
    EXPECT_NE(nullptr, Ins(pk)->fec_decoder);
    return pk;
  }

  // A video sender with SRTP under the same key and its FEC encoder
  // started (one repair per two media packets, blocks closed by the send
  // timer); the receivers' policy, which would stop it without receivers,
  // is not due.
  void StartSender(SendRig& rig) {
    ASSERT_EQ(0, packetizer_enable_send_fec(rig.pk(), TRUE));
    ASSERT_NE(nullptr, rig.ins()->fec_encoder);
    mnet_alfec_param_t param{0, 5, 50, 0, 100, 0};
    ASSERT_EQ(0, packetizer_set_send_fec(rig.pk(), &param));
    ASSERT_EQ(0, rig.ins()->fec_encoder->start());
    rig.ins()->SendParam.fec_policy_time = ~0ull;
    mnet_crypt_channel_cfg_t cfg{};
    cfg.init = TRUE;
    cfg.send = TRUE;
    cfg.rtp = rtpsend_pktz_util::SrtpStream(&key_, 0);
    cfg.rtcp = cfg.rtp;
    ASSERT_EQ(0, packetizer_enable_send_crypt(rig.pk(), TRUE, &cfg));
  }

  // One block of `count` media packets from `sn` (plain bytes kept in
  // plain_), then the send timer closes it. The datagrams the sender sent
  // for it, media before repairs.
  std::vector<Bytes> SendBlock(SendRig& rig, u16 sn, int count, u32 ts) {
    const size_t from = rig.sent().size();
    if (plain_.empty()) first_sn_ = sn;
    for (int i = 0; i < count; ++i, ++sn) {
      const Bytes p = RtpPacket(106, sn, ts, kSsrc, 60 + (sn * 53u) % 1100u, i == count - 1);
      plain_[sn] = p;
      EXPECT_EQ(static_cast<s32>(p.size()), rig.ins()->send_rtp_packet(p.data(), static_cast<s32>(p.size())));
      g_now_us += 2000;
    }
    g_now_us += 100'000;
    EXPECT_EQ(0, webrtc_rtp_process_send_timers(rig.pk(), g_now_us / 1000));
    std::vector<Bytes> out;
    const auto sent = rig.sent();
    for (size_t i = from; i < sent.size(); ++i) out.push_back(sent[i].bytes);
    return out;
  }

  // The sequence numbers of the packets the channel got as rebuilt ones.
  std::set<u16> RebuiltSns() const {
    std::set<u16> rebuilt;
    for (const rtprecv_pktz_util::Delivered& d : rec_.got)
      if (d.rebuilt) rebuilt.insert(d.sn);
    return rebuilt;
  }

  // Every packet the channel got is a sent packet of its sequence number:
  // the plain bytes, or the plain payload under the retransmission element;
  // each sent packet got there once. (The stream's first packet builds the
  // channel before the recorder sits in front of it: it is not seen.)
  void CheckDelivered() {
    std::map<u16, int> times;
    const u16 first = plain_.empty() ? 0 : first_sn_;
    for (const rtprecv_pktz_util::Delivered& d : rec_.got) {
      EXPECT_FALSE(d.rtcp);
      if (d.rtcp) continue;
      EXPECT_FALSE(IsRepair(d.bytes)) << "a repair reached the channel";
      auto it = plain_.find(d.sn);
      if (it == plain_.end()) {
        ADD_FAILURE() << "sn " << d.sn << " was never sent";
        continue;
      }
      if (d.bytes != it->second) EXPECT_EQ(PayloadOf(d.bytes), PayloadOf(it->second)) << "sn " << d.sn;
      times[d.sn]++;
    }
    for (const auto& [sn, bytes] : plain_) {
      if (sn == first) continue;
      EXPECT_EQ(times.count(sn), 1u) << "sn " << sn << " never delivered";
    }
    for (const auto& [sn, n] : times) EXPECT_EQ(n, 1) << "sn " << sn << " delivered " << n << " times";
  }

  Bytes key_ = rtpsend_pktz_util::Unhex(rtpsend_pktz_util::kSrtpKeyHex);
  std::map<u16, Bytes> plain_;
  u16 first_sn_ = 0;
};

// Thirty blocks through 5% loss with bursts, duplicates and reordering:
// every media packet reaches the channel exactly once and as it was sent
// (so decrypted and authenticated), each lost one rebuilt by FEC; no repair
// reaches the channel, duplicates and late originals of rebuilt packets are
// dropped by the replay window, and nothing is refused (the repairs cover
// the protected packets the receiver got). The stream crosses the sequence
// number wrap.
TEST_F(RtprecvPktzSrtpFec, LostPacketsAreRebuiltAuthenticatedAndDeliveredOnce) {
  mnet_packetizer_t* pk = SrtpFecReceiver(81);
  ASSERT_NE(pk, nullptr);
  SendRig rig(106, 82, 2048);
  ASSERT_NO_FATAL_FAILURE(StartSender(rig));
  (void)log_.Take();  // from here on the data path only

  udp_test_util::RelayedPair path(20270115);
  auto& [a, b, relay] = path;
  ASSERT_TRUE(relay.ok());
  testing_lossy_relay::Impairment imp = udp_test_util::RandomAndBurstLoss();
  imp.max_burst = 2;
  imp.duplicate = 0.02;
  imp.reorder = 0.02;
  // The first block arrives whole: the decoder starts on its repairs and
  // the stack is built on its first packet.
  constexpr u16 kFirstSn = 65000;
  constexpr int kBlocks = 30, kPerBlock = 20;
  imp.select = [](const uint8_t* d, size_t n) {
    if (n < 12) return true;
    if ((d[1] & 0x7F) == 124) return static_cast<u16>(d[30] << 8 | d[31]) != kFirstSn;
    return static_cast<u16>(static_cast<u16>(d[2] << 8 | d[3]) - kFirstSn) >= kPerBlock;
  };
  ASSERT_TRUE(path.Start(imp));

  size_t received = 0, datagrams = 0, repairs_in = 0;
  auto drain = [&](int timeout_ms) {
    for (Bytes d = b.Receive(timeout_ms); !d.empty(); d = b.Receive(0)) {
      ++received;
      if (IsRepair(d)) ++repairs_in;
      const s32 r = Recv(pk, d, g_now_us);
      EXPECT_TRUE(r == 0 || r == MNET_PKTZ_EDROP) << r;
    }
  };
  u16 sn = kFirstSn;
  for (int blk = 0; blk < kBlocks; ++blk, sn = static_cast<u16>(sn + kPerBlock)) {
    for (const Bytes& d : SendBlock(rig, sn, kPerBlock, 3000u * static_cast<u32>(blk))) {
      if (!IsRepair(d)) EXPECT_EQ(d.size(), plain_[Sn(d)].size() + kTag) << "media protected once";
      a.SendTo(relay.port_a(), d);
      ++datagrams;
    }
    path.TakeIn(datagrams, drain);
  }
  path.Finish(datagrams, received, drain);

  const testing_lossy_relay::Counters c = relay.counters(testing_lossy_relay::kAtoB);
  ASSERT_EQ(datagrams, c.received);
  ASSERT_EQ(c.forwarded, received);
  EXPECT_GT(repairs_in, 0u);
  EXPECT_GT(c.duplicated, 0u);
  CheckDelivered();
  const std::set<u16> rebuilt = RebuiltSns();
  size_t lost_media = 0;
  for (const Bytes& d : c.dropped_packets) {
    if (IsRepair(d)) continue;
    ++lost_media;
    EXPECT_EQ(rebuilt.count(Sn(d)), 1u) << "lost sn " << Sn(d) << " was not rebuilt";
  }
  EXPECT_GT(lost_media, 15u) << "the relay lost what it was set to";
  // A packet held back behind its block's repairs is rebuilt as well; its
  // original then falls to the replay window.
  EXPECT_GE(rebuilt.size(), lost_media);
  EXPECT_GE(Ins(pk)->fec_decoder->rebuilt_count(), rebuilt.size());
  const std::string text = log_.Take();
  EXPECT_EQ(Count(text, kRefusedRebuilt), 0u);
  EXPECT_EQ(Count(text, kRefusedArrival), 0u);
  EXPECT_EQ(Count(text, "][ERROR"), 0u) << text;
}

// A block of 20 whose packet 7 is lost, its ten repairs handed in after the
// media in one of these forms. Honest repairs rebuild the packet, which is
// delivered once: its retransmission and its late original then fall to
// the replay window. Repairs damaged on the way or forged rebuild nothing
// that gets through (the rebuilt bytes fail authentication, or the decoder
// refuses them), and the retransmission then repairs the packet, once.
TEST_F(RtprecvPktzSrtpFec, DamagedOrForgedRepairsRebuildNothingThatGetsThrough) {
  enum Refusal { kNone, kSome, kEither };
  struct Row {
    const char* name;
    void (*spoil)(std::vector<Bytes>& repairs);
    bool rebuilt;     // the lost packet comes from FEC
    Refusal refused;  // rebuilt packets refused by authentication
  };
  const Row rows[] = {
      {"honest", [](std::vector<Bytes>&) {}, true, kNone},
      {"a payload bit of every repair inverted",
       [](std::vector<Bytes>& r) {
         for (Bytes& b : r) b[ALFEC_REPAIR_HEAD_LEN + 20] ^= 0x10;
       },
       false, kSome},
      {"the coded length of every repair changed",
       [](std::vector<Bytes>& r) {
         for (Bytes& b : r) b[ALFEC_REPAIR_HEAD_LEN - 1] ^= 0x01;
       },
       false, kEither},
      {"a forged repair before the honest ones",
       [](std::vector<Bytes>& r) {
         Bytes forged = r[0];
         std::mt19937 gen(7);
         for (size_t i = ALFEC_REPAIR_HEAD_LEN; i < forged.size(); ++i) forged[i] = static_cast<u8>(gen());
         r.insert(r.begin(), forged);
       },
       false, kSome},
      {"the block's first sequence number moved",
       [](std::vector<Bytes>& r) {
         for (Bytes& b : r) b[31] ^= 0x01;
       },
       false, kEither},
  };
  s32 h = 90;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    plain_.clear();
    rec_.got.clear();
    mnet_packetizer_t* pk = SrtpFecReceiver(h++);
    ASSERT_NE(pk, nullptr);
    SendRig rig(106, h++, 2048);
    ASSERT_NO_FATAL_FAILURE(StartSender(rig));
    (void)log_.Take();  // from here on the data path only
    // A whole block first (the decoder starts on repairs), then the one
    // with the loss.
    for (const Bytes& d : SendBlock(rig, 1000, 20, 9000)) EXPECT_EQ(0, Recv(pk, d, g_now_us));
    std::vector<Bytes> media, repairs;
    for (const Bytes& d : SendBlock(rig, 1020, 20, 12000)) (IsRepair(d) ? repairs : media).push_back(d);
    ASSERT_EQ(media.size(), 20u);
    ASSERT_EQ(repairs.size(), 10u);
    const Bytes lost = media[7];
    media.erase(media.begin() + 7);
    row.spoil(repairs);
    for (const Bytes& d : media) EXPECT_EQ(0, Recv(pk, d, g_now_us));
    for (const Bytes& d : repairs) EXPECT_EQ(0, Recv(pk, d, g_now_us));

    bool from_fec = false;
    for (const rtprecv_pktz_util::Delivered& d : rec_.got) from_fec |= d.rebuilt && d.sn == 1027;
    EXPECT_EQ(from_fec, row.rebuilt);
    const std::string text = log_.Take();
    EXPECT_EQ(Count(text, "][ERROR"), 0u) << text;
    const size_t refused = Count(text, kRefusedRebuilt);
    if (row.refused != kEither) EXPECT_EQ(refused > 0, row.refused == kSome) << refused;
    // The sender retransmits the packet, then its original comes late.
    const Bytes rtx = Retransmission(plain_[1027], 7);
    const size_t before = rig.sent().size();
    ASSERT_EQ(static_cast<s32>(rtx.size()), rig.ins()->send_rtp_packet(rtx.data(), static_cast<s32>(rtx.size())));
    const auto sent = rig.sent();
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back().flags, MNET_PKT_FLAG_RETRANSMIT);
    EXPECT_EQ(sent.back().bytes.size(), rtx.size() + kTag) << "a retransmission is protected";
    EXPECT_EQ(row.rebuilt ? MNET_PKTZ_EDROP : 0, Recv(pk, sent.back().bytes, g_now_us));
    EXPECT_EQ(MNET_PKTZ_EDROP, Recv(pk, lost, g_now_us)) << "the packet came already";

    CheckDelivered();
    const std::string rest = log_.Take();
    EXPECT_EQ(Count(rest, kRefusedArrival), 0u);
    EXPECT_EQ(Count(rest, "][ERROR"), 0u) << rest;
  }
}

// A packet lost with every repair of its block: the retransmission beside
// FEC repairs it, once, and a second copy of it falls to the replay window.
// The retransmission is no source of the decoder's (its bytes differ from
// the packet the repairs cover), so the next block still rebuilds its loss.
TEST_F(RtprecvPktzSrtpFec, RetransmissionsRepairBesideFec) {
  mnet_packetizer_t* pk = SrtpFecReceiver(110);
  ASSERT_NE(pk, nullptr);
  SendRig rig(106, 111, 2048);
  ASSERT_NO_FATAL_FAILURE(StartSender(rig));
  for (const Bytes& d : SendBlock(rig, 500, 20, 9000)) EXPECT_EQ(0, Recv(pk, d, g_now_us));
  // Block two: packet 3 lost, and all its repairs.
  for (const Bytes& d : SendBlock(rig, 520, 20, 12000))
    if (!IsRepair(d) && Sn(d) != 523) EXPECT_EQ(0, Recv(pk, d, g_now_us));
  const Bytes rtx = Retransmission(plain_[523], 1);
  ASSERT_EQ(static_cast<s32>(rtx.size()), rig.ins()->send_rtp_packet(rtx.data(), static_cast<s32>(rtx.size())));
  const Bytes wire = rig.sent().back().bytes;
  EXPECT_EQ(0, Recv(pk, wire, g_now_us));
  EXPECT_EQ(MNET_PKTZ_EDROP, Recv(pk, wire, g_now_us));
  // Block three: packet 5 lost, rebuilt by its repairs.
  for (const Bytes& d : SendBlock(rig, 540, 20, 15000))
    if (Sn(d) != 545 || IsRepair(d)) EXPECT_EQ(0, Recv(pk, d, g_now_us));

  CheckDelivered();
  const std::set<u16> rebuilt = RebuiltSns();
  EXPECT_EQ(rebuilt, std::set<u16>{545});
}

// A peer that sends repairs while FEC decoding is off: under SRTP a repair
// is not protected, so it is told by its payload type and dropped without
// an authentication failure; nothing unauthenticated goes further.
TEST_F(RtprecvPktzSrtpFec, RepairsWithoutDecodingAreDroppedQuietly) {
  mnet_packetizer_t* pk = SrtpFecReceiver(120);
  ASSERT_NE(pk, nullptr);
  ASSERT_EQ(0, packetizer_enable_recv_fec(pk, 0));
  SendRig rig(106, 121, 2048);
  ASSERT_NO_FATAL_FAILURE(StartSender(rig));
  size_t repairs = 0;
  for (const Bytes& d : SendBlock(rig, 7000, 20, 9000)) {
    repairs += IsRepair(d) ? 1 : 0;
    EXPECT_EQ(0, Recv(pk, d, g_now_us));
  }
  EXPECT_EQ(repairs, 10u);
  CheckDelivered();
  EXPECT_EQ(Count(log_.Take(), kRefusedArrival), 0u);
}

// Protection switched off on both sides while the receiver's decoder holds
// protected packets of an open block: the decoder starts over, so the
// block's repairs rebuild no protected bytes that would be delivered as if
// they were plain, and FEC then works on the plain stream.
TEST_F(RtprecvPktzSrtpFec, SwitchingSrtpOffDropsWhatTheDecoderHeld) {
  mnet_packetizer_t* pk = SrtpFecReceiver(130);
  ASSERT_NE(pk, nullptr);
  SendRig rig(106, 131, 2048);
  ASSERT_NO_FATAL_FAILURE(StartSender(rig));
  (void)log_.Take();
  for (const Bytes& d : SendBlock(rig, 3000, 20, 9000)) EXPECT_EQ(0, Recv(pk, d, g_now_us));
  std::vector<Bytes> held;
  for (const Bytes& d : SendBlock(rig, 3020, 20, 12000)) {
    if (IsRepair(d))
      held.push_back(d);
    else if (Sn(d) != 3027)
      EXPECT_EQ(0, Recv(pk, d, g_now_us));
  }
  ASSERT_EQ(0, packetizer_enable_recv_crypt(pk, FALSE, nullptr));
  ASSERT_EQ(0, packetizer_enable_send_crypt(rig.pk(), FALSE, nullptr));
  for (const Bytes& d : held) EXPECT_EQ(0, Recv(pk, d, g_now_us));
  plain_.erase(3027);  // lost for good: its block's packets were protected ones
  // The plain stream: packet 5 of the next block lost and rebuilt.
  for (const Bytes& d : SendBlock(rig, 3040, 20, 15000)) {
    if (!IsRepair(d)) EXPECT_EQ(d.size(), plain_[Sn(d)].size()) << "sent plain";
    if (Sn(d) != 3045 || IsRepair(d)) EXPECT_EQ(0, Recv(pk, d, g_now_us));
  }
  CheckDelivered();
  const std::set<u16> rebuilt = RebuiltSns();
  EXPECT_EQ(rebuilt, std::set<u16>{3045});
  EXPECT_EQ(Count(log_.Take(), "][ERROR"), 0u);
}

}  // namespace rtprecv_pktz_srtp_fec_test
