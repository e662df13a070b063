// Fuzz target: one text frame from a terminal, through the registrar's
// server connection handler (CRtcServer::onTextData): the header peek, the
// message name, who may send it on which connection, the registration,
// call, conference and without-call dispatchers, the take-up of digest and
// token answers, and the up-call. Each input goes once to a connection that
// carries a registered terminal and once to one without a transport, each
// time from the bench's fresh state (rtcadaptertest/registrar_bench.h).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "rtcadaptertest/registrar_bench.h"
#include "zurtest/task_stack.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!rtcadaptertest::RegistrarBenchUp()) std::abort();
  return 0;
}

// The task that parses the input in the program: the WebSocket server's
// thread hands the frames over (a std::thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const bool registered : {true, false}) {
    rtcadaptertest::RegistrarBenchReset();
    rtcadaptertest::RegistrarBenchText(reinterpret_cast<const char*>(data), size, registered);
  }
  return 0;
}
