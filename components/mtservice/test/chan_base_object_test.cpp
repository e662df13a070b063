// The channel base as an object: its values after construction, what Init
// derives from the channel type, and Release.

#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "chan_base_fixture.h"
#include "chan_fixture.h"
#include "conf/mtassvidchan.h"
#include "conf/mtaudchan.h"
#include "conf/mtchan.h"
#include "conf/mtfeccchan.h"
#include "conf/mtvidchan.h"
#include "mtmsg/msgnames.h"
#include "service_test_util.h"

namespace chanbaseobject {

using chanbasetest::Aud;
using chanbasetest::AudioParam;
using chanbasetest::BaseFixture;
using chanbasetest::U32;
using chantest::ChanAddr;
using chantest::ChanFixture;

// Channels are checked in two settings: built alone with a null argument, and taken from a running
// call. Construction sets the idle defaults and also writes the shared stream status key, so
// building a channel has an effect outside the object. Init then turns type and index into the
// handle, codec component, direction and media kind, and registers the message names; until then
// the type is emChanTypeEnd. Release acts on a connected channel, sending the media side a stop,
// and does nothing on an idle one.
TEST(ChanBaseObject, AFreshChannelIsIdleAtFullRateAndMarksThatNoStreamPlays) {
  ChanFixture f;
  svctest::WriteKey("emHD_Rt_MtStreamStatus", U32(1));
  const CMtAudChan chan(nullptr);
  EXPECT_EQ(svctest::ReadKey<mt::TU32>("emHD_Rt_MtStreamStatus").value(), 20u);
  EXPECT_EQ(chan.m_emChanState, static_cast<uint32_t>(mt::emChanIdle));
  EXPECT_EQ(chan.m_emChanType, static_cast<uint32_t>(mt::emChanTypeEnd)) << "until Init";
  EXPECT_EQ(chan.m_wCurBitrate, 8192);
  EXPECT_EQ(chan.m_wPeerBitrate, 8192);
  EXPECT_EQ(chan.m_wMedianetBitRate, 8192);
  EXPECT_EQ(chan.m_bActive, 0u);
  EXPECT_EQ(chan.m_bRemoteLoop, 0u);
  EXPECT_EQ(chan.m_bNatTraversal, 0u);
  EXPECT_FALSE(chan.GetConfHandler()->has_chan());
}

TEST(ChanBaseObject, TheCallsChannelsLeaveTheStreamStatusAtNoStream) {
  // Nothing presets the key here, so the test shows that starting the call does not replace the
  // value written by the constructors.
  BaseFixture f;  // the channels were made with call control
  EXPECT_EQ(svctest::ReadKey<mt::TU32>("emHD_Rt_MtStreamStatus").value(), 20u);
}

TEST(ChanBaseObject, InitDerivesAddressCodecDirectionAndMediaFromTheType) {
  ChanFixture f;
  struct Row {
    uint32_t type;
    uint32_t comp;       // EmCodecComponent
    uint32_t direction;  // EmMtMediaDirection
    uint32_t media;      // EmMtMediaType
  };
  // FECC rows have a direction but no codec or media kind, and T.120 rows have none of the three,
  // even though their types are named send and receive.
  const Row rows[] = {
      {mt::emChanSendAudio, mt::emAudMainEncoder, mt::emChannelSend, mt::emMediaAudio},
      {mt::emChanRecvAudio, mt::emAudMainDecoder, mt::emChannelRecv, mt::emMediaAudio},
      {mt::emChanSendVideo, mt::emVidMainEncoder, mt::emChannelSend, mt::emMediaVideo},
      {mt::emChanRecvVideo, mt::emVidMainDecoder, mt::emChannelRecv, mt::emMediaVideo},
      {mt::emChanSendAssAudio, mt::emAudAssEncoder, mt::emChannelSend, mt::emMediaAudio},
      {mt::emChanRecvAssAudio, mt::emAudAssDecoder, mt::emChannelRecv, mt::emMediaAudio},
      {mt::emChanSendAssVideo, mt::emVidAssEncoder, mt::emChannelSend, mt::emMediaVideo},
      {mt::emChanRecvAssVideo, mt::emVidAssDecoder, mt::emChannelRecv, mt::emMediaVideo},
      {mt::emChanSendFecc, mt::emCodecInvalid, mt::emChannelSend, 0},
      {mt::emChanRecvFecc, mt::emCodecInvalid, mt::emChannelRecv, 0},
      {mt::emChanSendT120, mt::emCodecInvalid, 0, 0},
      {mt::emChanRecvT120, mt::emCodecInvalid, 0, 0},
  };
  const char* const names[] = {
      ev::Ev_Mtpa_ChanConnected_Ntf,       ev::Ev_Mtpa_ChanDisConnected_Ntf,   ev::Ev_Mtpa_FlowControl_Ntf,
      ev::Ev_Mtpa_FlowControlInd_Ntf,      ev::Ev_Mtpa_ChanRecvState_Ntf,      ev::Ev_MT_BLL_Conf_RemoteLoop_Cmd,
      ev::Ev_Mtpa_RemoteLoop_Ntf,          ev::Ev_Mtpa_ConfSetChanRcvAddr_Cmd, ev::Ev_Mtpa_ConfSetChanSndAddr_Cmd,
      ev::Ev_MT_BLL_GetRemoteLoopState_Req, ev::Ev_MT_BLL_GetAudRmtLoopState_Req, ev::Ev_Mtpa_SetNatTraversal_Cmd,
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type);
    // The class the manager makes for the type (the base for T.120).
    std::unique_ptr<CMtChan> chan;
    // Must come before the media test: these two rows also carry emMediaAudio and would otherwise
    // be built as CMtAudChan.
    if (r.type == mt::emChanSendAssAudio || r.type == mt::emChanRecvAssAudio) {
      chan = std::make_unique<CMtAssAudChan>(nullptr);
    } else if (r.media == mt::emMediaAudio) {
      chan = std::make_unique<CMtAudChan>(nullptr);
    } else {
      // Video and FECC rows end up here too, so for them the table checks what the base class
      // derives on its own.
      chan = std::make_unique<CMtChan>(nullptr);
    }
    chan->Init(r.type, 1, &ChanFixture::Call());
    // The index sits above the low 16 bits and the type below: type 3 at index 1 gives 65536 + 3 =
    // 65539. Index 1 is used because index 0 would leave the upper half empty.
    EXPECT_EQ(chan->GetConfHandler()->app_chan(), 1u << 16 | r.type);
    EXPECT_FALSE(chan->GetConfHandler()->has_chan());
    EXPECT_EQ(chan->m_tcompType, r.comp);
    EXPECT_EQ(chan->m_tCompIndx, 1u);
    // Component and index are held twice, as plain numbers and as message bodies, and both forms
    // must agree.
    EXPECT_EQ(chan->m_tCompTypeBody.value(), static_cast<int32_t>(r.comp));
    EXPECT_EQ(chan->m_tCompIndxBody.value(), 1);
    EXPECT_EQ(chan->m_emDirType, r.direction);
    EXPECT_EQ(chan->m_emMediaType, r.media);
    EXPECT_EQ(chan->GetChanType(), r.type);
    EXPECT_EQ(chan->GetChanIndex(), 1u);
    // The equal count together with the lookup of each name makes the set exact, so a name newly
    // registered by Init must be added to the list above.
    EXPECT_EQ(chan->GetMsgNames().size(), std::size(names));
    for (const char* name : names) EXPECT_TRUE(chan->IsMsgRegistered(name)) << name;
  }
  // At index 0 the handle is just the type, which is 3 for receive video.
  EXPECT_EQ(ChanFixture::Chan(mt::emChanRecvVideo, 0).GetConfHandler()->app_chan(), 3u);
}

