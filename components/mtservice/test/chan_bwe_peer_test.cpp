// The peer's physical bandwidth from the protocol side: a new value
// recomputes both totals, and a changed send total readjusts the video
// send bitrates.

#include <algorithm>
#include <cstdint>

#include <gtest/gtest.h>

#include "chan_fixture.h"
#include "conf/mtcall.h"
#include "conf/mtchanmgr.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "service_test_util.h"
#include "structbase.pb.h"

namespace chanbwepeer {

using chantest::ChanFixture;
using mtpbtest::U16;
using mtpbtest::U32;
using svctest::Msg;

// Each row sets the call's rates and the manager's send total by hand, sends a peer bandwidth
// notice and compares the recomputed totals. The send total is the smaller of the up rate and the
// peer's band, and only a change of it leaves an adjustment reason. A preset reason of 99 shows
// when no adjustment ran. Notices with a missing or mistyped body must leave everything as it was.
constexpr uint32_t kNoAdjust = 99;  // a reason no adjustment leaves behind

TEST(ChanBwePeer, ANewPeerBandwidthRecomputesTheTotals) {
  const struct {
    const char* what;
    uint16_t up;
    uint16_t down;
    uint32_t peerRecv;
    uint32_t peerSend;
    uint16_t band;       // m_wPeerPhyBand after
    uint16_t sndTotal;   // m_wSndTotolBit after
    uint32_t reason;     // m_emVidBitrateAdjustReason after
    // Smaller of down rate and band: min(1536, 1024) = 1024, and min(768, 1024) = 768.
    uint32_t rcvStored;  // emMt_Rt_TotalRcvBitrate after (0: untouched)
  } rows[] = {
      {"the current value", 2048, 2048, 8192, 100, 8192, 2048, kNoAdjust, 0},
      {"1024 below the up rate", 2048, 1536, 1024, 8192, 1024, 1024, 2, 1024},
      {"1024 above the up rate: the send total stays", 512, 768, 1024, 0, 1024, 512, kNoAdjust, 768},
      {"back up to 4096", 4096, 8192, 4096, 0, 4096, 4096, 2, 4096},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ChanFixture f;
    f.InCall(mt::emsip);
    CMtCall& call = ChanFixture::Call();
    CMtChanMgr& mgr = ChanFixture::Mgr();
    call.m_wUpBitrate = r.up;
    call.m_wDownBitrate = r.down;
    // Without this the total would start at min(4096, 8192) = 4096 and the notice would change
    // nothing.
    if (r.band == 4096) mgr.m_wPeerPhyBand = 1024;  // a limit from an earlier notice
    // The starting total must match the rates, or the recomputation itself would look like a
    // change.
    mgr.m_wSndTotolBit = std::min<uint16_t>(r.up, mgr.m_wPeerPhyBand);
    mgr.m_emVidBitrateAdjustReason = kNoAdjust;
    svctest::WriteKey("emMt_Rt_TotalRcvBitrate", U16(0));

    f.Pa().Send(Msg(ev::Ev_Mtpa_PeerBandWidth_Ntf, U16(r.peerRecv), U16(r.peerSend)));
    f.Bus().RunUntilIdle();
    EXPECT_EQ(mgr.m_wPeerPhyBand, r.band);
    EXPECT_EQ(mgr.m_wSndTotolBit, r.sndTotal);
    EXPECT_EQ(mgr.m_emVidBitrateAdjustReason, r.reason);
    EXPECT_EQ(svctest::ReadKey<mt::TU16>("emMt_Rt_TotalRcvBitrate").value(), r.rcvStored);
    // This key is not preset, so it is compared only when an adjustment has written it.
    if (r.reason != kNoAdjust) {
      EXPECT_EQ(svctest::ReadKey<mt::TU16>("emMt_Rt_TotalSndBitrate").value(), r.sndTotal);
    }
    f.ExpectNothingElse();
  }
}

TEST(ChanBwePeer, WithoutBothBodiesNothingChanges) {
  ChanFixture f;
  f.InCall(mt::emsip);
  CMtChanMgr& mgr = ChanFixture::Mgr();
  mgr.m_emVidBitrateAdjustReason = kNoAdjust;
  f.Pa().Send(Msg(ev::Ev_Mtpa_PeerBandWidth_Ntf, U16(1024)));
  // Two bodies, but the first has the wrong type.
  f.Pa().Send(Msg(ev::Ev_Mtpa_PeerBandWidth_Ntf, U32(1024), U16(1024)));
  f.Bus().RunUntilIdle();
  EXPECT_EQ(mgr.m_wPeerPhyBand, CMtChanMgr::kDefaultPhyBand);
  EXPECT_EQ(mgr.m_emVidBitrateAdjustReason, kNoAdjust);
}

}  // namespace chanbwepeer
