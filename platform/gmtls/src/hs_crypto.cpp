/*
 * Wraps libcrypto for the handshake: signing and checking, SM2 encryption, EC points, SM3 and the
 * SM2 key agreement. Signing and checking share one digest setup, which picks SM3 or SHA-256 from
 * the key type and ties the SM2 user ID to the context. The key agreement rebuilds the group from
 * a key, reads scalars and points from the four keys, multiplies them into one shared point, and
 * hashes that point with both users' hashes through the counter KDF. Failures come back as false,
 * null or an empty buffer, with no handshake error raised here.
 */
#include "hs_crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/param_build.h>

#include <memory>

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
  // A failed digest leaves an empty result instead of 32 bytes; UserHash and Sm3Kdf check the size
  // to notice it.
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
    // EVP_MD_CTX_set_pkey_ctx leaves the key context with its caller, so freeing md does not free
    // pctx. Both are released here, the digest context first because it still points at the other.
    EVP_MD_CTX_free(md);
    EVP_PKEY_CTX_free(pctx);
  }
  bool Prepare(EVP_PKEY* key) {
    md = EVP_MD_CTX_new();
    pctx = EVP_PKEY_CTX_new(key, nullptr);
    if (md == nullptr || pctx == nullptr) return false;
    // The ID must be set before the digest init, because SM2 hashes Z, which covers the ID and the
    // public key, ahead of the message. The - 1 drops the terminating zero of kSm2Id, leaving 16
    // bytes.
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
  // The init call passes null for the key context pointer and uses the one Prepare attached to md.
  // The first Final, with a null buffer, only asks for the largest signature size.
  bool ok = c.Prepare(key) && EVP_DigestSignInit(c.md, nullptr, c.DigestOf(key), nullptr, key) == 1 &&
            EVP_DigestSignUpdate(c.md, data.data(), data.size()) == 1 && EVP_DigestSignFinal(c.md, nullptr, &len) == 1;
  if (ok) {
    sig->assign(len, 0);
    ok = EVP_DigestSignFinal(c.md, sig->data(), &len) == 1;
    // DER-coded SM2 signatures vary in length, so the buffer is cut from the queried maximum to
    // what was written.
    sig->resize(len);
  }
  return ok;
}

bool VerifyData(EVP_PKEY* key, const Bytes& data, const uint8_t* sig, size_t sig_len) {
  if (key == nullptr) return false;
  hs_crypto_detail::SignatureContext c;
  // EVP_DigestVerifyFinal gives 0 for a wrong signature and may give a negative value for other
  // errors; comparing with 1 turns both into false.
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

// The return value covers only the setup and size query; *ok tells whether *plain holds the
// plaintext. A caller that looks at the return value alone would take a failed decryption for a
// good one.
bool Sm2Decrypt(EVP_PKEY* key, const uint8_t* in, size_t n, size_t* plain_len, Bytes* plain, bool* ok) {
  *ok = false;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  size_t len = 0;
  if (ctx == nullptr || EVP_PKEY_decrypt_init(ctx) != 1 || EVP_PKEY_decrypt(ctx, nullptr, &len, in, n) != 1) {
    EVP_PKEY_CTX_free(ctx);
    return false;
  }
  *plain_len = len;
  // A larger size is still reported through *plain_len, but nothing is decrypted: the call returns
  // true with *ok false and *plain untouched.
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
  // The empty key takes its type and curve from params before the point is set, since an encoded
  // point can only be decoded against a known group. On success the caller owns the result.
  if (EVP_PKEY_copy_parameters(peer, params) != 1 || EVP_PKEY_set1_encoded_public_key(peer, point, n) != 1) {
    EVP_PKEY_free(peer);
    return nullptr;
  }
  return peer;
}

namespace hs_crypto_detail {

struct BnCtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
struct BnClearFree {
  void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
struct GroupFree {
  void operator()(EC_GROUP* g) const { EC_GROUP_free(g); }
};
struct PointClearFree {
  void operator()(EC_POINT* p) const { EC_POINT_clear_free(p); }
};
using BnCtxPtr = std::unique_ptr<BN_CTX, BnCtxFree>;
using BnPtr = std::unique_ptr<BIGNUM, BnClearFree>;
using GroupPtr = std::unique_ptr<EC_GROUP, GroupFree>;
using PointPtr = std::unique_ptr<EC_POINT, PointClearFree>;

// The curve of an EC key (named or with explicit parameters).
GroupPtr GroupOf(const EVP_PKEY* key) {
  OSSL_PARAM* params = nullptr;
  // Exports the domain parameters alone, so public-only keys work too; params is an allocated copy
  // that must be freed once the group is built.
  if (key == nullptr || EVP_PKEY_todata(key, EVP_PKEY_KEY_PARAMETERS, &params) != 1) return nullptr;
  GroupPtr group(EC_GROUP_new_from_params(params, nullptr, nullptr));
  OSSL_PARAM_free(params);
  return group;
}

// The public point of a key, checked to lie on the curve.
PointPtr PublicPoint(const EC_GROUP* group, const EVP_PKEY* key, BN_CTX* ctx) {
  size_t len = 0;
  if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, nullptr, 0, &len) != 1 || len == 0) return nullptr;
  Bytes octets(len);
  PointPtr point(EC_POINT_new(group));
  if (point == nullptr ||
      EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, octets.data(), octets.size(), &len) != 1 ||
      EC_POINT_oct2point(group, point.get(), octets.data(), len, ctx) != 1 ||
      EC_POINT_is_at_infinity(group, point.get()) == 1 || EC_POINT_is_on_curve(group, point.get(), ctx) != 1)
    return nullptr;
  return point;
}

