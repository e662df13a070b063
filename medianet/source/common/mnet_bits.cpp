// The checksum, bit fields, word order, address classes and the legacy FEC
// headers.

#include "source/common/mnet_bits.h"

#include <cstring>

namespace mnet_bits {

// Builds the word byte by byte, so the result does not depend on host byte order or on the
// alignment of p. The bytes 12 34 56 78 give 0x12345678. The caller guarantees four readable
// bytes.
u32 LoadBe32(const u8* p) {
  return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) | (static_cast<u32>(p[2]) << 8) |
         static_cast<u32>(p[3]);
}

// The inverse of LoadBe32: the top byte goes out first. The caller guarantees room for four bytes.
void StoreBe32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}

// 0x11223344 becomes 0x44332211; a second swap restores the word.
u32 Swap32(u32 v) {
  return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}

// A field of word `w` placed at `shift` with `width` bits.
u32 Put(u32 value, u32 shift, u32 width) { return (value & kMnetBitMask[width]) << shift; }

// The array length is unknown here, so the caller guarantees that first + count words exist.
void SwapWords(u32 words[], s32 first, s32 count) {
  if (words == nullptr || first < 0 || count <= 0) return;
  for (s32 i = 0; i < count; ++i) words[first + i] = Swap32(words[first + i]);
}

}  // namespace mnet_bits

// On a little-endian host the bytes 01 02 03 sum as 0x0201 + 0x0003 = 0x0204, whose complement
// 0xFDFB is stored as FB FD.
u16 mnet_csum16(const void* bytes, s32 count) {
  // A 64-bit sum keeps every carry whatever the count; folding it down to 16
  // bits gives the value of RFC 1071's 32-bit sum folded twice.
  u64 sum = 0;
  if (bytes != nullptr && count > 0) {
    const u8* p = static_cast<const u8*>(bytes);
    s32 left = count;
    while (left > 1) {
      u16 word;
      // The copy allows an odd start address, where a direct u16 load could fault.
      std::memcpy(&word, p, sizeof(word));
      sum += word;
      p += 2;
      left -= 2;
    }
    if (left == 1) {
      // The odd byte as the low-order byte: the word it would make with a
      // zero byte after it, read in host order.
      const u8 last[2] = {p[0], 0};
      u16 word;
      std::memcpy(&word, last, sizeof(word));
      sum += word;
    }
  }
  while ((sum >> 16) != 0) sum = (sum & 0xFFFFu) + (sum >> 16);
  return static_cast<u16>(~sum & 0xFFFFu);
}

// Mask and value are shifted alike, so a field reaching past bit 31 is cut on both. Word
// 0xFFFFFFFF with value 5, shift 4, width 4 gives 0xFFFFFF5F. The range test comes first because a
// shift of 32 or more is undefined and the mask table ends at index 32.
u32 mnet_set_bits(u32 word, u32 value, u32 shift, u32 width) {
  if (width < 1 || width > 32 || shift > 31) return word;
  const u32 mask = kMnetBitMask[width] << shift;
  return (word & ~mask) | ((value << shift) & mask);
}

// Undoes mnet_set_bits: 0xFFFFFF5F with shift 4 and width 4 gives 5.
u32 mnet_get_bits(u32 word, u32 shift, u32 width) {
  if (width < 1 || width > 32 || shift > 31) return 0;
  return (word >> shift) & kMnetBitMask[width];
}

// Swaps whatever the host order is, as does its twin below; the two are interchangeable, and
// running both restores the words.
void mnet_ntohl_words(u32 words[], s32 first, s32 count) { mnet_bits::SwapWords(words, first, count); }

void mnet_htonl_words(u32 words[], s32 first, s32 count) { mnet_bits::SwapWords(words, first, count); }

BOOL32 mnet_is_multicast_ip(u32 address) {
  u8 octets[4];
  // Copying the bytes out keeps octet 0 the first one in memory on either host order.
  std::memcpy(octets, &address, sizeof(octets));
  return octets[0] >= 224 && octets[0] <= 239 ? TRUE : FALSE;
}

BOOL32 mnet_is_broadcast_ip(u32 address) {
  u8 octets[4];
  std::memcpy(octets, &address, sizeof(octets));
  return octets[3] == 255 ? TRUE : FALSE;
}

// Writes eight bytes to out, whose size it cannot check. Values wider than their field lose their
// high bits without an error.
BOOL32 legacy_build_fec_header(u8* out, const legacy_fec_header_t* header) {
  using mnet_bits::Put;
  if (out == nullptr || header == nullptr) return FALSE;
  // The two length bits can express 4, 8, 12 or 16 bytes. With header_len 8, parity 1, version 1
  // and the rest 0, the word is 0x68000000.
  const u32 w0 = Put(header->header_len / 4 - 1, 30, 2) | Put(header->parity, 29, 1) |
                 Put(header->reserved1, 14, 2) | Put(header->version, 27, 2) | Put(header->fec_mode, 24, 3) |
                 Put(header->reserved2, 22, 2) | Put(header->position, 16, 6) | Put(header->reserved3, 12, 2) |
                 Put(header->data_len, 0, 12);
  const u32 w1 = Put(header->group_size, 24, 8) | Put(header->reserved4, 0, 16) | Put(header->reserved5, 16, 8);
  mnet_bits::StoreBe32(out, w0);
  mnet_bits::StoreBe32(out + 4, w1);
  return TRUE;
}

