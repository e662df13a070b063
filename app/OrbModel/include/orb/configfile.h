// ConfigFileController: the desktop layer's place on disk. Class operations
// only, no state, no cache: every call computes its path afresh from the
// environment, creates the folders on the way, and reads or rewrites the
// whole property list it names.
//
// Base directories (XDG; the defaults under HOME when a variable is unset):
//   legacy configuration folder  $XDG_CACHE_HOME/orb/Config  (~/.cache)
//   Application Support           $XDG_DATA_HOME/orb          (~/.local/share)
//   configuration folder <C>      $XDG_DATA_HOME/orb/Config
//   Documents directory           $XDG_STATE_HOME/orb         (~/.local/state)
//   document folder <D>           $XDG_STATE_HOME/orb/Config
//   document log folder           $XDG_STATE_HOME/orb/Log
// Folders are made 0700 and files 0600 whatever the umask; every write goes
// through a temporary file, fsync and rename; read-modify-write holds the
// file's lock (orb/privatefile.h). Account names (niid) and folder names must
// be one safe component (orb/safename.h), else nothing is made.
// "Nothing" is an empty text for paths and std::nullopt for values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orb/datafolders.h"
#include "orb/plist.h"

namespace orb {

class ConfigFileController : public DataFolders {
 public:
  ConfigFileController() = delete;

  // --- paths and folders ---
  // The one-time move of the legacy folder to <C>. When <C> already exists it
  // is kept: only the entries it lacks are moved in from the legacy folder.
  static void updateConfigFilePathForMacOS();
  static std::string configFilePath();                      // legacy folder (not created)
  static std::string configFilePathInApplicationSupport();  // <C> (not created)
  static std::string configFilePathInDocument();            // <D> (not created)
  static std::string dataFilePath(const std::string& name);                      // legacy + name, legacy created
  static std::string dataFilePathInApplicationSupport(const std::string& name);  // <C>/name, <C> created
  static std::string dataFilePathInDocument(const std::string& name);            // <D>/name, <D> created
  static std::string filePathInDocument(const std::string& name);                // Documents + name
  static std::string documentDirectory();
  static std::string applicationSupportDirectory();
  static std::string logPathInDocument();  // created
  // The IM client's private temporary folder $XDG_CACHE_HOME/orb/tmp (0700,
  // created), in place of a shared /tmp.
  static std::string getImTemporaryPath();
  static std::uint64_t fileSizeAtPath(const std::string& path);  // 0 when nothing is there
  static std::string getSystemSettingPath();               // <C>/System/SystemSetting.plist
  static std::string getSystemSettingLoginUserFilePath();  // <C>/System/LoginUser.plist
  static std::string getPersonalSettingPathByAccount(const std::string& account);
  static std::string getPersonalSettingPathByAccountChar(const char* account);
  static std::string getOrganizationPathByAccount(const std::string& account);
  static std::string getOrganizationPathByAccountChar(const char* account);
  static std::string getContextIDPathWithFileName(const std::string& fileName);  // <C>/System/<file name>
  static std::string getCoreDataPath();                                          // <C>/CoreData, created

  // --- system setting file ---
  // Writes the file with its ten initial keys when it does not exist.
  static void createSystemSettingConfigFile();
  static std::optional<PlistValue> getSystemSettingPathValueWithKey(const std::string& key);
  static void modifySystemSettingPathValueOnKey(const std::string& key, const PlistValue& value);
  static std::optional<PlistValue> getLocalConfigValueWithKey(const std::string& key);
  static void modifyLocalConfigValueOnKey(const std::string& key, const PlistValue& value);
  static bool isPersonalMeetingRoomOpen();    // "PersonalMeetingRoomState"
  static bool isMeetingSoundSupport();        // "VideoConferenceBell"
  static bool isMicrophoneMute();             // "MicrophoneState"
  static bool isSpeakerQuiet();               // "SpeakerState"
  static bool isLocalCameraOn();              // "LocalCameraState"
  static bool isShowPreMeetingSettingView();  // "ShowPreMeetingSettingView"

  // --- login-user list (entries "Username", "SavePassword", "AutoLogin") ---
  // Puts `entry` first, dropping the earlier entry of the same "Username".
  // A "Password" key of the entry is never written (the Secret Service holds it).
  static void saveLoginUserInformationToSystemFile(const PlistDictionary& entry);
  static std::optional<PlistArray> getSystemAllLoginUserArray();

  // --- personal and organization files ---
  static void createPersonalSettingFile(const char* account);
  static std::optional<PlistValue> getPersonalSettingValueWithKey(const std::string& key, const std::string& account);
  static std::optional<PlistValue> getPersonalSettingValueWithKey(const std::string& key, const char* account);
  static void modifyPersonalSettingValueOnKey(const std::string& key, const PlistValue& value, const char* account);
  static std::optional<PlistValue> getOrganizationValueWithKey(const std::string& key, const std::string& account);
  static std::optional<PlistValue> getOrganizationValueWithKey(const std::string& key, const char* account);
  static void saveOrganizationValueOnKey(const std::string& key, const PlistValue& value, const char* account);

  // --- context ids ("ContextID.plist", "HistoryContextID.plist") ---
  static std::uint32_t readChatContextIDByKey(const std::string& key);
  static void saveChatContextID(std::uint32_t counter, const std::string& key);
  static std::uint32_t readHistoryContextIDByKey(const std::string& key);
  static void saveHistoryContextID(std::uint32_t counter, const std::string& key);
  static std::uint32_t readContextIDByKey(const std::string& key, const std::string& fileName);
  static void saveContextID(std::uint32_t counter, const std::string& key, const std::string& fileName);

  // --- dump files under <D> (UTF-8 text; the file's path or nothing) ---
  static std::string saveThreadContent(const std::string& text, const std::string& directory);
  static std::string saveMainThreadContent(const std::string& text, const std::string& directory);
  static std::string saveCurrentThreadContent(const std::string& text, const std::string& directory);
  static std::string saveCrashContent(const std::string& text);
  // Where saveCrashContent keeps the report (<D>/Crash/CrashFile.txt; empty
  // when the folder cannot be had).
  static std::string crashContentPath();

  // --- user defaults (<C>/System/UserDefaults.plist) ---
  static std::optional<PlistValue> getUserDefault(const std::string& key);
  static void setUserDefault(const std::string& key, const PlistValue& value);
  static void removeUserDefault(const std::string& key);
  // The login model's "SqliteName": the name of the signed-in account's store.
  static std::string getSqliteName();
  static void setSqliteName(const std::string& name);
};

}  // namespace orb
