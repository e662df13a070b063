// The protocol side's multicast address for a decoder, and the local video
// aliases ("Chan<i>") that an own-vendor peer gets once the channels are up.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chan_fixture.h"
#include "chan_vidctl_fixture.h"
#include "conf/mtvidchan.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace chanvidctlalias {

using chantest::ChanFixture;
using chanvidctl::ChanSpy;
using chanvidctl::S32;
using mtpbtest::U16;
using mtpbtest::U32;
using svctest::Msg;

TEST(ChanVidctlMultiCast, TheDecoderOfTheChannelTypeGetsTheAddress) {
  const struct {
    uint32_t type;
    bool hasComponent;
    int32_t component;
  } rows[] = {
      {mt::emChanRecvVideo, true, mt::emVidMainDecoder},
      {mt::emChanRecvAudio, true, mt::emAudMainDecoder},
      {mt::emChanRecvAssVideo, true, mt::emVidAssDecoder},
      {mt::emChanSendVideo, false, 0},
      {mt::emChanRecvFecc, false, 0},
  };
  ChanFixture f;
  f.InCall(mt::emsip);
  f.Media().Subscribe({ev::Ev_MT_CodecSetMultiCastAddr_Cmd});
  const mt::TNetAddr group = chantest::Addr("239.1.2.3", 5004);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.type);
    f.Pa().Send(Msg(ev::Ev_Mtpa_ChanMultiCastAddr_Ntf, U32(r.type), group));
    f.Bus().RunUntilIdle();
    auto got = f.Media().Expect(ev::Ev_MT_CodecSetMultiCastAddr_Cmd);
    got.WithBodyCount(4).WithBody(1, S32(0)).WithBody(2, U32(group.ip())).WithBody(3, U16(5004));
    if (!got.Found()) continue;
    const auto* component = got.Msg().GetBody<mt::TS32>(0);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->has_value(), r.hasComponent);
    if (r.hasComponent) {
      EXPECT_EQ(component->value(), r.component);
    }
  }
  // Without the address nothing goes out.
  f.Pa().Send(Msg(ev::Ev_Mtpa_ChanMultiCastAddr_Ntf, U32(mt::emChanRecvVideo)));
  f.ExpectNothingElse();
}

mt::TMtLoc Loc(uint32_t streamId, const char* alias) {
  mt::TMtLoc loc;
  loc.set_direct(mt::emChannelSend);
  loc.set_mediatype(mt::emMediaVideo);
  loc.set_stream_id(static_cast<mt::EmCodecComponentIndex>(streamId));
  loc.set_stream_alias(alias);
  return loc;
}

TEST(ChanVidctlAlias, OneAliasPerConnectedSendVideoChannelForAnOwnVendorPeer) {
  const struct {
    const char* what;
    uint32_t vendor;
    bool first;   // send video 0 connected
    bool second;  // send video 1 connected
    std::vector<mt::TMtLoc> locs;
  } rows[] = {
      {"both connected", 2, true, true, {Loc(0, "Chan0"), Loc(1, "Chan1")}},
      {"only the second", 2, false, true, {Loc(1, "Chan1")}},
      {"only the first", 2, true, false, {Loc(0, "Chan0")}},
      {"neither", 2, false, false, {}},
      {"another vendor", 5, true, true, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ChanFixture f;
    f.InCall(mt::emsip, r.vendor);
    f.Pa().Subscribe({ev::Ev_Mtpa_NotifyPeerLocAlias_Cmd, ev::Ev_Mtpa_VideoAlias_Rsp, ev::Ev_Mtpa_McGetTerStatus_Rsp});
    ChanSpy<CMtVidChan> second(mt::emChanSendVideo, 1, /*add=*/true);
    ChanFixture::Chan(mt::emChanSendVideo, 0).m_emChanState = r.first ? mt::emChanConnected : mt::emChanIdle;
    second.m_emChanState = r.second ? mt::emChanConnected : mt::emChanIdle;

    // The end of the channel set-up: the aliases, then conference
    // control's video aliases and terminal status.
    f.Pa().Send(ev::Ev_Mtpa_ChanConnectedEnd_Ntf);
    f.Bus().RunUntilIdle();
    if (!r.locs.empty()) {
      mt::TRpMtLoc want;
      for (const auto& loc : r.locs) *want.add_mt_loc() = loc;
      f.Pa().Expect(ev::Ev_Mtpa_NotifyPeerLocAlias_Cmd).With(want).WithBodyCount(1).WithUserData(callouttest::kPaUserData);
    }
    f.Pa().Expect(ev::Ev_Mtpa_VideoAlias_Rsp);
    (void)f.Pa().Allow(ev::Ev_Mtpa_McGetTerStatus_Rsp);
    f.Pa().ExpectNothingElse();
    ChanFixture::Chan(mt::emChanSendVideo, 0).m_emChanState = mt::emChanIdle;
  }
}

}  // namespace chanvidctlalias
