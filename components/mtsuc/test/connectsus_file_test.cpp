// Where the received files go: the daemon answers the receive thread's
// upload requests (a probe application here takes the thread's place and
// sends what the thread sends), and reports progress and results.

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "connectsus/connectsus_inst.h"
#include "connectsus/sus_protocol.h"
#include "filetransfer/filetransfer.h"
#include "sus_fixture.h"
#include "zur/app.h"
#include "zur/post.h"

namespace {

using sustest::SusFixture;

constexpr uint16_t kProbeApp = 3901;  // in the receive thread's place
constexpr uint32_t kProbeIid = ZurMakeIID(kProbeApp, 1);

struct Answer {
  uint16_t event = 0;
  std::vector<uint8_t> body;
  std::string Path() const {  // an acceptance: length byte, then the path
    return body.empty() ? std::string() : std::string(body.begin() + 1, body.end());
  }
};

struct ProbeBox {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<Answer> answers;
};
ProbeBox& Box() {
  static ProbeBox b;
  return b;
}

class ProbeIns : public CInstance {
 public:
  void InstanceEntry(CMessage* msg) override {
    Answer a;
    a.event = msg->event;
    if (msg->length > 0) a.body.assign(msg->content, msg->content + msg->length);
    std::lock_guard<std::mutex> lock(Box().mu);
    Box().answers.push_back(std::move(a));
    Box().cv.notify_all();
  }
};
using ProbeApp = zTemplate<ProbeIns, 1>;

class ConnectSusFile : public SusFixture {
 protected:
  void SetUp() override {
    SusFixture::SetUp();
    if (!CAppRef(kProbeApp)) {
      static ProbeApp* app = new ProbeApp;  // lives to process end
      ASSERT_EQ(app->CreateApp("SusProbe", kProbeApp, 90, 100, 819200), 0);
    }
    std::lock_guard<std::mutex> lock(Box().mu);
    Box().answers.clear();
  }

  // What the receive thread posts when a sender offers a file.
  static std::optional<Answer> Offer(uint32_t node, const std::string& name) {
    std::vector<uint8_t> body(8 + name.size());
    const uint32_t len = static_cast<uint32_t>(name.size());
    std::memcpy(body.data(), &node, 4);
    std::memcpy(body.data() + 4, &len, 4);
    std::memcpy(body.data() + 8, name.data(), name.size());
    size_t before = 0;
    {
      std::lock_guard<std::mutex> lock(Box().mu);
      before = Box().answers.size();
    }
    if (ZurPost(kConnectSusDaemonIid, FT_UPLOAD_FILE_REQ, body.data(), static_cast<uint16_t>(body.size()), 0,
                kProbeIid, 0, 2000) != 0) {
      return std::nullopt;
    }
    std::unique_lock<std::mutex> lock(Box().mu);
    if (!Box().cv.wait_for(lock, sustest::kSusWait, [&] { return Box().answers.size() > before; })) return std::nullopt;
    return Box().answers[before];
  }

  // A receive thread's report on the file it stores at the save path.
  void Report(uint16_t event, uint32_t result, uint32_t trans, uint32_t size) {
    TTransFileState st{};
    st.dwFileSize = size;
    st.dwTransSize = trans;
    st.dwPeerNode = ConnectSusNodeId();
    st.dwResult = result;
    std::snprintf(st.achFilePath, sizeof st.achFilePath, "%s/kernel.bin", Dir().c_str());
    ASSERT_EQ(ZurPost(kConnectSusDaemonIid, event, &st, sizeof st, 0, kProbeIid, 0, 2000), 0);
  }

