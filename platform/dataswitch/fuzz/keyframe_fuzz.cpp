// Key-frame detection on an RTP packet of a video source: the first input
// byte picks the payload type (the codecs the test knows, and one it does
// not), the rest is the packet, handed over in place. The key-frame gate of
// a fix-ssrc destination runs on the same packet.

#include <cstddef>
#include <cstdint>

#include "ds_internal.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the data switch's task
// (ds_instance.cpp).
MT_FUZZ_TASK_STACK(0x100000);

namespace {

constexpr uint8_t kDsFuzzPts[] = {31, 33, 34, 97, 105, 106, 108, 100};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dsLogMask = 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65537) return 0;
  const uint8_t pt = kDsFuzzPts[data[0] % sizeof(kDsFuzzPts)];
  const uint8_t* pkt = data + 1;
  const uint32_t len = static_cast<uint32_t>(size - 1);
  IsKeyFrame(pt, len ? pkt : nullptr, len);

  TDSPktInfo info{};
  info.data = const_cast<uint8_t*>(pkt);  // read only
  info.len = len;
  if (len >= 12 && ParseRtpHdr(&info)) {
    info.pt = pt;
    TDSRule rule{};
    TDSBindRtpDstInfo di{};
    rule.dstInfo = &di;
    dsKeyFrameGate(&rule, &info);
    dsKeyFrameGate(&rule, &info);
  }
  return 0;
}
