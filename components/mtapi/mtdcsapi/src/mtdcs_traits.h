#pragma once
// What the data-conference package's objects share of the package frame:
// error module 10 (codes 11000000 + number) and the log module.

#include <cstdint>

struct DcsObjectTraits {
  static constexpr uint8_t kErrModule = 10;
  static constexpr const char* kLogModule = "MDL_MTAPI_DCS";
};
