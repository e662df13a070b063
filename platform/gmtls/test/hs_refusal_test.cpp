// Handshakes that must fail, and how: our client and server, some of them
// through a relay that rewrites the records on the way (a peer that sends
// what ours never would), each failure with its alert's cause in the error
// queue of the side that refuses.

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gmtls/errors.h"
#include "gmtls/ssl.h"
#include "hs_crypto.h"
#include "hs_glue.h"
#include "hs_msg.h"
#include "hs_pki.h"
#include "hs_relay.h"

namespace gmtls_hs_refusal_test {

using gmtls::hs::Bytes;
using gmtls_hs_pki::Pki;
using gmtls_hs_relay::Der;
using gmtls_hs_relay::IsMessage;
using gmtls_hs_relay::Mutator;
using gmtls_hs_relay::PublicKeyOf;
using gmtls_hs_relay::Relayed;

// Fills and reports 32 bytes where a QKN key has 48, so the client must reject the callback's
// result by its length.
int ShortClientKey(gmtls::Connection*, const char*, char*, size_t, unsigned char* key, size_t) {
  std::memset(key, 0x5a, 32);
  return 32;
}
// One byte short of the required 48, the closest wrong length from below.
int ShortServerKey(gmtls::Connection*, const char*, unsigned char* key, size_t) {
  std::memset(key, 0x5a, 47);
  return 47;
}

enum class Side { kClient, kServer };

// One refused handshake. The function and reason are looked for in the error queue of the refusing
// side, the alert in the queue of the other side.
struct Case {
  const char* name;
  // Builds both contexts (and may set the relay's mutator); false to fail.
  std::function<bool(std::shared_ptr<gmtls::Context>* client, std::shared_ptr<gmtls::Context>* server,
                     Mutator* mutate)>
      setup;
  Side refuses;
  int func;
  int reason;
  int alert;                   // the alert the refusing side sends
  // Null leaves the connection without an expected name.
  const char* host = nullptr;  // the name the client expects of the server
};

// Under "ECDHE-SM4-SM3" the client presents its SM2 pairs (their
// encryption key is its static key of the key agreement) and the server
// trusts their CA.
bool Gmssl(std::shared_ptr<gmtls::Context>* c, std::shared_ptr<gmtls::Context>* s, const char* suite = "ECC-SM4-SM3") {
  *c = gmtls_hs_pki::Client();
  *s = gmtls_hs_pki::GmsslServer();
  // A null context means that a certificate, key or CA file did not load; the setup then reports
  // failure and the test stops before any handshake.
  if (!*c || !*s || (*c)->SetCipherList(suite) != 1) return false;
  if (std::strcmp(suite, "ECDHE-SM4-SM3") != 0) return true;
  return gmtls_hs_pki::UsePairs(c->get(), "client_enc", "client_sign", "client_enc", "client_sign") &&
         (*s)->LoadVerifyFile(Pki::Get().Path("ca.crt")) == 1;
}

// Makes a pair of TLS 1.2 contexts that would complete a handshake as they stand. The server loads
// no certificate. The cases break one thing afterwards, either in a context or on the way through
// the relay.
bool Qkn(std::shared_ptr<gmtls::Context>* c, std::shared_ptr<gmtls::Context>* s, const char* suite = "AQKN-SM4-SM3") {
  *c = gmtls_hs_pki::Client(gmtls::TLSv1_2_client_method());
  *s = gmtls::Context::New(gmtls::TLSv1_2_server_method());
  if (!*c || (*c)->SetCipherList(suite) != 1 || (*s)->SetCipherList(suite) != 1) return false;
  gmtls::SSL_CTX_use_qt_identity(c->get(), "client-1");
  gmtls::SSL_CTX_use_qt_identity(s->get(), "server-7");
  gmtls::SSL_CTX_set_qt_client_callback(c->get(), gmtls_hs_pki::FixedClientKey);
  gmtls::SSL_CTX_set_qt_server_callback(s->get(), gmtls_hs_pki::FixedServerKey);
  return true;
}

// Replaces the client's QKN ClientKeyExchange body.
Mutator ReplaceCke(Bytes body) {
  // The body is captured by value, as the mutator runs long after this function has returned.
  // Frame writes a new header, so the message length fits the new body.
  return [body](bool to_server, uint8_t type, Bytes* f) {
    if (to_server && IsMessage(type, *f, gmtls::hs::kClientKeyExchange))
      *f = gmtls::hs::Frame(gmtls::hs::kClientKeyExchange, body);
  };
}

// The setups are stored here and run later in the test body, after SetUp has checked the PKI that
// they load files from.
std::vector<Case> Cases() {
  using namespace gmtls;
  return {
      {"RsaOnlyGmsslServer",
       [](auto* c, auto* s, Mutator*) {
         *c = gmtls_hs_pki::Client();
         *s = Context::New(GMSSLv1_1_server_method());
         // With RSA as its sole pair the server has nothing for the SM2 suites the client offers,
         // so the refusal comes while it processes the hello.
         return *c && (*s)->UseCertificateFile(Pki::Get().Path("rsa.crt")) == 1 &&
                (*s)->UsePrivateKeyFile(Pki::Get().Path("rsa.key")) == 1;
       },
       Side::kServer, hs::func::kProcessClientHello, hs::HS_R_NO_SHARED_CIPHER, 40},
      {"ServerSendsRsaSigningCertificate",
       [](auto* c, auto* s, Mutator* m) {
         *m = [](bool to_server, uint8_t type, Bytes* f) {
           // The server itself is configured correctly; its Certificate message is swapped on the
           // way. The first place belongs to the signing certificate, the second to the encryption
           // one.
           if (!to_server && IsMessage(type, *f, hs::kCertificate))
             *f = hs::Frame(hs::kCertificate, hs::BuildCertificate({Der("rsa.crt"), Der("enc.crt")}));
         };
         return Gmssl(c, s);
       },
       Side::kClient, hs::func::kProcessServerCertificate, hs::HS_R_WRONG_CERTIFICATE_TYPE, 40},
      {"EncryptionCertificateNotSm2",
       [](auto* c, auto* s, Mutator* m) {
         *m = [](bool to_server, uint8_t type, Bytes* f) {
           // Here the signing certificate is the right one and the RSA certificate stands in
           // second place. The expected alert is 42, unlike the 40 for a wrong signing
           // certificate.
           if (!to_server && IsMessage(type, *f, hs::kCertificate))
             *f = hs::Frame(hs::kCertificate, hs::BuildCertificate({Der("sign.crt"), Der("rsa.crt")}));
         };
         return Gmssl(c, s);
       },
       Side::kClient, hs::func::kProcessServerCertificate, hs::HS_R_WRONG_CERTIFICATE_TYPE, 42},
      {"EncryptionCertificateForSigningOnly",
       [](auto* c, auto* s, Mutator*) {
         *c = gmtls_hs_pki::Client();
         *s = gmtls_hs_pki::GmsslServer(GMSSLv1_1_server_method(), "sign_as_enc", "sign", "sign");
         // "sign_as_enc" holds the public half of sign.key, so certificate and key match and the
         // server context loads. What is wrong is the key usage, digitalSignature without
         // keyEncipherment, and the client finds it.
         return *c && *s;
       },
       Side::kClient, hs::func::kProcessServerCertificate, hs::HS_R_WRONG_CERTIFICATE_TYPE, 42},
      {"ServerFromAnotherCa",
       [](auto* c, auto* s, Mutator*) {
         *c = gmtls_hs_pki::Client(GMSSLv1_1_client_method(), "other_ca");
         *s = gmtls_hs_pki::GmsslServer();
         // The server's certificates come from "ca" while the client trusts just "other_ca". Alert
         // 48 is unknown_ca.
         return *c && *s;
       },
       Side::kClient, hs::func::kProcessServerCertificate, hs::HS_R_CERTIFICATE_VERIFY_FAILED, 48},
      {"ServerNameNotTheExpectedOne",
       [](auto* c, auto* s, Mutator*) {
         *c = gmtls_hs_pki::Client();
         *s = gmtls_hs_pki::GmsslServer();
         // Both contexts are in order. The failure comes from the host "other.test", which the
         // test body sets on the client, while the certificates name "gm.test".
         return *c && *s;
       },
       Side::kClient, hs::func::kProcessServerCertificate, hs::HS_R_CERTIFICATE_VERIFY_FAILED, 42, "other.test"},
      {"OnlyOneCertificateForEcc",
       [](auto* c, auto* s, Mutator* m) {
         *m = [](bool to_server, uint8_t type, Bytes* f) {
           // The client does not refuse the short list when it reads the Certificate message. The
           // lack of an encryption certificate shows when it processes the key exchange, hence the
           // function expected below.
           if (!to_server && IsMessage(type, *f, hs::kCertificate))
             *f = hs::Frame(hs::kCertificate, hs::BuildCertificate({Der("sign.crt")}));
         };
         return Gmssl(c, s);
       },
       Side::kClient, hs::func::kProcessKeyExchange, GMTLS_R_INTERNAL_ERROR, 80},
      {"TamperedFinishedRecord",
       [](auto* c, auto* s, Mutator* m) {
         // The flag is on the heap and held by a shared pointer because it has to outlive this
         // setup, and because copies of the mutator must see the same value.
         auto after_ccs = std::make_shared<bool>(false);
         *m = [after_ccs](bool to_server, uint8_t type, Bytes* f) {
           if (!to_server) return;
           // Record type 20 is ChangeCipherSpec and 22 is handshake. The first handshake record
           // after the change is the encrypted Finished, and flipping its last bit makes the
           // record check fail before the message is parsed.
           if (type == 20) *after_ccs = true;
           if (type == 22 && *after_ccs && !f->empty()) f->back() ^= 0x01;
         };
         return Gmssl(c, s);
       },
       Side::kServer, SSL_F_SSL3_GET_RECORD, SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC, 20},
      {"HelloAlteredOnTheWay",
       [](auto* c, auto* s, Mutator* m) {
         // A suite the server does not know replaces the client's second
         // one: the negotiation is unchanged, the transcripts differ.
         *m = [](bool to_server, uint8_t type, Bytes* f) {
           if (to_server && IsMessage(type, *f, hs::kClientHello)) {
             // The sum is 41, where the first two-byte suite starts. The second takes bytes 43 and
             // 44, so adding 3 reaches its low byte. The sum relies on an empty session id.
             const size_t suites = 4 + 2 + 32 + 1 + 2;  // header, version, random, empty session id, list length
             (*f)[suites + 3] ^= 0x02;
           }
         };
         // Gmssl sets a list of one suite. This call replaces it with two, since the mutator needs
         // a second entry to change.
         return Gmssl(c, s) && (*c)->SetCipherList("ECC-SM4-SM3:ECDHE-SM4-SM3") == 1;
       },
       Side::kServer, hs::func::kProcessFinished, hs::HS_R_DIGEST_CHECK_FAILED, 51},
      {"Tls12ClientToGmsslServer",
       [](auto* c, auto* s, Mutator*) {
         // Qkn builds both sides. The server it makes is dropped when this setup returns, and a
         // GMSSL one takes its place.
         std::shared_ptr<Context> unused;
         if (!Qkn(c, &unused)) return false;
         *s = gmtls_hs_pki::GmsslServer();
         return *s != nullptr;
       },
       // A TLS 1.2 hello allows GMSSL 1.1 below it: the server takes it and
       // finds none of the client's suites for it.
       Side::kServer, hs::func::kProcessClientHello, hs::HS_R_NO_SHARED_CIPHER, 40},
      {"GmsslClientToTls12Server",
       [](auto* c, auto* s, Mutator*) {
         // The mirror of the case before: the client that Qkn makes is dropped and its TLS 1.2
         // server kept.
         std::shared_ptr<Context> unused;
         *c = gmtls_hs_pki::Client();
         return *c && Qkn(&unused, s);
       },
       Side::kServer, hs::func::kProcessClientHello, hs::HS_R_WRONG_SSL_VERSION, 70},
      {"ServerHelloVersionNotGmssl",
       [](auto* c, auto* s, Mutator* m) {
         *m = [](bool to_server, uint8_t type, Bytes* f) {
           // Bytes 4 and 5 follow the four-byte header and hold the server's version. They become
           // 03 03, TLS 1.2, which a client made with the GMSSL method must refuse with alert 70,
           // protocol_version.
           if (!to_server && IsMessage(type, *f, hs::kServerHello)) {
             (*f)[4] = 0x03;
             (*f)[5] = 0x03;
           }
         };
         return Gmssl(c, s);
       },
       Side::kClient, hs::func::kProcessServerHello, hs::HS_R_WRONG_SSL_VERSION, 70},
      {"FlexibleClientGetsAVersionItRuledOut",
       [](auto* c, auto* s, Mutator* m) {
         *m = [](bool to_server, uint8_t type, Bytes* f) {
           // Writes 01 01, the GMSSL version, into the answer of a TLS 1.2 server.
           if (!to_server && IsMessage(type, *f, hs::kServerHello)) {
             (*f)[4] = 0x01;
             (*f)[5] = 0x01;
           }
         };
         if (!Qkn(c, s)) return false;
         *c = gmtls_hs_pki::Client(TLS_client_method());
         // The new client context knows nothing of what Qkn configured on the old one, so the
         // identity and the callback have to be set again. The list keeps a GMSSL suite.
         if (!*c || (*c)->SetCipherList("AQKN-SM4-SM3:ECC-SM4-SM3") != 1) return false;
         SSL_CTX_use_qt_identity(c->get(), "client-1");
         SSL_CTX_set_qt_client_callback(c->get(), gmtls_hs_pki::FixedClientKey);
         // Switches GMSSL off although its suite is still offered, so the refusal has to come from
         // the version setting. The setup counts as done only when the command returns 2.
         return ProtocolConfCmd(&(*c)->protocol(), "Protocol", "-GMSSLv1") == 2;
       },
       Side::kClient, hs::func::kProcessServerHello, hs::HS_R_UNSUPPORTED_PROTOCOL, 70},
      {"NoQknClientCallback",
       [](auto* c, auto* s, Mutator*) {
         if (!Qkn(c, s)) return false;
         // Takes away the callback that Qkn installed. The client notices when it builds its
         // ClientKeyExchange, and alert 80 is internal_error.
         SSL_CTX_set_qt_client_callback(c->get(), nullptr);
         return true;
       },
       Side::kClient, SSL_F_TLS_CONSTRUCT_CKE_QKN, SSL_R_QT_NO_CLIENT_CB, 80},
      {"ClientCallbackGives32Bytes",
       [](auto* c, auto* s, Mutator*) {
         if (!Qkn(c, s)) return false;
         // Overrides the callback from Qkn, which must therefore have run first.
         SSL_CTX_set_qt_client_callback(c->get(), ShortClientKey);
         return true;
       },
       Side::kClient, SSL_F_TLS_CONSTRUCT_CKE_QKN, GMTLS_R_INTERNAL_ERROR, 80},
      {"ServerCallbackGives47Bytes",
       [](auto* c, auto* s, Mutator*) {
         if (!Qkn(c, s)) return false;
         // The client's side is untouched, so its ClientKeyExchange goes out and the server fails
         // while processing it.
         SSL_CTX_set_qt_server_callback(s->get(), ShortServerKey);
         return true;
       },
       Side::kServer, SSL_F_TLS_PROCESS_CKE_QKN, GMTLS_R_INTERNAL_ERROR, 80},
      {"QknClientKeyExchangeVersion0001",
       [](auto* c, auto* s, Mutator* m) {
         *m = ReplaceCke({0x00, 0x01, 0x00, 0x01, 'x'});
         // The body starts with version 00 01 where our builder writes 01 00. Its length and
         // one-byte identity are consistent, so the version is the sole cause.
         return Qkn(c, s);
       },
       Side::kServer, SSL_F_TLS_PROCESS_CKE_QKN, SSL_R_WRONG_VERSION_NUMBER, 47},
      {"QknClientIdentityEmpty",
       [](auto* c, auto* s, Mutator* m) {
         *m = ReplaceCke({0x01, 0x00, 0x00, 0x00});
         // A length of zero is refused with the same reason and alert as one that is too long.
         return Qkn(c, s);
       },
       Side::kServer, SSL_F_TLS_PROCESS_CKE_QKN, SSL_R_DATA_LENGTH_TOO_LONG, 40},
      {"QknClientIdentity257",
       [](auto* c, auto* s, Mutator* m) {
         *m = ReplaceCke(hs::BuildQknParams(std::string(257, 'i')));
         // The identity is one byte over 256, and its length field matches, so the size limit
         // decides and not a mismatch.
         return Qkn(c, s);
       },
       Side::kServer, SSL_F_TLS_PROCESS_CKE_QKN, SSL_R_DATA_LENGTH_TOO_LONG, 40},
      {"QknClientIdentityPastTheMessage",
       [](auto* c, auto* s, Mutator* m) {
         *m = ReplaceCke({0x01, 0x00, 0x00, 0x09, 'a', 'b'});
         // The length field announces nine bytes and two follow. Alert 50 is decode_error.
         return Qkn(c, s);
       },
       Side::kServer, SSL_F_TLS_PROCESS_CKE_QKN, SSL_R_LENGTH_MISMATCH, 50},
      {"QknClientIdentityWithNul",
       [](auto* c, auto* s, Mutator* m) {
         *m = ReplaceCke({0x01, 0x00, 0x00, 0x03, 'a', 0x00, 'b'});
         // The length of three is right, but the server callback receives the identity as a C
         // string, which would end at "a" and name a different client.
         return Qkn(c, s);
       },
       Side::kServer, SSL_F_TLS_PROCESS_CKE_QKN, hs::HS_R_BAD_VALUE, 47},
      {"QknServerKeyExchangeVersion0001",
       [](auto* c, auto* s, Mutator* m) {
         *m = [](bool to_server, uint8_t type, Bytes* f) {
           // Byte 4 is the first one after the header, so the version 01 00 becomes 00 00.
           if (!to_server && IsMessage(type, *f, hs::kServerKeyExchange)) (*f)[4] = 0x00;
         };
         return Qkn(c, s);
       },
       Side::kClient, SSL_F_TLS_PROCESS_SKE_QKN, SSL_R_WRONG_VERSION_NUMBER, 47},
      {"EccPremasterOf47Bytes",
       [](auto* c, auto* s, Mutator* m) {
         *m = [](bool to_server, uint8_t type, Bytes* f) {
           if (!to_server || !IsMessage(type, *f, hs::kClientKeyExchange)) return;
           // The key comes from the server's own encryption certificate, so the server can decrypt
           // the replacement. It is owned here and freed once the ciphertext is made.
           EVP_PKEY* enc = PublicKeyOf("enc.crt");
           // One byte less than the 48 of a premaster secret. Decryption itself works and the
           // length of the result is what the server refuses, under the reason for failed
           // decryption.
           const Bytes short_premaster(47, 0x11);
           Bytes cipher;
           gmtls::hs::Sm2Encrypt(enc, short_premaster.data(), short_premaster.size(), &cipher);
           EVP_PKEY_free(enc);
           hs::Writer w;
           // Puts the two-byte length before the ciphertext, so that the server gets past the
           // framing to the decryption.
           hs::PutVector16(&w, cipher);
           *f = hs::Frame(hs::kClientKeyExchange, w.bytes());
         };
         return Gmssl(c, s);
       },
       Side::kServer, SSL_F_GMSSL_PROCESS_CKE_ENC, SSL_R_DECRYPTION_FAILED, 51},
      {"EccCiphertextPastTheMessage",
       [](auto* c, auto* s, Mutator* m) {
         *m = [](bool to_server, uint8_t type, Bytes* f) {
           // The length 01 00 announces 256 bytes of ciphertext and one byte is there.
           if (to_server && IsMessage(type, *f, hs::kClientKeyExchange))
             *f = hs::Frame(hs::kClientKeyExchange, {0x01, 0x00, 0x30});
         };
         return Gmssl(c, s);
       },
       Side::kServer, SSL_F_GMSSL_PROCESS_CKE_ENC, SSL_R_LENGTH_MISMATCH, 50},
      {"EcdhePointMissing",
       [](auto* c, auto* s, Mutator* m) {
         *m = [](bool to_server, uint8_t type, Bytes* f) {
           // Leaves a header with length 0, so the server finds no point to agree a key with.
           if (to_server && IsMessage(type, *f, hs::kClientKeyExchange))
             *f = hs::Frame(hs::kClientKeyExchange, {});
         };
         return Gmssl(c, s, "ECDHE-SM4-SM3");
       },
       Side::kServer, SSL_F_GMSSL_PROCESS_CKE_ECDH, SSL_R_MISSING_TMP_ECDH_KEY, 40},
      {"EcdhePointNotOnCurve",
       [](auto* c, auto* s, Mutator* m) {
         *m = [](bool to_server, uint8_t type, Bytes* f) {
           if (to_server && IsMessage(type, *f, hs::kClientKeyExchange)) {
             // 65 bytes with a leading 04 are the form of an uncompressed point on a 256-bit
             // curve: two coordinates of 32 bytes. The framing is right, and the repeated 07 is
             // not a point of the curve.
             Bytes point(65, 0x07);
             point[0] = 0x04;
             *f = hs::Frame(hs::kClientKeyExchange, hs::BuildEcParams(point));
           }
         };
         return Gmssl(c, s, "ECDHE-SM4-SM3");
       },
       Side::kServer, SSL_F_GMSSL_PROCESS_CKE_ECDH, GMTLS_R_EC_LIB, 40},
      // The key agreement takes the client's encryption certificate: a
      // client that sent none is refused when its key exchange comes.
      {"EcdheClientCertificatesDropped",
       [](auto* c, auto* s, Mutator* m) {
         *m = [](bool to_server, uint8_t type, Bytes* f) {
           // The client does not learn of the swap and goes on to send its ClientKeyExchange,
           // which is where the server stops.
           if (to_server && IsMessage(type, *f, hs::kCertificate)) *f = hs::Frame(hs::kCertificate, hs::BuildCertificate({}));
         };
         return Gmssl(c, s, "ECDHE-SM4-SM3");
       },
       Side::kServer, SSL_F_GMSSL_PROCESS_CKE_ECDH, SSL_R_MISSING_SM2_CERTIFICATE, 40},
      {"ServerKeyExchangeSignatureBroken",
       [](auto* c, auto* s, Mutator* m) {
         *m = [](bool to_server, uint8_t type, Bytes* f) {
           // The signature stands at the end of the message. Changing one bit five bytes from the
           // end alters its value and leaves all the lengths as they were.
           if (!to_server && IsMessage(type, *f, hs::kServerKeyExchange)) (*f)[f->size() - 5] ^= 0x40;
         };
         return Gmssl(c, s, "ECDHE-SM4-SM3");
       },
       Side::kClient, SSL_F_GMSSL_PROCESS_KEY_EXCHANGE, SSL_R_BAD_SIGNATURE, 51},
  };
}

class HsRefusalTest : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override { ASSERT_TRUE(Pki::Get().ok()) << "openssl log: " << Pki::Get().log(); }
};

