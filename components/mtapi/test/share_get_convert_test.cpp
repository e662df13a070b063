// The local data share's getters that convert a stored record into an API
// struct: one item per converted payload kind, a list lookup, and the preset
// getters once a record is stored.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mtlogtest/debug_log_capture.h"
#include "share_get_fixture.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structnet.pb.h"

namespace {

using ShareGetConvertTest = ShareGetStoreTest;

TEST_F(ShareGetConvertTest, IpQosIsTheStoredRecordConverted) {
  mt::TMTIPQoS qos;
  qos.set_qos_type(mt::emIPPrecedence);
  qos.set_tos_type(mt::emTOSMinDelay);
  qos.mutable_param_diff_service()->set_audio(46);
  qos.mutable_param_ip_precedence()->set_signalling(7);
  qos.mutable_param_ip_precedence()->set_video(3);
  Store("emMt_Cfg_IPQoS", qos);
  const TMTIPQoS_Api r = share_->GetIPQoSCfg();
  EXPECT_EQ(r.emQosType, 1);
  EXPECT_EQ(r.emTosType, 4);
  EXPECT_EQ(r.tParamDiffService.dwSignalling, 0u);
  EXPECT_EQ(r.tParamDiffService.dwAudio, 46u);
  EXPECT_EQ(r.tParamIpPrecedence.dwSignalling, 7u);
  EXPECT_EQ(r.tParamIpPrecedence.dwVideo, 3u);
}

// 2,772 bytes; at most ten servers, the count beside them.
TEST_F(ShareGetConvertTest, ApsListClipsToItsTenEntries) {
  static_assert(sizeof(TMtXAPSvrList_Api) == 2772);
  mt::TMtAPSSvrList list;
  list.set_is_auto_select(true);
  list.set_cur_index(2);
  for (int i = 0; i < 12; ++i) {
    mt::TMtAPSSvr* s = list.add_srv_addr_list();
    s->set_domain("aps" + std::to_string(i) + ".example.cn");
    s->set_aps_login_ip(0x0A000000u + uint32_t(i));
  }
  Store("emMt_Cfg_APSList", list);
  const TMtXAPSvrList_Api r = share_->GetAPSListCfg();
  EXPECT_EQ(r.bIsAutoSelect, 1);
  EXPECT_EQ(r.byCurIndex, 2);
  EXPECT_EQ(r.bySrvAddrListCount, 10);
  EXPECT_STREQ(r.atSrvAddrList[0].achDomain, "aps0.example.cn");
  EXPECT_STREQ(r.atSrvAddrList[9].achDomain, "aps9.example.cn");
  EXPECT_EQ(r.atSrvAddrList[9].dwIp, 0x0A000009u);
}

// The account as the store keeps it: one record of name and password.
TEST_F(ShareGetConvertTest, TelnetAccountIsTheStoredRecordConverted) {
  mt::TMTFtpTelnetAccountInfo account;
  account.set_username("admin");
  account.set_password("s3cret");
  Store("emMt_Cfg_TelnetFtpUserInfo", account);
  const TMTFtpTelnetAccountInfo_Api r = share_->GetTelnetFtpUserInfoCfg();
  EXPECT_STREQ(r.achUsername, "admin");
  EXPECT_STREQ(r.achPassword, "s3cret");
}

// The first icon of the type in stored order; zeros for a type not listed.
TEST_F(ShareGetConvertTest, FunctionIconIsTheFirstOfItsType) {
  mt::TMtFunctionIconList icons;
  mt::TMtFunctionIcon* a = icons.add_function_icon();
  a->set_icon_type(mt::emFaceCheckIcon);
  a->set_is_enable(true);
  mt::TMtFunctionIcon* b = icons.add_function_icon();
  b->set_icon_type(mt::emFaceCheckIcon);
  b->set_is_enable(false);
  Store("emMt_Cfg_FunctionIconList", icons);
  const TMtFunctionIcon_Api first = share_->GetFunctionIconCfg(mt::emFaceCheckIcon);
  EXPECT_EQ(first.emIconType, int32_t(mt::emFaceCheckIcon));
  EXPECT_EQ(first.bIsEnable, 1);
  const TMtFunctionIcon_Api none = share_->GetFunctionIconCfg(7);
  EXPECT_EQ(none.emIconType, 0);
  EXPECT_EQ(none.bIsEnable, 0);
}

// The presets stand only for a failed read: a stored record gives its own
// fields, and the record's defaults for those it lacks.
TEST_F(ShareGetConvertTest, AStoredRecordReplacesThePresets) {
  mt::TPrsParam prs;
  prs.set_enable(true);
  Store("emMt_Cfg_LostPktResend", prs);
  const TPrsParam_Api r = share_->GetLostPktResendCfg();
  EXPECT_EQ(r.bEnable, 1);
  EXPECT_EQ(r.dwFirstTimeSpan, 40u);
  EXPECT_EQ(r.dwSecondTimeSpan, 80u);
  EXPECT_EQ(r.dwThirdTimeSpan, 160u);
  EXPECT_EQ(r.dwRejectTimeSpan, 200u);
  EXPECT_EQ(r.dwSendBufTimeSpan, 1000u);
  EXPECT_EQ(r.bUseSmoothSend, 0);

  mt::TServerLoginPort port;
  port.set_http_port(80);
  Store("emMt_Cfg_ServerLoginPort", port);
  const TServerLoginPort_Api p = share_->GetServerLoginPortCfg();
  EXPECT_EQ(p.dwHttpPort, 80u);
  EXPECT_EQ(p.dwHttpsPort, 60090u);  // the record's own default
}

// The logging getters' lines; the XMPP account's password reaches no line.
TEST_F(ShareGetConvertTest, LoggingGettersWriteTheirLinesWithoutThePassword) {
  mt::TMtXMPPInfo xmpp;
  xmpp.set_domain("xmpp.example.cn");
  xmpp.set_name("room-user");
  xmpp.set_password("xmpp-Secret-9");
  Store("emMt_Rt_XNU", xmpp);
  mt::TU32 soft;
  soft.set_value(9);
  Store("emMt_Cfg_AudVolOutSoft", soft);

  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/shareget.log", {{"MDL_MTAPI_BS", "mtapi"}});
  const TMtXMPPInfo_Api r = share_->GetXMPPCfg();
  EXPECT_EQ(share_->GetAudOutVolCfg(1), 9u);
  EXPECT_EQ(share_->GetAudOutVolCfg(0), 0u);
  EXPECT_EQ(share_->GetMTUCfg(), 1024u);
  log.Stop();
  const std::string text = log.Text();

  EXPECT_STREQ(r.achPassword, "xmpp-Secret-9");  // the caller gets it; the log does not
  EXPECT_NE(text.find("[CMtLocDataShare::GetXMPPCfg] "), std::string::npos) << text;
  EXPECT_NE(text.find("room-user"), std::string::npos) << text;
  EXPECT_EQ(text.find("xmpp-Secret-9"), std::string::npos) << text;
  EXPECT_NE(text.find("[IMtDataShare::GetAudOutVolCfg] dwAudOutVol=9, bSoft=1, dwRet=0"), std::string::npos) << text;
  EXPECT_NE(text.find("[IMtDataShare::GetAudOutVolCfg] dwAudOutVol=0, bSoft=0, dwRet=1"), std::string::npos) << text;
  EXPECT_NE(text.find("[CMtLocDataShare::GetDsCfgData] emMt_Cfg_AudVolOut Get Error"), std::string::npos) << text;
  EXPECT_NE(text.find("[CMtLocDataShare::GetDsCfgData] emMt_Cfg_MTU Get Error"), std::string::npos) << text;
  EXPECT_EQ(log.Errors(), "");
}

}  // namespace
