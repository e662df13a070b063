#pragma once
// Contexts, connections and the handshake of the national-cipher TLS layer:
// GMSSL 1.1 (version 0x0101, GM/T 0024) with the suites "ECC-SM4-SM3" and
// "ECDHE-SM4-SM3", and the TLS 1.2 QKN suites whose premaster secret comes
// from an application callback. Built on OpenSSL 3's libcrypto (SM2, SM3,
// SM4 through EVP); the record protection, the PRF and the suite table are
// the layer's own (gmtls/record.h, gmtls/prf.h, gmtls/suites.h).
//
// A connection runs over a connected stream socket (or any byte-stream file
// descriptor) and is driven by one thread at a time: Connect / Accept run the
// whole handshake, Write / Read move application data, Shutdown sends
// close_notify. A context may be shared by several connections once it is
// configured.
//
// The client verifies the server's certificates against the trust of its
// context (LoadVerifyFile): without it no certificate-authenticated handshake
// completes.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gmtls/protocol_conf.h"
#include "gmtls/suites.h"

namespace gmtls {

// The certificate set's slots (0-8 as the stock TLS library numbers them).
inline constexpr int SSL_PKEY_RSA = 0;
inline constexpr int SSL_PKEY_SM2_ENC = 9;
inline constexpr int SSL_PKEY_SM2_SIGN = 10;
inline constexpr int SSL_PKEY_NUM = 11;

// What a server asks of the client's certificates (Context::SetVerify). The
// client always checks the server's.
//   SSL_VERIFY_PEER: send a CertificateRequest and check the certificates the
//     client sends (the signing certificate first, for GMSSL then the
//     encryption one) against the context's trust (LoadVerifyFile), and the
//     client's CertificateVerify signature with its signing key;
//   SSL_VERIFY_FAIL_IF_NO_PEER_CERT: with it, refuse a client that sends none
//     (handshake_failure, "peer did not return a certificate").
// Under the GMSSL rules (GMSSL, and TLS 1.2 suites with SM2 authentication)
// the request asks for SM2 signing certificates only, and a client's list
// must hold its signing and its encryption certificate: a list of one is
// refused ("missing sm2 certificate"), and a client without its encryption
// certificate cannot send its list ("internal error"). A GMSSL server of
// "ECDHE-SM4-SM3" asks and checks whatever the mode: the SM2 key agreement
// that makes its premaster secret takes both sides' encryption key pairs, so
// a client without certificates is refused ("missing sm2 certificate"). No
// request goes out for an anonymous suite.
inline constexpr int SSL_VERIFY_NONE = 0x00;
inline constexpr int SSL_VERIFY_PEER = 0x01;
inline constexpr int SSL_VERIFY_FAIL_IF_NO_PEER_CERT = 0x02;

// The longest a handshake may take, from the start of Connect or Accept to
// its end: 30 s, unless the context or the connection sets another. A peer
// that stalls, or sends (or reads) its flight a byte at a time, ends there
// instead of holding its caller: the handshake fails with "read timeout
// expired" and sends no alert. 30 s leaves a slow link and a signature on a
// secure key device (about a second) plenty of room. Application data after
// the handshake has no time-out of the layer's.
inline constexpr int64_t kDefaultHandshakeTimeoutMs = 30000;

// The monotonic clock the time-out runs on, in milliseconds (the steady
// clock unless a caller gives its own; a caller's clock is looked at every
// 20 ms of waiting, so a clock that a test drives is noticed).
using MonotonicClock = std::function<int64_t()>;

// The longest QKN identity and the QKN key length.
inline constexpr size_t kQknIdentityMax = 256;
inline constexpr size_t kQknKeyLength = 48;

// The version of the flexible methods: the version is chosen in the
// handshake, as the TLS library's version-flexible methods choose it, among
// the versions this layer speaks (its version table: TLS 1.2, then GMSSL 1.1
// where the stock table lists it, after SSLv3).
inline constexpr int TLS_ANY_VERSION = 0x10000;

// A protocol method: the version it speaks and the roles it may take.
struct Method {
  int version;            // GMSSL1_1_VERSION, kVersionTls1_2 or TLS_ANY_VERSION
  bool client;            // may connect
  bool server;            // may accept
  uint64_t option_mask;   // the option that turns its version off: SSL_OP_NO_GMSSLv1_1
                          // (0x200) for GMSSL, kOpNoTlsv1_2 for TLS 1.2; 0 for the flexible ones
};

const Method* GMSSLv1_1_method();
const Method* GMSSLv1_1_server_method();
const Method* GMSSLv1_1_client_method();
// TLS 1.2 for the QKN suites.
const Method* TLSv1_2_method();
const Method* TLSv1_2_server_method();
const Method* TLSv1_2_client_method();
// Flexible: TLS 1.2 or GMSSL 1.1, whichever the handshake chooses.
//   - The client offers every version its settings allow: the highest in
//     the hello's version field, and, when it allows both, the list of both
//     in the supported_versions extension.
//   - The server takes GMSSL 1.1 when the client's supported_versions list
//     holds it, the server allows it and holds both SM2 pairs (slots 9 and
//     10), whatever higher version the list also holds; otherwise the
//     highest version of the list it allows; without the list, the first of
//     its version table that it allows and that is not above the client's
//     hello version.
const Method* TLS_method();
const Method* TLS_server_method();
const Method* TLS_client_method();

class Connection;

// Client key callback: the connection, the server's identity from the
// ServerKeyExchange, an identity buffer of kQknIdentityMax + 1 bytes
// pre-filled with the connection's identity (it may be rewritten, NUL
// ended), its capacity kQknIdentityMax, a key buffer and its capacity
// kQknKeyLength. Returns the number of key bytes written (must be 48).
using QtClientCallback = int (*)(Connection* connection, const char* server_identity, char* identity,
                                 size_t identity_capacity, unsigned char* key, size_t key_capacity);
// Server key callback: the connection, the client's identity, a key buffer
// and its capacity kQknKeyLength. Returns the number of key bytes (48).
using QtServerCallback = int (*)(Connection* connection, const char* client_identity, unsigned char* key,
                                 size_t key_capacity);

// One slot of the certificate set.
struct CertSlot {
  X509* cert = nullptr;
  EVP_PKEY* key = nullptr;
};

// The certificates and keys of a context or connection, and its QKN identity.
struct CertSet {
  CertSlot slots[SSL_PKEY_NUM];
  std::vector<X509*> chain;        // extra certificates sent after the leaf ones
  std::unique_ptr<std::string> qt_identity;

