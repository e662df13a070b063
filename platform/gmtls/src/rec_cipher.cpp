// CBC record protection with an explicit IV (RFC 4346 section 6.2.3.2):
//   fragment = IV || E(data || MAC || padding), padding = p+1 bytes of value p,
//   MAC over seq_num || type || version || length || data.
// Opening checks the padding and the MAC in constant time: a bad padding is
// taken as no padding; the MAC over the data, whose length follows the
// padding byte, is computed with the same work for every length the record
// allows (rec_ct_mac.h: the same compressions of SM3 or SHA-256, the digest
// of the true length picked out with masks; the QTSM3 digest, whose insides
// are not ours, is run over every length the record allows and the one
// wanted is picked out the same way); the received MAC is copied out of the
// record without a secret-dependent address; the two verdicts are combined
// without a branch.

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <cstring>
#include <vector>

#include "gmtls/prf.h"
#include "gmtls/qt_objects.h"
#include "gmtls/record.h"
#include "rec_ct_mac.h"

namespace gmtls {

namespace gmtls_rec_cipher {

using ct::Eq;
using ct::Ge;
using ct::IsZero;
using ct::Lt;

void PutHeader(uint8_t* h, uint64_t seq, uint8_t type, uint16_t version, size_t len) {
  for (int i = 7; i >= 0; --i) {
    h[i] = static_cast<uint8_t>(seq);
    seq >>= 8;
  }
  h[8] = type;
  h[9] = static_cast<uint8_t>(version >> 8);
  h[10] = static_cast<uint8_t>(version);
  h[11] = static_cast<uint8_t>(len >> 8);
  h[12] = static_cast<uint8_t>(len);
}

constexpr size_t kMacHeaderLen = 13;

// The record MAC: HMAC over the suite's digest, or the QTSM3 keyed digest.
class RecordMac {
 public:
  ~RecordMac() {
    EVP_MAC_CTX_free(hmac_);
    EVP_MAC_free(mac_);
    EVP_MD_CTX_free(md_ctx_);
    EVP_MD_free(md_);
    OPENSSL_cleanse(key_.data(), key_.size());
  }

  bool Init(EVP_MD* md, bool qt, const uint8_t* key, size_t key_len) {
    md_ = md;
    qt_ = qt;
    key_.assign(key, key + key_len);
    const int size = EVP_MD_get_size(md);
    if (size <= 0) return false;
    size_ = static_cast<size_t>(size);
    if (!qt_) {
      // The check of a received MAC runs on the constant-time HMAC.
      const ct::BlockDigest* d = ct::BlockDigestNamed(EVP_MD_get0_name(md));
      if (d == nullptr || size_ != ct::kDigestLen) return false;
      ct_.Init(*d, key, key_len);
    }
    if (qt_) {
      md_ctx_ = EVP_MD_CTX_new();
      return md_ctx_ != nullptr && Start();
    }
    mac_ = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (mac_ == nullptr) return false;
    hmac_ = EVP_MAC_CTX_new(mac_);
    if (hmac_ == nullptr) return false;
    OSSL_PARAM params[2] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(EVP_MD_get0_name(md)), 0),
        OSSL_PARAM_END};
    static const uint8_t kEmpty[1] = {0};
    return EVP_MAC_init(hmac_, key_len ? key_.data() : kEmpty, key_len, params) == 1;
  }

  bool Start() {
    if (!qt_) return EVP_MAC_init(hmac_, nullptr, 0, nullptr) == 1;
    if (EVP_DigestInit_ex2(md_ctx_, md_, nullptr) != 1) return false;
    ERR_set_mark();
    const int taken = EVP_MD_CTX_ctrl(md_ctx_, kQtsm3CtrlSetMacKey, static_cast<int>(key_.size()), key_.data());
    ERR_pop_to_mark();
    if (taken > 0) return true;
    OSSL_PARAM params[2] = {OSSL_PARAM_construct_octet_string(kQtsm3KeyParam, key_.data(), key_.size()),
                            OSSL_PARAM_END};
    return EVP_MD_CTX_set_params(md_ctx_, params) == 1;
  }

  bool Update(const uint8_t* p, size_t n) {
    if (n == 0) return true;
    return qt_ ? EVP_DigestUpdate(md_ctx_, p, n) == 1 : EVP_MAC_update(hmac_, p, n) == 1;
  }

  bool Final(uint8_t* out) {
    if (qt_) {
      unsigned int n = 0;
      return EVP_DigestFinal_ex(md_ctx_, out, &n) == 1 && n == size_;
    }
    size_t n = 0;
    return EVP_MAC_final(hmac_, out, &n, EVP_MAX_MD_SIZE) == 1 && n == size_;
  }

  size_t size() const { return size_; }

