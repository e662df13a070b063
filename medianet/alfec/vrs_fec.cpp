// The Reed-Solomon erasure codec (see vrs_fec.h).

#include "alfec/vrs_fec.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace vrs_fec_local {

// x^8 + x^4 + x^3 + x^2 + 1, character i the coefficient of x^i.
constexpr char kFieldPolynomial[] = "101110001";

struct Field {
  u8 exp[510];
  s32 log[256];
  u8 inv[256];
  u8 mul[256][256];
  // c times every low nibble and every high nibble: the two 16-byte tables
  // of a byte shuffle that multiplies 32 bytes at once.
  alignas(16) u8 lo[256][16];
  alignas(16) u8 hi[256][16];
  // Multiplication by c as the 8 x 8 bit matrix of GFNI's affine step: byte
  // 7 - i holds the bits j for which bit i of c * x^j is set.
  u64 affine[256];
  // The widest path this processor has, and the widest one the codec takes
  // (the tests take each in turn).
  s32 machine_path = alfec_gf::kPathBytewise;
  std::atomic<s32> path{alfec_gf::kPathBytewise};
};

Field g_field;

// x mod 255 for the sums of two logarithms and the products of init.
inline s32 Mod255(s32 x) {
  while (x >= 255) {
    x -= 255;
    x = (x >> 8) + (x & 255);
  }
  return x;
}

void BuildField() {
  Field& f = g_field;
  f.exp[8] = 0;
  for (int i = 0; i < 8; ++i) {
    f.exp[i] = static_cast<u8>(1u << i);
    if (kFieldPolynomial[i] == '1') f.exp[8] ^= static_cast<u8>(1u << i);
  }
  for (int i = 9; i < 255; ++i) {
    f.exp[i] = f.exp[i - 1] >= 0x80 ? static_cast<u8>(f.exp[8] ^ ((f.exp[i - 1] ^ 0x80) << 1))
                                     : static_cast<u8>(f.exp[i - 1] << 1);
  }
  for (int i = 0; i < 255; ++i) {
    f.exp[i + 255] = f.exp[i];
    f.log[f.exp[i]] = i;
  }
  f.log[0] = 255;
  f.inv[0] = 0;
  f.inv[1] = 1;
  for (int x = 2; x < 256; ++x) f.inv[x] = f.exp[255 - f.log[x]];
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      f.mul[a][b] = (a == 0 || b == 0) ? 0 : f.exp[Mod255(f.log[a] + f.log[b])];
    }
  }
  for (int c = 0; c < 256; ++c) {
    for (int i = 0; i < 16; ++i) {
      f.lo[c][i] = f.mul[c][i];
      f.hi[c][i] = f.mul[c][i << 4];
    }
  }
  for (int c = 0; c < 256; ++c) {
    u64 m = 0;
    for (int i = 0; i < 8; ++i) {
      u64 row = 0;
      for (int j = 0; j < 8; ++j) row |= u64{(f.mul[c][1 << j] >> i) & 1u} << j;
      m |= row << (8 * (7 - i));
    }
    f.affine[c] = m;
  }
  if (__builtin_cpu_supports("avx2")) f.machine_path = alfec_gf::kPathAvx2;
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) {
    f.machine_path = __builtin_cpu_supports("gfni") ? alfec_gf::kPathAvx512Gfni : alfec_gf::kPathAvx512;
  }
  f.path.store(f.machine_path, std::memory_order_relaxed);
}

// Built on first use. A function-local static costs one load on every later
// call, where std::call_once goes through the thread library each time (it
// is called once per row of every block).
Field& TheField() {
  static const bool built = (BuildField(), true);
  (void)built;
  return g_field;
}


constexpr s32 kMaxSymbols = 255;

// dst ^= c * src over len bytes; 16 bytes a step, each word gathered from
// eight lookups.
void AddMul(u8* dst, const u8* src, u8 c, s32 len) {
  if (c == 0 || len <= 0) return;
  const u8* row = TheField().mul[c];
  s32 i = 0;
  for (; i + 16 <= len; i += 16) {
    u64 w[2];
    for (int half = 0; half < 2; ++half) {
      const u8* s = src + i + half * 8;
      w[half] = u64{row[s[0]]} | u64{row[s[1]]} << 8 | u64{row[s[2]]} << 16 | u64{row[s[3]]} << 24 |
                u64{row[s[4]]} << 32 | u64{row[s[5]]} << 40 | u64{row[s[6]]} << 48 | u64{row[s[7]]} << 56;
    }
    u64 d[2];
    std::memcpy(d, dst + i, sizeof d);
    d[0] ^= w[0];
    d[1] ^= w[1];
    std::memcpy(dst + i, d, sizeof d);
  }
  for (; i < len; ++i) dst[i] ^= row[src[i]];
}

// The same, 32 bytes a step through the nibble tables; the tail as above.
__attribute__((target("avx2"))) void AddMulAvx2(u8* dst, const u8* src, u8 c, s32 len) {
  if (c == 0 || len <= 0) return;
  const Field& f = TheField();
  const __m256i lo = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(f.lo[c])));
  const __m256i hi = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(f.hi[c])));
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  s32 i = 0;
  for (; i + 32 <= len; i += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i p = _mm256_xor_si256(_mm256_shuffle_epi8(lo, _mm256_and_si256(x, nibble)),
                                       _mm256_shuffle_epi8(hi, _mm256_and_si256(_mm256_srli_epi64(x, 4), nibble)));
    __m256i* d = reinterpret_cast<__m256i*>(dst + i);
    _mm256_storeu_si256(d, _mm256_xor_si256(_mm256_loadu_si256(d), p));
  }
  AddMul(dst + i, src + i, c, len - i);
}

