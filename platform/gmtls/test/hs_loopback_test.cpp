// Our client against our server over a socketpair, the server on a thread:
// full handshakes of both GMSSL suites and of the QKN suites, application
// data both ways, close_notify.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gmtls/ssl.h"
#include "hs_pki.h"
#include "qt_test_provider.h"

namespace gmtls_hs_loopback_test {

using gmtls_hs_pki::Pki;

// The QKN key both callbacks hand out: the same 48 bytes for one identity.
void KeyFor(const char* identity, unsigned char* key) {
  // Byte i is the identity's character at i modulo its length, plus i, cut to eight bits. For the
  // nine characters of "client-1b", byte 9 wraps round to 'c' and becomes 'c' + 9 = 'l'. The
  // identity must not be empty, because its length is the divisor.
  for (size_t i = 0; i < gmtls::kQknKeyLength; ++i) key[i] = static_cast<unsigned char>(identity[i % std::strlen(identity)] + i);
}

// Besides giving a key, this checks what the library hands a client callback: the server's
// identity, a 256-byte identity buffer and room for 48 key bytes. Any departure returns 0 instead
// of the key length, and the handshake the test expects does not come about.
int ClientKey(gmtls::Connection*, const char* server_identity, char* identity, size_t capacity, unsigned char* key,
              size_t key_capacity) {
  if (std::strcmp(server_identity, "server-7") != 0 || capacity != 256 || key_capacity != 48) return 0;
  // The identity buffer comes pre-filled; the client names itself anew.
  if (std::strcmp(identity, "client-1") != 0) return 0;
  // The nine characters and their NUL fit the 256 bytes checked above. The new name has to be in
  // place before the key is derived, since the server derives its key from the identity it
  // receives.
  std::strcpy(identity, "client-1b");
  KeyFor(identity, key);
  return 48;
}

// The two callbacks share no state: both sides reach the same 48 bytes because KeyFor depends on
// nothing but the identity, which arrives here as "client-1b".
int ServerKey(gmtls::Connection*, const char* client_identity, unsigned char* key, size_t key_capacity) {
  if (key_capacity != 48) return 0;
  KeyFor(client_identity, key);
  return 48;
}

// One row of the suite table. The suite name is used both as the cipher list of the two contexts
// and as the expected negotiated name, so it must be a single suite.
struct Case {
  const char* suite;
  bool gmssl;
  // Chooses what the server loads: the SM2 encryption and signing pairs, the RSA pair, or no
  // certificate at all for the AQKN suites.
  enum Server { kSm2Pairs, kRsa, kNone } server;
  bool qt = false;
  bool client_pairs = false;  // the client presents SM2 pairs (the server asks for them)
};

std::vector<Case> Cases() {
  return {
      {"ECC-SM4-SM3", true, Case::kSm2Pairs},
      // Authenticates the client too.
      {"ECDHE-SM4-SM3", true, Case::kSm2Pairs, false, true},
      {"QKN-RSA-AES256-SHA256", false, Case::kRsa},
      {"QKN-SM2-SM4-SM3", false, Case::kSm2Pairs},
      {"AQKN-AES256-SHA256", false, Case::kNone},
      {"AQKN-SM4-SM3", false, Case::kNone},
      {"PSK-SM4-SM3", false, Case::kSm2Pairs},
      // QTSM4-CBC and QTSM3 from the test stand-in provider.
      {"QKN-SM2-QTSM4-QTSM3", false, Case::kSm2Pairs, true},
  };
}

// GoogleTest takes only letters, digits and underscores in parameter names, so "ECC-SM4-SM3"
// becomes "ECC_SM4_SM3".
std::string Name(const testing::TestParamInfo<Case>& info) {
  std::string n = info.param.suite;
  for (char& c : n)
    if (c == '-') c = '_';
  return n;
}

class HsLoopbackTest : public testing::TestWithParam<Case> {
 protected:
  // The fatal assertion keeps the test body from running without its certificates. The PKI is
  // built by the first Get() in the program and shared by the later ones.
  void SetUp() override { ASSERT_TRUE(Pki::Get().ok()) << "openssl log: " << Pki::Get().log(); }

