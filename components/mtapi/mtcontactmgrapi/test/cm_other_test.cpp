// The other-contact object on the real API: every entry function with the
// request and body it posts, the refusals, the account and password records
// that no log line carries, every answer with the one event the observer
// gets (the three shared list handlers and the paged monitor answers by
// name, finals without data), the same answers without the bodies they need
// (no event), the cut version texts and lists.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cm_fixture.h"
#include "mtapi/apistruct_structbase.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtapi/mtapi_cm.h"
#include "mtcm_ids.h"
#include "mtcm_objref.h"
#include "mtcm_post.h"
#include "mtcmothercontact.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structim.pb.h"

namespace cm_other {

using mtbustest::Body;
using cmtest::U;
using cmtest::Text;
using objtest::As;
using objtest::ObjEvent;
using objtest::Put;
using objtest::Zeroed;

constexpr uint32_t kSid = 1;

class CmOtherTest : public cmtest::CmApiTest {};

Body Ok() { return {"mt.TRestErrorInfo", "errorid: 1000"}; }
Body Failed() { return {"mt.TRestErrorInfo", "errorid: 20011 errorinfo: \"refused\""}; }
Body Groups(int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += " monitorgroup { id: \"g" + std::to_string(i) + "\" groupname: \"group" + std::to_string(i) +
           "\" newgroup: \"x\" }";
  return {"mt.TMTMonitorGroups", out};
}
Body Devices(int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += " m_atMonitorDevice { id: \"d" + std::to_string(i) + "\" e164: \"7" + std::to_string(i) + "\" }";
  return {"mt.TMTMonitorDevices", out};
}

void ExpectError(const ObjEvent& e, uint32_t errorId) {
  ASSERT_EQ(e.data1.size(), 292u);
  EXPECT_EQ(As<TRestErrorInfo_Api>(e.data1)->dwErrorid, errorId);
}
void ExpectErrorOnly(const ObjEvent& e) {
  ExpectError(e, 1000);
  EXPECT_TRUE(e.data2.empty());
}
void ExpectFinal(const ObjEvent& e) {
  EXPECT_TRUE(e.data1.empty()) << "no first part either";
  EXPECT_TRUE(e.data2.empty());
}
auto GroupsOf(uint32_t n, const char* lastId) {
  return [n, lastId](const ObjEvent& e) {
    ExpectError(e, 1000);
    auto g = As<TMTMonitorGroups_Api>(e.data2);
    EXPECT_EQ(g->dwMonitorgroupNum, n);
    EXPECT_EQ(g->atMonitorgroup[n - 1].achId, std::string(lastId));
  };
}
auto DevicesOf(uint32_t n, const char* lastId) {
  return [n, lastId](const ObjEvent& e) {
    ExpectError(e, 1000);
    auto d = As<TMTMonitorDevices_Api>(e.data2);
    EXPECT_EQ(d->dwMonitorDeviceNum, n);
    EXPECT_EQ(d->atMonitorDevice[n - 1].achId, std::string(lastId));
  };
}

// ---- requests ------------------------------------------------------------------------

TEST_F(CmOtherTest, EveryEntryPostsItsRequestWithItsBody) {
  auto account = Zeroed<TMTAccountManagerSystem_Api>();
  Put(account->achUsername, "alice");
  Put(account->achName, "Alice");
  account->dwContextid = 4;
  const uint32_t group = 31;
  const objtest::CmdRow rows[] = {
      {"account info", [&] { return ZrtMt_GetAccountInfoReq(account.get(), kSid); }, 0,
       ev::Ev_MT_BLL_RestGetAccountInfo_Req,
       {{"mt.TMTAccountManagerSystem", "username: \"alice\" name: \"Alice\" contextid: 4"}}, 1},
      {"account update", [&] { return ZrtMt_UpdateAccountInfoReq(account.get(), kSid); }, 0,
       ev::Ev_MT_BLL_RestUpdateAccountInfo_Req, {{"mt.TMTAccountManagerSystem", "username: \"alice\""}}, 1},
      {"password by mail", [] { return ZrtMt_PassWordByMailReq("a@example.org", kSid); }, 0,
       ev::Ev_MT_BLL_RestPassWordByMail_Req, {Text("a@example.org")}, 1},
      {"other system's version", [] { return ZrtMt_GetThirdPartyTerminalSysVerReq(kSid); }, 0,
       ev::Ev_MT_BLL_RestGetThirdPartyTerminalSysVer_Req, {}, 0},
      {"all terminals", [] { return ZrtMt_GetAllThirdPartyTerminalsReq(kSid); }, 0,
       ev::Ev_MT_BLL_RestGetAllThirdPartyTerminals_Req, {}, 0},
      {"terminal groups", [] { return ZrtMt_GetThirdPartyTerminalGroupsReq(kSid); }, 0,
       ev::Ev_MT_BLL_RestGetThirdPartyTerminalGroups_Req, {}, 0},
      {"terminals of a group: the value", [&] { return ZrtMt_GetThirdPartyTerminalsInGroupReq(&group, kSid); }, 0,
       ev::Ev_MT_BLL_RestGetThirdPartyTerminalsInGroup_Req, {U(31)}, 1},
      {"monitor group version", [] { return ZrtMt_GetMonitorGroupVersionReq(kSid); }, 0,
       ev::Ev_MT_BLL_RestGetMonitorGroupVersion_Req, {}, 0},
      {"all monitors", [] { return ZrtMt_GetAllMonitorsReq(kSid); }, 0, ev::Ev_MT_BLL_RestGetAllMonitors_Req, {}, 0},
      {"monitor groups", [] { return ZrtMt_GetMonitorGroupsReq(kSid); }, 0, ev::Ev_MT_BLL_RestGetMonitorGroups_Req,
       {}, 0},
      {"monitors of a group", [] { return ZrtMt_GetMonitorInGroupReq(kSid); }, 0,
       ev::Ev_MT_BLL_RestGetMonitorInGroup_Req, {}, 0},
      {"without an account record", [] { return ZrtMt_GetAccountInfoReq(nullptr, kSid); }, 1, ""},
      {"update without a record", [] { return ZrtMt_UpdateAccountInfoReq(nullptr, kSid); }, 1, ""},
      {"password change without a record", [] { return ZrtMt_RestUpdatePasswordReq(nullptr, kSid); }, 1, ""},
      {"mail without a text", [] { return ZrtMt_PassWordByMailReq(nullptr, kSid); }, 1, ""},
      {"group without its number", [] { return ZrtMt_GetThirdPartyTerminalsInGroupReq(nullptr, kSid); }, 1, ""},
      {"unknown session", [] { return ZrtMt_GetAllMonitorsReq(5); }, 1, ""},
      {"account of an unknown session", [&] { return ZrtMt_GetAccountInfoReq(account.get(), 5); }, 1, ""},
  };
  RunCmdRows(rows);
}

// The password change posts the three texts in its body; no line of the
// package's log carries a password, nor the account record's.
TEST_F(CmOtherTest, ThePasswordAndTheAccountsPasswordTravelInTheBodyOnlyAndAreNeverLogged) {
  constexpr char kOld[] = "Old-secret-7171";
  constexpr char kNew[] = "New-secret-8282";
  constexpr char kAccountPwd[] = "Acct-secret-9393";
  auto pwd = Zeroed<TModifyPwd_Api>();
  Put(pwd->achUsername, "alice");
  Put(pwd->achOldpwd, kOld);
  Put(pwd->achNewpwd, kNew);
  auto account = Zeroed<TMTAccountManagerSystem_Api>();
  Put(account->achUsername, "alice");
  Put(account->achPassword, kAccountPwd);
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "cm_pwd_log.txt", {{"MDL_MTAPI_CM", "mtapi_cm"}},
                                 [this] { bus_.RunUntilIdle(); });
  ASSERT_EQ(ZrtMt_RestUpdatePasswordReq(pwd.get(), kSid), 0u);
  ASSERT_EQ(ZrtMt_UpdateAccountInfoReq(account.get(), kSid), 0u);
  ASSERT_EQ(ZrtMt_GetAccountInfoReq(account.get(), kSid), 0u);
  Deliver(ev::Ev_MT_BLL_RestUpdatePassword_Rsp, {Ok()});
  log.Stop();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestUpdatePassword_Req,
                           {{"mt.TModifyPwd", std::string("username: 'alice' oldpwd: '") + kOld + "' newpwd: '" + kNew +
                                                  "'"}},
                           1));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestUpdateAccountInfo_Req,
                           {{"mt.TMTAccountManagerSystem", std::string("password: '") + kAccountPwd + "'"}}, 1));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetAccountInfo_Req,
                           {{"mt.TMTAccountManagerSystem", std::string("password: '") + kAccountPwd + "'"}}, 1));
  ExpectNothingPosted();
  // The answer is the other-contact object's 6093 (and the base package's
  // server-login event of the same answer).
  const auto answered = EventsOf(6093);
  ASSERT_EQ(answered.size(), 1u);
  ExpectErrorOnly(answered[0]);
  EXPECT_EQ(EventsOf(1378).size(), 1u);
  const std::string text = log.Text();
  for (const char* secret : {kOld, kNew, kAccountPwd}) EXPECT_EQ(text.find(secret), std::string::npos) << text;
  // The caller's records stay as they were.
  EXPECT_EQ(std::string(pwd->achNewpwd), kNew);
  EXPECT_EQ(std::string(account->achPassword), kAccountPwd);
  EXPECT_EQ(log.Errors(), "");
}

