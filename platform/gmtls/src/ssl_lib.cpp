// Methods, contexts, connections, the certificate set and the QKN
// identity and callbacks.

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstring>

#include "gmtls/qt_objects.h"
#include "gmtls/ssl.h"
#include "hs_crypto.h"
#include "hs_engine.h"
#include "hs_glue.h"

namespace gmtls {

namespace ssl_lib_detail {

// Ties certificates, keys, trust and suite choice to the handshake. A Method fixes the version and
// the roles allowed; a Context built on it gathers the settings, and a Connection takes them over
// when it is constructed and leaves the protocol work, reads and writes to its Handshake. X509 and
// EVP_PKEY objects are shared by reference count: what a certificate set holds, it holds by a
// reference of its own. SM2 items find their slot by the order in which they are loaded, so the
// encryption pair has to come before the signing pair. The gmssl_ getters at the end read those
// slots back by the role each one plays.
const Method kGmsslBoth{GMSSL1_1_VERSION, true, true, SSL_OP_NO_GMSSLv1_1};
const Method kGmsslServer{GMSSL1_1_VERSION, false, true, SSL_OP_NO_GMSSLv1_1};
const Method kGmsslClient{GMSSL1_1_VERSION, true, false, SSL_OP_NO_GMSSLv1_1};
const Method kTls12Both{kVersionTls1_2, true, true, kOpNoTlsv1_2};
const Method kTls12Server{kVersionTls1_2, false, true, kOpNoTlsv1_2};
const Method kTls12Client{kVersionTls1_2, true, false, kOpNoTlsv1_2};
const Method kAnyBoth{TLS_ANY_VERSION, true, true, 0};
const Method kAnyServer{TLS_ANY_VERSION, false, true, 0};
const Method kAnyClient{TLS_ANY_VERSION, true, false, 0};

void FreeSlot(CertSlot* slot) {
  X509_free(slot->cert);
  EVP_PKEY_free(slot->key);
  slot->cert = nullptr;
  slot->key = nullptr;
}

}  // namespace ssl_lib_detail

const Method* GMSSLv1_1_method() { return &ssl_lib_detail::kGmsslBoth; }
const Method* GMSSLv1_1_server_method() { return &ssl_lib_detail::kGmsslServer; }
const Method* GMSSLv1_1_client_method() { return &ssl_lib_detail::kGmsslClient; }
const Method* TLSv1_2_method() { return &ssl_lib_detail::kTls12Both; }
const Method* TLSv1_2_server_method() { return &ssl_lib_detail::kTls12Server; }
const Method* TLSv1_2_client_method() { return &ssl_lib_detail::kTls12Client; }
const Method* TLS_method() { return &ssl_lib_detail::kAnyBoth; }
const Method* TLS_server_method() { return &ssl_lib_detail::kAnyServer; }
const Method* TLS_client_method() { return &ssl_lib_detail::kAnyClient; }

// The plain copy of a slot copies bare pointers, so each certificate and key gains a reference
// here; without them the destructors of the two sets would free the same object twice. The
// identity is duplicated, since each set wipes its own string when it ends.
CertSet::CertSet(const CertSet& other) {
  for (int i = 0; i < SSL_PKEY_NUM; ++i) {
    slots[i] = other.slots[i];
    if (slots[i].cert != nullptr) X509_up_ref(slots[i].cert);
    if (slots[i].key != nullptr) EVP_PKEY_up_ref(slots[i].key);
  }
  for (X509* c : other.chain) {
    X509_up_ref(c);
    chain.push_back(c);
  }
  if (other.qt_identity != nullptr) qt_identity = std::make_unique<std::string>(*other.qt_identity);
}

CertSet::~CertSet() {
  for (CertSlot& s : slots) ssl_lib_detail::FreeSlot(&s);
  for (X509* c : chain) X509_free(c);
  // Wiped before the string's own destructor gives the memory back; the members are destroyed only
  // after this body has run.
  if (qt_identity != nullptr) OPENSSL_cleanse(qt_identity->data(), qt_identity->size());
}

std::shared_ptr<Context> Context::New(const Method* method) {
  if (method == nullptr) return nullptr;
  return std::shared_ptr<Context>(new Context(method));
}

Context::Context(const Method* method) : method_(method) {
  // The QT objects exist, under numbers of this process, before any suite
  // is looked at.
  RegisterQtObjects();
}

Context::~Context() { X509_STORE_free(store_); }

namespace ssl_lib_detail {

// The slot of an SM2 item goes by order: slot 9 while it is empty, then 10.
int SlotFor(const CertSet& set, EVP_PKEY* key, bool for_cert) {
  // Certificates and keys are counted apart. Loading encryption certificate, signing certificate,
  // encryption key, signing key fills ENC, SIGN, ENC, SIGN. A signing key loaded first would go to
  // ENC, fail to match the certificate there and, in UsePrivateKey, cause that certificate to be
  // removed. Once ENC is taken, each further SM2 item replaces the one in SIGN.
  if (hs::IsSm2Key(key)) {
    const CertSlot& enc = set.slots[SSL_PKEY_SM2_ENC];
    // The cast to void* gives both arms of the conditional one type, as X509* and EVP_PKEY* have
    // none in common.
    return (for_cert ? enc.cert : static_cast<void*>(enc.key)) == nullptr ? SSL_PKEY_SM2_ENC : SSL_PKEY_SM2_SIGN;
  }
  if (hs::IsRsaKey(key)) return SSL_PKEY_RSA;
  return -1;
}

}  // namespace ssl_lib_detail

int Context::UseCertificate(X509* cert) {
  EVP_PKEY* pub = cert != nullptr ? X509_get0_pubkey(cert) : nullptr;
  const int slot = ssl_lib_detail::SlotFor(certs_, pub, true);
  if (slot < 0) {
    hs::RaiseError(hs::func::kUseCertificate, hs::HS_R_UNKNOWN_CERTIFICATE_TYPE);
    return 0;
  }
  CertSlot& s = certs_.slots[slot];
  if (s.key != nullptr && X509_check_private_key(cert, s.key) != 1) {
    // A certificate that does not match the slot's key drops the key.
    EVP_PKEY_free(s.key);
    s.key = nullptr;
    // The mismatch is no failure of this call, so the error that the check queued must not be left
    // for a later caller to find. This empties the thread's whole queue, older entries included.
    ERR_clear_error();
  }
  // The new reference is taken before the old one is dropped: the slot may already hold this very
  // certificate, and freeing first could destroy it.
  X509_up_ref(cert);
  X509_free(s.cert);
  s.cert = cert;
  return 1;
}

// The caller keeps its own reference whatever the result. After a mismatch the slot has lost its
// certificate but still holds the key it had before, if any; the new key is not stored.
int Context::UsePrivateKey(EVP_PKEY* key) {
  const int slot = ssl_lib_detail::SlotFor(certs_, key, false);
  if (slot < 0) {
    hs::RaiseError(hs::func::kUsePrivateKey, hs::HS_R_UNKNOWN_CERTIFICATE_TYPE);
    return 0;
  }
  CertSlot& s = certs_.slots[slot];
  if (s.cert != nullptr && X509_check_private_key(s.cert, key) != 1) {
    // The stock rule: the mismatched certificate is removed and the call fails.
    X509_free(s.cert);
    s.cert = nullptr;
    hs::RaiseError(hs::func::kUsePrivateKey, hs::HS_R_X509_LIB);
    return 0;
  }
  EVP_PKEY_up_ref(key);
  EVP_PKEY_free(s.key);
  s.key = key;
  return 1;
}

int Context::UseCertificateFile(const std::string& pem_path) {
  FILE* f = std::fopen(pem_path.c_str(), "r");
  if (f == nullptr) {
    hs::RaiseError(hs::func::kUseCertificate, hs::HS_R_SYS_LIB);
    return 0;
  }
  X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  if (cert == nullptr) {
    hs::RaiseError(hs::func::kUseCertificate, hs::HS_R_PEM_LIB);
    return 0;
  }
  // UseCertificate takes a reference of its own when it succeeds, so the one from the PEM reader
  // is released on both outcomes. Only the first certificate in the file is read.
  const int rc = UseCertificate(cert);
  X509_free(cert);
  return rc;
}

int Context::UsePrivateKeyFile(const std::string& pem_path) {
  FILE* f = std::fopen(pem_path.c_str(), "r");
  if (f == nullptr) {
    hs::RaiseError(hs::func::kUsePrivateKey, hs::HS_R_SYS_LIB);
    return 0;
  }
  EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  if (key == nullptr) {
    hs::RaiseError(hs::func::kUsePrivateKey, hs::HS_R_PEM_LIB);
    return 0;
  }
  const int rc = UsePrivateKey(key);
  EVP_PKEY_free(key);
  return rc;
}

// Certificates are kept in the order they are added, with no check for duplicates or for a link to
// the leaf. The reference taken here is given back by the destructor of the set.
int Context::AddChainCertificate(X509* cert) {
  if (cert == nullptr) return 0;
  X509_up_ref(cert);
  certs_.chain.push_back(cert);
  return 1;
}

// The file goes into a fresh store that replaces the current one only when loading succeeds, so a
// bad file leaves the old trust in place. Success also discards whatever AddTrustedCertificate had
// added, so a caller who wants both must load the file first.
int Context::LoadVerifyFile(const std::string& pem_path) {
  X509_STORE* store = X509_STORE_new();
  if (store == nullptr || X509_STORE_load_file(store, pem_path.c_str()) != 1) {
    X509_STORE_free(store);
    hs::RaiseError(hs::func::kStateMachine, hs::HS_R_X509_COMMON_LIB);
    return 0;
  }
  X509_STORE_free(store_);
  store_ = store;
  return 1;
}

int Context::AddTrustedCertificate(X509* cert) {
  if (cert == nullptr) return 0;
  if (store_ == nullptr) store_ = X509_STORE_new();
  if (store_ == nullptr || X509_STORE_add_cert(store_, cert) != 1) {
    hs::RaiseError(hs::func::kStateMachine, hs::HS_R_X509_COMMON_LIB);
    return 0;
  }
  return 1;
}

int Context::SetCipherList(const std::string& list) {
  std::vector<uint16_t> ids;
  const std::vector<hs::SuiteView> all = hs::AllSuites();
  size_t at = 0;
  // The bound is <= so that the name after the last colon is handled too. For "A:B" (size 3) the
  // passes start at 0 and 2, then at becomes 4 and the loop ends. An empty list makes one pass
  // with an empty name.
  while (at <= list.size()) {
    size_t end = list.find(':', at);
    if (end == std::string::npos) end = list.size();
    const std::string name = list.substr(at, end - at);
    // A flexible method takes the suites of every version it may speak.
    for (const hs::SuiteView& s : all)
      if (s.name == name && (method_->version == TLS_ANY_VERSION ||
                             (s.min_version <= method_->version && method_->version <= s.max_version)))
        ids.push_back(s.id);
    at = end + 1;
  }
  // Names that match nothing are skipped silently; the call fails only when no name matched, and
  // then the former list stays. The ids keep the caller's order, and a name given twice is entered
  // twice.
  if (ids.empty()) {
    hs::RaiseError(hs::func::kStateMachine, hs::HS_R_NO_CIPHER_MATCH);
    return 0;
  }
  cipher_ids_ = std::move(ids);
  return 1;
}

std::unique_ptr<Connection> Connection::New(std::shared_ptr<Context> context) {
  if (context == nullptr) return nullptr;
  return std::unique_ptr<Connection>(new Connection(std::move(context)));
}

// The base is initialised before any member, so *context is read before the pointer is moved away.
// method_ and certs_ are reached through context_, which therefore has to be declared ahead of
// them in the class.
Connection::Connection(std::shared_ptr<Context> context)
    : HandshakeSettings(*context),
      context_(std::move(context)),
      method_(context_->method()),
      certs_(context_->certs()) {
  qt_client_callback = context_->qt_client_callback;
  qt_server_callback = context_->qt_server_callback;
  app_data = context_->app_data;
  hs_ = std::make_unique<Handshake>(this, false);
}

Connection::~Connection() {
  // The handshake was given a pointer to this connection, so it is destroyed first, while the
  // members it could reach still exist.
  hs_.reset();
  for (X509* c : session_.peer_chain) X509_free(c);
  OPENSSL_cleanse(session_.peer_qt_identity.data(), session_.peer_qt_identity.size());
}

void Connection::SetFd(int fd) { hs_->SetFd(fd); }

void Connection::SetHostName(const std::string& host) { hs_->SetHostName(host); }

int Connection::Connect() {
  // One connection makes one handshake: once it is established, or a session version has been set,
  // another attempt is refused. A method without the client role is turned away with the same
  // error.
  if (!method_->client || hs_->established() || session_.version != 0) {
    hs::RaiseError(hs::func::kStateMachine, hs::HS_R_WRONG_SSL_VERSION);
    return 0;
  }
  return hs_->RunClient() ? 1 : 0;
}

int Connection::Accept() {
  if (!method_->server || hs_->established() || session_.version != 0) {
    hs::RaiseError(hs::func::kStateMachine, hs::HS_R_WRONG_SSL_VERSION);
    return 0;
  }
  return hs_->RunServer() ? 1 : 0;
}

long Connection::Write(const void* data, size_t size) { return hs_->Write(data, size); }

long Connection::Read(void* data, size_t size) { return hs_->Read(data, size); }

int Connection::Shutdown() { return hs_->Shutdown(); }

// Until a session version is set this is the method's version, which for the flexible methods is
// TLS_ANY_VERSION; SSL_get_version then answers "unknown".
int Connection::version() const { return session_.version != 0 ? session_.version : method_->version; }

const CipherSuite* Connection::current_cipher() const {
  const hs::SuiteView* s = hs_->suite();
  return s != nullptr ? s->suite : nullptr;
}

// Null removes the identity, while an empty string sets an empty one. An identity that is too long
// fails and leaves the current one in place.
int SSL_CTX_use_qt_identity(Context* ctx, const char* identity) {
  if (identity == nullptr) {
    ctx->certs().qt_identity.reset();
    return 1;
  }
  // Looking one byte past the limit is enough to tell an identity of exactly kQknIdentityMax bytes
  // from a longer one, without scanning the rest.
  const size_t n = strnlen(identity, kQknIdentityMax + 1);
  if (n > kQknIdentityMax) {
    hs::RaiseError(hs::func::kUseQtIdentity, SSL_R_DATA_LENGTH_TOO_LONG);
    return 0;
  }
  ctx->certs().qt_identity = std::make_unique<std::string>(identity, n);
  return 1;
}

void SSL_CTX_set_qt_client_callback(Context* ctx, QtClientCallback callback) { ctx->qt_client_callback = callback; }

void SSL_CTX_set_qt_server_callback(Context* ctx, QtServerCallback callback) { ctx->qt_server_callback = callback; }

// The pointer is into the set's own string: the caller must not free it, nor use it after the
// identity is replaced or the connection is gone.
const char* SSL_get_qt_identity(const Connection* connection) {
  const auto& id = connection->certs().qt_identity;
  return id != nullptr ? id->c_str() : nullptr;
}

// A TLS 1.2 connection counts only once its suite is known and authenticates with SM2, so the
// answer can turn from false to true during the handshake.
bool SSL_is_gmssl(const Connection* connection) {
  if (connection->version() == GMSSL1_1_VERSION || connection->method()->version == GMSSL1_1_VERSION) return true;
  const hs::SuiteView* s = const_cast<Connection*>(connection)->handshake()->suite();
  return connection->version() == kVersionTls1_2 && s != nullptr && (s->auth & hs::kAuthSm2) != 0;
}

// The key is borrowed, not handed over, and *digest is written only on success. There is no
// fallback to the ENC slot: a connection with a single SM2 key has it there, and this call fails.
EVP_PKEY* gmssl_get_sign_pkey(Connection* connection, const CipherSuite* suite, const EVP_MD** digest) {
  hs::SuiteView view;
  if (suite == nullptr || !hs::ViewOf(suite, &view) || (view.auth & hs::kAuthSm2) == 0 ||
      connection->certs().slots[SSL_PKEY_SM2_SIGN].key == nullptr) {
    hs::RaiseError(hs::func::kGetSignPkey, GMTLS_R_INTERNAL_ERROR);
    return nullptr;
  }
  if (digest != nullptr) *digest = EVP_sm3();
  return connection->certs().slots[SSL_PKEY_SM2_SIGN].key;
}

X509* gmssl_get_enc_cert(Connection* connection, const CipherSuite* suite) {
  hs::SuiteView view;
  // The test here is on the key exchange, not on the authentication as in gmssl_get_sign_pkey: a
  // suite that only signs with SM2 gets no encryption certificate.
  if (suite == nullptr || !hs::ViewOf(suite, &view) || (view.mkey & hs::kKeySm2) == 0 ||
      connection->certs().slots[SSL_PKEY_SM2_ENC].cert == nullptr) {
    hs::RaiseError(hs::func::kGetEncCert, GMTLS_R_INTERNAL_ERROR);
    return nullptr;
  }
  return connection->certs().slots[SSL_PKEY_SM2_ENC].cert;
}

// Returns the slot without looking inside, so its certificate or key may still be null. With no
// suite chosen yet, or one without SM2 authentication, the result is null and no error is raised.
const CertSlot* gmssl_get_enc_cert_pkey(Connection* connection) {
  const hs::SuiteView* s = connection->handshake()->suite();
  if (s == nullptr || (s->auth & hs::kAuthSm2) == 0) return nullptr;
  return &connection->certs().slots[SSL_PKEY_SM2_ENC];
}

EVP_PKEY* gmssl_generate_sm2_key() {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
  EVP_PKEY* key = nullptr;
  // The steps depend on this order: the group can be set only after keygen_init, and generation
  // needs it set. The caller owns the key; any failure gives null.
  if (ctx == nullptr || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_CTX_set_group_name(ctx, "SM2") != 1 ||
      EVP_PKEY_keygen(ctx, &key) != 1) {
    EVP_PKEY_free(key);
    key = nullptr;
  }
  EVP_PKEY_CTX_free(ctx);
  return key;
}

const char* SSL_get_version(const Connection* connection) {
  switch (connection->version()) {
    case GMSSL1_1_VERSION:
      return "GMSSLv1.1";
    case kVersionTls1_2:
      return "TLSv1.2";
    default:
      return "unknown";
  }
}

}  // namespace gmtls
