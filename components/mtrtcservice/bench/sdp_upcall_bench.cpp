// SDP answers of the RTC server reaching the media bridge: an "sdp_pubanswer"
// up-call of 20 KB (kept by the adapter binding, posted to the service,
// taken by conference control and sent on as Ev_MT_SetAnswer_Cmd) against
// the same Ev_MT_SetAnswer_Cmd posted from one fake peer to another over the
// bus. Both run on the real bus and platform tasks, pumped by the harness;
// items_per_second is answers delivered to the bridge per second.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "bench_call.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcservice/start.h"
#include "mtservicetest/service_fixture.h"
#include "rtcadapter/rtcbodies.h"
#include "rtcsvctest/fake_adapter.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr size_t kSdpBytes = 20 * 1024;
constexpr char kFinger[] = "AA:BB:CC:DD:EE:FF";
constexpr char kTransPub[] = "tp-pub";
constexpr uint32_t kConnPub = 0;

template <size_t N>
void BenchText(char (&field)[N], const std::string& text) {
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// An SDP of about 20 KB: the offer's attribute lines repeated.
std::string BenchSdp() {
  std::string sdp = "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=ice-pwd:secret\r\n";
  sdp += "a=fingerprint:sha-256 ";
  sdp += kFinger;
  sdp += "\r\n";
  while (sdp.size() < kSdpBytes) sdp += "a=candidate:1 1 udp 2122260223 192.168.1.10 50000 typ host generation 0\r\n";
  return sdp;
}

template <class... B>
CMtMsg BenchMsg(std::string_view name, const B&... bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  (msg.AddBody(bodies), ...);
  return msg;
}

mt::TU32 BenchU32(uint32_t v) {
  mt::TU32 r;
  r.set_value(v);
  return r;
}

// The service with a connected call whose main publish has its transport.
struct BenchWorld {
  rtcsvctest::FakeAdapter adp;
  mtservicetest::ServiceFixture fx;
  mtbustest::FakePeer svc = fx.Bus().Fake("mtservice");
  mtbustest::FakePeer mp = fx.Bus().Fake("MtRtcMp");
  mtbustest::FakePeer peer = fx.Bus().Fake("BenchPeer");
  int hCall = -1;
  bool ready = false;

  BenchWorld() {
    mp.Subscribe({ev::Ev_MT_SetAnswer_Cmd, ev::Ev_MT_GetOffer_Cmd, ev::Ev_MT_GetFingerPrint_Cmd});
    fx.Bus().Start("mtrtcservice", &MtRtcServiceStart, &MtRtcServiceStop);
    hCall = rtcsvcbench::ConnectedCall(adp, svc, fx.Bus());
    if (hCall < 0) return;
    mt::TString offer;
    offer.set_value(BenchSdp());
    mt::TRtcMedialist media;
    media.add_media()->set_mid("0");
    mt::TBOOL32 ice;
    mp.Send(BenchMsg(ev::Ev_MT_GetOffer_Ntf, BenchU32(kConnPub), offer, media, ice));
    Run();
    TRtcTransportRsp rsp{};
    BenchText(rsp.m_achTransportId, kTransPub);
    rsp.m_tServerAddr.abyAddr[0] = 127;
    rsp.m_tServerAddr.abyAddr[3] = 1;
    rsp.m_tServerAddr.wPort = 3478;
    rsp.m_emReason = 1;
    rsp.m_tFingerprint.m_emHashAlg = 7;
    BenchText(rsp.m_tFingerprint.m_achHash, kFinger);
    (void)adp.UpConf(0, hCall, emRtcConfTransportRsp, rsp);
    Run();
    ready = !adp.Sends(rtcsvctest::kConf, emRtcConfSdpPubOffer).empty();
    mp.Clear();
    svc.Clear();
  }
  void Run() { (void)fx.Bus().RunUntilIdle(); }
};

BenchWorld& World() {
  static BenchWorld* world = new BenchWorld();  // lives for the whole run
  return *world;
}

void BM_SdpUpCallToSetAnswer(benchmark::State& state) {
  BenchWorld& w = World();
  if (!w.ready) {
    state.SkipWithError("the service did not reach its publish transport");
    return;
  }
  TRtcSdpClientParam answer;
  BenchText(answer.m_achTransportId, kTransPub);
  answer.m_strSdp = BenchSdp();
  TRtcStreamRids rids{};
  BenchText(rids.m_achMid, "0");
  BenchText(rids.m_achStreamId, "stream-0");
  answer.m_vStreamExtras.push_back(rids);
  const uint16_t len = static_cast<uint16_t>(sizeof(TRtcStreamRids) + 68);
  for (auto _ : state) {
    (void)w.adp.UpConf(0, w.hCall, emRtcConfSdpPubAnswer, &answer, len);
    w.Run();
    if (!w.mp.Prepone(ev::Ev_MT_SetAnswer_Cmd).Found()) {
      state.SkipWithError("no Ev_MT_SetAnswer_Cmd");
      break;
    }
    w.mp.Clear();
    w.adp.ClearCalls();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.m_strSdp.size()));
}
BENCHMARK(BM_SdpUpCallToSetAnswer)->Unit(benchmark::kMicrosecond);

void BM_SetAnswerPeerToPeer(benchmark::State& state) {
  BenchWorld& w = World();
  mt::TString sdp;
  sdp.set_value(BenchSdp());
  mt::TRtcMedialist media;
  mt::TRtcMedia* m = media.add_media();
  m->set_mid("0");
  m->set_streamid("stream-0");
  const CMtMsg msg = BenchMsg(ev::Ev_MT_SetAnswer_Cmd, BenchU32(kConnPub), sdp, media);
  for (auto _ : state) {
    w.peer.Send(msg);
    w.Run();
    if (!w.mp.Prepone(ev::Ev_MT_SetAnswer_Cmd).Found()) {
      state.SkipWithError("no Ev_MT_SetAnswer_Cmd");
      break;
    }
    w.mp.Clear();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sdp.value().size()));
}
BENCHMARK(BM_SetAnswerPeerToPeer)->Unit(benchmark::kMicrosecond);

// Aim: the up-call crosses the bus twice (adapter binding to the service,
// conference control to the bridge) where the peer-to-peer answer crosses it
// once, so its floor is half that rate: at least 0.45 of it.
const zurtest::bench::RateAim kUpCallAim("BM_SdpUpCallToSetAnswer", "BM_SetAnswerPeerToPeer", 0.45);

}  // namespace
