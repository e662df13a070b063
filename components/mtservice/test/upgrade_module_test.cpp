// The upgrade module on the real bus: every name it maps leaves the service
// under its new name with its bodies and the right route (requests carry the
// asker onto the path, their answers go back to the asker only, the rest go
// to the subscribers), the download flags that VOD plays and calls move, and
// the reports the module hands the agent.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/mtserviceupgradehandler.h"
#include "mtaccess/mtaccess.h"
#include "mtapitest/api_session.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicehandlermgr.h"
#include "mtservicetest/service_fixture.h"
#include "service_test_util.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace upgrade_module_test {
namespace {

using mtbustest::FakePeer;
using mtpbtest::Bool;
using mtpbtest::Str;
using mtpbtest::U32;
using svctest::Msg;
using svctest::WriteKey;

const uint32_t kServiceIid = MtAppInsId(kMtServiceApp);
constexpr uint32_t kSusIp = 0x0B0AA8C0;  // 192.168.10.11 in network order
constexpr char kSusIpText[] = "192.168.10.11";
constexpr char kInnerPwd[] = "upgrade-test-inner-secret";

enum class Route { kRequest, kReply, kNotify };

struct Row {
  const char* in;
  const char* out;
  Route route;
  const char* handler;  // of the entry line; null: none
};

// What the desktop side and the upgrade client rely on, written out here.
// clang-format off
const Row kRows[] = {
    {ev::Ev_MT_BLL_CheckUpgrade_Cmd, ev::Ev_MT_CheckUpgrade_Cmd, Route::kNotify, "OnCheckUpgradeCmd"},
    {ev::Ev_MT_BLL_CancelCheckUpgrade_Cmd, ev::Ev_MT_CancelCheckUpgrade_Cmd, Route::kNotify, "OnCancelCheckUpgradeCmd"},
    {ev::Ev_MT_BLL_StartDownloadUpgradeFile_Cmd, ev::Ev_MT_StartDownloadUpgradeFile_Cmd, Route::kNotify, "OnStartDownloadUpgradeFileCmd"},
    {ev::Ev_MT_BLL_CancelDownloadUpgradeFile_Cmd, ev::Ev_MT_CancelDownloadUpgradeFile_Cmd, Route::kNotify, "OnCancelDownloadUpgradeFileCmd"},
    {ev::Ev_MT_BLL_StartUpgrade_Cmd, ev::Ev_MT_StartUpgrade_Cmd, Route::kNotify, "OnStartUpgradeCmd"},
    {ev::Ev_MT_BLL_UploadUpgradeFile_Req, ev::Ev_MT_UploadUpgradeFile_Req, Route::kRequest, "OnUploadUpgradeFileReq"},
    {ev::Ev_MT_BLL_UsbUpgradeFileCheck_Req, ev::Ev_MT_UsbUpgradeFileCheck_Req, Route::kRequest, "OnUsbUpgradeFileCheckReq"},
    {ev::Ev_MT_BLL_StartProductTestUpgrade_Cmd, ev::Ev_MT_StartProductTestUpgrade_Cmd, Route::kNotify, "OnStartProductTestUpgradeCmd"},
    {ev::Ev_MT_CheckUpgradeResult_Ntf, ev::Ev_MT_BLL_CheckUpgradeResult_Ntf, Route::kNotify, "OnCheckUpgradeResultNtf"},
    {ev::Ev_MT_UpgradeVersionInfo_Ntf, ev::Ev_MT_BLL_UpgradeVersionInfo_Ntf, Route::kNotify, "OnUpgradeVersionInfoNtf"},
    {ev::Ev_MT_AutoLoadUpgradeFileOk_Ntf, ev::Ev_MT_BLL_AutoLoadUpgradeFileOk_Ntf, Route::kNotify, "OnUpgradeVersionInfoNtf"},
    {ev::Ev_MT_UpgradeFileDownloadInfo_Ntf, ev::Ev_MT_BLL_UpgradeFileDownloadInfo_Ntf, Route::kNotify, "OnUpgradeFileDownloadInfoNtf"},
    {ev::Ev_MT_UpgradeFileDownloadOk_Ntf, ev::Ev_MT_BLL_UpgradeFileDownloadOk_Ntf, Route::kNotify, "OnUpgradeFileDownloadOkNtf"},
    {ev::Ev_MT_UpgradeSysFileUpdateStatus_Ntf, ev::Ev_MT_BLL_UpgradeSysFileUpdateStatus_Ntf, Route::kNotify, "OnUpgradeSysFileUpdateStatusNtf"},
    {ev::Ev_MT_UploadUpgradeFile_Rsp, ev::Ev_MT_BLL_UploadUpgradeFile_Rsp, Route::kReply, "OnUploadUpgradeFileRsp"},
    {ev::Ev_MT_UploadUpgradeFileResult_Ntf, ev::Ev_MT_BLL_UploadUpgradeFileResult_Ntf, Route::kNotify, "OnUploadUpgradeFileResultNtf"},
    {ev::Ev_MT_UsbUpgradeFileCheck_Rsp, ev::Ev_MT_BLL_UsbUpgradeFileCheck_Rsp, Route::kReply, "OnUsbUpgradeFileCheckRsp"},
    {ev::Ev_MT_UpgradeDisconnectServer_Ntf, ev::Ev_MT_BLL_UpgradeDisconnectServer_Ntf, Route::kNotify, nullptr},
};
// clang-format on

CMtServiceUpgradeHandler* Module() {
  return static_cast<CMtServiceUpgradeHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleUpgrade));
}

