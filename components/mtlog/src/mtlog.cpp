// Component logging API: leveled writers, console prints, the time stamp and
// the start of the logging client.

#include "mtlog/mtlog.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "mtlog_internal.h"
#include "mtlog/logclient.h"
#include "zur/log.h"
#include "zur/os.h"
#include "zur/shell.h"

namespace {

// Process-wide switches (atomics: written by the shell, read by every writer).
std::atomic<bool> s_bFileLogEnable{false};
std::atomic<bool> s_bPrintOff{false};

// The time-stamp counter: the second of the last stamp and its number.
std::atomic<int> s_stampSecond{-1};
std::atomic<int> s_stampSeq{0};

constexpr size_t kLogBuf = 8192;
constexpr size_t kPrintBuf = 2048;

void LogV(const char* module, int level, const char* format, va_list args) {
  char text[kLogBuf];
  if (std::vsnprintf(text, sizeof text, format, args) < 0) return;
  CLogClient::Instance().Log(module, level, text);
}

// "%s %s %s" of stamp, thread tag and text, formatted once: to standard
// output through its buffer (a terminal's line buffering writes each line;
// no flush per call otherwise), and to the telnet output through the log
// task only while the screen has a reader (a copy for nobody is not made).
void PrintV(bool newline, const char* format, va_list args) {
  if (format == nullptr || s_bPrintOff.load(std::memory_order_relaxed)) return;
  char text[kPrintBuf];
  const int n = std::vsnprintf(text, sizeof text, format, args);
  if (n <= 0) return;
  char stamp[65];
  mtLogTimeStamp(stamp, sizeof stamp);
  char line[kPrintBuf + 96];
  const int length = std::snprintf(line, sizeof line, newline ? "%s  [%04d] %s\n" : "%s  [%04d] %s", stamp,
                                   static_cast<int>(ZurTaskSelfId()), text);
  if (length <= 0) return;
  (void)std::fwrite(line, 1, std::min(static_cast<size_t>(length), sizeof line - 1), stdout);
  if (ZurLogScreenHasReader()) ZurPrintf(1, 0, "%s", line);
}

}  // namespace

