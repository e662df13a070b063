#pragma once
// A new version-4 UUID in its 36-character upper-case text form
// ("1B4E28BA-2FA1-41D2-883F-0016D3CCA427"), from the kernel's random bytes
// (getrandom; without a random source, from the clock and the address space).

#include <string>

namespace orb {

[[nodiscard]] std::string NewUuidText();

}  // namespace orb
