#include "sec_token_fixture.h"

#include <memory>

namespace zrtsec_test {

using namespace zrtsec_internal;

void SecLibTest::Sink(void* context, int32_t level, const char* text) {
  static_cast<SecLibTest*>(context)->log_.Add(level, text);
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
  sectest::ResetSecLibrary();
  const TSecDeploymentSettings settings = Settings();
  ZrtSecSetDeploymentSettings(&settings);
  ASSERT_EQ(ZrtSecBizInit(this, &Sink), 0);
  start_logs_ = logs_;
  ClearLogs();
}

void SecLibTest::TearDown() {
  (void)ZrtSecBizFinish();
  sectest::ResetSecLibrary();
}

int32_t SecLibTest::InitAndOpenToken() {
  const int32_t rc = ZrtSecInitSecureKey(kAuthKey, 1, 0);
  if (rc != 0) return rc;
  return ZrtSecOpenSecureKeyEx("zrtsecsoftskf", TokenDir().c_str());
}

bool SecLibTest::Logged(const std::string& part) const { return log_.Contains(part); }

size_t SecLibTest::CountLogged(const std::string& part) const { return log_.Count(part); }

std::vector<std::string> SecLibTest::Lines() const {
  std::vector<std::string> lines;
  for (const LogLine& line : logs_) lines.push_back(line.text);
  return lines;
}

std::string SecLibTest::AllLines() const { return log_.Dump(); }

const SecTestPair& SecLibTest::Pair(int index) {
  struct Pairs {
    zurtest::TempDir dir{"zrtsecpairs"};
    SecTestPair pairs[3];
    bool ok = true;
    std::string output;  // of the openssl runs
  };
  static Pairs made;
  static const bool once = [] {
    for (int i = 0; i < 3; ++i) {
      const std::string base = made.dir.path() + "/pair" + std::to_string(i);
      const std::vector<std::vector<std::string>> steps = {
          {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", base + ".key", "-out", base + ".pem", "-subj",
           "/CN=zrtsec test " + std::to_string(i), "-days", "2"},
          {"x509", "-in", base + ".pem", "-outform", "DER", "-out", base + ".der"},
          {"pkey", "-in", base + ".key", "-outform", "DER", "-out", base + ".kder"},
      };
      bool ok = true;
      for (const std::vector<std::string>& step : steps) {
        std::string output;
        ok = ok && sectest::Openssl(step, &output);
        made.output += output;
      }
      made.ok = made.ok && ok;
      SecTestPair& pair = made.pairs[i];
      const std::string der = ReadFileText(base + ".der");
      const std::string kder = ReadFileText(base + ".kder");
      pair.cert_der.assign(der.begin(), der.end());
      pair.key_der.assign(kder.begin(), kder.end());
      pair.cert_pem = ReadFileText(base + ".pem");
      pair.key_file = base + ".key";
    }
    return true;
  }();
  (void)once;
  EXPECT_TRUE(made.ok) << made.output;
  return made.pairs[index];
}

}  // namespace zrtsec_test
