#include "mtc/platform/userinfo.h"

namespace mtc::platform {

bool UserInfo::set(std::string key, Box value) {
  if (find(key) != nullptr) return false;
  entries_.emplace_back(std::move(key), std::move(value));
  return true;
}

const Box* UserInfo::find(std::string_view key) const {
  // A notification carries a handful of keys: a scan beats an index.
  for (const Entry& e : entries_) {
    if (e.first == key) return &e.second;
  }
  return nullptr;
}

}  // namespace mtc::platform
