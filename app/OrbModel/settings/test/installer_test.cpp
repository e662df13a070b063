// The installer on real packages: tar.xz written with libarchive, Ed25519
// keys made by openssl, signatures made at test time; the install root and
// the update folder in the temporary HOME; the worker queue drained by hand.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "orb/configfile.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"
#include "orb/settings/upgradeinstaller.h"
#include "orb/settings/upgrademodel.h"
#include "orbmodel_fixture.h"
#include "upgrade_packages_fixture.h"
#include "zurtest/temp_dir.h"

namespace installer_test {

using orb::UpgradeInstaller;
using upgradepkgtest::Entry;
using upgradepkgtest::File;
using upgradepkgtest::Folder;

constexpr char kRunning[] = "V6.1.0.9";
constexpr char kOffered[] = "V6.1.0.10";

std::optional<std::string> LinkOf(const std::string& path) {
  std::error_code ec;
  const auto target = std::filesystem::read_symlink(path, ec);
  if (ec) return std::nullopt;
  return target.string();
}

// lstat does not follow links, so a link whose target is gone still counts as present. An exists()
// check would miss such a leftover.
bool Present(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The mask keeps the setuid, setgid and sticky bits, so a mode of 04755 does not pass for 0755. A
// missing file gives 0, which fails the comparison with a real mode.
uint32_t ModeOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Each test starts with one installed version, `current` pointing at it, a configured public key
// and a package path that has no file yet. Tests fill that path with MakePackage, run Install,
// then look at the folders under root_.
class InstallerTest : public orbtest::PlainModelTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(orbtest::PlainModelTest::SetUp());
    orb::OrbModel::setMtAppVersion(kRunning);
    orb::ConfigFileController::createSystemSettingConfigFile();
    std::filesystem::create_directories(Home() + "/keys");
    // The key pairs go into the folder made just above. They sit in an optional because the
    // temporary HOME is known only once the base SetUp has run.
    keys_.emplace(Home() + "/keys");
    SetKey(keys_->goodPublicPem());
    folder_ = orb::UpgradeModel::updateFolder();
    std::filesystem::create_directories(folder_);
    package_ = folder_ + "/orb-" + std::string(kOffered) + ".orbpkg";
    // Read while UpgradeInstallRoot is not yet set by the test, so this is the default root. A
    // test that changes the setting later must ask installRoot() again, since root_ keeps this
    // value.
    root_ = UpgradeInstaller::installRoot();
    // The running version, installed before.
    std::filesystem::create_directories(root_ + "/versions/" + kRunning + "/bin");
    // The target is relative, so it resolves from the folder that holds the link. root_ itself
    // exists by now because the versions folder was created beneath it.
    ASSERT_EQ(::symlink((std::string("versions/") + kRunning).c_str(), (root_ + "/current").c_str()), 0);
  }
  // The launcher is static and outlives the test. A test's launcher may capture its own locals by
  // reference, so it is taken out before another test can call it.
  void TearDown() override {
    UpgradeInstaller::setLauncherForTesting(nullptr);
    orbtest::PlainModelTest::TearDown();
  }

  // Writes the setting anew at each call, so a test can change the key between making a package
  // and installing it. An empty string stands for no key configured.
  static void SetKey(const std::string& pem) {
    orb::ConfigFileController::modifySystemSettingPathValueOnKey("UpgradePublicKey", orb::PlistValue(pem));
  }

  // The signature covers the package's bytes as they are at this moment, so a later change to the
  // file makes it stale. A fatal failure in here leaves only this helper, which is why callers
  // wrap the call in ASSERT_NO_FATAL_FAILURE again.
  void MakePackage(const std::vector<Entry>& entries, bool sign = true) {
    ASSERT_NO_FATAL_FAILURE(upgradepkgtest::WritePackage(package_, entries));
    if (sign) ASSERT_NO_FATAL_FAILURE(upgradepkgtest::SignPackage(package_, keys_->goodPrivate));
  }

  // Runs one install to its end and hands back its result. The callback fills a local through a
  // reference, which holds because Drain runs the queued work before this function returns.
  // progress_ is cleared first, so it describes the latest install alone.
  UpgradeInstaller::Result Install(const std::string& version = kOffered) {
    std::optional<UpgradeInstaller::Result> result;
    progress_.clear();
    UpgradeInstaller::install(
        package_, version, [this](uint32_t p) { progress_.push_back(p); },
        [&result](const UpgradeInstaller::Result& r) { result = r; });
    Drain();
    // A callback that never came is recorded as a failure, and the default Result then spares the
    // caller from reading an empty optional.
    EXPECT_TRUE(result.has_value());
    return result.value_or(UpgradeInstaller::Result{});
  }

