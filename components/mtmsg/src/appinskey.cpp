// Bus session keys ("<instance>*<node>").

#include "mtmsg/appinskey.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr size_t kAppInsKeyMax = 21;

// Decimal value of the leading sign and digits of the text, as atoi reads
// it (without its undefined overflow: the value wraps to 32 bits).
int ReadKeyPart(const std::string& text) {
  return static_cast<int>(std::strtoll(text.c_str(), nullptr, 10));
}

}  // namespace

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
  const int before_value = ReadKeyPart(before_text);
  const int after_value = ReadKeyPart(after_text);
  if (before_value == 0 && before_text != "0") return false;
  if (after_value == 0 && after_text != "0") return false;
  first = before_value;
  second = after_value;
  return true;
}
