/*
 * Adapts the suite table, key derivation and record layer to the forms the handshake uses. Suites
 * travel as SuiteView copies that keep a pointer to their table row, and the later calls go back
 * through that pointer to pick ciphers and digests. Keys come in order: MasterSecret from the
 * premaster, KeyBlock from the master, then RecordIo::SetKeys, which only stages the ciphers until
 * the change-cipher-spec steps. FinishedData hashes the transcript through a TranscriptDigest that
 * the caller keeps between calls.
 */
#include "hs_glue.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>


#include "gmtls/prf.h"
#include "gmtls/record.h"
#include "gmtls/ssl.h"
#include "hs_crypto.h"

namespace gmtls::hs {

namespace hs_glue_detail {

// The view stores the address of `s`, so `s` must be a row that outlives every copy of the view,
// not a temporary.
SuiteView Make(const CipherSuite& s) {
  SuiteView v;
  v.id = s.wire();
  v.name = s.name;
  v.mkey = s.algorithm_mkey;
  v.auth = s.algorithm_auth;
  v.min_version = s.min_tls;
  v.max_version = s.max_tls;
  v.not_default = (s.algo_strength & SSL_NOT_DEFAULT) != 0;
  // Compares the whole word, not a bit: a row with further bits set in algorithm2 would count as
  // not SM3.
  v.sm3 = s.algorithm2 == kAlgWordSm3;
  v.suite = &s;
  return v;
}

class LayerIo : public RecordIo {
 public:
  explicit LayerIo(int fd) : stream_(fd), layer_(&stream_) {}

  void SetVersion(int version, bool strict) override { layer_.SetVersion(static_cast<uint16_t>(version), strict); }

  bool Send(uint8_t content_type, const uint8_t* p, size_t n) override {
    return layer_.Write(content_type, p, n) == RecordStatus::kOk;
  }

  // The outputs are set selectively: type and payload only with 1, the alert only with -1. Any
  // status other than kOk and kFatal becomes 0.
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

  bool SetKeys(const SuiteView& suite, const Bytes& key_block, bool client, OSSL_LIB_CTX* libctx) override {
    RecordCiphers ciphers;
    // The ciphers are built in a local first, so a failure leaves the layer's pending state
    // untouched.
    if (!CiphersFromKeyBlock(*suite.suite, key_block.data(), key_block.size(), client, &ciphers, libctx)) return false;
    layer_.SetPending(std::move(ciphers));
    return true;
  }

  bool SendChangeCipherSpec() override { return layer_.SendChangeCipherSpec() == RecordStatus::kOk; }

  bool ActivateRead() override { return layer_.ActivateRead(); }

  void SetDeadline(int64_t deadline_ms, std::function<int64_t()> clock) override {
    stream_.SetDeadline(deadline_ms, std::move(clock));
  }
  void ClearDeadline() override { stream_.ClearDeadline(); }
  bool timed_out() const override { return stream_.timed_out(); }

