// Command tables, the argument parser and the help commands of the shell.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "shell_internal.h"
#include "zur/log.h"
#include "zur/shell.h"

namespace zurshell {
namespace {

struct CommandEntry {
  char name[kZurCmdNameMax + 1];
  ZurCmdFunc func;
  char usage[kZurCmdUsageMax + 1];
};

struct CommandTable {
  CommandEntry entries[kZurCmdTableSize];
  uint32_t count = 0;
};

// The command semaphore: guards both tables (the inner one is written at
// start-up only, but a shell may already be reading). All three are
// initialised before any code of the program runs (constinit), so that a
// component may register its commands while the program loads, whatever the
// order of the libraries' initialisation.
constinit std::mutex g_cmd_mu;
constinit CommandTable g_inner{};
constinit CommandTable g_user{};

void Append(CommandTable& table, const char* name, ZurCmdFunc func, const char* usage) {
  if (name == nullptr) return;
  std::lock_guard lock(g_cmd_mu);
  if (table.count >= kZurCmdTableSize) return;  // a full table ignores further entries
  CommandEntry& e = table.entries[table.count++];
  std::memset(&e, 0, sizeof e);
  std::strncpy(e.name, name, kZurCmdNameMax);
  e.func = func;
  if (usage != nullptr) std::strncpy(e.usage, usage, kZurCmdUsageMax);
}

bool Find(const CommandTable& table, const char* name, ZurCmdFunc* func) {
  for (uint32_t i = 0; i < table.count; ++i) {
    if (std::strcmp(table.entries[i].name, name) == 0) {
      *func = table.entries[i].func;
      return true;
    }
  }
  return false;
}

void AppendEntries(const CommandTable& table, std::string& out) {
  for (uint32_t i = 0; i < table.count; ++i) {
    out += "Command: ";
    out += table.entries[i].name;
    out += "\nUsage:\n  ";
    out += table.entries[i].usage;
    out += "\n";
  }
}

// Text arguments of the command that runs now on this thread.
thread_local const ParsedLine* t_running = nullptr;

bool IsSeparator(char c) { return c == '\t' || c == '\n' || c == ' ' || c == '(' || c == ')' || c == ','; }

intptr_t WordValue(const char* arg) {
  // The decimal value of the leading digits when it is not 0; 0 for an
  // argument that begins with "0" (so 0x10 gives 0); otherwise the address.
  long long v = std::strtoll(arg, nullptr, 10);
  if (v != 0) return static_cast<intptr_t>(v);
  if (arg[0] == '0') return 0;
  return reinterpret_cast<intptr_t>(arg);
}

}  // namespace

bool ParseLine(const char* line, ParsedLine* out) {
  std::memset(out, 0, sizeof *out);
  std::strncpy(out->buf, line, kLineMax - 1);
  char* buf = out->buf;
  out->name = buf;

  enum Kind { kWord, kText, kChar };
  char* starts[kMaxArgs] = {};
  Kind kinds[kMaxArgs] = {};
  int argc = 0;
  bool in_dq = false;
  bool in_sq = false;
  char* sq_open = nullptr;
  bool invalid = false;

  for (char* p = buf; *p != '\0'; ++p) {
    char c = *p;
    if (IsSeparator(c)) {
      if (!in_dq) *p = '\0';
      continue;
    }
    if (c == '"') {
      *p = '\0';
      in_dq = !in_dq;
      continue;
    }
    if (c == '\'') {
      *p = '\0';
      if (!in_sq) {
        sq_open = p;
      } else if (p - sq_open - 1 > 1) {
        invalid = true;
      }
      in_sq = !in_sq;
      continue;
    }
    if (p != buf && p[-1] == '\0') {
      if (argc == static_cast<int>(kMaxArgs)) break;  // only ten arguments are passed
      starts[argc] = p;
      kinds[argc] = in_dq ? kText : (in_sq ? kChar : kWord);
      ++argc;
    }
  }
  if (in_dq || in_sq || invalid) return false;

  out->argc = argc;
  for (int i = 0; i < argc; ++i) {
    switch (kinds[i]) {
      case kText:
        out->values[i] = reinterpret_cast<intptr_t>(starts[i]);
        out->is_text[i] = true;
        break;
      case kChar:
        out->values[i] = static_cast<intptr_t>(static_cast<signed char>(starts[i][0]));
        break;
      case kWord:
        out->values[i] = WordValue(starts[i]);
        out->is_text[i] = out->values[i] == reinterpret_cast<intptr_t>(starts[i]);
        break;
    }
  }
  return true;
}

bool IsTextArgument(intptr_t value) {
  const ParsedLine* line = t_running;
  if (line == nullptr || value == 0) return false;
  for (int i = 0; i < line->argc; ++i) {
    if (line->is_text[i] && line->values[i] == value) return true;
  }
  return false;
}

CommandInfo FindCommand(const char* name) {
  std::lock_guard lock(g_cmd_mu);
  CommandInfo info{nullptr, false};
  info.found = Find(g_inner, name, &info.func) || Find(g_user, name, &info.func);
  return info;
}

int RunCommand(ZurCmdFunc func, const ParsedLine& line) {
  const ParsedLine* saved = t_running;
  t_running = &line;
  const intptr_t* v = line.values;
  int rc = func(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
  t_running = saved;
  return rc;
}

void PrintHelp(bool whole) {
  ZurPrintf(1, 0, "Zur_Linux Version: %s. ", "ZUR.1.8.0.20170925");
  ZurPrintf(1, 0, "Compile Time: %s  %s\n", "11:07:53", "Jun 13 2022");
  if (whole) {
    ZurPrintVersionLines();
    ZurPrintf(1, 0, "Zur_Linux Whole User Help Menu:\n\n");
  } else {
    ZurPrintf(1, 0, "Zur_Linux Inner Help Menu:\n\n");
  }
  std::string out;
  {
    std::lock_guard lock(g_cmd_mu);
    AppendEntries(g_inner, out);
    if (whole) AppendEntries(g_user, out);
  }
  // Printed in large pieces (cut at line ends), so that a long table does not
  // fill the log queue one line at a time.
  constexpr size_t kChunk = 12000;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t end = pos + kChunk >= out.size() ? out.size() : out.rfind('\n', pos + kChunk) + 1;
    if (end <= pos) end = std::min(out.size(), pos + kChunk);
    ZurPrintf(1, 0, "%.*s", static_cast<int>(end - pos), out.c_str() + pos);
    pos = end;
  }
}

}  // namespace zurshell

