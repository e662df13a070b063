// Cost of a configuration change: 1,000 set commands through the bus, each
// written to the data store by the "component", stored by the service in its
// database (full synchronous writes) and answered by its notification,
// against the sqlite3 tool doing 1,000 replaces on the same kind of table
// with synchronous=FULL. Compare the two lines' times per iteration (1,000
// changes each).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtcommon/mthelpers.h"
#include "mtconfigservice/start.h"
#include "mtdispatch/mtdispatch.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zur/app.h"
#include "zur/zur.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr uint16_t kSenderApp = 3211;  // posts as this instance; no task needed
constexpr uint16_t kSinkApp = 3212;
constexpr int kChanges = 1000;
constexpr auto& kNtf = ev::Ev_MT_SetH323Cfg_Ntf;

std::atomic<uint64_t> g_received{0};

class CSinkHandler : public CAbstractMsgHandler {
 public:
  using CAbstractMsgHandler::CAbstractMsgHandler;
  bool Init() {
    return RegMsgHandler(kNtf, &CSinkHandler::OnNtf) == 1 && SubscribeMsgMap() == 1;
  }
  uint32_t OnNtf(CMtMsg*, uint32_t, uint32_t) {
    g_received.fetch_add(1, std::memory_order_release);
    return 1;
  }
};

class CSinkIns : public CAbstractIns {
 public:
  uint32_t InsInit(uint32_t) override { return handler_.Init() ? 1 : 0; }
  uint32_t MessageProc(CMtMsg* m, uint32_t id, uint32_t node) override { return handler_.HandleMsg(m, id, node); }

 private:
  CSinkHandler handler_{this};
};

zTemplate<CSinkIns, 1> g_sinkApp;

std::string MakeBase() {
  char dir[] = "/tmp/mtcfg-bench-XXXXXX";
  return mkdtemp(dir) != nullptr ? dir : "";
}

void BM_CfgSetCommandsThroughTheBus(benchmark::State& state) {
  const std::string base = MakeBase();
  TZurInitParam param;
  ZurInitParamDefault(&param);
  ZurInitEx(&param);
  MtSetSysPathPrefix(base.c_str(), kMtSysPathConf);
  MtSetSysPathPrefix((base + "/log").c_str(), kMtSysPathLog);
  MtInitSysPaths();
  uint16_t port = 0;
  if (InitDSS(&port, nullptr) != 1) {
    state.SkipWithError("data store did not start");
    return;
  }
  InitMtDsc(port);
  mt::TTerminalInfo info;
  info.set_model(mt::emOrbWindows);
  (void)mtDscSetData("emMt_Rt_TerlInfo", &info);
  if (MtDispatchStart(nullptr) != 1 || ConfigServiceStart(nullptr) != 1 ||
      MtStartApp(&g_sinkApp, "benchsink", kSinkApp, 80, 4096, 819200, 0) != 1) {
    state.SkipWithError("the bus, the service or the sink did not start");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // subscriptions in place

  const uint32_t sender = ZurMakeIID(kSenderApp, 1);
  uint32_t priority = 0;
  g_received.store(0);
  for (auto _ : state) {
    for (int i = 0; i < kChanges; ++i) {
      // As a component changes a setting: the data store first, then the
      // command; the next change waits for this one's notification.
      mt::TMtH323Cfg h323;
      h323.set_call_priority(++priority);
      (void)mtDscSetData("emMt_Cfg_H323", &h323);
      CMtMsg cmd;
      cmd.SetMsgId(ev::Ev_MT_SetH323Cfg_Cmd);
      cmd.AddBody(h323);
      const uint64_t want = g_received.load(std::memory_order_acquire) + 1;
      if (MtPostMsgToDispatch(cmd, sender) != 1) {
        state.SkipWithError("a set command was not posted");
        break;
      }
      while (g_received.load(std::memory_order_acquire) < want) std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kChanges);
  // Tear-down after the measurement: a stop that times out only leaves the
  // application to the process' end.
  (void)QuitApp(&g_sinkApp);
  (void)ConfigServiceStop();
  (void)MtDispatchStop();
  mtDscQuit();
  QuitDSS();
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
BENCHMARK(BM_CfgSetCommandsThroughTheBus)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The sqlite3 tool: 1,000 replaces, each its own transaction, full sync.
void BM_Sqlite3ToolReplaces(benchmark::State& state) {
  const std::string base = MakeBase();
  const std::string db = base + "/bench.db";
  const std::string script = base + "/replaces.sql";
  if (FILE* f = std::fopen(script.c_str(), "w")) {
    std::fprintf(f, "PRAGMA page_size = 4096;PRAGMA synchronous = FULL;\n");
    std::fprintf(f, "CREATE TABLE IF NOT EXISTS mtcfg(k VARCHAR PRIMARY KEY UNIQUE, v BLOB);\n");
    for (int i = 0; i < kChanges; ++i) {
      std::fprintf(f, "REPLACE INTO mtcfg VALUES('emMt_Cfg_H323', X'10%02X');\n", (i % 127) + 1);
    }
    std::fclose(f);
  }
  const std::string cmd = "sqlite3 -batch '" + db + "' < '" + script + "'";
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("sqlite3 failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["ms_per_1000"] = seconds * 1000.0 / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kChanges);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
BENCHMARK(BM_Sqlite3ToolReplaces)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Aim: at least 0.6 of the sqlite3 tool's rate. Each change crosses the bus
// three times and waits for its notification, besides the same synchronous
// write the tool makes.
const zurtest::bench::RateAim kCfgSetAim("BM_CfgSetCommandsThroughTheBus", "BM_Sqlite3ToolReplaces", 0.6);

}  // namespace
