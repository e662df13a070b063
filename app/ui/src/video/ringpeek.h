#pragma once
// What a tile reads itself of a ring the bridge writes (plain code, no Qt):
// whether the newest frame's slot is being written now. Nothing the bridge
// writes is trusted: the slot index is checked against the ring's slots and
// the mapping's size before its header is read.
#include <atomic>
#include <cstddef>
#include <cstdint>

#pragma push_macro("slots")
#undef slots
#include "framering/framering.h"
#pragma pop_macro("slots")

namespace orbui {

// True when the ring in [base, base + bytes) names a newest slot whose
// sequence is odd (the bridge writes it); false for no newest frame, a slot
// out of range or a mapping too small to hold the headers.
inline bool ringNewestBeingWritten(const uint8_t* base, size_t bytes) {
  if (base == nullptr || bytes < framering::kPixelsOffset) return false;
  auto* header = reinterpret_cast<framering::RingHeader*>(const_cast<uint8_t*>(base));
  const uint32_t latest = std::atomic_ref<uint32_t>(header->latest).load(std::memory_order_acquire);
  if (latest >= framering::kSlotCount) return false;
  auto* slotHeaders =
      reinterpret_cast<framering::SlotHeader*>(const_cast<uint8_t*>(base) + sizeof(framering::RingHeader));
  const uint64_t seq = std::atomic_ref<uint64_t>(slotHeaders[latest].seq).load(std::memory_order_acquire);
  return (seq & 1) != 0;
}

}  // namespace orbui
