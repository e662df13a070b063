// The requests over stored certificates and keys, on an ordinary terminal
// (file mode: the device key and certificate in conf/sec/mt, key zone 1
// only), as one scenario: each row sends a request and expects what mtsec
// sends back (or nothing), the ERROR line it logs, and what the files hold.
// Certificates, keys and PKCS#12 files come from the openssl tool; the
// request files are checked by `openssl req -verify`.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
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

namespace svc_store_test {

using mtpbtest::Bool;
using mtpbtest::S32;
using mtpbtest::Str;
using mtpbtest::U32;
using sectest::Openssl;
using sectest::SecEnv;
using Body = std::shared_ptr<google::protobuf::Message>;

template <class T>
Body B(T record) {
  return std::make_shared<T>(std::move(record));
}

using mtpbtest::Bytes;

// A request: its name and bodies.
struct In {
  const char* name;
  std::vector<Body> bodies;
  CMtMsg Build() const {
    CMtMsg msg;
    msg.SetMsgId(name);
    for (const Body& body : bodies) msg.AddBody(*body);
    return msg;
  }
};

In MsgOf(const char* name, std::vector<Body> bodies) { return In{name, std::move(bodies)}; }

mt::TMtSecCreateCertReq CreateReq(const std::string& file, bool resetKey) {
  mt::TMtSecCreateCertReq req;
  req.set_is_resetpwd(resetKey);
  req.set_devicecert_filename(file);
  mt::TMtSecCertDistinctName* name = req.mutable_name();
  name->set_country_name("CN");
  name->set_organization_name("mtsec test");
  name->set_common_name("mtsec-request");
  return req;
}

mt::TMtSecCreateCertReq NoFile(mt::TMtSecCreateCertReq req) {
  req.clear_devicecert_filename();
  return req;
}

// One request of the scenario and what it gives.
struct Step {
  const char* what;
  In in;
  const char* out;                    // the one message sent back, nullptr for none
  std::vector<Body> bodies{};         // its bodies (all of them), unless `check` looks
  std::string error{};                // the ERROR line it logs ("" for none)
  std::function<void(const CMtMsg&)> check{};
};

// Runs the steps in order on the environment.
void RunSteps(SecEnv& env, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    env.Svc().Send(step.in.Build());
    if (step.out != nullptr) {
      mtbustest::Expectation got = env.Svc().Expect(step.out);
      ASSERT_TRUE(got.Found()) << step.out;
      if (!step.bodies.empty()) {
        got.WithBodyCount(static_cast<uint32_t>(step.bodies.size()));
        for (const Body& body : step.bodies) got.With(*body);
      }
      if (step.check) step.check(got.Msg());
    }
    env.Svc().ExpectNothingElse();
    const std::string errors = env.TakeErrors();
    if (step.error.empty()) {
      EXPECT_EQ(errors, "");
    } else {
      EXPECT_NE(errors.find(step.error), std::string::npos) << errors;
    }
  }
}

// The lines of the library's log sink while it lives (the service installs
// none; the library starts again with the sink, which changes nothing else).
class LibLog {
 public:
  LibLog() { EXPECT_EQ(ZrtSecBizInit(this, &LibLog::Sink), 0); }
  ~LibLog() { (void)ZrtSecBizInit(nullptr, nullptr); }
  LibLog(const LibLog&) = delete;
  LibLog& operator=(const LibLog&) = delete;
  // The last "Switch key zone to N OK" line.
  std::string LastZoneSwitch() {
    std::lock_guard<std::mutex> lock(mu_);
    return lastZone_;
  }

 private:
  static void Sink(void* context, int32_t, const char* text) {
    auto* self = static_cast<LibLog*>(context);
    const std::string line = text != nullptr ? text : "";
    std::lock_guard<std::mutex> lock(self->mu_);
    if (line.find("Switch key zone to ") != std::string::npos) self->lastZone_ = line;
  }
  std::mutex mu_;
  std::string lastZone_;
};

class SecStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pki_.ok()) << pki_.error();
    std::filesystem::create_directories(env_.Conf("sec/mt"));
    std::filesystem::create_directories(env_.Base() + "/out");
    sectest::WriteFile(env_.Conf("sec/mt/mtkey"), pki_.Text("dev.key"), 0600);
  }
  std::string Out(const std::string& name) const { return env_.Base() + "/out/" + name; }
  std::string Missing(const std::string& name) const { return env_.Base() + "/missing/dir/" + name; }
  std::string PublicKey(const std::string& args) const {
    const std::string out = Out("pub.pem");
    std::filesystem::remove(out);
    if (!Openssl(args + " -out " + out)) return {};
    return sectest::ReadFile(out);
  }

  const sectest::Certs& pki_ = sectest::SharedCerts();
  SecEnv env_;
};

std::string Subject(const mt::TMtSecCertDistinctName& name) { return name.common_name(); }

TEST_F(SecStoreTest, CertificatesKeysAndTheCaStoreAsOneScenario) {
  const std::string caId = pki_.Id("ca");
  const std::string devId = pki_.Id("dev");
  ASSERT_EQ(caId.size(), 20u);
  const std::string p12 = pki_.Path("dev.p12");
  const int32_t fileZone = ZRTSEC_ERR_FILE_KEY_ZONE;  // key zone 2 has no files on an ordinary terminal
  const std::string devKeyPub = PublicKey("pkey -in " + pki_.Path("dev.key") + " -pubout");
  ASSERT_FALSE(devKeyPub.empty());
  auto ntf = [](int32_t kind, int32_t result) { return std::vector<Body>{B(S32(kind)), B(S32(result))}; };
  auto fileIs = [](const std::string& path, const std::string& text) {
    return [path, text](const CMtMsg&) { EXPECT_EQ(sectest::ReadFile(path), text) << path; };
  };
  auto caList = [&](std::vector<std::string> ids) {
    return [ids](const CMtMsg& got) {
      ASSERT_EQ(got.GetBodyCount(), 2u);
      const auto* count = got.GetBody<mt::TS32>(0);
      const auto* list = got.GetBody<mt::TRpMtSecCaIDList>(1);
      ASSERT_NE(count, nullptr);
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(count->value(), static_cast<int32_t>(ids.size()));
      ASSERT_EQ(static_cast<size_t>(list->cacert_id_size()), ids.size());
      for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(list->cacert_id(static_cast<int>(i)), ids[i]) << i;
    };
  };
  auto request = [&](const std::string& file, bool sameKey) {
    return [this, file, sameKey, devKeyPub](const CMtMsg&) {
      EXPECT_TRUE(Openssl("req -verify -noout -in " + file)) << sectest::ReadFile(file);
      const std::string pub = PublicKey("req -in " + file + " -noout -pubkey");
      ASSERT_FALSE(pub.empty());
      EXPECT_EQ(pub == devKeyPub, sameKey);
      EXPECT_EQ(pub, PublicKey("pkey -in " + env_.Conf("sec/mt/mtkey") + " -pubout")) << "the request of the key there is";
      std::filesystem::remove(Out("subject.txt"));
      ASSERT_TRUE(Openssl("req -in " + file + " -noout -subject -nameopt compat -out " + Out("subject.txt")));
      EXPECT_NE(sectest::ReadFile(Out("subject.txt")).find("CN=mtsec-request"), std::string::npos);
    };
  };

  const std::vector<Step> steps = {
      // ---- CA store
      {"a CA file that does not exist: nothing", MsgOf(ev::Ev_MT_ImportCACert_Cmd, {B(Str(Out("none.pem")))}),
       nullptr},
      {"CA import", MsgOf(ev::Ev_MT_ImportCACert_Cmd, {B(Str(pki_.Path("ca.pem")))}), ev::Ev_MT_ImportSecCert_Ntf,
       ntf(emMtSecImportCa, 0)},
      {"the same CA again", MsgOf(ev::Ev_MT_ImportCACert_Cmd, {B(Str(pki_.Path("ca.pem")))}),
       ev::Ev_MT_ImportSecCert_Ntf, ntf(emMtSecImportCa, ZRTSEC_ERR_CERT_EXISTS)},
      {"CA list", MsgOf(ev::Ev_MT_GetCACertIDList_Req, {}), ev::Ev_MT_GetCACertIDList_Rsp, {}, "", caList({caId})},
      {"CA query", MsgOf(ev::Ev_MT_QueryCACertInfo_Req, {B(Bytes(caId))}), ev::Ev_MT_QueryCACertInfo_Rsp, {}, "",
       [&](const CMtMsg& got) {
         const auto* info = got.GetBody<mt::TMtSecCertInfo>(0);
         ASSERT_NE(info, nullptr);
         EXPECT_EQ(Subject(info->subject_info()), "mtsec-test-ca");
         EXPECT_EQ(Subject(info->issuer_info()), "mtsec-test-ca");
         EXPECT_EQ(info->finger_print(), caId);
         EXPECT_EQ(info->pubkey_alg(), "RSA-2048");
       }},
      {"export of the CA file", MsgOf(ev::Ev_MT_ExportAllCACert_Req, {B(Str(Out("all.pem")))}),
       ev::Ev_MT_ExportAllCACert_Rsp, {B(Bool(true))}, "",
       [&](const CMtMsg&) {
         EXPECT_EQ(sectest::ReadFile(Out("all.pem")), sectest::ReadFile(env_.Conf("sec/calist.pem")));
         EXPECT_TRUE(Openssl("x509 -noout -in " + Out("all.pem")));
       }},
      {"export of the CA file into a missing directory", MsgOf(ev::Ev_MT_ExportAllCACert_Req, {B(Str(Missing("a.pem")))}),
       ev::Ev_MT_ExportAllCACert_Rsp, {B(Bool(false))},
       "[CMtSecManger::OnExportAllCACertReq] WriteContentToFile error "},
      {"export of one CA", MsgOf(ev::Ev_MT_ExportCACertByID_Req, {B(Bytes(caId)), B(Str(Out("ca.pem")))}),
       ev::Ev_MT_ExportCACertByID_Rsp, {B(Bool(true))}, "", fileIs(Out("ca.pem"), pki_.Text("ca.pem"))},
      {"export of one CA into a missing directory",
       MsgOf(ev::Ev_MT_ExportCACertByID_Req, {B(Bytes(caId)), B(Str(Missing("ca.pem")))}),
       ev::Ev_MT_ExportCACertByID_Rsp, {B(Bool(false))},
       "[CMtSecManger::OnExportCACertByIDReq] WriteContentToFile error "},
      {"export of an id not in the store: false, no empty file", MsgOf(ev::Ev_MT_ExportCACertByID_Req, {B(Bytes(devId)), B(Str(Out("x.pem")))}),
       ev::Ev_MT_ExportCACertByID_Rsp, {B(Bool(false))}, "",
       [&](const CMtMsg&) { EXPECT_FALSE(std::filesystem::exists(Out("x.pem"))); }},

      // ---- device certificate (zone 1)
      {"a certificate of another key is refused", MsgOf(ev::Ev_MT_ImportDeviceCert_Cmd, {B(Str(pki_.Path("other.pem")))}),
       ev::Ev_MT_ImportSecCert_Ntf, ntf(emMtSecImportDevice, ZRTSEC_ERR_PUBKEY_MISMATCH)},
      {"device certificate import", MsgOf(ev::Ev_MT_ImportDeviceCert_Cmd, {B(Str(pki_.Path("dev.pem")))}),
       ev::Ev_MT_ImportSecCert_Ntf, ntf(emMtSecImportDevice, 0)},
      {"device certificate query", MsgOf(ev::Ev_MT_QueryDeviceCertInfo_Req, {B(U32(1))}),
       ev::Ev_MT_QueryDeviceCertInfo_Rsp, {}, "",
       [&](const CMtMsg& got) {
         ASSERT_EQ(got.GetBodyCount(), 2u);
         const auto* info = got.GetBody<mt::TMtSecCertInfo>(0);
         ASSERT_NE(info, nullptr);
         EXPECT_EQ(Subject(info->subject_info()), "mtsec-device");
         EXPECT_EQ(Subject(info->issuer_info()), "mtsec-test-ca");
         EXPECT_EQ(info->finger_print(), devId);
         EXPECT_EQ(info->format(), emSecCertFormatPem);
         ASSERT_NE(got.GetBody<mt::TU32>(1), nullptr);
         EXPECT_EQ(got.GetBody<mt::TU32>(1)->value(), 1u);
       }},
      {"device certificate export", MsgOf(ev::Ev_MT_ExportDeviceCert_Req, {B(Str(Out("dev.pem")))}),
       ev::Ev_MT_ExportDeviceCert_Rsp, {B(Bool(true))}, "", fileIs(Out("dev.pem"), pki_.Text("dev.pem"))},
      {"device certificate export into a missing directory",
       MsgOf(ev::Ev_MT_ExportDeviceCert_Req, {B(Str(Missing("dev.pem")))}), ev::Ev_MT_ExportDeviceCert_Rsp,
       {B(Bool(false))}, "[CMtSecManger::OnExportDeviceCertReq] WriteContentToFile error "},
      {"PKCS#12 with a wrong password", MsgOf(ev::Ev_MT_ImportDeviceCertWithKey_Cmd, {B(Str(p12)), B(Str("wrong"))}),
       ev::Ev_MT_ImportSecCert_Ntf, {}, "",
       [&](const CMtMsg& got) {
         ASSERT_NE(got.GetBody<mt::TS32>(1), nullptr);
         EXPECT_EQ(got.GetBody<mt::TS32>(0)->value(), emMtSecImportDeviceWithKey);
         EXPECT_NE(got.GetBody<mt::TS32>(1)->value(), 0);
       }},
      {"PKCS#12", MsgOf(ev::Ev_MT_ImportDeviceCertWithKey_Cmd, {B(Str(p12)), B(Str(sectest::kP12Password))}),
       ev::Ev_MT_ImportSecCert_Ntf, ntf(emMtSecImportDeviceWithKey, 0)},

      // ---- certificate requests
      {"device request of the key there is",
       MsgOf(ev::Ev_MT_CreateDeviceCert_Req, {B(CreateReq(Out("dev.csr"), false))}), ev::Ev_MT_CreateDeviceCert_Rsp,
       {B(Bool(true))}, "", request(Out("dev.csr"), true)},
      {"device request into a missing directory",
       MsgOf(ev::Ev_MT_CreateDeviceCert_Req, {B(CreateReq(Missing("dev.csr"), false))}),
       ev::Ev_MT_CreateDeviceCert_Rsp, {B(Bool(false))},
       "[CMtSecManger::OnCreatetDeviceCertReq] WriteContentToFile error "},
      {"device request without a file name", MsgOf(ev::Ev_MT_CreateDeviceCert_Req, {B(NoFile(CreateReq("", false)))}),
       ev::Ev_MT_CreateDeviceCert_Rsp, {B(Bool(false))},
       "[CMtSecManger::OnCreatetDeviceCertReq] WriteContentToFile error "},
      {"device request of a new key", MsgOf(ev::Ev_MT_CreateDeviceCert_Req, {B(CreateReq(Out("new.csr"), true))}),
       ev::Ev_MT_CreateDeviceCert_Rsp, {B(Bool(true))}, "", request(Out("new.csr"), false)},
      {"sign request without a new key: no sign key here",
       MsgOf(ev::Ev_MT_CreateSignCert_Req, {B(CreateReq(Out("sign.csr"), false))}), ev::Ev_MT_CreateSignCert_Rsp,
       {B(Bool(false))}, "", [&](const CMtMsg&) { EXPECT_FALSE(std::filesystem::exists(Out("sign.csr"))); }},

      // ---- zone 2 has no files here: the library's code, no configuration
      {"signature certificate", MsgOf(ev::Ev_MT_ImportSignCert_Cmd, {B(Str(pki_.Path("dev.pem")))}),
       ev::Ev_MT_ImportSecCert_Ntf, ntf(emMtSecImportSign, fileZone)},
      {"encryption certificate (PEM)", MsgOf(ev::Ev_MT_ImportEncPEMCert_Cmd, {B(Str(pki_.Path("enc.pem")))}),
       ev::Ev_MT_ImportSecCert_Ntf, ntf(emMtSecImportEncPem, fileZone)},
      {"encryption pair and certificate",
       MsgOf(ev::Ev_MT_ImportEncCertWithKey_Cmd, {B(Str(pki_.Path("enc.pem"))), B(Str(pki_.Text("enc.key")))}),
       ev::Ev_MT_ImportSecCert_Ntf, ntf(emMtSecImportEncWithKey, fileZone)},
      {"encryption certificate", MsgOf(ev::Ev_MT_ImportEncCert_Cmd, {B(Str(pki_.Path("enc.pem")))}),
       ev::Ev_MT_ImportSecCert_Ntf, ntf(emMtSecImportEnc, fileZone),
       "", [&](const CMtMsg&) {
         const auto all = mtservicetest::ReadRecord<mt::TAllSelfTestResult>("emMt_Rt_AllSelfTestInfo");
         EXPECT_EQ(all.enccerttestresult(), fileZone);
       }},
      {"key pair", MsgOf(ev::Ev_MT_ImportKeyPair_Cmd, {B(Str(pki_.Path("enc.key")))}), ev::Ev_MT_ImportSecCert_Ntf,
       ntf(emMtSecImportKeyPair, fileZone)},
      {"signature certificate export", MsgOf(ev::Ev_MT_ExportSignCert_Req, {B(Str(Out("sign.pem")))}),
       ev::Ev_MT_ExportSignCert_Rsp, {B(Bool(false))}},
      {"encryption certificate export", MsgOf(ev::Ev_MT_ExportEncCert_Req, {B(Str(Out("enc.pem")))}),
       ev::Ev_MT_ExportEncCert_Rsp, {B(Bool(false))},
       "", [&](const CMtMsg&) { EXPECT_FALSE(std::filesystem::exists(Out("enc.pem"))); }},

      // ---- CA delete
      {"CA delete", MsgOf(ev::Ev_MT_DeleteCACertByID_Req, {B(Bytes(caId))}), ev::Ev_MT_DeleteCACertByID_Rsp,
       {B(Bool(true))}},
      {"CA list after the delete", MsgOf(ev::Ev_MT_GetCACertIDList_Req, {}), ev::Ev_MT_GetCACertIDList_Rsp, {}, "",
       caList({})},
      {"CA delete again", MsgOf(ev::Ev_MT_DeleteCACertByID_Req, {B(Bytes(caId))}), ev::Ev_MT_DeleteCACertByID_Rsp,
       {B(Bool(false))}},
  };
  RunSteps(env_, steps);
  // Every successful import wrote the configured files: the PKCS#12 pair is
  // the one there (replaced again by the new key of the last request).
  EXPECT_EQ(sectest::ReadFile(env_.Conf("sec/mt/mtcrt.pem")), pki_.Text("dev.pem"));
  struct stat st {};
  ASSERT_EQ(::stat(env_.Conf("sec/mt/mtkey").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SecStoreTest, ASignRequestWhoseKeyGenerationFailsAnswersTheCodeAndLeavesZoneZero) {
  LibLog lib;
  mt::TAllSelfTestResult before;
  before.set_enccerttestresult(7);
  mtservicetest::WriteRecord("emMt_Rt_AllSelfTestInfo", before);
  env_.Svc().Send(ev::Ev_MT_CreateSignCert_Req, CreateReq(Out("sign.csr"), true));
  // The key-pair code alone, not a TBOOL32.
  env_.Svc().Expect(ev::Ev_MT_CreateSignCert_Rsp).WithBodyCount(1).With(S32(ZRTSEC_ERR_FILE_KEY_ZONE));
  env_.Svc().ExpectNothingElse();
  EXPECT_EQ(lib.LastZoneSwitch(), "Switch key zone to 0 OK");
  EXPECT_FALSE(std::filesystem::exists(Out("sign.csr")));
  const auto all = mtservicetest::ReadRecord<mt::TAllSelfTestResult>("emMt_Rt_AllSelfTestInfo");
  EXPECT_EQ(all.signcerttestresult(), ZRTSEC_ERR_FILE_KEY_ZONE);
  EXPECT_EQ(all.enccerttestresult(), 7);  // read, change one field, write
  env_.Svc().Send(ev::Ev_MT_KeyPairConsistencySelfTest_Cmd);
  env_.Svc().Send(ev::Ev_MT_GetKeyPairConsistencySelfTest_Req);
  env_.Svc().Expect(ev::Ev_MT_GetKeyPairConsistencySelfTest_Rsp).With(S32(ZRTSEC_ERR_FILE_KEY_ZONE));
  const std::string errors = env_.TakeErrors();
  EXPECT_NE(errors.find("[CMtSecManger::OnCreatetSignCertReq] ZrtSecGenerateKeyPair create error"),
            std::string::npos)
      << errors;
  // A device request goes through zone 1 and back to zone 0 as well.
  env_.Svc().Send(ev::Ev_MT_CreateDeviceCert_Req, CreateReq(Out("dev.csr"), false));
  env_.Svc().Expect(ev::Ev_MT_CreateDeviceCert_Rsp).With(Bool(true));
  EXPECT_EQ(lib.LastZoneSwitch(), "Switch key zone to 0 OK");
}

TEST_F(SecStoreTest, AFileIsReadAsItsFirst8192Bytes) {
  const std::string ca = pki_.Text("ca.pem");
  ASSERT_LT(ca.size(), 8192u);
  struct Row {
    const char* what;
    std::string bytes;
    int32_t result;
  };
  const std::string filler(8192, '#');
  const Row rows[] = {
      {"the certificate first, padding behind it", ca + std::string(10000 - ca.size(), '\n'), 0},
      {"the certificate behind the first 8192 bytes", filler + ca + std::string(10000 - filler.size() - ca.size(), '\n'), ZRTSEC_ERR_CERT_EXISTS},
  };
  int i = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_EQ(row.bytes.size(), 10000u);
    const std::string path = Out("big" + std::to_string(i++) + ".pem");
    sectest::WriteFile(path, row.bytes);
    env_.Svc().Send(ev::Ev_MT_ImportCACert_Cmd, Str(path));
    mtbustest::Expectation got = env_.Svc().Expect(ev::Ev_MT_ImportSecCert_Ntf);
    ASSERT_TRUE(got.Found());
    const int32_t result = got.Msg().GetBody<mt::TS32>(1)->value();
    if (row.result == 0) {
      EXPECT_EQ(result, 0);
    } else {
      EXPECT_NE(result, 0) << "the cut file holds no certificate";
      EXPECT_NE(result, row.result) << "not read as the certificate already stored";
    }
    EXPECT_NE(env_.Log().find(", nLen=8192,pchSecFile =" + path), std::string::npos);
  }
  env_.Svc().ExpectNothingElse();
}

TEST_F(SecStoreTest, RestoringTheBuiltInCasAlreadyStoredLogsTwoErrorResultsAndSendsNothing) {
  sectest::WriteFile(env_.Conf("zrtca.pem"), pki_.Text("ca.pem"));
  sectest::WriteFile(env_.Conf("dvcasm2.pem"), pki_.Text("sm2ca.pem"));
  // First into an empty store: both are added.
  env_.Svc().Send(ev::Ev_MT_ResumeQuorCaCert_Cmd);
  env_.Run();
  env_.Svc().Send(ev::Ev_MT_GetCACertIDList_Req);
  mtbustest::Expectation list = env_.Svc().Expect(ev::Ev_MT_GetCACertIDList_Rsp);
  ASSERT_TRUE(list.Found());
  ASSERT_NE(list.Msg().GetBody<mt::TS32>(0), nullptr);
  EXPECT_EQ(list.Msg().GetBody<mt::TS32>(0)->value(), 2);
  const std::string first = env_.Log();
  EXPECT_NE(first.find("[CMtSecManger::OnResumeQuorCaCert_Cmd] RAS nRes=0"), std::string::npos);
  EXPECT_NE(first.find("[CMtSecManger::OnResumeQuorCaCert_Cmd] SM2 nRes=0"), std::string::npos);

  // Again: both are in the store already.
  env_.Svc().Send(ev::Ev_MT_ResumeQuorCaCert_Cmd);
  env_.Svc().ExpectNothingElse();
  const std::string log = env_.Log().substr(first.size());
  const std::string exists = std::to_string(ZRTSEC_ERR_CERT_EXISTS);
  EXPECT_NE(log.find("[CMtSecManger::OnResumeQuorCaCert_Cmd] "), std::string::npos);
  EXPECT_NE(log.find("[CMtSecManger::OnResumeQuorCaCert_Cmd] RAS nRes=" + exists), std::string::npos) << log;
  EXPECT_NE(log.find("[CMtSecManger::OnResumeQuorCaCert_Cmd] SM2 nRes=" + exists), std::string::npos) << log;
  // Those results are the library's, logged as the service's information:
  // no ERROR line.
  EXPECT_EQ(env_.TakeErrors(), "");

  // Without the files nothing is added and nothing logged for them.
  std::filesystem::remove(env_.Conf("zrtca.pem"));
  std::filesystem::remove(env_.Conf("dvcasm2.pem"));
  const size_t before = env_.Log().size();
  env_.Svc().Send(ev::Ev_MT_ResumeQuorCaCert_Cmd);
  env_.Svc().ExpectNothingElse();
  EXPECT_EQ(env_.Log().substr(before).find("nRes="), std::string::npos);
}

}  // namespace svc_store_test
