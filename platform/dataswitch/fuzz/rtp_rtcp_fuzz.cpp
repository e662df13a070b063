// A datagram as a receive group reads it: the RTP/RTCP test of the first two
// bytes, the RTP header with its CSRCs and extension, the extension elements
// (profile 0x1000), the RTCP compound walk, and the key-frame-request filter
// over the walked compound. The parsers only read: the input is handed to
// them in place, so a read past its end faults.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ds_internal.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the data switch's task
// (ds_instance.cpp).
MT_FUZZ_TASK_STACK(0x100000);

namespace {

void dsFuzzKfrCb(void*, const TDSKfrEvt*) {}

void dsFuzzCheck(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dsLogMask = 0;  // the parsers' lines would only slow the run
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const uint32_t len = static_cast<uint32_t>(size);
  uint8_t* bytes = const_cast<uint8_t*>(data);  // read only below

  TDSPktInfo rtp{};
  rtp.data = bytes;
  rtp.len = len;
  rtp.bDecrypted = 1;
  if (ParseRtpHdr(&rtp)) {
    dsFuzzCheck(rtp.hdrLen <= len && rtp.payloadLen == len - rtp.hdrLen);
    dsFuzzCheck(!rtp.bExt || rtp.extOffset + 4 + rtp.extLen <= len);
  }
  dsParsePacketKind(nullptr, &rtp);
  dsFuzzCheck(rtp.epIdOffset == 0 || rtp.epIdOffset + 12 <= len);
  IsKeyFrame(&rtp);

  TDSPktInfo rtcp{};
  rtcp.data = bytes;
  rtcp.len = len;
  rtcp.bRtcp = 1;
  rtcp.bDecrypted = 1;
  dsParsePacketKind(nullptr, &rtcp);
  dsFuzzCheck(rtcp.rtcpCount <= kDsMaxRtcpPkts);
  for (uint32_t i = 0; i < rtcp.rtcpCount; ++i)
    dsFuzzCheck(static_cast<uint32_t>(rtcp.rtcp[i].offset) + rtcp.rtcp[i].size <= len);
  dsIsSingleSr28(&rtcp);
  // The receive side's classification: the first identifier APP, where the
  // send side cuts it.
  if (rtcp.epIdOffset != 0) dsFuzzCheck(dsRtcpIdApp(&rtcp) == bytes + rtcp.epIdOffset - 12);

  TDSPktInfo any{};
  any.data = bytes;
  any.len = len;
  any.bDecrypted = 1;
  if (dsClassifyDatagram(nullptr, &any)) {
    dsFuzzCheck(any.bRtcp || any.hdrLen <= len);
    dsFuzzCheck(any.epIdOffset == 0 || any.epIdOffset + (any.bRtcp ? 8u : 12u) <= len);
  }

  TDSKfrAttr kfr{};
  kfr.pdsKFREvtCB = &dsFuzzKfrCb;
  TDSSrcItem item{};
  item.src.flags = DS_EP_KFR;
  item.src.ptKfrAttr = &kfr;
  dsRunRtcpKfrFilter(nullptr, &item, &rtcp);
  return 0;
}