  // Returns null on any failed step, which the test body turns into a fatal failure before it
  // makes a connection.
  std::shared_ptr<gmtls::Context> ServerContext(const Case& c) {
    const gmtls::Method* m = c.gmssl ? gmtls::GMSSLv1_1_server_method() : gmtls::TLSv1_2_server_method();
    std::shared_ptr<gmtls::Context> ctx;
    if (c.server == Case::kSm2Pairs) {
      // The SM2 pairs are also loaded under the TLS 1.2 method, for suites such as
      // "QKN-SM2-SM4-SM3".
      ctx = gmtls_hs_pki::GmsslServer(m);
    } else {
      ctx = gmtls::Context::New(m);
      if (c.server == Case::kRsa &&
          (ctx->UseCertificateFile(Pki::Get().Path("rsa.crt")) != 1 ||
           ctx->UsePrivateKeyFile(Pki::Get().Path("rsa.key")) != 1))
        return nullptr;
    }
    // The null check comes first because GmsslServer gives null when a certificate or key does not
    // load.
    if (ctx == nullptr || ctx->SetCipherList(c.suite) != 1) return nullptr;
    // The client's pairs are issued by this CA, so the server needs it to verify them.
    if (c.client_pairs && ctx->LoadVerifyFile(Pki::Get().Path("ca.crt")) != 1) return nullptr;
    if (c.qt) ctx->SetLibCtx(gmtls_qt_test_provider::QtLibCtx());
    // Each suite outside GMSSL in the table gets an identity and a key callback, "PSK-SM4-SM3"
    // included.
    if (!c.gmssl) {
      if (gmtls::SSL_CTX_use_qt_identity(ctx.get(), "server-7") != 1) return nullptr;
      gmtls::SSL_CTX_set_qt_server_callback(ctx.get(), ServerKey);
    }
    return ctx;
  }