// dsts[r] ^= sum over j of coef[r * nin + j] * srcs[j], each pair over the
// shorter of its two lengths (a shorter source counts as zero-padded, a
// shorter destination takes only its own length). Up to four destinations
// are summed in registers over one read of each source, a step at a time:
// the 512-bit passes over the whole of each destination, the 256-bit one up
// to the shortest destination and from each source the steps it fills (a
// frame's short last packet among full ones leaves the others in the
// registers), what is left of each pair then going one pair at a time.
// In the 512-bit passes a coefficient of 1 adds the source itself and one
// of 0 nothing, without a product (the legacy stack's P row is all ones);
// the 256-bit pass reads every coefficient's tables from a table laid out
// for the group (see PairTables).
struct Rows {
  u8* const* dsts;
  const s32* dst_lens;
  s32 nout;
  const u8* const* srcs;
  const s32* src_lens;
  s32 nin;
  const u8* coef;
};

// The passes below sum a group of N destinations (1 to 4) with one named
// register (or pair) each: the compiler keeps named values in registers
// where it would keep an array indexed in a loop in memory.

// d ^= a over 32 bytes, those where `keep` is 0 left as they are.
__attribute__((target("avx2"), always_inline)) inline void AddToAvx2(u8* d, __m256i a, __m256i keep) {
  __m256i* p = reinterpret_cast<__m256i*>(d);
  _mm256_storeu_si256(p, _mm256_xor_si256(_mm256_loadu_si256(p), _mm256_and_si256(a, keep)));
}

// 32 bytes 0 and 32 bytes 0xFF: the 32 read from byte t keep the last t.
alignas(64) constexpr u8 kKeepLast[64] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The nibble tables of one source's coefficients towards the destinations
// of a group, in the order a step reads them: the group's tables for a chunk
// of sources lie one after the other, so that a step reads each pair's two
// tables straight from the next place (no coefficient to look up, no branch
// on its value: the tables of 0 and 1 give the products 0 and x).
struct PairTables {
  alignas(32) u8 lo[16];
  u8 hi[16];
};
// Sources a group's tables are laid out for at once (8 KiB of tables for
// four destinations).
constexpr s32 kTableChunk = 64;

// a ^= the product of x (split into its low (l) and high (h) nibbles) by the
// coefficient whose tables are t.
__attribute__((target("avx2"), always_inline)) inline void AddTableProductAvx2(__m256i& a, __m256i l, __m256i h,
                                                                              const PairTables& t) {
  const __m256i lo = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.lo)));
  const __m256i hi = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.hi)));
  a = _mm256_xor_si256(a, _mm256_xor_si256(_mm256_shuffle_epi8(lo, l), _mm256_shuffle_epi8(hi, h)));
}

// The same over two steps: (a, b) ^= the products of the bytes x and y (in
// nibbles) by the coefficient whose tables are t.
__attribute__((target("avx2"), always_inline)) inline void AddTablePairAvx2(__m256i& a, __m256i& b, __m256i xl,
                                                                           __m256i xh, __m256i yl, __m256i yh,
                                                                           const PairTables& t) {
  const __m256i lo = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.lo)));
  const __m256i hi = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.hi)));
  a = _mm256_xor_si256(a, _mm256_xor_si256(_mm256_shuffle_epi8(lo, xl), _mm256_shuffle_epi8(hi, xh)));
  b = _mm256_xor_si256(b, _mm256_xor_si256(_mm256_shuffle_epi8(lo, yl), _mm256_shuffle_epi8(hi, yh)));
}

