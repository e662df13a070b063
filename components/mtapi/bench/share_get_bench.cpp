// Cost of a configuration read: ZrtMt_CFGGetMTUCfg on the desktop's session
// (session table, the session's local data share, the data-store read and
// the record's value) against mtDscGetData of the same key into a TU32.
// The entry function should run at least 0.8 of mtDscGetData's rate, that is
// take at most 1.25 times its time per read.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "mtabstractinstance/mtapps.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_cfgget.h"
#include "mtapi_baseapi.h"
#include "mtlocdateshare.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "structbase.pb.h"
#include "zurtest/temp_dir.h"

namespace {

// A data store with the MTU stored, the API started for the desktop and its
// one session made (its login is not needed for reads).
struct ShareGetBenchWorld {
  ShareGetBenchWorld() : access(bus.Fake(kMtAccessApp)) {
    dir = zurtest::MakeTempDir("share_get_bench");
    uint16_t port = 0;
    ok = InitDSS(&port, dir.c_str()) == 1;
    InitMtDsc(port);
    mt::TU32 mtu;
    mtu.set_value(1400);
    ok = ok && mtDscSetData("emMt_Cfg_MTU", &mtu) == 0;
    ok = ok && bus.Call([] { return ZrtMt_BSInitalize(0, 0, nullptr); }) == 0;
    bus.RunUntilIdle();
    TMtCreateSessionParam_Api p{};
    p.emAppType = 5;
    p.emMode = 1;
    std::strcpy(p.achUserName, "admin");
    std::strcpy(p.achPassword, "bench-inner-secret");
    ok = ok && ZrtMt_CreateSession(&session, &p) == 0;
  }
  ~ShareGetBenchWorld() {
    (void)bus.Call([] { return ZrtMt_BSUninit(); });
    bus.RunUntilIdle();
    mtDscQuit();
    QuitDSS();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  mtbustest::BusHarness bus;
  mtbustest::FakePeer access;
  std::string dir;
  uint32_t session = 0;
  bool ok = false;
};

ShareGetBenchWorld& World() {
  static ShareGetBenchWorld world;
  return world;
}

void BM_DscGetData(benchmark::State& state) {
  if (!World().ok) return state.SkipWithError("no data store or session");
  mt::TU32 v;
  for (auto _ : state) {
    v.Clear();
    benchmark::DoNotOptimize(mtDscGetData("emMt_Cfg_MTU", &v));
  }
  if (v.value() != 1400) state.SkipWithError("wrong value");
}
BENCHMARK(BM_DscGetData);

void BM_CfgGetMTU(benchmark::State& state) {
  if (!World().ok) return state.SkipWithError("no data store or session");
  uint32_t v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ZrtMt_CFGGetMTUCfg(&v, World().session));
  }
  if (v != 1400) state.SkipWithError("wrong value");
}
BENCHMARK(BM_CfgGetMTU);

// The getter alone on the session's data share (no session lookup): what the
// entry function adds is the difference to BM_CfgGetMTU.
void BM_GetterMTU(benchmark::State& state) {
  void* obj = nullptr;
  if (!World().ok || QueryBsSessionIF(World().session, IID_IMtDataShare, &obj) != 0) {
    return state.SkipWithError("no data store or session");
  }
  auto* ds = static_cast<IMtDataShare*>(static_cast<IMtApiIF*>(obj));
  uint32_t v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(v = ds->GetMTUCfg());
  }
  ds->Release();
  if (v != 1400) state.SkipWithError("wrong value");
}
BENCHMARK(BM_GetterMTU);

// The session lookup alone (the core's session table and the set's query).
void BM_SessionLookup(benchmark::State& state) {
  if (!World().ok) return state.SkipWithError("no data store or session");
  for (auto _ : state) {
    void* obj = nullptr;
    benchmark::DoNotOptimize(QueryBsSessionIF(World().session, IID_IMtDataShare, &obj));
    static_cast<IMtApiIF*>(obj)->Release();
  }
}
BENCHMARK(BM_SessionLookup);

}  // namespace
