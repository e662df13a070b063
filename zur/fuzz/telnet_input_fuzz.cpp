// A telnet client's bytes to the debug shell before it has logged in: option
// negotiation (IAC sequences), line editing and the user name and password
// lines. No account is configured, so no line ever runs as a command.

#include <cstddef>
#include <cstdint>

#include "shell_internal.h"
#include "zurtest/quiet_output.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The option handling reports stray sequences on the console.
  zurtest::SendStandardOutputAway();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)zurshell::FeedClientBytes(data, size);
  return 0;
}
