// A large meeting's member lists reaching the RTC service: 3,000 terminals
// joining and leaving, each with an audio and a video stream, as the RTC
// server pages them (terminallist_notify and streamlist_notify, 64 entries
// a page). BM_TerlistDecode runs the pages through the real adapter's
// receive path alone (the receive bench: parse, transaction, decode into
// the list records, the up-call's copy); BM_TerlistDecodeAndMerge hands
// every decoded record on to the service's adapter binding and runs the
// service until it has merged the lists into its tables and told the
// terminal service (a meeting whose first lists are known: every change is
// announced). items_per_second is terminals (joined or left) per second;
// the merge keeps at least half the decode's rate. BM_TerlistPipelined runs
// the same pages with the bus free, as the product does (the adapter's
// worker decoding while the service merges), and gives that rate end to end.
//
// The test harness runs the bus one handler at a time, each a hand-over
// between the test thread and a task, and both sides of a hand-over wait
// awake a while: that costs far more than the handlers (the service's
// thread spent about half its time at the harness's gate). The merge is
// therefore timed with the service running freely: the test thread decodes
// pages and hands them to the binding while the harness holds the service
// (eight of them wait in its mailbox), then the harness lets go and the
// service takes them on its own until the terminal service holds their
// announcements, and so on to the round's last page. The figure is the test
// thread's CPU time in the decode and the binding plus the CPU time the
// service's task spent taking the pages (its thread's /proc schedstat). Per iteration, "decode_ms" and
// "binding_ms" are the test thread's two shares, "service_ms" the service
// task's, "dispatch_ms" the dispatcher's CPU for carrying the service's
// notices (the bus's work, not the merge's) and "drain_ms" the wall time
// of the free-running drain.

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_call.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtrtcservice/start.h"
#include "mtservicetest/service_fixture.h"
#include "rtcadapter/rtcbodies.h"
#include "rtcadapter/rtcwire.h"
#include "rtcadaptertest/receive_bench.h"
#include "rtcsvctest/fake_adapter.h"
#include "zur/step.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr int kTerlistTerminals = 3000;
constexpr int kTerlistPage = 64;  // entries a list record holds
constexpr uint16_t kTerlistMcu = 7;
constexpr uint16_t kTerlistTerminalListRsp = 5;
constexpr uint16_t kTerlistTerminalListNtf = 6;
constexpr uint16_t kTerlistStreamListRsp = 8;
constexpr uint16_t kTerlistStreamListNtf = 9;

// One server message of the bench's conference call, as the server writes it.
std::string TerlistFrame(const char* msgid, int cseq, const std::string& data) {
  return std::string("{\"branch\":\"TL") + std::to_string(cseq) + "\",\"callid\":\"" + rtcadaptertest::kBenchCallId +
         "\",\"cseq\":" + std::to_string(cseq) + ",\"data\":" + data + ",\"from\":\"" + rtcadaptertest::kBenchServer +
         "\",\"msgid\":\"" + msgid + "\",\"to\":\"" + rtcadaptertest::kBenchLocal + "\",\"tsxver\":1}";
}

std::string TerlistLabel(int n) {
  return "{\"mcu\":" + std::to_string(kTerlistMcu) + ",\"mt\":" + std::to_string(10 + n) + "}";
}

std::string TerlistTerminal(int n) {
  return "{\"addr\":{\"ip\":\"10.2." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1) +
         "\",\"port\":0},\"alias\":\"terminal " + std::to_string(n) + "\",\"audio_joinconf\":false,\"e164\":\"" +
         std::to_string(600000 + n) + "\",\"label\":" + TerlistLabel(n) + ",\"ssrc\":" + std::to_string(20000 + n) +
         ",\"subtype\":0}";
}

std::string TerlistStream(int n, bool video) {
  const std::string kind = video ? "video" : "audio";
  const std::string caps = video ? "{\"video\":[{\"cap\":{\"max-br\":1024,\"max-fps\":30,\"max-height\":720,"
                                   "\"max-width\":1280,\"profile\":\"h264bp\"},\"payload\":96,\"pttype\":\"H264\"}]}"
                                 : "{\"audio\":{\"payload\":111,\"pttype\":\"opus\",\"samplerate\":48000}}";
  return "{\"alias\":\"terminal " + std::to_string(n) + "\",\"e164\":\"" + std::to_string(600000 + n) +
         "\",\"index\":0,\"label\":" + TerlistLabel(n) + ",\"mediacap\":" + caps + ",\"mediatype\":\"" + kind +
         "\",\"screenpos\":\"centerscreen\",\"streamid\":\"" + kind + "-" + std::to_string(n) + "\"}";
}

