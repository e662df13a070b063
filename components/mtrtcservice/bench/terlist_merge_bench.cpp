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
// the merge keeps at least half the decode's rate.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtrtcservice/start.h"
#include "mtservicetest/service_fixture.h"
#include "rtcadapter/rtcbodies.h"
#include "rtcadapter/rtcwire.h"
#include "rtcadaptertest/receive_bench.h"
#include "rtcsvctest/fake_adapter.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

constexpr int kTerlistTerminals = 3000;
constexpr int kTerlistPage = 64;  // entries a list record holds
constexpr uint16_t kTerlistMcu = 7;
constexpr uint16_t kTerlistTermNumberAssign = 3;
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
    mt::TMtCallParam param;
    param.set_conf_protocol(mt::emrtc);
    param.set_call_rate(2048);
    mt::TMtAlias* called = param.mutable_called_alias()->add_alias();
    called->set_type(mt::emE164);
    called->set_alias("7654321");
    svc.Send(ev::Ev_Mtpa_MakeCall_Cmd, param);
    Run();
    const auto setup = adp.Sends(rtcsvctest::kCall, emRtcCallSetup);
    if (setup.empty()) return;
    hCall = setup.back().handle;
    (void)adp.UpCall(0, hCall, emRtcCallConnect, setup.back().As<TRtcCallParam>());
    Run();
    TRtcTermNumber number{};
    number.m_wMcu = 1;
    number.m_wMt = 3;
    (void)adp.UpConf(0, hCall, kTerlistTermNumberAssign, number);
    Run();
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
    rtcadaptertest::ReceiveBenchReset();
    for (const TerlistPage& page : pages) {
      rtcadaptertest::ReceiveBenchText(page.text.data(), page.text.size());
      bytes += page.text.size();
    }
    if (rtcadaptertest::ReceiveBenchUpCalls().size() != pages.size()) {
      state.SkipWithError("a page was not handed up");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2 * kTerlistTerminals);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_TerlistDecode)->Unit(benchmark::kMillisecond);

void BM_TerlistDecodeAndMerge(benchmark::State& state) {
  TerlistWorld& w = World();
  if (!w.ready || !rtcadaptertest::ReceiveBenchUp()) {
    state.SkipWithError("the service or the adapter did not come up");
    return;
  }
  const std::vector<TerlistPage>& pages = Pages();
  size_t bytes = 0;
  for (auto _ : state) {
    rtcadaptertest::ReceiveBenchReset();
    for (const TerlistPage& page : pages) {
      rtcadaptertest::ReceiveBenchText(page.text.data(), page.text.size());
      const std::vector<uint8_t>& record = rtcadaptertest::ReceiveBenchLastUpBytes();
      (void)w.adp.UpConf(0, w.hCall, page.type, record.data(), static_cast<uint16_t>(record.size()));
      bytes += page.text.size();
    }
    w.Run();
    // Every terminal was announced joining and leaving.
    size_t joined = 0;
    while (w.svc.Allow(ev::Ev_Mtpa_GetTerminalInfo_Rsp)) ++joined;
    if (joined != static_cast<size_t>(kTerlistTerminals) || !w.svc.Allow(ev::Ev_Mtpa_TerLeft_Ntf)) {
      state.SkipWithError("the service did not announce every terminal");
      break;
    }
    w.svc.Clear();
    w.mp.Clear();
    w.adp.ClearCalls();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2 * kTerlistTerminals);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_TerlistDecodeAndMerge)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
