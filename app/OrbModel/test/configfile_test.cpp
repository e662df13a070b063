// The configuration files and paths under temporary XDG folders and HOME.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include <string>
#include <thread>
#include <vector>

#include "files_fixture.h"
#include "orb/configfile.h"
#include "orb/plist.h"

namespace orbfiles_test {

using orb::ConfigFileController;
using orb::PlistArray;
using orb::PlistDictionary;
using orb::PlistValue;

class ConfigFileTest : public FilesTest {
 protected:
  PlistDictionary FileDictionary(const std::string& path) {
    auto v = orb::ReadPlistFile(path);
    if (!v || !v->isDictionary()) return {};
    return *v->dictionary();
  }
  static PlistDictionary User(const std::string& name, bool save = false, bool autoLogin = false) {
    return {{"Username", PlistValue(name)}, {"SavePassword", PlistValue(save)}, {"AutoLogin", PlistValue(autoLogin)}};
  }
  static std::vector<std::string> UserNames() {
    std::vector<std::string> out;
    const auto users = ConfigFileController::getSystemAllLoginUserArray();
    if (!users) return out;
    for (const auto& u : *users) out.push_back(u.find("Username") ? u.find("Username")->stringValue() : "?");
    return out;
  }
};

TEST_F(ConfigFileTest, BaseFoldersFollowXdg) {
  EXPECT_EQ(ConfigFileController::configFilePath(), cache_ + "/orb/Config");
  EXPECT_EQ(ConfigFileController::configFilePathInApplicationSupport(), data_ + "/orb/Config");
  EXPECT_EQ(ConfigFileController::configFilePathInDocument(), state_ + "/orb/Config");
  EXPECT_EQ(ConfigFileController::documentDirectory(), state_ + "/orb");
  EXPECT_EQ(ConfigFileController::filePathInDocument("x.txt"), state_ + "/orb/x.txt");
  EXPECT_TRUE(Tree().count(home_) == 1 && Tree().size() == 1);  // nothing created so far
  EXPECT_EQ(ConfigFileController::logPathInDocument(), state_ + "/orb/Log");
  EXPECT_TRUE(IsDir(state_ + "/orb/Log"));
  EXPECT_EQ(ConfigFileController::getImTemporaryPath(), cache_ + "/orb/tmp");
  EXPECT_EQ(Mode(cache_ + "/orb/tmp"), 0700u);
  EXPECT_EQ(ConfigFileController::dataFilePath("a"), cache_ + "/orb/Config/a");
  EXPECT_EQ(ConfigFileController::dataFilePathInApplicationSupport("MtLog.zip"), C() + "/MtLog.zip");
  EXPECT_EQ(ConfigFileController::dataFilePathInDocument("Crash/pending"), D() + "/Crash/pending");
  EXPECT_EQ(ConfigFileController::getSystemSettingPath(), C() + "/System/SystemSetting.plist");
  EXPECT_EQ(ConfigFileController::getSystemSettingLoginUserFilePath(), C() + "/System/LoginUser.plist");
  EXPECT_EQ(ConfigFileController::getPersonalSettingPathByAccount("n1"), C() + "/Personal/n1/PersonalSetting.plist");
  EXPECT_EQ(ConfigFileController::getOrganizationPathByAccountChar("n1"), C() + "/Personal/n1/Organization.plist");
  EXPECT_EQ(ConfigFileController::getContextIDPathWithFileName("ContextID.plist"), C() + "/System/ContextID.plist");
  EXPECT_EQ(ConfigFileController::getCoreDataPath(), C() + "/CoreData");
  EXPECT_TRUE(IsDir(C() + "/CoreData"));
  EXPECT_FALSE(Exists(C() + "/System/SystemSetting.plist"));  // paths make folders, not files
}

TEST_F(ConfigFileTest, WithoutXdgTheDefaultsUnderHome) {
  MakeHome(false);
  EXPECT_EQ(ConfigFileController::configFilePath(), home_ + "/.cache/orb/Config");
  EXPECT_EQ(ConfigFileController::configFilePathInApplicationSupport(), home_ + "/.local/share/orb/Config");
  EXPECT_EQ(ConfigFileController::configFilePathInDocument(), home_ + "/.local/state/orb/Config");
  EXPECT_EQ(ConfigFileController::logPathInDocument(), home_ + "/.local/state/orb/Log");
  ConfigFileController::createSystemSettingConfigFile();
  EXPECT_TRUE(Exists(home_ + "/.local/share/orb/Config/System/SystemSetting.plist"));
  // A relative XDG value is not a base folder: the default stands.
  env_->Set("XDG_DATA_HOME", "relative/data");
  EXPECT_EQ(ConfigFileController::configFilePathInApplicationSupport(), home_ + "/.local/share/orb/Config");
}

TEST_F(ConfigFileTest, FirstLaunchWritesTheTenKeys) {
  ConfigFileController::createSystemSettingConfigFile();
  const PlistDictionary expected{
      {"AutoConfigServerAddress", PlistValue(true)}, {"ServerAddress", PlistValue("")},
      {"MicrophoneState", PlistValue(true)},         {"LocalCameraState", PlistValue(true)},
      {"MeetingPoll", PlistValue(true)},             {"VideoConferenceBell", PlistValue(true)},
      {"chatMessageReminder", PlistValue(true)},     {"SpeakerState", PlistValue(false)},
      {"videoIsMirrored", PlistValue(true)},         {"PersonalMeetingRoomState", PlistValue(true)},
  };
  const std::string path = C() + "/System/SystemSetting.plist";
  EXPECT_EQ(FileDictionary(path), expected);
  EXPECT_NE(Read(path).find("<plist version=\"1.0\">"), std::string::npos);
  EXPECT_TRUE(ConfigFileController::isPersonalMeetingRoomOpen());
  EXPECT_TRUE(ConfigFileController::isMeetingSoundSupport());
  EXPECT_TRUE(ConfigFileController::isMicrophoneMute());
  EXPECT_TRUE(ConfigFileController::isLocalCameraOn());
  EXPECT_FALSE(ConfigFileController::isSpeakerQuiet());

  // A second creation leaves the file as it is (a changed key stays).
  LogWatch log;
  ConfigFileController::modifySystemSettingPathValueOnKey("ServerAddress", PlistValue("10.0.0.1"));
  EXPECT_TRUE(log.Has("modifySystemSettingPathValueOnKey:success"));
  ConfigFileController::createSystemSettingConfigFile();
  EXPECT_TRUE(log.Has("本地系统设置文件已存在"));
  EXPECT_EQ(ConfigFileController::getSystemSettingPathValueWithKey("ServerAddress"), PlistValue("10.0.0.1"));
  EXPECT_EQ(FileDictionary(path).size(), 10u);
}

TEST_F(ConfigFileTest, FoldersAndFilesArePrivateWhateverTheUmask) {
  for (mode_t mask : {mode_t(0), mode_t(0277), mode_t(022)}) {
    MakeHome(true);
    ::umask(mask);
    ConfigFileController::createSystemSettingConfigFile();
    ConfigFileController::createPersonalSettingFile("n1");
    ConfigFileController::saveLoginUserInformationToSystemFile(User("alice"));
    ConfigFileController::saveCrashContent("crash");
    ConfigFileController::setSqliteName("alice@orb");
    for (const std::string& dir : {data_, data_ + "/orb", C(), C() + "/System", C() + "/Personal", C() + "/Personal/n1",
                                   state_ + "/orb", D(), D() + "/Crash"})
      EXPECT_EQ(Mode(dir), 0700u) << dir << " umask " << mask;
    for (const std::string& file : {C() + "/System/SystemSetting.plist", C() + "/System/LoginUser.plist",
                                    C() + "/System/UserDefaults.plist", C() + "/Personal/n1/PersonalSetting.plist",
                                    D() + "/Crash/CrashFile.txt"})
      EXPECT_EQ(Mode(file), 0600u) << file << " umask " << mask;
    // A rewrite keeps the mode.
    ConfigFileController::modifyLocalConfigValueOnKey("SpeakerState", PlistValue(true));
    EXPECT_EQ(Mode(C() + "/System/SystemSetting.plist"), 0600u);
  }
}

TEST_F(ConfigFileTest, AbsentKeysAndMissingFilesReadAsNothing) {
  LogWatch log;
  EXPECT_FALSE(ConfigFileController::getLocalConfigValueWithKey("MeetingPoll").has_value());
  EXPECT_TRUE(log.Has("getLocalConfigValueWithKey 本地配置文件不存在"));
  EXPECT_FALSE(ConfigFileController::getSystemSettingPathValueWithKey("MeetingPoll").has_value());
  EXPECT_TRUE(log.Has("getSystemSettingPathValueWithKey 本地配置文件不存在"));
  ConfigFileController::modifySystemSettingPathValueOnKey("MeetingPoll", PlistValue(false));
  EXPECT_TRUE(log.Has("modifySystemSettingPathValueOnKey 本地配置文件不存在"));
  ConfigFileController::modifyLocalConfigValueOnKey("MeetingPoll", PlistValue(false));
  EXPECT_TRUE(log.Has("modifyLocalConfigValueOnKey 本地配置文件不存在"));
  EXPECT_FALSE(Exists(C() + "/System/SystemSetting.plist"));  // writers make no file
  EXPECT_FALSE(ConfigFileController::getSystemAllLoginUserArray().has_value());
  EXPECT_TRUE(log.Has("getSystemLoginUserFile 本地配置文件不存在"));
  EXPECT_FALSE(ConfigFileController::getPersonalSettingValueWithKey("CommandEnter", "n1").has_value());
  EXPECT_TRUE(log.Has("getPersonalSettingValueWithKey 本地配置文件不存在"));
  ConfigFileController::modifyPersonalSettingValueOnKey("CommandEnter", PlistValue(true), "n1");
  EXPECT_TRUE(log.Has("modifyPersonalSettingValueOnKey 本地配置文件不存在"));

  ConfigFileController::createSystemSettingConfigFile();
  EXPECT_FALSE(ConfigFileController::getLocalConfigValueWithKey("ShowPreMeetingSettingView").has_value());
  EXPECT_TRUE(log.Has("getLocalConfigValueWithKey 这个是新增的KEY"));
  EXPECT_FALSE(ConfigFileController::isShowPreMeetingSettingView());
  EXPECT_FALSE(ConfigFileController::getSystemSettingPathValueWithKey("SUSServerAddress").has_value());
  EXPECT_TRUE(log.Has("getSystemSettingPathValueWithKey 这个是新增的KEY"));
  // A writer adds the key.
  ConfigFileController::modifySystemSettingPathValueOnKey("SUSServerAddress", PlistValue("10.1.1.1::8080"));
  EXPECT_EQ(ConfigFileController::getLocalConfigValueWithKey("SUSServerAddress"), PlistValue("10.1.1.1::8080"));
  EXPECT_EQ(ConfigFileController::fileSizeAtPath(home_ + "/missing"), 0u);
  EXPECT_EQ(ConfigFileController::fileSizeAtPath(C() + "/System/SystemSetting.plist"),
            Read(C() + "/System/SystemSetting.plist").size());
}

// Settings are answered from memory while their file is unchanged: a change
// made through the settings, a file written or touched in place by someone
// else, a removed file and a removed or replaced folder are each seen by
// the next read.
TEST_F(ConfigFileTest, SettingsReadFromMemorySeeEveryChange) {
  const std::string path = C() + "/System/SystemSetting.plist";
  ConfigFileController::createSystemSettingConfigFile();
  EXPECT_EQ(ConfigFileController::getSystemSettingPathValueWithKey("MeetingPoll"), PlistValue(true));
  ConfigFileController::modifySystemSettingPathValueOnKey("MeetingPoll", PlistValue(false));
  EXPECT_EQ(ConfigFileController::getSystemSettingPathValueWithKey("MeetingPoll"), PlistValue(false));

  // Written by someone else.
  PlistDictionary other = FileDictionary(path);
  other["MeetingPoll"] = PlistValue(true);
  ASSERT_TRUE(orb::WritePlistFile(path, PlistValue(other)));
  EXPECT_EQ(ConfigFileController::getLocalConfigValueWithKey("MeetingPoll"), PlistValue(true));

  // Long unchanged (read from memory from now on), then changed in place to
  // a text of the same size with its modification time put back: its change
  // time still tells.
  ConfigFileController::modifySystemSettingPathValueOnKey("ServerAddress", PlistValue("aaaa"));
  const timespec old[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
  EXPECT_EQ(ConfigFileController::getSystemSettingPathValueWithKey("ServerAddress"), PlistValue("aaaa"));
  EXPECT_EQ(ConfigFileController::getSystemSettingPathValueWithKey("ServerAddress"), PlistValue("aaaa"));
  std::string bytes = Read(path);
  const size_t at = bytes.find("aaaa");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 4, "bbbb");
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
  EXPECT_EQ(ConfigFileController::getSystemSettingPathValueWithKey("ServerAddress"), PlistValue("bbbb"));

  // Removed: nothing, as before.
  ASSERT_EQ(::unlink(path.c_str()), 0);
  {
    LogWatch log;
    EXPECT_FALSE(ConfigFileController::getSystemSettingPathValueWithKey("ServerAddress").has_value());
    EXPECT_TRUE(log.Has("getSystemSettingPathValueWithKey 本地配置文件不存在"));
  }

  // The folder removed: made again for the next file.
  std::filesystem::remove_all(C() + "/System");
  ConfigFileController::createSystemSettingConfigFile();
  EXPECT_EQ(Mode(C() + "/System"), 0700u);
  EXPECT_EQ(ConfigFileController::getSystemSettingPathValueWithKey("MeetingPoll"), PlistValue(true));

  // The folder replaced by a link to somewhere else: not followed.
  const std::string elsewhere = root_->path() + "/elsewhere";
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  ASSERT_EQ(::rename((C() + "/System").c_str(), (root_->path() + "/moved").c_str()), 0);
  ASSERT_EQ(::symlink(elsewhere.c_str(), (C() + "/System").c_str()), 0);
  EXPECT_EQ(ConfigFileController::getSystemSettingPath(), "");
  ConfigFileController::createSystemSettingConfigFile();
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

TEST_F(ConfigFileTest, ACorruptSettingsFileIsLeftAsItIs) {
  const std::string path = C() + "/System/SystemSetting.plist";
  const std::string users = C() + "/System/LoginUser.plist";
  Write(path, "<plist><dict><key>MeetingPoll</key>");
  Write(users, "not a plist");
  LogWatch log;
  EXPECT_FALSE(ConfigFileController::getLocalConfigValueWithKey("MeetingPoll").has_value());
  EXPECT_FALSE(ConfigFileController::isMeetingSoundSupport());
  ConfigFileController::modifySystemSettingPathValueOnKey("MeetingPoll", PlistValue(false));
  EXPECT_TRUE(log.Has("modifySystemSettingPathValueOnKey:fail"));
  ConfigFileController::createSystemSettingConfigFile();
  EXPECT_EQ(Read(path), "<plist><dict><key>MeetingPoll</key>");
  ConfigFileController::saveLoginUserInformationToSystemFile(User("alice"));
  EXPECT_EQ(Read(users), "not a plist");
  EXPECT_FALSE(ConfigFileController::getSystemAllLoginUserArray().has_value());
}

TEST_F(ConfigFileTest, ARepeatedUserMovesToTheFront) {
  ConfigFileController::saveLoginUserInformationToSystemFile(User("alice"));
  ConfigFileController::saveLoginUserInformationToSystemFile(User("bob"));
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"bob", "alice"}));
  ConfigFileController::saveLoginUserInformationToSystemFile(User("alice", true, true));
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"alice", "bob"}));
  const auto users = ConfigFileController::getSystemAllLoginUserArray();
  ASSERT_TRUE(users.has_value());
  EXPECT_TRUE(users->front().find("AutoLogin")->boolValue());
  // Names compare exactly.
  ConfigFileController::saveLoginUserInformationToSystemFile(User("Alice"));
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"Alice", "alice", "bob"}));
  // A password handed in with an entry is never written.
  PlistDictionary withPassword = User("dave", true);
  withPassword["Password"] = PlistValue("s3cret-Pa55");
  ConfigFileController::saveLoginUserInformationToSystemFile(withPassword);
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"dave", "Alice", "alice", "bob"}));
  EXPECT_EQ(Read(C() + "/System/LoginUser.plist").find("s3cret-Pa55"), std::string::npos);
  EXPECT_TRUE(ConfigFileController::getSystemAllLoginUserArray()->front().find("SavePassword")->boolValue());
}

