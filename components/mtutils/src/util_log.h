// The library's ways out to the console and the platform clock, kept in one
// place. ConsolePrintf goes to the platform print (screen on, file off).
#pragma once

#include <cstdint>

namespace mtutils_internal {

__attribute__((format(printf, 1, 2))) void ConsolePrintf(const char* format, ...);

using PrintHook = void (*)(const char* text);
// Test seam: when set, console lines go to the hook instead.
void SetConsoleHookForTest(PrintHook hook);

uint64_t PlatformTick();
void PlatformDelayMs(uint32_t ms);

}  // namespace mtutils_internal
