// The remote data share's security, login and access settings and its call,
// video, camera and display settings: every handler's notification and
// response against the item its getter reads and the event the observer
// gets; the account's Base64 texts, the function order's count, the camera's
// video standard and last position, the second-video port pair, the relayed
// lists, the telnet switch that opens nothing, and the log lines.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../mtbaseapi/source/mtrmtdatashare.h"
#include "mtapi/mtapi_structs.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "rmt_fixture.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structdevice.pb.h"
#include "structmp.pb.h"
#include "zur/shell.h"
#include "zur/zur.h"
#include "zurtest/procfs.h"

namespace {

using Message = google::protobuf::Message;
using RmtSecBytes = std::vector<uint8_t>;

template <class T>
RmtSecBytes RmtSecRaw(const T& v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  return RmtSecBytes(p, p + sizeof v);
}
RmtSecBytes RmtSecWord(uint32_t v) { return RmtSecRaw(v); }

std::shared_ptr<Message> RmtSecBool(bool v) {
  auto r = std::make_shared<mt::TBOOL32>();
  r->set_value(v);
  return r;
}
std::shared_ptr<Message> RmtSecU32(uint32_t v) {
  auto r = std::make_shared<mt::TU32>();
  r->set_value(v);
  return r;
}
std::shared_ptr<Message> RmtSecS32(int32_t v) {
  auto r = std::make_shared<mt::TS32>();
  r->set_value(v);
  return r;
}
mt::TBytes RmtSecText(const std::string& v) {
  mt::TBytes r;
  r.set_value(v);
  return r;
}

template <class T>
T RmtSecZero() {
  T v;
  std::memset(&v, 0, sizeof v);
  return v;
}

// The getter of a case as the bytes it returns.
using RmtSecGetter = std::function<RmtSecBytes(CMtRmtDataShare&)>;
#define RMT_SEC_GET(call) [](CMtRmtDataShare& s) { return RmtSecRaw(s.call); }

struct RmtSecCase {
  const char* row;
  const char* name;
  std::shared_ptr<Message> body;
  uint32_t event;
  RmtSecBytes payload;   // the first payload's bytes (and so its length)
  RmtSecGetter getter;   // null: the subject has nothing to read
};

std::vector<RmtSecCase> RmtSecBoolCases() {
  struct Pair {
    const char* row;
    const char* ntf;
    const char* rsp;
    uint32_t ntfEvent, rspEvent;
    RmtSecGetter getter;
  };
  const std::vector<Pair> pairs = {
      {"https", ev::Ev_MT_BLL_SetEnableHTTPSCfg_Ntf, ev::Ev_MT_BLL_GetEnableHTTPSCfg_Rsp, 1463, 1464,
       RMT_SEC_GET(GetEnableHTTPSCfg())},
      {"ipw type", ev::Ev_MT_BLL_SetTEnableIpwTypeCfg_Ntf, ev::Ev_MT_BLL_GetTEnableIpwTypeCfg_Rsp, 1486, 1487,
       RMT_SEC_GET(GetTEnableIpwTypeCfg())},
      {"strong authentication", ev::Ev_MT_BLL_SetTEnableStrongAutCfg_Ntf, ev::Ev_MT_BLL_GetTEnableStrongAutCfg_Rsp,
       1516, 1517, RMT_SEC_GET(GetTEnableStrongAutCfg())},
      {"tls certificate", ev::Ev_MT_BLL_SetUseTlsCertCfg_Ntf, ev::Ev_MT_BLL_GetUseTlsCertCfg_Rsp, 1528, 1530,
       RMT_SEC_GET(GetUseTlsCertCfg())},
      {"gm tls certificate", ev::Ev_MT_BLL_SetUseGMTlsCertCfg_Ntf, ev::Ev_MT_BLL_GetUseGMTlsCertCfg_Rsp, 1529, 1531,
       RMT_SEC_GET(GetUseGMTlsCertCfg())},
      {"secure", ev::Ev_MT_BLL_SetEnableSecureCfg_Ntf, ev::Ev_MT_BLL_GetEnableSecureCfg_Rsp, 1621, 1622,
       RMT_SEC_GET(GetEnableSecureCfg())},
      {"telnet switch", ev::Ev_MT_BLL_SetUseZurTelnetCfg_Ntf, ev::Ev_MT_BLL_GetUseZurTelnetCfg_Rsp, 1630, 1631,
       RMT_SEC_GET(GetEnableZurTelnetRt())},
      {"wizard", ev::Ev_MT_BLL_SetHasWizardConfigedCfg_Ntf, ev::Ev_MT_BLL_GetHasWizardConfigedCfg_Rsp, 1445, 1446,
       RMT_SEC_GET(GetHasWizardConfigedCfg())},
      {"conference name", ev::Ev_MT_BLL_SetShowConfNameCfg_Ntf, ev::Ev_MT_BLL_GetShowConfNameCfg_Rsp, 1455, 1456,
       RMT_SEC_GET(GetShowConfNameCfg())},
      {"same rtp port", ev::Ev_MT_BLL_SetTRtpSamePortCfg_Ntf, ev::Ev_MT_BLL_GetTRtpSamePortCfg_Rsp, 1479, 1480,
       RMT_SEC_GET(GetTRtpSamePortCfg())},
      {"ipc", ev::Ev_MT_BLL_SetIsUseIpcCfg_Ntf, ev::Ev_MT_BLL_GetIsUseIpcCfg_Rsp, 1554, 1555,
       RMT_SEC_GET(GetIsUseIpcCfg())},
      {"camera control exchange", ev::Ev_MT_BLL_HD_SetCameraContrlExchangeCfg_Ntf,
       ev::Ev_MT_BLL_HD_GetCameraContrlExchangeCfg_Rsp, 1488, 1489, RMT_SEC_GET(GetHDCameraContrlExchangeCfg())},
      {"camera head stand", ev::Ev_MT_BLL_HD_SetCameraHeadStandCfg_Ntf, ev::Ev_MT_BLL_HD_GetCameraHeadStandCfg_Rsp,
       1490, 1491, RMT_SEC_GET(GetHDCameraHeadStandCfg())},
      {"join and leave", ev::Ev_MT_BLL_SetShowInOutConfCfg_Ntf, ev::Ev_MT_BLL_GetShowInOutConfCfg_Rsp, 1493, 1494,
       RMT_SEC_GET(GetShowInOutConfCfg())},
      {"terminal time", ev::Ev_MT_BLL_SetShowMtTimeCfg_Ntf, ev::Ev_MT_BLL_GetShowMtTimeCfg_Rsp, 1533, 1534,
       RMT_SEC_GET(GetShowMtTimeCfg())},
      {"home button", ev::Ev_MT_BLL_SetShowHomeButtonCfg_Ntf, ev::Ev_MT_BLL_GetShowHomeButtonCfg_Rsp, 1540, 1541,
       RMT_SEC_GET(GetShowHomeButtonCfg())},
      {"second video in the mix", ev::Ev_MT_BLL_SetShowAssVidInVmpCfg_Ntf, ev::Ev_MT_BLL_GetShowAssVidInVmpCfg_Rsp,
       1545, 1546, RMT_SEC_GET(GetShowAssVidInVmpCfg())},
      {"lost packets", ev::Ev_MT_BLL_SetShowLostPktCfg_Ntf, ev::Ev_MT_BLL_GetShowLostPktCfg_Rsp, 1614, 1615,
       RMT_SEC_GET(GetShowLostPktCfg())},
      {"digital zoom", ev::Ev_MT_BLL_HD_SetCameraEnableDigZoomCfg_Ntf,
       ev::Ev_MT_BLL_HD_GetCameraEnableDigZoomCfg_Rsp, 1636, 1637, RMT_SEC_GET(GetHDCameraEnableDigZoomCfg())},
      {"ai wake-up", ev::Ev_MT_BLL_SetAiWakeupOrSleepMtCfg_Ntf, ev::Ev_MT_BLL_GetAiWakeupOrSleepMtCfg_Rsp, 1653, 1654,
       RMT_SEC_GET(GetAiWakeupOrSleepMtCfg())},
  };
  std::vector<RmtSecCase> out;
  for (const Pair& p : pairs) {
    // The notification sets the switch, the response clears it again.
    out.push_back({p.row, p.ntf, RmtSecBool(true), p.ntfEvent, RmtSecWord(1), p.getter});
    out.push_back({p.row, p.rsp, RmtSecBool(false), p.rspEvent, RmtSecWord(0), p.getter});
  }
  out.push_back({"conference occupation", ev::Ev_MT_BLL_SetConfOccupyCfg_Ntf, RmtSecBool(true), 1481, RmtSecWord(1),
                 nullptr});
  out.push_back({"pelu terminal", ev::Ev_MT_BLL_GetIsOVRATerlRt_Rsp, RmtSecBool(true), 1600, RmtSecWord(1),
                 RMT_SEC_GET(GetIsDRUXTerlRt())});
  return out;
}

std::vector<RmtSecCase> RmtSecValueCases() {
  std::vector<RmtSecCase> out;
  out.push_back({"password time-out", ev::Ev_MT_BLL_SetUserLoginPwdTimeoutCfg_Ntf, RmtSecU32(300), 1616,
                 RmtSecWord(300), RMT_SEC_GET(GetUserLoginPwdTimeoutCfg())});
  out.push_back({"password time-out", ev::Ev_MT_BLL_GetUserLoginPwdTimeoutCfg_Rsp, RmtSecU32(90), 1617,
                 RmtSecWord(90), RMT_SEC_GET(GetUserLoginPwdTimeoutCfg())});
  // The certificate type is one byte: the low 8 bits.
  out.push_back({"https certificate type", ev::Ev_MT_BLL_SetHttpsCertificateTypeCfg_Ntf, RmtSecU32(258), 1549,
                 RmtSecBytes{2}, RMT_SEC_GET(GetHttpsCertificateTypeCfg())});
  out.push_back({"https certificate type", ev::Ev_MT_BLL_GetHttpsCertificateTypeCfg_Rsp, RmtSecU32(7), 1550,
                 RmtSecBytes{7}, RMT_SEC_GET(GetHttpsCertificateTypeCfg())});
  out.push_back({"decoder type mode", ev::Ev_MT_BLL_SetVidDecTypeModeCfg_Ntf, RmtSecU32(7), 1556, RmtSecWord(7),
                 RMT_SEC_GET(GetVidDecTypeModeCfg())});
  out.push_back({"decoder type mode", ev::Ev_MT_BLL_GetVidDecTypeModeCfg_Rsp, RmtSecU32(2), 1557, RmtSecWord(2),
                 RMT_SEC_GET(GetVidDecTypeModeCfg())});
  out.push_back({"encoder quality control", ev::Ev_MT_BLL_SetVidEncQcModeCfg_Ntf, RmtSecU32(3), 1551, RmtSecWord(3),
                 RMT_SEC_GET(GetVidEncQcModeCfg())});
  out.push_back({"encoder quality control", ev::Ev_MT_BLL_GetVidEncQcModeCfg_Rsp, RmtSecU32(1), 1552, RmtSecWord(1),
                 RMT_SEC_GET(GetVidEncQcModeCfg())});
  out.push_back({"idle second stream", ev::Ev_MT_BLL_HD_GetMtStreamStatusRt_Rsp, RmtSecS32(-3), 1573,
                 RmtSecWord(uint32_t(-3)), RMT_SEC_GET(GetHDMtStreamStatusRt())});
  return out;
}

std::vector<RmtSecCase> RmtSecStructCases() {
  std::vector<RmtSecCase> out;
  {
    auto rec = std::make_shared<mt::TLoginStrategy>();
    rec->set_login_count(5);
    rec->set_wait_time(30);
    TLoginStrategy_Api want{5, 30};
    out.push_back({"login strategy", ev::Ev_MT_BLL_SetLoginStrategyCfg_Ntf, rec, 1535, RmtSecRaw(want),
                   RMT_SEC_GET(GetLoginStrategyCfg())});
    auto rsp = std::make_shared<mt::TLoginStrategy>();
    rsp->set_login_count(3);
    TLoginStrategy_Api wantRsp{3, 0};
    out.push_back({"login strategy", ev::Ev_MT_BLL_GetLoginStrategyCfg_Rsp, rsp, 1536, RmtSecRaw(wantRsp),
                   RMT_SEC_GET(GetLoginStrategyCfg())});
  }
  {
    auto rec = std::make_shared<mt::TMtQtAddr>();
    rec->set_is_enable(true);
    rec->set_ip("10.0.0.9");
    rec->set_port(5000);
    rec->set_devid("dev-1");
    auto want = RmtSecZero<TMtQtAddr_Api>();
    want.bIsEnable = 1;
    std::strcpy(want.achIp, "10.0.0.9");
    want.dwPort = 5000;
    std::strcpy(want.achDevid, "dev-1");
    out.push_back({"qt settings", ev::Ev_MT_BLL_SetQtSettingCfg_Ntf, rec, 1567, RmtSecRaw(want),
                   RMT_SEC_GET(GetQtSettingCfg())});
    out.push_back({"qt settings", ev::Ev_MT_BLL_GetQtSettingCfg_Rsp, rec, 1568, RmtSecRaw(want),
                   RMT_SEC_GET(GetQtSettingCfg())});
  }
  {
    auto rec = std::make_shared<mt::TMtSecKeyUpdatePolicy>();
    rec->set_emseckeyupdatemode(mt::EmSecKeyUpdateModeByPackage);
    rec->set_keyupdateperiod(60);
    rec->set_keyupdatepackcnt(1000);
    TMtSecKeyUpdatePolicy_Api want{1, 60, 1000};
    out.push_back({"qt key update", ev::Ev_MT_BLL_SetQtKeyUpdateModeCfg_Ntf, rec, 1569, RmtSecRaw(want),
                   RMT_SEC_GET(GetQtKeyUpdateModeCfg())});
    out.push_back({"qt key update", ev::Ev_MT_BLL_GetQtKeyUpdateModeCfg_Rsp, rec, 1570, RmtSecRaw(want),
                   RMT_SEC_GET(GetQtKeyUpdateModeCfg())});
  }
  {
    auto rec = std::make_shared<mt::TFastCallList>();
    mt::TFastCall* a = rec->add_fast_call();
    a->set_call_rate(1024);
    a->set_call_type(mt::emAddrE164);
    a->set_peer_e164("1001");
    mt::TFastCall* b = rec->add_fast_call();
    b->set_peer_alias("room");
    auto want = RmtSecZero<TFastCallList_Api>();
    want.dwFastCallNum = 2;
    want.atFastCall[0].dwCallRate = 1024;
    want.atFastCall[0].emCallType = 1;
    std::strcpy(want.atFastCall[0].achPeerE164, "1001");
    std::strcpy(want.atFastCall[1].achPeerAlias, "room");
    out.push_back({"fast-call list", ev::Ev_MT_BLL_HD_SetFastCallListCfg_Ntf, rec, 1451, RmtSecRaw(want),
                   RMT_SEC_GET(GetHDFastCallListCfg())});
    auto one = std::make_shared<mt::TFastCallList>();
    one->add_fast_call()->set_peer_addr(0x0A000001);
    // Entries beyond the new count keep what the item held.
    auto wantOne = want;
    wantOne.dwFastCallNum = 1;
    wantOne.atFastCall[0] = RmtSecZero<TFastCall_Api>();
    wantOne.atFastCall[0].dwPeerAddr = 0x0A000001;
    out.push_back({"fast-call list", ev::Ev_MT_BLL_HD_GetFastCallListCfg_Rsp, one, 1452, RmtSecRaw(wantOne),
                   RMT_SEC_GET(GetHDFastCallListCfg())});
  }
  {
    auto rec = std::make_shared<mt::TMtForceSetH323Stack>();
    rec->set_enable(true);
    rec->set_bstand(false);
    out.push_back({"forced h.323 stack", ev::Ev_MT_BLL_GetForceH323StackCfg_Rsp, rec, 1468,
                   RmtSecRaw(TMtForceSetH323Stack_Api{1, 0}), RMT_SEC_GET(GetTForceSet323StackCfg())});
    auto ntf = std::make_shared<mt::TMtForceSetH323Stack>();
    ntf->set_bstand(true);
    out.push_back({"forced h.323 stack", ev::Ev_MT_BLL_SetTForceSet323StackCfg_Ntf, ntf, 1467,
                   RmtSecRaw(TMtForceSetH323Stack_Api{0, 1}), RMT_SEC_GET(GetTForceSet323StackCfg())});
  }
  {
    auto rec = std::make_shared<mt::TMTVgaImageOutAdjustCfg>();
    rec->set_vga1_imageout_offset(5);
    rec->set_vga2_imageout_offset(-7);
    out.push_back({"vga offsets", ev::Ev_MT_BLL_HD_SetVGAImageOutAdjustCfg_Ntf, rec, 1585,
                   RmtSecRaw(TMTVgaImageOutAdjustCfg_Api{5, -7}), RMT_SEC_GET(GetHDVGAImageOutAdjustCfg())});
    out.push_back({"vga offsets", ev::Ev_MT_BLL_HD_GetVGAImageOutAdjustCfg_Rsp, rec, 1586,
                   RmtSecRaw(TMTVgaImageOutAdjustCfg_Api{5, -7}), RMT_SEC_GET(GetHDVGAImageOutAdjustCfg())});
  }
  {
    auto rec = std::make_shared<mt::TMtCameraVidStd>();
    rec->set_camera_vid_std(mt::emCamera_1080p_30);
    rec->set_vid_std_name("1080p30");
    auto want = RmtSecZero<TMtCameraVidStd_Api>();
    want.dwCameraVidStd = 2;
    std::strcpy(want.achVidStdName, "1080p30");
    out.push_back({"camera video standard", ev::Ev_MT_BLL_HD_SetCameraVidStdCfg_Ntf, rec, 1590, RmtSecRaw(want),
                   RMT_SEC_GET(GetHDCameraVidStdCfg())});
    out.push_back({"camera video standard", ev::Ev_MT_BLL_HD_GetCameraVidStdCfg_Rsp, rec, 1591, RmtSecRaw(want),
                   RMT_SEC_GET(GetHDCameraVidStdCfg())});
  }
  {
    auto rec = std::make_shared<mt::TMtCameraLastPos>();
    rec->set_b_use(true);
    rec->set_pos_x(10);
    rec->set_pos_y(-5);
    rec->set_type(2);
    out.push_back({"camera last position", ev::Ev_MT_BLL_HD_SetCameraLastPosCfgCfg_Ntf, rec, 1610,
                   RmtSecRaw(TMtCameraLastPos_Api{1, 10, -5, 2}), RMT_SEC_GET(GetHDCameraLastPosCfgCfg())});
    auto rsp = std::make_shared<mt::TMtCameraLastPos>();
    rsp->set_pos_x(-1);
    out.push_back({"camera last position", ev::Ev_MT_BLL_HD_GetCameraLastPosCfgCfg_Rsp, rsp, 1611,
                   RmtSecRaw(TMtCameraLastPos_Api{0, -1, 0, 0}), RMT_SEC_GET(GetHDCameraLastPosCfgCfg())});
  }
  {
    auto rec = std::make_shared<mt::TMTOrder>();
    rec->set_count(3);
    rec->set_order(std::string("\x05\x01\x09", 3));
    auto want = RmtSecZero<TMTOrder_Api>();
    want.byCount = 3;
    want.abyOrder[0] = 5;
    want.abyOrder[1] = 1;
    want.abyOrder[2] = 9;
    out.push_back({"function order", ev::Ev_MT_BLL_SetOVRACtrlOsdFuncCfg_Ntf, rec, 1547, RmtSecRaw(want),
                   RMT_SEC_GET(GetDRUXCtrlOsdFuncCfg())});
    out.push_back({"function order", ev::Ev_MT_BLL_GetOVRACtrlOsdFuncCfg_Rsp, rec, 1548, RmtSecRaw(want),
                   RMT_SEC_GET(GetDRUXCtrlOsdFuncCfg())});
  }
  {
    auto rec = std::make_shared<mt::TMtShortCutKeyList>();
    mt::TMtShortCutKey* k = rec->add_short_cut_key();
    k->set_key_type(mt::emYellowShortCutKey);
    k->set_key_fuc(mt::emApplyChair);
    auto want = RmtSecZero<TMtShortCutKeyList_Api>();
    want.atShortCutKey[0] = {2, 2};
    want.byShortCutKeyNum = 1;
    out.push_back({"shortcut keys", ev::Ev_MT_BLL_SetShortCutKeyCfg_Ntf, rec, 1627, RmtSecRaw(want),
                   RMT_SEC_GET(GetShortCutKeyCfg())});
    out.push_back({"shortcut keys", ev::Ev_MT_BLL_GetShortCutKeyCfg_Rsp, rec, 1628, RmtSecRaw(want),
                   RMT_SEC_GET(GetShortCutKeyCfg())});
  }
  {
    auto rec = std::make_shared<mt::TSdiList>();
    mt::TSdiParam* p = rec->add_sdi_param();
    p->set_sdi_use_type(mt::emSdiConfigurable);
    p->set_sdi_inport(mt::emMtVidInnerCamera);
    auto want = RmtSecZero<TSdiList_Api>();
    want.bySdiParamNum = 1;
    want.atSdiParam[0].emSdiUseType = 2;
    want.atSdiParam[0].emSdiInport = 2;
    out.push_back({"sdi list", ev::Ev_MT_BLL_HD_SetSdiListCfg_Ntf, rec, 1633, RmtSecRaw(want),
                   RMT_SEC_GET(GetHDSdiListCfg())});
    out.push_back({"sdi list", ev::Ev_MT_BLL_HD_GetSdiListCfg_Rsp, rec, 1634, RmtSecRaw(want),
                   RMT_SEC_GET(GetHDSdiListCfg())});
  }
  return out;
}

// Every name of these handlers (for the cases that hold for all).
const std::vector<const char*>& RmtSecNames() {
  static const std::vector<const char*> names = {
      ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Ntf, ev::Ev_MT_BLL_GetTelnetFtpUserInfoCfg_Rsp,
      ev::Ev_MT_BLL_SetEnableHTTPSCfg_Ntf, ev::Ev_MT_BLL_GetEnableHTTPSCfg_Rsp,
      ev::Ev_MT_BLL_SetTEnableIpwTypeCfg_Ntf, ev::Ev_MT_BLL_GetTEnableIpwTypeCfg_Rsp,
      ev::Ev_MT_BLL_SetTEnableStrongAutCfg_Ntf, ev::Ev_MT_BLL_GetTEnableStrongAutCfg_Rsp,
      ev::Ev_MT_BLL_SetUseTlsCertCfg_Ntf, ev::Ev_MT_BLL_GetUseTlsCertCfg_Rsp,
      ev::Ev_MT_BLL_SetUseGMTlsCertCfg_Ntf, ev::Ev_MT_BLL_GetUseGMTlsCertCfg_Rsp,
      ev::Ev_MT_BLL_SetLoginStrategyCfg_Ntf, ev::Ev_MT_BLL_GetLoginStrategyCfg_Rsp,
      ev::Ev_MT_BLL_SetHttpsCertificateTypeCfg_Ntf, ev::Ev_MT_BLL_GetHttpsCertificateTypeCfg_Rsp,
      ev::Ev_MT_BLL_SetQtSettingCfg_Ntf, ev::Ev_MT_BLL_GetQtSettingCfg_Rsp,
      ev::Ev_MT_BLL_SetQtStartServerResRt_Ntf,
      ev::Ev_MT_BLL_SetQtKeyUpdateModeCfg_Ntf, ev::Ev_MT_BLL_GetQtKeyUpdateModeCfg_Rsp,
      ev::Ev_MT_BLL_SetUserLoginPwdTimeoutCfg_Ntf, ev::Ev_MT_BLL_GetUserLoginPwdTimeoutCfg_Rsp,
      ev::Ev_MT_BLL_SetEnableSecureCfg_Ntf, ev::Ev_MT_BLL_GetEnableSecureCfg_Rsp,
      ev::Ev_MT_BLL_SetUseZurTelnetCfg_Ntf, ev::Ev_MT_BLL_GetUseZurTelnetCfg_Rsp,
      ev::Ev_MT_BLL_SetHasWizardConfigedCfg_Ntf, ev::Ev_MT_BLL_GetHasWizardConfigedCfg_Rsp,
      ev::Ev_MT_BLL_HD_SetFastCallListCfg_Ntf, ev::Ev_MT_BLL_HD_GetFastCallListCfg_Rsp,
      ev::Ev_MT_BLL_GetShowConfNameCfg_Rsp, ev::Ev_MT_BLL_SetShowConfNameCfg_Ntf,
      ev::Ev_MT_BLL_HD_GetRfMatchStateListCfg_Rsp,
      ev::Ev_MT_BLL_GetForceH323StackCfg_Rsp, ev::Ev_MT_BLL_SetTForceSet323StackCfg_Ntf,
      ev::Ev_MT_BLL_SetTRtpSamePortCfg_Ntf, ev::Ev_MT_BLL_GetTRtpSamePortCfg_Rsp,
      ev::Ev_MT_BLL_SetConfOccupyCfg_Ntf,
      ev::Ev_MT_BLL_SetIsUseIpcCfg_Ntf, ev::Ev_MT_BLL_GetIsUseIpcCfg_Rsp,
      ev::Ev_MT_BLL_SetVidDecTypeModeCfg_Ntf, ev::Ev_MT_BLL_GetVidDecTypeModeCfg_Rsp,
      ev::Ev_MT_BLL_HD_SetCameraContrlExchangeCfg_Ntf, ev::Ev_MT_BLL_HD_GetCameraContrlExchangeCfg_Rsp,
      ev::Ev_MT_BLL_HD_SetCameraHeadStandCfg_Ntf, ev::Ev_MT_BLL_HD_GetCameraHeadStandCfg_Rsp,
      ev::Ev_MT_BLL_SetShowInOutConfCfg_Ntf, ev::Ev_MT_BLL_GetShowInOutConfCfg_Rsp,
      ev::Ev_MT_BLL_AssVideoPortStatus_Rsp,
      ev::Ev_MT_BLL_SetShowMtTimeCfg_Ntf, ev::Ev_MT_BLL_GetShowMtTimeCfg_Rsp,
      ev::Ev_MT_BLL_SetShowHomeButtonCfg_Ntf, ev::Ev_MT_BLL_GetShowHomeButtonCfg_Rsp,
      ev::Ev_MT_BLL_SetShowAssVidInVmpCfg_Ntf, ev::Ev_MT_BLL_GetShowAssVidInVmpCfg_Rsp,
      ev::Ev_MT_BLL_SetOVRACtrlOsdFuncCfg_Ntf, ev::Ev_MT_BLL_GetOVRACtrlOsdFuncCfg_Rsp,
      ev::Ev_MT_BLL_SetVidEncQcModeCfg_Ntf, ev::Ev_MT_BLL_GetVidEncQcModeCfg_Rsp,
      ev::Ev_MT_BLL_HD_GetMtStreamStatusRt_Rsp,
      ev::Ev_MT_BLL_HD_SetVGAImageOutAdjustCfg_Ntf, ev::Ev_MT_BLL_HD_GetVGAImageOutAdjustCfg_Rsp,
      ev::Ev_MT_BLL_HD_SetCameraVidStdCfg_Ntf, ev::Ev_MT_BLL_HD_GetCameraVidStdCfg_Rsp,
      ev::Ev_MT_BLL_GetIsOVRATerlRt_Rsp,
      ev::Ev_MT_BLL_HD_SetCameraLastPosCfgCfg_Ntf, ev::Ev_MT_BLL_HD_GetCameraLastPosCfgCfg_Rsp,
      ev::Ev_MT_BLL_SetShowLostPktCfg_Ntf, ev::Ev_MT_BLL_GetShowLostPktCfg_Rsp,
      ev::Ev_MT_BLL_SetShortCutKeyCfg_Ntf, ev::Ev_MT_BLL_GetShortCutKeyCfg_Rsp,
      ev::Ev_MT_BLL_HD_SetSdiListCfg_Ntf, ev::Ev_MT_BLL_HD_GetSdiListCfg_Rsp,
      ev::Ev_MT_BLL_HD_SetCameraEnableDigZoomCfg_Ntf, ev::Ev_MT_BLL_HD_GetCameraEnableDigZoomCfg_Rsp,
      ev::Ev_MT_BLL_SetAiWakeupOrSleepMtCfg_Ntf, ev::Ev_MT_BLL_GetAiWakeupOrSleepMtCfg_Rsp,
  };
  return names;
}

// Every getter of these items at once, as bytes, to see that nothing moved.
RmtSecBytes RmtSecSnapshot(CMtRmtDataShare& s) {
  RmtSecBytes out;
  auto add = [&out](const RmtSecBytes& b) { out.insert(out.end(), b.begin(), b.end()); };
  add(RmtSecRaw(s.GetTelnetFtpUserInfoCfg()));
  add(RmtSecRaw(s.GetEnableHTTPSCfg()));
  add(RmtSecRaw(s.GetTEnableIpwTypeCfg()));
  add(RmtSecRaw(s.GetTEnableStrongAutCfg()));
  add(RmtSecRaw(s.GetUseTlsCertCfg()));
  add(RmtSecRaw(s.GetUseGMTlsCertCfg()));
  add(RmtSecRaw(s.GetLoginStrategyCfg()));
  add(RmtSecRaw(s.GetHttpsCertificateTypeCfg()));
  add(RmtSecRaw(s.GetQtSettingCfg()));
  add(RmtSecRaw(s.GetQtKeyUpdateModeCfg()));
  add(RmtSecRaw(s.GetUserLoginPwdTimeoutCfg()));
  add(RmtSecRaw(s.GetEnableSecureCfg()));
  add(RmtSecRaw(s.GetEnableZurTelnetRt()));
  add(RmtSecRaw(s.GetHasWizardConfigedCfg()));
  add(RmtSecRaw(s.GetHDFastCallListCfg()));
  add(RmtSecRaw(s.GetShowConfNameCfg()));
  add(RmtSecRaw(s.GetTForceSet323StackCfg()));
  add(RmtSecRaw(s.GetTRtpSamePortCfg()));
  add(RmtSecRaw(s.GetIsUseIpcCfg()));
  add(RmtSecRaw(s.GetVidDecTypeModeCfg()));
  add(RmtSecRaw(s.GetHDCameraContrlExchangeCfg()));
  add(RmtSecRaw(s.GetHDCameraHeadStandCfg()));
  add(RmtSecRaw(s.GetShowInOutConfCfg()));
  add(RmtSecRaw(s.GetShowMtTimeCfg()));
  add(RmtSecRaw(s.GetShowHomeButtonCfg()));
  add(RmtSecRaw(s.GetShowAssVidInVmpCfg()));
  add(RmtSecRaw(s.GetDRUXCtrlOsdFuncCfg()));
  add(RmtSecRaw(s.GetVidEncQcModeCfg()));
  add(RmtSecRaw(s.GetHDMtStreamStatusRt()));
  add(RmtSecRaw(s.GetHDVGAImageOutAdjustCfg()));
  add(RmtSecRaw(s.GetHDCameraVidStdCfg()));
  add(RmtSecRaw(s.GetIsDRUXTerlRt()));
  add(RmtSecRaw(s.GetHDCameraLastPosCfgCfg()));
  add(RmtSecRaw(s.GetShowLostPktCfg()));
  add(RmtSecRaw(s.GetShortCutKeyCfg()));
  add(RmtSecRaw(s.GetHDSdiListCfg()));
  add(RmtSecRaw(s.GetHDCameraEnableDigZoomCfg()));
  add(RmtSecRaw(s.GetAiWakeupOrSleepMtCfg()));
  add(RmtSecRaw(s.GetQtStartServerResRt()));
  return out;
}

class RmtSecTest : public RmtShareTest {
 protected:
  // One message, the events it posted and the handler's result.
  uint32_t Deliver(const char* name, std::initializer_list<const Message*> bodies) {
    ClearEvents();
    return Feed(name, bodies);
  }
  void RunCases(const std::vector<RmtSecCase>& cases) {
    for (const RmtSecCase& c : cases) {
      SCOPED_TRACE(std::string(c.row) + ": " + c.name);
      EXPECT_EQ(Deliver(c.name, {c.body.get()}), 0u) << "the observer's result";
      ASSERT_EQ(events().size(), 1u);
      const RmtEvent& e = events()[0];
      EXPECT_EQ(e.event, c.event);
      EXPECT_EQ(e.len1, c.payload.size());
      EXPECT_EQ(e.p1, c.payload);
      EXPECT_EQ(e.len2, 0u);
      EXPECT_TRUE(e.p2.empty());
      if (c.getter) {
        EXPECT_EQ(c.getter(*share()), c.payload) << "the getter reads the item just stored";
      }
    }
  }
};

// ---- every handler: its names, its item, its events ---------------------------

TEST_F(RmtSecTest, BooleanSwitchesStoreZeroOrOneAndPostTheirEvents) { RunCases(RmtSecBoolCases()); }

TEST_F(RmtSecTest, ValuesStoreTheRecordsValue) { RunCases(RmtSecValueCases()); }

TEST_F(RmtSecTest, RecordsFillTheirStructs) { RunCases(RmtSecStructCases()); }

TEST_F(RmtSecTest, DefaultsBeforeAnyMessage) {
  struct Case {
    const char* row;
    RmtSecGetter getter;
    RmtSecBytes want;
  };
  const std::vector<Case> cases = {
      {"join and leave", RMT_SEC_GET(GetShowInOutConfCfg()), RmtSecWord(1)},
      {"terminal time", RMT_SEC_GET(GetShowMtTimeCfg()), RmtSecWord(1)},
      {"second video in the mix", RMT_SEC_GET(GetShowAssVidInVmpCfg()), RmtSecWord(1)},
      {"decoder type mode", RMT_SEC_GET(GetVidDecTypeModeCfg()), RmtSecWord(1)},
      {"lost packets", RMT_SEC_GET(GetShowLostPktCfg()), RmtSecWord(1)},
      {"idle second stream", RMT_SEC_GET(GetHDMtStreamStatusRt()), RmtSecWord(20)},
      {"home button", RMT_SEC_GET(GetShowHomeButtonCfg()), RmtSecWord(0)},
      {"https", RMT_SEC_GET(GetEnableHTTPSCfg()), RmtSecWord(0)},
      {"telnet switch", RMT_SEC_GET(GetEnableZurTelnetRt()), RmtSecWord(0)},
      {"password time-out", RMT_SEC_GET(GetUserLoginPwdTimeoutCfg()), RmtSecWord(0)},
      {"https certificate type", RMT_SEC_GET(GetHttpsCertificateTypeCfg()), RmtSecBytes{0}},
      {"account", RMT_SEC_GET(GetTelnetFtpUserInfoCfg()), RmtSecBytes(66, 0)},
      {"camera video standard", RMT_SEC_GET(GetHDCameraVidStdCfg()), RmtSecBytes(136, 0)},
      {"function order", RMT_SEC_GET(GetDRUXCtrlOsdFuncCfg()), RmtSecBytes(130, 0)},
      {"fast-call list", RMT_SEC_GET(GetHDFastCallListCfg()), RmtSecBytes(708, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(c.getter(*share()), c.want);
  }
}

// A message without its body, or with a body of another record, changes
// nothing and posts nothing; after Exit no name reaches a handler.
TEST_F(RmtSecTest, NoBodyOrAnotherRecordChangesNothing) {
  mt::TString foreign;
  foreign.set_value("x");
  const RmtSecBytes before = RmtSecSnapshot(*share());
  for (const char* name : RmtSecNames()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Deliver(name, {}), 0u);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(Deliver(name, {&foreign, &foreign}), 0u);
    EXPECT_TRUE(events().empty());
  }
  EXPECT_EQ(RmtSecSnapshot(*share()), before);
}

TEST_F(RmtSecTest, AfterExitNothingChanges) {
  (void)share()->Exit();
  const RmtSecBytes before = RmtSecSnapshot(*share());
  const auto on = RmtSecBool(true);
  for (const char* name : RmtSecNames()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Deliver(name, {on.get(), on.get()}), 0u);
    EXPECT_TRUE(events().empty());
  }
  EXPECT_EQ(RmtSecSnapshot(*share()), before);
}

// A record with no field set gives the defaults: zeros and empty texts.
TEST_F(RmtSecTest, RecordsWithoutFieldsGiveTheDefaults) {
  const auto on = RmtSecBool(true);
  auto full = std::make_shared<mt::TMtCameraVidStd>();
  full->set_camera_vid_std(mt::emCamera_1080p_25);
  full->set_vid_std_name("PAL");
  auto pos = std::make_shared<mt::TMtCameraLastPos>();
  pos->set_b_use(true);
  pos->set_pos_x(4);
  struct Case {
    const char* row;
    const char* name;
    std::shared_ptr<Message> first;  // a record with fields, before the empty one
    std::shared_ptr<Message> empty;
    RmtSecGetter getter;
    RmtSecBytes want;
  };
  const std::vector<Case> cases = {
      {"boolean", ev::Ev_MT_BLL_SetEnableSecureCfg_Ntf, on, std::make_shared<mt::TBOOL32>(),
       RMT_SEC_GET(GetEnableSecureCfg()), RmtSecWord(0)},
      {"value", ev::Ev_MT_BLL_SetVidEncQcModeCfg_Ntf, RmtSecU32(3), std::make_shared<mt::TU32>(),
       RMT_SEC_GET(GetVidEncQcModeCfg()), RmtSecWord(0)},
      {"video standard", ev::Ev_MT_BLL_HD_SetCameraVidStdCfg_Ntf, full, std::make_shared<mt::TMtCameraVidStd>(),
       RMT_SEC_GET(GetHDCameraVidStdCfg()), RmtSecBytes(136, 0)},
      {"last position", ev::Ev_MT_BLL_HD_SetCameraLastPosCfgCfg_Ntf, pos, std::make_shared<mt::TMtCameraLastPos>(),
       RMT_SEC_GET(GetHDCameraLastPosCfgCfg()), RmtSecBytes(16, 0)},
      {"login strategy", ev::Ev_MT_BLL_SetLoginStrategyCfg_Ntf, nullptr, std::make_shared<mt::TLoginStrategy>(),
       RMT_SEC_GET(GetLoginStrategyCfg()), RmtSecBytes(8, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    if (c.first) (void)Deliver(c.name, {c.first.get()});
    EXPECT_EQ(Deliver(c.name, {c.empty.get()}), 0u);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].p1, c.want);
    EXPECT_EQ(c.getter(*share()), c.want);
  }
}

// The hand-written handlers give the cache lock back before they post: a
// getter called from inside the observer reads the new value.
TEST_F(RmtSecTest, ObserverReadsTheNewItemInsideItsCall) {
  std::vector<RmtSecCase> cases;
  for (const RmtSecCase& c : RmtSecStructCases())
    if (c.getter) cases.push_back(c);
  const mt::TBytes user = RmtSecText("YWRtaW4=");
  const mt::TBytes pwd = RmtSecText("cGFzczEyMzQ=");
  RmtSecBytes inside;
  RmtSecGetter getter;
  OnEvent([&](const RmtEvent&) { inside = getter(*share()); });
  for (const RmtSecCase& c : cases) {
    SCOPED_TRACE(std::string(c.row) + ": " + c.name);
    getter = c.getter;
    inside.clear();
    (void)Deliver(c.name, {c.body.get()});
    EXPECT_EQ(inside, c.payload);
  }
  getter = RMT_SEC_GET(GetTelnetFtpUserInfoCfg());
  (void)Deliver(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Ntf, {&user, &pwd});
  ASSERT_EQ(inside.size(), 66u);
  EXPECT_STREQ(reinterpret_cast<const char*>(inside.data()), "admin");
  OnEvent(nullptr);
}

// ---- the telnet and FTP account -------------------------------------------------

TEST_F(RmtSecTest, AccountTextsAreDecodedAndCut) {
  struct Case {
    const char* row;
    const char* user;  // Base64 texts as the terminal sends them
    const char* pwd;
    const char* wantUser;
    const char* wantPwd;
  };
  const std::vector<Case> cases = {
      {"5 and 8 characters", "YWRtaW4=", "cGFzczEyMzQ=", "admin", "pass1234"},
      {"text after the first = is not decoded", "YWRtaW4=Z2FyYmFnZQ==", "cGFzczEyMzQ=", "admin", "pass1234"},
      {"characters outside the alphabet are skipped", "YW*Rt aW4", "cGFz\nczEy-MzQ", "admin", "pass1234"},
      // 40 bytes "0123456789" four times: the first 32 are kept.
      {"a 40-byte name is cut to 32", "MDEyMzQ1Njc4OTAxMjM0NTY3ODkwMTIzNDU2Nzg5MDEyMzQ1Njc4OQ==", "c2VjcmV0",
       "01234567890123456789012345678901", "secret"},
      {"an empty text leaves the member empty", "", "c2VjcmV0", "", "secret"},
      {"nothing but padding decodes to nothing", "====", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const mt::TBytes user = RmtSecText(c.user);
    const mt::TBytes pwd = RmtSecText(c.pwd);
    EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Ntf, {&user, &pwd}), 0u);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].event, 1458u);
    ASSERT_EQ(events()[0].len1, 66u);
    TMTFtpTelnetAccountInfo_Api want = RmtSecZero<TMTFtpTelnetAccountInfo_Api>();
    std::strcpy(want.achUsername, c.wantUser);
    std::strcpy(want.achPassword, c.wantPwd);
    EXPECT_EQ(events()[0].p1, RmtSecRaw(want));
    EXPECT_EQ(RmtSecRaw(share()->GetTelnetFtpUserInfoCfg()), RmtSecRaw(want));
  }
  // The response posts its own event; the same item.
  const mt::TBytes user = RmtSecText("cm9vdA==");
  const mt::TBytes pwd = RmtSecText("dG9vcg==");
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_GetTelnetFtpUserInfoCfg_Rsp, {&user, &pwd}), 0u);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].event, 1459u);
  EXPECT_STREQ(share()->GetTelnetFtpUserInfoCfg().achUsername, "root");
  EXPECT_STREQ(share()->GetTelnetFtpUserInfoCfg().achPassword, "toor");
}

