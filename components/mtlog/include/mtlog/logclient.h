#pragma once
// The logging client behind the component logging API (one per process).
//
// It sets log4cplus up once: the console, telnet and log-cat appenders share
// a filter that decides per module what reaches the consoles; the file
// appender hands every record but DEBUG to the platform application
// "FileLog", whose task writes the rolling log file. Most code uses
// mtlog/mtlog.h; this header is for the start-up code and tests.

#include <cstdint>
#include <string>

struct TMtLogInitParam {
  uint32_t bRemote = 0;
  uint16_t wFileLogAppId = 300;          // "FileLog" of the application table (a test keeps them equal)
  std::string strLocalFile;
  uint32_t dwMaxFileSize = 0x200000;     // bytes of one log file
  uint16_t wMaxBackups = 50;
  std::string strRemoteIp = "127.0.0.1";
  uint16_t wRemotePort = 9999;
  std::string strRemoteFile;
};

// Event of a log record posted to "FileLog" (content: the encoded record).
constexpr uint16_t kMtFileLogEvent = 50000;
// Largest encoded record.
constexpr uint32_t kMtLogRecordMax = 16384;

class CLogClient {
 public:
  static CLogClient& Instance();

  // Sets everything up once; true. A second call changes nothing.
  bool Init(const TMtLogInitParam& param);
  // Shuts log4cplus's default hierarchy down (when initialised) and waits,
  // at most 2 s, until FileLog has written the records posted before; true.
  bool Quit();
  bool IsInitialized();
  // Creates the logger of that name when absent; true (false for a null or empty name).
  bool RegModule(const char* name);
  bool IsRegistered(const char* name);
  // Logs the text through the module's logger when initialised and the
  // module is registered; true when logged.
  bool Log(const char* module, int level, const char* text);
  // Switches the file (or remote) output on or off, when initialised.
  void EnableFile(bool on);
  // True when the module's console INFO threshold is exactly 20000.
  bool IsInfoOn(const char* module);
  // True unless the module's DEBUG output is on.
  bool IsDebugOff(const char* module);
  // Filter maps (no effect before Init created the filter): the INFO
  // threshold (20000 on, 30000/40000/50000, 60000 off) and the DEBUG switch
  // (0 on, 1 off) of a module.
  void SetLevel(const char* module, int threshold);
  void SetDebug(const char* module, int value);

  CLogClient(const CLogClient&) = delete;
  CLogClient& operator=(const CLogClient&) = delete;

 private:
  CLogClient();
  ~CLogClient() = delete;  // lives for the whole process
  struct Impl;
  Impl* impl_;
};

// Registers the client's shell commands (mtLogInit does it).
void mtLogRegClientCommands();

// Shell commands of the client. Module and level arguments must be texts
// typed in the shell; a missing module means every registered logger.
int lcshowloggers();
int lclogon(intptr_t module);
int lclogoff(intptr_t module);
int lcloglvl(intptr_t module, intptr_t level);
int lcdbgon(intptr_t module);
int lcdbgoff(intptr_t module);
int lcloghelp();
int lcshowosdloggers();
