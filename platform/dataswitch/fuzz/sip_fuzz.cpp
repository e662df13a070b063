// A datagram of a SIP-mode group: the switch's own header (first byte 001,
// type, confId, userId) and the walk of its elements up to the identity
// element with its e164 and call-id items; then the send side's rebuild of
// that identity item for a modification endpoint of each kind (no socket, so
// nothing leaves). Handed over in place, so a read past the input faults.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <arpa/inet.h>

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
  TDSPktInfo pkt{};
  pkt.data = const_cast<uint8_t*>(data);  // read only
  pkt.len = static_cast<uint32_t>(size);
  if (dsParseSipPacket(&pkt)) {
    if (strnlen(pkt.e164, sizeof(pkt.e164)) > 63 || strnlen(pkt.callId, sizeof(pkt.callId)) > 63) __builtin_trap();
    if (pkt.identityOffset != 0 && pkt.identityOffset >= pkt.len) __builtin_trap();
    for (uint16_t action : {DS_SIP_BY_E164_CALLID, DS_SIP_BY_CONF_USER}) {
      TDSSipRule rule{};
      rule.sendSock = -1;
      rule.dstCopy.action = DS_SIP_BY_ADDR;
      auto* to = reinterpret_cast<sockaddr_in*>(&rule.dstCopy.addr);
      to->sin_family = AF_INET;
      to->sin_port = htons(9);
      to->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      rule.dst = &rule.dstCopy;
      rule.mod.action = action;
      std::strcpy(rule.mod.e164, "10001");
      std::strcpy(rule.mod.callId, "call-1");
      SendSipPacket(-1, &rule, &pkt);
    }
  }
  return 0;
}
