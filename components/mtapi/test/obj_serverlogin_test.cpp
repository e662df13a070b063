// The server-login member of a session's base function set through the real
// API of this process: notifications the gateway delivers become observer
// events, commands and entry functions post their messages to the access
// application.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/mtapi_cfgset.h"
#include "mtapi/mtapi_features.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtserverlogin.h"
#include "obj_fixture.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace obj_serverlogin_test {

using objtest::As;
using objtest::ObjEvent;

class ObjFixtureTest : public objtest::ObjApiTest {};

// The fixture itself on a member that is already there (the data share):
// a delivered notification with its payload, a command's posted message.
TEST_F(ObjFixtureTest, DeliversRecordsAndTakesWhatTheSessionPosts) {
  const objtest::NtfRow ntf[] = {
      {ev::Ev_MT_BLL_SetMTUCfg_Ntf, {{"mt.TU32", "value: 1400"}}, 1061,
       [](const objtest::ObjEvent& e) {
         EXPECT_EQ(objtest::U32Of(e.data1), 1400u);
         EXPECT_EQ(e.len1, 4u);
       }},
  };
  RunNtfRows(ntf);
  const objtest::CmdRow cmd[] = {
      {"mtu", [] { return ZrtMt_CFGSetMTUCfg(1400, 1); }, 0, ev::Ev_MT_BLL_SetMTUCfg_Cmd, {{"mt.TU32", "value: 1400"}}, 1, {}},
      {"mtu on no session", [] { return ZrtMt_CFGSetMTUCfg(1400, 2); }, 1, "", {}, -1, {}},
  };
  RunCmdRows(cmd);
}

class ObjServerLoginTest : public objtest::ObjApiTest {};

std::string SvrLoginRepeat(char c, size_t n) { return std::string(n, c); }

// A text-form list of n server addresses, entry i with port 1000 + i.
std::string SvrLoginAddrs(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    text += "server_addr { emType: emSUS Domain: \"s" + std::to_string(i) + ".example\" ipv4: " + std::to_string(100 + i) +
            " port: " + std::to_string(1000 + i) + " ipv6: \"fe80::" + std::to_string(i) + "\" } ";
  }
  return text;
}

void SvrLoginNoSecond(const ObjEvent& e) {
  EXPECT_FALSE(e.has2);
  EXPECT_EQ(e.len2, 0u);
}

// A platform-information record whose resource type is 5, as a sender
// outside the schema's enumeration puts it on the wire.
mt::TMtPlatformInfo SvrLoginResourceFive() {
  mt::TMtPlatformInfo base;
  base.set_version("5.1");
  base.set_ip(0x0100007F);
  mt::TMtPlatformInfo rec;
  EXPECT_TRUE(rec.ParseFromString(base.SerializeAsString() + std::string("\x20\x05", 2)));
  return rec;
}

