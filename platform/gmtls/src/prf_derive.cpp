// The TLS 1.2 PRF over HMAC with the suite's digest (RFC 5246 section 5):
//   P_hash(secret, seed) = HMAC(secret, A(1) || seed) || HMAC(secret, A(2) || seed) || ...
//   A(0) = seed, A(i) = HMAC(secret, A(i-1)).

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstring>
#include <memory>

#include "gmtls/errors.h"
#include "gmtls/prf.h"

namespace gmtls {

namespace gmtls_prf_derive {

// Turns a suite's secrets into TLS 1.2 key material. Prf runs one HMAC context through P_hash:
// Init keys it once, then each HMAC value is a Start, some Updates and a Final. MasterSecret,
// KeyBlock and FinishedVerifyData fix the label, the seed order and the output length, and take
// the digest from a byte of the suite's algorithm2. KeyBlockLayoutFor gives the sizes by which a
// key block is cut into keys. An unknown digest index becomes a null digest, which Prf refuses
// with an error.
const EVP_MD* DigestOfIndex(int index) {
  switch (index) {
    case SSL_MD_SM3_IDX:
      return EVP_sm3();
    case SSL_MD_SHA256_IDX:
      return EVP_sha256();
    default:
      return nullptr;
  }
}

struct MacDeleter {
  void operator()(EVP_MAC* m) const { EVP_MAC_free(m); }
  void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
};

// One HMAC keyed once, restarted for each output block.
class Hmac {
 public:
  bool Init(const EVP_MD* md, const uint8_t* key, size_t key_len) {
    // HMAC is fetched once for the process (and kept for it); should that
    // fail, each PRF fetches it again.
    static EVP_MAC* const kShared = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC* mac = kShared;
    if (mac == nullptr) {
      // mac_ owns only this fallback fetch; the shared HMAC is never put in it, so destroying an
      // Hmac cannot free what other PRFs use.
      mac_.reset(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
      mac = mac_.get();
    }
    if (mac == nullptr) return false;
    ctx_.reset(EVP_MAC_CTX_new(mac));
    if (!ctx_) return false;
    const char* name = EVP_MD_get0_name(md);
    OSSL_PARAM params[2] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(name), 0), OSSL_PARAM_END};
    // A zero-length secret still keys the HMAC (an empty key).
    static const uint8_t kEmpty[1] = {0};
    // A null key would mean "keep the present key" to EVP_MAC_init, so an empty secret must come
    // with a non-null pointer.
    if (EVP_MAC_init(ctx_.get(), key_len ? key : kEmpty, key_len, params) != 1) return false;
    size_ = static_cast<size_t>(EVP_MD_get_size(md));
    return true;
  }
  // Null key and parameters rewind the context to the start of a message under the key and digest
  // that Init set.
  bool Start() { return EVP_MAC_init(ctx_.get(), nullptr, 0, nullptr) == 1; }
  // An empty piece is skipped before its pointer is looked at: FinishedVerifyData passes a null
  // second seed of length 0.
  bool Update(const uint8_t* p, size_t n) { return n == 0 || EVP_MAC_update(ctx_.get(), p, n) == 1; }
  bool Final(uint8_t* out) {
    size_t len = 0;
    return EVP_MAC_final(ctx_.get(), out, &len, EVP_MAX_MD_SIZE) == 1 && len == size_;
  }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<EVP_MAC, MacDeleter> mac_;
  std::unique_ptr<EVP_MAC_CTX, MacDeleter> ctx_;
  size_t size_ = 0;
};

}  // namespace gmtls_prf_derive

const EVP_MD* PrfDigest(const CipherSuite& suite) {
  return gmtls_prf_derive::DigestOfIndex(static_cast<int>((suite.algorithm2 >> 8) & 0xFF));
}

const EVP_MD* HandshakeDigest(const CipherSuite& suite) {
  return gmtls_prf_derive::DigestOfIndex(static_cast<int>(suite.algorithm2 & 0xFF));
}

