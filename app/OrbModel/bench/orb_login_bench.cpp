// Login to registration through the desktop's models, against the same road
// on a bare API session, both over the whole stack with its faked peers
// (address server, web API, RTC server with the second media peer):
//
// BM_BareLoginToRegistration: the test session's login command
// (Ev_MT_BLL_LoginApsSvr_Cmd) to the registration's result it gets (as
// WholeStack::LogInAndRegister; the registration in the data store is
// checked after, untimed). At the address server's result the session
// sends the registration settings the login model sends then (the
// platform-login flag, the terminal name and the RTC server's number from
// the address server's user record, the server enabled): on a first login
// they differ from the stack's defaults, and the stack then replaces the
// registration it began on its own with theirs (13-14 ms, the RTC server's
// answer, again). Without them the floor did a registration less than the
// model's road.
//
// BM_ModelLoginToRegistration: LoginModel::login(YES, YES) to its result
// (YES, 0) in the view's callback, which follows the registration's
// success (the registration in the data store checked after, untimed). The
// model's road does more on the way (the APS logout first, the
// address-server list, the rights, the REST token, the IM login at the
// road's prosody, the NMS address), none of which the registration waits
// for.
//
// Counters: "aps_ms", the login to the address server's result reaching the
// session (bare) or posted by the login adapter (models), and "reg_ms", to
// the registration's result.
//
// Each login runs on a fresh stack (the start is not timed: after a
// registration a later login keeps it and brings no new result). Each case
// runs fifteen times, one login a run (about 45 s in all), the thirty runs
// in a random order of turns, and the aim compares the medians: the model's
// road and the bare session then measure the same minutes of a shared
// machine (five logins of one then five of the other, their means compared,
// gave between 0.75 and 0.90 from one run to the next; nine of each, 0.76
// to 0.89: one login varies by 10-25% on its own). Aim: the model's rate is at least 0.8 of
// the bare session's. Manual time, milliseconds. Not run by CI: it needs a
// quiet machine to mean anything.
//
// The timed login runs on a free bus, on both sides, as in the program: the
// test stacks step their applications one handler at a time (for tests that
// look between two messages), and stepped, the stack's handlers of the
// model's other requests (the IM login's connection, each setting's write
// to the configuration store: 2-7 ms each) held every message behind them,
// the registration's result among them (15 ms in the dispatcher's queue),
// which the program's applications, each on its own thread, do not. The
// start and the checks after the result run stepped, as the road's tests.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <mutex>

#include "mtmsg/msgnames.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"
#include "orb_road.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "zur/step.h"
#include "zurtest/bench_aim.h"

namespace {

using Clock = std::chrono::steady_clock;
using mtstacktest::kWait;
using mtstacktest::WholeStack;

constexpr int kTurns = 15;  // runs of each case (one login each), in a random order of turns

const zurtest::bench::RateAim kModelAim("BM_ModelLoginToRegistration", "BM_BareLoginToRegistration", 0.8);

// The applications run freely (no stepping) while it lives.
class FreeBus {
 public:
  FreeBus() { ZurStepEnable(false); }
  ~FreeBus() { ZurStepEnable(true); }
  FreeBus(const FreeBus&) = delete;
  FreeBus& operator=(const FreeBus&) = delete;
};

double SecondsSince(Clock::time_point begin) {
  return std::chrono::duration<double>(Clock::now() - begin).count();
}

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The registration settings the login model sends after the address
// server's result, from the records it reads then (the address server's
// user record, the RTC server's settings).
void SendRegistrationSettings(WholeStack& stack) {
  const auto user = mtstacktest::Stored<mt::TMTUserInfoFromAps>("emMt_Rt_UserInfoFromAps");
  mt::TBOOL32 platform;
  platform.set_value(true);
  stack.Session().Send(ev::Ev_MT_BLL_SetLoginPlatformSrvCfg_Cmd, platform);
  mt::TMtTerminalName name;
  name.set_e164(user.e164());
  name.set_alias(user.alias().empty() ? user.e164() : user.alias());
  stack.Session().Send(ev::Ev_MT_BLL_SetTerminalNameCfg_Cmd, name);
  auto rtc = mtstacktest::Stored<mt::TMtRtcSvrAddr>("emMt_Cfg_RtcSvr");
  rtc.set_number(user.e164());
  rtc.set_is_enable(true);
  stack.Session().Send(ev::Ev_MT_BLL_SetRtcSvrCfg_Cmd, rtc);
}

void BM_BareLoginToRegistration(benchmark::State& state) {
  double apsMs = 0;
  double regMs = 0;
  for (auto _ : state) {
    auto stack = std::make_unique<WholeStack>();
    if (!stack->Up()) {
      state.SkipWithError("the stack did not come up");
      return;
    }
    bool result = false;
    {
      const FreeBus free;
      const auto begin = Clock::now();
      stack->Session().Send(ev::Ev_MT_BLL_LoginApsSvr_Cmd, WholeStack::LoginParam());
      const bool aps = stack->Session().Await(ev::Ev_MT_BLL_ApsLoginResult_Ntf, kWait).Found();
      apsMs += MsBetween(begin, Clock::now());
      if (aps) SendRegistrationSettings(*stack);
      result = aps && stack->Session().Await(ev::Ev_MT_BLL_Conf_RegResult_Ntf, kWait).Found();
      regMs += MsBetween(begin, Clock::now());
      // Up to the moment the session learns it.
      state.SetIterationTime(SecondsSince(begin));
    }
    const bool stored = result && stack->PumpUntil(mtstacktest::RtcRegistered, kWait, std::chrono::milliseconds(5));
    if (!stored) {
      state.SkipWithError("no registration");
      return;
    }
    if (stack->StopAll() != 0) {
      state.SkipWithError("the stack did not stop");
      return;
    }
  }
  state.counters["aps_ms"] = apsMs / static_cast<double>(state.iterations());
  state.counters["reg_ms"] = regMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BareLoginToRegistration)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kTurns);

void BM_ModelLoginToRegistration(benchmark::State& state) {
  double apsMs = 0;
  double regMs = 0;
  for (auto _ : state) {
    auto road = std::make_unique<orbroad::Road>();
    if (!road->Start()) {
      state.SkipWithError("the models' start did not bring the stack up");
      return;
    }
    road->MakeLoginModel();
    Clock::time_point begin;
    bool loggedIn = false;
    {
      const FreeBus free;
      begin = Clock::now();
      loggedIn = road->LogIn();
    }
    if (!loggedIn) {
      state.SkipWithError("no login result (YES, 0) with the registration");
      return;
    }
    {
      std::lock_guard<std::mutex> g(road->Seen().lock);
      // Up to the moment the view learns it (the callback).
      state.SetIterationTime(MsBetween(begin, road->Seen().loginResultTimes.front()) / 1000.0);
      const auto& posted = road->Seen().firstPosted;
      if (posted.count("1379") == 0 || posted.count("2115") == 0) {
        state.SkipWithError("the address server's or the registration's result was not posted");
        return;
      }
      apsMs += MsBetween(begin, posted.at("1379"));
      regMs += MsBetween(begin, posted.at("2115"));
    }
    if (road->Stop() != 0) {
      state.SkipWithError("the stack did not stop");
      return;
    }
  }
  state.counters["aps_ms"] = apsMs / static_cast<double>(state.iterations());
  state.counters["reg_ms"] = regMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ModelLoginToRegistration)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kTurns);

}  // namespace

int main(int argc, char** argv) { return zurtest::bench::RunBenchmarksInterleaved(argc, argv); }
