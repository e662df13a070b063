// The configuration module's tables on the running service, with a fake
// configuration service and a fake desktop side: every notification renamed,
// every change row written and announced, refusals, relabelled commands,
// failed writes, log lines, the telnet event and a stop and start.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "config/mtcfgtables.h"
#include "modules/mtservicecfghandler.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgfamilies.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/msgtable.h"
#include "mtmsg/mtmsg.h"
#include "mtpbstruct/mtpbstruct.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicehandlermgr.h"
#include "mtserviceins.h"
#include "mtservicetest/service_fixture.h"
#include "service_test_util.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "zur/shell.h"

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using mtpbtest::Str;
using mtpbtest::U32;

constexpr char kCfgTableServiceKey[] = "8585217*0";  // mtservice 0x830001, node 0

// Gives the record's first field a value (descending into a first field that
// is a record), so that the record is stored with some bytes.
void CfgTableFill(Message* m, int seed) {
  const auto* d = m->GetDescriptor();
  const auto* r = m->GetReflection();
  if (d->field_count() == 0) return;
  const FieldDescriptor* f = d->field(0);
  const bool rep = f->is_repeated();
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_BOOL:
      rep ? r->AddBool(m, f, true) : r->SetBool(m, f, true);
      break;
    case FieldDescriptor::CPPTYPE_INT32:
      rep ? r->AddInt32(m, f, seed) : r->SetInt32(m, f, seed);
      break;
    case FieldDescriptor::CPPTYPE_UINT32:
      rep ? r->AddUInt32(m, f, seed) : r->SetUInt32(m, f, seed);
      break;
    case FieldDescriptor::CPPTYPE_INT64:
      rep ? r->AddInt64(m, f, seed) : r->SetInt64(m, f, seed);
      break;
    case FieldDescriptor::CPPTYPE_UINT64:
      rep ? r->AddUInt64(m, f, seed) : r->SetUInt64(m, f, seed);
      break;
    case FieldDescriptor::CPPTYPE_FLOAT:
      rep ? r->AddFloat(m, f, seed) : r->SetFloat(m, f, seed);
      break;
    case FieldDescriptor::CPPTYPE_DOUBLE:
      rep ? r->AddDouble(m, f, seed) : r->SetDouble(m, f, seed);
      break;
    case FieldDescriptor::CPPTYPE_STRING:
      rep ? r->AddString(m, f, "v" + std::to_string(seed)) : r->SetString(m, f, "v" + std::to_string(seed));
      break;
    case FieldDescriptor::CPPTYPE_ENUM: {
      const auto* e = f->enum_type()->value(f->enum_type()->value_count() - 1);
      rep ? r->AddEnum(m, f, e) : r->SetEnum(m, f, e);
      break;
    }
    case FieldDescriptor::CPPTYPE_MESSAGE:
      CfgTableFill(rep ? r->AddMessage(m, f) : r->MutableMessage(m, f), seed);
      break;
  }
}

std::unique_ptr<Message> CfgTableRecord(const char* type, int seed) {
  std::unique_ptr<Message> m = MtMsgCreateByTypeName(type);
  EXPECT_NE(m, nullptr) << type;
  if (m) CfgTableFill(m.get(), seed);
  return m;
}

// The rows bound to the generic change (the telling rows with a handler of
// their own too: they run the generic change first).
std::vector<const TMtCfgSetRow*> CfgTableAllSetRows() {
  std::vector<const TMtCfgSetRow*> rows;
  for (const TMtCfgSetRow& r : CfgRegularSetRows()) rows.push_back(&r);
  for (const TMtCfgSetRow& r : CfgTellingSetRows()) rows.push_back(&r);
  return rows;
}

std::string CfgTableDs(const std::string& key) {
  std::string bytes;
  return mtservicetest::ServiceFixture::DsBytes(key, &bytes) ? bytes : "<none>";
}

class CfgTableTest : public ::testing::Test {
 protected:
  CfgTableTest()
      : fx_(mtservicetest::ServiceOptions{.components = {{"mtservice", &MtServiceStart, &MtServiceStop}}}),
        cfgsrv_(fx_.Bus().Fake("cfgsrv")),
        ui_(fx_.Bus().Fake("ui")) {}