 private:
  // Must stay declared before layer_, which holds its address: members are built in this order and
  // destroyed in reverse.
  FdStreamIo stream_;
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
  // The table is searched by a 32-bit id, so wire id 0x1234 is looked up as 0x03001234. The
  // gmtls:: prefix is needed because this function hides the outer one of the same name.
  const CipherSuite* s = gmtls::FindSuite(0x03000000u | id);
  if (s == nullptr) return false;
  *view = hs_glue_detail::Make(*s);
  return true;
}

std::vector<SuiteView> ContextSuites(const std::vector<uint16_t>& cipher_ids) {
  std::vector<SuiteView> out;
  // A named list keeps its order and duplicates, may include not_default suites, and loses unknown
  // ids silently. If no id is known the result is empty; the defaults are not used instead.
  if (!cipher_ids.empty()) {
    for (uint16_t id : cipher_ids) {
      SuiteView s;
      if (FindSuite(id, &s)) out.push_back(s);
    }
    return out;
  }
  for (const SuiteView& s : AllSuites())
    if (!s.not_default) out.push_back(s);
  // Stable, so table order survives within each group: ECDHE, A, B becomes A, B, ECDHE.
  std::stable_partition(out.begin(), out.end(), [](const SuiteView& s) { return (s.mkey & kKeyEcdhe) == 0; });
  return out;
}

bool ViewOf(const CipherSuite* suite, SuiteView* view) {
  if (suite == nullptr) return false;
  *view = hs_glue_detail::Make(*suite);
  return true;
}

bool SuiteUsable(const SuiteView& view, OSSL_LIB_CTX* libctx) {
  return view.suite != nullptr && SuiteAvailable(*view.suite, libctx);
}

void RaiseError(int function, int reason) { GMTLS_ERR(function, reason); }

size_t QknZeroBlock(const SuiteView& suite, const uint8_t* key, size_t key_len, uint8_t* out, OSSL_LIB_CTX* libctx) {
  // The length is checked here because the call below gets only the key pointer.
  if (suite.suite == nullptr || key_len < kQknKeyLength) return 0;
  const int n = qkn_encrypt_zero_block(*suite.suite, key, out, libctx);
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
  // The master goes on as a bare pointer, so its size has to be checked here.
  if (master.size() != kMasterSecretLen || !KeyBlockLayoutFor(*suite.suite, &layout)) return false;
  block->assign(layout.total(), 0);
  if (gmtls::KeyBlock(*suite.suite, master.data(), client_random, server_random, block->data(), block->size()))
    return true;
  Wipe(block);
  return false;
}

TranscriptDigest::~TranscriptDigest() {
  EVP_MD_CTX_free(ctx_);
  EVP_MD_CTX_free(work_);
}

// Only the length tells whether the transcript is still the same one, so callers may append but
// not alter bytes already hashed. With 100 bytes, then 160, the second call hashes just the last
// 60.
bool TranscriptDigest::Of(const EVP_MD* md, const Bytes& transcript, uint8_t* out, unsigned int* len) {
  if (ctx_ == nullptr || md_ != md || taken_ > transcript.size()) {
    // Cleared before the init so that a failure forces a fresh start on the next call, rather than
    // reuse of a half-set context.
    md_ = nullptr;
    if (ctx_ == nullptr) ctx_ = EVP_MD_CTX_new();
    if (ctx_ == nullptr || EVP_DigestInit_ex(ctx_, md, nullptr) != 1) return false;
    md_ = md;
    taken_ = 0;
  }
  if (transcript.size() > taken_ && EVP_DigestUpdate(ctx_, transcript.data() + taken_, transcript.size() - taken_) != 1) {
    md_ = nullptr;
    return false;
  }
  taken_ = transcript.size();
  // Finalizing ends a context, so it is done on a copy and ctx_ can go on taking in later
  // messages.
  if (work_ == nullptr) work_ = EVP_MD_CTX_new();
  return work_ != nullptr && EVP_MD_CTX_copy_ex(work_, ctx_) == 1 && EVP_DigestFinal_ex(work_, out, len) == 1;
}

bool FinishedData(const SuiteView& suite, const Bytes& master, bool client, const Bytes& transcript,
                  TranscriptDigest* digest, Bytes* out) {
  const EVP_MD* md = HandshakeDigest(*suite.suite);
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int hash_len = 0;
  // A failure here leaves `out` as it was; after this point it is resized even if the derivation
  // fails, so only the return value tells whether it is valid.
  if (md == nullptr || master.size() != kMasterSecretLen || !digest->Of(md, transcript, hash, &hash_len))
    return false;
  out->assign(kFinishedLen, 0);
  return FinishedVerifyData(*suite.suite, master.data(), client, hash, hash_len, out->data());
}

std::unique_ptr<RecordIo> RecordIo::New(int fd) { return std::make_unique<hs_glue_detail::LayerIo>(fd); }

}  // namespace gmtls::hs
