#pragma once
// Pixel values as the requests' integer fields hold them: truncated toward
// zero, beyond the range the nearest end, not a number 0.
#include <cmath>
#include <cstdint>
#include <limits>

namespace orb::dmpixels {

inline int32_t toInt(double pixels) {
  if (!std::isfinite(pixels))
    return pixels > 0 ? std::numeric_limits<int32_t>::max() : (pixels < 0 ? std::numeric_limits<int32_t>::min() : 0);
  const double t = std::trunc(pixels);
  if (t >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (t <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(t);
}

// Sizes: 0 and below (and not a number) give 0.
inline uint32_t toUint(double pixels) {
  if (!(pixels > 0)) return 0;
  const double t = std::trunc(pixels);
  if (t >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(t);
}

}  // namespace orb::dmpixels
