// The media RPC server over real loopback sockets: the port choice from 8000
// with its fallback, the listening address, the access token, the shared
// client and a Python XML-RPC client from another process, restart, stop and
// the debug commands.

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <xmlrpcpp/XmlRpcValue.h>

#include "mtlogtest/error_log_capture.h"
#include "mtlogtest/log_capture.h"
#include "mtrpcserver/mtrpcserver.h"
#include "rpc_client.h"
#include "zur/clock.h"
#include "zur/shell.h"
#include "zurtest/loopback.h"
#include "zurtest/procfs.h"
#include "zurtest/telnet_capture.h"
#include "zurtest/temp_dir.h"
#include "zurtest/token_client.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Local addresses (hex, as the kernel writes them) of the TCP sockets that
// listen on `port`, IPv4 or IPv6; with ownOnly, only those of this process
// (another test program may take a port we left).
std::vector<std::string> Listeners(bool v6, uint16_t port, bool ownOnly = false) {
  const std::set<std::string> own = ownOnly ? zurtest::SocketInodes() : std::set<std::string>{};
  std::vector<std::string> out;
  for (const zurtest::TcpListener& l : zurtest::TcpListeners()) {
    if (l.v6 == v6 && l.port == port && (!ownOnly || own.count(l.inode) != 0)) out.push_back(l.address);
  }
  return out;
}

// Python's own XML-RPC client in another process. It reads the token from a
// file. mode: good (path /RPC2/<token>), none (/RPC2), wrong (another token
// of the same length). op: a method without parameters, whose result is
// printed as a sorted list, or "nested": a system.multicall whose one call is
// a system.multicall again. Prints "ok ...", "fault <text>", "refused <HTTP
// status>" or "error <kind>" (no answer).
constexpr const char kPyClient[] = R"PY(
import sys, xmlrpc.client
port, token_file, mode, op = sys.argv[1:5]
token = open(token_file).read().strip()
path = {"good": "/RPC2/" + token, "none": "/RPC2", "wrong": "/RPC2/" + "0" * len(token)}[mode]
proxy = xmlrpc.client.ServerProxy("http://127.0.0.1:%s%s" % (port, path))
try:
    if op == "nested":
        inner = [{"methodName": "system.listMethods", "params": []}]
        proxy.system.multicall([{"methodName": "system.multicall", "params": [inner]}])
        print("ok")
    else:
        print("ok", " ".join(sorted(getattr(proxy, op)())))
except xmlrpc.client.ProtocolError as e:
    print("refused", e.errcode)
except xmlrpc.client.Fault as f:
    print("fault", f.faultString)
except Exception as e:
    print("error", type(e).__name__)
)PY";

// A private directory with the client script and the server's token file
// (mode 0600), removed at the end.
class PythonClient {
 public:
  PythonClient() {
    dir_ = zurtest::MakeTempDir("mtrpc_test");
    std::ofstream(dir_ + "/client.py") << kPyClient;
  }
  ~PythonClient() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Runs the client against the server's current token.
  std::string Run(uint16_t port, const std::string& mode, const std::string& op) {
    return zurtest::RunTokenClient(dir_ + "/client.py", port, RpcServerAccessToken(), dir_ + "/token", {mode, op});
  }

 private:
  std::string dir_;
};

bool ClientListsMethods() {
  XmlRpc::XmlRpcValue params;
  XmlRpc::XmlRpcValue result;
  bool fault = true;
  if (RpcClientCall("system.listMethods", params, result, &fault) != ERpcClientCall::kAnswered || fault) return false;
  return result.getType() == XmlRpc::XmlRpcValue::TypeArray && result.size() > 0;
}

// Every test keeps 8000 when it can, so that the servers of this program
// settle on random ports and never share 8000 with other test programs.
class RpcServerTest : public ::testing::Test {
 protected:
  void TearDown() override { StopRpcServer(); }
  // 127.0.0.1:8000 held while it is free: the server moves off it.
  zurtest::HeldPort holder_{zurtest::PortUse::kListening, kMtRpcServerFirstPort};
  PythonClient python_;
};

TEST_F(RpcServerTest, MovesOffATakenFirstPortAndListensOnLoopbackOnly) {
  uint16_t port = 1234;  // not read: the server always starts from 8000
  ASSERT_EQ(InitRpcServer(&port), 1);
  EXPECT_NE(port, 0);
  EXPECT_EQ(RpcServerPort(), port);
  if (holder_.port() != 0) {
    EXPECT_GE(port, 10000);
    EXPECT_LT(port, 60000);
  } else {
    GTEST_LOG_(INFO) << "port 8000 is taken by another program";
  }

  EXPECT_EQ(Listeners(/*v6=*/false, port), std::vector<std::string>{"0100007F"});
  EXPECT_TRUE(Listeners(/*v6=*/true, port).empty());

  // A second start leaves the running server alone and names its port.
  uint16_t again = 0;
  EXPECT_EQ(InitRpcServer(&again), 0);
  EXPECT_EQ(again, port);
  EXPECT_EQ(RpcServerPort(), port);
}

