// The H.264 slice type, the H.263 picture header and the H.261 source
// format.

#include "source/common/mnet_codec_header.h"

#include "zur/log.h"

namespace mnet_codec_header {

// The picture sizes of the H.263 source formats 1..6 (index = format).
struct PicSize {
  s32 width;
  s32 height;
};
constexpr PicSize kH263Sizes[7] = {{0, 0}, {128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}, {352, 288}};

constexpr s32 kH263MaxStartCodeSkips = 40000;
constexpr u8 kH263CustomFormat = 6;
constexpr u8 kH263ExtendedPtype = 7;

// A bit reader that remembers whether a field asked for bits past the end:
// a header cut short must not pass with zeros in its place.
class FieldReader {
 public:
  FieldReader(const u8* bytes, s32 length) { bitreader_init(&reader_, bytes, length); }
  u32 Read(s32 n) {
    if (bitreader_bits_remaining(&reader_) < n) short_ = true;
    return bitreader_read_bits(&reader_, n);
  }
  bitreader_t* reader() { return &reader_; }
  bool cut_short() const { return short_; }

 private:
  bitreader_t reader_{};
  bool short_ = false;
};

// Moves the reader to the picture start code's last 5 bits: 16 zero bits and
// a 1 found bit by bit. False when more than 40,000 bits would have to be
// skipped or fewer than 17 bits are left.
bool FindH263StartCode(bitreader_t* reader) {
  for (s32 skips = 0;; ++skips) {
    if (bitreader_bits_remaining(reader) < 17) return false;
    if (bitreader_peek_bits(reader, 17) == 1) break;
    if (skips == kH263MaxStartCodeSkips) return false;
    bitreader_skip_bits(reader, 1);
  }
  bitreader_skip_bits(reader, 17);
  return true;
}

// The extended PTYPE (PLUSPTYPE) and what follows it up to CPFMT. False for a
// field the standard forbids or a source format outside 0..7.
bool ReadPlusPtype(FieldReader& in, h263_pic_info_t* info, u16* coding_type) {
  const u32 ufep = in.Read(3);
  if (ufep == 1) {
    // OPPTYPE: the source format, 11 optional-mode bits, then 1000.
    info->source_format = static_cast<u8>(in.Read(3));
    (void)in.Read(11);
    (void)in.Read(4);
  }
  *coding_type = 0;
  if (ufep == 0 || ufep == 1) {
    // MPPTYPE: the picture type, RPR, RRU and rounding type, then 001.
    *coding_type = static_cast<u16>(in.Read(3));
    (void)in.Read(3);
    if (in.Read(3) != 1) return false;
  }
  // CPM, and PSBI after it when continuous presence is on.
  if (in.Read(1) != 0) (void)in.Read(2);
  if (ufep != 0 && info->source_format == kH263CustomFormat) {
    // CPFMT: the pixel shape code (PAR), width indication, a 1, height
    // indication; PAR 15 brings its own width and height (EPAR).
    const u32 par = in.Read(4);
    if (par == 0) return false;
    const s32 width = static_cast<s32>((in.Read(9) + 1) * 4);
    if (in.Read(1) != 1) return false;
    const s32 height = static_cast<s32>(in.Read(9) * 4);
    if (par == 15) {
      (void)in.Read(8);  // EPAR width
      (void)in.Read(8);  // EPAR height
    }
    info->width = width;
    info->height = height;
  } else if (info->source_format != kH263CustomFormat) {
    if (info->source_format > kH263ExtendedPtype) return false;
    // Formats 0 and 7 name no size: the one before stays.
    if (info->source_format >= 1 && info->source_format <= 5) {
      info->width = kH263Sizes[info->source_format].width;
      info->height = kH263Sizes[info->source_format].height;
    }
  }
  return true;
}

}  // namespace mnet_codec_header

s32 h264_read_slice_type(bitreader_t* reader, u16 out[2]) {
  if (reader == nullptr || out == nullptr) return MNET_EINVAL;
  out[0] = static_cast<u16>(bitreader_read_ue(reader));
  u32 slice_type = bitreader_read_ue(reader);
  if (slice_type >= 5) slice_type -= 5;
  out[1] = static_cast<u16>(slice_type);
  return MNET_OK;
}

BOOL32 Stdh263_GetH263PicInfo(const u8* bytes, s32 length, h263_pic_info_t* info) {
  using namespace mnet_codec_header;
  if (bytes == nullptr || info == nullptr) {
    ZurPrintf(1, 0, "Stdh263_GetH263PicInfo -->Bad Paramter!\n");
    return FALSE;
  }
  if (length <= 0) return FALSE;
  FieldReader in(bytes, length);
  if (!FindH263StartCode(in.reader())) return FALSE;
  if (in.Read(5) != 0) return FALSE;  // the rest of the start code
  (void)in.Read(8);                    // TR
  // PTYPE: 1, 0, split screen, document camera, freeze release, format.
  if (in.Read(1) != 1) return FALSE;
  if (in.Read(1) != 0) return FALSE;
  (void)in.Read(3);
  const u8 format = static_cast<u8>(in.Read(3));
  if (format == 0) return FALSE;
  // The record changes only once the whole header has been read.
  h263_pic_info_t next = *info;
  u16 coding_type = 0;
  if (format != kH263ExtendedPtype) {
    next.source_format = format;
    next.width = kH263Sizes[format].width;
    next.height = kH263Sizes[format].height;
    coding_type = static_cast<u16>(in.Read(1));
  } else if (!ReadPlusPtype(in, &next, &coding_type)) {
    return FALSE;
  }
  if (in.cut_short()) return FALSE;
  next.pic_coding_type = coding_type;
  *info = next;
  return TRUE;
}

BOOL32 h261_get_pic_size(const u8* bytes, s32 length, u16* width, u16* height) {
  if (bytes == nullptr || width == nullptr || height == nullptr || length <= 0) return FALSE;
  for (s32 offset = 0; offset < 8; ++offset) {
    bitreader_t reader;
    bitreader_init(&reader, bytes, length);
    bitreader_skip_bits(&reader, offset);
    if (bitreader_bits_remaining(&reader) < 32) return FALSE;
    if (bitreader_peek_bits(&reader, 20) != 16) continue;
    // PSC (20 bits), TR (5), PTYPE (6), and one bit: the source format is
    // PTYPE's fourth bit, bit 3 of the 32.
    const u32 word = bitreader_read_bits(&reader, 32);
    if (((word >> 3) & 1u) != 0) {
      *width = 352;
      *height = 288;
    } else {
      *width = 176;
      *height = 144;
    }
    return TRUE;
  }
  return FALSE;
}
