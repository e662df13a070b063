// The switch's log (a level mask over the platform print), its log file, the
// process-wide tuning values and the module start.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <zur/log.h>
#include <zur/os.h>

#include "ds_internal.h"

// ---- tuning values -----------------------------------------------------------

volatile uint32_t g_dsLogMask = 2;
volatile uint16_t g_dsrlVerbose = 0;
volatile uint32_t g_ds_assert_rtp_padding = 0;
volatile uint32_t g_ds_chgssrc_seqinc = 6;
volatile int32_t g_dsTransLimit[DS_MAX_INSTANCES] = {-1};
volatile uint32_t g_dsMaxTransTick[DS_MAX_INSTANCES] = {};
volatile uint32_t g_dsTransEnable = 0;
volatile uint32_t g_mdyPacketTick = 150;
volatile uint32_t g_dsSkipStatis = 2;
volatile uint32_t g_dsGrpStatisOn = 0;
volatile uint32_t g_dsHrEnable = 0, g_dsHrFilter = 0, g_dsHrParam = 0;
volatile uint32_t g_max_rest_count_timer = 2000;
volatile uint8_t g_dsPinholeFilterTable[256] = {};
volatile uint32_t g_filter_pinhole = 0;
volatile uint32_t g_bDsJustRecv = 0;
volatile uint32_t g_dsPerf = 0;
volatile uint32_t g_dsRcvTraceIp = 0, g_dsSndTraceIp = 0;
volatile uint16_t g_dsRcvTracePort = 0, g_dsSndTracePort = 0;
volatile uint32_t g_dsExFlag = 0;
volatile uint32_t g_support_ipv6_raw = 0;
volatile uint32_t g_dsByteOrderSwitch = 0;
volatile uint32_t g_dsRawSendEnable = 0;
TDSInitParam g_dsInitParam{};
int g_bSetInitParam = 0;
TDSIfTable g_dsIfTable{};

namespace {
// Payload type 102 is filtered from the start.
[[maybe_unused]] const bool kDsLogPinholePreset = (g_dsPinholeFilterTable[102] = 1, true);
}  // namespace

// ---- printing ----------------------------------------------------------------

namespace {

constexpr uint32_t kDsLogMaxText = 255;  // characters of one log record
constexpr const char* kDsLogDefaultFile = "dataswitch.log";
// The platform's log directory: where the platform libraries put their log
// file when no directory is configured.
constexpr const char* kDsLogDefaultDir = "./";
constexpr uint32_t kDsLogFileMaxKB = 5120;
constexpr uint32_t kDsLogFileMaxNum = 20;

std::atomic<void (*)(const char*)> g_dsLogHook{nullptr};

// The platform log file keeps only warning and error lines, so the switch's
// file lines go there through a module of its own at the warning level.
constexpr const char* kDsLogModule = "DS";

void dsLogToFile(const char* text) {
  if (!ZurLogIsRunning()) return;
  const uint32_t len = static_cast<uint32_t>(std::strlen(text));
  int rc = ZurLogUniText(ZUR_LOG_HANDLE_PROTOCOL, kDsLogModule, nullptr, ZUR_LOG_WARN, 0, 1, text, len);
  if (rc == ZUR_LOG_ERR_NO_MODULE) {
    ZurLogSetModule(ZUR_LOG_HANDLE_PROTOCOL, kDsLogModule, ZUR_LOG_WARN, ZUR_LOG_DST_FILE);
    ZurLogUniText(ZUR_LOG_HANDLE_PROTOCOL, kDsLogModule, nullptr, ZUR_LOG_WARN, 0, 1, text, len);
  }
}

void dsLogToHook(const char* text) {
  auto hook = g_dsLogHook.load(std::memory_order_acquire);
  if (hook != nullptr) hook(text);
}

// Formats without a length limit (the dumps print whole texts).
std::string dsLogFormatV(const char* fmt, va_list ap) {
  char small[512];
  va_list copy;
  va_copy(copy, ap);
  const int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), fmt, ap);
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace

bool dsLogLevelOn(int level) {
  if (level == DS_LOG_ALWAYS || level == DS_LOG_SYS) return true;
  if (level < 0 || level > 31) return false;
  return ((g_dsLogMask >> level) & 1u) != 0;
}

void dsSetPrintHookForTest(void (*hook)(const char* text)) { g_dsLogHook.store(hook, std::memory_order_release); }

