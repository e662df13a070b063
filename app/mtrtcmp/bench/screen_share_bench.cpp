// Desktop pictures into the screen-share stream: 1920 x 1080 pictures
// through the image capturer's fit and conversion into a video source,
// against libyuv alone doing the same work on the same pictures.
//
// BM_BareArgbToI420: the conversion alone (the layer's ArgbToI420), into a
// kept I420 buffer: the floor of the screen share at the picture's size.
// BM_BareLetterboxScaleThenConvert: the floor of the letterbox: the picture
// scaled (bilinear) to 1280 x 720 and converted into its place in a kept
// 1280 x 1024 I420 frame whose bands were filled once, libyuv alone.
// BM_BareLetterboxConvertThenScale: the same with the picture converted at
// its size and its three planes scaled into place, a figure beside it (the
// planes' bilinear scaling costs more here than the ARGB one: this order is
// the slower).
// BM_ImageCapturerScreenShare/W/H: the engine's screen-share capturer
// (synchronous, fitted, screen cast, level 2) with the stream size W x H,
// each picture handed in as the capture manager's tick does and pushed into a
// source that only counts: the fit, the drawn buffer, the conversion, the
// scaling to the stream's size when it is smaller, and the push.
// BM_ImageCapturerLetterbox: the same picture letterboxed into a 1280 x 1024
// stream (a 1920 x 1536 canvas in the stream's aspect, bands above and
// below, scaled to 1280 x 1024): the picture scaled into its place, the
// bands filled.
//
// Items per second are pictures per second. After the benchmarks the
// program times the screen share at the picture's own size against the
// bare conversion, and the letterbox against the bare letterbox, each pair
// in turn (the best of several rounds each), and prints each ratio as an
// aim's line: at least 0.8 each (the fit, the frame's buffers and the push
// cost a quarter of the bare work at most; both measured at 0.95-1.0). It
// exits with 1 when either is missed, or a capturer sent no frame.
// Not run by CI: it needs a quiet machine to mean anything
// (taskset -c 11-14 build/bin/mtrtcmp_screen_share_bench).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "libyuv/convert.h"
#include "libyuv/scale.h"
#include "libyuv/scale_argb.h"
#include "rtcimagecapturer.h"
#include "rtcframework/rtcframework.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr int kBenchWidth = 1920;
constexpr int kBenchHeight = 1080;
constexpr int kBenchPictures = 8;

// A few different desktop pictures (a gradient with moving bars), so that no
// cache holds a whole one.
std::vector<std::shared_ptr<const mtrtcmp::RtcPicture>> BenchPictures() {
  std::vector<std::shared_ptr<const mtrtcmp::RtcPicture>> pictures;
  for (int n = 0; n < kBenchPictures; ++n) {
    auto p = std::make_shared<mtrtcmp::RtcPicture>();
    p->width = kBenchWidth;
    p->height = kBenchHeight;
    p->stride = kBenchWidth * 4;
    p->pixels.resize(static_cast<size_t>(p->stride) * kBenchHeight);
    for (int y = 0; y < kBenchHeight; ++y) {
      uint8_t* row = p->pixels.data() + static_cast<size_t>(y) * p->stride;
      for (int x = 0; x < kBenchWidth; ++x) {
        const bool bar = ((x + n * 97) / 64) % 5 == 0;
        row[4 * x + 0] = static_cast<uint8_t>(bar ? 255 : x * 255 / kBenchWidth);
        row[4 * x + 1] = static_cast<uint8_t>(y * 255 / kBenchHeight);
        row[4 * x + 2] = static_cast<uint8_t>((x + y + n * 31) & 0xff);
        row[4 * x + 3] = 0xff;
      }
    }
    pictures.push_back(std::move(p));
  }
  return pictures;
}

// A source that takes the frames and counts them.
class BenchSource : public rtcf::VideoSource {
 public:
  void adaptOutputFormat(int, int, int) override {}
  bool isScreencast() const override { return true; }
  void PushI420Frame(int width, int, const uint8_t* y, const uint8_t*, const uint8_t*, int64_t) override {
    checksum += y[width / 2];
    ++frames;
  }
  uint64_t frames = 0;
  uint64_t checksum = 0;
};

// A case that failed: the program then exits with 1.
bool g_benchCaseFailed = false;

void BenchFail(benchmark::State& state, const char* why) {
  g_benchCaseFailed = true;
  state.SkipWithError(why);
}

