// Box: immutable bytes plus their type-encoding text, over one shared buffer.
//
// A Box is a handle: copying it copies a pointer and bumps a count, never the
// bytes. Box::copy makes the one allocation that holds the count, the
// bytes and the encoding, so a 9 MB record boxed once is shared by every
// notification, dictionary and queue that holds it. The last large buffer
// (a megabyte or more) released is kept for the next large record of about
// its size, which then costs no allocation. When the last holder lets a
// record go, its bytes are wiped (records carry passwords and tokens) before
// the memory is freed or kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

namespace mtc::platform {

class Box {
 public:
  Box() = default;  // empty: no bytes, no encoding
  Box(const Box& other) noexcept;
  Box(Box&& other) noexcept : rep_(std::exchange(other.rep_, nullptr)) {}
  Box& operator=(const Box& other) noexcept;
  Box& operator=(Box&& other) noexcept;
  ~Box();

  // The bytes [data, data + size) and the encoding copied once into a new
  // shared buffer. data may be null when size is 0.
  static Box copy(const void* data, size_t size, std::string_view encoding);
  // The same with the encoding as a text (null: none).
  static Box copy(const void* data, size_t size, const char* encoding);

  // A trivially copyable value boxed whole.
  template <class T>
  static Box of(const T& value, std::string_view encoding) {
    static_assert(std::is_trivially_copyable_v<T>, "Box holds plain bytes");
    return copy(&value, sizeof value, encoding);
  }

  const uint8_t* data() const;  // nullptr when empty
  size_t size() const;
  std::string_view encoding() const;  // "" when empty
  bool empty() const { return size() == 0; }

  // The bytes into *out: min(size, sizeof T) copied, the rest of *out zero.
  // True when the sizes are equal.
  template <class T>
  bool get(T* out) const {
    static_assert(std::is_trivially_copyable_v<T>, "Box holds plain bytes");
    const size_t n = size() < sizeof(T) ? size() : sizeof(T);
    std::memset(static_cast<void*>(out), 0, sizeof(T));
    if (n > 0) std::memcpy(static_cast<void*>(out), data(), n);
    return size() == sizeof(T);
  }

  // Two boxes over the same buffer (not a byte comparison).
  bool sharesBufferWith(const Box& other) const { return rep_ != nullptr && rep_ == other.rep_; }

  // Copies of a megabyte or more made by Box::copy so far (tests, benchmarks).
  static uint64_t largeCopies();
  // Frees the kept large buffer, if any (tests that count allocations).
  static void releaseSpare();

 private:
  struct Rep;
  static Rep* newRep(const void* data, size_t size, std::string_view encoding);  // box.cpp only
  explicit Box(Rep* rep) : rep_(rep) {}
  Rep* rep_ = nullptr;
};

}  // namespace mtc::platform
