// The configuration queries over their table, on the running service with
// fake peers: the table against the list of queries (names, keys, record
// types, answer rule, handler names and log lines), every query answering
// the stored record to the asking peer only, unset keys, the posts that
// fail, and the queries with more to them (output volume, DCS registration,
// the telnet/FTP account, the platform-telnet flag, the two never answered,
// the AI camera and terminal-information lines, the console line), the
// request without a session and the rule for records with secrets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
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
#include "mtmsg/describe_record.h"
#include "mtmsg/msgfamilies.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/msgtable.h"
#include "mtmsg/mtmsg.h"
#include "mtpbstruct/mtpbstruct.h"
#include "mtpbtest/fill_record.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicehandlermgr.h"
#include "mtserviceins.h"
#include "mtservicetest/service_fixture.h"
#include "service_test_util.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structdevice.pb.h"
#include "structnet.pb.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using mtpbtest::Bool;
using mtpbtest::U32;
using svctest::WriteKey;

std::unique_ptr<Message> CfgQueryRecord(const char* type, int seed) {
  std::unique_ptr<Message> m = MtMsgCreateByTypeName(type);
  EXPECT_NE(m, nullptr) << type;
  if (m) mtpbtest::FillRecord(*m, seed);
  return m;
}

// Whether a record type holds a field of the secret table at any depth.
bool CfgQuerySecretType(const Descriptor* d, std::set<const Descriptor*>* seen) {
  if (!seen->insert(d).second) return false;
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* f = d->field(i);
    if (MtIsSecretField(*f)) return true;
    if (f->message_type() != nullptr && CfgQuerySecretType(f->message_type(), seen)) return true;
  }
  return false;
}

bool CfgQuerySecretRow(const TMtCfgGetRow& row) {
  if (row.kind == EmCfgGetKind::kTelnetAccount) return true;
  if (row.kind != EmCfgGetKind::kGeneric && row.kind != EmCfgGetKind::kAiCamera &&
      row.kind != EmCfgGetKind::kTerlInfo && row.kind != EmCfgGetKind::kRfMatch) {
    return false;
  }
  std::set<const Descriptor*> seen;
  return CfgQuerySecretType(MtMsgPrototypeByTypeName(row.type)->GetDescriptor(), &seen);
}

// The rows that read their key and answer its record.
bool CfgQueryAnswersRecord(const TMtCfgGetRow& row) {
  return row.kind == EmCfgGetKind::kGeneric || row.kind == EmCfgGetKind::kAiCamera ||
         row.kind == EmCfgGetKind::kTerlInfo || row.kind == EmCfgGetKind::kRfMatch;
}

std::vector<const TMtCfgGetRow*> CfgQueryAnsweredRows() {
  std::vector<const TMtCfgGetRow*> rows;
  for (const TMtCfgGetRow& r : CfgGetRows()) {
    if (r.rsp != nullptr) rows.push_back(&r);
  }
  return rows;
}

const TMtCfgGetRow& CfgQueryRow(const char* req) {
  const TMtCfgGetRow* row = FindCfgGetRow(req);
  EXPECT_NE(row, nullptr) << req;
  return *row;
}

// Standard Base64 (RFC 4648, "=" padding), written out here as the check.
std::string CfgQueryBase64(const std::string& text) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < text.size(); i += 3) {
    const size_t n = std::min<size_t>(3, text.size() - i);
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) group = (group << 8) | (k < n ? static_cast<uint8_t>(text[i + k]) : 0u);
    for (size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return out;
}

class CfgQueryTableTest : public ::testing::Test {
 protected:
  CfgQueryTableTest()
      : fx_(mtservicetest::ServiceOptions{.components = {{"mtservice", &MtServiceStart, &MtServiceStop}}}),
        ui_(fx_.Bus().Fake("ui")),
        other_(fx_.Bus().Fake("other")) {}

  static std::string LastTaken() {
    const auto& h = CMtServiceIns::Running()->GetHistory();
    return h.empty() ? "" : h.back();
  }

  // The request straight into the module, as the module chain hands it on
  // (session id and path as given, no bus in between); the handler's result.
  uint32_t Handle(CMtMsg& req) {
    fx_.Bus().RunUntilIdle();
    return CMtServiceModulesMgr::GetModule(emMtModuleCfg)->HandleMsg(&req, 0, 0);
  }

  void StartLog() { log_.emplace(fx_.Base() + "/cfg_query.log"); }
  std::string StopLog() {
    log_->Stop();
    return log_->Text();
  }

  mtservicetest::ServiceFixture fx_;
  mtbustest::FakePeer ui_;
  mtbustest::FakePeer other_;
  std::optional<svctest::ServiceLogCapture> log_;
};

// ---------------------------------------------------------------- the table itself