mt::TServerInfos SusReport(const std::string& ip, bool connected) {
  mt::TServerInfos infos;
  mt::TServerInfo* info = infos.add_svr_infos();
  info->set_svr_type(mt::emSUS);
  info->set_svr_ip(ip);
  info->set_is_svr_con(connected);
  return infos;
}

mt::TMTUpgradeVersionInfoList Versions(bool recommended) {
  mt::TMTUpgradeVersionInfoList list;
  list.set_is_get_recommend(recommended);
  list.add_ver_list()->set_soft_ver("5.2.1");
  return list;
}

// The service with the desktop side, the upgrade client and the agent.
class UpgradeEnv {
 public:
  explicit UpgradeEnv(bool withSus = true) : fx_({.components = {{"mtservice", &MtServiceStart, &MtServiceStop}}}) {
    ui = fx_.Bus().Fake("ui");
    upgrade = fx_.Bus().Fake("upgrade");
    agent = fx_.Bus().Fake("agent");
    upgrade.Subscribe({ev::Ev_MT_CheckUpgrade_Cmd, ev::Ev_MT_IsPausedDownload_Ntf});
    ui.Subscribe({ev::Ev_MT_BLL_CheckUpgradeResult_Ntf, ev::Ev_MT_BLL_UpgradeVersionInfo_Ntf,
                  ev::Ev_MT_BLL_AutoLoadUpgradeFileOk_Ntf, ev::Ev_MT_BLL_UpgradeDisconnectServer_Ntf});
    agent.Subscribe({ev::Ev_MT_Agent_Report_ConSrvs_Cmd, ev::Ev_MT_Agent_Report_IsRecommandVer_Cmd});
    if (withSus) {
      mt::TMtSUSAddr sus;
      sus.set_ip(kSusIp);
      sus.set_use_default_addr(true);  // a setting, not a connection state
      WriteKey("emMt_Cfg_SUS", sus);
    }
    Bus().RunUntilIdle();
  }
  mtbustest::BusHarness& Bus() { return fx_.Bus(); }
  mtservicetest::ServiceFixture& Fixture() { return fx_; }
  void ExpectQuiet() {
    Bus().RunUntilIdle();
    for (FakePeer* p : {&ui, &upgrade, &agent}) p->ExpectNothingElse();
  }

 private:
  mtservicetest::ServiceFixture fx_;

 public:
  FakePeer ui;
  FakePeer upgrade;
  FakePeer agent;
};

// ---------------------------------------------------------------- the renames

