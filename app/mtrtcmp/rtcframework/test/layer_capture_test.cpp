// Desktop pictures on a private X server (windows of known colours on a
// black root window), the picture helpers, and the cameras of the V4L2
// module.

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "xvfb_display.h"
#include "api/make_ref_counted.h"
#include "api/video/i420_buffer.h"
#include "api/video/video_frame.h"
#include "rtcf_camera_capture.h"
#include "rtcframework/rtcframework.h"
#include "zurtest/scoped_env.h"

namespace {

using namespace std::chrono_literals;

// The private screen is small, so a test can walk every pixel of a picture. The window places
// written in the tests below assume this size: a probe such as 319,239 is the last pixel of a
// 320x240 screen.
constexpr int kCaptureWidth = 320;
constexpr int kCaptureHeight = 240;
constexpr uint32_t kCaptureRed = 0xff0000;
constexpr uint32_t kCaptureGreen = 0x00ff00;
constexpr uint32_t kCaptureBlack = 0x000000;

// The pixel at x, y as 0xRRGGBB (the picture is B, G, R, A in memory).
uint32_t CapturePixel(const rtcf::DesktopFrame& frame, int x, int y) {
  // The stride is in bytes and may be larger than width * 4, so rows are stepped by it and not by
  // the width. With a stride of 1280 the pixel 40,30 starts at byte 30 * 1280 + 40 * 4 = 38560.
  // Nothing checks the bounds here; callers keep x and y inside the picture.
  const uint8_t* p = frame.pixels.data() + static_cast<size_t>(y) * frame.stride + static_cast<size_t>(x) * 4;
  // The fourth byte is dropped, so comparisons with a colour ignore alpha. Red, 0xff0000, lies in
  // memory as 00 00 ff.
  return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

// The pixels of the rectangle that are not `rgb`.
int CaptureCountOther(const rtcf::DesktopFrame& frame, int x0, int y0, int x1, int y1, uint32_t rgb) {
  // The rectangle is half-open: x1 and y1 are not looked at. A window of 100x60 at 40,30 is
  // therefore passed as 40, 30, 140, 90. An empty rectangle counts 0, and one that leaves the
  // picture would read outside its pixels.
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) count += CapturePixel(frame, x, y) != rgb ? 1 : 0;
  }
  return count;
}

// Gives each test its own server with two windows: red over x 40 to 139 and y 30 to 89, green over
// x 200 to 249 and y 150 to 189. The ids of the windows come in the same order, so ids()[1] is the
// green one.
class LayerCaptureScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.Start());
    // The capturers are given no display name, so the server has to be made the process's display
    // before a test creates one. A failed ASSERT in SetUp keeps the test body from running.
    display_.UseAsDisplay();
    ASSERT_TRUE(windows_.Start(display_.name(), {{40, 30, 100, 60, kCaptureRed}, {200, 150, 50, 40, kCaptureGreen}}));
  }

  // One picture, taken again (bounded) while the capturer has none yet.
  static std::shared_ptr<const rtcf::DesktopFrame> Capture(rtcf::DesktopCapturer& capturer) {
    // Only a missing picture is retried, without a pause and whatever the picture shows. A test
    // that calls this directly thus judges the first picture it gets, and null means that 20
    // attempts gave none.
    for (int attempt = 0; attempt < 20; ++attempt) {
      if (auto frame = capturer.captureFrame()) return frame;
    }
    return nullptr;
  }

  // Repeats pictures (bounded) until `wanted` holds for one.
  template <typename Wanted>
  static std::shared_ptr<const rtcf::DesktopFrame> CaptureUntil(rtcf::DesktopCapturer& capturer, Wanted wanted) {
    std::shared_ptr<const rtcf::DesktopFrame> frame;
    // When the condition never holds, the last picture is returned all the same (or null when the
    // last round gave none). A caller therefore has to check the condition again on what it gets
    // back.
    for (int attempt = 0; attempt < 50; ++attempt) {
      frame = Capture(capturer);
      if (frame && wanted(*frame)) break;
    }
    return frame;
  }

  // Declared first: the server outlives every capturer of a test.
  xvfbtest::XvfbDisplay display_{kCaptureWidth, kCaptureHeight};
  // Destroyed before display_, because members go in reverse order, so the windows' client ends
  // while its server still runs.
  xvfbtest::XWindows windows_;
};

