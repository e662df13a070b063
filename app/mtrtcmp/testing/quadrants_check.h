#pragma once
// Test support: the check of the media peer's "quadrants" camera picture
// (red, green, blue and white quarters, top left first, under a white bar
// that moves across the top half) in whatever holds the received picture: a
// frame ring's view, a root-window shot. The caller gives the picture's size
// and a sampler of one point (an average around it, clamped to the picture):
//
//   std::string why = quadtest::QuadrantsMismatch(w, h, [&](int x, int y) { return Sample(x, y); });
//   EXPECT_EQ(why, "");   // else e.g. "top left at (80,90) is (0,0,255), not (255,0,0)"

#include <cstdlib>
#include <string>

namespace quadtest {

// The colours of the pattern may differ this much a channel after coding,
// decoding, conversion and scaling.
inline constexpr int kColourTolerance = 40;

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

inline bool Near(const Rgb& got, const Rgb& want, int tolerance = kColourTolerance) {
  return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
         std::abs(got.b - want.b) <= tolerance;
}

inline bool White(const Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; }

inline std::string Text(const Rgb& c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// The middle column of the bright bar in the top half (it is white over the
// red and the green quarter); -1 when none is seen.
template <class Sampler>
int BarColumn(int width, int height, Sampler sample) {
  const int row = height / 4;
  int first = -1;
  int last = -1;
  for (int x = 0; x < width; ++x) {
    if (White(sample(x, row))) {
      if (first < 0) first = x;
      last = x;
    }
  }
  return first < 0 ? -1 : (first + last) / 2;
}

// "" when the quarters are red, green, blue and white, each sampled clear of
// the bar; else what was seen where.
template <class Sampler>
std::string QuadrantsMismatch(int width, int height, Sampler sample) {
  const int bar = BarColumn(width, height, sample);
  const int barReach = width / 32 + width / 40 + 4;  // half the bar, and a margin for the coding
  struct Quarter {
    const char* name;
    bool right;
    bool bottom;
    Rgb want;
  };
  const Quarter quarters[] = {
      {"top left", false, false, {255, 0, 0}},
      {"top right", true, false, {0, 255, 0}},
      {"bottom left", false, true, {0, 0, 255}},
      {"bottom right", true, true, {255, 255, 255}},
  };
  for (const Quarter& q : quarters) {
    const int y = q.bottom ? height * 3 / 4 : height / 4;
    const int base = q.right ? width / 2 : 0;
    bool checked = false;
    for (const int x : {base + width / 8, base + width / 4, base + width * 3 / 8}) {
      if (bar >= 0 && std::abs(x - bar) <= barReach) continue;
      const Rgb got = sample(x, y);
      if (!Near(got, q.want)) {
        return std::string(q.name) + " at (" + std::to_string(x) + "," + std::to_string(y) + ") is " + Text(got) +
               ", not " + Text(q.want);
      }
      checked = true;
    }
    if (!checked) return std::string(q.name) + ": every sample under the bar";
  }
  return "";
}

}  // namespace quadtest