// Destinations [r0, r0 + N) over [0, common) (common >= 32), 32 bytes a
// step, summed over sources [j0, j1) whose tables are tabs[j - j0][q]; the
// bytes past the last whole step by one more step that ends at `common` (it
// overlaps the step before, whose bytes it leaves alone), over the sources
// that reach `common`. Steps that every source fills (below `shortest`, the
// shortest source's length) read them without a check.
template <int N>
__attribute__((target("avx2"))) void StepsAvx2(const Rows& rows, s32 r0, s32 common, s32 shortest, s32 j0, s32 j1,
                                              const PairTables (*tabs)[4]) {
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  const __m256i all = _mm256_set1_epi8(-1);
  const s32 count = j1 - j0;
  const u8* const* srcs = rows.srcs + j0;
  const s32* src_lens = rows.src_lens + j0;
  u8* const* d = rows.dsts + r0;
  const s32 chunks = common / 32 * 32;
  const s32 whole = std::min(chunks, shortest / 32 * 32);
  s32 off = 0;
  // Two steps at once where both are whole: each pair's tables, read once,
  // serve 64 bytes.
  for (; off + 64 <= whole; off += 64) {
    __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
    __m256i b0 = a0, b1 = a0, b2 = a0, b3 = a0;
    for (s32 j = 0; j < count; ++j) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(srcs[j] + off));
      const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(srcs[j] + off + 32));
      const __m256i xl = _mm256_and_si256(x, nibble);
      const __m256i xh = _mm256_and_si256(_mm256_srli_epi64(x, 4), nibble);
      const __m256i yl = _mm256_and_si256(y, nibble);
      const __m256i yh = _mm256_and_si256(_mm256_srli_epi64(y, 4), nibble);
      const PairTables* t = tabs[j];
      AddTablePairAvx2(a0, b0, xl, xh, yl, yh, t[0]);
      if constexpr (N > 1) AddTablePairAvx2(a1, b1, xl, xh, yl, yh, t[1]);
      if constexpr (N > 2) AddTablePairAvx2(a2, b2, xl, xh, yl, yh, t[2]);
      if constexpr (N > 3) AddTablePairAvx2(a3, b3, xl, xh, yl, yh, t[3]);
    }
    AddToAvx2(d[0] + off, a0, all);
    AddToAvx2(d[0] + off + 32, b0, all);
    if constexpr (N > 1) {
      AddToAvx2(d[1] + off, a1, all);
      AddToAvx2(d[1] + off + 32, b1, all);
    }
    if constexpr (N > 2) {
      AddToAvx2(d[2] + off, a2, all);
      AddToAvx2(d[2] + off + 32, b2, all);
    }
    if constexpr (N > 3) {
      AddToAvx2(d[3] + off, a3, all);
      AddToAvx2(d[3] + off + 32, b3, all);
    }
  }
  for (; off < whole; off += 32) {
    __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
    for (s32 j = 0; j < count; ++j) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(srcs[j] + off));
      const __m256i l = _mm256_and_si256(x, nibble);
      const __m256i h = _mm256_and_si256(_mm256_srli_epi64(x, 4), nibble);
      const PairTables* t = tabs[j];
      AddTableProductAvx2(a0, l, h, t[0]);
      if constexpr (N > 1) AddTableProductAvx2(a1, l, h, t[1]);
      if constexpr (N > 2) AddTableProductAvx2(a2, l, h, t[2]);
      if constexpr (N > 3) AddTableProductAvx2(a3, l, h, t[3]);
    }
    AddToAvx2(d[0] + off, a0, all);
    if constexpr (N > 1) AddToAvx2(d[1] + off, a1, all);
    if constexpr (N > 2) AddToAvx2(d[2] + off, a2, all);
    if constexpr (N > 3) AddToAvx2(d[3] + off, a3, all);
  }
  const s32 steps = common > chunks ? chunks + 32 : chunks;
  for (; off < steps; off += 32) {
    const bool last = off >= chunks;
    const s32 at = last ? common - 32 : off;
    __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
    for (s32 j = 0; j < count; ++j) {
      if (src_lens[j] < at + 32) continue;
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(srcs[j] + at));
      const __m256i l = _mm256_and_si256(x, nibble);
      const __m256i h = _mm256_and_si256(_mm256_srli_epi64(x, 4), nibble);
      const PairTables* t = tabs[j];
      AddTableProductAvx2(a0, l, h, t[0]);
      if constexpr (N > 1) AddTableProductAvx2(a1, l, h, t[1]);
      if constexpr (N > 2) AddTableProductAvx2(a2, l, h, t[2]);
      if constexpr (N > 3) AddTableProductAvx2(a3, l, h, t[3]);
    }
    const __m256i keep =
        last ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kKeepLast + (common - chunks))) : all;
    AddToAvx2(d[0] + at, a0, keep);
    if constexpr (N > 1) AddToAvx2(d[1] + at, a1, keep);
    if constexpr (N > 2) AddToAvx2(d[2] + at, a2, keep);
    if constexpr (N > 3) AddToAvx2(d[3] + at, a3, keep);
  }
}

// The shortest source's length.
inline s32 ShortestSource(const Rows& rows) {
  s32 shortest = rows.src_lens[0];
  for (s32 j = 1; j < rows.nin; ++j) shortest = std::min(shortest, rows.src_lens[j]);
  return shortest;
}

// The 256-bit pass over [0, common) of every destination (common >= 32):
// groups of up to four destinations, each over chunks of the sources with
// the chunk's tables laid out first.
void AccumulateCommonAvx2(const Rows& rows, s32 common) {
  const Field& f = TheField();
  const s32 shortest = ShortestSource(rows);
  PairTables tabs[kTableChunk][4];
  for (s32 r0 = 0; r0 < rows.nout; r0 += 4) {
    const s32 n = std::min<s32>(4, rows.nout - r0);
    for (s32 j0 = 0; j0 < rows.nin; j0 += kTableChunk) {
      const s32 j1 = std::min(rows.nin, j0 + kTableChunk);
      for (s32 j = j0; j < j1; ++j) {
        for (s32 q = 0; q < n; ++q) {
          const u8 c = rows.coef[(r0 + q) * rows.nin + j];
          std::memcpy(tabs[j - j0][q].lo, f.lo[c], 16);
          std::memcpy(tabs[j - j0][q].hi, f.hi[c], 16);
        }
      }
      switch (n) {
        case 1: StepsAvx2<1>(rows, r0, common, shortest, j0, j1, tabs); break;
        case 2: StepsAvx2<2>(rows, r0, common, shortest, j0, j1, tabs); break;
        case 3: StepsAvx2<3>(rows, r0, common, shortest, j0, j1, tabs); break;
        default: StepsAvx2<4>(rows, r0, common, shortest, j0, j1, tabs); break;
      }
    }
  }
}

// The same as the 256-bit pass, 128 bytes (two registers) a step, so that
// each coefficient's tables are read once for both, over the whole of
// every destination: a source's bytes past its length, and a destination's
// past its own, are masked out of the loads and stores (a masked-out byte is
// neither read nor written), so a shorter source counts as zero-padded and
// no pair is left for a pair-at-a-time tail.
// (GCC 12 takes the intrinsics' own undefined-value idiom for a read of an
// uninitialised value.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
inline __mmask64 FirstBytes(s32 n) {
  if (n <= 0) return 0;
  return n >= 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1;
}

// The two registers of a 128-byte step of a source that has `have` bytes
// there (a whole step, or its first bytes and zeros).
__attribute__((target("avx512f,avx512bw"), always_inline)) inline void LoadStep(const u8* src, s32 have, __m512i* x0,
                                                                                __m512i* x1) {
  if (have == 128) {
    *x0 = _mm512_loadu_si512(src);
    *x1 = _mm512_loadu_si512(src + 64);
  } else {
    *x0 = _mm512_maskz_loadu_epi8(FirstBytes(have), src);
    *x1 = _mm512_maskz_loadu_epi8(FirstBytes(have - 64), src + 64);
  }
}

