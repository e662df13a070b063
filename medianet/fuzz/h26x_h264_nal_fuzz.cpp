// The H.264 NAL unit parser over an encoded frame as the video
// sender hands it over on its send task: every unit it reports must lie
// inside the frame, the units must cover the frame exactly, and the types
// must be the ones the parser admits. The frame lies in a buffer of its own
// exact length; a parser is reused across inputs as the video sender does.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/mnet_os.h"
#include "modules/rtp_rtcp/source/H264/h264_information.h"
#include "zurtest/task_stack.h"

// The send task runs with the default thread stack.
MT_FUZZ_TASK_STACK(MNET_OS_DEFAULT_STACK);

namespace h26x_h264_nal_fuzz {

webrtc::H264InformationParser& Parser() {
  static webrtc::H264InformationParser parser(false);
  return parser;
}

}  // namespace h26x_h264_nal_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  auto frame = std::make_unique<uint8_t[]>(size ? size : 1);
  if (size) std::memcpy(frame.get(), data, size);
  auto& parser = h26x_h264_nal_fuzz::Parser();
  parser.Clear();
  const webrtc::H264Info* info = nullptr;
  const int32_t r = parser.ParseFrame(frame.get(), static_cast<uint32_t>(size), &info);
  if (r != 0) {
    if (r != -1) abort();
    return 0;
  }
  if (info == nullptr || info->numNALUs == 0 || info->numNALUs > info->capacity) abort();
  uint64_t at = 0;
  for (uint16_t i = 0; i < info->numNALUs; ++i) {
    const uint32_t sc = info->startCodeLength[i];
    const uint32_t n = info->payloadSize[i];
    if (sc < 3 || n == 0 || at + sc + n > size) abort();
    if (frame[at + sc - 1] != 1 || frame[at + sc - 2] != 0 || frame[at + sc - 3] != 0) abort();
    const uint8_t h = frame[at + sc];
    if (info->naluType[i] != (h & 0x1F) || info->naluType[i] == 0 || info->nriBits[i] != (h & 0x60)) abort();
    at += sc + n;
  }
  if (at != size) abort();
  // The SVC reader of the last unit stays inside it.
  webrtc::H264Info* table = const_cast<webrtc::H264Info*>(info);
  const uint16_t count = table->numNALUs;
  table->numNALUs = static_cast<uint16_t>(count - 1);
  (void)parser.ParseSVCNALUHeader();
  table->numNALUs = count;
  return 0;
}