  // Nothing unpacked, `current` on the running version.
  void ExpectNothingInstalled() {
    // The link is compared as text, so it has to be the very target that SetUp wrote.
    EXPECT_EQ(LinkOf(root_ + "/current"), std::string("versions/") + kRunning);
    std::vector<std::string> names;
    // The listing includes hidden names and work folders, so a leftover such as
    // "V6.1.0.10.partial" or ".unnamed.partial" fails the comparison with the single expected
    // name.
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/versions")) {
      names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{kRunning});
    // These are the places an escaping name would reach. From a tree under versions/, "../x" lands
    // at versions/x, and a version called "V7/../../x" joined to versions/ names x in the root.
    EXPECT_FALSE(Present(root_ + "/versions/x"));
    EXPECT_FALSE(Present(root_ + "/x"));
  }

 public:
  // Public because the spoil functions in the signature test reach these members through an
  // InstallerTest reference, which protected access would not allow from a derived test class.
  std::optional<upgradepkgtest::Keys> keys_;
  std::string folder_, package_, root_;
  std::vector<uint32_t> progress_;
};

TEST_F(InstallerTest, AGoodPackageInstallsAndMovesCurrent) {
  ASSERT_NO_FATAL_FAILURE(MakePackage(upgradepkgtest::AppTree(kOffered)));
  const UpgradeInstaller::Result r = Install();
  EXPECT_EQ(r.outcome, UpgradeInstaller::Outcome::kInstalled) << r.detail;
  EXPECT_EQ(r.code, 0u);
  const std::string tree = root_ + "/versions/" + kOffered;
  // On success the detail is the installed folder's path; on the other outcomes it carries
  // something else, which is why the outcome check prints it.
  EXPECT_EQ(r.detail, tree);
  EXPECT_EQ(LinkOf(root_ + "/current"), std::string("versions/") + kOffered);
  EXPECT_EQ(upgradepkgtest::ReadAll(root_ + "/current/VERSION"), std::string(kOffered) + "\n");
  EXPECT_EQ(ModeOf(tree + "/bin/orb"), 0755u);
  EXPECT_EQ(ModeOf(tree + "/lib/liborb.so"), 0644u);
  EXPECT_EQ(ModeOf(tree + "/share/orb/notes.txt"), 0644u);
  EXPECT_EQ(ModeOf(tree + "/share"), 0755u);
  // Both are names of work in progress: the tree while it is unpacked and the link before it takes
  // the place of `current`. Neither may outlive a finished install.
  EXPECT_FALSE(Present(tree + ".partial"));
  EXPECT_FALSE(Present(root_ + "/.current.next"));
  // An install adds a folder and moves the link; the version that is still running keeps its
  // files.
  EXPECT_TRUE(Present(root_ + "/versions/" + kRunning));
  // The package and its signature are gone.
  EXPECT_FALSE(Present(package_));
  EXPECT_FALSE(Present(package_ + ".sig"));
  // Progress rises to 100.
  ASSERT_FALSE(progress_.empty());
  // is_sorted accepts equal neighbours, so a repeated percentage is fine and only a step backwards
  // fails.
  EXPECT_TRUE(std::is_sorted(progress_.begin(), progress_.end()));
  EXPECT_EQ(progress_.back(), 100u);
  // The relaunch starts the new version's program.
  EXPECT_EQ(UpgradeInstaller::relaunchProgram(), root_ + "/current/bin/orb");
  std::vector<std::string> launched;
  // Stands in for the real start of a program, so that relaunch() only records the path it would
  // run.
  UpgradeInstaller::setLauncherForTesting([&launched](const std::string& p) { launched.push_back(p); });
  UpgradeInstaller::relaunch();
  EXPECT_EQ(launched, std::vector<std::string>{root_ + "/current/bin/orb"});
  EXPECT_EQ(::access(launched[0].c_str(), X_OK), 0);
}

