// A logged-in telnet client's command line as the shell splits it into the
// command name and its arguments, and the name's look-up in the command
// tables (nothing is run).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell_internal.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the telnet task.
MT_FUZZ_TASK_STACK(2097152);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The shell hands over at most 511 characters, up to the first zero byte.
  std::string line(reinterpret_cast<const char*>(data), size < zurshell::kLineMax ? size : zurshell::kLineMax - 1);
  line.resize(std::strlen(line.c_str()));
  zurshell::ParsedLine parsed;
  if (!zurshell::ParseLine(line.c_str(), &parsed)) return 0;
  if (parsed.argc < 0 || parsed.argc > static_cast<int>(zurshell::kMaxArgs)) abort();
  volatile size_t sink = std::strlen(parsed.name);
  for (int i = 0; i < parsed.argc; ++i) {
    if (!parsed.is_text[i]) continue;
    // A text argument points into the parsed copy of the line.
    const char* text = reinterpret_cast<const char*>(parsed.values[i]);
    if (text < parsed.buf || text >= parsed.buf + sizeof parsed.buf) abort();
    sink = sink + std::strlen(text);
  }
  (void)zurshell::FindCommand(parsed.name);
  (void)sink;
  return 0;
}
