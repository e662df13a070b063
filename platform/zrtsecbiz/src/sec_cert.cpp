// Certificates of the device: reading the forms users hand in (PEM, DER,
// Base64 of DER, PKCS#12), parsing them into TSecCertInfo, certificate
// requests and self-signed certificates.

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "sec_certkey.h"
#include "sec_internal.h"

namespace zrtsec_internal {

namespace {

// Deployment values of the request and self-signed subjects.
constexpr const char kCertDefaultCountry[] = "CN";
constexpr const char kCertDefaultProvince[] = "Zhejiang";
constexpr const char kCertDefaultLocality[] = "Hangzhou";
constexpr const char kCertDefaultOrganization[] = "QuorVan";
constexpr const char kCertDefaultUnit[] = "VideoConference";
constexpr const char kCertDefaultEmail[] = "mt@localhost";
constexpr const char kCertDefaultHostName[] = "localhost";
constexpr long kCertSelfSignSerial = 9527;

// The eight attributes of TSecDistinctName, in its order.
constexpr size_t kCertNameFieldSize = sizeof(TSecDistinctName::country_name);
constexpr int kCertNameNids[8] = {NID_countryName,      NID_stateOrProvinceName, NID_localityName,
                                  NID_organizationName, NID_organizationalUnitName, NID_commonName,
                                  NID_serialNumber,     NID_pkcs9_emailAddress};

char* CertNameSlot(TSecDistinctName* name, size_t index) {
  char* slots[8] = {name->country_name,      name->state_or_province_name, name->locality_name,
                    name->organization_name, name->organization_unit_name, name->common_name,
                    name->serial_number,     name->email_address};
  return slots[index];
}

const char* CertNameText(const TSecDistinctName& name, size_t index) {
  return CertNameSlot(const_cast<TSecDistinctName*>(&name), index);
}

// A field's text up to its NUL (fields may be full).
std::string CertField(const char* field) { return std::string(field, strnlen(field, kCertNameFieldSize)); }

// Fills the eight attributes read by NID; a missing one stays empty.
void CertReadName(const X509_NAME* x509Name, TSecDistinctName* out) {
  for (size_t i = 0; i < 8; ++i) {
    char* slot = CertNameSlot(out, i);
    std::memset(slot, 0, kCertNameFieldSize);
    if (X509_NAME_get_text_by_NID(x509Name, kCertNameNids[i], slot, static_cast<int>(kCertNameFieldSize)) < 0) {
      std::memset(slot, 0, kCertNameFieldSize);
    }
  }
  ERR_clear_error();  // missing attributes leave entries on the queue
}

// Adds an attribute unless its value is empty (the TLS library refuses
// empty values); country names go in as ASCII, the rest as UTF-8.
void CertAddEntry(X509_NAME* name, int nid, const std::string& value) {
  if (value.empty()) return;
  const int type = nid == NID_countryName ? MBSTRING_ASC : MBSTRING_UTF8;
  if (X509_NAME_add_entry_by_NID(name, nid, type, reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1,
                                 0) != 1) {
    ERR_clear_error();  // a value the attribute's type does not take is left out as well
  }
}

// ASN.1 time as GeneralizedTime YYYYMMDDHHMMSSZ (UTCTime years read as
// 1950-2049).
bool CertTimeText(const ASN1_TIME* t, char* out, size_t size) {
  struct tm tm {};
  if (t == nullptr || ASN1_TIME_to_tm(t, &tm) != 1) return false;
  std::snprintf(out, size, "%04d%02d%02d%02d%02d%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
  return true;
}

// The public-key text: "ECC", "RSA-%d", "DSA-%d", "DH" or "UNKNOWN".
void CertPubkeyText(const EVP_PKEY* key, char* out, size_t size) {
  const int base = EVP_PKEY_get_base_id(key);
  if (SecIsEcKey(key)) {
    SecCopy(out, size, "ECC");
  } else if (base == EVP_PKEY_RSA) {
    std::snprintf(out, size, "RSA-%d", EVP_PKEY_get_bits(key));
  } else if (base == EVP_PKEY_DSA) {
    std::snprintf(out, size, "DSA-%d", EVP_PKEY_get_bits(key));
  } else if (base == EVP_PKEY_DH || base == EVP_PKEY_DHX) {
    SecCopy(out, size, "DH");
  } else {
    SecCopy(out, size, "UNKNOWN");
  }
}

// Fills the record from a certificate (all but the format).
int32_t CertFillInfo(X509* cert, TSecCertInfo* info) {
  info->version = static_cast<int32_t>(X509_get_version(cert));

  SecBio serialBio(BIO_new(BIO_s_mem()));
  if (!serialBio || i2a_ASN1_INTEGER(serialBio.get(), X509_get0_serialNumber(cert)) <= 0) {
    return SecFail(ZRTSEC_ERR_CERT_ITEM, "[%07x]ZrtSecParseCertificate->i2a_ASN1_INTEGER: X509_get0_serialNumber, reason: %s",
                   ZRTSEC_ERR_CERT_ITEM, SecSslReason());
  }
  const int got = BIO_read(serialBio.get(), info->serial_number, sizeof info->serial_number - 1);
  info->serial_number[got > 0 ? got : 0] = '\0';

  const int sigNid = X509_get_signature_nid(cert);
  const char* sigName = sigNid == NID_undef ? nullptr : OBJ_nid2sn(sigNid);
  if (sigName == nullptr) {
    return SecFail(ZRTSEC_ERR_CERT_ITEM, "[%07x]ZrtSecParseCertificate->X509_get_signature_nid, reason: %s",
                   ZRTSEC_ERR_CERT_ITEM, SecSslReason());
  }
  SecCopy(info->sign_alg, sigName);

  const X509_NAME* issuer = X509_get_issuer_name(cert);
  if (issuer == nullptr) {
    return SecFail(ZRTSEC_ERR_CERT_ITEM, "[%07x]ZrtSecParseCertificate->X509_get_issuer_name, reason: %s",
                   ZRTSEC_ERR_CERT_ITEM, SecSslReason());
  }
  CertReadName(issuer, &info->issuer);
  const X509_NAME* subject = X509_get_subject_name(cert);
  if (subject == nullptr) {
    return SecFail(ZRTSEC_ERR_CERT_ITEM, "[%07x]ZrtSecParseCertificate->X509_get_subject_name, reason: %s",
                   ZRTSEC_ERR_CERT_ITEM, SecSslReason());
  }
  CertReadName(subject, &info->subject);

  if (!CertTimeText(X509_get0_notBefore(cert), info->not_before, sizeof info->not_before)) info->not_before[0] = 0;
  if (!CertTimeText(X509_get0_notAfter(cert), info->not_after, sizeof info->not_after)) info->not_after[0] = 0;

  const EVP_PKEY* key = X509_get0_pubkey(cert);
  if (key == nullptr) {
    return SecFail(ZRTSEC_ERR_CERT_ITEM, "[%07x]ZrtSecParseCertificate->X509_get_pubkey, reason: %s",
                   ZRTSEC_ERR_CERT_ITEM, SecSslReason());
  }
  CertPubkeyText(key, info->pubkey_alg, sizeof info->pubkey_alg);

  unsigned int mdLength = 0;
  unsigned char md[EVP_MAX_MD_SIZE];
  if (X509_digest(cert, EVP_sha1(), md, &mdLength) != 1 || mdLength != sizeof info->fingerprint) {
    return SecFail(ZRTSEC_ERR_CERT_ITEM, "[%07x]ZrtSecParseCertificate->X509_digest, reason: %s", ZRTSEC_ERR_CERT_ITEM,
                   SecSslReason());
  }
  std::memcpy(info->fingerprint, md, sizeof info->fingerprint);
  return ZRTSEC_OK;
}

// The private key of requests and self-signed certificates: the exported
// sign key in secure-key mode, the configured key file in file mode.
int32_t CertSigningKey(SecPkey* out) {
  TSecState& state = SecState();
  if (state.seckey_mode) {
    EVP_PKEY* key = nullptr;
    const int32_t rc = ExportPrivateKeyFromSeckey(nullptr, nullptr, 1, &key);
    if (rc != ZRTSEC_OK) return rc;
    if (key == nullptr) {
      return SecFail(ZRTSEC_ERR_KEY_READ, "[%07x]PEM_read_bio_PrivateKey: private key fail, reason: %s",
                     ZRTSEC_ERR_KEY_READ, SecSslReason());
    }
    out->reset(key);
    return ZRTSEC_OK;
  }
  SecBio bio(BIO_new_file(state.Current().tls_private_key_file, "r"));
  if (!bio) {
    return SecFail(ZRTSEC_ERR_KEY_READ, "[%07x]BIO_new_file: private key fail, reason: %s", ZRTSEC_ERR_KEY_READ,
                   SecSslReason());
  }
  out->reset(SecReadPemKey(bio.get(), SecKeyPassword()));
  if (!*out) {
    return SecFail(ZRTSEC_ERR_KEY_READ, "[%07x]PEM_read_bio_PrivateKey: private key fail, reason: %s",
                   ZRTSEC_ERR_KEY_READ, SecSslReason());
  }
  return ZRTSEC_OK;
}

const EVP_MD* CertDigestFor(const EVP_PKEY* key) { return SecIsEcKey(key) ? EVP_sm3() : EVP_sha256(); }

// A memory BIO's bytes.
std::string CertBioText(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

}  // namespace

// ---- shared helpers --------------------------------------------------------------------

int32_t SecRunOpChecks(const SecOpChecks& checks) {
  TSecState& state = SecState();
  if (!state.seckey_mode) {
    if (state.key_zone != 1) {
      return SecFail(ZRTSEC_ERR_FILE_KEY_ZONE, checks.fileZone, ZRTSEC_ERR_FILE_KEY_ZONE,
                     static_cast<int>(state.key_zone));
    }
    return ZRTSEC_OK;
  }
  if (checks.engine != nullptr && state.key_engine == nullptr) {
    return SecFail(ZRTSEC_ERR_SECKEY_ENGINE, checks.engine, ZRTSEC_ERR_SECKEY_ENGINE);
  }
  if (!state.key_open) return SecFail(ZRTSEC_ERR_SECKEY_OPEN, checks.notOpen, ZRTSEC_ERR_SECKEY_OPEN);
  return ZRTSEC_OK;
}

bool SecIsBase64Data(const uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const uint8_t c = data[i];
    const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '+' ||
                    c == '/' || c == '=' || c == '\r' || c == '\n';
    if (!ok) return false;
  }
  return true;
}

bool SecDecodeBase64(const uint8_t* data, size_t length, std::string* out) {
  // EVP_DecodeBlock takes one run of Base64: the line breaks go first.
  std::string text;
  text.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    if (data[i] != '\r' && data[i] != '\n') text.push_back(static_cast<char>(data[i]));
  }
  out->assign(text.size() / 4 * 3 + 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out->data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) {
    out->clear();
    return false;
  }
  // The block decoder counts the padding as zero bytes; they go.
  size_t pad = 0;
  if (!text.empty() && text.back() == '=') pad = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
  out->resize(static_cast<size_t>(n) - std::min(pad, static_cast<size_t>(n)));
  return true;
}

int SecPemPasswordCb(char* buffer, int size, int rwflag, void* u) {
  const auto* password = static_cast<const std::string*>(u);
  if (password == nullptr || size <= 0) return 0;
  const int n = static_cast<int>(std::min(password->size(), static_cast<size_t>(size)));
  std::memcpy(buffer, password->data(), static_cast<size_t>(n));
  return n;
}

EVP_PKEY* SecReadPemKey(BIO* bio, const std::string& password) {
  std::string pw = password;
  return PEM_read_bio_PrivateKey(bio, nullptr, SecPemPasswordCb, &pw);
}

bool SecKeyToPkcs8Pem(EVP_PKEY* key, const std::string& password, std::string* pem) {
  SecBio bio(BIO_new(BIO_s_mem()));
  if (!bio) return false;
  const EVP_CIPHER* cipher = password.empty() ? nullptr : EVP_aes_256_cbc();
  std::string pw = password;
  if (PEM_write_bio_PKCS8PrivateKey(bio.get(), key, cipher, nullptr, 0, SecPemPasswordCb, &pw) != 1) return false;
  *pem = CertBioText(bio.get());
  OPENSSL_cleanse(pw.data(), pw.size());
  return !pem->empty();
}

bool SecCertToPem(X509* cert, std::string* pem) {
  SecBio bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return false;
  *pem = CertBioText(bio.get());
  return !pem->empty();
}

bool SecIsEcKey(const EVP_PKEY* key) {
  // SM2 keys the provider decoded have no legacy id (0): ask by name too.
  const int base = EVP_PKEY_get_base_id(key);
  return base == EVP_PKEY_EC || base == EVP_PKEY_SM2 || EVP_PKEY_is_a(key, "EC") || EVP_PKEY_is_a(key, "SM2");
}

// ---- reading certificate data ------------------------------------------------------------

int32_t PreprocessCertificate(const uint8_t* data, int32_t length, X509** cert, int32_t* format) {
  *cert = nullptr;
  if (data == nullptr || length < 0) length = 0;
  ERR_clear_error();
  const size_t size = static_cast<size_t>(length);
  if (SecIsBase64Data(data, size)) {
    std::string der;
    if (!SecDecodeBase64(data, size, &der)) {
      return SecFail(ZRTSEC_ERR_CERT_DATA_READ, "[%07x]Base64 decode certificate fail, reason: %s",
                     ZRTSEC_ERR_CERT_DATA_READ, SecSslReason());
    }
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (x == nullptr) {
      return SecFail(ZRTSEC_ERR_CERT_DATA_READ, "[%07x]d2i_X509: read DER certificate fail, reason: %s",
                     ZRTSEC_ERR_CERT_DATA_READ, SecSslReason());
    }
    *cert = x;
    *format = emSecCertFormatBase64;
    return ZRTSEC_OK;
  }
  const unsigned char* p = data;
  if (X509* x = d2i_X509(nullptr, &p, length); x != nullptr) {
    *cert = x;
    *format = emSecCertFormatDer;
    return ZRTSEC_OK;
  }
  ERR_clear_error();
  SecBio bio(BIO_new_mem_buf(data, length));
  if (!bio) {
    return SecFail(ZRTSEC_ERR_CERT_DATA_READ, "[%07x]BIO_new_mem_buf, reason: %s", ZRTSEC_ERR_CERT_DATA_READ,
                   SecSslReason());
  }
  std::string none;
  X509* x = PEM_read_bio_X509(bio.get(), nullptr, SecPemPasswordCb, &none);
  if (x == nullptr) {
    return SecFail(ZRTSEC_ERR_CERT_DATA_READ, "[%07x]PEM_read_bio_X509, reason: %s", ZRTSEC_ERR_CERT_DATA_READ,
                   SecSslReason());
  }
  *cert = x;
  *format = emSecCertFormatPem;
  return ZRTSEC_OK;
}

int32_t PreprocessCertWithKey(const uint8_t* data, int32_t length, const char* password, X509** cert,
                              int32_t* format, EVP_PKEY** key) {
  *cert = nullptr;
  *key = nullptr;
  if (data == nullptr || length < 0) length = 0;
  ERR_clear_error();
  const std::string pw = password != nullptr ? password : "";
  int32_t fmt = emSecCertFormatUnknown;
  std::string decoded;
  const uint8_t* bytes = data;
  size_t size = static_cast<size_t>(length);
  if (SecIsBase64Data(data, size)) {
    if (!SecDecodeBase64(data, size, &decoded)) {
      return SecFail(ZRTSEC_ERR_CERT_DATA_READ, "[%07x]PreprocessCertWithKey: Base64 decode certificate fail, reason: %s",
                     ZRTSEC_ERR_CERT_DATA_READ, SecSslReason());
    }
    bytes = reinterpret_cast<const uint8_t*>(decoded.data());
    size = decoded.size();
    fmt = emSecCertFormatBase64;
  }

  SecX509 x;
  SecPkey k;
  const unsigned char* p = bytes;
  PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(size));
  if (p12 != nullptr) {
    X509* pc = nullptr;
    EVP_PKEY* pk = nullptr;
    const int parsed = PKCS12_parse(p12, pw.c_str(), &pk, &pc, nullptr);
    PKCS12_free(p12);
    x.reset(pc);
    k.reset(pk);
    if (parsed != 1 || !x || !k) {
      return SecFail(ZRTSEC_ERR_CERT_DATA_READ, "[%07x]PKCS12_parse pfx cert fail, reason: %s",
                     ZRTSEC_ERR_CERT_DATA_READ, SecSslReason());
    }
    if (fmt != emSecCertFormatBase64) fmt = emSecCertFormatPkcs12;
  } else {
    ERR_clear_error();
    SecBio certBio(BIO_new_mem_buf(bytes, static_cast<int>(size)));
    std::string none;
    if (certBio) x.reset(PEM_read_bio_X509(certBio.get(), nullptr, SecPemPasswordCb, &none));
    if (!x) {
      return SecFail(ZRTSEC_ERR_CERT_DATA_READ, "[%07x]PEM_read_bio_X509 read cert fail, reason: %s",
                     ZRTSEC_ERR_CERT_DATA_READ, SecSslReason());
    }
    SecBio keyBio(BIO_new_mem_buf(bytes, static_cast<int>(size)));
    if (keyBio) k.reset(SecReadPemKey(keyBio.get(), pw));
    if (!k) {
      return SecFail(ZRTSEC_ERR_CERT_DATA_READ, "[%07x]PEM_read_bio_PrivateKey read key fail, reason: %s",
                     ZRTSEC_ERR_CERT_DATA_READ, SecSslReason());
    }
    if (fmt != emSecCertFormatBase64) fmt = emSecCertFormatPem;
  }
  if (X509_check_private_key(x.get(), k.get()) != 1) {
    ERR_clear_error();
    return SecFail(ZRTSEC_ERR_PUBKEY_MISMATCH, "[%07x]Public key in certificate not match private key in cert-with-key",
                   ZRTSEC_ERR_PUBKEY_MISMATCH);
  }
  *cert = x.release();
  *key = k.release();
  *format = fmt;
  return ZRTSEC_OK;
}

}  // namespace zrtsec_internal

