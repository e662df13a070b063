// UserInfo: the dictionary of a notification. Keys are unique and kept in
// the order they were set (the order of the event's payload).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mtc/platform/box.h"

namespace mtc::platform {

class UserInfo {
 public:
  using Entry = std::pair<std::string, Box>;
  using const_iterator = std::vector<Entry>::const_iterator;

  // Adds key -> value; false (and nothing changed) when the key is there.
  bool set(std::string key, Box value);
  // The value of key, or nullptr.
  const Box* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // (key, Box) pairs in insertion order.
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
};

}  // namespace mtc::platform
