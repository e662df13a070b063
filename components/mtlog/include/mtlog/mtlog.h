#pragma once
// Component logging API: what every terminal component calls to log.
//
// A component registers its log module ("MDL_" and the component, e.g.
// "MDL_SYSCTRL") with mtLogRegModule at its start and then logs through the
// level macros below. The logging client routes each message by level and
// module: WARN and ERROR always reach the consoles (standard output and the
// telnet output) and the rolling log file; INFO reaches the consoles only for
// modules switched on with the shell command "lclogon"; DEBUG reaches the
// consoles only for modules switched on with "lcdbgon" and never the file.
//
// Never pass passwords, digests, keys or tokens to these functions.

#include <cstdint>
#include <string>

#define MTLOG_PRINTF_FMT(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))

// Levels (the logging client's values).
enum : int {
  MTLOG_LEVEL_DEBUG = 10000,
  MTLOG_LEVEL_INFO = 20000,
  MTLOG_LEVEL_WARN = 30000,
  MTLOG_LEVEL_ERROR = 40000,
};

// ---- initialisation -----------------------------------------------------------
// Sets the logging client up once (local rolling file localFile, or with
// bRemote set UDP records to 127.0.0.1:9999 naming remoteFile) and registers
// the shell commands. The first call that reaches the client decides. The
// local file and its backups are made 0600, missing directories 0700. 0.
int mtLogInit(const char* localFile, int bRemote, const char* remoteFile);
// Shuts the client down; later messages are dropped until mtLogInit. Returns
// once the FileLog task has written what was logged before (at most 2 s). 0.
int mtLogStop();
// Registers a module as a logger of the client (appName and flag are not used). 0.
int mtLogRegModule(const char* module, const char* appName, uint32_t flag);
// Sets the switch that logs every module's INFO messages and turns the file
// output on or off (the latter only once the client is initialised). 0.
int mtLogEnableAll(int on);
// Start-up helper of the launchers: makes <baseDir>/log/ (0700) and starts
// the log with the file <baseDir>/log/mtlog.txt, file output on. 0 on success, 1 when
// the directory cannot be made or the path is too long.
int mtLogStartInBase(const char* baseDir);

// ---- writers ----------------------------------------------------------------
// Each formats into a buffer of 8192 bytes; longer texts are cut.
void mtLogError(const char* module, const char* format, ...) MTLOG_PRINTF_FMT(2, 3);
void mtLogWarn(const char* module, const char* format, ...) MTLOG_PRINTF_FMT(2, 3);
// Puts "(file:line)" in front of the text and drops one trailing newline.
void mtLogInfo(const char* file, int line, const char* module, const char* format, ...) MTLOG_PRINTF_FMT(4, 5);
void mtLogInfoStr(const char* module, const char* text);
void mtLogDebug(const char* module, const char* format, ...) MTLOG_PRINTF_FMT(2, 3);

// One macro per level; INFO adds the caller's file name and line.
#define MT_LOG_ERROR(module, ...) mtLogError(module, __VA_ARGS__)
#define MT_LOG_WARN(module, ...) mtLogWarn(module, __VA_ARGS__)
#define MT_LOG_INFO(module, ...) mtLogInfo(__FILE_NAME__, __LINE__, module, __VA_ARGS__)
#define MT_LOG_DEBUG(module, ...) mtLogDebug(module, __VA_ARGS__)

// ---- console prints -------------------------------------------------------------
// "<stamp>  [<thread id>] <text>" to standard output and the telnet output.
void mtPrintf(const char* format, ...) MTLOG_PRINTF_FMT(1, 2);
// The same with a line end.
void mtPrintfLn(const char* format, ...) MTLOG_PRINTF_FMT(1, 2);
// "achBuf =<text> " to standard output only.
void mtPrintfRaw(const char* format, ...) MTLOG_PRINTF_FMT(1, 2);
// Current local time "Y-M-D H:MM:SS.NN" (NN counts the stamps of one second),
// cut to the buffer and zero-terminated.
void mtLogTimeStamp(char* buffer, int size);

// Shell commands of the API: console prints and mtLogError back on / off.
int lcprintfon();
int lcprintfoff();
// Whether the log writes to the process's terminal at all: the console
// prints above (standard output; the telnet output still gets them) and the
// log lines the console gets (WARN and up). On by default; a program whose
// terminal belongs to its user (the desktop client) turns it off, and its
// lines then go to the log files and the debug shell only.
void mtLogTerminalEnable(int on);

namespace MTLOG {

// Mix-in of classes that log under a module of their own: a derived class
// sets m_strModule.
class CMtLog {
 public:
  std::string m_strModule;

  void PrintError(const char* format, ...) const MTLOG_PRINTF_FMT(2, 3);
  void PrintInfo(const char* format, ...) const MTLOG_PRINTF_FMT(2, 3);
  void PrintDebug(const char* format, ...) const MTLOG_PRINTF_FMT(2, 3);
};

}  // namespace MTLOG
