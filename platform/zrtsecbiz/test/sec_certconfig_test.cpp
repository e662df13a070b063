// The certificate configuration: installation in file mode and in
// secure-key mode (copies of the token's keys and certificates), reading
// from a settings file, and the ".pwd" password file.

#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <string>

#include "sec_token_fixture.h"

namespace zrtsec_test {
namespace {

using namespace zrtsec_internal;

class SecCertConfigTest : public SecLibTest {
 protected:
  TSecCertConfig Config() const {
    TSecCertConfig c{};
    SecCopy(c.tls_ca_file, (dir() + "/calist.pem").c_str());
    SecCopy(c.tls_crl_path, (dir() + "/crl").c_str());
    SecCopy(c.tls_cert_file, (dir() + "/tlscrt.pem").c_str());
    SecCopy(c.tls_private_key_file, (dir() + "/tlskey.pem").c_str());
    SecCopy(c.tls_enc_cert_file, (dir() + "/enccrt.pem").c_str());
    SecCopy(c.tls_enc_private_key_file, (dir() + "/enckey.pem").c_str());
    SecCopy(c.tls_sign_cert_file, (dir() + "/signcrt.pem").c_str());
    SecCopy(c.tls_sign_private_key_file, (dir() + "/signkey.pem").c_str());
    return c;
  }
  std::string PwdFile() const { return dir() + "/tlskey.pwd"; }
  // A settings file naming the password file, read into the settings configuration.
  void UsePwdSettings() {
    const std::string ini = dir() + "/secbizserver.ini";
    ASSERT_TRUE(WriteFileText(ini, "[tls]\ntls_private_key_passwd=" + PwdFile() + "\n"));
    TSecCertConfig read{};
    ASSERT_EQ(ZrtSecReadCertConfig(&read, ini.c_str()), 0) << AllLines();
    ASSERT_EQ(SecText(GetSecBizServerConfig()->tls_private_key_passwd), PwdFile());
  }
  // Fills both zones of the open token: a key and a certificate per role.
  void FillToken() {
    struct Row {
      uint32_t zone;
      int32_t sign;
      int pair;
    };
    for (const Row row : {Row{1, 1, 0}, Row{2, 1, 1}, Row{2, 0, 2}}) {
      ASSERT_EQ(ZrtSecSwitchKeyZone(row.zone), 0);
      const SecTestPair& p = Pair(row.pair);
      ASSERT_EQ(ImportPrivateKey(p.key_der.data(), static_cast<int32_t>(p.key_der.size()), 6, row.sign), 0);
      ASSERT_EQ(ImportCertificate(p.cert_der.data(), static_cast<int32_t>(p.cert_der.size()), row.sign), 0);
    }
    ASSERT_EQ(ZrtSecSwitchKeyZone(0), 0);
  }
};

bool SameConfig(const TSecCertConfig& a, const TSecCertConfig& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(SecCertConfigTest, FileModeInstallsAndTouchesNothing) {
  const TSecCertConfig config = Config();
  EXPECT_EQ(ZrtSecSetCertConfig(&config), 0);
  EXPECT_TRUE(Logged("Use file-type certificate and private key."));
  EXPECT_TRUE(SameConfig(SecState().Current(), config));
  for (const char* field : {config.tls_cert_file, config.tls_private_key_file, config.tls_sign_cert_file,
                            config.tls_enc_private_key_file}) {
    EXPECT_EQ(FileMode(field), -1) << field;
  }
}

TEST_F(SecCertConfigTest, SecureKeyModeWithoutAnOpenKeyStillInstalls) {
  EXPECT_EQ(ZrtSecOpenSecureKeyEx("ccore", nullptr), static_cast<int32_t>(ZRTSEC_ERR_NO_SECKEY));
  const TSecCertConfig config = Config();
  EXPECT_EQ(ZrtSecSetCertConfig(&config), static_cast<int32_t>(ZRTSEC_ERR_SECKEY_OPEN));
  EXPECT_TRUE(Logged("[801001a]Seckey not open. Certificate and private key can't be read."));
  EXPECT_TRUE(SameConfig(SecState().Current(), config));
  EXPECT_EQ(FileMode(config.tls_cert_file), -1);
}

TEST_F(SecCertConfigTest, TokenContentsAreCopiedOutAndUnchangedFilesKept) {
  ASSERT_EQ(InitAndOpenToken(), 0);
  FillToken();
  const TSecCertConfig config = Config();
  ASSERT_EQ(ZrtSecSetCertConfig(&config), 0) << AllLines();
  EXPECT_TRUE(Logged("Set certificate config OK"));
  EXPECT_EQ(SecState().key_zone, 0u);  // back where it was
  struct Row {
    const char* cert;
    const char* key;
    int pair;
  };
  const Row rows[] = {{config.tls_cert_file, config.tls_private_key_file, 0},
                      {config.tls_sign_cert_file, config.tls_sign_private_key_file, 1},
                      {config.tls_enc_cert_file, config.tls_enc_private_key_file, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cert);
    EXPECT_EQ(ReadFileText(row.cert), Pair(row.pair).cert_pem);
    EXPECT_EQ(ReadFileText(row.key), ReadFileText(Pair(row.pair).key_file));
    EXPECT_EQ(FileMode(row.key), 0600);
  }
  // A second installation leaves identical files alone (their times too)
  // and rewrites a changed one.
  const struct utimbuf old = {946684800, 946684800};  // 2000-01-01
  ASSERT_EQ(utime(config.tls_cert_file, &old), 0);
  ASSERT_EQ(utime(config.tls_private_key_file, &old), 0);
  ASSERT_TRUE(WriteFileText(config.tls_sign_cert_file, "stale"));
  ClearLogs();
  ASSERT_EQ(ZrtSecSetCertConfig(&config), 0);
  struct stat st {};
  ASSERT_EQ(stat(config.tls_cert_file, &st), 0);
  EXPECT_EQ(st.st_mtime, 946684800);
  ASSERT_EQ(stat(config.tls_private_key_file, &st), 0);
  EXPECT_EQ(st.st_mtime, 946684800);
  EXPECT_TRUE(Logged(std::string("certificate file (") + config.tls_cert_file +
                     ") is not modified, ignore WriteDeviceCertificateToFile isSign(1)"));
  EXPECT_EQ(ReadFileText(config.tls_sign_cert_file), Pair(1).cert_pem);
}

TEST_F(SecCertConfigTest, EmptyCertificatePathIsIgnored) {
  ASSERT_EQ(InitAndOpenToken(), 0);
  EXPECT_EQ(WriteDeviceCertificateToFile("", 0), 0);
  EXPECT_TRUE(Logged("szCertFile is NULL, ignore WriteDeviceCertificateToFile isSign(0)"));
  EXPECT_EQ(WriteDevicePrivateKeyToFile(nullptr, 1), 0);
  // An empty container writes nothing.
  ASSERT_EQ(ZrtSecSwitchKeyZone(1), 0);
  const std::string file = dir() + "/none.pem";
  EXPECT_EQ(WriteDeviceCertificateToFile(file.c_str(), 1), 0);
  EXPECT_EQ(WriteDevicePrivateKeyToFile(file.c_str(), 1), 0);
  EXPECT_EQ(FileMode(file), -1);
}

TEST_F(SecCertConfigTest, PasswordFileRoundTrip) {
  UsePwdSettings();
  const std::string password(127, 'p');
  ASSERT_EQ(SetPrivateKeyPassword(password.c_str()), 0) << AllLines();
  EXPECT_EQ(FileMode(PwdFile()), 0600);
  const std::string stored = ReadFileText(PwdFile());
  EXPECT_EQ(stored.size(), 128u);
  EXPECT_EQ(stored.find("pppp"), std::string::npos);
  EXPECT_EQ(SecText(SecState().Current().tls_private_key_passwd), password);
  EXPECT_EQ(SecKeyPassword(), password);

  TSecCertConfig read{};
  ASSERT_EQ(ZrtSecReadCertConfig(&read, (dir() + "/secbizserver.ini").c_str()), 0);
  EXPECT_EQ(SecText(read.tls_private_key_passwd), password);
  EXPECT_TRUE(Logged("Read Certificate Config OK"));

  // Refused passwords leave the file as it is.
  struct Row {
    const char* name;
    std::string password;
    bool null;
    int32_t code;
  };
  const Row rows[] = {
      {"128 characters", std::string(128, 'q'), false, ZRTSEC_ERR_KEY_PASSWD_SET},
      {"empty", "", false, ZRTSEC_ERR_KEY_PASSWD_GET},
      {"none", "", true, ZRTSEC_ERR_KEY_PASSWD_GET},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SetPrivateKeyPassword(row.null ? nullptr : row.password.c_str()), row.code);
    EXPECT_EQ(ReadFileText(PwdFile()), stored);
    EXPECT_EQ(SecText(SecState().Current().tls_private_key_passwd), password);
  }
  for (const std::string& line : Lines()) {
    EXPECT_EQ(line.find("pppp"), std::string::npos) << line;
    EXPECT_EQ(line.find("qqqq"), std::string::npos) << line;
  }
}

TEST_F(SecCertConfigTest, PasswordFileThatCannotBeUsed) {
  UsePwdSettings();
  const std::string ini = dir() + "/secbizserver.ini";
  TSecCertConfig read{};
  // Missing: no password, no error.
  ASSERT_EQ(ZrtSecReadCertConfig(&read, ini.c_str()), 0);
  EXPECT_EQ(read.tls_private_key_passwd[0], '\0');
  struct Row {
    const char* name;
    std::string content;
    int32_t code;
    const char* line;
  };
  const Row rows[] = {
      {"empty file", "", ZRTSEC_ERR_KEY_PASSWD_GET, "[801004f]ZrtSecReadCertConfig: read password file fail"},
      {"not our cipher text", std::string(32, 'x'), ZRTSEC_ERR_AES_OP, "[8010058]Cipher password fail"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(WriteFileText(PwdFile(), row.content));
    SecCopy(read.tls_private_key_passwd, "left over");
    EXPECT_EQ(ZrtSecReadCertConfig(&read, ini.c_str()), row.code);
    EXPECT_EQ(read.tls_private_key_passwd[0], '\0');
    EXPECT_TRUE(Logged(row.line)) << AllLines();
  }
  // Without a password-file key nothing is enciphered.
  TSecDeploymentSettings settings = Settings();
  settings.pwd_file_key_set = 0;
  UseSettings(settings);
  EXPECT_EQ(SetPrivateKeyPassword("secret"), static_cast<int32_t>(ZRTSEC_ERR_KEY_PASSWD_GET));
  EXPECT_TRUE(Logged("[801004f]SecPwdFileCipher: password file key not set"));
  EXPECT_EQ(ReadFileText(PwdFile()), std::string(32, 'x'));
}

TEST_F(SecCertConfigTest, PlainPasswordSettingsNeedNoFile) {
  const std::string ini = dir() + "/plain.ini";
  ASSERT_TRUE(WriteFileText(ini, "tls_private_key_passwd=plain-words\n"));
  TSecCertConfig read{};
  ASSERT_EQ(ZrtSecReadCertConfig(&read, ini.c_str()), 0);
  EXPECT_EQ(SecText(read.tls_private_key_passwd), "plain-words");
  EXPECT_EQ(SetPrivateKeyPassword("another"), 0);
  EXPECT_EQ(SecState().Current().tls_private_key_passwd[0], '\0');  // nothing changed
}

}  // namespace
}  // namespace zrtsec_test
