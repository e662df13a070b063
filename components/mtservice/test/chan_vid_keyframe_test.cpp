// Key frames both ways on the main-video channels, main video off and NAT
// traversal.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chan_base_fixture.h"
#include "chan_vid_fixture.h"
#include "conf/mtassvidchan.h"
#include "conf/mtchanmgr.h"
#include "conf/mtvidchan.h"
#include "mtmsg/msgnames.h"
#include "service_test_util.h"

namespace chanvidkeyframe {

using chantest::ChanAddr;
using chantest::ChanFixture;
using chantest::Handle;
using chanvidtest::Bool;
using chanvidtest::H264;
using chanvidtest::S32;
using chanvidtest::VideoParam;
using chanvidtest::VidFixture;

TEST(ChanVidKeyFrame, ThePeersRequestReachesTheEncoderOfAConnectedSendChannel) {
  struct Row {
    const char* name;
    const char* desktopKey;  // set true; null: none
    const char* media;       // what the media side gets; null: nothing
    const char* ui;          // what the desktop side gets; null: nothing
  };
  const std::vector<Row> rows = {
      {"the media side's encoder", nullptr, ev::Ev_MT_CodecFastUpdate_Cmd, nullptr},
      {"the desktop encodes (IsUseIpc)", "emMt_Cfg_IsUseIpc", nullptr, ev::Ev_MT_BLL_Conf_FastUpdate_Ntf},
      {"the desktop encodes (TEnableIpwType)", "emMt_Cfg_TEnableIpwType", nullptr, ev::Ev_MT_BLL_Conf_FastUpdate_Ntf},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VidFixture f;
    f.Connect(mt::emChanSendVideo, 0, 7, ChanAddr(), VideoParam({H264(106)}));
    if (row.desktopKey != nullptr) svctest::WriteKey(row.desktopKey, Bool(true));
    f.ClearAll();
    f.Pa().Send(ev::Ev_Mtpa_IFrame_Request_Ntf, Handle(mt::emChanSendVideo, 0, 7));
    if (row.media != nullptr) f.Media().Expect(row.media).With(S32(mt::emVidMainEncoder)).With(S32(0)).WithBodyCount(2);
    if (row.ui != nullptr) f.Ui().Expect(row.ui).With(S32(mt::emVidMainEncoder)).With(S32(0)).WithBodyCount(2);
    f.ExpectNothingElse();
  }
}

TEST(ChanVidKeyFrame, RequestsInTheWrongStateOrDirectionAreDroppedWithAnError) {
  VidFixture f;
  svctest::ServiceLogCapture errors(::testing::TempDir() + "chan_vid_keyframe.log", log4cplus::ERROR_LOG_LEVEL);
  // The peer asks an idle send channel, and a connected receive channel.
  f.Pa().Send(ev::Ev_Mtpa_IFrame_Request_Ntf, Handle(mt::emChanSendVideo, 0, 7));
  f.Connect(mt::emChanRecvVideo, 0, 8, ChanAddr(), VideoParam({H264(106)}));
  f.ClearAll();
  f.Pa().Send(ev::Ev_Mtpa_IFrame_Request_Ntf, Handle(mt::emChanRecvVideo, 0, 8));
  f.Bus().RunUntilIdle();
  // The desktop asks the decoder of an idle receive channel (no play).
  f.Disconnect(mt::emChanRecvVideo, 0, 8);
  f.ClearAll();
  f.Ui().Send(svctest::Msg(ev::Ev_MT_BLL_CodecIFramRequest_Cmd, S32(mt::emVidMainDecoder), S32(0)));
  f.ExpectNothingElse();
  errors.Stop();
  const std::string text = errors.Text();
  size_t count = 0;
  for (size_t at = text.find("[CMtChan::OnPeerIFrameRequest] error "); at != std::string::npos;
       at = text.find("[CMtChan::OnPeerIFrameRequest] error ", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 2u) << text;
  EXPECT_NE(text.find("[CMtChan::OnCodecFastUpdate] error "), std::string::npos) << text;
}

TEST(ChanVidKeyFrame, ADecoderNeedGoesToThePeerOfAConnectedReceiveChannel) {
  VidFixture f;
  f.Connect(mt::emChanRecvVideo, 0, 8, ChanAddr(), VideoParam({H264(106)}));
  f.ClearAll();
  f.Ui().Send(svctest::Msg(ev::Ev_MT_BLL_CodecIFramRequest_Cmd, S32(mt::emVidMainDecoder), S32(0)));
  f.Pa().Expect(ev::Ev_Mtpa_IFrame_Request_Cmd).With(Handle(mt::emChanRecvVideo, 0, 8)).WithBodyCount(1);
  f.ExpectNothingElse();
}

TEST(ChanVidKeyFrame, APcStreamShownOnTheSecondVideoDecoderAsksThePcAlongItsRoute) {
  VidFixture f;
  auto& assRecv = ChanFixture::Chan<CMtAssVidChan>(mt::emChanRecvAssVideo, 0);
  assRecv.m_bDisplayToRecv = 1;
  const std::vector<std::string> pcPath = {"pc-client*3", "access*1"};
  ChanFixture::Mgr().m_vecPcAssPath = pcPath;
  f.Ui().Send(svctest::Msg(ev::Ev_MT_BLL_CodecIFramRequest_Cmd, S32(mt::emVidAssDecoder), S32(0)));
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_PcAssStream_IFrameRequest_Ntf).WithPath(pcPath).WithBodyCount(0);
  f.ExpectNothingElse();
  assRecv.m_bDisplayToRecv = 0;
}

TEST(ChanVidKeyFrame, MainVideoOffClosesTheStreamOfTheConnectedVideoChannels) {
  VidFixture f;
  f.Connect(mt::emChanSendVideo, 0, 7, ChanAddr(), VideoParam({H264(106)}));
  f.ClearAll();
  f.Ui().Send(ev::Ev_MT_BLL_Conf_MainVideoOff_Cmd);
  f.Pa().Expect(ev::Ev_Mtpa_CloseStream_Cmd).With(Handle(mt::emChanSendVideo, 0, 7)).WithBodyCount(1);
  f.ExpectNothingElse();
}

TEST(ChanVidKeyFrame, NatTraversalMarksTheParameterInUse) {
  VidFixture f;
  f.Connect(mt::emChanSendVideo, 0, 7, ChanAddr(), VideoParam({H264(106)}));
  f.ClearAll();
  f.Pa().Send(ev::Ev_Mtpa_SetNatTraversal_Cmd, Handle(mt::emChanSendVideo, 0, 7));
  f.Media().Expect(ev::Ev_MT_CodecIsNatTraversal_Cmd).WithBody(2, Bool(true));
  f.ExpectNothingElse();
  auto& chan = ChanFixture::Chan<CMtVidChan>(mt::emChanSendVideo, 0);
  EXPECT_TRUE(chan.m_tVidChanParam.is_nat_traversal());
  EXPECT_EQ(chan.m_bNatTraversal, 1u);
}

}  // namespace chanvidkeyframe
