// Peer verification and CRL conversion (SecAuthn): the settings, the
// conversion of CRLs to PEM, the peer check against the CA file and the CRL
// files, the log lines and the texts of the authentication codes. The CAs,
// certificates and CRLs come from the openssl tool (sec_pki_fixture).

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "sec_authn_internal.h"
#include "sec_internal.h"
#include "sec_pki_fixture.h"
#include "zrtsecbiz/zrtsecbiz.h"
#include "zurtest/temp_dir.h"

namespace {

constexpr uint32_t kAuthnTestTypes = 0x00080000;  // one accepted bit of the initial set
constexpr int32_t kAuthnTestInitialSet = 0x40080000;

class SecAuthnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pki_.ok()) << pki_.error();
    ASSERT_FALSE(dir_.path().empty());
    crl_dir_ = dir_.path() + "/crl";
    ASSERT_TRUE(std::filesystem::create_directory(crl_dir_));
    ca_file_ = dir_.path() + "/calist.pem";
    ASSERT_TRUE(sectest::WriteFileText(ca_file_, pki_.Text("ca.pem") + pki_.Text("sm2ca.pem")));
    (void)SecAuthnSetAllowedTypes(kAuthnTestInitialSet);
    (void)SecAuthnSetVerifyCallback(nullptr);
    ASSERT_EQ(SecAuthnSetCertConfig(ca_file_.c_str(), "", crl_dir_.c_str()), 0);
    ERR_clear_error();  // what earlier tests left in the thread's queue
    log_.Clear();
  }
  void TearDown() override {
    (void)SecAuthnSetVerifyCallback(nullptr);
    (void)SecAuthnSetAllowedTypes(kAuthnTestInitialSet);
  }

  // Puts the CRL <crl>.pem as the CRL file of CA <ca>.
  void PutCrl(const std::string& ca, const std::string& crl) {
    const std::vector<uint8_t> id = pki_.Id(ca);
    ASSERT_TRUE(sectest::WriteFileText(SecAuthnCrlFilePath(crl_dir_.c_str(), id.data()), pki_.Text(crl + ".pem")));
  }

  int32_t Verify(const std::string& leaf, int32_t skip = 0, uint32_t types = kAuthnTestTypes) {
    const std::vector<uint8_t> pem = pki_.Bytes(leaf + ".pem");
    return SecAuthnVerifyPeerCert(skip, types, pem.data(), static_cast<int32_t>(pem.size()));
  }

  const secpki::Pki& pki_ = secpki::SharedPki();
  secpki::LogCapture log_;
  zurtest::TempDir dir_{"zrtsec_authn"};
  std::string crl_dir_;
  std::string ca_file_;
};

// ---- peer check ------------------------------------------------------------------

// How the CRL directory is set for a row.
enum class AuthnCrlDir { kDir, kEmpty, kZero };

struct AuthnPeerRow {
  const char* name;
  const char* leaf;
  std::vector<std::pair<const char*, const char*>> crls;  // {CA, CRL} files present
  AuthnCrlDir crl_dir;
  int32_t skip;
  int32_t expected;
  const char* log_text;  // a line that must be logged
};

// A row prints as its name (test listings, CTest's test names).
void PrintTo(const AuthnPeerRow& row, std::ostream* os) { *os << row.name; }