  CertSet() = default;
  CertSet(const CertSet& other);
  CertSet& operator=(const CertSet&) = delete;
  ~CertSet();
};

// The settings a context hands to the connections made from it (they copy
// them when they are made) and a connection may change for itself.
class HandshakeSettings {
 public:
  // The protocol settings (protocol_conf.h: bounds and option bits, as the
  // commands "MinProtocol", "MaxProtocol" and "Protocol" set them through
  // ProtocolConfCmd). A version they rule out is never spoken, by a fixed
  // method either: a fixed method whose version is ruled out fails its
  // handshakes.
  ProtocolConf& protocol() { return protocol_; }
  const ProtocolConf& protocol() const { return protocol_; }

  // SSL_VERIFY_* for the server role.
  void SetVerify(int mode) { verify_mode_ = mode; }
  int verify_mode() const { return verify_mode_; }

  // The handshake time-out (0: none) and its clock (nullptr: the steady
  // clock).
  void SetHandshakeTimeout(int64_t ms) { handshake_timeout_ms_ = ms; }
  int64_t handshake_timeout() const { return handshake_timeout_ms_; }
  void SetClock(MonotonicClock clock) { clock_ = std::move(clock); }
  const MonotonicClock& clock() const { return clock_; }

 private:
  ProtocolConf protocol_;
  int verify_mode_ = SSL_VERIFY_NONE;
  int64_t handshake_timeout_ms_ = kDefaultHandshakeTimeoutMs;
  MonotonicClock clock_;
};

class Context : public HandshakeSettings {
 public:
  static std::shared_ptr<Context> New(const Method* method);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  const Method* method() const { return method_; }

  // Certificates and keys, PEM (a client's are those it presents when
  // asked): an SM2 item goes to slot 9 while slot 9 has
  // none and to slot 10 otherwise (install the encryption pair first); an RSA
  // item goes to slot 0. A key that does not match its slot's certificate
  // removes that certificate and the call fails. 1 on success, 0 on failure.
  int UseCertificate(X509* cert);       // takes a reference of its own
  int UsePrivateKey(EVP_PKEY* key);     // takes a reference of its own
  int UseCertificateFile(const std::string& pem_path);
  int UsePrivateKeyFile(const std::string& pem_path);
  int AddChainCertificate(X509* cert);  // takes a reference of its own

  // The CA certificates (PEM file) the client checks the server against.
  int LoadVerifyFile(const std::string& pem_path);
  // One more trusted CA certificate (takes a reference of its own).
  int AddTrustedCertificate(X509* cert);
  // Colon-separated suite names ("ECC-SM4-SM3:ECDHE-SM4-SM3"); 0 when none
  // of them is known for the method's version.
  int SetCipherList(const std::string& list);

