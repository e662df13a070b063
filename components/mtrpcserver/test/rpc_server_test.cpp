// The media RPC server over real loopback sockets: the port choice from 8000
// with its fallback, the listening address, the shared client and a Python
// XML-RPC client from outside the code, restart, stop and the debug commands.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <xmlrpcpp/XmlRpcValue.h>

#include "mtrpcserver/mtrpcserver.h"
#include "rpc_client.h"
#include "zur/shell.h"
#include "zurtest/telnet_capture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Local addresses (hex, as the kernel writes them) of the TCP sockets that
// listen on `port`, from /proc/net/tcp or /proc/net/tcp6.
std::vector<std::string> Listeners(const char* table, uint16_t port) {
  std::vector<std::string> out;
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);  // header
  char portHex[8];
  std::snprintf(portHex, sizeof portHex, "%04X", port);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    const size_t colon = local.rfind(':');
    if (state == "0A" && colon != std::string::npos && local.substr(colon + 1) == portHex) {
      out.push_back(local.substr(0, colon));
    }
  }
  return out;
}

// Holds 127.0.0.1:8000 for the test when it is free, so that the server has
// to move; when another program holds it, the server has to move anyway.
class PortHolder {
 public:
  PortHolder() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(kMtRpcServerFirstPort);
    held_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 1) == 0;
  }
  ~PortHolder() { ::close(fd_); }
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// Runs a shell command, returns its standard output.
std::string RunCommand(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

// Python's own XML-RPC client: the method list, or "fault <code>", or
// "refused" when nothing answers.
std::string PythonListMethods(uint16_t port, const char* method = "system.listMethods") {
  const std::string script = std::string("import sys, xmlrpc.client\n") +
                             "p = xmlrpc.client.ServerProxy('http://127.0.0.1:%s/RPC2' % sys.argv[1])\n"
                             "try:\n"
                             "    print(' '.join(sorted(getattr(p, sys.argv[2])())))\n"
                             "except xmlrpc.client.Fault as f:\n"
                             "    print('fault', f.faultCode)\n"
                             "except OSError:\n"
                             "    print('refused')\n";
  return RunCommand("python3 -c \"" + script + "\" " + std::to_string(port) + " " + method);
}

bool ClientListsMethods() {
  XmlRpc::XmlRpcValue params;
  XmlRpc::XmlRpcValue result;
  bool fault = true;
  if (!RpcClientExecute("system.listMethods", params, result, &fault) || fault) return false;
  return result.getType() == XmlRpc::XmlRpcValue::TypeArray && result.size() > 0;
}

// Every test keeps 8000 when it can, so that the servers of this program
// settle on random ports and never share 8000 with other test programs.
class RpcServerTest : public ::testing::Test {
 protected:
  void TearDown() override { StopRpcServer(); }
  PortHolder holder_;
};

TEST_F(RpcServerTest, MovesOffATakenFirstPortAndListensOnLoopbackOnly) {
  uint16_t port = 1234;  // not read: the server always starts from 8000
  ASSERT_EQ(InitRpcServer(&port), 1);
  EXPECT_NE(port, 0);
  EXPECT_EQ(RpcServerPort(), port);
  if (holder_.held()) {
    EXPECT_GE(port, 10000);
    EXPECT_LT(port, 60000);
  } else {
    GTEST_LOG_(INFO) << "port 8000 is taken by another program";
  }

  EXPECT_EQ(Listeners("/proc/net/tcp", port), std::vector<std::string>{"0100007F"});
  EXPECT_TRUE(Listeners("/proc/net/tcp6", port).empty());

  // A second start leaves the running server alone and names its port.
  uint16_t again = 0;
  EXPECT_EQ(InitRpcServer(&again), 0);
  EXPECT_EQ(again, port);
  EXPECT_EQ(RpcServerPort(), port);
}

TEST_F(RpcServerTest, AnswersTheSharedClientAndAnOutsideClient) {
  uint16_t port = 0;
  ASSERT_EQ(InitRpcServer(&port), 1);
  ASSERT_NE(port, 0);
  RPC_InitClient(port);
  EXPECT_EQ(RpcClientPort(), port);
  EXPECT_TRUE(ClientListsMethods());
  // No media methods yet: only the library's own.
  EXPECT_EQ(PythonListMethods(port), "system.listMethods system.methodHelp system.multicall\n");
  EXPECT_THAT(PythonListMethods(port, "GetPort"), StartsWith("fault"));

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
  EXPECT_EQ(Listeners("/proc/net/tcp", after), std::vector<std::string>{"0100007F"});
  RPC_InitClient(after);
  EXPECT_TRUE(ClientListsMethods());
  EXPECT_THAT(PythonListMethods(after), HasSubstr("system.listMethods"));
}

TEST_F(RpcServerTest, StopClosesTheServerAndARestartNeedsAStart) {
  uint16_t port = 0;
  ASSERT_EQ(InitRpcServer(&port), 1);
  StopRpcServer();
  EXPECT_EQ(RpcServerPort(), 0);
  EXPECT_TRUE(Listeners("/proc/net/tcp", port).empty());
  RPC_InitClient(port);
  EXPECT_FALSE(ClientListsMethods());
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
