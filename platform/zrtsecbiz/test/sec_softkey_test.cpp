// The software token behind "qvseckey" through the library's secure-key
// functions: manufacturing initialisation, open, zones, serial number, PIN
// retries, the key and certificate transfers and what lies on disk.

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sec_token_fixture.h"

namespace zrtsec_test {
namespace {

using namespace zrtsec_internal;

using SecSoftKeyTest = SecLibTest;

std::string AppDir(const SecLibTest&, const std::string& dir) { return dir + "/apps/ZRTSECBIZ"; }

TEST_F(SecSoftKeyTest, ManufacturingInitThenOpenOnTheTokenDirectory) {
  ASSERT_EQ(ZrtSecInitSecureKey(kAuthKey, 1, 1), 0) << AllLines();
  EXPECT_TRUE(SecState().key_open);
  EXPECT_TRUE(SecState().seckey_mode);
  EXPECT_TRUE(Logged("Secure Key init OK"));
  const std::string app = AppDir(*this, TokenDir());
  EXPECT_EQ(FileMode(TokenDir()), 0700);
  EXPECT_EQ(FileMode(app), 0700);
  EXPECT_EQ(FileMode(app + "/CNT_TLS"), 0700);
  EXPECT_EQ(FileMode(app + "/CNT_GMTLS"), 0700);
  EXPECT_EQ(FileMode(app + "/CNT_TLS.key"), 0600);
  EXPECT_EQ(FileMode(app + "/app"), 0600);
  EXPECT_EQ(FileMode(TokenDir() + "/device"), 0600);
  // PINs and the authentication key are kept only as hashes.
  for (const std::string& file : {app + "/app", TokenDir() + "/device"}) {
    const std::string text = ReadFileText(file);
    EXPECT_EQ(text.find(kUserPin), std::string::npos);
    EXPECT_EQ(text.find(kAdminPin), std::string::npos);
    EXPECT_EQ(text.find(kAuthKey), std::string::npos);
  }
  // The second call of the pair finds the key open and says nothing.
  ClearLogs();
  EXPECT_EQ(ZrtSecOpenSecureKeyEx("zrtsecsoftskf", TokenDir().c_str()), 0);
  EXPECT_TRUE(logs_.empty()) << AllLines();

  // A later start opens the token through the device search.
  Restart();
  ASSERT_EQ(ZrtSecOpenSecureKeyEx("zrtsecsoftskf", TokenDir().c_str()), 0) << AllLines();
  EXPECT_TRUE(Logged("Secure Key opened OK"));
  EXPECT_EQ(SecState().key_zone, 1u);
  ClearLogs();
  EXPECT_EQ(ZrtSecOpenSecureKeyEx("zrtsecsoftskf", TokenDir().c_str()), 0);
  EXPECT_TRUE(logs_.empty()) << AllLines();
}

TEST_F(SecSoftKeyTest, OpenWithoutParameterUsesTheDeploymentDirectory) {
  ASSERT_EQ(ZrtSecInitSecureKey(kAuthKey, 1, 0), 0) << AllLines();
  Restart();
  ZrtSecSetDefaultKeyDriver("zrtsecsoftskf");
  EXPECT_EQ(ZrtSecOpenSecureKey(), 0) << AllLines();
}

TEST_F(SecSoftKeyTest, NoSuitableKeyLeavesTheKeyClosedInSecureKeyMode) {
  struct Row {
    const char* driver;
    bool init_first;
  };
  // The hardware drivers find no device; a fresh token has no application.
  for (const Row row : {Row{"ccore", true}, Row{"zrtskfclient", true}, Row{"zrtsecsoftskf", false}}) {
    SCOPED_TRACE(row.driver);
    Restart();
    if (row.init_first) {
      ASSERT_EQ(ZrtSecInitSecureKey(kAuthKey, 1, 0), 0);
    }
    Restart();
    EXPECT_EQ(ZrtSecOpenSecureKeyEx(row.driver, (dir() + "/fresh").c_str()),
              static_cast<int32_t>(ZRTSEC_ERR_NO_SECKEY));
    EXPECT_FALSE(SecState().key_open);
    EXPECT_TRUE(SecState().seckey_mode);
    EXPECT_TRUE(Logged("[8010070]CheckSecureKeyIsQss: no suitable security key found")) << AllLines();
    EXPECT_TRUE(Logged("[8010070]CheckSecureKeyIsQss failed"));
    EXPECT_EQ(ZrtSecSwitchKeyZone(1), static_cast<int32_t>(ZRTSEC_ERR_SECKEY_OPEN));
  }
  // The closed key keeps its application copy on a type change.
  EXPECT_EQ(ZrtSecSetCurrentAppEx(2, 1), static_cast<int32_t>(ZRTSEC_ERR_SECKEY_OPEN));
  EXPECT_TRUE(Logged("[801001a]ZrtSecSetCurrentAppEx:Seckey not open. "));
  EXPECT_EQ(SecText(SecState().key_settings.app_name), "ZRTSECWEB");
  EXPECT_EQ(SecState().app_type, 1);
}

TEST_F(SecSoftKeyTest, ZonesAndTheirContainers) {
  ASSERT_EQ(InitAndOpenToken(), 0) << AllLines();
  for (const uint32_t zone : {1u, 2u, 0u, 2u}) {
    EXPECT_EQ(ZrtSecSwitchKeyZone(zone), 0);
    EXPECT_EQ(SecState().key_zone, zone);
    EXPECT_TRUE(Logged("Switch key zone to " + std::to_string(zone) + " OK"));
  }
  EXPECT_EQ(ZrtSecSwitchKeyZone(3), static_cast<int32_t>(ZRTSEC_ERR_TLS_CONTAINER));
  EXPECT_TRUE(Logged("[801002c]ZrtSecSwitchKeyZone, reason: no such container")) << AllLines();
  EXPECT_EQ(SecState().key_zone, 2u);
  // Type 2's application is not on this token.
  EXPECT_EQ(ZrtSecSetCurrentApp(2), static_cast<int32_t>(ZRTSEC_ERR_KEY_STORAGE_OPEN));
  EXPECT_EQ(ZrtSecSetCurrentApp(1), 0);
  EXPECT_TRUE(Logged("ZrtSecSetCurrentApp(Use Sec Key) type (1) OK"));
  EXPECT_EQ(ZrtSecSwitchKeyZone(1), 0);
  // A closed key switches nothing.
  EXPECT_EQ(ZrtSecCloseSecureKey(), 0);
  EXPECT_TRUE(Logged("Secure Key closed OK"));
  EXPECT_EQ(ZrtSecSwitchKeyZone(2), static_cast<int32_t>(ZRTSEC_ERR_SECKEY_OPEN));
  EXPECT_TRUE(Logged("[801001a]ZrtSecSwitchKeyZone:Seckey not open. "));
  EXPECT_EQ(SecState().key_zone, 1u);
}

TEST_F(SecSoftKeyTest, SerialNumberIsFixedPerToken) {
  ASSERT_EQ(InitAndOpenToken(), 0);
  char serial[64];
  ASSERT_EQ(ZrtSecGetKeySerialNumber(serial, sizeof serial), 0);
  const std::string first = serial;
  ASSERT_EQ(first.size(), 16u);
  EXPECT_EQ(first.substr(0, 5), "ZRTSK");
  EXPECT_EQ(first.find_first_not_of("0123456789ABCDEF", 5), std::string::npos);
  char small[16];
  EXPECT_EQ(ZrtSecGetKeySerialNumber(small, sizeof small), static_cast<int32_t>(ZRTSEC_ERR_BUFFER_SHORT));
  EXPECT_EQ(small[0], '\0');
  EXPECT_TRUE(Logged("[801000b]ZrtSecGetKeySerialNumber: buffer length = 16 is not enough for Serial Number: " + first));
  Restart();
  ASSERT_EQ(ZrtSecOpenSecureKeyEx("zrtsecsoftskf", TokenDir().c_str()), 0);
  ASSERT_EQ(ZrtSecGetKeySerialNumber(serial, sizeof serial), 0);
  EXPECT_EQ(first, serial);
}

TEST_F(SecSoftKeyTest, WrongPinCountsDownAndLocksForGood) {
  ASSERT_EQ(ZrtSecInitSecureKey(kAuthKey, 1, 0), 0);
  TSecDeploymentSettings wrong = Settings();
  SecCopy(wrong.user_pin, "not-the-pin");
  auto openWith = [&](const TSecDeploymentSettings& settings) {
    Restart();
    UseSettings(settings);
    return ZrtSecOpenSecureKeyEx("zrtsecsoftskf", TokenDir().c_str());
  };
  // A right PIN before the limit starts the count again.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(openWith(wrong), static_cast<int32_t>(ZRTSEC_ERR_KEY_STORAGE_OPEN));
  ASSERT_EQ(openWith(Settings()), 0);
  for (int left = 7; left >= 1; --left) {
    ASSERT_EQ(openWith(wrong), static_cast<int32_t>(ZRTSEC_ERR_KEY_STORAGE_OPEN));
    EXPECT_TRUE(Logged("[801001f]ENGINE_ctrl_cmd_string:VERIFY_PIN, reason: wrong PIN, " + std::to_string(left) +
                       " tries left"))
        << AllLines();
    EXPECT_FALSE(SecState().key_open);
  }
  ASSERT_EQ(openWith(wrong), static_cast<int32_t>(ZRTSEC_ERR_KEY_STORAGE_OPEN));
  EXPECT_TRUE(Logged("wrong PIN, application locked"));
  // Locked: the right PIN no longer opens it, after a new start either.
  EXPECT_EQ(openWith(Settings()), static_cast<int32_t>(ZRTSEC_ERR_KEY_STORAGE_OPEN));
  EXPECT_TRUE(Logged("[801001f]ENGINE_ctrl_cmd_string:VERIFY_PIN, reason: application locked")) << AllLines();
  for (const std::string& line : Lines()) EXPECT_EQ(line.find(kUserPin), std::string::npos) << line;
}

TEST_F(SecSoftKeyTest, DeviceKeyIsTakenByTheFirstAuthentication) {
  ASSERT_EQ(ZrtSecInitSecureKey(kAuthKey, 1, 0), 0);
  Restart();
  EXPECT_EQ(ZrtSecInitSecureKey("fedcba9876543210", 1, 0), static_cast<int32_t>(ZRTSEC_ERR_KEY_AUTH));
  EXPECT_TRUE(Logged("[801001e]ENGINE_ctrl_cmd_string:AUTH_DEVICE, reason: device authentication failed"));
  EXPECT_FALSE(SecState().key_open);
  // Without deleting first, the application exists already.
  Restart();
  EXPECT_EQ(ZrtSecInitSecureKey(kAuthKey, 0, 0), static_cast<int32_t>(ZRTSEC_ERR_KEY_STORAGE_CREATE));
  EXPECT_TRUE(Logged("[8010021]ENGINE_ctrl_cmd_string:CREATE_APP:ZRTSECBIZ, reason: application exists"));
  Restart();
  EXPECT_EQ(ZrtSecInitSecureKey(kAuthKey, 1, 0), 0);
}

TEST_F(SecSoftKeyTest, GeneratedKeysAreEncryptedPkcs8On0600Files) {
  ASSERT_EQ(InitAndOpenToken(), 0);
  SecEngine* engine = SecState().key_engine;
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->KeyMethodId("ZRT_RSA_AMETH"), EVP_PKEY_RSA);
  EXPECT_EQ(engine->KeyMethodId("ZRT_SM2_AMETH"), 1172);
  EXPECT_EQ(engine->KeyMethodId("ZRT_DSA_AMETH"), 0);
  struct Row {
    uint32_t zone;
    int type;
    const char* container;
  };
  for (const Row row : {Row{1, EVP_PKEY_RSA, "CNT_TLS"}, Row{2, EVP_PKEY_SM2, "CNT_GMTLS"}}) {
    SCOPED_TRACE(row.container);
    ASSERT_EQ(ZrtSecSwitchKeyZone(row.zone), 0);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> made(engine->GenerateKey(row.type), EVP_PKEY_free);
    ASSERT_NE(made, nullptr) << engine->LastError();
    const std::string file = AppDir(*this, TokenDir()) + "/" + row.container + "/sign.key.pem";
    EXPECT_EQ(FileMode(file), 0600);
    const std::string pem = ReadFileText(file);
    EXPECT_EQ(pem.rfind("-----BEGIN ENCRYPTED PRIVATE KEY-----", 0), 0u) << pem.substr(0, 40);
    EXPECT_TRUE(Openssl({"pkey", "-in", file, "-passin", std::string("pass:") + kUserPin, "-noout"}));
    EXPECT_FALSE(Openssl({"pkey", "-in", file, "-passin", "pass:wrong", "-noout"}));
    // The export gives the same key in clear.
    EVP_PKEY* exported = nullptr;
    char buffer[kSecPrivKeyPemMax];
    int32_t length = sizeof buffer;
    ASSERT_EQ(ExportPrivateKeyFromSeckey(buffer, &length, 1, &exported), 0);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> owned(exported, EVP_PKEY_free);
    EXPECT_EQ(std::string(buffer, 27), "-----BEGIN PRIVATE KEY-----");
    ASSERT_NE(exported, nullptr);
    EXPECT_EQ(EVP_PKEY_eq(exported, made.get()), 1);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> current(engine->CurrentPrivateKey(), EVP_PKEY_free);
    EXPECT_EQ(EVP_PKEY_eq(current.get(), made.get()), 1);
    // No encryption key yet.
    length = sizeof buffer;
    EXPECT_EQ(ExportPrivateKeyFromSeckey(buffer, &length, 0, nullptr), 0);
    EXPECT_EQ(length, 0);
  }
}

TEST_F(SecSoftKeyTest, KeyImportAndExport) {
  ASSERT_EQ(InitAndOpenToken(), 0);
  ASSERT_EQ(ZrtSecSwitchKeyZone(2), 0);
  const SecTestPair& pair = Pair(0);
  const auto size = static_cast<int32_t>(pair.key_der.size());
  EXPECT_EQ(ImportPrivateKey(pair.key_der.data(), size, 408, 0), static_cast<int32_t>(ZRTSEC_ERR_KEY_IMPORT));
  EXPECT_TRUE(Logged("[8010043]ENGINE_ctrl_cmd_string:IMPORT_PRIVKEY, reason: key of another type"));
  const uint8_t junk[] = {1, 2, 3, 4};
  EXPECT_EQ(ImportPrivateKey(junk, sizeof junk, 0, 1), static_cast<int32_t>(ZRTSEC_ERR_KEY_IMPORT));
  ASSERT_EQ(ImportPrivateKey(pair.key_der.data(), size, EVP_PKEY_RSA, 0), 0);
  // Raw blobs: DER or PEM.
  const std::string pem = ReadFileText(pair.key_file);
  ASSERT_EQ(ImportPrivateKey(reinterpret_cast<const uint8_t*>(pem.data()), static_cast<int32_t>(pem.size()), 0, 1), 0);
  // Without a buffer only the length; a short buffer is refused.
  int32_t length = 0;
  ASSERT_EQ(ExportPrivateKeyFromSeckey(nullptr, &length, 0, nullptr), 0);
  EXPECT_GT(length, 1000);
  const int32_t full = length;
  std::vector<char> buffer(static_cast<size_t>(full));
  length = full - 1;
  EXPECT_EQ(ExportPrivateKeyFromSeckey(buffer.data(), &length, 0, nullptr), static_cast<int32_t>(ZRTSEC_ERR_BUFFER_SHORT));
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(Logged("[801000b]ExportPrivateKeyFromSeckey: buffer length is too short"));
  length = full;
  ASSERT_EQ(ExportPrivateKeyFromSeckey(buffer.data(), &length, 0, nullptr), 0);
  EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(length)), ReadFileText(pair.key_file));
  EXPECT_EQ(FileMode(AppDir(*this, TokenDir()) + "/CNT_GMTLS/enc.key.pem"), 0600);
  // A key too long for the record never reaches the engine.
  std::vector<uint8_t> huge(8193, 0x30);
  EXPECT_EQ(ImportPrivateKey(huge.data(), static_cast<int32_t>(huge.size()), 0, 1),
            static_cast<int32_t>(ZRTSEC_ERR_KEY_IMPORT));
}

