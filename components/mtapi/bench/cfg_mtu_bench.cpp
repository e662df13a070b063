// Cost of the configuration entry functions of the client API beside what a
// caller does by hand, on the desktop's session 1 of an API started in this
// process (application type 0, local data share):
//
// - ZrtMt_CFGSetMTUCfg(1400, 1): the session lookup, the data share's
//   setter, the record made by name and filled by its converter, the encode
//   and the post of Ev_MT_BLL_SetMTUCfg_Cmd to the access gateway's instance.
//   Baselines: the same message made once and only encoded and posted each
//   time (BM_MtuMsgEncodePost), and made, encoded and posted each time
//   (BM_MtuMsgMakeEncodePost). Target: the entry function at least 0.5 of
//   the first one's rate.
//   The setter alone on the session's data share (BM_MtuSetterAlone) shows
//   what the entry function's session lookup adds.
// - ZrtMt_CFGGetMTUCfg(&v, 1): the lookup, the getter, the data-store read
//   by key and the converter. Baseline: mtDscGetData of the same key into a
//   mt::TU32. Target: at least 0.8 of its rate. The getter alone
//   (BM_MtuGetterAlone) and the session lookup alone (BM_MtuSessionLookup)
//   split the entry function's cost.
//
// Each entry function runs with the console prints on (argument 1: as it
// ships; the session check prints "[CheckBsSession] bExist = ..." on every
// call) and off (argument 0: the shell's lcprintfoff). Run with standard
// output sent away (> /dev/null) and --benchmark_out for the figures.
//
// Pinned to one core (taskset -c N), the sink shares the core with the
// poster, and how often a post wakes it depends on how far apart the posts
// are, not on the road: each mailbox write to a sink blocked in its read
// lets the scheduler switch to it, and the further apart the writes, the
// more often it does. With the encode-and-post baseline about 0.24 wake-ups
// a write; the same baseline with 3 us of plain spinning before each post
// about 0.57, nearly the entry function's 0.65 (counted with perf stat -e
// context-switches). Those 3 us of spinning made each post 8 us slower:
// whatever the entry function adds to a post weighs about 2.5 times over in
// its ratio here.
// The setter's own work is small beside it: with its fields' descriptors
// kept per thread, its bodies made empty instead of copied and the envelope
// sized once, three pinned runs gave 0.49, 0.54 and 0.74 (before: 0.39,
// 0.43, 0.69; the baseline's own rate moves by a third between runs), and
// the mailbox writes and their switches are most of what perf record sees.
//
// A sink application stands at the access gateway's id and drops what it is
// sent (the gateway's own work is not measured); every post benchmark keeps
// at most kCfgBenchWindow messages in flight, as mailboxes refuse posts when
// full. The data store is the real one (server and client in this process).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "imtdatashare.h"
#include "mtabstractinstance/mtapps.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_cfgget.h"
#include "mtapi/mtapi_cfgset.h"
#include "mtapi_app.h"
#include "mtapi_baseapi.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "zur/app.h"
#include "zur/post.h"
#include "zur/zur.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr uint64_t kCfgBenchWindow = 256;
constexpr uint16_t kCfgBenchEnvelopeMax = 65535;

std::atomic<uint64_t> g_cfgBenchDelivered{0};

// Stands where the session's commands go and drops them.
class CfgBenchSink : public CInstance {
 public:
  void InstanceEntry(CMessage* msg) override {
    if (msg->event == kEvMtApiPlain) g_cfgBenchDelivered.fetch_add(1, std::memory_order_release);
  }
};
zTemplate<CfgBenchSink, 1> g_cfgBenchSink;

uint32_t CfgBenchObserver(uint32_t, const void*, const void*, uint32_t, uint32_t, uint16_t) { return 0; }

void CfgBenchWaitFor(uint64_t n) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (g_cfgBenchDelivered.load(std::memory_order_acquire) < n && std::chrono::steady_clock::now() < end)
    std::this_thread::yield();
}

