/*
 * Turns data into hexadecimal digests and draws random bytes and texts through OpenSSL. Both hash
 * functions share one EVP helper, and the random texts are built on RtcRandomBytes. No failure is
 * logged here: it reaches the caller as false or an empty string, which must be tested before use.
 */
#include "rtc_digest.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr char kDigestHexDigits[] = "0123456789abcdef";

std::string DigestHex(const EVP_MD* md, std::string_view data) {
  if (md == nullptr) return {};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  unsigned char value[EVP_MAX_MD_SIZE];
  unsigned int value_len = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), value, &value_len) != 1) {
    return {};
  }
  std::string hex;
  hex.reserve(value_len * 2);
  for (unsigned int i = 0; i < value_len; ++i) {
    // High half first, so the byte 0x3a becomes "3a".
    hex.push_back(kDigestHexDigits[value[i] >> 4]);
    hex.push_back(kDigestHexDigits[value[i] & 0x0f]);
  }
  return hex;
}

}  // namespace

std::string RtcMd5Hex(std::string_view data) { return DigestHex(EVP_md5(), data); }

std::string RtcSm3Hex(std::string_view data) {
#ifndef OPENSSL_NO_SM3
  return DigestHex(EVP_sm3(), data);
#else
  (void)data;
  return {};
#endif
}

bool RtcRandomBytes(void* buf, size_t len) {
  if (len == 0) return true;
  if (buf == nullptr) return false;
  auto* bytes = static_cast<unsigned char*>(buf);
  for (size_t left = len; left > 0;) {
    // RAND_bytes takes its length as an int, so a large size_t request is split into pieces of at
    // most 1 MiB.
    const int chunk = left > 1u << 20 ? 1 << 20 : static_cast<int>(left);
    if (RAND_bytes(bytes, chunk) != 1) {
      std::memset(buf, 0, len);  // the whole buffer, also the chunks already drawn
      return false;
    }
    bytes += chunk;
    left -= static_cast<size_t>(chunk);
  }
  return true;
}

std::string RtcRandomHex(size_t digits) { return RtcRandomText(digits, "0123456789abcdef"); }

std::string RtcRandomText(size_t length, std::string_view alphabet) {
  if (alphabet.empty() || alphabet.size() > 256) return {};
  // Draw bytes and reject those above the largest multiple of the alphabet's
  // size, so that every character is equally likely.
  const unsigned limit = 256 - 256 % static_cast<unsigned>(alphabet.size());
  std::string text;
  text.reserve(length);
  std::vector<unsigned char> pool(length + 16);
  while (text.size() < length) {
    if (!RtcRandomBytes(pool.data(), pool.size())) return {};
    for (unsigned char b : pool) {
      // With 62 characters the limit is 248. Were 248 to 255 kept, the first eight characters
      // would each have five byte values and the others four.
      if (b >= limit) continue;
      text.push_back(alphabet[b % alphabet.size()]);
      if (text.size() == length) break;
    }
  }
  return text;
}