TEST(UpgradeModule, EveryNameLeavesUnderItsNewNameWithItsBodiesAndRoute) {
  UpgradeEnv env;
  FakePeer watch = env.Bus().Fake("watch");
  FakePeer asker = env.Bus().Fake("asker");  // the session a request came from
  for (const Row& r : kRows) watch.Subscribe({r.out});
  env.Bus().RunUntilIdle();
  svctest::LevelLogCapture log(env.Fixture().Base() + "/upgrade_rows.log");

  uint32_t i = 0;
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.in);
    const std::string hop = "hop" + std::to_string(i);
    CMtMsg msg;
    msg.SetMsgId(r.in);
    msg.SetSeqId(200 + i);
    msg.SetUserData("ud" + std::to_string(i));
    // An answer comes back with the path its request left with: the asker last.
    msg.SetReqPath(r.route == Route::kReply ? std::vector<std::string>{hop, asker.Key()} : std::vector<std::string>{hop});
    msg.AddBody(Str(std::string("body of ") + r.in));
    msg.AddBody(U32(i));
    (r.route == Route::kReply ? env.upgrade : asker).Send(msg);
    env.Bus().RunUntilIdle();

    const std::vector<std::string> wantPath =
        r.route == Route::kRequest ? std::vector<std::string>{hop, asker.Key()} : std::vector<std::string>{hop};
    auto got = watch.Prepone(r.out)
                   .From(kServiceIid)
                   .WithBodyCount(2)
                   .With(Str(std::string("body of ") + r.in))
                   .With(U32(i))
                   .WithUserData("ud" + std::to_string(i))
                   .WithPath(wantPath);
    if (got.Found()) {
      EXPECT_EQ(got.Msg().GetSeqId(), 200 + i);
    }
    if (r.route == Route::kReply) {
      // The asker gets the answer though it subscribed nothing.
      asker.Expect(r.out).From(kServiceIid).WithBodyCount(2).With(Str(std::string("body of ") + r.in)).WithPath({hop});
    }
    asker.ExpectNothingElse();  // requests and notices: the session id was emptied
    watch.Clear();              // the reports some rows send beside (seen below)
    env.ui.Clear();
    env.upgrade.Clear();
    env.agent.Clear();
    ++i;
  }

  log.Stop();
  const std::string info = log.InfoUp();
  for (const Row& r : kRows) {
    if (r.handler == nullptr) continue;
    EXPECT_NE(info.find(std::string("[CMtServiceUpgradeHandler::") + r.handler + "]...\n"), std::string::npos)
        << r.handler;
  }
  EXPECT_EQ(log.All().find("[CMtServiceUpgradeHandler::OnUpgradeDisconnectServerNtf]"), std::string::npos);
}

TEST(UpgradeModule, SubscribesItsEighteenNamesInTheirOrder) {
  mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{true, false});
  FakePeer dispatch = bus.Fake(kMtDispatchApp);
  CMtServiceUpgradeHandler* module = CMtServiceUpgradeHandler::GetInstance();
  module->Init();
  mt::TSubsMsgID ids;
  for (const Row& r : kRows) ids.add_msgid(r.in);
  bus.RunUntilIdle();
  dispatch.Expect(ev::Ev_MT_Subscribe_Cmd).With(ids);
  dispatch.ExpectNothingElse();
  EXPECT_EQ(module->GetMsgNames().size(), std::size(kRows));
  EXPECT_EQ(module->m_bIsInDownloadFile, 0u);
  EXPECT_EQ(module->m_bIsInDownloadFileBefore, 0u);
  module->Exit();
}