TEST_F(ObjServerLoginTest, EveryNotificationOfTheMapWithItsEdges) {
  const std::string v40 = SvrLoginRepeat('v', 40);
  const std::string u60 = SvrLoginRepeat('u', 60);
  const objtest::NtfRow rows[] = {
      // the password change's result: the REST error record, six parameters give four
      {ev::Ev_MT_BLL_RestUpdatePassword_Rsp,
       {{"mt.TRestErrorInfo",
         "errorinfo: \"old password wrong\" errorid: 20001 apitype: emPlatformAPI nackeventid: 77 "
         "params: [11, 12, 13, 14, 15, 16]"}},
       1378,
       [](const ObjEvent& e) {
         auto r = As<TRestErrorInfo_Api>(e.data1);
         EXPECT_STREQ(r->achErrorinfo, "old password wrong");
         EXPECT_EQ(r->dwErrorid, 20001u);
         EXPECT_EQ(r->emApitype, 1);
         EXPECT_EQ(r->dwNackeventid, 77u);
         EXPECT_EQ(r->dwParamsNum, 4u);
         EXPECT_EQ(r->Params[0], 11u);
         EXPECT_EQ(r->Params[3], 14u);
         SvrLoginNoSecond(e);
       }},
      {ev::Ev_MT_BLL_RestUpdatePassword_Rsp, {}, 0, {}},
      {ev::Ev_MT_BLL_RestUpdatePassword_Rsp, {{"mt.TU32", "value: 1"}}, 0, {}},
      // the APS login result: error codes alone, platform part zero
      {ev::Ev_MT_BLL_ApsLoginResult_Ntf, {{"mt.TMtApsLoginErrcode", "is_sucess: true http_errcode: 200 aps_errcode: 0"}},
       1379,
       [](const ObjEvent& e) {
         auto c = As<TMtApsLoginErrcode_Api>(e.data1);
         EXPECT_EQ(c->bIsSucess, 1);
         EXPECT_EQ(c->dwHttpErrcode, 200u);
         EXPECT_EQ(c->dwApsErrcode, 0u);
         EXPECT_EQ(e.data2, std::vector<uint8_t>(sizeof(TPlatformInfo_Api), 0)) << "platform part all zero";
       }},
      // a TU32 second: its value is the platform address, the rest zero
      {ev::Ev_MT_BLL_ApsLoginResult_Ntf,
       {{"mt.TMtApsLoginErrcode", "is_sucess: false http_errcode: 401 aps_errcode: 30007"}, {"mt.TU32", "value: 167772161"}},
       1379,
       [](const ObjEvent& e) {
         auto c = As<TMtApsLoginErrcode_Api>(e.data1);
         EXPECT_EQ(c->bIsSucess, 0);
         EXPECT_EQ(c->dwHttpErrcode, 401u);
         EXPECT_EQ(c->dwApsErrcode, 30007u) << "copied unchanged";
         auto p = As<TPlatformInfo_Api>(e.data2);
         TPlatformInfo_Api want{};
         want.dwIp = 167772161u;
         EXPECT_EQ(std::memcmp(p.get(), &want, sizeof want), 0);
       }},
      // three bodies: the platform information from the third
      {ev::Ev_MT_BLL_ApsLoginResult_Ntf,
       {{"mt.TMtApsLoginErrcode", "is_sucess: true http_errcode: 200"},
        {"mt.TU32", "value: 5"},
        {"mt.TMtPlatformInfo", "version: \"6.0.1\" ip: 33554442 protocol: emHTTPS resource_type: emResourceType_LimitPR"}},
       1379,
       [](const ObjEvent& e) {
         auto p = As<TPlatformInfo_Api>(e.data2);
         EXPECT_STREQ(p->achVersion, "6.0.1");
         EXPECT_EQ(p->dwIp, 33554442u);
         EXPECT_EQ(p->emProtocol, 1);
         EXPECT_EQ(p->dwResourceType, 1);
       }},
      // the record second: converted, a 40-character version cut to 32
      {ev::Ev_MT_BLL_ApsLoginResult_Ntf,
       {{"mt.TMtApsLoginErrcode", "is_sucess: true"}, {"mt.TMtPlatformInfo", "version: \"" + v40 + "\" ip: 9"}},
       1379,
       [v40](const ObjEvent& e) {
         auto p = As<TPlatformInfo_Api>(e.data2);
         EXPECT_EQ(std::string(p->achVersion), v40.substr(0, 32));
         EXPECT_EQ(p->achVersion[32], 0);
         EXPECT_EQ(p->dwIp, 9u);
       }},
      // a second body of another type: the platform part stays zero
      {ev::Ev_MT_BLL_ApsLoginResult_Ntf,
       {{"mt.TMtApsLoginErrcode", "is_sucess: true"}, {"mt.TString", "value: \"10.0.0.1\""}},
       1379,
       [](const ObjEvent& e) { EXPECT_EQ(e.data2, std::vector<uint8_t>(sizeof(TPlatformInfo_Api), 0)); }},
      {ev::Ev_MT_BLL_ApsLoginResult_Ntf, {}, 0, {}},
      {ev::Ev_MT_BLL_ApsLoginResult_Ntf, {{"mt.TMtPlatformInfo", "version: \"6\""}}, 0, {}},
      // the agent's login and logout results
      {ev::Ev_MT_BLL_AgentLogInResult_Ntf, {{"mt.TNMSLogInResult", "login_ok: true reason: emNmsLogin_RepeatLogin"}}, 1404,
       [](const ObjEvent& e) {
         auto r = As<TNMSLogInResult_Api>(e.data1);
         EXPECT_EQ(r->bLoginOk, 1);
         EXPECT_EQ(r->emReason, 2u);
         SvrLoginNoSecond(e);
       }},
      {ev::Ev_MT_BLL_AgentLogInResult_Ntf, {}, 0, {}},
      {ev::Ev_MT_BLL_AgentLogOutResult_Ntf, {{"mt.TBOOL32", "value: true"}}, 1405,
       [](const ObjEvent& e) {
         EXPECT_EQ(objtest::U32Of(e.data1), 1u);
         SvrLoginNoSecond(e);
       }},
      {ev::Ev_MT_BLL_AgentLogOutResult_Ntf, {{"mt.TBOOL32", "value: false"}}, 1405,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), 0u); }},
      {ev::Ev_MT_BLL_AgentLogOutResult_Ntf, {}, 0, {}},
      // the platform API login: the user name only with error id 1000
      {ev::Ev_MT_BLL_RestPlatformAPILogin_Rsp,
       {{"mt.TRestErrorInfo", "errorid: 1000 apitype: emWeiboAPI"}, {"mt.TString", "value: \"alice\""}},
       1406,
       [](const ObjEvent& e) {
         EXPECT_EQ(As<TRestErrorInfo_Api>(e.data1)->dwErrorid, 1000u);
         ASSERT_EQ(e.len2, 49u);
         EXPECT_STREQ(reinterpret_cast<const char*>(e.data2.data()), "alice");
       }},
      {ev::Ev_MT_BLL_RestPlatformAPILogin_Rsp,
       {{"mt.TRestErrorInfo", "errorid: 1000"}, {"mt.TString", "value: \"" + u60 + "\""}},
       1406,
       [u60](const ObjEvent& e) {
         ASSERT_EQ(e.len2, 49u);
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.data2.data())), u60.substr(0, 48));
       }},
      {ev::Ev_MT_BLL_RestPlatformAPILogin_Rsp,
       {{"mt.TRestErrorInfo", "errorid: 999 errorinfo: \"refused\""}, {"mt.TString", "value: \"alice\""}},
       1406,
       [](const ObjEvent& e) {
         auto r = As<TRestErrorInfo_Api>(e.data1);
         EXPECT_EQ(r->dwErrorid, 999u);
         EXPECT_STREQ(r->achErrorinfo, "refused");
         EXPECT_EQ(e.data2, std::vector<uint8_t>(49, 0)) << "no user name without success";
       }},
      {ev::Ev_MT_BLL_RestPlatformAPILogin_Rsp, {{"mt.TRestErrorInfo", "errorid: 1000"}}, 1406,
       [](const ObjEvent& e) { EXPECT_EQ(e.data2, std::vector<uint8_t>(49, 0)); }},
      {ev::Ev_MT_BLL_RestPlatformAPILogin_Rsp, {}, 0, {}},
      // the server addresses: 40 give 32, in order
      {ev::Ev_MT_BLL_SrvAddrsChanged_Ntf, {{"mt.TMTServerAddrs", SvrLoginAddrs(40)}}, 1698,
       [](const ObjEvent& e) {
         auto a = As<TServerAddrs_Api>(e.data1);
         EXPECT_EQ(a->dwServerAddrNum, 32u);
         EXPECT_EQ(a->atServerAddr[0].emType, 2);
         EXPECT_STREQ(a->atServerAddr[0].achDomain, "s0.example");
         EXPECT_EQ(a->atServerAddr[0].dwIpv4, 100u);
         EXPECT_EQ(a->atServerAddr[0].dwPort, 1000u);
         EXPECT_STREQ(a->atServerAddr[0].achIpv6, "fe80::0");
         EXPECT_STREQ(a->atServerAddr[31].achDomain, "s31.example");
         EXPECT_EQ(a->atServerAddr[31].dwPort, 1031u);
         SvrLoginNoSecond(e);
       }},
      {ev::Ev_MT_BLL_SrvAddrsChanged_Ntf, {{"mt.TMTServerAddrs", SvrLoginAddrs(2)}}, 1698,
       [](const ObjEvent& e) {
         auto a = As<TServerAddrs_Api>(e.data1);
         EXPECT_EQ(a->dwServerAddrNum, 2u);
         EXPECT_EQ(a->atServerAddr[2].dwPort, 0u) << "places past the count stay zero";
       }},
      {ev::Ev_MT_BLL_SrvAddrsChanged_Ntf, {{"mt.TU32", "value: 3"}}, 0, {}},
      // the platform information asked for
      {ev::Ev_MT_BLL_GetAPSPlatformInfo_Rsp,
       {{"mt.TMtPlatformInfo", "version: \"" + v40 + "\" ip: 16777343 protocol: emHTTP resource_type: emResourceType_None"}},
       1612,
       [v40](const ObjEvent& e) {
         auto p = As<TPlatformInfo_Api>(e.data1);
         EXPECT_EQ(std::string(p->achVersion), v40.substr(0, 32));
         EXPECT_EQ(p->dwIp, 16777343u);
         EXPECT_EQ(p->emProtocol, 0);
         EXPECT_EQ(p->dwResourceType, 2);
         SvrLoginNoSecond(e);
       }},
      {ev::Ev_MT_BLL_GetAPSPlatformInfo_Rsp, {{"mt.TMtApsLoginErrcode", "is_sucess: true"}}, 0, {}},
      {ev::Ev_MT_BLL_GetAPSPlatformInfo_Rsp, {}, 0, {}},
  };
  RunNtfRows(rows);
}

