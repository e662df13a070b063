// What a loopback XML-RPC connection makes of a client's bytes before the
// library sees them: the request head, the access path, Content-length and
// the body. The first input byte: bit 0 the client has ended its side, bit 1
// the server is guarded by an access path ("/RPC2/fuzz"); the second picks
// an earlier point at which the same bytes were framed once already.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mtxmlrpc/loopback_server.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the loopback servers' tasks
// (std::threads of the data store and the media RPC server).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {

constexpr size_t kMaxBody = 65536;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool eof = (data[0] & 1) != 0;
  const std::string path = (data[0] & 2) != 0 ? mtxmlrpc::AccessPath("fuzz") : std::string();
  const std::string received(reinterpret_cast<const char*>(data + 2), size - 2);
  const size_t split = received.empty() ? 0 : (data[1] * received.size()) / 255;

  using mtxmlrpc::TRequestFrame;
  const TRequestFrame whole = mtxmlrpc::FrameRequest(received, eof, path, kMaxBody);
  if (whole.kind == TRequestFrame::kRequest) {
    // The body lies within what was read and within the limit.
    if (whole.headLen > received.size() || whole.bodyLen > received.size() - whole.headLen) abort();
    if (whole.bodyLen > kMaxBody) abort();
    if (whole.headLen == 0) abort();
  }
  // A request complete in fewer bytes is the same request with more behind it.
  const TRequestFrame early = mtxmlrpc::FrameRequest(received.substr(0, split), false, path, kMaxBody);
  if (early.kind == TRequestFrame::kRequest &&
      (whole.kind != TRequestFrame::kRequest || whole.headLen != early.headLen || whole.bodyLen != early.bodyLen ||
       whole.keepAlive != early.keepAlive)) {
    abort();
  }
  return 0;
}
