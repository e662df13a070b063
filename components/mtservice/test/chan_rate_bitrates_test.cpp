// The video send bitrates: the share step, the adjustment reasons, the
// peer's flow control (alone and, in an H.323 conference, main and second
// video together) and the media side's bandwidth estimates.

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "call_out_fixture.h"
#include "chan_rate_fixture.h"
#include "conf/mtvidchan.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtservicelog.h"
#include "structmp.pb.h"

namespace {

using chantest::RateFixture;
using chantest::VidState;

using chantest::kRateAss;
using chantest::kRateMain;

// The video allocation `alloc`: the total, no audio channel open.
void SetAlloc(uint16_t alloc) {
  RateFixture::SetOpen(mt::emChanSendAudio, 0, false);
  RateFixture::Mgr().m_wSndTotolBit = alloc;
  RateFixture::Mgr().m_wSndVidAllocBit = 0;
}

// Each open channel gets its share of the allocation, within its maximum
// and the peer's limit; no known peer limit leaves it alone.
TEST(ChanRateBitrates, ShareStepKeepsWithinMaximumAndPeerLimit) {
  RateFixture f;
  const struct {
    const char* name;
    VidState chan;
    uint16_t bitrate;
  } cases[] = {
      {"maximum below the peer", {.open = true, .ration = 50, .cur = 100, .peer = 448, .max = 384}, 384},
      {"no maximum", {.open = true, .ration = 50, .cur = 100, .peer = 448, .max = 0}, 448},
      {"the share", {.open = true, .ration = 50, .cur = 100, .peer = 8192, .max = 2048}, 500},
      {"no peer limit", {.open = true, .ration = 50, .cur = 100, .peer = 0, .max = 384}, 100},
      {"idle", {.open = false, .ration = 50, .cur = 100, .peer = 448, .max = 384}, 100},
  };
  for (uint32_t type : {kRateMain, kRateAss}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "type " << type << ": " << c.name);
      SetAlloc(1000);
      RateFixture::Vid(kRateMain, 0, {.open = true, .ration = 0, .cur = 1, .peer = 0});
      RateFixture::Vid(kRateAss, 0, {.open = true, .ration = 0, .cur = 1, .peer = 0});
      RateFixture::Vid(type, 0, c.chan);
      RateFixture::Mgr().VidSndChanBitrateAdjust(2, 0);
      EXPECT_EQ(RateFixture::Cur(type, 0), c.bitrate);
      EXPECT_EQ(RateFixture::Ration(type, 0), c.chan.ration) << "reason 2 keeps the shares";
    }
  }
}

// Reasons 1 and 3 share out and set the bitrates; 2 only sets them; 4 and
// 5 apply the peer's flow control to the channel of that index.
TEST(ChanRateBitrates, ReasonsRunTheirSteps) {
  RateFixture f;
  RateFixture::SetRation(mt::EmAssVidPri);
  const struct {
    uint32_t reason;
    uint32_t mainShare, assShare;
    uint16_t mainBit, assBit;
  } cases[] = {
      {1, 50, 50, 416, 416},  // T 1024 - audio 192 = 832, shared 50 / 50
      {3, 50, 50, 416, 416},
      {2, 30, 70, 249, 582},  // the shares as they were
      {4, 30, 70, 249, 900},  // main alone: its share is the smallest limit
      {5, 30, 70, 100, 582},
      {7, 30, 70, 100, 900},  // no step
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "reason " << c.reason);
    RateFixture::SetOpen(mt::emChanSendAudio, 0, true);
    RateFixture::Mgr().m_wSndTotolBit = 1024;
    RateFixture::Vid(kRateMain, 0, {.open = true, .ration = 30, .cur = 100, .peer = 8192, .max = 2048});
    RateFixture::Vid(kRateAss, 0, {.open = true, .ration = 70, .cur = 900, .peer = 8192, .max = 2048});
    RateFixture::Mgr().VidSndChanBitrateAdjust(c.reason, 0);
    EXPECT_EQ(RateFixture::Mgr().m_wSndVidAllocBit, 832);
    EXPECT_EQ(RateFixture::Mgr().m_emVidBitrateAdjustReason, c.reason);
    EXPECT_EQ(RateFixture::Ration(kRateMain, 0), c.mainShare);
    EXPECT_EQ(RateFixture::Ration(kRateAss, 0), c.assShare);
    EXPECT_EQ(RateFixture::Cur(kRateMain, 0), c.mainBit);
    EXPECT_EQ(RateFixture::Cur(kRateAss, 0), c.assBit);
  }
}