// A resource type outside the enumeration (5) arrives as 2, in both events
// that carry the platform information.
TEST_F(ObjServerLoginTest, AResourceTypeOfFiveArrivesAsTwo) {
  const mt::TMtPlatformInfo five = SvrLoginResourceFive();
  ASSERT_FALSE(five.has_resource_type()) << "the schema keeps 5 as an unknown field";
  mt::TMtApsLoginErrcode ok;
  ok.set_is_sucess(true);
  mt::TU32 ip;
  ip.set_value(1);
  DeliverMsg(MtMakeMsg(ev::Ev_MT_BLL_ApsLoginResult_Ntf, {&ok, &ip, &five}));
  DeliverMsg(MtMakeMsg(ev::Ev_MT_BLL_GetAPSPlatformInfo_Rsp, {&five}));
  const auto login = EventsOf(1379);
  const auto info = EventsOf(1612);
  ASSERT_EQ(login.size(), 1u);
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(As<TPlatformInfo_Api>(login[0].data2)->dwResourceType, 2);
  EXPECT_EQ(As<TPlatformInfo_Api>(login[0].data2)->dwIp, 0x0100007Fu);
  EXPECT_EQ(As<TPlatformInfo_Api>(info[0].data1)->dwResourceType, 2);
  EXPECT_STREQ(As<TPlatformInfo_Api>(info[0].data1)->achVersion, "5.1");
}

