// Key zone 2 of a business-security terminal on the software token: the
// SM2 signature pair made by a sign request, its certificate (signed by the
// openssl tool) imported and exported; the encryption pair and
// certificates; the first failure of an encryption pair with its
// certificate is the one notified.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtsecmanger.h"
#include "sec_certs.h"
#include "sec_env.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "zurtest/temp_dir.h"

namespace svc_token_test {

using mtpbtest::Bool;
using mtpbtest::S32;
using mtpbtest::Str;
using mtpbtest::U32;
using sectest::Msg;
using sectest::SecEnv;

using sectest::Openssl;

TEST(SecToken, ZoneTwoPairsAndCertificatesOnTheSoftwareToken) {
  const sectest::Certs& pki = sectest::SharedCerts();
  ASSERT_TRUE(pki.ok()) << pki.error();
  zurtest::TempDir keep("mtsectoken");
  const auto settings = sectest::SoftTokenSettings();
  {
    SecEnv mfg({.busiSec = true, .mfgTest = true, .base = keep.path(), .settings = settings});
    ASSERT_TRUE(CMtSecManger::GetInstance()->Serving()) << mfg.Log();
  }
  SecEnv env({.busiSec = true, .base = keep.path(), .settings = settings});
  ASSERT_TRUE(CMtSecManger::GetInstance()->Serving()) << env.Log();
  const std::string out = env.Base() + "/out";
  std::filesystem::create_directories(out);
  auto expectNtf = [&](int32_t kind, int32_t result) {
    env.Svc().Expect(ev::Ev_MT_ImportSecCert_Ntf).WithBodyCount(2).With(S32(kind)).With(S32(result));
  };

  // The signature pair: a new SM2 key and its request.
  mt::TMtSecCreateCertReq req;
  req.set_is_resetpwd(true);
  req.set_devicecert_filename(out + "/sign.csr");
  req.mutable_name()->set_common_name("mtsec-sign");
  env.Svc().Send(ev::Ev_MT_CreateSignCert_Req, req);
  env.Svc().Expect(ev::Ev_MT_CreateSignCert_Rsp).WithBodyCount(1).With(Bool(true));
  EXPECT_TRUE(Openssl("req -verify -noout -in " + out + "/sign.csr")) << sectest::ReadFile(out + "/sign.csr");
  EXPECT_TRUE(Openssl("req -noout -in " + out + "/sign.csr -text"));
  const auto all = mtservicetest::ReadRecord<mt::TAllSelfTestResult>("emMt_Rt_AllSelfTestInfo");
  EXPECT_TRUE(all.has_signcerttestresult());
  EXPECT_EQ(all.signcerttestresult(), 0);
  env.Svc().Send(ev::Ev_MT_GetKeyPairConsistencySelfTest_Req);
  env.Svc().Expect(ev::Ev_MT_GetKeyPairConsistencySelfTest_Rsp).With(S32(0));

  // Its certificate from the SM2 CA, imported, queried and exported.
  ASSERT_TRUE(pki.Sign("sm2ca", out + "/sign.csr", out + "/sign.pem")) << pki.error();
  env.Svc().Send(ev::Ev_MT_ImportSignCert_Cmd, Str(out + "/sign.pem"));
  expectNtf(emMtSecImportSign, 0);
  env.Svc().Send(ev::Ev_MT_ExportSignCert_Req, Str(out + "/sign.out.pem"));
  env.Svc().Expect(ev::Ev_MT_ExportSignCert_Rsp).With(Bool(true));
  EXPECT_EQ(sectest::ReadFile(out + "/sign.out.pem"), sectest::ReadFile(out + "/sign.pem"));
  EXPECT_EQ(sectest::ReadFile(env.Conf("sec/sign/mtcrt.pem")), sectest::ReadFile(out + "/sign.pem"))
      << "the configuration is applied again after the import";

  // An encryption pair that does not read: its code is notified, although
  // the certificate alone would be taken.
  const mt::TString encCert = Str(pki.Path("enc.pem"));
  const mt::TString badPair = Str("not a key pair at all");
  env.Svc().Send(Msg(ev::Ev_MT_ImportEncCertWithKey_Cmd, {&encCert, &badPair}));
  mtbustest::Expectation first = env.Svc().Expect(ev::Ev_MT_ImportSecCert_Ntf);
  ASSERT_TRUE(first.Found());
  EXPECT_EQ(first.Msg().GetBody<mt::TS32>(0)->value(), emMtSecImportEncWithKey);
  EXPECT_NE(first.Msg().GetBody<mt::TS32>(1)->value(), 0) << "the key pair's failure";

  const mt::TString goodPair = Str(pki.Text("enc.key"));
  env.Svc().Send(Msg(ev::Ev_MT_ImportEncCertWithKey_Cmd, {&encCert, &goodPair}));
  expectNtf(emMtSecImportEncWithKey, 0);
  env.Svc().Send(ev::Ev_MT_ExportEncCert_Req, Str(out + "/enc.out.pem"));
  env.Svc().Expect(ev::Ev_MT_ExportEncCert_Rsp).With(Bool(true));
  EXPECT_EQ(sectest::ReadFile(out + "/enc.out.pem"), pki.Text("enc.pem"));

  // The pair and the certificates one by one.
  env.Svc().Send(ev::Ev_MT_ImportKeyPair_Cmd, Str(pki.Path("enc.key")));
  expectNtf(emMtSecImportKeyPair, 0);
  env.Svc().Send(ev::Ev_MT_ImportEncCert_Cmd, encCert);
  expectNtf(emMtSecImportEnc, 0);
  EXPECT_EQ(mtservicetest::ReadRecord<mt::TAllSelfTestResult>("emMt_Rt_AllSelfTestInfo").enccerttestresult(), 0);
  env.Svc().Send(ev::Ev_MT_ImportEncPEMCert_Cmd, encCert);
  expectNtf(emMtSecImportEncPem, 0);

  // The query of kinds 2 and 3.
  const struct {
    uint32_t kind;
    const char* subject;
  } kinds[] = {{2, "mtsec-sign"}, {3, "mtsec-enc"}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    env.Svc().Send(ev::Ev_MT_QueryDeviceCertInfo_Req, U32(k.kind));
    mtbustest::Expectation info = env.Svc().Expect(ev::Ev_MT_QueryDeviceCertInfo_Rsp);
    ASSERT_TRUE(info.Found());
    info.WithBodyCount(2).WithBody(1, U32(k.kind));
    const auto* record = info.Msg().GetBody<mt::TMtSecCertInfo>(0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->subject_info().common_name(), k.subject);
    EXPECT_EQ(record->issuer_info().common_name(), "mtsec-test-sm2ca");
    EXPECT_EQ(record->pubkey_alg(), "ECC");
  }
  env.Svc().ExpectNothingElse();
}

}  // namespace svc_token_test
