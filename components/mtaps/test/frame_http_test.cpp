// The HTTP binding against real HTTP and HTTPS servers on loopback: every
// response becomes the notification the client posts to itself (code, body,
// header block, the request's context), certificates are checked, long URLs
// and large bodies are refused, and secrets never reach the log.

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "aps_env.h"
#include "mtaps.h"
#include "mtapscommon.h"
#include "mtapshttpadp.h"
#include "mtapsloginbase.h"
#include "mtmsg/msgnames.h"
#include "structcommon.pb.h"
#include "zurtest/peer_process.h"
#include "zurtest/scoped_env.h"
#include "zurtest/test_ca.h"

namespace {

using namespace std::chrono_literals;

// One HTTP and one HTTPS echo server for the whole suite.
class FrameHttpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    http_ = new zurtest::PeerProcess();
    https_ = new zurtest::PeerProcess();
    const zurtest::TestCa& ca = zurtest::TestCa::Get();
    if (!http_->Start(zurtest::PythonPeer("https_echo.py"))) return;
    if (!https_->Start(zurtest::PythonPeer("https_echo.py", {"--tls-cert", ca.cert_file(), "--tls-key", ca.key_file()}))) {
      return;
    }
  }
  static void TearDownTestSuite() {
    delete http_;
    delete https_;
    http_ = nullptr;
    https_ = nullptr;
  }

  void SetUp() override {
    ASSERT_GT(http_->pid(), 0);
    ASSERT_GT(https_->pid(), 0);
    env_ = std::make_unique<apstest::ApsEnv>(apstest::ApsEnvOptions{.startAps = false});
    // Stands in for the client's instance: the callbacks post to 0x940001.
    self_ = env_->Bus().Fake("frameself", kMtApsAppId);
    env_->Bus().RunUntilIdle();
    saved_ = ApsSettings();
    TApsSettings settings;
    settings.strCaFile = zurtest::TestCa::Get().ca_file();
    ApsSetSettingsForTest(settings);
    ASSERT_EQ(CMtApsHttpAdp::Create(), 0);
  }
  void TearDown() override {
    CMtApsHttpAdp::Release();
    ApsSetSettingsForTest(saved_);
    self_ = {};
    env_.reset();
  }

  static std::string HttpUrl(const char* path) {
    return ApsFormatUrl(false, "127.0.0.1", 1, http_->Port(), path);
  }
  static std::string HttpsUrl(const char* path) {
    return ApsFormatUrl(true, "127.0.0.1", 1, https_->Port(), path);
  }
  static int Send(const std::string& url, const std::string& query, int method, ApsHttpCallback callback,
                  const TApsReqContext* context = nullptr) {
    return CMtApsHttpAdp::GetInstance()->SendHttpRequest(url, query, method, callback, context, nullptr);
  }
  // The response notification's body.
  mt::THttpCBParam Response(const char* name) {
    mtbustest::Expectation got = self_.Await(name, 15000ms);
    if (!got.Found()) return {};
    const mt::THttpCBParam* param = got.Msg().GetBody<mt::THttpCBParam>(0);
    EXPECT_NE(param, nullptr);
    return param != nullptr ? *param : mt::THttpCBParam();
  }

  static zurtest::PeerProcess* http_;
  static zurtest::PeerProcess* https_;
  std::unique_ptr<apstest::ApsEnv> env_;
  mtbustest::FakePeer self_;
  TApsSettings saved_;
};
zurtest::PeerProcess* FrameHttpTest::http_ = nullptr;
zurtest::PeerProcess* FrameHttpTest::https_ = nullptr;

TEST_F(FrameHttpTest, EachCallbackPostsItsNotificationWithCodeBodyHeaderAndContext) {
  struct Row {
    ApsHttpCallback callback;
    const char* notify;
    bool withContext;
  };
  const Row rows[] = {
      {&CMtApsHttpAdp::OnCBPlatInfo, ev::Ev_MT_ApsPlatInfo_Ntf, true},
      {&CMtApsHttpAdp::OnCBLoginApsByDigest, ev::Ev_MT_ApsLogin_Digest_Ntf, true},
      {&CMtApsHttpAdp::OnCBLoginApsByNormal, ev::Ev_MT_ApsLogin_Normal_Ntf, true},
      {&CMtApsHttpAdp::OnCBApsKeepAlive, ev::Ev_MT_ApsKeepAlive_Ntf, false},
  };
  uint32_t sqn = 40;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.notify);
    TApsReqContext context;
    context.req_sqn = ++sqn;
    context.is_ip_svr = 1;
    context.change_aps = 1;
    context.request_state = kApsRequestStart;
    ASSERT_EQ(Send(HttpsUrl("/echo"), "Version=5.0&OemMark=x", 0, row.callback,
                   row.withContext ? &context : nullptr),
              0);
    const mt::THttpCBParam param = Response(row.notify);
    EXPECT_EQ(param.code(), 200u);
    EXPECT_EQ(param.error(), 0);
    EXPECT_NE(param.body_data().find(R"("Version": "5.0")"), std::string::npos) << param.body_data();
    EXPECT_NE(param.body_data().find(R"("tls": true)"), std::string::npos) << param.body_data();
    EXPECT_EQ(param.body_len(), param.body_data().size());
    EXPECT_NE(param.head_data().find("application/json"), std::string::npos) << param.head_data();
    EXPECT_EQ(param.head_len(), param.head_data().size());
    if (row.withContext) {
      ASSERT_EQ(param.context().size(), sizeof(TApsReqContext));
      TApsReqContext back;
      std::memcpy(&back, param.context().data(), sizeof back);
      EXPECT_EQ(back.req_sqn, sqn);
      EXPECT_EQ(back.is_ip_svr, 1u);
      EXPECT_EQ(back.change_aps, 1u);
      EXPECT_EQ(back.request_state, kApsRequestStart);
    } else {
      EXPECT_FALSE(param.has_context());
    }
  }
  self_.ExpectNothingElse();
}

