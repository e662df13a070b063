#include "hs_crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/param_build.h>

namespace gmtls::hs {

bool IsSm2Key(const EVP_PKEY* key) { return key != nullptr && EVP_PKEY_is_a(key, "SM2"); }

bool IsRsaKey(const EVP_PKEY* key) { return key != nullptr && EVP_PKEY_is_a(key, "RSA"); }

uint16_t SchemeOf(const EVP_PKEY* key) {
  if (IsSm2Key(key)) return kSigSm2Sm3;
  if (IsRsaKey(key)) return kSigRsaPkcs1Sha256;
  return 0;
}

Bytes Sm3(const Bytes& data) {
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int n = 0;
  if (EVP_Digest(data.data(), data.size(), out.data(), &n, EVP_sm3(), nullptr) != 1) n = 0;
  out.resize(n);
  return out;
}

namespace hs_crypto_detail {

// The digest context of a signature or its check, with the key context it
// holds: an SM2 key's carries the SM2 user ID; SM2 keys sign over SM3, RSA
// keys over SHA-256.
struct SignatureContext {
  EVP_MD_CTX* md = nullptr;
  EVP_PKEY_CTX* pctx = nullptr;
  ~SignatureContext() {
    EVP_MD_CTX_free(md);
    EVP_PKEY_CTX_free(pctx);
  }
  bool Prepare(EVP_PKEY* key) {
    md = EVP_MD_CTX_new();
    pctx = EVP_PKEY_CTX_new(key, nullptr);
    if (md == nullptr || pctx == nullptr) return false;
    if (IsSm2Key(key) && EVP_PKEY_CTX_set1_id(pctx, kSm2Id, sizeof kSm2Id - 1) != 1) return false;
    EVP_MD_CTX_set_pkey_ctx(md, pctx);
    return true;
  }
  static const EVP_MD* DigestOf(const EVP_PKEY* key) { return IsSm2Key(key) ? EVP_sm3() : EVP_sha256(); }
};

}  // namespace hs_crypto_detail

bool SignData(EVP_PKEY* key, const Bytes& data, Bytes* sig) {
  if (key == nullptr) return false;
  hs_crypto_detail::SignatureContext c;
  size_t len = 0;
  bool ok = c.Prepare(key) && EVP_DigestSignInit(c.md, nullptr, c.DigestOf(key), nullptr, key) == 1 &&
            EVP_DigestSignUpdate(c.md, data.data(), data.size()) == 1 && EVP_DigestSignFinal(c.md, nullptr, &len) == 1;
  if (ok) {
    sig->assign(len, 0);
    ok = EVP_DigestSignFinal(c.md, sig->data(), &len) == 1;
    sig->resize(len);
  }
  return ok;
}

bool VerifyData(EVP_PKEY* key, const Bytes& data, const uint8_t* sig, size_t sig_len) {
  if (key == nullptr) return false;
  hs_crypto_detail::SignatureContext c;
  return c.Prepare(key) && EVP_DigestVerifyInit(c.md, nullptr, c.DigestOf(key), nullptr, key) == 1 &&
         EVP_DigestVerifyUpdate(c.md, data.data(), data.size()) == 1 &&
         EVP_DigestVerifyFinal(c.md, sig, sig_len) == 1;
}

bool Sm2Encrypt(EVP_PKEY* pub, const uint8_t* in, size_t n, Bytes* out, bool* setup_failed) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pub, nullptr);
  size_t len = 0;
  bool ok = ctx != nullptr && EVP_PKEY_encrypt_init(ctx) == 1 && EVP_PKEY_encrypt(ctx, nullptr, &len, in, n) == 1;
  if (setup_failed != nullptr) *setup_failed = !ok;
  if (ok) {
    out->assign(len, 0);
    ok = EVP_PKEY_encrypt(ctx, out->data(), &len, in, n) == 1;
    out->resize(len);
  }
  EVP_PKEY_CTX_free(ctx);
  return ok;
}

bool Sm2Decrypt(EVP_PKEY* key, const uint8_t* in, size_t n, size_t* plain_len, Bytes* plain, bool* ok) {
  *ok = false;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  size_t len = 0;
  if (ctx == nullptr || EVP_PKEY_decrypt_init(ctx) != 1 || EVP_PKEY_decrypt(ctx, nullptr, &len, in, n) != 1) {
    EVP_PKEY_CTX_free(ctx);
    return false;
  }
  *plain_len = len;
  if (len <= 4096) {
    plain->assign(len, 0);
    *ok = EVP_PKEY_decrypt(ctx, plain->data(), &len, in, n) == 1;
    if (*ok) {
      plain->resize(len);
    } else {
      Wipe(plain);
    }
  }
  EVP_PKEY_CTX_free(ctx);
  return true;
}

bool EcPoint(EVP_PKEY* key, Bytes* point) {
  size_t len = 0;
  if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, nullptr, 0, &len) != 1 || len == 0)
    return false;
  point->assign(len, 0);
  return EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, point->data(), len, &len) == 1;
}

EVP_PKEY* EcPeerKey(EVP_PKEY* params, const uint8_t* point, size_t n) {
  if (n == 0) return nullptr;
  EVP_PKEY* peer = EVP_PKEY_new();
  if (peer == nullptr) return nullptr;
  if (EVP_PKEY_copy_parameters(peer, params) != 1 || EVP_PKEY_set1_encoded_public_key(peer, point, n) != 1) {
    EVP_PKEY_free(peer);
    return nullptr;
  }
  return peer;
}

bool EcdhDerive(EVP_PKEY* own, EVP_PKEY* peer, Bytes* secret) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(own, nullptr);
  size_t len = 0;
  bool ok = ctx != nullptr && EVP_PKEY_derive_init(ctx) == 1 && EVP_PKEY_derive_set_peer(ctx, peer) == 1 &&
            EVP_PKEY_derive(ctx, nullptr, &len) == 1;
  if (ok) {
    secret->assign(len, 0);
    ok = EVP_PKEY_derive(ctx, secret->data(), &len) == 1;
    secret->resize(len);
  }
  EVP_PKEY_CTX_free(ctx);
  if (!ok) Wipe(secret);
  return ok;
}

void Wipe(Bytes* b) {
  if (!b->empty()) OPENSSL_cleanse(b->data(), b->size());
  b->clear();
}

Bytes CertDer(X509* cert) {
  Bytes out;
  const int len = i2d_X509(cert, nullptr);
  if (len <= 0) return out;
  out.resize(static_cast<size_t>(len));
  unsigned char* p = out.data();
  i2d_X509(cert, &p);
  return out;
}

}  // namespace gmtls::hs
