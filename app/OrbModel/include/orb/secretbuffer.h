#pragma once
// A password or token held in memory: its bytes are wiped when the buffer
// is destroyed, cleared or given a new value, and when a copy moves away.
// It has no stream operator and no implicit conversion to std::string, so
// it does not end up in a log line by accident; reveal() is the one way to
// read it (for the record field it is copied into).

#include <cstddef>
#include <string>
#include <string_view>

namespace orb {

class SecretBuffer {
 public:
  SecretBuffer() = default;
  explicit SecretBuffer(std::string_view text) { assign(text); }
  SecretBuffer(const SecretBuffer& other) { assign(other.reveal()); }
  SecretBuffer(SecretBuffer&& other) noexcept;
  SecretBuffer& operator=(const SecretBuffer& other);
  SecretBuffer& operator=(SecretBuffer&& other) noexcept;
  ~SecretBuffer() { clear(); }

  // Replaces the value (the old bytes are wiped first).
  void assign(std::string_view text);
  // Wipes and empties.
  void clear() noexcept;

  bool empty() const noexcept { return size_ == 0; }
  size_t size() const noexcept { return size_; }
  // The bytes (valid until the buffer changes); always zero-terminated.
  std::string_view reveal() const noexcept { return {data_ ? data_ : "", size_}; }
  const char* c_str() const noexcept { return data_ ? data_ : ""; }

  bool operator==(const SecretBuffer& other) const noexcept { return reveal() == other.reveal(); }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
};

// Wipes n bytes at p so the compiler cannot drop it (record fields that held
// a secret after the call that needed it).
void WipeBytes(void* p, size_t n) noexcept;
template <size_t N>
void WipeField(char (&field)[N]) noexcept {
  WipeBytes(field, N);
}

}  // namespace orb
