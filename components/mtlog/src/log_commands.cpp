// Shell commands of the logging client: show the loggers and switch a
// module's console INFO and DEBUG output.

#include <log4cplus/logger.h>

#include <cstring>
#include <string>
#include <vector>

#include "mtlog_internal.h"
#include "mtlog/logclient.h"
#include "zur/log.h"
#include "zur/shell.h"

namespace mtlog_internal {

// Tells a typed word from a number, since both reach a command as an intptr_t. The commands ask
// this before they cast an argument to a char pointer and read through it.
bool IsShellText(intptr_t value) { return ZurCmdArgIsText(value); }

}  // namespace mtlog_internal

namespace {

// The names are copied out of log4cplus's default hierarchy, so the callers work on a snapshot and
// hold no logger while they print or change settings.
std::vector<std::string> RegisteredLoggers() {
  std::vector<std::string> names;
  for (const log4cplus::Logger& logger : log4cplus::Logger::getCurrentLoggers()) names.push_back(logger.getName());
  return names;
}

// Checks a module argument: 0 means every registered logger. Returns false
// (after printing why) when the command must end.
bool ModuleArgument(intptr_t module, const char** out) {
  *out = nullptr;
  if (module == 0) return true;
  // This must come before the cast: for a typed number such as 5, the value is not an address and
  // IsRegistered would be handed a bad pointer.
  if (!mtlog_internal::IsShellText(module)) {
    ZurPrintf(1, 0, "[error]logger is not valid!\n");
    return false;
  }
  const char* name = reinterpret_cast<const char*>(module);
  if (!CLogClient::Instance().IsRegistered(name)) {
    ZurPrintf(1, 0, "[error]logger not reged!\n");
    return false;
  }
  *out = name;
  return true;
}

using Setter = void (CLogClient::*)(const char*, int);

// A null name after a successful check means every module, so the setter then runs once per
// registered logger. A refused argument changes nothing, and the result is 0 either way.
int SetForModule(intptr_t module, Setter set, int value) {
  const char* name = nullptr;
  if (!ModuleArgument(module, &name)) return 0;
  CLogClient& client = CLogClient::Instance();
  if (name != nullptr) {
    (client.*set)(name, value);
    return 0;
  }
  for (const std::string& logger : RegisteredLoggers()) (client.*set)(logger.c_str(), value);
  return 0;
}

struct LevelText {
  const char* text;
  int threshold;
};
// CSpecialFilter lets WARN and above through whatever the threshold, so these values matter for
// INFO, which is 20000: it reaches "info" but not "warn" (30000), "error" or "noshield".
constexpr LevelText kLevelTexts[] = {
    {"error", 40000},
    {"noshield", 50000},
    {"warn", 30000},
    {"info", 20000},
};

}  // namespace

int lcshowloggers() {
  for (const std::string& name : RegisteredLoggers()) ZurPrintf(1, 0, "%s\n", name.c_str());
  return 0;
}

int lclogon(intptr_t module) { return SetForModule(module, &CLogClient::SetLevel, 20000); }
// 60000 is log4cplus's OFF level, above INFO's 20000, so INFO never reaches it.
int lclogoff(intptr_t module) { return SetForModule(module, &CLogClient::SetLevel, 60000); }
// The debug value is inverted: 0 switches DEBUG on and 1 switches it off.
int lcdbgon(intptr_t module) { return SetForModule(module, &CLogClient::SetDebug, 0); }
int lcdbgoff(intptr_t module) { return SetForModule(module, &CLogClient::SetDebug, 1); }

// Unlike lclogon, this takes no 0 for "all modules": both arguments must be typed texts.
int lcloglvl(intptr_t module, intptr_t level) {
  if (module == 0 || level == 0) {
    ZurPrintf(1, 0, "[error]logger or loglevel is null!\n");
    return 0;
  }
  if (!mtlog_internal::IsShellText(module) || !mtlog_internal::IsShellText(level)) {
    ZurPrintf(1, 0, "[error]logger is not valid!\n");
    return 0;
  }
  const char* name = reinterpret_cast<const char*>(module);
  const char* text = reinterpret_cast<const char*>(level);
  // The texts may be read only now, after both have passed IsShellText.
  if (*name == '\0' || *text == '\0') {
    ZurPrintf(1, 0, "[error]logger or loglevel is empty!\n");
    return 0;
  }
  CLogClient& client = CLogClient::Instance();
  if (!client.IsRegistered(name)) {
    ZurPrintf(1, 0, "[error]logger not reged!\n");
    return 0;
  }
  // The match is exact and case-sensitive: "warn" sets 30000, while "WARN" falls through to the
  // error message and leaves the threshold as it was.
  for (const LevelText& row : kLevelTexts) {
    if (std::strcmp(row.text, text) == 0) {
      client.SetLevel(name, row.threshold);
      return 0;
    }
  }
  ZurPrintf(1, 0, "[error]loglevel can only be error,warn or info!\n");
  return 0;
}

int lcloghelp() {
  static const char* const kLines[] = {
      "lcshowloggers:   show the module name of MT\n",
      "lclogon:   open INFO log,  1: open all modules,  lclogon   2: open one module, like    lclogon  MDL_MTH323 \n",
      "lclogoff:  close INFO log, 1: close all module,  lclogoff  2: close one module, like   lclogoff MDL_MTH323 \n",
      "lcdbgon:   open DEBUG log,  1: open all modules,  lcdbgon   2: open one module, like  lcdbgon  MDL_MTH323 \n",
      "lcdbgoff:  close DEBUG log, 1: close all modules, lcdbgoff  2: close one module, like lcdbgoff MDL_MTH323 \n",
      "lcprintfon:   show printf log\n",
      "lcprintfoff:  hide printf log\n",
      "lcshowosdloggers:   show the module name of OSD \n",
  };
  for (const char* line : kLines) ZurPrintf(1, 0, "%s", line);
  return 0;
}

int lcshowosdloggers() {
  static const char* const kMeanings[] = {
      "close all modules", "open all modules", "OSD_CALENDAR", "OSD_MEETINGROOMS", "OSD_CREATECONF", "OSD_ADDRESS",
      "OSD_SEARCH",        "OSD_CAMERACTRL",   "OSD_CALLRECORD", "OSD_VOD",        "OSD_SETTING",
  };
  // The number printed is the position in the table, so the order matters: 0 closes all, 1 opens
  // all, 2 is OSD_CALENDAR and 10 is OSD_SETTING.
  int n = 0;
  for (const char* meaning : kMeanings) ZurPrintf(1, 0, "osdlog %d : %s \n ", n++, meaning);
  return 0;
}

// mtLogInit calls this before it starts the client, and registers lcprintfon and lcprintfoff
// itself afterwards.
void mtLogRegClientCommands() {
  ZurRegCommand("lcshowloggers", ZUR_CMD_FN(&lcshowloggers), "");
  ZurRegCommand("lclogon", ZUR_CMD_FN(&lclogon), "");
  ZurRegCommand("lclogoff", ZUR_CMD_FN(&lclogoff), "");
  ZurRegCommand("lcloglvl", ZUR_CMD_FN(&lcloglvl), "");
  ZurRegCommand("lcdbgon", ZUR_CMD_FN(&lcdbgon), "");
  ZurRegCommand("lcdbgoff", ZUR_CMD_FN(&lcdbgoff), "");
  ZurRegCommand("lcloghelp", ZUR_CMD_FN(&lcloghelp), "");
  ZurRegCommand("lcshowosdloggers", ZUR_CMD_FN(&lcshowosdloggers), "");
}
