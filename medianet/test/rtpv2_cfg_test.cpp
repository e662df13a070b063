// webrtc_rtp configuration and status operations through the packetizer
// front end, with and without a stack: payload types, SSRCs (and the SSRC
// and payload type of the RTP the module builds), RTX, the A/V-sync id and
// the remote CNAME learnt from RTCP, RTCP and checksum status, key-frame
// requests, the receive network status, and the dump lines.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rtpv2_test_util.h"

namespace rtpv2_cfg_test {

using rtpv2_test_util::Bytes;
using rtpv2_test_util::Rtpv2Test;

class Rtpv2Cfg : public Rtpv2Test {
 protected:
  // The RTP header of every RTP packet the packetizer sent since the last call.
  std::vector<webrtc::RtpHeader> SentRtp(mnet_packetizer_t* pk) {
    std::unique_ptr<webrtc::RtpHeaderReader> reader(webrtc::RtpHeaderReader::Create(-1));
    std::vector<webrtc::RtpHeader> out;
    for (const Bytes& b : EntryOf(pk)->sent.Take()) {
      if (webrtc::RtpHeaderReader::IsRtcp(b.data(), static_cast<int32_t>(b.size()))) continue;
      webrtc::RtpHeader h;
      if (reader->Parse(b.data(), static_cast<int32_t>(b.size()), &h)) out.push_back(h);
    }
    return out;
  }
  static s32 SendVoiceFrame(s32 handle, u32 ts) {
    webrtc::MnetVoc* voc = mnet_get_audio_channel(handle);
    if (voc == nullptr) return -100;
    std::vector<u8> frame(160, 0x55);
    const s32 rc = voc->SendFrame(1, ts, 0, frame.data(), 160, 1);
    mnet_put_audio_channel(handle);
    return rc;
  }
};

TEST_F(Rtpv2Cfg, PayloadTypeSettersWithoutAStack) {
  mnet_packetizer_t* snd = Make(10, 0, true);
  mnet_packetizer_t* rcv = Make(11, 0, false);
  ASSERT_NE(nullptr, snd);
  ASSERT_NE(nullptr, rcv);
  struct Case {
    bool send;
    u32 pt;
    u32 npt;
    s32 result;
    u32 want_pt;
    u32 want_npt;
    const char* log;
  };
  const Case cases[] = {
      {true, 200, 100, 0, 0, 100, nullptr},  // 100 selected, the main type left
      {true, 255, 255, -3, 0, 100, nullptr},
      {true, 0x100, 0x200, -3, 0, 100, nullptr},  // low 16 bits above 127: not given
      {true, 9, 255, 0, 9, 100, nullptr},
      {true, 0x10000 | 9, 255, 0, 0x10000 | 9, 100, nullptr},  // only the low 16 bits count
      {true, 255, 200, -3, 0x10000 | 9, 100, nullptr},
      {false, 200, 100, 0, 0, 255, "Ignore unsupported ptype 200"},  // only a noise type: ignored
      {false, 255, 255, -3, 0, 255, nullptr},
      {false, 120, 100, 0, 120, 100, nullptr},
      {false, 96, 255, 0, 120, 100, "Ignore unsupported ptype 96"},
  };
  for (const Case& c : cases) {
    mnet_packetizer_t* pk = c.send ? snd : rcv;
    const s32 rc = c.send ? packetizer_set_send_ptype(pk, c.pt, c.npt) : packetizer_set_recv_ptype(pk, c.pt, c.npt);
    EXPECT_EQ(c.result, rc) << c.send << " " << c.pt << " " << c.npt;
    u32 pt = 0, npt = 0;
    ASSERT_EQ(0, c.send ? packetizer_get_send_ptype(pk, &pt, &npt) : packetizer_get_recv_ptype(pk, &pt, &npt));
    EXPECT_EQ(c.want_pt, pt) << c.pt;
    EXPECT_EQ(c.want_npt, npt) << c.pt;
    const std::string log = log_.Take();
    if (c.log != nullptr) {
      EXPECT_NE(std::string::npos, log.find(c.log)) << log;
    }
  }
  // A selected type of neither media kind.
  EXPECT_EQ(-6, packetizer_set_send_ptype(snd, 255, 50));
  EXPECT_NE(std::string::npos, log_.Take().find("send set unsupport ptype 255, noise type 50"));
}

// On a live stack the selected type reaches the channel; a type of the
// other media kind is refused while sending.
TEST_F(Rtpv2Cfg, SendPayloadTypeOnALiveStack) {
  mnet_packetizer_t* vid = Make(20, 106, true);
  ASSERT_NE(nullptr, vid);
  ASSERT_EQ(0, packetizer_start_send(vid));
  EXPECT_EQ(-9, packetizer_set_send_ptype(vid, 255, 100));
  EXPECT_NE(std::string::npos, log_.Take().find("payload type 255 100 not support by rtp stack"));
  EXPECT_EQ(0u, Ins(vid)->IsAudio);
  ASSERT_EQ(0, packetizer_set_send_ptype(vid, 108, 255));
  webrtc::MnetVic* vic = mnet_get_video_channel(20);
  ASSERT_NE(nullptr, vic);
  EXPECT_EQ(108, vic->SendPayloadType());
  mnet_put_video_channel(20);

  mnet_packetizer_t* aud = Make(21, 0, true);
  ASSERT_NE(nullptr, aud);
  ASSERT_EQ(0, packetizer_start_send(aud));
  ASSERT_EQ(0, packetizer_set_send_ptype(aud, 120, 255));
  webrtc::MnetVoc* voc = mnet_get_audio_channel(21);
  ASSERT_NE(nullptr, voc);
  EXPECT_EQ(120, voc->Codec().pltype);
  mnet_put_audio_channel(21);
  // The RTP the module builds now carries it.
  ASSERT_EQ(0, SendVoiceFrame(21, 960));
  const std::vector<webrtc::RtpHeader> rtp = SentRtp(aud);
  ASSERT_FALSE(rtp.empty());
  EXPECT_EQ(120, rtp.back().payloadType);
  EXPECT_EQ(Ins(aud)->SendParam.ssrc, rtp.back().ssrc);
}

TEST_F(Rtpv2Cfg, SourceIdsAndTheSsrcOfSentPackets) {
  mnet_packetizer_t* pk = Make(30, 0, true);
  ASSERT_NE(nullptr, pk);
  char buf[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  s32 len = 8;
  // No SSRC yet: 0 written, length 4, -2.
  EXPECT_EQ(-2, packetizer_get_sourceid(pk, buf, &len));
  EXPECT_EQ(4, len);
  u32 v = 7;
  std::memcpy(&v, buf, 4);
  EXPECT_EQ(0u, v);
  // Fewer than 4 bytes are refused both ways.
  len = 3;
  EXPECT_EQ(-3, webrtc_rtp_get_sourceid(pk, buf, &len));
  EXPECT_EQ(-3, packetizer_set_sourceid(pk, buf, 3));

  ASSERT_EQ(0, packetizer_start_send(pk));
  const u32 chosen = Ins(pk)->SendParam.ssrc;
  len = 4;
  ASSERT_EQ(0, packetizer_get_sourceid(pk, buf, &len));
  std::memcpy(&v, buf, 4);
  EXPECT_EQ(chosen, v);
  ASSERT_EQ(0, SendVoiceFrame(30, 160));
  std::vector<webrtc::RtpHeader> rtp = SentRtp(pk);
  ASSERT_FALSE(rtp.empty());
  EXPECT_EQ(chosen, rtp.back().ssrc);
  EXPECT_EQ(0, rtp.back().payloadType);

  const u32 mine = 0x0BADCAF0u;
  std::memcpy(buf, &mine, 4);
  ASSERT_EQ(0, packetizer_set_sourceid(pk, buf, 4));
  EXPECT_EQ(mine, Ins(pk)->SendParam.ssrc);
  EXPECT_EQ(mine, Ins(pk)->rtp_rtcp->SSRC());
  ASSERT_EQ(0, SendVoiceFrame(30, 320));
  rtp = SentRtp(pk);
  ASSERT_FALSE(rtp.empty());
  EXPECT_EQ(mine, rtp.back().ssrc);

  // The remote side: the filter value until the module learns one.
  mnet_packetizer_t* rcv = Make(31, 0, false);
  ASSERT_NE(nullptr, rcv);
  len = 4;
  EXPECT_EQ(-2, packetizer_get_remote_sourceid(rcv, buf, &len));
  const u32 remote = 0x44556677u;
  std::memcpy(buf, &remote, 4);
  ASSERT_EQ(0, packetizer_set_remote_sourceid(rcv, buf, 4));
  ASSERT_EQ(0, Ins(rcv)->CreateRtpStack());
  u32 filter = 0;
  EXPECT_EQ(0, Ins(rcv)->rtp_rtcp->SSRCFilter(filter));
  EXPECT_EQ(remote, filter);
  len = 4;
  ASSERT_EQ(0, packetizer_get_remote_sourceid(rcv, buf, &len));
  std::memcpy(&v, buf, 4);
  EXPECT_EQ(remote, v);
}

TEST_F(Rtpv2Cfg, RetransmissionSettings) {
  mnet_packetizer_t* pk = Make(40, 106, true);
  ASSERT_NE(nullptr, pk);
  u8 id[8] = {};
  struct Case {
    s32 len;
    s32 set;
  };
  for (const Case& c : {Case{0, -3}, Case{3, -3}, Case{5, -3}, Case{4, 0}}) {
    const u32 rtx = 0x01020304u;
    std::memcpy(id, &rtx, 4);
    mnet_pkt_rtx_cfg_t cfg{id, c.len, 97};
    EXPECT_EQ(c.set, packetizer_set_rtx(pk, &cfg)) << c.len;
  }
  EXPECT_EQ(0x01020304u, Ins(pk)->SendParam.rtx_ssrc);
  EXPECT_EQ(97u, Ins(pk)->SendParam.rtx_ptype);
  u8 out[4] = {};
  mnet_pkt_rtx_cfg_t get{out, 3, 0};
  EXPECT_EQ(-3, packetizer_get_rtx(pk, &get));
  get.len = 4;
  ASSERT_EQ(0, packetizer_get_rtx(pk, &get));
  u32 v = 0;
  std::memcpy(&v, out, 4);
  EXPECT_EQ(0x01020304u, v);
  EXPECT_EQ(97u, get.word);
  // A stack built now keeps the given RTX SSRC and the module uses it.
  Ins(pk)->SendParam.ssrc = 0x01020302u;
  ASSERT_EQ(0, packetizer_start_send(pk));
  int32_t mode = 0, pt = 0;
  u32 rtx_ssrc = 0;
  Ins(pk)->rtp_rtcp->RtxSendStatus(&mode, &rtx_ssrc, &pt);
  EXPECT_EQ(0x01020304u, rtx_ssrc);
  const u32 later = 0x0A0B0C0Du;
  std::memcpy(id, &later, 4);
  mnet_pkt_rtx_cfg_t cfg{id, 4, 98};
  ASSERT_EQ(0, packetizer_set_rtx(pk, &cfg));
  Ins(pk)->rtp_rtcp->RtxSendStatus(&mode, &rtx_ssrc, &pt);
  EXPECT_EQ(later, rtx_ssrc);
}

TEST_F(Rtpv2Cfg, AvSyncIdAndTheRemoteCname) {
  mnet_packetizer_t* pk = Make(50, 0, false);
  ASSERT_NE(nullptr, pk);
  std::string long_id(300, 'x');
  for (size_t i = 0; i < long_id.size(); ++i) long_id[i] = static_cast<char>('a' + i % 26);
  ASSERT_EQ(0, packetizer_set_avsync_id(pk, long_id.data(), static_cast<s32>(long_id.size())));
  EXPECT_EQ(long_id.substr(0, 256), std::string(Ins(pk)->cname));
  EXPECT_EQ(-3, webrtc_rtp_set_avsync_id(pk, long_id.data(), -1));

  char buf[64];
  s32 len = sizeof(buf);
  // No stack, then no remote SSRC: -2.
  EXPECT_EQ(-2, webrtc_rtp_get_remote_avsync_id(pk, buf, &len));
  ASSERT_EQ(0, packetizer_set_avsync_id(pk, const_cast<char*>("me"), 2));
  ASSERT_EQ(0, Ins(pk)->CreateRtpStack());
  char cname[256] = {};
  ASSERT_EQ(0, Ins(pk)->rtp_rtcp->CNAME(cname));
  EXPECT_STREQ("me", cname);
  EXPECT_EQ(-2, webrtc_rtp_get_remote_avsync_id(pk, buf, &len));
  const u32 remote = 0x77001100u;
  Ins(pk)->RecvParam.ssrc = remote;
  EXPECT_EQ(-11, webrtc_rtp_get_remote_avsync_id(pk, buf, &len));
  // The remote's SDES arrives through the channel's packet input.
  const std::string name = "peer@host-12";
  const Bytes rtcp = rtpv2_test_util::SenderReportWithCname(remote, name);
  ASSERT_NE(nullptr, Ins(pk)->channel_input);
  Ins(pk)->channel_input->InsertRTCPPacket(rtcp.data(), static_cast<int32_t>(rtcp.size()), nullptr, 0, 0, 0);
  std::memset(buf, '#', sizeof(buf));
  len = static_cast<s32>(name.size()) - 1;
  EXPECT_EQ(-4, webrtc_rtp_get_remote_avsync_id(pk, buf, &len));
  len = static_cast<s32>(name.size());
  ASSERT_EQ(0, webrtc_rtp_get_remote_avsync_id(pk, buf, &len));
  EXPECT_EQ(static_cast<s32>(name.size()), len);
  EXPECT_EQ(name, std::string(buf, name.size()));
  EXPECT_EQ('#', buf[name.size()]);  // no terminating NUL
}

TEST_F(Rtpv2Cfg, RtcpChecksumAndKeyFrameRequests) {
  mnet_packetizer_t* pk = Make(60, 106, false);
  ASSERT_NE(nullptr, pk);
  // Without a stack: RTCP status is kept for later, checksum and key-frame
  // requests have nothing to act on.
  EXPECT_EQ(0, webrtc_rtp_set_rtcp_status(pk, 1));
  EXPECT_EQ(-2, webrtc_rtp_set_csum_status(pk, TRUE));
  EXPECT_EQ(-2, webrtc_rtp_request_keyframe(pk));
  EXPECT_EQ(0, webrtc_rtp_set_keyframe_request_cb(pk));  // no video channel: nothing
  pk->cfg.rtcp_status = 1;
  ASSERT_EQ(0, Ins(pk)->CreateRtpStack());
  EXPECT_EQ(webrtc::kRtcpMethodCompound, Ins(pk)->rtp_rtcp->RTCP());
  ASSERT_EQ(0, packetizer_set_rtcp_status(pk, 2));
  EXPECT_EQ(webrtc::kRtcpMethodNonCompound, Ins(pk)->rtp_rtcp->RTCP());
  EXPECT_EQ(0, webrtc_rtp_set_csum_status(pk, TRUE));
  EXPECT_EQ(0, webrtc_rtp_set_csum_status(pk, FALSE));
  EXPECT_EQ(0, webrtc_rtp_set_keyframe_request_cb(pk));
}

// Header-extension ids on a voice send stack: the fixed audio-level id
// without negotiated ids, the negotiated one otherwise.
TEST_F(Rtpv2Cfg, AudioLevelExtensionIds) {
  mnet_packetizer_t* pk = Make(65, 0, true);
  ASSERT_NE(nullptr, pk);
  mnet_rtp_ext_set ext{};
  EXPECT_EQ(0, packetizer_set_rtp_ext_id(pk, &ext));  // no channel: nothing to do
  ASSERT_EQ(0, packetizer_start_send(pk));
  bool on = false;
  u8 id = 0;
  ASSERT_EQ(0, Ins(pk)->rtp_rtcp->GetRTPAudioLevelIndicationStatus(on, id));
  EXPECT_TRUE(on);
  EXPECT_EQ(104, id);
  ext.type[0] = 1;
  ext.id[0] = 3;
  ext.type[1] = 2;
  ext.id[1] = 9;
  ext.count = 2;
  ASSERT_EQ(0, packetizer_set_rtp_ext_id(pk, &ext));
  ASSERT_EQ(0, Ins(pk)->rtp_rtcp->GetRTPAudioLevelIndicationStatus(on, id));
  EXPECT_TRUE(on);
  EXPECT_EQ(9, id);
  ext.type[1] = 3;  // no audio level among the negotiated ids
  ASSERT_EQ(0, packetizer_set_rtp_ext_id(pk, &ext));
  ASSERT_EQ(0, Ins(pk)->rtp_rtcp->GetRTPAudioLevelIndicationStatus(on, id));
  EXPECT_FALSE(on);
}

TEST_F(Rtpv2Cfg, LossPercentOfAFraction) {
  struct Case {
    u8 fraction;
    u8 pct;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{128, 50}, Case{254, 99}, Case{255, 100}})
    EXPECT_EQ(c.pct, webrtc_rtp_loss_percent(c.fraction)) << int(c.fraction);
}

// Received RTP with a gap: the channel's statistics come back as percent,
// the cumulative loss and the round-trip time.
TEST_F(Rtpv2Cfg, ReceiveNetworkStatusOfAVoiceStack) {
  mnet_packetizer_t* pk = Make(70, 0, false);
  ASSERT_NE(nullptr, pk);
  mnet_network_status_t st{};
  EXPECT_EQ(-2, packetizer_get_recv_network_status(pk, &st));  // no channel
  ASSERT_EQ(0, Ins(pk)->CreateRtpStack());
  const u32 ssrc = 0x10203040u;
  auto feed = [&](u16 sn) {
    Bytes b(12 + 160, 0);
    b[0] = 0x80;
    b[2] = static_cast<u8>(sn >> 8);
    b[3] = static_cast<u8>(sn);
    const u32 ts = 160u * sn;
    for (int k = 0; k < 4; ++k) b[4 + k] = static_cast<u8>(ts >> (24 - 8 * k));
    for (int k = 0; k < 4; ++k) b[8 + k] = static_cast<u8>(ssrc >> (24 - 8 * k));
    Ins(pk)->channel_input->InsertRTPPacket(b.data(), static_cast<int32_t>(b.size()), nullptr, 0, 0, 0, nullptr);
  };
  for (u16 sn = 100; sn < 120; ++sn) feed(sn);
  // The first read only opens the statistics period.
  EXPECT_EQ(-2, packetizer_get_recv_network_status(pk, &st));
  // 40 more, every fourth from the second on lost: 10 of 40.
  for (u16 i = 0; i < 40; ++i)
    if (i % 4 != 1) feed(static_cast<u16>(120 + i));
  // The module reports a period one read later.
  ASSERT_EQ(0, packetizer_get_recv_network_status(pk, &st));
  EXPECT_EQ(0u, st.cum_lost);
  EXPECT_EQ(0, st.loss);
  ASSERT_EQ(0, packetizer_get_recv_network_status(pk, &st));
  EXPECT_EQ(10u, st.cum_lost);
  EXPECT_EQ(webrtc_rtp_loss_percent(10 * 255 / 40), st.loss);
  EXPECT_EQ(24, st.loss);
  EXPECT_EQ(40u, st.rtt);  // the voice channel's round-trip time at start
}

// A video stack's round trip is the one of its receiver's RTT filter (the
// probe answers and the call statistics feed it), not the module's, which
// knows none without a sender report of its own.
TEST_F(Rtpv2Cfg, ReceiveNetworkStatusOfAVideoStackTakesTheReceiversRoundTrip) {
  mnet_packetizer_t* pk = Make(71, 106, false);
  ASSERT_NE(nullptr, pk);
  mnet_network_status_t st{};
  EXPECT_EQ(-2, packetizer_get_recv_network_status(pk, &st));  // no channel
  ASSERT_EQ(0, Ins(pk)->CreateRtpStack());
  const u32 ssrc = 0x50607080u;
  auto feed = [&](u16 sn) {
    Bytes b(12 + 100, 0);
    b[0] = 0x80;
    b[1] = 0x80 | 106;  // one packet a frame, marker set
    b[2] = static_cast<u8>(sn >> 8);
    b[3] = static_cast<u8>(sn);
    const u32 ts = 3000u * sn;
    for (int k = 0; k < 4; ++k) b[4 + k] = static_cast<u8>(ts >> (24 - 8 * k));
    for (int k = 0; k < 4; ++k) b[8 + k] = static_cast<u8>(ssrc >> (24 - 8 * k));
    b[12] = 0x65;  // an IDR slice
    Ins(pk)->channel_input->InsertRTPPacket(b.data(), static_cast<int32_t>(b.size()), nullptr, 0, 0, 0, nullptr);
  };
  for (u16 sn = 10; sn < 30; ++sn) feed(sn);
  EXPECT_EQ(-2, packetizer_get_recv_network_status(pk, &st));  // the period opens
  for (u16 sn = 30; sn < 50; ++sn) feed(sn);
  ASSERT_EQ(0, packetizer_get_recv_network_status(pk, &st));
  EXPECT_EQ(0u, st.rtt);  // none known yet
  webrtc::MnetVic* vic = mnet_get_video_channel(71);
  ASSERT_NE(nullptr, vic);
  vic->GetJitterBuffer()->SetRoundTripMs(120);
  u32 rtt = 0;
  EXPECT_EQ(0, vic->GetRtt(&rtt));
  EXPECT_EQ(-1, vic->GetRtt(nullptr));
  mnet_put_video_channel(71);
  EXPECT_EQ(120u, rtt);
  ASSERT_EQ(0, packetizer_get_recv_network_status(pk, &st));
  EXPECT_EQ(120u, st.rtt);
}

// The dump through the dump output: the packetizer lines alone without a
// record, then the record's lines for each direction.
TEST_F(Rtpv2Cfg, DumpLines) {
  const u32 saved = mnet_dump_output_dst();
  mnet_set_dump_output_dst(MNET_LOG_DST_WEBRTC);
  mnet_packetizer_t bare{};
  bare.cfg.media_type = 106;
  bare.cfg.packetizer_type = 1;
  bare.cfg.version = 14;
  bare.cfg.channel_id = 9;
  std::memset(bare.cfg.ptmap, 255, sizeof(bare.cfg.ptmap));
  bare.cfg.ptmap[106] = 96;
  bare.cfg.csrc.num = 1;
  bare.cfg.csrc.csrc[0] = 0xabc;
  webrtc_rtp_dump(&bare);
  std::string out = log_.Take();
  EXPECT_NE(std::string::npos,
            out.find("media_type=106 impl_type=webrtc packetizer_type=1 version=14 channel_id=9\nsend=0 strip=0 "
                     "rtcp_status=0 fec_enable=0 min_rtt=0 oh=20%\nsync_type=0, sync_groupid=\n"))
      << out;
  EXPECT_NE(std::string::npos, out.find("ptype map:\n\t106---->96\n"));
  EXPECT_NE(std::string::npos, out.find("csrc num:1\ncsrc list:\n\tcsrc[0]:0xabc\n"));
  EXPECT_EQ(std::string::npos, out.find("rtp_ext_info"));

  mnet_packetizer_t* snd = Make(80, 0, true);
  ASSERT_NE(nullptr, snd);
  ASSERT_EQ(0, packetizer_start_send(snd));
  ASSERT_EQ(0, packetizer_set_avsync_id(snd, const_cast<char*>("sync-a"), 6));
  log_.Take();
  webrtc_rtp_dump(snd);
  out = log_.Take();
  const webrtc_rtp_ins* s = Ins(snd);
  char line[256];
  std::snprintf(line, sizeof(line),
                "\t\tPtype=0 NPtype=100 Redtype=127 Dtmftype=109 ssrc=0x%x rtx_ssrc=0x%x\n\t\trtx_ptype=255 "
                "enabled=1 lastsn=0 \n",
                s->SendParam.ssrc, s->SendParam.rtx_ssrc);
  EXPECT_NE(std::string::npos, out.find(line)) << out;
  EXPECT_NE(std::string::npos,
            out.find("rtp_ext_info:legacy\n\tkRtpExtensionAudioLevel:104\n\tkRtpExtensionRed:99\n\tkRtpExtensionRtx:100\n"
                     "\tkRtpExtensionRtcp:101\n\tkRtpExtensionCsum:102\n"));
  EXPECT_NE(std::string::npos, out.find("cname:sync-a\nwebrtc rtp instance info: IsAudio=1\n\twebrtc send rtp params:\n"));
  EXPECT_NE(std::string::npos, out.find("\twebrtc send bwe info: enabled=0\n\twebrtc send fec info:\n"));
  EXPECT_EQ(std::string::npos, out.find("kf rsp cnt"));

  mnet_packetizer_t* rcv = Make(81, 106, false);
  ASSERT_NE(nullptr, rcv);
  mnet_rtp_ext_set ext{};
  ext.type[0] = 1;
  ext.id[0] = 5;
  ext.type[1] = 3;
  ext.id[1] = 6;
  ext.count = 2;
  ASSERT_EQ(0, packetizer_set_rtp_ext_id(rcv, &ext));
  log_.Take();
  webrtc_rtp_dump(rcv);
  out = log_.Take();
  EXPECT_NE(std::string::npos,
            out.find("rtp_ext_info:standard\n\tkRtpExtensionTransmissionTimeOffset:5\n\tkRtpExtensionAbsoluteSendTime:6\n"))
      << out;
  EXPECT_NE(std::string::npos,
            out.find("\t\tPtype=106 NPtype=255 Redtype=255 ssrc=0x0 rtx_ssrc=0x0\n\t\trtx_ptype=255 enabled=0 lastsn=0 "
                     "zero_ts_mode=0 pacts_cur=0 timeout_cnt=0 fixbymark_cnt=0 ts_mode=default\n\tlocal_ssrc=0x0\n"))
      << out;
  EXPECT_NE(std::string::npos, out.find("\twebrtc recv bwe info: enabled=0\n\twebrtc recv fec info:\n"));
  EXPECT_NE(std::string::npos, out.find("kf req cnt(total=0 ratelimit=0, type=1)\n"));
  mnet_set_dump_output_dst(saved);
}

}  // namespace rtpv2_cfg_test
