// The screen picture without the sharing panel where windows have shapes of
// their own: a private X server with four windows of known colours in its
// quarters, a full-screen window above them masked to a 4-pixel frame (the
// border of a shared screen) and the panel above all, left out. The picture
// is what the screen shows less the panel: the four colours inside the
// frame (under the panel too), the frame's colour on the frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "rtcframework/rtcframework.h"
#include "xvfb_display.h"

namespace mtrtcmptest {
namespace {

constexpr int kShapeWidth = 320;
constexpr int kShapeHeight = 240;
constexpr int kShapeFrame = 4;  // the border window's frame
constexpr uint32_t kShapeQuarter[4] = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff};
constexpr uint32_t kShapeBorder = 0x20c040;
constexpr uint32_t kShapePanel = 0xff00ff;
constexpr uint32_t kShapeStray = 0xffff00;

// The pixel at x, y as 0xRRGGBB (the picture is B, G, R, A in memory).
uint32_t ShapePixel(const rtcf::DesktopFrame& frame, int x, int y) {
  const uint8_t* p = frame.pixels.data() + static_cast<size_t>(y) * frame.stride + static_cast<size_t>(x) * 4;
  return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

// A rectangle of the picture and the one colour it must have.
struct ShapeProbe {
  int x0, y0, x1, y1;
  uint32_t rgb;
};

// The pixels of the probe that are not its colour.
int ShapeCountOther(const rtcf::DesktopFrame& frame, const ShapeProbe& p) {
  int count = 0;
  for (int y = p.y0; y < p.y1; ++y) {
    for (int x = p.x0; x < p.x1; ++x) count += ShapePixel(frame, x, y) != p.rgb ? 1 : 0;
  }
  return count;
}

// What the screen shows: the frame on the edges, the quarters within (the
// red one on its even rows only when it is cut in strips, the black root
// between).
std::vector<ShapeProbe> ShapeScreenProbes(bool striped_red) {
  const int w = kShapeWidth;
  const int h = kShapeHeight;
  const int n = kShapeFrame;
  std::vector<ShapeProbe> probes = {{0, 0, w, n, kShapeBorder},
                                    {0, h - n, w, h, kShapeBorder},
                                    {0, n, n, h - n, kShapeBorder},
                                    {w - n, n, w, h - n, kShapeBorder},
                                    {n, n, w / 2, h / 2, kShapeQuarter[0]},
                                    {w / 2, n, w - n, h / 2, kShapeQuarter[1]},
                                    {n, h / 2, w / 2, h - n, kShapeQuarter[2]},
                                    {w / 2, h / 2, w - n, h - n, kShapeQuarter[3]}};
  if (striped_red) {
    probes.erase(probes.begin() + 4);
    for (int y = n; y < h / 2; ++y) probes.push_back({n, y, w / 2, y + 1, y % 2 == 0 ? kShapeQuarter[0] : 0x000000u});
  }
  return probes;
}

// "shape ID X Y W H ..." of xwindows.py.
std::string ShapeCommand(uint64_t id, const std::vector<std::vector<int>>& rects) {
  std::string command = "shape " + std::to_string(id);
  for (const auto& r : rects) {
    for (int v : r) command += " " + std::to_string(v);
  }
  return command;
}

struct ShapeCase {
  const char* name;
  xvfbtest::XWindow panel;                   // above every other window
  std::vector<std::vector<int>> panelShape;  // empty: its rectangle
  bool strayUnderPanel;                      // a window shaped to nothing under the panel
  bool stripedRed;                           // the red window cut in 1-pixel strips on its even rows
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class CaptureShapeTest : public ::testing::TestWithParam<ShapeCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.Start());
    display_.UseAsDisplay();
    const int w = kShapeWidth / 2;
    const int h = kShapeHeight / 2;
    std::vector<xvfbtest::XWindow> list = {{0, 0, w, h, kShapeQuarter[0]},
                                           {w, 0, w, h, kShapeQuarter[1]},
                                           {0, h, w, h, kShapeQuarter[2]},
                                           {w, h, w, h, kShapeQuarter[3]}};
    if (GetParam().strayUnderPanel) list.push_back({30, 30, 100, 60, kShapeStray});
    list.push_back({0, 0, kShapeWidth, kShapeHeight, kShapeBorder});
    list.push_back(GetParam().panel);
    ASSERT_TRUE(windows_.Start(display_.name(), list));
    const std::vector<uint64_t>& ids = windows_.ids();
    panel_ = ids.back();
    const uint64_t border = ids[ids.size() - 2];
    const int n = kShapeFrame;
    ASSERT_TRUE(windows_.Command(ShapeCommand(border, {{0, 0, kShapeWidth, n},
                                                       {0, kShapeHeight - n, kShapeWidth, n},
                                                       {0, n, n, kShapeHeight - 2 * n},
                                                       {kShapeWidth - n, n, n, kShapeHeight - 2 * n}})));
    if (GetParam().stripedRed) {
      std::vector<std::vector<int>> strips;
      for (int y = 0; y < h; y += 2) strips.push_back({0, y, w, 1});
      ASSERT_TRUE(windows_.Command(ShapeCommand(ids[0], strips)));
    }
    if (GetParam().strayUnderPanel) {
      ASSERT_TRUE(windows_.Command(ShapeCommand(ids[4], {})));
    }
    if (!GetParam().panelShape.empty()) {
      ASSERT_TRUE(windows_.Command(ShapeCommand(panel_, GetParam().panelShape)));
    }
    ASSERT_TRUE(windows_.Command("warp 300 200"));
  }