// The platform, the log and the data store as the stack starts them, the
// sink, the API and session 1 (made once for every benchmark of the run).
// Null when something did not start.
const char* CfgBenchWorld() {
  static const char* const failure = []() -> const char* {
    TZurInitParam param;
    ZurInitParamDefault(&param);
    if (ZurInitEx(&param) != ZUR_INIT_OK) return "the platform did not start";
    static char dir[] = "/tmp/mtapi-cfg-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) return "no temporary folder";
    (void)mtLogStartInBase(dir);
    uint16_t port = 0;
    if (InitDSS(&port, dir) != 1) return "the data store did not start";
    InitMtDsc(port);
    mt::TU32 mtu;
    mtu.set_value(1400);
    if (mtDscSetData("emMt_Cfg_MTU", &mtu) != 0) return "the data store took no value";
    if (g_cfgBenchSink.CreateApp("cfgbenchsink", kMtAccessApp, 80, 4096, 819200) != 0) return "no sink";
    if (ZrtMt_BSInitalize(0, 0, nullptr) != 0) return "the client API did not start";
    (void)ZrtMt_SetNotifyCallback(&CfgBenchObserver);
    TMtCreateSessionParam_Api p{};
    p.emAppType = 7;
    p.emMode = 1;
    std::strncpy(p.achPassword, "cfg-bench-inner-secret", sizeof p.achPassword - 1);
    uint32_t id = 0;
    if (ZrtMt_CreateSession(&id, &p) != 0 || id != 1) return "session 1 was not made";
    CfgBenchWaitFor(2);  // the handshake request and the subscription
    return nullptr;
  }();
  return failure;
}

// Keeps at most kCfgBenchWindow posts in flight.
void CfgBenchThrottle(uint64_t posted) {
  while (posted - g_cfgBenchDelivered.load(std::memory_order_acquire) >= kCfgBenchWindow)
    std::this_thread::yield();
}

// Console prints on (1) or off (0) for the run of one benchmark.
void CfgBenchPrints(const benchmark::State& state) {
  if (state.range(0) != 0) {
    (void)lcprintfon();
  } else {
    (void)lcprintfoff();
  }
}

