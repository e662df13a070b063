// Checked path components.
#include "orb/safename.h"

namespace orb {

// Checks names and relative paths before they are joined into file paths, and measures how much of
// a text is well-formed UTF-8. The path check and the join both rest on the single-name check. The
// UTF-8 scan is separate: a name can pass here without being valid UTF-8.
bool IsSafeName(std::string_view name) {
  if (name.empty() || name.size() > kMaxSafeNameBytes) return false;
  if (name.front() == '.') return false;  // also refuses "." and ".."
  for (char c : name) {
    if (c == '/' || c == '\0') return false;
  }
  return true;
}

// Each part must pass by itself, so "a/b" is accepted, while "/a", "a/" and "a//b" fail on an
// empty part.
bool IsSafeRelativePath(std::string_view path) {
  if (path.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!IsSafeName(part)) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// An empty result means refusal; test for it before using the path.
std::string JoinSafeName(std::string_view dir, std::string_view name) {
  if (dir.empty() || !IsSafeName(name)) return {};
  std::string out(dir);
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

size_t ValidUtf8PrefixLength(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len = 0;
    uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return i;
    }
    // A sequence cut off at the end stops the scan at its lead byte: "a" followed by E2 82 gives
    // 1.
    if (i + len > n) return i;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Refuses overlong forms: E0 80 80 decodes to 0, which needs one byte.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return i;
    if (cp >= 0xD800 && cp <= 0xDFFF) return i;
    i += len;
  }
  return n;
}

bool IsValidUtf8(std::string_view text) { return ValidUtf8PrefixLength(text) == text.size(); }

}  // namespace orb
