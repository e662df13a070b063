// Strong authentication through the real document builder and parser: each
// built document, received back, gives its broadcast; and a
// business-security terminal opens the software token on the fixture's base.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtsecmanger.h"
#include "sec_env.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "zurtest/temp_dir.h"

namespace svc_auth_test {

using mtpbtest::Str;
using mtpbtest::U32;
using sectest::Msg;
using sectest::SecEnv;

std::string DocOf(const mtbustest::Expectation& e) {
  const auto* body = e.Msg().GetBody<mt::TString>(0);
  return body != nullptr ? std::string(body->value().c_str()) : std::string();
}

TEST(SecAuth, BuiltDocumentsParseBackIntoTheirBroadcasts) {
  SecEnv env;
  mt::TMtTerAuthMsg head;
  head.set_is_authforcall(1);
  head.set_callid("0123456789abcdef0123456789abcdef");
  mt::TMtTerAuthCmd cmd;
  cmd.set_auther_name("1234567");
  cmd.set_authee_name("7654321");
  env.Svc().Send(Msg(ev::Ev_MT_GetPeerAutXML_Req, {&head, &cmd}));
  const std::string command = DocOf(env.Svc().Expect(ev::Ev_MT_GetPeerAutXML_Rsp));
  ASSERT_FALSE(command.empty());
  env.Svc().Send(ev::Ev_MT_ParseSecInfo_Cmd, Str(command));
  env.Svc().Expect(ev::Ev_MT_PeerNeedAuth_Cmd).WithBodyCount(2).With(head).With(cmd);

  const mt::TU32 reason = U32(3);
  env.Svc().Send(Msg(ev::Ev_MT_GetCancelAuthXml_Req, {&head, &reason}));
  const std::string cancel = DocOf(env.Svc().Expect(ev::Ev_MT_GetCancelAuthXml_Rsp));
  env.Svc().Send(ev::Ev_MT_ParseSecInfo_Cmd, Str(cancel));
  env.Svc().Expect(ev::Ev_MT_PeerCancelAuth_Ntf).WithBodyCount(1).With(U32(3));

  // A request (type 2) is only logged; its password is masked there.
  const mt::TString user = Str("bob");
  mt::TBytes password;
  password.set_value("pw-Req-5521");
  env.Svc().Send(Msg(ev::Ev_MT_GetDynPwdInfo_Req, {&head, &user, &password}));
  const std::string request = DocOf(env.Svc().Expect(ev::Ev_MT_GetDynPwdInfo_Rsp));
  ASSERT_NE(request.find("pw-Req-5521"), std::string::npos) << "the peer needs the password";
  env.Svc().Send(ev::Ev_MT_ParseSecInfo_Cmd, Str(request));
  env.Svc().ExpectNothingElse();
  const std::string log = env.Log();
  EXPECT_NE(log.find("[CMtSecManger::OnParseSecInfo_Cmd] type=2"), std::string::npos);
  EXPECT_NE(log.find("[CMtSecManger::OnGetDynPwdInfo_Req]="), std::string::npos);
  EXPECT_EQ(log.find("pw-Req-5521"), std::string::npos);
  EXPECT_EQ(env.LogFileText().find("pw-Req-5521"), std::string::npos);
}

TEST(SecAuth, ABusinessSecurityTerminalOpensTheSoftwareToken) {
  zurtest::TempDir keep("mtsecbase");
  const auto settings = sectest::SoftTokenSettings();
  std::string logText;
  {
    // Manufacturing initialisation first.
    SecEnv env({.busiSec = true, .mfgTest = true, .base = keep.path(), .settings = settings});
    EXPECT_TRUE(CMtSecManger::GetInstance()->Serving()) << env.Log();
    EXPECT_TRUE(std::filesystem::exists(env.Conf("sec/softkey")));
    logText += env.LogFileText();
  }
  {
    SecEnv env({.busiSec = true, .base = keep.path(), .settings = settings});
    EXPECT_TRUE(CMtSecManger::GetInstance()->Serving()) << env.Log();
    const TSecCertConfig& cfg = CMtSecManger::GetInstance()->CertConfig();
    EXPECT_EQ(std::string(cfg.tls_sign_cert_file), env.Conf("sec/sign/mtcrt.pem"));
    EXPECT_EQ(std::string(cfg.tls_enc_private_key_file), env.Conf("sec/enc/mtkey"));
    env.Svc().Send(ev::Ev_MT_GetKeyPairConsistencySelfTest_Req);
    env.Svc().Expect(ev::Ev_MT_GetKeyPairConsistencySelfTest_Rsp).With(mtpbtest::S32(0));
    logText += env.LogFileText();
  }
  for (const auto& [name, value] : settings) {
    if (name != "MTSTACK_SEC_KEY_DRIVER") {
      EXPECT_EQ(logText.find(value), std::string::npos) << name;
    }
  }
  EXPECT_EQ(logText.find("PRIVATE KEY"), std::string::npos);
}

TEST(SecAuth, WithoutPinsTheTokenStaysClosedAndTheServiceSilent) {
  SecEnv env({.busiSec = true, .settings = {{"MTSTACK_SEC_KEY_DRIVER", "zrtsecsoftskf"}}});
  EXPECT_FALSE(CMtSecManger::GetInstance()->Serving());
  env.Svc().Send(ev::Ev_MT_SecbizTest_Req);
  const std::string errors = env.TakeErrors();
  EXPECT_NE(errors.find("[CMtSecManger::Init]ZrtSecOpenSecureKey failed, nRet="), std::string::npos) << errors;
  (void)env.TakeErrors();
}

}  // namespace svc_auth_test
