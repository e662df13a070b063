#pragma once
// What the certificate sources (sec_cert.cpp, sec_keypair.cpp) share: the
// checks every key and certificate operation starts with, and the readers
// and writers of private keys.

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <string>

#include "sec_internal.h"
#include "sec_ssl.h"

namespace zrtsec_internal {

// The messages of an operation's opening checks ("%07x" code, "%d" zone).
// `engine` is null for the operations that do not need the engine first.
struct SecOpChecks {
  const char* fileZone;  // "[%07x]...: ... for key zone %d not supported"
  const char* engine;    // "[%07x]...:SecKeyEngine not loaded" or null
  const char* notOpen;   // "[%07x]...:Seckey not open. "
};
// File mode: the key zone must be 1 (0x8010045). Secure-key mode: the
// engine (when asked for, 0x8010018) and an open key (0x801001a).
int32_t SecRunOpChecks(const SecOpChecks& checks);

// True when every byte is a digit, a letter, '+', '/', '=', CR or LF: the
// data is Base64 text.
bool SecIsBase64Data(const uint8_t* data, size_t length);
// Decodes Base64 text (line breaks allowed); false when it is not Base64.
bool SecDecodeBase64(const uint8_t* data, size_t length, std::string* out);

// The password callback of the PEM and PKCS#8 readers: `u` is a
// std::string (the password; empty counts as none). Never prompts.
int SecPemPasswordCb(char* buffer, int size, int rwflag, void* u);
// Reads a PEM private key from a BIO with a password (never prompts).
EVP_PKEY* SecReadPemKey(BIO* bio, const std::string& password);
// The private key as PKCS#8 PEM, AES-256-CBC under `password` when it is
// not empty, else in clear. False when the TLS library refuses.
bool SecKeyToPkcs8Pem(EVP_PKEY* key, const std::string& password, std::string* pem);
// The certificate as PEM; false when the TLS library refuses.
bool SecCertToPem(X509* cert, std::string* pem);
// True for keys of base type EC, including SM2.
bool SecIsEcKey(const EVP_PKEY* key);

// Replaces the configured private-key file and, when `certPem` is given,
// the certificate file together: both are written beside their targets
// first and renamed over them only when both are complete, so a failed
// write leaves both files as they were. The key goes under the configured
// password (SecKeyPassword()) as PKCS#8 PEM, mode 0600.
int32_t SecStoreKeyAndCert(EVP_PKEY* key, const std::string* certPem);

// Exports the private key of a role as PEM without a password and checks
// that it belongs to the PEM certificate (ZrtSecCheckCertPrivateKey).
int32_t ZrtSecCheckCertPrivateKey(const char* certPem, int32_t certLength, int32_t isSign);

}  // namespace zrtsec_internal
