// Protection on the webrtc_rtp send path with the packetizer's send crypt
// channel (SRTP, AES-CM-128 with HMAC-SHA1-80): GStreamer's srtpdec decrypts
// the RTP we send into exactly the packets an unprotected packetizer sends,
// our own receive object unprotects the RTP and the tagged RTCP, the sent
// bits count the protected length, a packet that cannot be protected or
// copied is dropped with the protection's or the pool's code, and with FEC
// the repairs combine the protected packets and go out as they were made.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "rtpsend_pcap.h"
#include "rtpsend_pktz_util.h"
#include "udp_test_util.h"
#include "zurtest/run_program.h"
#include "zurtest/temp_dir.h"

namespace rtpsend_pktz_srtp_test {

using rtpsend_pktz_util::Bytes;
using rtpsend_pktz_util::ReceiverReport;
using rtpsend_pktz_util::RtpPacket;
using rtpsend_pktz_util::SendRig;

constexpr u32 kSsrc = 0x0BADCAFE;  // 195939070
const char* const kKeyHex = rtpsend_pktz_util::kSrtpKeyHex;

mnet_crypt_stream_cfg_t Stream(Bytes* key) { return rtpsend_pktz_util::SrtpStream(key, 406); }

// The send crypt channel: RTP and RTCP protected, no feedback object.
void EnableSrtp(SendRig& rig, Bytes* key) {
  mnet_crypt_channel_cfg_t cfg{};
  cfg.init = TRUE;
  cfg.send = TRUE;
  cfg.rtp = Stream(key);
  cfg.rtcp = cfg.rtp;
  ASSERT_EQ(packetizer_enable_send_crypt(rig.pk(), TRUE, &cfg), 0);
  ASSERT_NE(rig.pk()->sec_out, nullptr);
}

using Sink = udp_test_util::LoopbackUdp;

// srtpdec over the datagrams of a pcap file, its output to our socket.
std::vector<Bytes> ThroughSrtpdec(const rtpsend_pcap::PcapWriter& pcap) {
  zurtest::TempDir dir("rtpsend_srtpdec");
  const std::string path = dir.path() + "/in.pcap";
  const std::string log = dir.path() + "/log.txt";
  EXPECT_TRUE(pcap.Write(path));
  Sink sink;
  const std::string caps = "application/x-srtp,payload=0,ssrc=(uint)195939070,srtp-key=(buffer)" + std::string(kKeyHex) +
                           ",srtp-cipher=(string)aes-128-icm,srtp-auth=(string)hmac-sha1-80,"
                           "srtcp-cipher=(string)aes-128-icm,srtcp-auth=(string)hmac-sha1-80";
  // pcapparse's buffers go through identity: given them straight, srtpdec
  // would pass them on as they came.
  const std::vector<std::string> argv = {
      "timeout", "120", "gst-launch-1.0", "-q", "--gst-disable-segtrap", "filesrc", "location=" + path, "!",
      "pcapparse", "caps=" + caps, "!", "identity", "!", "srtpdec", "!", "udpsink", "host=127.0.0.1",
      "port=" + std::to_string(sink.port()), "sync=false"};
  const zurtest::ProgramRun run = zurtest::RunProgram(argv, log, false);
  EXPECT_TRUE(run.ok()) << "gst-launch-1.0: " << run.spawnError << " " << run.exitCode << "\n"
                        << rtpsend_pcap::ReadWholeFile(log);
  return sink.Drain();
}

// Module RTP and, every 10th packet, an application packet that carries the
// report block. Returns the bytes each packet had before protection (no
// tags, maps or CSRCs are set up: the module's bytes, or the application's
// packet with its report).
std::vector<Bytes> SendStream(SendRig& rig, int count) {
  std::vector<Bytes> plain;
  for (int i = 0; i < count; ++i) {
    const u16 sn = static_cast<u16>(65530 + i);  // across the wrap
    const Bytes p = RtpPacket(0, sn, 160u * sn, kSsrc, 120 + 31 * (i % 7), i % 5 == 0);
    if (i % 10 == 0) {
      EXPECT_GT(rig.AppSend(p, 20'000'000ull + 1'100'000ull * i), 0);
      EXPECT_GT(rig.last_app_bytes().size(), p.size()) << "a report in packet " << i;
      plain.push_back(rig.last_app_bytes());
    } else {
      EXPECT_EQ(rig.ins()->send_rtp_packet(p.data(), static_cast<s32>(p.size())), static_cast<s32>(p.size()));
      plain.push_back(p);
    }
  }
  return plain;
}

class RtpsendPktzSrtp : public ::testing::Test {
 protected:
  Bytes key_ = rtpsend_pktz_util::Unhex(kKeyHex);
};

TEST_F(RtpsendPktzSrtp, SrtpdecDecryptsWhatWeSendIntoThePlainPackets) {
  SendRig ours(0, 407);
  ASSERT_EQ(packetizer_set_avsync_id(ours.pk(), const_cast<char*>("srtp-peer"), 9), 0);
  EnableSrtp(ours, &key_);
  const std::vector<Bytes> expect = SendStream(ours, 30);
  const auto sent = ours.sent();
  ASSERT_EQ(sent.size(), expect.size());
  rtpsend_pcap::PcapWriter pcap;
  u64 bits = 0;
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].bytes.size(), expect[i].size() + 10) << "an 80-bit tag on packet " << i;
    EXPECT_EQ(sent[i].flags, MNET_PKT_FLAG_MEDIA_RTP);
    EXPECT_EQ(sent[i].type_tag, MNET_PKT_TYPE_PACKETIZER);
    bits += 8 * sent[i].bytes.size();
    pcap.Add(sent[i].bytes.data(), sent[i].bytes.size(), 5004);
  }
  EXPECT_EQ(ours.pk()->send_data_statis.period_bits, bits) << "the protected length goes on the wire";
  const std::vector<Bytes> theirs = ThroughSrtpdec(pcap);
  ASSERT_EQ(theirs.size(), expect.size());
  for (size_t i = 0; i < theirs.size(); ++i) EXPECT_EQ(theirs[i], expect[i]) << "packet " << i;
}

