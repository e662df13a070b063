// Peer verification and CRL conversion (the SecAuthn group): the CA file,
// CA directory and CRL directory settings, the conversion of a CRL to PEM,
// the check of a peer's certificate (accepted type bits, the chain against
// the CA file, revocation against the CRL files of the CA certificates, an
// application check), the log lines of the group and the texts of the
// authentication codes.
//
// A peer certificate is accepted only after the standard chain check
// against the CA file (issuer, signature, validity times). Where no
// revocation data is at hand (no CRL directory, a directory starting with
// "0", the caller's skip flag, no CRL file for any CA, a CRL of the chain
// missing) only the revocation test is left out; the chain is still
// checked, and a missing CA file or an unknown issuer refuses the peer.

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "sec_authn_internal.h"
#include "sec_internal.h"
#include "sec_ssl.h"

namespace {

// Levels of SecAuthnLog.
constexpr int32_t kAuthnLevelError = 1;
constexpr int32_t kAuthnLevelInfo = 3;

constexpr size_t kAuthnCrlDirMax = 211;              // characters kept of the CRL directory
constexpr size_t kAuthnPathArea = 256;               // the three path areas
constexpr uint32_t kAuthnInitialTypes = 0x40080000;  // bits 19 and 30
constexpr int kAuthnMaxChainDepth = 5;
constexpr size_t kAuthnSslErrorMax = 1024;

struct AuthnSettings {
  char crl_dir[kAuthnPathArea] = {};
  char ca_file[kAuthnPathArea] = {};
  char ca_path[kAuthnPathArea] = {};
  uint32_t refused_types = ~kAuthnInitialTypes;  // the complement of the accepted set
  PfSecAuthnVerify check = nullptr;
  PfSecAuthnLog sink = nullptr;
};

AuthnSettings& Authn() {
  static AuthnSettings settings;
  return settings;
}

int32_t AuthnSinkLevel(int32_t level) {
  switch (level) {
    case 1:
      return zrtsec_internal::kSecLogError;
    case 2:
      return zrtsec_internal::kSecLogWarn;
    case 3:
      return zrtsec_internal::kSecLogInfo;
    default:
      return zrtsec_internal::kSecLogDebug;
  }
}

void AuthnLogV(int32_t level, const char* format, va_list args) {
  const PfSecAuthnLog sink = Authn().sink;
  if (sink == nullptr) return;
  sink(AuthnSinkLevel(level), format, args);
}

void AuthnLogF(int32_t level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  AuthnLogV(level, format, args);
  va_end(args);
}

// One log entry: the prefix with the function and the line, then the message.
__attribute__((format(printf, 4, 5))) void AuthnLine(int32_t level, const char* function, int line, const char* format,
                                                     ...) {
  if (Authn().sink == nullptr) return;
  AuthnLogF(level, level == kAuthnLevelError ? "\n***SEC [ERROR][%s:%d]--> " : "\n***SEC [INFO][%s:%d]--> ", function,
            line);
  va_list args;
  va_start(args, format);
  AuthnLogV(level, format, args);
  va_end(args);
}

#define AUTHN_INFO(function, ...) AuthnLine(kAuthnLevelInfo, function, __LINE__, __VA_ARGS__)
#define AUTHN_ERROR(function, ...) AuthnLine(kAuthnLevelError, function, __LINE__, __VA_ARGS__)

// The texts of ZRTSEC_AUTHN_ERRORS.
struct AuthnErrorRow {
  int32_t code;
  const char* text;
};
constexpr AuthnErrorRow kAuthnErrorTexts[] = {
#define AUTHN_ERROR_ROW(name, number, text) {name, text},
    ZRTSEC_AUTHN_ERRORS(AUTHN_ERROR_ROW)
#undef AUTHN_ERROR_ROW
};
constexpr int32_t kAuthnFirstCode = kZrtSecErrorBase + 0x200;
constexpr int32_t kAuthnLastCode = kZrtSecErrorBase + 0x262;

// Outcome of one run of the standard verification.
enum class AuthnVerdict { kOk, kFailed, kSetupFailed };

// Verifies `cert` against the trusted CA certificates, with every
// certificate of the chain checked against its issuer's CRL when `crls`
// is given (CheckCRL). The verification error is stored in *error.
AuthnVerdict AuthnRunVerify(X509* cert, STACK_OF(X509) * cas, STACK_OF(X509_CRL) * crls, int* error) {
  *error = X509_V_OK;
  zrtsec_internal::SecOwned<X509_STORE> store(X509_STORE_new());
  if (store == nullptr) {
    SEC_SSL_ERROR("X509_STORE_new failed\n");
    return AuthnVerdict::kSetupFailed;
  }
  zrtsec_internal::SecOwned<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
  if (ctx == nullptr || X509_STORE_CTX_init(ctx.get(), store.get(), cert, nullptr) != 1) {
    SEC_SSL_ERROR("X509_STORE_CTX_init failed\n");
    return AuthnVerdict::kSetupFailed;
  }
  X509_VERIFY_PARAM* param = X509_VERIFY_PARAM_new();
  if (param == nullptr) {
    SEC_SSL_ERROR("X509_VERIFY_PARAM_new failed\n");
    return AuthnVerdict::kSetupFailed;
  }
  if (crls != nullptr) X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL);
  X509_VERIFY_PARAM_set_depth(param, kAuthnMaxChainDepth);
  if (crls != nullptr) X509_STORE_CTX_set0_crls(ctx.get(), crls);
  X509_STORE_CTX_set0_trusted_stack(ctx.get(), cas);
  X509_STORE_CTX_set0_param(ctx.get(), param);  // the context owns it now
  const int verified = X509_verify_cert(ctx.get());
  if (verified == 1) return AuthnVerdict::kOk;
  *error = X509_STORE_CTX_get_error(ctx.get());
  if (*error == X509_V_OK) *error = X509_V_ERR_UNSPECIFIED;
  return AuthnVerdict::kFailed;
}