// Runs the case's setup, relays one handshake and checks it from both ends: the refusing side must
// hold the cause, the other the alert.
TEST_P(HsRefusalTest, RefusedWithItsCause) {
  const Case& c = GetParam();
  std::shared_ptr<gmtls::Context> client_ctx, server_ctx;
  // Stays empty in the cases that change a context and leave the messages alone.
  Mutator mutate;
  ASSERT_TRUE(c.setup(&client_ctx, &server_ctx, &mutate));
  auto client = gmtls::Connection::New(client_ctx);
  auto server = gmtls::Connection::New(server_ctx);
  // The name has to be set before the handshake, which checks the certificate against it.
  if (c.host != nullptr) client->SetHostName(c.host);
  const auto r = Relayed(client.get(), server.get(), mutate);
  EXPECT_NE(r.client, 1) << r.Describe();
  EXPECT_NE(r.server, 1) << r.Describe();
  const auto& errors = c.refuses == Side::kClient ? r.client_errors : r.server_errors;
  EXPECT_TRUE(gmtls_hs_pki::HandshakeResult::Has(errors, c.func, c.reason)) << r.Describe();
  // The other side read that alert (queued as 1000 + its description).
  const auto& other = c.refuses == Side::kClient ? r.server_errors : r.client_errors;
  bool alerted = false;
  // A queue can hold several errors, so one match is enough. For alert 40 the expected reason is
  // 1000 + 40 = 1040.
  for (uint32_t e : other) alerted = alerted || gmtls::ErrGetReason(e) == gmtls::hs::HS_AD_REASON_OFFSET + c.alert;
  EXPECT_TRUE(alerted) << r.Describe();
  // Neither side can move data afterwards.
  unsigned char byte = 0;
  // Data calls after a failed handshake must report an error. A read that returned 0 would look
  // like an orderly close by the peer.
  EXPECT_EQ(client->Write(&byte, 1), -1);
  EXPECT_EQ(server->Read(&byte, 1), -1);
}

// The case names are used unchanged as test names, so a new one may contain letters, digits and
// underscores only, and must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, HsRefusalTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace gmtls_hs_refusal_test
