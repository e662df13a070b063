#pragma once
// Small file helpers of the log and crash utilities: private folders for a
// path given whole and a bounded file read.

#include <cstddef>
#include <optional>
#include <string>

namespace orb::crashutil {

// Makes every missing folder of an absolute path with mode 0700 (whatever
// the umask). True when the path is a folder afterwards.
bool makePrivateFolders(const std::string& path);
// Reads a regular file (O_NOFOLLOW) of at most maxBytes.
std::optional<std::string> readFile(const std::string& path, size_t maxBytes);

}  // namespace orb::crashutil
