#pragma once
// Secrets of the engine (passwords): held in buffers that are wiped when they
// change or go, copied only on request, never printed. The names follow the
// kit's; "Insecure" names the kit's in-memory form, which here is wiped.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace talk_base {

class CryptStringImpl {
 public:
  virtual ~CryptStringImpl() = default;
  virtual size_t GetLength() const = 0;
  // Copies the secret (and a terminator when asked) into dest.
  virtual void CopyTo(char* dest, bool nullterminate) const = 0;
  virtual CryptStringImpl* Copy() const = 0;
  virtual void CopyRawTo(std::vector<unsigned char>* dest) const = 0;
};

class CryptString {
 public:
  CryptString();
  CryptString(const CryptString& other);
  explicit CryptString(const CryptStringImpl& impl);
  CryptString& operator=(const CryptString& other);
  ~CryptString();

  size_t GetLength() const;
  void CopyTo(char* dest, bool nullterminate) const;
  void CopyRawTo(std::vector<unsigned char>* dest) const;
  void Clear();

 private:
  std::unique_ptr<CryptStringImpl> impl_;
};

// A secret kept in memory; its buffer is wiped (SecureZero) when it is
// replaced or destroyed.
class InsecureCryptStringImpl : public CryptStringImpl {
 public:
  InsecureCryptStringImpl() = default;
  ~InsecureCryptStringImpl() override;
  std::string& password() { return password_; }
  const std::string& password() const { return password_; }
  void SetPassword(const char* text, size_t len);

  size_t GetLength() const override;
  void CopyTo(char* dest, bool nullterminate) const override;
  CryptStringImpl* Copy() const override;
  void CopyRawTo(std::vector<unsigned char>* dest) const override;

 private:
  std::string password_;
};

// Wipes a buffer so that the compiler keeps the writes.
void SecureZero(void* data, size_t len);
// Wipes a string's whole buffer (its capacity, not only its length: text
// once longer may linger past the end) and empties it.
void SecureZeroString(std::string* text);

}  // namespace talk_base
