#pragma once
// The QT family of algorithms: QTSM3 (a keyed digest) and QTSM4 (ECB, CBC,
// CTR). They come from outside this library, from an OpenSSL provider (or
// engine) that implements them; here they are only looked up, by name, at run
// time. A suite that needs QTSM4-CBC and QTSM3 is offered only when both are
// found.
//
// The QTSM3 MAC: the digest takes its MAC key through digest control 1001
// (EVP_MD_CTX_ctrl, for an engine or legacy implementation) or, for a
// provider implementation, as the octet-string context parameter "key" set
// before the first update; its output is the MAC.

#include <openssl/obj_mac.h>

#include <cstddef>
#include <cstdint>

typedef struct ossl_lib_ctx_st OSSL_LIB_CTX;
typedef struct evp_md_st EVP_MD;
typedef struct evp_cipher_st EVP_CIPHER;

namespace gmtls {

// The objects are created in the crypto library's object table by their
// OIDs when the layer starts (the first context, or the first look-up here),
// and carry the numbers the table gave them. No number is fixed: the ones the
// national-cipher builds of the TLS library used (1210-1213) belong to other
// objects in OpenSSL 3.
struct QtObject {
  const char* sn;   // "QTSM3"
  const char* ln;   // "qtsm3"
  int nid;          // the number this process's object table gave it (NID_undef if creating it failed)
  const char* oid;  // "1.2.156.10197.1.401.2.1"
};

// The standard ones the QT family is used with: the crypto library's own.
inline constexpr int kNidSm2 = NID_sm2;
inline constexpr int kNidSm3 = NID_sm3;
inline constexpr int kNidSm4Cbc = NID_sm4_cbc;

inline constexpr int kQtsm3CtrlSetMacKey = 1001;
inline constexpr const char* kQtsm3KeyParam = "key";

// Creates the four objects (OBJ_create with OID, short and long name) unless
// the table has them already (a provider may have made them), and reads
// their numbers back. Once per process; Context::New and the three look-ups
// below call it.
void RegisterQtObjects();

// The four objects with their numbers.
const QtObject* QtObjects(size_t* count);
const QtObject* FindQtObject(const char* sn);

// The number of `sn` in this process's object table; NID_undef for a name
// that is not a QT object or when creating it failed.
int QtObjectNid(const char* sn);

// EVP_MD_fetch / EVP_CIPHER_fetch of "QTSM3" and "QTSM4-CBC" in libctx
// (nullptr: default); nullptr when no provider supplies them. The caller
// frees the result (EVP_MD_free / EVP_CIPHER_free).
EVP_MD* FetchQtsm3(OSSL_LIB_CTX* libctx);
EVP_CIPHER* FetchQtsm4Cbc(OSSL_LIB_CTX* libctx);
// Both can be fetched.
bool QtAvailable(OSSL_LIB_CTX* libctx);

// The QTSM3 MAC of data under key (out: EVP_MD_get_size(md) bytes); false
// when the digest refuses the key or fails.
bool Qtsm3Mac(const EVP_MD* md, const uint8_t* key, size_t key_len, const uint8_t* data, size_t len, uint8_t* out,
              size_t* out_len);

}  // namespace gmtls
