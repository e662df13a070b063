#pragma once
// Test helpers: a temporary directory and what the platform print wrote.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "zurtest/telnet_capture.h"

namespace cfg_test {

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mtcfgXXXXXX").string();
    char* made = mkdtemp(pattern.data());
    if (made != nullptr) path_ = made;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Output of the sqlite3 tool for one statement on a database file, without
// the final newline.
inline std::string Sqlite(const std::string& db, const std::string& sql) {
  const std::string cmd = "sqlite3 -batch '" + db + "' \"" + sql + "\" 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

using zurtest::Mu;
using zurtest::Sink;
using zurtest::Telnet;

// The platform log's telnet output (the screen of ZurPrintf).
class PrintFixture : public zurtest::TelnetFixture {
 protected:
  static std::string TakePrinted() { return zurtest::TakeTelnet(); }
};

}  // namespace cfg_test
