// H.264 and H.265 byte-stream reading for the receive binding (see the
// header). The bit reads go through the library's bounded bit reader.

#include "binding/zrtmedianet_h26x.h"

#include "source/common/mnet_bitreader.h"

namespace zrtmedianet_h26x {

// A read position over one RBSP. A read that would need bits at or past the
// end marks the cursor bad and yields 0; the parser checks the mark once it
// has read what it needs.
struct SpsCursor {
  const u8* buf;
  u32 len;
  u64 pos = 0;  // bits
  bool bad = false;

  SpsCursor(const u8* b, u32 l) : buf(b), len(l) {}

  u64 Left() const { return static_cast<u64>(len) * 8 > pos ? static_cast<u64>(len) * 8 - pos : 0; }

  u32 U(u32 n) {
    if (n == 0) return 0;
    if (bad || n > 32 || Left() < n) {
      bad = true;
      return 0;
    }
    const u32 v = h26x_read_bits(buf, len, static_cast<u32>(pos), n);
    pos += n;
    return v;
  }
  void Skip(u64 n) {
    if (bad || Left() < n) {
      bad = true;
      return;
    }
    pos += n;
  }
  u32 Ue() {
    if (bad) return 0;
    s32 used = 0;
    const u32 v = h26x_read_ue(buf, len, static_cast<u32>(pos), &used);
    if (used <= 0) {
      bad = true;
      return 0;
    }
    pos += static_cast<u32>(used);
    return v;
  }
  s32 Se() {
    if (bad) return 0;
    s32 used = 0;
    const s32 v = h26x_read_se(buf, len, static_cast<u32>(pos), &used);
    if (used <= 0) {
      bad = true;
      return 0;
    }
    pos += static_cast<u32>(used);
    return v;
  }
};

// Moves past one scaling_list() of H.264 7.3.2.1.1.1.
void SkipScalingList(SpsCursor* c, u32 entries) {
  s64 last_scale = 8;
  s64 next_scale = 8;
  for (u32 j = 0; j < entries && !c->bad; ++j) {
    if (next_scale != 0) {
      const s64 delta = c->Se();
      next_scale = ((last_scale + delta) % 256 + 256) % 256;
    }
    last_scale = next_scale == 0 ? last_scale : next_scale;
  }
}

u32 H264ProfileClass(u32 profile_idc) {
  switch (profile_idc) {
    case 86:
      return 4;
    case 83:
      return 3;
    case 100:
    case 110:
    case 122:
    case 244:
      return 2;
    default:
      return 1;
  }
}

u32 H265ProfileClass(u32 profile_idc) {
  switch (profile_idc) {
    case 1:
      return 10;
    case 2:
      return 11;
    case 3:
      return 12;
    case 4:
      return 13;
    case 5:
      return 14;
    case 9:
      return 15;
    case 11:
      return 16;
    default:
      return 0;
  }
}

// A num_ref_frames_in_pic_order_cnt_cycle above this is outside H.264's
// range (0..255).
constexpr u32 kMaxPocCycle = 255;

}  // namespace zrtmedianet_h26x

u32 h26x_read_bits(const u8* buf, u32 len, u32 bit_pos, u32 n) {
  if (buf == nullptr || n == 0 || n > 32) return 0;
  if (static_cast<u64>(bit_pos) >= static_cast<u64>(len) * 8) return 0;
  // The reader takes an s32 length: a longer run is read as its first
  // 256 MiB, far beyond any parameter set.
  const s32 l = len > 0x10000000u ? 0x10000000 : static_cast<s32>(len);
  bitreader_t r;
  bitreader_init(&r, buf, l);
  bitreader_skip_bits(&r, static_cast<s32>(bit_pos));
  return bitreader_read_bits(&r, static_cast<s32>(n));
}

u32 h26x_read_ue(const u8* buf, u32 len, u32 bit_pos, s32* bits_used) {
  s32 dummy = 0;
  if (bits_used == nullptr) bits_used = &dummy;
  *bits_used = 0;
  if (buf == nullptr) return 0;
  const u64 end = static_cast<u64>(len) * 8;
  u64 pos = bit_pos;
  u32 zeros = 0;
  while (true) {
    if (pos >= end) return 0;  // the 1 that ends the leading zeros is missing
    if (h26x_read_bits(buf, len, static_cast<u32>(pos), 1) != 0) break;
    ++zeros;
    ++pos;
    if (zeros >= 32) return 0;  // no 32-bit value has such a code
  }
  ++pos;  // the 1
  if (end - pos < zeros) return 0;
  const u32 suffix = zeros == 0 ? 0 : h26x_read_bits(buf, len, static_cast<u32>(pos), zeros);
  *bits_used = static_cast<s32>(2 * zeros + 1);
  return ((1u << zeros) - 1u) + suffix;
}

