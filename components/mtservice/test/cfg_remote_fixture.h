#pragma once
// Test support of the remote-access changes: the service with a fake desktop
// side, a fake protocol side, a fake configuration service and a fake
// receiver of the device's network-service commands; the platform's telnet
// shell on a free loopback port with test credentials, driven through a
// plain socket.
//
//   CfgRemoteFixture (a gtest fixture):
//     GiveShellPort(); GiveCredentials();   // what mtstack's --shell-port does
//     Switch(ev::Ev_MT_BLL_SetUseTelnetCfg_Cmd, true);
//     CfgRemoteShellClient c(Bus(), ShellPort());
//     EXPECT_TRUE(c.Login(kCfgRemoteUser, kCfgRemotePassword));
//     IdleTimeOut();                         // 1800 s of platform time

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "modules/mtservicecfghandler.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicetest/service_fixture.h"
#include "service_test_util.h"
#include "structbase.pb.h"
#include "zur/shell.h"
#include "zur/zur.h"
#include "zurtest/loopback.h"

namespace cfgremotetest {

using namespace std::chrono_literals;

inline constexpr char kCfgRemoteUser[] = "remote-tester";
inline constexpr char kCfgRemotePassword[] = "Rm-Shell-7731";
inline constexpr char kCfgRemoteTelnetKey[] = "emMt_Rt_EnableZurTelnet";

// A telnet client of the platform's shell on 127.0.0.1:port. Every wait
// runs the bus (the shell's output after the login goes through the
// platform's log) and is bounded in real time.
class CfgRemoteShellClient {
 public:
  CfgRemoteShellClient(mtbustest::BusHarness& bus, uint16_t port) : bus_(bus) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~CfgRemoteShellClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  CfgRemoteShellClient(const CfgRemoteShellClient&) = delete;
  CfgRemoteShellClient& operator=(const CfgRemoteShellClient&) = delete;

  bool connected() const { return connected_; }
  const std::string& All() const { return in_; }

  bool Send(const std::string& text) {
    return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }

  // Until text has arrived behind the read mark (the mark moves behind it).
  bool WaitFor(const std::string& text, std::chrono::milliseconds limit = 5000ms) {
    const bool found = bus_.RunUntil(
        [&] {
          ReadReady();
          return in_.find(text, mark_) != std::string::npos || closed_;
        },
        limit);
    const size_t at = in_.find(text, mark_);
    if (!found || at == std::string::npos) return false;
    mark_ = at + text.size();
    return true;
  }

  // Until the shell has closed the connection.
  bool WaitClosed(std::chrono::milliseconds limit = 5000ms) {
    return bus_.RunUntil(
        [&] {
          ReadReady();
          return closed_;
        },
        limit);
  }

  // The login dialogue; true when the logged-in prompt came.
  bool Login(const std::string& user, const std::string& password) {
    if (!WaitFor("Username:")) return false;
    if (!Send(user + "\r\n") || !WaitFor("Password:")) return false;
    if (!Send(password + "\r\n")) return false;
    return WaitFor("->");
  }

 private:
  // Takes what has arrived, without waiting.
  void ReadReady() {
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) return;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        closed_ = true;
        return;
      }
      in_.append(buf, static_cast<size_t>(n));
    }
  }

  mtbustest::BusHarness& bus_;
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  std::string in_;
  size_t mark_ = 0;
};

// True when a connection to 127.0.0.1:port is refused (nothing listens).
inline bool CfgRemoteRefused(uint16_t port) {
  zurtest::LoopbackClient probe(port, 2);
  return !probe.connected();
}

class CfgRemoteFixture : public ::testing::Test {
 protected:
  CfgRemoteFixture()
      : fx_(mtservicetest::ServiceOptions{.components = {{"mtservice", &MtServiceStart, &MtServiceStop}}}),
        ui_(fx_.Bus().Fake("ui")),
        pa_(fx_.Bus().Fake("mtpa")),
        cfgsrv_(fx_.Bus().Fake("cfgsrv")),
        net_(fx_.Bus().Fake("netsvc")) {}

  void SetUp() override {
    // The platform's shell is off and on the automatic range, as the
    // platform starts it without --shell-port.
    ASSERT_EQ(ZurTelSvrState(), 0u);
    ASSERT_EQ(ZurTelSvrFixedPort(), 0);
    ui_.Subscribe({ev::Ev_MT_BLL_SetUseTelnetCfg_Ntf, ev::Ev_MT_BLL_SetUseZurTelnetCfg_Ntf});
    pa_.Subscribe({ev::Ev_Mtpa_SetUsePfcTelnet_Cmd});
    cfgsrv_.Subscribe({ev::Ev_MT_SetUseHTTPCfg_Cmd, ev::Ev_MT_SetUseFtpCfg_Cmd, ev::Ev_MT_SetTelnetFtpUserInfoCfg_Cmd});
    net_.Subscribe({ev::Ev_MT_Net_HttpService_Cmd, ev::Ev_MT_Net_FtpService_Cmd});
    fx_.Bus().RunUntilIdle();
  }

  void TearDown() override {
    (void)ZurTelSvrStop();
    (void)ZurTelSvrSetPort(0);
    ZurSetTelnetUserPwd(nullptr, nullptr);
  }

  mtbustest::BusHarness& Bus() { return fx_.Bus(); }
  static CMtServiceCfgHandler& Cfg() { return *CMtServiceCfgHandler::GetInstance(); }

  // A port free a moment ago (the kernel's choice) given to the shell as its
  // fixed port, as mtstack does with --shell-port.
  uint16_t GiveShellPort() {
    uint16_t port = 0;
    {
      zurtest::HeldPort pick;
      port = pick.port();
    }
    EXPECT_NE(port, 0);
    EXPECT_EQ(ZurTelSvrSetPort(port), 0);
    port_ = port;
    return port;
  }
  static void GiveCredentials() { ZurSetTelnetUserPwd(kCfgRemoteUser, kCfgRemotePassword); }
  uint16_t ShellPort() const { return port_; }

  // A desktop-side telnet switch, run to its end.
  void Switch(const char* cmd, bool on) {
    ui_.Send(cmd, mtpbtest::Bool(on));
    Bus().RunUntilIdle();
  }
  // The protocol side reports that its telnet timed out.
  void PfcTimeOut() {
    pa_.Send(ev::Ev_Mtpa_PfcTelnetTimeOut_Ntf);
    Bus().RunUntilIdle();
  }
  // The platform's port-close time (1800 s without a connection) on the
  // platform clock: nothing before it, then the shell stops and the service
  // has taken the telnet server's event (awaited, bounded).
  void IdleTimeOut() {
    Bus().AdvanceBy(1799s);
    EXPECT_EQ(ZurTelSvrState(), 1u) << "stopped before its port-close time";
    Bus().AdvanceBy(2s);
    EXPECT_TRUE(Bus().RunUntil([] { return ZurTelSvrState() == 0 && ZurTelSvrPort() == 0; }));
    ui_.Await(ev::Ev_MT_BLL_SetUseTelnetCfg_Ntf, 5000ms).With(mtpbtest::Bool(false));
  }

  static bool StoredTelnet() { return svctest::ReadKey<mt::TBOOL32>(kCfgRemoteTelnetKey).value(); }

  mtservicetest::ServiceFixture fx_;
  mtbustest::FakePeer ui_;
  mtbustest::FakePeer pa_;
  mtbustest::FakePeer cfgsrv_;
  mtbustest::FakePeer net_;
  uint16_t port_ = 0;
};

}  // namespace cfgremotetest
