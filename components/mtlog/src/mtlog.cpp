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
#include "mtlog/print_text.h"
#include "zur/log.h"
#include "zur/os.h"
#include "zur/shell.h"

namespace {

// Process-wide switches (atomics: written by the shell, read by every writer).
std::atomic<bool> s_bFileLogEnable{false};
std::atomic<bool> s_bPrintOff{false};
// Whether the prints reach standard output (mtLogTerminalEnable); the
// telnet output still gets them.
std::atomic<bool> s_bTerminalOn{true};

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

// Decimal digits of v, at least width of them (zero-padded), at p; the end.
char* PutDecimal(char* p, uint32_t v, int width) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (; width > n; --width) *p++ = '0';
  while (n > 0) *p++ = digits[--n];
  return p;
}

// As printf's "%0<width>d": the digits alone for what is not negative.
char* PutNumber(char* p, int v, int width) {
  if (v >= 0) return PutDecimal(p, static_cast<uint32_t>(v), width);
  return p + std::sprintf(p, "%0*d", width, v);  // never, in practice
}

// The stamp "Y-M-D H:MM:SS.NN" into out (room for 64 characters and the
// end), counting it; its length.
size_t PutTimeStamp(char* out) {
  TZurLocalTime now{};
  ZurGetLocalTime(&now);
  return mtlog_internal::MakeTimeStamp(now, out);
}

constexpr size_t kHeadRoom = 96;  // a stamp, "  [", ten digits and "] "

// "%s  [%04d] %s" of stamp, thread tag and the text at line + kHeadRoom
// (length characters, room for two more; a new line added when asked),
// formatted once: to standard output through its buffer (a terminal's line
// buffering writes each line; no flush per call otherwise), and to the
// telnet output through the log task only while the screen has a reader (a
// copy for nobody is not made). The stamp and tag are put just before the
// text: nothing is copied twice.
void PrintLine(char* line, size_t length, bool newline);

void PrintV(bool newline, const char* format, va_list args) {
  if (format == nullptr || s_bPrintOff.load(std::memory_order_relaxed)) return;
  char line[kHeadRoom + kPrintBuf + 2];
  const int n = std::vsnprintf(line + kHeadRoom, kPrintBuf, format, args);
  if (n <= 0) return;
  PrintLine(line, std::min(static_cast<size_t>(n), kPrintBuf - 1), newline);
}

void PrintLine(char* line, size_t length, bool newline) {
  char* const text = line + kHeadRoom;
  if (newline) text[length++] = '\n';
  text[length] = '\0';
  char head[kHeadRoom];
  char* p = head + PutTimeStamp(head);
  *p++ = ' ';
  *p++ = ' ';
  *p++ = '[';
  p = PutNumber(p, static_cast<int>(ZurTaskSelfId()), 4);
  *p++ = ']';
  *p++ = ' ';
  const size_t headLength = static_cast<size_t>(p - head);
  char* const start = text - headLength;
  std::memcpy(start, head, headLength);
  if (s_bTerminalOn.load(std::memory_order_relaxed)) (void)std::fwrite(start, 1, headLength + length, stdout);
  if (ZurLogScreenHasReader()) ZurPrintf(1, 0, "%s", start);
}

}  // namespace

namespace mtlog_internal {

size_t MakeTimeStamp(const TZurLocalTime& now, char* out) {
  const int second = now.wSecond;
  int seq = 1;
  if (s_stampSecond.exchange(second) == second) seq = s_stampSeq.fetch_add(1) + 1;
  else s_stampSeq.store(1);
  // "%d-%d-%d %d:%02d:%02d.%02d", by hand: printf's cost showed on every
  // console line.
  char* p = out;
  p = PutDecimal(p, now.wYear, 1);
  *p++ = '-';
  p = PutDecimal(p, now.wMonth, 1);
  *p++ = '-';
  p = PutDecimal(p, now.wDay, 1);
  *p++ = ' ';
  p = PutDecimal(p, now.wHour, 1);
  *p++ = ':';
  p = PutDecimal(p, now.wMinute, 2);
  *p++ = ':';
  p = PutDecimal(p, now.wSecond, 2);
  *p++ = '.';
  p = PutNumber(p, seq, 2);
  *p = '\0';
  return static_cast<size_t>(p - out);
}

std::string MakeTimeStamp(const TZurLocalTime& now) {
  char text[65];
  const size_t n = MakeTimeStamp(now, text);
  return std::string(text, n);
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

size_t mtPutPointer(char* out, const void* p) {
  uintptr_t v = reinterpret_cast<uintptr_t>(p);
  if (v == 0) {
    std::memcpy(out, "(nil)", 5);
    return 5;
  }
  char digits[2 * sizeof v];
  size_t n = 0;
  do {
    digits[n++] = "0123456789abcdef"[v & 15];
    v >>= 4;
  } while (v != 0);
  out[0] = '0';
  out[1] = 'x';
  for (size_t i = 0; i < n; ++i) out[2 + i] = digits[n - 1 - i];
  return n + 2;
}

void mtPrintText(const char* text, size_t length) {
  if (text == nullptr || s_bPrintOff.load(std::memory_order_relaxed)) return;
  length = strnlen(text, std::min(length, kPrintBuf - 1));
  if (length == 0) return;
  char line[kHeadRoom + kPrintBuf + 2];
  std::memcpy(line + kHeadRoom, text, length);
  PrintLine(line, length, false);
}

void mtPrintfRaw(const char* format, ...) {
  if (format == nullptr || s_bPrintOff.load(std::memory_order_relaxed)) return;
  char text[kPrintBuf];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n <= 0 || !s_bTerminalOn.load(std::memory_order_relaxed)) return;
  std::printf("achBuf =%s ", text);
  std::fflush(stdout);
}

void mtLogTimeStamp(char* buffer, int size) {
  char stamp[65];
  const size_t length = PutTimeStamp(stamp);
  if (buffer == nullptr || size <= 0) {
    mtPrintf("SAFE_MEMCPY Invalid Param(pDst:%0x,dwDstSize:%d,pSrc:%0x,dwSrcSize:%d)(%s:(%d))!",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(buffer)), size,
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(stamp)), 65, "components/mtlog/mtlog",
             __LINE__);
    return;
  }
  const size_t n = length < static_cast<size_t>(size) ? length : static_cast<size_t>(size) - 1;
  std::memcpy(buffer, stamp, n);
  buffer[n] = '\0';
}

// ---------------------------------------------------------------- shell commands

int lcprintfon() {
  s_bPrintOff.store(false);
  ZurPrintf(1, 0, "[lcprintfon] show printf log!!!\n");
  ZurPrintf(1, 0, "s_bFileLogEnable=%d", s_bFileLogEnable.load() ? 1 : 0);
  return 0;
}

void mtLogTerminalEnable(int on) {
  s_bTerminalOn.store(on != 0);
  mtlog_internal::SetConsoleOn(on != 0);
}

int lcprintfoff() {
  s_bPrintOff.store(true);
  ZurPrintf(1, 0, "[lcprintfoff] hide printf log!!!\n");
  return 0;
}
