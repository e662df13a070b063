// Checked path components.
#include "orb/safename.h"

namespace orb {

bool IsSafeName(std::string_view name) {
  if (name.empty() || name.size() > kMaxSafeNameBytes) return false;
  if (name.front() == '.') return false;  // also refuses "." and ".."
  for (char c : name) {
    if (c == '/' || c == '\0') return false;
  }
  return true;
}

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

std::string JoinSafeName(std::string_view dir, std::string_view name) {
  if (dir.empty() || !IsSafeName(name)) return {};
  std::string out(dir);
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

}  // namespace orb
