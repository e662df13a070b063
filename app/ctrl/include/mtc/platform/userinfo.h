// UserInfo: the dictionary of a notification. Keys are unique and kept in
// the order they were set (the order of the event's payload).
//
// Most notifications carry one to four keys: those live inside the UserInfo
// itself (no allocation of their own); a fifth key moves them all to the heap.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mtc/platform/box.h"

namespace mtc::platform {

class UserInfo {
 public:
  using Entry = std::pair<std::string, Box>;

  // A new empty dictionary to post. Made on one thread and released on
  // another (the worker that delivered it): its memory comes from blocks
  // shared by all threads, not from the general allocator.
  static std::shared_ptr<UserInfo> make();
  using const_iterator = const Entry*;

  // Adds key -> value; false (and nothing changed) when the key is there.
  bool set(std::string key, Box value);
  // The value of key, or nullptr.
  const Box* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // (key, Box) pairs in insertion order.
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size_; }

 private:
  static constexpr size_t kInline = 4;
  const Entry* data() const { return size_ <= kInline ? inline_.data() : heap_.data(); }

  std::array<Entry, kInline> inline_;
  std::vector<Entry> heap_;  // all entries once there are more than kInline
  size_t size_ = 0;
};

}  // namespace mtc::platform
