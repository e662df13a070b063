// The data folders: IM configuration, chat pictures by account and month,
// screen captures, meeting logos and data-meeting files.
#include "orb/datafolders.h"

#include <sys/stat.h>

#include "configpaths.h"
#include "orb/privatefile.h"
#include "orb/safename.h"

namespace orb {
namespace datafolders_internal {

namespace cp = configpaths;

// Turns accounts, months and file names into paths below the configuration or application support
// folder, then reads, writes or copies bytes there. The public methods check outside names, get a
// location from a path helper and hand it to the read, write or copy helper. Functions that return
// a path use an empty string for failure, and the picture readers use nullopt. No state is kept
// here between calls; the base folders are asked for again on each one.
std::string PersonalLeaf(const std::string& account, const char* leaf) {
  if (!IsSafeName(account)) return {};
  const std::string config = cp::ConfigFolder();
  if (config.empty()) return {};
  return cp::Folder(cp::DataBase(), config + "/Personal/" + account + "/" + leaf);
}

// Here rest goes into the path as given, so a caller must check outside names first, as
// getDataMeetingPathByAccount does.
std::string ConfigSub(const std::string& rest) {
  const std::string config = cp::ConfigFolder();
  if (config.empty()) return {};
  return cp::Folder(cp::DataBase(), config + "/" + rest);
}

// Returns the full path only after the write reports success, so an empty answer covers both a
// refused name and a failed write.
std::string WriteBytes(const std::string& folder, const std::string& name, std::span<const std::uint8_t> bytes) {
  const std::string path = JoinSafeName(folder, name);
  if (path.empty() || !WritePrivateFileAtomically(path, bytes)) return {};
  return path;
}

// <pictures>/<month>, made; empty when a name is refused or a folder fails.
std::string MonthFolder(const std::string& pictures, const std::string& yyyymm) {
  const std::string month = JoinSafeName(pictures, yyyymm);
  if (month.empty()) return {};
  return cp::Folder(cp::DataBase(), month);
}

// Joins the month directly instead of calling MonthFolder, so looking for a picture does not make
// a month folder.
std::optional<ImageBytes> ReadPicture(const std::string& pictures, const std::string& name, const std::string& yyyymm) {
  if (pictures.empty() || !IsSafeName(name)) return std::nullopt;
  const std::string path = JoinSafeName(JoinSafeName(pictures, yyyymm), name);
  if (path.empty()) return std::nullopt;
  return ReadPrivateFile(path);
}

// The name is tested before MonthFolder runs, so a refused name leaves no new month folder behind.
std::string SavePicture(const std::string& pictures, std::span<const std::uint8_t> bytes, const std::string& name,
                        const std::string& yyyymm) {
  if (pictures.empty() || !IsSafeName(name)) return {};
  return WriteBytes(MonthFolder(pictures, yyyymm), name, bytes);
}

// The text in op is only a label for the log. A refused name or a failed folder returns empty
// without a log line; only the copy itself is logged.
std::string CopyPicture(const std::string& pictures, const std::string& source, const std::string& name,
                        const std::string& yyyymm, const char* op) {
  if (pictures.empty() || !IsSafeName(name)) return {};
  const std::string dest = JoinSafeName(MonthFolder(pictures, yyyymm), name);
  if (dest.empty()) return {};
  std::string from = source;
  for (std::size_t at; (at = from.find("file://")) != std::string::npos;) from.erase(at, 7);
  std::string error;
  // The reason for a failed copy goes to the log only; the caller just sees an empty path.
  if (!CopyFileExclusively(from, dest, &error)) {
    cp::Log(std::string(op) + ":error: " + error);
    return {};
  }
  cp::Log(std::string(op) + ":success");
  return dest;
}

// Builds the path text only. createMeetingLogoFileByName passes it on to Folder, while the lookup
// and the clearing use it directly.
std::string LogoFolderPath(bool isOrbH323) {
  const std::string config = cp::ConfigFolder();
  if (config.empty()) return {};
  return config + (isOrbH323 ? "/OrbMeetingPictures" : "/MeetingPictures");
}


// Every name of a picture path is checked before any folder is made.
bool PictureNamesOk(const char* account, const std::string& name, const std::string& yyyymm) {
  // The null test stands first so that the short circuit keeps a null account from reaching
  // IsSafeName.
  return account != nullptr && IsSafeName(account) && IsSafeName(name) && IsSafeName(yyyymm);
}

}  // namespace datafolders_internal

namespace dfi = datafolders_internal;

// The account is checked inside PersonalLeaf. Account "anna" leads to Personal/anna/ImConfig below
// the configuration folder.
std::string DataFolders::getImConfigPathWithAccount(const std::string& account) {
  return dfi::PersonalLeaf(account, "ImConfig");
}
// A std::string must not be built from a null pointer, so null is answered before the conversion.
// The other methods ending in Char follow the same pattern.
std::string DataFolders::getImConfigPathWithAccountChar(const char* account) {
  return account == nullptr ? std::string() : getImConfigPathWithAccount(account);
}
// Differs from the IM configuration path in the last folder only, so the folders of one account
// sit side by side.
std::string DataFolders::getP2pChatPicturesPathByAccount(const std::string& account) {
  return dfi::PersonalLeaf(account, "P2pChatPictures");
}
std::string DataFolders::getP2pChatPicturesPathByAccountChar(const char* account) {
  return account == nullptr ? std::string() : getP2pChatPicturesPathByAccount(account);
}
std::string DataFolders::getChatroomPicturesPathByAccount(const std::string& account) {
  return dfi::PersonalLeaf(account, "ChatroomPictures");
}
std::string DataFolders::getChatroomPicturesPathByAccountChar(const char* account) {
  return account == nullptr ? std::string() : getChatroomPicturesPathByAccount(account);
}

// Starts from ApplicationSupport, not ConfigFolder, and has no account in the path, so captures of
// different accounts share one folder.
std::string DataFolders::getMacScreenCaptureFilePath() {
  const std::string support = configpaths::ApplicationSupport();
  if (support.empty()) return {};
  return configpaths::Folder(configpaths::DataBase(), support + "/OrbMac/Temp/ScreenCapture");
}

// The same folder name is written out again in the two path builders below; the three texts must
// stay equal to keep those folders inside this one.
std::string DataFolders::getDataMeetingPath() { return dfi::ConfigSub("DataMettingFiles"); }

std::string DataFolders::getDataMeetingPathByAccount(const std::string& account, const std::string& meetingE164) {
  // ConfigSub does not check its argument, so both parts are tested before they are joined.
  // Account "anna" and meeting "7001" give DataMettingFiles/anna/7001.
  if (!IsSafeName(account) || !IsSafeName(meetingE164)) return {};
  return dfi::ConfigSub("DataMettingFiles/" + account + "/" + meetingE164);
}

std::string DataFolders::getDataMeetingPathByAccountChar(const char* account, const std::string& meetingE164) {
  return account == nullptr ? std::string() : getDataMeetingPathByAccount(account, meetingE164);
}

std::string DataFolders::getDataMeetingPathAndSaveWhiteboardFilePath() {
  return dfi::ConfigSub("DataMettingFiles/Whiteboard");
}

// A null account or a refused name answers nullopt before the pictures path is asked for.
std::optional<ImageBytes> DataFolders::readP2pChatPictureByName(const std::string& name, const char* account,
                                                                const std::string& yyyymm) {
  if (!dfi::PictureNamesOk(account, name, yyyymm)) return std::nullopt;
  return dfi::ReadPicture(getP2pChatPicturesPathByAccountChar(account), name, yyyymm);
}

// On success the answer is the path of the new file, ending for example in
// P2pChatPictures/202401/a.png.
std::string DataFolders::saveP2pChatPictureData(std::span<const std::uint8_t> bytes, const std::string& name,
                                                const char* account, const std::string& yyyymm) {
  if (!dfi::PictureNamesOk(account, name, yyyymm)) return {};
  return dfi::SavePicture(getP2pChatPicturesPathByAccountChar(account), bytes, name, yyyymm);
}

std::string DataFolders::saveP2pChatPictureFilePath(const std::string& sourcePath, const std::string& name,
                                                    const char* account, const std::string& yyyymm) {
  if (!dfi::PictureNamesOk(account, name, yyyymm)) return {};
  return dfi::CopyPicture(getP2pChatPicturesPathByAccountChar(account), sourcePath, name, yyyymm,
                          "saveP2pChatPictureFilePath");
}

// The three chatroom methods mirror the P2P ones and differ only in the folder getter and the log
// label, so a change to one group usually belongs in the other.
std::optional<ImageBytes> DataFolders::readChatroomPictureByName(const std::string& name, const char* account,
                                                                 const std::string& yyyymm) {
  if (!dfi::PictureNamesOk(account, name, yyyymm)) return std::nullopt;
  return dfi::ReadPicture(getChatroomPicturesPathByAccountChar(account), name, yyyymm);
}

std::string DataFolders::saveChatroomPictureData(std::span<const std::uint8_t> bytes, const std::string& name,
                                                 const char* account, const std::string& yyyymm) {
  if (!dfi::PictureNamesOk(account, name, yyyymm)) return {};
  return dfi::SavePicture(getChatroomPicturesPathByAccountChar(account), bytes, name, yyyymm);
}

std::string DataFolders::saveChatroomPictureFilePath(const std::string& sourcePath, const std::string& name,
                                                     const char* account, const std::string& yyyymm) {
  if (!dfi::PictureNamesOk(account, name, yyyymm)) return {};
  return dfi::CopyPicture(getChatroomPicturesPathByAccountChar(account), sourcePath, name, yyyymm,
                          "saveChatroomPictureFilePath");
}

// The test comes first so that a refused name never gets as far as the folder getter.
std::string DataFolders::saveMacScreenCaptureImageData(std::span<const std::uint8_t> bytes, const std::string& name) {
  if (!IsSafeName(name)) return {};
  return dfi::WriteBytes(getMacScreenCaptureFilePath(), name, bytes);
}

// A capture is found by name alone, so this must build the same path as
// saveMacScreenCaptureImageData.
std::optional<ImageBytes> DataFolders::getMacScreenCaptureImageWithName(const std::string& name) {
  if (!IsSafeName(name)) return std::nullopt;
  const std::string path = JoinSafeName(getMacScreenCaptureFilePath(), name);
  if (path.empty()) return std::nullopt;
  return ReadPrivateFile(path);
}

// The empty span produces a file of zero bytes, whose path is returned.
std::string DataFolders::createMeetingLogoFileByName(const std::string& name, bool isOrbH323) {
  if (!IsSafeName(name)) return {};
  const std::string folder = dfi::LogoFolderPath(isOrbH323);
  if (folder.empty()) return {};
  return dfi::WriteBytes(configpaths::Folder(configpaths::DataBase(), folder), name, {});
}

// Answers a path only if a regular file is there now. Because lstat does not follow links, a
// symbolic link under that name counts as no logo.
std::string DataFolders::getMeetingLogoPath(const std::string& name, bool isOrbH323) {
  const std::string path = JoinSafeName(dfi::LogoFolderPath(isOrbH323), name);
  struct stat st {};
  if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return path;
}

// Removes the whole folder chosen by isOrbH323. The name has no effect, so logos under other names
// go as well.
bool DataFolders::clearMeetingLogos(const std::string& /*name*/, bool isOrbH323) {
  const std::string folder = dfi::LogoFolderPath(isOrbH323);
  return !folder.empty() && RemoveTree(folder);
}

std::string DataFolders::saveDataMeetingPictureData(std::span<const std::uint8_t> bytes, const std::string& name,
                                                    const char* account, const std::string& meetingE164) {
  // Only the null account and the file name are tested here; the account text and the meeting
  // number are tested in getDataMeetingPathByAccount.
  if (account == nullptr || !IsSafeName(name)) return {};
  return dfi::WriteBytes(getDataMeetingPathByAccountChar(account, meetingE164), name, bytes);
}

std::string DataFolders::saveWhiteboardData(std::span<const std::uint8_t> bytes, const std::string& imageName,
                                            const std::string& imageFolderName) {
  if (!IsSafeName(imageName) || !IsSafeName(imageFolderName)) return {};
  const std::string whiteboard = getDataMeetingPathAndSaveWhiteboardFilePath();
  // The caller's folder is added below the whiteboard root, so image "p.png" in folder "room1"
  // ends up as Whiteboard/room1/p.png.
  const std::string folder = JoinSafeName(whiteboard, imageFolderName);
  if (folder.empty()) return {};
  return dfi::WriteBytes(configpaths::Folder(configpaths::DataBase(), folder), imageName, bytes);
}

}  // namespace orb
