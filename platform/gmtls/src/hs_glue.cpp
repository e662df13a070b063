#include "hs_glue.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "gmtls/prf.h"
#include "gmtls/qt_objects.h"
#include "gmtls/record.h"
#include "gmtls/ssl.h"
#include "hs_crypto.h"

namespace gmtls::hs {

namespace hs_glue_detail {

SuiteView Make(const CipherSuite& s) {
  SuiteView v;
  v.id = s.wire();
  v.name = s.name;
  v.mkey = s.algorithm_mkey;
  v.auth = s.algorithm_auth;
  v.min_version = s.min_tls;
  v.max_version = s.max_tls;
  v.not_default = (s.algo_strength & SSL_NOT_DEFAULT) != 0;
  v.sm3 = s.algorithm2 == kAlgWordSm3;
  v.suite = &s;
  return v;
}

// The write side of a record direction: TLS 1.1 CBC sealing (explicit IV,
// MAC over seq || type || version || length || data, then padding), with the
// cipher context set up for encryption on every record. Opening stays with
// the record layer's own cipher.
class SealingCipher : public RecordCipher {
 public:
  ~SealingCipher() override {
    OPENSSL_cleanse(mac_key_, sizeof mac_key_);
    OPENSSL_cleanse(key_, sizeof key_);
    EVP_CIPHER_CTX_free(ctx_);
    EVP_CIPHER_free(cipher_);
    EVP_MD_free(md_);
  }

  static std::unique_ptr<RecordCipher> Create(const CipherSuite& suite, const uint8_t* mac_key, size_t mac_key_len,
                                              const uint8_t* key, size_t key_len) {
    auto c = std::make_unique<SealingCipher>();
    c->inner_ = RecordCipher::Create(suite, mac_key, mac_key_len, key, key_len);
    c->cipher_ = FetchSuiteCipher(suite);
    c->md_ = FetchSuiteMacDigest(suite);
    c->ctx_ = EVP_CIPHER_CTX_new();
    if (c->inner_ == nullptr || c->cipher_ == nullptr || c->md_ == nullptr || c->ctx_ == nullptr ||
        mac_key_len > sizeof c->mac_key_ || key_len > sizeof c->key_ ||
        EVP_CIPHER_get_key_length(c->cipher_) != static_cast<int>(key_len))
      return nullptr;
    c->qt_ = suite.algorithm_mac == SSL_QTSM3;
    std::memcpy(c->mac_key_, mac_key, mac_key_len);
    c->mac_key_len_ = mac_key_len;
    std::memcpy(c->key_, key, key_len);
    c->block_ = static_cast<size_t>(EVP_CIPHER_get_block_size(c->cipher_));
    return c;
  }

  size_t mac_size() const override { return inner_->mac_size(); }
  size_t block_size() const override { return block_; }
  size_t SealedLen(size_t plain_len) const override { return inner_->SealedLen(plain_len); }

  bool Seal(uint64_t seq, uint8_t type, uint16_t version, const uint8_t* data, size_t len, uint8_t* out,
            size_t* out_len) override {
    const size_t mac_len = inner_->mac_size();
    const size_t pad = block_ - 1 - ((len + mac_len) % block_);
    const size_t inner = len + mac_len + pad + 1;
    uint8_t* iv = out;
    uint8_t* body = out + block_;
    if (RAND_bytes(iv, static_cast<int>(block_)) != 1) return false;
    uint8_t header[13];
    for (int i = 7; i >= 0; --i) header[7 - i] = static_cast<uint8_t>(seq >> (8 * i));
    header[8] = type;
    header[9] = static_cast<uint8_t>(version >> 8);
    header[10] = static_cast<uint8_t>(version);
    header[11] = static_cast<uint8_t>(len >> 8);
    header[12] = static_cast<uint8_t>(len);
    if (len != 0) std::memmove(body, data, len);
    if (!Mac(header, body, len, body + len)) return false;
    std::memset(body + len + mac_len, static_cast<int>(pad), pad + 1);
    int n = 0;
    if (EVP_EncryptInit_ex2(ctx_, cipher_, key_, iv, nullptr) != 1 || EVP_CIPHER_CTX_set_padding(ctx_, 0) != 1 ||
        EVP_EncryptUpdate(ctx_, body, &n, body, static_cast<int>(inner)) != 1 || static_cast<size_t>(n) != inner)
      return false;
    *out_len = block_ + inner;
    return true;
  }

