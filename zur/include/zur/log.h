#pragma once
// Platform log and print.
//
// Every print of the platform goes through one core, ZurLogUniCallV: the
// caller names a handle (1..8), a module of that handle and a level; the
// handle table gives the destinations (telnet shell, file, memory ring).
// The text is formatted in the caller's thread and queued; one log task
// ("ZurLogTask") writes the destinations in queue order.

#include <cstdarg>
#include <cstdint>

#if defined(__GNUC__)
#define ZUR_PRINTF_FMT(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))
#else
#define ZUR_PRINTF_FMT(fmt_index, first_arg)
#endif

// Levels: single bits, a level mask combines them.
enum : uint32_t {
  ZUR_LOG_NONE = 0,
  ZUR_LOG_DEBUG = 1,
  ZUR_LOG_INFOR = 2,
  ZUR_LOG_WARN = 4,
  ZUR_LOG_ERROR = 8,
  ZUR_LOG_ALL = 15,
};

// Destinations: bits of a destination mask (0..7).
enum : uint32_t {
  ZUR_LOG_DST_FILE = 1,
  ZUR_LOG_DST_TELE = 2,
  ZUR_LOG_DST_MEM = 4,
};

// Handles 1 ("OLD") and 2 ("ZUR") belong to the platform; 3..8 are for users.
enum : uint32_t {
  ZUR_LOG_HANDLE_OLD = 1,
  ZUR_LOG_HANDLE_ZUR = 2,
  ZUR_LOG_HANDLE_PROTOCOL = 3,
  ZUR_LOG_MAX_HANDLES = 8,
};

// Result codes of the log calls (0 = success).
enum : int {
  ZUR_LOG_ERR_NULL_NAME = -1,
  ZUR_LOG_ERR_LEVEL = -2,
  ZUR_LOG_ERR_DST = -4,
  ZUR_LOG_ERR_HANDLE = -5,
  ZUR_LOG_ERR_EMPTY_NAME = -7,
  ZUR_LOG_ERR_NAME_TOO_LONG = -8,
  ZUR_LOG_ERR_NO_FREE_HANDLE = -9,
  ZUR_LOG_ERR_NO_MODULE = -10,
  ZUR_LOG_ERR_MODULES_FULL = -11,
  ZUR_LOG_ERR_NULL_FORMAT = -12,
  ZUR_LOG_ERR_NO_MEMORY = -13,
  ZUR_LOG_ERR_QUEUE = -14,
  ZUR_LOG_ERR_FORMAT = -15,
  ZUR_LOG_ERR_NOT_STARTED = -20,
};

// Largest text of one log block, terminating zero included.
constexpr uint32_t kZurLogMaxText = 16000;

// ---- the core -------------------------------------------------------------
int ZurLogUniCallV(uint32_t handle, const char* module, const char* function, uint32_t level, uint32_t line,
                   int withTime, const char* format, va_list args) ZUR_PRINTF_FMT(7, 0);
int ZurLogUniCall(uint32_t handle, const char* module, const char* function, uint32_t level, uint32_t line,
                  int withTime, const char* format, ...) ZUR_PRINTF_FMT(7, 8);
// Same route with a text that is already formatted (at most 15,999 bytes are
// kept); for callers that build their text themselves (the message trace).
int ZurLogUniText(uint32_t handle, const char* module, const char* function, uint32_t level, uint32_t line,
                  int withTime, const char* text, uint32_t length);

// The platform's own reports: handle 2, module "CON", "MSG" or "HINT".
#define ZUR_LOG(module, function, level, ...) \
  ZurLogUniCall(ZUR_LOG_HANDLE_ZUR, module, function, level, __LINE__, 1, __VA_ARGS__)

// ---- prints ---------------------------------------------------------------
// Screen = telnet shell. bFile adds the time stamp. Nothing for (0, 0).
void ZurPrintf(int bScreen, int bFile, const char* format, ...) ZUR_PRINTF_FMT(3, 4);
// 0, -1 when neither flag is set, -2 without a format, or a core code.
int ZurPrintfV(int bScreen, int bFile, const char* format, va_list args) ZUR_PRINTF_FMT(3, 0);
void ZurTrcPrintf(int bScreen, int bFile, const char* format, ...) ZUR_PRINTF_FMT(3, 4);
// Screen when globScrnLogLevel >= level, file when globFileLogLevel >= level.
void ZurLevelPrintf(uint8_t level, const char* format, ...) ZUR_PRINTF_FMT(2, 3);
// User handles 3..8 only.
int ZurLogPrintf(uint32_t handle, const char* module, uint32_t level, const char* format, ...) ZUR_PRINTF_FMT(4, 5);
int ZurPrtclPrintf(int first, int second, const char* format, ...) ZUR_PRINTF_FMT(3, 4);

