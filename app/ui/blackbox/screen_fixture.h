#pragma once
// Root-window shots of the session's X server, and the checks of the
// meeting's picture on them: the other participant's camera is the
// quadrants pattern (red, green, blue and white quarters, top left first)
// under a white bar that moves.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quadrants_check.h"

namespace orbbb {

using quadtest::Rgb;

// A part of the root window, 0xRRGGBB per pixel, rows top first.
struct Shot {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  bool empty() const { return pixels.empty(); }
  // The average of the 5x5 block around (x, y) of the shot (clamped).
  Rgb Sample(int px, int py) const;
};

// The rectangle (x, y, w, h; root coordinates) of the root window of the
// display (":N"); empty on failure.
Shot GrabRoot(const std::string& display, int x, int y, int width, int height);

// Shots of that rectangle, taken again whenever the X server reports a
// change of the screen (XDamage), until done(shot) holds or `within`
// passes: the last shot (done() holds for it unless the time ran out).
Shot GrabUntil(const std::string& display, int x, int y, int width, int height,
               const std::function<bool(const Shot&)>& done, std::chrono::milliseconds within);

// The part of the shot that is not (nearly) black: the picture a tile
// paints fitted, without the bars around it; empty when all is black.
Shot Picture(const Shot& shot);

// The quarters of the shot are red, green, blue and white, each sampled
// clear of the bar: "" when they are, else what was seen.
std::string QuadrantsMismatch(const Shot& shot);
// The middle column of the white bar in the top half, -1 when none is seen.
int BarColumn(const Shot& shot);

}  // namespace orbbb
