// Process-level operations of the platform: signal handlers, core files and
// the operating system's word size.

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/utsname.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "os_log.h"
#include "startup_internal.h"
#include "zur/zur.h"

namespace {

// Core-file switch (zurvc).
bool g_core_enabled = false;
bool g_core_limit_saved = false;
rlimit g_saved_core_limit{};
bool g_segv_saved = false;
struct sigaction g_saved_segv {};

ZurSignalHandler g_signal_handler = nullptr;
int g_mem_create = 0;

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// The value of the first key equal to `key` (case ignored) in a "key=value"
// file; false when the file cannot be opened or has no such key.
bool GetKeyValStr(const char* path, const char* key, std::string* value) {
  FILE* f = std::fopen(path, "r");
  if (!f) {
    const int err = errno;
    if (&ZurIsInitialized != nullptr && ZurIsInitialized()) {
      ZUR_OS_PRINT("GetKeyValStr fopen(%s) faied %d(%s)\n", path, err, strerror(err));
    }
    return false;
  }
  char line[1025];
  bool found = false;
  while (std::fgets(line, sizeof line, f)) {
    line[strcspn(line, "\r\n")] = '\0';
    const std::string text = Trim(line);
    if (text.empty() || text[0] == '#') continue;
    const size_t eq = text.find('=');
    if (eq == std::string::npos) continue;
    if (strcasecmp(Trim(text.substr(0, eq)).c_str(), key) == 0) {
      *value = Trim(text.substr(eq + 1)).substr(0, 7);
      found = true;
      break;
    }
  }
  std::fclose(f);
  return found;
}

}  // namespace

int ZurSetSignalHandler(ZurSignalHandler handler) {
  static constexpr int kSignals[] = {SIGINT, SIGTSTP, SIGTERM};
  if (!handler) {
    for (int sig : kSignals) signal(sig, SIG_DFL);
    g_signal_handler = nullptr;
    return 0;
  }
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) {
    if (sigaction(sig, &sa, nullptr) != 0) return 0;
  }
  g_signal_handler = handler;
  return 1;
}

int zurvc(int enable) {
  ZUR_OS_LOG("HINT", "zurvc", ZUR_LOG_INFOR, "enable:%d\n", enable);
  if (enable && g_core_enabled) {
    ZUR_OS_PRINT("Generate core file already enabled\n");
    return 0;
  }
  if (!enable && !g_core_enabled) {
    ZUR_OS_PRINT("Generate core file already disabled\n");
    return 0;
  }
  if (enable) {
    if (getrlimit(RLIMIT_CORE, &g_saved_core_limit) != 0) {
      ZUR_OS_LOG("HINT", "zurvc", ZUR_LOG_ERROR, "getrlimit failed %s\n", strerror(errno));
      return -1;
    }
    g_core_limit_saved = true;
    // Only ever raises the limit: the soft limit goes up to the hard one
    // (an unprivileged process cannot go beyond it).
    rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    if (setrlimit(RLIMIT_CORE, &unlimited) != 0) {
      rlimit raised{g_saved_core_limit.rlim_max, g_saved_core_limit.rlim_max};
      if (setrlimit(RLIMIT_CORE, &raised) != 0) {
        ZUR_OS_LOG("HINT", "zurvc", ZUR_LOG_ERROR, "setrlimit failed %s\n", strerror(errno));
        g_core_limit_saved = false;
        return -1;
      }
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    if (sigaction(SIGSEGV, &dfl, &g_saved_segv) != 0) {
      ZUR_OS_LOG("HINT", "zurvc", ZUR_LOG_ERROR, "sigaction failed %s\n", strerror(errno));
      setrlimit(RLIMIT_CORE, &g_saved_core_limit);
      g_core_limit_saved = false;
      return -1;
    }
    g_segv_saved = true;
    g_core_enabled = true;
    ZUR_OS_LOG("HINT", "zurvc", ZUR_LOG_INFOR, "%s", "Generate core file enabled\n");
    return 0;
  }
  int result = 0;
  if (g_core_limit_saved && setrlimit(RLIMIT_CORE, &g_saved_core_limit) != 0) {
    ZUR_OS_LOG("HINT", "zurvc", ZUR_LOG_ERROR, "setrlimit failed %s\n", strerror(errno));
    result = -1;
  }
  g_core_limit_saved = false;
  if (g_segv_saved && sigaction(SIGSEGV, &g_saved_segv, nullptr) != 0) {
    ZUR_OS_LOG("HINT", "zurvc", ZUR_LOG_ERROR, "sigaction failed %s\n", strerror(errno));
    result = -1;
  }
  g_segv_saved = false;
  g_core_enabled = false;
  ZUR_OS_LOG("HINT", "zurvc", ZUR_LOG_INFOR, "%s", "Generate core file disabled\n");
  return result;
}

int ZurOsBitsFrom(const char* config_path, const char* machine) {
  std::string value;
  if (config_path && GetKeyValStr(config_path, "CONFIG_64BIT", &value)) {
    return strcasecmp(value.c_str(), "y") == 0 ? 64 : 32;
  }
  // No kernel configuration to read: the machine name tells the word size
  // (a missing file is no evidence of a 32-bit system).
  if (machine) {
    static constexpr const char* k64[] = {"x86_64", "aarch64", "arm64", "ppc64", "ppc64le", "s390x",
                                          "riscv64", "mips64", "loongarch64", "sparc64", "ia64", "alpha"};
    for (const char* m : k64) {
      if (strcmp(machine, m) == 0) return 64;
    }
    return 32;
  }
  return sizeof(void*) == 8 ? 64 : 32;
}

int GetLinuxOSBits() {
  utsname name{};
  if (uname(&name) != 0) return sizeof(void*) == 8 ? 64 : 32;
  char path[sizeof name.release + 32];
  std::snprintf(path, sizeof path, "/boot/config-%s", name.release);
  ZUR_OS_PRINT("GetLinuxOSBits filepath:%s\n", path);
  return ZurOsBitsFrom(path, name.machine);
}

int zurosbit() { return GetLinuxOSBits(); }

void ZurMemCreate(int value) { g_mem_create = value; }
