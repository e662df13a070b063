// UserInfo: the dictionary of a notification. Keys are unique and kept in
// the order they were set (the order of the event's payload).
//
// Most notifications carry one to four keys: those live inside the UserInfo
// itself (no allocation of their own); a fifth key moves them all to the heap.
// Only the entries set are made: a dictionary of one key, made on one thread
// and read and released on another, touches the line of its count and first
// entry, not all four entries' lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mtc/platform/box.h"

namespace mtc::platform {

// A dictionary key: its text, kept inside the key itself up to
// kInlineChars characters (the names of the records, made on the posting
// thread and let go on the pool worker that delivered them: no allocation
// of their own to meet there), on the heap past them. It reads as a
// std::string_view and converts to a std::string.
class UserInfoKey {
 public:
  static constexpr size_t kInlineChars = 31;

  UserInfoKey(std::string_view text) { assign(text); }  // NOLINT(google-explicit-constructor): a key is its text
  UserInfoKey(const char* text) : UserInfoKey(std::string_view(text)) {}  // NOLINT(google-explicit-constructor)
  UserInfoKey(const std::string& text) : UserInfoKey(std::string_view(text)) {}  // NOLINT(google-explicit-constructor)
  UserInfoKey(const UserInfoKey& other) { assign(other.view()); }
  UserInfoKey& operator=(const UserInfoKey& other) {
    if (this != &other) {
      release();
      assign(other.view());
    }
    return *this;
  }
  ~UserInfoKey() { release(); }

  std::string_view view() const { return {data_, size_}; }
  operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
  operator std::string() const { return std::string(view()); }  // NOLINT(google-explicit-constructor)
  const char* c_str() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  friend bool operator==(const UserInfoKey& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const UserInfoKey& a, const char* b) { return a.view() == std::string_view(b); }
  friend bool operator==(const UserInfoKey& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const UserInfoKey& a, const UserInfoKey& b) { return a.view() == b.view(); }

 private:
  void assign(std::string_view text) {
    size_ = text.size();
    data_ = size_ <= kInlineChars ? inline_ : new char[size_ + 1];
    if (size_ > 0) std::memcpy(data_, text.data(), size_);
    data_[size_] = '\0';
  }
  void release() {
    if (data_ != inline_) delete[] data_;
    data_ = inline_;
    size_ = 0;
  }

  char* data_ = inline_;
  size_t size_ = 0;
  char inline_[kInlineChars + 1] = {};
};

inline std::ostream& operator<<(std::ostream& out, const UserInfoKey& key) { return out << key.view(); }

class UserInfo {
 public:
  using Entry = std::pair<UserInfoKey, Box>;

  UserInfo() noexcept {}
  UserInfo(const UserInfo& other) : UserInfo() {
    for (const Entry& e : other) set(e.first, e.second);
  }
  UserInfo& operator=(const UserInfo& other) {
    if (this != &other) {
      UserInfo copy(other);
      clear();
      for (Entry& e : copy.entries()) set(e.first, std::move(e.second));
    }
    return *this;
  }
  ~UserInfo() { clear(); }

  // A new empty dictionary to post. Made on one thread and released on
  // another (the worker that delivered it): its memory comes from blocks
  // shared by all threads, not from the general allocator.
  static std::shared_ptr<UserInfo> make();
  using const_iterator = const Entry*;

  // Adds key -> value; false (and nothing changed) when the key is there.
  bool set(std::string_view key, Box value);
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
  const Entry* data() const { return size_ <= kInline ? held_.inline_ : held_.heap_.data(); }
  Entry* data() { return size_ <= kInline ? held_.inline_ : held_.heap_.data(); }
  struct Span {
    Entry* first;
    Entry* last;
    Entry* begin() const { return first; }
    Entry* end() const { return last; }
  };
  Span entries() { return {data(), data() + size_}; }
  void clear() noexcept;

  // The count first: with the first entry it fills the line where the
  // dictionary begins.
  size_t size_ = 0;
  // Up to kInline entries: the first size_ are made. Past that, all of them
  // in the vector (made when the fifth key came).
  union Held {
    Held() noexcept {}
    ~Held() {}
    Entry inline_[kInline];
    std::vector<Entry> heap_;
  } held_;
};

}  // namespace mtc::platform
