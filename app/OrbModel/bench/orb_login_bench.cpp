// Login to registration through the desktop's models, against the same road
// on a bare API session, both over the whole stack with its faked peers
// (address server, web API, RTC server with the second media peer):
//
// BM_BareLoginToRegistration: the test session's login command
// (Ev_MT_BLL_LoginApsSvr_Cmd) to the registration's result it gets and the
// registration in the data store (as WholeStack::LogInAndRegister).
//
// BM_ModelLoginToRegistration: LoginModel::login(YES, YES) to its result
// (YES, 0), which follows the registration's success, and the registration
// in the data store. The model's road does more on the way (the APS logout
// first, the address-server list, the rights, the REST token, the IM login
// at the road's prosody, the NMS address, the registration settings), none
// of which the registration waits for.
//
// Each iteration runs on a fresh stack (the start is not timed: after a
// registration a later login keeps it and brings no new result). Aim: the
// model's rate is at least 0.8 of the bare session's. Manual time,
// milliseconds. Not run by CI: it needs a quiet machine to mean anything.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "mtmsg/msgnames.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"
#include "orb_road.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "zurtest/bench_aim.h"

namespace {

using Clock = std::chrono::steady_clock;
using mtstacktest::kWait;
using mtstacktest::WholeStack;

constexpr int kIterations = 3;

const zurtest::bench::RateAim kModelAim("BM_ModelLoginToRegistration", "BM_BareLoginToRegistration", 0.8);

double SecondsSince(Clock::time_point begin) {
  return std::chrono::duration<double>(Clock::now() - begin).count();
}

void BM_BareLoginToRegistration(benchmark::State& state) {
  for (auto _ : state) {
    auto stack = std::make_unique<WholeStack>();
    if (!stack->Up()) {
      state.SkipWithError("the stack did not come up");
      return;
    }
    const auto begin = Clock::now();
    stack->Session().Send(ev::Ev_MT_BLL_LoginApsSvr_Cmd, WholeStack::LoginParam());
    const bool result = stack->Session().Await(ev::Ev_MT_BLL_Conf_RegResult_Ntf, kWait).Found();
    const bool stored = result && stack->PumpUntil(mtstacktest::RtcRegistered, kWait, std::chrono::milliseconds(5));
    state.SetIterationTime(SecondsSince(begin));
    if (!stored) {
      state.SkipWithError("no registration");
      return;
    }
    if (stack->StopAll() != 0) {
      state.SkipWithError("the stack did not stop");
      return;
    }
  }
}
BENCHMARK(BM_BareLoginToRegistration)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kIterations);

void BM_ModelLoginToRegistration(benchmark::State& state) {
  for (auto _ : state) {
    auto road = std::make_unique<orbroad::Road>();
    if (!road->Start()) {
      state.SkipWithError("the models' start did not bring the stack up");
      return;
    }
    road->MakeLoginModel();
    const auto begin = Clock::now();
    const bool loggedIn = road->LogIn();
    state.SetIterationTime(SecondsSince(begin));
    if (!loggedIn) {
      state.SkipWithError("no login result (YES, 0) with the registration");
      return;
    }
    if (road->Stop() != 0) {
      state.SkipWithError("the stack did not stop");
      return;
    }
  }
}
BENCHMARK(BM_ModelLoginToRegistration)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kIterations);

}  // namespace
