// The start through orb-launch: an installed version runs only when it is
// newer than the build and its folder holds exactly the signed package kept
// beside it; the choice as a table over real installs, then the real
// orb-launch started as the desktop entry starts it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "orb/configfile.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"
#include "orb/settings/upgradeinstaller.h"
#include "orb/timeutil.h"
#include "orbmodel_fixture.h"
#include "upgrade_packages_fixture.h"
#include "zurtest/run_program.h"

namespace launch_test {

using orb::UpgradeInstaller;
using upgradepkgtest::Entry;
using upgradepkgtest::File;
using upgradepkgtest::Folder;

// Newer than this build's version (V8.0.0.3.4.<compile date>).
constexpr char kNewer[] = "V9.0.0.0.1";
constexpr char kBuilt[] = "/opt/built/bin/orb";

// A version's tree whose program says its version and its arguments.
std::vector<Entry> Tree(const std::string& version) {
  // The program echoes its version and arguments, so a run's log tells which version ran and with
  // what. For V9.0.0.0.1 started with a link it prints "orb V9.0.0.0.1 " followed by that link.
  // The tamper table names bin/orb and lib/liborb.so by path, so renaming them here means changing
  // the table too.
  return {Folder("./"),
          File("./VERSION", version + "\n"),
          Folder("./bin/"),
          File("./bin/orb", "#!/bin/sh\necho \"orb " + version + " $*\"\n", 0755),
          File("./lib/liborb.so", std::string(8192, 'x'), 0644)};
}

// The build's orb-launch (build/bin, beside the tests' folder).
std::string LaunchProgram() {
  // readlink writes no terminating zero, so the string is built from the returned length, and a
  // failed call gives an empty path. Everything from the last "/tests/" on is then cut:
  // /x/build/tests/launch_test becomes /x/build/bin/orb-launch.
  char path[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  const std::string self(path, n > 0 ? size_t(n) : 0);
  return self.substr(0, self.rfind("/tests/")) + "/bin/orb-launch";
}

// Gives each test its own key pair, settings and install root, and installs versions through the
// real installer. The members are public because the tamper functions, which stand outside the
// class, call SetKey and read keys_.
class LaunchTest : public orbtest::PlainModelTest {
 public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(orbtest::PlainModelTest::SetUp());
    // The same string becomes the app's version and is later handed to chooseProgram as the built
    // version, so both sides compare against one value.
    built_ = "V8.0.0.3.4." + orb::TimeUtil::currentCompileDate();
    orb::OrbModel::setMtAppVersion(built_);
    orb::ConfigFileController::createSystemSettingConfigFile();
    std::filesystem::create_directories(Home() + "/keys");
    keys_.emplace(Home() + "/keys");
    SetKey(keys_->goodPublicPem());
    root_ = UpgradeInstaller::installRoot();
  }

  // Replaces the key that installed versions are checked with. Some table rows put a wrong or
  // empty key here, so a test that installs afterwards has to set the good key again first.
  static void SetKey(const std::string& pem) {
    orb::ConfigFileController::modifySystemSettingPathValueOnKey("UpgradePublicKey", orb::PlistValue(pem));
  }

  // The version installed by the installer itself, from a signed package.
  void Install(const std::string& version) {
    // The package is signed with goodPrivate, so the good public key must be in the settings when
    // this runs. The asserts leave just this function, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    const std::string folder = Home() + "/update";
    std::filesystem::create_directories(folder);
    const std::string package = folder + "/orb-" + version + ".orbpkg";
    ASSERT_NO_FATAL_FAILURE(upgradepkgtest::WritePackage(package, Tree(version)));
    ASSERT_NO_FATAL_FAILURE(upgradepkgtest::SignPackage(package, keys_->goodPrivate));
    std::optional<UpgradeInstaller::Result> result;
    // The callback writes to a local variable by reference, so the result has to arrive during
    // install or the Drain below. It is optional to tell a callback that never came from an
    // install that failed.
    UpgradeInstaller::install(package, version, nullptr, [&result](const UpgradeInstaller::Result& r) { result = r; });
    Drain();
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->outcome, UpgradeInstaller::Outcome::kInstalled) << result->detail;
  }
  // Inside the fixture this name hides upgradepkgtest::Folder, the entry maker that Tree uses. The
  // kept package and its signature lie next to this folder, under its path plus ".orbpkg" and
  // ".orbpkg.sig".
  std::string Folder(const std::string& version) const { return root_ + "/versions/" + version; }

  // Optional because the keys are made in a folder under Home(), which SetUp creates first.
  std::optional<upgradepkgtest::Keys> keys_;
  std::string built_, root_;
};

