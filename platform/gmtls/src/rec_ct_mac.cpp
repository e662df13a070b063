// SM3 and SHA-256 compression, and the HMAC of a secret-length message.

#include "rec_ct_mac.h"

#include <openssl/crypto.h>

#include <cstring>

namespace gmtls::ct {

namespace ct_mac_detail {

// Computes HMAC over SM3 or SHA-256 for a message whose length must not show in the work done. A
// BlockDigest bundles a name, a start state and a compression function, and the code above the two
// compressions is shared by both digests. CtHmac::Init reduces the key to an inner and an outer
// state; MacSecretLength resumes from these, runs a block count set by the public bounds alone and
// picks out the right state with masks. Each compression goes through Compress, which raises this
// per-thread count, so the work for two lengths can be compared.
thread_local uint64_t t_compressions = 0;

// Rotations by 1 to 31 (compile to one instruction).
inline uint32_t Rotl(uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }
inline uint32_t Rotr(uint32_t x, unsigned n) { return (x >> n) | (x << (32 - n)); }

inline uint32_t Load32(const uint8_t* p) {
  // The casts come before the shifts because a byte promotes to int, where shifting a high byte by
  // 24 would reach the sign bit.
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
inline void Store32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// SM3 (GB/T 32905-2016, section 5.3).
inline uint32_t Sm3P0(uint32_t x) { return x ^ Rotl(x, 9) ^ Rotl(x, 17); }
inline uint32_t Sm3P1(uint32_t x) { return x ^ Rotl(x, 15) ^ Rotl(x, 23); }

// T_j <<< (j mod 32).
struct Sm3Constants {
  uint32_t t[64];
  constexpr Sm3Constants() : t() {
    for (unsigned j = 0; j < 64; ++j) {
      const uint32_t base = j < 16 ? 0x79cc4519u : 0x7a879d8au;
      const unsigned n = j % 32;
      // For j = 0 and j = 32 the rotation is by zero, and base >> 32 would be undefined on a
      // 32-bit value, so the constant is taken unrotated.
      t[j] = n == 0 ? base : (base << n) | (base >> (32 - n));
    }
  }
};
constexpr Sm3Constants kSm3T;

// GCC's loop vectorizer makes the message expansion below twice as slow.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-vectorize")))
#endif
void Sm3Compress(uint32_t v[8], const uint8_t block[64]) {
  // 68 words rather than 64, since a round also reads w[j + 4]: round 63 needs w[67].
  uint32_t w[68];
  for (int j = 0; j < 16; ++j) w[j] = Load32(block + 4 * j);
  for (int j = 16; j < 68; ++j)
    w[j] = Sm3P1(w[j - 16] ^ w[j - 9] ^ Rotl(w[j - 3], 15)) ^ Rotl(w[j - 13], 7) ^ w[j - 6];
  uint32_t a = v[0], b = v[1], c = v[2], d = v[3], e = v[4], f = v[5], g = v[6], h = v[7];
  // One round: FF and GG are the round's boolean functions of (a, b, c)
  // and (e, f, g).
#define GMTLS_SM3_ROUND(j, FF, GG)                                  \
  do {                                                              \
    const uint32_t a12 = Rotl(a, 12);                               \
    const uint32_t ss1 = Rotl(a12 + e + kSm3T.t[j], 7);             \
    const uint32_t tt1 = (FF) + d + (ss1 ^ a12) + (w[j] ^ w[j + 4]); \
    const uint32_t tt2 = (GG) + h + ss1 + w[j];                     \
    d = c;                                                          \
    c = Rotl(b, 9);                                                 \
    b = a;                                                          \
    a = tt1;                                                        \
    h = g;                                                          \
    g = Rotl(f, 19);                                                \
    f = e;                                                          \
    e = Sm3P0(tt2);                                                 \
  } while (0)
  for (int j = 0; j < 16; ++j) GMTLS_SM3_ROUND(j, a ^ b ^ c, e ^ f ^ g);
  // From round 16 on, FF is the bitwise majority of a, b and c, and GG picks the bit of f where e
  // is 1 and of g where e is 0.
  for (int j = 16; j < 64; ++j) GMTLS_SM3_ROUND(j, (a & b) | ((a | b) & c), ((f ^ g) & e) ^ g);
#undef GMTLS_SM3_ROUND
  // SM3 folds the old state in by xor, where SHA-256 below adds; the two are not interchangeable.
  v[0] ^= a;
  v[1] ^= b;
  v[2] ^= c;
  v[3] ^= d;
  v[4] ^= e;
  v[5] ^= f;
  v[6] ^= g;
  v[7] ^= h;
}

// SHA-256 (FIPS 180-4, section 6.2.2).
constexpr uint32_t kSha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

void Sha256Compress(uint32_t v[8], const uint8_t block[64]) {
  uint32_t w[64];
  for (int t = 0; t < 16; ++t) w[t] = Load32(block + 4 * t);
  for (int t = 16; t < 64; ++t) {
    const uint32_t s0 = Rotr(w[t - 15], 7) ^ Rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
    const uint32_t s1 = Rotr(w[t - 2], 17) ^ Rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  uint32_t a = v[0], b = v[1], c = v[2], d = v[3], e = v[4], f = v[5], g = v[6], h = v[7];
  for (int t = 0; t < 64; ++t) {
    const uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kSha256K[t] + w[t];
    const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // The shift runs from h down to a, so that each variable is read before it is overwritten; t1
    // and t2 were taken from the old values.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  v[0] += a;
  v[1] += b;
  v[2] += c;
  v[3] += d;
  v[4] += e;
  v[5] += f;
  v[6] += g;
  v[7] += h;
}

const BlockDigest kSm3 = {
    "SM3",
    {0x7380166f, 0x4914b2b9, 0x172442d7, 0xda8a0600, 0xa96f30bc, 0x163138aa, 0xe38dee4d, 0xb0fb0e4e},
    Sm3Compress};
const BlockDigest kSha256 = {
    "SHA256",
    {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19},
    Sha256Compress};

inline void Compress(const BlockDigest& d, uint32_t state[8], const uint8_t block[64]) {
  d.compress(state, block);
  ++t_compressions;
}

void Serialize(const uint32_t state[8], uint8_t* out) {
  for (int i = 0; i < 8; ++i) Store32(out + 4 * i, state[i]);
}

// The state after one key block (the key, zero-padded, xor `pad`).
void KeyBlock(const BlockDigest& d, const uint8_t key[kBlockLen], uint8_t pad, uint32_t state[8]) {
  uint8_t block[kBlockLen];
  for (size_t i = 0; i < kBlockLen; ++i) block[i] = key[i] ^ pad;
  // The start state is held as words, not bytes, so it is copied without byte swapping.
  std::memcpy(state, d.iv, sizeof(d.iv));
  Compress(d, state, block);
  OPENSSL_cleanse(block, sizeof block);
}

}  // namespace ct_mac_detail

const BlockDigest& Sm3() { return ct_mac_detail::kSm3; }
const BlockDigest& Sha256() { return ct_mac_detail::kSha256; }

// The match is exact, case included. SHA-256 is known by two names because the digest's name comes
// from OpenSSL, whose providers call it SHA2-256. A null result makes RecordMac::Init fail.
const BlockDigest* BlockDigestNamed(const char* name) {
  if (name == nullptr) return nullptr;
  if (std::strcmp(name, "SM3") == 0) return &ct_mac_detail::kSm3;
  if (std::strcmp(name, "SHA256") == 0 || std::strcmp(name, "SHA2-256") == 0) return &ct_mac_detail::kSha256;
  return nullptr;
}

// The plain hash, for input of public length: its block count follows len. Here it shortens long
// HMAC keys.
void Digest(const BlockDigest& d, const uint8_t* data, size_t len, uint8_t* out) {
  using namespace ct_mac_detail;
  uint32_t state[8];
  std::memcpy(state, d.iv, sizeof(d.iv));
  size_t at = 0;
  // at never passes len, so the unsigned difference cannot wrap.
  for (; len - at >= kBlockLen; at += kBlockLen) Compress(d, state, data + at);
  uint8_t block[2 * kBlockLen] = {};
  const size_t rest = len - at;
  if (rest) std::memcpy(block, data + at, rest);
  block[rest] = 0x80;
  // The 0x80 byte and the 8 length bytes need 9 bytes after the rest: a rest of 55 still fits one
  // block, a rest of 56 takes two.
  const size_t blocks = rest + 9 <= kBlockLen ? 1 : 2;
  const uint64_t bits = static_cast<uint64_t>(len) * 8;
  for (int i = 0; i < 8; ++i) block[blocks * kBlockLen - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
  for (size_t b = 0; b < blocks; ++b) Compress(d, state, block + b * kBlockLen);
  Serialize(state, out);
}

CtHmac::~CtHmac() {
  OPENSSL_cleanse(inner_, sizeof inner_);
  OPENSSL_cleanse(outer_, sizeof outer_);
}

void CtHmac::Init(const BlockDigest& d, const uint8_t* key, size_t key_len) {
  // Only the address is kept, so the descriptor must outlive this object; those returned by Sm3
  // and Sha256 are static.
  d_ = &d;
  uint8_t k[kBlockLen] = {};
  if (key_len > kBlockLen) {
    // A key longer than a block is replaced by its 32-byte digest, and the zeros already in k fill
    // the block. A key of exactly 64 bytes is used as it is.
    Digest(d, key, key_len, k);
  } else if (key_len) {
    std::memcpy(k, key, key_len);
  }
  // Each state already covers one whole 64-byte block, which the bit lengths in MacSecretLength
  // must count.
  ct_mac_detail::KeyBlock(d, k, 0x36, inner_);
  ct_mac_detail::KeyBlock(d, k, 0x5c, outer_);
  OPENSSL_cleanse(k, sizeof k);
}

// Init must have run, and min_len <= len <= max_len must hold. data must be readable up to
// max_len, not just len, because the bytes beyond the true end are read and masked away.
void CtHmac::MacSecretLength(const uint8_t* head, size_t head_len, const uint8_t* data, size_t len, size_t min_len,
                             size_t max_len, uint8_t* out) const {
  using namespace ct_mac_detail;
  const BlockDigest& d = *d_;
  // Positions count in the message head || data, after the key block.
  const size_t total = head_len + len;  // secret
  const size_t shortest = head_len + min_len;
  const size_t longest = head_len + max_len;
  // This branch depends on the position and head_len, both public, and not on the secret length.
  const auto byte_at = [&](size_t pos) -> uint8_t { return pos < head_len ? head[pos] : data[pos - head_len]; };

  uint32_t state[8];
  std::memcpy(state, inner_, sizeof state);
  uint8_t block[kBlockLen];
  // Blocks that lie within the shortest message are whole message bytes for
  // every length: hashed straight.
  const size_t fixed = shortest / kBlockLen;
  // With a 13-byte head and min_len 200, shortest is 213 and the first three blocks are taken
  // here. Only a block that overlaps the head is assembled in the buffer.
  for (size_t i = 0; i < fixed; ++i) {
    const size_t start = i * kBlockLen;
    if (start >= head_len) {
      Compress(d, state, data + (start - head_len));
    } else {
      for (size_t t = 0; t < kBlockLen; ++t) block[t] = byte_at(start + t);
      Compress(d, state, block);
    }
  }
  // The rest, up to the last block of the longest message: each byte is the
  // message's, the 0x80 that ends it, or zero; the block that ends the true
  // message also takes the bit length, and the state after it is kept.
  const size_t last = (longest + 8) / kBlockLen;
  // The +8 leaves room for the length field: a total of 55 ends in block 0, while 56 pushes the
  // length into block 1. As total lies between shortest and longest, this index lies between fixed
  // and last.
  const size_t final_block = (total + 8) / kBlockLen;  // secret
  const uint64_t bits = (static_cast<uint64_t>(kBlockLen) + total) * 8;
  uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  uint32_t kept[8] = {};
  // The loop bounds are public. With a 13-byte head and lengths from 0 to 256, fixed is 0 and last
  // is (269 + 8) / 64 = 4, so five blocks are compressed whatever len is.
  for (size_t i = fixed; i <= last; ++i) {
    const size_t start = i * kBlockLen;
    for (size_t t = 0; t < kBlockLen; ++t) {
      const size_t pos = start + t;
      const uint8_t b = pos < longest ? byte_at(pos) : 0;  // a public bound
      // Lt and Eq give all-ones or zero masks: bytes before total pass, the byte at total becomes
      // 0x80 and later ones become zero, with no branch on total.
      block[t] = static_cast<uint8_t>((b & Lt(pos, total)) | (0x80 & Eq(pos, total)));
    }
    const size_t is_final = Eq(i, final_block);
    // In the final block the last 8 bytes lie past the 0x80 and are still zero, so OR sets them to
    // the length; in other blocks the mask leaves them alone.
    for (size_t t = 0; t < 8; ++t) block[kBlockLen - 8 + t] |= static_cast<uint8_t>(length[t] & is_final);
    Compress(d, state, block);
    // Exactly one block matches, so OR-ing the masked states leaves its state in kept.
    // Compressions after it still run, but their results are dropped.
    for (int j = 0; j < 8; ++j) kept[j] |= state[j] & static_cast<uint32_t>(is_final);
  }
  // The outer hash over the inner digest: one block after the key block.
  uint8_t outer_block[kBlockLen] = {};
  Serialize(kept, outer_block);
  outer_block[kDigestLen] = 0x80;
  // The outer message is the 64-byte key block and the 32-byte inner digest, so its length is
  // always 96 * 8 = 768 bits.
  const uint64_t outer_bits = (kBlockLen + kDigestLen) * 8;
  for (int i = 0; i < 8; ++i) outer_block[kBlockLen - 1 - i] = static_cast<uint8_t>(outer_bits >> (8 * i));
  std::memcpy(state, outer_, sizeof state);
  Compress(d, state, outer_block);
  Serialize(state, out);
  // The buffers hold message bytes and keyed hash states, including the inner digest, so they are
  // wiped before the stack is reused.
  OPENSSL_cleanse(block, sizeof block);
  OPENSSL_cleanse(outer_block, sizeof outer_block);
  OPENSSL_cleanse(kept, sizeof kept);
  OPENSSL_cleanse(state, sizeof state);
}

// The count is never reset, so a caller takes the difference of two readings made on the same
// thread.
uint64_t CompressionsOnThisThread() { return ct_mac_detail::t_compressions; }

}  // namespace gmtls::ct