BOOL32 legacy_parse_fec_header(legacy_fec_header_t* header, const u8* bytes, s32 length) {
  if (header == nullptr || bytes == nullptr || length < LEGACY_FEC_HEADER_LEN) return FALSE;
  const u32 w0 = mnet_bits::LoadBe32(bytes);
  const u32 w1 = mnet_bits::LoadBe32(bytes + 4);
  // The stored count is one less than the number of 32-bit words: 1 gives (1 + 1) * 4 = 8. The
  // value is reported as found and is not compared with length.
  header->header_len = (mnet_get_bits(w0, 30, 2) + 1) * 4;
  header->parity = mnet_get_bits(w0, 29, 1);
  header->reserved1 = mnet_get_bits(w0, 14, 2);
  header->version = mnet_get_bits(w0, 27, 2);
  header->fec_mode = mnet_get_bits(w0, 24, 3);
  header->reserved2 = mnet_get_bits(w0, 22, 2);
  header->position = mnet_get_bits(w0, 16, 6);
  header->reserved3 = mnet_get_bits(w0, 12, 2);
  header->data_len = mnet_get_bits(w0, 0, 12);
  header->group_size = mnet_get_bits(w1, 24, 8);
  header->reserved4 = mnet_get_bits(w1, 0, 16);
  header->reserved5 = mnet_get_bits(w1, 16, 8);
  return TRUE;
}

BOOL32 legacy_build_fec_unit_header(legacy_fec_unit_header_t header, u32 word2, u8* out) {
  using mnet_bits::Put;
  if (out == nullptr) return FALSE;
  // Bits 22..16 and 31..24 go out as 0. One bit is kept of last_unit, so a flag value of 2 would
  // be written as 0.
  const u32 w0 = Put(header.length, 0, 16) | Put(header.last_unit, 23, 1);
  mnet_bits::StoreBe32(out, w0);
  mnet_bits::StoreBe32(out + 4, header.timestamp);
  mnet_bits::StoreBe32(out + 8, word2);
  return TRUE;
}

BOOL32 legacy_parse_fec_unit_header(legacy_fec_unit_header_t* header, const u8* bytes, s32 length) {
  if (header == nullptr || bytes == nullptr || length < LEGACY_FEC_UNIT_HEADER_LEN) return FALSE;
  const u32 w0 = mnet_bits::LoadBe32(bytes);
  header->length = static_cast<u16>(mnet_get_bits(w0, 0, 16));
  // Nothing in the packet feeds this field; it is set so that the record holds no stale value.
  header->spare = 0;
  header->last_unit = static_cast<u16>(mnet_get_bits(w0, 23, 1));
  header->timestamp = mnet_bits::LoadBe32(bytes + 4);
  // Bits 31..16 of word 2 are not kept in the record; a caller that needs them reads bytes 8 and 9
  // itself.
  header->word2_low = static_cast<u16>(mnet_get_bits(mnet_bits::LoadBe32(bytes + 8), 0, 16));
  return TRUE;
}

BOOL32 legacy_build_fec_frame_header(u8* out, const legacy_fec_frame_header_t* header) {
  using mnet_bits::Put;
  if (out == nullptr || header == nullptr) return FALSE;
  // The record's nibble is not written, so a nonzero one does not survive a build and parse.
  // data_size holds up to 1048575.
  const u32 w0 = Put(header->key_frame, 31, 1) | Put(header->payload_type, 24, 7) | Put(header->data_size, 0, 20);
  const u32 w1 = Put(header->width, 16, 16) | Put(header->height, 0, 16);
  mnet_bits::StoreBe32(out, w0);
  mnet_bits::StoreBe32(out + 4, w1);
  out[8] = header->byte8;
  out[9] = header->frame_rate;
  // Copied without a swap, as the parser does, so the two bytes keep their memory order through
  // both.
  std::memcpy(out + 10, &header->extra, sizeof(header->extra));
  return TRUE;
}

BOOL32 legacy_parse_fec_frame_header(legacy_fec_frame_header_t* header, const u8* bytes, s32 length) {
  if (header == nullptr || bytes == nullptr || length < LEGACY_FEC_FRAME_HEADER_LEN) return FALSE;
  const u32 w0 = mnet_bits::LoadBe32(bytes);
  const u32 w1 = mnet_bits::LoadBe32(bytes + 4);
  header->key_frame = mnet_get_bits(w0, 31, 1);
  header->payload_type = mnet_get_bits(w0, 24, 7);
  header->nibble = mnet_get_bits(w0, 20, 4);
  header->data_size = mnet_get_bits(w0, 0, 20);
  header->width = static_cast<u16>(mnet_get_bits(w1, 16, 16));
  header->height = static_cast<u16>(mnet_get_bits(w1, 0, 16));
  header->byte8 = bytes[8];
  header->frame_rate = bytes[9];
  std::memcpy(&header->extra, bytes + 10, sizeof(header->extra));
  return TRUE;
}