  std::shared_ptr<gmtls::Context> ClientContext(const Case& c) {
    auto ctx = gmtls_hs_pki::Client(c.gmssl ? gmtls::GMSSLv1_1_client_method() : gmtls::TLSv1_2_client_method());
    if (ctx == nullptr || ctx->SetCipherList(c.suite) != 1) return nullptr;
    if (c.client_pairs &&
        !gmtls_hs_pki::UsePairs(ctx.get(), "client_enc", "client_sign", "client_enc", "client_sign"))
      return nullptr;
    if (c.qt) ctx->SetLibCtx(gmtls_qt_test_provider::QtLibCtx());
    if (!c.gmssl) {
      // This is the name ClientKey expects to find pre-filled in its identity buffer before it
      // replaces it.
      if (gmtls::SSL_CTX_use_qt_identity(ctx.get(), "client-1") != 1) return nullptr;
      gmtls::SSL_CTX_set_qt_client_callback(ctx.get(), ClientKey);
    }
    return ctx;
  }
};

TEST_P(HsLoopbackTest, HandshakeDataBothWaysAndClose) {
  const Case& c = GetParam();
  auto server_ctx = ServerContext(c);
  auto client_ctx = ClientContext(c);
  ASSERT_NE(server_ctx, nullptr);
  ASSERT_NE(client_ctx, nullptr);
  auto server = gmtls::Connection::New(server_ctx);
  auto client = gmtls::Connection::New(client_ctx);
  // Matches the DNS name that the PKI writes into the subjectAltName of its leaf certificates.
  client->SetHostName("gm.test");
  gmtls_hs_pki::SocketPair pair;
  const auto r = gmtls_hs_pki::RunHandshake(client.get(), server.get(), &pair);
  ASSERT_EQ(r.client, 1) << r.Describe();
  ASSERT_EQ(r.server, 1) << r.Describe();

  ASSERT_NE(client->current_cipher(), nullptr);
  EXPECT_STREQ(client->current_cipher()->name, c.suite);
  EXPECT_STREQ(server->current_cipher()->name, c.suite);
  EXPECT_STREQ(gmtls::SSL_get_version(client.get()), c.gmssl ? "GMSSLv1.1" : "TLSv1.2");
  // The expected value is not just the protocol version: "QKN-SM2-SM4-SM3" runs over TLS 1.2 and
  // still gives true because of the SM2 pairs, while "QKN-RSA-AES256-SHA256" gives false.
  EXPECT_EQ(gmtls::SSL_is_gmssl(client.get()), c.gmssl || c.server == Case::kSm2Pairs);
  if (!c.gmssl) {
    EXPECT_EQ(client->session().peer_qt_identity, "server-7");
    // The server must record the name the callback chose, not the configured "client-1".
    EXPECT_EQ(server->session().peer_qt_identity, "client-1b");
  }
  if (c.gmssl) {
    // The client took the signing certificate first, the encryption one second.
    ASSERT_GE(client->session().peer_chain.size(), 2u);
    // The size assertion above makes index 1 valid. The session keeps ownership of the
    // certificate, so it is not freed here.
    X509* enc = client->session().peer_chain[1];
    EXPECT_EQ(X509_cmp(enc, server->certs().slots[gmtls::SSL_PKEY_SM2_ENC].cert), 0);
  }
  // And the server the client's, when it asked.
  EXPECT_EQ(server->session().peer_chain.size(), c.client_pairs ? 3u : 0u);  // with the CA

  // Echo: the server returns what it reads until close_notify, then closes.
  std::thread echo([&] {
    // Smaller than the 16384-byte message, which therefore takes at least three reads and comes
    // back in as many writes.
    std::vector<unsigned char> buf(7000);
    for (;;) {
      const long n = server->Read(buf.data(), buf.size());
      if (n <= 0) break;
      if (server->Write(buf.data(), static_cast<size_t>(n)) != n) break;
    }
    server->Shutdown();
  });
  // One byte, one full TLS record, and 102400 bytes, which need at least seven records: six of
  // 16384 and one of 4096.
  for (size_t size : {size_t{1}, size_t{16384}, size_t{100 * 1024}}) {
    std::vector<unsigned char> out(size), in(size);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<unsigned char>(i * 31 + size);
    ASSERT_EQ(client->Write(out.data(), size), static_cast<long>(size));
    size_t got = 0;
    // A read may return less than asked for, so the answer is gathered until its full size is
    // there.
    while (got < size) {
      const long n = client->Read(in.data() + got, size - got);
      ASSERT_GT(n, 0) << "after " << got << " of " << size;
      got += static_cast<size_t>(n);
    }
    EXPECT_EQ(in, out) << size;
  }
  // Closing the client's sending direction ends the echo loop, yet the client can still read the
  // server's answer to it.
  EXPECT_EQ(client->Shutdown(), 1);
  unsigned char rest = 0;
  EXPECT_EQ(client->Read(&rest, 1), 0);  // the server's close_notify
  // The thread uses `server` by reference and must end before the locals are destroyed.
  echo.join();
  // Once its own close_notify is out, the client may not send any more data.
  EXPECT_EQ(client->Write(&rest, 1), -1);
}

INSTANTIATE_TEST_SUITE_P(Suites, HsLoopbackTest, testing::ValuesIn(Cases()), Name);

// Without cipher lists both sides offer the default suites and the server
// takes "ECC-SM4-SM3", which needs no client certificates.
TEST(HsDefaultsTest, DefaultSuitesTakeEccWithoutClientCertificates) {
  ASSERT_TRUE(Pki::Get().ok()) << "openssl log: " << Pki::Get().log();
  auto server_ctx = gmtls_hs_pki::GmsslServer();
  auto client_ctx = gmtls_hs_pki::Client();
  ASSERT_TRUE(server_ctx && client_ctx);
  auto server = gmtls::Connection::New(server_ctx);
  auto client = gmtls::Connection::New(client_ctx);
  gmtls_hs_pki::SocketPair pair;
  const auto r = gmtls_hs_pki::RunHandshake(client.get(), server.get(), &pair);
  ASSERT_EQ(r.client, 1) << r.Describe();
  ASSERT_EQ(r.server, 1) << r.Describe();
  EXPECT_STREQ(client->current_cipher()->name, "ECC-SM4-SM3");
}

}  // namespace gmtls_hs_loopback_test
