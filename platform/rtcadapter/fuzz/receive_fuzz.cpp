// Fuzz target: one text frame from the RTC signalling server, through the
// transport's receive handler (RtcTpReceiveText) as a WebSocket text message
// reaches it: the header peek, the message name, the dispatcher of its
// class, the body decoder of its record, the transactions, the SDP merge and
// the up-call. The bench (rtcadaptertest/receive_bench.h) holds what the
// server's messages name: a registration waiting for its answer, two
// connected conference calls (with and without transactions) and the
// conference transports "tp-pub" (an offer waiting for its answer) and
// "tp-sub". Each input starts from that state again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "rtcadaptertest/receive_bench.h"
#include "zurtest/task_stack.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!rtcadaptertest::ReceiveBenchUp()) std::abort();
  return 0;
}

// The task that parses the input in the program: the WebSocket client's
// thread hands the frames over (a std::thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rtcadaptertest::ReceiveBenchReset();
  rtcadaptertest::ReceiveBenchText(reinterpret_cast<const char*>(data), size);
  return 0;
}
