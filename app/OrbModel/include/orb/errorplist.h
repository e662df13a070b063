#pragma once
// User-visible error texts by error id, from the four error-text property
// lists the application ships ("LocalError", "ELoginError", "MeetingError",
// "MeetingAgendaError"). Each list is an XML property list whose top level
// is a dictionary from key (the error id in decimal for the id lists) to a
// Chinese display text. A missing list or entry gives nothing.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace orb {

class ErrorPlistUtil {
 public:
  ErrorPlistUtil() = delete;

  // The folder of the application's resources (the build's resources folder
  // unless the shell set another one at launch, before any reader runs).
  static std::string resourcesDirectory();
  static void setResourcesDirectory(const std::string& path);
  // <resources>/<name>.<type> when that file exists, else nothing. A name
  // that is not one plain path component gives nothing.
  static std::optional<std::string> resourcePath(const std::string& name, const std::string& type);

  // Path of the resource <name>.plist, or nothing.
  static std::optional<std::string> plistFilePath(const std::string& name);
  // The whole list as key -> text (the file is read on every call); nothing
  // when the file is missing or is not a dictionary property list.
  static std::optional<std::map<std::string, std::string>> plistData(const std::string& name);

  // Entry of "LocalError" under key, or nothing.
  static std::optional<std::string> localErrorForKey(const std::string& key);
  // Entry of "ELoginError" under the id in decimal; else its entry "21000".
  static std::optional<std::string> loginErrorID(uint64_t id);
  // Entry of "MeetingError" under the id in decimal; else its entry "30000".
  static std::optional<std::string> meetingErrorID(uint64_t id);
  // Entry of "MeetingAgendaError" under the id in decimal; no fallback.
  static std::optional<std::string> meetingAgendaErrorID(uint64_t id);
};

}  // namespace orb