TEST_F(RmtSecTest, AccountNeedsBothTexts) {
  const mt::TBytes user = RmtSecText("YWRtaW4=");
  const mt::TBytes pwd = RmtSecText("cGFzczEyMzQ=");
  ASSERT_EQ(Deliver(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Ntf, {&user, &pwd}), 0u);
  const auto wrong = RmtSecBool(true);
  const mt::TBytes other = RmtSecText("b3RoZXI=");
  struct Case {
    const char* row;
    std::vector<const Message*> bodies;
  };
  const std::vector<Case> cases = {
      {"only body 0", {&other}},
      {"body 1 of another record", {&other, wrong.get()}},
      {"body 0 of another record", {wrong.get(), &other}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    ClearEvents();
    const uint32_t ret = c.bodies.size() == 1 ? Feed(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Ntf, {c.bodies[0]})
                                              : Feed(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Ntf,
                                                     {c.bodies[0], c.bodies[1]});
    EXPECT_EQ(ret, 0u);
    EXPECT_TRUE(events().empty());
    EXPECT_STREQ(share()->GetTelnetFtpUserInfoCfg().achUsername, "admin");
    EXPECT_STREQ(share()->GetTelnetFtpUserInfoCfg().achPassword, "pass1234");
  }
}

// The user name reaches the log (handler and getter); the password never,
// in either form.
TEST_F(RmtSecTest, AccountLogsTheUserNameOnly) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/rmt_sec_account.log", {{"MDL_MTAPI_BS", "mtapi"}});
  const mt::TBytes user = RmtSecText("YWRtaW4=");
  const mt::TBytes pwd = RmtSecText("cGFzczEyMzQ=");
  ASSERT_EQ(Deliver(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Ntf, {&user, &pwd}), 0u);
  ASSERT_STREQ(share()->GetTelnetFtpUserInfoCfg().achPassword, "pass1234");
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtRmtDataShare::OnSetTelnetFtpUserInfoCfg_Ntf] stored user name: admin"), std::string::npos)
      << text;
  EXPECT_NE(text.find("[CMtRmtDataShare::GetTelnetFtpUserInfoCfg] achUserName=admin"), std::string::npos) << text;
  for (const char* secret : {"pass1234", "cGFzczEyMzQ"}) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(text.find(secret), std::string::npos) << text;
  }
  EXPECT_EQ(log.Errors(), "");
}

