// The receive binding's reading of a peer's H.264/H.265 frames: NAL units
// found in an Annex B frame, emulation-prevention bytes removed, and each
// SPS parsed, over a buffer of exactly the input's length.
//
// Input: byte 0 bit 0 picks the codec (0 H.264, 1 H.265); the rest is the
// frame. A parse that succeeds must report the same picture size when it
// is given one more byte of the same SPS (bytes past what the SPS needs do
// not change it).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "binding/zrtmedianet_h26x.h"
#include "common/mnet_os.h"
#include "zurtest/task_stack.h"

// Frames reach the binding on the media layer's delivery threads, which run
// on the default stack.
MT_FUZZ_TASK_STACK(MNET_OS_DEFAULT_STACK);

namespace mnbind_sps_fuzz {

void ParseUnit(const u8* unit, u32 size, bool h265) {
  const u32 header = h265 ? 2 : 1;
  if (size <= header) return;
  const u32 body = size - header;
  auto rbsp = std::make_unique<u8[]>(body);
  const u32 n = h26x_remove_emulation_bytes(unit + header, body, rbsp.get());
  if (n > body) abort();
  // Exactly n bytes, so that a read past them is a read past the heap block.
  auto exact = std::make_unique<u8[]>(n == 0 ? 1 : n);
  if (n > 0) memcpy(exact.get(), rbsp.get(), n);
  h26x_sps_info_t info{};
  const bool ok = h265 ? h265_parse_sps_info(exact.get(), n, &info) : h264_parse_sps_info(exact.get(), n, &info);
  if (ok && n > 0) {
    h26x_sps_info_t shorter{};
    const bool ok_short =
        h265 ? h265_parse_sps_info(exact.get(), n - 1, &shorter) : h264_parse_sps_info(exact.get(), n - 1, &shorter);
    if (ok_short && (shorter.width != info.width || shorter.height != info.height)) abort();
  }
  mnet_frame_t frame{};
  (void)(h265 ? h265_parse_sps(&frame, exact.get(), n) : h264_parse_sps(&frame, exact.get(), n));
}

}  // namespace mnbind_sps_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 65536) return 0;
  const bool h265 = (data[0] & 1) != 0;
  const u32 len = static_cast<u32>(size - 1);
  auto frame = std::make_unique<u8[]>(len == 0 ? 1 : len);
  if (len > 0) memcpy(frame.get(), data + 1, len);
  // The whole input as one SPS body, as a caller handing a unit would.
  mnbind_sps_fuzz::ParseUnit(frame.get(), len, h265);
  // Then unit by unit through the finder, as the frame callbacks step.
  const u8* p = frame.get();
  u32 n = len;
  for (int guard = 0; guard < 100000; ++guard) {
    u32 start = 0, unit = 0;
    const s32 r = h26x_find_nal(p, n, &start, &unit);
    if (r < 0) break;
    if (start > n || unit > n - start) abort();
    const u32 type = h265 ? (p[start] >> 1) & 0x3F : p[start] & 0x1F;
    if ((h265 && type == 33) || (!h265 && (type == 7 || type == 15))) mnbind_sps_fuzz::ParseUnit(p + start, unit, h265);
    if (r == 1) break;
    p += start + unit;
    n -= start + unit;
  }
  return 0;
}
