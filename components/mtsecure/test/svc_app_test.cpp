// The security service's frame: start without a start result, the
// subscription, the debug commands (posted to the application), the SIP
// settings, the settings file and the dynamic-password masker.

#include <gtest/gtest.h>

#include <string>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtsec_settings.h"
#include "mtsecmanger.h"
#include "sec_env.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace svc_app_test {

using mtpbtest::Bool;
using mtpbtest::S32;
using sectest::SecEnv;

TEST(SecApp, StartsWithoutAStartResultAndAnswersOnTheBus) {
  SecEnv env({.startSec = false});
  auto watcher = env.Bus().Fake("watcher");
  watcher.Subscribe({ev::Ev_MT_SrvStartResult_Ntf, ev::Ev_MT_SrvKeepAlive_Ntf, ev::Ev_MT_SrvEndtResult_Ntf});
  env.Run();
  env.StartSec();
  EXPECT_TRUE(CMtSecManger::GetInstance()->Serving());
  env.Bus().AdvanceBy(std::chrono::seconds(30));
  watcher.ExpectNothingElse();
  // A key-pair query before any generation answers 0.
  env.Svc().Send(ev::Ev_MT_GetKeyPairConsistencySelfTest_Req);
  env.Svc().Expect(ev::Ev_MT_GetKeyPairConsistencySelfTest_Rsp).With(S32(0));
  // Row 28 runs nothing and sends nothing.
  env.Svc().Send(ev::Ev_MT_KeyPairConsistencySelfTest_Cmd);
  env.Svc().ExpectNothingElse();
  // An ordinary terminal: only the CA, device certificate and key paths.
  const TSecCertConfig& cfg = CMtSecManger::GetInstance()->CertConfig();
  EXPECT_EQ(std::string(cfg.tls_ca_file), env.Conf("sec/calist.pem"));
  EXPECT_EQ(std::string(cfg.tls_cert_file), env.Conf("sec/mt/mtcrt.pem"));
  EXPECT_EQ(std::string(cfg.tls_private_key_file), env.Conf("sec/mt/mtkey"));
  EXPECT_STREQ(cfg.tls_sign_cert_file, "");
  EXPECT_STREQ(cfg.tls_enc_private_key_file, "");
  EXPECT_STREQ(cfg.tls_ca_path, "");
  EXPECT_STREQ(cfg.tls_private_key_passwd, "");
  EXPECT_EQ(env.StopSec(), 1);
  watcher.ExpectNothingElse();
  EXPECT_FALSE(CMtSecManger::GetInstance()->Serving());
}

TEST(SecApp, MissingOrMistypedBodiesAreNotHandled) {
  SecEnv env;
  const struct {
    const char* name;
    std::vector<const google::protobuf::Message*> bodies;
  } rows[] = {
      {ev::Ev_MT_ExportAllCACert_Req, {}},
      {ev::Ev_MT_ExportDeviceCert_Req, {}},
      {ev::Ev_MT_QueryDeviceCertInfo_Req, {}},
      {ev::Ev_MT_QueryCACertInfo_Req, {}},
      {ev::Ev_MT_GetDynPwdInfo_Req, {}},
      {ev::Ev_MT_GetPeerAutXML_Req, {}},
      {ev::Ev_MT_ImportDeviceCert_Cmd, {}},
      {ev::Ev_MT_ImportEncCertWithKey_Cmd, {}},
      {ev::Ev_MT_CreateDeviceCert_Req, {}},
      {ev::Ev_MT_CreateSignCert_Req, {}},
      {ev::Ev_MT_DeleteCACertByID_Req, {}},
      {ev::Ev_MT_GetCancelAuthXml_Req, {}},
      {ev::Ev_MT_ParseSecInfo_Cmd, {}},
  };
  mt::TBOOL32 wrong;  // no handler takes one as its first body
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    env.Svc().Send(row.name);
    env.Svc().Send(row.name, wrong);  // the wrong record type (TU32 for a TString)
  }
  env.Svc().ExpectNothingElse();
}

