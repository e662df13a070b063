// A datagram of a peer connection's UDP socket through the packet tap's
// reading: its kind, the RTP header and every header extension element.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "rtp_header.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the media engine's network
// thread reads the datagrams (a std::thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rtcf::packets;
  const PacketKind kind = ClassifyPacket(data, size);
  RtpHeader header;
  if (!ReadRtpHeader(data, size, &header)) return 0;
  if (header.headerSize > size || header.extensionOffset + header.extensionSize > size) std::abort();
  (void)kind;
  for (int id = 0; id <= 256; ++id) {
    const uint8_t* value = nullptr;
    size_t length = 0;
    if (!FindRtpHeaderExtension(data, header, id, &value, &length)) continue;
    if (value < data + header.extensionOffset || value + length > data + header.extensionOffset + header.extensionSize) {
      std::abort();
    }
  }
  return 0;
}
