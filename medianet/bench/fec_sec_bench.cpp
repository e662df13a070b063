// The packetizers' erasure codec beside its floors.
//
// BM_RsEncode/m, BM_IsalEncode/m, BM_ZfecEncode/m: the m repairs of k = 10
// source symbols of 1200 bytes (m = 2..4). Ours is vrs_fec (its repairs
// zero-filled each block, as the encoder hands them in); isa-l's
// ec_encode_data runs with our generator's rows (SIMD: it is the fastest
// coder on this machine); zfec's C core (Debian's python3-zfec, compiled
// from the package's fec.c) builds the same code. Aims: at least 0.25 of
// isa-l's rate and at least 1.0 of zfec's.
//
// BM_RsDecode/m, BM_IsalDecode/m, BM_ZfecDecode/m: the same blocks with the
// first m sources lost, rebuilt from the repairs: each decode inverts its
// matrix (isa-l with gf_invert_matrix and ec_init_tables per block, as ours
// and zfec's do). Same aims.
//
// The media security cases and their aims are in fec_sec_bench_security.h.
//
// Not run by CI: the figures mean something only on a quiet machine. Run:
//   build/bin/medianet_fec_sec_bench

#include <benchmark/benchmark.h>
#include <isa-l/erasure_code.h>

#include <cstring>
#include <random>
#include <vector>

#include "alfec/vrs_fec.h"
#include "zurtest/bench_aim.h"

// zfec's C core: its header spells C's restrict.
#define restrict __restrict
extern "C" {
#include "fec.h"
}
#undef restrict

namespace fec_sec_bench {

constexpr int kK = 10;
constexpr size_t kSymbol = 1200;

struct Block {
  explicit Block(int m) : m(m), sources(kK, std::vector<u8>(kSymbol)), repairs(m, std::vector<u8>(kSymbol)) {
    std::mt19937 rng(static_cast<unsigned>(m));
    for (auto& s : sources)
      for (u8& x : s) x = static_cast<u8>(rng());
  }
  int m;
  std::vector<std::vector<u8>> sources;
  std::vector<std::vector<u8>> repairs;
};

std::vector<fec_symbol_t> Symbols(std::vector<std::vector<u8>>& buffers) {
  std::vector<fec_symbol_t> out;
  for (auto& b : buffers) out.push_back({b.data(), static_cast<s32>(b.size()), kFecSymbolAvailable});
  return out;
}

void SetRate(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kK * static_cast<int64_t>(kSymbol));
}

// Our repairs of the block (and the codec's generator for isa-l).
struct Ours {
  explicit Ours(int m) : enc(true), dec(false) {
    const fec_param_t p{kK, m};
    (void)enc.init(&p);
    (void)dec.init(&p);
  }
  vrs_fec enc;
  vrs_fec dec;
};

void BM_RsEncode(benchmark::State& state) {
  Block b(static_cast<int>(state.range(0)));
  Ours codec(b.m);
  auto src = Symbols(b.sources);
  auto rep = Symbols(b.repairs);
  for (auto _ : state) {
    for (auto& r : b.repairs) std::memset(r.data(), 0, r.size());
    if (codec.enc.encode(src.data(), kK, rep.data(), b.m) != 0) state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(b.repairs[0].data());
  }
  SetRate(state);
}

void BM_IsalEncode(benchmark::State& state) {
  Block b(static_cast<int>(state.range(0)));
  Ours codec(b.m);
  std::vector<u8> tables(static_cast<size_t>(32 * kK * b.m));
  ec_init_tables(kK, b.m, const_cast<u8*>(codec.enc.enc_matrix() + kK * kK), tables.data());
  std::vector<u8*> in, out;
  for (auto& s : b.sources) in.push_back(s.data());
  for (auto& r : b.repairs) out.push_back(r.data());
  for (auto _ : state) {
    ec_encode_data(static_cast<int>(kSymbol), kK, b.m, tables.data(), in.data(), out.data());
    benchmark::DoNotOptimize(out[0]);
  }
  SetRate(state);
}

void BM_ZfecEncode(benchmark::State& state) {
  Block b(static_cast<int>(state.range(0)));
  fec_t* code = fec_new(kK, static_cast<unsigned short>(kK + b.m));
  std::vector<const gf*> in;
  std::vector<gf*> out;
  std::vector<unsigned> nums;
  for (auto& s : b.sources) in.push_back(s.data());
  for (int i = 0; i < b.m; ++i) {
    out.push_back(b.repairs[static_cast<size_t>(i)].data());
    nums.push_back(static_cast<unsigned>(kK + i));
  }
  for (auto _ : state) {
    fec_encode(code, in.data(), out.data(), nums.data(), nums.size(), kSymbol);
    benchmark::DoNotOptimize(out[0]);
  }
  fec_free(code);
  SetRate(state);
}

// The block's repairs, made once for the decoders.
Block Encoded(int m) {
  Block b(m);
  Ours codec(m);
  auto src = Symbols(b.sources);
  auto rep = Symbols(b.repairs);
  (void)codec.enc.encode(src.data(), kK, rep.data(), m);
  return b;
}