// The standard chain check alone, for the cases without revocation data.
bool AuthnChainOnly(X509* cert, STACK_OF(X509) * cas) {
  int error = X509_V_OK;
  const AuthnVerdict verdict = AuthnRunVerify(cert, cas, nullptr, &error);
  if (verdict == AuthnVerdict::kFailed)
    SEC_SSL_ERROR("X509_verify_cert failed %s \n", X509_verify_cert_error_string(error));
  return verdict == AuthnVerdict::kOk;
}

// Adds the CRLs of every CA certificate's CRL file to *crls (LoadCRLs).
void AuthnLoadCrls(STACK_OF(X509) * cas, STACK_OF(X509_CRL) * *crls) {
  const AuthnSettings& settings = Authn();
  for (int i = 0; i < sk_X509_num(cas); ++i) {
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int digest_length = 0;
    if (X509_digest(sk_X509_value(cas, i), EVP_sha1(), digest, &digest_length) != 1 || digest_length != 20) {
      ERR_clear_error();
      continue;
    }
    const std::string path = SecAuthnCrlFilePath(settings.crl_dir, digest);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
      AUTHN_INFO("LoadCRLs", "CRL file (%s) is not exist, ignore it\n", path.c_str());
      continue;
    }
    (void)LoadCertsAndCrls(path.c_str(), nullptr, crls);  // a file that yields none is skipped (logged)
  }
}