  // The MAC over head (13 bytes) || data[0..len), len secret within
  // [min_len, max_len], with the same work for every len. False when the
  // digest failed.
  bool MacSecretLength(uint64_t seq, uint8_t type, uint16_t version, const uint8_t* data, size_t len, size_t min_len,
                       size_t max_len, uint8_t* out) {
    uint8_t head[kMacHeaderLen];
    if (!qt_) {
      PutHeader(head, seq, type, version, len);
      ct_.MacSecretLength(head, sizeof head, data, len, min_len, max_len, out);
      return true;
    }
    // Every length the record allows, the wanted one kept.
    bool ran = true;
    std::memset(out, 0, size_);
    uint8_t mac[EVP_MAX_MD_SIZE];
    for (size_t n = min_len; n <= max_len; ++n) {
      PutHeader(head, seq, type, version, n);
      const bool one = Start() && Update(head, sizeof head) && Update(data, n) && Final(mac);
      ran = one && ran;
      const uint8_t keep = static_cast<uint8_t>(Eq(n, len));
      for (size_t i = 0; i < size_; ++i) out[i] |= mac[i] & keep;
    }
    OPENSSL_cleanse(mac, sizeof mac);
    return ran;
  }

 private:
  EVP_MD* md_ = nullptr;
  bool qt_ = false;
  std::vector<uint8_t> key_;
  size_t size_ = 0;
  EVP_MAC* mac_ = nullptr;
  EVP_MAC_CTX* hmac_ = nullptr;
  EVP_MD_CTX* md_ctx_ = nullptr;
  ct::CtHmac ct_;
};

class CbcRecordCipher : public RecordCipher {
 public:
  ~CbcRecordCipher() override {
    EVP_CIPHER_CTX_free(enc_);
    EVP_CIPHER_CTX_free(dec_);
    EVP_CIPHER_free(cipher_);
  }

  bool Init(EVP_CIPHER* cipher, EVP_MD* md, bool qt, const uint8_t* mac_key, size_t mac_key_len, const uint8_t* key,
            size_t key_len) {
    cipher_ = cipher;
    if (EVP_CIPHER_get_mode(cipher) != EVP_CIPH_CBC_MODE) {
      EVP_MD_free(md);
      return false;
    }
    const int block = EVP_CIPHER_get_block_size(cipher);
    const int iv = EVP_CIPHER_get_iv_length(cipher);
    if (block < 8 || block > 32 || iv != block || EVP_CIPHER_get_key_length(cipher) != static_cast<int>(key_len)) {
      EVP_MD_free(md);
      return false;
    }
    block_ = static_cast<size_t>(block);
    if (!mac_.Init(md, qt, mac_key, mac_key_len)) return false;
    // One context per direction, each keyed once: later records set only
    // the IV, and the key schedules of the two directions differ.
    enc_ = EVP_CIPHER_CTX_new();
    dec_ = EVP_CIPHER_CTX_new();
    if (enc_ == nullptr || dec_ == nullptr) return false;
    uint8_t zero_iv[EVP_MAX_IV_LENGTH] = {};
    if (EVP_CipherInit_ex2(enc_, cipher_, key, zero_iv, 1, nullptr) != 1 ||
        EVP_CipherInit_ex2(dec_, cipher_, key, zero_iv, 0, nullptr) != 1) {
      return false;
    }
    EVP_CIPHER_CTX_set_padding(enc_, 0);
    EVP_CIPHER_CTX_set_padding(dec_, 0);
    // The smallest record: one byte of padding after the MAC, whole blocks.
    min_len_ = block_ + ((mac_.size() + 1 + block_ - 1) / block_) * block_;
    return true;
  }

  size_t mac_size() const override { return mac_.size(); }
  size_t block_size() const override { return block_; }
  size_t SealedLen(size_t plain_len) const override { return block_ + plain_len + mac_.size() + block_; }

  bool Seal(uint64_t seq, uint8_t type, uint16_t version, const uint8_t* data, size_t len, uint8_t* out,
            size_t* out_len) override {
    const size_t mac_len = mac_.size();
    const size_t pad = block_ - 1 - ((len + mac_len) % block_);  // value of each padding byte
    const size_t inner = len + mac_len + pad + 1;
    uint8_t* iv = out;
    uint8_t* body = out + block_;
    if (RAND_bytes(iv, static_cast<int>(block_)) != 1) return false;
    uint8_t header[kMacHeaderLen];
    PutHeader(header, seq, type, version, len);
    if (len) std::memmove(body, data, len);
    if (!mac_.Start() || !mac_.Update(header, sizeof(header)) || !mac_.Update(body, len) ||
        !mac_.Final(body + len)) {
      return false;
    }
    std::memset(body + len + mac_len, static_cast<int>(pad), pad + 1);
    int n = 0;
    if (EVP_CipherInit_ex2(enc_, nullptr, nullptr, iv, 1, nullptr) != 1 ||
        EVP_CipherUpdate(enc_, body, &n, body, static_cast<int>(inner)) != 1 || static_cast<size_t>(n) != inner) {
      return false;
    }
    *out_len = block_ + inner;
    return true;
  }

