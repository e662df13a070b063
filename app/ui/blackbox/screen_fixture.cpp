// Root-window shots (see screen_fixture.h).
#include "screen_fixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace orbbb {

namespace screenfixture {

// Grab compares this with an image's byte order to decide whether its rows can be copied whole.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

Shot Grab(Display* dpy, int x, int y, int width, int height);

}  // namespace screenfixture

namespace scf = screenfixture;

// Averages the 5 x 5 pixels around the point, so one stray pixel hardly moves the result.
// Coordinates past an edge are clamped, which counts border pixels more than once: at px = 0 the
// columns read are 0, 0, 0, 1, 2, and n is still 25. The shot must hold at least one pixel, since
// the clamp needs width - 1 and height - 1 to be no less than 0.
Rgb Shot::Sample(int px, int py) const {
  Rgb sum;
  int n = 0;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const int x = std::clamp(px + dx, 0, width - 1);
      const int y = std::clamp(py + dy, 0, height - 1);
      const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      sum.r += static_cast<int>((p >> 16) & 0xff);
      sum.g += static_cast<int>((p >> 8) & 0xff);
      sum.b += static_cast<int>(p & 0xff);
      ++n;
    }
  }
  return {sum.r / n, sum.g / n, sum.b / n};
}

Shot GrabRoot(const std::string& display, int x, int y, int width, int height) {
  Display* dpy = XOpenDisplay(display.c_str());
  if (dpy == nullptr) return Shot();
  Shot shot = scf::Grab(dpy, x, y, width, height);
  XCloseDisplay(dpy);
  return shot;
}

// Grabs once, then again after each change that touches the rectangle, until `done` accepts a shot
// or the time is up. On a timeout the last shot comes back although `done` refused it, so a caller
// that cares has to check the result itself.
Shot GrabUntil(const std::string& display, int x, int y, int width, int height,
               const std::function<bool(const Shot&)>& done, std::chrono::milliseconds within) {
  Display* dpy = XOpenDisplay(display.c_str());
  if (dpy == nullptr) return Shot();
  int eventBase = 0;
  int errorBase = 0;
  const bool damage = XDamageQueryExtension(dpy, &eventBase, &errorBase);
  // Every damaged rectangle reported: only a change within the shot's
  // rectangle can change the shot, so the others take no grab.
  Damage watch = damage ? XDamageCreate(dpy, DefaultRootWindow(dpy), XDamageReportRawRectangles) : 0;
  // Half-open overlap test: a shot with x = 100 and width = 50 covers columns 100 to 149, so
  // damage starting at column 150 does not count.
  const auto within_shot = [&](const XRectangle& r) {
    return r.x < x + width && x < r.x + static_cast<int>(r.width) && r.y < y + height &&
           y < r.y + static_cast<int>(r.height);
  };
  const auto deadline = std::chrono::steady_clock::now() + within;
  Shot shot;
  for (;;) {
    // Damage is cleared before the grab, not after it: a change that lands during or after the
    // grab is still reported and leads to another one.
    if (watch != 0) XDamageSubtract(dpy, watch, None, None);
    XSync(dpy, False);
    shot = scf::Grab(dpy, x, y, width, height);
    if (done(shot)) break;
    // The next change of the screen (or the end of the time).
    bool changed = false;
    while (!changed) {
      // The whole queue is drained before deciding, so a burst of damage costs one grab. Events
      // Xlib has already read no longer make the socket readable, so they must be taken here
      // before poll sleeps.
      while (XPending(dpy) > 0) {
        XEvent event;
        XNextEvent(dpy, &event);
        if (damage && event.type == eventBase + XDamageNotify) {
          changed = changed || within_shot(reinterpret_cast<const XDamageNotifyEvent*>(&event)->area);
        }
      }
      if (changed) break;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pollfd p{ConnectionNumber(dpy), POLLIN, 0};
      (void)::poll(&p, 1, static_cast<int>(left));
    }
    // Reached without a change only when the time has run out.
    if (!changed) break;
  }
  if (watch != 0) XDamageDestroy(dpy, watch);
  XCloseDisplay(dpy);
  return shot;
}

