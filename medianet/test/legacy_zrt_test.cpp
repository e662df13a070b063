// The legacy RTP packetizer through the packetizer front end, on a real
// entry with its own packet pool: payload-type sets and creation, the send
// adjustments on hand-made packets, protection with the library's SRTP and
// H.235 objects, receive refusals and loss counting, key-frame feedback
// (read back by tshark) and the switches between implementations.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mnet_log_capture_fixture.h"
#include "legacy_test_util.h"
#include "packetizer/security/mnet_security.h"
#include "rtpsend_pcap.h"
#include "source/packetizer/rtpv2/webrtc_rtp.h"
#include "transport_test_util.h"

namespace legacy_zrt_test {

using legacy_util::Block;
using legacy_util::Bytes;
using legacy_util::Get32;
using legacy_util::Psfb;
using legacy_util::Rig;
using legacy_util::Rr;
using legacy_util::Rtp;

class LegacyZrt : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { legacy_util::StartOnce(); }
  void SetUp() override {
    legacy_util::ClockUs() = 5000000;
    mnet_set_time_source(&legacy_util::DrivenClock);
    mnet_set_kf_output_dst(MNET_LOG_DST_WEBRTC);
    mnet_set_dump_output_dst(MNET_LOG_DST_WEBRTC);
  }
  void TearDown() override {
    mnet_set_time_source(nullptr);
    mnet_set_kf_output_dst(MNET_LOG_PRINT_DEFAULT_DST);
    mnet_set_dump_output_dst(MNET_LOG_PRINT_DEFAULT_DST);
  }
  mnettest::LogCapture log_{"legacy_zrt"};
};

// ---- payload types and creation ------------------------------------------------------------

TEST_F(LegacyZrt, PayloadTypeSetsAndCreateAcceptance) {
  struct SetCase {
    u32 pt;
    bool video;
    bool audio;
  };
  const SetCase sets[] = {{31, true, false},  {33, true, false},  {34, true, false},  {97, true, false},
                          {101, true, false}, {107, true, false}, {2, false, true},   {4, false, true},
                          {8, false, true},   {15, false, true},  {18, false, true},  {96, false, true},
                          {99, false, true},  {102, false, true}, {103, false, true}, {0, false, false},
                          {106, false, false}, {108, false, false}, {127, false, false}, {128 + 34, false, false},
                          {255, false, false}};
  for (const SetCase& c : sets) {
    EXPECT_EQ(zrt_rtp_is_video_ptype(c.pt) != 0, c.video) << c.pt;
    EXPECT_EQ(zrt_rtp_is_audio_ptype(c.pt) != 0, c.audio) << c.pt;
    EXPECT_EQ(zrt_rtp_is_supported_ptype(c.pt) != 0, c.video || c.audio) << c.pt;
  }

  enum Owner { kNone, kZrt, kDynamic, kWebrtc };
  struct CreateCase {
    u32 pt;
    bool send;
    u32 version;
    Owner owner;
  };
  const CreateCase creates[] = {
      {8, true, 14, kZrt},   {34, false, 2, kZrt},     {107, true, 2, kZrt},   {255, false, 14, kDynamic},
      {106, true, 14, kWebrtc}, {50, true, 14, kNone}, {8, true, 1, kNone},    {8, true, 4, kNone},
  };
  for (const CreateCase& c : creates) {
    Rig rig(c.pt, c.send, c.version);
    if (c.owner == kNone) {
      EXPECT_EQ(rig.pz, nullptr) << c.pt << "/" << c.version;
      continue;
    }
    ASSERT_NE(rig.pz, nullptr) << c.pt;
    EXPECT_EQ(rig.IsZrt(), c.owner == kZrt) << c.pt;
    EXPECT_EQ(rig.IsDynamic(), c.owner == kDynamic) << c.pt;
    EXPECT_EQ(rig.pz->ops.recv == webrtc_rtp_recv, c.owner == kWebrtc) << c.pt;
    if (c.owner == kZrt) {
      zrt_rtp_ins* zi = rig.Zrt();
      EXPECT_EQ(zi->packetizer, rig.pz);
      EXPECT_EQ(c.send ? zi->send_ptype : zi->recv_ptype, c.pt);
      EXPECT_EQ(zi->last_ptype, c.send ? 0u : c.pt);
      EXPECT_EQ(rig.pz->word1, 0u);
      EXPECT_EQ(rig.pz->word2, 1u);
    }
  }
  const std::string text = log_.Take();
  EXPECT_NE(text.find("create rtp instance: type=zrt h=21 pt=8 ins="), std::string::npos) << text;
  EXPECT_NE(text.find("delete rtp instance: type=zrt h=21 ins="), std::string::npos) << text;
  // A packetizer type other than RTP is refused by everyone.
  mnet_packetizer_cfg_t bad{8, 2, 14, 21, TRUE};
  EXPECT_EQ(packetizer_create_instance(&bad), nullptr);
  EXPECT_NE(log_.Take().find("not support packetizer type 2, version 14"), std::string::npos);
}

TEST_F(LegacyZrt, PacketValidityTable) {
  struct Case {
    Bytes bytes;
    bool invalid;
    bool rtcp;
  };
  const Case cases[] = {
      {{0x00, 0x60, 0x00}, false, false},                          // 3 bytes, version 0: passes
      {Bytes(12, 0x40), true, false},                             // 12 bytes, version 1
      {Rtp(1, 2, 8, 12), false, false},                           // version 2
      {{0x00, 200, 0, 1, 0, 0, 0, 0}, true, true},                // 8 bytes, version 0, SR
      {{0x00, 96, 0, 1, 0, 0, 0, 0}, false, false},               // 8 bytes, version 0, not RTCP
      {{0x00, 195, 0, 1, 0, 0, 0, 0, 0, 0, 0}, true, true},       // 11 bytes, IJ
      {{0x00, 202, 0, 0}, true, true},                            // 4 bytes, SDES
      {{0x00, 201, 0, 0}, false, true},                           // 4 bytes, RR
      {{0x80, 192, 0, 1, 0, 0, 0, 0}, false, true},               // version 2 FIR (RFC 2032)
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const s32 len = static_cast<s32>(c.bytes.size());
    EXPECT_EQ(zrt_rtp_pkt_invalid(c.bytes.data(), len) != 0, c.invalid) << i;
    EXPECT_EQ(zrt_rtp_pkt_is_rtcp(c.bytes.data(), len) != 0, c.rtcp) << i;
  }
}

// ---- send adjustments -----------------------------------------------------------------------

