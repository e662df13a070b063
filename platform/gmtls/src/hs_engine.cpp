/*
 * Carries the shared steps of a GMSSL 1.1 or TLS 1.2 handshake for both roles, and the
 * connection's data phase after it. Records come in through ReceiveRecord, are joined in pending_,
 * and leave it one whole message at a time; messages sent and received also build up the
 * transcript that the Finished values are computed over. Keys go from the premaster to the master
 * secret to the key block and then into the record layer. failed_ is the shared stop flag: once
 * set, the message methods return false, and Read and Write refuse.
 */
#include "hs_engine.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "hs_crypto.h"

namespace gmtls {

namespace hs_engine_detail {

constexpr uint8_t kContentCcs = 20;
constexpr uint8_t kContentAlert = 21;
constexpr uint8_t kContentHandshake = 22;
constexpr uint8_t kContentAppData = 23;
constexpr size_t kMaxFragment = 16384;

// The versions the layer speaks, in the order of its version table.
constexpr int kVersionTable[] = {kVersionTls1_2, GMSSL1_1_VERSION};

// Why the settings rule out a version (0: they allow it), as the TLS
// library tells it: below the lowest, above the highest, or turned off by
// the option of its method (the method's option mask). Versions compare by
// number, so GMSSL 1.1 (0x0101) is below SSLv3.
int VersionError(const ProtocolConf& conf, int version) {
  const Method* method = version == GMSSL1_1_VERSION ? GMSSLv1_1_method() : TLSv1_2_method();
  // A bound of 0 is no bound. With min_version at 0x0303, GMSSL 1.1 at 0x0101 is reported as too
  // low while TLS 1.2 passes this test.
  if (conf.min_version != 0 && version < conf.min_version) return hs::HS_R_VERSION_TOO_LOW;
  if (conf.max_version != 0 && version > conf.max_version) return hs::HS_R_VERSION_TOO_HIGH;
  if ((conf.options & method->option_mask) != 0) return hs::HS_R_UNSUPPORTED_PROTOCOL;
  return 0;
}

bool Has(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }
bool Has(const std::vector<uint16_t>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

bool SlotReady(const CertSet& set, int slot) { return set.slots[slot].cert != nullptr && set.slots[slot].key != nullptr; }

}  // namespace hs_engine_detail


Handshake::Handshake(Connection* connection, bool server) : connection_(connection), server_(server) {}

Handshake::~Handshake() {
  EVP_PKEY_free(fixed_ephemeral_);
  EVP_PKEY_free(tmp_key_);
  EVP_PKEY_free(peer_tmp_);
  hs::Wipe(&master_);
  hs::Wipe(&key_block_);
  hs::Wipe(&qkn_key_);
  hs::Wipe(&app_);
}

void Handshake::SetFd(int fd) { record_ = hs::RecordIo::New(fd); }

bool Handshake::Gmssl() const { return SSL_is_gmssl(connection_); }

// Returns false in every case so that callers can report and leave in one statement. The alert
// goes out at level 2 (fatal) and only for the first failure; later calls still queue their error.
bool Handshake::Fatal(uint8_t alert, int function, int reason) {
  hs::RaiseError(function, reason);
  if (!failed_ && record_ != nullptr) SendAlert(2, alert);
  failed_ = true;
  return false;
}

bool Handshake::SendAlert(uint8_t level, uint8_t description) {
  const uint8_t body[2] = {level, description};
  return record_->Send(hs_engine_detail::kContentAlert, body, sizeof body);
}

std::vector<int> Handshake::EnabledVersions() const {
  const int own = connection_->method()->version;
  std::vector<int> out;
  for (int v : hs_engine_detail::kVersionTable) {
    if ((own == TLS_ANY_VERSION || own == v) && hs_engine_detail::VersionError(connection_->protocol(), v) == 0)
      out.push_back(v);
  }
  return out;
}

// Returns 0 when no version fits, with the cause in *reason; on success *reason may be left
// unwritten, so it counts only beside a 0. A fixed method is settled first, then the client's
// version list, and the plain hello version only when that list is empty.
int Handshake::ChooseServerVersion(const hs::ClientHello& hello, int* reason) const {
  using hs_engine_detail::Has;
  const int own = connection_->method()->version;
  if (own != TLS_ANY_VERSION) {
    // A fixed method speaks its version, to a client whose hello version is
    // not below it.
    *reason = hs_engine_detail::VersionError(connection_->protocol(), own);
    if (*reason == 0 && hello.version < own) *reason = hs::HS_R_WRONG_SSL_VERSION;
    return *reason == 0 ? own : 0;
  }
  const std::vector<int> enabled = EnabledVersions();
  if (!hello.versions.empty()) {
    const CertSet& set = connection_->certs_;
    // GMSSL 1.1 wins over the numerically higher TLS 1.2 when both sides have it and the
    // encryption and signing slots each hold a certificate and key.
    if (Has(hello.versions, GMSSL1_1_VERSION) && Has(enabled, GMSSL1_1_VERSION) &&
        hs_engine_detail::SlotReady(set, SSL_PKEY_SM2_ENC) && hs_engine_detail::SlotReady(set, SSL_PKEY_SM2_SIGN))
      return GMSSL1_1_VERSION;
    int best = 0;
    for (uint16_t v : hello.versions)
      if (Has(enabled, v) && v > best) best = v;
    *reason = best != 0 ? 0 : hs::HS_R_UNSUPPORTED_PROTOCOL;
    return best;
  }
  // The first version of the table not above the client's that is allowed.
  bool disabled = false;
  // With both versions enabled, a hello of 0x0303 gives TLS 1.2, and one of 0x0101 skips it and
  // gives GMSSL 1.1. A hello below both leaves disabled false, hence the too-low reason.
  for (int v : hs_engine_detail::kVersionTable) {
    if (v > hello.version) continue;
    if (Has(enabled, v)) return v;
    disabled = true;
  }
  *reason = disabled ? hs::HS_R_UNSUPPORTED_PROTOCOL : hs::HS_R_VERSION_TOO_LOW;
  return 0;
}

void Handshake::Random(uint8_t out[32], bool strong) {
  if (fixed_random_set_) {
    std::memcpy(out, fixed_random_, 32);
    return;
  }
  // A 4-byte time, then random bytes: from the strong source for GMSSL.
  const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
  out[0] = static_cast<uint8_t>(now >> 24);
  out[1] = static_cast<uint8_t>(now >> 16);
  out[2] = static_cast<uint8_t>(now >> 8);
  out[3] = static_cast<uint8_t>(now);
  if ((strong ? RAND_priv_bytes(out + 4, 28) : RAND_bytes(out + 4, 28)) != 1) {
    // Without randomness the handshake cannot go on; the caller's next
    // step fails on the zeroed state.
    OPENSSL_cleanse(out, 32);
    // The method returns nothing, so the flag carries the failure: SendMessage, Next and Expect
    // test it first.
    failed_ = true;
  }
}

EVP_PKEY* Handshake::NewEphemeralKey() {
  // The added reference belongs to the caller, and the destructor still frees the one held in
  // fixed_ephemeral_.
  if (fixed_ephemeral_ != nullptr) return EVP_PKEY_up_ref(fixed_ephemeral_) == 1 ? fixed_ephemeral_ : nullptr;
  return gmssl_generate_sm2_key();
}

// Hands out one whole message, header included, since the transcript needs the header too. One
// record may hold several messages and one message may span records, so pending_ keeps the
// remainder between calls.
bool Handshake::ReadMessage(int function, uint8_t* type, hs::Bytes* raw) {
  for (;;) {
    if (pending_.size() >= 4) {
      const size_t length = (static_cast<size_t>(pending_[1]) << 16) | (static_cast<size_t>(pending_[2]) << 8) |
                            pending_[3];
      // The size is checked as soon as the 4-byte header is there, before the body is collected. A
      // header of 0B 00 01 2C announces 300 bytes, so the message is complete at 304.
      if (length > kMaxMessage) return Fatal(hs::alert::kIllegalParameter, function, hs::HS_R_EXCESSIVE_MESSAGE_SIZE);
      if (pending_.size() >= 4 + length) {
        *type = pending_[0];
        raw->assign(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(4 + length));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(4 + length));
        return true;
      }
    }
    uint8_t content = 0;
    hs::Bytes payload;
    if (!ReceiveRecord(&content, &payload)) return false;
    // An alert of either level ends the handshake and is not answered. Its number is added to an
    // offset to form the reason, so alert 40 becomes HS_AD_REASON_OFFSET + 40.
    if (content == hs_engine_detail::kContentAlert) {
      failed_ = true;
      hs::RaiseError(hs::func::kReadBytes, payload.size() == 2 ? hs::HS_AD_REASON_OFFSET + payload[1] : hs::HS_R_BAD_LENGTH);
      return false;
    }
    if (content != hs_engine_detail::kContentHandshake || payload.empty())
      return Fatal(hs::alert::kUnexpectedMessage, function, SSL_R_UNEXPECTED_RECORD);
    pending_.insert(pending_.end(), payload.begin(), payload.end());
  }
}

bool Handshake::Next(int function, uint8_t* type, hs::Bytes* body) {
  if (failed_) return false;
  hs::Bytes raw;
  if (!ReadMessage(function, type, &raw)) return false;
  transcript_.insert(transcript_.end(), raw.begin(), raw.end());
  body->assign(raw.begin() + 4, raw.end());
  return true;
}

// Accepts one message type only. With keep_out the transcript stays as it was before this message,
// for a caller that needs it in that state.
bool Handshake::Expect(uint8_t want, int function, hs::Bytes* body, bool keep_out) {
  if (failed_) return false;
  uint8_t type = 0;
  hs::Bytes raw;
  if (!ReadMessage(function, &type, &raw)) return false;
  if (type != want) return Fatal(hs::alert::kUnexpectedMessage, function, SSL_R_UNEXPECTED_MESSAGE);
  if (!keep_out) transcript_.insert(transcript_.end(), raw.begin(), raw.end());
  body->assign(raw.begin() + 4, raw.end());
  return true;
}

bool Handshake::ReadChangeCipherSpec() {
  if (failed_) return false;
  // Handshake bytes left over here arrived before the cipher change and must not be joined with
  // bytes that come after it.
  if (!pending_.empty())
    return Fatal(hs::alert::kUnexpectedMessage, hs::func::kProcessChangeCipherSpec, SSL_R_UNEXPECTED_MESSAGE);
  uint8_t content = 0;
  hs::Bytes payload;
  if (!ReceiveRecord(&content, &payload)) return false;
  if (content == hs_engine_detail::kContentAlert) {
    failed_ = true;
    hs::RaiseError(hs::func::kReadBytes, payload.size() == 2 ? hs::HS_AD_REASON_OFFSET + payload[1] : hs::HS_R_BAD_LENGTH);
    return false;
  }
  if (content != hs_engine_detail::kContentCcs)
    return Fatal(hs::alert::kUnexpectedMessage, hs::func::kProcessChangeCipherSpec, SSL_R_UNEXPECTED_MESSAGE);
  if (payload.size() != 1 || payload[0] != 1)
    return Fatal(hs::alert::kDecodeError, hs::func::kProcessChangeCipherSpec, SSL_R_BAD_CHANGE_CIPHER_SPEC);
  if (!record_->ActivateRead())
    return Fatal(hs::alert::kUnexpectedMessage, hs::func::kProcessChangeCipherSpec, SSL_R_UNEXPECTED_MESSAGE);
  return true;
}

bool Handshake::SendMessage(uint8_t type, const hs::Bytes& body) {
  if (failed_) return false;
  const hs::Bytes framed = hs::Frame(type, body);
  // The transcript takes the framed message and not its record pieces, so splitting does not alter
  // the hash. A framed message of 40000 bytes goes out as 16384, 16384 and 7232.
  transcript_.insert(transcript_.end(), framed.begin(), framed.end());
  for (size_t at = 0; at < framed.size(); at += hs_engine_detail::kMaxFragment) {
    const size_t n = std::min(hs_engine_detail::kMaxFragment, framed.size() - at);
    if (!record_->Send(hs_engine_detail::kContentHandshake, framed.data() + at, n)) {
      failed_ = true;
      hs::RaiseError(hs::func::kWriteBytes, IoReason());
      return false;
    }
  }
  return true;
}

// The change cipher spec is a content type of its own and no handshake message, so it stays out of
// the transcript.
bool Handshake::SendChangeCipherSpec() {
  if (failed_) return false;
  if (!record_->SendChangeCipherSpec()) {
    failed_ = true;
    hs::RaiseError(hs::func::kWriteBytes, IoReason());
    return false;
  }
  return true;
}

// The premaster is wiped whether or not the master secret came out. The master secret is needed
// even when the QKN key replaces the key block, because the Finished values are computed from it.
bool Handshake::DeriveKeys(hs::Bytes* premaster, int function) {
  const bool ok = hs::MasterSecret(suite_, *premaster, client_random_, server_random_, &master_);
  hs::Wipe(premaster);
  if (!ok) return Fatal(hs::alert::kInternalError, function, GMTLS_R_INTERNAL_ERROR);
  if (replace_key_block_) {
    // SSL_kQKNQT: the record keys are the QKN key itself.
    key_block_ = qkn_key_;
    hs::Wipe(&qkn_key_);
    return SetRecordKeys(function);
  }
  if (!hs::KeyBlock(suite_, master_, client_random_, server_random_, &key_block_))
    return Fatal(hs::alert::kInternalError, function, GMTLS_R_INTERNAL_ERROR);
  return SetRecordKeys(function);
}

bool Handshake::SetRecordKeys(int function) {
  const bool ok = record_->SetKeys(suite_, key_block_, !server_, connection_->context().libctx());
  hs::Wipe(&key_block_);
  if (!ok) return Fatal(hs::alert::kInternalError, function, GMTLS_R_INTERNAL_ERROR);
  return true;
}

// Reads during and after the handshake go through here. A positive result is a record, a negative
// one a protocol failure with an alert to send, and 0 an I/O failure or timeout, where nothing is
// sent. Both failures set failed_.
bool Handshake::ReceiveRecord(uint8_t* content, hs::Bytes* payload) {
  uint8_t alert = 0;
  const int rc = record_->Receive(content, payload, &alert);
  if (rc > 0) return true;
  if (rc < 0) {
    // The record layer queued the cause; the peer learns the alert.
    if (!failed_) SendAlert(2, alert);
  } else {
    hs::RaiseError(hs::func::kReadBytes, IoReason());
  }
  failed_ = true;
  return false;
}

// A timeout of 0 or less sets no deadline. The deadline is absolute and in milliseconds: with the
// clock at 5000 and a timeout of 3000 it is 8000. The clock is handed over with it, since the
// number means nothing on another time base.
void Handshake::StartDeadline() {
  const int64_t timeout = connection_->handshake_timeout();
  if (timeout <= 0) return;
  const MonotonicClock& clock = connection_->clock();
  const int64_t now = clock ? clock()
                            : std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count();
  record_->SetDeadline(now + timeout, clock);
}

void Handshake::EndDeadline() { record_->ClearDeadline(); }

int Handshake::IoReason() const { return record_->timed_out() ? hs::HS_R_READ_TIMEOUT_EXPIRED : hs::HS_R_SYS_LIB; }

// The value covers the transcript up to but not including this message; SendMessage adds it
// afterwards. The flag names the sender's side, so a client passes true here and its server passes
// true in ReadFinished for the same value.
bool Handshake::SendFinished() {
  hs::Bytes verify;
  if (!hs::FinishedData(suite_, master_, !server_, transcript_, &transcript_digest_, &verify))
    return Fatal(hs::alert::kInternalError, hs::func::kStateMachine, GMTLS_R_INTERNAL_ERROR);
  return SendMessage(hs::kFinished, verify);
}

bool Handshake::ReadFinished() {
  hs::Bytes expected;
  // The expected value is computed before the message is read, so it covers the same messages as
  // the peer's, without the Finished itself.
  if (!hs::FinishedData(suite_, master_, server_, transcript_, &transcript_digest_, &expected))
    return Fatal(hs::alert::kInternalError, hs::func::kProcessFinished, GMTLS_R_INTERNAL_ERROR);
  uint8_t type = 0;
  hs::Bytes raw;
  if (failed_ || !ReadMessage(hs::func::kProcessFinished, &type, &raw)) return false;
  if (type != hs::kFinished)
    return Fatal(hs::alert::kUnexpectedMessage, hs::func::kProcessFinished, SSL_R_UNEXPECTED_MESSAGE);
  if (raw.size() - 4 != expected.size())
    return Fatal(hs::alert::kDecodeError, hs::func::kProcessFinished, hs::HS_R_BAD_DIGEST_LENGTH);
  if (CRYPTO_memcmp(raw.data() + 4, expected.data(), expected.size()) != 0)
    return Fatal(hs::alert::kDecryptError, hs::func::kProcessFinished, hs::HS_R_DIGEST_CHECK_FAILED);
  // Added only after the check, so that a Finished sent in answer covers this one.
  transcript_.insert(transcript_.end(), raw.begin(), raw.end());
  return true;
}

namespace hs_engine_detail {

X509* ParseDer(const hs::Bytes& der) {
  const unsigned char* p = der.data();
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  if (cert != nullptr && p != der.data() + der.size()) {
    X509_free(cert);
    return nullptr;
  }
  return cert;
}

}  // namespace hs_engine_detail

// Appends to the session's chain in the order sent; VerifyPeerChain relies on that order, with the
// signing certificate first. Certificates parsed before a bad one stay in the chain.
bool Handshake::TakePeerCertificates(const hs::Bytes& body, int function) {
  std::vector<hs::Bytes> ders;
  if (!hs::ParseCertificate(body.data(), body.size(), &ders))
    return Fatal(hs::alert::kDecodeError, function, SSL_R_LENGTH_MISMATCH);
  std::vector<X509*>& chain = connection_->session_.peer_chain;
  for (const hs::Bytes& der : ders) {
    X509* cert = hs_engine_detail::ParseDer(der);
    if (cert == nullptr) return Fatal(hs::alert::kDecodeError, function, hs::HS_R_ASN1_LIB);
    chain.push_back(cert);
  }
  return true;
}

// The caller must have at least one certificate in the chain, as chain[0] is taken for the signing
// certificate. Key type and key usage are checked first, then the path to the trust store.
bool Handshake::VerifyPeerChain(int function) {
  const std::vector<X509*>& chain = connection_->session_.peer_chain;
  const bool gmssl = Gmssl();
  EVP_PKEY* sign_key = X509_get0_pubkey(chain[0]);
  // The server signs with the suite's key type; a client with SM2 under the
  // GMSSL rules, with SM2 or RSA otherwise.
  const bool type_ok = !server_ ? (AuthBySm2() ? hs::IsSm2Key(sign_key) : hs::IsRsaKey(sign_key))
                                : (hs::IsSm2Key(sign_key) || (!gmssl && hs::IsRsaKey(sign_key)));
  if (!type_ok) return Fatal(hs::alert::kHandshakeFailure, function, hs::HS_R_WRONG_CERTIFICATE_TYPE);
  // The signing certificate must allow signatures; the GMSSL encryption
  // certificate (the second) must be SM2 and allow key encipherment.
  if ((X509_get_key_usage(chain[0]) & KU_DIGITAL_SIGNATURE) == 0)
    return Fatal(hs::alert::kBadCertificate, function, hs::HS_R_WRONG_CERTIFICATE_TYPE);
  const bool has_enc = gmssl && chain.size() >= 2;
  if (has_enc) {
    // X509_get_key_usage returns all bits set when the extension is absent, so a certificate
    // without one passes both usage tests.
    if (!hs::IsSm2Key(X509_get0_pubkey(chain[1])) || (X509_get_key_usage(chain[1]) & KU_KEY_ENCIPHERMENT) == 0)
      return Fatal(hs::alert::kBadCertificate, function, hs::HS_R_WRONG_CERTIFICATE_TYPE);
  }
  X509_STORE* store = connection_->context().store();
  if (store == nullptr) return Fatal(hs::alert::kUnknownCa, function, hs::HS_R_CERTIFICATE_VERIFY_FAILED);
  // Each leaf gets its own validation, with the remaining certificates as untrusted helpers. Given
  // signing, encryption and CA certificates, the first pass checks the signing one and the second
  // the encryption one, and either can build its path through the CA.
  for (size_t leaf = 0; leaf < (has_enc ? 2u : 1u); ++leaf) {
    STACK_OF(X509)* untrusted = sk_X509_new_null();
    for (size_t i = 0; i < chain.size(); ++i)
      if (i != leaf && untrusted != nullptr) sk_X509_push(untrusted, chain[i]);
    X509_STORE_CTX* vctx = X509_STORE_CTX_new();
    bool ok = untrusted != nullptr && vctx != nullptr && X509_STORE_CTX_init(vctx, store, chain[leaf], untrusted) == 1;
    if (ok) {
      // The TLS purposes: a server's certificates, a client's signing one. A
      // client's encryption certificate fits no TLS client purpose (those
      // want signatures or key agreement); its key usage is checked above.
      if (!server_ || leaf == 0)
        X509_STORE_CTX_set_purpose(vctx, server_ ? X509_PURPOSE_SSL_CLIENT : X509_PURPOSE_SSL_SERVER);
      // The host name is matched only on the server's signing certificate, and only when a name
      // was set.
      if (!server_ && leaf == 0 && !host_.empty())
        X509_VERIFY_PARAM_set1_host(X509_STORE_CTX_get0_param(vctx), host_.c_str(), host_.size());
      ok = X509_verify_cert(vctx) == 1;
    }
    const int err = vctx != nullptr ? X509_STORE_CTX_get_error(vctx) : X509_V_ERR_OUT_OF_MEM;
    X509_STORE_CTX_free(vctx);
    sk_X509_free(untrusted);
    if (!ok) {
      // A missing or untrusted issuer gives the unknown CA alert; other failures, such as expiry
      // or a wrong host name, give the bad certificate one.
      const bool unknown = err == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY ||
                           err == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT ||
                           err == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN || err == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT;
      return Fatal(unknown ? hs::alert::kUnknownCa : hs::alert::kBadCertificate, function,
                   hs::HS_R_CERTIFICATE_VERIFY_FAILED);
    }
  }
  return true;
}

// Sends the leaves first, then the configured chain or, without one, issuers built from the trust
// store. An empty leaf list still sends the message, with no certificates in it.
bool Handshake::SendOwnCertificates(const std::vector<X509*>& leaves) {
  const CertSet& set = connection_->certs_;
  std::vector<hs::Bytes> ders;
  for (X509* leaf : leaves) ders.push_back(hs::CertDer(leaf));
  if (leaves.empty()) {
    // No certificates: an empty list.
  } else if (!set.chain.empty()) {
    for (X509* c : set.chain) ders.push_back(hs::CertDer(c));
  } else if (X509_STORE* store = connection_->context().store()) {
    X509* last = leaves.back();
    X509_STORE_CTX* vctx = X509_STORE_CTX_new();
    if (vctx != nullptr && X509_STORE_CTX_init(vctx, store, last, nullptr) == 1) {
      (void)X509_verify_cert(vctx);
      // The verification result is ignored because a partly built chain is still of use. Index 0
      // is the leaf itself, already in ders, so the loop starts at 1.
      STACK_OF(X509)* built = X509_STORE_CTX_get0_chain(vctx);
      for (int i = 1; built != nullptr && i < sk_X509_num(built); ++i) {
        X509* c = sk_X509_value(built, i);
        if (X509_cmp(c, last) != 0) ders.push_back(hs::CertDer(c));
      }
    }
    X509_STORE_CTX_free(vctx);
    ERR_clear_error();
  }
  for (const hs::Bytes& d : ders)
    if (d.empty()) return Fatal(hs::alert::kInternalError, hs::func::kBuildCertChain, GMTLS_R_INTERNAL_ERROR);
  return SendMessage(hs::kCertificate, hs::BuildCertificate(ders));
}

// Returns size once the last fragment is sent, or -1; earlier fragments may have gone out before a
// failure. A close received from the peer does not stop writing, while a close sent by this side
// does.
long Handshake::Write(const void* data, size_t size) {
  if (!established_ || failed_ || sent_close_) {
    hs::RaiseError(hs::func::kWriteBytes, hs::HS_R_PROTOCOL_IS_SHUTDOWN);
    return -1;
  }
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t at = 0; at < size; at += hs_engine_detail::kMaxFragment) {
    const size_t n = std::min(hs_engine_detail::kMaxFragment, size - at);
    if (!record_->Send(hs_engine_detail::kContentAppData, p + at, n)) {
      failed_ = true;
      hs::RaiseError(hs::func::kWriteBytes, hs::HS_R_SYS_LIB);
      return -1;
    }
  }
  return static_cast<long>(size);
}