// ---- the telnet switch -----------------------------------------------------------

// This process's listening sockets on 127.0.0.1 at `port`.
size_t RmtSecOwnLoopbackListeners(uint16_t port) {
  const std::set<std::string> ours = zurtest::SocketInodes();
  size_t n = 0;
  for (const zurtest::TcpListener& l : zurtest::TcpListeners())
    if (!l.v6 && l.address == "0100007F" && l.port == port && ours.count(l.inode) != 0) ++n;
  return n;
}

// The switch is cached and turns this process's debug shell on and off before
// the event goes up, the notification and the answer alike.
TEST_F(RmtSecTest, TelnetSwitchStartsAndStopsTheDebugShell) {
  ZurSetTelnetUserPwd("rmt-tester", "Rmt-Shell-2231");
  ASSERT_EQ(ZurTelSvrInit(), 1);
  ASSERT_EQ(ZurTelSvrSetPortRange(0, 0), 0);  // a free port the kernel chooses
  ASSERT_EQ(ZurTelSvrSetPort(0), 0);
  struct Step {
    const char* name;
    bool on;
    uint32_t event;
  };
  for (const Step& step : {Step{ev::Ev_MT_BLL_SetUseZurTelnetCfg_Ntf, true, 1630u},
                           Step{ev::Ev_MT_BLL_GetUseZurTelnetCfg_Rsp, false, 1631u},
                           Step{ev::Ev_MT_BLL_GetUseZurTelnetCfg_Rsp, true, 1631u},
                           Step{ev::Ev_MT_BLL_SetUseZurTelnetCfg_Ntf, false, 1630u}}) {
    SCOPED_TRACE(std::string(step.name) + (step.on ? " on" : " off"));
    const uint16_t was = ZurTelSvrPort();
    const auto value = RmtSecBool(step.on);
    EXPECT_EQ(Deliver(step.name, {value.get()}), 0u);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].event, step.event);
    EXPECT_EQ(events()[0].p1, RmtSecWord(step.on ? 1 : 0));
    EXPECT_EQ(share()->GetEnableZurTelnetRt(), step.on ? 1 : 0);
    EXPECT_EQ(ZurTelSvrState(), step.on ? 1u : 0u);
    if (step.on) {
      // The start returns once the shell listens.
      ASSERT_NE(ZurTelSvrPort(), 0u);
      EXPECT_EQ(RmtSecOwnLoopbackListeners(ZurTelSvrPort()), 1u);
    } else {
      // The stop is handed to the shell's own task, which closes the socket.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while ((ZurTelSvrPort() != 0 || RmtSecOwnLoopbackListeners(was) != 0) &&
             std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      EXPECT_EQ(ZurTelSvrPort(), 0u);
      EXPECT_EQ(RmtSecOwnLoopbackListeners(was), 0u);
    }
  }
  ZurTelSvrStop();
  ZurTelSvrQuit();
  ZurSetTelnetUserPwd(nullptr, nullptr);
}