// This thread's CPU time (its own work, not the time others ran meanwhile).
std::chrono::nanoseconds TerlistOwnCpu() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// CPU nanoseconds the process's threads of these names have run.
uint64_t TerlistThreadCpuNs(const std::vector<std::string>& names) {
  uint64_t total = 0;
  DIR* dir = ::opendir("/proc/self/task");
  if (dir == nullptr) return 0;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string base = std::string("/proc/self/task/") + entry->d_name;
    std::string comm;
    std::getline(std::ifstream(base + "/comm"), comm);
    bool wanted = false;
    for (const std::string& name : names) wanted = wanted || comm == name;
    if (!wanted) continue;
    uint64_t ns = 0;
    std::ifstream(base + "/schedstat") >> ns;
    total += ns;
  }
  ::closedir(dir);
  return total;
}

struct TerlistPage {
  uint16_t type;  // the conference type the adapter hands up
  std::string text;
};

// The pages of every terminal joining, then of every terminal leaving: per
// block of 64 terminals one terminal page and two stream pages.
std::vector<TerlistPage> TerlistPages() {
  std::vector<TerlistPage> pages;
  int cseq = 10;
  for (const bool join : {true, false}) {
    const std::string status = join ? "\"connected\"" : "\"disconnected\"";
    for (int first = 0; first < kTerlistTerminals; first += kTerlistPage) {
      const int last = first + kTerlistPage < kTerlistTerminals ? first + kTerlistPage : kTerlistTerminals;
      std::string terminals;
      for (int n = first; n < last; ++n) terminals += (n == first ? "" : ",") + TerlistTerminal(n);
      pages.push_back({kTerlistTerminalListNtf,
                       TerlistFrame("terminallist_notify", ++cseq,
                                    "{\"bEnd\":true," + std::string(join ? "" : "\"left_reason\":1,") +
                                        "\"status\":" + status + ",\"terminfo\":[" + terminals + "]}")});
      for (int half = 0; half < 2; ++half) {  // 64 streams a page: 32 terminals each
        std::string streams;
        for (int n = first + half * kTerlistPage / 2; n < last && n < first + (half + 1) * kTerlistPage / 2; ++n) {
          streams += (streams.empty() ? "" : ",") + TerlistStream(n, false) + "," + TerlistStream(n, true);
        }
        if (streams.empty()) continue;
        pages.push_back({kTerlistStreamListNtf,
                         TerlistFrame("streamlist_notify", ++cseq,
                                      "{\"bEnd\":true,\"status\":" + status + ",\"streaminfo\":[" + streams + "]}")});
      }
    }
  }
  return pages;
}

// The service with a connected conference call whose first terminal and
// stream lists have arrived whole.
struct TerlistWorld {
  rtcsvctest::FakeAdapter adp;
  mtservicetest::ServiceFixture fx;
  mtbustest::FakePeer svc = fx.Bus().Fake("mtservice");
  mtbustest::FakePeer mp = fx.Bus().Fake("MtRtcMp");
  int hCall = -1;
  bool ready = false;

  TerlistWorld() {
    svc.Subscribe({ev::Ev_Mtpa_GetTerminalInfo_Rsp, ev::Ev_Mtpa_TerLeft_Ntf, ev::Ev_MT_RtcStreamAdded_Ntf,
                   ev::Ev_MT_RtcStreamLeft_Ntf});
    mp.Subscribe({ev::Ev_MT_GetOffer_Cmd, ev::Ev_MT_GetFingerPrint_Cmd});
    fx.Bus().Start("mtrtcservice", &MtRtcServiceStart, &MtRtcServiceStop);
    hCall = rtcsvcbench::ConnectedCall(adp, svc, fx.Bus());
    if (hCall < 0) return;
    TRtcTerminalList terminals{};
    terminals.m_bEnd = 1;
    terminals.m_emStatus = 1;
    terminals.m_wListCount = 1;
    terminals.m_atTermInfo[0].m_tLabel.m_wMcuNo = 1;
    terminals.m_atTermInfo[0].m_tLabel.m_wMtNo = 3;
    TRtcStreamDescList streams{};
    streams.m_bEnd = 1;
    streams.m_emStatus = 1;
    ready = adp.UpConf(0, hCall, kTerlistTerminalListRsp, terminals) &&
            adp.UpConf(0, hCall, kTerlistStreamListRsp, streams);
    Run();
    svc.Clear();
    mp.Clear();
    adp.ClearCalls();
  }
  void Run() { (void)fx.Bus().RunUntilIdle(); }
};

