// Bytes a caller hands to the packet-type test and the RTCP SDES note writer:
// the type check reads the RTP header, the note writer walks the compound by
// its length words and writes into the SDES items it finds. Both work on a
// copy of exactly the input's size, so a read or write past it faults.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ds_internal.h"
#include "zurtest/task_stack.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dsLogMask = 0;
  return 0;
}

// The task that parses the input in the program: the data switch's task
// (ds_instance.cpp).
MT_FUZZ_TASK_STACK(0x100000);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  std::vector<uint8_t> copy(data, data + size);
  const uint32_t type = dsGetPacketType(copy.data(), static_cast<uint32_t>(size));
  if (type != 0 && type != 3 && type != 4) __builtin_trap();
  dsSetRtcpSdesNote(copy.data(), static_cast<uint32_t>(size), 0x11223344u, 0x5566);
  return 0;
}