// The header exactly as the module posts it (the bus a fake): a request
// leaves with the asker's session id as the last hop of its path and an
// empty session id; its answer pops that hop back into the session id; a
// notice only empties the session id.
TEST(UpgradeModule, RequestsPushTheAskerOntoThePathAndAnswersPopIt) {
  mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{true, false});
  FakePeer dispatch = bus.Fake(kMtDispatchApp);
  CMtServiceUpgradeHandler* module = CMtServiceUpgradeHandler::GetInstance();
  module->Init();
  bus.RunUntilIdle();
  dispatch.Clear();  // the subscription
  const struct {
    const char* in;
    const char* out;
    const char* session;
    std::vector<std::string> path;
    const char* wantSession;
    std::vector<std::string> wantPath;
  } cases[] = {
      {ev::Ev_MT_BLL_UploadUpgradeFile_Req, ev::Ev_MT_UploadUpgradeFile_Req, "7*0", {"1*0"}, "", {"1*0", "7*0"}},
      {ev::Ev_MT_BLL_UsbUpgradeFileCheck_Req, ev::Ev_MT_UsbUpgradeFileCheck_Req, "7*0", {"1*0"}, "", {"1*0", "7*0"}},
      {ev::Ev_MT_UploadUpgradeFile_Rsp, ev::Ev_MT_BLL_UploadUpgradeFile_Rsp, "9*0", {"1*0", "7*0"}, "7*0", {"1*0"}},
      {ev::Ev_MT_UsbUpgradeFileCheck_Rsp, ev::Ev_MT_BLL_UsbUpgradeFileCheck_Rsp, "9*0", {"1*0", "7*0"}, "7*0", {"1*0"}},
      {ev::Ev_MT_BLL_StartUpgrade_Cmd, ev::Ev_MT_StartUpgrade_Cmd, "7*0", {"1*0"}, "", {"1*0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    CMtMsg msg = Msg(c.in, Str("/media/usb/upgrade.bin"));
    msg.SetSessionId(c.session);
    msg.SetReqPath(c.path);
    EXPECT_EQ(module->HandleMsg(&msg, 0, 0), 1u);
    bus.RunUntilIdle();
    dispatch.Expect(c.out)
        .WithSession(c.wantSession)
        .WithPath(c.wantPath)
        .WithBodyCount(1)
        .With(Str("/media/usb/upgrade.bin"));
    dispatch.ExpectNothingElse();
  }
  module->Exit();
}

// From a logged-in desktop session: a check reaches the upgrade client; the
// two requests' answers go back to the asking session, not to another one.
TEST(UpgradeModule, RequestAnswersReturnToTheAskingSession) {
  ASSERT_TRUE(MtAccessSetInnerPwd(kInnerPwd));
  UpgradeEnv env;
  env.Fixture().StartAccess();
  mtapitest::ApiSession& asker = svctest::LoggedInSession(env.Fixture(), 1, kInnerPwd);
  mtapitest::ApiSession& other = svctest::LoggedInSession(env.Fixture(), 2, kInnerPwd);
  env.upgrade.Subscribe({ev::Ev_MT_UploadUpgradeFile_Req, ev::Ev_MT_UsbUpgradeFileCheck_Req});
  env.Bus().RunUntilIdle();

  // A command needs no answer: it reaches the client, and nothing comes back.
  asker.Send(ev::Ev_MT_BLL_CheckUpgrade_Cmd);
  env.upgrade.Expect(ev::Ev_MT_CheckUpgrade_Cmd).From(kServiceIid).WithBodyCount(0).WithPath({});
  const struct {
    const char* req;
    const char* out;
    const char* rsp;
    const char* answer;
  } cases[] = {
      {ev::Ev_MT_BLL_UploadUpgradeFile_Req, ev::Ev_MT_UploadUpgradeFile_Req, ev::Ev_MT_UploadUpgradeFile_Rsp,
       ev::Ev_MT_BLL_UploadUpgradeFile_Rsp},
      {ev::Ev_MT_BLL_UsbUpgradeFileCheck_Req, ev::Ev_MT_UsbUpgradeFileCheck_Req, ev::Ev_MT_UsbUpgradeFileCheck_Rsp,
       ev::Ev_MT_BLL_UsbUpgradeFileCheck_Rsp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.req);
    asker.Send(c.req, Str("/media/usb/upgrade.bin"));
    auto req = env.upgrade.Expect(c.out);
    req.From(kServiceIid).WithBodyCount(1).With(Str("/media/usb/upgrade.bin"));
    ASSERT_TRUE(req.Found());
    EXPECT_FALSE(req.Msg().GetReqPath().empty());  // the asker is on the path
    // The module subscribes the answers: the client posts them to the
    // subscribers with the path the request came with.
    CMtMsg rsp = Msg(c.rsp, U32(0));
    rsp.SetReqPath(req.Msg().GetReqPath());
    env.upgrade.Send(rsp);
    asker.Expect(c.answer).WithBodyCount(1).With(U32(0));
    other.ExpectNone(c.answer);
  }
  asker.ExpectNothingElse();
  other.ExpectNothingElse();
  env.ExpectQuiet();
}

// ---------------------------------------------------------------- results and reports

TEST(UpgradeModule, CheckResultsMoveTheFlagAndReportTheUpgradeServer) {
  struct Case {
    const char* name;
    uint32_t code;
    uint32_t downloadAfter;
    bool connected;
    const char* line;  // null: none
  } const cases[] = {
      {"success", 0, 1, true, nullptr},
      // module * 10^7 + submodule * 10^5 + level group * 10^4 + number
      {"no upgrade server", 120000004, 0, false, "wSubErrCode = 4"},
      {"number 4 of another module", 30210004, 0, false, "wSubErrCode = 4"},
      // Only number 4 says the server cannot be reached.
      {"another failure", 120000005, 1, true, "wSubErrCode = 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpgradeEnv env;
    svctest::ServiceLogCapture log(env.Fixture().Base() + "/upgrade_result.log");
    env.ui.Send(ev::Ev_MT_BLL_CheckUpgrade_Cmd);
    env.upgrade.Expect(ev::Ev_MT_CheckUpgrade_Cmd).From(kServiceIid);
    EXPECT_EQ(Module()->m_bIsInDownloadFile, 1u);

    env.upgrade.Send(ev::Ev_MT_CheckUpgradeResult_Ntf, U32(c.code));
    env.ui.Expect(ev::Ev_MT_BLL_CheckUpgradeResult_Ntf).WithBodyCount(1).With(U32(c.code));
    env.agent.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd).WithBodyCount(1).With(SusReport(kSusIpText, c.connected));
    env.ExpectQuiet();
    EXPECT_EQ(Module()->m_bIsInDownloadFile, c.downloadAfter);
    EXPECT_EQ(Module()->m_bIsInDownloadFileBefore, 0u);
    log.Stop();
    const std::string text = log.Text();
    if (c.line != nullptr) {
      EXPECT_NE(text.find(std::string("[CMtServiceUpgradeHandler::OnCheckUpgradeResultNtf] ") + c.line),
                std::string::npos)
          << text;
    } else {
      EXPECT_EQ(text.find("wSubErrCode"), std::string::npos);
    }
  }
}

TEST(UpgradeModule, ResultOrVersionsWithoutTheirBodyAreForwardedAndNothingMore) {
  UpgradeEnv env;
  CMtServiceUpgradeHandler* module = Module();
  module->m_bIsInDownloadFile = 1;
  CMtMsg result = Msg(ev::Ev_MT_CheckUpgradeResult_Ntf, Str("not a code"));
  EXPECT_EQ(module->OnCheckUpgradeResultNtf(&result, 0, 0), 0u);
  CMtMsg versions = Msg(ev::Ev_MT_UpgradeVersionInfo_Ntf);
  EXPECT_EQ(module->OnUpgradeVersionInfoNtf(&versions, 0, 0), 0u);
  env.Bus().RunUntilIdle();
  env.ui.Expect(ev::Ev_MT_BLL_CheckUpgradeResult_Ntf).WithBodyCount(1).With(Str("not a code"));
  env.ui.Expect(ev::Ev_MT_BLL_UpgradeVersionInfo_Ntf).WithBodyCount(0);
  env.ExpectQuiet();  // no report to the agent
  EXPECT_EQ(module->m_bIsInDownloadFile, 1u);
}

TEST(UpgradeModule, DisconnectEndsTheDownloadAndReportsTheServerLost) {
  UpgradeEnv env;
  env.ui.Send(ev::Ev_MT_BLL_CheckUpgrade_Cmd);
  env.upgrade.Expect(ev::Ev_MT_CheckUpgrade_Cmd);
  env.upgrade.Send(ev::Ev_MT_UpgradeDisconnectServer_Ntf, U32(9));
  env.agent.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd).With(SusReport(kSusIpText, false));
  env.ui.Expect(ev::Ev_MT_BLL_UpgradeDisconnectServer_Ntf).WithBodyCount(1).With(U32(9));
  env.ExpectQuiet();
  EXPECT_EQ(Module()->m_bIsInDownloadFile, 0u);

  // Without a message: the flag and the report, then 0.
  Module()->m_bIsInDownloadFile = 1;
  EXPECT_EQ(Module()->OnUpgradeDisconnectServerNtf(nullptr, 0, 0), 0u);
  EXPECT_EQ(Module()->m_bIsInDownloadFile, 0u);
  env.agent.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd).With(SusReport(kSusIpText, false));
  env.ExpectQuiet();
}