TEST(SecApp, DebugCommandsPostToTheApplication) {
  SecEnv env;
  // The replies to mtsec's own instance have no requester: they reach the
  // subscribers of their names.
  auto watcher = env.Bus().Fake("watcher");
  watcher.Subscribe({ev::Ev_MT_ExportDeviceCert_Rsp, ev::Ev_MT_ExportSignCert_Rsp, ev::Ev_MT_ExportEncCert_Rsp,
                     ev::Ev_MT_CreateDeviceCert_Rsp, ev::Ev_MT_CreateSignCert_Rsp});
  env.Run();
  const std::string target = env.Base() + "/missing/dir/out.pem";
  // Type 4 requests nothing.
  EXPECT_EQ(sectest::RunCommand("mtsecexportcrt 4 " + target), 0);
  env.Run();
  watcher.ExpectNothingElse();
  struct Row {
    std::string line;
    const char* answer;
  };
  const Row rows[] = {
      {"mtsecexportcrt 1 " + target, ev::Ev_MT_ExportDeviceCert_Rsp},
      {"mtsecexportcrt 2 " + target, ev::Ev_MT_ExportSignCert_Rsp},
      {"mtsecexportcrt 3 " + target, ev::Ev_MT_ExportEncCert_Rsp},
      // The request is built from type and path: a request file of the key
      // there is (none here), no new key pair.
      {"mtseccreatecrt 1 " + target, ev::Ev_MT_CreateDeviceCert_Rsp},
      {"mtseccreatecrt 2 " + target, ev::Ev_MT_CreateSignCert_Rsp},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(sectest::RunCommand(row.line), 0);
    watcher.Expect(row.answer).WithBodyCount(1).With(Bool(false));
  }
  // No key pair was made by a debug command.
  env.Svc().Send(ev::Ev_MT_GetKeyPairConsistencySelfTest_Req);
  env.Svc().Expect(ev::Ev_MT_GetKeyPairConsistencySelfTest_Rsp).With(S32(0));
  // The imports of a path that does not exist notify nothing.
  for (const char* line : {"mtsecimportcrt 1 /nonexistent/a.pem", "mtsecimportcrt 7 /nonexistent/a.pem",
                           "mtsecimportPFXcrt /nonexistent/a.p12 secret-pfx-pass"}) {
    EXPECT_EQ(sectest::RunCommand(line), 0);
  }
  env.Svc().ExpectNothingElse();
  watcher.ExpectNothingElse();
  const std::string log = env.Log();
  EXPECT_NE(log.find("[CMtSecManger::OnImportDeviceCert] pchSecFile=/nonexistent/a.pem"), std::string::npos);
  // Every type but 1 is the signature certificate.
  EXPECT_NE(log.find("[CMtSecManger::OnImportSignCert] pchSecFile=/nonexistent/a.pem"), std::string::npos);
  EXPECT_NE(log.find("[CMtSecManger::OnImportDeviceCertWithKey] pchSecFile=/nonexistent/a.p12"), std::string::npos);
  EXPECT_EQ(log.find("secret-pfx-pass"), std::string::npos);
}

TEST(SecApp, SetSipWritesTheThreeKeys) {
  SecEnv env;
  EXPECT_EQ(sectest::RunCommand("mtsecsetsip 2 4 1"), 0);
  EXPECT_EQ(mtservicetest::ReadRecord<mt::TU32>("emMt_Cfg_SipConnection").value(), 2u);
  EXPECT_EQ(mtservicetest::ReadRecord<mt::TMTEncryptType>("emMt_Cfg_EncryptType").type(), 4);
  EXPECT_TRUE(mtservicetest::ReadRecord<mt::TBOOL32>("emMt_Cfg_TEnableStrongAut").value());
}

// ---- settings

