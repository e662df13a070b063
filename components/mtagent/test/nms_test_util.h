#pragma once
// Test helpers of the NMS codec tests: filling fixed text fields, reading a
// written text back, and telling an untouched record.

#include <gtest/gtest.h>
#include <json/value.h>

#include <cstddef>
#include <cstring>
#include <string_view>

#include "nms/nms_json.h"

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

// A text read by the guarded reader, which must find a JSON object in it.
inline Json::Value ReadObject(std::string_view text) {
  Json::Value root;
  EXPECT_TRUE(NmsReadObject(text, root)) << text;
  return root;
}

// True when every byte of the record is zero, as a value-initialised one.
template <typename T>
bool AllZero(const T& rec) {
  const T zero{};
  return std::memcmp(&rec, &zero, sizeof(T)) == 0;
}

}  // namespace nmstest
