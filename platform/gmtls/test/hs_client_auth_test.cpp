// Client authentication: a server that asks for the client's certificates
// (CertificateRequest), a client that presents its signing and encryption
// certificates and signs the handshake (CertificateVerify), under GMSSL and
// TLS 1.2 suites; the refusals (no certificate where one is required, a
// foreign CA, a broken or missing signature, the wrong certificate type, a
// request for an anonymous suite); and the signature checked by the openssl
// tool: SM2 with SM3 and the SM2 user ID over the SM3 digest of the
// handshake messages, as the GMSSL CertificateVerify has it.

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gmtls/errors.h"
#include "gmtls/ssl.h"
#include "hs_crypto.h"
#include "hs_glue.h"
#include "hs_msg.h"
#include "hs_pki.h"
#include "hs_relay.h"
#include "zurtest/run_program.h"
#include "zurtest/temp_dir.h"

namespace gmtls_hs_client_auth_test {

using gmtls::hs::Bytes;
using gmtls_hs_pki::Pki;
using gmtls_hs_relay::Der;
using gmtls_hs_relay::IsMessage;
using gmtls_hs_relay::Mutator;

EVP_PKEY* PrivateKeyOf(const std::string& name) {
  FILE* f = std::fopen(Pki::Get().Path(name).c_str(), "r");
  EVP_PKEY* key = f != nullptr ? PEM_read_PrivateKey(f, nullptr, nullptr, nullptr) : nullptr;
  if (f != nullptr) std::fclose(f);
  return key;
}

// What the client holds.
// kSm2SigningOnly: the signing pair in its slot (10), no encryption pair.
enum class Pairs { kNone, kSm2, kSm2Foreign, kSm2OnePair, kSm2SigningOnly, kRsa };

using gmtls_hs_pki::Refusal;

struct Case {
  const char* name;
  const char* suite;
  int verify;          // the server's mode
  Pairs client;
  Mutator mutate;      // on the way, or empty
  size_t peer_certs;   // success: the client's own certificates the server got (and the CA after them)
  Refusal refusal{};   // else (func 0: success)
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr int kPeer = gmtls::SSL_VERIFY_PEER;
constexpr int kRequire = gmtls::SSL_VERIFY_PEER | gmtls::SSL_VERIFY_FAIL_IF_NO_PEER_CERT;

bool Gmssl(const char* suite) { return std::strcmp(suite, "ECC-SM4-SM3") == 0 || std::strcmp(suite, "ECDHE-SM4-SM3") == 0; }

std::vector<Case> Cases() {
  namespace f = gmtls::hs::func;
  using gmtls::hs::HS_R_CERTIFICATE_VERIFY_FAILED;
  const Mutator flip_signature = [](bool to_server, uint8_t type, Bytes* m) {
    if (to_server && IsMessage(type, *m, gmtls::hs::kCertificateVerify)) (*m)[m->size() - 5] ^= 0x20;
  };
  const Mutator verify_becomes_finished = [](bool to_server, uint8_t type, Bytes* m) {
    if (to_server && IsMessage(type, *m, gmtls::hs::kCertificateVerify)) (*m)[0] = gmtls::hs::kFinished;
  };
  const Mutator rsa_signing_certificate = [](bool to_server, uint8_t type, Bytes* m) {
    if (to_server && IsMessage(type, *m, gmtls::hs::kCertificate))
      *m = gmtls::hs::Frame(gmtls::hs::kCertificate, gmtls::hs::BuildCertificate({Der("rsa.crt"), Der("client_enc.crt")}));
  };
  // The client's Certificate cut to its signing certificate, and its
  // CertificateVerify signed again over the messages as they now read, so
  // that the signature holds.
  struct Resigned {
    std::mutex mu;
    Bytes transcript;
    bool done = false;
  };
  const auto resigned = std::make_shared<Resigned>();
  const Mutator signing_certificate_only = [resigned](bool to_server, uint8_t type, Bytes* m) {
    std::lock_guard<std::mutex> lock(resigned->mu);
    if (to_server && IsMessage(type, *m, gmtls::hs::kClientHello)) {  // a new handshake
      resigned->transcript.clear();
      resigned->done = false;
    }
    if (type == 20) resigned->done = true;
    if (type != 22 || resigned->done) return;
    if (to_server && IsMessage(type, *m, gmtls::hs::kCertificate))
      *m = gmtls::hs::Frame(gmtls::hs::kCertificate, gmtls::hs::BuildCertificate({Der("client_sign.crt")}));
    if (to_server && IsMessage(type, *m, gmtls::hs::kCertificateVerify)) {
      EVP_PKEY* key = PrivateKeyOf("client_sign.key");
      Bytes sig;
      ASSERT_TRUE(key != nullptr && gmtls::hs::SignData(key, gmtls::hs::Sm3(resigned->transcript), &sig));
      EVP_PKEY_free(key);
      gmtls::hs::Writer w;
      gmtls::hs::PutVector16(&w, sig);
      *m = gmtls::hs::Frame(gmtls::hs::kCertificateVerify, w.bytes());
    }
    resigned->transcript.insert(resigned->transcript.end(), m->begin(), m->end());
  };
  const Mutator request_before_done = [](bool to_server, uint8_t type, Bytes* m) {
    if (!to_server && IsMessage(type, *m, gmtls::hs::kServerHelloDone)) {
      // types {ecdsa_sign}, signature algorithms {sm2sig_sm3}, no authorities.
      Bytes both = gmtls::hs::Frame(gmtls::hs::kCertificateRequest, {0x01, 0x40, 0x00, 0x02, 0x07, 0x08, 0x00, 0x00});
      both.insert(both.end(), m->begin(), m->end());
      *m = both;
    }
  };
  return {
      {"GmsslServerRequiresClientPresents", "ECC-SM4-SM3", kRequire, Pairs::kSm2, {}, 2},
      {"GmsslServerAsksClientHasNone", "ECC-SM4-SM3", kPeer, Pairs::kNone, {}, 0},
      {"GmsslServerDoesNotAsk", "ECC-SM4-SM3", gmtls::SSL_VERIFY_NONE, Pairs::kSm2, {}, 0},
      {"GmsslServerRequiresClientHasNone", "ECC-SM4-SM3", kRequire, Pairs::kNone, {}, 0,
       {true, f::kProcessClientCertificate, gmtls::hs::HS_R_PEER_DID_NOT_RETURN_A_CERTIFICATE, 40}},
      // One SM2 pair is the encryption pair (slot 9): nothing to sign with.
      {"ClientWithOneSm2PairHasNoSigningPair", "ECC-SM4-SM3", kRequire, Pairs::kSm2OnePair, {}, 0,
       {true, f::kProcessClientCertificate, gmtls::hs::HS_R_PEER_DID_NOT_RETURN_A_CERTIFICATE, 40}},
      {"ClientFromAnotherCa", "ECC-SM4-SM3", kPeer, Pairs::kSm2Foreign, {}, 0,
       {true, f::kProcessClientCertificate, HS_R_CERTIFICATE_VERIFY_FAILED, 48}},
      {"ClientSigningCertificateNotSm2", "ECC-SM4-SM3", kPeer, Pairs::kSm2, rsa_signing_certificate, 0,
       {true, f::kProcessClientCertificate, gmtls::hs::HS_R_WRONG_CERTIFICATE_TYPE, 40}},
      {"CertificateVerifySignatureBroken", "ECC-SM4-SM3", kPeer, Pairs::kSm2, flip_signature, 0,
       {true, f::kProcessCertVerify, gmtls::SSL_R_BAD_SIGNATURE, 51}},
      {"CertificateVerifyMissing", "ECC-SM4-SM3", kPeer, Pairs::kSm2, verify_becomes_finished, 0,
       {true, f::kProcessCertVerify, gmtls::SSL_R_UNEXPECTED_MESSAGE, 10}},
      // A GMSSL certificate list is the signing certificate and then the
      // encryption one: a client without the encryption certificate cannot
      // build it, and a list of the signing certificate alone is refused.
      {"GmsslClientWithoutEncryptionCertificate", "ECC-SM4-SM3", kRequire, Pairs::kSm2SigningOnly, {}, 0,
       {false, f::kBuildCertChain, gmtls::GMTLS_R_INTERNAL_ERROR, 80}},
      {"GmsslClientSendsOnlyItsSigningCertificate", "ECC-SM4-SM3", kRequire, Pairs::kSm2, signing_certificate_only, 0,
       {true, f::kProcessClientCertificate, gmtls::SSL_R_MISSING_SM2_CERTIFICATE, 40}},
      {"GmsslClientSendsOnlyItsSigningCertificateAsked", "ECC-SM4-SM3", kPeer, Pairs::kSm2, signing_certificate_only,
       0, {true, f::kProcessClientCertificate, gmtls::SSL_R_MISSING_SM2_CERTIFICATE, 40}},
      // ECDHE: always asked; the key agreement needs the client's encryption
      // pair, so a client without certificates refuses at its key exchange.
      {"EcdheClientPresents", "ECDHE-SM4-SM3", gmtls::SSL_VERIFY_NONE, Pairs::kSm2, {}, 2},
      {"EcdheClientHasNone", "ECDHE-SM4-SM3", gmtls::SSL_VERIFY_NONE, Pairs::kNone, {}, 0,
       {false, gmtls::SSL_F_GMSSL_CONSTRUCT_CLIENT_KEY_EXCHANGE, gmtls::SSL_R_MISSING_SM2_CERTIFICATE, 40}},
      // TLS 1.2: SM2 authentication follows the GMSSL rules; RSA is TLS 1.2's own.
      {"Tls12Sm2SuiteClientPresents", "QKN-SM2-SM4-SM3", kRequire, Pairs::kSm2, {}, 2},
      {"Tls12Sm2SuiteClientWithoutEncryptionCertificate", "QKN-SM2-SM4-SM3", kRequire, Pairs::kSm2SigningOnly, {}, 0,
       {false, f::kBuildCertChain, gmtls::GMTLS_R_INTERNAL_ERROR, 80}},
      // Asked for SM2 only, a client that holds RSA sends nothing.
      {"Tls12Sm2SuiteClientHoldsRsa", "QKN-SM2-SM4-SM3", kPeer, Pairs::kRsa, {}, 0},
      {"Tls12RsaSuiteClientPresentsRsa", "QKN-RSA-AES256-SHA256", kRequire, Pairs::kRsa, {}, 1},
      {"Tls12RsaSuiteSignatureBroken", "QKN-RSA-AES256-SHA256", kRequire, Pairs::kRsa, flip_signature, 0,
       {true, f::kProcessCertVerify, gmtls::SSL_R_BAD_SIGNATURE, 51}},
      {"AnonymousSuiteNotAsked", "AQKN-SM4-SM3", kRequire, Pairs::kSm2, {}, 0},
      {"RequestForAnAnonymousSuite", "AQKN-SM4-SM3", gmtls::SSL_VERIFY_NONE, Pairs::kSm2, request_before_done, 0,
       {false, f::kProcessCertificateRequest, gmtls::SSL_R_UNEXPECTED_MESSAGE, 10}},
  };
}

struct Contexts {
  std::shared_ptr<gmtls::Context> client, server;
};

Contexts Make(const char* suite, int verify, Pairs pairs) {
  const Pki& pki = Pki::Get();
  const bool gmssl = Gmssl(suite);
  const bool rsa_suite = std::strcmp(suite, "QKN-RSA-AES256-SHA256") == 0;
  const bool anonymous = suite[0] == 'A';
  Contexts c;
  c.client = gmtls_hs_pki::Client(gmssl ? gmtls::GMSSLv1_1_client_method() : gmtls::TLSv1_2_client_method());
  const gmtls::Method* sm = gmssl ? gmtls::GMSSLv1_1_server_method() : gmtls::TLSv1_2_server_method();
  if (rsa_suite || anonymous) {
    c.server = gmtls::Context::New(sm);
    if (rsa_suite && (c.server->UseCertificateFile(pki.Path("rsa.crt")) != 1 ||
                      c.server->UsePrivateKeyFile(pki.Path("rsa.key")) != 1))
      return {};
  } else {
    c.server = gmtls_hs_pki::GmsslServer(sm);
  }
  if (!c.client || !c.server || c.server->LoadVerifyFile(pki.Path("ca.crt")) != 1) return {};
  c.server->SetVerify(verify);
  bool ok = true;
  switch (pairs) {
    case Pairs::kNone:
      break;
    case Pairs::kSm2:
      ok = gmtls_hs_pki::UsePairs(c.client.get(), "client_enc", "client_sign", "client_enc", "client_sign");
      break;
    case Pairs::kSm2Foreign:
      ok = gmtls_hs_pki::UsePairs(c.client.get(), "client_enc", "client_sign_foreign", "client_enc", "client_sign");
      break;
    case Pairs::kSm2OnePair:
      ok = c.client->UseCertificateFile(pki.Path("client_sign.crt")) == 1 &&
           c.client->UsePrivateKeyFile(pki.Path("client_sign.key")) == 1;
      break;
    case Pairs::kSm2SigningOnly:
      ok = gmtls_hs_pki::UsePairs(c.client.get(), "client_enc", "client_sign", "client_enc", "client_sign");
      if (ok) {
        gmtls::CertSlot& enc = c.client->certs().slots[gmtls::SSL_PKEY_SM2_ENC];
        X509_free(enc.cert);
        EVP_PKEY_free(enc.key);
        enc = {};
      }
      break;
    case Pairs::kRsa:
      ok = c.client->UseCertificateFile(pki.Path("rsa.crt")) == 1 &&
           c.client->UsePrivateKeyFile(pki.Path("rsa.key")) == 1;
      break;
  }
  for (auto* ctx : {c.client.get(), c.server.get()}) {
    ok = ok && ctx->SetCipherList(suite) == 1;
    if (!gmssl) {
      ok = ok && gmtls::SSL_CTX_use_qt_identity(ctx, "id-1") == 1;
      gmtls::SSL_CTX_set_qt_client_callback(ctx, gmtls_hs_pki::FixedClientKey);
      gmtls::SSL_CTX_set_qt_server_callback(ctx, gmtls_hs_pki::FixedServerKey);
    }
  }
  return ok ? c : Contexts{};
}

std::string Cn(X509* cert) {
  char buf[64] = {};
  X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, buf, sizeof buf);
  return buf;
}

class HsClientAuthTest : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override { ASSERT_TRUE(Pki::Get().ok()) << "openssl log: " << Pki::Get().log(); }
};

