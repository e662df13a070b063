// The configuration files and paths: base folders under XDG, the settings
// property lists, context ids, dump files and the user defaults.
#include "orb/configfile.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "configpaths.h"
#include "mtc/ctrl/configctrl.h"
#include "orb/orbmodel.h"
#include "orb/privatefile.h"
#include "orb/safename.h"

namespace orb {

// ---- base folders ----

namespace configpaths {

namespace {

std::string Trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string Home() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return Trimmed(home);
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr && found->pw_dir != nullptr &&
      found->pw_dir[0] == '/')
    return Trimmed(found->pw_dir);
  return {};
}

// An XDG base: the variable when it holds an absolute path, else HOME + default.
std::string XdgBase(const char* variable, const char* under_home) {
  if (const char* v = std::getenv(variable); v != nullptr && v[0] == '/') return Trimmed(v);
  const std::string home = Home();
  return home.empty() ? std::string() : home + "/" + under_home;
}

std::string Under(const std::string& base, const char* rest) { return base.empty() ? std::string() : base + rest; }

}  // namespace

std::string DataBase() { return XdgBase("XDG_DATA_HOME", ".local/share"); }
std::string CacheBase() { return XdgBase("XDG_CACHE_HOME", ".cache"); }
std::string StateBase() { return XdgBase("XDG_STATE_HOME", ".local/state"); }
std::string ApplicationSupport() { return Under(DataBase(), "/orb"); }
std::string ConfigFolder() { return Under(DataBase(), "/orb/Config"); }
std::string LegacyConfigFolder() { return Under(CacheBase(), "/orb/Config"); }
std::string Documents() { return Under(StateBase(), "/orb"); }
std::string DocumentConfig() { return Under(StateBase(), "/orb/Config"); }
std::string DocumentLog() { return Under(StateBase(), "/orb/Log"); }

namespace {

// The folders made (or found) under a base, by base and folder: the folder's
// device and inode then. A folder asked for again is walked again only when
// what is at its path is no longer that folder (removed, replaced, or
// reached through a link to somewhere else).
struct KnownFolder {
  dev_t dev;
  ino_t ino;
};
std::mutex& KnownFoldersLock() {
  static std::mutex lock;
  return lock;
}
std::map<std::pair<std::string, std::string>, KnownFolder>& KnownFolders() {
  static std::map<std::pair<std::string, std::string>, KnownFolder> folders;
  return folders;
}

}  // namespace

std::string Folder(const std::string& base, const std::string& folder) {
  if (base.empty() || folder.empty()) return {};
  const auto key = std::make_pair(base, folder);
  struct stat st {};
  {
    std::lock_guard<std::mutex> hold(KnownFoldersLock());
    const auto it = KnownFolders().find(key);
    if (it != KnownFolders().end()) {
      if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == it->second.dev &&
          st.st_ino == it->second.ino)
        return folder;
      KnownFolders().erase(it);
    }
  }
  if (!MakePrivateFolders(base, folder)) return {};
  if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::lock_guard<std::mutex> hold(KnownFoldersLock());
    KnownFolders()[key] = KnownFolder{st.st_dev, st.st_ino};
  }
  return folder;
}

std::string Join(const std::string& folder, std::string_view name) {
  if (folder.empty() || name.empty()) return {};
  std::string out = folder;
  out += '/';
  out += name;
  return out;
}

void Log(const std::string& text) { OrbModel::saveLog(text); }

}  // namespace configpaths

