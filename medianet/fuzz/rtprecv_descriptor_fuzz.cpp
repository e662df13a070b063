// The video payload header parsers as the video receive path runs them on
// the bytes after the RTP header: every NAL unit and the VP8 data must lie
// inside the payload, and RestorePayload must give the payload back as it
// came.
//
// Input: byte 0 picks the video type (0 none, 1 VP8, 2 H.264, 3 the H.264
// variant, 4 H.265, by its value modulo 5); the rest is the payload, held
// in a buffer of its own exact length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "modules/rtp_rtcp/source/rtp_payload_parser.h"
#include "zurtest/task_stack.h"

// The receive task that runs the video receive path.
MT_FUZZ_TASK_STACK(0x80000);

namespace rtprecv_descriptor_fuzz {

const int32_t kTypes[] = {webrtc::kRtpParseNone, webrtc::kRtpParseVp8, webrtc::kRtpParseH264,
                          webrtc::kRtpParseH264Alt, webrtc::kRtpParseH265};

bool Inside(const uint8_t* p, size_t n, const uint8_t* begin, size_t length) {
  return p >= begin && p <= begin + length && n <= static_cast<size_t>(begin + length - p);
}

}  // namespace rtprecv_descriptor_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using rtprecv_descriptor_fuzz::Inside;
  if (size == 0 || size > 65536) return 0;
  const int32_t type = rtprecv_descriptor_fuzz::kTypes[data[0] % 5];
  const size_t length = size - 1;
  auto payload = std::make_unique<uint8_t[]>(length == 0 ? 1 : length);
  std::memcpy(payload.get(), data + 1, length);
  webrtc::RtpPayloadParser parser(0, type, length == 0 ? nullptr : payload.get(), static_cast<uint16_t>(length));
  webrtc::RtpPayload parsed;
  unsigned sum = 0;
  if (parser.Parse(parsed)) {
    if (type == webrtc::kRtpParseVp8) {
      if (!Inside(parsed.data, parsed.dataLength, payload.get(), length)) abort();
      for (uint16_t i = 0; i < parsed.dataLength; ++i) sum += parsed.data[i];
    } else {
      if (parsed.nalCount < 1 || parsed.nalCount > webrtc::kRtpPayloadMaxNalUnits) abort();
      for (int32_t n = 0; n < parsed.nalCount; ++n) {
        if (!Inside(parsed.nalData[n], parsed.nalLength[n], payload.get(), length)) abort();
        for (uint16_t i = 0; i < parsed.nalLength[n]; ++i) sum += parsed.nalData[n][i];
      }
    }
  }
  webrtc::RestorePayload(parser, parsed);
  if (length > 0 && std::memcmp(payload.get(), data + 1, length) != 0) abort();
  return static_cast<int>(sum & 0);
}
