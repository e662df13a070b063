// The whole stack's two roads, timed end to end against the faked peers
// (address server, web API, RTC server with the second media peer):
//
// BM_LoginToRegistration: the session's login command to the registration
// result it gets (Ev_MT_BLL_Conf_RegResult_Ntf): platform information over
// HTTP, the login over HTTPS, the registration with its digest round. One
// iteration: a later login at the same servers keeps the registration and
// brings no new result.
//
// BM_MakeCallToFirstFrames: the session's make-call to the first decoded
// frames of the publish: the second peer has decoded a new frame on each
// of the three simulcast layers ("0", "1", "2"), what the floor waits for.
// The bridge must then also receive the other terminal's audio (the only
// stream it subscribes; waited for after the timed part, a case fails
// without it). Counters: "signalling_ms", make-call to the first answer
// handed to the bridge (Ev_MT_SetAnswer_Cmd): the signalling round trips
// (call set-up, number, transport, publish offer and answer) within the
// time; "audio_ms", make-call to the bridge's first audio packet (later
// than the timed part when it came after the layers). The hang-up after
// each iteration is not timed.
//
// Aim: BM_MakeCallToFirstFrames takes at most 1.1 times the media library's
// bare pair (two bare peer connections, offer to the first decoded frame on
// every layer: mtrtcmp_first_frames_bench's BM_BarePairOfferToFirstFrames),
// which the program runs as a child in the same run, before the stack comes
// up and after it ends (the floor is the mean of the two). The program exits
// with 1 when a case failed or the aim is missed. Manual time, milliseconds.
// Not run by CI: it needs a quiet machine to mean anything
// (taskset -c 0-3 build/bin/mtstack_login_join_bench).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bare_pair_floor.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtcmp/mtrtcmp.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "zurtest/bench_aim.h"

