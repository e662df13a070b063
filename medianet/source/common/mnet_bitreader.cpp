// The bit reader and the Exp-Golomb codes.

#include "source/common/mnet_bitreader.h"

#include <cstdint>

#include "source/common/mnet_bits.h"

namespace mnet_bitreader {

// A reader with bits to give: a position before the end and a bit count of
// 1..8 (a record set up by hand with another count gives nothing).
bool Valid(const bitreader_t* r) {
  return r != nullptr && r->cur != nullptr && r->cur < r->end && r->bits_left >= 1 && r->bits_left <= 8;
}

// Bits not taken yet, in 64 bits: a run of 2^28 bytes or more holds more
// bits than an s32 counts.
s64 Remaining(const bitreader_t* r) {
  if (!Valid(r)) return 0;
  return static_cast<s64>(r->end - r->cur) * 8 - (8 - r->bits_left);
}

s32 Clamp(s64 v) { return v > INT32_MAX ? INT32_MAX : static_cast<s32>(v); }

}  // namespace mnet_bitreader

void bitreader_init(bitreader_t* reader, const u8* bytes, s32 length) {
  if (reader == nullptr) return;
  if (bytes == nullptr || length < 0) length = 0;
  reader->start = bytes;
  reader->cur = bytes;
  reader->end = bytes == nullptr ? nullptr : bytes + length;
  reader->bits_left = 8;
}

u32 bitreader_read_bits(bitreader_t* reader, s32 n) {
  if (reader == nullptr || n < 1 || n > 32) return 0;
  u32 value = 0;
  s32 want = n;
  while (want > 0 && mnet_bitreader::Valid(reader)) {
    const s32 take = want < reader->bits_left ? want : reader->bits_left;
    const u32 byte = *reader->cur;
    const u32 bits = (byte >> (reader->bits_left - take)) & kMnetBitMask[take];
    // take <= 8 and value holds at most n - want bits: the shift drops nothing
    value = (value << take) | bits;
    want -= take;
    reader->bits_left -= take;
    if (reader->bits_left == 0) {
      ++reader->cur;
      reader->bits_left = 8;
    }
  }
  // Missing bits at the end are 0: the value read so far moves up past them.
  if (want > 0) value = want >= 32 ? 0 : value << want;
  return value;
}

u32 bitreader_read_bit(bitreader_t* reader) { return bitreader_read_bits(reader, 1); }

u32 bitreader_peek_bits(const bitreader_t* reader, s32 n) {
  if (reader == nullptr || n < 1 || n > 32 || !mnet_bitreader::Valid(reader)) return 0;
  bitreader_t copy = *reader;
  return bitreader_read_bits(&copy, n);
}

void bitreader_skip_bits(bitreader_t* reader, s32 n) {
  if (reader == nullptr || n <= 0 || !mnet_bitreader::Valid(reader)) return;
  if (n >= mnet_bitreader::Remaining(reader)) {
    reader->cur = reader->end;
    reader->bits_left = 8;
    return;
  }
  // n < remaining: the new position lies inside the run.
  const s64 used = static_cast<s64>(8 - reader->bits_left) + n;
  reader->cur += used / 8;
  reader->bits_left = static_cast<s32>(8 - used % 8);
}

u32 bitreader_read_ue(bitreader_t* reader) {
  if (reader == nullptr) return 0;
  s32 zeros = 0;
  while (!bitreader_at_end(reader) && zeros < 32) {
    if (bitreader_read_bit(reader) != 0) break;
    ++zeros;
  }
  if (zeros >= 32) return 0xFFFFFFFFu;
  // zeros <= 31: at most 2^31 - 1 + 2^31 - 1, no overflow
  return kMnetBitMask[zeros] + (zeros == 0 ? 0u : bitreader_read_bits(reader, zeros));
}

s32 bitreader_read_se(bitreader_t* reader) {
  const u32 k = bitreader_read_ue(reader);
  if ((k & 1u) != 0) {
    const u64 magnitude = (static_cast<u64>(k) + 1) / 2;
    return magnitude > static_cast<u64>(INT32_MAX) ? INT32_MAX : static_cast<s32>(magnitude);
  }
  return -static_cast<s32>(k / 2);
}

u32 bitreader_read_te(bitreader_t* reader, s32 range) {
  if (range < 1) return 0;
  if (range == 1) return bitreader_read_bit(reader) != 0 ? 0u : 1u;
  return bitreader_read_ue(reader);
}

s32 bitreader_bits_used(const bitreader_t* reader) {
  if (reader == nullptr || reader->start == nullptr) return 0;
  return mnet_bitreader::Clamp(static_cast<s64>(reader->cur - reader->start) * 8 + (8 - reader->bits_left));
}

s32 bitreader_bits_remaining(const bitreader_t* reader) {
  return mnet_bitreader::Clamp(mnet_bitreader::Remaining(reader));
}

BOOL32 bitreader_at_end(const bitreader_t* reader) {
  return mnet_bitreader::Valid(reader) ? FALSE : TRUE;
}