// d ^= the two sums over the first `width` bytes of a 128-byte step (none
// when width <= 0).
__attribute__((target("avx512f,avx512bw"), always_inline)) inline void AddStep(u8* d, s32 width, __m512i a0,
                                                                               __m512i a1) {
  if (width >= 128) {
    _mm512_storeu_si512(d, _mm512_xor_si512(_mm512_loadu_si512(d), a0));
    _mm512_storeu_si512(d + 64, _mm512_xor_si512(_mm512_loadu_si512(d + 64), a1));
  } else if (width > 0) {
    const __mmask64 w0 = FirstBytes(width), w1 = FirstBytes(width - 64);
    _mm512_mask_storeu_epi8(d, w0, _mm512_xor_si512(_mm512_maskz_loadu_epi8(w0, d), a0));
    _mm512_mask_storeu_epi8(d + 64, w1, _mm512_xor_si512(_mm512_maskz_loadu_epi8(w1, d + 64), a1));
  }
}

// The longest of destinations [r0, r0 + n).
inline s32 LongestOf(const Rows& rows, s32 r0, s32 n) {
  s32 longest = 0;
  for (s32 r = r0; r < r0 + n; ++r) longest = std::max(longest, rows.dst_lens[r]);
  return longest;
}

// (a0, a1) ^= c * (x0, x1) through the nibble tables.
__attribute__((target("avx512f,avx512bw"), always_inline)) inline void AddProduct512(__m512i& a0, __m512i& a1,
                                                                                    __m512i x0, __m512i x1,
                                                                                    __m512i l0, __m512i h0,
                                                                                    __m512i l1, __m512i h1, u8 c,
                                                                                    const Field& f) {
  if (c <= 1) {
    if (c == 1) {
      a0 = _mm512_xor_si512(a0, x0);
      a1 = _mm512_xor_si512(a1, x1);
    }
    return;
  }
  const __m512i lo = _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(f.lo[c])));
  const __m512i hi = _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(f.hi[c])));
  a0 = _mm512_ternarylogic_epi64(a0, _mm512_shuffle_epi8(lo, l0), _mm512_shuffle_epi8(hi, h0), 0x96);
  a1 = _mm512_ternarylogic_epi64(a1, _mm512_shuffle_epi8(lo, l1), _mm512_shuffle_epi8(hi, h1), 0x96);
}

// The shortest of destinations [r0, r0 + n).
inline s32 ShortestOf(const Rows& rows, s32 r0, s32 n) {
  s32 shortest = rows.dst_lens[r0];
  for (s32 r = r0 + 1; r < r0 + n; ++r) shortest = std::min(shortest, rows.dst_lens[r]);
  return shortest;
}

// d ^= the two sums of a whole 128-byte step.
__attribute__((target("avx512f,avx512bw"), always_inline)) inline void AddWhole(u8* d, __m512i a0, __m512i a1) {
  _mm512_storeu_si512(d, _mm512_xor_si512(_mm512_loadu_si512(d), a0));
  _mm512_storeu_si512(d + 64, _mm512_xor_si512(_mm512_loadu_si512(d + 64), a1));
}

// Destinations [r0, r0 + N), 128 bytes a step: first the steps that every
// source (`shortest` the shortest one's length) and every destination of
// the group fills, with plain loads and stores, then the rest masked.
template <int N>
__attribute__((target("avx512f,avx512bw"))) void StepsAvx512(const Rows& rows, s32 r0, s32 shortest) {
  const Field& f = TheField();
  const __m512i nibble = _mm512_set1_epi8(0x0f);
  const s32 nin = rows.nin;
  const u8* c0 = rows.coef + r0 * nin;
  const u8* c1 = c0 + nin;
  const u8* c2 = c1 + nin;
  const u8* c3 = c2 + nin;
  u8* const* d = rows.dsts + r0;
  const s32* dl = rows.dst_lens + r0;
  const s32 longest = LongestOf(rows, r0, N);
  const s32 whole = std::min(shortest, ShortestOf(rows, r0, N)) / 128 * 128;
  s32 off = 0;
  for (; off < whole; off += 128) {
    __m512i a0 = _mm512_setzero_si512(), b0 = a0, a1 = a0, b1 = a0, a2 = a0, b2 = a0, a3 = a0, b3 = a0;
    for (s32 j = 0; j < nin; ++j) {
      const __m512i x0 = _mm512_loadu_si512(rows.srcs[j] + off);
      const __m512i x1 = _mm512_loadu_si512(rows.srcs[j] + off + 64);
      const __m512i l0 = _mm512_and_si512(x0, nibble);
      const __m512i h0 = _mm512_and_si512(_mm512_srli_epi64(x0, 4), nibble);
      const __m512i l1 = _mm512_and_si512(x1, nibble);
      const __m512i h1 = _mm512_and_si512(_mm512_srli_epi64(x1, 4), nibble);
      AddProduct512(a0, b0, x0, x1, l0, h0, l1, h1, c0[j], f);
      if constexpr (N > 1) AddProduct512(a1, b1, x0, x1, l0, h0, l1, h1, c1[j], f);
      if constexpr (N > 2) AddProduct512(a2, b2, x0, x1, l0, h0, l1, h1, c2[j], f);
      if constexpr (N > 3) AddProduct512(a3, b3, x0, x1, l0, h0, l1, h1, c3[j], f);
    }
    AddWhole(d[0] + off, a0, b0);
    if constexpr (N > 1) AddWhole(d[1] + off, a1, b1);
    if constexpr (N > 2) AddWhole(d[2] + off, a2, b2);
    if constexpr (N > 3) AddWhole(d[3] + off, a3, b3);
  }
  for (; off < longest; off += 128) {
    const s32 width = std::min<s32>(128, longest - off);
    __m512i a0 = _mm512_setzero_si512(), b0 = a0, a1 = a0, b1 = a0, a2 = a0, b2 = a0, a3 = a0, b3 = a0;
    for (s32 j = 0; j < nin; ++j) {
      const s32 have = std::min(rows.src_lens[j] - off, width);
      if (have <= 0) continue;
      __m512i x0, x1;
      LoadStep(rows.srcs[j] + off, have, &x0, &x1);
      const __m512i l0 = _mm512_and_si512(x0, nibble);
      const __m512i h0 = _mm512_and_si512(_mm512_srli_epi64(x0, 4), nibble);
      const __m512i l1 = _mm512_and_si512(x1, nibble);
      const __m512i h1 = _mm512_and_si512(_mm512_srli_epi64(x1, 4), nibble);
      AddProduct512(a0, b0, x0, x1, l0, h0, l1, h1, c0[j], f);
      if constexpr (N > 1) AddProduct512(a1, b1, x0, x1, l0, h0, l1, h1, c1[j], f);
      if constexpr (N > 2) AddProduct512(a2, b2, x0, x1, l0, h0, l1, h1, c2[j], f);
      if constexpr (N > 3) AddProduct512(a3, b3, x0, x1, l0, h0, l1, h1, c3[j], f);
    }
    AddStep(d[0] + off, dl[0] - off, a0, b0);
    if constexpr (N > 1) AddStep(d[1] + off, dl[1] - off, a1, b1);
    if constexpr (N > 2) AddStep(d[2] + off, dl[2] - off, a2, b2);
    if constexpr (N > 3) AddStep(d[3] + off, dl[3] - off, a3, b3);
  }
}

