// The suite records of GMSSL 1.1 and QKN, their look-ups, and the fetching
// of their algorithms.

#include <openssl/evp.h>

#include <cstring>

#include "gmtls/errors.h"
#include "gmtls/qt_objects.h"
#include "gmtls/suites.h"

namespace gmtls {

namespace gmtls_suites_table {

// Holds the fixed suite tables and answers look-ups by id, wire bytes or version. The rows are
// constants, so the pointers handed out stay valid for the whole run and are never freed. A row
// names its algorithms by flag words, which are turned into libcrypto names and fetched on demand;
// OfferedSuites uses such a fetch to drop the suites whose algorithms this library context cannot
// supply. Fetched ciphers and digests, unlike the rows, belong to the caller.
constexpr uint32_t kQknStrength = SSL_HIGH | SSL_NOT_DEFAULT;

// The GMSSL table, in its order (gmssl_get_cipher indexes it from the end).
const CipherSuite kGmsslSuites[] = {
    {1, "ECDHE-SM4-SM3", "GMSSL_ECDHE_SM4_SM3", GMSSL_CK_ECDHE_SM4_SM3, SSL_kECDHE, SSL_aSM2, SSL_SM4, SSL_SM3,
     GMSSL1_1_VERSION, GMSSL1_1_VERSION, kVersionDtls1Bad, kVersionDtls1_2, SSL_HIGH, kAlgWordSm3, 128, 128},
    {1, "ECC-SM4-SM3", "GMSSL_ECC_SM4_SM3", GMSSL_CK_ECC_SM4_SM3, SSL_kSM2, SSL_aSM2, SSL_SM4, SSL_SM3,
     GMSSL1_1_VERSION, GMSSL1_1_VERSION, kVersionDtls1Bad, kVersionDtls1_2, SSL_HIGH, kAlgWordSm3, 128, 128},
};

// Every row carries SSL_NOT_DEFAULT through kQknStrength, so OfferedSuites returns none of them
// unless its caller asks for such suites. Row order is the order in which they are offered.
const CipherSuite kQknSuites[] = {
    {1, "QKN-RSA-AES256-SHA256", "TLS_QKN_RSA_WITH_AES_256_CBC_SHA256", QKN_CK_RSA_AES256_SHA256, SSL_kQKN,
     SSL_aRSA, SSL_AES256, SSL_SHA256, kVersionTls1_2, kVersionTls1_2, kVersionDtls1_2, kVersionDtls1_2,
     kQknStrength, kAlgWordSha256, 256, 256},
    {1, "QKN-SM2-SM4-SM3", "TLS_QKN_SM2_WITH_SM4_CBC_SM3", QKN_CK_SM2_SM4_SM3, SSL_kQKN, SSL_aSM2, SSL_SM4, SSL_SM3,
     kVersionTls1_2, kVersionTls1_2, kVersionDtls1_2, kVersionDtls1_2, kQknStrength, kAlgWordSm3, 256, 256},
    {1, "AQKN-AES256-SHA256", "TLS_QKN_anon_WITH_AES_256_CBC_SHA256", QKN_CK_ANON_AES256_SHA256, SSL_kQKN, SSL_aNULL,
     SSL_AES256, SSL_SHA256, kVersionTls1_2, kVersionTls1_2, kVersionDtls1_2, kVersionDtls1_2, kQknStrength,
     kAlgWordSha256, 256, 256},
    {1, "AQKN-SM4-SM3", "TLS_QKN_anon_WITH_SM4_CBC_SM3", QKN_CK_ANON_SM4_SM3, SSL_kQKN, SSL_aNULL, SSL_SM4, SSL_SM3,
     kVersionTls1_2, kVersionTls1_2, kVersionDtls1_2, kVersionDtls1_2, kQknStrength, kAlgWordSm3, 256, 256},
    {1, "PSK-SM4-SM3", "TLS_PSK_WITH_SM4_CBC_SM3", QKN_CK_PSK_SM4_SM3, SSL_kQKN, SSL_aSM2, SSL_SM4, SSL_SM3,
     kVersionTls1_2, kVersionTls1_2, kVersionDtls1_2, kVersionDtls1_2, kQknStrength, kAlgWordSm3, 256, 256},
    {1, "QKN-SM2-QTSM4-QTSM3", "TLS_QKN_SM2_WITH_QTSM4_CBC_QTSM3", QKN_CK_SM2_QTSM4_QTSM3, SSL_kQKNQT, SSL_aSM2,
     SSL_QTSM4, SSL_QTSM3, kVersionTls1_2, kVersionTls1_2, kVersionDtls1_2, kVersionDtls1_2, kQknStrength,
     kAlgWordSm3, 256, 256},
};

// The signalling values: valid, a name and an id, nothing else.
const CipherSuite kScsvs[] = {
    {1, "TLS_EMPTY_RENEGOTIATION_INFO_SCSV", "TLS_EMPTY_RENEGOTIATION_INFO_SCSV", SSL3_CK_SCSV, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 0},
    {1, "TLS_FALLBACK_SCSV", "TLS_FALLBACK_SCSV", SSL3_CK_FALLBACK_SCSV, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// Taking the array by reference keeps its length in the type, so a table can grow without a count
// to update. The first row with the id wins, so ids must be unique within a table.
template <size_t N>
const CipherSuite* FindIn(const CipherSuite (&table)[N], uint32_t id) {
  for (const CipherSuite& c : table) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// The whole word is compared, not single bits. The zero word of the signalling values matches no
// case, so it gives null and the fetch is never tried.
const char* CipherName(uint32_t enc) {
  switch (enc) {
    case SSL_SM4:
      return "SM4-CBC";
    case SSL_AES256:
      return "AES-256-CBC";
    case SSL_QTSM4:
      return "QTSM4-CBC";
    default:
      return nullptr;
  }
}

const char* MacName(uint32_t mac) {
  switch (mac) {
    case SSL_SM3:
      return "SM3";
    case SSL_SHA256:
      return "SHA256";
    case SSL_QTSM3:
      return "QTSM3";
    default:
      return nullptr;
  }
}

}  // namespace gmtls_suites_table

// Has to be changed by hand along with kGmsslSuites; gmssl_get_cipher takes its own bound from the
// table.
size_t gmssl_num_ciphers() { return 2; }

// Counts from the end: with two rows, index 0 gives ECC-SM4-SM3, index 1 gives ECDHE-SM4-SM3 and
// index 2 gives null. The bound is checked first because n - 1 - index is unsigned and would wrap.
const CipherSuite* gmssl_get_cipher(unsigned index) {
  constexpr unsigned n = sizeof(gmtls_suites_table::kGmsslSuites) / sizeof(CipherSuite);
  if (index >= n) return nullptr;
  return &gmtls_suites_table::kGmsslSuites[n - 1 - index];
}

// Finds the signalling values but no QKN suite; FindSuite does the reverse.
const CipherSuite* gmssl_get_cipher_by_id(uint32_t id) {
  if (const CipherSuite* c = gmtls_suites_table::FindIn(gmtls_suites_table::kGmsslSuites, id)) return c;
  return gmtls_suites_table::FindIn(gmtls_suites_table::kScsvs, id);
}

const CipherSuite* gmssl_get_cipher_by_char(const uint8_t* wire) {
  if (wire == nullptr) return nullptr;
  // The two wire bytes, high byte first, become the low half of the id: 0x12 0x34 gives
  // 0x03001234. The caller must supply both bytes, as no length is passed.
  const uint32_t id = 0x03000000u | (static_cast<uint32_t>(wire[0]) << 8) | wire[1];
  return gmssl_get_cipher_by_id(id);
}

const CipherSuite* GmsslSuites(size_t* count) {
  *count = sizeof(gmtls_suites_table::kGmsslSuites) / sizeof(CipherSuite);
  return gmtls_suites_table::kGmsslSuites;
}

const CipherSuite* QknSuites(size_t* count) {
  *count = sizeof(gmtls_suites_table::kQknSuites) / sizeof(CipherSuite);
  return gmtls_suites_table::kQknSuites;
}

const CipherSuite* FindSuite(uint32_t id) {
  if (const CipherSuite* c = gmtls_suites_table::FindIn(gmtls_suites_table::kGmsslSuites, id)) return c;
  return gmtls_suites_table::FindIn(gmtls_suites_table::kQknSuites, id);
}

// Null means either that the suite has no cipher name or that the library context offers no such
// cipher. A result that is not null must be released with EVP_CIPHER_free.
EVP_CIPHER* FetchSuiteCipher(const CipherSuite& suite, OSSL_LIB_CTX* libctx) {
  const char* name = gmtls_suites_table::CipherName(suite.algorithm_enc);
  return name ? EVP_CIPHER_fetch(libctx, name, nullptr) : nullptr;
}

EVP_MD* FetchSuiteMacDigest(const CipherSuite& suite, OSSL_LIB_CTX* libctx) {
  const char* name = gmtls_suites_table::MacName(suite.algorithm_mac);
  return name ? EVP_MD_fetch(libctx, name, nullptr) : nullptr;
}

// Both algorithms must be there. The fetched objects serve only as proof and are released at once;
// freeing null does nothing, so no branch is needed.
bool SuiteAvailable(const CipherSuite& suite, OSSL_LIB_CTX* libctx) {
  EVP_CIPHER* cipher = FetchSuiteCipher(suite, libctx);
  EVP_MD* md = FetchSuiteMacDigest(suite, libctx);
  const bool ok = cipher != nullptr && md != nullptr;
  EVP_CIPHER_free(cipher);
  EVP_MD_free(md);
  return ok;
}

// For a version other than these two the table stays null and n stays 0, so the loop does not run
// and the list is empty. Availability is tested last, as it is the costly check, and afresh on
// each call.
std::vector<const CipherSuite*> OfferedSuites(int version, bool include_not_default, OSSL_LIB_CTX* libctx) {
  std::vector<const CipherSuite*> out;
  size_t n = 0;
  const CipherSuite* table = nullptr;
  if (version == GMSSL1_1_VERSION) {
    table = GmsslSuites(&n);
  } else if (version == kVersionTls1_2) {
    table = QknSuites(&n);
  }
  for (size_t i = 0; i < n; ++i) {
    const CipherSuite& c = table[i];
    if (version < c.min_tls || version > c.max_tls) continue;
    if ((c.algo_strength & SSL_NOT_DEFAULT) && !include_not_default) continue;
    if (!SuiteAvailable(c, libctx)) continue;
    out.push_back(&c);
  }
  return out;
}

// Encrypts 32 zero bytes under a zero IV, so the output depends only on the cipher and the key.
// The key must be as long as the cipher expects and out must hold 48 bytes. Returns the length
// written, or 0 on failure, when out may already be partly filled.
int qkn_encrypt_zero_block(const CipherSuite& suite, const uint8_t* key, uint8_t* out, OSSL_LIB_CTX* libctx) {
  EVP_CIPHER* cipher = FetchSuiteCipher(suite, libctx);
  if (cipher == nullptr) {
    GMTLS_ERR(SSL_F_TLS_CONSTRUCT_CKE_QKN, SSL_R_CIPHER_OR_HASH_UNAVAILABLE);
    return 0;
  }
  int total = 0;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  const int iv_len = EVP_CIPHER_get_iv_length(cipher);
  const int block = EVP_CIPHER_get_block_size(cipher);
  uint8_t iv[EVP_MAX_IV_LENGTH] = {};
  uint8_t zeros[32] = {};
  // 32 bytes plus one padding block must fit the caller's 48 bytes.
  if (ctx != nullptr && iv_len >= 0 && iv_len <= EVP_MAX_IV_LENGTH && block > 0 && 32 + block <= 48 &&
      EVP_EncryptInit_ex2(ctx, cipher, key, iv, nullptr) == 1) {
    int len1 = 0;
    int len2 = 0;
    if (EVP_EncryptUpdate(ctx, out, &len1, zeros, sizeof(zeros)) == 1 &&
        EVP_EncryptFinal_ex(ctx, out + len1, &len2) == 1) {
      total = len1 + len2;
    }
  }
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  return total;
}

}  // namespace gmtls
