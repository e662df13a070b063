// Who may send the second video: a PC's stream is refused while the
// conference password is asked (hint 61), while a recording plays (60) and
// where only the speaker may send (31), each hint along the request's path;
// the video stream is refused only in the last case, without a path.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chan_fixture.h"
#include "chan_mgr_fixture.h"
#include "conf/mtassvidchan.h"
#include "conf/mtconfctrl.h"
#include "mtmsg/msgnames.h"
#include "service_test_util.h"

namespace chanassctladmit {

using chantest::ChanFixture;
using chanmgrtest::PcRequest;
using chanmgrtest::Probe;
using mtpbtest::Bool;

const std::vector<std::string> kPath = {"33619969*0"};

mt::TMtId Label(uint32_t mcu, uint32_t ter) {
  mt::TMtId id;
  id.set_mcu_id(mcu);
  id.set_ter_id(ter);
  return id;
}

// A conference of the own make where only the speaker sends; the speaker is
// the local terminal or another one.
void SpeakerOnly(bool localSpeaks) {
  ChanFixture::Call().EnterCallState(mt::emCallMCC);
  CMtConfCtrl& ctrl = *ChanFixture::Call().m_pcConfCtrl;
  ctrl.m_tLocalId = Label(1, 3);
  ctrl.m_tConfInfo.set_dual_mode(mt::MT_DUAL_MODE_SPEAKER);
  *ctrl.m_tConfInfo.mutable_speaker() = localSpeaks ? Label(1, 3) : Label(1, 5);
}

struct Case {
  const char* what;
  std::function<void()> setUp;
  uint32_t pcHint;     // 0: the PC's request goes to the channel
  bool videoRefused;   // hint 31 for the video stream
};

TEST(ChanAssCtlAdmit, HintsRefuseTheStreamsInTheirOrder) {
  const Case cases[] = {
      {"nothing in the way", [] {}, 0, false},
      {"password asked", [] { ChanFixture::Call().m_pcConfCtrl->m_bNeedEnterPwd = 1; }, 61, false},
      {"recording plays", [] { svctest::WriteKey("emMt_Rt_VodPlaying", Bool(true)); }, 60, false},
      {"recording stopped", [] { svctest::WriteKey("emMt_Rt_VodPlaying", Bool(false)); }, 0, false},
      {"password asked and recording plays",
       [] {
         ChanFixture::Call().m_pcConfCtrl->m_bNeedEnterPwd = 1;
         svctest::WriteKey("emMt_Rt_VodPlaying", Bool(true));
       },
       61, false},
      {"only the speaker sends, another terminal speaks", [] { SpeakerOnly(false); }, 31, true},
      {"only the speaker sends, the local terminal speaks", [] { SpeakerOnly(true); }, 0, false},
      {"everyone sends",
       [] {
         SpeakerOnly(false);
         ChanFixture::Call().m_pcConfCtrl->m_tConfInfo.set_dual_mode(mt::MT_DUAL_MODE_EVERYONE);
       },
       0, false},
      {"speaker only outside a conference",
       [] {
         SpeakerOnly(false);
         ChanFixture::Call().EnterCallState(mt::emCallP2P);
       },
       0, false},
      {"speaker only, another make",
       [] {
         SpeakerOnly(false);
         ChanFixture::Call().m_dwPeerVendorId = 5;
       },
       0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChanFixture f;
    f.InCall(mt::emsip);
    Probe<CMtAssVidChan> send(mt::emChanSendAssVideo, 0);
    c.setUp();
    f.Ui().Send(PcRequest(true, kPath));
    f.Bus().RunUntilIdle();
    if (c.pcHint != 0) {
      mt::TSysHint hint;
      hint.set_hint_code(static_cast<mt::EmHintCode>(c.pcHint));
      f.Ui().Expect(ev::Ev_MT_BLL_SysHint_Ntf).With(hint).WithPath(kPath);
      EXPECT_TRUE(send.msgs.empty());
      EXPECT_TRUE(ChanFixture::Mgr().m_tPcAssSrc.ip().empty());
    } else {
      ASSERT_EQ(send.Names(), std::vector<std::string>{ev::Ev_MT_BLL_Conf_PcAssStream_Cmd});
      EXPECT_EQ(ChanFixture::Mgr().m_tPcAssSrc.ip(), "10.0.0.20");
      EXPECT_EQ(ChanFixture::Mgr().m_vecPcAssPath, kPath);
    }
    send.Clear();
    CMtMsg video = svctest::Msg(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, Bool(true));
    video.SetReqPath(kPath);
    f.Ui().Send(video);
    f.Bus().RunUntilIdle();
    if (c.videoRefused) {
      mt::TSysHint hint;
      hint.set_hint_code(mt::emHintNoOpenDSChnnlNonSpeaker);
      f.Ui().Expect(ev::Ev_MT_BLL_SysHint_Ntf).With(hint).WithPath({});
      EXPECT_TRUE(send.msgs.empty());
    } else {
      EXPECT_EQ(send.Names(), std::vector<std::string>{ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd});
    }
    f.ExpectNothingElse();
  }
}

}  // namespace chanassctladmit