// A call that is not yet connected: the log line and nothing else.
TEST(ChanRateBitrates, OutgoingCallIsNotAdjusted) {
  chantest::ChanFixture f;
  f.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd,
              svctest::FromText<mt::TMtCallParam>(callouttest::ByAddress("emsip", "10.0.0.9", 1024)));
  f.ClearAll();
  ASSERT_EQ(chantest::ChanFixture::Call().GetCallState(), mt::emCallOuting);
  CMtChanMgr& mgr = chantest::ChanFixture::Mgr();
  mgr.m_wSndTotolBit = 1024;
  mgr.m_wSndVidAllocBit = 300;
  mgr.m_emVidBitrateAdjustReason = 1;
  RateFixture::Vid(kRateMain, 0, {.open = true, .ration = 50, .cur = 100, .peer = 8192});
  {
    mtlogtest::DebugLogCapture log(::testing::TempDir() + "chan_rate_outing.log", {{kMdlMtConf, "mtservice"}},
                                   [&f] { f.Bus().RunUntilIdle(); });
    mgr.VidSndChanBitrateAdjust(2, 0);
    log.Stop();
    EXPECT_NE(log.Text().find("[CMtChanMgr::VidSndChanBitrateAdjust] callstate is wrong"), std::string::npos)
        << log.Text();
    EXPECT_EQ(log.Text().find("[CMtChanMgr::GetAudTotalBitrate]"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Errors(), "");
  }
  EXPECT_EQ(mgr.m_wSndVidAllocBit, 300);
  EXPECT_EQ(mgr.m_emVidBitrateAdjustReason, 1u);
  EXPECT_EQ(RateFixture::Cur(kRateMain, 0), 100);
  f.ExpectNothingElse();
}

// The peer's flow control outside an H.323 conference with both streams:
// the smallest of the share, the maximum, the peer's limit and the
// estimate (no maximum gives 0).
TEST(ChanRateBitrates, FlowControlOfOneStream) {
  RateFixture f;
  const struct {
    const char* name;
    VidState chan;
    uint16_t bitrate;
  } cases[] = {
      {"the peer", {.open = true, .ration = 50, .cur = 512, .peer = 300, .max = 2048, .estimate = 8192}, 300},
      {"the share", {.open = true, .ration = 50, .cur = 512, .peer = 1024, .max = 2048, .estimate = 8192}, 500},
      {"the maximum", {.open = true, .ration = 50, .cur = 512, .peer = 1024, .max = 256, .estimate = 8192}, 256},
      {"the estimate", {.open = true, .ration = 50, .cur = 512, .peer = 1024, .max = 2048, .estimate = 200}, 200},
      {"no maximum", {.open = true, .ration = 50, .cur = 512, .peer = 1024, .max = 0, .estimate = 8192}, 0},
      {"maximum above 16 bits", {.open = true, .ration = 50, .cur = 512, .peer = 1024, .max = 70000, .estimate = 8192},
       500},
      {"maximum of 65536", {.open = true, .ration = 50, .cur = 512, .peer = 1024, .max = 65536, .estimate = 8192},
       500},
  };
  for (const auto& [type, reason] : {std::pair{kRateMain, 4u}, std::pair{kRateAss, 5u}}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "reason " << reason << ": " << c.name);
      SetAlloc(1000);
      RateFixture::Vid(kRateMain, 0, {.open = true, .ration = 50, .cur = 77, .peer = 8192, .max = 2048});
      RateFixture::Vid(kRateAss, 0, {.open = true, .ration = 50, .cur = 77, .peer = 8192, .max = 2048});
      RateFixture::Vid(type, 0, c.chan);
      RateFixture::Mgr().VidSndChanBitrateAdjust(reason, 0);
      EXPECT_EQ(RateFixture::Cur(type, 0), c.bitrate);
      EXPECT_EQ(RateFixture::Cur(type == kRateMain ? kRateAss : kRateMain, 0), 77) << "the other stream stays";
    }
  }
  // A channel index the call does not have: nothing.
  RateFixture::Mgr().VidSndChanBitrateAdjust(4, 1);
  RateFixture::Mgr().VidSndChanBitrateAdjust(5, 1);
  EXPECT_EQ(RateFixture::Cur(kRateMain, 0), 77);
}

