// The codec header readers over a peer's payload: the H.263 picture header,
// the H.261 source format, the H.264 slice type and the three legacy FEC
// headers, each given a buffer of exactly the data's length.
//
// Input: byte 0 is the source format the H.263 record carries from the
// picture before, byte 1 the number of bytes to drop from the data's end
// before the readers run it a second time (a cut-short header); then the
// data.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "common/mnet_os.h"
#include "source/common/mnet_bits.h"
#include "source/common/mnet_codec_header.h"
#include "zurtest/task_stack.h"

// The core's receive tasks run the legacy receiver, on the default stack.
MT_FUZZ_TASK_STACK(MNET_OS_DEFAULT_STACK);

namespace srccommon_codec_header_fuzz {

void RunReaders(const u8* bytes, s32 length, u8 prior_format) {
  h263_pic_info_t info{};
  info.source_format = prior_format;
  info.width = 64;
  info.height = 48;
  if (Stdh263_GetH263PicInfo(bytes, length, &info)) {
    // sizes come from the table, the custom format's 9-bit fields, or the record
    if (info.width < 0 || info.width > 2048 || info.height < 0 || info.height > 2044) abort();
    if (info.pic_coding_type > 7) abort();
  }
  u16 width = 0, height = 0;
  if (h261_get_pic_size(bytes, length, &width, &height)) {
    if (!((width == 352 && height == 288) || (width == 176 && height == 144))) abort();
  }
  bitreader_t r;
  bitreader_init(&r, bytes, length);
  u16 slice[2];
  if (h264_read_slice_type(&r, slice) != 0) abort();
  if (bitreader_bits_used(&r) > length * 8) abort();
  legacy_fec_header_t fec;
  if (legacy_parse_fec_header(&fec, bytes, length) != (length >= LEGACY_FEC_HEADER_LEN)) abort();
  legacy_fec_unit_header_t unit;
  if (legacy_parse_fec_unit_header(&unit, bytes, length) != (length >= LEGACY_FEC_UNIT_HEADER_LEN)) abort();
  legacy_fec_frame_header_t frame;
  if (legacy_parse_fec_frame_header(&frame, bytes, length) != (length >= LEGACY_FEC_FRAME_HEADER_LEN)) abort();
}

}  // namespace srccommon_codec_header_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 65536) return 0;
  const u8 prior_format = data[0];
  const size_t length = size - 2;
  auto bytes = std::make_unique<u8[]>(length == 0 ? 1 : length);
  for (size_t i = 0; i < length; ++i) bytes[i] = data[2 + i];
  srccommon_codec_header_fuzz::RunReaders(bytes.get(), static_cast<s32>(length), prior_format);
  const size_t cut = data[1] < length ? data[1] : length;
  if (cut > 0) {
    // the same header cut short, in a buffer of its own shorter length
    auto shorter = std::make_unique<u8[]>(length - cut == 0 ? 1 : length - cut);
    for (size_t i = 0; i < length - cut; ++i) shorter[i] = bytes[i];
    srccommon_codec_header_fuzz::RunReaders(shorter.get(), static_cast<s32>(length - cut), prior_format);
  }
  return 0;
}
