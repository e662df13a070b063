// Speed of the whiteboard's element replay: one element file of 10,000
// elements (lines, pencils of 60 points, circles, zooms and pencil-free
// picture moves, as a drawn board holds them) through
// IMtDcsCtrl::SendElementOperationList, beside the floor of the same
// elements decoded alone:
//
// - BM_DcsReplayFile: SendElementOperationList of the file (its JSON read,
//   every element's Base64 and zlib unpacking, its operation's JSON read,
//   the schema record, the API record through the whiteboard converters and
//   the event posted to an observer that reads both payloads' sizes).
// - BM_DcsReplayDecodeOnly: the floor, for each element of the same file
//   UncompressEntityData (Base64, then inflate) and ParseEntityJson of the
//   operation's text.
//
// Both report elements per second. After the benchmarks the program times
// both in turn once more (the best of several rounds each), prints the two
// rates and the ratio (the replay's rate over the floor's) and exits with 1
// when the ratio is below 0.5.
//
// Not part of CI. Run on a quiet core: taskset -c 12 build/bin/mtapi_dcs_replay_bench

#include <benchmark/benchmark.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "mtapi/mtapi_imtobject.h"
#include "mtdcs_ids.h"
#include "mtdcsapi.h"
#include "mtdcsctrl.h"
#include "mtdcsctrl_files.h"
#include "mtdcsentity/dcs_entity.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr int kDcsReplayElements = 10000;
constexpr double kDcsReplayMinRatio = 0.5;

std::string DcsBenchPoints(int n, int seed) {
  std::string text = "[";
  for (int i = 0; i < n; ++i) {
    text += (i != 0 ? ",{\"posx\":" : "{\"posx\":") + std::to_string((seed + i * 3) % 1920) +
            ",\"posy\":" + std::to_string((seed * 7 + i) % 1080) + "}";
  }
  return text + "]";
}

// The operation text of element i.
std::string DcsBenchOper(int i) {
  const std::string tab = "\"tabid\":\"board-0001\",\"subpageid\":1";
  switch (i % 5) {
    case 0:
      return "{\"oper\":0," + tab + ",\"line\":{\"entity\":{\"entityid\":\"line-" + std::to_string(i) +
             "\",\"lock\":0},\"beginpt\":{\"posx\":10,\"posy\":20},\"endpt\":{\"posx\":300,\"posy\":400},"
             "\"linewidth\":3,\"rgb\":16711680}}";
    case 1:
    case 2:
      return "{\"oper\":3," + tab + ",\"finished\":true,\"pencil\":{\"entity\":{\"entityid\":\"pen-" +
             std::to_string(i) + "\",\"lock\":0},\"linewidth\":2,\"rgb\":255,\"list\":" + DcsBenchPoints(60, i) + "}}";
    case 3:
      return "{\"oper\":1," + tab + ",\"circle\":{\"entity\":{\"entityid\":\"circle-" + std::to_string(i) +
             "\",\"lock\":0},\"beginpt\":{\"posx\":50,\"posy\":50},\"endpt\":{\"posx\":90,\"posy\":90},"
             "\"linewidth\":1,\"rgb\":65280}}";
    default:
      return "{\"oper\":8,\"tabid\":\"board-0001\",\"zoom\":" + std::to_string(100 + i % 50) + "}";
  }
}

struct DcsBenchFile {
  std::string text;                // the element file
  std::vector<std::string> datas;  // every element's packed operation, in order
};

const DcsBenchFile& DcsReplayFile() {
  static const DcsBenchFile* const file = [] {
    auto* f = new DcsBenchFile();
    f->text = "{\"wbindex\":\"board-0001\",\"pagelist\":[{\"elementlist\":[";
    for (int i = 0; i < kDcsReplayElements; ++i) {
      f->datas.push_back(mtdcsentity::CompressEntityData(DcsBenchOper(i)));
      if (i != 0) f->text += ",";
      f->text += "{\"msgsequence\":" + std::to_string(i + 1) + ",\"fromE164\":\"1000000000001\",\"data\":\"" +
                 f->datas.back() + "\"}";
    }
    f->text += "]}]}";
    return f;
  }();
  return *file;
}

// The observer a desktop would register, reduced to reading what it is handed.
uint32_t DcsBenchObserver(uint32_t, const void* p1, const void* p2, uint32_t len1, uint32_t len2, uint16_t) {
  benchmark::DoNotOptimize(p1);
  benchmark::DoNotOptimize(p2);
  benchmark::DoNotOptimize(len1 + len2);
  return 0;
}

