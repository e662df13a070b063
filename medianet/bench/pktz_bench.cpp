// The packetizer front end's data path beside its floors.
//
// BM_BareSharedLockCall / BM_PacketizerRecv: one received packet handed to
// an implementation's receive operation. The floor takes a bare
// pthread_rwlock for reading and calls the same operation through a
// function pointer; the front end sets the packet's view, takes the
// instance's read lock and forwards through the operation table. Aim: at
// least 0.7 of the floor's rate.
//
// BM_BareMemmoveTag / BM_AddEpid: the endpoint id added to a 1200-byte RTP
// packet without extension (16 bytes inserted after the header). The floor
// is the same insertion written with memmove and stores; the library's
// packetizer_add_epid also checks the header and the packet's room. Each
// iteration tags a batch of 64 untagged packets, put back to their
// untagged form before it, and only the batch's tagging is timed (a clock
// reading on each side of it): a PauseTiming/ResumeTiming pair around each
// packet's reset cost some 970 ns on both sides, fifty times the tagging
// (16-19 ns), so the ratio compared the pair with itself. Aim: at least 0.8
// of the floor's rate.
//
// Not run by CI: the figures mean something only on a quiet machine. Run:
//   build/bin/medianet_pktz_bench

#include <benchmark/benchmark.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "common/mnet_pool.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/mnet_pktz_tag.h"
#include "zurtest/bench_aim.h"

namespace pktz_bench {

constexpr u32 kBenchKind = 61;

s32 RecvOp(mnet_packetizer_t* ins, mnet_pkt_t* pkt, u32 flags) {
  benchmark::DoNotOptimize(pkt->pktz.datalen);
  return static_cast<s32>(flags) + (ins->impl != nullptr ? 0 : 1);
}
s32 Create(mnet_packetizer_t* ins) {
  if (ins->cfg.packetizer_type != kBenchKind) return -6;
  ins->impl = ins;
  return 0;
}
s32 Destroy(mnet_packetizer_t* ins) {
  ins->impl = nullptr;
  return 0;
}

mnet_packetizer_t* Instance() {
  static mnet_packetizer_t record{};
  static mnet_packetizer_t* ins = [] {
    if (mnet_init_packetizer() != 0) return static_cast<mnet_packetizer_t*>(nullptr);
    if (packetizer_init_record(&record, "bench") != 0) return static_cast<mnet_packetizer_t*>(nullptr);
    record.ops.create_instance = Create;
    record.ops.destroy_instance = Destroy;
    record.ops.recv = RecvOp;
    if (packetizer_register_impl(&record) != 0) return static_cast<mnet_packetizer_t*>(nullptr);
    mnet_packetizer_cfg_t cfg{96, kBenchKind, 14, 1, FALSE};
    return packetizer_create_instance(&cfg);
  }();
  return ins;
}

mnet_mem_pool_t* Pool() {
  static mnet_mem_pool_t pool{};
  static const bool ready = mnet_init_pkt_pool(&pool, 8) == 0;
  return ready ? &pool : nullptr;
}

void BM_BareSharedLockCall(benchmark::State& state) {
  static pthread_rwlock_t lock = PTHREAD_RWLOCK_INITIALIZER;
  mnet_packetizer_t* ins = Instance();
  mnet_pkt_t* pkt = mnet_alloc_pkt(Pool(), 1500);
  if (!ins || !pkt) {
    state.SkipWithError("no instance or packet");
    return;
  }
  s32 (*volatile op)(mnet_packetizer_t*, mnet_pkt_t*, u32) = RecvOp;
  pkt->nadp.data = pkt->data;
  pkt->nadp.datalen = 1200;
  for (auto _ : state) {
    pthread_rwlock_rdlock(&lock);
    benchmark::DoNotOptimize(op(ins, pkt, 0));
    pthread_rwlock_unlock(&lock);
  }
  state.SetItemsProcessed(state.iterations());
  mnet_free_pkt(pkt);
}

void BM_PacketizerRecv(benchmark::State& state) {
  mnet_packetizer_t* ins = Instance();
  mnet_pkt_t* pkt = mnet_alloc_pkt(Pool(), 1500);
  if (!ins || !pkt) {
    state.SkipWithError("no instance or packet");
    return;
  }
  pkt->nadp.data = pkt->data;
  pkt->nadp.datalen = 1200;
  for (auto _ : state) benchmark::DoNotOptimize(packetizer_recv(ins, pkt, 0));
  state.SetItemsProcessed(state.iterations());
  mnet_free_pkt(pkt);
}

BENCHMARK(BM_BareSharedLockCall);
BENCHMARK(BM_PacketizerRecv);
const zurtest::bench::RateAim kRecvAim("BM_PacketizerRecv", "BM_BareSharedLockCall", 0.7);

std::vector<u8> PlainRtp() {
  std::vector<u8> b(1200, 0x5A);
  const u8 head[12] = {0x80, 96, 0, 1, 0, 0, 0, 1, 0x11, 0x22, 0x33, 0x44};
  std::memcpy(b.data(), head, sizeof head);
  return b;
}

void Reset(mnet_pkt_t* pkt, const std::vector<u8>& plain) {
  pkt->pktz.data = pkt->data;
  pkt->pktz.datalen = static_cast<s32>(plain.size());
  std::memcpy(pkt->data, plain.data(), plain.size());
}

constexpr int kTagBatch = 64;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_BareMemmoveTag(benchmark::State& state) {
  const std::vector<u8> plain = PlainRtp();
  std::vector<std::vector<u8>> bufs(kTagBatch, std::vector<u8>(1500));
  const u64 id = 0x0102030405060708ull;
  for (auto _ : state) {
    for (auto& b : bufs) std::memcpy(b.data(), plain.data(), plain.size());
    const auto t0 = std::chrono::steady_clock::now();
    for (auto& b : bufs) {
      u8* p = b.data();
      const size_t h = 12 + 4 * (p[0] & 0x0F);
      std::memmove(p + h + 16, p + h, plain.size() - h);
      const u8 ext[8] = {0x10, 0x00, 0x00, 0x03, 110, 10, 0, 0};
      std::memcpy(p + h, ext, sizeof ext);
      for (int i = 0; i < 8; ++i) p[h + 8 + i] = static_cast<u8>(id >> (56 - 8 * i));
      p[0] |= 0x10;
      benchmark::DoNotOptimize(p);
    }
    state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - t0));
  }
  state.SetItemsProcessed(state.iterations() * kTagBatch);
}

