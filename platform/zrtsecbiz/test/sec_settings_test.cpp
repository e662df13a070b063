// The settings file and configuration, the checksum file and the
// integrity check, against real files in a temporary directory and the
// openssl tool's digests.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sec_internal.h"
#include "sec_test_support.h"
#include "zrtsecbiz/zrtsecbiz.h"
#include "zurtest/temp_dir.h"

namespace {

using zrtsec_internal::SecCopy;
using zrtsec_internal::SecState;

using sectest::FileMode;
using sectest::ReadFileText;
using sectest::ToolDigest;
using sectest::WriteFileText;

class SecSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    saved_deployment_ = SecState().deployment;
    std::memcpy(saved_configs_, SecState().configs, sizeof saved_configs_);
    SecState().log_sink = &sectest::LogRecorder::Sink;
    SecState().log_context = &log_;
    zrtsec_internal::SecSettingsResetForTests();
    // The working directory's "../sbs" is ours.
    ASSERT_EQ(::mkdir(Path("work").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Path("sbs").c_str(), 0700), 0);
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    saved_cwd_ = cwd;
    ASSERT_EQ(::chdir(Path("work").c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(::chdir(saved_cwd_.c_str()), 0);
    zrtsec_internal::SecSettingsResetForTests();
    SecState().deployment = saved_deployment_;
    std::memcpy(SecState().configs, saved_configs_, sizeof saved_configs_);
    SecState().log_sink = nullptr;
    SecState().log_context = nullptr;
  }
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
  bool Logged(int32_t level, const std::string& text) const {
    for (const sectest::LogLine& line : log_.lines()) {
      if (line.level == level && line.text == text) return true;
    }
    return false;
  }

  zurtest::TempDir dir_{"zrtsec_settings"};
  sectest::LogRecorder log_;  // the library's log lines, caught instead of printed

 private:
  TSecDeploymentSettings saved_deployment_{};
  TSecCertConfig saved_configs_[2]{};
  std::string saved_cwd_;
};

// ---- settings file and configuration ---------------------------------------------------

TEST_F(SecSettingsTest, NoFileGivesTheDefaults) {
  SecCopy(SecState().deployment.default_key_password, "deploy-pass1");
  const TSecCertConfig* config = GetSecBizServerConfig();
  ASSERT_NE(config, nullptr);
  EXPECT_STREQ(config->tls_ca_file, "../tls/calist.pem");
  EXPECT_STREQ(config->tls_ca_path, "");
  EXPECT_STREQ(config->tls_crl_path, "../tls/crl");
  EXPECT_STREQ(config->tls_cert_file, "../tls/tlscrt.pem");
  EXPECT_STREQ(config->tls_private_key_file, "../tls/tlskey.pem");
  EXPECT_STREQ(config->tls_private_key_passwd, "deploy-pass1");
  EXPECT_STREQ(config->tls_enc_cert_file, "../tls/enccrt.pem");
  EXPECT_STREQ(config->tls_enc_private_key_file, "../tls/enckey.pem");
  EXPECT_STREQ(config->tls_enc_private_key_passwd, "");
  EXPECT_STREQ(config->tls_sign_cert_file, "../tls/signcrt.pem");
  EXPECT_STREQ(config->tls_sign_private_key_file, "../tls/signkey.pem");
  EXPECT_STREQ(config->tls_sign_private_key_passwd, "");
  EXPECT_STREQ(config->config_checksum_file, "");
}

TEST_F(SecSettingsTest, NoPasswordIsBuiltIn) {
  std::memset(SecState().deployment.default_key_password, 0, sizeof SecState().deployment.default_key_password);
  EXPECT_STREQ(GetSecBizServerConfig()->tls_private_key_passwd, "");
}

// The default file is read at the first call, and only then.
TEST_F(SecSettingsTest, DefaultFileIsReadOnce) {
  WriteFileText(Path("sbs/secbizserver.ini"), "tls_ca_file=/first/ca.pem\n");
  EXPECT_STREQ(GetSecBizServerConfig()->tls_ca_file, "/first/ca.pem");
  WriteFileText(Path("sbs/secbizserver.ini"), "tls_ca_file=/second/ca.pem\n");
  EXPECT_EQ(SecIniParseFile(Path("sbs/secbizserver.ini").c_str()), 0);
  EXPECT_STREQ(GetSecBizServerConfig()->tls_ca_file, "/first/ca.pem");
}

// Building the key settings (at every start) leaves the settings
// configuration unbuilt: its first call still reads the defaults and the file.
TEST_F(SecSettingsTest, KeySettingsLeaveTheConfigurationUnbuilt) {
  TSecDeploymentSettings deployment = SecState().deployment;
  SecCopy(deployment.default_key_password, "deploy-pass2");
  ZrtSecSetDeploymentSettings(&deployment);
  WriteFileText(Path("sbs/secbizserver.ini"), "tls_ca_file=/after/ca.pem\n");
  const TSecCertConfig* config = GetSecBizServerConfig();
  EXPECT_STREQ(config->tls_ca_file, "/after/ca.pem");
  EXPECT_STREQ(config->tls_crl_path, "../tls/crl");
  EXPECT_STREQ(config->tls_private_key_passwd, "deploy-pass2");
}

struct SettingsFileRow {
  const char* name;
  const char* text;
  int32_t code;
  const char* caFile;
  const char* crlPath;
  const char* checksumFile;
};

const SettingsFileRow kSettingsFileRows[] = {
    {"spaces around =", "tls_ca_file  =  /etc/ca.pem   \n", 0, "/etc/ca.pem", "../tls/crl", ""},
    {"later key wins", "tls_ca_file=/a.pem\ntls_ca_file=/b.pem\n", 0, "/b.pem", "../tls/crl", ""},
    {"bracketed value is a section", "tls_crl_path = [/x/crl]\ntls_ca_file=/c.pem\n", 0, "/c.pem", "../tls/crl", ""},
    {"key only stops", "tls_ca_file=/c.pem\nconfig_checksum_file\ntls_crl_path=/crl\n", ZRTSEC_ERR_CONF_FORMAT,
     "/c.pem", "../tls/crl", ""},
    {"comments, sections, CRLF, blanks",
     "# comment\r\n\r\n  [main]\r\n\ttls_crl_path=/crl\r\nconfig_checksum_file = /sum.txt\r\n   # x=y\n", 0,
     "../tls/calist.pem", "/crl", "/sum.txt"},
    {"unknown keys ignored", "other=1\ntls_ca_file=/d.pem\n", 0, "/d.pem", "../tls/crl", ""},
    {"empty value", "tls_crl_path=\n", 0, "../tls/calist.pem", "", ""},
    {"value of 63", "tls_ca_file=/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n", 0,
     "/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "../tls/crl", ""},
    {"value of 64 refused",
     "tls_crl_path=/crl\ntls_ca_file=/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n",
     ZRTSEC_ERR_CONF_FORMAT, "../tls/calist.pem", "/crl", ""},
    {"key of 64 refused", "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk=1\ntls_ca_file=/e.pem\n",
     ZRTSEC_ERR_CONF_FORMAT, "../tls/calist.pem", "../tls/crl", ""},
    {"text ends at a zero byte", "tls_ca_file=/f.pem\n", 0, "/f.pem", "../tls/crl", ""},
};

TEST_F(SecSettingsTest, SettingsFileRows) {
  for (const SettingsFileRow& row : kSettingsFileRows) {
    SCOPED_TRACE(row.name);
    zrtsec_internal::SecSettingsResetForTests();
    const std::string path = Path("row.ini");
    std::string text = row.text;
    if (std::strcmp(row.name, "text ends at a zero byte") == 0) text += std::string(1, '\0') + "tls_crl_path=/z\n";
    WriteFileText(path, text);
    EXPECT_EQ(SecIniParseFile(path.c_str()), row.code);
    const TSecCertConfig* config = GetSecBizServerConfig();
    EXPECT_STREQ(config->tls_ca_file, row.caFile);
    EXPECT_STREQ(config->tls_crl_path, row.crlPath);
    EXPECT_STREQ(config->config_checksum_file, row.checksumFile);
  }
}

TEST_F(SecSettingsTest, ValuesOfTheList) {
  const std::string path = Path("values.ini");
  WriteFileText(path, "a = 1\nb=two words \na=3\n");
  ASSERT_EQ(SecIniParseFile(path.c_str()), 0);
  char value[64];
  ASSERT_EQ(SecIniGetValue("a", value), 0);
  EXPECT_STREQ(value, "1");  // the first entry of a key
  ASSERT_EQ(SecIniGetValue("b", value), 0);
  EXPECT_STREQ(value, "two words");
  EXPECT_EQ(SecIniGetValue("c", value), ZRTSEC_ERR_CONF_KEY);
  EXPECT_EQ(SecIniRelease(), 0);
  EXPECT_EQ(SecIniGetValue("a", value), ZRTSEC_ERR_CONF_KEY);
  EXPECT_EQ(SecIniParseFile(Path("missing.ini").c_str()), ZRTSEC_ERR_CONF_MISSING);
  EXPECT_EQ(SecIniParseFile(nullptr), ZRTSEC_ERR_CONF_MISSING);
}

TEST(SecIniInteger, Texts) {
  struct Row {
    const char* text;
    int32_t code;
    int32_t value;
  };
  const Row rows[] = {
      {"0x1A", 0, 26},  {"0X1a", 0, 26}, {"010", 0, 8},  {" -5 ", 0, -5}, {"12a", ZRTSEC_ERR_CONF_FORMAT, 0},
      {"0", 0, 0},      {"-0x10", 0, -16}, {"", ZRTSEC_ERR_CONF_FORMAT, 0}, {"  ", ZRTSEC_ERR_CONF_FORMAT, 0},
      {"-", ZRTSEC_ERR_CONF_FORMAT, 0}, {"0x", ZRTSEC_ERR_CONF_FORMAT, 0}, {"08", ZRTSEC_ERR_CONF_FORMAT, 0},
      {"2147483647", 0, 2147483647}, {"-2147483648", 0, INT32_MIN}, {"2147483648", ZRTSEC_ERR_CONF_FORMAT, 0},
      {"1 2", ZRTSEC_ERR_CONF_FORMAT, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    int32_t value = 12345;
    EXPECT_EQ(SecIniGetInteger(row.text, &value), row.code);
    EXPECT_EQ(value, row.code == 0 ? row.value : 12345);
  }
  int32_t value = 0;
  EXPECT_EQ(SecIniGetInteger(nullptr, &value), ZRTSEC_ERR_CONF_FORMAT);
}

// ---- checksum file ----------------------------------------------------------------------

TEST_F(SecSettingsTest, ChecksumLineOfAnEmptyFile) {
  const std::string ca = Path("calist.pem");
  const std::string sums = Path("checksum.txt");
  WriteFileText(ca, "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
  WriteFileText(sums, "");
  ASSERT_EQ(SecFileUpdateCheckSumFile(ca.c_str(), sums.c_str()), 0);
  const std::string sm3 = ToolDigest("sm3", ca);
  ASSERT_EQ(sm3.size(), 64u);
  EXPECT_EQ(ReadFileText(sums), sm3 + " calist.pem");

  // A second update rewrites the same line.
  WriteFileText(ca, "changed\n");
  ASSERT_EQ(SecFileUpdateCheckSumFile(ca.c_str(), sums.c_str()), 0);
  EXPECT_EQ(ReadFileText(sums), ToolDigest("sm3", ca) + " calist.pem");
  EXPECT_EQ(SecCertConfigFileIntegrityCheck(ca.c_str(), sums.c_str(), 1), 0);
}

TEST_F(SecSettingsTest, ChecksumFileIsCreatedWhenMissing) {
  const std::string ca = Path("calist.pem");
  const std::string sums = Path("new_checksum.txt");
  WriteFileText(ca, "ca\n");
  ASSERT_EQ(SecFileUpdateCheckSumFile(ca.c_str(), sums.c_str()), 0);
  EXPECT_EQ(ReadFileText(sums), ToolDigest("sm3", ca) + " calist.pem");
}

// A line of another file whose name merely contains ours is left alone.
TEST_F(SecSettingsTest, ChecksumLineMatchesTheBaseNameExactly) {
  const std::string ca = Path("calist.pem");
  const std::string sums = Path("checksum.txt");
  WriteFileText(ca, "ca text\n");
  const std::string other = std::string(64, 'a') + " old_calist.pem";
  const std::string third = std::string(64, 'b') + " calist.pem.bak\n";
  WriteFileText(sums, other + "\n" + third);
  ASSERT_EQ(SecFileUpdateCheckSumFile(ca.c_str(), sums.c_str()), 0);
  const std::string sm3 = ToolDigest("sm3", ca);
  EXPECT_EQ(ReadFileText(sums), other + "\n" + third + sm3 + " calist.pem");
  // Appended to a last line without a line end: on a line of its own.
  WriteFileText(sums, other);
  ASSERT_EQ(SecFileUpdateCheckSumFile(ca.c_str(), sums.c_str()), 0);
  EXPECT_EQ(ReadFileText(sums), other + "\n" + sm3 + " calist.pem");
  EXPECT_EQ(SecCertConfigFileIntegrityCheck(ca.c_str(), sums.c_str(), 1), 0);
  // The line in the middle is replaced where it stands.
  WriteFileText(sums, other + "\n" + std::string(64, 'c') + " calist.pem\n" + third);
  ASSERT_EQ(SecFileUpdateCheckSumFile(ca.c_str(), sums.c_str()), 0);
  EXPECT_EQ(ReadFileText(sums), other + "\n" + sm3 + " calist.pem\n" + third);
}

// A digest that cannot be made is never written.
TEST_F(SecSettingsTest, FailedDigestLeavesTheChecksumFile) {
  const std::string sums = Path("checksum.txt");
  const std::string before = std::string(64, 'd') + " calist.pem";
  WriteFileText(sums, before);
  EXPECT_EQ(SecFileUpdateCheckSumFile(Path("no/calist.pem").c_str(), sums.c_str()), ZRTSEC_ERR_INTERNAL);
  EXPECT_EQ(ReadFileText(sums), before);
  EXPECT_EQ(log_.lines().size(), 2u);
  EXPECT_TRUE(Logged(zrtsec_internal::kSecLogError, "[801006f]SecFileUpdateCheckSumFile.SecFileGenerateDigest fail"));
  EXPECT_EQ(log_.lines().front().text.rfind("[801006f]SecFileGenerateDigest.BIO_new_file fail, reason: ", 0), 0u)
      << log_.lines().front().text;

  // Nor is a checksum file created for it.
  const std::string fresh = Path("fresh.txt");
  EXPECT_EQ(SecFileUpdateCheckSumFile(Path("no/calist.pem").c_str(), fresh.c_str()), ZRTSEC_ERR_INTERNAL);
  EXPECT_EQ(FileMode(fresh), -1);

  log_.Clear();
  EXPECT_EQ(SecFileUpdateCheckSumFile(nullptr, sums.c_str()), ZRTSEC_ERR_PARAM);
  EXPECT_EQ(SecFileUpdateCheckSumFile(Path("calist.pem").c_str(), nullptr), ZRTSEC_ERR_PARAM);
  EXPECT_TRUE(Logged(zrtsec_internal::kSecLogError, "SecFileGenerateCheckSumFile invalid param"));
}

// ---- integrity check -------------------------------------------------------------------

TEST_F(SecSettingsTest, IntegrityCheckByDigestType) {
  const std::string ca = Path("calist.pem");
  WriteFileText(ca, "some CA certificates\n");
  const std::string sha256 = ToolDigest("sha256", ca);
  const std::string sha1 = ToolDigest("sha1", ca);
  const std::string sm3 = ToolDigest("sm3", ca);
  std::string sha1Colons;
  for (size_t i = 0; i < sha1.size(); i += 2) sha1Colons += (i ? ":" : "") + sha1.substr(i, 2);
  std::string upper = sm3;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  struct Row {
    const char* name;
    std::string text;
    int32_t type;
    int32_t result;
  };
  const Row rows[] = {
      {"SHA-256 line checked as SM3", sha256 + " calist.pem", 1, -1},
      {"SHA-256 line checked as SHA-256", sha256 + " calist.pem", 4, 0},
      {"SM3 line", sm3 + " calist.pem\n", 1, 0},
      {"SM3 upper case, CRLF, trailing blanks", upper + "  calist.pem \t\r\n", 1, 0},
      {"SHA-1 with colons", sha1Colons + " calist.pem", 2, 0},
      {"unknown type", sm3 + " calist.pem", 3, -1},
      {"only a longer name", sm3 + " old_calist.pem", 1, -1},
      {"first exact line decides", std::string(64, '0') + " calist.pem\n" + sm3 + " calist.pem", 1, -1},
      {"lines without a space skipped", "garbage\n" + sm3 + " calist.pem", 1, 0},
      {"not hexadecimal", std::string(64, 'z') + " calist.pem", 1, -1},
      {"empty", "", 1, -1},
  };
  const std::string sums = Path("checksum.txt");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFileText(sums, row.text);
    EXPECT_EQ(SecCertConfigFileIntegrityCheck(ca.c_str(), sums.c_str(), row.type), row.result);
  }
  EXPECT_EQ(SecCertConfigFileIntegrityCheck(ca.c_str(), Path("none.txt").c_str(), 1), -1);
  EXPECT_EQ(SecCertConfigFileIntegrityCheck(Path("none.pem").c_str(), sums.c_str(), 1), -1);
}

TEST_F(SecSettingsTest, ConfigurationIntegrity) {
  const std::string ca = Path("calist.pem");
  const std::string sums = Path("checksum.txt");
  WriteFileText(ca, "CA store\n");
  SecCopy(SecState().configs[0].tls_ca_file, ca.c_str());
  SecCopy(SecState().configs[1].tls_ca_file, "gm_calist.pem");
  std::memset(SecState().configs[0].config_checksum_file, 0, 128);
  std::memset(SecState().configs[1].config_checksum_file, 0, 128);

  // No checksum file configured: nothing checked.
  EXPECT_EQ(ZrtSecCertConfigFileIntegrityCheck(), 0);
  EXPECT_TRUE(Logged(zrtsec_internal::kSecLogInfo, "SecCertConfigFileIntegrityCheck (" + ca + ") sm3 check ignore"));
  EXPECT_TRUE(Logged(zrtsec_internal::kSecLogInfo, "SecCertConfigFileIntegrityCheck (gm_calist.pem) sm3 check ignore"));
  EXPECT_TRUE(Logged(zrtsec_internal::kSecLogInfo, "ZrtSecCertConfigFileIntegrityCheck Success"));

  SecCopy(SecState().configs[0].config_checksum_file, sums.c_str());
  ASSERT_EQ(SecFileUpdateCheckSumFile(ca.c_str(), sums.c_str()), 0);
  log_.Clear();
  EXPECT_EQ(ZrtSecCertConfigFileIntegrityCheck(), 0);
  EXPECT_TRUE(Logged(zrtsec_internal::kSecLogInfo, "ZrtSecCertConfigFileIntegrityCheck Success"));

  WriteFileText(ca, "CA store, changed\n");
  log_.Clear();
  EXPECT_EQ(ZrtSecCertConfigFileIntegrityCheck(), ZRTSEC_ERR_CONF_CHECK);
  EXPECT_TRUE(Logged(zrtsec_internal::kSecLogError,
                     "SecCertConfigFileIntegrityCheck (" + ca + " : " + sums + ") sm3 check error"));
  EXPECT_TRUE(Logged(zrtsec_internal::kSecLogError,
                     "[801006e]ZrtSecCertConfigFileIntegrityCheck.SecCertConfigFileIntegrityCheck (" + sums +
                         ") error"));
  EXPECT_FALSE(Logged(zrtsec_internal::kSecLogInfo, "ZrtSecCertConfigFileIntegrityCheck Success"));
}

}  // namespace
