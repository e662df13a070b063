// The legacy stack's FEC codes beside their floors, on the processor's
// widest path and on the AVX2 path (the wider ones limited away, as on a
// processor without AVX-512).
//
// BM_XorFecGroup: the XOR parity of a mode-0 group of 20 units of 1200
// bytes (sender_fec_calc). Floor BM_Memcpy20Units: memcpy of the same
// 24000 bytes. Aim: at least 0.5 of memcpy's bandwidth. BM_XorFecGroupAvx2:
// the same on the AVX2 path, against the same floor (glibc's memcpy at the
// machine's width), the same aim.
//
// BM_RsPQ/n: the P and Q parity of a block of n units of 1200 bytes
// (zrt_rs_pq_encode), n = 10, 20, 40. Floor BM_IsalPQ/n: isa-l's
// ec_encode_data with the same generator rows [1 .. 1; 1, 2, .., n] (the
// fastest coder on this machine). Aim: at least 0.25 of isa-l's rate.
// BM_RsPQAvx2/n against BM_IsalPQAvx2/n: ours on the AVX2 path against
// isa-l's AVX2 coder (ec_encode_data_avx2), the same aim.
//
// Not run by CI: the figures mean something only on a quiet machine. Run:
//   taskset -c 11,12,13 build/bin/medianet_legacy_fec_bench

#include <benchmark/benchmark.h>
#include <isa-l/erasure_code.h>

#include <cstring>
#include <random>
#include <vector>

#include "alfec/vrs_fec.h"
#include "source/media/zrt_impl/zrt_rs_fec.h"
#include "source/media/zrt_impl/zrt_xor_fec.h"
#include "zurtest/bench_aim.h"

namespace legacy_fec_bench {

constexpr u32 kUnits = 20;
constexpr u32 kUnitLen = 1200;

using Bytes = std::vector<u8>;

std::vector<Bytes> RandomUnits(u32 n, u32 len, u32 seed) {
  std::mt19937 rng(seed);
  std::vector<Bytes> units(n, Bytes(len));
  for (Bytes& u : units)
    for (u8& b : u) b = static_cast<u8>(rng());
  return units;
}

// Keeps the multiply paths to `widest` for a case's life (none: the
// machine's widest); false when the machine lacks that path.
class PathLimit {
 public:
  explicit PathLimit(s32 widest) : before_(alfec_gf::LimitPath(widest)) { ok_ = alfec_gf::Path() == widest; }
  ~PathLimit() { (void)alfec_gf::LimitPath(before_); }
  bool ok() const { return ok_; }