TMtSvrListFromSDK_Api SvrLoginList(std::initializer_list<int32_t> types, uint8_t count) {
  TMtSvrListFromSDK_Api l{};
  int i = 0;
  for (int32_t t : types) l.ServerList[i++] = t;
  l.byServerListCount = count;
  return l;
}

void SvrLoginServerCount(const CMtMsg& m, int n) {
  const auto* r = m.GetBody<mt::TMtSvrListFromSDK>(0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->server_list_size(), n);
}

// A protocol (7) and a resource type (5) that the schema's enumerations
// lack: the protocol is copied as it came, the resource type becomes 2.
TEST_F(ObjServerLoginTest, AProtocolOutsideTheEnumerationIsCopied) {
  mt::TMtPlatformInfo base;
  base.set_version("5.2");
  mt::TMtPlatformInfo rec;
  ASSERT_TRUE(rec.ParseFromString(base.SerializeAsString() + std::string("\x18\x07\x20\x05", 4)));
  ASSERT_FALSE(rec.has_protocol());
  mt::TMtApsLoginErrcode ok;
  ok.set_is_sucess(true);
  DeliverMsg(MtMakeMsg(ev::Ev_MT_BLL_ApsLoginResult_Ntf, {&ok, &rec}));
  DeliverMsg(MtMakeMsg(ev::Ev_MT_BLL_GetAPSPlatformInfo_Rsp, {&rec}));
  const auto login = EventsOf(1379);
  const auto info = EventsOf(1612);
  ASSERT_EQ(login.size(), 1u);
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(As<TPlatformInfo_Api>(login[0].data2)->emProtocol, 7);
  EXPECT_EQ(As<TPlatformInfo_Api>(login[0].data2)->dwResourceType, 2);
  EXPECT_EQ(As<TPlatformInfo_Api>(info[0].data1)->emProtocol, 7);
  EXPECT_EQ(As<TPlatformInfo_Api>(info[0].data1)->dwResourceType, 2);
}

