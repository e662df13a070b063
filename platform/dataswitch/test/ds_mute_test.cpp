// Audio mute: the timer block of an audio keepalive destination, the comfort
// frame templates, and the passes of DoAudioMuteTimer.

#include <netinet/in.h>

#include "ds_rules_fixture.h"

namespace ds_mute_test {

using ds_rules_fixture::RulesFixture;

class MuteTest : public RulesFixture {
 protected:
  // A destination that wants comfort frames: keepalive on, audio media.
  TDSNetAddr AudioDst(uint16_t port, uint32_t pt, uint32_t freq, uint32_t pacms, uint32_t codecType) {
    keepAlive_.enable = 1;
    media_.mediaType = pt;
    media_.freq = freq;
    media_.pacms = pacms;
    media_.codecType = codecType;
    TDSNetAddr d = Ep("127.0.0.1", port);
    d.flags = DS_EP_KEEPALIVE | DS_EP_MEDIA;
    d.ptKeepAliveAttr = &keepAlive_;
    d.ptMediaAttr = &media_;
    return d;
  }
  TDSRule* OnlyRule(uint32_t id, const TDSNetAddr& src) {
    TDSSrcItem* item = dsFindSrcByAddr(&Grp(id)->rtpByAddr, &src.addr);
    return item ? Rules(&item->list)[0] : nullptr;
  }
  TDSKeepAliveAttr keepAlive_{};
  TDSMediaAttr media_{};
};

TEST_F(MuteTest, AG711DestinationGetsItsTimerBlock) {
  const uint32_t id = NewRtpGroup();
  const TDSNetAddr src = Ep("10.0.0.1", 5000);
  ShowLevels({9});
  ASSERT_EQ(Add(id, src, None(), AudioDst(6000, 8, 8, 30, 1), 0, DS_RULE_RTP), 1u);
  TDSRule* r = OnlyRule(id, src);
  ASSERT_NE(r, nullptr);
  TDSTimerBlk* blk = r->dstInfo->timerBlk;
  ASSERT_NE(blk, nullptr);
  EXPECT_EQ(blk->countTimer, 6u);
  EXPECT_EQ(blk->pacts, 240u);
  EXPECT_EQ(blk->epCodecType, 1u);
  EXPECT_EQ(blk->rule, r);
  EXPECT_EQ(blk->rcvGrp, Grp(id));
  EXPECT_EQ(blk->seqno, 0u);
  EXPECT_EQ(blk->timestamp, 0u);
  EXPECT_EQ(r->dstInfo->restCount, g_max_rest_count_timer);
  EXPECT_EQ(inst_->muteTimerCount, 1u);
  char text[128];
  snprintf(text, sizeof text, "[DS] AddAudioMuteItem, insert timer list ok rule[%p] rcvGrp[%p]!!\n",
           static_cast<void*>(r), static_cast<void*>(Grp(id)));
  EXPECT_TRUE(print().Contains(text));
  // Removing the rule returns the block.
  EXPECT_EQ(Del(id, src, None(), AudioDst(6000, 8, 8, 30, 1), DS_RULE_RTP), 1u);
  EXPECT_EQ(inst_->muteTimerCount, 0u);
  EXPECT_TRUE(DsListEmpty(&inst_->muteTimers));
}

TEST_F(MuteTest, OnlyAudioKeepaliveDestinationsGetABlock) {
  const uint32_t id = NewRtpGroup();
  ShowLevels({9});
  struct Case {
    const char* what;
    uint32_t flagsOff;
    uint32_t keepAliveOn;
    uint32_t pt;
    const char* text;
  };
  const Case cases[] = {
      {"no keepalive", DS_EP_KEEPALIVE, 1, 8, "AddAudioMuteItem, the ep is not keepAlive !!\n"},
      {"keepalive off", 0, 0, 8, "AddAudioMuteItem, the ep is not keepAlive !!\n"},
      {"video", 0, 1, 97, "AddAudioMuteItem, the ep is not auido !!\n"},
      {"no media", DS_EP_MEDIA, 1, 8, "AddAudioMuteItem, the ep is not auido !!\n"},
  };
  uint16_t port = 6000;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    print().Clear();
    TDSNetAddr d = AudioDst(++port, k.pt, 8, 30, 1);
    d.flags &= ~k.flagsOff;
    keepAlive_.enable = k.keepAliveOn;
    ASSERT_EQ(Add(id, Ep("10.0.0.1", port), None(), d, 0, DS_RULE_RTP), 1u);
    EXPECT_TRUE(print().Contains(std::string("[DS] ") + k.text));
    EXPECT_EQ(inst_->muteTimerCount, 0u);
  }
  // A dump destination is refused by the block itself.
  TDSNetAddr dump = AudioDst(7000, 0, 8, 30, 2);
  dump.flags |= DS_EP_DUMP;
  TDSRule fake;
  dsRuleSlotReset(&fake);
  TDSBindRtpDstInfo info{};
  fake.dst = &dump;
  fake.dstInfo = &info;
  print().Clear();
  EXPECT_EQ(dsAllocTimerBlk(inst_, &fake, Grp(id)), nullptr);
  EXPECT_TRUE(print().Contains("[DS] AllocTimerBlk the cannot insert to list!\n"));
}