 private:
  s32 before_;
  bool ok_;
};

bool PathHeld(benchmark::State& state, const PathLimit& limit) {
  if (limit.ok()) return true;
  state.SkipWithError("the processor lacks the path");
  return false;
}

void XorFecGroup(benchmark::State& state, s32 path) {
  const PathLimit limit(path);
  if (!PathHeld(state, limit)) return;
  TFecGroup g{};
  std::vector<Bytes> bufs(ZRT_FEC_ENTRIES, Bytes(ZRT_FEC_ENTRY_BUF));
  std::mt19937 rng(1);
  for (u32 i = 0; i < ZRT_FEC_ENTRIES; ++i) {
    zrt_fec_unit_attach(&g.atUnit[i], bufs[i].data());
    for (u32 k = 0; k < kUnitLen; ++k) g.atUnit[i].pbyPayload[k] = static_cast<u8>(rng());
  }
  for (auto _ : state) {
    if (sender_fec_calc(&g, 1, 0, kUnits, kUnitLen) != 0) {
      state.SkipWithError("sender_fec_calc failed");
      break;
    }
    benchmark::DoNotOptimize(g.atUnit[ZRT_FEC_PARITY_BASE].pbyPayload[0]);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kUnits * kUnitLen);
}

void BM_XorFecGroup(benchmark::State& state) { XorFecGroup(state, alfec_gf::MachinePath()); }
void BM_XorFecGroupAvx2(benchmark::State& state) { XorFecGroup(state, alfec_gf::kPathAvx2); }

void BM_Memcpy20Units(benchmark::State& state) {
  std::vector<Bytes> src = RandomUnits(kUnits, kUnitLen, 2);
  std::vector<Bytes> dst(kUnits, Bytes(kUnitLen));
  for (auto _ : state) {
    for (u32 i = 0; i < kUnits; ++i) std::memcpy(dst[i].data(), src[i].data(), kUnitLen);
    benchmark::DoNotOptimize(dst[kUnits - 1][0]);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kUnits * kUnitLen);
}

void RsPQ(benchmark::State& state, s32 path) {
  const PathLimit limit(path);
  if (!PathHeld(state, limit)) return;
  const u32 n = static_cast<u32>(state.range(0));
  std::vector<Bytes> units = RandomUnits(n, kUnitLen, 3);
  std::vector<const u8*> in;
  for (Bytes& u : units) in.push_back(u.data());
  Bytes p(kUnitLen), q(kUnitLen);
  for (auto _ : state) {
    zrt_rs_pq_encode(in.data(), n, kUnitLen, p.data(), q.data());
    benchmark::DoNotOptimize(q[0]);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n * kUnitLen);
}

void BM_RsPQ(benchmark::State& state) { RsPQ(state, alfec_gf::MachinePath()); }
void BM_RsPQAvx2(benchmark::State& state) { RsPQ(state, alfec_gf::kPathAvx2); }

using IsalEncode = void (*)(int, int, int, unsigned char*, unsigned char**, unsigned char**);

void IsalPQ(benchmark::State& state, IsalEncode encode) {
  const u32 n = static_cast<u32>(state.range(0));
  std::vector<Bytes> units = RandomUnits(n, kUnitLen, 3);
  std::vector<u8*> in;
  for (Bytes& u : units) in.push_back(u.data());
  Bytes rows(2 * n);
  for (u32 i = 0; i < n; ++i) {
    rows[i] = 1;
    rows[n + i] = static_cast<u8>(i + 1);
  }
  Bytes tables(32 * 2 * n);
  ec_init_tables(static_cast<int>(n), 2, rows.data(), tables.data());
  Bytes p(kUnitLen), q(kUnitLen);
  u8* out[2] = {p.data(), q.data()};
  // The floor must compute what ours does.
  Bytes op(kUnitLen), oq(kUnitLen);
  std::vector<const u8*> cin(in.begin(), in.end());
  zrt_rs_pq_encode(cin.data(), n, kUnitLen, op.data(), oq.data());
  encode(static_cast<int>(kUnitLen), static_cast<int>(n), 2, tables.data(), in.data(), out);
  if (op != p || oq != q) {
    state.SkipWithError("P/Q differ from isa-l's");
    return;
  }
  for (auto _ : state) {
    encode(static_cast<int>(kUnitLen), static_cast<int>(n), 2, tables.data(), in.data(), out);
    benchmark::DoNotOptimize(q[0]);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n * kUnitLen);
}

void BM_IsalPQ(benchmark::State& state) { IsalPQ(state, ec_encode_data); }
void BM_IsalPQAvx2(benchmark::State& state) {
  if (!__builtin_cpu_supports("avx2")) {
    state.SkipWithError("the processor lacks AVX2");
    return;
  }
  IsalPQ(state, ec_encode_data_avx2);
}

BENCHMARK(BM_XorFecGroup);
BENCHMARK(BM_XorFecGroupAvx2);
BENCHMARK(BM_Memcpy20Units);
BENCHMARK(BM_RsPQ)->Arg(10)->Arg(20)->Arg(40);
BENCHMARK(BM_RsPQAvx2)->Arg(10)->Arg(20)->Arg(40);
BENCHMARK(BM_IsalPQ)->Arg(10)->Arg(20)->Arg(40);
BENCHMARK(BM_IsalPQAvx2)->Arg(10)->Arg(20)->Arg(40);

using zurtest::bench::RateAim;
const RateAim kAims[] = {
    {"BM_XorFecGroup", "BM_Memcpy20Units", 0.5},
    {"BM_XorFecGroupAvx2", "BM_Memcpy20Units", 0.5},
    {"BM_RsPQ/10", "BM_IsalPQ/10", 0.25},
    {"BM_RsPQ/20", "BM_IsalPQ/20", 0.25},
    {"BM_RsPQ/40", "BM_IsalPQ/40", 0.25},
    {"BM_RsPQAvx2/10", "BM_IsalPQAvx2/10", 0.25},
    {"BM_RsPQAvx2/20", "BM_IsalPQAvx2/20", 0.25},
    {"BM_RsPQAvx2/40", "BM_IsalPQAvx2/40", 0.25},
};

}  // namespace legacy_fec_bench