TEST_F(LayerCaptureScreen, PictureHoldsTheWindowsOnTheBackground) {
  rtcf::DesktopCaptureOptions options;
  // A cursor drawn over a window or the background would upset the exact pixel counts below.
  options.withCursor = false;
  auto capturer = rtcf::DesktopCapturer::CreateScreenCapturer(options);
  ASSERT_TRUE(capturer);
  EXPECT_STREQ(capturer->backend(), "x11");
  const auto screens = capturer->screens();
  ASSERT_FALSE(screens.empty());
  EXPECT_TRUE(capturer->selectScreen(screens.front().first));
  EXPECT_FALSE(capturer->selectScreen(123456789));  // no such screen: the choice stays

  const auto frame = Capture(*capturer);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, kCaptureWidth);
  EXPECT_EQ(frame->height, kCaptureHeight);
  // These two checks are fatal because every later look at the pixels relies on them: with a
  // shorter stride or buffer CapturePixel would read past the end.
  ASSERT_GE(frame->stride, frame->width * 4);
  ASSERT_GE(frame->pixels.size(), static_cast<size_t>(frame->stride) * frame->height);
  EXPECT_GT(frame->captureTimeUs, 0);

  // Every pixel of the windows in their colour, their edges exact.
  EXPECT_EQ(CaptureCountOther(*frame, 40, 30, 140, 90, kCaptureRed), 0);
  EXPECT_EQ(CaptureCountOther(*frame, 200, 150, 250, 190, kCaptureGreen), 0);
  struct Probe {
    int x, y;
    uint32_t rgb;
  };
  // One pixel on either side of the windows' edges, which catches a picture shifted or scaled by a
  // single pixel. The red window's last column is 40 + 100 - 1 = 139 and its last row 89, so
  // 140,89 and 139,90 must be black while 139,89 is still red.
  const Probe probes[] = {
      {39, 30, kCaptureBlack}, {40, 29, kCaptureBlack},  {140, 89, kCaptureBlack}, {139, 90, kCaptureBlack},
      {199, 150, kCaptureBlack}, {250, 189, kCaptureBlack}, {0, 0, kCaptureBlack},   {319, 239, kCaptureBlack},
      {139, 89, kCaptureRed},  {200, 189, kCaptureGreen},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(CapturePixel(*frame, p.x, p.y), p.rgb) << "at " << p.x << "," << p.y;
  }
  // Opaque pixels.
  EXPECT_EQ(frame->pixels[3], 0xff);
  // The rest of the screen is the background.
  const int others = CaptureCountOther(*frame, 0, 0, kCaptureWidth, kCaptureHeight, kCaptureBlack);
  // The two windows cover 6000 + 2000 = 8000 pixels and were found complete above, so a total of
  // exactly 8000 leaves no stray pixel anywhere else.
  EXPECT_EQ(others, 100 * 60 + 50 * 40);

  // A window that moves is seen at its new place in the next picture.
  ASSERT_TRUE(windows_.Command("move " + std::to_string(windows_.ids()[1]) + " 10 180"));
  const auto moved = Capture(*capturer);
  ASSERT_TRUE(moved);
  EXPECT_EQ(CaptureCountOther(*moved, 10, 180, 60, 220, kCaptureGreen), 0);
  EXPECT_EQ(CaptureCountOther(*moved, 200, 150, 250, 190, kCaptureBlack), 0);
}

TEST_F(LayerCaptureScreen, CursorIsDrawnInOnlyWhenAsked) {
  // The pointer over the background, away from the windows.
  ASSERT_TRUE(windows_.Command("warp 100 160"));
  rtcf::DesktopCaptureOptions with;
  with.withCursor = true;
  rtcf::DesktopCaptureOptions without;
  without.withCursor = false;
  auto cursor_capturer = rtcf::DesktopCapturer::CreateScreenCapturer(with);
  auto plain_capturer = rtcf::DesktopCapturer::CreateScreenCapturer(without);
  ASSERT_TRUE(cursor_capturer && plain_capturer);

  // Makes a condition for CaptureUntil. The returned lambda copies x and y, since the parameters
  // of the outer call are gone when it runs. The point must lie at least 20 pixels inside the
  // screen, as the box is not clipped.
  auto cursor_near = [](int x, int y) {
    return [x, y](const rtcf::DesktopFrame& f) { return CaptureCountOther(f, x - 20, y - 20, x + 20, y + 20, 0) > 0; };
  };
  const auto plain = Capture(*plain_capturer);
  ASSERT_TRUE(plain);
  // The server keeps its cursor out of what it hands to clients.
  EXPECT_EQ(CaptureCountOther(*plain, 80, 140, 120, 180, kCaptureBlack), 0);

  // The cursor may be missing from the first pictures, so they are repeated until something shows
  // near the pointer. The count is then checked again, because CaptureUntil also returns a picture
  // that failed the condition.
  const auto drawn = CaptureUntil(*cursor_capturer, cursor_near(100, 160));
  ASSERT_TRUE(drawn);
  EXPECT_GT(CaptureCountOther(*drawn, 80, 140, 120, 180, kCaptureBlack), 0) << "no cursor drawn at the pointer";
  // Only around the pointer: the windows and the far background stay.
  EXPECT_EQ(CaptureCountOther(*drawn, 40, 30, 140, 90, kCaptureRed), 0);
  // This region holds the pointer's next place, 280,60. Being black now, it makes the later count
  // there a proof that the cursor moved.
  EXPECT_EQ(CaptureCountOther(*drawn, 260, 0, 320, 100, kCaptureBlack), 0);

  // The cursor follows the pointer.
  ASSERT_TRUE(windows_.Command("warp 280 60"));
  const auto followed = CaptureUntil(*cursor_capturer, cursor_near(280, 60));
  ASSERT_TRUE(followed);
  EXPECT_GT(CaptureCountOther(*followed, 260, 40, 300, 80, kCaptureBlack), 0);
  // The old place has to be black again, so the cursor is drawn into fresh pixels and leaves no
  // trail from the picture before.
  EXPECT_EQ(CaptureCountOther(*followed, 80, 140, 120, 180, kCaptureBlack), 0);
}

TEST_F(LayerCaptureScreen, ExcludedWindowIsLeftOutWhereTheServerComposes) {
  // The green window over the red one, left out: the red window shows
  // whole, hidden part included, with and without the cursor composer.
  const uint64_t green = windows_.ids()[1];
  // At 60,40 the green window covers x 60 to 109 and y 40 to 79, wholly inside the red one. A red
  // rectangle without any other colour then needs the pixels hidden beneath the green window,
  // which a plain copy of the screen cannot give.
  ASSERT_TRUE(windows_.Command("move " + std::to_string(green) + " 60 40"));
  // The pointer is parked in the top right corner, outside both rectangles checked below, so the
  // same expectations serve with and without a cursor.
  ASSERT_TRUE(windows_.Command("warp 300 10"));
  for (const bool with_cursor : {false, true}) {
    SCOPED_TRACE(with_cursor ? "with cursor" : "without cursor");
    rtcf::DesktopCaptureOptions options;
    options.withCursor = with_cursor;
    options.excludedWindow = green;
    auto capturer = rtcf::DesktopCapturer::CreateScreenCapturer(options);
    ASSERT_TRUE(capturer);
    EXPECT_TRUE(capturer->excludesWindows());
    // The condition is the one expected right after, so a timeout ends in a failed count instead
    // of passing unnoticed.
    const auto frame = CaptureUntil(
        *capturer, [](const rtcf::DesktopFrame& f) { return CaptureCountOther(f, 40, 30, 140, 90, kCaptureRed) == 0; });
    ASSERT_TRUE(frame);
    EXPECT_EQ(CaptureCountOther(*frame, 40, 30, 140, 90, kCaptureRed), 0);
    EXPECT_EQ(CaptureCountOther(*frame, 150, 100, 320, 240, kCaptureBlack), 0) << "the background around it";
  }

  // Left out over the background only: black where it stands.
  ASSERT_TRUE(windows_.Command("move " + std::to_string(green) + " 200 150"));
  rtcf::DesktopCaptureOptions options;
  options.withCursor = false;
  options.excludedWindow = green;
  auto capturer = rtcf::DesktopCapturer::CreateScreenCapturer(options);
  ASSERT_TRUE(capturer);
  const auto frame = CaptureUntil(*capturer, [](const rtcf::DesktopFrame& f) {
    return CaptureCountOther(f, 200, 150, 250, 190, kCaptureBlack) == 0;
  });
  ASSERT_TRUE(frame);
  EXPECT_EQ(CaptureCountOther(*frame, 200, 150, 250, 190, kCaptureBlack), 0);
  EXPECT_EQ(CaptureCountOther(*frame, 40, 30, 140, 90, kCaptureRed), 0);
}

