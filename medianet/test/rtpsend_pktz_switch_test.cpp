// The webrtc_rtp send path over real engine channels: what the channel's
// RTP/RTCP module sends comes back through the record (RTP under the
// packetizer's write lock with the module's SSRC, payload type and
// timestamps), and a send payload type of another media
// kind moves the packetizer to a new instance that takes over the settings,
// while one of the same kind, or one with bit 7 set, keeps the record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mnet_engine/mnet_vie.h"
#include "mnet_engine/mnet_voe.h"
#include "mnet_log_capture_fixture.h"
#include "mnvic_test_util.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "rtpsend_pktz_util.h"
#include "source/core/mnet_webrtc_wrapper.h"

namespace rtpsend_pktz_switch_test {

using rtpsend_pktz_util::Bytes;
using rtpsend_pktz_util::Rd16;
using rtpsend_pktz_util::Rd32;
using rtpsend_pktz_util::SendRig;

class RtpsendPktzEngine : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(webrtc_wrapper_init(), 0); }
  void TearDown() override { EXPECT_EQ(webrtc_wrapper_fini(), 0); }
  mnettest::LogCapture log_{"rtpsend_pktz"};
};

TEST_F(RtpsendPktzEngine, TheVoiceModulesRtpComesBackThroughTheRecord) {
  constexpr s32 kHandle = 411;
  SendRig rig(0, kHandle);
  ASSERT_EQ(packetizer_start_send(rig.pk()), 0);
  webrtc_rtp_ins* ins = rig.ins();
  ASSERT_NE(ins->rtp_rtcp, nullptr);
  const u32 ssrc = ins->rtp_rtcp->SSRC();
  ASSERT_NE(ssrc, 0u);

  webrtc::MnetVoc* ch = mnet_get_audio_channel(kHandle);
  ASSERT_NE(ch, nullptr);
  const Bytes frame(160, 0x5A);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(ch->SendFrame(0, 160u * i, 1000 + 20 * i, frame.data(), 160, 1), 0) << i;
  mnet_put_audio_channel(kHandle);
  std::vector<rtpsend_pktz_util::Sent> sent = rig.sent();
  ASSERT_EQ(sent.size(), 3u);
  for (size_t i = 0; i < sent.size(); ++i) {
    const Bytes& b = sent[i].bytes;
    ASSERT_GE(b.size(), 12u + 160);
    EXPECT_EQ(sent[i].flags, MNET_PKT_FLAG_MEDIA_RTP);
    EXPECT_TRUE(sent[i].write_locked) << "module RTP runs under the packetizer's write lock";
    EXPECT_EQ(b[0] >> 6, 2);
    EXPECT_EQ(b[1] & 0x7F, 0);
    EXPECT_EQ(Rd32(b, 8), ssrc);
    EXPECT_EQ(Rd32(b, 4), ins->rtp_rtcp->StartTimestamp() + 160u * i);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), b.end() - 160));
    if (i > 0) {
      EXPECT_EQ(Rd16(b, 2), static_cast<u16>(Rd16(sent[i - 1].bytes, 2) + 1));
    }
  }
}

TEST_F(RtpsendPktzEngine, TheVideoModulesFrameComesBackWithTheFrameMarkOnItsLastPacket) {
  constexpr s32 kHandle = 415;
  SendRig rig(106, kHandle);
  ASSERT_EQ(packetizer_start_send(rig.pk()), 0);
  webrtc_rtp_ins* ins = rig.ins();
  ASSERT_NE(ins->rtp_rtcp, nullptr);
  webrtc::MnetVic* ch = mnet_get_video_channel(kHandle);
  ASSERT_NE(ch, nullptr);
  const Bytes frame = mnvic_util::DeltaFrame(3, 4000);
  ASSERT_EQ(ch->SendFrame(9000, 100, frame.data(), static_cast<uint32_t>(frame.size()), nullptr,
                          webrtc::kVideoFrameDelta),
            0);
  mnet_put_video_channel(kHandle);
  const std::vector<rtpsend_pktz_util::Sent> sent = rig.sent();
  ASSERT_GE(sent.size(), 3u) << "a 4000-byte slice takes several packets";
  for (size_t i = 0; i < sent.size(); ++i) {
    const Bytes& b = sent[i].bytes;
    const bool last = i + 1 == sent.size();
    EXPECT_EQ(sent[i].flags, MNET_PKT_FLAG_MEDIA_RTP) << i;
    EXPECT_TRUE(sent[i].write_locked) << i;
    EXPECT_EQ(b[1] & 0x7F, 106) << i;
    EXPECT_EQ((b[1] & 0x80) != 0, last) << i;
    EXPECT_EQ(sent[i].frame_end, last ? MNET_PKT_FRAME_END : 0u) << i;
    EXPECT_EQ(Rd32(b, 8), ins->rtp_rtcp->SSRC()) << i;
    EXPECT_LE(b.size(), 1500u);
  }
}