// Delivers at most the rest of one record per call: with 100 bytes buffered and a size of 30, the
// call returns 30 and the next starts at offset 30. A close by the peer gives 0, a failure -1.
long Handshake::Read(void* data, size_t size) {
  if (!established_ || failed_) {
    hs::RaiseError(hs::func::kReadBytes, hs::HS_R_PROTOCOL_IS_SHUTDOWN);
    return -1;
  }
  // A loop and not a single read, because an empty application record must not return 0, which
  // would look like a close.
  while (app_at_ >= app_.size()) {
    if (peer_closed_) return 0;
    hs::Wipe(&app_);
    app_at_ = 0;
    uint8_t content = 0;
    hs::Bytes payload;
    if (!ReceiveRecord(&content, &payload)) return -1;
    if (content == hs_engine_detail::kContentAppData) {
      app_ = std::move(payload);
      continue;
    }
    if (content == hs_engine_detail::kContentAlert && payload.size() == 2 && payload[1] == hs::alert::kCloseNotify) {
      peer_closed_ = true;
      return 0;
    }
    if (content == hs_engine_detail::kContentAlert) {
      failed_ = true;
      hs::RaiseError(hs::func::kReadBytes, payload.size() == 2 ? hs::HS_AD_REASON_OFFSET + payload[1] : hs::HS_R_BAD_LENGTH);
      return -1;
    }
    // No renegotiation: a handshake record after the handshake is refused.
    Fatal(hs::alert::kUnexpectedMessage, hs::func::kReadBytes, SSL_R_UNEXPECTED_RECORD);
    return -1;
  }
  const size_t n = std::min(size, app_.size() - app_at_);
  std::copy(app_.begin() + static_cast<std::ptrdiff_t>(app_at_),
            app_.begin() + static_cast<std::ptrdiff_t>(app_at_ + n), static_cast<uint8_t*>(data));
  app_at_ += n;
  return static_cast<long>(n);
}

int Handshake::Shutdown() {
  if (record_ == nullptr || failed_) return 0;
  if (!established_) {
    hs::RaiseError(hs::func::kStateMachine, hs::HS_R_SHUTDOWN_WHILE_IN_INIT);
    return 0;
  }
  if (sent_close_) return 1;
  // From here Write refuses, while Read can still take what the peer sends. The peer's own close
  // is not awaited.
  sent_close_ = true;
  return SendAlert(1, hs::alert::kCloseNotify) ? 1 : 0;
}

}  // namespace gmtls
