#pragma once
// What the handshake takes from the rest of the layer: the suite table, the
// PRF and key block, the record layer over the connection's stream, the QT
// object look-up and the error queue, in the shape the handshake uses them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <openssl/types.h>

#include "gmtls/errors.h"
#include "gmtls/suites.h"
#include "hs_msg.h"

namespace gmtls::hs {

// Algorithm bits of a suite.
inline constexpr uint32_t kKeyRsa = 0x1;
inline constexpr uint32_t kKeyEcdhe = 0x4;
inline constexpr uint32_t kKeySm2 = 0x8000;
inline constexpr uint32_t kKeyQkn = 0x10000;
inline constexpr uint32_t kKeyQknQt = 0x20000;
inline constexpr uint32_t kAuthRsa = 0x1;
inline constexpr uint32_t kAuthNull = 0x4;
inline constexpr uint32_t kAuthSm2 = 0x8000;

struct SuiteView {
  uint16_t id = 0;  // the two wire bytes
  std::string name;
  uint32_t mkey = 0;
  uint32_t auth = 0;
  int min_version = 0;  // TLS versions
  int max_version = 0;
  bool not_default = false;
  bool sm3 = false;  // SM3 handshake hash and PRF (else SHA-256)
  const gmtls::CipherSuite* suite = nullptr;
};

// Every suite of the table, in the table's order.
std::vector<SuiteView> AllSuites();
bool FindSuite(uint16_t id, SuiteView* view);
// The suites of a context, in its order: the ones its cipher list names, or
// else the default ones (those not flagged SSL_NOT_DEFAULT), "ECC-SM4-SM3"
// before "ECDHE-SM4-SM3": the ECDHE suite authenticates the client as well,
// so a default server that preferred it would refuse every client without
// certificates.
std::vector<SuiteView> ContextSuites(const std::vector<uint16_t>& cipher_ids);
bool ViewOf(const gmtls::CipherSuite* suite, SuiteView* view);
// Whether the suite's cipher and MAC can be had (the QT objects are looked
// up at run time).
bool SuiteUsable(const SuiteView& view, OSSL_LIB_CTX* libctx);

// Pushes an error of the TLS library (library 20) with a function and reason.
void RaiseError(int function, int reason);

// Stock reason codes of the TLS library the handshake raises that the
// error table (gmtls/errors.h) does not define.
inline constexpr int HS_R_SYS_LIB = 2;
inline constexpr int HS_R_PEM_LIB = 9;
inline constexpr int HS_R_X509_COMMON_LIB = 11;
inline constexpr int HS_R_ASN1_LIB = 13;
inline constexpr int HS_R_BAD_DIGEST_LENGTH = 111;
inline constexpr int HS_R_CERTIFICATE_VERIFY_FAILED = 134;
inline constexpr int HS_R_DIGEST_CHECK_FAILED = 149;
inline constexpr int HS_R_EXCESSIVE_MESSAGE_SIZE = 152;
inline constexpr int HS_R_NO_CERTIFICATES_RETURNED = 176;
inline constexpr int HS_R_NO_CIPHERS_AVAILABLE = 181;
inline constexpr int HS_R_NO_PROTOCOLS_AVAILABLE = 191;
inline constexpr int HS_R_PEER_DID_NOT_RETURN_A_CERTIFICATE = 199;
inline constexpr int HS_R_NO_CIPHER_MATCH = 185;
inline constexpr int HS_R_NO_SHARED_CIPHER = 193;
inline constexpr int HS_R_PROTOCOL_IS_SHUTDOWN = 207;
inline constexpr int HS_R_READ_TIMEOUT_EXPIRED = 312;
inline constexpr int HS_R_VERSION_TOO_HIGH = 166;
inline constexpr int HS_R_VERSION_TOO_LOW = 396;
inline constexpr int HS_R_UNSUPPORTED_PROTOCOL = 258;
inline constexpr int HS_R_WRONG_CIPHER_RETURNED = 261;
inline constexpr int HS_R_WRONG_SSL_VERSION = 266;
inline constexpr int HS_R_X509_LIB = 268;
inline constexpr int HS_R_BAD_LENGTH = 271;
inline constexpr int HS_R_UNINITIALIZED = 276;
inline constexpr int HS_R_UNKNOWN_CERTIFICATE_TYPE = 247;
inline constexpr int HS_R_WRONG_SIGNATURE_TYPE = 370;
inline constexpr int HS_R_BAD_VALUE = 384;
inline constexpr int HS_R_WRONG_CERTIFICATE_TYPE = 383;
inline constexpr int HS_R_SHUTDOWN_WHILE_IN_INIT = 407;
// A fatal alert from the peer: 1000 + its description.
inline constexpr int HS_AD_REASON_OFFSET = 1000;

// Function codes.
namespace func {
inline constexpr int kConstructCkeEnc = 639;
inline constexpr int kConstructClientKeyExchange = 640;
inline constexpr int kGetEncCert = 641;
inline constexpr int kGetSignCert = 642;
inline constexpr int kGetSignPkey = 643;
inline constexpr int kConstructServerKeyExchange = 644;
inline constexpr int kProcessKeyExchange = 645;
inline constexpr int kProcessCkeEcdh = 646;
inline constexpr int kProcessCkeEnc = 647;
inline constexpr int kProcessClientKeyExchange = 648;
inline constexpr int kUseQtIdentity = 649;
inline constexpr int kConstructCkeQkn = 650;
inline constexpr int kProcessCkeQkn = 651;
inline constexpr int kProcessSkeQkn = 652;
// Stock function codes of the steps around them.
inline constexpr int kStateMachine = 353;
inline constexpr int kProcessClientHello = 521;
inline constexpr int kConstructClientHello = 487;
inline constexpr int kProcessCertificateRequest = 361;
inline constexpr int kProcessCertVerify = 379;
inline constexpr int kProcessClientCertificate = 380;
inline constexpr int kConstructCertVerify = 496;
inline constexpr int kProcessServerHello = 369;
inline constexpr int kProcessServerCertificate = 367;
inline constexpr int kConstructServerKeyExchangeTls = 470;
inline constexpr int kProcessServerKeyExchangeTls = 365;
inline constexpr int kProcessServerDone = 368;
inline constexpr int kProcessFinished = 364;
inline constexpr int kProcessChangeCipherSpec = 363;
inline constexpr int kBuildCertChain = 332;
inline constexpr int kReadBytes = 148;
inline constexpr int kWriteBytes = 158;
inline constexpr int kUseCertificate = 171;
inline constexpr int kUsePrivateKey = 174;
}  // namespace func

// The QKN check block: 32 zero bytes encrypted with the suite's cipher
// under the key, all-zero IV, standard padding. 0 on failure.
size_t QknZeroBlock(const SuiteView& suite, const uint8_t* key, size_t key_len, uint8_t* out, OSSL_LIB_CTX* libctx);

// The master secret, the key block length and the key block.
bool MasterSecret(const SuiteView& suite, const Bytes& premaster, const uint8_t* client_random,
                  const uint8_t* server_random, Bytes* master);
bool KeyBlock(const SuiteView& suite, const Bytes& master, const uint8_t* client_random,
              const uint8_t* server_random, Bytes* block);
// The digest of a transcript that only grows, kept running: each use takes
// in the bytes added since the one before.
class TranscriptDigest {
 public:
  TranscriptDigest() = default;
  TranscriptDigest(const TranscriptDigest&) = delete;
  TranscriptDigest& operator=(const TranscriptDigest&) = delete;
  ~TranscriptDigest();
  // The digest `md` of the whole transcript (out: EVP_MAX_MD_SIZE bytes of
  // room). Another digest, or a transcript shorter than the last, starts
  // over.
  bool Of(const EVP_MD* md, const Bytes& transcript, uint8_t* out, unsigned int* len);