TEST_F(RtpsendPktzEngine, AVideoSenderKeepsItsRecordForAnotherVideoTypeOrBit7) {
  SendRig rig(106, 412);
  ASSERT_EQ(packetizer_start_send(rig.pk()), 0);
  webrtc_rtp_ins* ins = rig.ins();
  ASSERT_EQ(packetizer_set_send_ptype(rig.pk(), 108, 255), 0);
  EXPECT_EQ(rig.ins(), ins);
  EXPECT_EQ(ins->SendParam.ptype, 108u);
  EXPECT_EQ(rig.pk()->cfg.media_type, 108u);
  // Bit 7: only the noise type moves (when it is a payload type at all).
  mnet_os_rwlock_wrlock(rig.pk()->lock);
  EXPECT_EQ(match_send_rtp_impl(ins, 0x80 | 8, 13), 0);
  EXPECT_EQ(ins->SendParam.ptype, 108u);
  EXPECT_EQ(ins->SendParam.nptype, 13u);
  EXPECT_EQ(match_send_rtp_impl(ins, 0x80 | 8, 200), 0);
  EXPECT_EQ(ins->SendParam.nptype, 13u);
  // The same type: nothing to do.
  EXPECT_EQ(match_send_rtp_impl(ins, 108, 100), 0);
  EXPECT_EQ(ins->SendParam.nptype, 13u);
  mnet_os_rwlock_unlock(rig.pk()->lock);
  EXPECT_EQ(rig.pk()->cfg.media_type, 108u);
}

TEST_F(RtpsendPktzEngine, AnAudioTypeMovesAStartedVideoSenderToANewRecordWithItsSettings) {
  constexpr s32 kHandle = 413;
  SendRig rig(106, kHandle);
  ASSERT_EQ(packetizer_set_avsync_id(rig.pk(), const_cast<char*>("lip-sync-7"), 10), 0);
  ASSERT_EQ(packetizer_enable_send_fec(rig.pk(), TRUE), 0);
  ASSERT_EQ(packetizer_start_send(rig.pk()), 0);
  const void* old = rig.ins();
  log_.Take();

  ASSERT_EQ(packetizer_set_send_ptype(rig.pk(), 0, 255), 0);
  webrtc_rtp_ins* now = rig.ins();
  ASSERT_NE(now, nullptr);
  EXPECT_NE(static_cast<const void*>(now), old);
  EXPECT_EQ(now->packetizer, rig.pk());
  EXPECT_EQ(now->IsAudio, 1u);
  EXPECT_EQ(now->SendParam.ptype, 0u);
  EXPECT_EQ(rig.pk()->cfg.media_type, 0u);
  EXPECT_EQ(now->SendParam.enabled, 1u) << "sending goes on";
  EXPECT_EQ(rig.pk()->running, 1);
  ASSERT_NE(now->rtp_rtcp, nullptr);
  EXPECT_STREQ(now->cname, "lip-sync-7");
  EXPECT_NE(now->fec_encoder, nullptr) << "FEC stays enabled";
  EXPECT_EQ(rig.pk()->ops.app_send, &webrtc_rtp_app_send);

  const std::string lines = log_.Take();
  const std::string h = std::to_string(kHandle);
  EXPECT_NE(lines.find("switch send rtp impl: h=" + h + " pt(old=106 new=0)"), std::string::npos) << lines;
  EXPECT_NE(lines.find("clear webrtc video channel transport: h=" + h), std::string::npos) << lines;
  EXPECT_NE(lines.find("delete rtp instance: type=webrtc h=" + h), std::string::npos) << lines;
  BOOL32 gone = FALSE;
  ASSERT_EQ(mnet_video_channel_destroyed(kHandle, &gone), 0);
  EXPECT_TRUE(gone) << "the old record let its video channel go";

  // The new record sends the voice module's RTP.
  webrtc::MnetVoc* ch = mnet_get_audio_channel(kHandle);
  ASSERT_NE(ch, nullptr);
  const Bytes frame(160, 0x33);
  ASSERT_EQ(ch->SendFrame(0, 0, 1000, frame.data(), 160, 1), 0);
  mnet_put_audio_channel(kHandle);
  ASSERT_FALSE(rig.sent().empty());
  EXPECT_EQ(Rd32(rig.sent().back().bytes, 8), now->rtp_rtcp->SSRC());
}

TEST_F(RtpsendPktzEngine, ATypeNoImplementationServesLeavesTheSenderAsItWas) {
  SendRig rig(106, 414);
  webrtc_rtp_ins* ins = rig.ins();
  log_.Take();
  EXPECT_EQ(packetizer_set_send_ptype(rig.pk(), 50, 255), -6);
  EXPECT_EQ(rig.ins(), ins);
  EXPECT_EQ(rig.pk()->cfg.media_type, 106u) << "the old payload type is put back";
  EXPECT_EQ(ins->SendParam.ptype, 106u);
  EXPECT_NE(log_.Take().find("create new instance fail -6"), std::string::npos);
  // Still sending.
  const Bytes p = rtpsend_pktz_util::RtpPacket(106, 1, 0, 0x1234, 50);
  EXPECT_EQ(ins->send_rtp_packet(p.data(), static_cast<s32>(p.size())), static_cast<s32>(p.size()));
}

}  // namespace rtpsend_pktz_switch_test
