// System paths after the bases are set and the paths are made.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "helpers_test_util.h"
#include "mtcommon/mthelpers.h"

namespace {

namespace fs = std::filesystem;

class SysPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    conf_ = dir_.path() + "/a";
    log_ = dir_.path() + "/b";
    MtSetSysPathPrefix(conf_.c_str(), kMtSysPathConf);
    MtSetSysPathPrefix(log_.c_str(), kMtSysPathLog);
    ASSERT_EQ(MtInitSysPaths(), 1);
  }
  std::string File(uint32_t type, int logFlag, int expect = 1) {
    char buf[256] = "untouched";
    EXPECT_EQ(MtGetSysFilePath(type, buf, sizeof buf, logFlag), expect) << type;
    return buf;
  }
  std::string Dir(uint32_t type, int logFlag, int expect = 1) {
    char buf[256] = "untouched";
    EXPECT_EQ(MtGetSysDirPath(type, buf, sizeof buf, logFlag), expect) << type;
    return buf;
  }
  helpers_test::TempDir dir_;
  std::string conf_;
  std::string log_;
};

TEST_F(SysPaths, FilesAreUnderTheirBase) {
  struct Case {
    uint32_t type;
    int logFlag;
    const char* below;  // null: no path
  };
  const Case cases[] = {
      {1, 0, "/conf/mtcfg.db"},
      {2, 0, "/conf/mtdbgcfg.json"},
      {4, 0, "/Update/upgrade.stat"},
      {7, 0, "/conf/mtcfg.corrupt"},
      {10, 0, "/conf/zrtca.pem"},
      {11, 0, "/conf/dvcasm2.pem"},
      {12, 0, "/conf/sec/calist.pem"},
      {13, 0, "/conf/sec/mt/mtcrt.pem"},
      {14, 0, "/conf/sec/mt/mtkey"},
      {15, 0, "/conf/sec/sign/mtcrt.pem"},
      {16, 0, "/conf/sec/sign/mtkey"},
      {17, 0, "/conf/sec/enc/mtcrt.pem"},
      {18, 0, "/conf/sec/enc/mtkey"},
      {9, 1, "/log/mtlog.txt"},
      {9, 0, nullptr},  // the log file is known only with the log flag
      {8, 0, nullptr},
      {0, 0, nullptr},
      {3, 0, nullptr},
      {1, 1, nullptr},
      {19, 0, nullptr},
  };
  for (const Case& c : cases) {
    if (c.below == nullptr) {
      EXPECT_EQ(File(c.type, c.logFlag, 0), "untouched");
    } else {
      EXPECT_EQ(File(c.type, c.logFlag), (c.logFlag ? log_ : conf_) + c.below);
    }
  }
}

TEST_F(SysPaths, DirectoriesAreUnderTheirBaseAndExist) {
  struct Case {
    uint32_t type;
    int logFlag;
    const char* below;
  };
  const Case cases[] = {
      {2, 0, "/conf/"},         {5, 0, "/conf/sec/"},      {6, 0, "/conf/sec/mt/"},
      {7, 0, "/conf/sec/enc/"}, {8, 0, "/conf/sec/sign/"}, {11, 0, "/conf/netlog/"},
      {3, 1, "/log/"},
  };
  for (const Case& c : cases) {
    const std::string path = (c.logFlag ? log_ : conf_) + c.below;
    EXPECT_EQ(Dir(c.type, c.logFlag), path);
    EXPECT_TRUE(fs::is_directory(path)) << path;
  }
  // Nothing is made beside the base (no "<base>./conf/netlog/").
  EXPECT_FALSE(fs::exists(conf_ + ".")) << conf_ << ".";
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "a" || name == "b") << name;
  }
  const uint32_t unknown[][2] = {{3, 0}, {1, 0}, {9, 0}, {2, 1}, {12, 0}};
  for (const auto& u : unknown) EXPECT_EQ(Dir(u[0], static_cast<int>(u[1]), 0), "untouched");
}

TEST_F(SysPaths, NullBufferOnlyAnswersWhetherThePathExists) {
  EXPECT_EQ(MtGetSysDirPath(2, nullptr, 256, 0), 1);
  EXPECT_EQ(MtGetSysDirPath(4, nullptr, 256, 0), 0);
  EXPECT_EQ(MtGetSysFilePath(1, nullptr, 256, 0), 1);
  EXPECT_EQ(MtGetSysDirPathChecked(2, nullptr, 256, 0), 0);
  char buf[256] = "untouched";
  EXPECT_EQ(MtGetSysFilePath(1, buf, 0, 0), 1);
  EXPECT_STREQ(buf, "untouched");
  EXPECT_EQ(MtGetSysDirPathChecked(2, buf, sizeof buf, 0), 1);
  EXPECT_EQ(std::string(buf), conf_ + "/conf/");
}