TEST_F(RtpsendPktzSrtp, OurReceiveObjectUnprotectsTheRtpAndTheTaggedRtcp) {
  SendRig plain(0, 408);
  SendRig ours(0, 409);
  EnableSrtp(ours, &key_);
  for (SendRig* rig : {&plain, &ours}) {
    rig->entry().fb_epid = 0x7777000011112222ull;
    rig->ins()->SendParam.ssrc = kSsrc;
    const Bytes rr = ReceiverReport(kSsrc);
    ASSERT_EQ(rig->ins()->send_rtcp_packet(rr.data(), 8), 8);
    const Bytes p = RtpPacket(0, 1, 160, kSsrc, 160);
    ASSERT_EQ(rig->ins()->send_rtp_packet(p.data(), static_cast<s32>(p.size())), static_cast<s32>(p.size()));
  }
  mnet_crypt_cfg_t rx{};
  rx.init = TRUE;
  rx.send = FALSE;
  rx.rtp = Stream(&key_);
  rx.rtcp = rx.rtp;
  mnet_sec_t* in = sec_create_instance(&rx);
  ASSERT_NE(in, nullptr);
  const auto expect = plain.sent();
  const auto sent = ours.sent();
  ASSERT_EQ(sent.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    mnet_pkt_t* p = ours.AppPacket(sent[i].bytes);
    p->pktz = p->media;
    const s32 r = i == 0 ? sec_unprotect_rtcp(in, p) : sec_unprotect(in, p);
    EXPECT_EQ(r, 0) << i;
    EXPECT_EQ(Bytes(p->pktz.data, p->pktz.data + p->pktz.datalen), expect[i].bytes) << i;
    alfec_pkt_drop(p);
  }
  // The RTCP was tagged before it was protected: "epid", RR, "quor".
  EXPECT_EQ(expect[0].bytes.size(), 48u);
  // A changed byte is refused.
  Bytes spoiled = sent[1].bytes;
  spoiled[20] ^= 0x01;
  mnet_pkt_t* p = ours.AppPacket(spoiled);
  p->pktz = p->media;
  EXPECT_NE(sec_unprotect(in, p), 0);
  alfec_pkt_drop(p);
  sec_destroy_instance(in);
}