// The password's post leaves no copy behind: the record it converted and
// the message's copy are wiped once the message is posted.
TEST_F(CmOtherTest, ThePasswordRecordAndTheMessagesCopyAreWipedAfterThePost) {
  constexpr char kPwd[] = "Wiped-secret-4545";
  MtCmObjRef<IMtOtherContact> other(kSid, IID_IMtOtherContact);
  ASSERT_TRUE(other);
  mt::TModifyPwd rec;
  rec.set_username("alice");
  rec.set_newpwd(kPwd);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_RestUpdatePassword_Req);
  ASSERT_EQ(CmPostWiped(*other.get(), msg, rec), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestUpdatePassword_Req, {{"mt.TModifyPwd", std::string("newpwd: '") + kPwd + "'"}},
                           1))
      << "the password went out";
  EXPECT_EQ(rec.newpwd(), std::string(sizeof kPwd - 1, '\0'));
  EXPECT_EQ(rec.username(), std::string(5, '\0'));
  const auto* copy = msg.GetBody<mt::TModifyPwd>(0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->newpwd(), std::string(sizeof kPwd - 1, '\0'));
}

// ---- answers ------------------------------------------------------------------------

TEST_F(CmOtherTest, EveryAnswerGivesItsEvent) {
  const std::string version40(40, 'v');
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_RestGetAccountInfo_Rsp,
       {Ok(), {"mt.TMTWbParse_Quor_EntUser", "jid: \"alice@q\" e164: \"1234\""}}, 6091,
       [](const ObjEvent& e) {
         ExpectError(e, 1000);
         ASSERT_EQ(e.data2.size(), 10960u);
         auto u = As<TMTWbParse_Quor_EntUser_Api>(e.data2);
         EXPECT_EQ(u->achJid, std::string("alice@q"));
         EXPECT_EQ(u->achE164, std::string("1234"));
       }},
      // Failed: an all-zero user record even when one is present.
      {ev::Ev_MT_BLL_RestGetAccountInfo_Rsp, {Failed(), {"mt.TMTWbParse_Quor_EntUser", "jid: \"alice@q\""}}, 6091,
       [](const ObjEvent& e) {
         ExpectError(e, 20011);
         ASSERT_EQ(e.data2.size(), 10960u);
         EXPECT_TRUE(objtest::AllZero(e.data2));
       }},
      {ev::Ev_MT_BLL_RestUpdateAccountInfo_Rsp, {Ok(), U(77)}, 6092,
       [](const ObjEvent& e) {
         ExpectError(e, 1000);
         EXPECT_EQ(objtest::U32Of(e.data2), 77u);
       }},
      {ev::Ev_MT_BLL_RestUpdateAccountInfo_Rsp, {Failed(), U(77)}, 6092,
       [](const ObjEvent& e) {
         ExpectError(e, 20011);
         EXPECT_EQ(objtest::U32Of(e.data2), 0u) << "0 without success";
       }},
      {ev::Ev_MT_BLL_RestPassWordByMail_Rsp, {Ok()}, 6094, ExpectErrorOnly},
      {ev::Ev_MT_BLL_RestGetThirdPartyTerminalSysVer_Rsp, {Ok(), Text(version40)}, 6095,
       [](const ObjEvent& e) {
         ExpectError(e, 1000);
         ASSERT_EQ(e.data2.size(), 33u);
         EXPECT_EQ(std::string(As<TMTVersion_Api>(e.data2)->achVersion), std::string(32, 'v')) << "40 give 32";
       }},
      {ev::Ev_MT_BLL_RestGetAllThirdPartyGroupsInfo_Rsp, {Ok(), Groups(2)}, 6096, GroupsOf(2, "g1")},
      {ev::Ev_MT_BLL_RestGetAllThirdPartyDeviceInfo_Rsp, {Ok(), Devices(3)}, 6097, DevicesOf(3, "d2")},
      {ev::Ev_MT_BLL_RestGetAllThirdPartyTerminals_Rsp, {Ok()}, 6098, ExpectErrorOnly},
      {ev::Ev_MT_BLL_RestGetThirdPartyGroupsOnly_Rsp, {Ok(), Groups(1)}, 6099, GroupsOf(1, "g0")},
      {ev::Ev_MT_BLL_RestGetThirdPartyTerminalGroups_Rsp, {Ok()}, 6100, ExpectErrorOnly},
      {ev::Ev_MT_BLL_RestGetThirdPartyDeviceOnly_Rsp, {Ok(), Devices(1)}, 6101, DevicesOf(1, "d0")},
      {ev::Ev_MT_BLL_RestGetThirdPartyTerminalsInGroup_Rsp, {Ok()}, 6102, ExpectErrorOnly},
      {ev::Ev_MT_BLL_RestGetMonitorGroupVersion_Rsp, {Ok(), Text("mg-3")}, 6103,
       [](const ObjEvent& e) {
         ExpectError(e, 1000);
         EXPECT_EQ(std::string(As<TMTVersion_Api>(e.data2)->achVersion), "mg-3");
       }},
      {ev::Ev_MT_BLL_RestGetAllMonitors_Rsp, {Ok()}, 6104, ExpectErrorOnly},
      {ev::Ev_MT_BLL_RestGetMonitorGroups_Rsp, {Ok(), Groups(25)}, 6105, GroupsOf(20, "g19")},
      {ev::Ev_MT_BLL_RestGetMonitorGroups_Fin_Rsp, {}, 6106, ExpectFinal},
      {ev::Ev_MT_BLL_RestGetMonitorInGroup_Rsp, {Ok(), Devices(12)}, 6107, DevicesOf(10, "d9")},
      {ev::Ev_MT_BLL_RestGetMonitorInGroup_Fin_Rsp, {}, 6108, ExpectFinal},
      {ev::Ev_MT_BLL_RestUserTokenExpired_Ntf, {Failed()}, 6109,
       [](const ObjEvent& e) {
         ExpectError(e, 20011);
         EXPECT_EQ(As<TRestErrorInfo_Api>(e.data1)->achErrorinfo, std::string("refused"));
         EXPECT_TRUE(e.data2.empty());
       }},
      {ev::Ev_MT_BLL_RestUserSessionExpired_Ntf, {Ok()}, 6110, ExpectErrorOnly},
      {ev::Ev_MT_BLL_RestApiHeartBeatErr_Ntf, {Ok()}, 6111, ExpectErrorOnly},
      {ev::Ev_MT_BLL_RestUserSSOCookieExpired_Ntf, {Ok()}, 6127, ExpectErrorOnly},
      // A REST error with six parameters reaches the observer with four.
      {ev::Ev_MT_BLL_RestPassWordByMail_Rsp,
       {{"mt.TRestErrorInfo", "errorid: 1000 params: 1 params: 2 params: 3 params: 4 params: 5 params: 6"}}, 6094,
       [](const ObjEvent& e) {
         auto err = As<TRestErrorInfo_Api>(e.data1);
         EXPECT_EQ(err->dwParamsNum, 4u);
         EXPECT_EQ(err->Params[0], 1u);
         EXPECT_EQ(err->Params[3], 4u);
       }},
  };
  RunNtfRows(rows);
}

