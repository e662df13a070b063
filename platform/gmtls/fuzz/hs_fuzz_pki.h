#pragma once
// A fixed SM2 PKI for the handshake's fuzz targets and benchmark: a CA, the
// signing pair and the encryption pair of a GMSSL server (valid for a
// century), so that recorded peer flights verify in every run. Test
// material only.

#include <openssl/bio.h>
#include <openssl/pem.h>

#include <memory>

#include "gmtls/ssl.h"

namespace gmtls_hs_fuzz_pki {

inline constexpr char kCaCert[] = R"(-----BEGIN CERTIFICATE-----
MIIBlzCCAT2gAwIBAgIUTcGCg619RqTUnVh/CfN2GbQOMDIwCgYIKoEcz1UBg3Uw
GDEWMBQGA1UEAwwNZ210bHMtZnV6ei1jYTAgFw0yNzAxMDIwMDM3NTZaGA8yMTI2
MTIwOTAwMzc1NlowGDEWMBQGA1UEAwwNZ210bHMtZnV6ei1jYTBZMBMGByqGSM49
AgEGCCqBHM9VAYItA0IABFYL8cRDBqgNF2bncsoZwUYebZHQC7oHYhavuHC4w7ax
SQkfJwXqsZ4in+phSI8Az+7CA/qsMLGAbXISa+gxQC+jYzBhMB0GA1UdDgQWBBTk
Q2s08PBFLfVo8Ce0jaXXqrRwQjAfBgNVHSMEGDAWgBTkQ2s08PBFLfVo8Ce0jaXX
qrRwQjAPBgNVHRMBAf8EBTADAQH/MA4GA1UdDwEB/wQEAwICBDAKBggqgRzPVQGD
dQNIADBFAiEA7o0KErEPXuYndTjgnXtKoS/aEMjXkdL+N0XEdfMqBpkCIDpUyIUQ
RKjawrpezyPq2Xxjsv2FswfvgcYh/8q9RlL5
-----END CERTIFICATE-----
)";

inline constexpr char kSignCert[] = R"(-----BEGIN CERTIFICATE-----
MIIBmjCCAT+gAwIBAgIUZxCEH/5xt7aVxakF68ZjClbrVT8wCgYIKoEcz1UBg3Uw
GDEWMBQGA1UEAwwNZ210bHMtZnV6ei1jYTAgFw0yNzAxMDIwMDM3NTZaGA8yMTI2
MTIwOTAwMzc1NlowGjEYMBYGA1UEAwwPZ210bHMtZnV6ei1zaWduMFkwEwYHKoZI
zj0CAQYIKoEcz1UBgi0DQgAEJf/ry6WTWR9rjoQn2bEtJaO50kJ+/14lLQGlqHC1
NAV7ChJkFvmpZFJrD4vYoS5yIS9c/5184ARwgDnVPc8v+qNjMGEwHQYDVR0OBBYE
FNx8MmfBs4UKX8+IzpwPIQpU1EFgMB8GA1UdIwQYMBaAFORDazTw8EUt9WjwJ7SN
pdeqtHBCMA8GA1UdEwEB/wQFMAMBAf8wDgYDVR0PAQH/BAQDAgeAMAoGCCqBHM9V
AYN1A0kAMEYCIQCYk/CvnRDtZnRFuEuh5ZlmRRow4wrCAYWcsvGEZ+Iq5wIhAP+e
so19hktCWzwHEmrZylkPAP0fT9fdSOtTaQUDuB7p
-----END CERTIFICATE-----
)";

inline constexpr char kSignKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqBHM9VAYItBG0wawIBAQQgRxD/+Apil2MTHjtr
omFJhWxqFaTQ2iQVLGSyGOe6+r2hRANCAAQl/+vLpZNZH2uOhCfZsS0lo7nSQn7/
XiUtAaWocLU0BXsKEmQW+alkUmsPi9ihLnIhL1z/nXzgBHCAOdU9zy/6
-----END PRIVATE KEY-----
)";

