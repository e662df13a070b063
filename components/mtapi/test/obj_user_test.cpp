// The user object of a session: every notification of its message map
// delivered as the gateway delivers it, the user table and the three login
// states behind its getters, its commands, and where passwords may go.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtapi/mtuser.h"
#include "obj_fixture.h"

namespace obj_user_test {

using mtbustest::Body;
using objtest::As;
using objtest::ObjEvent;
using objtest::U32Of;

// One user record in text form.
std::string UserText(uint32_t id, const std::string& name, const std::string& password = "", int mtcType = 0) {
  std::string t = "guid: " + std::to_string(id) + " user_name: \"" + name + "\" actor: " + std::to_string(id % 3) +
                  " full_user_name: \"" + name + " full\" user_discription: \"d" + std::to_string(id) + "\"";
  if (!password.empty()) t += " password: \"" + password + "\"";
  if (mtcType != 0) t += " mtc_type: " + std::to_string(mtcType);
  return t;
}

// A user list body.
Body UserList(const std::vector<std::pair<uint32_t, std::string>>& users, const std::string& password = "") {
  std::string t;
  for (const auto& [id, name] : users) t += "multi_user_info { " + UserText(id, name, password) + " } ";
  return {"mt.TMultiUserFullInfo", t};
}

// Request results: the user_req_result of each entry.
Body UserResults(const std::vector<uint32_t>& results) {
  std::string t;
  for (size_t i = 0; i < results.size(); ++i) {
    t += "multi_user_req_result { user_info { " + UserText(uint32_t(i + 1), "u" + std::to_string(i), "pw") +
         " } user_req_result: " + std::to_string(results[i]) + " user_login_error_count: 1 user_is_exist: true } ";
  }
  return {"mt.TMultiUserReqResult", t};
}

void UserExpectNoData(const ObjEvent& e) {
  EXPECT_EQ(e.len1, 0u);
  EXPECT_EQ(e.len2, 0u);
  EXPECT_TRUE(e.data1.empty());
  EXPECT_TRUE(e.data2.empty());
}

class ObjUserTest : public objtest::ObjApiTest {
 protected:
  IMtUser* User() { return Object<IMtUser>(IID_IMtUser); }
  // The ids of the table in index order.
  std::vector<uint32_t> Ids() {
    std::vector<uint32_t> ids;
    IMtUser* u = User();
    const uint32_t n = u->GetUserNum();
    for (uint32_t i = 0; i < n; ++i) {
      TUserFullInfo_Api rec;
      EXPECT_EQ(u->GetUserByIndex(i, &rec), 0u);
      ids.push_back(rec.dwGuid);
    }
    return ids;
  }
};

TEST_F(ObjUserTest, AfterInitEveryGetterAnswersZeroAndTheTableIsEmpty) {
  IMtUser* u = User();
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->GetUserNum(), 0u);
  EXPECT_EQ(u->GetOrbShareLoginState(), 0u);
  EXPECT_EQ(u->GetWebMtcLoginState(), 0u);
  EXPECT_EQ(u->GetUserLoginLockState(), 0u);
  TUserFullInfo_Api rec;
  std::memset(&rec, 0x5A, sizeof rec);
  EXPECT_EQ(u->GetUserByIndex(0, &rec), 1u);
  EXPECT_EQ(u->GetUserById(1, &rec), 1u);
  EXPECT_EQ(uint8_t(rec.achUserName[0]), 0x5Au) << "untouched";
}