  bool Open(uint64_t seq, uint8_t type, uint16_t version, uint8_t* frag, size_t len, size_t* plain_len) override {
    // Public facts only: the length and the block grid.
    if (len < min_len_ || (len % block_) != 0) return false;
    const size_t mac_len = mac_.size();
    uint8_t* p = frag + block_;
    const size_t n = len - block_;
    int outl = 0;
    if (EVP_CipherInit_ex2(dec_, nullptr, nullptr, frag, 0, nullptr) != 1 ||
        EVP_CipherUpdate(dec_, p, &outl, p, static_cast<int>(n)) != 1 || static_cast<size_t>(outl) != n) {
      return false;
    }

    // Padding: p[n-1] = pad, the pad+1 last bytes all equal pad, and room for
    // the MAC before them. Every one of the last 256 bytes (or n) is looked at.
    const size_t pad = p[n - 1];
    size_t good = Ge(n, pad + 1 + mac_len);
    const size_t to_check = n < 256 ? n : 256;
    for (size_t i = 0; i < to_check; ++i) {
      const size_t in_pad = Lt(i, pad + 1);
      const size_t b = p[n - 1 - i];
      good &= ~(in_pad & (pad ^ b));
    }
    good = Eq(good & 0xFF, 0xFF);
    const size_t removed = (pad + 1) & good;  // a bad padding removes nothing
    const size_t data_len = n - mac_len - removed;
    // The lengths the record allows: public.
    const size_t last_start = n - mac_len;
    const size_t first_start = last_start > 256 ? last_start - 256 : 0;

    uint8_t computed[EVP_MAX_MD_SIZE];
    const bool ran = mac_.MacSecretLength(seq, type, version, p, data_len, first_start, last_start, computed);

    // The received MAC at p[data_len..), read from every place it can start.
    uint8_t received[EVP_MAX_MD_SIZE] = {};
    for (size_t j = first_start; j <= last_start; ++j) {
      const uint8_t m = static_cast<uint8_t>(Eq(j, data_len));
      const uint8_t* src = p + j;
      for (size_t i = 0; i < mac_len; ++i) received[i] |= src[i] & m;
    }
    good &= IsZero(static_cast<size_t>(CRYPTO_memcmp(received, computed, mac_len)));
    OPENSSL_cleanse(computed, sizeof(computed));

    std::memmove(frag, p, last_start);
    *plain_len = data_len;
    return ran && good != 0;
  }

 private:
  EVP_CIPHER* cipher_ = nullptr;
  EVP_CIPHER_CTX* enc_ = nullptr;
  EVP_CIPHER_CTX* dec_ = nullptr;
  RecordMac mac_;
  size_t block_ = 16;
  size_t min_len_ = 0;
};

}  // namespace gmtls_rec_cipher

std::unique_ptr<RecordCipher> RecordCipher::Create(const CipherSuite& suite, const uint8_t* mac_key,
                                                   size_t mac_key_len, const uint8_t* key, size_t key_len,
                                                   OSSL_LIB_CTX* libctx) {
  KeyBlockLayout layout;
  if (!KeyBlockLayoutFor(suite, &layout) || mac_key_len != layout.mac_key_len || key_len != layout.key_len) {
    return nullptr;
  }
  EVP_CIPHER* cipher = FetchSuiteCipher(suite, libctx);
  if (cipher == nullptr) return nullptr;
  EVP_MD* md = FetchSuiteMacDigest(suite, libctx);
  auto rc = std::make_unique<gmtls_rec_cipher::CbcRecordCipher>();
  if (md == nullptr) {
    EVP_CIPHER_free(cipher);
    return nullptr;
  }
  if (!rc->Init(cipher, md, suite.algorithm_mac == SSL_QTSM3, mac_key, mac_key_len, key, key_len)) return nullptr;
  return rc;
}

bool CiphersFromKeyBlock(const CipherSuite& suite, const uint8_t* key_block, size_t len, bool is_client,
                         RecordCiphers* out, OSSL_LIB_CTX* libctx) {
  KeyBlockLayout l;
  if (!KeyBlockLayoutFor(suite, &l) || len < l.total()) return false;
  const uint8_t* client_mac = key_block;
  const uint8_t* server_mac = client_mac + l.mac_key_len;
  const uint8_t* client_key = server_mac + l.mac_key_len;
  const uint8_t* server_key = client_key + l.key_len;
  auto client = RecordCipher::Create(suite, client_mac, l.mac_key_len, client_key, l.key_len, libctx);
  auto server = RecordCipher::Create(suite, server_mac, l.mac_key_len, server_key, l.key_len, libctx);
  if (!client || !server) return false;
  out->write = std::move(is_client ? client : server);
  out->read = std::move(is_client ? server : client);
  return true;
}

}  // namespace gmtls
