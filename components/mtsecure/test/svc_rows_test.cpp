// The requests whose answers do not depend on stored certificates: the
// failure forms of refused texts and ids, the device-certificate query of an
// unknown kind, the dynamic-password document, the received documents that
// are not ours, and the self-tests with their copy in the data store.

#include <gtest/gtest.h>

#include <string>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtsecmanger.h"
#include "sec_env.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace svc_rows_test {

using mtpbtest::Bool;
using mtpbtest::Str;
using mtpbtest::U32;
using sectest::Msg;
using sectest::SecEnv;

using mtpbtest::Bytes;

mt::TMtTerAuthMsg Head(const std::string& callId, int32_t forCall = 1) {
  mt::TMtTerAuthMsg h;
  h.set_is_authforcall(forCall);
  h.set_callid(callId);
  return h;
}

mt::TMtSecCertInfo EmptyInfo() {
  TSecCertInfo zero{};
  mt::TMtSecCertInfo out;
  SecCertInfoToMt(zero, &out);
  return out;
}

TEST(SecRows, AnUnknownKindAndRefusedIdsGetTheFailureForms) {
  SecEnv env;
  const mt::TMtSecCertInfo empty = EmptyInfo();
  ASSERT_EQ(empty.finger_print(), std::string(20, '\0'));
  ASSERT_TRUE(empty.has_format() && empty.has_issuer_info() && empty.issuer_info().has_common_name());
  EXPECT_FALSE(empty.issuer_info().has_serial_number());
  EXPECT_FALSE(empty.subject_info().has_email_address());

  env.Svc().Send(ev::Ev_MT_QueryDeviceCertInfo_Req, U32(4));
  env.Svc().Expect(ev::Ev_MT_QueryDeviceCertInfo_Rsp).WithBodyCount(2).With(empty).With(U32(4));

  const mt::TString target = Str(env.Base() + "/ca.pem");
  for (const std::string& id : {std::string(19, 'x'), std::string(21, 'x'), std::string()}) {
    SCOPED_TRACE(id.size());
    const mt::TBytes bytes = Bytes(id);
    env.Svc().Send(ev::Ev_MT_QueryCACertInfo_Req, bytes);
    env.Svc().Expect(ev::Ev_MT_QueryCACertInfo_Rsp).WithBodyCount(1).With(empty);
    env.Svc().Send(Msg(ev::Ev_MT_ExportCACertByID_Req, {&bytes, &target}));
    env.Svc().Expect(ev::Ev_MT_ExportCACertByID_Rsp).With(Bool(false));
    env.Svc().Send(ev::Ev_MT_DeleteCACertByID_Req, bytes);
    env.Svc().Expect(ev::Ev_MT_DeleteCACertByID_Rsp).With(Bool(false));
  }
  env.Svc().ExpectNothingElse();
  EXPECT_FALSE(sectest::ReadFile(target.value()).size() > 0);
  EXPECT_NE(env.Log().find("[CMtSecManger::OnExportCACertByIDReq] certificate id of 21 bytes refused"),
            std::string::npos);
}

