// Cost of converting a received region erase (the second body of
// Ev_MT_BLL_DCS_Oper_Ntf for emWbReginErase) into
// TDCSWbReginEraseOperInfo_Api, 3,114,216 bytes, beside writing that many
// bytes by hand:
//
// - BM_WbErasePb2ApiArena: Pb2Api_TDCSWbReginEraseOperInfo of a full record
//   (3,001 erase points, 64 erased ids, 128 created graphs of 3,000 points
//   each, every text longer than its member) into a struct on the heap, the
//   record parsed onto an arena from its encoding, as the client API's
//   receive road parses a message's bodies (CMtMsg::DecodeOnArena): its
//   387,001 point records side by side.
// - BM_WbErasePb2Api: the same record parsed on the heap, one allocation per
//   record, as the receive road did before, for comparison: the converter's
//   cost is mostly the reading of the point records.
// - BM_WbEraseMemsetMemcpy: the baseline, memset of the struct's bytes plus
//   memcpy of as many bytes from another buffer.
//
// After the benchmarks the program times the converter of the arena record
// and the baseline in turn once more (the best of several rounds each),
// prints the two figures and the ratio (the baseline's time over the
// converter's: the converter's speed as a share of the baseline's) and exits
// with 1 when the ratio is below 0.2.
//
// Not part of CI. Run on a quiet core: taskset -c 12 build/bin/mtapi_wb_erase_bench

#include <benchmark/benchmark.h>
#include <google/protobuf/arena.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "mtapi/mtapi_structs.h"
#include "structdcs.pb.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr double kWbEraseMinRatio = 0.2;

std::string WbBenchText(size_t n, char c) { return std::string(n, c); }

// A record with every list at its capacity, built field by field.
const mt::TDCSWbReginEraseOperInfo& WbEraseBuiltRecord() {
  static const mt::TDCSWbReginEraseOperInfo* const record = [] {
    auto* rec = new mt::TDCSWbReginEraseOperInfo();
    rec->set_tabid(WbBenchText(80, 't'));
    rec->set_subpageid(1);
    rec->set_graphsid(WbBenchText(150, 'g'));
    rec->set_erasewidth(40);
    rec->set_eraseheight(40);
    for (int i = 0; i < 3001; ++i) {
      auto* p = rec->add_point();
      p->set_posx(i);
      p->set_posy(-i);
    }
    for (int i = 0; i < 64; ++i) rec->add_erase_graphs_id(WbBenchText(70, static_cast<char>('a' + i % 26)));
    for (int g = 0; g < 128; ++g) {
      auto* graph = rec->add_create_graph_list();
      graph->set_is_finished(true);
      graph->set_is_ostrel(g % 2 == 0);
      graph->set_graph_type(WbBenchText(20, 'p'));
      graph->set_entity_id(WbBenchText(70, 'e'));
      for (int i = 0; i < 3000; ++i) {
        auto* p = graph->add_point();
        p->set_posx(g + i);
        p->set_posy(g - i);
      }
      graph->set_line_width(2);
      graph->set_line_rgb(0x336699);
      graph->set_canvas_width(1920);
      graph->set_canvas_height(1080);
    }
    return rec;
  }();
  return *record;
}

// The record as a receiver holds it: parsed from its encoding, on the heap
// (arena null) or onto the arena.
const mt::TDCSWbReginEraseOperInfo& WbEraseParsed(google::protobuf::Arena* arena) {
  auto* rec = google::protobuf::Arena::CreateMessage<mt::TDCSWbReginEraseOperInfo>(arena);
  (void)rec->ParseFromString(WbEraseBuiltRecord().SerializeAsString());
  return *rec;
}

const mt::TDCSWbReginEraseOperInfo& WbEraseHeapRecord() {
  static const mt::TDCSWbReginEraseOperInfo& record = WbEraseParsed(nullptr);
  return record;
}

const mt::TDCSWbReginEraseOperInfo& WbEraseArenaRecord() {
  static google::protobuf::Arena* const arena = new google::protobuf::Arena();
  static const mt::TDCSWbReginEraseOperInfo& record = WbEraseParsed(arena);
  return record;
}

