#pragma once
// What the meeting-manager package's objects share of the package frame:
// error module 4 (codes 10400000 + number) and the log module.

#include <cstdint>

struct MgObjectTraits {
  static constexpr uint8_t kErrModule = 4;
  static constexpr const char* kLogModule = "MDL_MTAPI_MG";
};
