// Error texts by id from the application's error-text property lists.
#include "orb/errorplist.h"

#include <sys/stat.h>

#include <mutex>

#include "orb/plist.h"
#include "orb/safename.h"

#ifndef ORB_RESOURCES_DIR
#define ORB_RESOURCES_DIR ""
#endif

namespace orb {
namespace errorplist_impl {

// Both accessors below take this mutex, and the getter returns a copy made under the lock, so no
// reference to the shared string leaves it.
std::mutex g_resourcesMutex;
// The string is built at the first call and holds the build's ORB_RESOURCES_DIR until a directory
// is set. Call this with g_resourcesMutex held, since it hands out the shared string itself.
std::string& errorResourcesDir() {
  static std::string dir = ORB_RESOURCES_DIR;
  return dir;
}

// The list is read from disk again for each lookup, so a changed directory or file counts from the
// next call on. A missing list and a missing key give the same empty result.
std::optional<std::string> errorListEntry(const std::string& list, const std::string& key) {
  std::optional<std::map<std::string, std::string>> data = ErrorPlistUtil::plistData(list);
  if (!data) return std::nullopt;
  auto it = data->find(key);
  if (it == data->end()) return std::nullopt;
  return it->second;
}

// The entry under the id, else the list's fallback entry (both from one
// reading of the list).
std::optional<std::string> errorListEntryOrFallback(const std::string& list, uint64_t id, const char* fallback) {
  std::optional<std::map<std::string, std::string>> data = ErrorPlistUtil::plistData(list);
  if (!data) return std::nullopt;
  auto it = data->find(std::to_string(id));
  // With id 5 and fallback "21000", the key "5" is tried first, then "21000". If the list has
  // neither, the caller gets nothing.
  if (it == data->end()) it = data->find(fallback);
  if (it == data->end()) return std::nullopt;
  return it->second;
}

}  // namespace errorplist_impl

using namespace errorplist_impl;

std::string ErrorPlistUtil::resourcesDirectory() {
  std::lock_guard<std::mutex> lock(g_resourcesMutex);
  return errorResourcesDir();
}

void ErrorPlistUtil::setResourcesDirectory(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_resourcesMutex);
  errorResourcesDir() = path;
}

std::optional<std::string> ErrorPlistUtil::resourcePath(const std::string& name, const std::string& type) {
  std::string file = type.empty() ? name : name + "." + type;
  // The check covers the joined name, such as "LocalError.plist", and comes before a path is
  // built, so a refused name never reaches the file system.
  if (!IsSafeName(file)) return std::nullopt;
  std::string dir = resourcesDirectory();
  // Without this test an unset directory would turn the path into "/" plus the file name, at the
  // root of the file system.
  if (dir.empty()) return std::nullopt;
  std::string path = dir + "/" + file;
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file is accepted, while a directory is
  // not.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return path;
}

std::optional<std::string> ErrorPlistUtil::plistFilePath(const std::string& name) {
  return resourcePath(name, "plist");
}

std::optional<std::map<std::string, std::string>> ErrorPlistUtil::plistData(const std::string& name) {
  std::optional<std::string> path = plistFilePath(name);
  if (!path) return std::nullopt;
  // The lists are small: a bound of 1 MiB for the file.
  PlistLimits limits;
  limits.max_bytes = 1u << 20;
  std::optional<PlistValue> list = ReadPlistFile(*path, limits);
  if (!list || !list->isDictionary()) return std::nullopt;
  // The texts; entries of another type are no texts and are left out.
  std::map<std::string, std::string> out;
  for (const auto& [key, value] : *list->dictionary()) {
    if (const std::string* text = value.string()) out.emplace(key, *text);
  }
  // A dictionary without texts gives an empty map, which differs from the empty optional of an
  // unreadable list.
  return out;
}

std::optional<std::string> ErrorPlistUtil::localErrorForKey(const std::string& key) { return errorListEntry("LocalError", key); }

std::optional<std::string> ErrorPlistUtil::loginErrorID(uint64_t id) {
  return errorListEntryOrFallback("ELoginError", id, "21000");
}

std::optional<std::string> ErrorPlistUtil::meetingErrorID(uint64_t id) {
  return errorListEntryOrFallback("MeetingError", id, "30000");
}

std::optional<std::string> ErrorPlistUtil::meetingAgendaErrorID(uint64_t id) {
  // This list has no fallback entry, so an unknown id gives no text.
  return errorListEntry("MeetingAgendaError", std::to_string(id));
}

}  // namespace orb
