// Secrets held in wiped buffers.

#include "xmppengine/cryptstring.h"

#include <string.h>  // explicit_bzero

#include <cstring>

namespace talk_base {

// The C library's wipe, which the compiler keeps as OPENSSL_cleanse: the
// engine's records wipe their (empty) buffers as early as the program's
// static initialisers, which must not load the crypto library (orb loads
// it on its first use, after its window is up).
void SecureZero(void* data, size_t len) {
  if (data != nullptr && len != 0) explicit_bzero(data, len);
}

void SecureZeroString(std::string* text) {
  if (text == nullptr) return;
  // The buffer holds capacity() characters and the terminator.
  SecureZero(text->data(), text->capacity());
  text->clear();
}

// ---------------------------------------------------------------------------
// CryptString

CryptString::CryptString() : impl_(std::make_unique<InsecureCryptStringImpl>()) {}

CryptString::CryptString(const CryptString& other) : impl_(other.impl_->Copy()) {}

CryptString::CryptString(const CryptStringImpl& impl) : impl_(impl.Copy()) {}

CryptString& CryptString::operator=(const CryptString& other) {
  if (this != &other) impl_.reset(other.impl_->Copy());
  return *this;
}

CryptString::~CryptString() = default;

size_t CryptString::GetLength() const { return impl_->GetLength(); }

void CryptString::CopyTo(char* dest, bool nullterminate) const { impl_->CopyTo(dest, nullterminate); }

void CryptString::CopyRawTo(std::vector<unsigned char>* dest) const { impl_->CopyRawTo(dest); }

void CryptString::Clear() { impl_ = std::make_unique<InsecureCryptStringImpl>(); }

// ---------------------------------------------------------------------------
// InsecureCryptStringImpl

InsecureCryptStringImpl::~InsecureCryptStringImpl() { SecureZeroString(&password_); }

void InsecureCryptStringImpl::SetPassword(const char* text, size_t len) {
  SecureZeroString(&password_);
  // Reserve first: the buffer is not reallocated (leaving an unwiped copy)
  // while the secret is written.
  password_.reserve(len);
  if (text != nullptr && len != 0) password_.assign(text, len);
}

size_t InsecureCryptStringImpl::GetLength() const { return password_.size(); }

void InsecureCryptStringImpl::CopyTo(char* dest, bool nullterminate) const {
  if (dest == nullptr) return;
  std::memcpy(dest, password_.data(), password_.size());
  if (nullterminate) dest[password_.size()] = '\0';
}

CryptStringImpl* InsecureCryptStringImpl::Copy() const {
  auto* copy = new InsecureCryptStringImpl;
  copy->SetPassword(password_.data(), password_.size());
  return copy;
}

void InsecureCryptStringImpl::CopyRawTo(std::vector<unsigned char>* dest) const {
  if (dest == nullptr) return;
  // The caller's buffer is wiped before it is replaced.
  if (!dest->empty()) SecureZero(dest->data(), dest->size());
  dest->clear();
  dest->reserve(password_.size());
  dest->assign(password_.begin(), password_.end());
}

}  // namespace talk_base