// Missing bodies: no event, a row per handler (the list answers need both
// bodies whatever the error id; the account answers their second only on
// success).
TEST_F(CmOtherTest, AnAnswerWithoutTheBodiesItNeedsGivesNoEvent) {
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_RestGetAccountInfo_Rsp, {}, 0},
      {ev::Ev_MT_BLL_RestGetAccountInfo_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestUpdateAccountInfo_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestUpdateAccountInfo_Rsp, {U(3)}, 0},
      {ev::Ev_MT_BLL_RestUpdatePassword_Rsp, {}, 0},
      {ev::Ev_MT_BLL_RestPassWordByMail_Rsp, {}, 0},
      {ev::Ev_MT_BLL_RestGetThirdPartyTerminalSysVer_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestGetThirdPartyTerminalSysVer_Rsp, {Failed()}, 0},
      {ev::Ev_MT_BLL_RestGetAllThirdPartyGroupsInfo_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestGetAllThirdPartyGroupsInfo_Rsp, {Ok(), Devices(1)}, 0},
      {ev::Ev_MT_BLL_RestGetAllThirdPartyDeviceInfo_Rsp, {Failed()}, 0},
      {ev::Ev_MT_BLL_RestGetAllThirdPartyTerminals_Rsp, {}, 0},
      {ev::Ev_MT_BLL_RestGetThirdPartyGroupsOnly_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestGetThirdPartyTerminalGroups_Rsp, {}, 0},
      {ev::Ev_MT_BLL_RestGetThirdPartyDeviceOnly_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestGetThirdPartyTerminalsInGroup_Rsp, {}, 0},
      {ev::Ev_MT_BLL_RestGetMonitorGroupVersion_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestGetAllMonitors_Rsp, {}, 0},
      {ev::Ev_MT_BLL_RestGetMonitorGroups_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestGetMonitorInGroup_Rsp, {Ok()}, 0},
      {ev::Ev_MT_BLL_RestUserTokenExpired_Ntf, {}, 0},
      {ev::Ev_MT_BLL_RestUserSessionExpired_Ntf, {}, 0},
      {ev::Ev_MT_BLL_RestApiHeartBeatErr_Ntf, {}, 0},
      {ev::Ev_MT_BLL_RestUserSSOCookieExpired_Ntf, {U(1)}, 0},
  };
  RunNtfRows(rows);
}

// The list answers carry their lists whatever the error id.
TEST_F(CmOtherTest, AFailedListAnswerStillCarriesItsList) {
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_RestGetMonitorGroups_Rsp, {Failed(), Groups(2)}, 6105,
       [](const ObjEvent& e) {
         ExpectError(e, 20011);
         EXPECT_EQ(As<TMTMonitorGroups_Api>(e.data2)->dwMonitorgroupNum, 2u);
       }},
      {ev::Ev_MT_BLL_RestGetThirdPartyTerminalSysVer_Rsp, {Failed(), Text("9.9")}, 6095,
       [](const ObjEvent& e) {
         ExpectError(e, 20011);
         EXPECT_EQ(std::string(As<TMTVersion_Api>(e.data2)->achVersion), "9.9");
       }},
  };
  RunNtfRows(rows);
}

}  // namespace cm_other
