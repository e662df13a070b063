// Uploads and downloads of the whiteboard's files against the fake
// data-conference server's web server: the upload's answers, its cookie
// only to the login's server over HTTPS, the downloaded file (0600, put in
// place whole, never through a link), an element-cache index that starts
// the replay instead, and the refused requests.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dcs_files_fixture.h"
#include "httpstack/httpstack.h"
#include "mtapi/mtapi_dcs.h"
#include "mtapitesting/api_events.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtdcsapi.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace dcs_files_transfer_test {

using namespace dcsfilestest;

constexpr char kToken[] = "Tok-5b8e-4a1d-secret";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TDCSFileLoadResult_Api ResultOf(uint32_t id, size_t at = 0) {
  TDCSFileLoadResult_Api result{};
  const auto events = mtapitesting::ApiEventsOf(id);
  EXPECT_GT(events.size(), at);
  if (events.size() > at) {
    EXPECT_TRUE(events[at].First(&result));
  }
  return result;
}

class DcsFilesTransferTest : public DcsFilesTest {
 protected:
  void SetUp() override {
    DcsFilesTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(Login(kToken));
    picture_ = dir_.path() + "/board picture.png";
    std::ofstream(picture_, std::ios::binary) << bytes_;
  }
  uint32_t Upload(const std::string& url) {
    const TDCSFileInfo_Api info = FileInfo(picture_, "tab-u", false, static_cast<int32_t>(bytes_.size()));
    return ZrtMt_DCSUploadFileCmd(url.c_str(), &info, 1);
  }
  uint32_t Download(const std::string& url, const std::string& path, bool elementCache = false) {
    const TDCSFileInfo_Api info = FileInfo(path, "tab-d", elementCache);
    return ZrtMt_DCSDownloadFileReq(url.c_str(), &info, 1);
  }

  zurtest::TempDir dir_{"dcs_files"};
  std::string picture_;
  const std::string bytes_ = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(20000, '\x5a') + std::string(1, '\0');
};

// ---- uploads

struct UploadCase {
  const char* what;
  const char* script;  // the fake's answer ("" its own {"success":1})
  int success;
};

TEST_F(DcsFilesTransferTest, AnUploadSucceedsOnlyWithAnIntegerSuccess) {
  const std::vector<UploadCase> cases = {
      {"{\"success\":1}", "", 1},
      {"{\"success\":\"1\"}", "body:{\"success\":\"1\"}", 0},
      {"{\"success\":0}", "body:{\"success\":0}", 0},
      {"no success", "body:{\"ok\":1}", 0},
      {"not JSON", "body:<html>", 0},
      {"status 500", "500", 0},
      {"an empty body", "empty", 0},
  };
  const std::string path = std::string("/dcs/") + kConf + "/tab-u/1/pic-1/upload";
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/dcs_files_answers.log", {{"MDL_MTAPI_DCS", "mtapi"}});
  size_t n = 0;
  for (const UploadCase& c : cases) {
    SCOPED_TRACE(c.what);
    mtapitesting::ClearApiEvents();
    if (c.script[0] != '\0') {
      ASSERT_TRUE(fake_.ScriptWeb(path, c.script));
    }
    EXPECT_EQ(Upload(Web(path)), 1u);
    ASSERT_TRUE(WaitEvents(kEvUpload, 1));
    const TDCSFileLoadResult_Api result = ResultOf(kEvUpload);
    EXPECT_EQ(result.bSuccess, c.success);
    EXPECT_EQ(result.bElementfile, 0);
    EXPECT_EQ(result.achFilenamepath, picture_);
    EXPECT_STREQ(result.achWbpicentityid, "pic-1");
    EXPECT_STREQ(result.achTabid, "tab-u");
    ++n;
  }
  log.Stop();
  // An answer that is there but no success is logged as an error with its
  // body; a failed status is not.
  const std::string errors = log.Errors();
  for (const char* body : {"{\"success\":\"1\"}", "{\"success\":0}", "{\"ok\":1}", "<html>"}) {
    EXPECT_NE(errors.find(std::string("[DcsApiFileTransferCallBack:1946] Json Str:") + body + "\n"), std::string::npos)
        << body << "\n" << errors;
  }
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 4) << errors;
  EXPECT_EQ(errors.find(kToken), std::string::npos);
  const auto uploads = fake_.Uploads();
  ASSERT_EQ(uploads.size(), n);
  EXPECT_EQ(uploads[0].path, path);
  EXPECT_EQ(uploads[0].cookie, std::string("SSO_COOKIE_KEY=") + kToken);
  EXPECT_EQ(uploads[0].size, std::to_string(bytes_.size()));
  EXPECT_EQ(uploads[0].filename, "board picture.png");
  EXPECT_EQ(uploads[0].bytes, bytes_);
  EXPECT_EQ(fake_.Log().find(kToken), std::string::npos) << "the fake's log shows no token";
}

