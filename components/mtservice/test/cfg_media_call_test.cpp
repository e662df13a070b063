// The media changes beyond the configuration: a volume change tells the far
// end of a running conference the terminal's new status, and the SDI mode
// change prints its post on the console.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfg_media_fixture.h"
#include "conf_ctrl_fixture.h"
#include "mtmsg/msgnames.h"
#include "structconf.pb.h"
#include "zurtest/telnet_capture.h"

namespace {

using cfgmediatest::BoolBody;
using cfgmediatest::CfgMediaFixture;
using cfgmediatest::MsgOf;
using cfgmediatest::U32Body;
using confctrltest::ConfCtrlFixture;
using mtbustest::Body;

TEST(CfgMediaCall, AVolumeChangeSendsTheStatusToTheFarEnd) {
  struct Case {
    const char* what;
    const char* cmd;
    std::vector<Body> bodies;
    bool sent;
    int encVol;  // the status's volumes (-1: not looked at)
    int decVol;
  };
  const Case cases[] = {
      {"input volume", ev::Ev_MT_BLL_SetAudVolInCfg_Cmd, {U32Body(40)}, true, 40, -1},
      {"plain output volume", ev::Ev_MT_BLL_SetAudVolOutCfg_Cmd, {U32Body(50), BoolBody(false)}, true, 40, 50},
      // The status carries the plain output volume: still 50.
      {"soft output volume", ev::Ev_MT_BLL_SetAudVolOutCfg_Cmd, {U32Body(70), BoolBody(true)}, true, 40, 50},
      {"output volume without the soft flag", ev::Ev_MT_BLL_SetAudVolOutCfg_Cmd, {U32Body(90)}, false, -1, -1},
      {"input volume without a body", ev::Ev_MT_BLL_SetAudVolInCfg_Cmd, {}, false, -1, -1},
  };
  ConfCtrlFixture f;
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf});
  f.Pa().Subscribe({ev::Ev_Mtpa_McGetTerStatus_Rsp});
  f.InConference(mt::emrtc);
  f.Label(192, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.Ui().Send(MsgOf(c.cmd, c.bodies));
    f.Bus().RunUntilIdle();
    if (!c.sent) {
      f.Pa().ExpectNone(ev::Ev_Mtpa_McGetTerStatus_Rsp);
      f.Ui().ExpectNone(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf);
      continue;
    }
    auto toMc = f.Pa().Expect(ev::Ev_Mtpa_McGetTerStatus_Rsp);
    ASSERT_TRUE(toMc.Found());
    const auto* status = toMc.Msg().GetBody<mt::TTerStatus>(0);
    ASSERT_NE(status, nullptr);
    if (c.encVol >= 0) {
      EXPECT_EQ(status->enc_vol(), static_cast<uint32_t>(c.encVol));
    }
    if (c.decVol >= 0) {
      EXPECT_EQ(status->dec_vol(), static_cast<uint32_t>(c.decVol));
    }
    auto toDesktop = f.Ui().Expect(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf);
    ASSERT_TRUE(toDesktop.Found());
    const auto* entity = toDesktop.Msg().GetBody<mt::TMtEntityStatus>(0);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->ter_status().SerializeAsString(), status->SerializeAsString());
  }
  f.ExpectNothingElse();
}

class CfgMediaConsoleTest : public zurtest::TelnetFixture {};

TEST_F(CfgMediaConsoleTest, SdiModeChangePrintsItsPost) {
  CfgMediaFixture f;
  f.SubscribePosts();
  zurtest::TakeTelnet();
  f.Ui().Send(MsgOf(ev::Ev_MT_BLL_HD_SetSDIOneInOneOutOrTwoInCfg_Cmd, {U32Body(1)}));
  f.Bus().RunUntilIdle();
  const std::string out = zurtest::TakeTelnet();
  EXPECT_NE(out.find("CMtServiceCfgHandler::OnSetSDIOneInOneOutOrTwoInCfgCmd post Ev_MT_MtmpVideoInPortCap_Cmd\n"),
            std::string::npos)
      << out;
  f.Peer("cfgsrv").Expect(ev::Ev_HD_SetSDIOneInOneOutOrTwoInCfg_Cmd);
  f.Peer("media").Expect(ev::Ev_MT_MtmpVideoInPortCap_Cmd);
  f.Peer("media").Expect(ev::Ev_MT_ServiceDeviceGetCameraList_Cmd);
  f.Peer("media").Expect(ev::Ev_MT_SDIOutputStateUpdate_Cmd);

  // Without a body nothing is posted, so nothing is printed.
  f.Ui().Send(MsgOf(ev::Ev_MT_BLL_HD_SetSDIOneInOneOutOrTwoInCfg_Cmd, {}));
  f.Bus().RunUntilIdle();
  EXPECT_EQ(zurtest::TakeTelnet().find("OnSetSDIOneInOneOutOrTwoInCfgCmd"), std::string::npos);
  f.ExpectNothingElse();
}

}  // namespace
