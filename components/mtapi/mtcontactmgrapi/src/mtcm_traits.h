#pragma once
// What the contact-manager package's objects share of the package frame:
// error module 7 (codes 10700000 + number) and the log module.

#include <cstdint>

struct CmObjectTraits {
  static constexpr uint8_t kErrModule = 7;
  static constexpr const char* kLogModule = "MDL_MTAPI_CM";
};