void dsLog(int level, const char* fmt, ...) {
  if (fmt == nullptr || !dsLogLevelOn(level)) return;
  char text[kDsLogMaxText + 1];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  if (n < 0) text[0] = '\0';
  // 255 characters are kept, the rest is cut.
  char line[kDsLogMaxText + 32];
  if (level == DS_LOG_SYS) {
    std::snprintf(line, sizeof line, "[DS][DS_LOG_SYS] %s", text);
    ZurPrintf(1, 0, "%s", line);
    dsLogToFile(line);
  } else {
    std::snprintf(line, sizeof line, "[DS] %s", text);
    ZurPrintf(1, 0, "%s", line);
  }
  dsLogToHook(line);
}

void dsFilePrint(const char* fmt, ...) {
  if (fmt == nullptr) return;
  va_list ap;
  va_start(ap, fmt);
  const std::string text = dsLogFormatV(fmt, ap);
  va_end(ap);
  dsLogToFile(text.c_str());
  dsLogToHook(text.c_str());
}

void dsScreenPrint(const char* fmt, ...) {
  if (fmt == nullptr) return;
  va_list ap;
  va_start(ap, fmt);
  const std::string text = dsLogFormatV(fmt, ap);
  va_end(ap);
  ZurPrintf(1, 0, "%s", text.c_str());
  dsLogToHook(text.c_str());
}

void dsLogAddr(int level, const sockaddr_storage* addr, const char* prefix) {
  if (addr == nullptr || !dsLogLevelOn(level)) return;
  const char* pre = prefix != nullptr ? prefix : "";
  char ip[INET6_ADDRSTRLEN + 1] = "";
  if (addr->ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(addr);
    if (ZurInetNtop(AF_INET, &a->sin_addr, ip, sizeof ip) == nullptr) ip[0] = '\0';
    dsLog(level, "%s ipv4 ip = %s, port = %d\n", pre, ip, ntohs(a->sin_port));
  } else if (addr->ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(addr);
    if (ZurInetNtop(AF_INET6, &a->sin6_addr, ip, sizeof ip) == nullptr) ip[0] = '\0';
    dsLog(level, "%s ipv6 ip = %s, port = %d scope_id = %d\n", pre, ip, ntohs(a->sin6_port),
          static_cast<int>(a->sin6_scope_id));
  }
}

// Whether the open platform log file is the one the switch opened: a file
// the stack opened (its own log, under its log directory) takes the switch's
// lines too and is never closed by the switch.
static bool g_dsOwnsLogFile = false;

void dslogtofile(int on) {
  if (on == 0) {
    if (g_dsOwnsLogFile) ZurCloseLogFile();
    g_dsOwnsLogFile = false;
    return;
  }
  if (ZurLogFileIsOpen()) return;
  const bool given = g_bSetInitParam != 0;
  char dir[sizeof g_dsInitParam.LogPath + 1];
  char name[sizeof g_dsInitParam.LogFile + 1];
  std::snprintf(dir, sizeof dir, "%.*s", static_cast<int>(sizeof g_dsInitParam.LogPath), g_dsInitParam.LogPath);
  std::snprintf(name, sizeof name, "%.*s", static_cast<int>(sizeof g_dsInitParam.LogFile), g_dsInitParam.LogFile);
  const char* useDir = given && dir[0] != '\0' ? dir : kDsLogDefaultDir;
  const char* useName = given && name[0] != '\0' ? name : kDsLogDefaultFile;
  ZurOpenLogFileEx(useDir, useName, kDsLogFileMaxKB, kDsLogFileMaxNum);
  g_dsOwnsLogFile = ZurLogFileIsOpen();
  if (!g_dsOwnsLogFile) dsScreenPrint("enable log file %s failed\n", kDsLogDefaultFile);
}

void dsInitModule() {
  dslogtofile(1);
  for (auto& e : g_dsPinholeFilterTable) e = 0;
  g_dsPinholeFilterTable[102] = 1;
  dsLog(DS_LOG_SYS, "TDSCommand sizeof[%d]\n", static_cast<int>(sizeof(TDSCommand)));  // the log, not the terminal
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  for (auto& inst : DsInstances()) {
    inst.recvBytes = 0;
    inst.sendBytes = 0;
  }
  dsRegDebugCommands();
}