// The handlers' log lines, byte for byte, through the real object.
TEST_F(ObjServerLoginTest, HandlersLogTheirLines) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "obj_serverlogin_ntf_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  const mtbustest::Body code{"mt.TMtApsLoginErrcode", "is_sucess: true http_errcode: 200"};
  Deliver(ev::Ev_MT_BLL_ApsLoginResult_Ntf, {code});
  Deliver(ev::Ev_MT_BLL_ApsLoginResult_Ntf, {code, {"mt.TBOOL32", "value: true"}});
  Deliver(ev::Ev_MT_BLL_ApsLoginResult_Ntf,
          {code, {"mt.TU32", "value: 5"}, {"mt.TMtPlatformInfo", "version: \"6.0.1\" ip: 33554442 protocol: emHTTPS"}});
  Deliver(ev::Ev_MT_BLL_RestPlatformAPILogin_Rsp,
          {{"mt.TRestErrorInfo", "errorid: 1000"}, {"mt.TString", "value: \"carol\""}});
  Deliver(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf,
          {{"mt.TMTServerAddrs", "server_addr { emType: emSUS Domain: \"s0.example\" port: 1000 }"}});
  Deliver(ev::Ev_MT_BLL_GetAPSPlatformInfo_Rsp, {{"mt.TMtPlatformInfo", "version: \"6.0.1\""}});
  std::initializer_list<int32_t> many = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(ZrtMt_LoginCmd(1, SvrLoginList(many, 20)), 0u);
  log.Stop();
  EXPECT_EQ(EventsOf(1379).size(), 3u);
  EXPECT_EQ(EventsOf(1406).size(), 1u);
  EXPECT_EQ(EventsOf(1698).size(), 1u);
  EXPECT_EQ(EventsOf(1612).size(), 1u);
  const std::string text = log.Text();
  for (const std::string line : {
           "[CMtServerLogin::OnApsLoginResultNtf] ",
           "[CMtServerLogin::OnApsLoginResultNtf] ptData is null",
           "[CMtServerLogin::OnApsLoginResultNtf] recv...dwIP[0]ver[]\n",
           "[CMtServerLogin::OnApsLoginResultNtf] typename[mt.TBOOL32]",
           "[CMtServerLogin::OnApsLoginResultNtf] recv...dwIP[33554442]ver[6.0.1]\n",
           "[CMtServerLogin::OnLoginPlatformAPIRsp] errorId=1000 ",
           "[CMtServerLogin::OnSrvAddrsChangedNtf] mt::TMTServerAddrs [server_addr { emType: emSUS Domain: \"s0.example\" "
           "port: 1000 } ]",  // the record's one-line text form ends in a space
           "[CMtServerLogin::OnGetAPSPlatformInfoRsp]",
           "[CMtServerLogin::LoginCmd] count 20 over 17, the first 17 are sent",
       }) {
    EXPECT_TRUE(objtest::HasLogRecord(text, line)) << line << "\n" << text;
  }
  EXPECT_EQ(log.Errors(), "");
}