TEST(UpgradeModule, UnreadableUpgradeServerIsReportedAsNoAddress) {
  UpgradeEnv env(false);  // emMt_Cfg_SUS never stored
  env.upgrade.Send(ev::Ev_MT_CheckUpgradeResult_Ntf, U32(0));
  env.ui.Expect(ev::Ev_MT_BLL_CheckUpgradeResult_Ntf);
  env.agent.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd).With(SusReport("0.0.0.0", true));
  env.ExpectQuiet();
}

TEST(UpgradeModule, VersionNoticesKeepTheirOwnNameAndReportTheRecommendation) {
  UpgradeEnv env;
  const struct {
    const char* in;
    const char* out;
    bool recommended;
  } cases[] = {
      {ev::Ev_MT_UpgradeVersionInfo_Ntf, ev::Ev_MT_BLL_UpgradeVersionInfo_Ntf, true},
      {ev::Ev_MT_AutoLoadUpgradeFileOk_Ntf, ev::Ev_MT_BLL_AutoLoadUpgradeFileOk_Ntf, false},
      {ev::Ev_MT_AutoLoadUpgradeFileOk_Ntf, ev::Ev_MT_BLL_AutoLoadUpgradeFileOk_Ntf, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    env.upgrade.Send(c.in, Versions(c.recommended));
    env.ui.Expect(c.out).WithBodyCount(1).With(Versions(c.recommended));
    env.agent.Expect(ev::Ev_MT_Agent_Report_IsRecommandVer_Cmd).From(kServiceIid).WithBodyCount(1).With(
        Bool(c.recommended));
    env.ExpectQuiet();
  }
}

// ---------------------------------------------------------------- VOD plays and calls

TEST(UpgradeModule, VodPlayHoldsARunningOrAutomaticDownloadAndItsEndResumesIt) {
  struct Case {
    const char* name;
    uint32_t download;
    bool autoUpgrade;
    bool held;
  } const cases[] = {
      {"nothing runs", 0, false, false},
      {"a download runs", 1, false, true},
      {"the flag at 2 (not 0)", 2, false, true},
      {"automatic upgrading, no download", 0, true, true},
      {"both", 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpgradeEnv env;
    WriteKey("emHD_Rt_AutoUpgrade", Bool(c.autoUpgrade));
    svctest::ServiceLogCapture log(env.Fixture().Base() + "/upgrade_vod.log");
    CMtServiceUpgradeHandler* module = Module();
    module->m_bIsInDownloadFile = c.download;
    EXPECT_EQ(module->PausedDownloadForVOD(), 1u);
    env.Bus().RunUntilIdle();
    if (c.held) env.upgrade.Expect(ev::Ev_MT_IsPausedDownload_Ntf).From(kServiceIid).WithBodyCount(1).With(Bool(true));
    env.ExpectQuiet();
    EXPECT_EQ(module->m_bIsInDownloadFile, c.download);
    EXPECT_EQ(module->m_bIsInDownloadFileBefore, c.held ? 1u : 0u);

    // The play ends: a held download counts as running again and the end
    // is posted for the client (false after a hold: check again); otherwise
    // nothing.
    module->ContinueUpgrade();
    env.Bus().RunUntilIdle();
    if (c.held) env.upgrade.Expect(ev::Ev_MT_IsPausedDownload_Ntf).WithBodyCount(1).With(Bool(false));
    env.ExpectQuiet();
    EXPECT_EQ(module->m_bIsInDownloadFile, c.held ? 1u : c.download);
    EXPECT_EQ(module->m_bIsInDownloadFileBefore, 0u);

    log.Stop();
    const std::string text = log.Text();
    EXPECT_NE(text.find("[CMtServiceUpgradeHandler::PausedDownloadForVOD] m_bIsInDownloadFile = " +
                        std::to_string(c.download)),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[CMtServiceUpgradeHandler::ContinueUpgrade] m_bIsInDownloadFileBefore = " +
                        std::to_string(c.held ? 1 : 0)),
              std::string::npos)
        << text;
  }
}

// A call noted a running download (no hold posted then): the end of a VOD
// play afterwards still restarts it and posts one false notice.
TEST(UpgradeModule, DownloadNotedByACallRunsAgainAfterTheNextVodEnd) {
  UpgradeEnv env;
  CMtServiceUpgradeHandler* module = Module();
  module->m_bIsInDownloadFile = 1;
  EXPECT_EQ(module->CheckUpgradeStatusForCall(), 1u);
  env.ExpectQuiet();
  EXPECT_EQ(module->m_bIsInDownloadFileBefore, 1u);
  module->m_bIsInDownloadFile = 0;  // e.g. the client lost the server meanwhile

  module->ContinueUpgrade();
  env.Bus().RunUntilIdle();
  env.upgrade.Expect(ev::Ev_MT_IsPausedDownload_Ntf).From(kServiceIid).WithBodyCount(1).With(Bool(false));
  env.ExpectQuiet();  // one notice only
  EXPECT_EQ(module->m_bIsInDownloadFile, 1u);
  EXPECT_EQ(module->m_bIsInDownloadFileBefore, 0u);
}

TEST(UpgradeModule, UnreadableAutomaticUpgradeCountsAsOff) {
  UpgradeEnv env;  // emHD_Rt_AutoUpgrade never stored
  EXPECT_EQ(Module()->PausedDownloadForVOD(), 1u);
  EXPECT_EQ(Module()->CheckUpgradeStatusForCall(), 1u);
  env.ExpectQuiet();
  EXPECT_EQ(Module()->m_bIsInDownloadFileBefore, 0u);
}

TEST(UpgradeModule, CallsAreNeverRefusedAndNoteARunningDownload) {
  struct Case {
    uint32_t download;
    bool autoUpgrade;
    uint32_t noted;
  } const cases[] = {
      {0, false, 0}, {1, false, 1}, {0, true, 1}, {1, true, 1},
      // A call notes the flag only when it is exactly 1 (a VOD play on any
      // value but 0, see above).
      {2, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.download << "/" << c.autoUpgrade);
    UpgradeEnv env;
    WriteKey("emHD_Rt_AutoUpgrade", Bool(c.autoUpgrade));
    svctest::ServiceLogCapture log(env.Fixture().Base() + "/upgrade_call.log");
    CMtServiceUpgradeHandler* module = Module();
    module->m_bIsInDownloadFile = c.download;
    EXPECT_EQ(module->CheckUpgradeStatusForCall(), 1u);
    env.ExpectQuiet();  // nothing is posted
    EXPECT_EQ(module->m_bIsInDownloadFileBefore, c.noted);
    EXPECT_EQ(module->m_bIsInDownloadFile, c.download);
    log.Stop();
    EXPECT_NE(log.Text().find("[CMtServiceUpgradeHandler::CheckUpgradeStatusForCall] m_bIsInDownloadFile = " +
                              std::to_string(c.download)),
              std::string::npos);
  }
}

}  // namespace
}  // namespace upgrade_module_test