const AuthnPeerRow kAuthnPeerRows[] = {
    {"good_with_crl", "good", {{"ca", "ca_crl"}}, AuthnCrlDir::kDir, 0, 1, "SecAuthnVerifyCRL: CheckCRL OK\n"},
    {"revoked_with_crl", "revoked", {{"ca", "ca_crl"}}, AuthnCrlDir::kDir, 0, 0, "certificate revoked"},
    {"revoked_without_crl_file", "revoked", {}, AuthnCrlDir::kDir, 0, 1, "is not exist, ignore it\n"},
    {"revoked_skip_flag",
     "revoked",
     {{"ca", "ca_crl"}},
     AuthnCrlDir::kDir,
     1,
     1,
     "SecAuthnVerifyPeerCert: result(1: success)(1)\n"},
    {"revoked_crl_dir_zero",
     "revoked",
     {{"ca", "ca_crl"}},
     AuthnCrlDir::kZero,
     0,
     1,
     "SecAuthnVerifyPeerCert: result(1: success)(1)\n"},
    {"good_crl_dir_empty", "good", {}, AuthnCrlDir::kEmpty, 0, 1, "SecAuthnVerifyCRL: crl is null\n"},
    {"unknown_ca_with_crl",
     "stranger",
     {{"ca", "ca_crl"}},
     AuthnCrlDir::kDir,
     0,
     0,
     "unable to get local issuer certificate"},
    // Safe form: without revocation data the chain is still checked.
    {"unknown_ca_without_crl_file", "stranger", {}, AuthnCrlDir::kDir, 0, 0, "unable to get local issuer certificate"},
    {"unknown_ca_crl_dir_empty", "stranger", {}, AuthnCrlDir::kEmpty, 0, 0, "unable to get local issuer certificate"},
    {"unknown_ca_crl_dir_zero", "stranger", {}, AuthnCrlDir::kZero, 0, 0, "unable to get local issuer certificate"},
    {"unknown_ca_skip_flag",
     "stranger",
     {{"ca", "ca_crl"}},
     AuthnCrlDir::kDir,
     1,
     0,
     "unable to get local issuer certificate"},
    {"unknown_ca_crl_of_its_ca",
     "stranger",
     {{"other", "other_crl"}},
     AuthnCrlDir::kDir,
     0,
     0,
     "unable to get local issuer certificate"},
    {"expired_with_crl", "expired", {{"ca", "ca_crl"}}, AuthnCrlDir::kDir, 0, 0, "certificate has expired"},
    {"expired_without_crl_file", "expired", {}, AuthnCrlDir::kDir, 0, 0, "certificate has expired"},
    {"sm2_with_crl", "sm2leaf", {{"sm2ca", "sm2ca_crl"}}, AuthnCrlDir::kDir, 0, 1, "SecAuthnVerifyCRL: CheckCRL OK\n"},
    // The CRL of the SM2 CA is missing while another one was loaded: its
    // revocation is let go, the chain is checked.
    {"sm2_crl_of_chain_missing",
     "sm2leaf",
     {{"ca", "ca_crl"}},
     AuthnCrlDir::kDir,
     0,
     1,
     "X509_verify_cert (unable to get certificate CRL), ignore\n"},
};

class SecAuthnPeerTest : public SecAuthnTest, public ::testing::WithParamInterface<AuthnPeerRow> {};

TEST_P(SecAuthnPeerTest, VerifiesChainAndRevocation) {
  const AuthnPeerRow& row = GetParam();
  for (const auto& [ca, crl] : row.crls) PutCrl(ca, crl);
  const std::string dir = row.crl_dir == AuthnCrlDir::kDir ? crl_dir_ : row.crl_dir == AuthnCrlDir::kZero ? "0" : "";
  ASSERT_EQ(SecAuthnSetCertConfig(ca_file_.c_str(), "", dir.c_str()), 0);
  log_.Clear();
  EXPECT_EQ(Verify(row.leaf, row.skip), row.expected) << log_.Dump();
  EXPECT_TRUE(log_.Contains(row.log_text)) << log_.Dump();
  EXPECT_TRUE(log_.Contains("SecAuthnVerifyPeerCert: result(1: success)(" + std::to_string(row.expected) + ")\n",
                            zrtsec_internal::kSecLogInfo))
      << log_.Dump();
  EXPECT_EQ(ERR_peek_error(), 0u) << "the TLS error queue is left empty";
}

INSTANTIATE_TEST_SUITE_P(Rows, SecAuthnPeerTest, ::testing::ValuesIn(kAuthnPeerRows),
                         [](const ::testing::TestParamInfo<AuthnPeerRow>& info) { return info.param.name; });

