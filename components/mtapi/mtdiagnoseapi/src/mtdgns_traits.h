#pragma once
// What the diagnose package's objects share of the package frame: error
// module 8 (codes 10800000 + number) and the log module.

#include <cstdint>

struct DgnsObjectTraits {
  static constexpr uint8_t kErrModule = 8;
  static constexpr const char* kLogModule = "MDL_MTAPI_DGNS";
};
