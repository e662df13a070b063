#include "rpc_media_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <log4cplus/logger.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "dataswitch/dataswitch.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/error_log_capture.h"
#include "mtport/mediarpc.h"
#include "mtrpcserver/mtrpcserver.h"
#include "rtp_switch_mgr.h"
#include "zur/os.h"
#include "structcfg.pb.h"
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

// ---- UDP ------------------------------------------------------------------------

namespace {

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

}  // namespace

UdpSocket::UdpSocket(uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(port);
  socklen_t len = sizeof a;
  if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port_ = ntohs(a.sin_port);
  }
}

UdpSocket::~UdpSocket() {
  if (fd_ >= 0) ::close(fd_);
}

bool UdpSocket::SendTo(uint16_t port, const Bytes& data) const {
  const sockaddr_in to = Loopback(port);
  return ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
         static_cast<ssize_t>(data.size());
}

std::optional<Bytes> UdpSocket::Recv(int limitMs) const {
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, limitMs) != 1) return std::nullopt;
  Bytes buf(2048);
  const ssize_t n = ::recv(fd_, buf.data(), buf.size(), MSG_DONTWAIT);
  if (n < 0) return std::nullopt;
  buf.resize(static_cast<size_t>(n));
  return buf;
}

bool UdpSocket::HasQueued() const {
  uint8_t byte;
  return ::recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK) >= 0;
}

uint16_t FreeUdpPort() {
  UdpSocket s;
  return s.port();
}

bool UdpPortFree(uint16_t port) {
  UdpSocket s(port);
  return s.ok();
}

Bytes RtpPacket(uint16_t seq) {
  Bytes p = {0x80, 96, static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq), 0, 0, 0x03, 0xE8,
             0x11, 0x22, 0x33, 0x44};
  const std::string payload = "rtp payload " + std::to_string(seq);
  p.insert(p.end(), payload.begin(), payload.end());
  return p;
}

Bytes RtcpPacket() {
  // V=2, no reports, PT 201 (RR), length 1 (two 32-bit words), SSRC.
  return {0x80, 201, 0x00, 0x01, 0x11, 0x22, 0x33, 0x44};
}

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

  holder_.emplace(zurtest::PortUse::kListening, kMtRpcServerFirstPort);

  uint16_t dss = 0;
  ASSERT_EQ(InitDSS(&dss, nullptr), 1);
  InitMtDsc(dss);
}

bool MediaRpcTest::HoldFirstPortAwhile() {
  // Another test program's server may have 8000 for a moment: try a while,
  // so that it cannot let go of the port just before this test's server
  // starts (which would then take it).
  for (int i = 0; i < 300 && holder_->port() == 0; ++i) {
    ZurDelay(10);
    holder_.emplace(zurtest::PortUse::kListening, kMtRpcServerFirstPort);
  }
  return holder_->port() != 0;
}

void MediaRpcTest::TearDown() {
  StopRpcServer();
  CRtpSwitchMgr::Instance().SetRuleCallObserver(nullptr);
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
  mt::TMTPortCfg cfg;
  cfg.set_is_used(random);
  cfg.set_tcp_base_port(tcpBase);
  cfg.set_udp_base_port(udpBase);
  ASSERT_EQ(mtDscSetData("emMt_Cfg_Port", &cfg), 0);
}

uint16_t MediaRpcTest::StartServer() {
  MtPortUseRpcServer();
  uint16_t port = 0;
  EXPECT_EQ(InitRpcServer(&port), 1);
  EXPECT_NE(port, 0);
  RPC_InitClient(port);
  port_ = port;
  return port;
}

std::string MediaRpcTest::Errors() const { return errors_->Text(); }

}  // namespace rpc_media_fixture
