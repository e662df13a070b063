#pragma once
// What the video-conference package's objects share of the package frame:
// error module 2 (codes 10200000 + number) and the log module.

#include <cstdint>

struct VcObjectTraits {
  static constexpr uint8_t kErrModule = 2;
  static constexpr const char* kLogModule = "MDL_MTAPI_VC";
};
