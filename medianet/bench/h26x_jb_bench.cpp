// H.264 packetization, NAL unit scanning and (h26x_jb_bench_jitter.h) the
// video jitter buffer beside their floors. The first two run on a few
// 1080p access units that x264 makes from a moving test pattern at start.
//
// BM_H264Packetize1080p / BM_GstRtph264pay1080p: every access unit sent
// through the video sender (RTPSender, the extended form of the default
// configuration, 1272-byte packets, checksums off) into a transport that
// only counts bytes; the floor pushes the same units through GStreamer's
// rtph264pay (mtu 1272, no aggregation, no parameter-set repetition) in
// this process, its source and sink pads driven from the benchmark thread.
// Ours writes fewer header bytes and no buffer objects: aim at least 1.0x
// the floor's rate.
//
// BM_H264NalScan / BM_MemchrStartCodeScan: the H.264 NAL unit parser over
// each unit; the floor finds the same start codes with memchr for the 01
// byte and a look at the two bytes before it. Aim: at least 0.5x.
//
// Not run by CI: the figures mean something only on a quiet machine. Run:
//   build/bin/medianet_h26x_jb_bench

#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kit/clock.h"
#include "kit/transport.h"
#include "modules/rtp_rtcp/source/H264/h264_information.h"
#include "modules/rtp_rtcp/source/H264/h26x_packetizer_factory.h"
#include "modules/rtp_rtcp/source/rtp_sender.h"
#include "modules/rtp_rtcp/source/rtp_sender_video.h"
#include "zurtest/bench_aim.h"
#include "zurtest/run_program.h"
#include "zurtest/temp_dir.h"

namespace h26x_jb_bench {

using namespace webrtc;
using Bytes = std::vector<uint8_t>;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 8;

struct Units {
  std::vector<Bytes> aus;
  size_t bytes = 0;
  bool ok = false;
};

// The encoder's stream cut at its access unit delimiters.
Units MakeUnits() {
  Units u;
  zurtest::TempDir dir("h26x_bench");
  const std::string yuv = dir.path() + "/in.yuv", es = dir.path() + "/out.264", log = dir.path() + "/log.txt";
  {
    std::ofstream out(yuv, std::ios::binary);
    std::vector<char> luma(kWidth * kHeight);
    const std::vector<char> chroma(kWidth * kHeight / 2, static_cast<char>(128));
    for (int f = 0; f < kFrames; ++f) {
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
          luma[y * kWidth + x] = static_cast<char>(((x * 3 + f * 11) ^ (y * 5)) + ((x * y) >> 9));
      out.write(luma.data(), static_cast<std::streamsize>(luma.size()));
      out.write(chroma.data(), static_cast<std::streamsize>(chroma.size()));
    }
  }
  const zurtest::ProgramRun run = zurtest::RunProgram(
      {"x264", "--input-res", "1920x1080", "--preset", "ultrafast", "--crf", "18", "--frames",
       std::to_string(kFrames), "--aud", "--quiet", "-o", es, yuv},
      log);
  if (!run.ok()) return u;
  std::ifstream in(es, std::ios::binary);
  const Bytes s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<size_t> starts;
  for (size_t k = 0; k + 4 < s.size(); ++k)
    if (s[k] == 0 && s[k + 1] == 0 && s[k + 2] == 1 && (s[k + 3] & 0x1F) == 9)
      starts.push_back(k > 0 && s[k - 1] == 0 ? k - 1 : k);
  for (size_t a = 0; a < starts.size(); ++a) {
    const size_t end = a + 1 < starts.size() ? starts[a + 1] : s.size();
    u.aus.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(starts[a]),
                       s.begin() + static_cast<std::ptrdiff_t>(end));
    u.bytes += end - starts[a];
  }
  u.ok = u.aus.size() == static_cast<size_t>(kFrames);
  return u;
}

const Units& TheUnits() {
  static const Units u = MakeUnits();
  return u;
}

bool HaveUnits(benchmark::State& state) {
  if (TheUnits().ok) return true;
  state.SkipWithError("x264 made no 1080p access units");
  return false;
}

class CountingTransport : public Transport {
 public:
  int SendPacket(int, const void*, int len) override {
    bytes += static_cast<size_t>(len);
    ++packets;
    return len;
  }
  int SendRTCPPacket(int, const void*, int len) override { return len; }
  int SendRTCPPacketEx(int, const void*, int len, int) override { return len; }
  size_t bytes = 0;
  size_t packets = 0;
};

