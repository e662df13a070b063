#pragma once
// Shared test support of the security library: a fixture that puts the
// process-wide library state back to its start around every test, starts
// the library with a capturing log sink and deployment settings (PINs, a
// software-token directory and a password-file key in a fresh temporary
// directory), and makes key pairs and certificates with the openssl tool.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sec_internal.h"
#include "sec_test_support.h"
#include "zurtest/temp_dir.h"

namespace zrtsec_test {

using sectest::LogLine;

// An RSA-2048 key and its self-signed certificate, made once per program.
struct SecTestPair {
  std::vector<uint8_t> key_der;   // PKCS#8 DER
  std::vector<uint8_t> cert_der;
  std::string cert_pem;
  std::string key_file;           // PEM (clear)
};

class SecLibTest : public ::testing::Test {
 protected:
  static constexpr const char* kUserPin = "Usr-PIN-4711";
  static constexpr const char* kAdminPin = "Adm-PIN-0815";
  static constexpr const char* kAuthKey = "0123456789abcdef";

  void SetUp() override;
  void TearDown() override;
  // Back to a fresh library: reset, the test settings, start with the sink.
  void Restart();

  const std::string& dir() const { return temp_.path(); }
  std::string TokenDir() const { return dir() + "/softkey"; }
  // The settings SetUp installs (PINs, token directory, password-file key).
  TSecDeploymentSettings Settings() const;
  // Installs other settings (rebuilding the key settings).
  void UseSettings(const TSecDeploymentSettings& settings);

  // Manufacturing initialisation of the test token, then the open of the
  // "zrtsecsoftskf" driver on its directory.
  int32_t InitAndOpenToken();

  bool Logged(const std::string& part) const;
  size_t CountLogged(const std::string& part) const;
  std::vector<std::string> Lines() const;
  // Every line captured so far, one per line (for failure messages).
  std::string AllLines() const;
  void ClearLogs() { log_.Clear(); }

  // One of three test pairs (0, 1, 2), made with the openssl tool.
  static const SecTestPair& Pair(int index);

  sectest::LogRecorder log_;
  const std::vector<LogLine>& logs_ = log_.lines();
  std::vector<LogLine> start_logs_;  // the lines of the last start

 private:
  static void Sink(void* context, int32_t level, const char* text);
  zurtest::TempDir temp_{"zrtsecbiz"};
};

using sectest::FileMode;
using sectest::Openssl;
using sectest::ReadFileText;
using sectest::WriteFileText;

}  // namespace zrtsec_test
