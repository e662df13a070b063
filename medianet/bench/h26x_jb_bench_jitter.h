#pragma once
// Part of medianet_h26x_jb_bench.
//
// The video jitter buffer per packet: RTP intake, insertion and extraction
// of every frame that is ready, over the RTP packets GStreamer's rtph264pay
// (MTU 1272) makes of a 720p x264 stream, in order, with 5% of the packets
// reordered and with 5% lost. The lost case's stream is cut into slices of
// at most 1200 bytes (one packet each), as a sender facing loss cuts them:
// with one slice a frame nearly every frame lost a packet, and GStreamer's
// depayloader, which drops a slice with a hole, delivered no frame at all
// (ours delivers the frames incomplete, for the decoder to conceal). The
// floor is GStreamer doing the same work in process: appsrc !
// rtpjitterbuffer mode=none ! rtph264depay ! appsink over the same packets
// (a pass that delivers no frame, or does not end within 30 s, fails). Both are timed in process CPU time (GStreamer runs its own
// threads), per packet; the 99th-percentile time of one insertion is
// reported as the counter p99_insert_ns.
//
// Aim: each of our cases at least 1.0x the rate of its GStreamer floor.

#include <benchmark/benchmark.h>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "kit/clock.h"
#include "kit/event.h"
#include "modules/rtp_rtcp/source/rtp_payload_registry.h"
#include "modules/rtp_rtcp/source/rtp_receiver.h"
#include "modules/rtp_rtcp/source/rtp_receiver_video.h"
#include "modules/video_coding/main/source/jitter_buffer.h"
#include "test/rtprecv_test_support.h"
#include "zurtest/bench_aim.h"

