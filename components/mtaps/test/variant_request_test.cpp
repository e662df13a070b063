// The login requests of the two variants: the "PassWord" value, the query
// fields in their order, the URL host, the digest answer, and the requests
// as the fake address server receives them over HTTPS.

#include <openssl/evp.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aps_env.h"
#include "apstest/fake_aps.h"
#include "mtapscommon.h"
#include "mtapsloginbase.h"
#include "mtapslogindigest.h"
#include "mtapsloginnormal.h"
#include "mtaps.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "structcfg.pb.h"
#include "webapi/loweibo.h"

namespace {

using namespace std::chrono_literals;

// The names of a query (or form), in order, and the value of one name.
std::vector<std::string> VariantNames(const std::string& query) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    names.push_back(pair.substr(0, pair.find('=')));
    start = end + 1;
  }
  return names;
}
std::string VariantValue(const std::string& query, const std::string& name) {
  const std::string key = name + "=";
  size_t at = query.rfind("&" + key);
  at = at == std::string::npos ? (query.compare(0, key.size(), key) == 0 ? 0 : std::string::npos) : at + 1;
  if (at == std::string::npos) return "<absent>";
  const size_t end = query.find('&', at);
  return query.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

// The LDAP switch of the platform information, restored afterwards.
class VariantLdap {
 public:
  explicit VariantLdap(bool on) : saved_(CMtApsLoginBase::m_bEnableLDAP) { CMtApsLoginBase::m_bEnableLDAP = on; }
  ~VariantLdap() { CMtApsLoginBase::m_bEnableLDAP = saved_; }

 private:
  uint32_t saved_;
};

// ---- "PassWord"

struct VariantPasswordRow {
  const char* name;
  bool anonymous;
  bool ldap;
  const char* password;
  const char* md5password;
  std::string expected;
  bool printsInvalidParam;
};

class VariantPasswordTest : public ::testing::TestWithParam<VariantPasswordRow> {};

TEST_P(VariantPasswordTest, ValueFollowsTheRules) {
  const VariantPasswordRow& row = GetParam();
  VariantLdap ldap(row.ldap);
  mt::TMtApsLoginParam param;
  param.set_isanonymous(row.anonymous);
  param.set_password(row.password);
  param.set_md5password(row.md5password);
  ::testing::internal::CaptureStdout();
  const std::string value = CMtApsLoginNormal::PasswordValue(param);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(value, row.expected);
  EXPECT_EQ(printed.find("SAFE_MEMCPY Invalid Param(") != std::string::npos, row.printsInvalidParam) << printed;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, VariantPasswordTest,
    ::testing::Values(
        VariantPasswordRow{"Anonymous", true, false, "secret", "", "", false},
        VariantPasswordRow{"AnonymousWithLdap", true, true, "secret", "", "", false},
        VariantPasswordRow{"Md5Given", false, false, "secret", "0123456789abcdef0123456789abcdef", 
                           "0123456789abcdef0123456789abcdef", false},
        VariantPasswordRow{"Md5GivenIsCut", false, false, "secret", "0123456789abcdef0123456789abcdefXYZ",
                           "0123456789abcdef0123456789abcdef", false},
        VariantPasswordRow{"Md5OfPassword", false, false, "secret", "", apstest::Md5Hex("secret"), false},
        VariantPasswordRow{"Md5OfEmptyPassword", false, false, "", "", apstest::Md5Hex(""), false},
        VariantPasswordRow{"LdapPlain", false, true, "secret", "ignored", "secret", false},
        VariantPasswordRow{"LdapCutTo32", false, true, "0123456789abcdef0123456789abcdef-tail", "",
                           "0123456789abcdef0123456789abcdef", false},
        VariantPasswordRow{"LdapEmpty", false, true, "", "", "", true}),
    [](const ::testing::TestParamInfo<VariantPasswordRow>& info) { return info.param.name; });

// ---- query fields

struct VariantQueryRow {
  const char* name;
  bool digest;
  bool anonymous;
  bool ldap;
  std::vector<std::string> names;
  const char* encType;  // "<absent>" for the digest request
};

const std::vector<std::string> kVariantNormalNames = {
    "Version",  "UserName", "PassWord",     "OemMark", "DeviceType",     "ApsLocalIp",
    "PreferredApsIp", "MainType", "SubType", "TerminalType", "EncType", "SupportProtocol"};

std::vector<std::string> VariantWith(std::vector<std::string> names, const std::string& extra) {
  names.push_back(extra);
  return names;
}

class VariantQueryTest : public ::testing::TestWithParam<VariantQueryRow> {};

TEST_P(VariantQueryTest, FieldsInTheirOrder) {
  const VariantQueryRow& row = GetParam();
  apstest::ApsEnv env;
  VariantLdap ldap(row.ldap);
  apstest::WriteApsConfig({"10.1.2.3"});
  mt::TTerminalInfo terminal;
  terminal.set_model(mt::emOrbWindows);
  terminal.set_model_name("TrueLink Desktop");
  terminal.set_main_model_name("SKY");
  apstest::Write("emMt_Rt_TerlInfo", terminal);
  mt::TMtApsLoginParam param;
  param.set_username("alice b");
  param.set_password("secret");
  param.set_software_ver("5.1");
  param.set_model_name("TrueLink");
  param.set_oem_info("oem");
  param.set_isanonymous(row.anonymous);
  mt::TMtAPSSvrAddr addr;
  addr.set_ipv6("fe80::1");
  const std::string query = row.digest ? CMtApsLoginDigest::BuildQuery("fe80::1", param)
                                       : CMtApsLoginNormal::BuildQuery(addr, "fe80::1", param);
  EXPECT_EQ(VariantNames(query), row.names) << query;
  EXPECT_EQ(VariantValue(query, "Version"), "5.1");
  EXPECT_EQ(VariantValue(query, "DeviceType"), "TrueLink");
  EXPECT_EQ(VariantValue(query, "ApsLocalIp"), "fe80%3A%3A1");  // no brackets
  EXPECT_EQ(VariantValue(query, "PreferredApsIp"), "10.1.2.3");
  EXPECT_EQ(VariantValue(query, "MainType"), "SKY");
  EXPECT_EQ(VariantValue(query, "SubType"), "TrueLink%20Desktop");
  EXPECT_EQ(VariantValue(query, "TerminalType"), "0");
  EXPECT_EQ(VariantValue(query, "SupportProtocol"), "rtc%2Csip%2Ch323");
  EXPECT_EQ(VariantValue(query, "EncType"), row.encType);
  if (!row.digest) {
    EXPECT_EQ(VariantValue(query, "UserName"), "alice%20b");
    EXPECT_EQ(VariantValue(query, "IsAnonymous"), row.anonymous ? "True" : "<absent>");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, VariantQueryTest,
    ::testing::Values(VariantQueryRow{"Normal", false, false, false, kVariantNormalNames, "2"},
                      VariantQueryRow{"NormalLdap", false, false, true, kVariantNormalNames, "0"},
                      VariantQueryRow{"NormalAnonymous", false, true, false,
                                      VariantWith(kVariantNormalNames, "IsAnonymous"), "2"},
                      VariantQueryRow{"Digest", true, true, false,
                                      {"Version", "OemMark", "DeviceType", "ApsLocalIp", "PreferredApsIp", "MainType",
                                       "SubType", "TerminalType", "SupportProtocol"},
                                      "<absent>"}),
    [](const ::testing::TestParamInfo<VariantQueryRow>& info) { return info.param.name; });

// ---- the requests of one attempt, seen in the log (nothing listens on [::1]:1)

// An IPv6 address: in brackets in the URL, without them in "ApsLocalIp";
// the password never shows.
TEST(VariantUrlTest, Ipv6HostInBrackets) {
  apstest::ApsEnv env;
  apstest::ApsLogCapture log(env.Fx().Base() + "/aps.log");
  apstest::WriteApsConfig({"127.0.0.1"});  // the preferred address comes from it
  CMtApsLoginBase* main = ApsMainLogin();
  ASSERT_NE(main, nullptr);
  mt::TMtAPSSvrAddr addr;
  addr.set_ipv6("::1");
  addr.set_aps_login_port(1);
  mt::TMtApsLoginParam param;
  param.set_username("alice");
  param.set_password("Pw-aps-4711");
  EXPECT_EQ(main->m_pcLoginNormal->SendApsLoginReq(addr, param), 0);
  main->m_pcLoginDigest->m_bHasCheckApsServerAuth = 1;
  EXPECT_EQ(main->m_pcLoginDigest->SendApsLoginReq(addr, param), 0);
  EXPECT_NE(std::string(main->m_pcLoginDigest->m_tDigestAuth.uri).find("&ApsLocalIp=%3A%3A1&"), std::string::npos);
  env.Bus().RunUntilIdle();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtApsLoginNormal::SendApsLoginReq] ::1:1"), std::string::npos) << text;
  EXPECT_NE(text.find("[CMtApsLoginDigest::SendApsLoginReq] request: https://[::1]:1/v5/aps/gm/servers"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find(apstest::Md5Hex("Pw-aps-4711")), std::string::npos);
  EXPECT_EQ(text.find("Pw-aps-4711"), std::string::npos);
}

// The digest answer to a challenge without qop: the empty qop stays between
// its colons, and the header's qop is empty.
TEST(VariantDigestTest, ChallengeWithoutQop) {
  apstest::ApsEnv env;
  CMtApsLoginDigest* digest = ApsMainLogin() != nullptr ? ApsMainLogin()->m_pcLoginDigest : nullptr;
  ASSERT_NE(digest, nullptr);
  TApsReqContext bare;
  ASSERT_TRUE(digest->HandleHttpCodeFor401(
      "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\", nonce=\"abc\", opaque=\"op\"\r\n\r\n",
      &bare));
  EXPECT_EQ(digest->m_bHasCheckApsServerAuth, 1u);
  digest->m_dwDigestNc = 9;  // the tenth request with credentials
  mt::TMtAPSSvrAddr addr;
  addr.set_ipv6("::1");
  addr.set_aps_login_port(1);
  mt::TMtApsLoginParam param;
  param.set_username("alice");
  param.set_password("pw");
  EXPECT_EQ(digest->SendApsLoginReq(addr, param), 0);
  env.Bus().RunUntilIdle();
  const t_wbDigestAuth& rec = digest->m_tDigestAuth;
  EXPECT_STREQ(rec.nc, "00000010");
  EXPECT_EQ(std::string(rec.uri).rfind("/v5/aps/gm/servers?Version=", 0), 0u) << rec.uri;
  EXPECT_EQ(std::strlen(rec.cnonce), 32u);
  const std::string ha1 = apstest::Md5Hex("alice:r:pw");
  const std::string ha2 = apstest::Md5Hex(std::string("GET:") + rec.uri);
  EXPECT_EQ(std::string(rec.response),
            apstest::Md5Hex(ha1 + ":abc:00000010:" + rec.cnonce + "::" + ha2));
  char header[2048];
  ASSERT_GT(loWeibo_digest_authorization(&rec, header, sizeof header), 0u);
  EXPECT_NE(std::string(header).find("qop=, opaque=op, nc=00000010"), std::string::npos) << header;
  EXPECT_EQ(digest->m_tReqContext.request_state, kApsRequestStart);
}

// The bare request resets the refusal state of an earlier exchange, so its
// 401 is a challenge again, not a refusal.
TEST(VariantDigestTest, BareRequestStartsAfresh) {
  apstest::ApsEnv env;
  CMtApsLoginDigest* digest = ApsMainLogin() != nullptr ? ApsMainLogin()->m_pcLoginDigest : nullptr;
  ASSERT_NE(digest, nullptr);
  digest->m_tReqContext.request_state = kApsRequestStart;  // an earlier login's request with credentials
  digest->m_bHasCheckApsServerAuth = 0;
  mt::TMtAPSSvrAddr addr;
  addr.set_aps_login_ip(apstest::Ipv4("127.0.0.1"));
  addr.set_aps_login_port(1);
  EXPECT_EQ(digest->SendApsLoginReq(addr, mt::TMtApsLoginParam()), 0);
  EXPECT_EQ(digest->m_tReqContext.request_state, 0u);
  env.Bus().RunUntilIdle();
}

// ---- the requests on the wire (the fake address server over HTTPS)

class VariantWireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ApsSettings();
    ASSERT_TRUE(aps_.Start());
  }
  void TearDown() override { ApsSetSettingsForTest(saved_); }

  // A login command against the fake; the result that reaches the bus.
  mt::TMtApsLoginErrcode Login(apstest::ApsEnv& env, bool bussMt, bool secretsInUrl) {
    TApsSettings settings;
    settings.bRequireHttps = true;
    settings.bSecretsInUrl = secretsInUrl;
    settings.strCaFile = aps_.CaFile();
    ApsSetSettingsForTest(settings);
    apstest::WriteApsConfig({"127.0.0.1"}, aps_.HttpPort(), aps_.HttpsPort());
    apstest::Write("emMt_Rt_IsBusiSecSoftMt", mtpbtest::Bool(bussMt));
    mt::TMtApsLoginParam param;
    param.set_username(apstest::kFakeUser);
    param.set_password(apstest::kFakePassword);
    param.set_software_ver("5.1");
    param.set_model_name("TrueLink");
    apstest::ApsLogCapture log(env.Fx().Base() + "/aps.log");
    env.Svc().Send(ev::Ev_MT_LoginApsSvr_Cmd, param);
    mtbustest::Expectation got = env.Svc().Await(ev::Ev_MT_ApsLoginResult_Ntf, 20000ms);
    mt::TMtApsLoginErrcode result;
    if (got.Found() && got.Msg().GetBody<mt::TMtApsLoginErrcode>(0) != nullptr) {
      result = *got.Msg().GetBody<mt::TMtApsLoginErrcode>(0);
    } else {
      ADD_FAILURE() << "no login result";
    }
    log_ = log.Text();
    // Nothing secret reaches the log.
    EXPECT_EQ(log_.find(apstest::kFakePassword), std::string::npos);
    EXPECT_EQ(log_.find(apstest::Md5Hex(apstest::kFakePassword)), std::string::npos);
    EXPECT_EQ(log_.find(apstest::kFakeXmppPwd), std::string::npos);
    EXPECT_EQ(log_.find(apstest::kFakeToken), std::string::npos);
    return result;
  }

  std::vector<apstest::ApsRequest> Seen(const char* path) {
    std::vector<apstest::ApsRequest> out;
    for (const apstest::ApsRequest& r : aps_.Requests()) {
      if (r.path == path) out.push_back(r);
    }
    return out;
  }

  apstest::FakeAps aps_;
  TApsSettings saved_;
  std::string log_;  // the client's log of the last login
};

