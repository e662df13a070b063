// The installer against a package that changes under it after its
// signature was checked: what is unpacked is what was checked, and a file
// cut short does not bring the program down.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "orb/configfile.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"
#include "orb/settings/upgradeinstaller.h"
#include "orb/settings/upgrademodel.h"
#include "orbmodel_fixture.h"
#include "upgrade_packages_fixture.h"

namespace review_installer_test {

using orb::UpgradeInstaller;

// The two versions differ in the last number, 9 against 10. Compared as text, "10" would come
// before "9", so the offered version is newer only when numbers are compared as numbers.
constexpr char kReviewRunning[] = "V6.1.0.9";
constexpr char kReviewOffered[] = "V6.1.0.10";

std::optional<std::string> ReviewLinkOf(const std::string& path) {
  std::error_code ec;
  const auto target = std::filesystem::read_symlink(path, ec);
  if (ec) return std::nullopt;
  return target.string();
}

bool ReviewPresent(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a link whose target is gone still counts as present.
  return ::lstat(path.c_str(), &st) == 0;
}

// Starts each test with a running version that `current` points to, the good key in the settings
// and a path for the offered package. The package itself is written by the tests that need it.
class ReviewInstallerTest : public orbtest::PlainModelTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(orbtest::PlainModelTest::SetUp());
    orb::OrbModel::setMtAppVersion(kReviewRunning);
    orb::ConfigFileController::createSystemSettingConfigFile();
    std::filesystem::create_directories(Home() + "/keys");
    keys_.emplace(Home() + "/keys");
    orb::ConfigFileController::modifySystemSettingPathValueOnKey("UpgradePublicKey",
                                                                 orb::PlistValue(keys_->goodPublicPem()));
    const std::string folder = orb::UpgradeModel::updateFolder();
    std::filesystem::create_directories(folder);
    package_ = folder + "/orb-" + std::string(kReviewOffered) + ".orbpkg";
    root_ = UpgradeInstaller::installRoot();
    std::filesystem::create_directories(root_ + "/versions/" + kReviewRunning + "/bin");
    // The target is relative and resolves from the folder that holds `current`; the test reads it
    // back in the same form.
    ASSERT_EQ(::symlink((std::string("versions/") + kReviewRunning).c_str(), (root_ + "/current").c_str()), 0);
  }

  std::optional<upgradepkgtest::Keys> keys_;
  std::string package_, root_;
};

