// The server's side of the handshake: ClientHello in; ServerHello,
// Certificate, ServerKeyExchange, CertificateRequest (when it asks) and
// ServerHelloDone out; the client's Certificate (when asked),
// ClientKeyExchange, CertificateVerify (when the client sent a
// certificate), ChangeCipherSpec and Finished in; ChangeCipherSpec and
// Finished out.

#include <openssl/err.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>

#include "hs_crypto.h"
#include "hs_engine.h"

namespace gmtls {

namespace hs_server_detail {

// A certificate without its key, or a key without its certificate, does not count.
bool SlotReady(const CertSet& set, int slot) { return set.slots[slot].cert != nullptr && set.slots[slot].key != nullptr; }

// Whether the server holds what the suite needs.
bool ServerCanUse(const CertSet& set, const hs::SuiteView& s, const std::vector<uint16_t>& sigalgs, int version,
                  OSSL_LIB_CTX* libctx) {
  if (!hs::SuiteUsable(s, libctx)) return false;
  const auto has = [&](uint16_t scheme) {
    return std::find(sigalgs.begin(), sigalgs.end(), scheme) != sigalgs.end();
  };
  // Under the GMSSL version both SM2 pairs are needed, and the client's signature schemes are not
  // consulted. Under another version the signing pair is enough, but the client must have listed
  // the SM2 scheme.
  if ((s.auth & hs::kAuthSm2) != 0) {
    if (!SlotReady(set, SSL_PKEY_SM2_SIGN)) return false;
    if (version == GMSSL1_1_VERSION) return SlotReady(set, SSL_PKEY_SM2_ENC);
    return has(hs::kSigSm2Sm3);
  }
  if ((s.auth & hs::kAuthRsa) != 0) return SlotReady(set, SSL_PKEY_RSA) && has(hs::kSigRsaPkcs1Sha256);
  // A suite with neither authentication bit needs no certificate.
  return true;
}

}  // namespace hs_server_detail

bool Handshake::RunServer() {
  server_ = true;
  if (record_ == nullptr) {
    hs::RaiseError(hs::func::kStateMachine, hs::HS_R_UNINITIALIZED);
    return false;
  }
  StartDeadline();
  // The steps run in message order and the first false stops the rest. The cleanup below is
  // outside the chain, so it runs after success and failure alike.
  const bool ok = ServerClientHello() && ServerCertificate() && ServerKeyExchangeOut() &&
                  ServerCertificateRequest() && SendMessage(hs::kServerHelloDone, {}) && ServerClientCertificate() &&
                  ServerKeyExchangeIn() && ServerCertificateVerify() && ReadChangeCipherSpec() && ReadFinished() &&
                  SendChangeCipherSpec() && SendFinished();
  // The ephemeral key lives until the handshake ends.
  EVP_PKEY_free(tmp_key_);
  // GmsslConstructServerKeyExchange refuses to start while a key is held, so the pointer must not
  // outlast the key.
  tmp_key_ = nullptr;
  // No resumption: the master secret has no use once both Finished are done.
  hs::Wipe(&master_);
  EndDeadline();
  // Both are needed: failed_ is kept apart from the steps' results, as the test after Random in
  // ServerClientHello shows.
  established_ = ok && !failed_;
  return established_;
}

bool Handshake::ServerClientHello() {
  const int own = connection_->method()->version;
  // No version is agreed yet. A method open to any version has no single number to give, so the
  // TLS 1.0 one stands in until the second SetVersion below.
  record_->SetVersion(own == TLS_ANY_VERSION ? kVersionTls1 : own, false);
  hs::Bytes body;
  if (!Expect(hs::kClientHello, hs::func::kProcessClientHello, &body)) return false;
  hs::ClientHello hello;
  if (!hs::ParseClientHello(body.data(), body.size(), &hello))
    return Fatal(hs::alert::kDecodeError, hs::func::kProcessClientHello, SSL_R_LENGTH_MISMATCH);
  int reason = 0;
  version_ = ChooseServerVersion(hello, &reason);
  // Zero means that no version suits both sides; reason then goes into the error.
  if (version_ == 0) return Fatal(hs::alert::kProtocolVersion, hs::func::kProcessClientHello, reason);
  // Kept beyond this message because the ServerKeyExchange signature covers it.
  std::memcpy(client_random_, hello.random, 32);
  peer_suites_ = hello.suites;
  peer_sigalgs_ = hello.sigalgs;
  // The server's order decides.
  const Context& ctx = connection_->context();
  // The first suite that passes all three tests wins. If the server lists A, B and the client B,
  // A, the choice is A; if the server lacks the certificate for A, the search goes on to B instead
  // of failing.
  for (const hs::SuiteView& s : hs::ContextSuites(ctx.cipher_ids())) {
    if (s.min_version > version_ || version_ > s.max_version) continue;
    if (std::find(peer_suites_.begin(), peer_suites_.end(), s.id) == peer_suites_.end()) continue;
    if (!hs_server_detail::ServerCanUse(connection_->certs_, s, peer_sigalgs_, version_, ctx.libctx())) continue;
    suite_ = s;
    // suite_ is an object with no null state, so a separate flag records that one was found.
    have_suite_ = true;
    break;
  }
  if (!have_suite_) return Fatal(hs::alert::kHandshakeFailure, hs::func::kProcessClientHello, hs::HS_R_NO_SHARED_CIPHER);
  record_->SetVersion(version_, true);
  connection_->session_.version = version_;
  connection_->session_.cipher_id = suite_.id;
  // session_id is left empty, so the message carries a zero-length id and offers the client
  // nothing to resume.
  hs::ServerHello out;
  out.version = static_cast<uint16_t>(version_);
  Random(server_random_, version_ == GMSSL1_1_VERSION);
  // The result of Random is not looked at, so this flag is what keeps a hello without proper
  // random bytes from being sent.
  if (failed_) return Fatal(hs::alert::kInternalError, hs::func::kStateMachine, GMTLS_R_MALLOC_FAILURE);
  // The member and the message must hold the same 32 bytes: the client checks the later signature
  // against the ones it received.
  std::memcpy(out.random, server_random_, 32);
  out.suite = suite_.id;
  return SendMessage(hs::kServerHello, hs::BuildServerHello(out));
}

bool Handshake::ServerCertificate() {
  if (Anonymous()) return true;
  const CertSet& set = connection_->certs_;
  // GMSSL: the signing certificate, then the encryption certificate, then
  // the chain.
  if (Gmssl()) {
    X509* enc = set.slots[SSL_PKEY_SM2_ENC].cert;
    // ServerCanUse asks for the encryption slot only at the GMSSL version, so it is tested again
    // before the list is built.
    if (enc == nullptr) return Fatal(hs::alert::kInternalError, hs::func::kBuildCertChain, GMTLS_R_INTERNAL_ERROR);
    return SendOwnCertificates({set.slots[SSL_PKEY_SM2_SIGN].cert, enc});
  }
  return SendOwnCertificates({set.slots[SSL_PKEY_RSA].cert});
}

bool Handshake::ServerCertificateRequest() {
  // The mode asks, and the GMSSL ECDHE suite always does; an anonymous
  // server never may.
  const bool ecdhe = Gmssl() && (suite_.mkey & hs::kKeyEcdhe) != 0;
  // For example, SSL_VERIFY_NONE with the GMSSL ECDHE suite still asks, while SSL_VERIFY_PEER with
  // an anonymous suite does not. The answer is stored because ServerClientCertificate must wait
  // for a Certificate message exactly when one was requested.
  asked_client_ = !Anonymous() && ((connection_->verify_mode() & SSL_VERIFY_PEER) != 0 || ecdhe);
  if (!asked_client_) return true;
  // Only what the suite takes of a client: an SM2 signing certificate under
  // the GMSSL rules (SM2 authentication, TLS 1.2 included), an SM2 or RSA
  // one otherwise.
  hs::CertificateRequest request;
  const bool tls12 = version_ == kVersionTls1_2;
  if (Gmssl()) {
    request.types = {hs::kCertTypeEcdsaSign};
    if (tls12) request.sigalgs = {hs::kSigSm2Sm3};
  } else {
    request.types = {hs::kCertTypeRsaSign, hs::kCertTypeEcdsaSign};
    // Set without regard to the version, since BuildCertificateRequest writes the list only when
    // tls12 is true.
    request.sigalgs = {hs::kSigSm2Sm3, hs::kSigRsaPkcs1Sha256};
  }
  return SendMessage(hs::kCertificateRequest, hs::BuildCertificateRequest(request, tls12));
}

bool Handshake::ServerClientCertificate() {
  if (!asked_client_) return true;
  constexpr int f = hs::func::kProcessClientCertificate;
  hs::Bytes body;
  if (!Expect(hs::kCertificate, f, &body) || !TakePeerCertificates(body, f)) return false;
  // Filled from the message just taken. An empty chain means that the client declined, and
  // ServerCertificateVerify later uses that to decide whether a signature is due.
  const std::vector<X509*>& chain = connection_->session_.peer_chain;
  // A GMSSL client sends its signing certificate and then its encryption
  // certificate: a list of one is not a GMSSL certificate list.
  if (chain.size() == 1 && Gmssl()) return Fatal(hs::alert::kHandshakeFailure, f, SSL_R_MISSING_SM2_CERTIFICATE);
  if (!chain.empty()) return VerifyPeerChain(f);
  // Without this flag an empty list passes, even for the GMSSL ECDHE suite; there
  // GmsslProcessCkeEcdh ends the handshake, because it needs two certificates.
  if ((connection_->verify_mode() & SSL_VERIFY_FAIL_IF_NO_PEER_CERT) != 0)
    return Fatal(hs::alert::kHandshakeFailure, f, hs::HS_R_PEER_DID_NOT_RETURN_A_CERTIFICATE);
  return true;
}

bool Handshake::ServerCertificateVerify() {
  const std::vector<X509*>& chain = connection_->session_.peer_chain;
  // A client that sent no certificate sends no CertificateVerify, so waiting for one would misread
  // its next message.
  if (chain.empty()) return true;
  constexpr int f = hs::func::kProcessCertVerify;
  // What the client signed: the messages before this one (their SM3 digest
  // under the GMSSL rules).
  const bool gmssl = Gmssl();
  // Taken before Expect reads the message, because the signature cannot cover the message that
  // carries it.
  const hs::Bytes signed_data = gmssl ? hs::Sm3(transcript_) : transcript_;
  hs::Bytes body;
  if (!Expect(hs::kCertificateVerify, f, &body)) return false;
  // Borrowed from the certificate, so it is not freed here. The first certificate in the chain is
  // the signing one.
  EVP_PKEY* key = X509_get0_pubkey(chain[0]);
  hs::Reader r(body.data(), body.size());
  // Only the TLS form starts with a 2-byte scheme, and that must be the one belonging to the key
  // in the certificate. The GMSSL form is just the length and the signature.
  if (!gmssl) {
    uint32_t scheme = 0;
    if (!r.U16(&scheme)) return Fatal(hs::alert::kDecodeError, f, SSL_R_LENGTH_MISMATCH);
    if (scheme != hs::SchemeOf(key)) return Fatal(hs::alert::kIllegalParameter, f, hs::HS_R_WRONG_SIGNATURE_TYPE);
  }
  hs::Reader sig(nullptr, 0);
  if (!r.Vector(2, &sig) || !r.empty()) return Fatal(hs::alert::kDecodeError, f, SSL_R_LENGTH_MISMATCH);
  // EVP_PKEY_get_size is the largest signature the key can make, so a longer one is refused before
  // any verification.
  if (sig.left() > static_cast<size_t>(EVP_PKEY_get_size(key)))
    return Fatal(hs::alert::kDecodeError, f, SSL_R_WRONG_SIGNATURE_LENGTH);
  // With no data to check against, the message is refused instead of being passed to VerifyData.
  if (signed_data.empty() || !hs::VerifyData(key, signed_data, sig.here(), sig.left()))
    return Fatal(hs::alert::kDecryptError, f, SSL_R_BAD_SIGNATURE);
  return true;
}

bool Handshake::ServerKeyExchangeOut() {
  hs::Bytes body;
  bool ok = false;
  // The GMSSL test comes first and needs both the rules and a matching key exchange bit. A suite
  // that fits neither branch ends the handshake, since this server has no message to build for it.
  if (Gmssl() && (suite_.mkey & (hs::kKeySm2 | hs::kKeyEcdhe)) != 0) {
    ok = GmsslConstructServerKeyExchange(&body);
  } else if ((suite_.mkey & (hs::kKeyQkn | hs::kKeyQknQt)) != 0) {
    ok = QknConstructServerKeyExchange(&body);
  } else {
    return Fatal(hs::alert::kInternalError, hs::func::kConstructServerKeyExchange, SSL_R_UNKNOWN_KEY_EXCHANGE_TYPE);
  }
  // When ok is false the constructor has already raised its own alert, so nothing more is
  // reported.
  return ok && SendMessage(hs::kServerKeyExchange, body);
}

bool Handshake::GmsslConstructServerKeyExchange(hs::Bytes* body) {
  constexpr int f = hs::func::kConstructServerKeyExchange;
  hs::Bytes params;
  hs::Writer w;
  // For the SM2 exchange, w stays empty until the signature is added. The signed parameter is the
  // encryption certificate behind a 3-byte length, which the client already has from the
  // Certificate message. For ECDHE the parameters are both signed and sent.
  if ((suite_.mkey & hs::kKeySm2) != 0) {
    X509* enc = gmssl_get_enc_cert(connection_, suite_.suite);
    if (enc == nullptr) return Fatal(hs::alert::kInternalError, f, GMTLS_R_INTERNAL_ERROR);
    const hs::Bytes der = hs::CertDer(enc);
    hs::Writer p;
    p.U24(static_cast<uint32_t>(der.size()));
    p.Put(der);
    params = std::move(p.bytes());  // signed, not sent
  } else {
    // A key already held would be leaked by the assignment below.
    if (tmp_key_ != nullptr) return Fatal(hs::alert::kInternalError, f, GMTLS_R_INTERNAL_ERROR);
    tmp_key_ = NewEphemeralKey();
    if (tmp_key_ == nullptr) return Fatal(hs::alert::kInternalError, f, GMTLS_R_EVP_LIB);
    hs::Bytes point;
    // BuildEcParams stores the length of the point in one byte, hence the limit of 255.
    if (!hs::EcPoint(tmp_key_, &point) || point.size() > 255) return Fatal(hs::alert::kInternalError, f, GMTLS_R_EC_LIB);
    params = hs::BuildEcParams(point);
    w.Put(params);
  }
  const EVP_MD* md = nullptr;
  EVP_PKEY* key = gmssl_get_sign_pkey(connection_, suite_.suite, &md);
  if (key == nullptr) return Fatal(hs::alert::kInternalError, f, GMTLS_R_INTERNAL_ERROR);
  // The signature covers the client random, the server random and then the parameters; the client
  // must join them in the same order. With a 65-byte point that is 32 + 32 + 69 = 133 bytes.
  hs::Bytes signed_data(client_random_, client_random_ + 32);
  signed_data.insert(signed_data.end(), server_random_, server_random_ + 32);
  signed_data.insert(signed_data.end(), params.begin(), params.end());
  hs::Bytes sig;
  if (!hs::SignData(key, signed_data, &sig)) return Fatal(hs::alert::kInternalError, f, GMTLS_R_INTERNAL_ERROR);
  hs::PutVector16(&w, sig);
  *body = std::move(w.bytes());
  return true;
}

bool Handshake::QknConstructServerKeyExchange(hs::Bytes* body) {
  constexpr int f = hs::func::kConstructServerKeyExchangeTls;
  const char* identity = SSL_get_qt_identity(connection_);
  const size_t id_len = identity != nullptr ? std::strlen(identity) : 0;
  // A missing identity counts as length 0 and is refused like an empty one. QknProcessCke holds
  // the client's identity to the same limits.
  if (id_len == 0 || id_len > kQknIdentityMax) return Fatal(hs::alert::kInternalError, f, GMTLS_R_INTERNAL_ERROR);
  const hs::Bytes params = hs::BuildQknParams(std::string(identity, id_len));
  hs::Writer w;
  w.Put(params);
  // An anonymous suite sends the parameters alone, with neither scheme nor signature after them.
  if (!Anonymous()) {
    EVP_PKEY* key = AuthBySm2() ? connection_->certs_.slots[SSL_PKEY_SM2_SIGN].key
                                : connection_->certs_.slots[SSL_PKEY_RSA].key;
    hs::Bytes signed_data(client_random_, client_random_ + 32);
    signed_data.insert(signed_data.end(), server_random_, server_random_ + 32);
    signed_data.insert(signed_data.end(), params.begin(), params.end());
    hs::Bytes sig;
    if (key == nullptr || !hs::SignData(key, signed_data, &sig))
      return Fatal(hs::alert::kInternalError, f, GMTLS_R_INTERNAL_ERROR);
    // Unlike the GMSSL message, this one names the scheme before the signature. ServerCanUse made
    // sure that the client listed it.
    w.U16(AuthBySm2() ? hs::kSigSm2Sm3 : hs::kSigRsaPkcs1Sha256);
    hs::PutVector16(&w, sig);
  }
  *body = std::move(w.bytes());
  return true;
}

bool Handshake::ServerKeyExchangeIn() {
  hs::Bytes body;
  const bool gmssl_kx = Gmssl() && (suite_.mkey & (hs::kKeySm2 | hs::kKeyEcdhe)) != 0;
  const bool qkn_kx = (suite_.mkey & (hs::kKeyQkn | hs::kKeyQknQt)) != 0;
  // The kind of exchange is worked out before reading so that a failure is reported under the
  // right function code.
  if (!Expect(hs::kClientKeyExchange, qkn_kx ? hs::func::kProcessCkeQkn : hs::func::kProcessClientKeyExchange, &body))
    return false;
  if (gmssl_kx && (suite_.mkey & hs::kKeySm2) != 0) return GmsslProcessCkeEnc(body);
  if (gmssl_kx) return GmsslProcessCkeEcdh(body);
  if (qkn_kx) return QknProcessCke(body);
  return Fatal(hs::alert::kInternalError, hs::func::kProcessClientKeyExchange, SSL_R_UNKNOWN_CIPHER_TYPE);
}

bool Handshake::GmsslProcessCkeEnc(const hs::Bytes& body) {
  constexpr int f = hs::func::kProcessCkeEnc;
  EVP_PKEY* key = connection_->certs_.slots[SSL_PKEY_SM2_ENC].key;
  if (key == nullptr) return Fatal(hs::alert::kHandshakeFailure, f, SSL_R_MISSING_SM2_CERTIFICATE);
  hs::Reader r(body.data(), body.size());
  hs::Reader cipher(nullptr, 0);
  if (!r.Vector(2, &cipher) || !r.empty()) return Fatal(hs::alert::kDecodeError, f, SSL_R_LENGTH_MISMATCH);
  size_t size = 0;
  hs::Bytes plain;
  bool decrypted = false;
  // A reported size under 48 cannot hold the premaster secret and stops here. The next test also
  // demands a successful decryption and exactly 48 bytes, so a 50-byte plaintext passes this one
  // and stops there. Both paths wipe plain first, as it may hold secret bytes.
  if (!hs::Sm2Decrypt(key, cipher.here(), cipher.left(), &size, &plain, &decrypted) || size < 48) {
    hs::Wipe(&plain);
    return Fatal(hs::alert::kDecryptError, f, SSL_R_DECRYPTION_FAILED);
  }
  if (!decrypted || plain.size() != 48) {
    hs::Wipe(&plain);
    return Fatal(hs::alert::kInternalError, f, SSL_R_DECRYPTION_FAILED);
  }
  // The version bytes are not compared.
  return DeriveKeys(&plain, f);
}

bool Handshake::GmsslProcessCkeEcdh(const hs::Bytes& body) {
  constexpr int f = hs::func::kProcessCkeEcdh;
  if (body.empty()) return Fatal(hs::alert::kHandshakeFailure, f, SSL_R_MISSING_TMP_ECDH_KEY);
  // Three bytes cover the curve type and the curve id, so those two reads cannot fail and their
  // results are ignored.
  if (body.size() < 3) return Fatal(hs::alert::kDecodeError, f, SSL_R_LENGTH_TOO_SHORT);
  hs::Reader r(body.data(), body.size());
  uint32_t curve_type = 0, curve_id = 0, point_len = 0;
  r.U8(&curve_type);
  if (curve_type != 3) return Fatal(hs::alert::kHandshakeFailure, f, SSL_R_LENGTH_TOO_SHORT);
  // Read only to move past it.
  r.U16(&curve_id);
  const uint8_t* point = nullptr;
  // The point must fill the rest exactly: a length byte of 65 calls for a body of 69 bytes.
  if (!r.U8(&point_len) || !r.Take(point_len, &point) || !r.empty())
    return Fatal(hs::alert::kDecodeError, f, SSL_R_LENGTH_MISMATCH);
  if (tmp_key_ == nullptr) return Fatal(hs::alert::kHandshakeFailure, f, SSL_R_MISSING_TMP_ECDH_KEY);
  // Owned by this method from here on, so it must be freed on whichever path leaves.
  EVP_PKEY* peer = hs::EcPeerKey(tmp_key_, point, point_len);
  if (peer == nullptr) return Fatal(hs::alert::kHandshakeFailure, f, GMTLS_R_EC_LIB);
  // The suite authenticates both sides: the client must have sent its
  // certificates, the encryption one (the second) holding its static key.
  const std::vector<X509*>& chain = connection_->session_.peer_chain;
  if (chain.size() < 2) {
    EVP_PKEY_free(peer);
    return Fatal(hs::alert::kHandshakeFailure, f, SSL_R_MISSING_SM2_CERTIFICATE);
  }
  // The premaster secret is the SM2 key agreement's 48 bytes, the client
  // initiating: the encryption key pairs are the static keys, the
  // ServerKeyExchange and ClientKeyExchange points the ephemeral ones.
  hs::Sm2AgreementKeys keys;
  keys.own_static = connection_->certs_.slots[SSL_PKEY_SM2_ENC].key;
  keys.own_ephemeral = tmp_key_;
  // Borrowed from the certificate in the chain, unlike peer, so it must not be freed.
  keys.peer_static = X509_get0_pubkey(chain[1]);
  keys.peer_ephemeral = peer;
  hs::Bytes premaster;
  // The false says that this side is not the initiator. The null test comes first, so the
  // agreement never runs without the static key.
  const bool ok = keys.own_static != nullptr && hs::Sm2KeyAgreement(keys, false, kGmsslPremasterLength, &premaster);
  // Freed before ok is tested, so success and failure both release it.
  EVP_PKEY_free(peer);
  if (!ok) return Fatal(hs::alert::kHandshakeFailure, f, GMTLS_R_EC_LIB);
  return DeriveKeys(&premaster, f);
}

bool Handshake::QknProcessCke(const hs::Bytes& body) {
  constexpr int f = hs::func::kProcessCkeQkn;
  hs::Reader r(body.data(), body.size());
  // Two bytes are sure to be there after this, so the reads of the version need no check.
  if (r.left() < 2) return Fatal(hs::alert::kDecodeError, f, SSL_R_LENGTH_TOO_SHORT);
  uint32_t major = 0, minor = 0;
  r.U8(&major);
  r.U8(&minor);
  // The same 1 and 0 that BuildQknParams writes.
  if (major != 1 || minor != 0) return Fatal(hs::alert::kIllegalParameter, f, SSL_R_WRONG_VERSION_NUMBER);
  hs::Reader id(nullptr, 0);
  if (!r.Vector(2, &id) || !r.empty()) return Fatal(hs::alert::kDecodeError, f, SSL_R_LENGTH_MISMATCH);
  if (id.empty() || id.left() > kQknIdentityMax)
    return Fatal(hs::alert::kHandshakeFailure, f, SSL_R_DATA_LENGTH_TOO_LONG);
  // The identity is a text: one with a NUL inside would reach the callback cut short.
  if (std::memchr(id.here(), 0, id.left()) != nullptr) return Fatal(hs::alert::kIllegalParameter, f, hs::HS_R_BAD_VALUE);
  std::string& stored = connection_->session_.peer_qt_identity;
  // Kept in the session, which also gives the callback a NUL-terminated string. The reader's bytes
  // have no terminator.
  stored.assign(reinterpret_cast<const char*>(id.here()), id.left());
  if (connection_->qt_server_callback == nullptr) return Fatal(hs::alert::kInternalError, f, GMTLS_R_INTERNAL_ERROR);
  hs::Bytes key(kQknKeyLength, 0);
  const int got = connection_->qt_server_callback(connection_, stored.c_str(), key.data(), kQknKeyLength);
  // The callback must report exactly kQknKeyLength bytes. Zero, a negative value or a shorter
  // count is a failure, and the buffer is wiped because it may be partly filled.
  if (got != static_cast<int>(kQknKeyLength)) {
    hs::Wipe(&key);
    return Fatal(hs::alert::kInternalError, f, GMTLS_R_INTERNAL_ERROR);
  }
  // Here the key from the callback does not serve as the premaster secret: the block from
  // QknZeroBlock does. The key moves to qkn_key_ and replace_key_block_ is set, both before
  // DeriveKeys is called.
  if ((suite_.mkey & hs::kKeyQknQt) != 0) {
    hs::Bytes block(64, 0);
    const size_t n = hs::QknZeroBlock(suite_, key.data(), key.size(), block.data(), connection_->context().libctx());
    if (n != kQknKeyLength) {
      hs::Wipe(&key);
      return Fatal(hs::alert::kInternalError, hs::func::kConstructCkeQkn, GMTLS_R_INTERNAL_ERROR);
    }
    // The buffer has room for 64 bytes, but only the n that were produced may go into the
    // derivation.
    block.resize(n);
    qkn_key_ = std::move(key);
    replace_key_block_ = true;
    return DeriveKeys(&block, f);
  }
  // Without the kKeyQknQt bit the callback's key is itself the premaster secret.
  return DeriveKeys(&key, f);
}

}  // namespace gmtls