// The chain and, unless `revocation` is false, the revocation of every
// certificate of it (SecAuthnVerifyCRL). 1 accepted, 0 refused.
int32_t AuthnVerifyCrl(const uint8_t* data, int32_t length, bool revocation) {
  const AuthnSettings& settings = Authn();
  if (revocation && settings.crl_dir[0] == '\0') {
    AUTHN_ERROR("SecAuthnVerifyCRL", "SecAuthnVerifyCRL: crl is null\n");
    revocation = false;
  }
  zrtsec_internal::SecBio bio(BIO_new_mem_buf(data, length));
  zrtsec_internal::SecOwned<X509> cert(
      bio == nullptr ? nullptr : PEM_read_bio_X509(bio.get(), nullptr, zrtsec_internal::SecNoPasswordCb, nullptr));
  if (cert == nullptr) {
    SEC_SSL_ERROR("convert input cert failed\n");
    AUTHN_ERROR("SecAuthnVerifyCRL", "SecAuthnVerifyCRL: read cert failed\n");
    return 0;
  }
  STACK_OF(X509)* ca_list = nullptr;
  const int loaded = LoadCertsAndCrls(settings.ca_file, &ca_list, nullptr);
  zrtsec_internal::SecOwned<STACK_OF(X509)> cas(ca_list);
  if (loaded != 1) {
    AUTHN_ERROR("SecAuthnVerifyCRL", "SecAuthnVerifyCRL: load cafile (%s) failed\n", settings.ca_file);
    return 0;
  }
  if (!revocation) return AuthnChainOnly(cert.get(), cas.get()) ? 1 : 0;

  STACK_OF(X509_CRL)* crl_list = nullptr;
  AuthnLoadCrls(cas.get(), &crl_list);
  zrtsec_internal::SecOwned<STACK_OF(X509_CRL)> crls(crl_list);
  if (crls == nullptr || sk_X509_CRL_num(crls.get()) == 0) {
    if (!AuthnChainOnly(cert.get(), cas.get())) return 0;
    AUTHN_INFO("SecAuthnVerifyCRL", "SecAuthnVerifyCRL: CheckCRL OK\n");
    return 1;
  }
  int error = X509_V_OK;
  switch (AuthnRunVerify(cert.get(), cas.get(), crls.get(), &error)) {
    case AuthnVerdict::kSetupFailed:
      return 0;
    case AuthnVerdict::kOk:
      AUTHN_INFO("CheckCRL", "SecAuthnVerifyCRL: CheckCRL OK\n");
      return 1;
    case AuthnVerdict::kFailed:
      break;
  }
  if (error == X509_V_ERR_UNABLE_TO_GET_CRL) {
    // No CRL for some certificate of the chain: its revocation cannot be
    // told, but the rest of the chain check (stopped at that error) still
    // has to pass.
    AUTHN_INFO("CheckCRL", "X509_verify_cert (%s), ignore\n", X509_verify_cert_error_string(error));
    if (!AuthnChainOnly(cert.get(), cas.get())) return 0;
    AUTHN_INFO("CheckCRL", "SecAuthnVerifyCRL: CheckCRL OK\n");
    return 1;
  }
  SEC_SSL_ERROR("X509_verify_cert failed %s \n", X509_verify_cert_error_string(error));
  return 0;
}

}  // namespace

// ---- shared with the library ---------------------------------------------------------

void SEC_SSL_ERROR(const char* format, ...) {
  char text[kAuthnSslErrorMax];
  va_list args;
  va_start(args, format);
  int used = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  size_t n = used < 0 ? 0 : std::min(static_cast<size_t>(used), sizeof text - 1);
  auto append = [&](const char* piece) {
    const size_t room = sizeof text - 1 - n;
    const size_t take = std::min(room, std::strlen(piece));
    std::memcpy(text + n, piece, take);
    n += take;
    text[n] = '\0';
  };
  append(" (SSL:");
  const char* error_data = nullptr;
  int flags = 0;
  unsigned long error;
  while ((error = ERR_get_error_all(nullptr, nullptr, nullptr, &error_data, &flags)) != 0) {
    char error_text[256];
    ERR_error_string_n(error, error_text, sizeof error_text);
    append(" ");
    append(error_text);
    if ((flags & ERR_TXT_STRING) != 0 && error_data != nullptr && error_data[0] != '\0') {
      append(":");
      append(error_data);
    }
  }
  AUTHN_ERROR("SEC_SSL_ERROR", "%s)\n", text);
}

