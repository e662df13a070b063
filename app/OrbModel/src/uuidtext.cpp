/*
 * Turns 16 bytes from the kernel's random source, or from clock and address bits when that fails,
 * into upper-case UUID text.
 */
#include "orb/uuidtext.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace orb {

std::string NewUuidText() {
  unsigned char b[16] = {};
  size_t got = 0;
  while (got < sizeof b) {
    // A call may deliver fewer bytes than asked or be interrupted, so the loop resumes at got.
    const ssize_t r = ::getrandom(b + got, sizeof b - got, 0);
    if (r > 0) {
      got += static_cast<size_t>(r);
    } else if (r < 0 && errno != EINTR) {
      // No random source: fall back to the clock and the address space.
      const auto t = static_cast<unsigned long long>(::time(nullptr)) ^ reinterpret_cast<uintptr_t>(&got);
      for (size_t k = got; k < sizeof b; ++k) b[k] = static_cast<unsigned char>(t >> ((k % 8) * 8)) ^ k;
      got = sizeof b;
    }
  }
  // The low four bits stay: 0xAB becomes 0x4B.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // the variant
  // 32 hex digits, 4 hyphens and the terminating NUL.
  char out[37];
  std::snprintf(out, sizeof out, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return std::string(out, 36);
}

}  // namespace orb
