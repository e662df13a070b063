// The server's time text (the utc field of its time answer) as the client
// application converts it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "talk/libjingle/libjingleApp.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the XMPP client's
// application "CLibJingleApp" (the smallest of the client's threads).
MT_FUZZ_TASK_STACK(4194304);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  const int64_t seconds = JingleParseServerTime(text.data());
  if (seconds < 0) __builtin_trap();
  if (seconds != 0) {
    // Only a text of the form YYYYMMDDTHH:MM:SS converts.
    if (strnlen(text.data(), 17) < 17 || text[8] != 'T' || text[11] != ':' || text[14] != ':') __builtin_trap();
  }
  return 0;
}