// The tests' first-port hook: with 0 the kernel picks the port at the first
// try, so a start neither retries nor waits on the platform clock (8000
// held or not); a restart keeps the port in use, and once set back the
// next start tries 8000 again.
TEST_F(RpcServerTest, WithTheFirstPortAtZeroAStartTakesTheKernelsPortWithoutWaiting) {
  ZurManualClock clock;
  const uint64_t before = clock.NowMs();
  RpcServerSetFirstPortForTest(0);
  auto start = std::async(std::launch::async, [] {
    uint16_t port = 0;
    return InitRpcServer(&port) == 1 ? port : uint16_t{0};
  });
  if (start.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the start waits on the platform clock";
    for (int i = 0; i < 20 && start.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready; ++i) {
      ZurClockWaitForWaiters(1, 1000);
      clock.Advance(100);
    }
  }
  const uint16_t port = start.get();
  RpcServerSetFirstPortForTest(kMtRpcServerFirstPort);
  ASSERT_NE(port, 0);
  EXPECT_NE(port, kMtRpcServerFirstPort);
  EXPECT_EQ(clock.NowMs(), before);
  EXPECT_EQ(RpcServerPort(), port);
  EXPECT_EQ(Listeners(/*v6=*/false, port), std::vector<std::string>{"0100007F"});
  RPC_InitClient(port);
  EXPECT_TRUE(ClientListsMethods());
  StopRpcServer();

  // Back to the product's order: 8000 first (held here, so the server
  // moves off it to a port of 10000-59999).
  if (holder_.port() != 0) {
    ZurClockSetManual(false);
    uint16_t again = 0;
    ASSERT_EQ(InitRpcServer(&again), 1);
    EXPECT_GE(again, 10000);
    EXPECT_LT(again, 60000);
  }
}

// A port the system's TCP table lists is taken: a connection left in
// TIME_WAIT moves the server off it as another listener does, and each
// move is a warning naming both ports.
TEST_F(RpcServerTest, APortInTheSystemsTableMovesTheServerWithAWarning) {
  zurtest::TempDir logDir{"mtrpc_port_test"};
  mtlogtest::ErrorLogCapture errors(logDir.path() + "/mtlog.txt");
  ASSERT_TRUE(errors.started());
  auto* capture = new mtlogtest::LogCapture(log4cplus::WARN_LOG_LEVEL);
  const log4cplus::SharedAppenderPtr captureRef(capture);
  log4cplus::Logger::getRoot().addAppender(captureRef);

  const auto expectMovedOff = [&](uint16_t first, const char* what) {
    SCOPED_TRACE(what);
    RpcServerSetFirstPortForTest(first);
    uint16_t moved = 0;
    ASSERT_EQ(InitRpcServer(&moved), 1);
    RpcServerSetFirstPortForTest(kMtRpcServerFirstPort);
    EXPECT_NE(moved, first);
    EXPECT_EQ(Listeners(/*v6=*/false, moved), std::vector<std::string>{"0100007F"});
    const std::string warning = "MDL_RPCSERVER [RpcServerTask] port " + std::to_string(first) +
                                " is taken: the media RPC server listens on port " + std::to_string(moved);
    EXPECT_TRUE(capture->WaitFor(warning, std::chrono::seconds(10))) << capture->Text();
    StopRpcServer();
  };
  const uint16_t closed = zurtest::PortLeftInTimeWait();
  ASSERT_NE(closed, 0);
  expectMovedOff(closed, "a connection in TIME_WAIT");
  zurtest::HeldPort other(zurtest::PortUse::kListening, 0);
  ASSERT_NE(other.port(), 0);
  expectMovedOff(other.port(), "another listener");
  log4cplus::Logger::getRoot().removeAppender(captureRef);
  EXPECT_EQ(errors.Text(), "");
}

TEST_F(RpcServerTest, AnswersTheSharedClientAndAnOutsideClient) {
  uint16_t port = 0;
  ASSERT_EQ(InitRpcServer(&port), 1);
  ASSERT_NE(port, 0);
  RPC_InitClient(port);
  EXPECT_EQ(RpcClientPort(), port);
  EXPECT_TRUE(ClientListsMethods());
  // No media methods yet: only the library's own, without system.multicall.
  EXPECT_EQ(python_.Run(port, "good", "system.listMethods"), "ok system.listMethods system.methodHelp\n");
  EXPECT_THAT(python_.Run(port, "good", "GetPort"), StartsWith("fault"));

  // The client follows the port it is given; a closed port fails the call.
  RPC_InitClient(1);
  EXPECT_EQ(RpcClientPort(), 1);
  EXPECT_FALSE(ClientListsMethods());
  RPC_InitClient(port);
  EXPECT_TRUE(ClientListsMethods());
}