// A long unpack reports progress as it goes (the window's watchdog restarts
// at each report).
TEST_F(InstallerTest, ALargePackageReportsProgressAlongTheWay) {
  // The fixed seed gives the same bytes on each run. Random bytes hardly compress, so the 3 MiB (3
  // << 20 = 3,145,728 bytes) stay about as large inside the xz stream and both reading and writing
  // take many steps.
  std::mt19937 random(7);
  std::string noise(3 << 20, '\0');
  for (char& c : noise) c = char(random());
  std::vector<Entry> entries = upgradepkgtest::AppTree(kOffered);
  entries.push_back(File("./lib/big.bin", noise));
  ASSERT_NO_FATAL_FAILURE(MakePackage(entries));
  const UpgradeInstaller::Result r = Install();
  EXPECT_EQ(r.outcome, UpgradeInstaller::Outcome::kInstalled) << r.detail;
  EXPECT_GE(progress_.size(), 10u);
  EXPECT_EQ(upgradepkgtest::ReadAll(root_ + "/current/lib/big.bin"), noise);
}

// No good signature by the configured key: nothing unpacked, 64, the
// package and its signature removed.
TEST_F(InstallerTest, WithoutAGoodSignatureNothingIsUnpacked) {
  // The spoil step is a plain function pointer, so its lambdas capture nothing and get the fixture
  // as an argument.
  struct Case {
    const char* what;
    void (*spoil)(InstallerTest& t);
  };
  // Each row spoils one thing about a package that was signed well. An Ed25519 signature has 64
  // bytes, so 63 is one short. The PEM frame with nothing inside still counts as a configured key,
  // so it fails instead of taking the kept-without-key path. The last row stretches the file to
  // 1,073,741,825 bytes, one past 1 GiB, without writing that much data.
  const Case cases[] = {
      {"a flipped byte",
       [](InstallerTest& t) {
         std::string bytes = upgradepkgtest::ReadAll(t.package_);
         // Flips one bit in the middle and leaves the length alone, so the size cannot give the
         // change away.
         bytes[bytes.size() / 2] ^= 0x01;
         upgradepkgtest::WriteAll(t.package_, bytes);
       }},
      {"another key's signature",
       [](InstallerTest& t) { upgradepkgtest::SignPackage(t.package_, t.keys_->otherPrivate); }},
      {"no .sig", [](InstallerTest& t) { ::unlink((t.package_ + ".sig").c_str()); }},
      {"a short .sig", [](InstallerTest& t) { upgradepkgtest::WriteAll(t.package_ + ".sig", std::string(63, 'x')); }},
      {"a .sig through a link",
       [](InstallerTest& t) {
         ::rename((t.package_ + ".sig").c_str(), (t.package_ + ".real").c_str());
         // The link leads to the valid signature, so the refusal can come only from its being a
         // link.
         ASSERT_EQ(::symlink((t.package_ + ".real").c_str(), (t.package_ + ".sig").c_str()), 0);
       }},
      {"a _CACHE beside it", [](InstallerTest& t) { upgradepkgtest::WriteAll(t.package_ + "_CACHE", "partial"); }},
      {"an empty key", [](InstallerTest&) { SetKey("-----BEGIN PUBLIC KEY-----\n-----END PUBLIC KEY-----\n"); }},
      {"more than 1 GiB",
       [](InstallerTest& t) { ASSERT_EQ(::truncate(t.package_.c_str(), (int64_t(1) << 30) + 1), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The empty-key row changes the setting, and a failed install removes the package and its
    // signature, so both key and package are set up anew for each row.
    SetKey(keys_->goodPublicPem());
    ASSERT_NO_FATAL_FAILURE(MakePackage(upgradepkgtest::AppTree(kOffered)));
    // An ASSERT inside a spoil lambda returns from the lambda alone; this wrapper stops the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(c.spoil(*this));
    const UpgradeInstaller::Result r = Install();
    EXPECT_EQ(r.outcome, UpgradeInstaller::Outcome::kFailed);
    EXPECT_EQ(r.code, 64u);
    // No report at all means the refusal came before the unpacking had anything to report.
    EXPECT_TRUE(progress_.empty());
    ExpectNothingInstalled();
    EXPECT_FALSE(Present(package_));
    EXPECT_FALSE(Present(package_ + ".sig"));
    ::unlink((package_ + "_CACHE").c_str());
    ::unlink((package_ + ".real").c_str());
  }
}

TEST_F(InstallerTest, WithoutAKeyThePackageIsKeptUnopened) {
  ASSERT_NO_FATAL_FAILURE(MakePackage(upgradepkgtest::AppTree(kOffered)));
  // The package was signed well before the key is taken away, so the missing key is the only thing
  // that differs from a good install.
  SetKey("");
  // Unreadable: opening it would fail.
  ASSERT_EQ(::chmod(package_.c_str(), 0), 0);
  const UpgradeInstaller::Result r = Install();
  // This is neither success nor failure: the code stays 0, the detail names the package, and both
  // files remain for a later try.
  EXPECT_EQ(r.outcome, UpgradeInstaller::Outcome::kKeptWithoutKey);
  EXPECT_EQ(r.code, 0u);
  EXPECT_EQ(r.detail, package_);
  EXPECT_TRUE(Present(package_));
  EXPECT_TRUE(Present(package_ + ".sig"));
  ExpectNothingInstalled();
}

// Entries the installer never writes, and versions it never installs: the
// partial tree goes, `current` stays.
TEST_F(InstallerTest, BadEntriesAndVersionsAreRefused) {
  // versionFile is what the package's VERSION says, versionId what the caller asks to install.
  // They are separate so that a row can make them disagree.
  struct Case {
    const char* what;
    std::vector<Entry> extra;
    const char* versionFile;
    const char* versionId;
  };
  // "./" and 254 letters make 256 bytes. Without the prefix the name would have 254 and fit, so
  // the row shows that the limit applies to the name as stored.
  const std::string longName = "./" + std::string(254, 'n');
  const Case cases[] = {
      {"../x", {File("../x", "out")}, kOffered, kOffered},
      {"bin/../../x", {File("./bin/../../x", "out")}, kOffered, kOffered},
      {"/etc/x", {File("/etc/x", "out")}, kOffered, kOffered},
      {"a link", {Entry{"./bin/sh", Entry::Type::kSymlink, "/bin/sh"}}, kOffered, kOffered},
      {"a hard link", {Entry{"./bin/orb2", Entry::Type::kHardlink, "./bin/orb"}}, kOffered, kOffered},
      {"a device", {Entry{"./dev/null", Entry::Type::kDevice, ""}}, kOffered, kOffered},
      {"a FIFO", {Entry{"./run/fifo", Entry::Type::kFifo, ""}}, kOffered, kOffered},
      {"a 256-byte name", {File(longName, "n")}, kOffered, kOffered},
      {"an older VERSION", {}, "V6.1.0.8", "V6.1.0.8"},
      {"the running VERSION", {}, "v6.1.0.9", "v6.1.0.9"},
      {"a VERSION of another version", {}, "V6.1.0.11", kOffered},
      {"a version that is no folder name", {}, "V7/../../x", "V7/../../x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Entry> entries = upgradepkgtest::AppTree(c.versionFile);
    // The bad entry goes in after three good ones, so unpacking has something to undo. The package
    // is still signed with the right key, which leaves the entry and version checks as the reason
    // for refusal.
    entries.insert(entries.begin() + 3, c.extra.begin(), c.extra.end());
    ASSERT_NO_FATAL_FAILURE(MakePackage(entries));
    const UpgradeInstaller::Result r = Install(c.versionId);
    EXPECT_EQ(r.outcome, UpgradeInstaller::Outcome::kFailed);
    EXPECT_EQ(r.code, 64u);
    ExpectNothingInstalled();
    // The machine may have an /etc/x of its own, so only one holding this test's text counts as
    // written by the install.
    EXPECT_FALSE(Present("/etc/x") && upgradepkgtest::ReadAll("/etc/x") == "out");
    EXPECT_FALSE(Present(package_));
  }
}

// A folder of the same version from an install that was not started yet
// (what `current` names) is replaced whole; a failed install keeps it.
TEST_F(InstallerTest, AnEarlierInstallOfTheVersionIsReplacedOrKept) {
  ASSERT_NO_FATAL_FAILURE(MakePackage(upgradepkgtest::AppTree(kOffered)));
  ASSERT_EQ(Install().outcome, UpgradeInstaller::Outcome::kInstalled);
  const std::string tree = root_ + "/versions/" + kOffered;
  // A marker that is in no package: while it exists the earlier tree was kept, and once it is gone
  // the folder was replaced, not merged.
  upgradepkgtest::WriteAll(tree + "/stale.txt", "stale");
  // A bad one: the earlier tree and `current` stay.
  std::vector<Entry> bad = upgradepkgtest::AppTree(kOffered);
  // The bad entry comes last, so the good files before it are met first and the refusal falls late
  // in the unpacking.
  bad.push_back(File("../x", "out"));
  ASSERT_NO_FATAL_FAILURE(MakePackage(bad));
  EXPECT_EQ(Install().outcome, UpgradeInstaller::Outcome::kFailed);
  // The first install already moved `current`, so staying put here means the offered version, not
  // the running one of SetUp.
  EXPECT_EQ(LinkOf(root_ + "/current"), std::string("versions/") + kOffered);
  EXPECT_TRUE(Present(tree + "/stale.txt"));
  EXPECT_FALSE(Present(tree + ".partial"));
  // A good one replaces it.
  ASSERT_NO_FATAL_FAILURE(MakePackage(upgradepkgtest::AppTree(kOffered, "again")));
  EXPECT_EQ(Install().outcome, UpgradeInstaller::Outcome::kInstalled);
  EXPECT_EQ(LinkOf(root_ + "/current"), std::string("versions/") + kOffered);
  EXPECT_FALSE(Present(tree + "/stale.txt"));
  // The name for an earlier tree moved aside; it must be gone once the new one is in place.
  EXPECT_FALSE(Present(tree + ".old"));
  // The second argument of AppTree ends up behind the library's 4,096 letters, which tells this
  // tree's file from the first one's.
  EXPECT_EQ(upgradepkgtest::ReadAll(tree + "/lib/liborb.so"), std::string(4096, 'x') + "again");
}

// A failed install puts the download folder's module list back to the one
// before it (or removes it), so that the next download fetches the package
// again; a success and a download still arriving leave it.
TEST_F(InstallerTest, AFailedInstallForgetsTheDownloadedVersion) {
  const std::string list = folder_ + "/version.xml";
  const std::string previous = folder_ + "/version.bak.xml";
  struct Case {
    const char* what;
    bool bad;
    bool cache;
    bool withPrevious;
    const char* listAfter;  // nullptr: none
  };
  // The list starts as "new" in each row. A failure with a previous list turns it into "old", and
  // one without removes it. With a _CACHE file beside the package the install fails too, but the
  // list stays "new" because the download is still going on. The successful row comes last, so the
  // failing rows run before the version is installed.
  const Case cases[] = {{"failed, a previous list", true, false, true, "old"},
                        {"failed, no previous list", true, false, false, nullptr},
                        {"still arriving", true, true, true, "new"},
                        {"installed", false, false, true, "new"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    upgradepkgtest::WriteAll(list, "new");
    ::unlink(previous.c_str());
    if (c.withPrevious) upgradepkgtest::WriteAll(previous, "old");
    ASSERT_NO_FATAL_FAILURE(MakePackage(upgradepkgtest::AppTree(kOffered)));
    // Signing again replaces the good signature with one by a key that is not configured, which
    // makes the install fail.
    if (c.bad) upgradepkgtest::SignPackage(package_, keys_->otherPrivate);
    if (c.cache) upgradepkgtest::WriteAll(package_ + "_CACHE", "partial");
    const UpgradeInstaller::Result r = Install();
    EXPECT_EQ(r.outcome, c.bad ? UpgradeInstaller::Outcome::kFailed : UpgradeInstaller::Outcome::kInstalled);
    if (c.listAfter == nullptr) {
      EXPECT_FALSE(Present(list));
    } else {
      EXPECT_EQ(upgradepkgtest::ReadAll(list), c.listAfter);
    }
    ::unlink((package_ + "_CACHE").c_str());
  }
}

// A package found on disk carries its version in its VERSION.
TEST_F(InstallerTest, WithoutAVersionThePackagesOwnIsTakenIfNewer) {
  ASSERT_NO_FATAL_FAILURE(MakePackage(upgradepkgtest::AppTree("V6.1.0.8")));
  // An empty version leaves the choice to the package's VERSION, which must still be newer than
  // the running one: 8 is below 9, so this one is refused.
  UpgradeInstaller::Result r = Install("");
  EXPECT_EQ(r.outcome, UpgradeInstaller::Outcome::kFailed);
  EXPECT_EQ(r.code, 64u);
  ExpectNothingInstalled();
  ASSERT_NO_FATAL_FAILURE(MakePackage(upgradepkgtest::AppTree(kOffered)));
  r = Install("");
  EXPECT_EQ(r.outcome, UpgradeInstaller::Outcome::kInstalled) << r.detail;
  EXPECT_EQ(LinkOf(root_ + "/current"), std::string("versions/") + kOffered);
  // Without a version from the caller the folder's final name is not known until VERSION has been
  // read, so the tree is unpacked under this name first. It must not stay behind.
  EXPECT_FALSE(Present(root_ + "/versions/.unnamed.partial"));
}

TEST_F(InstallerTest, TheUpdateFolderScanFindsOnlyACompletePackage) {
  // SetUp made the folder but put nothing in it; that gives an empty path and no unfinished
  // download.
  EXPECT_EQ(UpgradeInstaller::scanUpdateFolder(folder_).package, "");
  EXPECT_FALSE(UpgradeInstaller::scanUpdateFolder(folder_).unfinished);
  upgradepkgtest::WriteAll(folder_ + "/orb.dmg", "old");
  // The contents are plain words, so the scan goes by file names and does not check the signature;
  // that is left to the install.
  upgradepkgtest::WriteAll(package_, "pkg");
  upgradepkgtest::WriteAll(package_ + ".sig", "sig");
  UpgradeInstaller::Scan scan = UpgradeInstaller::scanUpdateFolder(folder_);
  EXPECT_EQ(scan.package, package_);
  EXPECT_FALSE(scan.unfinished);
  // The partial file belongs to another version, yet it hides the complete package too: while a
  // download is unfinished the scan offers nothing.
  upgradepkgtest::WriteAll(folder_ + "/orb-V6.1.0.11.orbpkg_CACHE", "partial");
  scan = UpgradeInstaller::scanUpdateFolder(folder_);
  EXPECT_EQ(scan.package, "");
  EXPECT_TRUE(scan.unfinished);
  // A folder that does not exist gives the same answer as an empty one, not an error.
  scan = UpgradeInstaller::scanUpdateFolder(folder_ + "/missing");
  EXPECT_EQ(scan.package, "");
  EXPECT_FALSE(scan.unfinished);
}

TEST_F(InstallerTest, TheRootIsTheSettingOrTheDataFolder) {
  EXPECT_EQ(root_, DataHome() + "/orb/app");
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("UpgradeInstallRoot", orb::PlistValue(Home() + "/apps"));
  EXPECT_EQ(UpgradeInstaller::installRoot(), Home() + "/apps");
  // The relaunch path follows the setting as well, so both are worked out from the current value
  // at each call.
  EXPECT_EQ(UpgradeInstaller::relaunchProgram(), Home() + "/apps/current/bin/orb");
  // A relative root is not taken.
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("UpgradeInstallRoot", orb::PlistValue("apps"));
  // The fallback is the default root, not the absolute one that was set before.
  EXPECT_EQ(UpgradeInstaller::installRoot(), DataHome() + "/orb/app");
}

// ---- the entry checks

TEST(InstallerEntryTest, NamesTypesAndModes) {
  using Kind = UpgradeInstaller::EntryCheck::Kind;
  struct Case {
    const char* name;
    uint32_t type;
    uint32_t perm;
    Kind kind;
    const char* path;
    uint32_t mode;
  };
  // These strings are named because the table keeps only their c_str() pointers, which must stay
  // valid through the loop.
  const std::string n255(255, 'n');
  const std::string n256(256, 'n');
  // Modes are normalised, not copied: 0700 and 04755 both become 0755, so the setuid bit goes,
  // 0600 becomes 0644, and a folder gets 0755. "./" is the tree's root and is skipped, while "./."
  // as a regular file leaves no name and is refused. The byte pair \xff\xfe is not valid UTF-8.
  const Case cases[] = {
      {"./bin/orb", S_IFREG, 0700, Kind::kFile, "bin/orb", 0755},
      {"bin//orb", S_IFREG, 04755, Kind::kFile, "bin/orb", 0755},
      {"lib/x", S_IFREG, 0600, Kind::kFile, "lib/x", 0644},
      {"./", S_IFDIR, 0700, Kind::kSkipped, "", 0755},
      {"share/orb/", S_IFDIR, 0700, Kind::kDirectory, "share/orb", 0755},
      {"./.", S_IFREG, 0644, Kind::kRefused, "", 0},
      {"a/../b", S_IFREG, 0644, Kind::kRefused, "", 0},
      {"..", S_IFDIR, 0755, Kind::kRefused, "", 0},
      {"/etc/x", S_IFREG, 0644, Kind::kRefused, "", 0},
      {"x", S_IFLNK, 0777, Kind::kRefused, "", 0},
      {"x", S_IFCHR, 0644, Kind::kRefused, "", 0},
      {"x", S_IFBLK, 0644, Kind::kRefused, "", 0},
      {"x", S_IFIFO, 0644, Kind::kRefused, "", 0},
      {"x", S_IFSOCK, 0644, Kind::kRefused, "", 0},
      {"\xff\xfe", S_IFREG, 0644, Kind::kRefused, "", 0},
      {n255.c_str(), S_IFREG, 0644, Kind::kFile, n255.c_str(), 0644},
      {n256.c_str(), S_IFREG, 0644, Kind::kRefused, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name).substr(0, 40));
    UpgradeInstaller::EntryFacts facts;
    facts.name = c.name;
    facts.fileType = c.type;
    facts.permissions = c.perm;
    facts.sizeKnown = true;
    facts.size = 3;
    const UpgradeInstaller::EntryCheck check = UpgradeInstaller::checkArchiveEntry(facts);
    EXPECT_EQ(check.kind, c.kind) << check.why;
    // A refused entry's path and mode carry no meaning, so the table's values for them are not
    // compared.
    if (c.kind != Kind::kRefused) {
      EXPECT_EQ(check.path, c.path);
      EXPECT_EQ(check.mode, c.mode);
    }
  }
  // These cases need facts the table has no column for. Each fault is set back before the next
  // one, so a refusal has a single cause.
  UpgradeInstaller::EntryFacts facts;
  facts.fileType = S_IFREG;
  facts.sizeKnown = true;
  EXPECT_EQ(UpgradeInstaller::checkArchiveEntry(facts).kind, Kind::kRefused);  // no name
  facts.name = "x";
  facts.hardLink = true;
  EXPECT_EQ(UpgradeInstaller::checkArchiveEntry(facts).kind, Kind::kRefused);
  facts.hardLink = false;
  facts.sizeKnown = false;
  EXPECT_EQ(UpgradeInstaller::checkArchiveEntry(facts).kind, Kind::kRefused);
  facts.sizeKnown = true;
  // One byte past the limit, with the size known again, so the size alone decides.
  facts.size = int64_t(UpgradeInstaller::kMaxUnpackedBytes) + 1;
  EXPECT_EQ(UpgradeInstaller::checkArchiveEntry(facts).kind, Kind::kRefused);
}

TEST(InstallerArchiveCheckTest, WholeArchivesAreCheckedWithoutWriting) {
  const std::string dir = zurtest::MakeTempDir("installer_archive");
  ASSERT_FALSE(dir.empty());
  const std::string good = dir + "/good.orbpkg";
  ASSERT_NO_FATAL_FAILURE(upgradepkgtest::WritePackage(good, upgradepkgtest::AppTree(kOffered)));
  const std::string goodBytes = upgradepkgtest::ReadAll(good);
  // The span only views the string. The temporaries passed below live until the end of their full
  // expression, which covers the call.
  auto span = [](const std::string& s) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  };
  EXPECT_EQ(UpgradeInstaller::checkArchive(span(goodBytes)), "");
  const std::string bad = dir + "/bad.orbpkg";
  // No signature is made here: checkArchive gets bytes alone and answers with a reason, empty when
  // the archive is acceptable.
  ASSERT_NO_FATAL_FAILURE(upgradepkgtest::WritePackage(bad, {File("../x", "out")}));
  EXPECT_NE(UpgradeInstaller::checkArchive(span(upgradepkgtest::ReadAll(bad))), "");
  // Half of a good package begins like a real archive but its stream breaks off, so the check has
  // to read to the end to notice.
  EXPECT_NE(UpgradeInstaller::checkArchive(span(goodBytes.substr(0, goodBytes.size() / 2))), "");
  EXPECT_NE(UpgradeInstaller::checkArchive(span("not an archive at all")), "");
  EXPECT_FALSE(Present(dir + "/x"));
  // This test has no fixture to clean up after it, so it removes its own folder.
  std::filesystem::remove_all(dir);
}

}  // namespace installer_test