TEST_F(ObjUserTest, EveryNotificationOfTheMap) {
  IMtUser* u = User();
  ASSERT_NE(u, nullptr);
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_MTCAddUser_Rsp, {UserResults({0, 2, 5})}, 1027,
       [](const ObjEvent& e) { EXPECT_EQ(U32Of(e.data1), 2u); }},
      {ev::Ev_MT_BLL_MTCAddUser_Rsp, {}, 0},
      {ev::Ev_MT_BLL_MTCAddUser_Ntf, {UserList({{7, "carol"}, {3, "alice"}}, "Pw-in-ntf")}, 1028,
       [u, this](const ObjEvent& e) {
         EXPECT_EQ(U32Of(e.data1), 2u);
         EXPECT_EQ(Ids(), (std::vector<uint32_t>{3, 7})) << "ascending ids";
         TUserFullInfo_Api rec;
         ASSERT_EQ(u->GetUserById(7, &rec), 0u);
         EXPECT_STREQ(rec.achUserName, "carol");
         EXPECT_STREQ(rec.achFullUserName, "carol full");
         EXPECT_STREQ(rec.achUserDiscription, "d7");
         EXPECT_EQ(rec.dwActor, 1u);
         EXPECT_TRUE(objtest::AllZero(rec.achPassword, sizeof rec.achPassword)) << "no password kept";
       }},
      {ev::Ev_MT_BLL_MTCAddUser_Ntf, {{"mt.TMultiUserReqResult", ""}}, 0},  // a body of the wrong type
      {ev::Ev_MT_BLL_MTCMUser_Rsp, {UserResults({1, 1, 0, 1})}, 1029,
       [](const ObjEvent& e) { EXPECT_EQ(U32Of(e.data1), 3u); }},
      {ev::Ev_MT_BLL_MTCMUser_Ntf, {UserList({{3, "alice2"}, {99, "nobody"}})}, 1030,
       [u, this](const ObjEvent& e) {
         EXPECT_EQ(U32Of(e.data1), 2u) << "the records of the message";
         EXPECT_EQ(Ids(), (std::vector<uint32_t>{3, 7})) << "modify never adds";
         TUserFullInfo_Api rec;
         ASSERT_EQ(u->GetUserById(3, &rec), 0u);
         EXPECT_STREQ(rec.achUserName, "alice2");
       }},
      {ev::Ev_MT_BLL_MTCDUser_Rsp, {UserResults({})}, 1031, [](const ObjEvent& e) { EXPECT_EQ(U32Of(e.data1), 0u); }},
      {ev::Ev_MT_BLL_MTCDUser_Ntf, {UserList({{7, "carol"}, {42, "ghost"}})}, 1032,
       [this](const ObjEvent& e) {
         EXPECT_EQ(U32Of(e.data1), 2u);
         EXPECT_EQ(Ids(), (std::vector<uint32_t>{3}));
       }},
      {ev::Ev_MT_BLL_MTCSUser_Rsp, {UserList({{5, "eve"}, {1, "bob"}, {5, "eve again"}})}, 1033,
       [u, this](const ObjEvent& e) {
         EXPECT_EQ(U32Of(e.data1), 3u);
         EXPECT_EQ(Ids(), (std::vector<uint32_t>{1, 5})) << "replaced";
         TUserFullInfo_Api rec;
         ASSERT_EQ(u->GetUserById(5, &rec), 0u);
         EXPECT_STREQ(rec.achUserName, "eve") << "the first record of an id wins";
       }},
      {ev::Ev_MT_BLL_MTCSUser_Rsp, {}, 0},
      {ev::Ev_MT_BLL_MTCLogOut_Ntf, {{"mt.TUserFullInfo", UserText(4, "web-admin", "pw", 1)}}, 1034,
       [](const ObjEvent& e) {
         auto k = As<TMtcKickedInfo_Api>(e.data1);
         EXPECT_EQ(k->bKicked, 0u);
         EXPECT_STREQ(k->tLocalInfo.achUserName, "web-admin");
         EXPECT_EQ(k->tLocalInfo.emAppType, 1);  // emClientAppWebService
         EXPECT_EQ(k->tLocalInfo.achIp[0], 0);
         EXPECT_EQ(k->tKickerInfo.emAppType, 10);  // the empty record
         EXPECT_EQ(k->tKickerInfo.emAuthType, 3);
         EXPECT_EQ(k->tKickerInfo.achIp[0], 0);
         EXPECT_EQ(k->tKickerInfo.achUserName[0], 0);
         EXPECT_FALSE(e.has2);
       }},
      {ev::Ev_MT_BLL_MTCLogOut_Ntf,
       {{"mt.TUserFullInfo", UserText(6, "pcdv", "Pcdv-Pass", 2)}, {"mt.TString", "value: \"" + std::string(40, 'n') + "\""}},
       1594,
       [](const ObjEvent& e) {
         auto rec = As<TUserFullInfo_Api>(e.data1);
         EXPECT_EQ(rec->dwGuid, 6u);
         EXPECT_STREQ(rec->achUserName, "pcdv");
         EXPECT_TRUE(objtest::AllZero(rec->achPassword, sizeof rec->achPassword)) << "no password posted";
         ASSERT_EQ(e.data2.size(), 32u);
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.data2.data())), std::string(31, 'n'));
       }},
      {ev::Ev_MT_BLL_MTCLogOut_Ntf, {{"mt.TUserFullInfo", UserText(6, "pcdv", "", 2)}}, 1594,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.data2.size(), 32u);
         EXPECT_TRUE(objtest::AllZero(reinterpret_cast<const char*>(e.data2.data()), 32)) << "an empty name field";
       }},
      {ev::Ev_MT_BLL_MTCLogOut_Ntf, {}, 0},
      {ev::Ev_MT_BLL_MTCOrbShareLoginState_Ntf, {{"mt.TBOOL32", "value: true"}}, 1544,
       [u](const ObjEvent& e) {
         EXPECT_EQ(U32Of(e.data1), 1u);
         EXPECT_EQ(u->GetOrbShareLoginState(), 1u);
       }},
      {ev::Ev_MT_BLL_MTCOrbShareLoginState_Rsp, {{"mt.TBOOL32", "value: false"}}, 1583,
       [u](const ObjEvent& e) {
         EXPECT_EQ(U32Of(e.data1), 0u);
         EXPECT_EQ(u->GetOrbShareLoginState(), 0u);
       }},
      {ev::Ev_MT_BLL_MTCOrbShareLoginState_Rsp, {{"mt.TU32", "value: 1"}}, 0},
      {ev::Ev_MT_BLL_GetDynamicPwd_Ntf, {{"mt.TString", "value: \"4821\""}}, 1580,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.data1.size(), 33u);
         EXPECT_STREQ(reinterpret_cast<const char*>(e.data1.data()), "4821");
       }},
      // 40 bytes: the first 32 and a zero.
      {ev::Ev_MT_BLL_GetDynamicPwd_Ntf, {{"mt.TString", "value: \"" + std::string(40, '7') + "\""}}, 1580,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.data1.size(), 33u);
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.data1.data())), std::string(32, '7'));
       }},
      {ev::Ev_MT_BLL_GetDynamicPwd_Ntf, {{"mt.TString", ""}}, 1580,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.data1.size(), 33u);
         EXPECT_EQ(e.data1[0], 0u);
       }},
      {ev::Ev_MT_BLL_GetDynamicPwd_Ntf, {}, 0},
      {ev::Ev_MT_BLL_CheckDynamicPwd_Ntf, {{"mt.TBOOL32", "value: true"}}, 1584,
       [](const ObjEvent& e) { EXPECT_EQ(U32Of(e.data1), 1u); }},
      {ev::Ev_MT_BLL_CheckDynamicPwd_Ntf, {{"mt.TBOOL32", "value: false"}}, 1584,
       [](const ObjEvent& e) { EXPECT_EQ(U32Of(e.data1), 0u); }},
      {ev::Ev_MT_BLL_CheckDynamicPwd_Ntf, {{"mt.TString", "value: \"1\""}}, 0},
      {ev::Ev_MT_BLL_CleanDynamicPwd_Ntf, {}, 1587, UserExpectNoData},
      {ev::Ev_MT_BLL_GetTrueRandBytes_Rsp, {{"mt.TBytes", "value: \"\\001\\002\\377\""}}, 1588,
       [](const ObjEvent& e) {
         EXPECT_EQ(e.data1, (std::vector<uint8_t>{1, 2, 255}));
         ASSERT_EQ(e.data2.size(), 2u);
         uint16_t n = 0;
         std::memcpy(&n, e.data2.data(), 2);
         EXPECT_EQ(n, 3u);
       }},
      {ev::Ev_MT_BLL_GetTrueRandBytes_Rsp, {}, 0},
      {ev::Ev_MT_BLL_GetMtcInfoList_Rsp,
       {{"mt.TMtcBaseInfoList",
         "mtc_list { ip: \"10.0.0.8\" app_type: emClientAppWebService auth_type: emInnerPwdAuth user_name: \"web\" }"}},
       1592,
       [](const ObjEvent& e) {
         auto l = As<TMtcBaseInfoList_Api>(e.data1);
         EXPECT_EQ(l->byMtcListNum, 1u);
         EXPECT_STREQ(l->atMtcList[0].achIp, "10.0.0.8");
         EXPECT_EQ(l->atMtcList[0].emAppType, 1);
         EXPECT_EQ(l->atMtcList[0].emAuthType, 1);
         EXPECT_STREQ(l->atMtcList[0].achUserName, "web");
       }},
      {ev::Ev_MT_BLL_GetLoginDynamicPwd_Ntf, {{"mt.TString", "value: \"975310\""}}, 1579,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.data1.size(), 33u);
         EXPECT_STREQ(reinterpret_cast<const char*>(e.data1.data()), "975310");
       }},
      {ev::Ev_MT_BLL_GetLoginDynamicPwd_Ntf, {{"mt.TU32", "value: 1"}}, 0},
      {ev::Ev_MT_BLL_GetWebMtcLoginState_Rsp, {{"mt.TBOOL32", "value: true"}}, 1605,
       [u](const ObjEvent& e) {
         EXPECT_EQ(U32Of(e.data1), 1u);
         EXPECT_EQ(u->GetWebMtcLoginState(), 1u);
       }},
      {ev::Ev_MT_BLL_GetWebMtcLoginState_Ntf, {{"mt.TBOOL32", "value: false"}}, 1606,
       [u](const ObjEvent& e) {
         EXPECT_EQ(U32Of(e.data1), 0u);
         EXPECT_EQ(u->GetWebMtcLoginState(), 0u);
       }},
      {ev::Ev_MT_BLL_GetUserPwdRestTime_Rsp, {{"mt.TU32", "value: 86400"}, {"mt.TUserFullInfo", UserText(3, "alice", "Rest-Pass")}},
       1618,
       [](const ObjEvent& e) {
         EXPECT_EQ(U32Of(e.data1), 86400u);
         auto rec = As<TUserFullInfo_Api>(e.data2);
         EXPECT_EQ(rec->dwGuid, 3u);
         EXPECT_STREQ(rec->achUserName, "alice");
         EXPECT_TRUE(objtest::AllZero(rec->achPassword, sizeof rec->achPassword)) << "no password posted";
       }},
      {ev::Ev_MT_BLL_GetUserPwdRestTime_Rsp, {{"mt.TU32", "value: 86400"}}, 0},
      {ev::Ev_MT_BLL_GetUserLoginLockState_Rsp, {{"mt.TBOOL32", "value: true"}}, 1624,
       [u](const ObjEvent& e) {
         EXPECT_EQ(U32Of(e.data1), 1u);
         EXPECT_EQ(u->GetUserLoginLockState(), 1u);
       }},
      {ev::Ev_MT_BLL_SetUserLoginUnLock_Ntf, {}, 1623,
       [u](const ObjEvent& e) {
         UserExpectNoData(e);
         EXPECT_EQ(u->GetUserLoginLockState(), 0u);
       }},
      {ev::Ev_MT_BLL_GetUserLoginLockState_Ntf, {{"mt.TBOOL32", "value: true"}}, 1625,
       [u](const ObjEvent& e) {
         EXPECT_EQ(U32Of(e.data1), 1u);
         EXPECT_EQ(u->GetUserLoginLockState(), 1u);
       }},
      {ev::Ev_MT_BLL_GetUserLoginLockState_Ntf, {}, 0},
      {ev::Ev_MT_BLL_ResetAdminUserInfo_Ntf, {UserList({{1, "admin"}})}, 1635,
       [this](const ObjEvent& e) {
         UserExpectNoData(e);
         EXPECT_EQ(Ids(), (std::vector<uint32_t>{1}));
       }},
      {ev::Ev_MT_BLL_ResetAdminUserInfo_Ntf, {UserList({})}, 1635,
       [u](const ObjEvent& e) {
         UserExpectNoData(e);
         EXPECT_EQ(u->GetUserNum(), 0u);
       }},
  };
  RunNtfRows(rows);
}