TEST_P(HsClientAuthTest, AskedPresentedCheckedOrRefused) {
  const Case& c = GetParam();
  Contexts ctx = Make(c.suite, c.verify, c.client);
  ASSERT_TRUE(ctx.client && ctx.server);
  auto client = gmtls::Connection::New(ctx.client);
  auto server = gmtls::Connection::New(ctx.server);
  const auto r = gmtls_hs_relay::Relayed(client.get(), server.get(), c.mutate);
  if (c.refusal.func == 0) {
    ASSERT_EQ(r.client, 1) << r.Describe();
    ASSERT_EQ(r.server, 1) << r.Describe();
    // The signing certificate first (GMSSL: then the encryption one), then
    // the chain the client's store built.
    std::vector<std::string> got;
    for (X509* cert : server->session().peer_chain) got.push_back(Cn(cert));
    const std::vector<std::string> sm2 = {"client-sign", "client-enc", "ca"};
    const std::vector<std::string> rsa = {"rsa", "ca"};
    EXPECT_EQ(got, c.peer_certs == 2 ? sm2 : c.peer_certs == 1 ? rsa : std::vector<std::string>{});
    return;
  }
  gmtls_hs_pki::ExpectRefusal(r, c.refusal);
}

INSTANTIATE_TEST_SUITE_P(Cases, HsClientAuthTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The handshake messages of a direction before its change-cipher-spec, one
// message per entry.
std::vector<Bytes> Messages(const std::vector<std::pair<uint8_t, Bytes>>& records) {
  Bytes stream;
  for (const auto& [type, fragment] : records) {
    if (type == 20) break;
    if (type == 22) stream.insert(stream.end(), fragment.begin(), fragment.end());
  }
  std::vector<Bytes> out;
  for (size_t at = 0; at + 4 <= stream.size();) {
    const size_t len = (static_cast<size_t>(stream[at + 1]) << 16) | (static_cast<size_t>(stream[at + 2]) << 8) |
                       stream[at + 3];
    out.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                     stream.begin() + static_cast<std::ptrdiff_t>(at + 4 + len));
    at += 4 + len;
  }
  return out;
}