namespace configfile_internal {

namespace cp = configpaths;

// The system setting file's keys at creation, in their order.
struct InitialKey {
  const char* key;
  bool is_text;
  bool flag;
};
constexpr InitialKey kSystemSettingKeys[] = {
    {"AutoConfigServerAddress", false, true}, {"ServerAddress", true, false},
    {"MicrophoneState", false, true},         {"LocalCameraState", false, true},
    {"MeetingPoll", false, true},             {"VideoConferenceBell", false, true},
    {"chatMessageReminder", false, true},     {"SpeakerState", false, false},
    {"videoIsMirrored", false, true},         {"PersonalMeetingRoomState", false, true},
};
constexpr InitialKey kPersonalSettingKeys[] = {
    {"OrganizationCache", false, false},
    {"DataMeetingFirst", false, true},
    {"CommandEnter", false, false},
    {"ExcludeWindowShot", false, false},
};

template <std::size_t N>
PlistDictionary InitialDictionary(const InitialKey (&keys)[N]) {
  PlistDictionary out;
  for (const InitialKey& k : keys) out.emplace(k.key, k.is_text ? PlistValue(std::string()) : PlistValue(k.flag));
  return out;
}

// A configuration folder longer than the stack's base directory may be
// ends the start (the application model says why): no settings file is
// read or made below it.
bool ConfigFolderRefused() { return cp::ConfigFolder().size() > CConfigCtrl::kBasePathMostChars; }

std::string SystemFile(const char* name) {
  if (ConfigFolderRefused()) return {};
  return cp::Join(cp::Folder(cp::DataBase(), cp::ConfigFolder() + "/System"), name);
}

std::string PersonalFile(const std::string& account, const char* name) {
  if (!IsSafeName(account) || ConfigFolderRefused()) return {};
  return cp::Join(cp::Folder(cp::DataBase(), cp::ConfigFolder() + "/Personal/" + account), name);
}

// The dictionary of the file at `path`; nothing when it is not a readable
// dictionary. `exists` tells whether anything was there.
std::optional<PlistDictionary> ReadDictionary(const std::string& path, bool* exists) {
  *exists = PathExists(path);
  if (!*exists) return std::nullopt;
  auto value = ReadPlistFile(path);
  if (!value || !value->isDictionary()) return std::nullopt;
  return std::move(*value->dictionary());
}

// The settings files read, kept in memory by path with what the file was
// when read (device, inode, size, change times). A read whose file is still
// that file answers from memory; a file written since (ours are replaced
// whole, so a new inode), touched, removed or replaced by something else is
// read again. A file changed within kSettleNs of its reading could be changed
// again without its times showing it: it is read again until it settles.
struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};
  bool operator==(const FileStamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};
struct KnownFile {
  FileStamp stamp;
  bool settled = false;  // read long enough after its last change
  std::optional<PlistDictionary> dict;
};
constexpr int64_t kSettleNs = 1'000'000'000;

std::mutex& KnownFilesLock() {
  static std::mutex lock;
  return lock;
}
std::map<std::string, KnownFile>& KnownFiles() {
  static std::map<std::string, KnownFile> files;
  return files;
}