TEST_F(SecAuthnTest, RevokedPeerIsRefusedWithTheLibrarysText) {
  PutCrl("ca", "ca_crl");
  EXPECT_EQ(Verify("revoked"), 0);
  // The refusal goes through SEC_SSL_ERROR: prefix and message at error level.
  bool found = false;
  const auto& lines = log_.lines();
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].text.find("X509_verify_cert failed certificate revoked \n (SSL:") == 0 &&
        lines[i].level == zrtsec_internal::kSecLogError) {
      found =
          std::regex_match(lines[i - 1].text, std::regex("\n\\*\\*\\*SEC \\[ERROR\\]\\[SEC_SSL_ERROR:[0-9]+\\]--> "));
    }
  }
  EXPECT_TRUE(found) << log_.Dump();
}

TEST_F(SecAuthnTest, CrlImportedThroughTheStoreRefusesTheRevokedPeer) {
  zrtsec_internal::SecState().Current() = TSecCertConfig{};
  zrtsec_internal::SecCopy(zrtsec_internal::SecState().Current().tls_ca_file, ca_file_.c_str());
  zrtsec_internal::SecCopy(zrtsec_internal::SecState().Current().tls_crl_path, crl_dir_.c_str());
  const std::vector<uint8_t> der = pki_.Bytes("ca_crl.der");
  ASSERT_EQ(ZrtSecImportCrlFile(pki_.Id("ca").data(), der.data(), static_cast<int32_t>(der.size())), 0) << log_.Dump();
  EXPECT_EQ(Verify("revoked"), 0);
  EXPECT_EQ(Verify("good"), 1);
  zrtsec_internal::SecState().Current() = TSecCertConfig{};
}

TEST_F(SecAuthnTest, DerPeerCertificateIsRefused) {
  const std::vector<uint8_t> der = pki_.Bytes("good.der");
  EXPECT_EQ(SecAuthnVerifyPeerCert(0, kAuthnTestTypes, der.data(), static_cast<int32_t>(der.size())), 0);
  EXPECT_TRUE(log_.Contains("convert input cert failed\n (SSL:", zrtsec_internal::kSecLogError)) << log_.Dump();
  EXPECT_TRUE(log_.Contains("SecAuthnVerifyCRL: read cert failed\n", zrtsec_internal::kSecLogError));
}

TEST_F(SecAuthnTest, MissingCaFileRefusesEvenWithoutRevocationData) {
  const std::string missing = dir_.path() + "/none.pem";
  for (const char* crl : {"", "0"}) {
    ASSERT_EQ(SecAuthnSetCertConfig(missing.c_str(), "", crl), 0);
    log_.Clear();
    EXPECT_EQ(Verify("good"), 0) << "crl dir '" << crl << "'";
    EXPECT_TRUE(log_.Contains("SecAuthnVerifyCRL: load cafile (" + missing + ") failed\n")) << log_.Dump();
    EXPECT_TRUE(log_.Contains("BIO_new_file failed " + missing));
  }
}

TEST_F(SecAuthnTest, NoCertificateDataIsRefused) {
  const uint8_t byte = '-';
  EXPECT_EQ(SecAuthnVerifyPeerCert(0, kAuthnTestTypes, nullptr, 10), 0);
  EXPECT_EQ(SecAuthnVerifyPeerCert(0, kAuthnTestTypes, &byte, 0), 0);
  EXPECT_TRUE(log_.Contains("SecAuthnVerifyPeerCert: no certificate\n", zrtsec_internal::kSecLogError));
}

int g_authnCheckCalls = 0;
int32_t AuthnCheckSeven(const uint8_t*, int32_t) {
  ++g_authnCheckCalls;
  return 7;
}

TEST_F(SecAuthnTest, TypeBitsOutsideTheAcceptedSetRefuseFirst) {
  ASSERT_EQ(SecAuthnSetCertConfig(ca_file_.c_str(), "", "0"), 0);
  g_authnCheckCalls = 0;
  ASSERT_EQ(SecAuthnSetVerifyCallback(AuthnCheckSeven), 0);
  log_.Clear();
  EXPECT_EQ(Verify("good", 0, 0x00000001), 0);
  EXPECT_EQ(g_authnCheckCalls, 0);
  EXPECT_FALSE(log_.Contains("load cafile")) << "nothing was read";
  // The set is replaced, not extended.
  ASSERT_EQ(ZrtSecSetAllowedPeerTypes(0x00000001), 0);
  EXPECT_EQ(Verify("good", 0, kAuthnTestTypes), 0);
  EXPECT_EQ(g_authnCheckCalls, 0);
  EXPECT_EQ(Verify("good", 0, 0x00000001), 7);
  EXPECT_EQ(g_authnCheckCalls, 1);
}

