// The two login variants' reply handling: what each HTTP answer of a login
// request becomes (the attempt's result, a new exchange, the old platform,
// the reachability test of an old-form list), driven by the notifications
// the HTTP binding posts to the client.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aps_env.h"
#include "apstest/fake_aps.h"
#include "mtapsloginbase.h"
#include "mtapslogindigest.h"
#include "mtaps.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

namespace {

// A complete login answer; the rows take members out or change them.
constexpr char kVariantGoodReply[] = R"({"m_dwErrorId": 0,
  "m_tSrvInfo": {"m_tApsBackupList": {"m_dwCurSize": 1, "m_atArray": [
      {"m_szIpAddr": "127.0.0.1", "m_szNetDomainName": "", "m_wPort": 60090, "priority": 0, "timeout": 60000}]},
    "m_tNmsAddrInfo": {"m_szIpAddr": "127.0.0.1", "m_wPort": 1001},
    "m_tNdsAddrInfo": {"m_szIpAddr": "127.0.0.1", "m_wPort": 1002},
    "m_tSusAddrInfo": {"m_szIpAddr": "127.0.0.1", "m_wPort": 1003, "m_wTlsPort": 1103},
    "m_tPlatApiAddrInfo": {"m_szIpAddr": "127.0.0.1", "m_wPort": 8080, "m_wTlsPort": 8443},
    "m_tMeetingAddrInfo": {"m_szIpAddr": "127.0.0.1", "m_wPort": 1005, "m_wTlsPort": 1105},
    "m_tWeiboAddrInfo": {"m_szIpAddr": "127.0.0.1", "m_wPort": 1008},
    "m_tNtpAddrInfo": {"m_szIpAddr": "127.0.0.1", "m_wPort": 123},
    "m_tVrsAddrInfo": {"m_szIpAddr": "127.0.0.1", "m_wPort": 1006, "m_wTlsPort": 1106},
    "m_tDcsAddrInfo": {"m_szIpAddr": "127.0.0.1", "m_wPort": 1007},
    "m_tXmppAddrInfo": {"m_szIpAddr": "127.0.0.1", "m_wPort": 5222},
    "m_tNsAddrInfo": {"m_szIpAddr": "127.0.0.1", "m_wPort": 1009},
    "m_tKisAddrInfo": {"m_szIpAddr": "127.0.0.1", "m_wPort": 1010},
    "m_tCvsAddrInfo": {"m_szIpAddr": "127.0.0.1", "m_wPort": 1011}},
  "m_tMtInfo": {"m_szE164NO": "0512110000001", "m_szJID": "alice@xmpp.fake", "m_szXmppPwd": "Xp-secret-5150",
                "m_szToken": "Tk-secret-7170", "m_szPrivilegeList": "enableCall;", "m_dwKeepAliveDuration": 60},
  "m_tPlatformAttr": {"m_szVersion": "7.0", "m_bSelfBuilt": false}})";

constexpr char kVariantOldFormReply[] = R"({"m_dwErrorId": 0,
  "m_tSrvInfo": {"m_tApsSrvIpList": {"m_dwCurSize": 2, "m_atArray": [
      {"m_szIpAddr": "127.0.0.2", "m_wPort": 60090}, {"m_szIpAddr": "127.0.0.3", "m_wPort": 60090}]}},
  "m_tMtInfo": {"m_szE164NO": "0512110000001"}, "m_tPlatformAttr": {"m_szVersion": "7.0"}})";

std::string VariantReply(const std::string& from, const std::string& to) {
  std::string body = kVariantGoodReply;
  const size_t at = body.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) body.replace(at, from.size(), to);
  return body;
}

constexpr char kVariantChallenge[] =
    "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"aps.fake\", qop=\"auth\", "
    "nonce=\"n1\", opaque=\"o1\", algorithm=MD5\r\n\r\n";
constexpr char kVariantStaleChallenge[] =
    "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"aps.fake\", qop=\"auth\", "
    "nonce=\"n2\", opaque=\"o1\", algorithm=MD5, stale=true\r\n\r\n";

struct VariantReplyRow {
  const char* name;
  bool digest;
  uint32_t code;
  std::string body;
  std::string header;
  uint32_t requestState;  // of the returned context
  uint32_t staleRetries;  // digest: stale challenges answered in this attempt
  const char* result;     // the attempt's result (the DEBUG line), or nullptr
  const char* logged;     // a further line that must be logged, or nullptr
};

