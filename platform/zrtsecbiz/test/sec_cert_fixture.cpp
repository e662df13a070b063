// The certificate kit and the file-mode fixture of the certificate tests.

#include "sec_cert_fixture.h"

#include <openssl/bio.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace sectest {

namespace {

const char kCertKitV3[] = "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n";

int CertKitPasswordCb(char* buffer, int size, int, void* u) {
  const auto* pw = static_cast<const std::string*>(u);
  const int n = static_cast<int>(std::min(pw->size(), static_cast<size_t>(size)));
  std::memcpy(buffer, pw->data(), static_cast<size_t>(n));
  return n;
}

}  // namespace

const CertKit& CertKit::Get() {
  static const CertKit kit;
  if (!kit.ok()) ADD_FAILURE() << "the certificate kit could not be made: " << kit.error_;
  return kit;
}

CertKit::CertKit() {
  const auto P = [this](const std::string& n) { return Path(n); };
  std::ofstream(P("v3.ext")) << kCertKitV3;
  const std::vector<std::vector<std::string>> steps = {
      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", P("ca.key"), "-out", P("ca.pem"), "-days", "30",
       "-subj", "/C=CN/O=Sec Test/CN=Sec Test CA"},
      {"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", P("rsa.key")},
      {"req", "-new", "-key", P("rsa.key"), "-out", P("rsa.csr"), "-subj",
       "/C=CN/ST=Zhejiang/L=Hangzhou/O=QuorVan/OU=VideoConference/CN=device-rsa/serialNumber=SN0001/"
       "emailAddress=dev@example.com"},
      {"x509", "-req", "-in", P("rsa.csr"), "-CA", P("ca.pem"), "-CAkey", P("ca.key"), "-set_serial", "0x1234ABCD",
       "-days", "30", "-extfile", P("v3.ext"), "-out", P("rsa.pem")},
      {"x509", "-in", P("rsa.pem"), "-outform", "DER", "-out", P("rsa.der")},
      {"pkcs12", "-export", "-in", P("rsa.pem"), "-inkey", P("rsa.key"), "-passout",
       std::string("pass:") + kP12Password, "-out", P("rsa.p12")},
      {"pkcs8", "-topk8", "-in", P("rsa.key"), "-v2", "aes-256-cbc", "-passout", std::string("pass:") + kKeyPassword,
       "-out", P("rsa_enc.key")},
      {"pkcs8", "-topk8", "-nocrypt", "-in", P("rsa.key"), "-outform", "DER", "-out", P("rsa_key.der")},
      {"genpkey", "-algorithm", "SM2", "-out", P("sm2.key")},
      {"req", "-new", "-key", P("sm2.key"), "-sm3", "-out", P("sm2.csr"), "-subj", "/C=CN/O=QuorVan/CN=device-sm2"},
      {"x509", "-req", "-in", P("sm2.csr"), "-CA", P("ca.pem"), "-CAkey", P("ca.key"), "-set_serial", "7", "-days",
       "30", "-out", P("sm2.pem")},
      {"pkcs12", "-export", "-in", P("sm2.pem"), "-inkey", P("sm2.key"), "-passout",
       std::string("pass:") + kP12Password, "-out", P("sm2.p12")},
      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", P("other.key"), "-out", P("other.pem"), "-days",
       "30", "-subj", "/CN=other"},
  };
  for (const auto& step : steps) {
    std::string output;
    if (!Openssl(step, &output)) {
      error_ = "openssl " + step[0] + " failed: " + output;
      return;
    }
  }
  // The PEM body alone: Base64 of the DER certificate in lines.
  std::istringstream pem(Read("rsa.pem"));
  std::string line, body;
  while (std::getline(pem, line)) {
    if (line.rfind("-----", 0) != 0) body += line + "\n";
  }
  std::ofstream(P("rsa.b64")) << body;
}

void SecCertFixture::Sink(void* context, int32_t level, const char* text) {
  auto* self = static_cast<SecCertFixture*>(context);
  self->logs_.Add(level, text);
  self->expected_.push_back(level != zrtsec_internal::kSecLogError);
}

void SecCertFixture::SetUp() {
  ASSERT_TRUE(kit_.ok());
  ASSERT_FALSE(Dir().empty());
  ResetSecLibrary();
  ASSERT_EQ(ZrtSecBizInit(this, &SecCertFixture::Sink), 0);
  zrtsec_internal::SecCopy(config_.tls_cert_file, CertFile().c_str());
  zrtsec_internal::SecCopy(config_.tls_private_key_file, KeyFile().c_str());
  zrtsec_internal::SecCopy(config_.tls_private_key_passwd, "cfg-secret");
  ApplyConfig();
}

void SecCertFixture::TearDown() {
  for (size_t i = 0; i < logs_.lines().size(); ++i) {
    EXPECT_TRUE(expected_[i]) << "unexpected error line: " << logs_.lines()[i].text;
  }
  (void)ZrtSecBizFinish();
  ResetSecLibrary();
}

void SecCertFixture::ApplyConfig() { ASSERT_EQ(ZrtSecSetCertConfig(&config_), 0); }

void SecCertFixture::SetPassword(const std::string& password) {
  zrtsec_internal::SecCopy(config_.tls_private_key_passwd, password.c_str());
  ApplyConfig();
}

void SecCertFixture::InstallKey(const std::string& kitName) { ASSERT_TRUE(WriteFileText(KeyFile(), kit_.Read(kitName))); }
void SecCertFixture::InstallCert(const std::string& kitName) {
  ASSERT_TRUE(WriteFileText(CertFile(), kit_.Read(kitName)));
}

bool SecCertFixture::LoggedError(const std::string& text) {
  bool found = false;
  const std::vector<LogLine>& lines = logs_.lines();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].level == zrtsec_internal::kSecLogError && lines[i].text.find(text) != std::string::npos) {
      expected_[i] = true;
      found = true;
    }
  }
  return found;
}

bool SecCertFixture::Logged(int32_t level, const std::string& text) const { return logs_.Contains(text, level); }

std::string SecCertFixture::Logs() const { return logs_.Dump(); }

EVP_PKEY* SecCertFixture::ReadKey(const std::string& pem, const std::string& password) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  std::string pw = password;
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, CertKitPasswordCb, &pw);
  BIO_free(bio);
  return key;
}

}  // namespace sectest
