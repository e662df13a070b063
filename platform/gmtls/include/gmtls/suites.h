#pragma once
// Cipher suites of the national-cipher TLS additions: the two GMSSL 1.1
// suites of GM/T 0024 (0xE011, 0xE013), the six QKN TLS 1.2 suites and the
// two signalling values, with their algorithm bits as TLS suite records
// carry them.
//
// A suite's 32-bit id has 0x03000000 above its two wire bytes. The algorithm
// word (`algorithm2`) holds the handshake-hash digest index in its low byte
// and the PRF digest index in the next: 0xc0c is SM3 for both (index 12),
// 0x404 SHA-256 for both (index 4).

#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct ossl_lib_ctx_st OSSL_LIB_CTX;
typedef struct evp_md_st EVP_MD;
typedef struct evp_cipher_st EVP_CIPHER;

namespace gmtls {

// Protocol versions.
inline constexpr int GMSSL1_1_VERSION = 0x0101;
inline constexpr int kVersionSsl3 = 0x0300;
inline constexpr int kVersionTls1 = 0x0301;
inline constexpr int kVersionTls1_1 = 0x0302;
inline constexpr int kVersionTls1_2 = 0x0303;
inline constexpr int kVersionTls1_3 = 0x0304;
inline constexpr int kVersionDtls1Bad = 0x0100;
inline constexpr int kVersionDtls1 = 0xFEFF;
inline constexpr int kVersionDtls1_2 = 0xFEFD;

// Key exchange (algorithm_mkey).
inline constexpr uint32_t SSL_kRSA = 0x1;
inline constexpr uint32_t SSL_kECDHE = 0x4;
inline constexpr uint32_t SSL_kSM2 = 0x8000;
inline constexpr uint32_t SSL_kQKN = 0x10000;
inline constexpr uint32_t SSL_kQKNQT = 0x20000;
// Authentication (algorithm_auth).
inline constexpr uint32_t SSL_aRSA = 0x1;
inline constexpr uint32_t SSL_aNULL = 0x4;
inline constexpr uint32_t SSL_aSM2 = 0x8000;
// Cipher (algorithm_enc).
inline constexpr uint32_t SSL_AES256 = 0x80;
inline constexpr uint32_t SSL_SM4 = 0x400000;
inline constexpr uint32_t SSL_QTSM4 = 0x800000;
// MAC (algorithm_mac).
inline constexpr uint32_t SSL_SHA256 = 0x10;
inline constexpr uint32_t SSL_SM3 = 0x400;
inline constexpr uint32_t SSL_QTSM3 = 0x800;
// Strength flags (algo_strength).
inline constexpr uint32_t SSL_HIGH = 0x08;
inline constexpr uint32_t SSL_NOT_DEFAULT = 0x20;
// Digest indexes of the algorithm word.
inline constexpr int SSL_MD_SHA256_IDX = 4;
inline constexpr int SSL_MD_SM3_IDX = 12;
inline constexpr uint32_t kAlgWordSm3 = 0xc0c;
inline constexpr uint32_t kAlgWordSha256 = 0x404;

// Signalling values (ids).
inline constexpr uint32_t SSL3_CK_SCSV = 0x030000FF;           // renegotiation info
inline constexpr uint32_t SSL3_CK_FALLBACK_SCSV = 0x03005600;  // fallback

// Suite ids.
inline constexpr uint32_t GMSSL_CK_ECDHE_SM4_SM3 = 0x0300E011;
inline constexpr uint32_t GMSSL_CK_ECC_SM4_SM3 = 0x0300E013;
inline constexpr uint32_t QKN_CK_RSA_AES256_SHA256 = 0x0300FF01;
inline constexpr uint32_t QKN_CK_SM2_SM4_SM3 = 0x0300FF02;
inline constexpr uint32_t QKN_CK_ANON_AES256_SHA256 = 0x0300FF03;
inline constexpr uint32_t QKN_CK_ANON_SM4_SM3 = 0x0300FF04;
inline constexpr uint32_t QKN_CK_PSK_SM4_SM3 = 0x0300FF05;
inline constexpr uint32_t QKN_CK_SM2_QTSM4_QTSM3 = 0x0300FF06;

struct CipherSuite {
  int valid;
  const char* name;      // e.g. "ECC-SM4-SM3"
  const char* stdname;   // e.g. "GMSSL_ECC_SM4_SM3"
  uint32_t id;           // 0x03000000 | wire value
  uint32_t algorithm_mkey;
  uint32_t algorithm_auth;
  uint32_t algorithm_enc;
  uint32_t algorithm_mac;
  int min_tls;
  int max_tls;
  int min_dtls;
  int max_dtls;
  uint32_t algo_strength;
  uint32_t algorithm2;
  int strength_bits;
  int alg_bits;

  uint16_t wire() const { return static_cast<uint16_t>(id & 0xFFFF); }
};

// The GMSSL suites: 2.
size_t gmssl_num_ciphers();
// Index 0 is the GMSSL table's last entry ("ECC-SM4-SM3"), 1 its first
// ("ECDHE-SM4-SM3"); nullptr for 2 or more.
const CipherSuite* gmssl_get_cipher(unsigned index);
// Searches the two GMSSL suites, then the two signalling values.
const CipherSuite* gmssl_get_cipher_by_id(uint32_t id);
// `wire` is two bytes: id = 0x03000000 | big-endian value.
const CipherSuite* gmssl_get_cipher_by_char(const uint8_t* wire);

// The GMSSL table (2 entries) and the QKN table (6 entries) in their order.
const CipherSuite* GmsslSuites(size_t* count);
const CipherSuite* QknSuites(size_t* count);
// Any of the eight suites (not the signalling values) by id; nullptr if none.
const CipherSuite* FindSuite(uint32_t id);

// Whether the algorithms of `suite` can be fetched in `libctx` (nullptr: the
// default context): the stock ones always, QTSM4-CBC and QTSM3 only when a
// provider supplies them (qt_objects.h).
bool SuiteAvailable(const CipherSuite& suite, OSSL_LIB_CTX* libctx = nullptr);
// The suites of the table for `version` (GMSSL1_1_VERSION: the GMSSL table;
// kVersionTls1_2: the QKN table) that are available, in table order.
// `include_not_default` keeps the suites flagged SSL_NOT_DEFAULT.
std::vector<const CipherSuite*> OfferedSuites(int version, bool include_not_default,
                                              OSSL_LIB_CTX* libctx = nullptr);

// The record cipher ("SM4-CBC", "AES-256-CBC", "QTSM4-CBC") and the MAC
// digest ("SM3", "SHA256", "QTSM3") of `suite`, fetched from libctx; nullptr
// when unknown or not supplied. The caller frees them.
EVP_CIPHER* FetchSuiteCipher(const CipherSuite& suite, OSSL_LIB_CTX* libctx = nullptr);
EVP_MD* FetchSuiteMacDigest(const CipherSuite& suite, OSSL_LIB_CTX* libctx = nullptr);

// The QKN check block: 32 zero bytes encrypted with the suite's (CBC) cipher
// under `key` (the cipher's key length), an all-zero IV and standard block
// padding, to out (room for 48 bytes). Returns the length (48 for a 16-byte
// block), or 0 when the cipher is not available (queued: function
// SSL_F_TLS_CONSTRUCT_CKE_QKN, "cipher or hash unavailable") or the
// encryption fails.
int qkn_encrypt_zero_block(const CipherSuite& suite, const uint8_t* key, uint8_t* out,
                           OSSL_LIB_CTX* libctx = nullptr);

}  // namespace gmtls
