#pragma once
// H.264 and H.265 byte-stream reading for the receive binding: start-code
// and NAL-unit finders over an Annex B frame, an MSB-first bit reader with
// the Exp-Golomb codes, removal of emulation-prevention bytes, and one
// sequence-parameter-set parser per codec that yields the picture size and
// a profile class (ITU-T H.264 7.3.2.1.1, H.265 7.3.2.2 and 7.3.3).
//
// Every reader is given the length of the bytes it may look at and never
// reads at or past it: bits past the end read as 0, and an SPS that ends
// before its last needed element is refused.

#include "common/mnet_pool.h"
#include "common/mnet_types.h"

// ---- bit reading ----------------------------------------------------------------
// The n bits at bit_pos (first one most significant) of the len bytes at
// buf. n of 0 or above 32 gives 0; bits at or past the end read as 0.
u32 h26x_read_bits(const u8* buf, u32 len, u32 bit_pos, u32 n);
// One unsigned Exp-Golomb code (ue(v)) at bit_pos. *bits_used receives its
// length in bits (2 * leading zeros + 1), or 0 when no whole code lies
// before the end or the code has 32 or more leading zeros (no 32-bit
// value); the result is then 0.
u32 h26x_read_ue(const u8* buf, u32 len, u32 bit_pos, s32* bits_used);
// One signed Exp-Golomb code (se(v)): code k odd gives (k + 1) / 2, even
// gives -(k / 2). *bits_used as for h26x_read_ue.
s32 h26x_read_se(const u8* buf, u32 len, u32 bit_pos, s32* bits_used);

// ---- byte stream ------------------------------------------------------------------
// 1 when 00 00 01 occurs in the len bytes (*next = the index behind it),
// else 0.
s32 h26x_find_start_code(const u8* buf, u32 len, u32* next);
// The first NAL unit of buf: -1 when there is none (no start code, or
// nothing behind it); 0 when another start code follows it; 1 when it runs
// to the end. *start is the index of its header, *size its length (zero
// bytes in front of the next start code are not part of it).
s32 h26x_find_nal(const u8* buf, u32 len, u32* start, u32* size);
// Copies size bytes of src to dst without the 03 of each 00 00 03 (the two
// zeros are copied and not looked at again); returns the bytes written (at
// most size). dst holds size bytes.
u32 h26x_remove_emulation_bytes(const u8* src, u32 size, u8* dst);

// ---- sequence parameter sets --------------------------------------------------------
// What an SPS gives: the picture size in luma samples (after cropping),
// the profile and level as coded, and the profile class below.
//   H.264: profile_idc 86 -> 4, 83 -> 3, 100/110/122/244 -> 2, others -> 1.
//   H.265: general_profile_idc 1 -> 10, 2 -> 11, 3 -> 12, 4 -> 13, 5 -> 14,
//          9 -> 15, 11 -> 16, others -> 0.
struct h26x_sps_info_t {
  u32 profile_idc;
  u32 level_idc;
  u32 chroma_format_idc;
  u32 width;  // before the cut to 16 bits that the frame record makes
  u32 height;
  u32 profile_class;
};

// Parse the RBSP (emulation-prevention bytes removed) behind the NAL unit
// header: the one-byte header for H.264, the two-byte one for H.265. False
// when the SPS ends before its picture size, or an element is outside the
// range its standard allows where the parse depends on it; *info is then
// unchanged.
bool h264_parse_sps_info(const u8* sps, u32 len, h26x_sps_info_t* info);
bool h265_parse_sps_info(const u8* sps, u32 len, h26x_sps_info_t* info);
// The same, writing width, height (as u16) and profile_type of the frame;
// the frame is untouched when the parse fails.
bool h264_parse_sps(mnet_frame_t* frame, const u8* sps, u32 len);
bool h265_parse_sps(mnet_frame_t* frame, const u8* sps, u32 len);
