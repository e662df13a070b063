// The feedback's model on the real adapters and client API: the request as
// the bus carries it (the text cut at a character boundary within its
// field), the three log archives made on the model's queue from real
// folders (read back with libarchive: only folders and regular files, no
// link followed, each archive 0600 and replacing the earlier one), the
// refusal when Log.zip cannot be made, and the answer 4157.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mtapi/apistruct_structcommon.h"
#include "mtc/ctrl/configctrl.h"
#include "mtcommon/mthelpers.h"
#include "mtmsg/msgnames.h"
#include "orb/configfile.h"
#include "orb/settings/modifypasswordmodel.h"
#include "setting_fixture.h"
#include "structrest.pb.h"

namespace settingstest {
namespace feedbackmodeltest {

namespace fs = std::filesystem;

// An archive's entries: name -> bytes (folders: "<dir>").
using Entries = std::map<std::string, std::string>;

Entries ReadZip(const std::string& bytes) {
  Entries out;
  archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  if (archive_read_open_memory(a, bytes.data(), bytes.size()) != ARCHIVE_OK) {
    archive_read_free(a);
    out["<unreadable>"] = "";
    return out;
  }
  archive_entry* entry = nullptr;
  while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
    const std::string name = archive_entry_pathname(entry);
    if (archive_entry_filetype(entry) == AE_IFDIR) {
      out[name] = "<dir>";
      continue;
    }
    std::string data;
    char buf[4096];
    la_ssize_t n = 0;
    while ((n = archive_read_data(a, buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(n));
    out[name] = data;
  }
  archive_read_free(a);
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

class FeedbackModelTest : public SettingsModelTest {
 protected:
  void SetUp() override {
    SettingsModelTest::SetUp();
    if (HasFatalFailure()) return;
    // The stack's log folder under the temporary HOME, as the shell sets it.
    CConfigCtrl* config = MtEntityPtr()->GetConfigCtrl();
    ASSERT_EQ(config->SetMtBasePath((Home() + "/mt/").c_str(), 1), 0u);
    ASSERT_EQ(MtInitSysPaths(), 1);
    char buf[128] = {};
    ASSERT_EQ(config->GetMtSysDirPath(3, buf, sizeof buf, 1), 1u);
    logDir_ = buf;
    // Nothing of the test may land outside its HOME.
    ASSERT_EQ(logDir_.rfind(Home() + "/mt/", 0), 0u) << logDir_;
    fs::create_directories(logDir_);
    folder_ = orb::ConfigFileController::configFilePathInApplicationSupport();
    model_ = orb::FeedbackModel::create();
    model_->setFeedbackResultBlock([this](bool ok) { results_.add(ok); });
    Drain();
    ClearPosted();
  }
  void TearDown() override {
    model_.reset();
    Drain();
    (void)MtEntityPtr()->GetConfigCtrl()->SetMtBasePath(nullptr, 1);
    (void)MtInitSysPaths();
    SettingsModelTest::TearDown();
  }

  // The feedback requests posted since the last call, each whole.
  std::vector<mt::TMTFeedbackParam> TakeFeedback() {
    Drain();
    std::vector<mt::TMTFeedbackParam> out;
    const std::vector<std::string> names = access_.PendingNames();
    const auto n = std::count(names.begin(), names.end(), std::string(ev::Ev_MT_BLL_CreateTerminalFeedback_Req));
    for (long i = 0; i < n; ++i) {
      mtbustest::Expectation got = access_.Prepone(ev::Ev_MT_BLL_CreateTerminalFeedback_Req);
      if (!got.Found()) break;
      const auto* body = got.Msg().GetBody<mt::TMTFeedbackParam>(0);
      out.push_back(body != nullptr ? *body : mt::TMTFeedbackParam());
    }
    return out;
  }
  void Send(const std::string& text, bool logs) {
    model_->createTerminalFeedback(text, logs);
    ASSERT_TRUE(model_->waitIdle());
    Drain();
  }
  void Answer(int32_t success, uint32_t code) {
    auto r = ZeroedRecord<CreateTerFeedbackResult_Api>();
    r.bSuccess = success;
    r.dwErrorCode = code;
    Feed(orb::FeedbackModel::kFeedbackResultEvent, r);
    ASSERT_TRUE(model_->waitIdle());
    Drain();
  }
  std::string Zip(const char* name) const { return folder_ + "/" + name; }
  // The archive sent: in the stack's log folder, where the service takes it.
  std::string LogZip() const {
    std::string dir = logDir_;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir + "/Log.zip";
  }

  std::shared_ptr<orb::FeedbackModel> model_;
  Collected<bool> results_;
  std::string logDir_;
  std::string folder_;
};

TEST_F(FeedbackModelTest, WithoutLogsTheTextGoesAloneAndNoArchiveIsMade) {
  Send("很好用，谢谢", false);
  const auto sent = TakeFeedback();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].content(), "很好用，谢谢");
  EXPECT_FALSE(sent[0].upload_log());
  EXPECT_EQ(sent[0].file_path(), "");
  ExpectNothingPosted();
  for (const char* name : {"MtLog.zip", "RtcLog.zip"}) EXPECT_FALSE(fs::exists(Zip(name))) << name;
  EXPECT_FALSE(fs::exists(LogZip()));
  EXPECT_TRUE(results_.values().empty());
}

TEST_F(FeedbackModelTest, TheTextIsCutAtACharacterBoundaryWithinTheField) {
  std::string cjk = "a";
  for (int i = 0; i < 700; ++i) cjk += "中";
  std::string cjkCut = "a";
  for (int i = 0; i < 340; ++i) cjkCut += "中";
  struct Row {
    const char* what;
    std::string text;
    std::string sent;
  };
  const Row rows[] = {
      {"2,000 bytes of ASCII", std::string(2000, 'x'), std::string(1023, 'x')},
      {"2,101 bytes of CJK: 1,021 bytes, no cut character", cjk, cjkCut},
      {"an emoji across the end", std::string(1020, 'x') + "\xF0\x9F\x98\x80", std::string(1020, 'x')},
      {"1,023 bytes: whole", std::string(1023, 'y'), std::string(1023, 'y')},
      {"1,024 bytes: the last one goes for the zero", std::string(1024, 'z'), std::string(1023, 'z')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Send(row.text, false);
    const auto sent = TakeFeedback();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].content(), row.sent);
    EXPECT_LE(sent[0].content().size(), 1023u);
  }
}

TEST_F(FeedbackModelTest, WithLogsTheThreeArchivesAreMadeOnTheQueueAndLogZipIsSent) {
  WriteFile(logDir_ + "/mtstack.log", "stack line 1\n");
  WriteFile(logDir_ + "/sub/old.log", "older line\n");
  WriteFile(Home() + "/outside/secret.txt", "not a log");
  fs::create_symlink(Home() + "/outside/secret.txt", logDir_ + "/link.log");
  fs::create_directory_symlink(Home() + "/outside", logDir_ + "/linkdir");
  ASSERT_EQ(mkfifo((logDir_ + "/pipe").c_str(), 0600), 0);
  WriteFile(folder_ + "/RtcLog/rtc.log", "rtc line\n");
  // Earlier archives are replaced.
  WriteFile(Zip("MtLog.zip"), "an old archive");

  model_->createTerminalFeedback("日志在附件", true);
  // Nothing is made on the caller's thread.
  EXPECT_FALSE(fs::exists(LogZip()));
  ASSERT_TRUE(model_->waitIdle());
  const auto sent = TakeFeedback();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].upload_log());
  EXPECT_EQ(sent[0].file_path(), LogZip());
  EXPECT_EQ(sent[0].content(), "日志在附件");

  for (const char* name : {"MtLog.zip", "RtcLog.zip"}) EXPECT_EQ(ModeOf(Zip(name)), 0600u) << name;
  EXPECT_EQ(ModeOf(LogZip()), 0600u);
  const Entries outer = ReadZip(ReadFile(LogZip()));
  ASSERT_EQ(outer.size(), 2u);
  ASSERT_TRUE(outer.count("MtLog.zip"));
  ASSERT_TRUE(outer.count("RtcLog.zip"));
  EXPECT_EQ(outer.at("MtLog.zip"), ReadFile(Zip("MtLog.zip")));
  // The stack's own components may log into the folder too: only what the
  // test made is looked at, and no link, folder link or FIFO went in.
  const Entries inner = ReadZip(outer.at("MtLog.zip"));
  const Entries made{{"mtstack.log", "stack line 1\n"}, {"sub/", "<dir>"}, {"sub/old.log", "older line\n"}};
  for (const auto& [name, bytes] : made) {
    ASSERT_TRUE(inner.count(name)) << name;
    EXPECT_EQ(inner.at(name), bytes) << name;
  }
  for (const auto& [name, bytes] : inner) {
    EXPECT_EQ(name.find("link"), std::string::npos) << name;
    EXPECT_NE(name, "pipe");
    EXPECT_EQ(bytes.find("not a log"), std::string::npos) << name;
  }
  EXPECT_EQ(ReadZip(outer.at("RtcLog.zip")), (Entries{{"rtc.log", "rtc line\n"}}));
  // No temporary file is left beside them.
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(folder_))
    files += e.path().filename().string().find(".zip.") != std::string::npos;
  EXPECT_EQ(files, 0u);
  EXPECT_TRUE(results_.values().empty());
}

