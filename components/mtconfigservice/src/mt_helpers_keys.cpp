// Composite key texts: star keys ("mtpa*0*0") and bus session keys
// ("<instance>*<node>").

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "mtconfigservice/appinskey.h"
#include "mtconfigservice/mthelpers.h"

namespace {

constexpr uint32_t kInvalidU32 = 0xFFFFFFFFu;
constexpr char kInvalidU32Text[] = "INVALID_U32";
constexpr size_t kStarKeyMax = 127;
constexpr size_t kAppInsKeyMax = 21;

// Decimal value of the leading sign and digits of the text, as atoi reads
// it (without its undefined overflow: the value wraps to 32 bits).
int ReadInt(const std::string& text) {
  return static_cast<int>(std::strtoll(text.c_str(), nullptr, 10));
}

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

bool MtAppendAppInsKey(int second, int first, std::string& out) {
  char text[kAppInsKeyMax + 1];
  std::snprintf(text, sizeof text, "%d*%d", first, second);
  out = text;
  return true;
}

bool MtParseAppInsKey(const std::string& text, int& second, int& first) {
  const size_t length = text.size();
  if (length < 3 || length > kAppInsKeyMax) return false;
  const size_t star = text.find('*');
  if (star == std::string::npos || star < 1 || star > 10) return false;
  const size_t after = length - star - 1;
  if (after < 1 || after > 10) return false;
  const std::string before_text = text.substr(0, star);
  const std::string after_text = text.substr(star + 1);
  const int before_value = ReadInt(before_text);
  const int after_value = ReadInt(after_text);
  if (before_value == 0 && before_text != "0") return false;
  if (after_value == 0 && after_text != "0") return false;
  first = before_value;
  second = after_value;
  return true;
}