// The password change's struct is 129, 33 and 33 bytes wide; a caller that
// fills a place to its last byte has its text cut before it (a 40-character
// old password arrives as its first 32).
TEST_F(ObjServerLoginTest, PasswordChangeTakesTheStructsWidths) {
  static_assert(sizeof(TModifyPwd_Api::achUsername) == 129);
  static_assert(sizeof(TModifyPwd_Api::achOldpwd) == 33);
  static_assert(sizeof(TModifyPwd_Api::achNewpwd) == 33);
  const std::string old40 = "Old-" + SvrLoginRepeat('o', 36);
  const std::string user140 = SvrLoginRepeat('u', 140);
  TModifyPwd_Api pwd{};
  std::memcpy(pwd.achUsername, user140.data(), sizeof pwd.achUsername);
  std::memcpy(pwd.achOldpwd, old40.data(), sizeof pwd.achOldpwd);
  std::memcpy(pwd.achNewpwd, "new-Secret-45", 14);
  const objtest::CmdRow rows[] = {
      {"old password of 40 cut to 32", [pwd] { return ZrtMt_UpdatePasswordReq(1, pwd); }, 0,
       ev::Ev_MT_BLL_RestUpdatePassword_Req,
       {{"mt.TModifyPwd", "username: \"" + user140.substr(0, 128) + "\" oldpwd: \"" + old40.substr(0, 32) +
                              "\" newpwd: \"new-Secret-45\""}},
       1,
       [](const CMtMsg& m) {
         const auto* r = m.GetBody<mt::TModifyPwd>(0);
         ASSERT_NE(r, nullptr);
         EXPECT_EQ(r->oldpwd().size(), 32u);
         EXPECT_EQ(r->username().size(), 128u);
       }},
  };
  RunCmdRows(rows);
}