TEST(CfgQueryRows, TableHoldsEveryQueryWithItsKeyTypeAndNames) {
  const auto rows = CfgGetRows();
  ASSERT_EQ(rows.size(), 233u);
  std::set<std::string_view> reqs;
  std::map<std::string, int> families;
  int fromFlag = 0;
  int accepted = 0;
  for (const TMtCfgGetRow& r : rows) {
    SCOPED_TRACE(r.req);
    EXPECT_TRUE(reqs.insert(r.req).second);
    EXPECT_EQ(FindCfgGetRow(r.req), &r);
    EXPECT_NE(MtFindMsgName(r.req), nullptr);
    if (r.kind == EmCfgGetKind::kAccepted) {
      ++accepted;
      EXPECT_EQ(r.rsp, nullptr);
      EXPECT_EQ(r.key, nullptr);
      continue;
    }
    ASSERT_NE(r.rsp, nullptr);
    const TMsgNameRow* rsp = MtFindMsgName(r.rsp);
    ASSERT_NE(rsp, nullptr) << r.rsp;
    ASSERT_NE(MtMsgCreateByTypeName(r.type), nullptr) << r.type;
    if (r.key == nullptr) {
      ++fromFlag;
      continue;
    }
    std::string key = r.key;
    std::string lower = key;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* family : {"emMt_Cfg_", "emHD_Cfg_", "emMt_Rt_", "emHD_Rt_"}) {
      std::string f = family;
      std::transform(f.begin(), f.end(), f.begin(), [](unsigned char c) { return std::tolower(c); });
      if (lower.starts_with(f)) ++families[family];
    }
  }
  EXPECT_EQ(families["emMt_Cfg_"], 118);
  EXPECT_EQ(families["emHD_Cfg_"], 68);
  EXPECT_EQ(families["emMt_Rt_"], 33);
  EXPECT_EQ(families["emHD_Rt_"], 11);
  EXPECT_EQ(fromFlag, 1);
  EXPECT_EQ(accepted, 2);

  // The names follow from the key but for these sixteen.
  struct Odd {
    const char* req;
    const char* rsp;
    const char* key;
    const char* type;
  };
  const Odd odd[] = {
      {ev::Ev_MT_BLL_GetAicameraCfg_Req, ev::Ev_MT_BLL_GetAicameraCfg_Rsp, "emMt_Cfg_AiCameraInfo", "mt.TMTHDCameraAiList"},
      {ev::Ev_MT_BLL_GetSusManuCfg_Req, ev::Ev_MT_BLL_GetSusManuCfg_Rsp, "emMt_Cfg_SUS", "mt.TMtSUSAddr"},
      {ev::Ev_MT_BLL_GetNmsManuCfg_Req, ev::Ev_MT_BLL_GetNmsManuCfg_Rsp, "emMt_Cfg_NMS", "mt.TMtNMSAddr"},
      {ev::Ev_MT_BLL_GetNtsManuCfg_Req, ev::Ev_MT_BLL_GetNtsManuCfg_Rsp, "emMt_Cfg_NTS", "mt.TMtNTSAddr"},
      {ev::Ev_MT_BLL_GetNtpManuCfg_Req, ev::Ev_MT_BLL_GetNtpManuCfg_Rsp, "emMt_Cfg_NTP", "mt.TMtNTPAddr"},
      {ev::Ev_MT_BLL_GetAudVolOutCfg_Req, ev::Ev_MT_BLL_GetAudVolOutCfg_Rsp, "emMt_Cfg_AudVolOut", "mt.TU32"},
      {ev::Ev_MT_BLL_GetCodecVideoSrcCfg_Req, ev::Ev_MT_BLL_GetCodecVideoSrcCfg_Rsp, "emMt_cfg_CodecVideoSrc",
       "mt.TMTCodecVidSrcInfo"},
      {ev::Ev_MT_BLL_HD_GetCameraHeadStandCfg_Req, ev::Ev_MT_BLL_HD_GetCameraHeadStandCfg_Rsp,
       "emHD_CFG_CameraHeadStand", "mt.TBOOL32"},
      {ev::Ev_MT_BLL_GetForceH323StackCfg_Req, ev::Ev_MT_BLL_GetForceH323StackCfg_Rsp, "emMt_Cfg_TForceSet323Stack",
       "mt.TMtForceSetH323Stack"},
      {ev::EV_MT_BLL_Record_Status_Req, ev::EV_MT_BLL_Record_Status_Rsp, "emHD_Rt_MtRecordStatus", "mt.TU32"},
      {ev::Ev_MT_BLL_HD_GetLimitIpCfgListCfg_Req, ev::Ev_MT_BLL_HD_GetLimitedIpCfg_Rsp, "emHD_Cfg_LimitedIpCfg",
       "mt.TLimitedIpCfg"},
      {ev::Ev_MT_BLL_GetIsDcsRigistedRt_Req, ev::Ev_MT_BLL_GetIsDcsRigistedRt_Rsp, "emMt_Rt_SvrLoginStatus",
       "mt.TMtSvrStateTable"},
      {ev::Ev_MT_BLL_GetTelnetFtpUserInfoCfg_Req, ev::Ev_MT_BLL_GetTelnetFtpUserInfoCfg_Rsp,
       "emMt_Cfg_TelnetFtpUserInfo", "mt.TMTFtpTelnetAccountInfo"},
      {ev::Ev_MT_BLL_GetUseZurTelnetCfg_Req, ev::Ev_MT_BLL_GetUseZurTelnetCfg_Rsp, nullptr, "mt.TBOOL32"},
      {ev::Ev_MT_BLL_GetAiInfoCfg_Req, nullptr, nullptr, nullptr},
      {ev::Ev_MT_BLL_GetFunctionIconCfg_Req, nullptr, nullptr, nullptr},
  };
  auto same = [](const char* a, const char* b) { return (a == nullptr && b == nullptr) || (a && b && std::string_view(a) == b); };
  std::set<std::string_view> oddReqs;
  for (const Odd& o : odd) {
    SCOPED_TRACE(o.req);
    oddReqs.insert(o.req);
    const TMtCfgGetRow& r = CfgQueryRow(o.req);
    EXPECT_TRUE(same(r.rsp, o.rsp));
    EXPECT_TRUE(same(r.key, o.key));
    EXPECT_TRUE(same(r.type, o.type));
  }
  int byRule = 0;
  for (const TMtCfgGetRow& r : rows) {
    if (oddReqs.count(r.req) != 0) continue;
    SCOPED_TRACE(r.req);
    ++byRule;
    const std::string key = r.key;
    const bool hd = key.starts_with("emHD_");
    const bool rt = key.find("_Rt_") != std::string::npos;
    const std::string name = key.substr(key.find('_', key.find('_') + 1) + 1);  // behind the family
    const std::string stem = std::string(hd ? ev::family::kMtBllHd : ev::family::kMtBll) + "Get" + name + (rt ? "Rt" : "Cfg");
    EXPECT_EQ(r.req, stem + "_Req");
    EXPECT_EQ(r.rsp, stem + "_Rsp");
    EXPECT_EQ(r.kind == EmCfgGetKind::kGeneric || r.kind == EmCfgGetKind::kAiCamera ||
                  r.kind == EmCfgGetKind::kTerlInfo || r.kind == EmCfgGetKind::kRfMatch,
              true);
  }
  EXPECT_EQ(byRule, 217);
  // A few keys and their record types from the list by type.
  EXPECT_STREQ(CfgQueryRow(ev::Ev_MT_BLL_GetMCCfg_Req).type, "mt.TBOOL32");
  EXPECT_STREQ(CfgQueryRow(ev::Ev_MT_BLL_GetH323CallingPortRt_Req).type, "mt.TU16");
  EXPECT_STREQ(CfgQueryRow(ev::Ev_MT_BLL_HD_GetMtStreamStatusRt_Req).type, "mt.TS32");
  EXPECT_STREQ(CfgQueryRow(ev::Ev_MT_BLL_GetGKCfg_Req).type, "mt.TMtCSUAddr");
  EXPECT_STREQ(CfgQueryRow(ev::Ev_MT_BLL_GetCommEnableListCfg_Req).type, "mt.TMultiBOOL32");
  EXPECT_STREQ(CfgQueryRow(ev::Ev_MT_BLL_HD_GetWifiCurConnectedInfoRt_Req).key, "emHD_Rt_WifiCurConnectedInfo");
}