BnPtr PrivateScalar(const EVP_PKEY* key) {
  // d starts null so that the library allocates it; ownership then moves to the BnPtr, which
  // clears the value when freed. The flag asks the BIGNUM code for its constant-time paths.
  BIGNUM* d = nullptr;
  if (EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_PRIV_KEY, &d) != 1) return nullptr;
  BN_set_flags(d, BN_FLG_CONSTTIME);
  return BnPtr(d);
}

// A field element as `size` big-endian bytes, appended.
bool PutElement(const BIGNUM* v, size_t size, Bytes* out) {
  const size_t at = out->size();
  out->resize(at + size);
  // Pads with leading zeros to the fixed width: with size 32, the value 1 becomes 31 zero bytes
  // and 01. A value too wide gives -1 and thus false.
  return BN_bn2binpad(v, out->data() + at, static_cast<int>(size)) == static_cast<int>(size);
}

bool PutPoint(const EC_GROUP* group, const EC_POINT* point, size_t size, BN_CTX* ctx, Bytes* out) {
  BnPtr x(BN_new()), y(BN_new());
  return x && y && EC_POINT_get_affine_coordinates(group, point, x.get(), y.get(), ctx) == 1 &&
         PutElement(x.get(), size, out) && PutElement(y.get(), size, out);
}

// Z = SM3(ENTL || ID || a || b || x_G || y_G || x_P || y_P).
bool UserHash(const EC_GROUP* group, const std::string& id, const EC_POINT* pub, size_t size, BN_CTX* ctx, Bytes* z) {
  if (id.size() > 0x1FFF) return false;  // ENTL counts bits in 16 bits
  BnPtr p(BN_new()), a(BN_new()), b(BN_new());
  if (!p || !a || !b || EC_GROUP_get_curve(group, p.get(), a.get(), b.get(), ctx) != 1) return false;
  // For a 16-byte ID bits is 128, so the input starts with 00 80. The limit of 8191 bytes gives
  // 65528 bits, which still fits.
  const size_t bits = id.size() * 8;
  Bytes in = {static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
  in.insert(in.end(), id.begin(), id.end());
  if (!PutElement(a.get(), size, &in) || !PutElement(b.get(), size, &in) ||
      !PutPoint(group, EC_GROUP_get0_generator(group), size, ctx, &in) || !PutPoint(group, pub, size, ctx, &in))
    return false;
  *z = Sm3(in);
  return z->size() == 32;
}

// x' = 2^w + (x mod 2^w) of a point's x coordinate.
BnPtr Reduced(const EC_GROUP* group, const EC_POINT* point, int w, BN_CTX* ctx) {
  BnPtr x(BN_new());
  // BN_mask_bits fails on a number already shorter than the mask, so it runs only when x has more
  // than w bits. With w = 127 the result lies between 2^127 and 2^128 - 1.
  if (!x || EC_POINT_get_affine_coordinates(group, point, x.get(), nullptr, ctx) != 1 ||
      (BN_num_bits(x.get()) > w && BN_mask_bits(x.get(), w) != 1) || BN_set_bit(x.get(), w) != 1)
    return nullptr;
  return x;
}

// KDF(Z, klen): SM3(Z || ct) for ct = 1, 2, ... (32-bit big-endian), cut.
bool Sm3Kdf(const Bytes& z, size_t key_len, Bytes* key) {
  key->clear();
  Bytes in = z;
  in.resize(z.size() + 4);
  // Each block adds 32 bytes, so a key_len of 48 takes ct = 1 and 2, and the 64 bytes are cut to
  // 48.
  for (uint32_t ct = 1; key->size() < key_len; ++ct) {
    in[z.size()] = static_cast<uint8_t>(ct >> 24);
    in[z.size() + 1] = static_cast<uint8_t>(ct >> 16);
    in[z.size() + 2] = static_cast<uint8_t>(ct >> 8);
    in[z.size() + 3] = static_cast<uint8_t>(ct);
    Bytes block = Sm3(in);
    if (block.size() != 32) {
      Wipe(&in);
      Wipe(key);
      return false;
    }
    key->insert(key->end(), block.begin(), block.end());
    Wipe(&block);
  }
  key->resize(key_len);
  Wipe(&in);
  return true;
}

}  // namespace hs_crypto_detail