namespace screenfixture {

// Fits the rectangle to the screen before asking the server, because XGetImage fails with BadMatch
// for an area outside the root window. On a screen 1280 wide, x = 1200 with width 200 yields 80
// columns. The shot records the fitted place and size, which may differ from those requested.
Shot Grab(Display* dpy, int x, int y, int width, int height) {
  Shot shot;
  if (width <= 0 || height <= 0) return shot;
  const int screen = DefaultScreen(dpy);
  const int sw = DisplayWidth(dpy, screen);
  const int sh = DisplayHeight(dpy, screen);
  x = std::clamp(x, 0, sw - 1);
  y = std::clamp(y, 0, sh - 1);
  width = std::min(width, sw - x);
  height = std::min(height, sh - y);
  XImage* image = XGetImage(dpy, RootWindow(dpy, screen), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image != nullptr) {
    shot.x = x;
    shot.y = y;
    shot.width = width;
    shot.height = height;
    shot.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // 32 bits a pixel in this machine's byte order (the usual depth-24
    // screen): the rows are read as they are, not a call a pixel.
    const bool native = image->bits_per_pixel == 32 && image->byte_order == (kLittleEndian ? LSBFirst : MSBFirst);
    for (int row = 0; native && row < height; ++row) {
      // Rows are bytes_per_line apart, which may include padding, while the shot's rows are
      // packed.
      const char* from = image->data + static_cast<ptrdiff_t>(row) * image->bytes_per_line;
      uint32_t* to = shot.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(width);
      std::memcpy(to, from, static_cast<size_t>(width) * sizeof(uint32_t));
      // Clears the unused top byte so that equal colours compare equal as whole numbers.
      for (int col = 0; col < width; ++col) to[col] &= 0xffffff;
    }
    for (int row = 0; !native && row < height; ++row) {
      for (int col = 0; col < width; ++col) {
        shot.pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col)] =
            static_cast<uint32_t>(XGetPixel(image, col, row) & 0xffffff);
      }
    }
    XDestroyImage(image);
  }
  return shot;
}

}  // namespace screenfixture

// Crops the shot to the bounding box of its pixels brighter than near-black, keeping dark pixels
// inside the box. The result stays in root coordinates: a shot at x = 100 with bright columns 8 to
// 15 gives x = 108, width 8.
Shot Picture(const Shot& shot) {
  int left = shot.width, right = -1, top = shot.height, bottom = -1;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const uint32_t p = shot.pixels[static_cast<size_t>(y) * static_cast<size_t>(shot.width) + static_cast<size_t>(x)];
      const int r = static_cast<int>((p >> 16) & 0xff), g = static_cast<int>((p >> 8) & 0xff), b = static_cast<int>(p & 0xff);
      // The channel sum decides: (24, 24, 24) sums to 72 and is skipped, (24, 24, 25) counts.
      if (r + g + b <= 3 * 24) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  Shot out;
  // The bounds started inverted, so they are still crossed if no pixel was bright enough.
  if (right < left || bottom < top) return out;
  out.x = shot.x + left;
  out.y = shot.y + top;
  out.width = right - left + 1;
  out.height = bottom - top + 1;
  out.pixels.reserve(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      out.pixels.push_back(shot.pixels[static_cast<size_t>(y) * static_cast<size_t>(shot.width) + static_cast<size_t>(x)]);
    }
  }
  return out;
}

int BarColumn(const Shot& shot) {
  return quadtest::BarColumn(shot.width, shot.height, [&](int x, int y) { return shot.Sample(x, y); });
}

std::string QuadrantsMismatch(const Shot& shot) {
  // Must come before any sampling, which needs at least one pixel.
  if (shot.empty()) return "no shot";
  const std::string why =
      quadtest::QuadrantsMismatch(shot.width, shot.height, [&](int x, int y) { return shot.Sample(x, y); });
  // An empty string means the pattern matches; size and place are added only to a real mismatch.
  if (why.empty()) return why;
  return why + " (" + std::to_string(shot.width) + "x" + std::to_string(shot.height) + " at " +
         std::to_string(shot.x) + "," + std::to_string(shot.y) + ")";
}

}  // namespace orbbb