// The normal login: a POST form over HTTPS with the fields in their order;
// under the compatibility setting a GET with the same query.
TEST_F(VariantWireTest, NormalLoginFormOrQuery) {
  for (const bool secretsInUrl : {false, true}) {
    SCOPED_TRACE(secretsInUrl ? "GET" : "POST");
    ASSERT_TRUE(aps_.Reset());
    apstest::ApsEnv env;
    const mt::TMtApsLoginErrcode result = Login(env, false, secretsInUrl);
    EXPECT_TRUE(result.is_sucess()) << result.ShortDebugString();
    const std::vector<apstest::ApsRequest> seen = Seen(apstest::kFakeLoginPath);
    ASSERT_EQ(seen.size(), 1u);
    const apstest::ApsRequest& r = seen[0];
    EXPECT_EQ(r.scheme, "https");
    EXPECT_EQ(r.verdict, "ok");
    const std::string fields = secretsInUrl ? r.query : r.body;
    EXPECT_EQ(r.method, secretsInUrl ? "GET" : "POST");
    EXPECT_EQ(VariantNames(fields), kVariantNormalNames) << fields;
    EXPECT_EQ(VariantValue(fields, "PassWord"), apstest::Md5Hex(apstest::kFakePassword));
    if (!secretsInUrl) {
      EXPECT_EQ(r.query.find("PassWord"), std::string::npos) << r.query;
    }
  }
}

