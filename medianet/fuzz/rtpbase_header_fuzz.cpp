// The RTP header reader of the receive path: the header parser with the
// stream's extension map over one received packet, then the packet CRC
// check at the position the parser recorded.
//
// Input: byte 0 chooses the map (bit 0: the "legacy" two-byte ids 99 to
// 104; bit 1: one-byte transmission time offset 3, absolute send time 5
// and audio level 1; bit 2: the checksum also under id 200; neither bit 0
// nor 1: no map). The rest is the packet, in a buffer of its own exact
// length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/mnet_os.h"
#include "modules/rtp_rtcp/source/csum_extension_writer.h"
#include "modules/rtp_rtcp/source/rtp_header_extension.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "zurtest/task_stack.h"

// The packetizer's receive task, which runs the header reader, has the
// library's default thread stack.
MT_FUZZ_TASK_STACK(MNET_OS_DEFAULT_STACK);

namespace rtpbase_header_fuzz {

void Check(bool condition) {
  if (!condition) abort();
}

}  // namespace rtpbase_header_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace webrtc;
  using rtpbase_header_fuzz::Check;
  if (size == 0 || size > 65536) return 0;
  const uint8_t mode = data[0];
  const size_t length = size - 1;
  auto packet = std::make_unique<uint8_t[]>(length == 0 ? 1 : length);
  if (length > 0) std::memcpy(packet.get(), data + 1, length);

  RtpExtensionMap map;
  if ((mode & 1) != 0) {
    map.Register(kRtpExtensionRed, kRtpLegacyIdRed);
    map.Register(kRtpExtensionRtx, kRtpLegacyIdRtx);
    map.Register(kRtpExtensionRtcp, kRtpLegacyIdRtcp);
    map.Register(kRtpExtensionCsum, kRtpLegacyIdCsum);
    map.Register(kRtpExtensionKeyframe, kRtpLegacyIdKeyframe);
    map.Register(kRtpExtensionAudioLevel, kRtpLegacyIdAudioLevel);
  }
  if ((mode & 2) != 0) {
    map.Register(kRtpExtensionTransmissionTimeOffset, 3);
    map.Register(kRtpExtensionAbsoluteSendTime, 5);
    map.Register(kRtpExtensionAudioLevel, 1);
  }
  if ((mode & 4) != 0) map.Register(kRtpExtensionCsum, 200);
  const RtpExtensionMap* used = (mode & 3) != 0 ? &map : nullptr;

  RtpHeaderParser parser(length == 0 ? nullptr : packet.get(), length, 1);
  (void)parser.IsRtcp();
  RtpHeader header;
  if (!parser.Parse(&header, used)) return 0;

  Check(header.headerLength <= length);
  Check(header.numCsrcs <= kRtpCsrcSize);
  const RtpHeaderExtension& ext = header.extension;
  Check(ext.red.data.size() == ext.red.blockLength);
  Check(!ext.rtcp.present || ext.rtcp.data.size() == ext.rtcp.length);
  if (ext.csum.pktCsumPresent) {
    Check(static_cast<size_t>(ext.csum.pktCsumOffset) + 2 <= header.headerLength);
    CsumExtensionWriter check(packet.get(), 12);
    check.SetPacketCsumOffset(ext.csum.pktCsumOffset);
    (void)check.UpdatePacketCsum(packet.get(), length);
  }
  if (static_cast<size_t>(header.headerLength) + header.paddingLength <= length) {
    const uint8_t* payload = GetPayloadData(header, packet.get());
    const uint16_t payload_length = GetPayloadLength(header, static_cast<uint16_t>(length));
    unsigned sum = 0;
    for (uint16_t i = 0; i < payload_length; ++i) sum += payload[i];
    (void)sum;
  }
  RtpHeader copy = header;
  Check(copy.extension.red.data == ext.red.data);
  return 0;
}
