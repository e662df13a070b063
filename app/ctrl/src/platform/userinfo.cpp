#include "mtc/platform/userinfo.h"

#include "smallblocks.h"

namespace mtc::platform {

std::shared_ptr<UserInfo> UserInfo::make() { return std::allocate_shared<UserInfo>(detail::SmallBlockAllocator<UserInfo>()); }

bool UserInfo::set(std::string key, Box value) {
  if (find(key) != nullptr) return false;
  if (size_ < kInline) {
    inline_[size_].first = std::move(key);
    inline_[size_].second = std::move(value);
  } else {
    if (size_ == kInline) {
      heap_.reserve(kInline * 2);
      for (Entry& e : inline_) heap_.push_back(std::move(e));
      inline_ = {};
    }
    heap_.emplace_back(std::move(key), std::move(value));
  }
  ++size_;
  return true;
}

const Box* UserInfo::find(std::string_view key) const {
  // A notification carries a handful of keys: a scan beats an index.
  for (const Entry& e : *this) {
    if (e.first == key) return &e.second;
  }
  return nullptr;
}

}  // namespace mtc::platform