// The same steps with GFNI: a coefficient's product is one affine step of
// each register by the coefficient's bit matrix, in place of the two
// nibble shuffles and the split of the source into nibbles. The matrices of
// a group of destinations are looked up once, before its steps (a
// coefficient of 1 costs a product here too: its matrix is the identity,
// and a test of it would cost as much).
__attribute__((target("avx512f,avx512bw,gfni"), always_inline)) inline void AddProductGfni(__m512i& a0, __m512i& a1,
                                                                                          __m512i x0, __m512i x1,
                                                                                          const u64* m) {
  const __m512i a = _mm512_set1_epi64(static_cast<long long>(*m));
  a0 = _mm512_xor_si512(a0, _mm512_gf2p8affine_epi64_epi8(x0, a, 0));
  a1 = _mm512_xor_si512(a1, _mm512_gf2p8affine_epi64_epi8(x1, a, 0));
}

template <int N>
__attribute__((target("avx512f,avx512bw,gfni"))) void StepsGfni(const Rows& rows, s32 r0, s32 shortest) {
  const Field& f = TheField();
  const s32 nin = rows.nin;
  u64 matrices[N][kMaxSymbols];
  for (s32 r = 0; r < N; ++r) {
    for (s32 j = 0; j < nin; ++j) matrices[r][j] = f.affine[rows.coef[(r0 + r) * nin + j]];
  }
  const u64* m0 = matrices[0];
  const u64* m1 = matrices[N > 1 ? 1 : 0];
  const u64* m2 = matrices[N > 2 ? 2 : 0];
  const u64* m3 = matrices[N > 3 ? 3 : 0];
  u8* const* d = rows.dsts + r0;
  const s32* dl = rows.dst_lens + r0;
  const s32 longest = LongestOf(rows, r0, N);
  const s32 whole = std::min(shortest, ShortestOf(rows, r0, N)) / 128 * 128;
  s32 off = 0;
  for (; off < whole; off += 128) {
    __m512i a0 = _mm512_setzero_si512(), b0 = a0, a1 = a0, b1 = a0, a2 = a0, b2 = a0, a3 = a0, b3 = a0;
    for (s32 j = 0; j < nin; ++j) {
      const __m512i x0 = _mm512_loadu_si512(rows.srcs[j] + off);
      const __m512i x1 = _mm512_loadu_si512(rows.srcs[j] + off + 64);
      AddProductGfni(a0, b0, x0, x1, m0 + j);
      if constexpr (N > 1) AddProductGfni(a1, b1, x0, x1, m1 + j);
      if constexpr (N > 2) AddProductGfni(a2, b2, x0, x1, m2 + j);
      if constexpr (N > 3) AddProductGfni(a3, b3, x0, x1, m3 + j);
    }
    AddWhole(d[0] + off, a0, b0);
    if constexpr (N > 1) AddWhole(d[1] + off, a1, b1);
    if constexpr (N > 2) AddWhole(d[2] + off, a2, b2);
    if constexpr (N > 3) AddWhole(d[3] + off, a3, b3);
  }
  for (; off < longest; off += 128) {
    const s32 width = std::min<s32>(128, longest - off);
    __m512i a0 = _mm512_setzero_si512(), b0 = a0, a1 = a0, b1 = a0, a2 = a0, b2 = a0, a3 = a0, b3 = a0;
    for (s32 j = 0; j < nin; ++j) {
      const s32 have = std::min(rows.src_lens[j] - off, width);
      if (have <= 0) continue;
      __m512i x0, x1;
      LoadStep(rows.srcs[j] + off, have, &x0, &x1);
      AddProductGfni(a0, b0, x0, x1, m0 + j);
      if constexpr (N > 1) AddProductGfni(a1, b1, x0, x1, m1 + j);
      if constexpr (N > 2) AddProductGfni(a2, b2, x0, x1, m2 + j);
      if constexpr (N > 3) AddProductGfni(a3, b3, x0, x1, m3 + j);
    }
    AddStep(d[0] + off, dl[0] - off, a0, b0);
    if constexpr (N > 1) AddStep(d[1] + off, dl[1] - off, a1, b1);
    if constexpr (N > 2) AddStep(d[2] + off, dl[2] - off, a2, b2);
    if constexpr (N > 3) AddStep(d[3] + off, dl[3] - off, a3, b3);
  }
}
#pragma GCC diagnostic pop

