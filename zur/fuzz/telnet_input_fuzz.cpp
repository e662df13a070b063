// A telnet client's bytes to the debug shell before it has logged in: option
// negotiation (IAC sequences), line editing and the user name and password
// lines. No account is configured, so no line ever runs as a command.

#include <cstddef>
#include <cstdint>

#include "shell_internal.h"
#include "zurtest/quiet_output.h"
#include "zurtest/task_stack.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The option handling reports stray sequences on the console.
  zurtest::SendStandardOutputAway();
  return 0;
}

// The task that parses the input in the program: the telnet task.
MT_FUZZ_TASK_STACK(2097152);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)zurshell::FeedClientBytes(data, size);
  return 0;
}