TEST_F(LegacyZrt, ContributingSourcesOfAnAudioStream) {
  Rig rig(8, true);
  ASSERT_NE(rig.pz, nullptr);
  mnet_csrc_set_t set{};
  set.num = 3;
  set.csrc[0] = 0x11111111;
  set.csrc[1] = 0x22222222;
  set.csrc[2] = 0x33333333;
  ASSERT_EQ(packetizer_set_send_csrcset(rig.pz, &set), 0);
  ASSERT_EQ(packetizer_start_send(rig.pz), 0);

  const Bytes plain = Rtp(10, 0xA0A0A0A0, 8, 172);
  ASSERT_EQ(rig.Send(plain), 0);
  ASSERT_EQ(rig.sent.size(), 1u);
  const Bytes& out = rig.sent[0];
  ASSERT_EQ(out.size(), 184u);
  EXPECT_EQ(out[0], 0x83);  // version 2, CC 3
  EXPECT_EQ(Bytes(out.begin() + 1, out.begin() + 12), Bytes(plain.begin() + 1, plain.begin() + 12));
  EXPECT_EQ(Get32(out, 12), 0x11111111u);
  EXPECT_EQ(Get32(out, 16), 0x22222222u);
  EXPECT_EQ(Get32(out, 20), 0x33333333u);
  EXPECT_EQ(Bytes(out.begin() + 24, out.end()), Bytes(plain.begin() + 12, plain.end()));

  // 1490 + 12 would pass 1500 bytes.
  EXPECT_EQ(rig.Send(Rtp(11, 0xA0A0A0A0, 8, 1490)), MNET_EINVAL);
  EXPECT_EQ(rig.sent.size(), 1u);
  // 1488 + 12 is exactly 1500.
  EXPECT_EQ(rig.Send(Rtp(12, 0xA0A0A0A0, 8, 1488)), 0);
  ASSERT_EQ(rig.sent.size(), 2u);
  EXPECT_EQ(rig.sent[1].size(), 1500u);

  // A video stream and RTCP keep their headers.
  Rig video(34, true);
  ASSERT_EQ(packetizer_set_send_csrcset(video.pz, &set), 0);
  ASSERT_EQ(video.Send(Rtp(1, 5, 34, 172)), 0);
  EXPECT_EQ(video.sent.at(0).size(), 172u);
  ASSERT_EQ(packetizer_enable_strip_rtp_ex(rig.pz, TRUE), 0);  // no tags on the RTCP
  const Bytes rr = Rr(0xA0A0A0A0, {{0x55, 1, 2, 3}});
  ASSERT_EQ(rig.Send(rr), 0);
  EXPECT_EQ(rig.sent.at(2), rr);
}

TEST_F(LegacyZrt, SyncSsrcOfALipSyncGroup) {
  // Through the front end's sync configuration: the group's SSRC is set on
  // the instance, and every sent packet carries it.
  Rig rig(8, true);
  ASSERT_NE(rig.pz, nullptr);
  mnet_sync_cfg_t sync{};
  sync.type = 1;
  std::strcpy(sync.sync_group_id, "a");  // hash 97
  ASSERT_EQ(packetizer_set_sync_cfg(rig.pz, &sync), 0);
  ASSERT_EQ(packetizer_start_send(rig.pz), 0);
  ASSERT_EQ(rig.Zrt()->ssrc, 96u);
  ASSERT_EQ(rig.Zrt()->rtx_ssrc, 97u);
  ASSERT_EQ(rig.Send(Rtp(1, 0x01020304, 8)), 0);
  EXPECT_EQ(Get32(rig.sent.at(0), 8), 96u);
  EXPECT_EQ(rig.Zrt()->orig_ssrc, 0x01020304u);

  // Reports that come back about the group SSRC are turned into reports
  // about the SSRC the layer above used; others stay.
  const Bytes rr = Rr(0xFEED, {{96, 10, 20, 30}, {0x777, 1, 2, 3}});
  ASSERT_EQ(rig.Recv(rr), 0);
  ASSERT_EQ(rig.delivered.size(), 1u);
  EXPECT_EQ(Get32(rig.delivered[0], 8), 0x01020304u);
  EXPECT_EQ(Get32(rig.delivered[0], 32), 0x777u);
  EXPECT_NE(rig.delivered_flags[0] & MNET_PKT_FLAG_RTCP_PKT, 0u);

  // The instance derives the pair itself when it has no SSRCs yet: an odd
  // hash h gives h - 1 and h.
  Rig derived(8, true);
  derived.pz->cfg.sync_type = 1;
  std::strcpy(derived.pz->cfg.sync_groupid, "a");
  ASSERT_EQ(packetizer_start_send(derived.pz), 0);
  EXPECT_EQ(derived.Zrt()->ssrc, 96u);
  EXPECT_EQ(derived.Zrt()->rtx_ssrc, 97u);
  EXPECT_NE(log_.Take().find("[h=21]sync set ssrc to 0x60, set rtx_ssrc to 0x61"), std::string::npos);
  // A group whose hash is below 2 leaves no SSRC: the start fails.
  Rig zero(8, true);
  zero.pz->cfg.sync_type = 1;
  std::strcpy(zero.pz->cfg.sync_groupid, "\x01");
  EXPECT_EQ(packetizer_start_send(zero.pz), MNET_EINVAL);
  EXPECT_EQ(zero.pz->running, 0);
  EXPECT_EQ(zero.Zrt()->send_enabled, FALSE);
  EXPECT_NE(log_.Take().find("sync ssrc is 0 after string hash, ret = -3!"), std::string::npos);

  // A video stream keeps its own SSRC and the instance learns it.
  Rig video(34, true);
  video.pz->cfg.sync_type = 1;
  ASSERT_EQ(video.Send(Rtp(1, 0xCAFE, 34)), 0);
  EXPECT_EQ(Get32(video.sent.at(0), 8), 0xCAFEu);
  EXPECT_EQ(video.Zrt()->ssrc, 0xCAFEu);
}