 private:
  EVP_MD_CTX* ctx_ = nullptr;
  EVP_MD_CTX* work_ = nullptr;
  const EVP_MD* md_ = nullptr;
  size_t taken_ = 0;
};

// The 12 verify bytes of Finished over the transcript (its digest running
// in `digest`).
bool FinishedData(const SuiteView& suite, const Bytes& master, bool client, const Bytes& transcript,
                  TranscriptDigest* digest, Bytes* out);

// Alerts.
namespace alert {
inline constexpr uint8_t kCloseNotify = 0;
inline constexpr uint8_t kUnexpectedMessage = 10;
inline constexpr uint8_t kBadRecordMac = 20;
inline constexpr uint8_t kHandshakeFailure = 40;
inline constexpr uint8_t kBadCertificate = 42;
inline constexpr uint8_t kUnsupportedCertificate = 43;
inline constexpr uint8_t kIllegalParameter = 47;
inline constexpr uint8_t kUnknownCa = 48;
inline constexpr uint8_t kDecodeError = 50;
inline constexpr uint8_t kDecryptError = 51;
inline constexpr uint8_t kProtocolVersion = 70;
inline constexpr uint8_t kInternalError = 80;
}  // namespace alert

// The record layer of one connection over its stream.
class RecordIo {
 public:
  static std::unique_ptr<RecordIo> New(int fd);
  virtual ~RecordIo() = default;
  // The version written in the record headers; `strict` once the hello has
  // fixed it.
  virtual void SetVersion(int version, bool strict) = 0;
  virtual bool Send(uint8_t content_type, const uint8_t* p, size_t n) = 0;
  // The next record: 1 with its type and plaintext, 0 when the stream ended
  // or broke, -1 when its bytes are refused (*alert: the alert to send).
  virtual int Receive(uint8_t* content_type, Bytes* payload, uint8_t* alert) = 0;
  // The pending protection of both directions from the key block.
  virtual bool SetKeys(const SuiteView& suite, const Bytes& key_block, bool client, OSSL_LIB_CTX* libctx) = 0;
  // The change-cipher-spec record, then the pending write protection.
  virtual bool SendChangeCipherSpec() = 0;
  // The pending read protection, after the peer's change-cipher-spec.
  virtual bool ActivateRead() = 0;
  // The stream's deadline (FdStreamIo::SetDeadline).
  virtual void SetDeadline(int64_t deadline_ms, std::function<int64_t()> clock) = 0;
  virtual void ClearDeadline() = 0;
  virtual bool timed_out() const = 0;
};

}  // namespace gmtls::hs