TEST_F(RtpsendPktzSrtp, APacketThatCannotBeProtectedOrCopiedIsDropped) {
  SendRig rig(0, 410, 8);
  EnableSrtp(rig, &key_);
  // 1495 + 10 bytes of tag do not fit a pool packet: the protection's code.
  const Bytes big = RtpPacket(0, 1, 0, kSsrc, 1495 - 12);
  const s32 r = rig.ins()->send_rtp_packet(big.data(), static_cast<s32>(big.size()));
  EXPECT_LT(r, 0);
  EXPECT_NE(r, -1);
  EXPECT_TRUE(rig.sent().empty());
  EXPECT_EQ(rig.UsedBlocks(), 0u);
  // One packet left in the pool: the packet is built, its copy is not.
  std::vector<mnet_pkt_t*> held;
  while (mnet_pkt_t* x = mnet_alloc_pkt(rig.pool(), MNET_PKT_MAX_CAPACITY)) held.push_back(x);
  ASSERT_FALSE(held.empty());
  mnet_free_pkt(held.back());
  held.pop_back();
  const Bytes p = RtpPacket(0, 2, 0, kSsrc, 100);
  EXPECT_EQ(rig.ins()->send_rtp_packet(p.data(), static_cast<s32>(p.size())), -4);
  EXPECT_TRUE(rig.sent().empty());
  for (mnet_pkt_t* x : held) mnet_free_pkt(x);
  EXPECT_EQ(rig.UsedBlocks(), 0u);
  // And with room again it goes out.
  EXPECT_EQ(rig.ins()->send_rtp_packet(p.data(), static_cast<s32>(p.size())), static_cast<s32>(p.size()));
  EXPECT_EQ(rig.sent().size(), 1u);
}

// The library clock, driven by the test.
u64 g_now_us = 0;
u64 DrivenClock() { return g_now_us; }
struct DrivenTime {
  DrivenTime() {
    g_now_us = 7'000'000'000ull;
    mnet_set_time_source(&DrivenClock);
  }
  ~DrivenTime() { mnet_set_time_source(nullptr); }
};

// A pool packet holding `b` at time `at_us`, for a decoder of the test.
mnet_pkt_t* Packet(mnet_mem_pool_t* pool, const Bytes& b, u64 at_us) {
  mnet_pkt_t* p = mnet_alloc_pkt(pool, MNET_PKT_MAX_CAPACITY);
  if (!p) return nullptr;
  p->ref = 1;
  p->headroom = 0;
  alfec_pkt_set_data(p, static_cast<s32>(b.size()), at_us);
  std::memcpy(alfec_pkt_data(p), b.data(), b.size());
  return p;
}

// A send packetizer with FEC on under the encoder's parameters, its
// encoder started and the receivers' policy (which would stop it without
// receivers) not due.
void StartFec(SendRig& rig, const mnet_alfec_param_t& param) {
  ASSERT_EQ(packetizer_enable_send_fec(rig.pk(), TRUE), 0);
  ASSERT_NE(rig.ins()->fec_encoder, nullptr);
  mnet_alfec_param_t p = param;
  ASSERT_EQ(packetizer_set_send_fec(rig.pk(), &p), 0);
  ASSERT_EQ(rig.ins()->fec_encoder->start(), 0);
  rig.ins()->SendParam.fec_policy_time = ~0ull;
}

// The encoder started under the parameters of the SRTP cases, then SRTP on.
void StartSrtpFec(SendRig& rig, Bytes* key) {
  ASSERT_NO_FATAL_FAILURE(StartFec(rig, mnet_alfec_param_t{0, 5, 50, 0, 100, 0}));
  ASSERT_NO_FATAL_FAILURE(EnableSrtp(rig, key));
}

// One plain packet handed to the sending packetizer, taken whole.
void SendOne(SendRig& rig, const Bytes& p) {
  ASSERT_EQ(rig.ins()->send_rtp_packet(p.data(), static_cast<s32>(p.size())), static_cast<s32>(p.size()));
}