bool Sm2KeyAgreement(const Sm2AgreementKeys& keys, bool initiator, size_t key_len, Bytes* key) {
  using namespace hs_crypto_detail;
  key->clear();
  if (keys.own_static == nullptr || keys.own_ephemeral == nullptr || keys.peer_static == nullptr ||
      keys.peer_ephemeral == nullptr || key_len == 0)
    return false;
  BnCtxPtr ctx(BN_CTX_secure_new());
  GroupPtr group = GroupOf(keys.own_static);
  if (!ctx || !group) return false;
  // One curve for all four keys.
  for (const EVP_PKEY* other : {keys.own_ephemeral, keys.peer_static, keys.peer_ephemeral}) {
    GroupPtr g = GroupOf(other);
    if (!g || EC_GROUP_cmp(group.get(), g.get(), ctx.get()) != 0) return false;
  }
  const EC_GROUP* G = group.get();
  const BIGNUM* n = EC_GROUP_get0_order(G);
  const BIGNUM* h = EC_GROUP_get0_cofactor(G);
  const size_t size = static_cast<size_t>((EC_GROUP_get_degree(G) + 7) / 8);
  // Integer form of the header's formula: an order of 256 bits gives (256 + 1) / 2 - 1 = 127.
  const int w = (BN_num_bits(n) + 1) / 2 - 1;
  BnPtr d = PrivateScalar(keys.own_static), r = PrivateScalar(keys.own_ephemeral);
  PointPtr own_pub = PublicPoint(G, keys.own_static, ctx.get());
  PointPtr own_eph = PublicPoint(G, keys.own_ephemeral, ctx.get());
  PointPtr peer_pub = PublicPoint(G, keys.peer_static, ctx.get());
  PointPtr peer_eph = PublicPoint(G, keys.peer_ephemeral, ctx.get());
  if (!d || !r || !own_pub || !own_eph || !peer_pub || !peer_eph || n == nullptr || h == nullptr || w <= 0)
    return false;
  BnPtr own_x = Reduced(G, own_eph.get(), w, ctx.get());
  BnPtr peer_x = Reduced(G, peer_eph.get(), w, ctx.get());
  // t and its multiple by h depend on the private keys, so both live in secure BIGNUMs and carry
  // the constant-time flag.
  BnPtr t(BN_secure_new()), ht(BN_secure_new());
  PointPtr sum(EC_POINT_new(G)), v(EC_POINT_new(G));
  if (!own_x || !peer_x || !t || !ht || !sum || !v) return false;
  BN_set_flags(t.get(), BN_FLG_CONSTTIME);
  BN_set_flags(ht.get(), BN_FLG_CONSTTIME);
  // t = (d + x'_own * r) mod n; V = [h * t](P_peer + [x'_peer] R_peer).
  if (BN_mod_mul(t.get(), own_x.get(), r.get(), n, ctx.get()) != 1 ||
      BN_mod_add(t.get(), t.get(), d.get(), n, ctx.get()) != 1 || BN_mul(ht.get(), t.get(), h, ctx.get()) != 1 ||
      EC_POINT_mul(G, sum.get(), nullptr, peer_eph.get(), peer_x.get(), ctx.get()) != 1 ||
      EC_POINT_add(G, sum.get(), peer_pub.get(), sum.get(), ctx.get()) != 1 ||
      EC_POINT_mul(G, v.get(), nullptr, sum.get(), ht.get(), ctx.get()) != 1 || EC_POINT_is_at_infinity(G, v.get()) == 1)
    return false;
  Bytes z_own, z_peer, input;
  if (!UserHash(G, keys.own_id, own_pub.get(), size, ctx.get(), &z_own) ||
      !UserHash(G, keys.peer_id, peer_pub.get(), size, ctx.get(), &z_peer) ||
      !PutPoint(G, v.get(), size, ctx.get(), &input)) {
    Wipe(&input);
    return false;
  }
  // Both sides must hash the same bytes, so the initiator's hash goes first whichever side runs
  // this. For the responder, z_own is therefore zb.
  const Bytes& za = initiator ? z_own : z_peer;
  const Bytes& zb = initiator ? z_peer : z_own;
  input.insert(input.end(), za.begin(), za.end());
  input.insert(input.end(), zb.begin(), zb.end());
  const bool ok = Sm3Kdf(input, key_len, key);
  Wipe(&input);
  return ok;
}

void Wipe(Bytes* b) {
  if (!b->empty()) OPENSSL_cleanse(b->data(), b->size());
  b->clear();
}

Bytes CertDer(X509* cert) {
  Bytes out;
  // The first call only measures; a failure there returns an empty buffer, which
  // SendOwnCertificates turns into an internal error.
  const int len = i2d_X509(cert, nullptr);
  if (len <= 0) return out;
  out.resize(static_cast<size_t>(len));
  unsigned char* p = out.data();
  i2d_X509(cert, &p);
  return out;
}

}  // namespace gmtls::hs
