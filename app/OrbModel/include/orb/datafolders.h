// The data folders of the desktop layer: the IM configuration folder, chat
// pictures of one-to-one chats and chat rooms (by account and month), screen
// captures, meeting logos and data-meeting (whiteboard) files. Class
// operations only, no state; reached as ConfigFileController's operations.
//
// Every name that becomes a path (account niid, month "yyyy-MM", meeting
// E.164, picture, logo, capture and whiteboard names) must be one safe
// component (orb/safename.h), else nothing is made and nothing is returned.
// Folders are made 0700, files 0600, written through temp file + rename.
// "Nothing" is an empty text (paths), std::nullopt (bytes) or false.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orb {

using ImageBytes = std::vector<std::uint8_t>;

class DataFolders {
 public:
  DataFolders() = delete;

  // <C>/Personal/<account>/ImConfig, each level created.
  static std::string getImConfigPathWithAccount(const std::string& account);
  static std::string getImConfigPathWithAccountChar(const char* account);
  // <C>/Personal/<account>/P2pChatPictures, each level created.
  static std::string getP2pChatPicturesPathByAccount(const std::string& account);
  static std::string getP2pChatPicturesPathByAccountChar(const char* account);
  // <C>/Personal/<account>/ChatroomPictures, each level created.
  static std::string getChatroomPicturesPathByAccount(const std::string& account);
  static std::string getChatroomPicturesPathByAccountChar(const char* account);
  // Application Support + OrbMac/Temp/ScreenCapture, each level created.
  static std::string getMacScreenCaptureFilePath();
  // <C>/DataMettingFiles, created.
  static std::string getDataMeetingPath();
  // <C>/DataMettingFiles/<account>/<meeting>, each level created.
  static std::string getDataMeetingPathByAccount(const std::string& account, const std::string& meetingE164);
  static std::string getDataMeetingPathByAccountChar(const char* account, const std::string& meetingE164);
  // <C>/DataMettingFiles/Whiteboard, each level created.
  static std::string getDataMeetingPathAndSaveWhiteboardFilePath();

  // The bytes of <pictures>/<month>/<name>, or nothing when no file is there
  // (the pictures folder is created on the way, the month folder is not).
  static std::optional<ImageBytes> readP2pChatPictureByName(const std::string& name, const char* account,
                                                            const std::string& yyyymm);
  // Writes `bytes` to <pictures>/<month>/<name> (month created); its path or nothing.
  static std::string saveP2pChatPictureData(std::span<const std::uint8_t> bytes, const std::string& name,
                                            const char* account, const std::string& yyyymm);
  // Copies the file at `sourcePath` (a plain path or a "file://" text) to
  // <pictures>/<month>/<name>; fails when the destination exists. Its path or nothing.
  static std::string saveP2pChatPictureFilePath(const std::string& sourcePath, const std::string& name,
                                                const char* account, const std::string& yyyymm);
  static std::optional<ImageBytes> readChatroomPictureByName(const std::string& name, const char* account,
                                                             const std::string& yyyymm);
  static std::string saveChatroomPictureData(std::span<const std::uint8_t> bytes, const std::string& name,
                                             const char* account, const std::string& yyyymm);
  static std::string saveChatroomPictureFilePath(const std::string& sourcePath, const std::string& name,
                                                 const char* account, const std::string& yyyymm);

  // Screen captures: write the bytes under `name` (its path or nothing), read them back.
  static std::string saveMacScreenCaptureImageData(std::span<const std::uint8_t> bytes, const std::string& name);
  static std::optional<ImageBytes> getMacScreenCaptureImageWithName(const std::string& name);

  // Meeting logos: "OrbMeetingPictures" when isOrbH323, else "MeetingPictures".
  // Creates (or empties) the file `name`; its path or nothing.
  static std::string createMeetingLogoFileByName(const std::string& name, bool isOrbH323);
  // The logo's path when a file is there, else nothing; creates no folder.
  static std::string getMeetingLogoPath(const std::string& name, bool isOrbH323);
  // Deletes the whole logo folder (`name` is not read); true on success.
  static bool clearMeetingLogos(const std::string& name, bool isOrbH323);

  // <C>/DataMettingFiles/<account>/<meeting>/<name>: its path or nothing.
  static std::string saveDataMeetingPictureData(std::span<const std::uint8_t> bytes, const std::string& name,
                                                const char* account, const std::string& meetingE164);
  // <C>/DataMettingFiles/Whiteboard/<folder>/<imageName>: its path or nothing.
  static std::string saveWhiteboardData(std::span<const std::uint8_t> bytes, const std::string& imageName,
                                        const std::string& imageFolderName);
};

}  // namespace orb