std::vector<VariantReplyRow> VariantReplyRows() {
  return {
      {"Success", false, 200, kVariantGoodReply, "", 0, 0, "is_sucess: true http_errcode: 200 aps_errcode: 0 ",
       nullptr},
      {"DigestSuccess", true, 200, kVariantGoodReply, "", 1, 0, "is_sucess: true http_errcode: 200 aps_errcode: 0 ",
       "[OnApsLoginDigestNtf] received m_tSrvInfo, emRequestStart"},
      {"NotJson", false, 200, "<html>", "", 0, 0, "is_sucess: false http_errcode: 200 ",
       "[PreParseHttpCBParam] json parse error"},
      {"NestedTooDeep", false, 200, VariantReply(R"("m_szVersion": "7.0")", R"("m_szVersion": )" +
                                                     std::string(1001, '[') + std::string(1001, ']')),
       "", 0, 0, "is_sucess: false http_errcode: 200 ", "[PreParseHttpCBParam] json parse error"},
      {"JsonButNotObject", true, 200, "[1, 2]", "", 1, 0, "is_sucess: false http_errcode: 200 ", nullptr},
      {"ErrorId", false, 200, R"({"m_dwErrorId": 22002})", "", 0, 0,
       "is_sucess: false http_errcode: 200 aps_errcode: 22002 ", "[IsOkApsErrId] APS dwErrId = 22002"},
      {"ErrorIdNotANumber", false, 200, VariantReply(R"("m_dwErrorId": 0)", R"("m_dwErrorId": "0")"), "", 0, 0,
       "is_sucess: false http_errcode: 200 ", nullptr},
      {"SrvInfoMissing", false, 200, VariantReply(R"("m_tSrvInfo")", R"("m_tOtherInfo")"), "", 0, 0,
       "is_sucess: false http_errcode: 200 aps_errcode: 0 ", "[OnApsLoginNormalNtf] m_tSrvInfo is error"},
      {"SrvInfoNotObject", true, 200, R"({"m_dwErrorId": 0, "m_tSrvInfo": [], "m_tMtInfo": {}, "m_tPlatformAttr": {}})", "", 1, 0,
       "is_sucess: false http_errcode: 200 aps_errcode: 0 ", "[OnApsLoginDigestNtf] m_tSrvInfo is error"},
      {"DigestWithoutBackupList", true, 200, VariantReply(R"("m_tApsBackupList")", R"("m_tOtherList")"), "", 1, 0,
       "is_sucess: false http_errcode: 200 aps_errcode: 0 ", "[OnApsLoginDigestNtf] m_tApsBackupList is null "},
      {"MtInfoMissing", false, 200, VariantReply(R"("m_tMtInfo")", R"("m_tOther")"), "", 0, 0,
       "is_sucess: false http_errcode: 200 aps_errcode: 0 ", nullptr},
      {"PlatformAttrMissing", true, 200, VariantReply(R"("m_tPlatformAttr")", R"("m_tOther")"), "", 1, 0,
       "is_sucess: false http_errcode: 200 aps_errcode: 0 ", nullptr},
      {"SelfBuiltNotBool", false, 200, VariantReply(R"("m_bSelfBuilt": false)", R"("m_bSelfBuilt": "yes")"), "", 0,
       0, "is_sucess: true http_errcode: 200 aps_errcode: 0 ", nullptr},
      {"EmptyBody", false, 200, "", "", 0, 0, "is_sucess: false http_errcode: 200 ",
       "[OnApsLoginNormalNtf] pop m_queApsLogin "},
      {"ServerError", true, 500, "oops", "", 1, 0, "is_sucess: false http_errcode: 500 ",
       "[OnApsLoginDigestNtf] pop m_queApsLogin "},
      {"NoAnswer", false, 0, "", "", 0, 0, "is_sucess: false http_errcode: 0 ", nullptr},
      {"Digest401WithoutHeader", true, 401, "", "", 1, 0, "is_sucess: false http_errcode: 401 ",
       "[OnApsLoginDigestNtf] 401, dwHeaderLen[0] "},
      {"Digest401Refused", true, 401, "", kVariantChallenge, 1, 0,
       "is_sucess: false http_errcode: 401 aps_errcode: 22007 ",
       "[HandleHttpCodeFor401] account or pwd error, reset emRequestStart"},
      {"Digest401SecondStale", true, 401, "", kVariantStaleChallenge, 1, 1,
       "is_sucess: false http_errcode: 401 aps_errcode: 22007 ",
       "[HandleHttpCodeFor401] account or pwd error, reset emRequestStart"},
      {"Digest401ToBareRequest", true, 401, "", kVariantChallenge, 0, 0, nullptr,
       "[CMtApsLoginBase::GotoLoginAps]... "},
      {"Digest401FirstStale", true, 401, "", kVariantStaleChallenge, 1, 0, nullptr,
       "[CMtApsLoginDigest::SendApsLoginReq] set digest mode"},
  };
}

class VariantReplyTest : public ::testing::TestWithParam<VariantReplyRow> {};