bool Prf(const EVP_MD* md, const uint8_t* secret, size_t secret_len, std::string_view label, const uint8_t* seed,
         size_t seed_len, const uint8_t* seed2, size_t seed2_len, uint8_t* out, size_t out_len) {
  if (md == nullptr) {
    GMTLS_ERR(SSL_F_TLS1_PRF, SSL_R_CIPHER_OR_HASH_UNAVAILABLE);
    return false;
  }
  gmtls_prf_derive::Hmac hmac;
  if (!hmac.Init(md, secret, secret_len)) {
    GMTLS_ERR(SSL_F_TLS1_PRF, GMTLS_R_EVP_LIB);
    return false;
  }
  const auto* lab = reinterpret_cast<const uint8_t*>(label.data());
  uint8_t a[EVP_MAX_MD_SIZE];
  uint8_t block[EVP_MAX_MD_SIZE];
  const size_t n = hmac.size();
  // The seed of P_hash is label || seed || seed2, fed in pieces so that it need not be joined in a
  // buffer.
  bool ok = hmac.Start() && hmac.Update(lab, label.size()) && hmac.Update(seed, seed_len) &&
            hmac.Update(seed2, seed2_len) && hmac.Final(a);  // A(1)
  size_t done = 0;
  while (ok && done < out_len) {
    ok = hmac.Start() && hmac.Update(a, n) && hmac.Update(lab, label.size()) && hmac.Update(seed, seed_len) &&
         hmac.Update(seed2, seed2_len) && hmac.Final(block);
    if (!ok) break;
    // The last block is cut to what is still wanted. A 48-byte master secret from a 32-byte digest
    // takes 32 bytes, then 16.
    const size_t take = out_len - done < n ? out_len - done : n;
    std::memcpy(out + done, block, take);
    done += take;
    // a is replaced only after the output block that used it, and not at all once the output is
    // full.
    if (done < out_len) ok = hmac.Start() && hmac.Update(a, n) && hmac.Final(a);  // A(i+1)
  }
  OPENSSL_cleanse(a, sizeof(a));
  OPENSSL_cleanse(block, sizeof(block));
  if (!ok) {
    // Blocks already copied out are wiped too, so a failure here leaves no partial key material
    // with the caller.
    OPENSSL_cleanse(out, out_len);
    GMTLS_ERR(SSL_F_TLS1_PRF, GMTLS_R_EVP_LIB);
  }
  return ok;
}

bool MasterSecret(const CipherSuite& suite, const uint8_t* pms, size_t pms_len, const uint8_t* client_random,
                  const uint8_t* server_random, uint8_t* master) {
  return Prf(PrfDigest(suite), pms, pms_len, "master secret", client_random, kRandomLen, server_random, kRandomLen,
             master, kMasterSecretLen);
}

bool KeyBlock(const CipherSuite& suite, const uint8_t* master, const uint8_t* client_random,
              const uint8_t* server_random, uint8_t* out, size_t out_len) {
  // The server random goes first here, the reverse of MasterSecret; both peers must keep this
  // order or their keys differ.
  return Prf(PrfDigest(suite), master, kMasterSecretLen, "key expansion", server_random, kRandomLen, client_random,
             kRandomLen, out, out_len);
}

bool FinishedVerifyData(const CipherSuite& suite, const uint8_t* master, bool client_side,
                        const uint8_t* handshake_hash, size_t hash_len, uint8_t* out) {
  // client_side names the side whose Finished is computed, so checking the peer's message needs
  // the peer's side here.
  return Prf(PrfDigest(suite), master, kMasterSecretLen, client_side ? "client finished" : "server finished",
             handshake_hash, hash_len, nullptr, 0, out, kFinishedLen);
}

// The layout is written only when both cipher and MAC are known. For SSL_SM4 with SSL_SM3,
// CiphersFromKeyBlock finds the MAC keys at 0 and 32 and the cipher keys at 64 and 80.
bool KeyBlockLayoutFor(const CipherSuite& suite, KeyBlockLayout* layout) {
  KeyBlockLayout l;
  switch (suite.algorithm_enc) {
    case SSL_SM4:
      l.key_len = 16;
      l.iv_len = 16;
      break;
    case SSL_AES256:
      l.key_len = 32;
      l.iv_len = 16;
      break;
    case SSL_QTSM4:
      l.key_len = 16;
      l.iv_len = 0;
      break;
    default:
      return false;
  }
  switch (suite.algorithm_mac) {
    case SSL_SM3:
    case SSL_SHA256:
      l.mac_key_len = 32;
      break;
    case SSL_QTSM3:
      l.mac_key_len = 8;
      break;
    default:
      return false;
  }
  *layout = l;
  return true;
}

}  // namespace gmtls
