// The video-on-demand bridge's own work beside renaming, on the real bus
// with the real upgrade, login and agent modules: a play refused during a
// call, the upgrade download held while a programme plays and let go on when
// the play fails or ends, the flags of the play and over commands, the VRS
// login state as the VOD server's state with the server reported to the
// agent, notifications without the result they need, and the VRS password
// that passes through without reaching the log.

#include <gtest/gtest.h>

#include <log4cplus/loglevel.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge_env.h"
#include "modules/mtserviceupgradehandler.h"
#include "modules/mtservicevodhandler.h"
#include "mtdsc/mtdsc.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservicehandlermgr.h"
#include "service_test_util.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

using bridgetest::BridgeEnv;
using bridgetest::kServiceIid;
using mtbustest::FakePeer;
using mtpbtest::Bool;
using mtpbtest::Str;
using mtpbtest::U32;
using svctest::Msg;
using svctest::WriteKey;

// The result the bridge itself puts in body 1 of its answer to a play it refuses; the component
// never sees that play.
constexpr uint32_t kVodPlayErrInConf = 200000018;
// Written for a little-endian host, where the lowest byte lies first in memory: C0 A8 0A 0B, that
// is 192, 168, 10, 11. Change it together with the dotted form below, which the agent's report is
// compared with.
constexpr uint32_t kVodPlaySvrIp = 0x0B0AA8C0;  // 192.168.10.11 in network order
constexpr char kVodPlaySvrDotted[] = "192.168.10.11";
constexpr char kVodPlayUrl[] = "rtsp://vod.example/programme/17";

// Null when the manager returns nothing or a module of another type, which the first test asserts
// against. The manager's modules exist only with the service, so the fixture calls this after its
// environment is built.
CMtServiceVodHandler* VodPlayModule() {
  return dynamic_cast<CMtServiceVodHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleVod));
}

// Gives the tests the two download flags of the upgrade module, which they set and read directly
// instead of running a download.
CMtServiceUpgradeHandler* VodPlayUpgrade() {
  return dynamic_cast<CMtServiceUpgradeHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleUpgrade));
}

// The bridge judges a play by this stored record, not by a message, so a new state counts from the
// next play that is sent. The rest of the record stays unset.
void VodPlayCallState(mt::EmMtCallState state) {
  mt::TMtCallLinkSate call;
  call.set_call_state(state);
  WriteKey("emMt_Rt_CallInfo", call);
}

// The service with the VOD component, the upgrade client, the agent and a
// subscriber of the desktop side's names as fakes; no call; a download
// running at the upgrade module.
class BridgeVodPlayTest : public testing::Test {
 protected:
  // The service already runs here, as env_ is built before the body. The fakes then join the bus
  // and subscribe, and the run until idle delivers those subscriptions before a test sends
  // anything. The ui fake subscribes to nothing yet: each test names what it wants to see there.
  BridgeVodPlayTest() {
    vod_ = env_.Bus().Fake("vod");
    upgrade_ = env_.Bus().Fake("upgrade", kMtUpgradeApp);
    agent_ = env_.Bus().Fake("agent", kMtAgentApp);
    ui_ = env_.Bus().Fake("ui");
    vod_.Subscribe({ev::Ev_MT_VODPlay_Cmd, ev::Ev_MT_VODOver_Cmd});
    upgrade_.Subscribe({ev::Ev_MT_IsPausedDownload_Ntf});
    agent_.Subscribe({ev::Ev_MT_Agent_Report_ConSrvs_Cmd});
    VodPlayCallState(mt::emCallIdle);
    env_.Bus().RunUntilIdle();
    module_ = VodPlayModule();
    upgradeModule_ = VodPlayUpgrade();
  }

  // Running and not held is the pair 1 and 0. A hold turns the second flag to 1 and a release
  // turns it back to 0, while the first stays 1 throughout. Tests with several cases call this in
  // each, because an earlier case may have left the download held.
  void DownloadRunning() {
    upgradeModule_->m_bIsInDownloadFile = 1;
    upgradeModule_->m_bIsInDownloadFileBefore = 0;
  }

  // Call it after the expected messages have been taken with Expect: whatever is still waiting at
  // a fake or at either desktop session then fails the test. This is how the tests prove that
  // something was not sent.
  void ExpectQuiet() {
    vod_.ExpectNothingElse();
    upgrade_.ExpectNothingElse();
    agent_.ExpectNothingElse();
    ui_.ExpectNothingElse();
    env_.A().ExpectNothingElse();
    env_.B().ExpectNothingElse();
  }

