#pragma once
// Small file helpers of the log, crash and error-text utilities: the
// document folder, private folders and files, the dump time stamp, and a
// reader of string-valued property-list dictionaries.

#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace orb::crashutil {

// <D>: $XDG_STATE_HOME/orb/Config, else ~/.local/state/orb/Config; empty
// when neither an absolute XDG_STATE_HOME nor HOME is set. Not created.
std::string documentFolder();
// Makes every missing folder of an absolute path with mode 0700 (whatever
// the umask). True when the path is a folder afterwards.
bool makePrivateFolders(const std::string& path);
// Replaces the file with the text: temporary file 0600, fsync, rename.
bool writePrivateFile(const std::string& path, const std::string& text);
// Reads a regular file (O_NOFOLLOW) of at most maxBytes.
std::optional<std::string> readFile(const std::string& path, size_t maxBytes);
// Local time as yyyyMMddHHmmss.
std::string localTimeStamp();
// One plain path component: not empty, no "/" or NUL, no leading dot, at
// most 128 bytes.
bool isPlainComponent(const std::string& name);
// The string entries of an XML property list whose top level is a
// dictionary (other values are skipped); nothing when the file is missing or
// is not such a list.
std::optional<std::map<std::string, std::string>> readStringDictionaryPlist(const std::string& path);

}  // namespace orb::crashutil