namespace {

using Clock = std::chrono::steady_clock;
using mtstacktest::kWait;
using mtstacktest::WholeStack;

constexpr int kIterations = 5;
// The make-call's time over the bare pair's, at most.
constexpr double kMakeCallAim = 1.1;

// Seconds of the make-call's timed iterations, for the aim at the end.
double g_makeCallSeconds = 0;
int g_makeCallIterations = 0;

// One stack for the whole run (the platform and the bus live once per
// process), made and ended by main.
std::unique_ptr<WholeStack> g_stack;
WholeStack& Stack() { return *g_stack; }

double MsSince(Clock::time_point begin) {
  return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

// Registered once for the whole run.
bool g_registered = false;

bool LogIn() {
  WholeStack& stack = Stack();
  stack.Session().Send(ev::Ev_MT_BLL_LoginApsSvr_Cmd, WholeStack::LoginParam());
  g_registered = stack.Session().Await(ev::Ev_MT_BLL_Conf_RegResult_Ntf, kWait).Found();
  return g_registered;
}

// Frames the second peer decoded per layer, and the audio packets it got.
std::map<std::string, uint64_t> PeerCounts() {
  std::map<std::string, uint64_t> out;
  const Json::Value reply = Stack().PeerFrames();
  const Json::Value& rids = reply["frames"];
  if (rids.isObject()) {
    for (const std::string& rid : rids.getMemberNames()) out[rid] = rids[rid].get("frames", 0).asUInt64();
  }
  out["audio"] = reply["audio"].get("packets", 0).asUInt64();
  return out;
}

void BM_LoginToRegistration(benchmark::State& state) {
  if (!Stack().Up()) {
    state.SkipWithError("the stack did not come up");
    return;
  }
  for (auto _ : state) {
    const auto begin = Clock::now();
    if (!LogIn()) {
      state.SkipWithError("no registration result");
      return;
    }
    state.SetIterationTime(MsSince(begin) / 1000.0);
  }
}
BENCHMARK(BM_LoginToRegistration)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MakeCallToFirstFrames(benchmark::State& state) {
  WholeStack& stack = Stack();
  if (!stack.Up() || (!g_registered && !LogIn())) {
    state.SkipWithError("the stack did not come up or register");
    return;
  }
  double signallingMs = 0;
  double audioMs = 0;
  for (auto _ : state) {
    const std::map<std::string, uint64_t> before = PeerCounts();
    stack.Watch().Clear();
    const auto begin = Clock::now();
    stack.Session().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, WholeStack::CallParam());
    if (!stack.Watch().Await(ev::Ev_MT_SetAnswer_Cmd, kWait).Found()) {
      state.SkipWithError("no answer for the bridge");
      return;
    }
    signallingMs += MsSince(begin);
    std::optional<double> audioAt;
    const bool layers = stack.PumpUntil(
        [&] {
          if (!audioAt && stack.BridgeAudioPackets() > 0) audioAt = MsSince(begin);
          const std::map<std::string, uint64_t> now = PeerCounts();
          for (const char* rid : {"0", "1", "2"}) {
            const auto is = now.find(rid);
            const auto was = before.find(rid);
            if (is == now.end() || is->second <= (was == before.end() ? 0 : was->second)) return false;
          }
          return true;
        },
        kWait, std::chrono::milliseconds(5));
    const double took = MsSince(begin) / 1000.0;
    state.SetIterationTime(took);
    if (!layers) {
      state.SkipWithError("no new frame on every layer at the second peer");
      return;
    }
    if (!audioAt && stack.PumpUntil([&] { return stack.BridgeAudioPackets() > 0; }, kWait,
                                    std::chrono::milliseconds(5))) {
      audioAt = MsSince(begin);
    }
    if (!audioAt) {
      state.SkipWithError("no audio at the bridge");
      return;
    }
    audioMs += *audioAt;
    g_makeCallSeconds += took;
    ++g_makeCallIterations;
    stack.Session().Send(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, mtpbtest::U32(mt::emDisconnect_Normal));
    const std::vector<uint32_t> states = stack.LinkStatesUntil(mt::emCallIdle);
    if (states.empty() || states.back() != mt::emCallIdle) {
      state.SkipWithError("the call did not end");
      return;
    }
    TMtRtcMpRecvTotals totals;
    stack.PumpUntil([&] { return !MtRtcMpRecvTotals(1, &totals, 500) && !MtRtcMpRecvTotals(0, &totals, 500); });
    stack.Session().Clear();
  }
  state.counters["signalling_ms"] = signallingMs / static_cast<double>(state.iterations());
  state.counters["audio_ms"] = audioMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MakeCallToFirstFrames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kIterations);

}  // namespace

int main(int argc, char** argv) {
  // The floor before the stack exists: nothing of it runs beside the child.
  const std::optional<double> bareBefore =
      mtrtcmp_testing::BarePairFirstFramesMs(mtrtcmp_testing::BarePairWait::kEveryLayer);
  g_stack = std::make_unique<WholeStack>();
  (void)zurtest::bench::RunBenchmarks(argc, argv);
  // The stack stops before the process ends (the media bridge and the
  // platform would otherwise be cut off mid-work).
  if (g_stack->Up()) (void)g_stack->StopAll();
  g_stack.reset();
  if (g_makeCallIterations == 0) return zurtest::bench::ExitCode();  // filtered out, or failed (counted)
  const std::optional<double> bareAfter =
      mtrtcmp_testing::BarePairFirstFramesMs(mtrtcmp_testing::BarePairWait::kEveryLayer);
  if (!bareBefore || !bareAfter) {
    zurtest::bench::CaseFailed("the bare pair's floor");
    return zurtest::bench::ExitCode();
  }
  const double bareMs = (*bareBefore + *bareAfter) / 2;
  const double makeCallMs = g_makeCallSeconds * 1000 / g_makeCallIterations;
  std::printf("make-call to the first frames: %.1f ms; bare pair %.1f ms (%.1f before, %.1f after): %.2fx (at most %.2fx)\n",
              makeCallMs, bareMs, *bareBefore, *bareAfter, makeCallMs / bareMs, kMakeCallAim);
  (void)zurtest::bench::CheckRatio("make-call to first frames, bare pair / whole stack", bareMs / makeCallMs,
                                   1.0 / kMakeCallAim);
  return zurtest::bench::ExitCode();
}
