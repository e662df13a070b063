// What the loopback client makes of a server's response head before the
// library reads the body. The first input byte: bit 0 the server has ended
// its side; the second picks an earlier point at which the same bytes were
// framed once already.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mtxmlrpc/loopback_client.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the caller's application
// task (the smallest row of mtabstractinstance/mtapps.h).
MT_FUZZ_TASK_STACK(204800);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool eof = (data[0] & 1) != 0;
  const std::string received(reinterpret_cast<const char*>(data + 2), size - 2);
  const size_t split = received.empty() ? 0 : (data[1] * received.size()) / 255;

  using mtxmlrpc::TResponseFrame;
  const TResponseFrame whole = mtxmlrpc::FrameResponseHead(received, eof);
  if (whole.kind == TResponseFrame::kResponse) {
    // The head lies within what was read and announces a body.
    if (whole.headLen == 0 || whole.headLen > received.size() || whole.bodyLen == 0) abort();
    if (whole.bodyLen > 999999999u) abort();
  }
  // A head complete in fewer bytes is the same head with more behind it.
  const TResponseFrame early = mtxmlrpc::FrameResponseHead(received.substr(0, split), false);
  if (early.kind == TResponseFrame::kResponse &&
      (whole.kind != TResponseFrame::kResponse || whole.headLen != early.headLen || whole.bodyLen != early.bodyLen)) {
    abort();
  }
  return 0;
}
