#pragma once
// For the fuzz targets only: a connection whose own hello random is fixed,
// so that a recorded peer flight (signed over both randoms, keyed by them)
// is valid again on every run.

#include <cstdint>
#include <cstring>

#include "hs_engine.h"

namespace gmtls {

struct HandshakeTestAccess {
  static void FixRandom(Handshake* hs, const uint8_t random[32]) {
    std::memcpy(hs->fixed_random_, random, 32);
    hs->fixed_random_set_ = true;
  }
};

}  // namespace gmtls
