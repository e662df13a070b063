// The rolling log file written by the FileLog application.

#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "mtlog_internal.h"
#include "mtlog_test_util.h"
#include "zur/app.h"
#include "zur/post.h"

namespace {

using mtlog_test::PlatformFixture;
using mtlog_test::ReadFile;
using mtlog_test::WaitForText;

class FileLogTest : public PlatformFixture {};

// Lines of the file layout "%D{%Y/%m/%d %H:%M:%S,%q} [%-15.15c] %-5p - %m%n".
// The pattern covers the fixed-width head; the message is the rest of the
// line (std::regex runs out of stack on long messages).
const std::regex kLineHead(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2},\d{3} \[(.{15})\] (.{5}) - )");
constexpr size_t kLineHeadLen = 23 + 1 + 17 + 1 + 5 + 3;

struct FileLine {
  std::string logger;
  std::string level;
  std::string message;
};

std::vector<FileLine> ParseLines(const std::string& text) {
  std::vector<FileLine> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::string head = line.substr(0, kLineHeadLen);
    std::smatch m;
    EXPECT_TRUE(std::regex_match(head, m, kLineHead)) << "line not in the layout: " << line.substr(0, 200);
    if (m.size() == 3) lines.push_back({m[1], m[2], line.substr(kLineHeadLen)});
  }
  return lines;
}

TEST_F(FileLogTest, EveryLevelButDebugReachesTheFileUnderTheBaseDir) {
  ASSERT_EQ(mtLogStartInBase(base_.c_str()), 0);
  mtLogRegModule("MDL_FILETEST", "filetest", 0);

  MT_LOG_DEBUG("MDL_FILETEST", "debug %d", 1);
  const int info_line = __LINE__ + 1;
  MT_LOG_INFO("MDL_FILETEST", "[CFileTest::Run]info %d\n", 2);
  MT_LOG_WARN("MDL_FILETEST", "warn %s", "three");
  MT_LOG_ERROR("MDL_FILETEST", "error %u", 4u);
  lcdbgon(0);  // DEBUG on for the consoles: still never in the file
  MT_LOG_DEBUG("MDL_FILETEST", "debug %d", 5);
  MT_LOG_WARN("MDL_FILETEST", "last");

  const std::string path = base_ + "/log/mtlog.txt";
  ASSERT_TRUE(WaitForText(path, "last"));
  const std::vector<FileLine> lines = ParseLines(ReadFile(path));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].logger, "MDL_FILETEST   ");
  EXPECT_EQ(lines[0].level, "INFO ");
  EXPECT_EQ(lines[0].message, "(mtlog_file_test.cpp:" + std::to_string(info_line) + ")[CFileTest::Run]info 2");
  EXPECT_EQ(lines[1].level, "WARN ");
  EXPECT_EQ(lines[1].message, "warn three");
  EXPECT_EQ(lines[2].level, "ERROR");
  EXPECT_EQ(lines[2].message, "error 4");
  EXPECT_EQ(lines[3].message, "last");
  EXPECT_EQ(ReadFile(path).find("debug"), std::string::npos);
}

TEST_F(FileLogTest, LoggerNamesAreCutToFifteenCharactersByLog4cplus) {
  StartLocal();
  CLogClient& client = CLogClient::Instance();
  client.EnableFile(true);
  client.RegModule("MDL_AVERYLONGMODULENAME");
  client.Log("MDL_AVERYLONGMODULENAME", MTLOG_LEVEL_WARN, "cut");
  ASSERT_TRUE(WaitForText(LogFile(), "cut"));
  const auto lines = ParseLines(ReadFile(LogFile()));
  ASSERT_EQ(lines.size(), 1u);
  // log4cplus keeps the last 15 characters of a longer name.
  EXPECT_EQ(lines[0].logger, "YLONGMODULENAME");
}