TEST(CfgQueryRows, FortyThreeAnswerThePostsResult) {
  const std::set<std::string_view> posted = {
      ev::Ev_MT_BLL_GetShowConfNameCfg_Req, ev::Ev_MT_BLL_GetTelnetFtpUserInfoCfg_Req,
      ev::Ev_MT_BLL_HD_GetRouteCfgListCfg_Req, ev::Ev_MT_BLL_GetForceH323StackCfg_Req,
      ev::Ev_MT_BLL_GetServerLoginPortCfg_Req, ev::Ev_MT_BLL_GetSipConnectionCfg_Req,
      ev::Ev_MT_BLL_GetTRtpSamePortCfg_Req, ev::Ev_MT_BLL_GetTEnableIpwTypeCfg_Req,
      ev::Ev_MT_BLL_GetShowInOutConfCfg_Req, ev::EV_MT_BLL_Record_Status_Req,
      ev::Ev_MT_BLL_GetCameraCtrlSiteRt_Req, ev::Ev_MT_BLL_GetIsUseIpcCfg_Req,
      ev::Ev_MT_BLL_GetVidDecTypeModeCfg_Req, ev::Ev_MT_BLL_HD_GetLimitIpCfgListCfg_Req,
      ev::Ev_MT_BLL_GetIsBusiSecMtRt_Req, ev::Ev_MT_BLL_GetTEnableStrongAutCfg_Req,
      ev::Ev_MT_BLL_GetUseTlsCertCfg_Req, ev::Ev_MT_BLL_GetUseGMTlsCertCfg_Req,
      ev::Ev_MT_BLL_HD_GetOrbShareVerRt_Req, ev::Ev_MT_BLL_GetShowMtTimeCfg_Req,
      ev::Ev_MT_BLL_GetLoginStrategyCfg_Req, ev::Ev_MT_BLL_GetShowHomeButtonCfg_Req,
      ev::Ev_MT_BLL_GetShowAssVidInVmpCfg_Req, ev::Ev_MT_BLL_GetOVRACtrlOsdFuncCfg_Req,
      ev::Ev_MT_BLL_GetHttpsCertificateTypeCfg_Req, ev::Ev_MT_BLL_GetVidEncQcModeCfg_Req,
      ev::Ev_MT_BLL_HD_GetIsSupportWirelessRt_Req, ev::Ev_MT_BLL_HD_GetMtStreamStatusRt_Req,
      ev::Ev_MT_BLL_GetQtSettingCfg_Req, ev::Ev_MT_BLL_GetQtKeyUpdateModeCfg_Req,
      ev::Ev_MT_BLL_HD_GetVGAImageOutAdjustCfg_Req, ev::Ev_MT_BLL_HD_GetCameraVidStdCfg_Req,
      ev::Ev_MT_BLL_GetIsOVRATerlRt_Req, ev::Ev_MT_BLL_HD_GetOrbMtcVerRt_Req,
      ev::Ev_MT_BLL_HD_GetNetCapExportingRt_Req, ev::Ev_MT_BLL_HD_GetCameraLastPosCfgCfg_Req,
      ev::Ev_MT_BLL_GetShowLostPktCfg_Req, ev::Ev_MT_BLL_GetUserLoginPwdTimeoutCfg_Req,
      ev::Ev_MT_BLL_GetEnableSecureCfg_Req, ev::Ev_MT_BLL_GetShortCutKeyCfg_Req,
      ev::Ev_MT_BLL_GetUseZurTelnetCfg_Req, ev::Ev_MT_BLL_GetRtcSvrCfg_Req,
      ev::Ev_MT_BLL_GetCommEnableListCfg_Req,
  };
  ASSERT_EQ(posted.size(), 43u);
  for (const TMtCfgGetRow& r : CfgGetRows()) {
    SCOPED_TRACE(r.req);
    EXPECT_EQ(r.answer == EmCfgAnswer::kPosted, posted.count(r.req) == 1);
  }
}