TEST_F(ObjUserTest, TheTableChangesOnlyAsTheNotificationsSay) {
  IMtUser* u = User();
  Deliver(ev::Ev_MT_BLL_MTCAddUser_Ntf, {UserList({{20, "t"}, {10, "ten"}, {30, "x"}})});
  // An add for an id already there leaves the stored record.
  Deliver(ev::Ev_MT_BLL_MTCAddUser_Ntf, {UserList({{10, "other"}})});
  TUserFullInfo_Api rec;
  ASSERT_EQ(u->GetUserById(10, &rec), 0u);
  EXPECT_STREQ(rec.achUserName, "ten");
  // A delete of an unknown id changes nothing; responses never touch it.
  Deliver(ev::Ev_MT_BLL_MTCDUser_Ntf, {UserList({{77, "?"}})});
  Deliver(ev::Ev_MT_BLL_MTCDUser_Rsp, {UserResults({1, 1})});
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{10, 20, 30}));
  // Index equal to the count: 1, out untouched.
  std::memset(&rec, 0x33, sizeof rec);
  EXPECT_EQ(u->GetUserByIndex(3, &rec), 1u);
  EXPECT_EQ(rec.dwGuid, 0x33333333u);
  EXPECT_EQ(u->GetUserByIndex(2, &rec), 0u);
  EXPECT_EQ(rec.dwGuid, 30u);
  // Each posted the number of records in its message.
  std::vector<uint32_t> counts;
  for (const ObjEvent& e : Events())
    if (e.id == 1028 || e.id == 1032 || e.id == 1031) counts.push_back(U32Of(e.data1));
  EXPECT_EQ(counts, (std::vector<uint32_t>{3, 1, 1, 2}));
  // A query answer with an empty list empties the table and posts 0.
  ClearEvents();
  Deliver(ev::Ev_MT_BLL_MTCSUser_Rsp, {UserList({})});
  EXPECT_EQ(u->GetUserNum(), 0u);
  ASSERT_EQ(EventsOf(1033).size(), 1u);
  EXPECT_EQ(U32Of(EventsOf(1033)[0].data1), 0u);
}