  bool Open(uint64_t seq, uint8_t type, uint16_t version, uint8_t* frag, size_t len, size_t* plain_len) override {
    return inner_->Open(seq, type, version, frag, len, plain_len);
  }

 private:
  bool Mac(const uint8_t* header, const uint8_t* data, size_t len, uint8_t* out) {
    std::vector<uint8_t> input(header, header + 13);
    input.insert(input.end(), data, data + len);
    size_t out_len = 0;
    if (qt_) return Qtsm3Mac(md_, mac_key_, mac_key_len_, input.data(), input.size(), out, &out_len);
    OSSL_PARAM params[2] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(EVP_MD_get0_name(md_)), 0),
        OSSL_PARAM_END};
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* ctx = mac != nullptr ? EVP_MAC_CTX_new(mac) : nullptr;
    const bool ok = ctx != nullptr && EVP_MAC_init(ctx, mac_key_, mac_key_len_, params) == 1 &&
                    EVP_MAC_update(ctx, input.data(), input.size()) == 1 &&
                    EVP_MAC_final(ctx, out, &out_len, EVP_MAX_MD_SIZE) == 1;
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
    return ok;
  }

  std::unique_ptr<RecordCipher> inner_;
  EVP_CIPHER* cipher_ = nullptr;
  EVP_MD* md_ = nullptr;
  EVP_CIPHER_CTX* ctx_ = nullptr;
  bool qt_ = false;
  uint8_t mac_key_[64] = {};
  size_t mac_key_len_ = 0;
  uint8_t key_[64] = {};
  size_t block_ = 16;
};

// The connection's descriptor: a peer that went away makes a write fail
// (EPIPE) instead of raising SIGPIPE in the caller's process.
class QuietFdStream : public StreamIo {
 public:
  explicit QuietFdStream(int fd) : fd_(fd) {}

  long Read(uint8_t* buf, size_t len) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buf, len);
      if (n >= 0) return static_cast<long>(n);
      if (errno != EINTR) return -1;
    }
  }

  long Write(const uint8_t* buf, size_t len) override {
    for (;;) {
      ssize_t n = ::send(fd_, buf, len, MSG_NOSIGNAL);
      if (n < 0 && errno == ENOTSOCK) n = ::write(fd_, buf, len);
      if (n > 0) return static_cast<long>(n);
      if (n < 0 && errno == EINTR) continue;
      return -1;
    }
  }

 private:
  int fd_;
};

class LayerIo : public RecordIo {
 public:
  explicit LayerIo(int fd) : stream_(fd), layer_(&stream_) {}

  void SetVersion(int version, bool strict) override { layer_.SetVersion(static_cast<uint16_t>(version), strict); }

  bool Send(uint8_t content_type, const uint8_t* p, size_t n) override {
    return layer_.Write(content_type, p, n) == RecordStatus::kOk;
  }

  int Receive(uint8_t* content_type, Bytes* payload, uint8_t* alert) override {
    Record record;
    const RecordStatus st = layer_.Read(&record);
    if (st == RecordStatus::kOk) {
      *content_type = record.type;
      *payload = std::move(record.data);
      return 1;
    }
    if (st == RecordStatus::kFatal) {
      *alert = layer_.alert();
      return -1;
    }
    return 0;
  }