// The digest login: bare request, challenge, then the answer the fake
// accepts (MD5 and SM3), with the nonce count in decimal.
TEST_F(VariantWireTest, DigestLoginAnswersTheChallenge) {
  for (const char* algorithm : {"MD5", "SM3"}) {
    SCOPED_TRACE(algorithm);
    ASSERT_TRUE(aps_.Reset());
    ASSERT_TRUE(aps_.SetScenario(std::string(R"({"platinfo": {"sino_encrypt": 1}, "digest": {"algorithm": ")") +
                                 algorithm + R"("}})"));
    apstest::ApsEnv env;
    ApsMainLogin()->m_pcLoginDigest->m_dwDigestNc = 9;
    const mt::TMtApsLoginErrcode result = Login(env, true, false);
    EXPECT_TRUE(result.is_sucess()) << result.ShortDebugString() << log_;
    const std::vector<apstest::ApsRequest> seen = Seen(apstest::kFakeDigestPath);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Header("Authorization"), "");
    EXPECT_EQ(seen[0].query, "");
    EXPECT_EQ(seen[1].verdict, "ok");
    EXPECT_EQ(seen[1].nc, 10);
    EXPECT_NE(seen[1].Header("Authorization").find("nc=00000010"), std::string::npos);
    EXPECT_TRUE(Seen(apstest::kFakeLoginPath).empty());
  }
}

