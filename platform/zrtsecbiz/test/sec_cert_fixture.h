#pragma once
// Test support of the certificate and key-pair tests: certificates and keys
// made once per program with the openssl tool, and a fixture that starts
// every test from a fresh library state in file mode, with the configured
// files in a temporary directory and the library's log lines captured.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sec_internal.h"
#include "sec_test_support.h"
#include "zurtest/temp_dir.h"

namespace sectest {

// Files of the kit (in its directory):
//   ca.pem, ca.key          an RSA-2048 CA (UTCTime validity)
//   rsa.key, rsa.pem        an RSA-2048 device key (clear PKCS#8) and its v3 certificate (serial 1234ABCD)
//   rsa.der, rsa.b64        the certificate as DER and as the PEM body without its BEGIN and END lines
//   rsa.p12                 certificate and key, password kP12Password
//   rsa_enc.key             the key as PKCS#8 under AES-256-CBC, password kKeyPassword
//   rsa_key.der             the key as clear PKCS#8 DER
//   sm2.key, sm2.pem        an SM2 device key and its v1 certificate
//   sm2.p12                 the SM2 pair, password kP12Password
//   other.key, other.pem    an RSA pair that matches neither of the above
inline constexpr const char kP12Password[] = "p12-secret";
inline constexpr const char kKeyPassword[] = "key-secret";

class CertKit {
 public:
  // Made on first use; the calling test fails when it could not be made.
  static const CertKit& Get();
  bool ok() const { return error_.empty(); }
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
  // A file's bytes ("" when missing).
  std::string Read(const std::string& name) const { return ReadFileText(Path(name)); }

 private:
  CertKit();
  zurtest::TempDir dir_{"seccertkit"};
  std::string error_;
};

// Every test: a reset library in file mode, key zone 1, the configured
// files under dir() ("key.pem", "cert.pem"), the private-key password
// "cfg-secret" unless a test changes it.
class SecCertFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Dir() const { return dir_.path(); }
  std::string KeyFile() const { return Dir() + "/key.pem"; }
  std::string CertFile() const { return Dir() + "/cert.pem"; }
  // Installs config_ as the current configuration.
  void ApplyConfig();
  // Sets the configured private-key password and applies the configuration.
  void SetPassword(const std::string& password);
  // Puts a kit file (or bytes) in place of the configured key or cert file.
  void InstallKey(const std::string& kitName);
  void InstallCert(const std::string& kitName);

  // True when an error line containing `text` was logged (and marks it
  // expected); the teardown fails on error lines nobody asked about.
  bool LoggedError(const std::string& text);
  bool Logged(int32_t level, const std::string& text) const;
  std::string Logs() const;

 public:
  // The key of a PEM text read with a password (null when it cannot).
  static EVP_PKEY* ReadKey(const std::string& pem, const std::string& password);

 protected:
  static const uint8_t* U8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
  static int32_t Len(const std::string& s) { return static_cast<int32_t>(s.size()); }

  const CertKit& kit_ = CertKit::Get();
  zurtest::TempDir dir_{"seccert"};
  TSecCertConfig config_{};
  LogRecorder logs_;
  std::vector<bool> expected_;  // per line of logs_: not an error line, or one a test asked about

 private:
  static void Sink(void* context, int32_t level, const char* text);
};

}  // namespace sectest
