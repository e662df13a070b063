// Log lines of the media bridge and its engine.
//
// RtcLog: an engine line, under "MDL_MTAPI_BS" (the engine's log writer).
// MpLog, MpLogError: a line of the bridge application, once, under
// "MDL_MTRTCMP".
// SDP texts pass through rtcf::MaskSdpSecrets before they are logged.

#pragma once

#include "mtlog/mtlog.h"

namespace mtrtcmp {

inline constexpr const char* kMdlMtRtcMp = "MDL_MTRTCMP";
inline constexpr const char* kMdlMtApiBs = "MDL_MTAPI_BS";

// Registers a log module of the media bridge with the terminal log, so that a
// line written before the component's start (a queue of a test, the
// library's first words) is not dropped. Registering again changes nothing.
void RtcLogEnsureModule(const char* module);

void RtcLog(const char* format, ...) MTLOG_PRINTF_FMT(1, 2);
void MpLog(const char* format, ...) MTLOG_PRINTF_FMT(1, 2);
void MpLogError(const char* format, ...) MTLOG_PRINTF_FMT(1, 2);

}  // namespace mtrtcmp