  // Pictures (bounded) until one shows every probe, or the last one.
  static std::shared_ptr<const rtcf::DesktopFrame> CaptureUntilShown(rtcf::DesktopCapturer& capturer,
                                                                     const std::vector<ShapeProbe>& probes) {
    std::shared_ptr<const rtcf::DesktopFrame> last;
    for (int attempt = 0; attempt < 50; ++attempt) {
      auto frame = capturer.captureFrame();
      if (!frame) continue;
      last = frame;
      bool shown = true;
      for (const ShapeProbe& p : probes) shown = shown && ShapeCountOther(*frame, p) == 0;
      if (shown) break;
    }
    return last;
  }

  // Declared first: the server outlives the capturer.
  xvfbtest::XvfbDisplay display_{kShapeWidth, kShapeHeight};
  xvfbtest::XWindows windows_;
  uint64_t panel_ = 0;
};

TEST_P(CaptureShapeTest, PictureIsTheScreenLessThePanel) {
  rtcf::DesktopCaptureOptions options;
  options.withCursor = false;
  options.excludedWindow = panel_;
  auto capturer = rtcf::DesktopCapturer::CreateScreenCapturer(options);
  ASSERT_TRUE(capturer);
  ASSERT_TRUE(capturer->excludesWindows());
  const std::vector<ShapeProbe> probes = ShapeScreenProbes(GetParam().stripedRed);
  const auto frame = CaptureUntilShown(*capturer, probes);
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->width, kShapeWidth);
  ASSERT_EQ(frame->height, kShapeHeight);
  for (const ShapeProbe& p : probes) {
    EXPECT_EQ(ShapeCountOther(*frame, p), 0)
        << "(" << p.x0 << "," << p.y0 << ")-(" << p.x1 << "," << p.y1 << ") not all " << std::hex << p.rgb << ", e.g. "
        << ShapePixel(*frame, (p.x0 + p.x1) / 2, (p.y0 + p.y1) / 2);
  }
  capturer.reset();
  windows_.Stop();
}

INSTANTIATE_TEST_SUITE_P(Panels, CaptureShapeTest,
                         ::testing::Values(
                             // A plain panel inside the red quarter.
                             ShapeCase{"PlainPanelInsideTheFrame", {40, 40, 60, 40, kShapePanel}, {}, false, false},
                             // A plain panel over the frame's top edge and two quarters.
                             ShapeCase{"PlainPanelOverTheFrame", {100, 0, 120, 30, kShapePanel}, {}, false, false},
                             // The toolbar's way: a full-screen panel masked to its bar on the
                             // top edge and an open list over two quarters.
                             ShapeCase{"FullScreenPanelMaskedToWhatItShows",
                                       {0, 0, kShapeWidth, kShapeHeight, kShapePanel},
                                       {{100, 0, 120, 30}, {140, 100, 60, 60}},
                                       false,
                                       false},
                             // A window shaped to nothing under the panel draws nothing.
                             ShapeCase{"WindowOfNoShapeUnderThePanel", {20, 20, 140, 90, kShapePanel}, {}, true, false},
                             // A window of a finely cut shape (60 strips) under the panel.
                             ShapeCase{
                                 "WindowCutInStripsUnderThePanel", {40, 40, 60, 40, kShapePanel}, {}, false, true}),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mtrtcmptest
