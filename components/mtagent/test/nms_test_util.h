#pragma once
// Test helpers of the NMS codec tests: filling fixed text fields.

#include <cstddef>
#include <cstring>
#include <string_view>

namespace nmstest {

// Copies text into a fixed field, cut to the field and NUL-terminated.
template <size_t N>
void PutText(char (&field)[N], std::string_view text) {
  const size_t n = text.size() < N ? text.size() : N - 1;
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// Fills a field to its last byte, leaving no NUL.
template <size_t N>
void FillUnterminated(char (&field)[N], char c) {
  std::memset(field, c, N);
}

}  // namespace nmstest
