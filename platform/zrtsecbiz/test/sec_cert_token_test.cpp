// Certificates and key pairs in secure-key mode, on the software token in a
// temporary directory (manufacturing init, then open).

#include <openssl/evp.h>

#include <cstring>
#include <string>

#include "sec_cert_fixture.h"
#include "sec_certkey.h"

namespace sectest {
namespace {

class CertTokenTest : public SecCertFixture {
 protected:
  void SetUp() override {
    SecCertFixture::SetUp();
    if (HasFatalFailure()) return;
    TSecDeploymentSettings settings{};
    zrtsec_internal::SecCopy(settings.admin_pin, "admin-pin-4711");
    zrtsec_internal::SecCopy(settings.user_pin, "user-pin-4711");
    const std::string tokenDir = Dir() + "/softkey";
    zrtsec_internal::SecCopy(settings.softkey_dir, tokenDir.c_str());
    ZrtSecSetDeploymentSettings(&settings);
    ASSERT_EQ(ZrtSecInitSecureKey("0123456789abcdef", 1, 0), 0) << Logs();
    ASSERT_EQ(ZrtSecCloseSecureKey(), 0) << Logs();
    ASSERT_EQ(ZrtSecOpenSecureKeyEx("zrtsecsoftskf", tokenDir.c_str()), 0) << Logs();
  }
};

TEST_F(CertTokenTest, Sm2SignPairInZoneTwo) {
  ASSERT_EQ(ZrtSecSwitchKeyZone(1), 0) << Logs();
  ASSERT_EQ(ZrtSecSwitchKeyZone(2), 0) << Logs();
  ASSERT_EQ(ZrtSecGenerateKeyPair(2), 0) << Logs();
  EXPECT_TRUE(Logged(zrtsec_internal::kSecLogInfo, "Generate private key OK"));
  int32_t ok = 0;
  EXPECT_EQ(DecryptRandAsymEnc(1, &ok), 0) << Logs();
  EXPECT_EQ(ok, 1);
  char pem[4096];
  int32_t length = sizeof pem;
  ASSERT_EQ(ZrtSecExportDeviceKeyPair(pem, &length, nullptr, 1), 0) << Logs();
  EVP_PKEY* key = ReadKey(std::string(pem, length), "");
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(EVP_PKEY_is_a(key, "SM2"));
  EVP_PKEY_free(key);
  // The same kind again (type 0) replaces the pair.
  EXPECT_EQ(ZrtSecGenerateKeyPair(0), 0) << Logs();
  char again[4096];
  int32_t againLength = sizeof again;
  ASSERT_EQ(ZrtSecExportDeviceKeyPair(again, &againLength, nullptr, 1), 0);
  EXPECT_NE(std::string(again, againLength), std::string(pem, length));
}

TEST_F(CertTokenTest, EncryptionPairImportAndCertificateExport) {
  ASSERT_EQ(ZrtSecSwitchKeyZone(2), 0) << Logs();
  const std::string key = kit_.Read("sm2.key");
  ASSERT_EQ(ZrtSecImportDeviceKeyPair(U8(key), Len(key), nullptr, 0), 0) << Logs();
  EXPECT_TRUE(Logged(zrtsec_internal::kSecLogInfo, "Import device key pair OK"));
  int32_t ok = 0;
  EXPECT_EQ(DecryptRandAsymEnc(0, &ok), 0) << Logs();
  EXPECT_EQ(ok, 1);

  // The certificate of the pair, as the encryption certificate, reaches the
  // engine (no file check in secure-key mode) and comes back as PEM.
  const std::string cert = kit_.Read("sm2.pem");
  ASSERT_EQ(ZrtSecImportDeviceCertificate(U8(cert), Len(cert), 0), 0) << Logs();
  int32_t length = 0;
  ASSERT_EQ(ZrtSecExportDeviceCertificate(nullptr, &length, 0), 0) << Logs();
  EXPECT_EQ(length, Len(cert));
  char buffer[8192];
  length = sizeof buffer;
  ASSERT_EQ(ZrtSecExportDeviceCertificate(buffer, &length, 0), 0) << Logs();
  EXPECT_EQ(std::string(buffer, length), cert);
  EXPECT_TRUE(Logged(zrtsec_internal::kSecLogInfo, "Export certificate from SecKey"));
  EXPECT_TRUE(Logged(zrtsec_internal::kSecLogInfo, "Export device certificate OK"));
  // Exactly as long as the capacity: refused with length 0.
  length = Len(cert);
  EXPECT_EQ(ZrtSecExportDeviceCertificate(buffer, &length, 0), 0x801000b);
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(LoggedError("[801000b]"));

  // A certificate that does not belong to the key is still taken (the
  // engine's business), and the export's key check then refuses it.
  const std::string other = kit_.Read("other.pem");
  ASSERT_EQ(ZrtSecImportDeviceCertificate(U8(other), Len(other), 0), 0) << Logs();
  length = sizeof buffer;
  EXPECT_EQ(ZrtSecExportDeviceCertificate(buffer, &length, 0), 0x801006d);
  EXPECT_TRUE(LoggedError("[801006d]ZrtSecCheckCertPrivateKey.X509_check_private_key fail"));
  EXPECT_TRUE(LoggedError("[801006d]ZrtSecExportDeviceCertificate.ZrtSecCheckCertPrivateKey fail"));
}

TEST_F(CertTokenTest, ZoneZeroAndClosedKey) {
  ASSERT_EQ(ZrtSecSwitchKeyZone(0), 0);
  const std::string key = kit_.Read("sm2.key");
  EXPECT_EQ(ZrtSecImportDeviceKeyPair(U8(key), Len(key), nullptr, 0), 0x8010044);
  EXPECT_TRUE(LoggedError("[8010044]import key pair for key zone 0 not supported"));

  ASSERT_EQ(ZrtSecCloseSecureKey(), 0);
  char buffer[8192];
  int32_t length = sizeof buffer;
  EXPECT_EQ(ZrtSecGenerateKeyPair(2), 0x801001a);
  EXPECT_EQ(ZrtSecCreateCertificateRequest(nullptr, buffer, &length), 0x801001a);
  EXPECT_EQ(ZrtSecImportDeviceKeyPair(U8(key), Len(key), nullptr, 0), 0x801001a);
  EXPECT_EQ(ZrtSecExportDeviceCertificate(buffer, &length, 1), 0x801001a);
  EXPECT_TRUE(LoggedError("[801001a]ZrtSecGenerateKeyPair:Seckey not open. "));
  EXPECT_TRUE(LoggedError("[801001a]ZrtSecCreateCertificateRequest:Seckey not open. "));
  EXPECT_TRUE(LoggedError("[801001a]ZrtSecImportDeviceKeyPair:Seckey not open. "));
  EXPECT_TRUE(LoggedError("[801001a]ZrtSecExportDeviceCertificate:Seckey not open. "));
}

// Zone 1 keeps one pair, its sign pair: that is what the configuration
// copies to the TLS files. Imports there land in the sign role whatever the
// caller names; zone 2 takes them in the encryption role.
TEST_F(CertTokenTest, ImportsLandInTheRoleTheirZoneCopiesOut) {
  struct Row {
    const char* name;
    uint32_t zone;
    const char* data;     // kit file imported
    const char* keyFile;  // kit key it holds
    const char* certFile;  // kit certificate it holds ("" for a key pair)
    int32_t role;          // where it must land
  };
  const Row rows[] = {
      {"zone 1 key pair", 1, "other.key", "other.key", "", 1},
      {"zone 1 PKCS#12", 1, "rsa.p12", "rsa.key", "rsa.pem", 1},
      {"zone 2 key pair", 2, "sm2.key", "sm2.key", "", 0},
      {"zone 2 PKCS#12", 2, "sm2.p12", "sm2.key", "sm2.pem", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(ZrtSecSwitchKeyZone(row.zone), 0) << Logs();
    const std::string data = kit_.Read(row.data);
    if (row.certFile[0] == '\0') {
      // The encryption role named: zone 1 still takes it as its sign pair.
      ASSERT_EQ(ZrtSecImportDeviceKeyPair(U8(data), Len(data), nullptr, 0), 0) << Logs();
    } else {
      ASSERT_EQ(ZrtSecImportDeviceCertWithKey(U8(data), Len(data), kP12Password), 0) << Logs();
    }
    char pem[4096];
    int32_t length = sizeof pem;
    ASSERT_EQ(ZrtSecExportDeviceKeyPair(pem, &length, nullptr, row.role), 0) << Logs();
    EVP_PKEY* landed = ReadKey(std::string(pem, static_cast<size_t>(length)), "");
    EVP_PKEY* expected = ReadKey(kit_.Read(row.keyFile), "");
    ASSERT_NE(landed, nullptr);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(EVP_PKEY_eq(landed, expected), 1);
    EVP_PKEY_free(landed);
    EVP_PKEY_free(expected);
    length = sizeof pem;
    ASSERT_EQ(ZrtSecExportDeviceKeyPair(pem, &length, nullptr, 1 - row.role), 0) << Logs();
    EXPECT_EQ(length, 0) << "the other role stays empty";
    if (row.certFile[0] != '\0') {
      char cert[8192];
      length = sizeof cert;
      ASSERT_EQ(ZrtSecExportDeviceCertificate(cert, &length, row.role), 0) << Logs();
      EXPECT_EQ(std::string(cert, static_cast<size_t>(length)), kit_.Read(row.certFile));
      if (row.zone == 1) {
        EXPECT_EQ(ReadFileText(CertFile()), kit_.Read(row.certFile)) << "the TLS certificate copy";
      }
    }
  }

  // The installation copies zone 1's pair to the TLS files.
  ASSERT_TRUE(WriteFileText(KeyFile(), "stale"));
  ASSERT_TRUE(WriteFileText(CertFile(), "stale"));
  ApplyConfig();
  EXPECT_EQ(ReadFileText(CertFile()), kit_.Read("rsa.pem"));
  EVP_PKEY* copied = ReadKey(ReadFileText(KeyFile()), "");
  EVP_PKEY* rsa = ReadKey(kit_.Read("rsa.key"), "");
  ASSERT_NE(copied, nullptr);
  ASSERT_NE(rsa, nullptr);
  EXPECT_EQ(EVP_PKEY_eq(copied, rsa), 1);
  EVP_PKEY_free(copied);
  EVP_PKEY_free(rsa);
}

// In secure-key mode the request carries the key's serial number.
TEST_F(CertTokenTest, RequestCarriesKeySerial) {
  ASSERT_EQ(ZrtSecSwitchKeyZone(1), 0);
  ASSERT_EQ(ZrtSecGenerateKeyPair(1), 0) << Logs();
  char serial[64] = {};
  ASSERT_EQ(ZrtSecGetKeySerialNumber(serial, sizeof serial), 0);
  char buffer[8192];
  int32_t length = sizeof buffer;
  ASSERT_EQ(ZrtSecCreateCertificateRequest(nullptr, buffer, &length), 0) << Logs();
  const std::string path = Dir() + "/req.pem";
  ASSERT_TRUE(WriteFileText(path, std::string(buffer, length)));
  std::string out;
  EXPECT_TRUE(Openssl({"req", "-verify", "-noout", "-in", path}, &out)) << out;
  std::string subject;
  ASSERT_TRUE(Openssl({"req", "-in", path, "-noout", "-subject", "-nameopt", "compat"}, &subject));
  EXPECT_EQ(subject, "subject=/serialNumber=" + std::string(serial) +
                         "/C=CN/ST=Zhejiang/L=Hangzhou/O=QuorVan/OU=VideoConference/CN=" + serial +
                         "/emailAddress=mt@localhost\n");
}

}  // namespace
}  // namespace sectest