TEST_F(ObjServerLoginTest, CommandsAndEntryFunctionsPostTheirMessages) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "obj_serverlogin_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  TMtApsLoginParam_Api aps{};
  std::strcpy(aps.achUsername, "alice");
  std::strcpy(aps.achPassword, "aps-Secret-41");
  std::strcpy(aps.achSoftwareVer, "7.0.1");
  std::strcpy(aps.achModelName, "OrbDesk");
  std::strcpy(aps.achOemInfo, "oem");
  std::strcpy(aps.achMd5password, "0123456789abcdef0123456789abcdef");
  aps.bIsanonymous = 3;
  TMtNMSAddr_Api nms{};
  nms.dwIp = 0x0A0A0A0A;
  std::strcpy(nms.achDomain, "nms.example");
  nms.dwPort = 8080;
  std::strcpy(nms.achIpv6, "fe80::1");
  TModifyPwd_Api pwd{};
  std::strcpy(pwd.achUsername, "alice");
  std::strcpy(pwd.achOldpwd, "old-Secret-42");
  std::strcpy(pwd.achNewpwd, "new-Secret-43");
  TMTWeiboLogin_Api weibo{};
  std::strcpy(weibo.achUsername, "bob");
  std::strcpy(weibo.achPassword, "web-Secret-44");
  std::initializer_list<int32_t> many = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

  const objtest::CmdRow rows[] = {
      {"server list, an entry that is no server type left out",
       [] { return ZrtMt_LoginCmd(1, SvrLoginList({0, 2, 99, 3}, 4)); }, 0, ev::Ev_MT_BLL_Login_Cmd,
       {{"mt.TMtSvrListFromSDK", "server_list: [emAPS, emSUS, emNMS]"}}, 1,
       [](const CMtMsg& m) { SvrLoginServerCount(m, 3); }},
      {"server list, a count over 17 clipped to 17",
       [many] { return ZrtMt_LoginCmd(1, SvrLoginList(many, 20)); }, 0, ev::Ev_MT_BLL_Login_Cmd,
       {{"mt.TMtSvrListFromSDK",
         "server_list: [emAPS, emXNU, emSUS, emNMS, emNTS, emSIP, emNonH323, emStdH323, emNTP, emVOD, emNiMeeting, "
         "emNiPlatform, emVRS, emDCS, emNS, emKIS, emWebRtc]"}},
       1,
       [](const CMtMsg& m) { SvrLoginServerCount(m, 17); }},
      {"server list, the end marker 18 left out", [] { return ZrtMt_LoginCmd(1, SvrLoginList({18, 1}, 2)); }, 0,
       ev::Ev_MT_BLL_Login_Cmd, {{"mt.TMtSvrListFromSDK", "server_list: [emXNU]"}}, 1,
       [](const CMtMsg& m) { SvrLoginServerCount(m, 1); }},
      {"server list, count 0", [] { return ZrtMt_LoginCmd(1, SvrLoginList({}, 0)); }, 0, ev::Ev_MT_BLL_Login_Cmd,
       {{"mt.TMtSvrListFromSDK", ""}}, 1, [](const CMtMsg& m) { SvrLoginServerCount(m, 0); }},
      {"APS login, all seven fields", [aps] { return ZrtMt_LoginApsSvrCmd(1, aps); }, 0, ev::Ev_MT_BLL_LoginApsSvr_Cmd,
       {{"mt.TMtApsLoginParam",
         "username: \"alice\" password: \"aps-Secret-41\" software_ver: \"7.0.1\" model_name: \"OrbDesk\" "
         "oem_info: \"oem\" md5password: \"0123456789abcdef0123456789abcdef\" isanonymous: true"}},
       1,
       [](const CMtMsg& m) {
         const auto* r = m.GetBody<mt::TMtApsLoginParam>(0);
         ASSERT_NE(r, nullptr);
         EXPECT_TRUE(r->has_isanonymous() && r->has_md5password() && r->has_oem_info());
       }},
      {"network-management server, all four fields", [nms] { return ZrtMt_SetNMSCfgCmd(1, nms); }, 0,
       ev::Ev_MT_BLL_SetNMSCfg_Cmd,
       {{"mt.TMtNMSAddr", "domain: \"nms.example\" ip: 168430090 port: 8080 ipv6: \"fe80::1\""}}, 1, {}},
      {"agent logout", [] { return ZrtMt_AgentLogOutCmd(1); }, 0, ev::Ev_MT_BLL_AgentLogOut_Cmd, {}, 0, {}},
      {"APS logout", [] { return ZrtMt_LogoutApsSvrCmd(1); }, 0, ev::Ev_MT_BLL_LogoutApsSvr_Cmd, {}, 0, {}},
      {"password change: the struct's three texts", [pwd] { return ZrtMt_UpdatePasswordReq(1, pwd); }, 0,
       ev::Ev_MT_BLL_RestUpdatePassword_Req,
       {{"mt.TModifyPwd", "username: \"alice\" oldpwd: \"old-Secret-42\" newpwd: \"new-Secret-43\""}}, 1, {}},
      {"platform API login", [&weibo] { return ZrtMt_LoginPlatformAPIReq(&weibo, 1); }, 0,
       ev::Ev_MT_BLL_RestPlatformAPILogin_Req, {{"mt.TMTWeiboLogin", "username: \"bob\" password: \"web-Secret-44\""}}, 1, {}},
      {"platform API logout", [] { return ZrtMt_LogoutPlatformAPICmd(1); }, 0, ev::Ev_MT_BLL_RestPlatformAPILogOut_Cmd,
       {}, 0, {}},
      {"platform information", [] { return ZrtMt_GetAPSPlatformInfoReq(1); }, 0, ev::Ev_MT_BLL_GetAPSPlatformInfo_Req, {},
       0, {}},
  };
  RunCmdRows(rows);
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtServerLogin::LoginPlatformAPIReq]  username() = bob"), std::string::npos);
  EXPECT_NE(text.find("[CMtServerLogin::GetAPSPlatformInfoReq]"), std::string::npos);
  EXPECT_NE(text.find("[CMtServerLogin::LoginCmd] entry 2: 99 is no server type"), std::string::npos);
  EXPECT_NE(text.find("[CMtServerLogin::LoginCmd] entry 0: 18 is no server type, left out"), std::string::npos);
  for (const char* secret : {"aps-Secret-41", "0123456789abcdef0123456789abcdef", "old-Secret-42", "new-Secret-43",
                             "web-Secret-44"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << "a secret in the log";
  }
  EXPECT_EQ(log.Errors(), "");
}

