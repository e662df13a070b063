// The RTCP compound-packet parser over one received datagram, walked the
// way the RTCP receiver walks it, with the items fed into a datagram's
// receive record; and the header-only packet iterator over the same bytes.
//
// Input: byte 0 bit 0 sets standard mode (off: RSQ requests are converted
// in place), bit 1 refuses reduced-size packets. The rest is the datagram,
// in a writable buffer of its own exact length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/mnet_os.h"
#include "modules/rtp_rtcp/source/rtcp_receiver_help.h"
#include "modules/rtp_rtcp/source/rtcp_utility.h"
#include "zurtest/task_stack.h"

// The module's RTCP intake runs on a library task with the default stack.
MT_FUZZ_TASK_STACK(MNET_OS_DEFAULT_STACK);

namespace rtcpfmt_parser_fuzz {

void Check(bool condition) {
  if (!condition) abort();
}

}  // namespace rtcpfmt_parser_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace webrtc;
  using namespace webrtc::RTCPUtility;
  using rtcpfmt_parser_fuzz::Check;
  if (size == 0 || size > 65536) return 0;
  const bool standard_mode = (data[0] & 1) != 0;
  const bool reduced_size = (data[0] & 2) == 0;
  const size_t length = size - 1;
  auto packet = std::make_unique<uint8_t[]>(length == 0 ? 1 : length);
  if (length > 0) std::memcpy(packet.get(), data + 1, length);

  RTCPPacketIterator headers(packet.get(), length);
  size_t walked = 0;
  for (RTCPCommonHeader* h = headers.Begin(); h != nullptr; h = headers.Iterate()) {
    walked += h->LengthInOctets;
    Check(walked <= length);
  }

  RTCPParser parser(length == 0 ? nullptr : packet.get(), length, reduced_size, standard_mode);
  if (!parser.IsValid()) {
    Check(parser.Begin() == kRtcpNotValidCode);
    return 0;
  }
  RTCPHelp::RTCPPacketInformation info;
  // Every reported item moves the read position on by at least 4 bytes.
  const size_t max_items = length / 4 + 2;
  size_t items = 0;
  for (RTCPPacketType type = parser.Begin(); type != kRtcpNotValidCode; type = parser.Iterate()) {
    Check(++items <= max_items);
    Check(parser.LengthLeft() >= 0 && static_cast<size_t>(parser.LengthLeft()) <= length);
    const RTCPPacket& p = parser.Packet();
    switch (type) {
      case kRtcpSrCode:
        Check(static_cast<size_t>(p.SR.NumberOfReportBlocks) * 24 + 28 <= length);
        break;
      case kRtcpRrCode:
        Check(static_cast<size_t>(p.RR.NumberOfReportBlocks) * 24 + 8 <= length);
        break;
      case kRtcpSdesChunkCode:
        Check(std::strlen(p.CName.CName) < RTCP_CNAME_SIZE);
        break;
      case kRtcpNackItemCode:
        info.AddNACKPacket(p.NACKItem.PacketID);
        for (int i = 0; i < 16; ++i) {
          if ((p.NACKItem.BitMask >> i) & 1) info.AddNACKPacket(static_cast<uint16_t>(p.NACKItem.PacketID + i + 1));
        }
        break;
      case kRtcpPsfbRpsiCode:
        Check(p.RPSI.NumberOfValidBits <= kRtcpRpsiMaxBitString * 8);
        break;
      case kRtcpPsfbRembItemCode:
        Check(static_cast<size_t>(p.REMBItem.NumberOfSSRCs) * 4 + 20 <= length);
        break;
      case kRtcpAppItemCode:
        Check(p.APPItem.Size <= kRtcpAppDataItemSize);
        info.AddApplicationData(p.APPItem.Data, p.APPItem.Size);
        break;
      case kRtcpXrVoipMetricCode: {
        VoipMetricRecord metric;
        metric.lossRate = p.XRVOIPMetricItem.lossRate;
        metric.JBabsMax = p.XRVOIPMetricItem.JBabsMax;
        info.AddVoIPMetric(metric);
        break;
      }
      default:
        break;
    }
  }
  Check(info.nackSequenceNumbers.size() <= RTCPHelp::kMaxNackSetSize);
  return 0;
}