TEST_F(FrameHttpTest, PlainHttpPostSendsTheQueryAsItsBody) {
  ASSERT_EQ(Send(HttpUrl("/echo"), "UserName=u1&Version=2", 1, &CMtApsHttpAdp::OnCBLoginApsByNormal), 0);
  const mt::THttpCBParam param = Response(ev::Ev_MT_ApsLogin_Normal_Ntf);
  EXPECT_EQ(param.code(), 200u);
  EXPECT_NE(param.body_data().find(R"("method": "POST")"), std::string::npos) << param.body_data();
  EXPECT_NE(param.body_data().find(R"("body": "UserName=u1&Version=2")"), std::string::npos) << param.body_data();
  EXPECT_NE(param.body_data().find(R"("query": {})"), std::string::npos) << param.body_data();
}

TEST_F(FrameHttpTest, ServerOfAnUnknownAuthorityGivesCodeZero) {
  TApsSettings settings;
  settings.strCaFile = zurtest::FaultCerts::Get().ca_file();  // not the server's CA
  ApsSetSettingsForTest(settings);
  TApsReqContext context;
  context.req_sqn = 9;
  ASSERT_EQ(Send(HttpsUrl("/echo"), "", 0, &CMtApsHttpAdp::OnCBLoginApsByNormal, &context), 0);
  const mt::THttpCBParam param = Response(ev::Ev_MT_ApsLogin_Normal_Ntf);
  EXPECT_EQ(param.code(), 0u);
  EXPECT_NE(param.error(), 0);
  EXPECT_FALSE(param.has_body_data());
  ASSERT_EQ(param.context().size(), sizeof(TApsReqContext));  // the handler still knows the attempt
}

TEST_F(FrameHttpTest, BodyTooLargeIsPostedWithoutIt) {
  apstest::ApsLogCapture log(env_->Fx().Base() + "/aps.log");
  const std::string big = "v=" + std::string(kApsMaxPostedBody + 1000, 'x');
  ASSERT_EQ(Send(HttpUrl("/echo"), big, 1, &CMtApsHttpAdp::OnCBPlatInfo), 0);
  const mt::THttpCBParam param = Response(ev::Ev_MT_ApsPlatInfo_Ntf);
  EXPECT_EQ(param.code(), 200u);
  EXPECT_EQ(param.error(), kApsErrReplyTooLarge);
  EXPECT_FALSE(param.has_body_data());
  EXPECT_GT(param.body_len(), kApsMaxPostedBody);
  EXPECT_NE(log.Text().find("[CMtApsHttpAdp::OnCBPlatInfo] body of "), std::string::npos);
}

TEST_F(FrameHttpTest, UrlOverTheLimitIsRefusedNotCut) {
  apstest::ApsLogCapture log(env_->Fx().Base() + "/aps.log");
  std::string atLimit = HttpUrl("/echo?p=");
  atLimit.resize(kApsMaxUrl, 'a');
  const std::string over = atLimit + "Q";
  EXPECT_EQ(Send(over, "", 0, &CMtApsHttpAdp::OnCBPlatInfo), -1);
  EXPECT_NE(log.Text().find("[CMtApsHttpAdp::SendHttpRequest] url of 256 characters over 255, refused"),
            std::string::npos);
  ASSERT_EQ(Send(atLimit, "", 0, &CMtApsHttpAdp::OnCBPlatInfo), 0);
  const mt::THttpCBParam param = Response(ev::Ev_MT_ApsPlatInfo_Ntf);
  EXPECT_EQ(param.code(), 200u);
  EXPECT_NE(param.body_data().find(std::string(20, 'a') + "\""), std::string::npos);
  EXPECT_EQ(param.body_data().find("aQ"), std::string::npos);
  self_.ExpectNothingElse();  // the refused request never calls back
}

