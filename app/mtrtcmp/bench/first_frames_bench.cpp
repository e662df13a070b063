// Time from the publish request to the first decoded frame of every
// simulcast layer, through the bridge against two bare peer connections on
// the layer doing the same.
//
// BM_BridgeGetOfferToFirstFrames: the bridge runs on the bus with the real
// clock; per iteration a fake RTC service connects a call at 2048 kbit/s
// (not timed), then, timed, asks for the main offer (Ev_MT_GetOffer_Cmd 0,
// video), hands it to an in-process selective-forwarding receiver (the test
// peers' MediaPeer), brings its answer back (Ev_MT_SetAnswer_Cmd) and waits
// until the receiver has decoded a frame on each of the layers "0", "1",
// "2". The call is then disconnected (not timed).
//
// BM_BarePairOfferToFirstFrames: the same without the bridge: a sending
// connection set up as the engine sets its main send connection (the same
// configuration, bandwidth start values, a synthetic 1280 x 720 capture at 30
// frames/s, three encodings with the plan's bitrates at 2048 kbit/s), the
// same receiver, offer, answer and wait.
//
// BM_BarePairOfferToAFirstFrame: the same bare pair until the receiver has
// decoded a first frame of any layer (what a window that shows one picture
// waits for).
//
// Compare the two lines' times per iteration (manual time, milliseconds).
// Aim: the bare pair's time over the bridge's is at least 0.8 (the bridge's
// first frames come at most 1.25 times as late); the program exits with 1
// when a case failed or the aim is missed. With a filter that runs a bare
// pair alone it is the floor of the join benchmarks
// (testing/bare_pair_floor.h: every layer for the whole stack's make-call,
// which waits for every layer too; a first frame for the window's join,
// which paints one picture), and no ratio is checked. Not run by CI: it
// needs a quiet machine to mean anything (taskset -c 11-14
// build/bin/mtrtcmp_first_frames_bench).

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "media_peer.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcmp/mtrtcmp.h"
#include "rtcframework/rtcframework.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "zurtest/bench_aim.h"