// Under SRTP the encoder takes the packets as they go on the wire: each
// media packet goes out protected once, the block's repairs (closed by the
// send timer) go out as the encoder made them, with payload type 124 and no
// tag, and a decoder given the wire bytes of the block less two packets
// rebuilds those two protected packets, which unprotect into the plain ones.
// The block crosses the sequence number wrap, so SRTP's rollover counter
// moves inside it.
TEST_F(RtpsendPktzSrtp, RepairsCoverTheProtectedPacketsAndGoOutUnprotected) {
  DrivenTime clock;
  SendRig rig(0, 411, 2048);
  ASSERT_NO_FATAL_FAILURE(StartSrtpFec(rig, &key_));
  std::vector<Bytes> plain;
  for (int i = 0; i < 20; ++i) {
    const u16 sn = static_cast<u16>(65526 + i);
    plain.push_back(RtpPacket(0, sn, 9000, kSsrc, 200 + (53 * i) % 1000, i == 19));
    ASSERT_NO_FATAL_FAILURE(SendOne(rig, plain.back()));
    g_now_us += 2000;
  }
  EXPECT_EQ(rig.sent().size(), plain.size()) << "the block is still open";
  g_now_us += 100'000;
  ASSERT_EQ(webrtc_rtp_process_send_timers(rig.pk(), g_now_us / 1000), 0);

  std::vector<Bytes> media, repairs;
  for (const auto& x : rig.sent()) (x.flags == ALFEC_PKT_FLAG_REPAIR ? repairs : media).push_back(x.bytes);
  ASSERT_EQ(media.size(), plain.size());
  ASSERT_EQ(repairs.size(), 10u);
  size_t longest = 0;
  for (size_t i = 0; i < media.size(); ++i) {
    EXPECT_EQ(media[i].size(), plain[i].size() + 10) << "protected once: " << i;
    longest = std::max(longest, media[i].size());
  }
  for (const Bytes& r : repairs) {
    EXPECT_EQ(r[1] & 0x7F, 124);
    EXPECT_EQ(rtpsend_pktz_util::Rd32(r, 8), kSsrc) << "the protected stream's SSRC";
    EXPECT_EQ(r.size(), longest + ALFEC_REPAIR_HEAD_LEN) << "no tag: the repair is not protected";
  }

  // The media unprotect in order, across the wrap.
  mnet_crypt_cfg_t rx{};
  rx.init = TRUE;
  rx.rtp = Stream(&key_);
  rx.rtcp = rx.rtp;
  mnet_sec_t* in = sec_create_instance(&rx);
  mnet_sec_t* late = sec_create_instance(&rx);
  ASSERT_NE(in, nullptr);
  ASSERT_NE(late, nullptr);
  mnet_mem_pool_t pool{};
  ASSERT_EQ(mnet_init_pkt_pool(&pool, 64), 0);
  for (size_t i = 0; i < media.size(); ++i) {
    mnet_pkt_t* p = Packet(&pool, media[i], g_now_us);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sec_unprotect(in, p), 0) << i;
    EXPECT_EQ(Bytes(p->pktz.data, p->pktz.data + p->pktz.datalen), plain[i]) << i;
    alfec_pkt_drop(p);
  }

  // Two media packets lost: the repairs rebuild their protected bytes.
  const std::set<size_t> lost = {4, 11};
  {
    // A repair first (it starts the decoder), the media that came, the
    // other repairs.
    rtp_alfec_decoder dec(1, &pool);
    mnet_pkt_list_t out;
    alfec_pkt_list_init(&out);
    std::vector<Bytes> wire{repairs[0]};
    for (size_t i = 0; i < media.size(); ++i)
      if (lost.count(i) == 0) wire.push_back(media[i]);
    wire.insert(wire.end(), repairs.begin() + 1, repairs.end());
    for (const Bytes& b : wire) {
      mnet_pkt_t* p = Packet(&pool, b, g_now_us);
      ASSERT_NE(p, nullptr);
      (void)dec.decode(p, &out);
      alfec_pkt_drop(p);
    }
    ASSERT_EQ(out.count, lost.size());
    for (size_t i : lost) {
      mnet_pkt_t* p = alfec_pkt_list_pop(&out);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(Bytes(p->pktz.data, p->pktz.data + p->pktz.datalen), media[i]) << i;
      EXPECT_EQ(sec_unprotect(late, p), 0) << i;
      EXPECT_EQ(Bytes(p->pktz.data, p->pktz.data + p->pktz.datalen), plain[i]) << i;
      alfec_pkt_drop(p);
    }
    dec.stop();
  }
  sec_destroy_instance(in);
  sec_destroy_instance(late);
  mnet_destroy_pkt_pool(&pool);
}

// A standard SRTP receiver beside the repairs: GStreamer's srtpdec, which
// knows no ALFEC, gets the media with the repairs between them (same SSRC,
// a sequence space of their own, no tag), drops the repairs as packets it
// cannot authenticate and decrypts every media packet into its plain bytes:
// the repairs leave the media's packet index alone.
TEST_F(RtpsendPktzSrtp, AStandardSrtpReceiverDropsTheRepairsAndDecryptsTheMedia) {
  DrivenTime clock;
  SendRig rig(0, 414, 2048);
  ASSERT_NO_FATAL_FAILURE(StartSrtpFec(rig, &key_));
  std::vector<Bytes> plain;
  for (int blk = 0; blk < 3; ++blk) {
    for (int i = 0; i < 10; ++i) {
      const u16 sn = static_cast<u16>(65530 + 10 * blk + i);  // across the wrap
      plain.push_back(RtpPacket(0, sn, 160u * sn, kSsrc, 120 + 31 * (i % 7), i == 9));
      ASSERT_NO_FATAL_FAILURE(SendOne(rig, plain.back()));
      g_now_us += 2000;
    }
    g_now_us += 100'000;
    ASSERT_EQ(webrtc_rtp_process_send_timers(rig.pk(), g_now_us / 1000), 0);
  }
  rtpsend_pcap::PcapWriter pcap;
  size_t repairs = 0;
  for (const auto& x : rig.sent()) {
    repairs += x.flags == ALFEC_PKT_FLAG_REPAIR ? 1 : 0;
    pcap.Add(x.bytes.data(), x.bytes.size(), 5004);
  }
  EXPECT_EQ(repairs, 15u);
  const std::vector<Bytes> theirs = ThroughSrtpdec(pcap);
  ASSERT_EQ(theirs.size(), plain.size());
  for (size_t i = 0; i < theirs.size(); ++i) EXPECT_EQ(theirs[i], plain[i]) << "packet " << i;
}