// ---- relayed, not kept -------------------------------------------------------------

TEST_F(RmtSecTest, QtStartResultIsRelayedOnly) {
  const RmtSecBytes before = RmtSecSnapshot(*share());
  for (const bool v : {true, false}) {
    SCOPED_TRACE(v);
    const auto body = RmtSecBool(v);
    EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetQtStartServerResRt_Ntf, {body.get()}), 0u);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].event, 1571u);
    EXPECT_EQ(events()[0].p1, RmtSecWord(v ? 1 : 0));
    EXPECT_EQ(share()->GetQtStartServerResRt(), 0) << "never filled";
  }
  EXPECT_EQ(RmtSecSnapshot(*share()), before);
}

TEST_F(RmtSecTest, SecondVideoPortStatusIsAPairOfTwoBodies) {
  const RmtSecBytes before = RmtSecSnapshot(*share());
  const auto three = RmtSecS32(3);
  const auto minus = RmtSecS32(-1);
  const auto wrong = RmtSecU32(5);
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_AssVideoPortStatus_Rsp, {three.get(), minus.get()}), 0u);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].event, 1512u);
  const int32_t pair[2] = {3, -1};
  EXPECT_EQ(events()[0].p1, RmtSecRaw(pair));
  EXPECT_EQ(events()[0].len1, 8u);

  struct Case {
    const char* row;
    std::vector<const Message*> bodies;
  };
  const std::vector<Case> cases = {
      {"only body 0", {three.get()}},
      {"body 1 of another record", {three.get(), wrong.get()}},
      {"body 0 of another record", {wrong.get(), minus.get()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    ClearEvents();
    const uint32_t ret = c.bodies.size() == 1
                             ? Feed(ev::Ev_MT_BLL_AssVideoPortStatus_Rsp, {c.bodies[0]})
                             : Feed(ev::Ev_MT_BLL_AssVideoPortStatus_Rsp, {c.bodies[0], c.bodies[1]});
    EXPECT_EQ(ret, 0u);
    EXPECT_TRUE(events().empty());
  }
  EXPECT_EQ(RmtSecSnapshot(*share()), before);
}

TEST_F(RmtSecTest, MicrophoneMatchStatesAreRelayedInAZeroedStruct) {
  mt::TMTRfMatchStateList rec;
  mt::TMTRfMatchState* s = rec.add_rf_match_status();
  s->set_dev_id(mt::emWirelessMic0);
  s->set_is_matched(true);
  s->set_matched_id(7);
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_HD_GetRfMatchStateListCfg_Rsp, {&rec}), 0u);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].event, 1460u);
  auto want = RmtSecZero<TMTRfMatchStateList_Api>();
  want.dwRfMatchStatusNum = 1;
  want.atRfMatchStatus[0] = {2, 1, 7};
  EXPECT_EQ(events()[0].p1, RmtSecRaw(want));
  // A shorter list after it: nothing of the first is left over.
  mt::TMTRfMatchStateList empty;
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_HD_GetRfMatchStateListCfg_Rsp, {&empty}), 0u);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].p1, RmtSecBytes(196, 0));
}

