// wss: the server's certificate is checked (chain, dates, host) against the
// configured CA file, or the system's trusted certificates without one.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "wss_fixture.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"
#include "zurtest/test_ca.h"

namespace {

using zurtest::FaultCerts;
using wsstest::Loopback;
using wsstest::RecordingClient;
using wsstest::ServerEvents;

enum class Cert { kTestCa, kGood, kOtherHost, kExpired };
enum class Trust { kTestCa, kFaultCa, kSystem };

struct TlsCase {
  const char* name;
  Cert cert;
  Trust trust;
  int flags;  // connect flags the caller asks for
  bool connects;
};

class WssTlsTest : public ::testing::TestWithParam<TlsCase> {};

TEST_P(WssTlsTest, ConnectsOnlyToAVerifiedServer) {
  const TlsCase& c = GetParam();
  const zurtest::TestCa& testCa = zurtest::TestCa::Get();
  const FaultCerts& faults = FaultCerts::Get();
  ASSERT_TRUE(testCa.ok());
  ASSERT_TRUE(faults.ok()) << faults.error();

  std::string cert;
  std::string key = faults.key_file();
  switch (c.cert) {
    case Cert::kTestCa:
      cert = testCa.cert_file();
      key = testCa.key_file();
      break;
    case Cert::kGood:
      cert = faults.good_cert();
      break;
    case Cert::kOtherHost:
      cert = faults.wrong_host_cert();
      break;
    case Cert::kExpired:
      cert = faults.expired_cert();
      break;
  }
  std::string ca;
  if (c.trust == Trust::kTestCa) ca = testCa.ca_file();
  if (c.trust == Trust::kFaultCa) ca = faults.ca_file();

  Loopback loop(cert, key, ca);
  ASSERT_TRUE(loop.ok());
  RecordingClient client;
  ASSERT_TRUE(client.connect(loop.client_context(), loop.Url("wss"), "", nullptr, c.flags));
  if (c.connects) {
    ASSERT_TRUE(client.events.WaitForEvent("up"));
    client.writeData("over tls", 8);
    EXPECT_TRUE(client.events.WaitForEvent("text:over tls"));
  } else {
    ASSERT_TRUE(client.events.WaitForEvent("err:*"));
    EXPECT_FALSE(client.getConnectErr().empty());
    EXPECT_EQ(client.events.Count("up"), 0u);
    EXPECT_EQ(ServerEvents().Count("srv-up*"), 0u);
  }
}

// Bits 1-4 of the connect flags are the library's switches that would
// accept a self-signed, expired or other-host certificate.
constexpr int kRelaxingFlags = (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4);

INSTANTIATE_TEST_SUITE_P(
    Certificates, WssTlsTest,
    ::testing::Values(TlsCase{"test_ca_certificate", Cert::kTestCa, Trust::kTestCa, 0, true},
                      TlsCase{"own_ca_certificate", Cert::kGood, Trust::kFaultCa, 0, true},
                      TlsCase{"wrong_ca", Cert::kTestCa, Trust::kFaultCa, 0, false},
                      TlsCase{"no_ca_file_uses_system_store", Cert::kTestCa, Trust::kSystem, 0, false},
                      TlsCase{"other_host", Cert::kOtherHost, Trust::kFaultCa, 0, false},
                      TlsCase{"expired", Cert::kExpired, Trust::kFaultCa, 0, false},
                      TlsCase{"other_host_with_relaxing_flags", Cert::kOtherHost, Trust::kFaultCa, kRelaxingFlags,
                              false},
                      TlsCase{"expired_with_relaxing_flags", Cert::kExpired, Trust::kFaultCa, kRelaxingFlags, false},
                      TlsCase{"wrong_ca_with_relaxing_flags", Cert::kTestCa, Trust::kFaultCa, kRelaxingFlags,
                              false}),
    [](const ::testing::TestParamInfo<TlsCase>& info) { return info.param.name; });

}  // namespace

namespace {

// Registrar mode runs an IPv4 and an IPv6 server with TLS side by side.
TEST(WssTlsSideBySideTest, TwoTlsServersAndTheirClientsAtOnce) {
  const zurtest::TestCa& ca = zurtest::TestCa::Get();
  ASSERT_TRUE(ca.ok());
  Loopback first(ca.cert_file(), ca.key_file(), ca.ca_file());
  Loopback second(ca.cert_file(), ca.key_file(), ca.ca_file());
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(second.ok());
  RecordingClient a;
  RecordingClient b;
  ASSERT_TRUE(a.connect(first.client_context(), first.Url("wss"), ""));
  ASSERT_TRUE(b.connect(second.client_context(), second.Url("wss"), ""));
  EXPECT_TRUE(a.events.WaitForEvent("up"));
  EXPECT_TRUE(b.events.WaitForEvent("up"));
}

}  // namespace

namespace wss_tls_test_lazy_trust {

using wsstest::Loopback;
using wsstest::RecordingClient;

// Without a CA file the system's bundle is read at the first connection,
// not when the context is made: a bundle that appears after the context (a
// test CA written to SSL_CERT_FILE) is the one the connection trusts; the
// context made while no bundle was there still connects.
TEST(WssTlsSystemTrustTest, TheBundleIsReadAtTheFirstConnectionNotAtTheContext) {
  const zurtest::TestCa& testCa = zurtest::TestCa::Get();
  ASSERT_TRUE(testCa.ok());
  zurtest::TempDir dir("wss_trust");
  ASSERT_FALSE(dir.path().empty());
  const std::string bundle = dir.path() + "/bundle.pem";
  const std::string hashed = dir.path() + "/certs";
  ASSERT_TRUE(std::filesystem::create_directory(hashed));
  zurtest::ScopedEnv env({{"SSL_CERT_FILE", bundle}, {"SSL_CERT_DIR", hashed}});

  Loopback loop(testCa.cert_file(), testCa.key_file(), "");
  ASSERT_TRUE(loop.ok());
  std::filesystem::copy_file(testCa.ca_file(), bundle);

  RecordingClient client;
  ASSERT_TRUE(client.connect(loop.client_context(), loop.Url("wss"), ""));
  ASSERT_TRUE(client.events.WaitForEvent("up")) << client.getConnectErr();
  client.writeData("trusted late", 12);
  EXPECT_TRUE(client.events.WaitForEvent("text:trusted late"));
}

}  // namespace wss_tls_test_lazy_trust
