// Contexts and connections: the certificate slots, the QKN identity and
// callbacks, the GMSSL accessors and the method roles.

#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/pem.h>

#include <cstring>
#include <string>
#include <vector>

#include "gmtls/errors.h"
#include "gmtls/ssl.h"
#include "hs_pki.h"

namespace gmtls_ssl_lib_test {

using gmtls_hs_pki::Pki;

// Tests that read the error queue depend on SetUp having emptied it, since an entry left by an
// earlier test in the same process would be read in place of the one they expect.
class SslLibTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with missing
    // certificate files, and the log printed here tells why they are missing.
    ASSERT_TRUE(Pki::Get().ok()) << "openssl log: " << Pki::Get().log();
    gmtls::ErrClearError();
  }
  std::string P(const std::string& name) { return Pki::Get().Path(name); }
};

// Installs in order: "c:<name>" a certificate, "k:<name>" a key; then the
// expected certificate subject (CN) and key presence of slots 9 and 10.
struct SlotCase {
  // Becomes the suffix of the gtest case name through the lambda in the instantiation, so it must
  // be unique and hold only characters gtest allows there.
  const char* name;
  std::vector<std::string> steps;
  // Expected return codes, one for each entry of `steps` at the same index; a shorter list would
  // be read past its end.
  std::vector<int> results;
  const char* enc_cn;   // nullptr: no certificate
  bool enc_key;
  const char* sign_cn;
  bool sign_key;
};

// Gives "" for a null certificate, and also for one without a CN because the buffer starts zeroed.
// Names are cut at 63 characters.
std::string Cn(X509* cert) {
  if (cert == nullptr) return "";
  char buf[64] = {};
  X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, buf, sizeof buf);
  return buf;
}

// Takes WithParamInterface rather than TestWithParam because SslLibTest already derives from
// testing::Test, and a second copy of that base would be ambiguous.
class SslSlotTest : public SslLibTest, public testing::WithParamInterface<SlotCase> {};

// Plays the steps on one fresh context, then looks at the slots only once all are done, so a case
// states the final state and not the one between steps.
TEST_P(SslSlotTest, Sm2ItemsGoByOrder) {
  const SlotCase& c = GetParam();
  auto ctx = gmtls::Context::New(gmtls::GMSSLv1_1_method());
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const std::string& s = c.steps[i];
    // The first letter picks the call and substr(2) drops the prefix: "k:enc.key" loads the file
    // enc.key as a private key. Any letter other than 'c' counts as a key.
    const int rc = s[0] == 'c' ? ctx->UseCertificateFile(P(s.substr(2))) : ctx->UsePrivateKeyFile(P(s.substr(2)));
    // A non-fatal check, so the later steps and the slot checks still run after a mismatch, and
    // `s` tells which step it was.
    EXPECT_EQ(rc, c.results[i]) << s;
  }
  const auto& slots = ctx->certs().slots;
  // A null `enc_cn` is turned into "", which is what Cn returns for an empty slot.
  EXPECT_EQ(Cn(slots[gmtls::SSL_PKEY_SM2_ENC].cert), c.enc_cn ? c.enc_cn : "");
  EXPECT_EQ(slots[gmtls::SSL_PKEY_SM2_ENC].key != nullptr, c.enc_key);
  EXPECT_EQ(Cn(slots[gmtls::SSL_PKEY_SM2_SIGN].cert), c.sign_cn ? c.sign_cn : "");
  EXPECT_EQ(slots[gmtls::SSL_PKEY_SM2_SIGN].key != nullptr, c.sign_key);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SslSlotTest,
    testing::Values(
        SlotCase{"EncryptionPairThenSigningPair", {"c:enc.crt", "k:enc.key", "c:sign.crt", "k:sign.key"}, {1, 1, 1, 1},
                 "enc", true, "sign", true},
        SlotCase{"CertificatesFirstThenKeys", {"c:enc.crt", "c:sign.crt", "k:enc.key", "k:sign.key"}, {1, 1, 1, 1},
                 "enc", true, "sign", true},
        // The wrong key for slot 9's certificate: the certificate goes, the call fails.
        SlotCase{"KeyNotMatchingEncryptionCertificate", {"c:enc.crt", "k:spare.key"}, {1, 0}, nullptr, false,
                 nullptr, false},
        // Slot 9 already has its key, so the next key goes to slot 10 and
        // must match slot 10's certificate.
        SlotCase{"KeyNotMatchingSigningCertificate",
                 {"c:enc.crt", "k:enc.key", "c:sign.crt", "k:spare.key"},
                 {1, 1, 1, 0},
                 "enc",
                 true,
                 nullptr,
                 false},
        // A certificate that does not match its slot's key drops the key.
        SlotCase{"CertificateAfterOtherKey", {"k:spare.key", "c:enc.crt"}, {1, 1}, "enc", false, nullptr, false}),
    [](const testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.name); });