FileStamp StampOf(const struct stat& st) {
  return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

int64_t Ns(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// Drops what is kept of the file (after writing it).
void ForgetFile(const std::string& path) {
  std::lock_guard<std::mutex> hold(KnownFilesLock());
  KnownFiles().erase(path);
}

// Writes a settings file and forgets what was kept of it.
bool WriteSettingsFile(const std::string& path, const PlistValue& value) {
  const bool written = WritePlistFile(path, value);
  ForgetFile(path);
  return written;
}

// The key of the dictionary file at `path` (the caller holds the file's
// lock): from memory while the file is unchanged. `exists` tells whether
// anything was there.
std::optional<PlistValue> ReadKnownKey(const std::string& path, const std::string& key, bool* exists,
                                       bool* isDictionary) {
  struct stat st {};
  *exists = ::lstat(path.c_str(), &st) == 0;
  *isDictionary = false;
  if (!*exists || !S_ISREG(st.st_mode)) {
    ForgetFile(path);
    if (!*exists) return std::nullopt;
    // Not a plain file (a link is not followed): read as before, nothing kept.
    std::optional<PlistDictionary> dict = ReadDictionary(path, exists);
    if (!dict) return std::nullopt;
    *isDictionary = true;
    if (auto it = dict->find(key); it != dict->end()) return std::move(it->second);
    return std::nullopt;
  }
  const FileStamp stamp = StampOf(st);
  auto answer = [&](const std::optional<PlistDictionary>& dict) -> std::optional<PlistValue> {
    *isDictionary = dict.has_value();
    if (!dict) return std::nullopt;
    if (auto it = dict->find(key); it != dict->end()) return it->second;
    return std::nullopt;
  };
  {
    std::lock_guard<std::mutex> hold(KnownFilesLock());
    const auto it = KnownFiles().find(path);
    if (it != KnownFiles().end() && it->second.settled && it->second.stamp == stamp) return answer(it->second.dict);
  }
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  KnownFile known;
  known.stamp = stamp;
  known.settled = Ns(now) - std::max(Ns(stamp.mtime), Ns(stamp.ctime)) > kSettleNs;
  bool there = false;
  known.dict = ReadDictionary(path, &there);
  *exists = there;
  std::optional<PlistValue> value = answer(known.dict);
  std::lock_guard<std::mutex> hold(KnownFilesLock());
  KnownFiles()[path] = std::move(known);
  return value;
}

// The key readers: missing-file and absent-key messages under `op` (no
// messages when `op` is null).
std::optional<PlistValue> ReadKey(const std::string& path, const std::string& key, const char* op) {
  if (path.empty()) return std::nullopt;
  bool exists = false;
  bool isDictionary = false;
  std::optional<PlistValue> value;
  {
    std::lock_guard<std::mutex> hold(FileLock(path));
    value = ReadKnownKey(path, key, &exists, &isDictionary);
  }
  if (!exists) {
    if (op != nullptr) cp::Log(std::string(op) + " 本地配置文件不存在");
    return std::nullopt;
  }
  if (value) return value;
  if (op != nullptr) cp::Log(std::string(op) + " 这个是新增的KEY");
  return std::nullopt;
}

// The key writers of an existing file. A file that cannot be read as a
// dictionary is left as it is. True when the file was written.
bool ModifyKey(const std::string& path, const std::string& key, const PlistValue& value, const char* op) {
  if (path.empty()) return false;
  std::lock_guard<std::mutex> hold(FileLock(path));
  bool exists = false;
  auto dict = ReadDictionary(path, &exists);
  if (!exists) {
    cp::Log(std::string(op) + " 本地配置文件不存在");
    return false;
  }
  if (!dict) return false;
  (*dict)[key] = value;
  return WriteSettingsFile(path, PlistValue(std::move(*dict)));
}

// Writes `initial` when nothing is at `path`; true when it wrote.
bool CreateWithDefaults(const std::string& path, PlistDictionary initial) {
  if (path.empty()) return false;
  std::lock_guard<std::mutex> hold(FileLock(path));
  if (PathExists(path)) return false;
  return WriteSettingsFile(path, PlistValue(std::move(initial)));
}


std::string SaveDump(const std::string& text, const std::string& directory, const char* file) {
  if (!directory.empty() && !IsSafeName(directory)) return {};
  std::string folder = cp::DocumentConfig();
  if (folder.empty()) return {};
  folder += "/Thread";
  if (!directory.empty()) folder += "/" + directory;
  const std::string path = cp::Join(cp::Folder(cp::StateBase(), folder), file);
  if (path.empty() || !WritePrivateFileAtomically(path, std::string_view(text))) return {};
  return path;
}

// A move to another file system: copy (links copied as links), make the copy
// private, then remove the source. On failure the partial copy goes and the
// source stays.
// Folders 0700 and files 0600 in the tree at `root` (links left as they are,
// not followed). False when a mode could not be set.
bool MakeTreePrivate(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::error_code ec;
  auto fix = [&ec](const fs::path& p) {
    const fs::file_status st = fs::symlink_status(p, ec);
    if (fs::is_directory(st)) {
      fs::permissions(p, fs::perms::owner_all, ec);
    } else if (fs::is_regular_file(st)) {
      fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write, ec);
    }
  };
  fix(root);
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) fix(it->path());
  return !ec;
}

bool CopyAcross(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (!ec && !MakeTreePrivate(to)) ec = std::make_error_code(std::errc::operation_not_permitted);
  if (ec) {
    if (error != nullptr) *error = ec.message();
    std::error_code ignored;
    fs::remove_all(to, ignored);
    return false;
  }
  fs::remove_all(from, ec);
  return true;
}