// ---- items filled member by member --------------------------------------------------

TEST_F(RmtSecTest, FunctionOrderCopiesNoMoreThanCountRecordOrStruct) {
  struct Case {
    const char* row;
    int32_t count;
    size_t bytes;       // the record's order bytes: 0x40 + i
    uint8_t wantCount;  // and the first wantCount bytes stored
  };
  const std::vector<Case> cases = {
      {"count 4 of 10 bytes", 4, 10, 4},
      {"count 200 of 200 bytes", 200, 200, 129},
      {"count 10 of 3 bytes", 10, 3, 3},
      {"a negative count copies nothing", -1, 5, 0},
      {"no bytes at all", 8, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // Start from a known item: 129 bytes of 0xEE.
    mt::TMTOrder fill;
    fill.set_count(129);
    fill.set_order(std::string(129, '\xEE'));
    (void)Deliver(ev::Ev_MT_BLL_SetOVRACtrlOsdFuncCfg_Ntf, {&fill});

    mt::TMTOrder rec;
    rec.set_count(c.count);
    std::string order;
    for (size_t i = 0; i < c.bytes; ++i) order.push_back(char(0x40 + i % 64));
    rec.set_order(order);
    EXPECT_EQ(Deliver(ev::Ev_MT_BLL_GetOVRACtrlOsdFuncCfg_Rsp, {&rec}), 0u);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].event, 1548u);
    ASSERT_EQ(events()[0].len1, 130u);
    TMTOrder_Api want;
    want.byCount = c.wantCount;
    std::memset(want.abyOrder, 0xEE, sizeof want.abyOrder);  // the bytes after the count keep their contents
    for (size_t i = 0; i < c.wantCount; ++i) want.abyOrder[i] = uint8_t(0x40 + i % 64);
    EXPECT_EQ(events()[0].p1, RmtSecRaw(want));
    EXPECT_EQ(RmtSecRaw(share()->GetDRUXCtrlOsdFuncCfg()), RmtSecRaw(want));
  }
}

