// The QT algorithms, looked up by name at run time.

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/params.h>

#include <cstring>
#include <mutex>

#include "gmtls/qt_objects.h"

namespace gmtls {

namespace gmtls_qt_objects {

// The numbers are filled in once, by RegisterQtObjects.
QtObject g_objects[] = {
    {"QTSM3", "qtsm3", NID_undef, "1.2.156.10197.1.401.2.1"},
    {"QTSM4-ECB", "qtsm4-ecb", NID_undef, "1.2.156.10197.1.104.1.1"},
    {"QTSM4-CBC", "qtsm4-cbc", NID_undef, "1.2.156.10197.1.104.2.1"},
    {"QTSM4-CTR", "qtsm4-ctr", NID_undef, "1.2.156.10197.1.104.7.1"},
};

std::once_flag g_registered;

// The object of `o`'s OID (by number only, not by name), created when the
// table lacks it; NID_undef when the OID is taken by names of another
// object or the table refuses it.
int Register(const QtObject& o) {
  ERR_set_mark();
  int nid = NID_undef;
  if (ASN1_OBJECT* obj = OBJ_txt2obj(o.oid, 1)) {
    nid = OBJ_obj2nid(obj);
    ASN1_OBJECT_free(obj);
  }
  if (nid == NID_undef) nid = OBJ_create(o.oid, o.sn, o.ln);
  ERR_pop_to_mark();
  // An object made by someone else under our OID must carry our names.
  if (nid != NID_undef && (std::strcmp(OBJ_nid2sn(nid), o.sn) != 0 || std::strcmp(OBJ_nid2ln(nid), o.ln) != 0))
    return NID_undef;
  return nid;
}

}  // namespace gmtls_qt_objects

void RegisterQtObjects() {
  std::call_once(gmtls_qt_objects::g_registered, [] {
    for (QtObject& o : gmtls_qt_objects::g_objects) o.nid = gmtls_qt_objects::Register(o);
  });
}

const QtObject* QtObjects(size_t* count) {
  RegisterQtObjects();
  *count = sizeof(gmtls_qt_objects::g_objects) / sizeof(QtObject);
  return gmtls_qt_objects::g_objects;
}

const QtObject* FindQtObject(const char* sn) {
  if (sn == nullptr) return nullptr;
  size_t n = 0;
  const QtObject* t = QtObjects(&n);
  for (size_t i = 0; i < n; ++i) {
    if (std::strcmp(t[i].sn, sn) == 0) return &t[i];
  }
  return nullptr;
}

int QtObjectNid(const char* sn) {
  const QtObject* o = FindQtObject(sn);
  return o != nullptr ? o->nid : NID_undef;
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
