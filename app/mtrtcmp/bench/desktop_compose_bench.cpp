// The screen picture without the sharing panel against the plain picture,
// on one private X server (Xvfb, 1920 x 1080, Composite) with eight windows
// of different colours and sizes, overlapping, and a panel window over four
// of them.
//
// BM_PlainX11Screen: the layer's X11 screen capturer, no window left out:
// one whole picture of the screen, copied out.
// BM_ComposedX11Screen: the same capturer with the panel left out: the
// screen's picture with the panel's area composed again from the root's
// background and the windows under it, each read from its own picture.
//
// Items per second are pictures per second. Aim: the composed picture at
// least 0.5 of the plain one's rate. Not run by CI: it needs a quiet machine
// to mean anything (taskset -c 12 build/bin/mtrtcmp_desktop_compose_bench).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "rtcframework/rtcframework.h"
#include "xvfb_display.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr int kComposeWidth = 1920;
constexpr int kComposeHeight = 1080;

const zurtest::bench::RateAim kComposeAim("BM_ComposedX11Screen", "BM_PlainX11Screen", 0.5);

// The server and its windows, made at the first benchmark and kept for the
// program's run (the server is the session's display).
struct ComposeScreen {
  xvfbtest::XvfbDisplay display{kComposeWidth, kComposeHeight};
  xvfbtest::XWindows windows;
  uint64_t panel = 0;
  bool ok = false;

  ComposeScreen() {
    if (!display.Start()) return;
    display.UseAsDisplay();
    std::vector<xvfbtest::XWindow> list;
    // Eight windows, 520 x 520, in two rows of four that overlap.
    for (int i = 0; i < 8; ++i) {
      const uint32_t rgb = 0x203040u * static_cast<uint32_t>(i + 1) & 0xffffffu;
      list.push_back({(i % 4) * 440 + 20, (i / 4) * 500 + 20, 520, 520, rgb});
    }
    // The panel over the four middle corners.
    list.push_back({660, 440, 600, 100, 0xff00ff});
    if (!windows.Start(display.name(), list)) return;
    panel = windows.ids().back();
    ok = windows.Command("warp 1900 1060");
  }
};

ComposeScreen& Screen() {
  static ComposeScreen* screen = new ComposeScreen();  // kept: the capturers' server
  return *screen;
}

void RunCapture(benchmark::State& state, bool leaveOutPanel) {
  ComposeScreen& screen = Screen();
  if (!screen.ok) {
    state.SkipWithError("no X server with the windows");
    return;
  }
  rtcf::DesktopCaptureOptions options;
  options.withCursor = false;
  options.excludedWindow = leaveOutPanel ? screen.panel : 0;
  std::unique_ptr<rtcf::DesktopCapturer> capturer = rtcf::DesktopCapturer::CreateScreenCapturer(options);
  if (!capturer || (leaveOutPanel && !capturer->excludesWindows())) {
    state.SkipWithError("no capturer that leaves the panel out");
    return;
  }
  // The first picture made outside the timing (the server's first answers).
  for (int i = 0; i < 20 && !capturer->captureFrame(); ++i) {
  }
  uint64_t missing = 0;
  uint64_t panelSeen = 0;
  uint64_t checksum = 0;
  for (auto _ : state) {
    std::shared_ptr<const rtcf::DesktopFrame> frame = capturer->captureFrame();
    if (!frame || frame->width != kComposeWidth || frame->height != kComposeHeight) {
      ++missing;
      continue;
    }
    // A pixel in the panel's area (B, G, R): the panel's magenta only where
    // it is not left out.
    const uint8_t* p = frame->pixels.data() + static_cast<size_t>(480) * frame->stride + static_cast<size_t>(900) * 4;
    panelSeen += p[0] == 0xff && p[1] == 0x00 && p[2] == 0xff ? 1 : 0;
    checksum += p[1];
  }
  benchmark::DoNotOptimize(checksum);
  if (missing != 0) {
    state.SkipWithError((std::to_string(missing) + " pictures missing").c_str());
    return;
  }
  if (leaveOutPanel && panelSeen != 0) {
    state.SkipWithError((std::to_string(panelSeen) + " pictures with the panel in").c_str());
    return;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PlainX11Screen(benchmark::State& state) { RunCapture(state, false); }
void BM_ComposedX11Screen(benchmark::State& state) { RunCapture(state, true); }

BENCHMARK(BM_PlainX11Screen)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ComposedX11Screen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
