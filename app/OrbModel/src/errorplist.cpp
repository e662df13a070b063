// Error texts by id from the application's error-text property lists.
#include "orb/errorplist.h"

namespace orb {

std::string ErrorPlistUtil::resourcesDirectory() { return {}; }
void ErrorPlistUtil::setResourcesDirectory(const std::string&) {}
std::optional<std::string> ErrorPlistUtil::resourcePath(const std::string&, const std::string&) { return {}; }
std::optional<std::string> ErrorPlistUtil::plistFilePath(const std::string&) { return {}; }
std::optional<std::map<std::string, std::string>> ErrorPlistUtil::plistData(const std::string&) { return {}; }
std::optional<std::string> ErrorPlistUtil::localErrorForKey(const std::string&) { return {}; }
std::optional<std::string> ErrorPlistUtil::loginErrorID(uint64_t) { return {}; }
std::optional<std::string> ErrorPlistUtil::meetingErrorID(uint64_t) { return {}; }
std::optional<std::string> ErrorPlistUtil::meetingAgendaErrorID(uint64_t) { return {}; }

}  // namespace orb
