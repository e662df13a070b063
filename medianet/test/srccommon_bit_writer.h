#pragma once
// Test support of the source layer's common helpers: headers written bit by
// bit, and bytes placed where a page ends, so that a read past them faults.

#include <string_view>
#include <vector>

#include "common/mnet_types.h"
#include "zurtest/guarded_page.h"

namespace srccommontest {

// Bits written MSB first; the last byte is padded with zero bits.
class BitWriter {
 public:
  BitWriter& Put(u32 value, int bits) {
    for (int i = bits - 1; i >= 0; --i) PutBit((value >> i) & 1u);
    return *this;
  }
  BitWriter& PutBit(u32 bit) {
    if (count_ % 8 == 0) bytes_.push_back(0);
    if (bit != 0) bytes_.back() |= static_cast<u8>(0x80u >> (count_ % 8));
    ++count_;
    return *this;
  }
  // The unsigned Exp-Golomb code of v (ITU-T H.264 9.1).
  BitWriter& Ue(u32 v) {
    const u64 code = u64{v} + 1;
    int bits = 0;
    while ((code >> bits) > 1) ++bits;
    Put(0, bits);
    for (int i = bits; i >= 0; --i) PutBit(static_cast<u32>((code >> i) & 1u));
    return *this;
  }
  const std::vector<u8>& bytes() const { return bytes_; }
  int bit_count() const { return count_; }

 private:
  std::vector<u8> bytes_;
  int count_ = 0;
};

// The bytes at the end of the page's readable part.
inline const u8* PlaceAtPageEnd(zurtest::GuardedPage& page, const std::vector<u8>& bytes, size_t count) {
  return reinterpret_cast<const u8*>(page.Place(std::string_view(reinterpret_cast<const char*>(bytes.data()), count)));
}
inline const u8* PlaceAtPageEnd(zurtest::GuardedPage& page, const std::vector<u8>& bytes) {
  return PlaceAtPageEnd(page, bytes, bytes.size());
}

}  // namespace srccommontest
