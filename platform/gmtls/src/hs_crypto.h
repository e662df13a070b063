#pragma once
// The public-key operations of the handshake, over libcrypto's EVP: SM2
// signatures with SM3 (with the SM2 user ID), SM2 encryption, RSA PKCS#1
// v1.5 signatures with SHA-256, and the SM2 key agreement.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

#include "hs_msg.h"

namespace gmtls::hs {

// The SM2 user ID of the handshake signatures (GM/T 0009 default).
inline constexpr char kSm2Id[] = "1234567812345678";

bool IsSm2Key(const EVP_PKEY* key);
bool IsRsaKey(const EVP_PKEY* key);

// The TLS 1.2 signature scheme of a key: 0x0708 (SM2 with SM3) or 0x0401
// (RSA PKCS#1 v1.5 with SHA-256); 0 for another.
uint16_t SchemeOf(const EVP_PKEY* key);

// The SM3 digest of data (32 bytes).
Bytes Sm3(const Bytes& data);

// Signs data with the key: SM3 + SM2 (with kSm2Id) for an SM2 key, SHA-256 +
// PKCS#1 v1.5 for an RSA key.
bool SignData(EVP_PKEY* key, const Bytes& data, Bytes* sig);
bool VerifyData(EVP_PKEY* key, const Bytes& data, const uint8_t* sig, size_t sig_len);

// SM2 encryption (the library's DER ciphertext coding). On failure
// *setup_failed (when given) tells a failed context or size query from a
// failed encryption.
bool Sm2Encrypt(EVP_PKEY* pub, const uint8_t* in, size_t n, Bytes* out, bool* setup_failed = nullptr);
// Returns false when the size query fails; *plain_len receives the size the
// query gives, *plain the plaintext when the decryption succeeds (*ok).
bool Sm2Decrypt(EVP_PKEY* key, const uint8_t* in, size_t n, size_t* plain_len, Bytes* plain, bool* ok);

// The uncompressed public point of an EC key.
bool EcPoint(EVP_PKEY* key, Bytes* point);
// A public key on the group of `params` from the point, or nullptr.
EVP_PKEY* EcPeerKey(EVP_PKEY* params, const uint8_t* point, size_t n);

// The keys of one side of an SM2 key agreement (GB/T 32918.3): its own
// static and ephemeral key pairs, the peer's static and ephemeral public
// keys, both on one curve, and the two users' IDs (their user hashes Z).
struct Sm2AgreementKeys {
  EVP_PKEY* own_static = nullptr;
  EVP_PKEY* own_ephemeral = nullptr;
  EVP_PKEY* peer_static = nullptr;
  EVP_PKEY* peer_ephemeral = nullptr;
  std::string own_id = kSm2Id;
  std::string peer_id = kSm2Id;
};

// The SM2 key agreement, without the optional confirmation hashes: with
// w = ceil(ceil(log2 n) / 2) - 1 and x' = 2^w + (x mod 2^w),
//   t = (d + x'(R_own) * r) mod n,  V = [h * t](P_peer + [x'(R_peer)] R_peer),
//   key = KDF(x_V || y_V || Z_A || Z_B, key_len),
// where A is the initiator and B the responder, Z = SM3(ENTL || ID || a || b
// || x_G || y_G || x_P || y_P) and KDF the SM3 counter KDF. Fails on keys of
// different curves, a point off the curve or V at infinity.
bool Sm2KeyAgreement(const Sm2AgreementKeys& keys, bool initiator, size_t key_len, Bytes* key);

// Overwrites and releases.
void Wipe(Bytes* b);

// DER of a certificate.
Bytes CertDer(X509* cert);

}  // namespace gmtls::hs
