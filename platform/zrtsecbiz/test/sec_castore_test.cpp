// The CA store and the CRL files: the CA file of the current configuration
// (list, find, add, delete, export, replace) and the CRL files of its CAs
// (import, delete, status), on real files in a temporary directory with
// certificates and CRLs made by the openssl tool.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "sec_internal.h"
#include "sec_pki_fixture.h"
#include "zrtsecbiz/zrtsecbiz.h"
#include "zurtest/run_program.h"
#include "zurtest/temp_dir.h"

namespace {

using CaStoreId = std::vector<uint8_t>;

class SecCaStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pki_.ok()) << pki_.error();
    ASSERT_FALSE(dir_.path().empty());
    ca_file_ = dir_.path() + "/calist.pem";
    crl_dir_ = dir_.path() + "/crl";
    ASSERT_TRUE(std::filesystem::create_directory(crl_dir_));
    for (TSecCertConfig& each : zrtsec_internal::SecState().configs) each = TSecCertConfig{};
    TSecCertConfig& config = zrtsec_internal::SecState().Current();
    zrtsec_internal::SecCopy(config.tls_ca_file, ca_file_.c_str());
    zrtsec_internal::SecCopy(config.tls_crl_path, crl_dir_.c_str());
  }
  void TearDown() override {
    for (TSecCertConfig& each : zrtsec_internal::SecState().configs) each = TSecCertConfig{};
  }

  int32_t Add(const std::vector<uint8_t>& data, uint8_t* id = nullptr) {
    return ZrtSecAddNewCACert(data.data(), static_cast<int32_t>(data.size()), id);
  }
  int32_t AddFile(const std::string& name) { return Add(pki_.Bytes(name)); }

  std::vector<CaStoreId> List(int32_t* rc) {
    uint8_t ids[kZrtSecMaxCaCerts][20];
    int32_t count = -1;
    *rc = ZrtSecGetCACertIDList(ids, &count);
    std::vector<CaStoreId> out;
    for (int32_t i = 0; i < count; ++i) out.emplace_back(ids[i], ids[i] + 20);
    return out;
  }

  // The block of the id as ZrtSecGetCACertByID copies it ("" when not found).
  std::string Find(const CaStoreId& id, int32_t* rc) {
    std::vector<char> buffer(8192);
    int32_t length = static_cast<int32_t>(buffer.size());
    *rc = ZrtSecGetCACertByID(id.data(), buffer.data(), &length);
    return std::string(buffer.data(), static_cast<size_t>(length));
  }

  std::string CrlFile(const std::string& ca) const { return crl_dir_ + "/" + secpki::Hex(pki_.Id(ca)) + ".crl"; }

  const secpki::Pki& pki_ = secpki::SharedPki();
  secpki::LogCapture log_;
  zurtest::TempDir dir_{"zrtsec_castore"};
  std::string ca_file_;
  std::string crl_dir_;
};

// ---- adding --------------------------------------------------------------------------

