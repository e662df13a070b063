// The speaker's quiet switch and the microphone's mute switch of the
// media-processing bridge: in a conference, the command to the media side,
// the new state to every desktop subscriber, the run-time key, the status
// to the far end and the operation report to the device-management agent,
// in this order; the report's texts, account, model and time; the report
// command that reports only; the switches conference control hands the
// module; the media side's video signal; and the messages without the
// state they need.

#include <cstdint>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "bridge_mp_env.h"
#include "conf_ctrl_fixture.h"
#include "modules/mtservicemphandler.h"
#include "mtdsc/mtdsc.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservicehandlermgr.h"
#include "service_test_util.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "zur/os.h"

namespace {

using confctrltest::ConfCtrlFixture;
using mtbustest::FakePeer;
using mtpbtest::Bool;
using svctest::FromText;
using svctest::WriteKey;

constexpr char kMpSwitchNiid[] = "niid-7741-ab";

// The account and the terminal the reports name.
void MpSwitchKeys() {
  WriteKey("emMt_Rt_UserInfoFromAps",
           FromText<mt::TMTUserInfoFromAps>("e164: \"0512110001\" niid: \"niid-7741-ab\" xmpp_pwd: \"xmpp-secret-9\""));
  WriteKey("emMt_Rt_TerlInfo", FromText<mt::TTerminalInfo>("model: emOrbWindows model_name: \"Desk\""));
}

// The local time now, as the reports write it: no leading zeros.
std::string MpSwitchNow() {
  TZurLocalTime now{};
  EXPECT_EQ(ZurGetLocalTime(&now), 1);
  return std::to_string(now.wYear) + "/" + std::to_string(now.wMonth) + "/" + std::to_string(now.wDay) + ":" +
         std::to_string(now.wHour) + ":" + std::to_string(now.wMinute) + ":" + std::to_string(now.wSecond);
}

// An operation report: the record, its time as it stood when the report
// was made (the virtual clock stands still) and in its form.
void ExpectMpReport(const mtbustest::Expectation& got, const std::string& operate, const std::string& devId,
                    mt::EmMtModel model) {
  ASSERT_TRUE(got.Found());
  const auto* info = got.Msg().GetBody<mt::TMTAgentOperateInfo>(0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(got.Msg().GetBodyCount(), 1u);
  EXPECT_EQ(info->operate(), operate);
  EXPECT_EQ(info->dev_id(), devId);
  EXPECT_EQ(info->model(), model);
  EXPECT_EQ(info->rpt_time(), MpSwitchNow());
  EXPECT_TRUE(std::regex_match(info->rpt_time(), std::regex(R"(\d{4}(/(0|[1-9]\d?)){2}(:(0|[1-9]\d?)){3})")))
      << info->rpt_time();
}

struct TMpSwitchCase {
  const char* name;
  const char* cmd;
  bool on;
  const char* codec;  // to the media side
  const char* ntf;    // to the desktop side
  const char* key;
  const char* operate;
};
const TMpSwitchCase kMpSwitchCases[] = {
    {"quiet on", ev::Ev_MT_BLL_CodecQuiet_Cmd, true, ev::Ev_MT_CodecQuiet_Cmd, ev::Ev_MT_BLL_CodecQuiet_Ntf,
     "emMt_Rt_IsQuite", "mute"},
    {"quiet off", ev::Ev_MT_BLL_CodecQuiet_Cmd, false, ev::Ev_MT_CodecQuiet_Cmd, ev::Ev_MT_BLL_CodecQuiet_Ntf,
     "emMt_Rt_IsQuite", "mute_cancel"},
    {"mute on", ev::Ev_MT_BLL_CodecMute_Cmd, true, ev::Ev_MT_CodecMute_Cmd, ev::Ev_MT_BLL_CodecMute_Ntf,
     "emMt_Rt_IsMute", "dumbness"},
    {"mute off", ev::Ev_MT_BLL_CodecMute_Cmd, false, ev::Ev_MT_CodecMute_Cmd, ev::Ev_MT_BLL_CodecMute_Ntf,
     "emMt_Rt_IsMute", "dumbness_cancel"},
};

// A conference labelled 192/2 with the account and the terminal stored,
// a watcher of everything a switch posts, and the agent.
class BridgeMpSwitchTest : public testing::Test {
 protected:
  BridgeMpSwitchTest() {
    watch_ = f_.Bus().Fake("watch");
    agent_ = f_.Bus().Fake("agent", kMtAgentApp);
    agent_.Subscribe({ev::Ev_MT_Agent_Report_OperateInfo_Ntf});
    watch_.Subscribe({ev::Ev_MT_CodecQuiet_Cmd, ev::Ev_MT_CodecMute_Cmd, ev::Ev_MT_BLL_CodecQuiet_Ntf,
                      ev::Ev_MT_BLL_CodecMute_Ntf, ev::Ev_Mtpa_McGetTerStatus_Rsp,
                      ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf, ev::Ev_MT_Agent_Report_OperateInfo_Ntf});
    f_.InConference(mt::emrtc);
    MpSwitchKeys();
    WriteKey("emMt_Rt_IsMute", Bool(false));
    WriteKey("emMt_Rt_IsQuite", Bool(false));
    f_.Label(192, 2);
    watch_.Clear();
    agent_.Clear();
  }

  void ExpectNothingElse() {
    f_.ExpectNothingElse();
    watch_.ExpectNothingElse();
    agent_.ExpectNothingElse();
  }

  // The status the far end and the desktop side hear: the local one, muted
  // and quiet as the keys say.
  void ExpectStatus(bool mute, bool quiet) {
    auto toPeer = watch_.Expect(ev::Ev_Mtpa_McGetTerStatus_Rsp);
    if (const auto* status = toPeer.Found() ? toPeer.Msg().GetBody<mt::TTerStatus>(0) : nullptr) {
      EXPECT_EQ(status->bmute(), mute);
      EXPECT_EQ(status->bquiet(), quiet);
    } else {
      ADD_FAILURE() << "no status to the far end";
    }
    auto toDesk = watch_.Expect(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf);
    if (const auto* entity = toDesk.Found() ? toDesk.Msg().GetBody<mt::TMtEntityStatus>(0) : nullptr) {
      EXPECT_EQ(entity->label().ter_id(), 2u);
      EXPECT_EQ(entity->ter_status().bmute(), mute);
    } else {
      ADD_FAILURE() << "no status to the desktop side";
    }
  }

  ConfCtrlFixture f_;
  FakePeer watch_;
  FakePeer agent_;
};

TEST_F(BridgeMpSwitchTest, SwitchPostsStoresTellsThePeerAndReportsInThisOrder) {
  f_.Ui().Subscribe({ev::Ev_MT_BLL_CodecQuiet_Ntf, ev::Ev_MT_BLL_CodecMute_Ntf});
  f_.Bus().RunUntilIdle();
  bool mute = false;
  bool quiet = false;
  svctest::ServiceLogCapture log(::testing::TempDir() + "bridge_mp_switch.log", log4cplus::INFO_LOG_LEVEL);
  for (const TMpSwitchCase& c : kMpSwitchCases) {
    SCOPED_TRACE(c.name);
    CMtMsg cmd = svctest::Msg(c.cmd, Bool(c.on));
    cmd.SetReqPath({"12*0"});
    cmd.SetUserData("switch");
    f_.Ui().Send(cmd);
    f_.Bus().RunUntilIdle();
    (std::string(c.key) == "emMt_Rt_IsMute" ? mute : quiet) = c.on;
    // New messages with the state alone, none of the command's header.
    watch_.Expect(c.codec).From(svctest::kServiceIid).WithPath({}).WithUserData("").WithBodyCount(1).With(Bool(c.on));
    watch_.Expect(c.ntf).From(svctest::kServiceIid).WithPath({}).WithBodyCount(1).With(Bool(c.on));
    ExpectStatus(mute, quiet);
    ExpectMpReport(watch_.Expect(ev::Ev_MT_Agent_Report_OperateInfo_Ntf), c.operate, kMpSwitchNiid, mt::emOrbWindows);
    ExpectMpReport(agent_.Expect(ev::Ev_MT_Agent_Report_OperateInfo_Ntf), c.operate, kMpSwitchNiid, mt::emOrbWindows);
    EXPECT_EQ(svctest::ReadKey<mt::TBOOL32>(c.key).value(), c.on);
    // Every subscriber hears of the state once: the sender too, as one.
    f_.Ui().Expect(c.ntf).WithBodyCount(1).With(Bool(c.on));
    f_.Pa().Clear();  // the status to the far end, seen above
    ExpectNothingElse();
  }
  log.Stop();
  for (const char* incoming : {ev::Ev_MT_BLL_CodecQuiet_Cmd, ev::Ev_MT_BLL_CodecMute_Cmd}) {
    bridgemptest::ExpectMpEntryLine(*bridgemptest::MpRow(incoming), log.Text(), log.Text());
  }
  EXPECT_EQ(log.Text().find("ERROR"), std::string::npos) << log.Text();
  EXPECT_EQ(log.Text().find("xmpp-secret-9"), std::string::npos);
}

// Conference control hands the module the switches the conference makes:
// the same road, reported as the desktop side's own.
TEST_F(BridgeMpSwitchTest, TheConferencesSwitchesAreReportedToo) {
  f_.Pa().Send(svctest::Msg(ev::Ev_Mtpa_MakeTerMute_Ntf, confctrltest::Id(192, 2), Bool(true), Bool(false)));
  f_.Bus().RunUntilIdle();
  watch_.Expect(ev::Ev_MT_CodecMute_Cmd).With(Bool(true));
  watch_.Expect(ev::Ev_MT_BLL_CodecMute_Ntf).With(Bool(true));
  ExpectStatus(true, false);
  ExpectMpReport(agent_.Expect(ev::Ev_MT_Agent_Report_OperateInfo_Ntf), "dumbness", kMpSwitchNiid, mt::emOrbWindows);
  (void)watch_.Prepone(ev::Ev_MT_Agent_Report_OperateInfo_Ntf);
  f_.Ui().Clear();  // the conference's own notices
  f_.Pa().Clear();

  f_.Pa().Send(svctest::Msg(ev::Ev_Mtpa_MakeTerQuiet_Ntf, confctrltest::Id(192, 2), Bool(true)));
  f_.Bus().RunUntilIdle();
  watch_.Expect(ev::Ev_MT_CodecQuiet_Cmd).With(Bool(true));
  watch_.Expect(ev::Ev_MT_BLL_CodecQuiet_Ntf).With(Bool(true));
  ExpectStatus(true, true);
  ExpectMpReport(agent_.Expect(ev::Ev_MT_Agent_Report_OperateInfo_Ntf), "mute", kMpSwitchNiid, mt::emOrbWindows);
  (void)watch_.Prepone(ev::Ev_MT_Agent_Report_OperateInfo_Ntf);
  f_.Ui().Clear();
  f_.Pa().Clear();
  ExpectNothingElse();
}

// The media side's video signal: the status goes to the far end, nothing
// else is posted.
TEST_F(BridgeMpSwitchTest, VideoSignalSendsTheStatusOnly) {
  WriteKey("emMt_Rt_IsMute", Bool(true));
  WriteKey("emMt_Rt_IsQuite", Bool(false));
  f_.Media().Send(ev::Ev_MT_CodecVideoSignal_Ntf, mtpbtest::U32(1));
  f_.Bus().RunUntilIdle();
  ExpectStatus(true, false);
  f_.Pa().Clear();
  ExpectNothingElse();
}

// The report command reports the speaker's state and does nothing else;
// when the account or the terminal record cannot be read the report carries
// the defaults.
TEST(BridgeMpReport, ReportCommandReportsOnly) {
  bridgemptest::MpEnv env;
  env.agent.Subscribe({ev::Ev_MT_Agent_Report_OperateInfo_Ntf});
  env.media.Subscribe({ev::Ev_MT_CodecQuiet_Cmd, ev::Ev_MT_BLL_CodecQuiet_Ntf});
  env.A().Subscribe({ev::Ev_MT_BLL_CodecQuiet_Ntf});
  env.Bus().RunUntilIdle();
  WriteKey("emMt_Rt_IsQuite", Bool(false));
  struct Case {
    const char* name;
    bool keys;
    bool on;
    const char* operate;
  } const cases[] = {
      {"records unreadable, on", false, true, "mute"},
      {"records, off", true, false, "mute_cancel"},
      {"records, on", true, true, "mute"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.keys) {
      MpSwitchKeys();
    } else {
      // Records that cannot be read: stored bytes that do not parse.
      const uint8_t torn[] = {0x0a, 0x7f};
      for (const char* key : {"emMt_Rt_UserInfoFromAps", "emMt_Rt_TerlInfo"}) {
        ASSERT_EQ(mtDscSet(key, torn, sizeof torn), 0) << key;
      }
    }
    env.A().Send(ev::Ev_MT_BLL_AgentReportAudQuitestatus_Cmd, Bool(c.on));
    env.Bus().RunUntilIdle();
    ExpectMpReport(env.agent.Expect(ev::Ev_MT_Agent_Report_OperateInfo_Ntf), c.operate, c.keys ? kMpSwitchNiid : "",
                   c.keys ? mt::emOrbWindows : mt::emModelBegin);
    env.agent.ExpectNothingElse();
    env.media.ExpectNothingElse();
    env.A().ExpectNothingElse();
    EXPECT_FALSE(svctest::ReadKey<mt::TBOOL32>("emMt_Rt_IsQuite").value());
  }
}

// A switch or a report without its state (none, or another record) is
// dropped with a WARN line: nothing posted, nothing stored; so is a report
// of a kind that is neither switch.
TEST(BridgeMpReport, SwitchWithoutItsStateIsDroppedAndLogged) {
  bridgemptest::MpEnv env;
  env.agent.Subscribe({ev::Ev_MT_Agent_Report_OperateInfo_Ntf});
  env.media.Subscribe({ev::Ev_MT_CodecQuiet_Cmd, ev::Ev_MT_CodecMute_Cmd, ev::Ev_MT_BLL_CodecQuiet_Ntf,
                       ev::Ev_MT_BLL_CodecMute_Ntf});
  env.Bus().RunUntilIdle();
  WriteKey("emMt_Rt_IsMute", Bool(true));
  WriteKey("emMt_Rt_IsQuite", Bool(true));
  auto* mp = static_cast<CMtServiceMpHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleMp));
  ASSERT_NE(mp, nullptr);
  struct Case {
    const char* name;
    CMtMsg (*msg)();
    const char* warn;
  } const cases[] = {
      {"quiet, no body", [] { return svctest::Msg(ev::Ev_MT_BLL_CodecQuiet_Cmd); },
       "[CMtServiceMpHandler::OnQuietCmd] Ev_MT_BLL_CodecQuiet_Cmd without body 0: dropped"},
      {"mute, a number", [] { return svctest::Msg(ev::Ev_MT_BLL_CodecMute_Cmd, mtpbtest::U32(0)); },
       "[CMtServiceMpHandler::OnMuteCmd] Ev_MT_BLL_CodecMute_Cmd body 0 is mt.TU32, not mt.TBOOL32: dropped"},
      {"report, no body", [] { return svctest::Msg(ev::Ev_MT_BLL_AgentReportAudQuitestatus_Cmd); },
       "[CMtServiceMpHandler::OnAgentReportAudQuitestatusCmd] Ev_MT_BLL_AgentReportAudQuitestatus_Cmd without body 0: "
       "dropped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    svctest::ServiceLogCapture log(env.Fixture().Base() + "/bridge_mp_nostate.log", log4cplus::WARN_LOG_LEVEL);
    env.B().Send(c.msg());
    env.Bus().RunUntilIdle();
    // Called as conference control calls it.
    CMtMsg direct = c.msg();
    EXPECT_EQ(mp->HandleMsg(&direct, 0, 0), 1u);
    env.Bus().RunUntilIdle();
    log.Stop();
    const std::string text = log.Text();
    const size_t first = text.find(c.warn);
    EXPECT_NE(first, std::string::npos) << text;
    if (first != std::string::npos) {
      EXPECT_NE(text.find(c.warn, first + 1), std::string::npos) << "by the bus and directly: twice";
    }
    EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
    env.media.ExpectNothingElse();
    env.agent.ExpectNothingElse();
    EXPECT_TRUE(svctest::ReadKey<mt::TBOOL32>("emMt_Rt_IsMute").value());
    EXPECT_TRUE(svctest::ReadKey<mt::TBOOL32>("emMt_Rt_IsQuite").value());
  }
  svctest::ServiceLogCapture log(env.Fixture().Base() + "/bridge_mp_kind.log", log4cplus::WARN_LOG_LEVEL);
  mp->ReportAudOperateInfo(2, true);
  env.Bus().RunUntilIdle();
  log.Stop();
  EXPECT_NE(log.Text().find("[CMtServiceMpHandler::ReportAudOperateInfo] kind 2 is neither 0 nor 1: not reported"),
            std::string::npos)
      << log.Text();
  env.agent.ExpectNothingElse();
}

}  // namespace
