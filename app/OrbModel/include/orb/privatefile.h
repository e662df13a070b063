// Private files and folders under the user's own directories: folders 0700,
// files 0600 whatever the umask, final components opened with O_NOFOLLOW,
// whole-file writes through a temporary file, fsync and rename, bounded reads,
// and one in-process lock per file for read-modify-write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orb {

// The largest file ReadPrivateFile reads unless told otherwise.
inline constexpr std::size_t kMaxPrivateFileBytes = 64u * 1024u * 1024u;

// Makes `path` a folder: each missing folder from `root` (which must exist or
// be creatable) down to `path` is created with mode 0700. Folders below `root`
// that exist must be real folders, not symbolic links. `path` must lie in or
// below `root`. True when `path` is a folder afterwards.
[[nodiscard]] bool MakePrivateFolders(const std::string& root, const std::string& path);

// True when `path` names a real folder (not following a final symbolic link).
[[nodiscard]] bool IsFolder(const std::string& path);

// True when something (a file, folder or link) exists at `path`.
[[nodiscard]] bool PathExists(const std::string& path);

// Reads the whole regular file at `path` (O_NOFOLLOW). Nothing when it is
// missing, not a regular file, larger than `max_bytes`, or unreadable.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> ReadPrivateFile(const std::string& path,
                                                                       std::size_t max_bytes = kMaxPrivateFileBytes);

// Replaces the file at `path` with `bytes`: a temporary file (0600) in the
// same folder, written, fsync'd and renamed over `path`, then the folder is
// fsync'd. A symbolic link at `path` is replaced, never followed. False on any
// failure (the old file then stays as it was).
[[nodiscard]] bool WritePrivateFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);
[[nodiscard]] bool WritePrivateFileAtomically(const std::string& path, std::string_view text);

// Copies the file at `source` (followed as given) to `dest`, a new 0600 file
// that appears whole or not at all; fails when something exists at `dest`.
// On failure `error` (when given) says why.
[[nodiscard]] bool CopyFileExclusively(const std::string& source, const std::string& dest, std::string* error = nullptr);

// Removes `path` with everything under it (symbolic links inside are removed,
// not followed). False when nothing was there or something stayed.
[[nodiscard]] bool RemoveTree(const std::string& path);

// The lock that guards read-modify-write of the file at `path` within this
// process (one per path, never released).
[[nodiscard]] std::mutex& FileLock(const std::string& path);

}  // namespace orb