TEST_F(MuteTest, TheThirteenTemplatesCarryTheirHeaders) {
  struct Row {
    uint32_t codec;
    uint8_t pt;
    uint32_t len;
    bool ext;
    bool marker;
  };
  const Row rows[] = {
      {1, 8, 252, false, false},   {2, 0, 260, true, false},    {3, 99, 172, false, false},
      {4, 9, 252, false, false},   {5, 98, 80, true, false},    {6, 15, 72, false, false},
      {7, 18, 22, false, false},   {8, 102, 300, false, false}, {9, 102, 300, false, false},
      {10, 103, 26, false, false}, {11, 103, 27, false, false}, {12, 96, 272, true, false},
      {13, 127, 41, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.codec);
    const TDSMuteFrame& f = inst_->muteFrames[r.codec];
    ASSERT_EQ(f.len, r.len);
    const dskit::RtpView v = dskit::ParseRtp(dskit::Bytes(f.data, f.data + f.len));
    ASSERT_TRUE(v.ok);
    EXPECT_EQ(v.version, 2);
    EXPECT_EQ(v.pt, r.pt);
    EXPECT_EQ(v.ext, r.ext);
    EXPECT_EQ(v.marker, r.marker);
    EXPECT_EQ(f.info.kind, DS_PKT_RTP);
    EXPECT_EQ(f.info.bGenerated, 1);
    EXPECT_EQ(f.info.len, r.len);
    EXPECT_EQ(f.info.hdrLen, v.hdrLen);
    EXPECT_EQ(f.info.payloadLen, r.len - v.hdrLen);
  }
  EXPECT_EQ(inst_->muteFrames[0].len, 0u);
  // A frame longer than a slot is ignored.
  ShowLevels({9});
  uint8_t big[1501] = {0x80};
  EXPECT_EQ(dsAddAudioMuteFrame(inst_, 3, big, sizeof big), 0);
  EXPECT_TRUE(print().Contains("[DS] AddAudioMuteFrame type[3] bufLen[0x5dd]!\n"));
  EXPECT_EQ(inst_->muteFrames[3].len, 172u);
}

// A template whose header claims more than its length (an extension or CSRCs
// past the end) is refused and the slot keeps its template; CSRCs that fit
// count in the header.
TEST_F(MuteTest, ATemplateWhoseHeaderRunsPastItsLengthIsRefused) {
  struct Case {
    const char* name;
    dskit::Bytes frame;
    int accepted;
    uint32_t hdrLen;
  };
  dskit::Bytes extLies(40, 0);
  extLies[0] = 0x90;
  extLies[12] = 0xBE;
  extLies[13] = 0xDE;
  extLies[15] = 0xFF;  // 255 words of extension in a 40-byte frame
  dskit::Bytes csrcLies(20, 0);
  csrcLies[0] = 0x8F;  // 15 CSRCs in a 20-byte frame
  dskit::Bytes csrcFits(40, 0);
  csrcFits[0] = 0x82;  // 2 CSRCs, then payload
  dskit::Bytes both(60, 0);
  both[0] = 0x91;  // 1 CSRC and a 2-word extension after it
  both[16] = 0xBE;
  both[17] = 0xDE;
  both[19] = 0x02;
  const Case cases[] = {
      {"extension past the end", extLies, 0, 0},
      {"CSRCs past the end", csrcLies, 0, 0},
      {"CSRCs that fit", csrcFits, 1, 20},
      {"CSRC and extension", both, 1, 28},
  };
  print().Allow("ParseRtpHdr");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t before = inst_->muteFrames[3].len;
    EXPECT_EQ(dsAddAudioMuteFrame(inst_, 3, c.frame.data(), static_cast<uint32_t>(c.frame.size())), c.accepted);
    const TDSMuteFrame& f = inst_->muteFrames[3];
    if (c.accepted) {
      EXPECT_EQ(f.len, c.frame.size());
      EXPECT_EQ(f.info.hdrLen, c.hdrLen);
      EXPECT_EQ(f.info.payloadLen, c.frame.size() - c.hdrLen);
      EXPECT_EQ(f.info.data, f.data);
    } else {
      EXPECT_EQ(f.len, before);
      EXPECT_LE(f.info.hdrLen, f.len);
    }
  }
}