TEST_F(SecSoftKeyTest, CertificateImportAndExport) {
  ASSERT_EQ(InitAndOpenToken(), 0);
  ASSERT_EQ(ZrtSecSwitchKeyZone(1), 0);
  const SecTestPair& pair = Pair(1);
  const auto size = static_cast<int32_t>(pair.cert_der.size());
  uint8_t out[8192];
  int32_t length = sizeof out;
  ASSERT_EQ(ZrtSecExportDeviceCertificateDER(out, &length, 1), 0);
  EXPECT_EQ(length, 0);  // none yet
  ASSERT_EQ(ImportCertificate(pair.cert_der.data(), size, 1), 0);
  length = sizeof out;
  ASSERT_EQ(ZrtSecExportDeviceCertificateDER(out, &length, 1), 0);
  EXPECT_EQ(std::vector<uint8_t>(out, out + length), pair.cert_der);
  length = size - 1;
  EXPECT_EQ(ZrtSecExportDeviceCertificateDER(out, &length, 1), static_cast<int32_t>(ZRTSEC_ERR_BUFFER_SHORT));
  length = sizeof out;
  ASSERT_EQ(ZrtSecExportDeviceCertificateDER(out, &length, 0), 0);
  EXPECT_EQ(length, 0);  // the encryption certificate is another one
  const uint8_t junk[] = {0x30, 0x03, 0x02, 0x01, 0x01};
  EXPECT_EQ(ImportCertificate(junk, sizeof junk, 0), static_cast<int32_t>(ZRTSEC_ERR_CERT_IMPORT));
  EXPECT_TRUE(Logged("[8010033]ENGINE_ctrl_cmd_string:IMPORT_CERT, reason: not a DER certificate"));
  // Zone 0 has no container.
  ASSERT_EQ(ZrtSecSwitchKeyZone(0), 0);
  ASSERT_EQ(ZrtSecSwitchKeyZone(2), 0);
  length = sizeof out;
  ASSERT_EQ(ZrtSecExportDeviceCertificateDER(out, &length, 1), 0);
  EXPECT_EQ(length, 0);
}

