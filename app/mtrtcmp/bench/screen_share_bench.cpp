// Desktop pictures into the screen-share stream: 1920 x 1080 pictures
// through the image capturer's fit and conversion into a video source,
// against a bare ARGB -> I420 of the same pictures (the layer's ArgbToI420,
// libyuv alone).
//
// BM_BareArgbToI420: the conversion alone, into a kept I420 buffer.
// BM_ImageCapturerScreenShare/W/H: the engine's screen-share capturer
// (synchronous, fitted, screen cast, level 2) with the stream size W x H,
// each picture handed in as the capture manager's tick does and pushed into a
// source that only counts: the fit, the drawn buffer, the conversion, the
// scaling to the stream's size when it is smaller, and the push.
// BM_ImageCapturerLetterbox: the same picture letterboxed into 1280 x 1024
// (the bands drawn, then the conversion of the taller buffer).
//
// Items per second are pictures per second; the capturer's rate at the
// picture's own size is to be at least half the bare one. Not run by CI: it
// needs a quiet machine to mean anything.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "../src/rtcimagecapturer.h"
#include "rtcframework/rtcframework.h"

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
  if (source->frames != static_cast<uint64_t>(state.iterations())) state.SkipWithError("frames were not sent");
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
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ImageCapturerLetterbox)->Unit(benchmark::kMillisecond);

}  // namespace