// The tag makes a protected packet longer, and a repair holds the longest
// protected packet of its block after a 38-byte head: with the 80-bit tag a
// 1451-byte packet (1461 protected) is the longest a block can cover in a
// 1500-byte repair (1499 bytes); one byte more and the block goes without
// repairs while its media still goes out. The module's packets stay under
// 1300 bytes, far from it.
TEST_F(RtpsendPktzSrtp, TheLongestProtectedPacketARepairCanCover) {
  struct Row {
    size_t plain;
    size_t repairs;
  };
  for (const Row row : {Row{1451, 10}, Row{1452, 0}}) {
    SCOPED_TRACE(row.plain);
    DrivenTime clock;
    SendRig rig(0, 412, 2048);
    ASSERT_NO_FATAL_FAILURE(StartSrtpFec(rig, &key_));
    for (u16 sn = 1; sn <= 20; ++sn) {
      const Bytes p = RtpPacket(0, sn, 9000, kSsrc, (sn == 7 ? row.plain : 400) - 12);
      ASSERT_NO_FATAL_FAILURE(SendOne(rig, p));
      g_now_us += 2000;
    }
    g_now_us += 100'000;
    ASSERT_EQ(webrtc_rtp_process_send_timers(rig.pk(), g_now_us / 1000), 0);
    size_t media = 0, repairs = 0;
    for (const auto& x : rig.sent()) {
      if (x.flags == ALFEC_PKT_FLAG_REPAIR) {
        ++repairs;
        EXPECT_EQ(x.bytes.size(), row.plain + 10 + ALFEC_REPAIR_HEAD_LEN);
      } else {
        ++media;
      }
    }
    EXPECT_EQ(media, 20u);
    EXPECT_EQ(repairs, row.repairs);
  }
}

// Turning SRTP on ends the encoder's open block: its packets were taken
// unprotected and cannot be combined with protected ones.
TEST_F(RtpsendPktzSrtp, SwitchingSrtpOnStartsANewBlock) {
  DrivenTime clock;
  SendRig rig(0, 413, 2048);
  ASSERT_NO_FATAL_FAILURE(StartFec(rig, mnet_alfec_param_t{0, 5, 50, 0, 100, 0}));
  auto send = [&](u16 sn) {
    const Bytes p = RtpPacket(0, sn, 9000, kSsrc, 300);
    g_now_us += 2000;
    return rig.ins()->send_rtp_packet(p.data(), static_cast<s32>(p.size())) == static_cast<s32>(p.size());
  };
  for (u16 sn = 1; sn <= 10; ++sn) ASSERT_TRUE(send(sn));
  EXPECT_EQ(rig.ins()->fec_encoder->nums(), 10u);
  EnableSrtp(rig, &key_);
  for (u16 sn = 11; sn <= 14; ++sn) ASSERT_TRUE(send(sn));
  EXPECT_EQ(rig.ins()->fec_encoder->nums(), 4u);
  EXPECT_EQ(rig.ins()->fec_encoder->start_sn(), 11u);
  g_now_us += 100'000;
  ASSERT_EQ(webrtc_rtp_process_send_timers(rig.pk(), g_now_us / 1000), 0);
  size_t repairs = 0;
  for (const auto& x : rig.sent()) {
    if (x.flags != ALFEC_PKT_FLAG_REPAIR) continue;
    ++repairs;
    EXPECT_EQ(rtpsend_pktz_util::Rd16(x.bytes, 30), 11u) << "the block starts at the first protected packet";
    EXPECT_EQ(rtpsend_pktz_util::Rd16(x.bytes, 34), 4u);
  }
  EXPECT_EQ(repairs, 2u);
}

}  // namespace rtpsend_pktz_srtp_test