void BM_BareArgbToI420(benchmark::State& state) {
  const auto pictures = BenchPictures();
  rtcf::I420Buffer out;
  size_t n = 0;
  for (auto _ : state) {
    const mtrtcmp::RtcPicture& p = *pictures[n++ % pictures.size()];
    rtcf::ArgbToI420(p.pixels.data(), p.stride, p.width, p.height, &out);
    benchmark::DoNotOptimize(out.y.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_BareArgbToI420)->Unit(benchmark::kMillisecond);

// The letterbox's place: the 1920 x 1080 picture at 2/3 (1280 x 720) on
// rows 152 to 871 of a 1280 x 1024 frame, bands of 152 rows above and below.
constexpr int kBoxWidth = 1280;
constexpr int kBoxHeight = 1024;
constexpr int kBoxPictureHeight = 720;
constexpr int kBoxTop = (kBoxHeight - kBoxPictureHeight) / 2;

// A 1280 x 1024 I420 frame with its bands filled once (black, as the
// conversion gives it), as the capturer keeps its frame from one picture
// to the next.
struct BoxFrame {
  std::vector<uint8_t> y = std::vector<uint8_t>(kBoxWidth * kBoxHeight, 16);
  std::vector<uint8_t> u = std::vector<uint8_t>(kBoxWidth / 2 * kBoxHeight / 2, 128);
  std::vector<uint8_t> v = std::vector<uint8_t>(kBoxWidth / 2 * kBoxHeight / 2, 128);
  uint8_t* Y() { return y.data() + kBoxTop * kBoxWidth; }
  uint8_t* U() { return u.data() + kBoxTop / 2 * (kBoxWidth / 2); }
  uint8_t* V() { return v.data() + kBoxTop / 2 * (kBoxWidth / 2); }
};

// The picture converted to I420 at its size, its three planes scaled
// (bilinear) into their place.
void BM_BareLetterboxConvertThenScale(benchmark::State& state) {
  const auto pictures = BenchPictures();
  std::vector<uint8_t> y(kBenchWidth * kBenchHeight), u(kBenchWidth / 2 * kBenchHeight / 2),
      v(kBenchWidth / 2 * kBenchHeight / 2);
  BoxFrame box;
  size_t n = 0;
  for (auto _ : state) {
    const mtrtcmp::RtcPicture& p = *pictures[n++ % pictures.size()];
    libyuv::ARGBToI420(p.pixels.data(), p.stride, y.data(), kBenchWidth, u.data(), kBenchWidth / 2, v.data(),
                       kBenchWidth / 2, kBenchWidth, kBenchHeight);
    libyuv::I420Scale(y.data(), kBenchWidth, u.data(), kBenchWidth / 2, v.data(), kBenchWidth / 2, kBenchWidth,
                      kBenchHeight, box.Y(), kBoxWidth, box.U(), kBoxWidth / 2, box.V(), kBoxWidth / 2, kBoxWidth,
                      kBoxPictureHeight, libyuv::kFilterBilinear);
    benchmark::DoNotOptimize(box.y.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_BareLetterboxConvertThenScale)->Unit(benchmark::kMillisecond);

// The floor of the letterbox, libyuv alone: the picture scaled (bilinear)
// to its place's size, then converted into it.
struct BareLetterbox {
  std::vector<uint8_t> scaled = std::vector<uint8_t>(kBoxWidth * kBoxPictureHeight * 4);
  BoxFrame box;
  void operator()(const mtrtcmp::RtcPicture& p) {
    libyuv::ARGBScale(p.pixels.data(), p.stride, kBenchWidth, kBenchHeight, scaled.data(), kBoxWidth * 4, kBoxWidth,
                      kBoxPictureHeight, libyuv::kFilterBilinear);
    libyuv::ARGBToI420(scaled.data(), kBoxWidth * 4, box.Y(), kBoxWidth, box.U(), kBoxWidth / 2, box.V(),
                       kBoxWidth / 2, kBoxWidth, kBoxPictureHeight);
    benchmark::DoNotOptimize(box.y.data());
  }
};

void BM_BareLetterboxScaleThenConvert(benchmark::State& state) {
  const auto pictures = BenchPictures();
  BareLetterbox letterbox;
  size_t n = 0;
  for (auto _ : state) letterbox(*pictures[n++ % pictures.size()]);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_BareLetterboxScaleThenConvert)->Unit(benchmark::kMillisecond);

void BM_ImageCapturerScreenShare(benchmark::State& state) {
  const auto pictures = BenchPictures();
  auto source = std::make_shared<BenchSource>();
  auto capturer = std::make_shared<mtrtcmp::RtcImageCapturer>(source);
  capturer->setImageCapturerSize(static_cast<double>(state.range(0)), static_cast<double>(state.range(1)));
  capturer->isSyncSendData = true;
  capturer->isAdaptSendFrameSize = true;
  capturer->isScreenCast = true;
  capturer->startCapture(2);
  size_t n = 0;
  for (auto _ : state) capturer->captureImageRef(pictures[n++ % pictures.size()], true);
  capturer->stopCapture();
  if (source->frames != static_cast<uint64_t>(state.iterations())) BenchFail(state, "frames were not sent");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ImageCapturerScreenShare)
    ->Args({1920, 1080})
    ->Args({1280, 720})
    ->Unit(benchmark::kMillisecond);

void BM_ImageCapturerLetterbox(benchmark::State& state) {
  const auto pictures = BenchPictures();
  auto source = std::make_shared<BenchSource>();
  auto capturer = std::make_shared<mtrtcmp::RtcImageCapturer>(source);
  capturer->setImageCapturerSize(1280, 1024);
  capturer->isSyncSendData = true;
  capturer->startCapture(2);
  size_t n = 0;
  for (auto _ : state) capturer->captureImageRef(pictures[n++ % pictures.size()], true);
  capturer->stopCapture();
  if (source->frames != static_cast<uint64_t>(state.iterations())) BenchFail(state, "frames were not sent");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ImageCapturerLetterbox)->Unit(benchmark::kMillisecond);

// The share of the bare conversion's rate each capturer must reach.
constexpr double kScreenShareMinRatio = 0.8;

// The best times of two calls over rounds of a fixed number of calls each,
// the two in turn in every round (a busy moment of the machine then weighs
// on both alike).
std::pair<double, double> BestMs(const std::function<void()>& first, const std::function<void()>& second) {
  using Clock = std::chrono::steady_clock;
  constexpr int kRounds = 25;
  constexpr int kCalls = 20;
  first();
  second();
  double bestFirst = 1e300;
  double bestSecond = 1e300;
  for (int r = 0; r < kRounds; ++r) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kCalls; ++i) first();
    const auto t1 = Clock::now();
    for (int i = 0; i < kCalls; ++i) second();
    const auto t2 = Clock::now();
    bestFirst = std::min(bestFirst, std::chrono::duration<double, std::milli>(t1 - t0).count() / kCalls);
    bestSecond = std::min(bestSecond, std::chrono::duration<double, std::milli>(t2 - t1).count() / kCalls);
  }
  return {bestFirst, bestSecond};
}

// A started capturer of the bench (screen share fitted to its own size, or
// the letterbox into 1280 x 1024) and the source it sends to.
struct BenchCapturer {
  std::shared_ptr<BenchSource> source = std::make_shared<BenchSource>();
  std::shared_ptr<mtrtcmp::RtcImageCapturer> capturer = std::make_shared<mtrtcmp::RtcImageCapturer>(source);
  explicit BenchCapturer(bool letterbox) {
    if (letterbox) {
      capturer->setImageCapturerSize(1280, 1024);
    } else {
      capturer->setImageCapturerSize(kBenchWidth, kBenchHeight);
      capturer->isAdaptSendFrameSize = true;
      capturer->isScreenCast = true;
    }
    capturer->isSyncSendData = true;
    capturer->startCapture(2);
  }
};

void ScreenShareRatioCheck() {
  const auto pictures = BenchPictures();
  rtcf::I420Buffer out;
  BareLetterbox bareLetterbox;
  size_t n = 0;
  const auto bareConversion = [&] {
    const mtrtcmp::RtcPicture& p = *pictures[n++ % pictures.size()];
    rtcf::ArgbToI420(p.pixels.data(), p.stride, p.width, p.height, &out);
    benchmark::DoNotOptimize(out.y.data());
  };
  for (const bool letterbox : {false, true}) {
    BenchCapturer bench(letterbox);
    const auto [bareMs, ms] = BestMs(letterbox ? std::function<void()>([&] { bareLetterbox(*pictures[n++ % pictures.size()]); })
                                               : std::function<void()>(bareConversion),
                                     [&] { bench.capturer->captureImageRef(pictures[n++ % pictures.size()], true); });
    const uint64_t frames = bench.source->frames;
    bench.capturer->stopCapture();
    std::printf("%s: %.3f ms a picture, %s %.3f ms\n",
                letterbox ? "letterbox 1920x1080 into 1280x1024" : "screen share 1920x1080", ms,
                letterbox ? "bare letterbox (libyuv scale, then convert)" : "bare ArgbToI420", bareMs);
    if (frames == 0) zurtest::bench::CaseFailed(letterbox ? "the letterbox sent no frame" : "the screen share sent no frame");
    (void)zurtest::bench::CheckRatio(letterbox ? "letterbox / bare letterbox" : "screen share / bare conversion",
                                     ms > 0 ? bareMs / ms : 0, kScreenShareMinRatio);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ScreenShareRatioCheck();
  if (g_benchCaseFailed) zurtest::bench::CaseFailed("a benchmark case");
  return zurtest::bench::ExitCode();
}
