// The configuration files and paths.
#include "orb/configfile.h"

namespace orb {

void ConfigFileController::updateConfigFilePathForMacOS() { }
std::string ConfigFileController::configFilePath() { return {}; }
std::string ConfigFileController::configFilePathInApplicationSupport() { return {}; }
std::string ConfigFileController::configFilePathInDocument() { return {}; }
std::string ConfigFileController::dataFilePath(const std::string&) { return {}; }
std::string ConfigFileController::dataFilePathInApplicationSupport(const std::string&) { return {}; }
std::string ConfigFileController::dataFilePathInDocument(const std::string&) { return {}; }
std::string ConfigFileController::filePathInDocument(const std::string&) { return {}; }
std::string ConfigFileController::documentDirectory() { return {}; }
std::string ConfigFileController::applicationSupportDirectory() { return {}; }
std::string ConfigFileController::logPathInDocument() { return {}; }
std::uint64_t ConfigFileController::fileSizeAtPath(const std::string&) { return 0; }
std::string ConfigFileController::getSystemSettingPath() { return {}; }
std::string ConfigFileController::getSystemSettingLoginUserFilePath() { return {}; }
std::string ConfigFileController::getPersonalSettingPathByAccount(const std::string&) { return {}; }
std::string ConfigFileController::getPersonalSettingPathByAccountChar(const char*) { return {}; }
std::string ConfigFileController::getOrganizationPathByAccount(const std::string&) { return {}; }
std::string ConfigFileController::getOrganizationPathByAccountChar(const char*) { return {}; }
std::string ConfigFileController::getContextIDPathWithFileName(const std::string&) { return {}; }
std::string ConfigFileController::getCoreDataPath() { return {}; }
void ConfigFileController::createSystemSettingConfigFile() { }
std::optional<PlistValue> ConfigFileController::getSystemSettingPathValueWithKey(const std::string&) { return std::nullopt; }
void ConfigFileController::modifySystemSettingPathValueOnKey(const std::string&, const PlistValue&) { }
std::optional<PlistValue> ConfigFileController::getLocalConfigValueWithKey(const std::string&) { return std::nullopt; }
void ConfigFileController::modifyLocalConfigValueOnKey(const std::string&, const PlistValue&) { }
bool ConfigFileController::isPersonalMeetingRoomOpen() { return false; }
bool ConfigFileController::isMeetingSoundSupport() { return false; }
bool ConfigFileController::isMicrophoneMute() { return false; }
bool ConfigFileController::isSpeakerQuiet() { return false; }
bool ConfigFileController::isLocalCameraOn() { return false; }
bool ConfigFileController::isShowPreMeetingSettingView() { return false; }
void ConfigFileController::saveLoginUserInformationToSystemFile(const PlistDictionary&) { }
std::optional<PlistArray> ConfigFileController::getSystemAllLoginUserArray() { return std::nullopt; }
void ConfigFileController::createPersonalSettingFile(const char*) { }
std::optional<PlistValue> ConfigFileController::getPersonalSettingValueWithKey(const std::string&, const std::string&) { return std::nullopt; }
std::optional<PlistValue> ConfigFileController::getPersonalSettingValueWithKey(const std::string&, const char*) { return std::nullopt; }
void ConfigFileController::modifyPersonalSettingValueOnKey(const std::string&, const PlistValue&, const char*) { }
std::optional<PlistValue> ConfigFileController::getOrganizationValueWithKey(const std::string&, const std::string&) { return std::nullopt; }
std::optional<PlistValue> ConfigFileController::getOrganizationValueWithKey(const std::string&, const char*) { return std::nullopt; }
void ConfigFileController::saveOrganizationValueOnKey(const std::string&, const PlistValue&, const char*) { }
std::uint32_t ConfigFileController::readChatContextIDByKey(const std::string&) { return 0; }
void ConfigFileController::saveChatContextID(std::uint32_t, const std::string&) { }
std::uint32_t ConfigFileController::readHistoryContextIDByKey(const std::string&) { return 0; }
void ConfigFileController::saveHistoryContextID(std::uint32_t, const std::string&) { }
std::uint32_t ConfigFileController::readContextIDByKey(const std::string&, const std::string&) { return 0; }
void ConfigFileController::saveContextID(std::uint32_t, const std::string&, const std::string&) { }
std::string ConfigFileController::saveThreadContent(const std::string&, const std::string&) { return {}; }
std::string ConfigFileController::saveMainThreadContent(const std::string&, const std::string&) { return {}; }
std::string ConfigFileController::saveCurrentThreadContent(const std::string&, const std::string&) { return {}; }
std::string ConfigFileController::saveCrashContent(const std::string&) { return {}; }
std::optional<PlistValue> ConfigFileController::getUserDefault(const std::string&) { return std::nullopt; }
void ConfigFileController::setUserDefault(const std::string&, const PlistValue&) { }
void ConfigFileController::removeUserDefault(const std::string&) { }
std::string ConfigFileController::getSqliteName() { return {}; }
void ConfigFileController::setSqliteName(const std::string&) { }

}  // namespace orb