struct TogetherCase {
  const char* name;
  uint16_t alloc;
  VidState chan;      // the stream the peer limits
  uint32_t otherMax;  // the other stream's maximum
  uint16_t bitrate, other;
};

// An H.323 conference sending both streams: the peer's limit on one stream
// moves the other one to what is left of the allocation.
void RunTogether(uint32_t type, uint32_t reason, const TogetherCase* begin, const TogetherCase* end) {
  RateFixture f(mt::em323);
  RateFixture::Call().EnterCallState(mt::emCallMCC);
  const uint32_t otherType = type == kRateMain ? kRateAss : kRateMain;
  for (const TogetherCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    SetAlloc(c->alloc);
    RateFixture::Vid(otherType, 0, {.open = true, .ration = 50, .cur = 333, .peer = 8192, .max = c->otherMax});
    RateFixture::Vid(type, 0, c->chan);
    RateFixture::Mgr().VidSndChanBitrateAdjust(reason, 0);
    EXPECT_EQ(RateFixture::Mgr().m_wSndVidAllocBit, c->alloc < 64 ? 0 : c->alloc);
    EXPECT_EQ(RateFixture::Cur(type, 0), c->bitrate);
    EXPECT_EQ(RateFixture::Cur(otherType, 0), c->other);
  }
}

// The rows that hold for either stream limited ("the other" is the stream
// not limited).
const TogetherCase kTogetherEither[] = {
    {"peer above", 1500, {.open = true, .cur = 512, .peer = 1024, .max = 2048}, 2048, 1024, 476},
    {"the other's maximum", 1500, {.open = true, .cur = 512, .peer = 1024, .max = 2048}, 300, 1024, 300},
    {"64 left for the other", 1500, {.open = true, .cur = 512, .peer = 1600, .max = 2048}, 2048, 1436, 64},
    {"peer below", 1500, {.open = true, .cur = 512, .peer = 300, .max = 2048}, 2048, 300, 333},
    {"no video allocation", 50, {.open = true, .cur = 512, .peer = 1024, .max = 2048}, 2048, 512, 333},
};

TEST(ChanRateBitrates, H323ConferenceMainFlowControlMovesTheSecondVideo) {
  const TogetherCase cases[] = {
      {"no maximum: the peer", 1500, {.open = true, .cur = 512, .peer = 1024, .max = 0}, 2048, 1024, 476},
      {"peer equal", 1500, {.open = true, .cur = 512, .peer = 512, .max = 2048}, 2048, 512, 333},
  };
  RunTogether(kRateMain, 4, std::begin(kTogetherEither), std::end(kTogetherEither));
  RunTogether(kRateMain, 4, std::begin(cases), std::end(cases));
}

TEST(ChanRateBitrates, H323ConferenceSecondVideoFlowControlMovesTheMain) {
  const TogetherCase cases[] = {
      {"allocation of 64: stays", 64, {.open = true, .cur = 40, .peer = 100, .max = 2048}, 2048, 40, 24},
  };
  RunTogether(kRateAss, 5, std::begin(kTogetherEither), std::end(kTogetherEither));
  RunTogether(kRateAss, 5, std::begin(cases), std::end(cases));
}