  // Registered, with the fake accepting downloads without sending files.
  void Ready() {
    ASSERT_TRUE(Sus().Command("module nofile"));
    ASSERT_TRUE(Sus().Command("download nofile"));
    ASSERT_TRUE(Connect());
  }
  void AskModule(const std::string& name, const std::string& path) {
    ASSERT_TRUE(LoadAssignedModule(5, name.c_str(), path.c_str()));
    ASSERT_TRUE(Sus().WaitLine("REQ", "module"));
    ASSERT_TRUE(WaitLog("[DaemonProcStartLoadRecommendAck] 开始下载模块成功!"));
  }
};

TEST_F(ConnectSusFile, OnlyTheRequestedFileFromTheServerIsAcceptedAtTheLatestSavePath) {
  Ready();
  const uint32_t node = ConnectSusNodeId();
  ASSERT_NE(node, 0u);
  // Nothing asked for yet.
  std::optional<Answer> early = Offer(node, "kernel.bin");
  ASSERT_TRUE(early);
  EXPECT_EQ(early->event, FT_UPLOAD_FILE_NACK);

  const std::string first = Dir() + "/a/kernel.bin";
  const std::string second = Dir() + "/b/kernel.bin";
  AskModule("kernel.bin", first);
  AskModule("kernel.bin", second);  // a second save path before the file arrives
  const struct {
    const char* name;
    uint32_t node;
    uint16_t event;
  } cases[] = {
      {"other.bin", node, FT_UPLOAD_FILE_NACK},
      {"../kernel.bin", node, FT_UPLOAD_FILE_NACK},
      {"a/kernel.bin", node, FT_UPLOAD_FILE_NACK},
      {"", node, FT_UPLOAD_FILE_NACK},
      {"kernel.bin", node + 1, FT_UPLOAD_FILE_NACK},  // another node
      {"kernel.bin", node, FT_UPLOAD_FILE_ACK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Answer> a = Offer(c.node, c.name);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->event, c.event);
    if (c.event == FT_UPLOAD_FILE_ACK) {
      ASSERT_FALSE(a->body.empty());
      EXPECT_EQ(a->body[0], second.size());
      EXPECT_EQ(a->Path(), second);
    }
  }
  EXPECT_TRUE(WaitLog("[DaemonProcLoadFileReq] file refused (not the file asked for)"));
  EXPECT_TRUE(WaitLog("[DaemonProcLoadFileReq] file refused (not from the server's node)"));

  // The file's end clears the request: the same offer is refused afterwards.
  Report(FT_RCV_RESULT_NTF, FT_RESULT_OK, 100, 100);
  ASSERT_TRUE(WaitMsg(emSusLoadFileOk));
  std::optional<Answer> late = Offer(node, "kernel.bin");
  ASSERT_TRUE(late);
  EXPECT_EQ(late->event, FT_UPLOAD_FILE_NACK);
  EXPECT_TRUE(WaitLog("[DaemonProcLoadFileReq] file refused (no download outstanding)"));
}

TEST_F(ConnectSusFile, VersionFileIsAcceptedUnderItsOwnName) {
  Ready();
  const std::string path = Dir() + "/version.bin";
  ASSERT_TRUE(LoadAssignedVer(20260101, path.c_str()));
  std::optional<sustest::SusLine> req = Sus().WaitLine("REQ", "download");
  ASSERT_TRUE(req);
  EXPECT_EQ(req->Field("sn"), "20260101");
  ASSERT_TRUE(WaitLog("[DaemonProcStartLoadVerAck] 开始下载指定版本成功!"));
  std::optional<Answer> a = Offer(ConnectSusNodeId(), "version.bin");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->event, FT_UPLOAD_FILE_ACK);
  EXPECT_EQ(a->Path(), path);
}

