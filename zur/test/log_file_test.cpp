// The platform log file: what goes into it, how it is created and how it
// rolls over, on real files in a temporary directory.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "../src/log_internal.h"
#include "zur/log.h"
#include "zurtest/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int ModeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = zurtest::MakeTempDir("zur_log_file");
    ASSERT_FALSE(base_.empty());
    dir_ = base_ + "/log";
    zurlog::TableReset();
    ASSERT_TRUE(LogSysInit());
  }
  void TearDown() override {
    ZurCloseLogFile();
    LogSysQuit();
    zurlog::TableReset();
    fs::remove_all(base_);
  }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }

  std::string base_;
  std::string dir_;
};

TEST_F(LogFileTest, KeepsWarningsAndErrorsInAPrivateFile) {
  EXPECT_FALSE(ZurLogFileIsOpen());
  EXPECT_EQ(ZurOpenLogFileEx(dir_.c_str(), "zur.log", 64, 3), 0);
  EXPECT_TRUE(ZurLogFileIsOpen());
  ZUR_LOG("HINT", "probe", ZUR_LOG_INFOR, "an info line\n");
  ZUR_LOG("CON", "probe", ZUR_LOG_WARN, "a warning line\n");
  ZUR_LOG("MSG", "probe", ZUR_LOG_ERROR, "an error line\n");
  ZurPrintf(0, 1, "a file print\n");
  ASSERT_TRUE(ZurLogFlush());
  const std::string text = Read(dir_ + "/zur.log");
  EXPECT_EQ(text.rfind("0\n************* file log begin ************\nCurrent time: ", 0), 0u) << text;
  EXPECT_NE(text.find(" W ZUR(2):CON probe:"), std::string::npos) << text;
  EXPECT_NE(text.find("a warning line\n"), std::string::npos);
  EXPECT_NE(text.find(" E ZUR(2):MSG probe:"), std::string::npos);
  EXPECT_NE(text.find("an error line\n"), std::string::npos);
  EXPECT_EQ(text.find("an info line"), std::string::npos);
  EXPECT_EQ(text.find("a file print"), std::string::npos);
  EXPECT_EQ(ModeOf(dir_ + "/zur.log"), 0600);
  EXPECT_EQ(ModeOf(dir_), 0700);  // made by the open
  EXPECT_TRUE(ZurCloseLogFile());
  EXPECT_FALSE(ZurLogFileIsOpen());
  ZUR_LOG("CON", "probe", ZUR_LOG_WARN, "after the close\n");
  ASSERT_TRUE(ZurLogFlush());
  EXPECT_EQ(Read(dir_ + "/zur.log").find("after the close"), std::string::npos);
}

// The working file rolls over into numbered backups; with two backups the
// directory never holds more than three files, none much above the size.
TEST_F(LogFileTest, RollsOverIntoABoundedSetOfBackups) {
  ASSERT_EQ(ZurOpenLogFileEx(dir_.c_str(), "zur.log", 1, 2), 0);
  const std::string filler(100, 'x');
  for (int i = 0; i < 60; ++i) ZUR_LOG("CON", "probe", ZUR_LOG_WARN, "line %02d %s\n", i, filler.c_str());
  ASSERT_TRUE(ZurLogFlush());
  EXPECT_EQ(Files(), (std::set<std::string>{"zur.log", "0zur.log", "1zur.log"}));
  for (const std::string& name : Files()) {
    SCOPED_TRACE(name);
    EXPECT_LT(fs::file_size(dir_ + "/" + name), 1024u + 600u);  // the size, one line and the roll notes
    EXPECT_EQ(ModeOf(dir_ + "/" + name), 0600);
  }
  // The newest backup is the one numbered just before the working file.
  const std::string backup = Read(dir_ + "/" + (ZurCurLogFileNo() == 0 ? "1zur.log" : "0zur.log"));
  EXPECT_NE(backup.find("exceeds the maximum size 1024 bytes"), std::string::npos) << backup;
  const std::string working = Read(dir_ + "/zur.log");
  EXPECT_EQ(working.rfind(std::to_string(ZurCurLogFileNo()) + "\n*************", 0), 0u) << working;
  EXPECT_NE((backup + working).find("line 59"), std::string::npos);

  // Opened again later, the file goes on with the number it started with.
  const uint32_t number = ZurCurLogFileNo();
  ASSERT_TRUE(ZurCloseLogFile());
  ASSERT_EQ(ZurOpenLogFileEx(dir_.c_str(), "zur.log", 1, 2), 0);
  EXPECT_EQ(ZurCurLogFileNo(), number);
}

// No file through a link, no file without a directory, no second file.
TEST_F(LogFileTest, OpensOnlyAPlainFileInTheGivenDirectory) {
  ASSERT_EQ(mkdir(dir_.c_str(), 0700), 0);
  const std::string elsewhere = base_ + "/elsewhere";
  { std::ofstream(elsewhere) << "keep\n"; }
  ASSERT_EQ(symlink(elsewhere.c_str(), (dir_ + "/linked.log").c_str()), 0);
  EXPECT_EQ(ZurOpenLogFileEx(dir_.c_str(), "linked.log", 64, 3), 0);
  EXPECT_EQ(ZurOpenLogFile("bare.log", 64, 3), 0);
  EXPECT_EQ(ZurOpenLogFileEx(dir_.c_str(), "../escape.log", 64, 3), 0);
  ZUR_LOG("CON", "probe", ZUR_LOG_WARN, "nowhere\n");
  ASSERT_TRUE(ZurLogFlush());
  EXPECT_FALSE(ZurCloseLogFile());  // none was open
  EXPECT_EQ(Read(elsewhere), "keep\n");
  EXPECT_FALSE(fs::exists("bare.log"));
  EXPECT_FALSE(fs::exists(base_ + "/escape.log"));

  ASSERT_EQ(ZurOpenLogFileEx(dir_.c_str(), "first.log", 64, 3), 0);
  EXPECT_EQ(ZurOpenLogFileEx(dir_.c_str(), "second.log", 64, 3), 0);  // already open: kept
  EXPECT_FALSE(fs::exists(dir_ + "/second.log"));
}

}  // namespace
