// Private files and folders.
#include "orb/privatefile.h"

namespace orb {

bool MakePrivateFolders(const std::string&, const std::string&) { return false; }
bool IsFolder(const std::string&) { return false; }
bool PathExists(const std::string&) { return false; }
std::optional<std::vector<std::uint8_t>> ReadPrivateFile(const std::string&, std::size_t) { return std::nullopt; }
bool WritePrivateFileAtomically(const std::string&, std::span<const std::uint8_t>) { return false; }
bool WritePrivateFileAtomically(const std::string&, std::string_view) { return false; }
std::mutex& FileLock(const std::string&) {
  static std::mutex m;
  return m;
}

}  // namespace orb
