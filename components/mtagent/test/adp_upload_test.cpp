// The log upload end to end: the adapter as its own application on the bus
// harness (manual clock), a fake agent (108) posting the agent's events, the
// fake NMS on loopback (its link and its upload endpoint), the real HTTP
// stack in between. The NMS asks for the log ("EV_GETLOG_REQ"), the agent
// names the package and orders the upload; the NMS gets the package's URL,
// the file with its form, and the progress; failures give one error line
// and no progress; an upload directory that is no path never moves the
// upload to another host.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "adp/agentadp.h"
#include "adp/agentadp_ins.h"
#include "adp_fixture.h"
#include "httpstack/httpstack.h"
#include "mtabstractinstance/mtapps.h"
#include "mtbustest/bus_harness.h"
#include "nms/agt_records.h"
#include "nms/nms_events.h"
#include "nmstest/fake_nms.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace {

using namespace std::chrono_literals;

constexpr char kUploadFileBytes[] = "PK\x03\x04 mt log package\n\x01\x02\x03 end";
constexpr char kUploadSuccessLine[] = "[CAgentAdpIns::OnUploadLogCmd]AgentAdpHttpCallBack success, pParam = 29027";

// The HTTP stack's own log lines while a test runs (its refusals among them).
std::mutex g_uploadStackMutex;
std::string g_uploadStackLog;

void UploadStackLog(uint32_t /*level*/, const char* line) {
  std::lock_guard<std::mutex> lock(g_uploadStackMutex);
  g_uploadStackLog.append(line).append("\n");
}

std::string UploadStackText() {
  std::lock_guard<std::mutex> lock(g_uploadStackMutex);
  return g_uploadStackLog;
}

struct UploadEnvOptions {
  std::string host = "127.0.0.1";
  const char* portSetting = nullptr;  // MTSTACK_NMS_UPLOAD_PORT; null: the fake's HTTP port
};

// The fake NMS, the adapter registered with it, and the log package on disk.
class UploadEnv : public adptest::AdpOnTheBus {
 public:
  explicit UploadEnv(const UploadEnvOptions& options = {}) {
    {
      std::lock_guard<std::mutex> lock(g_uploadStackMutex);
      g_uploadStackLog.clear();
    }
    HttpStack_SetLogCallback(&UploadStackLog);
    if (!nms_.Start(options.host)) return;
    env_.Set("MTSTACK_NMS_UPLOAD_PORT",
             options.portSetting != nullptr ? options.portSetting : std::to_string(nms_.HttpPort()));
    std::ofstream(Dir() + "/mtlog.zip", std::ios::binary) << std::string(kUploadFileBytes, sizeof kUploadFileBytes - 1);

    StartAdapter(mtbustest::BusHarnessOptions{.startDispatch = false});
    PostToAdp(EV_REG_REQ, adptest::RegReq(options.host, nms_.TcpPort()));
    ok_ = WaitAgent(EV_REG_ACK);
    EXPECT_TRUE(ok_) << "no registration";
  }
  ~UploadEnv() {
    log_.Stop();
    bus_.reset();
    HttpStack_SetLogCallback(nullptr);
  }

  bool ok() const { return ok_; }
  std::string Dir() const { return dir_.path(); }

  // The NMS asks for the log; true once the agent was told (29023).
  bool RequestLog(const std::string& overlay) {
    if (!nms_.SendRequest("EV_GETLOG_REQ", overlay)) return false;
    return WaitAgent(EV_GETLOG_REQ);
  }
  // The agent's answer: the package mtlog.zip in the test's directory.
  void PackageReady() {
    TAgtLogFileInfo file{};
    std::snprintf(file.m_achFileName, sizeof file.m_achFileName, "%s", "mtlog.zip");
    std::snprintf(file.m_achDir, sizeof file.m_achDir, "%s/", Dir().c_str());
    PostToAdp(EV_GETLOG_FILE_ACK, adptest::RecordBytes(file));
  }