// A list of n users, ids 1..n, each with a password.
std::unique_ptr<TMultiUserFullInfo_Api> UserApiList(uint16_t n, uint16_t count) {
  auto list = std::make_unique<TMultiUserFullInfo_Api>();
  std::memset(list.get(), 0, sizeof *list);
  for (uint16_t i = 0; i < n && i < 32; ++i) {
    TUserFullInfo_Api& r = list->atMultiUserInfo[i];
    r.dwGuid = i + 1u;
    std::snprintf(r.achUserName, sizeof r.achUserName, "user%u", unsigned(i + 1));
    std::snprintf(r.achPassword, sizeof r.achPassword, "Secret%u!", unsigned(i + 1));
    r.dwActor = 2;
    std::snprintf(r.achFullUserName, sizeof r.achFullUserName, "User %u", unsigned(i + 1));
    std::snprintf(r.achUserDiscription, sizeof r.achUserDiscription, "desc");
  }
  list->wMultiUserInfoNum = count;
  return list;
}

TEST_F(ObjUserTest, AnMtcListOfTwentyGivesSixteen) {
  std::string t;
  for (int i = 0; i < 20; ++i) t += "mtc_list { user_name: \"m" + std::to_string(i) + "\" app_type: emClientAppWebService } ";
  Deliver(ev::Ev_MT_BLL_GetMtcInfoList_Rsp, {{"mt.TMtcBaseInfoList", t}});
  ASSERT_EQ(EventsOf(1592).size(), 1u);
  auto l = As<TMtcBaseInfoList_Api>(EventsOf(1592)[0].data1);
  EXPECT_EQ(l->byMtcListNum, 16u);
  EXPECT_STREQ(l->atMtcList[15].achUserName, "m15");
  EXPECT_EQ(l->atMtcList[15].emAppType, 1);
}