// Moves the entries of `from` that `into` lacks into it, folder by folder;
// entries present in both stay where they are. Returns how many moved.
int MergeInto(const std::filesystem::path& from, const std::filesystem::path& into, std::string* error) {
  namespace fs = std::filesystem;
  int moved = 0;
  std::error_code ec;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  if (ec && error != nullptr) *error = ec.message();
  for (const fs::path& entry : entries) {
    const fs::path target = into / entry.filename();
    std::error_code sec;
    const fs::file_status have = fs::symlink_status(target, sec);
    if (!fs::exists(have)) {
      if (::rename(entry.c_str(), target.c_str()) == 0) {
        (void)MakeTreePrivate(target);
        ++moved;
      } else if (errno == EXDEV && CopyAcross(entry, target, error)) {
        ++moved;
      } else if (error != nullptr && error->empty()) {
        *error = std::strerror(errno);
      }
    } else if (fs::is_directory(have) && fs::is_directory(fs::symlink_status(entry, sec))) {
      moved += MergeInto(entry, target, error);
      ::rmdir(entry.c_str());  // only when it emptied
    }
  }
  return moved;
}

}  // namespace configfile_internal

namespace cfi = configfile_internal;
namespace cp = configpaths;

// ---- paths and folders ----

void ConfigFileController::updateConfigFilePathForMacOS() {
  const std::string legacy = cp::LegacyConfigFolder();
  const std::string config = cp::ConfigFolder();
  if (legacy.empty() || config.empty() || !IsFolder(legacy)) return;
  if (!PathExists(config)) {
    if (cp::Folder(cp::DataBase(), cp::ApplicationSupport()).empty()) {
      cp::Log("moveConfigFilePath:error: " + std::string(std::strerror(errno)));
      return;
    }
    if (::rename(legacy.c_str(), config.c_str()) == 0) {
      (void)cfi::MakeTreePrivate(config);  // files of older versions may be open to others
      cp::Log("moveConfigFilePath:success");
      return;
    }
    if (errno != EXDEV) {
      cp::Log("moveConfigFilePath:error: " + std::string(std::strerror(errno)));
      return;
    }
    // Another file system: make <C> and move (copy) what the legacy folder holds.
    if (cp::Folder(cp::DataBase(), config).empty()) {
      cp::Log("moveConfigFilePath:error: " + std::string(std::strerror(errno)));
      return;
    }
  }
  // <C> holds the current settings and the object stores: it is kept, and only
  // what it lacks comes over from the legacy folder. What is left there (the
  // older copies of files <C> has) is set aside so later launches stop early.
  std::string error;
  const int moved = cfi::MergeInto(legacy, config, &error);
  if (::rmdir(legacy.c_str()) == 0) {
    cp::Log("moveConfigFilePath:success");
    return;
  }
  const std::string aside = legacy + ".replaced";
  if (!PathExists(aside) && ::rename(legacy.c_str(), aside.c_str()) == 0) {
    cp::Log("moveConfigFilePath:kept the existing configuration folder, " + std::to_string(moved) +
            " entries moved in, the older copies left in " + aside);
  } else {
    cp::Log("moveConfigFilePath:error: " + (error.empty() ? std::string(std::strerror(errno)) : error));
  }
}

std::string ConfigFileController::configFilePath() { return cp::LegacyConfigFolder(); }
std::string ConfigFileController::configFilePathInApplicationSupport() { return cp::ConfigFolder(); }
std::string ConfigFileController::configFilePathInDocument() { return cp::DocumentConfig(); }

std::string ConfigFileController::dataFilePath(const std::string& name) {
  if (!IsSafeRelativePath(name)) return {};
  return cp::Join(cp::Folder(cp::CacheBase(), cp::LegacyConfigFolder()), name);
}

std::string ConfigFileController::dataFilePathInApplicationSupport(const std::string& name) {
  if (!IsSafeRelativePath(name)) return {};
  return cp::Join(cp::Folder(cp::DataBase(), cp::ConfigFolder()), name);
}

std::string ConfigFileController::dataFilePathInDocument(const std::string& name) {
  if (!IsSafeRelativePath(name)) return {};
  return cp::Join(cp::Folder(cp::StateBase(), cp::DocumentConfig()), name);
}

std::string ConfigFileController::filePathInDocument(const std::string& name) {
  if (!IsSafeRelativePath(name)) return {};
  return cp::Join(cp::Documents(), name);
}

std::string ConfigFileController::getImTemporaryPath() {
  const std::string cache = cp::CacheBase();
  return cache.empty() ? std::string() : cp::Folder(cache, cache + "/orb/tmp");
}