// One way to spoil a finished install. The function gets the fixture, for changes to the settings,
// and the version's folder, for changes on disk.
struct TamperCase {
  const char* what;
  std::function<void(LaunchTest&, const std::string& folder)> tamper;
  const char* why;  // part of the refusal
};

// Changes one byte and keeps the file's length, so a comparison of sizes alone would miss it. XOR
// with 0x20 changes whatever byte is there: offset 12 of the script is the 'h' of "echo", 0x68,
// which becomes 'H', 0x48. The seek before the put is needed because a file stream must be
// repositioned between reading and writing.
void FlipByte(const std::string& path, size_t at) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(std::streamoff(at));
  char c = 0;
  f.get(c);
  f.seekp(std::streamoff(at));
  f.put(static_cast<char>(c ^ 0x20));
}

// The first six rows change the unpacked folder, the next two the package or signature kept beside
// it, and the last two just the key in the settings. Each expects its own reason, so a refusal for
// some other cause fails the row.
const TamperCase kTampered[] = {
    {"a byte of the program", [](LaunchTest&, const std::string& f) { FlipByte(f + "/bin/orb", 12); },
     "a file differs from the package: bin/orb"},
    {"a longer library",
     [](LaunchTest&, const std::string& f) { std::ofstream(f + "/lib/liborb.so", std::ios::app) << "more"; },
     "a file differs from the package: lib/liborb.so"},
    {"a file's mode", [](LaunchTest&, const std::string& f) { ::chmod((f + "/lib/liborb.so").c_str(), 0755); },
     "a file's mode was changed: lib/liborb.so"},
    {"a file more", [](LaunchTest&, const std::string& f) { std::ofstream(f + "/lib/libextra.so") << "x"; },
     "a file the package does not hold: lib/libextra.so"},
    {"the program made a link",
     [](LaunchTest&, const std::string& f) {
       // The name still exists and leads to a runnable program, yet the expected reason is a
       // missing file: a link does not stand in for the regular file of the package.
       std::filesystem::remove(f + "/bin/orb");
       std::filesystem::create_symlink("/bin/true", f + "/bin/orb");
     },
     "a file is missing: bin/orb"},
    {"a file gone", [](LaunchTest&, const std::string& f) { std::filesystem::remove(f + "/lib/liborb.so"); },
     "a file is missing: lib/liborb.so"},
    {"the kept package changed", [](LaunchTest&, const std::string& f) { FlipByte(f + ".orbpkg", 40); },
     "its package: the signature does not match"},
    {"the kept signature gone", [](LaunchTest&, const std::string& f) { std::filesystem::remove(f + ".orbpkg.sig"); },
     "its package's signature is missing"},
    {"another key in the settings",
     [](LaunchTest& t, const std::string&) { LaunchTest::SetKey(upgradepkgtest::ReadAll(t.keys_->otherPublic)); },
     "its package: the signature does not match"},
    {"no key in the settings", [](LaunchTest&, const std::string&) { LaunchTest::SetKey(""); },
     "no upgrade key to check it with"},
};

TEST_F(LaunchTest, AVerifiedNewerVersionRunsItsOwnProgram) {
  ASSERT_NO_FATAL_FAILURE(Install(kNewer));
  // An empty string means the version passed; otherwise the text is the reason.
  EXPECT_EQ(orb::UpgradeInstaller::verifyInstalled(kNewer), "");
  const UpgradeInstaller::LaunchChoice choice = UpgradeInstaller::chooseProgram(kBuilt, built_);
  EXPECT_TRUE(choice.installed) << choice.why;
  EXPECT_FALSE(choice.refused);
  EXPECT_EQ(choice.version, kNewer);
  EXPECT_EQ(choice.program, Folder(kNewer) + "/bin/orb") << "the checked folder, not the link";
}

TEST_F(LaunchTest, ATamperedVersionIsRefusedAndTheBuiltOneRuns) {
  for (const TamperCase& c : kTampered) {
    SCOPED_TRACE(c.what);
    // The rows before may have left another key or none. The good key comes back before Install,
    // which then installs the same version over the spoilt one, so a row does not inherit the
    // damage of the row before.
    SetKey(keys_->goodPublicPem());
    ASSERT_NO_FATAL_FAILURE(Install(kNewer));
    c.tamper(*this, Folder(kNewer));
    const UpgradeInstaller::LaunchChoice choice = UpgradeInstaller::chooseProgram(kBuilt, built_);
    EXPECT_EQ(choice.program, kBuilt);
    EXPECT_FALSE(choice.installed);
    EXPECT_TRUE(choice.refused);
    EXPECT_NE(choice.why.find(c.why), std::string::npos) << choice.why;
  }
}

