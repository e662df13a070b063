// Files from the fake upgrade server through the real file transfer: a
// module and the whole version file arrive at their save paths with
// progress and result; a file nobody asked for is refused; a node lost in
// the middle of a file ends it.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "connectsus/sus_protocol.h"
#include "filetransfer/filetransfer.h"
#include "sus_fixture.h"
#include "zur/clock.h"
#include "zur/timer.h"

namespace {

using sustest::SusFixture;

class ConnectSusTransfer : public SusFixture {
 protected:
  // A file of the fake's folder with a pattern of bytes.
  std::string Offer(const std::string& name, size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    std::ofstream(Dir() + "/" + name, std::ios::binary) << data;
    return data;
  }
  std::string SaveDir() {
    const std::string d = Dir() + "/save";
    std::filesystem::create_directories(d);
    return d;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(ConnectSusTransfer, ModuleAndVersionFileArriveAtTheirSavePaths) {
  const std::string module = Offer("kernel.bin", 3 * 10240 + 77);
  const std::string version = Offer("version.bin", 12 * 10240);
  ASSERT_TRUE(Connect());
  const struct {
    const char* what;
    const std::string* data;
    std::string path;
    bool isModule;
  } cases[] = {
      {"module", &module, SaveDir() + "/kernel.bin", true},
      {"version file", &version, SaveDir() + "/version.bin", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.isModule ? LoadAssignedModule(20260101, "kernel.bin", c.path.c_str())
                           : LoadAssignedVer(20260101, c.path.c_str()));
    std::optional<sustest::SusMsg> done = WaitMsg(emSusLoadFileOk);
    ASSERT_TRUE(done) << Log();
    EXPECT_TRUE(done->data.empty());
    EXPECT_EQ(Read(c.path), *c.data);
    std::optional<sustest::SusMsg> progress;
    for (std::optional<sustest::SusMsg> p; (p = WaitMsg(emSusLoadFileProgress)) && p->U32(0) <= p->U32(4);) {
      progress = p;
      if (p->U32(0) == p->U32(4)) break;
    }
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->U32(0), c.data->size());  // the last report: everything
    EXPECT_EQ(progress->U32(4), c.data->size());
    std::optional<sustest::SusLine> sent = Sus().WaitLine("FILE");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->Field("result"), "0");
  }
}

TEST_F(ConnectSusTransfer, FileNobodyAskedForIsRefused) {
  Offer("intruder.bin", 2048);
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(Sus().Command("send intruder.bin"));
  std::optional<sustest::SusLine> sent = Sus().WaitLine("FILE");
  ASSERT_TRUE(sent);
  EXPECT_NE(sent->Field("result"), "0");
  EXPECT_TRUE(WaitLog("[DaemonProcLoadFileReq] file refused (no download outstanding)"));
  for (const sustest::SusMsg& m : Msgs()) EXPECT_NE(m.type, static_cast<uint32_t>(emSusLoadFileOk));
}

TEST_F(ConnectSusTransfer, NodeLostInTheMiddleOfAFileEndsIt) {
  ExpectError("peer shutdown send");  // the platform reports the server's close
  ExpectError("recv msg fail, will be deleted");
  ExpectError("ZurNodeDelDiscCB");    // the receive thread lets go of the node gone
  Offer("big.bin", 400 * 10240);
  ASSERT_TRUE(Connect());
  const std::string path = SaveDir() + "/big.bin";
  ASSERT_TRUE(LoadAssignedModule(1, "big.bin", path.c_str()));
  ASSERT_TRUE(WaitMsg(emSusLoadFileProgress));
  ASSERT_TRUE(Sus().Command("drop"));
  EXPECT_EQ(WaitState(), std::optional<int32_t>(0));
  // The file's end reaches the user unless the reset (which clears the
  // callbacks) came first; both run on the daemon's task, so a failure
  // reported before the reset is recorded by now. No success either way.
  bool reported = false;
  for (const sustest::SusMsg& m : Msgs()) {
    if (m.type != emSusLoadFileErr) continue;
    reported = true;
    EXPECT_EQ(m.U32(), 22001u);
  }
  if (!reported) {
    EXPECT_TRUE(WaitLog("MsgTranFunc is null, CallBackType[4],return!")) << Log();
  }
  for (const sustest::SusMsg& m : Msgs()) EXPECT_NE(m.type, static_cast<uint32_t>(emSusLoadFileOk));
}

TEST_F(ConnectSusTransfer, FramesWithOtherSerialNumbersEndTheFile) {
  Offer("wrong.bin", 10 * 10240);
  ASSERT_TRUE(Sus().Command("module badsn"));
  ASSERT_TRUE(Connect());
  const std::string path = SaveDir() + "/wrong.bin";
  ASSERT_TRUE(LoadAssignedModule(1, "wrong.bin", path.c_str()));
  std::optional<sustest::SusMsg> failed = WaitMsg(emSusLoadFileErr);
  ASSERT_TRUE(failed) << Log();
  EXPECT_EQ(failed->U32(), 22001u);
  ASSERT_TRUE(Sus().WaitLine("FRAMES", "wrong-sn"));
  // The sender learns the end too, before the test closes the connection.
  std::optional<sustest::SusLine> result = Sus().WaitLine("RESULT", "wrong-sn");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->Field("result"), std::to_string(FT_RESULT_DISCONNECTED));  // too many mismatched frames
  for (const sustest::SusMsg& m : Msgs()) {
    EXPECT_NE(m.type, static_cast<uint32_t>(emSusLoadFileOk));
    EXPECT_NE(m.type, static_cast<uint32_t>(emSusLoadFileProgress));  // nothing was written
  }
}

TEST_F(ConnectSusTransfer, StalledFramesEndInATimeOutOnThePlatformClock) {
  ZurManualClock clock;
  Offer("stall.bin", 10 * 10240);
  ASSERT_TRUE(Sus().Command("module stall 3"));  // frames 0..2, then nothing
  ASSERT_TRUE(Connect());
  const std::string path = SaveDir() + "/stall.bin";
  ASSERT_TRUE(LoadAssignedModule(1, "stall.bin", path.c_str()));
  std::optional<sustest::SusMsg> progress = WaitMsg(emSusLoadFileProgress);
  ASSERT_TRUE(progress) << Log();
  EXPECT_LE(progress->U32(0), 3u * 10240);
  // The receiver waits 10 s per frame request and asks three times more.
  std::optional<sustest::SusMsg> failed;
  for (int i = 0; i < 8 && !failed; ++i) {
    clock.Advance(10100);
    ZurTimerRunOnce();
    failed = WaitMsg(emSusLoadFileErr, std::chrono::milliseconds(500));
  }
  ASSERT_TRUE(failed) << Log();
  EXPECT_EQ(failed->U32(), 22001u);
  EXPECT_TRUE(WaitLog("[DaemonProcLoadFileResultNtf] 文件下载失败!原因:操作超时!"));
  for (const sustest::SusMsg& m : Msgs()) EXPECT_NE(m.type, static_cast<uint32_t>(emSusLoadFileOk));
}

}  // namespace