TEST_F(LayerCaptureScreen, ExcludedWindowStaysInThePictureWithoutComposite) {
  // A second server, started without the Composite extension. UseAsDisplay turns the process from
  // the fixture's server to this one, so the capturer created below connects here.
  xvfbtest::XvfbDisplay plain(kCaptureWidth, kCaptureHeight, {"-extension", "Composite"});
  ASSERT_TRUE(plain.Start());
  plain.UseAsDisplay();
  xvfbtest::XWindows windows;
  ASSERT_TRUE(windows.Start(plain.name(), {{40, 30, 100, 60, kCaptureRed}}));
  rtcf::DesktopCaptureOptions options;
  options.withCursor = false;
  options.excludedWindow = windows.ids()[0];
  auto capturer = rtcf::DesktopCapturer::CreateScreenCapturer(options);
  ASSERT_TRUE(capturer);
  // A window to leave out was asked for, yet a capturer is still created. This answer is how a
  // caller learns that the window will stay in the pictures.
  EXPECT_FALSE(capturer->excludesWindows());
  const auto frame = Capture(*capturer);
  ASSERT_TRUE(frame);
  EXPECT_EQ(CaptureCountOther(*frame, 40, 30, 140, 90, kCaptureRed), 0);
  // The capturer and the windows are clients of the local server, so they are ended before `plain`
  // is destroyed at the end of the scope.
  capturer.reset();
  windows.Stop();
}

TEST_F(LayerCaptureScreen, ServerThatGoesAwayLeavesNoPicturesAndTheProcessAlive) {
  for (const bool with_cursor : {false, true}) {
    SCOPED_TRACE(with_cursor ? "with cursor" : "without cursor");
    // The first round ended the server, so the second starts it again. The red and green windows
    // are not created anew, and need not be: this test asks only whether a picture comes, not what
    // it shows.
    if (!display_.running()) {
      ASSERT_TRUE(display_.Start());
      display_.UseAsDisplay();
    }
    rtcf::DesktopCaptureOptions options;
    options.withCursor = with_cursor;
    auto capturer = rtcf::DesktopCapturer::CreateScreenCapturer(options);
    ASSERT_TRUE(capturer);
    // A picture before the shutdown shows that the connection worked, so the empty results below
    // come from the server's end.
    ASSERT_TRUE(Capture(*capturer));
    windows_.Stop();
    display_.Stop();  // the session's X server ends
    // Xlib by default ends the process when its connection breaks, so reaching the next lines is
    // itself part of the check. The second call makes sure that the capturer stays without
    // pictures after it has met the broken connection.
    EXPECT_FALSE(capturer->captureFrame());
    EXPECT_FALSE(capturer->captureFrame());
    EXPECT_TRUE(capturer->screens().empty());
    EXPECT_FALSE(capturer->selectScreen(0));
    // Releasing the capturer is tested too: its cleanup runs with no server left to answer.
    capturer.reset();
  }
}

