#pragma once
// Small stateless helpers of the legacy RTP stack: the Internet checksum,
// bit fields in 32-bit words, byte order of word runs, IPv4 address classes
// and the three headers of the legacy XOR FEC packets. They keep no state
// and take no lock.

#include "common/mnet_types.h"

// 2^k - 1 for k = 0..32: the masks of the bit fields and the bit reader.
inline constexpr u32 kMnetBitMask[33] = {
    0x0u,        0x1u,        0x3u,        0x7u,        0xFu,        0x1Fu,       0x3Fu,
    0x7Fu,       0xFFu,       0x1FFu,      0x3FFu,      0x7FFu,      0xFFFu,      0x1FFFu,
    0x3FFFu,     0x7FFFu,     0xFFFFu,     0x1FFFFu,    0x3FFFFu,    0x7FFFFu,    0xFFFFFu,
    0x1FFFFFu,   0x3FFFFFu,   0x7FFFFFu,   0xFFFFFFu,   0x1FFFFFFu,  0x3FFFFFFu,  0x7FFFFFFu,
    0xFFFFFFFu,  0x1FFFFFFFu, 0x3FFFFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu};

// ---- checksum --------------------------------------------------------------------
// The Internet checksum (RFC 1071) of count bytes: the 16-bit words summed as
// they lie in memory, a final odd byte added as the low-order byte, the
// carries folded back in and the one's complement taken. Stored in memory as
// it comes back, the value is the checksum in network order. Null bytes or a
// count of 0 or below sum nothing (0xFFFF).
u16 mnet_csum16(const void* bytes, s32 count);

// ---- bit fields and word order ---------------------------------------------------
// word with bits shift..shift+width-1 replaced by the low width bits of value
// (bits above 31 fall off). A width outside 1..32 or a shift outside 0..31
// leaves the word as it is.
u32 mnet_set_bits(u32 word, u32 value, u32 shift, u32 width);
// (word >> shift) masked to width bits; 0 for a width outside 1..32 or a
// shift outside 0..31.
u32 mnet_get_bits(u32 word, u32 shift, u32 width);
// Reverse the byte order of count words from index first, in place. Null
// words, a negative first or a count of 0 or below change nothing.
void mnet_ntohl_words(u32 words[], s32 first, s32 count);
void mnet_htonl_words(u32 words[], s32 first, s32 count);

// ---- IPv4 address classes ----------------------------------------------------------
// The address as it lies in memory (network order): first octet 224..239.
BOOL32 mnet_is_multicast_ip(u32 address);
// Last octet 255.
BOOL32 mnet_is_broadcast_ip(u32 address);

// ---- legacy FEC headers ------------------------------------------------------------
#define LEGACY_FEC_HEADER_LEN 8
#define LEGACY_FEC_UNIT_HEADER_LEN 12
#define LEGACY_FEC_FRAME_HEADER_LEN 12

// The 8-byte FEC header split into its fields, in record order. Word 0 and
// word 1 travel in network order; the bits each field takes:
struct legacy_fec_header_t {
  u32 header_len;  // w0 31..30: the word holds header_len / 4 - 1 (8 bytes -> 1)
  u32 parity;      // w0 29: 0 data unit, 1 parity block
  u32 reserved1;   // w0 15..14
  u32 version;     // w0 28..27 (1)
  u32 fec_mode;    // w0 26..24
  u32 reserved2;   // w0 23..22
  u32 position;    // w0 21..16: position in the group
  u32 reserved3;   // w0 13..12
  u32 data_len;    // w0 11..0: length of what follows the header
  u32 group_size;  // w1 31..24: data units plus parity blocks
  u32 reserved4;   // w1 15..0
  u32 reserved5;   // w1 23..16
};

// The 12-byte FEC unit header. Word 0: bits 15..0 the unit length, bit 23
// the last-unit flag; word 1: the frame's RTP timestamp; word 2: two 16-bit
// values of the caller's (all in network order).
struct legacy_fec_unit_header_t {
  u16 length;
  u16 spare;
  u16 last_unit;
  u16 word2_low;  // bits 15..0 of word 2 (filled by the split)
  u32 timestamp;
};

// The 12-byte FEC frame header. Word 0: bit 31 key frame, 30..24 payload
// type, 23..20 a 4-bit field (written 0), 19..0 data size; word 1: 31..16
// width (video) or audio mode, 15..0 height (both words in network order);
// byte 8, byte 9 the frame rate; bytes 10..11 as they lie in memory.
struct legacy_fec_frame_header_t {
  u32 key_frame;
  u32 payload_type;
  u32 nibble;
  u32 data_size;
  u16 width;  // or the audio mode
  u16 height;
  u8 frame_rate;  // byte 9
  u8 byte8;
  u16 extra;  // bytes 10..11, no byte swap
};

// Joins: each field masked to its width; 0 for a null out or record, else 1.
BOOL32 legacy_build_fec_header(u8* out, const legacy_fec_header_t* header);
// word2 becomes word 2 of the header: its low half bits 15..0, its high half
// bits 31..16. The record's word2_low is not used.
BOOL32 legacy_build_fec_unit_header(legacy_fec_unit_header_t header, u32 word2, u8* out);
BOOL32 legacy_build_fec_frame_header(u8* out, const legacy_fec_frame_header_t* header);
// Splits: each reads only its header's bytes and only when length holds them;
// 0 for a null record or input or a length below the header's, else 1.
BOOL32 legacy_parse_fec_header(legacy_fec_header_t* header, const u8* bytes, s32 length);
BOOL32 legacy_parse_fec_unit_header(legacy_fec_unit_header_t* header, const u8* bytes, s32 length);
BOOL32 legacy_parse_fec_frame_header(legacy_fec_frame_header_t* header, const u8* bytes, s32 length);
