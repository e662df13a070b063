/*
 * Keeps a notification's keys and values in insertion order, in place up to kInline entries and in
 * one heap vector beyond that; size_ alone tells which storage is live, so set and clear both
 * choose by it.
 */
#include "mtc/platform/userinfo.h"

#include "smallblocks.h"

namespace mtc::platform {

std::shared_ptr<UserInfo> UserInfo::make() { return std::allocate_shared<UserInfo>(detail::SmallBlockAllocator<UserInfo>()); }

bool UserInfo::set(std::string_view key, Box value) {
  if (find(key) != nullptr) return false;
  if (size_ < kInline) {
    ::new (static_cast<void*>(&held_.inline_[size_])) Entry(key, std::move(value));
  } else {
    if (size_ == kInline) {
      // The entries leave for a local vector first: heap_ may be constructed only after the inline
      // entries, moved from or not, are destroyed.
      std::vector<Entry> all;
      all.reserve(kInline * 2);
      for (Entry& e : held_.inline_) all.push_back(std::move(e));
      for (Entry& e : held_.inline_) e.~Entry();
      ::new (static_cast<void*>(&held_.heap_)) std::vector<Entry>(std::move(all));
    }
    held_.heap_.emplace_back(key, std::move(value));
  }
  ++size_;
  return true;
}

void UserInfo::clear() noexcept {
  if (size_ <= kInline) {
    for (size_t i = 0; i < size_; ++i) held_.inline_[i].~Entry();
  } else {
    held_.heap_.~vector();
  }
  size_ = 0;
}

const Box* UserInfo::find(std::string_view key) const {
  // A notification carries a handful of keys: a scan beats an index.
  for (const Entry& e : *this) {
    if (e.first == key) return &e.second;
  }
  return nullptr;
}

}  // namespace mtc::platform
