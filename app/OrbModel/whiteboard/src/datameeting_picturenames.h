#pragma once
// Where the whiteboard's picture files live: one file per picture entity in
// the meeting's data-meeting folder, named after the entity id alone (never
// after a name or an address a peer sends), and the checks of those files
// that never follow a symbolic link.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orb::picturenames {

// "<id>.png" when the id is 1-64 of [0-9A-Za-z-], else the SHA-256 of the
// id's bytes as 64 lower-case hex digits + ".png". Always one safe path
// component.
[[nodiscard]] std::string pictureFileName(std::string_view entityId);

// folder + "/" + pictureFileName(entityId); empty when the folder is empty.
[[nodiscard]] std::string picturePath(const std::string& folder, std::string_view entityId);

// True when a regular file is at the path and the path's last part is not a
// symbolic link (opened with O_NOFOLLOW).
[[nodiscard]] bool regularFileExists(const std::string& path);
// The size of that regular file; 0 when there is none.
[[nodiscard]] uint64_t regularFileSize(const std::string& path);

}  // namespace orb::picturenames
