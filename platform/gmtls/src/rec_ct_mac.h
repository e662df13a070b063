#pragma once
// The record MAC check of CBC records in constant time: an HMAC whose message
// length is secret (it follows the padding byte) within a range the record's
// length makes public, computed with the same compressions, in the same
// order, over the same addresses whatever the length is, and the digest of
// the true length picked out with masks: the check TLS stacks took up after
// "Lucky Thirteen" (AlFardan and Paterson, 2013).
//
// It needs the digest's compression function, which libcrypto does not
// offer for SM3: the two digests of the record MACs, SM3 (GB/T 32905) and
// SHA-256 (FIPS 180-4), are written here, for this check only. Sealing and
// every other use of the digests go through libcrypto (and the tests hold
// these against it).

#include <cstddef>
#include <cstdint>

namespace gmtls::ct {

// Masks: all ones when true, zero otherwise, computed without branches.
inline size_t Barrier(size_t v) {
#if defined(__GNUC__) || defined(__clang__)
  __asm__("" : "+r"(v));
#endif
  return v;
}
inline size_t Msb(size_t a) { return Barrier(0 - (a >> (sizeof(a) * 8 - 1))); }
inline size_t Lt(size_t a, size_t b) { return Msb(a ^ ((a ^ b) | ((a - b) ^ b))); }
inline size_t Ge(size_t a, size_t b) { return ~Lt(a, b); }
inline size_t IsZero(size_t a) { return Msb(~a & (a - 1)); }
inline size_t Eq(size_t a, size_t b) { return IsZero(a ^ b); }

// A digest of 64-byte blocks and eight 32-bit big-endian words, padded with
// 0x80, zeros and the 64-bit big-endian bit length (SM3, SHA-256).
struct BlockDigest {
  const char* name;  // as EVP names it
  uint32_t iv[8];
  void (*compress)(uint32_t state[8], const uint8_t block[64]);
};

const BlockDigest& Sm3();
const BlockDigest& Sha256();
// By the name of a libcrypto digest ("SM3", "SHA256", "SHA2-256"); nullptr
// for another.
const BlockDigest* BlockDigestNamed(const char* name);

// The whole digest of a public message (out: 32 bytes).
void Digest(const BlockDigest& d, const uint8_t* data, size_t len, uint8_t* out);

inline constexpr size_t kDigestLen = 32;
inline constexpr size_t kBlockLen = 64;

class CtHmac {
 public:
  CtHmac() = default;
  CtHmac(const CtHmac&) = delete;
  CtHmac& operator=(const CtHmac&) = delete;
  ~CtHmac();

  void Init(const BlockDigest& d, const uint8_t* key, size_t key_len);

  // HMAC(key, head[0..head_len) || data[0..len)) to out (32 bytes), where
  // len is secret and lies in [min_len, max_len]; data must be readable up to
  // max_len. The head (the record's sequence number, type, version and
  // length: 13 bytes) may carry len itself. The work depends on head_len,
  // min_len and max_len only.
  void MacSecretLength(const uint8_t* head, size_t head_len, const uint8_t* data, size_t len, size_t min_len,
                       size_t max_len, uint8_t* out) const;

 private:
  const BlockDigest* d_ = nullptr;
  uint32_t inner_[8] = {};  // the state after the key xor ipad block
  uint32_t outer_[8] = {};  // after the key xor opad block
};

// The compressions of the block digests run on this thread so far (the
// tests count those of one check).
uint64_t CompressionsOnThisThread();

}  // namespace gmtls::ct
