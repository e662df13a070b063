#pragma once
// Test support: environment variables set or removed for a scope, and put
// back as they were at its end.
//
//   zurtest::ScopedEnv env({{"http_proxy", proxy}}, {"no_proxy"});  // set these, remove those
//   env.Set("PULSE_SERVER", "unix:/dead/socket");                    // one more, also put back

#include <stdlib.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zurtest {

class ScopedEnv {
 public:
  explicit ScopedEnv(std::initializer_list<std::pair<std::string, std::string>> set = {},
                     std::initializer_list<std::string> unset = {}) {
    for (const auto& [name, value] : set) Set(name, value);
    for (const std::string& name : unset) Unset(name);
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void Set(const std::string& name, const std::string& value) {
    Save(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void Unset(const std::string& name) {
    Save(name);
    ::unsetenv(name.c_str());
  }

 private:
  // The value before the scope, kept once per name.
  void Save(const std::string& name) {
    for (const auto& saved : saved_) {
      if (saved.first == name) return;
    }
    const char* old = ::getenv(name.c_str());
    saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace zurtest