TEST_F(SecCaStoreTest, AddCreatesTheFileAndRefusesTheSameCertificateInAnyForm) {
  uint8_t id[20];
  std::memset(id, 0x55, sizeof id);
  ASSERT_EQ(Add(pki_.Bytes("ca.pem"), id), 0) << log_.Dump();
  EXPECT_EQ(CaStoreId(id, id + 20), pki_.Id("ca"));
  EXPECT_TRUE(log_.Contains("Add new CA certificate OK", zrtsec_internal::kSecLogInfo));
  const std::string text = pki_.Text("ca.pem");
  std::string file;
  ASSERT_TRUE(zrtsec_internal::SecReadFile(ca_file_, &file));
  EXPECT_EQ(file, "\n" + text) << "an empty line, then the PEM block";
  struct stat st {};
  ASSERT_EQ(stat(ca_file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  std::memset(id, 0x55, sizeof id);
  log_.Clear();
  EXPECT_EQ(Add(pki_.Bytes("ca.der"), id), ZRTSEC_ERR_CERT_EXISTS);
  EXPECT_EQ(CaStoreId(id, id + 20), CaStoreId(20, 0)) << "the id output is cleared";
  EXPECT_TRUE(
      log_.Contains("[8010048]add new CA cert fail: certificate existed already", zrtsec_internal::kSecLogError));
  ASSERT_TRUE(zrtsec_internal::SecReadFile(ca_file_, &file));
  EXPECT_EQ(file, "\n" + text) << "the file is untouched";

  ASSERT_EQ(AddFile("sm2ca.der"), 0);
  int32_t rc = -1;
  const std::vector<CaStoreId> ids = List(&rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(ids, (std::vector<CaStoreId>{pki_.Id("ca"), pki_.Id("sm2ca")}));
  ASSERT_TRUE(zrtsec_internal::SecReadFile(ca_file_, &file));
  EXPECT_EQ(file, "\n" + text + "\n" + pki_.Text("sm2ca.pem")) << "DER is stored as PEM";
}

TEST_F(SecCaStoreTest, AddAcceptsEveryFormAsTheSamePemBlock) {
  const std::vector<uint8_t> der = pki_.Bytes("sm2ca.der");
  std::vector<uint8_t> base64(der.size() * 2 + 4);
  base64.resize(static_cast<size_t>(EVP_EncodeBlock(base64.data(), der.data(), static_cast<int>(der.size()))));
  struct Row {
    const char* name;
    std::vector<uint8_t> data;
  };
  const Row rows[] = {{"pem", pki_.Bytes("sm2ca.pem")}, {"der", der}, {"base64", base64}};
  for (const Row& row : rows) {
    std::filesystem::remove(ca_file_);
    uint8_t id[20] = {};
    ASSERT_EQ(Add(row.data, id), 0) << row.name << "\n" << log_.Dump();
    EXPECT_EQ(CaStoreId(id, id + 20), pki_.Id("sm2ca")) << row.name;
    std::string file;
    ASSERT_TRUE(zrtsec_internal::SecReadFile(ca_file_, &file));
    EXPECT_EQ(file, "\n" + pki_.Text("sm2ca.pem")) << row.name;
  }
}

TEST_F(SecCaStoreTest, AddRefusesWhatIsNoCertificate) {
  const std::vector<uint8_t> garbage = {'-', 'n', 'o', 't', ' ', 'a', ' ', 'c', 'e', 'r', 't'};
  EXPECT_EQ(Add(garbage), ZRTSEC_ERR_CERT_DATA_WRITE);
  EXPECT_TRUE(log_.Contains("[8010032]ZrtSecAddNewCACert->PEM_write_bio_X509 error, reason: "));
  EXPECT_EQ(Add({}), ZRTSEC_ERR_CERT_DATA_WRITE);
  EXPECT_FALSE(std::filesystem::exists(ca_file_));
}

// ---- listing and finding ---------------------------------------------------------------

TEST_F(SecCaStoreTest, SeventyCertificatesListSixtyFour) {
  secpki::Pki many("zrtsec_many");
  ASSERT_TRUE(many.MakeSelfSigned("c", 70)) << many.error();
  std::string file;
  for (int i = 0; i < 70; ++i) file += "\n" + many.Text("c" + std::to_string(i) + ".pem");
  ASSERT_TRUE(sectest::WriteFileText(ca_file_, file));
  int32_t rc = -1;
  const std::vector<CaStoreId> ids = List(&rc);
  EXPECT_EQ(rc, 0);
  ASSERT_EQ(ids.size(), 64u);
  // The 64th is the 64th block of the file.
  int32_t find_rc = -1;
  EXPECT_EQ(Find(ids[63], &find_rc), many.Text("c63.pem"));
  // Without an array only the count comes back.
  int32_t count = 0;
  EXPECT_EQ(ZrtSecGetCACertIDList(nullptr, &count), 0);
  EXPECT_EQ(count, 64);
  EXPECT_TRUE(log_.Contains("Get CA certificate ID list OK"));
}

TEST_F(SecCaStoreTest, CorruptThirdBlockEndsTheListButNotTheSearch) {
  const std::string corrupt = "-----BEGIN CERTIFICATE-----\nTm90IGEgY2VydGlmaWNhdGU=\n-----END CERTIFICATE-----\n";
  ASSERT_TRUE(sectest::WriteFileText(ca_file_, "\n" + pki_.Text("ca.pem") + "\n" + pki_.Text("sm2ca.pem") + "\n" + corrupt +
                                              "\n" + pki_.Text("other.pem")));
  int32_t rc = -1;
  const std::vector<CaStoreId> ids = List(&rc);
  EXPECT_EQ(rc, ZRTSEC_ERR_CA_FILE_READ);
  EXPECT_EQ(ids, (std::vector<CaStoreId>{pki_.Id("ca"), pki_.Id("sm2ca")}));
  EXPECT_TRUE(log_.Contains("[801000a]read CA file " + ca_file_ + " error", zrtsec_internal::kSecLogError));

  int32_t find_rc = -1;
  EXPECT_EQ(Find(pki_.Id("other"), &find_rc), pki_.Text("other.pem"));
  EXPECT_EQ(find_rc, 0);

  // Deleting stops at the block that does not parse and leaves the file.
  std::string before;
  ASSERT_TRUE(zrtsec_internal::SecReadFile(ca_file_, &before));
  log_.Clear();
  const int32_t delete_rc = ZrtSecDeleteCACertByID(pki_.Id("ca").data());
  EXPECT_NE(delete_rc, 0);
  EXPECT_TRUE(log_.Contains("parse CA certificate fail", zrtsec_internal::kSecLogError)) << log_.Dump();
  std::string after;
  ASSERT_TRUE(zrtsec_internal::SecReadFile(ca_file_, &after));
  EXPECT_EQ(after, before);
}

TEST_F(SecCaStoreTest, FindWithAndWithoutRoom) {
  ASSERT_EQ(AddFile("ca.pem"), 0);
  ASSERT_EQ(AddFile("sm2ca.pem"), 0);
  const std::string block = pki_.Text("sm2ca.pem");
  const CaStoreId id = pki_.Id("sm2ca");
  struct Row {
    const char* name;
    bool buffer;
    int32_t capacity;
    int32_t length;
  };
  const auto size = static_cast<int32_t>(block.size());
  const Row rows[] = {
      {"size_query", false, 0, size},
      {"exact", true, size, size},
      {"roomy", true, 8192, size},
      {"one_short", true, size - 1, 0},
  };
  for (const Row& row : rows) {
    std::vector<char> buffer(8192, '#');
    int32_t length = row.capacity;
    EXPECT_EQ(ZrtSecGetCACertByID(id.data(), row.buffer ? buffer.data() : nullptr, &length), 0) << row.name;
    EXPECT_EQ(length, row.length) << row.name;
    if (row.buffer && row.length > 0) {
      EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(length)), block) << row.name;
      EXPECT_EQ(buffer[static_cast<size_t>(length)], '#') << row.name << ": not terminated";
    }
  }
  int32_t length = 100;
  EXPECT_EQ(ZrtSecGetCACertByID(pki_.Id("other").data(), nullptr, &length), 0);
  EXPECT_EQ(length, 0) << "not found";
}

TEST_F(SecCaStoreTest, MissingAndUnreadableCaFile) {
  int32_t rc = -1;
  EXPECT_TRUE(List(&rc).empty());
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(log_.Contains("Warning: CA file " + ca_file_ + " not existed.", zrtsec_internal::kSecLogError));
  int32_t length = 10;
  EXPECT_EQ(ZrtSecGetCACertByID(pki_.Id("ca").data(), nullptr, &length), ZRTSEC_ERR_CA_FILE_MISSING);
  EXPECT_EQ(length, 0);
  length = 10;
  char buffer[16];
  EXPECT_EQ(ZrtSecExportAllCACert(buffer, &length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(ZrtSecDeleteCACertByID(pki_.Id("ca").data()), ZRTSEC_ERR_CA_FILE_MISSING);

  // A directory in place of the file cannot be read.
  ASSERT_TRUE(std::filesystem::create_directory(ca_file_));
  int32_t count = 5;
  EXPECT_EQ(ZrtSecGetCACertIDList(nullptr, &count), ZRTSEC_ERR_CA_FILE_READ);
  EXPECT_EQ(count, 0);
  length = 10;
  EXPECT_EQ(ZrtSecGetCACertByID(pki_.Id("ca").data(), nullptr, &length), ZRTSEC_ERR_CA_FILE_READ);
}

// A block of `fill` characters between the markers (lines of 64).
std::string CaStoreLongBlock(size_t fill) {
  std::string block = "-----BEGIN CERTIFICATE-----\n";
  while (fill >= 64) {
    block += std::string(63, 'A') + "\n";
    fill -= 64;
  }
  if (fill > 0) block += std::string(fill - 1, 'A') + "\n";
  return block + "-----END CERTIFICATE-----\n";
}

TEST_F(SecCaStoreTest, OverlongBlocks) {
  // 28 + 8148 characters before the END line: the END piece overflows.
  const std::string end_overflows = CaStoreLongBlock(127 * 64 + 20);
  // Overflows well before its END line.
  const std::string middle_overflows = CaStoreLongBlock(200 * 64);
  struct Row {
    const char* name;
    std::string block;
    const char* delete_text;
  };
  const Row rows[] = {
      {"end_line", end_overflows, "[8010047]ZrtSecDeleteCACertByID fail: one ca certificate is too long"},
      {"middle", middle_overflows, "[8010047]ZrtSecDeleteCACertByID fail: one ca certifiate is too long"},
  };
  for (const Row& row : rows) {
    const std::string content = "\n" + row.block + "\n" + pki_.Text("ca.pem");
    ASSERT_TRUE(sectest::WriteFileText(ca_file_, content));
    log_.Clear();
    int32_t rc = -1;
    EXPECT_EQ(List(&rc), std::vector<CaStoreId>{pki_.Id("ca")}) << row.name << ": dropped, the next one found";
    EXPECT_EQ(rc, 0) << row.name;
    int32_t find_rc = -1;
    EXPECT_EQ(Find(pki_.Id("ca"), &find_rc), pki_.Text("ca.pem")) << row.name;
    EXPECT_TRUE(log_.Contains("one CA certificate length reach max: 8192", zrtsec_internal::kSecLogInfo)) << row.name;
    EXPECT_EQ(ZrtSecDeleteCACertByID(pki_.Id("ca").data()), ZRTSEC_ERR_CERT_TOO_LONG) << row.name;
    EXPECT_TRUE(log_.Contains(row.delete_text, zrtsec_internal::kSecLogError)) << row.name << "\n" << log_.Dump();
    std::string after;
    ASSERT_TRUE(zrtsec_internal::SecReadFile(ca_file_, &after));
    EXPECT_EQ(after, content) << row.name;
  }
  // A block of exactly 8191 characters is kept.
  const std::string fits = CaStoreLongBlock(8191 - 28 - 26);
  ASSERT_EQ(fits.size(), 8191u);
  ASSERT_TRUE(sectest::WriteFileText(ca_file_, fits + pki_.Text("ca.pem")));
  int32_t rc = -1;
  EXPECT_TRUE(List(&rc).empty()) << "the kept block does not parse";
  EXPECT_EQ(rc, ZRTSEC_ERR_CA_FILE_READ);
}

// ---- deleting ------------------------------------------------------------------------

TEST_F(SecCaStoreTest, DeleteRemovesEveryCopy) {
  const std::string ca = pki_.Text("ca.pem");
  const std::string sm2 = pki_.Text("sm2ca.pem");
  ASSERT_TRUE(sectest::WriteFileText(ca_file_, "comment\n" + ca + "\n" + sm2 + "between\n" + ca + "trailing\n"));
  ASSERT_EQ(ZrtSecDeleteCACertByID(pki_.Id("ca").data()), 0) << log_.Dump();
  EXPECT_TRUE(log_.Contains("Delete CA certificate by ID OK", zrtsec_internal::kSecLogInfo));
  std::string file;
  ASSERT_TRUE(zrtsec_internal::SecReadFile(ca_file_, &file));
  EXPECT_EQ(file, sm2) << "only the kept blocks remain";
  EXPECT_FALSE(std::filesystem::exists(ca_file_ + ".tmp"));

  log_.Clear();
  EXPECT_EQ(ZrtSecDeleteCACertByID(pki_.Id("ca").data()), ZRTSEC_ERR_CERT_MISSING);
  EXPECT_TRUE(log_.Contains("[801004a]delete CA certificate fail: cert not existed"));
  ASSERT_EQ(ZrtSecDeleteCACertByID(pki_.Id("sm2ca").data()), 0);
  ASSERT_TRUE(zrtsec_internal::SecReadFile(ca_file_, &file));
  EXPECT_EQ(file, "");
}

// ---- checksum upkeep -------------------------------------------------------------------

TEST_F(SecCaStoreTest, AddAndDeleteKeepTheChecksumLineButReplacingDoesNot) {
  const std::string checksum = dir_.path() + "/checksum.txt";
  const std::string otherLine = "00112233 old_calist.pem\n";  // another file's line stays as it is
  ASSERT_TRUE(sectest::WriteFileText(checksum, otherLine));
  zrtsec_internal::SecCopy(zrtsec_internal::SecState().Current().config_checksum_file, checksum.c_str());
  auto checksumText = [&] {
    std::string text;
    EXPECT_TRUE(zrtsec_internal::SecReadFile(checksum, &text));
    return text;
  };

  struct Step {
    const char* name;
    bool add;  // else delete
    const char* cert;
  };
  const Step steps[] = {{"add ca", true, "ca.pem"}, {"add sm2ca as DER", true, "sm2ca.der"},
                        {"delete ca", false, "ca"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    log_.Clear();
    ASSERT_EQ(step.add ? AddFile(step.cert) : ZrtSecDeleteCACertByID(pki_.Id(step.cert).data()), 0) << log_.Dump();
    const std::string digest = sectest::ToolDigest("sm3", ca_file_);
    ASSERT_EQ(digest.size(), 64u);
    EXPECT_EQ(checksumText(), otherLine + digest + " calist.pem") << "one line, rewritten in place";
    EXPECT_EQ(ZrtSecCertConfigFileIntegrityCheck(), 0) << log_.Dump();
    EXPECT_TRUE(log_.Contains("ZrtSecCertConfigFileIntegrityCheck Success", zrtsec_internal::kSecLogInfo));
    EXPECT_FALSE(log_.Contains("SecFileUpdateCheckSumFile")) << log_.Dump();
  }

  // Replacing the whole CA file leaves its line stale: the check fails.
  const std::string before = checksumText();
  const std::string content = "\n" + pki_.Text("other.pem");
  ASSERT_EQ(
      ZrtSecImportCACertFile(reinterpret_cast<const uint8_t*>(content.data()), static_cast<int32_t>(content.size())),
      0);
  EXPECT_EQ(checksumText(), before);
  log_.Clear();
  EXPECT_EQ(ZrtSecCertConfigFileIntegrityCheck(), ZRTSEC_ERR_CONF_CHECK);
  EXPECT_TRUE(log_.Contains("SecCertConfigFileIntegrityCheck (" + ca_file_ + " : " + checksum + ") sm3 check error",
                            zrtsec_internal::kSecLogError))
      << log_.Dump();
  EXPECT_TRUE(log_.Contains("[801006e]ZrtSecCertConfigFileIntegrityCheck.SecCertConfigFileIntegrityCheck (" +
                            checksum + ") error"));
  EXPECT_FALSE(log_.Contains("ZrtSecCertConfigFileIntegrityCheck Success"));
}

// ---- export and replace ------------------------------------------------------------------

TEST_F(SecCaStoreTest, ImportAndExportTheWholeFile) {
  const std::string content = "\n" + pki_.Text("ca.pem") + "\n" + pki_.Text("other.pem");
  ASSERT_EQ(
      ZrtSecImportCACertFile(reinterpret_cast<const uint8_t*>(content.data()), static_cast<int32_t>(content.size())),
      0);
  EXPECT_TRUE(log_.Contains("Import CA certificate file OK"));
  const auto size = static_cast<int32_t>(content.size());
  struct Row {
    const char* name;
    bool buffer;
    int32_t capacity;
    int32_t rc;
    int32_t length;
  };
  const Row rows[] = {
      {"size_query", false, 0, 0, size},
      {"exact", true, size, 0, size},
      {"roomy", true, size + 100, 0, size},
      {"one_short", true, size - 1, ZRTSEC_ERR_BUFFER_SHORT, 0},
  };
  for (const Row& row : rows) {
    std::vector<char> buffer(static_cast<size_t>(size) + 200, '#');
    int32_t length = row.capacity;
    EXPECT_EQ(ZrtSecExportAllCACert(row.buffer ? buffer.data() : nullptr, &length), row.rc) << row.name;
    EXPECT_EQ(length, row.length) << row.name;
    if (row.buffer && row.rc == 0) {
      EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(length)), content) << row.name;
    }
  }
  EXPECT_TRUE(log_.Contains("[801000b]buffer for CA certificates is too short", zrtsec_internal::kSecLogError));
  EXPECT_TRUE(log_.Contains("Export CA certificate file OK"));

  // An empty file exports as a read of nothing.
  ASSERT_EQ(ZrtSecImportCACertFile(nullptr, 0), 0);
  char one;
  int32_t length = 1;
  EXPECT_EQ(ZrtSecExportAllCACert(&one, &length), ZRTSEC_ERR_CA_FILE_READ);
  EXPECT_EQ(length, 0);

  // A file that cannot be written in place of the CA file.
  TSecCertConfig& config = zrtsec_internal::SecState().Current();
  zrtsec_internal::SecCopy(config.tls_ca_file, (dir_.path() + "/no/such/dir/ca.pem").c_str());
  EXPECT_EQ(ZrtSecImportCACertFile(reinterpret_cast<const uint8_t*>(content.data()), size),
            ZRTSEC_ERR_CA_FILE_OPEN_WRITE);
  EXPECT_TRUE(log_.Contains("[8010007]open CA file " + dir_.path() + "/no/such/dir/ca.pem error"));
}

// ---- CRL files ------------------------------------------------------------------------

TEST_F(SecCaStoreTest, CrlImportInEveryFormStatusAndDelete) {
  ASSERT_EQ(AddFile("ca.pem"), 0);
  const CaStoreId id = pki_.Id("ca");
  const std::string crl_file = CrlFile("ca");
  const std::string pem = pki_.Text("ca_crl.pem");
  for (const char* form : {"ca_crl.pem", "ca_crl.der", "ca_crl.b64"}) {
    std::filesystem::remove(crl_file);
    log_.Clear();
    const std::vector<uint8_t> data = pki_.Bytes(form);
    ASSERT_EQ(ZrtSecImportCrlFile(id.data(), data.data(), static_cast<int32_t>(data.size())), 0) << form;
    EXPECT_TRUE(log_.Contains("Import CRL file OK")) << form;
    std::string stored;
    ASSERT_TRUE(zrtsec_internal::SecReadFile(crl_file, &stored)) << form;
    EXPECT_EQ(stored, pem) << form;
  }

  int64_t size = -1;
  char time_text[20];
  std::memset(time_text, 'x', sizeof time_text);
  ASSERT_EQ(ZrtSecGetCrlFileStatus(id.data(), &size, time_text), 0);
  EXPECT_EQ(size, static_cast<int64_t>(pem.size()));
  struct stat st {};
  ASSERT_EQ(stat(crl_file.c_str(), &st), 0);
  struct tm local {};
  localtime_r(&st.st_mtime, &local);
  char expected[64];
  std::snprintf(expected, sizeof expected, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  EXPECT_STREQ(time_text, expected);

  ASSERT_EQ(ZrtSecDeleteCrlFile(id.data()), 0);
  EXPECT_TRUE(log_.Contains("Delete CRL file " + crl_file + " OK"));
  EXPECT_FALSE(std::filesystem::exists(crl_file));
  log_.Clear();
  EXPECT_EQ(ZrtSecGetCrlFileStatus(id.data(), &size, time_text), ZRTSEC_ERR_CRL_STATUS);
  EXPECT_EQ(size, 0);
  EXPECT_STREQ(time_text, "");
  EXPECT_TRUE(log_.Contains("[8010056]get CRL file: " + crl_file + " status fail"));
  EXPECT_EQ(ZrtSecDeleteCrlFile(id.data()), 0);
  EXPECT_TRUE(log_.Contains("Delete CRL file " + crl_file + " not existed.", zrtsec_internal::kSecLogInfo));
}

TEST_F(SecCaStoreTest, CrlErrors) {
  ASSERT_EQ(AddFile("ca.pem"), 0);
  const std::vector<uint8_t> crl = pki_.Bytes("ca_crl.der");
  const auto crl_length = static_cast<int32_t>(crl.size());
  // A CA that is not in the store.
  const CaStoreId other = pki_.Id("other");
  EXPECT_EQ(ZrtSecImportCrlFile(other.data(), crl.data(), crl_length), ZRTSEC_ERR_CA_CERT_MISSING);
  EXPECT_TRUE(
      log_.Contains("[8010052]ZrtSecImportCrlFile: CA certificate by ID: " + secpki::Hex(other) + " not existed"));
  EXPECT_FALSE(std::filesystem::exists(CrlFile("other")));
  EXPECT_EQ(ZrtSecDeleteCrlFile(other.data()), 0);
  int64_t size = 1;
  char time_text[20] = "x";
  EXPECT_EQ(ZrtSecGetCrlFileStatus(other.data(), &size, time_text), ZRTSEC_ERR_CA_CERT_MISSING);
  EXPECT_TRUE(log_.Contains("[8010052]CA certificate by ID: " + secpki::Hex(other) + " not existed"));

  // Data that is no CRL.
  const CaStoreId id = pki_.Id("ca");
  const std::vector<uint8_t> cert = pki_.Bytes("good.der");
  EXPECT_EQ(ZrtSecImportCrlFile(id.data(), cert.data(), static_cast<int32_t>(cert.size())), ZRTSEC_ERR_CRL_INVALID);
  EXPECT_TRUE(log_.Contains("[8010053]ZrtSecImportCrlFile: CRL file data is invalid"));
  EXPECT_EQ(ZrtSecImportCrlFile(id.data(), nullptr, 0), ZRTSEC_ERR_CRL_INVALID);
  EXPECT_FALSE(std::filesystem::exists(CrlFile("ca")));

  // The CRL directory is missing.
  std::filesystem::remove(crl_dir_);
  EXPECT_EQ(ZrtSecImportCrlFile(id.data(), crl.data(), crl_length), ZRTSEC_ERR_CRL_OPEN_WRITE);
  EXPECT_TRUE(log_.Contains("[8010054]open CRL file " + CrlFile("ca") + " to write error"));
}

// The file beside an atomic write is made anew: a link planted at its name
// is not written through (the file it names keeps its bytes, and the key
// file becomes a regular file of ours), and one left by a write that broke
// off does not stop the next write.
TEST(SecFileWriteTest, TheFileBesideIsCreatedExclusivelyAndNeverFollowed) {
  zurtest::TempDir dir{"zrtsec_tmp_test"};
  ASSERT_FALSE(dir.path().empty());
  const std::string key = dir.path() + "/tls.key";
  const std::string victim = dir.path() + "/victim";
  {
    std::FILE* f = std::fopen(victim.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("keep", f);
    std::fclose(f);
  }
  ASSERT_EQ(::symlink(victim.c_str(), (key + ".tmp").c_str()), 0);
  const std::string pem = "-----BEGIN PRIVATE KEY-----";
  ASSERT_TRUE(zrtsec_internal::SecWriteFileAtomic(key, pem.data(), pem.size()));
  std::string text;
  ASSERT_TRUE(zrtsec_internal::SecReadFile(victim, &text));
  EXPECT_EQ(text, "keep");
  struct stat st {};
  ASSERT_EQ(::lstat(key.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(zrtsec_internal::SecReadFile(key, &text));
  EXPECT_EQ(text, pem);
  EXPECT_NE(::lstat((key + ".tmp").c_str(), &st), 0);

  // A regular file left at the name by a write that broke off.
  {
    std::FILE* f = std::fopen((key + ".tmp").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("half", f);
    std::fclose(f);
  }
  ASSERT_TRUE(zrtsec_internal::SecWriteFileAtomic(key, "new", 3));
  ASSERT_TRUE(zrtsec_internal::SecReadFile(key, &text));
  EXPECT_EQ(text, "new");
}

}  // namespace
