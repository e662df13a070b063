// The console lines of the utility classes (the platform's console: the
// debug shell's screen), with a hook tests use to read them.
#pragma once

namespace orb {

void UtilConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Lines go to `hook` instead of the console while one is set (nullptr: back).
void SetUtilConsoleHookForTest(void (*hook)(const char* line));

}  // namespace orb
