// Cost of the conference object's online-terminal list
// (Ev_MT_BLL_Conf_OnLineTerList_Ntf) of 256 terminals, beside copying the
// 442,368 bytes it posts:
//
// - BM_ConfOnlineList: CMtConf::OnOnLineTerList_Ntf of a full list (every
//   terminal with a label, an alias, an E.164 number, an address and four
//   locations) through the handler, the map rebuilt, posted to a recording
//   observer that copies both payloads, as the desktop's does.
// - BM_ConfOnlineMemcpy: the baseline, memcpy of 256 TMTEntityInfo_Api.
// - BM_ConfOnlineRatio: both in turn, with the baseline's time over the
//   handler's as the counter "ratio". Target: at least 0.125 (the handler
//   takes at most 8 times the copy).
//
// Not part of CI. Run on a quiet core: taskset -c 12 build/bin/mtapi_conf_online_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mtconf.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structcommon.pb.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr size_t kOnlineBytes = 256 * sizeof(TMTEntityInfo_Api);
static_assert(kOnlineBytes == 442368);

// What the observer keeps of the last event.
std::vector<uint8_t> g_kept1(kOnlineBytes);
std::vector<uint8_t> g_kept2(64);
uint32_t g_keptEvent = 0;

uint32_t OnlineBenchObserver(uint32_t event, const void* p1, const void* p2, uint32_t len1, uint32_t len2, uint16_t) {
  g_keptEvent = event;
  if (p1 && len1 <= g_kept1.size()) std::memcpy(g_kept1.data(), p1, len1);
  if (p2 && len2 <= g_kept2.size()) std::memcpy(g_kept2.data(), p2, len2);
  return 0;
}

std::unique_ptr<CMtMsg> OnlineBenchMessage() {
  auto msg = std::make_unique<CMtMsg>();
  msg->SetMsgId(ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf);
  mt::TRpMtInfo list;
  for (uint32_t i = 1; i <= 256; ++i) {
    mt::TMtInfo* t = list.add_mt_info();
    t->mutable_label()->set_mcu_id(1);
    t->mutable_label()->set_ter_id(i);
    t->set_alias("terminal-" + std::to_string(i) + std::string(40, 'a'));
    t->set_e164("0512" + std::to_string(1000000 + i));
    t->set_type(mt::EmMt_Type_Mt);
    t->set_ip(0x0100007F + i);
    for (int k = 0; k < 4; ++k) t->add_mt_loc();
  }
  msg->AddBody(list);
  return msg;
}

struct OnlineBenchConf {
  OnlineBenchConf() : conf(new CMtConf) {
    (void)conf->Init(nullptr);
    conf->SetNotifyCallback(&OnlineBenchObserver);
  }
  ~OnlineBenchConf() { (void)conf->Release(); }
  CMtConf* conf;
};

void OnlineBenchHandle(IMtConf& conf, CMtMsg& msg) {
  benchmark::DoNotOptimize(conf.OnOnLineTerList_Ntf(&msg, 0, 0));
  benchmark::ClobberMemory();
}

void OnlineBenchCopy(uint8_t* dst, const uint8_t* src) {
  std::memcpy(dst, src, kOnlineBytes);
  benchmark::ClobberMemory();
}

void BM_ConfOnlineList(benchmark::State& state) {
  OnlineBenchConf c;
  auto msg = OnlineBenchMessage();
  for (auto _ : state) OnlineBenchHandle(*c.conf, *msg);
  if (g_keptEvent != 2051) state.SkipWithError("no event 2051");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kOnlineBytes));
}
BENCHMARK(BM_ConfOnlineList)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);

void BM_ConfOnlineMemcpy(benchmark::State& state) {
  std::vector<uint8_t> src(kOnlineBytes, 0x5A);
  std::vector<uint8_t> dst(kOnlineBytes);
  for (auto _ : state) OnlineBenchCopy(dst.data(), src.data());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kOnlineBytes));
}
BENCHMARK(BM_ConfOnlineMemcpy)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);

void BM_ConfOnlineRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  OnlineBenchConf c;
  auto msg = OnlineBenchMessage();
  std::vector<uint8_t> src(kOnlineBytes, 0x5A);
  std::vector<uint8_t> dst(kOnlineBytes);
  Clock::duration handler{};
  Clock::duration copy{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    OnlineBenchHandle(*c.conf, *msg);
    const auto t1 = Clock::now();
    OnlineBenchCopy(dst.data(), src.data());
    const auto t2 = Clock::now();
    handler += t1 - t0;
    copy += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  const double handlerUs = std::chrono::duration<double, std::micro>(handler).count() / n;
  const double copyUs = std::chrono::duration<double, std::micro>(copy).count() / n;
  state.counters["handler_us"] = handlerUs;
  state.counters["memcpy_us"] = copyUs;
  state.counters["ratio"] = handlerUs > 0 ? copyUs / handlerUs : 0;
}
BENCHMARK(BM_ConfOnlineRatio)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0)->Repetitions(3);
const zurtest::bench::CounterAim kConfOnlineAim("BM_ConfOnlineRatio", "ratio", 0.125);

}  // namespace