TEST_F(FeedbackModelTest, WithoutRtcLogsLogZipHoldsTheStackLogsAloneAndAnOldRtcArchiveGoes) {
  WriteFile(logDir_ + "/mtstack.log", "stack line\n");
  WriteFile(Zip("RtcLog.zip"), "an archive of an earlier feedback");
  Send("没有媒体日志", true);
  const auto sent = TakeFeedback();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].file_path(), LogZip());
  EXPECT_FALSE(fs::exists(Zip("RtcLog.zip")));
  const Entries outer = ReadZip(ReadFile(LogZip()));
  EXPECT_EQ(outer.size(), 1u);
  EXPECT_TRUE(outer.count("MtLog.zip"));
}

TEST_F(FeedbackModelTest, NoLogZipSendsNothingAndAnswersNo) {
  WriteFile(logDir_ + "/mtstack.log", "stack line\n");
  // A folder where Log.zip would go.
  WriteFile(LogZip() + "/keep", "x");
  Send("附带日志", true);
  EXPECT_TRUE(TakeFeedback().empty());
  ExpectNothingPosted();
  EXPECT_EQ(results_.values(), (std::vector<bool>{false}));
  EXPECT_EQ(CountLog("terminalFeedback: createZipFileAtPath fail"), 1u);
  EXPECT_TRUE(fs::is_directory(LogZip()));
}