TEST_P(VariantReplyTest, AnswerBecomesTheAttemptsResult) {
  const VariantReplyRow& row = GetParam();
  apstest::ApsEnv env;
  apstest::ApsLogCapture log(env.Fx().Base() + "/aps.log");
  // The configured APS is the one the reply's list starts with (no change of APS).
  apstest::WriteApsConfig({"127.0.0.1"});
  // The address of the attempt: the fake's HTTPS port is not needed, nothing
  // listens on port 1, so a further request fails at once.
  mt::TMtAPSSvrAddr cur;
  cur.set_aps_login_ip(apstest::Ipv4("127.0.0.1"));
  cur.set_aps_login_port(1);
  apstest::Write("emMt_Rt_CurAPS", cur);
  mt::TMtApsLoginParam param;
  param.set_username("alice");
  param.set_password("pw");
  apstest::Write("emMt_Cfg_ApsLoginParam", param);
  CMtApsLoginBase* main = ApsMainLogin();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(main->m_pcLoginDigest, nullptr);
  main->m_pcLoginDigest->m_dwStaleRetries = row.staleRetries;

  TApsReqContext context;
  context.req_sqn = 0;
  context.is_ip_svr = 1;
  context.request_state = row.requestState;
  env.PostToAps(apstest::Notify(row.digest ? ev::Ev_MT_ApsLogin_Digest_Ntf : ev::Ev_MT_ApsLogin_Normal_Ntf,
                                apstest::HttpParam(row.code, row.body, row.header, &context)));
  const std::string text = log.Text();
  const std::string prefix = row.digest ? "[OnApsLoginDigestNtf] " : "[OnApsLoginNormalNtf] ";
  if (row.result != nullptr) {
    EXPECT_NE(text.find(prefix + "result: " + row.result), std::string::npos) << text;
  } else {
    // (a further exchange may fail on its own: nothing listens at the address)
    EXPECT_EQ(text.find(prefix + "result: is_sucess: false http_errcode: " + std::to_string(row.code)),
              std::string::npos)
        << text;
  }
  if (row.logged != nullptr) {
    EXPECT_NE(text.find(row.logged), std::string::npos) << text;
  }
  // Secrets of the answer never reach the log.
  EXPECT_EQ(text.find("Xp-secret-5150"), std::string::npos);
  EXPECT_EQ(text.find("Tk-secret-7170"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rows, VariantReplyTest, ::testing::ValuesIn(VariantReplyRows()),
                         [](const ::testing::TestParamInfo<VariantReplyRow>& info) { return info.param.name; });

// A reply whose list is stored although the account record is missing: the
// list and the servers of the reply stay.
TEST(VariantReplyStoreTest, ListStaysWhenTheAccountRecordIsMissing) {
  apstest::ApsEnv env;
  apstest::WriteApsConfig({"127.0.0.1"});
  TApsReqContext context;
  context.is_ip_svr = 1;
  env.PostToAps(apstest::Notify(ev::Ev_MT_ApsLogin_Normal_Ntf,
                                apstest::HttpParam(200, VariantReply(R"("m_tMtInfo")", R"("m_tOther")"), "",
                                                   &context)));
  const auto list = apstest::Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
  ASSERT_EQ(list.srv_list_size(), 1);
  EXPECT_EQ(list.srv_list(0).aps_login_ip(), apstest::Ipv4("127.0.0.1"));
  EXPECT_EQ(list.srv_list(0).aps_login_port(), 60090u);
}

// Refused credentials drop the queued head; with none left the refusal is
// final and reported.
TEST(VariantReplyStoreTest, RefusedCredentialsEndTheLoginWith22007) {
  apstest::ApsEnv env;
  CMtApsLoginBase* main = ApsMainLogin();
  ASSERT_NE(main, nullptr);
  mt::TMtAPSSvr next;
  next.set_aps_login_ip(apstest::Ipv4("127.0.0.2"));
  CMtApsLoginBase::m_queApsLogin.push_back(next);
  TApsReqContext context;
  context.request_state = kApsRequestStart;
  env.PostToAps(apstest::Notify(ev::Ev_MT_ApsLogin_Digest_Ntf,
                                apstest::HttpParam(401, "", kVariantChallenge, &context)));
  EXPECT_TRUE(CMtApsLoginBase::m_queApsLogin.empty());
  mt::TMtApsLoginErrcode refused;
  refused.set_is_sucess(false);
  refused.set_http_errcode(401);
  refused.set_aps_errcode(kApsErrRefused);
  env.Svc().Prepone(ev::Ev_MT_Svr_State_Ntf).WithBody(0, mtpbtest::U32(0)).WithBody(1, mtpbtest::U32(6));
  env.Svc().Prepone(ev::Ev_MT_ApsLoginResult_Ntf).WithBody(0, refused);
}

// A 405 to the normal login: the old platform type, and a new attempt.
TEST(VariantReplyStoreTest, Normal405FallsBackToTheOldPlatform) {
  apstest::ApsEnv env;
  apstest::ApsLogCapture log(env.Fx().Base() + "/aps.log");
  mt::TPlatformType comm;
  comm.set_em_platform(mt::emCOMM_PLATFORM);
  comm.set_https(true);
  apstest::Write("emMt_Rt_PlatformType", comm);
  CMtApsLoginBase::m_emPlatform = mt::emCOMM_PLATFORM;
  TApsReqContext context;
  env.PostToAps(apstest::Notify(ev::Ev_MT_ApsLogin_Normal_Ntf, apstest::HttpParam(405, "", "", &context)));
  const auto type = apstest::Read<mt::TPlatformType>("emMt_Rt_PlatformType");
  EXPECT_EQ(type.em_platform(), mt::emOLD_PLATFORM);
  EXPECT_FALSE(type.https());
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtApsLoginBase::GotoLoginAps]... "), std::string::npos) << text;
  EXPECT_EQ(text.find("[OnApsLoginNormalNtf] send Ev_MT_LoginApsSvr_Rsp msg "), std::string::npos) << text;
}

// An old-form list on an address given by name: stored and handed to the
// reachability test; the attempt ends without a result.
TEST(VariantReplyStoreTest, OldFormListGoesToTheReachabilityTest) {
  apstest::ApsEnv env;
  apstest::ApsLogCapture log(env.Fx().Base() + "/aps.log");
  TApsReqContext context;
  context.is_ip_svr = 0;
  env.PostToAps(apstest::Notify(ev::Ev_MT_ApsLogin_Normal_Ntf,
                                apstest::HttpParam(200, kVariantOldFormReply, "", &context)));
  const auto stored = apstest::Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
  ASSERT_EQ(stored.srv_list_size(), 2);
  EXPECT_EQ(stored.srv_list(0).aps_login_ip(), apstest::Ipv4("127.0.0.2"));
  EXPECT_EQ(stored.srv_list(1).aps_login_ip(), apstest::Ipv4("127.0.0.3"));
  env.Svc().Prepone(ev::Ev_MT_CheckPing_Req).WithBody(0, stored);
  env.Svc().ExpectNone(ev::Ev_MT_ApsLoginResult_Ntf);
  EXPECT_EQ(log.Text().find("[OnApsLoginNormalNtf] send Ev_MT_LoginApsSvr_Rsp msg "), std::string::npos);
}

// A self-built platform on a model without one: success with code 60000 and
// a request number without value.
TEST(VariantReplyStoreTest, SelfBuiltPlatformOnAModelWithoutOne) {
  apstest::ApsEnvOptions options;
  options.model = 12;  // a room model outside the self-built table
  apstest::ApsEnv env(options);
  apstest::ApsLogCapture log(env.Fx().Base() + "/aps.log");
  apstest::WriteApsConfig({"127.0.0.1"});
  TApsReqContext context;
  env.PostToAps(apstest::Notify(
      ev::Ev_MT_ApsLogin_Normal_Ntf,
      apstest::HttpParam(200, VariantReply(R"("m_bSelfBuilt": false)", R"("m_bSelfBuilt": true)"), "", &context)));
  EXPECT_NE(log.Text().find("[OnApsLoginNormalNtf] result: is_sucess: true http_errcode: 200 aps_errcode: 60000 "),
            std::string::npos)
      << log.Text();
}

// Dropped without a change: after logout, and a body of another type.
TEST(VariantReplyStoreTest, LateOrMalformedNotificationsAreDropped) {
  apstest::ApsEnv env;
  apstest::ApsLogCapture log(env.Fx().Base() + "/aps.log");
  CMtApsLoginBase::m_bApsExit = 1;
  TApsReqContext context;
  env.PostToAps(apstest::Notify(ev::Ev_MT_ApsLogin_Digest_Ntf, apstest::HttpParam(200, kVariantGoodReply, "",
                                                                                   &context)));
  CMtApsLoginBase::m_bApsExit = 0;
  env.PostToAps(apstest::Notify(ev::Ev_MT_ApsLogin_Normal_Ntf, mtpbtest::U32(200)));
  const std::string text = log.Text();
  EXPECT_NE(text.find("[OnApsLoginDigestNtf] m_bApsExit is true, return "), std::string::npos) << text;
  EXPECT_EQ(text.find("send Ev_MT_LoginApsSvr_Rsp msg"), std::string::npos) << text;
  EXPECT_EQ(text.find("before parse Aps_list"), std::string::npos) << text;
}

}  // namespace