struct RefusedUpload {
  const char* what;
  std::string url;
};

TEST_F(DcsFilesTransferTest, AnUploadToAnotherHostOrOverHttpSendsNothing) {
  const std::string path = std::string("/dcs/") + kConf + "/tab-u/upload";
  const std::vector<RefusedUpload> cases = {
      {"another host", "https://localhost:" + std::to_string(fake_.WebPort()) + path},
      {"plain http", "http://127.0.0.1:" + std::to_string(fake_.WebPort()) + path},
      {"user information", "https://127.0.0.1@localhost:" + std::to_string(fake_.WebPort()) + path},
      {"no URL", "127.0.0.1" + path},
      {"over 512 characters", Web(path) + "/" + std::string(600, 'u')},
  };
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/dcs_files_upload.log", {{"MDL_MTAPI_DCS", "mtapi"}});
  for (const RefusedUpload& c : cases) {
    SCOPED_TRACE(c.what);
    mtapitesting::ClearApiEvents();
    EXPECT_EQ(Upload(c.url), 1u);
    ASSERT_TRUE(WaitEvents(kEvUpload, 1));
    EXPECT_EQ(ResultOf(kEvUpload).bSuccess, 0);
  }
  DrainHttp();
  log.Stop();
  EXPECT_TRUE(fake_.Uploads().empty());
  EXPECT_NE(log.Text().find("host localhost is not the data-conference server's (127.0.0.1)"), std::string::npos)
      << log.Text().substr(0, 3000);
  EXPECT_EQ(log.Text().find(kToken), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(DcsFilesTransferTest, AfterTheLogoutAnUploadCarriesNoCookie) {
  Deliver(ev::Ev_MT_BLL_DCS_Logout_Rsp, {{"mt.TMTDCSResult", "success: true"}});
  ASSERT_EQ(Ctrl()->AccountToken(), "");
  EXPECT_EQ(Upload(Web("/up")), 1u);
  ASSERT_TRUE(WaitEvents(kEvUpload, 1));
  EXPECT_EQ(ResultOf(kEvUpload).bSuccess, 1);
  const auto uploads = fake_.Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].cookie, "");
}

// ---- downloads

TEST_F(DcsFilesTransferTest, ADownloadWritesTheWholeFileOwnerOnlyAndReplacesWhatWasThere) {
  std::string picture(300000, '\0');
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 7);
  const std::string path = std::string("/dcs/") + kConf + "/tab-d/1/pic-1/download";
  ASSERT_TRUE(fake_.PutWebFile(path, picture));
  const std::string target = dir_.path() + "/got.png";
  std::ofstream(target) << "old";
  // A link at the path is replaced, its target left alone.
  const std::string other = dir_.path() + "/other";
  std::ofstream(other) << "keep";
  const std::string linked = dir_.path() + "/linked.png";
  ASSERT_EQ(::symlink(other.c_str(), linked.c_str()), 0);

  for (const std::string& file : {target, linked}) {
    SCOPED_TRACE(file);
    mtapitesting::ClearApiEvents();
    EXPECT_EQ(Download(Web(path), file), 1u);
    ASSERT_TRUE(WaitEvents(kEvDownload, 1));
    const TDCSFileLoadResult_Api result = ResultOf(kEvDownload);
    EXPECT_EQ(result.bSuccess, 1);
    EXPECT_EQ(result.bElementfile, 0);
    EXPECT_EQ(result.achFilenamepath, file);
    EXPECT_STREQ(result.achTabid, "tab-d");
    EXPECT_EQ(ReadFile(file), picture);
    struct stat st{};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_EQ(ReadFile(other), "keep");
  EXPECT_TRUE(mtapitesting::ApiEventsOf(kEvEnd).empty()) << "no replay";
}

// The boards' files come over HTTPS from the data-conference server's web
// server: the package trusts the CA file the data conference's wss does.
TEST_F(DcsFilesTransferTest, ThePackageTrustsTheDataConferenceCaFileForTheBoardsFiles) {
  const std::string path = std::string("/dcs/") + kConf + "/tab-d/1/pic-ca/download";
  ASSERT_TRUE(fake_.PutWebFile(path, "picture"));
  const std::string target = dir_.path() + "/ca.png";

  HttpStack_SetCaFile(nullptr);  // the system's store: the test CA is unknown there
  EXPECT_EQ(Download(Web(path), target), 1u);
  ASSERT_TRUE(WaitEvents(kEvDownload, 1));
  EXPECT_EQ(ResultOf(kEvDownload, 0).bSuccess, 0) << "an unknown CA";
  EXPECT_NE(::access(target.c_str(), F_OK), 0) << "nothing written";

  zurtest::ScopedEnv env({{"MTSTACK_DCS_CA_FILE", fake_.CaFile()}});
  DcsTraits::OnApiInit();  // what the package object's Init runs at the start
  EXPECT_EQ(Download(Web(path), target), 1u);
  ASSERT_TRUE(WaitEvents(kEvDownload, 2));
  EXPECT_EQ(ResultOf(kEvDownload, 1).bSuccess, 1);
  EXPECT_EQ(ReadFile(target), "picture");
}

