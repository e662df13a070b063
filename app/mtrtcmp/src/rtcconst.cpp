// The engine's log writer.

#include "rtcconst.h"

#include "mtlog/mtlog.h"
#include "rtclog.h"

namespace mtrtcmp {

namespace {
// The source tag and line of the engine's lines in the terminal log.
constexpr const char* kRtcConstSource = "RtcConst";
constexpr int kRtcConstLine = 16;
}  // namespace

void RtcConst::saveLog(const char* text) {
  if (text == nullptr) return;
  // The module is registered with the first line, whoever writes it first.
  static const bool registered = (RtcLogEnsureModule(kMdlMtApiBs), true);
  (void)registered;
  mtLogInfo(kRtcConstSource, kRtcConstLine, kMdlMtApiBs, "%s", text);
}

void RtcConst::saveLog(const std::string& text) { saveLog(text.c_str()); }

}  // namespace mtrtcmp
