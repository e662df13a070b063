// Wiped buffers for passwords and tokens.
#include "orb/secretbuffer.h"

#include <openssl/crypto.h>

#include <cstring>
#include <utility>

namespace orb {

// Keeps secret text in a heap block of its own and overwrites it through OPENSSL_cleanse before
// freeing it. Copy assignment goes through assign(), while moves take over the pointer and leave
// the source empty.
void WipeBytes(void* p, size_t n) noexcept {
  if (p != nullptr && n != 0) OPENSSL_cleanse(p, n);
}

SecretBuffer::SecretBuffer(SecretBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SecretBuffer& SecretBuffer::operator=(const SecretBuffer& other) {
  if (this != &other) assign(other.reveal());
  return *this;
}

SecretBuffer& SecretBuffer::operator=(SecretBuffer&& other) noexcept {
  if (this != &other) {
    clear();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void SecretBuffer::assign(std::string_view text) {
  // The new bytes first: text may point into this buffer.
  char* fresh = nullptr;
  if (!text.empty()) {
    fresh = new char[text.size() + 1];
    std::memcpy(fresh, text.data(), text.size());
    fresh[text.size()] = '\0';
  }
  clear();
  data_ = fresh;
  size_ = text.size();
}

void SecretBuffer::clear() noexcept {
  if (data_ != nullptr) {
    // The block is one byte longer than size_, for the terminator assign() adds. Both must change
    // together.
    WipeBytes(data_, size_ + 1);
    delete[] data_;
  }
  // Resetting the fields makes a second clear() harmless.
  data_ = nullptr;
  size_ = 0;
}

}  // namespace orb
