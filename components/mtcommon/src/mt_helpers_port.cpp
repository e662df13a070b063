// Random pick of a free H.323 calling port.

#include "mtblock/mtblock.h"
#include "mtcommon/mthelpers.h"
#include "mtutils/mtutils.h"
#include "zur/log.h"

namespace {
constexpr uint32_t kMaxExtraTries = 20;  // at most 21 ports are tried
}

uint16_t MtGetH323CallingPortFromRange(uint16_t low, uint16_t high) {
  // A range needs two ports for the random pick (it never repeats its
  // previous result); one port is taken as it is, a reversed range has none.
  if (high == low) return low;
  if (high < low) return 0;
  const uint32_t size = static_cast<uint32_t>(high) - low + 1;
  uint32_t tries = 0;
  uint16_t port = low;
  for (;;) {
    port = static_cast<uint16_t>(low + mtGetRandomIndex(size));
    ++tries;
    // Taken when its TCP port and the UDP port below it are both free.
    const bool free = mtCheckTcpPortUsed(port, 1) == 0 && mtCheckUdpPortUsed(static_cast<uint16_t>(port - 1), 1) == 0;
    if (free || tries > kMaxExtraTries) break;
  }
  ZurPrintf(1, 0, "[MtGetH323CallingPortFromRange] times=%d, port=%d", static_cast<int>(tries), static_cast<int>(port));
  return port;
}