void BM_RsDecode(benchmark::State& state) {
  Block b = Encoded(static_cast<int>(state.range(0)));
  const auto original = b.sources;
  Ours codec(b.m);
  auto rep = Symbols(b.repairs);
  for (auto _ : state) {
    auto src = Symbols(b.sources);
    for (int i = 0; i < b.m; ++i) {
      std::memset(b.sources[static_cast<size_t>(i)].data(), 0, kSymbol);
      src[static_cast<size_t>(i)].status = kFecSymbolLost;
    }
    if (codec.dec.decode(src.data(), kK, rep.data(), b.m) != 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(b.sources[0].data());
  }
  if (b.sources != original) state.SkipWithError("decode rebuilt other bytes");
  SetRate(state);
}

void BM_IsalDecode(benchmark::State& state) {
  Block b = Encoded(static_cast<int>(state.range(0)));
  const auto original = b.sources;
  Ours codec(b.m);
  const u8* g = codec.enc.enc_matrix();
  std::vector<u8> rows(static_cast<size_t>(kK * kK)), inverse(rows.size()), lostRows(static_cast<size_t>(kK * b.m));
  std::vector<u8> tables(static_cast<size_t>(32 * kK * b.m));
  std::vector<u8*> in, out;
  // The first m sources lost: the repairs stand in their places.
  for (int i = 0; i < kK; ++i)
    in.push_back(i < b.m ? b.repairs[static_cast<size_t>(i)].data() : b.sources[static_cast<size_t>(i)].data());
  for (int i = 0; i < b.m; ++i) out.push_back(b.sources[static_cast<size_t>(i)].data());
  for (auto _ : state) {
    for (int i = 0; i < kK; ++i) {
      const int from = i < b.m ? kK + i : i;
      std::memcpy(&rows[static_cast<size_t>(i * kK)], g + from * kK, kK);
    }
    if (gf_invert_matrix(rows.data(), inverse.data(), kK) != 0) state.SkipWithError("singular");
    std::memcpy(lostRows.data(), inverse.data(), lostRows.size());
    ec_init_tables(kK, b.m, lostRows.data(), tables.data());
    ec_encode_data(static_cast<int>(kSymbol), kK, b.m, tables.data(), in.data(), out.data());
    benchmark::DoNotOptimize(out[0]);
  }
  if (b.sources != original) state.SkipWithError("decode rebuilt other bytes");
  SetRate(state);
}

void BM_ZfecDecode(benchmark::State& state) {
  Block b = Encoded(static_cast<int>(state.range(0)));
  fec_t* code = fec_new(kK, static_cast<unsigned short>(kK + b.m));
  // zfec's own repairs (the same code), the first m sources lost.
  {
    std::vector<const gf*> in;
    std::vector<gf*> out;
    std::vector<unsigned> nums;
    for (auto& s : b.sources) in.push_back(s.data());
    for (int i = 0; i < b.m; ++i) {
      out.push_back(b.repairs[static_cast<size_t>(i)].data());
      nums.push_back(static_cast<unsigned>(kK + i));
    }
    fec_encode(code, in.data(), out.data(), nums.data(), nums.size(), kSymbol);
  }
  const auto original = b.sources;
  std::vector<const gf*> in;
  std::vector<gf*> out;
  std::vector<unsigned> index;
  for (int i = 0; i < kK; ++i) {
    in.push_back(i < b.m ? b.repairs[static_cast<size_t>(i)].data() : b.sources[static_cast<size_t>(i)].data());
    index.push_back(static_cast<unsigned>(i < b.m ? kK + i : i));
  }
  for (int i = 0; i < b.m; ++i) out.push_back(b.sources[static_cast<size_t>(i)].data());
  for (auto _ : state) {
    fec_decode(code, in.data(), out.data(), index.data(), kSymbol);
    benchmark::DoNotOptimize(out[0]);
  }
  fec_free(code);
  if (b.sources != original) state.SkipWithError("decode rebuilt other bytes");
  SetRate(state);
}

BENCHMARK(BM_RsEncode)->DenseRange(2, 4);
BENCHMARK(BM_IsalEncode)->DenseRange(2, 4);
BENCHMARK(BM_ZfecEncode)->DenseRange(2, 4);
BENCHMARK(BM_RsDecode)->DenseRange(2, 4);
BENCHMARK(BM_IsalDecode)->DenseRange(2, 4);
BENCHMARK(BM_ZfecDecode)->DenseRange(2, 4);

using zurtest::bench::RateAim;
const RateAim kAims[] = {
    {"BM_RsEncode/2", "BM_IsalEncode/2", 0.25}, {"BM_RsEncode/3", "BM_IsalEncode/3", 0.25},
    {"BM_RsEncode/4", "BM_IsalEncode/4", 0.25}, {"BM_RsEncode/2", "BM_ZfecEncode/2", 1.0},
    {"BM_RsEncode/3", "BM_ZfecEncode/3", 1.0},  {"BM_RsEncode/4", "BM_ZfecEncode/4", 1.0},
    {"BM_RsDecode/2", "BM_IsalDecode/2", 0.25}, {"BM_RsDecode/3", "BM_IsalDecode/3", 0.25},
    {"BM_RsDecode/4", "BM_IsalDecode/4", 0.25}, {"BM_RsDecode/2", "BM_ZfecDecode/2", 1.0},
    {"BM_RsDecode/3", "BM_ZfecDecode/3", 1.0},  {"BM_RsDecode/4", "BM_ZfecDecode/4", 1.0},
};

}  // namespace fec_sec_bench

// Media security's cases: SRTP protection and the SM4 record.
#include "fec_sec_bench_security.h"
