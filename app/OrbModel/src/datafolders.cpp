// The data folders.
#include "orb/datafolders.h"

namespace orb {

std::string DataFolders::getImConfigPathWithAccount(const std::string&) { return {}; }
std::string DataFolders::getImConfigPathWithAccountChar(const char*) { return {}; }
std::string DataFolders::getP2pChatPicturesPathByAccount(const std::string&) { return {}; }
std::string DataFolders::getP2pChatPicturesPathByAccountChar(const char*) { return {}; }
std::string DataFolders::getChatroomPicturesPathByAccount(const std::string&) { return {}; }
std::string DataFolders::getChatroomPicturesPathByAccountChar(const char*) { return {}; }
std::string DataFolders::getMacScreenCaptureFilePath() { return {}; }
std::string DataFolders::getDataMeetingPath() { return {}; }
std::string DataFolders::getDataMeetingPathByAccount(const std::string&, const std::string&) { return {}; }
std::string DataFolders::getDataMeetingPathByAccountChar(const char*, const std::string&) { return {}; }
std::string DataFolders::getDataMeetingPathAndSaveWhiteboardFilePath() { return {}; }
std::optional<ImageBytes> DataFolders::readP2pChatPictureByName(const std::string&, const char*, const std::string&) { return std::nullopt; }
std::string DataFolders::saveP2pChatPictureData(std::span<const std::uint8_t>, const std::string&, const char*, const std::string&) { return {}; }
std::string DataFolders::saveP2pChatPictureFilePath(const std::string&, const std::string&, const char*, const std::string&) { return {}; }
std::optional<ImageBytes> DataFolders::readChatroomPictureByName(const std::string&, const char*, const std::string&) { return std::nullopt; }
std::string DataFolders::saveChatroomPictureData(std::span<const std::uint8_t>, const std::string&, const char*, const std::string&) { return {}; }
std::string DataFolders::saveChatroomPictureFilePath(const std::string&, const std::string&, const char*, const std::string&) { return {}; }
std::string DataFolders::saveMacScreenCaptureImageData(std::span<const std::uint8_t>, const std::string&) { return {}; }
std::optional<ImageBytes> DataFolders::getMacScreenCaptureImageWithName(const std::string&) { return std::nullopt; }
std::string DataFolders::createMeetingLogoFileByName(const std::string&, bool) { return {}; }
std::string DataFolders::getMeetingLogoPath(const std::string&, bool) { return {}; }
bool DataFolders::clearMeetingLogos(const std::string&, bool) { return false; }
std::string DataFolders::saveDataMeetingPictureData(std::span<const std::uint8_t>, const std::string&, const char*, const std::string&) { return {}; }
std::string DataFolders::saveWhiteboardData(std::span<const std::uint8_t>, const std::string&, const std::string&) { return {}; }

}  // namespace orb
