#pragma once
// The adapter log: every file of the adapter writes through RtcLog.
//
// A line at level L goes to the consoles that LogFilter selects when
// L <= LogLevel (commands rtcalog, rtcalogto), and is saved (to the
// configured LogCallBack, or to the platform log file "RtcAdapterLog.log")
// when L is within the save threshold (1 in client mode). Passwords, digest
// responses, tokens and nonces never go into a line: log RtcMasked() instead.

#include <cstdarg>
#include <cstdint>

#ifdef LOG_INFO
#error "<syslog.h> defines LOG_INFO/LOG_DEBUG differently: do not include it in the adapter"
#endif

enum EmRtcLogLevel : int32_t {
  LOG_EXP = 0,     // "[ERROR]"
  LOG_INFO = 1,    // "[INFO] "
  LOG_DEBUG = 2,   // "[DEBUG]"
  LOG_DETAIL = 4,  // "[DTAIL]"
};

#if defined(__GNUC__)
#define RTC_LOG_FMT(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))
#else
#define RTC_LOG_FMT(fmt_index, first_arg)
#endif

// Writes one adapter log line. Never fails the caller.
void RtcLog(int32_t nLevel, const char* format, ...) RTC_LOG_FMT(2, 3);
void RtcLogV(int32_t nLevel, const char* format, va_list args) RTC_LOG_FMT(2, 0);

// True when a line of this level would be written anywhere (lets callers skip
// building expensive arguments such as a message dump).
bool RtcLogEnabled(int32_t nLevel);

// The text written in place of a secret.
inline const char* RtcMasked() { return "******"; }

// The sink of the WebSocket library's lines: each one at level 1 as "%s".
void RtcWssLogSink(int level, const char* line);

// Lock failure lines and missing-buffer lines go to the debug console and
// the platform log file alike (ZurPrintf(1, 1, ...)).
void RtcConsoleAndFile(const char* format, ...) RTC_LOG_FMT(1, 2);
