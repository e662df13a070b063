#pragma once
// Hashes and random bytes of the registration digest (MD5, SM3) and of the
// random texts of the signalling (transaction keys, cnonces, nonces), all
// through OpenSSL: EVP for the hashes, RAND_bytes for randomness.

#include <cstddef>
#include <string>
#include <string_view>

// Lower-case hexadecimal of MD5(data): 32 characters ("" when OpenSSL fails).
std::string RtcMd5Hex(std::string_view data);

// Lower-case hexadecimal of SM3(data) (GB/T 32905): 64 characters ("" when
// OpenSSL fails or was built without SM3).
std::string RtcSm3Hex(std::string_view data);

// Fills buf with len cryptographically random bytes. False when OpenSSL's
// generator fails; buf is then zeroed so that no stale bytes are used.
[[nodiscard]] bool RtcRandomBytes(void* buf, size_t len);

// digits random lower-case hexadecimal digits (0-9, a-f), or "" when the
// generator fails.
std::string RtcRandomHex(size_t digits);

// length random characters of alphabet (at most 256 characters long, chosen
// without modulo bias), or "" when the generator fails or alphabet is empty.
std::string RtcRandomText(size_t length, std::string_view alphabet);
