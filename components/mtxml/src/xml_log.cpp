/*
 * Both prints first look at one shared atomic hook; without one, the text goes to ZurPrintf or to
 * stdout.
 */
#include "xml_log.h"

#include <atomic>
#include <cstdio>

#include <zur/log.h>

namespace mtxml_internal {
namespace {
std::atomic<PrintHook> g_hook{nullptr};
}

void SetPrintHookForTest(PrintHook hook) { g_hook.store(hook); }

void ConsolePrint(const char* text) {
  if (PrintHook hook = g_hook.load()) {
    hook(text);
    return;
  }
  // Text passes as an argument, so a percent sign in it prints literally.
  ZurPrintf(1, 0, "%s", text);
}

void StdoutPrint(const char* text) {
  if (PrintHook hook = g_hook.load()) {
    hook(text);
    return;
  }
  std::fputs(text, stdout);
  std::fflush(stdout);
}

}  // namespace mtxml_internal