using namespace zrtsec_internal;

// ---- parsing --------------------------------------------------------------------------------

int32_t ZrtSecParseCertificate(const uint8_t* data, int32_t length, TSecCertInfo* info) {
  if (info == nullptr) return SecFail(ZRTSEC_ERR_PARAM, "[%07x]ZrtSecParseCertificate: invalid param", ZRTSEC_ERR_PARAM);
  std::memset(info, 0, sizeof *info);
  X509* raw = nullptr;
  int32_t format = emSecCertFormatUnknown;
  int32_t rc = PreprocessCertificate(data, length, &raw, &format);
  if (rc != ZRTSEC_OK) return rc;
  SecX509 cert(raw);
  rc = CertFillInfo(cert.get(), info);
  if (rc != ZRTSEC_OK) return rc;
  info->format = format;
  return ZRTSEC_OK;
}

int32_t ZrtSecParseCertWithKey(const uint8_t* data, int32_t length, const char* password, TSecCertInfo* info) {
  if (info == nullptr) return SecFail(ZRTSEC_ERR_PARAM, "[%07x]ZrtSecParseCertWithKey: invalid param", ZRTSEC_ERR_PARAM);
  std::memset(info, 0, sizeof *info);
  X509* rawCert = nullptr;
  EVP_PKEY* rawKey = nullptr;
  int32_t format = emSecCertFormatUnknown;
  int32_t rc = PreprocessCertWithKey(data, length, password, &rawCert, &format, &rawKey);
  if (rc != ZRTSEC_OK) return rc;
  SecX509 cert(rawCert);
  SecPkey key(rawKey);
  rc = CertFillInfo(cert.get(), info);
  if (rc != ZRTSEC_OK) return rc;
  info->format = format;
  return ZRTSEC_OK;
}

