#pragma once
// Handshake messages of GMSSL 1.1 (GM/T 0024) and TLS 1.2 (RFC 5246): their
// framing, builders and parsers. Parsers read only within the bytes they are
// given and report a malformed message as false.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gmtls::hs {

using Bytes = std::vector<uint8_t>;

enum HandshakeType : uint8_t {
  kClientHello = 1,
  kServerHello = 2,
  kCertificate = 11,
  kServerKeyExchange = 12,
  kCertificateRequest = 13,
  kServerHelloDone = 14,
  kCertificateVerify = 15,
  kClientKeyExchange = 16,
  kFinished = 20,
};

// TLS signature schemes the TLS 1.2 QKN suites sign with.
inline constexpr uint16_t kSigRsaPkcs1Sha256 = 0x0401;
inline constexpr uint16_t kSigSm2Sm3 = 0x0708;
inline constexpr uint16_t kExtSignatureAlgorithms = 0x000d;
inline constexpr uint16_t kExtSupportedVersions = 0x002b;
inline constexpr uint16_t kExtRenegotiationInfo = 0xff01;

// Big-endian writer.
class Writer {
 public:
  void U8(uint32_t v) { out_.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) { U8(v >> 8); U8(v); }
  void U24(uint32_t v) { U8(v >> 16); U8(v >> 8); U8(v); }
  void Put(const uint8_t* p, size_t n) { out_.insert(out_.end(), p, p + n); }
  void Put(const Bytes& b) { Put(b.data(), b.size()); }
  Bytes& bytes() { return out_; }

 private:
  Bytes out_;
};

// Big-endian reader over [p, p + n).
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  size_t left() const { return n_ - at_; }
  bool empty() const { return at_ == n_; }
  const uint8_t* here() const { return p_ + at_; }
  bool U8(uint32_t* v);
  bool U16(uint32_t* v);
  bool U24(uint32_t* v);
  bool Take(size_t n, const uint8_t** out);
  bool Take(size_t n, Bytes* out);
  // A vector with a length prefix of `width` bytes.
  bool Vector(int width, Reader* inner);

 private:
  const uint8_t* p_;
  size_t n_;
  size_t at_ = 0;
};

// The 4-byte handshake header around a body.
Bytes Frame(uint8_t type, const Bytes& body);

struct ClientHello {
  uint16_t version = 0;
  uint8_t random[32] = {};
  Bytes session_id;
  std::vector<uint16_t> suites;
  std::vector<uint16_t> sigalgs;   // TLS 1.2 signature_algorithms, when sent
  std::vector<uint16_t> versions;  // supported_versions (RFC 8446 4.2.1), when sent
};
Bytes BuildClientHello(const ClientHello& hello);
bool ParseClientHello(const uint8_t* p, size_t n, ClientHello* hello);

struct ServerHello {
  uint16_t version = 0;
  uint8_t random[32] = {};
  Bytes session_id;
  uint16_t suite = 0;
};
Bytes BuildServerHello(const ServerHello& hello);
bool ParseServerHello(const uint8_t* p, size_t n, ServerHello* hello);

// certificate_list<0..2^24-1> of ASN.1Cert<1..2^24-1> (DER).
Bytes BuildCertificate(const std::vector<Bytes>& ders);
bool ParseCertificate(const uint8_t* p, size_t n, std::vector<Bytes>* ders);

// ClientCertificateType values.
inline constexpr uint8_t kCertTypeRsaSign = 1;
inline constexpr uint8_t kCertTypeEcdsaSign = 64;  // SM2 under GMSSL

// certificate_types<1..2^8-1>, then under TLS 1.2
// supported_signature_algorithms<2..2^16-2>, then
// certificate_authorities<0..2^16-1> of DistinguishedName<1..2^16-1> (DER).
struct CertificateRequest {
  std::vector<uint8_t> types;
  std::vector<uint16_t> sigalgs;
  std::vector<Bytes> authorities;
};
Bytes BuildCertificateRequest(const CertificateRequest& request, bool tls12);
bool ParseCertificateRequest(const uint8_t* p, size_t n, bool tls12, CertificateRequest* request);

// GMSSL ECDHE parameters: 0x03 (named curve), the curve id (0 for SM2), a
// 1-byte length and the point. The builder writes a curve id of 0; the parser
// does not examine it.
Bytes BuildEcParams(const Bytes& point);

// QKN parameters of the key exchanges: 0x01 0x00, a 2-byte length, the
// identity.
Bytes BuildQknParams(const std::string& identity);

// A 2-byte length and the bytes.
void PutVector16(Writer* w, const Bytes& b);

}  // namespace gmtls::hs
