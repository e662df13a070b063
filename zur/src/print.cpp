// The fixed print routes through the log core.

#include <cstdarg>

#include "zur/log.h"
#include "zur/version.h"

int ZurPrintfV(int bScreen, int bFile, const char* format, va_list args) {
  if (!bScreen && !bFile) return -1;
  if (format == nullptr) return -2;
  const char* module = bScreen ? (bFile ? "FS" : "S") : "F";
  return ZurLogUniCallV(ZUR_LOG_HANDLE_OLD, module, nullptr, ZUR_LOG_INFOR, 0, bFile ? 1 : 0, format, args);
}

void ZurPrintf(int bScreen, int bFile, const char* format, ...) {
  if (format == nullptr || (!bScreen && !bFile)) return;
  va_list args;
  va_start(args, format);
  ZurPrintfV(bScreen, bFile, format, args);
  va_end(args);
}

void ZurTrcPrintf(int bScreen, int bFile, const char* format, ...) {
  if (format == nullptr || (!bScreen && !bFile)) return;
  va_list args;
  va_start(args, format);
  ZurPrintfV(bScreen, bFile, format, args);
  va_end(args);
}

void ZurLevelPrintf(uint8_t level, const char* format, ...) {
  int screen = ZurGetGlobScrnLogLevel() >= level ? 1 : 0;
  int file = ZurGetGlobFileLogLevel() >= level ? 1 : 0;
  if (!screen && !file) return;
  va_list args;
  va_start(args, format);
  ZurPrintfV(screen, file, format, args);
  va_end(args);
}

int ZurLogPrintf(uint32_t handle, const char* module, uint32_t level, const char* format, ...) {
  if (!ZurLogIsRunning()) return ZUR_LOG_ERR_NOT_STARTED;
  if (handle < 3 || handle > ZUR_LOG_MAX_HANDLES) return ZUR_LOG_ERR_HANDLE;
  va_list args;
  va_start(args, format);
  int rc = ZurLogUniCallV(handle, module, nullptr, level, 0, 0, format, args);
  va_end(args);
  return rc;
}

// The protocol print of the signalling adapter: handle 3, module "PRTCL",
// the handle's only module, so that its lines reach the telnet output.
int ZurPrtclPrintf(int first, int second, const char* format, ...) {
  if (!ZurLogIsRunning()) return ZUR_LOG_ERR_NOT_STARTED;
  if (format == nullptr) return ZUR_LOG_ERR_NULL_FORMAT;
  va_list args;
  va_start(args, format);
  int rc = ZurLogUniCallV(ZUR_LOG_HANDLE_PROTOCOL, "PRTCL", nullptr, ZUR_LOG_INFOR, 0, 0, format, args);
  va_end(args);
  return rc;
}

void ZurPrintVersionLines() {
  ZurPrintf(1, 0, "project zur, version %s, build machine %s, build time %s %s\n", zur::PlatformVersion(), "linux",
            __DATE__, __TIME__);
  ZurPrintf(1, 0, "project zur, branch %s, commit %s\n", "main", "unknown");
  ZurPrintf(1, 0, "project zur, release=release, perf=0\n");
}

int zurver() {
  ZurPrintVersionLines();
  return 0;
}