TEST_F(SslLibTest, RsaItemsGoToTheirSlot) {
  auto ctx = gmtls::Context::New(gmtls::TLSv1_2_method());
  EXPECT_EQ(ctx->UseCertificateFile(P("rsa.crt")), 1);
  EXPECT_EQ(ctx->UsePrivateKeyFile(P("rsa.key")), 1);
  EXPECT_EQ(Cn(ctx->certs().slots[gmtls::SSL_PKEY_RSA].cert), "rsa");
  // Shows that the by-order filling of slots 9 and 10 does not touch RSA items.
  EXPECT_EQ(ctx->certs().slots[gmtls::SSL_PKEY_SM2_ENC].cert, nullptr);
}

TEST_F(SslLibTest, QtIdentityUpTo256Characters) {
  auto ctx = gmtls::Context::New(gmtls::TLSv1_2_method());
  const std::string longest(256, 'a'), too_long(257, 'b');
  EXPECT_EQ(gmtls::SSL_CTX_use_qt_identity(ctx.get(), longest.c_str()), 1);
  EXPECT_EQ(gmtls::SSL_CTX_use_qt_identity(ctx.get(), too_long.c_str()), 0);
  // Library, function and reason are all packed in this one value, so it is fetched once and then
  // taken apart.
  const uint32_t e = gmtls::ErrGetError();
  EXPECT_EQ(gmtls::ErrGetLib(e), 20);
  EXPECT_EQ(gmtls::ErrGetFunc(e), 649);
  EXPECT_STREQ(gmtls::ErrReasonString(e), "data length too long");
  // The old identity stays, and a connection copies it.
  auto conn = gmtls::Connection::New(ctx);
  // Must be fatal: the next line builds a std::string from this pointer, which is undefined for
  // null.
  ASSERT_NE(gmtls::SSL_get_qt_identity(conn.get()), nullptr);
  EXPECT_EQ(std::string(gmtls::SSL_get_qt_identity(conn.get())), longest);
  // Null is accepted and clears the identity, so connections made from now on have none.
  EXPECT_EQ(gmtls::SSL_CTX_use_qt_identity(ctx.get(), nullptr), 1);
  EXPECT_EQ(gmtls::SSL_get_qt_identity(gmtls::Connection::New(ctx).get()), nullptr);
  // The connection made before keeps its copy.
  EXPECT_EQ(std::string(gmtls::SSL_get_qt_identity(conn.get())), longest);
}

// The two callbacks serve only as addresses to compare. They are separate functions because the
// client signature has an extra char buffer and length.
int CallbackA(gmtls::Connection*, const char*, char*, size_t, unsigned char*, size_t) { return 48; }
int ServerCallbackA(gmtls::Connection*, const char*, unsigned char*, size_t) { return 48; }

TEST_F(SslLibTest, ConnectionsCopyTheCallbacksWhenMade) {
  auto ctx = gmtls::Context::New(gmtls::TLSv1_2_method());
  gmtls::SSL_CTX_set_qt_client_callback(ctx.get(), CallbackA);
  gmtls::SSL_CTX_set_qt_server_callback(ctx.get(), ServerCallbackA);
  auto before = gmtls::Connection::New(ctx);
  // Only the client callback is cleared, so `after` also shows that the two are set independently.
  gmtls::SSL_CTX_set_qt_client_callback(ctx.get(), nullptr);
  auto after = gmtls::Connection::New(ctx);
  EXPECT_EQ(before->qt_client_callback, CallbackA);
  EXPECT_EQ(before->qt_server_callback, ServerCallbackA);
  EXPECT_EQ(after->qt_client_callback, nullptr);
  EXPECT_EQ(after->qt_server_callback, ServerCallbackA);
}

TEST_F(SslLibTest, SigningKeyAndEncryptionCertificateBySuite) {
  auto ctx = gmtls_hs_pki::GmsslServer(gmtls::GMSSLv1_1_method());
  ASSERT_NE(ctx, nullptr);
  auto conn = gmtls::Connection::New(ctx);
  const gmtls::CipherSuite* ecc = gmtls::FindSuite(gmtls::GMSSL_CK_ECC_SM4_SM3);
  const gmtls::CipherSuite* ecdhe = gmtls::FindSuite(gmtls::GMSSL_CK_ECDHE_SM4_SM3);
  const gmtls::CipherSuite* anon = gmtls::FindSuite(gmtls::QKN_CK_ANON_SM4_SM3);
  const EVP_MD* md = nullptr;
  // Compares pointers, so the key handed out must be the very object held in the slot, not an
  // equal copy; the test does not free it.
  EXPECT_EQ(gmtls::gmssl_get_sign_pkey(conn.get(), ecc, &md), conn->certs().slots[gmtls::SSL_PKEY_SM2_SIGN].key);
  EXPECT_EQ(md, EVP_sm3());
  EXPECT_EQ(gmtls::gmssl_get_enc_cert(conn.get(), ecc), conn->certs().slots[gmtls::SSL_PKEY_SM2_ENC].cert);
  // The successful lookups must leave no error behind, which also ensures that the next entry read
  // comes from the anonymous suite.
  EXPECT_EQ(gmtls::ErrGetError(), 0u);

  EXPECT_EQ(gmtls::gmssl_get_sign_pkey(conn.get(), anon, nullptr), nullptr);
  uint32_t e = gmtls::ErrGetError();
  EXPECT_EQ(gmtls::ErrGetFunc(e), 643);
  EXPECT_STREQ(gmtls::ErrReasonString(e), "internal error");
  // ECDHE has no SM2 key exchange: no encryption certificate for it.
  EXPECT_EQ(gmtls::gmssl_get_enc_cert(conn.get(), ecdhe), nullptr);
  e = gmtls::ErrGetError();
  EXPECT_EQ(gmtls::ErrGetFunc(e), 641);
  EXPECT_STREQ(gmtls::ErrReasonString(e), "internal error");
  // No suite negotiated yet.
  EXPECT_EQ(gmtls::gmssl_get_enc_cert_pkey(conn.get()), nullptr);
}

