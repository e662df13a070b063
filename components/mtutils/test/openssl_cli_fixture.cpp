#include "openssl_cli_fixture.h"

#include <cstdlib>
#include <cstring>

#include "zurtest/run_program.h"

bool OpensslCliTest::OpensslAvailable() {
  static const bool available = zurtest::RunProgram({"openssl", "version"}, "/dev/null").ok();
  return available;
}

void OpensslCliTest::SetUp() {
  TempDirTest::SetUp();
  if (!OpensslAvailable()) FAIL() << "the openssl tool is not installed (tools/install-deps.sh installs it)";
}

bool OpensslCliTest::Openssl(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"openssl"};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string log = Path("openssl.log");
  const bool ok = zurtest::RunProgram(argv, log).ok();
  if (!ok) ADD_FAILURE() << "openssl failed: " << ReadFile("openssl.log");
  return ok;
}

std::string OpensslCliTest::WriteBytes(const std::string& name, const std::vector<unsigned char>& bytes) const {
  return WriteFile(name, std::string(bytes.begin(), bytes.end()));
}

std::vector<unsigned char> OpensslCliTest::ReadBytes(const std::string& name) const {
  const std::string all = ReadFile(name);
  return std::vector<unsigned char>(all.begin(), all.end());
}

std::string ToHexText(const unsigned char* bytes, size_t length) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}