void BM_H264Packetize1080p(benchmark::State& state) {
  if (!HaveUnits(state)) return;
  const Units& u = TheUnits();
  SimulatedClock clock(1000000);
  CountingTransport transport;
  RTPSender sender(1, false, &clock, &transport, nullptr, nullptr);
  sender.RegisterPayload("H264", 106, 90000, 0, 0);
  sender.SetSendingMediaStatus(true);
  sender.SetSSRC(0x1234);
  sender.video_sender()->SetH26xPacketizerFactory(DefaultH26xPacketizerFactory());
  uint32_t ts = 0;
  for (auto _ : state) {
    for (size_t a = 0; a < u.aus.size(); ++a) {
      ts += 3600;
      if (sender.SendOutgoingData(a == 0 ? kVideoFrameKey : kVideoFrameDelta, 106, ts, ts / 90, u.aus[a].data(),
                                  static_cast<uint32_t>(u.aus[a].size()), nullptr, nullptr, nullptr,
                                  nullptr) != 0) {
        state.SkipWithError("a frame failed");
        return;
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * u.bytes));
  state.counters["packets_per_round"] = static_cast<double>(transport.packets) / static_cast<double>(state.iterations());
}

// rtph264pay between two pads of our own: every buffer pushed comes out on
// the sink pad's chain function in the same call.
struct GstPay {
  GstElement* pay = nullptr;
  GstPad* src = nullptr;
  GstPad* sink = nullptr;
  size_t bytes = 0;
  size_t packets = 0;

  static GstFlowReturn Chain(GstPad* pad, GstObject*, GstBuffer* buffer) {
    auto* self = static_cast<GstPay*>(g_object_get_data(G_OBJECT(pad), "h26x-bench"));
    self->bytes += gst_buffer_get_size(buffer);
    ++self->packets;
    gst_buffer_unref(buffer);
    return GST_FLOW_OK;
  }

  bool Start() {
    gst_init(nullptr, nullptr);
    pay = gst_element_factory_make("rtph264pay", nullptr);
    if (pay == nullptr) return false;
    g_object_set(pay, "mtu", 1272u, "config-interval", 0, "pt", 106u, nullptr);
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(pay), "aggregate-mode") != nullptr)
      gst_util_set_object_arg(G_OBJECT(pay), "aggregate-mode", "none");
    src = gst_pad_new("bench_src", GST_PAD_SRC);
    sink = gst_pad_new("bench_sink", GST_PAD_SINK);
    g_object_set_data(G_OBJECT(sink), "h26x-bench", this);
    gst_pad_set_chain_function(sink, Chain);
    GstPad* pay_sink = gst_element_get_static_pad(pay, "sink");
    GstPad* pay_src = gst_element_get_static_pad(pay, "src");
    const bool linked = gst_pad_link(src, pay_sink) == GST_PAD_LINK_OK && gst_pad_link(pay_src, sink) == GST_PAD_LINK_OK;
    gst_object_unref(pay_sink);
    gst_object_unref(pay_src);
    if (!linked) return false;
    gst_pad_set_active(src, TRUE);
    gst_pad_set_active(sink, TRUE);
    if (gst_element_set_state(pay, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return false;
    gst_pad_push_event(src, gst_event_new_stream_start("h26x-bench"));
    GstCaps* caps = gst_caps_from_string("video/x-h264,stream-format=byte-stream,alignment=au");
    gst_pad_push_event(src, gst_event_new_caps(caps));
    gst_caps_unref(caps);
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    gst_pad_push_event(src, gst_event_new_segment(&segment));
    return true;
  }
  bool Push(const Bytes& au, uint64_t pts) {
    GstBuffer* b = gst_buffer_new_memdup(au.data(), au.size());
    GST_BUFFER_PTS(b) = pts;
    return gst_pad_push(src, b) == GST_FLOW_OK;
  }
  ~GstPay() {
    if (pay != nullptr) {
      gst_element_set_state(pay, GST_STATE_NULL);
      gst_object_unref(pay);
    }
    if (src != nullptr) gst_object_unref(src);
    if (sink != nullptr) gst_object_unref(sink);
  }
};

void BM_GstRtph264pay1080p(benchmark::State& state) {
  if (!HaveUnits(state)) return;
  const Units& u = TheUnits();
  GstPay gst;
  if (!gst.Start()) {
    state.SkipWithError("rtph264pay could not be set up");
    return;
  }
  uint64_t pts = 0;
  for (auto _ : state) {
    for (const Bytes& au : u.aus) {
      pts += 40 * GST_MSECOND;
      if (!gst.Push(au, pts)) {
        state.SkipWithError("rtph264pay refused a buffer");
        return;
      }
    }
  }
  if (gst.packets == 0) state.SkipWithError("rtph264pay sent nothing");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * u.bytes));
  state.counters["packets_per_round"] = static_cast<double>(gst.packets) / static_cast<double>(state.iterations());
}

void BM_H264NalScan(benchmark::State& state) {
  if (!HaveUnits(state)) return;
  const Units& u = TheUnits();
  H264InformationParser parser(false);
  size_t units = 0;
  for (auto _ : state) {
    for (const Bytes& au : u.aus) {
      parser.Clear();
      const H264Info* info = nullptr;
      if (parser.ParseFrame(au.data(), static_cast<uint32_t>(au.size()), &info) != 0) {
        state.SkipWithError("a unit failed to parse");
        return;
      }
      units += info->numNALUs;
    }
  }
  benchmark::DoNotOptimize(units);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * u.bytes));
}

void BM_MemchrStartCodeScan(benchmark::State& state) {
  if (!HaveUnits(state)) return;
  const Units& u = TheUnits();
  std::vector<size_t> codes;
  codes.reserve(64);
  for (auto _ : state) {
    for (const Bytes& au : u.aus) {
      codes.clear();
      const uint8_t* p = au.data();
      const uint8_t* end = p + au.size();
      const uint8_t* at = p + 2;
      while (at < end) {
        const void* hit = std::memchr(at, 1, static_cast<size_t>(end - at));
        if (hit == nullptr) break;
        const uint8_t* one = static_cast<const uint8_t*>(hit);
        if (one[-1] == 0 && one[-2] == 0) codes.push_back(static_cast<size_t>(one - p));
        at = one + 1;
      }
      benchmark::DoNotOptimize(codes.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * u.bytes));
}

BENCHMARK(BM_H264Packetize1080p);
BENCHMARK(BM_GstRtph264pay1080p);
BENCHMARK(BM_H264NalScan);
BENCHMARK(BM_MemchrStartCodeScan);

const zurtest::bench::RateAim kPacketizeAim("BM_H264Packetize1080p", "BM_GstRtph264pay1080p", 1.0);
const zurtest::bench::RateAim kScanAim("BM_H264NalScan", "BM_MemchrStartCodeScan", 0.5);

}  // namespace h26x_jb_bench

// The jitter buffer's cases.
#include "h26x_jb_bench_jitter.h"