TEST_F(ConfigFileTest, PersonalAndOrganizationFiles) {
  ConfigFileController::createPersonalSettingFile("n1");
  const PlistDictionary expected{{"OrganizationCache", PlistValue(false)},
                                 {"DataMeetingFirst", PlistValue(true)},
                                 {"CommandEnter", PlistValue(false)},
                                 {"ExcludeWindowShot", PlistValue(false)}};
  EXPECT_EQ(FileDictionary(C() + "/Personal/n1/PersonalSetting.plist"), expected);
  ConfigFileController::modifyPersonalSettingValueOnKey("CommandEnter", PlistValue(true), "n1");
  ConfigFileController::createPersonalSettingFile("n1");  // no change
  EXPECT_EQ(ConfigFileController::getPersonalSettingValueWithKey("CommandEnter", "n1"), PlistValue(true));
  EXPECT_EQ(ConfigFileController::getPersonalSettingValueWithKey("CommandEnter", std::string("n1")), PlistValue(true));

  EXPECT_FALSE(ConfigFileController::getOrganizationValueWithKey("OrganizationName", "n1").has_value());
  ConfigFileController::saveOrganizationValueOnKey("OrganizationName", PlistValue("组织"), "n1");
  ConfigFileController::saveOrganizationValueOnKey("OrganizationAllUserCount", PlistValue(4000000000u), "n1");
  EXPECT_EQ(ConfigFileController::getOrganizationValueWithKey("OrganizationName", "n1"), PlistValue("组织"));
  EXPECT_EQ(ConfigFileController::getOrganizationValueWithKey("OrganizationAllUserCount", "n1")->integerValue(),
            4000000000LL);
}