TEST_F(SecAuthnTest, ApplicationCheckDecidesAnAcceptedPeer) {
  g_authnCheckCalls = 0;
  ASSERT_EQ(SecAuthnSetVerifyCallback(AuthnCheckSeven), 0);
  const std::vector<uint8_t> pem = pki_.Bytes("good.pem");
  EXPECT_EQ(ZrtSecVerifyPeerCert(0, kAuthnTestTypes, pem.data(), static_cast<int32_t>(pem.size())), 7);
  EXPECT_TRUE(log_.Contains("SecAuthnVerifyPeerCert: result(1: success)(7)\n"));
  EXPECT_EQ(Verify("stranger"), 0) << "a refused peer never reaches the check";
  EXPECT_EQ(g_authnCheckCalls, 1);
}

// ---- CRL file naming ---------------------------------------------------------------

TEST_F(SecAuthnTest, CrlFilePathAddsOneSlash) {
  uint8_t digest[20];
  for (int i = 0; i < 20; ++i) digest[i] = static_cast<uint8_t>(i * 17);
  digest[0] = 0xAB;
  digest[1] = 0x01;
  const std::string name = zrtsec_internal::SecHex(digest, 20) + ".crl";
  ASSERT_EQ(name.substr(0, 4), "AB01");
  struct Row {
    const char* dir;
    std::string path;
  };
  const Row rows[] = {{"/crl", "/crl/" + name}, {"/crl/", "/crl/" + name}, {"", "/" + name}};
  for (const Row& row : rows) EXPECT_EQ(SecAuthnCrlFilePath(row.dir, digest), row.path) << row.dir;

  // The file looked for during a check.
  const std::string expected = crl_dir_ + "/" + secpki::Hex(pki_.Id("ca")) + ".crl";
  for (const std::string& dir : {crl_dir_, crl_dir_ + "/"}) {
    ASSERT_EQ(SecAuthnSetCertConfig(ca_file_.c_str(), "", dir.c_str()), 0);
    log_.Clear();
    EXPECT_EQ(Verify("good"), 1);
    EXPECT_TRUE(log_.Contains("CRL file (" + expected + ") is not exist, ignore it\n", zrtsec_internal::kSecLogInfo))
        << log_.Dump();
  }
}

// ---- settings ------------------------------------------------------------------------

TEST_F(SecAuthnTest, SetCertConfigArguments) {
  const std::string long_path(256, 'a');
  const std::string longest_path(255, 'a');
  struct Row {
    const char* name;
    const char* ca_file;
    const char* ca_path;
    const char* crl;
    int32_t expected;
  };
  const Row rows[] = {
      {"no_ca", nullptr, nullptr, "/crl", SEC_AUTHN_CRL_PARAM},
      {"no_crl", "/ca.pem", "/ca", nullptr, SEC_AUTHN_CRL_PARAM},
      {"ca_file_too_long", long_path.c_str(), nullptr, "/crl", SEC_AUTHN_CRL_PARAM},
      {"ca_path_too_long", "/ca.pem", long_path.c_str(), "/crl", SEC_AUTHN_CRL_PARAM},
      {"ca_file_only", "/ca.pem", nullptr, "/crl", 0},
      {"ca_path_only", nullptr, "/ca", "/crl", 0},
      {"longest_ca_file", longest_path.c_str(), "", "", 0},
  };
  for (const Row& row : rows) {
    log_.Clear();
    EXPECT_EQ(SecAuthnSetCertConfig(row.ca_file, row.ca_path, row.crl), row.expected) << row.name;
    if (row.expected != 0) {
      EXPECT_TRUE(log_.Contains("SecAuthnSetCertConfig invalid argument\n", zrtsec_internal::kSecLogError)) << row.name;
    }
  }
  // A path not given keeps its value; the CRL directory keeps 211 characters.
  ASSERT_EQ(SecAuthnSetCertConfig("/first.pem", "/first", "/crl"), 0);
  const std::string crl(300, 'c');
  log_.Clear();
  ASSERT_EQ(SecAuthnSetCertConfig(nullptr, "/second", crl.c_str()), 0);
  EXPECT_TRUE(log_.Contains("CRL_PATH: (" + crl.substr(0, 211) + ")\nCAFile: (/first.pem)\nCAPath: (/second)\n",
                            zrtsec_internal::kSecLogInfo))
      << log_.Dump();
  EXPECT_TRUE(log_.Contains("\n***SEC [INFO][SecAuthnSetCertConfig:"));
}

