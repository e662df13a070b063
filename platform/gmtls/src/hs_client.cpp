// The client's side of the handshake: ClientHello, the server's flight
// (ServerHello, Certificate, ServerKeyExchange, CertificateRequest when it
// asks, ServerHelloDone), then the client's Certificate when asked,
// ClientKeyExchange, CertificateVerify when it sent a certificate,
// ChangeCipherSpec and Finished both ways.

#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>

#include "hs_crypto.h"
#include "hs_engine.h"

namespace gmtls {

namespace hs_client_detail {

// The suites of the versions offered, in the context's order.
std::vector<uint16_t> OfferedSuites(const Connection& connection, const std::vector<int>& versions) {
  // The const_cast serves only to call context(); the context is just read here.
  const Context& ctx = const_cast<Connection&>(connection).context();
  std::vector<uint16_t> out;
  for (const hs::SuiteView& s : hs::ContextSuites(ctx.cipher_ids())) {
    // One offered version inside the suite's range is enough. With 0x0101 and 0x0303 offered, a
    // suite limited to 0x0101 stays in the list; ClientServerHello later checks that the suite
    // chosen suits the version chosen.
    const bool fits = std::any_of(versions.begin(), versions.end(),
                                  [&](int v) { return s.min_version <= v && v <= s.max_version; });
    if (fits && hs::SuiteUsable(s, ctx.libctx())) out.push_back(s.id);
  }
  return out;
}

}  // namespace hs_client_detail

// Runs the whole client handshake in one call and returns whether it was completed. Each step
// returns false on failure, and the && chain then skips the rest, so a step can rely on what
// earlier ones left in the members: the version and suite, the randoms, the peer's chain and the
// temporary keys.
bool Handshake::RunClient() {
  server_ = false;
  // Without a record layer nothing can be sent, so this ends before the deadline is started.
  if (record_ == nullptr) {
    hs::RaiseError(hs::func::kStateMachine, hs::HS_R_UNINITIALIZED);
    return false;
  }
  StartDeadline();
  // The order is that of the messages on the wire. The client sends its ChangeCipherSpec and
  // Finished before it reads the server's.
  const bool ok = ClientHello() && ClientServerHello() && ClientCertificate() && ClientKeyExchangeIn() &&
                  ClientOwnCertificate() && ClientKeyExchangeOut() && ClientCertificateVerify() &&
                  SendChangeCipherSpec() && SendFinished() && ReadChangeCipherSpec() && ReadFinished();
  // The clean-up runs after success and failure alike. EVP_PKEY_free accepts null, so suites that
  // made no temporary keys need no special case, and the pointers are reset so that no freed key
  // stays reachable.
  EVP_PKEY_free(tmp_key_);
  tmp_key_ = nullptr;
  EVP_PKEY_free(peer_tmp_);
  peer_tmp_ = nullptr;
  // No resumption: the master secret has no use once both Finished are done.
  hs::Wipe(&master_);
  EndDeadline();
  // A failure noted in failed_ counts even if the steps themselves returned true.
  established_ = ok && !failed_;
  return established_;
}

// Settles what the client offers and sends it. versions_, offered_, client_version_ and
// client_random_ stay for later steps: the first two to check the server's choice, the version for
// the GMSSL premaster, and the random for checking the server's signature.
bool Handshake::ClientHello() {
  // Every version the settings allow: the highest in the hello, all of them
  // in supported_versions when there are more than one.
  versions_ = EnabledVersions();
  if (versions_.empty()) {
    failed_ = true;
    hs::RaiseError(hs::func::kConstructClientHello, hs::HS_R_NO_PROTOCOLS_AVAILABLE);
    return false;
  }
  // The highest is taken by number, so with GMSSL 1.1 (0x0101) and TLS 1.2 (0x0303) both enabled
  // the hello says 0x0303, and GMSSL 1.1 is named only in the version list.
  client_version_ = *std::max_element(versions_.begin(), versions_.end());
  const bool flexible = connection_->method()->version == TLS_ANY_VERSION;
  // A flexible client's first record says TLS 1.0, as the TLS library's
  // first records do.
  record_->SetVersion(flexible && client_version_ >= kVersionTls1 ? kVersionTls1 : client_version_, false);
  offered_ = hs_client_detail::OfferedSuites(*connection_, versions_);
  if (offered_.empty()) {
    failed_ = true;
    hs::RaiseError(hs::func::kStateMachine, hs::HS_R_NO_CIPHERS_AVAILABLE);
    return false;
  }
  hs::ClientHello hello;
  hello.version = static_cast<uint16_t>(client_version_);
  const bool gmssl_offered = std::find(versions_.begin(), versions_.end(), GMSSL1_1_VERSION) != versions_.end();
  Random(client_random_, gmssl_offered);
  // A failure to fill the random shows in failed_, so it has to be tested before the random is
  // copied into the hello.
  if (failed_) {
    hs::RaiseError(hs::func::kStateMachine, GMTLS_R_MALLOC_FAILURE);
    return false;
  }
  std::memcpy(hello.random, client_random_, 32);
  hello.suites = offered_;
  if (std::find(versions_.begin(), versions_.end(), kVersionTls1_2) != versions_.end())
    hello.sigalgs = {hs::kSigSm2Sm3, hs::kSigRsaPkcs1Sha256};
  // With a single version the hello's own version field already says everything.
  if (versions_.size() > 1) hello.versions.assign(versions_.begin(), versions_.end());
  if (!SendMessage(hs::kClientHello, hs::BuildClientHello(hello))) return false;
  // Until the server's hello fixes it, the records that follow (an alert)
  // carry the hello's version.
  record_->SetVersion(client_version_, false);
  return true;
}

// Checks the server's choice of version and suite against the offer and then fixes both for the
// rest of the handshake.
bool Handshake::ClientServerHello() {
  hs::Bytes body;
  if (!Expect(hs::kServerHello, hs::func::kProcessServerHello, &body)) return false;
  hs::ServerHello hello;
  if (!hs::ParseServerHello(body.data(), body.size(), &hello))
    return Fatal(hs::alert::kDecodeError, hs::func::kProcessServerHello, SSL_R_LENGTH_MISMATCH);
  // A fixed method takes its own version only; a flexible one any it offered.
  const int own = connection_->method()->version;
  if (own != TLS_ANY_VERSION ? hello.version != own
                             : std::find(versions_.begin(), versions_.end(), hello.version) == versions_.end())
    return Fatal(hs::alert::kProtocolVersion, hs::func::kProcessServerHello,
                 own != TLS_ANY_VERSION ? hs::HS_R_WRONG_SSL_VERSION : hs::HS_R_UNSUPPORTED_PROTOCOL);
  // The order of the tests matters: FindSuite fills suite_, whose limits the last two comparisons
  // read. A suite that was offered for one version is still refused if the server pairs it with
  // another version outside its range.
  if (std::find(offered_.begin(), offered_.end(), hello.suite) == offered_.end() ||
      !hs::FindSuite(hello.suite, &suite_) || hello.version < suite_.min_version || hello.version > suite_.max_version)
    return Fatal(hs::alert::kIllegalParameter, hs::func::kProcessServerHello, hs::HS_R_WRONG_CIPHER_RETURNED);
  // Set only after all checks, because suite_ may already be filled when the version range test
  // fails.
  have_suite_ = true;
  version_ = hello.version;
  std::memcpy(server_random_, hello.random, 32);
  record_->SetVersion(version_, true);
  connection_->session_.version = version_;
  connection_->session_.cipher_id = suite_.id;
  return true;
}

// Fills the session's peer_chain. Later steps take the signing certificate from index 0 and, under
// the GMSSL suites, the encryption certificate from index 1. An anonymous suite has no such
// message, and the chain is not used for it.
bool Handshake::ClientCertificate() {
  if (Anonymous()) return true;
  constexpr int f = hs::func::kProcessServerCertificate;
  hs::Bytes body;
  if (!Expect(hs::kCertificate, f, &body) || !TakePeerCertificates(body, f)) return false;
  // An empty list is refused here because the ServerKeyExchange steps use the first certificate
  // without a check of their own.
  if (connection_->session_.peer_chain.empty())
    return Fatal(hs::alert::kHandshakeFailure, f, hs::HS_R_NO_CERTIFICATES_RETURNED);
  return VerifyPeerChain(f);
}

// Reads the rest of the server's flight, from ServerKeyExchange to ServerHelloDone. The suite and
// version decide which of two parsers gets the body; a suite that fits neither ends in an
// unexpected message.
bool Handshake::ClientKeyExchangeIn() {
  hs::Bytes body;
  const bool gmssl_kx = Gmssl() && (suite_.mkey & (hs::kKeySm2 | hs::kKeyEcdhe)) != 0;
  const bool qkn_kx = (suite_.mkey & (hs::kKeyQkn | hs::kKeyQknQt)) != 0;
  const int function = qkn_kx ? hs::func::kProcessSkeQkn : hs::func::kProcessKeyExchange;
  if (!Expect(hs::kServerKeyExchange, function, &body)) return false;
  bool ok = false;
  if (gmssl_kx) {
    ok = GmsslProcessKeyExchange(body);
  } else if (qkn_kx) {
    ok = QknProcessKeyExchange(body);
  } else {
    return Fatal(hs::alert::kUnexpectedMessage, hs::func::kProcessKeyExchange, SSL_R_UNEXPECTED_MESSAGE);
  }
  if (!ok) return false;
  // A CertificateRequest may come before ServerHelloDone.
  uint8_t type = 0;
  hs::Bytes done;
  // Next is used and not Expect, as two message types are possible at this point.
  if (!Next(hs::func::kProcessServerDone, &type, &done)) return false;
  if (type == hs::kCertificateRequest) {
    if (!ClientCertificateRequest(done) || !Expect(hs::kServerHelloDone, hs::func::kProcessServerDone, &done))
      return false;
  } else if (type != hs::kServerHelloDone) {
    return Fatal(hs::alert::kUnexpectedMessage, hs::func::kProcessServerDone, SSL_R_UNEXPECTED_MESSAGE);
  }
  // On both paths done now holds the body of ServerHelloDone, which has no content by definition.
  if (!done.empty()) return Fatal(hs::alert::kDecodeError, hs::func::kProcessServerDone, SSL_R_LENGTH_MISMATCH);
  return true;
}

// Keeps the server's request in request_ for ClientOwnCertificate, which answers it after the
// server's flight has ended. The parser is told whether this is TLS 1.2, the version for which the
// signature schemes in the request are consulted.
bool Handshake::ClientCertificateRequest(const hs::Bytes& body) {
  constexpr int f = hs::func::kProcessCertificateRequest;
  // An anonymous server may not ask (RFC 5246 section 7.4.4).
  if (Anonymous()) return Fatal(hs::alert::kUnexpectedMessage, f, SSL_R_UNEXPECTED_MESSAGE);
  if (!hs::ParseCertificateRequest(body.data(), body.size(), version_ == kVersionTls1_2, &request_))
    return Fatal(hs::alert::kDecodeError, f, SSL_R_LENGTH_MISMATCH);
  cert_requested_ = true;
  return true;
}

// Answers a CertificateRequest, and sends nothing if there was none. The choice also sets
// own_sign_key_, which ClientCertificateVerify uses as its sign that a certificate went out. That
// key belongs to the connection's certificate set and is not freed by the handshake.
bool Handshake::ClientOwnCertificate() {
  if (!cert_requested_) return true;
  const CertSet& set = connection_->certs_;
  const auto ready = [&](int slot) { return set.slots[slot].cert != nullptr && set.slots[slot].key != nullptr; };
  // The certificate type has to be listed in each version, the signature scheme only under TLS
  // 1.2. An SM2 certificate is thus passed over in TLS 1.2 if the request names its type but not
  // SM2 with SM3.
  const auto allows = [&](uint8_t type, uint16_t scheme) {
    const auto& t = request_.types;
    const auto& a = request_.sigalgs;
    return std::find(t.begin(), t.end(), type) != t.end() &&
           (version_ != kVersionTls1_2 || std::find(a.begin(), a.end(), scheme) != a.end());
  };
  // Under the GMSSL rules the signing certificate, then the encryption one
  // (a GMSSL certificate list holds both: without the encryption
  // certificate the list cannot be built); otherwise one certificate the
  // request allows. None fitting: an empty list, and no CertificateVerify.
  std::vector<X509*> leaves;
  const bool sm2 = ready(SSL_PKEY_SM2_SIGN) && allows(hs::kCertTypeEcdsaSign, hs::kSigSm2Sm3);
  if (Gmssl()) {
    if (sm2) {
      // Only the certificate is needed to build the list; GmsslConstructCkeEcdhe tests for its
      // private key when the key agreement needs it.
      X509* enc = set.slots[SSL_PKEY_SM2_ENC].cert;
      if (enc == nullptr) return Fatal(hs::alert::kInternalError, hs::func::kBuildCertChain, GMTLS_R_INTERNAL_ERROR);
      leaves = {set.slots[SSL_PKEY_SM2_SIGN].cert, enc};
      own_sign_key_ = set.slots[SSL_PKEY_SM2_SIGN].key;
    }
  } else if (ready(SSL_PKEY_RSA) && allows(hs::kCertTypeRsaSign, hs::kSigRsaPkcs1Sha256)) {
    // RSA comes first, so a client holding both kinds sends the RSA certificate when the request
    // allows either.
    leaves.push_back(set.slots[SSL_PKEY_RSA].cert);
    own_sign_key_ = set.slots[SSL_PKEY_RSA].key;
  } else if (sm2) {
    leaves.push_back(set.slots[SSL_PKEY_SM2_SIGN].cert);
    own_sign_key_ = set.slots[SSL_PKEY_SM2_SIGN].key;
  }
  return SendOwnCertificates(leaves);
}

// Proves that the client holds the key of the certificate it sent. It runs after
// ClientKeyExchange, so the signature covers that message as well.
bool Handshake::ClientCertificateVerify() {
  if (own_sign_key_ == nullptr) return true;
  constexpr int f = hs::func::kConstructCertVerify;
  // GMSSL rules: the signature (SM2 with SM3 and the SM2 user ID) of the SM3
  // digest of the messages so far, with its length only. TLS 1.2: the
  // scheme, then the signature of the messages.
  hs::Writer w;
  hs::Bytes sig;
  bool ok = false;
  if (Gmssl()) {
    // A digest of any length but 32 counts as a failure and is not signed.
    const hs::Bytes hash = hs::Sm3(transcript_);
    ok = hash.size() == 32 && hs::SignData(own_sign_key_, hash, &sig);
  } else {
    // The scheme goes into the writer before the signature vector and so precedes it on the wire.
    // In the GMSSL branch the writer is still empty, which leaves length and signature alone.
    w.U16(hs::SchemeOf(own_sign_key_));
    ok = hs::SignData(own_sign_key_, transcript_, &sig);
  }
  if (!ok) return Fatal(hs::alert::kInternalError, f, GMTLS_R_EVP_LIB);
  hs::PutVector16(&w, sig);
  return SendMessage(hs::kCertificateVerify, w.bytes());
}

// Checks the server's signature over both randoms and the key exchange parameters. In the SM2 form
// the body holds only the signature and the parameters are the server's encryption certificate; in
// the ECDHE form they are the curve and point at the start of the body.
bool Handshake::GmsslProcessKeyExchange(const hs::Bytes& body) {
  constexpr int f = hs::func::kProcessKeyExchange;
  const std::vector<X509*>& chain = connection_->session_.peer_chain;
  hs::Reader r(body.data(), body.size());
  hs::Bytes params;
  if ((suite_.mkey & hs::kKeySm2) != 0) {
    if (chain.size() < 2) return Fatal(hs::alert::kInternalError, f, GMTLS_R_INTERNAL_ERROR);
    // The signed parameters are the certificate's DER form behind a three-byte length: 600 bytes
    // of DER give the prefix 00 02 58 and 603 bytes in all. This ties the encryption certificate
    // to the signing key.
    const hs::Bytes der = hs::CertDer(chain[1]);
    hs::Writer w;
    w.U24(static_cast<uint32_t>(der.size()));
    w.Put(der);
    params = std::move(w.bytes());
  } else {
    // Three bytes cover the curve type and curve id, so the two reads below cannot run short and
    // their results are not tested.
    if (r.left() < 3) return Fatal(hs::alert::kDecodeError, f, SSL_R_LENGTH_TOO_SHORT);
    uint32_t curve_type = 0, curve_id = 0;
    r.U8(&curve_type);
    // 3 is the named-curve type of the TLS elliptic curve parameters; no other form is read.
    if (curve_type != 3) return Fatal(hs::alert::kDecodeError, f, SSL_R_WRONG_CURVE);
    r.U16(&curve_id);  // not examined: the curve is SM2
    // The client's own ephemeral key, on the SM2 curve, also gives the
    // parameters of the server's point.
    tmp_key_ = NewEphemeralKey();
    if (tmp_key_ == nullptr) return Fatal(hs::alert::kInternalError, f, GMTLS_R_EVP_LIB);
    uint32_t point_len = 0;
    const uint8_t* point = nullptr;
    if (!r.U8(&point_len) || !r.Take(point_len, &point)) return Fatal(hs::alert::kDecodeError, f, SSL_R_LENGTH_MISMATCH);
    peer_tmp_ = hs::EcPeerKey(tmp_key_, point, point_len);
    if (peer_tmp_ == nullptr) return Fatal(hs::alert::kDecodeError, f, SSL_R_BAD_ECPOINT);
    // The 4 bytes are curve type (1), curve id (2) and point length (1). An uncompressed SM2 point
    // of 65 bytes makes 69 signed bytes.
    params.assign(body.begin(), body.begin() + 4 + point_len);
  }
  hs::Reader sig(nullptr, 0);
  // The signature must end the body exactly; bytes left over are an error.
  if (!r.Vector(2, &sig) || !r.empty()) return Fatal(hs::alert::kDecodeError, f, SSL_R_LENGTH_MISMATCH);
  // The key is borrowed from the certificate and must not be freed here.
  EVP_PKEY* key = X509_get0_pubkey(chain[0]);
  if (sig.left() > static_cast<size_t>(EVP_PKEY_get_size(key)))
    return Fatal(hs::alert::kDecodeError, f, SSL_R_WRONG_SIGNATURE_LENGTH);
  // The randoms come first, in the order client, server. They bind the signature to this
  // handshake, so parameters signed for another one do not verify. With the 69 bytes above the
  // signed data is 133 bytes long.
  hs::Bytes signed_data(client_random_, client_random_ + 32);
  signed_data.insert(signed_data.end(), server_random_, server_random_ + 32);
  signed_data.insert(signed_data.end(), params.begin(), params.end());
  if (!hs::VerifyData(key, signed_data, sig.here(), sig.left())) {
    return Fatal(hs::alert::kDecryptError, f, SSL_R_BAD_SIGNATURE);
  }
  return true;
}

// Reads a two-byte version that must be 1.0, the server's identity and, unless the suite is
// anonymous, a signature over them. The identity is kept in the session for the client callback
// that QknConstructCke calls.
bool Handshake::QknProcessKeyExchange(const hs::Bytes& body) {
  constexpr int f = hs::func::kProcessSkeQkn;
  hs::Reader r(body.data(), body.size());
  if (r.left() < 2) return Fatal(hs::alert::kDecodeError, f, SSL_R_LENGTH_TOO_SHORT);
  uint32_t major = 0, minor = 0;
  r.U8(&major);
  r.U8(&minor);
  if (major != 1 || minor != 0) return Fatal(hs::alert::kIllegalParameter, f, SSL_R_WRONG_VERSION_NUMBER);
  hs::Reader id(nullptr, 0);
  if (!r.Vector(2, &id)) return Fatal(hs::alert::kDecodeError, f, SSL_R_LENGTH_MISMATCH);
  std::string& stored = connection_->session_.peer_qt_identity;
  // An empty identity also drops any identity the session still holds, before the handshake is
  // ended.
  if (id.empty()) stored.clear();
  if (id.empty() || id.left() > kQknIdentityMax)
    return Fatal(hs::alert::kHandshakeFailure, f, SSL_R_DATA_LENGTH_TOO_LONG);
  // The identity is a text: one with a NUL inside would reach the callback cut short.
  if (std::memchr(id.here(), 0, id.left()) != nullptr) return Fatal(hs::alert::kIllegalParameter, f, hs::HS_R_BAD_VALUE);
  stored.assign(reinterpret_cast<const char*>(id.here()), id.left());
  // The version and the identity's length field take two bytes each, so an identity of 10 bytes
  // gives 14 signed bytes.
  const size_t params_len = 4 + id.left();
  // With no certificate there is no key to check against, so the body must end after the identity.
  // This return also keeps the code below from reading an empty peer_chain.
  if (Anonymous()) {
    if (!r.empty()) return Fatal(hs::alert::kDecodeError, f, SSL_R_LENGTH_MISMATCH);
    return true;
  }
  constexpr int g = hs::func::kProcessServerKeyExchangeTls;
  EVP_PKEY* key = X509_get0_pubkey(connection_->session_.peer_chain[0]);
  uint32_t scheme = 0;
  hs::Reader sig(nullptr, 0);
  if (!r.U16(&scheme) || !r.Vector(2, &sig) || !r.empty())
    return Fatal(hs::alert::kDecodeError, g, SSL_R_LENGTH_MISMATCH);
  // The scheme has to be the one that belongs to the certificate's key; the value sent does not
  // select another algorithm.
  if (scheme != hs::SchemeOf(key))
    return Fatal(hs::alert::kIllegalParameter, g, hs::HS_R_WRONG_SIGNATURE_TYPE);
  if (sig.left() > static_cast<size_t>(EVP_PKEY_get_size(key)))
    return Fatal(hs::alert::kDecodeError, g, SSL_R_WRONG_SIGNATURE_LENGTH);
  hs::Bytes signed_data(client_random_, client_random_ + 32);
  signed_data.insert(signed_data.end(), server_random_, server_random_ + 32);
  // The version and identity are signed as received, taken from the body up to params_len, behind
  // the two randoms.
  signed_data.insert(signed_data.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(params_len));
  if (!hs::VerifyData(key, signed_data, sig.here(), sig.left()))
    return Fatal(hs::alert::kDecryptError, g, SSL_R_BAD_SIGNATURE);
  return true;
}

// Builds and sends the ClientKeyExchange for the suite, then derives the keys from the premaster.
// The builders hand the premaster over in different ways: GmsslConstructCkeEnc in qkn_key_,
// GmsslConstructCkeEcdhe through its argument and QknConstructCke in master_.
bool Handshake::ClientKeyExchangeOut() {
  hs::Bytes body;
  hs::Bytes premaster;
  if (Gmssl() && (suite_.mkey & hs::kKeySm2) != 0) {
    if (!GmsslConstructCkeEnc(&body)) return false;
    premaster = std::move(qkn_key_);  // the 48 bytes kept by the builder
    // qkn_key_ was only a carrier on this path; clearing it after the move leaves it in a defined,
    // empty state.
    qkn_key_.clear();
  } else if (Gmssl() && (suite_.mkey & hs::kKeyEcdhe) != 0) {
    if (!GmsslConstructCkeEcdhe(&body, &premaster)) return false;
  } else if ((suite_.mkey & (hs::kKeyQkn | hs::kKeyQknQt)) != 0) {
    if (!QknConstructCke(&body)) return false;
    premaster = std::move(master_);  // the builder leaves the premaster here
    master_.clear();
  } else {
    return Fatal(hs::alert::kInternalError, hs::func::kConstructClientKeyExchange, GMTLS_R_INTERNAL_ERROR);
  }
  if (!SendMessage(hs::kClientKeyExchange, body)) {
    // The premaster is secret and is wiped here because DeriveKeys, which takes it over otherwise,
    // is not reached.
    hs::Wipe(&premaster);
    return false;
  }
  return DeriveKeys(&premaster, hs::func::kConstructClientKeyExchange);
}

// Makes a random 48-byte premaster and encrypts it to the server's second certificate, the
// encryption one; the first serves for signatures.
bool Handshake::GmsslConstructCkeEnc(hs::Bytes* body) {
  constexpr int f = hs::func::kConstructCkeEnc;
  const std::vector<X509*>& chain = connection_->session_.peer_chain;
  if (chain.size() < 2) return Fatal(hs::alert::kInternalError, f, GMTLS_R_INTERNAL_ERROR);
  hs::Bytes premaster(48, 0);
  // The first two bytes are the version of the client's hello, not the negotiated one, high byte
  // first. A client offering GMSSL 1.1 alone writes 01 01; one that also offers TLS 1.2 writes 03
  // 03. The other 46 bytes are random.
  premaster[0] = static_cast<uint8_t>(client_version_ >> 8);
  premaster[1] = static_cast<uint8_t>(client_version_);
  if (RAND_priv_bytes(premaster.data() + 2, 46) != 1) {
    hs::Wipe(&premaster);
    return Fatal(hs::alert::kInternalError, f, GMTLS_R_MALLOC_FAILURE);
  }
  hs::Bytes cipher;
  bool setup_failed = false;
  if (!hs::Sm2Encrypt(X509_get0_pubkey(chain[1]), premaster.data(), premaster.size(), &cipher, &setup_failed)) {
    hs::Wipe(&premaster);
    return Fatal(hs::alert::kInternalError, f, setup_failed ? GMTLS_R_EVP_LIB : SSL_R_BAD_ENCRYPT);
  }
  hs::Writer w;
  hs::PutVector16(&w, cipher);
  *body = std::move(w.bytes());
  // ClientKeyExchangeOut moves the premaster out of this member right after the call.
  qkn_key_ = std::move(premaster);
  return true;
}

// Runs the SM2 key agreement with a static and an ephemeral key from each side.
// GmsslProcessKeyExchange must have run before, as it creates tmp_key_ and peer_tmp_; RunClient
// frees them.
bool Handshake::GmsslConstructCkeEcdhe(hs::Bytes* body, hs::Bytes* premaster) {
  constexpr int f = hs::func::kConstructClientKeyExchange;
  // The SM2 key agreement takes both sides' encryption key pairs as their
  // static keys: the server's is in its second certificate, the client's
  // must have gone out in its Certificate (the server asks for it).
  const std::vector<X509*>& chain = connection_->session_.peer_chain;
  if (chain.size() < 2) return Fatal(hs::alert::kInternalError, f, GMTLS_R_INTERNAL_ERROR);
  const CertSlot& enc = connection_->certs_.slots[SSL_PKEY_SM2_ENC];
  // A null own_sign_key_ means that no certificate was sent, so the server would lack the client's
  // static public key even if the slot is filled.
  if (own_sign_key_ == nullptr || enc.cert == nullptr || enc.key == nullptr)
    return Fatal(hs::alert::kHandshakeFailure, f, SSL_R_MISSING_SM2_CERTIFICATE);
  // The client's ephemeral point, in the ServerKeyExchange's form.
  hs::Bytes point;
  // The point's length travels in one byte, hence the limit of 255.
  if (tmp_key_ == nullptr || peer_tmp_ == nullptr || !hs::EcPoint(tmp_key_, &point) || point.size() > 255)
    return Fatal(hs::alert::kInternalError, f, GMTLS_R_EC_LIB);
  // The four keys are only lent to the agreement; this method frees none of them.
  hs::Sm2AgreementKeys keys;
  keys.own_static = enc.key;
  keys.own_ephemeral = tmp_key_;
  keys.peer_static = X509_get0_pubkey(chain[1]);
  keys.peer_ephemeral = peer_tmp_;
  if (!hs::Sm2KeyAgreement(keys, true, kGmsslPremasterLength, premaster))
    return Fatal(hs::alert::kInternalError, f, GMTLS_R_EC_LIB);
  *body = hs::BuildEcParams(point);
  return true;
}

// Gets the shared key from the application's callback and sends the client's identity. Depending
// on the suite, the premaster left in master_ is that key itself or a block encrypted under it.
bool Handshake::QknConstructCke(hs::Bytes* body) {
  constexpr int f = hs::func::kConstructCkeQkn;
  if (connection_->qt_client_callback == nullptr)
    return Fatal(hs::alert::kInternalError, f, SSL_R_QT_NO_CLIENT_CB);
  const char* own = SSL_get_qt_identity(connection_);
  if (own == nullptr) return Fatal(hs::alert::kInternalError, f, GMTLS_R_INTERNAL_ERROR);
  // The buffer starts as zeros and strncpy fills at most kQknIdentityMax bytes of it, so the text
  // is terminated even when the identity is cut to the limit.
  char identity[kQknIdentityMax + 1] = {};
  std::strncpy(identity, own, kQknIdentityMax);
  hs::Bytes key(kQknKeyLength, 0);
  const int got = connection_->qt_client_callback(connection_, connection_->session_.peer_qt_identity.c_str(), identity,
                                                  kQknIdentityMax, key.data(), kQknKeyLength);
  // The callback may write to the identity buffer, so the end is set again before strlen reads it.
  identity[kQknIdentityMax] = '\0';
  // Only a key of the full length is accepted; a shorter count or an error value ends the
  // handshake, and the buffer is wiped.
  if (got != static_cast<int>(kQknKeyLength)) {
    hs::Wipe(&key);
    return Fatal(hs::alert::kInternalError, f, GMTLS_R_INTERNAL_ERROR);
  }
  // Measured after the callback, so an identity it has changed is the one sent, and one it has
  // emptied is refused.
  const size_t id_len = std::strlen(identity);
  if (id_len == 0) {
    hs::Wipe(&key);
    return Fatal(hs::alert::kInternalError, f, GMTLS_R_INTERNAL_ERROR);
  }
  *body = hs::BuildQknParams(std::string(identity, id_len));
  if ((suite_.mkey & hs::kKeyQknQt) != 0) {
    hs::Bytes block(64, 0);
    const size_t n = hs::QknZeroBlock(suite_, key.data(), key.size(), block.data(), connection_->context().libctx());
    // The encrypted block serves as premaster in place of the key and must have the same length; 0
    // or another length is a failure.
    if (n != kQknKeyLength) {
      hs::Wipe(&key);
      return Fatal(hs::alert::kInternalError, f, GMTLS_R_INTERNAL_ERROR);
    }
    block.resize(n);
    master_ = std::move(block);
    // Here qkn_key_ keeps the callback's key beyond this method, together with replace_key_block_,
    // while the premaster goes separately through master_.
    qkn_key_ = std::move(key);
    replace_key_block_ = true;
  } else {
    master_ = std::move(key);
  }
  return true;
}

}  // namespace gmtls