TEST_F(ConfigFileTest, ANullAccountMakesNothing) {
  const auto before = Tree();
  EXPECT_EQ(ConfigFileController::getPersonalSettingPathByAccountChar(nullptr), "");
  EXPECT_EQ(ConfigFileController::getOrganizationPathByAccountChar(nullptr), "");
  ConfigFileController::createPersonalSettingFile(nullptr);
  ConfigFileController::modifyPersonalSettingValueOnKey("CommandEnter", PlistValue(true), nullptr);
  ConfigFileController::saveOrganizationValueOnKey("OrganizationName", PlistValue("x"), nullptr);
  EXPECT_FALSE(ConfigFileController::getPersonalSettingValueWithKey("CommandEnter", nullptr).has_value());
  EXPECT_FALSE(ConfigFileController::getOrganizationValueWithKey("OrganizationName", nullptr).has_value());
  EXPECT_EQ(Tree(), before);
}

TEST_F(ConfigFileTest, RefusedNamesMakeNothing) {
  const std::vector<std::string> refused = {"", ".", "..", "../../escape", "a/b", ".hidden", std::string("n\0x", 3),
                                            std::string(129, 'n')};
  const auto before = Tree();
  for (const std::string& name : refused) {
    EXPECT_EQ(ConfigFileController::getPersonalSettingPathByAccount(name), "") << name;
    EXPECT_EQ(ConfigFileController::getOrganizationPathByAccount(name), "") << name;
    if (name.find('\0') == std::string::npos) {  // the character-string forms end at a NUL
      ConfigFileController::createPersonalSettingFile(name.c_str());
      ConfigFileController::saveOrganizationValueOnKey("k", PlistValue(1), name.c_str());
    }
    EXPECT_FALSE(ConfigFileController::getPersonalSettingValueWithKey("k", name).has_value());
    EXPECT_EQ(ConfigFileController::getContextIDPathWithFileName(name), "") << name;
    EXPECT_EQ(ConfigFileController::readContextIDByKey("k", name), 0u);
    ConfigFileController::saveContextID(1, "k", name);
    if (!name.empty() && name != "a/b") {  // our own relative paths may hold folders
      EXPECT_EQ(ConfigFileController::saveThreadContent("t", name), "") << name;
      EXPECT_EQ(ConfigFileController::dataFilePathInApplicationSupport(name), "") << name;
      EXPECT_EQ(ConfigFileController::dataFilePathInDocument(name), "") << name;
    }
  }
  EXPECT_EQ(Tree(), before);
}

