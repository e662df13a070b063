// Cost of a configuration change made by the desktop side: 1,000
// Ev_MT_BLL_SetMTUCfg_Cmd from a session logged in at the access gateway,
// each through the configuration module (data store, announcement), the
// configuration service (database, notification) and the module again, until
// the session holds the change's Ev_MT_BLL_SetMTUCfg_Ntf; the next change
// waits for it.
//
// Floor: BM_CfgSetToTheServiceAlone, in the same harness, a fake component
// that changes the setting as a component does (the data store first, then
// Ev_MT_SetMTUCfg_Cmd to the configuration service) and waits for the
// service's Ev_MT_SetMTUCfg_Ntf: the database write and the bus passes that
// every change pays. Aim: the desktop's change (the access gateway and the
// configuration module besides: six bus messages more per change) takes at
// most 1.1 times the floor's, that is a rate of at least 0.9 of it.
//
// Both sides wait on the database's syncs, whose time moves from one second
// to the next on a shared machine: each runs seven repetitions of 1,000
// changes (a fresh fixture each) in a random order of turns, and the aim
// compares the medians.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>

#include "mtaccess/mtaccess.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtapitest/api_session.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicetest/service_fixture.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr int kCfgBenchChanges = 1000;
constexpr char kCfgBenchInnerPwd[] = "cfg-bench-inner-secret";

void BM_CfgSetFromADesktopSession(benchmark::State& state) {
  if (!MtAccessSetInnerPwd(kCfgBenchInnerPwd)) {
    state.SkipWithError("inner password not set");
    return;
  }
  mtservicetest::ServiceFixture fx(mtservicetest::ServiceOptions{
      .cfgsrv = true, .access = true, .components = {{"mtservice", &MtServiceStart, &MtServiceStop}}});
  mtapitest::ApiSessionOptions opt;
  opt.appType = 9;   // a client in this process that logs in for real
  opt.authType = 1;  // inner password
  opt.password = kCfgBenchInnerPwd;
  mtapitest::ApiSession& session = fx.Session(opt);
  if (!session.HandShake() || !session.Login()) {
    state.SkipWithError("the session did not log in");
    return;
  }
  // The hand-shake took the key pair made ahead and the access gateway began
  // the next session's at once: a generation of up to a few hundred
  // milliseconds of one processor, beside the changes measured here and not
  // beside the floor's. No further session comes: end it before measuring.
  MtAccessReleaseKeys();
  session.Subscribe({ev::Ev_MT_BLL_SetMTUCfg_Ntf});
  fx.Bus().RunUntilIdle();

  uint32_t mtu = 1000;
  for (auto _ : state) {
    for (int i = 0; i < kCfgBenchChanges; ++i) {
      session.Send(ev::Ev_MT_BLL_SetMTUCfg_Cmd, mtpbtest::U32(++mtu));  // a new value: a database write each time
      if (!session.WaitFor(ev::Ev_MT_BLL_SetMTUCfg_Ntf).has_value()) {
        state.SkipWithError("a change was not announced to the session");
        break;
      }
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCfgBenchChanges);
}
// Both cases: the same repetitions, in turns with each other's.
void CfgSetRuns(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7);
}
BENCHMARK(BM_CfgSetFromADesktopSession)->Apply(CfgSetRuns);

void BM_CfgSetToTheServiceAlone(benchmark::State& state) {
  mtservicetest::ServiceFixture fx(mtservicetest::ServiceOptions{.cfgsrv = true});
  mtbustest::FakePeer component = fx.Bus().Fake("cfgcomponent");
  component.Subscribe({ev::Ev_MT_SetMTUCfg_Ntf});
  fx.Bus().RunUntilIdle();

  uint32_t mtu = 1000;
  for (auto _ : state) {
    for (int i = 0; i < kCfgBenchChanges; ++i) {
      const mt::TU32 value = mtpbtest::U32(++mtu);
      if (mtDscSetData("emMt_Cfg_MTU", &value) != 0) {
        state.SkipWithError("the data store did not take the value");
        break;
      }
      component.Send(ev::Ev_MT_SetMTUCfg_Cmd, value);
      if (!component.Await(ev::Ev_MT_SetMTUCfg_Ntf).Found()) {
        state.SkipWithError("a change was not announced");
        break;
      }
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCfgBenchChanges);
}
BENCHMARK(BM_CfgSetToTheServiceAlone)->Apply(CfgSetRuns);

const zurtest::bench::RateAim kCfgSetAim("BM_CfgSetFromADesktopSession", "BM_CfgSetToTheServiceAlone", 0.9);

}  // namespace

int main(int argc, char** argv) { return zurtest::bench::RunBenchmarksInterleaved(argc, argv); }