TEST_F(FrameHttpTest, LoggedBodyAndRequestMaskTheSecretsThePostedBodyKeeps) {
  apstest::ApsLogCapture log(env_->Fx().Base() + "/aps.log");
  const std::string query = "m_szXmppPwd=xmppSecret1&m_szOriginalPwd=origSecret2&m_szToken=tokenSecret3";
  ASSERT_EQ(Send(HttpsUrl("/echo"), query, 0, &CMtApsHttpAdp::OnCBLoginApsByNormal), 0);
  const mt::THttpCBParam param = Response(ev::Ev_MT_ApsLogin_Normal_Ntf);
  for (const char* secret : {"xmppSecret1", "origSecret2", "tokenSecret3"}) {
    EXPECT_NE(param.body_data().find(secret), std::string::npos) << secret;
  }
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtApsHttpAdp::OnCBLoginApsByNormal] body_data: "), std::string::npos);
  EXPECT_NE(text.find(R"("m_szXmppPwd": "***")"), std::string::npos) << text;
  for (const char* secret : {"xmppSecret1", "origSecret2", "tokenSecret3"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
}

TEST_F(FrameHttpTest, ClientLogLinesGoAsTextUnderTheirOwnModule) {
  apstest::ApsLogCapture log(env_->Fx().Base() + "/aps.log");
  CMtApsHttpAdp::HttpLogCallback(nullptr);
  CMtApsHttpAdp::HttpLogCallback("frame 100%s %d text");
  const std::string text = log.Text();
  EXPECT_NE(text.find("frame 100%s %d text"), std::string::npos) << text;
  EXPECT_NE(text.find(kMdlMicroblog), std::string::npos) << text;
  env_->Bus().RunUntilIdle();  // the log's file task writes before the capture stops
}

TEST(FrameUrlTest, ApsFormatUrl) {
  struct Row {
    bool https;
    const char* host;
    uint32_t isIpv4;
    uint32_t port;
    const char* path;
    const char* url;
  };
  const Row rows[] = {
      {false, "10.1.2.3", 1, 60080, "/v5/aps/platinfo", "http://10.1.2.3:60080/v5/aps/platinfo"},
      {true, "10.1.2.3", 1, 60090, "/v5/aps/login", "https://10.1.2.3:60090/v5/aps/login"},
      {true, "fe80::1", 0, 443, "/v5/aps/gm/servers", "https://[fe80::1]:443/v5/aps/gm/servers"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ApsFormatUrl(row.https, row.host, row.isIpv4, row.port, row.path), row.url);
  }
}

TEST(FrameMaskTest, ApsMaskSecrets) {
  struct Row {
    const char* in;
    const char* out;
  };
  const Row rows[] = {
      {R"({"m_szXmppPwd":"abc","m_szE164":"0512"})", R"({"m_szXmppPwd":"***","m_szE164":"0512"})"},
      {R"({"m_szOriginalPwd" : "a\"b,c", "k":"v"})", R"({"m_szOriginalPwd" : "***", "k":"v"})"},
      {R"({"m_szToken": 12345, "n":2})", R"({"m_szToken": ***, "n":2})"},
      {R"({"m_szToken":{"a":"}","b":[1]},"n":2})", R"({"m_szToken":***,"n":2})"},
      {R"({"m_szToken":""})", R"({"m_szToken":""})"},
      {"UserName=u&PassWord=0123abcd&Version=1", "UserName=u&PassWord=***&Version=1"},
      {"password=Zz9", "password=***"},
      {"token=abc&x=1", "token=***&x=1"},
      {"TOKEN=abc", "TOKEN=***"},
      {R"({"m_szUserName":"bob","m_dwErrorId":0})", R"({"m_szUserName":"bob","m_dwErrorId":0})"},
      {"", ""},
  };
  for (const Row& row : rows) {
    std::string text = row.in;
    ApsMaskSecrets(&text);
    EXPECT_EQ(text, row.out) << row.in;
  }
  ApsMaskSecrets(nullptr);  // nothing to do
}

TEST(FrameSettingsTest, LoadedFromTheEnvironment) {
  struct Row {
    const char* allowHttp;
    const char* secretsInUrl;
    const char* caFile;
    bool requireHttps;
    bool inUrl;
  };
  const Row rows[] = {
      {nullptr, nullptr, nullptr, true, false},
      {"1", "1", "/etc/aps-ca.pem", false, true},
      {"0", "yes", "", true, false},
  };
  const TApsSettings saved = ApsSettings();
  for (const Row& row : rows) {
    zurtest::ScopedEnv env({}, {"MTSTACK_APS_ALLOW_HTTP", "MTSTACK_APS_SECRETS_IN_URL", "MTSTACK_APS_CA_FILE"});
    if (row.allowHttp != nullptr) env.Set("MTSTACK_APS_ALLOW_HTTP", row.allowHttp);
    if (row.secretsInUrl != nullptr) env.Set("MTSTACK_APS_SECRETS_IN_URL", row.secretsInUrl);
    if (row.caFile != nullptr) env.Set("MTSTACK_APS_CA_FILE", row.caFile);
    ApsLoadSettings();
    EXPECT_EQ(ApsSettings().bRequireHttps, row.requireHttps);
    EXPECT_EQ(ApsSettings().bSecretsInUrl, row.inUrl);
    EXPECT_EQ(ApsSettings().strCaFile, row.caFile != nullptr ? row.caFile : "");
  }
  ApsSetSettingsForTest(saved);
}

}  // namespace
