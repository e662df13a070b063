// The client's handshake parsers: a fresh client connection that has sent
// its ClientHello reads the input as the server's stream (ServerHello,
// Certificate, ServerKeyExchange, ServerHelloDone, change-cipher-spec,
// Finished, application data), in the configuration the first byte picks
// (hs_fuzz_setup.h).

#include <cstddef>
#include <cstdint>

#include "hs_fuzz_setup.h"
#include "zurtest/task_stack.h"

// No task of the program runs these TLS additions (no component selects
// GMSSL or the QKN suites), so the stack is the 512 KiB default.
MT_FUZZ_TASK_STACK(512 * 1024);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gmtls_hs_fuzz_setup::Run(data, size, false);
  return 0;
}