void WbEraseConvert(const mt::TDCSWbReginEraseOperInfo& rec, TDCSWbReginEraseOperInfo_Api* dst) {
  benchmark::DoNotOptimize(Pb2Api_TDCSWbReginEraseOperInfo(&rec, dst));
  benchmark::ClobberMemory();
}

void WbEraseBaseline(TDCSWbReginEraseOperInfo_Api* dst, const unsigned char* other) {
  std::memset(static_cast<void*>(dst), 0, sizeof(*dst));
  std::memcpy(static_cast<void*>(dst), other, sizeof(*dst));
  benchmark::ClobberMemory();
}

std::unique_ptr<unsigned char[]> WbEraseOther() {
  auto other = std::make_unique<unsigned char[]>(sizeof(TDCSWbReginEraseOperInfo_Api));
  std::memset(other.get(), 0x5A, sizeof(TDCSWbReginEraseOperInfo_Api));
  return other;
}

void BM_WbErasePb2Api(benchmark::State& state) {
  const mt::TDCSWbReginEraseOperInfo& rec = WbEraseHeapRecord();
  auto dst = std::make_unique<TDCSWbReginEraseOperInfo_Api>();
  for (auto _ : state) {
    WbEraseConvert(rec, dst.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sizeof(*dst)));
}
BENCHMARK(BM_WbErasePb2Api)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_WbErasePb2ApiArena(benchmark::State& state) {
  const mt::TDCSWbReginEraseOperInfo& rec = WbEraseArenaRecord();
  auto dst = std::make_unique<TDCSWbReginEraseOperInfo_Api>();
  for (auto _ : state) {
    WbEraseConvert(rec, dst.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sizeof(*dst)));
}
BENCHMARK(BM_WbErasePb2ApiArena)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_WbEraseMemsetMemcpy(benchmark::State& state) {
  auto dst = std::make_unique<TDCSWbReginEraseOperInfo_Api>();
  auto other = WbEraseOther();
  for (auto _ : state) {
    WbEraseBaseline(dst.get(), other.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sizeof(*dst)));
}
BENCHMARK(BM_WbEraseMemsetMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Both in turn, rounds of a fixed number of calls each; the best round of
// each counts, so that a busy moment of the machine weighs on neither.
void WbEraseRatioCheck() {
  using Clock = std::chrono::steady_clock;
  constexpr int kRounds = 15;
  constexpr int kCalls = 20;
  const mt::TDCSWbReginEraseOperInfo& rec = WbEraseArenaRecord();
  auto dst = std::make_unique<TDCSWbReginEraseOperInfo_Api>();
  auto other = WbEraseOther();
  WbEraseConvert(rec, dst.get());
  WbEraseBaseline(dst.get(), other.get());
  double convertMs = 1e300;
  double baselineMs = 1e300;
  for (int r = 0; r < kRounds; ++r) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kCalls; ++i) WbEraseConvert(rec, dst.get());
    const auto t1 = Clock::now();
    for (int i = 0; i < kCalls; ++i) WbEraseBaseline(dst.get(), other.get());
    const auto t2 = Clock::now();
    convertMs = std::min(convertMs, std::chrono::duration<double, std::milli>(t1 - t0).count() / kCalls);
    baselineMs = std::min(baselineMs, std::chrono::duration<double, std::milli>(t2 - t1).count() / kCalls);
  }
  std::printf("TDCSWbReginEraseOperInfo_Api (%zu bytes): Pb2Api_TDCSWbReginEraseOperInfo %.4f ms, "
              "memset+memcpy %.4f ms\n",
              sizeof(TDCSWbReginEraseOperInfo_Api), convertMs, baselineMs);
  zurtest::bench::CheckRatio("memset+memcpy / Pb2Api_TDCSWbReginEraseOperInfo", convertMs > 0 ? baselineMs / convertMs : 0,
                             kWbEraseMinRatio);
}

}  // namespace

int main(int argc, char** argv) {
  const int verdict = zurtest::bench::RunBenchmarks(argc, argv);
  if (verdict != 0 && zurtest::bench::ExitCode() == 0) return verdict;  // an unrecognized argument
  WbEraseRatioCheck();
  return zurtest::bench::ExitCode();
}