// Outside the conference state, or without the other stream open, each
// stream is limited on its own.
TEST(ChanRateBitrates, H323TogetherOnlyInConferenceWithBothStreams) {
  RateFixture f(mt::em323);
  const struct {
    const char* name;
    mt::EmMtCallState state;
    bool otherOpen;
  } cases[] = {
      {"point to point", mt::emCallP2P, true},
      {"second video idle", mt::emCallMCC, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RateFixture::Call().EnterCallState(c.state);
    SetAlloc(1500);
    RateFixture::Vid(kRateAss, 0, {.open = c.otherOpen, .ration = 50, .cur = 333, .peer = 8192, .max = 2048});
    RateFixture::Vid(kRateMain, 0, {.open = true, .ration = 50, .cur = 512, .peer = 1024, .max = 2048});
    RateFixture::Mgr().VidSndChanBitrateAdjust(4, 0);
    EXPECT_EQ(RateFixture::Cur(kRateMain, 0), 750);  // 50 % of 1500
    EXPECT_EQ(RateFixture::Cur(kRateAss, 0), 333);
  }
}

mt::TVidBweStatus Bwe(uint32_t encId, std::initializer_list<uint32_t> bitrates) {
  mt::TVidBweStatus status;
  status.set_vid_enc_id(static_cast<mt::EmCodecComponentIndex>(encId));
  for (uint32_t b : bitrates) {
    auto* r = status.add_receiver();
    r->set_is_enable(true);
    r->set_qwid(9);
    r->set_bitrate(b);
  }
  return status;
}

// A bandwidth estimate: up to the share and the peer's limit, down to the
// estimate but not below 64; a channel without a peer limit or a share
// refuses it.
TEST(ChanRateBitrates, EstimateMovesTheChannelWithinItsLimits) {
  RateFixture f;
  const struct {
    const char* name;
    VidState chan;
    mt::TVidBweStatus status;
    uint32_t result;
    uint16_t bitrate, estimate;
  } cases[] = {
      {"up to the share", {.open = true, .ration = 50, .cur = 300, .peer = 8192}, Bwe(0, {600}), 1, 500, 600},
      {"up to the peer", {.open = true, .ration = 50, .cur = 300, .peer = 400}, Bwe(0, {600}), 1, 400, 600},
      {"up to the estimate", {.open = true, .ration = 50, .cur = 300, .peer = 8192}, Bwe(0, {450}), 1, 450, 450},
      {"down to the estimate", {.open = true, .ration = 50, .cur = 500, .peer = 8192}, Bwe(0, {300}), 1, 300, 300},
      {"down to the peer", {.open = true, .ration = 50, .cur = 500, .peer = 200}, Bwe(0, {300}), 1, 200, 300},
      {"40 below: 64", {.open = true, .ration = 50, .cur = 500, .peer = 8192}, Bwe(0, {40}), 1, 64, 40},
      {"the same", {.open = true, .ration = 50, .cur = 500, .peer = 8192}, Bwe(0, {500}), 1, 500, 500},
      {"first receiver only", {.open = true, .ration = 50, .cur = 300, .peer = 8192}, Bwe(0, {450, 40}), 1, 450, 450},
      {"above 16 bits", {.open = true, .ration = 50, .cur = 300, .peer = 8192}, Bwe(0, {65636}), 1, 500, 100},
      {"no peer limit", {.open = true, .ration = 50, .cur = 300, .peer = 0}, Bwe(0, {600}), 0, 300, 600},
      {"no share", {.open = true, .ration = 0, .cur = 300, .peer = 8192}, Bwe(0, {600}), 0, 300, 600},
      {"idle", {.open = false, .ration = 50, .cur = 300, .peer = 8192, .estimate = 7}, Bwe(0, {600}), 1, 300, 7},
      {"no receiver", {.open = true, .ration = 50, .cur = 300, .peer = 8192, .estimate = 7}, Bwe(0, {}), 1, 300, 7},
      {"no such channel", {.open = true, .ration = 50, .cur = 300, .peer = 8192, .estimate = 7}, Bwe(1, {40}), 1, 300,
       7},
  };
  for (uint32_t type : {kRateMain, kRateAss}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "type " << type << ": " << c.name);
      RateFixture::Mgr().m_wSndVidAllocBit = 1000;
      RateFixture::Vid(type, 0, c.chan);
      EXPECT_EQ(RateFixture::Mgr().AdjustVidBitrate(type, c.status), c.result);
      EXPECT_EQ(RateFixture::Cur(type, 0), c.bitrate);
      EXPECT_EQ(RateFixture::Chan(type, 0).m_wMedianetBitRate, c.estimate);
    }
  }
}

}  // namespace