TEST_F(RmtSecTest, CameraVideoStandardNameIsCutTo128) {
  mt::TMtCameraVidStd rec;
  rec.set_camera_vid_std(mt::emCamera_1080p_25);
  rec.set_vid_std_name(std::string(200, 'n'));
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_HD_SetCameraVidStdCfg_Ntf, {&rec}), 0u);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].event, 1590u);
  ASSERT_EQ(events()[0].len1, 136u);
  const TMtCameraVidStd_Api got = share()->GetHDCameraVidStdCfg();
  EXPECT_EQ(got.dwCameraVidStd, 1u);
  EXPECT_EQ(std::string(got.achVidStdName), std::string(128, 'n'));
  EXPECT_EQ(events()[0].p1, RmtSecRaw(got));
  // A shorter name afterwards ends at its own zero.
  rec.set_vid_std_name("NTSC");
  (void)Deliver(ev::Ev_MT_BLL_HD_GetCameraVidStdCfg_Rsp, {&rec});
  const TMtCameraVidStd_Api shorter = share()->GetHDCameraVidStdCfg();
  EXPECT_STREQ(shorter.achVidStdName, "NTSC");
  EXPECT_EQ(std::string(shorter.achVidStdName + 4, 125), std::string(125, '\0')) << "nothing of the longer name is left";
  EXPECT_EQ(events()[0].event, 1591u);
}