bool WriteFile(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(out);
}

struct KatCase {
  const char* name;
  const char* suite;
  Pairs pairs;
  const char* public_key;  // of the client's signing certificate
};

void PrintTo(const KatCase& k, std::ostream* os) { *os << k.name; }

class HsCertificateVerifyKatTest : public testing::TestWithParam<KatCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(Pki::Get().ok()) << "openssl log: " << Pki::Get().log(); }
};

// The openssl tool checks the client's CertificateVerify over the messages
// the relay saw: GMSSL rules (SM3 digest of the messages, signed by
// sm2_sm3_sig with the SM2 user ID, only a length and the signature) for SM2
// authentication, TLS 1.2's (a signature scheme, then SHA-256 with RSA over
// the messages) for RSA.
TEST_P(HsCertificateVerifyKatTest, OpensslToolVerifiesTheSignature) {
  const KatCase& k = GetParam();
  Contexts ctx = Make(k.suite, kRequire, k.pairs);
  ASSERT_TRUE(ctx.client && ctx.server);
  auto client = gmtls::Connection::New(ctx.client);
  auto server = gmtls::Connection::New(ctx.server);
  gmtls_hs_relay::Capture capture;
  const auto r = gmtls_hs_relay::Relayed(client.get(), server.get(), {}, &capture);
  ASSERT_EQ(r.client, 1) << r.Describe();
  ASSERT_EQ(r.server, 1) << r.Describe();

  const std::vector<Bytes> up = Messages(capture.to_server);
  const std::vector<Bytes> down = Messages(capture.to_client);
  // ClientHello | the server's flight | Certificate, ClientKeyExchange | CertificateVerify.
  ASSERT_EQ(up.size(), 4u);
  ASSERT_EQ(up[0][0], gmtls::hs::kClientHello);
  ASSERT_EQ(up[1][0], gmtls::hs::kCertificate);
  ASSERT_EQ(up[3][0], gmtls::hs::kCertificateVerify);
  ASSERT_EQ(down.back()[0], gmtls::hs::kServerHelloDone);
  bool requested = false;
  for (const Bytes& m : down) requested = requested || m[0] == gmtls::hs::kCertificateRequest;
  EXPECT_TRUE(requested);
  Bytes transcript = up[0];
  for (const Bytes& m : down) transcript.insert(transcript.end(), m.begin(), m.end());
  transcript.insert(transcript.end(), up[1].begin(), up[1].end());
  transcript.insert(transcript.end(), up[2].begin(), up[2].end());

  const Bytes& verify = up[3];
  const bool gmssl_rules = k.pairs != Pairs::kRsa;
  const size_t at = 4 + (gmssl_rules ? 0 : 2);
  ASSERT_GE(verify.size(), at + 2);
  if (!gmssl_rules) {
    EXPECT_EQ((verify[4] << 8) | verify[5], gmtls::hs::kSigRsaPkcs1Sha256);
  }
  const size_t sig_len = (static_cast<size_t>(verify[at]) << 8) | verify[at + 1];
  ASSERT_EQ(verify.size(), at + 2 + sig_len);
  const Bytes sig(verify.begin() + static_cast<std::ptrdiff_t>(at + 2), verify.end());

  zurtest::TempDir dir("gmtls_cv_kat");
  const std::string log = dir.path() + "/openssl.log";
  ASSERT_TRUE(WriteFile(dir.path() + "/transcript.bin", transcript));
  ASSERT_TRUE(WriteFile(dir.path() + "/sig.bin", sig));
  std::vector<std::string> check = {"openssl", "pkeyutl", "-verify", "-pubin", "-inkey", Pki::Get().Path(k.public_key),
                                    "-rawin", "-sigfile", "sig.bin"};
  if (gmssl_rules) {
    ASSERT_TRUE(zurtest::RunProgram({"openssl", "dgst", "-sm3", "-binary", "-out", "hash.bin", "transcript.bin"}, log,
                                    true, dir.path())
                    .ok());
    for (const char* a : {"-digest", "sm3", "-pkeyopt", "distid:1234567812345678", "-in", "hash.bin"}) check.push_back(a);
  } else {
    for (const char* a : {"-digest", "sha256", "-in", "transcript.bin"}) check.push_back(a);
  }
  EXPECT_TRUE(zurtest::RunProgram(check, log, true, dir.path()).ok()) << "openssl log: " << log;
  // The certificates the client sent: the signing one, then the encryption one.
  if (gmssl_rules) {
    std::vector<Bytes> ders;
    ASSERT_TRUE(gmtls::hs::ParseCertificate(up[1].data() + 4, up[1].size() - 4, &ders));
    ASSERT_GE(ders.size(), 2u);
    EXPECT_EQ(ders[0], Der("client_sign.crt"));
    EXPECT_EQ(ders[1], Der("client_enc.crt"));
  }
}

