// Log lines of the media bridge and its engine: formatted once, then handed
// to the modules' writers as they stand (the text is the line).

#include "rtclog.h"

#include <cstdarg>
#include <cstdio>

#include "rtcconst.h"

namespace mtrtcmp {

namespace {

constexpr size_t kRtcLogLine = 8192;

enum class RtcLogTo { kEngine, kBridge, kBridgeError };

// Formats once and hands the same text to every module the line goes to.
void RtcLogV(RtcLogTo to, const char* format, va_list args) {
  if (format == nullptr) return;
  char text[kRtcLogLine];
  std::vsnprintf(text, sizeof text, format, args);
  switch (to) {
    case RtcLogTo::kEngine:
      RtcConst::saveLog(text);
      break;
    // The bridge's lines once, under its own module: the engine's writer
    // writes into the same log, so a copy through it would be the same
    // event twice.
    case RtcLogTo::kBridge:
      mtLogInfoStr(kMdlMtRtcMp, text);
      break;
    case RtcLogTo::kBridgeError:
      mtLogError(kMdlMtRtcMp, "%s", text);
      break;
  }
}

}  // namespace

void RtcLogEnsureModule(const char* module) {
  if (module == nullptr || *module == '\0') return;
  (void)mtLogRegModule(module, "MtRtcMp", 0);
}

void RtcLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  RtcLogV(RtcLogTo::kEngine, format, args);
  va_end(args);
}

void MpLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  RtcLogV(RtcLogTo::kBridge, format, args);
  va_end(args);
}

void MpLogError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  RtcLogV(RtcLogTo::kBridgeError, format, args);
  va_end(args);
}

}  // namespace mtrtcmp
