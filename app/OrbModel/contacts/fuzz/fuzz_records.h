#pragma once
// The client API's records the contact models' fuzz targets build from
// their input.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace orbfuzz {

// A record on the heap filled from the bytes: cut to its size, the
// remainder zero.
template <class T>
std::unique_ptr<T> Fill(const uint8_t* data, size_t size) {
  auto record = std::make_unique<T>();
  std::memset(static_cast<void*>(record.get()), 0, sizeof(T));
  std::memcpy(static_cast<void*>(record.get()), data, size < sizeof(T) ? size : sizeof(T));
  return record;
}

}  // namespace orbfuzz