// ---- certificate request ----------------------------------------------------------------------

int32_t ZrtSecCreateCertificateRequest(const TSecDistinctName* subject, char* buffer, int32_t* length) {
  static constexpr SecOpChecks kChecks = {
      "[%07x]ZrtSecCreateCertificateRequest: file-tyep key for key zone %d not supported",
      "[%07x]ZrtSecCreateCertificateRequest:SecKeyEngine not loaded",
      "[%07x]ZrtSecCreateCertificateRequest:Seckey not open. "};
  if (buffer == nullptr || length == nullptr) {
    return SecFail(ZRTSEC_ERR_PARAM, "[%07x]ZrtSecCreateCertificateRequest: invalid param", ZRTSEC_ERR_PARAM);
  }
  int32_t rc = SecRunOpChecks(kChecks);
  if (rc != ZRTSEC_OK) return rc;
  SecPkey key;
  rc = CertSigningKey(&key);
  if (rc != ZRTSEC_OK) return rc;

  std::string serial;
  if (SecState().seckey_mode) {
    char text[64] = {};
    if (ZrtSecGetKeySerialNumber(text, sizeof text) != ZRTSEC_OK) {
      SecEngine* engine = SecState().key_engine;
      return SecFail(ZRTSEC_ERR_KEY_DEVINFO, "[%07x]ENGINE_ctrl_cmd_string:GET_DEVINFO fail, reason: %s",
                     ZRTSEC_ERR_KEY_DEVINFO, engine != nullptr ? engine->LastError() : SecSslReason());
    }
    serial = SecText(text);
  }

  std::string values[8];  // C, ST, L, O, OU, CN, serial (unused), e-mail
  if (subject != nullptr) {
    for (size_t i = 0; i < 8; ++i) values[i] = CertField(CertNameText(*subject, i));
    if (values[5].empty()) values[5] = serial;
    if (values[7].empty()) values[7] = kCertDefaultEmail;
  } else {
    values[0] = kCertDefaultCountry;
    values[1] = kCertDefaultProvince;
    values[2] = kCertDefaultLocality;
    values[3] = kCertDefaultOrganization;
    values[4] = kCertDefaultUnit;
    values[5] = serial;
    values[7] = kCertDefaultEmail;
  }

  SecOwned<X509_REQ> req(X509_REQ_new());
  SecOwned<X509_NAME> name(X509_NAME_new());
  if (!req || !name) {
    return SecFail(ZRTSEC_ERR_MEMORY, "[%07x]X509_new: mem alloc fail, reason: %s", ZRTSEC_ERR_MEMORY,
                   SecSslReason());
  }
  CertAddEntry(name.get(), NID_serialNumber, serial);
  for (size_t i = 0; i < 6; ++i) CertAddEntry(name.get(), kCertNameNids[i], values[i]);
  CertAddEntry(name.get(), NID_pkcs9_emailAddress, values[7]);

  if (X509_REQ_set_version(req.get(), 0) != 1 || X509_REQ_set_subject_name(req.get(), name.get()) != 1 ||
      X509_REQ_set_pubkey(req.get(), key.get()) != 1) {
    return SecFail(ZRTSEC_ERR_REQ_PUBKEY, "[%07x]X509_REQ_set_pubkey fail, reason: %s", ZRTSEC_ERR_REQ_PUBKEY,
                   SecSslReason());
  }
  if (X509_REQ_sign(req.get(), key.get(), CertDigestFor(key.get())) <= 0) {
    return SecFail(ZRTSEC_ERR_REQ_SIGN, "[%07x]EVP Hash fail, reason: %s", ZRTSEC_ERR_REQ_SIGN, SecSslReason());
  }
  SecBio out(BIO_new(BIO_s_mem()));
  if (!out || PEM_write_bio_X509_REQ(out.get(), req.get()) != 1) {
    return SecFail(ZRTSEC_ERR_REQ_WRITE, "[%07x]PEM_write_bio_X509_REQ fail, reason: %s", ZRTSEC_ERR_REQ_WRITE,
                   SecSslReason());
  }
  const std::string pem = CertBioText(out.get());
  if (*length < 0 || pem.size() >= static_cast<size_t>(*length)) {
    *length = 0;
    return SecFail(ZRTSEC_ERR_BUFFER_SHORT, "[%07x]buf len for cert req no enough", ZRTSEC_ERR_BUFFER_SHORT);
  }
  std::memcpy(buffer, pem.data(), pem.size());
  buffer[pem.size()] = '\0';
  *length = static_cast<int32_t>(pem.size());
  SecLog(kSecLogInfo, "Create certificate request OK");
  return ZRTSEC_OK;
}

