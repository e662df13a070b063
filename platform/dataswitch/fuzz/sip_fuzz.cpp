// A datagram of a SIP-mode group: the switch's own header (first byte 001,
// type, confId, userId) and the walk of its elements up to the identity
// element with its e164 and call-id items. Handed over in place, so a read
// past the input faults.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ds_internal.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dsLogMask = 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  TDSPktInfo pkt{};
  pkt.data = const_cast<uint8_t*>(data);  // read only
  pkt.len = static_cast<uint32_t>(size);
  if (dsParseSipPacket(&pkt)) {
    if (strnlen(pkt.e164, sizeof(pkt.e164)) > 63 || strnlen(pkt.callId, sizeof(pkt.callId)) > 63) __builtin_trap();
    if (pkt.identityOffset != 0 && pkt.identityOffset >= pkt.len) __builtin_trap();
  }
  return 0;
}