namespace {

using namespace std::chrono_literals;
using mtrtcmp_testing::Clock;
using mtrtcmp_testing::MediaPeer;

constexpr uint32_t kBand = 2048;
constexpr int kIterations = 5;
constexpr auto kLimit = 30s;
const std::map<std::string, uint64_t> kFirstFrameOnEveryLayer = {{"0", 1}, {"1", 1}, {"2", 1}};
const std::vector<std::string> kLayers = {"0", "1", "2"};
// A failed case ends its benchmark with the error (the program then exits
// with 1).
void BenchFail(benchmark::State& state, const std::string& why) { state.SkipWithError(why.c_str()); }

void ProcessSetUp() {
  static const bool done = [] {
    // The bridge's camera, as the whole-stack harness installs it: without
    // one the bridge publishes no picture.
    rtcf::SetCameraModule(rtcf::SyntheticCameraModule());
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
    rtcf::SetLoopbackCandidatesAllowed(true);
    rtcf::InitializeSSL();
    return true;
  }();
  (void)done;
}

template <class Record, class Value>
Record BenchRecord(Value value) {
  Record r;
  r.set_value(value);
  return r;
}

CMtMsg BenchMsg(const char* name) {
  CMtMsg msg;
  msg.SetMsgId(name);
  return msg;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_BridgeGetOfferToFirstFrames(benchmark::State& state) {
  ProcessSetUp();
  auto factory = rtcf::PeerConnectionFactory::Create();
  if (!factory) {
    BenchFail(state, "no peer connection factory");
    return;
  }
  mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{.manualClock = false});
  MtRtcMpConfig(0, 0, 0);
  bus.Start("MtRtcMp", [] { return MtRtcMpStart(); }, [] { return MtRtcMpStop(); });
  mtbustest::FakePeer service = bus.Fake("mtrtcservice");
  service.Subscribe({ev::Ev_MT_GetOffer_Ntf});
  bus.RunUntilIdle();

  for (auto _ : state) {
    MediaPeer receiver(factory);
    mt::TMtCallParam call;
    call.set_call_rate(kBand);
    call.set_conf_protocol(mt::emrtc);
    CMtMsg connected = BenchMsg(ev::Ev_Mtpa_CallConnected_Ntf);
    connected.AddBody(call);
    service.Send(connected);
    bus.RunUntilIdle();

    const auto start = Clock::now();
    CMtMsg getOffer = BenchMsg(ev::Ev_MT_GetOffer_Cmd);
    getOffer.AddBody(BenchRecord<mt::TU32>(0u));
    getOffer.AddBody(BenchRecord<mt::TU32>(1u));
    getOffer.AddBody(BenchRecord<mt::TBOOL32>(false));
    service.Send(getOffer);
    auto offer = service.Await(ev::Ev_MT_GetOffer_Ntf, kLimit);
    const auto* sdp = offer.Found() ? offer.Msg().GetBody<mt::TString>(1) : nullptr;
    if (sdp == nullptr) {
      BenchFail(state, "no offer from the bridge");
      break;
    }
    const auto answer = receiver.AnswerPublish(sdp->value(), true, kLimit);
    if (!answer.ok) {
      BenchFail(state, "no answer: " + answer.error);
      break;
    }
    mt::TRtcMedialist list;
    mt::TRtcMedia* media = list.add_media();
    media->set_mid("0");
    media->set_streamid("bench-video");
    CMtMsg setAnswer = BenchMsg(ev::Ev_MT_SetAnswer_Cmd);
    setAnswer.AddBody(BenchRecord<mt::TU32>(0u));
    setAnswer.AddBody(BenchRecord<mt::TString>(answer.sdp));
    setAnswer.AddBody(list);
    service.Send(setAnswer);
    bus.RunUntilIdle();
    if (!receiver.WaitPublishFrames(kFirstFrameOnEveryLayer, Clock::now() + kLimit)) {
      BenchFail(state, "no frame on every layer in time");
      break;
    }
    const double took = Seconds(Clock::now() - start);
    state.SetIterationTime(took);

    receiver.Close(MediaPeer::Side::kPublish);
    CMtMsg disconnected = BenchMsg(ev::Ev_Mtpa_CallDisconnected_Ntf);
    disconnected.AddBody(BenchRecord<mt::TU32>(1u));
    service.Send(disconnected);
    bus.RunUntilIdle();
    service.Clear();  // the unasked second offer, if it came
  }
  bus.Stop("MtRtcMp");
}

// A sending connection as the engine makes its main send connection.
struct BareSender : rtcf::PeerConnectionDelegate {
  std::shared_ptr<rtcf::PeerConnection> pc;
  std::shared_ptr<rtcf::VideoSource> source;
  std::unique_ptr<rtcf::SyntheticVideoCapturer> capturer;