TerlistWorld& World() {
  static TerlistWorld* world = new TerlistWorld();  // lives for the whole run
  return *world;
}

const std::vector<TerlistPage>& Pages() {
  static const std::vector<TerlistPage> pages = TerlistPages();
  return pages;
}

void BM_TerlistDecode(benchmark::State& state) {
  if (!rtcadaptertest::ReceiveBenchUp()) {
    state.SkipWithError("the adapter did not come up");
    return;
  }
  const std::vector<TerlistPage>& pages = Pages();
  size_t bytes = 0;
  for (auto _ : state) {
    const auto start = TerlistOwnCpu();
    rtcadaptertest::ReceiveBenchReset();
    for (const TerlistPage& page : pages) {
      rtcadaptertest::ReceiveBenchText(page.text.data(), page.text.size());
      bytes += page.text.size();
    }
    state.SetIterationTime(std::chrono::duration<double>(TerlistOwnCpu() - start).count());
    if (rtcadaptertest::ReceiveBenchUpCalls().size() != pages.size()) {
      state.SkipWithError("a page was not handed up");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2 * kTerlistTerminals);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_TerlistDecode)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the terminal service is told of one round of pages, learnt from a
// round stepped by the harness: after each page, the announcements so far.
const std::vector<size_t>& AnnouncementsOfARound(TerlistWorld& w) {
  static const std::vector<size_t> counts = [&w] {
    std::vector<size_t> after;
    rtcadaptertest::ReceiveBenchReset();
    for (const TerlistPage& page : Pages()) {
      rtcadaptertest::ReceiveBenchText(page.text.data(), page.text.size());
      const std::vector<uint8_t>& record = rtcadaptertest::ReceiveBenchLastUpBytes();
      (void)w.adp.UpConf(0, w.hCall, page.type, record.data(), static_cast<uint16_t>(record.size()));
      w.Run();
      after.push_back(w.svc.Pending());
    }
    w.svc.Clear();
    w.mp.Clear();
    w.adp.ClearCalls();
    return after;
  }();
  return counts;
}

// Pages held for the service at a time: their announcements (some hundreds)
// stay well inside the mailboxes of the dispatcher and of the terminal
// service on their way (a whole round at once filled them, and the posts
// that found them full were lost).
constexpr size_t kTerlistChunk = 8;

void BM_TerlistDecodeAndMerge(benchmark::State& state) {
  TerlistWorld& w = World();
  if (!w.ready || !rtcadaptertest::ReceiveBenchUp()) {
    state.SkipWithError("the service or the adapter did not come up");
    return;
  }
  const std::vector<TerlistPage>& pages = Pages();
  const std::vector<size_t>& announcements = AnnouncementsOfARound(w);
  const size_t expected = announcements.back();
  size_t bytes = 0;
  double drained = 0;
  double service = 0;
  double dispatch = 0;
  double boundTotal = 0;
  double ownTotal = 0;
  for (auto _ : state) {
    std::chrono::nanoseconds own{};
    std::chrono::nanoseconds binding{};
    std::chrono::steady_clock::duration drainTime{};
    uint64_t serviceNs = 0;
    uint64_t dispatchNs = 0;
    rtcadaptertest::ReceiveBenchReset();
    bool posted = true;
    bool stalled = false;
    for (size_t first = 0; first < pages.size() && !stalled; first += kTerlistChunk) {
      const size_t end = std::min(pages.size(), first + kTerlistChunk);
      // The harness holds the service: the chunk's pages wait in its mailbox.
      auto start = TerlistOwnCpu();
      for (size_t k = first; k < end; ++k) {
        const TerlistPage& page = pages[k];
        rtcadaptertest::ReceiveBenchText(page.text.data(), page.text.size());
        const auto decoded = TerlistOwnCpu();
        const std::vector<uint8_t>& record = rtcadaptertest::ReceiveBenchLastUpBytes();
        posted = w.adp.UpConf(0, w.hCall, page.type, record.data(), static_cast<uint16_t>(record.size())) && posted;
        bytes += page.text.size();
        const auto bound = TerlistOwnCpu();
        own += bound - start;
        binding += bound - decoded;
        start = TerlistOwnCpu();
      }
      // Let go: the service takes the chunk on its own thread, freely.
      const uint64_t serviceBefore = TerlistThreadCpuNs({"mtrtcservice"});
      const uint64_t dispatchBefore = TerlistThreadCpuNs({"dispatch"});
      const auto drainStart = std::chrono::steady_clock::now();
      ZurStepEnable(false);
      const auto limit = drainStart + std::chrono::seconds(30);
      while (w.svc.Pending() < announcements[end - 1] && std::chrono::steady_clock::now() < limit) {
        std::this_thread::yield();
      }
      serviceNs += TerlistThreadCpuNs({"mtrtcservice"}) - serviceBefore;
      dispatchNs += TerlistThreadCpuNs({"dispatch"}) - dispatchBefore;
      drainTime += std::chrono::steady_clock::now() - drainStart;
      stalled = w.svc.Pending() < announcements[end - 1];
      ZurStepEnable(true);
      w.Run();
    }
    const double serviceSeconds = static_cast<double>(serviceNs) / 1e9;
    drained += std::chrono::duration<double>(drainTime).count();
    dispatch += static_cast<double>(dispatchNs) / 1e9;
    service += serviceSeconds;
    boundTotal += std::chrono::duration<double>(binding).count();
    ownTotal += std::chrono::duration<double>(own).count();
    state.SetIterationTime(std::chrono::duration<double>(own).count() + serviceSeconds);
    if (!posted) {
      state.SkipWithError("the service's mailbox refused a page");
      break;
    }
    // Every terminal was announced joining and leaving.
    size_t joined = 0;
    const size_t announced = w.svc.Pending();
    while (w.svc.Allow(ev::Ev_Mtpa_GetTerminalInfo_Rsp)) ++joined;
    if (announced != expected || joined != static_cast<size_t>(kTerlistTerminals) ||
        !w.svc.Allow(ev::Ev_Mtpa_TerLeft_Ntf)) {
      state.SkipWithError(("the service announced " + std::to_string(announced) + " changes, not " +
                           std::to_string(expected)).c_str());
      break;
    }
    w.svc.Clear();
    w.mp.Clear();
    w.adp.ClearCalls();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2 * kTerlistTerminals);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  const double iterations = static_cast<double>(state.iterations() ? state.iterations() : 1);
  state.counters["drain_ms"] = benchmark::Counter(drained * 1000 / iterations);
  state.counters["service_ms"] = benchmark::Counter(service * 1000 / iterations);
  state.counters["dispatch_ms"] = benchmark::Counter(dispatch * 1000 / iterations);
  state.counters["binding_ms"] = benchmark::Counter(boundTotal * 1000 / iterations);
  state.counters["decode_ms"] = benchmark::Counter((ownTotal - boundTotal) * 1000 / iterations);
}
BENCHMARK(BM_TerlistDecodeAndMerge)->UseManualTime()->Unit(benchmark::kMillisecond);
const zurtest::bench::RateAim kTerlistMergeAim("BM_TerlistDecodeAndMerge", "BM_TerlistDecode", 0.5);

// The same pages with the bus running freely, as in the product: the test
// thread decodes each page and hands it to the binding as the adapter's
// worker does, while the service's task merges on its own thread. Timed
// (real time) from the first page until the terminal service holds every
// announcement; items_per_second is then the pipeline's rate, to set beside
// BM_TerlistDecode's.
void BM_TerlistPipelined(benchmark::State& state) {
  TerlistWorld& w = World();
  if (!w.ready || !rtcadaptertest::ReceiveBenchUp()) {
    state.SkipWithError("the service or the adapter did not come up");
    return;
  }
  const std::vector<TerlistPage>& pages = Pages();
  const size_t expected = AnnouncementsOfARound(w).back();
  for (auto _ : state) {
    ZurStepEnable(false);
    const auto start = std::chrono::steady_clock::now();
    rtcadaptertest::ReceiveBenchReset();
    bool posted = true;
    for (const TerlistPage& page : pages) {
      rtcadaptertest::ReceiveBenchText(page.text.data(), page.text.size());
      const std::vector<uint8_t>& record = rtcadaptertest::ReceiveBenchLastUpBytes();
      posted = w.adp.UpConf(0, w.hCall, page.type, record.data(), static_cast<uint16_t>(record.size())) && posted;
    }
    const auto limit = start + std::chrono::seconds(30);
    while (w.svc.Pending() < expected && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    const auto end = std::chrono::steady_clock::now();
    ZurStepEnable(true);
    w.Run();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (!posted) {
      state.SkipWithError("the service's mailbox refused a page");
      break;
    }
    if (w.svc.Pending() != expected) {
      state.SkipWithError(("the service announced " + std::to_string(w.svc.Pending()) + " changes, not " +
                           std::to_string(expected)).c_str());
      break;
    }
    w.svc.Clear();
    w.mp.Clear();
    w.adp.ClearCalls();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2 * kTerlistTerminals);
}
BENCHMARK(BM_TerlistPipelined)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