TEST_F(SslLibTest, GeneratedSm2KeyIsOnTheSm2Curve) {
  EVP_PKEY* key = gmtls::gmssl_generate_sm2_key();
  ASSERT_NE(key, nullptr);
  char group[32] = {};
  size_t len = 0;
  EXPECT_EQ(EVP_PKEY_get_group_name(key, group, sizeof group, &len), 1);
  EXPECT_STREQ(group, "SM2");
  // The generated key belongs to the caller, unlike the slot keys returned by gmssl_get_sign_pkey.
  EVP_PKEY_free(key);
}

TEST_F(SslLibTest, GmsslByVersionOrSm2Authentication) {
  auto gm = gmtls::Connection::New(gmtls::Context::New(gmtls::GMSSLv1_1_client_method()));
  auto tls = gmtls::Connection::New(gmtls::Context::New(gmtls::TLSv1_2_client_method()));
  // No handshake has run, so the answer here rests on the method the connection was made with.
  EXPECT_TRUE(gmtls::SSL_is_gmssl(gm.get()));
  EXPECT_FALSE(gmtls::SSL_is_gmssl(tls.get()));
  EXPECT_STREQ(gmtls::SSL_get_version(gm.get()), "GMSSLv1.1");
  EXPECT_EQ(gmtls::GMSSLv1_1_method()->option_mask, 0x200u);
}

TEST_F(SslLibTest, MethodsKeepTheirRoles) {
  gmtls_hs_pki::SocketPair pair;
  auto client_only = gmtls::Connection::New(gmtls::Context::New(gmtls::GMSSLv1_1_client_method()));
  // A real descriptor is set first, so that the refusal can't be put down to a missing one.
  client_only->SetFd(pair.fds[0]);
  EXPECT_EQ(client_only->Accept(), 0);
  auto server_only = gmtls::Connection::New(gmtls::Context::New(gmtls::GMSSLv1_1_server_method()));
  server_only->SetFd(pair.fds[1]);
  EXPECT_EQ(server_only->Connect(), 0);
}

TEST_F(SslLibTest, QtSuiteNotOfferedWithoutItsAlgorithms) {
  // In the default library context no provider has QTSM4-CBC and QTSM3.
  auto ctx = gmtls_hs_pki::Client(gmtls::TLSv1_2_client_method());
  // The list is accepted by name even though the algorithms can't be had; their absence shows only
  // in Connect.
  ASSERT_EQ(ctx->SetCipherList("QKN-SM2-QTSM4-QTSM3"), 1);
  gmtls_hs_pki::SocketPair pair;
  auto conn = gmtls::Connection::New(ctx);
  conn->SetFd(pair.fds[0]);
  EXPECT_EQ(conn->Connect(), 0);
  // Peeks at the newest entry, since failed steps before it may have queued others.
  EXPECT_EQ(gmtls::ErrGetReason(gmtls::ErrPeekLastError()), 181);  // no ciphers available
}

TEST_F(SslLibTest, CipherListKnowsOnlyTheMethodsSuites) {
  auto gm = gmtls::Context::New(gmtls::GMSSLv1_1_method());
  // No name in this list belongs to the method, so the call fails.
  EXPECT_EQ(gm->SetCipherList("QKN-SM2-SM4-SM3"), 0);
  // An unknown name is skipped as long as another one matches: "nothing" drops out and one suite
  // remains.
  EXPECT_EQ(gm->SetCipherList("nothing:ECDHE-SM4-SM3"), 1);
  // Fatal, because the next line indexes the first element.
  ASSERT_EQ(gm->cipher_ids().size(), 1u);
  EXPECT_EQ(gm->cipher_ids()[0], 0xE011);
}

}  // namespace gmtls_ssl_lib_test