TEST_F(RpcServerTest, RestartServesAgainAndTheClientFollows) {
  uint16_t port = 0;
  ASSERT_EQ(InitRpcServer(&port), 1);
  RPC_InitClient(port);
  ASSERT_TRUE(ClientListsMethods());  // the client now keeps a connection

  uint16_t after = 0;
  ASSERT_EQ(ReInitRpcServer(&after), 1);
  // The port in use is tried first; the closed connection may still hold
  // it (TIME_WAIT), and then the server moves on.
  EXPECT_EQ(RpcServerPort(), after);
  EXPECT_EQ(Listeners(/*v6=*/false, after), std::vector<std::string>{"0100007F"});
  RPC_InitClient(after);
  EXPECT_TRUE(ClientListsMethods());
  EXPECT_THAT(python_.Run(after, "good", "system.listMethods"), HasSubstr("system.listMethods"));
}

TEST_F(RpcServerTest, AnswersOnlyRequestsWithTheToken) {
  uint16_t port = 0;
  ASSERT_EQ(InitRpcServer(&port), 1);
  const std::string token = RpcServerAccessToken();
  EXPECT_EQ(token.size(), 64u);
  for (const char* mode : {"none", "wrong"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(python_.Run(port, mode, "system.listMethods"), "refused 403\n");
  }
  EXPECT_EQ(python_.Run(port, "good", "system.listMethods"), "ok system.listMethods system.methodHelp\n");

  // The token lives as long as the server: a restart keeps it, a new start
  // makes another one.
  uint16_t after = 0;
  ASSERT_EQ(ReInitRpcServer(&after), 1);
  EXPECT_EQ(RpcServerAccessToken(), token);
  StopRpcServer();
  EXPECT_EQ(RpcServerAccessToken(), "");
  ASSERT_EQ(InitRpcServer(&port), 1);
  EXPECT_NE(RpcServerAccessToken(), token);
  RPC_InitClient(port);
  EXPECT_TRUE(ClientListsMethods());
}

TEST_F(RpcServerTest, NestedMulticallFromAnotherProcessIsRefusedAndTheServerGoesOn) {
  uint16_t port = 0;
  ASSERT_EQ(InitRpcServer(&port), 1);
  RPC_InitClient(port);
  // Without the token the request never reaches a method.
  EXPECT_EQ(python_.Run(port, "none", "nested"), "refused 403\n");
  // With it, the multicall itself is refused.
  EXPECT_EQ(python_.Run(port, "good", "nested"), "fault system.multicall: not offered\n");
  EXPECT_EQ(python_.Run(port, "good", "system.listMethods"), "ok system.listMethods system.methodHelp\n");
  EXPECT_TRUE(ClientListsMethods());
}

TEST_F(RpcServerTest, StopClosesTheServerAndARestartNeedsAStart) {
  uint16_t port = 0;
  ASSERT_EQ(InitRpcServer(&port), 1);
  StopRpcServer();
  EXPECT_EQ(RpcServerPort(), 0);
  // Another test program may take the port now; its server refuses our
  // client (no token now), and while we hold the port nobody answers.
  EXPECT_TRUE(Listeners(/*v6=*/false, port, /*ownOnly=*/true).empty());
  {
    zurtest::HeldPort reserve(zurtest::PortUse::kBoundOnly, port);
    RPC_InitClient(port);
    EXPECT_FALSE(ClientListsMethods());
  }
  StopRpcServer();  // a second stop does nothing

  uint16_t after = 7;
  EXPECT_EQ(ReInitRpcServer(&after), 0);
  EXPECT_EQ(after, 0);
  // A start after a stop works like the first one.
  ASSERT_EQ(InitRpcServer(&port), 1);
  EXPECT_EQ(RpcServerPort(), port);
}

// The debug commands print to the telnet screen.
class RpcCommandsTest : public zurtest::TelnetFixture {
 protected:
  void TearDown() override {
    StopRpcServer();
    TelnetFixture::TearDown();
  }
  std::string Shell(const char* line) {
    TakeTelnet();
    int result = -1;
    EXPECT_EQ(ZurShellRunLine(line, &result), 0) << line;
    EXPECT_EQ(result, 0) << line;
    return TakeTelnet();
  }
};

TEST_F(RpcCommandsTest, HelpAndVersion) {
  uint16_t port = 0;
  ASSERT_EQ(InitRpcServer(&port), 1);  // registers the commands
  EXPECT_EQ(Shell("mtrpcserverhelp"), "mtrpcserverver():print version of mtrpcserver\n");
  EXPECT_THAT(Shell("mtrpcserverver"), StartsWith("version: MTRPCSERVER-1.1.20140317   compile time: "));
}

}  // namespace