void AccumulateAvx512(const Rows& rows) {
  const s32 shortest = ShortestSource(rows);
  for (s32 r0 = 0; r0 < rows.nout; r0 += 4) {
    switch (std::min<s32>(4, rows.nout - r0)) {
      case 1: StepsAvx512<1>(rows, r0, shortest); break;
      case 2: StepsAvx512<2>(rows, r0, shortest); break;
      case 3: StepsAvx512<3>(rows, r0, shortest); break;
      default: StepsAvx512<4>(rows, r0, shortest); break;
    }
  }
}

void AccumulateGfni(const Rows& rows) {
  const s32 shortest = ShortestSource(rows);
  for (s32 r0 = 0; r0 < rows.nout; r0 += 4) {
    switch (std::min<s32>(4, rows.nout - r0)) {
      case 1: StepsGfni<1>(rows, r0, shortest); break;
      case 2: StepsGfni<2>(rows, r0, shortest); break;
      case 3: StepsGfni<3>(rows, r0, shortest); break;
      default: StepsGfni<4>(rows, r0, shortest); break;
    }
  }
}

void Accumulate(const Rows& rows) {
  if (rows.nout <= 0 || rows.nin <= 0) return;
  const s32 path = TheField().path.load(std::memory_order_relaxed);
  // The 512-bit passes take every pair whole.
  if (path == alfec_gf::kPathAvx512Gfni) return AccumulateGfni(rows);
  if (path == alfec_gf::kPathAvx512) return AccumulateAvx512(rows);
  const bool avx2 = path >= alfec_gf::kPathAvx2;
  s32 common = rows.dst_lens[0];
  for (s32 r = 0; r < rows.nout; ++r) common = std::min(common, rows.dst_lens[r]);
  // The 256-bit pass covers [0, common) of the destinations, and of each
  // source all of that when it reaches `common`, else the whole steps
  // within its length.
  const bool wide = avx2 && common >= 32;
  if (wide) AccumulateCommonAvx2(rows, common);
  const s32 chunks = wide ? common / 32 * 32 : 0;
  const Field& f = TheField();
  for (s32 j = 0; j < rows.nin; ++j) {
    s32 covered = 0;
    if (wide) covered = rows.src_lens[j] >= common ? common : std::min(chunks, std::max<s32>(0, rows.src_lens[j] / 32 * 32));
    for (s32 r = 0; r < rows.nout; ++r) {
      // Pairs the wide pass covered whole leave nothing (the common case
      // of equal lengths: no call at all).
      const s32 len = std::min(rows.dst_lens[r], rows.src_lens[j]) - covered;
      if (len <= 0) continue;
      const u8 c = rows.coef[r * rows.nin + j];
      if (c == 0) continue;
      u8* d = rows.dsts[r] + covered;
      const u8* src = rows.srcs[j] + covered;
      if (len < 16) {
        // A short rest (the two length bytes of a packet, the last bytes of
        // a short source) is a few lookups: no call for each pair.
        const u8* row = f.mul[c];
        for (s32 i = 0; i < len; ++i) d[i] ^= row[src[i]];
      } else if (avx2) {
        AddMulAvx2(d, src, c, len);
      } else {
        AddMul(d, src, c, len);
      }
    }
  }
}

// Inverts a k x k Vandermonde matrix (its column 1 holds the points) in place.
void VandermondeInvert(u8* src, s32 k) {
  if (k == 1) return;
  const auto& mul = TheField().mul;
  u8 c[kMaxSymbols] = {};
  u8 b[kMaxSymbols];
  u8 p[kMaxSymbols];
  for (s32 i = 0; i < k; ++i) p[i] = src[i * k + 1];
  // The coefficients of prod (x - p_i), the leading 1 left out.
  c[k - 1] = p[0];
  for (s32 i = 1; i < k; ++i) {
    const u8 pi = p[i];
    for (s32 j = k - i; j <= k - 2; ++j) c[j] ^= mul[pi][c[j + 1]];
    c[k - 1] ^= pi;
  }
  for (s32 row = 0; row < k; ++row) {
    const u8 x = p[row];
    u8 t = 1;
    b[k - 1] = 1;
    for (s32 i = k - 2; i >= 0; --i) {
      b[i] = c[i + 1] ^ mul[x][b[i + 1]];
      t = mul[x][t] ^ b[i];
    }
    const u8 inv_t = TheField().inv[t];
    for (s32 col = 0; col < k; ++col) src[col * k + row] = mul[inv_t][b[col]];
  }
}

// Gauss-Jordan inversion in place with a pivot search: 0, or 1 when the
// matrix is singular.
s32 InvertMat(u8* src, s32 k) {
  s32 indxc[kMaxSymbols];
  s32 indxr[kMaxSymbols];
  s32 ipiv[kMaxSymbols] = {};
  u8 id_row[kMaxSymbols] = {};
  for (s32 col = 0; col < k; ++col) {
    s32 irow = -1;
    s32 icol = -1;
    if (ipiv[col] != 1 && src[col * k + col] != 0) {
      irow = col;
      icol = col;
    } else {
      for (s32 row = 0; row < k && irow < 0; ++row) {
        if (ipiv[row] == 1) continue;
        for (s32 ix = 0; ix < k; ++ix) {
          if (ipiv[ix] == 0) {
            if (src[row * k + ix] != 0) {
              irow = row;
              icol = ix;
              break;
            }
          } else if (ipiv[ix] > 1) {
            return 1;
          }
        }
      }
      if (irow < 0) return 1;
    }
    ++ipiv[icol];
    if (irow != icol) {
      for (s32 ix = 0; ix < k; ++ix) std::swap(src[irow * k + ix], src[icol * k + ix]);
    }
    indxr[col] = irow;
    indxc[col] = icol;
    u8* pivot_row = src + icol * k;
    u8 c = pivot_row[icol];
    if (c == 0) return 1;
    if (c != 1) {
      // The pivot's place ends holding 1 / c: the inverse's own entry.
      pivot_row[icol] = 1;
      c = TheField().inv[c];
      for (s32 ix = 0; ix < k; ++ix) pivot_row[ix] = TheField().mul[c][pivot_row[ix]];
    }
    id_row[icol] = 1;
    if (std::memcmp(pivot_row, id_row, static_cast<size_t>(k)) != 0) {
      for (s32 ix = 0; ix < k; ++ix) {
        if (ix == icol) continue;
        u8* p = src + ix * k;
        c = p[icol];
        p[icol] = 0;
        AddMul(p, pivot_row, c, k);
      }
    }
    id_row[icol] = 0;
  }
  for (s32 col = k - 1; col >= 0; --col) {
    if (indxr[col] == indxc[col]) continue;
    for (s32 row = 0; row < k; ++row) std::swap(src[row * k + indxr[col]], src[row * k + indxc[col]]);
  }
  return 0;
}

