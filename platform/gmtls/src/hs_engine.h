#pragma once
// The handshake engine of one connection: the message stream over the
// record layer, the transcript, and the client and server flights of
// GMSSL 1.1 and TLS 1.2 (hs_client.cpp, hs_server.cpp).

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

#include "gmtls/ssl.h"
#include "hs_glue.h"
#include "hs_msg.h"

namespace gmtls {

class Handshake {
 public:
  Handshake(Connection* connection, bool server);
  ~Handshake();

  void SetFd(int fd);
  void SetHostName(const std::string& host) { host_ = host; }
  bool RunClient();
  bool RunServer();

  long Write(const void* data, size_t size);
  long Read(void* data, size_t size);
  int Shutdown();

  bool established() const { return established_; }
  bool is_server() const { return server_; }
  int version() const { return version_; }
  const hs::SuiteView* suite() const { return have_suite_ ? &suite_ : nullptr; }

  // The largest handshake message accepted.
  static constexpr size_t kMaxMessage = 1u << 17;
  // The premaster secret of both GMSSL suites.
  static constexpr size_t kGmsslPremasterLength = 48;

 private:
  // Raises the error, sends the fatal alert and marks the connection failed.
  bool Fatal(uint8_t alert, int function, int reason);
  // The next handshake message (its header and body). Alerts and other
  // records in its place fail the handshake.
  bool ReadMessage(int function, uint8_t* type, hs::Bytes* raw);
  // The next message (added to the transcript).
  bool Next(int function, uint8_t* type, hs::Bytes* body);
  // The next message, which must be of `want`; it is added to the
  // transcript unless `keep_out`.
  bool Expect(uint8_t want, int function, hs::Bytes* body, bool keep_out = false);
  bool ReadChangeCipherSpec();
  bool SendMessage(uint8_t type, const hs::Bytes& body);
  bool SendChangeCipherSpec();
  bool SendAlert(uint8_t level, uint8_t description);
  // A hello random: a 4-byte time, then random bytes (from the strong source
  // when `strong`).
  void Random(uint8_t out[32], bool strong);
  // A new ephemeral key pair on the SM2 curve (ECDHE), or nullptr.
  EVP_PKEY* NewEphemeralKey();

  // The versions this connection may speak, in the version table's order
  // (TLS 1.2, GMSSL 1.1): its method's, or for a flexible method each of the
  // table's, that the protocol settings allow.
  std::vector<int> EnabledVersions() const;
  // The server's choice for a client hello; 0 with *reason when none.
  int ChooseServerVersion(const hs::ClientHello& hello, int* reason) const;

  // Master secret and key block from the premaster (wiped).
  bool DeriveKeys(hs::Bytes* premaster, int function);
  bool SetRecordKeys(int function);
  // The next record; false (handled) when the stream ended or it was refused.
  bool ReceiveRecord(uint8_t* content, hs::Bytes* payload);
  // The handshake's time-out on the stream, from now; and its end.
  void StartDeadline();
  void EndDeadline();
  // The cause of a failed read or write: the time-out, or the stream.
  int IoReason() const;
  bool SendFinished();
  bool ReadFinished();

  // Certificates, both sides.
  // The peer's Certificate message into the session's chain (which may stay
  // empty: a client may send none).
  bool TakePeerCertificates(const hs::Bytes& body, int function);
  // The peer's chain: key types and usages, then the path to this side's
  // trust (and the host name, for the server's).
  bool VerifyPeerChain(int function);
  // This side's Certificate message: `leaves` (none: an empty list), then
  // the configured chain or else the one the store builds for the last leaf.
  bool SendOwnCertificates(const std::vector<X509*>& leaves);

  // Client steps.
  bool ClientHello();
  bool ClientServerHello();
  bool ClientCertificate();
  bool ClientKeyExchangeIn();
  bool ClientCertificateRequest(const hs::Bytes& body);
  bool ClientOwnCertificate();
  bool ClientCertificateVerify();
  bool GmsslProcessKeyExchange(const hs::Bytes& body);
  bool QknProcessKeyExchange(const hs::Bytes& body);
  bool ClientKeyExchangeOut();
  bool GmsslConstructCkeEnc(hs::Bytes* body);
  // ECDHE: the client's point and the SM2 key agreement's premaster secret.
  bool GmsslConstructCkeEcdhe(hs::Bytes* body, hs::Bytes* premaster);
  bool QknConstructCke(hs::Bytes* body);

  // Server steps.
  bool ServerClientHello();
  bool ServerCertificate();
  bool ServerKeyExchangeOut();
  bool GmsslConstructServerKeyExchange(hs::Bytes* body);
  bool QknConstructServerKeyExchange(hs::Bytes* body);
  bool ServerKeyExchangeIn();
  bool ServerCertificateRequest();
  bool ServerClientCertificate();
  bool ServerCertificateVerify();
  bool GmsslProcessCkeEnc(const hs::Bytes& body);
  bool GmsslProcessCkeEcdh(const hs::Bytes& body);
  bool QknProcessCke(const hs::Bytes& body);

  bool AuthBySm2() const { return (suite_.auth & hs::kAuthSm2) != 0; }
  bool Anonymous() const { return (suite_.auth & hs::kAuthNull) != 0; }
  bool Gmssl() const;

  Connection* connection_;
  bool server_;
  std::unique_ptr<hs::RecordIo> record_;
  hs::Bytes transcript_;
  hs::TranscriptDigest transcript_digest_;  // the Finished messages' digest of transcript_
  hs::Bytes pending_;  // handshake bytes not yet a whole message
  uint8_t client_random_[32] = {};
  uint8_t server_random_[32] = {};
  std::vector<uint16_t> peer_suites_;
  std::vector<uint16_t> peer_sigalgs_;
  std::vector<uint16_t> offered_;
  hs::SuiteView suite_;
  bool have_suite_ = false;
  int version_ = 0;
  std::vector<int> versions_;  // the client's enabled versions
  int client_version_ = 0;     // the client's hello version
  bool cert_requested_ = false;     // client: the server sent a CertificateRequest
  hs::CertificateRequest request_;  // its contents
  EVP_PKEY* own_sign_key_ = nullptr;  // client: the key of the certificate it sent (not owned)
  bool asked_client_ = false;       // server: a CertificateRequest went out
  EVP_PKEY* tmp_key_ = nullptr;   // own ephemeral key (ECDHE)
  EVP_PKEY* peer_tmp_ = nullptr;  // the server's ephemeral key (client)
  hs::Bytes master_;
  hs::Bytes key_block_;
  bool replace_key_block_ = false;  // SSL_kQKNQT: the key block is the QKN key
  hs::Bytes qkn_key_;
  bool failed_ = false;
  bool established_ = false;
  bool peer_closed_ = false;
  bool sent_close_ = false;
  std::string host_;
  hs::Bytes app_;  // application data read but not yet handed out
  size_t app_at_ = 0;
  bool fixed_random_set_ = false;  // the fuzz targets' repeatable hello random
  uint8_t fixed_random_[32] = {};
  EVP_PKEY* fixed_ephemeral_ = nullptr;  // tests: the ephemeral key to use (owned)

  friend struct HandshakeTestAccess;
};

}  // namespace gmtls
