#pragma once
// Readers of the few codec header fields the legacy RTP stack needs: the
// H.264 slice type, the H.263 picture header (ITU-T H.263 5.1, with
// PLUSPTYPE) and the H.261 source format (ITU-T H.261 4.2.1). Each reads only
// within the length it is given.

#include "common/mnet_types.h"
#include "source/common/mnet_bitreader.h"

// What the H.263 reader learns of a picture. The source format is carried
// from one picture to the next: a picture whose extended PTYPE holds no
// OPPTYPE (UFEP 0) keeps the one before it, and a custom-format picture
// without a new CPFMT keeps the width and height before it.
struct h263_pic_info_t {
  u16 pic_coding_type;  // PTYPE bit 9 (0 intra, 1 inter), or MPPTYPE's picture type
  s32 width;
  s32 height;
  u8 source_format;
};

// From a reader at the start of a slice header: out[0] = first_mb_in_slice,
// out[1] = slice_type with 5 taken off when it is 5 or more. 0; -3 for a null
// reader or out.
s32 h264_read_slice_type(bitreader_t* reader, u16 out[2]);

// Reads the H.263 picture header found in the first length bytes (the
// picture start code searched bit by bit, at most 40,000 bits skipped). 1 on
// success; 0 for bad arguments ("Stdh263_GetH263PicInfo -->Bad Paramter!"
// on the platform console), no start code, a field the standard forbids, or
// a header cut short by the length.
BOOL32 Stdh263_GetH263PicInfo(const u8* bytes, s32 length, h263_pic_info_t* info);

// The H.261 picture size: the 20-bit picture start code at one of the bit
// offsets 0..7, then PTYPE's source-format bit: CIF 352 x 288 or QCIF
// 176 x 144. 1 on success; 0 for null arguments, no start code, or fewer
// than the 32 bits from the start code within length.
BOOL32 h261_get_pic_size(const u8* bytes, s32 length, u16* width, u16* height);
