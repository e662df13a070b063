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

#include <cstddef>
#include <cstdint>

typedef struct ossl_lib_ctx_st OSSL_LIB_CTX;
typedef struct evp_md_st EVP_MD;
typedef struct evp_cipher_st EVP_CIPHER;

namespace gmtls {

struct QtObject {
  const char* sn;   // "QTSM3"
  const char* ln;   // "qtsm3"
  int nid;          // the identifier the object has in the national-cipher builds (1210)
  const char* oid;  // "1.2.156.10197.1.401.2.1"
};

inline constexpr int NID_qtsm3 = 1210;
inline constexpr int NID_qtsm4_ecb = 1211;
inline constexpr int NID_qtsm4_cbc = 1212;
inline constexpr int NID_qtsm4_ctr = 1213;
// The standard ones the QT family is used with.
inline constexpr int kNidSm2 = 1172;
inline constexpr int kNidSm3 = 1143;
inline constexpr int kNidSm4Cbc = 1134;

inline constexpr int kQtsm3CtrlSetMacKey = 1001;
inline constexpr const char* kQtsm3KeyParam = "key";

// The four objects, in identifier order.
const QtObject* QtObjects(size_t* count);
const QtObject* FindQtObject(const char* sn);

// The object identifier of `sn` in this process's object table, registered
// (OBJ_create with its OID, short and long name) when the table lacks it;
// 0 (NID_undef) for a name that is not a QT object or when registering fails.
// The number is the table's, not QtObject::nid.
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