IMtDcsCtrl* DcsBenchCtrl() {
  static IMtDcsCtrl* const ctrl = [] {
    IMtApiIF* obj = nullptr;
    if (CreateDcsObject(CLSID_CMtDcsCtrl, &obj, nullptr) != 0 || obj == nullptr) return static_cast<IMtDcsCtrl*>(nullptr);
    void* p = nullptr;
    if (obj->QueryInterface(IID_IMtDcsCtrl, &p, 0) != 0 || p == nullptr) return static_cast<IMtDcsCtrl*>(nullptr);
    auto* c = static_cast<IMtDcsCtrl*>(static_cast<IMtApiIF*>(p));
    c->SetSessionInfo(0, 0x6E0001, 0, 0x830001, nullptr, nullptr, 0);
    c->SetNotifyCallback(&DcsBenchObserver);
    return c;
  }();
  return ctrl;
}

bool DcsReplayOnce(IMtDcsCtrl* ctrl, const DcsBenchFile& file) {
  ctrl->SendElementOperationList(file.text);
  DcsFileState& files = ctrl->Files();
  std::lock_guard<std::mutex> g(files.lock);
  const bool whole = files.lastSequence == kDcsReplayElements;
  files.lastSequence = -1;
  return whole;
}

size_t DcsDecodeOnce(const DcsBenchFile& file) {
  size_t objects = 0;
  std::string text;
  Json::Value root;
  for (const std::string& data : file.datas) {
    if (mtdcsentity::UncompressEntityData(data, &text) == 0 && mtdcsentity::ParseEntityJson(text, &root)) ++objects;
  }
  return objects;
}

void BM_DcsReplayFile(benchmark::State& state) {
  IMtDcsCtrl* ctrl = DcsBenchCtrl();
  const DcsBenchFile& file = DcsReplayFile();
  if (ctrl == nullptr) {
    state.SkipWithError("no control object");
    return;
  }
  for (auto _ : state) {
    if (!DcsReplayOnce(ctrl, file)) {
      state.SkipWithError("the replay did not reach the last element");
      return;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDcsReplayElements);
}
BENCHMARK(BM_DcsReplayFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_DcsReplayDecodeOnly(benchmark::State& state) {
  const DcsBenchFile& file = DcsReplayFile();
  for (auto _ : state) {
    if (DcsDecodeOnce(file) != file.datas.size()) {
      state.SkipWithError("an element did not decode");
      return;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDcsReplayElements);
}
BENCHMARK(BM_DcsReplayDecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Both in turn, rounds of one file each; the best round of each counts.
void DcsReplayRatioCheck() {
  using Clock = std::chrono::steady_clock;
  constexpr int kRounds = 9;
  IMtDcsCtrl* ctrl = DcsBenchCtrl();
  const DcsBenchFile& file = DcsReplayFile();
  if (ctrl == nullptr || !DcsReplayOnce(ctrl, file)) {
    zurtest::bench::CaseFailed("SendElementOperationList of the element file");
    return;
  }
  double replayS = 1e300;
  double decodeS = 1e300;
  for (int r = 0; r < kRounds; ++r) {
    const auto t0 = Clock::now();
    (void)DcsReplayOnce(ctrl, file);
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(DcsDecodeOnce(file));
    const auto t2 = Clock::now();
    replayS = std::min(replayS, std::chrono::duration<double>(t1 - t0).count());
    decodeS = std::min(decodeS, std::chrono::duration<double>(t2 - t1).count());
  }
  const double replayRate = kDcsReplayElements / replayS;
  const double decodeRate = kDcsReplayElements / decodeS;
  std::printf("element file of %d elements (%zu bytes): SendElementOperationList %.0f elements/s, "
              "Base64 + uncompress + JSON read alone %.0f elements/s\n",
              kDcsReplayElements, file.text.size(), replayRate, decodeRate);
  zurtest::bench::CheckRatio("SendElementOperationList / decoding alone (elements per second)",
                             decodeRate > 0 ? replayRate / decodeRate : 0, kDcsReplayMinRatio);
}

}  // namespace

int main(int argc, char** argv) {
  const int verdict = zurtest::bench::RunBenchmarks(argc, argv);
  if (verdict != 0 && zurtest::bench::ExitCode() == 0) return verdict;  // an unrecognized argument
  DcsReplayRatioCheck();
  return zurtest::bench::ExitCode();
}