// Separates two ways of falling back to the built program: no newer version to run, which is no
// refusal, and a `current` that cannot be accepted, which is one.
TEST_F(LaunchTest, WithoutANewerInstalledVersionTheBuiltOneRuns) {
  // Nothing installed.
  UpgradeInstaller::LaunchChoice choice = UpgradeInstaller::chooseProgram(kBuilt, built_);
  EXPECT_EQ(choice.program, kBuilt);
  EXPECT_FALSE(choice.refused);
  // The built version is the newer one (a build made after the install).
  ASSERT_NO_FATAL_FAILURE(Install(kNewer));
  // The installed V9.0.0.0.1 is intact but loses to V9.0.0.0.2 on the last number, so it is passed
  // over without being refused.
  choice = UpgradeInstaller::chooseProgram(kBuilt, "V9.0.0.0.2");
  EXPECT_EQ(choice.program, kBuilt);
  EXPECT_FALSE(choice.refused);
  // `current` turned to a folder outside the versions.
  std::filesystem::remove(root_ + "/current");
  // The good version still lies under versions, but the choice follows `current` and does not
  // search for another candidate.
  std::filesystem::create_directory_symlink("/usr", root_ + "/current");
  choice = UpgradeInstaller::chooseProgram(kBuilt, built_);
  EXPECT_EQ(choice.program, kBuilt);
  EXPECT_TRUE(choice.refused) << choice.why;
}

// The desktop entry run.sh writes names orb-launch; started as the entry
// starts it (its Exec with a link for %u), the installed version's own
// program runs with the link. Tampered, the built orb beside the launcher
// runs instead (a copy of the launcher beside a stand-in built orb).
TEST_F(LaunchTest, TheDesktopEntryStartsTheInstalledVersionAndATamperedOneIsRefused) {
  const std::string launcher = LaunchProgram();
  ASSERT_EQ(::access(launcher.c_str(), X_OK), 0) << launcher;
  ASSERT_NO_FATAL_FAILURE(Install(kNewer));

  const std::string log = Home() + "/launch.log";
  const std::string script = std::string(ORBSETTINGS_SOURCE_DIR) + "/tools/write_desktop_entry.sh";
  ASSERT_TRUE(zurtest::RunProgram({script, launcher}, log).ok()) << upgradepkgtest::ReadAll(log);
  const char* data = std::getenv("XDG_DATA_HOME");
  ASSERT_NE(data, nullptr);
  std::istringstream entry(upgradepkgtest::ReadAll(std::string(data) + "/applications/quorvan-orb.desktop"));
  std::string exec;
  // Keeps the text after "Exec=", five characters on; if there were several such lines the last
  // would count.
  for (std::string line; std::getline(entry, line);) {
    if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
  }
  ASSERT_EQ(exec, "\"" + launcher + "\" %u");
  const std::string link = "quorvanorbmac://join?meetingId=1239990001";

  const std::string runLog = Home() + "/launch-run.log";
  ASSERT_TRUE(zurtest::RunProgram({launcher, link}, runLog).ok()) << upgradepkgtest::ReadAll(runLog);
  std::string out = upgradepkgtest::ReadAll(runLog);
  // The link has to arrive as one unchanged argument, question mark included, right after the
  // version and before the line's end.
  EXPECT_NE(out.find(std::string("orb ") + kNewer + " " + link + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find(std::string("orb-launch: running the installed ") + kNewer), std::string::npos) << out;

  // Tampered: the launcher's copy beside a stand-in of the built orb.
  FlipByte(Folder(kNewer) + "/bin/orb", 12);
  const std::string bin = Home() + "/build/bin";
  std::filesystem::create_directories(bin);
  std::filesystem::copy_file(launcher, bin + "/orb-launch");
  ::chmod((bin + "/orb-launch").c_str(), 0755);
  upgradepkgtest::WriteAll(bin + "/orb", "#!/bin/sh\necho \"built orb $*\"\n");
  ::chmod((bin + "/orb").c_str(), 0755);
  const std::string tamperedLog = Home() + "/launch-tampered.log";
  ASSERT_TRUE(zurtest::RunProgram({bin + "/orb-launch", link}, tamperedLog).ok())
      << upgradepkgtest::ReadAll(tamperedLog);
  out = upgradepkgtest::ReadAll(tamperedLog);
  EXPECT_NE(out.find("built orb " + link + "\n"), std::string::npos) << out;
  EXPECT_EQ(out.find(std::string("orb ") + kNewer), std::string::npos) << out;
  EXPECT_NE(out.find("is refused: a file differs from the package: bin/orb; the built orb runs"), std::string::npos)
      << out;
}

}  // namespace launch_test