TEST(ChanBaseObject, ReleaseStopsAConnectedChannelAndLeavesAnIdleOneAlone) {
  BaseFixture f;
  // One capture spans both halves: the search after the idle release must find nothing, the one at
  // the end must find the line of the connected channel.
  svctest::LevelLogCapture log(::testing::TempDir() + "chan_base_release.log");
  ChanFixture::Chan(mt::emChanRecvAudio, 0).Release();
  f.ExpectNothingElse();
  EXPECT_EQ(log.All().find("[CMtChan::Release]"), std::string::npos) << "an idle channel logs nothing";

  f.Connect(mt::emChanSendAudio, 0, 7, ChanAddr(), AudioParam({Aud(mt::emAG711u, 0)}));
  f.ClearAll();
  auto& chan = ChanFixture::Chan(mt::emChanSendAudio, 0);
  // Called directly, without a disconnect notice; the stop command is the only message that any
  // side may get.
  chan.Release();
  f.Bus().RunUntilIdle();
  f.Media().Expect(ev::Ev_MT_CodecChanStop_Cmd);
  f.ExpectNothingElse();
  EXPECT_FALSE(chan.IsConnected());
  log.Stop();
  EXPECT_NE(log.All().find("[CMtChan::Release], chanType=emChanSendAudio, chanIndex=0"), std::string::npos);
}

}  // namespace chanbaseobject
