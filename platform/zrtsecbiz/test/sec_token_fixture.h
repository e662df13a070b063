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
#include "zurtest/temp_dir.h"

namespace zrtsec_test {

struct SecLogLine {
  int32_t level;
  std::string text;
};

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
  void ClearLogs() { logs_.clear(); }

  // One of three test pairs (0, 1, 2), made with the openssl tool.
  static const SecTestPair& Pair(int index);

  std::vector<SecLogLine> logs_;
  std::vector<SecLogLine> start_logs_;  // the lines of the last start

 private:
  static void Sink(void* context, int32_t level, const char* text);
  zurtest::TempDir temp_{"zrtsecbiz"};
};

// File helpers of the tests.
std::string ReadAll(const std::string& path);
bool WriteAll(const std::string& path, const std::string& data);
int FileMode(const std::string& path);  // permission bits, -1 when missing
bool RunOpenssl(const std::vector<std::string>& args, const std::string& logDir);

}  // namespace zrtsec_test