TEST(SecSettings, EnvironmentAndAPrivateFileGiveTheSettings) {
  SecEnv env({.startSec = false});
  const std::string dir = MtSecConfDir();
  ASSERT_EQ(dir, env.Base() + "/conf/sec");
  const std::string key(64, 'a');
  sectest::WriteFile(dir + "/mtsec.cred",
                     "# the key's secrets\nMTSTACK_SEC_USER_PIN=file-user-11\nMTSTACK_SEC_ADMIN_PIN=file-admin-22\n"
                     "MTSTACK_SEC_DEVICE_AUTH_KEY=0123456789abcdef\nMTSTACK_SEC_PWD_FILE_KEY=" + key + "\n"
                     "MTSTACK_SEC_KEY_DRIVER=zrtsecsoftskf\n",
                     0600);
  zurtest::ScopedEnv over({{"MTSTACK_SEC_ADMIN_PIN", "env-admin-33"}, {"MTSTACK_SEC_KEY_PASSWORD", "env-keypass"}});
  TMtSecSettings s = MtSecReadSettings(dir);
  EXPECT_TRUE(s.credFileRead);
  EXPECT_EQ(s.userPin, "file-user-11");
  EXPECT_EQ(s.adminPin, "env-admin-33");  // the environment wins
  EXPECT_EQ(s.deviceAuthKey, "0123456789abcdef");
  EXPECT_EQ(s.keyPassword, "env-keypass");
  EXPECT_TRUE(s.pwdFileKeySet);
  EXPECT_EQ(s.pwdFileKey[0], 0xAA);
  EXPECT_EQ(s.pwdFileKey[31], 0xAA);
  EXPECT_EQ(s.keyDriver, "zrtsecsoftskf");
  EXPECT_EQ(s.softkeyDir, dir + "/softkey");
  MtSecWipeSettings(&s);
  EXPECT_TRUE(s.userPin.empty());
  EXPECT_FALSE(s.pwdFileKeySet);
}

TEST(SecSettings, AFileOthersCanReadAndMalformedValuesAreIgnored) {
  SecEnv env({.startSec = false});
  const std::string dir = MtSecConfDir();
  sectest::WriteFile(dir + "/mtsec.cred", "MTSTACK_SEC_USER_PIN=leaky-pin-44\n", 0644);
  TMtSecSettings s = MtSecReadSettings(dir);
  EXPECT_FALSE(s.credFileRead);
  EXPECT_TRUE(s.userPin.empty());
  EXPECT_EQ(s.keyDriver, kMtSecDefaultKeyDriver);
  sectest::WriteFile(dir + "/mtsec.cred",
                     "MTSTACK_SEC_DEVICE_AUTH_KEY=short-key-55\nMTSTACK_SEC_PWD_FILE_KEY=xyz\nnot a line\n", 0600);
  s = MtSecReadSettings(dir);
  EXPECT_TRUE(s.credFileRead);
  EXPECT_TRUE(s.deviceAuthKey.empty());
  EXPECT_FALSE(s.pwdFileKeySet);
  const std::string log = env.Log();
  EXPECT_NE(log.find("mtsec.cred must be a file of ours with mode 0600; ignored"), std::string::npos);
  EXPECT_NE(log.find("MTSTACK_SEC_DEVICE_AUTH_KEY from mtsec.cred has a wrong length; ignored"), std::string::npos);
  EXPECT_NE(log.find("MTSTACK_SEC_PWD_FILE_KEY from mtsec.cred is not 64 hexadecimal digits; ignored"),
            std::string::npos);
  for (const char* secret : {"leaky-pin-44", "short-key-55"}) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST(SecMask, PasswordContentIsMasked) {
  const struct {
    const char* in;
    const char* out;
  } rows[] = {
      {"<a><Password><![CDATA[s3cret]]></Password></a>", "<a><Password><![CDATA[***]]></Password></a>"},
      {"<Password type=\"1\"><![CDATA[x]]></Password><Password><![CDATA[y]]></Password>",
       "<Password type=\"1\"><![CDATA[***]]></Password><Password><![CDATA[***]]></Password>"},
      {"<PasswordHint>keep</PasswordHint>", "<PasswordHint>keep</PasswordHint>"},
      {"<Password>plain</Password>", "<Password>***</Password>"},
      {"<Password><![CDATA[unterminated", "<Password><![CDATA[***"},
      {"<User><![CDATA[bob]]></User>", "<User><![CDATA[bob]]></User>"},
      {"", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(MtSecMaskPasswordXml(row.in), row.out) << row.in;
}

}  // namespace svc_app_test
