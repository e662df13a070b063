// The data share's setters as a session calls them: one item of each payload
// kind, the special rows and the calls that post nothing. A fake peer stands
// where the session's commands go.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../mtbaseapi/source/imtdatashare.h"
#include "../mtbaseapi/source/mtapi_factory.h"
#include "mtapi/mtapi_cfgset.h"
#include "mtbustest/bus_harness.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structmp.pb.h"

namespace {


// The local data share as the factory makes it (new object, Init, the first
// reference through QueryInterface), reached as IMtDataShare: the setters
// are the interface's own.
class ShareSetLocal {
 public:
  ShareSetLocal() {
    int appType = 0;
    IMtApiIF* obj = NewMtLocDataShare(&appType);
    (void)obj->Init(&appType);
    void* out = nullptr;
    if (obj->QueryInterface(IID_IMtDataShare, &out, 0) == 0) share_ = static_cast<IMtDataShare*>(out);
  }
  ~ShareSetLocal() {
    if (share_) share_->Release();
  }
  ShareSetLocal(const ShareSetLocal&) = delete;
  ShareSetLocal& operator=(const ShareSetLocal&) = delete;
  IMtDataShare* operator->() const { return share_; }
  IMtDataShare& operator*() const { return *share_; }

 private:
  IMtDataShare* share_ = nullptr;
};

class ShareSetItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    peer_ = bus_.Fake("shareitems");
    share_->SetSessionInfo(0, 0x6E0001, 0, peer_.InsId(), nullptr, nullptr, 0);
  }
  template <class T>
  T Body(const mtbustest::Expectation& e, uint32_t i) {
    T out;
    if (e.Found()) {
      const T* b = e.Msg().GetBody<T>(i);
      EXPECT_NE(b, nullptr) << "body " << i;
      if (b) out = *b;
    }
    return out;
  }
  mtbustest::BusHarness bus_;
  mtbustest::FakePeer peer_;
  ShareSetLocal share_;
};

TEST_F(ShareSetItemsTest, Mtu) {
  EXPECT_EQ(share_->SetMTUCfgCmd(1400), 0u);
  peer_.Expect(ev::Ev_MT_BLL_SetMTUCfg_Cmd).WithBodyCount(1).With(mtpbtest::U32(1400));
  peer_.ExpectNothingElse();
}

TEST_F(ShareSetItemsTest, IpQos) {
  TMTIPQoS_Api qos{};
  qos.emQosType = 1;  // emIPPrecedence
  qos.emTosType = 2;
  qos.tParamDiffService = {1, 2, 3, 4};
  qos.tParamIpPrecedence = {5, 6, 7, 0};
  EXPECT_EQ(share_->SetIPQoSCfgCmd(&qos), 0u);
  auto got = Body<mt::TMTIPQoS>(peer_.Expect(ev::Ev_MT_BLL_SetIPQoSCfg_Cmd).WithBodyCount(1), 0);
  EXPECT_EQ(got.qos_type(), mt::emIPPrecedence);
  EXPECT_EQ(int(got.tos_type()), 2);
  EXPECT_EQ(got.param_diff_service().signalling(), 1u);
  EXPECT_EQ(got.param_diff_service().video(), 4u);
  EXPECT_EQ(got.param_ip_precedence().signalling(), 5u);
  EXPECT_EQ(got.param_ip_precedence().audio(), 7u);
}

TEST_F(ShareSetItemsTest, ApsList) {
  static_assert(sizeof(TMtXAPSvrList_Api) == 2772);
  TMtXAPSvrList_Api list{};
  list.bIsAutoSelect = 1;
  list.byCurIndex = 1;
  list.bySrvAddrListCount = 2;
  std::strcpy(list.atSrvAddrList[0].achDomain, "aps.example");
  list.atSrvAddrList[0].bIsIpSvr = 1;
  std::strcpy(list.atSrvAddrList[1].achAlias, "backup");
  list.atSrvAddrList[1].dwIp = 0x0100007F;
  EXPECT_EQ(share_->SetAPSListCfgCmd(&list), 0u);
  auto got = Body<mt::TMtAPSSvrList>(peer_.Expect(ev::Ev_MT_BLL_SetAPSListCfg_Cmd), 0);
  EXPECT_TRUE(got.is_auto_select());
  EXPECT_EQ(got.cur_index(), 1u);
  ASSERT_EQ(got.srv_addr_list_size(), 2);
  EXPECT_EQ(got.srv_addr_list(0).domain(), "aps.example");
  EXPECT_TRUE(got.srv_addr_list(0).is_ip_svr());
  EXPECT_EQ(got.srv_addr_list(1).addr_alias(), "backup");
  EXPECT_EQ(got.srv_addr_list(1).aps_login_ip(), 0x0100007Fu);
}