s32 h26x_read_se(const u8* buf, u32 len, u32 bit_pos, s32* bits_used) {
  const u32 k = h26x_read_ue(buf, len, bit_pos, bits_used);
  if (k & 1u) return static_cast<s32>((k >> 1) + 1);
  return -static_cast<s32>(k >> 1);
}

s32 h26x_find_start_code(const u8* buf, u32 len, u32* next) {
  if (buf == nullptr || next == nullptr) return 0;
  for (u32 i = 2; i < len; ++i) {
    if (buf[i] == 1 && buf[i - 1] == 0 && buf[i - 2] == 0) {
      *next = i + 1;
      return 1;
    }
  }
  return 0;
}

s32 h26x_find_nal(const u8* buf, u32 len, u32* start, u32* size) {
  if (buf == nullptr || start == nullptr || size == nullptr) return -1;
  u32 first = 0;
  if (h26x_find_start_code(buf, len, &first) == 0 || first >= len) return -1;
  *start = first;
  // Two-byte steps meet one of the two zero bytes of every start code.
  for (u32 i = first; i < len; i += 2) {
    if (buf[i] != 0) continue;
    const bool one_behind = i + 1 < len && buf[i + 1] == 1 && buf[i - 1] == 0;
    const bool two_behind = i + 2 < len && buf[i + 1] == 0 && buf[i + 2] == 1;
    if (!one_behind && !two_behind) continue;
    u32 end = i;
    while (end > first && buf[end - 1] == 0) --end;
    *size = end - first;
    return 0;
  }
  *size = len - first;
  return *size > 0 ? 1 : -1;
}

u32 h26x_remove_emulation_bytes(const u8* src, u32 size, u8* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  u32 out = 0;
  u32 i = 0;
  while (i < size) {
    if (i + 2 < size && src[i] == 0 && src[i + 1] == 0 && src[i + 2] == 3) {
      dst[out++] = 0;
      dst[out++] = 0;
      i += 3;
    } else {
      dst[out++] = src[i++];
    }
  }
  return out;
}

bool h264_parse_sps_info(const u8* sps, u32 len, h26x_sps_info_t* info) {
  using namespace zrtmedianet_h26x;
  if (sps == nullptr || info == nullptr) return false;
  SpsCursor c(sps, len);
  const u32 profile_idc = c.U(8);
  c.Skip(8);  // constraint_set flags and reserved bits
  const u32 level_idc = c.U(8);
  (void)c.Ue();  // seq_parameter_set_id
  u32 chroma_format_idc = 1;
  u32 separate_colour_plane = 0;
  switch (profile_idc) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128: {
      chroma_format_idc = c.Ue();
      if (chroma_format_idc == 3) separate_colour_plane = c.U(1);
      (void)c.Ue();  // bit_depth_luma_minus8
      (void)c.Ue();  // bit_depth_chroma_minus8
      c.Skip(1);     // qpprime_y_zero_transform_bypass_flag
      if (c.U(1) != 0) {  // seq_scaling_matrix_present_flag
        const u32 lists = chroma_format_idc != 3 ? 8 : 12;
        for (u32 i = 0; i < lists && !c.bad; ++i) {
          if (c.U(1) != 0) SkipScalingList(&c, i < 6 ? 16 : 64);
        }
      }
      break;
    }
    default:
      break;
  }
  (void)c.Ue();  // log2_max_frame_num_minus4
  const u32 poc_type = c.Ue();
  if (poc_type == 0) {
    (void)c.Ue();  // log2_max_pic_order_cnt_lsb_minus4
  } else if (poc_type == 1) {
    c.Skip(1);     // delta_pic_order_always_zero_flag
    (void)c.Se();  // offset_for_non_ref_pic
    (void)c.Se();  // offset_for_top_to_bottom_field
    const u32 cycle = c.Ue();
    if (cycle > kMaxPocCycle) return false;
    for (u32 i = 0; i < cycle && !c.bad; ++i) (void)c.Se();
  }
  (void)c.Ue();  // max_num_ref_frames
  c.Skip(1);     // gaps_in_frame_num_value_allowed_flag
  const u64 width_mbs = static_cast<u64>(c.Ue()) + 1;
  const u64 height_units = static_cast<u64>(c.Ue()) + 1;
  const u32 frame_mbs_only = c.U(1);
  if (frame_mbs_only == 0) c.Skip(1);  // mb_adaptive_frame_field_flag
  c.Skip(1);                           // direct_8x8_inference_flag
  u64 crop_left = 0, crop_right = 0, crop_top = 0, crop_bottom = 0;
  if (c.U(1) != 0) {
    crop_left = c.Ue();
    crop_right = c.Ue();
    crop_top = c.Ue();
    crop_bottom = c.Ue();
  }
  if (c.bad) return false;

  const u32 chroma_array_type = separate_colour_plane != 0 ? 0 : chroma_format_idc;
  u64 crop_unit_x = 1;
  u64 crop_unit_y = 2 - frame_mbs_only;
  if (chroma_array_type != 0) {
    const u64 sub_width = (chroma_format_idc == 1 || chroma_format_idc == 2) ? 2 : 1;
    const u64 sub_height = chroma_format_idc == 1 ? 2 : 1;
    crop_unit_x = sub_width;
    crop_unit_y = sub_height * (2 - frame_mbs_only);
  }
  info->profile_idc = profile_idc;
  info->level_idc = level_idc;
  info->chroma_format_idc = chroma_format_idc;
  info->width = static_cast<u32>(width_mbs * 16 - crop_unit_x * (crop_left + crop_right));
  info->height =
      static_cast<u32>((2 - frame_mbs_only) * height_units * 16 - crop_unit_y * (crop_top + crop_bottom));
  info->profile_class = H264ProfileClass(profile_idc);
  return true;
}