// The handler's name of each of the 45 that log, and the line each writes
// (the specials' lines are checked where they run).
TEST(CfgQueryRows, FortyFiveHandlersWithTheirLines) {
  struct Named {
    const char* req;
    const char* handler;
    EmCfgGetLog log;
    const char* text;
    const char* tail;
  };
  constexpr EmCfgGetLog T = EmCfgGetLog::kText;
  constexpr EmCfgGetLog F = EmCfgGetLog::kFlag;
  const Named named[] = {
      {ev::Ev_MT_BLL_GetAicameraCfg_Req, "GetAicameraCfgReq", T, nullptr, nullptr},
      {ev::Ev_MT_BLL_GetTerlInfoRt_Req, "GetMTTerlInfoRtReq", T, nullptr, nullptr},
      {ev::Ev_MT_BLL_HD_GetRfMatchStateListCfg_Req, "GetRfMatchStateListCfgReq", T, nullptr, nullptr},
      {ev::Ev_MT_BLL_HD_GetEthnetCfgCfg_Req, "GetEthnetCfgCfgReq", EmCfgGetLog::kTag, nullptr, nullptr},
      {ev::Ev_MT_BLL_HD_GetImChatroomAvailableRt_Req, "GetChatRoomServiceAvailableReq", T, "...\n", nullptr},
      {ev::Ev_MT_BLL_GetHasWizardConfigedCfg_Req, "OnGetMtWizardResultCfgReq", F, "bWizardResultCfg->", "\n"},
      {ev::Ev_MT_BLL_GetTelnetFtpUserInfoCfg_Req, "OnGetTelnetFtpUserInfoCfgReq", T, nullptr, nullptr},
      {ev::Ev_MT_BLL_GetTRtpSamePortCfg_Req, "GetTRtpSamePortCfgReq", T, " service ...\n", nullptr},
      {ev::Ev_MT_BLL_GetTEnableIpwTypeCfg_Req, "OnGetEnableIpwTypeReq", T, " service ...\n", nullptr},
      {ev::Ev_MT_BLL_GetShowInOutConfCfg_Req, "OnGetShowInOutConfCfgReq", T, " ...\n", nullptr},
      {ev::EV_MT_BLL_Record_Status_Req, "OnGetRecStatusReq", T, "...\n", nullptr},
      {ev::Ev_MT_BLL_GetCameraCtrlSiteRt_Req, "OnGetCameraCtrlSiteRtReq", T, "...\n", nullptr},
      {ev::Ev_MT_BLL_GetIsUseIpcCfg_Req, "OnGetIsUseIpcReq", F, " service tbUseIpc = ", "  ...\n"},
      {ev::Ev_MT_BLL_GetVidDecTypeModeCfg_Req, "OnGetVidDecTypeModeCfgReq", T, " ... ", nullptr},
      {ev::Ev_MT_BLL_HD_GetLimitIpCfgListCfg_Req, "OnGetLimitedIpCfgReq", T, "... \n", nullptr},
      {ev::Ev_MT_BLL_GetIsBusiSecMtRt_Req, "OnGetIsBusiSecMtRtReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_GetUseTlsCertCfg_Req, "OnGetUseTlsCertCfgReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_GetUseGMTlsCertCfg_Req, "OnGetUseGMTlsCertCfgReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_HD_GetOrbShareVerRt_Req, "OnGetOrbShareVersionReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_GetShowMtTimeCfg_Req, "OnGetShowMtTimeCfgReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_GetLoginStrategyCfg_Req, "OnGetLoginStrategyCfgReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_GetShowHomeButtonCfg_Req, "OnGetShowHomeButtonCfgReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_GetShowAssVidInVmpCfg_Req, "OnGetShowAssVidInVmpCfgReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_GetOVRACtrlOsdFuncCfg_Req, "OnGetOVRACtrlOsdFuncCfgReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_GetHttpsCertificateTypeCfg_Req, "OnGetHttpsCertTypeCfgReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_GetVidEncQcModeCfg_Req, "OnGetVidEncQcModeCfgReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_HD_GetIsSupportWirelessRt_Req, "OnGetIsSupportWirelessCfgReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_HD_GetMtStreamStatusRt_Req, "OnGetMtStreamStatusCfgReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_GetQtSettingCfg_Req, "OnGetQtSettingCfgReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_GetQtKeyUpdateModeCfg_Req, "OnGetQtKeyUpdateModeCfgReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_HD_GetVGAImageOutAdjustCfg_Req, "OnGetVGAImageOutAdjustCfgReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_HD_GetCameraVidStdCfg_Req, "OnGetCameraVidStdCfgReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_GetIsOVRATerlRt_Req, "OnGetIsOVRATerlRtReq", T, " ... ", nullptr},
      {ev::Ev_MT_BLL_HD_GetOrbMtcVerRt_Req, "OnGetOrbMtcVerRtReq", T, " ... ", nullptr},
      {ev::Ev_MT_BLL_HD_GetNetCapExportingRt_Req, "GetNetCapExportingRt_Req", F, " tbExport: ", " "},
      {ev::Ev_MT_BLL_HD_GetCameraLastPosCfgCfg_Req, "OnGetCameraLastPosCfgReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_GetShowLostPktCfg_Req, "OnGetShowLostPktCfgReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_GetUserLoginPwdTimeoutCfg_Req, "OnGetUserLoginPwdTimeoutCfgReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_GetEnableSecureCfg_Req, "OnGetEnableSecureReq", T, " ... ", nullptr},
      {ev::Ev_MT_BLL_GetShortCutKeyCfg_Req, "OnGetShortCutKeyCfgReq", T, " ... ", nullptr},
      {ev::Ev_MT_BLL_GetUseZurTelnetCfg_Req, "OnGetUseZurTelnetCfgReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_HD_GetCameraEnableDigZoomCfg_Req, "OnGetCameraEnableDigZoomCfgReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_GetDCSSrvStateRt_Req, "GetDCSServerStateRtReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_GetRtcSvrCfg_Req, "GetRtcSvrCfgReq", T, " ...\n", nullptr},
      {ev::Ev_MT_BLL_GetCommEnableListCfg_Req, "OnGetCommEnableListCfgReq", T, " ...", nullptr},
  };
  ASSERT_EQ(std::size(named), 45u);
  std::set<std::string_view> reqs;
  for (const Named& n : named) {
    SCOPED_TRACE(n.req);
    reqs.insert(n.req);
    const TMtCfgGetRow& r = CfgQueryRow(n.req);
    EXPECT_STREQ(r.handler, n.handler);
    EXPECT_EQ(r.log, n.log);
    if (n.text != nullptr) {
      EXPECT_STREQ(r.logText, n.text);
    }
    if (n.tail != nullptr) {
      EXPECT_STREQ(r.logTail, n.tail);
    }
  }
  for (const TMtCfgGetRow& r : CfgGetRows()) {
    if (reqs.count(r.req) != 0) continue;
    SCOPED_TRACE(r.req);
    EXPECT_STREQ(r.handler, "");
    EXPECT_EQ(r.log, EmCfgGetLog::kNone);
  }
}

// ---------------------------------------------------------------- every row on the service

TEST_F(CfgQueryTableTest, EveryStoredRecordComesBackToTheAskerOnly) {
  int seed = 1;
  for (const TMtCfgGetRow* r : CfgQueryAnsweredRows()) {
    if (!CfgQueryAnswersRecord(*r)) continue;
    SCOPED_TRACE(r->req);
    std::unique_ptr<Message> stored = CfgQueryRecord(r->type, seed);
    seed += 50;
    ASSERT_NE(stored, nullptr);
    WriteKey(r->key, *stored);
    ui_.Send(r->req);
    ui_.Expect(r->rsp).With(*stored).WithBodyCount(1).WithPath({});
    EXPECT_EQ(LastTaken(), r->req);
  }
  other_.ExpectNothingElse();
  ui_.ExpectNothingElse();
}

TEST_F(CfgQueryTableTest, UnsetKeysAnswerAnEmptyRecord) {
  fx_.Bus().RunUntilIdle();
  // The run-time keys the service writes as it starts are not unset.
  const std::set<std::string_view> written = {"emHD_Rt_MtStreamStatus", "emMt_Rt_TerlInfo"};
  for (const TMtCfgGetRow* r : CfgQueryAnsweredRows()) {
    if (!CfgQueryAnswersRecord(*r)) continue;
    SCOPED_TRACE(r->req);
    std::string bytes;
    EXPECT_EQ(mtservicetest::ServiceFixture::DsBytes(r->key, &bytes), written.count(r->key) == 1);
    if (written.count(r->key) == 1) continue;
    std::unique_ptr<Message> empty = MtMsgCreateByTypeName(r->type);
    ui_.Send(r->req);
    auto got = ui_.Expect(r->rsp);
    ASSERT_TRUE(got.Found());
    ASSERT_EQ(got.Msg().GetBodyCount(), 1u);
    EXPECT_EQ(got.Msg().GetBodyTypeName(0), r->type);
    EXPECT_EQ(got.Msg().GetBody(0)->ByteSizeLong(), 0u);
  }
  // A flag never stored reads false.
  ui_.Send(ev::Ev_MT_BLL_GetMCCfg_Req);
  auto mc = ui_.Expect(ev::Ev_MT_BLL_GetMCCfg_Rsp);
  ASSERT_TRUE(mc.Found());
  ASSERT_NE(mc.Msg().GetBody<mt::TBOOL32>(0), nullptr);
  EXPECT_FALSE(mc.Msg().GetBody<mt::TBOOL32>(0)->value());
  ui_.ExpectNothingElse();
}

// A reply that cannot be encoded: the request's path is so long that the
// answer no longer fits into one bus message. The 43 answer 0, the others 1.
TEST_F(CfgQueryTableTest, AFailedPostIsTheResultOfTheFortyThreeOnly) {
  StartLog();
  for (const TMtCfgGetRow* r : CfgQueryAnsweredRows()) {
    SCOPED_TRACE(r->req);
    CMtMsg req;
    req.SetMsgId(r->req);
    req.SetSessionId(ui_.Key());
    req.GetReqPath().push_back(std::string(kMtMsgMaxLen, 'p'));
    if (r->kind == EmCfgGetKind::kAudVolOut) req.AddBody(Bool(false));
    EXPECT_EQ(Handle(req), r->answer == EmCfgAnswer::kPosted ? 0u : 1u);
  }
  fx_.Bus().RunUntilIdle();
  const std::string log = StopLog();
  EXPECT_NE(log.find("[::PostMsgToDispatch] msg encode failed, msg=Ev_MT_BLL_GetMTUCfg_Rsp"), std::string::npos);
  EXPECT_NE(log.find("[::PostMsgToDispatch] msg encode failed, msg=Ev_MT_BLL_GetUseZurTelnetCfg_Rsp"),
            std::string::npos);
  ui_.ExpectNothingElse();
  other_.ExpectNothingElse();

  // Through the chain: a result of 0 leaves the request unrecorded.
  CMtMsg big;
  big.SetMsgId(ev::Ev_MT_BLL_GetShowMtTimeCfg_Req);
  big.GetReqPath().push_back(std::string(kMtMsgMaxLen - 1000, 'p'));
  std::string filler(8000, 'f');
  mt::TString padded;  // stored bytes that the flag keeps as an unknown field
  padded.set_value(filler);
  std::string bytes = padded.SerializeAsString();
  bytes[0] = static_cast<char>((15 << 3) | 2);  // field 15, length-delimited
  ASSERT_EQ(mtDscSet("emMt_Cfg_ShowMtTime", reinterpret_cast<const uint8_t*>(bytes.data()),
                     static_cast<int>(bytes.size())),
            0);
  ui_.Send(ev::Ev_MT_BLL_GetMTUCfg_Req);
  ui_.Expect(ev::Ev_MT_BLL_GetMTUCfg_Rsp);
  ASSERT_EQ(LastTaken(), ev::Ev_MT_BLL_GetMTUCfg_Req);
  StartLog();
  ui_.Send(big);
  fx_.Bus().RunUntilIdle();
  EXPECT_EQ(LastTaken(), ev::Ev_MT_BLL_GetMTUCfg_Req);
  EXPECT_NE(StopLog().find("msg encode failed, msg=Ev_MT_BLL_GetShowMtTimeCfg_Rsp"), std::string::npos);
  ui_.ExpectNothingElse();
}

// ---------------------------------------------------------------- the queries with more to them

TEST_F(CfgQueryTableTest, OutputVolumeReadsTheKeyTheFlagChooses) {
  WriteKey("emMt_Cfg_AudVolOutSoft", U32(21));
  WriteKey("emMt_Cfg_AudVolOut", U32(7));
  struct Case {
    const char* name;
    std::optional<mt::TBOOL32> soft;
    uint32_t volume;
  };
  const Case cases[] = {
      {"soft", Bool(true), 21},
      {"plain", Bool(false), 7},
      {"unset flag", mt::TBOOL32(), 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.Send(ev::Ev_MT_BLL_GetAudVolOutCfg_Req, *c.soft);
    ui_.Expect(ev::Ev_MT_BLL_GetAudVolOutCfg_Rsp).WithBody(0, U32(c.volume)).WithBody(1, *c.soft).WithBodyCount(2);
  }
  // No body, or a body of another type: taken, never answered.
  for (bool withBody : {false, true}) {
    SCOPED_TRACE(withBody);
    if (withBody) {
      ui_.Send(ev::Ev_MT_BLL_GetAudVolOutCfg_Req, U32(1));
    } else {
      ui_.Send(ev::Ev_MT_BLL_GetAudVolOutCfg_Req);
    }
    ui_.ExpectNone(ev::Ev_MT_BLL_GetAudVolOutCfg_Rsp);
    EXPECT_EQ(LastTaken(), ev::Ev_MT_BLL_GetAudVolOutCfg_Req);
  }
  ui_.ExpectNothingElse();
}

TEST_F(CfgQueryTableTest, DcsRegistrationIsTheFirstDcsEntry) {
  auto entry = [](mt::EmServerType type, mt::EmServerState state) {
    mt::TMtSvrState s;
    s.set_svr_type(type);
    s.set_svr_state(state);
    return s;
  };
  struct Case {
    const char* name;
    std::vector<mt::TMtSvrState> items;
    std::optional<bool> answer;  // nullopt: no value set
  };
  const Case cases[] = {
      {"registered", {entry(mt::emAPS, mt::emLogging_In), entry(mt::emDCS, mt::emLogin_Succ)}, true},
      {"first entry only", {entry(mt::emDCS, mt::emLogging_In), entry(mt::emDCS, mt::emLogin_Succ)}, false},
      {"logging in", {entry(mt::emDCS, mt::emLogging_In)}, false},
      {"no DCS entry", {entry(mt::emAPS, mt::emLogin_Succ)}, std::nullopt},
      {"empty table", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mt::TMtSvrStateTable table;
    for (const auto& s : c.items) *table.add_state_items() = s;
    WriteKey("emMt_Rt_SvrLoginStatus", table);
    ui_.Send(ev::Ev_MT_BLL_GetIsDcsRigistedRt_Req);
    auto got = ui_.Expect(ev::Ev_MT_BLL_GetIsDcsRigistedRt_Rsp);
    ASSERT_TRUE(got.Found());
    ASSERT_EQ(got.Msg().GetBodyCount(), 1u);
    const auto* flag = got.Msg().GetBody<mt::TBOOL32>(0);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->has_value(), c.answer.has_value());
    if (c.answer) {
      EXPECT_EQ(flag->value(), *c.answer);
    }
  }
  ui_.ExpectNothingElse();
}

TEST_F(CfgQueryTableTest, TelnetFtpAccountUserGoesOutInBase64WithoutThePasswordAndTheLogNamesOnlyTheUser) {
  constexpr char kPwd[] = "Tn-Secret-4471";
  struct Case {
    const char* name;
    std::string user;
    std::string pwd;
    std::string userSent;
    std::string pwdSent;
  };
  const std::string longPwd = std::string(1024, 'a') + "Z";
  const Case cases[] = {
      {"plain", "admin", kPwd, "admin", kPwd},
      {"cut at the first NUL", std::string("ops\0tail", 8), std::string("Tn-Secret-4471\0rest", 19), "ops", kPwd},
      {"1025 bytes cut to 1024", "u", longPwd, "u", std::string(1024, 'a')},
      {"empty", "", "", "", ""},
  };
  StartLog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mt::TMTFtpTelnetAccountInfo account;
    account.set_username(c.user);
    account.set_password(c.pwd);
    WriteKey("emMt_Cfg_TelnetFtpUserInfo", account);
    ui_.Send(ev::Ev_MT_BLL_GetTelnetFtpUserInfoCfg_Req);
    auto got = ui_.Expect(ev::Ev_MT_BLL_GetTelnetFtpUserInfoCfg_Rsp);
    ASSERT_TRUE(got.Found());
    ASSERT_EQ(got.Msg().GetBodyCount(), 2u);
    const auto* user = got.Msg().GetBody<mt::TBytes>(0);
    const auto* pwd = got.Msg().GetBody<mt::TBytes>(1);
    ASSERT_NE(user, nullptr);
    ASSERT_NE(pwd, nullptr);
    EXPECT_EQ(user->value(), CfgQueryBase64(c.userSent));
    EXPECT_TRUE(pwd->has_value());
    EXPECT_EQ(pwd->value(), "");  // the stored password (a salted hash) is not handed out
  }
  const std::string log = StopLog();
  EXPECT_EQ(CfgQueryBase64(std::string(1024, 'a')).size(), 1368u);
  EXPECT_NE(log.find("[CMtServiceCfgHandler::OnGetTelnetFtpUserInfoCfgReq] user admin"), std::string::npos);
  EXPECT_NE(log.find("[CMtServiceCfgHandler::OnGetTelnetFtpUserInfoCfgReq] user ops\n"), std::string::npos);
  EXPECT_EQ(log.find(kPwd), std::string::npos);
  EXPECT_EQ(log.find(CfgQueryBase64(kPwd)), std::string::npos);
  EXPECT_EQ(log.find("aaaaaaaa"), std::string::npos);
  ui_.ExpectNothingElse();
}

TEST_F(CfgQueryTableTest, PlatformTelnetFlagIsAnsweredWithoutARead) {
  CMtServiceCfgHandler* cfg = CMtServiceCfgHandler::GetInstance();
  WriteKey("emMt_Cfg_UseZurTelnet", Bool(true));  // not what the answer reads
  for (uint32_t flag : {0u, 1u, 7u, 0u}) {
    SCOPED_TRACE(flag);
    fx_.Bus().RunUntilIdle();
    cfg->m_bZurTelnetOn = flag;
    ui_.Send(ev::Ev_MT_BLL_GetUseZurTelnetCfg_Req);
    ui_.Expect(ev::Ev_MT_BLL_GetUseZurTelnetCfg_Rsp).With(Bool(flag != 0)).WithBodyCount(1);
  }
  ui_.ExpectNothingElse();
}

TEST_F(CfgQueryTableTest, TwoQueriesAreTakenAndNeverAnswered) {
  StartLog();
  for (const char* req : {ev::Ev_MT_BLL_GetAiInfoCfg_Req, ev::Ev_MT_BLL_GetFunctionIconCfg_Req}) {
    SCOPED_TRACE(req);
    ui_.Send(ev::Ev_MT_BLL_GetMTUCfg_Req);
    ui_.Expect(ev::Ev_MT_BLL_GetMTUCfg_Rsp);
    ui_.Send(req);
    fx_.Bus().RunUntilIdle();
    EXPECT_EQ(LastTaken(), req);
  }
  const std::string log = StopLog();
  EXPECT_EQ(log.find("CMtServiceCfgHandler"), std::string::npos) << log;
  ui_.ExpectNothingElse();
  other_.ExpectNothingElse();
}

TEST_F(CfgQueryTableTest, ManualTwinsSendTheSameRecordUnderTheirOwnNames) {
  struct Twin {
    const char* plain;
    const char* plainRsp;
    const char* manual;
    const char* manualRsp;
    const char* key;
    const char* type;
  };
  const Twin twins[] = {
      {ev::Ev_MT_BLL_GetSUSCfg_Req, ev::Ev_MT_BLL_GetSUSCfg_Rsp, ev::Ev_MT_BLL_GetSusManuCfg_Req,
       ev::Ev_MT_BLL_GetSusManuCfg_Rsp, "emMt_Cfg_SUS", "mt.TMtSUSAddr"},
      {ev::Ev_MT_BLL_GetNMSCfg_Req, ev::Ev_MT_BLL_GetNMSCfg_Rsp, ev::Ev_MT_BLL_GetNmsManuCfg_Req,
       ev::Ev_MT_BLL_GetNmsManuCfg_Rsp, "emMt_Cfg_NMS", "mt.TMtNMSAddr"},
      {ev::Ev_MT_BLL_GetNTSCfg_Req, ev::Ev_MT_BLL_GetNTSCfg_Rsp, ev::Ev_MT_BLL_GetNtsManuCfg_Req,
       ev::Ev_MT_BLL_GetNtsManuCfg_Rsp, "emMt_Cfg_NTS", "mt.TMtNTSAddr"},
      {ev::Ev_MT_BLL_GetNTPCfg_Req, ev::Ev_MT_BLL_GetNTPCfg_Rsp, ev::Ev_MT_BLL_GetNtpManuCfg_Req,
       ev::Ev_MT_BLL_GetNtpManuCfg_Rsp, "emMt_Cfg_NTP", "mt.TMtNTPAddr"},
  };
  int seed = 3;
  for (const Twin& t : twins) {
    SCOPED_TRACE(t.manual);
    std::unique_ptr<Message> stored = CfgQueryRecord(t.type, seed++);
    WriteKey(t.key, *stored);
    ui_.Send(t.plain);
    ui_.Expect(t.plainRsp).With(*stored).WithBodyCount(1);
    ui_.Send(t.manual);
    ui_.Expect(t.manualRsp).With(*stored).WithBodyCount(1);
  }
  // The limited-address list answers under a name of its own.
  mt::TLimitedIpCfg limited;
  mtpbtest::FillRecord(limited, 5);
  WriteKey("emHD_Cfg_LimitedIpCfg", limited);
  ui_.Send(ev::Ev_MT_BLL_HD_GetLimitIpCfgListCfg_Req);
  ui_.Expect(ev::Ev_MT_BLL_HD_GetLimitedIpCfg_Rsp).With(limited).WithBodyCount(1);
  ui_.ExpectNothingElse();
}

TEST_F(CfgQueryTableTest, QueryLinesKeepTheirForms) {
  mt::TMTHDCameraAiList cams;
  for (uint32_t i : {1u, 2u}) {
    mt::TMTHDCameraAiCfg* c = cams.add_camera_ai_list();
    c->set_video_index(static_cast<mt::EmMtVideoPort>(i));
    c->set_camera_type_name("cam" + std::to_string(i));
    c->set_ip(0x0A000001 + i);
    c->set_port(8000 + i);
    c->set_en_people_cnt(i == 1);
    c->set_en_face_checkin(true);
    c->set_en_dog_tag(false);
    c->set_en_cameraai(i == 2);
  }
  WriteKey("emMt_Cfg_AiCameraInfo", cams);
  WriteKey("emMt_Cfg_HasWizardConfiged", Bool(true));
  WriteKey("emMt_Cfg_IsUseIpc", Bool(true));
  mt::TTerminalInfo info;
  mtpbtest::FillRecord(info, 11);
  WriteKey("emMt_Rt_TerlInfo", info);
  StartLog();
  for (const char* req : {ev::Ev_MT_BLL_GetAicameraCfg_Req, ev::Ev_MT_BLL_GetTerlInfoRt_Req,
                          ev::Ev_MT_BLL_HD_GetEthnetCfgCfg_Req, ev::Ev_MT_BLL_GetHasWizardConfigedCfg_Req,
                          ev::Ev_MT_BLL_GetIsUseIpcCfg_Req, ev::Ev_MT_BLL_HD_GetNetCapExportingRt_Req,
                          ev::Ev_MT_BLL_GetShowMtTimeCfg_Req, ev::Ev_MT_BLL_GetCommEnableListCfg_Req,
                          ev::Ev_MT_BLL_GetIsOVRATerlRt_Req, ev::Ev_MT_BLL_GetMTUCfg_Req}) {
    ui_.Send(req);
    ASSERT_TRUE(ui_.Expect(CfgQueryRow(req).rsp).Found()) << req;
  }
  const std::string log = StopLog();
  const std::string cam1 =
      "[CMtServiceCfgHandler::GetAicameraCfgReq]  video_index = 1, camera_type_name =cam1, ip = 167772162, "
      "port = 8001, en_people_cnt = 1, en_face_checkin = 1, en_dog_tag = 0, en_CameraAi = 0";
  const std::string cam2 =
      "[CMtServiceCfgHandler::GetAicameraCfgReq]  video_index = 2, camera_type_name =cam2, ip = 167772163, "
      "port = 8002, en_people_cnt = 0, en_face_checkin = 1, en_dog_tag = 0, en_CameraAi = 1";
  const std::string lines[] = {
      "[CMtServiceCfgHandler::GetAicameraCfgReq] start....",
      cam1,
      cam2,
      "[CMtServiceCfgHandler::GetAicameraCfgReq]  tValue.camera_ai_list_size() = 2 end ....",
      "[CMtServiceCfgHandler::GetMTTerlInfoRtReq]:TerInfo = " + DescribeRecord(info) + "\n ",
      "[CMtServiceCfgHandler::GetEthnetCfgCfgReq]Ev_MT_BLL_HD_GetEthnetCfgCfg_Req(466164)",
      "[CMtServiceCfgHandler::OnGetMtWizardResultCfgReq]bWizardResultCfg->1",
      "[CMtServiceCfgHandler::OnGetIsUseIpcReq] service tbUseIpc = 1  ...",
      "[CMtServiceCfgHandler::GetNetCapExportingRt_Req] tbExport: 0 ",
      "[CMtServiceCfgHandler::OnGetShowMtTimeCfgReq] ...",
      "[CMtServiceCfgHandler::OnGetCommEnableListCfgReq] ...",
      "[CMtServiceCfgHandler::OnGetIsOVRATerlRtReq] ... ",
  };
  size_t at = 0;
  for (const std::string& line : lines) {
    const size_t found = log.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n" << log;
    if (found != std::string::npos) at = found;
  }
  // Twelve lines, all from the queries' source file: the MTU query, which
  // has no name, writes none.
  size_t count = 0;
  for (size_t p = log.find("(mtconfiggetmsg:"); p != std::string::npos; p = log.find("(mtconfiggetmsg:", p + 1)) ++count;
  EXPECT_EQ(count, 12u) << log;
  ui_.ExpectNothingElse();
}

TEST_F(CfgQueryTableTest, RadioMatchListPrintsItsConsoleLine) {
  mt::TMTRfMatchStateList list;
  mtpbtest::FillRecord(list, 2);
  WriteKey("emHD_Cfg_RfMatchStateList", list);
  fx_.Bus().RunUntilIdle();
  StartLog();
  ::testing::internal::CaptureStdout();
  ui_.Send(ev::Ev_MT_BLL_HD_GetRfMatchStateListCfg_Req);
  ui_.Expect(ev::Ev_MT_BLL_HD_GetRfMatchStateListCfg_Rsp).With(list);
  std::fflush(stdout);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[CMtServiceCfgHandler::GetRfMatchStateListCfgReq]\n"), std::string::npos) << out;
  EXPECT_EQ(StopLog().find("GetRfMatchStateListCfgReq"), std::string::npos);
}

// ---------------------------------------------------------------- who gets the answer

TEST_F(CfgQueryTableTest, WithoutASessionTheLastHopOfThePathAsks) {
  other_.Subscribe({ev::Ev_MT_BLL_GetMTUCfg_Rsp});
  WriteKey("emMt_Cfg_MTU", U32(1400));
  CMtMsg req;
  req.SetMsgId(ev::Ev_MT_BLL_GetMTUCfg_Req);
  req.SetReqPath({"relay*0", ui_.Key()});
  EXPECT_EQ(Handle(req), 1u);
  ui_.Expect(ev::Ev_MT_BLL_GetMTUCfg_Rsp).With(U32(1400)).WithPath({"relay*0"});
  other_.Expect(ev::Ev_MT_BLL_GetMTUCfg_Rsp).With(U32(1400));  // a subscriber of the name

  // With a session, the path comes back as it went.
  req.SetSessionId(ui_.Key());
  EXPECT_EQ(Handle(req), 1u);
  ui_.Expect(ev::Ev_MT_BLL_GetMTUCfg_Rsp).With(U32(1400)).WithPath({"relay*0", ui_.Key()});
  other_.Expect(ev::Ev_MT_BLL_GetMTUCfg_Rsp);

  // Neither: no session to answer, only the subscribers of the name.
  CMtMsg none;
  none.SetMsgId(ev::Ev_MT_BLL_GetMTUCfg_Req);
  EXPECT_EQ(Handle(none), 1u);
  other_.Expect(ev::Ev_MT_BLL_GetMTUCfg_Rsp).With(U32(1400)).WithPath({});
  ui_.ExpectNothingElse();
  other_.ExpectNothingElse();
}

TEST_F(CfgQueryTableTest, RecordsWithSecretsGoToARequesterOnly) {
  std::vector<const TMtCfgGetRow*> secret;
  std::vector<std::string> rsps;
  for (const TMtCfgGetRow* r : CfgQueryAnsweredRows()) {
    if (!CfgQuerySecretRow(*r)) continue;
    secret.push_back(r);
    rsps.emplace_back(r->rsp);
  }
  // Among them the server addresses with their passwords.
  for (const char* req : {ev::Ev_MT_BLL_GetGKCfg_Req, ev::Ev_MT_BLL_GetSipSvrCfg_Req, ev::Ev_MT_BLL_GetVRSCfg_Req,
                          ev::Ev_MT_BLL_GetH323PxyCfg_Req, ev::Ev_MT_BLL_GetRtcSvrCfg_Req,
                          ev::Ev_MT_BLL_GetLoginPwdCfg_Req, ev::Ev_MT_BLL_GetTelnetFtpUserInfoCfg_Req}) {
    EXPECT_NE(std::find(secret.begin(), secret.end(), FindCfgGetRow(req)), secret.end()) << req;
  }
  mt::TSubsMsgID ids;
  for (const std::string& n : rsps) ids.add_msgid(n);
  ids.add_msgid(ev::Ev_MT_BLL_GetMTUCfg_Rsp);
  other_.Send(ev::Ev_MT_Subscribe_Cmd, ids);
  fx_.Bus().RunUntilIdle();

  StartLog();
  int seed = 1;
  for (const TMtCfgGetRow* r : secret) {
    SCOPED_TRACE(r->req);
    if (r->kind != EmCfgGetKind::kTelnetAccount) {
      std::unique_ptr<Message> stored = CfgQueryRecord(r->type, seed++);
      WriteKey(r->key, *stored);
    }
    CMtMsg req;
    req.SetMsgId(r->req);
    EXPECT_EQ(Handle(req), 1u);
  }
  fx_.Bus().RunUntilIdle();
  other_.ExpectNothingElse();
  const std::string log = StopLog();
  EXPECT_NE(log.find("[CMtServiceCfgHandler::OnGetCfgReq] Ev_MT_BLL_GetGKCfg_Req has no requester: not answered"),
            std::string::npos);

  // A query without secrets still goes to the subscribers; one with a
  // requester is answered to it.
  CMtMsg plain;
  plain.SetMsgId(ev::Ev_MT_BLL_GetMTUCfg_Req);
  EXPECT_EQ(Handle(plain), 1u);
  other_.Expect(ev::Ev_MT_BLL_GetMTUCfg_Rsp);
  ui_.Send(ev::Ev_MT_BLL_GetGKCfg_Req);
  auto got = ui_.Expect(ev::Ev_MT_BLL_GetGKCfg_Rsp);
  ASSERT_TRUE(got.Found());
  other_.Expect(ev::Ev_MT_BLL_GetGKCfg_Rsp);  // the bus hands a named answer to subscribers too
  ui_.ExpectNothingElse();
  other_.ExpectNothingElse();
}

}  // namespace