TEST_F(ConfigFileTest, ALinkInOurFoldersIsNotFollowed) {
  const std::string elsewhere = root_->path() + "/elsewhere";
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  std::filesystem::create_directories(C() + "/Personal");
  ASSERT_EQ(::symlink(elsewhere.c_str(), (C() + "/Personal/n1").c_str()), 0);
  EXPECT_EQ(ConfigFileController::getPersonalSettingPathByAccount("n1"), "");
  ConfigFileController::createPersonalSettingFile("n1");
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  // Nor a link in place of the settings file.
  ConfigFileController::createSystemSettingConfigFile();
  const std::string path = C() + "/System/SystemSetting.plist";
  const std::string secret = elsewhere + "/secret";
  Write(secret, "keep");
  ASSERT_EQ(::unlink(path.c_str()), 0);
  ASSERT_EQ(::symlink(secret.c_str(), path.c_str()), 0);
  EXPECT_FALSE(ConfigFileController::getLocalConfigValueWithKey("MeetingPoll").has_value());
  EXPECT_EQ(Read(secret), "keep");
}

TEST_F(ConfigFileTest, ContextIdsPerKey) {
  EXPECT_EQ(ConfigFileController::readChatContextIDByKey("A"), 0u);
  EXPECT_EQ(FileDictionary(C() + "/System/ContextID.plist"), (PlistDictionary{{"A", PlistValue(0)}}));
  ConfigFileController::saveChatContextID(7, "A");
  ConfigFileController::saveChatContextID(3, "B");
  EXPECT_EQ(ConfigFileController::readChatContextIDByKey("A"), 7u);
  EXPECT_EQ(ConfigFileController::readChatContextIDByKey("B"), 3u);
  EXPECT_EQ(ConfigFileController::readChatContextIDByKey("C"), 0u);
  ConfigFileController::saveHistoryContextID(4294967295u, "A");
  EXPECT_EQ(ConfigFileController::readHistoryContextIDByKey("A"), 4294967295u);
  EXPECT_EQ(ConfigFileController::readChatContextIDByKey("A"), 7u);  // the other file
  EXPECT_EQ(ConfigFileController::readContextIDByKey("", "ContextID.plist"), 0u);
  EXPECT_EQ(ConfigFileController::readContextIDByKey("A", ""), 0u);
}

