// The bytes a peer sends on a transport channel: read as frames, in pieces
// cut where the input's first byte says; the payload never exceeds the input
// and each acknowledgement at most one window.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "talk/p2p/channel_frames.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the XMPP client's
// application "CLibJingleApp" (the smallest of the client's threads).
MT_FUZZ_TASK_STACK(4194304);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = static_cast<size_t>(data[0]) + 1;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  size_t left = size - 1;
  cricket::FrameReader reader;
  std::string payload;
  uint64_t acked = 0;
  cricket::FrameReader::Result r = cricket::FrameReader::kMore;
  while (left > 0) {
    const size_t n = left < piece ? left : piece;
    r = reader.Feed(bytes, n, &payload, &acked);
    bytes += n;
    left -= n;
  }
  if (payload.size() > size || acked > (size / 7 + 1) * cricket::kFrameWindow) std::abort();
  if (r != cricket::FrameReader::kMore && reader.Feed("\0\0\1x", 4, &payload, &acked) != r) std::abort();
  return 0;
}