TEST_F(ShareSetItemsTest, EmailShowMtTimeAndOutputVolume) {
  EXPECT_EQ(share_->SetEmailCfgCmd("user@example.com"), 0u);
  peer_.Expect(ev::Ev_MT_BLL_SetEmailCfg_Cmd).With(mtpbtest::Str("user@example.com"));
  EXPECT_EQ(share_->SetShowMtTimeCfgCmd(2), 0u);  // any non-zero flag is true
  peer_.Expect(ev::Ev_MT_BLL_SetShowMtTimeCfg_Cmd).With(mtpbtest::Bool(true));
  EXPECT_EQ(share_->SetAudVolOutCfgCmd(25, 1), 0u);
  peer_.Expect(ev::Ev_MT_BLL_SetAudVolOutCfg_Cmd).WithBodyCount(2).With(mtpbtest::U32(25)).With(mtpbtest::Bool(true));
}

TEST_F(ShareSetItemsTest, TelnetAccountTravelsAsTwoBase64Texts) {
  TMTFtpTelnetAccountInfo_Api account{};
  std::strcpy(account.achUsername, "admin");
  std::strcpy(account.achPassword, "s3cret!");
  EXPECT_EQ(share_->SetTelnetFtpUserInfoCfgCmd(account), 0u);
  peer_.Expect(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Cmd)
      .WithBodyCount(2)
      .With(mtpbtest::Bytes("YWRtaW4="))
      .With(mtpbtest::Bytes("czNjcmV0IQ=="));
}

TEST_F(ShareSetItemsTest, TelnetAccountGoesToTheOwnTerminalOnly) {
  ShareSetLocal remote;
  remote->SetSessionInfo(0, 0x6E0002, 5, peer_.InsId(), nullptr, nullptr, 0);  // a session over node 5
  TMTFtpTelnetAccountInfo_Api account{};
  std::strcpy(account.achUsername, "admin");
  std::strcpy(account.achPassword, "s3cret!");
  EXPECT_EQ(remote->SetTelnetFtpUserInfoCfgCmd(account), 1u);
  bus_.RunUntilIdle();
  EXPECT_EQ(peer_.Pending(), 0u);
}