// Entries the message does not fill are the empty record: application type
// 10, authentication type 3, empty texts.
TEST_F(ObjUserTest, AnShortMtcListLeavesTheOtherEntriesEmpty) {
  Deliver(ev::Ev_MT_BLL_GetMtcInfoList_Rsp,
          {{"mt.TMtcBaseInfoList", "mtc_list { ip: \"10.0.0.5\" user_name: \"m0\" app_type: emClientAppWebService "
                                   "auth_type: emDynamicAuth }"}});
  const auto events = EventsOf(1592);
  ASSERT_EQ(events.size(), 1u);
  const ObjEvent& e = events[0];
  ASSERT_EQ(e.data1.size(), sizeof(TMtcBaseInfoList_Api));
  auto l = As<TMtcBaseInfoList_Api>(e.data1);
  EXPECT_EQ(l->byMtcListNum, 1u);
  EXPECT_STREQ(l->atMtcList[0].achUserName, "m0");
  EXPECT_STREQ(l->atMtcList[0].achIp, "10.0.0.5");
  EXPECT_EQ(l->atMtcList[0].emAppType, 1);
  EXPECT_EQ(l->atMtcList[0].emAuthType, 2);
  for (int i = 1; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(l->atMtcList[i].emAppType, 10);
    EXPECT_EQ(l->atMtcList[i].emAuthType, 3);
    EXPECT_TRUE(objtest::AllZero(l->atMtcList[i].achIp, sizeof l->atMtcList[i].achIp));
    EXPECT_TRUE(objtest::AllZero(l->atMtcList[i].achUserName, sizeof l->atMtcList[i].achUserName));
  }
  // A body of another type posts nothing.
  ClearEvents();
  Deliver(ev::Ev_MT_BLL_GetMtcInfoList_Rsp, {{"mt.TU32", "value: 1"}});
  EXPECT_TRUE(EventsOf(1592).empty());
}

// The hand-written requests return the post's result: a destination nobody
// runs makes the platform refuse the post.
TEST_F(ObjUserTest, TheHandWrittenRequestsReportARefusedPost) {
  IMtUser* u = User();
  ASSERT_NE(u, nullptr);
  auto list = UserApiList(2, 2);
  const uint32_t ids[] = {3};
  const uint32_t tag = u->GetSessionTag(), src = u->GetSrcIID(), node = u->GetDstNode(), dst = u->GetDstIID();
  u->SetSessionInfo(tag, src, 0, ZurMakeIID(3999, 1), nullptr, nullptr, 0);
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/obj_user_refused.log");
  ASSERT_TRUE(errors.started());
  EXPECT_EQ(u->LoginReq("admin", "Refused-Pass"), 10100010u);
  EXPECT_EQ(u->AddUserReq(list.get()), 10100010u);
  EXPECT_EQ(u->ModifyUserReq(list.get()), 10100010u);
  EXPECT_EQ(u->DeleteUserReq(ids, 1), 10100010u);
  const std::string lines = errors.NewLines("MDL_MTAPI_BS");
  for (const char* name : {ev::Ev_MT_BLL_MTCLogin_Req, ev::Ev_MT_BLL_MTCAddUser_Req, ev::Ev_MT_BLL_MTCMUser_Req,
                           ev::Ev_MT_BLL_MTCDUser_Req}) {
    EXPECT_NE(lines.find(std::string("MsgID=") + name), std::string::npos) << name << "\n" << lines;
  }
  EXPECT_EQ(lines.find("Refused-Pass"), std::string::npos);
  u->SetSessionInfo(tag, src, node, dst, nullptr, nullptr, 0);
  EXPECT_EQ(u->DeleteUserReq(ids, 1), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_MTCDUser_Req));
}