INSTANTIATE_TEST_SUITE_P(Suites, HsCertificateVerifyKatTest,
                         testing::Values(KatCase{"EccSm4Sm3", "ECC-SM4-SM3", Pairs::kSm2, "client_sign_pub.pem"},
                                         KatCase{"QknSm2Sm4Sm3", "QKN-SM2-SM4-SM3", Pairs::kSm2,
                                                 "client_sign_pub.pem"},
                                         KatCase{"QknRsaAes256Sha256", "QKN-RSA-AES256-SHA256", Pairs::kRsa,
                                                 "rsa_pub.pem"}),
                         [](const testing::TestParamInfo<KatCase>& info) { return std::string(info.param.name); });

struct RequestCase {
  const char* name;
  const char* suite;
  std::vector<uint8_t> types;
  std::vector<uint16_t> sigalgs;  // TLS 1.2 only
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class HsCertificateRequestTest : public testing::TestWithParam<RequestCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(Pki::Get().ok()) << "openssl log: " << Pki::Get().log(); }
};

// The CertificateRequest offers only the certificate types and signature
// schemes the suite takes of a client: SM2 where it authenticates with SM2
// (GMSSL rules), SM2 or RSA for the RSA suite.
TEST_P(HsCertificateRequestTest, AsksOnlyForWhatTheSuiteTakes) {
  const RequestCase& c = GetParam();
  Contexts ctx = Make(c.suite, kPeer, Pairs::kNone);
  ASSERT_TRUE(ctx.client && ctx.server);
  auto client = gmtls::Connection::New(ctx.client);
  auto server = gmtls::Connection::New(ctx.server);
  gmtls_hs_relay::Capture capture;
  const auto r = gmtls_hs_relay::Relayed(client.get(), server.get(), {}, &capture);
  ASSERT_EQ(r.client, 1) << r.Describe();
  ASSERT_EQ(r.server, 1) << r.Describe();
  const bool tls12 = !Gmssl(c.suite);
  int requests = 0;
  for (const Bytes& m : Messages(capture.to_client)) {
    if (m[0] != gmtls::hs::kCertificateRequest) continue;
    ++requests;
    gmtls::hs::CertificateRequest request;
    ASSERT_TRUE(gmtls::hs::ParseCertificateRequest(m.data() + 4, m.size() - 4, tls12, &request));
    EXPECT_EQ(request.types, c.types);
    EXPECT_EQ(request.sigalgs, c.sigalgs);
  }
  EXPECT_EQ(requests, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Suites, HsCertificateRequestTest,
    testing::Values(RequestCase{"EccSm4Sm3", "ECC-SM4-SM3", {gmtls::hs::kCertTypeEcdsaSign}, {}},
                    RequestCase{"QknSm2Sm4Sm3", "QKN-SM2-SM4-SM3", {gmtls::hs::kCertTypeEcdsaSign}, {gmtls::hs::kSigSm2Sm3}},
                    RequestCase{"PskSm4Sm3", "PSK-SM4-SM3", {gmtls::hs::kCertTypeEcdsaSign}, {gmtls::hs::kSigSm2Sm3}},
                    RequestCase{"QknRsaAes256Sha256",
                                "QKN-RSA-AES256-SHA256",
                                {gmtls::hs::kCertTypeRsaSign, gmtls::hs::kCertTypeEcdsaSign},
                                {gmtls::hs::kSigSm2Sm3, gmtls::hs::kSigRsaPkcs1Sha256}}),
    [](const testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

}  // namespace gmtls_hs_client_auth_test