TEST(LayerCaptureSession, BackendFollowsTheSession) {
  // No X display and no Wayland session: no capturer.
  {
    // All three variables are taken away, because a single one left over from the desktop that
    // runs the tests could select a capturer. The later rounds show that the session type and the
    // Wayland display each suffice alone.
    zurtest::ScopedEnv env({}, {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"});
    EXPECT_FALSE(rtcf::DesktopCapturer::CreateScreenCapturer({}));
  }
  // An X display that does not answer: none either.
  {
    zurtest::ScopedEnv env({{"DISPLAY", ":9999"}}, {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE"});
    EXPECT_FALSE(rtcf::DesktopCapturer::CreateScreenCapturer({}));
  }
  // A Wayland session takes the PipeWire capturer through the desktop
  // portal. Here there is no session bus (so no portal, and no PipeWire
  // either): the capturer exists, leaves no window out and gives no picture;
  // the portal's refusal comes soon and ends it for good.
  std::mutex mutex;
  std::string log;
  rtcf::CallbackLogger logger(rtcf::LogSeverity::kVerbose);
  // Log lines may come from other threads, hence the mutex. It and the text are captured by
  // reference and declared before the logger, so they outlive it.
  logger.Start([&](rtcf::LogSeverity, const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    log += line;
  });
  // Takes the mutex itself, so it must not be called while the caller holds it.
  auto log_holds = [&](const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    return log.find(text) != std::string::npos;
  };
  // Two ways to tell a Wayland session: by its declared type, or only by the name of its display
  // with the type unset.
  for (const char* how : {"type", "display"}) {
    // The address leads nowhere, so the portal cannot be reached even when the tests run on a
    // desktop that has one.
    zurtest::ScopedEnv env({{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lcap-bus"}});
    if (std::string(how) == "type") {
      env.Set("XDG_SESSION_TYPE", "wayland");
      env.Unset("DISPLAY");
    } else {
      env.Unset("XDG_SESSION_TYPE");
      env.Unset("DISPLAY");
      env.Set("WAYLAND_DISPLAY", "wayland-lcap");
    }
    rtcf::DesktopCaptureOptions options;
    // A window is named so that the answer of excludesWindows() below is given to an actual
    // request.
    options.excludedWindow = 7;
    auto capturer = rtcf::DesktopCapturer::CreateScreenCapturer(options);
    ASSERT_TRUE(capturer) << how;
    EXPECT_STREQ(capturer->backend(), "pipewire") << how;
    EXPECT_FALSE(capturer->excludesWindows()) << how;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Asks for pictures until the log tells that the capturer gave up, and each answer has to be
    // empty. When the 10 seconds run out the loop just ends, and the check of the log below fails
    // and prints it.
    while (!log_holds("gives no pictures any more") && std::chrono::steady_clock::now() < deadline) {
      ASSERT_FALSE(capturer->captureFrame()) << how;
    }
    EXPECT_TRUE(log_holds("portal")) << log;
    EXPECT_TRUE(log_holds("gives no pictures any more")) << log;
    EXPECT_FALSE(log_holds("Unable to open display")) << log;  // no X display asked for
    EXPECT_FALSE(capturer->captureFrame()) << how;
    // Without clearing, the second round would find the first round's text and leave its loop at
    // once. The lock is declared last, so it is released before the capturer is destroyed, which
    // may log again.
    std::lock_guard<std::mutex> lock(mutex);
    log.clear();
  }
}

// ---- picture helpers

std::vector<uint8_t> CaptureSolidArgb(int width, int height, uint32_t rgb) {
  std::vector<uint8_t> argb(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < argb.size(); i += 4) {
    // Lowest byte first, the same B, G, R, A order that CapturePixel reads: 0x3c78b4 becomes b4 78
    // 3c ff.
    argb[i] = rgb & 0xff;
    argb[i + 1] = (rgb >> 8) & 0xff;
    argb[i + 2] = (rgb >> 16) & 0xff;
    argb[i + 3] = 0xff;
  }
  return argb;
}

// The largest difference of a channel between the picture and the colour.
int CaptureWorstChannel(const std::vector<uint8_t>& argb, uint32_t rgb) {
  // Alpha is left out. A byte of 0x44 where 0x40 is wanted counts as 4, and the worst such
  // difference over all pixels is returned. An empty picture gives 0.
  int worst = 0;
  for (size_t i = 0; i < argb.size(); i += 4) {
    for (int c = 0; c < 3; ++c) {
      const int want = static_cast<int>((rgb >> (8 * c)) & 0xff);
      worst = std::max(worst, std::abs(static_cast<int>(argb[i + c]) - want));
    }
  }
  return worst;
}

TEST(LayerCapturePicture, ColourSurvivesArgbToI420AndBack) {
  struct Case {
    uint32_t rgb;
    int width, height;
  };
  // The primaries and grey levels take the conversion to its extremes. For 33x17 each chroma plane
  // is 17x9 = 153 bytes, where rounding down would give 16x8 and lose the last column and row.
  const Case cases[] = {
      {0xff0000, 64, 48}, {0x00ff00, 64, 48}, {0x0000ff, 64, 48}, {0xffffff, 64, 48},
      {0x000000, 64, 48}, {0x808080, 64, 48}, {0x3c78b4, 33, 17},  // odd sizes: chroma rounded up
  };
  for (const Case& c : cases) {
    const auto argb = CaptureSolidArgb(c.width, c.height, c.rgb);
    rtcf::I420Buffer i420;
    rtcf::ArgbToI420(argb.data(), c.width * 4, c.width, c.height, &i420);
    ASSERT_EQ(i420.width, c.width);
    ASSERT_EQ(i420.height, c.height);
    ASSERT_EQ(i420.y.size(), static_cast<size_t>(c.width * c.height));
    ASSERT_EQ(i420.u.size(), static_cast<size_t>(((c.width + 1) / 2) * ((c.height + 1) / 2)));
    ASSERT_EQ(i420.v.size(), i420.u.size());
    std::vector<uint8_t> back(argb.size(), 0);
    rtcf::I420ToArgb(i420, back.data(), c.width * 4);
    // Eight steps are allowed because both conversions round. Averaging the chroma of neighbouring
    // pixels adds no error here, since all pixels are alike.
    EXPECT_LE(CaptureWorstChannel(back, c.rgb), 8) << std::hex << c.rgb;
  }
  // Limited-range luma of the known colours.
  rtcf::I420Buffer white;
  const auto argb = CaptureSolidArgb(8, 8, 0xffffff);
  rtcf::ArgbToI420(argb.data(), 32, 8, 8, &white);
  // Limited-range luma runs from 16 to 235, so white must come near 235; a full-range conversion
  // would give 255. White has no colour, which puts its chroma at the middle value 128.
  EXPECT_NEAR(white.y[0], 235, 1);
  EXPECT_NEAR(white.u[0], 128, 1);
}

TEST(LayerCapturePicture, ScalingGivesTheAskedSizes) {
  const auto argb = CaptureSolidArgb(64, 48, 0x20c040);
  // ARGB into a larger row stride: the padding is left alone.
  std::vector<uint8_t> half(40 * 4 * 24, 0x11);
  rtcf::ScaleArgb(argb.data(), 64 * 4, 64, 48, half.data(), 40 * 4, 32, 24);
  for (int y = 0; y < 24; ++y) {
    const uint8_t* row = half.data() + y * 160;
    for (int x = 0; x < 32; ++x) {
      // Exact values can be asked for, unlike after I420: the scaler only mixes equal pixels and
      // no colour conversion takes place.
      ASSERT_EQ(row[x * 4 + 0], 0x40);
      ASSERT_EQ(row[x * 4 + 1], 0xc0);
      ASSERT_EQ(row[x * 4 + 2], 0x20);
    }
    ASSERT_EQ(row[32 * 4], 0x11) << "row " << y;
  }

  rtcf::I420Buffer src;
  rtcf::ArgbToI420(argb.data(), 64 * 4, 64, 48, &src);
  struct Size {
    int width, height;
  };
  // Chosen for the shape: wider but lower than the source, odd in both directions (31x17 has
  // chroma of 16x9), unchanged, and the smallest, 1x1, whose chroma planes must still hold one
  // byte each.
  for (const Size s : {Size{100, 30}, Size{31, 17}, Size{64, 48}, Size{1, 1}}) {
    rtcf::I420Buffer out;
    rtcf::ScaleI420(src, s.width, s.height, &out);
    EXPECT_EQ(out.width, s.width);
    EXPECT_EQ(out.height, s.height);
    EXPECT_EQ(out.y.size(), static_cast<size_t>(s.width * s.height));
    EXPECT_EQ(out.u.size(), static_cast<size_t>(((s.width + 1) / 2) * ((s.height + 1) / 2)));
    EXPECT_EQ(out.v.size(), out.u.size());
    std::vector<uint8_t> back(static_cast<size_t>(s.width) * s.height * 4);
    rtcf::I420ToArgb(out, back.data(), s.width * 4);
    EXPECT_LE(CaptureWorstChannel(back, 0x20c040), 8) << s.width << "x" << s.height;
  }
  // In place.
  rtcf::I420Buffer same = src;
  // Source and target are one object, so the scaler has to finish reading the picture before it
  // resizes or replaces the planes.
  rtcf::ScaleI420(same, 16, 12, &same);
  EXPECT_EQ(same.width, 16);
  EXPECT_EQ(same.y.size(), 16u * 12u);

  // What cannot be scaled gives an empty buffer.
  rtcf::I420Buffer out;
  rtcf::ScaleI420(src, 0, 10, &out);
  EXPECT_EQ(out.width, 0);
  EXPECT_TRUE(out.y.empty());
  rtcf::I420Buffer broken = src;
  // The sizes still say 64x48, which needs 3072 bytes of luma, but only 10 are there. The scaler
  // has to compare the planes with the sizes before it reads.
  broken.y.resize(10);
  rtcf::ScaleI420(broken, 10, 10, &out);
  EXPECT_TRUE(out.y.empty());
  rtcf::ArgbToI420(argb.data(), 64 * 4, 0, 48, &out);
  EXPECT_TRUE(out.y.empty());
}

TEST(LayerCapturePicture, CameraPlanesAreCopiedWithoutTheirPadding) {
  // A 6x4 picture in planes with wider strides.
  constexpr int kW = 6, kH = 4, kStrideY = 10, kStrideC = 5;
  // The filling 0xee is 238, while the picture's values end at 35, 112 and 212, so any padding
  // that is copied stands out.
  std::vector<uint8_t> y(kStrideY * kH, 0xee), u(kStrideC * 2, 0xee), v(kStrideC * 2, 0xee);
  for (int r = 0; r < kH; ++r) {
    // The value tells its place: 23 is row 2, column 3. A wrong stride or swapped planes can thus
    // be read off the failed comparison.
    for (int c = 0; c < kW; ++c) y[r * kStrideY + c] = static_cast<uint8_t>(r * 10 + c);
  }
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) {
      u[r * kStrideC + c] = static_cast<uint8_t>(100 + r * 10 + c);
      v[r * kStrideC + c] = static_cast<uint8_t>(200 + r * 10 + c);
    }
  }
  rtcf::CameraFrame frame;
  frame.width = kW;
  frame.height = kH;
  // The frame only points to the planes, so the three vectors must live until the last CopyI420
  // below.
  frame.y = y.data();
  frame.u = u.data();
  frame.v = v.data();
  frame.strideY = kStrideY;
  frame.strideU = kStrideC;
  frame.strideV = kStrideC;
  rtcf::I420Buffer out;
  rtcf::CopyI420(frame, &out);
  ASSERT_EQ(out.width, kW);
  ASSERT_EQ(out.height, kH);
  // From 5 the sequence jumps to 10: the four padding bytes of each row are gone and the rows
  // follow each other directly.
  const std::vector<uint8_t> want_y = {0,  1,  2,  3,  4,  5,  10, 11, 12, 13, 14, 15,
                                       20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34, 35};
  EXPECT_EQ(out.y, want_y);
  EXPECT_EQ(out.u, (std::vector<uint8_t>{100, 101, 102, 110, 111, 112}));
  EXPECT_EQ(out.v, (std::vector<uint8_t>{200, 201, 202, 210, 211, 212}));

  // A plane is missing now while `out` still holds the picture from before. It must come back
  // empty, or a caller would take the old picture for a new one.
  frame.u = nullptr;
  rtcf::CopyI420(frame, &out);
  EXPECT_EQ(out.width, 0);
  EXPECT_TRUE(out.y.empty());
}

// ---- cameras

// What a capture told: its frames (the first pixel of each plane kept, the
// planes are valid in the call only) and its errors.
class CaptureFrameLog : public rtcf::CameraSink {
 public:
  struct Pixels {
    uint8_t y, u, v;
  };
  void onCameraFrame(const rtcf::CameraFrame& frame) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The stored copy keeps sizes, strides, rotation and time. The first pixels are read while the
    // planes are valid, and then the copied pointers are cleared so that nobody follows them after
    // the call.
    frames_.push_back(frame);
    pixels_.push_back({frame.y[0], frame.u[0], frame.v[0]});
    frames_.back().y = frames_.back().u = frames_.back().v = nullptr;
    changed_.notify_all();
  }
  void onCameraError(const std::string& error) override {
    {
      // The lock ends with this block, before the callback runs. The callback may therefore read
      // this log or release the capture without blocking on the mutex.
      std::lock_guard<std::mutex> lock(mutex_);
      errors_.push_back(error);
    }
    // Called without the mutex, so set_on_error has to come before the capture starts.
    if (on_error_) on_error_();
    std::lock_guard<std::mutex> lock(mutex_);
    // Set only after the callback has returned, so a successful WaitError also means that the
    // callback is finished and its effects can be looked at.
    error_handled_ = true;
    changed_.notify_all();
  }
  // Run within onCameraError (before the error counts as told).
  void set_on_error(std::function<void()> on_error) { on_error_ = std::move(on_error); }
  bool WaitError(std::chrono::milliseconds within) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, within, [&] { return error_handled_; });
  }
  std::vector<Pixels> pixels() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pixels_;
  }
  bool WaitFrames(size_t count, std::chrono::milliseconds within) {
    std::unique_lock<std::mutex> lock(mutex_);
    // An error ends the wait early, so a broken camera does not cost the whole time. That is why
    // the count is compared once more: with 3 frames wanted, 1 received and an error told, the
    // wait succeeds but the result is false.
    return changed_.wait_for(lock, within, [&] { return frames_.size() >= count || !errors_.empty(); }) &&
           frames_.size() >= count;
  }
  std::vector<rtcf::CameraFrame> frames() {
    // The caller gets a copy and can go through it while frames keep arriving.
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }
  std::vector<std::string> errors() {
    std::lock_guard<std::mutex> lock(mutex_);
    return errors_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<rtcf::CameraFrame> frames_;
  std::vector<Pixels> pixels_;
  std::vector<std::string> errors_;
  std::function<void()> on_error_;
  bool error_handled_ = false;
};

bool CaptureAnyVideoNode() {
  std::error_code ec;
  // With the error code given, a directory that cannot be opened yields an empty range instead of
  // an exception, and the answer is false. The rfind from position 0 is a test for the prefix, so
  // video0 counts.
  for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
    if (entry.path().filename().string().rfind("video", 0) == 0) return true;
  }
  return false;
}

TEST(LayerCamera, V4l2ModuleWithoutCamerasListsNoneAndRefusesStarts) {
  auto module = rtcf::V4l2CameraModule();
  ASSERT_TRUE(module);
  const auto devices = module->devices();
  // Checked in one direction only: without a node there can be no camera, but a node alone does
  // not prove that one is listed.
  if (!CaptureAnyVideoNode()) {
    EXPECT_TRUE(devices.empty());
  }
  for (const auto& device : devices) {  // a machine with cameras: each one named
    EXPECT_FALSE(device.uniqueId.empty());
    EXPECT_FALSE(device.localizedName.empty());
  }
  EXPECT_TRUE(module->formats("lcap-no-such-camera").empty());

  CaptureFrameLog sink;
  rtcf::CameraFormat format;
  format.width = 640;
  format.height = 480;
  format.pixelFormat = rtcf::CameraFourCC('Y', 'U', 'Y', 'V');
  format.frameRateRanges = {{1, 30}};
  std::string error;
  EXPECT_FALSE(module->start("lcap-no-such-camera", format, 30, &sink, &error));
  EXPECT_NE(error.find("lcap-no-such-camera"), std::string::npos) << error;
  // Cleared so that the next check sees only the text of the start without a sink.
  error.clear();
  EXPECT_FALSE(module->start("lcap-no-such-camera", format, 30, nullptr, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(module->start("lcap-no-such-camera", format, 30, &sink, nullptr));  // no text wanted
  // A refused start tells its reason through the return value and the text; the sink hears nothing
  // of it.
  EXPECT_TRUE(sink.frames().empty());
  EXPECT_TRUE(sink.errors().empty());
}

// A module of the test's own, to be installed process-wide.
class CaptureNoCameras : public rtcf::CameraModule {
 public:
  std::vector<rtcf::CameraDevice> devices() override { return {{"fake-1", "Fake"}}; }
  std::vector<rtcf::CameraFormat> formats(const std::string&) override { return {}; }
  std::unique_ptr<rtcf::CameraCapture> start(const std::string&, const rtcf::CameraFormat&, int, rtcf::CameraSink*,
                                             std::string* error) override {
    // Callers may pass null when they want no text.
    if (error != nullptr) *error = "fake";
    return nullptr;
  }
};

TEST(LayerCamera, InstalledModuleStandsInUntilReset) {
  const auto v4l2 = rtcf::V4l2CameraModule();
  // Holds only while no other module is installed, so a test that installs one has to take it back
  // before it ends.
  EXPECT_EQ(rtcf::GetCameraModule(), v4l2);
  EXPECT_EQ(rtcf::V4l2CameraModule(), v4l2);  // one V4L2 module
  auto fake = std::make_shared<CaptureNoCameras>();
  rtcf::SetCameraModule(fake);
  EXPECT_EQ(rtcf::GetCameraModule(), fake);
  ASSERT_EQ(rtcf::GetCameraModule()->devices().size(), 1u);
  // Null brings back the V4L2 module. Without this the fake would stay in place for the tests that
  // run later in the same process.
  rtcf::SetCameraModule(nullptr);
  EXPECT_EQ(rtcf::GetCameraModule(), v4l2);
}

TEST(LayerCamera, HardwareCameraDeliversPictures) {
  if (!std::filesystem::exists("/dev/video0")) {
    std::cout << "no /dev/video0 on this machine: there is no camera to capture, so this test checks nothing "
                 "(the engine's tests drive a camera module of their own)\n";
    return;
  }
  auto module = rtcf::V4l2CameraModule();
  const auto devices = module->devices();
  ASSERT_FALSE(devices.empty()) << "/dev/video0 exists but the V4L2 module lists no camera";
  const auto formats = module->formats(devices.front().uniqueId);
  ASSERT_FALSE(formats.empty());
  for (const auto& format : formats) {
    EXPECT_GT(format.width, 0);
    EXPECT_GT(format.height, 0);
    ASSERT_FALSE(format.frameRateRanges.empty());
    EXPECT_GE(format.frameRateRanges.front().maxFrameRate, format.frameRateRanges.front().minFrameRate);
  }
  CaptureFrameLog sink;
  std::string error;
  auto capture = module->start(devices.front().uniqueId, formats.front(), 15, &sink, &error);
  ASSERT_TRUE(capture) << error;
  EXPECT_TRUE(capture->isRunning());
  ASSERT_TRUE(sink.WaitFrames(3, 10s)) << "errors: " << (sink.errors().empty() ? "none" : sink.errors().front());
  const auto frames = sink.frames();
  EXPECT_GT(frames.back().width, 0);
  EXPECT_GT(frames.back().height, 0);
  EXPECT_GE(frames.back().strideY, frames.back().width);
  EXPECT_GE(frames.back().timestampNs, frames.front().timestampNs);
  capture->stop();
  EXPECT_FALSE(capture->isRunning());
  // Counted after stop() has returned and compared after the capture is destroyed: from stop() on,
  // no frame may reach the sink.
  const size_t after_stop = sink.frames().size();
  capture.reset();
  EXPECT_EQ(sink.frames().size(), after_stop);
  EXPECT_TRUE(sink.errors().empty());
}

// A library capture module of the test's own: it delivers the pictures the
// test gives it, under one lock with the callback's registration (as the
// library's module does), and counts its stops.
class CaptureFakeLibraryModule : public webrtc::VideoCaptureModule {
 public:
  void RegisterCaptureDataCallback(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) override {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = sink;
  }
  void DeRegisterCaptureDataCallback() override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Waits for a Deliver in progress, which holds the same mutex. After the return no picture can
    // reach the old sink, so its owner may destroy it.
    sink_ = nullptr;
  }
  int32_t StartCapture(const webrtc::VideoCaptureCapability& capability) override {
    std::lock_guard<std::mutex> lock(mutex_);
    capability_ = capability;
    // A refused start leaves the module not started, as CaptureStarted() then reports.
    started_ = start_result_ == 0;
    return start_result_;
  }
  int32_t StopCapture() override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counts each call, even on a module that is not running, so that a second stop by the capture
    // shows up in the tests.
    ++stops_;
    started_ = false;
    return 0;
  }
  const char* CurrentDeviceName() const override { return "fake"; }
  bool CaptureStarted() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }
  int32_t CaptureSettings(webrtc::VideoCaptureCapability& settings) override {
    settings = capability_;
    return 0;
  }
  int32_t SetCaptureRotation(webrtc::VideoRotation) override { return 0; }
  bool SetApplyRotation(bool) override { return true; }
  bool GetApplyRotation() override { return false; }

  // A 64x48 picture of the given plane values; false when nobody listens.
  bool Deliver(uint8_t y, uint8_t u, uint8_t v, int64_t timestamp_us) {
    rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Create(64, 48);
    // Whole rows are filled, padding included. The chroma planes have half the height, 24 rows for
    // 48.
    std::memset(buffer->MutableDataY(), y, static_cast<size_t>(buffer->StrideY()) * 48);
    std::memset(buffer->MutableDataU(), u, static_cast<size_t>(buffer->StrideU()) * 24);
    std::memset(buffer->MutableDataV(), v, static_cast<size_t>(buffer->StrideV()) * 24);
    const webrtc::VideoFrame frame = webrtc::VideoFrame::Builder()
                                         .set_video_frame_buffer(buffer)
                                         .set_rotation(webrtc::kVideoRotation_90)
                                         .set_timestamp_us(timestamp_us)
                                         .build();
    std::lock_guard<std::mutex> lock(mutex_);
    // The mutex stays held while the sink takes the picture, so a sink must not call back into the
    // module from OnFrame. The result also tells a test whether the callback is still registered.
    if (sink_ == nullptr) return false;
    sink_->OnFrame(frame);
    return true;
  }
  // The module stops capturing by itself.
  void Fail() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The sink stays registered and no stop is counted, so the capture can notice this only
    // through CaptureStarted() and still has to clean up itself.
    started_ = false;
  }
  void set_start_result(int32_t result) { start_result_ = result; }
  int stops() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stops_;
  }
  webrtc::VideoCaptureCapability capability() {
    std::lock_guard<std::mutex> lock(mutex_);
    return capability_;
  }

 private:
  std::mutex mutex_;
  rtc::VideoSinkInterface<webrtc::VideoFrame>* sink_ = nullptr;
  webrtc::VideoCaptureCapability capability_;
  bool started_ = false;
  int32_t start_result_ = 0;
  int stops_ = 0;
};

