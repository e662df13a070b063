// The far-end camera control channel: its connection announces the local
// camera control to the protocol side (the send channel's two capability
// notices) and, logged in to the platform, the channel's stream id.

#include <string>

#include <gtest/gtest.h>

#include "chan_fecc_fixture.h"
#include "conf/mtfeccchan.h"

namespace chanfeccchantest {

using chanfecctest::FeccFixture;
using chantest::ChanFixture;
using mtpbtest::Bool;
using mtpbtest::U32;

mt::TMtFeccMsg Cme(uint32_t type) {
  mt::TMtFeccMsg fecc;
  fecc.set_is_cme_msg(1);
  fecc.set_cme_msg_type(static_cast<mt::EmFeccCMEMsgType>(type));
  return fecc;
}

mt::TMtTerminalName TerminalName(const std::string& e164) {
  mt::TMtTerminalName name;
  name.set_e164(e164);
  name.set_alias("desk");
  return name;
}

TEST(ChanFeccChan, ConnectAnnouncesTheCameraControlAndTheStreamId) {
  const struct {
    uint32_t type;
    bool platform;
    bool cme;           // the two capability notices
    uint32_t streamId;  // 0: none sent
  } rows[] = {
      {mt::emChanSendFecc, true, true, 704},
      {mt::emChanRecvFecc, true, false, 640},
      {mt::emChanSendFecc, false, true, 0},
      {mt::emChanRecvFecc, false, false, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "type " << r.type << " platform " << r.platform);
    FeccFixture f(mt::emsip);
    svctest::WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(r.platform));
    svctest::WriteKey("emMt_Cfg_TerminalName", TerminalName("0512110000001"));
    f.Connect(r.type, 0, 7, chantest::ChanAddr(61000, 41000));
    auto& chan = ChanFixture::Chan<CMtFeccChan>(r.type, 0);
    EXPECT_TRUE(chan.IsConnected());
    EXPECT_EQ(chan.GetConfHandler()->chan(), 7u);
    EXPECT_EQ(chan.m_tChanAddr.peer_rtp().port(), 41000u);
    if (r.cme) {
      f.Pa().Expect(ev::Ev_Mtpa_FeccMsg_Cmd).With(Cme(mt::emFeccCMEClientListInfo)).WithUserData(callouttest::kPaUserData);
      f.Pa().Expect(ev::Ev_Mtpa_FeccMsg_Cmd).With(Cme(mt::emFeccCMEExtraCapInfo)).WithUserData(callouttest::kPaUserData);
    }
    if (r.streamId != 0) {
      f.Pa()
          .Expect(ev::Ev_Mtpa_FeccStreamId_Cmd)
          .With(chantest::Handle(r.type, 0, 7))
          .With(mtpbtest::Str("0512110000001"))
          .With(U32(r.streamId))
          .With(Bool(r.type == mt::emChanSendFecc))
          .WithBodyCount(4)
          .WithUserData(callouttest::kPaUserData);
    }
    f.ExpectNothingElse();

    f.Disconnect(r.type, 0, 7);
    EXPECT_FALSE(chan.IsConnected());
    EXPECT_EQ(chan.GetConfHandler()->chan(), 7u) << "the disconnect resets nothing";
    f.ExpectNothingElse();
  }
}

// The channel's row of emMt_Rt_ChanInfo follows its state.
TEST(ChanFeccChan, TheStoreRowFollowsTheState) {
  FeccFixture f(mt::emsip);
  f.Connect(mt::emChanSendFecc, 0, 9, chantest::ChanAddr(61000, 41000));
  auto info = svctest::ReadKey<mt::TMutiChanDsInfo>("emMt_Rt_ChanInfo");
  ASSERT_EQ(info.chan_info_size(), 10);
  ASSERT_EQ(info.chan_info(mt::emChanSendFecc).one_chan_info_size(), 1);
  const auto& row = info.chan_info(mt::emChanSendFecc).one_chan_info(0);
  EXPECT_EQ(row.chan_state(), static_cast<uint32_t>(mt::emChanConnected));
  EXPECT_EQ(row.conf_handle().chan(), 9u);
  EXPECT_EQ(row.chan_addr().local_rtp().port(), 61000u);
  EXPECT_FALSE(row.has_encry_key());

  f.Disconnect(mt::emChanSendFecc, 0, 9);
  info = svctest::ReadKey<mt::TMutiChanDsInfo>("emMt_Rt_ChanInfo");
  ASSERT_EQ(info.chan_info_size(), 10);
  EXPECT_EQ(info.chan_info(mt::emChanSendFecc).one_chan_info(0).chan_state(), static_cast<uint32_t>(mt::emChanIdle));
  EXPECT_FALSE(info.chan_info(mt::emChanSendFecc).one_chan_info(0).has_conf_handle()) << "an idle row is cleared";
}

// A connection notice without the channel's addresses changes nothing.
TEST(ChanFeccChan, ConnectWithoutItsBodiesDoesNothing) {
  FeccFixture f(mt::emsip);
  svctest::WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(true));
  f.Pa().Send(ev::Ev_Mtpa_ChanConnected_Ntf, chantest::Handle(mt::emChanSendFecc, 0, 7));
  f.Pa().Send(svctest::Msg(ev::Ev_Mtpa_ChanConnected_Ntf, chantest::Handle(mt::emChanSendFecc, 0, 7), U32(1)));
  f.Bus().RunUntilIdle();
  EXPECT_FALSE(ChanFixture::Chan<CMtFeccChan>(mt::emChanSendFecc, 0).IsConnected());
  f.ExpectNothingElse();
}

// The call's release takes a connected channel back to idle, with no
// message to the protocol side.
TEST(ChanFeccChan, ReleaseOfTheCallDisconnects) {
  FeccFixture f(mt::emsip);
  f.Connect(mt::emChanRecvFecc, 0, 3, chantest::ChanAddr());
  ASSERT_TRUE(ChanFixture::Chan<CMtFeccChan>(mt::emChanRecvFecc, 0).IsConnected());
  f.Pa().Send(svctest::Msg(ev::Ev_Mtpa_CallDisconnected_Ntf, U32(mt::emDisconnect_Normal), U32(mt::emsip)));
  f.Bus().RunUntilIdle();
  ASSERT_EQ(ChanFixture::Call().GetCallState(), mt::emCallIdle);
  EXPECT_FALSE(ChanFixture::Chan<CMtFeccChan>(mt::emChanRecvFecc, 0).IsConnected());
  f.Pa().ExpectNone(ev::Ev_Mtpa_FeccMsg_Cmd);
}

}  // namespace chanfeccchantest
