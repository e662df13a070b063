// The NMS's byte stream as the adapter's receive callback gets it: any bytes,
// cut into reads, through the frame reassembly and the parse of each text.
// Input: byte 0 gives the number of cuts (low 3 bits), the next bytes the
// size of each read before the last (one byte each); the rest is the stream.
// After the reads the peer closes. The platform runs without the adapter's
// and the agent's applications: their posts fail.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "adp/agentadp_ins.h"
#include "mtlogtest/fuzz_platform.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the adapter's receive task
// "tRcvTcpDataTask" (adp/tcp_socket.cpp).
MT_FUZZ_TASK_STACK(0x80000);

namespace {
constexpr uint32_t kFramesFuzzSock = 5;
constexpr uint32_t kFramesFuzzSession = 1;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  mtlogtest::FuzzPlatformUpQuietly();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CAgentAdpIns::ResetReassembly();
  if (size == 0) return 0;
  const size_t cuts = data[0] & 7u;
  size_t pos = 1;
  std::vector<size_t> reads;
  for (size_t i = 0; i < cuts && pos < size; ++i) reads.push_back(data[pos++]);
  std::vector<uint8_t> stream(data + pos, data + size);
  size_t at = 0;
  for (size_t n : reads) {
    if (n > stream.size() - at) n = stream.size() - at;
    if (n == 0) continue;
    CAgentAdpIns::CBDataCallBack(kFramesFuzzSock, kFramesFuzzSession, stream.data() + at, static_cast<int32_t>(n));
    at += n;
  }
  if (at < stream.size()) {
    CAgentAdpIns::CBDataCallBack(kFramesFuzzSock, kFramesFuzzSession, stream.data() + at,
                                 static_cast<int32_t>(stream.size() - at));
  }
  CAgentAdpIns::CBDataCallBack(kFramesFuzzSock, kFramesFuzzSession, nullptr, 0);
  return 0;
}