TEST_F(ObjUserTest, TheCommands) {
  IMtUser* u = User();
  ASSERT_NE(u, nullptr);
  auto two = UserApiList(2, 2);
  const TMultiUserFullInfo_Api* p2 = two.get();
  const uint32_t ids[] = {9, 4, 7};
  TUserFullInfo_Api rec;
  const std::string user1 =
      "guid: 1 user_name: \"user1\" password: \"Secret1!\" actor: 2 full_user_name: \"User 1\" user_discription: \"desc\"";
  const objtest::CmdRow rows[] = {
      {"login", [u] { return u->LoginReq("admin", "Adm1n-Pass"); }, 0, ev::Ev_MT_BLL_MTCLogin_Req,
       {{"mt.TUserFullInfo", "user_name: \"admin\" password: \"Adm1n-Pass\" mtc_type: emMtcT"}}, 1},
      {"logout", [u] { return u->MTCLogOutCmd("web"); }, 0, ev::Ev_MT_BLL_MTCLogOut_Cmd, {{"mt.TString", "value: \"web\""}}, 1},
      {"add", [u, p2] { return u->AddUserReq(p2); }, 0, ev::Ev_MT_BLL_MTCAddUser_Req,
       {{"mt.TMultiUserFullInfo", "multi_user_info { " + user1 + " } multi_user_info { guid: 2 password: \"Secret2!\" }"}}, 1},
      {"modify", [u, p2] { return u->ModifyUserReq(p2); }, 0, ev::Ev_MT_BLL_MTCMUser_Req,
       {{"mt.TMultiUserFullInfo", "multi_user_info { " + user1 + " } multi_user_info { guid: 2 user_name: \"user2\" }"}}, 1},
      {"add nothing", [u] { return u->AddUserReq(nullptr); }, 1, ""},
      {"delete", [u, &ids] { return u->DeleteUserReq(ids, 3); }, 0, ev::Ev_MT_BLL_MTCDUser_Req,
       {{"mt.TMultiU32", "values: 9 values: 4 values: 7"}}, 1},
      {"delete none", [u] { return u->DeleteUserReq(nullptr, 0); }, 0, ev::Ev_MT_BLL_MTCDUser_Req, {{"mt.TMultiU32", ""}}, 1},
      {"query", [u] { return u->QueryUserReq(); }, 0, ev::Ev_MT_BLL_MTCSUser_Req, {}, 0},
      {"mtc list", [u] { return u->GetMtcInfoListReq(); }, 0, ev::Ev_MT_BLL_GetMtcInfoList_Req, {}, 0},
      {"user number", [u] { return u->GetUserNum(); }, 0, ""},
      {"user by index", [u, &rec] { return u->GetUserByIndex(0, &rec); }, 1, ""},
      {"user by id", [u, &rec] { return u->GetUserById(1, &rec); }, 1, ""},
      {"share state", [u] { return u->GetOrbShareLoginState(); }, 0, ""},
      {"share state request", [u] { return u->GetOrbShareLoginStateReq(); }, 0,
       ev::Ev_MT_BLL_MTCGetOrbShareLoginState_Req, {}, 0},
      {"random bytes", [u] { return u->GetTrueRanderBytes(16); }, 0, ev::Ev_MT_BLL_GetTrueRandBytes_Req,
       {{"mt.TU16", "value: 16"}}, 1},
      {"web mtc request", [u] { return u->GetWebMtcLoginStateReq(); }, 0, ev::Ev_MT_BLL_GetWebMtcLoginState_Req, {}, 0},
      {"web mtc state", [u] { return u->GetWebMtcLoginState(); }, 0, ""},
      {"dynamic password", [u] { return u->GetDynamicPwdCmd(); }, 0, ev::Ev_MT_BLL_GetDynamicPwd_Cmd, {}, 0},
      {"check dynamic password", [u] { return u->CheckDataConfDynamicPwdCmd("4821"); }, 0,
       ev::Ev_MT_BLL_CheckDynamicPwd_Cmd, {{"mt.TString", "value: \"4821\""}}, 1},
      {"clean dynamic password", [u] { return u->CleanDynamicPwdCmd(); }, 0, ev::Ev_MT_BLL_CleanDynamicPwd_Cmd, {}, 0},
      {"login dynamic password", [u] { return u->GetLoginDynamicPwdCmd(); }, 0, ev::Ev_MT_BLL_GetLoginDynamicPwd_Cmd, {}, 0},
      {"rest time", [u] { return u->GetUserPwdRestTimeReq(); }, 0, ev::Ev_MT_BLL_GetUserPwdRestTime_Req, {}, 0},
      {"unlock", [u] { return u->SetUserLoginUnLockCmd(); }, 0, ev::Ev_MT_BLL_SetUserLoginUnLock_Cmd, {}, 0},
      {"lock request", [u] { return u->GetUserLoginLockStateReq(); }, 0, ev::Ev_MT_BLL_GetUserLoginLockState_Req, {}, 0},
      {"lock state", [u] { return u->GetUserLoginLockState(); }, 0, ""},
      {"reset admin", [u] { return u->ResetAdminUserInfoCmd(); }, 0, ev::Ev_MT_BLL_ResetAdminUserInfo_Cmd, {}, 0},
  };
  RunCmdRows(rows);
}