inline constexpr char kEncCert[] = R"(-----BEGIN CERTIFICATE-----
MIIBmTCCAT6gAwIBAgIUQkvpHTcHW5KAdU3U/GRdVSf1A5kwCgYIKoEcz1UBg3Uw
GDEWMBQGA1UEAwwNZ210bHMtZnV6ei1jYTAgFw0yNzAxMDIwMDM3NTZaGA8yMTI2
MTIwOTAwMzc1NlowGTEXMBUGA1UEAwwOZ210bHMtZnV6ei1lbmMwWTATBgcqhkjO
PQIBBggqgRzPVQGCLQNCAAQZ0w1hLF8TKIQ+n7a+dGnh4otuhHTeAjwci2+uKq5c
AeCnilBdOTClPLcI3GuBPnsgWDmkOE35//9ZPxBI31neo2MwYTAdBgNVHQ4EFgQU
x5QzMp64Q3aDFzG6PUFo76ue5ZIwHwYDVR0jBBgwFoAU5ENrNPDwRS31aPAntI2l
16q0cEIwDwYDVR0TAQH/BAUwAwEB/zAOBgNVHQ8BAf8EBAMCBSAwCgYIKoEcz1UB
g3UDSQAwRgIhALZ0nM2hjg2N1jcfB2wUUnNOKDHpRXvvbvwDrHz8DGiLAiEAmtjh
8sJCer0QaNEW7M0X/cEgPkWncX1+cvC3AqiVphU=
-----END CERTIFICATE-----
)";

inline constexpr char kEncKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqBHM9VAYItBG0wawIBAQQg/sr5zR120gUDlawI
W+md1o8Ptc5Vv/eYuyQ8wgbQPEWhRANCAAQZ0w1hLF8TKIQ+n7a+dGnh4otuhHTe
Ajwci2+uKq5cAeCnilBdOTClPLcI3GuBPnsgWDmkOE35//9ZPxBI31ne
-----END PRIVATE KEY-----
)";

inline X509* Cert(const char* pem) {
  BIO* bio = BIO_new_mem_buf(pem, -1);
  X509* cert = bio != nullptr ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(bio);
  return cert;
}

inline EVP_PKEY* Key(const char* pem) {
  BIO* bio = BIO_new_mem_buf(pem, -1);
  EVP_PKEY* key = bio != nullptr ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(bio);
  return key;
}

// Installs a PEM certificate or key; false on failure.
inline bool UseCert(gmtls::Context* ctx, const char* pem) {
  X509* cert = Cert(pem);
  const bool ok = cert != nullptr && ctx->UseCertificate(cert) == 1;
  X509_free(cert);
  return ok;
}
inline bool UseKey(gmtls::Context* ctx, const char* pem) {
  EVP_PKEY* key = Key(pem);
  const bool ok = key != nullptr && ctx->UsePrivateKey(key) == 1;
  EVP_PKEY_free(key);
  return ok;
}

// A server context with both SM2 pairs (encryption first).
inline std::shared_ptr<gmtls::Context> Server(const gmtls::Method* method) {
  auto ctx = gmtls::Context::New(method);
  if (!UseCert(ctx.get(), kEncCert) || !UseKey(ctx.get(), kEncKey) || !UseCert(ctx.get(), kSignCert) ||
      !UseKey(ctx.get(), kSignKey))
    return nullptr;
  return ctx;
}

// Both SM2 pairs of the PKI on a context (encryption first): a client's,
// presented when a server asks.
inline bool UsePairs(gmtls::Context* ctx) {
  return UseCert(ctx, kEncCert) && UseKey(ctx, kEncKey) && UseCert(ctx, kSignCert) && UseKey(ctx, kSignKey);
}

// The CA as the context's trust (a server checking its clients).
inline bool TrustCa(gmtls::Context* ctx) {
  X509* ca = Cert(kCaCert);
  const bool ok = ca != nullptr && ctx->AddTrustedCertificate(ca) == 1;
  X509_free(ca);
  return ok;
}

// A client context trusting the CA.
inline std::shared_ptr<gmtls::Context> Client(const gmtls::Method* method) {
  auto ctx = gmtls::Context::New(method);
  X509* ca = Cert(kCaCert);
  const bool ok = ca != nullptr && ctx->AddTrustedCertificate(ca) == 1;
  X509_free(ca);
  return ok ? ctx : nullptr;
}

}  // namespace gmtls_hs_fuzz_pki