// G = V * V_top^-1 for the (k + m) x k Vandermonde matrix V whose row 0 is
// (1, 0, ...) and row r the powers of alpha^(r - 1).
void BuildEncodingMatrix(u8* enc, s32 k, s32 m) {
  const auto& f = TheField();
  const s32 n = k + m;
  u8 tmp[kMaxSymbols * kMaxSymbols];
  tmp[0] = 1;
  for (s32 c = 1; c < k; ++c) tmp[c] = 0;
  for (s32 r = 1; r < n; ++r) {
    for (s32 c = 0; c < k; ++c) tmp[r * k + c] = f.exp[Mod255((r - 1) * c)];
  }
  VandermondeInvert(tmp, k);
  // Row r of G is the sum over i of V[r][i] times row i of the inverse:
  // the rows below the top k summed as a repair block is, over the rows of
  // the inverse as its sources (the same field sums, the widest path).
  std::memset(enc, 0, static_cast<size_t>(n) * static_cast<size_t>(k));
  if (m > 0) {
    u8* dsts[kMaxSymbols];
    s32 dst_lens[kMaxSymbols];
    const u8* srcs[kMaxSymbols];
    s32 src_lens[kMaxSymbols];
    for (s32 r = 0; r < m; ++r) {
      dsts[r] = enc + (k + r) * k;
      dst_lens[r] = k;
    }
    for (s32 i = 0; i < k; ++i) {
      srcs[i] = tmp + i * k;
      src_lens[i] = k;
    }
    Accumulate({dsts, dst_lens, m, srcs, src_lens, k, tmp + k * k});
  }
  for (s32 i = 0; i < k; ++i) enc[i * k + i] = 1;
}

// Row r of G depends on k and r only (it is row r of V times the inverse of
// V's top k rows), so the rows for k sources are computed once, for the
// largest repair count, and every block with k sources copies the first
// k + m of them: a block's set-up no longer inverts a matrix.
const u8* SharedEncodingRows(s32 k) {
  static std::mutex lock;
  static std::unique_ptr<u8[]> rows[kMaxSymbols + 1];
  std::lock_guard<std::mutex> hold(lock);
  if (!rows[k]) {
    std::unique_ptr<u8[]> r(new (std::nothrow) u8[static_cast<size_t>(kMaxSymbols) * static_cast<size_t>(k)]);
    if (!r) return nullptr;
    BuildEncodingMatrix(r.get(), k, kMaxSymbols - k);
    rows[k] = std::move(r);
  }
  return rows[k].get();
}

}  // namespace vrs_fec_local

namespace alfec_gf {
u8 Mul(u8 a, u8 b) { return vrs_fec_local::TheField().mul[a][b]; }
u8 Inv(u8 a) { return vrs_fec_local::TheField().inv[a]; }
const u8* ExpTable() { return vrs_fec_local::TheField().exp; }
s32 MachinePath() { return vrs_fec_local::TheField().machine_path; }
s32 LimitPath(s32 widest) {
  vrs_fec_local::Field& f = vrs_fec_local::TheField();
  return f.path.exchange(std::clamp(widest, kPathBytewise, f.machine_path), std::memory_order_relaxed);
}
s32 Path() { return vrs_fec_local::TheField().path.load(std::memory_order_relaxed); }
void MulAddRows(u8* const* dsts, const s32* dst_lens, s32 nout, const u8* const* srcs, const s32* src_lens,
                s32 nin, const u8* coef) {
  vrs_fec_local::Accumulate({dsts, dst_lens, nout, srcs, src_lens, nin, coef});
}
}  // namespace alfec_gf

namespace vfl = vrs_fec_local;

s32 vrs_fec::init(const fec_param_t* param) {
  if (param == nullptr || param->k <= 0 || param->m <= 0 || param->k + param->m >= 256) return -3;
  (void)vfl::TheField();
  if ((k_ != 0 && k_ != param->k) || (m_ != 0 && m_ != param->m)) {
    enc_matrix_.reset();
    dec_matrix_.reset();
  }
  k_ = param->k;
  m_ = param->m;
  const size_t n = static_cast<size_t>(k_) + static_cast<size_t>(m_);
  if (!enc_matrix_) {
    enc_matrix_.reset(new (std::nothrow) u8[n * static_cast<size_t>(k_)]());
    if (!enc_matrix_) return -4;
  }
  const u8* rows = vfl::SharedEncodingRows(k_);
  if (!rows) return -4;
  std::memcpy(enc_matrix_.get(), rows, n * static_cast<size_t>(k_));
  return 0;
}