TEST_F(ShareSetItemsTest, SpecialRows) {
  TMtNMAAddr_Api nms{};
  nms.dwIp = 0x04030201;
  std::strcpy(nms.achDomain, "nms.example");
  nms.dwPort = 99;
  std::strcpy(nms.achIpv6, "::1");
  EXPECT_EQ(share_->SetNMSCfgCmd(&nms), 0u);
  mt::TMtNMSAddr nmsWant;
  nmsWant.set_ip(0x04030201);
  nmsWant.set_domain("nms.example");  // port and IPv6 are not sent
  peer_.Expect(ev::Ev_MT_BLL_SetNMSCfg_Cmd).With(nmsWant);

  EXPECT_EQ(share_->SetAgentInfoCmd(7, uint8_t(0x1FF)), 0u);
  mt::TMTAgentInfo agent;
  agent.set_is_agent(true);
  agent.set_agent_id(0xFF);
  peer_.Expect(ev::Ev_MT_BLL_RtSetAgentInfo_Cmd).With(agent);

  EXPECT_EQ(share_->SetHttpsCertTypeCfgCmd(uint8_t(0x105)), 0u);
  peer_.Expect(ev::Ev_MT_BLL_SetHttpsCertificateTypeCfg_Cmd).With(mtpbtest::U32(5));

  EXPECT_EQ(share_->SetVidImgParamCmd(1, -2, 3, -4), 0u);
  mt::TS32 s[4];
  const int32_t v[4] = {1, -2, 3, -4};
  for (int i = 0; i < 4; ++i) s[i].set_value(v[i]);
  peer_.Expect(ev::Ev_MT_BLL_SetVidImgParam_Cmd).WithBodyCount(4).With(s[0]).With(s[1]).With(s[2]).With(s[3]);

  EXPECT_EQ(share_->OperaterSerialCmd(), 0u);
  peer_.Expect(ev::Ev_MT_BLL_OperaterSerial_Cmd).WithBodyCount(0);

  TMtCSUAddr_Api gk{};
  EXPECT_EQ(share_->SetHDGKCfgCmd(&gk), 0u);
  peer_.Expect(ev::Ev_MT_BLL_SetGKCfg_Cmd).WithBodyCount(1);

  EXPECT_EQ(share_->SetStaticPicCfgCmd(1, "/pic/idle.jpg"), 0u);
  mt::TStaticPicCfg pic;
  pic.set_enable_send(true);
  pic.set_pic_path("/pic/idle.jpg");
  peer_.Expect(ev::Ev_MT_BLL_SetStaticPicCfg_Cmd).With(pic);

  EXPECT_EQ(share_->ForceSetH323StackCfgCmd({1, 0}), 0u);
  mt::TMtForceSetH323Stack h323;
  h323.set_enable(true);
  h323.set_bstand(false);
  peer_.Expect(ev::Ev_MT_BLL_ForceSetH323StackCfg_Cmd).With(h323);

  EXPECT_EQ(share_->SetCameraLastPosCfgCmd({1, -5, 6, 2}), 0u);
  mt::TMtCameraLastPos pos;
  pos.set_b_use(true);
  pos.set_pos_x(-5);
  pos.set_pos_y(6);
  pos.set_type(2);
  peer_.Expect(ev::Ev_MT_BLL_HD_SetCameraLastPosCfgCfg_Cmd).With(pos);

  TMTOrder_Api order{};
  order.byCount = 200;
  for (int i = 0; i < 129; ++i) order.abyOrder[i] = uint8_t(i);
  EXPECT_EQ(share_->SetDRUXCtrlOsdFuncCfgCmd(order), 0u);
  mt::TMTOrder orderWant;
  orderWant.set_count(129);  // clipped to the array
  orderWant.set_order(std::string(reinterpret_cast<const char*>(order.abyOrder), 129));
  peer_.Expect(ev::Ev_MT_BLL_SetOVRACtrlOsdFuncCfg_Cmd).With(orderWant);

  const BOOL32 on = 3;
  EXPECT_EQ(share_->SetCommEnableCmd(1200, &on), 0u);
  peer_.Expect(ev::Ev_MT_BLL_SetCommEnableCfg_Cmd).WithBodyCount(2).With(mtpbtest::U32(1200)).With(mtpbtest::Bool(true));
  peer_.ExpectNothingElse();
}