bool h265_parse_sps_info(const u8* sps, u32 len, h26x_sps_info_t* info) {
  using namespace zrtmedianet_h26x;
  if (sps == nullptr || info == nullptr) return false;
  SpsCursor c(sps, len);
  if (c.U(4) >= 16) return false;  // sps_video_parameter_set_id
  const u32 max_sub_layers_minus1 = c.U(3);
  if (max_sub_layers_minus1 == 7) return false;
  c.Skip(1);  // sps_temporal_id_nesting_flag
  // profile_tier_level(1, sps_max_sub_layers_minus1)
  c.Skip(3);  // general_profile_space, general_tier_flag
  const u32 profile_idc = c.U(5);
  c.Skip(32 + 4 + 44);  // compatibility flags, source and constraint flags, the rest
  const u32 level_idc = c.U(8);
  u32 profile_present[8] = {};
  u32 level_present[8] = {};
  for (u32 i = 0; i < max_sub_layers_minus1; ++i) {
    profile_present[i] = c.U(1);
    level_present[i] = c.U(1);
  }
  if (max_sub_layers_minus1 > 0) c.Skip(2 * (8 - max_sub_layers_minus1));
  for (u32 i = 0; i < max_sub_layers_minus1; ++i) {
    if (profile_present[i] != 0) c.Skip(88);
    if (level_present[i] != 0) c.Skip(8);
  }
  const u32 sps_id = c.Ue();
  if (!c.bad && sps_id >= 32) return false;
  u32 chroma_format_idc = c.Ue();
  if (chroma_format_idc == 3 && c.U(1) != 0) chroma_format_idc = 0;  // separate_colour_plane_flag
  const u64 pic_width = c.Ue();
  const u64 pic_height = c.Ue();
  u64 left = 0, right = 0, top = 0, bottom = 0;
  if (c.U(1) != 0) {  // conformance_window_flag
    left = c.Ue();
    right = c.Ue();
    top = c.Ue();
    bottom = c.Ue();
  }
  (void)c.Ue();  // bit_depth_luma_minus8
  (void)c.Ue();  // bit_depth_chroma_minus8
  if (c.bad) return false;

  const u64 sub_width = (chroma_format_idc == 1 || chroma_format_idc == 2) ? 2 : 1;
  const u64 sub_height = chroma_format_idc == 1 ? 2 : 1;
  info->profile_idc = profile_idc;
  info->level_idc = level_idc;
  info->chroma_format_idc = chroma_format_idc;
  info->width = static_cast<u32>(pic_width - sub_width * (left + right));
  info->height = static_cast<u32>(pic_height - sub_height * (top + bottom));
  info->profile_class = H265ProfileClass(profile_idc);
  return true;
}

bool h264_parse_sps(mnet_frame_t* frame, const u8* sps, u32 len) {
  h26x_sps_info_t info{};
  if (frame == nullptr || !h264_parse_sps_info(sps, len, &info)) return false;
  frame->width = static_cast<u16>(info.width);
  frame->height = static_cast<u16>(info.height);
  frame->profile_type = info.profile_class;
  return true;
}

bool h265_parse_sps(mnet_frame_t* frame, const u8* sps, u32 len) {
  h26x_sps_info_t info{};
  if (frame == nullptr || !h265_parse_sps_info(sps, len, &info)) return false;
  frame->width = static_cast<u16>(info.width);
  frame->height = static_cast<u16>(info.height);
  frame->profile_type = info.profile_class;
  return true;
}
