// The QT algorithms, looked up by name at run time.

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/params.h>

#include <cstring>

#include "gmtls/qt_objects.h"

namespace gmtls {

namespace gmtls_qt_objects {

const QtObject kObjects[] = {
    {"QTSM3", "qtsm3", NID_qtsm3, "1.2.156.10197.1.401.2.1"},
    {"QTSM4-ECB", "qtsm4-ecb", NID_qtsm4_ecb, "1.2.156.10197.1.104.1.1"},
    {"QTSM4-CBC", "qtsm4-cbc", NID_qtsm4_cbc, "1.2.156.10197.1.104.2.1"},
    {"QTSM4-CTR", "qtsm4-ctr", NID_qtsm4_ctr, "1.2.156.10197.1.104.7.1"},
};

}  // namespace gmtls_qt_objects

const QtObject* QtObjects(size_t* count) {
  *count = sizeof(gmtls_qt_objects::kObjects) / sizeof(QtObject);
  return gmtls_qt_objects::kObjects;
}

const QtObject* FindQtObject(const char* sn) {
  if (sn == nullptr) return nullptr;
  for (const QtObject& o : gmtls_qt_objects::kObjects) {
    if (std::strcmp(o.sn, sn) == 0) return &o;
  }
  return nullptr;
}

int QtObjectNid(const char* sn) {
  const QtObject* o = FindQtObject(sn);
  if (o == nullptr) return NID_undef;
  int nid = OBJ_sn2nid(o->sn);
  if (nid != NID_undef) return nid;
  nid = OBJ_txt2nid(o->oid);
  if (nid != NID_undef) return nid;
  // OBJ_create is thread-safe in OpenSSL 3; a racing creator leaves one entry
  // that both look-ups then find.
  nid = OBJ_create(o->oid, o->sn, o->ln);
  if (nid == NID_undef) nid = OBJ_sn2nid(o->sn);
  return nid;
}

EVP_MD* FetchQtsm3(OSSL_LIB_CTX* libctx) { return EVP_MD_fetch(libctx, "QTSM3", nullptr); }

EVP_CIPHER* FetchQtsm4Cbc(OSSL_LIB_CTX* libctx) { return EVP_CIPHER_fetch(libctx, "QTSM4-CBC", nullptr); }

bool QtAvailable(OSSL_LIB_CTX* libctx) {
  EVP_MD* md = FetchQtsm3(libctx);
  EVP_CIPHER* cipher = FetchQtsm4Cbc(libctx);
  const bool ok = md != nullptr && cipher != nullptr;
  EVP_MD_free(md);
  EVP_CIPHER_free(cipher);
  return ok;
}

bool Qtsm3Mac(const EVP_MD* md, const uint8_t* key, size_t key_len, const uint8_t* data, size_t len, uint8_t* out,
              size_t* out_len) {
  if (md == nullptr) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx == nullptr) return false;
  bool ok = EVP_DigestInit_ex2(ctx, md, nullptr) == 1;
  if (ok) {
    // An engine or legacy digest takes the key through its control; a
    // provider digest through the "key" context parameter.
    ERR_set_mark();
    const int taken =
        EVP_MD_CTX_ctrl(ctx, kQtsm3CtrlSetMacKey, static_cast<int>(key_len), const_cast<uint8_t*>(key));
    ERR_pop_to_mark();
    if (taken <= 0) {
      OSSL_PARAM params[2] = {OSSL_PARAM_construct_octet_string(kQtsm3KeyParam, const_cast<uint8_t*>(key), key_len),
                              OSSL_PARAM_END};
      ok = EVP_MD_CTX_set_params(ctx, params) == 1;
    }
  }
  unsigned int n = 0;
  ok = ok && (len == 0 || EVP_DigestUpdate(ctx, data, len) == 1) && EVP_DigestFinal_ex(ctx, out, &n) == 1;
  EVP_MD_CTX_free(ctx);
  if (ok) *out_len = n;
  return ok;
}

}  // namespace gmtls