TEST_F(ConfigFileTest, ConcurrentWritersLoseNoKey) {
  ConfigFileController::createSystemSettingConfigFile();
  constexpr int kThreads = 8, kRounds = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int r = 0; r < kRounds; ++r) {
        ConfigFileController::modifyLocalConfigValueOnKey("k" + std::to_string(t) + "_" + std::to_string(r),
                                                          PlistValue(r));
        ConfigFileController::saveChatContextID(static_cast<std::uint32_t>(r + 1), "key" + std::to_string(t));
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(FileDictionary(C() + "/System/SystemSetting.plist").size(), 10u + kThreads * kRounds);
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(ConfigFileController::readChatContextIDByKey("key" + std::to_string(t)), std::uint32_t(kRounds));
}

TEST_F(ConfigFileTest, DumpFiles) {
  const std::string all = ConfigFileController::saveThreadContent("first", "");
  EXPECT_EQ(all, D() + "/Thread/AllThreadFile.txt");
  EXPECT_EQ(ConfigFileController::saveThreadContent("second", ""), all);
  EXPECT_EQ(Read(all), "second");
  EXPECT_EQ(ConfigFileController::saveMainThreadContent("主线程", "2021-03-01 12-00-00"),
            D() + "/Thread/2021-03-01 12-00-00/MainThreadFile.txt");
  EXPECT_EQ(Read(D() + "/Thread/2021-03-01 12-00-00/MainThreadFile.txt"), "主线程");
  EXPECT_EQ(ConfigFileController::saveCurrentThreadContent("cur", "f"), D() + "/Thread/f/CurrentThreadFile.txt");
  EXPECT_EQ(ConfigFileController::saveCrashContent("boom"), D() + "/Crash/CrashFile.txt");
  EXPECT_EQ(Read(D() + "/Crash/CrashFile.txt"), "boom");
}