  // Subscribes a peer to any number of names (one Ev_MT_Subscribe_Cmd).
  static void SubscribeAll(mtbustest::FakePeer& peer, const std::vector<std::string>& names) {
    mt::TSubsMsgID ids;
    for (const std::string& n : names) ids.add_msgid(n);
    peer.Send(ev::Ev_MT_Subscribe_Cmd, ids);
  }

  static size_t HistorySize() { return CMtServiceIns::Running()->GetHistory().size(); }
  static std::string LastTaken() {
    const auto& h = CMtServiceIns::Running()->GetHistory();
    return h.empty() ? "" : h.back();
  }

  // A message addressed to the service itself (delivered although the
  // service did not subscribe the name).
  void SendToService(const std::string& name, const Message& body) {
    CMtMsg msg;
    msg.SetMsgId(name);
    msg.SetSessionId(kCfgTableServiceKey);
    msg.AddBody(body);
    ui_.Send(msg);
  }

  void StartLog() { log_.emplace(fx_.Base() + "/cfg_table.log"); }
  std::string StopLog() {
    log_->Stop();
    return log_->Text();
  }

  mtservicetest::ServiceFixture fx_;
  mtbustest::FakePeer cfgsrv_;
  mtbustest::FakePeer ui_;
  std::optional<svctest::ServiceLogCapture> log_;
};

TEST(CfgTableRows, CountsKindsAndRecordTypes) {
  EXPECT_EQ(CfgNtfNames().size(), 183u);
  EXPECT_EQ(std::count_if(CfgNtfNames().begin(), CfgNtfNames().end(),
                          [](const char* n) { return std::string_view(n).starts_with(ev::family::kHd); }),
            62);
  EXPECT_EQ(CfgRegularSetRows().size(), 99u);
  EXPECT_EQ(std::count_if(CfgRegularSetRows().begin(), CfgRegularSetRows().end(),
                          [](const TMtCfgSetRow& r) { return r.variant == EmCfgSetVariant::kTyped; }),
            23);
  // The telling rows of this module: nine changes, five relabelled commands,
  // and (bound in the route table) the password reset, two commands without
  // effect, four import and export requests and four answers.
  EXPECT_EQ(CfgTellingSetRows().size() + CfgRelabelRows().size() + 11, 25u);

  // Keys follow the command's name but for two, which the configuration
  // service knows by exactly these spellings.
  const std::vector<std::string> oddKeys = {"emMt_cfg_CodecVideoSrc", "emHD_CFG_CameraHeadStand"};
  for (const TMtCfgSetRow& r : CfgRegularSetRows()) {
    SCOPED_TRACE(r.cmd);
    const std::string cmd = r.cmd;
    const bool hd = cmd.starts_with(std::string(ev::family::kMtBllHd) + "Set");
    const size_t from = (hd ? ev::family::kMtBllHd : ev::family::kMtBll).size() + 3;  // behind "Set"
    const std::string x = cmd.substr(from, cmd.size() - from - 7);                      // before "Cfg_Cmd"
    const std::string key = (hd ? "emHD_Cfg_" : "emMt_Cfg_") + x;
    if (std::find(oddKeys.begin(), oddKeys.end(), r.key) == oddKeys.end()) {
      EXPECT_EQ(r.key, key);
    }
    EXPECT_EQ(r.announce, std::string(hd ? ev::family::kHd : ev::family::kMt) + "Set" + x + "Cfg_Cmd");
  }
  // Each record type is a schema record and, where the message table fixes
  // the announcement's body, the same record.
  for (const TMtCfgSetRow* r : CfgTableAllSetRows()) {
    SCOPED_TRACE(r->cmd);
    EXPECT_NE(MtMsgCreateByTypeName(r->type), nullptr);
    const TMsgNameRow* ann = MtFindMsgName(r->announce);
    ASSERT_NE(ann, nullptr);
    if (ann->bodyCount > 0) {
      EXPECT_STREQ(ann->bodies[0], r->type);
    }
  }
}

