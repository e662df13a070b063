#pragma once
// The error queue of the TLS additions: codes packed as the TLS library packs
// them (library 20, function, reason), a queue per thread of at most 16
// entries (the oldest goes when it is full), and their texts.

#include <cstdint>
#include <string>

namespace gmtls {

inline constexpr int GMTLS_LIB_SSL = 20;

// (lib << 24) | (func << 12) | reason.
constexpr uint32_t ErrPack(int lib, int func, int reason) {
  return (static_cast<uint32_t>(lib & 0xFF) << 24) | (static_cast<uint32_t>(func & 0xFFF) << 12) |
         static_cast<uint32_t>(reason & 0xFFF);
}
constexpr int ErrGetLib(uint32_t e) { return static_cast<int>((e >> 24) & 0xFF); }
constexpr int ErrGetFunc(uint32_t e) { return static_cast<int>((e >> 12) & 0xFFF); }
constexpr int ErrGetReason(uint32_t e) { return static_cast<int>(e & 0xFFF); }

// Function codes of the additions.
inline constexpr int SSL_F_GMSSL_CONSTRUCT_CKE_ENC = 639;
inline constexpr int SSL_F_GMSSL_CONSTRUCT_CLIENT_KEY_EXCHANGE = 640;
inline constexpr int SSL_F_GMSSL_GET_ENC_CERT = 641;
inline constexpr int SSL_F_GMSSL_GET_SIGN_CERT = 642;
inline constexpr int SSL_F_GMSSL_GET_SIGN_PKEY = 643;
inline constexpr int SSL_F_GMSSL_CONSTRUCT_SERVER_KEY_EXCHANGE = 644;
inline constexpr int SSL_F_GMSSL_PROCESS_KEY_EXCHANGE = 645;
inline constexpr int SSL_F_GMSSL_PROCESS_CKE_ECDH = 646;
inline constexpr int SSL_F_GMSSL_PROCESS_CKE_ENC = 647;
inline constexpr int SSL_F_GMSSL_PROCESS_CLIENT_KEY_EXCHANGE = 648;
inline constexpr int SSL_F_SSL_CTX_USE_QT_IDENTITY = 649;
inline constexpr int SSL_F_TLS_CONSTRUCT_CKE_QKN = 650;
inline constexpr int SSL_F_TLS_PROCESS_CKE_QKN = 651;
inline constexpr int SSL_F_TLS_PROCESS_SKE_QKN = 652;
// Stock function codes of the record layer and key derivation.
inline constexpr int SSL_F_SSL3_GET_RECORD = 143;
inline constexpr int SSL_F_SSL3_READ_BYTES = 148;
inline constexpr int SSL_F_SSL3_WRITE_BYTES = 158;
inline constexpr int SSL_F_TLS1_CHANGE_CIPHER_STATE = 209;
inline constexpr int SSL_F_TLS1_SETUP_KEY_BLOCK = 211;
inline constexpr int SSL_F_TLS1_PRF = 284;
inline constexpr int SSL_F_TLS1_ENC = 401;

// Reason codes of the additions.
inline constexpr int SSL_R_BAD_ENCRYPT = 293;
inline constexpr int SSL_R_MISSING_SM2_CERTIFICATE = 294;
inline constexpr int SSL_R_QT_NO_CLIENT_CB = 295;
// Stock reason codes the additions use.
inline constexpr int GMTLS_R_EVP_LIB = 6;
inline constexpr int GMTLS_R_EC_LIB = 16;
inline constexpr int GMTLS_R_MALLOC_FAILURE = 65;
inline constexpr int GMTLS_R_INTERNAL_ERROR = 68;
inline constexpr int SSL_R_BAD_CHANGE_CIPHER_SPEC = 103;
inline constexpr int SSL_R_BAD_ECPOINT = 306;
inline constexpr int SSL_R_BAD_SIGNATURE = 123;
inline constexpr int SSL_R_CIPHER_OR_HASH_UNAVAILABLE = 161;
inline constexpr int SSL_R_DATA_LENGTH_TOO_LONG = 146;
inline constexpr int SSL_R_DECRYPTION_FAILED = 147;
inline constexpr int SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC = 281;
inline constexpr int SSL_R_ENCRYPTED_LENGTH_TOO_LONG = 150;
inline constexpr int SSL_R_LENGTH_MISMATCH = 159;
inline constexpr int SSL_R_LENGTH_TOO_SHORT = 160;
inline constexpr int SSL_R_MISSING_TMP_ECDH_KEY = 311;
inline constexpr int SSL_R_PACKET_LENGTH_TOO_LONG = 198;
inline constexpr int SSL_R_UNEXPECTED_MESSAGE = 244;
inline constexpr int SSL_R_UNEXPECTED_RECORD = 245;
inline constexpr int SSL_R_UNKNOWN_CIPHER_TYPE = 249;
inline constexpr int SSL_R_UNKNOWN_KEY_EXCHANGE_TYPE = 250;
inline constexpr int SSL_R_WRONG_CURVE = 378;
inline constexpr int SSL_R_WRONG_SIGNATURE_LENGTH = 264;
inline constexpr int SSL_R_WRONG_VERSION_NUMBER = 267;

// Queues ErrPack(GMTLS_LIB_SSL, func, reason) on this thread, with the place.
void ErrPut(int func, int reason, const char* file, int line);
#define GMTLS_ERR(func, reason) ::gmtls::ErrPut((func), (reason), __FILE__, __LINE__)

// The oldest entry, removed (Get) or kept (Peek); 0 when the queue is empty.
uint32_t ErrGetError();
uint32_t ErrPeekError();
// The newest entry, kept; 0 when empty.
uint32_t ErrPeekLastError();
// The oldest entry with its place (file and line as given to ErrPut).
uint32_t ErrGetErrorLine(const char** file, int* line);
void ErrClearError();

// Texts: "SSL routines", the function name (e.g. "tls_process_ske_qkn"), the
// reason (e.g. "qt no client cb"); nullptr for a code the table lacks.
const char* ErrLibString(uint32_t e);
const char* ErrFuncString(uint32_t e);
const char* ErrReasonString(uint32_t e);
// "error:%08X:<lib>:<func>:<reason>", with "lib(N)", "func(N)", "reason(N)"
// for missing texts.
std::string ErrErrorString(uint32_t e);

}  // namespace gmtls