TEST_F(ConnectSusFile, ProgressAndResultsReachTheUser) {
  Ready();
  Report(FT_RCV_PROGRESS_NTF, 0, 20480, 65536);
  std::optional<sustest::SusMsg> p = WaitMsg(emSusLoadFileProgress);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->data.size(), 8u);
  EXPECT_EQ(p->U32(0), 20480u);
  EXPECT_EQ(p->U32(4), 65536u);
  EXPECT_TRUE(WaitLog("[DaemonProcLoadFileProgressNtf] 文件下载进度上报<dwCurSize:20480, dwTotalSize:65536>"));

  const struct {
    uint32_t result;
    uint32_t type;
    uint32_t id;
    const char* log;
  } cases[] = {
      {FT_RESULT_OK, emSusLoadFileOk, 0, "[DaemonProcLoadFileResultNtf] 文件下载成功!"},
      {FT_RESULT_DISK_FULL, emSusLoadFileErr, 21003, "[DaemonProcLoadFileResultNtf] 文件下载失败!原因:终端磁盘异常!"},
      {FT_RESULT_TIMEOUT, emSusLoadFileErr, 22001, "[DaemonProcLoadFileResultNtf] 文件下载失败!原因:操作超时!"},
      {FT_RESULT_DISCONNECTED, emSusLoadFileErr, 22001, "原因:操作超时!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    Report(FT_RCV_RESULT_NTF, c.result, 0, 65536);
    std::optional<sustest::SusMsg> m = WaitMsg(c.type);
    ASSERT_TRUE(m);
    if (c.type == emSusLoadFileOk) {
      EXPECT_TRUE(m->data.empty());
    } else {
      EXPECT_EQ(m->data.size(), 4u);
      EXPECT_EQ(m->U32(), c.id);
    }
    EXPECT_TRUE(WaitLog(c.log));
  }

  // A report of the wrong size is logged and dropped.
  const uint8_t shortState[8] = {};
  ASSERT_EQ(ZurPost(kConnectSusDaemonIid, FT_RCV_PROGRESS_NTF, shortState, sizeof shortState, 0, kProbeIid, 0, 2000),
            0);
  EXPECT_TRUE(WaitLog("[DaemonProcLoadFileProgressNtf] NULL == pcMsg->content || sizeof(TTransFileState) != "
                      "pcMsg->length!"));
}

TEST_F(ConnectSusFile, BadModuleNamesAndOverlongSavePathsAreRefused) {
  ASSERT_TRUE(Connect());
  const std::string dir = Dir() + "/";
  const std::string path255 = dir + std::string(255 - dir.size(), 'p');
  const std::string path256 = path255 + "q";
  const struct {
    const char* what;
    const char* name;
    std::string path;
    bool ok;
  } cases[] = {
      {"parent", "..", dir + "m", false},
      {"current", ".", dir + "m", false},
      {"with a slash", "a/b", dir + "m", false},
      {"climbing", "../m", dir + "m", false},
      {"control character", "m\n", dir + "m", false},
      {"empty", "", dir + "m", false},
      {"129 characters", nullptr, dir + "m", false},
      {"path of 256", "m", path256, false},
      {"path of 255", "m", path255, true},
  };
  const std::string longName(129, 'n');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LoadAssignedModule(1, c.name != nullptr ? c.name : longName.c_str(), c.path.c_str()), c.ok);
  }
  EXPECT_FALSE(LoadAssignedModule(1, nullptr, (dir + "m").c_str()));
  EXPECT_FALSE(LoadAssignedModule(1, "m", nullptr));
  EXPECT_FALSE(LoadAssignedVer(1, path256.c_str()));
  EXPECT_FALSE(LoadAssignedVer(1, ""));
  EXPECT_FALSE(LoadAssignedVer(1, nullptr));
  EXPECT_TRUE(WaitLog("[LoadAssignedModule] module name is not a plain file name of at most 128 characters!"));
  EXPECT_TRUE(WaitLog("[LoadAssignedModule] save path of 256 characters, at most 255!"));
  EXPECT_TRUE(WaitLog("[LoadAssignedVer] save path of 256 characters, at most 255!"));
  EXPECT_TRUE(WaitLog("[LoadAssignedModule] NULL == szModuleName || 0 == strlen(szModuleName) || NULL == szLoadPath"));
  EXPECT_TRUE(WaitLog("[LoadAssignedVer] NULL == szLoadPath || 0 == strlen(szLoadPath)!"));
  // Only the accepted request (the last call) reached the server.
  std::optional<sustest::SusLine> req = Sus().WaitLine("REQ", "module");
  ASSERT_TRUE(req);
  EXPECT_EQ(req->Field("name"), "m");
  size_t modules = 0;
  for (const sustest::SusLine& l : Sus().Lines()) modules += l.words.size() > 1 && l.words[1] == "module";
  EXPECT_EQ(modules, 1u);
}

}  // namespace