// Runs post once an iteration (true when it posted), keeping at most
// kCfgBenchWindow posts in flight; the run ends with why when a post fails.
template <class Post>
void CfgBenchPosts(benchmark::State& state, const char* why, Post&& post) {
  uint64_t posted = g_cfgBenchDelivered.load();
  for (auto _ : state) {
    CfgBenchThrottle(posted);
    if (!post()) {
      state.SkipWithError(why);
      break;
    }
    ++posted;
  }
  CfgBenchWaitFor(posted);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Runs read once an iteration (true when it read 1400); the run ends with
// why when a read fails.
template <class Read>
void CfgBenchReads(benchmark::State& state, const char* why, Read&& read) {
  for (auto _ : state) {
    if (!read()) {
      state.SkipWithError(why);
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Session 1's data share (one reference), null when the session has none.
IMtDataShare* CfgBenchShare() {
  void* obj = nullptr;
  if (QueryBsSessionIF(1, IID_IMtDataShare, &obj) != 0 || obj == nullptr) return nullptr;
  return static_cast<IMtDataShare*>(static_cast<IMtApiIF*>(obj));
}

// The world made; false (and the run skipped) when it is not.
bool CfgBenchReady(benchmark::State& state) {
  if (const char* why = CfgBenchWorld()) {
    state.SkipWithError(why);
    return false;
  }
  return true;
}

// The set command encoded into buf and posted from session 1 to the gateway.
bool CfgBenchEncodePost(CMtMsg& msg, uint8_t* buf) {
  uint16_t len = kCfgBenchEnvelopeMax;
  return msg.Encode(buf, len) &&
         ZurPost(kMtApiAccessIID, kEvMtApiPlain, buf, len, 0, kMtApiInsBase + 1, 0, 2000) == 0;
}

void BM_MtuEntrySet(benchmark::State& state) {
  if (!CfgBenchReady(state)) return;
  CfgBenchPrints(state);
  CfgBenchPosts(state, "ZrtMt_CFGSetMTUCfg failed", [] { return ZrtMt_CFGSetMTUCfg(1400, 1) == 0; });
}
BENCHMARK(BM_MtuEntrySet)->Arg(1)->Arg(0)->UseRealTime()->MinTime(1.0)->Repetitions(3);

// The setter alone on the session's data share (no session lookup, no
// console print).
void BM_MtuSetterAlone(benchmark::State& state) {
  if (!CfgBenchReady(state)) return;
  IMtDataShare* share = CfgBenchShare();
  if (share == nullptr) {
    state.SkipWithError("session 1 has no data share");
    return;
  }
  CfgBenchPosts(state, "SetMTUCfgCmd failed", [share] { return share->SetMTUCfgCmd(1400) == 0; });
  share->Release();
}
BENCHMARK(BM_MtuSetterAlone)->UseRealTime()->MinTime(1.0)->Repetitions(3);

// The message made once; each time encoded into a buffer and posted.
void BM_MtuMsgEncodePost(benchmark::State& state) {
  if (!CfgBenchReady(state)) return;
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_SetMTUCfg_Cmd);
  mt::TU32 body;
  body.set_value(1400);
  msg.AddBody(body);
  auto buf = std::make_unique<uint8_t[]>(kCfgBenchEnvelopeMax);
  CfgBenchPosts(state, "encode or post failed", [&] { return CfgBenchEncodePost(msg, buf.get()); });
}
BENCHMARK(BM_MtuMsgEncodePost)->UseRealTime()->MinTime(1.0)->Repetitions(3);

// The message made, encoded and posted each time, as a hand-written caller
// would.
void BM_MtuMsgMakeEncodePost(benchmark::State& state) {
  if (!CfgBenchReady(state)) return;
  auto buf = std::make_unique<uint8_t[]>(kCfgBenchEnvelopeMax);
  CfgBenchPosts(state, "encode or post failed", [&] {
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_BLL_SetMTUCfg_Cmd);
    mt::TU32 body;
    body.set_value(1400);
    msg.AddBody(body);
    return CfgBenchEncodePost(msg, buf.get());
  });
}
BENCHMARK(BM_MtuMsgMakeEncodePost)->UseRealTime()->MinTime(1.0)->Repetitions(3);

void BM_MtuEntryGet(benchmark::State& state) {
  if (!CfgBenchReady(state)) return;
  CfgBenchPrints(state);
  CfgBenchReads(state, "ZrtMt_CFGGetMTUCfg failed", [] {
    uint32_t mtu = 0;
    const bool ok = ZrtMt_CFGGetMTUCfg(&mtu, 1) == 0 && mtu == 1400;
    benchmark::DoNotOptimize(mtu);
    return ok;
  });
}
BENCHMARK(BM_MtuEntryGet)->Arg(1)->Arg(0)->UseRealTime()->MinTime(1.0)->Repetitions(3);

// The getter alone on the session's data share (no session lookup, no
// console print).
void BM_MtuGetterAlone(benchmark::State& state) {
  if (!CfgBenchReady(state)) return;
  IMtDataShare* share = CfgBenchShare();
  if (share == nullptr) {
    state.SkipWithError("session 1 has no data share");
    return;
  }
  CfgBenchReads(state, "GetMTUCfg failed", [share] {
    const uint32_t mtu = share->GetMTUCfg();
    benchmark::DoNotOptimize(mtu);
    return mtu == 1400;
  });
  share->Release();
}
BENCHMARK(BM_MtuGetterAlone)->UseRealTime()->MinTime(1.0)->Repetitions(3);

// The session lookup alone (the core's session table and the set's query).
void BM_MtuSessionLookup(benchmark::State& state) {
  if (!CfgBenchReady(state)) return;
  CfgBenchReads(state, "session 1 has no data share", [] {
    IMtDataShare* share = CfgBenchShare();
    if (share == nullptr) return false;
    share->Release();
    return true;
  });
}
BENCHMARK(BM_MtuSessionLookup)->UseRealTime()->MinTime(1.0)->Repetitions(3);

void BM_MtuDscGetData(benchmark::State& state) {
  if (!CfgBenchReady(state)) return;
  CfgBenchReads(state, "mtDscGetData failed", [] {
    mt::TU32 mtu;
    const bool ok = mtDscGetData("emMt_Cfg_MTU", &mtu) == 0 && mtu.value() == 1400;
    benchmark::DoNotOptimize(mtu);
    return ok;
  });
}
BENCHMARK(BM_MtuDscGetData)->UseRealTime()->MinTime(1.0)->Repetitions(3);
// The aims, with the prints as the entry functions ship (argument 1).
const zurtest::bench::RateAim kMtuSetAim("BM_MtuEntrySet/1", "BM_MtuMsgEncodePost", 0.5);
const zurtest::bench::RateAim kMtuGetAim("BM_MtuEntryGet/1", "BM_MtuDscGetData", 0.8);

}  // namespace