// Every entry function on a session that does not exist: 1, nothing posted.
TEST_F(ObjServerLoginTest, EntryFunctionsOnAnUnknownSessionCallNothing) {
  TMTWeiboLogin_Api weibo{};
  const objtest::CmdRow rows[] = {
      {"login", [] { return ZrtMt_LoginCmd(7, SvrLoginList({0}, 1)); }, 1, "", {}, -1, {}},
      {"password", [] { return ZrtMt_UpdatePasswordReq(7, TModifyPwd_Api{}); }, 1, "", {}, -1, {}},
      {"aps login", [] { return ZrtMt_LoginApsSvrCmd(7, TMtApsLoginParam_Api{}); }, 1, "", {}, -1, {}},
      {"nms", [] { return ZrtMt_SetNMSCfgCmd(7, TMtNMSAddr_Api{}); }, 1, "", {}, -1, {}},
      {"agent logout", [] { return ZrtMt_AgentLogOutCmd(7); }, 1, "", {}, -1, {}},
      {"aps logout", [] { return ZrtMt_LogoutApsSvrCmd(7); }, 1, "", {}, -1, {}},
      {"platform login", [&weibo] { return ZrtMt_LoginPlatformAPIReq(&weibo, 7); }, 1, "", {}, -1, {}},
      {"platform logout", [] { return ZrtMt_LogoutPlatformAPICmd(7); }, 1, "", {}, -1, {}},
      {"platform info", [] { return ZrtMt_GetAPSPlatformInfoReq(7); }, 1, "", {}, -1, {}},
  };
  RunCmdRows(rows);
}

// The object answers its own and the root interface, nothing else.
TEST_F(ObjServerLoginTest, AnswersItsInterfaces) {
  auto* o = Object<IMtServerLogin>(IID_IMtServerLogin);
  ASSERT_NE(o, nullptr);
  void* p = nullptr;
  EXPECT_EQ(o->QueryInterface(IID_IMtAgent, &p, 0), 1u);
  EXPECT_EQ(p, nullptr);
  // A call through the interface as a client of the set makes it.
  EXPECT_EQ(o->LogoutApsSvrCmd(), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_LogoutApsSvr_Cmd, {}, 0));
}

}  // namespace obj_serverlogin_test