void ZurRegCommand(const char* name, ZurCmdFunc func, const char* usage) {
  zurshell::Append(zurshell::g_user, name, func, usage);
}

void ZurRegInnerCommand(const char* name, ZurCmdFunc func, const char* usage) {
  zurshell::Append(zurshell::g_inner, name, func, usage);
}

int ZurRegModuleDll(const char* /*libraryName*/) { return 0; }

void ZurClearCommands() {
  std::lock_guard lock(zurshell::g_cmd_mu);
  zurshell::g_inner.count = 0;
  zurshell::g_user.count = 0;
}

int zurinhelp() {
  zurshell::PrintHelp(false);
  return 0;
}

int zurhelp() {
  zurshell::PrintHelp(true);
  return 0;
}

bool ZurCmdArgIsText(intptr_t value) { return zurshell::IsTextArgument(value); }

int ZurShellRunLine(const char* line, int* result) {
  if (line == nullptr) return 2;
  while (*line != '\0' && !std::isalnum(static_cast<unsigned char>(*line))) ++line;  // as the shell does
  zurshell::ParsedLine parsed;
  if (!zurshell::ParseLine(line, &parsed)) return 2;
  zurshell::CommandInfo info = zurshell::FindCommand(parsed.name);
  if (!info.found || info.func == nullptr) return 1;
  int rc = zurshell::RunCommand(info.func, parsed);
  if (result != nullptr) *result = rc;
  return 0;
}
