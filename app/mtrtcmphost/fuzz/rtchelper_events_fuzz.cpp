// The bridge's event messages as the facade reads them: any bytes of an
// EV_MTMSG content from the bridge's node, decoded strictly and checked.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mtabstractinstance/mtapps.h"
#include "mtmsg/mtmsg.h"
#include "rtchelper_events.h"
#include "zurtest/task_stack.h"

// The task that reads the bridge's messages: the application OrbRtc.
MT_FUZZ_TASK_STACK(MtAppRow(kOrbRtcApp).stackSize);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMtMsgMaxLen) return 0;
  CMtMsg msg;
  if (!msg.Decode(data, static_cast<uint16_t>(size))) return 0;
  std::string why;
  (void)mtrtcmphost::DecodeRtcUiEvent(msg, &why);
  return 0;
}