// ---- handle table ---------------------------------------------------------
// Handle 0 takes a free user handle; returns the handle number or a code.
int ZurLogSetModule(uint32_t handle, const char* module, uint32_t levelMask, uint32_t dst);
int ZurLogSetHandleName(uint32_t handle, const char* name);
// Restores the default table.
int ZurLogRI();
// Prints the memory ring (oldest first) after the next processed line.
int ZurLogDumpMem();
// Shell command form: module must be a text typed in the shell.
int ZurLogSet(intptr_t handle, intptr_t module, intptr_t dst, intptr_t level);
// Log status and table dump, to the telnet output.
int ZurLogShow();
// Screen output of ZurPrintf on/off (modules S and FS of handle 1).
void ZurLogScreenEnable(bool on);
// True when the screen has a reader: a telnet client is connected, or a test
// took the telnet text. ZurPrintf's screen lines reach nobody otherwise.
bool ZurLogScreenHasReader();

// ---- log task -------------------------------------------------------------
// Start-up: counters, queue, and the platform task "ZurLogTask" (in the task
// registry, so ZurTaskShow lists it, by the time this returns). true on success.
bool LogSysInit();
// Stop: queues the quit block and waits (up to waitMs) for the task to end.
// Afterwards every block is refused until LogSysInit runs again.
void LogSysQuit(uint32_t waitMs = 2000);
// True between LogSysInit and the processing of the quit block.
bool ZurLogIsRunning();
// Blocks until every block queued before the call has been written (or
// waitMs passed); for tests and for an orderly stop. true when drained.
bool ZurLogFlush(uint32_t waitMs = 2000);

// The platform's log file: dir/name (dir made 0700 when missing, the file
// 0600, never through a link), holding the file-routed lines at WARN and
// ERROR. Past maxSizeKB it becomes backup dir/<n>name, n = 0..maxFiles-1 in
// turn, and a new one starts. Both return 0; only the form with a directory
// opens a file, and only while none is open.
int ZurOpenLogFile(const char* name, uint32_t maxSizeKB, uint32_t maxFiles);
int ZurOpenLogFileEx(const char* dir, const char* name, uint32_t maxSizeKB, uint32_t maxFiles);
// true when an open file was closed. The log's stop closes it too.
bool ZurCloseLogFile();
// Whether a log file is open (a library that would open its own finds the
// stack's one there and writes into it).
bool ZurLogFileIsOpen();
uint32_t ZurLogFileNum();
uint32_t ZurScrnLogNum();
uint32_t ZurCurLogFileNo();

// Counters of the queue (diagnostics and tests).
struct TZurLogStats {
  uint32_t msgIncome;
  uint32_t msgProcessed;
  uint32_t msgDropped;
  uint32_t maxMsgWaiting;
};
TZurLogStats ZurLogGetStats();

// ---- levels and traces ----------------------------------------------------
// app 0 = the global value; other ids 1..4096 must name a created application.
void ZurSetFileLogLevel(uint16_t app, uint8_t level);
void ZurSetScrnLogLevel(uint16_t app, uint8_t level);
void ZurSetLogLevel(uint16_t app, uint8_t fileLevel, uint8_t screenLevel);
void ZurSetFileTrcFlag(uint16_t app, uint16_t flags);
void ZurSetScrnTrcFlag(uint16_t app, uint16_t flags);
void ZurSetTrcFlag(uint16_t app, uint16_t fileTrc, uint16_t screenTrc);
void ZurTrcAllOn();
void ZurTrcAllOff();
void ZurSendTrcOn();
void ZurSendTrcOff();
void ZurRcvTrcOn();
void ZurRcvTrcOff();
// Read by the node message sender and receiver.
uint32_t ZurGetSendTrc();
uint32_t ZurGetRcvTrc();
uint8_t ZurGetGlobScrnLogLevel();
uint8_t ZurGetGlobFileLogLevel();

// ---- event names ----------------------------------------------------------
void ZurAddEventDesc(const char* name, uint16_t event);
const char* ZurEventDesc(uint16_t event);  // null when none (always for 65535)
void ZurInitEventDesc();
void ZurAddAppDesc(uint16_t app, const char* text);
// Frees the event-name and application texts (platform stop).
void ZurReleaseEventDesc();
int ZurEventDescShow(intptr_t event);

// Shell command: three build-information lines.
int zurver();
// The version lines of zurver, written with ZurPrintf(1, 0, ...).
void ZurPrintVersionLines();

// Registers the log's shell commands in the inner command table (start-up).
void ZurLogRegCommands();
