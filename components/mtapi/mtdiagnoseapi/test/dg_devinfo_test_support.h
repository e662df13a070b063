#pragma once
// Bodies and event checks of the device information object's tables.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mtbustest/scenario.h"
#include "obj_fixture.h"

namespace devinfotest {

using mtbustest::Body;
using objtest::ObjEvent;
using Check = std::function<void(const ObjEvent&)>;

inline Body U(uint32_t v) { return {"mt.TU32", "value: " + std::to_string(v)}; }
inline Body S(int32_t v) { return {"mt.TS32", "value: " + std::to_string(v)}; }
inline Body U8(uint32_t v) { return {"mt.TU8", "value: " + std::to_string(v)}; }
inline Body B(bool v) { return {"mt.TBOOL32", v ? "value: true" : "value: false"}; }
inline Body Str(const std::string& v) { return {"mt.TString", "value: \"" + v + "\""}; }

inline std::vector<uint8_t> WordBytes(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> out(words.size() * 4);
  if (!words.empty()) std::memcpy(out.data(), words.data(), out.size());
  return out;
}

// The first datum is exactly these 32-bit values; no second datum.
inline Check Words(std::vector<uint32_t> words) {
  return [words](const ObjEvent& e) {
    EXPECT_EQ(e.data1, WordBytes(words));
    EXPECT_EQ(e.len1, words.size() * 4);
    EXPECT_FALSE(e.has2);
    EXPECT_EQ(e.len2, 0u);
  };
}
inline Check Word(uint32_t v) { return Words({v}); }
// A 4-byte first and a 4-byte second datum.
inline Check Two(uint32_t a, uint32_t b) {
  return [a, b](const ObjEvent& e) {
    EXPECT_EQ(e.data1, WordBytes({a}));
    EXPECT_EQ(e.data2, WordBytes({b}));
    EXPECT_EQ(e.len1, 4u);
    EXPECT_EQ(e.len2, 4u);
  };
}
// One byte.
inline Check Byte(uint8_t v) {
  return [v](const ObjEvent& e) {
    EXPECT_EQ(e.data1, std::vector<uint8_t>{v});
    EXPECT_EQ(e.len1, 1u);
    EXPECT_FALSE(e.has2);
  };
}
// No data at all.
inline Check NoData() {
  return [](const ObjEvent& e) {
    EXPECT_FALSE(e.has1);
    EXPECT_FALSE(e.has2);
    EXPECT_EQ(e.len1, 0u);
    EXPECT_EQ(e.len2, 0u);
  };
}
// A struct T as the first datum, checked further by `more`.
template <class T>
Check Struct(std::function<void(const T&)> more = {}) {
  return [more](const ObjEvent& e) {
    EXPECT_EQ(e.len1, sizeof(T));
    EXPECT_FALSE(e.has2);
    auto t = objtest::As<T>(e.data1);
    if (more) more(*t);
  };
}

}  // namespace devinfotest