// ---- CRL conversion ------------------------------------------------------------------

struct AuthnTransformRow {
  const char* name;
  std::string input;  // "@file" reads a file of the PKI
  std::string prefix;
  int32_t expected;
};

TEST_F(SecAuthnTest, TransformCrlTable) {
  const std::string pem = pki_.Text("ca_crl.pem");
  const AuthnTransformRow rows[] = {
      {"pem", "@ca_crl.pem", "", 0},
      {"der", "@ca_crl.der", "", 0},
      {"base64", "@ca_crl.b64", "", 0},
      {"base64_line_feed", "@ca_crl.b64", "", 0},
      {"leading_blanks_base64", "@ca_crl.b64", " \t\r\n  ", 0},
      {"leading_blanks_pem", "@ca_crl.pem", "\n\n  ", 0},
      {"leading_blanks_der", "@ca_crl.der", "\r\n", 0},
      {"blanks_only", "", " \t\r\n ", SEC_AUTHN_CRL_PARAM},
      {"garbage", "xyz not a crl", "", SEC_AUTHN_CRL_SSL},
      {"bad_base64", "MIIBbroken!!", "", SEC_AUTHN_CRL_SSL},
      {"bad_pem", "-----BEGIN X509 CRL-----\nAAAA\n-----END X509 CRL-----\n", "", SEC_AUTHN_CRL_SSL},
      {"certificate_not_crl", "@good.pem", "", SEC_AUTHN_CRL_SSL},
  };
  for (const AuthnTransformRow& row : rows) {
    std::string input = row.prefix + (row.input.rfind('@', 0) == 0 ? pki_.Text(row.input.substr(1)) : row.input);
    if (std::string(row.name) == "base64_line_feed") input += "\n";
    log_.Clear();
    std::vector<uint8_t> out(8192, 0xEE);
    int32_t length = static_cast<int32_t>(out.size());
    const int32_t rc = SecAuthnTransformCRLFile(reinterpret_cast<const uint8_t*>(input.data()),
                                                static_cast<int32_t>(input.size()), out.data(), &length);
    EXPECT_EQ(rc, row.expected) << row.name << "\n" << log_.Dump();
    if (row.expected == 0) {
      EXPECT_EQ(std::string(out.begin(), out.begin() + length), pem) << row.name;
      EXPECT_EQ(out[length], 0xEE) << row.name << ": no terminator added";
    } else {
      EXPECT_EQ(length, 8192) << row.name;
      EXPECT_TRUE(log_.HasError()) << row.name;
    }
    if (row.expected == SEC_AUTHN_CRL_SSL) {
      EXPECT_TRUE(log_.Contains("ssl lib error\n (SSL:")) << row.name;
    }
    if (row.expected == SEC_AUTHN_CRL_PARAM) {
      EXPECT_TRUE(log_.Contains("invalid argument\n")) << row.name;
    }
    EXPECT_EQ(ERR_peek_error(), 0u) << row.name;
  }
}

