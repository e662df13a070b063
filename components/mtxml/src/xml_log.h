// The wrapper's one way out to the console: the platform print (screen on,
// file off). Tests may divert the lines to a hook.
#pragma once

namespace mtxml_internal {

void ConsolePrint(const char* text);
void StdoutPrint(const char* text);

using PrintHook = void (*)(const char* text);
// Test seam: when set, both prints hand their text to the hook instead.
void SetPrintHookForTest(PrintHook hook);

}  // namespace mtxml_internal
