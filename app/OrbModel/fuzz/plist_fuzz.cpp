// The settings writer's round trip: the input bytes build a property list
// (texts and keys of any bytes, numbers of any bits, dates of any second,
// arrays and dictionaries nested as deep as the bytes say), which is
// written and read back. What is written reads back as the same value; what
// could not read back is refused (an empty text) and nothing else is.
//
// The input, byte by byte: a tag picks the value (tag % 9: text, integer,
// real, Boolean, date, data, array, dictionary, a chain of nested arrays);
// lengths and counts are one byte; numbers take eight bytes (fewer at the
// end of the input, the rest zero).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "orb/plist.h"
#include "zurtest/task_stack.h"

// The settings are written and read on the models' queues (pool threads).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace plistfuzz {

using orb::PlistArray;
using orb::PlistData;
using orb::PlistDate;
using orb::PlistDictionary;
using orb::PlistValue;

constexpr int kReadableDepth = 64;  // the reader's default depth
constexpr int kBuildDepth = 80;     // deeper than that, to reach the refusal
constexpr size_t kMaxValues = 4096;

class Builder {
 public:
  Builder(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

  PlistValue Build(int depth) {
    ++values_;
    const uint8_t tag = Byte();
    switch (tag % 9) {
      case 0: return PlistValue(Text());
      case 1: return PlistValue(static_cast<long long>(Word()));
      case 2: {
        const uint64_t bits = Word();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return PlistValue(d);
      }
      case 3: return PlistValue((tag & 0x10) != 0);
      case 4: {
        // Mostly seconds within a few thousand years of 1970, sometimes
        // any 64-bit count.
        const int64_t raw = static_cast<int64_t>(Word());
        const int64_t s = (tag & 0x80) != 0 ? raw : raw % (int64_t(400) * 366 * 86400 * 25);
        return PlistValue(PlistDate(std::chrono::seconds(s)));
      }
      case 5: {
        const std::string t = Text();
        return PlistValue(PlistData(t.begin(), t.end()));
      }
      case 6: {
        PlistArray a;
        const size_t n = Byte() % 8;
        for (size_t i = 0; i < n && Room(depth); ++i) a.push_back(Build(depth + 1));
        return PlistValue(std::move(a));
      }
      case 7: {
        PlistDictionary d;
        const size_t n = Byte() % 8;
        for (size_t i = 0; i < n && Room(depth); ++i) {
          std::string key = Text();
          d.insert_or_assign(std::move(key), Build(depth + 1));
        }
        return PlistValue(std::move(d));
      }
      default: {
        // levels of one-element arrays around a leaf
        const int levels = std::min(Byte() % kBuildDepth, kBuildDepth - depth);
        PlistValue v(Text());
        for (int i = 0; i < levels; ++i) v = PlistValue(PlistArray{std::move(v)});
        return v;
      }
    }
  }

 private:
  bool Room(int depth) const { return p_ < end_ && depth < kBuildDepth && values_ < kMaxValues; }
  uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
  uint64_t Word() {
    uint64_t w = 0;
    for (int i = 0; i < 8; ++i) w = (w << 8) | Byte();
    return w;
  }
  std::string Text() {
    const size_t n = Byte();
    const size_t take = std::min<size_t>(n, static_cast<size_t>(end_ - p_));
    std::string s(reinterpret_cast<const char*>(p_), take);
    p_ += take;
    return s;
  }

  const uint8_t* p_;
  const uint8_t* end_;
  size_t values_ = 0;
};

// The years 0 to 9999 in seconds: the dates a plist date text can hold.
bool DateFits(PlistDate d) {
  using namespace std::chrono;
  const auto first = sys_days(year(0) / 1 / 1);
  const auto last = sys_days(year(9999) / 12 / 31) + seconds(86399);
  return d >= first && d <= last;
}

// What the writer must refuse: a NUL in a text or key, a date it cannot
// write, a value deeper than the reader reads.
bool Writable(const PlistValue& v, int depth) {
  if (depth > kReadableDepth) return false;
  switch (v.type()) {
    case PlistValue::Type::kString: return v.string()->find('\0') == std::string::npos;
    case PlistValue::Type::kDate: return DateFits(*v.date());
    case PlistValue::Type::kArray:
      for (const auto& e : *v.array())
        if (!Writable(e, depth + 1)) return false;
      return true;
    case PlistValue::Type::kDictionary:
      for (const auto& [k, e] : *v.dictionary())
        if (k.find('\0') != std::string::npos || !Writable(e, depth + 1)) return false;
      return true;
    default: return true;
  }
}

// Equal values; a NaN reads back as a NaN.
bool Same(const PlistValue& a, const PlistValue& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case PlistValue::Type::kReal: {
      const double x = *a.real(), y = *b.real();
      return (std::isnan(x) && std::isnan(y)) || x == y;
    }
    case PlistValue::Type::kArray: {
      const PlistArray &x = *a.array(), &y = *b.array();
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i)
        if (!Same(x[i], y[i])) return false;
      return true;
    }
    case PlistValue::Type::kDictionary: {
      const PlistDictionary &x = *a.dictionary(), &y = *b.dictionary();
      if (x.size() != y.size()) return false;
      for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
        if (i->first != j->first || !Same(i->second, j->second)) return false;
      return true;
    }
    default: return a == b;
  }
}

}  // namespace plistfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plistfuzz::Builder builder(data, size);
  const orb::PlistValue value = builder.Build(1);
  const std::string xml = orb::SerializePlist(value);
  if (!plistfuzz::Writable(value, 1)) {
    if (!xml.empty()) __builtin_trap();  // written, yet it cannot read back
    return 0;
  }
  if (xml.empty()) __builtin_trap();  // refused, yet nothing stands in its way
  const auto back = orb::ParsePlist(xml);
  if (!back || !plistfuzz::Same(*back, value)) __builtin_trap();
  return 0;
}
