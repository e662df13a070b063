#pragma once
// An MSB-first bit reader over a byte run of known length, with the
// Exp-Golomb codes of ITU-T H.264 9.1. It never reads a byte at or past its
// end: bits missing at the end read as 0, and the position stops at the end.

#include "common/mnet_types.h"

struct bitreader_t {
  const u8* start;
  const u8* cur;  // the current byte
  const u8* end;  // one past the last byte
  s32 bits_left;  // bits left in the current byte, 1..8
};

// start = current = bytes, end = bytes + length, 8 bits left. Null bytes or
// a negative length give an empty reader.
void bitreader_init(bitreader_t* reader, const u8* bytes, s32 length);
// The next n bits (1..32), the first one most significant. The read stops at
// the end: the missing low bits are 0. 0 for n outside 1..32 (nothing taken).
u32 bitreader_read_bits(bitreader_t* reader, s32 n);
// The next bit; 0 at the end.
u32 bitreader_read_bit(bitreader_t* reader);
// The next n bits (1..32) without taking them; bits beyond the end read as
// 0. 0 for n outside 1..32 or at the end.
u32 bitreader_peek_bits(const bitreader_t* reader, s32 n);
// Takes n bits, at most up to the end; n of 0 or below takes nothing.
void bitreader_skip_bits(bitreader_t* reader, s32 n);
// Unsigned Exp-Golomb: 2^zeros - 1 + the zeros bits after the 1 that ends
// the leading zeros. 32 or more leading zeros (no valid code) give
// 0xFFFFFFFF after taking the 32 zeros.
u32 bitreader_read_ue(bitreader_t* reader);
// Signed Exp-Golomb: code k odd -> (k + 1) / 2, k even -> -(k / 2); the
// malformed 0xFFFFFFFF gives 0x7FFFFFFF.
s32 bitreader_read_se(bitreader_t* reader);
// Truncated Exp-Golomb: range 1 -> the inverted next bit, range below 1 ->
// 0, otherwise ue.
u32 bitreader_read_te(bitreader_t* reader, s32 range);
// Bits taken since the start.
s32 bitreader_bits_used(const bitreader_t* reader);
// Bits not taken yet (0 at the end).
s32 bitreader_bits_remaining(const bitreader_t* reader);
// current >= end.
BOOL32 bitreader_at_end(const bitreader_t* reader);