TEST_F(ConfigFileTest, SqliteNameIsAUserDefault) {
  EXPECT_EQ(ConfigFileController::getSqliteName(), "");
  ConfigFileController::setSqliteName("alice@orb.local");
  EXPECT_EQ(ConfigFileController::getSqliteName(), "alice@orb.local");
  EXPECT_EQ(FileDictionary(C() + "/System/UserDefaults.plist"),
            (PlistDictionary{{"SqliteName", PlistValue("alice@orb.local")}}));
  ConfigFileController::setUserDefault("Other", PlistValue(1));
  ConfigFileController::removeUserDefault("SqliteName");
  EXPECT_EQ(ConfigFileController::getSqliteName(), "");
  EXPECT_EQ(ConfigFileController::getUserDefault("Other"), PlistValue(1));
  // Unreadable defaults start afresh.
  Write(C() + "/System/UserDefaults.plist", "garbage");
  ConfigFileController::setSqliteName("bob@orb.local");
  EXPECT_EQ(ConfigFileController::getSqliteName(), "bob@orb.local");
}

// ---- the one-time move of the legacy folder ----

TEST_F(ConfigFileTest, TheLegacyFolderMovesToTheConfigurationFolder) {
  Write(Legacy() + "/System/SystemSetting.plist", orb::SerializePlist(PlistValue(PlistDictionary{{"MeetingPoll", PlistValue(false)}})));
  ASSERT_EQ(::chmod((Legacy() + "/System/SystemSetting.plist").c_str(), 0644), 0);
  ASSERT_EQ(::chmod((Legacy() + "/System").c_str(), 0755), 0);
  LogWatch log;
  ConfigFileController::updateConfigFilePathForMacOS();
  EXPECT_TRUE(log.Has("moveConfigFilePath:success"));
  EXPECT_FALSE(Exists(Legacy()));
  EXPECT_EQ(ConfigFileController::getLocalConfigValueWithKey("MeetingPoll"), PlistValue(false));
  EXPECT_EQ(Mode(C()), 0700u);
  EXPECT_EQ(Mode(C() + "/System"), 0700u);
  EXPECT_EQ(Mode(C() + "/System/SystemSetting.plist"), 0600u);
  const auto after = Tree();
  ConfigFileController::updateConfigFilePathForMacOS();  // a second launch does nothing
  EXPECT_EQ(Tree(), after);
}