void BM_AddEpid(benchmark::State& state) {
  const std::vector<u8> plain = PlainRtp();
  static mnet_mem_pool_t pool{};
  static const bool ready = mnet_init_pkt_pool(&pool, kTagBatch) == 0;
  std::vector<mnet_pkt_t*> pkts;
  for (int i = 0; i < kTagBatch; ++i) pkts.push_back(ready ? mnet_alloc_pkt(&pool, 1500) : nullptr);
  bool ok = std::find(pkts.begin(), pkts.end(), nullptr) == pkts.end();
  if (!ok) state.SkipWithError("no packet");
  for (auto _ : state) {
    if (!ok) break;
    for (mnet_pkt_t* pkt : pkts) Reset(pkt, plain);
    const auto t0 = std::chrono::steady_clock::now();
    for (mnet_pkt_t* pkt : pkts) ok = packetizer_add_epid(pkt, 0x0102030405060708ull, FALSE, 0) == 0 && ok;
    state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - t0));
    if (!ok) state.SkipWithError("not tagged");
  }
  state.SetItemsProcessed(state.iterations() * kTagBatch);
  for (mnet_pkt_t* pkt : pkts) {
    if (pkt) mnet_free_pkt(pkt);
  }
}

BENCHMARK(BM_BareMemmoveTag)->UseManualTime();
BENCHMARK(BM_AddEpid)->UseManualTime();
const zurtest::bench::RateAim kTagAim("BM_AddEpid", "BM_BareMemmoveTag", 0.8);

}  // namespace pktz_bench