TEST_F(SecAuthnTest, TransformCrlArgumentsAndBufferSizes) {
  const std::vector<uint8_t> der = pki_.Bytes("ca_crl.der");
  const auto der_length = static_cast<int32_t>(der.size());
  int32_t length = 0;
  EXPECT_EQ(SecAuthnTransformCRLFile(nullptr, 10, nullptr, &length), SEC_AUTHN_CRL_PARAM);
  EXPECT_EQ(SecAuthnTransformCRLFile(der.data(), 0, nullptr, &length), SEC_AUTHN_CRL_PARAM);
  EXPECT_EQ(SecAuthnTransformCRLFile(der.data(), der_length, nullptr, nullptr), SEC_AUTHN_CRL_PARAM);

  // Size query, then exactly that size, then one byte less.
  ASSERT_EQ(SecAuthnTransformCRLFile(der.data(), der_length, nullptr, &length), 0);
  const std::string pem = pki_.Text("ca_crl.pem");
  EXPECT_EQ(length, static_cast<int32_t>(pem.size()));
  std::vector<uint8_t> exact(static_cast<size_t>(length));
  int32_t exact_length = length;
  EXPECT_EQ(SecAuthnTransformCRLFile(der.data(), der_length, exact.data(), &exact_length), 0);
  EXPECT_EQ(exact_length, length);
  EXPECT_EQ(std::string(exact.begin(), exact.end()), pem);
  std::vector<uint8_t> short_buffer(static_cast<size_t>(length - 1), 0xEE);
  int32_t short_length = length - 1;
  EXPECT_EQ(SecAuthnTransformCRLFile(der.data(), der_length, short_buffer.data(), &short_length), SEC_AUTHN_CRL_BUFFER);
  EXPECT_EQ(short_length, length - 1) << "the length is left as it was";
  EXPECT_EQ(short_buffer, std::vector<uint8_t>(static_cast<size_t>(length - 1), 0xEE)) << "nothing copied";
}

// ---- error texts, log levels, SEC_SSL_ERROR, LoadCertsAndCrls -------------------------

TEST(SecAuthnTextTest, GetErrorTextTable) {
  struct Row {
    int32_t code;
    const char* text;
  };
  const Row rows[] = {
      {0x8010210,
       "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBA\xB6\xAF\xCC\xAC\xBF\xDA\xC1\xEE\xD1\xD3\xB3\xD9\xC8\xCF\xD6\xA4"},
      {0x8010211, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBA\xC8\xCF\xD6\xA4\xB3\xC9\xB9\xA6"},
      {0x8010240,
       "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBA\xBA\xAF\xCA\xFD\xD4\xDA\xB8\xC3\xC6\xBD\xCC\xA8\xB2\xBB\xD6\xA7\xB3"
       "\xD6"},
      {0x8010262,
       "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBA"
       "CRL\xD1\xE9\xD6\xA4.\xB4\xAB\xC8\xEB\xB2\xCE\xCA\xFD\xC4\xDA\xB4\xE6\xB3\xA4\xB6\xC8\xB2\xBB\xD7\xE3"},
      {0x8010200, SEC_AUTHN_TEXT_UNRECORDED},
      {0x8010237, SEC_AUTHN_TEXT_UNRECORDED},
      {0x8010242, SEC_AUTHN_TEXT_UNRECORDED},
      {0x8010259, SEC_AUTHN_TEXT_UNRECORDED},
      {0x8010263, SEC_AUTHN_TEXT_OUT_OF_RANGE},
      {0x80101FF, SEC_AUTHN_TEXT_OUT_OF_RANGE},
      {0, SEC_AUTHN_TEXT_OUT_OF_RANGE},
      {-1, SEC_AUTHN_TEXT_OUT_OF_RANGE},
  };
  for (const Row& row : rows) EXPECT_STREQ(SecAuthnGetErrorText(row.code), row.text) << std::hex << row.code;
  // Every text of the list begins with the GBK "商密认证".
  for (int32_t code = 0x8010200; code <= 0x8010262; ++code) {
    EXPECT_EQ(std::strncmp(SecAuthnGetErrorText(code), "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4", 8), 0) << std::hex << code;
  }
}

TEST(SecAuthnTextTest, LogLevelsReachTheSinkMapped) {
  secpki::LogCapture log;
  const std::pair<int32_t, int32_t> rows[] = {{1, 40000}, {2, 30000}, {3, 20000}, {4, 10000}, {5, 10000}, {0, 10000}};
  for (const auto& [level, sink_level] : rows) {
    log.Clear();
    SecAuthnLog(level, "level %d", level);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, sink_level) << level;
    EXPECT_EQ(log.lines()[0].text, "level " + std::to_string(level));
  }
  (void)SecAuthnSetLogCallback(nullptr);
  log.Clear();
  SecAuthnLog(1, "nowhere");
  EXPECT_TRUE(log.lines().empty());
}

