#pragma once
// What the IM package's objects share of the package frame: error module 5
// (codes 10500000 + number) and the log module.

#include <cstdint>

struct ImObjectTraits {
  static constexpr uint8_t kErrModule = 5;
  static constexpr const char* kLogModule = "MDL_MTAPI_IM";
};
