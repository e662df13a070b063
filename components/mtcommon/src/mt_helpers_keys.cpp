// Composite key texts: star keys ("mtpa*0*0").

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "mtcommon/mthelpers.h"

namespace {

constexpr uint32_t kInvalidU32 = 0xFFFFFFFFu;
constexpr char kInvalidU32Text[] = "INVALID_U32";
constexpr size_t kStarKeyMax = 127;

uint32_t ReadStarNumber(std::string_view part) {
  if (part == kInvalidU32Text) return kInvalidU32;
  const std::string text(part);
  return static_cast<uint32_t>(std::strtoull(text.c_str(), nullptr, 10));
}

void AppendStarNumber(std::string& out, uint32_t value) {
  if (value == kInvalidU32) {
    out += kInvalidU32Text;
  } else {
    out += std::to_string(value);
  }
}

}  // namespace

int MtMakeStarKey(const char* prefix, uint32_t a, uint32_t b, std::string& out) {
  if (prefix == nullptr) return 0;
  std::string key(prefix);
  key += '*';
  AppendStarNumber(key, a);
  key += '*';
  AppendStarNumber(key, b);
  if (key.size() > kStarKeyMax) key.resize(kStarKeyMax);
  out = std::move(key);
  return 1;
}

int MtParseStarKey(const char* text, const char* prefix, uint32_t& a, uint32_t& b) {
  if (text == nullptr || prefix == nullptr) return 0;
  const std::string_view all(text);
  const std::string_view pre(prefix);
  if (all.substr(0, pre.size()) != pre) return 0;
  // The prefix is followed by one separator character, then "a*b".
  if (all.size() <= pre.size() + 1) return 0;
  const std::string_view rest = all.substr(pre.size() + 1);
  const size_t star = rest.find('*');
  if (star == std::string_view::npos || star == 0 || star + 1 == rest.size()) return 0;
  a = ReadStarNumber(rest.substr(0, star));
  b = ReadStarNumber(rest.substr(star + 1));
  return 1;
}
