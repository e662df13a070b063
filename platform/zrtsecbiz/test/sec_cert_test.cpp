// Certificate reading and parsing, certificate requests and self-signed
// certificates, in file mode, against certificates made by the openssl tool.

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "sec_cert_fixture.h"
#include "sec_certkey.h"

namespace sectest {
namespace {

using CertParseTest = SecCertFixture;

// The SHA-1 fingerprint of a kit certificate as openssl prints it, colons removed.
std::string CertTestOpensslFingerprint(const std::string& pemPath) {
  std::string out;
  EXPECT_TRUE(Openssl({"x509", "-in", pemPath, "-noout", "-fingerprint", "-sha1"}, &out)) << out;
  const size_t eq = out.find('=');
  std::string hex;
  for (size_t i = eq + 1; i < out.size(); ++i) {
    if (std::isxdigit(static_cast<unsigned char>(out[i]))) hex.push_back(out[i]);
  }
  return hex;
}

struct CertParseRow {
  const char* name;
  const char* file;
  bool withKey;          // ZrtSecParseCertWithKey with kP12Password
  int32_t format;
  const char* pubkey;
  const char* subjectCn;
  int32_t version;
};

TEST_F(CertParseTest, FormatsAndFields) {
  // The PEM certificate followed by its key reads as PEM with the key.
  ASSERT_TRUE(WriteFileText(Dir() + "/rsa_pair.pem", kit_.Read("rsa.pem") + kit_.Read("rsa.key")));
  const CertParseRow rows[] = {
      {"pem", "rsa.pem", false, emSecCertFormatPem, "RSA-2048", "device-rsa", 2},
      {"der", "rsa.der", false, emSecCertFormatDer, "RSA-2048", "device-rsa", 2},
      {"base64 body of the pem", "rsa.b64", false, emSecCertFormatBase64, "RSA-2048", "device-rsa", 2},
      {"pkcs12", "rsa.p12", true, emSecCertFormatPkcs12, "RSA-2048", "device-rsa", 2},
      {"pem with key", "", true, emSecCertFormatPem, "RSA-2048", "device-rsa", 2},
      {"sm2 pem", "sm2.pem", false, emSecCertFormatPem, "ECC", "device-sm2", 0},
      {"sm2 pkcs12", "sm2.p12", true, emSecCertFormatPkcs12, "ECC", "device-sm2", 0},
  };
  const std::string rsaPrint = CertTestOpensslFingerprint(kit_.Path("rsa.pem"));
  for (const CertParseRow& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string data = row.file[0] ? kit_.Read(row.file) : ReadFileText(Dir() + "/rsa_pair.pem");
    TSecCertInfo info;
    std::memset(&info, 0x5A, sizeof info);
    const int32_t rc = row.withKey ? ZrtSecParseCertWithKey(U8(data), Len(data), kP12Password, &info)
                                   : ZrtSecParseCertificate(U8(data), Len(data), &info);
    ASSERT_EQ(rc, 0) << Logs();
    EXPECT_EQ(info.format, row.format);
    EXPECT_STREQ(info.pubkey_alg, row.pubkey);
    EXPECT_STREQ(info.subject.common_name, row.subjectCn);
    EXPECT_STREQ(info.issuer.common_name, "Sec Test CA");
    EXPECT_STREQ(info.issuer.organization_name, "Sec Test");
    EXPECT_STREQ(info.issuer.email_address, "");
    EXPECT_EQ(info.version, row.version);
    if (std::string(row.pubkey) == "RSA-2048") {
      EXPECT_STREQ(info.serial_number, "1234ABCD");
      EXPECT_STREQ(info.sign_alg, "RSA-SHA256");
      EXPECT_STREQ(info.subject.country_name, "CN");
      EXPECT_STREQ(info.subject.state_or_province_name, "Zhejiang");
      EXPECT_STREQ(info.subject.locality_name, "Hangzhou");
      EXPECT_STREQ(info.subject.organization_unit_name, "VideoConference");
      EXPECT_STREQ(info.subject.serial_number, "SN0001");
      EXPECT_STREQ(info.subject.email_address, "dev@example.com");
      EXPECT_EQ(zrtsec_internal::SecHex(info.fingerprint, 20), rsaPrint);
    } else {
      EXPECT_STREQ(info.serial_number, "07");
    }
    EXPECT_EQ(std::strlen(info.not_before), 15u);
    EXPECT_EQ(std::strlen(info.not_after), 15u);
  }
}

// UTCTime validity (YYMMDDHHMMSSZ) comes out as four-digit-year
// GeneralizedTime.
TEST_F(CertParseTest, UtcTimeReadAsGeneralizedTime) {
  const std::string pem = kit_.Read("ca.pem");
  BIO* bio = BIO_new_mem_buf(pem.data(), Len(pem));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  ASSERT_NE(cert, nullptr);
  const ASN1_TIME* before = X509_get0_notBefore(cert);
  const ASN1_TIME* after = X509_get0_notAfter(cert);
  ASSERT_EQ(ASN1_STRING_type(before), V_ASN1_UTCTIME);
  const std::string utcBefore(reinterpret_cast<const char*>(ASN1_STRING_get0_data(before)), ASN1_STRING_length(before));
  const std::string utcAfter(reinterpret_cast<const char*>(ASN1_STRING_get0_data(after)), ASN1_STRING_length(after));
  X509_free(cert);

  TSecCertInfo info;
  ASSERT_EQ(ZrtSecParseCertificate(U8(pem), Len(pem), &info), 0);
  EXPECT_EQ(std::string(info.not_before), "20" + utcBefore);
  EXPECT_EQ(std::string(info.not_after), "20" + utcAfter);
}

struct CertBadRow {
  const char* name;
  std::string data;
  bool withKey;
  const char* password;
  int32_t code;
  const char* log;
};

TEST_F(CertParseTest, RefusedData) {
  const std::string pem = kit_.Read("rsa.pem");
  const CertBadRow rows[] = {
      {"text that is neither", "not a certificate at all", false, nullptr, 0x8010031, "PEM_read_bio_X509, reason: "},
      {"base64 of no certificate", "QUJDREVGRw==", false, nullptr, 0x8010031, "d2i_X509: read DER certificate fail"},
      {"empty", "", false, nullptr, 0x8010031, "d2i_X509: read DER certificate fail"},
      {"pkcs12, wrong password", kit_.Read("rsa.p12"), true, "wrong", 0x8010031, "PKCS12_parse pfx cert fail"},
      {"pkcs12, no password", kit_.Read("rsa.p12"), true, nullptr, 0x8010031, "PKCS12_parse pfx cert fail"},
      {"pem certificate without key", pem, true, nullptr, 0x8010031, "PEM_read_bio_PrivateKey read key fail"},
      {"pem key without certificate", kit_.Read("rsa.key"), true, nullptr, 0x8010031,
       "PEM_read_bio_X509 read cert fail"},
      {"certificate with another key", pem + kit_.Read("other.key"), true, nullptr, 0x8010028,
       "Public key in certificate not match private key in cert-with-key"},
      {"encrypted key, wrong password", pem + kit_.Read("rsa_enc.key"), true, "wrong", 0x8010031,
       "PEM_read_bio_PrivateKey read key fail"},
  };
  for (const CertBadRow& row : rows) {
    SCOPED_TRACE(row.name);
    TSecCertInfo info;
    std::memset(&info, 0x5A, sizeof info);
    const int32_t rc = row.withKey ? ZrtSecParseCertWithKey(U8(row.data), Len(row.data), row.password, &info)
                                   : ZrtSecParseCertificate(U8(row.data), Len(row.data), &info);
    EXPECT_EQ(rc, row.code);
    EXPECT_TRUE(LoggedError(row.log)) << Logs();
    EXPECT_TRUE(LoggedError(std::string("[") + [&] {
                  char hex[16];
                  std::snprintf(hex, sizeof hex, "%07x]", row.code);
                  return std::string(hex);
                }()));
    EXPECT_EQ(info.format, 0);  // the record was cleared
  }
  // The encrypted key with its password is accepted.
  const std::string good = pem + kit_.Read("rsa_enc.key");
  TSecCertInfo info;
  EXPECT_EQ(ZrtSecParseCertWithKey(U8(good), Len(good), kKeyPassword, &info), 0);
  EXPECT_EQ(info.format, emSecCertFormatPem);
}

// ---- requests ----------------------------------------------------------------------------------

using CertRequestTest = SecCertFixture;

TSecDistinctName CertTestSubject(const char* cn, const char* email) {
  TSecDistinctName name{};
  zrtsec_internal::SecCopy(name.country_name, "CN");
  zrtsec_internal::SecCopy(name.state_or_province_name, "Guangdong");
  zrtsec_internal::SecCopy(name.locality_name, "Shenzhen");
  zrtsec_internal::SecCopy(name.organization_name, "Example Org");
  zrtsec_internal::SecCopy(name.organization_unit_name, "Terminals");
  zrtsec_internal::SecCopy(name.common_name, cn);
  zrtsec_internal::SecCopy(name.serial_number, "ignored-serial");
  zrtsec_internal::SecCopy(name.email_address, email);
  return name;
}

// Writes the request and has openssl check its signature and print its
// subject in the order of its entries.
std::string CertTestCheckRequest(const std::string& dir, const std::string& pem, std::string* sigAlg) {
  const std::string path = dir + "/req.pem";
  EXPECT_TRUE(WriteFileText(path, pem));
  std::string out;
  EXPECT_TRUE(Openssl({"req", "-verify", "-noout", "-in", path}, &out)) << out;
  EXPECT_NE(out.find("verify OK"), std::string::npos) << out;
  std::string text;
  EXPECT_TRUE(Openssl({"req", "-in", path, "-noout", "-text"}, &text)) << text;
  const size_t at = text.find("Signature Algorithm: ");
  if (at != std::string::npos) *sigAlg = text.substr(at + 21, text.find('\n', at) - at - 21);
  std::string subject;
  EXPECT_TRUE(Openssl({"req", "-in", path, "-noout", "-subject", "-nameopt", "compat"}, &subject));
  while (!subject.empty() && (subject.back() == '\n' || subject.back() == '\r')) subject.pop_back();
  return subject;
}

struct CertRequestRow {
  const char* name;
  int32_t keyType;
  bool withSubject;
  const char* cn;
  const char* email;
  const char* subject;
  const char* sigAlg;
};

TEST_F(CertRequestTest, SubjectsAndSignatures) {
  const CertRequestRow rows[] = {
      {"record", 1, true, "term-01", "ops@example.com",
       "subject=/C=CN/ST=Guangdong/L=Shenzhen/O=Example Org/OU=Terminals/CN=term-01/emailAddress=ops@example.com",
       "sha256WithRSAEncryption"},
      {"record without common name or e-mail", 1, true, "", "",
       "subject=/C=CN/ST=Guangdong/L=Shenzhen/O=Example Org/OU=Terminals/emailAddress=mt@localhost",
       "sha256WithRSAEncryption"},
      {"no record", 1, false, "", "",
       "subject=/C=CN/ST=Zhejiang/L=Hangzhou/O=QuorVan/OU=VideoConference/emailAddress=mt@localhost",
       "sha256WithRSAEncryption"},
      {"sm2 key", 2, true, "term-sm2", "ops@example.com",
       "subject=/C=CN/ST=Guangdong/L=Shenzhen/O=Example Org/OU=Terminals/CN=term-sm2/emailAddress=ops@example.com",
       "SM2-with-SM3"},
  };
  for (const CertRequestRow& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(ZrtSecGenerateKeyPair(row.keyType), 0) << Logs();
    const TSecDistinctName subject = CertTestSubject(row.cn, row.email);
    char buffer[8192];
    int32_t length = sizeof buffer;
    ASSERT_EQ(ZrtSecCreateCertificateRequest(row.withSubject ? &subject : nullptr, buffer, &length), 0) << Logs();
    ASSERT_GT(length, 0);
    EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(length));
    std::string sigAlg;
    EXPECT_EQ(CertTestCheckRequest(Dir(), std::string(buffer, length), &sigAlg), row.subject);
    EXPECT_EQ(sigAlg, row.sigAlg);
    EXPECT_TRUE(Logged(zrtsec_internal::kSecLogInfo, "Create certificate request OK"));
  }
}

// The PEM must be shorter than the capacity: exactly as long fails with
// length 0, one byte more succeeds.
TEST_F(CertRequestTest, CapacityEqualToPemLength) {
  ASSERT_EQ(ZrtSecGenerateKeyPair(1), 0);
  const TSecDistinctName subject = CertTestSubject("term-01", "ops@example.com");
  char buffer[8192];
  int32_t length = sizeof buffer;
  ASSERT_EQ(ZrtSecCreateCertificateRequest(&subject, buffer, &length), 0);
  const int32_t pemLength = length;
  length = pemLength;
  EXPECT_EQ(ZrtSecCreateCertificateRequest(&subject, buffer, &length), 0x801000b);
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(LoggedError("[801000b]buf len for cert req no enough"));
  length = pemLength + 1;
  EXPECT_EQ(ZrtSecCreateCertificateRequest(&subject, buffer, &length), 0);
  EXPECT_EQ(length, pemLength);
}

TEST_F(CertRequestTest, NoKeyFile) {
  char buffer[8192];
  int32_t length = sizeof buffer;
  EXPECT_EQ(ZrtSecCreateCertificateRequest(nullptr, buffer, &length), 0x8010017);
  EXPECT_TRUE(LoggedError("[8010017]BIO_new_file: private key fail, reason: "));
  ASSERT_TRUE(WriteFileText(KeyFile(), "garbage"));
  EXPECT_EQ(ZrtSecCreateCertificateRequest(nullptr, buffer, &length), 0x8010017);
  EXPECT_TRUE(LoggedError("[8010017]PEM_read_bio_PrivateKey: private key fail, reason: "));
}

// ---- self-signed ---------------------------------------------------------------------------------

using CertSelfSignTest = SecCertFixture;

TEST_F(CertSelfSignTest, MadeCheckedAndImported) {
  struct Row {
    const char* name;
    int32_t keyType;
    const char* cn;
    const char* subjectLine;
    const char* sigAlg;
  };
  const Row rows[] = {
      {"rsa", 1, "term-01", "Subject: C = CN, ST = Guangdong, L = Shenzhen, O = Example Org, OU = Terminals, CN = term-01",
       "sha256WithRSAEncryption"},
      {"sm2, default host name", 2, "",
       "Subject: C = CN, ST = Guangdong, L = Shenzhen, O = Example Org, OU = Terminals, CN = localhost", "SM2-with-SM3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(ZrtSecGenerateKeyPair(row.keyType), 0);
    const TSecDistinctName subject = CertTestSubject(row.cn, "ops@example.com");
    TSecCertValidity validity{};
    zrtsec_internal::SecCopy(validity.not_before, "20240101000000Z");
    zrtsec_internal::SecCopy(validity.not_after, "20340101000000Z");
    char buffer[8192];
    int32_t length = sizeof buffer;
    ASSERT_EQ(ZrtSecCreateSelfSignCertificate(&subject, &validity, buffer, &length), 0) << Logs();
    const std::string pem(buffer, length);
    EXPECT_EQ(ReadFileText(CertFile()), pem);  // imported as the device certificate
    EXPECT_TRUE(Logged(zrtsec_internal::kSecLogInfo, "Create certificate OK"));
    EXPECT_TRUE(Logged(zrtsec_internal::kSecLogInfo, "Import device certificate OK"));

    std::string text;
    ASSERT_TRUE(Openssl({"x509", "-in", CertFile(), "-noout", "-text"}, &text)) << text;
    EXPECT_NE(text.find("Version: 1 (0x0)"), std::string::npos) << text;
    EXPECT_NE(text.find("Serial Number: 9527 (0x2537)"), std::string::npos) << text;
    EXPECT_NE(text.find(row.subjectLine), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("Issuer: ") + (row.subjectLine + 9)), std::string::npos) << text;
    EXPECT_NE(text.find("Not Before: Jan  1 00:00:00 2024 GMT"), std::string::npos) << text;
    EXPECT_NE(text.find("Not After : Jan  1 00:00:00 2034 GMT"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("Signature Algorithm: ") + row.sigAlg), std::string::npos) << text;
    EXPECT_EQ(text.find("emailAddress"), std::string::npos);
    std::string verify;
    EXPECT_TRUE(Openssl({"verify", "-CAfile", CertFile(), CertFile()}, &verify)) << verify;
  }
}

TEST_F(CertSelfSignTest, Refusals) {
  const TSecDistinctName subject = CertTestSubject("x", "");
  TSecCertValidity validity{};
  zrtsec_internal::SecCopy(validity.not_before, "20240101000000Z");
  zrtsec_internal::SecCopy(validity.not_after, "20340101000000Z");
  char buffer[8192];
  int32_t length = sizeof buffer;
  EXPECT_EQ(ZrtSecCreateSelfSignCertificate(nullptr, &validity, buffer, &length), 0x801006b);
  EXPECT_EQ(ZrtSecCreateSelfSignCertificate(&subject, nullptr, buffer, &length), 0x801006b);
  EXPECT_EQ(ZrtSecCreateSelfSignCertificate(&subject, &validity, nullptr, &length), 0x801006b);
  EXPECT_TRUE(LoggedError("[801006b]ZrtSecCreateSelfSignCertificate: invalid param"));

  ASSERT_EQ(ZrtSecGenerateKeyPair(1), 0);
  TSecCertValidity bad = validity;
  zrtsec_internal::SecCopy(bad.not_after, "next year");
  EXPECT_EQ(ZrtSecCreateSelfSignCertificate(&subject, &bad, buffer, &length), 0x801006c);
  EXPECT_TRUE(LoggedError("[801006c]X509_set validity fail, reason: "));

  length = 100;
  EXPECT_EQ(ZrtSecCreateSelfSignCertificate(&subject, &validity, buffer, &length), 0x801000b);
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(LoggedError("[801000b]buf len for cert no enough"));
  EXPECT_FALSE(std::ifstream(CertFile()).good());  // nothing imported
}

}  // namespace
}  // namespace sectest
