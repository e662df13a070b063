#pragma once
// Test helpers: a temporary directory and what the platform print wrote.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "zurtest/telnet_capture.h"

namespace helpers_test {

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mtcomXXXXXX").string();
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

// The platform log's telnet output (the screen of ZurPrintf).
class PrintFixture : public zurtest::TelnetFixture {
 protected:
  static std::string TakePrinted() { return zurtest::TakeTelnet(); }
};

}  // namespace helpers_test