int LoadCertsAndCrls(const char* path, STACK_OF(X509) * *certs, STACK_OF(X509_CRL) * *crls) {
  zrtsec_internal::SecBio bio(BIO_new_file(path, "r"));
  if (bio == nullptr) {
    SEC_SSL_ERROR("BIO_new_file failed %s\n", path);
    return 0;
  }
  STACK_OF(X509_INFO)* items = PEM_X509_INFO_read_bio(bio.get(), nullptr, zrtsec_internal::SecNoPasswordCb, nullptr);
  bool extended = true;
  if (certs != nullptr && *certs == nullptr && (*certs = sk_X509_new_null()) == nullptr) extended = false;
  if (crls != nullptr && *crls == nullptr && (*crls = sk_X509_CRL_new_null()) == nullptr) extended = false;
  for (int i = 0; extended && i < sk_X509_INFO_num(items); ++i) {
    X509_INFO* item = sk_X509_INFO_value(items, i);
    if (certs != nullptr && item->x509 != nullptr) {
      if (sk_X509_push(*certs, item->x509) == 0)
        extended = false;
      else
        item->x509 = nullptr;
    }
    if (crls != nullptr && item->crl != nullptr) {
      if (sk_X509_CRL_push(*crls, item->crl) == 0)
        extended = false;
      else
        item->crl = nullptr;
    }
  }
  sk_X509_INFO_pop_free(items, X509_INFO_free);
  const bool have = (certs != nullptr && *certs != nullptr && sk_X509_num(*certs) > 0) ||
                    (crls != nullptr && *crls != nullptr && sk_X509_CRL_num(*crls) > 0);
  if (extended && have) return 1;
  SEC_SSL_ERROR("unable to load %s (%s)\n", certs != nullptr ? "certificates" : "CRLs", path);
  return 0;
}

std::string SecAuthnCrlFilePath(const char* dir, const uint8_t digest[20]) {
  std::string path = dir == nullptr ? "" : dir;
  if (path.empty() || path.back() != '/') path += '/';
  return path + zrtsec_internal::SecHex(digest, 20) + ".crl";
}

// ---- the group's functions -----------------------------------------------------------

int32_t SecAuthnSetCertConfig(const char* caFile, const char* caPath, const char* crlPath) {
  AuthnSettings& settings = Authn();
  // A CA path must fit its area with its terminator; a longer one is
  // refused rather than stored cut or unterminated.
  const bool too_long = (caFile != nullptr && std::strlen(caFile) >= kAuthnPathArea) ||
                        (caPath != nullptr && std::strlen(caPath) >= kAuthnPathArea);
  if ((caFile == nullptr && caPath == nullptr) || crlPath == nullptr || too_long) {
    AUTHN_ERROR("SecAuthnSetCertConfig", "SecAuthnSetCertConfig invalid argument\n");
    return SEC_AUTHN_CRL_PARAM;
  }
  const size_t crl_length = strnlen(crlPath, kAuthnCrlDirMax);
  std::memset(settings.crl_dir, 0, sizeof settings.crl_dir);
  std::memcpy(settings.crl_dir, crlPath, crl_length);
  if (caFile != nullptr) zrtsec_internal::SecCopy(settings.ca_file, caFile);
  if (caPath != nullptr) zrtsec_internal::SecCopy(settings.ca_path, caPath);
  AUTHN_INFO("SecAuthnSetCertConfig", "CRL_PATH: (%s)\nCAFile: (%s)\nCAPath: (%s)\n", settings.crl_dir,
             settings.ca_file, settings.ca_path);
  return 0;
}