std::string ConfigFileController::documentDirectory() { return cp::Documents(); }
std::string ConfigFileController::applicationSupportDirectory() { return cp::ApplicationSupport(); }
std::string ConfigFileController::logPathInDocument() { return cp::Folder(cp::StateBase(), cp::DocumentLog()); }

std::uint64_t ConfigFileController::fileSizeAtPath(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || st.st_size < 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

std::string ConfigFileController::getSystemSettingPath() { return cfi::SystemFile("SystemSetting.plist"); }
std::string ConfigFileController::getSystemSettingLoginUserFilePath() { return cfi::SystemFile("LoginUser.plist"); }

std::string ConfigFileController::getPersonalSettingPathByAccount(const std::string& account) {
  return cfi::PersonalFile(account, "PersonalSetting.plist");
}

std::string ConfigFileController::getPersonalSettingPathByAccountChar(const char* account) {
  return account == nullptr ? std::string() : getPersonalSettingPathByAccount(account);
}

std::string ConfigFileController::getOrganizationPathByAccount(const std::string& account) {
  return cfi::PersonalFile(account, "Organization.plist");
}

std::string ConfigFileController::getOrganizationPathByAccountChar(const char* account) {
  return account == nullptr ? std::string() : getOrganizationPathByAccount(account);
}

std::string ConfigFileController::getContextIDPathWithFileName(const std::string& fileName) {
  if (!IsSafeName(fileName)) return {};
  return cfi::SystemFile(fileName.c_str());
}

std::string ConfigFileController::getCoreDataPath() {
  return cp::Folder(cp::DataBase(), cp::ConfigFolder() + "/CoreData");
}

// ---- system setting file ----

void ConfigFileController::createSystemSettingConfigFile() {
  const std::string path = getSystemSettingPath();
  if (path.empty()) return;
  if (!cfi::CreateWithDefaults(path, cfi::InitialDictionary(cfi::kSystemSettingKeys)) && PathExists(path))
    cp::Log("本地系统设置文件已存在");
}

std::optional<PlistValue> ConfigFileController::getSystemSettingPathValueWithKey(const std::string& key) {
  return cfi::ReadKey(getSystemSettingPath(), key, "getSystemSettingPathValueWithKey");
}

void ConfigFileController::modifySystemSettingPathValueOnKey(const std::string& key, const PlistValue& value) {
  const std::string path = getSystemSettingPath();
  if (path.empty()) return;
  if (!PathExists(path)) {
    cp::Log("modifySystemSettingPathValueOnKey 本地配置文件不存在");
    return;
  }
  cp::Log(cfi::ModifyKey(path, key, value, "modifySystemSettingPathValueOnKey") ? "modifySystemSettingPathValueOnKey:success"
                                                                              : "modifySystemSettingPathValueOnKey:fail");
}

std::optional<PlistValue> ConfigFileController::getLocalConfigValueWithKey(const std::string& key) {
  return cfi::ReadKey(getSystemSettingPath(), key, "getLocalConfigValueWithKey");
}

void ConfigFileController::modifyLocalConfigValueOnKey(const std::string& key, const PlistValue& value) {
  (void)cfi::ModifyKey(getSystemSettingPath(), key, value, "modifyLocalConfigValueOnKey");
}

namespace configfile_internal {
bool LocalFlag(const char* key) {
  const auto v = ConfigFileController::getLocalConfigValueWithKey(key);
  return v && v->boolValue();
}
}  // namespace configfile_internal

bool ConfigFileController::isPersonalMeetingRoomOpen() { return cfi::LocalFlag("PersonalMeetingRoomState"); }
bool ConfigFileController::isMeetingSoundSupport() { return cfi::LocalFlag("VideoConferenceBell"); }
bool ConfigFileController::isMicrophoneMute() { return cfi::LocalFlag("MicrophoneState"); }
bool ConfigFileController::isSpeakerQuiet() { return cfi::LocalFlag("SpeakerState"); }
bool ConfigFileController::isLocalCameraOn() { return cfi::LocalFlag("LocalCameraState"); }
bool ConfigFileController::isShowPreMeetingSettingView() { return cfi::LocalFlag("ShowPreMeetingSettingView"); }

// ---- login-user list ----

void ConfigFileController::saveLoginUserInformationToSystemFile(const PlistDictionary& entry) {
  const std::string path = getSystemSettingLoginUserFilePath();
  if (path.empty()) return;
  std::lock_guard<std::mutex> hold(FileLock(path));
  PlistArray users;
  if (PathExists(path)) {
    auto value = ReadPlistFile(path);
    if (!value || !value->isArray()) return;  // an unreadable list stays as it is
    users = std::move(*value->array());
    const auto name_it = entry.find("Username");
    const std::string* name = name_it == entry.end() ? nullptr : name_it->second.string();
    if (name != nullptr) {
      for (auto it = users.begin(); it != users.end(); ++it) {
        const PlistValue* other = it->find("Username");
        if (other != nullptr && other->string() != nullptr && *other->string() == *name) {
          users.erase(it);
          break;
        }
      }
    }
  }
  // The password lives in the Secret Service only, never in this list.
  PlistDictionary kept = entry;
  kept.erase("Password");
  kept.erase("password");
  users.insert(users.begin(), PlistValue(std::move(kept)));
  (void)cfi::WriteSettingsFile(path, PlistValue(std::move(users)));
}

std::optional<PlistArray> ConfigFileController::getSystemAllLoginUserArray() {
  const std::string path = getSystemSettingLoginUserFilePath();
  if (path.empty()) return std::nullopt;
  std::optional<PlistValue> value;
  {
    std::lock_guard<std::mutex> hold(FileLock(path));
    if (!PathExists(path)) {
      cp::Log("getSystemLoginUserFile 本地配置文件不存在");
      return std::nullopt;
    }
    value = ReadPlistFile(path);
  }
  if (!value || !value->isArray()) return std::nullopt;
  return std::move(*value->array());
}

// ---- personal and organization files ----

void ConfigFileController::createPersonalSettingFile(const char* account) {
  (void)cfi::CreateWithDefaults(getPersonalSettingPathByAccountChar(account),
                                cfi::InitialDictionary(cfi::kPersonalSettingKeys));
}

std::optional<PlistValue> ConfigFileController::getPersonalSettingValueWithKey(const std::string& key,
                                                                              const std::string& account) {
  return cfi::ReadKey(getPersonalSettingPathByAccount(account), key, "getPersonalSettingValueWithKey");
}

std::optional<PlistValue> ConfigFileController::getPersonalSettingValueWithKey(const std::string& key,
                                                                              const char* account) {
  if (account == nullptr) return std::nullopt;
  return getPersonalSettingValueWithKey(key, std::string(account));
}

void ConfigFileController::modifyPersonalSettingValueOnKey(const std::string& key, const PlistValue& value,
                                                           const char* account) {
  (void)cfi::ModifyKey(getPersonalSettingPathByAccountChar(account), key, value, "modifyPersonalSettingValueOnKey");
}

std::optional<PlistValue> ConfigFileController::getOrganizationValueWithKey(const std::string& key,
                                                                           const std::string& account) {
  return cfi::ReadKey(getOrganizationPathByAccount(account), key, nullptr);
}

std::optional<PlistValue> ConfigFileController::getOrganizationValueWithKey(const std::string& key,
                                                                           const char* account) {
  if (account == nullptr) return std::nullopt;
  return getOrganizationValueWithKey(key, std::string(account));
}

void ConfigFileController::saveOrganizationValueOnKey(const std::string& key, const PlistValue& value,
                                                      const char* account) {
  const std::string path = getOrganizationPathByAccountChar(account);
  if (path.empty()) return;
  std::lock_guard<std::mutex> hold(FileLock(path));
  bool exists = false;
  auto dict = cfi::ReadDictionary(path, &exists);
  if (exists && !dict) return;  // an unreadable file stays as it is
  if (!dict) dict.emplace();
  (*dict)[key] = value;
  (void)cfi::WriteSettingsFile(path, PlistValue(std::move(*dict)));
}

// ---- context ids ----

std::uint32_t ConfigFileController::readChatContextIDByKey(const std::string& key) {
  return readContextIDByKey(key, "ContextID.plist");
}

void ConfigFileController::saveChatContextID(std::uint32_t counter, const std::string& key) {
  saveContextID(counter, key, "ContextID.plist");
}

std::uint32_t ConfigFileController::readHistoryContextIDByKey(const std::string& key) {
  return readContextIDByKey(key, "HistoryContextID.plist");
}

void ConfigFileController::saveHistoryContextID(std::uint32_t counter, const std::string& key) {
  saveContextID(counter, key, "HistoryContextID.plist");
}

std::uint32_t ConfigFileController::readContextIDByKey(const std::string& key, const std::string& fileName) {
  if (key.empty() || fileName.empty()) return 0;
  const std::string path = getContextIDPathWithFileName(fileName);
  if (path.empty()) return 0;
  std::lock_guard<std::mutex> hold(FileLock(path));
  bool exists = false;
  auto dict = cfi::ReadDictionary(path, &exists);
  if (!exists) {
    (void)cfi::WriteSettingsFile(path, PlistValue(PlistDictionary{{key, PlistValue(0)}}));
    return 0;
  }
  if (!dict) return 0;
  const auto it = dict->find(key);
  return it == dict->end() ? 0 : static_cast<std::uint32_t>(it->second.integerValue());
}

void ConfigFileController::saveContextID(std::uint32_t counter, const std::string& key, const std::string& fileName) {
  if (key.empty() || fileName.empty()) return;
  const std::string path = getContextIDPathWithFileName(fileName);
  if (path.empty()) return;
  std::lock_guard<std::mutex> hold(FileLock(path));
  bool exists = false;
  auto dict = cfi::ReadDictionary(path, &exists);
  if (!dict) dict.emplace();
  (*dict)[key] = PlistValue(static_cast<std::int64_t>(counter));
  (void)cfi::WriteSettingsFile(path, PlistValue(std::move(*dict)));
}

// ---- dump files ----

std::string ConfigFileController::saveThreadContent(const std::string& text, const std::string& directory) {
  return cfi::SaveDump(text, directory, "AllThreadFile.txt");
}

std::string ConfigFileController::saveMainThreadContent(const std::string& text, const std::string& directory) {
  return cfi::SaveDump(text, directory, "MainThreadFile.txt");
}

std::string ConfigFileController::saveCurrentThreadContent(const std::string& text, const std::string& directory) {
  return cfi::SaveDump(text, directory, "CurrentThreadFile.txt");
}

std::string ConfigFileController::crashContentPath() {
  const std::string folder = cp::DocumentConfig();
  if (folder.empty()) return {};
  return cp::Join(cp::Folder(cp::StateBase(), folder + "/Crash"), "CrashFile.txt");
}

std::string ConfigFileController::saveCrashContent(const std::string& text) {
  const std::string path = crashContentPath();
  if (path.empty() || !WritePrivateFileAtomically(path, std::string_view(text))) return {};
  return path;
}

// ---- user defaults ----

std::optional<PlistValue> ConfigFileController::getUserDefault(const std::string& key) {
  return cfi::ReadKey(cfi::SystemFile("UserDefaults.plist"), key, nullptr);
}

void ConfigFileController::setUserDefault(const std::string& key, const PlistValue& value) {
  const std::string path = cfi::SystemFile("UserDefaults.plist");
  if (path.empty()) return;
  std::lock_guard<std::mutex> hold(FileLock(path));
  bool exists = false;
  // Unreadable defaults start afresh (they only name things we can make again).
  auto dict = cfi::ReadDictionary(path, &exists);
  if (!dict) dict.emplace();
  (*dict)[key] = value;
  (void)cfi::WriteSettingsFile(path, PlistValue(std::move(*dict)));
}

void ConfigFileController::removeUserDefault(const std::string& key) {
  const std::string path = cfi::SystemFile("UserDefaults.plist");
  if (path.empty()) return;
  std::lock_guard<std::mutex> hold(FileLock(path));
  bool exists = false;
  auto dict = cfi::ReadDictionary(path, &exists);
  if (!dict || dict->erase(key) == 0) return;
  (void)cfi::WriteSettingsFile(path, PlistValue(std::move(*dict)));
}

std::string ConfigFileController::getSqliteName() {
  const auto v = getUserDefault("SqliteName");
  return v ? v->stringValue() : std::string();
}

void ConfigFileController::setSqliteName(const std::string& name) { setUserDefault("SqliteName", PlistValue(name)); }

}  // namespace orb