  // The library context the suites' ciphers and digests are fetched from
  // (nullptr: the default one); the QT algorithms come from a provider loaded
  // there. Not owned.
  void SetLibCtx(OSSL_LIB_CTX* libctx) { libctx_ = libctx; }
  OSSL_LIB_CTX* libctx() const { return libctx_; }

  CertSet& certs() { return certs_; }
  const CertSet& certs() const { return certs_; }
  X509_STORE* store() const { return store_; }
  const std::vector<uint16_t>& cipher_ids() const { return cipher_ids_; }

  QtClientCallback qt_client_callback = nullptr;
  QtServerCallback qt_server_callback = nullptr;
  void* app_data = nullptr;

 private:
  explicit Context(const Method* method);
  const Method* method_;
  CertSet certs_;
  X509_STORE* store_ = nullptr;
  OSSL_LIB_CTX* libctx_ = nullptr;
  std::vector<uint16_t> cipher_ids_;
};

// The state of a connection that callers read.
struct SessionInfo {
  int version = 0;
  uint16_t cipher_id = 0;
  std::string peer_qt_identity;     // the QKN identity the peer sent
  // The peer's certificates, as sent: the server's (client side), the
  // client's when it sent any (server side).
  std::vector<X509*> peer_chain;
};

class Handshake;  // internal

class Connection : public HandshakeSettings {
 public:
  // Copies the context's certificate set, callbacks, trust and settings.
  static std::unique_ptr<Connection> New(std::shared_ptr<Context> context);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The stream the connection runs over (not owned, not closed).
  void SetFd(int fd);
  // The host name (or IP address text) the server's signing certificate must
  // carry (client). Without it only the chain to the trusted CAs is checked.
  void SetHostName(const std::string& host);

  // Whole handshakes: 1 on success, 0 on failure (the alert was sent and the
  // error queue holds the cause).
  int Connect();
  int Accept();
  // Application data: Write returns the bytes written (all of them) or -1;
  // Read returns the bytes read, 0 on close_notify, -1 on failure.
  long Write(const void* data, size_t size);
  long Read(void* data, size_t size);
  // Sends close_notify; 1 on success.
  int Shutdown();

  int version() const;
  const Method* method() const { return method_; }
  const CipherSuite* current_cipher() const;
  const SessionInfo& session() const { return session_; }
  Context& context() { return *context_; }
  CertSet& certs() { return certs_; }
  const CertSet& certs() const { return certs_; }

  QtClientCallback qt_client_callback = nullptr;
  QtServerCallback qt_server_callback = nullptr;
  void* app_data = nullptr;

  // Internal: the handshake engine (src/hs_*.cpp) and the fuzz targets.
  Handshake* handshake() { return hs_.get(); }

 private:
  explicit Connection(std::shared_ptr<Context> context);
  friend class Handshake;
  std::shared_ptr<Context> context_;
  const Method* method_;
  CertSet certs_;
  SessionInfo session_;
  std::unique_ptr<Handshake> hs_;
};

// The QKN identity of the context's certificate set (1 to 256 characters);
// nullptr clears it. 1 on success, 0 (error queued) on failure.
int SSL_CTX_use_qt_identity(Context* ctx, const char* identity);
void SSL_CTX_set_qt_client_callback(Context* ctx, QtClientCallback callback);
void SSL_CTX_set_qt_server_callback(Context* ctx, QtServerCallback callback);
// The connection's own QKN identity, or nullptr.
const char* SSL_get_qt_identity(const Connection* connection);
// True for a GMSSL connection, and for a TLS 1.2 one whose negotiated suite
// has SM2 authentication.
bool SSL_is_gmssl(const Connection* connection);
// Slot 10's key for a suite with SM2 authentication (the digest output, when
// given, is set to SM3); nullptr with an error queued otherwise.
EVP_PKEY* gmssl_get_sign_pkey(Connection* connection, const CipherSuite* suite, const EVP_MD** digest);
// Slot 9's certificate for a suite with SM2 key exchange; nullptr with an
// error queued otherwise.
X509* gmssl_get_enc_cert(Connection* connection, const CipherSuite* suite);
// Slot 9 when the negotiated suite has SM2 authentication, else nullptr.
const CertSlot* gmssl_get_enc_cert_pkey(Connection* connection);
// A new key pair on the SM2 curve (the caller frees it), or nullptr.
EVP_PKEY* gmssl_generate_sm2_key();

// The version text of a connection ("GMSSLv1.1", "TLSv1.2").
const char* SSL_get_version(const Connection* connection);

}  // namespace gmtls
