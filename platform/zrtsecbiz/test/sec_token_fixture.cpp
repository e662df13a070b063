#include "sec_token_fixture.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "zurtest/run_program.h"

namespace zrtsec_test {

using namespace zrtsec_internal;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteAll(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
  return static_cast<bool>(out);
}

int FileMode(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

bool RunOpenssl(const std::vector<std::string>& args, const std::string& logDir) {
  std::vector<std::string> argv = {"openssl"};
  argv.insert(argv.end(), args.begin(), args.end());
  return zurtest::RunProgram(argv, logDir + "/openssl.log").ok();
}

void SecLibTest::Sink(void* context, int32_t level, const char* text) {
  static_cast<SecLibTest*>(context)->logs_.push_back({level, text});
}

TSecDeploymentSettings SecLibTest::Settings() const {
  TSecDeploymentSettings s{};
  SecCopy(s.admin_pin, kAdminPin);
  SecCopy(s.user_pin, kUserPin);
  SecCopy(s.softkey_dir, TokenDir().c_str());
  for (size_t i = 0; i < sizeof s.pwd_file_key; ++i) s.pwd_file_key[i] = static_cast<uint8_t>(0xA0 + i);
  s.pwd_file_key_set = 1;
  return s;
}

void SecLibTest::UseSettings(const TSecDeploymentSettings& settings) { ZrtSecSetDeploymentSettings(&settings); }

void SecLibTest::SetUp() {
  ASSERT_FALSE(dir().empty());
  Restart();
}

void SecLibTest::Restart() {
  SecResetStateForTests();
  SecSettingsResetForTests();
  const TSecDeploymentSettings settings = Settings();
  ZrtSecSetDeploymentSettings(&settings);
  ASSERT_EQ(ZrtSecBizInit(this, &Sink), 0);
  start_logs_ = logs_;
  ClearLogs();
}

void SecLibTest::TearDown() {
  (void)ZrtSecBizFinish();
  SecResetStateForTests();
  SecSettingsResetForTests();
}

int32_t SecLibTest::InitAndOpenToken() {
  const int32_t rc = ZrtSecInitSecureKey(kAuthKey, 1, 0);
  if (rc != 0) return rc;
  return ZrtSecOpenSecureKeyEx("zrtsecsoftskf", TokenDir().c_str());
}

bool SecLibTest::Logged(const std::string& part) const { return CountLogged(part) > 0; }

size_t SecLibTest::CountLogged(const std::string& part) const {
  size_t n = 0;
  for (const SecLogLine& line : logs_) n += line.text.find(part) != std::string::npos ? 1 : 0;
  return n;
}

std::vector<std::string> SecLibTest::Lines() const {
  std::vector<std::string> lines;
  for (const SecLogLine& line : logs_) lines.push_back(line.text);
  return lines;
}

std::string SecLibTest::AllLines() const {
  std::string all;
  for (const SecLogLine& line : logs_) all += std::to_string(line.level) + " " + line.text + "\n";
  return all;
}

const SecTestPair& SecLibTest::Pair(int index) {
  struct Pairs {
    zurtest::TempDir dir{"zrtsecpairs"};
    SecTestPair pairs[3];
    bool ok = true;
  };
  static Pairs made;
  static const bool once = [] {
    for (int i = 0; i < 3; ++i) {
      const std::string base = made.dir.path() + "/pair" + std::to_string(i);
      const bool ok =
          RunOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", base + ".key", "-out",
                      base + ".pem", "-subj", "/CN=zrtsec test " + std::to_string(i), "-days", "2"},
                     made.dir.path()) &&
          RunOpenssl({"x509", "-in", base + ".pem", "-outform", "DER", "-out", base + ".der"}, made.dir.path()) &&
          RunOpenssl({"pkey", "-in", base + ".key", "-outform", "DER", "-out", base + ".kder"}, made.dir.path());
      made.ok = made.ok && ok;
      SecTestPair& pair = made.pairs[i];
      const std::string der = ReadAll(base + ".der");
      const std::string kder = ReadAll(base + ".kder");
      pair.cert_der.assign(der.begin(), der.end());
      pair.key_der.assign(kder.begin(), kder.end());
      pair.cert_pem = ReadAll(base + ".pem");
      pair.key_file = base + ".key";
    }
    return true;
  }();
  (void)once;
  EXPECT_TRUE(made.ok) << ReadAll(made.dir.path() + "/openssl.log");
  return made.pairs[index];
}

}  // namespace zrtsec_test