TEST_F(ObjUserTest, AListRequestOfFortySendsAndLogsThirtyTwo) {
  IMtUser* u = User();
  auto list = UserApiList(32, 40);
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/obj_user_list_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  EXPECT_EQ(u->AddUserReq(list.get()), 0u);
  EXPECT_EQ(u->ModifyUserReq(list.get()), 0u);
  log.Stop();
  for (const char* name : {ev::Ev_MT_BLL_MTCAddUser_Req, ev::Ev_MT_BLL_MTCMUser_Req}) {
    const auto posted = Posted();
    ASSERT_FALSE(posted.empty());
    const auto* sent = posted.front()->msg.GetBody(0);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(posted.front()->msg.GetMsgId(), name);
    EXPECT_NE(mtbustest::DescribeWhole(*sent).find("guid: 32 "), std::string::npos);
    const auto* users = posted.front()->msg.GetBody<mt::TMultiUserFullInfo>(0);
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->multi_user_info_size(), 32) << "clipped to 32";
    // The sent records carry what the request sets, and no terminal type.
    for (const mt::TUserFullInfo& rec : users->multi_user_info()) EXPECT_FALSE(rec.has_mtc_type()) << rec.guid();
    ASSERT_TRUE(ExpectPosted(name, {}, 1));
  }
  const std::string text = log.Text();
  size_t lines = 0;
  for (size_t at = text.find("[CMtUser::AddUserReq] dwIdx="); at != std::string::npos;
       at = text.find("[CMtUser::AddUserReq] dwIdx=", at + 1))
    ++lines;
  EXPECT_EQ(lines, 32u);
  EXPECT_NE(text.find("[CMtUser::AddUserReq] dwIdx=32, achUserName=user32"), std::string::npos);
  EXPECT_NE(text.find("[CMtUser::AddUserReq] after modify !!!!!!!!!!"), std::string::npos);
  EXPECT_EQ(text.find("Secret"), std::string::npos) << "no password in the log";
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(ObjUserTest, NoPasswordOrDynamicPasswordReachesTheLog) {
  IMtUser* u = User();
  // Every module of the stack is registered, so that a line of any of them
  // (the message layer, the bus, the video-conference part) is looked at.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/obj_user_pwd_log.txt",
                                 {{"MDL_MTAPI_BS", "mtapi"}, {"MDL_MTAPI_VC", "mtapi"}, {"MDL_MTMSG", "mtmsg"},
                                  {"MDL_MTDISPATCH", "mtdispatch"}, {"MDL_MTACCESS", "mtaccess"},
                                  {"MDL_MTSERVICE", "mtservice"}, {"MDL_MTSEC", "mtsec"}, {"MDL_SYSCTRL", "sysctrl"},
                                  {"MDL_CFG", "mtcfg"}, {"MDL_AGENT", "agent"}, {"MDL_REST", "rest"},
                                  {"MDL_UPGRADE", "upgrade"}, {"MDL_MTAPS", "aps"}, {"MDL_MISC", "misc"}},
                                 [this] { bus_.RunUntilIdle(); });
  EXPECT_EQ(u->LoginReq("admin", "Login-Secret-1"), 0u);
  EXPECT_EQ(u->CheckDataConfDynamicPwdCmd("Dyn-Check-2"), 0u);
  Deliver(ev::Ev_MT_BLL_MTCAddUser_Ntf, {UserList({{3, "alice"}}, "Ntf-Secret-3")});
  Deliver(ev::Ev_MT_BLL_MTCAddUser_Rsp, {UserResults({1})});
  Deliver(ev::Ev_MT_BLL_MTCLogOut_Ntf, {{"mt.TUserFullInfo", UserText(6, "pcdv", "Logout-Secret-4", 2)}});
  Deliver(ev::Ev_MT_BLL_GetUserPwdRestTime_Rsp, {{"mt.TU32", "value: 5"}, {"mt.TUserFullInfo", UserText(3, "alice", "Rest-Secret-5")}});
  Deliver(ev::Ev_MT_BLL_GetDynamicPwd_Ntf, {{"mt.TString", "value: \"80462\""}});
  Deliver(ev::Ev_MT_BLL_GetLoginDynamicPwd_Ntf, {{"mt.TString", "value: \"31975\""}});
  log.Stop();
  const std::string text = log.Text();
  for (const char* line : {"[CMtUser::LoginReq] ... ", "[CMtUser::OnGetDynamicPwd_Ntf]",
                           "[CMtUser::OnGetLoginDynamicPwd_Ntf]", "[CMtUser::OnMTCLogOut_Ntf] localName=pcdv, achUserName=",
                           "[CMtUser::OnGetUserPwdRestTime_Rsp] dwRestTime: 5, dwUserId = 3",
                           "[CMtUser::CheckDataConfDynamicPwdCmd] "}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  for (const char* secret : {"Login-Secret-1", "Dyn-Check-2", "Ntf-Secret-3", "Logout-Secret-4", "Rest-Secret-5",
                             "80462", "31975", "pw\""}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
  EXPECT_EQ(log.Errors(), "");
  // The stored record carries no password either.
  TUserFullInfo_Api rec;
  ASSERT_EQ(u->GetUserById(3, &rec), 0u);
  EXPECT_TRUE(objtest::AllZero(rec.achPassword, sizeof rec.achPassword));
}

TEST_F(ObjUserTest, TheStateLogLines) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/obj_user_state_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  Deliver(ev::Ev_MT_BLL_MTCOrbShareLoginState_Ntf, {{"mt.TBOOL32", "value: true"}});
  Deliver(ev::Ev_MT_BLL_MTCOrbShareLoginState_Rsp, {{"mt.TBOOL32", "value: true"}});
  Deliver(ev::Ev_MT_BLL_GetWebMtcLoginState_Rsp, {{"mt.TBOOL32", "value: true"}});
  Deliver(ev::Ev_MT_BLL_GetWebMtcLoginState_Ntf, {{"mt.TBOOL32", "value: false"}});
  Deliver(ev::Ev_MT_BLL_GetUserLoginLockState_Rsp, {{"mt.TBOOL32", "value: true"}});
  Deliver(ev::Ev_MT_BLL_GetUserLoginLockState_Ntf, {{"mt.TBOOL32", "value: true"}});
  Deliver(ev::Ev_MT_BLL_CheckDynamicPwd_Ntf, {{"mt.TBOOL32", "value: true"}});
  Deliver(ev::Ev_MT_BLL_MTCLogOut_Ntf, {{"mt.TUserFullInfo", UserText(4, "webby", "", 1)}});
  Deliver(ev::Ev_MT_BLL_ResetAdminUserInfo_Ntf, {UserList({})});
  (void)User()->GetOrbShareLoginState();
  log.Stop();
  const std::string text = log.Text();
  for (const char* line : {
           "[CMtUser::OnMTCOrbShareLoginState_Ntf] :tLoginState =  1 ",
           "[CMtUser::OnMTCOrbShareLoginState_Rsp] tLoginState =  1 ",
           "[CMtUser::OnGetWebMtcLoginState_Rsp] bLogin: 1 ",
           "[CMtUser::OnGetWebMtcLoginState_Rsp] State_Ntf, bLogin: 0 ",
           "[CMtUser::OnGetUserLoginLockState_Rsp] m_bMtcLock: 1 ",
           "[CMtUser::OnGetUserLoginLockState_Rsp] State_Ntf, m_bMtcLock: 1 ",
           "[CMtUser::OnCheckDynamicPwd_Ntf] bSuccess: 1 ",
           "[CMtUser::OnMTCLogOut_Ntf] localName=webby, local_emAppType=1 ",
           "[CMtUser::OnResetAdminUserInfo_Ntf] Post Ev_MtApi_Base_ResetAdminUserInfo_Ntf to UI ",
           "[CMtUser::GetOrbShareLoginState] :tLoginState =  1 ",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(log.Errors(), "");
}

}  // namespace obj_user_test