TEST(SecRows, TextsLongerThanTheRecordAreRefusedNotCut) {
  SecEnv env;
  const std::string name31(31, 'n');
  const std::string call47(47, 'c');
  struct Row {
    const char* what;
    std::string callId, user, password, auther, authee;
    bool sent;
  };
  const Row rows[] = {
      {"all at their limits", call47, name31, name31, name31, name31, true},
      {"call id of 48", call47 + "c", "u", "p", "a", "b", false},
      {"user name of 32", "c", name31 + "n", "p", "a", "b", false},
      {"password of 32", "c", "u", name31 + "p", "a", "b", false},
      {"auther of 32", "c", "u", "p", name31 + "a", "b", false},
      {"authee of 32", "c", "u", "p", "a", name31 + "b", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const mt::TMtTerAuthMsg head = Head(row.callId);
    const mt::TString user = Str(row.user);
    const mt::TBytes password = Bytes(row.password);
    env.Svc().Send(Msg(ev::Ev_MT_GetDynPwdInfo_Req, {&head, &user, &password}));
    mt::TMtTerAuthCmd cmd;
    cmd.set_auther_name(row.auther);
    cmd.set_authee_name(row.authee);
    env.Svc().Send(Msg(ev::Ev_MT_GetPeerAutXML_Req, {&head, &cmd}));
    const bool userOk = row.user.size() <= 31 && row.password.size() <= 31 && row.callId.size() <= 47;
    const bool cmdOk = row.auther.size() <= 31 && row.authee.size() <= 31 && row.callId.size() <= 47;
    env.Run();
    if (userOk) {
      mtbustest::Expectation doc = env.Svc().Prepone(ev::Ev_MT_GetDynPwdInfo_Rsp);
      ASSERT_TRUE(doc.Found());
      const auto* text = doc.Msg().GetBody<mt::TString>(0);
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(text->value().size(), kMtSecAuthXmlSize);  // the whole area
    }
    if (cmdOk) {
      mtbustest::Expectation doc = env.Svc().Prepone(ev::Ev_MT_GetPeerAutXML_Rsp);
      ASSERT_TRUE(doc.Found());
      EXPECT_EQ(doc.Msg().GetBody<mt::TString>(0)->value().size(), kMtSecAuthXmlSize);
    }
    EXPECT_EQ(userOk && cmdOk, row.sent);
    env.Svc().ExpectNothingElse();
  }
  const mt::TMtTerAuthMsg longCall = Head(std::string(48, 'c'));
  const mt::TU32 reason = U32(1);
  env.Svc().Send(Msg(ev::Ev_MT_GetCancelAuthXml_Req, {&longCall, &reason}));
  env.Svc().ExpectNothingElse();
  const mt::TMtTerAuthMsg head = Head("call-1");
  env.Svc().Send(Msg(ev::Ev_MT_GetCancelAuthXml_Req, {&head, &reason}));
  mtbustest::Expectation cancel = env.Svc().Expect(ev::Ev_MT_GetCancelAuthXml_Rsp);
  ASSERT_TRUE(cancel.Found());
  EXPECT_EQ(cancel.Msg().GetBody<mt::TString>(0)->value().size(), kMtSecAuthXmlSize);
  EXPECT_NE(env.Log().find("[CMtSecManger::OnGetDynPwdInfo_Req] password of 32 characters refused"),
            std::string::npos);
}

TEST(SecRows, TheDynamicPasswordNeverReachesTheLog) {
  const std::string password = "dyn-Pw-7781";
  std::string logFile;
  {
    SecEnv env({.settings = {{"MTSTACK_SEC_USER_PIN", "pin-user-6612"}, {"MTSTACK_SEC_KEY_PASSWORD", "kp-9931"}}});
    const mt::TMtTerAuthMsg head = Head("call-77");
    const mt::TString user = Str("alice");
    const mt::TBytes pw = Bytes(password);
    env.Svc().Send(Msg(ev::Ev_MT_GetDynPwdInfo_Req, {&head, &user, &pw}));
    mtbustest::Expectation doc = env.Svc().Expect(ev::Ev_MT_GetDynPwdInfo_Rsp);
    ASSERT_TRUE(doc.Found());
    const std::string& xml = doc.Msg().GetBody<mt::TString>(0)->value();
    ASSERT_EQ(xml.size(), kMtSecAuthXmlSize);
    EXPECT_EQ(xml.back(), '\0');
    const std::string log = env.Log();
    EXPECT_NE(log.find("[CMtSecManger::OnGetDynPwdInfo_Req]="), std::string::npos);
    EXPECT_NE(log.find("user=alice"), std::string::npos);
    logFile = env.LogFileText();
    EXPECT_EQ(log.find(password), std::string::npos);
  }
  ASSERT_FALSE(logFile.empty());
  for (const std::string& secret : {password, std::string("pin-user-6612"), std::string("kp-9931"),
                                    std::string("PRIVATE KEY")}) {
    EXPECT_EQ(logFile.find(secret), std::string::npos) << secret;
  }
}

TEST(SecRows, ReceivedTextsThatAreNotOursSendNothing) {
  SecEnv env;
  for (const char* text : {"not xml at all", "<other><tree/></other>", ""}) {
    SCOPED_TRACE(text);
    env.Svc().Send(ev::Ev_MT_ParseSecInfo_Cmd, Str(text));
    env.Svc().ExpectNothingElse();
  }
  EXPECT_NE(env.Log().find("[CMtSecManger::OnParseSecInfo_Cmd] type=0"), std::string::npos);
}

TEST(SecRows, SelfTestEntriesLandInTheDataStore) {
  SecEnv env;
  // Before any test the query answers the empty record.
  env.Svc().Send(ev::Ev_MT_GetGmAndRandomNumSelfTest_Req);
  env.Svc().Expect(ev::Ev_MT_GetGmAndRandomNumSelfTest_Rsp).With(mt::TGmAndRandomNumTest());
  mt::TAllSelfTestResult before;
  before.set_softintegritytestresult(5);  // no handler touches it
  mtservicetest::WriteRecord("emMt_Rt_AllSelfTestInfo", before);

  env.Svc().Send(ev::Ev_MT_GmAndRandomNumSelfTest_Cmd);
  mtbustest::Expectation ntf = env.Svc().Expect(ev::Ev_MT_GmAndRandomNumSelfTest_Ntf);
  ASSERT_TRUE(ntf.Found());
  const auto* result = ntf.Msg().GetBody<mt::TGmAndRandomNumTest>(0);
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->gmtest_result_size(), 4);
  const mt::EmEncryptArithmetic order[] = {mt::emSM1, mt::emSM2, mt::emSM3, mt::emSM4};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(result->gmtest_result(i).emencrypt(), order[i]) << i;
  EXPECT_EQ(result->gmtest_result(0).errorcode(), ZRTSEC_ERR_SM1_TEST);  // no SM1 here
  EXPECT_EQ(result->gmtest_result(1).errorcode(), 0);
  EXPECT_EQ(result->gmtest_result(2).errorcode(), 0);
  EXPECT_EQ(result->gmtest_result(3).errorcode(), 0);
  EXPECT_EQ(result->randomnumtestresult(), 0);

  const auto stored = mtservicetest::ReadRecord<mt::TAllSelfTestResult>("emMt_Rt_AllSelfTestInfo");
  ASSERT_EQ(stored.gmtest_result_size(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(stored.gmtest_result(i).emencrypt(), result->gmtest_result(i).emencrypt());
    EXPECT_EQ(stored.gmtest_result(i).errorcode(), result->gmtest_result(i).errorcode());
  }
  EXPECT_EQ(stored.randomnumtestresult(), result->randomnumtestresult());
  EXPECT_EQ(stored.softintegritytestresult(), 5u);

  env.Svc().Send(ev::Ev_MT_GetGmAndRandomNumSelfTest_Req);
  env.Svc().Expect(ev::Ev_MT_GetGmAndRandomNumSelfTest_Rsp).With(*result);
  // The library test is the SM1 test, which fails here (no SM1): false,
  // whatever the other ciphers and the random source give.
  env.Svc().Send(ev::Ev_MT_SecbizTest_Req);
  env.Svc().Expect(ev::Ev_MT_SecbizTestResult_Rsp).With(Bool(false));
}

}  // namespace svc_rows_test
