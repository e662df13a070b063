// The server's handshake parsers: a fresh server connection reads the input
// as the client's stream (ClientHello, ClientKeyExchange, change-cipher-spec,
// Finished, application data) and answers with its own flight, in the
// configuration the first byte picks (hs_fuzz_setup.h).

#include <cstddef>
#include <cstdint>

#include "hs_fuzz_setup.h"
#include "zurtest/task_stack.h"

// No task of the program runs these TLS additions (no component selects
// GMSSL or the QKN suites), so the stack is the 512 KiB default.
MT_FUZZ_TASK_STACK(512 * 1024);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gmtls_hs_fuzz_setup::Run(data, size, true);
  return 0;
}
