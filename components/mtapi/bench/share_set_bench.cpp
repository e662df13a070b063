// Cost of a configuration change: ZrtMt_CFGSetMTUCfg on the desktop's
// session (session table, the session's data share, the record made by name
// and filled, the message encoded and posted to the bus) against building the
// same message with its generated record, encoding it and ZurPost. The entry
// function should run at least 0.5 of the plain post's rate, that is take at
// most twice its time per change.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "imtdatashare.h"
#include "mtabstractinstance/mtapps.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_cfgset.h"
#include "mtapi_baseapi.h"
#include "mtbasefset.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "zur/post.h"

namespace {

// The API started for the desktop, its one session made and logged in as
// the access application's answer would leave it (commands go to the bus,
// which drops the change: nobody subscribed it).
struct ShareSetBenchWorld {
  ShareSetBenchWorld() : access(bus.Fake(kMtAccessApp)) {
    ok = bus.Call([] { return ZrtMt_BSInitalize(0, 0, nullptr); }) == 0;
    bus.RunUntilIdle();
    TMtCreateSessionParam_Api p{};
    p.emAppType = 5;
    p.emMode = 1;
    std::strcpy(p.achUserName, "admin");
    std::strcpy(p.achPassword, "bench-inner-secret");
    ok = ok && bus.Call([&] { return ZrtMt_CreateSession(&session, &p); }) == 0;
    void* set = nullptr;
    ok = ok && QueryBsSessionIF(session, IID_IMtBaseFSet, &set) == 0;
    if (set != nullptr) {
      auto* base = static_cast<IMtBaseFSet*>(static_cast<IMtApiIF*>(set));
      (void)base->SetLoginState(1);
      base->Release();
    }
    bus.RunUntilIdle();
    access.Clear();
  }
  ~ShareSetBenchWorld() {
    (void)bus.Call([] { return ZrtMt_BSUninit(); });
    bus.RunUntilIdle();
  }
  mtbustest::BusHarness bus;
  mtbustest::FakePeer access;
  uint32_t session = 0;
  bool ok = false;
};

ShareSetBenchWorld& World() {
  static ShareSetBenchWorld world;
  return world;
}

// Lets the bus take what was posted, every so many changes, off the clock.
void Drain(benchmark::State& state, int64_t& n) {
  if (++n % 512 != 0) return;
  state.PauseTiming();
  World().bus.RunUntilIdle();
  state.ResumeTiming();
}

void BM_EncodeAndPost(benchmark::State& state) {
  if (!World().ok) return state.SkipWithError("no session");
  int64_t n = 0;
  char buf[512];
  for (auto _ : state) {
    mt::TU32 mtu;
    mtu.set_value(1400);
    CMtMsg msg;
    msg.SetMsgId("Ev_MT_BLL_SetMTUCfg_Cmd");
    msg.AddBody(mtu);
    uint16_t len = sizeof buf;
    if (!msg.Encode(buf, len)) return state.SkipWithError("encode");
    benchmark::DoNotOptimize(ZurPost(0x6B0001, kEvMtApiPlain, buf, len, 0, 0x6E0001, 0, 2000));
    Drain(state, n);
  }
}
BENCHMARK(BM_EncodeAndPost);

void BM_CfgSetMTU(benchmark::State& state) {
  if (!World().ok) return state.SkipWithError("no session");
  int64_t n = 0;
  for (auto _ : state) {
    if (const uint32_t r = ZrtMt_CFGSetMTUCfg(1400, World().session); r != 0) {
      return state.SkipWithError(("not posted: " + std::to_string(r) + " after " + std::to_string(n)).c_str());
    }
    Drain(state, n);
  }
}
BENCHMARK(BM_CfgSetMTU);

// The setter alone on the session's data share (no session lookup).
void BM_SetterMTU(benchmark::State& state) {
  void* obj = nullptr;
  if (!World().ok || QueryBsSessionIF(World().session, IID_IMtDataShare, &obj) != 0) {
    return state.SkipWithError("no session");
  }
  auto* ds = static_cast<IMtDataShare*>(static_cast<IMtApiIF*>(obj));
  int64_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ds->SetMTUCfgCmd(1400));
    Drain(state, n);
  }
  ds->Release();
}
BENCHMARK(BM_SetterMTU);

}  // namespace
