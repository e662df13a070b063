#pragma once
// Test support: fresh directories under the system's temporary directory.
//
//   zurtest::TempDir dir("mtcfg");          // removed with everything in it at the end
//   std::string base = zurtest::MakeTempDir("mtlog");  // stays; empty on failure

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace zurtest {

// Creates <temp>/<prefix>_XXXXXX (mkdtemp, mode 0700) and returns its path,
// or "" when it cannot be made.
inline std::string MakeTempDir(const std::string& prefix = "mttest") {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / (prefix + "_XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// A fresh directory, removed with its contents by the destructor.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "mttest") : path_(MakeTempDir(prefix)) {}
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // The directory ("" when it could not be made).
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace zurtest