// ---- self-signed certificate ------------------------------------------------------------------

int32_t ZrtSecCreateSelfSignCertificate(const TSecDistinctName* subject, const TSecCertValidity* validity,
                                        char* buffer, int32_t* length) {
  static constexpr SecOpChecks kChecks = {
      "[%07x]ZrtSecCreateSelfSignCertificate: file-tyep key for key zone %d not supported",
      "[%07x]ZrtSecCreateSelfSignCertificate:SecKeyEngine not loaded",
      "[%07x]ZrtSecCreateSelfSignCertificate:Seckey not open. "};
  if (subject == nullptr || validity == nullptr || buffer == nullptr || length == nullptr) {
    return SecFail(ZRTSEC_ERR_PARAM, "[%07x]ZrtSecCreateSelfSignCertificate: invalid param", ZRTSEC_ERR_PARAM);
  }
  int32_t rc = SecRunOpChecks(kChecks);
  if (rc != ZRTSEC_OK) return rc;
  SecPkey key;
  rc = CertSigningKey(&key);
  if (rc != ZRTSEC_OK) return rc;

  SecX509 cert(X509_new());
  SecOwned<X509_NAME> name(X509_NAME_new());
  if (!cert || !name) {
    return SecFail(ZRTSEC_ERR_MEMORY, "[%07x]X509_new: mem alloc fail, reason: %s", ZRTSEC_ERR_MEMORY,
                   SecSslReason());
  }
  for (size_t i = 0; i < 5; ++i) CertAddEntry(name.get(), kCertNameNids[i], CertField(CertNameText(*subject, i)));
  std::string commonName = CertField(subject->common_name);
  if (commonName.empty()) commonName = kCertDefaultHostName;
  CertAddEntry(name.get(), NID_commonName, commonName);

  X509_set_version(cert.get(), 0);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), kCertSelfSignSerial);
  X509_set_subject_name(cert.get(), name.get());
  X509_set_issuer_name(cert.get(), name.get());

  const std::string notBefore(validity->not_before, strnlen(validity->not_before, sizeof validity->not_before));
  const std::string notAfter(validity->not_after, strnlen(validity->not_after, sizeof validity->not_after));
  std::unique_ptr<ASN1_TIME, void (*)(ASN1_TIME*)> before(ASN1_TIME_new(), ASN1_TIME_free);
  std::unique_ptr<ASN1_TIME, void (*)(ASN1_TIME*)> after(ASN1_TIME_new(), ASN1_TIME_free);
  if (!before || !after || ASN1_TIME_set_string_X509(before.get(), notBefore.c_str()) != 1 ||
      ASN1_TIME_set_string_X509(after.get(), notAfter.c_str()) != 1 ||
      X509_set1_notBefore(cert.get(), before.get()) != 1 || X509_set1_notAfter(cert.get(), after.get()) != 1) {
    return SecFail(ZRTSEC_ERR_CERT_VALIDITY, "[%07x]X509_set validity fail, reason: %s", ZRTSEC_ERR_CERT_VALIDITY,
                   SecSslReason());
  }
  if (X509_set_pubkey(cert.get(), key.get()) != 1) {
    return SecFail(ZRTSEC_ERR_CERT_PUBKEY, "[%07x]X509_set_pubkey fail, reason: %s", ZRTSEC_ERR_CERT_PUBKEY,
                   SecSslReason());
  }
  if (X509_sign(cert.get(), key.get(), CertDigestFor(key.get())) <= 0) {
    return SecFail(ZRTSEC_ERR_CERT_SIGN, "[%07x]X509_sign fail, reason: %s", ZRTSEC_ERR_CERT_SIGN, SecSslReason());
  }
  std::string pem;
  if (!SecCertToPem(cert.get(), &pem)) {
    return SecFail(ZRTSEC_ERR_CERT_FILE_WRITE, "[%07x]PEM_write_bio_X509 fail, reason: %s",
                   ZRTSEC_ERR_CERT_FILE_WRITE, SecSslReason());
  }
  if (*length < 0 || pem.size() >= static_cast<size_t>(*length)) {
    *length = 0;
    return SecFail(ZRTSEC_ERR_BUFFER_SHORT, "[%07x]buf len for cert no enough", ZRTSEC_ERR_BUFFER_SHORT);
  }
  std::memcpy(buffer, pem.data(), pem.size());
  buffer[pem.size()] = '\0';
  *length = static_cast<int32_t>(pem.size());
  SecLog(kSecLogInfo, "Create certificate OK");
  return ZrtSecImportDeviceCertificate(reinterpret_cast<const uint8_t*>(pem.data()), static_cast<int32_t>(pem.size()),
                                       1);
}