TEST_F(MuteTest, PassesSendAFrameOnceTheRestCounterRunsOut) {
  const uint32_t id = NewRtpGroup();
  const TDSNetAddr src = Ep("10.0.0.1", 5000);
  ASSERT_EQ(Add(id, src, None(), AudioDst(6000, 8, 8, 30, 1), 0, DS_RULE_RTP), 1u);
  TDSRule* r = OnlyRule(id, src);
  TDSTimerBlk* blk = r->dstInfo->timerBlk;
  const uint32_t ssrc = blk->ssrc;
  r->lastSentSsrc = ssrc + 1;
  for (uint32_t i = 1; i < g_max_rest_count_timer; ++i) DoAudioMuteTimer(inst_);
  EXPECT_EQ(blk->calledCnt, 0u);
  DoAudioMuteTimer(inst_);
  EXPECT_EQ(blk->calledCnt, 1u);
  EXPECT_EQ(blk->seqno, 1u);
  EXPECT_EQ(blk->timestamp, 240u);
  EXPECT_EQ(blk->ssrc, ssrc);
  EXPECT_EQ(r->dstInfo->restCount, 6u);
  // The template carries what was sent; the next frame comes 6 passes on.
  const TDSMuteFrame& f = inst_->muteFrames[1];
  EXPECT_EQ(dskit::GetU32(f.data + 8), ssrc);
  for (int i = 0; i < 5; ++i) DoAudioMuteTimer(inst_);
  EXPECT_EQ(blk->calledCnt, 1u);
  // An SSRC equal to the rule's last real one is moved away.
  r->lastSentSsrc = ssrc;
  DoAudioMuteTimer(inst_);
  EXPECT_EQ(blk->calledCnt, 2u);
  EXPECT_NE(blk->ssrc, ssrc);
  EXPECT_EQ(dskit::GetU16(f.data + 2), 1u);
  EXPECT_EQ(dskit::GetU32(f.data + 4), 240u);
  // Real media reloads the counter (the send path does it): no frame.
  r->dstInfo->restCount = g_max_rest_count_timer;
  for (int i = 0; i < 10; ++i) DoAudioMuteTimer(inst_);
  EXPECT_EQ(blk->calledCnt, 2u);
}

TEST_F(MuteTest, AComfortFrameReachesTheDestination) {
  dskit::UdpPeer peer;
  ASSERT_TRUE(peer.ok());
  const uint32_t id = NewRtpGroup();
  const TDSNetAddr src = Ep("10.0.0.1", 5000);
  TDSNetAddr dst = AudioDst(peer.port(), 8, 8, 30, 1);
  // The destination's fix-ssrc rewriting works on the copy that is sent,
  // never on the template.
  TDSFixSsrcAttr fix{};
  fix.isValidSSRC = 1;
  fix.ssrc = 0x1234;
  dst.flags |= DS_EP_FIXSSRC;
  dst.ptFixSsrcAttr = &fix;
  ASSERT_EQ(Add(id, src, None(), dst, 0, DS_RULE_RTP), 1u);
  TDSTimerBlk* blk = OnlyRule(id, src)->dstInfo->timerBlk;
  ASSERT_NE(blk, nullptr);
  for (uint32_t i = 0; i < g_max_rest_count_timer; ++i) DoAudioMuteTimer(inst_);
  auto got = peer.Recv();
  ASSERT_TRUE(got.has_value());
  const dskit::RtpView v = dskit::ParseRtp(got->data);
  ASSERT_TRUE(v.ok);
  EXPECT_EQ(got->data.size(), 252u);
  EXPECT_EQ(v.pt, 8);
  EXPECT_EQ(v.ssrc, 0x1234u);
  EXPECT_EQ(v.payload, dskit::Bytes(240, 0xD5));
  EXPECT_EQ(dskit::GetU32(inst_->muteFrames[1].data + 8), blk->ssrc);
  EXPECT_EQ(blk->calledCnt, 1u);
}

TEST_F(MuteTest, TransAudioMuteFrameSaysWhenThereIsNothingToDo) {
  ShowLevels({5, 9});
  TransAudioMuteFrame(inst_);
  EXPECT_TRUE(print().Contains("[DS] TransAudioMuteFrame list is empty!\n"));
  dsInstReleaseTables(inst_);
  TransAudioMuteFrame(inst_);
  EXPECT_TRUE(print().Contains("[DS] TransAudioMuteFrame list is null!\n"));
  ASSERT_EQ(dsInstAllocTables(inst_), 1);
}

TEST_F(MuteTest, AnRtcpDstUnknownSlotGetsNoBlockButTheRtpSlotDoes) {
  const uint32_t id = NewRtpGroup();
  ASSERT_EQ(Add(id, Ep("10.0.0.1", 5000), Ep("127.0.0.1", 20000), AudioDst(0, 8, 8, 30, 1), 0, DS_RULE_RTCP), 1u);
  EXPECT_EQ(inst_->muteTimerCount, 0u);
  ASSERT_EQ(Add(id, Ep("10.0.0.1", 5000), Ep("127.0.0.1", 20001), AudioDst(0, 0, 8, 20, 2), 0, DS_RULE_RTP), 1u);
  EXPECT_EQ(inst_->muteTimerCount, 1u);
  EXPECT_EQ(Grp(id)->rtpDstUnknown.dstInfo->timerBlk->countTimer, 4u);
  EXPECT_EQ(Grp(id)->rtpDstUnknown.dstInfo->timerBlk->pacts, 160u);
  TDSCommand c = Cmd(DSCMD_FLUSH);
  EXPECT_EQ(dsCmdFlush(inst_, &c, &views_), 1u);
  EXPECT_EQ(inst_->muteTimerCount, 0u);
}

}  // namespace ds_mute_test