TEST_F(SecSoftKeyTest, TokenRefusesNamesThatLeaveItsDirectory) {
  ASSERT_EQ(InitAndOpenToken(), 0);
  SecEngine* engine = SecState().key_engine;
  for (const char* name : {"../ZRTSECBIZ", "..", "CNT_TLS/../../x", "", ".hidden"}) {
    EXPECT_EQ(engine->Command("OPEN_CONTAINER", 0, name, nullptr), 0) << name;
    EXPECT_EQ(engine->Command("OPEN_APP", 0, name, nullptr), 0) << name;
  }
  EXPECT_EQ(engine->Command("NO_SUCH_COMMAND", 0, nullptr, nullptr), 0);
}

TEST_F(SecSoftKeyTest, SecureDeviceOpensAndCloses) {
  EXPECT_EQ(ZrtSecOpenSecureDevice(), 0);
  EXPECT_TRUE(Logged("Secure Device opened OK"));
  EXPECT_TRUE(SecState().device_open);
  ClearLogs();
  EXPECT_EQ(ZrtSecOpenSecureDevice(), 0);
  EXPECT_TRUE(logs_.empty());
  EXPECT_EQ(ZrtSecCloseSecureDevice(), 0);
  EXPECT_TRUE(Logged("Secure Device closed OK"));
  EXPECT_FALSE(SecState().device_open);
}

TEST_F(SecSoftKeyTest, FinishClosesAndReleasesBothEngines) {
  ASSERT_EQ(InitAndOpenToken(), 0);
  ASSERT_EQ(ZrtSecOpenSecureDevice(), 0);
  ClearLogs();
  EXPECT_EQ(ZrtSecBizFinish(), 0);
  const std::vector<std::string> expected = {"Secure Key closed OK", "Engine unloaded: qvseckey",
                                             "Secure Device closed OK", "Engine unloaded: qvsecdev",
                                             "ZrtSecBizLib finish"};
  EXPECT_EQ(Lines(), expected);
  EXPECT_FALSE(SecState().seckey_mode);
  EXPECT_FALSE(SecState().key_open);
  EXPECT_EQ(SecState().key_engine, nullptr);
  EXPECT_EQ(SecState().device_engine, nullptr);
  // File mode again: zone 5 is refused as in file mode.
  EXPECT_EQ(ZrtSecSwitchKeyZone(5), static_cast<int32_t>(ZRTSEC_ERR_KEY_ZONE));
}

}  // namespace
}  // namespace zrtsec_test
