// Cost of the meeting-control object's meeting details
// (Ev_MT_BLL_RestGetMeetingInfo_Rsp, event 4029) through its handler,
// beside writing the struct's 8,900,024 bytes by hand:
//
// - BM_MgConfInfoHandler: IMtMeetingCtrl::OnRestGetMeetingInfo_Rsp of a
//   full TMTConfInfoById record (every text longer than its member, every
//   list at its capacity, as mtapi_conf_info_bench's) after a success
//   error record: the struct allocated and zeroed once on the heap,
//   converted, posted to a recording observer that copies both payloads (as
//   the desktop's does) and freed.
// - BM_MgConfInfoMemsetMemcpy: the floor, memset of the struct's bytes plus
//   memcpy of as many bytes from another buffer.
// - BM_MgConfInfoRatio: both in turn, with the floor's time over the
//   handler's as the counter "ratio". Target: at least 1/3 (the handler
//   takes at most 3 times the floor).
//
// Not part of CI. Run on a quiet core: taskset -c 12 build/bin/mtapi_mg_conf_info_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "conf_info_record.h"
#include "mtapi/mtapi_structs.h"
#include "mtmeetingctrl.h"
#include "mtmgapi.h"
#include "mtmg_ids.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structim.pb.h"
#include "structrest.pb.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr size_t kInfoBytes = sizeof(TMTConfInfoById_Api);
static_assert(kInfoBytes == 8900024);

// What the observer keeps of the last event.
std::vector<uint8_t> g_kept1(sizeof(TRestErrorInfo_Api));
std::vector<uint8_t> g_kept2(kInfoBytes);
uint32_t g_keptEvent = 0;

uint32_t MgBenchObserver(uint32_t event, const void* p1, const void* p2, uint32_t len1, uint32_t len2, uint16_t) {
  g_keptEvent = event;
  if (p1 && len1 <= g_kept1.size()) std::memcpy(g_kept1.data(), p1, len1);
  if (p2 && len2 <= g_kept2.size()) std::memcpy(g_kept2.data(), p2, len2);
  return 0;
}

std::unique_ptr<CMtMsg> MgBenchMessage() {
  auto msg = std::make_unique<CMtMsg>();
  msg->SetMsgId(ev::Ev_MT_BLL_RestGetMeetingInfo_Rsp);
  mt::TRestErrorInfo ok;
  ok.set_errorid(1000);
  msg->AddBody(ok);
  msg->AddBody(mtapibench::FullConfInfoRecord());
  return msg;
}

struct MgBenchCtrl {
  MgBenchCtrl() {
    IMtApiIF* obj = nullptr;
    (void)CreateMgObject(CLSID_CMtMeetingCtrl, &obj, nullptr);
    ctrl = static_cast<IMtMeetingCtrl*>(obj);
    ctrl->SetNotifyCallback(&MgBenchObserver);
  }
  ~MgBenchCtrl() { (void)ctrl->Release(); }
  IMtMeetingCtrl* ctrl = nullptr;
};

void MgBenchHandle(IMtMeetingCtrl& ctrl, CMtMsg& msg) {
  benchmark::DoNotOptimize(ctrl.OnRestGetMeetingInfo_Rsp(&msg, 0, 0));
  benchmark::ClobberMemory();
}

void MgBenchFloor(unsigned char* dst, const unsigned char* other) {
  std::memset(dst, 0, kInfoBytes);
  std::memcpy(dst, other, kInfoBytes);
  benchmark::ClobberMemory();
}

void BM_MgConfInfoHandler(benchmark::State& state) {
  MgBenchCtrl c;
  auto msg = MgBenchMessage();
  for (auto _ : state) MgBenchHandle(*c.ctrl, *msg);
  if (g_keptEvent != 4029) state.SkipWithError("no event 4029");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kInfoBytes));
}
BENCHMARK(BM_MgConfInfoHandler)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);

void BM_MgConfInfoMemsetMemcpy(benchmark::State& state) {
  auto dst = std::make_unique<unsigned char[]>(kInfoBytes);
  auto other = std::make_unique<unsigned char[]>(kInfoBytes);
  std::memset(other.get(), 0x5A, kInfoBytes);
  for (auto _ : state) MgBenchFloor(dst.get(), other.get());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kInfoBytes));
}
BENCHMARK(BM_MgConfInfoMemsetMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);

void BM_MgConfInfoRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  MgBenchCtrl c;
  auto msg = MgBenchMessage();
  auto dst = std::make_unique<unsigned char[]>(kInfoBytes);
  auto other = std::make_unique<unsigned char[]>(kInfoBytes);
  std::memset(other.get(), 0x5A, kInfoBytes);
  Clock::duration handler{};
  Clock::duration floor{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    MgBenchHandle(*c.ctrl, *msg);
    const auto t1 = Clock::now();
    MgBenchFloor(dst.get(), other.get());
    const auto t2 = Clock::now();
    handler += t1 - t0;
    floor += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  const double handlerMs = std::chrono::duration<double, std::milli>(handler).count() / n;
  const double floorMs = std::chrono::duration<double, std::milli>(floor).count() / n;
  state.counters["handler_ms"] = handlerMs;
  state.counters["memset_memcpy_ms"] = floorMs;
  state.counters["ratio"] = handlerMs > 0 ? floorMs / handlerMs : 0;
}
BENCHMARK(BM_MgConfInfoRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(3);
const zurtest::bench::CounterAim kMgConfInfoAim("BM_MgConfInfoRatio", "ratio", 1.0 / 3.0);

}  // namespace