namespace mtlog_internal {

std::string MakeTimeStamp(const TZurLocalTime& now) {
  const int second = now.wSecond;
  int seq = 1;
  if (s_stampSecond.exchange(second) == second) seq = s_stampSeq.fetch_add(1) + 1;
  else s_stampSeq.store(1);
  char text[65];
  std::snprintf(text, sizeof text, "%d-%d-%d %d:%02d:%02d.%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond, seq);
  return text;
}

}  // namespace mtlog_internal

// ---------------------------------------------------------------- initialisation

int mtLogInit(const char* localFile, int bRemote, const char* remoteFile) {
  TMtLogInitParam param;
  param.bRemote = bRemote != 0 ? 1 : 0;
  param.strLocalFile = localFile != nullptr ? localFile : "";
  param.strRemoteFile = remoteFile != nullptr ? remoteFile : "";
  mtLogRegClientCommands();
  CLogClient::Instance().Init(param);
  ZurRegCommand("lcprintfon", ZUR_CMD_FN(&lcprintfon), "");
  ZurRegCommand("lcprintfoff", ZUR_CMD_FN(&lcprintfoff), "");
  return 0;
}

int mtLogStop() {
  CLogClient::Instance().Quit();
  return 0;
}

int mtLogRegModule(const char* module, const char* /*appName*/, uint32_t /*flag*/) {
  CLogClient::Instance().RegModule(module);
  return 0;
}

int mtLogEnableAll(int on) {
  s_bFileLogEnable.store(on != 0);
  CLogClient::Instance().EnableFile(on != 0);
  return 0;
}

int mtLogStartInBase(const char* baseDir) {
  if (baseDir == nullptr || *baseDir == '\0') return 1;
  std::string dir = baseDir;
  if (dir.back() != '/') dir += '/';
  dir += "log";
  if (dir.size() + sizeof "/mtlog.txt" > 256) return 1;
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return 1;  // the owner's alone
  mtLogInit((dir + "/mtlog.txt").c_str(), 0, "");
  mtLogEnableAll(1);
  return 0;
}

// ---------------------------------------------------------------- writers

void mtLogError(const char* module, const char* format, ...) {
  if (format == nullptr || s_bPrintOff.load(std::memory_order_relaxed)) return;
  va_list args;
  va_start(args, format);
  LogV(module, MTLOG_LEVEL_ERROR, format, args);
  va_end(args);
}

void mtLogWarn(const char* module, const char* format, ...) {
  if (format == nullptr) return;
  va_list args;
  va_start(args, format);
  LogV(module, MTLOG_LEVEL_WARN, format, args);
  va_end(args);
}

static bool InfoWanted(const char* module) {
  return s_bFileLogEnable.load(std::memory_order_relaxed) || CLogClient::Instance().IsInfoOn(module);
}

void mtLogInfo(const char* file, int line, const char* module, const char* format, ...) {
  if (format == nullptr || !InfoWanted(module)) return;
  char text[kLogBuf];
  int head = std::snprintf(text, sizeof text, "(%s:%d)", file != nullptr ? file : "", line);
  if (head < 0) return;
  if (static_cast<size_t>(head) >= sizeof text) head = sizeof text - 1;
  va_list args;
  va_start(args, format);
  std::vsnprintf(text + head, sizeof text - static_cast<size_t>(head), format, args);
  va_end(args);
  const size_t len = std::strlen(text);
  if (len > 0 && text[len - 1] == '\n') text[len - 1] = '\0';
  CLogClient::Instance().Log(module, MTLOG_LEVEL_INFO, text);
}

void mtLogInfoStr(const char* module, const char* text) {
  if (text == nullptr || !InfoWanted(module)) return;
  std::string copy(text, strnlen(text, kLogBuf - 1));
  if (!copy.empty() && copy.back() == '\n') copy.pop_back();
  CLogClient::Instance().Log(module, MTLOG_LEVEL_INFO, copy.c_str());
}

void mtLogDebug(const char* module, const char* format, ...) {
  if (format == nullptr || CLogClient::Instance().IsDebugOff(module)) return;
  va_list args;
  va_start(args, format);
  LogV(module, MTLOG_LEVEL_DEBUG, format, args);
  va_end(args);
}

namespace MTLOG {

void CMtLog::PrintError(const char* format, ...) const {
  if (format == nullptr || s_bPrintOff.load(std::memory_order_relaxed)) return;
  va_list args;
  va_start(args, format);
  LogV(m_strModule.c_str(), MTLOG_LEVEL_ERROR, format, args);
  va_end(args);
}

void CMtLog::PrintInfo(const char* format, ...) const {
  if (format == nullptr) return;
  va_list args;
  va_start(args, format);
  LogV(m_strModule.c_str(), MTLOG_LEVEL_INFO, format, args);
  va_end(args);
}

void CMtLog::PrintDebug(const char* format, ...) const {
  if (format == nullptr) return;
  va_list args;
  va_start(args, format);
  LogV(m_strModule.c_str(), MTLOG_LEVEL_DEBUG, format, args);
  va_end(args);
}

}  // namespace MTLOG

// ---------------------------------------------------------------- console prints

void mtPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintV(false, format, args);
  va_end(args);
}

void mtPrintfLn(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintV(true, format, args);
  va_end(args);
}

void mtPrintfRaw(const char* format, ...) {
  if (format == nullptr || s_bPrintOff.load(std::memory_order_relaxed)) return;
  char text[kPrintBuf];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n <= 0) return;
  std::printf("achBuf =%s ", text);
  std::fflush(stdout);
}

void mtLogTimeStamp(char* buffer, int size) {
  TZurLocalTime now{};
  ZurGetLocalTime(&now);
  const std::string stamp = mtlog_internal::MakeTimeStamp(now);
  if (buffer == nullptr || size <= 0) {
    mtPrintf("SAFE_MEMCPY Invalid Param(pDst:%0x,dwDstSize:%d,pSrc:%0x,dwSrcSize:%d)(%s:(%d))!",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(buffer)), size,
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(stamp.c_str())), 65, "components/mtlog/mtlog",
             __LINE__);
    return;
  }
  const size_t n = stamp.size() < static_cast<size_t>(size) ? stamp.size() : static_cast<size_t>(size) - 1;
  std::memcpy(buffer, stamp.data(), n);
  buffer[n] = '\0';
}

// ---------------------------------------------------------------- shell commands

int lcprintfon() {
  s_bPrintOff.store(false);
  ZurPrintf(1, 0, "[lcprintfon] show printf log!!!\n");
  ZurPrintf(1, 0, "s_bFileLogEnable=%d", s_bFileLogEnable.load() ? 1 : 0);
  return 0;
}

int lcprintfoff() {
  s_bPrintOff.store(true);
  ZurPrintf(1, 0, "[lcprintfoff] hide printf log!!!\n");
  return 0;
}
