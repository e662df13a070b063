// The department download of a 20,000-user organization: the answer handed
// to ApiCallBack_ as the network thread does, queued, parsed on the
// organization task and posted in pages of 100 (each post encoded as the
// bus would take it, not sent), against jsoncpp parsing the same body alone.
//
//   taskset -c 12-14 build/bin/mtrest_org_download_bench --benchmark_repetitions=5
// Compare the users/s (items_per_second) of the two: the download's goal is
// at least 0.3 of jsoncpp's rate (after each of its 200 pages the task
// yields its processor, which is part of the download).

#include <benchmark/benchmark.h>
#include <json/json.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "rest_common.h"
#include "rest_org_task.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr int kBenchDepartments = 100;
constexpr int kBenchUsersPerDepartment = 200;
constexpr int kBenchUsers = kBenchDepartments * kBenchUsersPerDepartment;

std::string BenchUser(int dept, int n) {
  const std::string id = std::to_string(dept) + "-" + std::to_string(n);
  return R"({"niid": "niid-)" + id + R"(", "jid": "user)" + id + R"(@im.example.com", "account": "user)" + id +
         R"(", "email": "user)" + id + R"(@example.com", "e164": "0512)" + std::to_string(100000 + n) +
         R"(", "mobile": "1390000)" + std::to_string(1000 + n) + R"(", "device_type": "SKY-Win", "name": "User )" + id +
         R"(", "seat": "B2-)" + std::to_string(n) + R"(", "ext_num": ")" + std::to_string(8000 + n) +
         R"(", "brief": "Engineer of department )" + std::to_string(dept) +
         R"(", "portrait_40": "/portrait/40/)" + id + R"(.png", "portrait_64": "/portrait/64/)" + id +
         R"(.png", "portrait_128": "/portrait/128/)" + id + R"(.png", "call_protocol": 1})";
}

const std::string& BenchBody() {
  static const std::string body = [] {
    std::string json = R"({"success": true, "departments": [)";
    for (int d = 0; d < kBenchDepartments; ++d) {
      if (d != 0) json += ",";
      json += R"({"department_id": )" + std::to_string(d + 10) + R"(, "department_name": "Department )" +
              std::to_string(d) + R"(", "parent_id": 1, "leaf": 1, "full_path": "/Company/Department )" +
              std::to_string(d) + R"(", "left_node": )" + std::to_string(d * 2) + R"(, "users": [)";
      for (int u = 0; u < kBenchUsersPerDepartment; ++u) json += (u == 0 ? "" : ",") + BenchUser(d, u);
      json += "]}";
    }
    return json + "]}";
  }();
  return body;
}

std::atomic<uint64_t> g_benchPosted{0};
std::atomic<uint64_t> g_benchBytes{0};
std::atomic<uint64_t> g_benchFins{0};

void BenchSetUp() {
  static const bool once = [] {
    RestInitLock();
    RestSetPostHookForTest([](const CMtMsg& msg) {
      std::string encoded;
      msg.Encode(encoded);
      g_benchBytes += encoded.size();
      ++g_benchPosted;
      if (msg.GetMsgId() == ev::Ev_MT_RestGetDepartmentAllUser_Fin_Rsp) ++g_benchFins;
      return true;
    });
    RestOrgTaskStart();
    return true;
  }();
  (void)once;
}

TRestCallbackParam* BenchParam() {
  auto* param = new TRestCallbackParam;
  param->strEventId = ev::Ev_MT_RestGetDepartmentAllUser_Req;
  param->emApiType = 4;
  param->ptRoute = new TRestRouteEntry[kRestRouteEntries]{};
  std::strcpy(param->ptRoute[0], "sess1");
  std::strcpy(param->ptRoute[1], "mtservice-1");
  param->wRouteNum = 2;
  param->bFreeRoute = 1;
  return param;
}

void BM_DepartmentDownloadThroughTask(benchmark::State& state) {
  BenchSetUp();
  const std::string& body = BenchBody();
  const uint64_t fins = g_benchFins.load();
  const uint64_t posted = g_benchPosted.load();
  for (auto _ : state) {
    ApiCallBack_(nullptr, 0, 200, body.data(), static_cast<uint32_t>(body.size()), nullptr, 0, BenchParam());
    RestOrgTaskWaitIdleForTest();
  }
  if (g_benchFins.load() - fins != static_cast<uint64_t>(state.iterations())) {
    state.SkipWithError("a list did not close");
  }
  state.SetItemsProcessed(state.iterations() * kBenchUsers);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
  state.counters["posts"] =
      benchmark::Counter(static_cast<double>(g_benchPosted.load() - posted), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DepartmentDownloadThroughTask)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JsoncppParseAlone(benchmark::State& state) {
  const std::string& body = BenchBody();
  // Read as the task reads the body: comments skipped, not collected.
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  for (auto _ : state) {
    Json::Value root;
    std::string errors;
    if (!reader->parse(body.data(), body.data() + body.size(), &root, &errors)) state.SkipWithError("no JSON");
    benchmark::DoNotOptimize(root);
  }
  state.SetItemsProcessed(state.iterations() * kBenchUsers);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_JsoncppParseAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
const zurtest::bench::RateAim kOrgDownloadAim("BM_DepartmentDownloadThroughTask", "BM_JsoncppParseAlone", 0.3);

}  // namespace
