// Key-pair generation, the imports and exports of the device certificate
// and key, and the sign consistency test, in file mode.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <string>

#include "sec_cert_fixture.h"
#include "sec_certkey.h"

namespace sectest {
namespace {

using KeyPairTest = SecCertFixture;

// The certificate of a kit file.
X509* KeyPairTestCert(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return cert;
}

// The key file holds `certName`'s key under `password`.
void KeyPairTestExpectKeyOf(const std::string& keyPem, const std::string& password, const std::string& certPem) {
  EVP_PKEY* key = SecCertFixture::ReadKey(keyPem, password);
  ASSERT_NE(key, nullptr);
  X509* cert = KeyPairTestCert(certPem);
  ASSERT_NE(cert, nullptr);
  EXPECT_EQ(X509_check_private_key(cert, key), 1);
  X509_free(cert);
  EVP_PKEY_free(key);
}

TEST_F(KeyPairTest, GenerateTypes) {
  struct Row {
    const char* name;
    int32_t keyType;
    const char* password;
    const char* typeName;  // EVP_PKEY_get0_type_name of the key read back
    const char* pemHead;
  };
  const Row rows[] = {
      {"rsa under the password", 1, "cfg-secret", "RSA", "-----BEGIN ENCRYPTED PRIVATE KEY-----"},
      {"sm2 under the password", 2, "cfg-secret", "SM2", "-----BEGIN ENCRYPTED PRIVATE KEY-----"},
      {"same kind as the sm2 key", 0, "cfg-secret", "SM2", "-----BEGIN ENCRYPTED PRIVATE KEY-----"},
      {"rsa in clear", 1, "", "RSA", "-----BEGIN PRIVATE KEY-----"},
      {"same kind as the rsa key", 0, "", "RSA", "-----BEGIN PRIVATE KEY-----"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetPassword(row.password);
    ASSERT_EQ(ZrtSecGenerateKeyPair(row.keyType), 0) << Logs();
    const std::string pem = ReadFileText(KeyFile());
    EXPECT_EQ(pem.rfind(row.pemHead, 0), 0u) << pem.substr(0, 40);
    EXPECT_EQ(FileMode(KeyFile()), 0600);
    EVP_PKEY* key = ReadKey(pem, row.password);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(EVP_PKEY_is_a(key, row.typeName));
    if (std::string(row.typeName) == "RSA") {
      EXPECT_EQ(EVP_PKEY_get_bits(key), 2048);
    }
    int32_t ok = 0;
    EXPECT_EQ(zrtsec_internal::SignRandVerify(key, key, &ok), 0);
    EXPECT_EQ(ok, 1);
    EVP_PKEY_free(key);
    EXPECT_TRUE(Logged(zrtsec_internal::kSecLogInfo, "Generate private key OK"));
  }
  EXPECT_EQ(ZrtSecGenerateKeyPair(3), 0x8010027);
  EXPECT_TRUE(LoggedError("[8010027]GetPrivateKeyID:CertKeyType:3 unsupported"));
}

TEST_F(KeyPairTest, GenerateSameKindWithoutKey) {
  EXPECT_EQ(ZrtSecGenerateKeyPair(0), 0x8010023);
  EXPECT_TRUE(LoggedError("[8010023]GetPrivateKeyID->BIO_new_file " + KeyFile() + " fail, reason: "));
  ASSERT_TRUE(WriteFileText(KeyFile(), "not a key"));
  EXPECT_EQ(ZrtSecGenerateKeyPair(0), 0x8010029);
  EXPECT_TRUE(LoggedError("[8010029]GetPrivateKeyID->PEM_read_bio_PrivateKey fail, reason: "));
}

// In file mode every operation needs key zone 1; the key file stays as it was.
TEST_F(KeyPairTest, FileModeOutsideZoneOne) {
  InstallKey("rsa.key");
  InstallCert("rsa.pem");
  const std::string keyBefore = ReadFileText(KeyFile());
  const std::string cert = kit_.Read("rsa.pem");
  const std::string p12 = kit_.Read("rsa.p12");
  const std::string key = kit_.Read("rsa.key");
  char buffer[8192];
  int32_t length = sizeof buffer;
  const TSecDistinctName subject{};
  TSecCertValidity validity{};
  zrtsec_internal::SecCopy(validity.not_before, "20240101000000Z");
  zrtsec_internal::SecCopy(validity.not_after, "20340101000000Z");
  struct Row {
    const char* log;
    std::function<int32_t()> call;
  };
  const Row rows[] = {
      {"ZrtSecGenerateKeyPair: private key file for key zone 0 not supported", [] { return ZrtSecGenerateKeyPair(1); }},
      {"ZrtSecCreateCertificateRequest: file-tyep key for key zone 0 not supported",
       [&] { return ZrtSecCreateCertificateRequest(nullptr, buffer, &length); }},
      {"ZrtSecCreateSelfSignCertificate: file-tyep key for key zone 0 not supported",
       [&] { return ZrtSecCreateSelfSignCertificate(&subject, &validity, buffer, &length); }},
      {"ZrtSecImportDeviceCertificate: file-type certificate for key zone 0 not supported",
       [&] { return ZrtSecImportDeviceCertificate(U8(cert), Len(cert), 1); }},
      {"ZrtSecImportDeviceCertWithKey: file type key for key zone 0 not supported",
       [&] { return ZrtSecImportDeviceCertWithKey(U8(p12), Len(p12), kP12Password); }},
      {"ZrtSecImportDeviceKeyPair: file type key for key zone 0 not supported",
       [&] { return ZrtSecImportDeviceKeyPair(U8(key), Len(key), nullptr, 1); }},
      {"ZrtSecExportDeviceCertificate: file-type certificate for key zone 0 not supported",
       [&] { return ZrtSecExportDeviceCertificate(buffer, &length, 1); }},
      {"ZrtSecExportDeviceKeyPair: file type key for key zone 0 not supported",
       [&] { return ZrtSecExportDeviceKeyPair(buffer, &length, nullptr, 1); }},
  };
  ASSERT_EQ(ZrtSecSwitchKeyZone(0), 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.log);
    length = sizeof buffer;
    EXPECT_EQ(row.call(), 0x8010045);
    EXPECT_TRUE(LoggedError(std::string("[8010045]") + row.log)) << Logs();
  }
  EXPECT_EQ(ReadFileText(KeyFile()), keyBefore);
  EXPECT_EQ(ReadFileText(CertFile()), cert);
}

TEST_F(KeyPairTest, ImportCertificateForms) {
  SetPassword("");
  InstallKey("rsa.key");
  const std::string pem = kit_.Read("rsa.pem");
  for (const char* name : {"rsa.pem", "rsa.der", "rsa.b64"}) {
    SCOPED_TRACE(name);
    std::remove(CertFile().c_str());
    const std::string data = kit_.Read(name);
    ASSERT_EQ(ZrtSecImportDeviceCertificate(U8(data), Len(data), 1), 0) << Logs();
    EXPECT_EQ(ReadFileText(CertFile()), pem);
  }
  EXPECT_TRUE(Logged(zrtsec_internal::kSecLogInfo, "Import device certificate OK"));
}

TEST_F(KeyPairTest, ImportCertificateRefused) {
  SetPassword("");
  InstallKey("rsa.key");
  InstallCert("rsa.pem");
  const std::string other = kit_.Read("other.pem");
  EXPECT_EQ(ZrtSecImportDeviceCertificate(U8(other), Len(other), 1), 0x8010028);
  EXPECT_TRUE(LoggedError("[8010028]Public key in certificate not match private key in file"));
  EXPECT_EQ(ReadFileText(CertFile()), kit_.Read("rsa.pem"));

  const std::string garbage = "garbage!";
  EXPECT_EQ(ZrtSecImportDeviceCertificate(U8(garbage), Len(garbage), 1), 0x8010031);
  EXPECT_TRUE(LoggedError("[8010031]PEM_read_bio_X509, reason: "));

  std::remove(KeyFile().c_str());
  const std::string pem = kit_.Read("rsa.pem");
  EXPECT_EQ(ZrtSecImportDeviceCertificate(U8(pem), Len(pem), 1), 0x8010023);
  EXPECT_TRUE(LoggedError("[8010023]GetPrivateKeyID->BIO_new_file"));
  ASSERT_TRUE(WriteFileText(KeyFile(), "not a key"));
  EXPECT_EQ(ZrtSecImportDeviceCertificate(U8(pem), Len(pem), 1), 0x8010024);
  EXPECT_TRUE(LoggedError("[8010024]GetPrivateKeyID->PEM_read_bio_PrivateKey fail"));
}

TEST_F(KeyPairTest, ImportCertWithKeyForms) {
  struct Row {
    const char* name;
    std::string data;
    const char* password;
    const char* certFile;
  };
  const Row rows[] = {
      {"rsa pkcs12", kit_.Read("rsa.p12"), kP12Password, "rsa.pem"},
      {"sm2 pkcs12", kit_.Read("sm2.p12"), kP12Password, "sm2.pem"},
      {"pem certificate and encrypted key", kit_.Read("rsa.pem") + kit_.Read("rsa_enc.key"), kKeyPassword, "rsa.pem"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(ZrtSecImportDeviceCertWithKey(U8(row.data), Len(row.data), row.password), 0) << Logs();
    const std::string keyPem = ReadFileText(KeyFile());
    EXPECT_EQ(keyPem.rfind("-----BEGIN ENCRYPTED PRIVATE KEY-----", 0), 0u);
    KeyPairTestExpectKeyOf(keyPem, "cfg-secret", kit_.Read(row.certFile));
    EXPECT_EQ(ReadFileText(CertFile()), kit_.Read(row.certFile));
    EXPECT_EQ(FileMode(KeyFile()), 0600);
    EXPECT_FALSE(std::ifstream(KeyFile() + ".tmp").good());
    EXPECT_FALSE(std::ifstream(CertFile() + ".tmp").good());
  }
  EXPECT_TRUE(Logged(zrtsec_internal::kSecLogInfo, "Import device certificate with key OK"));
}

// A failed certificate write leaves the key file as it was (and no
// temporary files behind).
TEST_F(KeyPairTest, FailedImportKeepsKeyFile) {
  InstallKey("rsa.key");
  const std::string keyBefore = ReadFileText(KeyFile());
  const std::string certPath = Dir() + "/missing/cert.pem";
  zrtsec_internal::SecCopy(config_.tls_cert_file, certPath.c_str());
  ApplyConfig();
  const std::string p12 = kit_.Read("sm2.p12");
  EXPECT_EQ(ZrtSecImportDeviceCertWithKey(U8(p12), Len(p12), kP12Password), 0x801002f);
  EXPECT_TRUE(LoggedError("[801002f]BIO_new_file certificate file " + certPath + " to write fail!"));
  EXPECT_EQ(ReadFileText(KeyFile()), keyBefore);
  EXPECT_FALSE(std::ifstream(KeyFile() + ".tmp").good());

  // And a key file that cannot be written leaves the certificate alone.
  zrtsec_internal::SecCopy(config_.tls_cert_file, CertFile().c_str());
  const std::string keyPath = Dir() + "/missing/key.pem";
  zrtsec_internal::SecCopy(config_.tls_private_key_file, keyPath.c_str());
  ApplyConfig();
  InstallCert("rsa.pem");
  EXPECT_EQ(ZrtSecImportDeviceCertWithKey(U8(p12), Len(p12), kP12Password), 0x8010025);
  EXPECT_TRUE(LoggedError("[8010025]BIO_new_file key file " + keyPath + " fail, reason: "));
  EXPECT_EQ(ReadFileText(CertFile()), kit_.Read("rsa.pem"));
  EXPECT_FALSE(std::ifstream(CertFile() + ".tmp").good());
}

TEST_F(KeyPairTest, ImportKeyPairForms) {
  std::string b64;
  {
    const std::string der = kit_.Read("rsa_key.der");
    std::string out(((der.size() + 2) / 3) * 4 + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), U8(der), Len(der));
    b64 = out.substr(0, static_cast<size_t>(n));
  }
  struct Row {
    const char* name;
    std::string data;
    const char* password;
  };
  const Row rows[] = {
      {"encrypted pkcs8 pem", kit_.Read("rsa_enc.key"), kKeyPassword},
      {"clear pem", kit_.Read("rsa.key"), nullptr},
      {"clear pkcs8 der", kit_.Read("rsa_key.der"), nullptr},
      {"base64 of the der", b64, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::remove(KeyFile().c_str());
    ASSERT_EQ(ZrtSecImportDeviceKeyPair(U8(row.data), Len(row.data), row.password, 1), 0) << Logs();
    // Stored under the configured password, not the given one.
    KeyPairTestExpectKeyOf(ReadFileText(KeyFile()), "cfg-secret", kit_.Read("rsa.pem"));
    EXPECT_EQ(FileMode(KeyFile()), 0600);
  }
  EXPECT_TRUE(Logged(zrtsec_internal::kSecLogInfo, "Import device key pair OK"));

  const std::string enc = kit_.Read("rsa_enc.key");
  EXPECT_EQ(ZrtSecImportDeviceKeyPair(U8(enc), Len(enc), "wrong", 1), 0x8010029);
  EXPECT_TRUE(LoggedError("[8010029]ZrtSecImportDeviceKeyPair: read key pair fail, reason: "));
}

TEST_F(KeyPairTest, ExportRoundTrip) {
  const std::string p12 = kit_.Read("rsa.p12");
  ASSERT_EQ(ZrtSecImportDeviceCertWithKey(U8(p12), Len(p12), kP12Password), 0);

  char cert[8192];
  int32_t certLength = sizeof cert;
  ASSERT_EQ(ZrtSecExportDeviceCertificate(cert, &certLength, 1), 0) << Logs();
  EXPECT_EQ(std::string(cert, certLength), kit_.Read("rsa.pem"));
  EXPECT_TRUE(Logged(zrtsec_internal::kSecLogInfo, "SecKey is unused, export cert from file (" + CertFile() + ")"));
  EXPECT_TRUE(Logged(zrtsec_internal::kSecLogInfo, "Export device certificate OK"));

  struct Row {
    const char* name;
    const char* password;
    const char* head;
  };
  const Row rows[] = {
      {"under a password", "export-secret", "-----BEGIN ENCRYPTED PRIVATE KEY-----"},
      {"no password", nullptr, "-----BEGIN PRIVATE KEY-----"},
      {"empty password", "", "-----BEGIN PRIVATE KEY-----"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    char key[8192];
    int32_t keyLength = sizeof key;
    ASSERT_EQ(ZrtSecExportDeviceKeyPair(key, &keyLength, row.password, 1), 0) << Logs();
    const std::string pem(key, keyLength);
    EXPECT_EQ(pem.rfind(row.head, 0), 0u);
    KeyPairTestExpectKeyOf(pem, row.password != nullptr ? row.password : "", kit_.Read("rsa.pem"));
    // Imported again, it is the same pair.
    ASSERT_EQ(ZrtSecImportDeviceKeyPair(U8(pem), Len(pem), row.password, 1), 0) << Logs();
    KeyPairTestExpectKeyOf(ReadFileText(KeyFile()), "cfg-secret", kit_.Read("rsa.pem"));
  }
  EXPECT_TRUE(Logged(zrtsec_internal::kSecLogInfo, "Export device key pair OK"));
}

TEST_F(KeyPairTest, ExportRefusals) {
  const std::string p12 = kit_.Read("rsa.p12");
  ASSERT_EQ(ZrtSecImportDeviceCertWithKey(U8(p12), Len(p12), kP12Password), 0);
  const size_t certSize = ReadFileText(CertFile()).size();

  char buffer[8192];
  int32_t length = static_cast<int32_t>(certSize) - 1;
  EXPECT_EQ(ZrtSecExportDeviceCertificate(buffer, &length, 1), 0x801000b);
  EXPECT_TRUE(LoggedError("[801000b]buffer len for read certificate file " + CertFile() + " is too short!"));

  // No buffer in file mode: the file's length, and the key check fails.
  length = 0;
  EXPECT_EQ(ZrtSecExportDeviceCertificate(nullptr, &length, 1), 0x8010031);
  EXPECT_EQ(length, static_cast<int32_t>(certSize));
  EXPECT_TRUE(LoggedError("[8010031]ZrtSecCheckCertPrivateKey.BIO_new_mem_buf"));
  EXPECT_TRUE(LoggedError("[8010031]ZrtSecExportDeviceCertificate.ZrtSecCheckCertPrivateKey fail"));

  length = 10;
  EXPECT_EQ(ZrtSecExportDeviceKeyPair(buffer, &length, nullptr, 1), 0x801000b);
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(LoggedError("[801000b]buf len for key pair no enough"));

  // A key file that does not belong to the certificate.
  SetPassword("");
  InstallKey("other.key");
  length = sizeof buffer;
  EXPECT_EQ(ZrtSecExportDeviceCertificate(buffer, &length, 1), 0x801006d);
  EXPECT_TRUE(LoggedError("[801006d]ZrtSecCheckCertPrivateKey.X509_check_private_key fail"));
  EXPECT_TRUE(LoggedError("[801006d]ZrtSecExportDeviceCertificate.ZrtSecCheckCertPrivateKey fail"));
  EXPECT_EQ(std::string(buffer, length), kit_.Read("rsa.pem"));  // still handed out

  std::remove(CertFile().c_str());
  length = sizeof buffer;
  EXPECT_EQ(ZrtSecExportDeviceCertificate(buffer, &length, 1), 0x801002d);
  EXPECT_TRUE(LoggedError("[801002d]open certificate file " + CertFile() + " to read fail!"));
  std::remove(KeyFile().c_str());
  length = sizeof buffer;
  EXPECT_EQ(ZrtSecExportDeviceKeyPair(buffer, &length, nullptr, 1), 0x8010025);
  EXPECT_TRUE(LoggedError("[8010025]BIO_new_file key file " + KeyFile() + " fail, reason: "));
}

TEST_F(KeyPairTest, SignRandVerify) {
  EVP_PKEY* rsa = ReadKey(kit_.Read("rsa.key"), "");
  EVP_PKEY* other = ReadKey(kit_.Read("other.key"), "");
  EVP_PKEY* sm2 = ReadKey(kit_.Read("sm2.key"), "");
  ASSERT_TRUE(rsa && other && sm2);
  struct Row {
    const char* name;
    uint32_t zone;
    EVP_PKEY* priv;
    EVP_PKEY* pub;
    int32_t rc;
    int32_t ok;
  };
  // The national-cipher zone signs with SM3, which the TLS library's RSA
  // signatures do not take.
  const Row rows[] = {
      {"rsa pair, zone 1", 1, rsa, rsa, 0, 1},
      {"rsa pair, zone 2", 2, rsa, rsa, 0x8010039, 0},
      {"sm2 pair, zone 2", 2, sm2, sm2, 0, 1},
      {"sm2 pair, zone 1", 1, sm2, sm2, 0, 1},
      {"two rsa keys", 1, rsa, other, 0, 0},
      {"two keys of different kinds", 1, rsa, sm2, 0x801003a, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(ZrtSecSwitchKeyZone(row.zone), 0);
    int32_t ok = -1;
    EXPECT_EQ(zrtsec_internal::SignRandVerify(row.priv, row.pub, &ok), row.rc) << Logs();
    EXPECT_EQ(ok, row.ok);
  }
  EXPECT_TRUE(LoggedError("[8010039]EVP_SignInit_ex, reason: "));
  EXPECT_TRUE(LoggedError("[801003a]EVP_VerifyInit_ex, reason: "));
  EVP_PKEY_free(rsa);
  EVP_PKEY_free(other);
  EVP_PKEY_free(sm2);
}

}  // namespace
}  // namespace sectest