TEST_F(FileLogTest, FileStaysEmptyUntilEnabled) {
  StartLocal();
  CLogClient& client = CLogClient::Instance();
  client.RegModule("MDL_ENABLE");
  client.Log("MDL_ENABLE", MTLOG_LEVEL_ERROR, "before enable");
  client.EnableFile(true);
  client.Log("MDL_ENABLE", MTLOG_LEVEL_ERROR, "after enable");
  ASSERT_TRUE(WaitForText(LogFile(), "after enable"));
  EXPECT_EQ(ReadFile(LogFile()).find("before enable"), std::string::npos);
}

TEST_F(FileLogTest, RollsOverBySizeAndKeepsTheConfiguredBackups) {
  // log4cplus raises a rolling size below 200 KiB to 200 KiB.
  StartLocal(/*max_size=*/1, /*backups=*/2);
  CLogClient& client = CLogClient::Instance();
  client.EnableFile(true);
  client.RegModule("MDL_ROLL");
  const std::string chunk(8000, 'x');
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(client.Log("MDL_ROLL", MTLOG_LEVEL_INFO, (std::to_string(i) + " " + chunk).c_str()));
  }
  client.Log("MDL_ROLL", MTLOG_LEVEL_INFO, "final line");
  ASSERT_TRUE(WaitForText(LogFile(), "final line", 5000));
  namespace fs = std::filesystem;
  EXPECT_TRUE(fs::exists(LogFile() + ".1"));
  EXPECT_TRUE(fs::exists(LogFile() + ".2"));
  EXPECT_FALSE(fs::exists(LogFile() + ".3"));
  for (const std::string& f : {LogFile(), LogFile() + ".1", LogFile() + ".2"}) {
    EXPECT_LE(fs::file_size(f), 200u * 1024u + 8100u) << f;
  }
  // The newest lines are in the working file, the ones before in .1.
  const auto current = ParseLines(ReadFile(LogFile()));
  ASSERT_FALSE(current.empty());
  EXPECT_EQ(current.back().message, "final line");
  const auto previous = ParseLines(ReadFile(LogFile() + ".1"));
  ASSERT_FALSE(previous.empty());
  EXPECT_EQ(current.front().message.substr(0, current.front().message.find(' ')),
            std::to_string(std::stoi(previous.back().message.substr(0, previous.back().message.find(' '))) + 1));
}

// The log is the owner's alone, whatever the umask: the directory that
// mtLogStartInBase makes is 0700, the file and every backup log4cplus makes
// when it rolls over are 0600, and a file left 0644 by an older run is
// closed to others.
TEST_F(FileLogTest, LogDirectoryFileAndBackupsAreOwnerOnlyWhateverTheUmask) {
  namespace fs = std::filesystem;
  struct UmaskGuard {
    mode_t old = umask(022);
    ~UmaskGuard() { umask(old); }
  } const umask_022;
  const auto mode = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  };

  ASSERT_EQ(mtLogStartInBase(base_.c_str()), 0);
  mtLogRegModule("MDL_MODES", "modes", 0);
  MT_LOG_WARN("MDL_MODES", "first");
  ASSERT_TRUE(WaitForText(LogFile(), "first"));
  EXPECT_EQ(mode(base_ + "/log"), 0700u);
  EXPECT_EQ(mode(LogFile()), 0600u);
  mtLogStop();

  ASSERT_EQ(chmod(LogFile().c_str(), 0644), 0);
  StartLocal(/*max_size=*/1, /*backups=*/2);  // rolls at 200 KiB
  EXPECT_EQ(mode(LogFile()), 0600u);
  CLogClient& client = CLogClient::Instance();
  client.EnableFile(true);
  client.RegModule("MDL_MODES");
  const std::string chunk(8000, 'x');
  for (int i = 0; i < 80; ++i) ASSERT_TRUE(client.Log("MDL_MODES", MTLOG_LEVEL_INFO, chunk.c_str()));
  client.Log("MDL_MODES", MTLOG_LEVEL_INFO, "final line");
  ASSERT_TRUE(WaitForText(LogFile(), "final line", 5000));
  ASSERT_TRUE(fs::exists(LogFile() + ".2"));
  for (const std::string& f : {LogFile(), LogFile() + ".1", LogFile() + ".2"}) EXPECT_EQ(mode(f), 0600u) << f;
}