int32_t SecAuthnTransformCRLFile(const uint8_t* input, int32_t inputLength, uint8_t* output, int32_t* length) {
  int32_t start = 0;
  if (input != nullptr && inputLength > 0) {
    while (start < inputLength &&
           (input[start] == '\t' || input[start] == '\n' || input[start] == '\r' || input[start] == ' ')) {
      ++start;
    }
  }
  if (input == nullptr || inputLength <= 0 || length == nullptr || start == inputLength) {
    AUTHN_ERROR("SecAuthnTransformCRLFile", "invalid argument\n");
    return SEC_AUTHN_CRL_PARAM;
  }
  const uint8_t* data = input + start;
  const int32_t size = inputLength - start;
  X509_CRL* crl = nullptr;
  if (data[0] == 'M') {
    // Base64 of the DER form on one line.
    zrtsec_internal::SecBio b64(BIO_new(BIO_f_base64()));
    BIO* mem = BIO_new_mem_buf(data, size);
    if (b64 != nullptr && mem != nullptr) {
      BIO_set_flags(b64.get(), BIO_FLAGS_BASE64_NO_NL);
      BIO_push(b64.get(), mem);
      mem = nullptr;
      crl = d2i_X509_CRL_bio(b64.get(), nullptr);
    }
    BIO_free(mem);
  } else if (data[0] == '-') {
    zrtsec_internal::SecBio mem(BIO_new_mem_buf(data, size));
    if (mem != nullptr) crl = PEM_read_bio_X509_CRL(mem.get(), nullptr, zrtsec_internal::SecNoPasswordCb, nullptr);
  } else {
    const unsigned char* p = data;
    crl = d2i_X509_CRL(nullptr, &p, size);
  }
  zrtsec_internal::SecBio pem(crl == nullptr ? nullptr : BIO_new(BIO_s_mem()));
  const bool written = pem != nullptr && PEM_write_bio_X509_CRL(pem.get(), crl) == 1;
  X509_CRL_free(crl);
  char* text = nullptr;
  const long pem_length = written ? BIO_get_mem_data(pem.get(), &text) : 0;
  if (!written || pem_length <= 0 || pem_length > INT32_MAX) {
    SEC_SSL_ERROR("ssl lib error\n");
    return SEC_AUTHN_CRL_SSL;
  }
  if (output != nullptr) {
    if (*length < pem_length) return SEC_AUTHN_CRL_BUFFER;
    std::memcpy(output, text, static_cast<size_t>(pem_length));
  }
  *length = static_cast<int32_t>(pem_length);
  return 0;
}

int32_t SecAuthnSetAllowedTypes(uint32_t types) {
  Authn().refused_types = ~types;
  return 0;
}

int32_t SecAuthnSetVerifyCallback(PfSecAuthnVerify check) {
  Authn().check = check;
  return 0;
}

int32_t SecAuthnVerifyPeerCert(int32_t skip, uint32_t types, const uint8_t* cert, int32_t length) {
  const AuthnSettings& settings = Authn();
  int32_t result = (types & settings.refused_types) == 0 ? 1 : 0;
  if (result != 0) {
    if (cert == nullptr || length <= 0) {
      // Nothing to check is nothing to accept.
      AUTHN_ERROR("SecAuthnVerifyPeerCert", "SecAuthnVerifyPeerCert: no certificate\n");
      result = 0;
    } else {
      // A CRL directory starting with "0", or the caller's skip flag, turns
      // off the revocation test only.
      const bool revocation = settings.crl_dir[0] != '0' && skip == 0;
      result = AuthnVerifyCrl(cert, length, revocation);
    }
  }
  if (result != 0 && settings.check != nullptr) result = settings.check(cert, length);
  AUTHN_INFO("SecAuthnVerifyPeerCert", "SecAuthnVerifyPeerCert: result(1: success)(%d)\n", result);
  return result;
}

const char* SecAuthnGetErrorText(int32_t code) {
  for (const AuthnErrorRow& row : kAuthnErrorTexts) {
    if (row.code == code) return row.text;
  }
  if (code >= kAuthnFirstCode && code <= kAuthnLastCode) return SEC_AUTHN_TEXT_UNRECORDED;
  return SEC_AUTHN_TEXT_OUT_OF_RANGE;
}

int32_t SecAuthnSetLogCallback(PfSecAuthnLog sink) {
  Authn().sink = sink;
  return 0;
}

void SecAuthnLog(int32_t level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  AuthnLogV(level, format, args);
  va_end(args);
}

// ---- the library's entry points ------------------------------------------------------

#undef AUTHN_INFO
#undef AUTHN_ERROR

int32_t ZrtSecSetAllowedPeerTypes(uint32_t types) { return SecAuthnSetAllowedTypes(types); }

int32_t ZrtSecVerifyPeerCert(int32_t skip, uint32_t types, const uint8_t* cert, int32_t length) {
  return SecAuthnVerifyPeerCert(skip, types, cert, length);
}
