// Password digests of the login and the random digit passwords.

#include "mtutils/login_digest.h"

#include <openssl/crypto.h>

#include "mtutils/mtcrypto.h"

// The output is cleared before the password is read, so each false return leaves it empty, and h1
// must not be the same object as pwd.
bool LoginPasswordH1(uint32_t digestType, const std::string& pwd, std::string& h1) {
  h1.clear();
  const auto* bytes = reinterpret_cast<const uint8_t*>(pwd.data());
  const auto length = static_cast<uint32_t>(pwd.size());
  if (digestType == kDigestMd5) {
    char hex[33] = {};
    // mtMd5HexStr reports success as 0, whereas the SM3 call below reports it as 1; the two tests
    // are not interchangeable.
    if (mtMd5HexStr(bytes, length, hex) != 0) return false;
    h1.assign(hex, 32);
    return true;
  }
  if (digestType == kDigestSm3) {
    uint8_t digest[64] = {};
    uint32_t digestLen = sizeof digest;
    if (encrypt::mtGenSM3Code(bytes, length, digest, &digestLen) != 1 || digestLen == 0) return false;
    h1.assign(reinterpret_cast<const char*>(digest), digestLen);
    return true;
  }
  return false;
}

bool LoginExpectedDigest(uint32_t digestType, const std::string& h1, const std::string& nonce,
                         const std::string& cnonce, std::string& digest) {
  digest.clear();
  // CalcDigPwd takes any nonzero type as MD5, so without this test a type of 2 would yield an MD5
  // digest instead of false.
  if (digestType != kDigestSm3 && digestType != kDigestMd5) return false;
  uint8_t out[64] = {};
  uint32_t outLen = sizeof out;
  if (MTUTILS::CalcDigPwd(static_cast<int>(digestType), h1.data(), static_cast<uint32_t>(h1.size()), nonce.data(),
                          static_cast<uint32_t>(nonce.size()), cnonce.data(), static_cast<uint32_t>(cnonce.size()), out,
                          &outLen) != 1 ||
      outLen == 0) {
    return false;
  }
  digest.assign(reinterpret_cast<const char*>(out), outLen);
  return true;
}

bool LoginClientDigest(uint32_t digestType, const std::string& pwd, const std::string& nonce,
                       const std::string& cnonce, std::string& digest) {
  digest.clear();
  std::string h1;
  const bool ok = LoginPasswordH1(digestType, pwd, h1) && LoginExpectedDigest(digestType, h1, nonce, cnonce, digest);
  // Runs on the failure path too, because ok already holds the result.
  if (!h1.empty()) OPENSSL_cleanse(h1.data(), h1.size());
  return ok;
}

bool LoginDigestEquals(const std::string& a, const std::string& b) {
  // Two empty digests count as unequal, so a digest left empty by a failed computation never
  // matches another.
  if (a.size() != b.size() || a.empty()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string LoginRandomDigits(uint32_t count, bool noRepeat) {
  std::string digits;
  uint8_t pool[64];
  // Starting at the pool's end makes the first pass draw random bytes.
  uint32_t used = sizeof pool;
  while (digits.size() < count) {
    if (used == sizeof pool) {
      // Digits gathered so far are dropped, so the caller gets the full count or an empty text.
      if (mtGenRandBytes(pool, sizeof pool) != 1) return {};
      used = 0;
    }
    const uint8_t b = pool[used++];
    // Bytes 0 to 249 give each digit 25 times; 250 to 255 would give 0 to 5 once more.
    if (b >= 250) continue;  // keeps the ten digits equally likely
    const char d = static_cast<char>('0' + b % 10);
    if (noRepeat && !digits.empty() && digits.back() == d) continue;
    digits.push_back(d);
  }
  OPENSSL_cleanse(pool, sizeof pool);
  return digits;
}