 private:
  zurtest::TempDir dir_{"adp_upload"};
  zurtest::ScopedEnv env_;
  bool ok_ = false;
};

bool UploadHas(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// ---- the whole upload

class AdpUploadHostTest : public ::testing::TestWithParam<const char*> {};

TEST_P(AdpUploadHostTest, UrlFileFormAndProgressReachTheNms) {
  UploadEnv env({.host = GetParam()});
  ASSERT_TRUE(env.ok());
  ASSERT_TRUE(env.RequestLog("{}"));  // dir "/upload/", the fake's key

  env.PackageReady();
  const std::optional<nmstest::NmsFrame> ack = env.Nms().WaitFrame("EV_GETLOG_ACK");
  ASSERT_TRUE(ack.has_value());
  EXPECT_EQ(ack->json["url"].asString(), "/upload/mtlog.zip");
  EXPECT_EQ(ack->json["devid"].asString(), "dev-1");

  env.PostToAdp(EV_UPLOAD_LOG_CMD);
  const std::optional<nmstest::NmsUpload> upload = env.Nms().WaitUpload();
  ASSERT_TRUE(upload.has_value());
  EXPECT_EQ(upload->method, "POST");
  EXPECT_EQ(upload->path, "/upload/mtlog.zip");
  EXPECT_EQ(upload->verdict, "ok");
  EXPECT_EQ(upload->Field("key"), nmstest::kFakeNmsUploadKey);
  EXPECT_EQ(upload->Field("size"), std::to_string(sizeof kUploadFileBytes - 1));
  EXPECT_EQ(upload->Field("devid"), "dev-1");
  EXPECT_EQ(upload->Field("devtype"), "SKY");
  EXPECT_EQ(upload->fileField, "file");
  EXPECT_EQ(upload->file, std::string(kUploadFileBytes, sizeof kUploadFileBytes - 1));

  ASSERT_TRUE(env.WaitLog(kUploadSuccessLine));
  const std::optional<nmstest::NmsFrame> progress = env.Nms().WaitFrame("EV_LOG_UPLOAD_PROGRESS_NTF");
  ASSERT_TRUE(progress.has_value());
  EXPECT_EQ(progress->json["progress"].asInt(), 100);
  EXPECT_EQ(progress->json["devid"].asString(), "dev-1");

  // The host is the registered NMS's: bracketed for IPv6.
  const std::string host = std::string(GetParam()).find(':') != std::string::npos
                               ? "[" + std::string(GetParam()) + "]"
                               : std::string(GetParam());
  EXPECT_EQ(env.Log().Count("achAddr[http://" + host + ":" + std::to_string(env.Nms().HttpPort()) +
                            "/upload/mtlog.zip]"),
            1u);
  EXPECT_EQ(env.Log().Count("achServerIp:" + host + ", file:" + env.Dir() + "/mtlog.zip"), 1u);
  // The key stays out of every log line, the adapter's and the stack's.
  EXPECT_EQ(env.Log().Count(nmstest::kFakeNmsUploadKey), 0u);
  EXPECT_EQ(UploadStackText().find(nmstest::kFakeNmsUploadKey), std::string::npos) << UploadStackText();
  EXPECT_NE(UploadStackText().find("key=***"), std::string::npos) << UploadStackText();
  EXPECT_EQ(env.Log().Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Hosts, AdpUploadHostTest, ::testing::Values("127.0.0.1", "::1"),
                         [](const auto& info) { return std::string(info.param[0] == ':' ? "Ipv6" : "Ipv4"); });

// ---- answers and refusals

struct UploadRow {
  const char* name;
  const char* overlay;              // over the fake's "EV_GETLOG_REQ"
  nmstest::NmsUploadAnswer answer;  // the upload endpoint's answer
  const char* url;                  // "url" of "EV_GETLOG_ACK"
  const char* path;                 // the upload's path at the fake, or null: no upload
  bool progress;                    // "EV_LOG_UPLOAD_PROGRESS_NTF" sent
  const char* error;                // the adapter's error line, or null: none
  const char* stackLine;            // a line of the HTTP stack's log, or null
  const char* secret = nullptr;     // a text of the answer in no log line, or null
};

void PrintTo(const UploadRow& row, std::ostream* os) { *os << row.name; }

// Escaped three times as long: with them the form passes 512 characters.
const std::string kUploadLongKey(128, '+');
const std::string kUploadLongDevId(64, '+');

const UploadRow kUploadRows[] = {
    {"ErrnoAnswerOnlyLogs", "{}", {nmstest::NmsUploadAnswer::kErrno, 3, "disk full"}, "/upload/mtlog.zip",
     "/upload/mtlog.zip", false, "AgentAdpHttpCallBack errno[3] errstr[disk full]", nullptr},
    {"NonJsonAnswer", "{}", {nmstest::NmsUploadAnswer::kBody, 0, "<html>done</html>"}, "/upload/mtlog.zip",
     "/upload/mtlog.zip", false, "[AgentAdpHttpCallBack] parse json error! [<html>done</html>]", nullptr},
    // Cut to its first 256 bytes, every value masked.
    {"NonJsonAnswerCutAndMasked", "{}",
     {nmstest::NmsUploadAnswer::kBody, 0,
      "<err>token=tk-4f1c9a&code=7 Session: s3ss10n \"passwd\":\"pw-77\" 'x'</err>" + std::string(300, 'a') + "TAIL"},
     "/upload/mtlog.zip", "/upload/mtlog.zip", false,
     "[AgentAdpHttpCallBack] parse json error! [<err>token=******&code=****** Session: ****** \"passwd\":\"******\" "
     "'******'</err>aaaa",
     nullptr, "tk-4f1c9a"},
    {"ServerError", "{}", {nmstest::NmsUploadAnswer::kStatus, 500, R"({"errno":0,"errstr":""})"},
     "/upload/mtlog.zip", "/upload/mtlog.zip", false, "[CAgentAdpIns::OnUploadLogCmd]AgentAdpHttpCallBack ERROR",
     nullptr},
    {"OtherAnswerIgnored", "{}", {nmstest::NmsUploadAnswer::kBody, 0, R"({"errno":"0","errstr":""})"},
     "/upload/mtlog.zip", "/upload/mtlog.zip", false, nullptr, nullptr},
    // The directory may only extend the NMS's path.
    {"DirWithUserInfoRefused", R"({"file_server_upload_dir":"@evil/"})", {}, "@evil/mtlog.zip", nullptr, false,
     "upload directory does not begin with", nullptr},
    {"DirWithoutSlashRefused", R"({"file_server_upload_dir":"x@evil"})", {}, "x@evilmtlog.zip", nullptr, false,
     "upload directory does not begin with", nullptr},
    {"EmptyDirRefused", R"({"file_server_upload_dir":""})", {}, "mtlog.zip", nullptr, false,
     "upload directory does not begin with", nullptr},
    {"DoubleSlashStaysOnTheNmsHost", R"({"file_server_upload_dir":"//evil/"})", {}, "//evil/mtlog.zip",
     "//evil/mtlog.zip", true, nullptr, nullptr},
    {"AtSignEscaped", R"({"file_server_upload_dir":"/@evil:80/a b/"})", {}, "/@evil:80/a b/mtlog.zip",
     "/@evil:80/a b/mtlog.zip", true, nullptr, nullptr},
    {"FormOverTheStackLimit", nullptr, {}, "/upload/mtlog.zip", nullptr, false,
     "[CAgentAdpIns::OnUploadLogCmd]AgentAdpHttpCallBack ERROR", "URL or form over 512 characters"},
};

class AdpUploadRowTest : public ::testing::TestWithParam<UploadRow> {};

TEST_P(AdpUploadRowTest, AnswersAndDirectories) {
  const UploadRow& row = GetParam();
  UploadEnv env;
  ASSERT_TRUE(env.ok());
  ASSERT_TRUE(env.Nms().SetUploadAnswer(row.answer));
  const std::string overlay =
      row.overlay != nullptr ? std::string(row.overlay)
                             : R"({"key":")" + kUploadLongKey + R"(","devid":")" + kUploadLongDevId + R"("})";
  ASSERT_TRUE(env.RequestLog(overlay));
  env.PackageReady();
  const std::optional<nmstest::NmsFrame> ack = env.Nms().WaitFrame("EV_GETLOG_ACK");
  ASSERT_TRUE(ack.has_value());
  EXPECT_EQ(ack->json["url"].asString(), row.url);

  env.PostToAdp(EV_UPLOAD_LOG_CMD);
  if (row.path != nullptr) {
    const std::optional<nmstest::NmsUpload> upload = env.Nms().WaitUpload();
    ASSERT_TRUE(upload.has_value());
    EXPECT_EQ(upload->path, row.path);
  }
  if (row.progress) {
    ASSERT_TRUE(env.WaitLog(kUploadSuccessLine));
  } else if (row.path != nullptr || row.stackLine != nullptr) {
    ASSERT_TRUE(env.WaitLog("[AgentAdpHttpCallBack] http call back nError["));  // the callback's first line
    env.Bus().RunUntilIdle();
  }
  // The callback's verdict is its next line, written on the HTTP stack's task.
  if (row.error != nullptr) {
    ASSERT_TRUE(env.WaitLog(row.error));
  }
  const std::vector<std::string> ids = env.NmsIdsAfterMark();
  EXPECT_EQ(UploadHas(ids, "EV_LOG_UPLOAD_PROGRESS_NTF"), row.progress);
  EXPECT_EQ(env.Nms().Uploads().size(), row.path != nullptr ? 1u : 0u);
  if (row.error != nullptr) {
    EXPECT_EQ(env.Log().Count(row.error), 1u) << env.Log().Text();
    EXPECT_NE(env.Log().Errors(), "");
  } else {
    EXPECT_EQ(env.Log().Errors(), "");
  }
  if (row.stackLine != nullptr) {
    EXPECT_NE(UploadStackText().find(row.stackLine), std::string::npos);
  }
  EXPECT_EQ(UploadStackText().find(kUploadLongKey), std::string::npos);
  if (row.secret != nullptr) {
    EXPECT_EQ(env.Log().Count(row.secret), 0u) << env.Log().Text();
    for (const char* part : {"s3ss10n", "pw-77", "TAIL"}) EXPECT_EQ(env.Log().Count(part), 0u) << part;
    EXPECT_EQ(env.Log().Count("bytes, the first 256 shown)"), 1u) << env.Log().Text();
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, AdpUploadRowTest, ::testing::ValuesIn(kUploadRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the port setting

TEST(AdpUpload, UnusablePortSettingFallsBackTo1738) {
  UploadEnv env({.portSetting = "17x38"});
  ASSERT_TRUE(env.ok());
  ASSERT_TRUE(env.RequestLog("{}"));
  env.PackageReady();
  env.PostToAdp(EV_UPLOAD_LOG_CMD);
  EXPECT_EQ(env.Log().Count("MTSTACK_NMS_UPLOAD_PORT \"17x38\" is not a port, 1738 used"), 1u) << env.Log().Text();
  EXPECT_EQ(env.Log().Count("achAddr[http://127.0.0.1:1738/upload/mtlog.zip]"), 1u);
  ASSERT_TRUE(env.WaitLog("[AgentAdpHttpCallBack] http call back nError["));
  // The verdict follows on the HTTP stack's task (or, after a post, on the adapter's).
  ASSERT_TRUE(env.Bus().RunUntil(
      [&] { return env.Log().Count("AgentAdpHttpCallBack ERROR") + env.Log().Count(kUploadSuccessLine) > 0; }));
  EXPECT_TRUE(env.Nms().Uploads().empty());  // not the fake's port
  EXPECT_EQ(env.Log().Count("AgentAdpHttpCallBack ERROR") + env.Log().Count(kUploadSuccessLine), 1u);
}

}  // namespace
