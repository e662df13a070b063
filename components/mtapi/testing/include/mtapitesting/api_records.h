#pragma once
// API structs in tests: zeroed on the heap, text fields filled as the API
// reads them.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace mtapitesting {

// A zeroed API struct on the heap (several are megabytes long).
template <class T>
std::unique_ptr<T> Zeroed() {
  auto p = std::make_unique_for_overwrite<T>();
  std::memset(static_cast<void*>(p.get()), 0, sizeof(T));
  return p;
}

// A text into a char[N] field: at most N-1 characters, the rest of the
// field zero.
template <size_t N>
void Put(char (&field)[N], std::string_view text) {
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, N - n);
}

}  // namespace mtapitesting
