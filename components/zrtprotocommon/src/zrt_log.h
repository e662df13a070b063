// The module's one way out to the console: the platform print (screen on,
// file off). Tests may divert the lines to a hook.
#pragma once

namespace zrt_internal {
__attribute__((format(printf, 1, 2))) void ConsolePrintf(const char* format, ...);

using PrintHook = void (*)(const char* text);
void SetPrintHookForTest(PrintHook hook);
}  // namespace zrt_internal