TEST_F(DcsFilesTransferTest, AnElementCacheDownloadWritesNoFileAndStartsTheReplay) {
  const std::string board = std::string("/dcs/") + kConf + "/tab-e";
  ASSERT_TRUE(fake_.PutWebFile(board + "/f1",
                               ElementFile("tab-e", {{Element(77, "1000000000001",
                                                              R"({"oper":9,"tabid":"tab-e","subpageid":2})")}})));
  ASSERT_TRUE(fake_.PutWebFile(board + "/element", Index("tab-e", 1, {{1, board + "/f1"}})));
  const std::string target = dir_.path() + "/index.json";
  EXPECT_EQ(Download(Web(board + "/element"), target, /*elementCache=*/true), 1u);
  ASSERT_TRUE(WaitEvents(kEvEnd, 1));
  const TDCSFileLoadResult_Api result = ResultOf(kEvDownload);
  EXPECT_EQ(result.bSuccess, 1);
  EXPECT_EQ(result.bElementfile, 1);
  EXPECT_NE(::access(target.c_str(), F_OK), 0) << "no file written";
  ASSERT_EQ(mtapitesting::ApiEventsOf(8074).size(), 1u);
  TDcsCacheElementParseResult_Api end{};
  ASSERT_TRUE(mtapitesting::ApiEventsOf(kEvEnd)[0].First(&end));
  EXPECT_STREQ(end.achTabid, "tab-d") << "the request's tab id";
  EXPECT_EQ(end.dwMsgSequence, 77u);
  EXPECT_EQ(end.bSuccess, 1);
}

struct FailedDownload {
  const char* what;
  std::string url;
  std::string path;
  const char* script;  // "" none
  bool asked;          // the fake saw the request
};

TEST_F(DcsFilesTransferTest, AFailedOrRefusedDownloadWritesNothingAndReportsZero) {
  const std::string web = std::string("/dcs/") + kConf + "/tab-d/download";
  ASSERT_TRUE(fake_.PutWebFile(web, "picture"));
  const std::string target = dir_.path() + "/none.png";
  const std::vector<FailedDownload> cases = {
      {"an empty body", Web(web), target, "empty", true},
      {"status 500", Web(web), target, "500", true},
      {"a file that is not there", Web(web + "/missing"), target, "", true},
      {"a path that is not absolute", Web(web), "relative/none.png", "", false},
      {"a folder that does not exist", Web(web), dir_.path() + "/no/such/dir.png", "", true},
      {"ftp", "ftp://127.0.0.1/x", target, "", false},
      {"a URL of 600 characters", Web(web) + "?" + std::string(600 - Web(web).size() - 1, 'q'), target, "", false},
  };
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/dcs_files_download.log", {{"MDL_MTAPI_DCS", "mtapi"}});
  for (const FailedDownload& c : cases) {
    SCOPED_TRACE(c.what);
    mtapitesting::ClearApiEvents();
    if (c.script[0] != '\0') {
      ASSERT_TRUE(fake_.ScriptWeb(web, c.script));
    }
    const size_t before = fake_.WebRequests().size();
    EXPECT_EQ(Download(c.url, c.path), 1u);
    ASSERT_TRUE(WaitEvents(kEvDownload, 1));
    DrainHttp();
    const TDCSFileLoadResult_Api result = ResultOf(kEvDownload);
    EXPECT_EQ(result.bSuccess, 0);
    EXPECT_EQ(result.achFilenamepath, c.path);
    EXPECT_NE(::access(target.c_str(), F_OK), 0);
    // The drain is two requests of its own.
    EXPECT_EQ(fake_.WebRequests().size() - before, c.asked ? 3u : 2u);
  }
  log.Stop();
  EXPECT_NE(log.Text().find("cannot create a file beside " + dir_.path() + "/no/such/dir.png"), std::string::npos)
      << log.Text().substr(0, 3000);
  EXPECT_EQ(log.Errors(), "");
}

}  // namespace dcs_files_transfer_test
