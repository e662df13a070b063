#pragma once
// The content of a raw event between the agent and the adapter as a fixed
// record. Both sides read the other's events through this one copy.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// An event's content as a record: zeroed, then at most the record's size of
// what the event carries (bytes the event does not carry read as zero).
template <class TRec>
TRec AgtAdpContent(const uint8_t* content, uint16_t len) {
  static_assert(std::is_trivially_copyable_v<TRec>);
  TRec rec;
  std::memset(static_cast<void*>(&rec), 0, sizeof rec);
  if (content != nullptr && len != 0) std::memcpy(static_cast<void*>(&rec), content, std::min<size_t>(len, sizeof rec));
  return rec;
}