  bool SetKeys(const SuiteView& suite, const Bytes& key_block, bool client) override {
    RecordCiphers ciphers;
    if (!CiphersFromKeyBlock(*suite.suite, key_block.data(), key_block.size(), client, &ciphers)) return false;
    // The write side seals with its own encryption context (see SealingCipher).
    KeyBlockLayout l;
    if (!KeyBlockLayoutFor(*suite.suite, &l) || key_block.size() < l.total()) return false;
    const uint8_t* mac = key_block.data() + (client ? 0 : l.mac_key_len);
    const uint8_t* key = key_block.data() + 2 * l.mac_key_len + (client ? 0 : l.key_len);
    auto write = SealingCipher::Create(*suite.suite, mac, l.mac_key_len, key, l.key_len);
    if (write == nullptr) return false;
    layer_.SetPendingRead(std::move(ciphers.read));
    layer_.SetPendingWrite(std::move(write));
    return true;
  }

  bool SendChangeCipherSpec() override { return layer_.SendChangeCipherSpec() == RecordStatus::kOk; }

  bool ActivateRead() override { return layer_.ActivateRead(); }

 private:
  QuietFdStream stream_;
  RecordLayer layer_;
};

}  // namespace hs_glue_detail

std::vector<SuiteView> AllSuites() {
  std::vector<SuiteView> out;
  size_t n = 0;
  const CipherSuite* g = GmsslSuites(&n);
  for (size_t i = 0; i < n; ++i) out.push_back(hs_glue_detail::Make(g[i]));
  const CipherSuite* q = QknSuites(&n);
  for (size_t i = 0; i < n; ++i) out.push_back(hs_glue_detail::Make(q[i]));
  return out;
}

bool FindSuite(uint16_t id, SuiteView* view) {
  const CipherSuite* s = gmtls::FindSuite(0x03000000u | id);
  if (s == nullptr) return false;
  *view = hs_glue_detail::Make(*s);
  return true;
}

bool ViewOf(const CipherSuite* suite, SuiteView* view) {
  if (suite == nullptr) return false;
  *view = hs_glue_detail::Make(*suite);
  return true;
}

bool SuiteUsable(const SuiteView& view) { return view.suite != nullptr && SuiteAvailable(*view.suite); }

void RaiseError(int function, int reason) { GMTLS_ERR(function, reason); }

size_t QknZeroBlock(const SuiteView& suite, const uint8_t* key, size_t key_len, uint8_t* out) {
  if (suite.suite == nullptr || key_len < kQknKeyLength) return 0;
  const int n = qkn_encrypt_zero_block(*suite.suite, key, out);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

bool MasterSecret(const SuiteView& suite, const Bytes& premaster, const uint8_t* client_random,
                  const uint8_t* server_random, Bytes* master) {
  master->assign(kMasterSecretLen, 0);
  if (gmtls::MasterSecret(*suite.suite, premaster.data(), premaster.size(), client_random, server_random,
                          master->data()))
    return true;
  Wipe(master);
  return false;
}

bool KeyBlock(const SuiteView& suite, const Bytes& master, const uint8_t* client_random, const uint8_t* server_random,
              Bytes* block) {
  KeyBlockLayout layout;
  if (master.size() != kMasterSecretLen || !KeyBlockLayoutFor(*suite.suite, &layout)) return false;
  block->assign(layout.total(), 0);
  if (gmtls::KeyBlock(*suite.suite, master.data(), client_random, server_random, block->data(), block->size()))
    return true;
  Wipe(block);
  return false;
}

bool FinishedData(const SuiteView& suite, const Bytes& master, bool client, const Bytes& transcript, Bytes* out) {
  const EVP_MD* md = HandshakeDigest(*suite.suite);
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int hash_len = 0;
  if (md == nullptr || master.size() != kMasterSecretLen ||
      EVP_Digest(transcript.data(), transcript.size(), hash, &hash_len, md, nullptr) != 1)
    return false;
  out->assign(kFinishedLen, 0);
  return FinishedVerifyData(*suite.suite, master.data(), client, hash, hash_len, out->data());
}

std::unique_ptr<RecordIo> RecordIo::New(int fd) { return std::make_unique<hs_glue_detail::LayerIo>(fd); }

}  // namespace gmtls::hs