// A stale challenge to the answer is answered once more at the same
// address; a second one counts as refused credentials.
TEST_F(VariantWireTest, StaleChallengeOncePerAttempt) {
  struct Row {
    const char* stale;
    bool success;
    size_t requests;
  };
  for (const Row& row : {Row{"once", true, 3}, Row{"always", false, 3}}) {
    SCOPED_TRACE(row.stale);
    ASSERT_TRUE(aps_.Reset());
    ASSERT_TRUE(aps_.SetScenario(std::string(R"({"platinfo": {"sino_encrypt": 1}, "digest": {"stale": ")") +
                                 row.stale + R"("}})"));
    apstest::ApsEnv env;
    const mt::TMtApsLoginErrcode result = Login(env, true, false);
    EXPECT_EQ(result.is_sucess(), row.success) << result.ShortDebugString();
    if (!row.success) {
      EXPECT_EQ(result.http_errcode(), 401u);
      EXPECT_EQ(result.aps_errcode(), kApsErrRefused);
    }
    const std::vector<apstest::ApsRequest> seen = Seen(apstest::kFakeDigestPath);
    ASSERT_EQ(seen.size(), row.requests);
    EXPECT_EQ(seen[1].host, seen[2].host);
    EXPECT_NE(seen[2].Header("Authorization"), "");
  }
}

}  // namespace