TEST_F(SysPaths, ShortBufferIsRefusedAndLeftAsItWas) {
  const std::string path = conf_ + "/conf/mtcfg.db";
  char buf[256];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(MtGetSysFilePath(1, buf, static_cast<uint32_t>(path.size()), 0), 0);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(MtGetSysFilePath(1, buf, static_cast<uint32_t>(path.size() + 1), 0), 1);
  EXPECT_EQ(std::string(buf), path);
  EXPECT_EQ(buf[path.size() + 1], 'x');  // nothing beyond the terminating zero
}

TEST_F(SysPaths, OtherNamesSetTheSameBases) {
  helpers_test::TempDir other;
  const std::string conf = other.path() + "/c";
  const std::string log = other.path() + "/d";
  MtSetSysBaseDir(conf.c_str(), 0);
  MtSetSysBaseDir(log.c_str(), 7);  // any non-zero flag: the log base
  ASSERT_EQ(MtMakeSysPaths(), 1);
  // Made again from the bare rows: no path is prefixed twice.
  EXPECT_EQ(File(1, 0), conf + "/conf/mtcfg.db");
  EXPECT_EQ(File(9, 1), log + "/log/mtlog.txt");
  EXPECT_TRUE(fs::is_directory(log + "/log/"));
}

TEST_F(SysPaths, BaseKeepsAtMost127Characters) {
  const std::string longBase = dir_.path() + "/" + std::string(200, 'L');
  MtSetSysPathPrefix(longBase.c_str(), kMtSysPathConf);
  MtSetSysPathPrefix(nullptr, kMtSysPathLog);
  ASSERT_EQ(MtInitSysPaths(), 1);
  EXPECT_EQ(File(2, 0), longBase.substr(0, 127) + "/conf/mtdbgcfg.json");
  EXPECT_EQ(File(9, 1), "/log/mtlog.txt");
}

TEST(MtGetFileDir, CopiesUpToTheLastSlash) {
  struct Case {
    const char* path;
    uint32_t length;
    int result;
    const char* copied;  // what lands in the destination
  };
  const Case cases[] = {
      {"/a/b/c.txt", 10, 1, "/a/b/"},
      {"/a/b/c", 3, 1, "/a/"},         // only the first `length` characters count
      {"dir/", 4, 1, "dir/"},
      {"file.txt", 8, 1, ""},          // no "/": nothing copied
      {"/a/b", 100, 1, "/a/"},         // stops at the terminating zero
      {"/a/b", 0, 0, ""},
  };
  for (const Case& c : cases) {
    char dst[64] = {};
    EXPECT_EQ(MtGetFileDir(c.path, c.length, dst), c.result) << c.path;
    EXPECT_STREQ(dst, c.copied) << c.path;
  }
  char dst[8] = {};
  EXPECT_EQ(MtGetFileDir(nullptr, 4, dst), 0);
  EXPECT_EQ(MtGetFileDir("/a/", 3, nullptr), 0);
}

TEST(MtGetFileDir, WritesNoTerminator) {
  char dst[8];
  std::memset(dst, 'x', sizeof dst);
  ASSERT_EQ(MtGetFileDir("/a/b", 4, dst), 1);
  EXPECT_EQ(std::string(dst, 4), "/a/x");
}

}  // namespace

namespace {

TEST(SysPathsEmptyBase, MakesNoDirectoryAtTheRoot) {
  helpers_test::TempDir dir;
  const std::string conf = dir.path() + "/conf-only";
  MtSetSysPathPrefix(conf.c_str(), kMtSysPathConf);
  MtSetSysPathPrefix("", kMtSysPathLog);
  const bool logExisted = std::filesystem::exists("/log");
  ASSERT_EQ(MtInitSysPaths(), 1);
  EXPECT_TRUE(std::filesystem::is_directory(conf + "/conf/sec/sign/"));
  EXPECT_EQ(std::filesystem::exists("/log"), logExisted);
  char buf[256] = {};
  ASSERT_EQ(MtGetSysDirPath(3, buf, sizeof buf, 1), 1);
  EXPECT_STREQ(buf, "/log/");  // the path itself is still reported
}

}  // namespace

namespace {

TEST(SysPathsJoin, NetLogDirectoryIsBelowTheBaseWhateverItsEnd) {
  helpers_test::TempDir dir;
  for (const std::string end : {"", "/"}) {
    const std::string base = dir.path() + "/base" + std::to_string(end.size());
    MtSetSysPathPrefix((base + end).c_str(), kMtSysPathConf);
    MtSetSysPathPrefix("", kMtSysPathLog);
    ASSERT_EQ(MtInitSysPaths(), 1);
    char buf[256] = {};
    ASSERT_EQ(MtGetSysDirPath(11, buf, sizeof buf, 0), 1);
    EXPECT_EQ(std::string(buf), base + "/conf/netlog/");
    EXPECT_TRUE(std::filesystem::is_directory(base + "/conf/netlog/"));
    EXPECT_FALSE(std::filesystem::exists(base + ".")) << base;
  }
}

}  // namespace