TEST_F(LegacyZrt, ExtensionsTagsAndPayloadTypeOverride) {
  Rig rig(8, true);
  ASSERT_NE(rig.pz, nullptr);
  ASSERT_EQ(packetizer_start_send(rig.pz), 0);

  // Stripping: the extension header and its word go, X is cleared.
  Bytes with_ext = Rtp(1, 0xAB, 8, 40);
  with_ext[0] |= 0x10;
  with_ext[12] = 0xBE;
  with_ext[13] = 0xDE;
  with_ext[14] = 0;
  with_ext[15] = 1;
  ASSERT_EQ(packetizer_enable_strip_rtp_ex(rig.pz, TRUE), 0);
  rig.entry.data_epid = 0x0102030405060708ull;  // not added while stripping
  ASSERT_EQ(rig.Send(with_ext), 0);
  Bytes stripped(with_ext.begin(), with_ext.begin() + 12);
  stripped.insert(stripped.end(), with_ext.begin() + 20, with_ext.end());
  stripped[0] = 0x80;
  EXPECT_EQ(rig.sent.at(0), stripped);
  const Bytes rr = Rr(0xAB, {});
  ASSERT_EQ(rig.Send(rr), 0);
  EXPECT_EQ(rig.sent.at(1), rr);  // RTCP untouched while stripping
  EXPECT_NE(rig.sent_flags.at(1) & MNET_PKT_FLAG_RTCP_PKT, 0u);

  // Not stripping: element 110 with the entry's RTP endpoint id.
  ASSERT_EQ(packetizer_enable_strip_rtp_ex(rig.pz, FALSE), 0);
  const Bytes plain = Rtp(2, 0xAB, 8, 40);
  ASSERT_EQ(rig.Send(plain), 0);
  const Bytes& tagged = rig.sent.at(2);
  ASSERT_EQ(tagged.size(), plain.size() + 16);
  EXPECT_EQ(tagged[0], 0x90);
  EXPECT_EQ(Bytes(tagged.begin() + 12, tagged.begin() + 28),
            (Bytes{0x10, 0x00, 0x00, 0x03, 0x6E, 0x0A, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(Bytes(tagged.begin() + 28, tagged.end()), Bytes(plain.begin() + 12, plain.end()));

  // RTCP: the "epid" APP in front with the RTCP endpoint id, the "quor"
  // capability report after the receiver report.
  rig.entry.fb_epid = 0x1112131415161718ull;
  ASSERT_EQ(rig.Send(rr), 0);
  const Bytes& r = rig.sent.at(3);
  ASSERT_EQ(r.size(), 48u);
  EXPECT_EQ(Bytes(r.begin(), r.begin() + 4), (Bytes{0x9F, 204, 0, 4}));
  EXPECT_EQ(Get32(r, 4), 0xABu);
  EXPECT_EQ(std::string(r.begin() + 8, r.begin() + 12), "epid");
  EXPECT_EQ(Get32(r, 12), 0x11121314u);
  EXPECT_EQ(Get32(r, 16), 0x15161718u);
  EXPECT_EQ(Bytes(r.begin() + 20, r.begin() + 28), rr);
  EXPECT_EQ(Bytes(r.begin() + 28, r.begin() + 32), (Bytes{0x9D, 204, 0, 4}));
  EXPECT_EQ(std::string(r.begin() + 36, r.begin() + 40), "quor");
  EXPECT_EQ(Get32(r, 40), 0x80000000u);
  EXPECT_EQ(Get32(r, 44), 0u);

  // Payload-type override from the remote map: the marker stays, RTCP is
  // left alone.
  rig.entry.data_epid = 0;
  rig.entry.fb_epid = 0;
  mnet_map_set_t map{};
  map.num = 1;
  map.map[0][0] = 8;
  map.map[0][1] = 18;
  ASSERT_EQ(packetizer_set_send_remote_ptset(rig.pz, &map), 0);
  ASSERT_EQ(rig.Send(Rtp(3, 0xAB, 8, 40, true)), 0);
  EXPECT_EQ(rig.sent.at(4)[1], 0x80 | 18);
  ASSERT_EQ(rig.Send(Rtp(4, 0xAB, 8, 40, false)), 0);
  EXPECT_EQ(rig.sent.at(5)[1], 18);
  const Bytes sr = {0x80, 200, 0, 1, 0, 0, 0, 0xAB};
  ASSERT_EQ(rig.Send(sr), 0);
  EXPECT_EQ(rig.sent.at(6), sr);

  // The frame-end mark: video packets with the marker bit only.
  struct Mark {
    u32 pt;
    bool marker;
    u32 mark;
  };
  for (const Mark& m : {Mark{34, true, 3}, Mark{34, false, 0}, Mark{8, true, 0}}) {
    Rig v(m.pt, true);
    ASSERT_EQ(v.Send(Rtp(1, 1, static_cast<u8>(m.pt), 60, m.marker)), 0);
    EXPECT_EQ(v.last_frame_end, m.mark) << m.pt << " " << m.marker;
  }
}

TEST_F(LegacyZrt, SendRefusalsAndHooks) {
  Rig rig(34, true);
  ASSERT_NE(rig.pz, nullptr);
  EXPECT_EQ(rig.Send(Bytes(12, 0x40)), MNET_ENOTSUPP);  // version 1
  EXPECT_EQ(rig.Send(Rtp(1, 1, 34, 1501)), MNET_EINVAL);
  EXPECT_EQ(rig.Send(Bytes{0x80, 34, 0, 1}), MNET_ENOTSUPP);  // shorter than an RTP header
  EXPECT_TRUE(rig.sent.empty());
  // The send callback's result comes back.
  rig.send_result = MNET_ENOTINITED;
  EXPECT_EQ(rig.Send(Rtp(2, 1, 34)), MNET_ENOTINITED);
  rig.send_result = 0;
  // Without a send callback: -1.
  ASSERT_EQ(packetizer_set_sendto_cb(rig.pz, nullptr, nullptr), 0);
  EXPECT_EQ(rig.Send(Rtp(3, 1, 34)), MNET_ERROR);
}

// ---- protection ---------------------------------------------------------------------------------

struct CryptCase {
  const char* name;
  u8 pkt_type;
};

mnet_crypt_channel_cfg_t CryptCfg(u8 pkt_type, BOOL32 send, Bytes* key) {
  mnet_crypt_channel_cfg_t cfg{};
  cfg.init = TRUE;
  cfg.send = send;
  mnet_crypt_stream_cfg_t& s = cfg.rtp;
  s.pkt_type = pkt_type;
  s.key.key_type = MNET_CRYPT_KEY_STATIC;
  s.key.key = key->data();
  s.key.key_len = static_cast<u16>(key->size());
  s.key.handle = 21;
  if (pkt_type == MNET_CRYPT_PKT_SRTP) {
    s.cip_algo.algo_type = MNET_CRYPT_ALGORITHM_AES_CM;
    s.auth_algo.algo_type = MNET_CRYPT_ALGORITHM_HMAC_SHA1;
    s.cip_key_len = 16;
    s.auth_key_len = 20;
    s.auth_tag_len = 80;
    cfg.rtcp = s;
    cfg.rtcpfb = s;
  } else {
    s.cip_algo.algo_type = MNET_CRYPT_ALGORITHM_AES_CBC;
    cfg.rtcp = s;
  }
  return cfg;
}

TEST_F(LegacyZrt, ProtectedSendAndReceiveRoundTrip) {
  for (const CryptCase& c : {CryptCase{"srtp", MNET_CRYPT_PKT_SRTP}, CryptCase{"h235", MNET_CRYPT_PKT_H235}}) {
    SCOPED_TRACE(c.name);
    Bytes key(c.pkt_type == MNET_CRYPT_PKT_SRTP ? 30 : 16);
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<u8>(0x30 + i);
    Rig tx(8, true);
    Rig rx(8, false);
    ASSERT_TRUE(tx.pz && rx.pz);
    mnet_crypt_channel_cfg_t tcfg = CryptCfg(c.pkt_type, TRUE, &key);
    mnet_crypt_channel_cfg_t rcfg = CryptCfg(c.pkt_type, FALSE, &key);
    ASSERT_EQ(packetizer_enable_send_crypt(tx.pz, TRUE, &tcfg), 0);
    ASSERT_EQ(packetizer_enable_recv_crypt(rx.pz, TRUE, &rcfg), 0);
    ASSERT_EQ(packetizer_enable_strip_rtp_ex(tx.pz, TRUE), 0);  // the bytes as the media layer made them
    ASSERT_EQ(packetizer_start_send(tx.pz), 0);
    ASSERT_EQ(packetizer_start_recv(rx.pz), 0);

    std::vector<Bytes> plain;
    for (u16 seq = 1; seq <= 3; ++seq) plain.push_back(Rtp(seq, 0x5A5A, 8, 160));
    plain.push_back(Rr(0x5A5A, {{0x77, 0, 0, 0}}));
    plain.push_back(Rtp(4, 0x5A5A, 34, 300));  // another kind, once the audio fell quiet: the receiver switches
    for (const Bytes& p : plain) ASSERT_EQ(tx.Send(p), 0);
    ASSERT_EQ(tx.sent.size(), plain.size());
    for (size_t i = 0; i < 3; ++i) {
      // The header stays readable (H.235 pads to its cipher block), the
      // payload does not.
      EXPECT_EQ(tx.sent[i][0] & ~0x20, plain[i][0]);
      EXPECT_EQ(Bytes(tx.sent[i].begin() + 1, tx.sent[i].begin() + 12), Bytes(plain[i].begin() + 1, plain[i].begin() + 12));
      EXPECT_NE(Bytes(tx.sent[i].begin() + 12, tx.sent[i].begin() + 44), Bytes(plain[i].begin() + 12, plain[i].begin() + 44));
    }
    // Over a loopback UDP hop, as the adapter would carry them.
    transport_test_util::Peer out;
    transport_test_util::Peer in;
    u64 arrival_us = 1000000;
    for (size_t i = 0; i < tx.sent.size(); ++i) {
      const Bytes& w = tx.sent[i];
      ASSERT_TRUE(out.SendTo(in.addr(), w));
      const Bytes got = in.Recv();
      ASSERT_EQ(got, w);
      if (i + 1 == tx.sent.size()) arrival_us += 1000000;
      EXPECT_EQ(rx.Recv(got, arrival_us), 0);
    }
    ASSERT_EQ(rx.delivered.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(rx.delivered[i], plain[i]) << i;
    EXPECT_TRUE(rx.IsZrt());
    EXPECT_EQ(rx.Zrt()->recv_ptype, 34u);

    if (c.pkt_type == MNET_CRYPT_PKT_SRTP) {
      // A tampered packet is refused and not delivered.
      ASSERT_EQ(tx.Send(Rtp(5, 0x5A5A, 34, 160)), 0);
      Bytes bad = tx.sent.back();
      bad[40] ^= 0x01;
      EXPECT_NE(rx.Recv(bad, arrival_us), 0);
      EXPECT_EQ(rx.delivered.size(), plain.size());
      EXPECT_NE(log_.Take().find("decrypt for rtp callback failed"), std::string::npos);
    }
  }
}

// ---- receive ------------------------------------------------------------------------------------

TEST_F(LegacyZrt, ReceiveRefusals) {
  Rig rig(8, false);
  ASSERT_NE(rig.pz, nullptr);
  // Not started: -2 without a line.
  EXPECT_EQ(rig.Recv(Rtp(1, 1, 8)), MNET_ENOTINITED);
  ASSERT_EQ(packetizer_start_recv(rig.pz), 0);
  log_.Take();
  struct Case {
    Bytes bytes;
    s32 result;
    const char* line;
  };
  const Case cases[] = {
      {Bytes(12, 0x40), MNET_ENOTSUPP, "received invalid rtp_rtcp packet!(length=12)"},
      {{0x00, 0x60, 0x00}, MNET_ENOTSUPP, "received invalid rtp_rtcp packet!(length=3)"},  // no room for a header
      {{0x80, 8, 0, 1, 0, 0, 0, 0}, MNET_ENOTSUPP, "received invalid rtp_rtcp packet!(length=8)"},
      {Rtp(2, 1, 8, 1501), MNET_EINVAL, nullptr},
      {Rtp(3, 1, ALFEC_REPAIR_PT), 0, nullptr},  // a repair packet is dropped quietly
      {Rtp(4, 1, 109), 0, nullptr},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(rig.Recv(cases[i].bytes), cases[i].result) << i;
    const std::string text = log_.Take();
    if (cases[i].line) {
      EXPECT_NE(text.find(cases[i].line), std::string::npos) << i << text;
    }
  }
  EXPECT_TRUE(rig.delivered.empty());
  EXPECT_TRUE(rig.IsZrt());
  // Without a receive callback: -2.
  ASSERT_EQ(packetizer_set_recvto_cb(rig.pz, nullptr, nullptr), 0);
  EXPECT_EQ(rig.Recv(Rtp(5, 1, 8)), MNET_ENOTINITED);
}

// The legacy video stack's XOR groups (107: every packet of a frame once
// its FEC is on) and RS parity (127 with the stream's SSRC) are the
// receive media's to repair from: they reach it and move nothing. On an
// audio stream 107 stays dropped.
TEST_F(LegacyZrt, FecPacketsOfTheLegacyVideoStreamReachTheMedia) {
  Rig rig(34, false);
  ASSERT_NE(rig.pz, nullptr);
  ASSERT_EQ(packetizer_start_recv(rig.pz), 0);
  void* first = rig.pz->impl;
  const Bytes media = Rtp(1, 0x55, 34, 400, true);
  const Bytes xor_unit = Rtp(2, 0x55, 107, 600);
  const Bytes rs_parity = Rtp(900, 0x55, 127, 620);
  ASSERT_EQ(rig.Recv(media), 0);
  ASSERT_EQ(rig.Recv(xor_unit), 0);
  ASSERT_EQ(rig.Recv(rs_parity), 0);
  ASSERT_EQ(rig.Recv(Rtp(3, 0x55, 34)), 0);
  EXPECT_EQ(rig.pz->impl, first);
  EXPECT_EQ(rig.Zrt()->recv_ptype, 34u);
  EXPECT_EQ(rig.pz->cfg.media_type, 34u);
  ASSERT_EQ(rig.delivered.size(), 4u);
  EXPECT_EQ(rig.delivered[1], xor_unit);
  EXPECT_EQ(rig.delivered[2], rs_parity);
  EXPECT_EQ(log_.Take().find("switch recv rtp impl"), std::string::npos);

  Rig audio(8, false);
  ASSERT_NE(audio.pz, nullptr);
  ASSERT_EQ(packetizer_start_recv(audio.pz), 0);
  ASSERT_EQ(audio.Recv(Rtp(1, 0x66, 8)), 0);
  ASSERT_EQ(audio.Recv(Rtp(2, 0x66, 107)), 0);
  EXPECT_EQ(audio.delivered.size(), 1u);
  EXPECT_TRUE(audio.IsZrt());
}

// RS parity (127) from another source is not the stream's: while the
// stream plays it is dropped; once the stream fell quiet the receive
// packetizer moves to the engine-channel implementation, whose stream check
// builds its stack; the entry's lock is free again afterwards.
TEST_F(LegacyZrt, ForeignRsParityMovesTheStreamToTheEngineChannel) {
  Rig rig(34, false);
  ASSERT_NE(rig.pz, nullptr);
  ASSERT_EQ(packetizer_start_recv(rig.pz), 0);
  ASSERT_EQ(rig.Recv(Rtp(1, 0x55, 34, 400, true), 1000000), 0);
  EXPECT_TRUE(rig.IsZrt());
  EXPECT_EQ(rig.Recv(Rtp(900, 0x99, 127, 620), 1500000), 0);
  EXPECT_TRUE(rig.IsZrt());
  EXPECT_EQ(rig.delivered.size(), 1u);
  (void)rig.Recv(Rtp(901, 0x99, 127, 620), 2000000);
  EXPECT_EQ(rig.pz->ops.recv, webrtc_rtp_recv);
  EXPECT_EQ(rig.entry.recv_ptype, 127u);
  ASSERT_EQ(mnet_os_rwlock_trywrlock(rig.entry.lock), 0);
  EXPECT_EQ(mnet_os_rwlock_unlock(rig.entry.lock), 0);
  EXPECT_NE(log_.Take().find("switch recv rtp impl: h=21 pt(old=34 new=127)"), std::string::npos);
}

TEST_F(LegacyZrt, LossCountingAcrossSequenceWraps) {
  struct Case {
    std::vector<u16> seqs;
    u64 counted;
    s32 lost;
  };
  const Case cases[] = {
      {{100, 103, 102}, 2, 2},      // a late packet is neither counted nor stored
      {{65534, 65535, 1}, 3, 1},    // across the wrap, 0 missing
      {{65535, 0, 2}, 3, 1},        // sequence 0 is a number like any other
      {{0, 2, 1}, 2, 1},
      {{7, 7, 6}, 1, 0},            // repeated and older
      {{1, 32769}, 1, 0},           // half the space away counts as older
      {{40000, 7000}, 2, 32535},    // just under half the space: newer
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    Rig rig(8, false);
    ASSERT_EQ(packetizer_start_recv(rig.pz), 0);
    u64 t = 1000000;
    for (u16 s : cases[i].seqs) EXPECT_EQ(rig.Recv(Rtp(s, 0x42, 8), t += 20000), 0);
    mnet_pktz_statis_t st{};
    ASSERT_EQ(packetizer_get_recv_data_statis(rig.pz, &st), 0);
    EXPECT_EQ(st.count, cases[i].counted) << i;
    EXPECT_EQ(st.lost, cases[i].lost) << i;
    EXPECT_EQ(st.bytes, 172u * cases[i].counted) << i;
    EXPECT_EQ(st.last_time, t) << i;
    EXPECT_EQ(rig.delivered.size(), cases[i].seqs.size()) << i;  // every packet still goes up
  }
}

TEST_F(LegacyZrt, NetworkStatusFromOurOwnReport) {
  Rig rig(8, false);
  ASSERT_EQ(packetizer_start_recv(rig.pz), 0);
  ASSERT_EQ(rig.Recv(Rtp(1, 0xBEEF, 8)), 0);  // learns the remote SSRC
  // Our report on its way out: the block about the remote stream is read.
  ASSERT_EQ(packetizer_enable_strip_rtp_ex(rig.pz, TRUE), 0);
  ASSERT_EQ(rig.Send(Rr(0x1, {{0x999, 200, 7, 1}, {0xBEEF, 1, 0x123456, 77}})), 0);
  mnet_network_status_t st{};
  st.rtt = 12345;
  ASSERT_EQ(packetizer_get_recv_network_status(rig.pz, &st), 0);
  EXPECT_EQ(st.loss, 1);  // 1 * 100 / 255 is 0, raised to 1
  EXPECT_EQ(st.cum_lost, 0x123456u);
  EXPECT_EQ(st.jitter, 77u);
  EXPECT_EQ(st.rtt, 12345u);  // left as it was
  ASSERT_EQ(rig.Send(Rr(0x1, {{0xBEEF, 128, 9, 5}})), 0);
  ASSERT_EQ(packetizer_get_recv_network_status(rig.pz, &st), 0);
  EXPECT_EQ(st.loss, 50);
  // A report whose count claims more blocks than it holds is read only as
  // far as its length goes.
  Bytes lying = Rr(0x1, {{0xBEEF, 255, 1, 1}});
  lying[0] = 0x80 | 31;
  ASSERT_EQ(rig.Send(lying), 0);
  ASSERT_EQ(packetizer_get_recv_network_status(rig.pz, &st), 0);
  EXPECT_EQ(st.loss, 100);
  ASSERT_EQ(packetizer_reset_recv(rig.pz), 0);
  ASSERT_EQ(packetizer_get_recv_network_status(rig.pz, &st), 0);
  EXPECT_EQ(st.loss, 0);
  EXPECT_EQ(rig.Zrt()->recv_ptype, 255u);
  EXPECT_EQ(rig.Zrt()->last_ptype, 8u);
}

// ---- key-frame feedback --------------------------------------------------------------------

TEST_F(LegacyZrt, FirAndPliBytesReadByTshark) {
  Rig rig(34, false);
  ASSERT_NE(rig.pz, nullptr);
  ASSERT_EQ(packetizer_start_recv(rig.pz), 0);
  u32 local = 0x0A0B0C0D;
  ASSERT_EQ(packetizer_set_sourceid(rig.pz, reinterpret_cast<char*>(&local), 4), 0);
  ASSERT_EQ(rig.Recv(Rtp(1, 0xBEEF0001, 34)), 0);
  ASSERT_EQ(packetizer_enable_strip_rtp_ex(rig.pz, TRUE), 0);

  ASSERT_EQ(packetizer_request_keyframe(rig.pz), 0);               // FIR, sequence 0
  legacy_util::ClockUs() += 400000;
  EXPECT_EQ(packetizer_request_keyframe(rig.pz), MNET_PKTZ_ERATELIMIT);  // within the request period
  legacy_util::ClockUs() += 1000000;
  ASSERT_EQ(packetizer_request_keyframe(rig.pz), 0);               // FIR, sequence 1
  ASSERT_EQ(packetizer_set_keyframe_request_type(rig.pz, 2), 0);
  legacy_util::ClockUs() += 1100000;
  ASSERT_EQ(packetizer_request_keyframe(rig.pz), 0);               // PLI
  EXPECT_EQ(rig.Zrt()->fir_seq, 3);
  ASSERT_EQ(rig.sent.size(), 3u);
  EXPECT_EQ(rig.sent[0].size(), 20u);
  EXPECT_EQ(rig.sent[2].size(), 12u);
  for (u32 f : rig.sent_flags) EXPECT_NE(f & MNET_PKT_FLAG_RTCP_PKT, 0u);

  rtpsend_pcap::PcapWriter pcap;
  for (const Bytes& b : rig.sent) pcap.Add(b.data(), b.size(), 5005);
  const rtpsend_pcap::TsharkRun run = rtpsend_pcap::RunTshark(
      pcap, {"-d", "udp.port==5005,rtcp", "-T", "fields", "-E", "separator=,", "-e", "rtcp.version", "-e", "rtcp.pt",
             "-e", "rtcp.psfb.fmt", "-e", "rtcp.length", "-e", "rtcp.senderssrc", "-e", "rtcp.mediassrc", "-e",
             "rtcp.psfb.fir.fci.ssrc", "-e", "rtcp.psfb.fir.fci.csn", "-e", "_ws.expert"});
  ASSERT_EQ(run.spawn_error, 0) << "tshark did not start";
  ASSERT_TRUE(run.ok()) << run.stderr_text;
  EXPECT_EQ(run.stdout_text,
            "2,206,4,4,0x0a0b0c0d,0x00000000,0xbeef0001,0,\n"
            "2,206,4,4,0x0a0b0c0d,0x00000000,0xbeef0001,1,\n"
            "2,206,1,2,0x0a0b0c0d,0xbeef0001,,,\n");
}

TEST_F(LegacyZrt, KeyFrameRequestsReceivedBySender) {
  Rig rig(34, true);
  ASSERT_NE(rig.pz, nullptr);
  ASSERT_EQ(packetizer_start_send(rig.pz), 0);
  u32 local = 0x1234;
  ASSERT_EQ(packetizer_set_sourceid(rig.pz, reinterpret_cast<char*>(&local), 4), 0);
  int calls = 0;
  ASSERT_EQ(packetizer_set_keyframe_request_cb(
                rig.pz, [](void* ctx) { ++*static_cast<int*>(ctx); }, &calls),
            0);
  struct Case {
    Bytes bytes;
    int calls;
  };
  const Case cases[] = {
      {Psfb(1, 0xFEED, 0), 1},               // PLI, media SSRC 0
      {Psfb(4, 0xFEED, 0, 0x1234, 7), 2},    // FIR for our SSRC
      {Psfb(1, 0xFEED, 0x999), 2},           // PLI for another stream: logged only
      {Psfb(4, 0xFEED, 0, 0x999, 8), 2},
      {Psfb(1, 0xFEED, 0x1234), 3},          // PLI for our SSRC
      {Psfb(15, 0xFEED, 0x1234), 3},         // another format
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    legacy_util::ClockUs() += 1000000;  // past the response period each time
    EXPECT_EQ(rig.Recv(cases[i].bytes), 0) << i;
    EXPECT_EQ(calls, cases[i].calls) << i;
  }
  EXPECT_EQ(rig.delivered.size(), std::size(cases));
  EXPECT_NE(log_.Take().find("[h=21] other keyframe request received!!!"), std::string::npos);
}

// ---- switches -----------------------------------------------------------------------------------

TEST_F(LegacyZrt, SendPayloadTypeSwitchesByKind) {
  Rig rig(8, true);
  ASSERT_NE(rig.pz, nullptr);
  const char cname[] = "alice@example";
  ASSERT_EQ(packetizer_set_avsync_id(rig.pz, const_cast<char*>(cname), static_cast<s32>(sizeof(cname) - 1)), 0);
  ASSERT_EQ(packetizer_start_send(rig.pz), 0);
  void* first = rig.pz->impl;

  // Audio to audio stays.
  ASSERT_EQ(packetizer_set_send_ptype(rig.pz, 18, 13), 0);
  EXPECT_EQ(rig.pz->impl, first);
  EXPECT_EQ(rig.Zrt()->send_ptype, 18u);
  EXPECT_EQ(rig.Zrt()->send_nptype, 13u);
  EXPECT_EQ(rig.pz->cfg.media_type, 18u);
  log_.Take();

  // Audio to video: a new instance of the implementation that serves 34,
  // started and named as the old one was.
  ASSERT_EQ(packetizer_set_send_ptype(rig.pz, 34, 255), 0);
  ASSERT_TRUE(rig.IsZrt());
  EXPECT_NE(rig.pz->impl, first);
  EXPECT_EQ(rig.Zrt()->send_ptype, 34u);
  EXPECT_EQ(rig.Zrt()->send_enabled, TRUE);
  EXPECT_STREQ(rig.Zrt()->cname, cname);
  EXPECT_EQ(rig.pz->cfg.media_type, 34u);
  EXPECT_EQ(rig.pz->running, 1);
  std::string text = log_.Take();
  EXPECT_NE(text.find("switch send rtp impl: h=21 pt(old=18 new=34)"), std::string::npos) << text;
  EXPECT_NE(text.find("delete rtp instance: type=zrt h=21"), std::string::npos) << text;
  ASSERT_EQ(rig.Send(Rtp(1, 9, 34, 100, true)), 0);
  EXPECT_EQ(rig.last_frame_end, 3u);

  // A type nobody serves leaves the instance as it was.
  void* second = rig.pz->impl;
  EXPECT_EQ(packetizer_set_send_ptype(rig.pz, 50, 255), MNET_ENOTSUPP);
  EXPECT_EQ(rig.pz->impl, second);
  EXPECT_EQ(rig.pz->cfg.media_type, 34u);
  EXPECT_NE(log_.Take().find("create new instance fail -6"), std::string::npos);

  // Video to a type the engine-channel implementation serves.
  Rig idle(34, true);
  ASSERT_EQ(packetizer_set_send_ptype(idle.pz, 106, 255), 0);
  EXPECT_EQ(idle.pz->ops.recv, webrtc_rtp_recv);
  EXPECT_EQ(idle.pz->cfg.media_type, 106u);
}

TEST_F(LegacyZrt, ReceivedPayloadTypeSwitchesByKind) {
  Rig rig(8, false);
  ASSERT_NE(rig.pz, nullptr);
  ASSERT_EQ(packetizer_start_recv(rig.pz), 0);
  int seen = 0;
  rig.entry.recv_packet_ctx = &seen;
  rig.entry.recv_packet_cb = [](void* ctx, u8*, s32*) -> s32 {
    ++*static_cast<int*>(ctx);
    return 0;
  };
  void* first = rig.pz->impl;
  ASSERT_EQ(rig.Recv(Rtp(1, 0x77, 18)), 0);  // same kind
  EXPECT_EQ(rig.pz->impl, first);
  EXPECT_EQ(rig.Zrt()->recv_ptype, 18u);
  EXPECT_EQ(rig.entry.recv_ptype, 18u);

  const Bytes video = Rtp(2, 0x77, 34, 500, true);
  ASSERT_EQ(rig.Recv(video, 2000000), 0);  // the audio fell quiet a second ago
  ASSERT_TRUE(rig.IsZrt());
  EXPECT_NE(rig.pz->impl, first);
  EXPECT_EQ(rig.Zrt()->recv_ptype, 34u);
  EXPECT_EQ(rig.Zrt()->recv_enabled, TRUE);
  EXPECT_EQ(rig.pz->cfg.media_type, 34u);
  EXPECT_EQ(rig.entry.recv_ptype, 34u);
  ASSERT_EQ(rig.delivered.size(), 2u);
  EXPECT_EQ(rig.delivered[1], video);  // the new instance delivered it
  EXPECT_EQ(seen, 2);                  // the application saw it once
  mnet_pktz_statis_t st{};
  ASSERT_EQ(packetizer_get_recv_data_statis(rig.pz, &st), 0);
  EXPECT_EQ(st.count, 2u);  // counted once across the switch
  ASSERT_EQ(rig.Recv(Rtp(5, 0x77, 34), 2000000), 0);
  ASSERT_EQ(packetizer_get_recv_data_statis(rig.pz, &st), 0);
  EXPECT_EQ(st.count, 3u);
  EXPECT_EQ(st.lost, 2);  // 3 and 4 missing, seen by the new record
  EXPECT_NE(log_.Take().find("switch recv rtp impl: h=21 pt(old=18 new=34)"), std::string::npos);

  // At most five switches in the second after a window's first: runs of
  // video that move the playing audio stream, each answered by a packet of
  // the configured audio type, which takes it back at once.
  Rig flip(8, false);
  ASSERT_EQ(packetizer_start_recv(flip.pz), 0);
  const u64 t0 = 30000000;
  u16 seq = 10;
  u64 at = t0;
  ASSERT_EQ(flip.Recv(Rtp(seq++, 0x88, 8), t0), 0);  // the audio plays
  for (int i = 0; i < 5; ++i) {
    const int packets = i % 2 == 0 ? 16 : 1;
    for (int k = 0; k < packets; ++k) {
      EXPECT_EQ(flip.Recv(Rtp(seq++, 0x88, i % 2 == 0 ? 34 : 8), at += 1000), 0) << i << "/" << k;
      if (i % 2 == 0 && k + 1 < packets) {
        EXPECT_EQ(flip.Zrt()->recv_ptype, 8u) << "not moved before the run's last";
      }
    }
    EXPECT_EQ(flip.Zrt()->recv_ptype, i % 2 == 0 ? 34u : 8u) << i;
  }
  EXPECT_EQ(flip.Recv(Rtp(seq++, 0x88, 8), t0 + 900000), MNET_PKTZ_ERATELIMIT);
  EXPECT_EQ(flip.Zrt()->recv_ptype, 34u);
  EXPECT_NE(log_.Take().find("Switch channel limited (ssrc=0x88 pt=8)"), std::string::npos);
  EXPECT_EQ(flip.Recv(Rtp(seq++, 0x88, 8), t0 + 1100000), 0);  // a new window (the first switch came at t0 + 16 ms)
  EXPECT_EQ(flip.Zrt()->recv_ptype, 8u);
  EXPECT_EQ(flip.delivered.size(), 7u);  // the first, each run's last, the two in between, the last
}

// Starts a receiving legacy video rig (type 97) and plays five packets of its
// stream (SSRC 0x55: XOR groups and one RS parity, sequence numbers 1 to 5),
// 10 ms apart from *now on; *now is the last one's time.
void StartPlaying(Rig& rig, u64* now) {
  ASSERT_NE(rig.pz, nullptr);
  ASSERT_EQ(packetizer_start_recv(rig.pz), 0);
  for (u16 seq = 1; seq <= 5; ++seq) ASSERT_EQ(rig.Recv(Rtp(seq, 0x55, seq == 3 ? 127 : 107), *now += 10000), 0);
  ASSERT_EQ(rig.delivered.size(), 5u);
}

// A legacy video receiver (97, its stream carried in XOR groups of 107 with
// RS parity of 127, from SSRC 0x55, a packet every 10 ms) and what other
// packets do to it while it plays: one stray or forged packet of another
// type or from another source is dropped and moves nothing; sixteen in a
// row (a sender that changed its codec or its source) move the stream; a
// stream that fell quiet a second moves at once; and media of the
// configured type always takes the stream back.
TEST_F(LegacyZrt, APlayingStreamMovesOnlyForARunOrOnceQuiet) {
  struct Hostile {
    u32 ssrc;
    u8 pt;
    int count;       // in a row, sequence numbers rising
    u64 quiet_us;    // the stream's silence before them
  };
  struct Case {
    const char* name;
    std::vector<Hostile> hostile;
    size_t delivered;  // of the hostile packets
    u32 recv_ptype;    // after them
    bool zrt;
    u32 remote_ssrc;
    bool stream_after;  // the stream's next packets are delivered
  };
  const Case cases[] = {
      {"one packet of legacy audio", {{0x55, 96, 1, 0}}, 0, 97, true, 0x55, true},
      {"one packet of another legacy video type", {{0x55, 34, 1, 0}}, 0, 97, true, 0x55, true},
      {"one packet of engine video", {{0x55, 106, 1, 0}}, 0, 97, true, 0x55, true},
      {"RS parity from another source", {{0x99, 127, 1, 0}}, 0, 97, true, 0x55, true},
      {"six sources, the stream's types",
       {{0x56, 107, 1, 0}, {0x57, 107, 1, 0}, {0x58, 97, 1, 0}, {0x59, 107, 1, 0}, {0x5A, 107, 1, 0}, {0x5B, 107, 1, 0},
        {0x55, 127, 1, 0}},
       1, 97, true, 0x55, true},
      {"fifteen of another video type", {{0x55, 34, 15, 0}}, 0, 97, true, 0x55, true},
      {"sixteen of another video type", {{0x55, 34, 16, 0}}, 1, 34, true, 0x55, true},
      {"sixteen from another source", {{0x77, 107, 16, 0}}, 1, 97, true, 0x77, false},
      {"sixteen of legacy audio, the stream's groups take it back", {{0x55, 96, 16, 0}}, 1, 96, true, 0x55, true},
      {"another video type once the stream is quiet", {{0x55, 34, 1, 1000000}}, 1, 34, true, 0x55, true},
      {"another source once the stream is quiet", {{0x77, 107, 1, 1000000}}, 1, 97, true, 0x77, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(97, false);
    u64 now = 1000000;
    ASSERT_NO_FATAL_FAILURE(StartPlaying(rig, &now));
    u16 seq = 6;
    u16 hseq = 200;
    for (const Hostile& h : c.hostile) {
      now += h.quiet_us;
      for (int i = 0; i < h.count; ++i) (void)rig.Recv(Rtp(hseq++, h.ssrc, h.pt), now += 100);
    }
    EXPECT_EQ(rig.delivered.size() - 5, c.delivered);
    if (c.zrt) {
      ASSERT_TRUE(rig.IsZrt());
      EXPECT_EQ(rig.Zrt()->recv_ptype, c.recv_ptype);
      EXPECT_EQ(rig.Zrt()->remote_ssrc, c.remote_ssrc);
    }
    const size_t before = rig.delivered.size();
    for (int i = 0; i < 3; ++i, ++seq) (void)rig.Recv(Rtp(seq, 0x55, 107), now += 10000);
    EXPECT_EQ(rig.delivered.size() - before, c.stream_after ? 3u : 0u);
    ASSERT_TRUE(rig.IsZrt());
    // A packet of the configured type takes the stream back whatever came.
    (void)rig.Recv(Rtp(seq++, 0x55, 97), now += 10000);
    ASSERT_TRUE(rig.IsZrt());
    EXPECT_EQ(rig.Zrt()->recv_ptype, 97u);
  }
}

// A run of engine video moves a playing legacy video stream to the engine
// packetizer, which then serves the run's late packets; the stream's own
// XOR groups take it back to the configured type (the entry's receive type
// with it, which the media follows), and late packets of the run that come
// after that are stray ones: they move nothing and the stream plays on.
TEST_F(LegacyZrt, AStreamMovedByARunOfEngineVideoComesBackOnItsOwnPackets) {
  Rig rig(97, false);
  u64 now = 1000000;
  ASSERT_NO_FATAL_FAILURE(StartPlaying(rig, &now));
  u16 forged = 6;
  for (int i = 0; i < 16; ++i) (void)rig.Recv(Rtp(forged++, 0x55, 106), now += 100);
  EXPECT_FALSE(rig.IsZrt());
  EXPECT_EQ(rig.entry.recv_ptype, 106u);
  (void)rig.Recv(Rtp(forged++, 0x55, 106), now += 100);
  EXPECT_FALSE(rig.IsZrt());

  const size_t before = rig.delivered.size();
  u16 seq = 6;
  (void)rig.Recv(Rtp(seq++, 0x55, 107), now += 10000);
  ASSERT_TRUE(rig.IsZrt());
  EXPECT_EQ(rig.Zrt()->recv_ptype, 97u);
  EXPECT_EQ(rig.entry.recv_ptype, 97u);
  for (int i = 0; i < 3; ++i) (void)rig.Recv(Rtp(forged++, 0x55, 106), now += 100);
  for (int i = 0; i < 3; ++i) (void)rig.Recv(Rtp(seq++, 0x55, 107), now += 10000);
  ASSERT_TRUE(rig.IsZrt());
  EXPECT_EQ(rig.delivered.size() - before, 4u);
  EXPECT_EQ(rig.entry.recv_ptype, 97u);
}

// Under SRTP only packets that authenticate count towards a run: twenty
// forged copies relabelled to legacy audio are refused and move nothing
// (the stream is not handed to another implementation on a packet nobody
// verified), while sixteen genuine ones of a new video type move the
// stream.
TEST_F(LegacyZrt, UnderSrtpOnlyAuthenticPacketsMoveAPlayingStream) {
  Bytes key(30);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<u8>(0x61 + i);
  Rig tx(97, true);
  Rig rx(97, false);
  ASSERT_TRUE(tx.pz && rx.pz);
  mnet_crypt_channel_cfg_t tcfg = CryptCfg(MNET_CRYPT_PKT_SRTP, TRUE, &key);
  mnet_crypt_channel_cfg_t rcfg = CryptCfg(MNET_CRYPT_PKT_SRTP, FALSE, &key);
  ASSERT_EQ(packetizer_enable_send_crypt(tx.pz, TRUE, &tcfg), 0);
  ASSERT_EQ(packetizer_enable_recv_crypt(rx.pz, TRUE, &rcfg), 0);
  ASSERT_EQ(packetizer_enable_strip_rtp_ex(tx.pz, TRUE), 0);
  ASSERT_EQ(packetizer_start_send(tx.pz), 0);
  ASSERT_EQ(packetizer_start_recv(rx.pz), 0);
  u64 now = 1000000;
  u16 seq = 1;
  auto genuine = [&](u8 pt) {
    EXPECT_EQ(tx.Send(Rtp(seq++, 0x55, pt, 300)), 0);
    return rx.Recv(tx.sent.back(), now += 1000);
  };
  for (int i = 0; i < 5; ++i) ASSERT_EQ(genuine(107), 0);
  const Bytes latest = tx.sent.back();
  for (u16 i = 1; i <= 20; ++i) {
    Bytes forged = latest;
    forged[1] = static_cast<u8>((forged[1] & 0x80) | 96);
    forged[3] = static_cast<u8>(forged[3] + i);
    EXPECT_NE(rx.Recv(forged, now += 100), 0) << i;
  }
  EXPECT_EQ(rx.delivered.size(), 5u);
  ASSERT_TRUE(rx.IsZrt());
  EXPECT_EQ(rx.Zrt()->recv_ptype, 97u);
  ASSERT_EQ(genuine(107), 0);
  EXPECT_EQ(rx.delivered.size(), 6u);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(genuine(34), 0) << i;
  EXPECT_EQ(rx.delivered.size(), 7u);  // the run's last
  EXPECT_EQ(rx.Zrt()->recv_ptype, 34u);
  EXPECT_NE(log_.Take().find("decrypt for rtp callback failed"), std::string::npos);
}

TEST_F(LegacyZrt, SettersAndDump) {
  Rig rig(8, false);
  ASSERT_NE(rig.pz, nullptr);
  // Receive payload types: an unsupported type is ignored until a packet
  // switches; neither below 128 is refused; a library type is stored.
  EXPECT_EQ(packetizer_set_recv_ptype(rig.pz, 106, 255), 0);
  EXPECT_NE(log_.Take().find("Ignore unsupported ptype 106"), std::string::npos);
  EXPECT_EQ(packetizer_set_recv_ptype(rig.pz, 200, 300), MNET_EINVAL);
  EXPECT_EQ(packetizer_set_recv_ptype(rig.pz, 18, 13), 0);
  u32 pt = 0, npt = 0;
  ASSERT_EQ(packetizer_get_recv_ptype(rig.pz, &pt, &npt), 0);
  EXPECT_EQ(pt, 18u);
  EXPECT_EQ(npt, 13u);
  // RTX and source ids.
  u32 rtx = 0xABCDEF01;
  mnet_pkt_rtx_cfg_t cfg{reinterpret_cast<u8*>(&rtx), 3, 97};
  EXPECT_EQ(packetizer_set_rtx(rig.pz, &cfg), MNET_EINVAL);
  cfg.len = 4;
  EXPECT_EQ(packetizer_set_rtx(rig.pz, &cfg), 0);
  u32 back = 0;
  mnet_pkt_rtx_cfg_t out{reinterpret_cast<u8*>(&back), 8, 0};
  ASSERT_EQ(packetizer_get_rtx(rig.pz, &out), 0);
  EXPECT_EQ(back, rtx);
  EXPECT_EQ(out.word, 97u);
  EXPECT_EQ(out.len, 4);
  u32 id = 0x55667788;
  ASSERT_EQ(packetizer_set_remote_sourceid(rig.pz, reinterpret_cast<char*>(&id), 4), 0);
  char buf[4];
  s32 len = 3;
  EXPECT_EQ(packetizer_get_remote_sourceid(rig.pz, buf, &len), MNET_EINVAL);
  len = 4;
  ASSERT_EQ(packetizer_get_remote_sourceid(rig.pz, buf, &len), 0);
  EXPECT_EQ(std::memcmp(buf, &id, 4), 0);
  // An A/V sync id of 300 bytes keeps its first 255.
  const std::string long_id(300, 'q');
  ASSERT_EQ(packetizer_set_avsync_id(rig.pz, const_cast<char*>(long_id.data()), 300), 0);
  EXPECT_EQ(std::string(rig.Zrt()->cname), std::string(255, 'q'));

  mnet_log_set_print_dst(MNET_LOG_DST_WEBRTC);  // the security part of the dump
  packetizer_dump(rig.pz);
  mnet_log_set_print_dst(MNET_LOG_PRINT_DEFAULT_DST);
  const std::string text = log_.Take();
  EXPECT_NE(text.find("media_type=8 impl_type=zrt packetizer_type=1 version=14 channel_id=21 send=0"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\tzrt recv rtp params:\n\t\tPtype=18 NPtype=13 enabled=0 ssrc=0x55667788\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\tcname:qqq"), std::string::npos);
}

}  // namespace legacy_zrt_test
