// The configuration adapter's start-up requests: the two base directories
// that the desktop sets before the stack starts (kinds 0 and 1), read back
// as the stack's directory paths, and a base too long for the stack's
// buffer refused rather than cut to another directory.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ctrltest/ctrl_fixture.h"
#include "mtc/ctrl/configctrl.h"
#include "mtcommon/mthelpers.h"
#include "zurtest/temp_dir.h"

namespace {

constexpr uint32_t kConfigStartConfDir = 2;  // "/conf/" of the configuration tree
constexpr uint32_t kConfigStartLogDir = 3;   // the log directory (log flag 1)

class ConfigStartTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Back to no bases, as the process started.
    (void)ctrl_.SetMtBasePath("", 0);
    (void)ctrl_.SetMtBasePath("", 1);
    (void)MtInitSysPaths();
  }
  // The directory of a type once the stack has made its paths ("" when
  // there is none).
  std::string DirOf(uint32_t type, uint32_t logFlag) {
    (void)MtInitSysPaths();
    char buf[256] = {};
    return ctrl_.GetMtSysDirPath(type, buf, sizeof buf, logFlag) == 1 ? std::string(buf) : std::string();
  }

  CConfigCtrl ctrl_;
  ctrltest::PrintLines print_;
};

TEST_F(ConfigStartTest, KindZeroSetsTheConfigurationBaseAndKindOneTheLogBase) {
  zurtest::TempDir conf("cfgstart_conf");
  zurtest::TempDir log("cfgstart_log");
  ASSERT_FALSE(conf.path().empty());
  ASSERT_FALSE(log.path().empty());
  EXPECT_EQ(ctrl_.SetMtBasePath(conf.path().c_str(), 0), 0u);
  EXPECT_EQ(ctrl_.SetMtBasePath(log.path().c_str(), 1), 0u);
  EXPECT_EQ(DirOf(kConfigStartConfDir, 0), conf.path() + "/conf/");
  EXPECT_EQ(DirOf(kConfigStartLogDir, 1), log.path() + "/log/");
  // The log flag finds only the log directory; the configuration tree has
  // no type 3.
  EXPECT_EQ(DirOf(kConfigStartConfDir, 1), "");
  EXPECT_EQ(DirOf(kConfigStartLogDir, 0), "");
  EXPECT_TRUE(print_.Lines().empty());
}

TEST_F(ConfigStartTest, AShortOrNullBufferGetsNothing) {
  zurtest::TempDir conf("cfgstart_buf");
  ASSERT_EQ(ctrl_.SetMtBasePath(conf.path().c_str(), 0), 0u);
  (void)MtInitSysPaths();
  EXPECT_EQ(ctrl_.GetMtSysDirPath(kConfigStartConfDir, nullptr, 256, 0), 0u);
  const std::string full = conf.path() + "/conf/";
  char buf[256];
  std::memset(buf, 'x', sizeof buf);
  // The path with its zero needs full.size() + 1 bytes: one less is refused,
  // the buffer untouched.
  EXPECT_EQ(ctrl_.GetMtSysDirPath(kConfigStartConfDir, buf, uint32_t(full.size()), 0), 0u);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(ctrl_.GetMtSysDirPath(kConfigStartConfDir, buf, uint32_t(full.size() + 1), 0), 1u);
  EXPECT_EQ(std::string(buf), full);
}

// The stack keeps 127 characters of a base: a longer one, cut, would name
// another directory (here a sibling of the wanted one), so it is refused
// and the base stays what it was.
TEST_F(ConfigStartTest, ABaseOfMoreThan127CharactersIsRefusedAndTheBaseStays) {
  zurtest::TempDir root("cfgstart_long");
  ASSERT_FALSE(root.path().empty());
  ASSERT_LT(root.path().size(), 100u);
  const std::string at127 = root.path() + "/" + std::string(126 - root.path().size(), 'a');
  ASSERT_EQ(at127.size(), 127u);
  EXPECT_EQ(ctrl_.SetMtBasePath(at127.c_str(), 0), 0u);
  EXPECT_EQ(DirOf(kConfigStartConfDir, 0), at127 + "/conf/") << "127 characters are kept whole";
  EXPECT_TRUE(print_.Lines().empty());

  const std::string keep = root.path() + "/keep";
  ASSERT_EQ(ctrl_.SetMtBasePath(keep.c_str(), 0), 0u);
  ASSERT_EQ(ctrl_.SetMtBasePath(keep.c_str(), 1), 0u);
  // Cut at 127 characters this names at127, not the directory asked for.
  const std::string at128 = at127 + "b";
  for (uint32_t kind : {0u, 1u}) {
    SCOPED_TRACE(kind);
    print_.Clear();
    EXPECT_EQ(ctrl_.SetMtBasePath(at128.c_str(), kind), 1u);
    EXPECT_EQ(print_.CountContaining("[CConfigCtrl::SetMtBasePath]"), 1u);
  }
  EXPECT_EQ(DirOf(kConfigStartConfDir, 0), keep + "/conf/");
  EXPECT_EQ(DirOf(kConfigStartLogDir, 1), keep + "/log/");
}

}  // namespace