TEST(SecAuthnTextTest, SslErrorLineDrainsTheQueue) {
  secpki::LogCapture log;
  ERR_clear_error();  // earlier failures of this thread are not part of the line
  ERR_raise_data(ERR_LIB_X509, X509_R_CERT_ALREADY_IN_HASH_TABLE, "first detail");
  ERR_raise(ERR_LIB_PEM, PEM_R_NO_START_LINE);
  SEC_SSL_ERROR("something %s failed\n", "here");
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_TRUE(
      std::regex_match(log.lines()[0].text, std::regex("\n\\*\\*\\*SEC \\[ERROR\\]\\[SEC_SSL_ERROR:[0-9]+\\]--> ")));
  const std::string& text = log.lines()[1].text;
  EXPECT_EQ(text.rfind("something here failed\n (SSL: error:", 0), 0u) << text;
  EXPECT_NE(text.find("cert already in hash table:first detail"), std::string::npos) << text;
  EXPECT_NE(text.find("no start line"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 2), ")\n");
  EXPECT_EQ(ERR_peek_error(), 0u);

  // A message filling the buffer: cut, the queue still emptied.
  for (int i = 0; i < 50; ++i) ERR_raise(ERR_LIB_PEM, PEM_R_NO_START_LINE);
  log.Clear();
  const std::string wide(2000, 'w');
  SEC_SSL_ERROR("%s", wide.c_str());
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[1].text, wide.substr(0, 1023) + ")\n");
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(SecAuthnTextTest, LoadCertsAndCrlsLists) {
  const secpki::Pki& pki = secpki::SharedPki();
  ASSERT_TRUE(pki.ok());
  zurtest::TempDir dir("zrtsec_load");
  const std::string mixed = dir.path() + "/mixed.pem";
  ASSERT_TRUE(
      sectest::WriteFileText(mixed, "text outside\n" + pki.Text("ca.pem") + pki.Text("ca_crl.pem") + pki.Text("sm2ca.pem")));
  secpki::LogCapture log;
  STACK_OF(X509)* certs = nullptr;
  STACK_OF(X509_CRL)* crls = nullptr;
  EXPECT_EQ(LoadCertsAndCrls(mixed.c_str(), &certs, &crls), 1);
  EXPECT_EQ(sk_X509_num(certs), 2);
  EXPECT_EQ(sk_X509_CRL_num(crls), 1);
  // Later calls add to the lists; earlier entries count.
  const std::string only_certs = pki.Path("good.pem");
  EXPECT_EQ(LoadCertsAndCrls(only_certs.c_str(), nullptr, &crls), 1);
  EXPECT_TRUE(log.Contains("unable to load CRLs (" + only_certs + ")") == false);
  EXPECT_EQ(LoadCertsAndCrls(only_certs.c_str(), &certs, nullptr), 1);
  EXPECT_EQ(sk_X509_num(certs), 3);
  sk_X509_pop_free(certs, X509_free);
  sk_X509_CRL_pop_free(crls, X509_CRL_free);

  crls = nullptr;
  EXPECT_EQ(LoadCertsAndCrls(only_certs.c_str(), nullptr, &crls), 0);
  EXPECT_TRUE(log.Contains("unable to load CRLs (" + only_certs + ")\n (SSL:")) << log.Dump();
  sk_X509_CRL_pop_free(crls, X509_CRL_free);
  certs = nullptr;
  EXPECT_EQ(LoadCertsAndCrls(pki.Path("ca_crl.pem").c_str(), &certs, nullptr), 0);
  EXPECT_TRUE(log.Contains("unable to load certificates (" + pki.Path("ca_crl.pem") + ")")) << log.Dump();
  sk_X509_pop_free(certs, X509_free);
  const std::string missing = dir.path() + "/missing.pem";
  EXPECT_EQ(LoadCertsAndCrls(missing.c_str(), nullptr, nullptr), 0);
  EXPECT_TRUE(log.Contains("BIO_new_file failed " + missing + "\n (SSL:")) << log.Dump();
  EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