// ---- log lines --------------------------------------------------------------------

TEST_F(RmtSecTest, LogLinesAsTheTerminalsToolsReadThem) {
  mt::TMtQtAddr qt;
  qt.set_ip("10.1.1.1");
  qt.set_pincode("246810");
  qt.set_authstring("auth-secret");
  mt::TMTVgaImageOutAdjustCfg vga;
  vga.set_vga1_imageout_offset(5);
  vga.set_vga2_imageout_offset(-7);
  mt::TMtCameraLastPos pos;
  pos.set_pos_x(10);
  pos.set_pos_y(-5);
  pos.set_type(2);
  mt::TMtCameraVidStd vidStd;
  vidStd.set_camera_vid_std(mt::emCamera_1080p_30);
  vidStd.set_vid_std_name("1080p30");
  const auto on = RmtSecBool(true);
  struct Case {
    const char* row;
    const char* name;
    const Message* body;
    std::vector<std::string> lines;  // each in the log, in this order
  };
  const std::vector<Case> cases = {
      {"tls response", ev::Ev_MT_BLL_GetUseTlsCertCfg_Rsp, on.get(),
       {")OnGetUseTlsCertCfg_Rsp: Ev_MT_BLL_GetUseTlsCertCfg_Rsp]  ........"}},
      {"ipw notification", ev::Ev_MT_BLL_SetTEnableIpwTypeCfg_Ntf, on.get(),
       {"[OnEnableIpwType_Rsp: Ev_MT_BLL_SetTEnableIpwTypeCfg_Ntf]  ........"}},
      {"telnet switch", ev::Ev_MT_BLL_SetUseZurTelnetCfg_Ntf, on.get(),
       {"[CMtRmtDataShare::OnGetUseZurTelnetCfg_Rsp] ...",
        "[CMtRmtDataShare::OnGetShowLostPktCfg_Rsp] m_bUseZurTelnet: 1 "}},
      {"terminal time", ev::Ev_MT_BLL_SetShowMtTimeCfg_Ntf, on.get(),
       {"[CMtRmtDataShare::OnGetShowMtTimeCfg_Rsp] ...",
        "[CMtRmtDataShare::Ev_MT_BLL_SetMtTimeCfg_Ntf] m_bShowMtTime = 1"}},
      {"same rtp port", ev::Ev_MT_BLL_GetTRtpSamePortCfg_Rsp, on.get(),
       {"[OnTRtpSamePort_Rsp::Ev_MT_BLL_GetTRtpSamePortCfg_Rsp]  1  ........"}},
      {"vga", ev::Ev_MT_BLL_HD_SetVGAImageOutAdjustCfg_Ntf, &vga,
       {"[CMtRmtDataShare::OnGetVGAImgOutAdjustCfg_Rsp] ...", "[CMtRmtDataShare::AdjustCfg_Ntf] nVga1=5, nVga2=-7 "}},
      {"last position", ev::Ev_MT_BLL_HD_GetCameraLastPosCfgCfg_Rsp, &pos,
       {"[CMtRmtDataShare::OnGetCameraLastPosCfg_Rsp] nType: 2, Pos: (10,-5) "}},
      {"video standard", ev::Ev_MT_BLL_HD_SetCameraVidStdCfg_Ntf, &vidStd,
       {"[CMtRmtDataShare::OnGetCameraVidStdCfg_Rsp] emVidType: 2, achVidName: 1080p30 "}},
      {"qt settings", ev::Ev_MT_BLL_GetQtSettingCfg_Rsp, &qt,
       {"[CMtRmtDataShare::OnGetQtSettingCfg_Rsp] ...",
        "[CMtRmtDataShare::Ev_MT_BLL_GetQtSettingCfg_Rsp] ptMtQtAddr: ip: \"10.1.1.1\" "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    mtlogtest::DebugLogCapture log(::testing::TempDir() + "/rmt_sec_lines.log", {{"MDL_MTAPI_BS", "mtapi"}});
    EXPECT_EQ(Deliver(c.name, {c.body}), 0u);
    log.Stop();
    const std::string text = log.Text();
    size_t at = 0;
    for (const std::string& line : c.lines) {
      const size_t found = text.find(line, at);
      EXPECT_NE(found, std::string::npos) << line << "\n" << text;
      if (found != std::string::npos) at = found + line.size();
    }
    for (const char* secret : {"246810", "auth-secret", "pincode", "authstring"}) {
      EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
    EXPECT_EQ(log.Errors(), "");
  }
}

// The lengths the observer is handed.
static_assert(sizeof(TMTFtpTelnetAccountInfo_Api) == 66);
static_assert(sizeof(TLoginStrategy_Api) == 8);
static_assert(sizeof(TMtQtAddr_Api) == 228);
static_assert(sizeof(TMtSecKeyUpdatePolicy_Api) == 12);
static_assert(sizeof(TFastCallList_Api) == 708);
static_assert(sizeof(TMTRfMatchStateList_Api) == 196);
static_assert(sizeof(TMtForceSetH323Stack_Api) == 8);
static_assert(sizeof(TMTOrder_Api) == 130);
static_assert(sizeof(TMTVgaImageOutAdjustCfg_Api) == 8);
static_assert(sizeof(TMtCameraVidStd_Api) == 136);
static_assert(sizeof(TMtCameraLastPos_Api) == 16);
static_assert(sizeof(TMtShortCutKeyList_Api) == 36);
static_assert(sizeof(TSdiList_Api) == 196);

}  // namespace

#undef RMT_SEC_GET