s32 vrs_fec::encode(fec_symbol_t* sources, s32 k, fec_symbol_t* repairs, s32 m) {
  if (sources == nullptr || repairs == nullptr || k <= 0 || m <= 0) return -3;
  if (!is_encoder_) return -6;
  // Before init there is no matrix (the counts cannot match one yet).
  if (!enc_matrix_) return -2;
  if (k != k_ || m != m_) return -3;
  u8* dsts[vfl::kMaxSymbols];
  s32 dst_lens[vfl::kMaxSymbols];
  const u8* srcs[vfl::kMaxSymbols];
  s32 src_lens[vfl::kMaxSymbols];
  for (s32 i = 0; i < m; ++i) {
    dsts[i] = repairs[i].data;
    dst_lens[i] = repairs[i].data_len;
  }
  for (s32 j = 0; j < k; ++j) {
    srcs[j] = sources[j].data;
    src_lens[j] = sources[j].data_len;
  }
  vfl::Accumulate({dsts, dst_lens, m, srcs, src_lens, k, enc_matrix_.get() + k * k});
  return 0;
}

s32 vrs_fec::decode(fec_symbol_t* sources, s32 k, fec_symbol_t* repairs, s32 m) {
  if (sources == nullptr || repairs == nullptr || k != k_ || m != m_ || k_ == 0) return -3;
  // Which symbol stands at each source position: the source, or the next
  // repair that is not lost (the cursor only moves forward).
  s32 index[vfl::kMaxSymbols];
  s32 cursor = 0;
  bool lost = false;
  for (s32 i = 0; i < k; ++i) {
    if (sources[i].status != kFecSymbolLost) {
      index[i] = i;
      continue;
    }
    while (cursor < m && repairs[cursor].status == kFecSymbolLost) ++cursor;
    if (cursor >= m) return -1;
    index[i] = k + cursor++;
    lost = true;
  }
  if (!lost) return 0;
  const size_t kk = static_cast<size_t>(k) * static_cast<size_t>(k);
  if (!dec_matrix_) {
    dec_matrix_.reset(new (std::nothrow) u8[kk]);
    if (!dec_matrix_) return -4;
  }
  u8* d = dec_matrix_.get();
  std::memset(d, 0, kk);
  for (s32 i = 0; i < k; ++i) {
    if (index[i] < k) {
      d[i * k + i] = 1;
    } else {
      std::memcpy(d + i * k, enc_matrix_.get() + index[i] * k, static_cast<size_t>(k));
    }
  }
  if (vfl::InvertMat(d, k) != 0) {
    dec_matrix_.reset();
    return -1;
  }
  // The lost sources' rows of the inverse, over the symbols standing at
  // each position.
  u8* dsts[vfl::kMaxSymbols];
  s32 dst_lens[vfl::kMaxSymbols];
  const u8* srcs[vfl::kMaxSymbols];
  s32 src_lens[vfl::kMaxSymbols];
  s32 lost_rows[vfl::kMaxSymbols];
  s32 nout = 0;
  for (s32 c = 0; c < k; ++c) {
    const fec_symbol_t& input = index[c] < k ? sources[index[c]] : repairs[index[c] - k];
    srcs[c] = input.data;
    src_lens[c] = input.data_len;
    if (index[c] >= k) lost_rows[nout++] = c;
  }
  // The destinations' coefficients together, in order: at most m rows of k,
  // and k + m <= 255.
  u8 coef[128 * 128];
  for (s32 r = 0; r < nout; ++r) {
    dsts[r] = sources[lost_rows[r]].data;
    dst_lens[r] = sources[lost_rows[r]].data_len;
    std::memcpy(coef + r * k, d + lost_rows[r] * k, static_cast<size_t>(k));
  }
  vfl::Accumulate({dsts, dst_lens, nout, srcs, src_lens, k, coef});
  for (s32 r = 0; r < nout; ++r) sources[lost_rows[r]].status = kFecSymbolRebuilt;
  return 0;
}

namespace vrs_fec_local {
s32 MaxLen(const fec_symbol_t* symbols, s32 count) {
  s32 longest = 0;
  if (symbols == nullptr) return 0;
  for (s32 i = 0; i < count; ++i) {
    if (symbols[i].status != kFecSymbolLost) longest = std::max(longest, symbols[i].data_len);
  }
  return longest;
}
}  // namespace vrs_fec_local

s32 vrs_fec::get_max_source_len(const fec_symbol_t* symbols, s32 count) { return vfl::MaxLen(symbols, count); }
s32 vrs_fec::get_max_repair_len(const fec_symbol_t* symbols, s32 count) { return vfl::MaxLen(symbols, count); }

zrtfec* alfec_create(s32 type, s32 role) {
  if (type != kFecTypeVrs) return nullptr;
  return new (std::nothrow) vrs_fec(role == kFecRoleEncoder);
}

s32 alfec_init(zrtfec* fec, const fec_param_t* param) { return fec != nullptr ? fec->init(param) : -3; }
s32 alfec_encode(zrtfec* fec, fec_symbol_t* sources, s32 k, fec_symbol_t* repairs, s32 m) {
  return fec != nullptr ? fec->encode(sources, k, repairs, m) : -3;
}
s32 alfec_decode(zrtfec* fec, fec_symbol_t* sources, s32 k, fec_symbol_t* repairs, s32 m) {
  return fec != nullptr ? fec->decode(sources, k, repairs, m) : -3;
}
s32 alfec_get_max_source_len(zrtfec* fec, const fec_symbol_t* symbols, s32 count) {
  return fec != nullptr ? fec->get_max_source_len(symbols, count) : 0;
}
s32 alfec_get_max_repair_len(zrtfec* fec, const fec_symbol_t* symbols, s32 count) {
  return fec != nullptr ? fec->get_max_repair_len(symbols, count) : 0;
}
zrtfec* alfec_destroy(zrtfec* fec) {
  delete fec;
  return nullptr;
}
