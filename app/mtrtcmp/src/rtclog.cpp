// Log lines of the media bridge and its engine: formatted once, then handed
// to the modules' writers as they stand (the text is the line).

#include "rtclog.h"

#include <cstdarg>
#include <cstdio>

#include "rtcconst.h"

namespace mtrtcmp {

namespace {

constexpr size_t kRtcLogLine = 8192;

// The engine's module is registered by the engine as it starts; a line
// written before that (a queue of a test, the library's first words) must
// not be lost either.
void RtcLogEnsureModule() {
  static const bool registered = (mtLogRegModule(kMdlMtApiBs, "MtRtcMp", 0), true);
  (void)registered;
}

enum class RtcLogTo { kEngine, kBridge, kBridgeError };

// Formats once and hands the same text to every module the line goes to.
void RtcLogV(RtcLogTo to, const char* format, va_list args) {
  if (format == nullptr) return;
  RtcLogEnsureModule();
  char text[kRtcLogLine];
  std::vsnprintf(text, sizeof text, format, args);
  switch (to) {
    case RtcLogTo::kEngine:
      RtcConst::saveLog(text);
      break;
    case RtcLogTo::kBridge:
      mtLogInfoStr(kMdlMtRtcMp, text);
      RtcConst::saveLog(text);
      break;
    case RtcLogTo::kBridgeError:
      mtLogError(kMdlMtRtcMp, "%s", text);
      mtLogError(kMdlMtApiBs, "%s", text);
      break;
  }
}

}  // namespace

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
