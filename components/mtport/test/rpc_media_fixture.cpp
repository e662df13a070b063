#include "rpc_media_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <log4cplus/logger.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "dataswitch/dataswitch.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/error_log_capture.h"
#include "mtporttest/media_rpc.h"
#include "mtrpcserver/mtrpcserver.h"
#include "zur/os.h"
#include "structcommon.pb.h"
#include "zurtest/token_client.h"

namespace rpc_media_fixture {

mt::TNetAddr V4Addr(const char* ip, uint16_t port) {
  mt::TNetAddr a;
  a.set_ip_type(mt::emIpV4);
  in_addr in{};
  inet_pton(AF_INET, ip, &in);
  a.set_ip(in.s_addr);  // network order, as the schema keeps it
  a.set_port(port);
  return a;
}

std::string AddrText(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

// ---- Python ---------------------------------------------------------------------

namespace {

// The words of args as a shell splits them: blanks part words, double
// quotes keep blanks inside one.
std::vector<std::string> SplitArgs(const std::string& args) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (const char c : args) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (c == ' ' && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

}  // namespace

std::string PythonClient::Run(uint16_t port, const std::string& args) {
  if (!dir_) dir_.emplace("mtport_rpc");
  std::string out = zurtest::RunTokenClient(MTPORT_TEST_DIR "/rpc_media_client.py", port, RpcServerAccessToken(),
                                            dir_->path() + "/token", SplitArgs(args));
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void PythonClient::RemoveDir() {
  if (!dir_) return;
  std::error_code ec;
  std::filesystem::remove_all(dir_->path(), ec);
}

// ---- the fixture ----------------------------------------------------------------

namespace {

zurtest::TempDir& LogDir() {
  static zurtest::TempDir dir("mtport_log");
  return dir;
}

}  // namespace

void PrepareProcess() {
  static const bool prepared = [] {
    // Small instances (a test may make all 64), logging into the program's
    // own directory.
    (void)dsSetCapacity(64, 64);
    TDSInitParam param{};
    std::snprintf(param.LogPath, sizeof param.LogPath, "%s", LogDir().path().c_str());
    std::snprintf(param.LogFile, sizeof param.LogFile, "%s", "dataswitch.log");
    (void)dsSetInitParam(&param);
    mtLogInit((LogDir().path() + "/mtlog.txt").c_str(), 0, "");
    return true;
  }();
  (void)prepared;
}

void MediaRpcTest::SetUpTestSuite() { PrepareProcess(); }

void MediaRpcTest::RemoveFilesBeforeExit() {
  std::error_code ec;
  std::filesystem::remove_all(LogDir().path(), ec);
  python_.RemoveDir();
}

void MediaRpcTest::SetUp() {
  errors_.emplace();

  uint16_t dss = 0;
  ASSERT_EQ(InitDSS(&dss, nullptr), 1);
  InitMtDsc(dss);
}

bool MediaRpcTest::HoldFirstPortAwhile() {
  // Another test program's server may have 8000 for a moment: try a while,
  // so that it cannot let go of the port just before this test's server
  // starts (which would then take it).
  holder_.emplace(zurtest::PortUse::kListening, kMtRpcServerFirstPort);
  for (int i = 0; i < 300 && holder_->port() == 0; ++i) {
    ZurDelay(10);
    holder_.emplace(zurtest::PortUse::kListening, kMtRpcServerFirstPort);
  }
  return holder_->port() != 0;
}

void MediaRpcTest::TearDown() {
  mtporttest::StopMediaRpc();
  mtDscQuit();
  QuitDSS();
  holder_.reset();
  const std::string errors = errors_->Text();
  errors_.reset();
  if (!errorsExpected_) {
    EXPECT_EQ(errors, "");
  }
}

void MediaRpcTest::StorePortCfg(bool random, uint32_t tcpBase, uint32_t udpBase) {
  ASSERT_TRUE(mtporttest::StorePortCfg({.random = random, .tcpBase = tcpBase, .udpBase = udpBase}));
}

uint16_t MediaRpcTest::StartServer(uint16_t firstPort) {
  const uint16_t port = mtporttest::StartMediaRpc(firstPort);
  EXPECT_NE(port, 0) << "the media RPC server did not start";
  port_ = port;
  return port;
}

std::string MediaRpcTest::Errors() const { return errors_->Text(); }

}  // namespace rpc_media_fixture