  // Declared first so that it is built before the fakes and destroyed after them; they are peers
  // on its bus.
  BridgeEnv env_;
  FakePeer vod_;
  FakePeer upgrade_;
  FakePeer agent_;
  FakePeer ui_;
  // Borrowed from the module manager; the fixture does not delete them.
  CMtServiceVodHandler* module_ = nullptr;
  CMtServiceUpgradeHandler* upgradeModule_ = nullptr;
};

// Each case sets the call state, sends a play from session A and then looks at both sides: the
// component gets the play when idle, otherwise A gets the refusal. The hold of the download is
// checked before the two outcomes part, since it comes with both.
TEST_F(BridgeVodPlayTest, APlayDuringACallIsRefusedAndEveryPlayHoldsTheDownload) {
  ASSERT_NE(module_, nullptr);
  ASSERT_NE(upgradeModule_, nullptr);
  env_.A().Subscribe({ev::Ev_MT_BLL_VODPlay_Ntf});
  env_.Bus().RunUntilIdle();
  struct Case {
    const char* name;
    mt::EmMtCallState call;
    bool withUrl;
    std::optional<bool> flag;  // body 1
    bool refused;
  } const cases[] = {
      {"idle: forwarded with its flag", mt::emCallIdle, true, true, false},
      {"idle, flag false", mt::emCallIdle, true, false, false},
      {"idle without a flag: false", mt::emCallIdle, true, std::nullopt, false},
      {"a connected call", mt::emCallConnected, true, false, true},
      {"a call going out", mt::emCallOuting, true, true, true},
      {"a call coming in", mt::emCallIncoming, true, std::nullopt, true},
      {"refused without its url: an empty one in its place", mt::emCallP2P, false, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VodPlayCallState(c.call);
    DownloadRunning();
    // Starting from 1 makes both outcomes visible: a forwarded play with a false or absent flag
    // has to clear it to 0, while a refused play has to leave it at 1.
    module_->m_bVodPlayFlag = 1;  // from an earlier play
    svctest::ServiceLogCapture log(env_.Fixture().Base() + "/bridge_vod_refuse.log", log4cplus::INFO_LOG_LEVEL);
    mtlogtest::ErrorLogCapture errors;

    CMtMsg play;
    play.SetMsgId(ev::Ev_MT_BLL_VODPlay_Cmd);
    // The url is body 0 and the flag body 1, so a case may leave out the flag alone, but a flag
    // without a url would move to body 0. The case without a url therefore has no flag either.
    if (c.withUrl) play.AddBody(Str(kVodPlayUrl));
    if (c.flag) play.AddBody(Bool(*c.flag));
    env_.A().Send(play);
    env_.Bus().RunUntilIdle();

    // Held also for a play that is refused.
    upgrade_.Expect(ev::Ev_MT_IsPausedDownload_Ntf).From(kServiceIid).WithBodyCount(1).With(Bool(true));
    EXPECT_EQ(upgradeModule_->m_bIsInDownloadFileBefore, 1u);
    if (c.refused) {
      env_.A()
          .Expect(ev::Ev_MT_BLL_VODPlay_Ntf)
          .WithBodyCount(2)
          .With(c.withUrl ? Str(kVodPlayUrl) : mt::TString())
          .With(U32(kVodPlayErrInConf));
      EXPECT_EQ(module_->m_bVodPlayFlag, 1u);  // untouched
    } else {
      // The path is empty because the gateway puts no hop on a command and the bridge forwards
      // this one without adding its own.
      auto got = vod_.Expect(ev::Ev_MT_VODPlay_Cmd).From(kServiceIid).WithPath({}).With(Str(kVodPlayUrl));
      // An absent flag is read as false for the module's own state but is not filled in on the way
      // out: the component then gets one body, not two.
      got.WithBodyCount(c.flag ? 2 : 1);
      if (c.flag) got.With(Bool(*c.flag));
      EXPECT_EQ(module_->m_bVodPlayFlag, c.flag.value_or(false) ? 1u : 0u);
    }
    ExpectQuiet();
    log.Stop();
    // The warning has to appear exactly when the play is refused, so its absence is checked for
    // the forwarded cases too.
    const bool warned = log.Text().find("MDL_MTSERVICE [CMtServiceVodHandler::OnVODPlayCmd]in conf and not to vod!") !=
                        std::string::npos;
    EXPECT_EQ(warned, c.refused) << log.Text();
    EXPECT_NE(log.Text().find("[CMtServiceVodHandler::OnVODPlayCmd]...\n"), std::string::npos);
    EXPECT_EQ(errors.Text(), "");
  }
}

// Each case plays, lets the component report the result, and then ends the play. Only a non-zero
// result with a readable flag that is false or unset releases the download at once: 5 with false
// does, while 0 with false and 5 with true leave it held until the over notification.
TEST_F(BridgeVodPlayTest, TheDownloadGoesOnWhenThePlayFailsWithNothingPlayingOrEnds) {
  struct Case {
    const char* name;
    uint32_t result;
    std::optional<mt::TBOOL32> playing;  // emMt_Rt_VodPlaying; none: bytes that do not parse
    bool resumed;
  } const cases[] = {
      {"a successful play never", 0, Bool(false), false},
      {"failed, nothing plays", 5, Bool(false), true},
      {"failed, the flag unset", 5, mt::TBOOL32(), true},
      {"failed while a programme plays", 5, Bool(true), false},
      {"failed, the flag unreadable: held until the end", 5, std::nullopt, false},
  };
  ui_.Subscribe({ev::Ev_MT_BLL_VODPlay_Ntf, ev::Ev_MT_BLL_VODOver_Ntf});
  env_.Bus().RunUntilIdle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.playing) {
      WriteKey("emMt_Rt_VodPlaying", *c.playing);
    } else {
      // A lone 0xFF cannot parse as a protobuf record: its top bit announces a further byte that
      // never comes. It goes in through the raw store call, as WriteKey takes a record.
      const uint8_t garbage[] = {0xFF};
      ASSERT_EQ(mtDscSet("emMt_Rt_VodPlaying", garbage, sizeof(garbage)), 0);
    }
    DownloadRunning();
    svctest::ServiceLogCapture log(env_.Fixture().Base() + "/bridge_vod_resume.log", log4cplus::INFO_LOG_LEVEL);
    mtlogtest::ErrorLogCapture errors;
    // A real play makes the bridge hold the download itself. The two messages it causes are taken
    // below, so that the later quiet check sees only what the notification brings.
    env_.A().Send(Msg(ev::Ev_MT_BLL_VODPlay_Cmd, Str(kVodPlayUrl), Bool(true)));
    env_.Bus().RunUntilIdle();
    vod_.Expect(ev::Ev_MT_VODPlay_Cmd);
    upgrade_.Expect(ev::Ev_MT_IsPausedDownload_Ntf).With(Bool(true));

    vod_.Send(Msg(ev::Ev_MT_VODPlay_Ntf, Str(kVodPlayUrl), U32(c.result)));
    env_.Bus().RunUntilIdle();
    // The desktop side hears the result in every case, whether or not the download goes on.
    ui_.Expect(ev::Ev_MT_BLL_VODPlay_Ntf).From(kServiceIid).WithBodyCount(2).With(Str(kVodPlayUrl)).With(U32(c.result));
    if (c.resumed) upgrade_.Expect(ev::Ev_MT_IsPausedDownload_Ntf).From(kServiceIid).WithBodyCount(1).With(Bool(false));
    ExpectQuiet();
    EXPECT_EQ(upgradeModule_->m_bIsInDownloadFileBefore, c.resumed ? 0u : 1u);
    const bool said = log.Text().find("[CMtServiceVodHandler::OnVODPlayNtf]... ContinueUpgrade") != std::string::npos;
    EXPECT_EQ(said, c.resumed);

    // The end of the play lets a held download go on in every case.
    vod_.Send(Msg(ev::Ev_MT_VODOver_Ntf, U32(3)));
    env_.Bus().RunUntilIdle();
    ui_.Expect(ev::Ev_MT_BLL_VODOver_Ntf).From(kServiceIid).WithBodyCount(1).With(U32(3));
    // Where the failed play already released the download, the over notification must not send a
    // second notice; the quiet check below would catch it.
    if (!c.resumed) upgrade_.Expect(ev::Ev_MT_IsPausedDownload_Ntf).WithBodyCount(1).With(Bool(false));
    ExpectQuiet();
    EXPECT_EQ(upgradeModule_->m_bIsInDownloadFileBefore, 0u);
    // Holding and releasing never end the download itself, so the running flag is still set.
    EXPECT_EQ(upgradeModule_->m_bIsInDownloadFile, 1u);
    log.Stop();
    // This line is logged even when the download had already been released and no notice goes out.
    EXPECT_NE(log.Text().find("[CMtServiceVodHandler::OnVODOverNtf]... ContinueUpgrade"), std::string::npos);
    // The data store names the value it could not read.
    EXPECT_EQ(errors.Text(),
              c.playing ? "" : "MDL_DSSERVER [mtDscGetData] emMt_Rt_VodPlaying parse failed (1 bytes)\n\n");
  }
}