TEST_F(ShareSetItemsTest, RefusedArgumentsPostNothing) {
  TMTMainVideoPriorCfg_Api empty{};
  TMtCameraVidStd_Api badStd{};
  badStd.dwCameraVidStd = 9999;
  struct Case {
    const char* what;
    uint32_t result;
  } cases[] = {
      {"call protocol 99", share_->SetCallProtocolCfgCmd(99)},
      {"encryption type 99", share_->SetConfEncryptTypeCfgCmd(99)},
      {"display mode 99", share_->SetHDDispModeCfgCmd(99)},
      {"camera standard 9999", share_->SetInCameraVidStdCfgCmd(badStd)},
      {"empty priority list", share_->SetPriVidPriorCfgCmd(&empty)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, 1u) << c.what;
  bus_.RunUntilIdle();
  EXPECT_EQ(peer_.Pending(), 0u);
  // A member of the enumeration goes out.
  EXPECT_EQ(share_->SetCallProtocolCfgCmd(2), 0u);
  mt::TMTCallerProtocol sip;
  sip.set_protocol(mt::emsip);
  peer_.Expect(ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd).With(sip);
}

TEST_F(ShareSetItemsTest, PriorityListOverTwentyGoesOutEmpty) {
  TMTMainVideoPriorCfg_Api prior{};
  prior.byVideoPriorParamNum = 21;
  EXPECT_EQ(share_->SetPriVidPriorCfgCmd(&prior), 0u);
  peer_.Expect(ev::Ev_MT_BLL_SetPriVidPriorCfg_Cmd).WithBodyCount(1).With(mt::TMTMainVideoPriorCfg());
  prior.byVideoPriorParamNum = 2;
  prior.atVideoPriorParam[1] = {3, 4};
  EXPECT_EQ(share_->SetPriVidPriorCfgCmd(&prior), 0u);
  auto got = Body<mt::TMTMainVideoPriorCfg>(peer_.Expect(ev::Ev_MT_BLL_SetPriVidPriorCfg_Cmd), 0);
  ASSERT_EQ(got.video_prior_param_size(), 2);
  EXPECT_EQ(int(got.video_prior_param(1).video_format()), 3);
  EXPECT_EQ(int(got.video_prior_param(1).video_res()), 4);
}

TEST_F(ShareSetItemsTest, AFailedPostAnswersTheErrorCode) {
  // An instance nobody runs: the platform refuses the post.
  share_->SetSessionInfo(0, 0x6E0001, 0, 0x0F9F0001, nullptr, nullptr, 0);
  EXPECT_EQ(share_->SetMTUCfgCmd(1400), 10100010u);
}

TEST_F(ShareSetItemsTest, WithoutSessionInformationEverySetterAnswersOne) {
  ShareSetLocal fresh;
  EXPECT_EQ(fresh->SetMTUCfgCmd(1400), 1u);
  EXPECT_EQ(fresh->SetAnsCfgCmd(1), 1u);
  bus_.RunUntilIdle();
  EXPECT_EQ(peer_.Pending(), 0u);
}

TEST_F(ShareSetItemsTest, LogLinesShowTheValuesAndNeverThePassword) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/shareset.log", {{"MDL_MTAPI_BS", "mtapi"}, {"MDL_MTAPI_VC", "mtapi"}});
  TMtCSUAddr_Api csu{};
  std::strcpy(csu.achDomain, "gk.example");
  std::strcpy(csu.achNumber, "1234");
  csu.bIsEnable = 1;
  csu.dwIp = 0x0A01A8C0;  // 192.168.1.10 from the lowest byte
  csu.dwPort = 1719;
  EXPECT_EQ(share_->SetCSUCfgCmd(&csu), 0u);
  EXPECT_EQ(share_->SetAudVolOutCfgCmd(30, 0), 0u);
  EXPECT_EQ(share_->SetCameraLastPosCfgCmd({1, 11, 12, 3}), 0u);
  TMTFtpTelnetAccountInfo_Api account{};
  std::strcpy(account.achUsername, "admin");
  std::strcpy(account.achPassword, "Very$ecret");
  EXPECT_EQ(share_->SetTelnetFtpUserInfoCfgCmd(account), 0u);
  bus_.RunUntilIdle();
  log.Stop();
  const std::string text = log.Text();
  for (const char* line : {
           "[IMtDataShare::SetCSUCfgCmd] GK_Domain=gk.example, Number=1234, bUsed=1, gkip=192.168.1.10, gkport=1719",
           "[SetAudVolOutCfgCmd]dwVolOut=30,bSoft=0",
           "[IMtDataShare::SetCameraLastPosCfgCmd] buse=1 nType = 3, Pos: (11,12)",
           "[IMtDataShare::SetTelnetFtpUserInfoCfgCmd] achUserName=admin",
           "[IMtDataShare::SetTelnetFtpUserInfoCfgCmd] encoded lengths: name 8, password 16; name=YWRtaW4=",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(text.find("Very$ecret"), std::string::npos);
  EXPECT_EQ(text.find("VmVyeSRlY3JldA"), std::string::npos);  // nor its Base64 form
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(ShareSetItemsTest, EntryFunctionsOfAnUnknownSessionAnswerOne) {
  TMTIPQoS_Api qos{};
  TMTFtpTelnetAccountInfo_Api account{};
  EXPECT_EQ(ZrtMt_CFGSetMTUCfg(1400, 77), 1u);
  EXPECT_EQ(ZrtMt_CFGSetIPQoSCfg(&qos, 77), 1u);
  EXPECT_EQ(ZrtMt_CFGSetAudVolOutCfg(1, 1, 77), 1u);
  EXPECT_EQ(ZrtMt_CFGSetTelnetFtpUserInfoCfg(account, 77), 1u);
  EXPECT_EQ(ZrtMt_CFGOperaterSerial(77), 1u);
  EXPECT_EQ(ZrtMt_CFGCheckDataShare(77), 1u);
  bus_.RunUntilIdle();
  EXPECT_EQ(peer_.Pending(), 0u);
}

}  // namespace