webrtc::VideoCaptureCapability CaptureVga() {
  webrtc::VideoCaptureCapability capability;
  // Differs on purpose from the 64x48 pictures that Deliver makes: frames must report the size of
  // the picture, not the size asked for.
  capability.width = 640;
  capability.height = 480;
  capability.maxFPS = 30;
  capability.videoType = webrtc::VideoType::kYUY2;
  return capability;
}

TEST(LayerCameraCapture, PicturesReachTheSinkUntilStopped) {
  auto module = rtc::make_ref_counted<CaptureFakeLibraryModule>();
  CaptureFrameLog sink;
  rtcf::internal::CameraWatch watch;
  watch.checkEvery = 10ms;
  // Far longer than the test takes, so the pause between the pictures is never taken for a
  // failure.
  watch.picturesWithin = 60s;
  watch.deviceGone = [] { return false; };
  std::string error;
  auto capture = rtcf::internal::StartCameraCapture(module, CaptureVga(), "Fake Cam", &sink, watch, &error);
  ASSERT_TRUE(capture) << error;
  EXPECT_TRUE(capture->isRunning());
  EXPECT_EQ(module->capability(), CaptureVga());

  ASSERT_TRUE(module->Deliver(77, 88, 99, 1234));
  ASSERT_TRUE(module->Deliver(78, 89, 100, 1300));
  ASSERT_TRUE(sink.WaitFrames(2, 10s));
  const auto frames = sink.frames();
  EXPECT_EQ(frames[0].width, 64);
  EXPECT_EQ(frames[0].height, 48);
  EXPECT_GE(frames[0].strideY, 64);
  EXPECT_GE(frames[0].strideU, 32);
  EXPECT_GE(frames[0].strideV, 32);
  EXPECT_EQ(frames[0].rotation, 90);
  // The library counts in microseconds and the frame in nanoseconds: 1234 becomes 1234000.
  EXPECT_EQ(frames[0].timestampNs, 1234000);
  EXPECT_EQ(frames[1].timestampNs, 1300000);
  const auto pixels = sink.pixels();
  EXPECT_EQ(pixels[0].y, 77);
  EXPECT_EQ(pixels[0].u, 88);
  EXPECT_EQ(pixels[0].v, 99);

  capture->stop();
  EXPECT_FALSE(capture->isRunning());
  EXPECT_EQ(module->stops(), 1);
  EXPECT_FALSE(module->Deliver(1, 2, 3, 2000));  // unregistered
  // Stopping again and then destroying the capture must not reach the module, whose count stays at
  // 1.
  capture->stop();
  capture.reset();
  EXPECT_EQ(module->stops(), 1);
  EXPECT_EQ(sink.frames().size(), 2u);
  EXPECT_TRUE(sink.errors().empty());
}