// The cases share one module, so each starts from the flag the previous one left: false has to
// clear the 1 of the first case, and the last case has to set it again.
TEST_F(BridgeVodPlayTest, TheOverCommandKeepsItsFlag) {
  const struct {
    const char* name;
    std::optional<bool> flag;
    uint32_t kept;
  } cases[] = {{"true", true, 1}, {"false", false, 0}, {"absent: false", std::nullopt, 0}, {"true again", true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CMtMsg over = Msg(ev::Ev_MT_BLL_VODOver_Cmd, U32(11));
    if (c.flag) over.AddBody(Bool(*c.flag));
    env_.A().Send(over);
    env_.Bus().RunUntilIdle();
    // The first body passes through unchanged, and an absent flag stays absent in the forwarded
    // command although the module keeps it as 0.
    vod_.Expect(ev::Ev_MT_VODOver_Cmd).From(kServiceIid).WithPath({}).WithBodyCount(c.flag ? 2 : 1).With(U32(11));
    EXPECT_EQ(module_->m_bVodOverFlag, c.kept);
    ExpectQuiet();
  }
}

TEST_F(BridgeVodPlayTest, ThePlayNotificationWithoutItsResultIsDropped) {
  ui_.Subscribe({ev::Ev_MT_BLL_VODPlay_Ntf});
  env_.Bus().RunUntilIdle();
  using Bodies = std::vector<std::shared_ptr<google::protobuf::Message>>;
  // The number of bodies differs by case, so they are passed as a list of shared records instead
  // of separate arguments.
  const auto text = [](const char* value) { return std::make_shared<mt::TString>(Str(value)); };
  const struct {
    const char* name;
    Bodies bodies;
  } cases[] = {
      {"no body", {}},
      {"the url only", {text(kVodPlayUrl)}},
      {"a result of another record type", {text(kVodPlayUrl), text("0")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing plays and the download is held, the very state in which a failed play would release
    // it. That it stays held therefore shows that no result was made up for the missing one.
    WriteKey("emMt_Rt_VodPlaying", Bool(false));
    DownloadRunning();
    // Has to follow DownloadRunning, which clears this flag.
    upgradeModule_->m_bIsInDownloadFileBefore = 1;  // held
    svctest::ServiceLogCapture log(env_.Fixture().Base() + "/bridge_vod_noresult.log", log4cplus::INFO_LOG_LEVEL);
    mtlogtest::ErrorLogCapture errors;
    vod_.Send(Msg(ev::Ev_MT_VODPlay_Ntf, c.bodies));
    env_.Bus().RunUntilIdle();
    // Not forwarded, and the download stays held.
    ExpectQuiet();
    EXPECT_EQ(upgradeModule_->m_bIsInDownloadFileBefore, 1u);
    log.Stop();
    // A missing body and one of the wrong type are treated alike and give the same line.
    EXPECT_NE(log.Text().find("MDL_MTSERVICE [CMtServiceVodHandler::OnVODPlayNtf] Ev_MT_VODPlay_Ntf without its TU32 "
                              "(body 1): dropped"),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(errors.Text(), "");
  }
}

// One notification from the component fans out: it is renamed for the desktop side, its result
// becomes a server state that the login module stores and announces to session A, and the stored
// VOD server is reported to the agent.
TEST_F(BridgeVodPlayTest, TheVrsLoginStateIsTheVodServerStateAndTheServerGoesToTheAgent) {
  struct Case {
    const char* name;
    const char* in;
    const char* out;
    uint32_t result;
    // Derived from the message and its result together: a login gives success for 0 and an error
    // for 3, a logout gives idle for 0 but login success for 9, since a failed logout leaves the
    // user logged in.
    mt::EmServerState state;
    const char* ip;  // emMt_Cfg_VOD's address; null: none stored yet
  } const cases[] = {
      // In this order: the first before any VOD server is stored.
      {"logged in, no VOD server stored", ev::Ev_MT_VrsLogin_Ntf, ev::Ev_MT_BLL_VrsLogin_Ntf, 0, mt::emLogin_Succ,
       nullptr},
      {"logged in", ev::Ev_MT_VrsLogin_Ntf, ev::Ev_MT_BLL_VrsLogin_Ntf, 0, mt::emLogin_Succ, kVodPlaySvrDotted},
      {"login failed", ev::Ev_MT_VrsLogin_Ntf, ev::Ev_MT_BLL_VrsLogin_Ntf, 3, mt::emLogin_Err, kVodPlaySvrDotted},
      {"logged out", ev::Ev_MT_VrsLogout_Ntf, ev::Ev_MT_BLL_VrsLogout_Ntf, 0, mt::emIdle, kVodPlaySvrDotted},
      {"logout failed: still logged in", ev::Ev_MT_VrsLogout_Ntf, ev::Ev_MT_BLL_VrsLogout_Ntf, 9, mt::emLogin_Succ,
       kVodPlaySvrDotted},
  };
  ui_.Subscribe({ev::Ev_MT_BLL_VrsLogin_Ntf, ev::Ev_MT_BLL_VrsLogout_Ntf, ev::Ev_MT_Svr_State_Ntf});
  env_.A().Subscribe({ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf});
  env_.Bus().RunUntilIdle();
  mt::TMtVrsUserInfo user;
  user.set_rightmask(3);
  user.set_userniid("u-17");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stored server stays for the cases that follow, so a case with a null address can only
    // come before the first one that writes it.
    if (c.ip != nullptr) {
      mt::TMtVODSvrCfg vod;
      vod.set_is_enable(true);
      vod.set_ip(kVodPlaySvrIp);
      vod.set_username("vod-user");
      // The report is compared as a whole record below, so a user name or password slipping into
      // it would fail the test.
      vod.set_password("Vod-Pw-3391");
      WriteKey("emMt_Cfg_VOD", vod);
    }
    mtlogtest::ErrorLogCapture errors;
    vod_.Send(Msg(c.in, U32(c.result), user));
    env_.Bus().RunUntilIdle();
    ui_.Expect(c.out).From(kServiceIid).WithPath({}).WithBodyCount(2).With(U32(c.result)).With(user);
    ui_.Expect(ev::Ev_MT_Svr_State_Ntf).From(kServiceIid).WithBodyCount(2).With(U32(mt::emVOD)).With(U32(c.state));
    mt::TServerInfos report;
    mt::TServerInfo* info = report.add_svr_infos();
    info->set_svr_type(mt::emVOD);
    // The address is stored as a number but reported as dotted text; with no server stored it is
    // reported as all zeros.
    info->set_svr_ip(c.ip != nullptr ? c.ip : "0.0.0.0");
    // False is expected in each case, the successful login included; the login state travels in
    // the state notification above.
    info->set_is_svr_con(false);
    agent_.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd).From(kServiceIid).WithBodyCount(1).With(report);
    // The login module took the state.
    bool listed = false;
    const auto table = svctest::ReadKey<mt::TMtSvrStateTable>("emMt_Rt_SvrLoginStatus");
    for (const mt::TMtSvrState& item : table.state_items()) {
      // The table may list other servers as well. The listed flag keeps the test from passing when
      // there is no VOD entry to compare.
      if (item.svr_type() != mt::emVOD) continue;
      listed = true;
      EXPECT_EQ(item.svr_state(), c.state);
    }
    EXPECT_TRUE(listed);
    env_.A().Expect(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf).WithBodyCount(1);
    ExpectQuiet();
    EXPECT_EQ(errors.Text(), "");
  }
}

TEST_F(BridgeVodPlayTest, AVrsLoginStateWithoutItsResultIsForwardedOnly) {
  // The state notification is subscribed to although none is expected; otherwise the quiet check
  // could not notice one at the ui fake.
  ui_.Subscribe({ev::Ev_MT_BLL_VrsLogin_Ntf, ev::Ev_MT_BLL_VrsLogout_Ntf, ev::Ev_MT_Svr_State_Ntf});
  env_.Bus().RunUntilIdle();
  struct Case {
    const char* in;
    const char* out;
    const char* method;
    bool withText;  // a body of another record type instead of none
  } const cases[] = {
      {ev::Ev_MT_VrsLogin_Ntf, ev::Ev_MT_BLL_VrsLogin_Ntf, "OnVrsLoginNtf", false},
      {ev::Ev_MT_VrsLogout_Ntf, ev::Ev_MT_BLL_VrsLogout_Ntf, "OnVrsLogoutNtf", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    svctest::ServiceLogCapture log(env_.Fixture().Base() + "/bridge_vod_vrsnoresult.log", log4cplus::INFO_LOG_LEVEL);
    mtlogtest::ErrorLogCapture errors;
    CMtMsg ntf = Msg(c.in);
    if (c.withText) ntf.AddBody(Str("0"));
    vod_.Send(ntf);
    env_.Bus().RunUntilIdle();
    // Unlike a play notification without its result, this one still goes out, with its bodies as
    // they came. The "dropped" in the log line below refers to the state and the report, not to
    // the message.
    ui_.Expect(c.out).From(kServiceIid).WithBodyCount(c.withText ? 1 : 0);
    ExpectQuiet();  // no state, no report
    log.Stop();
    EXPECT_NE(log.Text().find(std::string("MDL_MTSERVICE [CMtServiceVodHandler::") + c.method + "] " + c.in +
                              " without its TU32 (body 0): dropped"),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(errors.Text(), "");
  }
}

// The VRS password passes through to the component, from the desktop side
// and from the configuration module's own login after a VRS setting, and
// never reaches a log line, not even with every module's DEBUG output on.
TEST_F(BridgeVodPlayTest, TheVrsPasswordPassesThroughButNeverReachesTheLog) {
  // Distinctive enough that a search through the whole log cannot hit it by chance. Both logins
  // below use it, so one search covers both ways.
  constexpr char kPassword[] = "Vrs-Secret-7731";
  vod_.Subscribe({ev::Ev_MT_VrsLogin_Cmd});
  env_.Bus().RunUntilIdle();
  mt::TVrsLoginInfo login;
  login.set_ip(kVodPlaySvrIp);
  login.set_port(8080);
  login.set_username("vrs-user");
  login.set_password(kPassword);

  svctest::LevelLogCapture log(env_.Fixture().Base() + "/bridge_vod_password.log");
  mtlogtest::ErrorLogCapture errors;
  env_.A().Send(Msg(ev::Ev_MT_BLL_VrsLogin_Cmd, login));
  env_.Bus().RunUntilIdle();
  const std::string gatewayKey = std::to_string(mtapitest::kGatewayIid) + "*0";
  // The asker pushed on the path is the gateway, whose session the command carries; session A is
  // not named because the gateway adds its hop to requests only.
  vod_.Expect(ev::Ev_MT_VrsLogin_Cmd).From(kServiceIid).WithPath({gatewayKey}).WithBodyCount(1).With(login);

  mt::TMtVRSSvrCfg vrs;
  vrs.set_is_enable(true);
  vrs.set_username("vrs-user");
  vrs.set_password(kPassword);
  env_.A().Send(Msg(ev::Ev_MT_BLL_SetVRSCfg_Cmd, vrs));
  env_.Bus().RunUntilIdle();
  // The setting above gives no address or port, so the login made from it carries only the user
  // name and the password.
  mt::TVrsLoginInfo own;
  own.set_username("vrs-user");
  own.set_password(kPassword);
  // The configuration module's notice reaches the service by its own
  // subscription: its key is the asker.
  vod_.Expect(ev::Ev_MT_VrsLogin_Cmd).From(kServiceIid).WithPath({svctest::kServiceKey}).WithBodyCount(1).With(own);
  ExpectQuiet();
  log.Stop();

  const std::string all = svctest::AllLogText(env_.Fixture().Base(), log.All());
  // These two lines prove that the login handler did write to the captured log; without them an
  // empty capture would pass the password check.
  EXPECT_NE(all.find("[CMtServiceVodHandler::OnVrsLoginCmd]..."), std::string::npos);
  EXPECT_NE(all.find("CMtServiceVodHandler::OnVrsLoginReq strSession =" + gatewayKey), std::string::npos);
  EXPECT_EQ(all.find(kPassword), std::string::npos);
  // Where the record is printed, the password is masked.
  const std::string printed = DescribeRecord(login, {.single_line = true});
  EXPECT_EQ(printed.find(kPassword), std::string::npos) << printed;
  // The mask and the user name show that the record really was printed with the password replaced,
  // not left out or cut short.
  EXPECT_NE(printed.find(kSecretMask), std::string::npos) << printed;
  EXPECT_NE(printed.find("vrs-user"), std::string::npos) << printed;
  EXPECT_EQ(errors.Text(), "");
}

}  // namespace