  explicit BareSender(rtcf::PeerConnectionFactory& factory) {
    rtcf::Configuration config;
    config.cryptoOptions.srtpEnableGcmCryptoSuites = true;
    config.tcpCandidatePolicy = 1;
    config.continualGatheringPolicy = 1;
    config.enablePeriodicAlrBandwidthProbing = true;
    config.allowLoopbackCandidates = true;
    rtcf::MediaConstraints constraints;
    constraints.optional["DtlsSrtpKeyAgreement"] = "true";
    pc = factory.peerConnectionWithConfiguration(config, constraints, this);
    // The plan's values at 2048 kbit/s without a second stream.
    pc->setBweMinBitrateBps(200000, 1124000, 2048000);
    source = factory.videoSource(false);
    source->adaptOutputFormat(1280, 720, 30);
    capturer = std::make_unique<rtcf::SyntheticVideoCapturer>(source);
    capturer->Start(1280, 720, 30);
    rtcf::RtpTransceiverInit init;
    init.direction = rtcf::TransceiverDirection::kSendOnly;
    init.streamIds = {"ARDAMS"};
    struct Layer {
      int max;
      int min;
    };
    for (const Layer layer : {Layer{204800, 30000}, Layer{512000, 150000}, Layer{1228800, 350000}}) {
      rtcf::RtpEncodingParameters encoding;
      encoding.maxBitrateBps = layer.max;
      encoding.minBitrateBps = layer.min;
      encoding.numTemporalLayers = 3;
      encoding.maxFramerate = 30;
      init.sendEncodings.push_back(encoding);
    }
    pc->addTransceiverWithTrack(factory.videoTrackWithSource(source, "ARDAMSv0"), init);
  }
  ~BareSender() override {
    capturer->Stop();
    pc->close();
  }
};

template <class T>
std::optional<T> BenchWait(const std::shared_ptr<mtrtcmp_testing::Handover<T>>& handover) {
  return handover->Wait(Clock::now() + kLimit);
}

// Until a frame of every layer, or of any one.
enum class Wanted { kEveryLayer, kAnyLayer };

void BarePair(benchmark::State& state, Wanted wanted) {
  ProcessSetUp();
  auto senderFactory = rtcf::PeerConnectionFactory::Create();
  auto receiverFactory = rtcf::PeerConnectionFactory::Create();
  if (!senderFactory || !receiverFactory) {
    BenchFail(state, "no peer connection factory");
    return;
  }
  for (auto _ : state) {
    MediaPeer receiver(receiverFactory);
    const auto start = Clock::now();
    BareSender sender(*senderFactory);
    using Made = std::pair<std::optional<rtcf::SessionDescription>, std::string>;
    auto made = std::make_shared<mtrtcmp_testing::Handover<Made>>();
    sender.pc->offerForConstraints({}, [made](std::optional<rtcf::SessionDescription> sdp, const std::string& e) {
      made->Set({std::move(sdp), e});
    });
    const auto offer = BenchWait(made);
    if (!offer || !offer->first) {
      BenchFail(state, "no offer");
      break;
    }
    auto set = std::make_shared<mtrtcmp_testing::Handover<std::string>>();
    sender.pc->setLocalDescription(*offer->first, [set](const std::string& e) { set->Set(e); });
    if (const auto e = BenchWait(set); !e || !e->empty()) {
      BenchFail(state, "setLocalDescription failed");
      break;
    }
    const auto answer = receiver.AnswerPublish(offer->first->sdp, true, kLimit);
    if (!answer.ok) {
      BenchFail(state, "no answer: " + answer.error);
      break;
    }
    auto applied = std::make_shared<mtrtcmp_testing::Handover<std::string>>();
    sender.pc->setRemoteDescription({rtcf::SessionDescription::Type::kAnswer, answer.sdp},
                                    [applied](const std::string& e) { applied->Set(e); });
    if (const auto e = BenchWait(applied); !e || !e->empty()) {
      BenchFail(state, "setRemoteDescription failed");
      break;
    }
    const bool decoded = wanted == Wanted::kEveryLayer
                             ? receiver.WaitPublishFrames(kFirstFrameOnEveryLayer, Clock::now() + kLimit)
                             : receiver.WaitAnyPublishFrame(kLayers, Clock::now() + kLimit);
    if (!decoded) {
      BenchFail(state, wanted == Wanted::kEveryLayer ? "no frame on every layer in time" : "no frame in time");
      break;
    }
    const double took = Seconds(Clock::now() - start);
    state.SetIterationTime(took);
  }
}

void BM_BarePairOfferToFirstFrames(benchmark::State& state) { BarePair(state, Wanted::kEveryLayer); }
void BM_BarePairOfferToAFirstFrame(benchmark::State& state) { BarePair(state, Wanted::kAnyLayer); }

BENCHMARK(BM_BridgeGetOfferToFirstFrames)->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePairOfferToFirstFrames)->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePairOfferToAFirstFrame)->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);

// The bare pair's time over the bridge's (the rates are the inverse times).
const zurtest::bench::RateAim kBridgeFirstFramesAim("BM_BridgeGetOfferToFirstFrames", "BM_BarePairOfferToFirstFrames",
                                                    0.8);

}  // namespace
