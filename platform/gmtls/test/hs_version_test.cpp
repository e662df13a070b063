// The version a handshake speaks: fixed and flexible methods on both sides,
// the protocol settings ("MinProtocol", "MaxProtocol", "Protocol", option
// bit 0x200) on contexts and on connections, and the refusals by version
// with their alert. Both sides offer a GMSSL suite ("ECC-SM4-SM3") and a
// TLS 1.2 one ("AQKN-SM4-SM3"), so the suite tells the version as well.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gmtls/errors.h"
#include "gmtls/protocol_conf.h"
#include "gmtls/ssl.h"
#include "hs_glue.h"
#include "hs_pki.h"

namespace gmtls_hs_version_test {

using gmtls_hs_pki::Pki;

// Runs one handshake for each row of a table and checks how it ends. Cases() builds the rows; the
// parameterised test turns a row into two contexts, two connections and a socket pair and lets the
// two sides talk. A row's settings go either to a context before its connection is made or to the
// connection before the handshake, so both places of configuration are covered. A row with a
// nonzero version must succeed on both sides with that version, while a row with version 0 hands
// its expected failure to ExpectRefusal.
enum class M { kGmssl, kTls12, kFlexible };
// Where a side's settings are applied: on the context before the connection is created from it, or
// on the connection's own protocol() afterwards.
enum class Where { kContext, kConnection };

// The switch has no default, so a compiler that checks enum switches can point out a new value of
// M without a case. kFlexible breaks out to the return at the end.
const gmtls::Method* MethodOf(M m, bool server) {
  switch (m) {
    case M::kGmssl:
      return server ? gmtls::GMSSLv1_1_server_method() : gmtls::GMSSLv1_1_client_method();
    case M::kTls12:
      return server ? gmtls::TLSv1_2_server_method() : gmtls::TLSv1_2_client_method();
    case M::kFlexible:
      break;
  }
  return server ? gmtls::TLS_server_method() : gmtls::TLS_client_method();
}

// A setting: a configuration command with its value, or (cmd "options") the
// option bits set directly.
using Setting = std::pair<std::string, std::string>;

// Applies the settings in the order given. ASSERT_EQ needs a function returning void, and a
// failure returns from Apply alone, not from the test that called it.
void Apply(gmtls::ProtocolConf* conf, const std::vector<Setting>& settings) {
  for (const Setting& s : settings) {
    if (s.first == "options") {
      // Base 0 makes stoull follow the prefix, so "0x200" is read as 512. The bits are OR-ed in,
      // which leaves those already set in place.
      conf->options |= std::stoull(s.second, nullptr, 0);
    } else {
      ASSERT_EQ(gmtls::ProtocolConfCmd(conf, s.first.c_str(), s.second.c_str()), 2) << s.first << " " << s.second;
    }
  }
}

// The defaults let a row name the method alone: {M::kGmssl} is a side without settings.
struct Side {
  M method;
  std::vector<Setting> settings = {};
  Where where = Where::kContext;
};

using gmtls_hs_pki::Refusal;

// The rows fill these fields by position, so a field inserted in the middle would shift the values
// of the rows. The name also becomes part of the test's name.
struct Case {
  const char* name;
  Side client;
  Side server;
  bool server_sm2 = true;  // the server holds both SM2 pairs
  int version = 0;         // the version both sides speak, or 0 with `refusal`
  Refusal refusal = {};
};

// gtest finds this by argument-dependent lookup and prints the row's name in its messages instead
// of the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr int kGm = gmtls::GMSSL1_1_VERSION;
constexpr int kTls = gmtls::kVersionTls1_2;
constexpr int kHello = gmtls::hs::func::kProcessClientHello;

// Many rows differ from an earlier one in a single point, so a failing row points at what broke:
// two flexible sides expect kGm when the server holds the SM2 pairs, and kTls when only that flag
// is turned to false.
std::vector<Case> Cases() {
  using gmtls::hs::HS_R_NO_SHARED_CIPHER;
  using gmtls::hs::HS_R_UNSUPPORTED_PROTOCOL;
  using gmtls::hs::HS_R_WRONG_SSL_VERSION;
  // Shared by the rows that take GMSSL away from one side; between two flexible sides, TLS 1.2 is
  // then the version expected.
  const Setting no_gm{"Protocol", "-GMSSLv1"};
  return {
      // Fixed methods on both sides.
      {"GmsslToGmssl", {M::kGmssl}, {M::kGmssl}, true, kGm},
      {"Tls12ToTls12", {M::kTls12}, {M::kTls12}, true, kTls},
      {"GmsslToTls12", {M::kGmssl}, {M::kTls12}, true, 0, {true, kHello, HS_R_WRONG_SSL_VERSION, 70}},
      // A TLS 1.2 hello allows every lower version: the GMSSL server answers
      // 0x0101, but the client offered no suite for it.
      {"Tls12ToGmssl", {M::kTls12}, {M::kGmssl}, true, 0, {true, kHello, HS_R_NO_SHARED_CIPHER, 40}},
      // Flexible servers.
      {"GmsslToFlexible", {M::kGmssl}, {M::kFlexible}, true, kGm},
      {"Tls12ToFlexible", {M::kTls12}, {M::kFlexible}, true, kTls},
      {"FlexibleToFlexibleTakesGmssl", {M::kFlexible}, {M::kFlexible}, true, kGm},
      {"FlexibleToFlexibleWithoutSm2PairsTakesTls12", {M::kFlexible}, {M::kFlexible}, false, kTls},
      // Flexible clients to fixed servers.
      {"FlexibleToGmssl", {M::kFlexible}, {M::kGmssl}, true, kGm},
      {"FlexibleToTls12", {M::kFlexible}, {M::kTls12}, true, kTls},
      // The settings, each against the case above it turns.
      {"ClientWithoutGmssl", {M::kFlexible, {no_gm}}, {M::kFlexible}, true, kTls},
      {"ClientConnectionWithoutGmssl", {M::kFlexible, {no_gm}, Where::kConnection}, {M::kFlexible}, true, kTls},
      {"ClientOptionBit0x200", {M::kFlexible, {{"options", "0x200"}}, Where::kConnection}, {M::kFlexible}, true, kTls},
      {"ClientMinTls12", {M::kFlexible, {{"MinProtocol", "TLSv1.2"}}}, {M::kFlexible}, true, kTls},
      {"ClientMaxGmssl", {M::kFlexible, {{"MaxProtocol", "GMSSLv1"}}}, {M::kTls12}, true, 0,
       {true, kHello, HS_R_WRONG_SSL_VERSION, 70}},
      {"ServerWithoutGmssl", {M::kFlexible}, {M::kFlexible, {no_gm}}, true, kTls},
      {"ServerConnectionWithoutGmssl", {M::kFlexible}, {M::kFlexible, {no_gm}, Where::kConnection}, true, kTls},
      {"ServerMinTls12", {M::kFlexible}, {M::kFlexible, {{"MinProtocol", "TLSv1.2"}}}, true, kTls},
      {"ServerMinTls12RefusesAGmsslClient", {M::kGmssl}, {M::kFlexible, {{"MinProtocol", "TLSv1.2"}}}, true, 0,
       {true, kHello, HS_R_UNSUPPORTED_PROTOCOL, 70}},
      {"ServerMaxGmsslAnswersATls12ClientWithGmssl", {M::kTls12}, {M::kFlexible, {{"MaxProtocol", "GMSSLv1"}}}, true,
       0, {true, kHello, HS_R_NO_SHARED_CIPHER, 40}},
      {"ServerWithoutTls12", {M::kTls12}, {M::kFlexible, {{"Protocol", "-TLSv1.2"}}}, true, 0,
       {true, kHello, HS_R_NO_SHARED_CIPHER, 40}},
      // Fixed methods follow the settings too.
      {"FixedGmsslClientWithoutGmssl", {M::kGmssl, {no_gm}}, {M::kGmssl}, true, 0,
       {false, gmtls::hs::func::kConstructClientHello, gmtls::hs::HS_R_NO_PROTOCOLS_AVAILABLE, -1}},
      {"FixedGmsslServerWithoutGmssl", {M::kGmssl}, {M::kGmssl, {no_gm}}, true, 0,
       {true, kHello, HS_R_UNSUPPORTED_PROTOCOL, 70}},
      {"FixedTls12ServerWithMaxGmssl", {M::kTls12}, {M::kTls12, {{"MaxProtocol", "GMSSLv1"}}}, true, 0,
       {true, kHello, gmtls::hs::HS_R_VERSION_TOO_HIGH, 70}},
      {"FlexibleClientAllowingNothing", {M::kFlexible, {{"Protocol", "-GMSSLv1 -TLSv1.2"}}}, {M::kFlexible}, true, 0,
       {false, gmtls::hs::func::kConstructClientHello, gmtls::hs::HS_R_NO_PROTOCOLS_AVAILABLE, -1}},
  };
}

class HsVersionTest : public testing::TestWithParam<Case> {
 protected:
  // A fatal failure in SetUp keeps gtest from running the test body, so no handshake is tried
  // without the test certificates.
  void SetUp() override { ASSERT_TRUE(Pki::Get().ok()) << "openssl log: " << Pki::Get().log(); }
};

TEST_P(HsVersionTest, VersionChosenOrRefusedWithItsAlert) {
  const Case& c = GetParam();
  const Pki& pki = Pki::Get();
  auto client_ctx = gmtls::Context::New(MethodOf(c.client.method, false));
  ASSERT_EQ(client_ctx->LoadVerifyFile(pki.Path("ca.crt")), 1);
  // With server_sm2 false the server is a bare context. The suite list below still names
  // ECC-SM4-SM3, so it is the lack of the pairs that has to steer the choice to TLS 1.2.
  auto server_ctx = c.server_sm2 ? gmtls_hs_pki::GmsslServer(MethodOf(c.server.method, true))
                                 : gmtls::Context::New(MethodOf(c.server.method, true));
  ASSERT_NE(server_ctx, nullptr);
  // Both contexts get the same suite list and the same two key callbacks, whichever role they
  // play; only the identity differs. What varies between rows is then the methods, the settings
  // and the server's SM2 pairs.
  for (auto* ctx : {client_ctx.get(), server_ctx.get()}) {
    ASSERT_EQ(ctx->SetCipherList("ECC-SM4-SM3:AQKN-SM4-SM3"), 1);
    ASSERT_EQ(gmtls::SSL_CTX_use_qt_identity(ctx, ctx == client_ctx.get() ? "client" : "server"), 1);
    gmtls::SSL_CTX_set_qt_client_callback(ctx, gmtls_hs_pki::FixedClientKey);
    gmtls::SSL_CTX_set_qt_server_callback(ctx, gmtls_hs_pki::FixedServerKey);
  }
  // These have to come before Connection::New, so that the connection takes them from its context.
  if (c.client.where == Where::kContext) Apply(&client_ctx->protocol(), c.client.settings);
  if (c.server.where == Where::kContext) Apply(&server_ctx->protocol(), c.server.settings);
  auto client = gmtls::Connection::New(client_ctx);
  auto server = gmtls::Connection::New(server_ctx);
  // These come after creation and have to take effect on the connection although its context was
  // never given them.
  if (c.client.where == Where::kConnection) Apply(&client->protocol(), c.client.settings);
  if (c.server.where == Where::kConnection) Apply(&server->protocol(), c.server.settings);

  gmtls_hs_pki::SocketPair pair;
  const auto r = gmtls_hs_pki::RunHandshake(client.get(), server.get(), &pair);
  // The results are asserted first, because version and suite are only worth comparing after a
  // completed handshake.
  if (c.version != 0) {
    ASSERT_EQ(r.client, 1) << r.Describe();
    ASSERT_EQ(r.server, 1) << r.Describe();
    EXPECT_EQ(client->version(), c.version);
    EXPECT_EQ(server->version(), c.version);
    EXPECT_STREQ(gmtls::SSL_get_version(client.get()), c.version == kGm ? "GMSSLv1.1" : "TLSv1.2");
    // A null cipher has to end the test here, since the next line reads its name.
    ASSERT_NE(client->current_cipher(), nullptr);
    EXPECT_STREQ(client->current_cipher()->name, c.version == kGm ? "ECC-SM4-SM3" : "AQKN-SM4-SM3");
    EXPECT_EQ(gmtls::SSL_is_gmssl(server.get()), c.version == kGm);
    // Keeps a successful row away from ExpectRefusal, as its refusal is just the empty default.
    return;
  }
  gmtls_hs_pki::ExpectRefusal(r, c.refusal);
}

// The row's name ends the test's name, as in
// Matrix/HsVersionTest.VersionChosenOrRefusedWithItsAlert/GmsslToGmssl. gtest wants these names
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Matrix, HsVersionTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace gmtls_hs_version_test