TEST_F(ConfigFileTest, AnExistingConfigurationFolderIsKept) {
  // <C> holds the current settings and an account's object store; the
  // legacy folder an older copy of the settings and files <C> lacks.
  Write(C() + "/System/SystemSetting.plist",
        orb::SerializePlist(PlistValue(PlistDictionary{{"ServerAddress", PlistValue("current")}})));
  Write(C() + "/CoreData/alice.sqlite", "store");
  Write(Legacy() + "/System/SystemSetting.plist",
        orb::SerializePlist(PlistValue(PlistDictionary{{"ServerAddress", PlistValue("old")}})));
  Write(Legacy() + "/System/LoginUser.plist",
        orb::SerializePlist(PlistValue(PlistArray{PlistValue(User("carol"))})));
  Write(Legacy() + "/Personal/n1/PersonalSetting.plist", orb::SerializePlist(PlistValue(PlistDictionary{})));

  ConfigFileController::updateConfigFilePathForMacOS();
  EXPECT_EQ(Read(C() + "/CoreData/alice.sqlite"), "store");
  EXPECT_EQ(ConfigFileController::getLocalConfigValueWithKey("ServerAddress"), PlistValue("current"));
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"carol"}));  // what <C> lacked came over
  EXPECT_TRUE(Exists(C() + "/Personal/n1/PersonalSetting.plist"));
  EXPECT_EQ(Mode(C() + "/Personal/n1/PersonalSetting.plist"), 0600u);
  // The older copy is set aside, not lost, and later launches stop early.
  EXPECT_FALSE(Exists(Legacy()));
  EXPECT_NE(Read(cache_ + "/orb/Config.replaced/System/SystemSetting.plist").find("old"), std::string::npos);
  const auto after = Tree();
  ConfigFileController::updateConfigFilePathForMacOS();
  EXPECT_EQ(Tree(), after);
}

}  // namespace orbfiles_test
