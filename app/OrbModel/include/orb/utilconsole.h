// The console lines of the utility classes (the models' console log,
// ConsoleLog: standard error and the stack log), with a hook for tests.
#pragma once

namespace orb {

void UtilConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Lines go to `hook` instead of the console while one is set (nullptr: back).
void SetUtilConsoleHookForTest(void (*hook)(const char* line));

}  // namespace orb
