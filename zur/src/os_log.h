#pragma once
// Log hooks of the OS layer. The OS layer sits below the platform log, so it
// refers to the log weakly: a program (or test) that does not link the log
// gets no log lines from here, and prints that must appear go to stdout.

#include <cstdio>

#include "zur/log.h"

// Weak redeclarations: null when the log (or start-up) is not linked in.
int ZurLogUniCall(uint32_t handle, const char* module, const char* function, uint32_t level, uint32_t line,
                  int withTime, const char* format, ...) __attribute__((weak));
void ZurPrintf(int bScreen, int bFile, const char* format, ...) __attribute__((weak));
void ZurTrcPrintf(int bScreen, int bFile, const char* format, ...) __attribute__((weak));
int ZurIsInitialized() __attribute__((weak));

#define ZUR_OS_LOG(module, function, level, ...)                                        \
  do {                                                                                  \
    if (&ZurLogUniCall != nullptr)                                                      \
      ZurLogUniCall(ZUR_LOG_HANDLE_ZUR, module, function, level, __LINE__, 1, __VA_ARGS__); \
  } while (0)

// ZurPrintf to the screen when the platform runs, else the standard output.
#define ZUR_OS_PRINT(...)                                                                   \
  do {                                                                                      \
    if (&ZurPrintf != nullptr && &ZurIsInitialized != nullptr && ZurIsInitialized()) {      \
      ZurPrintf(1, 0, __VA_ARGS__);                                                         \
    } else {                                                                                \
      std::printf(__VA_ARGS__);                                                             \
      std::fflush(stdout);                                                                  \
    }                                                                                       \
  } while (0)