TEST_F(CfgTableTest, MapHoldsEveryNameOnceAndSurvivesAStopAndStart) {
  CMtServiceAbstractHandler* cfg = CMtServiceModulesMgr::GetModule(emMtModuleCfg);
  ASSERT_EQ(cfg, CMtServiceCfgHandler::GetInstance());
  const std::vector<std::string> names = cfg->GetMsgNames();
  // 233 queries, 145 changes, 183 notifications, the restore and 16 others.
  EXPECT_EQ(names.size(), 578u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

  EXPECT_EQ(fx_.StopNow("mtservice"), 1);
  EXPECT_EQ(CMtServiceModulesMgr::GetModule(emMtModuleCfg), cfg);
  fx_.Bus().Start("mtservice2", &MtServiceStart, &MtServiceStop);
  EXPECT_EQ(CMtServiceCfgHandler::GetInstance(), cfg);
  EXPECT_EQ(cfg->GetMsgNames(), names);

  // Subscribed again, and once: one notification gives one desktop notice.
  ui_.Subscribe({ev::Ev_MT_BLL_SetMTUCfg_Ntf});
  cfgsrv_.Send(ev::Ev_MT_SetMTUCfg_Ntf, U32(1400));
  ui_.Expect(ev::Ev_MT_BLL_SetMTUCfg_Ntf).With(U32(1400));
  ui_.ExpectNothingElse();
}

TEST_F(CfgTableTest, EveryNotificationGoesOnUnderItsDesktopName) {
  struct Edge {
    const char* in;
    const char* out;
  };
  const Edge edges[] = {
      {ev::Ev_MT_SetIsUseIpcCfg_Ntf, ev::Ev_MT_BLL_SetIsUseIpcCfg_Ntf},
      {ev::Ev_HD_SetHDResOutputCfg_Ntf, ev::Ev_MT_BLL_HD_SetHDResOutputCfg_Ntf},
      {ev::Ev_MT_RtSetAgentInfo_Ntf, ev::Ev_MT_BLL_RtSetAgentInfo_Ntf},
      {ev::Ev_HD_SetMicGainCfg_Ntf, ev::Ev_MT_BLL_HD_SetMicGainCfg_Ntf},
  };
  std::vector<std::string> outs;
  for (const char* in : CfgNtfNames()) {
    const std::string name = in;
    const bool hd = name.starts_with(ev::family::kHd);
    const std::string out = std::string(hd ? ev::family::kMtBllHd : ev::family::kMtBll) + name.substr(ev::family::kMt.size());
    EXPECT_NE(MtFindMsgName(out), nullptr) << out;
    outs.push_back(out);
  }
  for (const Edge& e : edges) EXPECT_NE(std::find(outs.begin(), outs.end(), e.out), outs.end()) << e.in;
  SubscribeAll(ui_, outs);
  fx_.Bus().RunUntilIdle();

  for (size_t i = 0; i < outs.size(); ++i) {
    SCOPED_TRACE(CfgNtfNames()[i]);
    CMtMsg ntf;
    ntf.SetMsgId(CfgNtfNames()[i]);
    ntf.AddBody(U32(static_cast<uint32_t>(i)));
    ntf.AddBody(Str("second"));
    cfgsrv_.Send(ntf);
    ui_.Expect(outs[i]).With(U32(static_cast<uint32_t>(i))).With(Str("second")).WithBodyCount(2);
    EXPECT_EQ(LastTaken(), CfgNtfNames()[i]);
  }
  ui_.ExpectNothingElse();
  cfgsrv_.ExpectNothingElse();
}

TEST_F(CfgTableTest, EveryChangeRowWritesItsKeyAndAnnouncesIt) {
  std::vector<std::string> anns;
  for (const TMtCfgSetRow* r : CfgTableAllSetRows()) anns.emplace_back(r->announce);
  SubscribeAll(cfgsrv_, anns);
  fx_.Bus().RunUntilIdle();
  int seed = 1;
  for (const TMtCfgSetRow* r : CfgTableAllSetRows()) {
    SCOPED_TRACE(r->cmd);
    std::unique_ptr<Message> body = CfgTableRecord(r->type, seed++);
    ASSERT_NE(body, nullptr);
    ui_.Send(r->cmd, *body);
    cfgsrv_.Expect(r->announce).With(*body).WithBodyCount(1).WithSession(kCfgTableServiceKey);
    EXPECT_EQ(CfgTableDs(r->key), body->SerializeAsString());
    // (The agent information's announcement is the module's own notice,
    // which it takes after the command.)
    const auto& history = CMtServiceIns::Running()->GetHistory();
    EXPECT_NE(std::find(history.end() - std::min<size_t>(2, history.size()), history.end(), r->cmd), history.end());
  }
  mtLogEnableAll(0);  // the logging switch's row turned logging on
  cfgsrv_.ExpectNothingElse();
  ui_.ExpectNothingElse();
}

TEST_F(CfgTableTest, ARecordOfAnotherTypeIsNeverWritten) {
  std::vector<std::string> anns;
  for (const TMtCfgSetRow* r : CfgTableAllSetRows()) anns.emplace_back(r->announce);
  SubscribeAll(cfgsrv_, anns);
  fx_.Bus().RunUntilIdle();
  StartLog();
  for (const TMtCfgSetRow* r : CfgTableAllSetRows()) {
    SCOPED_TRACE(r->cmd);
    const size_t taken = HistorySize();
    const bool typed = r->variant == EmCfgSetVariant::kTyped;
    if (std::string(r->type) == "mt.TString") {
      ui_.Send(r->cmd, U32(3));
    } else {
      ui_.Send(r->cmd, Str("3"));
    }
    fx_.Bus().RunUntilIdle();
    EXPECT_EQ(CfgTableDs(r->key), "<none>");
    // The typed change answers 0 (the chain goes on), the untyped takes it.
    EXPECT_EQ(HistorySize(), typed ? taken : taken + 1);
  }
  const std::string log = StopLog();
  EXPECT_NE(log.find("[CMtServiceCfgHandler::OnSetMTUCfgCmd] Ev_MT_BLL_SetMTUCfg_Cmd carries mt.TString, "
                     "emMt_Cfg_MTU takes mt.TU32: nothing written"),
            std::string::npos);
  cfgsrv_.ExpectNothingElse();
}

TEST_F(CfgTableTest, AFailedWriteIsNeverAnnounced) {
  cfgsrv_.Subscribe({ev::Ev_MT_SetMTUCfg_Cmd, ev::Ev_MT_SetBackUpAPSListCfg_Cmd, ev::Ev_MT_SetShowMtTimeCfg_Cmd});
  fx_.Bus().RunUntilIdle();
  StartLog();
  mt::TMtAPSAddrCfgs backup;
  CfgTableFill(&backup, 1);
  mtDscSetReInit(1);  // every write fails meanwhile
  ui_.Send(ev::Ev_MT_BLL_SetMTUCfg_Cmd, U32(1400));
  ui_.Send(ev::Ev_MT_BLL_SetBackUpAPSListCfg_Cmd, backup);
  ui_.Send(ev::Ev_MT_BLL_SetShowMtTimeCfg_Cmd, mtpbtest::Bool(true));
  fx_.Bus().RunUntilIdle();
  mtDscSetReInit(0);
  const std::string log = StopLog();
  cfgsrv_.ExpectNothingElse();
  EXPECT_NE(log.find("[CMtServiceCfgHandler::OnSetMTUCfgCmd] mtDscSetData emMt_Cfg_MTU error"), std::string::npos);
  EXPECT_NE(log.find("mtDscSetData emMt_Cfg_BackUpAPSList error"), std::string::npos);
  EXPECT_NE(log.find("[CMtServiceCfgHandler::OnSetShowMtTimeCfgCmd] mtDscSetData emMt_Cfg_ShowMtTime error"),
            std::string::npos);
  EXPECT_EQ(CfgTableDs("emMt_Cfg_MTU"), "<none>");

  // Once the store takes writes again the same change goes through.
  ui_.Send(ev::Ev_MT_BLL_SetMTUCfg_Cmd, U32(1400));
  cfgsrv_.Expect(ev::Ev_MT_SetMTUCfg_Cmd).With(U32(1400));
}

TEST_F(CfgTableTest, ChangeLogLinesKeepTheirForms) {
  StartLog();
  mt::TMultiU32 rates;
  for (uint32_t r : {64u, 384u, 1024u}) rates.add_values(r);
  ui_.Send(ev::Ev_MT_BLL_SetMTUCfg_Cmd, U32(1400));
  ui_.Send(ev::Ev_MT_BLL_SetShowMtTimeCfg_Cmd, mtpbtest::Bool(true));
  ui_.Send(ev::Ev_MT_BLL_SetAnswerModeCfg_Cmd, U32(3));
  ui_.Send(ev::Ev_MT_BLL_SetCallBitrateCfg_Cmd, rates);
  fx_.Bus().RunUntilIdle();
  const std::string log = StopLog();
  for (const char* line : {
           "[CMtServiceCfgHandler::OnSetMTUCfgCmd]...\n",
           "[CMtServiceCfgHandler::OnSetShowMtTimeCfgCmd] ... \n",
           "[CMtServiceCfgHandler::OnSetAnswerModeCfgCmd]dwAnswerMode->3\n",
           "[CMtServiceCfgHandler::OnSetCallBitrateCfgCmd]wCount->3\n",
           "[CMtServiceCfgHandler::OnSetCallBitrateCfgCmd]BitRate[0]->64\n",
           "[CMtServiceCfgHandler::OnSetCallBitrateCfgCmd]BitRate[1]->384\n",
           "[CMtServiceCfgHandler::OnSetCallBitrateCfgCmd]BitRate[2]->1024\n",
       }) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
}

TEST_F(CfgTableTest, RelabelledIgnoredAndAgentCommands) {
  struct Relabel {
    const char* cmd;
    const char* ntf;
  };
  const Relabel relabels[] = {
      {ev::Ev_MT_BLL_SyncTooltipBox_Cmd, ev::Ev_MT_BLL_SyncTooltipBox_Ntf},
      {ev::Ev_MT_BLL_SetSleepReaminTime_Cmd, ev::Ev_MT_BLL_SetSleepReaminTime_Ntf},
      {ev::Ev_MT_BLL_SendLocalSms_Cmd, ev::Ev_MT_BLL_SendLocalSms_Ntf},
      {ev::Ev_MT_BLL_PressHomeButton_Cmd, ev::Ev_MT_BLL_PressHomeButton_Ntf},
      {ev::Ev_MT_BLL_SkipWizardStaticImage_Cmd, ev::Ev_MT_BLL_SkipWizardStaticImage_Ntf},
  };
  mtbustest::FakePeer desk = fx_.Bus().Fake("desk");
  std::vector<std::string> ntfs = {ev::Ev_MT_BLL_ResetOsdAdminPwd_Ntf, ev::Ev_MT_BLL_RtSetAgentInfo_Ntf};
  for (const Relabel& r : relabels) ntfs.emplace_back(r.ntf);
  SubscribeAll(desk, ntfs);
  fx_.Bus().RunUntilIdle();

  for (const Relabel& r : relabels) {
    SCOPED_TRACE(r.cmd);
    ui_.Send(r.cmd, Str("tip"));
    desk.Expect(r.ntf).With(Str("tip")).WithBodyCount(1).WithSession(kCfgTableServiceKey);
  }
  ui_.Send(ev::Ev_MT_BLL_ResetOsdAdminPwd_Cmd, Str("ignored"));
  desk.Expect(ev::Ev_MT_BLL_ResetOsdAdminPwd_Ntf).WithBodyCount(0);

  for (const char* cmd : {ev::Ev_MT_BLL_SetAiInfoCfg_Cmd, ev::Ev_MT_BLL_SetFunctionIconCfg_Cmd}) {
    ui_.Send(cmd, Str("x"));
    fx_.Bus().RunUntilIdle();
    EXPECT_EQ(LastTaken(), cmd);
  }

  mt::TMTAgentInfo agent;
  CfgTableFill(&agent, 9);
  ui_.Send(ev::Ev_MT_BLL_RtSetAgentInfo_Cmd, agent);
  desk.Expect(ev::Ev_MT_BLL_RtSetAgentInfo_Ntf).With(agent);
  EXPECT_EQ(CfgTableDs("emMt_Rt_AgentInfo"), agent.SerializeAsString());
  desk.ExpectNothingElse();
  ui_.ExpectNothingElse();
}

TEST_F(CfgTableTest, UnboundHardwareChangesAreLeftToTheChain) {
  struct Unbound {
    const char* cmd;
    const char* key;
  };
  const Unbound unbound[] = {
      {ev::Ev_MT_BLL_HD_SetEthnetCfgCfg_Cmd, "emHD_Cfg_EthnetCfg"},
      {ev::Ev_MT_BLL_HD_SetEthWorkModeListCfg_Cmd, "emHD_Cfg_EthWorkModeList"},
      {ev::Ev_MT_BLL_HD_SetEthPPPoECfgCfg_Cmd, "emHD_Cfg_EthPPPoECfg"},
      {ev::Ev_MT_BLL_HD_SetMobileDataWorkModeCfg_Cmd, "emHD_Cfg_MobileDataWorkMode"},
      {ev::Ev_MT_BLL_HD_SetCameraVidStdCfg_Cmd, "emHD_Cfg_CameraVidStd"},
  };
  const std::vector<std::string> names = CMtServiceCfgHandler::GetInstance()->GetMsgNames();
  for (const Unbound& u : unbound) {
    SCOPED_TRACE(u.cmd);
    EXPECT_EQ(std::find(names.begin(), names.end(), u.cmd), names.end());
    const size_t taken = HistorySize();
    SendToService(u.cmd, U32(1));
    fx_.Bus().RunUntilIdle();
    EXPECT_EQ(HistorySize(), taken);
    EXPECT_EQ(CfgTableDs(u.key), "<none>");
  }
}

TEST_F(CfgTableTest, RestoreIsRelayedWhenItHasABody) {
  cfgsrv_.Subscribe({ev::Ev_MT_RestoreDefaultCfg_Cmd});
  fx_.Bus().RunUntilIdle();
  ui_.Send(ev::Ev_MT_BLL_RestoreDefaultCfg_Cmd);
  fx_.Bus().RunUntilIdle();
  EXPECT_EQ(LastTaken(), ev::Ev_MT_BLL_RestoreDefaultCfg_Cmd);
  cfgsrv_.ExpectNothingElse();

  const mt::TMTRestoreDefaultCfgInfo none;
  ui_.Send(ev::Ev_MT_BLL_RestoreDefaultCfg_Cmd, none);
  cfgsrv_.Expect(ev::Ev_MT_RestoreDefaultCfg_Cmd).With(none).WithSession(kCfgTableServiceKey);
  ui_.Send(ev::Ev_MT_BLL_RestoreDefaultCfg_Cmd, Str("other"));
  cfgsrv_.Expect(ev::Ev_MT_RestoreDefaultCfg_Cmd).With(Str("other"));
  cfgsrv_.ExpectNothingElse();
}

TEST_F(CfgTableTest, ExceptionTimeFromTheAgentModuleIsWrittenAndAnnounced) {
  cfgsrv_.Subscribe({ev::Ev_MT_SetNewExceptionTimeCfg_Cmd});
  fx_.Bus().RunUntilIdle();
  CMtMsg report;
  report.SetMsgId(ev::Ev_MT_AgentReportExceptionTime_Ntf);
  report.AddBody(Str("2024-05-01 10:00:00"));
  EXPECT_EQ(CMtServiceCfgHandler::GetInstance()->OnSetNewExceptionTimeCfgCmd(&report, 0, 0), 1u);
  cfgsrv_.Expect(ev::Ev_MT_SetNewExceptionTimeCfg_Cmd).With(Str("2024-05-01 10:00:00"));
  EXPECT_EQ(CfgTableDs("emMt_Cfg_NewExceptionTime"), Str("2024-05-01 10:00:00").SerializeAsString());
}

// The hardware changes that no command is bound to: called directly, each
// writes its key and announces a copy with its line; the camera's video
// standard (typed) answers 1 after the post, and 0, doing nothing, for
// another record or none; the others answer 1 either way.
TEST_F(CfgTableTest, UnboundHardwareChangesWriteAndAnnounce) {
  using Handler = uint32_t (CMtServiceCfgHandler::*)(CMtMsg*, uint32_t, uint32_t);
  struct Case {
    Handler handler;
    const char* line;
  };
  const Case cases[] = {
      {&CMtServiceCfgHandler::OnSetEthWorkModeListCfgCmd, "[CMtServiceCfgHandler::OnSetEthWorkModeListCfgCmd]...\n"},
      {&CMtServiceCfgHandler::OnSetEthnetCfgCfgCmd, "[CMtServiceCfgHandler::OnSetEthnetCfgCfgCmd]...\n"},
      {&CMtServiceCfgHandler::OnSetEthPPPoECfgCfgCmd, "[CMtServiceCfgHandler::OnSetEthPPPoECfgCfgCmd]...\n"},
      {&CMtServiceCfgHandler::OnSetWifiWorkModeCfgCmd, "[CMtServiceCfgHandler::OnSetWifiWorkModeCfgCmd]...\n"},
      {&CMtServiceCfgHandler::OnSetWifiApCfgCfgCmd, "[CMtServiceCfgHandler::OnSetWifiApCfgCfgCmd]...\n"},
      {&CMtServiceCfgHandler::OnSetWifiClientCfgCfgCmd, "[CMtServiceCfgHandler::OnSetWifiClientCfgCfgCmd]...\n"},
      {&CMtServiceCfgHandler::OnSetMobileDataWorkModeCfgCmd, "[CMtServiceCfgHandler::OnSetMobileDataWorkModeCfgCmd]...\n"},
      {&CMtServiceCfgHandler::OnSetCameraVidStdCfgCmd, "[CMtServiceCfgHandler::OnSetCameraVidStdCfgCmd] ptCfg = "},
  };
  const auto rows = CfgUnboundSetRows();
  ASSERT_EQ(rows.size(), std::size(cases));
  std::vector<std::string> announced;
  for (const TMtCfgSetRow& row : rows) announced.push_back(row.announce);
  SubscribeAll(cfgsrv_, announced);
  fx_.Bus().RunUntilIdle();
  CMtServiceCfgHandler* cfg = CMtServiceCfgHandler::GetInstance();
  for (size_t i = 0; i < rows.size(); ++i) {
    const TMtCfgSetRow& row = rows[i];
    SCOPED_TRACE(row.handler);
    std::unique_ptr<Message> body = CfgTableRecord(row.type, static_cast<int>(i) + 1);
    ASSERT_NE(body, nullptr);
    CMtMsg cmd;
    cmd.SetMsgId(row.announce);
    cmd.AddBody(*body);
    StartLog();
    EXPECT_EQ((cfg->*cases[i].handler)(&cmd, 0, 0), 1u);
    fx_.Bus().RunUntilIdle();
    EXPECT_NE(StopLog().find(cases[i].line), std::string::npos);
    cfgsrv_.Expect(row.announce).With(*body).WithBodyCount(1);
    EXPECT_EQ(CfgTableDs(row.key), body->SerializeAsString());
    const bool typed = row.variant == EmCfgSetVariant::kTyped;
    CMtMsg empty;
    empty.SetMsgId(row.announce);
    EXPECT_EQ((cfg->*cases[i].handler)(&empty, 0, 0), typed ? 0u : 1u);
    if (typed) {
      CMtMsg other;
      other.SetMsgId(row.announce);
      other.AddBody(U32(7));
      EXPECT_EQ((cfg->*cases[i].handler)(&other, 0, 0), 0u);
    }
    fx_.Bus().RunUntilIdle();
    cfgsrv_.ExpectNothingElse();
    EXPECT_EQ(CfgTableDs(row.key), body->SerializeAsString());
  }
}

// The QT setting's first binding is replaced by the regular change: the
// command only stores and announces. Called directly, the first binding
// also has the SIP registration judged again when an enabled key-management
// setting brings another device id, and hands the setting to the security
// module.
TEST_F(CfgTableTest, QtSettingFirstBindingRedoesTheSipRegistrationOnANewDeviceId) {
  cfgsrv_.Subscribe({ev::Ev_MT_SetQtSettingCfg_Cmd});
  fx_.Bus().RunUntilIdle();
  const std::string judged = "[CMtReg::OnSipRegParamChanged] judge sip param change, bUIReg=1";
  const std::string handedOver = "[CMtServiceSecHandler::HandlerQtSetting]";
  auto qt = [](bool enable, mt::EmQtMode mode, const char* devid) {
    mt::TMtQtAddr a;
    a.set_is_enable(enable);
    a.set_qt_mode(mode);
    a.set_devid(devid);
    return a;
  };
  svctest::WriteKey("emMt_Cfg_QtSetting", qt(true, mt::emKmMode, "dev-1"));
  StartLog();
  ui_.Send(ev::Ev_MT_BLL_SetQtSettingCfg_Cmd, qt(true, mt::emKmMode, "dev-2"));
  cfgsrv_.Expect(ev::Ev_MT_SetQtSettingCfg_Cmd).With(qt(true, mt::emKmMode, "dev-2"));
  std::string text = StopLog();
  EXPECT_EQ(text.find(judged), std::string::npos) << text;
  EXPECT_EQ(text.find(handedOver), std::string::npos) << text;

  struct Case {
    const char* name;
    mt::TMtQtAddr stored;
    mt::TMtQtAddr next;
    bool reRegisters;
  };
  const Case cases[] = {
      {"another device id", qt(true, mt::emKmMode, "dev-1"), qt(true, mt::emKmMode, "dev-2"), true},
      {"the same device id", qt(true, mt::emKmMode, "dev-1"), qt(true, mt::emKmMode, "dev-1"), false},
      {"disabled", qt(true, mt::emKmMode, "dev-1"), qt(false, mt::emKmMode, "dev-2"), false},
      {"the other mode", qt(true, mt::emKmMode, "dev-1"), qt(true, mt::emQssMode, "dev-2"), false},
  };
  CMtServiceCfgHandler* cfg = CMtServiceCfgHandler::GetInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    svctest::WriteKey("emMt_Cfg_QtSetting", c.stored);
    CMtMsg cmd;
    cmd.SetMsgId(ev::Ev_MT_BLL_SetQtSettingCfg_Cmd);
    cmd.AddBody(c.next);
    StartLog();
    EXPECT_EQ(cfg->OnQtSettingCfgFirstBound(&cmd, 0, 0), 1u);
    fx_.Bus().RunUntilIdle();
    text = StopLog();
    EXPECT_NE(text.find("[CMtServiceCfgHandler::OnQtSettingCfg_Cmd] ... ptQtAddr="), std::string::npos) << text;
    EXPECT_EQ(text.find(judged) != std::string::npos, c.reRegisters) << text;
    EXPECT_NE(text.find(handedOver), std::string::npos) << text;
    cfgsrv_.Expect(ev::Ev_MT_SetQtSettingCfg_Cmd).With(c.next);
    EXPECT_EQ(CfgTableDs("emMt_Cfg_QtSetting"), c.next.SerializeAsString());
  }
  CMtMsg none;
  none.SetMsgId(ev::Ev_MT_BLL_SetQtSettingCfg_Cmd);
  none.AddBody(U32(1));
  EXPECT_EQ(cfg->OnQtSettingCfgFirstBound(&none, 0, 0), 0u);
  fx_.Bus().RunUntilIdle();
  cfgsrv_.ExpectNothingElse();
}

TEST_F(CfgTableTest, TelnetEventRunsOnTheServiceTask) {
  StartLog();
  TZurTelCbEvent event{CMtServiceCfgHandler::kTelnetIdleEventMask, nullptr};
  CMtServiceCfgHandler::TelSvrEvtCallback(nullptr, &event);  // as the telnet task does
  const std::string line = "[CMtServiceCfgHandler::OnTelSvrEvt]type = 1";
  EXPECT_EQ(log_->Text().find(line), std::string::npos);  // nothing ran yet
  fx_.Bus().RunUntilIdle();
  EXPECT_NE(StopLog().find(line), std::string::npos);
}

}  // namespace