// Right after the check (the first progress report) the package's file is
// changed in place: the install goes on with the bytes that were checked.
TEST_F(ReviewInstallerTest, ThePackageChangedAfterItsCheckIsNotWhatIsUnpacked) {
  struct Case {
    const char* what;
    bool cut;  // else overwritten with another package of the same size
  };
  const Case cases[] = {{"overwritten in place with an unsigned package", false}, {"cut short", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The package that is not signed: the same tree, another library.
    ASSERT_NO_FATAL_FAILURE(upgradepkgtest::WritePackage(package_, upgradepkgtest::AppTree(kReviewOffered, "b")));
    // Both packages are written to the same path, so the unsigned bytes must be read before the
    // signed package replaces them.
    const std::string unsignedBytes = upgradepkgtest::ReadAll(package_);
    ASSERT_NO_FATAL_FAILURE(upgradepkgtest::WritePackage(package_, upgradepkgtest::AppTree(kReviewOffered, "a")));
    ASSERT_NO_FATAL_FAILURE(upgradepkgtest::SignPackage(package_, keys_->goodPrivate));
    const std::string signedBytes = upgradepkgtest::ReadAll(package_);
    // Equal sizes let the overwrite cover the file exactly, with no tail of the signed package
    // left; the next check makes sure the overwrite changes something.
    ASSERT_EQ(unsignedBytes.size(), signedBytes.size());
    ASSERT_NE(unsignedBytes, signedBytes);

    bool changed = false;
    std::optional<UpgradeInstaller::Result> result;
    UpgradeInstaller::install(
        package_, kReviewOffered,
        [&](uint32_t percent) {
          // Acts on the first report of 0 percent and then no more, so the file is changed once,
          // after the signature check and before the install goes on.
          if (percent != 0 || changed) return;
          changed = true;
          if (c.cut) {
            ASSERT_EQ(::truncate(package_.c_str(), off_t(signedBytes.size() / 4)), 0);
            return;
          }
          // Opened without truncating and written in place, the file stays the same one, so a
          // reader that already has it open would see the new bytes. Putting a new file under the
          // name would not test that.
          const int fd = ::open(package_.c_str(), O_WRONLY | O_CLOEXEC);
          ASSERT_GE(fd, 0);
          EXPECT_EQ(::pwrite(fd, unsignedBytes.data(), unsignedBytes.size(), 0), ssize_t(unsignedBytes.size()));
          ::close(fd);
        },
        [&result](const UpgradeInstaller::Result& r) { result = r; });
    Drain();
    ASSERT_TRUE(result.has_value());
    // Without this the case could pass though the package was never touched.
    EXPECT_TRUE(changed);
    EXPECT_EQ(result->outcome, UpgradeInstaller::Outcome::kInstalled) << result->detail;
    EXPECT_EQ(ReviewLinkOf(root_ + "/current"), std::string("versions/") + kReviewOffered);
    // The last letter tells the packages apart: "a" is from the signed tree, "b" would be from the
    // one written over it.
    EXPECT_EQ(upgradepkgtest::ReadAll(root_ + "/current/lib/liborb.so"), std::string(4096, 'x') + "a");
    EXPECT_FALSE(ReviewPresent(package_));
    EXPECT_FALSE(ReviewPresent(package_ + ".sig"));
    // Back to the running version for the next case.
    std::filesystem::remove_all(root_ + "/versions/" + kReviewOffered);
    ::unlink((root_ + "/current").c_str());
    // Points `current` back to the running version, as SetUp left it, so the second case also
    // begins with an upgrade to do.
    ASSERT_EQ(::symlink((std::string("versions/") + kReviewRunning).c_str(), (root_ + "/current").c_str()), 0);
  }
}

// Of several packages in the update folder the scan takes the newest
// version, numbers compared as numbers, whatever order the folder lists.
TEST_F(ReviewInstallerTest, TheScanTakesTheNewestOfSeveralPackages) {
  const std::string folder = orb::UpgradeModel::updateFolder();
  struct Case {
    std::vector<std::string> names;
    std::string newest;
  };
  // The first two rows hold the same winner in different places of the list. In the third, 10
  // beats 2 in the second number, though the text "6.10" sorts before "6.2".
  const Case cases[] = {
      {{"orb-V6.1.0.9.orbpkg", "orb-V6.1.0.10.orbpkg"}, "orb-V6.1.0.10.orbpkg"},
      {{"orb-V6.1.0.10.orbpkg", "orb-V6.1.0.9.orbpkg", "orb-V6.1.0.2.orbpkg"}, "orb-V6.1.0.10.orbpkg"},
      {{"orb-V6.2.0.1.orbpkg", "orb-V6.10.0.0.orbpkg"}, "orb-V6.10.0.0.orbpkg"},
      {{"orb-V6.1.0.11.orbpkg"}, "orb-V6.1.0.11.orbpkg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newest);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The files hold three bytes and no signature, so the scan's choice can come from the names
    // alone.
    for (const std::string& name : c.names) upgradepkgtest::WriteAll(folder + "/" + name, "pkg");
    const UpgradeInstaller::Scan scan = UpgradeInstaller::scanUpdateFolder(folder);
    EXPECT_EQ(scan.package, folder + "/" + c.newest);
    EXPECT_FALSE(scan.unfinished);
  }
}

// Under a narrow umask the version's folder, its folders and its files
// still get 0755 and 0644.
TEST_F(ReviewInstallerTest, TheModesDoNotFollowTheUmask) {
  ASSERT_NO_FATAL_FAILURE(upgradepkgtest::WritePackage(package_, upgradepkgtest::AppTree(kReviewOffered)));
  ASSERT_NO_FATAL_FAILURE(upgradepkgtest::SignPackage(package_, keys_->goodPrivate));
  // The umask belongs to the whole process, so it is put back right after Drain and before any
  // assert can leave the test. Under 077 a file created with 0755 would end up as 0700, and one
  // with 0644 as 0600.
  const mode_t before = ::umask(077);
  std::optional<UpgradeInstaller::Result> result;
  UpgradeInstaller::install(package_, kReviewOffered, nullptr,
                            [&result](const UpgradeInstaller::Result& r) { result = r; });
  Drain();
  ::umask(before);
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(result->outcome, UpgradeInstaller::Outcome::kInstalled) << result->detail;
  const std::string tree = root_ + "/versions/" + kReviewOffered;
  struct Case {
    std::string path;
    uint32_t mode;
  };
  const Case cases[] = {{tree, 0755},
                        {tree + "/bin", 0755},
                        {tree + "/share/orb", 0755},
                        {tree + "/bin/orb", 0755},
                        {tree + "/VERSION", 0644},
                        {tree + "/lib/liborb.so", 0644}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    struct stat st {};
    ASSERT_EQ(::lstat(c.path.c_str(), &st), 0);
    // The mask drops the file type but keeps the set-id and sticky bits, so an unexpected one of
    // those fails too.
    EXPECT_EQ(st.st_mode & 07777, c.mode);
  }
}

}  // namespace review_installer_test