namespace vcmjb_bench {

using Bytes = std::vector<uint8_t>;

constexpr int kPasses = 60;  // the stream repeated, with running numbers
constexpr uint8_t kPayloadType = 96;

enum Scenario { kInOrder = 0, kReorder = 1, kLoss = 2 };

int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The packets of one pass: x264 720p, 8 frames, a key frame every 4,
// through rtph264pay; empty when a tool is missing. Sliced: every slice
// fits one packet (x264 --slice-max-size), as a sender facing loss cuts
// them: a lost packet then loses one slice, not the frame's only one.
std::vector<Bytes> MakePass(bool sliced) {
  char dir_template[] = "/tmp/vcmjb_bench_XXXXXX";
  if (mkdtemp(dir_template) == nullptr) return {};
  const std::string dir = dir_template;
  {
    std::ofstream raw(dir + "/in.yuv", std::ios::binary);
    std::vector<char> frame(1280 * 720 * 3 / 2);
    for (int n = 0; n < 8; ++n) {
      for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<char>((i * 5 + i / 1280 + n * 11) & 0xFF);
      raw.write(frame.data(), static_cast<long>(frame.size()));
    }
  }
  std::vector<Bytes> packets;
  const std::string slices = sliced ? " --slice-max-size 1200" : "";
  if (RunShell("x264 --quiet --preset ultrafast --threads 1 --keyint 4" + slices + " --input-res 1280x720 --fps 25 -o " +
               dir + "/in.mkv " + dir + "/in.yuv 2>/dev/null") == 0 &&
      RunShell("gst-launch-1.0 -q filesrc location=" + dir +
               "/in.mkv ! matroskademux ! h264parse ! rtph264pay mtu=1272 config-interval=-1 ! rtpstreampay ! "
               "filesink location=" + dir + "/out.rtp") == 0) {
    const Bytes stream = ReadFile(dir + "/out.rtp");
    for (size_t at = 0; at + 2 <= stream.size();) {
      const size_t length = (static_cast<size_t>(stream[at]) << 8) | stream[at + 1];
      if (at + 2 + length > stream.size()) break;
      packets.emplace_back(stream.begin() + static_cast<long>(at + 2),
                           stream.begin() + static_cast<long>(at + 2 + length));
      at += 2 + length;
    }
  }
  RunShell("rm -rf " + dir);
  return packets;
}

// The whole input of a case: kPasses passes with running sequence numbers
// and timestamps, then reordered or thinned as the case says.
std::vector<Bytes> MakeInput(Scenario scenario) {
  static const std::vector<Bytes> whole = MakePass(false);
  static const std::vector<Bytes> sliced = MakePass(true);
  const std::vector<Bytes>& pass = scenario == kLoss ? sliced : whole;
  std::vector<Bytes> out;
  if (pass.empty()) return out;
  const uint16_t sn0 = static_cast<uint16_t>((pass[0][2] << 8) | pass[0][3]);
  const uint32_t ts0 = (static_cast<uint32_t>(pass[0][4]) << 24) | (pass[0][5] << 16) | (pass[0][6] << 8) | pass[0][7];
  const uint32_t ts_last = (static_cast<uint32_t>(pass.back()[4]) << 24) | (pass.back()[5] << 16) |
                           (pass.back()[6] << 8) | pass.back()[7];
  const uint32_t span = ts_last - ts0 + 3600;
  for (int p = 0; p < kPasses; ++p) {
    for (size_t k = 0; k < pass.size(); ++k) {
      Bytes packet = pass[k];
      const uint16_t sn = static_cast<uint16_t>(sn0 + p * pass.size() + k);
      uint32_t ts = (static_cast<uint32_t>(packet[4]) << 24) | (packet[5] << 16) | (packet[6] << 8) | packet[7];
      ts += static_cast<uint32_t>(p) * span;
      packet[2] = static_cast<uint8_t>(sn >> 8);
      packet[3] = static_cast<uint8_t>(sn);
      packet[4] = static_cast<uint8_t>(ts >> 24);
      packet[5] = static_cast<uint8_t>(ts >> 16);
      packet[6] = static_cast<uint8_t>(ts >> 8);
      packet[7] = static_cast<uint8_t>(ts);
      out.push_back(std::move(packet));
    }
  }
  std::mt19937 rng(99);
  if (scenario == kReorder) {
    for (size_t i = 0; i + 3 < out.size(); ++i) {
      if (rng() % 100 < 5) std::swap(out[i], out[i + 1 + rng() % 3]);
    }
  } else if (scenario == kLoss) {
    std::vector<Bytes> kept;
    for (size_t i = 0; i < out.size(); ++i) {
      if (i < 8 || rng() % 100 >= 5) kept.push_back(std::move(out[i]));
    }
    out.swap(kept);
  }
  return out;
}

class JitterBufferSink : public webrtc::RtpData {
 public:
  explicit JitterBufferSink(webrtc::JitterBuffer* jb) : jb_(jb) {}
  int32_t OnReceivedPayloadData(const uint8_t* payload, uint16_t payload_length, const webrtc::RtpPacketInfo* info,
                                int64_t arrival_time_ms) override {
    webrtc::VideoPacket packet(payload, payload_length, *info, arrival_time_ms);
    bool rtx = false;
    const auto start = std::chrono::steady_clock::now();
    jb_->InsertPacket(packet, &rtx);
    insert_ns.push_back(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    return 0;
  }
  std::vector<int64_t> insert_ns;

 private:
  webrtc::JitterBuffer* jb_;
};

void BM_VcmjbInsertExtract(benchmark::State& state) {
  const Scenario scenario = static_cast<Scenario>(state.range(0));
  const std::vector<Bytes> input = MakeInput(scenario);
  if (input.empty()) {
    state.SkipWithError("x264 and gst-launch-1.0 with rtph264pay are needed");
    return;
  }
  std::vector<int64_t> insert_ns;
  int64_t frames = 0;
  std::vector<Bytes> work = input;
  for (auto _ : state) {
    state.PauseTiming();
    work = input;
    webrtc::SimulatedClock clock(1700000000LL * 1000000);
    webrtc::EventFactoryImpl events;
    webrtc::JitterBuffer jb(&clock, &events, 1, 1, false);
    jb.Start();
    jb.SetNackSettings(1000, 10000, 0);
    jb.SetDecodeWithErrors(scenario == kLoss);
    JitterBufferSink sink(&jb);
    sink.insert_ns.reserve(work.size());
    rtprecv_testing::FakeOwner owner;
    rtprecv_testing::FakeObserver observer;
    webrtc::RtpPayloadRegistry registry(4, webrtc::CreatePayloadPolicy(false));
    webrtc::RTPReceiverVideo* video = new webrtc::RTPReceiverVideo(4, &registry, &sink);
    webrtc::RTPReceiver receiver(4, &clock, &owner, nullptr, &sink, &observer, video, &registry);
    receiver.RegisterReceivePayload("H264", kPayloadType, 90000, 1, 0);
    state.ResumeTiming();
    for (Bytes& packet : work) {
      webrtc::RtpHeader header;
      if (!rtprecv_testing::ParseHeader(packet, &header)) continue;
      clock.AdvanceTimeMilliseconds(1);
      receiver.IncomingRTPPacket(&header, packet.data(), static_cast<uint16_t>(packet.size()), 0, 0);
      uint32_t ts = 0;
      while (jb.NextCompleteTimestamp(0, &ts) || (scenario == kLoss && jb.NextMaybeIncompleteTimestamp(&ts))) {
        webrtc::VCMEncodedFrame* frame = jb.ExtractAndSetDecode(ts);
        if (frame == nullptr) break;
        benchmark::DoNotOptimize(frame->PayloadData());
        ++frames;
        jb.ReturnFrame(frame);
      }
    }
    state.PauseTiming();
    insert_ns.insert(insert_ns.end(), sink.insert_ns.begin(), sink.insert_ns.end());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(input.size()));
  std::sort(insert_ns.begin(), insert_ns.end());
  state.counters["p99_insert_ns"] = insert_ns.empty() ? 0.0 : static_cast<double>(insert_ns[insert_ns.size() * 99 / 100]);
  state.counters["frames_per_pass"] =
      static_cast<double>(frames) / static_cast<double>(state.iterations()) / static_cast<double>(kPasses);
}

void BM_GstJitterBufferDepay(benchmark::State& state) {
  const Scenario scenario = static_cast<Scenario>(state.range(0));
  const std::vector<Bytes> input = MakeInput(scenario);
  if (input.empty()) {
    state.SkipWithError("x264 and gst-launch-1.0 with rtph264pay are needed");
    return;
  }
  gst_init(nullptr, nullptr);
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GError* error = nullptr;
    // The jitter buffer orders by the RTP numbers and times alone (mode
    // none), as ours does on its simulated clock: in its default mode its
    // timers for lost packets run on the pipeline's clock, and with every
    // packet pushed at once they lie so far ahead that a lost packet in
    // nearly every frame held the stream for minutes.
    GstElement* pipeline = gst_parse_launch(
        "appsrc name=src format=time do-timestamp=true max-bytes=0 "
        "caps=application/x-rtp,media=video,clock-rate=90000,encoding-name=H264,payload=96 ! "
        "rtpjitterbuffer mode=none ! rtph264depay ! appsink name=sink sync=false max-buffers=0",
        &error);
    if (pipeline == nullptr) {
      state.SkipWithError("the GStreamer pipeline did not build");
      if (error != nullptr) g_error_free(error);
      return;
    }
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    state.ResumeTiming();
    for (const Bytes& packet : input) {
      GstBuffer* buffer = gst_buffer_new_memdup(packet.data(), packet.size());
      gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    }
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    bool ended = false;
    for (;;) {
      GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 30 * GST_SECOND);
      if (sample == nullptr) {
        ended = gst_app_sink_is_eos(GST_APP_SINK(sink));
        break;
      }
      ++frames;
      gst_sample_unref(sample);
    }
    state.PauseTiming();
    if (!ended) {
      state.SkipWithError("the GStreamer pipeline did not reach the end of the stream within 30 s");
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(src);
      gst_object_unref(sink);
      gst_object_unref(pipeline);
      return;
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(src);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    state.ResumeTiming();
  }
  // A floor that delivers nothing has done less than the case it stands for.
  if (frames == 0) state.SkipWithError("the GStreamer pipeline delivered no frame");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(input.size()));
  state.counters["frames_per_pass"] =
      static_cast<double>(frames) / static_cast<double>(state.iterations()) / static_cast<double>(kPasses);
}

BENCHMARK(BM_VcmjbInsertExtract)->Arg(kInOrder)->Arg(kReorder)->Arg(kLoss)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GstJitterBufferDepay)->Arg(kInOrder)->Arg(kReorder)->Arg(kLoss)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

const zurtest::bench::RateAim kInOrderAim("BM_VcmjbInsertExtract/0", "BM_GstJitterBufferDepay/0", 1.0);
const zurtest::bench::RateAim kReorderAim("BM_VcmjbInsertExtract/1", "BM_GstJitterBufferDepay/1", 1.0);
const zurtest::bench::RateAim kLossAim("BM_VcmjbInsertExtract/2", "BM_GstJitterBufferDepay/2", 1.0);

}  // namespace vcmjb_bench
