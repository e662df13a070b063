// Payload type table and the small header helpers of the legacy packet forms.

#include "source/media/zrt_impl/zrt_frame.h"

#include <cstring>

namespace zrt {

BOOL32 zrt_is_video_type(u8 type) {
  switch (type) {
    case ZRT_PT_H261:
    case ZRT_PT_VIDEO33:
    case ZRT_PT_H263:
    case ZRT_PT_MP4:
    case ZRT_PT_H263PLUS:
    case ZRT_PT_H264:
      return 1;
    default:
      return 0;
  }
}

BOOL32 zrt_is_send_type(u8 type) {
  switch (type) {
    case ZRT_PT_PCMU:
    case ZRT_PT_G7231:
    case ZRT_PT_AUDIO5:
    case ZRT_PT_PCMA:
    case ZRT_PT_G722:
    case ZRT_PT_G728:
    case ZRT_PT_G729:
    case ZRT_PT_MP3:
    case ZRT_PT_G7221C:
    case ZRT_PT_AUDIO99:
    case ZRT_PT_DATA:
    case ZRT_PT_AUDIO102:
    case ZRT_PT_AUDIO103:
      return 1;
    default:
      return zrt_is_video_type(type);
  }
}

BOOL32 ParseH263PlusHeader(u16 header, TH263PlusHeader* out) {
  if (out == nullptr) return 0;
  out->m_byRR = static_cast<u8>((header >> 11) & 0x1Fu);
  out->m_byP = static_cast<u8>((header >> 10) & 1u);
  out->m_byV = static_cast<u8>((header >> 9) & 1u);
  out->m_byPLEN = static_cast<u8>((header >> 3) & 0x3Fu);
  out->m_byPEBIT = static_cast<u8>(header & 7u);
  return out->m_byRR == 0 ? 1 : 0;
}

BOOL32 zrt_has_start_code(const u8* bytes, u32 length) {
  return bytes != nullptr && length >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 &&
                 bytes[3] == 1
             ? 1
             : 0;
}

s32 TrimTrailingZeros(const u8* bytes, s32 length) {
  if (bytes == nullptr || length <= 0) return 0;
  while (length > 0 && bytes[length - 1] == 0) --length;
  return length;
}

void zrt_build_ex_header(u8 out[ZRT_EX_HEADER_LEN], const TZrtExHeader* header) {
  out[0] = header->m_byPackNum;
  out[1] = header->m_byPackIdx;
  out[2] = header->m_byMode;
  out[3] = header->m_byFrameRate;
  out[4] = static_cast<u8>(header->m_dwFrameCount >> 24);
  out[5] = static_cast<u8>(header->m_dwFrameCount >> 16);
  out[6] = static_cast<u8>(header->m_dwFrameCount >> 8);
  out[7] = static_cast<u8>(header->m_dwFrameCount);
  out[8] = static_cast<u8>(header->m_wWidth >> 8);
  out[9] = static_cast<u8>(header->m_wWidth);
  out[10] = static_cast<u8>(header->m_wHeight >> 8);
  out[11] = static_cast<u8>(header->m_wHeight);
}

}  // namespace zrt
