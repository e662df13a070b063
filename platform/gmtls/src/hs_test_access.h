#pragma once
// For the fuzz targets and tests only: a connection whose own hello random
// is fixed, so that a recorded peer flight (signed over both randoms, keyed
// by them) is valid again on every run; and one whose ECDHE ephemeral key is
// given, so that a test can compute the key agreement apart.

#include <cstdint>
#include <cstring>

#include "hs_engine.h"

namespace gmtls {

struct HandshakeTestAccess {
  static void FixRandom(Handshake* hs, const uint8_t random[32]) {
    std::memcpy(hs->fixed_random_, random, 32);
    hs->fixed_random_set_ = true;
  }
  // Takes a reference of its own.
  static void FixEphemeralKey(Handshake* hs, EVP_PKEY* key) {
    EVP_PKEY_free(hs->fixed_ephemeral_);
    hs->fixed_ephemeral_ = key != nullptr && EVP_PKEY_up_ref(key) == 1 ? key : nullptr;
  }
};

}  // namespace gmtls