// A second feedback: the archive of the first is not packed into the new
// one's stack archive, and the new Log.zip replaces it.
TEST_F(FeedbackModelTest, AnEarlierArchiveInTheLogFolderIsNotPackedAgain) {
  WriteFile(logDir_ + "/mtstack.log", "stack line\n");
  Send("第一次", true);
  ASSERT_EQ(TakeFeedback().size(), 1u);
  ASSERT_TRUE(fs::exists(LogZip()));
  Send("第二次", true);
  const auto sent = TakeFeedback();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].file_path(), LogZip());
  const Entries inner = ReadZip(ReadZip(ReadFile(LogZip())).at("MtLog.zip"));
  EXPECT_TRUE(inner.count("mtstack.log"));
  EXPECT_EQ(inner.count("Log.zip"), 0u);
}

TEST_F(FeedbackModelTest, TheAnswerIsLoggedAndReported) {
  Answer(1, 0);
  Answer(0, 20010);
  EXPECT_EQ(results_.values(), (std::vector<bool>{true, false}));
  EXPECT_EQ(CountLog("createTerminalFeedbackResult"), 2u);
  EXPECT_EQ(CountLog("createTerminalFeedback:success"), 1u);
  EXPECT_EQ(CountLog("createTerminalFeedback:failed=20010"), 1u);
  // A gone model takes no answer.
  model_.reset();
  auto r = ZeroedRecord<CreateTerFeedbackResult_Api>();
  r.bSuccess = 1;
  Feed(orb::FeedbackModel::kFeedbackResultEvent, r);
  EXPECT_EQ(results_.values().size(), 2u);
}

}  // namespace feedbackmodeltest
}  // namespace settingstest