TEST_F(FileLogTest, FileLogIgnoresOtherEventsAndForeignOrBrokenRecords) {
  StartLocal();
  CLogClient& client = CLogClient::Instance();
  client.EnableFile(true);
  client.RegModule("MDL_EVENTS");

  mtlog_internal::LogRecord r;
  r.logger = "MDL_EVENTS";
  r.level = MTLOG_LEVEL_WARN;
  r.message = "posted with another event";
  std::string buf;
  ASSERT_TRUE(mtlog_internal::EncodeRecord(r, &buf));
  const uint32_t dst = ZurMakeIID(300, 1);
  ASSERT_EQ(ZurPost(dst, kMtFileLogEvent + 1, buf.data(), static_cast<uint16_t>(buf.size()), 0, CINSTANCE_ALIAS,
                    0, 2000),
            0);
  const std::string broken = buf.substr(0, buf.size() / 2);
  ASSERT_EQ(ZurPost(dst, kMtFileLogEvent, broken.data(), static_cast<uint16_t>(broken.size()), 0,
                    CINSTANCE_ALIAS, 0, 2000),
            0);
  // Counted as the file appender counts what it posts: the task counts every
  // record it takes, and a stop later in the process waits for the two
  // counts to meet.
  mtlog_internal::FileLogNotePosted();
  r.message = "posted record";
  ASSERT_TRUE(mtlog_internal::EncodeRecord(r, &buf));
  ASSERT_EQ(ZurPost(dst, kMtFileLogEvent, buf.data(), static_cast<uint16_t>(buf.size()), 0, CINSTANCE_ALIAS, 0,
                    2000),
            0);
  mtlog_internal::FileLogNotePosted();
  ASSERT_TRUE(WaitForText(LogFile(), "posted record"));
  const auto lines = ParseLines(ReadFile(LogFile()));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].message, "posted record");
}

// The file is written by the FileLog task from its mailbox: a stop returns
// only once every line logged before it is in the file, so that a process
// that ends right after (a start that failed) keeps its last words.
TEST_F(FileLogTest, StopReturnsWithEveryEarlierLineInTheFile) {
  StartLocal();
  CLogClient& client = CLogClient::Instance();
  client.EnableFile(true);
  client.RegModule("MDL_FLUSH");
  const std::string chunk(2000, 'y');
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(client.Log("MDL_FLUSH", MTLOG_LEVEL_INFO, chunk.c_str()));
  client.Log("MDL_FLUSH", MTLOG_LEVEL_INFO, "the last words");
  mtLogStop();
  EXPECT_NE(ReadFile(LogFile()).find("the last words"), std::string::npos);
}

TEST_F(FileLogTest, StopDropsMessagesAndInitStartsAgain) {
  StartLocal();
  CLogClient& client = CLogClient::Instance();
  client.EnableFile(true);
  client.RegModule("MDL_RESTART");
  EXPECT_TRUE(client.Log("MDL_RESTART", MTLOG_LEVEL_WARN, "first run"));
  ASSERT_TRUE(WaitForText(LogFile(), "first run"));
  mtLogStop();
  EXPECT_FALSE(client.Log("MDL_RESTART", MTLOG_LEVEL_WARN, "while stopped"));
  StartLocal();
  client.EnableFile(true);
  EXPECT_TRUE(client.Log("MDL_RESTART", MTLOG_LEVEL_WARN, "second run"));
  ASSERT_TRUE(WaitForText(LogFile(), "second run"));
  EXPECT_EQ(ReadFile(LogFile()).find("while stopped"), std::string::npos);
}

}  // namespace
