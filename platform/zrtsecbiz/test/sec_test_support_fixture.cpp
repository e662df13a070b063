// Test support shared by the security library's tests (see sec_test_support.h).

#include "sec_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "sec_internal.h"
#include "zurtest/run_program.h"
#include "zurtest/temp_dir.h"

namespace sectest {

bool Openssl(const std::vector<std::string>& args, std::string* output) {
  zurtest::TempDir logDir("secopenssl");
  const std::string log = logDir.path() + "/openssl.log";
  std::vector<std::string> argv = {"openssl"};
  argv.insert(argv.end(), args.begin(), args.end());
  const zurtest::ProgramRun run = zurtest::RunProgram(argv, log, false);
  if (output != nullptr) {
    *output = run.spawnError != 0 ? std::string("cannot run openssl: ") + std::strerror(run.spawnError)
                                  : ReadFileText(log);
  }
  return run.ok();
}

std::string ToolDigest(const std::string& alg, const std::string& file) {
  std::string text;
  EXPECT_TRUE(Openssl({"dgst", "-" + alg, "-r", file}, &text)) << text;
  return text.substr(0, text.find(' '));
}

void LogRecorder::Sink(void* context, int32_t level, const char* text) {
  static_cast<LogRecorder*>(context)->Add(level, text);
}

bool LogRecorder::Contains(const std::string& text, int32_t level) const {
  for (const LogLine& line : lines_) {
    if ((level == 0 || line.level == level) && line.text.find(text) != std::string::npos) return true;
  }
  return false;
}

size_t LogRecorder::Count(const std::string& text) const {
  size_t n = 0;
  for (const LogLine& line : lines_) n += line.text.find(text) != std::string::npos ? 1 : 0;
  return n;
}

std::string LogRecorder::Dump() const {
  std::string out;
  for (const LogLine& line : lines_) out += std::to_string(line.level) + " " + line.text + "\n";
  return out;
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

int FileMode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

void ResetSecLibrary() {
  zrtsec_internal::SecResetStateForTests();
  zrtsec_internal::SecSettingsResetForTests();
}

}  // namespace sectest