TEST(LayerCameraCapture, FailingOrLeavingCameraEndsTheCaptureWithOneError) {
  enum class How { kUnplugged, kModuleStops, kNoPictures, kPicturesStop };
  struct Case {
    How how;
    const char* text;
  };
  const Case cases[] = {
      {How::kUnplugged, "camera \"Fake Cam\" was unplugged"},
      {How::kModuleStops, "camera \"Fake Cam\" stopped capturing"},
      {How::kNoPictures, "camera \"Fake Cam\" delivers no pictures"},
      {How::kPicturesStop, "camera \"Fake Cam\" stopped delivering pictures"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto module = rtc::make_ref_counted<CaptureFakeLibraryModule>();
    CaptureFrameLog sink;
    // Atomic because the capture's watcher reads it through deviceGone while the test sets it.
    // Declared before the capture, it also outlives it.
    std::atomic<bool> gone{false};
    rtcf::internal::CameraWatch watch;
    watch.checkEvery = 10ms;
    // Long enough for the pictures of the other cases, never waited out.
    watch.picturesWithin = c.how == How::kNoPictures || c.how == How::kPicturesStop ? 100ms : 60s;
    watch.deviceGone = [&gone] { return gone.load(); };
    auto capture = rtcf::internal::StartCameraCapture(module, CaptureVga(), "Fake Cam", &sink, watch, nullptr);
    ASSERT_TRUE(capture);
    // This one picture is what separates the last two cases: silence from the start gives
    // "delivers no pictures", silence after a picture gives "stopped delivering pictures".
    if (c.how != How::kNoPictures) {
      ASSERT_TRUE(module->Deliver(10, 20, 30, 1));
      ASSERT_TRUE(sink.WaitFrames(1, 10s));
    }
    if (c.how == How::kUnplugged) gone = true;
    if (c.how == How::kModuleStops) module->Fail();

    ASSERT_TRUE(sink.WaitError(10s));
    EXPECT_EQ(sink.errors(), std::vector<std::string>{c.text});
    EXPECT_FALSE(capture->isRunning());
    // The capture has already stopped the module and taken its callback back by itself, so the
    // stop() and reset() below find nothing left to do and add no second stop or error.
    EXPECT_EQ(module->stops(), 1);
    EXPECT_FALSE(module->Deliver(1, 2, 3, 2));
    capture->stop();
    capture.reset();
    EXPECT_EQ(module->stops(), 1);
    EXPECT_EQ(sink.errors().size(), 1u);
  }
}

TEST(LayerCameraCapture, OwnerMayReleaseTheCaptureWithinItsError) {
  auto module = rtc::make_ref_counted<CaptureFakeLibraryModule>();
  CaptureFrameLog sink;
  rtcf::internal::CameraWatch watch;
  watch.checkEvery = 10ms;
  // Gone from the beginning, so the watcher's first check already ends the capture.
  watch.deviceGone = [] { return true; };
  std::unique_ptr<rtcf::CameraCapture> capture;
  // The capture's destructor runs inside its own error report, so it must not wait for the thread
  // it runs on, nor may that thread touch the capture afterwards.
  sink.set_on_error([&] { capture.reset(); });  // the watcher's own thread
  capture = rtcf::internal::StartCameraCapture(module, CaptureVga(), "Fake Cam", &sink, watch, nullptr);
  ASSERT_TRUE(capture);
  // Returns only once the callback is done, so `capture` can be read below without racing with the
  // reset.
  ASSERT_TRUE(sink.WaitError(10s));
  EXPECT_FALSE(capture);
  EXPECT_EQ(module->stops(), 1);
}

TEST(LayerCameraCapture, ModuleThatDoesNotStartIsRefused) {
  auto module = rtc::make_ref_counted<CaptureFakeLibraryModule>();
  module->set_start_result(-1);
  CaptureFrameLog sink;
  std::string error;
  EXPECT_FALSE(rtcf::internal::StartCameraCapture(module, CaptureVga(), "Fake Cam", &sink, {}, &error));
  EXPECT_EQ(error, "camera \"Fake Cam\" does not start at 640x480 30 fps");
  // The capture must not leave the sink registered after a failed start, since the caller is free
  // to destroy it then.
  EXPECT_FALSE(module->Deliver(1, 2, 3, 1));  // its callback taken back
  // The module would start now, so the second refusal can only come from the missing sink.
  module->set_start_result(0);
  error.clear();
  EXPECT_FALSE(rtcf::internal::StartCameraCapture(module, CaptureVga(), "Fake Cam", nullptr, {}, &error));
  EXPECT_NE(error.find("no sink"), std::string::npos) << error;
}

}  // namespace
